#pragma once
// A display grid for tests and fuzzing: its cells link to their row and column and carry their
// spans, merged flag, format and option into the file, under "Cells" with one "Cell" (at "Row"
// and "Col") per cell that differs from a new one.
#include "krtviewmatrix.h"
#include <QByteArray>
#include <QDomDocument>

class KRTGridTestCell : public CKRTViewCell {
public:
    KRTGridTestCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool, CKRTMatrix *owner);

    void setCol(int32_t col) override { setColObj(owner()->colObj(col)); }
    void setRow(int32_t row) override { setRowObj(owner()->rowObj(row)); }
    CKRTViewCell *leftMasterCell() override { return nullptr; }
    CKRTViewCell *topMasterCell() override { return nullptr; }
    void loadFromXML(const QDomElement &element) override;
    void saveToXML(QDomElement &element) override;
};

class KRTGridTestMatrix : public CKRTViewMatrix {
public:
    KRTGridTestMatrix(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool, int colCount, int rowCount);

    // Besides the spans, the covered cells are flagged merged (and cleared again).
    void merge(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void unMerge(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    KRTGridTestCell *testCell(int col, int row) const { return static_cast<KRTGridTestCell *>(cellObj(col, row)); }

protected:
    CKRTCell *createCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool) override;
};

// The document of a whole text; a cut or damaged text raises instead of reading as empty.
QDomDocument krtParseGridDocument(const QByteArray &xml);

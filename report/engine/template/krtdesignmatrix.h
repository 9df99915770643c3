#pragma once
// The design grid of a report item: design cells with value and display expressions, types,
// masters, images, edit styles and per-property expressions; rows with their level and expand
// expressions; columns with their page-total flag. Edits keep merged blocks and the cells'
// expressions pointing at the same cells.
#include "ikrtformat.h"
#include "ikrtmatrix.h"
#include "krtkeptcells.h"
#include "krtviewmatrix.h"
#include <QDomDocument>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class CKRTCellEditStyleInfo;
class CKRTCellExprFormat;
class CKRTCellExprOption;
class CKRTDesignMatrix;
class CKRTExprParser;
class CKRTExtProps;
class CKRTImage;

class CKRTDesignCell : public CKRTViewCell,
                       public IKRTDesignCell,
                       public IXMLPersistent,
                       public IKRTImage,
                       public IKRTCellEditStyleInfo {
public:
    CKRTDesignCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool, CKRTDesignMatrix *owner = nullptr);
    ~CKRTDesignCell() override;
    K_FORWARD_IUNKNOWN(CKRTViewCell)

    // The cell and view operations, reached through every interface part.
    int32_t colSpan() override { return CKRTViewCell::colSpan(); }
    IKRTCellFormat *format() override { return CKRTViewCell::format(); }
    IKRTCellOption *option() override { return CKRTViewCell::option(); }
    int32_t rowSpan() override { return CKRTViewCell::rowSpan(); }
    // Each flags the cells the block now covers.
    void setColSpan(int32_t value) override;
    void setRowSpan(int32_t value) override;
    int32_t col() override { return CKRTViewCell::col(); }
    bool isMerged() override { return CKRTViewCell::isMerged(); }
    QString notation() override { return CKRTViewCell::notation(); }
    int32_t row() override { return CKRTViewCell::row(); }
    void setCol(int32_t index) override;
    void setIsMerged(bool value) override { CKRTViewCell::setIsMerged(value); }
    void setRow(int32_t index) override;

    QString backImage() override;
    KRTDataType dataType() override { return m_dataType; }
    KRTDataType designDataType() override { return m_designDataType; }
    KRTExtendType designExtendType() override { return m_designExtendType; }
    QString designLeftMasterCell() override { return m_designLeftMaster; }
    QString designTopMasterCell() override { return m_designTopMaster; }
    KRTDataType displayDataType() override;
    QString displayValueExpr() override;
    IKRTExprParser *displayValueParser() override;
    KRTCellEditStyle editStyle() override;
    IKRTCellExprFormat *exprFormat() override;
    IKRTCellExprOption *exprOption() override;
    KRTExtendType extendType() override { return m_extendType; }
    IKRTExtPropDefs *extPropDefs() override;
    CKRTDesignCell *leftMasterCell() override { return m_leftMaster; }
    CKRTDesignCell *topMasterCell() override { return m_topMaster; }
    IKRTFieldSchema *updateFieldSchema() override { return m_updateFieldSchema; }
    IKRTTable *updateTable() override;
    QString valueExpr() override;
    IKRTExprParser *valueParser() override;
    void loadBackImage(const QString &fileName) override;
    void setBackImage(const QString &text) override;
    void setDataType(KRTDataType type) override { m_dataType = type; }
    void setDesignDataType(KRTDataType type) override { m_designDataType = type; }
    void setDesignExtendType(KRTExtendType type) override { m_designExtendType = type; }
    void setDesignLeftMasterCell(const QString &address) override;
    void setDesignTopMasterCell(const QString &address) override;
    void setDisplayValueExpr(const QString &text) override;
    void setEditStyle(KRTCellEditStyle style) override;
    void setExtendType(KRTExtendType type) override { m_extendType = type; }
    void setLeftMasterCell(IKRTDesignCell *cell) override;
    void setTopMasterCell(IKRTDesignCell *cell) override;
    void setValueExpr(const QString &text) override;
    QString dropDownDisplayExpr() override;
    QString dropDownValueExpr() override;
    void setDropDownDisplayExpr(QString text) override;
    void setDropDownValueExpr(QString text) override;

    // The edit style info as the cell answers it.
    KRTCellEditStyle cellEditStyle() override;
    void setCellEditStyle(KRTCellEditStyle style) override;
    QString savedField() override;
    QString savedTable() override;
    void setSavedField(const QString &text) override;
    void setSavedTable(const QString &text) override;

    void loadFromXMLNode(const QDomElement &element) override { loadFromXML(element); }
    void saveToXMLNode(QDomElement &element) override { saveToXML(element); }
    void loadFromXML(const QDomElement &element) override;
    void saveToXML(QDomElement &element) override;

    // A master that is this cell, or whose own chain leads back here, is refused.
    void linkLeftMasterCell(CKRTDesignCell *master);
    void linkTopMasterCell(CKRTDesignCell *master);
    // Raises the compile error when it runs twice before a reset.
    void determineDataType();
    void collectDependentCells(QList<CKRTDesignCell *> &list, bool recursive) const;
    CKRTDesignCell *commonLeftMaster(CKRTDesignCell *other);
    CKRTDesignCell *commonTopMaster(CKRTDesignCell *other);
    bool isDirectLeftMasterOf(CKRTDesignCell *cell) const { return cell && cell->m_leftMaster == this; }
    bool isDirectTopMasterOf(CKRTDesignCell *cell) const { return cell && cell->m_topMaster == this; }

    int dataTypeVisits() const { return m_dataTypeVisits; }
    void setDataTypeVisits(int value) { m_dataTypeVisits = value; }
    bool compileMark() const { return m_compileMark; }
    void setCompileMark(bool value) { m_compileMark = value; }
    CKRTDesignCell *mergeMasterCell() const { return m_mergeMaster; }
    void setMergeMasterCell(CKRTDesignCell *cell) { m_mergeMaster = cell; }
    QList<CKRTDesignCell *> &leftChildCells() { return m_leftChildren; }
    QList<CKRTDesignCell *> &topChildCells() { return m_topChildren; }
    QList<CKRTDesignCell *> &dependentCells() { return m_dependents; }
    CKRTCellExprFormat *exprFormatObj() const { return m_exprFormat.get(); }
    CKRTCellExprOption *exprOptionObj() const { return m_exprOption.get(); }
    CKRTExtProps *extPropsObj() const { return m_extProps.get(); }
    // Made on first use, with the text set before: a loaded template's cells hold their texts
    // alone until the report runs or the designer asks.
    CKRTExprParser *valueParserObj() const;
    // Made on first use: most cells show their value as it is.
    CKRTExprParser *displayValueParserObj() const;
    CKRTImage *backImageObj() const { return m_backImage.get(); }
    CKRTCellEditStyleInfo *editStyleInfoObj() const { return m_editStyle; }
    IKRTTable *updateTableObj() const { return m_updateTable; }
    void setUpdateTable(IKRTTable *table) { m_updateTable = table; }
    void setUpdateFieldSchema(IKRTFieldSchema *field) { m_updateFieldSchema = field; }
    CKRTDesignMatrix *designOwner() const;
    // The parsers of the cell: value and display, and those of the format and option properties
    // that have an expression (or whose parser was asked for).
    QList<CKRTExprParser *> parsers() const;
    // The parsers evaluate against this grid and cell.
    void bindParsers(CKRTDesignMatrix *owner);
    // Drops the links to cells that are about to go; `asInterfaces` is the same set seen as
    // IKRTDesignCell, built once by a caller that asks many cells.
    void forgetCells(const QSet<CKRTDesignCell *> &doomed);
    void forgetCells(const QSet<CKRTDesignCell *> &doomed, const QSet<IKRTDesignCell *> &asInterfaces);

    // Set by the compiler: the value depends on the final layout and is calculated again.
    bool lateCalculation = false;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void linkMaster(CKRTDesignCell *master, bool left);
    void setDesignMaster(const QString &address, bool left);

    bool m_compileMark = false;
    int m_dataTypeVisits = 0;
    KRTDataType m_dataType = KRTDataType(0);
    KRTDataType m_designDataType = rdtDefault;
    KRTExtendType m_extendType = etDefault;
    KRTExtendType m_designExtendType = etDefault;
    std::unique_ptr<CKRTImage> m_backImage;
    std::unique_ptr<CKRTCellExprFormat> m_exprFormat;
    std::unique_ptr<CKRTCellExprOption> m_exprOption;
    CKRTCellEditStyleInfo *m_editStyle = nullptr;
    CKRTDesignCell *m_mergeMaster = nullptr;
    QList<CKRTDesignCell *> m_leftChildren;
    QList<CKRTDesignCell *> m_topChildren;
    mutable CKRTExprParser *m_valueParser = nullptr;
    mutable QString m_valueText; // until the value parser is made
    mutable CKRTExprParser *m_displayParser = nullptr;
    IKRTFieldSchema *m_updateFieldSchema = nullptr;
    IKRTTable *m_updateTable = nullptr;
    std::unique_ptr<CKRTExtProps> m_extProps;
    QList<CKRTDesignCell *> m_dependents;
    QString m_designLeftMaster;
    QString m_designTopMaster;
    CKRTDesignCell *m_leftMaster = nullptr;
    CKRTDesignCell *m_topMaster = nullptr;
};

class CKRTDesignRow : public CKRTRow {
public:
    CKRTDesignRow();
    ~CKRTDesignRow() override;
    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    QString levelExpr() const;
    void setLevelExpr(const QString &text);
    QString expandExpr() const;
    void setExpandExpr(const QString &text);
    void compileExprs();
    CKRTDesignCell *designCellObj(int col) const;
    CKRTExprParser *levelParser() const { return m_levelParser; }
    CKRTExprParser *expandParser() const { return m_expandParser; }

    KRTRowType rowType = rtData;
    QList<CKRTRow *> linkedRows;

private:
    CKRTExprParser *m_levelParser = nullptr;
    CKRTExprParser *m_expandParser = nullptr;
};

class CKRTDesignCol : public CKRTCol {
public:
    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;
    void compileExprs() {}

    bool pageTotals = false;
    QList<CKRTCol *> linkedCols;
};

class CKRTDesignMatrix : public CKRTViewMatrix, public IKRTDesignMatrix {
public:
    CKRTDesignMatrix();
    CKRTDesignMatrix(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool, int colCount, int rowCount);
    ~CKRTDesignMatrix() override;
    K_FORWARD_IUNKNOWN(CKRTViewMatrix)

    int32_t colCount() override { return CKRTViewMatrix::colCount(); }
    int32_t colTags(int32_t col) override { return CKRTViewMatrix::colTags(col); }
    int32_t colWidths(int32_t col) override { return CKRTViewMatrix::colWidths(col); }
    int32_t rowCount() override { return CKRTViewMatrix::rowCount(); }
    int32_t rowHeights(int32_t row) override { return CKRTViewMatrix::rowHeights(row); }
    int32_t rowLevels(int32_t row) override { return CKRTViewMatrix::rowLevels(row); }
    int32_t rowTags(int32_t row) override { return CKRTViewMatrix::rowTags(row); }
    void setColTags(int32_t col, int32_t value) override { CKRTViewMatrix::setColTags(col, value); }
    void setRowLevels(int32_t row, int32_t value) override { CKRTViewMatrix::setRowLevels(row, value); }
    void setRowTags(int32_t row, int32_t value) override { CKRTViewMatrix::setRowTags(row, value); }
    // The single-line edits write every expression back in its new form afterwards.
    void deleteCol(int32_t col) override;
    void deleteCols(int32_t col, int32_t count) override;
    void deleteRow(int32_t row) override;
    void deleteRows(int32_t row, int32_t count) override;
    void insertCol(int32_t col) override;
    void insertCols(int32_t col, int32_t count) override;
    void insertRow(int32_t row) override;
    void insertRows(int32_t row, int32_t count) override;
    void merge(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void setColCount(int32_t count) override;
    void setColWidths(int32_t col, int32_t value) override { CKRTViewMatrix::setColWidths(col, value); }
    void setRowCount(int32_t count) override;
    void setRowHeights(int32_t row, int32_t value) override { CKRTViewMatrix::setRowHeights(row, value); }
    void unMerge(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void moveRow(int32_t from, int32_t to) override;
    void moveCol(int32_t from, int32_t to) override;
    int32_t fixedCols() override { return CKRTViewMatrix::fixedCols(); }
    int32_t fixedRows() override { return CKRTViewMatrix::fixedRows(); }
    void setFixedCols(int32_t value) override { CKRTViewMatrix::setFixedCols(value); }
    void setFixedRows(int32_t value) override { CKRTViewMatrix::setFixedRows(value); }

    IKRTDesignCell *cells(int32_t col, int32_t row) override { return designCellObj(col, row); }
    IKRTDesignCell *cellsByNotation(const QString &address) override { return designCellByNotation(address); }
    bool colIsPageTotals(int32_t col) override;
    IKRTExprParser *exprParser() override;
    IKRTDesignCell *mergedCells(int32_t col, int32_t row) override;
    QString rowLevelExpr(int32_t row) override;
    QString rowExpandExpr(int32_t row) override;
    KRTRowType rowType(int32_t row) override;
    void setCells(int32_t col, int32_t row, IKRTDesignCell *cell) override;
    void setColIsPageTotals(int32_t col, bool value) override;
    void setRowLevelExpr(int32_t row, const QString &text) override;
    void setRowExpandExpr(int32_t row, const QString &text) override;
    void setRowType(int32_t row, KRTRowType type) override;
    QList<int> linkedRowIndexes(int row);

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    CKRTDesignCell *designCellObj(int col, int row);
    CKRTDesignCol *designColObj(int col) const;
    CKRTDesignRow *designRowObj(int row) const;
    CKRTDesignCell *designCellByNotation(const QString &address);
    void setDesignCell(int col, int row, CKRTDesignCell *cell);
    void setDesignCellByNotation(const QString &address, CKRTDesignCell *cell);
    void applyMergeSpan(CKRTDesignCell *cell);
    void applyAllMergeSpans();
    CKRTDesignCell *computeLeftMasterCell(CKRTDesignCell *cell);
    CKRTDesignCell *computeTopMasterCell(CKRTDesignCell *cell);
    void resetDesignState();
    void collectCellsReferencing(QList<CKRTDesignCell *> &list, const QString &text);
    CKRTExprParser *exprParserObj() const { return m_exprParser; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    CKRTCell *createCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool) override;
    CKRTRow *createRow() override;
    CKRTCol *createCol() override;

private:
    struct EditState;
    // Around a single-line edit: the expressions are compiled against the cells before it and
    // written back from them after it.
    std::unique_ptr<EditState> beginEdit();
    void endEdit(EditState &state);
    // The cells of the rows (columns) about to go, and every link to them dropped.
    void forgetCells(const QSet<CKRTDesignCell *> &doomed);
    // Each cell that writes more than its place, made as an element of the document and handed on.
    void eachSavedCell(QDomDocument document, const std::function<void(const QDomElement &)> &keep);
    QSet<CKRTDesignCell *> cellsOfRows(int row, int count);
    QSet<CKRTDesignCell *> cellsOfCols(int col, int count);

    CKRTExprParser *m_exprParser = nullptr;
};

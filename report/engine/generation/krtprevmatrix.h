#pragma once
// The result grid of a page: result cells with pooled formats, column and row records with their
// outer line widths, frozen rows and columns, merge groups, the XML form and the clipboard form.
#include "ikrtengine.h"
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include "krtblockpool.h"
#include "krtprevformat.h"
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CKRTImage;
class QDomElement;
class QPainter;
class QXmlStreamReader;
namespace krtpagexml {
class Writer;
}

// Page macros in result cell texts: a name between two U+266B marks, such as "♫页数♫" (the page
// number) or "♫总页数♫" (the page count); workbooks turn them into their page fields.
namespace krtpagemacro {
QString marked(const char *name);
// True when the text holds one of the macro names a workbook header knows.
bool holds(const QString &text);
} // namespace krtpagemacro

class CKRTPrevCell : public KNoRefInterfaceObject, public IKRTPrevCell2 {
public:
    // Pages hold them by the hundred thousand.
    KRT_POOLED_ALLOCATION
    explicit CKRTPrevCell(CKRTPrevCellFormats *formats);
    CKRTPrevCell(const CKRTPrevCell &) = delete;
    CKRTPrevCell &operator=(const CKRTPrevCell &) = delete;
    ~CKRTPrevCell() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    QString backImage() override;
    IKRTCellFormat *cellFormat() override { return &m_format; }
    QString data() override;
    KRTDataType dataType() override { return m_dataType; }
    bool includePageMacro() override { return m_includePageMacro; }
    int32_t mergeID() override { return m_mergeID; }
    bool numAutoWrap() override { return m_numAutoWrap; }
    QString value() override { return m_value; }
    // An empty text drops the picture; a bad one raises and keeps the old one.
    void setBackImage(const QString &text) override;
    void setData(const QString &text) override;
    void setDataType(KRTDataType v) override { m_dataType = v; }
    void setMergeID(int32_t v) override { m_mergeID = v; }
    void setNumAutoWrap(bool v) override { m_numAutoWrap = v; }
    void setValue(const QString &v) override { m_value = v; }

    void setIncludePageMacro(bool v) { m_includePageMacro = v; }
    // The value with the page number and page count as page macros, for a value that paging
    // computed from them; empty when the value itself holds the macros or none can be told.
    QString pageMacroValue() const { return m_rare ? m_rare->pageMacroValue : QString(); }
    void setPageMacroValue(const QString &v);
    CKRTPrevCellFormatAdapter &format() { return m_format; }
    const CKRTImage *backImageObject() const { return m_backImage.get(); }
    void *sourceCell() const { return m_sourceCell; }
    void setSourceCell(void *cell) { m_sourceCell = cell; }
    // False without a back image or with an empty one.
    bool drawBackImage(QPainter &painter, int x1, int y1, int x2, int y2, double scale);
    bool customDraw() { return false; }

    // The cell's XML form; the format index refers to the given pool.
    void loadFromXML(const QDomElement &element, CKRTPrevCellFormats *formats);
    void saveToXML(QDomElement &element, const CKRTPrevCellFormats *formats) const;
    // The same read from the cell element the reader stands on; the reader ends on its end tag.
    void loadFromXmlStream(QXmlStreamReader &reader, CKRTPrevCellFormats *formats);
    // saveToXML's element as text.
    void writeXml(krtpagexml::Writer &writer, const CKRTPrevCellFormats *formats) const;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    bool m_includePageMacro = false;
    bool m_numAutoWrap = true;
    KRTDataType m_dataType = rdtDefault;
    QString m_value;
    std::unique_ptr<CKRTImage> m_backImage;
    // What few cells hold, kept apart so a page's many plain cells stay small.
    struct Rare {
        QString pageMacroValue;
        std::unique_ptr<CKRTImage> data;
    };
    std::unique_ptr<Rare> m_rare;
    int32_t m_mergeID = 0;
    void *m_sourceCell = nullptr;
    CKRTPrevCellFormatAdapter m_format;
};

struct KRTPrevColInfo {
    bool visible = true;
    uint8_t topLines = 0;
    uint8_t bottomLines = 0;
    int32_t width = 100;
};

struct KRTPrevRowInfo {
    bool visible = true;
    bool expanded = false;
    uint8_t leftLines = 0;
    uint8_t rightLines = 0;
    uint8_t level = 0;
    int32_t height = 18;
    quintptr tag = 0;
};

class CKRTPrevMatrix : public KNoRefInterfaceObject, public IKRTPrevMatrix, public IXMLPersistent {
public:
    // Largest number of cells a grid read from XML may hold.
    static constexpr int64_t maxCells = 1024 * 1024;

    explicit CKRTPrevMatrix(CKRTPrevCellFormats *formats, int cols = 0, int rows = 0);
    CKRTPrevMatrix(const CKRTPrevMatrix &) = delete;
    CKRTPrevMatrix &operator=(const CKRTPrevMatrix &) = delete;
    ~CKRTPrevMatrix() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    int32_t bottomLines(int32_t col) override { return m_cols[size_t(col)].bottomLines; }
    int32_t boundLineColor() override { return m_boundLineColor; }
    IKRTPrevCell *cells(int32_t col, int32_t row) override { return cellAt(col, row); }
    int32_t colCount() override { return m_colCount; }
    int32_t colWidths(int32_t col) override;
    int32_t fixedCols() override { return m_fixedCols; }
    int32_t fixedRows() override { return m_fixedRows; }
    int32_t left() override { return m_left; }
    int32_t leftLines(int32_t row) override { return m_rows[size_t(row)].leftLines; }
    int32_t maxMergeID() override;
    int32_t rightLines(int32_t row) override { return m_rows[size_t(row)].rightLines; }
    int32_t rowCount() override { return m_rowCount; }
    int32_t rowHeights(int32_t row) override;
    int32_t rowLevels(int32_t row) override { return m_rows[size_t(row)].level; }
    int32_t top() override { return m_top; }
    int32_t topLines(int32_t col) override { return m_cols[size_t(col)].topLines; }
    int32_t insertCol(int32_t col) override;
    int32_t insertRow(int32_t row) override;
    void autoSize(int32_t width, int32_t height) override;
    void copyColFormat(int32_t src, int32_t dst) override;
    void copyRowFormat(int32_t src, int32_t dst) override;
    void deleteCol(int32_t col) override;
    void deleteRow(int32_t row) override;
    void moveCol(int32_t from, int32_t to) override;
    void moveRow(int32_t from, int32_t to) override;
    bool rowExpanded(int32_t row) override { return m_rows[size_t(row)].expanded; }
    void setRowExpanded(int32_t row, bool v) override { m_rows[size_t(row)].expanded = v; }
    void setBottomLines(int32_t col, int32_t w) override { m_cols[size_t(col)].bottomLines = uint8_t(w); }
    void setBoundLineColor(int32_t v) override { m_boundLineColor = v; }
    void setColCount(int32_t n) override;
    void setColWidths(int32_t col, int32_t width) override;
    void setFixedCols(int32_t n) override;
    void setFixedRows(int32_t n) override;
    void setLeft(int32_t v) override { m_left = v; }
    void setLeftLines(int32_t row, int32_t w) override { m_rows[size_t(row)].leftLines = uint8_t(w); }
    void setRightLines(int32_t row, int32_t w) override { m_rows[size_t(row)].rightLines = uint8_t(w); }
    void setRowCount(int32_t n) override;
    void setRowHeights(int32_t row, int32_t height) override;
    void setRowLevels(int32_t row, int32_t level) override { m_rows[size_t(row)].level = uint8_t(level); }
    void setTop(int32_t v) override { m_top = v; }
    void setTopLines(int32_t col, int32_t w) override { m_cols[size_t(col)].topLines = uint8_t(w); }

    // A bad input keeps the grid as it was: the counts must match the size lists and the cells
    // present, and stay under maxCells.
    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;
    // loadFromXMLNode over the grid element the reader stands on, with the same checks; the reader
    // ends on its end tag. A reader error raises, and the grid is then kept as it was.
    void loadFromXmlStream(QXmlStreamReader &reader);
    // saveToXMLNode's attributes and cells as text, into the grid element the writer has open.
    void writeXml(krtpagexml::Writer &writer) const;

    CKRTPrevCell *cellAt(int col, int row) const;
    CKRTPrevCellFormats *formats() const { return m_formats; }
    KRTPrevColInfo &colInfo(int col) { return m_cols[size_t(col)]; }
    // The caller may change the height through it: the height total is worked out again.
    KRTPrevRowInfo &rowInfo(int row)
    {
        m_heightTotal.store(-1, std::memory_order_relaxed);
        return m_rows[size_t(row)];
    }
    int mergeLeft(int col, int row) const;
    int mergeRight(int col, int row) const;
    int mergeTop(int col, int row) const;
    int mergeBottom(int col, int row) const;
    void mergeRect(int col, int row, int &left, int &top, int &right, int &bottom) const;
    int totalSize(int axis) const;
    int colSpan(int from, int to) const;
    int rowSpan(int from, int to) const;
    void applyRimLines(int top, int left, int bottom, int right);
    // Spreads exactly amount pixels: mode 1 on the last sized entry, 2 evenly, 3 in proportion.
    void distributeColWidths(int amount, int mode);
    void distributeRowHeights(int amount, int mode);
    void renumberMergeIDs(int base);

    // The clipboard form of a rectangle (corners in any order, cut at the grid's edges), and
    // pasting that form into a rectangle; text that is no "Grid" changes nothing.
    QString copyToText(int col1, int row1, int col2, int row2) const;
    void pasteFromText(const QString &text, int col1, int row1, int col2, int row2);
    void copyToClipboard(int col1, int row1, int col2, int row2) const;
    void pasteFromClipboard(int col1, int row1, int col2, int row2);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void checkCol(int col) const;
    void checkRow(int row) const;
    void clampFixed();
    // What a row of the height adds to totalSize(1).
    static int heightShare(int height) { return height > 0 ? height + 1 : 0; }
    void addToHeightTotal(int change);

    CKRTPrevCellFormats *m_formats;
    int32_t m_fixedCols = 0;
    int32_t m_fixedRows = 0;
    int32_t m_colCount = 0;
    int32_t m_rowCount = 0;
    int32_t m_top = 0;
    int32_t m_left = 0;
    std::vector<KRTPrevColInfo> m_cols;
    std::vector<KRTPrevRowInfo> m_rows;
    // totalSize(1), or -1 until it is asked for again: paging asks after every row it adds.
    mutable std::atomic<int32_t> m_heightTotal{-1};
    int32_t m_boundLineColor = 2;
    std::vector<std::unique_ptr<CKRTPrevCell>> m_cells;
};

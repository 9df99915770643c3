#pragma once
// The grid as the user sees it: fixed header rows and columns, cells that know their row and
// column, cells hidden under a merged neighbour, and A1 addresses (column letters, then the
// row number, both the grid's own zero-based indexes).
#include "krtmatrix.h"
#include <QString>

class CKRTViewCell : public CKRTCell, public IKRTViewCell {
public:
    CKRTViewCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool);
    ~CKRTViewCell() override;
    K_FORWARD_IUNKNOWN(CKRTCell)

    int32_t colSpan() override { return CKRTCell::colSpan(); }
    IKRTCellFormat *format() override { return CKRTCell::format(); }
    IKRTCellOption *option() override { return CKRTCell::option(); }
    int32_t rowSpan() override { return CKRTCell::rowSpan(); }
    void setColSpan(int32_t value) override { CKRTCell::setColSpan(value); }
    void setRowSpan(int32_t value) override { CKRTCell::setRowSpan(value); }
    // The position of the column (row) object, -1 without one.
    int32_t col() override;
    bool isMerged() override { return m_merged; }
    QString notation() override;
    int32_t row() override;
    void setIsMerged(bool value) override { m_merged = value; }

    // The two chains along which the cell repeats under others.
    virtual CKRTViewCell *leftMasterCell() = 0;
    virtual CKRTViewCell *topMasterCell() = 0;
    // This cell is the given one or lies on its left (top) master chain.
    bool isLeftMasterOf(CKRTViewCell *cell);
    bool isTopMasterOf(CKRTViewCell *cell);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    bool m_merged = false;
};

class CKRTViewMatrix : public CKRTMatrix, public IKRTViewMatrix {
public:
    CKRTViewMatrix();
    CKRTViewMatrix(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool, int colCount, int rowCount);
    ~CKRTViewMatrix() override;
    K_FORWARD_IUNKNOWN(CKRTMatrix)

    int32_t colCount() override { return CKRTMatrix::colCount(); }
    int32_t colTags(int32_t col) override { return CKRTMatrix::colTags(col); }
    int32_t colWidths(int32_t col) override { return CKRTMatrix::colWidths(col); }
    int32_t rowCount() override { return CKRTMatrix::rowCount(); }
    int32_t rowHeights(int32_t row) override { return CKRTMatrix::rowHeights(row); }
    int32_t rowLevels(int32_t row) override { return CKRTMatrix::rowLevels(row); }
    int32_t rowTags(int32_t row) override { return CKRTMatrix::rowTags(row); }
    void setColTags(int32_t col, int32_t value) override { CKRTMatrix::setColTags(col, value); }
    void setRowLevels(int32_t row, int32_t value) override { CKRTMatrix::setRowLevels(row, value); }
    void setRowTags(int32_t row, int32_t value) override { CKRTMatrix::setRowTags(row, value); }
    void deleteCol(int32_t col) override { deleteCols(col, 1); }
    void deleteCols(int32_t col, int32_t count) override;
    void deleteRow(int32_t row) override { deleteRows(row, 1); }
    void deleteRows(int32_t row, int32_t count) override;
    void insertCol(int32_t col) override { insertCols(col, 1); }
    void insertCols(int32_t col, int32_t count) override;
    void insertRow(int32_t row) override { insertRows(row, 1); }
    void insertRows(int32_t row, int32_t count) override;
    void merge(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        CKRTMatrix::merge(left, top, right, bottom);
    }
    void setColCount(int32_t count) override { CKRTMatrix::setColCount(count); }
    void setColWidths(int32_t col, int32_t value) override { CKRTMatrix::setColWidths(col, value); }
    void setRowCount(int32_t count) override { CKRTMatrix::setRowCount(count); }
    void setRowHeights(int32_t row, int32_t value) override { CKRTMatrix::setRowHeights(row, value); }
    void unMerge(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        CKRTMatrix::unMerge(left, top, right, bottom);
    }
    void moveRow(int32_t from, int32_t to) override;
    void moveCol(int32_t from, int32_t to) override;
    int32_t fixedCols() override { return m_fixedCols; }
    int32_t fixedRows() override { return m_fixedRows; }
    void setFixedCols(int32_t value) override { m_fixedCols = value; }
    void setFixedRows(int32_t value) override { m_fixedRows = value; }

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    // The visible cell whose span covers the position.
    CKRTCell *mergedCellObj(int col, int row) const;
    // None for an empty text; a text that is no address raises the notation error.
    CKRTCell *cellObjByNotation(const QString &text) const;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void renumberCols(int from);
    // Links the cell at (col, row), when there is one, to its column and row.
    void linkCell(int col, int row);

    int m_fixedCols = 1;
    int m_fixedRows = 1;
};

// Column letters in bijective base 26 (1 is A, 27 AA); 0 gives "0", a negative column "".
QString colNotation(int col);
// The column's letters followed by the row number.
QString cellNotation(int row, int col);
// Reads an address (letters case-insensitive, no blanks). Columns up to the grid's own limit
// are accepted, so every address of a cell in a grid parses back.
bool parseCellNotation(const QString &text, int &row, int &col);
bool isValidCellNotation(const QString &text);
// "T", "TRUE", "1" and "F", "FALSE", "0", trimmed, any letter case; anything else raises.
bool textToBoolean(const QString &text);

struct CKRTCellPos {
    int row = 0;
    int col = 0;

    CKRTCellPos() = default;
    CKRTCellPos(int row, int col) : row(row), col(col) {}
    // Raises the notation error for a text that is no address.
    explicit CKRTCellPos(const QString &text);
    QString toNotation() const { return cellNotation(row, col); }
    static CKRTCellPos min(const CKRTCellPos &a, const CKRTCellPos &b);
    static CKRTCellPos max(const CKRTCellPos &a, const CKRTCellPos &b);
    bool operator==(const CKRTCellPos &o) const { return row == o.row && col == o.col; }
};

struct CKRTCellRange {
    int endRow = 0;
    int endCol = 0;
    int startRow = 0;
    int startCol = 0;

    CKRTCellRange() = default;
    CKRTCellRange(int startRow, int startCol, int endRow, int endCol)
        : endRow(endRow), endCol(endCol), startRow(startRow), startCol(startCol)
    {
    }
    CKRTCellRange(const CKRTCellPos &start, int rows, int cols)
        : endRow(start.row + rows - 1), endCol(start.col + cols - 1), startRow(start.row), startCol(start.col)
    {
    }
    CKRTCellRange(const CKRTCellPos &start, const CKRTCellPos &end)
        : endRow(end.row), endCol(end.col), startRow(start.row), startCol(start.col)
    {
    }
    void unite(const CKRTCellRange &other);
    int rowCount() const { return endRow - startRow + 1; }
    int colCount() const { return endCol - startCol + 1; }
};

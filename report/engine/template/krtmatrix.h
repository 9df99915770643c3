#pragma once
// The grid base every grid of the engine stands on: cells with spans and pooled format and
// option, rows holding the cells, columns, and the matrix that inserts, deletes, moves, merges
// and persists them. Cells are addressed (column, row), zero-based. The base matrix makes no
// cells of its own; subclasses override the factory.
#include "ikrtmatrix.h"
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtgapvector.h"
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class CKRTCellExprFormatPool;
class CKRTCol;
class CKRTMatrix;
class CKRTRow;
class QDomElement;

class CKRTCell : public KNoRefInterfaceObject, public IKRTCell {
public:
    // A missing pool leaves the cell without that object.
    CKRTCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool);
    CKRTCell(const CKRTCell &) = delete;
    CKRTCell &operator=(const CKRTCell &) = delete;
    ~CKRTCell() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    int32_t colSpan() override { return m_colSpan; }
    IKRTCellFormat *format() override;
    IKRTCellOption *option() override;
    int32_t rowSpan() override { return m_rowSpan; }
    void setColSpan(int32_t value) override { m_colSpan = value; }
    void setRowSpan(int32_t value) override { m_rowSpan = value; }

    virtual void assignOption(const CKRTCellOption *option);
    virtual void assignFormat(const CKRTCellFormat *format);
    // The spans, each only when it is not 1.
    virtual void loadFromXML(const QDomElement &element);
    virtual void saveToXML(QDomElement &element);

    CKRTCellFormat *formatObj() const { return m_format ? &*m_format : nullptr; }
    CKRTCellOption *optionObj() const { return m_option ? &*m_option : nullptr; }
    // Owner and spans, and the other cell's pooled format and option; not the row and column.
    void assign(const CKRTCell &other);

    CKRTRow *rowObj() const { return m_row; }
    CKRTCol *colObj() const { return m_col; }
    CKRTMatrix *owner() const { return m_owner; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    void setRowObj(CKRTRow *row) { m_row = row; }
    void setColObj(CKRTCol *col) { m_col = col; }
    void setOwner(CKRTMatrix *owner) { m_owner = owner; }

private:
    int32_t m_colSpan = 1;
    int32_t m_rowSpan = 1;
    // Held in the cell: grids make and drop cells by the hundred thousand, and two heap blocks
    // more per cell cost as much as the cell itself.
    mutable std::optional<CKRTCellFormat> m_format;
    mutable std::optional<CKRTCellOption> m_option;
    CKRTRow *m_row = nullptr;
    CKRTCol *m_col = nullptr;
    CKRTMatrix *m_owner = nullptr;
};

class CKRTRow : public KNoRefInterfaceObject, public IXMLPersistent {
public:
    CKRTRow() = default;
    CKRTRow(const CKRTRow &) = delete;
    CKRTRow &operator=(const CKRTRow &) = delete;
    ~CKRTRow() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    // None at or past the end; a negative index raises std::out_of_range. Inline: every pass
    // over a grid asks for each of its cells.
    CKRTCell *cellObj(int index) const
    {
        if (index < 0)
            negativeIndex();
        return size_t(index) < m_cells.size() ? m_cells[size_t(index)] : nullptr;
    }
    // Appends at or past the end, otherwise replaces (destroying an owned cell).
    void setCell(int index, CKRTCell *cell);
    int cellCount() const { return int(m_cells.size()); }

    // The row's index in its grid.
    int index() const;

    bool expanded = true;
    int height = 18;
    int level = 0;
    int tag = 0;
    bool ownsCells = true;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    friend class CKRTMatrix;
    [[noreturn]] static void negativeIndex();
    std::vector<CKRTCell *> m_cells;
    const CKRTMatrix *m_grid = nullptr;
    // The index when last numbered; the grid renumbers rows only when one is asked for.
    int m_position = 0;
};

class CKRTCol : public KNoRefInterfaceObject, public IXMLPersistent {
public:
    CKRTCol() = default;
    CKRTCol(const CKRTCol &) = delete;
    CKRTCol &operator=(const CKRTCol &) = delete;
    ~CKRTCol() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    int width() const { return m_width; }
    virtual void setWidth(const int &value) { m_width = value; }

    int position = 0;
    int tag = 0;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    int m_width = 100;
};

class CKRTExtendMatrix;

class CKRTMatrix : public KInterfaceObject, public IKRTMatrix, public IXMLPersistent {
public:
    // The grid's own limits; a file may not ask for more cells than maxFileCells either.
    static constexpr int maxRowCount = 1048576;
    static constexpr int maxColCount = 16384;
    static constexpr long long maxFileCells = 1048576;

    CKRTMatrix();
    // The counts are applied through the base operations; a subclass that builds its own cells
    // sets its counts in its own constructor.
    CKRTMatrix(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool, int colCount, int rowCount);
    ~CKRTMatrix() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    // The extended grid this is, without a cast from a cell's owner on every text shown.
    virtual CKRTExtendMatrix *asExtendMatrix() { return nullptr; }

    int32_t colCount() override { return m_colCount; }
    int32_t colTags(int32_t col) override;
    int32_t colWidths(int32_t col) override;
    int32_t rowCount() override { return m_rowCount; }
    int32_t rowHeights(int32_t row) override;
    int32_t rowLevels(int32_t row) override;
    int32_t rowTags(int32_t row) override;
    void setColTags(int32_t col, int32_t value) override;
    void setRowLevels(int32_t row, int32_t value) override;
    void setRowTags(int32_t row, int32_t value) override;
    void deleteCol(int32_t col) override { deleteCols(col, 1); }
    void deleteCols(int32_t col, int32_t count) override;
    void deleteRow(int32_t row) override { deleteRows(row, 1); }
    void deleteRows(int32_t row, int32_t count) override;
    void insertCol(int32_t col) override { insertCols(col, 1); }
    void insertCols(int32_t col, int32_t count) override;
    void insertRow(int32_t row) override { insertRows(row, 1); }
    void insertRows(int32_t row, int32_t count) override;
    void merge(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void setColCount(int32_t count) override;
    void setColWidths(int32_t col, int32_t value) override;
    void setRowCount(int32_t count) override;
    void setRowHeights(int32_t row, int32_t value) override;
    void unMerge(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    // Both positions are checked.
    void moveRow(int32_t from, int32_t to) override;
    void moveCol(int32_t from, int32_t to) override;

    // A bad count, an "ID" outside the grid or a grid above the limits raises before the grid
    // changes.
    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    CKRTCol *colObj(int col) const;
    CKRTRow *rowObj(int row) const
    {
        if (row < 0 || row >= m_rowCount)
            checkRow(row);
        return m_rows[size_t(row)].get();
    }
    // The index of one of the grid's rows. A row inserted or deleted above others leaves their
    // numbers stale; they are renumbered from the first stale one up to the row asked for, so
    // rows inserted one after another in the middle of a long grid cost no pass to its end.
    int rowIndexOf(const CKRTRow *row) const;
    // Numbers every row, so that reading indexes writes nothing (before threads share the grid).
    void numberRows() const;
    CKRTCell *cellObj(int col, int row) const { return rowObj(row)->cellObj(col); }
    // Replaces (destroying an owned cell) or appends at the end of the row.
    void setCell(int col, int row, CKRTCell *cell);

    CKRTCellFormatPool *formatPool() const { return m_formatPool; }
    CKRTCellOptionPool *optionPool() const { return m_optionPool; }
    CKRTCellExprFormatPool *exprFormatPool() const { return m_exprFormatPool; }
    void setExprFormatPool(CKRTCellExprFormatPool *pool) { m_exprFormatPool = pool; }
    // The pools' owner goes while others still hold the grid: the grid empties and later cells
    // take no pool, as in a grid made without one.
    void detachFromPools();
    // Counts changes of which cell sits where (cells set, lines inserted, deleted or moved) and,
    // through the extension's cells, of their links; caches built over the grid compare it.
    uint64_t changeStamp() const { return m_changeStamp; }
    void noteChange() { ++m_changeStamp; }

    // Raise the row or column error unless the index lies inside the grid.
    void checkRow(int row) const;
    void checkCol(int col) const;
    // Raises the size error when the counts exceed the limits (cells counted for files only).
    static void checkGridSize(long long rows, long long cols, bool fromFile);
    // An integer attribute; a text that is no integer raises. Absent: the default.
    static int readIntAttrStrict(const QDomElement &element, const QString &name, int defaultValue);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    virtual CKRTCell *createCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool);
    virtual CKRTRow *createRow();
    virtual CKRTCol *createCol();

private:
    int m_colCount = 0;
    int m_rowCount = 0;
    uint64_t m_changeStamp = 0;
    // Rows before this one carry their index.
    mutable int m_rowsNumbered = 0;
    KRTGapVector<std::unique_ptr<CKRTRow>> m_rows;
    std::vector<std::unique_ptr<CKRTCol>> m_cols;
    CKRTCellFormatPool *m_formatPool = nullptr;
    CKRTCellExprFormatPool *m_exprFormatPool = nullptr;
    CKRTCellOptionPool *m_optionPool = nullptr;
};

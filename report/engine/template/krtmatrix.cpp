/*
 * Holds a report grid as a list of columns and a list of rows, each row keeping the pointers to
 * its cells. Changes of size go through the insert and delete methods, on which setRowCount(),
 * setColCount() and loading build, and which keep m_rowCount and m_colCount in step with the
 * lists. Row numbers are brought up to date lazily: rows below m_rowsNumbered have a correct
 * m_position, and rowIndexOf() or numberRows() number the rest on demand. A method that reorders
 * rows must therefore lower m_rowsNumbered. Loading checks sizes and IDs first, then rebuilds the
 * grid from nothing.
 */
#include "krtmatrix.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtconsts.h"
#include "krterrors.h"
#include "kvnxml/kvnxml.h"
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <algorithm>
#include <stdexcept>

namespace {

const QString kGridRowCount = QStringLiteral("RowCount");
const QString kGridColCount = QStringLiteral("ColCount");
const QString kGridRows = QStringLiteral("Rows");
const QString kGridRow = QStringLiteral("Row");
const QString kGridCols = QStringLiteral("Cols");
const QString kGridCol = QStringLiteral("Col");
const QString kGridID = QStringLiteral("ID");
const QString kGridHeight = QStringLiteral("Height");
const QString kGridWidth = QStringLiteral("Width");
const QString kGridRowSpan = QStringLiteral("RowSpan");
const QString kGridColSpan = QStringLiteral("ColSpan");

// True when the element carries no attribute but its "ID".
bool onlyIdAttribute(const QDomElement &element)
{
    // An element without even an "ID" counts too; loading reads a missing "ID" as 0.
    const int count = element.attributes().count();
    return count == 0 || (count == 1 && element.hasAttribute(kGridID));
}

// Rotates only the stretch between the two indexes, so the entry ends exactly at to: in A B C D,
// from 1 to 3 gives A C D B, and from 3 to 1 gives A D B C. Entries are moved, not copied, which
// the unique_ptr columns need.
template <class T> void moveEntry(std::vector<T> &list, size_t from, size_t to)
{
    if (from == to)
        return;
    if (from < to)
        std::rotate(list.begin() + std::ptrdiff_t(from), list.begin() + std::ptrdiff_t(from) + 1,
                    list.begin() + std::ptrdiff_t(to) + 1);
    else
        std::rotate(list.begin() + std::ptrdiff_t(to), list.begin() + std::ptrdiff_t(from),
                    list.begin() + std::ptrdiff_t(from) + 1);
}

} // namespace

// ---- cell ----

CKRTCell::CKRTCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool)
{
    // A cell made without a pool has no format or option of its own, and assignFormat() and
    // assignOption() then leave it alone.
    if (formatPool)
        m_format.emplace(formatPool);
    if (optionPool)
        m_option.emplace(optionPool);
}

CKRTCell::~CKRTCell() = default;

HRESULT CKRTCell::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTCell) {
        *out = static_cast<IKRTCell *>(this);
        // No reference is counted here, unlike in CKRTMatrix: the pointer does not keep the cell
        // alive, so it must not be used after the row deletes the cell.
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

IKRTCellFormat *CKRTCell::format() { return formatObj(); }
IKRTCellOption *CKRTCell::option() { return optionObj(); }

void CKRTCell::assignFormat(const CKRTCellFormat *format)
{
    if (m_format && format)
        m_format->assign(*format);
}

void CKRTCell::assignOption(const CKRTCellOption *option)
{
    if (m_option && option)
        m_option->assign(*option);
}

void CKRTCell::assign(const CKRTCell &other)
{
    // The owner is copied along with the spans, so the target then refers to the same owner as the
    // source. A format or option is copied only when both cells have one; otherwise the target
    // keeps its own.
    m_owner = other.m_owner;
    m_colSpan = other.m_colSpan;
    m_rowSpan = other.m_rowSpan;
    assignFormat(other.formatObj());
    assignOption(other.optionObj());
}

void CKRTCell::loadFromXML(const QDomElement &element)
{
    // The current span serves as the default, so a missing attribute leaves it unchanged.
    m_rowSpan = readIntFromXMLAttr(element, kGridRowSpan, m_rowSpan);
    m_colSpan = readIntFromXMLAttr(element, kGridColSpan, m_colSpan);
}

void CKRTCell::saveToXML(QDomElement &element)
{
    writeIntToXMLAttr(element, kGridRowSpan, m_rowSpan, 1);
    writeIntToXMLAttr(element, kGridColSpan, m_colSpan, 1);
}

// ---- row and column ----

CKRTRow::~CKRTRow()
{
    // With ownsCells off the cells belong to someone else and must outlive the row. Null slots
    // need no test, since deleting null does nothing.
    if (ownsCells)
        for (CKRTCell *cell : m_cells)
            delete cell;
}

HRESULT CKRTRow::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

void CKRTRow::negativeIndex() { throw std::out_of_range("cell index out of range"); }

void CKRTRow::setCell(int index, CKRTCell *cell)
{
    if (index < 0)
        throw std::out_of_range("cell index out of range");
    // An index past the end appends and does not pad: in a row of 2 cells, index 7 puts the cell
    // at 2.
    if (size_t(index) >= m_cells.size()) {
        m_cells.push_back(cell);
        return;
    }
    CKRTCell *old = m_cells[size_t(index)];
    m_cells[size_t(index)] = cell;
    // Setting the same cell again must not delete it, hence the comparison. An owning row takes
    // over the new cell, so the caller must not delete it.
    if (ownsCells && old != cell)
        delete old;
}

// Inside a grid m_position may be out of date after rows were inserted, deleted or moved, so the
// grid is asked; a row without a grid has only its stored number.
int CKRTRow::index() const { return m_grid ? m_grid->rowIndexOf(this) : m_position; }

void CKRTRow::loadFromXMLNode(const QDomElement &element) { height = readIntFromXMLAttr(element, kGridHeight, height); }
// The 18 given as default here must match the height a new row starts with: loading supplies no
// default of its own and keeps the height the row already has.
void CKRTRow::saveToXMLNode(QDomElement &element) { writeIntToXMLAttr(element, kGridHeight, height, 18); }

CKRTCol::~CKRTCol() = default;

HRESULT CKRTCol::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

void CKRTCol::loadFromXMLNode(const QDomElement &element)
{
    if (element.hasAttribute(kGridWidth))
        setWidth(readIntFromXMLAttr(element, kGridWidth, m_width));
}

void CKRTCol::saveToXMLNode(QDomElement &element) { writeIntToXMLAttr(element, kGridWidth, m_width, 100); }

// ---- matrix ----

CKRTMatrix::CKRTMatrix() = default;

CKRTMatrix::CKRTMatrix(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool, int colCount, int rowCount)
    : m_formatPool(formatPool), m_optionPool(optionPool)
{
    // Columns come first, so each row is made at full width at once. Overrides in a derived class
    // are out of reach during construction, so the slots made here are filled by the createCell()
    // below and are null.
    CKRTMatrix::setColCount(colCount);
    CKRTMatrix::setRowCount(rowCount);
}

CKRTMatrix::~CKRTMatrix()
{
    m_cols.clear();
    m_rows.clear();
}

HRESULT CKRTMatrix::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTMatrix) {
        *out = static_cast<IKRTMatrix *>(this);
        // The caller receives a counted reference and has to release it.
        AddRef();
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

// Gives null slots, so code that walks the cells of a plain matrix has to test for null, as
// merge() and unMerge() do.
CKRTCell *CKRTMatrix::createCell(CKRTCellFormatPool *, CKRTCellOptionPool *) { return nullptr; }

void CKRTMatrix::detachFromPools()
{
    // The cells were made with these pools, so they are removed before the pointers are dropped;
    // call this while the pools still exist. With the rows gone, removing the columns has no cells
    // left to visit.
    setRowCount(0);
    setColCount(0);
    m_formatPool = nullptr;
    m_optionPool = nullptr;
    m_exprFormatPool = nullptr;
}
CKRTRow *CKRTMatrix::createRow() { return new CKRTRow; }
CKRTCol *CKRTMatrix::createCol() { return new CKRTCol; }

void CKRTMatrix::checkRow(int row) const
{
    if (row < 0 || row >= m_rowCount)
        krtError(krtconst::message(krtconst::msgRowOutOfRange), -1);
}

void CKRTMatrix::checkCol(int col) const
{
    if (col < 0 || col >= m_colCount)
        krtError(krtconst::message(krtconst::msgColOutOfRange), -1);
}

void CKRTMatrix::checkGridSize(long long rows, long long cols, bool fromFile)
{
    // The product is formed only once both sides are within their limits, and in long long, so it
    // cannot overflow as an int would. Negative counts pass here and must be refused by the
    // caller. The limit on cells holds for loading only, where two short attributes could ask for
    // a huge grid.
    if (rows <= maxRowCount && cols <= maxColCount && (!fromFile || rows * cols <= maxFileCells))
        return;
    krtError(krtconst::message(krtconst::msgGridTooLarge)
                 .arg(rows)
                 .arg(cols)
                 .arg(maxRowCount)
                 .arg(maxColCount)
                 .arg(maxFileCells),
             -1);
}

int CKRTMatrix::readIntAttrStrict(const QDomElement &element, const QString &name, int defaultValue)
{
    if (!element.hasAttribute(name))
        return defaultValue;
    const QString text = element.attribute(name);
    bool ok = false;
    // toInt() fails on trailing text and on overflow, so " 12 " gives 12, while "12px", an empty
    // value and "3000000000" raise.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        krtError(krtconst::message(krtconst::msgBadXMLInteger).arg(name, text), -1);
    return value;
}

CKRTCol *CKRTMatrix::colObj(int col) const
{
    checkCol(col);
    return m_cols[size_t(col)].get();
}


// Tries the stored number first, which is right if that slot still holds the row. Otherwise it
// numbers rows onwards from m_rowsNumbered until it meets the row. With 5 numbered rows and 2
// inserted at 1, the old row 3 fails the test at slot 3, the walk runs from 1 to 5 and returns 5,
// and m_rowsNumbered becomes 6.
int CKRTMatrix::rowIndexOf(const CKRTRow *row) const
{
    const int p = row->m_position;
    if (p >= 0 && p < m_rowCount && m_rows[size_t(p)].get() == row)
        return p;
    for (int i = m_rowsNumbered; i < m_rowCount; ++i) {
        m_rows[size_t(i)]->m_position = i;
        // Progress is kept at each step, so later lookups go on from here instead of numbering the
        // same rows again.
        m_rowsNumbered = i + 1;
        if (m_rows[size_t(i)].get() == row)
            return i;
    }
    // Reached when the row is not in the grid; its last stored number is returned.
    return p;
}

void CKRTMatrix::numberRows() const
{
    for (int i = m_rowsNumbered; i < m_rowCount; ++i)
        m_rows[size_t(i)]->m_position = i;
    m_rowsNumbered = m_rowCount;
}


void CKRTMatrix::setCell(int col, int row, CKRTCell *cell)
{
    rowObj(row)->setCell(col, cell);
    noteChange();
}

int32_t CKRTMatrix::colTags(int32_t col) { return colObj(col)->tag; }
int32_t CKRTMatrix::colWidths(int32_t col) { return colObj(col)->width(); }
int32_t CKRTMatrix::rowHeights(int32_t row) { return rowObj(row)->height; }
int32_t CKRTMatrix::rowLevels(int32_t row) { return rowObj(row)->level; }
int32_t CKRTMatrix::rowTags(int32_t row) { return rowObj(row)->tag; }
void CKRTMatrix::setColTags(int32_t col, int32_t value) { colObj(col)->tag = value; }
void CKRTMatrix::setRowLevels(int32_t row, int32_t value) { rowObj(row)->level = value; }
void CKRTMatrix::setRowTags(int32_t row, int32_t value) { rowObj(row)->tag = value; }
void CKRTMatrix::setColWidths(int32_t col, int32_t value) { colObj(col)->setWidth(value); }
void CKRTMatrix::setRowHeights(int32_t row, int32_t value) { rowObj(row)->height = value; }

void CKRTMatrix::setColCount(int32_t count)
{
    if (count < 0)
        krtError(krtconst::message(krtconst::msgNegativeColCount), -1);
    if (count < m_colCount)
        deleteCols(count, m_colCount - count);
    else if (count > m_colCount)
        insertCols(m_colCount, count - m_colCount);
}

void CKRTMatrix::setRowCount(int32_t count)
{
    if (count < 0)
        krtError(krtconst::message(krtconst::msgNegativeRowCount), -1);
    if (count < m_rowCount)
        deleteRows(count, m_rowCount - count);
    else if (count > m_rowCount)
        insertRows(m_rowCount, count - m_rowCount);
}

void CKRTMatrix::insertRows(int32_t index, int32_t count)
{
    if (count <= 0)
        return;
    noteChange();
    if (index < 0 || index > m_rowCount)
        krtError(krtconst::message(krtconst::msgRowOutOfRange), -1);
    // Added in long long, since m_rowCount + count could overflow an int before the limit is
    // tested.
    checkGridSize((long long)m_rowCount + count, m_colCount, false);
    // Made whole before the grid takes them, so a failure leaves it as it was.
    std::vector<std::unique_ptr<CKRTRow>> made;
    made.reserve(size_t(count));
    for (int k = 0; k < count; ++k) {
        made.emplace_back(createRow());
        CKRTRow *row = made.back().get();
        row->m_grid = this;
        row->m_position = index + k;
        row->m_cells.reserve(size_t(m_colCount));
        for (int c = 0; c < m_colCount; ++c) {
            std::unique_ptr<CKRTCell> cell(createCell(m_formatPool, m_optionPool));
            // The reserve above leaves room for every cell, so push_back cannot throw after
            // release() has given up ownership.
            row->m_cells.push_back(cell.release());
        }
    }
    m_rows.insert(size_t(index), made.begin(), made.end());
    m_rowCount += count;
    // The new rows carry their numbers already, but those behind them have shifted by count, so
    // only rows before index still count as numbered.
    m_rowsNumbered = std::min(m_rowsNumbered, int(index));
}

void CKRTMatrix::insertCols(int32_t index, int32_t count)
{
    if (count <= 0)
        return;
    noteChange();
    if (index < 0 || index > m_colCount)
        krtError(krtconst::message(krtconst::msgColOutOfRange), -1);
    checkGridSize(m_rowCount, (long long)m_colCount + count, false);
    std::vector<std::unique_ptr<CKRTCol>> made;
    made.reserve(size_t(count));
    for (int k = 0; k < count; ++k) {
        made.emplace_back(createCol());
        made.back()->position = index + k;
    }
    // Reserved before any row is touched, so the insert into m_cols at the end needs no new memory
    // once the rows have their cells.
    m_cols.reserve(m_cols.size() + size_t(count));
    for (size_t r = 0; r < m_rows.size(); ++r) {
        auto &cells = m_rows[r]->m_cells;
        // A row with fewer cells than index gets the new ones at its end, as inserting beyond the
        // end is undefined.
        const size_t at = std::min(size_t(index), cells.size());
        cells.reserve(cells.size() + size_t(count));
        for (int k = 0; k < count; ++k) {
            std::unique_ptr<CKRTCell> cell(createCell(m_formatPool, m_optionPool));
            // The unique_ptr lets go only after the insert has succeeded, so a throwing insert
            // does not leak the cell.
            cells.insert(cells.begin() + std::ptrdiff_t(at) + k, cell.get());
            cell.release();
        }
    }
    m_cols.insert(m_cols.begin() + index, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    m_colCount += count;
}

void CKRTMatrix::deleteCols(int32_t index, int32_t count)
{
    if (index < 0 || index > m_colCount || (long long)index + count > m_colCount)
        krtError(krtconst::message(krtconst::msgColOutOfRange), -1);
    noteChange();
    for (int k = 0; k < count; ++k) {
        // The test comes before the decrement, so the unsigned r runs from the last row to 0 and
        // stops there without wrapping.
        for (size_t r = m_rows.size(); r-- > 0;) {
            CKRTRow *row = m_rows[r].get();
            if (size_t(index) < row->m_cells.size()) {
                CKRTCell *cell = row->m_cells[size_t(index)];
                // The slot goes before the cell is deleted, so the row does not hold a dangling
                // pointer while the destructor of the cell runs.
                row->m_cells.erase(row->m_cells.begin() + index);
                if (row->ownsCells)
                    delete cell;
            }
        }
        // The next column slides into index, which is why index stays the same on each pass. The
        // count drops with each column, keeping it equal to the length of m_cols between passes.
        m_cols.erase(m_cols.begin() + index);
        --m_colCount;
    }
}

void CKRTMatrix::deleteRows(int32_t index, int32_t count)
{
    // The index must name an existing row even when count is 0, so any call on an empty grid
    // raises; setRowCount() calls this only when there are rows to remove.
    if (index < 0 || index > m_rowCount - 1 || (long long)index + count > m_rowCount)
        krtError(krtconst::message(krtconst::msgRowOutOfRange), -1);
    if (count <= 0)
        return;
    noteChange();
    m_rows.erase(size_t(index), size_t(count));
    m_rowCount -= count;
    m_rowsNumbered = std::min(m_rowsNumbered, int(index));
}

void CKRTMatrix::moveRow(int32_t from, int32_t to)
{
    checkRow(from);
    checkRow(to);
    noteChange();
    m_rows.move(size_t(from), size_t(to));
    // Rows before the smaller index keep their place; from there on the stored numbers may be
    // wrong.
    m_rowsNumbered = std::min(m_rowsNumbered, int(std::min(from, to)));
}

void CKRTMatrix::moveCol(int32_t from, int32_t to)
{
    checkCol(from);
    checkCol(to);
    noteChange();
    // Rows too short to hold both positions are left as they are, since rotating them would run
    // past their end.
    for (size_t r = 0; r < m_rows.size(); ++r)
        if (size_t(std::max(from, to)) < m_rows[r]->m_cells.size())
            moveEntry(m_rows[r]->m_cells, size_t(from), size_t(to));
    moveEntry(m_cols, size_t(from), size_t(to));
}

void CKRTMatrix::merge(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    checkRow(top);
    if (CKRTCell *cell = cellObj(left, top)) {
        // Only the top left cell records the merge; the covered cells are not changed. Left 1, top
        // 2, right 3 and bottom 5 give a row span of 4 and a column span of 3.
        cell->setRowSpan(bottom - top + 1);
        cell->setColSpan(right - left + 1);
    }
}

void CKRTMatrix::unMerge(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    for (int r = top; r <= bottom; ++r) {
        // Checked row by row, so if bottom lies outside the grid the rows above have already been
        // reset when this raises.
        checkRow(r);
        for (int c = left; c <= right; ++c)
            if (CKRTCell *cell = cellObj(c, r)) {
                cell->setRowSpan(1);
                cell->setColSpan(1);
            }
    }
}

void CKRTMatrix::saveToXMLNode(QDomElement &element)
{
    writeIntToXMLAttr(element, kGridRowCount, m_rowCount, 0);
    writeIntToXMLAttr(element, kGridColCount, m_colCount, 0);
    QDomElement rows = addChild(element, kGridRows);
    for (int i = 0; i < m_rowCount; ++i) {
        QDomElement child = addChild(rows, kGridRow);
        writeIntToXMLAttr(child, kGridID, i, 0);
        m_rows[size_t(i)]->saveToXMLNode(child);
        // A row whose height was not written carries nothing worth storing. Its "ID" must be
        // written for the others, because with rows left out the place in the list no longer tells
        // the row number.
        if (onlyIdAttribute(child))
            rows.removeChild(child);
    }
    if (!rows.hasChildNodes())
        element.removeChild(rows);
    QDomElement cols = addChild(element, kGridCols);
    for (int i = 0; i < m_colCount; ++i) {
        QDomElement child = addChild(cols, kGridCol);
        writeIntToXMLAttr(child, kGridID, i, 0);
        m_cols[size_t(i)]->saveToXMLNode(child);
        if (onlyIdAttribute(child))
            cols.removeChild(child);
    }
    if (!cols.hasChildNodes())
        element.removeChild(cols);
}

void CKRTMatrix::loadFromXMLNode(const QDomElement &element)
{
    // Everything the file asks for is checked before the grid changes.
    const int rows = readIntAttrStrict(element, kGridRowCount, 0);
    const int cols = readIntAttrStrict(element, kGridColCount, 0);
    if (rows < 0)
        krtError(krtconst::message(krtconst::msgNegativeRowCount), -1);
    if (cols < 0)
        krtError(krtconst::message(krtconst::msgNegativeColCount), -1);
    checkGridSize(rows, cols, true);
    const QDomElement rowList = findChildNode(element, kGridRows);
    const QDomElement colList = findChildNode(element, kGridCols);
    for (QDomElement e = rowList.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Testing the IDs in a pass of their own means the lookups by ID after the rebuild cannot
        // raise for range and leave a half loaded grid.
        const int id = readIntAttrStrict(e, kGridID, 0);
        if (id < 0 || id >= rows)
            krtError(krtconst::message(krtconst::msgRowOutOfRange), -1);
    }
    for (QDomElement e = colList.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const int id = readIntAttrStrict(e, kGridID, 0);
        if (id < 0 || id >= cols)
            krtError(krtconst::message(krtconst::msgColOutOfRange), -1);
    }

    // Emptied first rather than resized: elements are left out for default rows and columns, and a
    // row that survived would keep its old height there.
    setColCount(0);
    setRowCount(0);
    setRowCount(rows);
    setColCount(cols);
    for (QDomElement e = rowList.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        rowObj(readIntAttrStrict(e, kGridID, 0))->loadFromXMLNode(e);
    // Elements may come in any order, since the "ID" picks the column; when two share an "ID", the
    // later one overrides the widths set by the earlier.
    for (QDomElement e = colList.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        colObj(readIntAttrStrict(e, kGridID, 0))->loadFromXMLNode(e);
}

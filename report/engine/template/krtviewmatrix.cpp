/*
 * Converts cell addresses such as AB12 to positions and back, and keeps merged blocks and cell
 * links consistent while the grid changes. The base matrix does the structural work. After
 * inserting or moving columns, the overrides here rewrite the positions stored in the column
 * objects, whereas a row's number is asked of the row object. A merged block is one visible cell
 * carrying the spans plus hidden cells, and mergedCellObj finds that visible cell from a position
 * inside the block. Both deletions use it to adjust spans before the base removes anything,
 * because the search needs the old layout.
 */
#include "krtviewmatrix.h"
#include "krtconsts.h"
#include "krterrors.h"
#include "kvnxml/kvnxml.h"
#include <QDomElement>
#include <algorithm>
#include <climits>
#include <unordered_set>

namespace {

const QString kViewFixedRowCount = QStringLiteral("FixedRowCount");
const QString kViewFixedColCount = QStringLiteral("FixedColCount");

[[noreturn]] void badNotation() { krtError(krtconst::message(krtconst::msgBadCellNotation), -1); }

CKRTViewCell *asViewCell(CKRTCell *cell) { return dynamic_cast<CKRTViewCell *>(cell); }

// A cell that is no CKRTViewCell has no merged flag, so it counts as visible; a missing cell is
// neither visible nor merged.
bool isVisibleCell(CKRTCell *cell)
{
    if (!cell)
        return false;
    CKRTViewCell *view = asViewCell(cell);
    return !view || !view->isMerged();
}

bool isMergedCell(CKRTCell *cell)
{
    CKRTViewCell *view = asViewCell(cell);
    return view && view->isMerged();
}

} // namespace

// ---- notation ----

QString colNotation(int col)
{
    if (col == 0)
        return QStringLiteral("0");
    QString text;
    // There is no zero digit, so 1 is subtracted before each remainder and division. For 28, 27 %
    // 26 gives B and 27 / 26 leaves 1, which gives A: "AB". For 26, the remainder 25 gives Z and
    // nothing is left.
    for (long long n = col; n > 0; n = (n - 1) / 26)
        text.prepend(QChar(char16_t(u'A' + (n - 1) % 26)));
    return text;
}

QString cellNotation(int row, int col) { return colNotation(col) + QString::number(row); }

// On failure row and col may hold a partly read address ("AB" fails with col at 28), so they mean
// something only after a true result.
bool parseCellNotation(const QString &text, int &row, int &col)
{
    row = 0;
    col = 0;
    const QString upper = text.toUpper();
    const int n = upper.size();
    if (n == 0)
        return false;
    int i = 0;
    // A leading 0 stands for column 0, which has no letter: "012" is column 0, row 12.
    if (upper.at(0) == QLatin1Char('0'))
        ++i;
    while (i < n && upper.at(i) >= QLatin1Char('A') && upper.at(i) <= QLatin1Char('Z')) {
        col = col * 26 + (upper.at(i).unicode() - 'A' + 1);
        // Checked after each letter, so a long run of letters is refused before col can overflow.
        if (col > CKRTMatrix::maxColCount)
            return false;
        ++i;
    }
    // No letters and no leading 0, or nothing after the column part.
    if (i == 0 || i == n)
        return false;
    for (; i < n; ++i) {
        const ushort c = upper.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
        // Tests for overflow before multiplying: after 214748364 a 7 still fits and gives INT_MAX,
        // while an 8 is refused.
        if (row > (INT_MAX - int(c - '0')) / 10)
            return false;
        row = row * 10 + int(c - '0');
    }
    return true;
}

bool isValidCellNotation(const QString &text)
{
    int row, col;
    return parseCellNotation(text, row, col);
}

bool textToBoolean(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *word : {"T", "TRUE", "1"})
        if (t.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    for (const char *word : {"F", "False", "0"})
        if (t.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return false;
    krtError(krtconst::message(krtconst::msgBadBoolean), -1);
}

CKRTCellPos::CKRTCellPos(const QString &text)
{
    if (!parseCellNotation(text, row, col))
        badNotation();
}

// Takes the smaller row and the smaller column independently, so the result may be neither
// argument: (1, 5) and (3, 2) give (1, 2).
CKRTCellPos CKRTCellPos::min(const CKRTCellPos &a, const CKRTCellPos &b)
{
    return CKRTCellPos(std::min(a.row, b.row), std::min(a.col, b.col));
}

CKRTCellPos CKRTCellPos::max(const CKRTCellPos &a, const CKRTCellPos &b)
{
    return CKRTCellPos(std::max(a.row, b.row), std::max(a.col, b.col));
}

// Grows to the bounding rectangle of both ranges, including any gap between them: rows 1 to 2
// united with rows 4 to 5 cover rows 1 to 5.
void CKRTCellRange::unite(const CKRTCellRange &other)
{
    startRow = std::min(startRow, other.startRow);
    startCol = std::min(startCol, other.startCol);
    endRow = std::max(endRow, other.endRow);
    endCol = std::max(endCol, other.endCol);
}

// ---- view cell ----

CKRTViewCell::CKRTViewCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool)
    : CKRTCell(formatPool, optionPool)
{
}

CKRTViewCell::~CKRTViewCell() = default;

HRESULT CKRTViewCell::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTViewCell) {
        *out = static_cast<IKRTViewCell *>(this);
        return S_OK;
    }
    return CKRTCell::_QueryInterface(iid, out);
}

int32_t CKRTViewCell::col() { return colObj() ? colObj()->position : -1; }
int32_t CKRTViewCell::row() { return rowObj() ? rowObj()->index() : -1; }

QString CKRTViewCell::notation()
{
    // A cell without a column prints no letters.
    return (colObj() ? colNotation(col()) : QString()) + QString::number(row());
}

bool CKRTViewCell::isLeftMasterOf(CKRTViewCell *cell)
{
    // Bounded by the number of cells a grid can hold, so a cycle in the chain cannot hang.
    for (long long steps = 0; cell && steps <= CKRTMatrix::maxFileCells * 16; ++steps, cell = cell->leftMasterCell())
        if (cell == this)
            return true;
    return false;
}

bool CKRTViewCell::isTopMasterOf(CKRTViewCell *cell)
{
    for (long long steps = 0; cell && steps <= CKRTMatrix::maxFileCells * 16; ++steps, cell = cell->topMasterCell())
        if (cell == this)
            return true;
    return false;
}

// ---- view matrix ----

CKRTViewMatrix::CKRTViewMatrix() = default;

CKRTViewMatrix::CKRTViewMatrix(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool, int colCount,
                               int rowCount)
    : CKRTMatrix(formatPool, optionPool, 0, 0)
{
    // The base is built empty and sized here, because virtual calls made inside a base constructor
    // do not reach this class's overrides.
    setColCount(colCount);
    setRowCount(rowCount);
}

CKRTViewMatrix::~CKRTViewMatrix() = default;

HRESULT CKRTViewMatrix::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTViewMatrix) {
        *out = static_cast<IKRTViewMatrix *>(this);
        // The caller receives a reference of its own and has to release it.
        AddRef();
        return S_OK;
    }
    return CKRTMatrix::_QueryInterface(iid, out);
}

void CKRTViewMatrix::linkCell(int col, int row)
{
    if (CKRTViewCell *cell = asViewCell(cellObj(col, row))) {
        cell->setCol(col);
        cell->setRow(row);
    }
}

void CKRTViewMatrix::renumberCols(int from)
{
    for (int c = std::max(from, 0); c < colCount(); ++c)
        colObj(c)->position = c;
}

void CKRTViewMatrix::insertCols(int32_t index, int32_t count)
{
    CKRTMatrix::insertCols(index, count);
    if (count <= 0)
        return;
    // Columns before index keep their numbers. The new ones and those shifted right get fresh
    // positions, and their cells are linked again in every row.
    for (int c = index; c < colCount(); ++c) {
        colObj(c)->position = c;
        for (int r = 0; r < rowCount(); ++r)
            linkCell(c, r);
    }
}

void CKRTViewMatrix::insertRows(int32_t index, int32_t count)
{
    CKRTMatrix::insertRows(index, count);
    // Just the inserted rows are linked; cells further down are not touched here, as their row
    // numbers are not stored by this class.
    for (int r = index; r < index + count; ++r)
        for (int c = 0; c < colCount(); ++c)
            linkCell(c, r);
}

void CKRTViewMatrix::moveRow(int32_t from, int32_t to)
{
    // Rows are renumbered by the grid when asked for.
    CKRTMatrix::moveRow(from, to);
}

void CKRTViewMatrix::moveCol(int32_t from, int32_t to)
{
    CKRTMatrix::moveCol(from, to);
    // Columns left of both ends have not moved, so numbering starts at the smaller index.
    renumberCols(std::min(from, to));
}

// A visible cell is its own answer. Otherwise the nearest visible cells above and to the left
// bound a rectangle, which is searched for a visible cell whose spans reach the position. With a 2
// by 2 block at (1, 1), asking for (2, 2) searches rows and columns 0 to 2 and finds (1, 1), since
// 1 + 2 > 2 both ways.
CKRTCell *CKRTViewMatrix::mergedCellObj(int col, int row) const
{
    CKRTCell *c = cellObj(col, row);
    if (c && !isMergedCell(c))
        return c;
    int top = 0;
    for (int r = row - 1; r >= 0; --r)
        if (isVisibleCell(cellObj(col, r))) {
            top = r;
            break;
        }
    int left = 0;
    for (int k = col - 1; k >= 0; --k)
        if (isVisibleCell(cellObj(k, row))) {
            left = k;
            break;
        }
    CKRTCell *result = nullptr;
    for (int r = top; r <= row; ++r) {
        for (int k = left; k <= col; ++k) {
            CKRTCell *cell = cellObj(k, r);
            if (isVisibleCell(cell) && (long long)r + cell->rowSpan() > row && (long long)k + cell->colSpan() > col) {
                // The break ends just this row, so a match in a lower row replaces an earlier one.
                // deleteRows relies on this: after a handover the old visible cell still has its
                // span, and the heir below it must win.
                result = cell;
                break;
            }
        }
    }
    // Without a covering cell the hidden cell itself is returned, or null when the position holds
    // none.
    return result ? result : c;
}

CKRTCell *CKRTViewMatrix::cellObjByNotation(const QString &text) const
{
    if (text.isEmpty())
        return nullptr;
    const CKRTCellPos pos(text);
    // The argument order changes here: positions are row first, cellObj takes the column first.
    return cellObj(pos.col, pos.row);
}

void CKRTViewMatrix::deleteRows(int32_t index, int32_t count)
{
    // The spans change only once the bounds are known to hold.
    if (index < 0 || index > rowCount() - 1 || (long long)index + count > rowCount())
        krtError(krtconst::message(krtconst::msgRowOutOfRange), -1);
    for (int r = index; r < index + count; ++r) {
        for (int c = 1; c < colCount(); ++c) {
            CKRTCell *m = mergedCellObj(c, r);
            if (!m)
                continue;
            CKRTCell *x = cellObj(c, r);
            if (!x || isMergedCell(x)) {
                CKRTViewCell *mv = asViewCell(m);
                // The position is hidden under a block that starts in another row, so the block
                // survives and loses one row. Skipping its remaining columns keeps it from being
                // shortened again for the same row: a block two columns wide moves c on by one
                // extra.
                if (m->rowSpan() > 1 && (!mv || mv->row() != r)) {
                    m->setRowSpan(m->rowSpan() - 1);
                    c += std::max(m->colSpan() - 1, 0);
                    continue;
                }
            }
            if (x && x->rowSpan() > 1 && r + 1 < rowCount()) {
                // The cell below takes the block over and becomes its visible cell.
                if (CKRTCell *heir = cellObj(c, r + 1)) {
                    // When several rows go, the block is handed down step by step. Deleting the
                    // first two rows of a three-row block gives the second row a span of 2, then
                    // the third a span of 1.
                    heir->setRowSpan(x->rowSpan() - 1);
                    heir->setColSpan(x->colSpan());
                    if (CKRTViewCell *hv = asViewCell(heir))
                        hv->setIsMerged(false);
                }
            }
        }
    }
    // Last, because the loop above addresses cells by their indexes before the deletion.
    CKRTMatrix::deleteRows(index, count);
}

void CKRTViewMatrix::deleteCols(int32_t index, int32_t count)
{
    if (index < 0 || index > colCount() || (long long)index + count > colCount())
        krtError(krtconst::message(krtconst::msgColOutOfRange), -1);
    std::unordered_set<CKRTCell *> shortened;
    for (int c = index; c < index + count; ++c) {
        for (int r = 1; r < rowCount(); ++r) {
            CKRTCell *m = mergedCellObj(c, r);
            if (!m)
                continue;
            CKRTCell *x = asViewCell(cellObj(c, r));
            if (!x || isMergedCell(x)) {
                CKRTViewCell *mv = asViewCell(m);
                if (m->colSpan() > 1 && (!mv || mv->col() != c)) {
                    if (shortened.insert(m).second)
                        m->setColSpan(m->colSpan() - 1);
                    continue;
                }
            }
            if (x && x->colSpan() > 1 && c + 1 < colCount()) {
                // The block loses its first column, so the cell to the right becomes the visible
                // one, with one column less and the same height. In the last column there is no
                // neighbour to take over.
                if (CKRTCell *heir = cellObj(c + 1, r)) {
                    heir->setColSpan(x->colSpan() - 1);
                    heir->setRowSpan(x->rowSpan());
                    if (CKRTViewCell *hv = asViewCell(heir))
                        hv->setIsMerged(false);
                }
            }
        }
    }
    CKRTMatrix::deleteCols(index, count);
    // The columns after the gap still carry their old positions until this runs.
    renumberCols(index);
}

void CKRTViewMatrix::saveToXMLNode(QDomElement &element)
{
    CKRTMatrix::saveToXMLNode(element);
    writeIntToXMLAttr(element, kViewFixedRowCount, m_fixedRows, 1);
    writeIntToXMLAttr(element, kViewFixedColCount, m_fixedCols, 1);
}

void CKRTViewMatrix::loadFromXMLNode(const QDomElement &element)
{
    // Both counts are read before the base loads and stored after it, so an exception on the way
    // leaves the old fixed counts in place.
    const int fixedRows = readIntAttrStrict(element, kViewFixedRowCount, 0);
    const int fixedCols = readIntAttrStrict(element, kViewFixedColCount, 0);
    CKRTMatrix::loadFromXMLNode(element);
    // A missing attribute reads as 0, and an explicit 0 is treated the same way: both become one
    // fixed row.
    m_fixedRows = fixedRows == 0 ? 1 : fixedRows;
    m_fixedCols = fixedCols == 0 ? 1 : fixedCols;
}

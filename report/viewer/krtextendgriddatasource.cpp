#include "krtextendtableview.h"
#include "krtformathelpers.h"
#include "krtfunctions.h"
#include "kvncommon/kvncommonfuncs.h"
#include <QHash>
#include <algorithm>

KRTExtendGridDataSource::KRTExtendGridDataSource() = default;
KRTExtendGridDataSource::~KRTExtendGridDataSource() = default;

void KRTExtendGridDataSource::attachObserver(KRTDataSourceObserver *observer)
{
    m_observer = observer;
}

void KRTExtendGridDataSource::setMatrix(KRTExtendMatrix matrix)
{
    if (m_matrix != static_cast<IKRTExtendMatrix *>(matrix))
        m_matrix = matrix;
    initRowColInfo();
    m_mergeMaps.reset(new krt::KRTMergeMaps(m_matrix));
    buildTree();
    if (m_observer)
        m_observer->onRebuild();
}

void KRTExtendGridDataSource::setShowTitle(bool on)
{
    m_showTitle = on;
    m_offset = m_showTitle && m_fixedRows > 0 ? int(m_fixedRows - 1) : 0;
    if (!m_matrix.isNull())
        buildTree();
}

bool KRTExtendGridDataSource::showTitle()
{
    return m_showTitle;
}

void KRTExtendGridDataSource::initRowColInfo()
{
    m_visibleRows.clear();
    m_fixedRows = 0;
    if (!m_matrix.isNull()) {
        const int rows = m_matrix.rowCount();
        m_visibleRows.reserve(size_t(std::max(0, rows)));
        for (int i = 0; i < rows; ++i)
            if (m_matrix.rowVisibles(i))
                m_visibleRows.push_back(i);
        m_fixedRows = std::max(0, m_matrix.fixedRows());
    }
    m_colCount = m_matrix.isNull() ? 0 : std::max(0, m_matrix.colCount());
    m_offset = m_showTitle && m_fixedRows > 0 ? int(m_fixedRows - 1) : 0;
}

// Every tree answer the painting asks per cell comes from here, so no paint walks the rows.
void KRTExtendGridDataSource::buildTree()
{
    m_mergeAreasKnown = false;
    m_mergeAreas.clear();
    const int n = rowCount();
    m_levels.assign(size_t(n), -1);
    m_heights.assign(size_t(n), 0);
    // The majority height by a running vote: one pass, no counting table.
    int votes = 0;
    m_commonHeight = 0;
    for (int r = 0; r < n; ++r) {
        const int at = dataIndex(r);
        m_levels[size_t(r)] = m_matrix.rowLevels(at);
        const int height = m_matrix.rowHeights(at);
        m_heights[size_t(r)] = height;
        if (votes == 0)
            m_commonHeight = height;
        votes += height == m_commonHeight ? 1 : -1;
    }
    // Parent: the nearest row above one level up, unless a row of level 0 or less lies between.
    m_parents.assign(size_t(n), -1);
    std::vector<std::pair<int, int>> lastAt; // per level: (row, epoch)
    int epoch = 0;
    for (int r = 0; r < n; ++r) {
        const int l = m_levels[size_t(r)];
        if (l > 0 && size_t(l - 1) < lastAt.size() && lastAt[size_t(l - 1)].second == epoch)
            m_parents[size_t(r)] = lastAt[size_t(l - 1)].first;
        if (l <= 0)
            ++epoch;
        if (l >= 0) {
            if (lastAt.size() <= size_t(l))
                lastAt.resize(size_t(l) + 1, {-1, -1});
            lastAt[size_t(l)] = {r, epoch};
        }
    }
    // From the bottom: the first later row of a lower level, and whether a later row of the
    // same level with a height comes before a lower one. The stack holds, by rising level, the
    // levels whose scan from the row below ends on a sibling.
    m_firstShallower.assign(size_t(n), n);
    m_brothers.assign(size_t(n), 0);
    std::vector<int> lowerStack; // rows, levels rising towards the top of the stack
    std::vector<int> siblingLevels;
    for (int r = n - 1; r >= 0; --r) {
        const int l = m_levels[size_t(r)];
        while (!lowerStack.empty() && m_levels[size_t(lowerStack.back())] >= l)
            lowerStack.pop_back();
        m_firstShallower[size_t(r)] = lowerStack.empty() ? n : lowerStack.back();
        lowerStack.push_back(r);
        m_brothers[size_t(r)] = std::binary_search(siblingLevels.begin(), siblingLevels.end(), l) ? 1 : 0;
        // The scan from this row for any deeper level ends here, on a lower row.
        while (!siblingLevels.empty() && (l < 0 || siblingLevels.back() > l))
            siblingLevels.pop_back();
        if (l >= 0 && m_heights[size_t(r)] != 0 && (siblingLevels.empty() || siblingLevels.back() < l))
            siblingLevels.push_back(l);
    }
}

int KRTExtendGridDataSource::treeLevel(int row) const
{
    return row >= 0 && size_t(row) < m_levels.size() ? m_levels[size_t(row)] : -1;
}

int KRTExtendGridDataSource::treeParent(int row) const
{
    return row >= 0 && size_t(row) < m_parents.size() ? m_parents[size_t(row)] : -1;
}

bool KRTExtendGridDataSource::treeBrother(int row, int col)
{
    const int n = int(m_levels.size());
    if (row < 0 || row >= n - 1)
        return false;
    const int l = m_levels[size_t(row)];
    if (l <= 0 || !getExtendCell(col, row))
        return false;
    const int m = mergeId(row, col);
    if (m == 0)
        return m_brothers[size_t(row)] != 0;
    // The rows of the row's own merged cell do not count.
    int start = row + 1;
    while (start < n && mergeId(start, col) == m)
        ++start;
    // Deeper rows do not decide; a lower row ends the scan; a row of the same level decides
    // by its height, or else hands over to its own answer.
    int q = start;
    while (q < n && m_levels[size_t(q)] > l)
        q = m_firstShallower[size_t(q)];
    if (q >= n || m_levels[size_t(q)] < l)
        return false;
    return m_heights[size_t(q)] != 0 || m_brothers[size_t(q)] != 0;
}

const QVector<QRect> &KRTExtendGridDataSource::mergeAreas()
{
    if (m_mergeAreasKnown)
        return m_mergeAreas;
    m_mergeAreasKnown = true;
    m_mergeAreas.clear();
    if (!m_mergeMaps)
        return m_mergeAreas;
    const int rows = rowCount();
    const int columns = std::min(m_colCount, m_mergeMaps->colCount());
    if (!m_mergeMaps->overlapping()) {
        // Each id holds exactly its area: its grid rows are the visible ones inside it.
        for (const krt::KRTMergeMaps::Area &a : m_mergeMaps->areas()) {
            const auto first = std::lower_bound(m_visibleRows.begin(), m_visibleRows.end(), a.top);
            const auto end = std::lower_bound(first, m_visibleRows.end(), a.bottom);
            const int top = std::max(0, int(first - m_visibleRows.begin()) - m_offset);
            const int bottom = std::min(rows, int(end - m_visibleRows.begin()) - m_offset);
            const int right = std::min(columns, int(a.right));
            if (top < bottom && a.left < right)
                m_mergeAreas.append(QRect(QPoint(a.left, top), QPoint(right - 1, bottom - 1)));
        }
        // First met in a scan by rows: by top row, then left column (areas do not overlap).
        std::sort(m_mergeAreas.begin(), m_mergeAreas.end(), [](const QRect &x, const QRect &y) {
            return x.top() != y.top() ? x.top() < y.top() : x.left() < y.left();
        });
        return m_mergeAreas;
    }
    // Merges written over each other: the ids left in the table decide.
    QHash<int, int> byId;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int id = mergeId(r, c);
            if (id == 0)
                continue;
            auto it = byId.find(id);
            if (it == byId.end()) {
                byId.insert(id, m_mergeAreas.size());
                m_mergeAreas.append(QRect(c, r, 1, 1));
            } else {
                QRect &a = m_mergeAreas[*it];
                a.setLeft(std::min(a.left(), c));
                a.setRight(std::max(a.right(), c));
                a.setBottom(r);
            }
        }
    }
    return m_mergeAreas;
}

int KRTExtendGridDataSource::dataIndex(int row) const
{
    const long at = long(row) + m_offset;
    if (at < 0 || size_t(at) >= m_visibleRows.size())
        return -1;
    return m_visibleRows[size_t(at)];
}

int KRTExtendGridDataSource::visibleRow(int matrixRow) const
{
    const auto it = std::find(m_visibleRows.begin(), m_visibleRows.end(), matrixRow);
    return it == m_visibleRows.end() ? -1 : int(it - m_visibleRows.begin());
}

KRTExtendCell KRTExtendGridDataSource::getExtendCell(int col, int row)
{
    const int at = dataIndex(row);
    if (m_matrix.isNull() || at < 0 || col < 0 || !m_mergeMaps || col >= m_mergeMaps->colCount()
        || at >= m_mergeMaps->rowCount())
        return KRTExtendCell();
    KRTExtendCell cell = m_matrix.cells(col, at);
    if (!cell)
        cell = KRTExtendCell(m_mergeMaps->mergeCell(m_mergeMaps->mergeIDs(col, at)));
    return cell;
}

int KRTExtendGridDataSource::rowCount()
{
    const int listed = int(m_visibleRows.size());
    return std::max(0, listed - m_offset);
}

int KRTExtendGridDataSource::colCount()
{
    return m_colCount;
}

int KRTExtendGridDataSource::rowHeight(int row)
{
    const int at = dataIndex(row);
    return at < 0 ? 0 : m_matrix.rowHeights(at);
}

int KRTExtendGridDataSource::colWidth(int col)
{
    if (col < 0 || col >= m_colCount)
        return 0;
    return m_matrix.colWidths(col);
}

int KRTExtendGridDataSource::mergeId(int row, int col)
{
    const int at = dataIndex(row);
    if (!m_mergeMaps || at < 0 || col < 0 || col >= m_mergeMaps->colCount() || at >= m_mergeMaps->rowCount())
        return 0;
    return m_mergeMaps->mergeIDs(col, at);
}

long KRTExtendGridDataSource::fixRowCount()
{
    return m_fixedRows;
}

namespace {

// The cell's format, null for a position without cell or format.
KRTCellFormat formatOf(KRTExtendCell cell)
{
    return !cell ? KRTCellFormat() : cell.format();
}

} // namespace

QVariant KRTExtendGridDataSource::displayData(int col, int row)
{
    if (m_matrix.isNull())
        return QVariant();
    KRTExtendCell cell = getExtendCell(col, row);
    return !cell ? QString() : cell.displayValue();
}

QVariant KRTExtendGridDataSource::textAlignment(int col, int row)
{
    KRTCellFormat f = formatOf(getExtendCell(col, row));
    if (f.isNull())
        return 0;
    return int(krt::krtAlignmentToQtAlignment(f.horzAlignment(), f.vertAlignment()));
}

QColor KRTExtendGridDataSource::backGroudColor(int row, int col)
{
    KRTCellFormat f = formatOf(getExtendCell(col, row));
    return f.isNull() ? QColor() : QColor(QRgb(turnRgb(f.backColor())));
}

QColor KRTExtendGridDataSource::foreColor(int row, int col)
{
    KRTCellFormat f = formatOf(getExtendCell(col, row));
    return f.isNull() ? QColor() : QColor(QRgb(turnRgb(f.fontColor())));
}

QFont KRTExtendGridDataSource::font(int row, int col)
{
    KRTCellFormat f = formatOf(getExtendCell(col, row));
    if (f.isNull())
        return QFont();
    const int size = f.fontSize();
    QFont font(f.fontName(), size > 0 ? size : -1, -1, false);
    krt::setFontStyles(font, f.fontStyles());
    return font;
}

int KRTExtendGridDataSource::boundLineWidth(int row, int col)
{
    KRTCellFormat f = formatOf(getExtendCell(col, row));
    if (f.isNull())
        return 0;
    return krtPackWidths(f.topLineWidth(), f.bottomLineWidth(), f.leftLineWidth(), f.rightLineWidth());
}

int KRTExtendGridDataSource::cellMargein(int row, int col)
{
    KRTCellFormat f = formatOf(getExtendCell(col, row));
    if (f.isNull())
        return 0;
    return krtPackWidths(f.topMargin(), f.bottomMargin(), f.leftMargin(), f.rightMargin());
}

bool KRTExtendGridDataSource::handleSymbol(int row, int col)
{
    KRTCellFormat f = formatOf(getExtendCell(col, row));
    return !f.isNull() && f.handleSymbol();
}

int KRTExtendGridDataSource::diagonal(int row, int col)
{
    KRTCellFormat f = formatOf(getExtendCell(col, row));
    return f.isNull() ? 0 : int(f.diagonalWidth() & 0xFF);
}

int KRTExtendGridDataSource::antiDiagonal(int row, int col)
{
    KRTCellFormat f = formatOf(getExtendCell(col, row));
    return f.isNull() ? 0 : int(f.antiDiagonalWidth() & 0xFF);
}

QString KRTExtendGridDataSource::initTitle(int col)
{
    const int f = int(m_fixedRows);
    QString title = displayData(col, 1 - f).toString();
    for (int i = 1; i <= f - 2; ++i)
        title += QLatin1Char('|') + displayData(col, i + 1 - f).toString();
    return title;
}

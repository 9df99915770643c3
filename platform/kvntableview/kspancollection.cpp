/*
 * Keeps merged cell areas clipped to a grid and finds them by cell or by rectangle. Adding an area
 * threads one entry per covered row into that row's chain, and both the overlap check and the
 * lookups walk those chains instead of the whole list. The grid must be set through reset() first:
 * with no rows or columns, clipping leaves nothing to add. Found areas are pointers into m_spans,
 * so adding or clearing ends their use.
 */
#include "kspancollection.h"

#include <algorithm>

void KSpanCollection::reset(int rowCount, int columnCount)
{
    m_rows = qMax(0, rowCount);
    m_columns = qMax(0, columnCount);
    clear();
}

void KSpanCollection::clear()
{
    m_spans.clear();
    m_rowFirst.clear();
    m_entrySpan.clear();
    m_entryNext.clear();
}

bool KSpanCollection::addSpan(int row, int column, int rowSpan, int columnSpan)
{
    if (rowSpan <= 0 || columnSpan <= 0)
        return false;
    // 64-bit ends: a span of INT_MAX cells must not wrap.
    const qint64 top = qMax<qint64>(row, 0);
    const qint64 left = qMax<qint64>(column, 0);
    const qint64 bottom = qMin<qint64>(qint64(row) + rowSpan - 1, m_rows - 1);
    const qint64 right = qMin<qint64>(qint64(column) + columnSpan - 1, m_columns - 1);
    if (bottom < top || right < left || (bottom == top && right == left))
        return false;
    const KSpan span{int(top), int(left), int(bottom), int(right)};
    // The row heads are made here, on the first area that passes the clipping, so lookups test
    // against this vector's size and not m_rows.
    if (m_rowFirst.size() < size_t(m_rows))
        m_rowFirst.resize(size_t(m_rows), -1);
    for (int r = span.top; r <= span.bottom; ++r) {
        for (int e = m_rowFirst[size_t(r)]; e >= 0; e = m_entryNext[size_t(e)]) {
            const KSpan &other = m_spans[m_entrySpan[size_t(e)]];
            // Column ranges meet when each starts no later than the other ends: 1-2 meets 2-4 but
            // not 3-4.
            if (other.left <= span.right && span.left <= other.right)
                return false;
        }
    }
    const int index = m_spans.size();
    m_spans.append(span);
    // Areas never overlap, so the order of a row's chain decides no answer.
    for (int r = span.top; r <= span.bottom; ++r) {
        m_entrySpan.push_back(index);
        m_entryNext.push_back(m_rowFirst[size_t(r)]);
        m_rowFirst[size_t(r)] = int(m_entrySpan.size()) - 1;
    }
    return true;
}

const KSpan *KSpanCollection::spanAt(int column, int row) const
{
    if (row < 0 || size_t(row) >= m_rowFirst.size())
        return nullptr;
    for (int e = m_rowFirst[size_t(row)]; e >= 0; e = m_entryNext[size_t(e)]) {
        const KSpan &span = m_spans[m_entrySpan[size_t(e)]];
        if (column >= span.left && column <= span.right)
            return &span;
    }
    return nullptr;
}

QList<const KSpan *> KSpanCollection::spansInRect(int column, int row, int width, int height) const
{
    QList<const KSpan *> found;
    if (width <= 0 || height <= 0 || m_spans.isEmpty())
        return found;
    const int first = qMax(row, 0);
    // With no row heads yet this gives -1, and the loop does not run.
    const int last = int(qMin<qint64>(qint64(row) + height - 1, qint64(m_rowFirst.size()) - 1));
    const qint64 right = qint64(column) + width - 1;
    QVector<int> hits;
    for (int r = first; r <= last; ++r) {
        for (int e = m_rowFirst[size_t(r)]; e >= 0; e = m_entryNext[size_t(e)]) {
            const int i = m_entrySpan[size_t(e)];
            const KSpan &span = m_spans[i];
            // Counted at its first row inside the rectangle only.
            if (span.left <= right && column <= span.right && (r == first || span.top == r))
                hits.append(i);
        }
    }
    // Hits come row by row, but indexes grow as areas are added, so sorting restores that order.
    std::sort(hits.begin(), hits.end());
    for (int i : hits)
        found.append(&m_spans[i]);
    return found;
}

#pragma once
// The merged areas of a table view: rectangles of cells, never two over one cell. Positions
// are given column first, as Qt's own span calls take them (x, y).
#include "kvntableviewexport.h"

#include <QList>
#include <QVector>
#include <vector>

struct KVNTABLEVIEW_EXPORT KSpan {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int height() const { return bottom - top + 1; }
    int width() const { return right - left + 1; }
    bool contains(int column, int row) const { return row >= top && row <= bottom && column >= left && column <= right; }
    bool operator==(const KSpan &o) const { return top == o.top && left == o.left && bottom == o.bottom && right == o.right; }
};

class KVNTABLEVIEW_EXPORT KSpanCollection {
public:
    // The grid the areas are clipped to; areas outside it are dropped.
    void reset(int rowCount, int columnCount);
    // Adds an area clipped to the grid; false (nothing added) when it covers one cell or less
    // after clipping, or overlaps an area already there.
    bool addSpan(int row, int column, int rowSpan, int columnSpan);
    void clear();

    // The area covering the cell, or null.
    const KSpan *spanAt(int column, int row) const;
    // Every area touching the rectangle of cells, each once, in the order they were added.
    QList<const KSpan *> spansInRect(int column, int row, int width, int height) const;
    const QVector<KSpan> &spans() const { return m_spans; }
    bool isEmpty() const { return m_spans.isEmpty(); }

private:
    int m_rows = 0;
    int m_columns = 0;
    QVector<KSpan> m_spans;
    // Per row, the areas covering it (indexes into m_spans) as a chain through the entry
    // arrays: a row's first entry, each entry's area and the row's next entry (-1 ends). Two
    // flat arrays, not a list per row: thousands of areas would each allocate per row.
    std::vector<int> m_rowFirst;
    std::vector<int> m_entrySpan;
    std::vector<int> m_entryNext;
};

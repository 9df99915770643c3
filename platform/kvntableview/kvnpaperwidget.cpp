/*
 * Turns the multi-level header's title cells into spans and pixel rectangles, passes row expanding
 * on to the table view's private part, and implements the paged sheet. In the sheet, page changes
 * from the mouse and from a shrinking page count both go through setCurPageNo(), which clamps,
 * repaints and signals. Painting and clicking share buttonRect(), so what is drawn is what reacts.
 */
#include "kvnpaperwidget.h"

#include "korvanheaderview.h"
#include "korvantableview.h"

#include <QMouseEvent>
#include <QPainter>

// The first span holding the cell wins; a default-made span is the answer when none does.
KHeaderSpan KHeaderSpanCollection::spanAt(int row, int column) const
{
    for (const KHeaderSpan &span : m_spans)
        if (row >= span.row && row < span.row + span.rowCount && column >= span.column
            && column < span.column + span.columnCount)
            return span;
    return KHeaderSpan();
}

int KorvanMultiHeaderView::rowCount() const { return orientation() == Qt::Horizontal ? qMax(1, m_levels) : count(); }

int KorvanMultiHeaderView::colCount() const { return orientation() == Qt::Horizontal ? count() : qMax(1, m_levels); }

KHeaderSpanCollection KorvanMultiHeaderView::headerData() const
{
    KHeaderSpanCollection spans;
    const bool across = orientation() == Qt::Horizontal;
    if (m_cells.isEmpty()) {
        // One level: every section is a cell of its own.
        for (int s = 0; s < count(); ++s)
            spans.add(across ? KHeaderSpan{0, s, 1, 1} : KHeaderSpan{s, 0, 1, 1});
        return spans;
    }
    for (const TitleCell &cell : m_cells) {
        // Both section ends are inclusive: 2 to 4 makes 3 sections.
        const int sections = cell.lastSection - cell.firstSection + 1;
        spans.add(across ? KHeaderSpan{cell.level, cell.firstSection, cell.levelCount, sections}
                         : KHeaderSpan{cell.firstSection, cell.level, sections, cell.levelCount});
    }
    return spans;
}

QRect KorvanMultiHeaderView::headerSpanRect(const KHeaderSpan &span) const
{
    if (!span.isValid())
        return QRect();
    const bool across = orientation() == Qt::Horizontal;
    const int firstSection = across ? span.column : span.row;
    const int lastSection = firstSection + (across ? span.columnCount : span.rowCount) - 1;
    const int firstLevel = across ? span.row : span.column;
    const int levels = qMax(1, across ? rowCount() : colCount());
    const int start = sectionViewportPosition(firstSection);
    const int end = sectionViewportPosition(lastSection) + sectionSize(lastSection);
    const int depth = across ? viewport()->height() : viewport()->width();
    const int step = qMax(1, depth / levels);
    const int levelCount = across ? span.rowCount : span.columnCount;
    const int from = firstLevel * step;
    // The last level takes the pixels the division leaves over: a depth of 50 with 3 levels steps
    // by 16, and the third runs from 32 to 50, not 48.
    const int to = firstLevel + levelCount >= levels ? depth : from + levelCount * step;
    return across ? QRect(start, from, end - start, to - from) : QRect(from, start, to - from, end - start);
}

bool KorvanTableView::isRowExpanded(int row) const
{
    // The private part may be null; a row then counts as not expanded, and expand() and collapse()
    // do nothing.
    KorvanTableViewPrivate *p = privatePart();
    return p && p->expanded(row);
}

void KorvanTableView::expand(int row, bool emitSignal)
{
    if (KorvanTableViewPrivate *p = privatePart())
        p->expand(row, emitSignal);
}

void KorvanTableView::collapse(int row, bool emitSignal)
{
    if (KorvanTableViewPrivate *p = privatePart())
        p->collapse(row, emitSignal);
}

KVNPaperWidget::KVNPaperWidget(QWidget *parent) : QWidget(parent) {}

KVNPaperWidget::~KVNPaperWidget() = default;

void KVNPaperWidget::setPageCount(int count)
{
    // At least one page is kept, so the bounds 0 to m_pages - 1 stay valid in setCurPageNo().
    m_pages = qMax(1, count);
    // The new count is already stored, so the clamp uses it: going from 5 pages to 3 while on page
    // 4 moves to page 2 and emits pageChanged(2).
    if (m_current >= m_pages)
        setCurPageNo(m_pages - 1);
    update();
}

void KVNPaperWidget::setCurPageNo(int page)
{
    page = qBound(0, page, m_pages - 1);
    if (page == m_current)
        return;
    m_current = page;
    update();
    Q_EMIT pageChanged(page);
}

QSize KVNPaperWidget::sizeHint() const { return QSize(220, 160); }

// Buttons are 22 wide at a step of 26, so page 2 starts at x = 58. Their top, 26 above the bottom
// edge, lies below the sheet, which ends 32 above it.
QRect KVNPaperWidget::buttonRect(int page) const { return QRect(6 + page * 26, height() - 26, 22, 20); }

void KVNPaperWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xe0, 0xe0, 0xe0));
    const QRect sheet = rect().adjusted(10, 6, -10, -32);
    painter.fillRect(sheet, Qt::white);
    painter.setPen(QColor(0x90, 0x90, 0x90));
    painter.drawRect(sheet);
    painter.setPen(Qt::black);
    painter.drawText(sheet, Qt::AlignCenter, tr("Page %1 of %2").arg(m_current + 1).arg(m_pages));
    for (int i = 0; i < m_pages; ++i) {
        const QRect r = buttonRect(i);
        painter.fillRect(r, i == m_current ? QColor(0x2b, 0x57, 0x9a) : Qt::white);
        painter.setPen(i == m_current ? Qt::white : Qt::black);
        painter.drawText(r, Qt::AlignCenter, QString::number(i + 1));
    }
}

void KVNPaperWidget::mousePressEvent(QMouseEvent *event)
{
    // Button rectangles do not overlap, so one click changes the page at most once.
    for (int i = 0; i < m_pages; ++i)
        if (buttonRect(i).contains(event->pos()))
            setCurPageNo(i);
}

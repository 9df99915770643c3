/*
 * Draws and edits the grid on which a report template is laid out, on top of a general table view.
 * The private part paints merged areas and clips away their inside, drawCellBorderLine and
 * drawSide paint borders from the packed widths the model supplies, and paintEvent lays a dashed
 * page guide over the result. The border code carries state from cell to cell: the width of the
 * last left line is kept and shapes later top lines, so the order of sides matters. The delegate
 * gives cells a line editor with an ellipsis button and passes its click to the surface.
 */
#include "krtdesigntableview.h"
#include "krtdesigndatasourcemodel.h"
#include "krtdesignwidget.h"
#include "kvntableview/kvntableroles.h"
#include "kvnwidget/kvnbuttonedit.h"
#include <QItemSelection>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace krtdesignview {

// Four widths share one 32-bit number, a byte each: top in the lowest, then bottom, left and
// right. For 0x02010003 side 0 (left) gives 1, side 1 (top) 3, side 2 (right) 2 and side 3
// (bottom) 0. A missing value counts as no border.
int borderWidth(const QVariant &packed, int side)
{
    if (!packed.isValid())
        return 0;
    const quint32 v = packed.toUInt();
    static const int shifts[4] = {16, 0, 24, 8};
    // The mask keeps the table index within 0 to 3 for whatever side is passed.
    return int((v >> shifts[side & 3]) & 0xFF);
}

// Margins are in tenths of a millimetre, 254 to the inch. At 96 DPI a margin of 100 becomes 37.8,
// rounded to 38 pixels, so a portrait page with two such margins gets its line at 794 - 38 - 38 =
// 718. Both margins come off because x counts from the surface's left edge, where no margin is
// drawn.
QLine pageGuideLine(int leftMargin, int rightMargin, bool portrait, int dpi)
{
    const int left = qRound(double(leftMargin) * dpi / 254.0);
    const int right = qRound(double(rightMargin) * dpi / 254.0);
    // An A4 page at 96 DPI, whatever the screen's DPI.
    const int width = portrait ? 794 : 1122;
    const int height = portrait ? 1122 : 794;
    const int x = width - left - right;
    return QLine(x, 0, x, height);
}

} // namespace krtdesignview

namespace krtdesignview_detail {

// The values double as the side argument of borderWidth and index its shift table, so they must
// not be renumbered.
enum Side { dsvSideLeft = 0, dsvSideTop = 1, dsvSideRight = 2, dsvSideBottom = 3 };

// Positions outside the model give the caller's own value instead of a width. Callers pass 0 or 1,
// and both stay below the "thicker than 1" tests, so a missing neighbour never counts as a thick
// border.
int dsvWidthAt(const QAbstractItemModel *model, int row, int column, int side, int missing)
{
    if (!model || row < 0 || column < 0 || row >= model->rowCount() || column >= model->columnCount())
        return missing;
    return krtdesignview::borderWidth(model->index(row, column).data(KVNRoleBorderWidths), side);
}

// Merged areas keep their outer border strip drawable; only their inside is clipped away.
class KRTDesignTableViewPrivate : public KorvanTableViewPrivate {
public:
    void drawAndClipSpans(const QRegion &area, QPainter *painter, const QStyleOptionViewItem &option, QBitArray *drawn,
                          int firstVisualRow, int lastVisualRow, int firstVisualColumn, int lastVisualColumn) override
    {
        KVNTableView *q = view();
        // Starts as the whole viewport and loses the inside of each merged area that is painted;
        // what remains becomes the painter's clip at the end.
        QRegion region = q->viewport()->rect();
        QHeaderView *vh = verticalHeader();
        QHeaderView *hh = horizontalHeader();
        QAbstractItemModel *m = q->model();
        // The arguments are visual positions, but spans are stored by logical ones, hence the
        // conversion through the headers.
        const QList<const KSpan *> visible =
            q->spansInRect(hh->logicalIndex(firstVisualColumn), vh->logicalIndex(firstVisualRow),
                           lastVisualColumn - firstVisualColumn + 1, lastVisualRow - firstVisualRow + 1);
        const int columns = lastVisualColumn - firstVisualColumn + 1;
        for (const KSpan *span : visible) {
            if (vh->isSectionHidden(span->top) || hh->isSectionHidden(span->left))
                continue;
            const QModelIndex index = m->index(span->top, span->left, q->rootIndex());
            if (!index.isValid())
                continue;
            const QRect rect = visualSpanRect(*span);
            if (!area.intersects(rect))
                continue;
            QStyleOptionViewItem opt = option;
            opt.rect = rect;
            opt.features.setFlag(QStyleOptionViewItem::Alternate, q->alternatingRowColors() && (span->top & 1));
            drawCell(painter, opt, index);
            // Takes out the inside alone, so border lines can still be painted over the edge of
            // the merged area.
            region -= innerArea(*span, rect, m);
            // Marks the visible cells under the span as drawn. The bits run row by row over the
            // visible block: with first row 2, first column 1 and 5 columns, the cell at visual
            // row 3, column 4 sets bit (3 - 2) * 5 + 4 - 1 = 8. Cells outside the block are
            // skipped, as they have no bit.
            for (int r = span->top; r <= span->bottom; ++r) {
                const int vr = vh->visualIndex(r);
                if (vr < firstVisualRow || vr > lastVisualRow)
                    continue;
                for (int c = span->left; c <= span->right; ++c) {
                    const int vc = hh->visualIndex(c);
                    if (vc >= firstVisualColumn && vc <= lastVisualColumn)
                        drawn->setBit((vr - firstVisualRow) * columns + vc - firstVisualColumn);
                }
            }
        }
        painter->setClipRegion(region);
    }

private:
    // Shrinks the span to the part no border line may need. A span of 100 by 50 pixels at the
    // origin, without thick borders, leaves x 3 to 95 and y 3 to 44. One narrower than 8 pixels or
    // lower than 9 leaves an empty rectangle, and nothing is clipped for it.
    static QRect innerArea(const KSpan &span, const QRect &spanRect, const QAbstractItemModel *m)
    {
        QRect r = spanRect.adjusted(2, 2, -2, -2);
        r.setTop(r.top() + 1);
        r.setLeft(r.left() + 1);
        r.setBottom(r.bottom() - 1);
        r.setRight(r.right() - 2);
        if (span.right + 1 < m->columnCount()) {
            const int t = dsvWidthAt(m, span.top, span.right, dsvSideRight, 0);
            const int n = dsvWidthAt(m, span.top, span.right + 1, dsvSideLeft, 0);
            const int a = dsvWidthAt(m, span.top - 1, span.right + 1, dsvSideRight, 1);
            const int b = dsvWidthAt(m, span.bottom + 1, span.right + 1, dsvSideRight, 1);
            // The span's right border and the neighbour's left border fall on the same edge, so
            // the wider one counts. A width of 3 moves the right end from 95 to 95 + 1 - 3 = 93.
            // In the last column there is no neighbour and the end stays.
            if (n > 1 || t > 1)
                r.setRight(r.right() + 1 - qMax(n, t));
            else if (a > 1 || b > 1)
                r.setRight(r.right() - 2);
        }
        r.setBottom(r.bottom() - 2);
        if (span.bottom + 1 < m->rowCount()) {
            const int t = dsvWidthAt(m, span.bottom, span.left, dsvSideBottom, 0);
            const int n = dsvWidthAt(m, span.bottom + 1, span.left, dsvSideTop, 0);
            const int c = dsvWidthAt(m, span.bottom + 1, span.left - 1, dsvSideTop, 1);
            const int d = dsvWidthAt(m, span.bottom + 1, span.right + 1, dsvSideTop, 1);
            if (n > 1 || t > 1)
                r.setBottom(r.bottom() + 1 - qMax(n, t));
            else if (c > 1 || d > 1)
                r.setBottom(r.bottom() - 2);
        }
        return r;
    }
};

} // namespace krtdesignview_detail


// Handing over the private part here makes the base view use the span painting above instead of
// its own.
KRTDesignTableView::KRTDesignTableView(QWidget *parent)
    : KorvanTableView(*new krtdesignview_detail::KRTDesignTableViewPrivate, parent)
{
    setDrawBoundLine(true);
}

KRTDesignTableView::~KRTDesignTableView() = default;

// A null setting switches the page guide off; the repaint is asked for in both cases so an old
// line disappears.
void KRTDesignTableView::setPageSetting(const KRTPageSetting &setting)
{
    m_pageSetting = setting;
    m_showPageLine = !setting.isNull();
    viewport()->update();
}

// On false the two output values are left as they were, so the caller must set them beforehand or
// check the result.
bool KRTDesignTableView::spanEnd(int row, int column, int &lastColumn, int &lastRow) const
{
    const KSpan *span = spanAt(column, row);
    if (!span)
        return false;
    lastColumn = span->right;
    lastRow = span->bottom;
    return true;
}

// Closes without committing, so the text typed so far is dropped.
void KRTDesignTableView::discardEditor()
{
    if (QWidget *editor = currentEditor())
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// The data must be committed first, while the editor is still open to be read.
void KRTDesignTableView::commitEditor()
{
    if (QWidget *editor = currentEditor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void KRTDesignTableView::selectAll()
{
    KorvanTableView::selectAll();
    Q_EMIT selectAllClicked();
}

// Leaves dataType as it came in unless the index belongs to a design model with a matrix and the
// cell has a symbol. An invalid index has no model, so the cast gives null and it ends there too.
void KRTDesignTableView::queryIndexDataType(const QModelIndex &index, KorvanDefaultItemDelegate::KDataType &dataType)
{
    const auto *model = dynamic_cast<const KRTDesignDataSourceModel *>(index.model());
    if (!model || !model->designMatrix())
        return;
    if (model->cellHandleSymbol(index.row(), index.column()))
        dataType = KorvanDefaultItemDelegate::dtSymbolText;
}

void KRTDesignTableView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex current = currentIndex();
    // Sent before the base class handles the release, with the cell that is current at that
    // moment. Each flag is false just when the current row or column is 1; without a current cell
    // both are true.
    Q_EMIT cellMoveDirection(current.row() != 1, current.column() != 1);
    KorvanTableView::mouseReleaseEvent(event);
}

void KRTDesignTableView::paintEvent(QPaintEvent *event)
{
    // The base paints first, so the guide lies on top of the cells.
    KorvanTableView::paintEvent(event);
    if (!m_showPageLine || m_pageSetting.isNull())
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(QBrush(Qt::black), 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(krtdesignview::pageGuideLine(m_pageSetting.leftMargin(), m_pageSetting.rightMargin(),
                                                  m_pageSetting.orientation() == poPortrait, logicalDpiX()));
}

void KRTDesignTableView::drawCellBorderLine(QPainter *painter, const QRect &rect, const QRegion &region,
                                            const QModelIndex &index)
{
    using krtdesignview_detail::Side;
    // Inside a merged area only its outer edges have lines; the area's format is its master's.
    const KSpan *span = spanAt(index.column(), index.row());
    // Top comes before left, so the top line of a cell still sees the left width stored by a cell
    // painted earlier, not its own.
    for (Side side : {Side::dsvSideTop, Side::dsvSideBottom, Side::dsvSideLeft, Side::dsvSideRight}) {
        if (span) {
            const bool outer = (side == Side::dsvSideTop && index.row() == span->top)
                               || (side == Side::dsvSideBottom && index.row() == span->bottom)
                               || (side == Side::dsvSideLeft && index.column() == span->left)
                               || (side == Side::dsvSideRight && index.column() == span->right);
            if (!outer)
                continue;
        }
        drawSide(painter, rect, region, index, side);
    }
}

void KRTDesignTableView::drawSide(QPainter *painter, const QRect &rect, const QRegion &region, const QModelIndex &index,
                                  int side)
{
    painter->save();
    const int b = krtdesignview::borderWidth(index.data(KVNRoleBorderWidths), side);
    const int g = gridLineWidth();
    QPen pen = painter->pen();
    // A side without a border gets a light grey line of grid width, so the design grid stays
    // visible; a real border uses its own width and the grid line colour.
    if (b == 0) {
        pen.setWidth(g);
        pen.setColor(QColor(192, 192, 192));
    } else {
        pen.setWidth(b);
        pen.setColor(gridLineColor());
    }
    // Qt draws a pen of width 0 as a one-pixel line, so no line at all needs this early return.
    if (pen.width() == 0) {
        painter->restore();
        return;
    }
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    int x = rect.left();
    int y = rect.top();
    const int w = rect.width();
    const int h = rect.height();
    // Centres a thick line on the grid line. With a shown grid of 1, a width of 3 moves the start
    // by (3 - 1) / 2 = 1 and a width of 2 by 0; with the grid hidden both move by 1.
    if (b > g) {
        const int d = showGrid() ? g : 0;
        x -= (b - d) / 2;
        y -= (b - d) / 2;
    }
    const bool horizontalSide = side == krtdesignview_detail::dsvSideTop || side == krtdesignview_detail::dsvSideBottom;
    QLine line;
    if (horizontalSide) {
        if (isColumnHidden(index.column())) {
            painter->restore();
            return;
        }
        // Lengthens a top line to the left so it closes the corner with the last left line. A left
        // width of 2 gives 1 for a pen of 3 and 2 for a pen of 2; a left width of 3 gives 3 and 2
        // for pens of 2 and 3. Other pairs add nothing.
        int a = 0;
        if (side == krtdesignview_detail::dsvSideTop) {
            const int p = pen.width();
            const int l = m_lastLeftWidth;
            if (l == 2 && p == 3)
                a = 1;
            else if (l == 2 && p == 2)
                a = 2;
            else if (l == 3 && p == 2)
                a = 3;
            else if (l == 3 && p == 3)
                a = 2;
        }
        // The top line lies one pixel above the cell and the bottom line one below it. With a
        // one-pixel gap between rows, the bottom of one cell and the top of the next meet on the
        // same line.
        const int o = side == krtdesignview_detail::dsvSideTop ? -1 : h;
        line = QLine(x - a, y + o, x + w + 1, y + o);
    } else {
        if (isRowHidden(index.row())) {
            painter->restore();
            return;
        }
        const int o = side == krtdesignview_detail::dsvSideLeft ? -1 : w;
        line = QLine(x + o, y, x + o, y + h + 1);
    }
    KorvanTableViewPrivate *p = privatePart();
    const bool linesOn = horizontalSide ? showHorizontalGridLine() : showVerticalGridLine();
    if (linesOn) {
        const QRect scroll = p->viewportScrollArea(horizontalSide ? Qt::Vertical : Qt::Horizontal);
        painter->setClipRegion(region.intersected(scroll));
        painter->drawLine(line);
        // Stored just when the left line is really painted, so hidden rows and switched-off
        // vertical lines leave the earlier width in place.
        if (side == krtdesignview_detail::dsvSideLeft)
            m_lastLeftWidth = pen.width();
    }
    // Fixed rows and columns are painted with the whole viewport as limit, because the clip to the
    // scroll area above would cut their lines off. This happens even with grid lines switched off.
    if (index.row() < fixedRowCount() || index.column() < fixedColCount()) {
        painter->setClipRegion(region.intersected(viewport()->rect()));
        painter->drawLine(line);
    }
    painter->restore();
}

KRTDesignTableViewDelegate::KRTDesignTableViewDelegate(QObject *parent) : KorvanDefaultItemDelegate(parent) {}

KRTDesignTableViewDelegate::~KRTDesignTableViewDelegate() = default;

QWidget *KRTDesignTableViewDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                  const QModelIndex &index) const
{
    QWidget *editor = KorvanDefaultItemDelegate::createEditor(parent, option, index);
    if (auto *edit = qobject_cast<KVNLineButtonEditEx *>(editor)) {
        // The surface handles copy and paste of cells itself.
        edit->closePaste();
        edit->closeCopy();
        // The parent sees the editor's events before the editor does; without a parent there is
        // nobody to filter them.
        if (parent)
            edit->installEventFilter(parent);
    }
    return editor;
}

bool KRTDesignTableViewDelegate::editable(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return true;
}

// The same style for every cell, and flag is left as the caller set it. createEditor relies on
// this style for its cast to the line editor.
int KRTDesignTableViewDelegate::editStyle(const QModelIndex &index, bool &flag) const
{
    Q_UNUSED(index)
    Q_UNUSED(flag)
    return esLineButtonEx;
}

void KRTDesignTableViewDelegate::initEllipsisButtonEdit(KVNAbstractButtonEdit *edit, const QModelIndex &index) const
{
    Q_UNUSED(index)
    connect(edit, &KVNAbstractButtonEdit::ellipsisButtonClicked, this,
            &KRTDesignTableViewDelegate::onEllipsisButtonClick);
}

void KRTDesignTableViewDelegate::onEllipsisButtonClick(const QModelIndex &index)
{
    // The index is not needed; without a surface the click does nothing.
    Q_UNUSED(index)
    if (m_surface)
        m_surface->initExprDesignWindow();
}

/*
 * Shows one matrix of report cells as a table that can be zoomed, with tree rows, merged areas,
 * borders and a page background behind it. KRTGridDataSource answers a model's questions from the
 * matrix, and KRTTableView::refresh copies the row and column sizes from that model into the
 * headers. Zooming always starts from sizes stored on leaving 100, so set the matrix before
 * changing the zoom. KRTGridBackground paints picture and watermark text into one image of the
 * whole paper, and the views' cell signals make it copy the matching piece behind each cell.
 */
#include "krttableview.h"
#include "ikrttemplate.h"
#include "krtformathelpers.h"
#include "krtfunctions.h"
#include "krtimage.h"
#include "krtprevmatrix.h"
#include "kvncommon/kvncommonfuncs.h"
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <climits>
#include <algorithm>
#include <cmath>

namespace {

// The largest background picture made: beyond this the page is shown without its background
// rather than allocating a picture no screen can show.
constexpr qint64 maxBackgroundPixels = 16 * 1024 * 1024;
// Limits each side on its own. A page of 20000 by 100 has only 2 million pixels but is still
// refused, and w * h in rebuild stays small enough not to overflow.
constexpr int maxBackgroundSide = 16384;

// A scaled or shifted size as the header takes it (sizes from files may be anything).
int clampedSectionSize(double v)
{
    // The clamp comes before the cast because converting a double outside the int range is
    // undefined. The fraction is cut off, so callers apply ceil or floor first where rounding
    // matters.
    return int(qBound(-double(QWIDGETSIZE_MAX), v, double(QWIDGETSIZE_MAX)));
}

int packedLineByte(int packed, int shift)
{
    // Going through unsigned keeps the shift well defined when the top byte is 128 or more and the
    // int is negative. For 0x01020304 and a shift of 8 the result is 3.
    return (unsigned(packed) >> shift) & 0xFFu;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// KRTGridDataSource

KRTGridDataSource::KRTGridDataSource()
{
    // Lets the source hear of the end of any handler, so that m_events never keeps a pointer to a
    // destroyed one.
    KRTQueryCellValueEvent::addWatcher(&KRTGridDataSource::handlerGone, this);
}

KRTGridDataSource::~KRTGridDataSource()
{
    // Must pass the same function and context as the constructor. A watcher left behind would call
    // into a destroyed source.
    KRTQueryCellValueEvent::removeWatcher(&KRTGridDataSource::handlerGone, this);
}

void KRTGridDataSource::handlerGone(KRTQueryCellValueEvent *gone, void *context)
{
    static_cast<KRTGridDataSource *>(context)->removeQueryCellValueEvent(gone);
}

void KRTGridDataSource::addQueryCellValueEvent(KRTQueryCellValueEvent *event)
{
    // Duplicates are refused, so adding a handler twice does not run it twice for one value.
    if (event && m_events.indexOf(event) < 0)
        m_events.append(event);
}

void KRTGridDataSource::removeQueryCellValueEvent(KRTQueryCellValueEvent *event)
{
    // Repeats until remove reports that nothing was found, so no copy of the pointer survives.
    while (m_events.remove(event) >= 0) {
    }
}

// The matrix is not owned and has to outlive its use here. Null is allowed: the getters then
// report an empty grid. The observer is told after the pointer has changed, so that it reads the
// new matrix.
void KRTGridDataSource::setMatrix(CKRTPrevMatrix *matrix)
{
    m_matrix = matrix;
    if (m_observer)
        m_observer->onRebuild();
}

int KRTGridDataSource::boundLineWidth(int row, int col)
{
    // cellAt takes the column first, while most methods of this class take the row first. Swapping
    // them compiles without a warning and reads the wrong cell.
    CKRTPrevCell *cell = m_matrix ? m_matrix->cellAt(col, row) : nullptr;
    if (!cell)
        return 0;
    CKRTPrevCellFormatAdapter &f = cell->format();
    // The order top, bottom, left, right is a contract with KRTTableView::lineWidth, which unpacks
    // top from the lowest byte and right from the highest.
    return krtPackWidths(f.topLineWidth(), f.bottomLineWidth(), f.leftLineWidth(), f.rightLineWidth());
}

int KRTGridDataSource::cellMargein(int row, int col)
{
    CKRTPrevCell *cell = m_matrix ? m_matrix->cellAt(col, row) : nullptr;
    if (!cell)
        return 0;
    CKRTPrevCellFormatAdapter &f = cell->format();
    return krtPackWidths(f.topMargin(), f.bottomMargin(), f.leftMargin(), f.rightMargin());
}

// Takes column before row, unlike its neighbours. Vector graphic cells give an invalid value,
// since they have no text to show.
QVariant KRTGridDataSource::displayData(int col, int row)
{
    QVariant value;
    if (m_matrix) {
        CKRTPrevCell *cell = m_matrix->cellAt(col, row);
        if (cell && cell->dataType() != rdtVectorGraphic)
            value = cell->value();
    }
    // Handlers run last, after the cell's own value has been read. They are also asked when there
    // is no matrix or no cell, and then start from an invalid value.
    if (!m_events.isEmpty())
        m_events.doEvent(row, col, value);
    return value;
}

QVariant KRTGridDataSource::textAlignment(int col, int row)
{
    CKRTPrevCell *cell = m_matrix ? m_matrix->cellAt(col, row) : nullptr;
    // An invalid variant means no opinion, which differs from an alignment of 0.
    if (!cell)
        return QVariant();
    CKRTPrevCellFormatAdapter &f = cell->format();
    return int(krt::krtAlignmentToQtAlignment(f.horzAlignment(), f.vertAlignment()));
}

int KRTGridDataSource::rowCount() { return m_matrix ? m_matrix->rowCount() : 0; }
int KRTGridDataSource::colCount() { return m_matrix ? m_matrix->colCount() : 0; }
int KRTGridDataSource::rowHeight(int row) { return m_matrix ? m_matrix->rowHeights(row) : 0; }
int KRTGridDataSource::colWidth(int col) { return m_matrix ? m_matrix->colWidths(col) : 0; }

int KRTGridDataSource::mergeId(int row, int col)
{
    CKRTPrevCell *cell = m_matrix ? m_matrix->cellAt(col, row) : nullptr;
    // 0 stands for not merged; hasBrother relies on that when it skips rows of the same merged
    // area.
    return cell ? cell->mergeID() : 0;
}

QColor KRTGridDataSource::backGroudColor(int row, int col)
{
    CKRTPrevCell *cell = m_matrix ? m_matrix->cellAt(col, row) : nullptr;
    // A QColor made from a QRgb ignores alpha and is opaque, so white becomes 0xFFFFFFFF, the
    // value that onDrawCellBackImage compares with. A missing cell gives an invalid colour
    // instead.
    return cell ? QColor(QRgb(turnRgb(cell->format().backColor()))) : QColor();
}

QColor KRTGridDataSource::foreColor(int row, int col)
{
    CKRTPrevCell *cell = m_matrix ? m_matrix->cellAt(col, row) : nullptr;
    return cell ? QColor(QRgb(turnRgb(cell->format().fontColor()))) : QColor();
}

QFont KRTGridDataSource::font(int row, int col)
{
    CKRTPrevCell *cell = m_matrix ? m_matrix->cellAt(col, row) : nullptr;
    if (!cell)
        return QFont();
    CKRTPrevCellFormatAdapter &f = cell->format();
    QFont font(f.fontName());
    // Fonts scale here and not in the view, which is why setZoom passes the zoom on to the source.
    // Size 9 at zoom 75 is 6.75 and becomes 6; size 10 at zoom 5 would be 0, which Qt rejects, so
    // 1 is the floor.
    font.setPointSize(qMax(1, int(double(f.fontSize()) * m_zoom / 100)));
    krt::setFontStyles(font, f.fontStyles());
    return font;
}

// There is room for one observer; a second call replaces the first.
void KRTGridDataSource::attachObserver(KRTDataSourceObserver *observer) { m_observer = observer; }

bool KRTGridDataSource::handleSymbol(int row, int col)
{
    CKRTPrevCell *cell = m_matrix ? m_matrix->cellAt(col, row) : nullptr;
    return cell && cell->format().handleSymbol();
}

int KRTGridDataSource::diagonal(int row, int col)
{
    CKRTPrevCell *cell = m_matrix ? m_matrix->cellAt(col, row) : nullptr;
    return cell ? cell->format().diagonalWidth() : 0;
}

int KRTGridDataSource::antiDiagonal(int row, int col)
{
    CKRTPrevCell *cell = m_matrix ? m_matrix->cellAt(col, row) : nullptr;
    return cell ? cell->format().antiDiagonalWidth() : 0;
}

long KRTGridDataSource::fixRowCount() { return m_matrix ? m_matrix->fixedRows() : 0; }

// ---------------------------------------------------------------------------------------------
// KRTTableViewPrivate

KRTTableViewPrivate::KRTTableViewPrivate()
{
    treeColumn = 1;
}

KRTTableView *KRTTableViewPrivate::tableView() const
{
    // The cast holds because the KRTTableView constructor creates this private object for itself.
    return static_cast<KRTTableView *>(view());
}

int KRTTableViewPrivate::rowLevel(int row) const
{
    CKRTPrevMatrix *m = source ? source->matrix() : nullptr;
    // -1 marks a row outside the matrix and can't be mistaken for level 0, the top of the tree.
    if (!m || row < 0 || row >= m->rowCount())
        return -1;
    return m->rowLevels(row);
}

bool KRTTableViewPrivate::hasParent(int row) const
{
    return source && rowLevel(row) > 0;
}

bool KRTTableViewPrivate::hasChildren(int row) const
{
    if (!source || row < 0 || row >= source->rowCount() - 1)
        return false;
    // Only the next row is looked at, and it has to be exactly one level deeper. Levels 0, 1 make
    // row 0 a parent; levels 0, 2 do not.
    return rowLevel(row + 1) == rowLevel(row) + 1;
}

// Tells whether a later row hangs from the same parent. With levels 1, 2, 2, 1 row 0 has a brother
// in row 3; with levels 1, 2, 0, 1 the search stops at the 0, because the branch has ended.
bool KRTTableViewPrivate::hasBrother(int row, int column) const
{
    if (!isTree || !source)
        return false;
    const int mine = rowLevel(row);
    const int rows = source->rowCount();
    if (mine <= 0 || row >= rows - 1)
        return false;
    const int merge = source->mergeId(row, column);
    for (int r = row + 1; r < rows; ++r) {
        // Rows merged with the starting row in this column belong to the same node and must not
        // count as its brother.
        if (merge != 0 && source->mergeId(r, column) == merge)
            continue;
        const int lv = rowLevel(r);
        if (lv == -1 || lv < mine)
            return false;
        // A row of height 0 is hidden. It does not count, but the search goes on, as a visible
        // brother may follow.
        if (lv == mine && source->rowHeight(r) != 0)
            return true;
    }
    return false;
}

bool KRTTableViewPrivate::expanded(int row) const
{
    CKRTPrevMatrix *m = source ? source->matrix() : nullptr;
    return m && row >= 0 && row < m->rowCount() && m->rowExpanded(row);
}

// Walks upwards to the nearest row one level higher and returns its index, or -1. With levels 0,
// 1, 2, 2 and no fixed rows, row 3 finds row 1.
int KRTTableViewPrivate::findParent(int row) const
{
    if (row < 0 || !isTree || !source)
        return -1;
    const int mine = rowLevel(row);
    if (mine <= 0)
        return -1;
    const int fixedRows = int(source->fixRowCount());
    // Fixed rows at the top are headings, so the walk ends before them and they never become a
    // parent.
    for (int r = row - 1; r > fixedRows - 1 && r >= 0; --r) {
        const int lv = rowLevel(r);
        if (lv == mine - 1)
            return r;
        // This test has to follow the one for the parent: for a row of level 1 the parent itself
        // has level 0 and would be rejected here.
        if (lv <= 0)
            return -1;
    }
    return -1;
}

int KRTTableViewPrivate::level(int row) const
{
    if (!source || !isTree)
        return -1;
    return rowLevel(row);
}

// Gives the part of one cell in a merged area that later painting must not touch. The margins left
// around it keep the outer border lines drawable. A cell ending at x 99 on the right edge of the
// area is cut to 97, then to 95, and to 93 when the border there is 3 wide.
QRect KRTTableViewPrivate::spanCellInterior(int r, int c, int top, int left, int bottom, int right) const
{
    KRTTableView *v = tableView();
    QAbstractItemModel *m = v->model();
    QRect R = v->visualRect(m->index(r, c)).adjusted(2, 2, -2, -2);
    if (r == top)
        R.setTop(R.top() + 1);
    if (c == left)
        R.setLeft(R.left() + 1);
    const int rows = m->rowCount();
    const int cols = m->columnCount();
    if (c == right) {
        R.setBottom(R.bottom() - 1);
        R.setRight(R.right() - 2);
        if (c + 1 < cols) {
            const int a = v->lineWidth(r, c, 2);
            const int b = v->lineWidth(r, c + 1, 0);
            // The lines of the diagonal neighbours matter too, as a thick one reaches into this
            // corner. At the edge of the grid there is no neighbour, and 1 counts as thin.
            const int p = r == 0 ? 1 : v->lineWidth(r - 1, c + 1, 2);
            const int q = r == rows - 1 ? 1 : v->lineWidth(r + 1, c + 1, 2);
            if (a > 1 || b > 1)
                R.setRight(R.right() + 1 - qMax(a, b));
            else if (p > 1 || q > 1)
                R.setRight(R.right() - 2);
        }
    }
    if (r == bottom) {
        R.setBottom(R.bottom() - 2);
        if (r + 1 < rows) {
            const int a = v->lineWidth(r, c, 3);
            const int b = v->lineWidth(r + 1, c, 1);
            const int p = c == 0 ? 1 : v->lineWidth(r + 1, c - 1, 1);
            const int q = c == cols - 1 ? 1 : v->lineWidth(r + 1, c + 1, 1);
            if (a > 1 || b > 1)
                R.setBottom(R.bottom() + 1 - qMax(a, b));
            else if (p > 1 || q > 1)
                R.setBottom(R.bottom() - 2);
        }
    }
    return R;
}

// Paints merged areas before the single cells. It sets a bit in drawn for each visible cell they
// cover, so the cell pass can skip it, and leaves a clip that protects their insides. drawn needs
// one bit for each cell of the visible range.
void KRTTableViewPrivate::drawAndClipSpans(const QRegion &area, QPainter *painter, const QStyleOptionViewItem &option,
                                           QBitArray *drawn, int firstVisualRow, int lastVisualRow,
                                           int firstVisualColumn, int lastVisualColumn)
{
    KRTTableView *v = tableView();
    QRegion region = v->viewport()->rect();
    QHeaderView *vh = verticalHeader();
    QHeaderView *hh = horizontalHeader();
    QList<const KSpan *> visible;
    // With moved sections a visual range is no longer one logical rectangle, so spansInRect can't
    // be used. Each visible cell is asked for its span, and the set keeps a span from being
    // painted once per cell.
    if (vh->sectionsMoved() || hh->sectionsMoved()) {
        QSet<const KSpan *> seen;
        for (int vr = firstVisualRow; vr <= lastVisualRow; ++vr)
            for (int vc = firstVisualColumn; vc <= lastVisualColumn; ++vc) {
                const KSpan *span = v->spanAt(hh->logicalIndex(vc), vh->logicalIndex(vr));
                if (span && !seen.contains(span)) {
                    seen.insert(span);
                    visible.append(span);
                }
            }
    } else {
        visible = v->spansInRect(hh->logicalIndex(firstVisualColumn), vh->logicalIndex(firstVisualRow),
                                 lastVisualColumn - firstVisualColumn + 1, lastVisualRow - firstVisualRow + 1);
    }
    const int columns = lastVisualColumn - firstVisualColumn + 1;
    for (const KSpan *span : qAsConst(visible)) {
        if (vh->isSectionHidden(span->top) || hh->isSectionHidden(span->left))
            continue;
        const QModelIndex index = v->model()->index(span->top, span->left, v->rootIndex());
        if (!index.isValid())
            continue;
        const QRect rect = visualSpanRect(*span);
        if (!area.intersects(rect))
            continue;
        QStyleOptionViewItem opt = option;
        opt.rect = rect;
        // The stripe colour follows the first row of the area, so the whole area has one shade.
        opt.features.setFlag(QStyleOptionViewItem::Alternate, v->alternatingRowColors() && (span->top & 1));
        drawCell(painter, opt, index);
        for (int r = span->top; r <= span->bottom; ++r)
            for (int c = span->left; c <= span->right; ++c)
                region -= spanCellInterior(r, c, span->top, span->left, span->bottom, span->right);
        for (int r = span->top; r <= span->bottom; ++r) {
            const int vr = vh->visualIndex(r);
            // An area can reach beyond the visible range; a bit for such a cell would fall outside
            // the array or hit another cell.
            if (vr < firstVisualRow || vr > lastVisualRow)
                continue;
            for (int c = span->left; c <= span->right; ++c) {
                const int vc = hh->visualIndex(c);
                if (vc < firstVisualColumn || vc > lastVisualColumn)
                    continue;
                // The bits run row by row from the first visible cell. With 5 visible columns
                // starting at 2 and rows starting at 3, the cell in column 4 and row 4 has bit 2 +
                // 5 * 1 = 7.
                drawn->setBit((vc - firstVisualColumn) + columns * (vr - firstVisualRow));
            }
        }
    }
    // Set only after the loop, so that the areas themselves are painted without this restriction.
    painter->setClipRegion(region);
}

// ---------------------------------------------------------------------------------------------
// KRTTableView

KRTTableView::KRTTableView(QWidget *parent)
    : KRTBaseTableView(*new KRTTableViewPrivate, parent)
{
    setIsTree(true);
    setDrawTopAndLeftBorderLine(true);
    setDrawBoundLine(true);
    setIsCustomStyle(true);
    m_frameLineWidth = 1;
    m_printTree = true;
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setGridLineColor(Qt::black);
    setFocusPolicy(Qt::NoFocus);
    // The view is the delegate's parent and deletes it.
    auto *delegate = new KRTDefaultItemDelegate(this);
    delegate->setIsTextEllipse(true);
    setItemDelegate(delegate);
    // The delegate's signals are passed on as signals of the view. KRTGridBackground depends on
    // this, because it finds the view through sender().
    connect(delegate, &KRTDefaultItemDelegate::onBeforeDrawCellBackImage, this, &KRTTableView::onBeforeDrawCellBackImage);
    connect(delegate, &KRTDefaultItemDelegate::onAfterDrawCellBackImage, this, &KRTTableView::onAfterDrawCellBackImage);
    connect(delegate, &KorvanDefaultItemDelegate::onQueryIndexDataType, this, &KRTTableView::queryIndexDataType);
    m_requestedLineWidth = gridLineWidth();
}

// Deletes the model last given to setModel, so a model must not be shared with another view. The
// members are cleared and the model is detached first, so nothing reaches for it while it goes.
KRTTableView::~KRTTableView()
{
    QAbstractItemModel *model = m_model;
    m_model = nullptr;
    disconnect(m_resetConnection);
    tablePrivate()->source = nullptr;
    // Calls the base version by name, because the override would run refresh on a view that is
    // being destroyed.
    KorvanTableView::setModel(nullptr);
    delete model;
}

// The first call builds model and source and connects them; later calls only swap the matrix and
// read the sizes again. If a foreign model was set through setModel, the matrix is ignored.
void KRTTableView::setMatrix(CKRTPrevMatrix *matrix, int, int)
{
    const bool created = !m_model;
    if (created)
        m_model = new KRTDataSourceModel(this);
    auto *model = qobject_cast<KRTDataSourceModel *>(m_model);
    KRTGridDataSource *source = model ? dynamic_cast<KRTGridDataSource *>(model->dataSource()) : nullptr;
    if (model && !source) {
        source = new KRTGridDataSource;
        // A source created late has to learn the current zoom, or its fonts would not fit the
        // cells.
        source->setZoom(m_zoom);
        model->setDataSource(source);
    }
    if (source)
        source->setMatrix(matrix);
    // Comes after the matrix is in the source, so the refresh inside setModel already finds rows
    // and columns.
    if (created)
        setModel(m_model);
    else
        refresh();
}

CKRTPrevMatrix *KRTTableView::matrix() const
{
    KRTGridDataSource *source = gridSource();
    return source ? source->matrix() : nullptr;
}

KRTGridDataSource *KRTTableView::gridSource() const
{
    auto *model = qobject_cast<KRTDataSourceModel *>(m_model);
    return model ? dynamic_cast<KRTGridDataSource *>(model->dataSource()) : nullptr;
}

void KRTTableView::setModel(QAbstractItemModel *model)
{
    KorvanTableView::setModel(model);
    // Without this, a reset of the previous model would still refresh the view.
    disconnect(m_resetConnection);
    m_model = model;
    if (model)
        m_resetConnection = connect(model, &QAbstractItemModel::modelReset, this, &KRTTableView::refresh);
    refresh();
}

// Takes all sizes from the model again. KRTGridDataSource reports them unscaled, so a zoom has to
// be applied afterwards.
void KRTTableView::refresh()
{
    QAbstractItemModel *m = model();
    if (m) {
        const int rows = m->rowCount();
        const int cols = m->columnCount();
        // Must be set before the loops, since setCellHeight and setCellWidth add it to each size.
        m_sectionLine = gridExtent();
        for (int r = 0; r < rows; ++r) {
            setCellHeight(r, m->index(r, 0).data(KVNRoleRowHeight).toInt());
            // Widths are read inside the row loop, so a grid without rows gets none;
            // setSectionLineWidth counts on that.
            for (int c = 0; c < cols; ++c)
                setCellWidth(c, m->index(0, c).data(KVNRoleColumnWidth).toInt());
        }
    }
    tablePrivate()->source = gridSource();
    tablePrivate()->invalidateTree();
    viewport()->update();
}

void KRTTableView::queryIndexDataType(QModelIndex index, KorvanDefaultItemDelegate::KDataType &dataType)
{
    KRTGridDataSource *source = gridSource();
    // For other cells dataType is left as the delegate set it.
    if (source && index.isValid() && source->handleSymbol(index.row(), index.column()))
        dataType = KorvanDefaultItemDelegate::dtSymbolText;
}

void KRTTableView::mousePressEvent(QMouseEvent *event)
{
    // The base class is not called, so a click neither selects nor edits. Accepting the event also
    // keeps it from travelling on to the parent, which learns of the press through the signal.
    event->accept();
    if (event->button() == Qt::LeftButton)
        Q_EMIT mousePress();
}

void KRTTableView::addQueryCellValueEvent(KRTQueryCellValueEvent *event)
{
    // Without a source the handler is silently dropped, so call this after setMatrix.
    if (KRTGridDataSource *source = gridSource())
        source->addQueryCellValueEvent(event);
}

void KRTTableView::setGridLineWidthKept(int width)
{
    // Remembered so that applyZoom can set the same width again at each zoom instead of scaling
    // it.
    m_requestedLineWidth = width;
    setSectionLineWidth(width);
}

int KRTTableView::cellWidth(int column) const
{
    const int section = columnWidth(column);
    // A header section holds the cell plus one grid line: a section of 21 with a line of 1 is a
    // cell of 20. A hidden section stays 0 and does not go negative.
    return section > 0 ? qMax(0, section - m_sectionLine) : 0;
}

int KRTTableView::cellHeight(int row) const
{
    const int section = rowHeight(row);
    return section > 0 ? qMax(0, section - m_sectionLine) : 0;
}

void KRTTableView::setCellWidth(int column, int width)
{
    // The reverse of cellWidth. Zero is passed on without the line, or a hidden column would show
    // up as a thin strip. The sum is formed as a double, so a huge width from a file can't
    // overflow.
    setColumnWidth(column, width > 0 ? clampedSectionSize(double(width) + m_sectionLine) : 0);
}

void KRTTableView::setCellHeight(int row, int height)
{
    setRowHeight(row, height > 0 ? clampedSectionSize(double(height) + m_sectionLine) : 0, true);
}

// Changes the line width and keeps the cell sizes. A cell of 20 has a section of 21 with a line of
// 1 and gets 23 with a line of 3.
void KRTTableView::setSectionLineWidth(int width)
{
    QAbstractItemModel *m = model();
    const int cols = m ? m->columnCount() : 0;
    const int rows = m ? m->rowCount() : 0;
    QVector<int> widths(cols), heights(rows);
    for (int c = 0; c < cols; ++c)
        widths[c] = cellWidth(c);
    for (int r = 0; r < rows; ++r)
        heights[r] = cellHeight(r);
    setGridLineWidth(width);
    if (gridExtent() == m_sectionLine)
        return;
    m_sectionLine = gridExtent();
    // A grid without rows has had no sizes set: its sections stay as they are.
    if (rows == 0)
        return;
    for (int c = 0; c < cols; ++c)
        setCellWidth(c, widths[c]);
    for (int r = 0; r < rows; ++r)
        setCellHeight(r, heights[r]);
}

// Scales sizes, position and fonts. Each change starts from the stored sizes, so rounding does not
// add up: going from 150 to 75 first returns to the sizes of 100.
void KRTTableView::setZoom(int zoom)
{
    if (zoom == m_zoom)
        return;
    // 5 is the smallest zoom. A request for 3 coming from 100 becomes 5, and a further request for
    // 4 changes nothing.
    if (zoom <= 5) {
        if (m_zoom < 6)
            return;
        zoom = 5;
    }
    // Sizes are only true base sizes while the zoom is 100. Storing them at another zoom would
    // make scaled sizes the new base.
    if (m_zoom == 100)
        storeBaseSizes();
    else
        restoreBaseSizes();
    m_zoom = zoom;
    if (KRTGridDataSource *source = gridSource())
        source->setZoom(zoom);
    // At 100 the restored sizes are already right, so nothing is scaled.
    if (zoom != 100)
        applyZoom(zoom);
}

void KRTTableView::storeBaseSizes()
{
    QAbstractItemModel *m = model();
    const int cols = m ? m->columnCount() : 0;
    const int rows = m ? m->rowCount() : 0;
    // Cell sizes are stored without the grid line, so that they stay valid when the line width
    // changes.
    m_baseWidths.resize(cols);
    m_baseHeights.resize(rows);
    for (int c = 0; c < cols; ++c)
        m_baseWidths[c] = cellWidth(c);
    for (int r = 0; r < rows; ++r)
        m_baseHeights[r] = cellHeight(r);
    m_baseLineWidth = gridLineWidth();
    m_basePos = pos();
    m_baseStored = true;
}

void KRTTableView::restoreBaseSizes()
{
    if (!m_baseStored)
        return;
    QAbstractItemModel *m = model();
    // The model may have gained or lost columns since the sizes were stored; the smaller count
    // keeps both sides in range.
    const int cols = m ? qMin(m->columnCount(), m_baseWidths.size()) : 0;
    const int rows = m ? qMin(m->rowCount(), m_baseHeights.size()) : 0;
    setSectionLineWidth(m_baseLineWidth);
    for (int c = 0; c < cols; ++c)
        setCellWidth(c, m_baseWidths[c]);
    for (int r = 0; r < rows; ++r)
        setCellHeight(r, m_baseHeights[r]);
    move(m_basePos);
}

void KRTTableView::applyZoom(int zoom)
{
    const double f = zoom / 100.0;
    // setZoom has made sure that x() and y() are the unscaled position. At zoom 150 a view at 33
    // moves to 49.5, rounded up to 50.
    move(clampedSectionSize(std::ceil(x() * f)), clampedSectionSize(std::ceil(y() * f)));
    // Lines are set before the cells because both zoom methods below read the line width. A
    // requested width is kept as it is, another visible line becomes 1, and no line stays no line.
    if (m_requestedLineWidth > 0)
        setSectionLineWidth(m_requestedLineWidth);
    else if (gridLineWidth() > 0)
        setSectionLineWidth(1);
    zoomColumnWidths(zoom);
    zoomRowHeights(zoom);
}

// Scales the columns so that their sum matches the scaled sum, which rounding each column alone
// would miss. Three columns of 33 at zoom 50 should give 49: each becomes 17, which is 2 too many
// in total; each then loses 1, and column 0 gets the 1 left over. The result is 17, 16, 16.
void KRTTableView::zoomColumnWidths(int zoom)
{
    QAbstractItemModel *m = model();
    const int n = m ? m->columnCount() : 0;
    if (n <= 0)
        return;
    const int g = gridLineWidth();
    const double f = zoom / 100.0;
    qint64 sum = 0;
    int sized = 0;
    for (int c = 0; c < n; ++c)
        if (cellWidth(c) > 0) {
            sum += cellWidth(c);
            ++sized;
        }
    // The grid lines are added unscaled, as they keep their width at each zoom.
    qint64 target = qint64(g) * sized + qint64(std::floor(double(sum) * f));
    for (int c = 0; c < n; ++c) {
        const int w = cellWidth(c);
        if (w > 0) {
            const int nw = clampedSectionSize(std::ceil(w * f));
            setCellWidth(c, nw);
            target -= g + nw;
        }
    }
    // floor, not truncation: -2 shared by 3 columns gives -1 each and leaves +1 to hand out, where
    // truncation would give 0 and leave the columns too wide.
    const int d = clampedSectionSize(std::floor(double(target) / n));
    if (d != 0)
        for (int c = 0; c < n; ++c)
            if (qint64(cellWidth(c)) + d > 0) {
                setCellWidth(c, clampedSectionSize(double(cellWidth(c)) + d));
                target -= d;
            }
    if (target > 0 && target <= n - 1)
        for (int c = 0; c < target; ++c) {
            if (cellWidth(c) <= 0)
                break;
            setCellWidth(c, cellWidth(c) + 1);
        }
}

void KRTTableView::zoomRowHeights(int zoom)
{
    QAbstractItemModel *m = model();
    const int n = m ? m->rowCount() : 0;
    if (n <= 0)
        return;
    const int g = gridLineWidth();
    const double f = zoom / 100.0;
    qint64 sum = 0;
    for (int r = 0; r < n; ++r)
        if (cellHeight(r) > 0)
            sum += g + cellHeight(r);
    // Unlike the columns, the line is part of the scaled sum. Three rows of 20 with a line of 1 at
    // zoom 200 aim at 126; rows of 40 with their lines use 123, so each row grows to 41 and the
    // row pitch is exactly 42.
    qint64 target = qint64(std::floor(double(sum) * f));
    for (int r = 0; r < n; ++r) {
        const int h = cellHeight(r);
        if (h > 0) {
            const int nh = clampedSectionSize(std::ceil(h * f));
            setCellHeight(r, nh);
            target -= g + nh;
        }
    }
    const int d = clampedSectionSize(std::floor(double(target) / n));
    if (d != 0)
        for (int r = 0; r < n; ++r)
            if (qint64(cellHeight(r)) + d > 0) {
                setCellHeight(r, clampedSectionSize(double(cellHeight(r)) + d));
                target -= d;
            }
    if (target > 0 && target <= n - 1)
        for (int r = 1; r < n && r < target; ++r) {
            if (cellHeight(r) <= 0)
                break;
            setCellHeight(r, cellHeight(r) + 1);
        }
}

// Makes the view just large enough for its cells: one line at the start, then one after each
// visible cell. Columns of 20 and 30 with a line of 1 give 1 + 21 + 31 = 53. Sums are 64-bit and
// capped at Qt's largest widget size.
void KRTTableView::fitToContents()
{
    QAbstractItemModel *m = model();
    const int g = gridLineWidth();
    qint64 w = g;
    qint64 h = g;
    const int cols = m ? m->columnCount() : 0;
    const int rows = m ? m->rowCount() : 0;
    for (int c = 0; c < cols; ++c)
        if (cellWidth(c) > 0)
            w += cellWidth(c) + g;
    for (int r = 0; r < rows; ++r)
        if (cellHeight(r) > 0)
            h += cellHeight(r) + g;
    resize(int(qMin<qint64>(w, QWIDGETSIZE_MAX)), int(qMin<qint64>(h, QWIDGETSIZE_MAX)));
}

// Sides are 0 left, 1 top, 2 right and 3 bottom. For 0x02010003 the right line is 2, the left 1,
// the bottom 0 and the top 3. An invalid index or another side gives 0.
int KRTTableView::lineWidth(const QModelIndex &index, int side) const
{
    const QVariant v = index.isValid() ? index.data(KVNRoleBorderWidths) : QVariant();
    if (!v.isValid())
        return 0;
    const int packed = v.toInt();
    switch (side) {
    case 0:
        return packedLineByte(packed, 16);
    case 1:
        return packedLineByte(packed, 0);
    case 2:
        return packedLineByte(packed, 24);
    case 3:
        return packedLineByte(packed, 8);
    default:
        return 0;
    }
}

int KRTTableView::lineWidth(int row, int col, int side) const
{
    QAbstractItemModel *m = model();
    return m ? lineWidth(m->index(row, col), side) : 0;
}

void KRTTableView::drawCellBorderLine(QPainter *painter, const QRect &rect, const QRegion &region, const QModelIndex &index)
{
    // The top line comes before the left one because it reads m_lastLeftWidth, which the left line
    // then overwrites. It thus sees the width from a cell painted earlier.
    drawCellSideLine(painter, rect, region, index, 1);
    drawCellSideLine(painter, rect, region, index, 3);
    drawCellSideLine(painter, rect, region, index, 0);
    drawCellSideLine(painter, rect, region, index, 2);
}

void KRTTableView::drawCellSideLine(QPainter *painter, const QRect &rect, const QRegion &region, const QModelIndex &index,
                                    int side)
{
    const int w = lineWidth(index, side);
    painter->save();
    QPen pen = painter->pen();
    pen.setWidth(w);
    pen.setColor(gridLineColor());
    // Flat caps end the line at its end points; square caps would let thick lines stick out into
    // the neighbours.
    pen.setCapStyle(Qt::FlatCap);
    if (w == 0) {
        painter->restore();
        return;
    }
    painter->setPen(pen);
    int x1 = rect.left();
    int y1 = rect.top();
    const int W = rect.width();
    const int H = rect.height();
    const int G = gridLineWidth();
    // A line thicker than the grid line is moved up and left by half the excess, so that it
    // spreads to both sides. A width of 3 on a grid line of 1 moves by 1.
    if (w > G) {
        const int m = showGrid() ? G : 0;
        x1 -= (w - m) / 2;
        y1 -= (w - m) / 2;
    }
    const bool frozen = index.row() < fixedRowCount() || index.column() < fixedColCount();
    KorvanTableViewPrivate *p = privatePart();
    // Each line is clipped to the pass's clip as well, so that merged areas keep their insides.
    auto drawClipped = [&](const QRect &area, const QLine &line, bool show, bool asLeft) {
        painter->save();
        painter->setClipRegion(QRegion(area) & region, Qt::IntersectClip);
        if (show) {
            if (asLeft)
                m_lastLeftWidth = w;
            painter->drawLine(line);
        }
        painter->restore();
        // A fixed cell need not lie inside the scrolled area that limits the first pass, so its
        // line is painted again with the whole viewport as the limit.
        if (frozen) {
            painter->save();
            painter->setClipRegion(QRegion(viewport()->rect()) & region, Qt::IntersectClip);
            painter->drawLine(line);
            painter->restore();
        }
    };
    if (side == 1 || side == 3) {
        if (!isColumnHidden(index.column())) {
            int e = 0;
            if (side == 1) {
                const int L = m_lastLeftWidth;
                if (L == 2 && w == 3)
                    e = 1;
                else if (L == 2 && w == 2)
                    e = 2;
                else if (L == 3 && w == 2)
                    e = 3;
                else if (L == 3 && w == 3)
                    e = 2;
            }
            // Lines lie just outside the rectangle. For a top of 10, a height of 20 and thin
            // lines, they are at 9 and 30, and a cell below that starts at 31 has its top line at
            // 30 too.
            const int y = side == 1 ? y1 - 1 : y1 + H;
            drawClipped(p->viewportScrollArea(Qt::Vertical), QLine(x1 - e, y, x1 + W + 1, y), showHorizontalGridLine(),
                        false);
        }
    } else if (!isRowHidden(index.row())) {
        const int x = side == 0 ? x1 - 1 : x1 + W;
        drawClipped(p->viewportScrollArea(Qt::Horizontal), QLine(x, y1, x, y1 + H + 1), showVerticalGridLine(),
                    side == 0);
    }
    painter->restore();
}

// Draws the frame on all four sides, though horizontal lines need a hidden horizontal header,
// vertical ones a hidden vertical header, and both need scrolling per item.
void KRTTableView::drawTopAndLeftBorderLine(QPainter *painter)
{
    // Set before save, so this clip stays on the painter after the method returns.
    painter->setClipRect(viewport()->rect());
    painter->save();
    QPen pen = painter->pen();
    pen.setWidth(m_frameLineWidth);
    painter->setPen(pen);
    const int Wv = viewport()->width();
    const int Hv = viewport()->height();
    const int pw = pen.width();
    const bool hHidden = horizontalHeader()->isHidden();
    const bool vHidden = verticalHeader()->isHidden();
    const bool vPerItem = verticalScrollMode() == QAbstractItemView::ScrollPerItem;
    const bool hPerItem = horizontalScrollMode() == QAbstractItemView::ScrollPerItem;
    if (hHidden && vPerItem)
        painter->drawLine(0, 0, Wv, 0);
    if (vHidden && hPerItem)
        painter->drawLine(pw / 2, 0, pw / 2, Hv);
    if (hHidden && vPerItem) {
        const int y = height() - (int(std::ceil(pw * 0.5)) + 2);
        painter->drawLine(0, y, Wv, y);
    }
    if (vHidden && hPerItem)
        painter->drawLine(Wv - 1, 0, Wv - 1, Hv);
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// KRTGridBackground

KRTGridBackground::KRTGridBackground(QObject *parent)
    : QObject(parent)
{
}

// Defined where krtimage.h is included, because destroying a unique_ptr needs the complete type of
// CKRTImage.
KRTGridBackground::~KRTGridBackground() = default;

void KRTGridBackground::addView(KRTTableView *view)
{
    if (!view)
        return;
    m_views.append(view);
    // Add a view only once: a second connection would paint the background twice for each cell.
    connect(view, &KRTTableView::onBeforeDrawCellBackImage, this, &KRTGridBackground::onDrawCellBackImage);
    connect(view, &QObject::destroyed, this, &KRTGridBackground::viewDestroyed);
}

// Views of other papers sharing the background keep their connection and still paint it.
void KRTGridBackground::clearViews()
{
    m_views.clear();
}

void KRTGridBackground::viewDestroyed(QObject *view)
{
    // Only the QObject part is left by now.
    m_views.erase(std::remove_if(m_views.begin(), m_views.end(),
                                 [view](KRTTableView *v) { return static_cast<QObject *>(v) == view; }),
                  m_views.end());
}

void KRTGridBackground::setWaterMark(IKRTWaterMark *waterMark)
{
    // The image that views copy from is not redrawn here; that takes a rebuild. Null removes the
    // watermark and its picture.
    m_waterMark = waterMark;
    setBackImage(waterMark ? waterMark->backImage() : QString());
}

void KRTGridBackground::setBackImage(const QString &text)
{
    if (text.isEmpty()) {
        m_backImage.reset();
        return;
    }
    if (!m_backImage)
        m_backImage = std::make_unique<CKRTImage>();
    m_backImage->setText(text);
}

// Turning it on redraws the image, since zoom changes made while it was off were only noted.
void KRTGridBackground::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (on) {
        m_picture.reset();
        rebuild();
    }
}

void KRTGridBackground::setZoom(int zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    if (m_enabled)
        rebuild();
}

bool KRTGridBackground::isEmpty() const
{
    return !m_waterMark || (m_waterMark->backImage().isEmpty() && m_waterMark->text().isEmpty());
}

void KRTGridBackground::rebuild()
{
    // Dropped first, so a refused size leaves no image and the drawing methods skip the background
    // instead of using one of the wrong size.
    m_picture.reset();
    const qint64 w = qint64(double(m_paperWidth) * m_zoom / 100);
    const qint64 h = qint64(double(m_paperHeight) * m_zoom / 100);
    // Zero or negative sizes stop here as well. 5000 by 4000 passes the side limit but has 20
    // million pixels and is refused.
    if (w <= 0 || h <= 0 || w > maxBackgroundSide || h > maxBackgroundSide || w * h > maxBackgroundPixels)
        return;
    m_picture = std::make_unique<QImage>(int(w), int(h), QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it is filled before anything is painted.
    m_picture->fill(QColor(255, 255, 255, 255));
    QPainter painter(m_picture.get());
    paintBackground(painter, QRect(0, 0, int(w), int(h)), m_zoom / 100.0);
}

void KRTGridBackground::paintBackground(QPainter &painter, const QRect &rect, double factor)
{
    if (m_backImage && m_waterMark) {
        const int insets[4] = {0, 0, 0, 0};
        // QRect::right() is left + width - 1, so the 1 gives the true far edge: 1500 and not 1499
        // for a width of 1500.
        m_backImage->draw(painter, rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1, insets, factor,
                          int(m_waterMark->backImagePictureStyle()), m_waterMark->backImageOpacity());
    }
    // Painted after the picture, so the text lies on top of it.
    drawWaterMarkText(painter, rect, factor);
}

void KRTGridBackground::drawWaterMarkText(QPainter &painter, const QRect &rect, double factor)
{
    if (!m_waterMark)
        return;
    QString text = m_waterMark->text();
    if (text.isEmpty())
        return;
    painter.save();
    QFont font = painter.font();
    font.setFamily(m_waterMark->fontName());
    font.setPointSize(qMax(1, int(m_waterMark->fontSize() * factor)));
    painter.setFont(font);
    painter.setPen(QColor(QRgb(m_waterMark->fontColor())));
    painter.setOpacity(m_waterMark->textOpacity() / 100.0);
    const QFontMetrics metrics(font);
    // Two text heights from line to line. The lower bounds of 1 here and for the text width guard
    // the divisions below.
    const int step = qMax(1, 2 * (metrics.ascent() + metrics.descent()));
    text += QLatin1Char(' ');
    const int textWidth = qMax(1, metrics.horizontalAdvance(text));
    const int W = rect.width();
    const int H = rect.height();
    // Width plus height is longer than the diagonal, so lines of this length suit a turned text.
    // For 800 by 600 it is 1400; a text 300 wide is repeated 4 times, and once more because the
    // page is wider than high.
    const int D = W + H;
    int repeats = D / textWidth;
    if (H < W)
        ++repeats;
    const QString line = text.repeated(qMax(0, repeats));
    // Positive angles turn clockwise in Qt, so the minus sign makes a positive orientation rise to
    // the right.
    painter.rotate(-m_waterMark->fontOrientation());
    // Starts left of and above the page, as turning moves the lines. With D at 1400 and a step of
    // 40 there are 36 lines, the first at 700 to the left and 466 above.
    for (int k = 0; k <= D / step; ++k)
        painter.drawText(rect.left() - D / 2, rect.top() - D / 3 + k * step, line);
    painter.rotate(m_waterMark->fontOrientation());
    painter.restore();
}

void KRTGridBackground::drawBackground(QPainter *painter, const QRect &rect)
{
    if (isEmpty() || !m_picture)
        return;
    // The same rectangle serves as target and source, so the painter has to use paper coordinates
    // at the current zoom.
    painter->drawImage(rect, *m_picture, rect);
}

void KRTGridBackground::onDrawCellBackImage(QPainter *painter, const QRect &rect, const QModelIndex &index)
{
    auto *view = qobject_cast<KRTTableView *>(sender());
    if (!view)
        return;
    const QVariant back = index.data(Qt::BackgroundRole);
    // A cell with its own colour hides the background. Opaque white counts as no colour, or
    // ordinary cells would cover the watermark.
    if (back.canConvert<QColor>() && back.value<QColor>().isValid() && back.value<QColor>().rgba() != 0xFFFFFFFFu)
        return;
    if (!m_picture)
        return;
    // Adding the view's position turns view coordinates into paper coordinates, so pieces from
    // neighbouring cells and grids join into one picture. A cell at 10, 20 in a view at 50, 80
    // copies from 60, 100. Nothing is scaled, so the background and the view need the same zoom.
    painter->drawImage(rect.topLeft(), *m_picture, QRect(view->x() + rect.left(), view->y() + rect.top(), rect.width(),
                                                         rect.height()));
}

/*
 * Implements the table views: sizes and merged areas read from the model, fixed rows and columns,
 * grid lines that can be dragged, and a tree drawn in one column. Model changes drop the cached
 * tree state and rebuild the merged areas, which are kept both in the view's own collection and in
 * QTableView's spans. Painting splits the viewport into up to four bands; each band draws its
 * merged areas first, then single cells, then grid lines. Hit testing and cell rectangles share
 * the same position methods, so painting, mouse handling and selection agree about where a cell
 * is. The private class holds the tree logic and cell drawing and reaches back to the view through
 * q, which must be set before anything else runs.
 */
#include "korvantableview.h"
#include "korvantreemodel.h"

#include "korvanitemdelegate.h"
#include "kvnwidget/kvnbuttonedit.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kMaxSize = 16777215;

// Negative sizes become 0 rather than an error: -5 gives 0. Callers also apply the header's own
// maximum, which can be lower.
int clipSize(int size)
{
    return qBound(0, size, kMaxSize);
}

// The line editor inside an open editor, or null.
QLineEdit *lineOf(QWidget *editor)
{
    // A null editor passes through all three casts and gives null. So does a combo box that is not
    // editable, because it has no line editor.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line;
    if (auto *edit = qobject_cast<KVNAbstractButtonEdit *>(editor))
        return edit->lineEdit();
    if (auto *box = qobject_cast<QComboBox *>(editor))
        return box->lineEdit();
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// KorvanAbstractItemView

KorvanAbstractItemView::KorvanAbstractItemView(QWidget *parent)
    : QTableView(parent)
{
}

KorvanAbstractItemView::~KorvanAbstractItemView() = default;

// Sorts column by column and top to bottom within a column, where the base promises no order.
// Cells (row 1, column 0), (0, 1) and (0, 0) come back as (0, 0), (1, 0), (0, 1).
QModelIndexList KorvanAbstractItemView::selectedIndexes() const
{
    QModelIndexList indexes = QTableView::selectedIndexes();
    std::stable_sort(indexes.begin(), indexes.end(), [](const QModelIndex &a, const QModelIndex &b) {
        return a.column() != b.column() ? a.column() < b.column() : a.row() < b.row();
    });
    return indexes;
}

void KorvanAbstractItemView::selectAll()
{
    QTableView::selectAll();
}

QWidget *KorvanAbstractItemView::currentEditor() const
{
    // The state is checked first so that a widget placed permanently on the current cell is not
    // mistaken for an open editor.
    if (state() != EditingState)
        return nullptr;
    return indexWidget(currentIndex());
}

// The result says whether an open editor took the command; on false the caller can apply it to the
// selected cells instead. Button editors use their own copy, other editors go through their line
// edit. editorPaste and editorDelete follow the same pattern.
bool KorvanAbstractItemView::editorCopy()
{
    QWidget *editor = currentEditor();
    if (auto *edit = qobject_cast<KVNAbstractButtonEdit *>(editor)) {
        edit->copy();
        return true;
    }
    if (QLineEdit *line = lineOf(editor)) {
        line->copy();
        return true;
    }
    return false;
}

bool KorvanAbstractItemView::editorPaste()
{
    QWidget *editor = currentEditor();
    if (auto *edit = qobject_cast<KVNAbstractButtonEdit *>(editor)) {
        edit->paste();
        return true;
    }
    if (QLineEdit *line = lineOf(editor)) {
        line->paste();
        return true;
    }
    return false;
}

bool KorvanAbstractItemView::editorDelete()
{
    QWidget *editor = currentEditor();
    if (auto *edit = qobject_cast<KVNAbstractButtonEdit *>(editor)) {
        edit->del();
        return true;
    }
    if (QLineEdit *line = lineOf(editor)) {
        // del removes the selected text or, without a selection, the character to the right of the
        // cursor.
        line->del();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// KVNTableView

KVNTableView::KVNTableView(QWidget *parent)
    : KVNTableView(*new KorvanTableViewPrivate, parent)
{
}

// The other constructors hand in a private object made with new, and d keeps its address. The back
// pointer q has to be set before init, since the private class's methods work through it.
KVNTableView::KVNTableView(KorvanTableViewPrivate &dd, QWidget *parent)
    : KorvanAbstractItemView(parent), d(&dd)
{
    d->q = this;
    init();
}

KVNTableView::~KVNTableView() = default;

void KVNTableView::init()
{
    // The setters of this class are used, so connectHeader runs for both headers. Because this
    // happens during construction, an override in a derived class would not be called.
    setHorizontalHeader(new KorvanHeaderView(Qt::Horizontal, this));
    setVerticalHeader(new KorvanHeaderView(Qt::Vertical, this));
    setItemDelegate(new KorvanDefaultItemDelegate(this));
    // Hover events drive the highlighted cell in viewportEvent, and mouse tracking delivers moves
    // without a pressed button, which the split cursor over grid lines needs.
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setMouseTracking(true);
}

void KVNTableView::connectHeader(QHeaderView *header)
{
    // Report rows may be lower than a text line, even 0; sizes go up to the clip (or to Qt's
    // own limit of a section, which is lower).
    header->setMinimumSectionSize(0);
    header->setMaximumSectionSize(kMaxSize);
    // The table follows every pixel of a drag; the header's own signal comes once per drag.
    if (qobject_cast<KorvanHeaderView *>(header)) {
        const bool horizontal = header->orientation() == Qt::Horizontal;
        // The base setter connects by signal name, and that lookup finds the signal of the most
        // derived class, here the one sent once per drag. That connection is cut and replaced by
        // one to QHeaderView's own signal, so the cells follow the pointer while the button is
        // still down.
        disconnect(header, SIGNAL(sectionResized(int, int, int)), this,
                   horizontal ? SLOT(columnResized(int, int, int)) : SLOT(rowResized(int, int, int)));
        if (horizontal)
            connect(header, &QHeaderView::sectionResized, this, &KVNTableView::columnResized, Qt::UniqueConnection);
        else
            connect(header, &QHeaderView::sectionResized, this, &KVNTableView::rowResized, Qt::UniqueConnection);
    }
    // Resizes sent with the header's signals blocked do not get here; code that blocks them has to
    // call invalidateTree itself, as setRowHeight and applyModelSizes do.
    connect(header, &QHeaderView::sectionResized, this, [this] { d->invalidateTree(); });
}

void KVNTableView::setHorizontalHeader(QHeaderView *header)
{
    // The base call comes first because it makes the connections that connectHeader then replaces.
    // The vertical setter depends on the same order.
    QTableView::setHorizontalHeader(header);
    connectHeader(header);
}

void KVNTableView::setVerticalHeader(QHeaderView *header)
{
    QTableView::setVerticalHeader(header);
    connectHeader(header);
}

void KVNTableView::setModel(QAbstractItemModel *newModel)
{
    // The base view ignores its own model handed in again, so cutting the old connections
    // first would leave the view deaf to it.
    if (newModel == model())
        return;
    if (QAbstractItemModel *old = model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(newModel);
    if (newModel) {
        // Connected after the base has attached the model. Slots run in the order of their
        // connection, so these find the base view and its headers already adjusted to the change.
        connect(newModel, &QAbstractItemModel::modelReset, this, &KVNTableView::onModelReset);
        connect(newModel, &QAbstractItemModel::layoutChanged, this, &KVNTableView::onLayoutChanged);
        connect(newModel, &QAbstractItemModel::rowsInserted, this, &KVNTableView::onLayoutChanged);
        connect(newModel, &QAbstractItemModel::rowsRemoved, this, &KVNTableView::onLayoutChanged);
        connect(newModel, &QAbstractItemModel::columnsInserted, this, &KVNTableView::onLayoutChanged);
        connect(newModel, &QAbstractItemModel::columnsRemoved, this, &KVNTableView::onLayoutChanged);
    }
    // Collapsed rows are stored as row numbers, which mean nothing in another model. With a null
    // model the calls below leave the sizes alone and clear the merged areas.
    d->m_collapsed.clear();
    d->invalidateTree();
    applyModelSizes();
    bindMergeCell();
}

void KVNTableView::onModelReset()
{
    // After a reset the old row numbers and the hovered cell no longer refer to anything. Sizes
    // and merged areas are then read afresh, just as when a model is first attached.
    d->m_collapsed.clear();
    d->hoverIndex = QModelIndex();
    d->invalidateTree();
    applyModelSizes();
    bindMergeCell();
}

// Handles moved, inserted and removed rows and columns alike. Merged areas are stored by position,
// so after an insertion above them they would cover the wrong cells; they are dropped and built
// again from the merge identities. Sizes are not read again here.
void KVNTableView::onLayoutChanged()
{
    d->invalidateTree();
    m_spans.reset(model() ? model()->rowCount(rootIndex()) : 0, model() ? model()->columnCount(rootIndex()) : 0);
    QTableView::clearSpans();
    bindMergeCell();
}

void KVNTableView::applyModelSizes()
{
    QAbstractItemModel *m = model();
    if (!m)
        return;
    // Row heights are taken from column 0 and column widths from row 0, so a table without rows or
    // without columns has no cell to ask.
    const int rows = m->rowCount(rootIndex());
    const int columns = m->columnCount(rootIndex());
    if (rows == 0 || columns == 0)
        return;
    // A header that paints after each size looks up the section's position, which every
    // resize invalidates: per row that would walk all the rows before it.
    QHeaderView *vh = verticalHeader();
    const bool painting = vh->updatesEnabled();
    vh->setUpdatesEnabled(false);
    // setRowHeight(r, height, false) for each row, its checks and its quiet header once for all.
    const QModelIndex root = rootIndex();
    const int most = vh->maximumSectionSize();
    bool resized = false;
    // With its signals blocked the header reports nothing per row, so neither the view nor other
    // receivers react to each of them. The single invalidateTree after the loop makes up for that.
    vh->blockSignals(true);
    for (int r = 0; r < rows; ++r) {
        const QVariant height = m->index(r, 0, root).data(KVNRoleRowHeight);
        if (height.isValid()) {
            vh->resizeSection(r, qMin(clipSize(height.toInt()), most));
            resized = true;
        }
    }
    vh->blockSignals(false);
    if (resized)
        d->invalidateTree();
    // The earlier state is put back instead of plain true, so a caller that had switched updates
    // off keeps them off.
    vh->setUpdatesEnabled(painting);
    // Columns go through setColumnWidth with signals on, so each changed width is reported. A
    // column without a width value keeps its size.
    for (int c = 0; c < columns; ++c) {
        const QVariant width = m->index(0, c, rootIndex()).data(KVNRoleColumnWidth);
        if (width.isValid())
            setColumnWidth(c, width.toInt());
    }
}

// The sizes come first because the scroll ranges that updateGeometries computes depend on them;
// the repaint comes last, when everything is in place.
void KVNTableView::updateAll()
{
    applyModelSizes();
    bindMergeCell();
    d->invalidateTree();
    updateGeometries();
    viewport()->update();
}

void KVNTableView::setRowHeight(int row, int height, bool update)
{
    // A shown row of that height already: the header would change nothing (a refresh after
    // attaching a model sets every row again).
    QHeaderView *vh = verticalHeader();
    // A hidden row is left out of the shortcut because its section size reads 0, while the height
    // asked for still has to be stored for when it is shown. The comparison uses the clipped
    // height, so a too large value also counts as unchanged once the row is at its maximum.
    if (update && row >= 0 && row < vh->count() && !vh->isSectionHidden(row) &&
        vh->sectionSize(row) == qMin(clipSize(height), vh->maximumSectionSize()))
        return;
    if (!model() || row < 0 || row >= model()->rowCount(rootIndex()))
        return;
    // With update false the header stays silent and the view does not lay itself out again; the
    // caller refreshes once after setting many rows. invalidateTree is called by hand because its
    // connection is blocked too.
    if (!update)
        verticalHeader()->blockSignals(true);
    verticalHeader()->resizeSection(row, qMin(clipSize(height), verticalHeader()->maximumSectionSize()));
    if (!update) {
        verticalHeader()->blockSignals(false);
        d->invalidateTree();
    }
}

void KVNTableView::setColumnWidth(int column, int width)
{
    if (!model() || column < 0 || column >= model()->columnCount(rootIndex()))
        return;
    // The width is clipped twice, to the range of clipSize and to the header's maximum: -20
    // becomes 0. Unlike setRowHeight this has no silent mode.
    horizontalHeader()->resizeSection(column, qMin(clipSize(width), horizontalHeader()->maximumSectionSize()));
}

// Height of the band that does not scroll, measured in the header's content without the scroll
// offset. Three fixed rows of 20 give 60. A count larger than the table stops at its last row, and
// an empty table gives 0.
int KVNTableView::fixedHeight() const
{
    if (m_fixedRows <= 0 || !model())
        return 0;
    const int last = qMin(m_fixedRows, verticalHeader()->count()) - 1;
    return last < 0 ? 0 : verticalHeader()->sectionPosition(last) + verticalHeader()->sectionSize(last);
}

int KVNTableView::fixedWidth() const
{
    if (m_fixedColumns <= 0 || !model())
        return 0;
    const int last = qMin(m_fixedColumns, horizontalHeader()->count()) - 1;
    return last < 0 ? 0 : horizontalHeader()->sectionPosition(last) + horizontalHeader()->sectionSize(last);
}

// Fixed rows ignore the scroll offset, the others move with it. Scrolled by 30, a normal row that
// starts at 100 is at 70, while a fixed row that starts at 20 stays at 20. An unknown row gives
// -1, but a scrolled row can lie at -1 too, so check the row rather than the result.
int KVNTableView::rowVisualPosition(int row) const
{
    QHeaderView *header = verticalHeader();
    if (row < 0 || row >= header->count())
        return -1;
    return header->visualIndex(row) < m_fixedRows ? header->sectionPosition(row) : header->sectionViewportPosition(row);
}

int KVNTableView::columnVisualPosition(int column) const
{
    QHeaderView *header = horizontalHeader();
    if (column < 0 || column >= header->count())
        return -1;
    return header->visualIndex(column) < m_fixedColumns ? header->sectionPosition(column)
                                                         : header->sectionViewportPosition(column);
}

void KVNTableView::setIsCustomStyle(bool on)
{
    m_customStyle = on;
    viewport()->update();
}

void KVNTableView::setGridLineColor(const QColor &colour)
{
    m_gridColor = colour;
    viewport()->update();
}

// The own colour counts when custom style is on and the colour is valid; in the other cases the
// style's hint decides. Painting asks here each time, so a change needs just a repaint.
QColor KVNTableView::gridLineColor() const
{
    if (m_customStyle && m_gridColor.isValid())
        return m_gridColor;
    QStyleOptionViewItem option = viewOptions();
    return QColor::fromRgba(uint(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
}

void KVNTableView::setAllowResizeCellByDragGridLine(bool on) { m_dragGridLines = on; }

void KVNTableView::setGridLineWidth(int width)
{
    // visualRect leaves the grid's share out of a cell, so a new width changes the cell
    // rectangles, and open editors have to be placed again.
    m_gridWidth = qBound(0, width, 255);
    updateEditorGeometries();
    viewport()->update();
}

void KVNTableView::setShowHorizontalGridLine(bool on)
{
    m_horizontalLines = on;
    viewport()->update();
}

void KVNTableView::setShowVerticalGridLine(bool on)
{
    m_verticalLines = on;
    viewport()->update();
}

void KVNTableView::setDrawTopAndLeftBorderLine(bool on)
{
    m_topLeftFrame = on;
    viewport()->update();
}

void KVNTableView::drawTopAndLeftBorderLine(QPainter *painter)
{
    // The lines sit on the first pixels of the viewport, not of the content, so they stay in place
    // while the table scrolls. Pen width 0 is Qt's cosmetic pen, one pixel at any scale.
    painter->save();
    painter->setClipRect(viewport()->rect());
    painter->setPen(QPen(gridLineColor(), 0));
    painter->drawLine(0, 0, viewport()->width() - 1, 0);
    painter->drawLine(0, 0, 0, viewport()->height() - 1);
    painter->restore();
}
void KVNTableView::setCloseEditorOnFocusOut(bool on) { m_closeOnFocusOut = on; }
void KVNTableView::setUseComboBoxCompleter(bool on) { m_comboCompleter = on; }

void KVNTableView::setDrawBoundLine(bool on)
{
    m_boundLine = on;
    viewport()->update();
}

void KVNTableView::setAlwaysShowRowSelectedBgColor(bool on)
{
    m_currentRowSelected = on;
    viewport()->update();
}

void KVNTableView::setFixedRowCount(int count)
{
    // Negative counts become 0. There is no upper limit here: fixedHeight and paintEvent cut the
    // count to the rows present, so it may be set before the model is filled.
    m_fixedRows = qMax(0, count);
    viewport()->update();
}

void KVNTableView::setFixedColCount(int count)
{
    m_fixedColumns = qMax(0, count);
    viewport()->update();
}

void KVNTableView::bindMergeCell()
{
    QAbstractItemModel *m = model();
    const int rows = m ? m->rowCount(rootIndex()) : 0;
    const int columns = m ? m->columnCount(rootIndex()) : 0;
    // The bounding rectangle of each identity, in the order identities first appear.
    QHash<qint64, int> byId;
    // The hash maps an identity to a position in this list rather than to an element, because
    // appending can move the elements in memory.
    QVector<QRect> areas;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // A missing identity and the identity 0 both mean that the cell is not merged.
            const QVariant id = m->index(r, c, rootIndex()).data(KVNRoleMergeId);
            if (!id.isValid())
                continue;
            const qint64 key = id.toLongLong();
            if (key == 0)
                continue;
            auto it = byId.find(key);
            if (it == byId.end()) {
                byId.insert(key, areas.size());
                areas.append(QRect(c, r, 1, 1));
            } else {
                // The rectangle grows to hold each cell of its identity. Cells at row 1, column 2
                // and row 3, column 1 give columns 1 to 2 and rows 1 to 3, including cells between
                // them that carry no identity. Rows are visited in rising order, so the top stays
                // as first set and the bottom is simply the current row.
                QRect &a = areas[*it];
                a.setLeft(qMin(a.left(), c));
                a.setRight(qMax(a.right(), c));
                a.setBottom(r);
            }
        }
    }
    applyMergeAreas(areas);
}

void KVNTableView::applyMergeAreas(const QVector<QRect> &areas)
{
    QAbstractItemModel *m = model();
    // Both collections are emptied before the new areas go in, so no old area can get in the way
    // of a new one. In the rectangles x is a column and y a row, hence top and left as the row and
    // column given to setSpan.
    QTableView::clearSpans();
    const int rows = m ? m->rowCount(rootIndex()) : 0;
    const int columns = m ? m->columnCount(rootIndex()) : 0;
    m_spans.reset(rows, columns);
    if (rows == 0 || columns == 0) {
        viewport()->update();
        return;
    }
    for (const QRect &a : areas)
        setSpan(a.top(), a.left(), a.height(), a.width());
    d->invalidateTree();
    viewport()->update();
}

void KVNTableView::setSpan(int row, int column, int rowSpanCount, int columnSpanCount)
{
    if (!model())
        return;
    // Before the first area the collection is given the model's current size, so setSpan also
    // works without an earlier bindMergeCell.
    if (m_spans.spans().isEmpty())
        m_spans.reset(model()->rowCount(rootIndex()), model()->columnCount(rootIndex()));
    // A refused area must not reach Qt either, or the two collections would differ. What Qt gets
    // is read back from the stored area, not from the arguments.
    if (!m_spans.addSpan(row, column, rowSpanCount, columnSpanCount))
        return;
    // Qt's own spans follow ours, so its editors, keys and selection know the areas.
    const KSpan &added = m_spans.spans().constLast();
    QTableView::setSpan(added.top, added.left, added.height(), added.width());
}

void KVNTableView::clearSpans()
{
    m_spans.clear();
    QTableView::clearSpans();
    viewport()->update();
}

int KVNTableView::rowSpan(int row, int column) const
{
    // Note the order of arguments: spanAt takes the column first, this method the row. A cell
    // outside merged areas spans 1.
    const KSpan *span = m_spans.spanAt(column, row);
    return span ? span->height() : 1;
}

int KVNTableView::columnSpan(int row, int column) const
{
    const KSpan *span = m_spans.spanAt(column, row);
    return span ? span->width() : 1;
}

bool KVNTableView::isEditing() const
{
    return state() == EditingState;
}

QRect KVNTableView::visualRect(const QModelIndex &index) const
{
    // An invalid index, or one of another model or parent, gives an empty rectangle, which callers
    // such as viewportEvent can pass to update without harm.
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex())
        return QRect();
    if (const KSpan *span = m_spans.spanAt(index.column(), index.row()))
        return d->visualSpanRect(*span);
    // The grid takes the right and bottom pixels of each section. A column 80 wide with a grid of
    // 1 gives a cell 79 wide, and drawCellBorderLine paints the line on the pixel after it.
    const int g = gridExtent();
    return QRect(columnVisualPosition(index.column()), rowVisualPosition(index.row()),
                 columnWidth(index.column()) - g, rowHeight(index.row()) - g);
}

QModelIndex KVNTableView::indexAt(const QPoint &point) const
{
    if (!model())
        return QModelIndex();
    QHeaderView *vh = verticalHeader();
    QHeaderView *hh = horizontalHeader();
    // logicalIndexAt adds the scroll offset, so for a point in the fixed band it is subtracted
    // first and cancels out. Scrolled by 30, y 10 in the band is looked up as -20 and finds the
    // content at 10. This is the reverse of rowVisualPosition, and the two must be changed
    // together.
    const int row = point.y() < fixedHeight() ? vh->logicalIndexAt(point.y() - vh->offset()) : vh->logicalIndexAt(point.y());
    const int column = point.x() < fixedWidth() ? hh->logicalIndexAt(point.x() - hh->offset()) : hh->logicalIndexAt(point.x());
    if (row < 0 || column < 0)
        return QModelIndex();
    // Each point of a merged area answers with its top left cell, so hovering, selecting and
    // editing treat the area as one cell.
    if (const KSpan *span = m_spans.spanAt(column, row))
        return model()->index(span->top, span->left, rootIndex());
    return model()->index(row, column, rootIndex());
}

void KVNTableView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // The base scrolls without knowing of the fixed rows; what follows corrects its result.
    QTableView::scrollTo(index, hint);
    if (!index.isValid() || m_fixedRows <= 0)
        return;
    // A scrolled row must not end under the fixed ones.
    const int top = fixedHeight();
    if (verticalHeader()->visualIndex(index.row()) >= m_fixedRows && rowVisualPosition(index.row()) < top) {
        // The scroll bar counts pixels or rows, depending on the mode. A row at 200 under a fixed
        // band of 60 needs the value 140. Counted in rows, visual row 7 with 2 fixed rows needs 5,
        // which leaves two rows to lie beneath the band.
        QScrollBar *bar = verticalScrollBar();
        if (verticalScrollMode() == ScrollPerPixel)
            bar->setValue(verticalHeader()->sectionPosition(index.row()) - top);
        else
            bar->setValue(qMax(0, verticalHeader()->visualIndex(index.row()) - m_fixedRows));
    }
}

QStyleOptionViewItem KorvanTableViewPrivate::cellOption(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    QItemSelectionModel *selection = q->selectionModel();
    const QModelIndex current = q->currentIndex();
    // With alwaysShowRowSelectedBgColor the whole current row is drawn as selected although the
    // selection model is not touched.
    if ((selection && selection->isSelected(index))
        || (q->alwaysShowRowSelectedBgColor() && current.isValid() && current.row() == index.row()))
        opt.state |= QStyle::State_Selected;
    if (index == hoverIndex)
        opt.state |= QStyle::State_MouseOver;
    // The palette group is switched along with the state, because the delegate asks the palette
    // for colours without naming a group and would otherwise draw a disabled cell's text in the
    // normal colour.
    if ((opt.state & QStyle::State_Enabled) && !(index.flags() & Qt::ItemIsEnabled)) {
        opt.state &= ~QStyle::State_Enabled;
        opt.palette.setCurrentColorGroup(QPalette::Disabled);
    } else {
        opt.palette.setCurrentColorGroup(QPalette::Normal);
    }
    // The focus may rest on the view or on its viewport; either one marks the current cell.
    if (index == current && current.isValid() && (q->hasFocus() || q->viewport()->hasFocus()))
        opt.state |= QStyle::State_HasFocus;
    return opt;
}

void KVNTableView::paintPass(QPainter &painter, const QRegion &region, const QStyleOptionViewItem &option, int firstRow,
                             int lastRow, int firstColumn, int lastColumn, const QRect &clip)
{
    // Bounds are visual indexes, both ends included. paintEvent can pass -1 when no section lies
    // in the scrolling band, and the pass then has nothing to draw.
    if (firstRow < 0 || lastRow < firstRow || firstColumn < 0 || lastColumn < firstColumn || clip.isEmpty())
        return;
    const QRegion area = region & clip;
    if (area.isEmpty())
        return;
    QHeaderView *vh = verticalHeader();
    QHeaderView *hh = horizontalHeader();
    QAbstractItemModel *m = model();
    const int g = gridExtent();
    const int columnsInPass = lastColumn - firstColumn + 1;
    // One bit per cell of the pass, counted row by row. In a pass over rows 10 to 19 and columns 2
    // to 5, the cell at row 11, column 3 has bit 1 * 4 + 1 = 5. drawAndClipSpans sets the bits
    // with the same formula, so both places have to change together.
    QBitArray drawn((lastRow - firstRow + 1) * columnsInPass);

    painter.save();
    painter.setClipRect(clip);
    d->drawAndClipSpans(area, &painter, option, &drawn, firstRow, lastRow, firstColumn, lastColumn);
    // The areas' hook replaces the clip; the pass keeps to its own part of the viewport.
    painter.setClipRect(clip, Qt::IntersectClip);

    struct Cell {
        QRect rect;
        QModelIndex index;
        bool drawn;
    };
    QVector<Cell> cells;
    cells.reserve((lastRow - firstRow + 1) * columnsInPass);
    const bool alternate = alternatingRowColors();
    for (int vr = firstRow; vr <= lastRow; ++vr) {
        const int row = vh->logicalIndex(vr);
        // Sections of size 0 are skipped like hidden ones; less the grid their rectangle would
        // have a negative extent.
        if (vh->isSectionHidden(row) || vh->sectionSize(row) <= 0)
            continue;
        const int y = rowVisualPosition(row);
        const int h = vh->sectionSize(row) - g;
        for (int vc = firstColumn; vc <= lastColumn; ++vc) {
            const int column = hh->logicalIndex(vc);
            if (hh->isSectionHidden(column) || hh->sectionSize(column) <= 0)
                continue;
            const QRect rect(columnVisualPosition(column), y, hh->sectionSize(column) - g, h);
            // The cell is widened by its grid share for this test. If just its line lies in the
            // region to repaint, the cell must still be collected, or the line would be missing.
            if (!area.intersects(rect.adjusted(0, 0, g, g)))
                continue;
            // Cells covered by a merged area are collected too, with the flag set: they are not
            // painted, but their border lines are still needed below.
            cells.append({rect, m->index(row, column, rootIndex()),
                          drawn.testBit((vr - firstRow) * columnsInPass + vc - firstColumn)});
        }
    }
    for (const Cell &cell : qAsConst(cells)) {
        if (cell.drawn)
            continue;
        QStyleOptionViewItem opt = option;
        opt.rect = cell.rect;
        // Alternation follows the model's row, not the visual one, so a row keeps its shade when
        // rows are moved or hidden.
        opt.features.setFlag(QStyleOptionViewItem::Alternate, alternate && (cell.index.row() & 1));
        d->drawCell(&painter, opt, cell.index);
    }
    // Lines come after all cells so that no background covers them. They are drawn for merged
    // cells as well: the clip leaves out each area's rectangle, which hides the inner lines, while
    // the lines on its right and bottom edge lie just outside it and remain.
    for (const Cell &cell : qAsConst(cells))
        drawCellBorderLine(&painter, cell.rect, area, cell.index);
    painter.restore();
}

void KVNTableView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    QAbstractItemModel *m = model();
    if (!m || !itemDelegate())
        return;
    QHeaderView *vh = verticalHeader();
    QHeaderView *hh = horizontalHeader();
    const int rows = vh->count();
    const int columns = hh->count();
    if (rows == 0 || columns == 0)
        return;
    const QStyleOptionViewItem option = viewOptions();
    const QRect all = viewport()->rect();
    // A fixed band larger than the viewport is cut to it, which leaves the scrolling rectangles
    // empty and their passes without work.
    const int fh = qMin(fixedHeight(), all.height());
    const int fw = qMin(fixedWidth(), all.width());
    const int fixedRows = qMin(m_fixedRows, rows);
    const int fixedColumns = qMin(m_fixedColumns, columns);

    auto lastVisual = [](QHeaderView *header, int extent) {
        // Where the content ends before the viewport does, visualIndexAt gives -1, and the last
        // section is used instead.
        const int last = header->visualIndexAt(extent - 1);
        return last < 0 ? header->count() - 1 : last;
    };
    // The scrolling bands start below (right of) the fixed ones.
    const int firstScrolledRow = fixedRows > 0 ? vh->visualIndexAt(fh) : qMax(vh->visualIndexAt(0), 0);
    const int lastScrolledRow = lastVisual(vh, all.height());
    const int firstScrolledColumn = fixedColumns > 0 ? hh->visualIndexAt(fw) : qMax(hh->visualIndexAt(0), 0);
    const int lastScrolledColumn = lastVisual(hh, all.width());

    const QRegion region = event->region();
    // The four clips are intersections of these strips and do not overlap. A viewport of 400 by
    // 300 with fixed sizes of 100 wide and 60 high gives scrolling cells 300 by 240, fixed columns
    // 100 by 240, fixed rows 300 by 60 and a corner of 100 by 60.
    const QRect scrolledRows(0, fh, all.width(), all.height() - fh);
    const QRect fixedRowsArea(0, 0, all.width(), fh);
    const QRect scrolledColumns(fw, 0, all.width() - fw, all.height());
    const QRect fixedColumnsArea(0, 0, fw, all.height());

    // Each pass is held to its own rectangle, so a half scrolled cell cannot show over the fixed
    // rows or columns, in whatever order the passes run.
    paintPass(painter, region, option, firstScrolledRow, lastScrolledRow, firstScrolledColumn, lastScrolledColumn,
              scrolledRows & scrolledColumns);
    if (fixedColumns > 0)
        paintPass(painter, region, option, firstScrolledRow, lastScrolledRow, 0, fixedColumns - 1,
                  scrolledRows & fixedColumnsArea);
    if (fixedRows > 0) {
        paintPass(painter, region, option, 0, fixedRows - 1, firstScrolledColumn, lastScrolledColumn,
                  fixedRowsArea & scrolledColumns);
        if (fixedColumns > 0)
            paintPass(painter, region, option, 0, fixedRows - 1, 0, fixedColumns - 1, fixedRowsArea & fixedColumnsArea);
    }

    // Drawn after the passes, or the cells would cover the frame.
    if (m_topLeftFrame)
        drawTopAndLeftBorderLine(&painter);
    if (m_boundLine) {
        // The edges the cells' own lines leave open: along the top and the left.
        const int right = qMin(hh->length() - hh->offset(), all.width()) - 1;
        // The lines stop where the cells do: with 250 pixels of columns, unscrolled, in a viewport
        // 400 wide, the top line ends at x 249.
        const int bottom = qMin(vh->length() - vh->offset(), all.height()) - 1;
        painter.setPen(QPen(gridLineColor(), 0, gridStyle()));
        painter.drawLine(0, 0, right, 0);
        painter.drawLine(0, 0, 0, bottom);
    }
}

void KVNTableView::drawCellBorderLine(QPainter *painter, const QRect &rect, const QRegion &region, const QModelIndex &index)
{
    Q_UNUSED(region)
    Q_UNUSED(index)
    const int g = gridExtent();
    if (g <= 0)
        return;
    // The rectangle comes without its grid share, so these are the first pixels of the line. A
    // column of 80 from 0 with a grid of 1 has a rectangle from 0 to 78 and its line at 79.
    const int x = rect.right() + 1;
    const int y = rect.bottom() + 1;
    // On the raster engine, unscaled and without smoothing, a solid hair line sets exactly the
    // pixels of a one-pixel rectangle, which fills far faster than the line strokes.
    const bool asRects = g == 1 && gridStyle() == Qt::SolidLine && painter->paintEngine()
                         && painter->paintEngine()->type() == QPaintEngine::Raster
                         && painter->transform().type() <= QTransform::TxTranslate
                         && !painter->testRenderHint(QPainter::Antialiasing);
    if (asRects) {
        // Fills leave the painter's state as it was.
        if (m_verticalLines)
            painter->fillRect(QRect(x, rect.top(), 1, rect.height() + 1), gridLineColor());
        if (m_horizontalLines)
            painter->fillRect(QRect(rect.left(), y, rect.width() + 1, 1), gridLineColor());
        return;
    }
    painter->save();
    if (g == 1) {
        // The pen is needed for dashed or dotted grids and for painters the fast path does not
        // cover. Both lines run up to the corner pixel, so it is painted even if just one
        // direction is shown.
        painter->setPen(QPen(gridLineColor(), 0, gridStyle()));
        if (m_verticalLines)
            painter->drawLine(x, rect.top(), x, y);
        if (m_horizontalLines)
            painter->drawLine(rect.left(), y, x, y);
    } else {
        // Wider lines fill the cell's share of the grid: its right and bottom g pixels.
        if (m_verticalLines)
            painter->fillRect(QRect(x, rect.top(), g, rect.height() + g), gridLineColor());
        if (m_horizontalLines)
            painter->fillRect(QRect(rect.left(), y, rect.width() + g, g), gridLineColor());
    }
    painter->restore();
}

int KVNTableView::gridLineAt(const QPoint &point, Qt::Orientation orientation) const
{
    if (!model())
        return -1;
    // The search starts from the cell under the point; beyond the last row or column there is
    // none, and so no line to grab.
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return -1;
    // The section whose end lies within a few pixels of the point.
    const bool horizontal = orientation == Qt::Horizontal;
    QHeaderView *header = horizontal ? horizontalHeader() : verticalHeader();
    const int at = horizontal ? point.x() : point.y();
    const int section = horizontal ? index.column() : index.row();
    // The end counts the section's full size with its grid. A column from 0 to 79 is hit from x 77
    // to x 81, the last two of which lie in the next column.
    auto endOf = [&](int s) {
        return (horizontal ? columnVisualPosition(s) : rowVisualPosition(s)) + header->sectionSize(s) - 1;
    };
    const KSpan *span = m_spans.spanAt(index.column(), index.row());
    // Inside a merged area the line that counts is its outer right or bottom edge, since the inner
    // lines are not shown. The section returned is then the last one of the area, and a drag
    // resizes that one.
    const int last = span ? (horizontal ? span->right : span->bottom) : section;
    if (qAbs(endOf(last) - at) <= 2)
        return last;
    // The section's own end was tried first, so a very narrow section can still be widened again.
    // Here the point may lie just past the end of the section shown before it, which is looked up
    // in visual order because sections can be moved.
    const int visual = header->visualIndex(section);
    if (visual > 0) {
        const int before = header->logicalIndex(visual - 1);
        if (qAbs(endOf(before) - at) <= 2)
            return before;
    }
    return -1;
}

void KVNTableView::mousePressEvent(QMouseEvent *event)
{
    if (m_dragGridLines && event->button() == Qt::LeftButton) {
        // Columns are tried first, so at the crossing of two lines the drag changes the width. The
        // base is not called for such a press, so selection and current cell stay as they are.
        for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
            const int section = gridLineAt(event->pos(), orientation);
            if (section < 0)
                continue;
            m_dragOrientation = orientation;
            m_dragSection = section;
            m_dragStart = orientation == Qt::Horizontal ? event->pos().x() : event->pos().y();
            m_dragStartSize = orientation == Qt::Horizontal ? columnWidth(section) : rowHeight(section);
            auto *header = qobject_cast<KorvanHeaderView *>(orientation == Qt::Horizontal ? horizontalHeader() : verticalHeader());
            // Opens the header's gesture, so that the many size changes of the drag are reported
            // once, at the release.
            if (header)
                header->beginResizeGesture();
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void KVNTableView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragSection >= 0) {
        const int at = m_dragOrientation == Qt::Horizontal ? event->pos().x() : event->pos().y();
        // The size is worked out from the press each time and not added up from move to move, so
        // it does not drift at the limit. A column of 80 pressed at x 100 is 110 wide at x 130,
        // and at x 10 the result of -10 becomes 0.
        const int size = qMax(0, m_dragStartSize + at - m_dragStart);
        if (m_dragOrientation == Qt::Horizontal)
            setColumnWidth(m_dragSection, size);
        else
            setRowHeight(m_dragSection, size, true);
        event->accept();
        return;
    }
    // The cursor changes only while no button is down, so selecting by drag across grid lines does
    // not make it flicker.
    if (m_dragGridLines && event->buttons() == Qt::NoButton) {
        if (gridLineAt(event->pos(), Qt::Horizontal) >= 0)
            viewport()->setCursor(Qt::SplitHCursor);
        else if (gridLineAt(event->pos(), Qt::Vertical) >= 0)
            viewport()->setCursor(Qt::SplitVCursor);
        else
            viewport()->unsetCursor();
    }
    QTableView::mouseMoveEvent(event);
}

void KVNTableView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragSection >= 0) {
        auto *header = qobject_cast<KorvanHeaderView *>(m_dragOrientation == Qt::Horizontal ? horizontalHeader() : verticalHeader());
        // The drag is ended before the header reports it, so a receiver that reacts to the new
        // size finds the view no longer dragging. The header is looked up first because it depends
        // on the drag's orientation.
        m_dragSection = -1;
        if (header)
            header->endResizeGesture();
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

bool KVNTableView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove: {
        // indexAt gives one index for a whole merged area, so moving inside it causes no repaint.
        const QPersistentModelIndex hover = indexAt(static_cast<QHoverEvent *>(event)->pos());
        if (hover != d->hoverIndex) {
            const QModelIndex previous = d->hoverIndex;
            d->hoverIndex = hover;
            // The old cell has to lose its highlight and the new one to gain it. When either index
            // is invalid its rectangle is empty and nothing is updated for it.
            viewport()->update(visualRect(previous));
            viewport()->update(visualRect(hover));
        }
        break;
    }
    case QEvent::HoverLeave:
    case QEvent::Leave:
        // Leaving can arrive as two event types; the second finds the index already cleared. The
        // rectangle is asked for before the clearing, as it could not be found afterwards.
        if (d->hoverIndex.isValid()) {
            viewport()->update(visualRect(d->hoverIndex));
            d->hoverIndex = QModelIndex();
        }
        break;
    default:
        break;
    }
    return QTableView::viewportEvent(event);
}

void KVNTableView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    QItemSelectionModel *selection = selectionModel();
    if (!selection || !model())
        return;
    // Dragging up or to the left gives a rectangle with negative extents, so it is put in order
    // before its corners are looked up.
    const QRect normal = rect.normalized();
    QModelIndex tl = indexAt(normal.topLeft());
    QModelIndex br = indexAt(normal.bottomRight());
    // A corner beyond the last row or column hits no cell; the base then works out the range.
    if (!tl.isValid() || !br.isValid()) {
        QTableView::setSelection(rect, command);
        return;
    }
    int top = qMin(tl.row(), br.row());
    int bottom = qMax(tl.row(), br.row());
    int left = qMin(tl.column(), br.column());
    int right = qMax(tl.column(), br.column());
    // indexAt returned the top left cell of an area under the lower right corner, so the area's
    // real end has to be added back.
    if (const KSpan *span = m_spans.spanAt(br.column(), br.row())) {
        bottom = qMax(bottom, span->bottom);
        right = qMax(right, span->right);
    }
    // Grow the rectangle until no merged area sticks out of it.
    for (bool grown = true; grown;) {
        grown = false;
        for (const KSpan *span : m_spans.spansInRect(left, top, right - left + 1, bottom - top + 1)) {
            if (span->top < top || span->left < left || span->bottom > bottom || span->right > right) {
                top = qMin(top, span->top);
                left = qMin(left, span->left);
                bottom = qMax(bottom, span->bottom);
                right = qMax(right, span->right);
                grown = true;
            }
        }
    }
    // The widening to full rows or columns comes after the growth, which has already settled the
    // other direction.
    if (selectionBehavior() == SelectRows) {
        left = 0;
        right = model()->columnCount(rootIndex()) - 1;
    } else if (selectionBehavior() == SelectColumns) {
        top = 0;
        bottom = model()->rowCount(rootIndex()) - 1;
    }
    const QItemSelection chosen(model()->index(top, left, rootIndex()), model()->index(bottom, right, rootIndex()));
    selection->select(chosen, command);
}

QRegion KVNTableView::visualRegionForSelection(const QItemSelection &selection) const
{
    // The base works from plain scrolled positions and would miss cells in fixed bands, so the
    // whole viewport is repainted when fixed sections or merged areas exist.
    if (m_fixedRows > 0 || m_fixedColumns > 0 || !m_spans.isEmpty())
        return viewport()->rect();
    return QTableView::visualRegionForSelection(selection);
}

void KVNTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The highlighted row moves with the current cell, and both the old and the new row must be
    // drawn in full, not just the two cells.
    if (m_currentRowSelected)
        viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// KorvanTableView

KorvanTableView::KorvanTableView(QWidget *parent)
    : KVNTableView(*new KorvanTableViewPrivate, parent)
{
}

KorvanTableView::KorvanTableView(KorvanTableViewPrivate &dd, QWidget *parent)
    : KVNTableView(dd, parent)
{
}

KorvanTableView::~KorvanTableView() = default;

void KorvanTableView::setIsTree(bool on)
{
    privatePart()->isTree = on;
    privatePart()->invalidateTree();
    viewport()->update();
}

bool KorvanTableView::isTree() const
{
    return privatePart()->isTree;
}

void KorvanTableView::expandAll()
{
    KorvanTableViewPrivate *p = privatePart();
    if (!p->isTree)
        return;
    // The state marks the view as busy, and expandOrCollapseItemAtPos ignores clicks until it is
    // back to NoState.
    p->setViewState(ExpandingState);
    // The row count is read again on each round because a tree model may add rows as it expands.
    // Going downwards, the loop then also reaches the children just shown, so all levels open in
    // one run.
    for (int row = 0; row < p->rowCount(); ++row) {
        if (p->hasChildren(row) && !p->expanded(row))
            p->doExpand(row, true);
    }
    p->setViewState(NoState);
    refreshDisplayColRow();
}

void KorvanTableView::collapseAll()
{
    KorvanTableViewPrivate *p = privatePart();
    if (!p->isTree)
        return;
    p->setViewState(CollapsingState);
    // Going upwards closes the children before their parent, and rows that disappear lie below the
    // current one, so the row numbers still to be visited stay right.
    for (int row = p->rowCount() - 1; row >= 0; --row) {
        if (p->hasChildren(row) && p->expanded(row))
            p->doCollapse(row, true);
    }
    p->setViewState(NoState);
    refreshDisplayColRow();
}

QModelIndex KorvanTableView::dataIndex(const QModelIndex &index) const
{
    QModelIndex at = index;
    // Peels off proxy models one by one until the index belongs to a model that is no proxy. An
    // invalid index has no model, which ends the loop at once, also when a proxy maps to nothing.
    while (auto *proxy = qobject_cast<const QAbstractProxyModel *>(at.model()))
        at = proxy->mapToSource(at);
    return at;
}

void KorvanTableView::refreshDisplayColRow()
{
    // The tree state is dropped first, then the scroll ranges are computed for the rows now shown,
    // then the viewport is repainted.
    privatePart()->invalidateTree();
    updateGeometries();
    viewport()->update();
}

void KorvanTableView::mousePressEvent(QMouseEvent *event)
{
    // The decoration is checked before the call because expandOrCollapseItemAtPos also answers
    // true when the view is busy, which on its own would swallow clicks on ordinary cells. A click
    // that is taken changes neither selection nor current cell.
    if (event->button() == Qt::LeftButton && privatePart()->isTree
        && privatePart()->itemDecorationAt(event->pos()) >= 0 && privatePart()->expandOrCollapseItemAtPos(event->pos())) {
        event->accept();
        return;
    }
    KVNTableView::mousePressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// KorvanTableViewPrivate

KorvanTableViewPrivate::KorvanTableViewPrivate() = default;
KorvanTableViewPrivate::~KorvanTableViewPrivate() = default;

// state and setState are protected in Qt's view, so the private class reaches them through q for
// its own use and for the view classes here.
KVNTableView::State KorvanTableViewPrivate::viewState() const { return q->state(); }
void KorvanTableViewPrivate::setViewState(KVNTableView::State state) { q->setState(state); }
Qt::PenStyle KorvanTableViewPrivate::gridPenStyle() const { return q->gridStyle(); }
bool KorvanTableViewPrivate::drawBoundLine() const { return q->drawBoundLine(); }
QHeaderView *KorvanTableViewPrivate::horizontalHeader() const { return q->horizontalHeader(); }
QHeaderView *KorvanTableViewPrivate::verticalHeader() const { return q->verticalHeader(); }
QItemSelectionModel *KorvanTableViewPrivate::selectionModel() const { return q->selectionModel(); }
QAbstractItemDelegate *KorvanTableViewPrivate::itemDelegate() const { return q->itemDelegate(); }

int KorvanTableViewPrivate::rowCount() const
{
    return q->model() ? q->model()->rowCount(q->rootIndex()) : 0;
}

// Gives 0 for an invalid index or any other role, and left with vertical centring when the model
// says nothing. A given value is cut to its low 16 bits: 0x10084 becomes 0x84, which is centred
// both ways.
int KorvanTableViewPrivate::dataAlignment(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::TextAlignmentRole)
        return 0;
    const QVariant value = index.data(Qt::TextAlignmentRole);
    if (!value.isValid())
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return int(quint16(value.toUInt()));
}

namespace {

// The view's model when it is a tree model: then the rows' tree comes from its view items.
const KorvanTreeModel *treeModelOf(const KVNTableView *view)
{
    return qobject_cast<const KorvanTreeModel *>(view->model());
}

// Items are indexed by view row. The pointer leads into the model's own list, so use it at once
// and do not keep it across an expand, a collapse or another model change. Null means no tree
// model or no such row.
const KTreeViewItem *treeItemOf(const KVNTableView *view, int row)
{
    const KorvanTreeModel *tree = treeModelOf(view);
    if (!tree || row < 0 || row >= tree->drawInfo().viewItems.size())
        return nullptr;
    return &tree->drawInfo().viewItems[row];
}

} // namespace

bool KorvanTableViewPrivate::hasParent(int row) const
{
    // Level 0 is the top. Rows without a tree item have level -1 and so count as having no parent
    // either.
    return level(row) > 0;
}

bool KorvanTableViewPrivate::hasChildren(int row) const
{
    if (treeModelOf(q))
        return treeItemOf(q, row) && treeItemOf(q, row)->hasChildren;
    const int l = level(row);
    return l >= 0 && row + 1 < rowCount() && level(row + 1) == l + 1;
}

bool KorvanTableViewPrivate::hasBrother(int row, int column) const
{
    Q_UNUSED(column)
    if (treeModelOf(q))
        return treeItemOf(q, row) && treeItemOf(q, row)->level > 0 && treeItemOf(q, row)->hasMoreSiblings;
    const int l = level(row);
    if (l <= 0)
        return false;
    const int rows = rowCount();
    for (int n = row + 1; n < rows; ++n) {
        const int other = level(n);
        if (other < l)
            return false;
        if (other == l)
            return true;
    }
    return false;
}

bool KorvanTableViewPrivate::expanded(int row) const
{
    if (treeModelOf(q))
        return treeItemOf(q, row) && treeItemOf(q, row)->expanded;
    return hasChildren(row) && !m_collapsed.contains(row);
}

int KorvanTableViewPrivate::findParent(int row) const
{
    // Outside tree mode there is no parent whatever the model holds, and loops that climb by
    // calling this method end at once.
    if (row < 0 || !isTree)
        return -1;
    if (treeModelOf(q))
        return treeItemOf(q, row) ? treeItemOf(q, row)->parentItem : -1;
    const int l = level(row);
    if (l <= 0)
        return -1;
    for (int n = row - 1; n >= 0; --n) {
        const int other = level(n);
        if (other == l - 1)
            return n;
        if (other <= 0)
            return -1;
    }
    return -1;
}

int KorvanTableViewPrivate::level(int row) const
{
    // -1 marks a row without a tree item, as in a view whose model is no KorvanTreeModel. Callers
    // that compute positions raise it to 0 first.
    const KTreeViewItem *item = treeItemOf(q, row);
    return item ? int(item->level) : -1;
}

void KorvanTableViewPrivate::hideChildren(int row)
{
    const int l = level(row);
    const int rows = rowCount();
    for (int n = row + 1; n < rows && level(n) > l; ++n)
        q->setRowHidden(n, true);
}

void KorvanTableViewPrivate::showChildren(int row)
{
    const int l = level(row);
    const int rows = rowCount();
    int n = row + 1;
    while (n < rows && level(n) > l) {
        q->setRowHidden(n, false);
        const int nl = level(n);
        if (hasChildren(n) && !expanded(n)) {
            ++n;
            while (n < rows && level(n) > nl)
                ++n;
            continue;
        }
        ++n;
    }
}

void KorvanTableViewPrivate::doExpand(int row, bool emitSignal)
{
    // A row that is already open or has no children returns without a signal, so receivers hear of
    // real changes only. doCollapse guards itself in the same way.
    if (!isTree || row < 0 || row >= rowCount() || expanded(row) || !hasChildren(row))
        return;
    // A tree model shows the rows itself; a flat one has them hidden and shown here.
    if (treeModelOf(q)) {
        const_cast<KorvanTreeModel *>(treeModelOf(q))->expand(row);
    } else {
        m_collapsed.remove(row);
        showChildren(row);
    }
    // Must come after the model has changed and before the signal, so that a receiver asking for
    // tree state gets the new one.
    invalidateTree();
    if (emitSignal) {
        if (auto *tree = qobject_cast<KorvanTableView *>(q))
            Q_EMIT tree->expanded(row);
    }
}

void KorvanTableViewPrivate::doCollapse(int row, bool emitSignal)
{
    if (!isTree || row < 0 || row >= rowCount() || !expanded(row))
        return;
    if (treeModelOf(q)) {
        const_cast<KorvanTreeModel *>(treeModelOf(q))->collapse(row);
    } else {
        m_collapsed.insert(row);
        hideChildren(row);
    }
    invalidateTree();
    if (emitSignal) {
        if (auto *tree = qobject_cast<KorvanTableView *>(q))
            Q_EMIT tree->collapsed(row);
    }
}

// True means the click is used up, not that something changed: a busy view or a point outside the
// viewport also gives true. False means there was no node to open or close at the point.
bool KorvanTableViewPrivate::expandOrCollapseItemAtPos(const QPoint &point)
{
    // An open editor does not block the toggle, but a running drag, selection or expansion does.
    const KVNTableView::State state = viewState();
    if (state != KVNTableView::NoState && state != KVNTableView::EditingState)
        return true;
    if (!q->viewport()->rect().contains(point))
        return true;
    const int row = itemDecorationAt(point);
    if (row < 0 || !hasChildren(row))
        return false;
    if (expanded(row))
        collapse(row, true);
    else
        expand(row, true);
    if (auto *tree = qobject_cast<KorvanTableView *>(q))
        tree->refreshDisplayColRow();
    return true;
}

QRect KorvanTableViewPrivate::itemDecorationRect(int row) const
{
    if (row < 0)
        return QRect(QPoint(0, 0), QPoint(-1, -1));
    // treeColumn is a visual position, so the decoration stays in the same place on screen when
    // columns are moved. Each level shifts the box by 10: at level 2 in a column that starts at
    // 100 it runs from x 122 to 133.
    const int l = qMax(level(row), 0);
    const int column = horizontalHeader()->logicalIndex(treeColumn);
    const int x = q->columnVisualPosition(column);
    const int y = q->rowVisualPosition(row);
    const int h = q->rowHeight(row);
    return QRect(QPoint(x + 10 * l + 2, y), QPoint(x + 10 * l + 13, y + h + 1));
}

// Gives the row whose expand box is under the point, or -1. The cheap tests on tree mode, column
// and children come before the rectangle, so leaf rows and other columns do not react.
int KorvanTableViewPrivate::itemDecorationAt(const QPoint &point) const
{
    if (!isTree || !q->model())
        return -1;
    const QModelIndex index = q->indexAt(point);
    if (!index.isValid() || horizontalHeader()->visualIndex(index.column()) != treeColumn)
        return -1;
    const int row = index.row();
    if (!hasChildren(row))
        return -1;
    return itemDecorationRect(row).contains(point) ? row : -1;
}

QRect KorvanTableViewPrivate::visualSpanRect(const KSpan &span) const
{
    QHeaderView *vh = verticalHeader();
    QHeaderView *hh = horizontalHeader();
    const int g = q->gridExtent();
    const int x = q->columnVisualPosition(span.left);
    const int y = q->rowVisualPosition(span.top);
    // Sizes are added up section by section, skipping hidden ones, and the grid is taken off once
    // at the end. Columns of 80 and 60 with a grid of 1 give 139: the inner grid pixel belongs to
    // the area, the last one is left for its border line.
    int width = 0;
    for (int c = span.left; c <= span.right; ++c) {
        if (!hh->isSectionHidden(c))
            width += hh->sectionSize(c);
    }
    int height = 0;
    for (int r = span.top; r <= span.bottom; ++r) {
        if (!vh->isSectionHidden(r))
            height += vh->sectionSize(r);
    }
    return QRect(x, y, width - g, height - g);
}

QRect KorvanTableViewPrivate::viewportScrollArea(Qt::Orientation orientation) const
{
    // For the vertical direction the fixed rows are cut off the top, for the horizontal one the
    // fixed columns off the left; the other edges stay at the viewport's.
    QRect area = q->viewport()->rect();
    if (orientation == Qt::Vertical)
        area.setTop(q->fixedHeight());
    else
        area.setLeft(q->fixedWidth());
    return area;
}

void KorvanTableViewPrivate::drawTriangles(const QRect &rect, QPainter *painter) const
{
    // The mark shrinks with small cells: a cell 4 pixels high gets a triangle of 4, and at 1 or
    // less it is left out.
    const int size = qMin(6, qMin(rect.width(), rect.height()));
    if (size <= 1)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPainterPath mark;
    // A QRect's right is its last pixel, while a path runs between pixels, so 1 is added to reach
    // the cell's outer edge. The right angle sits in the upper right corner.
    mark.moveTo(rect.right() - size + 1, rect.top());
    mark.lineTo(rect.right() + 1, rect.top());
    mark.lineTo(rect.right() + 1, rect.top() + size);
    mark.closeSubpath();
    painter->fillPath(mark, QColor(220, 0, 0));
    painter->restore();
}

void KorvanTableViewPrivate::drawNormalStyleTreeDecoration(QPainter *painter, const QRect &box, bool isExpanded,
                                                           const QStyleOptionViewItem &option) const
{
    Q_UNUSED(option)
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(QColor(128, 128, 128), 0));
    painter->setBrush(Qt::white);
    // Two pixels come off each side, so the 13 pixel box passed by drawCell leaves a square of 9.
    // The horizontal stroke alone means open; the vertical one is added to make a plus for a
    // closed node.
    const QRect r = box.adjusted(2, 2, -2, -2);
    painter->drawRect(r);
    painter->setPen(QPen(Qt::black, 0));
    const int cy = r.center().y();
    const int cx = r.center().x();
    painter->drawLine(r.left() + 2, cy, r.right() - 2, cy);
    if (!isExpanded)
        painter->drawLine(cx, r.top() + 2, cx, r.bottom() - 2);
    painter->restore();
}

void KorvanTableViewPrivate::drawBranch(QPainter *painter, const QRect &rect, const QModelIndex &index,
                                        const KorvanTreeViewItem &item) const
{
    Q_UNUSED(index)
    QStyleOption option;
    // Leaves the look to the widget style. The three flags tell it whether a line goes on to a
    // later sibling, whether there is a node, and whether that node is open.
    option.initFrom(q);
    option.rect = rect;
    option.state = QStyle::State_Item;
    if (item.hasMoreSiblings)
        option.state |= QStyle::State_Sibling;
    if (item.hasChildren)
        option.state |= QStyle::State_Children;
    if (item.expanded)
        option.state |= QStyle::State_Open;
    q->style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, painter, q);
}

const QVector<KorvanTreeViewItem> &KorvanTableViewPrivate::viewItems() const
{
    // Built when first asked for and kept until invalidated, because each row takes several tree
    // queries. The returned reference shows new content after the next rebuild, so do not hold on
    // to it.
    if (!m_itemsValid) {
        const int rows = rowCount();
        const int column = q->horizontalHeader()->logicalIndex(treeColumn);
        m_items.resize(rows);
        for (int r = 0; r < rows; ++r) {
            KorvanTreeViewItem &item = m_items[r];
            item.level = level(r);
            item.hasChildren = hasChildren(r);
            item.expanded = item.hasChildren && expanded(r);
            item.hasMoreSiblings = hasBrother(r, column);
            item.parentItem = findParent(r);
        }
        m_itemsValid = true;
    }
    return m_items;
}

void KorvanTableViewPrivate::drawCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    QStyleOptionViewItem opt = cellOption(option, index);
    QStyle *style = q->style();
    QAbstractItemDelegate *delegate = q->itemDelegate(index);
    const int row = index.row();
    // The tree column is compared by visual position. Rows with neither parent nor children are
    // drawn as plain cells, without any indent.
    const bool decorated = isTree && horizontalHeader()->visualIndex(index.column()) == treeColumn
                           && treeDecorationStyle != 0 && (hasParent(row) || hasChildren(row));
    if (!decorated) {
        style->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, painter, q);
        delegate->paint(painter, opt, index);
    } else {
        const QRect cell = opt.rect;
        const int l = qMax(level(row), 0);
        const int indent = treeIndent(l);
        const int w = qMin(indent, cell.width());
        const QRect indentRect(cell.left(), cell.top(), w, cell.height());
        QStyleOptionViewItem back = opt;
        back.rect = indentRect;
        // The indent is painted unselected, so the highlight starts at the text and the connecting
        // lines stay readable. Its width is cut to the cell for narrow columns.
        back.state &= ~QStyle::State_Selected;
        style->drawPrimitive(QStyle::PE_PanelItemViewRow, &back, painter, q);
        if (auto *ours = qobject_cast<KorvanDefaultItemDelegate *>(delegate))
            ours->drawBackground(painter, back, index);

        painter->save();
        // The lines below are placed by level and may reach past the indent or the row; the clip
        // keeps them out of the text and the neighbouring cells.
        painter->setClipRect(indentRect, Qt::IntersectClip);
        painter->setRenderHint(QPainter::Antialiasing, false);
        // Centre of the node's box: with an indent of 20 in a cell that starts at 0 it is x 11,
        // and the box runs from 5 to 17. The parent's line stands 10 pixels further left, one
        // level back.
        const int cx = cell.left() + indent - 9;
        const int cy = (cell.top() + cell.bottom()) / 2;
        const int e = drawBoundLine() ? 0 : 1;
        if (treeDecorationStyle == 3) {
            drawBranch(painter, QRect(QPoint(cell.left() + indent - 10, cell.top()), QPoint(cell.left() + indent - 1, cell.bottom())),
                       index, viewItems().value(row));
        } else {
            painter->setPen(QPen(q->gridLineColor(), 0, gridPenStyle(), Qt::SquareCap, Qt::BevelJoin));
            const bool lines = treeDecorationStyle == 1;
            if (hasParent(row) && lines) {
                // The elbow comes down from the row above to the middle and turns right towards
                // the node. If a sibling follows, the second half of the vertical line is added to
                // reach it.
                painter->drawLine(cx - 10, cell.top() - 2, cx - 10, cy);
                painter->drawLine(cx - 10, cy, cx - 6, cy);
                if (hasBrother(row, index.column()))
                    painter->drawLine(cx - 10, cell.bottom() + e, cx - 10, cy);
            }
            if (hasChildren(row)) {
                const bool open = expanded(row);
                drawNormalStyleTreeDecoration(painter, QRect(QPoint(cx - 6, cy - 6), QPoint(cx + 6, cy + 6)), open, opt);
                if (open && lines)
                    painter->drawLine(cx, cy + 7, cx, cell.bottom() + e);
            } else if (hasParent(row) && lines) {
                // A leaf has no box, so the horizontal stroke continues through the place where
                // the box would be.
                painter->drawLine(cx - 6, cy, cx + 7, cy);
            }
            if (lines && level(row) > 0) {
                // Climbs the ancestors and draws a line through this row for each one that has a
                // later sibling, so that sibling stays joined to its group. An ancestor at level 1
                // gets its line at x 8 of the cell, one at level 2 at x 18. The climb stops at the
                // top level, which has no lines.
                for (int r = findParent(row); r >= 0; r = findParent(r)) {
                    const int pl = level(r);
                    if (pl < 1)
                        break;
                    if (hasBrother(r, index.column())) {
                        const int x = cell.left() + 10 * pl - 2;
                        painter->drawLine(x, cell.top() - 1, x, cell.bottom());
                    }
                }
            }
        }
        painter->restore();

        QStyleOptionViewItem text = opt;
        text.rect = QRect(QPoint(cell.left() + indent - 1, cell.top()), QPoint(cell.right(), cell.bottom()));
        // In a column narrower than the indent no room is left, and the delegate is not called.
        if (text.rect.width() > 0) {
            style->drawPrimitive(QStyle::PE_PanelItemViewRow, &text, painter, q);
            delegate->paint(painter, text, index);
        }
        // The comment mark is then fitted to the text part, so it does not cover the tree lines in
        // a narrow column.
        opt.rect = text.rect;
    }
    if (!index.data(KVNRoleComment).toString().isEmpty())
        drawTriangles(opt.rect, painter);
}

// Draws the merged areas that touch the pass, marks their cells in the bit array and leaves the
// painter clipped to the viewport without those areas. The pass relies on both results: the bits
// keep the covered cells from being painted, and the clip keeps grid lines out of the areas.
void KorvanTableViewPrivate::drawAndClipSpans(const QRegion &area, QPainter *painter, const QStyleOptionViewItem &option,
                                              QBitArray *drawn, int firstVisualRow, int lastVisualRow,
                                              int firstVisualColumn, int lastVisualColumn)
{
    QRegion region = q->viewport()->rect();
    const KSpanCollection &spans = q->spans();
    QHeaderView *vh = verticalHeader();
    QHeaderView *hh = horizontalHeader();
    QList<const KSpan *> visible;
    // Once sections have been moved, a block of visual positions is no longer one block of logical
    // ones, so each position is looked up. An area is met once per cell, hence the set of those
    // already seen. Unmoved headers allow one rectangle query.
    if (vh->sectionsMoved() || hh->sectionsMoved()) {
        QSet<const KSpan *> seen;
        for (int vr = firstVisualRow; vr <= lastVisualRow; ++vr) {
            for (int vc = firstVisualColumn; vc <= lastVisualColumn; ++vc) {
                const KSpan *span = spans.spanAt(hh->logicalIndex(vc), vh->logicalIndex(vr));
                if (span && !seen.contains(span)) {
                    seen.insert(span);
                    visible.append(span);
                }
            }
        }
    } else {
        visible = spans.spansInRect(hh->logicalIndex(firstVisualColumn), vh->logicalIndex(firstVisualRow),
                                    lastVisualColumn - firstVisualColumn + 1, lastVisualRow - firstVisualRow + 1);
    }
    const int columns = lastVisualColumn - firstVisualColumn + 1;
    for (const KSpan *span : qAsConst(visible)) {
        if (vh->isSectionHidden(span->top) || hh->isSectionHidden(span->left))
            continue;
        const QModelIndex index = q->model()->index(span->top, span->left, q->rootIndex());
        if (!index.isValid())
            continue;
        const QRect rect = visualSpanRect(*span);
        // Areas outside the region to repaint are neither drawn nor marked, which saves the
        // delegate's work during small updates.
        if (!area.intersects(rect))
            continue;
        QStyleOptionViewItem opt = option;
        opt.rect = rect;
        opt.features.setFlag(QStyleOptionViewItem::Alternate, q->alternatingRowColors() && (span->top & 1));
        drawCell(painter, opt, index);
        region -= rect;
        // An area may reach beyond the pass, for example under the fixed rows. Positions outside
        // are skipped, as their bit numbers would fall outside the array or hit another cell.
        for (int r = span->top; r <= span->bottom; ++r) {
            const int vr = vh->visualIndex(r);
            if (vr < firstVisualRow || vr > lastVisualRow)
                continue;
            for (int c = span->left; c <= span->right; ++c) {
                const int vc = hh->visualIndex(c);
                if (vc < firstVisualColumn || vc > lastVisualColumn)
                    continue;
                drawn->setBit((vr - firstVisualRow) * columns + vc - firstVisualColumn);
            }
        }
    }
    painter->setClipRegion(region);
}

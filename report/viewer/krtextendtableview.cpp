/*
 * Shows a report matrix as a table whose rows fold like a tree. setExtendMatrix() loads the matrix
 * into a grid data source behind the model, and refresh() then sizes rows and columns, hides what
 * lies under collapsed rows and binds the merged areas; a model reset leads to the same refresh().
 * Whether a row is expanded is stored in the matrix, while its visibility belongs to the view, so
 * folding has to change both to keep them in step. Rows are grid rows throughout, and dataIndex()
 * turns them into matrix rows before the matrix is asked.
 */
#include "krtextendtableview.h"
#include "kvntableview/korvanheaderview.h"
#include <QHash>
#include <QScrollBar>

namespace {

// The item view's states are protected; the private part reaches them through here.
struct ExtendViewStates : KVNTableView {
    using State = KVNTableView::State;
    static constexpr State None = NoState;
    static constexpr State Editing = EditingState;
    static constexpr State Expanding = ExpandingState;
    static constexpr State Collapsing = CollapsingState;
    static constexpr State Animating = AnimatingState;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// KRTExtendTableViewPrivate

KRTExtendTableViewPrivate::KRTExtendTableViewPrivate()
{
    // Holds until setExtendMatrix() stores the first visible column; firstVisibleColumn() falls
    // back to the same 1.
    treeColumn = 1;
}

KRTExtendTableView *KRTExtendTableViewPrivate::extendView() const
{
    // The cast holds because the KRTExtendTableView constructor creates this private part for
    // itself.
    return static_cast<KRTExtendTableView *>(view());
}

int KRTExtendTableViewPrivate::sourceRowCount() const
{
    return source ? source->rowCount() : 0;
}

// Judged by level alone, so it can be true where findParent() gives -1: with levels 0 and 2, the
// second row has no row of level 1 above it.
bool KRTExtendTableViewPrivate::hasParent(int row) const
{
    return source && source->treeLevel(row) > 0;
}

bool KRTExtendTableViewPrivate::hasChildren(int row) const
{
    if (!source || row < 0 || row >= sourceRowCount() - 1)
        return false;
    // Rows follow their parent directly, so the next row decides. It must be exactly one level
    // deeper: levels 1, 2 make a parent, levels 1, 3 do not.
    return source->treeLevel(row + 1) == source->treeLevel(row) + 1;
}

bool KRTExtendTableViewPrivate::expanded(int row) const
{
    if (!source)
        return false;
    // The flag is kept per matrix row. A grid row outside the source maps to -1 and counts as
    // collapsed.
    const int at = source->dataIndex(row);
    return at >= 0 && source->matrix().rowExpanded(at);
}

int KRTExtendTableViewPrivate::level(int row) const
{
    // With the tree switched off each row reports -1, the level the source also gives for a row
    // out of range.
    if (!source || !isTree)
        return -1;
    return source->treeLevel(row);
}

int KRTExtendTableViewPrivate::findParent(int row) const
{
    if (row < 0 || !isTree || !source)
        return -1;
    return source->treeParent(row);
}

bool KRTExtendTableViewPrivate::hasBrother(int row, int column) const
{
    if (!isTree || !source)
        return false;
    return source->treeBrother(row, column);
}

namespace {

// Rows shown or hidden in a run: a header that paints after each one looks up the row's
// position, which every change invalidates, so it walks all the rows before it per row.
class QuietHeader {
public:
    // The earlier setting is remembered, so a guard created while another is active, as in
    // setAllExpanded(), leaves painting off when it ends.
    explicit QuietHeader(QHeaderView *header) : m_header(header), m_painting(header->updatesEnabled())
    {
        m_header->setUpdatesEnabled(false);
    }
    // Turning updates on again makes Qt schedule one repaint for the whole run.
    ~QuietHeader() { m_header->setUpdatesEnabled(m_painting); }
    QuietHeader(const QuietHeader &) = delete;
    QuietHeader &operator=(const QuietHeader &) = delete;

private:
    QHeaderView *m_header;
    bool m_painting;
};

} // namespace

void KRTExtendTableViewPrivate::hideTreeChildren(int row)
{
    QuietHeader quiet(verticalHeader());
    const int n = sourceRowCount();
    // Without a source n is 0, so the loop never reaches the null pointer. It hides all deeper
    // rows, not just direct children, up to the first row of the same or a lower level: with
    // levels 1, 2, 3, 2, 1 and row 0, rows 1 to 3 go.
    const int l = source ? source->treeLevel(row) : -1;
    for (int r = row + 1; r < n && source->treeLevel(r) > l; ++r)
        view()->setRowHidden(r, true);
}

void KRTExtendTableViewPrivate::showTreeChildren(int row)
{
    QuietHeader quiet(verticalHeader());
    const int n = sourceRowCount();
    const int l = source ? source->treeLevel(row) : -1;
    // The flags inside the subtree must be right before this runs, as they decide what stays
    // hidden. With levels 0, 1, 2, 1 and row 1 collapsed, a call for row 0 shows rows 1 and 3 and
    // passes over row 2.
    int r = row + 1;
    while (r < n && source->treeLevel(r) > l) {
        view()->setRowHidden(r, false);
        // Level and matrix row are taken before r moves on, because the skip below compares later
        // rows with this one.
        const int rl = source->treeLevel(r);
        const int at = source->dataIndex(r);
        ++r;
        // A collapsed row keeps its own descendants hidden.
        if (at >= 0 && !source->matrix().rowExpanded(at))
            while (r < n && source->treeLevel(r) > rl)
                ++r;
    }
}

void KRTExtendTableViewPrivate::collapseOne(int row)
{
    // Callers have checked the source and the row. A row without children still gets its flag
    // changed.
    source->matrix().setRowExpanded(source->dataIndex(row), false);
    if (hasChildren(row))
        hideTreeChildren(row);
}

void KRTExtendTableViewPrivate::expandWithAncestors(int row, bool withAncestors)
{
    // The climb stops at the first ancestor that is already open, or at -1 when there is no
    // parent. Parents lie above their children, so it must end.
    QVector<int> rows{row};
    if (withAncestors) {
        for (int p = findParent(row); p >= 0 && !expanded(p); p = findParent(p))
            rows.append(p);
    }
    // Outermost first, so that showing a row's children meets open ancestors.
    for (int i = rows.size() - 1; i >= 0; --i) {
        // For rows 5, 3, 1 the order is 1, 3, 5. Opening row 1 leaves the rows under the still
        // collapsed row 3 hidden, and the pass for row 3 then shows them.
        const int x = rows[i];
        source->matrix().setRowExpanded(source->dataIndex(x), true);
        if (hasChildren(x))
            showTreeChildren(x);
    }
}

void KRTExtendTableViewPrivate::doExpand(int row, bool emitSignal)
{
    // Asking for the state a row already has changes nothing and emits no signal.
    if (!isTree || !source || row < 0 || row >= sourceRowCount() || expanded(row))
        return;
    // The state is put back: left in ExpandingState, the view would swallow every later click.
    const ExtendViewStates::State previous = viewState();
    setViewState(ExtendViewStates::Expanding);
    expandWithAncestors(row, true);
    extendView()->refreshDisplayColRow();
    setViewState(previous);
    // Emitted last, when flags, rows and view state are settled, so a slot may query the view or
    // fold further rows.
    if (emitSignal)
        Q_EMIT extendView()->expanded(row);
}

void KRTExtendTableViewPrivate::doCollapse(int row, bool emitSignal)
{
    if (!isTree || !source || row < 0 || row >= sourceRowCount() || !expanded(row))
        return;
    const ExtendViewStates::State previous = viewState();
    setViewState(ExtendViewStates::Collapsing);
    // Only this row's flag changes. Descendants keep theirs, so opening the row again brings back
    // the shape it had.
    collapseOne(row);
    extendView()->refreshDisplayColRow();
    setViewState(previous);
    if (emitSignal)
        Q_EMIT extendView()->collapsed(row);
}

// False means that the point hits no row with children. True covers a toggle, but also a point
// outside the viewport and a view that is neither idle nor editing, where nothing is toggled.
bool KRTExtendTableViewPrivate::expandOrCollapseItemAtPos(const QPoint &point)
{
    const ExtendViewStates::State state = viewState();
    if (state != ExtendViewStates::None && state != ExtendViewStates::Editing)
        return true;
    if (!view()->viewport()->rect().contains(point))
        return true;
    const int row = itemDecorationAt(point);
    if (row < 0 || !hasChildren(row))
        return false;
    KRTExtendTableView *v = extendView();
    if (expanded(row)) {
        v->collapse(row, true);
        source->matrix().setRowExpanded(source->dataIndex(row), false);
    } else {
        v->expand(row, true);
        source->matrix().setRowExpanded(source->dataIndex(row), true);
    }
    // repaint() draws before it returns, where update() would wait for the event loop. A running
    // animation is left undisturbed.
    if (viewState() != ExtendViewStates::Animating) {
        v->refreshDisplayColRow();
        v->viewport()->repaint();
    }
    return true;
}

QRect KRTExtendTableViewPrivate::itemDecorationRect(int row) const
{
    // These corners make a rectangle of zero width and height, which contains no point, so hit
    // tests on it fail.
    if (row < 0)
        return QRect(QPoint(0, 0), QPoint(-1, -1));
    const int l = source ? source->treeLevel(row) : 0;
    QHeaderView *header = horizontalHeader();
    const int x = header->sectionViewportPosition(header->logicalIndex(treeColumn));
    const int y = view()->rowVisualPosition(row);
    const int h = view()->rowHeight(row);
    // Each level indents by 10 pixels, and both corners belong to the rectangle. With x = 0, level
    // 2, y = 40 and h = 20 it runs from (22, 40) to (33, 61), which is 12 wide and 22 high.
    return QRect(QPoint(x + 10 * l + 2, y), QPoint(x + 10 * l + 13, y + h + 1));
}

void KRTExtendTableViewPrivate::hideUnderCollapsed()
{
    // Needs a source, which refresh() checks first. It only hides rows and never shows one, and n
    // keeps it to rows that source and header both have.
    const int rows = sourceRowCount();
    const int n = qMin(rows, verticalHeader()->count());
    QuietHeader quiet(verticalHeader());
    // One handle for the whole walk; only rows with children ask the matrix.
    KRTExtendMatrix matrix = source->matrix();
    for (int r = 0; r < n;) {
        const int l = source->treeLevel(r);
        int next = r + 1;
        if (r < rows - 1 && source->treeLevel(next) == l + 1) {
            const int at = source->dataIndex(r);
            if (!(at >= 0 && matrix.rowExpanded(at)))
                while (next < n && source->treeLevel(next) > l)
                    view()->setRowHidden(next++, true);
        }
        // After a collapsed row, next already stands behind its whole subtree, so the walk stays a
        // single pass. With levels 0, 1, 2, 1, 0 and row 0 collapsed, rows 1 to 3 are hidden and r
        // becomes 4.
        r = next;
    }
}

void KRTExtendTableViewPrivate::setAllExpanded(bool expand)
{
    if (!isTree)
        return;
    KRTExtendTableView *v = extendView();
    setViewState(expand ? ExtendViewStates::Expanding : ExtendViewStates::Collapsing);
    const int rows = verticalHeader()->count();
    if (source) {
        KRTExtendMatrix matrix = source->matrix();
        for (int i = 0; i < rows; ++i) {
            const int at = source->dataIndex(i);
            if (at >= 0)
                matrix.setRowExpanded(at, expand);
        }
        // Children are shown (hidden) once the flags are all set, from the top rows down.
        QuietHeader quiet(verticalHeader());
        // showTreeChildren() passes over rows under a collapsed one, so running it before the
        // flags were set would leave deeper levels hidden.
        for (int i = 0; i < rows;) {
            if (!hasChildren(i)) {
                ++i;
                continue;
            }
            if (expand)
                showTreeChildren(i);
            else
                hideTreeChildren(i);
            ++i;
        }
    }
    // Ends in the idle state rather than the previous one, so expandOrCollapseItemAtPos() takes
    // clicks again. No expanded or collapsed signal is emitted for the rows.
    setViewState(ExtendViewStates::None);
    v->refreshDisplayColRow();
}

// ---------------------------------------------------------------------------------------------
// KRTExtendTableView

KRTExtendTableView::KRTExtendTableView(QWidget *parent)
    : KRTBaseTableView(*new KRTExtendTableViewPrivate, parent)
{
    setIsTree(true);
    setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    auto *header = new KorvanMultiHeaderView(Qt::Horizontal, this);
    setHorizontalHeader(header);
    // Stays hidden until setExtendMatrix() gets a matrix with fixed rows and is asked to show
    // titles.
    header->hide();
    verticalHeader()->show();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setIsCustomStyle(true);
    setGridLineColor(Qt::black);
    setAllowResizeCellByDragGridLine(true);
    auto *delegate = new KRTDefaultItemDelegate(this);
    setItemDelegate(delegate);
    // The slot answers through a reference argument, so it has to run directly inside the emit; a
    // queued connection could not return the type.
    connect(delegate, &KorvanDefaultItemDelegate::onQueryIndexDataType, this, &KRTExtendTableView::queryIndexDataType);
}

KRTExtendTableView::~KRTExtendTableView()
{
    // The view lets go of the model before deleting it.
    QAbstractItemModel *model = m_model;
    // The connection is cut before the model is detached, so no reset can call refresh() on a view
    // being destroyed.
    m_model = nullptr;
    disconnect(m_resetConnection);
    KorvanTableView::setModel(nullptr);
    // The view deletes the model set last, including one handed to setModel() from outside. A
    // model made in setExtendMatrix() is also a child of this view; deleting it here removes it
    // from the child list, so QObject does not delete it a second time.
    delete model;
}

void KRTExtendTableView::setModel(QAbstractItemModel *model)
{
    auto *ours = qobject_cast<KRTDataSourceModel *>(model);
    auto *source = ours ? dynamic_cast<KRTExtendGridDataSource *>(ours->dataSource()) : nullptr;
    // Rows are made at the default size and then each sized from the model: made at the size
    // most of them have, those need no resize. Only while the header has no rows, since a new
    // default resizes every row it has.
    QHeaderView *rows = verticalHeader();
    // Has to be worked out before the base call below, after which model() already returns the new
    // model.
    const bool fresh = model && model != this->model();
    if (fresh && source && rows->count() == 0 && source->rowCount() > 0 && source->colCount() > 0) {
        const int height = qBound(0, source->commonRowHeight(), rows->maximumSectionSize());
        if (height > 0 && height != rows->defaultSectionSize())
            rows->setDefaultSectionSize(height);
    }
    KorvanTableView::setModel(model);
    // Otherwise resets of the previous model would go on refreshing this view. On the first call
    // the connection is empty and this does nothing.
    disconnect(m_resetConnection);
    m_model = model;
    if (model)
        m_resetConnection = connect(model, &QAbstractItemModel::modelReset, this, &KRTExtendTableView::refresh);
    // Attaching sized every row from the model already (its row height role is the source's).
    m_rowsSized = fresh && ours && model->columnCount() > 0;
    refresh();
    // The shortcut holds for this one refresh. Later resets may bring other heights and must size
    // the rows again.
    m_rowsSized = false;
}

void KRTExtendTableView::refresh()
{
    KRTExtendTableViewPrivate *p = extendPrivate();
    QAbstractItemModel *m = model();
    auto *ours = qobject_cast<KRTDataSourceModel *>(m);
    if (m) {
        const int rows = m->rowCount();
        // Our model answers role 259 from its source; asked there, without an index and a
        // variant per row.
        KRTBaseGridDataSource *heights = ours && m->columnCount() > 0 ? ours->dataSource() : nullptr;
        if (!m_rowsSized) {
            QuietHeader quiet(verticalHeader());
            for (int i = 0; i < rows; ++i)
                setRowHeight(i, heights ? heights->rowHeight(i) : m->index(i, 0).data(KVNRoleRowHeight).toInt(), true);
        }
        viewport()->update();
        if (p->source) {
            KRTExtendMatrix matrix = p->source->matrix();
            // Keeps to columns that both model and matrix have; a null matrix gives none.
            const int columns = qMin(m->columnCount(), matrix.isNull() ? 0 : matrix.colCount());
            for (int c = 0; c < columns; ++c) {
                // Hidden is set both ways, so a column hidden for an earlier matrix comes back
                // when the new one shows it.
                if (matrix.colVisibles(c)) {
                    setColumnWidth(c, matrix.colWidths(c));
                    setColumnHidden(c, false);
                } else {
                    setColumnHidden(c, true);
                }
            }
        }
    }
    // Another kind of model or source gives null, and the tree queries then answer as for a plain
    // table.
    p->source = ours ? dynamic_cast<KRTExtendGridDataSource *>(ours->dataSource()) : nullptr;
    // A reset shows every row again, while the matrix still marks rows collapsed: their
    // descendants are hidden again so that the boxes and the rows agree.
    if (p->source && p->isTree)
        p->hideUnderCollapsed();
    bindMergeCell();
}

void KRTExtendTableView::bindMergeCell()
{
    auto *ours = qobject_cast<KRTDataSourceModel *>(model());
    auto *source = ours ? dynamic_cast<KRTExtendGridDataSource *>(ours->dataSource()) : nullptr;
    if (!source) {
        // An empty QSize is -1 by -1, which no model's counts equal, so the next binding of areas
        // is sure to be applied.
        m_boundSize = QSize(); // no binding of areas to compare with
        KRTBaseTableView::bindMergeCell();
        return;
    }
    // The source returns the same vector until its tree is rebuilt, so isSharedWith() below tests
    // identity without comparing rectangles. The copy kept in m_boundAreas costs a reference only,
    // and it keeps the old storage alive so that a new vector cannot take its place in memory and
    // pass for it.
    const QVector<QRect> &areas = source->mergeAreas();
    const QSize size(model()->rowCount(), model()->columnCount());
    // Attaching the model binds the areas and the refresh after it asks again: the same areas
    // over the same grid, with the spans untouched since, are bound already.
    if (areas.isSharedWith(m_boundAreas) && size == m_boundSize && spans().spans() == m_boundSpans) {
        // Same areas do not mean same levels, so the tree is invalidated here too.
        extendPrivate()->invalidateTree();
        viewport()->update();
        return;
    }
    applyMergeAreas(areas);
    m_boundAreas = areas;
    m_boundSize = size;
    // Read after applyMergeAreas(), so it records the spans as just bound. A later change to them
    // makes the comparison fail and the areas are applied again.
    m_boundSpans = spans().spans();
}

void KRTExtendTableView::queryIndexDataType(QModelIndex index, KorvanDefaultItemDelegate::KDataType &dataType)
{
    KRTExtendGridDataSource *source = extendPrivate()->source;
    // In other cases dataType is left alone and the delegate keeps the type it came with.
    if (source && index.isValid() && source->handleSymbol(index.row(), index.column()))
        dataType = KorvanDefaultItemDelegate::dtSymbolText;
}

void KRTExtendTableView::setExtendMatrix(KRTExtendMatrix matrix, bool showTitle)
{
    KRTExtendTableViewPrivate *p = extendPrivate();
    QAbstractItemModel *m = model();
    bool isNew = false;
    if (!m) {
        m = new KRTDataSourceModel(this);
        isNew = true;
    }
    if (auto *ours = qobject_cast<KRTDataSourceModel *>(m)) {
        auto *source = dynamic_cast<KRTExtendGridDataSource *>(ours->dataSource());
        // The model owns the new source from setDataSource() on. The private pointer is set at
        // once because a reset from setMatrix() can already run refresh(), which reads it for the
        // columns.
        if (!source) {
            source = new KRTExtendGridDataSource;
            ours->setDataSource(source);
            p->source = source;
        }
        scrollToTop();
        // setShowTitle() tells no observer, while setMatrix() does, so the matrix goes last and
        // views are notified with title offset and rows both in place.
        source->setShowTitle(showTitle);
        source->setMatrix(matrix);
    }
    auto *header = qobject_cast<KorvanMultiHeaderView *>(horizontalHeader());
    const bool titles = showTitle && !matrix.isNull() && matrix.fixedRows() > 0;
    // A new model is attached only now that its source is filled, which lets setModel() read the
    // common row height before any row is made.
    if (isNew)
        setModel(m);
    else
        refresh();
    if (titles) {
        if (header)
            header->initTitles();
        horizontalHeader()->show();
    } else {
        horizontalHeader()->hide();
    }
    // Must follow the refresh, which sets the column widths and hides columns.
    p->treeColumn = firstVisibleColumn();
    p->invalidateTree();
    viewport()->update();
}

int KRTExtendTableView::firstVisibleColumn() const
{
    KRTExtendGridDataSource *source = extendPrivate()->source;
    const int columns = source ? source->colCount() : 0;
    // A hidden column reports width 0, so it is passed over just like one whose width is 0.
    for (int c = 0; c < columns; ++c)
        if (columnWidth(c) != 0)
            return c;
    return 1;
}

KRTExtendMatrix KRTExtendTableView::extendMatrix() const
{
    KRTExtendGridDataSource *source = extendPrivate()->source;
    return source ? source->matrix() : KRTExtendMatrix();
}

int KRTExtendTableView::extendRow(const QModelIndex &index) const
{
    KRTExtendGridDataSource *source = extendPrivate()->source;
    // With titles shown and 3 fixed rows, all rows visible, grid row 0 is matrix row 2. Hidden
    // matrix rows shift the result further.
    return source ? source->dataIndex(index.row()) : -1;
}

int KRTExtendTableView::visualRow(int matrixRow) const
{
    KRTExtendGridDataSource *source = extendPrivate()->source;
    return source ? source->visibleRow(matrixRow) : -1;
}

void KRTExtendTableView::expandAll()
{
    extendPrivate()->setAllExpanded(true);
}

void KRTExtendTableView::collapseAll()
{
    extendPrivate()->setAllExpanded(false);
}

/*
 * Runs the design surface of a report template: a body grid with a formula bar, a pair of header
 * grids and a pair of footer grids, which share one undo stack. The display type boxes and
 * loadMetaData hand a band's matrix to loadBand, which gives the grid a new model and then lets
 * bindGrid connect its signals. Edits from the grids, the formula bar, the clipboard and the find
 * dialog go to the model of the grid that has the focus or had it last. Larger edits run between
 * beginAction and endAction, which hold back the cell notices and refresh the grids once. Changes
 * of the current cell, the selection or the data flow back to the formula bar and to the designer
 * window through notifyMainWindow.
 */
#include "krtdesignwidget.h"
#include "krtdesignerbasewindow.h"
#include "krtdesigncellrecord.h"
#include "krtdesigndatasourcemodel.h"
#include "krtdesigntableview.h"
#include "krtexprdesignwindow.h"
#include "krtfindandreplacedialog.h"
#include "krtdesigncommand.h"
#include "krtengineloader.h"
#include "krtfunctions.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvncommon/kvnexception.h"
#include "modal/kmodal.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <algorithm>
#include <set>
#include <typeinfo>
#include <utility>
#include <vector>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPoint>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QUndoStack>
#include <QVector>
#include <QVBoxLayout>

// One grid with what hangs on it. The struct owns the model and the matrix wrapper, which loadBand
// replaces and the destructor deletes; the view belongs to the widget tree. Model and matrix stay
// null until a band is loaded, so code that walks the grids tests the model first.
struct KRTDesignWidget::Grid {
    KRTDesignTableView *view = nullptr;
    KRTDesignDataSourceModel *model = nullptr;
    KRTDesignMatrix *matrix = nullptr;
    KRTReportDesignSelectType columnKind = rdstNone;
    KRTReportDesignSelectType rowKind = rdstNone;
    // True for the second grid of a header or footer pair; it is passed on with a header click so
    // that the selection can tell the two grids apart.
    bool extension = false;
    // Kept so that loadBand can cut them before it binds the grid again. The view and its headers
    // outlive a model, and without this a second load would answer one click or resize twice.
    QList<QMetaObject::Connection> connections;
};

namespace krtdesignwidget_detail {

// The position of a text is the display type it stands for, the number that fillDisplayBox stores
// with the item and that is later cast to KRTPageDisplayType. The order must not change on its
// own.
const char *const kDisplayTypeTexts[] = {"None", "Same In Each Page", "Odd Even", "One Others", "Single"};

void fillDisplayBox(QComboBox *box)
{
    // The number goes in as item data, so loadMetaData can look an entry up with findData and the
    // handlers read the type from the data and not from the position.
    for (int i = 0; i < 5; ++i)
        box->addItem(KRTDesignWidget::tr(kDisplayTypeTexts[i]), i);
}

} // namespace krtdesignwidget_detail

// The areas are built first because the five grid records below take their view pointers from
// them. The models come later, with loadBand.
KRTDesignWidget::KRTDesignWidget(QWidget *parent) : QWidget(parent)
{
    m_undoStack = new QUndoStack(this);
    // Undo, redo, a push and a clear arrive here alike, so commands need not ask for a refresh of
    // the grids themselves.
    connect(m_undoStack, &QUndoStack::indexChanged, this, [this](int index) { undoIndexChanged(index); });
    m_splitter = new QSplitter(Qt::Vertical, this);
    // The grids are laid out again once, when the splitter handle is let go, instead of at each
    // step of the drag.
    m_splitter->setOpaqueResize(false);

    m_headerArea = new QWidget(m_splitter);
    auto *headerLayout = new QVBoxLayout(m_headerArea);
    auto *headerTitle = new QWidget(m_headerArea);
    initHeader(headerTitle, headerLayout);
    m_bodyArea = initBody();
    m_footerArea = initFooter();
    m_splitter->addWidget(m_headerArea);
    m_splitter->addWidget(m_bodyArea);
    m_splitter->addWidget(m_footerArea);

    // This order fixes what an index into m_grids means in the rest of the class: 0 body, 1
    // header, 2 extra header, 3 footer, 4 extra footer. The column kinds below follow the same
    // order.
    KRTDesignTableView *views[5] = {m_bodyView, m_headerView, m_headerExView, m_footerView, m_footerExView};
    const KRTReportDesignSelectType columns[5] = {rdstDetailColumn, rdstHeaderColumn, rdstHeaderColumn,
                                                  rdstFooterColumn, rdstFooterColumn};
    for (int i = 0; i < 5; ++i) {
        m_grids[i] = new Grid;
        m_grids[i]->view = views[i];
        m_grids[i]->columnKind = columns[i];
        // Relies on the enum listing a band's row kind directly after its column kind.
        m_grids[i]->rowKind = KRTReportDesignSelectType(columns[i] + 1);
        m_grids[i]->extension = i == 2 || i == 4;
        auto *delegate = new KRTDesignTableViewDelegate(this);
        delegate->setDesignWidget(this);
        views[i]->setItemDelegate(delegate);
        connect(delegate, &KorvanDefaultItemDelegate::onQueryIndexDataType, views[i],
                &KRTDesignTableView::queryIndexDataType);
        // Lets eventFilter see the grid's focus changes and its copy and paste keys.
        views[i]->installEventFilter(this);
    }
    connect(m_bodyView, &KRTDesignTableView::cellMoveDirection, this, &KRTDesignWidget::cellMoveDirection);
    connect(m_bodyView, &QWidget::customContextMenuRequested, this, &KRTDesignWidget::onBodyRightMouseClick);
    connect(m_headerExView, &KRTDesignTableView::cellMoveDirection, this, &KRTDesignWidget::cellMoveDirection);

    m_headerArea->hide();
    m_footerArea->hide();
    m_splitter->setStretchFactor(0, 10);
    m_splitter->setStretchFactor(1, 80);
    m_splitter->setStretchFactor(2, 10);
    m_splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_splitter->setAutoFillBackground(true);
    m_splitter->setHandleWidth(5);
}

KRTDesignWidget::~KRTDesignWidget()
{
    // Clearing the stack can emit indexChanged, which leads through undoIndexChanged to
    // refreshGrids. That needs the grids and their models whole, so it happens ahead of the steps
    // below.
    m_undoStack->setClean();
    // Commands point at the models and matrix wrappers; they go first.
    m_undoStack->clear();
    // The views still ask their models while the widget tree goes down. Every view lets go
    // before any grid goes: a view's new selection model reaches the event filter, which walks
    // the grids.
    for (Grid *grid : m_grids) {
        grid->view->setModel(nullptr);
        // The page setting belongs to the template, which may go with this widget's handle.
        grid->view->setPageSetting(KRTPageSetting());
    }
    for (Grid *&grid : m_grids) {
        // The model goes before the matrix it points at. Both are null for a grid that was never
        // loaded, which delete accepts.
        delete grid->model;
        delete grid->matrix;
        delete grid;
        grid = nullptr;
    }
}

// Builds the header area: the extra grid above the title bar, the main grid below it. Both grids
// exist before the display type box is connected, since its handler shows and hides them.
void KRTDesignWidget::initHeader(QWidget *titleBar, QVBoxLayout *layout)
{
    layout->setSpacing(0);
    m_headerExView = new KRTDesignTableView(m_headerArea);
    m_headerView = new KRTDesignTableView(m_headerArea);
    auto *bar = new QHBoxLayout(titleBar);
    bar->setAlignment(Qt::AlignLeft);
    bar->setSpacing(0);
    bar->addWidget(new QLabel(tr("Header Design"), titleBar));
    bar->addSpacing(20);
    auto *label = new QLabel(tr("Display Type:"), titleBar);
    m_headerBox = new QComboBox(titleBar);
    label->setBuddy(m_headerBox);
    bar->addWidget(label);
    bar->addWidget(m_headerBox);
    bar->addStretch();
    // Filled before the connect below. The first item added to an empty box becomes its current
    // one and emits currentIndexChanged, which is no choice of the user's.
    krtdesignwidget_detail::fillDisplayBox(m_headerBox);
    connect(m_headerBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &KRTDesignWidget::headerDisplayTypeChanged);
    titleBar->setMinimumHeight(40);
    layout->addWidget(m_headerExView, 100);
    layout->addWidget(titleBar, 0, Qt::AlignLeft);
    layout->addWidget(m_headerView, 100);
    m_headerExView->hide();
    // The box starts on display type 0, which shows neither grid.
    m_headerView->hide();
}

// Builds the bar with the cell name, the fx button and the formula box, and the body grid under
// it. The bar serves whichever grid is current, not the body alone.
QWidget *KRTDesignWidget::initBody()
{
    auto *area = new QWidget(m_splitter);
    auto *layout = new QVBoxLayout(area);
    auto *bar = new QWidget(area);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    m_nameBox = new QLineEdit(bar);
    // Wide enough to read a two-letter column and a three-digit row.
    m_nameBox->setFixedSize(48, 27);
    auto *fx = new QPushButton(QStringLiteral("fx"), bar);
    fx->setObjectName(QStringLiteral("fxButton"));
    fx->setFixedSize(25, 27);
    connect(fx, &QPushButton::clicked, this, &KRTDesignWidget::onExprEditorClicked);
    // The starting text is given before textChanged is connected, so it is not taken for an edit
    // of a cell.
    m_formulaBox = new QLineEdit(tr("formula"), bar);
    m_formulaBox->setFixedHeight(27);
    // textChanged also fires for a setText from code. That is why the places that show a cell's
    // expression here block the box's signals first; otherwise the shown text would be written
    // back into the cell.
    connect(m_formulaBox, &QLineEdit::textChanged, this, &KRTDesignWidget::onExprEditTextChanged);
    // Enter and a loss of focus both end the editing. The expression is checked then, and not
    // while it is half typed.
    connect(m_formulaBox, &QLineEdit::editingFinished, this, [this] { checkCurrentExpression(); });
    barLayout->addWidget(m_nameBox);
    barLayout->addWidget(fx);
    barLayout->addWidget(m_formulaBox);
    bar->setMinimumHeight(25);
    m_bodyView = new KRTDesignTableView(area);
    // Qt emits customContextMenuRequested under this policy alone; the constructor connects it to
    // the field and macro menu.
    m_bodyView->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(bar);
    layout->addWidget(m_bodyView);
    return area;
}

// Builds the footer area as initHeader does the header one, with the extra grid above the title
// bar, but makes the area itself and returns it.
QWidget *KRTDesignWidget::initFooter()
{
    auto *area = new QWidget(m_splitter);
    auto *layout = new QVBoxLayout(area);
    layout->setSpacing(0);
    m_footerExView = new KRTDesignTableView(area);
    m_footerView = new KRTDesignTableView(area);
    auto *titleBar = new QWidget(area);
    auto *bar = new QHBoxLayout(titleBar);
    bar->setAlignment(Qt::AlignLeft);
    bar->setSpacing(0);
    bar->addWidget(new QLabel(tr("Footer Design"), titleBar));
    bar->addSpacing(20);
    auto *label = new QLabel(tr("Display Type:"), titleBar);
    m_footerBox = new QComboBox(titleBar);
    label->setBuddy(m_footerBox);
    bar->addWidget(label);
    bar->addWidget(m_footerBox);
    bar->addStretch();
    krtdesignwidget_detail::fillDisplayBox(m_footerBox);
    connect(m_footerBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &KRTDesignWidget::footerDisplayTypeChanged);
    titleBar->setMinimumHeight(40);
    layout->addWidget(m_footerExView, 100);
    layout->addWidget(titleBar, 0, Qt::AlignLeft);
    layout->addWidget(m_footerView, 100);
    m_footerExView->hide();
    m_footerView->hide();
    return area;
}

// The splitter sits in no layout, so it is sized by hand and keeps 20 pixels free at the bottom: a
// surface of 800 by 600 gives it 800 by 580.
void KRTDesignWidget::resizeEvent(QResizeEvent *event)
{
    m_splitter->setFixedSize(event->size().width(), event->size().height() - 20);
    QWidget::resizeEvent(event);
}

// Keeps the template and gives its page setting to the body grid for the page-width guide. The
// grids are not filled here; loadMetaData does that and needs this call first.
void KRTDesignWidget::setMetaData(const KRTMetaData &metaData)
{
    m_metaData = metaData;
    m_selection.setMetaData(metaData);
    KRTMetaData md = metaData;
    // A null template hands over an empty page setting, so the view does not hold on to the one of
    // the template before.
    m_bodyView->setPageSetting(md.isNull() ? KRTPageSetting() : md.pageSetting());
}

void KRTDesignWidget::setDataStore(const KRTDataStore &dataStore)
{
    m_dataStore = dataStore;
}

// Shows or hides the two page areas as a whole. Which grids appear inside them depends on the
// display types.
void KRTDesignWidget::setPageDesign(bool on)
{
    m_headerArea->setVisible(on);
    m_footerArea->setVisible(on);
}

// Groups the commands pushed up to endUndoMacro into one undo step, so the two calls must come in
// pairs. Unlike beginAction it holds back no notices.
void KRTDesignWidget::beginUndoMacro(const QString &text)
{
    m_undoStack->beginMacro(text);
}

void KRTDesignWidget::endUndoMacro()
{
    m_undoStack->endMacro();
}

// Works out the formats and options of the band's cells from their expressions before a model
// shows them. It runs while the band is loading and writes to the cells directly, so nothing lands
// on the undo stack.
void KRTDesignWidget::calculateFormat(KRTDesignMatrix matrix)
{
    bool wrap = false;
    if (!m_metaData.isNull()) {
        KRTMetaData md = m_metaData;
        wrap = md.options().items(otNumericAutoWrap).asBoolean();
    }
    const int rows = matrix.rowCount();
    const int columns = matrix.colCount();
    // Counting starts at 1 because row 0 and column 0 are the hidden lines that loadBand gives the
    // size 0.
    for (int r = 1; r < rows; ++r) {
        for (int c = 1; c < columns; ++c) {
            KRTDesignCell cell = matrix.cells(c, r);
            if (cell.isNull())
                continue;
            tryEvaluate(cell.format(), cell.exprFormat());
            tryEvaluate(cell.option(), cell.exprOption());
            const KRTDataType type = cell.dataType();
            // Set after the evaluation above, which could otherwise replace the style again.
            if (wrap && (type == 2 || type == 3))
                cell.format().setCellStyle(KRTCellStyle(1));
        }
    }
}

void KRTDesignWidget::tryEvaluate(KRTCellFormat format, KRTCellExprFormat exprFormat)
{
    evaluateFormatItems(format, exprFormat);
}

void KRTDesignWidget::tryEvaluate(KRTCellOption option, KRTCellExprOption exprOption)
{
    evaluateOptionItems(option, exprOption);
}

// Puts a band's matrix into a grid. The order matters: forget the undo history, cut the signals,
// evaluate the formats, swap the model, set the sizes, and connect again last. The stack is shared
// by the five grids, so loading one band drops the undo steps of the others as well. Returns
// false, with nothing changed, when there is no template.
bool KRTDesignWidget::loadBand(Grid &grid, KRTDesignMatrix matrix)
{
    if (m_metaData.isNull())
        return false;
    // The old model and the commands on the stack point at the wrapper being replaced.
    m_undoStack->clear();
    // Cut before the swap, so that neither the new selection model nor the sizes set below reach
    // the handlers while the grid is between two models.
    for (const QMetaObject::Connection &c : qAsConst(grid.connections))
        disconnect(c);
    grid.connections.clear();
    calculateFormat(matrix);
    // The old pair is kept until the view has the new model, so the view does not point at a
    // deleted one in between.
    KRTDesignDataSourceModel *oldModel = grid.model;
    KRTDesignMatrix *oldMatrix = grid.matrix;
    // The model gets a pointer to this wrapper, so it has to live on the heap for as long as the
    // model does; the grid record owns it.
    grid.matrix = new KRTDesignMatrix(matrix);
    grid.model = new KRTDesignDataSourceModel(this);
    grid.model->setDesignMatrix(grid.matrix, m_undoStack);
    // A table's column 1 carries the expressions the report generates for its rows, and the
    // report never shows it.
    if (&grid == m_grids[0]) {
        KRTDetailBand detail = m_metaData.detailBand();
        if (!detail.isNull() && detail.count() > 0 && detail.item(0).reportItemType() == ritTable)
            grid.model->setReservedColumn(1);
    }
    grid.view->setModel(grid.model);
    // After a reload the grid counts as current again once it gains the focus. A first load, with
    // no old model, keeps the mark as it is.
    if (m_lastActive == grid.view && oldModel)
        m_lastActive = nullptr;
    delete oldModel;
    delete oldMatrix;
    grid.view->setEnabled(true);
    grid.view->setIsCustomStyle(true);
    grid.view->setGridLineColor(QColor(0, 0, 0, 255));
    for (int c = 0; c < matrix.colCount(); ++c)
        grid.view->setColumnWidth(c, c == 0 ? 0 : matrix.colWidths(c));
    for (int r = 0; r < matrix.rowCount(); ++r)
        grid.view->setRowHeight(r, r == 0 ? 0 : matrix.rowHeights(r), true);
    grid.view->setCloseEditorOnFocusOut(true);
    // The mouse events of a header go to its viewport, so that is where a border drag can be
    // followed. Installing the same filter again on a reload does not double it: Qt keeps one
    // entry per filter object.
    grid.view->horizontalHeader()->viewport()->installEventFilter(this);
    grid.view->verticalHeader()->viewport()->installEventFilter(this);
    // A drag still noted for this grid holds sizes of the old model and must not be recorded on
    // the new one.
    if (m_drag.grid == &grid)
        m_drag = Drag();
    bindGrid(grid);
    return true;
}

// Connects a freshly loaded grid and notes the connections for the next load. It has to run after
// setModel, because the selection model connected here comes with the model. The lambdas hold the
// address of the grid record, which stays the same until the widget is destroyed.
void KRTDesignWidget::bindGrid(Grid &grid)
{
    KRTDesignTableView *v = grid.view;
    Grid *g = &grid;
    auto &cs = grid.connections;
    const bool body = g == m_grids[0];
    cs << connect(v->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, g](int index) {
        headerClicked(g->columnKind, -1, index, dstColumn, g->extension);
    });
    cs << connect(v->verticalHeader(), &QHeaderView::sectionClicked, this, [this, g](int index) {
        headerClicked(g->rowKind, index, -1, dstRow, g->extension);
    });
    // Both headers report to resized, which tells a drag under way from a finished change of size.
    cs << connect(v->horizontalHeader(), &QHeaderView::sectionResized, this,
                  [this, g](int i, int o, int n) { resized(*g, Qt::Horizontal, i, o, n); });
    cs << connect(v->verticalHeader(), &QHeaderView::sectionResized, this,
                  [this, g](int i, int o, int n) { resized(*g, Qt::Vertical, i, o, n); });
    cs << connect(v->selectionModel(), &QItemSelectionModel::currentChanged, this,
                  [this, g](const QModelIndex &current, const QModelIndex &) { currentChangedIn(*g, current); });
    // A click makes its cell current before Qt selects it: the window reads the cells again
    // once the selection follows.
    cs << connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, g] {
        if (m_lastActive == g->view && g->view->currentIndex().isValid())
            notifyMainWindow(dstCell);
    });
    cs << connect(grid.model, &QAbstractItemModel::dataChanged, this,
                  [this](const QModelIndex &a, const QModelIndex &b) { onDataChanged(a, b); });
    if (body) {
        // The three select-all slots do the same today; the branch picks the one of the band the
        // grid belongs to.
        cs << connect(v, &KRTDesignTableView::selectAllClicked, this, &KRTDesignWidget::onSelectBodyAllClicked);
    } else if (g == m_grids[1] || g == m_grids[2]) {
        cs << connect(v, &KRTDesignTableView::selectAllClicked, this, &KRTDesignWidget::onSelectHeaderAllClicked);
    } else {
        cs << connect(v, &KRTDesignTableView::selectAllClicked, this, &KRTDesignWidget::onSelectFooterAllClicked);
    }
}

// Shows the template that setMetaData stored. The page bands come in through the display type
// boxes, whose handlers load them; the body is loaded directly. Returns false without a template
// or when the body cannot be loaded.
bool KRTDesignWidget::loadMetaData()
{
    if (m_metaData.isNull())
        return false;
    KRTMetaData md = m_metaData;
    const int header = m_headerBox->findData(int(md.pageBands().pageHeader().displayType()));
    // findData answers -1 for a type the box does not list, and the box then stays as it is.
    // Moving the box runs headerDisplayTypeChanged, which shows and loads the grids.
    if (header >= 0 && header != m_headerBox->currentIndex())
        m_headerBox->setCurrentIndex(header);
    const int footer = m_footerBox->findData(int(md.pageBands().pageFooter().displayType()));
    if (footer >= 0 && footer != m_footerBox->currentIndex())
        m_footerBox->setCurrentIndex(footer);
    if (!loadBand(*m_grids[0], md.detailBand().designMatrix()))
        return false;
    // Gives the formula bar a grid to work on at once: the focus event makes the body the last
    // active grid.
    m_bodyView->setFocus();
    return true;
}

// This loader and the three below differ in the grid they fill. A null band is turned away here
// because loadBand would ask its matrix for rows and columns.
bool KRTDesignWidget::loadHeaderMetaData(KRTPageBand band)
{
    return !band.isNull() && loadBand(*m_grids[1], band.designMatrix());
}

bool KRTDesignWidget::loadHeaderExMetaData(KRTPageBand band)
{
    return !band.isNull() && loadBand(*m_grids[2], band.designMatrix());
}

bool KRTDesignWidget::loadFooterMetaData(KRTPageBand band)
{
    return !band.isNull() && loadBand(*m_grids[3], band.designMatrix());
}

bool KRTDesignWidget::loadFooterExMetaData(KRTPageBand band)
{
    return !band.isNull() && loadBand(*m_grids[4], band.designMatrix());
}

// Shows the header grids a display type needs, stores the type in the template and loads the
// bands. Type 1 uses the main grid, types 2 and 3 both, type 4 the extra grid alone, and type 0
// neither. The change of type goes straight into the template and is no undo step.
void KRTDesignWidget::headerDisplayTypeChanged(int index)
{
    const QVariant data = m_headerBox->itemData(index);
    const int type = data.isValid() ? data.toInt() : -1;
    // An index of -1, a box without a choice, has no item data and ends up as type -1, which is
    // turned away here.
    if (type < 0 || type > 4 || m_metaData.isNull())
        return;
    m_headerView->setVisible(type >= 1 && type <= 3);
    m_headerExView->setVisible(type >= 2);
    KRTMetaData md = m_metaData;
    KRTPageBandGroup group = md.pageBands().pageHeader();
    group.setDisplayType(KRTPageDisplayType(type));
    switch (type) {
    case 1:
        loadHeaderMetaData(group.pageBand(pbtSamePage));
        break;
    case 2:
        // Odd pages are designed in the main grid and even pages in the extra one. In type 3 the
        // main grid holds the other pages and the extra grid the first page.
        loadHeaderMetaData(group.pageBand(pbtOddPage));
        loadHeaderExMetaData(group.pageBand(pbtEvenPage));
        break;
    case 3:
        loadHeaderMetaData(group.pageBand(pbtOthersPage));
        loadHeaderExMetaData(group.pageBand(pbtFirstPage));
        break;
    case 4:
        // The single band goes to the extra grid, the one setVisible leaves showing for type 4.
        loadHeaderExMetaData(group.pageBand(pbtFirstPage));
        break;
    default:
        break;
    }
}

// The footer's counterpart of headerDisplayTypeChanged. The difference lies in type 4: the single
// footer band is edited in the main grid, while the single header band is edited in the extra one.
// The visibility and the load call must agree on this.
void KRTDesignWidget::footerDisplayTypeChanged(int index)
{
    const QVariant data = m_footerBox->itemData(index);
    const int type = data.isValid() ? data.toInt() : -1;
    if (type < 0 || type > 4 || m_metaData.isNull())
        return;
    m_footerView->setVisible(type >= 1);
    m_footerExView->setVisible(type == 2 || type == 3);
    KRTMetaData md = m_metaData;
    KRTPageBandGroup group = md.pageBands().pageFooter();
    group.setDisplayType(KRTPageDisplayType(type));
    switch (type) {
    case 1:
        loadFooterMetaData(group.pageBand(pbtSamePage));
        break;
    case 2:
        loadFooterMetaData(group.pageBand(pbtOddPage));
        loadFooterExMetaData(group.pageBand(pbtEvenPage));
        break;
    case 3:
        loadFooterExMetaData(group.pageBand(pbtFirstPage));
        loadFooterMetaData(group.pageBand(pbtOthersPage));
        break;
    case 4:
        loadFooterMetaData(group.pageBand(pbtFirstPage));
        break;
    default:
        break;
    }
}

// Finds the grid record of a view. Objects that are no grid, such as the header viewports that
// share the event filter, and a null pointer give null.
KRTDesignWidget::Grid *KRTDesignWidget::gridOf(QObject *view) const
{
    for (Grid *g : m_grids)
        if (g && g->view == view)
            return g;
    return nullptr;
}

// Watches the grids for focus and for the copy and paste keys, and the header viewports for the
// start and end of a border drag. Only the two handled keys are swallowed; the mouse events go on,
// so the headers still do their own resizing.
bool KRTDesignWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (Grid *g = gridOf(watched)) {
        if (event->type() == QEvent::FocusIn) {
            // Remembered so that the formula bar, a toolbar or the find dialog can still work on
            // this grid after it has lost the focus to them.
            m_lastActive = g->view;
        } else if (event->type() == QEvent::KeyPress) {
            // The grid's own copy would put a plain text on the clipboard that paste cannot place.
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Copy)) {
                copy();
                return true;
            }
            if (key->matches(QKeySequence::Paste)) {
                paste();
                return true;
            }
        }
    }
    // A border drag of a header is one edit: recorded once, when the button is let go.
    if (event->type() == QEvent::MouseButtonPress) {
        // From here until the release, resized gathers the steps of this header instead of
        // recording them.
        for (Grid *g : m_grids)
            for (QHeaderView *h : {g->view->horizontalHeader(), g->view->verticalHeader()})
                if (watched == h->viewport())
                    m_dragHeader = h;
    } else if (event->type() == QEvent::MouseButtonRelease && m_dragHeader && watched == m_dragHeader->viewport()) {
        // Cleared before resized is called, which would otherwise take the call for one more step
        // of the drag and record nothing.
        m_dragHeader = nullptr;
        if (m_drag.grid) {
            // A press without a change of size leaves no grid in m_drag, and then nothing is
            // replayed.
            const Drag d = m_drag;
            m_drag = Drag();
            resized(*d.grid, d.orientation, d.index, d.oldSize, d.newSize);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Turns header resizes into undoable edits. During a drag it keeps the first old size and the
// latest new one. A column dragged from 60 over 70 to 85 reports 60 to 70 and 70 to 85; m_drag
// ends as 60 to 85, and the release in eventFilter sends that here again to be recorded as one
// step.
void KRTDesignWidget::resized(Grid &grid, Qt::Orientation orientation, int index, int oldSize, int newSize)
{
    if (!grid.model)
        return;
    QHeaderView *header = orientation == Qt::Horizontal ? grid.view->horizontalHeader() : grid.view->verticalHeader();
    if (m_dragHeader == header) {
        // A step for another line or grid starts a new note, so old and new size belong to the
        // same line.
        if (m_drag.grid != &grid || m_drag.index != index)
            m_drag = Drag{&grid, orientation, index, oldSize, newSize};
        m_drag.newSize = newSize;
        return;
    }
    // A line dragged away and back to its first size leaves no undo step.
    if (oldSize == newSize)
        return;
    // The two flags are off while the surface sets sizes itself, as in setWidth or
    // currentChangedIn; those changes are recorded elsewhere or are no edits.
    if (orientation == Qt::Horizontal && m_recordColumnWidth)
        grid.model->setColWidth(index, oldSize, newSize, true);
    else if (orientation == Qt::Vertical && m_recordRowHeight)
        grid.model->setRowHeight(index, oldSize, newSize, true);
}

// Sets a column width from code. The view is changed with recording off and the model records the
// change afterwards, so there is one undo step and not two. A grid without a loaded band ignores
// the call.
void KRTDesignWidget::setWidth(Grid &grid, int column, int width)
{
    if (!grid.model || !grid.matrix)
        return;
    // The old size comes from the matrix, as undo needs the template's value. The hidden column 0
    // counts as 0 wide, as loadBand shows it.
    const int old = column == 0 ? 0 : grid.matrix->colWidths(column);
    // The resize slot stays quiet: this call records the change itself.
    const bool record = m_recordColumnWidth;
    m_recordColumnWidth = false;
    grid.view->setColumnWidth(column, width);
    m_recordColumnWidth = record;
    grid.model->setColWidth(column, old, width, true);
}

// Works as setWidth does, with the row's own recording flag.
void KRTDesignWidget::setHeight(Grid &grid, int row, int height)
{
    if (!grid.model || !grid.matrix)
        return;
    const int old = row == 0 ? 0 : grid.matrix->rowHeights(row);
    const bool record = m_recordRowHeight;
    m_recordRowHeight = false;
    grid.view->setRowHeight(row, height, true);
    m_recordRowHeight = record;
    grid.model->setRowHeight(row, old, height, true);
}

// These ten setters differ in the grid index, in the order fixed by the constructor: 0 body, 1
// header, 2 extra header, 3 footer, 4 extra footer.
void KRTDesignWidget::setBodyColunmWidth(int column, int width) { setWidth(*m_grids[0], column, width); }
void KRTDesignWidget::setHeaderColunmWidth(int column, int width) { setWidth(*m_grids[1], column, width); }
void KRTDesignWidget::setHeaderExColunmWidth(int column, int width) { setWidth(*m_grids[2], column, width); }
void KRTDesignWidget::setFooterColunmWidth(int column, int width) { setWidth(*m_grids[3], column, width); }
void KRTDesignWidget::setFooterExColunmWidth(int column, int width) { setWidth(*m_grids[4], column, width); }
void KRTDesignWidget::setBodyRowHeight(int row, int height) { setHeight(*m_grids[0], row, height); }
void KRTDesignWidget::setHeaderRowHeight(int row, int height) { setHeight(*m_grids[1], row, height); }
void KRTDesignWidget::setHeaderExRowHeight(int row, int height) { setHeight(*m_grids[2], row, height); }
void KRTDesignWidget::setFooterRowHeight(int row, int height) { setHeight(*m_grids[3], row, height); }
void KRTDesignWidget::setFooterExRowHeight(int row, int height) { setHeight(*m_grids[4], row, height); }

void KRTDesignWidget::onBodyHHeaderResized(int i, int o, int n) { resized(*m_grids[0], Qt::Horizontal, i, o, n); }
void KRTDesignWidget::onBodyVHeaderResized(int i, int o, int n) { resized(*m_grids[0], Qt::Vertical, i, o, n); }
void KRTDesignWidget::onHeaderHHeaderResized(int i, int o, int n) { resized(*m_grids[1], Qt::Horizontal, i, o, n); }
void KRTDesignWidget::onHeaderVHeaderResized(int i, int o, int n) { resized(*m_grids[1], Qt::Vertical, i, o, n); }
void KRTDesignWidget::onHeaderExHHeaderResized(int i, int o, int n) { resized(*m_grids[2], Qt::Horizontal, i, o, n); }
void KRTDesignWidget::onHeaderExVHeaderResized(int i, int o, int n) { resized(*m_grids[2], Qt::Vertical, i, o, n); }
void KRTDesignWidget::onFooterHHeaderResized(int i, int o, int n) { resized(*m_grids[3], Qt::Horizontal, i, o, n); }
void KRTDesignWidget::onFooterVHeaderResized(int i, int o, int n) { resized(*m_grids[3], Qt::Vertical, i, o, n); }
void KRTDesignWidget::onFooterExHHeaderResized(int i, int o, int n) { resized(*m_grids[4], Qt::Horizontal, i, o, n); }
void KRTDesignWidget::onFooterExVHeaderResized(int i, int o, int n) { resized(*m_grids[4], Qt::Vertical, i, o, n); }

// Handles a click on a header section or the select-all corner. The caller passes -1 for the
// direction that has no line. The selection is set before the window is told, so a window that
// reads it in answer finds the new one.
void KRTDesignWidget::headerClicked(KRTReportDesignSelectType type, int row, int column, KRTDesignSelectType reported,
                                    bool extension)
{
    m_selection.setSelectType(type, row, column, extension);
    notifyMainWindow(reported);
}

void KRTDesignWidget::onBodyHHeaderClicked(int index) { headerClicked(rdstDetailColumn, -1, index, dstColumn); }
void KRTDesignWidget::onBodyVHeaderClicked(int index) { headerClicked(rdstDetailRow, index, -1, dstRow); }
void KRTDesignWidget::onHeaderHHeaderClicked(int index) { headerClicked(rdstHeaderColumn, -1, index, dstColumn); }
void KRTDesignWidget::onHeaderVHeaderClicked(int index) { headerClicked(rdstHeaderRow, index, -1, dstRow); }
void KRTDesignWidget::onFooterHHeaderClicked(int index) { headerClicked(rdstFooterColumn, -1, index, dstColumn); }
void KRTDesignWidget::onFooterVHeaderClicked(int index) { headerClicked(rdstFooterRow, index, -1, dstRow); }
// Selecting the cells of a whole band is reported as the report itself, whichever band it was.
void KRTDesignWidget::onSelectBodyAllClicked() { headerClicked(rdstReport, -1, -1, dstAll); }
void KRTDesignWidget::onSelectHeaderAllClicked() { headerClicked(rdstReport, -1, -1, dstAll); }
void KRTDesignWidget::onSelectFooterAllClicked() { headerClicked(rdstReport, -1, -1, dstAll); }

QWidget *KRTDesignWidget::designerWindow() const { return designerWindowOf(this); }

// Walks up the parents and matches the class name through Qt's meta-object, so the window type
// need not be known here. The search starts above the widget, which is itself not considered; null
// means no such window, or no widget.
QWidget *KRTDesignWidget::designerWindowOf(const QWidget *widget)
{
    // The window may sit at any depth above the widget (docks, splitters, tabs).
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (w->inherits("KRTDesignerBaseWindow"))
            return w;
    return nullptr;
}

// Tells the designer window what was selected or edited so that it can refresh its panels. Outside
// such a window, or while resetView has switched m_notifyDesigner off, it does nothing.
void KRTDesignWidget::notifyMainWindow(KRTDesignSelectType type)
{
    QWidget *window = designerWindow();
    if (!window || !m_notifyDesigner)
        return;
    // The base window has no meta-object of its own, so its callbacks are reached by a cross
    // cast; a window that is none may offer them as slots.
    if (auto *designer = dynamic_cast<KRTDesignerBaseWindow *>(window)) {
        designer->updatePropertieDock(type);
        // The font and cell style bars show one cell's format, so a row, column or report
        // selection leaves them alone.
        if (type == dstCell) {
            designer->updateFontPropertieBar();
            designer->updateCellStyleBar();
        }
        return;
    }
    // Called by name: the window's slot must take the type as an int for Qt to find it. A window
    // without the slot is left as it is.
    QMetaObject::invokeMethod(window, "updatePropertieDock", Q_ARG(int, int(type)));
    if (type == dstCell) {
        QMetaObject::invokeMethod(window, "updateFontPropertieBar");
        QMetaObject::invokeMethod(window, "updateCellStyleBar");
    }
}

// The grid that edits apply to: one with the focus, or the last active one while the focus is in
// the formula bar or a dialog. If both marks fall on different grids, the order of the list
// decides, with the body first.
KRTDesignTableView *KRTDesignWidget::currentView() const
{
    KRTDesignTableView *order[5] = {m_bodyView, m_footerView, m_headerView, m_headerExView, m_footerExView};
    // With one view still missing there is no current grid, so an early call during construction
    // gets null.
    for (KRTDesignTableView *v : order) {
        if (!v)
            return nullptr;
    }
    for (KRTDesignTableView *v : order)
        if (v->hasFocus() || v == m_lastActive)
            return v;
    return nullptr;
}

// Null when no grid is current or the current one has no band loaded yet; callers test for it.
KRTDesignDataSourceModel *KRTDesignWidget::currentModel() const
{
    KRTDesignTableView *v = currentView();
    Grid *g = v ? gridOf(v) : nullptr;
    return g ? g->model : nullptr;
}

QModelIndex KRTDesignWidget::currentIndex() const
{
    KRTDesignTableView *v = currentView();
    return v ? v->currentIndex() : QModelIndex();
}

// The cell behind the current index. The model's designCell answers a position inside a merged
// area with the area's master, while its cell gives the cell at the position itself; the code
// further down depends on the difference.
KRTDesignCell KRTDesignWidget::currentCell() const
{
    KRTDesignDataSourceModel *m = currentModel();
    const QModelIndex at = currentIndex();
    if (!m || !at.isValid())
        return KRTDesignCell();
    return m->designCell(at.column(), at.row());
}

// Follows the current cell of a grid: makes the grid the active one, then fills the formula and
// name boxes, tells the window and puts the line's sizes in the view in step with the model.
void KRTDesignWidget::currentChangedIn(Grid &grid, const QModelIndex &current)
{
    m_lastActive = grid.view;
    if (!grid.model || !current.isValid())
        return;
    KRTDesignCell cell = grid.model->designCell(current.column(), current.row());
    if (cell.isNull())
        return;
    // With its signals on, the box would send the text through onExprEditTextChanged and write it
    // into the cell just entered.
    const QSignalBlocker quiet(m_formulaBox);
    m_formulaBox->setText(krt::delQuoteAddEqual(cell.valueExpr()));
    // A table's own column carries expressions the report generates, so they can be read here but
    // not typed over.
    m_formulaBox->setReadOnly(grid.model->isReservedColumn(current.column()));
    m_nameBox->setText(QStringLiteral("%1%2").arg(QChar(ushort(cell.col() + 64))).arg(cell.row()));
    notifyMainWindow(dstCell);
    const bool recordW = m_recordColumnWidth;
    const bool recordH = m_recordRowHeight;
    // The sizes set below come from the model. With recording on, sectionResized would take them
    // for edits and put them on the undo stack.
    m_recordColumnWidth = m_recordRowHeight = false;
    grid.view->setColumnWidth(current.column(), grid.model->colWidth(current.column()));
    grid.view->setRowHeight(current.row(), grid.model->rowHeight(current.row()), true);
    m_recordColumnWidth = recordW;
    m_recordRowHeight = recordH;
}

void KRTDesignWidget::onBodyCurrentChanged(const QModelIndex &c, const QModelIndex &)
{
    currentChangedIn(*m_grids[0], c);
}
void KRTDesignWidget::onHeaderCurrentChanged(const QModelIndex &c, const QModelIndex &)
{
    currentChangedIn(*m_grids[1], c);
}
void KRTDesignWidget::onHeaderExCurrentChanged(const QModelIndex &c, const QModelIndex &)
{
    currentChangedIn(*m_grids[2], c);
}
void KRTDesignWidget::onFooterCurrentChanged(const QModelIndex &c, const QModelIndex &)
{
    currentChangedIn(*m_grids[3], c);
}
void KRTDesignWidget::onFooterExCurrentChanged(const QModelIndex &c, const QModelIndex &)
{
    currentChangedIn(*m_grids[4], c);
}

// Runs the update of the current cell for whichever grid is active; resetView calls it directly,
// without a signal from a selection model.
void KRTDesignWidget::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(previous)
    if (Grid *g = gridOf(currentView()))
        currentChangedIn(*g, current);
}

// Compiles the current cell's expression to find errors, and shows one in a message box. False
// means an error was shown; true also covers the cases with nothing to check: no template, no
// cell, or a plain text without a leading equals sign.
bool KRTDesignWidget::checkCurrentExpression()
{
    KRTDesignDataSourceModel *m = currentModel();
    const QModelIndex at = currentIndex();
    if (!m || !at.isValid() || m_metaData.isNull())
        return true;
    KRTDesignCell cell = m->designCell(at.column(), at.row());
    if (cell.isNull())
        return true;
    const QString text = krt::delQuoteAddEqual(cell.valueExpr());
    // While the message box of an earlier check is open a second check is skipped. The box takes
    // the focus from the formula bar, which ends the editing and would start the check over.
    if (!text.startsWith(QLatin1Char('=')) || m_checking)
        return true;
    // The user's text: the engine's error goes to the message box, never out of the slot.
    try {
        KRTMetaData md = m_metaData;
        KRTExprParser parser = krtEngine().createExprParser();
        parser.setMetaData(md);
        if (!m_dataStore.isNull())
            parser.setDataStore(m_dataStore);
        parser.setParameters(md.metaParameters());
        parser.setDesignMatrix(*m->designMatrix());
        parser.setDesignCell(cell);
        // Compiled as the report compiler does, so the error names the cell as a run's would.
        parser.setDesignExpr(text.mid(1));
        // Compiled for its errors alone; the result is not used. The text goes in without its
        // equals sign, so =1+2 is compiled as 1+2.
        parser.compile();
    } catch (const KVNException &e) {
        // Set back when the scope is left, however the message box ends.
        const QScopedValueRollback<bool> showing(m_checking, true);
        showError(e.message(), this);
        return false;
    }
    return true;
}

// Answers the models' change notices: checks the current cell's expression if it was touched and
// brings the formula bar up to date. During an action it stays quiet, and endAction does the
// update.
void KRTDesignWidget::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // A clipboard action over many cells refreshes the display once, when it ends.
    if (m_actionDepth > 0)
        return;
    // An undone block of cells comes as one notice over its rectangle.
    const QAbstractItemModel *model = topLeft.model();
    bool gathered = false;
    // Tells whether the sending model is just now releasing one notice for many held edits. That
    // decides how the rectangle below is read.
    for (const Grid *g : m_grids)
        if (g->model && g->model == model)
            gathered = g->model->sendingHeldNotice();
    // An ordinary notice concerns its top-left cell. A gathered one concerns its rectangle: with a
    // notice over rows 2 to 3 and columns 2 to 3, a current cell at row 3, column 3 counts as
    // touched although the notice starts at row 2, column 2.
    const auto covers = [&](const QModelIndex &at) {
        if (!gathered)
            return at == topLeft;
        return at.isValid() && at.model() == model && at.row() >= topLeft.row() && at.row() <= bottomRight.row()
               && at.column() >= topLeft.column() && at.column() <= bottomRight.column();
    };
    if (!m_typing && covers(currentIndex()))
        checkCurrentExpression();
    // Keep the formula bar on the edited cell's stored expression.
    KRTDesignTableView *v = currentView();
    if (!v || !covers(v->currentIndex()))
        return;
    // Read afresh from the model, since an index inside a merged area shows the master's
    // expression.
    KRTDesignCell cell = currentCell();
    if (cell.isNull())
        return;
    const QSignalBlocker quiet(m_formulaBox);
    m_formulaBox->setText(krt::delQuoteAddEqual(cell.valueExpr()));
    notifyMainWindow(dstCell);
}

void KRTDesignWidget::cellMoveDirection(bool isAllowMoveUp, bool isAllowMoveLeft)
{
    Q_EMIT moveUpRow(isAllowMoveUp);
    Q_EMIT moveLeftColumn(isAllowMoveLeft);
}

// Repaints the loaded grids without reading sizes or merged areas again; for those, refreshGrids
// calls the view's own updateAll.
void KRTDesignWidget::updateAll()
{
    for (Grid *g : m_grids)
        if (g->model)
            g->view->viewport()->update();
}

// Writes the formula bar's text into the current cell with each change. The focus is in the box
// then, so the cell is found through the last active grid.
void KRTDesignWidget::onExprEditTextChanged(const QString &strValue)
{
    KRTDesignDataSourceModel *m = currentModel();
    const QModelIndex at = currentIndex();
    if (!m || !at.isValid())
        return;
    // Tells onDataChanged that the edit comes from typing, so a half-written expression raises no
    // message box. The check follows when the editing ends.
    m_typing = true;
    m->setData(at, strValue, Qt::EditRole);
    m_typing = false;
    updateAll();
}

void KRTDesignWidget::onExprEditorClicked()
{
    initExprDesignWindow();
}

// Opens the expression editor on the current cell. The cell's own editor is committed first, so
// the expression read below already holds what was typed there.
void KRTDesignWidget::initExprDesignWindow()
{
    const QModelIndex at = currentIndex();
    if (!at.isValid())
        return;
    // The cell's own editor would write its text over the editor's result when it closes.
    currentView()->commitEditor();
    auto *window = new KRTExprDesignWindow(this, windowFlags() | Qt::Window);
    m_exprWindow = window;
    KRTMetaData md = m_metaData;
    // The index goes along because the window outlives this call: the cell is fixed now, whatever
    // becomes current later.
    window->initialize(krt::delQuoteAddEqual(currentCell().valueExpr()), m_dataStore,
                       md.isNull() ? KRTParameters() : md.metaParameters(), at);
    window->resize(780, 560);
    window->setWindowFlags(windowFlags() | Qt::Window);
    // Set before show, as Qt applies a change of modality to a visible window only once it is
    // shown anew. show returns at once; the application's other windows are blocked, but this
    // function does not wait.
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}

// Adds a field or macro to the current cell. The insertion must begin with an equals sign. An
// empty cell takes it whole; an expression takes it without the sign, so =1+ and =@X become =1+@X;
// a plain text gets it appended as it is, so abc and =T.F become abc=T.F.
void KRTDesignWidget::insertIntoCurrentCell(const QString &insertion)
{
    KRTDesignTableView *v = currentView();
    KRTDesignDataSourceModel *m = currentModel();
    const QModelIndex at = currentIndex();
    if (!v || !m || !at.isValid())
        return;
    // An editor left open would write its older text over the insertion when it closes.
    v->discardEditor();
    KRTDesignCell cell = m->designCell(at.column(), at.row());
    if (cell.isNull())
        return;
    // Read after the editor was closed, so the insertion joins the stored text and not what was
    // typed in the editor.
    const QString old = krt::delQuoteAddEqual(cell.valueExpr());
    QString text;
    if (old.isEmpty())
        text = insertion;
    else if (old.startsWith(QLatin1Char('=')))
        text = old + insertion.mid(1);
    else
        text = old + insertion;
    // Addressed by the cell's own column and row, which inside a merged area are the master's and
    // not those of the index.
    m->setCellValue(cell.col(), cell.row(), dcaValueExpr, text, true);
    const QSignalBlocker quiet(m_formulaBox);
    m_formulaBox->setText(krt::delQuoteAddEqual(m->designCell(at.column(), at.row()).valueExpr()));
    notifyMainWindow(dstCell);
}

void KRTDesignWidget::onClickRightMouseMenuMarco(QAction *action)
{
    if (action)
        insertIntoCurrentCell(QStringLiteral("=@") + action->text());
}

// The table name is the title of the submenu that owns the action, as onBodyRightMouseClick builds
// it. Field F in the submenu T inserts =T.F.
void KRTDesignWidget::onClickRightMouseMenuField(QAction *action)
{
    if (!action)
        return;
    auto *menu = qobject_cast<QMenu *>(action->parent());
    const QString table = menu ? menu->title() : QString();
    insertIntoCurrentCell(QStringLiteral("=") + table + QLatin1Char('.') + action->text());
}

namespace krtdesignwidget_detail {

// These texts are menu entries and expression parts at once: the chosen entry is written into the
// cell behind =@. A changed text changes what is written into templates.
const char *const kMacroNames[] = {"当前值", "显示值", "行号", "列号", "可见行号", "行可见", "列可见", "设计行", "设计列",
                                   "自动行级别", "主格行级别", "序号", "列表序号", "是最后单元格", "树型汇总", "总页数", "页码"};

// The merged area a cell lies in, read from the matrix (the grid's own spans follow it only
// after a refresh).
bool areaAt(KRTDesignDataSourceModel *model, int column, int row, KSpan &area)
{
    // Asked through designCell, so a position in the middle of an area leads to the master, whose
    // spans describe the whole of it.
    KRTDesignCell master = model->designCell(column, row);
    if (master.isNull())
        return false;
    // A single cell is no area; the caller's rectangle is then left untouched and must not be
    // read.
    const int columns = master.colSpan(), rows = master.rowSpan();
    if (columns <= 1 && rows <= 1)
        return false;
    // Both ends are inclusive: a master in column 2 spanning 3 columns gives left 2 and right 2 +
    // 3 - 1 = 4.
    area.left = master.col();
    area.top = master.row();
    area.right = area.left + columns - 1;
    area.bottom = area.top + rows - 1;
    return area.contains(column, row);
}

bool isCovered(KRTDesignDataSourceModel *model, int column, int row)
{
    // Asks for the cell at the position itself. designCell would answer with the master and hide
    // that the position is covered.
    KRTDesignCell c = model->cell(column, row);
    return !c.isNull() && c.isMerged();
}

// Whether a merge of the rectangle would cut through a merged area: its undo could then not
// stand that area again, whose master lies outside.
bool cutsAnArea(KRTDesignDataSourceModel *model, int left, int top, int right, int bottom)
{
    for (int c = left; c <= right; ++c)
        for (int r = top; r <= bottom; ++r) {
            // An area that lies wholly inside the rectangle may be merged over. One that reaches
            // out of it is cut: for columns 2 to 3, an area over columns 3 to 4 has its right edge
            // at 4, past 3.
            KSpan area;
            if (areaAt(model, c, r, area)
                && (area.left < left || area.top < top || area.right > right || area.bottom > bottom))
                return true;
        }
    return false;
}

// Tells whether a command changes lines, merges or sizes, so that the grids must take their
// geometry anew and a repaint will not do. Children are searched too: a macro or a line delete is
// no KRTDesignCommand itself, but holds some.
bool structuralCommand(const QUndoCommand *command)
{
    if (!command)
        return false;
    // Compared by type, not cast: an undone block asks this of thousands of children.
    if (typeid(*command) == typeid(KRTDesignCommand)) {
        const auto *design = static_cast<const KRTDesignCommand *>(command);
        // The first record stands for the command. The range test relies on the enum keeping the
        // kinds from dckInsertColumn to dckSplit together; dckResize lies outside it and is named
        // on its own.
        const int kind = design->records().isEmpty() ? 0 : design->records().first().kind;
        if ((kind >= dckInsertColumn && kind <= dckSplit) || kind == dckResize)
            return true;
    }
    // A macro: the paste's merges sit among its children.
    for (int i = 0; i < command->childCount(); ++i)
        if (structuralCommand(command->child(i)))
            return true;
    return false;
}

// The text of the stored expression with the matched parts replaced, as the cell's editor shows it.
QString partlyReplaced(const QString &stored, const QString &find, const QString &replacement, Qt::CaseSensitivity cs)
{
    // The replacement works on the text between the stored quotes, so a search for a quote cannot
    // take the enclosing ones away; they are put back afterwards.
    const QChar quote(QLatin1Char('\''));
    const bool leading = stored.startsWith(quote);
    QString body = krt::dequotedString(stored, '\'');
    // A stored text of one lone quote counts as the leading one and not as both, or it would come
    // back doubled.
    const bool trailing = leading ? stored.size() >= 2 && stored.endsWith(quote) : stored.endsWith(quote);
    body.replace(find, replacement, cs);
    QString rebuilt = body;
    if (leading)
        rebuilt.prepend(quote);
    if (trailing)
        rebuilt.append(quote);
    return krt::delQuoteAddEqual(rebuilt);
}

} // namespace krtdesignwidget_detail

// A paste's copy of a source cell's expression format into its target, undone as the rest of it.
class KRTDesignFormatCopyCommand : public QUndoCommand {
public:
    // Keeps the position and the texts, not a cell, so the cell is looked up anew at undo or redo.
    // Other commands on the stack may have removed and restored it meanwhile.
    KRTDesignFormatCopyCommand(KRTDesignDataSourceModel *model, int column, int row, const QStringList &before,
                               const QStringList &after)
        : m_model(model), m_column(column), m_row(row), m_before(before), m_after(after)
    {
    }
    // mergeWith is not overridden and the base version answers false, so two commands with this id
    // remain separate.
    int id() const override { return 0x4b52; }
    void redo() override { apply(m_after); }
    void undo() override { apply(m_before); }

    // One text per format item, in the order of the enum. apply uses the item's number as the
    // position in the list, which holds as long as the enum starts at ftAllowRePrint with 0.
    static QStringList items(KRTCellExprFormat format)
    {
        QStringList texts;
        for (int i = ftAllowRePrint; i <= ftVertAlignment; ++i)
            texts << format.expr(KRTFormatType(i));
        return texts;
    }

private:
    void apply(const QStringList &texts)
    {
        KRTDesignCell c = m_model->cell(m_column, m_row);
        if (c.isNull())
            return;
        KRTCellExprFormat format = c.exprFormat();
        if (format.isNull())
            return;
        for (int i = ftAllowRePrint; i <= ftVertAlignment && i < texts.size(); ++i)
            format.setExpr(KRTFormatType(i), texts.at(i));
        // The evaluated format is a result of the expressions and has to be worked out again, or
        // the cell would go on showing the old one.
        evaluateFormatItems(c.format(), format);
        const QModelIndex at = m_model->index(m_row, m_column);
        Q_EMIT m_model->dataChanged(at, at);
    }

    KRTDesignDataSourceModel *m_model;
    int m_column, m_row;
    QStringList m_before, m_after;
};

// A deleted row or column: the cells come back from the delete's own record, and the line's
// size and settings from here once that undo has put the line in again.
class KRTDesignLineDeleteCommand : public QUndoCommand {
public:
    // Reads the line's size and settings while it still exists. Nothing is deleted yet; pushing
    // the command calls redo, which runs the child.
    KRTDesignLineDeleteCommand(KRTDesignDataSourceModel *model, bool column, int line)
        : m_model(model), m_column(column), m_line(line)
    {
        KRTDesignMatrix *m = model->designMatrix();
        m_size = column ? m->colWidths(line) : m->rowHeights(line);
        m_tag = column ? m->colTags(line) : m->rowTags(line);
        if (column) {
            m_pageTotals = m->colIsPageTotals(line);
        } else {
            m_rowType = m->rowType(line);
            m_level = m->rowLevels(line);
            m_levelExpr = m->rowLevelExpr(line);
            m_expandExpr = m->rowExpandExpr(line);
        }
        // The child is parented to this command, so the base class runs it on redo and undo and
        // deletes it at the end. Redo therefore needs no override.
        new KRTDesignCommand(model, column ? krt::deleteColumnRecord(model, line) : krt::deleteRowRecord(model, line),
                             this);
    }
    void undo() override
    {
        // The base call puts the line back first; the settings below need it in its place.
        QUndoCommand::undo();
        KRTDesignMatrix *m = m_model->designMatrix();
        // If the line is not there after the child's undo, its number would lie outside the
        // matrix.
        if (m_line >= (m_column ? m_model->columnCount() : m_model->rowCount()))
            return;
        if (m_column) {
            m->setColTags(m_line, m_tag);
            m->setColIsPageTotals(m_line, m_pageTotals);
            // Passed with recording off, since this already runs inside an undo and must not push
            // a new command.
            m_model->setColWidth(m_line, 0, m_size, false);
        } else {
            m->setRowTags(m_line, m_tag);
            m->setRowLevels(m_line, m_level);
            m->setRowType(m_line, m_rowType);
            m->setRowLevelExpr(m_line, m_levelExpr);
            m->setRowExpandExpr(m_line, m_expandExpr);
            m_model->setRowHeight(m_line, 0, m_size, false);
        }
    }

private:
    KRTDesignDataSourceModel *m_model;
    bool m_column;
    int m_line;
    int m_size = 0;
    int m_tag = 0;
    int m_level = 0;
    bool m_pageTotals = false;
    KRTRowType m_rowType = KRTRowType(0);
    QString m_levelExpr, m_expandExpr;
};

KRTFindAndReplaceDialog *KRTDesignWidget::findDialog() const { return m_findDialog; }

namespace krtdesignwidget_detail {

// A value as the cell editor would set it, recorded, without reading back the cell's shown text
// first (clear and paste over large blocks): a cell that already stores it records nothing. The
// text comes in the form the cell stores it.
void setStoredCellText(KRTDesignDataSourceModel *model, int column, int row, const QString &stored)
{
    KRTDesignCell cell = model->designCell(column, row);
    if (cell.isNull())
        return;
    // The record the model's recorded value edit makes, from the text already read: a large
    // clear or paste then looks each cell up once and quotes its text once.
    const QString old = cell.valueExpr();
    if (old == stored)
        return;
    // With an undo stack the edit is recorded with the old and the new text; without one the value
    // is written directly and cannot be undone.
    if (model->undoStack())
        model->recordStoredValue(cell, column, row, dcaValueExpr, old, stored);
    else
        model->setCellStoredValue(column, row, dcaValueExpr, stored);
}

void setCellText(KRTDesignDataSourceModel *model, int column, int row, const QString &text)
{
    // Turns the text as shown in an editor into the form a cell stores, the way back from
    // delQuoteAddEqual, and leaves the rest to setStoredCellText.
    setStoredCellText(model, column, row, krt::addQuoteDelEqual(text));
}

// The selected positions (column, row) as the view's selectedIndexes gives them, column by
// column, without the cells merged areas cover. One selected rectangle, as a drag leaves it, is
// read straight from its bounds: the list of indexes a block of thousands of cells makes, and
// its sort, cost more than the edit.
QVector<QPoint> selectedCells(KRTDesignTableView *view)
{
    QVector<QPoint> cells;
    const QAbstractItemModel *model = view->model();
    QItemSelectionModel *selection = view->selectionModel();
    const QItemSelection ranges = selection ? selection->selection() : QItemSelection();
    // The shortcut needs one single range on the view's own model at the top level. Several
    // ranges, or none, take the general path at the end.
    if (ranges.size() == 1 && ranges.first().isValid() && ranges.first().model() == model
        && !ranges.first().parent().isValid()) {
        const QItemSelectionRange &range = ranges.first();
        const int top = range.top(), left = range.left(), height = range.height(), width = range.width();
        cells.reserve(width * height);
        // What the view leaves out of a selection: hidden rows and columns, and the cells a
        // merged area covers (all of it but its top-left cell). Asked once per row and per
        // area, not once per cell.
        std::vector<char> leftOut(size_t(width) * size_t(height), 0);
        for (int row = top; row <= range.bottom(); ++row)
            if (view->isRowHidden(row))
                for (int k = 0; k < width; ++k)
                    leftOut[size_t(row - top) * size_t(width) + size_t(k)] = 1;
        // Each area is clipped to the selected range and loses its cells but for the top-left one.
        // If that one lies outside the range, the area adds no cell: with an area over columns 2
        // to 3 and a selection of columns 3 to 4, its cell in column 3 is left out.
        for (const KSpan *span : view->spans().spansInRect(left, top, width, height))
            for (int row = std::max(span->top, top); row <= std::min(span->bottom, range.bottom()); ++row)
                for (int column = std::max(span->left, left); column <= std::min(span->right, range.right()); ++column)
                    if (row != span->top || column != span->left)
                        leftOut[size_t(row - top) * size_t(width) + size_t(column - left)] = 1;
        // Column by column, each from the top, so the first entry is the topmost shown cell of the
        // leftmost column that has one; pasteText takes it as its target.
        for (int column = left; column <= range.right(); ++column) {
            if (view->isColumnHidden(column))
                continue;
            // Every cell of the design model is selectable and enabled.
            for (int row = top; row <= range.bottom(); ++row)
                if (!leftOut[size_t(row - top) * size_t(width) + size_t(column - left)])
                    cells << QPoint(column, row);
        }
        return cells;
    }
    const QModelIndexList indexes = view->selectedIndexes();
    cells.reserve(indexes.size());
    for (const QModelIndex &at : indexes)
        cells << QPoint(at.column(), at.row());
    return cells;
}

} // namespace krtdesignwidget_detail

// The current grid, provided a band is loaded in it. Clipboard and find actions start here, so
// they also work while the focus is outside the grids.
KRTDesignWidget::Grid *KRTDesignWidget::activeGrid() const
{
    KRTDesignTableView *v = currentView();
    Grid *g = v ? gridOf(v) : nullptr;
    return g && g->model ? g : nullptr;
}

// Like activeGrid, but it passes over grids without a model and goes on with the next one. The
// last active grid counts, so a format can be set while a toolbar has the focus.
KRTDesignWidget::Grid *KRTDesignWidget::formatTargetGrid() const
{
    for (int i : {0, 3, 1, 4, 2})
        if (m_grids[i]->model && (m_grids[i]->view->hasFocus() || m_grids[i]->view == m_lastActive))
            return m_grids[i];
    return nullptr;
}

// Stricter than activeGrid: the grid must hold the focus itself. Inserting, deleting, moving and
// merging use it and do nothing while the focus is in another widget.
KRTDesignWidget::Grid *KRTDesignWidget::focusedGrid() const
{
    for (int i : {0, 3, 1, 4, 2})
        if (m_grids[i]->model && m_grids[i]->view->hasFocus())
            return m_grids[i];
    return nullptr;
}

// Opens an edit over many cells. Calls may be nested; the outermost one makes the models hold
// their cell notices. A text also opens an undo macro, and endAction must get the same text, or
// the macro stays open.
void KRTDesignWidget::beginAction(const QString &macro)
{
    if (m_actionDepth++ == 0) {
        m_refreshPending = m_structuralPending = false;
        // The grids hear of the action's cell edits once, when it ends.
        for (Grid *g : m_grids)
            if (g->model) {
                // The held models are noted as guarded pointers, so endAction releases just these
                // and passes over one that was deleted in between.
                g->model->holdCellNotices();
                m_heldModels << g->model;
            }
    }
    if (!macro.isEmpty())
        m_undoStack->beginMacro(macro);
}

// Closes what beginAction opened. The order matters: end the macro while the depth still counts,
// release the notices, lower the depth, then refresh. An inner call only closes its macro and
// lowers the depth.
void KRTDesignWidget::endAction(const QString &macro)
{
    // Ending the macro moves the stack's index and calls undoIndexChanged, which at this depth
    // just notes whether the geometry changed; refreshGrids below uses the note.
    if (!macro.isEmpty())
        m_undoStack->endMacro();
    if (m_actionDepth > 1) {
        --m_actionDepth;
        return;
    }
    // Sent while the action still counts as running, so the surface's own listener lets them
    // pass; the formula bar catches up below.
    const QList<QPointer<KRTDesignDataSourceModel>> held = std::exchange(m_heldModels, {});
    for (const QPointer<KRTDesignDataSourceModel> &model : held)
        if (model)
            model->releaseCellNotices();
    --m_actionDepth;
    refreshGrids(m_structuralPending);
    // The edits' own notices were held back: the formula bar and the window catch up once.
    if (KRTDesignTableView *v = currentView(); v && v->currentIndex().isValid()) {
        KRTDesignCell cell = currentCell();
        if (!cell.isNull()) {
            const QSignalBlocker quiet(m_formulaBox);
            m_formulaBox->setText(krt::delQuoteAddEqual(cell.valueExpr()));
        }
    }
}

// Looks at the commands between the old and the new index to choose the refresh. Going from 5 back
// to 3 looks at commands 3 and 4, the two undone; a push from 3 to 4 looks at command 3.
void KRTDesignWidget::undoIndexChanged(int index)
{
    const int from = std::min(index, m_undoIndex), to = std::max(index, m_undoIndex);
    m_undoIndex = index;
    bool structural = false;
    // The test against count also covers a cleared stack: its index falls to 0 with no commands
    // left to look at.
    for (int i = from; i < to && i < m_undoStack->count() && !structural; ++i)
        structural = krtdesignwidget_detail::structuralCommand(m_undoStack->command(i));
    if (m_actionDepth > 0) {
        m_refreshPending = true;
        m_structuralPending = m_structuralPending || structural;
        return;
    }
    refreshGrids(structural);
}

void KRTDesignWidget::refreshGrids(bool structural)
{
    // Sizes taken from the model again are no edits of the user's.
    const bool recordW = m_recordColumnWidth, recordH = m_recordRowHeight;
    m_recordColumnWidth = m_recordRowHeight = false;
    for (Grid *g : m_grids) {
        if (!g->model)
            continue;
        // Values and formats change no geometry: a repaint shows them.
        if (structural)
            g->view->updateAll();
        else
            g->view->viewport()->update();
    }
    // Put back to what they were, not simply switched on, since the caller may have had recording
    // off itself.
    m_recordColumnWidth = recordW;
    m_recordRowHeight = recordH;
}

// Sets one format expression on the selected cells of the grid last worked in. The window is told
// even when nothing was selected, so its bars show the cell's real state again.
void KRTDesignWidget::setCurrentCellFormat(KRTFormatType item, const QString &value)
{
    if (Grid *g = formatTargetGrid()) {
        const QModelIndexList cells = g->view->selectedIndexes();
        if (!cells.isEmpty())
            g->model->setCellExprFormat(cells, item, value, true);
    }
    notifyMainWindow(dstCell);
}

void KRTDesignWidget::setCurrentCellFormat(KRTFormatType item, bool value)
{
    // Format items hold expressions, so a switch is stored as the text True or False.
    setCurrentCellFormat(item, value ? QStringLiteral("True") : QStringLiteral("False"));
}

void KRTDesignWidget::setSelectedBoldLine(QList<QModelIndex> indexes, KRTFormatType item, const QString &value)
{
    Grid *body = m_grids[0];
    if (!body->model || indexes.isEmpty() || !(body->view->hasFocus() || body->view == m_lastActive))
        return;
    body->model->setCellExprFormat(indexes, item, value, true);
}

// Draws or removes lines around the selection. Most kinds write one width on the selected cells;
// the frames write on the edge cells of the rectangle. With width 0 the matching lines of the
// cells below and to the right are removed too, as a shared edge can be drawn from either side.
void KRTDesignWidget::setSelectedBoldLine(CKRTPrevGridLineType kind, const QString &width)
{
    Grid *g = formatTargetGrid();
    QModelIndexList cells = g ? g->view->selectedIndexes() : QModelIndexList();
    if (cells.isEmpty())
        return;
    KRTDesignDataSourceModel *model = g->model;
    // Taken from the first and last index, which rests on the view giving its selection column by
    // column from the top.
    int top = cells.first().row(), left = cells.first().column();
    int bottom = cells.last().row(), right = cells.last().column();
    // selectedIndexes leaves covered cells out, so a merged area at the border would end the frame
    // too early; its far edges are added here.
    if (kind == pgltBoldFrame || kind == pgltOuterFrame) {
        // The rectangle reaches over the merged areas of its cells.
        for (const QModelIndex &at : qAsConst(cells)) {
            KSpan area;
            const bool merged = krtdesignwidget_detail::areaAt(model, at.column(), at.row(), area);
            bottom = std::max(bottom, merged ? area.bottom : at.row());
            right = std::max(right, merged ? area.right : at.column());
        }
        cells.clear();
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c)
                cells << model->index(r, c);
    }
    // With no width the neighbours' lines on the shared edges go too.
    QModelIndexList below, rightOf;
    // A text that is no number also gives 0 here. For another width both lists stay empty and the
    // writes for the neighbours do nothing. Rows 2 to 3 and columns 2 to 3 with width 0 make row 4
    // the cells below and column 4 the cells to the right.
    if (width.toInt() == 0) {
        // At the last row or column there is no neighbour to clear.
        if (bottom + 1 < model->rowCount())
            for (int c = left; c <= right; ++c)
                below << model->index(bottom + 1, c);
        if (right + 1 < model->columnCount())
            for (int r = top; r <= bottom; ++r)
                rightOf << model->index(r, right + 1);
    }
    const auto write = [&](const QModelIndexList &on, KRTFormatType item) {
        if (!on.isEmpty())
            setSelectedBoldLine(on, item, width);
    };
    switch (kind) {
    // Takes the two diagonals away as well; pgltAllLines further down leaves them alone.
    case pgltNone:
        for (KRTFormatType item : {ftLeftLineWidth, ftRightLineWidth, ftTopLineWidth, ftBottomLineWidth,
                                   ftDiagonalWidth, ftAntiDiagonalWidth})
            write(cells, item);
        write(below, ftTopLineWidth);
        write(rightOf, ftLeftLineWidth);
        break;
    case pgltLeft: write(cells, ftLeftLineWidth); break;
    case pgltRight:
        write(cells, ftRightLineWidth);
        write(rightOf, ftLeftLineWidth);
        break;
    case pgltTop: write(cells, ftTopLineWidth); break;
    case pgltBottom:
        write(cells, ftBottomLineWidth);
        write(below, ftTopLineWidth);
        break;
    case pgltLeftDiagonal: write(cells, ftDiagonalWidth); break;
    case pgltRightDiagonal: write(cells, ftAntiDiagonalWidth); break;
    case pgltBoldFrame:
    case pgltOuterFrame: {
        // Both frames take this path and differ just in the width the caller passes. A corner cell
        // is in two lists and gets both of its lines.
        QModelIndexList leftEdge, rightEdge, topEdge, bottomEdge;
        for (int r = top; r <= bottom; ++r) {
            leftEdge << model->index(r, left);
            rightEdge << model->index(r, right);
        }
        for (int c = left; c <= right; ++c) {
            topEdge << model->index(top, c);
            bottomEdge << model->index(bottom, c);
        }
        write(leftEdge, ftLeftLineWidth);
        write(rightEdge, ftRightLineWidth);
        write(topEdge, ftTopLineWidth);
        write(bottomEdge, ftBottomLineWidth);
        write(below, ftTopLineWidth);
        write(rightOf, ftLeftLineWidth);
        break;
    }
    case pgltAllLines:
        for (KRTFormatType item : {ftLeftLineWidth, ftRightLineWidth, ftTopLineWidth, ftBottomLineWidth})
            write(cells, item);
        write(below, ftTopLineWidth);
        write(rightOf, ftLeftLineWidth);
        break;
    }
    notifyMainWindow(dstCell);
}

// Inserts a line at the current cell: offset 0 puts it before, 1 behind. For column 3 that means
// position 3 or 4. False means there was no focused grid, no current cell, or a position held by
// the table's own column.
bool KRTDesignWidget::insertLine(bool column, int offset)
{
    Grid *g = focusedGrid();
    if (!g)
        return false;
    const QModelIndex at = g->view->currentIndex();
    if (!at.isValid())
        return false;
    const int position = (column ? at.column() : at.row()) + offset;
    // Nothing goes before a table's own column either: it stays the table's.
    if (column && g->model->reservedColumn() > 0 && position <= g->model->reservedColumn())
        return false;
    // Pushing the command carries out the insertion, so the model is called directly just where
    // there is no stack.
    if (m_undoStack) {
        if (column)
            recordInsertColUndo(g->model, position);
        else
            recordInsertRowUndo(g->model, position);
        return true;
    }
    return column ? g->model->insertColumn(position) : g->model->insertRow(position);
}

bool KRTDesignWidget::beforeInsertColumn() { return insertLine(true, 0); }
bool KRTDesignWidget::afterInsertColumn() { return insertLine(true, 1); }
bool KRTDesignWidget::beforeInsertRow() { return insertLine(false, 0); }
bool KRTDesignWidget::afterInsertRow() { return insertLine(false, 1); }

void KRTDesignWidget::recordInsertColUndo(KRTDesignDataSourceModel *model, int column)
{
    // Nothing goes before the hidden column 0.
    if (!model || model->rowCount() <= 1 || column <= 0 || !m_undoStack)
        return;
    // push runs the command's redo at once, and that does the inserting; a call to the model here
    // as well would insert twice.
    m_undoStack->push(new KRTDesignCommand(model, KRTDesignCommandInfo(dckInsertColumn, 0, column, 0, QString(), QString())));
}

void KRTDesignWidget::recordInsertRowUndo(KRTDesignDataSourceModel *model, int row)
{
    // Nor before the hidden row 0.
    if (!model || model->columnCount() <= 1 || row <= 0 || !m_undoStack)
        return;
    m_undoStack->push(new KRTDesignCommand(model, KRTDesignCommandInfo(dckInsertRow, 0, 0, row, QString(), QString())));
}

void KRTDesignWidget::recordDelColUndo(KRTDesignDataSourceModel *model, KRTDesignTableView *view, int column)
{
    Q_UNUSED(view)
    if (!model || column < 0 || model->columnCount() <= 1 || model->rowCount() <= 1 || !m_undoStack)
        return;
    // Column 0 cannot be deleted and stands for the last one: of 6 columns, 0 to 5, it means
    // column 5. A negative number, which deleteLines passes without a current cell, was turned
    // away above.
    if (column == 0)
        column = model->columnCount() - 1;
    m_undoStack->push(new KRTDesignLineDeleteCommand(model, true, column));
}

void KRTDesignWidget::recordDelRowUndo(KRTDesignDataSourceModel *model, KRTDesignTableView *view, int row)
{
    Q_UNUSED(view)
    if (!model || row < 0 || model->rowCount() <= 1 || model->columnCount() <= 1 || !m_undoStack)
        return;
    // As with columns, the hidden row 0 stands for the last row.
    if (row == 0)
        row = model->rowCount() - 1;
    m_undoStack->push(new KRTDesignLineDeleteCommand(model, false, row));
}

// Deletes the rows or columns the selection touches, or the current one if nothing is selected.
// The lines of a selection form one undo step.
void KRTDesignWidget::deleteLines(bool column)
{
    Grid *g = focusedGrid();
    if (!g)
        return;
    const auto deleteOne = [&](int line) {
        // The column to its right would become the table's own, hidden one.
        if (column && g->model->isReservedColumn(line))
            return;
        if (m_undoStack)
            column ? recordDelColUndo(g->model, g->view, line) : recordDelRowUndo(g->model, g->view, line);
        else
            column ? g->model->removeColumn(line) : g->model->removeRow(line);
    };
    const QModelIndexList cells = g->view->selectedIndexes();
    if (cells.isEmpty()) {
        const QModelIndex at = g->view->currentIndex();
        deleteOne(at.isValid() ? (column ? at.column() : at.row()) : -1);
        return;
    }
    // A set, because several selected cells share a line and it must be deleted once; it also
    // sorts the lines.
    std::set<int> lines;
    for (const QModelIndex &at : cells)
        lines.insert(column ? at.column() : at.row());
    const QString band = g == m_grids[0] ? QStringLiteral("Body")
                         : (g == m_grids[1] || g == m_grids[2]) ? QStringLiteral("Header")
                                                                 : QStringLiteral("Footer");
    const QString macro = band + (column ? QStringLiteral(" deleteColumn") : QStringLiteral(" deleteRow"));
    beginAction(macro);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        deleteOne(*it);
    endAction(macro);
}

void KRTDesignWidget::deleteRow() { deleteLines(false); }
void KRTDesignWidget::deleteColumn() { deleteLines(true); }

void KRTDesignWidget::moveColumnUndo(KRTDesignDataSourceModel *model, QModelIndex &from, QModelIndex &to)
{
    if (!model || !m_undoStack)
        return;
    // The record keeps the start as its column and row, and the target as texts, row first and
    // column second.
    m_undoStack->push(new KRTDesignCommand(model, KRTDesignCommandInfo(dckMoveColumn, 0, from.column(), from.row(),
                                                                       QString::number(to.row()),
                                                                       QString::number(to.column()))));
}

void KRTDesignWidget::moveRowUndo(KRTDesignDataSourceModel *model, QModelIndex &from, QModelIndex &to)
{
    if (!model || !m_undoStack)
        return;
    m_undoStack->push(new KRTDesignCommand(model, KRTDesignCommandInfo(dckMoveRow, 0, from.column(), from.row(),
                                                                       QString::number(to.row()),
                                                                       QString::number(to.column()))));
}

// Moves the current row or column one step, with -1 for left or up and 1 for right or down, and
// lets the current cell go along. The first visible line, number 1, does not move further back.
void KRTDesignWidget::moveCurrent(bool column, int step)
{
    Grid *g = focusedGrid();
    if (!g)
        return;
    QModelIndex at = g->view->currentIndex();
    if (!at.isValid())
        return;
    KRTDesignDataSourceModel *m = g->model;
    const int line = column ? at.column() : at.row();
    const int count = column ? m->columnCount() : m->rowCount();
    // Line 0 never moves, nor does anything move past the last line.
    if ((step < 0 && line <= 1) || (step > 0 && line + 1 >= count))
        return;
    // Checked for both ends, since swapping with a neighbour would push the table's own column out
    // of its place just as moving it would.
    if (column && (m->isReservedColumn(line) || m->isReservedColumn(line + step)))
        return;
    const int row = column ? at.row() : at.row() + step;
    const int col = column ? at.column() + step : at.column();
    QModelIndex other = m->index(row, col);
    // A step back is recorded as the neighbour moving forward: column 3 going left is column 2
    // going to 3, with the same outcome. So the recorded moves run towards the higher number.
    if (m_undoStack) {
        if (column)
            step < 0 ? moveColumnUndo(m, other, at) : moveColumnUndo(m, at, other);
        else
            step < 0 ? moveRowUndo(m, other, at) : moveRowUndo(m, at, other);
    } else if (column) {
        m->moveColumn(QModelIndex(), line, QModelIndex(), line + step);
    } else {
        m->moveRow(QModelIndex(), line, QModelIndex(), line + step);
    }
    // The current cell is set to the line's new place, so that a repeated command moves the same
    // line on.
    g->view->setCurrentIndex(m->index(row, col));
}

void KRTDesignWidget::selectedLeft() { moveCurrent(true, -1); }
void KRTDesignWidget::selectedRight() { moveCurrent(true, 1); }
void KRTDesignWidget::selectedUp() { moveCurrent(false, -1); }
void KRTDesignWidget::selectedDown() { moveCurrent(false, 1); }

namespace krtdesignwidget_detail {

// The selection's rectangle, reaching over the merged areas of its cells.
void selectedRectangle(KRTDesignDataSourceModel *model, const QList<QModelIndex> &indexes, int &left, int &top,
                       int &right, int &bottom)
{
    // Starting values that the first cell replaces. An empty list would leave them standing, so
    // the two callers turn it away first.
    left = top = 9999;
    right = bottom = -1;
    for (const QModelIndex &at : indexes) {
        left = std::min(left, at.column());
        top = std::min(top, at.row());
        KSpan area;
        const bool merged = areaAt(model, at.column(), at.row(), area);
        right = std::max(right, merged ? area.right : at.column());
        bottom = std::max(bottom, merged ? area.bottom : at.row());
    }
}

} // namespace krtdesignwidget_detail

void KRTDesignWidget::recordUniteUndo(KRTDesignDataSourceModel *model, KRTDesignTableView *view,
                                      QList<QModelIndex> &indexes)
{
    Q_UNUSED(view)
    if (!model || indexes.isEmpty())
        return;
    int left, top, right, bottom;
    krtdesignwidget_detail::selectedRectangle(model, indexes, left, top, right, bottom);
    // A selection that cuts through another merged area is left as it is, without a message.
    if (krtdesignwidget_detail::cutsAnArea(model, left, top, right, bottom))
        return;
    if (!m_undoStack) {
        model->mergeCells(left, top, right, bottom);
        return;
    }
    m_undoStack->push(new KRTDesignCommand(model, krt::mergeRecord(model, left, top, right, bottom)));
}

void KRTDesignWidget::recordUnUniteUndo(KRTDesignDataSourceModel *model, KRTDesignTableView *view,
                                        QList<QModelIndex> &indexes)
{
    Q_UNUSED(view)
    if (!model || indexes.isEmpty())
        return;
    int left, top, right, bottom;
    // The rectangle reaches over the whole of an area whose master is selected, so selecting that
    // one cell is enough to split it.
    krtdesignwidget_detail::selectedRectangle(model, indexes, left, top, right, bottom);
    if (!m_undoStack) {
        model->unMergeCells(left, top, right, bottom);
        return;
    }
    m_undoStack->push(new KRTDesignCommand(model, krt::splitRecord(model, left, top, right, bottom)));
}

void KRTDesignWidget::selectedUnite()
{
    Grid *g = focusedGrid();
    if (!g)
        return;
    QList<QModelIndex> cells = g->view->selectedIndexes();
    // A merged area's value lives in its first column: one over a table's own column is hidden.
    for (const QModelIndex &at : qAsConst(cells))
        if (g->model->isReservedColumn(at.column()))
            return;
    if (!cells.isEmpty())
        recordUniteUndo(g->model, g->view, cells);
}

void KRTDesignWidget::selectedUnUnite()
{
    Grid *g = focusedGrid();
    if (!g)
        return;
    QList<QModelIndex> cells = g->view->selectedIndexes();
    if (!cells.isEmpty())
        recordUnUniteUndo(g->model, g->view, cells);
}

// Puts the selection on the clipboard: the first cell's row and column, then one line per column
// with its rows parted by tabs. Rows 2 to 3 of columns 2 to 3 with texts a, b and c, d give 2, 2,
// a, b on the first line and c, d on the second. pasteDesignText reads this form.
void KRTDesignWidget::copy()
{
    QApplication::clipboard()->clear();
    Grid *g = activeGrid();
    if (!g)
        return;
    // In an open editor the marked piece of text is copied instead. It is remembered so that
    // pasteText can put it into one cell even if it contains tabs.
    if (g->view->isEditing()) {
        m_copyMarker = true;
        g->view->editorCopy();
        m_editorCopied = QApplication::clipboard()->text();
        return;
    }
    m_copyMarker = false;
    const QModelIndexList cells = g->view->selectedIndexes();
    if (cells.isEmpty())
        return;
    std::set<int> rows, columns;
    for (const QModelIndex &at : cells) {
        rows.insert(at.row());
        columns.insert(at.column());
    }
    const int firstRow = cells.first().row();
    QString text = QString::number(firstRow) + QLatin1Char('\t') + QString::number(cells.first().column())
                   + QLatin1Char('\t');
    int next = 0;
    bool firstLine = true;
    for (int column : columns) {
        if (!firstLine)
            text += QLatin1Char('\n');
        firstLine = false;
        // The grid reports its selection column by column, each from the top.
        while (next < cells.size() && cells.at(next).column() < column)
            ++next;
        // Entry k belongs to row firstRow + k. A row that is not selected in this column gives an
        // empty entry, so the entries after it keep their place.
        for (int k = 0; k < int(rows.size()); ++k) {
            if (k > 0)
                text += QLatin1Char('\t');
            if (next < cells.size() && cells.at(next).column() == column && cells.at(next).row() == firstRow + k) {
                text += g->model->data(cells.at(next), Qt::DisplayRole).toString();
                ++next;
            }
        }
    }
    // paste compares the clipboard with this text to recognise a copy made here.
    m_lastCopied = text;
    QApplication::clipboard()->setText(text);
}

void KRTDesignWidget::cut()
{
    Grid *g = activeGrid();
    if (!g)
        return;
    if (g->view->isEditing()) {
        g->view->editorCopy();
        g->view->editorDelete();
        return;
    }
    // The copy comes first, since it reads the texts that clearCells then overwrites.
    copy();
    clearCells(tr("Cut"));
}

// Clears the selected cells and does not destroy the widget. It hides QObject::deleteLater, which
// is not virtual: a call through a QObject or QWidget pointer still reaches Qt's version and
// deletes the object later.
void KRTDesignWidget::deleteLater()
{
    clearSelectedCells();
}

void KRTDesignWidget::clearSelectedCells()
{
    clearCells(tr("Delete"));
}

void KRTDesignWidget::clearCells(const QString &macro)
{
    Grid *g = activeGrid();
    if (!g)
        return;
    // With an editor open the deletion concerns its marked text, not the cells, and no undo macro
    // is opened.
    if (g->view->isEditing()) {
        g->view->editorDelete();
        return;
    }
    const QVector<QPoint> cells = krtdesignwidget_detail::selectedCells(g->view);
    if (cells.isEmpty())
        return;
    beginAction(macro);
    // A cleared cell holds one space, not an empty text. The stored form is the same for the whole
    // block, so it is made once outside the loop.
    const QString stored = krt::addQuoteDelEqual(QStringLiteral(" "));
    for (const QPoint &at : cells)
        krtdesignwidget_detail::setStoredCellText(g->model, at.x(), at.y(), stored);
    endAction(macro);
}

void KRTDesignWidget::paste()
{
    Grid *g = activeGrid();
    if (!g)
        return;
    if (g->view->isEditing()) {
        if (m_copyMarker)
            g->view->editorPaste();
        return;
    }
    const QString text = QApplication::clipboard()->text();
    // Equal texts mean the clipboard still holds this surface's own copy, whose formats and merges
    // can be followed. Once another copy has replaced it, the text is taken as a foreign table.
    pasteText(text, !m_lastCopied.isEmpty() && text == m_lastCopied);
}

// Pastes at the first selected cell, as one undo step with a single refresh. A text without tabs,
// or a piece copied from an editor, goes whole into that cell; the rest is spread over the grid
// from there.
void KRTDesignWidget::pasteText(const QString &text, bool designerCopy)
{
    Grid *g = activeGrid();
    if (!g || text.isEmpty())
        return;
    const QVector<QPoint> cells = krtdesignwidget_detail::selectedCells(g->view);
    if (cells.isEmpty())
        return;
    const QModelIndex first = g->model->index(cells.first().y(), cells.first().x());
    const QString macro = tr("Paste");
    beginAction(macro);
    // An editor's piece goes whole into one cell; the marker alone (set before any copy) does
    // not make another program's table one cell.
    const bool editorPiece = m_copyMarker && !m_editorCopied.isEmpty() && text == m_editorCopied;
    if (editorPiece || !text.contains(QLatin1Char('\t')))
        g->model->setData(first, text, Qt::EditRole);
    else if (designerCopy)
        pasteDesignText(*g, text, first);
    else
        pasteForeignText(*g, text, first);
    endAction(macro);
    notifyMainWindow(dstCell);
}

// Places a copy made by this surface, in which a line is a column and its entries are rows. Copied
// from row 2, column 2 and pasted at row 4, column 5, the second entry of the second line comes
// from row 3, column 3 and goes to row 5, column 6. What would pass the grid's edge is dropped.
void KRTDesignWidget::pasteDesignText(Grid &grid, const QString &text, const QModelIndex &first)
{
    KRTDesignDataSourceModel *m = grid.model;
    const int firstTab = text.indexOf(QLatin1Char('\t'));
    const int secondTab = text.indexOf(QLatin1Char('\t'), firstTab + 1);
    // Without the two leading numbers it is not in the form copy writes, so it goes into the one
    // cell as it is.
    if (secondTab < 0) {
        m->setData(first, text, Qt::EditRole);
        return;
    }
    const int sourceRow = text.left(firstTab).toInt();
    const int sourceColumn = text.mid(firstTab + 1, secondTab - firstTab - 1).toInt();
    // Empty parts are kept because the place of an entry gives its row.
    const QStringList lines = text.mid(secondTab + 1).split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    const int perLine = lines.first().count(QLatin1Char('\t')) + 1;
    const int rows = m->rowCount(), columns = m->columnCount();
    for (int l = 0; l < lines.size(); ++l) {
        const int column = first.column() + l;
        if (column >= columns)
            break;
        const QStringList entries = lines.at(l).split(QLatin1Char('\t'), Qt::KeepEmptyParts);
        for (int k = 0; k < perLine && k < entries.size(); ++k) {
            const int row = first.row() + k;
            if (row >= rows)
                break;
            // The merge comes before the value: pasteEntry skips covered cells, and it can see
            // them only once the area stands.
            carryMerge(grid, lines.size() == 1, sourceColumn + l, sourceRow + k, column, row,
                       first.column() - sourceColumn);
            pasteEntry(grid, entries.at(k), sourceColumn + l, sourceRow + k, column, row, true);
        }
    }
}

void KRTDesignWidget::pasteForeignText(Grid &grid, const QString &text, const QModelIndex &first)
{
    // Another program's table: lines are rows, tabs part the columns; only values come over.
    QStringList lines = text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    // A closing line break leaves an empty last line. Pasted, it would blank a cell below the
    // table, because an empty entry writes a space.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    const int rows = grid.model->rowCount(), columns = grid.model->columnCount();
    for (int l = 0; l < lines.size(); ++l) {
        const int row = first.row() + l;
        if (row >= rows)
            break;
        QString line = lines.at(l);
        // Lines ending in carriage return and line feed keep the former after the split, and it
        // would end up in the row's last cell.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList entries = line.split(QLatin1Char('\t'), Qt::KeepEmptyParts);
        for (int k = 0; k < entries.size(); ++k) {
            const int column = first.column() + k;
            if (column >= columns)
                break;
            pasteEntry(grid, entries.at(k), -1, -1, column, row, false);
        }
    }
}

using krtdesignwidget_detail::setCellText;

// Writes one clipboard entry into one cell, with the source's expression format if asked. The
// source position counts only with formats on; the foreign paste passes -1 for it.
void KRTDesignWidget::pasteEntry(Grid &grid, const QString &entry, int sourceColumn, int sourceRow, int column,
                                 int row, bool formats)
{
    KRTDesignDataSourceModel *m = grid.model;
    const QModelIndex target = m->index(row, column);
    if (!target.isValid())
        return;
    // A covered cell takes nothing: its position writes through to the area's master.
    if (m->cell(column, row).isNull() || krtdesignwidget_detail::isCovered(m, column, row))
        return;
    // An empty entry clears the target with one space, as clearCells does, and leaves its format
    // alone.
    if (entry.isEmpty()) {
        setCellText(m, column, row, QStringLiteral(" "));
        return;
    }
    KRTDesignCell source = formats ? m->cell(sourceColumn, sourceRow) : KRTDesignCell();
    KRTDesignCell to = m->cell(column, row);
    // Pasting a cell onto itself has no format to carry over.
    if (!source.isNull() && !to.isNull() && (sourceColumn != column || sourceRow != row)) {
        KRTCellExprFormat from = source.exprFormat(), into = to.exprFormat();
        if (!from.isNull() && !into.isNull()) {
            const QStringList before = KRTDesignFormatCopyCommand::items(into);
            const QStringList after = KRTDesignFormatCopyCommand::items(from);
            // Recorded, so that undoing the paste gives the target its own format back.
            if (before != after)
                m_undoStack->push(new KRTDesignFormatCopyCommand(m, column, row, before, after));
        }
    }
    setCellText(m, column, row, entry);
}

// Merges a rectangle as part of a paste. One that leaves the grid, is turned round, holds a single
// cell or cuts through another area is passed over, so the paste goes on without that merge.
void KRTDesignWidget::pushMerge(KRTDesignDataSourceModel *model, int left, int top, int right, int bottom)
{
    if (left < 0 || top < 0 || left > right || top > bottom || right >= model->columnCount() || bottom >= model->rowCount())
        return;
    if ((left == right && top == bottom) || krtdesignwidget_detail::cutsAnArea(model, left, top, right, bottom))
        return;
    // Makes endAction refresh the geometry of the grids; a mere repaint would not show the new
    // area.
    m_structuralPending = true;
    m_undoStack->push(new KRTDesignCommand(model, krt::mergeRecord(model, left, top, right, bottom)));
}

// Carries a source cell's merge over to its target across the columns. A copy of one column holds
// just the area's master, so the merge is made there with the area's full width. A copy of several
// columns also reaches the covered cells, and the first of them makes the merge from its left
// neighbour on, one row high.
void KRTDesignWidget::carryMerge(Grid &grid, bool singleLine, int sourceColumn, int sourceRow, int column, int row,
                                 int columnShift)
{
    using namespace krtdesignwidget_detail;
    KRTDesignDataSourceModel *m = grid.model;
    const int columns = m->columnCount();
    if (m->cell(sourceColumn, sourceRow).isNull() || m->cell(column, row).isNull())
        return;
    const bool covered = isCovered(m, sourceColumn, sourceRow);
    KSpan area;
    if (singleLine && !covered) {
        // The next cell must be covered for the area to reach across columns; one that only runs
        // down its own column is not carried over.
        if (sourceColumn >= columns - 1 || !isCovered(m, sourceColumn + 1, sourceRow))
            return;
        if (!areaAt(m, sourceColumn, sourceRow, area))
            return;
        // Keeps the source's width but stops at the last column. A source over columns 2 to 4
        // pasted into column 6 gives 6 + (4 - 2) = 8.
        const int right = std::min(column + (area.right - sourceColumn), columns - 1);
        int targetWidth = 0, bottom = row;
        KSpan targetArea;
        // An area already standing at the target gives its width and its bottom row. The merge
        // below is made just when the source is wider: 3 source columns over a target area of 2
        // columns and 2 rows give 3 columns and 2 rows.
        if (column + 1 < columns && isCovered(m, column + 1, row) && areaAt(m, column, row, targetArea)) {
            targetWidth = targetArea.right - column + 1;
            bottom = targetArea.bottom;
        }
        if (area.right - sourceColumn + 1 > targetWidth)
            pushMerge(m, column, row, right, bottom);
        // The new area may have taken in the rest of the source's own area: stand it again.
        if (sourceRow == row && bottom == area.bottom && column < sourceColumn && right >= sourceColumn
            && right + 1 < columns)
            pushMerge(m, right + 1, sourceRow, area.right, area.bottom);
    } else if (!singleLine && covered) {
        if (!areaAt(m, sourceColumn, sourceRow, area))
            return;
        // With the source area over columns 2 to 4 and a shift of 4 the edge is 8. Source column 3
        // lands on column 7 and merges 6 to 8. Source column 4 lands on 8, finds column 7 covered
        // by now and does nothing, so the area is made once.
        const int rightEdge = area.right + columnShift;
        if (column - 1 >= 0 && !m->cell(column - 1, row).isNull() && !isCovered(m, column - 1, row)
            && rightEdge < columns)
            pushMerge(m, column - 1, row, rightEdge, row);
    }
}

// Finds a text in the active grid. A new text collects the matching cells row by row and goes to
// the first; the same text again steps to the next of them. With b set the whole cell text has to
// match, otherwise a part is enough.
void KRTDesignWidget::showFindText(QString text, Qt::CaseSensitivity cs, bool b)
{
    KRTFindAndReplaceDialog *dialog = m_findDialog;
    Grid *g = activeGrid();
    if (!dialog || !g)
        return;
    QVector<FindContent> *places = dialog->findContentVector();
    // The list in the dialog is reused as long as it belongs to this text; the position then moves
    // on by one and starts over after the last.
    if (!dialog->isIteratorModel() && dialog->findString() == text) {
        const int n = places->size();
        if (n == 0)
            return;
        int p = dialog->resultCount() + 1;
        // A position left at or past the end (a replace took places away) starts over.
        if (p >= n)
            p = 0;
        dialog->setResultCount(p);
        g->view->setCurrentIndex(places->at(p).index);
        return;
    }
    places->clear();
    dialog->setResultCount(0);
    KRTDesignDataSourceModel *m = g->model;
    const int rows = m->rowCount(), columns = m->columnCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            KRTDesignCell cell = m->designCell(c, r);
            // designCell gives the master for each position of a merged area. Counting it at its
            // own position alone keeps the area from being found several times.
            if (cell.isNull() || cell.col() != c || cell.row() != r)
                continue;
            const QString stored = krt::dequotedString(cell.valueExpr(), '\'');
            // Plain text: no character of the searched text has a special meaning.
            const bool match = b ? QString::compare(stored, text, cs) == 0 : stored.indexOf(text, 0, cs) >= 0;
            if (match)
                places->append(FindContent{m->index(r, c), stored});
        }
    }
    if (!places->isEmpty()) {
        g->view->setCurrentIndex(places->first().index);
        // Marks the collected list as belonging to this text, so the next call steps through it.
        // After a search without a match this is not done.
        dialog->setIsIteratorModel(false);
        dialog->setFindString(text);
        return;
    }
    kmodal::messageBox(this, QMessageBox::Warning, tr("Find"), tr("Not find %1").arg(text), QMessageBox::Ok);
}

// Replaces the text in the current cell if it is among the places found, then goes to the first
// place left. If the current cell is no such place, nothing is replaced and the call only moves
// there.
void KRTDesignWidget::replaceText(QString textFind, Qt::CaseSensitivity cs, bool b, QString textReplace)
{
    KRTFindAndReplaceDialog *dialog = m_findDialog;
    if (!dialog)
        return;
    if (textFind == textReplace) {
        kmodal::messageBox(this, QMessageBox::Warning, tr("Replace"), tr("The contents of Replaced are the same"),
                           QMessageBox::Ok);
        return;
    }
    // The list of places belongs to another text or was used up, so it is collected first; that
    // also makes the first match the current cell.
    if (dialog->findString() != textFind)
        showFindText(textFind, cs, b);
    Grid *g = activeGrid();
    if (!g)
        return;
    QVector<FindContent> *places = dialog->findContentVector();
    const QModelIndex current = g->view->currentIndex();
    for (int i = 0; i < places->size(); ++i) {
        const QModelIndex at = places->at(i).index;
        if (at.row() != current.row() || at.column() != current.column() || at.internalPointer() != current.internalPointer()
            || at.model() != current.model())
            continue;
        auto *m = const_cast<QAbstractItemModel *>(current.model());
        KRTDesignCell cell = g->model->designCell(at.column(), at.row());
        // With b set the whole text was matched, so the replacement takes its place; otherwise
        // only the matching parts change.
        const QString text = b || cell.isNull()
                                 ? textReplace
                                 : krtdesignwidget_detail::partlyReplaced(cell.valueExpr(), textFind, textReplace, cs);
        m->setData(current, text, Qt::EditRole);
        places->remove(i);
        // Leaving the loop here matters, as the removal has shifted the places after this one.
        break;
    }
    if (!places->isEmpty()) {
        dialog->setResultCount(0);
        g->view->setCurrentIndex(places->first().index);
    } else {
        // With the list used up, an empty search text makes the next call collect the places
        // again.
        dialog->setFindString(QString());
    }
}

// Replaces the text in the places collected for it, collecting them first if the dialog holds
// those of another text. The current cell plays no part here, unlike in replaceText.
void KRTDesignWidget::replaceAllText(QString textFind, Qt::CaseSensitivity cs, bool b, QString textReplace)
{
    KRTFindAndReplaceDialog *dialog = m_findDialog;
    if (!dialog)
        return;
    if (textFind == textReplace) {
        kmodal::messageBox(this, QMessageBox::Warning, tr("Replace"), tr("The contents of Replaced are the same"),
                           QMessageBox::Ok);
        return;
    }
    if (dialog->findString() != textFind)
        showFindText(textFind, cs, b);
    Grid *g = activeGrid();
    if (!g)
        return;
    QVector<FindContent> *places = dialog->findContentVector();
    for (const FindContent &place : qAsConst(*places)) {
        KRTDesignCell cell = g->model->designCell(place.index.column(), place.index.row());
        const QString text = b || cell.isNull()
                                 ? textReplace
                                 : krtdesignwidget_detail::partlyReplaced(cell.valueExpr(), textFind, textReplace, cs);
        g->model->setData(place.index, text, Qt::EditRole);
    }
    // The cells hold other texts now, so the list and the search text are dropped and the next
    // search starts afresh.
    places->clear();
    dialog->setResultCount(0);
    dialog->setFindString(QString());
}

// Opens the dialog on the tab named Find or Replace; another name leaves the tab it starts with.
// The find and replace slots keep their state in the dialog m_findDialog points at, so it is set
// before the signals are connected.
KRTFindAndReplaceDialog *KRTDesignWidget::createFindAndReplaceDialog(const QString &page)
{
    auto *dialog = new KRTFindAndReplaceDialog(this);
    m_findDialog = dialog;
    if (page == QLatin1String("Find"))
        dialog->findAndReplaceTabWidget()->setCurrentWidget(dialog->tabFindWidget());
    else if (page == QLatin1String("Replace"))
        dialog->findAndReplaceTabWidget()->setCurrentWidget(dialog->tabReplaceWidget());
    connect(dialog, &KRTFindAndReplaceDialog::findNext, this, &KRTDesignWidget::showFindText);
    connect(dialog, &KRTFindAndReplaceDialog::replace, this, &KRTDesignWidget::replaceText);
    connect(dialog, &KRTFindAndReplaceDialog::replaceAll, this, &KRTDesignWidget::replaceAllText);
    dialog->show();
    return dialog;
}

// Offers the fields of the data tables and the macros for the body's current cell. A submenu
// stands for a table, and its title is what onClickRightMouseMenuField puts before the field name.
void KRTDesignWidget::onBodyRightMouseClick(QPoint point)
{
    Q_UNUSED(point)
    if (currentCell().isNull())
        return;
    // The cell is opened for editing while the menu is up. If an entry is chosen,
    // insertIntoCurrentCell closes that editor without writing its text.
    m_bodyView->edit(m_bodyView->currentIndex());
    QMenu menu(m_bodyView);
    QMenu *fields = menu.addMenu(QString::fromUtf8("插入字段"));
    QMenu *macros = menu.addMenu(QString::fromUtf8("插入宏变量"));
    // A submenu's action is also reported by the menu above it, so one connection covers the
    // fields of the tables.
    connect(fields, &QMenu::triggered, this, &KRTDesignWidget::onClickRightMouseMenuField);
    connect(macros, &QMenu::triggered, this, &KRTDesignWidget::onClickRightMouseMenuMarco);
    KRTDataStore store = m_dataStore;
    const int tables = store.isNull() ? 0 : store.count();
    if (tables == 0)
        fields->addMenu(QStringLiteral(" "));
    for (int i = 0; i < tables; ++i) {
        KRTTable table = store.items(i);
        QMenu *sub = fields->addMenu(table.name());
        KRTDataSource source = table.dataSource();
        // The table keeps its submenu, but without a data source there are no fields to list.
        if (source.isNull())
            continue;
        for (int f = 0; f < source.fieldSchemaCount(); ++f)
            sub->addAction(source.fieldSchemas(f).fieldName());
    }
    for (const char *name : krtdesignwidget_detail::kMacroNames)
        macros->addAction(QString::fromUtf8(name));
    // The menu lives on the stack, so both ways must return only after the choice; the slots run
    // while it still exists.
    if (kmodal::hasModalAnswerer())
        kmodal::runModal(&menu);
    else
        menu.exec(QCursor::pos());
}

// The cells that format panels work on. Inside a merged area an index yields the master. The list
// has at least one entry, but that can be a null cell when no grid is current.
QList<KRTDesignCell> KRTDesignWidget::currentCellList() const
{
    QList<KRTDesignCell> list;
    KRTDesignDataSourceModel *m = currentModel();
    for (const QModelIndex &at : selectedIndexList())
        if (m && at.isValid())
            list << m->designCell(at.column(), at.row());
    if (list.isEmpty())
        list << currentCell();
    return list;
}

QList<QModelIndex> KRTDesignWidget::selectedIndexList() const
{
    KRTDesignTableView *v = currentView();
    QList<QModelIndex> list = v ? v->selectedIndexes() : QModelIndexList();
    // A selection without the current cell is the one before a click that Qt has yet to apply.
    const QModelIndex current = currentIndex();
    // Without a current grid this gives a list with one invalid index, so a caller has to test the
    // entries and not just the length.
    if (list.isEmpty() || (current.isValid() && !list.contains(current)))
        list = {current};
    return list;
}

// Works out the current cell's format and option again and fills the formula bar from it, without
// telling the designer window. False means that no grid is current.
bool KRTDesignWidget::resetView()
{
    KRTDesignTableView *v = currentView();
    m_lastActive = v;
    if (!v)
        return false;
    KRTDesignCell cell = currentCell();
    if (!cell.isNull()) {
        tryEvaluate(cell.format(), cell.exprFormat());
        tryEvaluate(cell.option(), cell.exprOption());
    }
    const QModelIndex at = v->currentIndex();
    // currentChanged ends in notifyMainWindow, which must stay quiet until the view has been
    // reset.
    m_notifyDesigner = false;
    // Setting the current index would shrink a larger selection to one cell, so it is left out
    // when more than one is selected.
    if (v->selectedIndexes().size() <= 1 && selectedIndexList().size() <= 1 && v->model())
        v->setCurrentIndex(v->model()->index(at.row(), at.column()));
    // Called by hand, because setting the index that is already current makes the selection model
    // emit nothing.
    currentChanged(at, at);
    m_notifyDesigner = true;
    return true;
}

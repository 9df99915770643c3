#include "krtdesignwidget.h"
#include "krtdesigncellrecord.h"
#include "krtdesigndatasourcemodel.h"
#include "krtdesigntableview.h"
#include "krtexprdesignwindow.h"
#include "krtengineloader.h"
#include "krtfunctions.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvncommon/kvnexception.h"
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QUndoStack>
#include <QVBoxLayout>

struct KRTDesignWidget::Grid {
    KRTDesignTableView *view = nullptr;
    KRTDesignDataSourceModel *model = nullptr;
    KRTDesignMatrix *matrix = nullptr;
    KRTReportDesignSelectType columnKind = rdstNone;
    KRTReportDesignSelectType rowKind = rdstNone;
    bool extension = false;
    QList<QMetaObject::Connection> connections;
};

namespace krtdesignwidget_detail {

const char *const kDisplayTypeTexts[] = {"None", "Same In Each Page", "Odd Even", "One Others", "Single"};

void fillDisplayBox(QComboBox *box)
{
    for (int i = 0; i < 5; ++i)
        box->addItem(KRTDesignWidget::tr(kDisplayTypeTexts[i]), i);
}

} // namespace krtdesignwidget_detail

KRTDesignWidget::KRTDesignWidget(QWidget *parent) : QWidget(parent)
{
    m_undoStack = new QUndoStack(this);
    m_splitter = new QSplitter(Qt::Vertical, this);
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

    KRTDesignTableView *views[5] = {m_bodyView, m_headerView, m_headerExView, m_footerView, m_footerExView};
    const KRTReportDesignSelectType columns[5] = {rdstDetailColumn, rdstHeaderColumn, rdstHeaderColumn,
                                                  rdstFooterColumn, rdstFooterColumn};
    for (int i = 0; i < 5; ++i) {
        m_grids[i] = new Grid;
        m_grids[i]->view = views[i];
        m_grids[i]->columnKind = columns[i];
        m_grids[i]->rowKind = KRTReportDesignSelectType(columns[i] + 1);
        m_grids[i]->extension = i == 2 || i == 4;
        auto *delegate = new KRTDesignTableViewDelegate(this);
        delegate->setDesignWidget(this);
        views[i]->setItemDelegate(delegate);
        connect(delegate, &KorvanDefaultItemDelegate::onQueryIndexDataType, views[i],
                &KRTDesignTableView::queryIndexDataType);
        views[i]->installEventFilter(this);
    }
    connect(m_bodyView, &KRTDesignTableView::cellMoveDirection, this, &KRTDesignWidget::cellMoveDirection);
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
    m_undoStack->setClean();
    // Commands point at the models and matrix wrappers; they go first.
    m_undoStack->clear();
    for (Grid *grid : m_grids) {
        // The views still ask their models while the widget tree goes down.
        grid->view->setModel(nullptr);
        delete grid->model;
        delete grid->matrix;
        delete grid;
    }
}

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
    m_formulaBox = new QLineEdit(tr("formula"), bar);
    m_formulaBox->setFixedHeight(27);
    connect(m_formulaBox, &QLineEdit::textChanged, this, &KRTDesignWidget::onExprEditTextChanged);
    connect(m_formulaBox, &QLineEdit::editingFinished, this, [this] { checkCurrentExpression(); });
    barLayout->addWidget(m_nameBox);
    barLayout->addWidget(fx);
    barLayout->addWidget(m_formulaBox);
    bar->setMinimumHeight(25);
    m_bodyView = new KRTDesignTableView(area);
    m_bodyView->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(bar);
    layout->addWidget(m_bodyView);
    return area;
}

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

void KRTDesignWidget::resizeEvent(QResizeEvent *event)
{
    m_splitter->setFixedSize(event->size().width(), event->size().height() - 20);
    QWidget::resizeEvent(event);
}

void KRTDesignWidget::setMetaData(const KRTMetaData &metaData)
{
    m_metaData = metaData;
    m_selection.setMetaData(metaData);
    KRTMetaData md = metaData;
    m_bodyView->setPageSetting(md.isNull() ? KRTPageSetting() : md.pageSetting());
}

void KRTDesignWidget::setDataStore(const KRTDataStore &dataStore)
{
    m_dataStore = dataStore;
}

void KRTDesignWidget::setPageDesign(bool on)
{
    m_headerArea->setVisible(on);
    m_footerArea->setVisible(on);
}

void KRTDesignWidget::beginUndoMacro(const QString &text)
{
    m_undoStack->beginMacro(text);
}

void KRTDesignWidget::endUndoMacro()
{
    m_undoStack->endMacro();
}

void KRTDesignWidget::calculateFormat(KRTDesignMatrix matrix)
{
    bool wrap = false;
    if (!m_metaData.isNull()) {
        KRTMetaData md = m_metaData;
        wrap = md.options().items(otNumericAutoWrap).asBoolean();
    }
    const int rows = matrix.rowCount();
    const int columns = matrix.colCount();
    for (int r = 1; r < rows; ++r) {
        for (int c = 1; c < columns; ++c) {
            KRTDesignCell cell = matrix.cells(c, r);
            if (cell.isNull())
                continue;
            tryEvaluate(cell.format(), cell.exprFormat());
            tryEvaluate(cell.option(), cell.exprOption());
            const KRTDataType type = cell.dataType();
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

bool KRTDesignWidget::loadBand(Grid &grid, KRTDesignMatrix matrix)
{
    if (m_metaData.isNull())
        return false;
    // The old model and the commands on the stack point at the wrapper being replaced.
    m_undoStack->clear();
    for (const QMetaObject::Connection &c : qAsConst(grid.connections))
        disconnect(c);
    grid.connections.clear();
    calculateFormat(matrix);
    KRTDesignDataSourceModel *oldModel = grid.model;
    KRTDesignMatrix *oldMatrix = grid.matrix;
    grid.matrix = new KRTDesignMatrix(matrix);
    grid.model = new KRTDesignDataSourceModel(this);
    grid.model->setDesignMatrix(grid.matrix, m_undoStack);
    grid.view->setModel(grid.model);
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
    grid.view->horizontalHeader()->viewport()->installEventFilter(this);
    grid.view->verticalHeader()->viewport()->installEventFilter(this);
    if (m_drag.grid == &grid)
        m_drag = Drag();
    bindGrid(grid);
    return true;
}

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
    cs << connect(v->horizontalHeader(), &QHeaderView::sectionResized, this,
                  [this, g](int i, int o, int n) { resized(*g, Qt::Horizontal, i, o, n); });
    cs << connect(v->verticalHeader(), &QHeaderView::sectionResized, this,
                  [this, g](int i, int o, int n) { resized(*g, Qt::Vertical, i, o, n); });
    cs << connect(v->selectionModel(), &QItemSelectionModel::currentChanged, this,
                  [this, g](const QModelIndex &current, const QModelIndex &) { currentChangedIn(*g, current); });
    cs << connect(grid.model, &QAbstractItemModel::dataChanged, this,
                  [this](const QModelIndex &a, const QModelIndex &b) { onDataChanged(a, b); });
    if (body) {
        cs << connect(v, &KRTDesignTableView::selectAllClicked, this, &KRTDesignWidget::onSelectBodyAllClicked);
    } else if (g == m_grids[1] || g == m_grids[2]) {
        cs << connect(v, &KRTDesignTableView::selectAllClicked, this, &KRTDesignWidget::onSelectHeaderAllClicked);
    } else {
        cs << connect(v, &KRTDesignTableView::selectAllClicked, this, &KRTDesignWidget::onSelectFooterAllClicked);
    }
}

bool KRTDesignWidget::loadMetaData()
{
    if (m_metaData.isNull())
        return false;
    KRTMetaData md = m_metaData;
    const int header = m_headerBox->findData(int(md.pageBands().pageHeader().displayType()));
    if (header >= 0 && header != m_headerBox->currentIndex())
        m_headerBox->setCurrentIndex(header);
    const int footer = m_footerBox->findData(int(md.pageBands().pageFooter().displayType()));
    if (footer >= 0 && footer != m_footerBox->currentIndex())
        m_footerBox->setCurrentIndex(footer);
    if (!loadBand(*m_grids[0], md.detailBand().designMatrix()))
        return false;
    m_bodyView->setFocus();
    return true;
}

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

void KRTDesignWidget::headerDisplayTypeChanged(int index)
{
    const QVariant data = m_headerBox->itemData(index);
    const int type = data.isValid() ? data.toInt() : -1;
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
        loadHeaderMetaData(group.pageBand(pbtOddPage));
        loadHeaderExMetaData(group.pageBand(pbtEvenPage));
        break;
    case 3:
        loadHeaderMetaData(group.pageBand(pbtOthersPage));
        loadHeaderExMetaData(group.pageBand(pbtFirstPage));
        break;
    case 4:
        loadHeaderExMetaData(group.pageBand(pbtFirstPage));
        break;
    default:
        break;
    }
}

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

KRTDesignWidget::Grid *KRTDesignWidget::gridOf(QObject *view) const
{
    for (Grid *g : m_grids)
        if (g->view == view)
            return g;
    return nullptr;
}

bool KRTDesignWidget::eventFilter(QObject *watched, QEvent *event)
{
    // A border drag of a header is one edit: recorded once, when the button is let go.
    if (event->type() == QEvent::MouseButtonPress) {
        for (Grid *g : m_grids)
            for (QHeaderView *h : {g->view->horizontalHeader(), g->view->verticalHeader()})
                if (watched == h->viewport())
                    m_dragHeader = h;
    } else if (event->type() == QEvent::MouseButtonRelease && m_dragHeader && watched == m_dragHeader->viewport()) {
        m_dragHeader = nullptr;
        if (m_drag.grid) {
            const Drag d = m_drag;
            m_drag = Drag();
            resized(*d.grid, d.orientation, d.index, d.oldSize, d.newSize);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void KRTDesignWidget::resized(Grid &grid, Qt::Orientation orientation, int index, int oldSize, int newSize)
{
    if (!grid.model)
        return;
    QHeaderView *header = orientation == Qt::Horizontal ? grid.view->horizontalHeader() : grid.view->verticalHeader();
    if (m_dragHeader == header) {
        if (m_drag.grid != &grid || m_drag.index != index)
            m_drag = Drag{&grid, orientation, index, oldSize, newSize};
        m_drag.newSize = newSize;
        return;
    }
    if (oldSize == newSize)
        return;
    if (orientation == Qt::Horizontal && m_recordColumnWidth)
        grid.model->setColWidth(index, oldSize, newSize, true);
    else if (orientation == Qt::Vertical && m_recordRowHeight)
        grid.model->setRowHeight(index, oldSize, newSize, true);
}

void KRTDesignWidget::setWidth(Grid &grid, int column, int width)
{
    if (!grid.model || !grid.matrix)
        return;
    const int old = column == 0 ? 0 : grid.matrix->colWidths(column);
    // The resize slot stays quiet: this call records the change itself.
    const bool record = m_recordColumnWidth;
    m_recordColumnWidth = false;
    grid.view->setColumnWidth(column, width);
    m_recordColumnWidth = record;
    grid.model->setColWidth(column, old, width, true);
}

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
void KRTDesignWidget::onSelectBodyAllClicked() { headerClicked(rdstReport, -1, -1, dstAll); }
void KRTDesignWidget::onSelectHeaderAllClicked() { headerClicked(rdstReport, -1, -1, dstAll); }
void KRTDesignWidget::onSelectFooterAllClicked() { headerClicked(rdstReport, -1, -1, dstAll); }

QWidget *KRTDesignWidget::designerWindow() const { return designerWindowOf(this); }

QWidget *KRTDesignWidget::designerWindowOf(const QWidget *widget)
{
    // The window may sit at any depth above the widget (docks, splitters, tabs).
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (w->inherits("KRTDesignerBaseWindow"))
            return w;
    return nullptr;
}

void KRTDesignWidget::notifyMainWindow(KRTDesignSelectType type)
{
    QWidget *window = designerWindow();
    if (!window || !m_notifyDesigner)
        return;
    QMetaObject::invokeMethod(window, "updatePropertieDock", Q_ARG(int, int(type)));
    if (type == dstCell) {
        QMetaObject::invokeMethod(window, "updateFontPropertieBar");
        QMetaObject::invokeMethod(window, "updateCellStyleBar");
    }
}

KRTDesignTableView *KRTDesignWidget::currentView() const
{
    KRTDesignTableView *order[5] = {m_bodyView, m_footerView, m_headerView, m_headerExView, m_footerExView};
    for (KRTDesignTableView *v : order) {
        if (!v)
            return nullptr;
    }
    for (KRTDesignTableView *v : order)
        if (v->hasFocus() || v == m_lastActive)
            return v;
    return nullptr;
}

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

KRTDesignCell KRTDesignWidget::currentCell() const
{
    KRTDesignDataSourceModel *m = currentModel();
    const QModelIndex at = currentIndex();
    if (!m || !at.isValid())
        return KRTDesignCell();
    return m->designCell(at.column(), at.row());
}

void KRTDesignWidget::currentChangedIn(Grid &grid, const QModelIndex &current)
{
    m_lastActive = grid.view;
    if (!grid.model || !current.isValid())
        return;
    KRTDesignCell cell = grid.model->designCell(current.column(), current.row());
    if (cell.isNull())
        return;
    const QSignalBlocker quiet(m_formulaBox);
    m_formulaBox->setText(krt::delQuoteAddEqual(cell.valueExpr()));
    m_nameBox->setText(QStringLiteral("%1%2").arg(QChar(ushort(cell.col() + 64))).arg(cell.row()));
    notifyMainWindow(dstCell);
    const bool recordW = m_recordColumnWidth;
    const bool recordH = m_recordRowHeight;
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

void KRTDesignWidget::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(previous)
    if (Grid *g = gridOf(currentView()))
        currentChangedIn(*g, current);
}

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
    if (!text.startsWith(QLatin1Char('=')))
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
        parser.setExpression(text.mid(1));
        parser.compile();
    } catch (const KVNException &e) {
        showError(e.message(), this);
        return false;
    }
    return true;
}

void KRTDesignWidget::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    Q_UNUSED(bottomRight)
    if (!m_typing && topLeft == currentIndex())
        checkCurrentExpression();
    // Keep the formula bar on the edited cell's stored expression.
    KRTDesignTableView *v = currentView();
    if (!v || v->currentIndex() != topLeft)
        return;
    KRTDesignCell cell = currentCell();
    if (cell.isNull())
        return;
    const QSignalBlocker quiet(m_formulaBox);
    m_formulaBox->setText(krt::delQuoteAddEqual(cell.valueExpr()));
}

void KRTDesignWidget::cellMoveDirection(bool isAllowMoveUp, bool isAllowMoveLeft)
{
    Q_EMIT moveUpRow(isAllowMoveUp);
    Q_EMIT moveLeftColumn(isAllowMoveLeft);
}

void KRTDesignWidget::updateAll()
{
    for (Grid *g : m_grids)
        if (g->model)
            g->view->viewport()->update();
}

void KRTDesignWidget::onExprEditTextChanged(const QString &strValue)
{
    KRTDesignDataSourceModel *m = currentModel();
    const QModelIndex at = currentIndex();
    if (!m || !at.isValid())
        return;
    m_typing = true;
    m->setData(at, strValue, Qt::EditRole);
    m_typing = false;
    updateAll();
}

void KRTDesignWidget::onExprEditorClicked()
{
    initExprDesignWindow();
}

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
    window->initialize(krt::delQuoteAddEqual(currentCell().valueExpr()), m_dataStore,
                       md.isNull() ? KRTParameters() : md.metaParameters(), at);
    window->resize(780, 560);
    window->setWindowFlags(windowFlags() | Qt::Window);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}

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
    const QString old = krt::delQuoteAddEqual(cell.valueExpr());
    QString text;
    if (old.isEmpty())
        text = insertion;
    else if (old.startsWith(QLatin1Char('=')))
        text = old + insertion.mid(1);
    else
        text = old + insertion;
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

void KRTDesignWidget::onClickRightMouseMenuField(QAction *action)
{
    if (!action)
        return;
    auto *menu = qobject_cast<QMenu *>(action->parent());
    const QString table = menu ? menu->title() : QString();
    insertIntoCurrentCell(QStringLiteral("=") + table + QLatin1Char('.') + action->text());
}

void KRTDesignWidget::deleteLater()
{
    clearSelectedCells();
}

void KRTDesignWidget::clearSelectedCells()
{
    KRTDesignTableView *v = currentView();
    KRTDesignDataSourceModel *m = currentModel();
    if (!v || !m)
        return;
    const QModelIndexList cells = v->selectedIndexes();
    if (cells.isEmpty())
        return;
    m_undoStack->beginMacro(tr("Delete"));
    for (const QModelIndex &at : cells)
        m->setCellValue(at.column(), at.row(), dcaValueExpr, QString(), true);
    m_undoStack->endMacro();
}

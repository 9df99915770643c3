/*
 * Shows the child elements of the selected trade in a table, with a histogram of the selected row
 * and a link column that leads to the detail page. reloadTabs fetches the trades and opens the
 * first tab; slot_onItemClicked loads the body and header models for a trade, moves the link
 * delegate to the last column and selects row 0. That selection reaches slot_onSelectionChanged,
 * which copies the row into the histogram source and redraws the chart. A click in the link column
 * goes from the delegate to slot_onDetail, which stores the row and signals the page change. The
 * data source must be set before reloadTabs.
 */
#include "kdiffresultfbfxview.h"

#include "kcomparemultitabview.h"

#include "kdiffresultcommon.h"
#include "kdiffdatasource.h"
#include "kresulttablesettings.h"

#include "comparecentre/charts/kmxhistogramview.h"
#include "global/kglobalfuncs.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Shared by the model's last column, the delegate's painting and its cursor test, so the three
// always use the same text.
const char *const kDetailLink = "查看明细";
}

FBFXData::FBFXData(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int FBFXData::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

// The name column, one column per project and the link column: three projects give columns 0 to 4,
// with the link in column 4.
int FBFXData::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_projects.size()) + 2;
}

QVariant FBFXData::cellLook(int role, int column) const
{
    switch (role) {
    case Qt::FontRole:
        return kdiffresult::cellFont();
    case Qt::TextAlignmentRole:
        if (column == 0)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        // The link column moves with the number of projects, so it is found through columnCount
        // and not by a fixed index.
        if (column == columnCount() - 1)
            return int(Qt::AlignCenter);
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return kdiffresult::cellBackground();
    case Qt::ForegroundRole:
        return kdiffresult::cellForeground();
    default:
        return QVariant();
    }
}

QVariant FBFXData::data(const QModelIndex &index, int role) const
{
    const int r = index.row(), c = index.column();
    if (!index.isValid() || r < 0 || r >= rowCount() || c < 0 || c >= columnCount())
        return QVariant();
    if (role != Qt::DisplayRole)
        return cellLook(role, c);
    if (c == 0)
        return m_rows[size_t(r)].at(0);
    // Tested before the values are read, because the link column has no value behind it: with
    // three projects, column 4 would ask for value 3 of a row that holds values 0 to 2.
    if (c == columnCount() - 1)
        return QString::fromUtf8(kDetailLink);
    const std::vector<double> &row = m_values[size_t(r)];
    if (size_t(c - 1) >= row.size())
        return QVariant();
    return kdiffresult::valueText(row[size_t(c - 1)]);
}

// The built-in headers stay without text, since the visible header is a separate table with its
// own model.
QVariant FBFXData::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

// Replaces the contents with the children of code. Without a source or a code it returns before
// touching anything, so the former rows stay on show.
void FBFXData::loadData(KDiffDataSource *source, QString code)
{
    if (!source || code.isEmpty())
        return;
    m_source = source;
    m_code = code;
    beginResetModel();
    m_source->projectList(m_projects);
    m_values.clear();
    // One pass over the trade's records in place of the child list's statement and one
    // statement per cell.
    kdiffresult::MatchValues values;
    values.load(m_source->model(), 1, code);
    m_rows = values.children(code);
    // Rows keep the order of m_rows and values the order of m_projects, which lets data find a
    // cell by index alone. Entry 1 of a row is the element code, entry 0 of a project its
    // identifier.
    for (const std::vector<QString> &row : m_rows) {
        std::vector<double> line;
        for (const std::vector<QString> &project : m_projects)
            line.push_back(values.find(project.at(0), row.at(1)).unitIndex);
        m_values.push_back(std::move(line));
    }
    endResetModel();
}

FBFXHeaderData::FBFXHeaderData(QObject *parent)
    : FBFXData(parent)
{
}

// The inherited count would be 0, as this model loads projects but no rows.
int FBFXHeaderData::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

Qt::ItemFlags FBFXHeaderData::flags(const QModelIndex &) const
{
    return Qt::NoItemFlags;
}

QVariant FBFXHeaderData::data(const QModelIndex &index, int role) const
{
    // With no projects last is 1, so columns 0 and 1 are both answered by fixed texts and
    // m_projects is not indexed. With three projects, columns 1 to 3 map to projects 0 to 2.
    const int r = index.row(), c = index.column(), last = columnCount() - 1;
    if (!index.isValid() || r != 0 || c < 0 || c > last)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        if (c == 0)
            return QStringLiteral("指标项");
        if (c == last)
            return QStringLiteral("操作");
        return m_projects[size_t(c - 1)].at(1);
    case Qt::ToolTipRole:
        if (c == 0 || c == last)
            return QVariant();
        return m_projects[size_t(c - 1)].at(1);
    case Qt::FontRole:
        return kdiffresult::cellFont();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        return kdiffresult::headerBackground();
    case Qt::ForegroundRole:
        return kdiffresult::headerForeground();
    default:
        return QVariant();
    }
}

// Loads the projects alone; the column count derived from them has to match the body model, so
// both models are loaded with the same source.
void FBFXHeaderData::loadData(KDiffDataSource *source, QString code)
{
    if (!source || code.isEmpty())
        return;
    m_source = source;
    m_code = code;
    beginResetModel();
    m_source->projectList(m_projects);
    endResetModel();
}

ButtonDelegate::ButtonDelegate(QObject *parent, QTableView *table)
    : QItemDelegate(parent)
    , m_table(table)
{
}

// Draws the link without asking the model, so the index is unused. The option is copied because
// the original is const, and the painter is saved and restored since the view goes on painting
// other cells with it.
void ButtonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    QStyleOptionViewItem look(option);
    look.displayAlignment = Qt::AlignCenter;
    look.font = kdiffresult::cellFont();
    const QColor link(QStringLiteral("#3299ff"));
    // drawDisplay takes the text colour from the palette, using HighlightedText in a selected row.
    // Setting both roles keeps the link the same colour whether or not its row is selected.
    look.palette.setColor(QPalette::All, QPalette::Text, link);
    look.palette.setColor(QPalette::All, QPalette::HighlightedText, link);
    painter->save();
    painter->setPen(link);
    drawDisplay(painter, look, look.rect, QString::fromUtf8(kDetailLink));
    painter->restore();
}

// Turns a mouse release in the link column into sig_clicked with the row, and sets the cursor on a
// mouse move. The event is passed on to the base class either way.
bool ButtonDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        Q_EMIT sig_clicked(index.row());
    } else if (event->type() == QEvent::MouseMove && m_table) {
        const auto *move = static_cast<QMouseEvent *>(event);
        // boundingRect is relative to the text's origin, so the rectangle is moved to the middle
        // of the cell, where paint centres the text, before the mouse position is tested.
        QRect text = QFontMetrics(m_table->font()).boundingRect(QString::fromUtf8(kDetailLink));
        text.moveCenter(option.rect.center());
        m_table->setCursor(text.contains(move->pos()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    return QItemDelegate::editorEvent(event, model, option, index);
}

FBFXHistogramDataSource::~FBFXHistogramDataSource() = default;

int FBFXHistogramDataSource::count()
{
    return m_names.size();
}

// QVector::value tolerates a bad index: name then returns an empty string, and value below returns
// 0.0.
QString FBFXHistogramDataSource::name(int i)
{
    return m_names.value(i);
}

double FBFXHistogramDataSource::value(int i)
{
    return m_values.value(i, 0.0);
}

QString FBFXHistogramDataSource::title()
{
    return m_title;
}

QString FBFXHistogramDataSource::unit()
{
    return m_unit;
}

// Takes a copy of one table row, so the chart does not follow later model changes until this is
// called again. The old data is cleared first, which leaves the source empty when model is null.
void FBFXHistogramDataSource::setData(int row, FBFXData *model)
{
    m_names.clear();
    m_values.clear();
    m_title.clear();
    m_unit.clear();
    if (!model)
        return;
    m_title = model->data(model->index(row, 0)).toString();
    const auto &projects = model->projects();
    for (size_t p = 0; p < projects.size(); ++p) {
        m_names.append(projects[p].at(1));
        // Project p sits in table column p + 1, after the name. The bar is made from the cell's
        // display value, so chart and table start from the same figure.
        m_values.append(kdiffresult::barValue(model->data(model->index(row, int(p) + 1))));
    }
}

KDiffResultFBFXView::KDiffResultFBFXView(QWidget *parent)
    : QWidget(parent)
{
    // Called before setupForm, whose style sheet for the graph area names an image by its resource
    // path.
    kdiffresult::initResources();
    setupForm();
    m_detailButton->hide();

    m_histogramSource = new FBFXHistogramDataSource;
    m_histogram = new KMXHistogramView(m_graph, 60);
    m_histogram->setDataSource(m_histogramSource, false);
    m_histogram->reloadData();
    auto *graphLayout = new QVBoxLayout(m_graph);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    graphLayout->addWidget(m_histogram);

    // The page is the delegate's parent and deletes it; a view does not take ownership of a
    // delegate set for a column.
    m_delegate = new ButtonDelegate(this, m_table);

    m_model = new FBFXData(nullptr);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(30);

    // Must follow setModel, which gives the view a new selection model. Setting another model
    // later would leave this connection on the old one.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &KDiffResultFBFXView::slot_onSelectionChanged);
    connect(m_delegate, &ButtonDelegate::sig_clicked, this, &KDiffResultFBFXView::slot_onDetail);

    m_tabs = new KCompareMultiTabView(this);
    m_tabLayoutHost->layout()->addWidget(m_tabs);
    connect(m_tabs, &KCompareMultiTabView::sig_itemClicked, this, &KDiffResultFBFXView::slot_onItemClicked);

    m_headerModel = new FBFXHeaderData(nullptr);
    m_header->setModel(m_headerModel);

    m_multiHeader = new KMultiHeaderSetting(nullptr);
    m_multiHeader->setTables(m_table, m_header);
    m_tableFrozen = new KFrozenTableSetting(nullptr);
    m_tableFrozen->setTableView(m_table, 1);
    m_headerFrozen = new KFrozenTableSetting(nullptr);
    m_headerFrozen->setTableView(m_header, 1);

    m_widgetTable->installEventFilter(this);
    // Without tracking, moves arrive only while a button is held, and the delegate could not
    // change the cursor on hover.
    m_table->setMouseTracking(true);
}

// The helpers go while their tables still exist. The chart and the two views are child widgets
// that outlive this body, so each is detached from its source or model before that object is
// deleted.
KDiffResultFBFXView::~KDiffResultFBFXView()
{
    m_widgetTable->removeEventFilter(this);
    delete m_tableFrozen;
    delete m_headerFrozen;
    delete m_multiHeader;
    m_histogram->setDataSource(nullptr, false);
    m_table->setModel(nullptr);
    m_header->setModel(nullptr);
    delete m_model;
    delete m_headerModel;
    delete m_histogramSource;
}

// Lays out a top area of fixed height, with the caption strip beside the tabs and the graph, then
// the unit bar and the two tables. m_graph stays empty here; the constructor puts the histogram
// into it.
void KDiffResultFBFXView::setupForm()
{
    setObjectName(QStringLiteral("KDiffResultFBFXView"));
    auto *page = new QVBoxLayout(this);
    page->setObjectName(QStringLiteral("verticalLayout_2"));
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("widget_Top"));
    top->setFixedHeight(365);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(0);
    static const char *const kNames[10] = {"label_3", "label_6", "label_11", "label_4", "label_10",
                                           "label_5", "label_12", "label_7", "label_8", "label_9"};
    topRow->addWidget(kdiffresult::captionStrip(top, kNames, 80, 79));
    auto *right = new QWidget(top);
    right->setObjectName(QStringLiteral("widget_3"));
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    auto *tab = new QWidget(right);
    tab->setObjectName(QStringLiteral("widgetTab"));
    tab->setFixedHeight(40);
    tab->setAttribute(Qt::WA_StyledBackground);
    tab->setStyleSheet(QStringLiteral("QWidget#widgetTab { background-color: rgb(247,248,250); border-bottom: 1px solid rgb(227, 227, 227); }"));
    auto *tabRow = new QHBoxLayout(tab);
    tabRow->setContentsMargins(0, 0, 0, 1);
    tabRow->setSpacing(0);
    m_tabLayoutHost = new QWidget(tab);
    m_tabLayoutHost->setObjectName(QStringLiteral("widgetTabLayout"));
    auto *tabLayout = new QVBoxLayout(m_tabLayoutHost);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(0);
    tabRow->addWidget(m_tabLayoutHost);
    rightColumn->addWidget(tab);
    m_graph = new QWidget(right);
    m_graph->setObjectName(QStringLiteral("widgetGraph"));
    m_graph->setAttribute(Qt::WA_StyledBackground);
    m_graph->setStyleSheet(QStringLiteral("QWidget#widgetGraph { background-image: url(:/images/Resources/hxdb-background635.png); }"));
    rightColumn->addWidget(m_graph, 1);
    topRow->addWidget(right, 1);
    page->addWidget(top);

    page->addWidget(kdiffresult::infoBar(this, "widgetInfo", "label_2", QStringLiteral("单位：元/m2"), 1, 1));

    m_widgetTable = new QWidget(this);
    m_widgetTable->setObjectName(QStringLiteral("widgetTable"));
    auto *tables = new QVBoxLayout(m_widgetTable);
    tables->setObjectName(QStringLiteral("verticalLayout_3"));
    tables->setContentsMargins(0, 0, 0, 0);
    tables->setSpacing(0);
    m_header = new QTableView(m_widgetTable);
    m_header->setObjectName(QStringLiteral("tableViewHeader"));
    m_header->setFixedHeight(30);
    m_header->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_header->setStyleSheet(kdiffresult::headerTableStyle(false));
    m_table = new QTableView(m_widgetTable);
    m_table->setObjectName(QStringLiteral("tableView"));
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setStyleSheet(kdiffresult::dataTableStyle());
    tables->addWidget(m_header);
    tables->addWidget(m_table, 1);
    page->addWidget(m_widgetTable, 1);

    // The constructor hides this button, and a hidden widget takes no space in the layout.
    m_detailButton = new QPushButton(QStringLiteral("详细信息"), this);
    m_detailButton->setObjectName(QStringLiteral("pushButtonDetail"));
    page->addWidget(m_detailButton);
}

// Reloads the trades and opens the first one. Names are added in the order of m_trades, so a tab
// index is also a trade index.
void KDiffResultFBFXView::reloadTabs()
{
    if (!m_source)
        return;
    m_trades.clear();
    m_source->tradeList(m_trades);
    QStringList names;
    for (const std::vector<QString> &trade : m_trades)
        names << trade.at(0);
    if (names.isEmpty())
        return;
    m_tabs->setItems(names);
    m_tabs->rebuild();
    m_tabs->slot_onItemClicked(0);
    // front() is valid here: names has one entry per trade, and an empty list has already
    // returned.
    m_code = m_trades.front().at(1);
}

// Switches the page to the trade of the given tab. An index outside m_trades is ignored and the
// current trade stays.
void KDiffResultFBFXView::slot_onItemClicked(int nIndex)
{
    if (nIndex < 0 || size_t(nIndex) >= m_trades.size())
        return;
    // The old link column is released before loading, because the load may change the column
    // count. Going from three projects to two moves the link from column 4 to column 3; without
    // this step a column that later shows values could still be drawn as a link.
    if (m_model->columnCount() > 0)
        m_table->setItemDelegateForColumn(m_model->columnCount() - 1, nullptr);
    const QString code = m_trades[size_t(nIndex)].at(1);
    m_model->loadData(m_source, code);
    m_headerModel->loadData(m_source, code);
    m_code = code;
    // Uses the column count after the load, so the delegate lands on the new last column.
    m_table->setItemDelegateForColumn(m_model->columnCount() - 1, m_delegate);
    adjustColumnWidths();
    if (m_model->rowCount() > 0) {
        // The model reset has cleared the selection without a selectionChanged signal. Selecting
        // row 0 sends one even if row 0 was selected before, and this fills the chart for the new
        // trade.
        m_table->selectRow(0);
        m_table->setFocus(Qt::OtherFocusReason);
    }
    m_tableFrozen->refresh();
    m_headerFrozen->refresh();
}

void KDiffResultFBFXView::adjustColumnWidths()
{
    kdiffresult::fitColumns(m_table, m_header, m_widgetTable, 30, 1, 1);
}

bool KDiffResultFBFXView::eventFilter(QObject *object, QEvent *event)
{
    // The widths are fitted to the container, so they are worked out again whenever it is resized.
    if (object == m_widgetTable && event->type() == QEvent::Resize)
        adjustColumnWidths();
    return QWidget::eventFilter(object, event);
}

void KDiffResultFBFXView::slot_onSelectionChanged(const QItemSelection &selected, const QItemSelection &)
{
    // selected holds only what was added by this change, so it is empty when rows are merely
    // deselected, and the chart then stays as it is. Whole rows are selected one at a time, so the
    // first index gives the row.
    const QModelIndexList indexes = selected.indexes();
    if (indexes.isEmpty())
        return;
    m_histogramSource->setData(indexes.first().row(), m_model);
    m_histogram->reloadData();
    doUserBehavior(QStringLiteral("diff_fbfx_table"), QString());
}

void KDiffResultFBFXView::slot_onDetail(int row)
{
    // Stored before the signal, so that a directly connected receiver already finds the new row.
    m_detailRow = row;
    Q_EMIT sig_tabChange(1);
    doUserBehavior(QStringLiteral("diff_fbfx_detail"), QString());
}

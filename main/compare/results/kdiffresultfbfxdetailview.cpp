/*
 * Shows the child elements of one tab item in a table whose header row is a second, separate
 * table. Each table has its own model, and both take their project columns from the same
 * KDiffDataSource, so they are reloaded together to keep the columns in step. Control starts in
 * reloadTabs, which fetches the tab items and picks a tab; slot_onItemClicked then loads both
 * models, fits the columns, selects the first row and refreshes the frozen-column helpers. The
 * data source and the trade code must be set before reloadTabs, which fetches no items without
 * them.
 */
#include "kdiffresultfbfxdetailview.h"

#include "kcomparemultitabview.h"
#include "kdiffdatasource.h"
#include "kdiffresultcommon.h"
#include "kresulttablesettings.h"

#include "global/kglobalfuncs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

FBFXDetailData::FBFXDetailData(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// The table is flat: a valid parent means the view asks for children of a cell, and there are
// none.
int FBFXDetailData::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

// One leading name column plus one column per project, so three projects give columns 0 to 3.
int FBFXDetailData::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_projects.size()) + 1;
}

// Names are left-aligned and figures right-aligned so that digits line up. A role not handled here
// gets an empty QVariant, which leaves the choice to the view.
QVariant FBFXDetailData::cellLook(int role, int column) const
{
    switch (role) {
    case Qt::FontRole:
        return kdiffresult::cellFont();
    case Qt::TextAlignmentRole:
        return int((column == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return kdiffresult::cellBackground();
    case Qt::ForegroundRole:
        return kdiffresult::cellForeground();
    default:
        return QVariant();
    }
}

QVariant FBFXDetailData::data(const QModelIndex &index, int role) const
{
    const int r = index.row(), c = index.column();
    if (!index.isValid() || r < 0 || r >= rowCount() || c < 0 || c >= columnCount())
        return QVariant();
    if (role != Qt::DisplayRole)
        return cellLook(role, c);
    if (c == 0)
        return m_rows[size_t(r)].at(0);
    // Table column c belongs to project c - 1: with three projects, column 3 reads value 2. A row
    // with fewer values than there are projects gives an empty cell instead of a read past its
    // end.
    const std::vector<double> &row = m_values[size_t(r)];
    if (size_t(c - 1) >= row.size())
        return QVariant();
    return kdiffresult::valueText(row[size_t(c - 1)]);
}

// Rebuilds the rows and values for the children of code. Bad arguments return before
// beginResetModel, so the former contents stay and no reset is left open.
void FBFXDetailData::loadData(QString code, KDiffDataSource *source)
{
    if (!source || code.isEmpty())
        return;
    beginResetModel();
    m_projects.clear();
    source->projectList(m_projects);
    m_values.clear();
    kdiffresult::MatchValues values;
    // The records are loaded once and the cells are then filled from values: 20 rows for 5
    // projects take 100 calls of find on that one load.
    values.load(source->model(), 1, code);
    m_rows = values.children(code);
    // m_values follows m_rows in its outer order and m_projects in its inner order; data relies on
    // both when it turns a cell into indexes. In a row, entry 0 is the text shown and entry 1 the
    // code looked up.
    for (const std::vector<QString> &row : m_rows) {
        std::vector<double> line;
        for (const std::vector<QString> &project : m_projects)
            line.push_back(values.find(project.at(0), row.at(1)).unitIndex);
        m_values.push_back(std::move(line));
    }
    endResetModel();
}

FBFXDetailHeaderData::FBFXDetailHeaderData(QObject *parent)
    : FBFXDetailData(parent)
{
}

// Fixed at one row, because this model never fills m_rows and the inherited count would be 0.
int FBFXDetailHeaderData::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

// Without flags the header cells can be neither selected nor focused.
Qt::ItemFlags FBFXDetailHeaderData::flags(const QModelIndex &) const
{
    return Qt::NoItemFlags;
}

QVariant FBFXDetailHeaderData::data(const QModelIndex &index, int role) const
{
    const int r = index.row(), c = index.column();
    if (!index.isValid() || r != 0 || c < 0 || c >= columnCount())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return c == 0 ? QStringLiteral("指标项") : m_projects[size_t(c - 1)].at(1);
    case Qt::ToolTipRole:
        // The tooltip carries the project name in full, for columns too narrow to show it. Column
        // 0 is handled first because c - 1 would not be a valid index there.
        return c == 0 ? QVariant() : QVariant(m_projects[size_t(c - 1)].at(1));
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

// Only the projects are taken, since the header is the same whichever item is selected. The
// inherited m_rows and m_values stay empty, so nothing here may read them.
void FBFXDetailHeaderData::loadData(QString, KDiffDataSource *source)
{
    if (!source)
        return;
    beginResetModel();
    m_projects.clear();
    source->projectList(m_projects);
    endResetModel();
}

KDiffResultFBFXDetailView::KDiffResultFBFXDetailView(QWidget *parent)
    : QWidget(parent)
{
    // Has to come first, as it creates the button, the tables and the tab host used below.
    setupForm();
    connect(m_return, &QPushButton::clicked, this, &KDiffResultFBFXDetailView::slot_onReturn);

    // Both models are created without a parent, so this page owns them and the destructor deletes
    // them.
    m_model = new FBFXDetailData(nullptr);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setDefaultSectionSize(30);
    m_table->verticalHeader()->hide();

    m_tabs = new KCompareMultiTabView(this);
    // Adding the tab view to this layout makes m_tabLayoutHost its parent in place of the page.
    m_tabLayoutHost->layout()->addWidget(m_tabs);
    connect(m_tabs, &KCompareMultiTabView::sig_itemClicked, this, &KDiffResultFBFXDetailView::slot_onItemClicked);

    m_headerModel = new FBFXDetailHeaderData(nullptr);
    m_header->setModel(m_headerModel);

    m_multiHeader = new KMultiHeaderSetting(nullptr);
    m_multiHeader->setTables(m_table, m_header);
    m_tableFrozen = new KFrozenTableSetting(nullptr);
    m_tableFrozen->setTableView(m_table, 1);
    m_headerFrozen = new KFrozenTableSetting(nullptr);
    m_headerFrozen->setTableView(m_header, 1);

    m_widgetTable->installEventFilter(this);
}

// The filter goes first so that no resize calls back into a page being torn down. The helpers are
// deleted while the tables they were given still exist, as child widgets go only later, in the
// QWidget destructor. The views let go of the models before these are deleted.
KDiffResultFBFXDetailView::~KDiffResultFBFXDetailView()
{
    m_widgetTable->removeEventFilter(this);
    delete m_tableFrozen;
    delete m_headerFrozen;
    delete m_multiHeader;
    m_table->setModel(nullptr);
    m_header->setModel(nullptr);
    delete m_model;
    delete m_headerModel;
}

// Stacks the return button, the tab strip, the unit bar and the two tables from top to bottom.
// Only the table area has a stretch factor, so it takes the spare height.
void KDiffResultFBFXDetailView::setupForm()
{
    setObjectName(QStringLiteral("KDiffResultFBFXDetailView"));
    auto *page = new QVBoxLayout(this);
    page->setObjectName(QStringLiteral("verticalLayout_3"));
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("widget"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(QStringLiteral("QWidget#widget { background-color: rgb(247,248,250); }"));
    page->addWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *back = new QWidget(body);
    back->setObjectName(QStringLiteral("widget_Return"));
    back->setFixedSize(60, 40);
    back->setAttribute(Qt::WA_StyledBackground);
    back->setStyleSheet(QStringLiteral("QWidget#widget_Return { background-color: white; }"));
    auto *backRow = new QHBoxLayout(back);
    backRow->setContentsMargins(0, 0, 0, 0);
    m_return = new QPushButton(QStringLiteral("<<返回"), back);
    m_return->setObjectName(QStringLiteral("pushButtonReturn"));
    m_return->setFixedSize(60, 40);
    m_return->setStyleSheet(QStringLiteral("font: 14px \"微软雅黑\"; color: rgb(51,51,51); border: none;"));
    backRow->addWidget(m_return);
    column->addWidget(back);

    auto *top = new QWidget(body);
    top->setObjectName(QStringLiteral("widget_Top"));
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    auto *tab = new QWidget(top);
    tab->setObjectName(QStringLiteral("widgetTab"));
    tab->setFixedHeight(40);
    tab->setAttribute(Qt::WA_StyledBackground);
    tab->setStyleSheet(QStringLiteral("QWidget#widgetTab { background-color: rgb(247,248,250); border-bottom: 1px solid rgb(227, 227, 227); }"));
    auto *tabRow = new QHBoxLayout(tab);
    tabRow->setContentsMargins(0, 0, 0, 1);
    m_tabLayoutHost = new QWidget(tab);
    m_tabLayoutHost->setObjectName(QStringLiteral("widgetTabLayout"));
    auto *tabLayout = new QVBoxLayout(m_tabLayoutHost);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabRow->addWidget(m_tabLayoutHost);
    topRow->addWidget(tab);
    column->addWidget(top);

    column->addWidget(kdiffresult::infoBar(body, "widget_Info", "label_2", QStringLiteral("单位：元/m2"), 1, 1));

    m_widgetTable = new QWidget(body);
    m_widgetTable->setObjectName(QStringLiteral("widgetTable"));
    auto *tables = new QVBoxLayout(m_widgetTable);
    tables->setObjectName(QStringLiteral("verticalLayout_2"));
    tables->setContentsMargins(0, 0, 0, 0);
    tables->setSpacing(0);
    m_header = new QTableView(m_widgetTable);
    m_header->setObjectName(QStringLiteral("tableViewHeader"));
    m_header->setFixedHeight(30);
    // The header table shows no scroll bars of its own; it is tied to the body table through
    // m_multiHeader.
    m_header->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_header->setStyleSheet(kdiffresult::headerTableStyle(false));
    m_table = new QTableView(m_widgetTable);
    m_table->setObjectName(QStringLiteral("tableView"));
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setStyleSheet(kdiffresult::dataTableStyle());
    tables->addWidget(m_header);
    tables->addWidget(m_table, 1);
    column->addWidget(m_widgetTable, 1);
}

// Tab names are taken from m_items in order, so a tab's index is also the index of its item. With
// no names the method returns and leaves the tabs as they are.
void KDiffResultFBFXDetailView::reloadTabs()
{
    if (m_source && !m_tradeCode.isEmpty())
        m_items = m_source->childList(m_tradeCode);
    QStringList names;
    for (const std::vector<QString> &item : m_items)
        names << item.at(0);
    if (names.isEmpty())
        return;
    m_tabs->setItems(names);
    m_tabs->rebuild();
    // An index outside the new list falls back to the first tab: with 4 tabs, row 3 picks the last
    // one and row 4 picks tab 0.
    m_tabs->slot_onItemClicked(m_currentRow >= 0 && m_currentRow < names.size() ? m_currentRow : 0);
}

void KDiffResultFBFXDetailView::slot_onReturn()
{
    Q_EMIT sig_tabChange(0);
    doUserBehavior(QStringLiteral("diff_fbfx_detail_retun"), QString());
}

void KDiffResultFBFXDetailView::slot_onItemClicked(int nIndex)
{
    doUserBehavior(QStringLiteral("diff_fbfx_detail_fb"), QString());
    if (nIndex < 0 || size_t(nIndex) >= m_items.size())
        return;
    const QString code = m_items[size_t(nIndex)].at(1);
    // Both models must hold the new projects before the widths are fitted, since the number of
    // columns may have changed. The model reset also clears the selection, so row 0 is selected
    // afterwards.
    m_model->loadData(code, m_source);
    m_headerModel->loadData(code, m_source);
    adjustColumnWidths();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    if (m_model->rowCount() > 0) {
        m_table->selectRow(0);
        m_table->setFocus(Qt::OtherFocusReason);
    }
    m_tableFrozen->refresh();
    m_headerFrozen->refresh();
}

void KDiffResultFBFXDetailView::adjustColumnWidths()
{
    kdiffresult::fitColumns(m_table, m_header, m_widgetTable, 30, 1, 0);
}

bool KDiffResultFBFXDetailView::eventFilter(QObject *object, QEvent *event)
{
    // The resize is only observed: the base class result is returned, so the container still
    // handles the event itself.
    if (object == m_widgetTable && event->type() == QEvent::Resize)
        adjustColumnWidths();
    return QWidget::eventFilter(object, event);
}

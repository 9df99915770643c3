#include "kdiffresultdxgcview.h"

#include "kdiffdatasource.h"
#include "kresulttablesettings.h"
#include "kvncommon/kvnfiguretext.h"

#include "comparecentre/charts/kmxhistogramview.h"
#include "global/kglobalfuncs.h"
#include "ktb/ktbquery.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kWhole = QStringLiteral("001");
const QString kBuilding = QStringLiteral("001001");

struct ElementRow {
    QString name;
    QString code;
    QString label;
};

} // namespace

DXGCViewData::DXGCViewData(QObject *parent)
    : KorvanAbstractItemModel(parent)
{
}

QModelIndex DXGCViewData::index(int row, int column, const QModelIndex &) const
{
    return createIndex(row, column);
}

QModelIndex DXGCViewData::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int DXGCViewData::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_values.size());
}

int DXGCViewData::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_projects.size()) * 2 + 2;
}

QVariant DXGCViewData::cellLook(int role, int column) const
{
    switch (role) {
    case Qt::FontRole:
        return kdiffresult::cellFont();
    case Qt::TextAlignmentRole:
        if (column < 2 || column % 2 == 0)
            return int((column < 2 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        return kdiffresult::cellBackground();
    case Qt::ForegroundRole:
        return kdiffresult::cellForeground();
    default:
        return QVariant();
    }
}

QVariant DXGCViewData::data(const QModelIndex &index, int role) const
{
    const int r = index.row(), c = index.column();
    if (!index.isValid() || r < 0 || r >= rowCount() || c < 0 || c >= columnCount())
        return QVariant();
    if (role != Qt::DisplayRole)
        return cellLook(role, c);
    if (c == 0)
        return r == 0 ? QStringLiteral("1") : m_labels.value(r - 1);
    if (c == 1)
        return r == 0 ? QStringLiteral("总平米造价") : m_names.value(r - 1);
    const std::vector<double> &row = m_values[size_t(r)];
    if (size_t(c - 2) >= row.size())
        return QVariant();
    return kdiffresult::valueText(row[size_t(c - 2)]);
}

QVariant DXGCViewData::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

QString DXGCViewData::remainderMark()
{
    return QStringLiteral("kmx:remainder");
}

void DXGCViewData::loadData(KDiffDataSource *source)
{
    m_source = source;
    beginResetModel();
    m_values.clear();
    m_names.clear();
    m_projects.clear();
    m_labels.clear();
    m_codes.clear();
    m_remainderCode.clear();
    m_matchValues.clear();
    loadProjects();
    appendOtherRecords();
    buildRows();
    loadValues();
    endResetModel();
}

void DXGCViewData::loadProjects()
{
    if (!m_source)
        return;
    m_source->projectList(m_projects);
}

void DXGCViewData::appendOtherRecords()
{
    if (!m_source)
        return;
    const KTBModel model = m_source->model();
    // The remainders of an earlier load would count among the children: they go first, so that
    // every load gives the same rows and values.
    m_matchValues.load(model, 1, kWhole, remainderMark());
    if (m_matchValues.skipped() > 0)
        kdiffresult::run(model, ktbStatement(QStringLiteral("delete from MatchResult where remark='%1'"), {remainderMark()}));

    const KDiffDataSource::Rows children = m_matchValues.children(kBuilding);
    // The remainder takes 001001007 unless a real element has it; then the next free code.
    QSet<QString> taken;
    for (const std::vector<QString> &child : children)
        taken.insert(child.at(1));
    QString code;
    for (int i = 0; i < 1000 && code.isEmpty(); ++i) {
        const QString candidate = kBuilding + QStringLiteral("%1").arg((7 + i) % 1000, 3, 10, QLatin1Char('0'));
        if (!taken.contains(candidate))
            code = candidate;
    }
    const KTBTable table = model.findTable(QStringLiteral("DB"), QStringLiteral("MatchResult"));
    if (code.isEmpty() || table.isNull())
        return;
    m_remainderCode = code;
    for (const std::vector<QString> &project : m_projects) {
        const QString &id = project.at(0);
        kdiffresult::MatchValues::Values rest = m_matchValues.find(id, kBuilding);
        FigureTotal unitIndex(rest.unitIndex), percent(100);
        for (const std::vector<QString> &child : children) {
            const kdiffresult::MatchValues::Values v = m_matchValues.find(id, child.at(1));
            unitIndex -= v.unitIndex;
            percent -= v.percent;
        }
        rest.unitIndex = unitIndex.value();
        rest.percent = percent.value();
        KTBRecord record = table.newRecord();
        record.setAsString(QStringLiteral("MciProjPbsElementID"), id);
        record.setAsString(QStringLiteral("PbsElementCode"), code);
        record.setAsString(QStringLiteral("PbsElementName"), QStringLiteral("其他"));
        record.setAsFloat(QStringLiteral("UnitIndex"), rest.unitIndex);
        record.setAsFloat(QStringLiteral("Percent"), rest.percent);
        record.setAsInteger(QStringLiteral("ZBModelType"), 1);
        record.setAsString(QStringLiteral("remark"), remainderMark());
        table.append(record);
        m_matchValues.insert(id, code, rest);
    }
    if (!m_projects.empty())
        m_matchValues.addPair(QStringLiteral("其他"), code);
}

void DXGCViewData::buildRows()
{
    if (!m_source)
        return;
    std::vector<ElementRow> rows;
    // The child lists of the records read once per load (with the remainders just added).
    const KDiffDataSource::Rows second = m_matchValues.children(kWhole);
    for (size_t k = 0; k < second.size(); ++k)
        rows.push_back({second[k].at(0), second[k].at(1), QStringLiteral("1.%1").arg(k + 1)});
    const KDiffDataSource::Rows third = m_matchValues.children(kBuilding);
    for (size_t k = 0; k < third.size(); ++k)
        rows.push_back({third[k].at(0), third[k].at(1), QStringLiteral("1.1.%1").arg(k + 1)});
    // Each third-level element follows its parent 001001; entries sharing a code keep their order.
    std::stable_sort(rows.begin(), rows.end(), [](const ElementRow &a, const ElementRow &b) { return a.code < b.code; });
    m_labels.clear();
    m_names.clear();
    m_codes.clear();
    for (const ElementRow &row : rows) {
        m_names.append(row.name);
        m_codes.append(row.code);
        m_labels.append(row.label);
    }
}

void DXGCViewData::loadValues()
{
    // The whole project's row exists even without projects. Element rows are looked up by their
    // code, so two elements of one name at two levels keep their own values.
    auto rowOf = [this](const QString &code) {
        std::vector<double> row;
        for (const std::vector<QString> &project : m_projects) {
            const kdiffresult::MatchValues::Values v = m_matchValues.find(project.at(0), code);
            row.push_back(v.unitIndex);
            row.push_back(v.percent);
        }
        return row;
    };
    m_values.push_back(rowOf(kWhole));
    if (!m_source)
        return;
    for (const QString &code : qAsConst(m_codes))
        m_values.push_back(rowOf(code));
}

DXGCHeaderData::DXGCHeaderData(QObject *parent)
    : DXGCViewData(parent)
{
}

int DXGCHeaderData::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

Qt::ItemFlags DXGCHeaderData::flags(const QModelIndex &) const
{
    return Qt::NoItemFlags;
}

QVariant DXGCHeaderData::data(const QModelIndex &index, int role) const
{
    const int r = index.row(), c = index.column();
    if (!index.isValid() || r < 0 || r >= 2 || c < 0 || c >= columnCount())
        return QVariant();
    const size_t project = size_t(c - 2) / 2;
    switch (role) {
    case Qt::DisplayRole:
        if (c == 0)
            return QStringLiteral("编号");
        if (c == 1)
            return QStringLiteral("指标项");
        if (r == 1)
            return c % 2 == 0 ? QStringLiteral("平米造价(元/m2)") : QStringLiteral("占比(%)");
        return c % 2 == 0 ? KDiffDataSource::padName(m_projects[project].at(1)) : m_projects[project].at(1);
    case Qt::ToolTipRole:
        if (c >= 2 && c % 2 == 0 && r == 0)
            return m_projects[project].at(1);
        return QVariant();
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

void DXGCHeaderData::loadData(KDiffDataSource *source)
{
    m_source = source;
    beginResetModel();
    m_values.clear();
    m_names.clear();
    m_projects.clear();
    loadProjects();
    endResetModel();
}

DXGCHistogramDataSource::~DXGCHistogramDataSource() = default;

int DXGCHistogramDataSource::count()
{
    return m_names.size();
}

QString DXGCHistogramDataSource::name(int i)
{
    return m_names.value(i);
}

double DXGCHistogramDataSource::value(int i)
{
    return m_values.value(i, 0.0);
}

QString DXGCHistogramDataSource::title()
{
    return m_title;
}

QString DXGCHistogramDataSource::unit()
{
    return m_unit;
}

void DXGCHistogramDataSource::setData(int row, DXGCViewData *model)
{
    m_names.clear();
    m_values.clear();
    m_title.clear();
    m_unit.clear();
    if (!model)
        return;
    m_title = model->data(model->index(row, 1)).toString();
    const auto &projects = model->projects();
    for (size_t p = 0; p < projects.size(); ++p) {
        m_names.append(projects[p].at(1));
        m_values.append(kdiffresult::barValue(model->data(model->index(row, 2 + 2 * int(p)))));
    }
}

KDiffResultDXGCView::KDiffResultDXGCView(QWidget *parent)
    : QWidget(parent)
{
    kdiffresult::initResources();
    setupForm();

    m_histogram = new KMXHistogramView(m_graph, 80);
    m_histogramSource = new DXGCHistogramDataSource;
    m_histogram->setDataSource(m_histogramSource, false);
    m_histogram->reloadData();
    auto *graphLayout = new QVBoxLayout(m_graph);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    graphLayout->addWidget(m_histogram);

    m_model = new DXGCViewData(nullptr);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(30);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &KDiffResultDXGCView::onSelectionChanged);

    m_headerModel = new DXGCHeaderData(nullptr);
    m_header->setModel(m_headerModel);
    m_header->horizontalHeader()->hide();
    m_header->verticalHeader()->hide();
    m_header->verticalHeader()->setDefaultSectionSize(30);
    m_header->setSpan(0, 0, 2, 1);
    m_header->setSpan(0, 1, 2, 1);

    m_multiHeader = new KMultiHeaderSetting(nullptr);
    m_multiHeader->setTables(m_table, m_header);
    m_tableFrozen = new KFrozenTableSetting(nullptr);
    m_tableFrozen->setTableView(m_table, 2);
    m_headerFrozen = new KFrozenTableSetting(nullptr);
    m_headerFrozen->setTableView(m_header, 2);
    m_headerFrozen->frozenTableView()->setSpan(0, 0, 2, 1);
    m_headerFrozen->frozenTableView()->setSpan(0, 1, 2, 1);

    m_widgetTable->installEventFilter(this);
}

KDiffResultDXGCView::~KDiffResultDXGCView()
{
    m_widgetTable->removeEventFilter(this);
    delete m_tableFrozen;
    delete m_headerFrozen;
    delete m_multiHeader;
    // The views go with the page's children; they must not outlive their models.
    m_histogram->setDataSource(nullptr, false);
    m_table->setModel(nullptr);
    m_header->setModel(nullptr);
    delete m_model;
    delete m_headerModel;
    delete m_histogramSource;
}

void KDiffResultDXGCView::setupForm()
{
    setObjectName(QStringLiteral("KDiffResultDXGCView"));
    setWindowTitle(QStringLiteral("KDiffResultDXGCView"));
    resize(683, 561);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("widget_2"));
    outer->addWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *top = new QWidget(body);
    top->setObjectName(QStringLiteral("widgetTop"));
    top->setFixedHeight(365);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(0);
    static const char *const kNames[10] = {"label", "label_3", "label_11", "label_4", "label_10",
                                           "label_5", "label_6", "label_7", "label_8", "label_9"};
    topRow->addWidget(kdiffresult::captionStrip(top, kNames, 40, 40));
    m_graph = new QWidget(top);
    m_graph->setObjectName(QStringLiteral("widget_Graph"));
    m_graph->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_graph->setAttribute(Qt::WA_StyledBackground);
    m_graph->setStyleSheet(QStringLiteral("QWidget#widget_Graph\n{\nbackground-image:url(:/images/Resources/hxdb-background635.png);\n}"));
    topRow->addWidget(m_graph, 1);
    column->addWidget(top);

    column->addWidget(kdiffresult::infoBar(body, "widget_Info", nullptr, QString(), 0, 0));

    m_widgetTable = new QWidget(body);
    m_widgetTable->setObjectName(QStringLiteral("widgetTable"));
    auto *tables = new QVBoxLayout(m_widgetTable);
    tables->setContentsMargins(0, 0, 0, 0);
    tables->setSpacing(0);
    m_header = new QTableView(m_widgetTable);
    m_header->setObjectName(QStringLiteral("tableViewHeader"));
    m_header->setFixedHeight(60);
    m_header->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_header->setStyleSheet(kdiffresult::headerTableStyle(true));
    m_table = new QTableView(m_widgetTable);
    m_table->setObjectName(QStringLiteral("tableView"));
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setStyleSheet(kdiffresult::dataTableStyle());
    tables->addWidget(m_header);
    tables->addWidget(m_table, 1);
    column->addWidget(m_widgetTable, 1);
}

void KDiffResultDXGCView::reload()
{
    m_model->loadData(m_source);
    m_headerModel->loadData(m_source);
    adjustColumnWidths();
    for (int i = 1; i < m_headerModel->columnCount(); ++i) {
        if (i % 2 == 0)
            m_header->setSpan(0, i, 1, 2);
    }
    if (m_model->rowCount() > 0)
        m_table->selectRow(0);
    m_tableFrozen->refresh();
    m_headerFrozen->refresh();
}

void KDiffResultDXGCView::adjustColumnWidths()
{
    kdiffresult::fitColumns(m_table, m_header, m_widgetTable, 60, 2, 0);
}

bool KDiffResultDXGCView::eventFilter(QObject *object, QEvent *event)
{
    if (object == m_widgetTable && event->type() == QEvent::Resize)
        adjustColumnWidths();
    return QWidget::eventFilter(object, event);
}

void KDiffResultDXGCView::onSelectionChanged(const QItemSelection &selected, const QItemSelection &)
{
    const QModelIndexList indexes = selected.indexes();
    if (indexes.isEmpty() || indexes.first().row() < 0)
        return;
    m_histogramSource->setData(indexes.first().row(), m_model);
    m_histogram->reloadData();
    doUserBehavior(QStringLiteral("diff_dxgc_table"), QString());
}

/*
 * Shows a table of material amounts, the tax derived from them and its share per floor area, with
 * a total row, under a two-row header. TabBKDK::setProject drives it: it passes the project on,
 * then shows either the demo data's ready-made table or rows that TabBKDKDataSource computes from
 * the project's model. The province index separately selects the header texts, the row formula,
 * the rate format, the merged cells and the exported table name, so a change for one province has
 * to be checked in each of these places.
 */
#include "tabbkdk.h"
#include "ktbcommondatasource.h"
#include "ygzdemodata.h"
#include "ygzmodelreaders.h"
#include "kvncommon/kvnfiguretext.h"
#include <QColor>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const int kBkdkHeaderRows = 2;
const int kBkdkColumns = 6;

// Header texts by province layout; an invalid value where the header has nothing.
QVariant bkdkHeaderText(int province, int row, int column)
{
    if (column == 0)
        return QStringLiteral("序号");
    if (column == 1)
        return QStringLiteral("名称");
    // The units stand in the second header row for every province, below the tax headings of
    // columns 4 and 5.
    if (row == 1 && column == 4)
        return QStringLiteral("元");
    if (row == 1 && column == 5)
        return QStringLiteral("元/m2");
    // Only columns 2 to 5 get this far, which is why each list has exactly four entries and is
    // read at column - 2.
    switch (province) {
    case 2:
    case 9:
        if (row == 1)
            return QVariant();
        return QStringList{QStringLiteral("增值税下材料费合计"), QStringLiteral("增值税率"), QStringLiteral("进项税"),
                           QStringLiteral("进项税")}
            .at(column - 2);
    case 6:
        if (row == 1)
            return QString();
        return QStringList{QStringLiteral("营业税材料费合计"), QStringLiteral("增值税材料费合计"), QStringLiteral("不可抵扣进项税"),
                           QString()}
            .at(column - 2);
    case 12:
        // For this province setProject merges columns 2 and 3 over both header rows, so the view
        // shows the row 0 headings there.
        if (row == 1)
            return column == 2 ? QStringLiteral("营业税下") : QStringLiteral("增值税下");
        return QStringList{QStringLiteral("除税前甲供材材料价格"), QStringLiteral("除税调整系数"), QStringLiteral("除税后甲供材料价格"),
                           QStringLiteral("不可抵扣进项税")}
            .at(column - 2);
    case 7:
        if (row == 1)
            return QVariant();
        return QStringList{QStringLiteral("增值税下材料费合计"), QStringLiteral("增值税率"), QStringLiteral("不可抵扣进项税"),
                           QStringLiteral("不可抵扣进项税平米指标")}
            .at(column - 2);
    default:
        if (row == 1)
            return column == 2 ? QStringLiteral("营业税下") : QStringLiteral("增值税下");
        return column < 4 ? QStringLiteral("材料费合价（元）") : QStringLiteral("不可抵扣进项税");
    }
}

QString bkdkNumber(double value, int decimals = 2) { return figureText(value, decimals); }

} // namespace

// ---- header ----

TabBKDKHeader::TabBKDKHeader(QObject *) {}
TabBKDKHeader::~TabBKDKHeader() = default;

int TabBKDKHeader::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kBkdkHeaderRows; }
int TabBKDKHeader::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kBkdkColumns; }

QVariant TabBKDKHeader::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= kBkdkHeaderRows || index.column() >= kBkdkColumns)
        return QVariant();
    return bkdkHeaderText(m_provinceIndex, index.row(), index.column());
}

// ---- data source ----

TabBKDKDataSource::TabBKDKDataSource() = default;
TabBKDKDataSource::~TabBKDKDataSource() = default;

// Without a project the index is -1, which takes the default branch of each switch on it.
int TabBKDKDataSource::provinceIndex() const { return project() ? project()->provinceIndex() : -1; }

void TabBKDKDataSource::load(KTBModel &model)
{
    m_names.clear();
    m_rows.clear();
    // -1 marks a column without a total, which cellText prints as "----"; the first two columns
    // are not summed.
    m_totals = {-1, -1, 0, 0};
    FigureTotal difference, perArea;
    m_floorArea = 0;
    QString name, province;
    readProjectInfo(model, m_floorArea, name, province);
    // The floor area is a divisor below. With a zero area the names and rows stay empty, so there
    // is not even a total row.
    if (m_floorArea == 0)
        return;
    const int index = provinceIndex();
    const KTBTable table = model.isNull() ? KTBTable() : model.findTable(QStringLiteral("DB"), QStringLiteral("InputAnalysisNoDeductible"));
    for (int r = 0; !table.isNull() && r < table.recordCount(); ++r) {
        const KTBRecord record = table.records(r);
        m_names << record.asString(QStringLiteral("Description"));
        const double sales = record.asFloat(QStringLiteral("Amount_Sales"));
        const double added = record.asFloat(QStringLiteral("Amount_Added"));
        // The rate is a single-precision figure: by its own digits, as it was written.
        const double rate = figureOf(float(record.asFloat(QStringLiteral("Rate"))));
        QVector<double> row;
        // The four values go to view columns 2 to 5. With a floor area of 100: province 2 with
        // added 1000 and rate 0.17 gives 1000, 0.17, 170, 1.7; province 6 with sales 1030 gives
        // 1030, 1000, 30, 0.3; the default with sales 117 and added 100 gives 117, 100, 17, 0.17.
        switch (index) {
        case 2:
            row = {added, rate, added * rate, added * rate / m_floorArea};
            break;
        case 7:
        case 9:
        case 12:
            row = {sales, rate, sales * rate, sales * rate / m_floorArea};
            break;
        case 5:
        case 6:
            row = {sales, sales / 1.03, figureDifference(sales, sales / 1.03), figureDifference(sales, sales / 1.03) / m_floorArea};
            break;
        default:
            row = {sales, added, figureDifference(sales, added), figureDifference(sales, added) / m_floorArea};
            break;
        }
        // The per-area total adds up the rows' own quotients instead of dividing the summed
        // difference by the area.
        difference += row[2];
        perArea += row[3];
        m_rows << row;
    }
    m_totals[2] = difference.value();
    m_totals[3] = perArea.value();
    // This label makes m_names one longer than m_rows, and cellText recognises the total row by
    // that. It is added even when the table is missing, giving a total row of zeros.
    m_names << QStringLiteral("合计");
}

// Columns here are one less than in the view: 0 is the name, 1 to 4 are the row's values. Anything
// outside the loaded rows gives an empty text.
QString TabBKDKDataSource::cellText(int row, int column) const
{
    if (row < 0 || column < 0)
        return QString();
    if (column == 0)
        return row < m_names.size() ? m_names.at(row) : QString();
    const bool body = row < m_rows.size();
    // For these provinces the second value is a rate and not an amount: 0.17 is shown as a
    // percentage for 2, 7 and 9, while 12 shows the factor itself with four decimals. The others
    // fall through to the plain amount format.
    if (column == 2 && body) {
        const double rate = m_rows.at(row).at(1);
        switch (provinceIndex()) {
        case 12:
            return bkdkNumber(rate, 4);
        case 7:
        case 9:
            return bkdkNumber(rate * 100) + QLatin1Char('%');
        case 2:
            return bkdkNumber(rate * 100, 0) + QLatin1Char('%');
        default:
            break;
        }
    }
    if (column >= 1 && column <= 4) {
        if (body)
            return bkdkNumber(m_rows.at(row).at(column - 1));
        if (row == m_rows.size() && row < m_names.size())
            return m_totals.at(column - 1) == -1 ? QStringLiteral("----") : bkdkNumber(m_totals.at(column - 1));
    }
    return QString();
}

// ---- data model ----

TabBKDKDataModel::TabBKDKDataModel(QObject *) {}
TabBKDKDataModel::~TabBKDKDataModel() = default;

// Sets just the province of the model's own header; the data source gets its project separately
// from the tab.
void TabBKDKDataModel::setProject(YGZProject *project) { m_header.setProvinceIndex(project ? project->provinceIndex() : -1); }

void TabBKDKDataModel::resetAll()
{
    // The source has already been reloaded by now and sends no signals itself; the empty reset
    // makes the view ask for the row count and cells again.
    beginResetModel();
    endResetModel();
}

int TabBKDKDataModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_header.rowCount() + (m_source ? m_source->count() : 0);
}

int TabBKDKDataModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_header.columnCount(); }

QVariant TabBKDKDataModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const int r = index.row();
    const int c = index.column();
    const bool header = r < kBkdkHeaderRows;
    switch (role) {
    case Qt::TextAlignmentRole:
        if (header || c == 0)
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        return int((c == 1 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return header ? QVariant(QColor(60, 157, 246)) : QVariant();
    case Qt::ForegroundRole:
        // White on the blue header rows, as everywhere else in the suite.
        return header ? QVariant(QColor(255, 255, 255)) : QVariant();
    case Qt::DisplayRole:
        if (header)
            return m_header.data(m_header.index(r, c), role);
        // The last row is the total and has no serial number; the first body row, model row 2, is
        // number 1.
        if (c == 0)
            return r == rowCount() - 1 ? QVariant() : QVariant(r - kBkdkHeaderRows + 1);
        return m_source ? m_source->cellText(r - kBkdkHeaderRows, c - 1) : QString();
    default:
        return QVariant();
    }
}

// ---- tab ----

TabBKDK::TabBKDK(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TabBKDK"));
    resize(546, 521);
    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setSpacing(0);
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_verticalLayout->addWidget(m_tableView);
    setWindowTitle(QStringLiteral("TabBKDK"));

    // These helpers are created without a parent, so the destructor has to delete them.
    m_dataSource = new TabBKDKDataSource;
    m_dataModel = new TabBKDKDataModel;
    m_dataModel->setDataSource(m_dataSource);
    m_tableView->horizontalHeader()->hide();
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(29);
    m_tableView->setModel(m_dataModel);
    if (m_dataModel->rowCount() > 1)
        setDefaultSpans();
    m_tableView->setStyleSheet(resultTableStyleSheet());
    m_header = new TabBKDKHeader;
    m_tableSource = new KTBCommonDataSource;
    m_demoData = new YGZDemoData;
}

TabBKDK::~TabBKDK()
{
    // The view is a child widget and outlives this body, so it must let go of its model first. It
    // also must not query m_dataModel once the source that model reads from is deleted.
    m_tableView->setModel(nullptr);
    delete m_dataSource;
    delete m_dataModel;
    delete m_header;
    delete m_tableSource;
    delete m_demoData;
}

void TabBKDK::setDefaultSpans()
{
    // setSpan leaves other spans in place, so those of an earlier layout are removed first.
    m_tableView->clearSpans();
    m_tableView->setSpan(0, 0, 2, 1);
    m_tableView->setSpan(0, 1, 2, 1);
    m_tableView->setSpan(0, 2, 1, 2);
    m_tableView->setSpan(0, 4, 1, 2);
}

void TabBKDK::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    m_demoData->setProject(project);
    m_header->YGZProjectManagerBase::setProject(project);
    m_dataModel->setProject(project);
    const int province = project ? project->provinceIndex() : -1;
    // Two headers exist: this one serves the ready-made table, the one inside m_dataModel serves
    // the computed rows. Both need the province.
    m_header->setProvinceIndex(province);
    // Has to come before load, which picks its formula by the province of the source's project.
    m_dataSource->setProject(project);
    if (m_demoData->hasData()) {
        // The header comes before the table because loadTable takes its minimum width from it.
        m_tableSource->setHeaderModel(m_header);
        m_tableSource->loadTable(m_demoData->model(), QStringLiteral("InputAnalysis"));
        m_tableView->setModel(m_tableSource);
    } else {
        KTBModel model = project ? project->ygzModel() : KTBModel();
        m_dataSource->load(model);
        m_dataModel->resetAll();
        // The view may still hold the ready-made table of a previous project.
        if (m_tableView->model() != m_dataModel)
            m_tableView->setModel(m_dataModel);
    }
    // Widths are fitted to the new contents, so this follows the load; each column then gets 20
    // pixels of extra room.
    m_tableView->resizeColumnsToContents();
    QAbstractItemModel *model = m_tableView->model();
    for (int c = 0; c < model->columnCount(); ++c)
        m_tableView->setColumnWidth(c, m_tableView->columnWidth(c) + 20);
    // The spans of an earlier province's layout do not carry over.
    setDefaultSpans();
    // In these layouts columns 2 and 3 have a heading each, merged downwards instead of sideways.
    // Columns 4 and 5 share one heading above their units, except for province 7, where each has
    // its own.
    if (province == 2 || province == 6 || province == 9 || province == 12 || province == 7) {
        m_tableView->clearSpans();
        m_tableView->setSpan(0, 0, 2, 1);
        m_tableView->setSpan(0, 1, 2, 1);
        m_tableView->setSpan(0, 2, 2, 1);
        m_tableView->setSpan(0, 3, 2, 1);
        if (province != 7)
            m_tableView->setSpan(0, 4, 1, 2);
    }
}

void TabBKDK::toJson(QJsonObject &json)
{
    // Without a project the general table name is used. The rows come from whichever model the
    // view currently shows, and the 2 must match kBkdkHeaderRows.
    const bool hubei = project() && project()->provinceIndex() == 12;
    tableViewToJson(json, m_tableView, 2, hubei ? QStringLiteral("甲供材料除税分析表") : QStringLiteral("不可抵扣进税项分析表"));
}

/*
 * Computes and shows the cost per square metre under business tax and under VAT, with ratios, for
 * each unit project and each group of units. TabZJHZ::setProject() picks the demonstration table
 * or TabZJHZDataSource, whose compute() divides the amounts of a unit by the floor area and feeds
 * them to YGZ_ZJHZ_Calculator between beginGroup() and endGroup(). The calculator keeps the
 * numbers and formats them, while the data source keeps the row names; both lists must grow in
 * step, since a cell finds its name and its values by the same row number. The totals behind
 * getUnitAmount() are collected in the same loop.
 */
#include "tabzjhz.h"
#include "ktbcommondatasource.h"
#include "lib/kfilecase.h"
#include "reportitemdata.h"
#include "ygzdemodata.h"
#include "ygzmodelreaders.h"
#include "ygzreportscript.h"
#include "kvncommon/kvnfiguretext.h"
#include <QColor>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {

const int kZjhzHeaderRows = 2;
// The name column plus the calculator values 0 to 5; values 6 to 9 of a row are not shown.
const int kZjhzColumns = 7;

double zjhzRatio(double numerator, double denominator)
{
    // NaN stands for a ratio that has no value; cellText() turns it into "----" instead of a
    // misleading 0.
    return denominator == 0 ? std::numeric_limits<double>::quiet_NaN() : numerator / denominator;
}

KTBTable zjhzTable(const KTBModel &model, const char *name)
{
    return model.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
}

// A field the record may lack reads as 0.
double zjhzField(const KTBRecord &record, const char *name)
{
    const QString field = QString::fromLatin1(name);
    return record.findField(field).isNull() ? 0.0 : record.asFloat(field);
}

// Numerator and denominator of "x/y": the first two non-empty parts.
QStringList zjhzFractionParts(const QString &text)
{
    // The list is padded to two entries, so callers may read at(0) and at(1) unchecked: "A/B"
    // gives A and B, "A" gives A and an empty text, and an empty text gives two empty ones.
    QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    while (parts.size() < 2)
        parts << QString();
    return parts;
}

} // namespace

// ---- calculator ----

YGZ_ZJHZ_Calculator::~YGZ_ZJHZ_Calculator() = default;

// Turns the five amounts of a unit into a row of ten values. For a = 200, b = 190, c = 120, d = 15
// and e = 150 the change is -10 and the ratios are -0.05, 0.6 and 0.1. The amounts c, d and e are
// kept at positions 7 to 9, because endGroup() needs them to form the ratios of the whole group.
void YGZ_ZJHZ_Calculator::addRow(double a, double b, double c, double d, double e)
{
    // A ratio without its base shows as "----"; the row stays, since its amounts count.
    if (a == 0 && b == 0)
        return;
    const double change = figureDifference(b, a);
    m_rows.append({a, b, change, zjhzRatio(change, a), zjhzRatio(c, a), zjhzRatio(d, e), 0, c, d, e});
}

// Reserves the group row ahead of its unit rows and remembers its index. It stays at zero until
// endGroup() fills it, so each group has to be closed before the next one begins.
void YGZ_ZJHZ_Calculator::beginGroup()
{
    m_rows.append(QVector<double>(10, 0.0));
    m_group = m_rows.size() - 1;
}

// Sums every row behind the group row up to the end of the list, so it must run after the last
// addRow() of the group and before another beginGroup(). Without an open group it does nothing.
void YGZ_ZJHZ_Calculator::endGroup()
{
    if (m_group < 0 || m_group >= m_rows.size())
        return;
    QVector<double> &g = m_rows[m_group];
    // Only amounts can be added up; the difference and the ratios are derived from the sums
    // afterwards. Rows with a = 100, b = 110 and a = 300, b = 300 give 400 and 410, a difference
    // of 10 and a rate of 0.025.
    for (int k : {0, 1, 7, 8, 9}) {
        FigureTotal total(g[k]);
        for (int r = m_group + 1; r < m_rows.size(); ++r)
            total += m_rows[r][k];
        g[k] = total.value();
    }
    g[2] = figureDifference(g[1], g[0]);
    g[3] = zjhzRatio(g[2], g[0]);
    g[4] = zjhzRatio(g[7], g[0]);
    g[5] = zjhzRatio(g[8], g[9]);
    // Closes the group, so that a second call does not add the rows to the sums again.
    m_group = -1;
}

// Outside the ten values or the existing rows the result is 0; a ratio without a base comes back
// as NaN, so callers have to expect it.
double YGZ_ZJHZ_Calculator::value(int row, int k) const
{
    if (row < 0 || row >= m_rows.size() || k < 0 || k >= 10)
        return 0;
    return m_rows[row][k];
}

QString YGZ_ZJHZ_Calculator::cellText(int row, int k) const
{
    if (row < 0 || row >= m_rows.size() || k < 0 || k >= 10)
        return QString();
    const double v = m_rows[row][k];
    // Has to come before the formatting, since a NaN ratio has no digits to show.
    if (!std::isfinite(v))
        return QStringLiteral("----");
    // Positions 3 to 5 are fractions and are shown as percentages, so 0.6 becomes 60 and a percent
    // sign; the others are amounts.
    if (k == 3 || k == 4 || k == 5)
        return figureText(v * 100, 2) + QLatin1Char('%');
    return figureText(v, 2);
}

void YGZ_ZJHZ_Calculator::clear()
{
    m_rows.clear();
    // The index goes with the rows, otherwise endGroup() could write into a row of the next
    // project.
    m_group = -1;
}

// ---- header ----

TabZJHZHeader::TabZJHZHeader(QObject *) {}

int TabZJHZHeader::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kZjhzHeaderRows; }
int TabZJHZHeader::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kZjhzColumns; }

QVariant TabZJHZHeader::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= kZjhzHeaderRows || index.column() >= kZjhzColumns)
        return QVariant();
    // These columns have one title for both header rows, which applySpans() merges into one cell.
    switch (index.column()) {
    case 0:
        return QStringLiteral("名称");
    case 4:
        return QStringLiteral("造价增减率");
    case 5:
        return QStringLiteral("营业税下材机占比");
    case 6:
        return QStringLiteral("增值税综合税率");
    default:
        break;
    }
    if (index.row() == 0)
        return QStringLiteral("平方米造价（元/m2）");
    // Only columns 1 to 3 get this far, so the empty entry for column 0 just keeps the index equal
    // to the column.
    static const char *const subTitles[] = {"", "营业税下", "增值税下", "增减额"};
    return QString::fromUtf8(subTitles[index.column()]);
}

// ---- data source ----

TabZJHZDataSource::TabZJHZDataSource(QObject *parent)
    : QAbstractTableModel(parent), m_calculator(new YGZ_ZJHZ_Calculator), m_expressions(4)
{
}

// The calculator is no QObject child, so the data source deletes it itself.
TabZJHZDataSource::~TabZJHZDataSource() { delete m_calculator; }

// Gives the sums over the units of all groups, already divided by the floor area. Both are 0 after
// compute() has stopped early, for instance without a project.
void TabZJHZDataSource::getUnitAmount(double &yys, double &zzs) const
{
    yys = m_yysUnitAmount.value();
    zzs = m_zzsUnitAmount.value();
}

void TabZJHZDataSource::loadReport(YGZProject *project)
{
    // Reset to four empty texts first, so that compute() can index all four even when the report
    // cannot be loaded or has no record.
    m_expressions = QVector<QString>(4);
    KTBModel report;
    if (!loadModelFile(report, reportPath(project), false))
        return;
    const KTBTable table = zjhzTable(report, "ZJHZ");
    if (table.isNull() || table.recordCount() == 0)
        return;
    const KTBRecord record = table.records(0);
    // The order is what compute() relies on: 0 is the business-tax cost, 1 the VAT cost, 2 and 3
    // are fractions written as "x/y". Only the first record of the table is read.
    const char *const fields[] = {"YYSX", "ZZSX", "YYSCJZB", "ZZSZHSL"};
    for (int i = 0; i < 4; ++i) {
        const QString field = QString::fromLatin1(fields[i]);
        ReportItemData item;
        if (!record.findField(field).isNull())
            item.fromJson(record.asString(field));
        m_expressions[i] = item.strText;
    }
}

void TabZJHZDataSource::setProject(YGZProject *project)
{
    // The view rereads the whole table.
    beginResetModel();
    compute(project);
    // Reached after every early return of compute(), which is why the reset is not placed in
    // there.
    endResetModel();
}

void TabZJHZDataSource::compute(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    // Every project starts from nothing: rows or amounts of an earlier one never stay.
    m_names.clear();
    m_calculator->clear();
    // Reset ahead of the early returns, since getUnitAmount() reads these totals without knowing
    // whether a computation took place.
    m_yysUnitAmount = m_zzsUnitAmount = FigureTotal();
    KTBModel model = project ? project->ygzModel() : KTBModel();
    if (model.isNull())
        return;
    const int provinceIndex = project->provinceIndex();
    // For these two indexes the amounts come from table fields; index 1 uses a field set of its
    // own. The others evaluate the report's expressions.
    const bool fixed = provinceIndex == 0 || provinceIndex == 1;
    if (!fixed) {
        loadReport(project);
        // Must be filled before the two scopes below are built on it.
        m_lines = YGZReportScript::SummaryLines(model);
    }
    const double area = readFloorArea(model);
    // The area divides every amount, so without one there are no rows and the unit amounts stay 0.
    if (area == 0)
        return;

    const KTBTable nodes = zjhzTable(model, "BidNode");
    const KTBTable sales = zjhzTable(model, "SalesTax");
    const KTBTable added = zjhzTable(model, "AddedTax");
    KTBTable singles;
    try {
        singles = model.executeSQL(QStringLiteral("select * from BidNode where NodeType=1"), false);
    } catch (const KVNException &) {
        return;
    }
    YGZ::ScriptSandbox yysSandbox, zzsSandbox;
    YGZReportScript::UnitScope yysScope(yysSandbox, m_lines), zzsScope(zzsSandbox, m_lines);
    for (int s = 0; !singles.isNull() && s < singles.recordCount(); ++s) {
        const int single = singles.records(s).asInteger(QStringLiteral("BidNodeID"));
        // A unit is a node whose PID names this single project and which is not of type 1 itself.
        QList<int> units;
        for (int i = 0; !nodes.isNull() && i < nodes.recordCount(); ++i) {
            const KTBRecord node = nodes.records(i);
            if (node.asInteger(QStringLiteral("NodeType")) != 1 && !node.isNull(QStringLiteral("PID")) &&
                node.asInteger(QStringLiteral("PID")) == single)
                units << node.asInteger(QStringLiteral("BidNodeID"));
        }
        // Skipped before a name or a group row is added, so an empty single project leaves no
        // trace in either list.
        if (units.isEmpty())
            continue;
        // One name for the row beginGroup() adds; every row of the calculator needs its name at
        // the same index.
        m_names << QStringLiteral("单项工程");
        m_calculator->beginGroup();
        for (int unit : units) {
            double a = 0, b = 0, c = 0, d = 0, e = 0;
            if (fixed) {
                const bool cq = provinceIndex == 1;
                // One rule for both tax sides: it yields c from the business-tax record and e from
                // the VAT record. Index 1 has the sum ready in one field, the other adds material
                // and machine amounts from two pairs of fields.
                auto materialMachine = [cq](const KTBRecord &r) {
                    if (cq)
                        return zjhzField(r, "CLJXHZ");
                    return figureTotal(zjhzField(r, "MaterialAmount_Fbfx"), zjhzField(r, "MachineAmount_Fbfx"),
                                       zjhzField(r, "MaterialAmount_Csxm"), zjhzField(r, "MachineAmount_Csxm"));
                };
                const KTBRecord st = sales.isNull() ? KTBRecord() : sales.locate(QStringLiteral("BidNodeID"), unit);
                // A unit without a record keeps its zeros on this side and can still get a row
                // through the other one.
                if (!st.isNull()) {
                    a = zjhzField(st, "Amount");
                    c = materialMachine(st);
                }
                const KTBRecord at = added.isNull() ? KTBRecord() : added.locate(QStringLiteral("BidNodeID"), unit);
                if (!at.isNull()) {
                    b = zjhzField(at, "Amount");
                    e = materialMachine(at);
                    // The numerator of the last ratio is the sum of two fields; its denominator is
                    // e, not the cost b.
                    d = cq ? figureSum(zjhzField(at, "JJS"), zjhzField(at, "JFB"))
                           : figureSum(zjhzField(at, "InputAmount_Deductible"), zjhzField(at, "InputAmount_NoDeduction"));
                }
            } else {
                // A scope of its own per unit and rate type.
                yysScope.enter(unit, 0);
                // Rate type 0 serves the business-tax expressions a and c, rate type 1 the VAT
                // expressions b, d and e.
                zzsScope.enter(unit, 1);
                a = yysScope.evaluate(m_expressions[0]);
                b = zzsScope.evaluate(m_expressions[1]);
                // Only the numerator is evaluated, as addRow() divides c by a. The last fraction
                // brings its own denominator e.
                c = yysScope.evaluate(zjhzFractionParts(m_expressions[2]).at(0));
                const QStringList rate = zjhzFractionParts(m_expressions[3]);
                d = zzsScope.evaluate(rate.at(0));
                e = zzsScope.evaluate(rate.at(1));
            }
            // Every unit that counts in the unit amounts (and so in the upload) has its row, also
            // one without materials and machines.
            if (a != 0 || b != 0) {
                // The condition mirrors the one in addRow(), which drops a row only when a and b
                // are both 0. If the two differed, a name would be added without its row, and the
                // names below would move against their values.
                const KTBRecord node = nodes.locate(QStringLiteral("BidNodeID"), unit);
                m_names << QStringLiteral("  ") + (node.isNull() ? QString() : node.asString(QStringLiteral("NodeName")));
                m_calculator->addRow(a / area, b / area, c / area, d / area, e / area);
            }
            // Added for every unit, with or without a row. An amount of 2,400,000 on an area of
            // 12,000 adds 200.
            m_yysUnitAmount += a / area;
            m_zzsUnitAmount += b / area;
        }
        // Closes the group while its units are still the last rows of the calculator.
        m_calculator->endGroup();
    }
}

int TabZJHZDataSource::rowCount(const QModelIndex &parent) const
{
    // The calculator's size covers group rows and unit rows alike.
    return parent.isValid() ? 0 : m_header.rowCount() + m_calculator->size();
}

int TabZJHZDataSource::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_header.columnCount(); }

QVariant TabZJHZDataSource::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const bool header = index.row() < kZjhzHeaderRows;
    switch (role) {
    case Qt::TextAlignmentRole:
        if (header)
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        return int((index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    case Qt::DisplayRole: {
        if (header)
            return m_header.data(m_header.index(index.row(), index.column()), role);
        const int r = index.row() - kZjhzHeaderRows;
        if (index.column() == 0)
            return r < m_names.size() ? QVariant(m_names.at(r)) : QVariant();
        // View column 1 shows value 0 and column 6 shows value 5, since the name column is not
        // part of the calculator's row.
        return m_calculator->cellText(r, index.column() - 1);
    }
    case Qt::BackgroundRole:
        return header ? QVariant(QColor(60, 157, 246)) : QVariant();
    case Qt::ForegroundRole:
        // White on the blue header rows, as everywhere else in the suite.
        return header ? QVariant(QColor(255, 255, 255)) : QVariant();
    default:
        return QVariant();
    }
}

// ---- tab ----

TabZJHZ::TabZJHZ(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TabZJHZ"));
    resize(400, 300);
    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setSpacing(0);
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_verticalLayout->addWidget(m_tableView);
    setWindowTitle(QStringLiteral("TabZJHZ"));

    m_demoData = new YGZDemoData;
    m_tableView->horizontalHeader()->hide();
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(29);
    m_dataSource = new TabZJHZDataSource;
    m_tableView->setModel(m_dataSource);
    // Needs the model set just before, because it asks the view's model for the row count.
    applySpans();
    m_tableView->setColumnWidth(0, 150);
    m_tableView->setStyleSheet(resultTableStyleSheet());
    // This header belongs to the demonstration table; the data source has a header member of its
    // own.
    m_header = new TabZJHZHeader;
    m_tableSource = new KTBCommonDataSource;
}

TabZJHZ::~TabZJHZ()
{
    // The view lets go of its model before the models go.
    m_tableView->setModel(nullptr);
    delete m_demoData;
    delete m_dataSource;
    delete m_header;
    delete m_tableSource;
}

// Old spans are removed first, so it can be called again after each change of model. The merged
// cells match TabZJHZHeader::data(): columns 0, 4, 5 and 6 run over both header rows, and columns
// 1 to 3 share the title in row 0.
void TabZJHZ::applySpans()
{
    m_tableView->clearSpans();
    if (m_tableView->model()->rowCount() <= 1)
        return;
    m_tableView->setSpan(0, 0, 2, 1);
    m_tableView->setSpan(0, 4, 2, 1);
    m_tableView->setSpan(0, 5, 2, 1);
    m_tableView->setSpan(0, 6, 2, 1);
    m_tableView->setSpan(0, 1, 1, 3);
}

void TabZJHZ::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    m_demoData->setProject(project);
    // Demonstration data takes precedence over the project's own model.
    if (m_demoData->hasData()) {
        m_tableSource->setHeaderModel(m_header);
        m_tableSource->loadTable(m_demoData->model(), QStringLiteral("ZJHZ"));
        // The demonstration table brings no unit amounts.
        m_dataSource->setProject(nullptr);
        m_tableView->setModel(m_tableSource);
    } else if (project && !project->ygzModel().isNull()) {
        m_dataSource->setProject(project);
        // A demonstration table of an earlier project does not stay on show.
        m_tableView->setModel(m_dataSource);
    }
    // Follows the choice of the model, whose row count decides whether there is a header to merge.
    applySpans();
    m_tableView->resizeColumnsToContents();
    // The widths were just fitted to the contents; each column gets 20 pixels on top.
    for (int c = 0; c < m_tableView->model()->columnCount(); ++c)
        m_tableView->setColumnWidth(c, m_tableView->columnWidth(c) + 20);
}

// Writes the table on view, be it the computed one or the demonstration table.
void TabZJHZ::toJson(QJsonObject &json) { tableViewToJson(json, m_tableView, 2, QStringLiteral("造价汇总对比表")); }

// Answers from the data source whichever table is on view, so the amounts are 0 while a
// demonstration table is shown.
void TabZJHZ::getUnitAmount(double &yys, double &zzs) const { m_dataSource->getUnitAmount(yys, zzs); }

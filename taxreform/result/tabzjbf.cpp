/*
 * Computes and shows how much each cost item changes from business tax to VAT, as a percentage per
 * unit project and per group. TabZJBF::setProject() prefers the demonstration data and otherwise
 * hands the project to TabZJBFDataSource, whose compute() fills the row labels, then rates and
 * column titles, and passes the titles to its header model last. That header model thereby sets
 * the column count of the computed table, and its two rows sit above the value rows. Titles and
 * rates must stay in the same order, since a cell finds both through its column number.
 */
#include "tabzjbf.h"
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

// Value row r sits in view row r + 2; the spans set by the tab count on the same two rows.
const int kZjbfHeaderRows = 2;
// Serves both as the marker a report expression may carry and as the text of a cell without a
// rate.
const QString kZjbfInvalid = QStringLiteral("----");

KTBTable zjbfTable(const KTBModel &model, const char *name)
{
    return model.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
}

// The item text of a report field the record may lack.
QString zjbfItemText(const KTBRecord &record, const char *name, bool semicolons = false)
{
    const QString field = QString::fromLatin1(name);
    if (record.findField(field).isNull())
        return QString();
    // The semicolons are replaced in the raw field text before it is parsed, so the parsed item
    // text already carries the spaces.
    QString text = record.asString(field);
    if (semicolons)
        text.replace(QLatin1Char(';'), QStringLiteral("  "));
    ReportItemData item;
    item.clear();
    item.fromJson(text);
    return item.strText;
}

} // namespace

// ---- header ----

TabZJBFHeader::TabZJBFHeader(QObject *) {}

// The titles decide the column count, so the model is reset as a whole instead of only signalling
// changed cells.
void TabZJBFHeader::setColumnTitles(const QStringList &titles)
{
    beginResetModel();
    m_titles = titles;
    endResetModel();
}

int TabZJBFHeader::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kZjbfHeaderRows; }
// The number and name columns come before the titles: three titles give five columns.
int TabZJBFHeader::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_titles.size() + 2; }

// Columns 0 and 1 give the same text in both rows, because the tab merges these cells vertically.
// From column 2 on, row 0 repeats the common title, which the tab merges horizontally, and row 1
// names the single column.
QVariant TabZJBFHeader::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= kZjbfHeaderRows || index.column() >= columnCount())
        return QVariant();
    if (index.column() == 0)
        return QStringLiteral("序号");
    if (index.column() == 1)
        return QStringLiteral("名称");
    if (index.row() == 0)
        return QStringLiteral("平方米造价变化率");
    // The check against columnCount(), which is the number of titles plus 2, keeps this index
    // inside the list.
    return m_titles.at(index.column() - 2);
}

// ---- data source ----

TabZJBFDataSource::TabZJBFDataSource() = default;
TabZJBFDataSource::~TabZJBFDataSource() = default;

// The result is a fraction, not a percentage: x = 200 and y = 190 give -10 / 200 = -0.05, which
// data() turns into -5 and a percent sign. An x of 0 gives 0 and so avoids the division.
double TabZJBFDataSource::changeRate(double x, double y) { return x == 0 ? 0.0 : figureDifference(y, x) / x; }

// The result is as long as x, and surplus values of y are ignored. For x = {100, 200} and y =
// {110} it is {0.1, NaN}; data() recognises the NaN because it is not finite.
QVector<double> TabZJBFDataSource::changeRates(const QVector<double> &x, const QVector<double> &y)
{
    QVector<double> rates;
    rates.reserve(x.size());
    for (int i = 0; i < x.size(); ++i)
        rates << (i < y.size() ? changeRate(x[i], y[i]) : std::numeric_limits<double>::quiet_NaN());
    return rates;
}

// Evaluates one expression outside the table run. Each call binds the unit's summary lines into a
// sandbox of its own, so nothing carries over between calls; without a model or an expression the
// result is 0.
double TabZJBFDataSource::evaluateExpression(int bidNodeId, int rateType, const QString &expression) const
{
    YGZProject *p = project();
    const KTBModel model = p ? p->ygzModel() : KTBModel();
    if (model.isNull() || expression.isEmpty())
        return 0;
    YGZ::ScriptSandbox sandbox;
    YGZReportScript::bindSummaryLines(sandbox, model, bidNodeId, rateType);
    return YGZReportScript::evaluate(sandbox, expression);
}

void TabZJBFDataSource::setProject(YGZProject *project)
{
    // compute() and its helpers return early in several cases; keeping the reset here makes
    // endResetModel() follow each of those ways out.
    beginResetModel();
    compute(project);
    endResetModel();
}

void TabZJBFDataSource::compute(YGZProject *project)
{
    // The base class takes the project first, because computeRates() fetches it again through
    // project().
    YGZProjectManagerBase::setProject(project);
    m_sequenceLabels.clear();
    m_rowNames.clear();
    // Expressions of an earlier report must go even for the fixed provinces: data() looks at them
    // for the "----" marker and would otherwise blank rows of the fixed catalogue.
    m_expressions.clear();
    m_province = project ? project->province() : QString();
    if (m_province == QStringLiteral("北京")) {
        m_sequenceLabels = zjbfRowNumbers();
        m_rowNames = zjbfRowTitles();
        computeRates(true, false);
    } else if (m_province == QStringLiteral("重庆")) {
        m_sequenceLabels = zjbfRowNumbersCQ();
        m_rowNames = zjbfRowTitlesCQ();
        computeRates(true, true);
    } else {
        // The expressions have to be loaded before the rates are computed from them. A null
        // project also comes this way and ends with no rows and no rate columns.
        loadReport(project);
        computeRates(false, false);
    }
    // Comes after computeRates(), which collects the titles, and within the reset, since
    // columnCount() changes with it.
    m_header.setColumnTitles(m_columnTitles);
}

void TabZJBFDataSource::loadReport(YGZProject *project)
{
    m_reportModel = KTBModel();
    if (!project || !loadModelFile(m_reportModel, reportPath(project), false))
        return;
    const KTBTable table = zjbfTable(m_reportModel, "ZJBF_FXB");
    // The three lists grow together, one entry per record, so one index addresses the number, name
    // and expression of the same row. A missing field adds an empty text and keeps them aligned.
    for (int r = 0; !table.isNull() && r < table.recordCount(); ++r) {
        const KTBRecord record = table.records(r);
        m_sequenceLabels << zjbfItemText(record, "XH");
        m_rowNames << zjbfItemText(record, "MC", true);
        m_expressions << zjbfItemText(record, "DXGC");
    }
}

void TabZJBFDataSource::computeRates(bool fixed, bool chongqing)
{
    // Cleared before the first early return, so a project without a model keeps no columns of the
    // one before.
    m_rates.clear();
    m_columnTitles.clear();
    YGZProject *p = project();
    const KTBModel model = p ? p->ygzModel() : KTBModel();
    if (model.isNull())
        return;
    const KTBTable nodes = zjbfTable(model, "BidNode");
    const KTBTable sales = zjbfTable(model, "SalesTax");
    const KTBTable added = zjbfTable(model, "AddedTax");
    KTBTable singles;
    try {
        singles = model.executeSQL(QStringLiteral("select * from BidNode where NodeType=1"), false);
    } catch (const KVNException &) {
        return;
    }
    // The fixed provinces read their values from table fields and evaluate no expression, so they
    // get empty summary lines.
    const YGZReportScript::SummaryLines lines = fixed ? YGZReportScript::SummaryLines() : YGZReportScript::SummaryLines(model);
    YGZ::ScriptSandbox yysSandbox, zzsSandbox;
    YGZReportScript::UnitScope yysScope(yysSandbox, lines), zzsScope(zzsSandbox, lines);
    for (int s = 0; !singles.isNull() && s < singles.recordCount(); ++s) {
        if (singles.records(s).asInteger(QStringLiteral("NodeType")) != 1)
            continue;
        const int single = singles.records(s).asInteger(QStringLiteral("BidNodeID"));
        // The units of a single project are the nodes that name it as PID and are not single
        // projects themselves. A null PID is sorted out before the numbers are compared.
        QList<int> units;
        for (int i = 0; !nodes.isNull() && i < nodes.recordCount(); ++i) {
            const KTBRecord node = nodes.records(i);
            if (node.asInteger(QStringLiteral("NodeType")) != 1 && !node.isNull(QStringLiteral("PID")) &&
                node.asInteger(QStringLiteral("PID")) == single)
                units << node.asInteger(QStringLiteral("BidNodeID"));
        }
        // A single project without units gets no group column either.
        if (units.isEmpty())
            continue;
        m_columnTitles << QStringLiteral("单项工程");
        // The group column stands before its units but can only be computed after them, so its
        // place is noted here. With two units and position 0, the units first take 0 and 1; the
        // insert below moves them to 1 and 2, matching the titles, whose group entry is added up
        // front.
        const int groupPosition = m_rates.size();
        FigureListTotal sumX, sumY;
        for (int unit : units) {
            QVector<double> x, y;
            if (fixed) {
                // Where the whole table is absent, a default record goes to the value function
                // instead of a lookup.
                const KTBRecord st = sales.isNull() ? KTBRecord() : sales.locate(QStringLiteral("BidNodeID"), unit);
                const KTBRecord at = added.isNull() ? KTBRecord() : added.locate(QStringLiteral("BidNodeID"), unit);
                x = chongqing ? zjbfValuesYysCQ(st) : zjbfValuesYys(st);
                y = chongqing ? zjbfValuesZzsCQ(at) : zjbfValuesZzs(at);
            } else {
                // Every unit has a scope of its own per rate type.
                yysScope.enter(unit, 0);
                // Rate type 0 supplies the business-tax values x, rate type 1 the VAT values y.
                zzsScope.enter(unit, 1);
                for (const QString &expression : qAsConst(m_expressions)) {
                    // A row marked invalid shows "----" whatever it would evaluate to.
                    const bool invalid = expression == kZjbfInvalid;
                    // The 0 keeps the place of the invalid row, so that later values still line up
                    // with their row labels.
                    x << (invalid ? 0.0 : yysScope.evaluate(expression));
                    y << (invalid ? 0.0 : zzsScope.evaluate(expression));
                }
            }
            m_rates << changeRates(x, y);
            sumX.add(x);
            sumY.add(y);
            // A unit without a node record still adds an empty title; leaving it out would shift
            // the titles after it against the rates.
            const KTBRecord node = nodes.locate(QStringLiteral("BidNodeID"), unit);
            m_columnTitles << (node.isNull() ? QString() : node.asString(QStringLiteral("NodeName")));
        }
        // The group rate comes from the summed amounts, not from the mean of the unit rates. Units
        // going from 100 to 110 and from 300 to 300 sum to 400 and 410, so the group shows 2.5%,
        // whereas the mean would be 5%.
        m_rates.insert(groupPosition, changeRates(sumX.values(), sumY.values()));
    }
}

int TabZJBFDataSource::rowCount(const QModelIndex &parent) const
{
    // The sequence labels alone decide the number of value rows; data() checks the other lists
    // against their own length.
    return parent.isValid() ? 0 : m_header.rowCount() + m_sequenceLabels.size();
}

int TabZJBFDataSource::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_header.columnCount(); }

QVariant TabZJBFDataSource::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const bool header = index.row() < kZjbfHeaderRows;
    const int c = index.column();
    switch (role) {
    case Qt::TextAlignmentRole:
        if (header || c == 0)
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        return int((c == 1 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    case Qt::DisplayRole: {
        if (header)
            return m_header.data(m_header.index(index.row(), c), role);
        const int r = index.row() - kZjbfHeaderRows;
        if (c == 0)
            return r < m_sequenceLabels.size() ? QVariant(m_sequenceLabels.at(r)) : QVariant();
        if (c == 1)
            return r < m_rowNames.size() ? QVariant(m_rowNames.at(r)) : QVariant();
        // Only report provinces have expressions; for the fixed ones the list is empty and this
        // test is skipped.
        if (!m_expressions.isEmpty() && r < m_expressions.size() && m_expressions.at(r) == kZjbfInvalid)
            return kZjbfInvalid;
        // These are view rows counted from 0 with the header included, that is value rows 20 and
        // 21.
        if (m_province == QStringLiteral("重庆") && (index.row() == 22 || index.row() == 23))
            return kZjbfInvalid;
        // m_rates is indexed by column first, then by row; view column 2 is its entry 0.
        if (c - 2 < m_rates.size() && r < m_rates.at(c - 2).size()) {
            const double rate = m_rates.at(c - 2).at(r);
            if (!std::isfinite(rate))
                return kZjbfInvalid;
            return figureText(rate * 100, 2) + QLatin1Char('%');
        }
        return QVariant();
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

TabZJBF::TabZJBF(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TabZJBF"));
    resize(494, 377);
    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setSpacing(0);
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_verticalLayout->addWidget(m_tableView);
    setWindowTitle(QStringLiteral("TabZJBF"));

    m_demoData = new YGZDemoData;
    m_dataSource = new TabZJBFDataSource;
    m_tableView->setModel(m_dataSource);
    m_tableView->horizontalHeader()->hide();
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(29);
    // An empty data source already reports its two header rows, so the number and name cells are
    // merged before a project is set.
    if (m_dataSource->rowCount() > 1) {
        m_tableView->setSpan(0, 0, 2, 1);
        m_tableView->setSpan(0, 1, 2, 1);
        m_tableView->setColumnWidth(1, 150);
    }
    m_tableView->setStyleSheet(resultTableStyleSheet());
    m_header = new TabZJBFHeader;
    m_tableSource = new KTBCommonDataSource;
}

TabZJBF::~TabZJBF()
{
    // The view is a child widget and is destroyed only after this body, so it has to let go of the
    // model before the model is deleted.
    m_tableView->setModel(nullptr);
    delete m_demoData;
    delete m_dataSource;
    delete m_header;
    delete m_tableSource;
}

void TabZJBF::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    m_demoData->setProject(project);
    if (m_demoData->hasData()) {
        m_header->setColumnTitles(m_demoData->zjbfColumnTitles());
        m_tableSource->setHeaderModel(m_header);
        m_tableSource->loadTable(m_demoData->model(), QStringLiteral("ZJBF"));
        m_tableView->setModel(m_tableSource);
    } else {
        m_dataSource->setProject(project);
        // A demonstration table of an earlier project does not stay on show.
        m_tableView->setModel(m_dataSource);
    }
    // Read after the choice above, so that spans and widths follow the table now on show.
    QAbstractItemModel *model = m_tableView->model();
    // The spans of an earlier table go with it.
    m_tableView->clearSpans();
    if (model->rowCount() > 1) {
        m_tableView->setSpan(0, 0, 2, 1);
        m_tableView->setSpan(0, 1, 2, 1);
    }
    // The common title stretches over the value columns: a table of five columns gets a span of
    // three. Without value columns there is nothing to span.
    if (model->rowCount() >= 2 && model->columnCount() > 2)
        m_tableView->setSpan(0, 2, 1, model->columnCount() - 2);
    m_tableView->resizeColumnsToContents();
    // The 20 extra pixels are added to the width just fitted to the contents.
    for (int c = 0; c < model->columnCount(); ++c)
        m_tableView->setColumnWidth(c, m_tableView->columnWidth(c) + 20);
}

// Writes what the view holds, so the output follows the model setProject() chose last.
void TabZJBF::toJson(QJsonObject &json) { tableViewToJson(json, m_tableView, 2, QStringLiteral("造价变幅分析表")); }

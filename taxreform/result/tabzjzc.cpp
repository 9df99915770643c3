/*
 * Fills and shows a table of building cost per square metre under two tax regimes, with
 * difference, change rate and input tax. Setting a project on the tab shows its demonstration
 * table or else makes TabZJZCDataSource load labels, titles and figures by province and divide the
 * totals by the floor area. data() then passes each cell to one of four formatters, which share
 * the header, label and title handling. Position links the lists: entry i of the labels, titles
 * and two amount lists belongs to view row i + 2. A model reset has to follow loading so that
 * views notice the new rows.
 */
#include "tabzjzc.h"
#include "core/ygzdatagetter.h"
#include "core/ygzscriptsandbox.h"
#include "ktbcommondatasource.h"
#include "reportitemdata.h"
#include "ygzdemodata.h"
#include "ygzmodelreaders.h"
#include "ygzreportscript.h"
#include "kvncommon/kvnfiguretext.h"
#include <QColor>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QMap>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace {

const int kZjzcHeaderRows = 2;
const int kZjzcColumns = 7;
// Marks a cell that carries no figure by rule. In the amount columns this differs from an entry
// that was not loaded, which leaves the cell blank.
const QString kZjzcInvalid = QStringLiteral("----");

// The position in the array is the display row, and dataChongqing addresses rows by 1-based
// position. Inserting or moving a row means changing its row numbers 30 and 31 and its input-tax
// mapping too. At least one of the two field names has to be set, because loadChongqing falls back
// from the VAT name to the other.
struct ZjzcCqRow {
    const char *label;
    const char *title;
    const char *yys; // nullptr: no business-tax field (the -1 marker)
    const char *zzs;
};

// The Chongqing rows: the VAT side reads the business-tax field unless it names its own.
const ZjzcCqRow kZjzcCq[] = {
    {"一", " 分部分项工程费", "Amount_Fbfx", nullptr},
    {" 1", "  人工费", "LaborAmount_Fbfx", nullptr},
    {" 2", "  材料费", "MaterialAmount_Fbfx", nullptr},
    {" 3", "  机械费", "MachineAmount_Fbfx", nullptr},
    {" 4", "  管理费", "OverheadAmount_Fbfx", nullptr},
    {" 5", "  利润", "ProfitAmount_Fbfx", nullptr},
    {" 6", "  风险费", "Risk_BQ", nullptr},
    {" 7", "  人材机价差", "JC_BQ", nullptr},
    {"二", " 措施项目费", "Amount_Csxm", nullptr},
    {" 6", "  组织措施费", "ZZCS", nullptr},
    {" 6.1", "    其中：安全文明施工费", "AQ", nullptr},
    {" 6.2", "    其中：夜间施工费", "YJ", nullptr},
    {" 6.3", "    其中：冬雨季施工增加费", "DYJ", nullptr},
    {" 6.4", "    其中：已完工程及设备保护费", "YWBH", nullptr},
    {" 6.5", "    其中：材料检验试验费", "CLJY", nullptr},
    {" 6.6", "    其中：二次搬运费", "ECBY", nullptr},
    {" 6.7", "    其中：工程定位复测、点交及场地清理费", "GCDW", nullptr},
    {" 6.8", "    其中：建设工程竣工档案编制费", "JGDA", nullptr},
    {" 6.9", "    其中：住宅工程质量分户验收费", "ZLYS", nullptr},
    {" 7", "  技术措施费", "JSCS", nullptr},
    {"  7.1", "   人工费", "Labor_JSCS", nullptr},
    {"  7.2", "   材料费", "Material_JSCS", nullptr},
    {"  7.3", "   机械费", "Machine_JSCS", nullptr},
    {"  7.4", "   管理费", "Overhead_JSCS", "Overhead_Measure"},
    {"  7.5", "   利润", "Profit_JSCS", nullptr},
    {"  7.6", "   风险费", "Risk_JSCS", nullptr},
    {"  7.7", "   人材机价差", "JC_JSCS", nullptr},
    {"三", " 其他项目费", "Amount_Qtxm", nullptr},
    {"四", " 规费", "LevyFeeAmount", nullptr},
    {"五", " 合计", nullptr, "SUM_Amount"},
    {"六", " 进项税", nullptr, "InputTax_Kdk"},
    {"七", " 税前造价", "PreTaxAmount", nullptr},
    {"八", " 税金/销项税", "Tax", nullptr},
    {"九", " 工程造价", "Amount", nullptr},
};
const int kZjzcCqRows = int(sizeof(kZjzcCq) / sizeof(kZjzcCq[0]));

// Order matters: dataChongqing picks input-tax figures by 1-based position here. Row 11, labelled
// 6.1, takes entry 9, which is JAQ.
const char *const kZjzcCqInputTax[] = {"JFG", "JFF", "JFB", "JZZ", "JCG", "JCF", "JJS", "JZCB", "JAQ",
                                       "JYJ", "JDYJ", "JYWBH", "JCLJY", "JECBY", "JGCDW", "JJGDA", "JZLYS"};

// loadBeijing makes the entries from index 3 on, the _Csxm fields, depend on the CSFSF flag, and
// dataBeijing fetches the results by these positions.
const char *const kZjzcBeijingDifferences[] = {"LaborAmount_Fbfx", "MaterialAmount_Fbfx", "MachineAmount_Fbfx",
                                               "LaborAmount_Csxm", "MaterialAmount_Csxm", "MachineAmount_Csxm"};

// A null model gives a null table, which zjzcCount turns into zero rows, so the loaders can loop
// without checks of their own.
KTBTable zjzcTable(const KTBModel &model, const char *name)
{
    return model.isNull() ? KTBTable() : model.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
}

int zjzcCount(const KTBTable &table) { return table.isNull() ? 0 : table.recordCount(); }

// A field the record's table may lack reads 0 (the template of another release has fewer).
double zjzcFloat(const KTBRecord &record, const char *name)
{
    const QString field = QString::fromLatin1(name);
    return record.isNull() || record.findField(field).isNull() ? 0.0 : record.asFloat(field);
}

int zjzcInteger(const KTBRecord &record, const char *name)
{
    const QString field = QString::fromLatin1(name);
    return record.isNull() || record.findField(field).isNull() ? 0 : record.asInteger(field);
}

// Parses the JSON text held in a report cell. The item is cleared first, so a null record or an
// absent field returns the cleared item.
ReportItemData zjzcItem(const KTBRecord &record, const char *name)
{
    ReportItemData item;
    item.clear();
    const QString field = QString::fromLatin1(name);
    if (!record.isNull() && !record.findField(field).isNull())
        item.fromJson(record.asString(field));
    return item;
}

// Turns a failed statement into a log line and a null table. Callers count rows with zjzcCount, so
// a failure looks to them like a query without matches.
KTBTable zjzcQuery(const KTBModel &model, const QString &statement)
{
    if (model.isNull())
        return KTBTable();
    try {
        return model.executeSQL(statement, false);
    } catch (const KVNException &e) {
        qDebug().noquote() << "cost composition:" << statement << ":" << e.message();
        return KTBTable();
    }
}

QString zjzcNumber(double value) { return figureText(value, 2); }
QString zjzcPercent(double value) { return QStringLiteral("%1%").arg(zjzcNumber(value)); }

// A macro file written whole ends with its line end; one cut short inside a line does not.
bool zjzcMacroFileComplete(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // An empty file passes as complete. It has to be handled before the seek, which would
    // otherwise go to position -1.
    if (size == 0)
        return true;
    if (!file.seek(size - 1))
        return false;
    char last = 0;
    return file.getChar(&last) && (last == '\n' || last == '\r');
}

} // namespace

// ---- header ----

TabZJZCHeader::TabZJZCHeader(QObject *) {}

int TabZJZCHeader::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kZjzcHeaderRows; }
int TabZJZCHeader::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kZjzcColumns; }

// Columns 0, 1, 5 and 6 give the same text in both rows, and columns 2 to 4 share one text in row
// 0. TabZJZC::setHeaderSpans merges exactly those cells, so a changed caption layout needs changed
// spans.
QVariant TabZJZCHeader::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= kZjzcHeaderRows)
        return QVariant();
    switch (index.column()) {
    case 0:
        return QStringLiteral("序号");
    case 1:
        return QStringLiteral("名称");
    case 2:
        return index.row() == 0 ? QStringLiteral("平方米造价（元/m2）") : QStringLiteral("营业税下");
    case 3:
        return index.row() == 0 ? QStringLiteral("平方米造价（元/m2）") : QStringLiteral("增值税下");
    case 4:
        return index.row() == 0 ? QStringLiteral("平方米造价（元/m2）") : QStringLiteral("增减额");
    case 5:
        return QStringLiteral("造价变化率");
    case 6:
        return QStringLiteral("进项税额");
    default:
        return QVariant();
    }
}

// ---- data source ----

TabZJZCDataSource::TabZJZCDataSource() = default;
TabZJZCDataSource::~TabZJZCDataSource() = default;

// Nothing changes between the two calls; the reset makes attached views read the row count and
// cells again. It belongs after setProject, which replaces the lists without any notification.
void TabZJZCDataSource::refresh()
{
    beginResetModel();
    endResetModel();
}

// The base class is set first because the loaders reach the model through project(). The layout
// follows the province name, but data() also looks at the province index, so both are stored.
void TabZJZCDataSource::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    if (!project)
        return;
    const QString province = project->province();
    m_provinceIndex = project->provinceIndex();
    if (province == QStringLiteral("北京")) {
        loadBeijing();
        m_layout = Beijing;
    } else if (province == QStringLiteral("重庆")) {
        loadChongqing();
        m_layout = Chongqing;
    } else {
        m_layout = ReportDefined;
        // A project whose folder has no report shows the header rows, not an earlier report's rows.
        m_labels.clear();
        m_titles.clear();
        m_yys.clear();
        m_zzs.clear();
        m_inputTax.clear();
        m_rowFlags.clear();
        // The order of these calls matters. The summary lines and the report model feed the
        // loaders below them, and the input tax comes last because rows without a script result
        // fall back on the difference of m_yys and m_zzs.
        m_lines = YGZReportScript::SummaryLines(project->ygzModel());
        loadReportModel();
        loadRowFlags();
        loadReportLabels();
        loadReportTitles();
        loadReportYysValues();
        loadReportZzsValues();
        loadReportInputTax();
    }
}

// Turns project totals into figures per square metre. The vector is taken by value, so dividing in
// place leaves the caller's list alone. With an area of 0 the totals pass through undivided.
// Example: a total of 1,200,000 over 8,000 m2 becomes 150.
QVector<double> TabZJZCDataSource::divideByArea(QVector<double> values) const
{
    KTBModel model = project() ? project()->ygzModel() : KTBModel();
    const double area = readFloorArea(model);
    if (area != 0)
        for (double &v : values)
            v /= area;
    return values;
}

// Sums the records of each tax table position by position, then divides by the area once. Input
// tax takes another route: it is the difference between the SalesTax and AddedTax records of the
// same node, gathered over the nodes that are not of type 1.
void TabZJZCDataSource::loadBeijing()
{
    m_labels = zjzcRowNumbers();
    m_titles = zjzcRowTitles();
    m_yys.clear();
    m_zzs.clear();
    m_inputTax.clear();
    m_rowFlags.clear();
    const KTBModel model = project()->ygzModel();
    const KTBTable sales = zjzcTable(model, "SalesTax");
    const KTBTable added = zjzcTable(model, "AddedTax");
    FigureListTotal yys, zzs, inputTax;
    for (int i = 0; i < zjzcCount(sales); ++i)
        yys.add(zjzcValuesYys(sales.records(i)));
    m_yys = divideByArea(yys.values());
    for (int i = 0; i < zjzcCount(added); ++i)
        zzs.add(zjzcValuesZzs(added.records(i)));
    m_zzs = divideByArea(zzs.values());

    const KTBTable nodes = zjzcTable(model, "BidNode");
    QList<int> ids;
    for (int i = 0; i < zjzcCount(nodes); ++i)
        if (zjzcInteger(nodes.records(i), "NodeType") != 1)
            ids << zjzcInteger(nodes.records(i), "BidNodeID");
    for (int id : qAsConst(ids)) {
        const KTBRecord st = sales.isNull() ? KTBRecord() : sales.locate(QStringLiteral("BidNodeID"), id);
        const KTBRecord at = added.isNull() ? KTBRecord() : added.locate(QStringLiteral("BidNodeID"), id);
        // A difference needs both sides. Reading an absent side as 0 would count the node's full
        // amount as input tax.
        if (st.isNull() || at.isNull())
            continue;
        QVector<double> list;
        // When CSFSF is 0 the last three entries are written as 0.0 instead of being dropped, so
        // each list keeps six entries and the positions read by dataBeijing hold.
        const bool measures = zjzcInteger(at, "CSFSF") != 0;
        for (int k = 0; k < 6; ++k)
            list << (k < 3 || measures ? figureDifference(zjzcFloat(st, kZjzcBeijingDifferences[k]), zjzcFloat(at, kZjzcBeijingDifferences[k]))
                                       : 0.0);
        inputTax.add(list);
    }
    m_inputTax = divideByArea(inputTax.values());
}

// Labels, titles and both amount lists are built from kZjzcCq, so their entries line up row by
// row. The input tax follows kZjzcCqInputTax instead and is mapped to rows only in dataChongqing.
void TabZJZCDataSource::loadChongqing()
{
    m_labels.clear();
    m_titles.clear();
    m_yys.clear();
    m_zzs.clear();
    m_inputTax.clear();
    m_rowFlags.clear();
    for (const ZjzcCqRow &row : kZjzcCq) {
        m_labels << QString::fromUtf8(row.label);
        m_titles << QString::fromUtf8(row.title);
    }
    const KTBModel model = project()->ygzModel();
    const KTBTable sales = zjzcTable(model, "SalesTax");
    const KTBTable added = zjzcTable(model, "AddedTax");
    FigureListTotal yys, zzs, inputTax;
    for (int i = 0; i < zjzcCount(sales); ++i) {
        const KTBRecord record = sales.records(i);
        QVector<double> list;
        // Rows without a field still add an entry, which keeps the positions aligned.
        // dataChongqing recognises these rows by number, 30 and 31, and does not test for a
        // negative value as dataBeijing does.
        for (const ZjzcCqRow &row : kZjzcCq)
            list << (row.yys ? zjzcFloat(record, row.yys) : -1.0);
        yys.add(list);
    }
    m_yys = divideByArea(yys.values());
    for (int i = 0; i < zjzcCount(added); ++i) {
        const KTBRecord record = added.records(i);
        QVector<double> list;
        for (const ZjzcCqRow &row : kZjzcCq)
            list << zjzcFloat(record, row.zzs ? row.zzs : row.yys);
        zzs.add(list);
    }
    m_zzs = divideByArea(zzs.values());
    for (int i = 0; i < zjzcCount(added); ++i) {
        const KTBRecord record = added.records(i);
        QVector<double> list;
        for (const char *field : kZjzcCqInputTax)
            list << zjzcFloat(record, field);
        inputTax.add(list);
    }
    m_inputTax = divideByArea(inputTax.values());
}

// ---- report-defined layout ----

void TabZJZCDataSource::loadReportModel()
{
    // Every project reads the report of its own province folder: one loaded for an earlier
    // province would give a later one rows it does not define.
    m_reportModel = KTBModel();
    // A missing report is no error: the model stays null, the loaders that need it return early
    // and only the two header rows remain.
    const QString path = reportPath(project());
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    if (!loadModelFile(m_reportModel, path, false))
        m_reportModel = KTBModel();
}

void TabZJZCDataSource::loadRowFlags()
{
    m_rowFlags.clear();
    if (m_reportModel.isNull())
        return;
    const KTBTable report = zjzcTable(m_reportModel, "ZJZC_DBFXB");
    for (int r = 0; r < zjzcCount(report); ++r) {
        const KTBRecord record = report.records(r);
        ZJZCRowFlags flags;
        // The first two tests use the eType values that loadReportYysValues and
        // loadReportZzsValues pass to reportValues, 2 and 1. A cell whose code is not summed is
        // thus marked "----" and not shown as a figure. The other two columns are shown unless
        // their item has type 3.
        flags.showYys = zjzcItem(record, "YYSX").eType == 2;
        flags.showZzs = zjzcItem(record, "ZZSX").eType == 1;
        flags.showChangeRate = zjzcItem(record, "ZJBHL").eType != 3;
        flags.showInputTax = zjzcItem(record, "JXSE").eType != 3;
        m_rowFlags << flags;
    }
}

// rowCount is taken from this list, so the number of labels decides how many report rows the view
// has, even where a label text is empty.
void TabZJZCDataSource::loadReportLabels()
{
    m_labels.clear();
    if (m_reportModel.isNull())
        return;
    const KTBTable report = zjzcTable(m_reportModel, "ZJZC_DBFXB");
    for (int r = 0; r < zjzcCount(report); ++r)
        m_labels << zjzcItem(report.records(r), "XH").strText;
}

void TabZJZCDataSource::loadReportTitles()
{
    m_titles.clear();
    if (m_reportModel.isNull())
        return;
    const KTBTable report = zjzcTable(m_reportModel, "ZJZC_DBFXB");
    for (int r = 0; r < zjzcCount(report); ++r)
        m_titles << zjzcItem(report.records(r), "MC").strText.replace(QLatin1Char(';'), QStringLiteral("  "));
}

// Computes one amount per report row, summed over the nodes of type 2 and divided by the area.
// rateType is the side asked of m_lines, field names the report column holding the code, and
// itemType is the eType an item needs for its code to count.
QVector<double> TabZJZCDataSource::reportValues(int rateType, const char *field, int itemType) const
{
    if (!project() || m_reportModel.isNull())
        return {};
    const KTBModel model = project()->ygzModel();
    const KTBTable units = zjzcQuery(model, QStringLiteral("select * from BidNode where NodeType=2"));
    // Without units the list is empty, which shows as blank cells and not as 0.00.
    if (zjzcCount(units) == 0)
        return {};
    const KTBTable report = zjzcTable(m_reportModel, "ZJZC_DBFXB");
    FigureListTotal sum;
    for (int u = 0; u < units.recordCount(); ++u) {
        const int id = zjzcInteger(units.records(u), "BidNodeID");
        QVector<double> list;
        for (int r = 0; r < zjzcCount(report); ++r) {
            const ReportItemData item = zjzcItem(report.records(r), field);
            const QString code = item.eType == itemType ? item.strText : QString();
            double amount = 0;
            // A code without an amount contributes 0, so each unit's list has one entry per report
            // row and the sums line up.
            list << (m_lines.amount(id, rateType, code, &amount) ? amount : 0.0);
        }
        sum.add(list);
    }
    return divideByArea(sum.values());
}

void TabZJZCDataSource::loadReportYysValues()
{
    if (!project() || m_reportModel.isNull())
        return;
    m_yys = reportValues(0, "YYSX", 2);
}

void TabZJZCDataSource::loadReportZzsValues()
{
    if (!project() || m_reportModel.isNull())
        return;
    m_zzs = reportValues(1, "ZZSX", 1);
}

// Evaluates each row's JXSE expression once per unit, with the unit's macros and cost codes as
// variables, and adds up the results. In the table they appear only through dataScriptedReport;
// dataReport derives its input tax from the two amounts.
void TabZJZCDataSource::loadReportInputTax()
{
    if (!project() || m_reportModel.isNull())
        return;
    m_inputTax.clear();
    KTBModel model = project()->ygzModel();
    const KTBTable units = zjzcQuery(model, QStringLiteral("select * from BidNode where NodeType=2"));
    if (zjzcCount(units) == 0)
        return;
    const double area = readFloorArea(model);
    const KTBTable report = zjzcTable(m_reportModel, "ZJZC_DBFXB");
    QStringList expressions;
    for (int r = 0; r < zjzcCount(report); ++r) {
        const ReportItemData item = zjzcItem(report.records(r), "JXSE");
        // Items of another type than 0 keep an empty entry, so the index stays equal to the report
        // row; the unit loop skips them.
        expressions << (item.eType == 0 ? item.strText : QString());
    }
    // A row gets a key only after a successful evaluation, which lets the last loop tell a sum of
    // 0 from a row without any result.
    QMap<int, double> sums;
    QMap<int, FigureTotal> rowTotals; // each row's units gathered as one total
    // One engine for the project, a scope of its own per unit.
    YGZ::ScriptSandbox sandbox;
    for (int u = 0; u < units.recordCount(); ++u) {
        const int id = zjzcInteger(units.records(u), "BidNodeID");
        // Drops the previous unit's names, so an expression cannot pick up another unit's value
        // for a name this unit lacks.
        sandbox.clearBindings();
        // A unit without a macro file is still evaluated, with the cost codes alone.
        const QString macroFile = project()->value(id);
        if (!macroFile.isEmpty() && QFileInfo::exists(macroFile)) {
            // An unreadable or cut macro file makes the unit an error, not a unit of zeros.
            QHash<QString, double> macros;
            QString error;
            // Completeness is tested before parsing because a cut line can still look valid: 1250
            // cut to 12 reads as a number. The continue leaves the unit out of every row, whereas
            // a failed expression further down costs it only that row.
            if (!zjzcMacroFileComplete(macroFile)) {
                qDebug().noquote() << "cost composition: unit" << id << "skipped, its macro file is cut short:" << macroFile;
                continue;
            }
            if (!YGZ::readMacroValues(macroFile, &macros, &error)) {
                qDebug().noquote() << "cost composition: unit" << id << "skipped:" << error;
                continue;
            }
            for (auto it = macros.cbegin(); it != macros.cend(); ++it) {
                if (YGZ::ScriptSandbox::isIdentifier(it.key()))
                    sandbox.bind(it.key(), it.value());
                else
                    qDebug().noquote() << "cost composition: macro name is no identifier:" << it.key().left(200);
            }
        }
        // Cost codes come after the macros and replace a macro of the same name.
        m_lines.bind(sandbox, id, 1);
        for (int r = 0; r < expressions.size(); ++r) {
            if (expressions.at(r).isEmpty())
                continue;
            double value = 0;
            QString error;
            // Errors, time-outs and results that are no finite number leave the unit out of the row.
            if (!sandbox.evaluateExpression(expressions.at(r), &value, &error)) {
                qDebug().noquote() << "cost composition: unit" << id << "row" << r << ":" << error.left(300);
                continue;
            }
            FigureTotal &total = rowTotals[r];
            total += value;
            sums[r] = total.value();
        }
    }
    // The units' total over the area, as every figure of the tab.
    for (int r = 0; r < zjzcCount(report); ++r) {
        // A scripted total still has to be divided: 50,000 over 1,000 m2 gives 50. The fallback
        // must not be, as m_yys and m_zzs have been through divideByArea already. A row beyond the
        // end of either list counts as 0 there.
        if (sums.contains(r))
            m_inputTax << (area != 0 ? sums.value(r) / area : sums.value(r));
        else
            m_inputTax << figureDifference(r < m_yys.size() ? m_yys.at(r) : 0.0, r < m_zzs.size() ? m_zzs.at(r) : 0.0);
    }
}

// Rows without flags count as shown. That covers the Beijing and Chongqing layouts, which clear
// m_rowFlags.
bool TabZJZCDataSource::showsYys(int row) const { return row < 0 || row >= m_rowFlags.size() || m_rowFlags.at(row).showYys; }
bool TabZJZCDataSource::showsZzs(int row) const { return row < 0 || row >= m_rowFlags.size() || m_rowFlags.at(row).showZzs; }
bool TabZJZCDataSource::showsInputTax(int row) const
{
    return row < 0 || row >= m_rowFlags.size() || m_rowFlags.at(row).showInputTax;
}
bool TabZJZCDataSource::showsChangeRate(int row) const
{
    return row < 0 || row >= m_rowFlags.size() || m_rowFlags.at(row).showChangeRate;
}

// ---- display ----

int TabZJZCDataSource::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_header.rowCount() + m_labels.size();
}

int TabZJZCDataSource::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_header.columnCount(); }

QVariant TabZJZCDataSource::headerData(int, Qt::Orientation, int) const { return QVariant(); }

// The layout is tested first, so Chongqing never depends on the index. Indexes 8 and 11 get the
// formatter that shows the evaluated input tax, 0 and 1 the Beijing one, and the rest dataReport.
// Before a project is set the index is 0, so dataBeijing draws the two header rows.
QVariant TabZJZCDataSource::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    if (m_layout == Chongqing)
        return dataChongqing(index, role);
    if (m_provinceIndex == 8 || m_provinceIndex == 11)
        return dataScriptedReport(index, role);
    if (m_provinceIndex != 0 && m_provinceIndex != 1)
        return dataReport(index, role);
    return dataBeijing(index, role);
}

// Alignment, header rows, labels and titles, alike in every layout; *decided tells whether the
// caller still has to fill the cell.
QVariant TabZJZCDataSource::sharedData(const QModelIndex &index, int role, bool background, bool *decided) const
{
    *decided = true;
    // In the header rows i is -2 or -1; each path for those rows returns before i is used as an
    // index.
    const bool header = index.row() < kZjzcHeaderRows;
    const int c = index.column();
    const int i = index.row() - kZjzcHeaderRows;
    if (role == Qt::TextAlignmentRole) {
        if (header || c == 0)
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        return int((c == 1 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    if (role == Qt::BackgroundRole)
        return header && background ? QVariant(QColor(60, 157, 246)) : QVariant();
    // White on the blue header rows, as everywhere else in the suite.
    if (role == Qt::ForegroundRole)
        return header && background ? QVariant(QColor(255, 255, 255)) : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    if (header)
        return m_header.data(m_header.index(index.row(), c), role);
    if (c == 0)
        return i < m_labels.size() ? QVariant(m_labels.at(i)) : QVariant();
    if (c == 1)
        return i < m_titles.size() ? QVariant(m_titles.at(i)) : QVariant();
    *decided = false;
    return QVariant();
}

// A negative amount counts as not applicable: its own cell, the difference and the rate then show
// "----".
QVariant TabZJZCDataSource::dataBeijing(const QModelIndex &index, int role) const
{
    bool decided = false;
    const QVariant shared = sharedData(index, role, true, &decided);
    if (decided)
        return shared;
    const int i = index.row() - kZjzcHeaderRows;
    const int c = index.column();
    const bool hasY = i < m_yys.size();
    const bool hasZ = i < m_zzs.size();
    const double y = hasY ? m_yys.at(i) : 0;
    const double z = hasZ ? m_zzs.at(i) : 0;
    switch (c) {
    case 2:
        return hasY ? QVariant(y < 0 ? kZjzcInvalid : zjzcNumber(y)) : QVariant();
    case 3:
        return hasZ ? QVariant(z < 0 ? kZjzcInvalid : zjzcNumber(z)) : QVariant();
    case 4:
        if (!hasY || !hasZ)
            return QVariant();
        return (y < 0 || z < 0) ? kZjzcInvalid : zjzcNumber(figureDifference(z, y));
    case 5:
        if (!hasY || !hasZ)
            return QVariant();
        if (y < 0 || z < 0)
            return kZjzcInvalid;
        // A zero base has no rate, so 0.00% is shown instead of dividing by zero. With y = 200 and
        // a difference of -10 the rate is -10 / 200 * 100 = -5.
        return y == 0 ? QStringLiteral("0.00%") : zjzcPercent(figureDifference(z, y) / y * 100);
    case 6: {
        // Report-defined projects with index 0 or 1 also arrive here. Their m_inputTax has one
        // entry per report row, so the fixed mapping below does not fit them.
        if (m_layout != Beijing)
            return QVariant();
        int entry = -1;
        // Only the material and machine fields have a cell: data rows 2 and 3 take entries 1 and
        // 2, rows 8 and 9 take entries 4 and 5. The labour entries 0 and 3 are not displayed.
        if (i == 2 || i == 3)
            entry = i - 1;
        else if (i == 8 || i == 9)
            entry = i - 4;
        return entry >= 0 && entry < m_inputTax.size() ? zjzcNumber(m_inputTax.at(entry)) : kZjzcInvalid;
    }
    default:
        return QVariant();
    }
}

QVariant TabZJZCDataSource::dataChongqing(const QModelIndex &index, int role) const
{
    bool decided = false;
    const QVariant shared = sharedData(index, role, true, &decided);
    if (decided)
        return shared;
    const int i = index.row() - kZjzcHeaderRows;
    const int row = i + 1; // catalogue row
    const int c = index.column();
    const bool hasY = i < m_yys.size();
    const bool hasZ = i < m_zzs.size();
    const double y = hasY ? m_yys.at(i) : 0;
    const double z = hasZ ? m_zzs.at(i) : 0;
    // These are the rows of kZjzcCq without a business-tax field, SUM_Amount and InputTax_Kdk.
    // With no base to compare against, they show the VAT amount alone.
    if (row == 30 || row == 31) {
        if (c == 3)
            return hasZ ? QVariant(zjzcNumber(z)) : QVariant();
        return kZjzcInvalid;
    }
    switch (c) {
    case 2:
        return hasY ? QVariant(zjzcNumber(y)) : QVariant();
    case 3:
        return hasZ ? QVariant(zjzcNumber(z)) : QVariant();
    case 4:
        if (!hasY || !hasZ)
            return QVariant();
        return zjzcNumber(figureDifference(z, y));
    case 5:
        if (!hasY || !hasZ)
            return QVariant();
        return y == 0 ? QStringLiteral("0.00%") : zjzcPercent(figureDifference(z, y) / y * 100);
    case 6: {
        // The position in this array gives the input-tax entry: row 24 stands at index 4 and takes
        // entry 5, JCG. Entries count from 1 because 0 means that the row has none.
        static const int kFirstEight[] = {5, 7, 8, 10, 24, 26, 27, 28};
        int entry = 0;
        for (int k = 0; k < 8; ++k)
            if (kFirstEight[k] == row)
                entry = k + 1;
        if (row >= 11 && row <= 20)
            entry = row - 2;
        if (entry == 0)
            return kZjzcInvalid;
        return entry <= m_inputTax.size() ? zjzcNumber(m_inputTax.at(entry - 1)) : kZjzcInvalid;
    }
    default:
        return QVariant();
    }
}

// Column 6 reads the evaluated m_inputTax. The change rate depends on the two amount flags alone;
// showsChangeRate is not consulted here.
QVariant TabZJZCDataSource::dataScriptedReport(const QModelIndex &index, int role) const
{
    bool decided = false;
    const QVariant shared = sharedData(index, role, false, &decided);
    if (decided)
        return shared;
    const int i = index.row() - kZjzcHeaderRows;
    const int c = index.column();
    const bool hasY = i < m_yys.size();
    const bool hasZ = i < m_zzs.size();
    const double y = hasY ? m_yys.at(i) : 0;
    const double z = hasZ ? m_zzs.at(i) : 0;
    // A hidden amount still has an entry in its list, so columns 4 and 5 have to test the flags as
    // well as the list sizes.
    const bool both = showsYys(i) && showsZzs(i);
    switch (c) {
    case 2:
        return hasY ? QVariant(showsYys(i) ? zjzcNumber(y) : kZjzcInvalid) : QVariant();
    case 3:
        return hasZ ? QVariant(showsZzs(i) ? zjzcNumber(z) : kZjzcInvalid) : QVariant();
    case 4:
        return hasY && hasZ ? QVariant(both ? zjzcNumber(figureDifference(z, y)) : kZjzcInvalid) : QVariant();
    case 5:
        if (!hasY || !hasZ)
            return QVariant();
        if (!both)
            return kZjzcInvalid;
        return y == 0 ? QStringLiteral("0.00%") : zjzcPercent(figureDifference(z, y) / y * 100);
    case 6:
        if (!showsInputTax(i))
            return kZjzcInvalid;
        if (!hasY || !hasZ || i >= m_inputTax.size())
            return QVariant();
        return zjzcNumber(m_inputTax.at(i));
    default:
        return QVariant();
    }
}

// Differs from dataScriptedReport in two columns: the change rate also obeys its own flag, and the
// input tax is the difference of the two amounts.
QVariant TabZJZCDataSource::dataReport(const QModelIndex &index, int role) const
{
    bool decided = false;
    const QVariant shared = sharedData(index, role, false, &decided);
    if (decided)
        return shared;
    const int i = index.row() - kZjzcHeaderRows;
    const int c = index.column();
    const bool hasY = i < m_yys.size();
    const bool hasZ = i < m_zzs.size();
    const double y = hasY ? m_yys.at(i) : 0;
    const double z = hasZ ? m_zzs.at(i) : 0;
    const bool both = showsYys(i) && showsZzs(i);
    switch (c) {
    case 2:
        return hasY ? QVariant(showsYys(i) ? zjzcNumber(y) : kZjzcInvalid) : QVariant();
    case 3:
        return hasZ ? QVariant(showsZzs(i) ? zjzcNumber(z) : kZjzcInvalid) : QVariant();
    case 4:
        return hasY && hasZ ? QVariant(both ? zjzcNumber(figureDifference(z, y)) : kZjzcInvalid) : QVariant();
    case 5:
        if (!hasY || !hasZ)
            return QVariant();
        if (!both || !showsChangeRate(i))
            return kZjzcInvalid;
        return y == 0 ? QStringLiteral("0.00%") : zjzcPercent(figureDifference(z, y) / y * 100);
    case 6:
        if (!showsInputTax(i))
            return kZjzcInvalid;
        // The arguments are swapped against column 4, since here the business-tax amount is the
        // starting point and the VAT amount is set against it.
        return hasY && hasZ ? QVariant(zjzcNumber(figureDifference(y, z))) : QVariant();
    default:
        return QVariant();
    }
}

// ---- tab ----

TabZJZC::TabZJZC(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TabZJZC"));
    resize(584, 499);
    QFont font;
    font.setFamily(QStringLiteral("微软雅黑"));
    setFont(font);
    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setSpacing(0);
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_verticalLayout->addWidget(m_tableView);
    setWindowTitle(QStringLiteral("TabZJZC"));

    // The objects created with a plain new here have no parent, so the destructor deletes them.
    // The view and the layout are children of the widget and go with it.
    m_demoData = new YGZDemoData;
    m_dataSource = new TabZJZCDataSource;
    m_tableView->setModel(m_dataSource);
    m_tableView->horizontalHeader()->hide();
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(29);
    if (m_dataSource->rowCount() > 1) {
        setHeaderSpans();
        m_tableView->setColumnWidth(1, 150);
    }
    m_tableView->setStyleSheet(resultTableStyleSheet());
    m_header = new TabZJZCHeader;
    m_tableSource = new KTBCommonDataSource;
}

TabZJZC::~TabZJZC()
{
    // The view is a child widget and is destroyed only after this body, so it is detached before
    // the models it may be showing are deleted.
    m_tableView->setModel(nullptr);
    delete m_demoData;
    delete m_dataSource;
    delete m_header;
    delete m_tableSource;
}

void TabZJZC::setHeaderSpans()
{
    // Old spans go first, so the method can be called again after each project change. The setSpan
    // arguments are row, column, row count and column count.
    m_tableView->clearSpans();
    m_tableView->setSpan(0, 0, 2, 1);
    m_tableView->setSpan(0, 1, 2, 1);
    m_tableView->setSpan(0, 5, 2, 1);
    m_tableView->setSpan(0, 6, 2, 1);
    m_tableView->setSpan(0, 2, 1, 3);
}

// Demonstration data takes precedence. Without it the data source loads first and is reset
// afterwards. Column widths come last, as they are measured from the cells of the model finally in
// place.
void TabZJZC::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    m_demoData->setProject(project);
    if (m_demoData->hasData()) {
        m_tableSource->setHeaderModel(m_header);
        m_tableSource->loadTable(m_demoData->model(), QStringLiteral("ZJZC"));
        m_tableView->setModel(m_tableSource);
    } else {
        m_dataSource->setProject(project);
        m_dataSource->refresh();
        // A demonstration table of an earlier project does not stay on show.
        if (m_tableView->model() != m_dataSource)
            m_tableView->setModel(m_dataSource);
    }
    // Both models have the two header rows; the spans go with the model they were set on.
    setHeaderSpans();
    m_tableView->resizeColumnsToContents();
    QAbstractItemModel *model = m_tableView->model();
    for (int c = 0; c < model->columnCount(); ++c)
        m_tableView->setColumnWidth(c, m_tableView->columnWidth(c) + 20);
}

void TabZJZC::toJson(QJsonObject &json) { tableViewToJson(json, m_tableView, 2, QStringLiteral("造价与费用组成增减分析表")); }

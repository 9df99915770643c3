/*
 * Fills a bid node's fee lines in the "Summary" table of the project's model and works out their
 * amounts. loadTemplate runs the whole path: lines are copied from a fee file, calculated, and
 * their amounts written back to the tables that CostTypeDict names. For the calculation, m_nodes
 * holds the lines with a formula, sort turns them into m_order by the codes each formula reads,
 * and a ScriptSandbox evaluates them in that order, taking each result under its cost code so
 * later formulas can use it. The reader variant skips the import and calculates lines already in
 * the table. The template variants differ in how they choose the fee file and bind the starting
 * values.
 */
#include "ygzsummary.h"
#include "kvncommon/kvnfiguretext.h"
#include "lib/kfilecase.h"
#include "result/ygzmodelreaders.h"
#include "ygzdatagetter.h"
#include "ygzfyloader.h"
#include "ygzscriptsandbox.h"
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <cmath>

namespace YGZ {

namespace {

// The text of a field; empty when the record lacks the field or it holds no value.
QString fieldText(const KTBRecord &record, const char *name)
{
    const QString field = QString::fromLatin1(name);
    if (!record.findField(field).isValid() || record.isNull(field))
        return QString();
    return record.asString(field);
}

// Tells a stored 0 from no value. A CostRatio of 0 counts as a value and makes the amount 0, while
// a null one is treated as 100 percent.
bool hasValue(const KTBRecord &record, const char *name)
{
    const QString field = QString::fromLatin1(name);
    return record.findField(field).isValid() && !record.isNull(field);
}

void traceNode(const SummaryNode &node)
{
    QString ids;
    for (int id : node.vecPreID)
        ids += QString::number(id) + QLatin1Char(',');
    qDebug().noquote() << "nId-----------" << node.nId;
    qDebug().noquote() << "strCostCode---" << node.strCostCode;
    qDebug().noquote() << "nMark---------" << node.nMark;
    // Formulas are cut to 500 characters because sort traces each node twice, before and after
    // ordering.
    qDebug().noquote() << "strBaseAmount-" << node.strBaseAmount.left(500);
    qDebug().noquote() << "strPre--------" << node.strPre.left(500);
    qDebug().noquote() << "vecPreID--------" << ids;
    qDebug().noquote() << "----------------------";
}

} // namespace

// ---- YGZSummary ----

YGZSummary::YGZSummary(QObject *parent)
    : QObject(parent), m_applicationPath(YGZProject::applicationFolder() + QLatin1Char('/'))
{
}

YGZSummary::~YGZSummary() { m_businessModel = KTBModel(); }

// Reads the application folder again, replacing the path taken in the constructor. The closing
// slash belongs to the path: tradeTemplateFile appends the folder name directly to it.
void YGZSummary::setBusinessModel(const KTBModel &model)
{
    m_businessModel = model;
    m_applicationPath = YGZProject::applicationFolder() + QLatin1Char('/');
}

KTBModel YGZSummary::ygzModel() const { return m_project ? m_project->ygzModel() : KTBModel(); }

KTBTable YGZSummary::dbTable(const char *name) const
{
    return ygzModel().findTable(QStringLiteral("DB"), QString::fromLatin1(name));
}

// A bid node of -1 means none has been set, and then nothing is touched. The order is fixed:
// calculate evaluates the lines importTemplate prepared, and writeBack copies the Amount values
// calculate left. An import that gives up does not stop the other two steps, so they still run on
// the lines the table already holds.
void YGZSummary::loadTemplate()
{
    if (!m_project || m_bidNodeID == -1)
        return;
    importTemplate();
    calculate();
    writeBack();
}

// Cuts a formula into runs of letters, digits and underscores. "a1+b_2*1.5" gives "a1", "b_2", "1"
// and "5": numbers come out as tokens too, and a decimal point splits them.
QStringList YGZSummary::splitTokens(const QString &text)
{
    QStringList tokens;
    // The added blank closes a token that reaches the end of the text; without it the last name of
    // a formula would be lost.
    const QString scan = text + QLatin1Char(' ');
    int start = -1;
    for (int i = 0; i < scan.size(); ++i) {
        const QChar c = scan.at(i);
        const bool part = c.isNumber() || c.isLetter() || c == QLatin1Char('_');
        if (part && start < 0)
            start = i;
        else if (!part && start >= 0) {
            tokens << scan.mid(start, i - start);
            start = -1;
        }
    }
    return tokens;
}

// Gives the SummaryID of the line, not its position in m_nodes. The comparison ignores case, and
// if several lines share a code the first one in m_nodes stands for it. -1 means that no line has
// the code.
int YGZSummary::indexOf(const QString &code) const
{
    for (const SummaryNode &node : m_nodes)
        if (node.strCostCode.compare(code, Qt::CaseInsensitive) == 0 && node.strCostCode.size() == code.size())
            return node.nId;
    return -1;
}

// Orders the lines in rounds so that each comes after the lines its formula reads. With A = "100",
// B = "A*2" and C = "A+B" the marks start at 0, 1 and 2. Round one places A and lowers them to 0
// for B and 1 for C, round two places B, round three C. The result is false if some lines could
// not be placed; those are absent from m_order and are therefore not evaluated.
bool YGZSummary::sort()
{
    qDebug().noquote() << QString(37, QLatin1Char('+'));
    for (SummaryNode &node : m_nodes) {
        node.vecPreID.clear();
        QStringList tokens = splitTokens(node.strBaseAmount);
        // nMark counts entries but falls by only one when a predecessor is placed, so "A+A" must
        // yield a single entry for A.
        tokens.removeDuplicates();
        for (const QString &token : tokens) {
            const int id = indexOf(token);
            if (id != -1)
                node.vecPreID.append(id);
        }
        node.nMark = node.vecPreID.size();
        traceNode(node);
    }
    m_order.clear();
    QSet<int> placed;
    bool complete = true;
    while (!isFinished()) {
        const int before = m_order.size();
        for (const SummaryNode &node : m_nodes)
            if (node.nMark < 1 && !placed.contains(node.nId)) {
                m_order.append(node.nId);
                placed.insert(node.nId);
            }
        // A round that places nothing means the remaining lines wait for one another, or for
        // themselves as in A = "A+1". The next round would find the same marks, so the loop has to
        // end here.
        if (m_order.size() == before) {
            complete = false;
            break;
        }
        // Only the lines placed in this round release their dependants; those of earlier rounds
        // have already done so.
        for (int k = before; k < m_order.size(); ++k) {
            const int id = m_order.at(k);
            for (SummaryNode &node : m_nodes)
                if (node.vecPreID.contains(id)) {
                    --node.nMark;
                    node.vecPreID.removeAll(id);
                }
        }
    }
    qDebug().noquote() << QString(37, QLatin1Char('+'));
    for (const SummaryNode &node : m_nodes)
        traceNode(node);
    return complete;
}

// Both names are cleared first and set together at the end, so the callers recognise a missing
// dictionary, entry or value by empty strings.
void YGZSummary::costTypeTarget(const QString &code, QString &tableName, QString &fieldName) const
{
    tableName.clear();
    fieldName.clear();
    const KTBTable dict = dbTable("CostTypeDict");
    if (dict.isNull())
        return;
    const KTBRecord entry = dict.locate(QStringLiteral("CostCode"), code);
    if (entry.isNull() || entry.isNull(QStringLiteral("FieldName")) || entry.isNull(QStringLiteral("TableName")))
        return;
    tableName = entry.asString(QStringLiteral("TableName"));
    fieldName = entry.asString(QStringLiteral("FieldName"));
}

// Follows a code through CostTypeDict to a table and field, then reads that field in the bid
// node's record. Any gap on the way gives 0, which the caller cannot tell from a stored 0. The
// importers use the result as the starting Amount of a new line.
double YGZSummary::costTypeValue(const QString &code) const
{
    QString tableName, fieldName;
    costTypeTarget(code, tableName, fieldName);
    if (tableName.isEmpty() || fieldName.isEmpty())
        return 0;
    try {
        const KTBTable target = ygzModel().findTable(QStringLiteral("DB"), tableName);
        if (target.isNull() || target.schema().findFieldSchema(fieldName).isNull())
            return 0;
        const KTBRecord record = target.locate(QStringLiteral("BidNodeID"), m_bidNodeID);
        return record.isNull() ? 0 : record.asFloat(fieldName);
    } catch (const KVNException &e) {
        qDebug() << "costTypeValue" << code << e.message();
        return 0;
    }
}

// Reads the business model, not the project's own model. A missing table or line counts as 0, so
// two types that are both missing compare as equal when the VAT template is chosen.
double YGZSummary::grossRateAmount(int grossRateType) const
{
    const KTBTable summary = m_businessModel.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary"));
    if (summary.isNull())
        return 0;
    const KTBRecord line = summary.locate(QStringLiteral("GrossRateTypeID"), grossRateType);
    return line.isNull() ? 0 : line.asFloat(QStringLiteral("Amount"));
}

// The reverse of costTypeValue: the line's SequenceNo, not its CostCode, is looked up in
// CostTypeDict, and the Amount goes into the field found there. Lines without a target are passed
// over, and if two lines lead to the same field the later one remains.
void YGZSummary::writeBack()
{
    for (const KTBRecord &line : ownLines()) {
        QString tableName, fieldName;
        costTypeTarget(fieldText(line, "SequenceNo"), tableName, fieldName);
        if (tableName.isEmpty() || fieldName.isEmpty())
            continue;
        const KTBTable target = ygzModel().findTable(QStringLiteral("DB"), tableName);
        const KTBRecord record = target.locate(QStringLiteral("BidNodeID"), m_bidNodeID);
        if (!record.isNull() && record.findField(fieldName).isValid())
            record.setAsFloat(fieldName, line.asFloat(QStringLiteral("Amount")));
    }
}

// Evaluates one line and stores its Amount. The lines it depends on must have been evaluated
// before, because the formula reads their figures from the sandbox. On a bad code, a failed
// formula or a result that is not finite the line keeps its old Amount and its code keeps whatever
// was bound earlier, so later lines go on with that.
void YGZSummary::evaluateLine(ScriptSandbox &sandbox, const KTBRecord &record)
{
    const QString code = fieldText(record, "CostCode").trimmed();
    const QString base = fieldText(record, "BaseAmount");
    const double ratio = hasValue(record, "CostRatio") ? record.asFloat(QStringLiteral("CostRatio")) : 100.0;
    const int id = record.asInteger(QStringLiteral("SummaryID"));
    if (!ScriptSandbox::isIdentifier(code)) {
        qDebug() << "summary line" << id << "not evaluated, the cost code is no name:" << code.left(200);
        return;
    }
    double baseValue = 0;
    QString error;
    if (!sandbox.evaluateExpression(base, &baseValue, &error)) {
        qDebug().noquote() << "summary line" << id << code << error;
        return;
    }
    // The ratio is a percentage: a base of 1000 at 3.41 gives 34.1. A line without a ratio uses
    // 100 and keeps its base.
    const double value = baseValue * ratio / 100;
    if (!std::isfinite(value)) {
        qDebug() << "summary line" << id << code << "gives no finite number";
        return;
    }
    // The code is bound to the computed value and bound again if a replacement rule changes it, so
    // later formulas read the same figure that is stored in Amount.
    sandbox.bind(code, value);
    KTBModel model = ygzModel();
    const QString feeFile = readBidNodeFeeFileName(model, m_bidNodeID, m_rateType);
    ScriptReplace replace;
    replace.setProject(m_project);
    const double replaced = replace.replaceValue(feeFile, code, value);
    if (replaced != value)
        sandbox.bind(code, replaced);
    record.setAsFloat(QStringLiteral("Amount"), replaced);
}

// The name contains values read from tables, so it has to pass as a plain file name before it is
// looked up in the folder. An empty result tells the importers to stop without a message to the
// unit; for any other result they still check that the file exists.
QString YGZSummary::fileInFolder(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return QString();
    if (!YGZFYLoader::isPlainFileName(name)) {
        qDebug() << "template name refused, no plain file name:" << name;
        return QString();
    }
    return klib::findFileIgnoringCase(folder, name);
}

// A line without a code or formula gets no node, so it is not evaluated and keeps the Amount it
// has. With trimmedTest a code or formula of blanks only also counts as empty; the node itself
// stores both texts untrimmed in either case.
void YGZSummary::appendNode(const KTBRecord &line, bool trimmedTest)
{
    const QString code = fieldText(line, "CostCode");
    const QString base = fieldText(line, "BaseAmount");
    const QString testedCode = trimmedTest ? code.trimmed() : code;
    const QString testedBase = trimmedTest ? base.trimmed() : base;
    if (testedCode.isEmpty() || testedBase.isEmpty())
        return;
    SummaryNode node;
    node.nId = line.asInteger(QStringLiteral("SummaryID"));
    node.strCostCode = code;
    node.strBaseAmount = base;
    node.strPre = splitTokens(testedBase).join(QLatin1Char(':'));
    m_nodes.append(node);
}

// A bid node can have lines of several rate types, so both fields must match. The importers write
// RateType 0 for business tax and 1 for VAT; m_rateType has to agree with that, or the lines just
// imported would not be found here.
QVector<KTBRecord> YGZSummary::ownLines() const
{
    QVector<KTBRecord> lines;
    const KTBTable summary = dbTable("Summary");
    const int count = summary.recordCount();
    for (int i = 0; i < count; ++i) {
        const KTBRecord line = summary.records(i);
        if (line.asInteger(QStringLiteral("BidNodeID")) == m_bidNodeID && line.asInteger(QStringLiteral("RateType")) == m_rateType)
            lines.append(line);
    }
    return lines;
}

// Builds the file name from the project's province and the bid node's trade: the first matching
// TradeSummaryTemplate row supplies the TemplateType, so prefix "zzs_" and type "A" lead to
// "zzs_A.FY". Every case without a result returns an empty path, on which the importers add no
// lines.
QString YGZSummary::tradeTemplateFile(const KTBModel &model, const QString &prefix) const
{
    const KTBTable info = model.findTable(QStringLiteral("DB"), QStringLiteral("ProjectInfo"));
    if (info.recordCount() < 1)
        return QString();
    const QString province = info.records(0).asString(QStringLiteral("Province"));
    KTBModel conversion = model;
    const QString trade = readTradeSummaryId(conversion, m_bidNodeID).trimmed();
    bool isNumber = false;
    const qint64 tradeID = trade.toLongLong(&isNumber);
    // Without a trade there is no template to choose.
    if (!isNumber) {
        qDebug() << "no trade template: bid node" << m_bidNodeID << "has no trade summary";
        return QString();
    }
    try {
        // The province is text and stands in quotes, while the trade ID is put in bare and
        // therefore has to be the number checked above.
        const KTBTable rows = model.executeSQL(ktbStatement(
            QStringLiteral("select * from TradeSummaryTemplate where (Province='%1') and (TradeID=%2)"), {province, tradeID}));
        if (rows.recordCount() < 1)
            return QString();
        return fileInFolder(m_applicationPath + QStringLiteral("Chongqing"),
                            prefix + rows.records(0).asString(QStringLiteral("TemplateType")) + QStringLiteral(".FY"));
    } catch (const KVNException &e) {
        qDebug() << "trade template not read:" << e.message();
        return QString();
    }
}

// ---- ScriptReplace ----

double ScriptReplace::replaceValue(const QString &feeFile, const QString &costCode, double value)
{
    // Looks for the first rule whose cost code and fee file name both match exactly and lets its
    // script supply the amount. Without a project, a rule or a usable result the value comes back
    // unchanged, which evaluateLine takes to mean that nothing was replaced.
    if (!project())
        return value;
    const KTBModel special = project()->regionalSpecialModel();
    const KTBTable rules = special.findTable(QStringLiteral("DB"), QStringLiteral("ScriptReplace"));
    if (special.isNull() || rules.isNull())
        return value;
    try {
        const int count = rules.recordCount();
        for (int i = 0; i < count; ++i) {
            const KTBRecord rule = rules.records(i);
            if (rule.asString(QStringLiteral("CostCode")) != costCode || rule.asString(QStringLiteral("FYFileName")) != feeFile)
                continue;
            // The computed value is put into the rule's record before the script runs, so that the
            // script can read it there.
            rule.setAsFloat(QStringLiteral("Value_Old"), value);
            const KTBTable result = special.executeSQL(rule.asString(QStringLiteral("ValueScript")), false);
            if (result.recordCount() > 0) {
                const double replaced = result.records(0).asFloatOf(0);
                if (std::isfinite(replaced))
                    return replaced;
            }
            // The first matching rule is final: if its script returns no row or no finite number,
            // later rules for the same code are not tried.
            return value;
        }
    } catch (const KVNException &e) {
        qDebug() << "ScriptReplace" << costCode << e.message();
    }
    return value;
}

// ---- Readers ----

void YGZSummaryReader::calculate()
{
    // The lines are already in the table, so the nodes are built here and not by an import. They
    // must exist before sort, and the variables must be bound before the first formula runs.
    // m_order holds SummaryIDs, which is why each line is located again by that field.
    buildNodes();
    sort();
    ScriptSandbox sandbox;
    bindVariables(sandbox);
    const KTBTable summary = dbTable("Summary");
    for (int id : m_order) {
        qDebug() << "summary line" << id;
        const KTBRecord line = summary.locate(QStringLiteral("SummaryID"), id);
        if (!line.isNull())
            evaluateLine(sandbox, line);
    }
}

void YGZSummaryReader::buildNodes()
{
    m_nodes.clear();
    for (const KTBRecord &line : ownLines())
        appendNode(line, false);
}

// Gives each name used in a formula a starting value. A macro value from the fee file comes first,
// otherwise the sum of the stored amounts of the lines with that code: two lines A with 10 and 20
// bind A to 30. evaluateLine later replaces the value of a code once its line is calculated.
// Macros that cannot be read are logged and the binding goes on.
void YGZSummaryReader::bindVariables(ScriptSandbox &sandbox)
{
    const QVector<KTBRecord> lines = ownLines();
    QStringList names;
    QSet<QString> collected;
    QHash<QString, FigureTotal> sums;
    for (const KTBRecord &line : lines) {
        for (const QString &token : splitTokens(fieldText(line, "BaseAmount")))
            if (!collected.contains(token)) {
                collected.insert(token);
                names << token;
            }
        FigureTotal &sum = sums[fieldText(line, "CostCode")];
        sum += line.asFloat(QStringLiteral("Amount"));
    }
    QHash<QString, double> macros;
    QString error;
    if (!m_feeFile.isEmpty() && !readMacroValues(m_feeFile, &macros, &error))
        qDebug() << "macro values not read:" << error;
    for (const QString &name : names) {
        const auto macro = macros.constFind(name);
        sandbox.bind(name, macro != macros.constEnd() ? macro.value() : sums.value(name).value());
    }
}

// ---- Business tax from a template ----

QString YGZSummaryYYS::templateFile()
{
    // Before an import has set m_ygzModel, the project's model is used. The bid node's JFJS value
    // becomes part of the name, so "x" asks for "yys_x.FY".
    const KTBModel model = m_ygzModel.isNull() ? ygzModel() : m_ygzModel;
    const KTBRecord node = model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode")).locate(QStringLiteral("BidNodeID"), m_bidNodeID);
    const QString jfjs = node.isNull() ? QString() : fieldText(node, "JFJS");
    return fileInFolder(m_project ? m_project->provinceConfigFolder() : QString(), QStringLiteral("yys_") + jfjs + QStringLiteral(".FY"));
}

void YGZSummaryYYS::importTemplate()
{
    // Set before templateFile is called, because that method and the derived calculate read the
    // model from this member.
    m_ygzModel = ygzModel();
    const QString path = templateFile();
    if (path.isEmpty())
        return;
    // Without its fee file the unit has no lines: converted, it would show the pricing file's
    // totals against nothing.
    if (!QFileInfo(path).isFile()) {
        if (m_project)
            m_project->addUnitMessage(m_bidNodeID, m_project->missingFeeFile(path));
        return;
    }
    writeFeeFileName(m_ygzModel, m_bidNodeID, 0, path);
    KTBModel fee;
    QString reason;
    if (!loadFeeModelFile(fee, path, &reason)) {
        if (m_project)
            m_project->addUnitMessage(m_bidNodeID, feeFileFailure(path, reason));
        return;
    }
    const KTBTable lines = fee.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary"));
    const KTBTable summary = dbTable("Summary");
    try {
        for (int i = 0; i < lines.recordCount(); ++i) {
            const KTBRecord line = lines.records(i);
            const KTBRecord row = summary.newRecord();
            // The template's own ID goes into SummaryID_YF. The calculation locates lines by
            // SummaryID across the whole table, and template IDs would repeat as soon as two units
            // import the same file.
            row.setAsInteger(QStringLiteral("SummaryID_YF"), line.asInteger(QStringLiteral("SummaryID")));
            row.setAsString(QStringLiteral("CostCode"), fieldText(line, "CostCode"));
            row.setAsString(QStringLiteral("SequenceNo"), fieldText(line, "SequenceNo"));
            row.setAsString(QStringLiteral("Description"), fieldText(line, "Description"));
            row.setAsString(QStringLiteral("BaseAmount"), fieldText(line, "BaseAmount"));
            // A missing ratio stays null, and calculate then leaves the result of the formula
            // unscaled.
            if (hasValue(line, "CostRatio"))
                row.setAsFloat(QStringLiteral("CostRatio"), line.asFloat(QStringLiteral("CostRatio")));
            row.setAsInteger(QStringLiteral("BidNodeID"), m_bidNodeID);
            row.setAsInteger(QStringLiteral("RateType"), 0);
            row.setAsString(QStringLiteral("Remark"), fieldText(line, "Remark"));
            // A line without a formula keeps this starting amount, and calculate binds it so that
            // other lines can read it.
            row.setAsFloat(QStringLiteral("Amount"), costTypeValue(fieldText(line, "SequenceNo")));
            summary.append(row);
        }
    } catch (const KVNException &e) {
        // Rows appended before the failure stay in the table and are calculated with the rest.
        qDebug() << "template" << path << "not read whole:" << e.message();
    }
    // Rebuilt from the table, so lines the unit had before the import take part as well.
    m_nodes.clear();
    for (const KTBRecord &line : ownLines())
        appendNode(line, false);
}

// Evaluates the lines itself instead of through evaluateLine, so neither macro values nor
// replacement rules apply here.
void YGZSummaryYYS::calculate()
{
    sort();
    ScriptSandbox sandbox;
    const QVector<KTBRecord> lines = ownLines();
    // Binding all amounts first lets formulas read lines that are not evaluated or that fail. If a
    // code occurs twice, the later line's amount is the one bound.
    for (const KTBRecord &line : lines)
        if (hasValue(line, "CostCode"))
            sandbox.bind(line.asString(QStringLiteral("CostCode")), line.asFloat(QStringLiteral("Amount")));
    const KTBTable summary = dbTable("Summary");
    for (int id : m_order) {
        qDebug() << "summary line" << id;
        const KTBRecord line = summary.locate(QStringLiteral("SummaryID"), id);
        const QString base = fieldText(line, "BaseAmount");
        if (line.isNull() || base.isEmpty())
            continue;
        const QString code = fieldText(line, "CostCode").trimmed();
        if (!ScriptSandbox::isIdentifier(code)) {
            qDebug() << "summary line" << id << "not evaluated, the cost code is no name:" << code.left(200);
            continue;
        }
        double value = 0;
        QString error;
        if (!sandbox.evaluateExpression(base, &value, &error)) {
            qDebug().noquote() << "summary line" << id << code << error;
            continue;
        }
        // Later lines read the amount after the ratio, as on the VAT side: a tax line SJ = ZJF at
        // 3.41 % must give HJ = ZJF + SJ the tax, not ZJF once more.
        if (hasValue(line, "CostRatio"))
            value = line.asFloat(QStringLiteral("CostRatio")) * value / 100;
        // With ZJF = 1000, SJ is bound as 34.1 and HJ becomes 1034.1 rather than 2000.
        sandbox.bind(code, value);
        line.setAsFloat(QStringLiteral("Amount"), value);
    }
}

// Only "cs1" to "cs9" in lower case count as measure lines, since calculate compares with case.
YGZSummaryYYSCQ::YGZSummaryYYSCQ(QObject *parent) : YGZSummaryYYS(parent)
{
    for (int i = 1; i <= 9; ++i)
        m_measureCodes << QStringLiteral("cs%1").arg(i);
}

QString YGZSummaryYYSCQ::templateFile()
{
    return tradeTemplateFile(m_ygzModel.isNull() ? ygzModel() : m_ygzModel, QStringLiteral("yys_"));
}

// The measure amounts are written after the general calculation and so replace what it left in
// those lines. The lines are chosen by bid node and code alone, whatever their RateType.
// m_ygzModel must have been set by importTemplate.
void YGZSummaryYYSCQ::calculate()
{
    YGZSummaryYYS::calculate();
    const KTBTable summary = m_ygzModel.findTable(QStringLiteral("DB"), QStringLiteral("Summary"));
    for (int i = 0; i < summary.recordCount(); ++i) {
        const KTBRecord line = summary.records(i);
        if (line.asInteger(QStringLiteral("BidNodeID")) == m_bidNodeID &&
            m_measureCodes.contains(fieldText(line, "CostCode"), Qt::CaseSensitive))
            line.setAsFloat(QStringLiteral("Amount"), measureAmount(fieldText(line, "Remark")));
    }
}

// The first measure item whose code begins with the remark. (The engine reads a field with a
// condition in brackets as the list of all matching values, which would add them up.)
double YGZSummaryYYSCQ::measureAmount(const QString &remark) const
{
    // No model, no matching item and a failed query all give 0, and calculate writes that 0 into
    // the line.
    if (m_businessModel.isNull())
        return 0;
    try {
        const KTBTable rows = m_businessModel.executeSQL(
            ktbStatement(QStringLiteral("select Amount from CSXM:MeasureItem where Code like '%1%' top 1"), {remark}));
        return rows.recordCount() > 0 ? rows.records(0).asFloat(QStringLiteral("Amount")) : 0;
    } catch (const KVNException &e) {
        qDebug() << "measure item" << remark << "not read:" << e.message();
        return 0;
    }
}

// ---- VAT from a template ----

double YGZSummaryZZS::companyOverheadAmount() const
{
    // Reads the first measure item whose description contains 安全文明. Without a model, an item or a
    // readable result it gives 0, which templateFile treats like an overhead of zero.
    if (m_businessModel.isNull())
        return 0;
    try {
        const KTBTable rows = m_businessModel.executeSQL(
            QStringLiteral("select CompanyOverheadAmount \t\t\tFROM CSXM:MeasureItem \t\twhere pos('安全文明',description)>0"));
        return rows.recordCount() > 0 ? rows.records(0).asFloat(QStringLiteral("CompanyOverheadAmount")) : 0;
    } catch (const KVNException &e) {
        qDebug() << "company overhead not read:" << e.message();
        return 0;
    }
}

QString YGZSummaryZZS::templateFile()
{
    // Two comparisons choose among four templates for each JFJS value. If types 1204 and 1200 both
    // amount to 500 and the overhead is 0, the name ends in "_aqwm_=0.FY"; with 700 against 500
    // and an overhead of 20 it ends in "_qtcs.FY".
    QString suffix = grossRateAmount(1204) != grossRateAmount(1200) ? QStringLiteral("_qtcs") : QStringLiteral("_aqwm");
    if (companyOverheadAmount() == 0)
        suffix += QStringLiteral("_=0");
    const KTBRecord node = dbTable("BidNode").locate(QStringLiteral("BidNodeID"), m_bidNodeID);
    const QString jfjs = node.isNull() ? QString() : fieldText(node, "JFJS");
    return fileInFolder(m_project ? m_project->provinceConfigFolder() : QString(),
                        QStringLiteral("zzs_") + jfjs + suffix + QStringLiteral(".FY"));
}

void YGZSummaryZZS::importTemplate()
{
    const QString path = templateFile();
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isFile()) {
        if (m_project)
            m_project->addUnitMessage(m_bidNodeID, m_project->missingFeeFile(path));
        return;
    }
    KTBModel model = ygzModel();
    // Recorded under rate type 1; evaluateLine reads the name back to find the replacement rules
    // for this fee file.
    writeFeeFileName(model, m_bidNodeID, 1, path);
    KTBModel fee;
    QString reason;
    // A failed load does not end the method: the nodes are rebuilt below in any case, so lines
    // already in the table are still calculated.
    const bool loaded = loadFeeModelFile(fee, path, &reason);
    if (!loaded && m_project)
        m_project->addUnitMessage(m_bidNodeID, feeFileFailure(path, reason));
    if (loaded) {
        const KTBTable lines = fee.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary"));
        const KTBTable summary = dbTable("Summary");
        try {
            for (int i = 0; i < lines.recordCount(); ++i) {
                const KTBRecord line = lines.records(i);
                const QString sequence = fieldText(line, "SequenceNo");
                const KTBRecord row = summary.newRecord();
                row.setAsInteger(QStringLiteral("SummaryID_YF"), line.asInteger(QStringLiteral("SummaryID")));
                row.setAsString(QStringLiteral("CostCode"), fieldText(line, "CostCode"));
                row.setAsString(QStringLiteral("Description"), fieldText(line, "Description"));
                row.setAsString(QStringLiteral("SequenceNo"), sequence);
                row.setAsString(QStringLiteral("BaseAmount"), fieldText(line, "BaseAmount"));
                // Unlike the business tax import, a missing ratio is stored as 100, which leaves
                // the amount equal to its base.
                row.setAsFloat(QStringLiteral("CostRatio"),
                               hasValue(line, "CostRatio") ? line.asFloat(QStringLiteral("CostRatio")) : 100.0);
                row.setAsInteger(QStringLiteral("BidNodeID"), m_bidNodeID);
                row.setAsInteger(QStringLiteral("RateType"), 1);
                row.setAsFloat(QStringLiteral("Amount"), costTypeValue(sequence));
                summary.append(row);
            }
        } catch (const KVNException &e) {
            qDebug() << "template" << path << "not read whole:" << e.message();
        }
    }
    m_nodes.clear();
    for (const KTBRecord &line : ownLines())
        appendNode(line, true);
}

// The nodes come from importTemplate, so this method only orders and evaluates them. Lines that
// sort could not place keep their imported Amount.
void YGZSummaryZZS::calculate()
{
    sort();
    ScriptSandbox sandbox;
    bindVariables(sandbox);
    const KTBTable summary = dbTable("Summary");
    for (int id : m_order) {
        qDebug() << "summary line" << id;
        const KTBRecord line = summary.locate(QStringLiteral("SummaryID"), id);
        if (!line.isNull())
            evaluateLine(sandbox, line);
    }
}

// Codes are bound in a first pass and the remaining formula names in a second; in one pass a name
// used before its own line would take the wrong amount. The first line with a code wins. A name
// that is no line's code gets the Amount of the first line using it: if X = "Q/2" holds 90 and no
// line is called Q, then Q is 90 and X comes to 45 at 100 percent.
void YGZSummaryZZS::bindVariables(ScriptSandbox &sandbox)
{
    const QVector<KTBRecord> lines = ownLines();
    QSet<QString> bound;
    for (const KTBRecord &line : lines) {
        const QString code = fieldText(line, "CostCode");
        if (!code.isEmpty() && !bound.contains(code)) {
            bound.insert(code);
            sandbox.bind(code, line.asFloat(QStringLiteral("Amount")));
        }
    }
    for (const KTBRecord &line : lines) {
        for (const QString &token : splitTokens(fieldText(line, "BaseAmount")))
            if (!bound.contains(token)) {
                bound.insert(token);
                sandbox.bind(token, line.asFloat(QStringLiteral("Amount")));
            }
    }
}

void YGZSummaryZZS::writeBack()
{
    for (const KTBRecord &line : ownLines())
        writeCostTypeValue(fieldText(line, "SequenceNo"), line.asFloat(QStringLiteral("Amount")));
}

// Goes through the whole dictionary and writes the value for every entry with the code, so one
// line can fill several fields, whereas the general writeBack uses a single located entry. An
// entry without a usable table or field is skipped and the search continues.
void YGZSummaryZZS::writeCostTypeValue(const QString &code, double value)
{
    const KTBTable dict = dbTable("CostTypeDict");
    for (int i = 0; i < dict.recordCount(); ++i) {
        const KTBRecord entry = dict.records(i);
        if (fieldText(entry, "CostCode") != code)
            continue;
        const QString fieldName = fieldText(entry, "FieldName");
        const KTBTable target = ygzModel().findTable(QStringLiteral("DB"), fieldText(entry, "TableName"));
        if (target.isNull() || fieldName.isEmpty())
            continue;
        const KTBRecord record = target.locate(QStringLiteral("BidNodeID"), m_bidNodeID);
        if (!record.isNull() && record.findField(fieldName).isValid())
            record.setAsFloat(fieldName, value);
    }
}

// The template depends on province and trade here, so the gross-rate and overhead amounts play no
// part in the choice.
QString YGZSummaryZZS_QC::templateFile() { return tradeTemplateFile(ygzModel(), QStringLiteral("zzs_")); }

} // namespace YGZ

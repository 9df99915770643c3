/*
 * Makes a unit's summary amounts available as named numbers to report expressions and evaluates
 * them. The amounts come either from a query per call or from SummaryLines, which reads the table
 * once and groups its lines by bid node and rate type. UnitScope works on top of SummaryLines:
 * enter selects a unit, then evaluate binds the names an expression newly mentions and runs it in
 * the shared sandbox. Failures are written to the debug output and end as 0 or as no binding.
 */
#include "ygzreportscript.h"
#include "core/ygzproject.h"
#include "lib/kfilecase.h"
#include <QDebug>

namespace YGZReportScript {

void bindSummaryLines(YGZ::ScriptSandbox &sandbox, const KTBModel &model, int bidNodeId, int rateType)
{
    if (model.isNull())
        return;
    KTBTable lines;
    try {
        lines = model.executeSQL(
            ktbStatement(QStringLiteral("select * from summary where (BidNodeID=%1) and (RateType=%2)"), {bidNodeId, rateType}),
            false);
    } catch (const KVNException &e) {
        qDebug().noquote() << "summary lines of" << bidNodeId << rateType << ":" << e.message();
        return;
    }
    for (int i = 0; !lines.isNull() && i < lines.recordCount(); ++i) {
        const KTBRecord line = lines.records(i);
        const QString code = line.asString(QStringLiteral("CostCode"));
        if (!YGZ::ScriptSandbox::isIdentifier(code)) {
            if (!code.isEmpty())
                qDebug().noquote() << "cost code is no identifier:" << code.left(200);
            continue;
        }
        sandbox.bind(code, line.asFloat(QStringLiteral("Amount")));
    }
}

SummaryLines::SummaryLines(const KTBModel &model)
{
    const KTBTable table = model.isNull() ? KTBTable() : model.findTable(QStringLiteral("DB"), QStringLiteral("Summary"));
    if (table.isNull())
        return;
    const QString node = QStringLiteral("BidNodeID");
    const QString rate = QStringLiteral("RateType");
    const QString code = QStringLiteral("CostCode");
    const QString amount = QStringLiteral("Amount");
    // The fields' positions, found once; a table that lacks one reads by name, so the record
    // raises naming the field as it always did.
    const int nodeAt = table.fieldIndex(node), rateAt = table.fieldIndex(rate);
    const int codeAt = table.fieldIndex(code), amountAt = table.fieldIndex(amount);
    const bool positions = nodeAt >= 0 && rateAt >= 0 && codeAt >= 0 && amountAt >= 0;
    // Summaries repeat the same few dozen codes in every unit: each is checked once.
    QHash<QString, bool> identifiers;
    // A unit's lines come together: the list of the last node and rate type is kept at hand (a
    // hash's values stay where they are as it grows).
    QPair<int, int> lastKey;
    QVector<Line> *last = nullptr;
    const auto add = [&](int bidNodeId, int rateType, const QString &text, double value) {
        auto known = identifiers.constFind(text);
        if (known == identifiers.constEnd())
            known = identifiers.insert(text, YGZ::ScriptSandbox::isIdentifier(text));
        const QPair<int, int> key(bidNodeId, rateType);
        // The null test is needed for the first line: lastKey starts as 0 and 0, which could equal
        // a real node and rate type.
        if (!last || key != lastKey) {
            lastKey = key;
            last = &m_lines[key];
        }
        // Codes the sandbox cannot bind are stored too, since amount finds them and bind reports
        // them. Appending keeps the table order, on which the first-line and last-line rules rest.
        last->append({text, value, *known});
    };
    for (int i = 0; i < table.recordCount(); ++i) {
        const KTBRecord line = table.records(i);
        if (line.isNull())
            continue;
        // A line without node or rate type matches no query of one.
        if (positions) {
            if (line.isNullOf(nodeAt) || line.isNullOf(rateAt))
                continue;
            add(line.asIntegerOf(nodeAt), line.asIntegerOf(rateAt), line.asStringOf(codeAt), line.asFloatOf(amountAt));
        } else {
            if (line.isNull(node) || line.isNull(rate))
                continue;
            add(line.asInteger(node), line.asInteger(rate), line.asString(code), line.asFloat(amount));
        }
    }
}

void SummaryLines::bind(YGZ::ScriptSandbox &sandbox, int bidNodeId, int rateType, const QSet<QString> *only) const
{
    const auto found = m_lines.constFind(qMakePair(bidNodeId, rateType));
    if (found == m_lines.constEnd())
        return;
    // Goes through the lines in table order, so a repeated code ends with the amount of its last
    // line.
    for (const Line &line : found.value()) {
        if (!line.identifier) {
            if (!line.code.isEmpty())
                qDebug().noquote() << "cost code is no identifier:" << line.code.left(200);
            continue;
        }
        if (!only || only->contains(line.code))
            sandbox.bind(line.code, line.amount);
    }
}

void SummaryLines::bindCode(YGZ::ScriptSandbox &sandbox, int bidNodeId, int rateType, const QString &code) const
{
    const auto found = m_lines.constFind(qMakePair(bidNodeId, rateType));
    if (found == m_lines.constEnd())
        return;
    const QVector<Line> &lines = found.value();
    // A later line of the code wins.
    for (int i = lines.size() - 1; i >= 0; --i)
        if (lines[i].identifier && lines[i].code == code) {
            sandbox.bind(code, lines[i].amount);
            return;
        }
}

// Takes the first match, unlike bind: for A with 10 and later A with 20, this gives 10 while the
// sandbox holds 20. The output is left untouched when false is returned.
bool SummaryLines::amount(int bidNodeId, int rateType, const QString &code, double *value) const
{
    const auto found = m_lines.constFind(qMakePair(bidNodeId, rateType));
    if (found == m_lines.constEnd())
        return false;
    for (const Line &line : found.value())
        if (line.code == code) {
            *value = line.amount;
            return true;
        }
    return false;
}

void UnitScope::enter(int bidNodeId, int rateType)
{
    m_bidNodeId = bidNodeId;
    m_rateType = rateType;
    // Cleared before binding, otherwise a code the new unit lacks would keep the previous unit's
    // amount. The set of names read survives the change, so bind supplies them all at once for the
    // new unit.
    m_sandbox.clearBindings();
    m_lines.bind(m_sandbox, bidNodeId, rateType, &m_read);
}

// Needs a preceding enter, which sets the unit whose lines are bound.
double UnitScope::evaluate(const QString &expression)
{
    const QStringList names = m_sandbox.namesOf(expression);
    for (const QString &name : names)
        if (!m_read.contains(name)) {
            // Remembered even if this unit has no line for the name, so that it is not looked up
            // again here and is bound on entering a later unit that has one.
            m_read.insert(name);
            m_lines.bindCode(m_sandbox, m_bidNodeId, m_rateType, name);
        }
    const double value = YGZReportScript::evaluate(m_sandbox, expression);
    // A plain text test, so it may also match where no name changes; that costs just one more
    // binding. It runs after the value is taken, which the rebinding therefore cannot affect.
    if (expression.contains(QLatin1String("++")) || expression.contains(QLatin1String("--")))
        enter(m_bidNodeId, m_rateType);
    return value;
}

double evaluate(YGZ::ScriptSandbox &sandbox, const QString &expression)
{
    // A blank expression counts as 0 without running the sandbox and without a debug line.
    if (expression.trimmed().isEmpty())
        return 0;
    double value = 0;
    QString error;
    if (!sandbox.evaluateExpression(expression, &value, &error)) {
        // Script errors come with their line already.
        qDebug().noquote() << (error.startsWith(QLatin1String("line:")) ? error : QStringLiteral("line:1 error:") + error);
        return 0;
    }
    return value;
}

} // namespace YGZReportScript

QString reportPath(const YGZProject *project)
{
    const QString folder = project ? project->provinceConfigFolder() : QString();
    return folder.isEmpty() ? QString() : klib::findFileIgnoringCase(folder, QStringLiteral("Report.KTB"));
}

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
    for (int i = 0; i < table.recordCount(); ++i) {
        const KTBRecord line = table.records(i);
        // A line without node or rate type matches no query of one.
        if (line.isNull() || line.isNull(node) || line.isNull(rate))
            continue;
        m_lines[qMakePair(line.asInteger(node), line.asInteger(rate))].append(qMakePair(line.asString(code), line.asFloat(amount)));
    }
}

void SummaryLines::bind(YGZ::ScriptSandbox &sandbox, int bidNodeId, int rateType) const
{
    const auto found = m_lines.constFind(qMakePair(bidNodeId, rateType));
    if (found == m_lines.constEnd())
        return;
    for (const auto &line : found.value()) {
        if (!YGZ::ScriptSandbox::isIdentifier(line.first)) {
            if (!line.first.isEmpty())
                qDebug().noquote() << "cost code is no identifier:" << line.first.left(200);
            continue;
        }
        sandbox.bind(line.first, line.second);
    }
}

bool SummaryLines::amount(int bidNodeId, int rateType, const QString &code, double *value) const
{
    const auto found = m_lines.constFind(qMakePair(bidNodeId, rateType));
    if (found == m_lines.constEnd())
        return false;
    for (const auto &line : found.value())
        if (line.first == code) {
            *value = line.second;
            return true;
        }
    return false;
}

void UnitScope::enter(int bidNodeId, int rateType)
{
    m_bidNodeId = bidNodeId;
    m_rateType = rateType;
    m_sandbox.clearBindings();
    m_lines.bind(m_sandbox, bidNodeId, rateType);
}

double UnitScope::evaluate(const QString &expression)
{
    const double value = YGZReportScript::evaluate(m_sandbox, expression);
    if (expression.contains(QLatin1String("++")) || expression.contains(QLatin1String("--")))
        enter(m_bidNodeId, m_rateType);
    return value;
}

double evaluate(YGZ::ScriptSandbox &sandbox, const QString &expression)
{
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

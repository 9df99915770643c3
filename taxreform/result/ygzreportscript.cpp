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

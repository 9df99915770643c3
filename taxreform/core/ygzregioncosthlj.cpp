#include "ygzregioncosthlj.h"

namespace YGZ {

YGZRegionCostHLJ::~YGZRegionCostHLJ() { m_ygzModel = KTBModel(); }

void YGZRegionCostHLJ::setProject(YGZProject *project)
{
    YGZSpecialCost::setProject(project);
    m_ygzModel = project ? project->ygzModel() : KTBModel();
}

int YGZRegionCostHLJ::applySpecialData(int bidNodeID, int rateType, const QMap<QString, double> &values)
{
    const KTBTable rows = specialModel().findTable(QStringLiteral("DB"), QStringLiteral("SpecialDataCalc"));
    for (int i = 0; i < rows.recordCount(); ++i) {
        const KTBRecord row = rows.records(i);
        const auto found = values.constFind(row.asString(QStringLiteral("CXHZBS")));
        if (found != values.constEnd())
            setSummaryValue(bidNodeID, rateType, row.asString(QStringLiteral("CostCode")), found.value(),
                            row.asString(QStringLiteral("CCZD")));
    }
    return 0;
}

void YGZRegionCostHLJ::setSummaryValue(int bidNodeID, int rateType, const QString &costCode, double value,
                                       const QString &fieldName)
{
    if (m_ygzModel.isNull())
        return;
    const KTBTable found = m_ygzModel.executeSQL(ktbStatement(
        QStringLiteral("select * from Summary where (BidNodeID=%1) and (RateType=%2) and (CostCode='%3')"), {bidNodeID, rateType, costCode}));
    if (found.recordCount() < 1)
        return;
    // The fee line itself, found by its id: a query result need not write through.
    const KTBRecord line = summaryTable().locate(QStringLiteral("SummaryID"), found.records(0).asInteger(QStringLiteral("SummaryID")));
    if (!line.isNull())
        line.setAsFloat(fieldName.isEmpty() ? QStringLiteral("Amount") : fieldName, value);
}

} // namespace YGZ

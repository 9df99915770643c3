#include "ygzgrossratecommander.h"

namespace YGZ {

YGZGrossRateCommander::YGZGrossRateCommander(QObject *parent) : QObject(parent) {}

YGZGrossRateCommander::~YGZGrossRateCommander()
{
    m_ygzModel = KTBModel();
    m_unitModel = KTBModel();
}

void YGZGrossRateCommander::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    m_ygzModel = project ? project->ygzModel() : KTBModel();
}

void YGZGrossRateCommander::run()
{
    if (m_ygzModel.isNull() || !project() || project()->regionalSpecialModel().isNull() || m_unitModel.isNull())
        return;
    fillGrossRates();
}

void YGZGrossRateCommander::fillGrossRates()
{
    const KTBTable templets = m_unitModel.findTable(QStringLiteral("BusinessDB"), QStringLiteral("GrossRateTempletDict"));
    if (templets.isNull())
        return;
    const KTBTable rates = project()->regionalSpecialModel().findTable(QStringLiteral("DB"), QStringLiteral("GrossRate"));
    if (rates.isNull())
        return;
    rates.clear();
    const int detailField = templets.fieldIndex(QStringLiteral("TempletDetail"));
    for (int i = 0; i < templets.recordCount(); ++i) {
        const KTBRecord templet = templets.records(i);
        const KTBTable detail = detailField < 0 ? KTBTable() : templet.asTableOf(detailField);
        if (detail.isNull())
            continue;
        const int id = templet.asInteger(QStringLiteral("GrossRateTempletID"));
        if (id == 100)
            continue;
        const struct {
            const char *code;
            QString description;
            int type;
        } fees[] = {{"clfxf", QStringLiteral("材料风险费"), 10400}, {"jxfxf", QStringLiteral("机械风险费"), 10401}};
        for (const auto &fee : fees) {
            KTBRecord row = rates.newRecord();
            row.setAsInteger(QStringLiteral("GrossRateTempletID"), id);
            row.setAsString(QStringLiteral("Code"), QString::fromLatin1(fee.code));
            row.setAsString(QStringLiteral("Description"), fee.description);
            row.setAsFloat(QStringLiteral("CostRatio"), templetCostRatio(detail, fee.type));
            rates.append(row);
        }
    }
}

double YGZGrossRateCommander::templetCostRatio(const KTBTable &detail, int grossRateTypeID) const
{
    const KTBRecord row = detail.locate(QStringLiteral("GrossRateTypeID"), grossRateTypeID);
    return row.isNull() ? 0 : row.asFloat(QStringLiteral("CostRatio"));
}

} // namespace YGZ

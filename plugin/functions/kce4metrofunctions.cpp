/*
 * Applies the metro rules by overriding single steps of the general norm functions. CalcHashText
 * picks the way of hashing by the item's DBID, AfterCalcRate rebuilds two totals once the base has
 * run, and the amount function reaches that rule through the rate function it creates.
 */
#include "functions/kce4metrofunctions.h"
#include "kdecimalsum.h"

#include "model/kce4normpriceinfo.h"

#include "ktbrecordinterfaces.h"

#include <QCoreApplication>

namespace {
const int32_t kMetroNormDB = 1358;
}

void TKCE4DitieNormHashUtils::OnLMMDetailEntity(IKTBRecord *detail, TLMMDetailEntity *entity)
{
    TKCE4NormHashUtils::OnLMMDetailEntity(detail, entity);
    // Set after the base call, so that no rate the base stores survives into the hash.
    entity->BudgetRate = 0;
}

void TKCE4DitieCalcNormItemHashCodeFunc::CalcHashText(IKTBRecord *normItem, QString &text)
{
    if (normItem->asInteger(QStringLiteral("DBID")) != kMetroNormDB) {
        TKCE4CalcNormItemHashCodeFunc::CalcHashText(normItem, text);
        return;
    }
    TNormItemEntity entity;
    TKCE4NormHashUtils::BuildNormItemEntity<TKCE4DitieNormHashUtils>(entity, normItem, nullptr, nullptr,
                                                                     QStringLiteral("BudgetRate"), true);
    text = TKWRZ1NormItemHashHandler::CalcHashCode(entity);
}

QString TKCE4DitieNormRateFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目单价(地铁)");
}

void TKCE4DitieNormRateFunc::AfterCalcRate(IKTBRecord *normItem, const TKCE4Records &details,
                                           const TKCE4Records &partials, const TKCE4Records &children,
                                           bool estiByMarketRate, TKCE4NormPriceInfo &priceInfo)
{
    TKCE4NormRateFunc::AfterCalcRate(normItem, details, partials, children, estiByMarketRate, priceInfo);
    const auto v = [&priceInfo](int32_t code) { return priceInfo.Value(code); };
    // Parts 104 and 105 stay out: with 101 to 107 at 10, 20, 5, 7, 1, 3 and 2, the total is 10 +
    // 20 + 5 + 3 + 2 = 40.
    priceInfo.SetFigure(100, decimalTotal(v(101), v(102), v(103), v(106), v(107)));
    priceInfo.SetFigure(200, decimalTotal(v(201), v(202), v(203), v(206), v(207)));
}

QString TKCE4DitieNormAmountFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目合价(地铁)");
}

TKCE4NormRateFunc *TKCE4DitieNormAmountFunc::CreateRateFunc()
{
    return TVastoRefCntIntfObject::New<TKCE4DitieNormRateFunc>();
}

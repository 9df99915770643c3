/*
 * Adjusts the figures that the general pricing functions produce, through hooks those functions
 * expose. For YunNan under the value-added-tax method, a qualifying material is scaled by one
 * project-wide factor, and the same test serves both the line amounts and the resource rates. Norm
 * rates instead apply the factor to a whole material figure, or fold that figure away, depending
 * on the item type. The HeiLongJiang part replaces how a balance item is multiplied out and which
 * stored amounts installation costs start from. Nothing is kept between calls: each hook reads its
 * records and options afresh.
 */
#include "functions/kce4yunnanheilongjiangfunctions.h"
#include "kdecimalsum.h"

#include "functions/kce4regionoptions.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4modelutils.h"
#include "model/kce4recordaccess.h"
#include "model/kce4vatutils.h"

#include <QCoreApplication>

namespace {

// Asks the record's own table, so the answer holds for that table alone. Reads by name are guarded
// with this wherever a column is optional.
bool HasFieldYN(IKTBRecord *record, const QString &name)
{
    TIntf<IKTBTable> table = TableOf(record);
    return FieldIndexOf(table.get(), name) >= 0;
}

// A base-quantity field holds an expression; a line without the field has none.
bool HasExpressionYN(IKTBRecord *detail, const QString &name)
{
    TIntf<IKTBTable> table = TableOf(detail);
    // The index test comes first in the return below, so expressionOf is not reached with a
    // negative index.
    const int idx = FieldIndexOf(table.get(), name);
    return idx >= 0 && !detail->expressionOf(idx).isEmpty();
}

// Makes an optional column such as OilBalance count as 0, which lets callers drop the term without
// a separate presence test.
double FloatOrZeroYN(IKTBRecord *record, const QString &name)
{
    return HasFieldYN(record, name) ? record->asFloat(name) : 0.0;
}

// The shared gate for scaling a single material, used by both AfterCalcUsage and GetResourceRate;
// changing it moves line amounts and resource totals together.
bool IsFactorMaterialOfCostType2(IKTBRecord *resource)
{
    return HasFieldYN(resource, QStringLiteral("CostTypeID")) &&
           resource->asInteger(QStringLiteral("CostTypeID")) == 2 &&
           TKCE4CustomFunctionsYunNanUtils::IsFactorMaterial(resource);
}

// Installation-cost bases of one price kind, ignoring the option.
void FixedBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem, const QString &prefix)
{
    // Builds the field name from the price kind: "NormBudget" with "LaborAmount" reads
    // NormBudgetLaborAmount.
    const auto amount = [&](const char *name) { return normItem->asFloat(prefix + QLatin1String(name)); };
    base.LaborAmount = amount("LaborAmount");
    base.MaterialAmount = amount("MaterialAmount");
    base.MachineAmount = amount("MachineAmount");
    // Both columns must exist before either is read; otherwise these two members keep whatever the
    // caller had put in base.
    if (HasFieldYN(normItem, prefix + QLatin1String("EquipmentAmount")) &&
        HasFieldYN(normItem, prefix + QLatin1String("PrimaryMaterialAmount"))) {
        base.EquipmentAmount = amount("EquipmentAmount");
        base.PrimaryMaterialAmount = amount("PrimaryMaterialAmount");
    }
}

} // namespace

// --- utilities --------------------------------------------------------------------------------

double TKCE4CustomFunctionsYunNanUtils::GetMaterialFactor(IKTBRecord *resource)
{
    TIntf<IKTBModel> model = ModelOf(resource);
    TIntf<IKTBField> field = model ? BusinessOptionField(model.get(), QStringLiteral("MaterialFactor")) : TIntf<IKTBField>();
    // The default stands in for an absent field, not for a stored value: a stored 0 is returned as
    // 0 and would wipe out the material amount.
    return field ? field->asFloat() : 0.912;
}

// A table without DBItemID also counts as outside. The limit itself is still inside: 1000000 gives
// false, 1000001 gives true.
bool TKCE4CustomFunctionsYunNanUtils::IsOutsideNormDB(IKTBRecord *resource)
{
    const QString name = QStringLiteral("DBItemID");
    if (!HasFieldYN(resource, name) || resource->isNull(name))
        return true;
    return resource->asFloat(name) > 1000000.0;
}

bool TKCE4CustomFunctionsYunNanUtils::IsFactorMaterial(IKTBRecord *resource)
{
    const QString budget = QStringLiteral("_BudgetRate");
    const QString market = QStringLiteral("MarketRate");
    const QString unpriceable = QStringLiteral("UnPriceableRes");
    if (!HasFieldYN(resource, budget) || !HasFieldYN(resource, market) || !HasFieldYN(resource, unpriceable))
        return false;
    // The two rates are compared exactly, without a tolerance, so the smallest edit to either one
    // ends the factor for that material.
    return resource->asFloat(budget) == resource->asFloat(market) && !IsOutsideNormDB(resource) &&
           resource->isNull(unpriceable);
}

bool TKCE4CustomFunctionsYunNanUtils::IsVATProject(IKTBRecord *record)
{
    TIntf<IKTBModel> model = ModelOf(record);
    return TKCE4VATUtils::IsVATTaxMethod(model.get(), QStringLiteral("BusinessDB"));
}

// --- YunNan -----------------------------------------------------------------------------------

QString TKCE4YunNanLMMUsageAmountFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算云南含量金额数组");
}

void TKCE4YunNanLMMUsageAmountFunc::AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate,
                                                   int digits, TCostItemArr &items)
{
    // The base step has to come first, because the code below rescales an item it expects to find
    // in the array.
    TKCE4LMMUsageAmountFunc::AfterCalcUsage(detail, resource, estiByMarketRate, digits, items);
    // An expression in either base quantity of the line switches the factor off, even when the
    // resource itself qualifies.
    if (TKCE4CustomFunctionsYunNanUtils::IsVATProject(resource) && IsFactorMaterialOfCostType2(resource) &&
        !HasExpressionYN(detail, QStringLiteral("MarketBaseQuantity")) &&
        !HasExpressionYN(detail, QStringLiteral("BudgetBaseQuantity"))) {
        // Scales in place without rounding again here: an item 800 of 100 becomes 91.2 with a
        // factor of 0.912.
        const double factor = TKCE4CustomFunctionsYunNanUtils::GetMaterialFactor(resource);
        for (TCostItem &item : items)
            if (item.ID == 800)
                item.Value *= factor;
    }
    // From here on the tax method plays no part. With a usage of 2.5 and an OilBalance of 0.4,
    // item 10406 gets 1.0; a zero balance adds no item at all.
    const double usage = FloatOrZeroYN(detail, QStringLiteral("Usage"));
    const double oil = FloatOrZeroYN(resource, QStringLiteral("OilBalance"));
    if (!SameFigure(oil, 0.0))
        items.push_back({10406, RoundValue(digits, 1e-12, usage * oil)});
    const double electricity = FloatOrZeroYN(resource, QStringLiteral("EleBalance"));
    if (!SameFigure(electricity, 0.0))
        items.push_back({10407, RoundValue(digits, 1e-12, usage * electricity)});
}

QString TKCE4YunNanNormRateFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算云南子目单价");
}

void TKCE4YunNanNormRateFunc::AfterCalcRate(IKTBRecord *normItem, const TKCE4Records &details,
                                            const TKCE4Records &partials, const TKCE4Records &children,
                                            bool estiByMarketRate, TKCE4NormPriceInfo &priceInfo)
{
    // Fills priceInfo, which the rest of this method reads back and partly overwrites. Outside the
    // value-added-tax method the base figures stand as they are.
    TKCE4NormRateFunc::AfterCalcRate(normItem, details, partials, children, estiByMarketRate, priceInfo);
    if (!TKCE4CustomFunctionsYunNanUtils::IsVATProject(normItem))
        return;
    // Reads the current content of priceInfo at each call, so a figure set by one line below is
    // what the next line sees.
    const auto v = [&priceInfo](int32_t code) { return priceInfo.Value(code); };
    const int type = HasFieldYN(normItem, QStringLiteral("NormItemType"))
                         ? normItem->asInteger(QStringLiteral("NormItemType"))
                         : 0;
    // These two types fold the second material figure into the first with no factor. The order
    // matters: 123 is added before it is cleared, and 102 takes the new 122. With 122 at 80 and
    // 123 at 20, the result is 122 = 100, 123 = 0 and 102 = 100. Codes 222, 223 and 202 follow the
    // same steps.
    if (type == 100 || type == 200) {
        priceInfo.SetFigure(122, heldSum(v(122), v(123)));
        priceInfo.SetFigure(123, 0);
        priceInfo.SetFigure(102, v(122));
        priceInfo.SetFigure(222, heldSum(v(222), v(223)));
        priceInfo.SetFigure(223, 0);
        priceInfo.SetFigure(202, v(222));
        return;
    }
    // The factor of the project's options: any resource record of the model reads the same one.
    const double factor = TKCE4CustomFunctionsYunNanUtils::GetMaterialFactor(normItem);
    // Only the totals 102 and 202 change here; their parts keep the unscaled values. With 123 at
    // 100, 122 at 50 and a factor of 0.912, 102 becomes 141.2.
    priceInfo.SetFigure(102, heldSum(v(123) * factor, v(122)));
    priceInfo.SetFigure(202, heldSum(v(223) * factor, v(222)));
}

QString TKCE4YunNanNormAmountFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算云南子目合价");
}

TKCE4NormRateFunc *TKCE4YunNanNormAmountFunc::CreateRateFunc()
{
    // Supplies the YunNan rate function in place of the base one, so the adjustments of its
    // AfterCalcRate carry over into the amounts.
    return TVastoRefCntIntfObject::New<TKCE4YunNanNormRateFunc>();
}

QString TKCE4YunNanResourceAmountFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算云南资源合计");
}

// Scales whichever rate fieldIdx selects. No detail line is known here, so the base-quantity
// exception of AfterCalcUsage has no counterpart.
double TKCE4YunNanResourceAmountFunc::GetResourceRate(IKTBRecord *resource, int fieldIdx)
{
    const double rate = TKCE4ResourceAmount::GetResourceRate(resource, fieldIdx);
    if (TKCE4CustomFunctionsYunNanUtils::IsVATProject(resource) && IsFactorMaterialOfCostType2(resource))
        return rate * TKCE4CustomFunctionsYunNanUtils::GetMaterialFactor(resource);
    return rate;
}

// --- HeiLongJiang -----------------------------------------------------------------------------

QString TKCE4LMMUsageAmountFuncForHeiLongJiang::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算黑龙江含量金额数组");
}

bool TKCE4LMMUsageAmountFuncForHeiLongJiang::CalcBalanceItem(IKTBRecord *detail, IKTBRecord *resource, int digits,
                                                             int marketBaseQuantityIdx, int usageIdx, int balanceIdx,
                                                             TCostItem &item)
{
    // A missing column, given as a negative index, counts as 0 and so leads to no item.
    const double usage = usageIdx < 0 ? 0.0 : detail->asFloatOf(usageIdx);
    const double balance = balanceIdx < 0 ? 0.0 : resource->asFloatOf(balanceIdx);
    if (usage == 0.0 || balance == 0.0)
        return false;
    // The presence of an expression decides, not its value: one that evaluates to 0 still yields
    // an item of 0. With a base quantity of 3, a usage of 2 and a balance of 0.5 the item is 3;
    // without an expression it is 1.
    if (marketBaseQuantityIdx >= 0 && !detail->expressionOf(marketBaseQuantityIdx).isEmpty())
        item = {400, RoundValue(digits, 1e-12, detail->asFloatOf(marketBaseQuantityIdx) * usage * balance)};
    else
        item = {400, RoundValue(digits, 1e-12, usage * balance)};
    return true;
}

QString TKCE4CalcAddiCostFuncOnBudgetRate::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目预算价安装费用");
}

void TKCE4CalcAddiCostFuncOnBudgetRate::GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem,
                                                       IKTBTable *)
{
    // The option table is left unused, so the price kind is fixed by the class and not by a
    // project setting.
    FixedBaseAmounts(base, normItem, QStringLiteral("NormBudget"));
}

QString TKCE4CalcAddiCostFuncOnMarketRate::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目市场价安装费用");
}

void TKCE4CalcAddiCostFuncOnMarketRate::GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem,
                                                       IKTBTable *)
{
    FixedBaseAmounts(base, normItem, QStringLiteral("NormMarket"));
}

QString TKCE4GetAddiCostByRuleIDFuncfOnBudgetRate::GetDescription()
{
    return QCoreApplication::translate("KCE4", "获得由某条规则产生的预算价安装费用");
}

QString TKCE4GetAddiCostByRuleIDFuncfOnMarketRate::GetDescription()
{
    return QCoreApplication::translate("KCE4", "获得由某条规则产生的市场价安装费用");
}

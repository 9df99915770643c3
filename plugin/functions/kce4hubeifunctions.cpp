/*
 * Adds a machine amount, and in one function a supply amount, to each priced line and carries the
 * machine amount into the unit price. The AfterCalcUsage overrides let the base class fill the
 * item array, then append code 10001 and, in one of them, 12000. TKCE4LMMUsageInfoForHuBei holds
 * the 10001 value of a line, and AddUsageAmount adds it to the slot in TKCE4NormPriceInfoForHuBei,
 * so the code must stay the same in all these places. The installation cost and day-work functions
 * stand apart from that path and share only small helpers.
 */
#include "functions/kce4hubeifunctions.h"
#include "kfiguretext.h"
#include "kdecimalsum.h"

#include "functions/kce4grossratefunctions.h"
#include "functions/kce4regionoptions.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbrecordlistinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4modelutils.h"
#include "model/kce4recordaccess.h"
#include "vasto/vastoclasses.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

// Takes over a reference that the callee has already counted, and spares call sites from naming
// the interface type.
template <class T>
TIntf<T> OwnHuB(T *p)
{
    return TIntf<T>::Adopt(p);
}

// The two readers below go through this test, so asFloat and asBoolean are asked only for fields
// the table has.
bool HasFieldHuB(IKTBRecord *record, const QString &name)
{
    TIntf<IKTBTable> table = TableOf(record);
    return FieldIndexOf(table.get(), name) >= 0;
}

double FloatOrZeroHuB(IKTBRecord *record, const QString &name)
{
    return HasFieldHuB(record, name) ? record->asFloat(name) : 0.0;
}

bool TrueFieldHuB(IKTBRecord *record, const QString &name)
{
    return HasFieldHuB(record, name) && record->asBoolean(name);
}

// A flag stored as 1, whether the field is a Boolean or an integer one.
bool IsOneHuB(IKTBRecord *record, const QString &name)
{
    TIntf<IKTBField> field = FindRecordField(record, name);
    // A missing field and a null value both mean not set. So does a stored 2, as only exactly 1
    // counts.
    if (!field || field->isNull())
        return false;
    return field->asVariant().toInt() == 1;
}

// The plain codes must match as a whole, in either case: "rg" passes, "RG1" does not. With withAt,
// "RG@" may stand anywhere, so "RG@1" passes for HuBeiMachineRate but not for
// SupplyRateMachineRate.
bool IsLabourCodeHuB(const QString &code, bool withAt)
{
    return code.compare(QStringLiteral("RG"), Qt::CaseInsensitive) == 0 ||
           code.compare(QStringLiteral("JXRGGR"), Qt::CaseInsensitive) == 0 ||
           (withAt && code.contains(QStringLiteral("RG@"), Qt::CaseInsensitive));
}

// Usage times the rate, times the market base quantity when that field holds an expression.
double MachineAmountHuB(IKTBRecord *detail, double rate)
{
    TIntf<IKTBModel> model = ModelOf(detail);
    // The precision comes from this model parameter, not from the digits argument that
    // AfterCalcUsage receives.
    const int digits = GetModelParamInt(model.get(), QStringLiteral("prcUsageAmount"), 2);
    const double usage = detail->asFloat(QStringLiteral("Usage"));
    TIntf<IKTBTable> lines = TableOf(detail);
    // The expression decides, not the stored value: with usage 2, rate 80 and base quantity 1.5
    // the amount is 240 when the field has an expression and 160 when it has none.
    const int base = FieldIndexOf(lines.get(), QStringLiteral("MarketBaseQuantity"));
    if (base >= 0 && !detail->expressionOf(base).isEmpty())
        return RoundValue(digits, 1e-12, rate * detail->asFloatOf(base) * usage);
    return RoundValue(digits, 1e-12, usage * rate);
}

TIntf<IKTBTable> MixTableHuB(IKTBRecord *resource, int line)
{
    TIntf<IKTBModel> model = ModelOf(resource);
    TIntf<IKTBTable> mix = ProjectTable(model.get(), QStringLiteral("MixResLMMDetail"));
    if (!mix)
        VastoAssertionFailure("KCE4CustomFunctions_HuBei", line);
    return mix;
}

// Rounds the finished sum once, so the component amounts enter it unrounded.
double MixRateHuB(IKTBRecord *resource, double sum)
{
    TIntf<IKTBModel> model = ModelOf(resource);
    return RoundValue(GetModelParamInt(model.get(), QStringLiteral("prcMixResRate"), 2), 1e-12, sum);
}

// The machine rate of the owner-supplied budget function: labour components at budget.
double SupplyRateMachineRate(IKTBRecord *resource)
{
    if (!TrueFieldHuB(resource, QStringLiteral("RateBySum")))
        return resource->asFloat(QStringLiteral("MarketRate"));
    TIntf<IKTBTable> mix = MixTableHuB(resource, 179);
    TIntf<IKTBRecordList> lines =
        OwnHuB(mix->createRecordList(QStringLiteral("MasterResID=%1").arg(resource->id()), nullptr));
    const int resIdx = FieldIndexOf(mix.get(), QStringLiteral("ResID"));
    FigureTotal sum;
    // Without component lines the sum stays 0, and the rate is then 0 with no fallback to
    // MarketRate.
    for (int32_t i = 0, n = lines ? lines->count() : 0; i < n; ++i) {
        TIntf<IKTBRecord> line = OwnHuB(lines->records(i));
        TIntf<IKTBRecord> component = RefRecordOf(line.get(), resIdx);
        // A line whose ResID leads to no record enters at market. Example: RG at 50 budget and 60
        // market plus another component at 20 and 30 gives 50 + 30 = 80.
        const bool labour = component && IsLabourCodeHuB(component->asString(QStringLiteral("Code")), false);
        sum += line->asFloat(labour ? QStringLiteral("BudgetUsageAmount") : QStringLiteral("MarketUsageAmount"));
    }
    return MixRateHuB(resource, sum.value());
}

// The machine rate of the HuBei function: which components count at budget depends on the
// project's version marker and the pricing option.
double HuBeiMachineRate(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate)
{
    if (!TrueFieldHuB(resource, QStringLiteral("RateBySum")))
        return resource->asFloat(QStringLiteral("MarketRate"));
    TIntf<IKTBTable> mix = MixTableHuB(resource, 312);
    TIntf<IKTBModel> model = ModelOf(detail);
    const bool before = BusinessOptionTrueOrAbsent(model.get(), QStringLiteral("UpdateBeforeVersion4636"));
    const int resIdx = FieldIndexOf(mix.get(), QStringLiteral("ResID"));
    FigureTotal sum;
    for (const TIntf<IKTBRecord> &line : RecordsWhere(mix.get(), QStringLiteral("MasterResID"), resource->id())) {
        TIntf<IKTBRecord> component = RefRecordOf(line.get(), resIdx);
        // Budget stands for every line when neither branch below applies. Take RG at 50 budget and
        // 60 market and a non-labour component at 20 and 30: with the option on the sum is 50 + 30
        // = 80, and with both the option and estiByMarketRate off it is 50 + 20 = 70.
        bool atBudget = true;
        // The option outranks estiByMarketRate, which matters only when the option is off. In
        // either branch a line without a component record goes in at market.
        if (before)
            atBudget = component && IsLabourCodeHuB(component->asString(QStringLiteral("Code")), true);
        else if (estiByMarketRate)
            atBudget = component && component->asInteger(QStringLiteral("CostTypeID")) == 3 &&
                       component->asString(QStringLiteral("Unit")) == QStringLiteral("工日");
        sum += line->asFloat(atBudget ? QStringLiteral("BudgetUsageAmount") : QStringLiteral("MarketUsageAmount"));
    }
    return MixRateHuB(resource, sum.value());
}

// Sorting puts the appended code in its ascending place. Call this once per list, because a second
// call would add 10001 again.
void WithMachineLabourCode(TKCE4Codes &codes)
{
    codes.push_back(10001);
    std::sort(codes.begin(), codes.end());
}

} // namespace

// --- info objects -----------------------------------------------------------------------------

void TKCE4NormPriceInfoForHuBei::GetCodes(TKCE4Codes &codes) const
{
    TKCE4NormPriceInfo::GetCodes(codes);
    WithMachineLabourCode(codes);
}

// Hands out the address of the member itself, so AddUsageAmount writes straight into this object.
double *TKCE4NormPriceInfoForHuBei::ValuePtr(int32_t code)
{
    return code == 10001 ? &m_machineLabourBudget : TKCE4NormPriceInfo::ValuePtr(code);
}

void TKCE4LMMUsageInfoForHuBei::SetValue(const TCostItem &item)
{
    // Everything but 10001 is left to the base class. A line whose items lack 10001 keeps the
    // initial 0.
    if (item.ID == 10001)
        m_machineLabourBudget = item.Value;
    else
        TKCE4LMMUsageInfo::SetValue(item);
}

void TKCE4LMMUsageInfoForHuBei::GetCodes(TKCE4Codes &codes) const
{
    TKCE4LMMUsageInfo::GetCodes(codes);
    WithMachineLabourCode(codes);
}

double TKCE4LMMUsageInfoForHuBei::Value(int32_t code) const
{
    return code == 10001 ? m_machineLabourBudget : TKCE4LMMUsageInfo::Value(code);
}

// --- usage amounts ----------------------------------------------------------------------------

QString TKCE4LMMUsageAmountForOSMBudgetSupplyRateFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "汇总甲供材料预算供应价");
}

void TKCE4LMMUsageAmountForOSMBudgetSupplyRateFunc::AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource,
                                                                   bool estiByMarketRate, int digits,
                                                                   TCostItemArr &items)
{
    TKCE4LMMUsageAmountFunc::AfterCalcUsage(detail, resource, estiByMarketRate, digits, items);
    const double usage = detail->asFloat(QStringLiteral("Usage"));
    // 10001 needs usage and market rate above 0. A line of another cost type still gets the entry,
    // with 0.
    if (usage > 0.0 && resource->asFloat(QStringLiteral("MarketRate")) > 0.0) {
        const bool machine = resource->asInteger(QStringLiteral("CostTypeID")) == 3;
        items.push_back({10001, machine ? MachineAmountHuB(detail, SupplyRateMachineRate(resource)) : 0.0});
    }
    // 12000 has its own conditions and does not depend on the market rate. Any non-zero usage will
    // do, and here the digits argument sets the rounding.
    const double supplyRate = FloatOrZeroHuB(resource, QStringLiteral("OSMBudgetSupplyRate"));
    if (usage != 0.0 && IsOneHuB(resource, QStringLiteral("IsFirstSupplyRes")) && supplyRate != 0.0) {
        TIntf<IKTBTable> lines = TableOf(detail);
        const int base = FieldIndexOf(lines.get(), QStringLiteral("BudgetBaseQuantity"));
        // Usage 4, supply rate 25 and base quantity 0.5 with an expression give 50; without the
        // expression the base is left out and the result is 100.
        const double value = base >= 0 && !detail->expressionOf(base).isEmpty()
                                 ? RoundValue(digits, 1e-12, usage * detail->asFloatOf(base) * supplyRate)
                                 : RoundValue(digits, 1e-12, supplyRate * usage);
        items.push_back({12000, value});
    }
}

QString TKCE4LMMUsageAmountFunc_HuBei::GetDescription()
{
    return QCoreApplication::translate("KCE4", "汇总机械费(人工预算价)");
}

void TKCE4LMMUsageAmountFunc_HuBei::AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate,
                                                   int digits, TCostItemArr &items)
{
    TKCE4LMMUsageAmountFunc::AfterCalcUsage(detail, resource, estiByMarketRate, digits, items);
    // Only exact zeros stop here: a negative usage goes on and is priced, unlike in the supply
    // rate function above.
    if (detail->asFloat(QStringLiteral("Usage")) == 0.0 || resource->asFloat(QStringLiteral("MarketRate")) == 0.0)
        return;
    const bool machine = resource->asInteger(QStringLiteral("CostTypeID")) == 3;
    items.push_back(
        {10001, machine ? MachineAmountHuB(detail, HuBeiMachineRate(detail, resource, estiByMarketRate)) : 0.0});
}

// --- unit price -------------------------------------------------------------------------------

QString TKCE4NormRateForHuBeiFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "子目合价(湖北)");
}

// Pairs with CreateUsageInfo: this object stores 10001 and the other supplies it, so
// AddUsageAmount depends on both being replaced.
std::unique_ptr<TKCE4NormPriceInfo> TKCE4NormRateForHuBeiFunc::CreatePriceInfo(const QByteArray &arrayText)
{
    return TKCE4NormPriceInfo::Create<TKCE4NormPriceInfoForHuBei>(arrayText);
}

std::unique_ptr<TKCE4LMMUsageInfo> TKCE4NormRateForHuBeiFunc::CreateUsageInfo(IKTBRecord *detail, int usageIdx,
                                                                             int usageAmountArrayIdx, int resIDIdx,
                                                                             int costTypeIdx, int unitIdx)
{
    return TKCE4LMMUsageInfo::Create<TKCE4LMMUsageInfoForHuBei>(detail, usageIdx, usageAmountArrayIdx, resIDIdx,
                                                                costTypeIdx, unitIdx);
}

void TKCE4NormRateForHuBeiFunc::AddUsageAmount(int32_t code, TKCE4NormPriceInfo &priceInfo,
                                               const TKCE4LMMUsageInfo &usageInfo, bool estiByMarketRate)
{
    // 10001 is added as it stands, whatever estiByMarketRate says; other codes go to the base
    // class with that flag.
    if (code == 10001) {
        if (double *p = priceInfo.ValuePtr(code))
            *p = heldSum(*p, usageInfo.Value(code));
        return;
    }
    TKCE4NormRateFunc::AddUsageAmount(code, priceInfo, usageInfo, estiByMarketRate);
}

// --- document No. 80 --------------------------------------------------------------------------

QString TKCE4CalcAddiCostForHuBeiLabor80Func::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算响应80号文的安装费用");
}

void TKCE4CalcAddiCostForHuBeiLabor80Func::GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem,
                                                          IKTBTable *option)
{
    // The base class amounts come first and remain the result when the conditions below fail.
    TKCE4CalcAddiCostFunc::GetBaseAmounts(base, normItem, option);
    TIntf<IKTBField> series = OptionFieldIn(option, QStringLiteral("NormDBSeriesID"));
    TIntf<IKTBField> normDB = OptionFieldIn(option, QStringLiteral("NormDBID"));
    TIntf<IKTBField> onlyLabour = OptionFieldIn(option, QStringLiteral("IsOnlyTaxCountLaborBalance"));
    // Either mark is enough, the series name or one of the two database IDs. The labour option
    // must be on as well, and an absent option field counts as off.
    const bool library = (series && series->asString().compare(QStringLiteral("HUB2008"), Qt::CaseInsensitive) == 0) ||
                         (normDB && (normDB->asInteger() == 925 || normDB->asInteger() == 931));
    if (!library || !onlyLabour || !onlyLabour->asBoolean())
        return;
    TIntf<IKTBField> onMarket = OptionFieldIn(option, QStringLiteral("AddiCostOnMarketRate"));
    const bool market = onMarket && onMarket->asBoolean();
    const auto amount = [normItem](const char *name) { return normItem->asFloat(QLatin1String(name)); };
    // Labour is read at budget under both settings. With AddiCostOnMarketRate on, material comes
    // from NormMarketMaterialAmount, but the machine amount comes from a field outside the prefix
    // scheme.
    base.LaborAmount = amount("NormBudgetLaborAmount");
    const char *const prefix = market ? "NormMarket" : "NormBudget";
    base.MaterialAmount = normItem->asFloat(QLatin1String(prefix) + QLatin1String("MaterialAmount"));
    base.MachineAmount = market ? amount("MachineLaborBudgetAmount_NoSubletting") : amount("NormBudgetMachineAmount");
    const QString equipment = QLatin1String(prefix) + QLatin1String("EquipmentAmount");
    const QString primary = QLatin1String(prefix) + QLatin1String("PrimaryMaterialAmount");
    // These two are replaced as a pair: if either field is absent, both keep the values from the
    // base class.
    if (HasFieldHuB(normItem, equipment) && HasFieldHuB(normItem, primary)) {
        base.EquipmentAmount = normItem->asFloat(equipment);
        base.PrimaryMaterialAmount = normItem->asFloat(primary);
    }
}

// --- day work ---------------------------------------------------------------------------------

QString TKCE4HubeiDayWorkGrossRateFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "取零星项目综合单价");
}

uint8_t TKCE4HubeiDayWorkGrossRateFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    // The second argument must be a field and not a plain number, because DoExecute reaches the
    // database through that field's record.
    return count > 2 && ParamType(params, 1) == edtIntegerProvider ? 1 : 0;
}

void TKCE4HubeiDayWorkGrossRateFunc::DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TIntf<IKXPNode> templateID = ParamNode(params, 1);
    TIntf<IKTBField> field = GetParamField(templateID.get());
    TIntf<IKTBRecord> record = field ? OwnHuB(field->record()) : TIntf<IKTBRecord>();
    if (!record)
        VastoAssertionFailure("KCE4CustomFunctions_HuBei", 630);
    const int type = count >= 5 ? ParamNode(params, 4)->asInteger() : 1;
    TIntf<IKTBDatabase> db = OwnHuB(TableOf(record.get())->database());
    TIntf<IKTBTable> templets = OwnHuB(db->findTable(QStringLiteral("DayWorkGrossRateTempletDict")));
    TIntf<IKTBRecord> templet = templets ? OwnHuB(templets->findByID(templateID->asInteger())) : TIntf<IKTBRecord>();
    // A missing dictionary table and an unknown template ID both end here with a rate of 0.
    if (!templet) {
        result->setAsFloat(0);
        return;
    }
    TIntf<IKTBTable> detail = OwnHuB(templet->asTable(QStringLiteral("RateDetail")));
    result->setAsFloat(CalcDayWorkGrossRate(detail.get(), record.get(), type));
}

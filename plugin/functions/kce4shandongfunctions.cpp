/*
 * Carries province-rate amounts beside the inherited figures from the single line up to the norm
 * item. AfterCalcUsage appends up to four province items to a line's cost text; the rate function
 * turns them into figures by cost type, rounds them, totals them and clears them where no fee
 * applies. The amount function adds first-supply shares from lines, partials and children, and
 * prices locked lines straight from their resources. Hooks that cast the price object to the
 * province class rely on the CreatePriceInfo overrides having built it, so each function that runs
 * such hooks needs that override.
 */
#include "functions/kce4shandongfunctions.h"
#include "kdecimalsum.h"

#include "functions/kce4regionoptions.h"
#include "ktbfieldinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4recordaccess.h"
#include "vasto/vastoclasses.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

const char *const kShandongUnit = "KCE4CustomFunctions_Shandong";

// The hooks receive the base type, so this casts down to the class that the CreatePriceInfo
// overrides build. An object of another class runs into the assertion, which gets the unit name
// and the number given by the caller.
TKCE4NormPriceInfoWithProvince &ProvinceInfo(TKCE4NormPriceInfo &info, int line)
{
    auto *province = dynamic_cast<TKCE4NormPriceInfoWithProvince *>(&info);
    if (!province)
        VastoAssertionFailure(kShandongUnit, line);
    return *province;
}

// Adds to what the code already holds, where SetFigure replaces it. A code for which ValuePtr
// returns null is dropped silently. ValuePtr is virtual, so a plain base reference, as in
// CalcLockedAmounts, still reaches the province slots.
void AddToSD(TKCE4NormPriceInfo &info, int32_t code, double value)
{
    if (double *p = info.ValuePtr(code))
        *p = heldSum(*p, value);
}

// Only cost types 1, 2, 3 and 13 enter the total; types 4 to 7 keep figures of their own outside
// it. The old total is replaced, so call this after the last change to the four parts. Parts of
// 10, 20, 5 and 1 give 36.
void SetProvinceTotal(TKCE4NormPriceInfo &info)
{
    info.SetFigure(10100, decimalTotal(info.Value(10101), info.Value(10102), info.Value(10103), info.Value(10113)));
}

// Follows the record's resource reference. A missing resource gives 0, which lies outside the
// range 1 to 5 tested by the callers, so such a record adds nothing to the province figures.
int ResourceCostType(IKTBRecord *record)
{
    TIntf<IKTBRecord> resource = TIntf<IKTBRecord>::Adopt(record->recordByPath(QStringLiteral("~ResID")));
    return resource ? resource->asInteger(QStringLiteral("CostTypeID")) : 0;
}

} // namespace

// --- info objects -----------------------------------------------------------------------------

void TKCE4LMMUsageInfoWithProvince::SetValue(const TCostItem &item)
{
    // Assignment, not addition: if a code comes twice, the later item wins. Codes outside these
    // four belong to the inherited line figures.
    switch (item.ID) {
    case 10100: ProvinceAmount = item.Value; break;
    case 10600: ProvinceOSMAmount = item.Value; break;
    case 10700: ProvinceOSpecAmount = item.Value; break;
    case 10800: ProvinceProvisionalAmount = item.Value; break;
    default: TKCE4LMMUsageInfo::SetValue(item); break;
    }
}

// These four codes must stay the same as those handled in SetValue and Value. The inherited codes
// come first and the list is not sorted afterwards.
void TKCE4LMMUsageInfoWithProvince::GetCodes(TKCE4Codes &codes) const
{
    TKCE4LMMUsageInfo::GetCodes(codes);
    codes.insert(codes.end(), {10100, 10600, 10700, 10800});
}

double TKCE4LMMUsageInfoWithProvince::Value(int32_t code) const
{
    switch (code) {
    case 10100: return ProvinceAmount;
    case 10600: return ProvinceOSMAmount;
    case 10700: return ProvinceOSpecAmount;
    case 10800: return ProvinceProvisionalAmount;
    default: return TKCE4LMMUsageInfo::Value(code);
    }
}

// The position of a code in this list is also its slot in m_province, so a new code needs a larger
// array as well. AfterCalcRate walks the same list to clear the province figures.
const TKCE4Codes &TKCE4NormPriceInfoWithProvince::ProvinceCodes()
{
    static const TKCE4Codes codes = {10100, 10101, 10102, 10103, 10104, 10105, 10106, 10107, 10113, 10701,
                                     10702, 10703, 10704, 10705, 10711, 10712, 10713, 10714, 10715, 10802};
    return codes;
}

void TKCE4NormPriceInfoWithProvince::GetCodes(TKCE4Codes &codes) const
{
    TKCE4NormPriceInfo::GetCodes(codes);
    const TKCE4Codes &own = ProvinceCodes();
    codes.insert(codes.end(), own.begin(), own.end());
}

// Looks the code up in the list and uses its position as the index: 10101 is second and maps to
// m_province[1]. Codes not in the list go to the inherited figures.
double *TKCE4NormPriceInfoWithProvince::ValuePtr(int32_t code)
{
    const TKCE4Codes &own = ProvinceCodes();
    const auto it = std::find(own.begin(), own.end(), code);
    return it != own.end() ? &m_province[it - own.begin()] : TKCE4NormPriceInfo::ValuePtr(code);
}

// --- usage amounts ----------------------------------------------------------------------------

QString TKCE4LMMUsageAmountWithProvinceFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算含量金额(含省价)");
}

void TKCE4LMMUsageAmountWithProvinceFunc::AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool, int digits,
                                                         TCostItemArr &items)
{
    TIntf<IKTBTable> lines = TableOf(detail);
    const QString provinceUsage = QStringLiteral("ProvinceUsage");
    // If the table has a ProvinceUsage field, it decides even when its value is zero; Usage stands
    // in only when the field itself is absent.
    const double u = detail->asFloat(TableHasField(lines.get(), provinceUsage) ? provinceUsage : QStringLiteral("Usage"));
    const QString baseText = detail->asString(QStringLiteral("ProvinceBaseQuantity"));
    // Tests the text rather than the number, because an empty base quantity means no base factor,
    // while an entered 0 is a real factor and makes the amounts zero.
    const bool withBase = !baseText.isEmpty();
    const double b = withBase ? detail->asFloat(QStringLiteral("ProvinceBaseQuantity")) : 0.0;
    // The product is rounded once, at the end. With usage 0.5 and rate 30 the amount is 15; a base
    // quantity of 2 makes it 30.
    const auto amount = [&](double rate) {
        return RoundValue(digits, 1e-12, withBase ? b * u * rate : u * rate);
    };
    // Every rate is read, so that a resource table without one fails the same way each time.
    const double rate = resource->asFloat(QStringLiteral("ProvinceRate"));
    const bool firstSupply = resource->asBoolean(QStringLiteral("IsFirstSupplyRes"));
    const double osm = resource->asFloat(QStringLiteral("ProvinceOSMRate"));
    const double ospec = resource->asFloat(QStringLiteral("ProvinceOSpecRate"));
    const double provisional = resource->asFloat(QStringLiteral("ProvinceProvisionalRate"));
    const bool firstSpecify = resource->asBoolean(QStringLiteral("IsFirstSpecifyRes"));
    if (u == 0.0)
        return;
    // Zero rates leave no item, which keeps the cost text short. The supply and specify amounts
    // also need their flag on the resource, while the provisional amount depends on its rate
    // alone.
    if (rate != 0.0)
        items.push_back({10100, amount(rate)});
    if (firstSupply && osm != 0.0)
        items.push_back({10600, amount(osm)});
    if (firstSpecify && ospec != 0.0)
        items.push_back({10700, amount(ospec)});
    if (provisional != 0.0)
        items.push_back({10800, amount(provisional)});
}

// --- unit price -------------------------------------------------------------------------------

QString TKCE4NormRateWithProvinceFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目单价(含省价)");
}

std::unique_ptr<TKCE4NormPriceInfo> TKCE4NormRateWithProvinceFunc::CreatePriceInfo(const QByteArray &arrayText)
{
    return TKCE4NormPriceInfo::Create<TKCE4NormPriceInfoWithProvince>(arrayText);
}

// Must go together with CreatePriceInfo: AddUsageAmount reads the province codes from this object
// and books them in the other.
std::unique_ptr<TKCE4LMMUsageInfo> TKCE4NormRateWithProvinceFunc::CreateUsageInfo(IKTBRecord *detail, int usageIdx,
                                                                                 int usageAmountArrayIdx, int resIDIdx,
                                                                                 int costTypeIdx, int unitIdx)
{
    return TKCE4LMMUsageInfo::Create<TKCE4LMMUsageInfoWithProvince>(detail, usageIdx, usageAmountArrayIdx, resIDIdx,
                                                                    costTypeIdx, unitIdx);
}

void TKCE4NormRateWithProvinceFunc::AddUsageAmount(int32_t code, TKCE4NormPriceInfo &priceInfo,
                                                   const TKCE4LMMUsageInfo &usageInfo, bool estiByMarketRate)
{
    const int k = usageInfo.CostTypeID;
    const double v = usageInfo.Value(code);
    // Line codes and norm-item codes overlap in number but not in meaning. A line's 10600 is
    // booked under 10701 to 10705, and a line's 10700 under 10711 to 10715. For cost type 2, 10600
    // goes to 10702 and 10700 to 10712. Cost types outside the tested ranges are dropped, except
    // for 10800, which goes to 10802 whatever the type.
    switch (code) {
    case 10100:
        if ((k >= 1 && k <= 7) || k == 13)
            AddToSD(priceInfo, 10100 + k, v);
        break;
    case 10600:
        if (k >= 1 && k <= 5)
            AddToSD(priceInfo, 10700 + k, v);
        break;
    case 10700:
        if (k >= 1 && k <= 5)
            AddToSD(priceInfo, 10710 + k, v);
        break;
    case 10800: AddToSD(priceInfo, 10802, v); break;
    default: TKCE4NormRateFunc::AddUsageAmount(code, priceInfo, usageInfo, estiByMarketRate); break;
    }
}

// Runs once the line amounts are summed. The order matters: round the parts, total them, add the
// partials, and clear last so that nothing is written after the zeros.
void TKCE4NormRateWithProvinceFunc::AfterCalcRate(IKTBRecord *normItem, const TKCE4Records &details,
                                                  const TKCE4Records &partials, const TKCE4Records &children,
                                                  bool estiByMarketRate, TKCE4NormPriceInfo &priceInfo)
{
    TKCE4NormRateFunc::AfterCalcRate(normItem, details, partials, children, estiByMarketRate, priceInfo);
    TKCE4NormPriceInfoWithProvince &info = ProvinceInfo(priceInfo, 530);
    const int digits = GetNormRatePrecision(normItem);
    // 10104 and 10105 keep their digits until the text is written.
    for (const int32_t code : {10101, 10102, 10103, 10106, 10107, 10113})
        info.SetFigure(code, RoundValue(digits, 1e-12, info.Value(code)));
    // Totalling the rounded parts makes the total agree with the figures beside it. At two digits,
    // 1.004, 2.004 and 3.004 give 6.00, whereas rounding their raw sum would give 6.01.
    SetProvinceTotal(info);
    // Partial supply amounts go into 10701 to 10705 as stored, without rounding here. These codes
    // are not part of the province total, so it need not be computed again.
    for (const TIntf<IKTBRecord> &partial : partials) {
        const int k = ResourceCostType(partial.get());
        if (k >= 1 && k <= 5)
            AddToSD(info, 10700 + k, partial->asFloat(QStringLiteral("ProvinceOSMUsageAmount")));
    }
    // A sub-let item has no province price. Otherwise the item is cleared only if the option is
    // enabled and the item's own flag is set; a missing field on either side counts as not set.
    bool cleared = normItem->asBoolean(QStringLiteral("IsSubLettingItem"));
    if (!cleared) {
        TIntf<IKTBField> enable = DbOptionField(normItem, QStringLiteral("UnExtractFeeEnable"));
        TIntf<IKTBField> unExtract = FindRecordField(normItem, QStringLiteral("UnExtractFee"));
        cleared = enable && enable->asBoolean() && unExtract && unExtract->asBoolean();
    }
    if (cleared)
        for (const int32_t code : TKCE4NormPriceInfoWithProvince::ProvinceCodes())
            info.SetFigure(code, 0.0);
}

// --- content amount ---------------------------------------------------------------------------

QString TKCE4NormUsageAmountWithProvinceFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目含量金额(含省价)");
}

std::unique_ptr<TKCE4NormPriceInfo> TKCE4NormUsageAmountWithProvinceFunc::CreatePriceInfo(const QByteArray &arrayText)
{
    return TKCE4NormPriceInfo::Create<TKCE4NormPriceInfoWithProvince>(arrayText);
}

// --- total ------------------------------------------------------------------------------------

QString TKCE4NormAmountWithProvinceFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目合价(含省价)");
}

std::unique_ptr<TKCE4NormPriceInfo> TKCE4NormAmountWithProvinceFunc::CreatePriceInfo(const QByteArray &arrayText)
{
    return TKCE4NormPriceInfo::Create<TKCE4NormPriceInfoWithProvince>(arrayText);
}

// Clears only 10701 to 10705, the figures which the Add hooks below build up again. The
// first-specify figures 10711 to 10715 keep their values.
void TKCE4NormAmountWithProvinceFunc::ResetSupplyAmounts(TKCE4NormPriceInfo &priceInfo)
{
    TKCE4NormAmountFunc::ResetSupplyAmounts(priceInfo);
    TKCE4NormPriceInfoWithProvince &info = ProvinceInfo(priceInfo, 855);
    for (int k = 1; k <= 5; ++k)
        info.SetFigure(10700 + k, 0.0);
}

// Takes the line's stored cost text instead of computing the rate again, and scales its 10600 item
// by the quantity. A stored 3 with quantity 4 and cost type 2 adds 12 to 10702. Lines without a
// resource, with a type outside 1 to 5 or without a 10600 item leave the province figures as they
// were.
void TKCE4NormAmountWithProvinceFunc::AddDetailSupplyAmounts(TKCE4NormPriceInfo &priceInfo, IKTBRecord *detail,
                                                             int resIDIdx, int usageAmountArrayIdx, int costTypeIdx,
                                                             double quantity)
{
    TKCE4NormAmountFunc::AddDetailSupplyAmounts(priceInfo, detail, resIDIdx, usageAmountArrayIdx, costTypeIdx,
                                                quantity);
    TKCE4NormPriceInfoWithProvince &info = ProvinceInfo(priceInfo, 766);
    TIntf<IKTBRecord> resource = RefRecordOf(detail, resIDIdx);
    if (!resource)
        return;
    const int k = resource->asIntegerOf(costTypeIdx);
    if (k < 1 || k > 5)
        return;
    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(StoredCostText(detail, usageAmountArrayIdx), items);
    double v = 0.0;
    if (TKCE4CostItemArrayUtils::TryGetCostItemValue(items, 10600, v))
        AddToSD(info, 10700 + k, quantity * v);
}

// The province share is added whatever byMarket says, since it has its own field and codes.
void TKCE4NormAmountWithProvinceFunc::AddPartialOSM(TKCE4NormPriceInfo &priceInfo, IKTBRecord *partialOSM,
                                                    bool byMarket)
{
    TKCE4NormAmountFunc::AddPartialOSM(priceInfo, partialOSM, byMarket);
    TKCE4NormPriceInfoWithProvince &info = ProvinceInfo(priceInfo, 795);
    const int k = ResourceCostType(partialOSM);
    if (k >= 1 && k <= 5)
        AddToSD(info, 10700 + k, partialOSM->asFloat(QStringLiteral("ProvinceOSMAmount")));
}

// Both objects must be of the province class. Each child figure is multiplied by the quantity and
// lands under the same code in the parent.
void TKCE4NormAmountWithProvinceFunc::AddChildExtra(TKCE4NormPriceInfo &priceInfo, TKCE4NormPriceInfo &childInfo,
                                                    double quantity)
{
    TKCE4NormAmountFunc::AddChildExtra(priceInfo, childInfo, quantity);
    TKCE4NormPriceInfoWithProvince &info = ProvinceInfo(priceInfo, 816);
    TKCE4NormPriceInfoWithProvince &child = ProvinceInfo(childInfo, 817);
    for (int k = 1; k <= 5; ++k)
        AddToSD(info, 10700 + k, quantity * child.Value(10700 + k));
}

// Locked lines are priced directly as quantity times the resource's province rates, without the
// cost texts. Each product is rounded before it is added, so the figures are sums of rounded line
// amounts. A quantity of 3 at rate 12.5 with cost type 1 adds 37.5 to 10101. Lines without a
// resource are skipped.
void TKCE4NormAmountWithProvinceFunc::CalcLockedAmounts(IKTBRecord *normItem, const TKCE4Records &locked,
                                                        TKCE4NormPriceInfo &priceInfo)
{
    TKCE4NormAmountFunc::CalcLockedAmounts(normItem, locked, priceInfo);
    const int digits = GetNormAmountPrecision(normItem);
    const auto r = [digits](double v) { return RoundValue(digits, 1e-12, v); };
    for (const TIntf<IKTBRecord> &line : locked) {
        TIntf<IKTBRecord> res = TIntf<IKTBRecord>::Adopt(line->recordByPath(QStringLiteral("~ResID")));
        if (!res)
            continue;
        const double q = line->asFloat(QStringLiteral("Quantity"));
        const int k = res->asInteger(QStringLiteral("CostTypeID"));
        const double rate = res->asFloat(QStringLiteral("ProvinceRate"));
        if (k >= 1 && k <= 5) {
            AddToSD(priceInfo, 10100 + k, r(q * rate));
            if (res->asBoolean(QStringLiteral("IsFirstSupplyRes")))
                AddToSD(priceInfo, 10700 + k, r(q * res->asFloat(QStringLiteral("ProvinceOSMRate"))));
            if (res->asBoolean(QStringLiteral("IsFirstSpecifyRes")))
                AddToSD(priceInfo, 10710 + k, r(q * res->asFloat(QStringLiteral("ProvinceOSpecRate"))));
            const double provisional = res->asFloat(QStringLiteral("ProvinceProvisionalRate"));
            // Provisional amounts of the three accepted cost types share the single code 10802, so
            // the split by type is lost here.
            if ((k == 2 || k == 4 || k == 5) && provisional != 0.0)
                AddToSD(priceInfo, 10802, r(q * provisional));
        } else if (k == 6 || k == 7 || k == 13) {
            AddToSD(priceInfo, 10100 + k, r(q * rate));
        }
    }
    // Has to follow the loop, as it replaces the total with the sum of the parts reached by then.
    SetProvinceTotal(priceInfo);
}

// Pairs the amount with the province rate function, whose price and usage objects know the
// province codes.
TKCE4NormRateFunc *TKCE4NormAmountWithProvinceFunc::CreateRateFunc()
{
    return TVastoRefCntIntfObject::New<TKCE4NormRateWithProvinceFunc>();
}

// --- additional costs -------------------------------------------------------------------------

QString TKCE4CalcAddiCostWithProvinceFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算省安装费用");
}

// Sets the three bases from stored province amounts in place of the inherited choice. The option
// table is not consulted, and the other bases stay as the caller passed them.
void TKCE4CalcAddiCostWithProvinceFunc::GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem,
                                                       IKTBTable *)
{
    base.LaborAmount = normItem->asFloat(QStringLiteral("NormProvinceLaborAmount"));
    base.MaterialAmount = normItem->asFloat(QStringLiteral("NormProvinceMaterialAmount"));
    base.MachineAmount = normItem->asFloat(QStringLiteral("NormProvinceMachineAmount"));
}

QString TKCE4GetAddiCostByRuleIDProvinceFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "获得由某条规则产生的省安装费用");
}

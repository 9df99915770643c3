/*
 * Adds three amounts at adjusted budget rates, under codes 11000 to 11002, to the norm price
 * calculation. AfterCalcUsage works them out for one line and appends them to its items. The usage
 * and price info classes keep them in slots of their own, and AddUsageAmount adds them from one to
 * the other; other codes go to the base classes. A separate function sums the products of two
 * lists, with a fallback for zero factors.
 */
#include "functions/kce4chongqingfunctions.h"
#include "kfiguretext.h"
#include "kdecimalsum.h"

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

template <class T>
TIntf<T> OwnCQ(T *p)
{
    return TIntf<T>::Adopt(p);
}

const int32_t kCQFirstCode = 11000;

// Maps the three consecutive codes to array slots, so 11002 gives 2. Any other code gives -1,
// which callers take as the sign to use the base class.
int SlotCQ(int32_t code)
{
    return code >= kCQFirstCode && code <= kCQFirstCode + 2 ? int(code - kCQFirstCode) : -1;
}

// Appends to the codes already present and sorts the whole list, so it ends up ascending wherever
// the base codes lie.
void WithAdjustedCodes(TKCE4Codes &codes)
{
    for (int32_t i = 0; i < 3; ++i)
        codes.push_back(kCQFirstCode + i);
    std::sort(codes.begin(), codes.end());
}

bool HasFieldCQ(IKTBRecord *record, const QString &name)
{
    TIntf<IKTBTable> table = TableOf(record);
    return FieldIndexOf(table.get(), name) >= 0;
}

// Returns null when the parameter holds no list data; ValuesCQ turns that into an empty vector.
TIntf<IKXPListData> ListOfCQ(IKXPNodeList *params, int index)
{
    TIntf<IKXPData> data = OwnCQ(ParamNode(params, index)->data());
    void *list = nullptr;
    if (!data || data->QueryInterface(IID_IKXPListData, &list) != S_OK)
        return TIntf<IKXPListData>();
    return OwnCQ(static_cast<IKXPListData *>(list));
}

std::vector<double> ValuesCQ(const TIntf<IKXPListData> &list)
{
    std::vector<double> values;
    for (int32_t i = 0, n = list ? list->count() : 0; i < n; ++i)
        values.push_back(list->floatValues(i));
    return values;
}

// The amounts of one line at adjusted budget rates.
class TChongqingLine {
public:
    // Both records are kept as plain pointers, so the caller must hold them for as long as the
    // line is used.
    TChongqingLine(IKTBRecord *detail, IKTBRecord *resource) : D(detail), R(resource)
    {
        Model = ModelOf(detail);
        Digits = GetModelParamInt(Model.get(), QStringLiteral("prcUsageAmount"), 2);
    }

    double LabourAmount() const
    {
        if (R->asInteger(QStringLiteral("CostTypeID")) != 1)
            return 0.0;
        return Amount(ReferencedAdjustedRate());
    }

    // Labour needs cost type 1 and machine cost type 3, so at most one of the two amounts of a
    // line differs from 0. With allComponents false, components not measured in man-days are left
    // out.
    double MachineAmount(bool allComponents) const
    {
        if (R->asInteger(QStringLiteral("CostTypeID")) != 3)
            return 0.0;
        return Amount(AdjustedMachineRate(allComponents));
    }

private:
    double Amount(double rate) const
    {
        const double usage = D->asFloat(QStringLiteral("Usage"));
        TIntf<IKTBTable> lines = TableOf(D);
        // What counts is whether "BudgetBaseQuantity" has an expression, not what its value is.
        // Usage 0.5 at rate 120 with a base of 10 gives 600 with an expression and 60 without.
        // Rounding comes last, after all factors.
        const int base = FieldIndexOf(lines.get(), QStringLiteral("BudgetBaseQuantity"));
        if (base >= 0 && !D->expressionOf(base).isEmpty())
            return RoundValue(Digits, 1e-12, usage * rate * D->asFloatOf(base));
        return RoundValue(Digits, 1e-12, usage * rate);
    }

    // The "AdjustBudgetRate" of the resource the line's "ResID" refers to.
    double ReferencedAdjustedRate() const
    {
        TIntf<IKTBTable> lines = TableOf(D);
        TIntf<IKTBRecord> res = RefRecordOf(D, FieldIndexOf(lines.get(), QStringLiteral("ResID")));
        // A line whose "ResID" leads to no resource gets rate 0, and so amount 0.
        return res ? res->asFloat(QStringLiteral("AdjustBudgetRate")) : 0.0;
    }

    static bool IsManDay(const QString &unit) { return unit.compare(QStringLiteral("工日"), Qt::CaseInsensitive) == 0; }

    // The rate comes from one of three places: the referenced resource when there is no detail,
    // the stored "BudgetRate" when the detail is not summed, or the sum over the components.
    double AdjustedMachineRate(bool allComponents) const
    {
        const QString hasDetail = QStringLiteral("HasDetail");
        if (!HasFieldCQ(R, hasDetail) || !R->asBoolean(hasDetail)) {
            // Without a detail the resource counts as a single component: its full rate, or 0 if
            // only man-days are wanted and its unit is another.
            if (allComponents || IsManDay(R->asString(QStringLiteral("Unit"))))
                return ReferencedAdjustedRate();
            return 0.0;
        }
        const QString bySum = QStringLiteral("RateBySum");
        // The stored rate is not split by component, so allComponents has no effect here and both
        // machine amounts come out equal.
        if (!HasFieldCQ(R, bySum) || !R->asBoolean(bySum))
            return R->asFloat(QStringLiteral("BudgetRate"));
        TIntf<IKTBTable> mix = ProjectTable(Model.get(), QStringLiteral("MixResLMMDetail"));
        if (!mix)
            VastoAssertionFailure("KCE4CustomFunctions_Chongqing", 259);
        // The components are the mix lines whose "MasterResID" is this resource's ID.
        TIntf<IKTBRecordList> lines =
            OwnCQ(mix->createRecordList(QStringLiteral("MasterResID=%1").arg(R->id()), nullptr));
        const int resIdx = FieldIndexOf(mix.get(), QStringLiteral("ResID"));
        FigureTotal sum;
        for (int32_t i = 0, n = lines ? lines->count() : 0; i < n; ++i) {
            TIntf<IKTBRecord> line = OwnCQ(lines->records(i));
            TIntf<IKTBRecord> component = RefRecordOf(line.get(), resIdx);
            if (!component)
                continue;
            // Each product is rounded before it is added, and the sum is rounded again with its
            // own precision. With two digits in both, 0.333 man-days at 100.5 give 33.47 and 0.2
            // of another unit at 50 gives 10.00: the rate is 43.47 for all components and 33.47
            // for man-days only.
            if (allComponents || IsManDay(component->asString(QStringLiteral("Unit"))))
                sum += RoundValue(Digits, 1e-12,
                                  line->asFloat(QStringLiteral("Usage")) * component->asFloat(QStringLiteral("AdjustBudgetRate")));
        }
        return RoundValue(GetModelParamInt(Model.get(), QStringLiteral("prcMixResRate"), 2), 1e-12, sum.value());
    }

    IKTBRecord *D;
    IKTBRecord *R;
    TIntf<IKTBModel> Model;
    int Digits = 2;
};

} // namespace

// Pairs without a partner in the other list are dropped, and each product is rounded while the
// total is not. With first {2, 3}, second {5, 0}, fallback {9, 113}, precision 2 and divisor 1.13,
// the second factor 0 becomes 113 / 1.13 = 100, so the result is 10 + 300 = 310.
double ChongqingSumProduct(const std::vector<double> &first, const std::vector<double> &second,
                           const std::vector<double> &fallback, int precision, double divisor)
{
    const size_t n = std::min(first.size(), second.size());
    FigureTotal sum;
    for (size_t i = 0; i < n; ++i) {
        double b = second[i];
        // Only fallback items that exist, and never a division by zero.
        if (b == 0.0 && i < fallback.size() && divisor != 0.0)
            b = fallback[i] / divisor;
        sum += RoundValue(precision, 1e-12, first[i] * b);
    }
    return sum.value();
}

// --- info objects -----------------------------------------------------------------------------

void TKCE4NormPriceInfoForChongqing::GetCodes(TKCE4Codes &codes) const
{
    // The base goes first, since the helper extends and sorts whatever list it is given.
    TKCE4NormPriceInfo::GetCodes(codes);
    WithAdjustedCodes(codes);
}

double *TKCE4NormPriceInfoForChongqing::ValuePtr(int32_t code)
{
    // The pointer leads into this object, so callers can add to the value in place but must not
    // keep it longer than the object.
    const int slot = SlotCQ(code);
    return slot >= 0 ? &m_adjusted[slot] : TKCE4NormPriceInfo::ValuePtr(code);
}

void TKCE4LMMUsageInfoForChongqing::SetValue(const TCostItem &item)
{
    const int slot = SlotCQ(item.ID);
    if (slot >= 0)
        m_adjusted[slot] = item.Value;
    else
        TKCE4LMMUsageInfo::SetValue(item);
}

void TKCE4LMMUsageInfoForChongqing::GetCodes(TKCE4Codes &codes) const
{
    TKCE4LMMUsageInfo::GetCodes(codes);
    WithAdjustedCodes(codes);
}

double TKCE4LMMUsageInfoForChongqing::Value(int32_t code) const
{
    const int slot = SlotCQ(code);
    return slot >= 0 ? m_adjusted[slot] : TKCE4LMMUsageInfo::Value(code);
}

// --- functions --------------------------------------------------------------------------------

QString TKCE4NormRateFuncForChongqing::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目单价(含甲供市场价、预算价)");
}

std::unique_ptr<TKCE4NormPriceInfo> TKCE4NormRateFuncForChongqing::CreatePriceInfo(const QByteArray &arrayText)
{
    // Creating the derived type gives the price info slots for the adjusted codes, which
    // AddUsageAmount needs to find through ValuePtr.
    return TKCE4NormPriceInfo::Create<TKCE4NormPriceInfoForChongqing>(arrayText);
}

std::unique_ptr<TKCE4LMMUsageInfo> TKCE4NormRateFuncForChongqing::CreateUsageInfo(IKTBRecord *detail, int usageIdx,
                                                                                 int usageAmountArrayIdx, int resIDIdx,
                                                                                 int costTypeIdx, int unitIdx)
{
    return TKCE4LMMUsageInfo::Create<TKCE4LMMUsageInfoForChongqing>(detail, usageIdx, usageAmountArrayIdx, resIDIdx,
                                                                    costTypeIdx, unitIdx);
}

void TKCE4NormRateFuncForChongqing::AddUsageAmount(int32_t code, TKCE4NormPriceInfo &priceInfo,
                                                   const TKCE4LMMUsageInfo &usageInfo, bool estiByMarketRate)
{
    // Adjusted amounts are added as they are, whatever estiByMarketRate says. The return stands
    // outside the pointer test, so these codes never reach the base method.
    if (SlotCQ(code) >= 0) {
        if (double *p = priceInfo.ValuePtr(code))
            *p = heldSum(*p, usageInfo.Value(code));
        return;
    }
    TKCE4NormRateFunc::AddUsageAmount(code, priceInfo, usageInfo, estiByMarketRate);
}

QString TKCE4NormAmountFuncForChongqing::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算重庆子目合价");
}

QString TKCE4LMMUsageAmountFuncForChongqing::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算重庆含量金额数组");
}

void TKCE4LMMUsageAmountFuncForChongqing::AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource,
                                                         bool estiByMarketRate, int digits, TCostItemArr &items)
{
    TKCE4LMMUsageAmountFunc::AfterCalcUsage(detail, resource, estiByMarketRate, digits, items);
    const QString adjusted = QStringLiteral("AdjustBudgetRate");
    // A resource without the column, or with a rate that is not above 0, gets none of the three
    // items. The test uses the resource's own rate, even for a machine whose rate is then summed
    // from components.
    if (!HasFieldCQ(resource, adjusted) || !(resource->asFloat(adjusted) > 0.0))
        return;
    const TChongqingLine line(detail, resource);
    // All three are appended, zeros included: a labour line with usage 2 at rate 130 and no base
    // expression gives 260, 0 and 0. The literal codes must match those SlotCQ accepts.
    items.push_back({11000, line.LabourAmount()});
    items.push_back({11001, line.MachineAmount(false)});
    items.push_back({11002, line.MachineAmount(true)});
}

QString TKCE4SumProductFuncChongqing::GetDescription()
{
    return QCoreApplication::translate("KCE4", "乘积后累加");
}

void TKCE4SumProductFuncChongqing::DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    if (count < 5) {
        result->setAsFloat(0.0);
        return;
    }
    // A parameter that is no list arrives as an empty vector: in the first two places this makes
    // the result 0, in the third it only means that zero factors stay zero.
    const std::vector<double> first = ValuesCQ(ListOfCQ(params, 0));
    const std::vector<double> second = ValuesCQ(ListOfCQ(params, 1));
    const std::vector<double> fallback = ValuesCQ(ListOfCQ(params, 2));
    const int precision = ParamNode(params, 3)->asInteger();
    const double divisor = ParamNode(params, 4)->asFloat();
    result->setAsFloat(ChongqingSumProduct(first, second, fallback, precision, divisor));
}

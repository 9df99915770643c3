/*
 * Adds two price differences, for installation and machine cost lines, under codes 10100 and
 * 10200. A line is recognised by the expression text of its budget base quantity, not by its
 * value; the market counterpart is then evaluated on the same line and the difference is
 * multiplied by the usage. The usage function stores both figures in the line's cost text, and the
 * rate function sums them into the norm item through the two info classes. The additional-cost
 * function here takes its bases from the market amounts.
 */
#include "functions/kce4shanxifunctions.h"
#include "kfiguretext.h"
#include "kdecimalsum.h"

#include "ktbfieldinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "kxpinterfaces.h"
#include "model/kce4recordaccess.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

// The whole expression must equal one of these names, apart from upper and lower case.
const char *const kInstallationNames[] = {"AZFY_RGF", "AZFY_CLF", "AZFY_JXF"};
// Compared with the expression after its first three characters are dropped.
const char *const kMachineNames[] = {"JXJS_RG", "JXJS_ZSRG", "JXJS_ZJF", "JXJS_JX", "JXJS_DZJX", "JXJS_FDZJX"};

// Returns the spelling of the table rather than that of the text, so the market name built from it
// has a fixed form. The pointer refers to a string literal and stays valid; null means no match.
template <size_t N>
const char *MatchingName(const char *const (&names)[N], const QString &text)
{
    for (const char *name : names)
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return name;
    return nullptr;
}

// Evaluated in the record's context through the engine's expression language only.
double EvalOnLine(IKTBRecord *detail, const QString &expression)
{
    TIntf<IKXPData> value = TIntf<IKXPData>::Adopt(detail->evalExpr(expression));
    return value ? value->asFloat() : 0.0;
}

// Puts SCJ_ before the bare name to get the market side: AZFY_RGF is compared with SCJ_AZFY_RGF.
// The own side evaluates the full expression, which for machine lines still has its prefix.
double CounterpartDifference(IKTBRecord *detail, const char *name, const QString &expression)
{
    const double market = EvalOnLine(detail, QStringLiteral("SCJ_%1").arg(QLatin1String(name)));
    const double own = EvalOnLine(detail, expression);
    return figureDifference(market, own) * detail->asFloat(QStringLiteral("Usage"));
}

// Sorts the whole list, inherited codes included, so that the two added codes take their numeric
// place instead of standing at the end.
void SortedWithDifferences(TKCE4Codes &codes)
{
    codes.push_back(10100);
    codes.push_back(10200);
    std::sort(codes.begin(), codes.end());
}

} // namespace

// Reads the formula behind the field, not its result. A line with a plain number, an empty formula
// or a longer formula around the name matches nothing and gives 0.
double ShanXiInstallationDifference(IKTBRecord *detail)
{
    const QString e = detail->expression(QStringLiteral("BudgetBaseQuantity"));
    const char *name = MatchingName(kInstallationNames, e);
    return name ? CounterpartDifference(detail, name, e) : 0.0;
}

double ShanXiMachineDifference(IKTBRecord *detail)
{
    const QString e = detail->expression(QStringLiteral("BudgetBaseQuantity"));
    // Lengths count the text's bytes in the model's 8-bit code page.
    if (CostTextBytes(e).size() < 4)
        return 0.0;
    // The first three characters are skipped without being checked: "XY_JXJS_RG" leaves "JXJS_RG",
    // which matches.
    const char *name = MatchingName(kMachineNames, e.mid(3));
    return name ? CounterpartDifference(detail, name, e) : 0.0;
}

// --- info objects -----------------------------------------------------------------------------

void TKCE4NormPriceInfoForShanXi::GetCodes(TKCE4Codes &codes) const
{
    TKCE4NormPriceInfo::GetCodes(codes);
    SortedWithDifferences(codes);
}

// Code 10100 is the installation difference here but the province total in
// TKCE4NormPriceInfoWithProvince, so cost texts of the two classes must not be mixed.
double *TKCE4NormPriceInfoForShanXi::ValuePtr(int32_t code)
{
    if (code == 10100)
        return &m_installationDifference;
    if (code == 10200)
        return &m_machineDifference;
    return TKCE4NormPriceInfo::ValuePtr(code);
}

// The two differences are overwritten by a later item with the same code; other codes go to the
// base class.
void TKCE4LMMUsageInfoForShanXi::SetValue(const TCostItem &item)
{
    if (item.ID == 10100)
        m_installationDifference = item.Value;
    else if (item.ID == 10200)
        m_machineDifference = item.Value;
    else
        TKCE4LMMUsageInfo::SetValue(item);
}

void TKCE4LMMUsageInfoForShanXi::GetCodes(TKCE4Codes &codes) const
{
    TKCE4LMMUsageInfo::GetCodes(codes);
    SortedWithDifferences(codes);
}

double TKCE4LMMUsageInfoForShanXi::Value(int32_t code) const
{
    if (code == 10100)
        return m_installationDifference;
    if (code == 10200)
        return m_machineDifference;
    return TKCE4LMMUsageInfo::Value(code);
}

// --- functions --------------------------------------------------------------------------------

QString TKCE4LMMUsageAmountFuncForShanXi::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算山西含量金额数组");
}

// Runs the inherited step first, then appends both items even when they are 0, so a line's text
// has them whether or not its expression matched. The digits are not applied to the two
// differences.
void TKCE4LMMUsageAmountFuncForShanXi::AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate,
                                                      int digits, TCostItemArr &items)
{
    TKCE4LMMUsageAmountFunc::AfterCalcUsage(detail, resource, estiByMarketRate, digits, items);
    items.push_back({10100, ShanXiInstallationDifference(detail)});
    items.push_back({10200, ShanXiMachineDifference(detail)});
}

QString TKCE4CalcAddiCostFuncForShanXi::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目市场价安装费用");
}

void TKCE4CalcAddiCostFuncForShanXi::GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem,
                                                    IKTBTable *)
{
    base.LaborAmount = normItem->asFloat(QStringLiteral("NormMarketLaborAmount"));
    base.MaterialAmount = normItem->asFloat(QStringLiteral("NormMarketMaterialAmount"));
    base.MachineAmount = normItem->asFloat(QStringLiteral("NormMarketMachineAmount"));
    const QString equipment = QStringLiteral("NormMarketEquipmentAmount");
    const QString primary = QStringLiteral("NormMarketPrimaryMaterialAmount");
    // The two further bases are taken only as a pair. If the table lacks either field, both keep
    // the values the caller passed in.
    if (FindRecordField(normItem, equipment) && FindRecordField(normItem, primary)) {
        base.EquipmentAmount = normItem->asFloat(equipment);
        base.PrimaryMaterialAmount = normItem->asFloat(primary);
    }
}

QString TKCE4GetAddiCostByRuleIDFuncfForShanXi::GetDescription()
{
    return QCoreApplication::translate("KCE4", "获得由某条规则产生的市场价安装费用");
}

QString TKCE4NormRateForShanXiFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "子目合价(山西)");
}

std::unique_ptr<TKCE4NormPriceInfo> TKCE4NormRateForShanXiFunc::CreatePriceInfo(const QByteArray &arrayText)
{
    return TKCE4NormPriceInfo::Create<TKCE4NormPriceInfoForShanXi>(arrayText);
}

// The line object must know 10100 and 10200, because AddUsageAmount asks it for them by code.
std::unique_ptr<TKCE4LMMUsageInfo> TKCE4NormRateForShanXiFunc::CreateUsageInfo(IKTBRecord *detail, int usageIdx,
                                                                              int usageAmountArrayIdx, int resIDIdx,
                                                                              int costTypeIdx, int unitIdx)
{
    return TKCE4LMMUsageInfo::Create<TKCE4LMMUsageInfoForShanXi>(detail, usageIdx, usageAmountArrayIdx, resIDIdx,
                                                                 costTypeIdx, unitIdx);
}

// Both differences are summed over the lines whatever their cost type and the market flag: lines
// with 1.5 and 2.25 give 3.75. The return keeps these codes away from the inherited handling.
void TKCE4NormRateForShanXiFunc::AddUsageAmount(int32_t code, TKCE4NormPriceInfo &priceInfo,
                                                const TKCE4LMMUsageInfo &usageInfo, bool estiByMarketRate)
{
    if (code == 10100 || code == 10200) {
        if (double *p = priceInfo.ValuePtr(code))
            *p = heldSum(*p, usageInfo.Value(code));
        return;
    }
    TKCE4NormRateFunc::AddUsageAmount(code, priceInfo, usageInfo, estiByMarketRate);
}

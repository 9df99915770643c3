/*
 * Provides expression functions that turn matched cost rules into amounts per rule and read those
 * amounts back. For machine balances, one function writes a text of rule and amount pairs for a
 * single norm item, and another adds up one rule's entries over the norm items that the rule's
 * cost attaches to. The budget-price functions keep the inherited calculation and change only the
 * fields it reads. The percent-norm function steps in after the inherited usage calculation and
 * edits its item array in place. In the machine-balance functions, input that is not ready makes
 * the result invalid instead of giving a number.
 */
#include "functions/kce4hebeifunctions.h"
#include "kfiguretext.h"

#include "functions/kce4regionoptions.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4recordaccess.h"
#include "vasto/vastoerror.h"

#include <QCoreApplication>
#include <functional>

namespace {

template <class T>
TIntf<T> OwnHB(T *p)
{
    return TIntf<T>::Adopt(p);
}

// Follows a reference field to the record it points at. The field index is looked up in the
// record's own table, and a null record gives an empty result, so lookups can be chained without a
// test between them.
TIntf<IKTBRecord> RefHB(IKTBRecord *record, const QString &fieldName)
{
    if (!record)
        return TIntf<IKTBRecord>();
    TIntf<IKTBTable> table = TableOf(record);
    return RefRecordOf(record, FieldIndexOf(table.get(), fieldName));
}

bool HasFieldHB(IKTBRecord *record, const QString &name)
{
    return bool(FindRecordField(record, name));
}

// Searches from the back, so the last of several items with the same ID wins: for IDs 100, 200,
// 100 a search for 100 gives 2. Returns -1 when the ID is absent. The index is compared before it
// is decremented, so the unsigned counter still visits 0 and then stops.
int LastItemIndexHB(const TCostItemArr &items, int32_t id)
{
    for (size_t i = items.size(); i-- > 0;)
        if (items[i].ID == id)
            return int(i);
    return -1;
}

bool IsExcludedDBItem(int id)
{
    return id >= 2210 && id <= 2213;
}

// Whether the percent norm follows the organized-measure option; when it does, flag takes that
// option's value.
bool PercentNormTest(IKTBRecord *detail, bool &flag)
{
    TIntf<IKTBRecord> normItem = OwnHB(detail->recordByPath(QStringLiteral("~NormItemID")));
    TIntf<IKTBField> byMarket = DbOptionField(detail, QStringLiteral("OrgMeasureEstiByMarketRate"));
    const QString filterType = QStringLiteral("OrganizeMeasureFilterType");
    // On this exit flag keeps whatever the caller put into it.
    if (!normItem || !byMarket || !HasFieldHB(normItem.get(), filterType))
        return false;
    // From here on the answer can only change from true to false; each later test runs only while
    // it is still true.
    bool answer = normItem->asInteger(filterType) > 0;
    TIntf<IKTBModel> model = ModelOf(detail);
    // Wrapped in a lambda so that DBItemID is read only when one of the exclusions below is
    // reached.
    const auto dbItem = [&] { return normItem->asInteger(QStringLiteral("DBItemID")); };
    if (answer && !BusinessOptionTrueOrAbsent(model.get(), QStringLiteral("IsUpdateBefore1820"))) {
        TIntf<IKTBField> trade = DbOptionField(detail, QStringLiteral("TradeTypeID"));
        // With trade type 2, item 2211 turns the answer to false while item 2214 leaves it true.
        if (trade && trade->asInteger() == 2)
            answer = !IsExcludedDBItem(dbItem());
    }
    if (answer && !BusinessOptionTrueOrAbsent(model.get(), QStringLiteral("IsUpdateAfter1820AndBefore4648")) &&
        normItem->asInteger(QStringLiteral("DBID")) == 954)
        answer = !IsExcludedDBItem(dbItem());
    // flag is written only together with a true answer, so a caller may preload it with a default.
    if (answer)
        flag = byMarket->asBoolean();
    return answer;
}

// Throws before dividing, because a plain double division by zero would normally yield NaN or
// infinity and carry on. 0/0 gets the first message, 5/0 the second.
double CheckedRatio(double numerator, double denominator)
{
    if (denominator == 0.0)
        throw EVastoError(numerator == 0.0 ? QStringLiteral("Invalid floating point operation")
                                           : QStringLiteral("Floating point division by zero"));
    return numerator / denominator;
}

// A missing record or a table without the field counts as not zero, so norm items without a bill
// item are not dropped by this test.
bool QuantityIsZeroOf(IKTBRecord *bq)
{
    const QString name = QStringLiteral("QuantityIsZero");
    return bq && HasFieldHB(bq, name) && bq->asBoolean(name);
}

} // namespace

double MachineAdjustBalanceOf(const TKCE4AddiCostRule &rule, double x)
{
    // Type 1 applies the ratio to the base and then takes the machine share of the three percents.
    // With x = 1000, ratio 10 and percents 20, 30 and 50, a is 100 and the result is 50 * 100 /
    // 100 = 50.
    if (rule.CostRuleType == 1) {
        const int t = rule.BaseAmountTypeID;
        // Any other base type gives a base of 0. The division still runs, so percents that sum to
        // 0 raise the error even then.
        const double base = t == 3 || t == 13 || t == 23 || t == 123 || t == 12345 ? x : 0.0;
        // A null ratio passes the base through unchanged, while a stored ratio of 0 makes the
        // amount 0.
        const double a = rule.RatioIsNull ? base : base * rule.CostRatio / 100;
        return CheckedRatio(rule.MachinePercent * a, figureTotal(rule.LaborPercent, rule.MaterialPercent, rule.MachinePercent));
    }
    // Type 2 takes the machine percent straight from x and ignores ratio, base type and the other
    // percents: 5 percent of 1000 is 50.
    if (rule.CostRuleType == 2)
        return rule.MachinePercent * x / 100;
    return 0.0;
}

// --- budget-price installation costs ----------------------------------------------------------

QString TKCE4CalcAddiCostByBudgetRateFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算预算价安装费用");
}

// Only the source of the three base amounts differs from the inherited calculation. The option
// table is not needed for that, so its parameter stays unnamed.
void TKCE4CalcAddiCostByBudgetRateFunc::GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem,
                                                       IKTBTable *)
{
    base.LaborAmount = normItem->asFloat(QStringLiteral("NormBudgetLaborAmount"));
    base.MaterialAmount = normItem->asFloat(QStringLiteral("NormBudgetMaterialAmount"));
    base.MachineAmount = normItem->asFloat(QStringLiteral("NormBudgetMachineAmount"));
}

QString TKCE4GetBudgetAddiCostByRuleIDFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "获得由某条规则产生的预算价安装费用");
}

// --- percent norms ----------------------------------------------------------------------------

QString TKCE4LMMUsageAmountForPercentNormFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算含量表的含量金额时对于百分比子目时要单独按Option设置");
}

// Items 2000 and 3000 keep the calculated values of 100 and 200, and must be appended before
// either is overwritten. If 100 is 80 and 200 is 95, the array gains 2000 = 80 and 3000 = 95; then
// both originals become 95 when flag is true, or 80 when it is false.
void TKCE4LMMUsageAmountForPercentNormFunc::AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource,
                                                           bool estiByMarketRate, int digits, TCostItemArr &items)
{
    // Positions are kept rather than references, because push_back below may reallocate the array;
    // appending does not shift existing indexes.
    const int i100 = LastItemIndexHB(items, 100);
    const int i200 = LastItemIndexHB(items, 200);
    if (i100 < 0 && i200 < 0)
        return;
    if (i100 >= 0)
        items.push_back({2000, items[size_t(i100)].Value});
    if (i200 < 0)
        return;
    items.push_back({3000, items[size_t(i200)].Value});
    TIntf<IKTBModel> model = ModelOf(detail);
    if (BusinessOptionTrueOrAbsent(model.get(), QStringLiteral("IsUpdateBefore1306")))
        return;
    // The starting value is never used for the choice below: PercentNormTest either replaces it or
    // returns false and ends the method.
    bool flag = estiByMarketRate;
    if (!PercentNormTest(detail, flag))
        return;
    if (flag) {
        if (i100 >= 0)
            items[size_t(i100)].Value = items[size_t(i200)].Value;
        return;
    }
    if (i100 >= 0) {
        items[size_t(i200)].Value = items[size_t(i100)].Value;
        return;
    }
    // Only item 200 exists here, so there is no value to copy and the amount is rebuilt from the
    // usage and the resource's rate.
    const double usage = detail->asFloat(QStringLiteral("Usage"));
    double u = 0.0;
    if (usage != 0.0) {
        const QString base = QStringLiteral("BudgetBaseQuantity");
        TIntf<IKTBTable> lines = TableOf(detail);
        const int baseIdx = FieldIndexOf(lines.get(), base);
        // The base quantity counts only if this record has an expression for it. Usage 2, quantity
        // 10 and rate 3 give 60 with an expression and 6 without one.
        u = baseIdx >= 0 && !detail->expressionOf(baseIdx).isEmpty() ? usage * detail->asFloatOf(baseIdx) : usage;
    }
    items[size_t(i200)].Value = RoundValue(digits, 1e-12, u * resource->asFloat(QStringLiteral("MarketRate")));
}

// --- machine adjustment balance ---------------------------------------------------------------

QString TKCE4CalcAddiCostMachineAdjustBalanceFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算安装费用机械调整差值");
}

// The count is tested first, so the parameter checks run only when all three arguments exist.
uint8_t TKCE4CalcAddiCostMachineAdjustBalanceFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count == 3 && ParamKind(params, 0) == ntVariable && ParamKind(params, 1) == ntVariable &&
                   ParamType(params, 1) == edtStringProvider && ParamKind(params, 2) == ntFunction
               ? 1
               : 0;
}

void TKCE4CalcAddiCostMachineAdjustBalanceFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    // The first argument serves to find the norm item: its field leads to the record from which
    // everything else is read.
    TIntf<IKTBField> field = GetParamField(ParamNode(params, 0).get());
    TIntf<IKTBRecord> item = field ? OwnHB(field->record()) : TIntf<IKTBRecord>();
    if (!item || !IsAddiCostEligible(item.get())) {
        result->setIsNull(true);
        return;
    }
    try {
        TKCE4AddiCostRuleIDMatchArray matches;
        TKCE4AddiCostUtils::StrToRuleIDMatches(StoredCostText(item.get(), QStringLiteral("MatchedAddiCostRuleIDs")),
                                               matches);
        const double x = item->asFloat(QStringLiteral("MachineAdjustBalanceAmount"));
        TIntf<IKTBModel> model = ModelOf(item.get());
        TIntf<IKTBTable> rules = ProjectTable(model.get(), QStringLiteral("AddiCostRuleDict"));
        TKCE4AddiCostMachineAdjustBalanceRecArray out;
        for (const TKCE4AddiCostRuleIDMatch &m : matches) {
            // A match with ID -1, or whose rule is not found, still gets an entry with amount 0,
            // so the output has one entry per match in the same order.
            TIntf<IKTBRecord> r = m.RuleID != -1 && rules ? OwnHB(rules->findByID(m.RuleID)) : TIntf<IKTBRecord>();
            double amount = 0.0;
            if (r) {
                TKCE4AddiCostRule rule;
                rule.CostRuleType = r->asInteger(QStringLiteral("CostRuleType"));
                rule.BaseAmountTypeID = r->asInteger(QStringLiteral("BaseAmountTypeID"));
                // Null is carried separately because MachineAdjustBalanceOf treats a null ratio
                // and a ratio of 0 differently.
                rule.RatioIsNull = r->isNull(QStringLiteral("CostRatio"));
                rule.CostRatio = r->asFloat(QStringLiteral("CostRatio"));
                rule.LaborPercent = r->asFloat(QStringLiteral("LaborPercent"));
                rule.MaterialPercent = r->asFloat(QStringLiteral("MaterialPercent"));
                rule.MachinePercent = r->asFloat(QStringLiteral("MachinePercent"));
                amount = MachineAdjustBalanceOf(rule, x);
            }
            out.push_back({m.RuleID, amount});
        }
        result->setAsString(CostTextString(RuleAmountsToStr(out)));
    } catch (const EKCE4InputNotReady &) {
        result->setIsInvalid(true);
    }
}

QString TKCE4GetAddiCostMachineAdjustBalanceByRuleIDFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "获得由某条规则产生的安装费用机械调整差值");
}

uint8_t TKCE4GetAddiCostMachineAdjustBalanceByRuleIDFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count != 3)
        return 0;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t kind = ParamKind(params, i);
        if (kind != ntVariable && kind != ntFunction)
            return 0;
    }
    return 1;
}

// Chooses the norm items by the attach type of the rule's cost and adds up what each has stored
// for the rule. The early returns for a missing record, rule or cost leave the result untouched,
// whereas a valid selection that finds nothing sets 0.
void TKCE4GetAddiCostMachineAdjustBalanceByRuleIDFunc::Execute(int32_t count, IKXPNodeList *params,
                                                                IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    TIntf<IKXPNode> ruleArg = ParamNode(params, 0);
    if (ruleArg->isNull()) {
        result->setAsFloat(0.0);
        return;
    }
    const int32_t ruleID = ruleArg->asInteger();
    TIntf<IKTBField> field = GetParamField(ParamNode(params, 1).get());
    TIntf<IKTBRecord> owner = field ? OwnHB(field->record()) : TIntf<IKTBRecord>();
    if (!owner)
        return;
    TIntf<IKTBModel> model = ModelOf(owner.get());
    TIntf<IKTBTable> normItems = ProjectTable(model.get(), QStringLiteral("FBFX:NormItem"));
    TIntf<IKTBRecord> option = FirstRecord(ProjectTable(model.get(), QStringLiteral("Option")).get());
    const int normAddiFee = option ? TKCE4AddiCostUtils::GetNormAddiFee(option.get()) : 0;
    TIntf<IKTBTable> rules = ProjectTable(model.get(), QStringLiteral("AddiCostRuleDict"));
    TIntf<IKTBRecord> rule =
        rules ? OwnHB(rules->locate(QStringLiteral("AddiCostRuleID"), QVariant(ruleID))) : TIntf<IKTBRecord>();
    if (!rule || !normItems)
        return;
    TIntf<IKTBRecord> source = OwnHB(field->masterRecord());
    TIntf<IKTBRecord> target;
    // The choice depends on which field exists, not on whether it is filled: an empty BQItemID
    // does not fall back to the title.
    if (source && HasFieldHB(source.get(), QStringLiteral("BQItemID")))
        target = RefHB(source.get(), QStringLiteral("BQItemID"));
    else if (source && HasFieldHB(source.get(), QStringLiteral("NormItemTitleID")))
        target = RefHB(source.get(), QStringLiteral("NormItemTitleID"));
    TIntf<IKTBRecord> cost = RefHB(rule.get(), QStringLiteral("AddiCostID"));
    if (!cost)
        return;
    const QString stored = QStringLiteral("AddiCostMachineAdjustBalance");
    FigureTotal sum;
    const auto add = [&](IKTBRecord *item) {
        if (IsAddiCostEligible(item))
            sum += RuleAmountOf(StoredCostText(item, stored), ruleID);
    };
    // Sums the whole project except items whose bill item is marked as having zero quantity.
    const auto addAll = [&] {
        const int bqField = FieldIndexOf(normItems.get(), QStringLiteral("BQItemID"));
        for (int i = 0, n = normItems->recordCount(); i < n; ++i) {
            TIntf<IKTBRecord> item = OwnHB(normItems->records(i));
            if (bqField >= 0 && QuantityIsZeroOf(RefRecordOf(item.get(), bqField).get()))
                continue;
            add(item.get());
        }
    };
    try {
        switch (cost->asInteger(QStringLiteral("AttachType"))) {
        case 0:
            // Style 0 sums the norm items under the target, style 1 every norm item of the
            // project, including those with a zero-quantity bill item. Without a target the sum
            // stays 0.
            if (target && normAddiFee == 0) {
                TIntf<IKTBTable> table = TableOf(target.get());
                const QString key = table->fullName() == QLatin1String("FBFX:BQItem") ? QStringLiteral("BQItemID")
                                                                                      : QStringLiteral("NormItemTitleID");
                for (const TIntf<IKTBRecord> &item : RecordsWhere(normItems.get(), key, QVariant(target->id())))
                    add(item.get());
            } else if (target && normAddiFee == 1) {
                for (int i = 0, n = normItems->recordCount(); i < n; ++i)
                    add(OwnHB(normItems->records(i)).get());
            }
            break;
        case 1:
            if (option && TKCE4AddiCostUtils::GetBQAddiCostStyle(option.get()) == 2) {
                addAll();
            } else if (target && HasFieldHB(target.get(), QStringLiteral("BQItemTitleID")) &&
                       !QuantityIsZeroOf(target.get())) {
                // Widens the sum to all bill items sharing the target's title: if bill items 8 and
                // 9 stand under it, the norm items of both are added.
                TIntf<IKTBRecord> title = RefHB(target.get(), QStringLiteral("BQItemTitleID"));
                TIntf<IKTBTable> bqItems = TableOf(target.get());
                if (title)
                    for (const TIntf<IKTBRecord> &bq :
                         RecordsWhere(bqItems.get(), QStringLiteral("BQItemTitleID"), QVariant(title->id())))
                        for (const TIntf<IKTBRecord> &item :
                             RecordsWhere(normItems.get(), QStringLiteral("BQItemID"), QVariant(bq->id())))
                            add(item.get());
            }
            break;
        case 2: addAll(); break;
        default: return;
        }
        result->setAsFloat(sum.value());
    } catch (const EKCE4InputNotReady &) {
        result->setIsInvalid(true);
    }
}

/*
 * Calculates additional-cost figures for norm items and a usage amount. The calculating functions
 * turn an item's matched rule IDs into an array with one element per match and return it as packed
 * bytes in text form. The by-ID functions read such texts back from the items' fields and sum one
 * rule's value over the items attached to a record. Writers and readers have to agree on the byte
 * layout and on the rule IDs stored in it. Input that is not ready marks the result invalid
 * instead of raising an error to the caller.
 */
#include "functions/kce4fujiangansufunctions.h"
#include "kfiguretext.h"

#include "functions/kce4zhejiangfunctions.h"
#include "knumeric.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4recordaccess.h"
#include "vasto/vastoclasses.h"

#include <QCoreApplication>
#include <cstring>

namespace {

template <class T>
TIntf<T> OwnFG(T *p)
{
    return TIntf<T>::Adopt(p);
}

// Gives the record that owns the field a parameter refers to, or an empty pointer when the
// parameter is not a field.
TIntf<IKTBRecord> OwnerOfParamFG(IKXPNodeList *params, int index)
{
    TIntf<IKTBField> field = GetParamField(ParamNode(params, index).get());
    return field ? OwnFG(field->record()) : TIntf<IKTBRecord>();
}

TKCE4AddiCostRuleIDMatchArray MatchesOf(IKTBRecord *normItem)
{
    TKCE4AddiCostRuleIDMatchArray matches;
    TKCE4AddiCostUtils::StrToRuleIDMatches(StoredCostText(normItem, QStringLiteral("MatchedAddiCostRuleIDs")),
                                           matches);
    return matches;
}

// The sum by rule of one value of the elements stored in a norm-item field.
template <class ValueOf>
void SumByRule(IKXPNodeList *params, IKXPData *result, ValueOf valueOf)
{
    // The first parameter is used twice: its value is the rule ID to sum, and the record owning
    // its field is where the search for attached items starts.
    const int32_t ruleID = ParamNode(params, 0)->asInteger();
    TIntf<IKTBRecord> owner = OwnerOfParamFG(params, 0);
    if (!owner)
        return;
    try {
        FigureTotal sum;
        // The result is written only when the summation reports success; otherwise it keeps the
        // state it had on entry.
        if (SumAttachedRuleAmounts(owner.get(), ruleID, [&](IKTBRecord *item) { return valueOf(item, ruleID); }, sum))
            result->setAsFloat(sum.value());
    } catch (const EKCE4InputNotReady &) {
        result->setIsInvalid(true);
    }
}

} // namespace

// Packs each element with the rule ID at byte 0 and the two amounts at bytes 8 and 16. The last
// amount ends at byte 24, so the element size must not be smaller than that.
QByteArray MandayMachineMatchesToStr(const TKCE4AddiCostMandayMachineAmountMatchArray &items)
{
    // Filling with zeros gives the unused bytes 4 to 7 a fixed value, so equal arrays always
    // produce equal bytes.
    QByteArray out(int(items.size()) * kMandayMachineMatchSize, '\0');
    char *p = out.data();
    for (const auto &item : items) {
        std::memcpy(p, &item.RuleID, 4);
        std::memcpy(p + 8, &item.MandayAmount, 8);
        std::memcpy(p + 16, &item.MachineAmount, 8);
        p += kMandayMachineMatchSize;
    }
    return out;
}

// Mirrors the packing above, so the offsets must change in both places together. The division
// drops an incomplete element at the end, and an empty text yields an empty array.
void StrToMandayMachineMatches(const QByteArray &text, TKCE4AddiCostMandayMachineAmountMatchArray &items)
{
    items.clear();
    const int n = text.size() / kMandayMachineMatchSize;
    const char *p = text.constData();
    for (int i = 0; i < n; ++i, p += kMandayMachineMatchSize) {
        TKCE4AddiCostMandayMachineAmountMatch item;
        std::memcpy(&item.RuleID, p, 4);
        std::memcpy(&item.MandayAmount, p + 8, 8);
        std::memcpy(&item.MachineAmount, p + 16, 8);
        items.push_back(item);
    }
}

// Quantities are stored in the rule-amount layout, which lets the by-ID function read them with
// the general RuleAmountOf.
QByteArray QuantityMatchesToStr(const TKCE4AddiCostQuantityMatchArray &items)
{
    TKCE4RuleAmountArray same;
    for (const auto &item : items)
        same.push_back({item.RuleID, item.Quantity});
    return RuleAmountsToStr(same);
}

void StrToQuantityMatches(const QByteArray &text, TKCE4AddiCostQuantityMatchArray &items)
{
    TKCE4RuleAmountArray same;
    StrToRuleAmounts(text, same);
    items.clear();
    for (const auto &item : same)
        items.push_back({item.RuleID, item.Value});
}

// Replaces a rule by the one that a special row prescribes for this norm item, and returns the
// given ID wherever a link is absent. If rule 12 is described as "A" and a row for the same DBID
// and DBItemID names "A" with the cost code of rule 40, the result is 40.
int32_t MapSpecialRule(int32_t ruleID, IKTBModel *model, IKTBRecord *normItem)
{
    const QString business = QStringLiteral("BusinessDB");
    TIntf<IKTBTable> dict = OwnFG(model->findTable(business, QStringLiteral("AddiCostRuleDict")));
    if (!dict)
        return ruleID;
    TIntf<IKTBRecord> rule = OwnFG(dict->findByID(ruleID));
    if (!rule || normItem->isNull(QStringLiteral("DBID")))
        return ruleID;
    TIntf<IKTBTable> special = OwnFG(model->findTable(business, QStringLiteral("AddiCostSepcial")));
    if (!special)
        return ruleID;
    // Compared field by field rather than through a filter text, so a quote in the rule's
    // description is matched as it stands.
    const int dbID = normItem->asInteger(QStringLiteral("DBID"));
    const int dbItemID = normItem->asInteger(QStringLiteral("DBItemID"));
    const QString description = rule->asString(QStringLiteral("Description"));
    for (int i = 0, n = special->recordCount(); i < n; ++i) {
        TIntf<IKTBRecord> s = OwnFG(special->records(i));
        if (s->asInteger(QStringLiteral("DBID")) != dbID || s->asInteger(QStringLiteral("DBItemID")) != dbItemID ||
            s->asString(QStringLiteral("RuleName")) != description)
            continue;
        TIntf<IKTBRecord> target =
            OwnFG(dict->locate(QStringLiteral("CostCode"), QVariant(s->asString(QStringLiteral("CostCode")))));
        // The first matching row decides: when its cost code has no rule, the given ID is kept and
        // later rows are not tried.
        return target ? target->id() : ruleID;
    }
    return ruleID;
}

// --- Fujian -------------------------------------------------------------------------------

void TKCE4CalcAddiCostMandayMachineAmountFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    // The inherited calculation runs first; the null, text or invalid state set below then
    // replaces what it left in the result.
    TKCE4CalcAddiCostFunc::Execute(count, params, result);
    TIntf<IKTBRecord> item = OwnerOfParamFG(params, 0);
    // An item that cannot take additional costs gets null, which stays distinct from the text of
    // an item with no matches.
    if (!item || !IsAddiCostEligible(item.get())) {
        result->setIsNull(true);
        return;
    }
    try {
        TIntf<IKTBModel> model = ModelOf(item.get());
        TIntf<IKTBTable> option = ProjectTable(model.get(), QStringLiteral("Option"));
        TIntf<IKTBRecord> first =
            option && option->recordCount() > 0 ? OwnFG(option->records(0)) : TIntf<IKTBRecord>();
        // Without an Option table or a record in it, the budget machine amount is used.
        const bool market = first && first->asBoolean(QStringLiteral("EstiByMarketRate"));
        const QString machine = market ? QStringLiteral("NormMarketMachineAmount") : QStringLiteral("NormBudgetMachineAmount");
        TKCE4AddiCostMandayMachineAmountMatchArray out;
        for (const TKCE4AddiCostRuleIDMatch &m : MatchesOf(item.get())) {
            // An entry of -1 keeps its place with zero amounts, so the output has as many
            // elements, in the same order, as the matched rules.
            if (m.RuleID == -1)
                out.push_back({-1, 0, 0});
            else
                out.push_back({m.RuleID, item->asFloat(QStringLiteral("MandayAmount")), item->asFloat(machine)});
        }
        result->setAsString(CostTextString(MandayMachineMatchesToStr(out)));
    } catch (const EKCE4InputNotReady &) {
        result->setIsInvalid(true);
    }
}

// The rule ID must be a variable, since the owning record is found through its field; the third
// argument is a constant that selects the amount.
uint8_t TKCE4GetAddiCostMandayMachineAmountByIDFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count == 3 && ParamKind(params, 0) == ntVariable && ParamKind(params, 1) == ntFunction &&
                   ParamKind(params, 2) == ntConst
               ? 1
               : 0;
}

void TKCE4GetAddiCostMandayMachineAmountByIDFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    const int part = ParamNode(params, 2)->asInteger();
    const QString field = QStringLiteral("AddiCostMandayMachineAmount");
    SumByRule(params, result, [&](IKTBRecord *item, int32_t ruleID) {
        TKCE4AddiCostMandayMachineAmountMatchArray items;
        StrToMandayMachineMatches(StoredCostText(item, field), items);
        // The first element with the rule decides, and later duplicates are ignored. Part 1
        // returns the manday amount, part 2 the machine amount and any other part 0.
        for (const auto &e : items)
            if (e.RuleID == ruleID)
                return part == 1 ? e.MandayAmount : part == 2 ? e.MachineAmount : 0.0;
        return 0.0;
    });
}

// --- Gansu --------------------------------------------------------------------------------

uint8_t TKCE4CalcAddiCostQuantityFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count == 3 && ParamKind(params, 0) == ntVariable && ParamKind(params, 1) == ntVariable &&
                   ParamType(params, 1) == edtStringProvider && ParamKind(params, 2) == ntFunction
               ? 1
               : 0;
}

void TKCE4CalcAddiCostQuantityFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    TIntf<IKTBRecord> item = OwnerOfParamFG(params, 0);
    if (!item || !IsAddiCostEligible(item.get())) {
        result->setIsNull(true);
        return;
    }
    try {
        TIntf<IKTBModel> model = ModelOf(item.get());
        TKCE4AddiCostQuantityMatchArray out;
        // The mapped ID is stored, so a later lookup has to ask for the mapped rule. The test for
        // -1 uses the ID before mapping, and such an entry gets quantity 0.
        for (const TKCE4AddiCostRuleIDMatch &m : MatchesOf(item.get()))
            out.push_back({MapSpecialRule(m.RuleID, model.get(), item.get()),
                           m.RuleID != -1 ? item->asFloat(QStringLiteral("Quantity")) : 0.0});
        result->setAsString(CostTextString(QuantityMatchesToStr(out)));
    } catch (const EKCE4InputNotReady &) {
        result->setIsInvalid(true);
    }
}

uint8_t TKCE4GetAddiCostQuantityByIDFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    // Further arguments are accepted, but the calculation reads only the first.
    return count >= 2 && ParamKind(params, 0) == ntVariable && ParamKind(params, 1) == ntFunction ? 1 : 0;
}

void TKCE4GetAddiCostQuantityByIDFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    const QString field = QStringLiteral("AddiCostQuantity");
    SumByRule(params, result,
              [&](IKTBRecord *item, int32_t ruleID) { return RuleAmountOf(StoredCostText(item, field), ruleID); });
}

QString TKCE4LMMUsageAmountFunc_GS::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算含量金额_甘肃");
}

// Extends the inherited items with 10001 for resources of cost type 2. That item is appended even
// when the amount is 0, as it is for provisional resources.
void TKCE4LMMUsageAmountFunc_GS::AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate,
                                                int digits, TCostItemArr &items)
{
    TKCE4LMMUsageAmountFunc::AfterCalcUsage(detail, resource, estiByMarketRate, digits, items);
    if (resource->asInteger(QStringLiteral("CostTypeID")) != 2)
        return;
    FigureTotal v;
    if (!resource->asBoolean(QStringLiteral("IsProvisional"))) {
        const double u = detail->asFloat(QStringLiteral("Usage"));
        // A resource rated by sum is priced from its components: rate times component usage times
        // the detail's usage. Components of 10 * 0.5 and 20 * 0.25 with a usage of 4 give 20 + 20
        // = 40.
        if (resource->asBoolean(QStringLiteral("RateBySum"))) {
            TIntf<IKTBModel> model = ModelOf(detail);
            TIntf<IKTBTable> mix = ProjectTable(model.get(), QStringLiteral("MixResLMMDetail"));
            if (!mix)
                VastoAssertionFailure("KCE4CustomFunctions_Gansu", 432);
            const int resIdx = FieldIndexOf(mix.get(), QStringLiteral("ResID"));
            for (const TIntf<IKTBRecord> &s : RecordsWhere(mix.get(), QStringLiteral("MasterResID"), QVariant(resource->id()))) {
                TIntf<IKTBRecord> sr = RefRecordOf(s.get(), resIdx);
                // Provisional components and those with a nonzero Balance are left out one by one;
                // the others still count.
                if (sr && !sr->asBoolean(QStringLiteral("IsProvisional")) && isZero(sr->asFloat(QStringLiteral("Balance"))))
                    v += sr->asFloat(QStringLiteral("BudgetRate")) * s->asFloat(QStringLiteral("Usage")) * u;
            }
        } else if (isZero(resource->asFloat(QStringLiteral("Balance")))) {
            // A resource with its own rate follows the same rule: a nonzero Balance leaves the
            // amount at 0. BudgetRate is used whatever estiByMarketRate says.
            v = FigureTotal(resource->asFloat(QStringLiteral("BudgetRate")) * u);
        }
    }
    // Rounding happens once, on the finished sum, so the rounding errors of single components do
    // not add up.
    items.push_back({10001, RoundValue(digits, 1e-12, v.value())});
}

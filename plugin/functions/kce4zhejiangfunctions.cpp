/*
 * Calculates labour, installation-cost and bid-node figures in which labour may be priced on the
 * other side of the budget/market pair. Line calculation stores both original labour amounts as
 * items 10001 and 10002 before swapping them, and the installation-cost base later reads these
 * back from each line. Hooks whose signatures have no room for the extra arguments get them from
 * thread-local slots that Execute fills for one call, so a hook is meaningful only inside that
 * call. A second path keeps one amount per matched rule as packed binary text and sums it over the
 * norm items attached to a record.
 */
#include "functions/kce4zhejiangfunctions.h"
#include "kfiguretext.h"
#include "kdecimalsum.h"

#include "ktbdatabaseinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4recordaccess.h"

#include <QCoreApplication>
#include <cstring>

namespace {

// Takes over the reference that comes with a raw pointer, so the holder releases it. Use it for
// returned pointers the caller owns, not for borrowed arguments.
template <class T>
TIntf<T> OwnZJ(T *p)
{
    return TIntf<T>::Adopt(p);
}

// Finds the record behind a field argument. The result is null when the argument does not lead to
// a field, so callers test it before use.
TIntf<IKTBRecord> OwnerOfParam(IKXPNodeList *params, int index)
{
    TIntf<IKTBField> field = GetParamField(ParamNode(params, index).get());
    return field ? OwnZJ(field->record()) : TIntf<IKTBRecord>();
}

// Follows a reference field, found by name, to the record it points to.
TIntf<IKTBRecord> RefZJ(IKTBRecord *record, const QString &fieldName)
{
    TIntf<IKTBTable> table = TableOf(record);
    return RefRecordOf(record, FieldIndexOf(table.get(), fieldName));
}

bool HasFieldZJ(IKTBRecord *record, const QString &name)
{
    return bool(FindRecordField(record, name));
}

// The value the last Boolean argument gave, for the hook of the same call on this thread.
thread_local bool tlsLaborAtBudgetPrice = false;
// The options of one additional-cost call, for its base-amount hook.
struct TZhejiangAddiCostCall {
    // Chooses the side whose material, machine, equipment and main-material amounts are loaded;
    // labour may still come from the other side.
    bool OnMarketRate = false;
    bool LaborAtBudgetPrice = false;
    // When true, labour comes from the stored unadjusted figures, whatever LaborAtBudgetPrice
    // says.
    bool UpdatedFromMaintenance = false;
};
// One slot per thread, so calculations running on different threads do not see each other's
// options.
thread_local TZhejiangAddiCostCall tlsAddiCostCall;
// The norm-item field the by-rule sum reads in this call.
thread_local QString tlsAddiCostField;

// Puts a value in a slot for the lifetime of the object and restores the earlier one afterwards,
// also when an exception unwinds the call. A nested call of the same function therefore hands the
// outer call its own options back.
template <class T>
class TScopedValue {
public:
    // The old value is copied in the initializer list, before the body overwrites the slot.
    TScopedValue(T &slot, T value) : m_slot(slot), m_saved(slot) { m_slot = std::move(value); }
    ~TScopedValue() { m_slot = std::move(m_saved); }
    TScopedValue(const TScopedValue &) = delete;
    TScopedValue &operator=(const TScopedValue &) = delete;

private:
    // Held by reference, so the slot must outlive this object.
    T &m_slot;
    T m_saved;
};

// Evaluates in the context of the record; an expression that yields no data object counts as 0.
double EvalFloat(IKTBRecord *record, const QString &expression)
{
    TIntf<IKXPData> value = OwnZJ(record->evalExpr(expression));
    return value ? value->asFloat() : 0.0;
}

} // namespace

// --- per-rule amount arrays ---------------------------------------------------------------

QByteArray RuleAmountsToStr(const TKCE4RuleAmountArray &items)
{
    // The buffer is zero-filled so that bytes 4 to 7 of each record, which are not written below,
    // have a fixed content. Equal arrays thus give equal text.
    QByteArray out(int(items.size()) * kRuleAmountSize, '\0');
    char *p = out.data();
    for (const TKCE4RuleAmount &item : items) {
        // RuleID sits at offset 0 and Value at offset 8, both in the machine's byte order.
        // StrToRuleAmounts relies on the same offsets, so change the two together.
        std::memcpy(p, &item.RuleID, 4);
        std::memcpy(p + 8, &item.Value, 8);
        p += kRuleAmountSize;
    }
    return out;
}

void StrToRuleAmounts(const QByteArray &text, TKCE4RuleAmountArray &items)
{
    items.clear();
    // The division rounds down, so a trailing piece shorter than one record is ignored, and empty
    // text gives an empty array.
    const int n = text.size() / kRuleAmountSize;
    items.reserve(n);
    const char *p = text.constData();
    for (int i = 0; i < n; ++i, p += kRuleAmountSize) {
        TKCE4RuleAmount item;
        std::memcpy(&item.RuleID, p, 4);
        std::memcpy(&item.Value, p + 8, 8);
        items.push_back(item);
    }
}

// The first entry with the ID wins. A rule that is absent and a rule stored with 0 both give 0, so
// the caller cannot tell them apart.
double RuleAmountOf(const QByteArray &text, int32_t ruleID)
{
    TKCE4RuleAmountArray items;
    StrToRuleAmounts(text, items);
    for (const TKCE4RuleAmount &item : items)
        if (item.RuleID == ruleID)
            return item.Value;
    return 0.0;
}

// Returns the first match, or 0 when the ID is missing; AfterCalcUsage relies on that for lines
// lacking item 100 or 200.
double GetCostItemValueByID(const TCostItemArr &items, int32_t id)
{
    for (const TCostItem &item : items)
        if (item.ID == id)
            return item.Value;
    return 0.0;
}

// Changes the first match and adds nothing when the ID is absent, so a line without item 200 does
// not gain one through the labour swap.
void SetCostItemValueByID(TCostItemArr &items, int32_t id, double value)
{
    for (TCostItem &item : items)
        if (item.ID == id) {
            item.Value = value;
            return;
        }
}

// --- additional costs on unadjusted labour -----------------------------------------------

void TKCE4ZhejiangLMMUsageInfo::SetValue(const TCostItem &item)
{
    // Keeps the two extra codes out of the base class. SetValue, GetCodes and Value must agree on
    // them, or a stored figure would be lost on reading or listing.
    if (item.ID == 10001)
        UnadjustedBudgetLaborAmount = item.Value;
    else if (item.ID == 10002)
        UnadjustedMarketLaborAmount = item.Value;
    else
        TKCE4LMMUsageInfo::SetValue(item);
}

void TKCE4ZhejiangLMMUsageInfo::GetCodes(TKCE4Codes &codes) const
{
    TKCE4LMMUsageInfo::GetCodes(codes);
    codes.push_back(10001);
    codes.push_back(10002);
}

double TKCE4ZhejiangLMMUsageInfo::Value(int32_t code) const
{
    if (code == 10001)
        return UnadjustedBudgetLaborAmount;
    if (code == 10002)
        return UnadjustedMarketLaborAmount;
    return TKCE4LMMUsageInfo::Value(code);
}

double UnadjustedLaborBase(IKTBRecord *normItem, bool market)
{
    TIntf<IKTBTable> details = NormDbTable(normItem, NormTablePrefix(normItem), QStringLiteral("LMMDetail"));
    FigureTotal sum;
    if (details) {
        const int usageIdx = FieldIndexOf(details.get(), QStringLiteral("Usage"));
        const int amountsIdx = FieldIndexOf(details.get(), QStringLiteral("UsageAmountArray"));
        const int resIdx = FieldIndexOf(details.get(), QStringLiteral("ResID"));
        // Looked up once, from the first resource found, and reused for the later lines; this
        // relies on all resources coming from the same table.
        int costTypeIdx = -1;
        int unitIdx = -1;
        for (const TIntf<IKTBRecord> &detail :
             RecordsWhere(details.get(), QStringLiteral("NormItemID"), QVariant(normItem->id()))) {
            // A line whose ResID leads to no record contributes nothing.
            TIntf<IKTBRecord> resource = RefRecordOf(detail.get(), resIdx);
            if (!resource)
                continue;
            if (costTypeIdx < 0) {
                TIntf<IKTBTable> resources = TableOf(resource.get());
                costTypeIdx = FieldIndexOf(resources.get(), QStringLiteral("CostTypeID"));
                unitIdx = FieldIndexOf(resources.get(), QStringLiteral("Unit"));
            }
            // Cost type 1 is the one for which AfterCalcUsage writes items 10001 and 10002.
            if (resource->asIntegerOf(costTypeIdx) != 1)
                continue;
            // A fresh object for each line, so a line without these items cannot inherit the
            // figures of the one before.
            TKCE4ZhejiangLMMUsageInfo info;
            info.Load(detail.get(), usageIdx, amountsIdx, resIdx, costTypeIdx, unitIdx);
            sum += market ? info.UnadjustedMarketLaborAmount : info.UnadjustedBudgetLaborAmount;
        }
    }
    const double rate = RoundValue(GetNormRatePrecision(normItem), 1e-12, sum.value());
    return RoundValue(GetNormAmountPrecision(normItem), 1e-12, rate * normItem->asFloat(QStringLiteral("Quantity")));
}

uint8_t TKCE4ZhejiangCalcAddiCostFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count != 5 || ParamKind(params, 0) != ntVariable || ParamKind(params, 1) != ntVariable ||
        ParamType(params, 1) != edtStringProvider || ParamKind(params, 2) != ntFunction)
        return 0;
    // The two flags may be variables of whatever type or other expressions, as long as those are
    // Boolean.
    for (int32_t i = 3; i < 5; ++i)
        if (ParamKind(params, i) != ntVariable && ParamType(params, i) != edtBoolean)
            return 0;
    return 1;
}

void TKCE4ZhejiangCalcAddiCostFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TZhejiangAddiCostCall call;
    // These arguments are evaluated ahead of the base Execute because the options must be complete
    // before the slot is filled.
    for (int32_t i : {0, 3, 4})
        ParamNode(params, i)->calc();
    call.OnMarketRate = ParamNode(params, 3)->asBoolean();
    call.LaborAtBudgetPrice = ParamNode(params, 4)->asBoolean();
    if (TIntf<IKTBRecord> item = OwnerOfParam(params, 0)) {
        TIntf<IKTBModel> model = ModelOf(item.get());
        TIntf<IKTBTable> option = OwnZJ(model->findTable(QStringLiteral("BusinessDB"), QStringLiteral("Option")));
        TIntf<IKTBRecord> first = FirstRecord(option.get());
        const QString updated = QStringLiteral("IsUpdateFromMaintenance");
        // An Option table without a row, or without this column, leaves the flag false.
        call.UpdatedFromMaintenance = first && HasFieldZJ(first.get(), updated) && first->asBoolean(updated);
    }
    // Must be in place before the base Execute, during which GetBaseAmounts reads the slot.
    TScopedValue<TZhejiangAddiCostCall> scope(tlsAddiCostCall, call);
    TKCE4CalcAddiCostFunc::Execute(count, params, result);
}

// Reads the options from the thread's slot, since the signature carries none of them; the option
// table passed in is not used.
void TKCE4ZhejiangCalcAddiCostFunc::GetBaseAmounts(TKCE4AddiCostBaseAmounts &base, IKTBRecord *normItem, IKTBTable *)
{
    const TZhejiangAddiCostCall &call = tlsAddiCostCall;
    if (call.OnMarketRate) {
        // The market side uses budget labour if the flag asks for it and the project is not
        // updated from maintenance. In the other cases it uses the market labour saved under
        // 10002, which the swap in AfterCalcUsage leaves untouched.
        base.LaborAmount = call.LaborAtBudgetPrice && !call.UpdatedFromMaintenance
                               ? normItem->asFloat(QStringLiteral("NormBudgetLaborAmount"))
                               : UnadjustedLaborBase(normItem, true);
        base.MaterialAmount = normItem->asFloat(QStringLiteral("NormMarketMaterialAmount"));
        base.MachineAmount = normItem->asFloat(QStringLiteral("NormMarketMachineAmount"));
        // Equipment and main material are taken by code from NormAmountArray2 through the model's
        // own function; the budget side uses 104 and 105 in the same way.
        base.EquipmentAmount = EvalFloat(normItem, QStringLiteral("KCE4ValueByKey(204, NormAmountArray2)"));
        base.PrimaryMaterialAmount = EvalFloat(normItem, QStringLiteral("KCE4ValueByKey(205, NormAmountArray2)"));
    } else {
        // The mirror image of the market side: with the flag off, the budget side takes market
        // labour, otherwise the saved budget figure of 10001.
        base.LaborAmount = !call.LaborAtBudgetPrice && !call.UpdatedFromMaintenance
                               ? normItem->asFloat(QStringLiteral("NormMarketLaborAmount"))
                               : UnadjustedLaborBase(normItem, false);
        base.MaterialAmount = normItem->asFloat(QStringLiteral("NormBudgetMaterialAmount"));
        base.MachineAmount = normItem->asFloat(QStringLiteral("NormBudgetMachineAmount"));
        base.EquipmentAmount = EvalFloat(normItem, QStringLiteral("KCE4ValueByKey(104, NormAmountArray2)"));
        base.PrimaryMaterialAmount = EvalFloat(normItem, QStringLiteral("KCE4ValueByKey(105, NormAmountArray2)"));
    }
}

// --- additional costs by rule, from a named field -----------------------------------------

uint8_t TKCE4ZhejiangGetAddiCostByRuleIDFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count != 5)
        return 0;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t kind = ParamKind(params, i);
        if (kind != ntVariable && kind != ntFunction)
            return 0;
    }
    return ParamKind(params, 3) == ntConst ? 1 : 0;
}

void TKCE4ZhejiangGetAddiCostByRuleIDFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    // The last argument names the field to read, so it is evaluated before the base Execute asks
    // AddiCostFieldName for it.
    TIntf<IKXPNode> last = ParamNode(params, count - 1);
    last->calc();
    TScopedValue<QString> field(tlsAddiCostField, last->asString());
    TKCE4GetAddiCostByRuleIDFunc::Execute(count, params, result);
}

QString TKCE4ZhejiangGetAddiCostByRuleIDFunc::AddiCostFieldName()
{
    // Returns the name that Execute stored for the running call.
    return tlsAddiCostField;
}

// --- sum by cost type ---------------------------------------------------------------------

QString TKCE4ZhejiangSumAddiCostByTypeFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "按类别汇总AddiCost里面的人工、材料、机械");
}

uint8_t TKCE4ZhejiangSumAddiCostByTypeFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count != 2 || ParamType(params, 0) != edtInteger)
        return 0;
    const uint8_t text = ParamType(params, 1);
    return text == edtString || text == edtStringProvider ? 1 : 0;
}

void TKCE4ZhejiangSumAddiCostByTypeFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    // Runs before the parameter values are read below.
    TKCE4CustomFunc::Execute(count, params, result);
    const int type = ParamNode(params, 0)->asInteger();
    TKCE4AddiCostRecArray recs;
    TKCE4AddiCostUtils::StrToAddiCostRecs(CostTextBytes(ParamNode(params, 1)->asString()), recs);
    FigureTotal sum;
    // Types 1, 2 and 3 pick labour, material and machine; other values add nothing and give 0. For
    // type 1, records with labour of 30 and 12.5 give 42.5.
    for (const TKCE4AddiCostRec &rec : recs)
        switch (type) {
        case 1: sum += rec.LaborAmount; break;
        case 2: sum += rec.MaterialAmount; break;
        case 3: sum += rec.MachineAmount; break;
        default: break;
        }
    result->setAsFloat(sum.value());
}

// --- usage amounts ------------------------------------------------------------------------

uint8_t TKCE4ZhejiangLMMUsageAmountFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    const uint8_t t = ParamType(params, 0);
    return count >= 2 && (t == edtInteger || t == edtIntegerProvider) ? 1 : 0;
}

void TKCE4ZhejiangLMMUsageAmountFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    // The labour flag is the last argument whatever the count, and it is evaluated early so that
    // AfterCalcUsage can find it in the slot.
    TIntf<IKXPNode> last = ParamNode(params, count - 1);
    last->calc();
    TScopedValue<bool> flag(tlsLaborAtBudgetPrice, last->asBoolean());
    TKCE4LMMUsageAmountFunc::Execute(count, params, result);
}

void TKCE4ZhejiangLMMUsageAmountFunc::AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool, int,
                                                     TCostItemArr &items)
{
    if (resource->asInteger(QStringLiteral("CostTypeID")) != 1)
        return;
    // Both originals are read and saved before either is overwritten; otherwise 10001 and 10002
    // would record the swapped price.
    const double budget = GetCostItemValueByID(items, 100);
    const double market = GetCostItemValueByID(items, 200);
    items.push_back({10001, budget});
    items.push_back({10002, market});
    // Market labour takes the budget figure. With a budget of 50 and a market of 80, items 100 and
    // 200 both end at 50, while 10002 still holds 80.
    if (tlsLaborAtBudgetPrice) {
        SetCostItemValueByID(items, 200, budget);
        return;
    }
    TIntf<IKTBModel> model = ModelOf(detail);
    TIntf<IKTBField> esti =
        FindSingleRowField(model.get(), QStringLiteral("BusinessDB"), QStringLiteral("Option"),
                           QStringLiteral("EstiByMarketRate"));
    // With the flag off, budget labour takes the market figure, unless the project estimates by
    // market rate. In the same example items 100 and 200 both become 80. A missing option field
    // counts as false, so the swap happens.
    if (!(esti && esti->asBoolean()))
        SetCostItemValueByID(items, 100, market);
}

// --- bid-node detail ----------------------------------------------------------------------

void TKCE4ZhejaingBidCostDetailFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    // The base result is built first and then patched; for nodes or projects that fail the tests
    // below it stays as it is.
    TKCE4BidCostDetailFunc::Execute(count, params, result);
    TIntf<IKTBRecord> node = OwnerOfParam(params, 1);
    if (!node || node->asInteger(QStringLiteral("NodeType")) != 1)
        return;
    TIntf<IKTBModel> model = ModelOf(node.get());
    TIntf<IKTBTable> option = ProjectTable(model.get(), QStringLiteral("Option"));
    TIntf<IKTBRecord> first = FirstRecord(option.get());
    if (!first || !HasFieldZJ(first.get(), QStringLiteral("BQEstiStyle")) ||
        first->asInteger(QStringLiteral("BQEstiStyle")) != 2)
        return;
    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(CostTextBytes(result->asString()), items);
    // Pairs each cost item ID with the expression evaluated on the node to obtain its value.
    static const struct {
        int32_t id;
        const char *expression;
    } totals[] = {{1, "BuildingAmount"}, {800, "GF"}, {895, "GF3"}, {900, "SJ"}, {1300, "QTXMHJ"}};
    // Items already present are overwritten in place, and the rest are collected here in ascending
    // ID, following the order of totals. A value of 0 is stored like any other.
    TCostItemArr absent;
    for (const auto &t : totals) {
        const double value = EvalFloat(node.get(), QLatin1String(t.expression));
        const int at = TKCE4CostItemArrayUtils::IndexOfCostItem(items, t.id);
        if (at >= 0)
            items[at].Value = value;
        else
            absent.push_back({t.id, value});
    }
    TCostItemArr merged;
    TKCE4CostItemArrayUtils::MergeCostItems(items, absent, merged);
    result->setAsString(CostTextString(TKCE4CostItemArrayUtils::CostItemsToStr(merged)));
}

// --- per-rule stores ----------------------------------------------------------------------

uint8_t TKCE4CalcAddiCostBase::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count == 3 && ParamKind(params, 0) == ntVariable && ParamKind(params, 1) == ntVariable &&
                   ParamType(params, 1) == edtStringProvider && ParamKind(params, 2) == ntFunction
               ? 1
               : 0;
}

void TKCE4CalcAddiCostBase::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    TIntf<IKTBRecord> item = OwnerOfParam(params, 0);
    // An item that cannot carry additional costs gives a null result, which differs from an array
    // holding zeros.
    if (!item || !IsAddiCostEligible(item.get()) || !CanCalcAddiCost(item.get())) {
        result->setIsNull(true);
        return;
    }
    try {
        TKCE4AddiCostRuleIDMatchArray matches;
        TKCE4AddiCostUtils::StrToRuleIDMatches(StoredCostText(item.get(), QStringLiteral("MatchedAddiCostRuleIDs")),
                                               matches);
        TKCE4RuleAmountArray out;
        out.reserve(matches.size());
        // Writes one entry per match, in the same order. Each real rule gets the full amount, not
        // a share, and the ID -1 gets 0: matches 5, -1 and 7 with an amount of 120 give 120, 0 and
        // 120.
        for (const TKCE4AddiCostRuleIDMatch &m : matches)
            out.push_back({m.RuleID, m.RuleID == -1 ? 0.0 : AmountOf(item.get())});
        result->setAsString(CostTextString(MatchArrayToStr(out)));
    } catch (const EKCE4InputNotReady &) {
        // Input that is not ready marks the result invalid instead of null, so it is not mistaken
        // for an item without such costs.
        result->setIsInvalid(true);
    }
}

double TKCE4CalcAddiCostMandayForZhejiangFunc::AmountOf(IKTBRecord *normItem)
{
    return normItem->asFloat(QStringLiteral("MandayAmount"));
}

double TKCE4CalcAddiCostNormAmountForZhejiangFunc::AmountOf(IKTBRecord *normItem)
{
    // Labour and machine make up the amount; material is left out.
    return figureSum(normItem->asFloat(QStringLiteral("NormLaborAmount")), normItem->asFloat(QStringLiteral("NormMachineAmount")));
}

// --- per-rule sum -------------------------------------------------------------------------

uint8_t TKCE4GetAddiCostNormAmountByIDForZhejiangFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count == 2 && ParamKind(params, 0) == ntVariable && ParamKind(params, 1) == ntFunction ? 1 : 0;
}

void TKCE4GetAddiCostNormAmountByIDForZhejiangFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    // The first argument serves twice: its value is the rule, and the record it belongs to decides
    // which norm items are summed.
    const int32_t ruleID = ParamNode(params, 0)->asInteger();
    TIntf<IKTBRecord> owner = OwnerOfParam(params, 0);
    if (!owner)
        return;
    const QString amounts = QStringLiteral("AddiCostNormAmount");
    try {
        FigureTotal sum;
        // The result is written when the lookup succeeds, including a sum of 0 when no item
        // contributes.
        if (SumAttachedRuleAmounts(
                owner.get(), ruleID,
                [&](IKTBRecord *item) { return RuleAmountOf(StoredCostText(item, amounts), ruleID); }, sum))
            result->setAsFloat(sum.value());
    } catch (const EKCE4InputNotReady &) {
        result->setIsInvalid(true);
    }
}

// Adds to sum without resetting it. False means that the rule, its cost, the norm items or a known
// attach type was not found; true with nothing added is a valid zero. Exceptions from valueOf pass
// through to the caller.
bool SumAttachedRuleAmounts(IKTBRecord *owner, int32_t ruleID, const std::function<double(IKTBRecord *)> &valueOf,
                            FigureTotal &sum)
{
    TIntf<IKTBModel> model = ModelOf(owner);
    TIntf<IKTBTable> normItems = ProjectTable(model.get(), QStringLiteral("FBFX:NormItem"));
    TIntf<IKTBTable> rules = ProjectTable(model.get(), QStringLiteral("AddiCostRuleDict"));
    TIntf<IKTBRecord> option = FirstRecord(ProjectTable(model.get(), QStringLiteral("Option")).get());
    // Without an Option row the style is 0, which limits attach type 0 to the items of the
    // attached record.
    const int style = option ? TKCE4AddiCostUtils::GetNormAddiFee(option.get()) : 0;
    TIntf<IKTBRecord> rule =
        rules ? OwnZJ(rules->locate(QStringLiteral("AddiCostRuleID"), QVariant(ruleID))) : TIntf<IKTBRecord>();
    if (!rule || !normItems)
        return false;
    TIntf<IKTBRecord> attached;
    // BQItemID takes precedence; NormItemTitleID is tried when the owner's table has no such
    // column, not when the reference is empty.
    if (HasFieldZJ(owner, QStringLiteral("BQItemID")))
        attached = RefZJ(owner, QStringLiteral("BQItemID"));
    else if (HasFieldZJ(owner, QStringLiteral("NormItemTitleID")))
        attached = RefZJ(owner, QStringLiteral("NormItemTitleID"));
    TIntf<IKTBRecord> cost = RefZJ(rule.get(), QStringLiteral("AddiCostID"));
    if (!cost)
        return false;
    const auto add = [&](IKTBRecord *item) {
        // Eligibility is tested before valueOf, so the stored text of an ineligible item is not
        // read and cannot raise a not-ready exception.
        if (IsAddiCostEligible(item))
            sum += valueOf(item);
    };
    const auto addAll = [&](bool skipZeroQuantity) {
        const int bqField = FieldIndexOf(normItems.get(), QStringLiteral("BQItemID"));
        for (int i = 0, n = normItems->recordCount(); i < n; ++i) {
            TIntf<IKTBRecord> item = OwnZJ(normItems->records(i));
            // Drops an item when its referenced record is flagged QuantityIsZero. An item without
            // that reference, or whose referenced table lacks the flag, is kept.
            if (skipZeroQuantity && bqField >= 0) {
                TIntf<IKTBRecord> bq = RefRecordOf(item.get(), bqField);
                if (bq && HasFieldZJ(bq.get(), QStringLiteral("QuantityIsZero")) &&
                    bq->asBoolean(QStringLiteral("QuantityIsZero")))
                    continue;
            }
            add(item.get());
        }
    };
    switch (cost->asInteger(QStringLiteral("AttachType"))) {
    case 0:
        // Without an attached record there is nothing to key the lookup on: the sum stays 0.
        if (style == 0 && attached) {
            TIntf<IKTBTable> table = TableOf(attached.get());
            // The norm items are filtered by the column that refers to the attached record's
            // table, so the key follows from the table's name.
            const QString key = table->fullName() == QLatin1String("FBFX:BQItem") ? QStringLiteral("BQItemID")
                                                                                  : QStringLiteral("NormItemTitleID");
            for (const TIntf<IKTBRecord> &item : RecordsWhere(normItems.get(), key, QVariant(attached->id())))
                add(item.get());
        } else if (style == 1) {
            // Style 1 spreads over all norm items, here including those under a zero-quantity
            // record.
            addAll(false);
        }
        return true;
    case 1:
    // Attach types 1 and 2 cover the whole project, whatever the style or the attached record, and
    // leave out zero-quantity records.
    case 2: addAll(true); return true;
    default: return false;
    }
}

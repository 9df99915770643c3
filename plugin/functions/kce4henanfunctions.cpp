/*
 * Adds man-day figures for installation cost rules and carries owner-supplied material prices
 * through the norm rate calculation. The man-day functions take a rule ID argument, use the record
 * behind that argument to find the project, and sum over norm items that store amounts per rule.
 * For prices, the rate function creates its own price and usage objects, moves amounts 610 and 620
 * into codes split by cost type, then rounds them and adds the partial records. The inherited code
 * handles every other price code.
 */
#include "functions/kce4henanfunctions.h"
#include "kfiguretext.h"
#include "kdecimalsum.h"

#include "ktbdatabaseinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4recordaccess.h"
#include "vasto/vastoclasses.h"

#include <QCoreApplication>
#include <set>

namespace {

template <class T>
TIntf<T> OwnHN(T *p)
{
    return TIntf<T>::Adopt(p);
}

// Accepts a null record and returns an empty one, which lets a failed lookup pass through to the
// caller's next test.
TIntf<IKTBRecord> RefHN(IKTBRecord *record, const QString &fieldName)
{
    if (!record)
        return TIntf<IKTBRecord>();
    TIntf<IKTBTable> table = TableOf(record);
    return RefRecordOf(record, FieldIndexOf(table.get(), fieldName));
}

// Gives the record that owns the field behind an argument, or an empty one if the argument has no
// field. The same argument thus supplies both a value and its context.
TIntf<IKTBRecord> OwnerOfArgHN(IKXPNodeList *params, int index)
{
    TIntf<IKTBField> field = GetParamField(ParamNode(params, index).get());
    return field ? OwnHN(field->record()) : TIntf<IKTBRecord>();
}

// A code for which the price object has no slot is skipped without an error.
void AddToHN(TKCE4NormPriceInfo &info, int32_t code, double value)
{
    if (double *p = info.ValuePtr(code))
        *p = heldSum(*p, value);
}

// Maps the two code ranges onto one array of ten: 11703 goes to slot 2 and 12703 to slot 7. Any
// other code gives -1, which sends the caller to the inherited lookup.
int OSPriceSlot(int32_t code)
{
    if (code >= 11701 && code <= 11705)
        return code - 11701;
    if (code >= 12701 && code <= 12705)
        return 5 + code - 12701;
    return -1;
}

// Looks the table up in the database that holds the record, which must not be null. A missing
// database gives an empty result.
TIntf<IKTBTable> DbTableHN(IKTBRecord *record, const QString &name)
{
    TIntf<IKTBDatabase> db = OwnHN(TableOf(record)->database());
    return db ? OwnHN(db->findTable(name)) : TIntf<IKTBTable>();
}

} // namespace

// --- info objects -----------------------------------------------------------------------------

void TKCE4NormPriceInfoWithOSPrice::GetCodes(TKCE4Codes &codes) const
{
    // The inherited codes come first, then the ten added here in the same order as their slots. A
    // code listed here needs a slot in ValuePtr as well.
    TKCE4NormPriceInfo::GetCodes(codes);
    for (const int32_t base : {11700, 12700})
        for (int k = 1; k <= 5; ++k)
            codes.push_back(base + k);
}

double *TKCE4NormPriceInfoWithOSPrice::ValuePtr(int32_t code)
{
    // The pointer leads into this object, so it must not outlive it.
    const int slot = OSPriceSlot(code);
    return slot >= 0 ? &m_osPrice[slot] : TKCE4NormPriceInfo::ValuePtr(code);
}

void TKCE4LMMUsageInfoWithOSPrice::SetValue(const TCostItem &item)
{
    // These two codes are kept out of the inherited storage, so Value must intercept the same
    // pair; otherwise a stored amount could not be read back.
    if (item.ID == 610)
        OwnerSuppliedBudgetAmount = item.Value;
    else if (item.ID == 620)
        OwnerSuppliedMarketAmount = item.Value;
    else
        TKCE4LMMUsageInfo::SetValue(item);
}

// The base code list already names 610 and 620; they are not listed a second time, so each
// line's owner-supplied amounts reach the price codes once.
double TKCE4LMMUsageInfoWithOSPrice::Value(int32_t code) const
{
    if (code == 610)
        return OwnerSuppliedBudgetAmount;
    if (code == 620)
        return OwnerSuppliedMarketAmount;
    return TKCE4LMMUsageInfo::Value(code);
}

bool TaxTypeAllowsAddiCost(IKTBRecord *normItem)
{
    const QString taxType = QStringLiteral("TaxType");
    // The field's existence is tested first, so the null test and the read below run only on
    // records that have it.
    if (!FindRecordField(normItem, taxType) || normItem->isNull(taxType))
        return true;
    return normItem->asInteger(taxType) == 0;
}

// --- man-day stores and sums ------------------------------------------------------------------

double TKCE4CalcAddiCostMandayFunc::AmountOf(IKTBRecord *normItem)
{
    return normItem->asFloat(QStringLiteral("NormMandayAmount"));
}

uint8_t TKCE4GetAddiCostMandayByIDFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count == 2 && ParamKind(params, 0) == ntVariable && ParamKind(params, 1) == ntFunction ? 1 : 0;
}

// Sums what the attached norm items have stored for one rule. The result is set only when
// SumAttachedRuleAmounts returns true; otherwise it is left as it was.
void TKCE4GetAddiCostMandayByIDFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    const int32_t ruleID = ParamNode(params, 0)->asInteger();
    TIntf<IKTBRecord> owner = OwnerOfArgHN(params, 0);
    if (!owner)
        return;
    const QString amounts = QStringLiteral("AddiCostManday");
    try {
        FigureTotal sum;
        if (SumAttachedRuleAmounts(
                owner.get(), ruleID,
                [&](IKTBRecord *item) { return RuleAmountOf(StoredCostText(item, amounts), ruleID); }, sum))
            result->setAsFloat(sum.value());
    } catch (const EKCE4InputNotReady &) {
        result->setIsInvalid(true);
    }
}

uint8_t TKCE4GetAddiNormMandayAmoutFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count == 2 && ParamKind(params, 0) == ntVariable && ParamKind(params, 1) == ntFunction ? 1 : 0;
}

// Works in two passes over the norm items that carry the target rule. The first collects the
// lower-priority rules found beside it, the second multiplies the man-days of those rules by their
// usage. If carriers A and B hold 20 and 10 man-days for a lower rule with usage 0.5, the result
// is 10 + 5 = 15.
void TKCE4GetAddiNormMandayAmoutFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    const int32_t ruleID = ParamNode(params, 0)->asInteger();
    TIntf<IKTBRecord> owner = OwnerOfArgHN(params, 0);
    if (!owner)
        return;
    TIntf<IKTBModel> model = ModelOf(owner.get());
    TIntf<IKTBTable> normItems = ProjectTable(model.get(), QStringLiteral("FBFX:NormItem"));
    TIntf<IKTBTable> rules = ProjectTable(model.get(), QStringLiteral("AddiCostRuleDict"));
    TIntf<IKTBRecord> option = FirstRecord(ProjectTable(model.get(), QStringLiteral("Option")).get());
    // A project without an option record is treated as style 0.
    const int style = option ? TKCE4AddiCostUtils::GetNormAddiFee(option.get()) : 0;
    TIntf<IKTBRecord> rule =
        rules ? OwnHN(rules->locate(QStringLiteral("AddiCostRuleID"), QVariant(ruleID))) : TIntf<IKTBRecord>();
    if (!rule || !normItems)
        return;
    TIntf<IKTBRecord> attached;
    // The existing field decides, even if its reference is empty; the title is tried only when
    // there is no BQItemID field.
    if (FindRecordField(owner.get(), QStringLiteral("BQItemID")))
        attached = RefHN(owner.get(), QStringLiteral("BQItemID"));
    else if (FindRecordField(owner.get(), QStringLiteral("NormItemTitleID")))
        attached = RefHN(owner.get(), QStringLiteral("NormItemTitleID"));
    TIntf<IKTBRecord> cost = RefHN(rule.get(), QStringLiteral("AddiCostID"));
    if (!cost)
        return;

    TKCE4Records candidates;
    // Collects every norm item of the project, on request leaving out those whose bill item is
    // marked as zero quantity. Items without a bill item are kept.
    const auto all = [&](bool skipZeroQuantity) {
        const int bqField = FieldIndexOf(normItems.get(), QStringLiteral("BQItemID"));
        for (int i = 0, n = normItems->recordCount(); i < n; ++i) {
            TIntf<IKTBRecord> item = OwnHN(normItems->records(i));
            if (skipZeroQuantity && bqField >= 0) {
                TIntf<IKTBRecord> bq = RefRecordOf(item.get(), bqField);
                if (bq && FindRecordField(bq.get(), QStringLiteral("QuantityIsZero")) &&
                    bq->asBoolean(QStringLiteral("QuantityIsZero")))
                    continue;
            }
            candidates.push_back(item);
        }
    };
    switch (cost->asInteger(QStringLiteral("AttachType"))) {
    case 0:
        // Style 0 is limited to the items under the attached record. With nothing attached, or
        // with a style other than 0 and 1, the candidates stay empty and the result becomes 0.
        if (style == 0 && attached) {
            TIntf<IKTBTable> table = TableOf(attached.get());
            const QString key = table->fullName() == QLatin1String("FBFX:BQItem") ? QStringLiteral("BQItemID")
                                                                                  : QStringLiteral("NormItemTitleID");
            candidates = RecordsWhere(normItems.get(), key, QVariant(attached->id()));
        } else if (style == 1) {
            all(false);
        }
        break;
    case 1:
    case 2: all(true); break;
    // An unknown attach type leaves the result unset rather than 0.
    default: return;
    }

    try {
        const int32_t target = rule->id();
        const int targetPriority = cost->asInteger(QStringLiteral("Priority"));
        const QString mandays = QStringLiteral("AddiCostManday");
        std::set<int32_t> lower;
        std::vector<std::pair<TIntf<IKTBRecord>, TKCE4RuleAmountArray>> carriers;
        for (const TIntf<IKTBRecord> &item : candidates) {
            if (!IsAddiCostEligible(item.get()))
                continue;
            TKCE4RuleAmountArray elements;
            StrToRuleAmounts(StoredCostText(item.get(), mandays), elements);
            // Only an item that has an entry for the target rule is a carrier; the others add
            // neither lower rules nor amounts.
            bool carrier = false;
            for (const TKCE4RuleAmount &e : elements)
                carrier = carrier || e.RuleID == target;
            if (!carrier)
                continue;
            for (const TKCE4RuleAmount &e : elements) {
                if (e.RuleID == target)
                    continue;
                TIntf<IKTBRecord> other = OwnHN(rules->findByID(e.RuleID));
                TIntf<IKTBRecord> otherCost = RefHN(other.get(), QStringLiteral("AddiCostID"));
                // The comparison is strict: for a target of priority 3, a type 2 cost of priority
                // 2 qualifies and one of priority 3 does not. Rules that are not found fall out
                // through the empty cost.
                if (otherCost && TKCE4AddiCostUtils::AddiCostTypeIs2(otherCost.get()) &&
                    otherCost->asInteger(QStringLiteral("Priority")) < targetPriority)
                    lower.insert(e.RuleID);
            }
            // The parsed entries move along with the item, so the second pass need not parse the
            // text again. elements must not be used after this.
            carriers.emplace_back(item, std::move(elements));
        }
        // The lower set is complete before any carrier is summed: a lower rule found on one
        // carrier counts on every carrier.
        FigureTotal sum;
        for (const auto &c : carriers) {
            // These tables come from the carrier's own database, unlike the project tables used
            // for the selection above. A carrier without both of them adds nothing.
            TIntf<IKTBTable> carrierRules = DbTableHN(c.first.get(), QStringLiteral("AddiCostRuleDict"));
            TIntf<IKTBTable> usages = DbTableHN(c.first.get(), QStringLiteral("AddiCostNormMandayUsage"));
            if (!carrierRules || !usages)
                continue;
            for (const TKCE4RuleAmount &e : c.second) {
                if (e.RuleID == -1 || !lower.count(e.RuleID))
                    continue;
                TIntf<IKTBRecord> x = OwnHN(carrierRules->findByID(e.RuleID));
                if (!x)
                    continue;
                // The usage is found through the rule's cost code, not its ID; a code without a
                // usage row contributes nothing.
                TIntf<IKTBRecord> usage =
                    OwnHN(usages->locate(QStringLiteral("Code"), QVariant(x->asString(QStringLiteral("CostCode")))));
                if (usage)
                    sum += RoundValue(4, 1e-12, usage->asFloat(QStringLiteral("NormMandayUsage")) * e.Value);
            }
        }
        result->setAsFloat(sum.value());
    } catch (const EKCE4InputNotReady &) {
        result->setIsInvalid(true);
    }
}

// --- owner-supplied prices --------------------------------------------------------------------

std::unique_ptr<TKCE4NormPriceInfo> TKCE4NormRateWithOSPriceFunc::CreatePriceInfo(const QByteArray &arrayText)
{
    // AfterCalcRate depends on this type and fails its assertion for a price object of any other
    // kind.
    return TKCE4NormPriceInfo::Create<TKCE4NormPriceInfoWithOSPrice>(arrayText);
}

std::unique_ptr<TKCE4LMMUsageInfo> TKCE4NormRateWithOSPriceFunc::CreateUsageInfo(IKTBRecord *detail, int usageIdx,
                                                                                int usageAmountArrayIdx, int resIDIdx,
                                                                                int costTypeIdx, int unitIdx)
{
    // The derived type keeps 610 and 620 in its own members, from which AddUsageAmount then reads
    // them.
    return TKCE4LMMUsageInfo::Create<TKCE4LMMUsageInfoWithOSPrice>(detail, usageIdx, usageAmountArrayIdx, resIDIdx,
                                                                   costTypeIdx, unitIdx);
}

void TKCE4NormRateWithOSPriceFunc::AddUsageAmount(int32_t code, TKCE4NormPriceInfo &priceInfo,
                                                  const TKCE4LMMUsageInfo &usageInfo, bool estiByMarketRate)
{
    const int k = usageInfo.CostTypeID;
    // Moves an owner-supplied amount to the code of its cost type: 610 with type 3 and value 12
    // adds 12 to 11703. Types outside 1 to 5 are dropped, and neither code is passed on to the
    // inherited method.
    if (code == 610 || code == 620) {
        if (k >= 1 && k <= 5)
            AddToHN(priceInfo, (code == 610 ? 11700 : 12700) + k, usageInfo.Value(code));
        return;
    }
    TKCE4NormRateFunc::AddUsageAmount(code, priceInfo, usageInfo, estiByMarketRate);
}

// The order matters: the inherited step runs first, then the sums gathered from the usage lines
// are rounded, and the partial records are added last. Those are therefore added as stored, and
// the total is not rounded again here.
void TKCE4NormRateWithOSPriceFunc::AfterCalcRate(IKTBRecord *normItem, const TKCE4Records &details,
                                                 const TKCE4Records &partials, const TKCE4Records &children,
                                                 bool estiByMarketRate, TKCE4NormPriceInfo &priceInfo)
{
    TKCE4NormRateFunc::AfterCalcRate(normItem, details, partials, children, estiByMarketRate, priceInfo);
    if (!dynamic_cast<TKCE4NormPriceInfoWithOSPrice *>(&priceInfo))
        VastoAssertionFailure("KCE4CustomFunctions_Henan", 891);
    const int digits = GetNormRatePrecision(normItem);
    for (const int32_t base : {11700, 12700})
        for (int k = 1; k <= 5; ++k)
            priceInfo.SetFigure(base + k, RoundValue(digits, 1e-12, priceInfo.Value(base + k)));
    for (const TIntf<IKTBRecord> &partial : partials) {
        TIntf<IKTBRecord> resource = OwnHN(partial->recordByPath(QStringLiteral("~ResID")));
        // A partial without a resource gets type 0 and is skipped by the range test.
        const int k = resource ? resource->asInteger(QStringLiteral("CostTypeID")) : 0;
        if (k < 1 || k > 5)
            continue;
        AddToHN(priceInfo, 11700 + k, partial->asFloat(QStringLiteral("OSMBudgetUsageAmount")));
        AddToHN(priceInfo, 12700 + k, partial->asFloat(QStringLiteral("OSMMarketUsageAmount")));
    }
}

QString TKCE4NormUsageAmountWithOSPriceFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目含量金额(含甲供价格)");
}

std::unique_ptr<TKCE4NormPriceInfo> TKCE4NormUsageAmountWithOSPriceFunc::CreatePriceInfo(const QByteArray &arrayText)
{
    // Uses the same price type as the rate function, so the codes 11701 to 11705 and 12701 to
    // 12705 have slots here too.
    return TKCE4NormPriceInfo::Create<TKCE4NormPriceInfoWithOSPrice>(arrayText);
}

/*
 * Computes a norm item's unit price, content amount and total as coded figures, written out as one
 * text. Execute finds the item's record through the first parameter and passes it to the Calculate
 * of the concrete function. The unit price gathers resource lines, PartialOSM records and the
 * children's stored content amounts; the content amount scales the stored unit figures by Usage.
 * The total scales by Quantity and rebuilds the supply figures, pricing locked lines separately
 * when the model asks for it. The Ex classes keep this flow but spread one resource over several
 * cost parts.
 */
#include "functions/kce4normitemfunctions.h"
#include "kdecimalsum.h"

#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "vasto/vastoerror.h"

#include <QCoreApplication>
#include <set>

namespace {

// Takes over the reference that calls such as findByID, recordByPath and field->record() hand out.
// A pointer that is merely borrowed, like the normItem argument, goes through Share instead.
template <class T>
TIntf<T> OwnNI(T *p)
{
    return TIntf<T>::Adopt(p);
}

const QString kManDay = QStringLiteral("工日");

// The whole text must match. A unit with a number or a blank around the word is not a man-day
// unit, and its usage does not reach figure 901 directly.
bool IsManDayUnit(const QString &unit)
{
    return unit.compare(kManDay, Qt::CaseInsensitive) == 0;
}

// Market rates for the first-supply figures when the supply style says so.
bool SupplyByMarket(int supplyCalcStyle, bool estiByMarketRate)
{
    // Style 1 means market whatever the option says, style 0 follows EstiByMarketRate, and any
    // other style means budget. Style 2 with the option set therefore still gives budget figures.
    return supplyCalcStyle == 1 || (supplyCalcStyle == 0 && estiByMarketRate);
}

// For tables the calculation cannot do without. UnSumLMMDetailDict is optional and is fetched with
// NormDbTable directly, so its callers must cope with a null table.
TIntf<IKTBTable> NeedDbTable(IKTBRecord *normItem, const QString &prefix, const QString &name)
{
    TIntf<IKTBTable> table = NormDbTable(normItem, prefix, name);
    if (!table)
        throw EVastoError(QStringLiteral("the pricing model has no table %1:%2").arg(prefix, name));
    return table;
}

// A code for which the info has no slot is passed over silently. Callers can offer any code, but a
// wrong one loses its amount without an error.
void AddTo(TKCE4NormPriceInfo &info, int32_t code, double value)
{
    if (double *p = info.ValuePtr(code))
        *p = heldSum(*p, value);
}

// 100, 200 and 400 from their parts; 404 and 405 count in 400 only when the model says so.
void CalcTotals(IKTBRecord *normItem, TKCE4NormPriceInfo &info)
{
    // The totals are set and not added to, so this can run again after the parts have changed.
    // Only the listed parts count: with 101 = 10, 102 = 5, 103 = 2, 113 = 1 and 104 = 50, figure
    // 100 becomes 18.
    const auto v = [&info](int32_t code) { return info.Value(code); };
    info.SetFigure(100, decimalTotal(v(101), v(102), v(103), v(113)));
    info.SetFigure(200, decimalTotal(v(201), v(202), v(203), v(213)));
    info.SetFigure(400, decimalTotal(v(401), v(402), v(403)));
    // The extra parts are added to the 400 set just above, so this step must come second. If 401
    // to 403 give 30, with 404 = 4 and 405 = 1, figure 400 ends as 35.
    TIntf<IKTBModel> model = ModelOf(normItem);
    if (BalanceIncludesPE(model.get()))
        info.SetFigure(400, decimalTotal(v(400), v(404), v(405)));
}

QByteArray TextOfRecordField(IKTBRecord *record, const QString &name)
{
    return StoredCostText(record, name);
}

} // namespace

// Walks up the PID chain and throws when an id comes up twice. In such a ring an item's figures
// would depend on themselves, since a parent's unit price is built from its children's content
// amounts. With 5 under 8 and 8 under 5, the walk starts with 5, adds 8, then meets 5 again and
// throws. A null or zero PID, or a parent that is not in the table, ends the walk normally.
void CheckNormItemParents(IKTBRecord *normItem)
{
    TIntf<IKTBTable> table = TableOf(normItem);
    const QString pid = QStringLiteral("PID");
    // A table without the PID field has no hierarchy, so there is nothing to check.
    if (!TableHasField(table.get(), pid))
        return;
    // Starting with the item's own id catches an item that names itself as parent on the first
    // step.
    std::set<int32_t> visited{normItem->id()};
    TIntf<IKTBRecord> current = TIntf<IKTBRecord>::Share(normItem);
    for (;;) {
        if (current->isNull(pid))
            return;
        const int32_t parentID = current->asInteger(pid);
        if (parentID == 0)
            return;
        if (!visited.insert(parentID).second)
            throw EVastoError(QStringLiteral("norm item %1 of %2 is its own ancestor through PID")
                                  .arg(normItem->id())
                                  .arg(table->fullName()));
        TIntf<IKTBRecord> parent = OwnNI(table->findByID(parentID));
        if (!parent)
            return;
        current = parent;
    }
}

// Only the first parameter is judged; further ones are accepted unseen. An integer provider is
// allowed as well as a plain integer.
uint8_t TKCE4NormItemFuncBase::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count < 1)
        return 0;
    const uint8_t t = ParamType(params, 0);
    return t == edtInteger || t == edtIntegerProvider ? 1 : 0;
}

// Ends in one of three ways: the cost text, an empty text when the parameter has no field behind
// it, or an invalid result when an input is not ready. A false return from Calculate and an
// EKCE4InputNotReady both lead to the invalid result.
void TKCE4NormItemFuncBase::Execute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    TIntf<IKXPNode> first = ParamNode(params, 0);
    // The node has to be calculated before its validity and its field are asked for.
    first->calc();
    if (first->isInvalid()) {
        result->setIsInvalid(true);
        return;
    }
    TIntf<IKTBField> field = GetParamField(first.get());
    if (!field) {
        result->setAsString(QString());
        return;
    }
    // The parameter's integer value is never read. It serves to reach the field, and the record
    // owning that field is the norm item.
    TIntf<IKTBRecord> normItem = OwnNI(field->record());
    // Only the not-ready error is turned into a result. Others, such as a missing table or a ring
    // of parents, leave Execute as errors.
    try {
        QByteArray text;
        if (Calculate(normItem.get(), text))
            result->setAsString(CostTextString(text));
        else
            result->setIsInvalid(true);
    } catch (const EKCE4InputNotReady &) {
        result->setIsInvalid(true);
    }
}

std::unique_ptr<TKCE4NormPriceInfo> TKCE4NormItemFuncBase::CreatePriceInfo(const QByteArray &arrayText)
{
    return TKCE4NormPriceInfo::Create<TKCE4NormPriceInfo>(arrayText);
}

std::unique_ptr<TKCE4NormPriceInfo> TKCE4NormItemFuncBase::CreateBeiJing4606PriceInfo(const QByteArray &arrayText)
{
    return TKCE4NormPriceInfo::Create<TKCE4NormPriceInfoForBeiJing4606>(arrayText);
}

// The model decides which info class holds the figures. Going through here, instead of creating an
// info directly, keeps the stored text and the class that reads it in step.
std::unique_ptr<TKCE4NormPriceInfo> TKCE4NormItemFuncBase::PriceInfoOf(IKTBRecord *normItem,
                                                                       const QByteArray &arrayText)
{
    TIntf<IKTBModel> model = ModelOf(normItem);
    return IsBeiJingFrom4606(model.get()) ? CreateBeiJing4606PriceInfo(arrayText) : CreatePriceInfo(arrayText);
}

// --- unit price -------------------------------------------------------------------------------

QString TKCE4NormRateFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目单价");
}

// Works from an empty set of figures and keeps the locked lines in, so the stored unit price
// covers them too. The total function calls CalcPriceInfo itself when it needs them left out.
bool TKCE4NormRateFunc::Calculate(IKTBRecord *normItem, QByteArray &text)
{
    std::unique_ptr<TKCE4NormPriceInfo> info = PriceInfoOf(normItem, QByteArray());
    if (!CalcPriceInfo(normItem, *info, false))
        return false;
    text = info->ToText(GetNormRatePrecision(normItem), GetNormUsagePrecision(normItem),
                        GetProvisionalRatePrecision(normItem), GetBalanceRatePrecision(normItem));
    return true;
}

// Decides how a resource line's stored figures are read; the Ex class supplies another reader. A
// null result tells CalcPriceInfo that the line is not priced yet.
std::unique_ptr<TKCE4LMMUsageInfo> TKCE4NormRateFunc::CreateUsageInfo(IKTBRecord *detail, int usageIdx,
                                                                     int usageAmountArrayIdx, int resIDIdx,
                                                                     int costTypeIdx, int unitIdx)
{
    return TKCE4LMMUsageInfo::Create<TKCE4LMMUsageInfo>(detail, usageIdx, usageAmountArrayIdx, resIDIdx, costTypeIdx,
                                                        unitIdx);
}

// Does nothing here. CalcPriceInfo calls it last, after the totals, so a part changed at this
// point does not reach 100, 200 or 400 unless the totals are set as well.
void TKCE4NormRateFunc::AfterCalcRate(IKTBRecord *, const TKCE4Records &, const TKCE4Records &, const TKCE4Records &,
                                      bool, TKCE4NormPriceInfo &)
{
}

// Turns a line's usage code and its resource's cost type into a price code. Usage code 600 with
// cost type 2 and a value of 12.5 adds 12.5 to 702; usage code 1020 with cost type 1 goes to 1041.
// Combinations without a branch add nothing.
void TKCE4NormRateFunc::AddUsageAmount(int32_t code, TKCE4NormPriceInfo &priceInfo,
                                       const TKCE4LMMUsageInfo &usageInfo, bool)
{
    const int k = usageInfo.CostTypeID;
    const double v = usageInfo.Value(code);
    // Codes 100 and 200 are split over types 1 to 7 and 13, while the balance, supply and specify
    // groups know only types 1 to 5.
    const bool byType = (k >= 1 && k <= 7) || k == 13;
    const bool toFive = k >= 1 && k <= 5;
    switch (code) {
    case 100:
        if (byType)
            AddTo(priceInfo, 100 + k, v);
        break;
    case 200:
        if (byType)
            AddTo(priceInfo, 200 + k, v);
        break;
    case 400:
    case 600:
    case 610:
    case 620:
    case 1000:
    case 1010:
    case 1020:
        if (toFive) {
            // Usage and price codes do not share their numbering, so the base is looked up: 610
            // with cost type 3 lands in 723, not 613.
            static const struct {
                int usage;
                int price;
            } kBases[] = {{400, 400}, {600, 700}, {610, 720}, {620, 740}, {1000, 1000}, {1010, 1020}, {1020, 1040}};
            for (const auto &b : kBases)
                if (b.usage == code)
                    AddTo(priceInfo, b.price + k, v);
        }
        break;
    // Goes to 802 for every cost type, with no split by type.
    case 800:
        AddTo(priceInfo, 802, v);
        break;
    // Counted for cost type 2 alone. Subtracting 900 turns 1022 into 122 and 1023 into 123; the
    // next pair loses 1800 and becomes 222 and 223.
    case 1022:
    case 1023:
        if (k == 2)
            AddTo(priceInfo, code - 900, v);
        break;
    case 2022:
    case 2023:
        if (k == 2)
            AddTo(priceInfo, code - 1800, v);
        break;
    default:
        break;
    }
}

// Keeps three versions of the same supply: 721 to 725 by budget, 741 to 745 by market, and 701 to
// 705 by whichever was chosen. With cost type 2, market 8, budget 6 and byMarket set, 702 gains 8,
// 722 gains 6 and 742 gains 8. A record without a resource, or with a type outside 1 to 5, adds
// nothing.
void TKCE4NormRateFunc::AddPartialOSM(TKCE4NormPriceInfo &priceInfo, IKTBRecord *partialOSM, bool byMarket)
{
    TIntf<IKTBRecord> resource = OwnNI(partialOSM->recordByPath(QStringLiteral("~ResID")));
    if (!resource)
        return;
    const int k = resource->asInteger(QStringLiteral("CostTypeID"));
    if (k < 1 || k > 5)
        return;
    const double market = partialOSM->asFloat(QStringLiteral("OSMMarketUsageAmount"));
    const double budget = partialOSM->asFloat(QStringLiteral("OSMBudgetUsageAmount"));
    AddTo(priceInfo, 700 + k, byMarket ? market : budget);
    AddTo(priceInfo, 720 + k, budget);
    AddTo(priceInfo, 740 + k, market);
}

// Figure 901 holds a quantity of labour and not money, so it takes the line's usage and no rate.
void TKCE4NormRateFunc::AddManDays(TKCE4NormPriceInfo &priceInfo, const TKCE4LMMUsageInfo &usageInfo, IKTBRecord *)
{
    if (usageInfo.CostTypeID == 1 && IsManDayUnit(usageInfo.Unit))
        AddTo(priceInfo, 901, usageInfo.Usage);
}

// Adds up lines, PartialOSM records and children, then rounds, sets the totals and calls the hook.
// It adds to what priceInfo already holds, so callers pass a fresh one. After a false return the
// info may be partly filled and must be dropped.
bool TKCE4NormRateFunc::CalcPriceInfo(IKTBRecord *normItem, TKCE4NormPriceInfo &priceInfo, bool excludeLocked)
{
    CheckNormItemParents(normItem);
    const int32_t id = normItem->id();
    const QString prefix = NormTablePrefix(normItem);
    TIntf<IKTBRecord> option = NormOptionRecord(normItem);
    const bool esti = option->asBoolean(QStringLiteral("EstiByMarketRate"));
    const int supplyStyle = SupplyCalcStyleOf(option.get());

    TIntf<IKTBTable> lmm = NeedDbTable(normItem, prefix, QStringLiteral("LMMDetail"));
    TKCE4Records details = RecordsWhere(lmm.get(), QStringLiteral("NormItemID"), QVariant(id));
    const int usageIdx = FieldIndexOf(lmm.get(), QStringLiteral("Usage"));
    const int arrayIdx = FieldIndexOf(lmm.get(), QStringLiteral("UsageAmountArray"));
    const int resIdx = FieldIndexOf(lmm.get(), QStringLiteral("ResID"));

    TIntf<IKTBTable> unsum = NormDbTable(normItem, prefix, QStringLiteral("UnSumLMMDetailDict"));
    // Stays null when locked lines are to be kept, and the test in the loop below then skips the
    // lookup.
    TIntf<IKTBTable> locked =
        excludeLocked ? NeedDbTable(normItem, prefix, QStringLiteral("LockedLMMDetailDict")) : TIntf<IKTBTable>();
    const bool withUnsum = HasRecords(unsum.get());
    // Runs from the back so that an erase does not shift lines still to be visited. The decrement
    // inside the condition lets the unsigned index stop after 0 without wrapping, and an empty
    // list never enters the loop.
    for (size_t i = details.size(); i-- > 0;) {
        IKTBRecord *line = details[i].get();
        if ((withUnsum && FoundInDict(unsum.get(), line)) || (locked && FoundInDict(locked.get(), line)))
            details.erase(details.begin() + long(i));
    }

    // The resource schema's positions come from the first line that has a resource; a line whose
    // reference leads nowhere has no cost type and is left out.
    int costTypeIdx = -1;
    int unitIdx = -1;
    TKCE4Codes codes;
    for (const TIntf<IKTBRecord> &line : details) {
        TIntf<IKTBRecord> resource = RefRecordOf(line.get(), resIdx);
        if (!resource)
            continue;
        if (costTypeIdx < 0) {
            TIntf<IKTBTable> resources = TableOf(resource.get());
            costTypeIdx = FieldIndexOf(resources.get(), QStringLiteral("CostTypeID"));
            unitIdx = FieldIndexOf(resources.get(), QStringLiteral("Unit"));
        }
        std::unique_ptr<TKCE4LMMUsageInfo> usage =
            CreateUsageInfo(line.get(), usageIdx, arrayIdx, resIdx, costTypeIdx, unitIdx);
        // A line priced after its norm item in this pass: answered, not thrown (a throw costs
        // more than the whole call).
        if (!usage)
            return false;
        // The code list is taken from the first priced line and reused for the rest, so it must
        // not differ from line to line within one item.
        if (codes.empty())
            usage->GetCodes(codes);
        for (const int32_t code : codes)
            AddUsageAmount(code, priceInfo, *usage, esti);
        AddManDays(priceInfo, *usage, line.get());
    }

    TIntf<IKTBTable> partialTable = NeedDbTable(normItem, prefix, QStringLiteral("PartialOSM"));
    const TKCE4Records partials = RecordsWhere(partialTable.get(), QStringLiteral("NormItemID"), QVariant(id));
    const bool byMarket = SupplyByMarket(supplyStyle, esti);
    for (const TIntf<IKTBRecord> &partial : partials)
        AddPartialOSM(priceInfo, partial.get(), byMarket);

    TIntf<IKTBTable> own = TableOf(normItem);
    const TKCE4Records children = RecordsWhere(own.get(), QStringLiteral("PID"), QVariant(id));
    // A child's content amounts are already scaled by its own Usage, so they are added as they
    // are. A child with unit figure 101 = 20 and Usage 0.5 has stored 10, and 10 goes into the
    // parent; multiplying by Usage here would count it twice.
    for (const TIntf<IKTBRecord> &child : children) {
        std::unique_ptr<TKCE4NormPriceInfo> childInfo =
            PriceInfoOf(normItem, TextOfRecordField(child.get(), QStringLiteral("NormUsageAmountArray")));
        priceInfo.Add(*childInfo);
    }

    // Parts are rounded before the totals so that 100 and 200 equal the sum of the rounded parts.
    // At two digits, 1.006 and 2.006 become 1.01 and 2.01 and total 3.02, while rounding the raw
    // sum of 3.012 would give 3.01.
    const int digits = GetNormRatePrecision(normItem);
    for (const int32_t base : {100, 200}) {
        for (const int32_t code : {base + 1, base + 2, base + 3, base + 4, base + 5, base + 6, base + 7, base + 13})
            priceInfo.SetFigure(code, RoundValue(digits, 1e-12, priceInfo.Value(code)));
    }
    // Replaces whatever the children brought into 100, 200 and 400, so their totals are not
    // counted on top of their parts.
    CalcTotals(normItem, priceInfo);
    AfterCalcRate(normItem, details, partials, children, esti, priceInfo);
    return true;
}

// --- content amount ---------------------------------------------------------------------------

QString TKCE4NormUsageAmountFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目含量金额");
}

// Multiplies the stored unit figures by Usage, giving the item's share in one unit of its parent.
// A parent's unit price reads this result, so it has to be ready first.
bool TKCE4NormUsageAmountFunc::Calculate(IKTBRecord *normItem, QByteArray &text)
{
    const double usage = normItem->asFloat(QStringLiteral("Usage"));
    // The unit figures are often not computed yet in a recalculation's first pass: answered here
    // rather than thrown from the read, which costs more than the rest of the call.
    const QString rates = QStringLiteral("NormRateArray");
    if (normItem->isInvalid(rates))
        return false;
    std::unique_ptr<TKCE4NormPriceInfo> info = PriceInfoOf(normItem, TextOfRecordField(normItem, rates));
    info->Scale(usage);
    const int amountDigits = GetUsageAmountPrecision(normItem);
    // The usage precision keeps its own place. The other three places, which the unit price fills
    // with rate, provisional and balance precisions, all take the amount precision here.
    text = info->ToText(amountDigits, GetNormUsagePrecision(normItem), amountDigits, amountDigits);
    return true;
}

// --- total ------------------------------------------------------------------------------------

QString TKCE4NormAmountFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目合价");
}

// Normally the stored unit figures times Quantity. With the locked option on and at least one
// locked line, the unit figures are worked out again without those lines, and each locked line is
// priced by its own quantity. With Quantity 10, unlocked lines worth 3 per unit and a locked line
// of 4 at rate 5, the result is 30 + 20 = 50.
bool TKCE4NormAmountFunc::Calculate(IKTBRecord *normItem, QByteArray &text)
{
    const double quantity = normItem->asFloat(QStringLiteral("Quantity"));
    TIntf<IKTBModel> model = ModelOf(normItem);
    // A model without this option field counts as having the option off.
    TIntf<IKTBField> byLockedField = FindSingleRowField(model.get(), QStringLiteral("BusinessDB"),
                                                        QStringLiteral("CompatibleOption"),
                                                        QStringLiteral("NormAmountByLockedLMMQuantity"));
    const bool byLocked = byLockedField && byLockedField->asBoolean();
    std::unique_ptr<TKCE4NormPriceInfo> info;
    TKCE4Records locked;
    if (byLocked && GetLockedDetails(normItem, locked)) {
        info = PriceInfoOf(normItem, QByteArray());
        // CreateRateFunc decides the variant, so the composite total also gets composite unit
        // figures. The TIntf holds the new object for the rest of this block.
        TIntf<TKCE4NormRateFunc> rate = TIntf<TKCE4NormRateFunc>::Share(CreateRateFunc());
        if (!rate->CalcPriceInfo(normItem, *info, true))
            return false;
        info->Scale(quantity);
        // This must run before CalcLockedAmounts, because it clears the supply figures to which
        // the locked lines then add theirs. The true argument keeps the locked lines from being
        // counted here as well.
        CalcSupplyAmounts(*info, normItem, true);
        CalcLockedAmounts(normItem, locked, *info);
    } else {
        // As for the content amount: the unit figures not computed yet are answered, not thrown.
        const QString rates = QStringLiteral("NormRateArray");
        if (normItem->isInvalid(rates))
            return false;
        info = PriceInfoOf(normItem, TextOfRecordField(normItem, rates));
        info->Scale(quantity);
        CalcSupplyAmounts(*info, normItem, false);
    }
    AfterCalcAmount(normItem, *info);
    const int digits = GetNormAmountPrecision(normItem);
    text = info->ToText(digits, GetNormUsagePrecision(normItem), digits, digits);
    return true;
}

void TKCE4NormAmountFunc::ResetSupplyAmounts(TKCE4NormPriceInfo &priceInfo)
{
    // The scaled unit figures already hold the lines', PartialOSM records' and children's
    // contributions to 721-745; they are cleared with 701-705 so that each counts once.
    for (const int32_t base : {700, 720, 740})
        for (int k = 1; k <= 5; ++k)
            priceInfo.SetFigure(base + k, 0.0);
}

// Takes the line's supply figures per unit and multiplies them by the item's quantity. With
// quantity 10, cost type 3 and a stored 610 of 1.2, figure 723 gains 12. A code missing from the
// stored text adds nothing.
void TKCE4NormAmountFunc::AddDetailSupplyAmounts(TKCE4NormPriceInfo &priceInfo, IKTBRecord *detail, int resIDIdx,
                                                 int usageAmountArrayIdx, int costTypeIdx, double quantity)
{
    TIntf<IKTBRecord> resource = RefRecordOf(detail, resIDIdx);
    if (resource) {
        const int k = resource->asIntegerOf(costTypeIdx);
        TCostItemArr items;
        TKCE4CostItemArrayUtils::StrToCostItems(StoredCostText(detail, usageAmountArrayIdx), items);
        if (k >= 1 && k <= 5) {
            const struct {
                int usage;
                int price;
            } kSupply[] = {{600, 700}, {610, 720}, {620, 740}};
            for (const auto &s : kSupply) {
                double v = 0.0;
                if (TKCE4CostItemArrayUtils::TryGetCostItemValue(items, s.usage, v))
                    AddTo(priceInfo, s.price + k, quantity * v);
            }
        }
    }
    // Reached even when the line has no resource or its cost type is outside 1 to 5, so an
    // override has to check for that itself.
    AfterAddDetailSupplyAmounts(priceInfo, detail, resIDIdx, usageAmountArrayIdx, costTypeIdx, quantity);
}

// Reads the amount fields, where the unit price reads the usage amount fields. They enter without
// a factor, so the item's quantity must not be applied to them.
void TKCE4NormAmountFunc::AddPartialOSM(TKCE4NormPriceInfo &priceInfo, IKTBRecord *partialOSM, bool byMarket)
{
    TIntf<IKTBRecord> resource = OwnNI(partialOSM->recordByPath(QStringLiteral("~ResID")));
    if (!resource)
        return;
    const int k = resource->asInteger(QStringLiteral("CostTypeID"));
    if (k < 1 || k > 5)
        return;
    const double market = partialOSM->asFloat(QStringLiteral("OSMMarketAmount"));
    const double budget = partialOSM->asFloat(QStringLiteral("OSMBudgetAmount"));
    AddTo(priceInfo, 700 + k, byMarket ? market : budget);
    AddTo(priceInfo, 720 + k, budget);
    AddTo(priceInfo, 740 + k, market);
}

// Does nothing here. It is called once per child, after the child's supply figures were added, and
// receives the quantity still to be applied.
void TKCE4NormAmountFunc::AddChildExtra(TKCE4NormPriceInfo &, TKCE4NormPriceInfo &, double)
{
}

// Prices each locked line by its own Quantity and the rates of its resource, on top of the scaled
// figures of the other lines. A line whose resource is not found is skipped.
void TKCE4NormAmountFunc::CalcLockedAmounts(IKTBRecord *normItem, const TKCE4Records &locked,
                                            TKCE4NormPriceInfo &priceInfo)
{
    const int digits = GetNormAmountPrecision(normItem);
    // Every product is rounded before it is added. At two digits, 3 times 1.234 enters as 3.70 and
    // not as 3.702, so the figure is a sum of rounded line amounts.
    const auto r = [digits](double v) { return RoundValue(digits, 1e-12, v); };
    TIntf<IKTBRecord> option = NormOptionRecord(normItem);
    const bool esti = option->asBoolean(QStringLiteral("EstiByMarketRate"));
    for (const TIntf<IKTBRecord> &line : locked) {
        TIntf<IKTBRecord> res = OwnNI(line->recordByPath(QStringLiteral("~ResID")));
        if (!res)
            continue;
        const double q = line->asFloat(QStringLiteral("Quantity"));
        const double budget = res->asFloat(QStringLiteral("BudgetRate"));
        const double market = res->asFloat(QStringLiteral("MarketRate"));
        const double balance = res->asFloat(QStringLiteral("Balance"));
        const double fs = res->asFloat(QStringLiteral("FirstSpecifyRate"));
        const double prov = res->asFloat(QStringLiteral("ProvisionalRate"));
        const double osm = res->asFloat(esti ? QStringLiteral("OSMMarketRate") : QStringLiteral("OSMBudgetRate"));
        const int k = res->asInteger(QStringLiteral("CostTypeID"));
        if (k >= 1 && k <= 5) {
            AddTo(priceInfo, 100 + k, r(q * budget));
            AddTo(priceInfo, 200 + k, r(q * market));
            AddTo(priceInfo, 400 + k, r(q * balance));
            if (res->asBoolean(QStringLiteral("IsFirstSupplyRes")))
                AddTo(priceInfo, 700 + k, r(q * osm));
            if (res->asBoolean(QStringLiteral("IsFirstSpecifyRes")))
                AddTo(priceInfo, 1000 + k, r(q * fs));
            // Provisional amounts are taken for cost types 2, 4 and 5 only, and they share the
            // single figure 802.
            if ((k == 2 || k == 4 || k == 5) && prov != 0.0)
                AddTo(priceInfo, 802, r(q * prov));
            if (k == 1 && IsManDayUnit(res->asString(QStringLiteral("Unit"))))
                AddTo(priceInfo, 901, q);
        } else if (k == 6 || k == 7 || k == 13) {
            // Types 6, 7 and 13 have only a budget and a market figure; balance, supply and
            // specify amounts do not exist for them.
            AddTo(priceInfo, 100 + k, r(budget * q));
            AddTo(priceInfo, 200 + k, r(q * market));
        }
    }
    // The parts have grown since the totals were scaled, so 100, 200 and 400 must be set anew.
    CalcTotals(normItem, priceInfo);
}

// Returns a bare new object that the caller has to put into a TIntf.
TKCE4NormRateFunc *TKCE4NormAmountFunc::CreateRateFunc()
{
    return TVastoRefCntIntfObject::New<TKCE4NormRateFunc>();
}

// Does nothing here. It runs on both ways through Calculate, after the totals and before the
// figures are written as text, so an override that changes a part must also see to the totals.
void TKCE4NormAmountFunc::AfterCalcAmount(IKTBRecord *, TKCE4NormPriceInfo &)
{
}

void TKCE4NormAmountFunc::AfterAddDetailSupplyAmounts(TKCE4NormPriceInfo &, IKTBRecord *, int, int, int, double)
{
}

// Builds 701 to 745 anew instead of keeping the scaled unit figures, because PartialOSM records
// carry amounts of their own that do not follow the quantity. Lines and children are multiplied by
// the quantity, PartialOSM amounts are not.
void TKCE4NormAmountFunc::CalcSupplyAmounts(TKCE4NormPriceInfo &priceInfo, IKTBRecord *normItem, bool excludeLocked)
{
    CheckNormItemParents(normItem);
    const double quantity = normItem->asFloat(QStringLiteral("Quantity"));
    const QVariant key(normItem->asInteger(QStringLiteral("NormItemID")));
    TIntf<IKTBRecord> option = NormOptionRecord(normItem);
    const bool esti = option->asBoolean(QStringLiteral("EstiByMarketRate"));
    const int supplyStyle = SupplyCalcStyleOf(option.get());
    const QString prefix = NormTablePrefix(normItem);
    ResetSupplyAmounts(priceInfo);

    TIntf<IKTBTable> lmm = NeedDbTable(normItem, prefix, QStringLiteral("LMMDetail"));
    const TKCE4Records lines = RecordsWhere(lmm.get(), QStringLiteral("NormItemID"), key);
    if (!lines.empty()) {
        const int resIdx = FieldIndexOf(lmm.get(), QStringLiteral("ResID"));
        const int arrayIdx = FieldIndexOf(lmm.get(), QStringLiteral("UsageAmountArray"));
        TIntf<IKTBTable> locked =
            excludeLocked ? NeedDbTable(normItem, prefix, QStringLiteral("LockedLMMDetailDict")) : TIntf<IKTBTable>();
        // A value of -1 means the position is not known yet. It is taken from the first line that
        // has a resource, and lines before that one are passed over.
        int costTypeIdx = -1;
        for (const TIntf<IKTBRecord> &line : lines) {
            if (locked && FoundInDict(locked.get(), line.get()))
                continue;
            if (costTypeIdx < 0) {
                TIntf<IKTBRecord> resource = RefRecordOf(line.get(), resIdx);
                if (!resource)
                    continue;
                TIntf<IKTBTable> resources = TableOf(resource.get());
                costTypeIdx = FieldIndexOf(resources.get(), QStringLiteral("CostTypeID"));
            }
            AddDetailSupplyAmounts(priceInfo, line.get(), resIdx, arrayIdx, costTypeIdx, quantity);
        }
    }

    TIntf<IKTBTable> partialTable = NeedDbTable(normItem, prefix, QStringLiteral("PartialOSM"));
    const bool byMarket = SupplyByMarket(supplyStyle, esti);
    for (const TIntf<IKTBRecord> &partial : RecordsWhere(partialTable.get(), QStringLiteral("NormItemID"), key))
        AddPartialOSM(priceInfo, partial.get(), byMarket);

    TIntf<IKTBTable> own = TableOf(normItem);
    for (const TIntf<IKTBRecord> &child : RecordsWhere(own.get(), QStringLiteral("PID"), key))
        AddChildSupplyAmounts(priceInfo, child.get(), quantity);
}

// Collects the locked lines that also count in the unit price, leaving out those in
// UnSumLMMDetailDict just as CalcPriceInfo does. False means there are none, and the total then
// uses the stored unit figures. Lines are appended, so the caller passes an empty list.
bool TKCE4NormAmountFunc::GetLockedDetails(IKTBRecord *normItem, TKCE4Records &details)
{
    const QString prefix = NormTablePrefix(normItem);
    TIntf<IKTBTable> locked = NeedDbTable(normItem, prefix, QStringLiteral("LockedLMMDetailDict"));
    if (!HasRecords(locked.get()))
        return false;
    TIntf<IKTBTable> unsum = NormDbTable(normItem, prefix, QStringLiteral("UnSumLMMDetailDict"));
    const bool withUnsum = HasRecords(unsum.get());
    TIntf<IKTBTable> lmm = NeedDbTable(normItem, prefix, QStringLiteral("LMMDetail"));
    for (const TIntf<IKTBRecord> &line : RecordsWhere(lmm.get(), QStringLiteral("NormItemID"), QVariant(normItem->id())))
        if (FoundInDict(locked.get(), line.get()) && !(withUnsum && FoundInDict(unsum.get(), line.get())))
            details.push_back(line);
    return !details.empty();
}

// The child's stored figures are per unit of the parent, hence the parent's quantity as factor and
// not the child's own. A stored 702 of 1.5 with quantity 10 adds 15.
void TKCE4NormAmountFunc::AddChildSupplyAmounts(TKCE4NormPriceInfo &priceInfo, IKTBRecord *child, double quantity)
{
    std::unique_ptr<TKCE4NormPriceInfo> childInfo =
        PriceInfoOf(child, TextOfRecordField(child, QStringLiteral("NormUsageAmountArray")));
    for (const int32_t base : {700, 720, 740})
        for (int k = 1; k <= 5; ++k)
            AddTo(priceInfo, base + k, quantity * childInfo->Value(base + k));
    AddChildExtra(priceInfo, *childInfo, quantity);
}

// --- composite-material forms -----------------------------------------------------------------

QString TKCE4NormRateExFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目单价(含综合材料)");
}

std::unique_ptr<TKCE4LMMUsageInfo> TKCE4NormRateExFunc::CreateUsageInfo(IKTBRecord *detail, int usageIdx,
                                                                       int usageAmountArrayIdx, int resIDIdx,
                                                                       int costTypeIdx, int unitIdx)
{
    return TKCE4LMMUsageInfo::Create<TKCE4LMMUsageInfoEx>(detail, usageIdx, usageAmountArrayIdx, resIDIdx,
                                                          costTypeIdx, unitIdx);
}

// Here the usage code already names the cost part in its last digit, so the resource's cost type
// is not consulted. Most codes pass straight through; 601 to 605 move up to 701 to 705, so 603
// lands in 703, and 800 goes to 802. Other codes are ignored.
void TKCE4NormRateExFunc::AddUsageAmount(int32_t code, TKCE4NormPriceInfo &priceInfo,
                                         const TKCE4LMMUsageInfo &usageInfo, bool)
{
    const double v = usageInfo.Value(code);
    if ((code >= 101 && code <= 106) || (code >= 201 && code <= 206) || (code >= 401 && code <= 405) ||
        (code >= 1001 && code <= 1005))
        AddTo(priceInfo, code, v);
    else if (code >= 601 && code <= 605)
        AddTo(priceInfo, code + 100, v);
    else if (code == 800)
        AddTo(priceInfo, 802, v);
}

// One record carries a field for each of the five cost parts, so no resource is looked up. The
// field order must match the codes 701 to 705. The market flag is not used.
void TKCE4NormRateExFunc::AddPartialOSM(TKCE4NormPriceInfo &priceInfo, IKTBRecord *partialOSM, bool)
{
    static const char *const kFields[] = {"OSLaborUsageAmount", "OSMaterialUsageAmount", "OSMachineUsageAmount",
                                          "OSEquipmentUsageAmount", "OSPrimaryMaterialUsageAmount"};
    for (int k = 1; k <= 5; ++k)
        AddTo(priceInfo, 700 + k, partialOSM->asFloat(QString::fromLatin1(kFields[k - 1])));
}

// A composite resource can contain labour, so its man-days per unit are multiplied by the usage:
// 0.2 per unit at a usage of 5 adds 1 to 901. Labour already measured in man-days counts by its
// usage alone. Without a resource or a ManDayUsage field the rule of the plain form applies.
void TKCE4NormRateExFunc::AddManDays(TKCE4NormPriceInfo &priceInfo, const TKCE4LMMUsageInfo &usageInfo,
                                     IKTBRecord *detail)
{
    TIntf<IKTBRecord> res = OwnNI(detail->recordByPath(QStringLiteral("~ResID")));
    const QString manDayUsage = QStringLiteral("ManDayUsage");
    if (!res || !TableHasField(TableOf(res.get()).get(), manDayUsage)) {
        TKCE4NormRateFunc::AddManDays(priceInfo, usageInfo, detail);
        return;
    }
    if (usageInfo.CostTypeID == 1 && IsManDayUnit(usageInfo.Unit))
        AddTo(priceInfo, 901, usageInfo.Usage);
    else
        AddTo(priceInfo, 901, res->asFloat(manDayUsage) * usageInfo.Usage);
}

QString TKCE4NormAmountExFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目合价(含综合材料)");
}

// One line can feed all five supply figures, since its text holds 601 to 605 separately. Cost type
// and resource are not needed.
void TKCE4NormAmountExFunc::AddDetailSupplyAmounts(TKCE4NormPriceInfo &priceInfo, IKTBRecord *detail, int, int usageAmountArrayIdx,
                                                   int, double quantity)
{
    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(StoredCostText(detail, usageAmountArrayIdx), items);
    for (int k = 1; k <= 5; ++k) {
        double v = 0.0;
        // The return value can be ignored because v starts at 0 on each round, so a missing code
        // adds zero.
        TKCE4CostItemArrayUtils::TryGetCostItemValue(items, 600 + k, v);
        AddTo(priceInfo, 700 + k, quantity * v);
    }
}

// As in the unit price form, one field per cost part, but holding amounts that are not multiplied
// by the quantity.
void TKCE4NormAmountExFunc::AddPartialOSM(TKCE4NormPriceInfo &priceInfo, IKTBRecord *partialOSM, bool)
{
    static const char *const kFields[] = {"OSLaborAmount", "OSMaterialAmount", "OSMachineAmount", "OSEquipmentAmount",
                                          "OSPrimaryMaterialAmount"};
    for (int k = 1; k <= 5; ++k)
        AddTo(priceInfo, 700 + k, partialOSM->asFloat(QString::fromLatin1(kFields[k - 1])));
}

// Without this override the locked calculation would work out its unit figures by the plain
// mapping, one cost type per resource.
TKCE4NormRateFunc *TKCE4NormAmountExFunc::CreateRateFunc()
{
    return TVastoRefCntIntfObject::New<TKCE4NormRateExFunc>();
}

// Differs from the plain form in that a resource has a separate rate for each cost part, so a
// locked line is spread over several figures whatever its cost type.
void TKCE4NormAmountExFunc::CalcLockedAmounts(IKTBRecord *normItem, const TKCE4Records &locked,
                                              TKCE4NormPriceInfo &priceInfo)
{
    const int digits = GetNormAmountPrecision(normItem);
    const auto r = [digits](double v) { return RoundValue(digits, 1e-12, v); };
    // The position decides the code: Labor is base + 1 and Overhead is base + 6. Reordering the
    // list would move amounts to other figures.
    static const char *const kParts[] = {"Labor", "Material", "Machine", "Equipment", "PrimaryMaterial", "Overhead"};
    // Builds the field name from prefix, part and "Rate": base 100 with "Budget" reads
    // BudgetLaborRate into 101 and BudgetMaterialRate into 102. A count of 5 leaves out Overhead,
    // which only the budget and market groups have. Each product is rounded before it is added.
    const auto addGroup = [&](IKTBRecord *res, double q, int base, const char *prefix, int count) {
        for (int i = 0; i < count; ++i)
            AddTo(priceInfo, base + 1 + i,
                  r(q * res->asFloat(QString::fromLatin1(prefix) + QLatin1String(kParts[i]) + QLatin1String("Rate"))));
    };
    for (const TIntf<IKTBRecord> &line : locked) {
        TIntf<IKTBRecord> res = OwnNI(line->recordByPath(QStringLiteral("~ResID")));
        if (!res)
            continue;
        const double q = line->asFloat(QStringLiteral("Quantity"));
        addGroup(res.get(), q, 100, "Budget", 6);
        addGroup(res.get(), q, 200, "Market", 6);
        addGroup(res.get(), q, 400, "Balance", 5);
        if (res->asBoolean(QStringLiteral("IsFirstSupplyRes")))
            addGroup(res.get(), q, 700, "OS", 5);
        if (res->asBoolean(QStringLiteral("IsFirstSpecifyRes")))
            addGroup(res.get(), q, 1000, "FS", 5);
        // Taken for every resource here, with no test of the cost type. A rate of zero simply adds
        // zero.
        AddTo(priceInfo, 802, r(q * res->asFloat(QStringLiteral("ProvisionalRate"))));
        if (res->asInteger(QStringLiteral("CostTypeID")) == 1 && IsManDayUnit(res->asString(QStringLiteral("Unit"))))
            AddTo(priceInfo, 901, q);
    }
    CalcTotals(normItem, priceInfo);
}

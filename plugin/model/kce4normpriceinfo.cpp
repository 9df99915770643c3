/*
 * Turns cost-item texts into fixed arrays of figures and back, for a norm item's prices and for
 * one LMM line's usage amounts. Both kinds look a code up in a table built on first use, which
 * gives the figure's place in the object's array; a code outside the table is dropped on store and
 * reads as 0. A price set is loaded, added to or scaled at full precision, then rounded when it is
 * written out as items. The functions at the end read the digit counts for that rounding and two
 * project switches from the model.
 */
#include "model/kce4normpriceinfo.h"
#include "model/kce4mergedsum.h"

#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbproptableinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4recordaccess.h"
#include "vasto/vastoerror.h"

#include <algorithm>

namespace {

// The price codes in ascending order.
const TKCE4Codes &PriceCodes()
{
    // Built once on first call and shared by every object. The list holds 60 codes, exactly
    // kFieldCount, because a code's position here is its index in m_fields: 100 is 0, 113 is 8,
    // 200 is 11, 400 is 22, 1045 is 59. A code added here needs kFieldCount raised with it.
    static const TKCE4Codes codes = [] {
        TKCE4Codes c;
        auto range = [&c](int from, int to) {
            for (int i = from; i <= to; ++i)
                c.push_back(i);
        };
        range(100, 107);
        c.push_back(113);
        c.push_back(122);
        c.push_back(123);
        range(200, 207);
        c.push_back(213);
        c.push_back(222);
        c.push_back(223);
        range(400, 405);
        range(701, 705);
        range(721, 725);
        range(741, 745);
        c.push_back(802);
        c.push_back(901);
        range(1001, 1005);
        range(1021, 1025);
        range(1041, 1045);
        return c;
    }();
    return codes;
}

// The field of a price code: its place in the ascending list.
// The slots of the codes from the lowest to the highest by code, -1 between: a pricing call
// looks a slot up for every code of every line.
template <class Codes>
std::vector<int8_t> SlotsByCode(const Codes &codes, int32_t &lowest)
{
    // The first and last entries are taken as the bounds, so the list must be non-empty and
    // ascending; a code outside them would write past the table. Slots are stored as int8_t, which
    // limits a list to 128 codes.
    lowest = *std::begin(codes);
    const int32_t highest = *(std::end(codes) - 1);
    std::vector<int8_t> slots(size_t(highest - lowest + 1), int8_t(-1));
    int slot = 0;
    for (const int32_t code : codes)
        slots[size_t(code - lowest)] = int8_t(slot++);
    return slots;
}

int PriceSlot(int32_t code)
{
    // Must stay declared before slots, whose initializer fills it in through the reference.
    static int32_t lowest = 0;
    static const std::vector<int8_t> slots = SlotsByCode(PriceCodes(), lowest);
    // Widening to 64 bits keeps the subtraction from overflowing, and the unsigned cast turns a
    // code below the lowest into a huge number, so one comparison rejects both ends. Code 99 gives
    // -1 and fails the test; 108 gives 8, is inside the table and finds -1 there.
    const uint64_t at = uint64_t(int64_t(code) - lowest);
    return at < slots.size() ? slots[at] : -1;
}

// Position is the index in TKCE4LMMUsageInfo::m_values, so 100 is 0 and 610 is 4. The count must
// equal kBaseCodeCount, and the order must stay ascending for SlotsByCode.
const int32_t kUsageCodes[] = {100, 200, 400, 600, 610, 620, 800, 1000, 1010, 1020, 1022, 1023, 2022, 2023};

int UsageSlot(int32_t code)
{
    static int32_t lowest = 0;
    static const std::vector<int8_t> slots = SlotsByCode(kUsageCodes, lowest);
    const uint64_t at = uint64_t(int64_t(code) - lowest);
    return at < slots.size() ? slots[at] : -1;
}

int Digits(int32_t code, int rateDigits, int usageDigits, int provisionalDigits, int balanceDigits)
{
    // 400 goes with the usage figures although its neighbours 401-405 are balance figures; the
    // range test below therefore starts at 401.
    if (code == 901 || code == 400)
        return usageDigits;
    if (code == 802)
        return provisionalDigits;
    if (code >= 401 && code <= 405)
        return balanceDigits;
    return rateDigits;
}

} // namespace

void TKCE4NormPriceInfo::GetCodes(TKCE4Codes &codes) const
{
    codes = PriceCodes();
}

// The pointer leads into this object's own array, so writes through it change the figure and it is
// valid as long as the object is.
double *TKCE4NormPriceInfo::ValuePtr(int32_t code)
{
    const int slot = PriceSlot(code);
    return slot < 0 ? nullptr : &m_fields[slot];
}

void TKCE4NormPriceInfo::Load(const QByteArray &arrayText)
{
    // Figures whose codes are absent from the text keep their present value; nothing is reset
    // first, so a second Load overlays the first.
    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(arrayText, items);
    for (const TCostItem &item : items)
        if (double *p = ValuePtr(item.ID))
            *p = item.Value;
}

void TKCE4NormPriceInfo::ToCostItems(int rateDigits, int usageDigits, int provisionalDigits, int balanceDigits,
                                     TCostItemArr &items) const
{
    items.clear();
    TKCE4Codes codes;
    GetCodes(codes);
    // ValuePtr is virtual and non-const, hence the cast; the figure is only read here. The result
    // is dereferenced unchecked, so a subclass that appends codes in GetCodes must also answer
    // them in ValuePtr. Scale and Add rely on the same pairing.
    auto *self = const_cast<TKCE4NormPriceInfo *>(this);
    for (const int32_t code : codes) {
        const double v = *self->ValuePtr(code);
        if (v == 0.0)
            continue;
        items.push_back({code, RoundValue(Digits(code, rateDigits, usageDigits, provisionalDigits, balanceDigits),
                                          1e-12, v)});
    }
}

// The fields are computed (products of rates and quantities), so each is read as the figure of 15
// digits it holds and the two added as the merges add (MergedHeldSum): a set added to itself
// doubles each figure it holds, and each value that holds none.
void TKCE4NormPriceInfo::Add(TKCE4NormPriceInfo &other)
{
    TKCE4Codes codes;
    GetCodes(codes);
    for (const int32_t code : codes)
        if (const double *theirs = other.ValuePtr(code))
            *ValuePtr(code) = MergedHeldSum(*ValuePtr(code), *theirs);
}

void TKCE4NormPriceInfo::Scale(double factor)
{
    TKCE4Codes codes;
    GetCodes(codes);
    for (const int32_t code : codes)
        *ValuePtr(code) *= factor;
}

QByteArray TKCE4NormPriceInfo::ToText(int rateDigits, int usageDigits, int provisionalDigits, int balanceDigits) const
{
    TCostItemArr items;
    ToCostItems(rateDigits, usageDigits, provisionalDigits, balanceDigits, items);
    return TKCE4CostItemArrayUtils::CostItemsToStr(items);
}

double TKCE4NormPriceInfo::Value(int32_t code) const
{
    // A code the class lacks and a figure that is zero both come back as 0.0; ValuePtr tells them
    // apart.
    const double *p = const_cast<TKCE4NormPriceInfo *>(this)->ValuePtr(code);
    return p ? *p : 0.0;
}

void TKCE4NormPriceInfo::SetFigure(int32_t code, double value)
{
    if (double *p = ValuePtr(code))
        *p = value;
}

void TKCE4NormPriceInfoForBeiJing4606::Scale(double factor)
{
    TKCE4Codes codes;
    GetCodes(codes);
    for (const int32_t code : codes) {
        // The product itself is left unrounded. With factor 10, a figure of 12.346 becomes 12.35
        // and then 123.5, where the base class would give 123.46.
        double *p = ValuePtr(code);
        *p = factor * RoundValue(2, 1e-12, *p);
    }
}

void TKCE4LMMUsageInfo::SetValue(const TCostItem &item)
{
    const int slot = UsageSlot(item.ID);
    if (slot >= 0)
        m_values[slot] = item.Value;
}

void TKCE4LMMUsageInfo::Load(IKTBRecord *detail, int usageIdx, int usageAmountArrayIdx, int resIDIdx,
                             int costTypeIdx, int unitIdx)
{
    if (!LoadIfReady(detail, usageIdx, usageAmountArrayIdx, resIDIdx, costTypeIdx, unitIdx))
        throw EKCE4InputNotReady();
}

bool TKCE4LMMUsageInfo::LoadIfReady(IKTBRecord *detail, int usageIdx, int usageAmountArrayIdx, int resIDIdx,
                                    int costTypeIdx, int unitIdx)
{
    // Usage, cost type and unit are set before the readiness test, so they are already filled in
    // when the answer is false; the amounts are then untouched.
    Usage = detail->asFloatOf(usageIdx);
    TIntf<IKTBRecord> resource = RefRecordOf(detail, resIDIdx);
    if (!resource)
        throw EVastoError(QStringLiteral("LMM line %1 references no resource").arg(detail->id()));
    CostTypeID = resource->asIntegerOf(costTypeIdx);
    Unit = resource->asStringOf(unitIdx);
    // The stored text's reader, with its "not computed yet" answered instead of raised.
    if (detail->isInvalidOf(usageAmountArrayIdx))
        return false;
    // SetValue is virtual, so this one loop also fills the composite figures of a
    // TKCE4LMMUsageInfoEx. Amounts not named in the text keep what they held.
    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(CostTextBytes(detail->asStringOf(usageAmountArrayIdx)), items);
    for (const TCostItem &item : items)
        SetValue(item);
    return true;
}

void TKCE4LMMUsageInfo::GetCodes(TKCE4Codes &codes) const
{
    codes.assign(std::begin(kUsageCodes), std::end(kUsageCodes));
}

double TKCE4LMMUsageInfo::Value(int32_t code) const
{
    const int slot = UsageSlot(code);
    return slot < 0 ? 0.0 : m_values[slot];
}

// The five ranges are packed end to end into the 27 places of m_composite, each offset being the
// total length of the ranges before it: 203 gives 8, 401 gives 12, 1005 gives 26.
int TKCE4LMMUsageInfoEx::SlotOf(int32_t code)
{
    if (code >= 101 && code <= 106)
        return code - 101;
    if (code >= 201 && code <= 206)
        return 6 + code - 201;
    if (code >= 401 && code <= 405)
        return 12 + code - 401;
    if (code >= 601 && code <= 605)
        return 17 + code - 601;
    if (code >= 1001 && code <= 1005)
        return 22 + code - 1001;
    return -1;
}

void TKCE4LMMUsageInfoEx::SetValue(const TCostItem &item)
{
    // Composite codes are tried first and the rest passed to the base class. The two sets share no
    // code: 201 is stored here, 200 in m_values.
    const int slot = SlotOf(item.ID);
    if (slot >= 0)
        m_composite[slot] = item.Value;
    else
        TKCE4LMMUsageInfo::SetValue(item);
}

void TKCE4LMMUsageInfoEx::GetCodes(TKCE4Codes &codes) const
{
    // The base call replaces the content of the list, so it has to come before the appending. The
    // combined list is not ascending: 2023 is followed by 101.
    TKCE4LMMUsageInfo::GetCodes(codes);
    for (const auto &group : {std::pair<int, int>{101, 106}, {201, 206}, {401, 405}, {601, 605}, {1001, 1005}})
        for (int code = group.first; code <= group.second; ++code)
            codes.push_back(code);
}

double TKCE4LMMUsageInfoEx::Value(int32_t code) const
{
    const int slot = SlotOf(code);
    return slot >= 0 ? m_composite[slot] : TKCE4LMMUsageInfo::Value(code);
}

namespace {

// The model is found through the record, so the setting comes from the project the norm item
// belongs to. A parameter whose text is no integer raises.
int NormParam(IKTBRecord *normItem, const char *name, int defaultValue)
{
    TIntf<IKTBModel> model = ModelOf(normItem);
    return GetModelParamInt(model.get(), QString::fromLatin1(name), defaultValue);
}

bool HasNormParam(IKTBRecord *normItem, const char *name)
{
    TIntf<IKTBModel> model = ModelOf(normItem);
    return HasModelParam(model.get(), QString::fromLatin1(name));
}

} // namespace

int GetNormUsagePrecision(IKTBRecord *normItem) { return NormParam(normItem, "prcUsage", 4); }
int GetNormRatePrecision(IKTBRecord *normItem) { return NormParam(normItem, "prcNormRate", 2); }
int GetNormAmountPrecision(IKTBRecord *normItem) { return NormParam(normItem, "prcNormAmount", 2); }
int GetUsageAmountPrecision(IKTBRecord *normItem) { return NormParam(normItem, "prcUsageAmount", 3); }

int GetProvisionalRatePrecision(IKTBRecord *normItem)
{
    // Without a setting of its own, the provisional rate follows the norm rate: prcNormRate 3
    // gives 3 here, and with neither parameter the result is 2. GetBalanceRatePrecision falls back
    // the same way.
    return HasNormParam(normItem, "prcProvisionalRate") ? NormParam(normItem, "prcProvisionalRate", 0)
                                                         : GetNormRatePrecision(normItem);
}

int GetBalanceRatePrecision(IKTBRecord *normItem)
{
    return HasNormParam(normItem, "prcBalanceRate") ? NormParam(normItem, "prcBalanceRate", 0)
                                                     : GetNormRatePrecision(normItem);
}

bool BalanceIncludesPE(IKTBModel *model)
{
    TIntf<IKTBTable> table =
        TIntf<IKTBTable>::Adopt(model->findTable(QStringLiteral("BusinessDB"), QStringLiteral("CompatibleOption")));
    if (!table || !TableHasField(table.get(), QStringLiteral("BalanceIncludePE")))
        return true;
    // A table without its record says nothing either.
    if (table->recordCount() < 1)
        return true;
    // Record 0 exists by now, as the empty table was answered above; the other records are not
    // consulted.
    TIntf<IKTBRecord> first = TIntf<IKTBRecord>::Adopt(table->records(0));
    return first->asBoolean(QStringLiteral("BalanceIncludePE"));
}

bool IsBeiJingFrom4606(IKTBModel *model)
{
    TIntf<IKTBTable> table =
        TIntf<IKTBTable>::Adopt(model->findTable(QStringLiteral("BusinessDB"), QStringLiteral("Option")));
    if (!table)
        return false;
    void *out = nullptr;
    // The table is asked for its property interface, and one that does not offer it counts as a
    // project without these settings.
    if (table->QueryInterface(IID_IKTBPropTable, &out) != S_OK || !out)
        return false;
    TIntf<IKTBPropTable> props = TIntf<IKTBPropTable>::Adopt(static_cast<IKTBPropTable *>(out));
    const QString region = QStringLiteral("Region");
    const QString updated = QStringLiteral("IsUpdateFrom4606");
    // Both names are checked before either is read, so a project lacking one gets false.
    if (!TableHasField(table.get(), region) || !TableHasField(table.get(), updated))
        return false;
    // The whole region text must match; a longer one such as "北京市" does not.
    return props->asString(region).compare(QStringLiteral("北京"), Qt::CaseInsensitive) == 0 &&
           props->asBoolean(updated);
}

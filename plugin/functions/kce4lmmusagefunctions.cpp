/*
 * Prices one detail line and returns its amounts, as coded items, in a text. Execute goes from its
 * first argument's field to the line's record, then to the resource that ResID references, and
 * hands both to the virtual CalcItems, whose items become the result. The basic CalcItems works
 * from single rates, the Ex form from rates split by part; both read fields through a LineReader
 * made for that call, so nothing is kept between calls. A separate function sums a list of
 * quantities by a parallel list of keys and returns its items through the same conversion.
 */
#include "functions/kce4lmmusagefunctions.h"

#include "knumeric.h"
#include "ktbfieldinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4normpriceinfo.h"
#include "model/kce4recordaccess.h"
#include "vasto/vastoerror.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Takes over the reference that a call such as field->record() handed out, without counting it
// again; the wrapper releases it.
template <class T>
TIntf<T> OwnLU(T *p)
{
    return TIntf<T>::Adopt(p);
}

// The fields of a line and its resource by position, looked up once per call; the base
// quantities' expressions are read once too.
class LineReader {
public:
    // Reads the usage and both base quantities at once, so the later calls touch only the
    // resource. A line table without a Usage field gives a usage of 0, and both CalcItems then add
    // no item of their own.
    LineReader(IKTBRecord *detail, IKTBRecord *resource, int digits)
        : m_resource(resource), m_digits(digits), m_resources(TableOf(resource)), m_resourceFields(m_resources.get())
    {
        TIntf<IKTBTable> lines = TableOf(detail);
        const TKCE4FieldPositions lineFields(lines.get());
        m_usageIdx = lineFields(QStringLiteral("Usage"));
        m_budgetBaseIdx = lineFields(QStringLiteral("BudgetBaseQuantity"));
        m_marketBaseIdx = lineFields(QStringLiteral("MarketBaseQuantity"));
        u = m_usageIdx < 0 ? 0.0 : detail->asFloatOf(m_usageIdx);
        m_budgetBase = BaseOf(detail, m_budgetBaseIdx);
        m_marketBase = BaseOf(detail, m_marketBaseIdx);
    }

    int usageIdx() const { return m_usageIdx; }
    int marketBaseIdx() const { return m_marketBaseIdx; }

    int resourceIdx(const QString &name) const { return m_resourceFields(name); }
    // Optional fields must be tested with this first: rate and flag go through need, which throws
    // for a missing field.
    bool has(const QString &name) const { return resourceIdx(name) >= 0; }
    // A resource field the steps need: the model's error when it is missing.
    int need(const QString &name) const
    {
        const int idx = resourceIdx(name);
        if (idx < 0)
            throw EVastoError(QStringLiteral("the resource table %1 has no field %2").arg(m_resources->fullName(), name));
        return idx;
    }
    double rate(const QString &name) const { return m_resource->asFloatOf(need(name)); }
    bool flag(const QString &name) const { return m_resource->asBooleanOf(need(name)); }

    double r(double v) const { return RoundValue(m_digits, 1e-12, v); }
    // The factor of a group: the base field's value times the usage when the field holds an
    // expression, else the usage.
    double budgetFactor() const { return m_budgetBase.applies ? m_budgetBase.value * u : u; }
    double marketFactor() const { return m_marketBase.applies ? m_marketBase.value * u : u; }
    // Rounds once, after the whole product. With usage 2, rate 12.5 and a base expression worth 3
    // the amount is 3 * 2 * 12.5 = 75; without an expression it is 2 * 12.5 = 25.
    double budgetAmount(double rate) const { return amount(rate, m_budgetBase); }
    double marketAmount(double rate) const { return amount(rate, m_marketBase); }

    double u = 0.0;

private:
    // The flag says what the value alone cannot: an expression worth 0 still applies and turns the
    // amounts into 0, instead of falling back to the bare usage.
    struct Base {
        bool applies = false;
        double value = 0.0;
    };
    static Base BaseOf(IKTBRecord *detail, int idx)
    {
        Base b;
        // A number with no expression behind it does not count as a base.
        if (idx >= 0 && !detail->expressionOf(idx).isEmpty()) {
            b.applies = true;
            b.value = detail->asFloatOf(idx);
        }
        return b;
    }
    double amount(double rate, const Base &base) const { return base.applies ? r(base.value * u * rate) : r(u * rate); }

    // Borrowed, not counted: the caller must hold the record for as long as the reader lives.
    IKTBRecord *m_resource;
    int m_digits;
    // Must stay declared before m_resourceFields, since members are initialised in declaration
    // order and the positions are built from this table.
    TIntf<IKTBTable> m_resources;
    TKCE4FieldPositions m_resourceFields;
    int m_usageIdx = -1;
    int m_budgetBaseIdx = -1;
    int m_marketBaseIdx = -1;
    Base m_budgetBase;
    Base m_marketBase;
};

// The resource fields the functions read, named once.
#define KCE4_NAME(id, text) const QString id = QStringLiteral(text);
KCE4_NAME(kBudgetRate, "BudgetRate")
KCE4_NAME(kMarketRate, "MarketRate")
KCE4_NAME(kBalance, "Balance")
KCE4_NAME(kProvisionalRate, "ProvisionalRate")
KCE4_NAME(kOSMBudgetRate, "OSMBudgetRate")
KCE4_NAME(kOSMMarketRate, "OSMMarketRate")
KCE4_NAME(kIsFirstSupplyRes, "IsFirstSupplyRes")
KCE4_NAME(kFirstSpecifyRate, "FirstSpecifyRate")
KCE4_NAME(kFirstSpecifyBudgetRate, "FirstSpecifyBudgetRate")
KCE4_NAME(kFirstSpecifyMarketRate, "FirstSpecifyMarketRate")
KCE4_NAME(kIsFirstSpecifyRes, "IsFirstSpecifyRes")
KCE4_NAME(kUnchangedBudgetRate, "_BudgetRate")
KCE4_NAME(kDBItemID, "DBItemID")
KCE4_NAME(kUnPriceableRes, "UnPriceableRes")
#undef KCE4_NAME

// A library resource whose market rate still is its original budget rate.
bool IsRateUnchanged(IKTBRecord *resource, const LineReader &line)
{
    // An exact comparison with no rounding: 12.51 against 12.5 counts as changed, and so does any
    // smaller difference the doubles can show.
    if (line.rate(kUnchangedBudgetRate) != line.rate(kMarketRate))
        return false;
    const int dbItem = line.need(kDBItemID);
    // An empty DBItemID or one above 1000000 rules the resource out; exactly 1000000 still passes.
    if (resource->isNullOf(dbItem) || resource->asFloatOf(dbItem) > 1000000.0)
        return false;
    // Only an empty field passes. A stored value, even 0 or false, gives false.
    return resource->isNullOf(line.need(kUnPriceableRes));
}

// Chooses the side whose rates price items 600 and 1000: style 1 takes market, 2 takes budget, 0
// follows estiByMarketRate. The two tests are never true together, and for another style both are
// false, so those two items are left out.
struct Options {
    bool estiByMarketRate = false;
    int supplyCalcStyle = 0;
    bool market() const { return supplyCalcStyle == 1 || (supplyCalcStyle == 0 && estiByMarketRate); }
    bool budget() const { return supplyCalcStyle == 2 || (supplyCalcStyle == 0 && !estiByMarketRate); }
};

Options OptionsOf(IKTBRecord *detail)
{
    TIntf<IKTBRecord> option = NormOptionRecord(detail);
    // The braces fill Options in declaration order, so its fields must keep theirs.
    return {option->asBoolean(QStringLiteral("EstiByMarketRate")), SupplyCalcStyleOf(option.get())};
}

bool IsIntegerArgLU(uint8_t t) { return t == edtInteger || t == edtIntegerProvider; }

} // namespace

QString TKCE4LMMUsageAmountFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算含量金额");
}

// The count is tested first, so ParamType is not asked about an absent argument. Arguments after
// the first are accepted unchecked.
uint8_t TKCE4LMMUsageAmountFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count >= 1 && IsIntegerArgLU(ParamType(params, 0)) ? 1 : 0;
}

// The first argument only leads to the line: the record that owns its field is priced, and its own
// number is not used. An invalid argument makes the result invalid too.
void TKCE4LMMUsageAmountFunc::Execute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    TIntf<IKXPNode> first = ParamNode(params, 0);
    first->calc();
    if (first->isInvalid()) {
        result->setIsInvalid(true);
        return;
    }
    TIntf<IKTBField> field = GetParamField(first.get());
    // A plain integer passes CheckParams, but an argument with no field behind it has no line to
    // price and gives an empty text.
    if (!field) {
        result->setAsString(QString());
        return;
    }
    TIntf<IKTBRecord> detail = OwnLU(field->record());
    TIntf<IKTBTable> lines = TableOf(detail.get());
    // A line whose resource reference leads nowhere has no rates: nothing to price.
    TIntf<IKTBRecord> resource = RefRecordOf(detail.get(), FieldIndexOf(lines.get(), QStringLiteral("ResID")));
    TCostItemArr items;
    if (resource)
        CalcItems(detail.get(), resource.get(), items);
    result->setAsString(CostTextString(TKCE4CostItemArrayUtils::CostItemsToStr(items)));
}

// Returns false and leaves item untouched when either factor is 0. The amount takes the bare usage
// even where the line has a base expression: usage 2 and balance 1.5 give 3.
bool TKCE4LMMUsageAmountFunc::CalcBalanceItem(IKTBRecord *detail, IKTBRecord *resource, int digits, int,
                                              int usageIdx, int balanceIdx, TCostItem &item)
{
    const double u = usageIdx < 0 ? 0.0 : detail->asFloatOf(usageIdx);
    const double balance = resource->asFloatOf(balanceIdx);
    if (u == 0.0 || balance == 0.0)
        return false;
    item = {400, RoundValue(digits, 1e-12, u * balance)};
    return true;
}

// Does nothing here. An override gets the collected list by reference, after all other items, and
// may add to it or change it.
void TKCE4LMMUsageAmountFunc::AfterCalcUsage(IKTBRecord *, IKTBRecord *, bool, int, TCostItemArr &)
{
}

// The required rates are read before the usage is looked at, so a resource table without
// BudgetRate throws even for a line with usage 0. The two first-resource flags are read only when
// the usage is nonzero.
void TKCE4LMMUsageAmountFunc::CalcItems(IKTBRecord *detail, IKTBRecord *resource, TCostItemArr &items)
{
    const int digits = GetUsageAmountPrecision(resource);
    const LineReader line(detail, resource, digits);
    const Options options = OptionsOf(detail);
    const double u = line.u;
    const auto add = [&items](int32_t code, double value) { items.push_back({code, value}); };

    const double budgetRate = line.rate(kBudgetRate);
    const double marketRate = line.rate(kMarketRate);
    // A zero usage or rate adds no item at all. An item of 0 can still appear, when the product
    // rounds to 0 or the base expression is worth 0.
    if (u != 0.0 && budgetRate != 0.0)
        add(100, line.budgetAmount(budgetRate));
    if (u != 0.0 && marketRate != 0.0)
        add(200, line.marketAmount(marketRate));
    TCostItem balance{400, 0.0};
    if (CalcBalanceItem(detail, resource, digits, line.marketBaseIdx(), line.usageIdx(), line.need(kBalance), balance))
        items.push_back(balance);

    const bool firstSupply = u != 0.0 && line.flag(kIsFirstSupplyRes);
    // Both OSM rates are optional; a missing field counts as 0 and adds nothing.
    const bool hasOSMBudget = line.has(kOSMBudgetRate);
    const bool hasOSMMarket = line.has(kOSMMarketRate);
    const double osmBudget = hasOSMBudget ? line.rate(kOSMBudgetRate) : 0.0;
    const double osmMarket = hasOSMMarket ? line.rate(kOSMMarketRate) : 0.0;
    // Item 600 follows the chosen side, while 610 and 620 give each side whatever the choice. With
    // usage 2, no base expressions, OSM budget rate 5, OSM market rate 6 and style 1, 600 is 12,
    // 610 is 10 and 620 is 12. If the chosen side's rate is 0, 600 is left out and does not fall
    // back to the other side.
    if (firstSupply && options.market() && osmMarket != 0.0)
        add(600, line.marketAmount(osmMarket));
    else if (firstSupply && options.budget() && osmBudget != 0.0)
        add(600, line.budgetAmount(osmBudget));
    if (firstSupply && hasOSMBudget && osmBudget != 0.0)
        add(610, line.budgetAmount(osmBudget));
    if (firstSupply && hasOSMMarket && osmMarket != 0.0)
        add(620, line.marketAmount(osmMarket));

    // Unlike 600 and 1000, this item follows estiByMarketRate alone; supplyCalcStyle has no say in
    // it.
    const double provisional = line.rate(kProvisionalRate);
    if (u != 0.0 && provisional != 0.0)
        add(800, options.estiByMarketRate ? line.marketAmount(provisional) : line.budgetAmount(provisional));

    const bool firstSpecify = u != 0.0 && line.flag(kIsFirstSpecifyRes);
    const double fsRate = line.rate(kFirstSpecifyRate);
    if (firstSpecify && fsRate != 0.0) {
        if (options.market())
            add(1000, line.marketAmount(fsRate));
        else if (options.budget())
            add(1000, line.budgetAmount(fsRate));
    }
    // Optional like the OSM rates, but the field is looked up only for a first-specify resource
    // with a nonzero usage.
    if (firstSpecify && line.has(kFirstSpecifyBudgetRate)) {
        const double rate = line.rate(kFirstSpecifyBudgetRate);
        if (rate != 0.0)
            add(1010, line.budgetAmount(rate));
    }
    if (firstSpecify && line.has(kFirstSpecifyMarketRate)) {
        const double rate = line.rate(kFirstSpecifyMarketRate);
        if (rate != 0.0)
            add(1020, line.marketAmount(rate));
    }

    const bool budgetSplit = u != 0.0 && budgetRate != 0.0;
    const bool marketSplit = u != 0.0 && marketRate != 0.0;
    // IsRateUnchanged needs further required fields, so it is asked only when there is an amount
    // to split.
    if (budgetSplit || marketSplit) {
        const bool unchanged = IsRateUnchanged(resource, line);
        if (budgetSplit) {
            const double amount = line.budgetAmount(budgetRate);
            // The whole amount goes to one code of the pair and 0 to the other, and both items are
            // added. With usage 2, budget rate 10, market rate 12 and no base expressions, an
            // original rate of 10 differs from 12: 1022 is 20, 1023 is 0, 2022 is 24 and 2023 is
            // 0.
            add(1022, unchanged ? 0.0 : amount);
            add(1023, unchanged ? amount : 0.0);
        }
        if (marketSplit) {
            const double amount = line.marketAmount(marketRate);
            add(2022, unchanged ? 0.0 : amount);
            add(2023, unchanged ? amount : 0.0);
        }
    }
    AfterCalcUsage(detail, resource, options.estiByMarketRate, digits, items);
}

QString TKCE4LMMUsageAmountExFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算含量金额(含综合材料)");
}

// Replaces the basic calculation entirely: the hooks CalcBalanceItem and AfterCalcUsage are not
// called in this form.
void TKCE4LMMUsageAmountExFunc::CalcItems(IKTBRecord *detail, IKTBRecord *resource, TCostItemArr &items)
{
    const int digits = GetUsageAmountPrecision(resource);
    const LineReader line(detail, resource, digits);
    if (line.u == 0.0)
        return;
    const Options options = OptionsOf(detail);
    // The order fixes the codes, since group adds 1 plus the index to its base: Labor ends in 1,
    // Overhead in 6. A count of 5 leaves Overhead out.
    static const char *const kParts[] = {"Labor", "Material", "Machine", "Equipment", "PrimaryMaterial", "Overhead"};
    const auto rateName = [](const char *prefix, int i) {
        return QLatin1String(prefix) + QLatin1String(kParts[i]) + QLatin1String("Rate");
    };
    // Adds one item per nonzero part rate. With BudgetMaterialRate 8, usage 2.5 and a budget base
    // expression worth 4, the factor is 10 and item 102 is 80.
    const auto group = [&](int base, const char *prefix, int count, double q) {
        for (int i = 0; i < count; ++i) {
            const double rate = line.rate(rateName(prefix, i));
            if (rate != 0.0)
                items.push_back({base + 1 + i, line.r(rate * q)});
        }
    };
    group(100, "Budget", 6, line.budgetFactor());
    group(200, "Market", 6, line.marketFactor());
    bool anyBalance = false;
    for (int i = 0; i < 5; ++i)
        anyBalance = anyBalance || line.rate(rateName("Balance", i)) != 0.0;
    // The balance parts take the bare usage, as in CalcBalanceItem, not a factor with a base
    // quantity.
    if (anyBalance)
        group(400, "Balance", 5, line.u);
    // One factor serves the OS, FS and provisional items; estiByMarketRate alone picks it, without
    // supplyCalcStyle.
    const double q = options.estiByMarketRate ? line.marketFactor() : line.budgetFactor();
    if (line.flag(kIsFirstSupplyRes))
        group(600, "OS", 5, q);
    if (line.flag(kIsFirstSpecifyRes))
        group(1000, "FS", 5, q);
    const double provisional = line.rate(kProvisionalRate);
    if (provisional != 0.0)
        items.push_back({800, line.r(provisional * q)});
}

QString TKCE4ResQuantityDetailFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "按专业汇总材料数量");
}

uint8_t TKCE4ResQuantityDetailFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count >= 3 && ParamType(params, 0) == edtFloatProviderList && IsIntegerArgLU(ParamType(params, 1)) &&
                   ParamType(params, 2) == edtIntegerProviderList
               ? 1
               : 0;
}

// Always empties items first, so an empty input leaves no old items behind. Keys are paired with
// values by index; values 1.5, 2 and 0.25 with keys 2, 1 and 2 give 2 for key 1 and 1.75 for key
// 2, before rounding.
void SumQuantitiesByKey(const std::vector<double> &values, const std::vector<int32_t> &keys, int digits,
                        TCostItemArr &items)
{
    items.clear();
    if (values.empty() || keys.empty())
        return;
    std::map<int32_t, double> sums;
    const size_t n = std::min(values.size(), keys.size());
    // The map creates a new key with 0.0, so its first value is added to zero.
    for (size_t i = 0; i < n; ++i)
        sums[keys[i]] = heldSum(sums[keys[i]], values[i]);
    TCostItemArr merged;
    merged.reserve(sums.size());
    for (const auto &s : sums)
        merged.push_back({s.first, s.second});
    // Rounding comes after the adding: three values of 0.004 under one key make 0.012, which would
    // be lost if each were rounded to two digits first.
    TKCE4CostItemArrayUtils::RoundCostItems(merged, digits, items);
}

void TKCE4ResQuantityDetailFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    // Gives an empty pointer when the argument has no data or no list interface. The loops below
    // then see a length of 0, and the result holds no items.
    const auto listOf = [params](int index) {
        TIntf<IKXPData> data = TIntf<IKXPData>::Adopt(ParamNode(params, index)->data());
        void *list = nullptr;
        if (!data || data->QueryInterface(IID_IKXPListData, &list) != S_OK)
            return TIntf<IKXPListData>();
        return TIntf<IKXPListData>::Adopt(static_cast<IKXPListData *>(list));
    };
    TIntf<IKXPListData> valueList = listOf(0);
    TIntf<IKXPListData> keyList = listOf(2);
    std::vector<double> values;
    std::vector<int32_t> keys;
    for (int i = 0, n = valueList ? valueList->count() : 0; i < n; ++i)
        values.push_back(valueList->floatValues(i));
    for (int i = 0, n = keyList ? keyList->count() : 0; i < n; ++i)
        keys.push_back(keyList->integerValues(i));
    // Halves go to the even neighbour.
    const int digits = DigitsArgument(ParamNode(params, 1)->asFloat());
    TCostItemArr items;
    SumQuantitiesByKey(values, keys, digits, items);
    result->setAsString(CostTextString(TKCE4CostItemArrayUtils::CostItemsToStr(items)));
}

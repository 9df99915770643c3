/*
 * Adds the railway figures to norm-item pricing, reduces title codes to their topmost titles and
 * evaluates transport formulas. For a resource line, AfterCalcUsage appends amounts under codes
 * 10001 to 10005. The usage and price classes keep those codes in five slots of their own, found
 * through RailwaySlot, and AddUsageAmount sums them into the unit price. The total price then has
 * transport and weight taken again from the item's lines. Other codes go to the base class, and
 * overrides that extend a base calculation run it first because they read or replace its output.
 */
#include "functions/kce4railwayfunctions.h"
#include "kfiguretext.h"
#include "kdecimalsum.h"

#include "ktbdatabaseinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4grossrateutils.h"
#include "model/kce4modelutils.h"
#include "model/kce4recordaccess.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <set>
#include <vector>

namespace {

// Takes a literal integer as well as one read from a field; functions that need the record then
// depend on RecordOfArg finding a field.
bool IsRailwayIntArg(uint8_t t)
{
    return t == edtInteger || t == edtIntegerProvider;
}

// Goes from the argument's field to the record that holds it, so the argument's value plays no
// part. Without a field the result is empty, which the callers have to handle.
TIntf<IKTBRecord> RecordOfArg(IKXPNodeList *params, int32_t index)
{
    TIntf<IKTBField> field = GetParamField(ParamNode(params, index).get());
    return field ? TIntf<IKTBRecord>::Adopt(field->record()) : TIntf<IKTBRecord>();
}

} // namespace

bool KCE4IsTitleAncestorOf(int32_t id, IKTBRecord *title)
{
    if (!title)
        return false;
    // A title counts as its own ancestor. KCE4TitleCodeList's reduction relies on this to drop a
    // code given twice, and must therefore never compare a list entry with itself.
    if (title->id() == id)
        return true;
    // Looked up once and reused for each parent, which assumes that PID leads to records of the
    // same table.
    const int pid = FieldIndexOf(TableOf(title).get(), QStringLiteral("PID"));
    std::set<int32_t> visited{title->id()};
    for (TIntf<IKTBRecord> node = RefRecordOf(title, pid); node; node = RefRecordOf(node.get(), pid)) {
        if (node->id() == id)
            return true;
        // A failed insert means the chain has come back to a title already passed; without this
        // stop a cyclic PID would loop forever.
        if (!visited.insert(node->id()).second)
            return false;
    }
    return false;
}

// Commas and whitespace both end an unquoted item, so "a b,c" gives a, b and c. An empty place
// between commas is kept as an empty item ("a,,b" gives three), but a trailing comma adds none and
// blank text gives an empty list. These counts matter to callers that pair two lists by position.
QStringList KCE4SplitDelimited(const QString &text)
{
    QStringList items;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        if (i >= n)
            break;
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    // Inside quotes a doubled quote stands for one quote character and does not
                    // end the item; a missing closing quote lets the item run to the end of the
                    // text.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        }
        // Also picks up text that directly follows a closing quote, so "a b"c in
        // quotes-then-letter form becomes the single item a bc.
        while (i < n && text[i] != QLatin1Char(',') && !text[i].isSpace())
            item += text[i++];
        items.append(item);
        while (i < n && text[i].isSpace())
            ++i;
        // Takes at most one comma per item, which is what lets the next round see an empty item
        // between two commas.
        if (i < n && text[i] == QLatin1Char(','))
            ++i;
    }
    return items;
}

QString KCE4JoinDelimited(const QStringList &items)
{
    QStringList out;
    for (QString item : items) {
        // Quotes are doubled before the item is wrapped, matching how KCE4SplitDelimited reads
        // them back: an item made of a space between x and y is written as "x y", while plain
        // codes stay bare.
        if (item.contains(QLatin1Char(',')) || item.contains(QLatin1Char(' ')) || item.contains(QLatin1Char('"')))
            item = QLatin1Char('"') + item.replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
        out.append(item);
    }
    return out.join(QLatin1Char(','));
}

QString TKCE4IsTitleAncestor::GetDescription()
{
    return QCoreApplication::translate("KCE4", "判断祖先节点");
}

uint8_t TKCE4IsTitleAncestor::CheckParams(int32_t count, IKXPNodeList *params)
{
    // The second argument must come from a field because the title is reached through that field's
    // record; the first is just a number to look for.
    return count == 2 && IsRailwayIntArg(ParamType(params, 0)) && ParamType(params, 1) == edtIntegerProvider ? 1 : 0;
}

void TKCE4IsTitleAncestor::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    const int32_t id = ParamNode(params, 0)->asInteger();
    TIntf<IKTBRecord> title = RecordOfArg(params, 1);
    result->setAsBoolean(false);
    result->setAsBoolean(KCE4IsTitleAncestorOf(id, title.get()));
}

bool KCE4IsPlainNumber(const QString &text)
{
    // Needs at least one digit: "5.", ".5" and "-1.2e3" pass, while "", ".", "1,5" and "2*3" do
    // not. The anchors make the whole trimmed text count, not a part of it.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(text.trimmed()).hasMatch();
}

QString TKPV4CalcTrafficRate::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算运杂费");
}

uint8_t TKPV4CalcTrafficRate::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count < 2 || !IsRailwayIntArg(ParamType(params, 0)))
        return 0;
    const uint8_t t = ParamType(params, 1);
    return t == edtString || t == edtStringProvider ? 1 : 0;
}

// Calculates the resource argument itself and passes an invalid state on to the result. After that
// the result starts at 0, so each early return below means "no charge" and not an error. The
// second argument is checked for its type but not read here.
void TKPV4CalcTrafficRate::Execute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    TIntf<IKXPNode> node = ParamNode(params, 0);
    node->calc();
    if (node->isInvalid()) {
        result->setIsInvalid(true);
        return;
    }
    result->setAsFloat(0);
    TIntf<IKTBRecord> res = RecordOfArg(params, 0);
    if (!res)
        return;
    TIntf<IKTBTable> own = TableOf(res.get());
    TIntf<IKTBRecord> category = RefRecordOf(res.get(), FieldIndexOf(own.get(), QStringLiteral("ResCategoryID")));
    // The formula applies to categories with CalcType 1; a missing category or another type leaves
    // 0.
    if (!category || category->asInteger(QStringLiteral("CalcType")) != 1)
        return;
    TIntf<IKTBRecord> vehicle = RefRecordOf(res.get(), FieldIndexOf(own.get(), QStringLiteral("VehicleID")));
    if (!vehicle)
        return;
    const QString formula = vehicle->asString(QStringLiteral("Formula"));
    const QStringList names = KCE4SplitDelimited(vehicle->asString(QStringLiteral("Params")));
    const QStringList values = KCE4SplitDelimited(res->asString(QStringLiteral("ParamValues")));
    // Names and values are matched by position, so lists of different length cannot be paired.
    // Names "L,P" with values "120,0.5" fit; with "120" alone the charge stays 0.
    if (names.size() != values.size())
        return;
    // The values come from the model and end up in an evaluated expression: anything but a number
    // could call functions or read fields, so such a list counts as unusable.
    for (const QString &value : values)
        if (!KCE4IsPlainNumber(value))
            return;
    QString expr;
    TKCE4ExprReplacer::ReplaceExprVars(formula, names, values, expr);
    if (expr.isEmpty())
        return;
    // Evaluated on the resource record, and a null outcome counts as 0.
    TIntf<IKXPData> value = TIntf<IKXPData>::Adopt(res->evalExpr(expr));
    result->setAsFloat(value ? value->asFloat() : 0.0);
}

// Starts from the base result and rewrites it as text. With EstiStyle 2 or 3 the base items are
// discarded and item 1 is built from the row; otherwise they are parsed and kept. In both cases
// the amount under ID 1 also feeds the fee-style item.
void TKPV4GrossRateDetailFunc::DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4GrossRateDetailFunc::DoExecute(count, params, result);
    if (count < 2)
        VastoAssertionFailure("KCE4CustomFunctions_Railway", 666);
    TIntf<IKTBRecord> row = RecordOfArg(params, 1);
    if (!row)
        VastoAssertionFailure("KCE4CustomFunctions_Railway", 668);
    // Null becomes -1, which matches none of the styles tested below, so an unset style neither
    // replaces the items nor adds a fee item.
    const auto intOr = [&row](const char *name) {
        const QString field = QString::fromLatin1(name);
        return row->isNull(field) ? -1 : row->asInteger(field);
    };
    const int esti = intOr("EstiStyle");
    const int fee = intOr("FeeStyle");
    TCostItemArr items;
    double a = 0;
    if (esti == 2 || esti == 3) {
        a = row->asFloat(QStringLiteral("BaseAmount"));
        // CostRatio is a percentage: a BaseAmount of 250 with a ratio of 80 gives 200. A null
        // ratio leaves the amount whole, where reading it as 0 would wipe it out.
        if (!row->isNull(QStringLiteral("CostRatio")))
            a = a * row->asFloat(QStringLiteral("CostRatio")) / 100;
        a = RoundValue(GetGrossAmountPrecision(ModelOf(row.get()).get()), 1e-12, a);
        items.push_back(TCostItem{1, a});
    } else {
        TKCE4CostItemArrayUtils::StrToCostItems(CostTextBytes(result->asString()), items);
        TKCE4CostItemArrayUtils::TryGetCostItemValue(items, 1, a);
    }
    // The style is encoded in the ID: FeeStyle 3 with an amount of 200 adds item 100003 with value
    // 200. Styles outside 1 to 4 add nothing.
    if (fee >= 1 && fee <= 4)
        items.push_back(TCostItem{100000 + fee, a});
    result->setAsString(CostTextString(TKCE4CostItemArrayUtils::CostItemsToStr(items)));
}

namespace {

// Returns the first match in list order, and 0 when the code is absent.
double FirstRailwayValue(const TCostItemArr &items, int32_t code)
{
    for (const TCostItem &item : items)
        if (item.ID == code)
            return item.Value;
    return 0;
}

} // namespace

// Appends the railway items after the base call, since 10003 and 10004 copy the values found under
// codes 100 and 200. Amounts calculated here are rounded to the digits passed in; the copied ones
// are taken as they stand.
void TKPV4LMMUsageAmountFunc::AfterCalcUsage(IKTBRecord *detail, IKTBRecord *resource, bool estiByMarketRate,
                                             int digits, TCostItemArr &items)
{
    TKCE4LMMUsageAmountFunc::AfterCalcUsage(detail, resource, estiByMarketRate, digits, items);
    const auto round = [digits](double v) { return RoundValue(digits, 1e-12, v); };
    const QString weightName = QStringLiteral("Weight");
    const bool hasWeight = bool(FindRecordField(resource, weightName));
    // A resource table without weights weighs nothing rather than failing the line.
    const double weight = hasWeight ? resource->asFloat(weightName) : 0.0;
    const double usage = detail->asFloat(QStringLiteral("Usage"));
    TIntf<IKTBRecord> category =
        RefRecordOf(resource, FieldIndexOf(TableOf(resource).get(), QStringLiteral("ResCategoryID")));
    // All three conditions are needed, so a resource table without a Weight field gets no
    // transport item, not even the percentage kind.
    if (category && FindRecordField(category.get(), QStringLiteral("CalcType")) && hasWeight) {
        const double rate =
            resource->asFloat(estiByMarketRate ? QStringLiteral("MarketRate") : QStringLiteral("BudgetRate"));
        const int t = category->asInteger(QStringLiteral("CalcType"));
        double v = 0;
        // Types 1 and 3 charge by weight: usage 2, TrafficRate 30 and weight 0.5 give 30 under
        // 10001. Type 2 charges a share of the price: Percent 5, usage 2 and rate 100 give 10
        // under 10005. Any other type still adds 10001, with value 0.
        if (t == 1 || t == 3)
            v = usage * category->asFloat(QStringLiteral("TrafficRate")) * weight;
        else if (t == 2)
            v = category->asFloat(QStringLiteral("Percent")) * usage * rate / 100;
        items.push_back(TCostItem{t == 2 ? 10005 : 10001, round(v)});
    }
    // Added for each line, with or without a category; it is 0 when there is no weight.
    items.push_back(TCostItem{10002, round(weight * usage)});
    const int costType = resource->asInteger(QStringLiteral("CostTypeID"));
    const QString dbItem = QStringLiteral("DBItemID");
    // The null test comes first so that an unset DBItemID is not taken for a small number that
    // passes the limit.
    if ((costType == 2 || costType == 5) && resource->asInteger(QStringLiteral("MainMaterialSign")) <= 0 &&
        !resource->isNull(dbItem) && resource->asInteger(dbItem) <= 1000000)
        items.push_back(TCostItem{10003, FirstRailwayValue(items, 100)});
    if (resource->asString(QStringLiteral("Code")).compare(QLatin1String("10"), Qt::CaseInsensitive) == 0 &&
        costType == 1)
        items.push_back(TCostItem{10004, FirstRailwayValue(items, 200)});
}

QString TKPV4TitleCodeList::GetDescription()
{
    return QCoreApplication::translate("KCE4", "自定义费用代码");
}

uint8_t TKPV4TitleCodeList::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count < 2 || !IsRailwayIntArg(ParamType(params, 0)))
        return 0;
    const uint8_t t = ParamType(params, 1);
    return t == edtString || t == edtStringProvider ? 1 : 0;
}

// The result is emptied first, so a missing owner or title table gives an empty list. Codes that
// match no title are dropped; the others keep their given order.
void TKPV4TitleCodeList::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    result->setAsString(QString());
    const QStringList codes = KCE4SplitDelimited(ParamNode(params, 1)->asString());
    TIntf<IKTBRecord> owner = RecordOfArg(params, 0);
    if (!owner)
        return;
    TIntf<IKTBTable> own = TableOf(owner.get());
    TIntf<IKTBDatabase> db = own ? TIntf<IKTBDatabase>::Adopt(own->database()) : TIntf<IKTBDatabase>();
    TIntf<IKTBTable> titles =
        db ? TIntf<IKTBTable>::Adopt(db->findTable(QStringLiteral("FBFX:NormItemTitle"))) : TIntf<IKTBTable>();
    if (!titles)
        return;
    std::vector<TIntf<IKTBRecord>> list;
    for (const QString &code : codes) {
        TIntf<IKTBRecord> title = TIntf<IKTBRecord>::Adopt(titles->locate(QStringLiteral("Code"), QVariant(code)));
        if (title)
            list.push_back(title);
    }
    // Last first, so a title and its descendant keep the title whichever comes first.
    for (int i = int(list.size()) - 1; i >= 0; --i) {
        // The own position is skipped because a title is its own ancestor and would otherwise
        // remove itself. With 01, 0101 (a child of 01) and 02, the pass keeps 02, drops 0101 and
        // leaves "01,02". For a repeated code the later entry goes.
        for (int j = int(list.size()) - 1; j >= 0; --j) {
            if (j == i)
                continue;
            if (KCE4IsTitleAncestorOf(list[size_t(j)]->id(), list[size_t(i)].get())) {
                // Erasing shifts just the entries after i, which have already been handled, and
                // the break is needed because index i no longer names the same title.
                list.erase(list.begin() + i);
                break;
            }
        }
    }
    QStringList kept;
    for (const TIntf<IKTBRecord> &title : list)
        kept.append(title->asString(QStringLiteral("Code")));
    result->setAsString(KCE4JoinDelimited(kept));
}

namespace {

const int32_t kRailwayFirstCode = 10001;

// Maps 10001 to slot 0 and 10005 to slot 4; 10000 and 10006 give -1, meaning the code belongs to
// the base class. The count of five must agree with both m_railway arrays and with
// AppendRailwayCodes.
int RailwaySlot(int32_t code)
{
    return code >= kRailwayFirstCode && code < kRailwayFirstCode + 5 ? int(code - kRailwayFirstCode) : -1;
}

void AppendRailwayCodes(TKCE4Codes &codes)
{
    for (int32_t i = 0; i < 5; ++i)
        codes.push_back(kRailwayFirstCode + i);
}

} // namespace

// Lists the railway codes after the base ones; a code missing here would not be offered to code
// that walks this list, even though ValuePtr knows it.
void TKPV4NormPriceInfo::GetCodes(TKCE4Codes &codes) const
{
    TKCE4NormPriceInfo::GetCodes(codes);
    AppendRailwayCodes(codes);
}

// The pointer leads into this object, so it can be written through but must not outlive it.
double *TKPV4NormPriceInfo::ValuePtr(int32_t code)
{
    const int slot = RailwaySlot(code);
    return slot >= 0 ? &m_railway[slot] : TKCE4NormPriceInfo::ValuePtr(code);
}

void TKPV4NormPriceInfo::ToCostItems(int rateDigits, int usageDigits, int provisionalDigits, int balanceDigits,
                                     TCostItemArr &items) const
{
    TKCE4NormPriceInfo::ToCostItems(rateDigits, usageDigits, provisionalDigits, balanceDigits, items);
    // Overwrites the value the base call wrote, starting from the unrounded slot: 1.23456 is
    // written as 1.235 even if the rates have 2 decimals. Slot 1 is code 10002.
    for (TCostItem &item : items)
        if (item.ID == 10002)
            item.Value = RoundValue(3, 1e-12, m_railway[1]);
}

// Stores by assignment, so a code that occurs twice keeps its last value.
void TKPV4LMMUsageInfo::SetValue(const TCostItem &item)
{
    const int slot = RailwaySlot(item.ID);
    if (slot >= 0)
        m_railway[slot] = item.Value;
    else
        TKCE4LMMUsageInfo::SetValue(item);
}

void TKPV4LMMUsageInfo::GetCodes(TKCE4Codes &codes) const
{
    TKCE4LMMUsageInfo::GetCodes(codes);
    AppendRailwayCodes(codes);
}

double TKPV4LMMUsageInfo::Value(int32_t code) const
{
    const int slot = RailwaySlot(code);
    return slot >= 0 ? m_railway[slot] : TKCE4LMMUsageInfo::Value(code);
}

// The railway class is needed here because AddUsageAmount asks the price for slots that the base
// class does not have.
std::unique_ptr<TKCE4NormPriceInfo> TKPV4NormRateFunc::CreatePriceInfo(const QByteArray &arrayText)
{
    return TKCE4NormPriceInfo::Create<TKPV4NormPriceInfo>(arrayText);
}

std::unique_ptr<TKCE4LMMUsageInfo> TKPV4NormRateFunc::CreateUsageInfo(IKTBRecord *detail, int usageIdx,
                                                                     int usageAmountArrayIdx, int resIDIdx,
                                                                     int costTypeIdx, int unitIdx)
{
    return TKCE4LMMUsageInfo::Create<TKPV4LMMUsageInfo>(detail, usageIdx, usageAmountArrayIdx, resIDIdx, costTypeIdx,
                                                        unitIdx);
}

void TKPV4NormRateFunc::AddUsageAmount(int32_t code, TKCE4NormPriceInfo &priceInfo,
                                       const TKCE4LMMUsageInfo &usageInfo, bool estiByMarketRate)
{
    // Railway amounts are added as they are. The choice between market and budget rate was already
    // made when the usage items were built, so the flag has no effect on them, and the return
    // keeps them out of the base handling.
    if (RailwaySlot(code) >= 0) {
        if (double *p = priceInfo.ValuePtr(code))
            *p = heldSum(*p, usageInfo.Value(code));
        return;
    }
    TKCE4NormRateFunc::AddUsageAmount(code, priceInfo, usageInfo, estiByMarketRate);
}

std::unique_ptr<TKCE4NormPriceInfo> TKPV4NormAmountFunc::CreatePriceInfo(const QByteArray &arrayText)
{
    return TKCE4NormPriceInfo::Create<TKPV4NormPriceInfo>(arrayText);
}

// Pairs the total price with the railway rate function, so that both work with the same five extra
// codes.
TKCE4NormRateFunc *TKPV4NormAmountFunc::CreateRateFunc()
{
    return TVastoRefCntIntfObject::New<TKPV4NormRateFunc>();
}

// Discards the transport and weight that came from the base calculation and sums them again from
// the LMMDetail lines of this item. Codes 10003 to 10005 are left alone. If the table is missing,
// both figures stay 0.
void TKPV4NormAmountFunc::AfterCalcAmount(IKTBRecord *normItem, TKCE4NormPriceInfo &priceInfo)
{
    TKCE4NormAmountFunc::AfterCalcAmount(normItem, priceInfo);
    double *transport = priceInfo.ValuePtr(10001);
    double *weight = priceInfo.ValuePtr(10002);
    if (!transport || !weight)
        return;
    *transport = 0;
    *weight = 0;
    TIntf<IKTBTable> lines = NormDbTable(normItem, QStringLiteral("FBFX"), QStringLiteral("LMMDetail"));
    if (!lines)
        return;
    const int resIdx = FieldIndexOf(lines.get(), QStringLiteral("ResID"));
    for (const TIntf<IKTBRecord> &line : RecordsWhere(lines.get(), QStringLiteral("NormItemID"), QVariant(normItem->id()))) {
        TIntf<IKTBRecord> res = RefRecordOf(line.get(), resIdx);
        if (!res)
            continue;
        // The total gathers unrounded line weights, while the transport below uses each weight
        // rounded to 3 decimals. Weight 0.0255 times quantity 10.5 is 0.26775; at a TrafficRate of
        // 30 the charge is 0.268 * 30 = 8.04.
        const double w = res->asFloat(QStringLiteral("Weight")) * line->asFloat(QStringLiteral("Quantity"));
        *weight = heldSum(*weight, w);
        TIntf<IKTBRecord> category =
            RefRecordOf(res.get(), FieldIndexOf(TableOf(res.get()).get(), QStringLiteral("ResCategoryID")));
        // Type 2 is charged by percentage under 10005, so it is left out here. A resource without
        // a category adds weight but no transport.
        if (category && category->asInteger(QStringLiteral("CalcType")) != 2)
            *transport = figureSum(*transport, RoundValue(3, 1e-12, w) * res->asFloat(QStringLiteral("TrafficRate")));
    }
}

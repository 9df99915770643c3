/*
 * Folds scalar and list parameters into one result for the Float, Integer, Int64 and UInt64
 * variants of the statistical functions. executeObj calculates the nodes and then passes them to
 * doExecute, which reads their values. In the typed functions foldStatItems walks the non-null
 * items: Max, Min and the integer Sums fold them through accumulate, with the result object itself
 * holding the running value, while Float Sum and Average gather a KDecimalSum and write the result
 * once. Count has a walk of its own, because it takes any type and can be told to count nulls.
 */
#include "kxpstatfuncs.h"
#include "kxpexception.h"
#include "kdecimalsum.h"
#include <algorithm>
#include <limits>

namespace {

// Item type traits of the typed bases.
template <class T> struct KXPStatItem;

// Binds an item type to its type code, its proposal text and its accessors for nodes, lists and
// results, so that one template body serves all four types. A further item type needs a
// specialization here and an arm in listCodeOf, and an integer one also an arm in typeName.
template <> struct KXPStatItem<double> {
    static constexpr uint8_t code = edtFloat;
    static constexpr const char *proposal = "n1: Float, n2: Float, ...";
    static double scalar(IKXPNode *n) { return n->asFloat(); }
    static double item(IKXPListData *l, int32_t i) { return l->floatValues(i); }
    static double get(CKXPCustomData *d) { return d->asFloat(); }
    static void set(CKXPCustomData *d, double v) { d->setAsFloat(v); }
};

template <> struct KXPStatItem<int32_t> {
    static constexpr uint8_t code = edtInteger;
    static constexpr const char *proposal = "n1: Integer, n2: Integer, ...";
    static int32_t scalar(IKXPNode *n) { return n->asInteger(); }
    static int32_t item(IKXPListData *l, int32_t i) { return l->integerValues(i); }
    static int32_t get(CKXPCustomData *d) { return d->asInteger(); }
    static void set(CKXPCustomData *d, int32_t v) { d->setAsInteger(v); }
};

// Values stay in the 64-bit accessors from end to end; a detour through double would lose whole
// numbers beyond 2^53, such as 9007199254740993.
template <> struct KXPStatItem<int64_t> {
    static constexpr uint8_t code = edtInt64;
    static constexpr const char *proposal = "n1: Int64, n2: Int64, ...";
    static int64_t scalar(IKXPNode *n) { return n->asInt64(); }
    static int64_t item(IKXPListData *l, int32_t i) { return l->int64Values(i); }
    static int64_t get(CKXPCustomData *d) { return d->asInt64(); }
    static void set(CKXPCustomData *d, int64_t v) { d->setAsInt64(v); }
};

template <> struct KXPStatItem<uint64_t> {
    static constexpr uint8_t code = edtUInt64;
    static constexpr const char *proposal = "n1: UInt64, n2: UInt64, ...";
    static uint64_t scalar(IKXPNode *n) { return n->asUInt64(); }
    static uint64_t item(IKXPListData *l, int32_t i) { return l->uint64Values(i); }
    static uint64_t get(CKXPCustomData *d) { return d->asUInt64(); }
    static void set(CKXPCustomData *d, uint64_t v) { d->setAsUInt64(v); }
};

// The last arm takes every code not tested before it, so a new item type without its own arm would
// be matched against the UInt64 list.
constexpr uint8_t listCodeOf(uint8_t code)
{
    return code == edtFloat     ? uint8_t(edtFloatList)
           : code == edtInteger ? uint8_t(edtIntegerList)
           : code == edtInt64   ? uint8_t(edtInt64List)
                                : uint8_t(edtUInt64List);
}

// Called only from the integer checkedAdd, which is why Float has no arm; any code other than the
// two tested reads as UInt64.
const char *typeName(uint8_t code)
{
    return code == edtInteger ? "Integer" : code == edtInt64 ? "Int64" : "UInt64";
}

// The list behind a node's current value, with one reference for the caller; null for a
// scalar value.
class KXPListRef {
public:
    explicit KXPListRef(IKXPNode *node)
    {
        IKXPData *data = node->data();
        if (!data)
            return;
        if (data->isList())
            data->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&m_list));
        // Gives back the reference obtained from data(); the list stays alive through the separate
        // one that QueryInterface added.
        data->Release();
    }
    ~KXPListRef()
    {
        if (m_list)
            m_list->Release();
    }
    // A copy would hold the same pointer without a reference of its own, and the two destructors
    // would release it twice.
    KXPListRef(const KXPListRef &) = delete;
    KXPListRef &operator=(const KXPListRef &) = delete;
    IKXPListData *get() const { return m_list; }

private:
    IKXPListData *m_list = nullptr;
};

// A sum that leaves the item type is refused rather than wrapped.
template <class T> T checkedAdd(T a, T b)
{
    T sum;
    // Each step is checked, not just the final total, so the order of items matters: for Integer,
    // 2147483647, 1, -1 raises at the second item, while 2147483647, -1, 1 passes.
    if (__builtin_add_overflow(a, b, &sum))
        kxpErrorFmt(getKXPi18nStr("Sum exceeds the range of %s"), QString::fromLatin1(typeName(KXPStatItem<T>::code)),
                    -1);
    return sum;
}
// The overflow builtin accepts only integers, so double needs this specialization, and it has to
// be declared before any use that would instantiate the generic body.
template <> double checkedAdd<double>(double a, double b) { return decimalSum(a, b); }

} // namespace

// Frame

QString CKXPStatFunc::catalog() { return getKXPi18nStr(KXPCatalog::StatisticalFunctions); }

void CKXPStatFunc::executeObj(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    // Set before any parameter is read, so a fold that meets no item leaves null as its answer.
    result->setIsNull(true);
    // Limits the count to the nodes really in the list, and to zero for a null list; doExecute
    // receives this n, not the caller's count.
    const int32_t n = params ? std::min(count, params->count()) : 0;
    for (int32_t i = 0; i < n; ++i) {
        IKXPNode *node = kxpParam(params, i);
        if (!node)
            continue;
        // doExecute only reads values, so every node has to be calculated by the time it runs.
        node->calc();
        // The first invalid parameter decides the whole call: later nodes are not calculated and
        // doExecute does not run.
        if (node->isInvalid()) {
            result->setIsInvalid(true);
            return;
        }
    }
    doExecute(n, params, result);
}

// Typed bases

template <class T> QString CKXPStatTypedFunc<T>::paramProposal()
{
    return getKXPi18nStr(KXPStatItem<T>::proposal);
}

template <class T> uint8_t CKXPStatTypedFunc<T>::resultDataType() { return KXPStatItem<T>::code; }

template <class T> int32_t CKXPStatTypedFunc<T>::matchParamObj(int32_t count, IKXPNodeList *params)
{
    // A call without parameters fits no typed function; only Count accepts it.
    if (count <= 0 || !params || count > params->count())
        return dmtNone;
    IKXPDataTypeCenter *center = dataTypeCenterObj();
    if (!center)
        return dmtNone;
    constexpr uint8_t code = KXPStatItem<T>::code;
    // The grade starts at its best and can only drop. One convertible parameter makes the whole
    // answer dmtConvertible, even if exact ones follow, and one that does not fit ends the search.
    int32_t answer = dmtExact;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t actual = kxpNodeType(kxpParam(params, i));
        int32_t m = center->matchDataType(actual, code);
        // The list type is tried only when the scalar type does not fit at all, so a parameter
        // that converts to the scalar keeps that grade.
        if (m == dmtNone)
            m = center->matchDataType(actual, listCodeOf(code));
        if (m == dmtNone)
            return dmtNone;
        if (m == dmtConvertible)
            answer = dmtConvertible;
    }
    return answer;
}

namespace {
// Calls fold(item) for every non-null scalar and list item, in parameter and item order; answers
// how many.
template <class T, class Fold> int64_t foldStatItems(int32_t count, IKXPNodeList *params, Fold fold)
{
    int64_t counter = 0;
    for (int32_t i = 0; i < count; ++i) {
        IKXPNode *node = kxpParam(params, i);
        if (!node || node->isNull())
            continue;
        // Lives for one pass of the loop, so each list is released before the next parameter is
        // read.
        KXPListRef list(node);
        if (IKXPListData *items = list.get()) {
            const int32_t n = items->count();
            // Nulls are tested before the value is read, so they never enter as zeros: a list of
            // 4, null, 6 calls fold twice and adds 2 to the counter.
            for (int32_t k = 0; k < n; ++k)
                if (!items->nullValues(k)) {
                    fold(KXPStatItem<T>::item(items, k));
                    ++counter;
                }
        } else {
            fold(KXPStatItem<T>::scalar(node));
            ++counter;
        }
    }
    return counter;
}
} // namespace

// The counter is handed on by reference and accumulate has to raise it. An override that forgot to
// would see 0 each time, take every item for the first one and overwrite the result.
template <class T> int64_t CKXPStatTypedFunc<T>::collect(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    int64_t counter = 0;
    foldStatItems<T>(count, params, [&](T item) { accumulate(result, item, counter); });
    return counter;
}

// Goes past accumulate and the result object: the running state is total, which the caller owns
// and turns into a result itself.
int64_t CKXPStatFFunc::collectTotal(int32_t count, IKXPNodeList *params, KDecimalSum &total)
{
    return foldStatItems<double>(count, params, [&](double item) { total.add(item); });
}

template <class T> void CKXPStatTypedFunc<T>::doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    collect(count, params, result);
}

// The member bodies are defined only in this file, so other translation units depend on these
// instantiations when linking.
template class CKXPStatTypedFunc<double>;
template class CKXPStatTypedFunc<int32_t>;
template class CKXPStatTypedFunc<int64_t>;
template class CKXPStatTypedFunc<uint64_t>;

// Sum, Max, Min

template <class Base> QString CKXPSumStatFunc<Base>::name() { return QStringLiteral("Sum"); }
template <class Base> QString CKXPSumStatFunc<Base>::description() { return getKXPi18nStr("Sum function"); }
template <class Base>
void CKXPSumStatFunc<Base>::accumulate(CKXPCustomData *result, typename Base::ItemType item, int64_t &counter)
{
    using Item = KXPStatItem<typename Base::ItemType>;
    // The first item is stored without reading the result, which is still null at that point.
    // Items 1, 2, 3 leave 1, then 3, then 6.
    Item::set(result, counter == 0 ? item : checkedAdd(Item::get(result), item));
    ++counter;
}

template <class Base> QString CKXPMaxStatFunc<Base>::name() { return QStringLiteral("Max"); }
template <class Base> QString CKXPMaxStatFunc<Base>::description()
{
    return getKXPi18nStr("Maximum-seeking function");
}
template <class Base>
void CKXPMaxStatFunc<Base>::accumulate(CKXPCustomData *result, typename Base::ItemType item, int64_t &counter)
{
    using Item = KXPStatItem<typename Base::ItemType>;
    // Starting from the first item rather than from 0 keeps all-negative input right: Max(-5, -3)
    // holds -5, then -3.
    if (counter == 0) {
        Item::set(result, item);
    } else {
        // An item that does not compare (NaN) replaces the result.
        const auto current = Item::get(result);
        Item::set(result, current > item ? current : item);
    }
    ++counter;
}

template <class Base> QString CKXPMinStatFunc<Base>::name() { return QStringLiteral("Min"); }
template <class Base> QString CKXPMinStatFunc<Base>::description()
{
    return getKXPi18nStr("Minimum-seeking function");
}
template <class Base>
void CKXPMinStatFunc<Base>::accumulate(CKXPCustomData *result, typename Base::ItemType item, int64_t &counter)
{
    using Item = KXPStatItem<typename Base::ItemType>;
    // Seeded from the first item as in Max, since a starting 0 would beat every positive one:
    // Min(4, 7, 2) holds 4, 4, then 2.
    if (counter == 0) {
        Item::set(result, item);
    } else {
        const auto current = Item::get(result);
        Item::set(result, current < item ? current : item);
    }
    ++counter;
}

template class CKXPSumStatFunc<CKXPStatFFunc>;
template class CKXPMaxStatFunc<CKXPStatFFunc>;
template class CKXPMinStatFunc<CKXPStatFFunc>;
template class CKXPSumStatFunc<CKXPStatIFunc>;
template class CKXPMaxStatFunc<CKXPStatIFunc>;
template class CKXPMinStatFunc<CKXPStatIFunc>;
template class CKXPSumStatFunc<CKXPStatInt64Func>;
template class CKXPMaxStatFunc<CKXPStatInt64Func>;
template class CKXPMinStatFunc<CKXPStatInt64Func>;
template class CKXPSumStatFunc<CKXPStatUInt64Func>;
template class CKXPMaxStatFunc<CKXPStatUInt64Func>;
template class CKXPMinStatFunc<CKXPStatUInt64Func>;

void CKXPSumStatFFunc::doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    KDecimalSum total;
    // Tests the number of items, not the total: Sum(0) answers 0, while parameters that are all
    // null leave the result null.
    if (collectTotal(count, params, total) > 0)
        result->setAsFloat(total.value());
}

// Average

QString CKXPAverageStatFunc::name() { return QStringLiteral("Average"); }
QString CKXPAverageStatFunc::description() { return getKXPi18nStr("Averaging function"); }

void CKXPAverageStatFunc::accumulate(CKXPCustomData *result, double item, int64_t &counter)
{
    result->setAsFloat(counter == 0 ? item : decimalSum(result->asFloat(), item));
    ++counter;
}

void CKXPAverageStatFunc::doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    KDecimalSum total;
    const int64_t counter = collectTotal(count, params, total);
    // Nulls count neither in the total nor in the divisor, so 1, null, 5 gives 6 / 2 = 3. The test
    // also keeps a call without items from dividing by zero; its result stays null.
    if (counter > 0)
        result->setAsFloat(total.value() / static_cast<double>(counter));
}

// Count

QString CKXPCountStatFunc::name() { return QStringLiteral("Count"); }
QString CKXPCountStatFunc::description()
{
    return getKXPi18nStr("Count the number of items in the parameter list");
}
QString CKXPCountStatFunc::paramProposal() { return getKXPi18nStr("p1, p2, .."); }
uint8_t CKXPCountStatFunc::resultDataType() { return edtInteger; }
// Accepts any parameters, including none, for which doExecute answers 0 rather than null.
int32_t CKXPCountStatFunc::matchParamObj(int32_t, IKXPNodeList *) { return dmtExact; }

void CKXPCountStatFunc::doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    IKXPDataTypeCenter *center = dataTypeCenterObj();
    bool skipNulls = true;
    int32_t items = count;
    // The last parameter is taken as the switch only if at least one other precedes it, so a lone
    // Boolean is counted as an item. Any type that matchDataType can bring to Boolean qualifies,
    // not just Boolean itself.
    if (center && !center->ansiNulls() && count >= 2) {
        IKXPNode *last = kxpParam(params, count - 1);
        if (center->matchDataType(kxpNodeType(last), edtBoolean) != dmtNone) {
            // With ANSI nulls off, Count(5, null, false) turns skipping off, leaves two items and
            // answers 2; with true as the last parameter it answers 1.
            skipNulls = last->asBoolean();
            items = count - 1;
        }
    }
    int64_t total = 0;
    for (int32_t i = 0; i < items; ++i) {
        IKXPNode *node = kxpParam(params, i);
        if (!node || (skipNulls && node->isNull()))
            continue;
        KXPListRef list(node);
        if (IKXPListData *values = list.get()) {
            const int32_t n = values->count();
            // When nulls count too, the list's length is the answer and its items need no visit.
            if (!skipNulls) {
                total += n;
                continue;
            }
            for (int32_t k = 0; k < n; ++k)
                if (!values->nullValues(k))
                    ++total;
        } else {
            ++total;
        }
    }
    // The result type is Integer, so a larger 64-bit total is held at 2147483647 instead of
    // wrapping to a negative number.
    result->setAsInteger(static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max())));
}

// Registration

K_REGISTER_BUILTIN(CKXPSumStatFFunc)
K_REGISTER_BUILTIN(CKXPAverageStatFunc)
K_REGISTER_BUILTIN(CKXPMaxStatFFunc)
K_REGISTER_BUILTIN(CKXPMinStatFFunc)
K_REGISTER_BUILTIN(CKXPCountStatFunc)
K_REGISTER_BUILTIN(CKXPSumStatIFunc)
K_REGISTER_BUILTIN(CKXPMaxStatIFunc)
K_REGISTER_BUILTIN(CKXPMinStatIFunc)
K_REGISTER_BUILTIN(CKXPSumStatInt64Func)
K_REGISTER_BUILTIN(CKXPMaxStatInt64Func)
K_REGISTER_BUILTIN(CKXPMinStatInt64Func)
K_REGISTER_BUILTIN(CKXPSumStatUInt64Func)
K_REGISTER_BUILTIN(CKXPMaxStatUInt64Func)
K_REGISTER_BUILTIN(CKXPMinStatUInt64Func)

/*
 * Builds lists for the expression language and picks, drops or transforms their items, with one
 * template member per element type behind each function name. A call goes through two stages:
 * matchParamObj grades how well the parameters fit a member's element type, then doExecute clears
 * the result list and fills it from the parameters. Both stages share the helpers at the top,
 * which turn a node or a result into a borrowed list pointer and grade a node against a type code.
 * Grades can tie between members, so the registration order at the end is part of the behaviour.
 * Errors such as an overflow, a bad index or an oversized range are raised during execution, not
 * during matching.
 */
#include "kxplistfuncs.h"
#include "kconvert.h"
#include "kxpexception.h"
#include <QSet>
#include <unordered_set>

int32_t KXPListItems<edtInteger>::item(IKXPListData *l, int32_t i) { return l->integerValues(i); }
int64_t KXPListItems<edtInt64>::item(IKXPListData *l, int32_t i) { return l->int64Values(i); }
uint64_t KXPListItems<edtUInt64>::item(IKXPListData *l, int32_t i) { return l->uint64Values(i); }
double KXPListItems<edtFloat>::item(IKXPListData *l, int32_t i) { return l->floatValues(i); }
// DateTime items are read through the same float view as Float items, which is what lets the
// DateTime member of RemoveListItem inherit the Float member's removal code.
double KXPListItems<edtDateTime>::item(IKXPListData *l, int32_t i) { return l->floatValues(i); }
QString KXPListItems<edtString>::item(IKXPListData *l, int32_t i) { return l->stringValues(i); }
bool KXPListItems<edtBoolean>::item(IKXPListData *l, int32_t i) { return l->booleanValues(i); }

namespace {
// The list view of a value, without a reference for the caller (the value's owner keeps one).
IKXPListData *listOfData(IKXPData *data)
{
    if (!data || !data->isList())
        return nullptr;
    IKXPListData *list = nullptr;
    if (data->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&list)) != S_OK)
        return nullptr;
    // Gives back the reference that the successful QueryInterface added. Callers therefore must
    // not release the list, and may use it only while something else keeps the value alive.
    list->Release();
    return list;
}

// Holds the reference IKXPNode::data hands out.
class NodeValue {
public:
    // A null node gives a null value, so users test get() instead of the node.
    explicit NodeValue(IKXPNode *node) : m_data(node ? node->data() : nullptr) {}
    ~NodeValue()
    {
        if (m_data)
            m_data->Release();
    }
    // A copy would release the one reference a second time on destruction.
    NodeValue(const NodeValue &) = delete;
    NodeValue &operator=(const NodeValue &) = delete;
    IKXPData *get() const { return m_data; }

private:
    IKXPData *m_data;
};

// Without a type center nothing can be graded, so every node counts as not matching.
int32_t gradeOf(IKXPDataTypeCenter *center, IKXPNode *node, uint8_t wanted)
{
    return center ? center->matchDataType(kxpNodeType(node), wanted) : int32_t(dmtNone);
}

// The null test comes before the typed read, so a null item travels on as an invalid QVariant and
// does not turn into a zero or an empty text.
template <uint8_t Code> QVariant itemVariant(IKXPListData *list, int32_t index)
{
    return list->nullValues(index) ? QVariant() : KXPType<Code>::variant(KXPListItems<Code>::item(list, index));
}

// The negation is done in unsigned arithmetic because negating the smallest signed value directly
// is undefined. That value has no positive counterpart and comes back unchanged: for -2147483648,
// 0 - 2147483648 modulo 2^32 is 2147483648, which cast back is -2147483648 again. The 64-bit
// overload behaves alike.
int32_t absValue(int32_t v) { return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v; }
int64_t absValue(int64_t v) { return v < 0 ? static_cast<int64_t>(0ull - static_cast<uint64_t>(v)) : v; }
uint64_t absValue(uint64_t v) { return v; }
double absValue(double v) { return std::fabs(v); }

// Integers, and lists of them, widen to 64 bits exactly: a 64-bit member takes them as they
// stand. Otherwise the Integer member, earlier in the order, would take a 64-bit list beside
// them and read it as Integers.
template <uint8_t Code> int32_t widenedGrade(IKXPDataTypeCenter *center, IKXPNode *node, int32_t grade)
{
    if constexpr (Code == edtInt64 || Code == edtUInt64) {
        // The grade can only be raised here. A node that is neither exactly an Integer nor exactly
        // an Integer list keeps the grade it came with, dmtNone included.
        if (grade != dmtExact
            && (gradeOf(center, node, edtInteger) == dmtExact || gradeOf(center, node, edtIntegerList) == dmtExact))
            return dmtExact;
    }
    return grade;
}

// A value of a signed type read where a UInt64 is wanted; a negative one has no such value.
bool signedType(uint8_t type) { return type != edtUInt64 && type != edtUInt64Provider && type != edtUInt64List; }

// Marked noreturn because the callers go straight on to append or convert the value, relying on
// the error to leave the function.
[[noreturn]] void raiseOverflow() { kxpError(getKXPi18nStr("The results overflow"), -1); }
} // namespace

// The reference taken for the lookup is dropped on return, so the list stays usable through the
// node's own hold on its value. A caller that needs the value beyond that keeps a NodeValue, as
// RemoveListItem does for its second parameter.
IKXPListData *kxpListOf(IKXPNode *node)
{
    NodeValue value(node);
    return listOfData(value.get());
}

IKXPListData *kxpResultList(CKXPCustomData *result)
{
    IKXPListData *list = listOfData(result);
    if (!list)
        kxpNotImplemented("add");
    return list;
}

QString CKXPListCustomFunc::catalog() { return getKXPi18nStr(KXPCatalog::ListOfFunctions); }

// ---- List ------------------------------------------------------------------------------------

QString CKXPListFunc::name() { return QStringLiteral("List"); }
QString CKXPListFunc::description()
{
    return getKXPi18nStr("Construct list object(1,2,3,4),List(‘a’,‘b’,‘c’)，List(‘a’,‘b’,List(‘c’,‘d’))");
}
QString CKXPListFunc::paramProposal()
{
    return getKXPi18nStr("Item1:Integer [string, Float, List], Item2:Integer [string, Float, List],...");
}

void CKXPListFunc::doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    IKXPListData *out = kxpResultList(result);
    // Cleared before any parameter is read, so items already in the result never precede the new
    // ones. The parameters are then appended in call order.
    out->clear();
    for (int32_t i = 0; i < count; ++i)
        addParam(kxpParam(params, i), out);
}

// Grades the call by its weakest parameter: one that does not fit rejects the member, one that
// needs converting makes the whole call convertible. Each parameter may be a scalar or a list of
// the element type, mixed freely. A call without parameters matches no member.
template <uint8_t Code> int32_t CKXPListTFunc<Code>::matchParamObj(int32_t count, IKXPNodeList *params)
{
    if (count <= 0 || !params || count > params->count())
        return dmtNone;
    IKXPDataTypeCenter *center = dataTypeCenterObj();
    int32_t answer = dmtExact;
    for (int32_t i = 0; i < count; ++i) {
        IKXPNode *node = kxpParam(params, i);
        // The scalar code is tried first and the list code only if that fails; the 64-bit
        // adjustment follows, since it needs the outcome of both.
        int32_t grade = gradeOf(center, node, Code);
        if (grade == dmtNone)
            grade = gradeOf(center, node, KXPType<Code>::listCode);
        grade = widenedGrade<Code>(center, node, grade);
        if (grade == dmtNone)
            return dmtNone;
        if (grade == dmtConvertible)
            answer = dmtConvertible;
    }
    return answer;
}

// Contributes one item for a null or scalar parameter, and all items of a list parameter in their
// order. So a parameter List(2, 3) after a parameter 1 yields 1, 2, 3 and not a list inside a
// list.
template <uint8_t Code> void CKXPListTFunc<Code>::addParam(IKXPNode *node, IKXPListData *result)
{
    // A list without items is null too, and so contributes one null item.
    if (!node || node->isNull()) {
        result->add(QVariant());
        return;
    }
    if (IKXPListData *list = kxpListOf(node)) {
        const int32_t n = list->count();
        // The whole list is checked before its first item is appended, so an overflowing parameter
        // adds none of its own items; those of earlier parameters are already in the result. Null
        // items are passed over, as they stay null.
        if constexpr (Code == edtUInt64) {
            if (signedType(kxpNodeType(node)))
                for (int32_t i = 0; i < n; ++i)
                    if (!list->nullValues(i) && list->int64Values(i) < 0)
                        raiseOverflow();
        }
        for (int32_t i = 0; i < n; ++i)
            result->add(itemVariant<Code>(list, i));
        return;
    }
    // The sign is tested through the signed view before the typed read, because a UInt64 can no
    // longer show that it was negative.
    if constexpr (Code == edtUInt64) {
        if (signedType(kxpNodeType(node)) && node->asInt64() < 0)
            raiseOverflow();
    }
    result->add(KXPType<Code>::variant(KXPType<Code>::read(node)));
}

// ---- SubList ---------------------------------------------------------------------------------

QString CKXPSubListFunc::name() { return QStringLiteral("SubList"); }
QString CKXPSubListFunc::description() { return getKXPi18nStr("Constructor Sub List,eg: SubList(List(1,2,3,4),0,2)"); }
QString CKXPSubListFunc::paramProposal()
{
    return getKXPi18nStr("AList: List-Source List, AIndex: Integer-Index, ACount: Integer-Sum");
}

// A first parameter that is no list gives an empty list, not an error. Index and count are passed
// on without a range check here, so the limits are those of copyFrom.
void CKXPSubListFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    IKXPListData *out = kxpResultList(result);
    out->clear();
    IKXPListData *source = kxpListOf(kxpParam(params, 0));
    const int32_t index = kxpParam(params, 1)->asInteger();
    const int32_t count = kxpParam(params, 2)->asInteger();
    if (source)
        out->copyFrom(source, index, count);
}

namespace {
// The better of two grades, dmtExact before dmtConvertible before dmtNone.
int32_t betterGrade(int32_t a, int32_t b)
{
    // dmtNone is tested apart from the comparison, so only the order of dmtExact below
    // dmtConvertible matters, not where dmtNone stands. The answer is dmtNone only when both
    // grades are.
    if (a == dmtNone)
        return b;
    return b != dmtNone && b < a ? b : a;
}
} // namespace

// The 64-bit members read their index and count as Integers, so an Integer there fits them as
// it stands; otherwise an Integer member, which reads a 64-bit list through its Integer view,
// would take the call by registration order and refuse every item beyond 32 bits.
template <uint8_t Code, uint8_t IndexCode>
int32_t CKXPSubListTFunc<Code, IndexCode>::matchParamObj(int32_t count, IKXPNodeList *params)
{
    static const uint8_t wanted[3] = {KXPType<Code>::listCode, IndexCode, IndexCode};
    static const uint8_t asRead[3] = {KXPType<Code>::listCode, edtInteger, edtInteger};
    const int32_t grade = doMatchParams(wanted, 3, count, params);
    // With an Integer index the two tables are the same, so a second match could add nothing. For
    // the Int64 member, an Int64 list with Integer index and count is graded against both tables
    // and keeps the better grade.
    return IndexCode == edtInteger ? grade : betterGrade(grade, doMatchParams(asRead, 3, count, params));
}

// ---- GetListItem -----------------------------------------------------------------------------

QString CKXPGetListItemFunc::name() { return QStringLiteral("GetListItem"); }
QString CKXPGetListItemFunc::description()
{
    return getKXPi18nStr("Returns the index list items, such as GetListItem(List(a,b,c),0)");
}
QString CKXPGetListItemFunc::paramProposal() { return getKXPi18nStr("AList: List-Source List, AIndex: Integer-Index"); }

void CKXPGetListItemFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    IKXPListData *list = kxpListOf(kxpParam(params, 0));
    const int32_t index = kxpParam(params, 1)->asInteger();
    // An absent list counts 0 items, so its last index is -1 and every index is refused; this also
    // keeps a null list from reaching assignItem. With three items, 0 to 2 pass and 3 is greater
    // than 3 - 1, so it raises.
    if (index < 0 || index > kxpListCount(list) - 1)
        kxpError(format(getKXPi18nStr("List of index values ?\?[%d] invalid"), index), -1);
    assignItem(result, list, index);
}

// Follows the same scheme as SubList: the index is graded once as the member's index type and once
// as an Integer, which is how doExecute reads it.
template <uint8_t Code, uint8_t IndexCode>
int32_t CKXPGetListItemTFunc<Code, IndexCode>::matchParamObj(int32_t count, IKXPNodeList *params)
{
    static const uint8_t wanted[2] = {KXPType<Code>::listCode, IndexCode};
    static const uint8_t asRead[2] = {KXPType<Code>::listCode, edtInteger};
    const int32_t grade = doMatchParams(wanted, 2, count, params);
    return IndexCode == edtInteger ? grade : betterGrade(grade, doMatchParams(asRead, 2, count, params));
}

// Relies on doExecute having checked the list and the index. The result is set to null without
// reading the item, so a null number is not reported as 0.
template <uint8_t Code, uint8_t IndexCode>
void CKXPGetListItemTFunc<Code, IndexCode>::assignItem(CKXPCustomData *result, IKXPListData *list, int32_t index)
{
    // A null text item reads as the empty text, which leaves a text result null by itself.
    if (Code != edtString && list->nullValues(index)) {
        result->setIsNull(true);
        return;
    }
    KXPType<Code>::write(result, KXPListItems<Code>::item(list, index));
}

// ---- RemoveListItem --------------------------------------------------------------------------

QString CKXPRemoveListItemFunc::name() { return QStringLiteral("RemoveListItem"); }
QString CKXPRemoveListItemFunc::description()
{
    return getKXPi18nStr(
        "Delete the list items, such RemoveListItem (List ('a', 'b', 'c'), 'a') is equal to List ('b', 'c')");
}
QString CKXPRemoveListItemFunc::paramProposal() { return getKXPi18nStr("AList: List-source list, AItem: SomeType-list items"); }

int32_t CKXPRemoveListItemFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    if (count != 2 || !params || params->count() < 2)
        return dmtNone;
    // The codes come from a virtual method, so the DateTime member can ask for its own types while
    // sharing the Float removal.
    const std::array<uint8_t, 2> wanted = paramDataTypes();
    IKXPDataTypeCenter *center = dataTypeCenterObj();
    const int32_t listGrade = gradeOf(center, kxpParam(params, 0), wanted[0]);
    if (listGrade == dmtNone)
        return dmtNone;
    IKXPNode *item = kxpParam(params, 1);
    // The second parameter is tried as a list of values first, then as a single value; either form
    // is accepted by the same member.
    int32_t grade = gradeOf(center, item, wanted[0]);
    if (grade == dmtNone)
        grade = gradeOf(center, item, wanted[1]);
    // The element type is known here only at run time, while widenedGrade takes it as a template
    // argument, hence one branch for each 64-bit type.
    if (wanted[1] == edtInt64)
        grade = widenedGrade<edtInt64>(center, item, grade);
    else if (wanted[1] == edtUInt64)
        grade = widenedGrade<edtUInt64>(center, item, grade);
    if (grade == dmtNone)
        return dmtNone;
    // A member that converts the list (a 64-bit list read as Integers) yields to the one that
    // takes it as it is.
    return listGrade == dmtConvertible ? dmtConvertible : grade;
}

void CKXPRemoveListItemFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    IKXPListData *out = kxpResultList(result);
    out->clear();
    IKXPListData *list = kxpListOf(kxpParam(params, 0));
    // Holds the value for the whole call, because removeItems borrows a list pointer from it and
    // reads its type while walking.
    NodeValue item(kxpParam(params, 1));
    removeItems(out, list, item.get());
}

// Copies the items that do not match, in their order, so every occurrence of a dropped value goes:
// 1, 2, 1 without 1 leaves 2. Since nulls are read as zero values, dropping 0 from an Integer list
// also drops its nulls, and a null that survives is added as 0.
template <uint8_t Code>
void CKXPRemoveListItemTFunc<Code>::removeItems(IKXPListData *result, IKXPListData *list, IKXPData *item)
{
    using T = KXPType<Code>;
    using Items = KXPListItems<Code>;
    using V = typename T::value_type;
    // Items are read without a null test: a null item takes part as its type's zero value.
    const int32_t n = kxpListCount(list);
    // The values to drop are gathered once and then looked up per item, so the work grows with the
    // sum of the two lengths, not their product. An empty list of values drops nothing.
    if (item && item->isList()) {
        IKXPListData *drop = listOfData(item);
        const int32_t m = kxpListCount(drop);
        // Only two values exist, so two lookups replace a set. If the dropped list holds just
        // true, then true, false, true leaves false.
        if constexpr (Code == edtBoolean) {
            // Null items of the dropped list match nothing.
            const bool dropTrue = m > 0 && drop->contains(QVariant(true));
            const bool dropFalse = m > 0 && drop->contains(QVariant(false));
            for (int32_t i = 0; i < n; ++i) {
                const bool v = Items::item(list, i);
                if (!(v ? dropTrue : dropFalse))
                    result->add(T::variant(v));
            }
        } else if constexpr (Code == edtFloat || Code == edtString) {
            // Floats are the same value when their texts are.
            auto key = [](const V &v) {
                if constexpr (Code == edtFloat)
                    return floatToStr(v);
                else
                    return v;
            };
            // A set needs a key that is equal or not. Closeness within a tolerance, as used for a
            // single Float below, gives no such key, so the two forms can judge nearly equal
            // Floats differently.
            QSet<QString> keys;
            keys.reserve(m);
            for (int32_t i = 0; i < m; ++i)
                keys.insert(key(Items::item(drop, i)));
            for (int32_t i = 0; i < n; ++i) {
                const V v = Items::item(list, i);
                if (!keys.contains(key(v)))
                    result->add(T::variant(v));
            }
        } else {
            std::unordered_set<V> keys;
            keys.reserve(static_cast<size_t>(m));
            // A negative item of a signed list matches no UInt64.
            const bool skipNegative = Code == edtUInt64 && m > 0 && signedType(item->dataType());
            // The sign is read through the signed view before the item is taken as a UInt64, so
            // the unsigned reading of a negative item never enters the set and cannot drop a large
            // value by accident.
            for (int32_t i = 0; i < m; ++i)
                if (!skipNegative || drop->int64Values(i) >= 0)
                    keys.insert(Items::item(drop, i));
            for (int32_t i = 0; i < n; ++i) {
                const V v = Items::item(list, i);
                if (keys.find(v) == keys.end())
                    result->add(T::variant(v));
            }
        }
        return;
    }
    // Without an item the value is the type's default: 0, false or the empty text. Items equal to
    // it are then dropped.
    const V wanted = item ? T::read(item) : V();
    // True only for the UInt64 member with a negative item of a signed type. Every item is then
    // kept: 1, 2 without -1 stays 1, 2.
    const bool matchesNone = Code == edtUInt64 && item && signedType(item->dataType()) && item->asInt64() < 0;
    for (int32_t i = 0; i < n; ++i) {
        const V v = Items::item(list, i);
        bool same;
        // Floats are compared with a tolerance, so a value that differs from the wanted one only
        // by rounding is still removed. The DateTime member inherits this comparison.
        if constexpr (Code == edtFloat)
            same = kxpSameFloat(v, wanted, kKXPFloatTolerance);
        else
            same = !matchesNone && v == wanted;
        if (!same)
            result->add(T::variant(v));
    }
}

// ---- AbsList ---------------------------------------------------------------------------------

QString CKXPAbsListFunc::name() { return QStringLiteral("AbsList"); }
QString CKXPAbsListFunc::description()
{
    return getKXPi18nStr("The absolute value of the list items as AbsList (List (-1, -2)) equals List (1, 2)");
}
QString CKXPAbsListFunc::paramProposal() { return getKXPi18nStr("AList: List-source list (integer list, float list)"); }

int32_t CKXPAbsListFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    // The same code is answered as the result type, so a member returns the list type it asks for.
    // The one variable serves as an array of length 1.
    const uint8_t wanted = listDataType();
    return doMatchParams(&wanted, 1, count, params);
}

// Null items stay null and keep their place, so the result is as long as the source: -1, null, 2
// gives 1, null, 2. A parameter that is no list gives an empty list.
template <uint8_t Code> void CKXPAbsListTFunc<Code>::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    IKXPListData *out = kxpResultList(result);
    out->clear();
    IKXPListData *list = kxpListOf(kxpParam(params, 0));
    const int32_t n = kxpListCount(list);
    for (int32_t i = 0; i < n; ++i) {
        if (list->nullValues(i))
            out->add(QVariant());
        else
            out->add(KXPType<Code>::variant(absValue(KXPListItems<Code>::item(list, i))));
    }
}

// ---- To --------------------------------------------------------------------------------------

QString CKXPListCustomOperator::catalog() { return getKXPi18nStr(KXPCatalog::ListOperators); }

QString CKXPToOperator::name() { return QStringLiteral("To"); }
QString CKXPToOperator::description()
{
    return getKXPi18nStr("List of integer range operators, such as 1 To 3 equals List (1,2,3)");
}

int32_t CKXPToOperator::matchParamObj(IKXPNode *left, IKXPNode *right)
{
    return doMatchParams(edtInteger, edtInteger, left, right);
}

void CKXPToOperator::doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result)
{
    CKXPCustomBinaryOperator::doExecuteObj(left, right, result);
    IKXPListData *out = kxpResultList(result);
    out->clear();
    // 64-bit bounds, so the walk ends at the largest Integer instead of wrapping.
    const int64_t first = left->asInteger();
    const int64_t last = right->asInteger();
    if (first > last)
        return;
    // Checked before the first item is added, so a refused range builds nothing. Both ends count:
    // 1 To 1000000 gives 1000000 items and passes, 0 To 1000000 gives 1000001 and raises. Even the
    // widest Integer range, 4294967296 items, is counted without overflow in 64 bits.
    if (last - first + 1 > kMaxRangeItems)
        kxpErrorFmt(getKXPi18nStr("Integer range [%s] holds too many items"),
                    QStringLiteral("%1 To %2").arg(first).arg(last), -1);
    // The cast back loses nothing, since v stays between two bounds that were read as Integers.
    for (int64_t v = first; v <= last; ++v)
        out->add(QVariant(static_cast<int32_t>(v)));
}

// ---- Members and registration ----------------------------------------------------------------

template class CKXPListTFunc<edtInteger>;
// The template methods are defined in this source file while the classes built on them are
// declared in the header, so each element type in use must be instantiated here. A new member
// without its line fails at link time wherever its methods are needed from elsewhere.
template class CKXPListTFunc<edtInt64>;
template class CKXPListTFunc<edtUInt64>;
template class CKXPListTFunc<edtFloat>;
template class CKXPListTFunc<edtString>;
template class CKXPListTFunc<edtBoolean>;
template class CKXPListTFunc<edtDateTime>;
// The two 64-bit members take their index and count in their own type; the others take Integers.
// The pairs must agree with the base classes named in the header.
template class CKXPSubListTFunc<edtInteger, edtInteger>;
template class CKXPSubListTFunc<edtInt64, edtInt64>;
template class CKXPSubListTFunc<edtUInt64, edtUInt64>;
template class CKXPSubListTFunc<edtFloat, edtInteger>;
template class CKXPSubListTFunc<edtString, edtInteger>;
template class CKXPSubListTFunc<edtBoolean, edtInteger>;
template class CKXPSubListTFunc<edtDateTime, edtInteger>;
template class CKXPGetListItemTFunc<edtInteger, edtInteger>;
template class CKXPGetListItemTFunc<edtInt64, edtInt64>;
template class CKXPGetListItemTFunc<edtUInt64, edtUInt64>;
template class CKXPGetListItemTFunc<edtFloat, edtInteger>;
template class CKXPGetListItemTFunc<edtString, edtInteger>;
template class CKXPGetListItemTFunc<edtBoolean, edtInteger>;
template class CKXPGetListItemTFunc<edtDateTime, edtInteger>;
// DateTime has no line here because its member derives from the Float one and replaces only the
// type codes.
template class CKXPRemoveListItemTFunc<edtBoolean>;
template class CKXPRemoveListItemTFunc<edtInteger>;
template class CKXPRemoveListItemTFunc<edtFloat>;
template class CKXPRemoveListItemTFunc<edtInt64>;
template class CKXPRemoveListItemTFunc<edtUInt64>;
template class CKXPRemoveListItemTFunc<edtString>;
// A further element type needs an absValue overload that fits its values.
template class CKXPAbsListTFunc<edtInteger>;
template class CKXPAbsListTFunc<edtInt64>;
template class CKXPAbsListTFunc<edtUInt64>;
template class CKXPAbsListTFunc<edtFloat>;

// Order matters within each function: the Integer member stands before the 64-bit ones. A call
// such as List(1, 2) fits all three exactly, because Integers are graded as exact for the 64-bit
// members too, and the earlier registration keeps it an Integer list. Moving a 64-bit member ahead
// would change the result type of such calls.
K_REGISTER_BUILTIN(CKXPListIFunc)
K_REGISTER_BUILTIN(CKXPListInt64Func)
K_REGISTER_BUILTIN(CKXPListUInt64Func)
K_REGISTER_BUILTIN(CKXPListFFunc)
K_REGISTER_BUILTIN(CKXPListSFunc)
K_REGISTER_BUILTIN(CKXPListBFunc)
K_REGISTER_BUILTIN(CKXPListDFunc)
K_REGISTER_BUILTIN(CKXPSubListIFunc)
K_REGISTER_BUILTIN(CKXPSubListInt64Func)
K_REGISTER_BUILTIN(CKXPSubListUInt64Func)
K_REGISTER_BUILTIN(CKXPSubListFFunc)
K_REGISTER_BUILTIN(CKXPSubListSFunc)
K_REGISTER_BUILTIN(CKXPSubListBFunc)
K_REGISTER_BUILTIN(CKXPSubListDFunc)
K_REGISTER_BUILTIN(CKXPGetListItemIFunc)
K_REGISTER_BUILTIN(CKXPGetListItemInt64Func)
K_REGISTER_BUILTIN(CKXPGetListItemUInt64Func)
K_REGISTER_BUILTIN(CKXPGetListItemFFunc)
K_REGISTER_BUILTIN(CKXPGetListItemSFunc)
K_REGISTER_BUILTIN(CKXPGetListItemBFunc)
K_REGISTER_BUILTIN(CKXPGetListItemDFunc)
K_REGISTER_BUILTIN(CKXPAbsListIFunc)
K_REGISTER_BUILTIN(CKXPAbsListInt64Func)
K_REGISTER_BUILTIN(CKXPAbsListUInt64Func)
K_REGISTER_BUILTIN(CKXPAbsListFFunc)
K_REGISTER_BUILTIN(CKXPToOperator)
K_REGISTER_BUILTIN(CKXPRemoveListItemBFunc)
K_REGISTER_BUILTIN(CKXPRemoveListItemIFunc)
K_REGISTER_BUILTIN(CKXPRemoveListItemFFunc)
K_REGISTER_BUILTIN(CKXPRemoveListItemInt64Func)
K_REGISTER_BUILTIN(CKXPRemoveListItemUInt64Func)
K_REGISTER_BUILTIN(CKXPRemoveListItemDFunc)
K_REGISTER_BUILTIN(CKXPRemoveListItemSFunc)

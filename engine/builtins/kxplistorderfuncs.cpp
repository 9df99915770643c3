/*
 * Sorts lists, tests them for repeats and removes repeats, with one concrete class per element
 * type. Parameter matching names the wanted list code, doExecute() fetches the list from the first
 * parameter, and template code for that element type reads the items through KXPListItems and
 * KXPType. What counts as the same value differs: IsUnique ignores the case of texts and allows a
 * tolerance on doubles, while Distinct keeps texts that differ only in case and compares Floats by
 * their text. SortList and Distinct clear the result list before they append to it.
 */
#include "kxplistorderfuncs.h"
#include "kconvert.h"
#include "ktextfuncs.h"
#include <QSet>
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace {
// A strict weak order for every element type, so sorting stays well defined: numbers exactly
// (a tolerance is not transitive), NaN after every number, texts by the locale's collation.
template <class V> bool lessValue(const V &a, const V &b) { return a < b; }
// A plain a < b would make NaN equivalent to every number, which breaks the strict weak order
// std::sort requires and makes its behaviour undefined. Here (1, NaN) is true, while (NaN, 1) and
// (NaN, NaN) are false.
template <> bool lessValue<double>(const double &a, const double &b)
{
    // Must come first: testing b first would make each of two NaNs less than the other.
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a < b;
}
// Texts for which compareStr() gives 0 are equivalent, and since std::sort is not stable their
// order among themselves is not fixed.
template <> bool lessValue<QString>(const QString &a, const QString &b) { return compareStr(a, b) < 0; }

// The values of the non-null items, and how many items were null.
template <uint8_t Code>
std::vector<typename KXPType<Code>::value_type> nonNullValues(IKXPListData *list, int32_t *nullCount)
{
    // Values keep their list order; the nulls are only counted, so a caller that needs them must
    // put them back itself, as sortItems() does.
    const int32_t n = kxpListCount(list);
    std::vector<typename KXPType<Code>::value_type> values;
    // The count includes nulls, so this is an upper bound and push_back never has to reallocate.
    values.reserve(static_cast<size_t>(n));
    int32_t nulls = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (list->nullValues(i))
            ++nulls;
        else
            values.push_back(KXPListItems<Code>::item(list, i));
    }
    // The null count is optional: the uniqueness check passes nullptr because nulls don't matter
    // to it.
    if (nullCount)
        *nullCount = nulls;
    return values;
}

// Appends to result without clearing it, so the caller must hand over an empty list. The items 3,
// null, 1 give null, 1, 3 when ascending and 3, 1, null otherwise.
template <uint8_t Code> void sortItems(IKXPListData *list, IKXPListData *result, bool ascending)
{
    using V = typename KXPType<Code>::value_type;
    int32_t nulls = 0;
    std::vector<V> values = nonNullValues<Code>(list, &nulls);
    // Descending order swaps the arguments instead of negating the comparison; a negated one would
    // be true for equal values and no longer a strict order. The swap also moves NaN ahead of
    // every number.
    if (ascending)
        std::sort(values.begin(), values.end(), [](const V &a, const V &b) { return lessValue(a, b); });
    else
        std::sort(values.begin(), values.end(), [](const V &a, const V &b) { return lessValue(b, a); });
    // Null items come before every value.
    if (ascending)
        for (int32_t i = 0; i < nulls; ++i)
            result->add(QVariant());
    for (const V &v : values)
        result->add(KXPType<Code>::variant(v));
    if (!ascending)
        for (int32_t i = 0; i < nulls; ++i)
            result->add(QVariant());
}
} // namespace

// ---- SortList --------------------------------------------------------------------------------

QString CKXPSortListFunc::name() { return QStringLiteral("SortList"); }
QString CKXPSortListFunc::description()
{
    return getKXPi18nStr("List sorting,such as SortList(List(1,2,3,4),False) equals List(4,3,2,1)");
}
QString CKXPSortListFunc::paramProposal() { return getKXPi18nStr("AList: List，ASortFlag: Boolean"); }

int32_t CKXPSortListFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    // The list code comes from the virtual listDataType(), so this one method serves every element
    // type; the array can't be static because the code depends on the object.
    const uint8_t wanted[2] = {listDataType(), edtBoolean};
    return doMatchParams(wanted, 2, count, params);
}

void CKXPSortListFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    IKXPListData *list = kxpListOf(kxpParam(params, 0));
    const bool ascending = kxpParam(params, 1)->asBoolean();
    IKXPListData *out = kxpResultList(result);
    // sortItems() only appends, so old content has to go first. The source is read after this
    // clear and therefore must not be the same list as the result.
    out->clear();
    // Turns the run-time list code into the template argument sortItems() needs. A new element
    // type needs its own case here, or its result stays empty.
    switch (listDataType()) {
    case edtIntegerList: sortItems<edtInteger>(list, out, ascending); break;
    case edtInt64List: sortItems<edtInt64>(list, out, ascending); break;
    case edtUInt64List: sortItems<edtUInt64>(list, out, ascending); break;
    case edtFloatList: sortItems<edtFloat>(list, out, ascending); break;
    case edtDateTimeList: sortItems<edtDateTime>(list, out, ascending); break;
    case edtStringList: sortItems<edtString>(list, out, ascending); break;
    // With the plain < on bool, false sorts before true.
    case edtBooleanList: sortItems<edtBoolean>(list, out, ascending); break;
    default: break;
    }
}

// ---- IsUnique --------------------------------------------------------------------------------

QString CKXPIsUniqueListFunc::name() { return QStringLiteral("IsUnique"); }
QString CKXPIsUniqueListFunc::description()
{
    return getKXPi18nStr("The unique list value judgment function, such as IsUnique (List (1,1)) is equal to False");
}
QString CKXPIsUniqueListFunc::paramProposal() { return getKXPi18nStr("AList: List-source"); }

void CKXPIsUniqueListFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    IKXPListData *list = kxpListOf(kxpParam(params, 0));
    // A list of no items or one item is unique without a look at its content. Nulls never count as
    // repeats, so a list of two nulls is unique as well.
    result->setAsBoolean(kxpListCount(list) < 2 || checkUnique(list));
}

template <uint8_t Code> int32_t CKXPIsUniqueListTFunc<Code>::matchParamObj(int32_t count, IKXPNodeList *params)
{
    // Can be static, since the code is fixed by the template argument and so is the same for each
    // object of the class.
    static const uint8_t wanted = KXPType<Code>::listCode;
    return doMatchParams(&wanted, 1, count, params);
}

template <uint8_t Code> bool CKXPIsUniqueListTFunc<Code>::checkUnique(IKXPListData *list)
{
    const int32_t n = kxpListCount(list);
    // if constexpr compiles just the branch for this element type, so each branch may use calls
    // that would not fit the others.
    if constexpr (Code == edtBoolean) {
        // Three non-null Booleans always repeat one value.
        int32_t seen = 0;
        // Holds the first non-null value and means something only once seen is at least 1.
        bool first = false;
        for (int32_t i = 0; i < n; ++i) {
            if (list->nullValues(i))
                continue;
            const bool v = list->booleanValues(i);
            if (seen == 1 && v == first)
                return false;
            if (seen == 0)
                first = v;
            // The items true, false, true pass the comparison above each time, because it applies
            // only while seen is 1; the third value then raises seen to 3 and ends the search.
            if (++seen > 2)
                return false;
        }
        return true;
    } else if constexpr (Code == edtString) {
        // Case-insensitive, by locale-independent lower-casing.
        QSet<QString> seen;
        seen.reserve(n);
        for (int32_t i = 0; i < n; ++i) {
            if (list->nullValues(i))
                continue;
            // "Ab" and "aB" both become "ab" and count as a repeat here, although Distinct would
            // keep both.
            const QString key = list->stringValues(i).toLower();
            if (seen.contains(key))
                return false;
            seen.insert(key);
        }
        return true;
    } else {
        using V = typename KXPType<Code>::value_type;
        std::vector<V> values = nonNullValues<Code>(list, nullptr);
        if (values.size() < 2)
            return true;
        // Sorting puts equal or close values side by side, so comparing neighbours is enough: 5,
        // 2, 5 becomes 2, 5, 5 and the last pair matches.
        std::sort(values.begin(), values.end(), [](const V &a, const V &b) { return lessValue(a, b); });
        for (size_t i = 1; i < values.size(); ++i) {
            bool same;
            // Floats and day numbers within the tolerance repeat; integers only when equal.
            if constexpr (std::is_same<V, double>::value)
                same = kxpSameFloat(values[i - 1], values[i], kKXPFloatTolerance);
            else
                same = values[i - 1] == values[i];
            if (same)
                return false;
        }
        return true;
    }
}

// ---- Distinct --------------------------------------------------------------------------------

QString CKXPDistinctListFunc::name() { return QStringLiteral("Distinct"); }
QString CKXPDistinctListFunc::description()
{
    return getKXPi18nStr("Construct a unique list of values??, such as Distinct (List (NULL, True, False, True), True) "
                         "equals List (True, False)");
}
QString CKXPDistinctListFunc::paramProposal() { return getKXPi18nStr("AList: List-source list"); }

int32_t CKXPDistinctListFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    const uint8_t wanted[2] = {listDataType(), edtBoolean};
    // This guard must come before the match: count is also passed as the number of wanted types,
    // and a count of 3 would reach past the two entries of the array.
    if (count != 1 && count != 2)
        return dmtNone;
    // With a count of 1 just the list code is matched; the Boolean takes part only when the second
    // argument is given.
    return doMatchParams(wanted, count, count, params);
}

void CKXPDistinctListFunc::doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    // Nulls are dropped unless the caller passes False. The second parameter is read only when it
    // exists.
    const bool skipNulls = count == 2 ? kxpParam(params, 1)->asBoolean() : true;
    distinctItems(kxpListOf(kxpParam(params, 0)), kxpResultList(result), skipNulls);
}

void CKXPDistinctListFunc::distinctItems(IKXPListData *, IKXPListData *result, bool) { result->clear(); }

template <uint8_t Code>
void CKXPDistinctListTFunc<Code>::distinctItems(IKXPListData *list, IKXPListData *result, bool skipNulls)
{
    using V = typename KXPType<Code>::value_type;
    result->clear();
    const int32_t n = kxpListCount(list);
    bool nullAdded = false;
    // Adds a null at most once, at the place of the first one: null, 2, null, 2 with skipNulls
    // false gives null, 2. The Float and text branch doesn't use it and tracks nulls through its
    // key set.
    auto addNull = [&]() {
        if (!skipNulls && !nullAdded) {
            nullAdded = true;
            result->add(QVariant());
        }
    };
    if constexpr (Code == edtBoolean) {
        // Stops once false, true and (unless skipped) null are in.
        bool falseAdded = false, trueAdded = false;
        for (int32_t i = 0; i < n && !(falseAdded && trueAdded && (skipNulls || nullAdded)); ++i) {
            if (list->nullValues(i)) {
                addNull();
                continue;
            }
            const bool v = list->booleanValues(i);
            // A reference, so that setting it below marks the flag of the value just found.
            bool &added = v ? trueAdded : falseAdded;
            if (!added) {
                added = true;
                result->add(QVariant(v));
            }
        }
    } else if constexpr (Code == edtFloat || Code == edtString) {
        // Floats are the same value when their texts are; texts are compared case-sensitively.
        QSet<QString> keys;
        keys.reserve(n);
        for (int32_t i = 0; i < n; ++i) {
            // A null item's key is the empty text.
            const bool isNull = list->nullValues(i);
            if (isNull && skipNulls)
                continue;
            V v{};
            QString key;
            if (!isNull) {
                v = KXPListItems<Code>::item(list, i);
                if constexpr (Code == edtFloat)
                    key = floatToStr(v);
                else
                    key = v;
            }
            // QSet::insert() doesn't report whether the key was new, so the change in size tells
            // it.
            const int before = keys.size();
            keys.insert(key);
            // The original value goes into the result; the key serves the comparison only. The
            // first of several Floats with the same text is the one kept.
            if (keys.size() != before)
                result->add(isNull ? QVariant() : KXPType<Code>::variant(v));
        }
    } else {
        std::unordered_set<V> keys;
        keys.reserve(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            if (list->nullValues(i)) {
                addNull();
                continue;
            }
            const V v = KXPListItems<Code>::item(list, i);
            // The bool in the returned pair is true only for a value not seen before, so the first
            // occurrence keeps its place.
            if (keys.insert(v).second)
                result->add(KXPType<Code>::variant(v));
        }
    }
}

// ---- Members and registration ----------------------------------------------------------------

template class CKXPIsUniqueListTFunc<edtInteger>;
template class CKXPIsUniqueListTFunc<edtInt64>;
template class CKXPIsUniqueListTFunc<edtUInt64>;
template class CKXPIsUniqueListTFunc<edtFloat>;
template class CKXPIsUniqueListTFunc<edtString>;
template class CKXPIsUniqueListTFunc<edtBoolean>;
template class CKXPIsUniqueListTFunc<edtDateTime>;
// There is no edtDateTime line for Distinct, because its date class derives from the Float one.
template class CKXPDistinctListTFunc<edtBoolean>;
template class CKXPDistinctListTFunc<edtFloat>;
template class CKXPDistinctListTFunc<edtInteger>;
template class CKXPDistinctListTFunc<edtInt64>;
template class CKXPDistinctListTFunc<edtUInt64>;
template class CKXPDistinctListTFunc<edtString>;

// Only the concrete classes are registered, not their abstract bases or the templates.
K_REGISTER_BUILTIN(CKXPSortListIFunc)
K_REGISTER_BUILTIN(CKXPSortListInt64Func)
K_REGISTER_BUILTIN(CKXPSortListUInt64Func)
K_REGISTER_BUILTIN(CKXPSortListFFunc)
K_REGISTER_BUILTIN(CKXPSortListSFunc)
K_REGISTER_BUILTIN(CKXPSortListBFunc)
K_REGISTER_BUILTIN(CKXPSortListDFunc)
K_REGISTER_BUILTIN(CKXPIsUniqueListIFunc)
K_REGISTER_BUILTIN(CKXPIsUniqueListInt64Func)
K_REGISTER_BUILTIN(CKXPIsUniqueListUInt64Func)
K_REGISTER_BUILTIN(CKXPIsUniqueListFFunc)
K_REGISTER_BUILTIN(CKXPIsUniqueListSFunc)
K_REGISTER_BUILTIN(CKXPIsUniqueListBFunc)
K_REGISTER_BUILTIN(CKXPIsUniqueListDFunc)
K_REGISTER_BUILTIN(CKXPDistinctListBFunc)
K_REGISTER_BUILTIN(CKXPDistinctListFFunc)
K_REGISTER_BUILTIN(CKXPDistinctListDFunc)
K_REGISTER_BUILTIN(CKXPDistinctListIFunc)
K_REGISTER_BUILTIN(CKXPDistinctListInt64Func)
K_REGISTER_BUILTIN(CKXPDistinctListUInt64Func)
K_REGISTER_BUILTIN(CKXPDistinctListSFunc)

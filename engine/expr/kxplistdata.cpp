/*
 * Implements the ordered lists of nullable items used by the expression language, each item kept
 * as a raw pointer in the shared m_items, where a null pointer stands for a null item. The base
 * class does the common work (index checks, copying, comparing, parsing and joining text) and
 * calls back into the element classes for whatever depends on the item type. Items enter through
 * doAdd, whether they come from a variant, a list text or another list. Copying reads the source
 * through its typed read methods, so a conversion works where the source overrides the method the
 * target reads. The factories at the end create the lists and grade how well each fits a wanted
 * type.
 */
#include "kxplistdata.h"
#include "kconvert.h"
#include "kdatetime.h"
#include "ki18n.h"
#include "knumeric.h"
#include "ktextfuncs.h"
#include "kxpexception.h"
#include "kxpliterals.h"
#include <algorithm>
#include <limits>
#include <type_traits>
#include <typeinfo>

bool isNullValueName(const QString &text)
{
    // The length test is a quick way out: the shortest null name, "Null", has 4 characters, so a
    // short item such as "12" skips the nine name tests.
    return text.size() >= 4 &&
           (isNullName(text) || isNullString(text) || isNullInteger(text) || isNullInt64(text) ||
            isNullUInt64(text) || isNullGUID(text) || isNullFloat(text) || isNullDateTime(text) ||
            isNullBoolean(text));
}

namespace {
// Null items come first; true when the order is settled by nulls alone.
bool nullOrder(const void *a, const void *b, CompareResult &result)
{
    // With both items present the result is left unset, so a caller may read it only after a true
    // return.
    if (a && b)
        return false;
    // Two nulls are equal, and a lone null ranks below a value: null against 5 gives crLess, 5
    // against null gives crGreater.
    result = !a && !b ? crEqual : (!a ? crLess : crGreater);
    return true;
}

template <class T> CompareResult exactOrder(const T &a, const T &b)
{
    // Asks operator< both ways instead of subtracting, so distant values such as -2147483648 and 1
    // cannot overflow on the way to a result.
    return a < b ? crLess : (b < a ? crGreater : crEqual);
}

// Reduces a comparison result of any size to the three CompareResult values, so -7 and -1 both
// become crLess.
CompareResult signOf(int r) { return r < 0 ? crLess : (r > 0 ? crGreater : crEqual); }

// The number from compareValue is cast as it stands, so its coding has to agree with that of
// CompareResult. The 1e-12 goes along as the third argument, which makes this order differ from
// the plain == used by containsValue.
CompareResult floatOrder(double a, double b) { return static_cast<CompareResult>(compareValue(a, b, 1e-12)); }

// An Int64 or UInt64 list is matched where an Integer list is wanted; its items are read as
// Integers there, and one that an Integer cannot hold is an overflow, not a wrapped figure.
template <class T> int32_t integerItem(T value)
{
    // The limit is converted to T, so the comparison is made at 64 bits: 2147483647 fits and
    // 2147483648 does not.
    bool fits = value <= T(std::numeric_limits<int32_t>::max());
    // The lower limit is tested for signed types only. Converted to uint64_t it would become
    // 18446744071562067968, and ordinary values such as 5 would then fail the test.
    if constexpr (std::is_signed<T>::value)
        fits = fits && value >= T(std::numeric_limits<int32_t>::min());
    // Raised before the cast, which would otherwise turn 4294967297 into 1.
    if (!fits)
        kxpError(getKXPi18nStr("The results overflow"), -1);
    return static_cast<int32_t>(value);
}

// Gives the address as an integer, because < between pointers to unrelated objects has no
// dependable meaning in C++, while integers have a full order.
inline quintptr pointerKey(const void *p) { return reinterpret_cast<quintptr>(p); }

bool isQuoted(const QString &item, QChar quote)
{
    // A length of at least 2 keeps a lone quote character from counting as both the opening and
    // the closing quote.
    return item.size() >= 2 && item.front() == quote && item.back() == quote;
}
} // namespace

// ---- CKXPCustomListData ----------------------------------------------------------------------

CKXPCustomListData::~CKXPCustomListData()
{
    // Payloads belong to the element classes, which free them in their own destructors.
    m_items.clear();
}

HRESULT CKXPCustomListData::_QueryInterface(REFIID iid, void **out)
{
    // The cast picks out the IKXPListData base of this object, whose address may differ from that
    // of the object itself. The reference is added for the caller, who has to release it.
    if (iid == IID_IKXPListData) {
        AddRef();
        *out = static_cast<IKXPListData *>(this);
        return S_OK;
    }
    return CKXPCustomData::_QueryInterface(iid, out);
}

void CKXPCustomListData::doAdd(void *item)
{
    // A null pointer is appended like any other item, so a list holding one null item has a count
    // of 1 and is itself no longer null.
    m_items.push_back(item);
    setIsAssigned(true);
    setIsNull(false);
    setIsInvalid(false);
}

void CKXPCustomListData::checkIndex(int32_t index) const
{
    // The sign is tested before the cast to size_t, since -1 would become a huge unsigned number.
    // An empty list refuses each index, 0 included.
    if (index < 0 || static_cast<size_t>(index) >= m_items.size())
        kxpErrorFmt(getKTBi18nStr("Index [%s] out of bound"), QString::number(index), -1);
}

void CKXPCustomListData::add(const QVariant &) { kxpNotImplemented("add"); }

void CKXPCustomListData::clear()
{
    // The items are freed while m_items still holds their pointers; emptying the array first would
    // lose them. The assigned and invalid flags are not touched here.
    doFreeItems();
    setIsNull(true);
    m_items.clear();
}

void CKXPCustomListData::sort(bool ascending)
{
    // quickSort takes the first and last index, both inclusive, so a list of 3 passes 0 and 2. It
    // works on the pointer array itself, moving no payloads, and orders through compare, which
    // leads to the element class's doSortCompare.
    if (m_items.size() >= 2)
        quickSort(0, static_cast<int>(m_items.size()) - 1, m_items.data(), this, ascending);
}

void CKXPCustomListData::copyFrom(IKXPListData *source, int32_t start, int32_t count)
{
    // Copying needs the concrete list class. A source of some other class, or a null one, gives a
    // null cast and nothing is copied. Items are appended, as this list is not cleared first.
    if (auto *list = dynamic_cast<CKXPCustomListData *>(source))
        copyObjFrom(list, start, count);
}

void CKXPCustomListData::copyObjFrom(CKXPCustomListData *source, int32_t start, int32_t count)
{
    if (!source)
        return;
    // Taken once, so a list copying from itself stops after its original items.
    const int32_t n = source->count();
    // A count of 0 copies nothing, whereas a negative count means everything from start to the
    // end.
    if (n == 0 || count == 0)
        return;
    // A negative start moves to 0 without shortening count: start -2 with count 3 copies items 0,
    // 1 and 2.
    if (start < 0)
        start = 0;
    if (start > n - 1)
        return;
    // For 5 source items, start 3 and count 4, available is 2, so room is reserved for 2 more
    // items and the loop ends after index 4.
    const int32_t available = n - start;
    m_items.reserve(m_items.size() + static_cast<size_t>(count > 0 ? std::min(count, available) : available));
    int32_t copied = 0;
    for (int32_t i = start; i < n; ++i) {
        doCopyItem(source, i);
        // The copies are counted only for a positive count. With count 2, copied reaches 2 after
        // the second item and the loop stops.
        if (count > 0 && ++copied >= count)
            break;
    }
}

// Removes the pointer without freeing what it points to, so classes that own their items replace
// this method.
void CKXPCustomListData::doDeleteItem(int32_t index) { m_items.erase(m_items.begin() + index); }

bool CKXPCustomListData::contains(const QVariant &) { return false; }

bool CKXPCustomListData::nullValues(int32_t index)
{
    checkIndex(index);
    // The check must come first because itemAt reads the array unchecked.
    return itemAt(index) == nullptr;
}

bool CKXPCustomListData::invalidValues(int32_t index)
{
    checkIndex(index);
    // Items carry no invalid mark of their own, so a valid index gives false.
    return false;
}

// Defines the default for a typed read that an element class does not support. The index is
// checked first, so a bad index reports itself rather than the unsupported read. No return follows
// kxpNotImplemented, so these functions count on it not coming back.
#define K_LIST_READ_NOT_IMPLEMENTED(Type, Name)                                                      \
    Type CKXPCustomListData::Name(int32_t index)                                                    \
    {                                                                                               \
        checkIndex(index);                                                                          \
        kxpNotImplemented(#Name);                                                                   \
    }

K_LIST_READ_NOT_IMPLEMENTED(int32_t, integerValues)
K_LIST_READ_NOT_IMPLEMENTED(int64_t, int64Values)
K_LIST_READ_NOT_IMPLEMENTED(uint64_t, uint64Values)
K_LIST_READ_NOT_IMPLEMENTED(GUID, guidValues)
K_LIST_READ_NOT_IMPLEMENTED(double, floatValues)
K_LIST_READ_NOT_IMPLEMENTED(QString, stringValues)
K_LIST_READ_NOT_IMPLEMENTED(bool, booleanValues)
K_LIST_READ_NOT_IMPLEMENTED(void *, pointerValues)
K_LIST_READ_NOT_IMPLEMENTED(IUnknown *, interfaceValues)
K_LIST_READ_NOT_IMPLEMENTED(QVariant, variantValues)

void CKXPCustomListData::assignObj(CKXPCustomData *source)
{
    // The base class's assignment runs before the tests below, and so takes place for a
    // self-assignment too.
    CKXPCustomData::assignObj(source);
    // Assigning a list to itself keeps its items.
    if (source == this)
        return;
    if (!source->isList())
        kxpError(getKTBi18nStr("Parameter type to Assign list must be also list"), -1);
    // Clearing marks this list null, and the first item added takes the mark off again. An empty
    // source therefore leaves a null list.
    clear();
    // The source may hold another element type, as doCopyItem reads it through typed methods.
    // Int64 items go into an Integer list if they fit, while a Float list fails there at its first
    // non-null item, after the old items are gone.
    if (auto *list = dynamic_cast<CKXPCustomListData *>(source))
        copyObjFrom(list, 0, list->count());
}

bool CKXPCustomListData::doCompareEqual(CKXPCustomData *other)
{
    auto *list = dynamic_cast<CKXPCustomListData *>(other);
    // The classes must be identical, so a date/time list does not equal a float list although it
    // derives from it. Items are compared place by place: 1, 2 differs from 2, 1.
    if (!list || typeid(*list) != typeid(*this) || list->m_items.size() != m_items.size())
        return false;
    for (size_t i = 0; i < m_items.size(); ++i) {
        void *a = m_items[i];
        void *b = list->m_items[i];
        if (!a || !b) {
            // At least one pointer is null here, so they are unequal exactly when one item is null
            // and the other is not. doSameItem is thus spared null pointers.
            if (a != b)
                return false;
        } else if (!doSameItem(a, b)) {
            return false;
        }
    }
    return true;
}

template <class F> QString CKXPCustomListData::joinItems(F itemText) const
{
    QString out;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (i)
            out += QLatin1String(", ");
        // The function gets the raw pointer, null included, and has to supply the text of a null
        // item itself.
        out += itemText(m_items[i]);
    }
    return out;
}

void CKXPCustomListData::parseListText(const QString &text)
{
    // The old items go before the text is read, so an error raised on an item leaves the list with
    // the items read up to then. A blank text leaves it empty and null.
    clear();
    const QString t = trim(text);
    const int n = t.size();
    int pos = 0;
    while (pos < n) {
        int stop = pos;
        const QString item = nextListItem(t, pos, stop, 1);
        addItemText(item);
        // Moves past the character at stop, where the item ended. As stop starts at pos, a call
        // that leaves it unchanged still moves the loop forward.
        pos = stop + 1;
    }
}

QVariant CKXPCustomListData::itemsAsVariant()
{
    QVariantList out;
    // Null items are caught before variantValues, which would report them as a zero value. An
    // Integer list of 5 and null becomes 5 and an empty variant, not 5 and 0.
    const int32_t n = count();
    out.reserve(n);
    for (int32_t i = 0; i < n; ++i)
        out.append(itemAt(i) ? variantValues(i) : QVariant());
    return out;
}

void CKXPCustomListData::addVariantItems(const QVariant &value)
{
    clear();
    if (value.isNull())
        return;
    // Qt's toList gives an empty list for a variant that holds no list, so a plain number such as
    // 7 leaves this list empty rather than adding one item.
    const QVariantList items = value.toList();
    m_items.reserve(static_cast<size_t>(items.size()));
    for (const QVariant &item : items)
        add(item);
}

// ---- CKXPNullListData ------------------------------------------------------------------------

void CKXPNullListData::add(const QVariant &) { kxpError(getKTBi18nStr("Value cannot be added to blank category"), -1); }

// ---- CKXPIntegerListData ---------------------------------------------------------------------

void CKXPIntegerListData::add(const QVariant &item)
{
    // A null variant has to be caught here, because toInt would turn it into 0. Qt also gives 0
    // for text that it cannot read as a number.
    if (item.isNull())
        doAdd(nullptr);
    else
        addValue(item.toInt());
}

// For a null item the converted number is ignored, since containsValue then looks for a null item.
bool CKXPIntegerListData::contains(const QVariant &item) { return containsValue(item, item.toInt()); }
int32_t CKXPIntegerListData::integerValues(int32_t index) { return valueOrZero(index); }
int64_t CKXPIntegerListData::int64Values(int32_t index) { return valueOrZero(index); }
// Negative items are sign-extended to 64 bits, so -1 reads as 18446744073709551615.
uint64_t CKXPIntegerListData::uint64Values(int32_t index) { return static_cast<uint64_t>(int64_t(valueOrZero(index))); }
double CKXPIntegerListData::floatValues(int32_t index) { return valueOrZero(index); }
QVariant CKXPIntegerListData::variantValues(int32_t index) { return QVariant(valueOrZero(index)); }

QString CKXPIntegerListData::stringValues(int32_t index)
{
    // A null item reads as a null string, which sets it apart from the text "0" of a real zero.
    checkIndex(index);
    void *p = itemAt(index);
    return p ? intToStr(value(p)) : QString();
}

QString CKXPIntegerListData::asString()
{
    // A null item is written by name, as in "5, NullInteger, 7". addItemText takes such names back
    // as null items, so the text can be read in again.
    return joinItems([](void *p) { return p ? intToStr(value(p)) : QStringLiteral("NullInteger"); });
}

void CKXPIntegerListData::setAsString(const QString &text) { parseListText(text); }
QVariant CKXPIntegerListData::asVariant() { return itemsAsVariant(); }
void CKXPIntegerListData::setAsVariant(const QVariant &value) { addVariantItems(value); }

int32_t CKXPIntegerListData::asInteger()
{
    // Null items are skipped. Unsigned arithmetic makes overflow well defined: 2147483647 and 1
    // sum to -2147483648.
    uint32_t sum = 0; // wraps like the 32-bit value it stands for
    for (void *p : m_items)
        if (p)
            sum += static_cast<uint32_t>(value(p));
    return static_cast<int32_t>(sum);
}

int64_t CKXPIntegerListData::asInt64()
{
    // Items are added at 64 bits, so 2147483647 and 1 give 2147483648 here, where asInteger wraps.
    int64_t sum = 0;
    for (void *p : m_items)
        if (p)
            sum += value(p);
    return sum;
}

uint64_t CKXPIntegerListData::asUInt64()
{
    // Negative items are sign-extended and the sum works modulo 2^64, so -1 and 3 still give 2.
    uint64_t sum = 0;
    for (void *p : m_items)
        if (p)
            sum += static_cast<uint64_t>(int64_t(value(p)));
    return sum;
}

double CKXPIntegerListData::asFloat() { return static_cast<double>(asInteger()); }

void CKXPIntegerListData::doCopyItem(CKXPCustomListData *source, int32_t index)
{
    // Null is asked for separately because integerValues reports a null item as 0. A 64-bit source
    // raises the overflow error for an item outside the 32-bit range.
    if (source->nullValues(index))
        doAdd(nullptr);
    else
        addValue(source->integerValues(index));
}

CompareResult CKXPIntegerListData::doSortCompare(void *a, void *b)
{
    CompareResult r;
    // r has a value only when nullOrder returns true. Otherwise both pointers are non-null and may
    // be read.
    return nullOrder(a, b, r) ? r : exactOrder(value(a), value(b));
}

void CKXPIntegerListData::addItemText(const QString &item)
{
    // An empty item text counts as a null item, as the null names do.
    if (item.isEmpty() || isNullValueName(item))
        doAdd(nullptr);
    else
        addValue(strToInt(item));
}

// ---- CKXPInt64ListData -----------------------------------------------------------------------

void CKXPInt64ListData::add(const QVariant &item)
{
    if (item.isNull())
        doAdd(nullptr);
    else
        addValue(item.toLongLong());
}

bool CKXPInt64ListData::contains(const QVariant &item) { return containsValue(item, item.toLongLong()); }
// Lets an Int64 list be read by an Integer list. A null item reads as 0 and passes the range test.
int32_t CKXPInt64ListData::integerValues(int32_t index) { return integerItem(valueOrZero(index)); }
int64_t CKXPInt64ListData::int64Values(int32_t index) { return valueOrZero(index); }
double CKXPInt64ListData::floatValues(int32_t index) { return static_cast<double>(valueOrZero(index)); }
QVariant CKXPInt64ListData::variantValues(int32_t index) { return QVariant(qlonglong(valueOrZero(index))); }

QString CKXPInt64ListData::stringValues(int32_t index)
{
    checkIndex(index);
    void *p = itemAt(index);
    return p ? int64ToStr(value(p)) : QString();
}

QString CKXPInt64ListData::asString()
{
    return joinItems([](void *p) { return p ? int64ToStr(value(p)) : QStringLiteral("NullInt64"); });
}

void CKXPInt64ListData::setAsString(const QString &text) { parseListText(text); }
QVariant CKXPInt64ListData::asVariant() { return itemsAsVariant(); }
void CKXPInt64ListData::setAsVariant(const QVariant &value) { addVariantItems(value); }

int64_t CKXPInt64ListData::asInt64()
{
    // Adding as uint64_t and casting back gives the two's complement sum, so -5 and 3 come out as
    // -2.
    uint64_t sum = 0; // wrapping, never undefined
    for (void *p : m_items)
        if (p)
            sum += static_cast<uint64_t>(value(p));
    return static_cast<int64_t>(sum);
}

double CKXPInt64ListData::asFloat()
{
    double sum = 0.0;
    for (void *p : m_items)
        if (p)
            sum += static_cast<double>(value(p)); // no figure summed: whole numbers, exact below 2^53
    return sum;
}

void CKXPInt64ListData::doCopyItem(CKXPCustomListData *source, int32_t index)
{
    // int64Values is overridden by the Integer and Int64 lists. Any other source in this file
    // raises the not-implemented error at its first non-null item, while its null items are
    // copied.
    if (source->nullValues(index))
        doAdd(nullptr);
    else
        addValue(source->int64Values(index));
}

CompareResult CKXPInt64ListData::doSortCompare(void *a, void *b)
{
    CompareResult r;
    return nullOrder(a, b, r) ? r : exactOrder(value(a), value(b));
}

void CKXPInt64ListData::addItemText(const QString &item)
{
    if (item.isEmpty() || isNullValueName(item))
        doAdd(nullptr);
    else
        addValue(strToInt64(item, 10));
}

// ---- CKXPUInt64ListData ----------------------------------------------------------------------

void CKXPUInt64ListData::add(const QVariant &item)
{
    if (item.isNull())
        doAdd(nullptr);
    else
        addValue(item.toULongLong());
}

bool CKXPUInt64ListData::contains(const QVariant &item) { return containsValue(item, item.toULongLong()); }
// Only the upper limit applies to unsigned items: 3000000000 is refused, though it fits in 32
// unsigned bits.
int32_t CKXPUInt64ListData::integerValues(int32_t index) { return integerItem(valueOrZero(index)); }
uint64_t CKXPUInt64ListData::uint64Values(int32_t index) { return valueOrZero(index); }
double CKXPUInt64ListData::floatValues(int32_t index) { return static_cast<double>(valueOrZero(index)); }
QVariant CKXPUInt64ListData::variantValues(int32_t index) { return QVariant(qulonglong(valueOrZero(index))); }

QString CKXPUInt64ListData::stringValues(int32_t index)
{
    checkIndex(index);
    void *p = itemAt(index);
    return p ? uint64ToStr(value(p)) : QString();
}

QString CKXPUInt64ListData::asString()
{
    return joinItems([](void *p) { return p ? uint64ToStr(value(p)) : QStringLiteral("NullUInt64"); });
}

void CKXPUInt64ListData::setAsString(const QString &text) { parseListText(text); }
QVariant CKXPUInt64ListData::asVariant() { return itemsAsVariant(); }
void CKXPUInt64ListData::setAsVariant(const QVariant &value) { addVariantItems(value); }

uint64_t CKXPUInt64ListData::asUInt64()
{
    // Unsigned addition wraps at 2^64, so 18446744073709551615 and 2 give 1.
    uint64_t sum = 0;
    for (void *p : m_items)
        if (p)
            sum += value(p);
    return sum;
}

double CKXPUInt64ListData::asFloat()
{
    double sum = 0.0;
    for (void *p : m_items)
        if (p)
            sum += static_cast<double>(value(p)); // no figure summed: whole numbers, exact below 2^53
    return sum;
}

void CKXPUInt64ListData::doCopyItem(CKXPCustomListData *source, int32_t index)
{
    // An Integer source supplies its items through uint64Values, so a negative one arrives as a
    // value near 2^64.
    if (source->nullValues(index))
        doAdd(nullptr);
    else
        addValue(source->uint64Values(index));
}

CompareResult CKXPUInt64ListData::doSortCompare(void *a, void *b)
{
    CompareResult r;
    return nullOrder(a, b, r) ? r : exactOrder(value(a), value(b));
}

void CKXPUInt64ListData::addItemText(const QString &item)
{
    if (item.isEmpty() || isNullValueName(item))
        doAdd(nullptr);
    else
        addValue(strToUInt64(item));
}

// ---- CKXPFloatListData -----------------------------------------------------------------------

void CKXPFloatListData::add(const QVariant &item)
{
    if (item.isNull())
        doAdd(nullptr);
    else
        addValue(item.toDouble());
}

// The search uses exact equality: a stored 0.30000000000000004 is not found by 0.3. Sorting and
// list comparison go through floatOrder instead.
bool CKXPFloatListData::contains(const QVariant &item) { return containsValue(item, item.toDouble()); }
double CKXPFloatListData::floatValues(int32_t index) { return valueOrZero(index); }
QVariant CKXPFloatListData::variantValues(int32_t index) { return QVariant(valueOrZero(index)); }

QString CKXPFloatListData::stringValues(int32_t index)
{
    checkIndex(index);
    void *p = itemAt(index);
    return p ? floatToStr(value(p)) : QString();
}

QString CKXPFloatListData::asString()
{
    return joinItems([](void *p) { return p ? floatToStr(value(p)) : QStringLiteral("NullFloat"); });
}

void CKXPFloatListData::setAsString(const QString &text) { parseListText(text); }
QVariant CKXPFloatListData::asVariant() { return itemsAsVariant(); }
void CKXPFloatListData::setAsVariant(const QVariant &value) { addVariantItems(value); }

double CKXPFloatListData::asFloat()
{
    // A list of figures sums as their decimals combine, as the engine's aggregates do.
    KDecimalSum sum;
    for (void *p : m_items)
        if (p)
            sum += value(p);
    return sum.value();
}

void CKXPFloatListData::doCopyItem(CKXPCustomListData *source, int32_t index)
{
    // The Integer, Int64 and UInt64 lists override floatValues, so they can be copied into a float
    // list, or into a date/time list, which inherits this method.
    if (source->nullValues(index))
        doAdd(nullptr);
    else
        addValue(source->floatValues(index));
}

CompareResult CKXPFloatListData::doSortCompare(void *a, void *b)
{
    CompareResult r;
    return nullOrder(a, b, r) ? r : floatOrder(value(a), value(b));
}

void CKXPFloatListData::addItemText(const QString &item)
{
    if (item.isEmpty() || isNullValueName(item))
        doAdd(nullptr);
    else
        addValue(strToFloat(item));
}

// ---- CKXPDateTimeListData --------------------------------------------------------------------

namespace {
QString quotedDateTime(double value)
{
    // The quotes mark the text as a date/time constant. addItemText requires them when the text is
    // read back.
    return QLatin1Char('"') + dateTimeToStr(value) + QLatin1Char('"');
}
} // namespace

QString CKXPDateTimeListData::stringValues(int32_t index)
{
    checkIndex(index);
    void *p = itemAt(index);
    // A null item reads as a pair of quotes here but as NullDateTime in asString. addItemText
    // accepts both forms as null.
    return p ? quotedDateTime(value(p)) : QStringLiteral("\"\"");
}

QString CKXPDateTimeListData::asString()
{
    return joinItems([](void *p) { return p ? quotedDateTime(value(p)) : QStringLiteral("NullDateTime"); });
}

double CKXPDateTimeListData::asFloat() { kxpNotImplemented("GetAsFloat"); }

// List equality uses the date/time comparison, while sorting keeps the order inherited from the
// float list.
bool CKXPDateTimeListData::doSameItem(void *a, void *b) { return sameDateTime(value(a), value(b)); }

void CKXPDateTimeListData::addItemText(const QString &item)
{
    // Unlike the number lists, an empty item text is not taken as null: it has no quotes and ends
    // in the error below.
    if (isNullValueName(item) || item == QLatin1String("\"\""))
        doAdd(nullptr);
    else if (isQuoted(item, QLatin1Char('"')))
        addValue(chsStrToDateTime(trim(item.mid(1, item.size() - 2))));
    else
        kxpErrorFmt(getKTBi18nStr("List item [%s] is not a date/time constant"), item, -1);
}

// ---- CKXPStringListData ----------------------------------------------------------------------

void CKXPStringListData::addText(const QString &text)
{
    // Keeps the rule that a stored text is not empty: empty texts become null items. contains and
    // the null forms of this class rely on it.
    if (text.isEmpty())
        doAdd(nullptr);
    else
        addValue(text);
}

void CKXPStringListData::add(const QVariant &item)
{
    if (item.isNull())
        doAdd(nullptr);
    else
        addText(item.toString());
}

bool CKXPStringListData::contains(const QVariant &item)
{
    // Stored texts are never empty, so the empty text (a null variant too) is never found.
    const QString wanted = item.isNull() ? QString() : item.toString();
    if (wanted.isEmpty())
        return false;
    // Case is ignored here, so "abc" finds a stored "ABC", although doSameItem treats the two as
    // different.
    for (void *p : m_items)
        if (p && value(p).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString CKXPStringListData::stringValues(int32_t index) { return valueOrZero(index); }

QVariant CKXPStringListData::variantValues(int32_t index)
{
    checkIndex(index);
    void *p = itemAt(index);
    // The empty text rather than a null one, so the variant is a value, not a null.
    return QVariant(p ? value(p) : QString(QLatin1String("")));
}

QString CKXPStringListData::asString()
{
    // Null items appear as two single quotes, the form addItemText reads as null, so they survive
    // a round trip through text.
    return joinItems([](void *p) { return p ? quotedStr(value(p), '\'') : QStringLiteral("''"); });
}

void CKXPStringListData::setAsString(const QString &text) { parseListText(text); }

QVariant CKXPStringListData::asVariant()
{
    // Does not use itemsAsVariant, which would give an empty variant for a null item. The empty
    // text given here turns into a null item again when setAsVariant passes it through addText.
    QVariantList out;
    out.reserve(count());
    for (void *p : m_items)
        out.append(QVariant(p ? value(p) : QString(QLatin1String(""))));
    return out;
}

void CKXPStringListData::setAsVariant(const QVariant &value) { addVariantItems(value); }

void CKXPStringListData::doCopyItem(CKXPCustomListData *source, int32_t index)
{
    if (source->nullValues(index))
        doAdd(nullptr);
    else
        addText(source->stringValues(index));
}

CompareResult CKXPStringListData::doSortCompare(void *a, void *b)
{
    CompareResult r;
    return nullOrder(a, b, r) ? r : signOf(compareStr(value(a), value(b)));
}

// Compares the texts with QString's exact equality rather than through compareStr, so "a" and "A"
// make two lists unequal.
bool CKXPStringListData::doSameItem(void *a, void *b) { return value(a) == value(b); }

void CKXPStringListData::addItemText(const QString &item)
{
    // The null test sees the item with its quotes still on. An unquoted word that is no null name
    // is refused, as is an empty item.
    if (isNullValueName(item) || item == QLatin1String("''"))
        doAdd(nullptr);
    else if (isQuoted(item, QLatin1Char('\'')))
        addText(dequotedStr(item, '\''));
    else
        kxpErrorFmt(getKTBi18nStr("List item [%s] is not a string constant"), item, -1);
}

// ---- CKXPBooleanListData ---------------------------------------------------------------------

namespace {
QString boolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }
} // namespace

void CKXPBooleanListData::add(const QVariant &item)
{
    // Qt's toBool decides for texts: "false" and "0" give false, while a word such as "no" gives
    // true.
    if (item.isNull())
        doAdd(nullptr);
    else
        addValue(item.toBool());
}

bool CKXPBooleanListData::contains(const QVariant &item) { return containsValue(item, item.toBool()); }
bool CKXPBooleanListData::booleanValues(int32_t index) { return valueOrZero(index); }
QVariant CKXPBooleanListData::variantValues(int32_t index) { return QVariant(valueOrZero(index)); }

QString CKXPBooleanListData::stringValues(int32_t index)
{
    checkIndex(index);
    void *p = itemAt(index);
    return p ? boolText(value(p)) : QString();
}

QString CKXPBooleanListData::asString()
{
    return joinItems([](void *p) { return p ? boolText(value(p)) : QStringLiteral("NullBoolean"); });
}

void CKXPBooleanListData::setAsString(const QString &text) { parseListText(text); }
QVariant CKXPBooleanListData::asVariant() { return itemsAsVariant(); }
void CKXPBooleanListData::setAsVariant(const QVariant &value) { addVariantItems(value); }

void CKXPBooleanListData::doCopyItem(CKXPCustomListData *source, int32_t index)
{
    if (source->nullValues(index))
        doAdd(nullptr);
    else
        addValue(source->booleanValues(index));
}

CompareResult CKXPBooleanListData::doSortCompare(void *a, void *b)
{
    CompareResult r;
    // false sorts before true, and a null item comes before both.
    return nullOrder(a, b, r) ? r : exactOrder(value(a), value(b));
}

void CKXPBooleanListData::addItemText(const QString &item)
{
    if (item.isEmpty() || isNullValueName(item))
        doAdd(nullptr);
    else
        addValue(strToBool(item));
}

// ---- CKXPGUIDListData ------------------------------------------------------------------------

void CKXPGUIDListData::add(const QVariant &item)
{
    if (item.isNull())
        doAdd(nullptr);
    else
        addValue(variantToGUID(item));
}

bool CKXPGUIDListData::contains(const QVariant &item)
{
    // The argument is worked out before containsValue can test for null, so variantToGUID is kept
    // away from a null item. The empty GUID passed instead is not compared with anything.
    return containsValue(item, item.isNull() ? GUID{} : variantToGUID(item));
}

GUID CKXPGUIDListData::guidValues(int32_t index) { return valueOrZero(index); }
QVariant CKXPGUIDListData::variantValues(int32_t index) { return GUIDToVariant(valueOrZero(index)); }

QString CKXPGUIDListData::stringValues(int32_t index)
{
    checkIndex(index);
    void *p = itemAt(index);
    return p ? GUIDToStr(value(p)) : QString();
}

QString CKXPGUIDListData::asString()
{
    return joinItems([](void *p) { return p ? GUIDToStr(value(p)) : QStringLiteral("NullGUID"); });
}

void CKXPGUIDListData::setAsString(const QString &text) { parseListText(text); }
QVariant CKXPGUIDListData::asVariant() { return itemsAsVariant(); }
void CKXPGUIDListData::setAsVariant(const QVariant &value) { addVariantItems(value); }

GUID CKXPGUIDListData::asGUID()
{
    // Walks from the end, so the last non-null item wins: for A, B, null the result is B. An empty
    // list, or one of nulls only, gives the all-zero GUID.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (*it)
            return value(*it);
    return GUID{};
}

void CKXPGUIDListData::doCopyItem(CKXPCustomListData *source, int32_t index)
{
    if (source->nullValues(index))
        doAdd(nullptr);
    else
        addValue(source->guidValues(index));
}

CompareResult CKXPGUIDListData::doSortCompare(void *a, void *b)
{
    CompareResult r;
    // GUIDs are ordered by compareGUID, whose result is reduced to its sign.
    return nullOrder(a, b, r) ? r : signOf(compareGUID(value(a), value(b)));
}

void CKXPGUIDListData::addItemText(const QString &item)
{
    if (item.isEmpty() || isNullValueName(item))
        doAdd(nullptr);
    else
        addValue(strToGUID(item)); // an unreadable text gives the all-zero GUID
}

// ---- CKXPInterfaceListData -------------------------------------------------------------------

namespace {
IUnknown *interfaceOf(const QVariant &item)
{
    // Only a variant made for an interface carries one: an arbitrary number is no pointer.
    if (item.userType() != qMetaTypeId<quintptr>())
        kxpError(getKTBi18nStr("Invalid data type"), -1);
    return reinterpret_cast<IUnknown *>(item.value<quintptr>());
}
} // namespace

CKXPInterfaceListData::~CKXPInterfaceListData()
{
    // The references must be released here, because the base destructor only empties the array and
    // can no longer reach this class's doFreeItems.
    CKXPInterfaceListData::doFreeItems();
    m_items.clear();
}

void CKXPInterfaceListData::add(const QVariant &item)
{
    if (item.isNull()) {
        doAdd(nullptr);
        return;
    }
    // The variant holds no reference, so the list takes its own. An address of 0 is stored as a
    // null item.
    IUnknown *p = interfaceOf(item);
    if (p)
        p->AddRef();
    doAdd(p);
}

bool CKXPInterfaceListData::contains(const QVariant &item)
{
    // Null items are found only by a null variant. A variant holding address 0, as variantValues
    // gives for a null item, finds nothing because the later loop skips null pointers.
    if (item.isNull()) {
        for (void *p : m_items)
            if (!p)
                return true;
        return false;
    }
    // A variant of another type simply is not found, whereas add raises an error for it.
    if (item.userType() != qMetaTypeId<quintptr>())
        return false;
    const quintptr wanted = item.value<quintptr>();
    for (void *p : m_items)
        if (p && pointerKey(p) == wanted)
            return true;
    return false;
}

IUnknown *CKXPInterfaceListData::interfaceValues(int32_t index)
{
    checkIndex(index);
    auto *p = static_cast<IUnknown *>(itemAt(index));
    // The added reference belongs to the caller, who has to release it or, like doCopyItem, keep
    // it.
    if (p)
        p->AddRef();
    return p;
}

QVariant CKXPInterfaceListData::variantValues(int32_t index)
{
    checkIndex(index);
    // No reference goes with the address, so it is of use only while something else, such as this
    // list, keeps the interface alive.
    return QVariant::fromValue<quintptr>(pointerKey(itemAt(index)));
}

void CKXPInterfaceListData::doDeleteItem(int32_t index)
{
    auto *p = static_cast<IUnknown *>(itemAt(index));
    // Out of the list first, so a destructor run by the release no longer finds it.
    m_items.erase(m_items.begin() + index);
    if (p)
        p->Release();
}

void CKXPInterfaceListData::doCopyItem(CKXPCustomListData *source, int32_t index)
{
    // interfaceValues already adds the reference this list keeps.
    doAdd(source->interfaceValues(index));
}

void CKXPInterfaceListData::doFreeItems()
{
    // Leaves the released pointers in m_items, so the caller has to empty the array straight
    // afterwards, as clear and the destructor do.
    for (void *p : m_items)
        if (p)
            static_cast<IUnknown *>(p)->Release();
}

CompareResult CKXPInterfaceListData::doSortCompare(void *a, void *b)
{
    CompareResult r;
    // The full address: distinct interfaces never compare equal.
    return nullOrder(a, b, r) ? r : exactOrder(pointerKey(a), pointerKey(b));
}

// ---- Factories -------------------------------------------------------------------------------

namespace {
int32_t listMatch(uint8_t target, std::initializer_list<uint8_t> exact, std::initializer_list<uint8_t> convertible)
{
    // Exact matches are looked up first, so a type named in both lists would count as exact.
    if (std::find(exact.begin(), exact.end(), target) != exact.end())
        return dmtExact;
    if (std::find(convertible.begin(), convertible.end(), target) != convertible.end())
        return dmtConvertible;
    return dmtNone;
}
} // namespace

// Writes the four functions of one factory and its class. Name##Class forms the second name, so
// CKXPNullListDataFactory also defines CKXPNullListDataFactoryClass::dataType. Code should equal
// the dataType of DataClass, as both name the type of the created list.
#define K_DEFINE_LIST_FACTORY(Name, Code, DataClass, Exact, Convertible)                            \
    uint8_t Name::doDataType() { return Code; }                                                    \
    CKXPCustomData *Name::doCreateData() { return new DataClass; }                                 \
    int32_t Name::matchType(uint8_t targetType) { return listMatch(targetType, Exact, Convertible); } \
    uint8_t Name##Class::dataType() { return Code; }

// The parentheses of K_CODES hold several codes together as one macro argument. A bare braced list
// would be split at its commas.
#define K_CODES(...) std::initializer_list<uint8_t>{__VA_ARGS__}

// In the Int64 entry below, target edtInt64List gives dmtExact, edtIntegerList gives
// dmtConvertible and edtStringList gives dmtNone. Its convertible targets are lists that read
// items through integerValues or floatValues, both of which CKXPInt64ListData overrides.
K_DEFINE_LIST_FACTORY(CKXPNullListDataFactory, edtNullList, CKXPNullListData,
                      K_CODES(edtNullList, edtIntegerList, edtFloatList, edtStringList, edtBooleanList,
                              edtDateTimeList, edtInt64List),
                      K_CODES())
K_DEFINE_LIST_FACTORY(CKXPIntegerListDataFactory, edtIntegerList, CKXPIntegerListData, K_CODES(edtIntegerList),
                      K_CODES(edtFloatList, edtDateTimeList))
K_DEFINE_LIST_FACTORY(CKXPInt64ListDataFactory, edtInt64List, CKXPInt64ListData, K_CODES(edtInt64List),
                      K_CODES(edtIntegerList, edtFloatList, edtDateTimeList))
K_DEFINE_LIST_FACTORY(CKXPUInt64ListDataFactory, edtUInt64List, CKXPUInt64ListData, K_CODES(edtUInt64List),
                      K_CODES(edtIntegerList, edtFloatList, edtDateTimeList))
K_DEFINE_LIST_FACTORY(CKXPFloatListDataFactory, edtFloatList, CKXPFloatListData, K_CODES(edtFloatList),
                      K_CODES(edtDateTimeList))
K_DEFINE_LIST_FACTORY(CKXPDateTimeListDataFactory, edtDateTimeList, CKXPDateTimeListData, K_CODES(edtDateTimeList),
                      K_CODES(edtFloatList))
K_DEFINE_LIST_FACTORY(CKXPStringListDataFactory, edtStringList, CKXPStringListData, K_CODES(edtStringList), K_CODES())
K_DEFINE_LIST_FACTORY(CKXPBooleanListDataFactory, edtBooleanList, CKXPBooleanListData, K_CODES(edtBooleanList),
                      K_CODES())
K_DEFINE_LIST_FACTORY(CKXPGUIDListDataFactory, edtGUIDList, CKXPGUIDListData, K_CODES(edtGUIDList), K_CODES())
K_DEFINE_LIST_FACTORY(CKXPInterfaceListDataFactory, edtInterfaceList, CKXPInterfaceListData,
                      K_CODES(edtInterfaceList), K_CODES())

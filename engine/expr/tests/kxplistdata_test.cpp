/*
 * Pins down how the typed list values of the expression engine read and write text and variants,
 * and how they sum, search, sort, copy, compare and count references. Most tests run a table of
 * cases: a maker function builds the list, its text is parsed with setAsString, and the outcome is
 * compared as text through asString. Lists are reference counted, so the tests keep them in Held,
 * which takes one reference and gives it back at scope end. Expected failures go through raised,
 * which turns an exception into a string that a table can hold. The tests share no state, so they
 * can run in any order.
 */
#include "kxplistdata.h"
#include "kconvert.h"
#include "kxpexception.h"
#include "kxpscalardata.h"
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <ostream>

// Readable failure output.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxplistdata_test {

namespace {
// Owns one reference to an intrusively counted object. A plain new object must go straight into a
// Held, because its count starts at zero: the AddRef here makes it 1, and the matching Release
// frees it. Copying is deleted, since a member-wise copy would release twice for one AddRef.
template <class T> struct Held {
    T *p;
    explicit Held(T *object) : p(object) { p->AddRef(); }
    Held(const Held &) = delete;
    ~Held() { p->Release(); }
    T *operator->() const { return p; }
    operator T *() const { return p; }
};

using MakeList = std::function<CKXPCustomListData *()>;
// The object comes back with no reference taken, so the caller has to wrap it in a Held.
template <class T> MakeList make() { return [] { return new T; }; }

// Runs f and returns the message of the KXPException it raises (code checked to be -1).
QString raised(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KXPException &e) {
        EXPECT_EQ(e.code(), -1);
        return e.message();
    } catch (const KVNException &e) {
        // The prefix keeps the two exception types apart in the returned text;
        // TextParseFailuresKeepEarlierItems tests for it with startsWith.
        return QStringLiteral("<KVNException> ") + e.message();
    }
    // A fixed marker rather than an empty string, so that an exception with an empty message still
    // differs from no exception.
    return QStringLiteral("<nothing raised>");
}

// Gives one letter per item, so a whole list's null pattern is checked in one comparison: "1, , 4"
// gives "vnv". An empty list gives an empty mask.
QString nullMask(CKXPCustomListData *list)
{
    QString mask;
    for (int i = 0; i < list->count(); ++i)
        mask += list->nullValues(i) ? QLatin1Char('n') : QLatin1Char('v');
    return mask;
}

// Builds a list and parses the text into it. An exception from setAsString passes through to the
// caller, and the local Held still frees the list.
Held<CKXPCustomListData> listFrom(const MakeList &makeList, const QString &text)
{
    Held<CKXPCustomListData> list(makeList());
    list->setAsString(text);
    // The returned Held takes its reference before the local one lets go, so the count runs 1, 2,
    // 1 and the list survives the return. Passing the raw pointer is needed because Held cannot be
    // copied.
    return Held<CKXPCustomListData>(list.p);
}

// A bare counted object with no data of its own, whose refCount shows exactly what an interface
// list holds on it.
struct Counted : KInterfaceObject {};

// Packs the pointer as a pointer-sized unsigned integer, the form in which the interface list
// accepts items. The variant holds only the number and takes no reference, so the object must
// outlive it.
QVariant ptrVariant(IUnknown *p) { return QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(p)); }
} // namespace

// The written text is a normal form and may differ from the input: separators become a comma and a
// space, and a null takes the name of the list's own type, so "nullfloat" in an integer list is
// written as NullInteger. In string lists an empty text and a null are the same thing, and both
// are written as ''.
TEST(ListData, TextFormsRoundTrip)
{
    const QString guid = QStringLiteral("{6b29fc40-ca47-1067-b31d-00dd010662da}");
    struct Case {
        const char *name;
        MakeList makeList;
        QString text;
        QString nulls; // one letter per item: n null, v value
        // Must itself be readable by the same list type, because the loop parses it again.
        QString written;
    } cases[] = {
        {"integer with blanks and null names", make<CKXPIntegerListData>(), "1, , NullString, 4", "vnnv",
         "1, NullInteger, NullInteger, 4"},
        {"trailing comma adds nothing", make<CKXPIntegerListData>(), "1,2,", "vv", "1, 2"},
        {"leading comma is a null item", make<CKXPIntegerListData>(), ",-3", "nv", "NullInteger, -3"},
        {"null names of any type and case", make<CKXPIntegerListData>(), "nullfloat, NULL, nullguid", "nnn",
         "NullInteger, NullInteger, NullInteger"},
        {"int64 beyond 32 bits", make<CKXPInt64ListData>(), "1099511627776, NullInt64", "vn",
         "1099511627776, NullInt64"},
        {"uint64 maximum", make<CKXPUInt64ListData>(), " 18446744073709551615 ", "v", "18446744073709551615"},
        {"float", make<CKXPFloatListData>(), "1.5,2.25, Null", "vvn", "1.5, 2.25, NullFloat"},
        {"date-time", make<CKXPDateTimeListData>(), "\"2020-01-01\", \"\", NullDateTime", "vnn",
         "\"2020-01-01\", NullDateTime, NullDateTime"},
        {"string with quotes and commas", make<CKXPStringListData>(), "'a', 'it''s', '', 'x, y', NullString",
         "vvnvn", "'a', 'it''s', '', 'x, y', ''"},
        {"boolean", make<CKXPBooleanListData>(), "True, false, 1, NullBoolean", "vvvn",
         "True, False, True, NullBoolean"},
        {"guid", make<CKXPGUIDListData>(), guid + ", NullGUID, nonsense", "vnv",
         guid + ", NullGUID, {00000000-0000-0000-0000-000000000000}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto list = listFrom(c.makeList, c.text);
        EXPECT_EQ(nullMask(list), c.nulls);
        // A list with items is not null, even when every item is, as in the "nullfloat, NULL,
        // nullguid" case.
        EXPECT_FALSE(list->isNull());
        EXPECT_EQ(list->asString(), c.written);
        // What a list writes reads back to the same list.
        auto again = listFrom(c.makeList, c.written);
        EXPECT_EQ(again->asString(), c.written);
    }
}

// Blank text means no items at all, whereas a blank before a comma counts as one null item in an
// integer list.
TEST(ListData, EmptyTextsGiveEmptyNullList)
{
    for (const char *text : {"", "   "}) {
        auto list = listFrom(make<CKXPIntegerListData>(), QString::fromLatin1(text));
        EXPECT_EQ(list->count(), 0);
        EXPECT_TRUE(list->isNull());
        EXPECT_EQ(list->asString(), QString());
    }
}

// Items are appended while the text is being parsed, so setAsString is not all or nothing: "1, x"
// fails at x and leaves the 1 in the list. Blank items, which number lists read as null, are
// errors in date-time and string lists, where items need quotes.
TEST(ListData, TextParseFailuresKeepEarlierItems)
{
    struct Case {
        const char *name;
        MakeList makeList;
        QString text;
        bool numberParser; // the number parser's KVNException rather than a KXPException
        // The number of items read before the failing one.
        int kept;
    } cases[] = {
        {"unquoted date-time", make<CKXPDateTimeListData>(), "\"2020-01-01\", 2020-01-02", false, 1},
        {"empty date-time item", make<CKXPDateTimeListData>(), ", \"2020-01-01\"", false, 0},
        {"unquoted string", make<CKXPStringListData>(), "'a', b", false, 1},
        {"empty string item", make<CKXPStringListData>(), "'a', , 'b'", false, 1},
        {"unreadable integer", make<CKXPIntegerListData>(), "1, x", true, 1},
        {"integer out of range", make<CKXPIntegerListData>(), "4294967296", true, 0},
        {"unreadable float", make<CKXPFloatListData>(), "1.5, 2.x", true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Created outside the lambda so that the list can still be inspected after the exception.
        Held<CKXPCustomListData> list(c.makeList());
        const QString message = raised([&] { list->setAsString(c.text); });
        // Needed beside the next check: with numberParser false, a call that raised nothing would
        // pass that one too.
        EXPECT_NE(message, QStringLiteral("<nothing raised>"));
        EXPECT_EQ(message.startsWith(QStringLiteral("<KVNException>")), c.numberParser) << message.toStdString();
        EXPECT_EQ(list->count(), c.kept);
    }
}

// Catches the exception directly, since raised expects code -1 and this failure carries 5. Only
// the start of the message is compared; the rest is left open.
TEST(ListData, UnterminatedQuoteRaisesScannerFailure)
{
    Held<CKXPStringListData> list(new CKXPStringListData);
    try {
        list->setAsString(QStringLiteral("'a', 'bc"));
        // FAIL records the failure and returns from the test; it throws nothing that the handler
        // below could catch.
        FAIL() << "nothing raised";
    } catch (const KXPException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Invalid character string constant["))) << e.message().toStdString();
        EXPECT_EQ(e.code(), 5); // opening quote at 5, base 1
    }
    EXPECT_EQ(list->count(), 1);
}

// Date-times are stored as a count of days with the time as the fraction, so the whole number
// 43831 is 2020-01-01 and is written without a time. A null reads as a pair of quotes through
// stringValues but is written as NullDateTime by asString; both forms parse back to null.
TEST(ListData, DateTimeItems)
{
    Held<CKXPDateTimeListData> list(new CKXPDateTimeListData);
    list->add(43831.0);
    list->add(QVariant());
    EXPECT_EQ(list->stringValues(0), QStringLiteral("\"2020-01-01\""));
    EXPECT_EQ(list->stringValues(1), QStringLiteral("\"\""));
    Held<CKXPDateTimeListData> back(new CKXPDateTimeListData);
    back->setAsString(list->asString());
    EXPECT_DOUBLE_EQ(back->floatValues(0), 43831.0);
    EXPECT_TRUE(back->nullValues(1));
}

// Reading a whole number list as a single number gives the sum of its items, with nulls skipped.
// The width of the read decides where the sum wraps, not the width of the items. GUID lists give
// their last non-null item instead, and lists that define no such read raise an exception.
TEST(ListData, Aggregates)
{
    const int32_t imax = std::numeric_limits<int32_t>::max();
    const uint64_t umax = std::numeric_limits<uint64_t>::max();

    Held<CKXPIntegerListData> ints(new CKXPIntegerListData);
    // An empty list sums to 0 and does not raise.
    EXPECT_EQ(ints->asInteger(), 0);
    for (int v : {1, 2, 3})
        ints->add(v);
    ints->add(QVariant());
    EXPECT_EQ(ints->asInteger(), 6);
    EXPECT_DOUBLE_EQ(ints->asFloat(), 6.0);
    ints->add(imax);
    // 6 plus 2147483647 is 2147483653, five above 2^31, which lands five above the smallest 32-bit
    // value.
    EXPECT_EQ(ints->asInteger(), std::numeric_limits<int32_t>::min() + 5); // wraps at 32 bits
    // The same items read as 64 bits keep the true sum, so the 32-bit result above must not be
    // cached and widened.
    EXPECT_EQ(ints->asInt64(), int64_t(imax) + 6);
    ints->add(-10);
    // The sum is now 2147483647 + 6 - 10. The negative item is subtracted as expected although the
    // read is unsigned.
    EXPECT_EQ(ints->asUInt64(), uint64_t(int64_t(imax) - 4));

    Held<CKXPInt64ListData> i64(new CKXPInt64ListData);
    i64->add(qlonglong(1) << 40);
    i64->add(qlonglong(-1));
    EXPECT_EQ(i64->asInt64(), (int64_t(1) << 40) - 1);
    EXPECT_DOUBLE_EQ(i64->asFloat(), double((int64_t(1) << 40) - 1));
    EXPECT_DOUBLE_EQ(i64->floatValues(0), 1099511627776.0);

    Held<CKXPUInt64ListData> u64(new CKXPUInt64ListData);
    // The maximum has to survive storage as an unsigned value; held as signed 64 bits it would
    // print as -1.
    u64->add(qulonglong(umax));
    EXPECT_EQ(u64->stringValues(0), QStringLiteral("18446744073709551615"));
    u64->add(qulonglong(2));
    // Unsigned wrap-around: 2^64 - 1 plus 2 is 2^64 + 1, which leaves 1.
    EXPECT_EQ(u64->asUInt64(), 1u);

    Held<CKXPFloatListData> floats(new CKXPFloatListData);
    floats->setAsString(QStringLiteral("1.5, NullFloat, 2.25"));
    EXPECT_DOUBLE_EQ(floats->asFloat(), 3.75);

    Held<CKXPDateTimeListData> dates(new CKXPDateTimeListData);
    dates->add(1.0);
    // Adding dates has no meaning here, so the sum is refused even for a single item. The method
    // name inside the message is compared literally, so its spelling is part of the expected
    // result.
    EXPECT_EQ(raised([&] { dates->asFloat(); }), QStringLiteral("Fail to implement method[GetAsFloat]"));

    const GUID a = strToGUID(QStringLiteral("{6B29FC40-CA47-1067-B31D-00DD010662DA}"));
    const GUID b = strToGUID(QStringLiteral("{00000001-0000-0000-0000-000000000000}"));
    Held<CKXPGUIDListData> guids(new CKXPGUIDListData);
    EXPECT_EQ(guids->asGUID(), GUID{});
    guids->add(GUIDToVariant(a));
    guids->add(GUIDToVariant(b));
    guids->add(QVariant());
    // The null added last does not reset the result to an empty GUID.
    EXPECT_EQ(guids->asGUID(), b); // the last non-null item

    Held<CKXPStringListData> strings(new CKXPStringListData);
    EXPECT_EQ(raised([&] { strings->asInteger(); }), QStringLiteral("Fail to implement method[asInteger]"));
}

// The index is checked before the list reports that a read is not implemented. The float list with
// one item shows it: integerValues(1) is out of bound, while integerValues(0) reaches the
// unimplemented read. Reordering those checks would change which message callers see.
TEST(ListData, IndexErrorsComeBeforeOtherFailures)
{
    Held<CKXPIntegerListData> ints(new CKXPIntegerListData);
    ints->setAsString(QStringLiteral("1, 2, 3"));
    Held<CKXPFloatListData> floats(new CKXPFloatListData);
    floats->add(1.0);
    Held<CKXPNullListData> none(new CKXPNullListData);

    struct Case {
        const char *name;
        // The lambdas hold the lists by reference, so those must be declared before the table and
        // outlive the loop.
        std::function<void()> call;
        QString message;
    } cases[] = {
        {"past the end", [&] { ints->integerValues(3); }, "Index [3] out of bound"},
        {"negative", [&] { ints->integerValues(-1); }, "Index [-1] out of bound"},
        {"nullValues", [&] { ints->nullValues(3); }, "Index [3] out of bound"},
        {"invalidValues", [&] { ints->invalidValues(-2); }, "Index [-2] out of bound"},
        {"unimplemented read out of range", [&] { floats->integerValues(1); }, "Index [1] out of bound"},
        {"unimplemented read", [&] { floats->integerValues(0); }, "Fail to implement method[integerValues]"},
        {"pointer read", [&] { ints->pointerValues(0); }, "Fail to implement method[pointerValues]"},
        {"empty null list", [&] { none->stringValues(0); }, "Index [0] out of bound"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(raised(c.call), c.message);
    }
    EXPECT_FALSE(ints->invalidValues(2));
}

// Reading a null item never raises; it yields the zero or empty value of the item type. Callers
// that must tell a null from a real 0 have to ask nullValues, or use asVariant, which keeps nulls
// apart.
TEST(ListData, NullItemsReadAsZero)
{
    Held<CKXPIntegerListData> ints(new CKXPIntegerListData);
    ints->add(QVariant());
    EXPECT_EQ(ints->integerValues(0), 0);
    EXPECT_EQ(ints->stringValues(0), QString());
    EXPECT_EQ(ints->variantValues(0), QVariant(0));

    Held<CKXPStringListData> strings(new CKXPStringListData);
    strings->add(QString());
    strings->add(QStringLiteral("x"));
    // The item is a null string, yet its variant must be typed as a string and not count as null,
    // so that code testing isNull sees an empty text.
    const QVariant v = strings->variantValues(0);
    EXPECT_EQ(v.userType(), int(QMetaType::QString));
    EXPECT_FALSE(v.isNull());
    EXPECT_TRUE(v.toString().isEmpty());

    Held<CKXPGUIDListData> guids(new CKXPGUIDListData);
    guids->add(QVariant());
    EXPECT_EQ(guids->variantValues(0).toUuid(), QUuid());
}

// asVariant turns a list into a list of variants and setAsVariant reads one back, converting each
// element to the item type.
TEST(ListData, VariantForms)
{
    Held<CKXPIntegerListData> ints(new CKXPIntegerListData);
    EXPECT_EQ(ints->asVariant().toList().size(), 0);
    ints->setAsString(QStringLiteral("7, NullInteger, -2"));
    const QVariantList items = ints->asVariant().toList();
    // ASSERT rather than EXPECT, because indexing a shorter list below would be out of range.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], QVariant(7));
    // A null item becomes an invalid variant here, unlike variantValues, which gives 0. This is
    // what lets the copy below get its null back.
    EXPECT_FALSE(items[1].isValid());
    EXPECT_EQ(items[2], QVariant(-2));

    Held<CKXPIntegerListData> copy(new CKXPIntegerListData);
    copy->setAsVariant(ints->asVariant());
    EXPECT_EQ(copy->asString(), ints->asString());
    // An invalid variant empties the list; it is not added as one null item.
    copy->setAsVariant(QVariant());
    EXPECT_EQ(copy->count(), 0);
    EXPECT_TRUE(copy->isNull());

    Held<CKXPStringListData> strings(new CKXPStringListData);
    strings->setAsString(QStringLiteral("'a', ''"));
    const QVariantList texts = strings->asVariant().toList();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1].toString(), QString());
    EXPECT_TRUE(texts[1].isValid()); // the empty text, not an empty variant

    Held<CKXPInt64ListData> big(new CKXPInt64ListData);
    // Mixes a value that needs more than 32 bits with a text, which is parsed into the item type:
    // "5" is stored as the number 5.
    big->setAsVariant(QVariantList{QVariant(qlonglong(1) << 60), QVariant(QStringLiteral("5"))});
    EXPECT_EQ(big->asString(), QStringLiteral("1152921504606846976, 5"));
    EXPECT_EQ(big->variantValues(0).userType(), int(QMetaType::LongLong));

    Held<CKXPGUIDListData> guids(new CKXPGUIDListData);
    const QUuid u = QUuid::createUuid();
    guids->setAsVariant(QVariantList{QVariant::fromValue(u)});
    EXPECT_EQ(guids->asVariant().toList().value(0).toUuid(), u);
}

// The search item is converted to the list's item type, so the text "3" finds the integer 3. A
// null is found only if the list holds one, except in string lists, where neither null nor empty
// text is ever found, even though this list contains ''. Strings match without regard to case
// here, in contrast to isEqual.
TEST(ListData, Contains)
{
    auto ints = listFrom(make<CKXPIntegerListData>(), "3, NullInteger");
    auto floats = listFrom(make<CKXPFloatListData>(), "0.3");
    auto strings = listFrom(make<CKXPStringListData>(), "'Abc', ''");
    auto bools = listFrom(make<CKXPBooleanListData>(), "False");
    auto guids = listFrom(make<CKXPGUIDListData>(), "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    auto noNulls = listFrom(make<CKXPIntegerListData>(), "1");
    Held<CKXPNullListData> none(new CKXPNullListData);

    struct Case {
        const char *name;
        IKXPListData *list;
        QVariant item;
        bool found;
    } cases[] = {
        {"integer", ints, 3, true},
        {"integer from text", ints, QStringLiteral("3"), true},
        {"integer missing", ints, 4, false},
        {"null item", ints, QVariant(), true},
        {"no null item", noNulls, QVariant(), false},
        {"float exactly", floats, 0.3, true},
        {"float without tolerance", floats, 0.1 + 0.2, false},
        {"string ignores case", strings, QStringLiteral("aBC"), true},
        {"string null never found", strings, QVariant(), false},
        {"string empty never found", strings, QString(QLatin1String("")), false},
        {"boolean false", bools, false, true},
        {"boolean true", bools, true, false},
        {"guid", guids, GUIDToVariant(strToGUID(QStringLiteral("{6B29FC40-CA47-1067-B31D-00DD010662DA}"))), true},
        {"guid other", guids, GUIDToVariant(GUID{}), false},
        {"null list", static_cast<IKXPListData *>(none.p), QVariant(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.list->contains(c.item), c.found);
    }
}

// A null ranks below every value, so it comes first ascending and last descending. In string lists
// the empty item takes that place. Whole numbers must be compared in their own type: converted to
// double, 9007199254740993 and 9007199254740992 would tie and could keep the wrong order.
TEST(ListData, SortPutsNullsFirstAscending)
{
    struct Case {
        const char *name;
        MakeList makeList;
        QString text;
        QString ascending;
        QString descending;
    } cases[] = {
        {"integer", make<CKXPIntegerListData>(), "3, NullInteger, 1, 2", "NullInteger, 1, 2, 3",
         "3, 2, 1, NullInteger"},
        // Neighbours above 2^53 are one apart as integers but equal as doubles.
        {"int64 exactly", make<CKXPInt64ListData>(), "9007199254740993, 9007199254740992, -5",
         "-5, 9007199254740992, 9007199254740993", "9007199254740993, 9007199254740992, -5"},
        {"uint64 exactly", make<CKXPUInt64ListData>(), "18446744073709551615, 18446744073709551614, 0",
         "0, 18446744073709551614, 18446744073709551615", "18446744073709551615, 18446744073709551614, 0"},
        {"float", make<CKXPFloatListData>(), "2.5, NullFloat, -1", "NullFloat, -1, 2.5", "2.5, -1, NullFloat"},
        {"boolean", make<CKXPBooleanListData>(), "True, False", "False, True", "True, False"},
        {"string", make<CKXPStringListData>(), "'b', '', 'a'", "'', 'a', 'b'", "'b', 'a', ''"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto list = listFrom(c.makeList, c.text);
        list->sort(true);
        EXPECT_EQ(list->asString(), c.ascending);
        // Sorts the already ascending list, so the call must really reorder it and not stop
        // because it has been sorted before.
        list->sort(false);
        EXPECT_EQ(list->asString(), c.descending);
    }
}

// The range is fitted to the source without raising: a negative start means 0, a start past the
// end copies nothing, a count of -1 runs to the end, and a count that is too large stops there. So
// start 3 with count 10 takes the last two of five items.
TEST(ListData, CopyFromRanges)
{
    auto source = listFrom(make<CKXPIntegerListData>(), "1, 2, 3, 4, 5");
    struct Case {
        int start, count;
        QString result;
    } cases[] = {
        {1, 2, "2, 3"}, {9, -1, ""}, {-4, -1, "1, 2, 3, 4, 5"}, {3, 10, "4, 5"}, {0, 0, ""}, {4, -1, "5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        Held<CKXPIntegerListData> target(new CKXPIntegerListData);
        target->copyFrom(static_cast<IKXPListData *>(source.p), c.start, c.count);
        EXPECT_EQ(target->asString(), c.result);
    }

    // Copying from itself stops after the original items.
    source->copyFrom(static_cast<IKXPListData *>(source.p), 0, -1);
    // Copying appends to what the target holds, giving ten items here. The number of items has to
    // be fixed before the loop; compared with the growing list, the end would never be reached.
    EXPECT_EQ(source->asString(), QStringLiteral("1, 2, 3, 4, 5, 1, 2, 3, 4, 5"));
}

// The target reads each source item with the typed read of its own item type, so a string list
// gets the texts '1' and '2' from integers. Nulls are carried over as nulls, not as the 0 a typed
// read would give.
TEST(ListData, CopyConvertsThroughOwnTypedRead)
{
    auto ints = listFrom(make<CKXPIntegerListData>(), "1, NullInteger, 2");
    auto i64 = listFrom(make<CKXPInt64ListData>(), "5");

    Held<CKXPFloatListData> floats(new CKXPFloatListData);
    floats->copyFrom(static_cast<IKXPListData *>(ints.p), 0, -1);
    EXPECT_EQ(floats->asString(), QStringLiteral("1, NullFloat, 2"));

    Held<CKXPStringListData> strings(new CKXPStringListData);
    strings->copyFrom(static_cast<IKXPListData *>(ints.p), 0, -1);
    EXPECT_EQ(strings->asString(), QStringLiteral("'1', '', '2'"));

    // Into an Integer list, 64-bit items that an Integer holds; a larger one is refused.
    const struct {
        MakeList makeList;
        const char *text;
        const char *result; // or the message
    } narrowing[] = {
        {make<CKXPInt64ListData>(), "5, NullInt64, -2147483648, 2147483647", "5, NullInteger, -2147483648, 2147483647"},
        {make<CKXPInt64ListData>(), "5, 2147483648", "The results overflow"},
        {make<CKXPInt64ListData>(), "-2147483649", "The results overflow"},
        {make<CKXPUInt64ListData>(), "7, 2147483647", "7, 2147483647"},
        {make<CKXPUInt64ListData>(), "18446744073709551615", "The results overflow"},
    };
    for (const auto &c : narrowing) {
        SCOPED_TRACE(c.text);
        auto source = listFrom(c.makeList, QString::fromLatin1(c.text));
        Held<CKXPIntegerListData> narrow(new CKXPIntegerListData);
        const QString failure = raised([&] { narrow->copyFrom(static_cast<IKXPListData *>(source.p), 0, -1); });
        // One column serves both outcomes: the list text if the copy went through, otherwise the
        // message.
        EXPECT_EQ(failure == QLatin1String("<nothing raised>") ? narrow->asString() : failure, QString::fromLatin1(c.result));
    }
}

// assign replaces the items where copyFrom appends, and it takes the ansiNulls setting along. Only
// another list is accepted as the source.
TEST(ListData, AssignFromLists)
{
    auto floats = listFrom(make<CKXPFloatListData>(), "NullFloat, 1.5");
    auto nullFloats = listFrom(make<CKXPFloatListData>(), "NullFloat, Null");
    auto ints = listFrom(make<CKXPIntegerListData>(), "9");

    // The leading null passes, then 1.5 raises because a float list has no integer read.
    EXPECT_EQ(raised([&] { ints->assign(static_cast<IKXPData *>(floats.p)); }),
              QStringLiteral("Fail to implement method[integerValues]"));

    // Works although the item types differ: null items are copied without a typed read, so the
    // missing one is never called.
    ints->assign(static_cast<IKXPData *>(nullFloats.p));
    EXPECT_EQ(ints->asString(), QStringLiteral("NullInteger, NullInteger"));

    Held<CKXPIntegerData> scalar(new CKXPIntegerData);
    scalar->setAsInteger(4);
    EXPECT_EQ(raised([&] { ints->assign(static_cast<IKXPData *>(scalar.p)); }),
              QStringLiteral("Parameter type to Assign list must be also list"));

    auto other = listFrom(make<CKXPIntegerListData>(), "1, 2");
    // Switched on at the source only, so finding it set on ints shows that assign copied it.
    other->setAnsiNulls(true);
    ints->assign(static_cast<IKXPData *>(other.p));
    EXPECT_EQ(ints->asString(), QStringLiteral("1, 2"));
    EXPECT_TRUE(ints->ansiNulls());

    // Assigning a list to itself keeps its items.
    ints->assign(static_cast<IKXPData *>(ints.p));
    // Emptying the target before reading the source would lose the items, as both are the same
    // object.
    EXPECT_EQ(ints->asString(), QStringLiteral("1, 2"));
}

// Lists are equal when item type, count and each item in order agree, with nulls in the same
// places. Equal numbers in an Integer and an Int64 list do not make the lists equal. Strings
// compare with case, and date-times within a millisecond count as the same.
TEST(ListData, EqualityComparesItems)
{
    auto a = listFrom(make<CKXPIntegerListData>(), "1, NullInteger, 3");
    auto b = listFrom(make<CKXPIntegerListData>(), "1, Null, 3");
    auto shorter = listFrom(make<CKXPIntegerListData>(), "1, NullInteger");
    auto differs = listFrom(make<CKXPIntegerListData>(), "1, 2, 3");
    auto wide = listFrom(make<CKXPInt64ListData>(), "1, NullInt64, 3");
    auto s1 = listFrom(make<CKXPStringListData>(), "'a'");
    auto s2 = listFrom(make<CKXPStringListData>(), "'A'");
    auto d1 = listFrom(make<CKXPDateTimeListData>(), "\"2020-01-01\"");
    Held<CKXPDateTimeListData> d2(new CKXPDateTimeListData);
    // A day has 86400000 milliseconds, so this adds 0.4 of one to the date in d1.
    d2->add(43831.0 + 0.4 / 86400000.0); // under a millisecond apart
    Held<CKXPIntegerListData> n1(new CKXPIntegerListData);
    Held<CKXPIntegerListData> n2(new CKXPIntegerListData);

    struct Case {
        const char *name;
        IKXPData *x, *y;
        // Passed on to isEqual; when true, two null lists compare as unequal.
        bool nullsNeverEqual;
        bool equal;
    } cases[] = {
        {"same items", a, b, false, true},
        {"different count", a, shorter, false, false},
        {"different item", a, differs, false, false},
        {"different element type", a, wide, false, false},
        {"strings are case-sensitive", s1, s2, false, false},
        {"date-times within a millisecond", d1, d2, false, true},
        {"two null lists", n1, n2, false, true},
        {"two null lists, nulls never equal", n1, n2, true, false},
        {"null and non-null", n1, a, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.x->isEqual(c.y, c.nullsNeverEqual), c.equal);
    }
}

// A list without items is null but still counts as assigned. Adding an item clears both the null
// and the invalid state, and clearData brings the null state back.
TEST(ListData, StateAndInterfaces)
{
    Held<CKXPIntegerListData> list(new CKXPIntegerListData);
    EXPECT_TRUE(list->isNull());
    EXPECT_TRUE(list->isAssigned());
    EXPECT_TRUE(list->isList());
    EXPECT_FALSE(list->isInterface());
    list->setIsInvalid(true);
    list->add(QVariant()); // even a null item makes the list a value
    EXPECT_FALSE(list->isNull());
    EXPECT_FALSE(list->isInvalid());
    list->clearData();
    EXPECT_TRUE(list->isNull());
    EXPECT_EQ(list->count(), 0);

    void *data = nullptr;
    void *items = nullptr;
    IUnknown *u1 = nullptr;
    IUnknown *u2 = nullptr;
    ASSERT_EQ(list->QueryInterface(IID_IKXPData, &data), S_OK);
    ASSERT_EQ(list->QueryInterface(IID_IKXPListData, &items), S_OK);
    // The two interfaces sit at different addresses in one object, so each void pointer may be
    // cast back only to the interface it was requested as.
    EXPECT_NE(data, items);
    static_cast<IKXPData *>(data)->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&u1));
    static_cast<IKXPListData *>(items)->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&u2));
    // COM identity rule: asking for IUnknown gives the same pointer whichever interface is asked,
    // which is how callers recognise one object.
    EXPECT_EQ(u1, u2);
    // One reference from Held plus one for each of the four QueryInterface calls; the loop below
    // returns those four.
    EXPECT_EQ(list->refCount(), 5);
    for (IUnknown *u : {static_cast<IUnknown *>(static_cast<IKXPData *>(data)),
                        static_cast<IUnknown *>(static_cast<IKXPListData *>(items)), u1, u2})
        u->Release();
    EXPECT_EQ(list->refCount(), 1);

    CKXPCustomData *blank = list->createNewData();
    // Declared right after the call so that the new object is released even if a later check
    // fails.
    Held<CKXPCustomData> hold(blank);
    EXPECT_EQ(blank->dataType(), edtIntegerList);
    EXPECT_TRUE(blank->isNull());
    EXPECT_TRUE(list->sorted() == false);
}

// The neighbours must keep their own text after the removal, which would show a wrong item being
// freed.
TEST(ListData, DeleteItemFreesOnlyThatItem)
{
    auto list = listFrom(make<CKXPStringListData>(), "'a', 'b', 'c'");
    list->doDeleteItem(1);
    EXPECT_EQ(list->asString(), QStringLiteral("'a', 'c'"));
}

// A list with no item type stays empty for good. Adding raises even for a null item, while copying
// from a filled list does nothing and raises nothing.
TEST(ListData, NullList)
{
    Held<CKXPNullListData> list(new CKXPNullListData);
    EXPECT_EQ(list->dataType(), edtNullList);
    EXPECT_EQ(raised([&] { list->add(1); }), QStringLiteral("Value cannot be added to blank category"));
    EXPECT_EQ(raised([&] { list->add(QVariant()); }), QStringLiteral("Value cannot be added to blank category"));
    EXPECT_EQ(list->asString(), QString());
    EXPECT_EQ(raised([&] { list->setAsString(QStringLiteral("1")); }),
              QStringLiteral("Fail to implement method[setAsString]"));
    auto ints = listFrom(make<CKXPIntegerListData>(), "1");
    list->copyFrom(static_cast<IKXPListData *>(ints.p), 0, -1);
    EXPECT_EQ(list->count(), 0);
}

// The list holds one reference for each entry, so an object entered twice is counted twice. The
// expected counts build on each other from step to step, so inserting a step shifts the later
// numbers.
TEST(ListData, InterfaceListKeepsOneReferencePerItem)
{
    Held<Counted> a(new Counted);
    Held<Counted> b(new Counted);
    {
        Held<CKXPInterfaceListData> list(new CKXPInterfaceListData);
        EXPECT_TRUE(list->isInterface());
        list->add(ptrVariant(a));
        list->add(QVariant());
        list->add(ptrVariant(b));
        EXPECT_EQ(a->refCount(), 2);

        // A variant of an item adds it back with exactly one more reference.
        const QVariant v = list->variantValues(0);
        // Still 2 while the variant exists: it carries the pointer without a reference and is
        // valid only as long as something else holds the object.
        EXPECT_EQ(a->refCount(), 2);
        EXPECT_TRUE(list->contains(v));
        list->add(v);
        EXPECT_EQ(a->refCount(), 3);
        EXPECT_TRUE(list->contains(QVariant()));
        EXPECT_FALSE(list->contains(12345));

        IUnknown *got = list->interfaceValues(2);
        EXPECT_EQ(got, static_cast<IUnknown *>(b.p));
        // One reference each from the Held, the list and the returned pointer. interfaceValues
        // adds one that the caller must release.
        EXPECT_EQ(b->refCount(), 3);
        got->Release();
        EXPECT_EQ(list->interfaceValues(1), nullptr);

        // An arbitrary number is not taken for an interface.
        EXPECT_EQ(raised([&] { list->add(12345); }), QStringLiteral("Invalid data type"));
        // The refused number left no entry behind; the list is still a, null, b, a.
        EXPECT_EQ(list->count(), 4);

        Held<CKXPInterfaceListData> copy(new CKXPInterfaceListData);
        copy->copyFrom(static_cast<IKXPListData *>(list.p), 0, -1);
        // a is held by its Held, twice by list and twice by copy.
        EXPECT_EQ(a->refCount(), 5);
        EXPECT_TRUE(copy->nullValues(1));

        list->sort(true);
        EXPECT_TRUE(list->nullValues(0));
        // Sorting moves the entries without gaining or losing references.
        EXPECT_EQ(a->refCount(), 5);

        // The null sorted to the front, so this removes an entry with no object to release; clear
        // then drops both entries of a and the one of b.
        list->doDeleteItem(0);
        list->clear();
        EXPECT_EQ(a->refCount(), 3);
        EXPECT_EQ(b->refCount(), 2);
        // The list is empty by now, so the refusal does not depend on there being items.
        EXPECT_EQ(raised([&] { list->asString(); }), QStringLiteral("Fail to implement method[asString]"));
    }
    // Destroying copy released its entries, leaving only the reference of the Held.
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(b->refCount(), 1);
}

// Each factory class must report the same type code as the factory it creates and the value that
// factory makes. The second table then checks which other types a factory accepts.
TEST(ListData, FactoriesAndClasses)
{
    struct Case {
        std::unique_ptr<IKXPDataFactoryClass> cls;
        uint8_t code;
    };
    // The order matters: the matches table below refers to these entries by index.
    Case cases[10] = {
        {std::unique_ptr<IKXPDataFactoryClass>(new CKXPNullListDataFactoryClass), edtNullList},
        {std::unique_ptr<IKXPDataFactoryClass>(new CKXPIntegerListDataFactoryClass), edtIntegerList},
        {std::unique_ptr<IKXPDataFactoryClass>(new CKXPInt64ListDataFactoryClass), edtInt64List},
        {std::unique_ptr<IKXPDataFactoryClass>(new CKXPUInt64ListDataFactoryClass), edtUInt64List},
        {std::unique_ptr<IKXPDataFactoryClass>(new CKXPFloatListDataFactoryClass), edtFloatList},
        {std::unique_ptr<IKXPDataFactoryClass>(new CKXPDateTimeListDataFactoryClass), edtDateTimeList},
        {std::unique_ptr<IKXPDataFactoryClass>(new CKXPStringListDataFactoryClass), edtStringList},
        {std::unique_ptr<IKXPDataFactoryClass>(new CKXPBooleanListDataFactoryClass), edtBooleanList},
        {std::unique_ptr<IKXPDataFactoryClass>(new CKXPGUIDListDataFactoryClass), edtGUIDList},
        {std::unique_ptr<IKXPDataFactoryClass>(new CKXPInterfaceListDataFactoryClass), edtInterfaceList},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(int(c.code));
        EXPECT_EQ(c.cls->dataType(), c.code);
        EXPECT_EQ(c.cls->factoryDataType(), c.code);
        Held<CKXPCustomDataFactory> f(c.cls->createFactory());
        EXPECT_EQ(f->supportDataType(), c.code);
        EXPECT_EQ(f->matchType(c.code), int(dmtExact));
        // The value arrives with a reference that belongs to the caller, so it is released once
        // below without a Held, which would add another.
        IKXPData *value = f->createData();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->dataType(), c.code);
        EXPECT_TRUE(value->isList());
        EXPECT_TRUE(value->isNull());
        value->Release();
    }

    // Matching has a direction and does not follow number width: Integer to Int64 is no match, yet
    // Int64 to Integer is convertible. The null list matches a float list exactly but not the
    // Interface, GUID or UInt64 lists.
    struct Match {
        // Index into cases, so 1 is the Integer list and 4 the Float list.
        int cls;
        uint8_t target;
        int expected;
    } matches[] = {
        {0, edtFloatList, dmtExact}, {0, edtInterfaceList, dmtNone}, {0, edtGUIDList, dmtNone},
        {0, edtUInt64List, dmtNone}, {1, edtFloatList, dmtConvertible}, {1, edtInt64List, dmtNone},
        {2, edtIntegerList, dmtConvertible}, {3, edtDateTimeList, dmtConvertible}, {3, edtInt64List, dmtNone},
        {4, edtDateTimeList, dmtConvertible}, {4, edtIntegerList, dmtNone}, {5, edtFloatList, dmtConvertible},
        {6, edtString, dmtNone}, {9, edtInterface, dmtNone},
    };
    for (const Match &m : matches) {
        SCOPED_TRACE(testing::Message() << m.cls << " -> " << int(m.target));
        Held<CKXPCustomDataFactory> f(cases[m.cls].cls->createFactory());
        EXPECT_EQ(f->matchType(m.target), m.expected);
    }
}

} // namespace kxplistdata_test

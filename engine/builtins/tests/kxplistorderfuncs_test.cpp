/*
 * Runs the SortList, IsUnique and Distinct members and compares what they return with expected
 * values, most of them written as text. The case tables pair a Maker with operands; each case
 * wraps the made function in an Fn, the operands in a Call, and lets the Call run or grade it.
 * List results go through runCases and yes-or-no results through isUnique. The order and
 * uniqueness of dates and of very long lists are checked by number instead. Null handling depends
 * on the ANSI nulls setting, which one test switches on halfway through.
 */
#include "kxplistorderfuncs.h"
#include "kxplistfuncs_testkit.h"
#include <gtest/gtest.h>
#include <climits>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxplistorderfuncs_test {

using namespace kxplisttest;

namespace {

constexpr uint8_t I = edtInteger, I64 = edtInt64, B = edtBoolean, IL = edtIntegerList, I64L = edtInt64List,
                  U64L = edtUInt64List, FL = edtFloatList, SL = edtStringList, BL = edtBooleanList,
                  DL = edtDateTimeList;
const QVariant N; // a null item

// One call that returns a list. The expected text joins the items with commas, writes a null item
// as null and Booleans as True and False.
struct RunCase {
    const char *label;
    Maker make;
    std::vector<Arg> args;
    const char *items; // "" for an empty, null list
};

// An empty expected text also demands a null result, so a row cannot describe a list that is empty
// but not null.
void runCases(const std::vector<RunCase> &cases)
{
    for (const RunCase &c : cases) {
        SCOPED_TRACE(c.label);
        Fn f(c.make());
        Call call(c.args);
        CKXPCustomData *r = call.run(f.obj);
        // Compares the result with the type the function itself declares. This catches a
        // disagreement between the two, while DescribesEveryMember pins the declared type of the
        // members it lists.
        EXPECT_EQ(r->dataType(), f.obj->resultDataType());
        EXPECT_EQ(itemsText(r), QString::fromUtf8(c.items));
        EXPECT_EQ(r->isNull(), QByteArray(c.items).isEmpty());
    }
}

// Calls a function that takes one list and hands back its verdict. The type check does not stop
// the test, so the value is read even after a mismatch.
bool isUnique(Maker make, const Arg &list)
{
    Fn f(make());
    Call call({list});
    CKXPCustomData *r = call.run(f.obj);
    EXPECT_EQ(r->dataType(), edtBoolean);
    return r->asBoolean();
}

TEST(KXPListOrderFuncsTest, DescribesEveryMember)
{
    struct Meta {
        Maker make;
        const char *name;
        uint8_t result;
    };
    // Members of one name differ by their result type: the three SortList rows expect an integer,
    // an unsigned and a date list. The trace shows the name alone, so a failing row has to be told
    // by the values printed.
    const Meta metas[] = {
        {make<CKXPSortListIFuncFactory>, "SortList", IL},       {make<CKXPSortListUInt64FuncFactory>, "SortList", U64L},
        {make<CKXPSortListDFuncFactory>, "SortList", DL},       {make<CKXPIsUniqueListSFuncFactory>, "IsUnique", B},
        {make<CKXPIsUniqueListDFuncFactory>, "IsUnique", B},    {make<CKXPDistinctListBFuncFactory>, "Distinct", BL},
        {make<CKXPDistinctListDFuncFactory>, "Distinct", DL},   {make<CKXPDistinctListInt64FuncFactory>, "Distinct", I64L},
    };
    for (const Meta &m : metas) {
        Fn f(m.make());
        SCOPED_TRACE(m.name);
        EXPECT_EQ(f.obj->name(), QString::fromLatin1(m.name));
        EXPECT_EQ(f.obj->catalog(), "List of functions");
        EXPECT_EQ(f.obj->funcType(), ftFunction);
        EXPECT_EQ(f.obj->priority(), 255);
        EXPECT_EQ(f.obj->resultDataType(), m.result);
    }
    Fn sort(make<CKXPSortListSFuncFactory>());
    // The separator between the two parameters is the fullwidth comma U+FF0C, not an ASCII comma.
    // It takes three bytes in UTF-8, so fromLatin1 would turn it into three characters and the
    // comparison would fail.
    EXPECT_EQ(dynamic_cast<IKXPFunction *>(sort.obj)->paramProposal(), QString::fromUtf8("AList: List\uFF0CASortFlag: Boolean"));
    Fn distinct(make<CKXPDistinctListSFuncFactory>());
    EXPECT_EQ(distinct.obj->description(),
              "Construct a unique list of values??, such as Distinct (List (NULL, True, False, True), True) equals "
              "List (True, False)");
}

// Grades operands by their types without running the functions. SortList needs its flag, while
// Distinct accepts one or two operands but not three, and an Integer does not pass for the Boolean
// flag. An integer list is convertible for the float SortList, yet does not fit the text IsUnique.
TEST(KXPListOrderFuncsTest, MatchesOperandTypes)
{
    struct MatchCase {
        const char *label;
        Maker make;
        std::vector<uint8_t> types;
        int32_t grade;
    };
    const MatchCase cases[] = {
        {"SortList", make<CKXPSortListIFuncFactory>, {IL, B}, dmtExact},
        {"SortList without flag", make<CKXPSortListIFuncFactory>, {IL}, dmtNone},
        {"SortList F on integers", make<CKXPSortListFFuncFactory>, {IL, B}, dmtConvertible},
        {"IsUnique", make<CKXPIsUniqueListSFuncFactory>, {SL}, dmtExact},
        {"IsUnique wrong list", make<CKXPIsUniqueListSFuncFactory>, {IL}, dmtNone},
        {"Distinct one parameter", make<CKXPDistinctListIFuncFactory>, {IL}, dmtExact},
        {"Distinct two parameters", make<CKXPDistinctListIFuncFactory>, {IL, B}, dmtExact},
        {"Distinct three parameters", make<CKXPDistinctListIFuncFactory>, {IL, B, B}, dmtNone},
        {"Distinct flag not Boolean", make<CKXPDistinctListIFuncFactory>, {IL, I}, dmtNone},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(c.label);
        Fn f(c.make());
        std::vector<Arg> args;
        // The operands are typed nulls, so a grade can rest on the types and the number of
        // operands but not on a value.
        for (uint8_t t : c.types)
            args.push_back(nullOf(t));
        Call call(args);
        EXPECT_EQ(call.match(f.obj), c.grade);
    }
}

// A true flag sorts ascending and a false one descending. Null ranks below the values, so 3, null,
// 1 becomes null,1,3 going up and 3,1,null going down. A null flag counts as false, which is why
// 1, 2 comes back as 2,1.
TEST(KXPListOrderFuncsTest, SortListOrdersNullsFirstAscending)
{
    const Arg up = scalar(B, true), down = scalar(B, false);
    // The large numbers guard against sorting through another type. 9007199254740993 and
    // 9007199254740992 become the same double, so a sort by double could leave them in their input
    // order. The largest UInt64 read as signed would be -1 and would land before 1.
    runCases({
        {"descending", make<CKXPSortListIFuncFactory>, {list(IL, {1, 2, 3, 4}), down}, "4,3,2,1"},
        {"nulls first", make<CKXPSortListIFuncFactory>, {list(IL, {3, N, 1}), up}, "null,1,3"},
        {"nulls last", make<CKXPSortListIFuncFactory>, {list(IL, {3, N, 1}), down}, "3,1,null"},
        {"null flag reads false", make<CKXPSortListIFuncFactory>, {list(IL, {1, 2}), nullOf(B)}, "2,1"},
        {"empty", make<CKXPSortListIFuncFactory>, {list(IL, {}), up}, ""},
        {"Int64 as integers", make<CKXPSortListInt64FuncFactory>,
         {list(I64L, {qint64(9007199254740993LL), qint64(9007199254740992LL), qint64(-1)}), up},
         "-1,9007199254740992,9007199254740993"},
        {"UInt64 unsigned", make<CKXPSortListUInt64FuncFactory>, {list(U64L, {quint64(ULLONG_MAX), quint64(1)}), up},
         "1,18446744073709551615"},
        {"floats", make<CKXPSortListFFuncFactory>, {list(FL, {2.5, -1.0, N, 0.125}), up}, "null,-1,0.125,2.5"},
        {"Booleans", make<CKXPSortListBFuncFactory>, {list(BL, {true, false, N, true}), up}, "null,False,True,True"},
        {"texts case-sensitive", make<CKXPSortListSFuncFactory>, {list(SL, {"b", "a", "c"}), down}, "c,b,a"},
    });

    // Dates are checked by their day number, so the test does not depend on how a date is written
    // as text.
    Fn dates(make<CKXPSortListDFuncFactory>());
    Call call({list(DL, {45001.5, 45000.0}), up});
    CKXPCustomData *r = call.run(dates.obj);
    // Stops the test on a wrong type, because the cast to the list interface below is used without
    // a null check.
    ASSERT_EQ(r->dataType(), DL);
    EXPECT_DOUBLE_EQ(dynamic_cast<IKXPListData *>(r)->floatValues(0), 45000.0);
}

TEST(KXPListOrderFuncsTest, SortListHandlesLargeAndTiedLists)
{
    // Many items within the float tolerance of one another, and a reversed run: a tolerance
    // order or a naive pivot would misbehave here.
    auto *tied = new CKXPFloatListData;
    auto *reversed = new CKXPIntegerListData;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        // Gives seven distinct values from 1.0 to about 1.0 + 6e-13. Item 6 is the largest and
        // item 7 is 1.0 again, so an order that took such close values for equal could leave them
        // that way round.
        tied->add(1.0 + (i % 7) * 1e-13);
        // Runs from 200000 down to 1, the exact reverse of the order asked for.
        reversed->add(n - i);
    }
    struct Big {
        Maker make;
        CKXPCustomData *value;
    };
    // The long lists are already built as data objects, so the parameter list is put together by
    // hand here rather than through a Call.
    for (const Big &b : {Big{make<CKXPSortListFFuncFactory>, tied}, Big{make<CKXPSortListIFuncFactory>, reversed}}) {
        Fn f(b.make());
        auto *params = new CKXPNodeList;
        // This reference is given back by the Release at the end of the loop body, after the
        // result has been read.
        params->AddRef();
        params->add(new CKXPConstNode(b.value));
        auto *flag = new CKXPBooleanData;
        flag->setAsBoolean(true);
        params->add(new CKXPConstNode(flag));
        // execute fills an object supplied by the caller, so one of the declared result type must
        // exist and be held before the call.
        CKXPCustomData *r = newValue(f.obj->resultDataType());
        r->AddRef();
        dynamic_cast<IKXPFunction *>(f.obj)->execute(2, params, r);
        auto *l = dynamic_cast<IKXPListData *>(r);
        ASSERT_EQ(l->count(), n);
        // Comparing neighbours is enough to prove the whole order. The comparison is exact, with
        // no tolerance, and the integer list can be read as floats too because a double holds
        // these values exactly.
        for (int i = 1; i < n; ++i)
            ASSERT_LE(l->floatValues(i - 1), l->floatValues(i)) << i;
        r->Release();
        params->Release();
    }
}

// Nulls do not count as repeats, so two nulls are still unique. Texts are compared without regard
// to case here, so "a" and "A" repeat, whereas Distinct keeps both.
TEST(KXPListOrderFuncsTest, IsUniqueIgnoresNullsAndComparesByType)
{
    struct UniqueCase {
        const char *label;
        Maker make;
        Arg list;
        bool unique;
    };
    // Some repeats are kept apart, as in 5, 3, 9, 1, 3, so comparing neighbours in input order
    // would miss them. 0.1 + 0.2 differs from 0.3 by about 6e-17 and counts as a repeat, while a
    // gap of 1e-9 does not. Three Booleans without a null must repeat, since there are two values
    // to choose from.
    const UniqueCase cases[] = {
        {"repeat", make<CKXPIsUniqueListIFuncFactory>, list(IL, {1, 1}), false},
        {"one item", make<CKXPIsUniqueListIFuncFactory>, list(IL, {1}), true},
        {"two nulls", make<CKXPIsUniqueListIFuncFactory>, list(IL, {N, N}), true},
        {"nulls apart", make<CKXPIsUniqueListIFuncFactory>, list(IL, {1, N, 2}), true},
        {"repeat far apart", make<CKXPIsUniqueListIFuncFactory>, list(IL, {5, 3, 9, 1, 3}), false},
        {"empty", make<CKXPIsUniqueListIFuncFactory>, list(IL, {}), true},
        {"Int64 beyond double precision", make<CKXPIsUniqueListInt64FuncFactory>,
         list(I64L, {qint64(9007199254740992LL), qint64(9007199254740993LL)}), true},
        {"Int64 repeat", make<CKXPIsUniqueListInt64FuncFactory>, list(I64L, {qint64(LLONG_MIN), qint64(LLONG_MIN)}),
         false},
        {"UInt64 beyond double precision", make<CKXPIsUniqueListUInt64FuncFactory>,
         list(U64L, {quint64(ULLONG_MAX), quint64(ULLONG_MAX - 1)}), true},
        {"floats within 1e-12", make<CKXPIsUniqueListFFuncFactory>, list(FL, {0.1 + 0.2, 0.5, 0.3}), false},
        {"floats apart", make<CKXPIsUniqueListFFuncFactory>, list(FL, {0.3, 0.3 + 1e-9}), true},
        {"day numbers", make<CKXPIsUniqueListDFuncFactory>, list(DL, {45000.5, 45000.5}), false},
        {"texts ignore case", make<CKXPIsUniqueListSFuncFactory>, list(SL, {"a", "A"}), false},
        {"texts differ", make<CKXPIsUniqueListSFuncFactory>, list(SL, {"a", N, "b"}), true},
        {"three Booleans", make<CKXPIsUniqueListBFuncFactory>, list(BL, {true, false, true}), false},
        {"two Booleans and a null", make<CKXPIsUniqueListBFuncFactory>, list(BL, {true, N, false}), true},
        {"two equal Booleans", make<CKXPIsUniqueListBFuncFactory>, list(BL, {false, N, false}), false},
    };
    for (const UniqueCase &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(isUnique(c.make, c.list), c.unique);
    }
}

TEST(KXPListOrderFuncsTest, EmptyListsFollowTheAnsiSetting)
{
    Fn unique(make<CKXPIsUniqueListIFuncFactory>());
    Fn sort(make<CKXPSortListIFuncFactory>());
    // Both calls are built before the setting changes and run after it. The same IsUnique call
    // gives true first and null later, so the setting has to take effect at evaluation, not when
    // the call is built.
    Call uniqueCall({list(IL, {})});
    Call sortCall({list(IL, {}), scalar(B, true)});
    EXPECT_TRUE(uniqueCall.run(unique.obj)->asBoolean());
    AnsiNullsOn on;
    EXPECT_TRUE(uniqueCall.run(unique.obj)->isNull());
    EXPECT_TRUE(sortCall.run(sort.obj)->isNull());
}

// Items stay in the order of their first occurrence. Nulls are dropped when the flag is true or
// left out; a false or null flag keeps one null at the place of the first, so null, True, False,
// True, null gives null,True,False.
TEST(KXPListOrderFuncsTest, DistinctKeepsFirstOccurrences)
{
    // Floats count as equal when their texts match: 0.1 + 0.2 is written as 0.3, so it absorbs the
    // 0.3 after it and the result is 0.3,1.5. Int64 items are compared exactly, which keeps
    // 9007199254740993 and 9007199254740992 apart although they share one double.
    runCases({
        {"Booleans skipping nulls", make<CKXPDistinctListBFuncFactory>, {list(BL, {N, true, false, true}), scalar(B, true)},
         "True,False"},
        {"Booleans keeping nulls", make<CKXPDistinctListBFuncFactory>,
         {list(BL, {N, true, false, true, N}), scalar(B, false)}, "null,True,False"},
        {"Booleans null flag keeps nulls", make<CKXPDistinctListBFuncFactory>, {list(BL, {true, N}), nullOf(B)},
         "True,null"},
        {"Booleans default skips nulls", make<CKXPDistinctListBFuncFactory>, {list(BL, {false, N, false})}, "False"},
        {"integers", make<CKXPDistinctListIFuncFactory>, {list(IL, {1, 2, 1, 3, 2})}, "1,2,3"},
        {"integers keeping one null", make<CKXPDistinctListIFuncFactory>, {list(IL, {N, 1, N}), scalar(B, false)},
         "null,1"},
        {"Int64 exact", make<CKXPDistinctListInt64FuncFactory>,
         {list(I64L, {qint64(9007199254740993LL), qint64(9007199254740992LL), qint64(9007199254740993LL)})},
         "9007199254740993,9007199254740992"},
        {"UInt64", make<CKXPDistinctListUInt64FuncFactory>, {list(U64L, {quint64(ULLONG_MAX), quint64(ULLONG_MAX)})},
         "18446744073709551615"},
        {"texts case-sensitive", make<CKXPDistinctListSFuncFactory>, {list(SL, {"a", "A", "a"})}, "a,A"},
        {"texts keeping one null", make<CKXPDistinctListSFuncFactory>, {list(SL, {N, "a", N}), scalar(B, false)},
         "null,a"},
        {"floats by text", make<CKXPDistinctListFFuncFactory>, {list(FL, {0.1 + 0.2, 0.3, 1.5})}, "0.3,1.5"},
        {"empty", make<CKXPDistinctListIFuncFactory>, {list(IL, {})}, ""},
    });

    Fn dates(make<CKXPDistinctListDFuncFactory>());
    Call call({list(DL, {45000.5, 45000.5, 45001.0})});
    CKXPCustomData *r = call.run(dates.obj);
    ASSERT_EQ(r->dataType(), DL);
    ASSERT_EQ(dynamic_cast<IKXPListData *>(r)->count(), 2);
    // The same node evaluated again gives the same list.
    EXPECT_EQ(dynamic_cast<IKXPListData *>(call.run(dates.obj))->count(), 2);
}

} // namespace

} // namespace kxplistorderfuncs_test

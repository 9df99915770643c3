/*
 * Checks the list functions at three levels. Most tests make one member of a family through its
 * factory, hold it in Fn, give it typed operands through Call and compare the items of the result.
 * One test asks the engine's function centre which member a name and operands select, and the last
 * evaluates whole expression texts. Members of a family share a name and differ in element type,
 * so the match grade and the result type tell them apart. An empty result list counts as null,
 * while a list holding one null item does not.
 */
#include "kxplistfuncs.h"
#include "kxpexception.h"
#include "kxpfunctioncenter.h"
#include "kxplistfuncs_testkit.h"
#include "kxpparser.h"
#include "kvnexception.h"
#include <gtest/gtest.h>
#include <climits>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxplistfuncs_test {

using namespace kxplisttest;

namespace {

// In the tables a bare name is a scalar's type and the same name with an L added is the list of
// that type, so {I64L, I} reads as an Int64 list and an Integer.
constexpr uint8_t I = edtInteger, I64 = edtInt64, U64 = edtUInt64, F = edtFloat, S = edtString, B = edtBoolean,
                  D = edtDateTime, IL = edtIntegerList, I64L = edtInt64List, U64L = edtUInt64List, FL = edtFloatList,
                  SL = edtStringList, BL = edtBooleanList, DL = edtDateTimeList;
// A default QVariant is null, which is how the tables mark a missing item in a source list or a
// null expected from GetListItem.
const QVariant N; // a null item

// One evaluation of one member: the factory that makes it, its operands and the items expected
// back. Items are written as text joined by commas, so "1,null" stands for a list of two whose
// second item is null.
struct RunCase {
    const char *label;
    Maker make;
    std::vector<Arg> args;
    const char *items; // "" for an empty, null list
};

// Each case gets a new function object and new operands, so nothing carries over from the case
// before. A valid result is expected throughout; operands that raise an error need their own try
// block and are tested outside this helper.
void runCases(const std::vector<RunCase> &cases)
{
    for (const RunCase &c : cases) {
        SCOPED_TRACE(c.label);
        Fn f(c.make());
        Call call(c.args);
        CKXPCustomData *r = call.run(f.obj);
        EXPECT_FALSE(r->isInvalid());
        EXPECT_EQ(itemsText(r), QString::fromUtf8(c.items));
        // Ties the null flag to the items: the result is null exactly when the expected text is
        // empty. The text "null" is not empty, so a list whose single item is null must not be
        // null itself.
        EXPECT_EQ(r->isNull(), QByteArray(c.items).isEmpty());
    }
}

// Several members answer to one name, so the result type is what shows that a factory made the
// right one. GetListItem answers the type of an item, the other functions in the table a list
// type.
TEST(KXPListFuncsTest, DescribesEveryMember)
{
    struct Meta {
        Maker make;
        const char *name;
        uint8_t result;
    };
    const Meta metas[] = {
        {make<CKXPListIFuncFactory>, "List", IL},         {make<CKXPListInt64FuncFactory>, "List", I64L},
        {make<CKXPListUInt64FuncFactory>, "List", U64L},  {make<CKXPListFFuncFactory>, "List", FL},
        {make<CKXPListSFuncFactory>, "List", SL},         {make<CKXPListBFuncFactory>, "List", BL},
        {make<CKXPListDFuncFactory>, "List", DL},         {make<CKXPSubListInt64FuncFactory>, "SubList", I64L},
        {make<CKXPSubListDFuncFactory>, "SubList", DL},   {make<CKXPGetListItemUInt64FuncFactory>, "GetListItem", U64},
        {make<CKXPGetListItemDFuncFactory>, "GetListItem", D},
        {make<CKXPGetListItemSFuncFactory>, "GetListItem", S},
        {make<CKXPRemoveListItemBFuncFactory>, "RemoveListItem", BL},
        {make<CKXPRemoveListItemDFuncFactory>, "RemoveListItem", DL},
        {make<CKXPAbsListUInt64FuncFactory>, "AbsList", U64L},
        {make<CKXPAbsListFFuncFactory>, "AbsList", FL},
    };
    for (const Meta &m : metas) {
        Fn f(m.make());
        SCOPED_TRACE(m.name);
        EXPECT_EQ(f.obj->name(), QString::fromLatin1(m.name));
        EXPECT_EQ(f.obj->catalog(), "List of functions");
        EXPECT_EQ(f.obj->funcType(), ftFunction);
        EXPECT_EQ(f.obj->priority(), 255);
        EXPECT_EQ(f.obj->resultDataType(), m.result);
        EXPECT_TRUE(f.obj->aliasName().isEmpty());
    }

    Fn list(make<CKXPListSFuncFactory>());
    // The text is compared character by character. The curly quotes and the full-width comma are
    // part of it, and plain ASCII ones in their place would not match.
    EXPECT_EQ(list.obj->description(),
              QString::fromUtf8("Construct list object(1,2,3,4),List(\u2018a\u2019,\u2018b\u2019,\u2018c\u2019)\uFF0C"
                                "List(\u2018a\u2019,\u2018b\u2019,List(\u2018c\u2019,\u2018d\u2019))"));
    EXPECT_EQ(dynamic_cast<IKXPFunction *>(list.obj)->paramProposal(),
              "Item1:Integer [string, Float, List], Item2:Integer [string, Float, List],...");

    // To is a binary operator, not a function: it has a catalog of its own and a priority of 50
    // where the functions above have 255. It has one member, for Integers.
    Fn to(make<CKXPToOperatorFactory>());
    EXPECT_EQ(to.obj->name(), "To");
    EXPECT_EQ(to.obj->catalog(), "List Operators");
    EXPECT_EQ(to.obj->funcType(), ftBinaryOperator);
    EXPECT_EQ(to.obj->priority(), 50);
    EXPECT_EQ(to.obj->resultDataType(), IL);
    EXPECT_EQ(to.obj->description(), "List of integer range operators, such as 1 To 3 equals List (1,2,3)");
}

// Grades how well operand types fit a single member: exactly, by conversion or not at all. The
// grades decide between members that share a name, so a change from convertible to exact here can
// change which member an expression gets, and with it the type of its result.
TEST(KXPListFuncsTest, MatchesOperandTypes)
{
    struct MatchCase {
        const char *label;
        Maker make;
        std::vector<uint8_t> types;
        int32_t grade;
    };
    // Integers count as exact where an Int64 or UInt64 member reads them, but a mix may not:
    // SubList Int64 is exact for the bounds {I, I} and {I64, I64} and only convertible for {I,
    // I64}. In the other direction an Integer member takes an Int64 list by conversion. A single
    // converted operand lowers the whole match to convertible, and a single refused one refuses
    // the call, as the Float beside an Integer does for List I.
    const MatchCase cases[] = {
        {"List I scalar and list", make<CKXPListIFuncFactory>, {I, IL}, dmtExact},
        {"List without parameters", make<CKXPListIFuncFactory>, {}, dmtNone},
        {"List I refuses a float", make<CKXPListIFuncFactory>, {I, F}, dmtNone},
        {"List F converts an integer", make<CKXPListFFuncFactory>, {I, F}, dmtConvertible},
        {"List S refuses an integer", make<CKXPListSFuncFactory>, {S, I}, dmtNone},
        {"SubList I", make<CKXPSubListIFuncFactory>, {IL, I, I}, dmtExact},
        {"SubList two parameters", make<CKXPSubListIFuncFactory>, {IL, I}, dmtNone},
        {"SubList Int64 takes Int64 bounds", make<CKXPSubListInt64FuncFactory>, {I64L, I64, I64}, dmtExact},
        {"SubList Int64 takes Integer bounds as read", make<CKXPSubListInt64FuncFactory>, {I64L, I, I}, dmtExact},
        {"SubList Int64 mixed bounds", make<CKXPSubListInt64FuncFactory>, {I64L, I, I64}, dmtConvertible},
        {"SubList Int64 refuses Float bounds", make<CKXPSubListInt64FuncFactory>, {I64L, F, I}, dmtNone},
        {"GetListItem Int64 Integer index", make<CKXPGetListItemInt64FuncFactory>, {I64L, I}, dmtExact},
        {"GetListItem UInt64 Integer index", make<CKXPGetListItemUInt64FuncFactory>, {U64L, I}, dmtExact},
        {"GetListItem UInt64 refuses Int64 index", make<CKXPGetListItemUInt64FuncFactory>, {U64L, I64}, dmtNone},
        {"GetListItem I Integer index", make<CKXPGetListItemIFuncFactory>, {I64L, I}, dmtConvertible},
        {"GetListItem UInt64", make<CKXPGetListItemUInt64FuncFactory>, {U64L, U64}, dmtExact},
        {"GetListItem I on a float list", make<CKXPGetListItemIFuncFactory>, {FL, I}, dmtNone},
        {"RemoveListItem value", make<CKXPRemoveListItemIFuncFactory>, {IL, I}, dmtExact},
        {"RemoveListItem list", make<CKXPRemoveListItemIFuncFactory>, {IL, IL}, dmtExact},
        {"RemoveListItem wrong item", make<CKXPRemoveListItemIFuncFactory>, {IL, F}, dmtNone},
        {"RemoveListItem wrong list", make<CKXPRemoveListItemIFuncFactory>, {FL, I}, dmtNone},
        // A converted list makes the match a conversion, whatever the item.
        {"RemoveListItem F converts an Integer list", make<CKXPRemoveListItemFFuncFactory>, {IL, F}, dmtConvertible},
        {"RemoveListItem I converts an Int64 list", make<CKXPRemoveListItemIFuncFactory>, {I64L, I}, dmtConvertible},
        {"RemoveListItem Int64 takes an Integer as read", make<CKXPRemoveListItemInt64FuncFactory>, {I64L, I}, dmtExact},
        {"RemoveListItem Int64 takes an Integer list as read", make<CKXPRemoveListItemInt64FuncFactory>, {I64L, IL}, dmtExact},
        {"RemoveListItem UInt64 takes an Integer as read", make<CKXPRemoveListItemUInt64FuncFactory>, {U64L, I}, dmtExact},
        {"RemoveListItem Int64 refuses a float", make<CKXPRemoveListItemInt64FuncFactory>, {I64L, F}, dmtNone},
        {"List I converts an Int64 list", make<CKXPListIFuncFactory>, {I64L, I}, dmtConvertible},
        {"List Int64 takes Integers as read", make<CKXPListInt64FuncFactory>, {I64L, I, IL}, dmtExact},
        {"List UInt64 takes Integers as read", make<CKXPListUInt64FuncFactory>, {U64, I}, dmtExact},
        {"List Int64 refuses a float", make<CKXPListInt64FuncFactory>, {I64L, F}, dmtNone},
        {"RemoveListItem converted item", make<CKXPRemoveListItemFFuncFactory>, {FL, I}, dmtConvertible},
        {"RemoveListItem D", make<CKXPRemoveListItemDFuncFactory>, {DL, D}, dmtExact},
        {"RemoveListItem one parameter", make<CKXPRemoveListItemIFuncFactory>, {IL}, dmtNone},
        {"AbsList I", make<CKXPAbsListIFuncFactory>, {IL}, dmtExact},
        {"AbsList F on integers", make<CKXPAbsListFFuncFactory>, {IL}, dmtConvertible},
        {"AbsList two parameters", make<CKXPAbsListIFuncFactory>, {IL, IL}, dmtNone},
        {"To", make<CKXPToOperatorFactory>, {I, I}, dmtExact},
        {"To refuses a float", make<CKXPToOperatorFactory>, {I, F}, dmtNone},
        {"To refuses Int64", make<CKXPToOperatorFactory>, {I64, I}, dmtNone},
        {"To converts UInt64", make<CKXPToOperatorFactory>, {U64, I}, dmtConvertible},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(c.label);
        Fn f(c.make());
        std::vector<Arg> args;
        // Typed nulls are enough as operands, since the expected grades follow from the number of
        // operands and their types, not from any value.
        for (uint8_t t : c.types)
            args.push_back(nullOf(t));
        Call call(args);
        EXPECT_EQ(call.match(f.obj), c.grade);
    }
}

TEST(KXPListFuncsTest, ListFlattensScalarsAndLists)
{
    // Lists are opened one after another into a single flat result. An empty list adds one null
    // item, not nothing, so 5 and an empty list give "5,null". 9007199254740993 is 2 to the power
    // of 53 plus 1, the first whole number a double cannot hold, so it comes back intact only if
    // the value does not pass through a Float. The Float member converts scalars and list items
    // alike: 1, 2.25 and a list of 3 give "1,2.25,3".
    runCases({
        {"integers", make<CKXPListIFuncFactory>, {scalar(I, 1), scalar(I, 2), scalar(I, 3)}, "1,2,3"},
        {"flattened", make<CKXPListIFuncFactory>, {list(IL, {1, 2}), scalar(I, 3), list(IL, {4})}, "1,2,3,4"},
        {"null scalar", make<CKXPListIFuncFactory>, {scalar(I, 1), nullOf(I)}, "1,null"},
        {"empty list is one null", make<CKXPListIFuncFactory>, {scalar(I, 5), list(IL, {})}, "5,null"},
        {"null items kept", make<CKXPListIFuncFactory>, {list(IL, {1, N, 2})}, "1,null,2"},
        {"texts", make<CKXPListSFuncFactory>, {scalar(S, "a"), scalar(S, "b"), list(SL, {"c", "d"})}, "a,b,c,d"},
        {"null text", make<CKXPListSFuncFactory>, {scalar(S, "a"), nullOf(S)}, "a,null"},
        {"Int64 keeps 64 bits", make<CKXPListInt64FuncFactory>,
         {scalar(I64, qint64(9007199254740993LL)), list(I64L, {qint64(-1)})}, "9007199254740993,-1"},
        {"UInt64 keeps 64 bits", make<CKXPListUInt64FuncFactory>, {scalar(U64, quint64(ULLONG_MAX))},
         "18446744073709551615"},
        {"Booleans", make<CKXPListBFuncFactory>, {scalar(B, true), list(BL, {false, N})}, "True,False,null"},
        {"floats from integers", make<CKXPListFFuncFactory>, {scalar(I, 1), scalar(F, 2.25), list(IL, {3})},
         "1,2.25,3"},
    });

    // Dates are checked as day numbers, so this part does not depend on how a date is written as
    // text.
    Fn dates(make<CKXPListDFuncFactory>());
    Call call({scalar(D, 45000.5), list(DL, {45001.0})});
    CKXPCustomData *r = call.run(dates.obj);
    // The fatal checks come before the reads that need them: the type before the cast is used, and
    // the count before the indexes 0 and 1.
    ASSERT_EQ(r->dataType(), DL);
    auto *l = dynamic_cast<IKXPListData *>(r);
    ASSERT_EQ(l->count(), 2);
    EXPECT_DOUBLE_EQ(l->floatValues(0), 45000.5);
    EXPECT_DOUBLE_EQ(l->floatValues(1), 45001.0);
}

TEST(KXPListFuncsTest, ListSeesNullsWhateverTheAnsiSetting)
{
    // Must be in force while the case runs. Under this setting a null operand turns the result of
    // To into null, but List has to keep it as an item, so the expected text is the same as
    // without the setting.
    AnsiNullsOn on;
    runCases({{"ANSI nulls on", make<CKXPListIFuncFactory>, {scalar(I, 1), nullOf(I)}, "1,null"}});
}

// Both bounds belong to the range, so 2 To 2 holds one item. A start above the end gives an empty,
// null list; it neither counts down nor raises an error.
TEST(KXPListFuncsTest, ToBuildsAscendingRanges)
{
    const Maker to = make<CKXPToOperatorFactory>;
    // The cases at the limits guard the stepping: after 2147483647 an Integer counter has no next
    // value, so the range has to end without taking one more step. The last case holds only while
    // ANSI nulls are off, when the null start reads as 0 and the range 0 To 2 has three items.
    runCases({
        {"1 To 3", to, {scalar(I, 1), scalar(I, 3)}, "1,2,3"},
        {"2 To 2", to, {scalar(I, 2), scalar(I, 2)}, "2"},
        {"3 To 1", to, {scalar(I, 3), scalar(I, 1)}, ""},
        {"5 To 4", to, {scalar(I, 5), scalar(I, 4)}, ""},
        {"-2 To 1", to, {scalar(I, -2), scalar(I, 1)}, "-2,-1,0,1"},
        {"ends at the largest Integer", to, {scalar(I, INT_MAX - 1), scalar(I, INT_MAX)}, "2147483646,2147483647"},
        {"starts at the smallest Integer", to, {scalar(I, INT_MIN), scalar(I, INT_MIN + 1)},
         "-2147483648,-2147483647"},
        {"null reads as 0 without ANSI nulls", to, {nullOf(I), scalar(I, 2)}, "0,1,2"},
    });
}

// The limit is on the number of items, end - start + 1, and not on the size of the bounds. A
// refused range raises an exception, unlike a reversed one, which is simply empty.
TEST(KXPListFuncsTest, ToRefusesRangesTooLargeForMemory)
{
    Fn to(make<CKXPToOperatorFactory>());
    {
        // 1 To 1000000 holds exactly a million items and is still accepted, while 0 To 1000000 in
        // the loop below holds one more and is refused.
        Call call({scalar(I, 1), scalar(I, 1000000)});
        EXPECT_EQ(dynamic_cast<IKXPListData *>(call.run(to.obj))->count(), 1000000);
    }
    // One past the limit; "3 To 10!" (3.6 million items) once took seconds per evaluation.
    for (const auto &bounds : {std::make_pair(0, 1000000), std::make_pair(3, 3628800), std::make_pair(1, INT_MAX),
                               std::make_pair(INT_MIN, INT_MAX)}) {
        // INT_MIN To INT_MAX spans 4294967296 numbers, a count that would wrap to 0 in 32 bits and
        // pass for a small range, so this pair shows that the size is worked out in wider
        // arithmetic.
        Call call({scalar(I, bounds.first), scalar(I, bounds.second)});
        try {
            call.run(to.obj);
            // Records the failure without leaving the test, so the remaining pairs of bounds are
            // still tried.
            ADD_FAILURE() << "no error for " << bounds.first << " To " << bounds.second;
        } catch (const KXPException &e) {
            // The message names both bounds as they were given, so 0 To 1000000 is reported as "[0
            // To 1000000]" and not by its number of items.
            EXPECT_EQ(e.message(), QStringLiteral("Integer range [%1 To %2] holds too many items")
                                       .arg(bounds.first)
                                       .arg(bounds.second));
            EXPECT_EQ(e.code(), -1);
        }
    }
}

// Operand states take precedence over the range: an invalid operand makes the result invalid, and
// with ANSI nulls on a null operand makes it null, although the other bound is a good 3 in both
// cases.
TEST(KXPListFuncsTest, FrameRulesReachTheOperators)
{
    Fn to(make<CKXPToOperatorFactory>());
    {
        Call call({invalidOf(I), scalar(I, 3)});
        EXPECT_TRUE(call.run(to.obj)->isInvalid());
    }
    // Set after the block above, so the invalid operand is tested without this setting and only
    // the null one under it.
    AnsiNullsOn on;
    Call call({nullOf(I), scalar(I, 3)});
    CKXPCustomData *r = call.run(to.obj);
    EXPECT_TRUE(r->isNull());
    // Null and invalid are separate states, so a null operand must not mark the result as invalid
    // as well.
    EXPECT_FALSE(r->isInvalid());
}

// Takes a zero-based index and a count. Bounds that do not fit the list are clamped and raise no
// error, in contrast to GetListItem.
TEST(KXPListFuncsTest, SubListCopiesAClampedRun)
{
    const Maker sub = make<CKXPSubListIFuncFactory>;
    const Arg src = list(IL, {1, 2, 3, 4});
    // Index and count are clamped one after the other: an index of -3 becomes 0 while the count of
    // 2 stays whole, which gives "1,2"; cutting the run from -3 to -1 against the list would leave
    // nothing. A negative count means up to the end, so index 1 with count -1 gives "2,3,4". A
    // start at the end or a count of zero leaves an empty, null list. Null items are copied as
    // nulls.
    runCases({
        {"start", sub, {src, scalar(I, 0), scalar(I, 2)}, "1,2"},
        {"negative index", sub, {src, scalar(I, -3), scalar(I, 2)}, "1,2"},
        {"count past the end", sub, {src, scalar(I, 2), scalar(I, 10)}, "3,4"},
        {"negative count to the end", sub, {src, scalar(I, 1), scalar(I, -1)}, "2,3,4"},
        {"index past the end", sub, {src, scalar(I, 4), scalar(I, 1)}, ""},
        {"zero count", sub, {src, scalar(I, 1), scalar(I, 0)}, ""},
        {"empty source", sub, {list(IL, {}), scalar(I, 0), scalar(I, 1)}, ""},
        {"null items kept", sub, {list(IL, {N, 2, N}), scalar(I, 0), scalar(I, -1)}, "null,2,null"},
        {"Booleans", make<CKXPSubListBFuncFactory>, {list(BL, {true, false}), scalar(I, 1), scalar(I, 1)}, "False"},
        {"Int64 with 64-bit bounds", make<CKXPSubListInt64FuncFactory>,
         {list(I64L, {qint64(1) << 40, 7}), scalar(I64, 1), scalar(I64, 1)}, "7"},
    });

    Fn dates(make<CKXPSubListDFuncFactory>());
    // Two dates with a count of 1: only the first is copied, and its quarter-day fraction has to
    // survive the copy.
    Call call({list(DL, {45000.25, 45001.0}), scalar(I, 0), scalar(I, 1)});
    CKXPCustomData *r = call.run(dates.obj);
    ASSERT_EQ(r->dataType(), DL);
    EXPECT_DOUBLE_EQ(dynamic_cast<IKXPListData *>(r)->floatValues(0), 45000.25);
}

TEST(KXPListFuncsTest, GetListItemReadsOneItem)
{
    struct ItemCase {
        const char *label;
        Maker make;
        Arg list;
        int32_t index;
        QVariant expected; // null: a null result
    };
    // The 64-bit items lie beyond 2 to the power of 53, where a double can no longer tell
    // neighbouring whole numbers apart, so they show that items are read in their own type. A null
    // item gives a null result; it is neither an error nor a zero.
    const ItemCase cases[] = {
        {"first", make<CKXPGetListItemIFuncFactory>, list(IL, {7, 8, 9}), 0, 7},
        {"last", make<CKXPGetListItemIFuncFactory>, list(IL, {7, 8, 9}), 2, 9},
        {"null item", make<CKXPGetListItemIFuncFactory>, list(IL, {7, N}), 1, N},
        {"Int64", make<CKXPGetListItemInt64FuncFactory>, list(I64L, {qint64(-9007199254740993LL)}), 0,
         qint64(-9007199254740993LL)},
        {"UInt64", make<CKXPGetListItemUInt64FuncFactory>, list(U64L, {quint64(ULLONG_MAX)}), 0, quint64(ULLONG_MAX)},
        {"Float", make<CKXPGetListItemFFuncFactory>, list(FL, {0.5, -2.75}), 1, -2.75},
        {"DateTime", make<CKXPGetListItemDFuncFactory>, list(DL, {45000.75}), 0, 45000.75},
        {"String", make<CKXPGetListItemSFuncFactory>, list(SL, {"x", "y"}), 1, "y"},
        {"null String", make<CKXPGetListItemSFuncFactory>, list(SL, {"x", N}), 1, N},
        {"Boolean", make<CKXPGetListItemBFuncFactory>, list(BL, {false, true}), 1, true},
    };
    for (const ItemCase &c : cases) {
        SCOPED_TRACE(c.label);
        Fn f(c.make());
        // The index takes a type that the member accepts without conversion: the Int64 and UInt64
        // members get one of their own type, the others an Integer.
        const uint8_t indexType = f.obj->resultDataType() == I64 ? I64 : f.obj->resultDataType() == U64 ? U64 : I;
        Call call({c.list, scalar(indexType, c.index)});
        CKXPCustomData *r = call.run(f.obj);
        EXPECT_EQ(r->dataType(), f.obj->resultDataType());
        // Fatal, so a result that is null by mistake is reported here and its value is not
        // compared afterwards.
        ASSERT_EQ(r->isNull(), c.expected.isNull());
        // For a null result only the type and the null flag are checked, since there is no value
        // to compare.
        if (!c.expected.isNull())
            EXPECT_EQ(r->asVariant(), c.expected);
    }
}

// An index outside the list is an error here, and a negative one does not count from the end.
TEST(KXPListFuncsTest, GetListItemRejectsIndexesOutsideTheList)
{
    struct BadIndex {
        Arg list;
        int32_t index;
    };
    // Index 3 is one past the last of three items. Index 0 fails too where there is no item at
    // all: in an empty list, and for an operand of the null type, which is treated like an empty
    // list.
    const BadIndex cases[] = {
        {list(IL, {7, 8, 9}), 3}, {list(IL, {7, 8, 9}), -1}, {list(IL, {}), 0}, {nullOf(edtNull), 0}};
    Fn f(make<CKXPGetListItemIFuncFactory>());
    for (const BadIndex &c : cases) {
        SCOPED_TRACE(c.index);
        Call call({c.list, scalar(I, c.index)});
        try {
            call.run(f.obj);
            ADD_FAILURE() << "no error";
        } catch (const KXPException &e) {
            // The backslash only spells a question mark, so the message holds two of them before
            // the bracket, followed by the index as it was given.
            EXPECT_EQ(e.message(), QStringLiteral("List of index values ?\?[%1] invalid").arg(c.index));
            EXPECT_EQ(e.code(), -1);
        }
    }
}

// The second operand is either a scalar, which removes the items that match it, or a list used as
// a set, which removes the items that match one of its own. The order of the remaining items is
// kept.
TEST(KXPListFuncsTest, RemoveListItemDropsValuesOrSets)
{
    // Nulls are read as values: a null Integer item is 0, so removing 0 drops it, and removing 5
    // writes it back as a real 0, giving "1,0,2". Floats follow two rules. Against a scalar they
    // match within 1e-12, so 0.1 + 0.2 matches 0.3 and 0.3 + 1e-9 does not; against a set they
    // match by text, in which 0.30000000000000004 and 0.3 are the same. A null Boolean item reads
    // as False, yet a null inside a Boolean set removes nothing.
    runCases({
        {"text value", make<CKXPRemoveListItemSFuncFactory>, {list(SL, {"a", "b", "c"}), scalar(S, "a")}, "b,c"},
        {"case-sensitive", make<CKXPRemoveListItemSFuncFactory>, {list(SL, {"a", "A"}), scalar(S, "a")}, "A"},
        {"text set", make<CKXPRemoveListItemSFuncFactory>, {list(SL, {"a", "b", "c"}), list(SL, {"c", "a"})}, "b"},
        {"every occurrence", make<CKXPRemoveListItemIFuncFactory>, {list(IL, {1, 2, 1, 3}), scalar(I, 1)}, "2,3"},
        {"integer set", make<CKXPRemoveListItemIFuncFactory>, {list(IL, {1, 2, 3}), list(IL, {3, 1})}, "2"},
        {"null source item is 0 and dropped", make<CKXPRemoveListItemIFuncFactory>,
         {list(IL, {1, N, 2}), scalar(I, 0)}, "1,2"},
        {"null source item is kept as 0", make<CKXPRemoveListItemIFuncFactory>, {list(IL, {1, N, 2}), scalar(I, 5)},
         "1,0,2"},
        {"null item of the set is 0", make<CKXPRemoveListItemIFuncFactory>, {list(IL, {0, 4}), list(IL, {N})}, "4"},
        {"empty set keeps all", make<CKXPRemoveListItemIFuncFactory>, {list(IL, {1, 2}), list(IL, {})}, "1,2"},
        {"all removed", make<CKXPRemoveListItemIFuncFactory>, {list(IL, {1, 1}), scalar(I, 1)}, ""},
        {"Int64 set exact", make<CKXPRemoveListItemInt64FuncFactory>,
         {list(I64L, {qint64(9007199254740992LL), qint64(9007199254740993LL)}),
          list(I64L, {qint64(9007199254740993LL)})},
         "9007199254740992"},
        {"UInt64 value exact", make<CKXPRemoveListItemUInt64FuncFactory>,
         {list(U64L, {quint64(ULLONG_MAX), quint64(ULLONG_MAX - 1)}), scalar(U64, quint64(ULLONG_MAX))},
         "18446744073709551614"},
        {"float value within 1e-12", make<CKXPRemoveListItemFFuncFactory>, {list(FL, {0.1 + 0.2, 1.0}), scalar(F, 0.3)},
         "1"},
        {"float value beyond 1e-12", make<CKXPRemoveListItemFFuncFactory>, {list(FL, {0.3 + 1e-9}), scalar(F, 0.3)},
         "0.300000001"},
        {"float set by text", make<CKXPRemoveListItemFFuncFactory>,
         {list(FL, {0.30000000000000004, 0.5}), list(FL, {0.3})}, "0.5"},
        {"Boolean value", make<CKXPRemoveListItemBFuncFactory>, {list(BL, {true, false, true}), scalar(B, true)},
         "False"},
        {"Boolean set ignores its nulls", make<CKXPRemoveListItemBFuncFactory>,
         {list(BL, {true, N, false}), list(BL, {N})}, "True,False,False"},
        {"Boolean set", make<CKXPRemoveListItemBFuncFactory>, {list(BL, {true, N, false}), list(BL, {false})},
         "True"},
    });

    Fn dates(make<CKXPRemoveListItemDFuncFactory>());
    // Removing day 45000 leaves only 45001.5, which also shows that the time of day of the
    // remaining date is kept.
    Call call({list(DL, {45000.0, 45001.5}), scalar(D, 45000.0)});
    CKXPCustomData *r = call.run(dates.obj);
    ASSERT_EQ(r->dataType(), DL);
    // Checked before item 0 is read, since an empty result would have no such item.
    ASSERT_EQ(dynamic_cast<IKXPListData *>(r)->count(), 1);
    EXPECT_DOUBLE_EQ(dynamic_cast<IKXPListData *>(r)->floatValues(0), 45001.5);
}

TEST(KXPListFuncsTest, AbsListTakesMagnitudes)
{
    // The smallest Integer has no positive counterpart, because 2147483648 is one above the
    // largest, so it is returned unchanged; the same holds for the smallest Int64. Null items stay
    // null and are not turned into 0, unlike in RemoveListItem.
    runCases({
        {"integers", make<CKXPAbsListIFuncFactory>, {list(IL, {-1, -2, 3})}, "1,2,3"},
        {"smallest Integer stays", make<CKXPAbsListIFuncFactory>, {list(IL, {INT_MIN, N})}, "-2147483648,null"},
        {"smallest Int64 stays", make<CKXPAbsListInt64FuncFactory>, {list(I64L, {qint64(LLONG_MIN), qint64(-5)})},
         "-9223372036854775808,5"},
        {"UInt64 unchanged", make<CKXPAbsListUInt64FuncFactory>, {list(U64L, {quint64(ULLONG_MAX)})},
         "18446744073709551615"},
        {"floats", make<CKXPAbsListFFuncFactory>, {list(FL, {N, -3.5})}, "null,3.5"},
        {"empty", make<CKXPAbsListIFuncFactory>, {list(IL, {})}, ""},
    });
}

// A function object keeps its result between evaluations, so a second run has to start from an
// empty list again. Without that, List over the same operands would give "1,2,3,1,2,3".
TEST(KXPListFuncsTest, RepeatedEvaluationRefillsTheResult)
{
    const RunCase cases[] = {
        {"List", make<CKXPListIFuncFactory>, {scalar(I, 1), list(IL, {2, 3})}, "1,2,3"},
        {"SubList", make<CKXPSubListIFuncFactory>, {list(IL, {1, 2, 3}), scalar(I, 1), scalar(I, 5)}, "2,3"},
        {"RemoveListItem", make<CKXPRemoveListItemIFuncFactory>, {list(IL, {1, 2, 3}), scalar(I, 2)}, "1,3"},
        {"AbsList", make<CKXPAbsListIFuncFactory>, {list(IL, {-1})}, "1"},
        {"To", make<CKXPToOperatorFactory>, {scalar(I, 1), scalar(I, 2)}, "1,2"},
    };
    for (const RunCase &c : cases) {
        SCOPED_TRACE(c.label);
        Fn f(c.make());
        Call call(c.args);
        // The first run only fills the result; the check is on the second one, made with the same
        // function object and the same operands.
        call.run(f.obj);
        EXPECT_EQ(itemsText(call.run(f.obj)), c.items);
    }
}

// Tests the choice between members that share a name, which the grades of a single member cannot
// show. The result type identifies the member that was chosen.
TEST(KXPListFuncsTest, EngineChoosesTheFittingMember)
{
    struct LookupCase {
        const char *name;
        std::vector<Arg> args;
        uint8_t result;
    };
    // Names are matched without regard to case. One Float among the operands is enough to select
    // the Float list, because the Integer member refuses it and the Float member can convert the
    // Integer. For the 64-bit lists the exact match wins over a conversion, so items beyond 32
    // bits stay whole.
    const LookupCase cases[] = {
        {"LIST", {scalar(I, 1), scalar(I, 2)}, IL},
        {"list", {scalar(I, 1), scalar(F, 2.5)}, FL},
        {"List", {scalar(S, "a"), list(SL, {"b"})}, SL},
        {"GetListItem", {list(I64L, {qint64(1)}), scalar(I64, 0)}, I64},
        // An Integer index fits the Int64 member as it is read; the Integer member would only
        // take the list by conversion.
        {"getlistitem", {list(I64L, {qint64(1)}), scalar(I, 0)}, I64},
        {"GetListItem", {list(U64L, {quint64(1)}), scalar(I, 0)}, U64},
        {"SubList", {list(I64L, {qint64(1)}), scalar(I, 0), scalar(I, 1)}, I64L},
        {"SubList", {list(DL, {1.0}), scalar(I, 0), scalar(I, 1)}, DL},
        {"RemoveListItem", {list(BL, {true}), scalar(B, true)}, BL},
        {"AbsList", {list(U64L, {quint64(1)})}, U64L},
    };
    // The function centre comes with a reference that is given back after the loop; the same goes
    // for each function found inside it.
    IKXPFunctionCenter *centre = engine()->functionCenter();
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(c.name);
        Call call(c.args);
        IKXPFunction *f = centre->findFunction(QString::fromLatin1(c.name), int32_t(c.args.size()), call.params());
        // Fatal, because the lines below use the function. A null here means that no member
        // accepted the operands.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->resultDataType(), c.result);
        f->Release();
    }
    centre->Release();
}

// The text of an expression's value: a list's items ("null" for a null one), a scalar's text,
// a date as its day number; or the message it raised.
QString evaluatedText(const char *text)
{
    // A new parser for each text, so no expression or result is left over from the one before; the
    // engine and its registered functions are shared.
    CKXPParser *parser = engine()->createParserObj();
    parser->AddRef();
    QString out;
    try {
        // Inside the try block because a call that no member accepts raises its error as an
        // exception, as does a failing evaluation; both end up as text that a test can compare.
        parser->setExpression(QString::fromUtf8(text), nullptr, nullptr, nullptr, nullptr, nullptr);
        parser->evaluate(nullptr, nullptr, nullptr);
        CKXPCustomData *value = parser->resultObj();
        const uint8_t type = value->dataType();
        // The cast decides the form of the text: a value that offers the list interface is written
        // item by item, anything else as one scalar.
        if (auto *list = dynamic_cast<IKXPListData *>(value)) {
            QStringList items;
            for (int32_t i = 0; i < list->count(); ++i)
                items << (list->nullValues(i)           ? QStringLiteral("null")
                          : type == edtDateTimeList ? QString::number(list->floatValues(i))
                                                    : list->stringValues(i));
            out = items.join(QLatin1Char(','));
        } else {
            // QString::number writes six significant digits by default, which is enough for day
            // numbers such as 45351 but would cut off a time of day.
            out = type == edtDateTime ? QString::number(value->asFloat()) : value->asString();
        }
        // The type number goes in front, so that equal items in lists of different types give
        // different texts: "20:1" is an Integer list and "27:1" an Int64 one. The value is
        // inserted last, so a percent sign in it is not taken for a place marker.
        out = QStringLiteral("%1:%2").arg(type).arg(out);
    } catch (const KVNException &e) {
        // A message stands alone without a type number, which keeps it apart from a value.
        out = e.message();
    }
    // Reached after a value as well as after a caught error, so the parser is given back either
    // way. The text was copied into out before this point, since the result object belongs to the
    // parser.
    parser->Release();
    return out;
}

} // namespace

// Every list function over lists of each element type, with Integer and Int64 indexes. The
// 64-bit lists hold items beyond 32 bits; their members take Integer indexes, and where an
// Integer member still takes such a list an item it cannot hold is refused, not wrapped.
TEST(ListFunctionsOverInt64, EveryFunctionOverEachElementType)
{
    // Both are complete messages: this one for a call that no member accepts, the next for an item
    // that the chosen list type cannot hold, such as -1 in a UInt64 list.
    const QString noMember = QStringLiteral("Function [GetListItem] parameter does not match");
    const QString overflow = QStringLiteral("The results overflow");
    // Reading a row: "27:-3,7" is an Int64 list with the items -3 and 7, and "17:7" a single
    // Int64. The literal 5000000000 does not fit 32 bits and is an Int64 by itself, so
    // List(5000000000, -3) is already an Int64 list, while List(4, -2, 7) stays an Integer one.
    // Inner lists are built first, and their type takes part in choosing the outer function.
    const struct {
        const char *text;
        QString expected; // "type:value" or a message
    } cases[] = {
        // Int64 lists (27; items 17), through every list function.
        {"GetListItem(List(5000000000, -3, Int64(7)), 0)", "17:5000000000"},
        {"GetListItem(List(5000000000, -3, Int64(7)), 2)", "17:7"},
        {"GetListItem(List(5000000000, -3, Int64(7)), Int64(1))", "17:-3"},
        {"GetListItem(List(5000000000, -3, Int64(7)), 3)", "List of index values ??[3] invalid"},
        {"GetListItem(List(Int64(4), Int64(-2)), 1)", "17:-2"},
        {"SubList(List(5000000000, -3, Int64(7)), 1, 5)", "27:-3,7"},
        {"SubList(List(5000000000, -3, Int64(7)), Int64(0), Int64(1))", "27:5000000000"},
        {"SubList(List(5000000000, -3, Int64(7)), 0, Int64(2))", "27:5000000000,-3"},
        {"AbsList(List(5000000000, -3, Int64(7)))", "27:5000000000,3,7"},
        {"SortList(List(5000000000, -3, Int64(7)), True)", "27:-3,7,5000000000"},
        {"IsUnique(List(5000000000, -3, Int64(7)))", "13:True"},
        {"Distinct(List(5000000000, Int64(7), Int64(7)))", "27:5000000000,7"},
        {"RemoveListItem(List(5000000000, -3, Int64(7)), Int64(-3))", "27:5000000000,7"},
        {"List(List(5000000000, -3), Int64(1))", "27:5000000000,-3,1"},
        // An Integer item, scalar or list beside them is read as an Int64: the list keeps its
        // items, whatever their size, and every function takes the list so built.
        {"RemoveListItem(List(Int64(4), Int64(-2)), 4)", "27:-2"},
        {"RemoveListItem(List(5000000000, -3), -3)", "27:5000000000"},
        {"RemoveListItem(List(5000000000, -3, 7), List(7, -3))", "27:5000000000"},
        {"RemoveListItem(List(Int64(4), Int64(-2)), List(4))", "27:-2"},
        {"List(List(Int64(4), Int64(-2)), 1)", "27:4,-2,1"},
        {"List(List(-3, 5000000000), 1)", "27:-3,5000000000,1"},
        {"List(1, List(5000000000))", "27:1,5000000000"},
        {"List(List(1, 2), List(5000000000))", "27:1,2,5000000000"},
        {"List(List(1), Int64(2))", "27:1,2"},
        {"GetListItem(List(List(5000000000), 1), 0)", "17:5000000000"},
        {"SubList(List(List(5000000000), 1), 1, 1)", "27:1"},
        {"AbsList(List(List(5000000000), -3))", "27:5000000000,3"},
        {"SortList(List(List(5000000000), -3), True)", "27:-3,5000000000"},
        {"IsUnique(List(List(5000000000), -3, -3))", "13:False"},
        {"Distinct(List(List(5000000000), 7, 7))", "27:5000000000,7"},
        {"Distinct(List(List(5000000000), 7, 7), False)", "27:5000000000,7"},
        // Integers alone keep the Integer list.
        {"List(List(1, 2), 3)", "20:1,2,3"},
        {"RemoveListItem(List(1, 2), List(2))", "20:1"},
        // UInt64 lists (71; items 70): an Integer index fits, an Int64 one no member.
        {"GetListItem(List(UInt64(5000000000), UInt64(3)), 0)", "70:5000000000"},
        {"GetListItem(List(UInt64(5000000000), UInt64(3)), UInt64(1))", "70:3"},
        {"GetListItem(List(UInt64(5000000000), UInt64(3)), Int64(1))", noMember},
        {"SubList(List(UInt64(5000000000), UInt64(3)), 1, 1)", "71:3"},
        {"SortList(List(UInt64(5000000000), UInt64(3)), True)", "71:3,5000000000"},
        {"RemoveListItem(List(UInt64(5000000000), UInt64(3)), UInt64(3))", "71:5000000000"},
        // An Integer beside them is read as a UInt64, a negative one has no such value: as an
        // item it is out of range, to be removed it matches nothing.
        {"RemoveListItem(List(UInt64(5000000000), UInt64(3)), 3)", "71:5000000000"},
        {"RemoveListItem(List(UInt64(4), UInt64(2)), List(4))", "71:2"},
        {"RemoveListItem(List(UInt64(18446744073709551615), UInt64(3)), -1)", "71:18446744073709551615,3"},
        {"RemoveListItem(List(UInt64(18446744073709551615), UInt64(3)), List(-1, 3))", "71:18446744073709551615"},
        {"List(UInt64(5000000000), 1)", "71:5000000000,1"},
        {"List(List(UInt64(5000000000)), 3)", "71:5000000000,3"},
        {"List(List(UInt64(5)), -1)", overflow},
        {"SortList(List(List(UInt64(5000000000)), 3), True)", "71:3,5000000000"},
        {"Distinct(List(List(UInt64(5000000000)), 3, 3))", "71:5000000000,3"},
        // Integer lists (20): Integer indexes; an Int64 index fits no member.
        {"GetListItem(List(4, -2, 7), 0)", "10:4"},
        {"GetListItem(List(4, -2, 7), Int64(1))", noMember},
        {"SubList(List(4, -2, 7), 1, 5)", "20:-2,7"},
        {"RemoveListItem(List(4, -2, 7), 4)", "20:-2,7"},
        {"AbsList(List(4, -2, 7))", "20:4,2,7"},
        {"SortList(List(4, -2, 7), False)", "20:7,4,-2"},
        // Float, String, Boolean and DateTime lists (21, 22, 23, 24).
        {"GetListItem(List(2.5, -0.5), 1)", "11:-0.5"},
        {"GetListItem(List(2.5, -0.5), Int64(1))", noMember},
        {"SubList(List(2.5, -0.5), 0, 1)", "21:2.5"},
        {"AbsList(List(2.5, -0.5))", "21:2.5,0.5"},
        {"RemoveListItem(List(2.5, -0.5), 2.5)", "21:-0.5"},
        // The member that takes the list as it is wins over one that converts it.
        {"RemoveListItem(List(2.5, 1.5), EncodeDate(2024, 1, 1))", "21:2.5,1.5"},
        {"GetListItem(List('b', 'a', 'b'), 1)", "12:a"},
        {"GetListItem(List('b', 'a'), Int64(1))", noMember},
        {"SubList(List('b', 'a', 'b'), 1, 2)", "22:a,b"},
        {"SortList(List('b', 'a', 'b'), True)", "22:a,b,b"},
        {"IsUnique(List('b', 'a', 'b'))", "13:False"},
        {"GetListItem(List(True, False), 1)", "13:False"},
        {"GetListItem(List(True, False), Int64(0))", noMember},
        {"SubList(List(True, False), 1, 1)", "23:False"},
        // 2024-01-01 and 2024-02-29 are days 45292 and 45351.
        {"GetListItem(List(EncodeDate(2024, 1, 1), EncodeDate(2024, 2, 29)), 1)", "14:45351"},
        {"GetListItem(List(EncodeDate(2024, 1, 1)), Int64(0))", noMember},
        {"SubList(List(EncodeDate(2024, 1, 1), EncodeDate(2024, 2, 29)), 0, 1)", "24:45292"},
    };
    // A failed row does not stop the loop, and its expression is added to the report, since the
    // rows have no labels.
    for (const auto &c : cases)
        EXPECT_EQ(evaluatedText(c.text), c.expected) << c.text;
}

namespace {
} // namespace

} // namespace kxplistfuncs_test

/*
 * Runs the NullOr functions, in which a null first operand passes the test and a null second one,
 * against a first that has a value, fails it. SetUp declares typed variables, outcome evaluates
 * one text and names its result, and check runs a table of such rows under both ANSI-null
 * settings. Other tests look at further stages: which member class a call binds to, which calls
 * are rejected on parsing, what simplification leaves of a text, and in which order the members
 * are registered.
 */
#include "kxpnullorfuncs.h"
#include "kxpconditionaltestkit.h"
#include "kvnexception.h"
#include <gtest/gtest.h>
#include <string>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpnullorfuncs_test {

using namespace kxpcondtest;

namespace {

class KXPNullOrTest : public ::testing::Test, public Fixture {
protected:
    void SetUp() override
    {
        var("vn", edtInteger, "<null>");
        var("vi", edtInteger, "<invalid>");
        var("v5", edtInteger, "5");
        var("sn", edtString, "<null>");
        var("ln", edtIntegerList, "<null>");
        // d0 is noon of the day used in the list tests below. d1 lies 1e-10 of a day later, about
        // 9 microseconds, and d2 2e-8 of a day, about 1.7 milliseconds: one gap to be ignored by
        // comparisons and one to be noticed.
        var("d0", edtDateTime, "#43831.5");
        var("d1", edtDateTime, "#43831.5000000001");
        var("d2", edtDateTime, "#43831.50000002");
        // 2^63 and -2^63 share one bit pattern, the top bit alone, so the declared type decides
        // which number it is.
        var("top", edtUInt64, "9223372036854775808");
        var("neg", edtInt64, "-9223372036854775808");
        var("f3", edtFloat, "0.3");
    }

    std::string outcome(const char *text)
    {
        // Invalid is tested before null, so a result that is both would read as invalid.
        CKXPCustomData *r = eval(text);
        if (r->isInvalid())
            return "<invalid>";
        if (r->isNull())
            return "<null>";
        return r->asString().toStdString();
    }

    struct Row {
        const char *text;
        const char *result;
    };
    // Every row holds under both ANSI-null settings.
    void check(std::initializer_list<Row> rows)
    {
        for (bool ansi : {false, true}) {
            engine->setAnsiNulls(ansi);
            for (const Row &r : rows) {
                SCOPED_TRACE(std::string(r.text) + (ansi ? " on" : " off"));
                EXPECT_EQ(outcome(r.text), r.result);
            }
        }
    }
};

TEST_F(KXPNullOrTest, NullFirstOperandWinsNullSecondLoses)
{
    // The first operand decides before the second, so two nulls give True. NullOrNotEqual(5, vn)
    // is False just as NullOrEqual(5, vn) is: with a null second operand the two are not
    // opposites. Invalid outranks the null rule, since a null first operand does not hide an
    // invalid second one.
    check({
        {"NullOrEqual(vn, 5)", "True"},
        {"NullOrEqual(5, vn)", "False"},
        {"NullOrEqual(vn, vn)", "True"},
        {"NullOrGreaterThan(vn, vn)", "True"},
        {"NullOrNotEqual(5, vn)", "False"},
        {"NullOrLessEqual(vn, 1)", "True"},
        {"NullOrEqual(sn, 'abc')", "True"},
        {"NullOrEqual('abc', sn)", "False"},
        {"NullOrEqual(vi, 5)", "<invalid>"},
        {"NullOrEqual(vn, vi)", "<invalid>"},
        {"NullOrInList(vi, [1])", "<invalid>"},
    });
    // An invalid first operand must end the call before the second is read. The rows above use the
    // literal 5 and not v5, so they add nothing to its count.
    eval("NullOrEqual(vi, v5)");
    EXPECT_EQ(reads("v5"), 0);
}

TEST_F(KXPNullOrTest, ComparesByOperandType)
{
    // Floats and date-times treat small gaps differently. Float equality accepts a gap of 1e-13
    // and rejects 2e-12, but float ordering is exact, so 1.0000000000001 is both equal to 1.0 and
    // greater than it. Date-time ordering shares the tolerance of equality: d1 equals d0 and is
    // not greater, while d2 is. Strings compare exactly, with case and trailing blanks counted.
    // 3000000000 is above 2147483647, so its rows need more than 32-bit integers.
    check({
        {"NullOrEqual(0.1 + 0.2, f3)", "True"},
        {"NullOrEqual(1.0, 1.000000000002)", "False"},
        {"NullOrNotEqual(1.0, 1.000000000002)", "True"},
        {"NullOrGreaterThan(1.0000000000001, 1.0)", "True"},
        {"NullOrEqual(1.0000000000001, 1.0)", "True"},
        {"NullOrGreaterEqual(1.0, 1.0000000000001)", "False"},
        {"NullOrEqual(d0, d1)", "True"},
        {"NullOrNotEqual(d0, d1)", "False"},
        {"NullOrGreaterThan(d1, d0)", "False"},
        {"NullOrGreaterEqual(d0, d1)", "True"},
        {"NullOrLessEqual(d1, d0)", "True"},
        {"NullOrLessThan(d0, d1)", "False"},
        {"NullOrLessThan(d0, d2)", "True"},
        {"NullOrGreaterThan(d2, d0)", "True"},
        {"NullOrGreaterThan(top, 18446744073709551615)", "False"},
        {"NullOrGreaterThan(top, top)", "False"},
        {"NullOrGreaterEqual(top, top)", "True"},
        {"NullOrLessThan(neg, 3000000000)", "True"},
        {"NullOrGreaterThan(3, 2)", "True"},
        {"NullOrGreaterEqual(2, 3)", "False"},
        {"NullOrLessThan(-1, 0)", "True"},
        {"NullOrLessEqual(3, 3)", "True"},
        {"NullOrEqual('abc', 'ABC')", "False"},
        {"NullOrEqual('abc ', 'abc')", "False"},
        {"NullOrNotEqual('abc', 'ABC')", "True"},
        {"NullOrEqual(False, False)", "True"},
        {"NullOrNotEqual(True, False)", "True"},
        {"NullOrEqual(3000000000, 3000000000)", "True"},
    });
}

TEST_F(KXPNullOrTest, UnsignedAndSignedMembersReadTheSameBitsDifferently)
{
    // Typed variables are used so that both operands have the wanted 64-bit type. Read as
    // unsigned, top is 2^63 and exceeds 1; the same bits in neg, read as signed, are -2^63 and do
    // not. Checking the bound class as well shows that the answer comes from the intended member.
    var("one", edtUInt64, "1");
    var("one64", edtInt64, "1");
    EXPECT_EQ(typeid(*boundFunction("NullOrGreaterThan(top, one)")), typeid(CKXPNullOrGreaterThanUInt64Func));
    EXPECT_EQ(outcome("NullOrGreaterThan(top, one)"), "True");
    EXPECT_EQ(typeid(*boundFunction("NullOrGreaterThan(neg, one64)")), typeid(CKXPNullOrGreaterThanInt64Func));
    EXPECT_EQ(outcome("NullOrGreaterThan(neg, one64)"), "False");
}

TEST_F(KXPNullOrTest, MembershipOfListsAndItems)
{
    var("ls", edtStringList, "<null>");
    // The null rule follows position, not role: for the InList pair the first operand is the item,
    // for the Include pair it is the list. A null list therefore makes both NullOrInclude and
    // NullOrNotInclude True, yet makes NullOrNotInList(4, ln) False. Items match differently from
    // NullOrEqual: strings ignore case here, and d1 does not match d0's time although NullOrEqual
    // calls them equal.
    check({
        {"NullOrInList(vn, [1, 2])", "True"},
        {"NullOrInList(3, ln)", "False"},
        {"NullOrInList(2, [1, 2, 3])", "True"},
        {"NullOrNotInList(2, [1, 2, 3])", "False"},
        {"NullOrNotInList(4, [1, 2, 3])", "True"},
        {"NullOrNotInList(4, ln)", "False"},
        {"NullOrInclude(ln, 1)", "True"},
        {"NullOrNotInclude(ln, 1)", "True"},
        {"NullOrInclude([1, 2, 3], vn)", "False"},
        {"NullOrInclude([1, 2, 3], 1)", "True"},
        {"NullOrNotInclude([1, 2, 3], 1)", "False"},
        {"NullOrInList('abc', ['x', 'ABC'])", "True"},
        // Float items match exactly: 0.1 + 0.2 is the figure 0.3, a double a unit above is not.
        {"NullOrInList(0.1 + 0.2, [0.3, 1.5])", "True"},
        {"NullOrInList(0.30000000000000004, [0.3, 1.5])", "False"},
        {"NullOrInList(1, [1.0, 2.5])", "True"},
        {"NullOrInList(5, [Null, 6])", "False"},
        {"NullOrInList(False, [True, False])", "True"},
        {"NullOrInList(False, [True])", "False"},
        {"NullOrInList(3000000000, [3000000000, 1])", "True"},
        {"NullOrInList(d0, [\"2020-1-1 12:00:00\"])", "True"},
        {"NullOrInList(d1, [\"2020-1-1 12:00:00\"])", "False"},
        {"NullOrInList(sn, ls)", "True"},
    });
}

TEST_F(KXPNullOrTest, SubstringTests)
{
    // The two functions take their operands in opposite order: NullOrIsSubStr has the part first,
    // NullOrContainText the whole text. So 'ab' and 'TABLE' must be swapped between them, and a
    // null passes as the part in one and as the whole in the other. Case is ignored.
    check({
        {"NullOrIsSubStr('ab', 'TABLE')", "True"},
        {"NullOrIsSubStr('abc', 'ab')", "False"},
        {"NullOrIsSubStr(sn, 'x')", "True"},
        {"NullOrIsSubStr('a', sn)", "False"},
        {"NullOrContainText('TABLE', 'ab')", "True"},
        {"NullOrContainText(sn, 'x')", "True"},
        {"NullOrContainText('x', sn)", "False"},
        {"NullOrContainText('ab', 'TABLE')", "False"},
    });
}

TEST_F(KXPNullOrTest, FamilyClassesAnswerNoCall)
{
    // These fail on parsing, before any evaluation. The ordering families register no boolean or
    // string member, the list families need a list of a fitting item type on the proper side, and
    // one or three operands fit no NullOrEqual member.
    for (const char *text : {"NullOrInList(1, 1)", "NullOrInclude(1, [1])", "NullOrGreaterThan(True, False)",
                             "NullOrLessThan('a', 'b')", "NullOrEqual(1)", "NullOrEqual(1, 2, 3)",
                             "NullOrIsSubStr(1, 'a')", "NullOrInList(1, ['a'])"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parse(text), KVNException);
    }
    // The family class is registered beside its typed members but matches no operands, so a call
    // cannot bind to it. It still reports the shared name and result type.
    CKXPNullOrInListFunc family;
    EXPECT_EQ(family.matchParam(0, nullptr), int32_t(dmtNone));
    EXPECT_EQ(family.name(), QStringLiteral("NullOrInList"));
    EXPECT_EQ(family.resultDataType(), edtBoolean);
    EXPECT_TRUE(family.paramProposal().isEmpty());
}

TEST_F(KXPNullOrTest, SimplificationFoldsANullLimitToTrue)
{
    // Here result is the text left after simplification, not a value. A literal Null in front
    // folds the call to True although the second operand is a variable; NullOrContainText is the
    // exception and stays as written. With a first operand that is not null, a variable keeps the
    // call whole, while constants on both sides fold to the computed answer.
    const Row rows[] = {
        {"NullOrEqual(Null, v5)", "True"},
        {"NullOrGreaterEqual(Null, v5)", "True"},
        {"NullOrInList(Null, ln)", "True"},
        {"NullOrInclude(Null, v5)", "True"},
        {"NullOrIsSubStr(Null, sn)", "True"},
        {"NullOrContainText(Null, sn)", "NullOrContainText(Null, sn)"},
        {"NullOrEqual(1, v5)", "NullOrEqual(1, v5)"},
        {"NullOrEqual(Null, 5)", "True"},
        {"NullOrEqual(5, 5)", "True"},
        {"NullOrEqual(5, NullInteger)", "False"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(optimized(r.text).toStdString(), r.result);
    }
}

TEST_F(KXPNullOrTest, RegistersEveryMemberInOrder)
{
// A macro, because typeid takes a class name, which no function argument can carry. It is
// undefined after the table so that so short a name does not leak into later code.
#define T(Class) &typeid(Class)
    using Types = std::vector<const std::type_info *>;
    // Order counts, and it differs between families: NullOrEqual starts with the integer member,
    // NullOrNotEqual with the boolean one. In the four list families the class that matches
    // nothing comes first. A new member has to be entered at its exact place of registration.
    const std::pair<const char *, Types> families[] = {
        {"NullOrEqual",
         {T(CKXPNullOrEqualIFunc), T(CKXPNullOrEqualInt64Func), T(CKXPNullOrEqualUInt64Func), T(CKXPNullOrEqualBFunc),
          T(CKXPNullOrEqualFFunc), T(CKXPNullOrEqualDFunc), T(CKXPNullOrEqualSFunc)}},
        {"NullOrNotEqual",
         {T(CKXPNullOrNotEqualBFunc), T(CKXPNullOrNotEqualDFunc), T(CKXPNullOrNotEqualFFunc),
          T(CKXPNullOrNotEqualIFunc), T(CKXPNullOrNotEqualInt64Func), T(CKXPNullOrNotEqualUInt64Func),
          T(CKXPNullOrNotEqualSFunc)}},
        {"NullOrGreaterThan",
         {T(CKXPNullOrGreaterThanIFunc), T(CKXPNullOrGreaterThanInt64Func), T(CKXPNullOrGreaterThanUInt64Func),
          T(CKXPNullOrGreaterThanFFunc), T(CKXPNullOrGreaterThanDFunc)}},
        {"NullOrGreaterEqual",
         {T(CKXPNullOrGreaterEqualDFunc), T(CKXPNullOrGreaterEqualFFunc), T(CKXPNullOrGreaterEqualIFunc),
          T(CKXPNullOrGreaterEqualInt64Func), T(CKXPNullOrGreaterEqualUInt64Func)}},
        {"NullOrLessThan",
         {T(CKXPNullOrLessThanDFunc), T(CKXPNullOrLessThanFFunc), T(CKXPNullOrLessThanIFunc),
          T(CKXPNullOrLessThanInt64Func), T(CKXPNullOrLessThanUInt64Func)}},
        {"NullOrLessEqual",
         {T(CKXPNullOrLessEqualDFunc), T(CKXPNullOrLessEqualFFunc), T(CKXPNullOrLessEqualIFunc),
          T(CKXPNullOrLessEqualInt64Func), T(CKXPNullOrLessEqualUInt64Func)}},
        {"NullOrInList",
         {T(CKXPNullOrInListFunc), T(CKXPNullOrInListIFunc), T(CKXPNullOrInListInt64Func),
          T(CKXPNullOrInListUInt64Func), T(CKXPNullOrInListBFunc), T(CKXPNullOrInListFFunc),
          T(CKXPNullOrInListSFunc), T(CKXPNullOrInListDFunc)}},
        {"NullOrNotInList",
         {T(CKXPNullOrNotInListFunc), T(CKXPNullOrNotInListBFunc), T(CKXPNullOrNotInListDFunc),
          T(CKXPNullOrNotInListFFunc), T(CKXPNullOrNotInListIFunc), T(CKXPNullOrNotInListInt64Func),
          T(CKXPNullOrNotInListUInt64Func), T(CKXPNullOrNotInListSFunc)}},
        {"NullOrInclude",
         {T(CKXPNullOrIncludeFunc), T(CKXPNullOrIncludeBFunc), T(CKXPNullOrIncludeDFunc), T(CKXPNullOrIncludeFFunc),
          T(CKXPNullOrIncludeIFunc), T(CKXPNullOrIncludeInt64Func), T(CKXPNullOrIncludeUInt64Func),
          T(CKXPNullOrIncludeSFunc)}},
        {"NullOrNotInclude",
         {T(CKXPNullOrNotIncludeFunc), T(CKXPNullOrNotIncludeBFunc), T(CKXPNullOrNotIncludeDFunc),
          T(CKXPNullOrNotIncludeFFunc), T(CKXPNullOrNotIncludeIFunc), T(CKXPNullOrNotIncludeInt64Func),
          T(CKXPNullOrNotIncludeUInt64Func), T(CKXPNullOrNotIncludeSFunc)}},
        {"NullOrIsSubStr", {T(CKXPNullOrIsSubStrFunc)}},
        {"NullOrContainText", {T(CKXPNullOrContainTextFunc)}},
    };
#undef T
    for (const auto &f : families) {
        SCOPED_TRACE(f.first);
        // Vectors compare by length and position, so a missing, extra or moved member fails its
        // family.
        EXPECT_EQ(registered({f.first}), f.second);
    }
}

} // namespace

} // namespace kxpnullorfuncs_test

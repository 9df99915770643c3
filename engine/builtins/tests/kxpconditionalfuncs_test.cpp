/*
 * Checks the functions that choose among their arguments (IIF, Case, Coalesce) and the two
 * substring tests. Variables count their reads, which lets the tests prove which arguments were
 * evaluated and which were skipped. Further tests cover the class bound for given argument types,
 * direct calls with wrong counts, constant simplification and the registration order. Most go
 * through the fixture: define variables, parse or evaluate a text, then compare the bound class or
 * the outcome as text.
 */
#include "kxpconditionalfuncs.h"
#include "kxpconditionaltestkit.h"
#include "kvnexception.h"
#include "kxplistdata.h"
#include "kxpdatatypecenter.h"
#include "kxpnode.h"
#include <gtest/gtest.h>
#include <string>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpconditionalfuncs_test {

using namespace kxpcondtest;

namespace {

// Fixture supplies the engine, parser, host and variables, while the base from GoogleTest supplies
// the test life cycle.
class KXPConditionalTest : public ::testing::Test, public Fixture {
protected:
    void SetUp() override
    {
        // Values are given as text, with "<null>" and "<invalid>" as markers. Variables are used
        // instead of literals wherever a test must know whether an argument was read.
        var("bt", edtBoolean, "True");
        var("bf", edtBoolean, "False");
        var("bn", edtBoolean, "<null>");
        var("bi", edtBoolean, "<invalid>");
        var("va", edtInteger, "10");
        var("vb", edtInteger, "20");
        var("vz", edtInteger, "99");
        var("m2", edtInteger, "2");
        var("vn", edtInteger, "<null>");
        var("vi", edtInteger, "<invalid>");
        var("sn", edtString, "<null>");
    }

    // "<null>", "<invalid>" or the result text.
    std::string outcome(const char *text)
    {
        // The invalid flag is looked at before the null flag, and the text is taken only when
        // neither is set.
        CKXPCustomData *r = eval(text);
        if (r->isInvalid())
            return "<invalid>";
        if (r->isNull())
            return "<null>";
        return r->asString().toStdString();
    }

    // Runs each case under both ANSI-null settings; unread lists the variables that must not
    // have been evaluated.
    struct LazyCase {
        const char *text;
        // Expected outcome with ANSI nulls off; "on" holds the one with them on.
        const char *off;
        const char *on;
        std::vector<const char *> unread;
    };
    void checkLazy(const std::vector<LazyCase> &cases)
    {
        for (bool ansi : {false, true}) {
            engine->setAnsiNulls(ansi);
            for (const LazyCase &c : cases) {
                SCOPED_TRACE(std::string(c.text) + (ansi ? " on" : " off"));
                EXPECT_EQ(outcome(c.text), ansi ? c.on : c.off);
                // Must directly follow the evaluation it judges. A variable listed here may have
                // been read by an earlier case, so the counts have to start afresh with each
                // evaluation.
                for (const char *name : c.unread)
                    EXPECT_EQ(reads(name), 0) << name;
            }
        }
    }
};

TEST_F(KXPConditionalTest, IIFEvaluatesOnlyWhatItChooses)
{
    // Arguments are condition and value pairs followed by a final else value. In "IIF(bf, va, bi,
    // vb, vz)" the false condition skips va, then the invalid one ends the call before vb or vz is
    // read. A null condition counts as false under both settings, and an invalid value matters
    // only when it is chosen.
    checkLazy({
        {"IIF(bt, va, vb)", "10", "10", {"vb"}},
        {"IIF(bf, va, vb)", "20", "20", {"va"}},
        {"IIF(bf, va, bt, vb, vz)", "20", "20", {"va", "vz"}},
        {"IIF(bt, va, bi, vb, vz)", "10", "10", {"bi", "vb", "vz"}},
        {"IIF(bf, va, bi, vb, vz)", "<invalid>", "<invalid>", {"va", "vb", "vz"}},
        {"IIF(bn, va, vb)", "20", "20", {"va"}},
        {"IIF(bi, va, vb)", "<invalid>", "<invalid>", {"va", "vb"}},
        {"IIF(bt, vn, vb)", "<null>", "<null>", {"vb"}},
        {"IIF(bt, va, vn)", "10", "10", {"vn"}},
        {"IIF(bt, va, vi)", "10", "10", {"vi"}},
        {"IIF(bf, va, vi)", "<invalid>", "<invalid>", {"va"}},
        {"IIF(bf, va, bf, vb, vn)", "<null>", "<null>", {"va", "vb"}},
    });
}

TEST_F(KXPConditionalTest, IIFPicksTheMemberByValueTypes)
{
    struct Row {
        const char *text;
        const std::type_info &member;
        const char *result;
    };
    // All value arguments take part in the choice, not just the one returned: "IIF(bt, 1, 2.5)"
    // binds the F member although it yields 1. 3000000000 exceeds the 32-bit maximum of 2147483647
    // and leads to Int64. Two nulls fit anything and take the first registered member.
    const Row rows[] = {
        {"IIF(bt, 1, 2)", typeid(CKXPIIFIFunc), "1"},
        {"IIF(bf, 1, 2.5)", typeid(CKXPIIFFFunc), "2.5"},
        {"IIF(bt, 1, 2.5)", typeid(CKXPIIFFFunc), "1"},
        {"IIF(bt, va, 3000000000)", typeid(CKXPIIFInt64Func), "10"},
        {"IIF(bt, 18446744073709551615, 18446744073709551615)", typeid(CKXPIIFUInt64Func), "18446744073709551615"},
        {"IIF(bf, \"2020-1-2 03:04:05\", \"2021-3-4 05:06:07\")", typeid(CKXPIIFDFunc), "2021-03-04 05:06:07"},
        {"IIF(bt, 1.5, \"2020-1-2 00:00:00\")", typeid(CKXPIIFFFunc), "1.5"},
        {"IIF(bt, 'abc', 'd')", typeid(CKXPIIFSFunc), "abc"},
        {"IIF(bf, True, False)", typeid(CKXPIIFBFunc), "False"},
        {"IIF(bt, Null, Null)", typeid(CKXPIIFIFunc), "<null>"},
        {"IIF(bt, [1, 2], [3])", typeid(CKXPIIFListIFunc), "1, 2"},
        {"IIF(bf, ['a'], ['b', 'c'])", typeid(CKXPIIFListSFunc), "'b', 'c'"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        CKXPCustomFunction *f = boundFunction(r.text);
        // An ASSERT, because typeid of a dereferenced null pointer throws std::bad_typeid. With a
        // valid pointer it names the actual class, not the static one.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(typeid(*f), r.member);
        EXPECT_EQ(outcome(r.text), r.result);
    }
}

TEST_F(KXPConditionalTest, CallsOfNoMemberShapeAreRefused)
{
    // IIF needs an odd count from 3 up, so "IIF(bt, 1, bf, 2)" lacks its else value; an Integer is
    // no condition either. Case needs an even count from 4 up: selector, match and result pairs,
    // default. "Case(1, True, 2, 3)" has a fitting count, but its match value does not go with the
    // selector.
    for (const char *text : {"IIF(bt, 1)", "IIF(bt, 1, bf, 2)", "IIF(1, 2, 3)", "IIF(va, 1, 2)", "Case(1, 1, 2)",
                             "Case(1, 1, 2, 3, 4)", "Case(1, True, 2, 3)", "Coalesce()", "IsSubStr('a')",
                             "IsSubStr('a', 'b', 'c')", "ContainText('a', 1)"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parse(text), KVNException);
    }
}

// Direct calls with a count the matching never accepts, or beyond the list, read nothing past
// the last parameter.
TEST_F(KXPConditionalTest, DirectCallsWithBadCountsStayInBounds)
{
    CKXPCustomData *t = engine->dataTypeCenterObj()->createDataObj(edtBoolean);
    t->AddRef();
    t->setAsBoolean(false);
    auto *params = new CKXPNodeList;
    params->AddRef();
    // Both nodes share the one false value. The test keeps its own reference to t until the end.
    params->add(new CKXPConstNode(t));
    params->add(new CKXPConstNode(t));
    CKXPCustomData *result = engine->dataTypeCenterObj()->createDataObj(edtInteger);
    result->AddRef();
    CKXPIIFIFunc iif;
    CKXPCaseIIFunc caseFunc;
    CKXPCoalesceIFunc coalesce;
    iif.setDataTypeCenter(engine->dataTypeCenterObj());
    caseFunc.setDataTypeCenter(engine->dataTypeCenterObj());
    // The list holds two parameters. Count 3 is a proper IIF shape, but with a false condition the
    // else value would be at index 2, past the end, so the call has to turn invalid instead.
    for (int32_t count : {2, 3, 5}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(iif.matchParam(count, params), int32_t(dmtNone));
        // Cleared before each execute, so that the invalid flag seen afterwards was set by that
        // call and not left by the one before.
        result->setIsInvalid(false);
        iif.execute(count, params, result);
        EXPECT_TRUE(result->isInvalid());
        result->setIsInvalid(false);
        caseFunc.execute(count, params, result);
        EXPECT_TRUE(result->isInvalid());
    }
    // The 7 is planted so that the 0 checked below can only come from execute: the first
    // parameter, false, read as an Integer. The count of 9 must not carry the search past the two
    // real parameters.
    result->setAsInteger(7);
    coalesce.execute(9, params, result);
    EXPECT_FALSE(result->isInvalid());
    EXPECT_EQ(result->asInteger(), 0);
    result->Release();
    params->Release();
    t->Release();
}

TEST_F(KXPConditionalTest, IIFCopiesTheChosenListItemByItem)
{
    // A null item keeps its place: the copy still has three items, the middle one flagged null and
    // 3 at index 2.
    CKXPCustomData *r = eval("IIF(bt, [1, Null, 3], [4])");
    auto *list = dynamic_cast<CKXPCustomListData *>(r);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_FALSE(list->nullValues(0));
    EXPECT_TRUE(list->nullValues(1));
    EXPECT_EQ(list->integerValues(2), 3);

    // A second evaluation choosing an empty list leaves nothing of the first behind.
    var("bx", edtBoolean, "True");
    // Parsed once and evaluated twice, so that the second run meets whatever the first one left.
    // Changing bx in between is enough, since variable values are fetched anew by each evaluation.
    parse("IIF(bx, [1, 2], [ ])");
    parser->evaluate(&host, nullptr, nullptr);
    ASSERT_EQ(dynamic_cast<CKXPCustomListData *>(parser->resultObj())->count(), 2);
    var("bx", edtBoolean, "False");
    parser->evaluate(&host, nullptr, nullptr);
    list = dynamic_cast<CKXPCustomListData *>(parser->resultObj());
    // An empty list counts as null, so both the flag and the item count have to change from the
    // first run.
    EXPECT_TRUE(list->isNull());
    EXPECT_EQ(list->count(), 0);
}

TEST_F(KXPConditionalTest, CaseEvaluatesUpToTheFirstMatch)
{
    // The selector is read first, then match values from left to right until one fits. In "Case(2,
    // 2, va, m2, vb, vz)" m2 would match too, but the first pair has already decided and m2 stays
    // unread. An invalid match value spoils the call only if the search reaches it.
    checkLazy({
        {"Case(2, 1, va, 2, vb, vz)", "20", "20", {"va", "vz"}},
        {"Case(5, 1, va, 2, vb, vz)", "99", "99", {"va", "vb"}},
        {"Case(2, 2, va, m2, vb, vz)", "10", "10", {"m2", "vb", "vz"}},
        {"Case(2, 1, va, vi, vb, vz)", "<invalid>", "<invalid>", {"va", "vb", "vz"}},
        {"Case(2, 2, va, vi, vb, vz)", "10", "10", {"vi"}},
        {"Case(vi, 1, va, vz)", "<invalid>", "<invalid>", {"va", "vz"}},
        {"Case(2, 2, vn, 3, vb, vz)", "<null>", "<null>", {"vb", "vz"}},
        {"Case(2, 1, vn, 3, vb, vz)", "99", "99", {"vn", "vb"}},
        {"Case(2, 2, va, vi)", "10", "10", {"vi"}},
        {"Case(2, 1, va, vi)", "<invalid>", "<invalid>", {"va"}},
        // A null selector meets a null match value only with ANSI nulls off.
        {"Case(vn, 1, va, NullInteger, vb, vz)", "20", "99", {"va"}},
        {"Case(2, NullInteger, va, vz)", "99", "99", {"va"}},
        {"Case(vn, 1, va, vz)", "99", "99", {"va"}},
    });
}

TEST_F(KXPConditionalTest, CaseComparesBySelectorType)
{
    // d1 is 1e-10 of a day from d0, about 0.009 ms, and still matches; d2 is 2e-8 away, about 1.7
    // ms, and does not.
    var("d0", edtDateTime, "#43831.5");
    var("d1", edtDateTime, "#43831.5000000001");
    var("d2", edtDateTime, "#43831.50000002");
    var("u", edtUInt64, "18446744073709551615");
    // This is 2^63, one more than the signed 64-bit maximum, so the result text would be wrong if
    // the value passed through Int64.
    var("h", edtUInt64, "9223372036854775808");
    struct Row {
        const char *text;
        const std::type_info &member;
        const char *result;
    };
    // Text matches ignore letter case but not a trailing blank. Float matches allow a small
    // tolerance: 1e-13 apart is equal, 2e-12 is not. In "Case(1, 1.5, 'A', 'B')" the match value
    // makes the comparison Float, so 1.5 is not cut down to 1 and the default B results.
    const Row rows[] = {
        {"Case('abc', 'ABC', 1, 2)", typeid(CKXPCaseSIFunc), "1"},
        {"Case('abc ', 'abc', 1, 2)", typeid(CKXPCaseSIFunc), "2"},
        {"Case(1.0, 1.0000000000001, 1, 2)", typeid(CKXPCaseFIFunc), "1"},
        {"Case(1.0, 1.000000000002, 1, 2)", typeid(CKXPCaseFIFunc), "2"},
        {"Case(d0, d1, 1, 2)", typeid(CKXPCaseDIFunc), "1"},
        {"Case(d0, d2, 1, 2)", typeid(CKXPCaseDIFunc), "2"},
        {"Case(True, False, 1, True, 2, 3)", typeid(CKXPCaseBIFunc), "2"},
        {"Case(1, 1.5, 'A', 'B')", typeid(CKXPCaseFSFunc), "B"},
        {"Case(3000000000, 3000000000, 1, 2)", typeid(CKXPCaseFIFunc), "1"},
        {"Case(3000000000, 3000000001, 1, 2)", typeid(CKXPCaseFIFunc), "2"},
        {"Case(u, u, h, u)", typeid(CKXPCaseUInt64UInt64Func), "9223372036854775808"},
        {"Case(1, 1, 1.5, \"2020-1-2 00:00:00\")", typeid(CKXPCaseIFFunc), "1.5"},
        {"Case(1, 2, \"2020-1-2 00:00:00\", \"2021-3-4 05:06:07\")", typeid(CKXPCaseIDFunc), "2021-03-04 05:06:07"},
        {"Case('x', 'X', True, False)", typeid(CKXPCaseSBFunc), "True"},
        {"Case(1, 1, 3000000000, 2)", typeid(CKXPCaseInt64Int64Func), "3000000000"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        CKXPCustomFunction *f = boundFunction(r.text);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(typeid(*f), r.member);
        EXPECT_EQ(outcome(r.text), r.result);
    }
}

TEST_F(KXPConditionalTest, CoalesceTakesTheFirstNonNullAfterReadingAll)
{
    // Unlike IIF and Case, an invalid argument spoils the call even after a usable one:
    // "Coalesce(va, vi)" is invalid although va is 10. The unread lists are therefore empty.
    checkLazy({
        {"Coalesce(vn, va, vb)", "10", "10", {}},
        {"Coalesce(va, vi)", "<invalid>", "<invalid>", {}},
        {"Coalesce(vn, vn)", "<null>", "<null>", {}},
        {"Coalesce(va)", "10", "10", {}},
    });
    eval("Coalesce(vn, va, vb)");
    // va has already settled the result, yet vb must have been read, and just once.
    EXPECT_EQ(reads("vb"), 1);

    struct Row {
        const char *text;
        const std::type_info &member;
        const char *result;
    };
    const Row rows[] = {
        {"Coalesce(Null, 5, 7)", typeid(CKXPCoalesceIFunc), "5"},
        {"Coalesce(Null, Null)", typeid(CKXPCoalesceIFunc), "<null>"},
        {"Coalesce(1, 2.5)", typeid(CKXPCoalesceFFunc), "1"},
        {"Coalesce(NullString, 'b')", typeid(CKXPCoalesceSFunc), "b"},
        {"Coalesce(NullBoolean, False)", typeid(CKXPCoalesceBFunc), "False"},
        {"Coalesce(va, 3000000000)", typeid(CKXPCoalesceInt64Func), "10"},
        {"Coalesce(\"2020-1-2 03:04:05\", \"2021-1-2 03:04:05\")", typeid(CKXPCoalesceDFunc), "2020-01-02 03:04:05"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        CKXPCustomFunction *f = boundFunction(r.text);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(typeid(*f), r.member);
        EXPECT_EQ(outcome(r.text), r.result);
    }
    // The result has the type of the bound member, not of the argument chosen: the 1 comes back as
    // Float.
    EXPECT_EQ(eval("Coalesce(1, 2.5)")->dataType(), edtFloat);
}

TEST_F(KXPConditionalTest, SubstringTestsIgnoreCase)
{
    struct Row {
        const char *text;
        const char *off;
        const char *on;
    };
    // IsSubStr takes the part first and the whole second; ContainText takes them the other way
    // round. A null on either side gives False with ANSI nulls off and null with them on. 'ß' is
    // found through the "SS" in STRASSE, so comparing letter by letter would not be enough.
    const Row rows[] = {
        {"IsSubStr('b', 'ABC')", "True", "True"},
        {"ContainText('ABC', 'b')", "True", "True"},
        {"IsSubStr('ABC', 'b')", "False", "False"},
        {"ContainText('b', 'ABC')", "False", "False"},
        {"IsSubStr('abc', 'ABC')", "True", "True"},
        {"IsSubStr('xyz', 'xyz')", "True", "True"},
        {"IsSubStr('abc', 'ab')", "False", "False"},
        {"IsSubStr(sn, 'abc')", "False", "<null>"},
        {"IsSubStr('abc', sn)", "False", "<null>"},
        {"ContainText(sn, 'abc')", "False", "<null>"},
        {"IsSubStr('ß', 'STRASSE')", "True", "True"},
    };
    for (bool ansi : {false, true}) {
        engine->setAnsiNulls(ansi);
        for (const Row &r : rows) {
            SCOPED_TRACE(std::string(r.text) + (ansi ? " on" : " off"));
            EXPECT_EQ(outcome(r.text), ansi ? r.on : r.off);
        }
    }
    // Nothing on either side gives false, whereas QString::contains finds an empty text in every
    // text.
    EXPECT_FALSE(kxpContainsTextNoCase(QStringLiteral("abc"), QString()));
    EXPECT_FALSE(kxpContainsTextNoCase(QString(), QStringLiteral("a")));
}

TEST_F(KXPConditionalTest, SimplificationKeepsTheSemanticsOfTheCalls)
{
    struct Row {
        const char *text;
        const char *result;
        bool ansiNulls = false;
    };
    // A constant True condition turns its value into the else and drops the rest: "IIF(bx, va,
    // True, vb, vz)" becomes "IIF(bx, va, vb)". A constant False removes its pair. Constant Case
    // selectors follow the same rules as evaluation, including tolerance, letter case and the ANSI
    // setting for nulls; with a variable selector the call stays whole.
    const Row rows[] = {
        {"IIF(1 = 1, va, vb)", "va"},
        {"IIF(False, va, vb)", "vb"},
        {"IIF(bx, va, True, vb, vz)", "IIF(bx, va, vb)"},
        {"IIF(bx, va, False, vb, vz)", "IIF(bx, va, vz)"},
        {"IIF(NullBoolean, va, vb)", "vb"},
        {"IIF(True, 1, 2) + va", "1 + va"},
        {"Case(2, 1, va, 2, vb, vz)", "vb"},
        {"Case(3, 1, va, 2, vb, vz)", "vz"},
        {"Case(1.0, 1.0000000000001, va, vb)", "va"},
        {"Case(1.0, 1.000000000002, va, vb)", "vb"},
        {"Case('abc', 'ABC', va, vb)", "va"},
        {"Case('abc', 'x', va, 'ABC', vb, vz)", "vb"},
        {"Case('abc ', 'abc', va, vb)", "vb"},
        {"Case(NullInteger, NullInteger, va, vb)", "va"},
        {"Case(NullInteger, NullInteger, va, vb)", "vb", true},
        {"Case(va, 1, va, 2, vb, vz)", "Case(va, 1, va, 2, vb, vz)"},
        {"Coalesce(Null, 5) + va", "5 + va"},
        {"IsSubStr('b', 'ABC') And bx", "bx"},
    };
    // bx has to exist for its type, but its value must not be folded in: the expected texts still
    // contain the name.
    var("bx", edtBoolean, "True");
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.text) + (r.ansiNulls ? " on" : " off"));
        EXPECT_EQ(optimized(r.text, r.ansiNulls).toStdString(), r.result);
    }
}

TEST_F(KXPConditionalTest, RegistersEveryMemberInOrder)
{
#define T(Class) &typeid(Class)
    // The vectors are compared item by item, so order counts as well as content. It affects
    // binding: a call whose arguments are all null takes the member that comes first.
    const std::vector<const std::type_info *> iif = {
        T(CKXPIIFIFunc),     T(CKXPIIFInt64Func),     T(CKXPIIFUInt64Func),     T(CKXPIIFFFunc),
        T(CKXPIIFSFunc),     T(CKXPIIFBlobFunc),      T(CKXPIIFBFunc),          T(CKXPIIFDFunc),
        T(CKXPIIFListIFunc), T(CKXPIIFListInt64Func), T(CKXPIIFListUInt64Func), T(CKXPIIFListFFunc),
        T(CKXPIIFListDFunc), T(CKXPIIFListSFunc),     T(CKXPIIFListBlobFunc),   T(CKXPIIFListBFunc)};
    const std::vector<const std::type_info *> cases = {
        T(CKXPCaseIIFunc),         T(CKXPCaseFIFunc),        T(CKXPCaseSIFunc),         T(CKXPCaseBIFunc),
        T(CKXPCaseDIFunc),         T(CKXPCaseInt64Int64Func), T(CKXPCaseFInt64Func),    T(CKXPCaseSInt64Func),
        T(CKXPCaseBInt64Func),     T(CKXPCaseDInt64Func),    T(CKXPCaseUInt64UInt64Func), T(CKXPCaseFUInt64Func),
        T(CKXPCaseSUInt64Func),    T(CKXPCaseBUInt64Func),   T(CKXPCaseDUInt64Func),    T(CKXPCaseIFFunc),
        T(CKXPCaseInt64FFunc),     T(CKXPCaseUInt64FFunc),   T(CKXPCaseFFFunc),         T(CKXPCaseSFFunc),
        T(CKXPCaseBFFunc),         T(CKXPCaseDFFunc),        T(CKXPCaseIDFunc),         T(CKXPCaseInt64DFunc),
        T(CKXPCaseUInt64DFunc),    T(CKXPCaseFDFunc),        T(CKXPCaseSDFunc),         T(CKXPCaseBDFunc),
        T(CKXPCaseDDFunc),         T(CKXPCaseISFunc),        T(CKXPCaseInt64SFunc),     T(CKXPCaseUInt64SFunc),
        T(CKXPCaseFSFunc),         T(CKXPCaseSSFunc),        T(CKXPCaseBSFunc),         T(CKXPCaseDSFunc),
        T(CKXPCaseIBlobFunc),      T(CKXPCaseInt64BlobFunc), T(CKXPCaseUInt64BlobFunc), T(CKXPCaseFBlobFunc),
        T(CKXPCaseSBlobFunc),      T(CKXPCaseBBlobFunc),     T(CKXPCaseDBlobFunc),      T(CKXPCaseIBFunc),
        T(CKXPCaseInt64BFunc),     T(CKXPCaseUInt64BFunc),   T(CKXPCaseFBFunc),         T(CKXPCaseSBFunc),
        T(CKXPCaseBBFunc),         T(CKXPCaseDBFunc)};
    // Coalesce has no members for blobs or lists, unlike IIF.
    const std::vector<const std::type_info *> coalesce = {
        T(CKXPCoalesceIFunc), T(CKXPCoalesceInt64Func), T(CKXPCoalesceUInt64Func), T(CKXPCoalesceFFunc),
        T(CKXPCoalesceSFunc), T(CKXPCoalesceBFunc),     T(CKXPCoalesceDFunc)};
#undef T
    EXPECT_EQ(registered({"IIF"}), iif);
    EXPECT_EQ(registered({"Case"}), cases);
    EXPECT_EQ(registered({"Coalesce"}), coalesce);
    EXPECT_EQ(registered({"IsSubStr"}), std::vector<const std::type_info *>{&typeid(CKXPIsSubStrFunc)});
    EXPECT_EQ(registered({"ContainText"}), std::vector<const std::type_info *>{&typeid(CKXPContainTextFunc)});

    CKXPCaseUInt64BFunc caseMember;
    EXPECT_EQ(caseMember.resultDataType(), edtBoolean);
    CKXPCaseSUInt64Func wide;
    EXPECT_EQ(wide.resultDataType(), edtUInt64);
    // The UInt64 member derives from the Int64 one, so its result type has to be its own and not
    // the inherited one.
    EXPECT_NE(dynamic_cast<CKXPCaseInt64Func *>(&wide), nullptr);
    EXPECT_EQ(CKXPIIFListBlobFunc().resultDataType(), 28);
}

} // namespace

} // namespace kxpconditionalfuncs_test

/*
 * Checks the null and invalid tests, the plain casts named after their type and the Cast functions
 * that take an optional width, number of places or length. Most cases go through call, which picks
 * a function by name and operands and returns its Result, so a refused operand list shows as found
 * being false. Error codes are read another way, by running a function object directly and
 * catching its exception. Several tests repeat their checks under both null settings, because
 * these functions look at the flags themselves.
 */
#include "kxpcastfuncs.h"
#include "kxpexception.h"
#include "kxpmathfuncs.h"
#include "kxpoperatortestkit.h"
#include "kxpscalardata.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpcastfuncs_test {

using namespace kxpoptest;

namespace {

class CastFuncs : public OperatorTest {
protected:
    // The error code a cast raises, from the object itself.
    template <class Func> int errorCode(std::initializer_list<CKXPCustomNode *> params)
    {
        // Object, list and result each get a reference here and lose it at the end. The Release
        // calls stand after the catch, so they run whether or not the call raised.
        auto *fn = new Func;
        fn->AddRef();
        auto *list = new CKXPNodeList;
        list->AddRef();
        for (CKXPCustomNode *p : params)
            list->add(p);
        auto *result = new CKXPIntegerData;
        result->AddRef();
        int code = 0;
        try {
            fn->execute(int32_t(params.size()), list, result);
            // Reached only when execute returns normally. The test is then marked as failed and
            // the code stays 0.
            ADD_FAILURE() << "no error";
        } catch (const KXPException &e) {
            code = e.code();
        }
        result->Release();
        list->Release();
        fn->Release();
        return code;
    }
};

TEST_F(CastFuncs, StateTestsSeeFlagsWhateverTheNullSetting)
{
    for (bool ansi : {false, true}) {
        setAnsiNulls(ansi);
        // The answer about a null operand is itself an ordinary Boolean, not a null. An invalid
        // operand makes IsNull invalid too, whereas IsInvalid turns the same flag into a plain
        // True.
        const Result isNull = call("IsNull", {nullOf(edtInteger)});
        EXPECT_TRUE(isNull.b());
        EXPECT_FALSE(isNull.isNull);
        EXPECT_FALSE(call("IsNull", {S("x")}).b());
        EXPECT_TRUE(call("IsNull", {invalidOf(edtString)}).isInvalid);
        EXPECT_TRUE(call("IsInvalid", {invalidOf(edtString)}).b());
        EXPECT_FALSE(call("IsInvalid", {nullOf(edtFloat)}).b());
        EXPECT_FALSE(call("IsInvalid", {I(1)}).b());
    }
    EXPECT_FALSE(call("IsNull", {I(1), I(2)}).found);
    EXPECT_FALSE(call("IsInvalid", {}).found);
}

TEST_F(CastFuncs, DummyEvaluatesEveryOperandAndLeavesItsResult)
{
    CountingNode *a = I(1);
    CountingNode *b = S("a");
    CountingNode *c = invalidOf(edtFloat);
    CountingNode *d = F(2.5);
    const Result r = call("Dummy", {a, b, c, d});
    ASSERT_TRUE(r.found);
    // The invalid third operand does not stop the run: the four counts add up to 4, so the operand
    // after it is evaluated as well.
    EXPECT_EQ(a->calls + b->calls + c->calls + d->calls, 4);
    EXPECT_TRUE(r.isNull);
    EXPECT_FALSE(r.isInvalid);
    EXPECT_TRUE(call("Dummy", {}).found);
}

TEST_F(CastFuncs, PlainCastsUseTheGettersOfTheirType)
{
    // The value is 2^32 + 5, and the cast keeps the low 32 bits, which are 5.
    const Result i = call("Integer", {I64(0x100000005)});
    EXPECT_EQ(i.type, edtInteger);
    EXPECT_EQ(i.i32(), 5);
    // There is no conversion from Float or text to Integer here. The operand is accepted at
    // matching and the failure comes from its getter during execution.
    EXPECT_EQ(call("Integer", {F(5.7)}).error, "Fail to implement method[asInteger]");
    EXPECT_EQ(call("Integer", {S("5")}).error, "Fail to implement method[asInteger]");
    EXPECT_EQ(call("Float", {S("5")}).error, "Fail to implement method[asFloat]");
    EXPECT_EQ(call("Boolean", {I(1)}).error, "Fail to implement method[asBoolean]");
    EXPECT_DOUBLE_EQ(call("Float", {I(5)}).f(), 5.0);
    EXPECT_EQ(call("String", {I(5)}).s(), "5");
    EXPECT_EQ(call("String", {B(false)}).s(), "False");
    EXPECT_TRUE(call("Boolean", {B(true)}).b());
    // The sign is extended to 64 bits first, so -1 becomes the value with every bit set.
    EXPECT_EQ(call("UInt64", {I(-1)}).u64(), ~uint64_t(0));

    const Result when = call("DateTime", {F(45000.5)});
    EXPECT_EQ(when.type, edtDateTime);
    EXPECT_DOUBLE_EQ(when.f(), 45000.5);
    EXPECT_EQ(when.s(), "2023-03-15 12:00:00");

    // Float operands reach the earlier mathematical member of the same name.
    const Result math = call("Int64", {F(5.5)});
    // Two functions share the name Int64, so the chosen class is checked as well as the value: a
    // Float operand takes the mathematical one, which drops the fraction of 5.5, and an Integer
    // takes the cast.
    EXPECT_EQ(math.chosen, std::type_index(typeid(CKXPInt64Func)));
    EXPECT_DOUBLE_EQ(math.f(), 5.0);
    const Result cast = call("Int64", {I(5)});
    EXPECT_EQ(cast.chosen, std::type_index(typeid(CKXPInt64CastFunc)));
    EXPECT_EQ(cast.type, edtInt64);
    EXPECT_EQ(cast.i64(), 5);

    // A null passes through with its flag and still gets the cast's result type.
    const Result null = call("Integer", {nullOf(edtInteger)});
    EXPECT_TRUE(null.error.isEmpty());
    EXPECT_EQ(null.type, edtInteger);
    EXPECT_TRUE(null.isNull);
    EXPECT_FALSE(call("String", {I(1), I(2)}).found);
}

TEST_F(CastFuncs, IntegerCastsKeepTheLowBytesOfTheWidth)
{
    // A width keeps that many low bytes and fills the rest with zeros: 300 is 0x12C and leaves
    // 0x2C, which is 44; 70000 leaves 70000 - 65536 = 4464. So -1 becomes 255 in one byte, and
    // 4294967295 when four bytes go into an Int64, but stays -1 in a four-byte Integer. A width of
    // 0, a null width or none leaves the value as it is.
    struct Case {
        const char *name;
        CKXPCustomNode *value, *width;
        uint8_t type;
        int64_t expected;
    } cases[] = {
        {"CastInteger", I(300), I(1), edtInteger, 44},
        {"CastInteger", I(70000), I(2), edtInteger, 4464},
        {"CastInteger", I(-1), I(1), edtInteger, 255},
        {"CastInteger", I(-1), I(4), edtInteger, -1},
        {"CastInteger", I(-7), I(0), edtInteger, -7},
        {"CastInteger", I(-7), nullOf(edtInteger), edtInteger, -7},
        {"CastInteger", I(-7), nullptr, edtInteger, -7},
        {"CastInt64", I(-1), I(4), edtInt64, 4294967295},
        {"CastInt64", I64(-1), I(2), edtInt64, 65535},
        {"CastInt64", I64(-1), I(0), edtInt64, -1},
        {"CastUInt64", I64(4294967296), I(4), edtUInt64, 0},
        {"CastUInt64", U64(0x1FF), I(1), edtUInt64, 0xFF},
    };
    for (const Case &c : cases) {
        // A nullptr width means that the operand is left out altogether, unlike nullOf, which
        // passes an operand holding null.
        const Result r = c.width ? call(c.name, {c.value, c.width}) : call(c.name, {c.value});
        ASSERT_TRUE(r.found) << c.name;
        EXPECT_TRUE(r.error.isEmpty()) << c.name << " " << r.error.toStdString();
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.type == edtUInt64 ? int64_t(r.u64()) : r.i64(), c.expected) << c.name << " " << c.expected;
    }
}

TEST_F(CastFuncs, WidthsOtherThanZeroOneTwoFourAreRefused)
{
    EXPECT_EQ(call("CastInteger", {I(5), I(3)}).error, QString::fromUtf8("非法整数长度[3]"));
    EXPECT_EQ(call("CastInteger", {I(5), I(-1)}).error, QString::fromUtf8("非法整数长度[-1]"));
    // Even 8, the full size of an Int64, is refused; width 0 is the way to ask for the whole
    // value.
    EXPECT_EQ(call("CastInt64", {I(5), I(8)}).error, QString::fromUtf8("非法整数长度[8]"));
    EXPECT_EQ(call("CastUInt64", {I(5), I(5)}).error, QString::fromUtf8("非法整数长度[5]"));
    // The exception's code is the refused width itself, with its sign.
    EXPECT_EQ(errorCode<CKXPCastIntegerFunc>({I(5), I(3)}), 3);
    EXPECT_EQ(errorCode<CKXPCastIntegerFunc>({I(5), I(-1)}), -1);
    EXPECT_EQ(errorCode<CKXPCastInt64Func>({I(5), I(7)}), 7);
}

TEST_F(CastFuncs, CastsSeeNullsAndMatchAnIntegerSecondOperandOnly)
{
    for (bool ansi : {false, true}) {
        setAnsiNulls(ansi);
        EXPECT_TRUE(call("CastInteger", {nullOf(edtInteger), I(1)}).isNull);
        EXPECT_TRUE(call("CastString", {Null()}).isNull);
        // A null width counts as no width under both settings, so 300 is not cut and the result is
        // not null.
        EXPECT_EQ(call("CastInteger", {I(300), nullOf(edtInteger)}).i32(), 300);
    }
    setAnsiNulls(false);
    EXPECT_TRUE(call("CastFloat", {invalidOf(edtFloat), I(2)}).isInvalid);
    EXPECT_FALSE(call("CastInteger", {I(5), F(1.0)}).found);
    // A null typed as Integer is accepted as a width, but the untyped Null is turned down at
    // matching, as is a Float.
    EXPECT_FALSE(call("CastInteger", {I(5), Null()}).found);
    EXPECT_FALSE(call("CastInteger", {I(5), I(1), I(1)}).found);
    // The Boolean and DateTime casts take one operand; a second one, even an Integer, finds no
    // match.
    EXPECT_FALSE(call("CastBoolean", {B(true), I(1)}).found);
    EXPECT_FALSE(call("CastDateTime", {F(1), I(1)}).found);
    EXPECT_TRUE(call("CastBoolean", {B(true)}).b());
    const Result when = call("CastDateTime", {F(45000.25)});
    EXPECT_EQ(when.type, edtDateTime);
    EXPECT_DOUBLE_EQ(when.f(), 45000.25);
    EXPECT_EQ(call("CastBoolean", {I(1)}).error, "Fail to implement method[asBoolean]");
}

TEST_F(CastFuncs, CastFloatRoundsAndCastStringCuts)
{
    struct FloatCase {
        double value;
        // A marker for calling with one operand. It cannot be -1, because a negative number of
        // places is a case of its own that leaves the value unrounded.
        int places; // -100: no places operand
        double expected;
    } cases[] = {{2.675, 2, 2.68}, {-2.5, 0, -3}, {2.675, -1, 2.675}, {1.5, 9, 1.5},
                 {1.23456789012, 10, 1.2345678901}, {2.675, -100, 2.675},
                 // Past 18 decimals nothing changes but the tolerance added on the way shows.
                 {1.5, 2147483647, 1.500000000002}};
    for (const FloatCase &c : cases) {
        const Result r = c.places == -100 ? call("CastFloat", {F(c.value)}) : call("CastFloat", {F(c.value), I(c.places)});
        EXPECT_TRUE(r.error.isEmpty());
        // The comparison allows only a few units in the last place, so it tells 1.500000000002
        // from 1.5. The halves go away from zero: -2.5 becomes -3, and 2.675, stored slightly
        // below its decimal value, still gives 2.68.
        EXPECT_DOUBLE_EQ(r.f(), c.expected) << c.value << " " << c.places;
    }

    // Length 0 gives an empty text, while a negative length or one past the end leaves the text
    // whole.
    const std::pair<int, const char *> cuts[] = {{3, "abc"}, {10, "abcdef"}, {0, ""}, {-1, "abcdef"}, {6, "abcdef"}};
    for (const auto &c : cuts)
        EXPECT_EQ(call("CastString", {S("abcdef"), I(c.first)}).s(), QString::fromLatin1(c.second)) << c.first;
    // The number is turned into text first and then cut, so 12.5 loses its point and last digit
    // and nothing is rounded.
    EXPECT_EQ(call("CastString", {F(12.5), I(2)}).s(), "12");
    EXPECT_EQ(call("CastString", {F(12.5)}).s(), "12.5");
}

} // namespace

} // namespace kxpcastfuncs_test

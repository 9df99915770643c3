/*
 * Checks the values, error messages, overload choice and null handling of the math functions, then
 * their registration data. The fixture tests look a function up by name and operand types through
 * call, callError or find, so picking the wrong overload fails a row as surely as a wrong value
 * does. The registration tests skip that lookup: they create the objects directly and compare
 * their texts and attributes with the built-in table or with literals. Tests about nulls set the
 * ANSI nulls mode themselves before they call.
 */
#include "kxpmathfuncs.h"
#include "kxpmathstattestkit.h"
#include "kxpregistration.h"
#include <cmath>
#include <limits>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpmathfuncs_test {

using namespace kxpq;

namespace {

// These digits read back as the double nearest to pi, which lets rows with tolerance 0 use it as
// an exact expected value.
constexpr double kPi = 3.141592653589793;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

class MathFuncs : public Fixture {};

// Result type and value of calls the centre resolves by name and operand types.
struct ValueCase {
    const char *name;
    // Refers to its operands without owning them. Rows written in place keep them alive as long as
    // the table itself, but a copy of the list that outlived the table would dangle.
    std::initializer_list<Arg> args;
    uint8_t type;
    // Holds the value in whichever form suits the result type; the test converts it according to
    // the type column.
    QVariant expected;
    double tolerance; // 0: exactly
};

// Out-of-range input has fixed results. Trunc, Ceil and Round stop at the limits of their type, so
// Trunc(3000000000.7) is 2147483647, and Trunc of NaN is 0. The unsigned functions wrap negatives:
// -1.5 goes up to -1 and becomes 18446744073709551615, or down to -2 and becomes
// 18446744073709551614. Abs of the smallest Integer or Int64 returns it unchanged, since its
// positive counterpart does not fit. Int, Int64 and UInt64 return a Float despite their names.
TEST_F(MathFuncs, ComputesValuesOfTheResultType)
{
    // Round takes halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while FRound takes
    // them away from zero, so 2.5 gives 3. FRound(2.675, 2) must be 2.68 although the stored
    // double lies just below 2.675, so rounding the binary value as it stands would give 2.67.
    // Tolerance 0 pins the last bit too: Lg(1000) must be 2.9999999999999996, and a formula that
    // yields exactly 3 fails here.
    const ValueCase cases[] = {
        // Logarithms in double precision
        {"Ln", {F(0.1)}, edtFloat, -2.3025850929940455, 0}, // not the single-precision -2.3025850780928847
        {"Ln", {F(1e-50)}, edtFloat, std::log(1e-50), 0},
        {"Log", {F(2), F(8)}, edtFloat, 3.0, 0},
        {"Log", {F(8), F(2)}, edtFloat, 1.0 / 3, 1e-15},
        {"Log", {F(1.00000001), F(8)}, edtFloat, std::log(8.0) / std::log(1.00000001), 0},
        {"Lg", {F(1000)}, edtFloat, 2.9999999999999996, 0},
        {"Lg", {F(100)}, edtFloat, 2.0, 0},
        {"Exp", {F(1)}, edtFloat, std::exp(1.0), 0},
        // Parts and truncations
        {"Frac", {F(-2.5)}, edtFloat, -0.5, 0},
        {"Frac", {F(1e300)}, edtFloat, 0.0, 0},
        {"Int", {F(-2.7)}, edtFloat, -2.0, 0},
        {"Int", {F(3e9)}, edtFloat, 2147483647.0, 0},
        {"Int64", {F(2.5)}, edtFloat, 2.0, 0},
        {"UInt64", {F(7.9)}, edtFloat, 7.0, 0},
        {"Trunc", {F(-3.9)}, edtInteger, -3, 0},
        {"Trunc", {F(3000000000.7)}, edtInteger, 2147483647, 0},
        {"Trunc", {F(-3000000000.7)}, edtInteger, -2147483647 - 1, 0},
        {"Trunc", {F(kNaN)}, edtInteger, 0, 0},
        {"Ceil", {F(1.2)}, edtInteger, 2, 0},
        {"Ceil", {F(-1.2)}, edtInteger, -1, 0},
        {"Floor", {F(-1.2)}, edtInteger, -2, 0},
        {"CeilInt64", {F(2.1)}, edtInt64, qint64(3), 0},
        {"CeilInt64", {F(1e300)}, edtInt64, std::numeric_limits<qint64>::max(), 0},
        {"FloorInt64", {F(-2.1)}, edtInt64, qint64(-3), 0},
        {"CeilUInt64", {F(-1.5)}, edtUInt64, std::numeric_limits<quint64>::max(), 0},
        {"FloorUInt64", {F(-1.5)}, edtUInt64, quint64(18446744073709551614ull), 0},
        {"FloorUInt64", {F(1.5e19)}, edtUInt64, quint64(15000000000000000000ull), 0},
        // Rounding: halves to even for integers, away from zero for decimals
        {"Round", {F(2.5)}, edtInteger, 2, 0},
        {"Round", {F(3.5)}, edtInteger, 4, 0},
        {"Round", {F(-2.5)}, edtInteger, -2, 0},
        {"Round", {F(0.5)}, edtInteger, 0, 0},
        {"Round", {F(1e10)}, edtInteger, 2147483647, 0},
        {"Int64Round", {F(-1.5)}, edtInt64, qint64(-2), 0},
        {"UInt64Round", {F(-1.5)}, edtUInt64, quint64(18446744073709551614ull), 0},
        {"UInt64Round", {F(1.5e19)}, edtUInt64, quint64(15000000000000000000ull), 0},
        {"FRound", {F(2.675), I(2)}, edtFloat, 2.68, 0},
        {"fRound", {F(1.005), I(2)}, edtFloat, 1.01, 0},
        {"FRound", {F(1.25), I(1)}, edtFloat, 1.3, 0},
        {"FRound", {F(2.5), I(0)}, edtFloat, 3.0, 0},
        {"FRound", {F(-2.5), I(0)}, edtFloat, -3.0, 0},
        // Abs by operand type
        {"Abs", {F(-2.5)}, edtFloat, 2.5, 0},
        {"Abs", {D(-3.25)}, edtFloat, 3.25, 0},
        {"Abs", {I(-5)}, edtInteger, 5, 0},
        {"Abs", {I(-2147483647 - 1)}, edtInteger, -2147483647 - 1, 0},
        {"Abs", {I64(std::numeric_limits<qint64>::min())}, edtInt64, std::numeric_limits<qint64>::min(), 0},
        {"Abs", {I64(-7)}, edtInt64, qint64(7), 0},
        {"Abs", {U64(18446744073709551615ull)}, edtUInt64, quint64(18446744073709551615ull), 0},
        // Roots and powers; integer operands convert
        {"Sqr", {I(3)}, edtFloat, 9.0, 0},
        {"Sqrt", {F(2.25)}, edtFloat, 1.5, 0},
        {"Exp", {F(1000)}, edtFloat, std::numeric_limits<double>::infinity(), 0},
        // Trigonometry
        {"Sin", {F(kPi / 2)}, edtFloat, 1.0, 0},
        {"Cos", {F(0)}, edtFloat, 1.0, 0},
        {"Tan", {F(kPi)}, edtFloat, std::tan(kPi), 0},
        {"ArcSin", {F(1)}, edtFloat, 1.5707963267948966, 0},
        {"ArcCos", {F(-1)}, edtFloat, kPi, 0},
        {"ArcTan", {F(1e300)}, edtFloat, kPi / 2, 0},
        {"Sind", {F(30)}, edtFloat, 0.5, 1e-15},
        {"Cosd", {F(60)}, edtFloat, 0.5, 1e-15},
        {"Tand", {F(45)}, edtFloat, 1.0, 1e-15},
        {"Tand", {F(90.5)}, edtFloat, std::tan(90.5 * kPi / 180), 0},
        {"ArcSind", {F(1)}, edtFloat, 90.0, 0},
        {"ArcCosd", {F(0.5)}, edtFloat, 60.0, 1e-12},
        {"ArcTand", {F(1)}, edtFloat, 45.0, 0},
        {"Pi", {}, edtFloat, kPi, 0},
        {"RadToDeg", {F(kPi)}, edtFloat, 180.0, 0},
        {"rtod", {F(kPi)}, edtFloat, 180.0, 0},
        {"DegToRad", {F(180)}, edtFloat, kPi, 0},
        {"DTOR", {I(180)}, edtFloat, kPi, 0},
    };
    for (const ValueCase &c : cases) {
        // Names repeat across rows, so the trace adds the row's index, taken from its address
        // within the table.
        SCOPED_TRACE(QStringLiteral("%1 #%2").arg(QString::fromLatin1(c.name)).arg(&c - cases).toStdString());
        Ref<CKXPCustomData> r = call(c.name, c.args);
        // A missing function ends the whole test, because r is dereferenced from here on; later
        // rows then go unchecked.
        ASSERT_TRUE(r);
        ASSERT_EQ(r->dataType(), c.type);
        ASSERT_FALSE(r->isNull());
        switch (c.type) {
        case edtFloat:
            // Zero selects the exact comparison, under which the infinity from Exp(1000) equals
            // itself.
            if (c.tolerance > 0)
                EXPECT_NEAR(r->asFloat(), c.expected.toDouble(), c.tolerance);
            else
                EXPECT_EQ(r->asFloat(), c.expected.toDouble());
            break;
        case edtInteger:
            EXPECT_EQ(r->asInteger(), c.expected.toInt());
            break;
        case edtInt64:
            EXPECT_EQ(r->asInt64(), c.expected.toLongLong());
            break;
        // Stands for UInt64. A row of a further result type would be read as UInt64 as well, so it
        // needs a case of its own. Reading through the integer accessors matters, since a double
        // cannot hold 18446744073709551614.
        default:
            EXPECT_EQ(r->asUInt64(), c.expected.toULongLong());
        }
    }
}

// Negative zero is not below zero and NaN fails every ordered comparison, so a domain test must
// reject bad values rather than demand good ones. A test such as "not greater than zero" would
// turn Ln of NaN into an error.
TEST_F(MathFuncs, SignedZeroAndNaNPassTheDomainTests)
{
    Ref<CKXPCustomData> root = call("Sqrt", {F(-0.0)});
    EXPECT_EQ(root->asFloat(), 0.0);
    // The equality above holds for both zeros, so the sign has to be checked separately.
    EXPECT_TRUE(std::signbit(root->asFloat()));
    for (const char *name : {"Ln", "Lg", "Sqrt", "ArcSin", "ArcCos", "ArcSind", "ArcCosd", "Tan", "Tand"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::isnan(call(name, {F(kNaN)})->asFloat()));
    }
    EXPECT_TRUE(std::isnan(call("Log", {F(kNaN), F(2)})->asFloat()));
}

struct ErrorCase {
    const char *name;
    std::initializer_list<Arg> args;
    const char *message;
};

// Pins the edges of each domain. Ln(0) is an error rather than minus infinity, ArcSin allows no
// slack above 1, and the scales 9 and -1 lie just outside 0 to 8. In Log the first operand is the
// base, as Log(2, 8) giving 3 shows, so Log(1, 2) fails for its base and Log(2, -1) for its
// number.
TEST_F(MathFuncs, DomainAndScaleErrors)
{
    const char *ln = "The natural log log >0";
    const char *log = "Logarithms to be> 0 and ≠ 1 real numbers> 0";
    // The text speaks of a range, but the functions reject the poles and not what lies beyond
    // them: Tand(270) fails, whereas Tand(90.5) has a value in the table of results above.
    const char *tan = "X is defined domain (-90, 90)";
    const char *arc = "X domain of [-1, 1]";
    const char *scale = "The scale must be between 0-8";
    const ErrorCase cases[] = {
        {"Ln", {F(0)}, ln},
        {"Ln", {F(-1)}, ln},
        {"Log", {F(0), F(2)}, log},
        {"Log", {F(1), F(2)}, log},
        {"Log", {F(2), F(-1)}, log},
        {"Lg", {F(0)}, "Constant log >0"},
        {"Sqrt", {F(-1)}, "Invalid floating point operation"},
        {"Tan", {F(1.5707963267948966)}, tan},
        {"Tand", {F(90)}, tan},
        {"Tand", {F(-90)}, tan},
        {"Tand", {I(270)}, tan},
        {"ArcSin", {F(1.1)}, arc},
        {"ArcSin", {F(1.00000001)}, arc},
        {"ArcCos", {F(-1.1)}, arc},
        {"ArcSind", {F(2)}, arc},
        {"ArcCosd", {F(-2)}, arc},
        {"FRound", {F(1.5), I(9)}, scale},
        {"FRound", {F(1.5), I(-1)}, scale},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 #%2").arg(QString::fromLatin1(c.name)).arg(&c - cases).toStdString());
        // The messages are compared in full. The one for Log contains a character outside Latin-1,
        // so the expected text must be read as UTF-8.
        EXPECT_EQ(callError(c.name, c.args), QString::fromUtf8(c.message));
    }
}

// Calls execute directly, because the result object has to be inspected after the exception.
TEST_F(MathFuncs, FailedCallLeavesTheResultAsItWas)
{
    Ref<CKXPNodeList> params = nodes({F(-4)});
    Ref<IKXPFunction> sqrt = find("Sqrt", params.get());
    ASSERT_TRUE(sqrt);
    Ref<CKXPCustomData> result(types()->createDataObj(edtFloat));
    result->AddRef();
    // A value other than zero, so that clearing the result before the failure would show up as
    // well as writing to it.
    result->setAsFloat(7);
    EXPECT_THROW(sqrt->execute(1, params.get(), result.get()), KXPException);
    EXPECT_EQ(result->asFloat(), 7.0);
    EXPECT_FALSE(result->isInvalid());
}

struct MatchCase {
    const char *name;
    std::initializer_list<Arg> args;
    uint8_t resultType; // 0: nothing fits
};

// Abs keeps the type of a number, while a D operand or Null() selects the Float version. Texts and
// Booleans fit nothing, even a text like "4" that holds a number. Integer operands convert to
// Float for Sqrt and Log, but the scale of fRound does not accept a Float.
TEST_F(MathFuncs, OverloadChoiceByOperandTypes)
{
    const MatchCase cases[] = {
        {"Abs", {F(1)}, edtFloat},
        {"Abs", {I(1)}, edtInteger},
        {"Abs", {I64(1)}, edtInt64},
        {"Abs", {U64(1)}, edtUInt64},
        {"Abs", {D(1)}, edtFloat},
        {"Abs", {Null()}, edtFloat},
        {"Abs", {S("1")}, 0},
        {"Abs", {B(true)}, 0},
        {"Abs", {F(1), F(2)}, 0},
        {"Abs", {}, 0},
        {"Sqrt", {U64(4)}, edtFloat},
        {"Sqrt", {S("4")}, 0},
        {"Log", {F(2)}, 0},
        {"Log", {I(2), I64(8)}, edtFloat},
        {"fRound", {F(1), I(2)}, edtFloat},
        {"fRound", {F(1), F(2)}, 0},
        {"Pi", {}, edtFloat},
        {"Pi", {F(1)}, 0},
        {"Int64", {F(2.5)}, edtFloat},
        {"Int64", {Null()}, edtFloat},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 #%2").arg(QString::fromLatin1(c.name)).arg(&c - cases).toStdString());
        Ref<CKXPNodeList> params = nodes(c.args);
        Ref<IKXPFunction> fn = find(c.name, params.get());
        // Here the lookup must come back empty, and the row ends before fn is dereferenced.
        if (c.resultType == 0) {
            EXPECT_FALSE(fn);
            continue;
        }
        ASSERT_TRUE(fn);
        EXPECT_EQ(fn->resultDataType(), c.resultType);
    }
}

// With ANSI nulls on, a null in either position makes the result null but not invalid. With them
// off a null Float acts as 0, so Sqrt gives 0 and Ln raises its usual domain error for 0.
TEST_F(MathFuncs, NullAndInvalidOperands)
{
    setAnsiNulls(true);
    for (const char *name : {"Sqrt", "Ln", "Round", "Abs"}) {
        SCOPED_TRACE(name);
        Ref<CKXPCustomData> r = call(name, {NullOf(edtFloat)});
        EXPECT_TRUE(r->isNull());
        EXPECT_FALSE(r->isInvalid());
    }
    EXPECT_TRUE(call("FRound", {F(1.5), NullOf(edtInteger)})->isNull());

    setAnsiNulls(false);
    Ref<CKXPCustomData> root = call("Sqrt", {NullOf(edtFloat)});
    EXPECT_FALSE(root->isNull());
    EXPECT_EQ(root->asFloat(), 0.0);
    EXPECT_EQ(callError("Ln", {NullOf(edtFloat)}), QStringLiteral("The natural log log >0"));

    // An invalid operand takes precedence over the domain test in both modes: the -1 beside it
    // would raise an error with valid operands, yet the call returns an invalid result instead.
    for (bool ansi : {false, true}) {
        setAnsiNulls(ansi);
        EXPECT_TRUE(call("Log", {Invalid(edtFloat), F(-1)})->isInvalid());
        EXPECT_TRUE(call("Log", {F(-1), Invalid(edtFloat)})->isInvalid());
    }
}

// Every registered member against the registration table: name, second spelling, kind,
// priority and catalog.
TEST(MathFuncsRegistration, MembersMatchTheirEntries)
{
    struct Member {
        const char *factory;
        std::unique_ptr<IKXPFunctionBaseFactory> make;
    };
// Derives the expected factory name and the factory object from one class name, so the two cannot
// drift apart: M(CKXPLnFunc) gives the text "CKXPLnFuncFactory" and an instance of that class.
#define M(Class) {#Class "Factory", std::make_unique<Class##Factory>()}
    // The order is part of the test, since member i is compared with the table entry i places
    // after the first. A function added to that block of the table needs the same position here.
    Member members[] = {
        M(CKXPAbsFFunc), M(CKXPAbsIFunc), M(CKXPAbsInt64Func), M(CKXPAbsUInt64Func), M(CKXPExpFunc),
        M(CKXPLnFunc), M(CKXPLogFunc), M(CKXPLgFunc), M(CKXPFracFunc), M(CKXPIntFunc), M(CKXPInt64Func),
        M(CKXPUInt64Func), M(CKXPCeilFunc), M(CKXPCeilInt64Func), M(CKXPCeilUInt64Func), M(CKXPFloorFunc),
        M(CKXPFloorInt64Func), M(CKXPFloorUInt64Func), M(CKXPRoundFunc), M(CKXPInt64RoundFunc),
        M(CKXPUInt64RoundFunc), M(CKXPFRoundFunc), M(CKXPSqrFunc), M(CKXPSqrtFunc), M(CKXPTruncFunc),
        M(CKXPSinFunc), M(CKXPCosFunc), M(CKXPTanFunc), M(CKXPArcSinFunc), M(CKXPArcCosFunc),
        M(CKXPArcTanFunc), M(CKXPSindFunc), M(CKXPCosdFunc), M(CKXPTandFunc), M(CKXPArcSindFunc),
        M(CKXPArcCosdFunc), M(CKXPArcTandFunc), M(CKXPPiFunc), M(CKXPRadToDegFunc), M(CKXPDegToRadFunc),
    };
#undef M
    const int first = builtinFunctionEntryIndex("CKXPAbsFFuncFactory");
    // Entries inserted earlier in the table move this index and fail here. The test stops at that
    // point, because the loop would otherwise compare the members with the wrong entries.
    ASSERT_EQ(first, 312);
    for (int i = 0; i < int(std::size(members)); ++i) {
        SCOPED_TRACE(members[i].factory);
        const KXPBuiltinFunctionEntry &entry = builtinFunctionEntries()[first + i];
        // Compared before the other attributes, so a shifted or swapped entry can be recognised by
        // its factory name.
        EXPECT_STREQ(entry.factoryClassName, members[i].factory);
        CKXPFunctionBase *object = members[i].make->createFunction();
        ASSERT_TRUE(object);
        // Holds the new object while its attributes are read; the Release at the end of the loop
        // body gives it back.
        object->AddRef();
        EXPECT_EQ(object->name(), QString::fromLatin1(entry.name));
        EXPECT_EQ(object->aliasName(), QString::fromLatin1(entry.aliasName));
        EXPECT_EQ(object->catalog(), QStringLiteral("Math Functions"));
        EXPECT_EQ(object->funcType(), ftFunction);
        EXPECT_EQ(object->priority(), 255);
        EXPECT_FALSE(object->isAbstract());
        EXPECT_FALSE(object->description().isEmpty());
        object->Release();
    }
}

// The objects are made without a factory and owned by unique_ptr, so no reference counting is
// involved here.
TEST(MathFuncsRegistration, ParameterTextsAndDescriptions)
{
    struct Text {
        std::unique_ptr<CKXPCustomFunction> object;
        const char *proposal;
        const char *description;
    };
    // Texts must match to the character, including uneven spacing such as "X:Float" beside "X:
    // Float". Changing one in a function means changing it here.
    Text texts[] = {
        {std::make_unique<CKXPAbsFFunc>(), "X:Float [X:Integer] - Integer or Float", "Return absolute value"},
        {std::make_unique<CKXPAbsIFunc>(), "X:Integer", "Return absolute value"},
        {std::make_unique<CKXPAbsUInt64Func>(), "X:UInt64", "Return absolute value"},
        {std::make_unique<CKXPLogFunc>(), "X:Float", "The Y's logarithm with the bottom of x"},
        {std::make_unique<CKXPLgFunc>(), "Y: Float", "The logarithm to the base 10 of the Y's"},
        {std::make_unique<CKXPFRoundFunc>(), "X: Float", "Get integer by Rounding real number by a specified number"},
        {std::make_unique<CKXPSqrtFunc>(), "X: Float", "X Sqrt"},
        {std::make_unique<CKXPPiFunc>(), "", "π"},
        {std::make_unique<CKXPArcCosdFunc>(), "X: Float", "Return the X inverse cosine (angle) values"},
    };
    for (const Text &t : texts) {
        SCOPED_TRACE(t.description);
        EXPECT_EQ(t.object->paramProposal(), QString::fromUtf8(t.proposal));
        EXPECT_EQ(t.object->description(), QString::fromUtf8(t.description));
    }
    // Only the two angle conversions have a second spelling.
    EXPECT_EQ(CKXPRadToDegFunc().aliasName(), QStringLiteral("rtod"));
    // The alias is stored in lower case, yet the value table calls DTOR and finds it, so the
    // lookup ignores case. The same holds for fRound below, which is also called as FRound.
    EXPECT_EQ(CKXPDegToRadFunc().aliasName(), QStringLiteral("dtor"));
    EXPECT_EQ(CKXPFRoundFunc().name(), QStringLiteral("fRound"));
}

} // namespace

} // namespace kxpmathfuncs_test

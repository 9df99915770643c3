/*
 * Implements the mathematical functions of the expression language: absolute values, logarithms,
 * rounding, integer conversion and trigonometry in radians and degrees. Most take one Float and
 * are built from a pair of macro lines, one holding the computation on x and one generating the
 * texts, the result type and a doExecute() that calls that computation. Arguments outside a
 * function's domain raise an error through raise() or kxpError() before anything is stored in the
 * result. Conversions to integers go through helpers that define the outcome for NaN and for
 * values out of range.
 */
#include "kxpmathfuncs.h"
#include "knumeric.h"
#include "kxpexception.h"
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;
// Powers of two are exact as doubles, whereas the largest integers are not: 2^63 - 1 would round
// up to 2^63. That is why the upper range checks below use >= with these limits.
constexpr double kTwoPow31 = 2147483648.0;
constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr double kTwoPow64 = 18446744073709551616.0;

// Kept as plain source texts; raise() passes them through getKXPi18nStr() only when an error
// occurs.
const char *const kLnDomain = "The natural log log >0";
const char *const kLogDomain = "Logarithms to be> 0 and ≠ 1 real numbers> 0";
const char *const kLgDomain = "Constant log >0";
const char *const kTanDomain = "X is defined domain (-90, 90)";
const char *const kArcDomain = "X domain of [-1, 1]";
const char *const kScaleRange = "The scale must be between 0-8";

// Being noreturn, it ends the calling function, so the checks below need no return or else after
// it.
[[noreturn]] void raise(const char *text) { kxpError(getKXPi18nStr(text), -1); }

double argFloat(IKXPNodeList *params, int32_t index) { return kxpParam(params, index)->asFloat(); }

// Integral doubles into integers: NaN gives 0 and values beyond the target saturate, so no
// conversion has an undefined result.
int32_t toInt32(double v)
{
    // NaN has to be caught first: it fails both range comparisons and would reach the cast, whose
    // result is then undefined.
    if (std::isnan(v))
        return 0;
    // For example, 3e9 gives 2147483647.
    if (v >= kTwoPow31)
        return std::numeric_limits<int32_t>::max();
    if (v <= -kTwoPow31)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

int64_t toInt64(double v) { return itrunc(v); }

// Negative values wrap modulo 2^64 through the signed conversion; non-negative ones use the
// whole unsigned range.
uint64_t toUInt64Bits(double v)
{
    if (std::isnan(v))
        return 0;
    // -1.0 becomes the signed -1 and then 18446744073709551615. A direct cast of a negative double
    // to an unsigned type would be undefined.
    if (v < 0)
        return static_cast<uint64_t>(itrunc(v));
    if (v >= kTwoPow64)
        return std::numeric_limits<uint64_t>::max();
    // Values from 2^63 up don't fit the signed type used in the last line, so they are cast to
    // unsigned directly.
    if (v >= kTwoPow63)
        return static_cast<uint64_t>(v);
    return static_cast<uint64_t>(static_cast<int64_t>(v));
}

// A plain cast would keep just the low 32 bits, turning 4294967297 into 1; clamping gives
// 2147483647 instead.
int32_t clampToInt32(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// An odd multiple of 90 degrees is a pole of the tangent.
void checkTangentPole(double degrees)
{
    // Written as a negation so that NaN leaves here too, along with infinities and large angles;
    // what remains fits the cast below. Angles of 2^31 degrees or more are thus not checked.
    if (!(std::fabs(degrees) < kTwoPow31))
        return;
    const int64_t c = static_cast<int64_t>(degrees);
    // Only whole degrees can be a pole. 270 leaves no fraction and (270 - 90) % 180 is 0, so it
    // raises; -90 gives -180 % 180, also 0; 90.5 leaves 0.5 and passes.
    if (degrees - static_cast<double>(c) == 0 && (c - 90) % 180 == 0)
        raise(kTanDomain);
}

// NaN passes: every comparison with it is false.
void checkArcDomain(double x)
{
    // Both ends belong to the domain, so -1 and 1 pass.
    if (x < -1 || x > 1)
        raise(kArcDomain);
}

} // namespace

// Bases

QString CKXPMathCustomFunc::catalog() { return getKXPi18nStr(KXPCatalog::MathFunctions); }

uint8_t CKXPMathCustomFunc::resultDataType() { return edtFloat; }

int32_t CKXP1ParamMathCustomFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    // The wanted type is asked for through paramType(), so a function on another type needs only
    // its own answer there, as the integer forms of Abs give.
    const uint8_t wanted = paramType();
    return doMatchParams(&wanted, 1, count, params);
}

QString CKXP1ParamMathCustomFunc::paramProposal() { return getKXPi18nStr("X: Float"); }

uint8_t CKXP1ParamMathCustomFunc::paramType() { return edtFloat; }

int32_t CKXP2ParamMathCustomFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    // Both arguments are matched as Float, and exactly two are wanted.
    static const uint8_t wanted[] = {edtFloat, edtFloat};
    return doMatchParams(wanted, 2, count, params);
}

// Abs

QString CKXPAbsFunc::name() { return QStringLiteral("Abs"); }
QString CKXPAbsFunc::description() { return getKXPi18nStr("Return absolute value"); }
QString CKXPAbsFunc::paramProposal() { return getKXPi18nStr("X:Float [X:Integer] - Integer or Float"); }

void CKXPAbsFFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    // Clears the sign, so negative zero comes out as zero.
    result->setAsFloat(std::fabs(argFloat(params, 0)));
}

QString CKXPAbsIFunc::paramProposal() { return getKXPi18nStr("X:Integer"); }
uint8_t CKXPAbsIFunc::resultDataType() { return edtInteger; }
uint8_t CKXPAbsIFunc::paramType() { return edtInteger; }
void CKXPAbsIFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    const int32_t x = kxpParam(params, 0)->asInteger();
    // Two's complement negation: the smallest value stays itself.
    result->setAsInteger(x < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(x)) : x);
}

QString CKXPAbsInt64Func::paramProposal() { return getKXPi18nStr("X:Int64"); }
uint8_t CKXPAbsInt64Func::resultDataType() { return edtInt64; }
uint8_t CKXPAbsInt64Func::paramType() { return edtInt64; }
void CKXPAbsInt64Func::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    const int64_t x = kxpParam(params, 0)->asInt64();
    // The same negation in 64 bits: -9223372036854775808 has no positive counterpart and stays as
    // it is.
    result->setAsInt64(x < 0 ? static_cast<int64_t>(0ull - static_cast<uint64_t>(x)) : x);
}

QString CKXPAbsUInt64Func::paramProposal() { return getKXPi18nStr("X:UInt64"); }
uint8_t CKXPAbsUInt64Func::resultDataType() { return edtUInt64; }
uint8_t CKXPAbsUInt64Func::paramType() { return edtUInt64; }
void CKXPAbsUInt64Func::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    // An unsigned value is already its own absolute value, so it is passed on unchanged.
    result->setAsUInt64(kxpParam(params, 0)->asUInt64());
}

// Log, FRound, Pi

QString CKXPLogFunc::name() { return QStringLiteral("Log"); }
QString CKXPLogFunc::description() { return getKXPi18nStr("The Y's logarithm with the bottom of x"); }
QString CKXPLogFunc::paramProposal() { return getKXPi18nStr("X:Float"); }
void CKXPLogFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    // The base comes first and the number second, the reverse of the order logN() takes: Log(2, 8)
    // calls logN(8, 2), which is 3.
    const double base = argFloat(params, 0);
    const double y = argFloat(params, 1);
    // A base of 1 is excluded because its logarithm is 0 and would be the divisor. Bases between 0
    // and 1 are allowed, and NaN passes because every comparison here is false for it.
    if (base <= 0 || base == 1 || y <= 0)
        raise(kLogDomain);
    result->setAsFloat(logN(y, base));
}

QString CKXPFRoundFunc::name() { return QStringLiteral("fRound"); }
QString CKXPFRoundFunc::description()
{
    return getKXPi18nStr("Get integer by Rounding real number by a specified number");
}
QString CKXPFRoundFunc::paramProposal() { return getKXPi18nStr("X: Float"); }
int32_t CKXPFRoundFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    static const uint8_t wanted[] = {edtFloat, edtInteger};
    return doMatchParams(wanted, 2, count, params);
}
void CKXPFRoundFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    const double x = argFloat(params, 0);
    const int32_t places = kxpParam(params, 1)->asInteger();
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which is
    // above 8. Scales from 0 to 8 pass.
    if (static_cast<uint32_t>(places) > 8)
        raise(kScaleRange);
    result->setAsFloat(fRound(x, places, 1e-12));
}

QString CKXPPiFunc::name() { return QStringLiteral("Pi"); }
QString CKXPPiFunc::description() { return getKXPi18nStr("π"); }
// Matches only an empty argument list; no type has to be compared, so the match is exact.
int32_t CKXPPiFunc::matchParamObj(int32_t count, IKXPNodeList *) { return count == 0 ? dmtExact : dmtNone; }
void CKXPPiFunc::doExecute(int32_t, IKXPNodeList *, CKXPCustomData *result) { result->setAsFloat(kPi); }

// The one-parameter members: texts, result type and factory from one line each, followed by
// the computation on x.

#define KXP_MATH1(Class, Name, Alias, Description, Proposal, Result)                               \
    QString Class::name() { return QStringLiteral(Name); }                                         \
    QString Class::aliasName() { return QStringLiteral(Alias); }                                   \
    QString Class::description() { return getKXPi18nStr(Description); }                           \
    QString Class::paramProposal() { return getKXPi18nStr(Proposal); }                             \
    uint8_t Class::resultDataType() { return Result; }                                             \
    void Class::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)                   \
    {                                                                                              \
        const double x = argFloat(params, 0);                                                      \
        compute##Class(x, result);                                                                 \
    }

// Opens the static function that KXP_MATH1 calls under the same class name, so each computation
// has to stand above its KXP_MATH1 line.
#define KXP_COMPUTE(Class) static void compute##Class(double x, CKXPCustomData *result)

KXP_COMPUTE(CKXPExpFunc) { result->setAsFloat(std::exp(x)); }
KXP_COMPUTE(CKXPLnFunc)
{
    // Zero is refused along with negative numbers, since its logarithm is minus infinity; NaN
    // passes through to std::log.
    if (x <= 0)
        raise(kLnDomain);
    result->setAsFloat(std::log(x));
}
KXP_COMPUTE(CKXPLgFunc)
{
    if (x <= 0)
        raise(kLgDomain);
    // A quotient of two rounded logarithms, so it can differ in the last digits from the exact
    // power even for an x such as 1000.
    result->setAsFloat(std::log(x) / std::log(10.0));
}
// Truncation of the double itself keeps the sign and stays exact beyond 64 bits.
KXP_COMPUTE(CKXPFracFunc) { result->setAsFloat(x - std::trunc(x)); }
// The result is a Float, but the value passes through 32 bits: -2.75 gives -2, and 3e9 gives
// 2147483647.
KXP_COMPUTE(CKXPIntFunc) { result->setAsFloat(toInt32(std::trunc(x))); }
// Going back to double rounds whole numbers beyond 2^53 to the nearest one a double can hold.
KXP_COMPUTE(CKXPInt64Func) { result->setAsFloat(static_cast<double>(toInt64(x))); }
// Truncating first matters for small negative values: -0.5 becomes negative zero, which is not
// below 0, and gives 0 instead of wrapping.
KXP_COMPUTE(CKXPUInt64Func) { result->setAsFloat(static_cast<double>(toUInt64Bits(std::trunc(x)))); }
// Rounds towards plus infinity, so -2.5 gives -2; the 32-bit limits apply afterwards.
KXP_COMPUTE(CKXPCeilFunc) { result->setAsInteger(toInt32(std::ceil(x))); }
KXP_COMPUTE(CKXPCeilInt64Func) { result->setAsInt64(toInt64(std::ceil(x))); }
// -0.5 rounds up to zero and gives 0, whereas -1.5 rounds to -1 and wraps to 18446744073709551615.
KXP_COMPUTE(CKXPCeilUInt64Func) { result->setAsUInt64(toUInt64Bits(std::ceil(x))); }
// Rounds towards minus infinity, so -2.5 gives -3, where Trunc and Ceil give -2.
KXP_COMPUTE(CKXPFloorFunc) { result->setAsInteger(toInt32(std::floor(x))); }
KXP_COMPUTE(CKXPFloorInt64Func) { result->setAsInt64(toInt64(std::floor(x))); }
// Here even -0.5 wraps, because its floor is -1.
KXP_COMPUTE(CKXPFloorUInt64Func) { result->setAsUInt64(toUInt64Bits(std::floor(x))); }
// iround() works in 64 bits, so the result is clamped to the Integer range rather than cut to its
// low bits.
KXP_COMPUTE(CKXPRoundFunc) { result->setAsInteger(clampToInt32(iround(x))); }
KXP_COMPUTE(CKXPInt64RoundFunc) { result->setAsInt64(iround(x)); }
// From 2^63 on every double is whole, so it needs no rounding.
KXP_COMPUTE(CKXPUInt64RoundFunc)
{
    // Below 2^63 the signed rounding is used, and a negative result wraps: -3 becomes 2^64 - 3.
    // From 2^63 up the signed type would be too small.
    result->setAsUInt64(x >= kTwoPow63 ? toUInt64Bits(x) : static_cast<uint64_t>(iround(x)));
}
KXP_COMPUTE(CKXPSqrFunc) { result->setAsFloat(sqr(x)); }
KXP_COMPUTE(CKXPSqrtFunc)
{
    // Negative zero and NaN are not below 0 and go on to std::sqrt. The message is passed on as it
    // stands, without the getKXPi18nStr() call that raise() makes.
    if (x < 0)
        kxpError(QStringLiteral("Invalid floating point operation"), -1);
    result->setAsFloat(std::sqrt(x));
}
// The same conversion as in CKXPIntFunc, but stored as an Integer.
KXP_COMPUTE(CKXPTruncFunc) { result->setAsInteger(toInt32(std::trunc(x))); }
KXP_COMPUTE(CKXPSinFunc) { result->setAsFloat(std::sin(x)); }
KXP_COMPUTE(CKXPCosFunc) { result->setAsFloat(std::cos(x)); }
KXP_COMPUTE(CKXPTanFunc)
{
    // The pole check works in degrees, so the radians are converted for it while the tangent uses
    // the original x. It raises only if the conversion lands exactly on a whole degree such as 90.
    checkTangentPole(radToDeg(x));
    result->setAsFloat(std::tan(x));
}
KXP_COMPUTE(CKXPArcSinFunc)
{
    // Turns a value such as 1.5 into an error; without the check std::asin would return NaN.
    checkArcDomain(x);
    result->setAsFloat(std::asin(x));
}
KXP_COMPUTE(CKXPArcCosFunc)
{
    checkArcDomain(x);
    result->setAsFloat(std::acos(x));
}
KXP_COMPUTE(CKXPArcTanFunc) { result->setAsFloat(std::atan(x)); }
// The degree variants differ from the radian ones just in converting the argument, or for the
// inverse functions the result.
KXP_COMPUTE(CKXPSindFunc) { result->setAsFloat(std::sin(degToRad(x))); }
KXP_COMPUTE(CKXPCosdFunc) { result->setAsFloat(std::cos(degToRad(x))); }
KXP_COMPUTE(CKXPTandFunc)
{
    // x is already in degrees, so 90 and 270 are recognised exactly, before the conversion to
    // radians brings in rounding.
    checkTangentPole(x);
    result->setAsFloat(std::tan(degToRad(x)));
}
KXP_COMPUTE(CKXPArcSindFunc)
{
    checkArcDomain(x);
    // The domain applies to the argument, which is a ratio and not an angle; only the result is
    // converted.
    result->setAsFloat(radToDeg(std::asin(x)));
}
KXP_COMPUTE(CKXPArcCosdFunc)
{
    checkArcDomain(x);
    result->setAsFloat(radToDeg(std::acos(x)));
}
// Needs no domain check, because the arctangent exists for every real number; results lie between
// -90 and 90 degrees.
KXP_COMPUTE(CKXPArcTandFunc) { result->setAsFloat(radToDeg(std::atan(x))); }
KXP_COMPUTE(CKXPRadToDegFunc) { result->setAsFloat(radToDeg(x)); }
KXP_COMPUTE(CKXPDegToRadFunc) { result->setAsFloat(degToRad(x)); }

// The last argument has to agree with the setter used in the computation above: Ceil stores with
// setAsInteger() and states edtInteger, while Int stores with setAsFloat() and states edtFloat.
KXP_MATH1(CKXPExpFunc, "Exp", "", "Returns e raised to the power X", "X: Float", edtFloat)
KXP_MATH1(CKXPLnFunc, "Ln", "", "Returns the natural logarithm of X", "X: Float", edtFloat)
KXP_MATH1(CKXPLgFunc, "Lg", "", "The logarithm to the base 10 of the Y's", "Y: Float", edtFloat)
KXP_MATH1(CKXPFracFunc, "Frac", "", "Returns the fractional part of a real number", "X: Float", edtFloat)
KXP_MATH1(CKXPIntFunc, "Int", "", "Returns the integer part of a real number", "X: Float", edtFloat)
KXP_MATH1(CKXPInt64Func, "Int64", "", "Returns the 64-bit integer part of a real number", "X: Float", edtFloat)
KXP_MATH1(CKXPUInt64Func, "UInt64", "", "Returns the 64-bit unsigned integer part of a real number", "X: Float",
          edtFloat)
KXP_MATH1(CKXPCeilFunc, "Ceil", "", "Get the minimum integer greater than or equal to X", "X: Float", edtInteger)
KXP_MATH1(CKXPCeilInt64Func, "CeilInt64", "", "Get the minimum 64-bit integer greater than or equal to X",
          "X: Float", edtInt64)
KXP_MATH1(CKXPCeilUInt64Func, "CeilUInt64", "",
          "Get the minimum 64-bit unsigned integer greater than or equal to X", "X: Float", edtUInt64)
KXP_MATH1(CKXPFloorFunc, "Floor", "", "Get the greatest integer in integers who are less than or equal to X",
          "X: Float", edtInteger)
KXP_MATH1(CKXPFloorInt64Func, "FloorInt64", "",
          "Get the greatest 64-bit integer in integers who are less than or equal to X", "X: Float", edtInt64)
KXP_MATH1(CKXPFloorUInt64Func, "FloorUInt64", "",
          "Get the greatest 64-bit unsigned integer in those who are less than or equal to X", "X: Float",
          edtUInt64)
KXP_MATH1(CKXPRoundFunc, "Round", "", "Get integer by Rounding real number", "X: Float", edtInteger)
KXP_MATH1(CKXPInt64RoundFunc, "Int64Round", "", "Get 64-bit integer by Rounding real number", "X: Float", edtInt64)
KXP_MATH1(CKXPUInt64RoundFunc, "UInt64Round", "", "Get 64-bit unsigned integer by Rounding real number",
          "X: Float", edtUInt64)
KXP_MATH1(CKXPSqrFunc, "Sqr", "", "X squared", "X: Float", edtFloat)
KXP_MATH1(CKXPSqrtFunc, "Sqrt", "", "X Sqrt", "X: Float", edtFloat)
KXP_MATH1(CKXPTruncFunc, "Trunc", "", "Turn the real number into integers", "X: Float", edtInteger)
KXP_MATH1(CKXPSinFunc, "Sin", "", "Returns the sine of X radians", "X: Float", edtFloat)
KXP_MATH1(CKXPCosFunc, "Cos", "", "Returns the cosine of X radians", "X: Float", edtFloat)
KXP_MATH1(CKXPTanFunc, "Tan", "", "Returns the tangent of X radians", "X: Float", edtFloat)
KXP_MATH1(CKXPArcSinFunc, "ArcSin", "", "Return the X arcsine (in radians) value", "X: Float", edtFloat)
KXP_MATH1(CKXPArcCosFunc, "ArcCos", "", "Return the X inverse cosine (in radians) value", "X: Float", edtFloat)
KXP_MATH1(CKXPArcTanFunc, "ArcTan", "", "Return the X arctangent (in radians) value", "X: Float", edtFloat)
KXP_MATH1(CKXPSindFunc, "Sind", "", "Returns the sine of the angle X", "X: Float", edtFloat)
KXP_MATH1(CKXPCosdFunc, "Cosd", "", "Returns the cosine of the angle X", "X: Float", edtFloat)
KXP_MATH1(CKXPTandFunc, "Tand", "", "Returns the tangent of the angle X", "X: Float", edtFloat)
KXP_MATH1(CKXPArcSindFunc, "ArcSind", "", "Return the X arcsine (angle) value", "X: Float", edtFloat)
KXP_MATH1(CKXPArcCosdFunc, "ArcCosd", "", "Return the X inverse cosine (angle) values", "X: Float", edtFloat)
KXP_MATH1(CKXPArcTandFunc, "ArcTand", "", "Return the X arctangent (angle) value", "X: Float", edtFloat)
KXP_MATH1(CKXPRadToDegFunc, "RadToDeg", "rtod", "Radian translates into angle", "X: Float", edtFloat)
KXP_MATH1(CKXPDegToRadFunc, "DegToRad", "dtor", "Angle translates into radian", "X: Float", edtFloat)

#undef KXP_MATH1
#undef KXP_COMPUTE

K_REGISTER_BUILTIN(CKXPAbsFFunc)
K_REGISTER_BUILTIN(CKXPAbsIFunc)
K_REGISTER_BUILTIN(CKXPAbsInt64Func)
K_REGISTER_BUILTIN(CKXPAbsUInt64Func)
K_REGISTER_BUILTIN(CKXPExpFunc)
K_REGISTER_BUILTIN(CKXPLnFunc)
K_REGISTER_BUILTIN(CKXPLogFunc)
K_REGISTER_BUILTIN(CKXPLgFunc)
K_REGISTER_BUILTIN(CKXPFracFunc)
K_REGISTER_BUILTIN(CKXPIntFunc)
K_REGISTER_BUILTIN(CKXPInt64Func)
K_REGISTER_BUILTIN(CKXPUInt64Func)
K_REGISTER_BUILTIN(CKXPCeilFunc)
K_REGISTER_BUILTIN(CKXPCeilInt64Func)
K_REGISTER_BUILTIN(CKXPCeilUInt64Func)
K_REGISTER_BUILTIN(CKXPFloorFunc)
K_REGISTER_BUILTIN(CKXPFloorInt64Func)
K_REGISTER_BUILTIN(CKXPFloorUInt64Func)
K_REGISTER_BUILTIN(CKXPRoundFunc)
K_REGISTER_BUILTIN(CKXPInt64RoundFunc)
K_REGISTER_BUILTIN(CKXPUInt64RoundFunc)
K_REGISTER_BUILTIN(CKXPFRoundFunc)
K_REGISTER_BUILTIN(CKXPSqrFunc)
K_REGISTER_BUILTIN(CKXPSqrtFunc)
K_REGISTER_BUILTIN(CKXPTruncFunc)
K_REGISTER_BUILTIN(CKXPSinFunc)
K_REGISTER_BUILTIN(CKXPCosFunc)
K_REGISTER_BUILTIN(CKXPTanFunc)
K_REGISTER_BUILTIN(CKXPArcSinFunc)
K_REGISTER_BUILTIN(CKXPArcCosFunc)
K_REGISTER_BUILTIN(CKXPArcTanFunc)
K_REGISTER_BUILTIN(CKXPSindFunc)
K_REGISTER_BUILTIN(CKXPCosdFunc)
K_REGISTER_BUILTIN(CKXPTandFunc)
K_REGISTER_BUILTIN(CKXPArcSindFunc)
K_REGISTER_BUILTIN(CKXPArcCosdFunc)
K_REGISTER_BUILTIN(CKXPArcTandFunc)
K_REGISTER_BUILTIN(CKXPPiFunc)
K_REGISTER_BUILTIN(CKXPRadToDegFunc)
K_REGISTER_BUILTIN(CKXPDegToRadFunc)

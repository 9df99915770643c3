/*
 * Computes the arithmetic, sign, percent, power and concatenation operators of the expression
 * engine. Each operator comes as several members, one per operand type: matchParamObj rates how
 * well a member fits the operand types, and doExecute reads the operands in the member's type and
 * stores the result. The ratings of the members depend on one another, because a pair refused by
 * one has to be accepted by another. Integer sums and differences wrap, while division by zero and
 * an overflowing Integer product raise an error. The end of the code ties members to kernels of
 * compiled programs and registers them.
 */
#include "kxparithops.h"
#include "knumeric.h"
#include "kxpexception.h"
#include "kxpprogram.h"
#include <typeinfo>
#include <QByteArray>
#include <cmath>
#include <limits>

namespace {
// Both texts are keys that raise passes through getKXPi18nStr before reporting them.
constexpr const char *kDivideByZero = "Divide by Zero";
constexpr const char *kResultsOverflow = "The results overflow";

// Callers depend on this never returning: they divide or multiply straight after the check, with
// no return or else in between.
[[noreturn]] void raise(const char *message)
{
    kxpError(getKXPi18nStr(message), -1);
}

// Without a data type center nothing matches, so the member is passed over instead of failing. The
// cast gives both branches the same type.
int32_t matchSingle(IKXPDataTypeCenter *center, uint8_t wanted, IKXPNode *operand)
{
    return center ? center->matchDataType(kxpNodeType(operand), wanted) : int32_t(dmtNone);
}

// An Integer member reading a UInt64 operand would keep its low 32 bits only; such pairs are
// left to the unsigned members.
bool hasUInt64(IKXPNode *left, IKXPNode *right)
{
    return kxpNodeType(left) == edtUInt64 || kxpNodeType(right) == edtUInt64;
}

// Both of type T exact; Integer mixed with T, or two Integers, by conversion.
int32_t matchWidening(uint8_t wide, IKXPNode *left, IKXPNode *right)
{
    // With Int64 as the wide type, two Int64 operands are exact, Integer beside Int64 or two
    // Integers are convertible, and Int64 beside UInt64 is refused. The exact test has to come
    // first, since the second condition also accepts two wide operands.
    const uint8_t l = kxpNodeType(left), r = kxpNodeType(right);
    if (l == wide && r == wide)
        return dmtExact;
    if ((l == edtInteger || l == wide) && (r == edtInteger || r == wide))
        return dmtConvertible;
    return dmtNone;
}

// The date must be on the left and match exactly. The right side may be anything the center can
// turn into a Float, and the pair still counts as exact, so a converted number does not lower the
// rating of date arithmetic.
int32_t matchDateNumber(IKXPDataTypeCenter *center, IKXPNode *left, IKXPNode *right)
{
    if (matchSingle(center, edtDateTime, left) != dmtExact)
        return dmtNone;
    return matchSingle(center, edtFloat, right) != dmtNone ? dmtExact : dmtNone;
}

// Both sides must be dates without conversion; one that merely converts to a date is refused.
int32_t matchDateDate(IKXPDataTypeCenter *center, IKXPNode *left, IKXPNode *right)
{
    if (matchSingle(center, edtDateTime, left) != dmtExact)
        return dmtNone;
    return matchSingle(center, edtDateTime, right) == dmtExact ? dmtExact : dmtNone;
}

// Wrapping arithmetic through the unsigned types.
int32_t add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
// Signed overflow is undefined in C++, unsigned is not. Also used for negation as 0 - b, where
// -2147483648 comes back as itself.
int32_t sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int64_t add64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
int64_t sub64(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
// Keeps the low 64 bits of the product; callers that need an error must ask productOverflows
// first.
int64_t mul64(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }

// Decides by division, so the product that might overflow is never formed. Zero is handled first
// because the later steps divide by a.
bool productOverflows(int64_t a, int64_t b)
{
    constexpr int64_t maxV = std::numeric_limits<int64_t>::max();
    constexpr int64_t minV = std::numeric_limits<int64_t>::min();
    if (a == 0 || b == 0)
        return false;
    // For a = 2 and a negative b the limit is minV / 2, or -2^62. That value itself is allowed,
    // since its product is exactly minV.
    if (a > 0)
        return b > 0 ? b > maxV / a : b < minV / a;
    // Two negative factors give a positive product, so the bound is maxV / a, itself negative. For
    // a = -1 it is -maxV, and only b = minV lies below it.
    if (b < 0)
        return b < maxV / a;
    // a = -1 is excluded before the division, because minV / -1 would overflow; a positive b times
    // -1 always fits.
    return a != -1 && b > minV / a;
}

// Quotients truncated toward zero; the one quotient that does not fit (the smallest value by
// -1) wraps to itself, and its remainder is 0.
int32_t div32(int32_t a, int32_t b) { return b == -1 ? sub32(0, a) : a / b; }
// The divisor -1 is taken out before the division, because the smallest value divided by -1 is
// undefined in C++. A zero divisor must be rejected by the caller.
int64_t div64(int64_t a, int64_t b) { return b == -1 ? sub64(0, a) : a / b; }
int32_t mod32(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
// The remainder takes the sign of the left operand: -7 mod 3 is -1. Here too the caller has to
// exclude zero.
int64_t mod64(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }
} // namespace

// Signs

int32_t CKXPPlusIOperator::matchParamObj(IKXPNode *o) { return matchSingle(dataTypeCenterObj(), edtInteger, o); }
// Each sign member rates its operand against the one type it computes in, leaving conversions to
// the center.
int32_t CKXPPlusInt64Operator::matchParamObj(IKXPNode *o) { return matchSingle(dataTypeCenterObj(), edtInt64, o); }
int32_t CKXPPlusFOperator::matchParamObj(IKXPNode *o) { return matchSingle(dataTypeCenterObj(), edtFloat, o); }
int32_t CKXPMinusIOperator::matchParamObj(IKXPNode *o) { return matchSingle(dataTypeCenterObj(), edtInteger, o); }
int32_t CKXPMinusInt64Operator::matchParamObj(IKXPNode *o) { return matchSingle(dataTypeCenterObj(), edtInt64, o); }
int32_t CKXPMinusFOperator::matchParamObj(IKXPNode *o) { return matchSingle(dataTypeCenterObj(), edtFloat, o); }

// Unary plus is not a mere pass-through: the operand is read in the member's type, so a converted
// operand yields a result of that type.
void CKXPPlusIOperator::doExecute(IKXPNode *o, CKXPCustomData *r) { r->setAsInteger(o->asInteger()); }
void CKXPPlusInt64Operator::doExecute(IKXPNode *o, CKXPCustomData *r) { r->setAsInt64(o->asInt64()); }
void CKXPPlusFOperator::doExecute(IKXPNode *o, CKXPCustomData *r) { r->setAsFloat(o->asFloat()); }
// Negation is 0 minus the operand in wrapping arithmetic, so negating the smallest Integer or
// Int64 gives the same value again and raises nothing.
void CKXPMinusIOperator::doExecute(IKXPNode *o, CKXPCustomData *r) { r->setAsInteger(sub32(0, o->asInteger())); }
void CKXPMinusInt64Operator::doExecute(IKXPNode *o, CKXPCustomData *r) { r->setAsInt64(sub64(0, o->asInt64())); }
void CKXPMinusFOperator::doExecute(IKXPNode *o, CKXPCustomData *r) { r->setAsFloat(-o->asFloat()); }

// Add

int32_t CKXPAddDOperator::matchParamObj(IKXPNode *l, IKXPNode *r) { return matchDateNumber(dataTypeCenterObj(), l, r); }
// The sum is stored as a Float, not as a date: day 45000 plus 1.5 gives 45001.5.
void CKXPAddDOperator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res) {
    res->setAsFloat(l->asFloat() + r->asFloat()); // no figure summed: a date's day number and days
}

int32_t CKXPAddIOperator::matchParamObj(IKXPNode *l, IKXPNode *r)
{
    // A pair with a UInt64 is refused before the center is asked. UInt64 beside Integer then fits
    // the UInt64 member, while UInt64 beside Int64 fits neither widening member.
    return hasUInt64(l, r) ? int32_t(dmtNone) : doMatchParams(edtInteger, edtInteger, l, r);
}
// Works in 32 bits and wraps: 2147483647 + 1 becomes -2147483648.
void CKXPAddIOperator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res) { res->setAsInteger(add32(l->asInteger(), r->asInteger())); }

int32_t CKXPAddInt64Operator::matchParamObj(IKXPNode *l, IKXPNode *r) { return matchWidening(edtInt64, l, r); }
void CKXPAddInt64Operator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res) { res->setAsInt64(add64(l->asInt64(), r->asInt64())); }

int32_t CKXPAddUInt64Operator::matchParamObj(IKXPNode *l, IKXPNode *r) { return matchWidening(edtUInt64, l, r); }
// Unsigned arithmetic wraps by definition, so the largest value plus 1 is 0.
void CKXPAddUInt64Operator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res) { res->setAsUInt64(l->asUInt64() + r->asUInt64()); }

int32_t CKXPAddFOperator::matchParamObj(IKXPNode *l, IKXPNode *r) { return doMatchParams(edtFloat, edtFloat, l, r); }
// Figures combine as their decimals do (decimalSum); day numbers above are plain doubles.
void CKXPAddFOperator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res) { res->setAsFloat(decimalSum(l->asFloat(), r->asFloat())); }

int32_t CKXPAddBlobOperator::matchParamObj(IKXPNode *l, IKXPNode *r)
{
    IKXPDataTypeCenter *center = dataTypeCenterObj();
    // Only exact matches count, so an operand that could merely be converted to a byte string does
    // not select this member.
    return matchSingle(center, edtBlob, l) == dmtExact && matchSingle(center, edtBlob, r) == dmtExact
               ? int32_t(dmtExact)
               : int32_t(dmtNone);
}
void CKXPAddBlobOperator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res)
{
    // The bytes are a copy of the left operand's value. Appending to it leaves the operand
    // unchanged, and left bytes come before right ones.
    QByteArray bytes = l->asVariant().toByteArray();
    bytes.append(r->asVariant().toByteArray());
    res->setAsVariant(QVariant(bytes));
}

// Subtract

int32_t CKXPSubtractD2Operator::matchParamObj(IKXPNode *l, IKXPNode *r) { return matchDateDate(dataTypeCenterObj(), l, r); }
void CKXPSubtractD2Operator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res)
{
    res->setAsFloat(l->asFloat() - r->asFloat()); // no figure summed: the days between two dates
}

int32_t CKXPSubtractD1Operator::matchParamObj(IKXPNode *l, IKXPNode *r) { return matchDateNumber(dataTypeCenterObj(), l, r); }
void CKXPSubtractD1Operator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res)
{
    res->setAsFloat(l->asFloat() - r->asFloat()); // no figure summed: a date's day number less days
}

int32_t CKXPSubtractIOperator::matchParamObj(IKXPNode *l, IKXPNode *r)
{
    // Refuses UInt64 for the same reason as addition; the unsigned member below takes such a pair
    // with Integer.
    return hasUInt64(l, r) ? int32_t(dmtNone) : doMatchParams(edtInteger, edtInteger, l, r);
}
void CKXPSubtractIOperator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res) { res->setAsInteger(sub32(l->asInteger(), r->asInteger())); }

int32_t CKXPSubtractInt64Operator::matchParamObj(IKXPNode *l, IKXPNode *r) { return matchWidening(edtInt64, l, r); }
void CKXPSubtractInt64Operator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res) { res->setAsInt64(sub64(l->asInt64(), r->asInt64())); }

int32_t CKXPSubtractUInt64Operator::matchParamObj(IKXPNode *l, IKXPNode *r) { return matchWidening(edtUInt64, l, r); }
// A difference below zero wraps: 3 - 5 gives 18446744073709551614.
void CKXPSubtractUInt64Operator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res) { res->setAsUInt64(l->asUInt64() - r->asUInt64()); }

int32_t CKXPSubtractFOperator::matchParamObj(IKXPNode *l, IKXPNode *r) { return doMatchParams(edtFloat, edtFloat, l, r); }
void CKXPSubtractFOperator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res) { res->setAsFloat(decimalDifference(l->asFloat(), r->asFloat())); }

// Multiply

int32_t CKXPMultiplyIOperator::matchParamObj(IKXPNode *l, IKXPNode *r)
{
    return hasUInt64(l, r) ? int32_t(dmtNone) : doMatchParams(edtInteger, edtInteger, l, r);
}
// Differs from Integer addition, which wraps at 32 bits: 100000 * 100000 gives 10000000000 in
// full, and an error is raised only when 64 bits are not enough.
void CKXPMultiplyIOperator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res)
{
    // All 64 bits of the operands; the product keeps all 64 bits in the Integer result.
    const int64_t a = l->asInt64(), b = r->asInt64();
    if (productOverflows(a, b))
        raise(kResultsOverflow);
    // A plain signed product is well defined here only because the overflow check has already
    // passed.
    res->setAsInt64(a * b);
}

int32_t CKXPMultiplyInt64Operator::matchParamObj(IKXPNode *l, IKXPNode *r) { return doMatchParams(edtInt64, edtInt64, l, r); }
// Unlike the Integer member, this one wraps without an error: the largest Int64 times 2 gives -2.
void CKXPMultiplyInt64Operator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res) { res->setAsInt64(mul64(l->asInt64(), r->asInt64())); }

int32_t CKXPMultiplyUInt64Operator::matchParamObj(IKXPNode *l, IKXPNode *r)
{
    // An Integer beside a UInt64 widens here, as it does for "+", "-" and "div".
    const int32_t m = doMatchParams(edtUInt64, edtUInt64, l, r);
    // The center's own rating takes precedence; the rule below applies only when it finds no
    // match.
    if (m != dmtNone)
        return m;
    const uint8_t lt = kxpNodeType(l), rt = kxpNodeType(r);
    // Covers Integer and UInt64 in either order. Int64 beside UInt64 is not included, so for that
    // pair the center's refusal stands.
    return (lt == edtInteger && rt == edtUInt64) || (lt == edtUInt64 && rt == edtInteger) ? int32_t(dmtConvertible)
                                                                                         : int32_t(dmtNone);
}
void CKXPMultiplyUInt64Operator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res) { res->setAsUInt64(l->asUInt64() * r->asUInt64()); }

int32_t CKXPMultiplyFOperator::matchParamObj(IKXPNode *l, IKXPNode *r) { return doMatchParams(edtFloat, edtFloat, l, r); }
// An ordinary double product, without the decimal handling used for sums and differences. A result
// that is too large becomes infinity and raises nothing.
void CKXPMultiplyFOperator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res) { res->setAsFloat(l->asFloat() * r->asFloat()); }

// Divide

int32_t CKXPDivideIOperator::matchParamObj(IKXPNode *l, IKXPNode *r)
{
    return hasUInt64(l, r) ? int32_t(dmtNone) : doMatchParams(edtInteger, edtInteger, l, r);
}
void CKXPDivideIOperator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res)
{
    // The zero test looks at the same 32-bit value that is then used as divisor, so an operand
    // whose low 32 bits are 0 is caught as well. The quotient drops its fraction: -7 by 2 is -3.
    const int32_t a = l->asInteger(), b = r->asInteger();
    if (b == 0)
        raise(kDivideByZero);
    res->setAsInteger(div32(a, b));
}

int32_t CKXPDivideInt64Operator::matchParamObj(IKXPNode *l, IKXPNode *r) { return matchWidening(edtInt64, l, r); }
void CKXPDivideInt64Operator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res)
{
    const int64_t a = l->asInt64(), b = r->asInt64();
    if (b == 0)
        raise(kDivideByZero);
    // The smallest Int64 by -1 wraps to itself instead of raising.
    res->setAsInt64(div64(a, b));
}

int32_t CKXPDivideUInt64Operator::matchParamObj(IKXPNode *l, IKXPNode *r) { return matchWidening(edtUInt64, l, r); }
void CKXPDivideUInt64Operator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res)
{
    const uint64_t a = l->asUInt64(), b = r->asUInt64();
    if (b == 0)
        raise(kDivideByZero);
    // Unsigned division has no quotient that fails to fit, so zero is the only special case.
    res->setAsUInt64(a / b);
}

int32_t CKXPDivideFOperator::matchParamObj(IKXPNode *l, IKXPNode *r) { return doMatchParams(edtFloat, edtFloat, l, r); }
void CKXPDivideFOperator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res)
{
    const double b = r->asFloat();
    // Tested before dividing, since a double divided by zero would quietly give infinity or NaN
    // instead of an error.
    if (isZero(b, 0))
        raise(kDivideByZero);
    res->setAsFloat(l->asFloat() / b);
}

// Mod

int32_t CKXPModOperator::matchParamObj(IKXPNode *l, IKXPNode *r)
{
    // Only Integer and Int64 operands are accepted, in any mix; Float and UInt64 are refused.
    // Equal types are exact, and a mixed pair is convertible.
    const uint8_t lt = kxpNodeType(l), rt = kxpNodeType(r);
    const bool li = lt == edtInteger || lt == edtInt64, ri = rt == edtInteger || rt == edtInt64;
    if (!li || !ri)
        return dmtNone;
    return lt == rt ? dmtExact : dmtConvertible;
}

void CKXPModOperator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res)
{
    // For Int64 and mixed pairs this is the only zero test; mod64 relies on it.
    if (isZero(r->asFloat(), 0))
        raise(kDivideByZero);
    // The result type follows the operand types: two Integers give an Integer, and anything else
    // that matched gives an Int64.
    if (kxpNodeType(l) == edtInteger && kxpNodeType(r) == edtInteger) {
        const int32_t a = l->asInteger(), b = r->asInteger();
        // An Integer holding a 64-bit payload can pass the test above yet read 0 in 32 bits.
        if (b == 0)
            raise(kDivideByZero);
        res->setAsInteger(mod32(a, b));
        return;
    }
    // Reached when at least one operand is Int64; the Integer of a mixed pair is read as 64 bits.
    res->setAsInt64(mod64(l->asInt64(), r->asInt64()));
}

// Percent, power, concatenation

int32_t CKXPPercentOperator::matchParamObj(IKXPNode *o) { return matchSingle(dataTypeCenterObj(), edtFloat, o); }
// A postfix percent is a plain division, so 5 becomes 0.05 whatever expression surrounds it.
void CKXPPercentOperator::doExecute(IKXPNode *o, CKXPCustomData *r) { r->setAsFloat(o->asFloat() / 100.0); }

int32_t CKXPPowerOperator::matchParamObj(IKXPNode *l, IKXPNode *r) { return doMatchParams(edtFloat, edtFloat, l, r); }
// Special cases are those of std::pow and raise nothing here: 0 to the power -1 gives infinity,
// and a negative base with a fractional exponent gives NaN.
void CKXPPowerOperator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res) { res->setAsFloat(std::pow(l->asFloat(), r->asFloat())); }

int32_t CKXPConcatOperator::matchParamObj(IKXPNode *l, IKXPNode *r) { return doMatchParams(edtString, edtString, l, r); }
// Both operands are read as strings, whatever their own type, and joined left before right. Which
// types may be joined is decided by the rating above.
void CKXPConcatOperator::doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *res) { res->setAsString(l->asString() + r->asString()); }

// Kernels of compiled programs: only the members themselves, not classes derived from them.
#define K_XP_KERNEL(Class, Kernel)                                                                 \
    int32_t Class::programKernel() { return typeid(*this) == typeid(Class) ? int32_t(Kernel) : 0; }

// A derived class inherits this method but gets 0, so its own doExecute is not bypassed by a
// kernel. For the members listed with a kernel, a change to doExecute has to be matched in that
// kernel, or compiled programs would give other results. Integer division, mod, percent, power and
// concatenation have no entry in this list.
K_XP_KERNEL(CKXPPlusIOperator, kxkPosI)
K_XP_KERNEL(CKXPPlusInt64Operator, kxkPosL)
K_XP_KERNEL(CKXPPlusFOperator, kxkPosF)
K_XP_KERNEL(CKXPMinusIOperator, kxkNegI)
K_XP_KERNEL(CKXPMinusInt64Operator, kxkNegL)
K_XP_KERNEL(CKXPMinusFOperator, kxkNegF)
K_XP_KERNEL(CKXPAddIOperator, kxkAddI)
K_XP_KERNEL(CKXPAddInt64Operator, kxkAddL)
K_XP_KERNEL(CKXPAddFOperator, kxkAddF)
K_XP_KERNEL(CKXPSubtractIOperator, kxkSubI)
K_XP_KERNEL(CKXPSubtractInt64Operator, kxkSubL)
K_XP_KERNEL(CKXPSubtractFOperator, kxkSubF)
K_XP_KERNEL(CKXPMultiplyIOperator, kxkMulI)
K_XP_KERNEL(CKXPMultiplyInt64Operator, kxkMulL)
K_XP_KERNEL(CKXPMultiplyFOperator, kxkMulF)
K_XP_KERNEL(CKXPDivideFOperator, kxkDivF)
// Date, unsigned and byte-string members are computed by their objects.
K_XP_KERNEL(CKXPAddDOperator, kxkNone)
K_XP_KERNEL(CKXPAddUInt64Operator, kxkNone)
K_XP_KERNEL(CKXPAddBlobOperator, kxkNone)
K_XP_KERNEL(CKXPSubtractD2Operator, kxkNone)
K_XP_KERNEL(CKXPSubtractD1Operator, kxkNone)
K_XP_KERNEL(CKXPSubtractUInt64Operator, kxkNone)
K_XP_KERNEL(CKXPMultiplyUInt64Operator, kxkNone)
#undef K_XP_KERNEL

K_REGISTER_BUILTIN(CKXPPlusIOperator)
K_REGISTER_BUILTIN(CKXPPlusInt64Operator)
K_REGISTER_BUILTIN(CKXPPlusFOperator)
K_REGISTER_BUILTIN(CKXPMinusIOperator)
K_REGISTER_BUILTIN(CKXPMinusInt64Operator)
K_REGISTER_BUILTIN(CKXPMinusFOperator)
K_REGISTER_BUILTIN(CKXPAddDOperator)
K_REGISTER_BUILTIN(CKXPAddIOperator)
K_REGISTER_BUILTIN(CKXPAddInt64Operator)
K_REGISTER_BUILTIN(CKXPAddUInt64Operator)
K_REGISTER_BUILTIN(CKXPAddFOperator)
K_REGISTER_BUILTIN(CKXPAddBlobOperator)
K_REGISTER_BUILTIN(CKXPSubtractD2Operator)
K_REGISTER_BUILTIN(CKXPSubtractD1Operator)
K_REGISTER_BUILTIN(CKXPSubtractIOperator)
K_REGISTER_BUILTIN(CKXPSubtractInt64Operator)
K_REGISTER_BUILTIN(CKXPSubtractUInt64Operator)
K_REGISTER_BUILTIN(CKXPSubtractFOperator)
K_REGISTER_BUILTIN(CKXPMultiplyIOperator)
K_REGISTER_BUILTIN(CKXPMultiplyInt64Operator)
K_REGISTER_BUILTIN(CKXPMultiplyUInt64Operator)
K_REGISTER_BUILTIN(CKXPMultiplyFOperator)
K_REGISTER_BUILTIN(CKXPDivideIOperator)
K_REGISTER_BUILTIN(CKXPDivideInt64Operator)
K_REGISTER_BUILTIN(CKXPDivideUInt64Operator)
K_REGISTER_BUILTIN(CKXPDivideFOperator)
K_REGISTER_BUILTIN(CKXPModOperator)
K_REGISTER_BUILTIN(CKXPPercentOperator)
K_REGISTER_BUILTIN(CKXPPowerOperator)
K_REGISTER_BUILTIN(CKXPConcatOperator)

/*
 * Evaluates the six comparison operators. A member's matchParamObj first judges the operand types;
 * on execution the operator's doExecuteObj runs the common base step, settles nulls where the
 * operator has a rule for them, and calls back into the typed member. The members keep no
 * comparison logic of their own but forward to Rule<Code>, so a change to one Rule reaches every
 * operator of that type. Members with a kernel also report its id through programKernel, and any
 * class derived from them reports 0, which keeps it off the built-in kernel.
 */
#include "kxpcompareops.h"
#include "kxpprogram.h"
#include <typeinfo>

// ---------------------------------------------------------------------------------------------
// Operator bases

void CKXPEqualOperator::doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result)
{
    CKXPCustomBinaryOperator::doExecuteObj(left, right, result);
    // With ANSI nulls off, nulls compare like values: null = null is true and null = 5 is false.
    // With ANSI nulls on this block is skipped and the operands go straight to compareValues.
    if (!checkAnsiNulls()) {
        if (left->isNull()) {
            result->setAsBoolean(right->isNull());
            return;
        }
        // The left operand is known not to be null here, so a null on the right can only mean
        // unequal.
        if (right->isNull()) {
            result->setAsBoolean(false);
            return;
        }
    }
    // The Null member stores nothing in compareValues, so with ANSI nulls on its result stays as
    // the base step left it.
    compareValues(left, right, result);
}

// Mirrors the "=" operator, with each null answer negated. Keep the two in step, or "<>" stops
// being the opposite of "=" for nulls.
void CKXPNotEqualOperator::doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result)
{
    CKXPCustomBinaryOperator::doExecuteObj(left, right, result);
    if (!checkAnsiNulls()) {
        if (left->isNull()) {
            // null <> null gives false, null <> 5 gives true.
            result->setAsBoolean(!right->isNull());
            return;
        }
        if (right->isNull()) {
            result->setAsBoolean(true);
            return;
        }
    }
    compareValues(left, right, result);
}

// Combines the member's two hooks: strictly greater wins at once, then nulls are settled, and only
// two non-null operands are tested for equality. checkAnsiNulls is not consulted, so two nulls
// that are not strictly greater give true under either setting.
void CKXPGreaterEqualOperator::doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result)
{
    CKXPCustomBinaryOperator::doExecuteObj(left, right, result);
    // The strict test reads the values before any null test.
    if (valuesGreater(left, right))
        result->setAsBoolean(true);
    else if (left->isNull())
        result->setAsBoolean(right->isNull());
    else if (right->isNull())
        result->setAsBoolean(false);
    else
        result->setAsBoolean(valuesEqual(left, right));
}

// The counterpart of ">=" with valuesLess as the strict test; the order of the steps and the null
// answers are the same.
void CKXPLessEqualOperator::doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result)
{
    CKXPCustomBinaryOperator::doExecuteObj(left, right, result);
    // A null operand takes part in this first test with whatever value its getter returns; the
    // null branches below are reached only when the test fails.
    if (valuesLess(left, right))
        result->setAsBoolean(true);
    else if (left->isNull())
        result->setAsBoolean(right->isNull());
    else if (right->isNull())
        result->setAsBoolean(false);
    else
        result->setAsBoolean(valuesEqual(left, right));
}

// ---------------------------------------------------------------------------------------------
// Typed rules

namespace {

// The 64-bit members' own rule: exact pair, or Integer on either or both sides.
template <uint8_t Code> int32_t matchWide(IKXPNode *left, IKXPNode *right)
{
    // For Code edtInt64 the accepted pairs besides Int64 with Int64 are Integer with Int64, Int64
    // with Integer, and Integer with Integer. A pair of Int64 and UInt64 is not in the list of
    // either wide member.
    static const KXPTypePair conv[] = {{edtInteger, Code}, {Code, edtInteger}, {edtInteger, edtInteger}};
    return kxpMatchPairs(kxpNodeType(left), kxpNodeType(right), KXPTypePair{Code, Code}, conv);
}

// Integer and UInt64 operands may meet in one member; both are read at full width so a large
// unsigned value never compares by its low 32 bits.
using Wide = __int128;
// A signed 128-bit type holds every Integer and every UInt64 value, so the sign survives as well.
// 4294967301 against 5 is greater here, although its low 32 bits are also 5.
inline Wide readIntegerSide(IKXPNode *n)
{
    return kxpNodeType(n) == edtUInt64 ? Wide(n->asUInt64()) : Wide(n->asInteger());
}
// The default is the reverse of readIntegerSide: only a static Integer is read as signed. That
// keeps Integer -1 below every unsigned value; read as unsigned 64-bit it would become
// 18446744073709551615.
inline Wide readUInt64Side(IKXPNode *n)
{
    return kxpNodeType(n) == edtInteger ? Wide(n->asInteger()) : Wide(n->asUInt64());
}

// Left undefined on purpose of the lookup: a type code without a specialization fails to compile
// instead of picking up some general comparison. edtNull has none, which is why the members guard
// their calls with if constexpr.
template <uint8_t Code> struct Rule;

// The three answers come from a single cmp, so for any pair exactly one of less, equal and greater
// holds.
template <> struct Rule<edtInteger> {
    static int cmp(IKXPNode *l, IKXPNode *r)
    {
        const Wide a = readIntegerSide(l), b = readIntegerSide(r);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    static bool equal(IKXPNode *l, IKXPNode *r) { return cmp(l, r) == 0; }
    static bool greater(IKXPNode *l, IKXPNode *r) { return cmp(l, r) > 0; }
    static bool less(IKXPNode *l, IKXPNode *r) { return cmp(l, r) < 0; }
    // The equality that "<=" uses, kept apart from equal because strings need a different one. For
    // every other ordered type it simply forwards.
    static bool lessEqualEqual(IKXPNode *l, IKXPNode *r) { return equal(l, r); }
};

// Needs no 128-bit step: the match lets in only Int64 and Integer operands, and both fit a signed
// 64-bit value.
template <> struct Rule<edtInt64> {
    static bool equal(IKXPNode *l, IKXPNode *r) { return l->asInt64() == r->asInt64(); }
    static bool greater(IKXPNode *l, IKXPNode *r) { return l->asInt64() > r->asInt64(); }
    static bool less(IKXPNode *l, IKXPNode *r) { return l->asInt64() < r->asInt64(); }
    static bool lessEqualEqual(IKXPNode *l, IKXPNode *r) { return equal(l, r); }
};

// Differs from the Integer rule only in which getter is the default for a side.
template <> struct Rule<edtUInt64> {
    static int cmp(IKXPNode *l, IKXPNode *r)
    {
        const Wide a = readUInt64Side(l), b = readUInt64Side(r);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    static bool equal(IKXPNode *l, IKXPNode *r) { return cmp(l, r) == 0; }
    static bool greater(IKXPNode *l, IKXPNode *r) { return cmp(l, r) > 0; }
    static bool less(IKXPNode *l, IKXPNode *r) { return cmp(l, r) < 0; }
    static bool lessEqualEqual(IKXPNode *l, IKXPNode *r) { return equal(l, r); }
};

template <> struct Rule<edtFloat> {
    // Values within the tolerance count as equal, so results of arithmetic that differ only by
    // rounding noise still compare as the same number.
    static bool equal(IKXPNode *l, IKXPNode *r) { return kxpSameFloat(l->asFloat(), r->asFloat(), kKXPFloatTolerance); }
    static bool greater(IKXPNode *l, IKXPNode *r)
    {
        // Only the code 1 means greater and only -1 means less; any other answer of
        // kxpCompareFloat makes both strict tests false.
        return kxpCompareFloat(l->asFloat(), r->asFloat(), kKXPFloatTolerance) == 1;
    }
    static bool less(IKXPNode *l, IKXPNode *r)
    {
        return kxpCompareFloat(l->asFloat(), r->asFloat(), kKXPFloatTolerance) == -1;
    }
    static bool lessEqualEqual(IKXPNode *l, IKXPNode *r) { return equal(l, r); }
};

// Equality within a millisecond; the strict orders use the float tolerance.
template <> struct Rule<edtDateTime> {
    static bool equal(IKXPNode *l, IKXPNode *r)
    {
        // Date-times are day numbers, where a millisecond is about 1.16e-8, so they need a
        // tolerance of their own instead of the one for plain numbers.
        return kxpSameFloat(l->asFloat(), r->asFloat(), kKXPDateTimeTolerance);
    }
    // Because the strict orders are the float ones, the date-time members of ">" and "<" report
    // the float kernels kxkGtF and kxkLtF. Those of "=", "<>", ">=" and "<=" involve equality and
    // have separate kernels. A change to the strict order here has to be matched there.
    static bool greater(IKXPNode *l, IKXPNode *r) { return Rule<edtFloat>::greater(l, r); }
    static bool less(IKXPNode *l, IKXPNode *r) { return Rule<edtFloat>::less(l, r); }
    static bool lessEqualEqual(IKXPNode *l, IKXPNode *r) { return equal(l, r); }
};

// "<" collates with case like ">", ">=" and "<=", so a < b exactly when b > a.
template <> struct Rule<edtString> {
    // Used by "=", "<>" and the equality half of ">=". It asks kxpSameStr, not the collation that
    // decides the order.
    static bool equal(IKXPNode *l, IKXPNode *r) { return kxpSameStr(l->asString(), r->asString()); }
    static bool greater(IKXPNode *l, IKXPNode *r) { return kxpCollateStr(l->asString(), r->asString()) > 0; }
    static bool less(IKXPNode *l, IKXPNode *r) { return kxpCollateStr(l->asString(), r->asString()) < 0; }
    // The equality half of "<=" asks the collation instead, so together with less it amounts to a
    // collation result of at most 0.
    static bool lessEqualEqual(IKXPNode *l, IKXPNode *r) { return kxpCollateStr(l->asString(), r->asString()) == 0; }
};

// Has equality only, since no ordered operator is instantiated for Boolean. Adding one would need
// greater, less and lessEqualEqual here first.
template <> struct Rule<edtBoolean> {
    static bool equal(IKXPNode *l, IKXPNode *r) { return l->asBoolean() == r->asBoolean(); }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Members

// doMatchParams is protected; each member reaches it as this.
#define K_MEMBER_MATCH(Template)                                                                   \
    template <uint8_t Code> int32_t Template<Code>::matchParamObj(IKXPNode *left, IKXPNode *right)  \
    {                                                                                              \
        if constexpr (Code == edtInt64 || Code == edtUInt64)                                       \
            return matchWide<Code>(left, right);                                                   \
        else if constexpr (Code == edtNull)                                                        \
            return kxpNodeType(left) == edtNull || kxpNodeType(right) == edtNull ? dmtExact : dmtNone; \
        else                                                                                       \
            return this->doMatchParams(Code, Code, left, right);                                   \
    }

// Gives each template its match method. The branch is chosen at compile time from Code: wide
// integers use the pair list, Null matches when at least one side has static type Null, and every
// other type asks doMatchParams for its own code on both sides.
K_MEMBER_MATCH(KXPEqualMember)
K_MEMBER_MATCH(KXPNotEqualMember)
K_MEMBER_MATCH(KXPGreaterThanMember)
K_MEMBER_MATCH(KXPGreaterEqualMember)
K_MEMBER_MATCH(KXPLessThanMember)
K_MEMBER_MATCH(KXPLessEqualMember)

template <uint8_t Code>
void KXPEqualMember<Code>::compareValues(IKXPNode *left, IKXPNode *right, CKXPCustomData *result)
{
    // The Null member has no values to compare.
    if constexpr (Code != edtNull)
        result->setAsBoolean(Rule<Code>::equal(left, right));
}

template <uint8_t Code>
void KXPNotEqualMember<Code>::compareValues(IKXPNode *left, IKXPNode *right, CKXPCustomData *result)
{
    // The guard is needed for compilation too: there is no Rule<edtNull>, and the discarded branch
    // is never instantiated for that code.
    if constexpr (Code != edtNull)
        result->setAsBoolean(!Rule<Code>::equal(left, right));
}

// Overrides doExecuteObj directly, as ">" has no null rule and no hook. The stored answer is
// always that of the Rule, with a null operand taking part through its getter.
template <uint8_t Code>
void KXPGreaterThanMember<Code>::doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result)
{
    // The base step comes first, as in the other operators, and the comparison then overwrites any
    // result it may have set.
    CKXPGreaterThanOperator::doExecuteObj(left, right, result);
    result->setAsBoolean(Rule<Code>::greater(left, right));
}

// Same course as ">", with the strict less of the Rule.
template <uint8_t Code>
void KXPLessThanMember<Code>::doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result)
{
    CKXPLessThanOperator::doExecuteObj(left, right, result);
    result->setAsBoolean(Rule<Code>::less(left, right));
}

template <uint8_t Code> bool KXPGreaterEqualMember<Code>::valuesEqual(IKXPNode *left, IKXPNode *right)
{
    // For strings this is kxpSameStr, whereas the matching hook of "<=" below uses the collation.
    return Rule<Code>::equal(left, right);
}

template <uint8_t Code> bool KXPGreaterEqualMember<Code>::valuesGreater(IKXPNode *left, IKXPNode *right)
{
    return Rule<Code>::greater(left, right);
}

template <uint8_t Code> bool KXPLessEqualMember<Code>::valuesEqual(IKXPNode *left, IKXPNode *right)
{
    // Must stay lessEqualEqual and not equal: for strings the two are different tests.
    return Rule<Code>::lessEqualEqual(left, right);
}

template <uint8_t Code> bool KXPLessEqualMember<Code>::valuesLess(IKXPNode *left, IKXPNode *right)
{
    return Rule<Code>::less(left, right);
}

// The template methods are defined in this source file only, so each type code the header uses has
// to be instantiated here; a missing line shows up as an unresolved symbol at link time.
template class KXPEqualMember<edtInteger>;
template class KXPEqualMember<edtInt64>;
template class KXPEqualMember<edtUInt64>;
template class KXPEqualMember<edtFloat>;
template class KXPEqualMember<edtString>;
template class KXPEqualMember<edtBoolean>;
template class KXPEqualMember<edtDateTime>;
// Null exists for "=" and "<>" alone; the ordered operators have no member that matches a bare
// null by type.
template class KXPEqualMember<edtNull>;
template class KXPNotEqualMember<edtInteger>;
template class KXPNotEqualMember<edtInt64>;
template class KXPNotEqualMember<edtUInt64>;
template class KXPNotEqualMember<edtFloat>;
template class KXPNotEqualMember<edtString>;
template class KXPNotEqualMember<edtBoolean>;
template class KXPNotEqualMember<edtDateTime>;
template class KXPNotEqualMember<edtNull>;
// Lists the six types that have an order. Boolean and Null are left out because their Rule has no
// strict tests or does not exist.
#define K_INSTANTIATE_ORDERED(Template)                                                            \
    template class Template<edtInteger>;                                                           \
    template class Template<edtInt64>;                                                             \
    template class Template<edtUInt64>;                                                            \
    template class Template<edtFloat>;                                                             \
    template class Template<edtDateTime>;                                                          \
    template class Template<edtString>;
K_INSTANTIATE_ORDERED(KXPGreaterThanMember)
K_INSTANTIATE_ORDERED(KXPGreaterEqualMember)
K_INSTANTIATE_ORDERED(KXPLessThanMember)
K_INSTANTIATE_ORDERED(KXPLessEqualMember)

// Kernels of compiled programs: only the members themselves, not classes derived from them.
#define K_XP_COMPARE_KERNEL(Class, Kernel)                                                         \
    int32_t Class::programKernel() { return typeid(*this) == typeid(Class) ? int32_t(Kernel) : 0; }

K_XP_COMPARE_KERNEL(CKXPEqualFOperator, kxkEqF)
K_XP_COMPARE_KERNEL(CKXPEqualDOperator, kxkEqD)
K_XP_COMPARE_KERNEL(CKXPEqualIOperator, kxkEqI)
K_XP_COMPARE_KERNEL(CKXPEqualInt64Operator, kxkEqL)
K_XP_COMPARE_KERNEL(CKXPEqualBOperator, kxkEqB)
K_XP_COMPARE_KERNEL(CKXPNotEqualFOperator, kxkNeF)
K_XP_COMPARE_KERNEL(CKXPNotEqualDOperator, kxkNeD)
K_XP_COMPARE_KERNEL(CKXPNotEqualIOperator, kxkNeI)
K_XP_COMPARE_KERNEL(CKXPNotEqualInt64Operator, kxkNeL)
K_XP_COMPARE_KERNEL(CKXPNotEqualBOperator, kxkNeB)
K_XP_COMPARE_KERNEL(CKXPGreaterThanFOperator, kxkGtF)
K_XP_COMPARE_KERNEL(CKXPGreaterThanDOperator, kxkGtF)
K_XP_COMPARE_KERNEL(CKXPGreaterThanIOperator, kxkGtI)
K_XP_COMPARE_KERNEL(CKXPGreaterThanInt64Operator, kxkGtL)
K_XP_COMPARE_KERNEL(CKXPGreaterEqualFOperator, kxkGeF)
K_XP_COMPARE_KERNEL(CKXPGreaterEqualDOperator, kxkGeD)
K_XP_COMPARE_KERNEL(CKXPGreaterEqualIOperator, kxkGeI)
K_XP_COMPARE_KERNEL(CKXPGreaterEqualInt64Operator, kxkGeL)
K_XP_COMPARE_KERNEL(CKXPLessThanFOperator, kxkLtF)
K_XP_COMPARE_KERNEL(CKXPLessThanDOperator, kxkLtF)
K_XP_COMPARE_KERNEL(CKXPLessThanIOperator, kxkLtI)
K_XP_COMPARE_KERNEL(CKXPLessThanInt64Operator, kxkLtL)
K_XP_COMPARE_KERNEL(CKXPLessEqualFOperator, kxkLeF)
K_XP_COMPARE_KERNEL(CKXPLessEqualDOperator, kxkLeD)
K_XP_COMPARE_KERNEL(CKXPLessEqualIOperator, kxkLeI)
K_XP_COMPARE_KERNEL(CKXPLessEqualInt64Operator, kxkLeL)
#undef K_XP_COMPARE_KERNEL

K_REGISTER_BUILTIN(CKXPEqualIOperator)
K_REGISTER_BUILTIN(CKXPEqualInt64Operator)
K_REGISTER_BUILTIN(CKXPEqualUInt64Operator)
K_REGISTER_BUILTIN(CKXPEqualFOperator)
K_REGISTER_BUILTIN(CKXPEqualSOperator)
K_REGISTER_BUILTIN(CKXPEqualBOperator)
K_REGISTER_BUILTIN(CKXPEqualDOperator)
K_REGISTER_BUILTIN(CKXPEqualNOperator)
K_REGISTER_BUILTIN(CKXPNotEqualIOperator)
K_REGISTER_BUILTIN(CKXPNotEqualInt64Operator)
K_REGISTER_BUILTIN(CKXPNotEqualUInt64Operator)
K_REGISTER_BUILTIN(CKXPNotEqualFOperator)
K_REGISTER_BUILTIN(CKXPNotEqualSOperator)
K_REGISTER_BUILTIN(CKXPNotEqualBOperator)
K_REGISTER_BUILTIN(CKXPNotEqualDOperator)
K_REGISTER_BUILTIN(CKXPNotEqualNOperator)
K_REGISTER_BUILTIN(CKXPGreaterThanIOperator)
K_REGISTER_BUILTIN(CKXPGreaterThanInt64Operator)
K_REGISTER_BUILTIN(CKXPGreaterThanUInt64Operator)
K_REGISTER_BUILTIN(CKXPGreaterThanFOperator)
K_REGISTER_BUILTIN(CKXPGreaterThanDOperator)
K_REGISTER_BUILTIN(CKXPGreaterThanSOperator)
K_REGISTER_BUILTIN(CKXPGreaterEqualIOperator)
K_REGISTER_BUILTIN(CKXPGreaterEqualInt64Operator)
K_REGISTER_BUILTIN(CKXPGreaterEqualUInt64Operator)
K_REGISTER_BUILTIN(CKXPGreaterEqualFOperator)
K_REGISTER_BUILTIN(CKXPGreaterEqualDOperator)
K_REGISTER_BUILTIN(CKXPGreaterEqualSOperator)
K_REGISTER_BUILTIN(CKXPLessThanIOperator)
K_REGISTER_BUILTIN(CKXPLessThanInt64Operator)
K_REGISTER_BUILTIN(CKXPLessThanUInt64Operator)
K_REGISTER_BUILTIN(CKXPLessThanFOperator)
K_REGISTER_BUILTIN(CKXPLessThanDOperator)
K_REGISTER_BUILTIN(CKXPLessThanSOperator)
K_REGISTER_BUILTIN(CKXPLessEqualIOperator)
K_REGISTER_BUILTIN(CKXPLessEqualInt64Operator)
K_REGISTER_BUILTIN(CKXPLessEqualUInt64Operator)
K_REGISTER_BUILTIN(CKXPLessEqualFOperator)
K_REGISTER_BUILTIN(CKXPLessEqualDOperator)
K_REGISTER_BUILTIN(CKXPLessEqualSOperator)

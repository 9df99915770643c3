/*
 * Evaluates the logical operators on Booleans and the bitwise ones on 32-bit and 64-bit integers.
 * "And" and "Or" override execute() and call calc() on the operands themselves, which lets them
 * leave the right one unevaluated; the others compute in doExecuteObj() or doExecute() from
 * operand values. Matching asks the data type center how well the operand types fit Boolean,
 * Integer or Int64. The bitwise bodies come from one macro, with the shifts in helper functions
 * that define the result for every count.
 */
#include "kxplogicalops.h"
#include "kxpprogram.h"
#include <typeinfo>

// Logical

int32_t CKXPCustomLogicalOperator::matchParam(IKXPNode *left, IKXPNode *right)
{
    return doMatchParams(edtBoolean, edtBoolean, left, right);
}

void CKXPAndOperator::execute(IKXPNode *left, IKXPNode *right, IKXPData *result)
{
    // The right operand must not be calculated yet: whether it is needed depends on the left one.
    left->calc();
    // An invalid left operand decides the result at once, even if the right one would be false.
    if (left->isInvalid()) {
        result->setIsInvalid(true);
        return;
    }
    if (checkAnsiNulls()) {
        // Three-valued: false wins over null, null over true.
        const bool leftNull = left->isNull();
        // A null on the left can't end the evaluation, because a false on the right would still
        // make the result false.
        if (!leftNull && !left->asBoolean()) {
            result->setAsBoolean(false);
            return;
        }
        // From here the left is true or null. Null And false gives false, null And true gives
        // null, and true And null gives null.
        right->calc();
        if (right->isInvalid())
            result->setIsInvalid(true);
        else if (right->isNull())
            result->setIsNull(true);
        else if (leftNull && right->asBoolean())
            result->setIsNull(true);
        else
            result->setAsBoolean(right->asBoolean());
        return;
    }
    // Without ANSI nulls there is no separate null case: a null operand counts as whatever its
    // asBoolean() returns.
    if (!left->asBoolean()) {
        result->setAsBoolean(false);
        return;
    }
    right->calc();
    if (right->isInvalid())
        result->setIsInvalid(true);
    else
        result->setAsBoolean(right->asBoolean());
}

// Mirrors the And operator with true as the deciding value.
void CKXPOrOperator::execute(IKXPNode *left, IKXPNode *right, IKXPData *result)
{
    left->calc();
    if (left->isInvalid()) {
        result->setIsInvalid(true);
        return;
    }
    if (checkAnsiNulls()) {
        // Three-valued: true wins over null, null over false.
        const bool leftNull = left->isNull();
        if (!leftNull && left->asBoolean()) {
            result->setAsBoolean(true);
            return;
        }
        // From here the left is false or null. Null Or true gives true, null Or false gives null,
        // and false Or null gives null.
        right->calc();
        if (right->isInvalid())
            result->setIsInvalid(true);
        else if (right->isNull())
            result->setIsNull(true);
        else if (leftNull && !right->asBoolean())
            result->setIsNull(true);
        else
            result->setAsBoolean(right->asBoolean());
        return;
    }
    if (left->asBoolean()) {
        result->setAsBoolean(true);
        return;
    }
    right->calc();
    if (right->isInvalid())
        result->setIsInvalid(true);
    else
        result->setAsBoolean(right->asBoolean());
}

// Kernels of compiled programs: only these classes, not classes derived from them.
int32_t CKXPAndOperator::programKernel() { return typeid(*this) == typeid(CKXPAndOperator) ? int32_t(kxkAnd) : 0; }
// A derived class gets 0, so an execute() it overrides is not replaced by the built-in kernel.
int32_t CKXPOrOperator::programKernel() { return typeid(*this) == typeid(CKXPOrOperator) ? int32_t(kxkOr) : 0; }

void CKXPXorOperator::doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result)
{
    // The base runs first, so that the value set below is the one that remains in the result.
    CKXPCustomLogicalOperator::doExecuteObj(left, right, result);
    result->setAsBoolean(left->asBoolean() != right->asBoolean());
}

int32_t CKXPNotOperator::matchParam(IKXPNode *operand)
{
    IKXPDataTypeCenter *center = dataTypeCenterObj();
    // Without a type center nothing can be matched, so the operator is reported as not fitting.
    return center ? center->matchDataType(kxpNodeType(operand), edtBoolean) : int32_t(dmtNone);
}

void CKXPNotOperator::doExecute(IKXPNode *operand, CKXPCustomData *result)
{
    result->setAsBoolean(!operand->asBoolean());
}

// Bitwise

namespace {
// Rates a pair by its weaker side: the match is exact only if both operands match exactly, and one
// that doesn't fit rejects the pair.
int32_t matchBitPair(IKXPDataTypeCenter *center, uint8_t wanted, IKXPNode *left, IKXPNode *right)
{
    // Two nulls carry no type to choose an operator by, so they are rejected; a single null is
    // left to matchDataType().
    if (!center || (kxpNodeType(left) == edtNull && kxpNodeType(right) == edtNull))
        return dmtNone;
    const int32_t l = center->matchDataType(kxpNodeType(left), wanted);
    if (l == dmtNone)
        return dmtNone;
    const int32_t r = center->matchDataType(kxpNodeType(right), wanted);
    if (r == dmtNone)
        return dmtNone;
    return l == dmtExact && r == dmtExact ? dmtExact : dmtConvertible;
}

int32_t matchBitOperand(IKXPDataTypeCenter *center, uint8_t wanted, IKXPNode *operand)
{
    // With one operand, a null leaves no type to go by and is rejected.
    if (!center || kxpNodeType(operand) == edtNull)
        return dmtNone;
    return center->matchDataType(kxpNodeType(operand), wanted);
}

// Shifts in unsigned arithmetic: no undefined behaviour on negative values.
int32_t shl32(int32_t value, int32_t count)
{
    // Only the low five bits of the count are used: a count of 33 shifts by 1, and -1 shifts by
    // 31.
    return int32_t(uint32_t(value) << (uint32_t(count) & 31u));
}

int32_t sar32(int32_t value, int32_t count)
{
    const uint32_t n = uint32_t(count) & 31u;
    const uint32_t u = uint32_t(value);
    // Inverting before and after the shift fills the top with ones for negative values. For -8
    // shifted by 1, ~u is 7, 7 >> 1 is 3, and ~3 is -4.
    return int32_t(value < 0 ? ~(~u >> n) : u >> n);
}

int64_t shl64(int64_t value, int64_t count)
{
    // Unlike the 32-bit shifts, this keeps the low eight bits of the count, so 64 to 255 push out
    // every bit and 256 acts as 0.
    const uint32_t n = uint32_t(count) & 0xFFu;
    return n >= 64 ? 0 : int64_t(uint64_t(value) << n);
}

int64_t sar64(int64_t value, int64_t count)
{
    const uint32_t n = uint32_t(count) & 0xFFu;
    // C++ leaves a shift of a 64-bit value by 64 or more undefined, so the result is given
    // directly: all sign bits, which is -1 or 0.
    if (n >= 64)
        return value < 0 ? -1 : 0;
    const uint64_t u = uint64_t(value);
    return int64_t(value < 0 ? ~(~u >> n) : u >> n);
}
} // namespace

int32_t CKXPBitOperator::matchParamObj(IKXPNode *left, IKXPNode *right)
{
    return matchBitPair(dataTypeCenterObj(), edtInteger, left, right);
}

int32_t CKXP64BitOperator::matchParamObj(IKXPNode *left, IKXPNode *right)
{
    return matchBitPair(dataTypeCenterObj(), edtInt64, left, right);
}

// Read and Write fix the width, and Expression works on the locals a and b, so those names are
// part of the macro's contract. The base method runs before the operands are read.
#define K_XP_BIT_EXECUTE(Class, Base, Read, Write, Expression)                                    \
    void Class::doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result)              \
    {                                                                                              \
        Base::doExecuteObj(left, right, result);                                                   \
        const auto a = left->Read();                                                               \
        const auto b = right->Read();                                                              \
        result->Write(Expression);                                                                 \
    }

K_XP_BIT_EXECUTE(CKXPBitAndOperator, CKXPBitOperator, asInteger, setAsInteger, a & b)
K_XP_BIT_EXECUTE(CKXPBitOrOperator, CKXPBitOperator, asInteger, setAsInteger, a | b)
K_XP_BIT_EXECUTE(CKXPBitXorOperator, CKXPBitOperator, asInteger, setAsInteger, a ^ b)
K_XP_BIT_EXECUTE(CKXPBitShlOperator, CKXPBitOperator, asInteger, setAsInteger, shl32(a, b))
K_XP_BIT_EXECUTE(CKXPBitShrOperator, CKXPBitOperator, asInteger, setAsInteger, sar32(a, b))
K_XP_BIT_EXECUTE(CKXP64BitAndOperator, CKXP64BitOperator, asInt64, setAsInt64, a & b)
K_XP_BIT_EXECUTE(CKXP64BitOrOperator, CKXP64BitOperator, asInt64, setAsInt64, a | b)
K_XP_BIT_EXECUTE(CKXP64BitXorOperator, CKXP64BitOperator, asInt64, setAsInt64, a ^ b)
K_XP_BIT_EXECUTE(CKXP64BitShlOperator, CKXP64BitOperator, asInt64, setAsInt64, shl64(a, b))
K_XP_BIT_EXECUTE(CKXP64BitShrOperator, CKXP64BitOperator, asInt64, setAsInt64, sar64(a, b))
#undef K_XP_BIT_EXECUTE

int32_t CKXPBitNotOperator::matchParamObj(IKXPNode *operand)
{
    return matchBitOperand(dataTypeCenterObj(), edtInteger, operand);
}

void CKXPBitNotOperator::doExecute(IKXPNode *operand, CKXPCustomData *result)
{
    // Inverts all 32 bits, so 5 gives -6.
    result->setAsInteger(~operand->asInteger());
}

int32_t CKXP64BitNotOperator::matchParamObj(IKXPNode *operand)
{
    return matchBitOperand(dataTypeCenterObj(), edtInt64, operand);
}

void CKXP64BitNotOperator::doExecute(IKXPNode *operand, CKXPCustomData *result)
{
    result->setAsInt64(~operand->asInt64());
}

K_REGISTER_BUILTIN(CKXPAndOperator)
K_REGISTER_BUILTIN(CKXPOrOperator)
K_REGISTER_BUILTIN(CKXPNotOperator)
K_REGISTER_BUILTIN(CKXPXorOperator)
K_REGISTER_BUILTIN(CKXPBitAndOperator)
K_REGISTER_BUILTIN(CKXPBitOrOperator)
K_REGISTER_BUILTIN(CKXPBitXorOperator)
K_REGISTER_BUILTIN(CKXPBitNotOperator)
K_REGISTER_BUILTIN(CKXPBitShlOperator)
K_REGISTER_BUILTIN(CKXPBitShrOperator)
K_REGISTER_BUILTIN(CKXP64BitAndOperator)
K_REGISTER_BUILTIN(CKXP64BitOrOperator)
K_REGISTER_BUILTIN(CKXP64BitXorOperator)
K_REGISTER_BUILTIN(CKXP64BitNotOperator)
K_REGISTER_BUILTIN(CKXP64BitShlOperator)
K_REGISTER_BUILTIN(CKXP64BitShrOperator)

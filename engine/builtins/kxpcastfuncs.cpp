/*
 * Implements the null and invalid tests, a dummy that just evaluates its operands, and two sets of
 * type conversions. The tests and the dummy override executeObj and call calc() themselves, while
 * the conversions work through doExecute. Plain casts take one operand and carry its null flag
 * over. In the Cast family a shared doExecute answers null operands and leaves the rest to doCast,
 * which can then count on a first operand that exists and is not null.
 */
#include "kxpcastfuncs.h"
#include "kvnexception.h"
#include "knumeric.h"
#include "ktextfuncs.h"
#include "kxpexception.h"

K_REGISTER_BUILTIN(CKXPIsNullFunc)
K_REGISTER_BUILTIN(CKXPIsInvalidFunc)
K_REGISTER_BUILTIN(CKXPIntegerCastFunc)
K_REGISTER_BUILTIN(CKXPInt64CastFunc)
K_REGISTER_BUILTIN(CKXPUInt64CastFunc)
K_REGISTER_BUILTIN(CKXPFloatCastFunc)
K_REGISTER_BUILTIN(CKXPStringCastFunc)
K_REGISTER_BUILTIN(CKXPBooleanCastFunc)
K_REGISTER_BUILTIN(CKXPDateTimeCastFunc)
K_REGISTER_BUILTIN(CKXPDummyFunc)
K_REGISTER_BUILTIN(CKXPCastIntegerFunc)
K_REGISTER_BUILTIN(CKXPCastInt64Func)
K_REGISTER_BUILTIN(CKXPCastUInt64Func)
K_REGISTER_BUILTIN(CKXPCastFloatFunc)
K_REGISTER_BUILTIN(CKXPCastStringFunc)
K_REGISTER_BUILTIN(CKXPCastBooleanFunc)
K_REGISTER_BUILTIN(CKXPCastDateTimeFunc)

namespace {

int32_t oneOperand(int32_t count) { return count == 1 ? dmtExact : dmtNone; }

// The state tests evaluate their operand themselves; a missing one reads as neither flag.
IKXPNode *evaluated(IKXPNodeList *params)
{
    IKXPNode *node = kxpParam(params, 0);
    // Evaluation has to come before the callers read the null and invalid flags.
    if (node)
        node->calc();
    return node;
}

// The width, places or length operand, when given and not null.
IKXPNode *extraOperand(int32_t count, IKXPNodeList *params)
{
    if (count < 2)
        return nullptr;
    // A null second operand counts as not given, so the value is converted without narrowing,
    // rounding or cutting.
    IKXPNode *node = kxpParam(params, 1);
    return node && !node->isNull() ? node : nullptr;
}

[[noreturn]] void badWidth(int64_t width)
{
    // Shown as stored, without translation.
    const QString text = kvnFillPlaceholder(QString::fromUtf8("非法整数长度[%d]"), QStringLiteral("%d"),
                                            QString::number(width));
    // The second argument keeps the low 32 bits of the width: 4294967304 (2^32 + 8) is passed as
    // 8, while the text shows the full number.
    kxpError(text, static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(width))));
}

// Keeps the low bytes of value; 0 and (for 64-bit values) widths beyond 4 are refused by the
// callers before.
uint64_t lowBytes(uint64_t value, int64_t width)
{
    switch (width) {
    case 1:
        return value & 0xFFu;
    case 2:
        return value & 0xFFFFu;
    case 4:
        return value & 0xFFFFFFFFu;
    // Width 0 passes the callers' checks and ends here, with the value left whole.
    default:
        return value;
    }
}

} // namespace

// ---- State tests and Dummy ------------------------------------------------------------------

int32_t CKXPIsNullFunc::matchParamObj(int32_t count, IKXPNodeList *) { return oneOperand(count); }

void CKXPIsNullFunc::executeObj(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    IKXPNode *node = evaluated(params);
    // Invalid is tested before null: an invalid operand makes the result itself invalid, and no
    // boolean is written.
    if (node && node->isInvalid()) {
        result->setIsInvalid(true);
        return;
    }
    result->setAsBoolean(node && node->isNull());
}

int32_t CKXPIsInvalidFunc::matchParamObj(int32_t count, IKXPNodeList *) { return oneOperand(count); }

void CKXPIsInvalidFunc::executeObj(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    IKXPNode *node = evaluated(params);
    result->setAsBoolean(node && node->isInvalid());
}

void CKXPDummyFunc::executeObj(int32_t count, IKXPNodeList *params, CKXPCustomData *)
{
    // Operands are evaluated from left to right and their values dropped; the result object is not
    // touched.
    for (int32_t i = 0; i < count; ++i)
        if (IKXPNode *node = kxpParam(params, i))
            node->calc();
}

// ---- Plain casts ----------------------------------------------------------------------------

int32_t CKXPTypeCastCustomFunc::matchParamObj(int32_t count, IKXPNodeList *) { return oneOperand(count); }

// The null flag is copied after the setter so that it has the last word; a null operand is still
// read and written first. Using node untested rests on oneOperand admitting exactly one operand.
#define K_TYPE_CAST_EXECUTE(Class, Getter, Setter)                                                 \
    void Class::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)                   \
    {                                                                                              \
        IKXPNode *node = kxpParam(params, 0);                                                      \
        result->Setter(node->Getter());                                                            \
        result->setIsNull(node->isNull());                                                         \
    }

K_TYPE_CAST_EXECUTE(CKXPIntegerCastFunc, asInteger, setAsInteger)
K_TYPE_CAST_EXECUTE(CKXPInt64CastFunc, asInt64, setAsInt64)
K_TYPE_CAST_EXECUTE(CKXPUInt64CastFunc, asUInt64, setAsUInt64)
K_TYPE_CAST_EXECUTE(CKXPFloatCastFunc, asFloat, setAsFloat)
K_TYPE_CAST_EXECUTE(CKXPStringCastFunc, asString, setAsString)
K_TYPE_CAST_EXECUTE(CKXPBooleanCastFunc, asBoolean, setAsBoolean)
K_TYPE_CAST_EXECUTE(CKXPDateTimeCastFunc, asFloat, setAsFloat)

#undef K_TYPE_CAST_EXECUTE

// ---- Cast family ----------------------------------------------------------------------------

int32_t CKXPCastFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    if (count == 1)
        return dmtExact;
    // The static type must be edtInteger itself; a width typed edtInt64 or edtFloat does not
    // match.
    if (count == 2)
        return kxpNodeType(kxpParam(params, 1)) == edtInteger ? dmtExact : dmtNone;
    return dmtNone;
}

void CKXPCastFunc::doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    IKXPNode *first = kxpParam(params, 0);
    // A null value returns before the second operand is looked at, so even an illegal width raises
    // no error then.
    if (!first || first->isNull()) {
        result->setIsNull(true);
        return;
    }
    doCast(count, params, result);
}

void CKXPCastIntegerFunc::doCast(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    int32_t value = kxpParam(params, 0)->asInteger();
    if (IKXPNode *extra = extraOperand(count, params)) {
        const int32_t width = extra->asInteger();
        if (width != 0 && width != 1 && width != 2 && width != 4)
            badWidth(width);
        // Masking does not extend the sign: 300 with width 1 is 0x12C & 0xFF = 44, and -1 becomes
        // 255. Width 4 keeps all 32 bits, so -1 stays -1.
        value = static_cast<int32_t>(static_cast<uint32_t>(lowBytes(static_cast<uint32_t>(value), width)));
    }
    result->setAsInteger(value);
}

void CKXPCastInt64Func::doCast(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    int64_t value = kxpParam(params, 0)->asInt64();
    if (IKXPNode *extra = extraOperand(count, params)) {
        const int64_t width = extra->asInt64();
        if (width != 0 && width != 1 && width != 2 && width != 4)
            badWidth(width);
        // Here width 4 drops the upper half, so -1 becomes 4294967295. Width 0 or none keeps all
        // 64 bits; 8 is refused.
        value = static_cast<int64_t>(lowBytes(static_cast<uint64_t>(value), width));
    }
    result->setAsInt64(value);
}

void CKXPCastUInt64Func::doCast(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    uint64_t value = kxpParam(params, 0)->asUInt64();
    if (IKXPNode *extra = extraOperand(count, params)) {
        const uint64_t raw = extra->asUInt64();
        const int64_t width = static_cast<int64_t>(raw);
        // The check uses the unsigned value; the signed copy serves lowBytes and the error text.
        if (raw != 0 && raw != 1 && raw != 2 && raw != 4)
            badWidth(width);
        value = lowBytes(value, width);
    }
    result->setAsUInt64(value);
}

void CKXPCastFloatFunc::doCast(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    double value = kxpParam(params, 0)->asFloat();
    if (IKXPNode *extra = extraOperand(count, params))
        value = fRound(value, extra->asInteger(), 1e-12);
    result->setAsFloat(value);
}

void CKXPCastStringFunc::doCast(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    QString text = kxpParam(params, 0)->asString();
    if (IKXPNode *extra = extraOperand(count, params)) {
        const int32_t length = extra->asInteger();
        // Cuts only for lengths from 0 to one below the size: with 5 UTF-16 code units, 3 cuts,
        // while 5, 9 and -1 leave the text whole.
        if (length >= 0 && length < text.size())
            text = copy(text, 0, length);
    }
    result->setAsString(text);
}

void CKXPCastBooleanFunc::doCast(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsBoolean(kxpParam(params, 0)->asBoolean());
}

void CKXPCastDateTimeFunc::doCast(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    // A date-time is a day number held as a double, so the float accessors serve; a second operand
    // is not read.
    result->setAsFloat(kxpParam(params, 0)->asFloat());
}

#pragma once
// Random-number functions: a Float in [0, 1], an integer below a bound in three widths and an
// integer within a half-open range, all drawn from a 15-bit generator of the calling thread.
#include "kxpmathfuncs.h"

// Source of the seed a thread's generator takes on the thread's first draw.
typedef uint32_t (*KXPRandomSeedSource)();
// Null restores the default: the millisecond clock mixed with the thread's identity.
void kxpSetRandomSeedSource(KXPRandomSeedSource source);

// Next value of the calling thread's generator, 0 to 32767.
int32_t kxpRandom15();
// kxpRandom15() / 32767.0: 0 to 1, both included.
double kxpRandomFloat();
// 0 for n <= 0, else a value below n (below 32768 whatever n is).
int32_t kxpRandomInt(int32_t n);
// a when both are equal; the smaller when the span overflows 32 bits; else the smaller plus
// a draw modulo the span, so the larger is never returned.
int32_t kxpRandomRange(int32_t a, int32_t b);

class CKXPRandomIFunc : public CKXP1ParamMathCustomFunc {
    K_BUILTIN_VARYING(CKXP1ParamMathCustomFunc)
    K_BUILTIN_NAME("Random")
    K_BUILTIN_DESCRIPTION("Return of not more than x random integer")
    K_BUILTIN_PARAMS("ARange: Integer")
    K_BUILTIN_RESULT(edtInteger)
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;

protected:
    uint8_t paramType() override { return edtInteger; }
};

class CKXPRandomInt64Func : public CKXP1ParamMathCustomFunc {
    K_BUILTIN_VARYING(CKXP1ParamMathCustomFunc)
    K_BUILTIN_NAME("RandomInt64")
    K_BUILTIN_DESCRIPTION("Return of not more than x random 64-bit integer")
    K_BUILTIN_PARAMS("ARange: Int64")
    K_BUILTIN_RESULT(edtInt64)
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;

protected:
    uint8_t paramType() override { return edtInt64; }
};

class CKXPRandomUInt64Func : public CKXP1ParamMathCustomFunc {
    K_BUILTIN_VARYING(CKXP1ParamMathCustomFunc)
    K_BUILTIN_NAME("RandomUInt64")
    K_BUILTIN_DESCRIPTION("Return of not more than x random 64-bit unsigned integer")
    K_BUILTIN_PARAMS("ARange: UInt64")
    K_BUILTIN_RESULT(edtUInt64)
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;

protected:
    uint8_t paramType() override { return edtUInt64; }
};

class CKXPRandomFFunc : public CKXPMathCustomFunc {
    K_BUILTIN_VARYING(CKXPMathCustomFunc)
    K_BUILTIN_NAME("Random")
    K_BUILTIN_DESCRIPTION("Returns a random floating point number is not greater than X")
    K_BUILTIN_RESULT(edtFloat)
    QString paramProposal() override { return QString(); }
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
};

class CKXPRandomRangeFunc : public CKXP2ParamMathCustomFunc {
    K_BUILTIN_VARYING(CKXP2ParamMathCustomFunc)
    K_BUILTIN_NAME("RandomRange")
    K_BUILTIN_DESCRIPTION("Returns a random number within the given range")
    K_BUILTIN_PARAMS("AFrom: Integer-Start, ATo: Integer-End")
    K_BUILTIN_RESULT(edtInteger)
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
};

K_DECLARE_BUILTIN_FACTORY(CKXPRandomIFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPRandomInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPRandomUInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPRandomFFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPRandomRangeFunc)

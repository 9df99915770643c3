/*
 * Declares a shallow class hierarchy in which each level settles one part of a function. The root
 * gives the catalog and a default result type, the classes below it decide which parameter lists
 * are accepted, and the leaves supply their texts and the computation in doExecute(). Matching and
 * execution are separate calls over the same count and node list, so a doExecute() body relies on
 * the shape its matchParamObj() accepted. Each leaf class also has a factory declaration at the
 * end, and the shared bases have none.
 */
#pragma once
// Mathematical functions of the expression language: absolute value, exponential and
// logarithms, integer parts, rounding, roots, trigonometry in radians and degrees, Pi and the
// angle conversions. All answer the catalog "Math Functions".
#include "kxpbuiltinbase.h"

// The signatures below use this type only through pointers, so the forward declaration is enough
// here.
class CKXPCustomData;

class CKXPMathCustomFunc : public CKXPCustomFunction {
    K_BUILTIN_CONSTANT(CKXPCustomFunction)
    QString catalog() override;
    // Default result type for the leaves that do not override it: the first Abs variant, the
    // logarithm to a given base, decimal rounding and Pi. Changing it changes all four.
    uint8_t resultDataType() override;
};

// One parameter, matched against paramType() (Float unless a member says otherwise).
class CKXP1ParamMathCustomFunc : public CKXPMathCustomFunc {
public:
    // Reads the expected type through the virtual paramType(), so a subclass accepts another type
    // by overriding that hook and keeps this matching code.
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    QString paramProposal() override;

protected:
    // Governs the accepted parameter only. A subclass that returns another type must override
    // resultDataType() as well, because neither follows from the other.
    virtual uint8_t paramType();
};

// Two Float parameters.
class CKXP2ParamMathCustomFunc : public CKXPMathCustomFunc {
public:
    // There is no type hook as in the one-parameter class, so a function with mixed parameter
    // types has to bring its own matcher.
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
};

// Family base of the typed Abs members; never registered.
class CKXPAbsFunc : public CKXP1ParamMathCustomFunc {
public:
    // None of the typed variants overrides the name, so they all answer to the same one and are
    // told apart by the parameter type they match.
    QString name() override;
    QString description() override;
    QString paramProposal() override;
};

// Adds nothing but the computation: parameter type, result type and proposal text are all
// inherited.
class CKXPAbsFFunc : public CKXPAbsFunc {
public:
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
};

// Parameter type, result type and proposal text are overridden together. They describe one
// signature, so a change to one usually needs the others changed too.
class CKXPAbsIFunc : public CKXPAbsFunc {
public:
    QString paramProposal() override;
    uint8_t resultDataType() override;
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;

protected:
    // Called from the inherited matchParamObj(), which is why this class declares no matcher.
    uint8_t paramType() override;
};

class CKXPAbsInt64Func : public CKXPAbsFunc {
public:
    QString paramProposal() override;
    uint8_t resultDataType() override;
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;

protected:
    // Without this override the variant would match Float like the first one, and the two would
    // compete for the same calls.
    uint8_t paramType() override;
};

class CKXPAbsUInt64Func : public CKXPAbsFunc {
public:
    QString paramProposal() override;
    uint8_t resultDataType() override;
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;

protected:
    uint8_t paramType() override;
};

// Logarithm of the second parameter to the base of the first.
class CKXPLogFunc : public CKXP2ParamMathCustomFunc {
public:
    QString name() override;
    QString description() override;
    QString paramProposal() override;
    // The order of the parameters matters: with 2 first and 8 second the result is 3, while the
    // reverse gives one third.
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
};

// Decimal rounding: (Float, Integer places).
class CKXPFRoundFunc : public CKXPMathCustomFunc {
public:
    QString name() override;
    QString description() override;
    QString paramProposal() override;
    // Needed because the parameters differ in type, which the matcher for two Floats does not
    // cover. With 3.14159 and 2 places, the rounded value is 3.14.
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
};

// No parameter.
class CKXPPiFunc : public CKXPMathCustomFunc {
public:
    QString name() override;
    QString description() override;
    // Replaces the counted matchers, since this function is called with an empty parameter list.
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
};

// The one-parameter members that differ only in name, texts, result type and computation.
#define KXP_DECLARE_MATH1_FUNC(Class)                                                              \
    class Class : public CKXP1ParamMathCustomFunc {                                                \
    public:                                                                                        \
        QString name() override;                                                                   \
        QString aliasName() override;                                                              \
        QString description() override;                                                            \
        QString paramProposal() override;                                                          \
        uint8_t resultDataType() override;                                                         \
        void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;      \
    };

// Each use declares six overrides that need definitions, or linking fails. The macro declares
// neither matchParamObj() nor paramType(), so these members all take the inherited Float
// parameter, even where the result type is an integer one. A function with another parameter type
// has to be written out as a class. The macro supplies the closing semicolon itself.
KXP_DECLARE_MATH1_FUNC(CKXPExpFunc)
KXP_DECLARE_MATH1_FUNC(CKXPLnFunc)
KXP_DECLARE_MATH1_FUNC(CKXPLgFunc)
KXP_DECLARE_MATH1_FUNC(CKXPFracFunc)
KXP_DECLARE_MATH1_FUNC(CKXPIntFunc)
KXP_DECLARE_MATH1_FUNC(CKXPInt64Func)
KXP_DECLARE_MATH1_FUNC(CKXPUInt64Func)
KXP_DECLARE_MATH1_FUNC(CKXPCeilFunc)
KXP_DECLARE_MATH1_FUNC(CKXPCeilInt64Func)
KXP_DECLARE_MATH1_FUNC(CKXPCeilUInt64Func)
KXP_DECLARE_MATH1_FUNC(CKXPFloorFunc)
KXP_DECLARE_MATH1_FUNC(CKXPFloorInt64Func)
KXP_DECLARE_MATH1_FUNC(CKXPFloorUInt64Func)
KXP_DECLARE_MATH1_FUNC(CKXPRoundFunc)
KXP_DECLARE_MATH1_FUNC(CKXPInt64RoundFunc)
KXP_DECLARE_MATH1_FUNC(CKXPUInt64RoundFunc)
KXP_DECLARE_MATH1_FUNC(CKXPSqrFunc)
KXP_DECLARE_MATH1_FUNC(CKXPSqrtFunc)
KXP_DECLARE_MATH1_FUNC(CKXPTruncFunc)
KXP_DECLARE_MATH1_FUNC(CKXPSinFunc)
KXP_DECLARE_MATH1_FUNC(CKXPCosFunc)
KXP_DECLARE_MATH1_FUNC(CKXPTanFunc)
KXP_DECLARE_MATH1_FUNC(CKXPArcSinFunc)
KXP_DECLARE_MATH1_FUNC(CKXPArcCosFunc)
KXP_DECLARE_MATH1_FUNC(CKXPArcTanFunc)
KXP_DECLARE_MATH1_FUNC(CKXPSindFunc)
KXP_DECLARE_MATH1_FUNC(CKXPCosdFunc)
KXP_DECLARE_MATH1_FUNC(CKXPTandFunc)
KXP_DECLARE_MATH1_FUNC(CKXPArcSindFunc)
KXP_DECLARE_MATH1_FUNC(CKXPArcCosdFunc)
KXP_DECLARE_MATH1_FUNC(CKXPArcTandFunc)
KXP_DECLARE_MATH1_FUNC(CKXPRadToDegFunc)
KXP_DECLARE_MATH1_FUNC(CKXPDegToRadFunc)

#undef KXP_DECLARE_MATH1_FUNC

// One factory per registered member.
K_DECLARE_BUILTIN_FACTORY(CKXPAbsFFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPAbsIFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPAbsInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPAbsUInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPExpFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPLnFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPLogFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPLgFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPFracFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPIntFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPUInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPCeilFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPCeilInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPCeilUInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPFloorFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPFloorInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPFloorUInt64Func)
K_DECLARE_BUILTIN_FACTORY(CKXPRoundFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPInt64RoundFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPUInt64RoundFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPFRoundFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPSqrFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPSqrtFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPTruncFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPSinFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPCosFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPTanFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPArcSinFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPArcCosFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPArcTanFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPSindFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPCosdFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPTandFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPArcSindFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPArcCosdFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPArcTandFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPPiFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPRadToDegFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPDegToRadFunc)

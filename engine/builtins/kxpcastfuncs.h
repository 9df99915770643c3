/*
 * Declares two styles of built-in function: those that take over executeObj, and those that fill
 * in a narrower step below it. IsNull, IsInvalid and Dummy override executeObj itself, the plain
 * casts supply doExecute, and the Cast family shares one doExecute that settles a null first
 * operand before it hands over to doCast. Which overload applies is decided separately in
 * matchParamObj, from the operand count and, where it matters, the operand types. Two local macros
 * stamp out the members of the cast families and are undefined again, so an including file does
 * not inherit them.
 */
#pragma once
// State tests and type casts: IsNull and IsInvalid report an operand's flags, Dummy only
// evaluates its operands, the plain casts convert one operand through the value getters, and
// the Cast family sees null operands itself and takes an optional Integer width, number of
// decimal places or length.
#include "kxpbuiltinbase.h"

// Accepts a null operand as ordinary input and must still answer with a Boolean, so it is not
// built on the cast bases below, where a null operand has no value to convert.
class CKXPIsNullFunc : public CKXPCustomFunction {
    K_BUILTIN_CONSTANT(CKXPCustomFunction)
    K_BUILTIN_NAME("IsNull")
    K_BUILTIN_CATALOG(KXPCatalog::FunctionCatalogMissing)
    K_BUILTIN_DESCRIPTION("The return value is an empty tag")
    K_BUILTIN_PARAMS("value: SomeType")
    K_BUILTIN_RESULT(edtBoolean)
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    // Overridden at this level rather than at doExecute so that the null flag of the operand can
    // be read here and turned into a result.
    void executeObj(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
};

// Same shape as IsNull, but it asks for the invalid flag. The two flags are reported by separate
// functions, so a script that cares about both has to call both.
class CKXPIsInvalidFunc : public CKXPCustomFunction {
    K_BUILTIN_CONSTANT(CKXPCustomFunction)
    K_BUILTIN_NAME("IsInvalid")
    K_BUILTIN_CATALOG(KXPCatalog::FunctionCatalogMissing)
    K_BUILTIN_DESCRIPTION("The return value of illegal signs")
    K_BUILTIN_PARAMS("value: SomeType")
    K_BUILTIN_RESULT(edtBoolean)
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    // Works on the operand's flag, not on its value, hence the override of executeObj instead of
    // doExecute.
    void executeObj(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
};

// Exactly one operand of any type; the members convert it in doExecute.
class CKXPTypeCastCustomFunc : public CKXPCustomFunction {
    // Name, description and result type are left out on purpose: each member made by
    // K_TYPE_CAST_FUNC adds its own, and only the catalog, the parameter text and the match are
    // shared.
    K_BUILTIN_CONSTANT(CKXPCustomFunction)
    K_BUILTIN_CATALOG(KXPCatalog::FunctionCatalogMissing)
    K_BUILTIN_PARAMS("value: SomeType")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
};

// Makes one plain cast. The class inherits matchParamObj, so a member differs from its siblings
// only in its texts, its result type and its doExecute, which has to be defined once per class in
// a source file. The macro also declares the factory, so no separate line is needed at the end of
// the file.
#define K_TYPE_CAST_FUNC(Class, Name, Description, Result)                                         \
    class Class : public CKXPTypeCastCustomFunc {                                                  \
    public:                                                                                        \
        K_BUILTIN_NAME(Name)                                                                       \
        K_BUILTIN_DESCRIPTION(Description)                                                         \
        K_BUILTIN_RESULT(Result)                                                                   \
        void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;       \
    };                                                                                             \
    K_DECLARE_BUILTIN_FACTORY(Class)

// The Result argument has to agree with the type that the member's doExecute stores, since it is
// what the function declares as its result type.
K_TYPE_CAST_FUNC(CKXPIntegerCastFunc, "Integer", "Cast to Integer type value function", edtInteger)
K_TYPE_CAST_FUNC(CKXPInt64CastFunc, "Int64", "Cast to Int64 type value function", edtInt64)
K_TYPE_CAST_FUNC(CKXPUInt64CastFunc, "UInt64", "Cast to UInt64 type value function", edtUInt64)
K_TYPE_CAST_FUNC(CKXPFloatCastFunc, "Float", "Cast to Float type value function", edtFloat)
K_TYPE_CAST_FUNC(CKXPStringCastFunc, "String", "Cast to String type value function", edtString)
K_TYPE_CAST_FUNC(CKXPBooleanCastFunc, "Boolean", "Cast to Boolean type value function", edtBoolean)
K_TYPE_CAST_FUNC(CKXPDateTimeCastFunc, "DateTime", "Cast to DateTime type value function", edtDateTime)

#undef K_TYPE_CAST_FUNC

// Any number of operands of any types, all evaluated; the result is left untouched.
class CKXPDummyFunc : public CKXPCustomFunction {
    // The parameter text names a single operand, but matching ignores both the count and the
    // types, so a call with no operands or with five is accepted as an exact match too.
    K_BUILTIN_CONSTANT(CKXPCustomFunction)
    K_BUILTIN_NAME("Dummy")
    K_BUILTIN_CATALOG(KXPCatalog::FunctionCatalogMissing)
    K_BUILTIN_DESCRIPTION("Dummy function")
    K_BUILTIN_PARAMS("param1: SomeType")
    K_BUILTIN_RESULT(edtString)
    int32_t matchParamObj(int32_t, IKXPNodeList *) override { return dmtExact; }
    // Although edtString is declared as the result type, no value is stored, so callers should use
    // this function for the evaluation of its operands alone.
    void executeObj(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
};

// Null operands reach doExecute: a null first operand gives a null result, else doCast.
class CKXPCastFunc : public CKXPCustomFunction {
    // K_BUILTIN_SEES_NULLS belongs together with the null test in doExecute: the shared rule for a
    // null first operand depends on null operands getting that far.
    K_BUILTIN_CONSTANT(CKXPCustomFunction)
    K_BUILTIN_CATALOG(KXPCatalog::FunctionCatalogMissing)
    K_BUILTIN_PARAMS("value: SomeType")
    K_BUILTIN_SEES_NULLS
    // One operand of any type, or two with a second one of static type Integer.
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    // Members implement doCast and leave this method alone; overriding it in a member would bypass
    // the common null rule.
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;
    // Runs only with a first operand that is not null. The second operand gets no such check
    // beforehand, so an implementation must look at count before it reads a second operand and
    // must allow for that operand being null.
    virtual void doCast(int32_t count, IKXPNodeList *params, CKXPCustomData *result) = 0;
};

// Makes one member of the Cast family. OneOperandOnly is a literal true or false: with true, a
// call with two operands gives dmtNone and one operand of any type is exact; with false, the base
// class decides and also lets a second Integer operand through.
#define K_CAST_FUNC(Class, Name, Description, Result, OneOperandOnly)                              \
    class Class : public CKXPCastFunc {                                                            \
    public:                                                                                        \
        K_BUILTIN_NAME(Name)                                                                       \
        K_BUILTIN_DESCRIPTION(Description)                                                         \
        K_BUILTIN_RESULT(Result)                                                                   \
        int32_t matchParamObj(int32_t count, IKXPNodeList *params) override                        \
        {                                                                                          \
            if (OneOperandOnly)                                                                    \
                return count == 1 ? dmtExact : dmtNone;                                            \
            return CKXPCastFunc::matchParamObj(count, params);                                     \
        }                                                                                          \
        void doCast(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;         \
    };                                                                                             \
    K_DECLARE_BUILTIN_FACTORY(Class)

// With false as the last argument, CastInteger(100, 1) matches and doCast receives a count of 2,
// while CastInteger(100) arrives with a count of 1. CastBoolean and CastDateTime pass true, so
// CastBoolean(100, 1) finds no match.
K_CAST_FUNC(CKXPCastIntegerFunc, "CastInteger",
            "Cast to Integer type value functions, such as castIngeter (100,1) is equal to n: byte = 100",
            edtInteger, false)
K_CAST_FUNC(CKXPCastInt64Func, "CastInt64",
            "Type cast to Int64 value functions, such as castInt64 (100,1) equal to n: byte = 100", edtInt64,
            false)
K_CAST_FUNC(CKXPCastUInt64Func, "CastUInt64",
            "Cast UInt64 type value functions, such as castUInt64 (100,1) equal to n: byte = 100", edtUInt64,
            false)
K_CAST_FUNC(CKXPCastFloatFunc, "CastFloat",
            "Cast Float type value function, parameter length-Specifies the number of decimal places, or not to add",
            edtFloat, false)
K_CAST_FUNC(CKXPCastStringFunc, "CastString",
            "Cast to the String type value function, parameter length-Specifies the length of the string to "
            "convert, or not to add",
            edtString, false)
K_CAST_FUNC(CKXPCastBooleanFunc, "CastBoolean", "Cast Boolean Function", edtBoolean, true)
K_CAST_FUNC(CKXPCastDateTimeFunc, "CastDateTime", "Cast as DateTime type value function", edtDateTime, true)

#undef K_CAST_FUNC

K_DECLARE_BUILTIN_FACTORY(CKXPIsNullFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPIsInvalidFunc)
K_DECLARE_BUILTIN_FACTORY(CKXPDummyFunc)

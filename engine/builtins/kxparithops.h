/*
 * Declares the arithmetic operators in two layers. A family class fixes the spelling, description
 * and binding strength; a typed member derived from it adds the result type code, the match rule
 * and the execution. Matching looks at the operand nodes, and the member picked then writes its
 * value into the result object through doExecute. Several classes share a spelling: "+" is prefix
 * sign, numeric, date and blob addition and string concatenation, so operand position and
 * matchParamObj tell them apart.
 */
#pragma once
// Arithmetic operators: prefix signs, postfix percent, "+", "-", "*", "/", "div", "mod", "^",
// the date forms of "+" and "-", byte-string "+" and string concatenation. Each spelling is
// served by typed members; the function centre picks one by their matches and their order.
#include "kxplogicalops.h"

// Common base of the two-operand number families and of mod. It adds the catalog alone; everything
// else comes from the classes derived from it or from CKXPCustomBinaryOperator.
class CKXPArithmeticBinaryOperator : public CKXPCustomBinaryOperator {
public:
    // The prefix signs and percent have other bases and repeat this catalog, so a change here does
    // not reach them.
    K_BUILTIN_CATALOG(KXPCatalog::MathematicalOperators)
};

// Stamps out a family without result type, match or execution, since these differ by operand type.
// A member may override the family's texts again, which is how the "div" classes reuse the
// division family and its priority.
#define K_XP_ARITH_FAMILY(Class, Name, Priority, Description)                                      \
    class Class : public CKXPArithmeticBinaryOperator {                                            \
    public:                                                                                        \
        K_BUILTIN_NAME(Name)                                                                       \
        K_BUILTIN_DESCRIPTION(Description)                                                         \
        K_BUILTIN_PRIORITY(Priority)                                                               \
    };

// The numbers agree with KXPPriority::Additive and KXPPriority::Multiplicative but are literals,
// so both places have to change together. Higher binds tighter: 2 + 3 * 4 takes 50 before 30 and
// gives 2 + 12 = 14.
K_XP_ARITH_FAMILY(CKXPAddOperator, "+", 30, "Add Function")
K_XP_ARITH_FAMILY(CKXPSubtractOperator, "-", 30, "Subtract Function")
K_XP_ARITH_FAMILY(CKXPMultiplyOperator, "*", 50, "Multiply Function")
K_XP_ARITH_FAMILY(CKXPDivideOperator, "/", 50, "Divide Function")
#undef K_XP_ARITH_FAMILY

class CKXPModOperator : public CKXPArithmeticBinaryOperator {
public:
    // The second spelling "%" is also the name of the postfix percent operator. Mod has an operand
    // on each side and CKXPPercentOperator just one on its left, which keeps the two apart.
    K_BUILTIN_NAME("mod")
    K_BUILTIN_ALIAS("%")
    K_BUILTIN_DESCRIPTION("Mod Function")
    K_BUILTIN_PRIORITY(50)
    K_BUILTIN_RESULT(edtInteger)
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;
    // Family and member in one class, because the result is edtInteger whatever operands match.
    // Unlike the typed add, subtract, multiply and "/" members it does not override
    // programKernel(), so the inherited answer applies; the same holds for the "div" members and
    // string "+".
    void doExecute(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;
};

// The operand stands to the right of the sign. No priority is set here, so the binding strength is
// inherited from CKXPCustomRightParamUnaryOperator.
class CKXPPlusOperator : public CKXPCustomRightParamUnaryOperator {
public:
    K_BUILTIN_NAME("+")
    K_BUILTIN_CATALOG(KXPCatalog::MathematicalOperators)
    K_BUILTIN_DESCRIPTION("Plus Function")
};

// Shares its spelling with CKXPSubtractOperator: in a - b the sign has a left operand and is
// binary, in -b it is this family.
class CKXPMinusOperator : public CKXPCustomRightParamUnaryOperator {
public:
    K_BUILTIN_NAME("-")
    K_BUILTIN_CATALOG(KXPCatalog::MathematicalOperators)
    K_BUILTIN_DESCRIPTION("Minus Function")
};

class CKXPPercentOperator : public CKXPCustomLeftParamUnaryOperator {
public:
    K_BUILTIN_NAME("%")
    K_BUILTIN_CATALOG(KXPCatalog::MathematicalOperators)
    K_BUILTIN_DESCRIPTION("Percent Function")
    K_BUILTIN_RESULT(edtFloat)
    int32_t matchParamObj(IKXPNode *operand) override;
    // The result code is edtFloat for integer operands too, so no typed members are needed.
    void doExecute(IKXPNode *operand, CKXPCustomData *result) override;
};

class CKXPPowerOperator : public CKXPMathCustomOperator {
public:
    // At 60 the power binds tighter than the multiplicative 50: 2 * 3 ^ 2 is 2 * 9 = 18, not 36.
    // The catalog comes from CKXPMathCustomOperator.
    K_BUILTIN_NAME("^")
    K_BUILTIN_DESCRIPTION("Exponent (a ^ b a b-th)")
    K_BUILTIN_PRIORITY(60)
    K_BUILTIN_RESULT(edtFloat)
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;
    void doExecute(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;
};

// Derives directly from CKXPCustomBinaryOperator because it is listed under the string catalog,
// not the mathematical one.
class CKXPConcatOperator : public CKXPCustomBinaryOperator {
public:
    // The priority equals that of numeric "+", so a + b + c groups the same way for numbers and
    // texts.
    K_BUILTIN_NAME("+")
    K_BUILTIN_CATALOG(KXPCatalog::StringOperator)
    K_BUILTIN_DESCRIPTION("String concatenation operator, such as str1 + str2")
    K_BUILTIN_PRIORITY(30)
    K_BUILTIN_RESULT(edtString)
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;
    void doExecute(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;
};

// Typed members.

#define K_XP_UNARY_MEMBER(Class, Family, Result)                                                   \
    class Class : public Family {                                                                  \
    public:                                                                                        \
        K_BUILTIN_RESULT(Result)                                                                   \
        int32_t matchParamObj(IKXPNode *operand) override;                                         \
        void doExecute(IKXPNode *operand, CKXPCustomData *result) override;                        \
        int32_t programKernel() override;                                                          \
    };

// Both signs have members for edtInteger, edtInt64 and edtFloat but none for edtUInt64, whereas
// addition, subtraction, multiplication and "div" have one.
K_XP_UNARY_MEMBER(CKXPPlusIOperator, CKXPPlusOperator, edtInteger)
K_XP_UNARY_MEMBER(CKXPPlusInt64Operator, CKXPPlusOperator, edtInt64)
K_XP_UNARY_MEMBER(CKXPPlusFOperator, CKXPPlusOperator, edtFloat)
K_XP_UNARY_MEMBER(CKXPMinusIOperator, CKXPMinusOperator, edtInteger)
K_XP_UNARY_MEMBER(CKXPMinusInt64Operator, CKXPMinusOperator, edtInt64)
K_XP_UNARY_MEMBER(CKXPMinusFOperator, CKXPMinusOperator, edtFloat)
#undef K_XP_UNARY_MEMBER

#define K_XP_BINARY_MEMBER(Class, Family, Result)                                                  \
    class Class : public Family {                                                                  \
    public:                                                                                        \
        K_BUILTIN_RESULT(Result)                                                                   \
        int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;                           \
        void doExecute(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;          \
        int32_t programKernel() override;                                                          \
    };

K_XP_BINARY_MEMBER(CKXPAddDOperator, CKXPAddOperator, edtDateTime)
K_XP_BINARY_MEMBER(CKXPAddIOperator, CKXPAddOperator, edtInteger)
K_XP_BINARY_MEMBER(CKXPAddInt64Operator, CKXPAddOperator, edtInt64)
K_XP_BINARY_MEMBER(CKXPAddUInt64Operator, CKXPAddOperator, edtUInt64)
K_XP_BINARY_MEMBER(CKXPAddFOperator, CKXPAddOperator, edtFloat)
K_XP_BINARY_MEMBER(CKXPAddBlobOperator, CKXPAddOperator, edtBlob)
K_XP_BINARY_MEMBER(CKXPSubtractD2Operator, CKXPSubtractOperator, edtFloat)
K_XP_BINARY_MEMBER(CKXPSubtractD1Operator, CKXPSubtractOperator, edtDateTime)
K_XP_BINARY_MEMBER(CKXPSubtractIOperator, CKXPSubtractOperator, edtInteger)
K_XP_BINARY_MEMBER(CKXPSubtractInt64Operator, CKXPSubtractOperator, edtInt64)
K_XP_BINARY_MEMBER(CKXPSubtractUInt64Operator, CKXPSubtractOperator, edtUInt64)
K_XP_BINARY_MEMBER(CKXPSubtractFOperator, CKXPSubtractOperator, edtFloat)
K_XP_BINARY_MEMBER(CKXPMultiplyIOperator, CKXPMultiplyOperator, edtInteger)
K_XP_BINARY_MEMBER(CKXPMultiplyInt64Operator, CKXPMultiplyOperator, edtInt64)
K_XP_BINARY_MEMBER(CKXPMultiplyUInt64Operator, CKXPMultiplyOperator, edtUInt64)
K_XP_BINARY_MEMBER(CKXPMultiplyFOperator, CKXPMultiplyOperator, edtFloat)
K_XP_BINARY_MEMBER(CKXPDivideFOperator, CKXPDivideOperator, edtFloat)
#undef K_XP_BINARY_MEMBER

// The integer quotients are spelt "div".
#define K_XP_DIV_MEMBER(Class, Result, Description)                                                \
    class Class : public CKXPDivideOperator {                                                      \
    public:                                                                                        \
        K_BUILTIN_NAME("div")                                                                      \
        K_BUILTIN_DESCRIPTION(Description)                                                         \
        K_BUILTIN_RESULT(Result)                                                                   \
        int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;                           \
        void doExecute(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;          \
    };

K_XP_DIV_MEMBER(CKXPDivideIOperator, edtInteger, "Integer division")
K_XP_DIV_MEMBER(CKXPDivideInt64Operator, edtInt64, "64 bit integer division")
K_XP_DIV_MEMBER(CKXPDivideUInt64Operator, edtUInt64, "64 bit unsigned integer division")
#undef K_XP_DIV_MEMBER

K_DECLARE_BUILTIN_FACTORY(CKXPPlusIOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPPlusInt64Operator)
K_DECLARE_BUILTIN_FACTORY(CKXPPlusFOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPMinusIOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPMinusInt64Operator)
K_DECLARE_BUILTIN_FACTORY(CKXPMinusFOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPAddDOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPAddIOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPAddInt64Operator)
K_DECLARE_BUILTIN_FACTORY(CKXPAddUInt64Operator)
K_DECLARE_BUILTIN_FACTORY(CKXPAddFOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPAddBlobOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPSubtractD2Operator)
K_DECLARE_BUILTIN_FACTORY(CKXPSubtractD1Operator)
K_DECLARE_BUILTIN_FACTORY(CKXPSubtractIOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPSubtractInt64Operator)
K_DECLARE_BUILTIN_FACTORY(CKXPSubtractUInt64Operator)
K_DECLARE_BUILTIN_FACTORY(CKXPSubtractFOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPMultiplyIOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPMultiplyInt64Operator)
K_DECLARE_BUILTIN_FACTORY(CKXPMultiplyUInt64Operator)
K_DECLARE_BUILTIN_FACTORY(CKXPMultiplyFOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPDivideIOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPDivideInt64Operator)
K_DECLARE_BUILTIN_FACTORY(CKXPDivideUInt64Operator)
K_DECLARE_BUILTIN_FACTORY(CKXPDivideFOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPModOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPPercentOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPPowerOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPConcatOperator)

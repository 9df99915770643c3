/*
 * Declares the logical operators and two parallel sets of bitwise operators. The 32-bit set reuses
 * the names "And", "Or", "Xor" and "Not", so operand types have to tell it from the logical set,
 * while the 64-bit set has names of its own that begin with "64". Names, priorities and result
 * types come from the K_BUILTIN macros, and the classes add only matching and evaluation.
 */
#pragma once
// Logical operators on Booleans ("And", "Or", "Xor", "Not") and the bitwise operators on
// 32-bit and 64-bit integers that share or mirror those names.
#include "kxpbuiltinbase.h"

// Logical

class CKXPCustomLogicalOperator : public CKXPCustomBinaryOperator {
public:
    // And, Or and Xor share this catalog, the Boolean result and the matching of both operands
    // against Boolean.
    K_BUILTIN_CATALOG(KXPCatalog::LogicalOperator)
    K_BUILTIN_RESULT(edtBoolean)
    int32_t matchParam(IKXPNode *left, IKXPNode *right) override;
};

// "And" and "Or" evaluate the right operand only when it can change the result.
class CKXPAndOperator : public CKXPCustomLogicalOperator {
public:
    K_BUILTIN_NAME("And")
    K_BUILTIN_ALIAS("&&")
    K_BUILTIN_DESCRIPTION("Logical AND operator")
    K_BUILTIN_PRIORITY(40)
    void execute(IKXPNode *left, IKXPNode *right, IKXPData *result) override;
    // Returns the kernel code for exactly this class and 0 for a derived one.
    int32_t programKernel() override;
};

class CKXPOrOperator : public CKXPCustomLogicalOperator {
public:
    K_BUILTIN_NAME("Or")
    K_BUILTIN_ALIAS("||")
    K_BUILTIN_DESCRIPTION("Logical OR operator")
    K_BUILTIN_PRIORITY(20)
    void execute(IKXPNode *left, IKXPNode *right, IKXPData *result) override;
    int32_t programKernel() override;
};

class CKXPXorOperator : public CKXPCustomLogicalOperator {
public:
    // Has no execute() of its own, unlike And and Or, since neither operand alone can decide the
    // result.
    K_BUILTIN_NAME("Xor")
    K_BUILTIN_DESCRIPTION("Logical XOR operator")
    K_BUILTIN_PRIORITY(20)
    void doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;
};

// Takes its operand on the right and derives from the unary base, so it repeats the catalog and
// result type that the binary logical operators inherit.
class CKXPNotOperator : public CKXPCustomRightParamUnaryOperator {
public:
    K_BUILTIN_NAME("Not")
    K_BUILTIN_ALIAS("!")
    K_BUILTIN_CATALOG(KXPCatalog::LogicalOperator)
    K_BUILTIN_DESCRIPTION("Logical NOT operator")
    K_BUILTIN_RESULT(edtBoolean)
    int32_t matchParam(IKXPNode *operand) override;
    void doExecute(IKXPNode *operand, CKXPCustomData *result) override;
};

// Bitwise

// Also the base of "^".
class CKXPMathCustomOperator : public CKXPCustomBinaryOperator {
public:
    K_BUILTIN_CATALOG(KXPCatalog::MathematicalOperators)
};

// Fixes the Integer result and the matching for the 32-bit operators; operands that match
// edtInteger only by conversion are accepted as convertible.
class CKXPBitOperator : public CKXPMathCustomOperator {
public:
    K_BUILTIN_RESULT(edtInteger)
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;
};

// The Int64 counterpart: it differs in the result type and in the type the operands are matched
// against.
class CKXP64BitOperator : public CKXPMathCustomOperator {
public:
    K_BUILTIN_RESULT(edtInt64)
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;
};

// Declares doExecuteObj() without a body. Each class listed below therefore needs a matching
// K_XP_BIT_EXECUTE line in the source file, or it won't link.
#define K_XP_BIT_OPERATOR(Class, Base, Name, Alias, Priority, Description)                        \
    class Class : public Base {                                                                    \
    public:                                                                                        \
        K_BUILTIN_NAME(Name)                                                                       \
        K_BUILTIN_ALIAS(Alias)                                                                     \
        K_BUILTIN_DESCRIPTION(Description)                                                         \
        K_BUILTIN_PRIORITY(Priority)                                                               \
        void doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;       \
    };

// The 32-bit And, Or and Xor have the same priorities as their logical namesakes: 40, 20 and 20.
// The shifts use 40 as well.
K_XP_BIT_OPERATOR(CKXPBitAndOperator, CKXPBitOperator, "And", "", 40, "Bitwise AND operator")
K_XP_BIT_OPERATOR(CKXPBitOrOperator, CKXPBitOperator, "Or", "", 20, "Bitwise OR operator")
K_XP_BIT_OPERATOR(CKXPBitXorOperator, CKXPBitOperator, "Xor", "", 20, "Bitwise XOR operator")
K_XP_BIT_OPERATOR(CKXPBitShlOperator, CKXPBitOperator, "Shl", "<<", 40, "Bit left shift operator")
K_XP_BIT_OPERATOR(CKXPBitShrOperator, CKXPBitOperator, "Shr", ">>", 40, "Bit right shift operator")
K_XP_BIT_OPERATOR(CKXP64BitAndOperator, CKXP64BitOperator, "64And", "", 40, "64-bit Bitwise AND operator")
K_XP_BIT_OPERATOR(CKXP64BitOrOperator, CKXP64BitOperator, "64Or", "", 20, "64-bit Bitwise OR operator")
K_XP_BIT_OPERATOR(CKXP64BitXorOperator, CKXP64BitOperator, "64Xor", "", 20, "64-bit Bitwise XOR operator")
K_XP_BIT_OPERATOR(CKXP64BitShlOperator, CKXP64BitOperator, "64Shl", "", 40, "64-bit Bit left shift operator")
K_XP_BIT_OPERATOR(CKXP64BitShrOperator, CKXP64BitOperator, "64Shr", "", 40, "64-bit Bit right shift operator")
#undef K_XP_BIT_OPERATOR

class CKXPBitNotOperator : public CKXPCustomRightParamUnaryOperator {
public:
    // Shares its name with the logical operator but has no "!" alias; only the logical one
    // declares that.
    K_BUILTIN_NAME("Not")
    K_BUILTIN_CATALOG(KXPCatalog::MathematicalOperators)
    K_BUILTIN_DESCRIPTION("Bitwise NOT operator")
    K_BUILTIN_RESULT(edtInteger)
    int32_t matchParamObj(IKXPNode *operand) override;
    void doExecute(IKXPNode *operand, CKXPCustomData *result) override;
};

// Not part of the CKXP64BitOperator branch, which is binary, so it states its Int64 result and its
// matching itself.
class CKXP64BitNotOperator : public CKXPCustomRightParamUnaryOperator {
public:
    K_BUILTIN_NAME("64Not")
    K_BUILTIN_CATALOG(KXPCatalog::MathematicalOperators)
    K_BUILTIN_DESCRIPTION("64-bit Bitwise NOT operator")
    K_BUILTIN_RESULT(edtInt64)
    int32_t matchParamObj(IKXPNode *operand) override;
    void doExecute(IKXPNode *operand, CKXPCustomData *result) override;
};

// Every concrete operator has a factory here and a registration in the source file; the shared
// bases have neither.
K_DECLARE_BUILTIN_FACTORY(CKXPAndOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPOrOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPNotOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPXorOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPBitAndOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPBitOrOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPBitXorOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPBitNotOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPBitShlOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPBitShrOperator)
K_DECLARE_BUILTIN_FACTORY(CKXP64BitAndOperator)
K_DECLARE_BUILTIN_FACTORY(CKXP64BitOrOperator)
K_DECLARE_BUILTIN_FACTORY(CKXP64BitXorOperator)
K_DECLARE_BUILTIN_FACTORY(CKXP64BitNotOperator)
K_DECLARE_BUILTIN_FACTORY(CKXP64BitShlOperator)
K_DECLARE_BUILTIN_FACTORY(CKXP64BitShrOperator)

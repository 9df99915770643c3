/*
 * Lays out the comparison operators in three layers. An operator base holds the name and the null
 * handling, a template over the type code adds the matching and the comparison, and a small named
 * class on top makes each combination something that can be created and looked up. Control runs
 * from the base down into the template through virtual hooks, except for ">" and "<", whose
 * templates override the execution itself. The template bodies live in the source file, so a new
 * type code needs an instantiation there as well as a class here.
 */
#pragma once
// Comparison operators "=", "<>", ">", ">=", "<", "<=": one base per operator and one typed
// member per operand type. Members carry their own class name as class-name text so the
// function centre can find them by it.
#include "kxpbuiltinbase.h"

// Shared texts of the comparison family (also of "In", "Is" and "Like").
class CKXPCustomCompareOperator : public CKXPCustomBinaryOperator {
public:
    // Catalog, priority and the Boolean result are set once here, so all comparisons bind equally
    // strongly in an expression.
    K_BUILTIN_CATALOG(KXPCatalog::CompareOperator)
    K_BUILTIN_PRIORITY(KXPPriority::Compare)
    K_BUILTIN_RESULT(edtBoolean)
};

// Owns the null rule of "=" and leaves the comparison of values to the typed member. It stays
// abstract, so only members can be created.
class CKXPEqualOperator : public CKXPCustomCompareOperator {
public:
    K_BUILTIN_NAME("=")
    K_BUILTIN_ALIAS("==")
    K_BUILTIN_DESCRIPTION("Equal")
    void doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;
    // Called last by doExecuteObj and responsible for storing the result itself. Both operands are
    // non-null unless ANSI nulls are on, in which case nulls can arrive here too.
    virtual void compareValues(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) = 0;
};

// Separate from the "=" base and not derived from it, so the null answers are written out a second
// time, negated.
class CKXPNotEqualOperator : public CKXPCustomCompareOperator {
public:
    K_BUILTIN_NAME("<>")
    K_BUILTIN_ALIAS("!=")
    K_BUILTIN_DESCRIPTION("Not Equal")
    void doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;
    // Has to store the answer to "not equal", already negated; the base does not invert it.
    virtual void compareValues(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) = 0;
};

// Supplies texts only. With no null rule to share, each typed member does its whole comparison in
// its own doExecuteObj.
class CKXPGreaterThanOperator : public CKXPCustomCompareOperator {
public:
    K_BUILTIN_NAME(">")
    K_BUILTIN_DESCRIPTION("More than")
};

// Splits ">=" into two questions for the member, so the null rule can sit between the strict test
// and the equality test.
class CKXPGreaterEqualOperator : public CKXPCustomCompareOperator {
public:
    K_BUILTIN_NAME(">=")
    K_BUILTIN_DESCRIPTION("More or Equal than")
    void doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;
    // Asked only after valuesGreater has said no and both operands have turned out not to be null.
    virtual bool valuesEqual(IKXPNode *left, IKXPNode *right) = 0;
    // Asked first, before any null test, so an implementation must cope with null operands.
    virtual bool valuesGreater(IKXPNode *left, IKXPNode *right) = 0;
};

// Like the ">" base, this has no hook; the members override doExecuteObj.
class CKXPLessThanOperator : public CKXPCustomCompareOperator {
public:
    K_BUILTIN_NAME("<")
    K_BUILTIN_DESCRIPTION("Less than")
};

// Same scheme as ">=", with valuesLess as the strict question.
class CKXPLessEqualOperator : public CKXPCustomCompareOperator {
public:
    K_BUILTIN_NAME("<=")
    K_BUILTIN_DESCRIPTION("Less or Equal than")
    void doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;
    // Reached only for two non-null operands that are not strictly less. For strings it follows
    // the collation, unlike the hook of the same name in ">=".
    virtual bool valuesEqual(IKXPNode *left, IKXPNode *right) = 0;
    // Runs before the null tests, so null operands can reach it.
    virtual bool valuesLess(IKXPNode *left, IKXPNode *right) = 0;
};

// Typed members: one template per operator over the operand type code; the Null member
// (code edtNull) only matches.

template <uint8_t Code> class KXPEqualMember : public CKXPEqualOperator {
public:
    // Looks at the types of the operand nodes and not at their values, so the choice of member
    // does not depend on the data of a particular run.
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;
    // Does nothing for edtNull: such a member gets its answer from the null rule in the base.
    void compareValues(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;
};

template <uint8_t Code> class KXPNotEqualMember : public CKXPNotEqualOperator {
public:
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;
    // Stores the opposite of the Rule's equality, so floats within the tolerance are not unequal.
    void compareValues(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;
};

template <uint8_t Code> class KXPGreaterThanMember : public CKXPGreaterThanOperator {
public:
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;
    // An override has to call the operator base first, as the existing one does, before it reads
    // the operands.
    void doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;
};

// Only answers the two questions of its base; the result is stored there, not here.
template <uint8_t Code> class KXPGreaterEqualMember : public CKXPGreaterEqualOperator {
public:
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;
    bool valuesEqual(IKXPNode *left, IKXPNode *right) override;
    bool valuesGreater(IKXPNode *left, IKXPNode *right) override;
};

// Built like the ">" member: no null test, and the strict less of the type's Rule is the whole
// answer.
template <uint8_t Code> class KXPLessThanMember : public CKXPLessThanOperator {
public:
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;
    void doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;
};

// Takes its equality from lessEqualEqual in the Rule, not from equal, which matters for strings.
template <uint8_t Code> class KXPLessEqualMember : public CKXPLessEqualOperator {
public:
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;
    bool valuesEqual(IKXPNode *left, IKXPNode *right) override;
    bool valuesLess(IKXPNode *left, IKXPNode *right) override;
};

// Makes a concrete class whose only addition is its class name. #Class turns the macro argument
// into text, so CKXPEqualSOperator registers under exactly that spelling, and renaming a class
// also changes the text it is found by.
#define K_DECLARE_COMPARE_MEMBER(Class, Template, Code)                                            \
    class Class : public Template<Code> {                                                          \
    public:                                                                                        \
        Class() { setClassName(QStringLiteral(#Class)); }                                          \
    };                                                                                             \
    K_DECLARE_BUILTIN_FACTORY(Class)

// A member compiled programs run as a kernel of their own.
#define K_DECLARE_COMPARE_KERNEL_MEMBER(Class, Template, Code)                                     \
    class Class : public Template<Code> {                                                          \
    public:                                                                                        \
        Class() { setClassName(QStringLiteral(#Class)); }                                          \
        int32_t programKernel() override;                                                          \
    };                                                                                             \
    K_DECLARE_BUILTIN_FACTORY(Class)

// Integer, Int64, Float and DateTime members have kernels for all six operators, and Boolean for
// the two it supports; UInt64, String and Null members have none and use the plain macro. Moving a
// member to the kernel macro also requires a definition of its programKernel in the source file,
// or linking fails.
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPEqualIOperator, KXPEqualMember, edtInteger)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPEqualInt64Operator, KXPEqualMember, edtInt64)
K_DECLARE_COMPARE_MEMBER(CKXPEqualUInt64Operator, KXPEqualMember, edtUInt64)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPEqualFOperator, KXPEqualMember, edtFloat)
K_DECLARE_COMPARE_MEMBER(CKXPEqualSOperator, KXPEqualMember, edtString)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPEqualBOperator, KXPEqualMember, edtBoolean)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPEqualDOperator, KXPEqualMember, edtDateTime)
K_DECLARE_COMPARE_MEMBER(CKXPEqualNOperator, KXPEqualMember, edtNull)

K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPNotEqualIOperator, KXPNotEqualMember, edtInteger)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPNotEqualInt64Operator, KXPNotEqualMember, edtInt64)
K_DECLARE_COMPARE_MEMBER(CKXPNotEqualUInt64Operator, KXPNotEqualMember, edtUInt64)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPNotEqualFOperator, KXPNotEqualMember, edtFloat)
K_DECLARE_COMPARE_MEMBER(CKXPNotEqualSOperator, KXPNotEqualMember, edtString)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPNotEqualBOperator, KXPNotEqualMember, edtBoolean)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPNotEqualDOperator, KXPNotEqualMember, edtDateTime)
K_DECLARE_COMPARE_MEMBER(CKXPNotEqualNOperator, KXPNotEqualMember, edtNull)

K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPGreaterThanIOperator, KXPGreaterThanMember, edtInteger)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPGreaterThanInt64Operator, KXPGreaterThanMember, edtInt64)
K_DECLARE_COMPARE_MEMBER(CKXPGreaterThanUInt64Operator, KXPGreaterThanMember, edtUInt64)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPGreaterThanFOperator, KXPGreaterThanMember, edtFloat)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPGreaterThanDOperator, KXPGreaterThanMember, edtDateTime)
K_DECLARE_COMPARE_MEMBER(CKXPGreaterThanSOperator, KXPGreaterThanMember, edtString)

K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPGreaterEqualIOperator, KXPGreaterEqualMember, edtInteger)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPGreaterEqualInt64Operator, KXPGreaterEqualMember, edtInt64)
K_DECLARE_COMPARE_MEMBER(CKXPGreaterEqualUInt64Operator, KXPGreaterEqualMember, edtUInt64)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPGreaterEqualFOperator, KXPGreaterEqualMember, edtFloat)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPGreaterEqualDOperator, KXPGreaterEqualMember, edtDateTime)
K_DECLARE_COMPARE_MEMBER(CKXPGreaterEqualSOperator, KXPGreaterEqualMember, edtString)

K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPLessThanIOperator, KXPLessThanMember, edtInteger)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPLessThanInt64Operator, KXPLessThanMember, edtInt64)
K_DECLARE_COMPARE_MEMBER(CKXPLessThanUInt64Operator, KXPLessThanMember, edtUInt64)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPLessThanFOperator, KXPLessThanMember, edtFloat)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPLessThanDOperator, KXPLessThanMember, edtDateTime)
K_DECLARE_COMPARE_MEMBER(CKXPLessThanSOperator, KXPLessThanMember, edtString)

K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPLessEqualIOperator, KXPLessEqualMember, edtInteger)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPLessEqualInt64Operator, KXPLessEqualMember, edtInt64)
K_DECLARE_COMPARE_MEMBER(CKXPLessEqualUInt64Operator, KXPLessEqualMember, edtUInt64)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPLessEqualFOperator, KXPLessEqualMember, edtFloat)
K_DECLARE_COMPARE_KERNEL_MEMBER(CKXPLessEqualDOperator, KXPLessEqualMember, edtDateTime)
K_DECLARE_COMPARE_MEMBER(CKXPLessEqualSOperator, KXPLessEqualMember, edtString)

/*
 * Supplies working operators and functions whose results are easy to predict. NamedOp gives a
 * library base class its name, alias, priority and result type, and the classes derived from it
 * add operand matching and the calculation. createTestOperator is the single place that maps an
 * index to a configured object. Both ways of registering go through it: registerTestOperators
 * fills one function centre at once, and TestOperatorFactory makes members on demand for the
 * process-wide list. New objects have no reference yet, so their receiver takes the first.
 */
#pragma once
// A small kit of real operators and functions for tests of nodes, centres and parsers: integer
// and float "+", "-" and "*", prefix "-", postfix "!" (factorial), integer "=" and "<>",
// Boolean "And", "Or", "Not", "Is", and the function "Abs" for integers and floats.
#include "kxpdata.h"
#include "kxpfunction.h"
#include "kxpfunctioncenterinterfaces.h"
#include "ktbenums.h"
#include <cmath>

namespace kxptest {

template <class Base> class NamedOp : public Base {
public:
    NamedOp(const char *name, const char *alias, uint8_t priority, uint8_t result, const char *className)
        : m_name(QString::fromLatin1(name)), m_alias(QString::fromLatin1(alias)), m_priority(priority),
          m_result(result)
    {
        // The this-> is required, because setClassName comes from a base that depends on the
        // template parameter and would not be found otherwise.
        this->setClassName(QString::fromLatin1(className));
    }
    QString name() override { return m_name; }
    QString aliasName() override { return m_alias; }
    // A priority of 0 means that none was given, and the base class decides; the unary operators
    // and Abs rely on this.
    uint8_t priority() override { return m_priority ? m_priority : Base::priority(); }
    uint8_t resultDataType() override { return m_result; }

private:
    QString m_name, m_alias;
    uint8_t m_priority, m_result;
};

// A binary operator over two operands of one type.
class BinaryOp : public NamedOp<CKXPCustomBinaryOperator> {
public:
    enum Kind { Plus, Minus, Times, Equal, NotEqual, And, Or };
    BinaryOp(Kind kind, uint8_t type, const char *name, const char *alias, uint8_t priority, uint8_t result,
             const char *className)
        : NamedOp(name, alias, priority, result, className), m_kind(kind), m_type(type)
    {
    }
    // Both operands are matched against the same type, which is how the integer and float variants
    // of one name are told apart.
    int32_t matchParamObj(IKXPNode *l, IKXPNode *r) override { return doMatchParams(m_type, m_type, l, r); }
    void doExecuteObj(IKXPNode *l, IKXPNode *r, CKXPCustomData *result) override
    {
        // Equality without ANSI nulls: null equals null only.
        if ((m_kind == Equal || m_kind == NotEqual) && !checkAnsiNulls() && (l->isNull() || r->isNull())) {
            const bool eq = l->isNull() && r->isNull();
            result->setAsBoolean(m_kind == Equal ? eq : !eq);
            return;
        }
        switch (m_kind) {
        case Plus:
        case Minus:
        case Times:
            if (m_type == edtFloat) {
                const double a = l->asFloat(), b = r->asFloat();
                result->setAsFloat(m_kind == Plus ? a + b : m_kind == Minus ? a - b : a * b);
            } else {
                // The operands are widened so that the arithmetic itself cannot overflow:
                // 2147483647 + 1 is computed as 2147483648 and only then narrowed to 32 bits. Even
                // the largest product of two 32-bit values fits into 64 bits.
                const int64_t a = l->asInteger(), b = r->asInteger();
                result->setAsInteger(int32_t(m_kind == Plus ? a + b : m_kind == Minus ? a - b : a * b));
            }
            break;
        case Equal:
            // Compares as integers whatever m_type says; the kit creates both equality operators
            // for integers only.
            result->setAsBoolean(l->asInteger() == r->asInteger());
            break;
        case NotEqual:
            result->setAsBoolean(l->asInteger() != r->asInteger());
            break;
        case And:
            // The right operand is not read when the left one is false; Or likewise skips it when
            // the left one is true.
            result->setAsBoolean(l->asBoolean() && r->asBoolean());
            break;
        case Or:
            result->setAsBoolean(l->asBoolean() || r->asBoolean());
            break;
        }
    }

private:
    Kind m_kind;
    uint8_t m_type;
};

// "Is": whether the left operand is null when the right one is the Null constant.
class IsOp : public NamedOp<CKXPCustomBinaryOperator> {
public:
    IsOp() : NamedOp("Is", "", 10, edtBoolean, "CKXPIsOperator") {}
    // Only the right operand takes part in matching, so the left one may have any type. A right
    // operand of another type than Null rules the operator out.
    int32_t matchParamObj(IKXPNode *, IKXPNode *r) override { return r && r->dataType() == edtNull ? dmtExact : dmtNone; }
    void doExecuteObj(IKXPNode *l, IKXPNode *, CKXPCustomData *result) override { result->setAsBoolean(l->isNull()); }
};

class NegOp : public NamedOp<CKXPCustomRightParamUnaryOperator> {
public:
    NegOp(uint8_t type) : NamedOp("-", "", 0, type, type == edtFloat ? "CKXPNegFOperator" : "CKXPNegIOperator"), m_type(type) {}
    // A missing operand scores 0; otherwise the data type centre rates how well the operand's type
    // fits m_type.
    int32_t matchParamObj(IKXPNode *o) override { return o ? dataTypeCenterObj()->matchDataType(o->dataType(), m_type) : 0; }
    void doExecute(IKXPNode *o, CKXPCustomData *result) override
    {
        // The operand is read in the operator's type and not in its own, so an integer matched to
        // the float variant is negated as a float.
        if (m_type == edtFloat)
            result->setAsFloat(-o->asFloat());
        else
            result->setAsInteger(-o->asInteger());
    }

private:
    uint8_t m_type;
};

class NotOp : public NamedOp<CKXPCustomRightParamUnaryOperator> {
public:
    // The alias "!" is also the name of the factorial. The two differ in the side of the operand:
    // this one stands before it, the factorial after it.
    NotOp() : NamedOp("Not", "!", 0, edtBoolean, "CKXPNotOperator") {}
    int32_t matchParamObj(IKXPNode *o) override { return o ? dataTypeCenterObj()->matchDataType(o->dataType(), edtBoolean) : 0; }
    void doExecute(IKXPNode *o, CKXPCustomData *result) override { result->setAsBoolean(!o->asBoolean()); }
};

// Postfix factorial of an integer.
class FactorialOp : public NamedOp<CKXPCustomLeftParamUnaryOperator> {
public:
    FactorialOp() : NamedOp("!", "", 0, edtInteger, "CKXPFactorialOperator") {}
    int32_t matchParamObj(IKXPNode *o) override { return o ? dataTypeCenterObj()->matchDataType(o->dataType(), edtInteger) : 0; }
    void doExecute(IKXPNode *o, CKXPCustomData *result) override
    {
        int32_t r = 1;
        // Stops at 12 because 12! = 479001600 still fits into 32 bits and 13! = 6227020800 does
        // not. Larger operands therefore also give 479001600, and operands below 2, negative ones
        // included, give 1.
        for (int32_t i = 2; i <= o->asInteger() && i <= 12; ++i)
            r *= i;
        result->setAsInteger(r);
    }
};

class AbsFunc : public NamedOp<CKXPCustomFunction> {
public:
    AbsFunc(uint8_t type) : NamedOp("Abs", "", 0, type, type == edtFloat ? "CKXPAbsFFunc" : "CKXPAbsIFunc"), m_type(type) {}
    // Passes the address of m_type as a list of one type, so the match is made for a single
    // parameter.
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override { return doMatchParams(&m_type, 1, count, params); }
    void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override
    {
        // The list hands out a counted reference, which is given back once the result is set.
        IKXPNode *n = params->items(0);
        if (m_type == edtFloat)
            result->setAsFloat(std::fabs(n->asFloat()));
        else
            result->setAsInteger(std::abs(n->asInteger()));
        n->Release();
    }

private:
    uint8_t m_type;
};

// Has to equal the number of cases in createTestOperator. A larger value would make
// registerTestOperators call AddRef on a null pointer, and a smaller one would drop the last
// members.
constexpr size_t kTestOperatorCount = 17;

// Kit member index as a new object with reference count 0, in registration order.
inline CKXPFunctionBase *createTestOperator(size_t index)
{
    // Tests pick members by number, such as 16 for the float Abs, so a new member belongs at the
    // end. Where a name has both variants, the integer one comes first.
    switch (index) {
    case 0: return new BinaryOp(BinaryOp::Plus, edtInteger, "+", "", 30, edtInteger, "CKXPPlusIOperator");
    case 1: return new BinaryOp(BinaryOp::Plus, edtFloat, "+", "", 30, edtFloat, "CKXPPlusFOperator");
    case 2: return new BinaryOp(BinaryOp::Minus, edtInteger, "-", "", 30, edtInteger, "CKXPMinusIOperator");
    case 3: return new BinaryOp(BinaryOp::Minus, edtFloat, "-", "", 30, edtFloat, "CKXPMinusFOperator");
    case 4: return new BinaryOp(BinaryOp::Times, edtInteger, "*", "", 50, edtInteger, "CKXPMultiplyIOperator");
    case 5: return new BinaryOp(BinaryOp::Times, edtFloat, "*", "", 50, edtFloat, "CKXPMultiplyFOperator");
    case 6: return new BinaryOp(BinaryOp::Equal, edtInteger, "=", "==", 10, edtBoolean, "CKXPEqualIOperator");
    case 7: return new BinaryOp(BinaryOp::NotEqual, edtInteger, "<>", "!=", 10, edtBoolean, "CKXPNotEqualIOperator");
    // The binary priorities run from 10 for the comparisons through 20 for Or, 30 for plus and
    // minus and 40 for And up to 50 for multiplication, so And ranks above addition while Or ranks
    // below it.
    case 8: return new BinaryOp(BinaryOp::And, edtBoolean, "And", "&&", 40, edtBoolean, "CKXPAndOperator");
    case 9: return new BinaryOp(BinaryOp::Or, edtBoolean, "Or", "||", 20, edtBoolean, "CKXPOrOperator");
    case 10: return new IsOp;
    case 11: return new NegOp(edtInteger);
    case 12: return new NegOp(edtFloat);
    case 13: return new NotOp;
    case 14: return new FactorialOp;
    case 15: return new AbsFunc(edtInteger);
    case 16: return new AbsFunc(edtFloat);
    // An index outside the kit gives null instead of an object.
    default: return nullptr;
    }
}

// Registers the whole kit with a function centre.
inline void registerTestOperators(IKXPFunctionCenter *center)
{
    for (size_t i = 0; i < kTestOperatorCount; ++i) {
        CKXPFunctionBase *f = createTestOperator(i);
        // Holds the object during the call; with a count of 0, a temporary reference taken and
        // dropped by the centre would destroy it.
        f->AddRef();
        try {
            center->Register(static_cast<IKXPCustomFunction *>(f));
        } catch (...) {
            // When the centre refuses the function, the local reference is dropped before the
            // exception goes on, so the object is not leaked.
            f->Release();
            throw;
        }
        // From here on the object lives only through references that the centre has kept.
        f->Release();
    }
}

// A factory for one kit member, for the process-wide factory list.
class TestOperatorFactory : public IKXPFunctionBaseFactory {
public:
    explicit TestOperatorFactory(size_t index) : m_index(index) {}
    // Every call makes a separate object, so engines that draw on the same factory do not share
    // operator state.
    CKXPFunctionBase *createFunction() override { return createTestOperator(m_index); }

private:
    size_t m_index;
};

} // namespace kxptest

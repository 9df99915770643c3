/*
 * Checks the groundwork the builtin functions share: registration, the declaring macros, the float
 * tolerances, pair matching and the type table. The registration tests create an engine first,
 * because that fills the process-wide factory list, and then compare it with the table of expected
 * entries or query the function centre. The pattern tests need no engine and work on a small
 * operator defined here or on the helpers directly.
 */
#include "kxpbuiltinbase.h"
#include "kxpengine.h"
#include "kxpfunctioncenterinterfaces.h"
#include <QByteArray>
#include <cxxabi.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <typeinfo>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpbuiltinbase_test {

namespace {

// Falls back to the raw type name when demangling fails. The demangled buffer is allocated with
// malloc and belongs to the caller; it is copied before being freed, and freeing null after a
// failure does nothing.
QByteArray demangled(const std::type_info &type)
{
    int status = 0;
    char *name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QByteArray out = status == 0 ? QByteArray(name) : QByteArray(type.name());
    std::free(name);
    return out;
}

// Every factory linked in takes its place in the fixed order, and its object answers what the
// order's table says of it.
TEST(BuiltinRegistration, FactoriesFollowTheFixedOrder)
{
    CKXPEngine *engine = new CKXPEngine; // fills the process-wide list
    engine->AddRef();
    const KXPBuiltinFunctionEntry *entries = builtinFunctionEntries();
    int last = -1, seen = 0;
    for (IKXPFunctionBaseFactory *factory : functionFactories()) {
        // Dereferencing the pointer gives the factory's real class and not the interface; that
        // class name is the key into the table.
        const QByteArray cls = demangled(typeid(*factory));
        const int index = builtinFunctionEntryIndex(cls.constData());
        if (index < 0)
            continue; // a test double of another suite
        ++seen;
        // Strictly greater, so a factory listed twice fails as well as one out of order. Gaps are
        // accepted, since a table entry may have no factory linked in.
        EXPECT_GT(index, last) << cls.constData() << " out of order";
        last = index;
        const KXPBuiltinFunctionEntry &e = entries[index];
        CKXPFunctionBase *op = factory->createFunction();
        ASSERT_NE(op, nullptr) << cls.constData();
        // The object arrives with a count of 0. This takes the one reference that Release gives
        // back at the end of the loop.
        op->AddRef();
        EXPECT_EQ(op->name(), QLatin1String(e.name)) << cls.constData();
        EXPECT_EQ(op->aliasName(), QLatin1String(e.aliasName)) << cls.constData();
        EXPECT_EQ(op->funcType(), e.funcType) << cls.constData();
        EXPECT_EQ(op->priority(), e.priority) << cls.constData();
        // A zero in the table means that no result type is laid down for that entry.
        if (e.resultDataType)
            EXPECT_EQ(op->resultDataType(), e.resultDataType) << cls.constData();
        EXPECT_FALSE(op->isAbstract()) << cls.constData();
        EXPECT_NE(op->catalog(), QString()) << cls.constData();
        op->Release();
    }
    // At least this family's own members are there.
    EXPECT_GE(seen, 49);
    engine->Release();
}

TEST(BuiltinRegistration, FunctionCentreFindsByClassNameAndAlias)
{
    CKXPEngine *engine = new CKXPEngine;
    engine->AddRef();
    IKXPFunctionCenter *centre = engine->functionCenter();
    IKXPCustomFunction *f = centre->findByClassName(QStringLiteral("="), QStringLiteral("CKXPEqualDOperator"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->description(), QLatin1String("Equal"));
    f->Release();
    // Searching by the alias == returns the operator whose own name is =. Each lookup result is
    // released by the test, as are the centre and the engine.
    f = centre->find(QStringLiteral("=="), ftmBinaryOperator, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name(), QLatin1String("="));
    f->Release();
    centre->Release();
    engine->Release();
}

// Sets no alias and no function type, so the test below also sees what the base supplies for them:
// an empty alias and ftBinaryOperator.
class Probe : public CKXPCustomBinaryOperator {
public:
    K_BUILTIN_NAME("probe")
    K_BUILTIN_CATALOG(KXPCatalog::MathematicalOperators)
    K_BUILTIN_PRIORITY(KXPPriority::Power)
    K_BUILTIN_RESULT(edtFloat)
};
K_DECLARE_BUILTIN_FACTORY(Probe)

TEST(BuiltinPattern, FactoryAndTextMacros)
{
    // Used directly and not registered, so the probe does not depend on the engine's list.
    ProbeFactory factory;
    CKXPFunctionBase *op = factory.createFunction();
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->AddRef(), 1u); // handed out with count 0
    EXPECT_EQ(op->name(), QLatin1String("probe"));
    EXPECT_EQ(op->aliasName(), QString());
    EXPECT_EQ(op->catalog(), QLatin1String("Mathematical Operators"));
    EXPECT_EQ(op->priority(), 60);
    EXPECT_EQ(op->resultDataType(), edtFloat);
    EXPECT_EQ(op->funcType(), ftBinaryOperator);
    op->Release();
}

TEST(BuiltinPattern, Tolerances)
{
    const double ms = kKXPDateTimeTolerance;
    // Differences are taken on both sides of each tolerance: 5e-13 compares as equal and 2e-12
    // does not. The sign tells which value is larger, so 1 means that a exceeds b.
    const struct { double a, b, tol; int cmp; } cases[] = {
        {1.0, 1.0 + 5e-13, kKXPFloatTolerance, 0}, {1.0 + 2e-12, 1.0, kKXPFloatTolerance, 1},
        {1.0, 1.0 + 2e-12, kKXPFloatTolerance, -1}, {45000.0, 45000.0 + ms / 2, ms, 0},
        {45000.0 + 2 * ms, 45000.0, ms, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(kxpCompareFloat(c.a, c.b, c.tol), c.cmp) << c.a << " " << c.b;
        EXPECT_EQ(kxpSameFloat(c.a, c.b, c.tol), c.cmp == 0);
    }
    // The date-time tolerance is one millisecond written as a fraction of a day, so multiplying by
    // the milliseconds in a day gives 1.
    EXPECT_NEAR(kKXPDateTimeTolerance * 86400000.0, 1.0, 1e-12);
}

TEST(BuiltinPattern, OwnMatchRuleOnStaticTypes)
{
    // A pair matches as a whole. Integer stands on either side of some listed pair, yet Integer
    // with Integer is in neither place and gives dmtNone.
    static const KXPTypePair conv[] = {{edtInteger, edtInt64}, {edtInt64, edtInteger}};
    const struct { uint8_t l, r; int32_t want; } cases[] = {
        {edtInt64, edtInt64, dmtExact}, {edtInteger, edtInt64, dmtConvertible},
        {edtInt64, edtInteger, dmtConvertible}, {edtInteger, edtInteger, dmtNone},
        {edtNull, edtInt64, dmtNone}, {edtFloat, edtInt64, dmtNone},
    };
    // The type codes are widened to int for the message, since a uint8_t would print as a
    // character.
    for (const auto &c : cases)
        EXPECT_EQ(kxpMatchPairs(c.l, c.r, KXPTypePair{edtInt64, edtInt64}, conv), c.want) << int(c.l) << " " << int(c.r);
}

TEST(BuiltinPattern, TypeTable)
{
    EXPECT_EQ(KXPType<edtInteger>::listCode, edtIntegerList);
    EXPECT_EQ(KXPType<edtInt64>::listCode, edtInt64List);
    EXPECT_EQ(KXPType<edtUInt64>::listCode, edtUInt64List);
    EXPECT_EQ(KXPType<edtFloat>::listCode, edtFloatList);
    EXPECT_EQ(KXPType<edtDateTime>::listCode, edtDateTimeList);
    EXPECT_EQ(KXPType<edtString>::listCode, edtStringList);
    EXPECT_EQ(KXPType<edtBoolean>::listCode, edtBooleanList);
    EXPECT_STREQ(KXPType<edtDateTime>::letters, "D");
    EXPECT_STREQ(KXPType<edtUInt64>::letters, "UInt64");
}

} // namespace

} // namespace kxpbuiltinbase_test

/*
 * Checks the statistical functions Sum, Average, Max, Min and Count, mostly through tables of
 * parameters and expected results. A case builds its nodes, lets find pick an overload from the
 * parameter types, and executes that overload into a result object, either inside call or step by
 * step where a test needs to hold the pieces. List items are folded as if they were parameters of
 * their own, so most tables mix scalars and lists. The last test needs no fixture and compares the
 * function objects with their entries in the builtin table.
 */
#include "kxpstatfuncs.h"
#include "kxpmathstattestkit.h"
#include "kxpregistration.h"
#include <cmath>
#include <limits>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpstatfuncs_test {

using namespace kxpq;

namespace {

// NaN is unequal to itself, so expectValue tests for it with isnan instead of comparing.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// A default QVariant is not valid, which is how expectValue tells an expected null from an
// expected value.
const QVariant kNull; // the result is expected null

class StatFuncs : public Fixture {};

struct ValueCase {
    const char *name;
    std::initializer_list<Arg> args;
    uint8_t type;
    QVariant expected;
};

// A failed ASSERT leaves only this helper, so the caller's loop still goes on with its next case.
void expectValue(CKXPCustomData *r, uint8_t type, const QVariant &expected)
{
    // The type is checked first because it selects the accessor in the switch below.
    ASSERT_EQ(r->dataType(), type);
    ASSERT_FALSE(r->isInvalid());
    ASSERT_EQ(r->isNull(), !expected.isValid());
    if (!expected.isValid())
        return;
    switch (type) {
    case edtFloat:
        if (std::isnan(expected.toDouble()))
            EXPECT_TRUE(std::isnan(r->asFloat()));
        else
            EXPECT_EQ(r->asFloat(), expected.toDouble());
        break;
    case edtInteger:
        EXPECT_EQ(r->asInteger(), expected.toInt());
        break;
    case edtInt64:
        EXPECT_EQ(r->asInt64(), expected.toLongLong());
        break;
    // Every type without a case above is read as UInt64, so a table row with another result type
    // needs a case of its own.
    default:
        EXPECT_EQ(r->asUInt64(), expected.toULongLong());
    }
}

TEST_F(StatFuncs, FoldsScalarsAndListItemsSkippingNulls)
{
    // 2^53 + 1 has no exact double, so a sum or comparison that went through Float would lose the
    // 1 and fail.
    const qint64 big = qint64(1) << 53;
    // This value lies above the Int64 range and also needs all its 64 bits, so neither a signed
    // nor a Float path could return it.
    const quint64 high = (quint64(1) << 63) + 1;
    // Nulls are left out of the divisor as well as the total: Average over 1, 2, 3, null and 6 is
    // 12 / 4 = 3. The Integer sum that starts at the minimum goes up by 1 and down by 1, so it
    // touches the limit without crossing it.
    const ValueCase cases[] = {
        {"Sum", {I(1), I(2), I(3)}, edtInteger, 6},
        {"Sum", {I(1), F(2.5)}, edtFloat, 3.5},
        {"Sum", {Null(), I(5)}, edtInteger, 5},
        {"Sum", {NullOf(edtInteger), I(5)}, edtInteger, 5},
        {"Sum", {Null()}, edtFloat, kNull}, // the Float overload is the first exact one
        {"Sum", {List(edtIntegerList, {})}, edtInteger, kNull},
        {"Sum", {List(edtFloatList, {1.5, QVariant(), 2.0})}, edtFloat, 3.5},
        {"Sum", {F(0.5), List(edtInt64List, {qint64(1), qint64(2)})}, edtFloat, 3.5},
        {"Sum", {I64(big), I64(1)}, edtInt64, big + 1},
        {"Sum", {U64(high), List(edtUInt64List, {quint64(1)})}, edtUInt64, high + 1},
        {"Sum", {I(-2147483647 - 1), I(1), I(-1)}, edtInteger, -2147483647 - 1},
        {"Average", {I(1), I(2), List(edtIntegerList, {3, QVariant(), 6})}, edtFloat, 3.0},
        {"Average", {Null(), List(edtFloatList, {})}, edtFloat, kNull},
        {"Average", {F(1), F(2)}, edtFloat, 1.5},
        {"Max", {I(-5), List(edtIntegerList, {-2, -9})}, edtInteger, -2},
        {"Min", {I(-5), List(edtIntegerList, {-2, -9})}, edtInteger, -9},
        {"Max", {Null(), List(edtIntegerList, {QVariant()})}, edtInteger, kNull},
        {"Min", {NullOf(edtFloat)}, edtFloat, kNull},
        {"Max", {I64(big + 1), I64(big)}, edtInt64, big + 1},
        {"Min", {I64(big + 1), I64(big)}, edtInt64, big},
        {"Max", {U64(high), U64(1)}, edtUInt64, high},
        {"Min", {U64(high), U64(1)}, edtUInt64, quint64(1)},
        {"Max", {F(1.5), I(2)}, edtFloat, 2.0},
        {"Min", {D(45000.5), F(3)}, edtFloat, 3.0},
        // An item that does not compare replaces the result.
        {"Max", {F(1), F(kNaN)}, edtFloat, kNaN},
        {"Max", {F(kNaN), F(1)}, edtFloat, 1.0},
        {"Min", {F(kNaN), F(1)}, edtFloat, 1.0},
    };
    // The expectations are the same in both modes: these functions skip nulls whether ANSI nulls
    // are on or off.
    for (bool ansi : {false, true}) {
        setAnsiNulls(ansi);
        for (const ValueCase &c : cases) {
            // Names repeat in the table, so the trace adds the index of the case, taken from its
            // address in the array.
            SCOPED_TRACE(QStringLiteral("%1 #%2 ansi %3").arg(QString::fromLatin1(c.name)).arg(&c - cases).arg(ansi)
                             .toStdString());
            Ref<CKXPCustomData> r = call(c.name, c.args);
            ASSERT_TRUE(r);
            expectValue(r.get(), c.type, c.expected);
        }
    }
}

TEST_F(StatFuncs, IntegerSumsRefuseToWrap)
{
    // Each case passes the limit of its type by exactly one, the second one through a list item:
    // -2147483648 plus -1.
    const struct {
        std::initializer_list<Arg> args;
        const char *type;
    } cases[] = {
        {{I(2147483647), I(1)}, "Integer"},
        {{I(-2147483647 - 1), List(edtIntegerList, {-1})}, "Integer"},
        {{I64(std::numeric_limits<qint64>::max()), I64(1)}, "Int64"},
        {{U64(std::numeric_limits<quint64>::max()), U64(1)}, "UInt64"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(callError("Sum", c.args), QStringLiteral("Sum exceeds the range of %1").arg(c.type));
    }
}

struct CountCase {
    bool ansi;
    std::initializer_list<Arg> args;
    int expected;
};

// With ANSI nulls off, a Boolean after other parameters is a switch and not an item: for the list
// 1, null, 3 false counts the null and gives 3, true leaves it out and gives 2. A Boolean that
// stands alone is counted as an item, and without a switch nulls are skipped.
TEST_F(StatFuncs, CountWithAndWithoutNullItems)
{
    const auto list = [] { return List(edtIntegerList, {1, QVariant(), 3}); };
    const CountCase cases[] = {
        {false, {I(1), Null(), list()}, 3},
        {true, {I(1), Null(), list()}, 3},
        {false, {list(), B(false)}, 3},
        {false, {list(), B(true)}, 2},
        {true, {list(), B(true)}, 3},
        {false, {Null(), NullOf(edtString), B(false)}, 2},
        {false, {Null(), NullOf(edtString), B(true)}, 0},
        {false, {S("a"), List(edtStringList, {})}, 1},
        {false, {B(true)}, 1},
        {false, {}, 0},
    };
    for (const CountCase &c : cases) {
        SCOPED_TRACE(&c - cases);
        setAnsiNulls(c.ansi);
        Ref<CKXPCustomData> r = call("Count", c.args);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->dataType(), edtInteger);
        // Unlike Sum, Count over nothing but skipped nulls is the value 0, not null.
        EXPECT_FALSE(r->isNull());
        EXPECT_EQ(r->asInteger(), c.expected);
    }
}

// Counts its evaluations.
class CountingNode : public CKXPConstNode {
public:
    using CKXPConstNode::CKXPConstNode;
    // The base calc() is not called, so an evaluation leaves a trace in the counter and nowhere
    // else.
    void calc() override { ++calls; }
    int calls = 0;
};

TEST_F(StatFuncs, InvalidParameterStopsEvaluation)
{
    for (const char *name : {"Sum", "Count", "Average"}) {
        SCOPED_TRACE(name);
        Ref<CKXPNodeList> params = nodes({F(1), Invalid(edtFloat)});
        // The later node is a Float like the others, so that find still has an overload of Sum and
        // Average that fits all three parameters.
        CKXPCustomData *value = types()->createDataObj(edtFloat);
        auto *later = new CountingNode(value);
        params->add(later);
        Ref<IKXPFunction> fn = find(name, params.get());
        ASSERT_TRUE(fn);
        // The result object takes its type from the chosen function, as Count yields an Integer
        // where Sum and Average yield a Float.
        Ref<CKXPCustomData> result(types()->createDataObj(fn->resultDataType()));
        result->AddRef();
        fn->execute(params->count(), params.get(), result.get());
        EXPECT_TRUE(result->isInvalid());
        // The node stands after the invalid parameter, so a count of 0 shows that the parameters
        // are evaluated in order and that the loop ends at the invalid one.
        EXPECT_EQ(later->calls, 0);
    }
}

TEST_F(StatFuncs, ReusedResultStartsNullAtEveryEvaluation)
{
    Ref<CKXPNodeList> some = nodes({I(4), I(5)});
    // Two parameters without a single value, which fit the Integer overload that is picked for the
    // first list.
    Ref<CKXPNodeList> none = nodes({Null(), List(edtIntegerList, {})});
    Ref<IKXPFunction> sum = find("Sum", some.get());
    ASSERT_TRUE(sum);
    Ref<CKXPCustomData> result(types()->createDataObj(edtInteger));
    result->AddRef();
    sum->execute(2, some.get(), result.get());
    EXPECT_EQ(result->asInteger(), 9);
    // A total carried over from the first run would give 18 here.
    sum->execute(2, some.get(), result.get());
    EXPECT_EQ(result->asInteger(), 9);
    // The same result object still holds 9 at this point, so the null has to come from this run.
    sum->execute(2, none.get(), result.get());
    EXPECT_TRUE(result->isNull());
}

struct MatchCase {
    const char *name;
    std::initializer_list<Arg> args;
    uint8_t resultType; // 0: nothing fits
};

TEST_F(StatFuncs, OverloadChoiceByParameterTypes)
{
    // Lists match by the type of their items. Integer together with Int64 falls to the Float
    // overload, and so does a DateTime; one String or Boolean among the numbers leaves Sum with no
    // match.
    const MatchCase cases[] = {
        {"Sum", {}, 0},
        {"Sum", {S("1")}, 0},
        {"Sum", {List(edtStringList, {})}, 0},
        {"Sum", {I(1), B(true)}, 0},
        {"Sum", {List(edtIntegerList, {1})}, edtInteger},
        {"Sum", {List(edtInt64List, {1}), I64(2)}, edtInt64},
        {"Sum", {U64(1), List(edtUInt64List, {})}, edtUInt64},
        {"Sum", {I(1), I64(2)}, edtFloat},
        {"Max", {D(1)}, edtFloat},
        {"Min", {List(edtNullList, {}), Null()}, edtFloat},
        {"Average", {I(1)}, edtFloat},
        {"Average", {}, 0},
        {"Count", {S("a"), B(true), List(edtStringList, {})}, edtInteger},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 #%2").arg(QString::fromLatin1(c.name)).arg(&c - cases).toStdString());
        Ref<CKXPNodeList> params = nodes(c.args);
        Ref<IKXPFunction> fn = find(c.name, params.get());
        if (c.resultType == 0) {
            EXPECT_FALSE(fn);
            continue;
        }
        ASSERT_TRUE(fn);
        EXPECT_EQ(fn->resultDataType(), c.resultType);
    }
}

TEST(StatFuncsRegistration, MembersMatchTheirEntriesAndTexts)
{
    struct Member {
        const char *factory;
        std::unique_ptr<IKXPFunctionBaseFactory> make;
        const char *description;
        const char *proposal;
    };
    const char *sum = "Sum function", *max = "Maximum-seeking function", *min = "Minimum-seeking function";
    const char *f = "n1: Float, n2: Float, ...", *i = "n1: Integer, n2: Integer, ...";
    const char *i64 = "n1: Int64, n2: Int64, ...", *u64 = "n1: UInt64, n2: UInt64, ...";
// The class name yields both the text to compare and the factory to create: CKXPSumStatFFunc
// becomes "CKXPSumStatFFuncFactory" and an instance of that class.
#define M(Class, Description, Proposal) {#Class "Factory", std::make_unique<Class##Factory>(), Description, Proposal}
    // The order has to be that of the builtin table, because member k is compared with entry first
    // + k.
    Member members[] = {
        M(CKXPSumStatFFunc, sum, f),
        M(CKXPAverageStatFunc, "Averaging function", f),
        M(CKXPMaxStatFFunc, max, f),
        M(CKXPMinStatFFunc, min, f),
        M(CKXPCountStatFunc, "Count the number of items in the parameter list", "p1, p2, .."),
        M(CKXPSumStatIFunc, sum, i),
        M(CKXPMaxStatIFunc, max, i),
        M(CKXPMinStatIFunc, min, i),
        M(CKXPSumStatInt64Func, sum, i64),
        M(CKXPMaxStatInt64Func, max, i64),
        M(CKXPMinStatInt64Func, min, i64),
        M(CKXPSumStatUInt64Func, sum, u64),
        M(CKXPMaxStatUInt64Func, max, u64),
        M(CKXPMinStatUInt64Func, min, u64),
    };
#undef M
    const int first = builtinFunctionEntryIndex("CKXPSumStatFFuncFactory");
    // The position itself is pinned, so entries added or removed ahead of this block make the test
    // stop here.
    ASSERT_EQ(first, 394);
    for (int k = 0; k < int(std::size(members)); ++k) {
        SCOPED_TRACE(members[k].factory);
        const KXPBuiltinFunctionEntry &entry = builtinFunctionEntries()[first + k];
        EXPECT_STREQ(entry.factoryClassName, members[k].factory);
        auto *object = dynamic_cast<CKXPCustomFunction *>(members[k].make->createFunction());
        ASSERT_TRUE(object);
        // The reference is held over the checks and given back at the end of the round; the checks
        // between are EXPECTs, so a failing one does not skip the Release.
        object->AddRef();
        EXPECT_EQ(object->name(), QString::fromLatin1(entry.name));
        EXPECT_TRUE(object->aliasName().isEmpty());
        EXPECT_EQ(object->catalog(), QStringLiteral("Statistical Functions"));
        EXPECT_EQ(object->funcType(), ftFunction);
        EXPECT_EQ(object->priority(), 255);
        EXPECT_EQ(object->description(), QString::fromLatin1(members[k].description));
        EXPECT_EQ(object->paramProposal(), QString::fromLatin1(members[k].proposal));
        object->Release();
    }
}

} // namespace

} // namespace kxpstatfuncs_test

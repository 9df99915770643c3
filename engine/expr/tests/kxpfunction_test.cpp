/*
 * Tests the base classes of operators and functions: how parameter types are matched, how execute
 * treats invalid and null operands, and how interface views and the data-type centre are counted.
 * Three small subclasses supply bodies that count their runs, so a test can tell whether execute
 * reached the body or stopped before it. The fixture makes nodes from a test centre and holds a
 * reference to each of them until the test ends. After each call the cases read the counters on
 * nodes, operator and centre as well as the result value.
 */
#include "kxpfunction.h"
#include "kxpscalardata.h"
#include "kxptestdoubles.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpfunction_test {

namespace {
// An integer addition: wants two integers, counts its executions.
class PlusOp : public CKXPCustomBinaryOperator {
public:
    int runs = 0;
    QString name() override { return QStringLiteral("+"); }
    uint8_t priority() override { return 30; }
    // The two operand matches combine into one answer: 1 when both are exact, 2 when one needs a
    // conversion, 0 when one does not fit.
    int32_t matchParamObj(IKXPNode *l, IKXPNode *r) override { return doMatchParams(edtInteger, edtInteger, l, r); }
    void doExecute(IKXPNode *l, IKXPNode *r, CKXPCustomData *result) override
    {
        ++runs;
        result->setAsInteger(l->asInteger() + r->asInteger());
    }
};

// Overrides neither priority() nor catalog(), so the tests can read the base class's defaults from
// it.
class NegOp : public CKXPCustomRightParamUnaryOperator {
public:
    int runs = 0;
    void doExecute(IKXPNode *o, CKXPCustomData *result) override
    {
        ++runs;
        result->setAsInteger(-o->asInteger());
    }
};

class SumFunc : public CKXPCustomFunction {
public:
    int runs = 0;
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override
    {
        // The length 2 goes along with the array, so a call with one or three parameters is
        // refused whatever their types are.
        static const uint8_t wanted[] = {edtInteger, edtFloat};
        return doMatchParams(wanted, 2, count, params);
    }
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override
    {
        ++runs;
        double s = 0;
        for (int32_t i = 0; i < count; ++i) {
            IKXPNode *n = params->items(i);
            s += n->asFloat();
            // items() hands out a counted reference; without this release the node would outlive
            // its list.
            n->Release();
        }
        result->setAsFloat(s);
    }
};

struct Fixture : ::testing::Test {
    Ref<TestCenter> center{new TestCenter};

    // A node holding a value of the given type; null unless text is given.
    TestNode *node(uint8_t type, const char *text = nullptr, bool invalid = false)
    {
        IKXPData *d = center->createData(type);
        if (text)
            d->setAsString(QString::fromLatin1(text));
        if (invalid)
            d->setIsInvalid(true);
        auto *n = new TestNode(static_cast<CKXPCustomData *>(d));
        // createData() returned a reference owned here. The node has taken its own by now, so this
        // one is given back.
        d->Release();
        // The stored Ref keeps the node alive for the whole test, which is why callers may work
        // with the raw pointer.
        m_nodes.emplace_back(new Ref<TestNode>(n));
        return n;
    }
    ~Fixture() override
    {
        // This body runs before the members are destroyed, so the nodes go while the centre is
        // still held.
        for (auto *r : m_nodes)
            delete r;
    }

private:
    std::vector<Ref<TestNode> *> m_nodes;
};
} // namespace

using BinaryOperator = Fixture;
using UnaryOperator = Fixture;
using Function = Fixture;

TEST_F(BinaryOperator, MatchingThroughTheCentre)
{
    Ref<PlusOp> op(new PlusOp);
    op->setDataTypeCenterObj(center);
    // One reference belongs to the fixture and one to the operator.
    EXPECT_EQ(center->refCount(), 2);
    struct Case {
        uint8_t left, right;
        int expected;
        int calls;
    } cases[] = {
        {edtInteger, edtInteger, 1, 2},
        {edtInteger, edtUInt64, 2, 2}, // actual 70 may stand for 10
        {edtNull, edtInteger, 1, 2},
        {edtInt64, edtInteger, 0, 1},  // left fails: right not asked
        {edtInteger, edtString, 0, 2},
    };
    for (const Case &c : cases) {
        // The counter adds up over calls, so it starts from zero for each pair.
        center->matchCalls = 0;
        EXPECT_EQ(op->matchParam(node(c.left), node(c.right)), c.expected) << int(c.left) << "," << int(c.right);
        EXPECT_EQ(center->matchCalls, c.calls);
    }
}

TEST_F(BinaryOperator, InvalidAndNullPropagation)
{
    Ref<PlusOp> op(new PlusOp);
    op->setDataTypeCenterObj(center);
    Ref<CKXPIntegerData> result(new CKXPIntegerData);

    TestNode *badLeft = node(edtInteger, "1", true);
    TestNode *right = node(edtInteger, "2");
    // The left operand is calculated first and is invalid, so execute ends there: the right node
    // is not calculated and the body does not run.
    op->execute(badLeft, right, result);
    EXPECT_TRUE(result->isInvalid());
    EXPECT_EQ(right->calcCount, 0);
    EXPECT_EQ(op->runs, 0);

    TestNode *left = node(edtInteger, "1");
    op->execute(left, node(edtInteger, "2", true), result);
    EXPECT_TRUE(result->isInvalid());

    // ANSI nulls on: a null operand makes the result null without running the body.
    center->ansi = true;
    op->execute(left, node(edtInteger), result);
    EXPECT_TRUE(result->isNull());
    // The call before left the same result object invalid, so this also shows that the old mark is
    // cleared.
    EXPECT_FALSE(result->isInvalid());
    EXPECT_EQ(op->runs, 0);
    // Off: the body sees the null operand as 0.
    center->ansi = false;
    op->execute(left, node(edtInteger), result);
    EXPECT_EQ(op->runs, 1);
    EXPECT_EQ(result->asInteger(), 1);
    op->execute(left, right, result);
    EXPECT_EQ(result->asInteger(), 3);
    // One calculation for each execute with this node on the left: invalid right, null with ANSI
    // nulls on, null with them off, and 1 + 2.
    EXPECT_EQ(left->calcCount, 4);
}

TEST_F(UnaryOperator, KindsDefaultsAndExecution)
{
    Ref<NegOp> neg(new NegOp);
    EXPECT_EQ(neg->funcType(), 1);
    EXPECT_EQ(neg->priority(), 80);
    EXPECT_EQ(neg->catalog(), "Unclassified");
    Ref<CKXPCustomLeftParamUnaryOperator> post(new CKXPCustomLeftParamUnaryOperator);
    EXPECT_EQ(post->funcType(), 0);
    EXPECT_EQ(post->priority(), 70);
    // The base class accepts no operand until a subclass overrides the matching.
    EXPECT_EQ(post->matchParam(node(edtInteger)), 0);

    Ref<CKXPIntegerData> result(new CKXPIntegerData);
    // No centre: behaves as with ANSI nulls off.
    neg->execute(node(edtInteger), result);
    EXPECT_EQ(neg->runs, 1);
    neg->setDataTypeCenterObj(center);
    center->ansi = true;
    neg->execute(node(edtInteger), result);
    EXPECT_TRUE(result->isNull());
    neg->execute(node(edtInteger, "4", true), result);
    EXPECT_TRUE(result->isInvalid());
    neg->execute(node(edtInteger, "4"), result);
    EXPECT_EQ(result->asInteger(), -4);
    // The two runs are the call without a centre and the one on 4; the null and the invalid
    // operand stopped before the body.
    EXPECT_EQ(neg->runs, 2);
}

TEST_F(Function, MatchingCountsAndTypes)
{
    Ref<SumFunc> f(new SumFunc);
    f->setDataTypeCenterObj(center);
    EXPECT_EQ(f->funcType(), 3);
    EXPECT_EQ(f->priority(), 255);
    struct Case {
        std::vector<uint8_t> types;
        int declared;
        int expected;
    } cases[] = {
        {{edtInteger, edtFloat}, 2, 1},
        {{edtInteger, edtInteger}, 2, 2},
        {{edtString, edtFloat}, 2, 0},
        {{edtInteger}, 1, 0},
        {{edtInteger, edtFloat, edtFloat}, 3, 0},
        {{edtInteger}, 2, 0}, // a count beyond the list never reads past it
    };
    for (const Case &c : cases) {
        Ref<TestNodeList> list(new TestNodeList);
        for (uint8_t t : c.types)
            list->add(node(t));
        // The declared count is passed apart from the list, so the two can disagree, as in the
        // last case with 2 declared and one present.
        EXPECT_EQ(f->matchParam(c.declared, list), c.expected);
    }
}

TEST_F(Function, ExecutionStopsAtFirstInvalidThenChecksNulls)
{
    Ref<SumFunc> f(new SumFunc);
    f->setDataTypeCenterObj(center);
    Ref<CKXPFloatData> result(new CKXPFloatData);
    Ref<TestNodeList> list(new TestNodeList);
    TestNode *a = node(edtInteger, "2");
    TestNode *bad = node(edtFloat, "1", true);
    TestNode *c = node(edtFloat, "3");
    list->add(a);
    list->add(bad);
    list->add(c);
    f->execute(3, list, result);
    EXPECT_TRUE(result->isInvalid());
    // Parameters are calculated in order and the invalid second one ends the loop, so the third is
    // left untouched.
    EXPECT_EQ(c->calcCount, 0);

    Ref<TestNodeList> withNull(new TestNodeList);
    withNull->add(a);
    withNull->add(node(edtFloat));
    center->ansi = true;
    f->execute(2, withNull, result);
    EXPECT_TRUE(result->isNull());
    EXPECT_EQ(f->runs, 0);
    center->ansi = false;
    f->execute(2, withNull, result);
    // The null float counts as 0 in the body, so 2 + 0 gives 2.0.
    EXPECT_EQ(result->asFloat(), 2.0);
    EXPECT_EQ(f->runs, 1);
}

TEST(FunctionBase, QueryViewsAndCentreReferences)
{
    Ref<PlusOp> op(new PlusOp);
    void *custom = nullptr;
    void *binary = nullptr;
    ASSERT_EQ(op->QueryInterface(IID_IKXPCustomFunction, &custom), S_OK);
    ASSERT_EQ(op->QueryInterface(IID_IKXPBinaryOperator, &binary), S_OK);
    EXPECT_EQ(custom, binary); // both through the binary view
    EXPECT_EQ(static_cast<IKXPCustomFunction *>(custom)->name(), "+");
    EXPECT_EQ(static_cast<IKXPCustomFunction *>(custom)->priority(), 30);
    EXPECT_EQ(static_cast<IKXPCustomFunction *>(custom)->funcType(), 2);
    // Starts as a non-null value so that the check below proves a failed query clears the pointer.
    void *fn = reinterpret_cast<void *>(1);
    EXPECT_EQ(op->QueryInterface(IID_IKXPFunction, &fn), E_NOINTERFACE);
    EXPECT_EQ(fn, nullptr);
    // The Ref holds one reference and the two successful queries added one each.
    EXPECT_EQ(op->refCount(), 3);
    static_cast<IUnknown *>(static_cast<IKXPBinaryOperator *>(custom))->Release();
    static_cast<IUnknown *>(static_cast<IKXPBinaryOperator *>(binary))->Release();

    Ref<TestCenter> c1(new TestCenter);
    Ref<TestCenter> c2(new TestCenter);
    op->setDataTypeCenter(c1);
    op->setDataTypeCenter(c1);
    // Setting the same centre twice still costs one reference: the Ref's own and the operator's.
    EXPECT_EQ(c1->refCount(), 2);
    IKXPDataTypeCenter *held = static_cast<IKXPCustomFunction *>(static_cast<IKXPBinaryOperator *>(op.p))->dataTypeCenter();
    EXPECT_EQ(held, static_cast<IKXPDataTypeCenter *>(c1.p));
    // The getter adds a reference; kept, it would spoil the count of 1 expected for c1 below.
    held->Release();
    op->setDataTypeCenterObj(c2);
    EXPECT_EQ(c1->refCount(), 1);
    EXPECT_EQ(c2->refCount(), 2);
    {
        auto *tmp = new PlusOp;
        tmp->AddRef();
        tmp->setDataTypeCenterObj(c2);
        tmp->setClassName(QStringLiteral("CKXPPlusIOperator"));
        EXPECT_EQ(tmp->className(), "CKXPPlusIOperator");
        // Drops the only reference, so the operator is destroyed and must give back its hold on
        // c2.
        tmp->Release();
    }
    EXPECT_EQ(c2->refCount(), 2);
}

} // namespace kxpfunction_test

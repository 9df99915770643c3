/*
 * Tests constant nodes, the shared node behaviour, operand bracketing and node lists, using small
 * subclasses where a bare node would not show enough. Nodes and values are reference counted and
 * start at zero, so a test either takes a reference through Held or hands the new object to a node
 * or list, which takes its own. Methods that return an interface pointer add a reference the
 * caller must release, while their counterparts ending in Obj or Objs return a plain pointer. Many
 * checks therefore compare exact counts.
 */
#include "kxpnode.h"
#include "kxpexception.h"
#include "kxplistdata.h"
#include "kxpscalardata.h"
#include <gtest/gtest.h>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpnode_test {

namespace {

// Takes one reference for the length of a scope. Around a new object it is the first owner, so
// leaving the scope destroys the object unless something else has referenced it. Copying is
// deleted because two holders of the same p would release it twice.
template <class T> struct Held {
    T *p;
    explicit Held(T *object) : p(object) { p->AddRef(); }
    ~Held() { p->Release(); }
    Held(const Held &) = delete;
    T *operator->() const { return p; }
    operator T *() const { return p; }
};

// Counts destruction, to see that lists and nodes release what they hold.
class ProbeNode : public CKXPConstNode {
public:
    explicit ProbeNode(CKXPCustomData *value, std::vector<int> *log = nullptr, int id = 0)
        : CKXPConstNode(value), m_log(log), m_id(id)
    {
    }
    // Writes the id at the moment of destruction, which makes the order of releases visible. The
    // log is not owned and must outlive the node; without one the node stays silent.
    ~ProbeNode() override
    {
        if (m_log)
            m_log->push_back(m_id);
    }

private:
    std::vector<int> *m_log;
    int m_id;
};

// A binary operator node of fixed priority that writes itself with the bracketing rule.
class OpNode : public CKXPOperatorNode {
public:
    OpNode(const char *token, uint8_t priority, CKXPCustomNode *l, CKXPCustomNode *r, bool isAnd = false)
        : m_token(QString::fromLatin1(token)), m_priority(priority), m_isAnd(isAnd)
    {
        setLeftNodeObj(l);
        setRightNodeObj(r);
        // The node gets its own integer value, null until something is stored. Since newInstance
        // also comes through this constructor, a clone already has a value when cloneNode looks
        // for one.
        setDataObj(new CKXPIntegerData);
    }
    ~OpNode() override
    {
        // The operand pointers belong to this class, so the references taken by setChildObj have
        // to be given back here.
        kSafeRelease(m_right);
        kSafeRelease(m_left);
    }
    int32_t nodeType() override { return ntBinaryOperator; }
    uint8_t priority() override { return m_priority; }
    bool isAndOperator() override { return m_isAnd; }
    CKXPCustomNode *leftNodeObj() override { return m_left; }
    // setChildObj does the whole exchange: it references the new operand and sets its parent, and
    // it releases the old one and clears its parent. Writing m_left directly would skip all of
    // that.
    void setLeftNodeObj(CKXPCustomNode *n) override { setChildObj(m_left, n); }
    CKXPCustomNode *rightNodeObj() override { return m_right; }
    void setRightNodeObj(CKXPCustomNode *n) override { setChildObj(m_right, n); }
    QString textWithVisitor(IKXPTransTokenEvent *v, int32_t a) override
    {
        // The right operand is turned into text first although it is written last, so a visitor
        // meets the right side before the left. The second argument of operandText says which side
        // is being written, because equal priority needs parentheses only on the right.
        const QString r = operandText(m_right, true, v, a);
        return operandText(m_left, false, v, a) + QLatin1Char(' ') + m_token + QLatin1Char(' ') + r;
    }
    // The new node has no operands. The temporary byte array lives until the constructor has
    // copied the token into its QString, so the pointer passed here stays valid long enough.
    CKXPCustomNode *newInstance() override { return new OpNode(m_token.toLatin1().constData(), m_priority, nullptr, nullptr, m_isAnd); }

private:
    QString m_token;
    uint8_t m_priority;
    bool m_isAnd;
    CKXPCustomNode *m_left = nullptr;
    CKXPCustomNode *m_right = nullptr;
};

// The value is returned with a count of zero; the node that receives it becomes its owner.
CKXPCustomData *intValue(int v)
{
    auto *d = new CKXPIntegerData;
    d->setAsInteger(v);
    return d;
}

CKXPConstNode *intConst(int v)
{
    return new CKXPConstNode(intValue(v));
}

// Wraps each token in angle brackets and remembers the last call. It lives on the stack, so AddRef
// and Release report a constant and never destroy it.
class UpperVisitor : public IKXPTransTokenEvent {
public:
    HRESULT QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void onTransToken(IKXPNode *node, QString &token, int32_t argument) override
    {
        lastNode = node;
        lastArgument = argument;
        token = QStringLiteral("<") + token + QStringLiteral(">");
    }
    IKXPNode *lastNode = nullptr;
    int32_t lastArgument = 0;
};

} // namespace

TEST(KXPConstNode, LiteralText)
{
    struct Case {
        const char *name;
        // Makes a fresh value for each case, since the node built from it takes ownership and
        // frees it at the end of the loop body.
        std::function<CKXPCustomData *()> make;
        const char *expected;
    };
    const Case cases[] = {
        {"integer", [] { return intValue(-42); }, "-42"},
        {"null integer", [] { return new CKXPIntegerData; }, "NullInteger"},
        {"null float", [] { return new CKXPFloatData; }, "NullFloat"},
        {"null boolean", [] { return new CKXPBooleanData; }, "NullBoolean"},
        {"null date-time", [] { return new CKXPDateTimeData; }, "NullDateTime"},
        {"null int64", [] { return new CKXPInt64Data; }, "NullInt64"},
        {"null uint64", [] { return new CKXPUInt64Data; }, "NullUInt64"},
        {"null GUID", [] { return new CKXPGUIDData; }, "NullGUID"},
        {"null blob", [] { return new CKXPBlobData; }, "Null"},
        {"null value", [] { return new CKXPNullData; }, "Null"},
        {"string with quote", [] { auto *d = new CKXPStringData; d->setAsString(QStringLiteral("it's")); return d; }, "'it''s'"},
        {"null string", [] { return new CKXPStringData; }, "''"},
        {"null string, ANSI nulls", [] { auto *d = new CKXPStringData; d->setAnsiNulls(true); return d; }, "NullString"},
        {"boolean", [] { auto *d = new CKXPBooleanData; d->setAsBoolean(true); return d; }, "True"},
        {"empty null list", [] { return new CKXPIntegerListData; }, "[]"},
        {"list", [] { auto *d = new CKXPIntegerListData; d->setAsString(QStringLiteral("1, 2")); return d; }, "[1, 2]"},
    };
    for (const Case &c : cases) {
        Held<CKXPConstNode> node(new CKXPConstNode(c.make()));
        EXPECT_EQ(node->text(), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(node->nodeType(), ntConst) << c.name;
    }

    auto *date = new CKXPDateTimeData;
    date->setAsFloat(1.0);
    Held<CKXPConstNode> node(new CKXPConstNode(date));
    // The expected text is built from the value's own asString, so only the surrounding double
    // quotes are fixed here, not the date format.
    EXPECT_EQ(node->text(), QLatin1Char('"') + date->asString() + QLatin1Char('"'));
}

TEST(KXPConstNode, VisitorMayRewriteToken)
{
    Held<CKXPConstNode> node(intConst(7));
    UpperVisitor v;
    EXPECT_EQ(node->textWithVisitor(&v, 99), QStringLiteral("<7>"));
    // The cast gives the node's IKXPNode view, the same view the visitor received, so that like is
    // compared with like.
    EXPECT_EQ(v.lastNode, static_cast<IKXPNode *>(node.p));
    EXPECT_EQ(v.lastArgument, 99);
    EXPECT_EQ(node->textWithVisitor(nullptr, 0), QStringLiteral("7"));
}

TEST(KXPCustomNode, ValueAccessorsReachTheValue)
{
    Held<CKXPConstNode> node(new CKXPConstNode(new CKXPFloatData));
    EXPECT_TRUE(node->isNull());
    EXPECT_EQ(node->dataType(), edtFloat);
    node->setAsFloat(2.5);
    EXPECT_FALSE(node->isNull());
    EXPECT_DOUBLE_EQ(node->dataObj()->asFloat(), 2.5);
    EXPECT_EQ(node->asString(), QStringLiteral("2.5"));
    node->setIsInvalid(true);
    EXPECT_TRUE(node->dataObj()->isInvalid());

    IKXPData *d = node->data();
    EXPECT_EQ(d, static_cast<IKXPData *>(node->dataObj()));
    // One reference is the node's and one came with data(); without the Release below the value
    // would outlive its node.
    EXPECT_EQ(node->dataObj()->refCount(), 2);
    d->Release();

    node->setTag(-5);
    EXPECT_EQ(node->tag(), -5);
    EXPECT_EQ(node->parentNode(), nullptr);
    EXPECT_EQ(node->leftNode(), nullptr);
    EXPECT_EQ(node->rightNode(), nullptr);
}

TEST(KXPCustomNode, QueryAnswersNodeInterface)
{
    Held<CKXPConstNode> node(intConst(1));
    IKXPNode *view = nullptr;
    ASSERT_EQ(node->QueryInterface(IID_IKXPNode, reinterpret_cast<void **>(&view)), S_OK);
    EXPECT_EQ(view, static_cast<IKXPNode *>(node.p));
    view->Release();
    void *other = nullptr;
    EXPECT_EQ(node->QueryInterface(IID_IKXPNodeList, &other), E_NOINTERFACE);
}

TEST(KXPCustomNode, AssigningAMissingOperandRaisesAndChangesNothing)
{
    Held<CKXPConstNode> node(intConst(1));
    Held<CKXPConstNode> child(intConst(2));
    try {
        node->setLeftNode(child);
        FAIL();
    } catch (const KXPException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Left sub-node of current node cannot be assigned a value"));
        EXPECT_EQ(e.code(), -1);
    }
    try {
        node->setRightNode(child);
        FAIL();
    } catch (const KXPException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Right sub-node of current node cannot be assigned a value"));
    }
    // The single reference is the one Held took, so the refused assignments neither kept the child
    // nor gave it a parent.
    EXPECT_EQ(child->refCount(), 1);
    EXPECT_EQ(child->parentObj(), nullptr);
}

TEST(KXPCustomNode, CloneOfConstantSharesValueOtherClonesGetTheirOwn)
{
    Held<CKXPConstNode> c(intConst(3));
    c->setTag(11);
    Held<CKXPCustomNode> cc(c->cloneNode());
    EXPECT_EQ(cc->dataObj(), c->dataObj());
    EXPECT_EQ(cc->tag(), 11);
    // Both nodes hold the same value object, so the 9 written through the clone is what the
    // original reads next.
    cc->setAsInteger(9);
    EXPECT_EQ(c->asInteger(), 9);

    // The operator node's newInstance makes its own value, so the clone keeps it.
    Held<OpNode> op(new OpNode("+", 30, intConst(1), intConst(2)));
    op->setTag(4);
    op->setAsInteger(5);
    Held<CKXPCustomNode> oc(op->cloneNode());
    EXPECT_NE(oc->dataObj(), op->dataObj());
    EXPECT_EQ(oc->tag(), 4);
    // Only the type carries over to the clone: the 5 stored in the source does not.
    EXPECT_TRUE(oc->isNull());
    EXPECT_EQ(oc->dataType(), edtInteger);
}

TEST(KXPCustomNode, CloneGivesABlankValueOfTheSameTypeWhenNewInstanceHasNone)
{
    class Bare : public CKXPCustomNode {
    public:
        // Returns a node without a value, which leaves it to cloneNode to supply one.
        CKXPCustomNode *newInstance() override { return new Bare; }
    };
    Held<Bare> n(new Bare);
    EXPECT_EQ(n->dataType(), edtUnknown);
    EXPECT_EQ(n->data(), nullptr);
    // Without a value object there is nothing to read or to mark null, so both accessors throw
    // instead of following a null pointer.
    EXPECT_THROW(n->asInteger(), KXPException);
    EXPECT_THROW(n->setIsNull(true), KXPException);
    Held<CKXPCustomNode> empty(n->cloneNode());
    EXPECT_EQ(empty->dataObj(), nullptr);

    n->setDataObj(intValue(8));
    n->setTag(2);
    Held<CKXPCustomNode> c(n->cloneNode());
    // The source now has a value while a new Bare still has none, so cloneNode adds a blank
    // integer: same type, null, and referenced by the clone alone.
    ASSERT_NE(c->dataObj(), nullptr);
    EXPECT_NE(c->dataObj(), n->dataObj());
    EXPECT_EQ(c->dataType(), edtInteger);
    EXPECT_TRUE(c->isNull());
    EXPECT_EQ(c->tag(), 2);
    EXPECT_EQ(c->dataObj()->refCount(), 1);
}

TEST(KXPOperatorNode, OperandBracketing)
{
    // A lower priority operand is bracketed on either side, and an equal one only on the right: 1
    // - (2 - 3) is 2, but 1 - 2 - 3 is -4. And inside And is exempt, because regrouping does not
    // change its result.
    struct Case {
        const char *name;
        std::function<OpNode *()> make;
        const char *expected;
    };
    const Case cases[] = {
        {"right subtraction keeps parentheses",
         [] { return new OpNode("-", 30, intConst(1), new OpNode("-", 30, intConst(2), intConst(3))); }, "1 - (2 - 3)"},
        {"left subtraction bare",
         [] { return new OpNode("-", 30, new OpNode("-", 30, intConst(1), intConst(2)), intConst(3)); }, "1 - 2 - 3"},
        {"right And bare",
         [] { return new OpNode("And", 40, intConst(1), new OpNode("And", 40, intConst(2), intConst(3), true), true); },
         "1 And 2 And 3"},
        {"lower priority on the left",
         [] { return new OpNode("*", 50, new OpNode("+", 30, intConst(1), intConst(2)), intConst(3)); }, "(1 + 2) * 3"},
        {"lower priority on the right",
         [] { return new OpNode("*", 50, intConst(3), new OpNode("+", 30, intConst(1), intConst(2))); }, "3 * (1 + 2)"},
        {"higher priority bare",
         [] { return new OpNode("+", 30, intConst(1), new OpNode("*", 50, intConst(2), intConst(3))); }, "1 + 2 * 3"},
    };
    for (const Case &c : cases) {
        Held<OpNode> root(c.make());
        EXPECT_EQ(root->textWithVisitor(nullptr, 0), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST(KXPOperatorNode, ChildSettingParentsAndReleases)
{
    Held<CKXPConstNode> a(intConst(1));
    Held<CKXPConstNode> b(intConst(2));
    Held<OpNode> op(new OpNode("+", 30, a, nullptr));
    EXPECT_EQ(a->parentObj(), op.p);
    EXPECT_EQ(a->refCount(), 2);
    IKXPNode *parent = a->parentNode();
    EXPECT_EQ(parent, static_cast<IKXPNode *>(op.p));
    parent->Release();

    op->setLeftNode(b);
    // Back to the reference of Held alone: replacing the operand released the old one and cleared
    // its parent link.
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(a->parentObj(), nullptr);
    EXPECT_EQ(b->parentObj(), op.p);
    IKXPNode *left = op->leftNode();
    EXPECT_EQ(left, static_cast<IKXPNode *>(b.p));
    left->Release();
    EXPECT_FALSE(op->isAndOperator());
    EXPECT_FALSE(op->isOrOperator());
}

class KXPNodeListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Value, id and position all equal i, so an expected list reads the same way in every
        // check. The reference taken here keeps a node alive when a list lets go of it.
        for (int i = 0; i < 4; ++i) {
            nodes.push_back(new ProbeNode(intValue(i), &log, i));
            nodes.back()->AddRef();
        }
    }
    // Runs before the fixture's members are destroyed, so the log still exists when the last
    // release writes to it. A test that has already released the nodes must empty the vector, or
    // they would be released twice.
    void TearDown() override
    {
        for (auto *n : nodes)
            n->Release();
    }
    // The list's entries as their integer values.
    std::vector<int> values(CKXPNodeList *list)
    {
        std::vector<int> r;
        for (int i = 0; i < list->count(); ++i)
            r.push_back(list->itemObjs(i)->asInteger());
        return r;
    }
    std::vector<ProbeNode *> nodes;
    std::vector<int> log;
};

TEST_F(KXPNodeListTest, EditingOperations)
{
    Held<CKXPNodeList> list(new CKXPNodeList);
    EXPECT_EQ(list->indexOf(nodes[0]), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->add(nodes[i]), i);
    EXPECT_EQ(nodes[0]->refCount(), 2);
    // An index equal to the count is allowed and appends.
    list->insert(3, nodes[3]);
    EXPECT_EQ(values(list), (std::vector<int>{0, 1, 2, 3}));

    list->move(2, 2);
    EXPECT_EQ(values(list), (std::vector<int>{0, 1, 2, 3}));
    // The target is the index after removal: taking 0 out of 0, 1, 2, 3 leaves 1, 2, 3, and
    // putting it back at index 2 gives 1, 2, 0, 3.
    list->move(0, 2);
    EXPECT_EQ(values(list), (std::vector<int>{1, 2, 0, 3}));
    list->move(3, 0);
    EXPECT_EQ(values(list), (std::vector<int>{3, 1, 2, 0}));
    list->exchange(0, 3);
    EXPECT_EQ(values(list), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(list->indexOf(nodes[2]), 2);

    list->remove(nodes[1]);
    EXPECT_EQ(values(list), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(nodes[1]->refCount(), 1);
    // Removing a node that is not in the list does nothing and raises no error.
    list->remove(nodes[1]);
    EXPECT_EQ(list->count(), 3);
    list->deleteAt(0);
    EXPECT_EQ(values(list), (std::vector<int>{2, 3}));

    IKXPNode *item = list->items(1);
    EXPECT_EQ(item, static_cast<IKXPNode *>(nodes[3]));
    // The fixture, the list and items() hold one reference each. The earlier calls of values()
    // left none behind, as itemObjs returns a plain pointer.
    EXPECT_EQ(nodes[3]->refCount(), 3);
    item->Release();
}

TEST_F(KXPNodeListTest, ClearAndDestructionReleaseLastFirst)
{
    {
        // Counted by hand rather than with Held, because the list has to be destroyed at a chosen
        // point, before the log is checked.
        auto *list = new CKXPNodeList;
        list->AddRef();
        for (auto *n : nodes)
            list->add(n);
        for (auto *n : nodes)
            n->Release();
        // The fixture's references are gone and the list is now the sole owner. The pointers must
        // be dropped so that TearDown does not release them again.
        nodes.clear();
        list->Release();
    }
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1, 0}));

    log.clear();
    // Called by hand to make four new nodes with the same ids. It appends, so it relies on nodes
    // being empty at this point.
    SetUp();
    Held<CKXPNodeList> list(new CKXPNodeList);
    for (auto *n : nodes)
        list->add(n);
    for (auto *n : nodes)
        n->Release();
    nodes.clear();
    // Empties the list in the same last-first order while the list itself stays alive.
    list->clear();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1, 0}));
}

} // namespace kxpnode_test

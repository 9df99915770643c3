/*
 * Runs operator and variable nodes against a kit of real operators: evaluation, writing back as
 * text, cloning, host-supplied variable values, failures and very deep trees. Env holds a
 * data-type centre and the operators and builds trees from the leaves up; a Held on the root then
 * owns the whole tree, since each operator node references its operands. A call to calc leaves its
 * result in the node's own value, where the tests read it, and reports failure by throwing. Tests
 * that use Env declare it first, so that their trees are gone before it releases the operators and
 * the centre.
 */
#include "kxpnodes.h"
#include "kxpdatatypecenter.h"
#include "kxpexception.h"
#include "kxpparser.h"
#include "kxpscalardata.h"
#include "kxptestoperators.h"
#include <gtest/gtest.h>
#include <functional>
#include <pthread.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpnodes_test {
namespace {

using kxptest::NamedOp;

// Keeps one reference until the end of the scope. The conversion to a plain pointer lets it be
// passed to functions that take a node, without giving that reference away.
template <class T> struct Held {
    T *p;
    explicit Held(T *object) : p(object) { p->AddRef(); }
    ~Held() { p->Release(); }
    Held(const Held &) = delete;
    T *operator->() const { return p; }
    operator T *() const { return p; }
};

// Runs f and returns the message of the error it throws, or a marker when it throws none, so that
// success cannot be mistaken for an error with an empty message. KXPException is caught here
// through KVNException; an exception of an unrelated type passes on and fails the test.
template <class F> QString errorOf(F &&f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// Kit indexes, in the order of kxptest::createTestOperator.
enum { PlusI, PlusF, MinusI, MinusF, TimesI, TimesF, EqualI, NotEqualI, And, Or, Is, NegI, NegF, Not, Factorial };

// A data-type centre with the scalar types and the test operators registered on it.
struct Env {
    CKXPDataTypeCenter *types = new CKXPDataTypeCenter;
    std::vector<CKXPFunctionBase *> ops;
    std::vector<CKXPFunctionBase *> extra;

    Env()
    {
        types->AddRef();
        // A new centre takes the types an engine made earlier in this process registered; these
        // tests want exactly their own.
        for (int code = 0; code < 256; ++code)
            if (types->exists(uint8_t(code)))
                types->unregister(uint8_t(code));
        for (CKXPCustomDataFactory *f : std::initializer_list<CKXPCustomDataFactory *>{
                 new CKXPNullDataFactory, new CKXPIntegerDataFactory, new CKXPFloatDataFactory,
                 new CKXPStringDataFactory, new CKXPBooleanDataFactory}) {
            f->AddRef();
            types->Register(f);
        }
        // Creation follows the kit order, which lets the enum above index ops directly: ops[PlusI]
        // is operator 0. A change of order in the kit has to be repeated in the enum.
        for (size_t i = 0; i < kxptest::kTestOperatorCount; ++i)
            ops.push_back(own(kxptest::createTestOperator(i)));
    }
    // Gives back the references taken by own. The operators were pointed at the centre, so the
    // centre goes last.
    ~Env()
    {
        for (CKXPFunctionBase *f : ops)
            f->Release();
        for (CKXPFunctionBase *f : extra)
            f->Release();
        types->Release();
    }
    // Takes the reference that the destructor later gives back, so the result has to be stored in
    // ops or extra. It also connects the operator to this Env's centre.
    CKXPFunctionBase *own(CKXPFunctionBase *f)
    {
        f->AddRef();
        f->setDataTypeCenterObj(types);
        return f;
    }
    // Hands the operator over to Env and returns it with its concrete type, ready to be passed to
    // binary, prefix or postfix.
    template <class T> T *add(T *f)
    {
        extra.push_back(own(f));
        return f;
    }
    // An index that names the other kind of operator gives null here instead of a wrongly typed
    // pointer.
    CKXPCustomBinaryOperator *bin(int i) { return dynamic_cast<CKXPCustomBinaryOperator *>(ops[i]); }
    CKXPCustomUnaryOperator *un(int i) { return dynamic_cast<CKXPCustomUnaryOperator *>(ops[i]); }

    CKXPCustomNode *num(int v)
    {
        auto *d = new CKXPIntegerData;
        d->setAsInteger(v);
        return new CKXPConstNode(d);
    }
    CKXPCustomNode *binary(int op, CKXPCustomNode *l, CKXPCustomNode *r) { return binary(bin(op), l, r); }
    // Returns a node that nobody references yet, so the caller must put it in a Held or make it an
    // operand of another node. The operands passed in are referenced by the new node, which is
    // what lets calls be nested without any clean-up between them.
    CKXPCustomNode *binary(CKXPCustomBinaryOperator *op, CKXPCustomNode *l, CKXPCustomNode *r)
    {
        auto *n = new CKXPBinaryOperatorNode(op);
        n->setLeftNodeObj(l);
        n->setRightNodeObj(r);
        return n;
    }
    // The operand of a prefix operator stands to the right of its token, hence the RightParam node
    // and the right slot. The postfix builder below is the mirror image.
    CKXPCustomNode *prefix(CKXPCustomUnaryOperator *op, CKXPCustomNode *o)
    {
        auto *n = new CKXPRightParamUnaryOperatorNode(op);
        n->setRightNodeObj(o);
        return n;
    }
    CKXPCustomNode *postfix(CKXPCustomUnaryOperator *op, CKXPCustomNode *o)
    {
        auto *n = new CKXPLeftParamUnaryOperatorNode(op);
        n->setLeftNodeObj(o);
        return n;
    }
    // Without a parser there is no host to ask for a value, so these variables serve for text and
    // cloning but fail in calc.
    CKXPCustomNode *var(const char *name) { return new CKXPVarNode(QString::fromLatin1(name), nullptr); }
};

// Present when the process runs under AddressSanitizer: the engine's instrumented frames are
// several times larger (this file itself is compiled without it).
extern "C" void __asan_init() __attribute__((weak));
// A weak symbol that nothing defines has a null address, which tells at run time whether the
// sanitizer is present. The worker stack is then 16 MiB (16 << 20) instead of 4 MiB.
const size_t kWorkerStack = &__asan_init != nullptr ? size_t(16) << 20 : size_t(4) << 20;

// Runs f on a thread with the given stack size.
void runWithStack(size_t bytes, const std::function<void()> &f)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    // pthread_create wants a plain function pointer, and only a lambda without captures converts
    // to one, so f travels through the void pointer argument. An exception must not leave f,
    // because nothing on the new thread would catch it.
    auto body = [](void *arg) -> void * {
        (*static_cast<const std::function<void()> *>(arg))();
        return nullptr;
    };
    // On failure ASSERT_EQ returns from this function, so pthread_join is not reached with a
    // thread that never started. That return needs the function to be void.
    ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()> *>(&f)), 0);
    // Waiting here also keeps f and everything it captured by reference alive while the thread
    // uses them.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

class ThrowingOp : public NamedOp<CKXPCustomBinaryOperator> {
public:
    ThrowingOp() : NamedOp("?", "", 30, edtInteger, "") {}
    // Fails with a known message and code, so that a test can see both come through calc
    // unchanged.
    void doExecute(IKXPNode *, IKXPNode *, CKXPCustomData *) override { kxpError(QStringLiteral("boom"), 7); }
};

TEST(KXPOperatorNodes, EvaluatesThroughTheOperators)
{
    Env e;
    Held<CKXPCustomNode> sum(e.binary(PlusI, e.num(1), e.binary(TimesI, e.num(2), e.num(3))));
    // Operands are evaluated before their operator: 2 * 3 gives 6, then 1 + 6 gives 7.
    sum->calc();
    EXPECT_EQ(sum->asInteger(), 7);
    Held<CKXPCustomNode> neg(e.prefix(e.un(NegI), e.binary(MinusI, e.num(1), e.num(5))));
    neg->calc();
    EXPECT_EQ(neg->asInteger(), 4);
    Held<CKXPCustomNode> fact(e.postfix(e.un(Factorial), e.num(4)));
    fact->calc();
    EXPECT_EQ(fact->asInteger(), 24);
    EXPECT_EQ(sum->nodeType(), ntBinaryOperator);
    // The type is named after the side of the operand, not of the token: a prefix minus is a right
    // unary node and the factorial a left one.
    EXPECT_EQ(neg->nodeType(), ntRightUnaryOperator);
    EXPECT_EQ(fact->nodeType(), ntLeftUnaryOperator);
}

TEST(KXPOperatorNodes, WritesBackWithBracketsByPriority)
{
    Env e;
    auto *bitAnd = e.add(new NamedOp<CKXPCustomBinaryOperator>("And", "", 40, edtInteger, ""));
    auto *pct = e.add(new NamedOp<CKXPCustomLeftParamUnaryOperator>("pct", "", 0, edtInteger, ""));
    // The expected text doubles as the name of the case. Besides priority, the table fixes three
    // rules: a nested Boolean And or Or on the right loses its brackets, a prefix operand of a
    // prefix operator keeps them so that two minus signs do not run together, and word operators
    // such as Not or pct are set off by a blank while - and ! are not.
    struct Case {
        const char *expected;
        std::function<CKXPCustomNode *()> build;
    } cases[] = {
        {"1 - (2 - 3)", [&] { return e.binary(MinusI, e.num(1), e.binary(MinusI, e.num(2), e.num(3))); }},
        {"1 - 2 - 3", [&] { return e.binary(MinusI, e.binary(MinusI, e.num(1), e.num(2)), e.num(3)); }},
        {"1 + 2 * 3", [&] { return e.binary(PlusI, e.num(1), e.binary(TimesI, e.num(2), e.num(3))); }},
        {"(1 + 2) * 3", [&] { return e.binary(TimesI, e.binary(PlusI, e.num(1), e.num(2)), e.num(3)); }},
        {"a * (b + c)", [&] { return e.binary(TimesI, e.var("a"), e.binary(PlusI, e.var("b"), e.var("c"))); }},
        {"a And b And c", [&] { return e.binary(And, e.var("a"), e.binary(And, e.var("b"), e.var("c"))); }},
        {"a Or b Or c", [&] { return e.binary(Or, e.var("a"), e.binary(Or, e.var("b"), e.var("c"))); }},
        {"a Or b And c", [&] { return e.binary(Or, e.var("a"), e.binary(And, e.var("b"), e.var("c"))); }},
        {"(a Or b) And c", [&] { return e.binary(And, e.binary(Or, e.var("a"), e.var("b")), e.var("c")); }},
        // A bit operator named And is not the Boolean one: it keeps its brackets.
        {"a And (b And c)", [&] { return e.binary(bitAnd, e.var("a"), e.binary(bitAnd, e.var("b"), e.var("c"))); }},
        {"Not a", [&] { return e.prefix(e.un(Not), e.var("a")); }},
        {"Not (a And b)", [&] { return e.prefix(e.un(Not), e.binary(And, e.var("a"), e.var("b"))); }},
        {"-5", [&] { return e.prefix(e.un(NegI), e.num(5)); }},
        {"-(1 - 2)", [&] { return e.prefix(e.un(NegI), e.binary(MinusI, e.num(1), e.num(2))); }},
        {"-(-a)", [&] { return e.prefix(e.un(NegI), e.prefix(e.un(NegI), e.var("a"))); }},
        {"3!", [&] { return e.postfix(e.un(Factorial), e.num(3)); }},
        {"(1 + 2)!", [&] { return e.postfix(e.un(Factorial), e.binary(PlusI, e.num(1), e.num(2))); }},
        {"3 pct", [&] { return e.postfix(pct, e.num(3)); }},
        {"-a + 3!", [&] { return e.binary(PlusI, e.prefix(e.un(NegI), e.var("a")), e.postfix(e.un(Factorial), e.num(3))); }},
    };
    for (const Case &c : cases) {
        // Built only now and held at once, so each tree is freed before the next case begins.
        Held<CKXPCustomNode> n(c.build());
        EXPECT_EQ(n->textWithVisitor(nullptr, 0), QString::fromLatin1(c.expected)) << c.expected;
    }
}

// Renames tokens and records the order in which nodes ask.
class Renamer : public KNoRefInterfaceObject, public IKXPTransTokenEvent {
public:
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)
    QStringList asked;
    std::vector<int32_t> arguments;
    void onTransToken(IKXPNode *node, QString &token, int32_t argument) override
    {
        EXPECT_NE(node, nullptr);
        // Recorded before the token is changed, so the list shows the names as the nodes offered
        // them.
        asked << token;
        arguments.push_back(argument);
        token = token.toUpper();
    }
};

TEST(KXPOperatorNodes, VisitorRenamesEachTokenBeforeItsOperands)
{
    Env e;
    Held<CKXPCustomNode> n(e.binary(And, e.prefix(e.un(Not), e.var("a")), e.var("b")));
    Renamer r;
    EXPECT_EQ(n->textWithVisitor(&r, 42), QStringLiteral("NOT A AND B"));
    // A node offers its own token first, then its right operand, then its left: And, b, and then
    // Not with its operand a. The finished text still reads from left to right.
    EXPECT_EQ(r.asked, (QStringList{"And", "b", "Not", "a"}));
    EXPECT_EQ(r.arguments, (std::vector<int32_t>(4, 42)));
    // The blank test reads the operator's own name, not the renamed token.
    auto *sym = e.add(new NamedOp<CKXPCustomRightParamUnaryOperator>("~", "", 0, edtInteger, ""));
    struct ToWord : Renamer {
        void onTransToken(IKXPNode *, QString &token, int32_t) override { token = token == "~" ? "neg" : token; }
    } w;
    Held<CKXPCustomNode> p(e.prefix(sym, e.var("x")));
    EXPECT_EQ(p->textWithVisitor(&w, 0), QStringLiteral("negx"));
    // text() gives the operator's own name only, without operands and untouched by any visitor.
    EXPECT_EQ(p->text(), QStringLiteral("~"));
}

TEST(KXPOperatorNodes, PriorityAndBooleanTests)
{
    Env e;
    auto *lowPrefix = e.add(new NamedOp<CKXPCustomRightParamUnaryOperator>("p", "", 5, edtInteger, ""));
    auto *lowPostfix = e.add(new NamedOp<CKXPCustomLeftParamUnaryOperator>("q", "", 5, edtInteger, ""));
    auto *bitAnd = e.add(new NamedOp<CKXPCustomBinaryOperator>("And", "", 40, edtInteger, ""));
    auto *lowerAnd = e.add(new NamedOp<CKXPCustomBinaryOperator>("and", "", 40, edtBoolean, ""));
    Held<CKXPRightParamUnaryOperatorNode> pre(new CKXPRightParamUnaryOperatorNode(lowPrefix));
    Held<CKXPLeftParamUnaryOperatorNode> post(new CKXPLeftParamUnaryOperatorNode(lowPostfix));
    // The operators were made with priority 5, yet the nodes report 80 for a prefix and 70 for a
    // postfix operator, both above the 20, 30 and 40 of the binary operators below.
    EXPECT_EQ(pre->priority(), 80);
    EXPECT_EQ(post->priority(), 70);
    // Counting as the Boolean And takes both the exact name and a Boolean result. bitAnd has the
    // name but yields an integer, and lowerAnd yields a Boolean but is spelled in lower case, so
    // neither may lose its brackets when nested.
    struct Case {
        CKXPCustomBinaryOperator *op;
        uint8_t priority;
        bool isAnd, isOr;
    } cases[] = {
        {e.bin(And), 40, true, false}, {e.bin(Or), 20, false, true}, {bitAnd, 40, false, false},
        {lowerAnd, 40, false, false},  {e.bin(MinusI), 30, false, false},
    };
    for (const Case &c : cases) {
        Held<CKXPBinaryOperatorNode> n(new CKXPBinaryOperatorNode(c.op));
        EXPECT_EQ(n->priority(), c.priority);
        EXPECT_EQ(n->isAndOperator(), c.isAnd);
        EXPECT_EQ(n->isOrOperator(), c.isOr);
    }
}

TEST(KXPOperatorNodes, FailingOperatorLeavesValueInvalidAndPassesTheError)
{
    Env e;
    auto *bad = e.add(new ThrowingOp);
    Held<CKXPCustomNode> n(e.binary(bad, e.num(1), e.num(2)));
    try {
        n->calc();
        FAIL() << "no error";
    } catch (const KXPException &ex) {
        EXPECT_EQ(ex.message(), QStringLiteral("boom"));
        EXPECT_EQ(ex.code(), 7);
    }
    // The mark matters to a caller that catches the error and goes on: the value left in the node
    // cannot be taken for a result.
    EXPECT_TRUE(n->isInvalid());
    // The failure of an operand passes up through its parents the same way.
    Held<CKXPCustomNode> outer(e.prefix(e.un(NegI), e.binary(bad, e.num(1), e.num(2))));
    EXPECT_THROW(outer->calc(), KXPException);
    EXPECT_TRUE(outer->isInvalid());
}

TEST(KXPOperatorNodes, OperatorSettersAndResultValues)
{
    Env e;
    Held<CKXPBinaryOperatorNode> b(new CKXPBinaryOperatorNode(e.bin(PlusI)));
    CKXPCustomData *first = b->dataObj();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->dataType(), edtInteger);
    b->setBinaryOperator(static_cast<IKXPBinaryOperator *>(e.bin(PlusI)));
    // Setting an operator with the same result type keeps the value object, so the pointer must be
    // unchanged. The next call changes the type to float and so forces a new value.
    EXPECT_EQ(b->dataObj(), first);
    b->setBinaryOperator(static_cast<IKXPBinaryOperator *>(e.bin(PlusF)));
    EXPECT_EQ(b->dataType(), edtFloat);
    EXPECT_EQ(b->binaryOperatorObj(), e.bin(PlusF));
    b->setBinaryOperator(nullptr);
    // Clearing the operator does not clear the value, which keeps the type of the last operator.
    EXPECT_EQ(b->dataType(), edtFloat);
    EXPECT_EQ(b->binaryOperatorObj(), nullptr);

    Held<CKXPRightParamUnaryOperatorNode> u(new CKXPRightParamUnaryOperatorNode(e.un(NegI)));
    CKXPCustomData *before = u->dataObj();
    // Keeps the old value alive after the node drops it. Otherwise the new value could be
    // allocated at the same address and the comparison below would fail by chance.
    Held<CKXPCustomData> keep(before);
    u->setUnaryOperator(static_cast<IKXPUnaryOperator *>(e.un(NegI)));
    // Unlike the binary node above, a unary node makes a new value even when the same operator is
    // set again.
    EXPECT_NE(u->dataObj(), before);
    EXPECT_EQ(u->dataType(), edtInteger);

    // A value from the centre carries its ANSI-null setting.
    e.types->setAnsiNulls(true);
    Held<CKXPBinaryOperatorNode> a(new CKXPBinaryOperatorNode(e.bin(EqualI)));
    EXPECT_EQ(a->dataType(), edtBoolean);
    EXPECT_TRUE(a->dataObj()->ansiNulls());
}

TEST(KXPOperatorNodes, InterfaceViewsAndReferences)
{
    Env e;
    Held<CKXPCustomNode> n(e.binary(MinusI, e.num(8), e.num(3)));
    IKXPBinaryOperatorNode *view = nullptr;
    ASSERT_EQ(n->QueryInterface(IID_IKXPBinaryOperatorNode, reinterpret_cast<void **>(&view)), S_OK);
    // The kit and the node already hold references, so the test compares with a starting count
    // instead of a fixed number.
    const int32_t before = e.bin(MinusI)->refCount();
    IKXPBinaryOperator *op = view->binaryOperator();
    EXPECT_EQ(e.bin(MinusI)->refCount(), before + 1);
    EXPECT_EQ(op->name(), QStringLiteral("-"));
    op->Release();
    IKXPNode *l = view->leftOperand();
    IKXPNode *r = view->rightOperand();
    EXPECT_EQ(l->asInteger(), 8);
    EXPECT_EQ(r->asInteger(), 3);
    IKXPNode *parent = l->parentNode();
    // Goes back from the interface to the implementing node, which allows a comparison with the
    // node pointer held in n.
    EXPECT_EQ(CKXPCustomNode::fromInterface(parent), n.p);
    parent->Release();
    l->Release();
    r->Release();
    view->calc();
    EXPECT_EQ(view->asInteger(), 5);
    EXPECT_EQ(view->text(), QStringLiteral("-"));
    view->Release();

    Held<CKXPCustomNode> u(e.prefix(e.un(NegI), e.num(2)));
    IKXPUnaryOperatorNode *uv = nullptr;
    ASSERT_EQ(u->QueryInterface(IID_IKXPUnaryOperatorNode, reinterpret_cast<void **>(&uv)), S_OK);
    const int32_t negBefore = e.un(NegI)->refCount();
    IKXPUnaryOperator *uop = uv->unaryOperator();
    EXPECT_EQ(e.un(NegI)->refCount(), negBefore + 1);
    uop->Release();
    IKXPNode *operand = uv->operand();
    EXPECT_EQ(operand->asInteger(), 2);
    operand->Release();
    // A prefix node has nothing on its left, so the answer is null and there is no reference to
    // release.
    EXPECT_EQ(uv->leftNode(), nullptr);
    uv->Release();
    IUnknown *none = nullptr;
    EXPECT_EQ(u->QueryInterface(IID_IKXPBinaryOperatorNode, reinterpret_cast<void **>(&none)), E_NOINTERFACE);
}

TEST(KXPOperatorNodes, OperandsOnlyOnSidesTheNodeHas)
{
    Env e;
    Held<CKXPCustomNode> pre(e.prefix(e.un(NegI), e.num(1)));
    Held<CKXPCustomNode> post(e.postfix(e.un(Factorial), e.num(1)));
    Held<CKXPCustomNode> var(e.var("v"));
    Held<CKXPCustomNode> spare(e.num(2));
    const QString left = QStringLiteral("Left sub-node of current node cannot be assigned a value");
    const QString right = QStringLiteral("Right sub-node of current node cannot be assigned a value");
    EXPECT_EQ(errorOf([&] { pre->setLeftNodeObj(spare); }), left);
    EXPECT_EQ(errorOf([&] { post->setRightNodeObj(spare); }), right);
    EXPECT_EQ(errorOf([&] { var->setLeftNodeObj(spare); }), left);
    EXPECT_EQ(errorOf([&] { var->setRightNodeObj(spare); }), right);
    // The refused calls must leave everything as it was: no operand on the missing side, and no
    // parent recorded in spare.
    EXPECT_EQ(pre->leftNodeObj(), nullptr);
    EXPECT_EQ(post->rightNodeObj(), nullptr);
    EXPECT_EQ(spare->parentObj(), nullptr);
    // A node missing an operand or its operator is refused rather than run.
    Held<CKXPBinaryOperatorNode> half(new CKXPBinaryOperatorNode(e.bin(PlusI)));
    half->setLeftNodeObj(e.num(1));
    // The name in the message is the operator's own, as text() returns it. With no operator, as in
    // the last case here, the brackets stay empty.
    EXPECT_EQ(errorOf([&] { half->calc(); }), QStringLiteral("Node [+] cannot be evaluated"));
    Held<CKXPRightParamUnaryOperatorNode> bare(new CKXPRightParamUnaryOperatorNode(e.un(NegI)));
    EXPECT_EQ(errorOf([&] { bare->calc(); }), QStringLiteral("Node [-] cannot be evaluated"));
    Held<CKXPBinaryOperatorNode> none(new CKXPBinaryOperatorNode(nullptr));
    // The value's type comes from the operator, so a node without an operator has no value either.
    EXPECT_EQ(none->dataObj(), nullptr);
    EXPECT_EQ(none->text(), QString());
    EXPECT_EQ(errorOf([&] { none->calc(); }), QStringLiteral("Node [] cannot be evaluated"));
}

TEST(KXPOperatorNodes, CloneCopiesOperandsAndSharesTheOperator)
{
    Env e;
    Held<CKXPCustomNode> src(e.binary(MinusI, e.num(1), e.binary(MinusI, e.prefix(e.un(NegI), e.num(2)), e.var("x"))));
    src->setTag(9);
    Held<CKXPCustomNode> copy(src->cloneNode());
    auto *b = dynamic_cast<CKXPBinaryOperatorNode *>(copy.p);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->binaryOperatorObj(), e.bin(MinusI));
    EXPECT_EQ(copy->tag(), 9);
    EXPECT_NE(copy->dataObj(), src->dataObj());
    EXPECT_NE(copy->leftNodeObj(), src->leftNodeObj());
    EXPECT_NE(copy->rightNodeObj(), src->rightNodeObj());
    // Copied operands have to name the copy as their parent; a link to the source tree would
    // dangle once that tree is released.
    EXPECT_EQ(copy->rightNodeObj()->parentObj(), copy.p);
    EXPECT_NE(copy->rightNodeObj()->leftNodeObj(), src->rightNodeObj()->leftNodeObj());
    EXPECT_EQ(copy->textWithVisitor(nullptr, 0), QStringLiteral("1 - (-2 - x)"));
    EXPECT_EQ(copy->refCount(), 1);
    auto *v = dynamic_cast<CKXPVarNode *>(copy->rightNodeObj()->rightNodeObj());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->name(), QStringLiteral("x"));
    EXPECT_EQ(v->parserObj(), nullptr);
}

TEST(KXPVarNode, NameAndEvaluationErrors)
{
    Held<CKXPVarNode> v(new CKXPVarNode(QStringLiteral("  Amount "), nullptr));
    EXPECT_EQ(v->name(), QStringLiteral("Amount"));
    EXPECT_EQ(v->nodeType(), ntVariable);
    // A variable without a value object is reported as not defined. Once it has one but no value
    // was assigned, the message further down is a different one.
    EXPECT_EQ(errorOf([&] { v->calc(); }), QStringLiteral("Variable [Amount] is not defined"));
    // The constructor trims the name, but setName stores it as given, blanks included.
    v->setName(QStringLiteral(" Amount "));
    EXPECT_EQ(v->text(), QStringLiteral(" Amount "));
    v->setName(QStringLiteral("Amount"));

    auto *value = new CKXPFloatData;
    value->setAsFloat(2.5);
    // Starts from a value that holds 2.5 and is marked invalid, to show that calc resets both.
    value->setIsInvalid(true);
    v->setDataObj(value);
    try {
        v->calc();
        FAIL();
    } catch (const KXPException &ex) {
        EXPECT_EQ(ex.message(), QStringLiteral("Variable [Amount] is not assigned a value"));
        EXPECT_EQ(ex.code(), -1);
    }
    // calc first returns the value to the unassigned state, so an old 2.5 cannot pass for an
    // answer. With no parser to ask, it stays unassigned, and it ends up neither null nor invalid.
    EXPECT_FALSE(value->isAssigned());
    EXPECT_FALSE(value->isNull());
    EXPECT_FALSE(value->isInvalid());

    IKXPVarNode *view = nullptr;
    ASSERT_EQ(v->QueryInterface(IID_IKXPVarNode, reinterpret_cast<void **>(&view)), S_OK);
    EXPECT_EQ(view->name(), QStringLiteral("Amount"));
    view->setAsFloat(4.0);
    EXPECT_EQ(v->asFloat(), 4.0);
    EXPECT_EQ(view->dataType(), edtFloat);
    view->Release();

    v->setName(QStringLiteral(" Amount "));
    // newInstance repeats the name with its blanks, without the constructor's trimming, and leaves
    // out the value. cloneNode below then adds a blank value of the same type.
    Held<CKXPCustomNode> fresh(v->newInstance());
    EXPECT_EQ(fresh->dataObj(), nullptr);
    EXPECT_EQ(fresh->text(), QStringLiteral(" Amount "));
    Held<CKXPCustomNode> copy(v->cloneNode());
    ASSERT_NE(copy->dataObj(), nullptr);
    EXPECT_NE(copy->dataObj(), v->dataObj());
    EXPECT_EQ(copy->dataType(), edtFloat);
}

// Answers each variable as the test says and records what it was asked.
class VarSource : public KNoRefInterfaceObject, public IKXPQueryVarValueEvent {
public:
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)
    std::function<void(IKXPVarNode *)> answer;
    void *seenContext = nullptr;
    int calls = 0;
    // The host answers by writing to the node; if it writes nothing, the variable stays unassigned
    // and calc reports that. A test has to set answer before the first call, because calling an
    // empty std::function throws.
    void onQueryVarValue(IKXPVarNode *node, void *context) override
    {
        ++calls;
        seenContext = context;
        answer(node);
    }
};

TEST(KXPVarNode, AsksTheParsersEvent)
{
    Env e;
    Held<CKXPParser> parser(new CKXPParser(nullptr));
    VarSource source;
    int context = 0;
    Held<CKXPVarNode> v(new CKXPVarNode(QStringLiteral("x"), parser));
    // The variable needs a value object before it can be asked for; without one calc would stop
    // earlier with the message that it is not defined.
    v->setDataObj(new CKXPIntegerData);
    // No event on the parser: nobody is asked.
    EXPECT_EQ(errorOf([&] { v->calc(); }), QStringLiteral("Variable [x] is not assigned a value"));

    parser->setOnQueryVarValue(&source);
    // The context is an opaque pointer for the host. The test passes the address of a local and
    // expects the same address back in each call.
    parser->setQueryVarValueContext(&context);
    struct Case {
        const char *what;
        std::function<void(IKXPVarNode *)> answer;
        const char *error;
        bool isNull;
        int value;
    } cases[] = {
        {"value", [](IKXPVarNode *n) { n->setAsInteger(n->name() == "x" ? 6 : 0); }, nullptr, false, 6},
        {"null", [](IKXPVarNode *n) { n->setIsNull(true); }, nullptr, true, 0},
        {"nothing", [](IKXPVarNode *) {}, "Variable [x] is not assigned a value", false, 0},
        {"failure", [](IKXPVarNode *) { kxpError(QStringLiteral("host"), 2); }, "host", false, 0},
    };
    for (const Case &c : cases) {
        // One node serves all cases in turn, so a leftover would show: the case that answers
        // nothing follows a 6 and a null and must still be reported as unassigned.
        source.answer = c.answer;
        const QString error = errorOf([&] { v->calc(); });
        EXPECT_EQ(error, c.error ? QString::fromLatin1(c.error) : QStringLiteral("<no error>")) << c.what;
        EXPECT_EQ(source.seenContext, &context);
        if (!c.error) {
            EXPECT_EQ(v->isNull(), c.isNull) << c.what;
            if (!c.isNull)
                EXPECT_EQ(v->asInteger(), c.value);
        }
    }
    // One question for each of the four cases. The calc made before the event was set is not
    // counted, as it asked nobody.
    EXPECT_EQ(source.calls, 4);

    // Inside a tree the operator sees the host's value; a missing one fails the whole tree.
    Held<CKXPCustomNode> tree(e.binary(TimesI, new CKXPVarNode(QStringLiteral("x"), parser), e.num(7)));
    // A new variable node has no value, and the tree builder does not add one, so it is given here
    // before calc.
    tree->leftNodeObj()->setDataObj(new CKXPIntegerData);
    source.answer = [](IKXPVarNode *n) { n->setAsInteger(3); };
    tree->calc();
    EXPECT_EQ(tree->asInteger(), 21);
    source.answer = [](IKXPVarNode *) {};
    // The variable is asked again on each calc. The 3 from the previous run is not reused, and the
    // missing answer fails the multiplication above it.
    EXPECT_THROW(tree->calc(), KXPException);
    EXPECT_TRUE(tree->isInvalid());
}

TEST(KXPOperatorNodes, DeepTreesFailCleanlyInsteadOfOverflowing)
{
    Env e;
    // A long chain such as a generated sum: built without recursion, so any depth can exist.
    auto chain = [&](int depth) {
        // Each turn puts the tree so far on the left of a new addition, so the tree grows one
        // level per turn and its value is depth + 1.
        CKXPCustomNode *n = e.num(1);
        for (int i = 0; i < depth; ++i)
            n = e.binary(PlusI, n, e.num(1));
        return n;
    };
    const QString tooDeep = QStringLiteral("Expression is nested deeper than %1 levels").arg(kMaxNodeDepth);
    // A worker thread of a host may have far less stack than the main thread.
    runWithStack(kWorkerStack, [&] {
        // Ten levels below the limit, the tree must still evaluate, write itself and be cloned
        // within the worker's stack. This guards against a limit set too high for such a thread.
        Held<CKXPCustomNode> ok(chain(kMaxNodeDepth - 10));
        ok->calc();
        EXPECT_EQ(ok->asInteger(), kMaxNodeDepth - 9);
        // The first 1 is one character and each addition adds the four of " + 1". No brackets
        // appear, because equal priority on the left needs none.
        EXPECT_EQ(ok->textWithVisitor(nullptr, 0).size(), 1 + 4 * (kMaxNodeDepth - 10));
        Held<CKXPCustomNode> copy(ok->cloneNode());
        copy->calc();
        EXPECT_EQ(copy->asInteger(), kMaxNodeDepth - 9);

        // Far beyond the limit: every recursive walk has to stop with the depth error before the
        // stack runs out.
        Held<CKXPCustomNode> deep(chain(300000));
        EXPECT_EQ(errorOf([&] { deep->calc(); }), tooDeep);
        EXPECT_TRUE(deep->isInvalid());
        EXPECT_EQ(errorOf([&] { deep->textWithVisitor(nullptr, 0); }), tooDeep);
        // The copy is abandoned halfway here, so the exception is the only result to look at.
        EXPECT_EQ(errorOf([&] { deep->cloneNode(); }), tooDeep);
        CKXPCustomNode *n = e.var("b");
        for (int i = 0; i < 300000; ++i)
            n = e.prefix(e.un(Not), n);
        // Not evaluated, only built and destroyed. Both deep trees are released on this small
        // stack when the lambda ends, so freeing 300000 levels cannot use a call per level,
        // whether the chain hangs on the left operand or on the right.
        Held<CKXPCustomNode> deepPrefix(n);
    });
    // The depth count is back to zero after the failures.
    Held<CKXPCustomNode> small(e.binary(PlusI, e.num(2), e.num(3)));
    small->calc();
    EXPECT_EQ(small->asInteger(), 5);
}

} // namespace

} // namespace kxpnodes_test

/*
 * Tests call nodes and the functions behind them: writing a call back as text, evaluating,
 * editing, cloning and destroying it, as well as functions that match by a pattern of types, the
 * rule for identifiers, and the map from nodes to numbers. Env provides a data-type centre with
 * five known types and builds small expression trees on it. Nodes start without a reference, so a
 * parent call or a Held has to take one. Releasing the root then releases the tree below it.
 * Expected errors are mostly compared as message text through errorOf.
 */
#include "kxpfunctionnode.h"
#include "kxpdatatypecenter.h"
#include "kxpexception.h"
#include "kxpscalardata.h"
#include "kxptestoperators.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpfunctionnode_test {

namespace {

template <class T> struct Held {
    T *p;
    explicit Held(T *object) : p(object) { p->AddRef(); }
    ~Held() { p->Release(); }
    // A copied holder would release the object a second time without having added a reference.
    Held(const Held &) = delete;
    T *operator->() const { return p; }
    operator T *() const { return p; }
};

// Turns success and failure alike into a text that can be compared. An exception of another type
// is not caught and passes on to the caller.
template <class F> QString errorOf(F &&f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// A data-type centre with the scalar types, and functions registered on it.
struct Env {
    CKXPDataTypeCenter *types = new CKXPDataTypeCenter;
    std::vector<CKXPFunctionBase *> held;

    explicit Env(bool ansiNulls = false)
    {
        types->AddRef();
        // A new centre takes the types an engine made earlier in this process registered; these
        // tests want exactly their own.
        for (int code = 0; code < 256; ++code)
            if (types->exists(uint8_t(code)))
                types->unregister(uint8_t(code));
        // The list names the base class explicitly, because the five pointers have different types
        // and none could be deduced.
        for (CKXPCustomDataFactory *f : std::initializer_list<CKXPCustomDataFactory *>{
                 new CKXPNullDataFactory, new CKXPIntegerDataFactory, new CKXPFloatDataFactory,
                 new CKXPStringDataFactory, new CKXPBooleanDataFactory}) {
            f->AddRef();
            types->Register(f);
        }
        types->setAnsiNulls(ansiNulls);
    }
    ~Env()
    {
        // The functions go first and the centre they were given after them.
        for (CKXPFunctionBase *f : held)
            f->Release();
        types->Release();
    }
    // Keeps one reference until Env is destroyed, so tests can use the raw pointer. Declare Env
    // before the Held nodes of a test: locals are destroyed in reverse order, and the nodes then
    // go before their functions.
    template <class T> T *own(T *f)
    {
        f->AddRef();
        f->setDataTypeCenterObj(types);
        held.push_back(f);
        return f;
    }
    CKXPCustomFunction *abs() { return own(new kxptest::AbsFunc(edtInteger)); }
    CKXPDynamicCustomFunction *dynamic(QVector<uint8_t> types_, bool repeat, uint8_t result = edtFloat)
    {
        return own(new CKXPDynamicCustomFunction(QStringLiteral("Dyn"), QStringLiteral("Cat"), QStringLiteral("X, Y"),
                                                 types_, result, repeat));
    }

    // Returned without a reference, like the other node makers here, so the result must go into a
    // parent or a Held.
    CKXPCustomNode *value(CKXPCustomData *d) { return new CKXPConstNode(d); }
    CKXPCustomNode *num(int v)
    {
        auto *d = new CKXPIntegerData;
        d->setAsInteger(v);
        return value(d);
    }
    CKXPCustomNode *str(const char *v)
    {
        auto *d = new CKXPStringData;
        d->setAsString(QString::fromLatin1(v));
        return value(d);
    }
    // Used for text, structure and identity; none of the tests calculates a variable node.
    CKXPCustomNode *var(const char *name) { return new CKXPVarNode(QString::fromLatin1(name), nullptr); }
    CKXPFuncNode *call(CKXPCustomFunction *f, std::initializer_list<CKXPCustomNode *> params)
    {
        auto *n = new CKXPFuncNode(f);
        for (CKXPCustomNode *p : params)
            n->addParam(p);
        return n;
    }
};

class ThrowingFunc : public kxptest::NamedOp<CKXPCustomFunction> {
public:
    ThrowingFunc() : NamedOp("Fail", "", 0, edtInteger, "") {}
    // Accepts any parameters, so the failure comes from execution and not from matching.
    int32_t matchParamObj(int32_t, IKXPNodeList *) override { return dmtExact; }
    void doExecute(int32_t, IKXPNodeList *, CKXPCustomData *) override { kxpError(QStringLiteral("fails"), 3); }
};

QStringList paramTexts(CKXPFuncNode *n)
{
    QStringList out;
    for (int i = 0; i < n->paramsObj()->count(); ++i)
        out << n->paramsObj()->itemObjs(i)->text();
    return out;
}

TEST(KXPFuncNode, WritesBackTheCall)
{
    Env e;
    CKXPCustomFunction *abs = e.abs();
    auto *plus = e.own(kxptest::createTestOperator(0));
    // Builds a new tree at each call, since a node has one parent. The cast is needed because the
    // kit returns its operators as the common base class.
    auto sum = [&] {
        auto *b = new CKXPBinaryOperatorNode(dynamic_cast<CKXPCustomBinaryOperator *>(plus));
        b->setLeftNodeObj(e.var("a"));
        b->setRightNodeObj(e.num(1));
        return b;
    };
    // A call without parameters is written without parentheses, and a bare name drops the
    // parameters it has. An apostrophe inside a string is doubled, so x'y becomes 'x''y'.
    struct Case {
        const char *expected;
        CKXPFuncNode *node;
        bool bare;
    } cases[] = {
        {"Abs", e.call(abs, {}), false},
        {"Abs(-3)", e.call(abs, {e.num(-3)}), false},
        {"Abs(a, 'x''y')", e.call(abs, {e.var("a"), e.str("x'y")}), false},
        {"Abs(a + 1)", e.call(abs, {sum()}), false},
        {"Abs(Abs(a), Abs)", e.call(abs, {e.call(abs, {e.var("a")}), e.call(abs, {})}), false},
        {"Abs", e.call(abs, {e.var("a"), e.var("b")}), true},
    };
    for (const Case &c : cases) {
        // Each node of the table gets its only holder here and is destroyed at the end of its
        // pass.
        Held<CKXPFuncNode> n(c.node);
        n->setBareName(c.bare);
        EXPECT_EQ(n->textWithVisitor(nullptr, 0), QString::fromLatin1(c.expected)) << c.expected;
    }
}

TEST(KXPFuncNode, EvaluatesAndMarksFailuresInvalid)
{
    Env e;
    Held<CKXPFuncNode> n(e.call(e.abs(), {e.num(-3)}));
    EXPECT_EQ(n->nodeType(), ntFunction);
    // The result type comes from the function and is known before the first calculation.
    EXPECT_EQ(n->dataType(), edtInteger);
    n->calc();
    EXPECT_EQ(n->asInteger(), 3);

    Held<CKXPFuncNode> bad(e.call(e.own(new ThrowingFunc), {e.num(1)}));
    try {
        bad->calc();
        FAIL();
    } catch (const KXPException &ex) {
        EXPECT_EQ(ex.message(), QStringLiteral("fails"));
        EXPECT_EQ(ex.code(), 3);
    }
    // The node is marked invalid before the exception leaves it, so a caller who catches the error
    // does not read an old value as good.
    EXPECT_TRUE(bad->isInvalid());
    // The failure of a parameter reaches the caller through the outer call.
    Held<CKXPFuncNode> outer(e.call(e.abs(), {e.call(e.own(new ThrowingFunc), {})}));
    EXPECT_EQ(errorOf([&] { outer->calc(); }), QStringLiteral("fails"));
    EXPECT_TRUE(outer->isInvalid());
}

TEST(KXPFuncNode, DeleteParamsKeepsTheRest)
{
    Env e;
    Held<CKXPFuncNode> n(e.call(e.abs(), {e.var("a"), e.var("b"), e.var("c"), e.var("d")}));
    CKXPCustomNode *b = n->paramsObj()->itemObjs(1);
    // Keeps the node alive after the call has dropped it, so its count and parent can still be
    // read.
    Held<CKXPCustomNode> keepB(b);
    // With four parameters, 1 + 4 and 0 + 5 run past the end. Index 4 is refused even for a count
    // of 0, and so are a negative index and a negative count.
    struct Bad {
        int32_t index, count;
    } bad[] = {{1, 4}, {-1, 1}, {4, 0}, {0, 5}, {2, -1}};
    for (const Bad &c : bad) {
        EXPECT_EQ(errorOf([&] { n->deleteParams(c.index, c.count); }),
                  QStringLiteral("Index [%1] out of bound").arg(c.index));
        EXPECT_EQ(n->paramCount(), 4);
        // The range is checked before anything is removed, so a refused call leaves all four
        // parameters in place.
        EXPECT_EQ(paramTexts(n), (QStringList{"a", "b", "c", "d"}));
    }
    n->deleteParams(1, 2);
    EXPECT_EQ(n->paramCount(), 2);
    EXPECT_EQ(paramTexts(n), (QStringList{"a", "d"}));
    EXPECT_EQ(n->paramsObj()->itemObjs(1)->parentObj(), n.p);
    // The one reference left is the test's own; the call gave back its hold on the node.
    EXPECT_EQ(b->refCount(), 1);
    // A removed node must not go on pointing to a call that may be destroyed before it.
    EXPECT_EQ(b->parentObj(), nullptr);
    EXPECT_EQ(n->textWithVisitor(nullptr, 0), QStringLiteral("Abs(a, d)"));
    n->deleteParams(0, 2);
    EXPECT_EQ(n->paramCount(), 0);
    EXPECT_EQ(n->textWithVisitor(nullptr, 0), QStringLiteral("Abs"));
}

TEST(KXPFuncNode, SetParamReplacesOneEntry)
{
    Env e;
    Held<CKXPFuncNode> n(e.call(e.abs(), {e.var("a"), e.var("b")}));
    IKXPFunctionNode *view = nullptr;
    ASSERT_EQ(n->QueryInterface(IID_IKXPFunctionNode, reinterpret_cast<void **>(&view)), S_OK);
    Held<CKXPCustomNode> x(e.var("x"));
    // Index 2 is one past the last of two entries: setParam() replaces and does not append.
    EXPECT_EQ(errorOf([&] { view->setParam(2, static_cast<IKXPNode *>(x.p)); }),
              QStringLiteral("Index [2] out of bound"));
    EXPECT_EQ(errorOf([&] { view->setParam(-1, static_cast<IKXPNode *>(x.p)); }),
              QStringLiteral("Index [-1] out of bound"));
    CKXPCustomNode *a = n->paramsObj()->itemObjs(0);
    const int32_t aRefs = a->refCount();
    // Setting the node that is already there must not release it first, since that could destroy
    // it before it is stored again.
    n->setParamObj(0, a);
    EXPECT_EQ(a->refCount(), aRefs);
    EXPECT_EQ(n->paramsObj()->itemObjs(0), a);

    view->setParam(1, static_cast<IKXPNode *>(x.p));
    EXPECT_EQ(n->paramCount(), 2);
    EXPECT_EQ(paramTexts(n), (QStringList{"a", "x"}));
    EXPECT_EQ(x->parentObj(), n.p);
    // One reference from the Held and one from the call.
    EXPECT_EQ(x->refCount(), 2);
    EXPECT_EQ(view->paramCount(), 2);
    IKXPNodeList *list = view->params();
    EXPECT_EQ(list->count(), 2);
    list->Release();
    view->Release();
}

TEST(KXPFuncNode, FunctionReferencesAndResultValues)
{
    Env e;
    CKXPCustomFunction *absI = e.abs();
    CKXPCustomFunction *absF = e.own(new kxptest::AbsFunc(edtFloat));
    // Env already holds the function, so the checks work with the difference and not with a fixed
    // count.
    const int32_t base = absI->refCount();
    Held<CKXPFuncNode> n(new CKXPFuncNode(absI));
    EXPECT_EQ(absI->refCount(), base + 1);
    CKXPCustomData *value = n->dataObj();
    n->setFunction(static_cast<IKXPFunction *>(absI));
    // Setting the same function again keeps the value object, so pointers to it stay good.
    EXPECT_EQ(n->dataObj(), value);
    n->setFunctionObj(absF);
    EXPECT_EQ(absI->refCount(), base);
    EXPECT_EQ(n->dataType(), edtFloat);
    IKXPFunction *f = n->function();
    EXPECT_EQ(f, static_cast<IKXPFunction *>(absF));
    f->Release();
    n->setFunctionObj(nullptr);
    // The value made for the last function stays, and with it the type, although function() now
    // returns null.
    EXPECT_EQ(n->dataType(), edtFloat);
    EXPECT_EQ(n->function(), nullptr);
    // Without a function there is nothing to evaluate.
    EXPECT_NE(errorOf([&] { n->calc(); }), QStringLiteral("<no error>"));
}

TEST(KXPFuncNode, CloneCopiesParametersAndFlags)
{
    Env e;
    CKXPCustomFunction *abs = e.abs();
    Held<CKXPFuncNode> n(e.call(abs, {e.call(abs, {e.num(-2)}), e.var("v")}));
    // Both this flag and the tag differ from what a new node would be expected to carry, so the
    // checks below show that they were copied.
    n->setBareName(true);
    n->setTag(5);
    Held<CKXPCustomNode> copy(n->cloneNode());
    auto *c = dynamic_cast<CKXPFuncNode *>(copy.p);
    ASSERT_NE(c, nullptr);
    // The function is shared between the copy and the original, while the value and the parameter
    // list are made anew.
    EXPECT_EQ(c->functionObj(), abs);
    EXPECT_EQ(c->paramCount(), 2);
    EXPECT_TRUE(c->bareName());
    EXPECT_EQ(c->tag(), 5);
    EXPECT_NE(c->dataObj(), n->dataObj());
    EXPECT_NE(c->paramsObj(), n->paramsObj());
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(c->paramsObj()->itemObjs(i), n->paramsObj()->itemObjs(i));
        // Copied parameters must name the copy as their parent, not the call they were cloned
        // from.
        EXPECT_EQ(c->paramsObj()->itemObjs(i)->parentObj(), c);
    }
    // With the bare name still on, the text would be "Abs" alone and say nothing about the
    // parameters.
    c->setBareName(false);
    EXPECT_EQ(c->textWithVisitor(nullptr, 0), QStringLiteral("Abs(Abs(-2), v)"));
    auto *inner = c->paramsObj()->itemObjs(0);
    // Only the inner call is evaluated: it holds Abs(-2) and needs nothing from the variable
    // beside it.
    inner->calc();
    EXPECT_EQ(inner->asInteger(), 2);
}

// Uppercases each token and counts the calls.
class Upper : public KNoRefInterfaceObject, public IKXPTransTokenEvent {
public:
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)
    QStringList asked;
    void onTransToken(IKXPNode *, QString &token, int32_t) override
    {
        // Noted before the change, so the list holds the tokens as the nodes passed them. The
        // token is a reference, so the uppercase text ends up in the output.
        asked << token;
        token = token.toUpper();
    }
};

TEST(KXPFuncNode, VisitorSeesTheNameBeforeTheParameters)
{
    Env e;
    Held<CKXPFuncNode> n(e.call(e.abs(), {e.var("a"), e.var("b")}));
    Upper u;
    EXPECT_EQ(n->textWithVisitor(&u, 0), QStringLiteral("ABS(A, B)"));
    // Parentheses and commas are written by the node itself and are not offered to the visitor.
    EXPECT_EQ(u.asked, (QStringList{"Abs", "a", "b"}));
}

TEST(KXPDynamicFunction, MatchesByPatternOfTypes)
{
    Env e;
    auto *fixed = e.dynamic({edtInteger, edtString}, false);
    auto *repeat = e.dynamic({edtInteger, edtString}, true);
    auto *loose = e.dynamic({edtFloat, edtUnknown}, false);
    auto *none = e.dynamic({}, true);
    // A repeating pattern needs whole rounds: "isis" is two, "isi" stops inside the second, and an
    // empty call is zero rounds and matches. Without repeating, the count must be equal. In loose,
    // edtUnknown takes any type, and the integer given for the float makes the result convertible
    // and not exact.
    struct Case {
        CKXPDynamicCustomFunction *f;
        const char *params; // i integer, s string
        int32_t expected;
    } cases[] = {
        {fixed, "is", dmtExact},    {fixed, "ii", dmtNone},     {fixed, "i", dmtNone},
        {fixed, "", dmtNone},       {repeat, "", dmtExact},     {repeat, "is", dmtExact},
        {repeat, "isis", dmtExact}, {repeat, "isi", dmtNone},   {repeat, "isii", dmtNone},
        {loose, "is", dmtConvertible}, {loose, "ss", dmtNone},  {none, "", dmtExact},
        {none, "i", dmtNone},
    };
    for (const Case &c : cases) {
        // A call node serves as the holder of the parameters; it is not evaluated here.
        Held<CKXPFuncNode> call(new CKXPFuncNode(c.f));
        for (const char *p = c.params; *p; ++p)
            call->addParam(*p == 'i' ? e.num(1) : e.str("t"));
        EXPECT_EQ(c.f->matchParam(call->paramCount(), static_cast<IKXPNodeList *>(call->paramsObj())), c.expected)
            << c.params << " repeat " << c.f->repeatParams();
    }
    // A parameter of a type the centre does not know is the centre's error.
    auto *date = new CKXPDateTimeData;
    Held<CKXPFuncNode> odd(e.call(fixed, {e.value(date), e.str("t")}));
    EXPECT_EQ(errorOf([&] { fixed->matchParam(2, static_cast<IKXPNodeList *>(odd->paramsObj())); }),
              QStringLiteral("Data type [14] has not been registered"));
}

TEST(KXPDynamicFunction, AnswersItsTextsAndComputesNothing)
{
    Env e;
    auto *f = e.own(new CKXPDynamicCustomFunction(QStringLiteral(" Total "), QStringLiteral("Sums"),
                                                  QStringLiteral("X:Float"), {edtFloat}, edtFloat, false));
    // The name is kept with its blanks, although the check in the constructor accepts it only by
    // ignoring them.
    EXPECT_EQ(f->name(), QStringLiteral(" Total "));
    EXPECT_EQ(f->catalog(), QStringLiteral("Sums"));
    EXPECT_EQ(f->paramProposal(), QStringLiteral("X:Float"));
    EXPECT_EQ(f->aliasName(), QString());
    EXPECT_EQ(f->description(), QString());
    EXPECT_EQ(f->funcType(), ftFunction);
    EXPECT_EQ(f->priority(), 255);
    EXPECT_EQ(f->resultDataType(), edtFloat);
    EXPECT_TRUE(f->isAbstract());
    EXPECT_EQ(f->className(), QString());

    auto *number = new CKXPFloatData;
    number->setAsFloat(2.0);
    Held<CKXPFuncNode> call(e.call(f, {e.value(number)}));
    call->calc();
    // There is no body to compute a value, so evaluating succeeds and gives null without an
    // invalid mark.
    EXPECT_TRUE(call->isNull());
    EXPECT_FALSE(call->isInvalid());
    // The node holds this very value object, so marking it here reaches the parameter on the next
    // calculation.
    number->setIsInvalid(true);
    call->calc();
    EXPECT_TRUE(call->isInvalid());

    Env ansi(true);
    auto *g = ansi.own(new CKXPDynamicCustomFunction(QStringLiteral("G"), QString(), QString(), {edtFloat}, edtFloat, false));
    Held<CKXPFuncNode> nullCall(ansi.call(g, {ansi.value(new CKXPFloatData)}));
    // Gives the node a value first, so the null found afterwards must come from calc() and not
    // from its initial state.
    nullCall->setAsFloat(1.0);
    nullCall->calc();
    EXPECT_TRUE(nullCall->isNull());
}

TEST(KXPIdentifier, RuleAndMessages)
{
    const QString subject = QStringLiteral("Function Name");
    // The two sides of the limit: 255 characters pass and 256 do not, although the message says
    // less than 255.
    const QString long255(255, QLatin1Char('a')), long256(256, QLatin1Char('a'));
    // An empty error means the name is accepted. Keywords are compared as whole words and without
    // regard to case, so "FALSE" is refused and "Truely" passes. The name "a%sb" has to come back
    // unchanged in its message, not be read as a format.
    struct Case {
        QString name;
        QString error;
    } cases[] = {
        {"", "Function NameCannot be null"},
        {long256, "Error [" + long256 + "], the length of Function Name must less than 255"},
        {"1abc", "Error [1abc], Function Name can only start with alpha / underscore"},
        {"a b", "Error [a b], Function Name can only contain alpha / numeric / underscore"},
        {QString::fromUtf8("金额"), QString::fromUtf8("Error [金额], Function Name can only contain alpha / numeric / underscore")},
        {"a%sb", "Error [a%sb], Function Name can only contain alpha / numeric / underscore"},
        {"true", "Error [true], Function Name conflict with reserved keywords"},
        {"FALSE", "Error [FALSE], Function Name conflict with reserved keywords"},
        {"_a1", ""},
        {long255, ""},
        {"Truely", ""},
    };
    for (const Case &c : cases) {
        // Cuts the very long names so that a failure stays readable.
        EXPECT_EQ(identifierErrorText(c.name, subject), c.error) << c.name.left(20).toStdString();
        EXPECT_EQ(errorOf([&] { validateIdentifier(c.name, subject); }), c.error.isEmpty() ? "<no error>" : c.error);
    }
    // Blanks around the name are ignored here, whereas one inside it is an error, as "a b" shows.
    EXPECT_EQ(errorOf([&] { validateIdentifier(QStringLiteral("  ok_1 "), subject); }), QStringLiteral("<no error>"));
    try {
        // The name is checked in the constructor, so a function with a bad name never comes into
        // being.
        CKXPDynamicCustomFunction bad(QStringLiteral("9lives"), QString(), QString(), {}, edtFloat, false);
        FAIL();
    } catch (const KXPException &ex) {
        EXPECT_EQ(ex.message(), QStringLiteral("Error [9lives], Function Name can only start with alpha / underscore"));
        EXPECT_EQ(ex.code(), -1);
    }
}

TEST(KXPNodeMapInfos, MapsNodesByIdentity)
{
    Env e;
    Held<CKXPNodeMapInfos> map(new CKXPNodeMapInfos);
    // Both nodes have the same text, so the map can tell them apart only by identity.
    Held<CKXPCustomNode> a(e.var("a")), b(e.var("a"));
    IKXPNodeMapInfos *view = nullptr;
    ASSERT_EQ(map->QueryInterface(IID_IKXPNodeMapInfos, reinterpret_cast<void **>(&view)), S_OK);
    IKXPNode *av = static_cast<IKXPNode *>(a.p);
    IKXPNode *bv = static_cast<IKXPNode *>(b.p);
    // A node without an entry reads as 0, the same as one set to 0.
    EXPECT_EQ(view->value(av), 0);
    view->setValue(av, 4);
    view->setValue(av, 11);
    view->setValue(bv, 2);
    // The second setValue() replaced the 4 and did not add to it.
    EXPECT_EQ(view->value(av), 11);
    EXPECT_EQ(view->value(bv), 2);
    // Another view of the same node finds the same entry.
    IKXPVarNode *varView = nullptr;
    ASSERT_EQ(a->QueryInterface(IID_IKXPVarNode, reinterpret_cast<void **>(&varView)), S_OK);
    EXPECT_EQ(view->value(varView), 11);
    varView->Release();
    // The map still has an entry for the node but holds no reference to it, so the only count is
    // the test's.
    EXPECT_EQ(a->refCount(), 1);
    view->clear();
    EXPECT_EQ(view->value(av), 0);
    view->Release();
}

TEST(KXPFuncNode, DeeplyNestedCallsAreDestroyedWithoutRecursion)
{
    Env e;
    CKXPCustomFunction *abs = e.abs();
    CKXPCustomNode *n = e.num(-1);
    // Each pass wraps the tree so far in one more call, which gives 200000 levels with the number
    // at the bottom.
    for (int i = 0; i < 200000; ++i)
        n = e.call(abs, {n});
    // Holds the outermost call only. Its release takes down the whole chain, and one nested
    // destructor per level could exhaust the stack.
    Held<CKXPCustomNode> deep(n);
    // Calculation does go down level by level, so it stops at the limit with an error in place of
    // running out of stack.
    EXPECT_EQ(errorOf([&] { deep->calc(); }),
              QStringLiteral("Expression is nested deeper than %1 levels").arg(kMaxNodeDepth));
}

} // namespace

} // namespace kxpfunctionnode_test

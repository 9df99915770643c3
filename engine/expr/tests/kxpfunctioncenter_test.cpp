/*
 * Tests the function centre: registering and removing functions and operators, finding them by
 * name, alias, kind, result type or class, and choosing an overload by parameter types. A test
 * environment first puts the kit's factories into the process-wide list, from which each new
 * centre fills itself. The fixture then builds a fresh centre for every test, along with constant
 * nodes whose types drive the overload searches. Searches return counted interfaces, and the
 * fixture's helpers drop that reference and go back to the object, so cases can compare pointers
 * or class names.
 */
#include "kxpfunctioncenter.h"
#include "kxpexception.h"
#include "kxpnode.h"
#include "kxpregistration.h"
#include "kxpscalardata.h"
#include "kxptestdoubles.h"
#include "kxptestoperators.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpfunctioncenter_test {

using namespace kxptest;

namespace {

// Every centre of this program is built with the kit in the process-wide factory list.
class KitEnvironment : public ::testing::Environment {
public:
    // Google Test calls this once before the first test, so the factories are listed before a
    // fixture builds its centre.
    void SetUp() override
    {
        for (size_t i = 0; i < kTestOperatorCount; ++i)
            functionFactories().append(new TestOperatorFactory(i));
    }
};
// Initialising this constant registers the environment before main runs the tests. Google Test
// takes ownership of the object, so it must not be deleted here.
const auto *const kKit = ::testing::AddGlobalTestEnvironment(new KitEnvironment);

IKXPCustomFunction *cf(CKXPFunctionBase *f)
{
    return static_cast<IKXPCustomFunction *>(f);
}

// A function of one parameter; tracks its destruction.
class FloatFunc : public CKXPCustomFunction {
public:
    // The wanted type is the caller's choice and need not be a float. The flag behind destroyed is
    // optional and must outlive the object, because the destructor writes to it.
    FloatFunc(const char *name, uint8_t wanted, bool *destroyed = nullptr)
        : m_name(QString::fromLatin1(name)), m_wanted(wanted), m_destroyed(destroyed)
    {
    }
    ~FloatFunc() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    QString name() override { return m_name; }
    // The single member serves as an array of length 1, so a call with any other number of
    // parameters does not match.
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override { return doMatchParams(&m_wanted, 1, count, params); }

private:
    QString m_name;
    uint8_t m_wanted;
    bool *m_destroyed;
};

class FunctionCenterTest : public ::testing::Test {
protected:
    FunctionCenterTest() : types(new TestCenter), center(new CKXPFunctionCenter(types)) {}

    CKXPConstNode *node(uint8_t type)
    {
        auto *value = static_cast<CKXPCustomData *>(types->createData(type));
        auto *n = new CKXPConstNode(value);
        // The node has its own reference to the value by now, so the one from createData() is
        // returned.
        value->Release();
        held.emplace_back(new Ref<CKXPConstNode>(n));
        return n;
    }
    CKXPNodeList *params(std::initializer_list<uint8_t> typesOfParams)
    {
        auto *list = new CKXPNodeList;
        // The list is put under a Ref before it is filled, so it lives until the fixture goes and
        // callers need not release it.
        heldLists.emplace_back(new Ref<CKXPNodeList>(list));
        for (uint8_t t : typesOfParams)
            list->add(node(t));
        return list;
    }
    // The object behind an interface handed out with one reference; drops that reference.
    static CKXPFunctionBase *obj(IKXPCustomFunction *f)
    {
        if (!f)
            return nullptr;
        auto *result = dynamic_cast<CKXPFunctionBase *>(f);
        // The pointer returned below is no longer counted for the caller. It stays valid only
        // while the centre or a Ref in the test still holds the object.
        f->Release();
        return result;
    }
    // The overload searches return different interface types for binary operators, unary operators
    // and functions, so the same steps are needed as a template.
    template <class I> static CKXPFunctionBase *objOf(I *f)
    {
        if (!f)
            return nullptr;
        auto *result = dynamic_cast<CKXPFunctionBase *>(f);
        f->Release();
        return result;
    }
    // A failed search becomes a plain text, so it can be compared and printed like any class name.
    static QString classOf(CKXPFunctionBase *f) { return f ? f->className() : QStringLiteral("<none>"); }

    // Must be declared before center: members are initialised in the order of declaration, and the
    // centre is built from this object.
    Ref<TestCenter> types;
    Ref<CKXPFunctionCenter> center;
    std::vector<std::unique_ptr<Ref<CKXPConstNode>>> held;
    std::vector<std::unique_ptr<Ref<CKXPNodeList>>> heldLists;
};

TEST_F(FunctionCenterTest, ConstructionRegistersEveryFactoryAndFillsTheStandardTable)
{
    const KXPStandardOperators &table = center->standardOperators();
    struct Case {
        KXPStandardOperator entry;
        const char *className;
    } cases[] = {
        {sopAnd, "CKXPAndOperator"},       {sopOr, "CKXPOrOperator"},
        {sopNot, "CKXPNotOperator"},       {sopIs, "CKXPIsOperator"},
        {sopEqualI, "CKXPEqualIOperator"}, {sopNotEqualI, "CKXPNotEqualIOperator"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(classOf(table[c.entry]), QString::fromLatin1(c.className)) << c.entry;
    EXPECT_EQ(table[sopNotEqualI]->name(), QStringLiteral("<>"));
    // Entries for which no operator was registered stay null, so a user of the table has to check
    // before calling.
    EXPECT_EQ(table[sopEqualF], nullptr);
    EXPECT_EQ(table[sopLessEqualD], nullptr);

    // Each object got the centre's data-type centre.
    IKXPDataTypeCenter *dtc = table[sopAnd]->dataTypeCenter();
    EXPECT_EQ(dtc, static_cast<IKXPDataTypeCenter *>(types.p));
    dtc->Release();

    // Another centre gets fresh objects of its own.
    Ref<CKXPFunctionCenter> other(new CKXPFunctionCenter(types));
    // The factories make new objects for each centre, so removing or changing an operator in one
    // does not touch the other.
    EXPECT_NE(other->standardOperators()[sopAnd], table[sopAnd]);
    EXPECT_NE(other->standardOperators()[sopAnd], nullptr);

    IKXPFunctionCenter *view = nullptr;
    ASSERT_EQ(center->QueryInterface(IID_IKXPFunctionCenter, reinterpret_cast<void **>(&view)), S_OK);
    EXPECT_EQ(view, static_cast<IKXPFunctionCenter *>(center.p));
    view->Release();
}

TEST_F(FunctionCenterTest, FindByNameAliasKindAndResultType)
{
    // kinds is a bit mask, and a result of 0 accepts any result type. For "-" as a right-parameter
    // unary operator, 0 gives the integer version found first, while edtFloat passes over it to
    // the float version. With both kinds set, the binary minus comes first.
    struct Case {
        const char *name;
        uint8_t kinds;
        uint8_t result;
        const char *className; // null: nothing found
    } cases[] = {
        {"ABS", ftmFunction, 0, "CKXPAbsIFunc"},
        {"abs", ftmBinaryOperator, 0, nullptr},
        {"-", ftmRightParamUnaryOperator, 0, "CKXPNegIOperator"},
        {"-", ftmRightParamUnaryOperator, edtFloat, "CKXPNegFOperator"},
        {"-", ftmBinaryOperator, 0, "CKXPMinusIOperator"},
        {"-", ftmBinaryOperator | ftmRightParamUnaryOperator, 0, "CKXPMinusIOperator"},
        {"-", ftmLeftParamUnaryOperator, 0, nullptr},
        {"!", ftmLeftParamUnaryOperator, 0, "CKXPFactorialOperator"},
        {"!", ftmRightParamUnaryOperator, 0, "CKXPNotOperator"}, // through the alias of Not
        {"&&", ftmBinaryOperator, 0, "CKXPAndOperator"},
        {"&&", ftmBinaryOperator, edtBoolean, "CKXPAndOperator"},
        {"&&", ftmBinaryOperator, edtInteger, nullptr},
        {"nothing", 0xFF, 0, nullptr},
    };
    for (const Case &c : cases) {
        CKXPFunctionBase *f = obj(center->find(QString::fromLatin1(c.name), c.kinds, c.result));
        EXPECT_EQ(classOf(f), c.className ? QString::fromLatin1(c.className) : QStringLiteral("<none>"))
            << c.name << " kinds " << int(c.kinds) << " result " << int(c.result);
    }
    // exists() knows aliases as well as names, and the next line shows that it ignores case.
    EXPECT_TRUE(center->exists(QStringLiteral("&&")));
    EXPECT_TRUE(center->exists(QStringLiteral("aNd")));
    EXPECT_FALSE(center->exists(QStringLiteral("Xor")));

    EXPECT_EQ(classOf(obj(center->findByClassName(QStringLiteral("="), QStringLiteral("CKXPEqualIOperator")))),
              QStringLiteral("CKXPEqualIOperator"));
    // The class name, unlike the function name, is compared with regard to case.
    EXPECT_EQ(obj(center->findByClassName(QStringLiteral("="), QStringLiteral("ckxpequalioperator"))), nullptr);
    // The first argument may be an alias: this operator's own name is "<>".
    EXPECT_EQ(classOf(obj(center->findByClassName(QStringLiteral("!="), QStringLiteral("CKXPNotEqualIOperator")))),
              QStringLiteral("CKXPNotEqualIOperator"));
}

TEST_F(FunctionCenterTest, FindAddsOneReference)
{
    CKXPFunctionBase *f = center->standardOperators()[sopAnd];
    // The count is compared with its earlier value, since the centre holds references of its own
    // to the operator.
    const int32_t before = f->refCount();
    IKXPCustomFunction *view = center->find(QStringLiteral("and"), ftmBinaryOperator, 0);
    EXPECT_EQ(f->refCount(), before + 1);
    IKXPBinaryOperator *asBinary = nullptr;
    EXPECT_EQ(view->QueryInterface(IID_IKXPBinaryOperator, reinterpret_cast<void **>(&asBinary)), S_OK);
    // The query added a second reference beside the one from find(), so both views are released
    // before the count is checked again.
    asBinary->Release();
    view->Release();
    EXPECT_EQ(f->refCount(), before);
}

TEST_F(FunctionCenterTest, OverloadResolution)
{
    // Two integers pick the integer version, and a float on either side picks the float version. A
    // string on the left fits neither, so nothing is found.
    struct Case {
        uint8_t left, right;
        const char *className;
    } binary[] = {
        {edtInteger, edtInteger, "CKXPPlusIOperator"},
        {edtInteger, edtFloat, "CKXPPlusFOperator"},
        {edtFloat, edtInteger, "CKXPPlusFOperator"},
        {edtFloat, edtFloat, "CKXPPlusFOperator"},
        {edtString, edtInteger, nullptr},
    };
    for (const Case &c : binary)
        EXPECT_EQ(classOf(objOf(center->findBinaryOperator(QStringLiteral("+"), node(c.left), node(c.right)))),
                  c.className ? QString::fromLatin1(c.className) : QStringLiteral("<none>"))
            << int(c.left) << " + " << int(c.right);

    // Aliases are not consulted for overloads.
    EXPECT_EQ(objOf(center->findBinaryOperator(QStringLiteral("&&"), node(edtBoolean), node(edtBoolean))), nullptr);
    EXPECT_EQ(classOf(objOf(center->findBinaryOperator(QStringLiteral("AND"), node(edtBoolean), node(edtBoolean)))),
              QStringLiteral("CKXPAndOperator"));

    // The flag chooses the kind of unary operator: false for one that takes its parameter on the
    // right, true for one that takes it on the left.
    EXPECT_EQ(classOf(objOf(center->findUnaryOperator(QStringLiteral("-"), false, node(edtFloat)))),
              QStringLiteral("CKXPNegFOperator"));
    EXPECT_EQ(classOf(objOf(center->findUnaryOperator(QStringLiteral("-"), false, node(edtInteger)))),
              QStringLiteral("CKXPNegIOperator"));
    EXPECT_EQ(objOf(center->findUnaryOperator(QStringLiteral("-"), true, node(edtInteger))), nullptr);
    EXPECT_EQ(classOf(objOf(center->findUnaryOperator(QStringLiteral("!"), true, node(edtInteger)))),
              QStringLiteral("CKXPFactorialOperator"));
    // find() reaches Not through its alias "!", but this search looks at names only, and the
    // factorial of that name is of the other kind.
    EXPECT_EQ(objOf(center->findUnaryOperator(QStringLiteral("!"), false, node(edtBoolean))), nullptr);

    EXPECT_EQ(classOf(objOf(center->findFunction(QStringLiteral("Abs"), 1, params({edtFloat})))),
              QStringLiteral("CKXPAbsFFunc"));
    EXPECT_EQ(classOf(objOf(center->findFunction(QStringLiteral("abs"), 1, params({edtInteger})))),
              QStringLiteral("CKXPAbsIFunc"));
    EXPECT_EQ(objOf(center->findFunction(QStringLiteral("abs"), 2, params({edtInteger, edtInteger}))), nullptr);
    // The name exists, but as an operator, and findFunction() returns functions only.
    EXPECT_EQ(objOf(center->findFunction(QStringLiteral("+"), 2, params({edtInteger, edtInteger}))), nullptr);
}

TEST_F(FunctionCenterTest, EarliestConvertibleWinsUntilAnExactMatch)
{
    Ref<FloatFunc> first(new FloatFunc("Conv", edtFloat));
    Ref<FloatFunc> second(new FloatFunc("Conv", edtDateTime));
    Ref<FloatFunc> exact(new FloatFunc("Conv", edtInteger));
    center->Register(cf(first));
    center->Register(cf(second));
    // An integer fits the float parameter by conversion, and of the overloads registered so far
    // the earliest one is taken.
    EXPECT_EQ(objOf(center->findFunction(QStringLiteral("conv"), 1, params({edtInteger}))), first.p);
    center->Register(cf(exact));
    // The exact overload was registered last and still wins, so the search may not stop at the
    // first convertible match.
    EXPECT_EQ(objOf(center->findFunction(QStringLiteral("conv"), 1, params({edtInteger}))), exact.p);
    EXPECT_EQ(objOf(center->findFunction(QStringLiteral("conv"), 1, params({edtString}))), nullptr);
}

TEST_F(FunctionCenterTest, RefusedRegistrationsLeaveTheCentreUnchanged)
{
    // Differs from the registered "And" in case only, which shows that the conflict check ignores
    // case. The message quotes the name as the refused object spells it.
    Ref<FloatFunc> andFunc(new FloatFunc("aND", edtBoolean));
    Ref<BinaryOp> absOp(new BinaryOp(BinaryOp::Plus, edtInteger, "ABS", "", 30, edtInteger, "X"));
    CKXPFunctionBase *registeredAnd = center->standardOperators()[sopAnd];
    struct Case {
        const char *name;
        CKXPFunctionBase *object;
        const char *message;
    } cases[] = {
        {"function under an operator's name", andFunc.p,
         "Function[aND] has been registered as operator, and cannot be overloaded as common function"},
        {"operator under a function's name", absOp.p,
         "Function[ABS] has been registered as common function, and cannot be overloaded as operator"},
        {"same object again", registeredAnd, "Function [And] already exists, and cannot be registered again"},
    };
    for (const Case &c : cases) {
        // Taken before the attempt, so the check after it proves that a refused object is not kept
        // by reference.
        const int32_t refs = c.object->refCount();
        try {
            center->Register(static_cast<IKXPCustomFunction *>(c.object));
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name;
        } catch (const KXPException &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message)) << c.name;
            EXPECT_EQ(e.code(), -1) << c.name;
        }
        EXPECT_EQ(c.object->refCount(), refs) << c.name;
    }
    // The refused object still got the data-type centre.
    IKXPDataTypeCenter *dtc = andFunc->dataTypeCenter();
    EXPECT_NE(dtc, nullptr);
    kSafeRelease(dtc);
    EXPECT_EQ(objOf(center->findFunction(QStringLiteral("and"), 1, params({edtBoolean}))), nullptr);
    // All kinds are allowed here, so finding the function shows that the operator named "ABS" was
    // not added beside it.
    EXPECT_EQ(classOf(obj(center->find(QStringLiteral("abs"), 0xFF, 0))), QStringLiteral("CKXPAbsIFunc"));

    // Operators and functions may share an alias.
    class AliasFunc : public FloatFunc {
    public:
        AliasFunc() : FloatFunc("Both", edtBoolean) {}
        QString aliasName() override { return QStringLiteral("&&"); }
    };
    Ref<AliasFunc> alias(new AliasFunc);
    center->Register(cf(alias));
    // Both objects answer to "&&", and the kind mask decides which of them is returned.
    EXPECT_EQ(obj(center->find(QStringLiteral("&&"), ftmFunction, 0)), alias.p);
    EXPECT_EQ(classOf(obj(center->find(QStringLiteral("&&"), ftmBinaryOperator, 0))), QStringLiteral("CKXPAndOperator"));
}

TEST_F(FunctionCenterTest, UnregisterRemovesNameAliasAndReference)
{
    Ref<FloatFunc> stranger(new FloatFunc("And", edtBoolean));
    // Removal goes by the object and not by its name, so an unregistered object called "And"
    // leaves the real operator in place.
    center->unregister(cf(stranger));
    EXPECT_TRUE(center->exists(QStringLiteral("and")));

    CKXPFunctionBase *andOp = center->standardOperators()[sopAnd];
    // Without this extra reference the centre could drop the last one on removal, and the lines
    // below would use a destroyed object.
    andOp->AddRef();
    const int32_t refs = andOp->refCount();
    center->unregister(static_cast<IKXPCustomFunction *>(andOp));
    // The operator was reachable by name, by alias and through the standard table, yet removal
    // gives back exactly one reference.
    EXPECT_EQ(andOp->refCount(), refs - 1);
    EXPECT_FALSE(center->exists(QStringLiteral("And")));
    EXPECT_FALSE(center->exists(QStringLiteral("&&")));
    // The standard table does not keep a pointer to an operator that was removed.
    EXPECT_EQ(center->standardOperators()[sopAnd], nullptr);
    EXPECT_EQ(obj(center->find(QStringLiteral("&&"), 0xFF, 0)), nullptr);
    // It may be registered anew.
    center->Register(static_cast<IKXPCustomFunction *>(andOp));
    EXPECT_TRUE(center->exists(QStringLiteral("&&")));
    // The centre holds the operator again after the second registration, so the test's own
    // reference can go.
    andOp->Release();

    // A shared alias stays while another object holds it.
    Ref<BinaryOp> bitAnd(new BinaryOp(BinaryOp::And, edtInteger, "BitAnd", "&&", 40, edtInteger, "Y"));
    center->Register(cf(bitAnd));
    center->unregister(cf(bitAnd));
    // And still holds "&&", so removing BitAnd must take out its own entry and not the whole
    // alias.
    EXPECT_TRUE(center->exists(QStringLiteral("&&")));
}

TEST_F(FunctionCenterTest, CentreReleasesWhatItHolds)
{
    bool destroyed = false;
    {
        Ref<CKXPFunctionCenter> local(new CKXPFunctionCenter(types));
        auto *f = new FloatFunc("Gone", edtFloat, &destroyed);
        // A new object starts at a count of zero. AddRef makes it 1, Register 2, and Release
        // brings it back to 1, which is the centre's.
        f->AddRef();
        local->Register(cf(f));
        f->Release();
        EXPECT_FALSE(destroyed);
        EXPECT_EQ(f->refCount(), 1);
    }
    EXPECT_TRUE(destroyed);
}

TEST_F(FunctionCenterTest, FunctionsListsFunctionsOnly)
{
    Ref<FloatFunc> extra(new FloatFunc("Extra", edtFloat));
    center->Register(cf(extra));
    IKXPFunctionList *list = center->functions();
    ASSERT_NE(list, nullptr);
    // The kit's two Abs functions and the one registered above; the operators are left out.
    ASSERT_EQ(list->count(), 3);
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        IKXPFunction *f = list->items(i);
        EXPECT_EQ(f->funcType(), ftFunction);
        names << f->name();
        f->Release();
    }
    // Sorted so that the check does not depend on the order in which the centre lists its
    // functions.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Abs"), QStringLiteral("Abs"), QStringLiteral("Extra")}));

    // A snapshot, not owning its entries.
    Ref<FloatFunc> later(new FloatFunc("Later", edtFloat));
    center->Register(cf(later));
    // The list was filled when functions() was called, so a later registration does not show up in
    // it.
    EXPECT_EQ(list->count(), 3);
    const int32_t refs = extra->refCount();
    const int32_t at = list->indexOf(extra);
    // Stops the test here if the function is missing, since Delete(-1) would make no sense.
    ASSERT_GE(at, 0);
    list->Delete(at);
    EXPECT_EQ(list->indexOf(extra), -1);
    // Entries are held without a reference, so deleting one leaves the function's count alone.
    EXPECT_EQ(extra->refCount(), refs);
    list->Release();
}

TEST(FunctionList, EditingOperations)
{
    Ref<TestCenter> types(new TestCenter);
    Ref<CKXPFunctionList> list(new CKXPFunctionList);
    std::vector<std::unique_ptr<Ref<FloatFunc>>> fs;
    for (const char *n : {"A", "B", "C"})
        fs.emplace_back(new Ref<FloatFunc>(new FloatFunc(n, edtFloat)));
    // Joins the one-letter names in list order, so each edit can be checked as a short text.
    auto names = [&] {
        QString s;
        for (int i = 0; i < list->count(); ++i)
            s += list->itemObjs(i)->name();
        return s;
    };
    // A null entry is refused with -1; otherwise add() returns the index of the new entry.
    EXPECT_EQ(list->add(nullptr), -1);
    EXPECT_EQ(list->add(*fs[0]), 0);
    EXPECT_EQ(list->add(*fs[1]), 1);
    list->insert(0, *fs[2]);
    EXPECT_EQ(names(), QStringLiteral("CAB"));
    // The entry is taken out first and then put at its final index, so C goes from the front of
    // CAB to the end: ABC.
    list->move(0, 2);
    EXPECT_EQ(names(), QStringLiteral("ABC"));
    list->exchange(0, 1);
    EXPECT_EQ(names(), QStringLiteral("BAC"));
    list->remove(*fs[0]);
    EXPECT_EQ(names(), QStringLiteral("BC"));
    // Removing an entry that is no longer there changes nothing: C is still at index 1 of BC.
    list->remove(*fs[0]);
    EXPECT_EQ(list->indexOf(*fs[2]), 1);
    const int32_t refs = fs[1]->p->refCount();
    list->clear();
    EXPECT_EQ(list->count(), 0);
    // Emptying the list releases no function, because it never took a reference.
    EXPECT_EQ(fs[1]->p->refCount(), refs);
}

} // namespace

} // namespace kxpfunctioncenter_test

/*
 * Tests the engine as the owner of the shared data type and function centres and as the maker of
 * parsers and dynamic functions. The fixture holds one reference to a new engine, and the tests
 * state their counts on top of it. Settings made on the engine are followed into its centres and
 * new values, a parser is shown to keep its engine alive, and the texts that describe a dynamic
 * function are checked for how they are parsed and refused.
 */
#include "kvnexception.h"
#include "kxpdatatypecenter.h"
#include "kxpengine.h"
#include "kxpfunctioncenter.h"
#include "kxpfunctionnode.h"
#include "kxpparser.h"
#include "kxptestoperators.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpengine_test {

namespace {

class KXPEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = new CKXPEngine;
        engine->AddRef();
    }
    void TearDown() override { engine->Release(); }
    CKXPEngine *engine = nullptr;
};

TEST_F(KXPEngineTest, CentresAreSharedAndCounted)
{
    CKXPDataTypeCenter *types = engine->dataTypeCenterObj();
    CKXPFunctionCenter *functions = engine->functionCenterObj();
    // The counts are read as a baseline because the engine holds references of its own. The Obj
    // getters lend a pointer that is not released here, while each call of an interface getter
    // below adds a reference the caller must give back.
    const int32_t typesBefore = types->refCount(), functionsBefore = functions->refCount();
    IKXPDataTypeCenter *t1 = engine->dataTypeCenter(), *t2 = engine->dataTypeCenter();
    IKXPFunctionCenter *f1 = engine->functionCenter(), *f2 = engine->functionCenter();
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(f1, f2);
    EXPECT_EQ(t1, static_cast<IKXPDataTypeCenter *>(types));
    EXPECT_EQ(types->refCount(), typesBefore + 2);
    EXPECT_EQ(functions->refCount(), functionsBefore + 2);
    t1->Release();
    t2->Release();
    f1->Release();
    f2->Release();
    EXPECT_EQ(types->refCount(), typesBefore);
}

TEST_F(KXPEngineTest, AnsiNullsReachCentresAndNewValues)
{
    EXPECT_FALSE(engine->ansiNulls());
    IKXPDataTypeCenter *types = engine->dataTypeCenter();
    IKXPData *before = types->createData(10);
    engine->setAnsiNulls(true);
    EXPECT_TRUE(engine->ansiNulls());
    // Read through a pointer fetched before the change: the engine updates the centre it already
    // has and does not replace it.
    EXPECT_TRUE(types->ansiNulls());
    EXPECT_TRUE(engine->functionCenterObj()->ansiNulls());
    IKXPData *after = types->createData(10);
    EXPECT_FALSE(before->ansiNulls());
    EXPECT_TRUE(after->ansiNulls());
    before->Release();
    after->Release();
    engine->setAnsiNulls(false);
    EXPECT_FALSE(types->ansiNulls());
    types->Release();
}

TEST_F(KXPEngineTest, QueryReachesTheSameObject)
{
    IKXPEngine *e = static_cast<IKXPEngine *>(engine);
    IKXPEngineEx *ex = nullptr;
    ASSERT_EQ(e->QueryInterface(IID_IKXPEngineEx, reinterpret_cast<void **>(&ex)), S_OK);
    EXPECT_EQ(engine->refCount(), 2);
    IKXPEngine *back = nullptr;
    ASSERT_EQ(ex->QueryInterface(IID_IKXPEngine, reinterpret_cast<void **>(&back)), S_OK);
    EXPECT_EQ(back, e);
    // The fixture, ex and back hold one reference each.
    EXPECT_EQ(engine->refCount(), 3);
    IUnknown *unknown = nullptr;
    ASSERT_EQ(ex->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown *>(static_cast<KInterfaceObject *>(engine)));
    // Starts as a non-null dummy, so that the null check proves the failed query cleared it.
    void *none = reinterpret_cast<void *>(1);
    EXPECT_EQ(e->QueryInterface(IID_IKXPParser, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    unknown->Release();
    back->Release();
    ex->Release();
    EXPECT_EQ(engine->refCount(), 1);
}

TEST_F(KXPEngineTest, ParserKeepsEngineAlive)
{
    // This parser has never been counted, so it is deleted directly; releasing it would need an
    // AddRef first. The engine count of 2 expected below also shows that it left no reference
    // behind.
    CKXPParser *obj = engine->createParserObj();
    EXPECT_EQ(obj->refCount(), 0);
    delete obj;

    IKXPParser *parser = engine->createParser();
    EXPECT_EQ(engine->refCount(), 2);
    // From here on only the parser's reference keeps the engine alive.
    engine->Release(); // the fixture's reference
    EXPECT_EQ(engine->refCount(), 1);
    IKXPEngine *owner = parser->engine();
    EXPECT_EQ(owner, static_cast<IKXPEngine *>(engine));
    owner->Release();

    // The engine's parser works on its centres.
    kxptest::registerTestOperators(engine->functionCenterObj());
    // The operators have to be registered before this expression is set. The result 7 also checks
    // precedence, since working from left to right would give 9.
    parser->setExpression(QStringLiteral("1 + 2 * 3"), nullptr, nullptr, nullptr, nullptr, nullptr);
    parser->evaluate(nullptr, nullptr, nullptr);
    IKXPData *result = parser->result();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->asInteger(), 7);
    result->Release();

    // Must come before the parser is released: the parser holds the last reference, and without
    // this one the engine would be destroyed before the check below and TearDown use it.
    engine->AddRef(); // for TearDown
    parser->Release();
    EXPECT_EQ(engine->refCount(), 1);
}

TEST_F(KXPEngineTest, DynamicFunctionFromTexts)
{
    IKXPFunction *f = engine->createDynamicFunction(QStringLiteral("MyFunc"), QStringLiteral("Mine"),
                                                    QStringLiteral("10,12"), 13, 0, QStringLiteral("n, s"));
    ASSERT_NE(f, nullptr);
    auto *obj = dynamic_cast<CKXPDynamicCustomFunction *>(f);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->refCount(), 1);
    EXPECT_EQ(obj->paramTypes(), (QVector<uint8_t>{10, 12}));
    EXPECT_FALSE(obj->repeatParams());
    EXPECT_EQ(f->name(), QStringLiteral("MyFunc"));
    EXPECT_EQ(f->catalog(), QStringLiteral("Mine"));
    EXPECT_EQ(f->resultDataType(), 13);
    EXPECT_EQ(f->paramProposal(), QStringLiteral("n, s"));
    // Not registered anywhere.
    EXPECT_FALSE(engine->functionCenterObj()->exists(QStringLiteral("MyFunc")));
    f->Release();

    // Only the low eight bits of the codes and of the flag count.
    f = engine->createDynamicFunction(QStringLiteral("Wide"), QString(), QStringLiteral("266"), 0x10D, 0x100, QString());
    obj = dynamic_cast<CKXPDynamicCustomFunction *>(f);
    EXPECT_EQ(obj->paramTypes(), (QVector<uint8_t>{10}));
    EXPECT_EQ(f->resultDataType(), 13);
    EXPECT_FALSE(obj->repeatParams());
    f->Release();
    f = engine->createDynamicFunction(QStringLiteral("Rep"), QString(), QStringLiteral("11"), 11, 1, QString());
    EXPECT_TRUE(dynamic_cast<CKXPDynamicCustomFunction *>(f)->repeatParams());
    f->Release();
}

TEST_F(KXPEngineTest, DynamicFunctionErrors)
{
    // A null message means that the wording is not fixed and only a non-empty text is required.
    struct Case {
        const char *name;
        const char *types;
        const char *message;
    };
    // Empty type text counts as one empty entry and is refused; it does not mean a function
    // without parameters. Entries are quoted in the message with their blanks, as in [ 12x]. The
    // last two rows have valid types, so there the name is what gets refused.
    const Case cases[] = {
        {"F", "10,a", "Invalid integer [a]"},
        {"F", "", "Invalid integer []"},
        {"F", "10,,12", "Invalid integer []"},
        {"F", "10, 12x", "Invalid integer [ 12x]"},
        {"9F", "10", nullptr},
        {"", "10", nullptr},
    };
    for (const Case &c : cases) {
        try {
            IKXPFunction *f = engine->createDynamicFunction(QString::fromLatin1(c.name), QString(),
                                                            QString::fromLatin1(c.types), 10, 0, QString());
            // Reached only when nothing was raised; it frees the unexpected function before the
            // failure is recorded.
            f->Release();
            ADD_FAILURE() << c.name << " " << c.types;
        } catch (const KVNException &e) {
            if (c.message)
                EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
            else
                EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

} // namespace

} // namespace kxpengine_test

/*
 * Checks the process-wide engine object: how it comes into being, how references to it are counted
 * and what it hands out. ktbGetEngine() creates the engine on its first call and adds a reference
 * for the caller, while ktbEngineSvr() returns the bare object, or null before that first call.
 * Tests in one process share the singleton, so each has to give back the references it takes, and
 * a factory registered with it stays for later tests. Tests that need a registry of known content
 * build a local CKTBEngineSvr instead.
 */
#include "kinterfaceobject.h"
#include "ktbcommandcenter.h"
#include "ktbcommandinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbexception.h"
#include "ktbintvariantlists.h"
#include "ktbliststrings.h"
#include "ktbmodel.h"
#include "ktbmodelinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbsubmodelinfo.h"
#include "kxpengine.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbenginesvr_test {

namespace {

// Hands back a copy of the exception, or one with code 0 when f raises nothing, so a refusal that
// fails to happen shows up as a wrong code in the test.
template <class F> KVNException raised(F f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e;
    }
    return KVNException(QString(), 0);
}

// A client's factory of a chosen type; it makes no command.
class TestFactory : public KInterfaceObject, public IKTBCommandFactory {
public:
    explicit TestFactory(int32_t type) : m_type(type) {}
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    IKTBCommand *createCommand(IKTBModel *) override { return nullptr; }
    int32_t commandID() override { return m_type; }

private:
    int32_t m_type;
};

// The result is borrowed: its reference is already given back, so a test must not Release it. The
// call also makes sure that the singleton exists before a test uses ktbEngineSvr().
IKTBEngine *engine()
{
    IKTBEngine *e = nullptr;
    ktbGetEngine(&e);
    e->Release(); // the singleton keeps it alive
    return e;
}

// The singleton must not exist yet, so the calls run in a fresh process of this program.
void concurrentFirstCalls()
{
    ASSERT_EQ(ktbEngineSvr(), nullptr);
    constexpr int Threads = 8;
    // Sized before the threads start, and each thread writes its own slot, so the results need no
    // lock; the joins make them visible here.
    std::vector<IKTBEngine *> got(Threads, nullptr);
    std::vector<int32_t> results(Threads, -1);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i)
        threads.emplace_back([&, i] {
            // Spinning until go is set lets the first calls fall close together; otherwise an
            // early thread could finish before the next one exists.
            while (!go.load())
                std::this_thread::yield();
            results[size_t(i)] = ktbGetEngine(&got[size_t(i)]);
        });
    go = true;
    for (auto &t : threads)
        t.join();
    CKTBEngineSvr *svr = ktbEngineSvr();
    ASSERT_NE(svr, nullptr);
    for (int i = 0; i < Threads; ++i) {
        EXPECT_EQ(results[size_t(i)], 0);
        EXPECT_EQ(got[size_t(i)], static_cast<IKTBEngine *>(svr));
    }
    // The singleton's own reference plus one per call.
    EXPECT_EQ(svr->refCount(), Threads + 1);
    for (IKTBEngine *e : got)
        e->Release();
    EXPECT_EQ(svr->refCount(), 1);
    // Ends the child without static destructors and carries the check results out as its exit
    // code. A failed ASSERT returns from the function earlier instead, which EXPECT_EXIT also
    // counts as a failure.
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

} // namespace

TEST(KTBEngineSvr, ConcurrentFirstCallsShareOneEngine)
{
    // "threadsafe" starts the program again instead of forking this process, engine and all.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(concurrentFirstCalls(), ::testing::ExitedWithCode(0), "");
}

// The count runs 2 after the first call, 3 after the second and 4 after the successful
// QueryInterface, then back to 1 through three Releases. A reference left behind by an earlier
// test in the same process would break the 2.
TEST(KTBEngineSvr, EachCallAddsOneReference)
{
    IKTBEngine *a = nullptr, *b = nullptr;
    EXPECT_EQ(ktbGetEngine(&a), 0);
    EXPECT_EQ(ktbEngineSvr()->refCount(), 2); // the singleton's own and the caller's
    const int32_t after1 = ktbEngineSvr()->refCount();
    EXPECT_EQ(ktbGetEngine(&b), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(ktbEngineSvr()->refCount(), after1 + 1);
    void *q = nullptr;
    ASSERT_EQ(a->QueryInterface(IID_IKTBEngine, &q), S_OK);
    EXPECT_EQ(q, a);
    a->Release();
    EXPECT_EQ(a->QueryInterface(IID_IKTBModel, &q), E_NOINTERFACE);
    a->Release();
    b->Release();
    EXPECT_EQ(ktbGetEngine(nullptr), 0);
}

TEST(KTBEngineSvr, VersionReservedAndOperatorWords)
{
    IKTBEngine *e = engine();
    EXPECT_EQ(e->version(), QStringLiteral("2.5.12"));
    EXPECT_EQ(e->reservedFactory(), nullptr);
    const char *words[] = {"Not", "And", "Or", "Xor", "=", "<>", ">", "<", ">=", "<=", "In", "Like"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(ktbEngineSvr()->operatorCode(QString::fromLatin1(words[i])), i + 1) << words[i];
    // "like" and "NOT" differ from the words above only in case and still give 0; an unknown word
    // is answered with 0, not with an exception.
    for (const char *w : {"like", "NOT", "", "==", "Between"})
        EXPECT_EQ(ktbEngineSvr()->logicalOperatorKind(QString::fromLatin1(w)), 0) << w;
}

TEST(KTBEngineSvr, ModelsBindTheSharedOrTheGivenEngine)
{
    IKTBEngine *e = engine();
    IKXPEngine *shared = e->defaultKXPEngine();
    for (bool record : {false, true}) {
        IKTBModel *m = e->createModel(record, nullptr);
        ASSERT_NE(m, nullptr);
        // engine() on a model adds a reference for the caller, so each bound pointer is released
        // before the model.
        IKXPEngine *bound = m->engine();
        EXPECT_EQ(bound, shared);
        bound->Release();
        EXPECT_EQ(ktbModelFromInterface(m)->refCount(), 1);
        m->Release();
    }
    IKXPEngine *own = e->createKXPEngine();
    EXPECT_NE(own, shared);
    IKTBModel *m = e->createModel(true, own);
    IKXPEngine *bound = m->engine();
    EXPECT_EQ(bound, own);
    bound->Release();
    m->Release();
    own->Release();
    // A new engine does not replace the shared one.
    IKXPEngine *again = e->defaultKXPEngine();
    EXPECT_EQ(again, shared);
    again->Release();
    shared->Release();
}

TEST(KTBEngineSvr, ListObjectsAreNewAndEmpty)
{
    IKTBEngine *e = engine();
    IKTBIntegerList *ints = e->createIntegerList();
    IKTBStringList *texts = e->createStringList();
    IKTBTableSchemaList *schemas = e->createTableSchemaList();
    IKTBSubModelInfo *info = e->createSubModelInfo();
    ASSERT_TRUE(ints && texts && schemas && info);
    EXPECT_EQ(ints->count(), 0);
    EXPECT_EQ(schemas->count(), 0);
    // One reference each, for the caller.
    EXPECT_EQ(ints->Release(), 0u);
    EXPECT_EQ(texts->Release(), 0u);
    EXPECT_EQ(schemas->Release(), 0u);
    EXPECT_EQ(info->Release(), 0u);
}

TEST(KTBEngineSvr, CommandFactoryRegistry)
{
    engine();
    CKTBEngineSvr *svr = ktbEngineSvr();
    EXPECT_EQ(svr->commandFactory(65535), nullptr);

    // Static because the singleton keeps these pointers after the test ends. Another test
    // registering 300, 301 or 302 in the same process would run into the duplicate check.
    static TestFactory first(300), second(300), wide(0x10000 + 301);
    // Taken as a base because other tests in the process may already have added factories.
    const int before = svr->commandFactoryCount();
    svr->registerCommandFactory(&first);
    EXPECT_EQ(svr->commandFactory(300), &first);
    // The command centre finds factories through the engine's registry.
    EXPECT_EQ(ktbFindCommandFactory(300), &first);

    KVNException e = raised([&] { svr->registerCommandFactory(&second); });
    EXPECT_EQ(e.code(), 12002);
    EXPECT_EQ(e.message(), QStringLiteral("Command with ID=300 has been registered"));
    EXPECT_EQ(svr->commandFactoryCount(), before + 1);
    EXPECT_EQ(svr->commandFactory(300), &first);

    // The road a model's extended interface takes.
    static TestFactory viaModel(302);
    ktbRegisterCommandFactory(&viaModel);
    EXPECT_EQ(svr->commandFactory(302), &viaModel);

    // Types compare in their low 16 bits.
    svr->registerCommandFactory(&wide);
    // wide reports 65536 + 301 = 65837, whose low 16 bits are 301, so it is found under 301.
    EXPECT_EQ(svr->commandFactory(301), &wide);
}

TEST(KTBEngineSvr, EngineFactoriesComeFirstInTheirOrder)
{
    engine();
    CKTBEngineSvr *svr = ktbEngineSvr();
    const uint16_t ids[] = {100, 101, 102, 103, 104, 200, 201, 202, 3, 1, 2, 4, 5, 0};
    // A registry of its own shows the exact number of built-in factories, 14 as in ids; the
    // singleton's count may include client factories too.
    CKTBEngineSvr local;
    local.registerClasses();
    ASSERT_EQ(local.commandFactoryCount(), 14);
    for (uint16_t id : ids) {
        IKTBCommandFactory *f = svr->commandFactory(id);
        ASSERT_NE(f, nullptr) << id;
        EXPECT_EQ(f->commandID(), id);
    }
    // A stack object is enough here: its registration is refused, so the singleton keeps no
    // pointer to it.
    TestFactory client(100);
    KVNException e = raised([&] { svr->registerCommandFactory(&client); });
    EXPECT_EQ(e.code(), 12002);
    EXPECT_EQ(e.message(), QStringLiteral("Command with ID=100 has been registered"));
    EXPECT_NE(svr->commandFactory(100), static_cast<IKTBCommandFactory *>(&client));
}

TEST(KTBEngineSvr, RegistrationWhileOthersLookUp)
{
    CKTBEngineSvr local;
    std::vector<std::unique_ptr<TestFactory>> factories;
    for (int i = 0; i < 300; ++i)
        factories.emplace_back(new TestFactory(1000 + i));
    std::atomic<bool> done{false};
    std::atomic<int> seen{0};
    // Looks up the first id again and again while 300 registrations grow the registry, so that
    // reads and writes overlap. The reader is joined before the final checks.
    std::thread reader([&] {
        while (!done.load())
            if (local.commandFactory(1000))
                seen = 1;
    });
    for (auto &f : factories)
        local.registerCommandFactory(f.get());
    done = true;
    reader.join();
    EXPECT_EQ(local.commandFactoryCount(), 300);
    EXPECT_EQ(local.commandFactory(1299), factories.back().get());
}

} // namespace ktbenginesvr_test



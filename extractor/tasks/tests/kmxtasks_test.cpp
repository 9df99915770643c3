// The task registry behind the exports, the task threads with their progress and final reports,
// and the two extraction drivers with their step order and cancel checks.
#include "kmxtasktestsupport.h"

#include "ktbmodelinterfaces.h"
#include "storage/kmxdatastorage.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <thread>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxtasks_test {

using namespace kmxtest;

namespace {

class ExtractorTasks : public ::testing::Test {
protected:
    void SetUp() override { setUp(); }
    void TearDown() override { tearDown(); }
};

QByteArray gbk(const char *utf8) { return kgbk::encode(QString::fromUtf8(utf8)); }

QJsonObject obj(const char *json) { return QJsonDocument::fromJson(json).object(); }

// A registered state of that kind with one package path, reporting to the window.
TTaskInfoPtr registerTask(const QByteArray &id, const QByteArray &kind, KMXReportReceiver &window, bool withFile = true)
{
    auto task = std::make_shared<TTaskInfo>(id, kind);
    if (withFile)
        task->AppendFile(fixture("project.KRB"));
    task->SetWindow(kwin::findWindow(window.title()));
    kmxtasks::Add(task);
    return task;
}

} // namespace

TEST_F(ExtractorTasks, RegistryAndExports)
{
    auto window = receiver();
    const QString krb = fixture("project.KRB");

    // A second check of one id and kind appends its path and runs a second check; another kind
    // reuses the state unchanged.
    ASSERT_TRUE(check(*window, "p1", "KRB", krb));
    ASSERT_TRUE(check(*window, "p1", "krb", krb));
    ASSERT_TRUE(check(*window, "p1", "KVQ", fixture("project.KVQ9")));
    ASSERT_TRUE(waitIdle());
    TTaskInfoPtr p1 = kmxtasks::Find("P1");
    ASSERT_TRUE(p1);
    EXPECT_EQ(p1->Kind(), "KRB");
    EXPECT_EQ(p1->Files(), QStringList({krb, krb}));
    EXPECT_EQ(window->count(TaskMsgCheckData), 3);
    p1.reset(); // its models go before the engine does

    // Text that is no JSON object starts nothing.
    const int before = window->reports().size();
    EXPECT_FALSE(start("{x"));
    EXPECT_FALSE(start("[1]"));
    EXPECT_EQ(kmxtasks::ThreadCount(), 0);

    // An unchecked id: true, and no report follows.
    EXPECT_TRUE(start(R"({"projid": "never"})"));
    ASSERT_TRUE(waitIdle());
    KMXReportReceiver::spin(50); // no time bound: shows that no report follows
    EXPECT_EQ(window->reports().size(), before);

    // Pause and resume of unknown ids change nothing.
    EXPECT_TRUE(kmxexports::PauseWork("unknown"));
    EXPECT_TRUE(kmxexports::ResumeWork("unknown"));

    // Cancel of a checked, not started project: 5216 at once, and the state is forgotten.
    EXPECT_TRUE(kmxexports::CancelTask("p1"));
    ASSERT_EQ(window->reports().size(), before + 1);
    EXPECT_EQ(window->reports().last().code, TaskMsgCancelled);
    EXPECT_EQ(window->reports().last().text, "{\"projid\":\"p1\"}");
    EXPECT_FALSE(kmxtasks::Find("p1"));
    EXPECT_TRUE(start(R"({"projid": "p1"})"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(window->reports().size(), before + 1);

    // Unknown id: false, nothing sent.
    EXPECT_FALSE(kmxexports::CancelTask("unknown"));

    // After UnInitilizeData a cancel answers true and sends nothing.
    ASSERT_TRUE(check(*window, "p2", "KRB", krb));
    ASSERT_TRUE(waitIdle());
    const int afterCheck = window->reports().size();
    kmxexports::UnInitilizeData();
    EXPECT_TRUE(kmxexports::CancelTask("p2"));
    KMXReportReceiver::spin(50); // no time bound: shows that the cancel sends nothing
    EXPECT_EQ(window->reports().size(), afterCheck);
    kmxexports::InitializeData();

    // Paths keep the platform's separator.
    ASSERT_TRUE(check(*window, "p3", "XYZ", "/no/such/folder/a.KRB"));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(kmxtasks::Find("p3")); // a failed check forgets its state
    TTaskInfoPtr p4 = kmxtasks::FindOrCreate("p4", "KRB", "/a/b/c.KRB");
    EXPECT_EQ(p4->Files(), QStringList({"/a/b/c.KRB"}));
}

TEST_F(ExtractorTasks, PauseHoldsTheThreadAndCountsNoPauses)
{
    auto window = receiver();
    bool paused = false;
    window->setOnReport([&](const KMXReport &r) {
        if (r.code == TaskMsgProgress && !paused) {
            paused = true;
            EXPECT_TRUE(kmxexports::PauseWork("pp"));
        }
    });
    ASSERT_TRUE(check(*window, "pp", "KRB", fixture("project.KRB")));
    ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return paused; }, 120000));
    // Held at its next progress report: time for one more report, which must not come.
    KMXReportReceiver::spin(400); // no time bound: shows that the held thread reports nothing more
    EXPECT_EQ(window->reports().size(), 1);
    EXPECT_EQ(kmxtasks::ThreadCount(), 1);
    // Two pauses and one resume leave it running.
    EXPECT_TRUE(kmxexports::PauseWork("pp"));
    EXPECT_TRUE(kmxexports::ResumeWork("pp"));
    ASSERT_TRUE(window->waitFor(TaskMsgCheckData, 120000));
    EXPECT_EQ(window->finals(), QList<int>({TaskMsgCheckData}));
}

// The cancel comes while the check thread still sends its final report, as a client that cancels
// on it does: it is answered at once, and the state is forgotten.
TEST_F(ExtractorTasks, ACancelOnTheCheckDataIsAnsweredAtOnce)
{
    auto window = receiver();
    window->setOnReport([&](const KMXReport &r) {
        if (r.code == TaskMsgCheckData)
            EXPECT_TRUE(kmxexports::CancelTask("cc"));
    });
    ASSERT_TRUE(check(*window, "cc", "KRB", fixture("project.KRB")));
    ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return window->count(TaskMsgCheckData) > 0; }, 120000));
    EXPECT_EQ(window->finals(), QList<int>({TaskMsgCheckData, TaskMsgCancelled}));
    ASSERT_TRUE(waitIdle(120000));
    EXPECT_FALSE(kmxtasks::Find("cc"));
    EXPECT_FALSE(kmxexports::CancelTask("cc"));
}

TEST_F(ExtractorTasks, ProgressPercents)
{
    struct Case {
        const char *kind;
        std::vector<std::tuple<const char *, const char *, int>> calls;
        QList<int> expected;
    };
    const Case cases[] = {
        // -1 at start, so the first 0 is sent; 80 * 52% rounds to 42; "ab" 20% is 80 + 4.
        {"KRB", {{"0", "aa", 0}, {"0", "aa", 52}, {"0", "ab", 20}}, {0, 42, 84}},
        // 42.4 rounds like 41.6: one report; the last percent is shared by both phases.
        {"KRB", {{"0", "aa", 52}, {"0", "aa", 53}, {"1", "ba", 0}, {"1", "bi", 100}}, {42, 0, 100}},
        // Halves go to the even neighbour: 7.5 -> 8, 4.5 -> 4, 1.5 -> 2 (civil "ba" weighs 15).
        {"KVQ", {{"1", "ba", 50}, {"1", "ba", 30}, {"1", "ba", 10}}, {8, 4, 2}},
        // A code not in the table, or not in that phase, sends nothing.
        {"KVQ", {{"1", "bh", 50}, {"0", "ba", 50}, {"1", "bg", 100}}, {100}},
        // Another kind has no table.
        {"XYZ", {{"0", "aa", 50}}, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        auto window = receiver();
        const QByteArray id = "progress" + QByteArray::number(++n);
        registerTask(id, c.kind, *window);
        TScriptWork::Launch(id, [&c](TKMXWork &w) {
            for (const auto &[phase, step, p] : c.calls)
                w.ReportProgress(phase, step, p);
        });
        ASSERT_TRUE(waitIdle());
        ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return window->percents().size() >= c.expected.size(); }))
            << c.kind << " case " << n;
        EXPECT_EQ(window->percents(), c.expected) << c.kind << " case " << n;
        for (const KMXReport &r : window->reports()) {
            EXPECT_TRUE(r.json.value("step").isDouble());
            EXPECT_EQ(r.json.value("projid").toString(), QString::fromLatin1(id));
        }
    }
}

TEST_F(ExtractorTasks, ExtractionOutcomes)
{
    // Each case: kind, pipeline, the step names expected to run, and the final report.
    struct Case {
        const char *name;
        const char *kind;
        bool withFile;
        std::function<void(TKMXPipeline &, QStringList &)> steps;
        QStringList ran;
        int finalCode;
        QJsonObject finalBody;
    };
    auto record = [](QStringList &ran, const char *step) { ran.append(QString::fromLatin1(step)); };
    const Case cases[] = {
        {"civil without files", "KVQ", false,
         [&](TKMXPipeline &p, QStringList &ran) {
             p.CivilModelExtraction = [&](IExtractorTask *, IKTBModel *, const QByteArray &) { record(ran, "extract"); };
         },
         {}, TaskMsgFinished, obj(R"({"projid":"x"})")},
        {"civil, all steps", "KVQ", true,
         [&](TKMXPipeline &p, QStringList &ran) {
             p.CivilModelExtraction = [&](IExtractorTask *, IKTBModel *m, const QByteArray &c) {
                 EXPECT_TRUE(m);
                 EXPECT_EQ(c, "cat9");
                 record(ran, "extract");
             };
             p.CivilETL = [&](IExtractorTask *, IKTBModel *a, IKTBModel *b) { EXPECT_TRUE(a && b); record(ran, "etl"); };
             p.CivilIndexCalculation = [&](IExtractorTask *, IKTBModel *, IKTBModel *b) { EXPECT_TRUE(b); record(ran, "index"); };
             p.CivilUpload = [&](IExtractorTask *, IKTBModel *, IKTBModel *) { record(ran, "upload"); };
         },
         {"extract", "etl", "index", "upload"}, TaskMsgFinished, obj(R"({"projid":"x"})")},
        {"civil, cancel between two steps", "KVQ", true,
         [&](TKMXPipeline &p, QStringList &ran) {
             p.CivilModelExtraction = [&](IExtractorTask *t, IKTBModel *, const QByteArray &) {
                 record(ran, "extract");
                 EXPECT_TRUE(kmxexports::CancelTask(t->ProjectId().constData()));
                 t->ReportProgress("1", "bb", 100); // nothing after the cancel
             };
             p.CivilETL = [&](IExtractorTask *, IKTBModel *, IKTBModel *) { record(ran, "etl"); };
             p.CivilUpload = [&](IExtractorTask *, IKTBModel *, IKTBModel *) { record(ran, "upload"); };
         },
         {"extract"}, TaskMsgCancelled, obj(R"({"projid":"x"})")},
        {"civil, upload refused", "KVQ", true,
         [&](TKMXPipeline &p, QStringList &ran) {
             p.CivilIndexCalculation = [&](IExtractorTask *t, IKTBModel *, IKTBModel *) {
                 record(ran, "index");
                 t->Fail();
                 EXPECT_TRUE(t->IsCancelled());
             };
             p.CivilUpload = [&](IExtractorTask *, IKTBModel *, IKTBModel *) { record(ran, "upload"); };
         },
         {"index"}, TaskMsgError, obj(R"({"projid":"x","errorid":3})")},
        {"rebar, cancel after the last step", "KRB", true,
         [&](TKMXPipeline &p, QStringList &ran) {
             p.RebarIndexCalculation = [&](IExtractorTask *, TKRBFileManager *, IKTBModel *m) {
                 EXPECT_TRUE(m);
                 record(ran, "index");
             };
             p.RebarUpload = [&](IExtractorTask *t, IKTBModel *) {
                 record(ran, "upload");
                 EXPECT_TRUE(kmxexports::CancelTask(t->ProjectId().constData()));
             };
         },
         {"index", "upload"}, TaskMsgCancelled, obj(R"({"projid":"x"})")},
        {"rebar, cancel in the index step skips the upload", "KRB", true,
         [&](TKMXPipeline &p, QStringList &ran) {
             p.RebarIndexCalculation = [&](IExtractorTask *t, TKRBFileManager *, IKTBModel *) {
                 record(ran, "index");
                 kmxexports::CancelTask(t->ProjectId().constData());
             };
             p.RebarUpload = [&](IExtractorTask *, IKTBModel *) { record(ran, "upload"); };
         },
         {"index"}, TaskMsgCancelled, obj(R"({"projid":"x"})")},
        {"rebar, a step raises", "KRB", true,
         [&](TKMXPipeline &p, QStringList &ran) {
             p.RebarIndexCalculation = [&](IExtractorTask *, TKRBFileManager *, IKTBModel *) {
                 record(ran, "index");
                 throw EVastoError("broken");
             };
             p.RebarUpload = [&](IExtractorTask *, IKTBModel *) { record(ran, "upload"); };
         },
         {"index"}, TaskMsgError, obj(R"({"projid":"x","errorid":99,"errormsg":"broken"})")},
        {"unknown kind", "XYZ", true, [&](TKMXPipeline &, QStringList &) {}, {}, TaskMsgFinished,
         obj(R"({"projid":"x"})")},
    };
    for (const Case &c : cases) {
        auto window = receiver();
        registerTask("x", c.kind, *window, c.withFile);
        QStringList ran;
        // Only the steps of the case run.
        KMXPipeline() = TKMXPipeline();
        c.steps(KMXPipeline(), ran);
        ASSERT_TRUE(start(R"({"projid":"x","categorycode":"cat9","tenantid":"t1"})")) << c.name;
        ASSERT_TRUE(waitIdle()) << c.name;
        ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return !window->finals().isEmpty(); })) << c.name;
        EXPECT_EQ(ran, c.ran) << c.name;
        ASSERT_EQ(window->finals().size(), 1) << c.name;
        const KMXReport &last = window->reports().last();
        EXPECT_EQ(last.code, c.finalCode) << c.name;
        EXPECT_EQ(last.json, c.finalBody) << c.name;
        EXPECT_TRUE(last.terminated) << c.name;
        EXPECT_FALSE(kmxtasks::Find("x")) << c.name; // every extraction forgets its state
        KMXPipeline() = DefaultPipeline();
    }
}

TEST_F(ExtractorTasks, ProjectFactsFromTheStartObject)
{
    auto window = receiver();
    registerTask("facts", "KRB", *window);
    struct Seen {
        QByteArray name, tenant, category, version, project;
        double floor = -1, under = -1, above = -1, area2 = -1, area3 = -1, area9 = -1;
        int saveMode = 0;
    };
    Seen seen;
    KMXPipeline().RebarIndexCalculation = [&](IExtractorTask *t, TKRBFileManager *, IKTBModel *) {
        seen = {t->ProjectName(), t->TenantId(), t->CategoryCode(), t->Version(), t->ProjectId(), t->FloorArea(),
                t->UnderArea(), t->AboveArea(), t->AreaOfFloor(2), t->AreaOfFloor(3), t->AreaOfFloor(9), t->SaveMode()};
        EXPECT_EQ(t->TaskInfo()->ProjectId(), "facts");
        EXPECT_TRUE(t->Lock());
    };
    ASSERT_TRUE(start(gbk(u8R"({"projid":"facts","name":"楼","tenantid":"t1","categorycode":"0102","version":"v2",
        "floorarea":"abc","underarea":250.5,"floor":[{"ID":2,"area":"120.5"},{"ID":3,"area":"x"},{"ID":"4","area":7}]})")));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(seen.name, kgbk::encode(QStringLiteral("楼")));
    EXPECT_EQ(seen.tenant, "t1");
    EXPECT_EQ(seen.category, "0102");
    EXPECT_EQ(seen.version, "v2");
    EXPECT_EQ(seen.floor, 0);
    EXPECT_EQ(seen.under, 250.5);
    EXPECT_EQ(seen.above, -250.5);
    EXPECT_EQ(seen.area2, 120.5);
    EXPECT_EQ(seen.area3, 0);
    EXPECT_EQ(seen.area9, 0);
    EXPECT_EQ(seen.saveMode, 1); // no "autosave"

    // The facts reader alone: an "ID" of the wrong type reads as 0, a number area as its text.
    TKMXProjectFacts facts;
    facts.Read(obj(R"({"floorarea":" 12.5 ","floor":[{"ID":"4","area":7},{"ID":5,"area":"3"}]})"));
    EXPECT_EQ(facts.FloorArea, 12.5);
    EXPECT_EQ(facts.Floors->Count(), 2);
    EXPECT_EQ(facts.AreaOfFloor(5), 3);
    EXPECT_EQ(facts.AreaOfFloor(0), 7);
    EXPECT_THROW(facts.Read(obj(R"({"floor":[{"ID":1,"area":"1"},{"ID":1,"area":"2"}]})")), EVastoError);
}

TEST_F(ExtractorTasks, SaveModeFollowsAutosave)
{
    auto window = receiver();
    int mode = 0;
    KMXPipeline().RebarIndexCalculation = [&](IExtractorTask *t, TKRBFileManager *, IKTBModel *) { mode = t->SaveMode(); };
    registerTask("save", "KRB", *window);
    ASSERT_TRUE(start(R"({"projid":"save","autosave":true})"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(mode, 2);
    registerTask("save", "KRB", *window);
    ASSERT_TRUE(start(R"({"projid":"save","autosave":"yes"})"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(mode, 1);
}

TEST_F(ExtractorTasks, AWindowThatNeverAnswersDoesNotHoldTheTask)
{
    auto window = receiver();
    kmxreports::SetSendTimeout(100);
    registerTask("hang", "KRB", *window);
    ASSERT_TRUE(start(R"({"projid":"hang"})"));
    // This thread runs no events: the window never answers. The reports time out and the task ends.
    EXPECT_TRUE(kmxtasks::WaitForThreads(ktest::kEventWaitMs));
    EXPECT_FALSE(kmxtasks::Find("hang"));
    // The reports that timed out wait in the window's queue: they are taken before it goes.
    EXPECT_TRUE(ktest::afterPostedEvents());
}

// The end of a session waits so for the tasks it cancelled: the wait ends once the project's last
// thread has left, and only then; another project's thread does not hold it.
TEST_F(ExtractorTasks, WaitTaskHoldsTheCallerUntilTheProjectsThreadsHaveEnded)
{
    auto window = receiver();
    registerTask("held", "KRB", *window, false);
    registerTask("other", "KRB", *window, false);
    QSemaphore heldGoesOn;
    QSemaphore otherGoesOn;
    TScriptWork::Launch("held", [&heldGoesOn](TKMXWork &) { heldGoesOn.acquire(); });
    TScriptWork::Launch("other", [&otherGoesOn](TKMXWork &) { otherGoesOn.acquire(); });
    EXPECT_FALSE(kmxexports::WaitTask("held", 0));
    EXPECT_FALSE(kmxexports::WaitTask("HELD", 0));
    EXPECT_TRUE(kmxexports::WaitTask("never-started", 0));

    // The waiter on a thread of its own: this one lets the held thread go.
    std::atomic<bool> waited{false};
    std::atomic<int> threadsAtTheEnd{-1};
    std::thread waiter([&] {
        waited = kmxexports::WaitTask("held", 60000);
        threadsAtTheEnd = kmxtasks::ThreadCount();
    });
    heldGoesOn.release();
    waiter.join();
    EXPECT_TRUE(waited);
    // The other project's thread alone was left when the wait ended.
    EXPECT_EQ(threadsAtTheEnd, 1);
    EXPECT_TRUE(kmxexports::WaitTask("held", 0));
    otherGoesOn.release();
    ASSERT_TRUE(waitIdle());
}

namespace {
// Released as the end of the library is called.
QSemaphore g_endCalled;
std::atomic<bool> g_lastStepsDone{false};
} // namespace

// The program unloads the library once UnInitilizeData has returned: by then no task thread runs
// its code, not even its last steps after it has left the thread list (here the destructor of a
// thread-local object, which goes on only once the end has been called).
TEST_F(ExtractorTasks, UnInitilizeDataReturnsOnlyOnceEveryThreadHasEnded)
{
    struct LastSteps {
        ~LastSteps()
        {
            g_endCalled.acquire();
            g_lastStepsDone = true;
        }
    };
    auto window = receiver();
    registerTask("last-steps", "KRB", *window, false);
    g_lastStepsDone = false;
    TScriptWork::Launch("last-steps", [](TKMXWork &) {
        static thread_local LastSteps steps;
        (void)steps;
    });
    ASSERT_TRUE(waitIdle());
    g_endCalled.release();
    kmxexports::UnInitilizeData();
    EXPECT_TRUE(g_lastStepsDone);
}

// A start on another thread while the library shuts down is either refused or joined before the
// shutdown returns: no thread of it runs on once the storage is freed.
TEST_F(ExtractorTasks, AStartRacingTheShutdownIsRefusedOrJoinedBeforeItReturns)
{
    struct Alive {
        explicit Alive(std::atomic<int> &count) : count(count) { ++count; }
        ~Alive() { --count; }
        std::atomic<int> &count;
    };
    static std::atomic<int> alive{0};
    auto window = receiver();
    for (int round = 0; round < 300; ++round) {
        kmxexports::InitializeData();
        registerTask("racing", "KRB", *window, false);
        std::atomic<bool> launching{false};
        std::thread starter([&] {
            launching = true;
            try {
                TScriptWork::Launch("racing", [](TKMXWork &) {
                    // Ends with the thread itself, after every step of the library's; the
                    // steps in between take a while, as an extraction's do.
                    static thread_local Alive mark(alive);
                    (void)mark;
                    for (volatile int step = 0; step < 1000000; step = step + 1) {
                    }
                });
            } catch (const EVastoError &) {
                // Refused: the shutdown came first.
            }
        });
        // The shutdown begins while the start is under way.
        while (!launching.load()) {
        }
        kmxexports::UnInitilizeData();
        starter.join();
        // A start that came after the flag was refused; one before it was joined whole.
        ASSERT_EQ(alive.load(), 0) << "round " << round;
    }
    kmxexports::InitializeData();
}

namespace {
// What a task thread blocked in a step reads once it goes on, after the end of the library.
struct BlockedStep {
    QSemaphore inStep;
    QSemaphore goOn;
    QByteArray serverUrl;
    QStringList files;
    std::atomic<int> doneAt{0};
};

const QByteArray kKeptUrl = "http://127.0.0.1:9/kept/";

// A thread of the project that takes the storage and its state, then waits inside its step until
// the test lets it go on; it reads both again and marks its place in order.
void launchBlocked(const QByteArray &id, BlockedStep &step, std::atomic<int> &order)
{
    TScriptWork::Launch(id, [&step, &order](TKMXWork &work) {
        TKMXDataStorage *storage = TKMXDataStorage::Instance();
        const TTaskInfoPtr task = work.Task();
        step.inStep.release();
        step.goOn.acquire();
        step.serverUrl = storage->ServerUrl();
        step.files = task->Files();
        step.doneAt = ++order;
    });
}
} // namespace

// A thread inside a step that does not end (a long computation, an adapter call that blocks) does
// not hold the end of the library, nor the host's exit behind it: the end returns after its wait
// with the thread let go, and what the thread still uses stays (its state, the storage).
TEST_F(ExtractorTasks, TheEndLetsGoAThreadBlockedInAStepAndKeepsWhatItUses)
{
    auto window = receiver();
    registerTask("blocked", "KRB", *window);
    TKMXDataStorage::Instance()->SetServerUrl(kKeptUrl);
    BlockedStep step;
    std::atomic<int> order{0};
    launchBlocked("blocked", step, order);
    ASSERT_TRUE(step.inStep.tryAcquire(1, ktest::kEventWaitMs));
    kmxtasks::SetThreadEndWait(0);
    QSemaphore ended;
    std::atomic<bool> allEnded{true};
    std::thread ender([&] {
        allEnded = kmxtasks::Shutdown();
        ended.release();
    });
    // The thread cannot leave its step before the test lets it: the end returned beside it.
    EXPECT_TRUE(ended.tryAcquire(1, ktest::kEventWaitMs));
    EXPECT_EQ(step.doneAt.load(), 0);
    step.goOn.release();
    ender.join();
    EXPECT_FALSE(allEnded);
    EXPECT_TRUE(kmxtasks::WaitForThreads(ktest::kEventWaitMs));
    // The storage the thread held was not freed under it: it still has the address set before.
    EXPECT_EQ(step.serverUrl, kKeptUrl);
    EXPECT_EQ(TKMXDataStorage::Instance()->ServerUrl(), kKeptUrl);
    EXPECT_EQ(step.files, QStringList({fixture("project.KRB")}));
    // Once the thread has gone, the next end frees the storage.
    EXPECT_TRUE(kmxtasks::Shutdown());
    EXPECT_TRUE(TKMXDataStorage::Instance()->ServerUrl().isEmpty());
    kmxexports::InitializeData();
}

// Two ends of the library at once: the second neither takes the threads nor frees anything while
// the first still waits for them; both return only once the thread has ended.
TEST_F(ExtractorTasks, TwoEndsAtOnceBothReturnOnlyOnceTheThreadHasEnded)
{
    auto window = receiver();
    registerTask("twice", "KRB", *window);
    TKMXDataStorage::Instance()->SetServerUrl(kKeptUrl);
    BlockedStep step;
    std::atomic<int> order{0};
    launchBlocked("twice", step, order);
    ASSERT_TRUE(step.inStep.tryAcquire(1, ktest::kEventWaitMs));
    kmxtasks::SetThreadEndWait(ktest::kEventWaitMs);
    QSemaphore ended;
    std::atomic<int> endedAt[2] = {{0}, {0}};
    std::atomic<bool> allEnded[2] = {{false}, {false}};
    const auto end = [&](int which) {
        allEnded[which] = kmxtasks::Shutdown();
        endedAt[which] = ++order;
        ended.release();
    };
    std::thread first(end, 0);
    const bool firstUnderWay = KMXReportReceiver::spinUntil([] { return kmxtasks::ShutdownCalls() == 1; });
    std::thread second(end, 1);
    const bool bothUnderWay = KMXReportReceiver::spinUntil([] { return kmxtasks::ShutdownCalls() == 2; });
    EXPECT_TRUE(firstUnderWay);
    EXPECT_TRUE(bothUnderWay);
    step.goOn.release();
    EXPECT_TRUE(ended.tryAcquire(2, ktest::kEventWaitMs));
    first.join();
    second.join();
    EXPECT_GT(endedAt[0].load(), step.doneAt.load());
    EXPECT_GT(endedAt[1].load(), step.doneAt.load());
    EXPECT_TRUE(allEnded[0]);
    EXPECT_TRUE(allEnded[1]);
    EXPECT_EQ(step.serverUrl, kKeptUrl);
    EXPECT_EQ(step.files, QStringList({fixture("project.KRB")}));
    EXPECT_EQ(kmxtasks::ThreadCount(), 0);
    EXPECT_EQ(kmxtasks::ShutdownCalls(), 0);
    kmxexports::InitializeData();
}

TEST_F(ExtractorTasks, ASecondThreadKeepsTheSharedStateAlive)
{
    // Steps that do nothing: the extraction ends at once, with a report of success.
    KMXPipeline() = TKMXPipeline();
    auto window = receiver();
    bool paused = false;
    window->setOnReport([&](const KMXReport &r) {
        if (r.code == TaskMsgProgress && !paused) {
            paused = true;
            kmxexports::PauseWork("shared");
        }
    });
    ASSERT_TRUE(check(*window, "shared", "KRB", fixture("project.KRB")));
    ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return paused; }));
    // The extraction of the same project ends while the check is held; the state outlives it.
    ASSERT_TRUE(start(R"({"projid":"shared"})"));
    ASSERT_TRUE(KMXReportReceiver::spinUntil([] { return kmxtasks::ThreadCount() == 1; }));
    EXPECT_EQ(window->finals(), QList<int>({TaskMsgFinished}));
    EXPECT_TRUE(kmxtasks::Find("shared"));
    kmxexports::ResumeWork("shared");
    ASSERT_TRUE(window->waitFor(TaskMsgCheckData));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(window->reports().last().json.value("floor").toArray().size(), 2);
    // The check ended last and succeeded: the state waits for the extraction.
    EXPECT_TRUE(kmxtasks::Find("shared"));
}

} // namespace kmxtasks_test

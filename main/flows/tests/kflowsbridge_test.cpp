// The bridge over the real extraction library of the build: project checks of the generated
// packages, reports through a window of this process that acts as the main program's message
// filter, cancelling with and without a live task.
#include "flows/kextractorbridge.h"
#include "kflowstestapp.h"
#include "kmxreportreceiver.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kflowsbridge_test {

namespace {

QLibrary *library()
{
    static loadExtractorDll *loader = [] {
        kflowstest::ensureApp();
        auto *l = new loadExtractorDll;
        if (QLibrary *lib = l->extractorHandle()) {
            if (auto init = reinterpret_cast<void (*)()>(lib->resolve("InitializeData")))
                init();
        }
        return l;
    }();
    return loader->extractorHandle();
}

// One job as the opener runs it: the bridge on a thread of its own, registered by uuid, its
// cancel message quitting the thread.
struct Job {
    QThread thread;
    KOpenExtractorFile *bridge;
    int cancelMessages = 0;

    Job(const QString &uuid, const QString &kind, const QString &path)
        : bridge(new KOpenExtractorFile(library(), path, uuid, kind))
    {
        g_hashExtractorFile.insert(uuid, bridge);
        bridge->moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, bridge,
                         kind == QLatin1String("KRB") ? &KOpenExtractorFile::slot_openKRBFile
                                                      : &KOpenExtractorFile::slot_openKVQFile);
        QObject::connect(bridge, &KOpenExtractorFile::sig_cancelExtractorThreadMsg, &thread, [this] {
            ++cancelMessages;
            thread.quit();
        });
        thread.start();
    }
    ~Job()
    {
        thread.quit();
        thread.wait();
        g_hashExtractorFile.remove(bridge->uuid());
        delete bridge;
    }
    void call(const char *slot, const QString &a)
    {
        QMetaObject::invokeMethod(bridge, slot, Qt::QueuedConnection, Q_ARG(QString, a));
    }
};

// The receiving window with the message filter's part that ends jobs: an error, a cancel or an
// end makes the job's bridge send its cancel message.
struct Filter : KMXReportReceiver {
    explicit Filter(const QString &title) : KMXReportReceiver(title)
    {
        setOnReport([](const KMXReport &r) {
            if (r.code != 5213 && r.code != 5216 && r.code != 5217)
                return;
            if (KOpenExtractorFile *b = g_hashExtractorFile.value(r.json.value(QStringLiteral("projid")).toString()))
                Q_EMIT b->sig_cancelExtractorThreadMsg(b->uuid());
        });
    }
};

QString fixture(const char *name) { return QStringLiteral(KMX_EXTRACTOR_FIXTURES "/") + QLatin1String(name); }

} // namespace

TEST(FlowsBridgeExtractor, ARebarCheckBringsItsFloorsAndCancelEndsTheThread)
{
    ASSERT_TRUE(library()) << qPrintable(kflowstest::logText());
    g_strReceiveMsgWindowName = QStringLiteral("FlowsBridge-%1").arg(QCoreApplication::applicationPid());
    Filter window(g_strReceiveMsgWindowName);
    ASSERT_TRUE(window.isRegistered());

    Job job(QStringLiteral("flows-krb-1"), QStringLiteral("KRB"), fixture("project.KRB"));
    ASSERT_TRUE(window.waitFor(5215));
    EXPECT_EQ(window.reports().last().json.value(QStringLiteral("projid")).toString(), QStringLiteral("flows-krb-1"));
    EXPECT_TRUE(job.thread.isRunning());

    window.clear();
    job.call("slot_cancelExtractorThread", QStringLiteral("flows-krb-1"));
    ASSERT_TRUE(window.waitFor(5216));
    ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return job.thread.isFinished(); }));
    EXPECT_GE(job.cancelMessages, 1);
}

TEST(FlowsBridgeExtractor, CancelAfterTheTaskEndedStillEndsTheThread)
{
    ASSERT_TRUE(library());
    g_strReceiveMsgWindowName = QStringLiteral("FlowsBridgeEnded-%1").arg(QCoreApplication::applicationPid());
    KMXReportReceiver window(g_strReceiveMsgWindowName); // records only: nothing ends the job
    Job job(QStringLiteral("flows-krb-2"), QStringLiteral("KRB"), fixture("project.KRB"));
    ASSERT_TRUE(window.waitFor(5215));
    // The check data count among the final reports: forget them, so the wait below sees the
    // extraction's own end.
    window.clear();
    QMetaObject::invokeMethod(job.bridge, "slot_StartExtractKRBFile", Qt::QueuedConnection,
                              Q_ARG(QString, QStringLiteral("flows-krb-2")),
                              Q_ARG(QString, QStringLiteral(R"({"projid":"flows-krb-2","categorycode":"01","tenantid":"t","autosave":true})")));
    // The task ends with its final report (without a service for the index definitions, an error).
    ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return !window.finals().isEmpty(); }));
    KMXReportReceiver::spin(100); // no time bound: shows that the end of the task does not end the job
    ASSERT_TRUE(job.thread.isRunning());

    // The library has forgotten the task: pausing and cancelling reach it and it answers nothing.
    window.clear();
    job.call("slot_pauseExtractorThread", QStringLiteral("flows-krb-2"));
    job.call("slot_cancelExtractorThread", QStringLiteral("flows-krb-2"));
    ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return job.thread.isFinished(); }));
    KMXReportReceiver::spin(100); // no time bound: shows that the forgotten task reports nothing
    EXPECT_EQ(window.count(5216), 0);
    EXPECT_EQ(job.cancelMessages, 1);
}

TEST(FlowsBridgeExtractor, AProgramStartedByTheRebarProgramReportsToTheRebarTitle)
{
    ASSERT_TRUE(library());
    g_strReceiveMsgWindowName = QStringLiteral("FlowsBridgeTitle-%1").arg(QCoreApplication::applicationPid());
    KMXReportReceiver normal(g_strReceiveMsgWindowName);
    Filter rebar(kflows::rebarFlowTitle());
    ASSERT_TRUE(rebar.isRegistered());
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("KRB");
    {
        Job job(QStringLiteral("flows-kvq-1"), QStringLiteral("KVQ"), fixture("project.KVQ9"));
        const bool arrived = rebar.waitFor(5215);
        g_pFromOtherAppArg->m_strAppType.clear();
        ASSERT_TRUE(arrived);
        EXPECT_EQ(rebar.reports().last().json.value(QStringLiteral("projid")).toString(), QStringLiteral("flows-kvq-1"));
        EXPECT_TRUE(normal.reports().isEmpty());
        job.call("slot_cancelExtractorThread", QStringLiteral("flows-kvq-1"));
        ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return job.thread.isFinished(); }));
    }
    EXPECT_EQ(KOpenExtractorFile::reportWindowTitle(), g_strReceiveMsgWindowName);
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("KVQ");
    EXPECT_EQ(KOpenExtractorFile::reportWindowTitle(), kflows::civilFlowTitle());
    g_pFromOtherAppArg->m_strAppType.clear();
}

TEST(FlowsBridgeExtractor, WithoutTheLibraryChecksAndStartsReportError99AndCancelStillEnds)
{
    kflowstest::ensureApp();
    loadExtractorDll missing;
    EXPECT_FALSE(missing.load(QStringLiteral("NoSuchExtractor.dll")));
    EXPECT_TRUE(kflowstest::logText().contains(QStringLiteral("LoadLibraryA-Error")));

    KOpenExtractorFile bridge(nullptr, fixture("project.KVQ9"), QStringLiteral("flows-none"), QStringLiteral("KVQ"));
    QSignalSpy errors(g_pNoticeBoard, &NoticeBoard::sig_popExtractorError);
    QSignalSpy cancels(&bridge, &KOpenExtractorFile::sig_cancelExtractorThreadMsg);
    bridge.slot_openKVQFile();
    bridge.slot_StartExtractKVQFile(QStringLiteral("flows-none"), QStringLiteral("{}"));
    bridge.slot_pauseExtractorThread(QStringLiteral("flows-none"));
    ASSERT_EQ(errors.count(), 2);
    EXPECT_EQ(errors.at(0), (QVariantList{QStringLiteral("flows-none"), 99}));
    bridge.slot_cancelExtractorThread(QString()); // no job named: nothing
    EXPECT_EQ(cancels.count(), 0);
    bridge.slot_cancelExtractorThread(QStringLiteral("flows-none"));
    EXPECT_EQ(cancels.count(), 1);

    KOpenExtractorFile nameless(nullptr, fixture("project.KVQ9"), QString(), QStringLiteral("KVQ"));
    nameless.slot_openKVQFile();
    EXPECT_EQ(errors.count(), 2);
}

} // namespace kflowsbridge_test

// The job opener driven as a user drives it: file dialogs answered by choosing files and
// accepting, jobs on their threads, the quit held until every job was told to quit. Civil-works
// and rebar jobs run the real bridge (here with the extraction library missing), comparison jobs
// the pricing library's file jobs against the stand-in; pricing and analysis bookkeeping cases run
// workers that carry the wired names.
#include "flows/kextractorbridge.h"
#include "kflowstestapp.h"
#include "kflowstestworkers.h"
#include "flows/kopenprojfile.h"
#include "kmxreportreceiver.h"
#include "kuserinput.h"
#include "kshellwindows.h"
#include "kwebservicestandin.h"
#include "widgets/kmxbrokennetwidget.h"
#include "shell/readconfigfile.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "noticeboard/noticeboard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPointer>
#include <QRect>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>
#include <unistd.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kflowsopener_test {

namespace {

QString fixture(const char *name) { return QStringLiteral(KMX_EXTRACTOR_FIXTURES "/") + QLatin1String(name); }

bool spinUntil(const std::function<bool()> &done) { return KMXReportReceiver::spinUntil(done, ktest::kEventWaitMs); }

// The names the open dialog lists, read from its view.
QStringList listedNames(QFileDialog *dialog)
{
    QStringList names;
    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view || !view->model())
        return names;
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < view->model()->rowCount(root); ++r)
        names << view->model()->index(r, 0, root).data().toString();
    return names;
}

// Answers the next file dialog: once it lists every name, chooses them and accepts; with no
// names it cancels. A dialog that never lists them is cancelled after a few seconds.
struct DialogAnswer {
    QStringList listed;
    QString caption;
    QRect frame; // where the dialog stood
    bool answered = false;

    explicit DialogAnswer(const QStringList &names)
    {
        auto *timer = new QTimer;
        auto tries = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [this, timer, names, tries] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            listed = listedNames(dialog);
            caption = dialog->windowTitle();
            frame = dialog->frameGeometry();
            bool all = true;
            for (const QString &n : names)
                all = all && listed.contains(n);
            if (!names.isEmpty() && !all && ++*tries < 200)
                return;
            timer->stop();
            timer->deleteLater();
            answered = true;
            if (names.isEmpty() || !all) {
                dialog->reject();
                return;
            }
            ktest::acceptFiles(dialog, names);
        });
        timer->start(20);
    }
};

// Every job the test left behind is told to quit and deleted.
void clearJobs(KOpenProjFile &opener)
{
    for (const QString &id : g_mapThread.keys()) {
        if (QThread *t = g_mapThread.value(id))
            t->quit();
        g_lstDelThreadID.appendIfAbsent(id);
    }
    spinUntil([] {
        for (QThread *t : g_mapThread.values())
            if (t && !t->isFinished())
                return false;
        return true;
    });
    opener.deleteFinishedJobs();
    opener.deleteFinishedComparisons();
    g_lstDelThreadID.clear();
}

struct Opener {
    KOpenProjFile *opener;
    Opener()
    {
        kflowstest::ensureApp();
        g_strExtractorDllName = QStringLiteral("NoSuchExtractor.dll");
        opener = new KOpenProjFile;
        g_strExtractorDllName = QStringLiteral("MetricExtractor.dll");
    }
    ~Opener()
    {
        clearJobs(*opener);
        delete opener;
        kflows::setPricingWorkerMaker({});
        kflows::setCompareWorkerMaker({});
        kflows::setAnalysisMaker({});
    }
    KOpenProjFile *operator->() { return opener; }
};

void usePricingWorkers(QList<QPointer<KFlowsTestPricingWorker>> *made = nullptr)
{
    kflows::setPricingWorkerMaker([made](const QStringList &files) {
        auto *w = new KFlowsTestPricingWorker(setCommonUuid(), files);
        if (made)
            made->append(w);
        return kflows::JobWorker{w, w->m_uuid};
    });
}

} // namespace

TEST(FlowsOpener, QuittingWithNoJobRemovesThisProcessWorkFolderAndEndsTheProgram)
{
    Opener opener;
    const QString work = kglobal::kmxCalculateDir();
    QFile file(work + QStringLiteral("left.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A live neighbour's folder beside ours: its jobs are not ours to delete.
    QDir root(work + QStringLiteral(".."));
    const QString neighbour = root.absoluteFilePath(QString::number(getppid()));
    const bool made = QDir().mkpath(neighbour);

    QSignalSpy quits(g_pNoticeBoard, &NoticeBoard::sig_finalQuitApp);
    EXPECT_FALSE(opener->allJobsMarkedForDeletion());
    Q_EMIT g_pNoticeBoard->sig_quitApp();
    EXPECT_TRUE(opener->isQuitRequested());
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("left.txt")));
    if (made) {
        EXPECT_TRUE(QDir(neighbour).exists());
        QDir(neighbour).removeRecursively();
    }
    EXPECT_EQ(quits.count(), 1);
    // Once sent, a second request sends nothing more.
    Q_EMIT g_pNoticeBoard->sig_quitApp();
    EXPECT_EQ(quits.count(), 1);
}

TEST(FlowsOpener, WithTwoJobsTheFinalQuitComesOnlyAfterTheSecondIsToldToQuit)
{
    Opener opener;
    QSignalSpy opened(g_pNoticeBoard, &NoticeBoard::sig_openKVQFileOk);
    // The errors come from the jobs' threads; they are counted on this one.
    QObject here;
    QList<int> unreachable;
    QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_popExtractorError, &here,
                     [&](const QString &, int code) { unreachable << code; });
    QSignalSpy quits(g_pNoticeBoard, &NoticeBoard::sig_finalQuitApp);

    // The library is missing: each job still opens, registers and reports 99 from its thread.
    opener->openKVQFile(fixture("project.KVQ9"));
    opener->openKRBFile(fixture("project.KRB"));
    opener->openKVQFile(QString());
    ASSERT_EQ(opened.count(), 1);
    ASSERT_EQ(g_mapThread.count(), 2);
    const QString first = opened.at(0).at(0).toString();
    ASSERT_TRUE(g_hashExtractorFile.contains(first));
    EXPECT_EQ(g_hashExtractorFile.value(first)->kind(), QStringLiteral("KVQ"));
    ASSERT_TRUE(spinUntil([&] { return unreachable.count() == 2; }));
    EXPECT_EQ(unreachable.at(0), 99);
    QString second;
    for (const QString &id : g_mapThread.keys())
        if (id != first)
            second = id;

    Q_EMIT g_pNoticeBoard->sig_quit(first);
    Q_EMIT g_pNoticeBoard->sig_quitApp();
    Q_EMIT g_pNoticeBoard->sig_quit(QStringLiteral("no-such-job"));
    EXPECT_EQ(quits.count(), 0);
    Q_EMIT g_pNoticeBoard->sig_quit(second);
    EXPECT_EQ(quits.count(), 1);
    Q_EMIT g_pNoticeBoard->sig_quit(second); // all marked: nothing more
    EXPECT_EQ(quits.count(), 1);

    ASSERT_TRUE(spinUntil([&] { return g_mapThread.value(first)->isFinished() && g_mapThread.value(second)->isFinished(); }));
    QPointer<KOpenExtractorFile> bridge = g_hashExtractorFile.value(first);
    opener->deleteFinishedJobs();
    EXPECT_TRUE(g_mapThread.isEmpty());
    EXPECT_TRUE(g_lstDelThreadID.isEmpty());
    EXPECT_TRUE(g_hashExtractorFile.isEmpty());
    EXPECT_TRUE(bridge.isNull());
}

TEST(FlowsOpener, ACancelOfAnExtractionJobEndsItsThreadThroughTheOpener)
{
    Opener opener;
    QSignalSpy opened(g_pNoticeBoard, &NoticeBoard::sig_openKRBFileOk);
    opener->openKRBFile(fixture("project.KRB"));
    ASSERT_EQ(opened.count(), 1);
    const QString uuid = opened.at(0).at(0).toString();
    QMetaObject::invokeMethod(g_hashExtractorFile.value(uuid), "slot_cancelExtractorThread", Qt::QueuedConnection,
                              Q_ARG(QString, uuid));
    ASSERT_TRUE(spinUntil([&] { return g_mapThread.value(uuid)->isFinished(); }));
    EXPECT_TRUE(g_lstDelThreadID.contains(uuid));
}

TEST(FlowsOpener, AHandedOverPricingFileOpenedTwiceGivesOneJob)
{
    Opener opener;
    QList<QPointer<KFlowsTestPricingWorker>> made;
    usePricingWorkers(&made);
    QSignalSpy opened(g_pNoticeBoard, &NoticeBoard::sig_openKCE5FileOk);
    QSignalSpy fileData(g_pNoticeBoard, &NoticeBoard::sig_getFileDataOK);
    const QString path = QStringLiteral("/data/a.KCE5");
    opener->openKCE5File(path);
    opener->openKCE5File(path);
    opener->openKCE5File(QString());
    ASSERT_EQ(opened.count(), 1);
    ASSERT_EQ(made.size(), 1);
    const QString uuid = opened.at(0).at(0).toString();
    EXPECT_EQ(g_mapCurKCE5FileNames.value(uuid), path);
    EXPECT_EQ(g_mapThread.count(), 1);
    ASSERT_TRUE(spinUntil([&] { return fileData.count() == 1; }));
    EXPECT_EQ(fileData.at(0).at(0).toString(), uuid);

    // The worker's errors come out of the opener unchanged.
    QSignalSpy errors(opener.opener, &KOpenProjFile::sig_popOpenKCE5FileError);
    Q_EMIT made.first()->sig_error(uuid, QStringLiteral("a.KCE5"), 1);
    ASSERT_TRUE(spinUntil([&] { return errors.count() == 1; }));
    EXPECT_EQ(errors.at(0), (QVariantList{uuid, QStringLiteral("a.KCE5"), 1}));

    // Once its job is deleted, the same file opens again.
    Q_EMIT made.first()->sig_quit(uuid);
    ASSERT_TRUE(spinUntil([&] { return g_lstDelThreadID.contains(uuid) && g_mapThread.value(uuid)->isFinished(); }));
    opener->openKCE5File(path);
    EXPECT_EQ(opened.count(), 2);
    EXPECT_TRUE(made.first().isNull());
    EXPECT_FALSE(g_mapCurKCE5FileNames.contains(uuid));
}

TEST(FlowsOpener, ThePricingDialogListsSuffixesInAnyCaseAndOpensOneJobForAllFiles)
{
    Opener opener;
    QList<QPointer<KFlowsTestPricingWorker>> made;
    usePricingWorkers(&made);
    QTemporaryDir dir;
    for (const char *n : {"upper.KCE5", "lower.kce5", "notes.txt"}) {
        QFile f(dir.filePath(QLatin1String(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    kflows::setStoredFolder(0, dir.path());
    QSignalSpy opened(g_pNoticeBoard, &NoticeBoard::sig_openKCE5FileOk);

    // Cancelled: nothing opens, no map changes. The dialog stood in the middle of the window the
    // user asked from, not of the screen.
    {
        QWidget asker;
        asker.setGeometry(10, 10, 780, 560);
        asker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&asker, ktest::kEventWaitMs));
        QApplication::setActiveWindow(&asker);
        DialogAnswer cancel({});
        opener->slot_openKCE5File();
        EXPECT_TRUE(cancel.answered);
        EXPECT_EQ(cancel.caption, QStringLiteral("打开KCE文件"));
        EXPECT_EQ(opened.count(), 0);
        EXPECT_TRUE(g_mapThread.isEmpty());
        // By hand: the dialog's frame (760 x 460 and its edges) halfway into the asker's frame.
        const QRect frame = asker.frameGeometry();
        EXPECT_EQ(cancel.frame.size(), QSize(760, 460) + frame.size() - asker.size());
        EXPECT_EQ(cancel.frame.topLeft(), frame.topLeft() + QPoint((frame.width() - cancel.frame.width()) / 2,
                                                                   (frame.height() - cancel.frame.height()) / 2));
    }

    DialogAnswer answer({QStringLiteral("upper.KCE5"), QStringLiteral("lower.kce5")});
    opener->slot_openKCE5File();
    ASSERT_TRUE(answer.answered);
    EXPECT_FALSE(answer.listed.contains(QStringLiteral("notes.txt")));
    ASSERT_EQ(opened.count(), 1);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first()->m_files.size(), 2);
    // A dialog job is not a handed-over file.
    EXPECT_TRUE(g_mapCurKCE5FileNames.isEmpty());
    EXPECT_EQ(kflows::storedFolder(0), QDir(dir.path()).absolutePath());
}

// The same files chosen again while their window is open: no second job or window; the open one
// comes forward and a box over it says so. Other files open a job of their own.
TEST(NothingCutOrOverlapping, TheSameFilesChosenAgainBringTheirPricingWindowForward)
{
    Opener opener;
    QList<QPointer<KFlowsTestPricingWorker>> made;
    usePricingWorkers(&made);
    QTemporaryDir dir;
    for (const char *n : {"a.KCE5", "b.KCE5"}) {
        QFile f(dir.filePath(QLatin1String(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    kflows::setStoredFolder(0, dir.path());
    // The shell shows a job's window as the job opens; a stand-in does here.
    QWidget window;
    QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_openKCE5FileOk, &window, [&window](const QString &uuid) {
        if (window.property(kflows::kPricingJobProperty).isNull()) {
            window.setProperty(kflows::kPricingJobProperty, uuid);
            window.show();
        }
    });
    QStringList boxes;
    kshell::setModalAnswerer([&boxes](QWidget *shown) {
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(shown))
            boxes << box->m_markLabel->text() + QLatin1Char('|') + box->m_secondLabel->text();
        return 0;
    });
    QSignalSpy opened(g_pNoticeBoard, &NoticeBoard::sig_openKCE5FileOk);
    QSignalSpy read(g_pNoticeBoard, &NoticeBoard::sig_getFileDataOK);
    {
        DialogAnswer answer({QStringLiteral("a.KCE5")});
        opener->slot_openKCE5File();
        ASSERT_TRUE(answer.answered);
    }
    ASSERT_EQ(opened.count(), 1);
    ASSERT_TRUE(window.isVisible());
    {
        DialogAnswer again({QStringLiteral("a.KCE5")});
        opener->slot_openKCE5File();
        ASSERT_TRUE(again.answered);
    }
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(made.size(), 1);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("所选的文件已在计价指标中打开|a.KCE5")});
    {
        DialogAnswer other({QStringLiteral("b.KCE5")});
        opener->slot_openKCE5File();
        ASSERT_TRUE(other.answered);
    }
    EXPECT_EQ(opened.count(), 2);
    EXPECT_EQ(boxes.size(), 1);
    // Once the window is closed, the files open again.
    window.hide();
    {
        DialogAnswer after({QStringLiteral("a.KCE5")});
        opener->slot_openKCE5File();
        ASSERT_TRUE(after.answered);
    }
    EXPECT_EQ(opened.count(), 3);
    kshell::setModalAnswerer({});
    // Each job's first report is in before the test ends: none reaches the next test.
    EXPECT_TRUE(spinUntil([&] { return read.count() == opened.count(); }));
}

TEST(FlowsOpener, ThreeFilesInTheComparisonDialogGiveOneWindowWithThreeThreads)
{
    Opener opener;
    // The pricing library's comparison jobs read the files against the stand-in.
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const QString previousUrl = g_strServerUrl;
    g_strServerUrl = standin.productUrl();
    QTemporaryDir dir;
    const QStringList names{QStringLiteral("a.KCE5"), QStringLiteral("b.kce5"), QStringLiteral("c.KCE5")};
    for (const QString &n : names)
        ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), dir.filePath(n)));
    ReadConfigFile::getInstance()->setKCEPath(dir.path());
    QSignalSpy firsts(g_pNoticeBoard, &NoticeBoard::sig_openCompareFileOk);
    QSignalSpy others(g_pNoticeBoard, &NoticeBoard::sig_startCompareSingleFileOk);
    QSignalSpy queried(g_pNoticeBoard, &NoticeBoard::sig_getCompareQueryDataOK);
    QSignalSpy errors(g_pNoticeBoard, &NoticeBoard::sig_popOpenCompareFileError);
    QSignalSpy running(g_pNoticeBoard, &NoticeBoard::sig_isRunningTread);

    DialogAnswer answer(names);
    opener->slot_openCompareFile();
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(answer.caption, QStringLiteral("请选择相同分类的多个清单单项工程文件进行对比"));
    ASSERT_EQ(firsts.count(), 1);
    ASSERT_EQ(others.count(), 2);
    const QString window = firsts.at(0).at(0).toString();
    EXPECT_EQ(firsts.at(0).at(3).toInt(), 3);
    QSet<QString> threadIds{firsts.at(0).at(1).toString()};
    for (const QList<QVariant> &o : others) {
        EXPECT_EQ(o.at(0).toString(), window);
        threadIds << o.at(1).toString();
    }
    EXPECT_EQ(threadIds.size(), 3);
    EXPECT_EQ(g_mapThread.keys(), QList<QString>{window});
    const QHash<QString, QThread *> threads = g_mapCompareThread.value(window);
    ASSERT_EQ(threads.size(), 3);
    EXPECT_EQ(g_mapThread.value(window), threads.value(firsts.at(0).at(1).toString()));
    EXPECT_EQ(QSet<QString>(threads.keyBegin(), threads.keyEnd()), threadIds);

    // Each job reads its file on its own thread and reports through the centre.
    ASSERT_TRUE(spinUntil([&] { return queried.count() == 3 || !errors.isEmpty(); }));
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.isEmpty() ? QString() : errors.at(0).at(3).toString());
    QSet<QString> readIds;
    for (const QList<QVariant> &q : queried) {
        EXPECT_EQ(q.at(0).toString(), window);
        readIds << q.at(1).toString();
    }
    EXPECT_EQ(readIds, threadIds);
    const KThreadDataHash *records = g_pMapCompareThreadData->value(window);
    ASSERT_TRUE(records);
    EXPECT_EQ(records->count(), 3);

    // The window's threads all end; asking whether it still runs marks it and answers false.
    for (QThread *t : threads)
        Q_EMIT g_pNoticeBoard->sig_quitCompareSingleThread(window, threads.key(t));
    ASSERT_TRUE(spinUntil([&] {
        for (QThread *t : threads)
            if (!t->isFinished())
                return false;
        return true;
    }));
    Q_EMIT g_pNoticeBoard->sig_quitCompareTabIsRunningThread(window);
    ASSERT_EQ(running.count(), 1);
    EXPECT_EQ(running.at(0), (QVariantList{window, false}));
    EXPECT_TRUE(g_lstDelThreadID.contains(window));

    // A pricing open leaves the window alone; the comparison clean-up frees it with its jobs, their
    // records and their work folders.
    QStringList folders;
    for (const QString &id : threadIds)
        folders << g_mapTempDir.value(id);
    opener->deleteFinishedJobs();
    EXPECT_TRUE(g_mapCompareThread.contains(window));
    opener->deleteFinishedComparisons();
    EXPECT_FALSE(g_mapCompareThread.contains(window));
    EXPECT_FALSE(g_mapThread.contains(window));
    EXPECT_FALSE(g_pMapCompareThreadData->contains(window));
    for (const QString &folder : folders) {
        EXPECT_FALSE(folder.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(folder)) << qPrintable(folder);
    }
    g_strServerUrl = previousUrl;
}

TEST(FlowsOpener, AnalysesArrivingWhileOneRunsWaitAndOneStartsWhenItEnds)
{
    Opener opener;
    QList<QPointer<KFlowsTestAnalysis>> started;
    kflows::setAnalysisMaker([&started](const QString &id, const QStringList &) {
        auto *a = new KFlowsTestAnalysis(id);
        started.append(a);
        return a;
    });
    opener->slot_addDataModel(QStringLiteral("t1"), {QStringLiteral("a")});
    opener->slot_addDataModel(QStringLiteral("t2"), {QStringLiteral("b")});
    opener->slot_addDataModel(QStringLiteral("t3"), {QStringLiteral("c")});
    opener->slot_addDataModel(QStringLiteral("t3"), {QStringLiteral("d")});
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(opener->runningAnalyses(), 1);
    EXPECT_EQ(opener->queuedAnalyses(), 2);

    Q_EMIT started.first()->sig_finished(QStringLiteral("t1"));
    EXPECT_EQ(started.size(), 2);
    EXPECT_EQ(opener->queuedAnalyses(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(started.first().isNull());
    Q_EMIT started.at(1)->sig_finished(started.at(1)->m_id);
    EXPECT_EQ(started.size(), 3);
    EXPECT_EQ(opener->queuedAnalyses(), 0);
    Q_EMIT started.at(2)->sig_finished(started.at(2)->m_id);
    EXPECT_EQ(opener->runningAnalyses(), 0);
}

TEST(FlowsOpener, AHandedOverCivilWorksFileOpensOnceAndTheEntryThenAsksForAFile)
{
    Opener opener;
    QSignalSpy opened(g_pNoticeBoard, &NoticeBoard::sig_openKVQFileOk);
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("KVQ");
    g_pUserInfo->m_strLoginLocation.clear();
    struct Cases {
        const char *what;
        std::function<void()> handOver;
    } cases[] = {
        // The quantity start: after the account check (answered at once without a location).
        {"checked", [&] { opener->checkAndOpenFile(fixture("project.KVQ9"), 1); }},
        // The launcher's hand-over opens its file directly and leaves nothing pending.
        {"direct", [&] { opener->openKVQFile(fixture("project.KVQ9")); }},
    };
    for (const Cases &c : cases) {
        opened.clear();
        c.handOver();
        ASSERT_EQ(opened.count(), 1) << c.what;
        EXPECT_EQ(g_hashExtractorFile.value(opened.at(0).at(0).toString())->kind(), QStringLiteral("KVQ"));
        DialogAnswer cancel({});
        opener->slot_openKVQFile();
        EXPECT_TRUE(cancel.answered) << c.what;
        EXPECT_EQ(cancel.caption, QStringLiteral("打开KVQ文件"));
        EXPECT_EQ(opened.count(), 1) << c.what;
        clearJobs(*opener.opener);
    }
    g_pFromOtherAppArg->m_strAppType.clear();
}

TEST(FlowsOpener, StoredFoldersAreTheConfigurationReadersOfTheirKind)
{
    kflowstest::ensureApp();
    ReadConfigFile *config = ReadConfigFile::getInstance();
    const struct {
        int kind;
        QString (ReadConfigFile::*read)() const;
        const char *key;
    } rows[] = {{0, &ReadConfigFile::kcePath, "SelectFile/KCEPath"},
                {1, &ReadConfigFile::kvqPath, "SelectFile/KVQPath"},
                {2, &ReadConfigFile::krbPath, "SelectFile/KRBPath"}};
    for (const auto &row : rows)
        kflows::setStoredFolder(row.kind, QStringLiteral("/data/kind%1").arg(row.kind));
    const QSettings file(g_strConfigFileName, QSettings::IniFormat);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        const QString folder = QStringLiteral("/data/kind%1").arg(row.kind);
        EXPECT_EQ((config->*row.read)(), folder);
        EXPECT_EQ(kflows::storedFolder(row.kind), folder);
        EXPECT_EQ(file.value(QLatin1String(row.key)).toString(), folder);
    }
    // A folder the reader was given elsewhere is the one the opener starts in.
    config->setKRBPath(QStringLiteral("/data/elsewhere"));
    EXPECT_EQ(kflows::storedFolder(2), QStringLiteral("/data/elsewhere"));
}

TEST(FlowsOpener, FreeingTheLibrariesRecordsTheExitEvent)
{
    Opener opener;
    QStringList events;
    kglobal::setUsageRecorder([&events](const kglobal::KUsageEvent &e) { events << e.event; });
    opener->slot_freeExtractorDll();
    kglobal::setUsageRecorder({});
    EXPECT_EQ(events, QStringList{QStringLiteral("ApplicationExit")});
}

TEST(FlowsOpener, ASecondInstanceFindsTheLibraryLockHeldAndQuits)
{
    kflowstest::ensureApp();
    // A live process of the user holding the lock, as a first instance of the program does.
    QProcess holder;
    holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(holder.waitForStarted(ktest::kEventWaitMs));
    const QString lockPath = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
                             QStringLiteral("/libMetricExtractor.so.lock");
    QByteArray contents;
    {
        QLockFile own(lockPath);
        ASSERT_TRUE(own.tryLock(0));
        QFile f(lockPath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = f.readAll().split('\n');
        ASSERT_GE(lines.size(), 3);
        lines[0] = QByteArray::number(holder.processId());
        lines[1] = "sleep";
        contents = lines.join('\n');
    }
    {
        QFile f(lockPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    QFile log(g_strLogPathFileName);
    const qint64 before = log.exists() ? log.size() : 0;

    QSignalSpy quits(g_pNoticeBoard, &NoticeBoard::sig_finalQuitApp);
    {
        KOpenProjFile second;
        ASSERT_TRUE(second.extractorLibrary());
        EXPECT_EQ(quits.count(), 1);
    }
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    log.seek(before);
    // The program log: the two lines of the refusal among the opener's own.
    EXPECT_TRUE(log.readAll().contains("GetLastError\n183\n"));
    log.close();
    if (before == 0)
        log.remove();

    // Once that process has ended its lock is stale: the next opener takes it and goes on.
    holder.kill();
    holder.waitForFinished(ktest::kEventWaitMs);
    KOpenProjFile first;
    EXPECT_EQ(quits.count(), 1);
    EXPECT_TRUE(QFile::exists(lockPath));
}

} // namespace kflowsopener_test

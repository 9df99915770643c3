/*
 * Opens project files as jobs, with a QThread and a worker object for each file or selection, and
 * ends them singly, with the program or with the session. An open request passes the account check
 * and the reference data before continueOpen picks the dialog or the handed-over file. Shared maps
 * keyed by job or window id hold the threads; ending a job quits its thread and marks the id in
 * g_lstDelThreadID. Deletion comes later, when deleteFinishedJobs or deleteFinishedComparisons
 * meets a marked id whose threads have finished, at a following open or at the session's end.
 */
#include "kopenprojfile.h"

#include "kextractorbridge.h"
#include "kshellwindows.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "lib/klibraryname.h"
#include "modal/kmodal.h"
#include "noticeboard/noticeboard.h"
#include "service/kactionservice.h"
#include "service/kwebrequest.h"

#include "compare/kdocomparefile.h"
#include "process/kdodataanalysis.h"
#include "process/kdokce5file.h"
#include "shell/readconfigfile.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibrary>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <memory>
#include <utility>

namespace kflows {

namespace {
// The makers sit behind functions so that each is constructed at its first use, whoever asks
// first. An empty maker selects the built-in job class.
PricingWorkerMaker &pricingMaker()
{
    static PricingWorkerMaker maker;
    return maker;
}
CompareWorkerMaker &compareMaker()
{
    static CompareWorkerMaker maker;
    return maker;
}
AnalysisMaker &analysisMaker()
{
    static AnalysisMaker maker;
    return maker;
}

// One lock per process, named after the extraction library: a second instance of the program
// finds it held by the first.
QLockFile *&instanceLock()
{
    static QLockFile *lock = nullptr;
    return lock;
}
} // namespace

// The comparison job of one file in a window: the file job of the pricing library unless a test
// put a worker of its own in its place.
static JobWorker makeCompareWorker(const QString &file, const QString &windowId)
{
    // The maker gets the file as a list of one. It may return a null worker, and both callers then
    // pass over that file.
    if (const CompareWorkerMaker &maker = compareMaker())
        return maker({file}, windowId);
    auto *worker = new KDoCompareFile({file}, windowId);
    return {worker, worker->jobId()};
}

void setPricingWorkerMaker(PricingWorkerMaker maker) { pricingMaker() = std::move(maker); }
void setCompareWorkerMaker(CompareWorkerMaker maker) { compareMaker() = std::move(maker); }
void setAnalysisMaker(AnalysisMaker maker) { analysisMaker() = std::move(maker); }

QString pricingFilter() { return QStringLiteral("*.KCE5 *.KCE4 *.KFJ4 *.KHN4 *.KHW9 *.KQD9 *.KSL9 *.KDM9 *.xml"); }
QString compareFilter() { return QStringLiteral("*.KCE5 *.KFJ4 *.KHN4 *.KCE4"); }
QString civilFilter() { return QStringLiteral("KVQ文件(*.KVQ9 *.KVQ10)"); }
QString rebarFilter() { return QStringLiteral("KRB文件(*.KRB11 *.KRB12)"); }

QString storedFolder(int kind)
{
    // Kind 1 is civil works and 2 is rebar. Other values share the KCE folder, so pricing and
    // comparison dialogs, which both ask with 0, remember the same place.
    const ReadConfigFile *config = ReadConfigFile::getInstance();
    switch (kind) {
    case 1:
        return config->kvqPath();
    case 2:
        return config->krbPath();
    default:
        return config->kcePath();
    }
}

void setStoredFolder(int kind, const QString &folder)
{
    ReadConfigFile *config = ReadConfigFile::getInstance();
    switch (kind) {
    case 1:
        config->setKVQPath(folder);
        break;
    case 2:
        config->setKRBPath(folder);
        break;
    default:
        config->setKCEPath(folder);
        break;
    }
}

// The lock file for the loaded library in the user's runtime folder. False when another live
// process holds it.
bool takeInstanceLock(const QString &libraryFile)
{
    // This process already holds the lock; trying a second QLockFile on the same path would find
    // it taken.
    if (instanceLock())
        return true;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    auto *lock = new QLockFile(folder + QLatin1Char('/') + QFileInfo(libraryFile).fileName() + QStringLiteral(".lock"));
    // Zero turns off ageing, so the lock of an instance that has run for days is not taken for a
    // stale one. QLockFile still recognises a lock whose process is gone.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        // The object must stay alive, since its destructor would release the lock.
        instanceLock() = lock;
        return true;
    }
    // Only LockFailedError means another holder. With any other error, such as a folder that
    // cannot be written, the result is true and the program runs without a lock.
    const bool held = lock->error() == QLockFile::LockFailedError;
    delete lock;
    return !held;
}

} // namespace kflows

namespace {
KOpenProjFile *g_pOpener = nullptr;

// Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole text is returned;
// "a/b.KCE5" gives "b.KCE5".
QString fileNameOf(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// Every thread a comparison window still holds.
QList<QThread *> windowThreads(const QString &windowId)
{
    return g_mapCompareThread.value(windowId).values();
}

// Runs on the thread the object lives on, after what that thread was doing: its requests are
// aborted (a wait for one ends with it).
void abortRequestsOnItsThread(QObject *onThread)
{
    QMetaObject::invokeMethod(onThread, [] { kwebreq::abortRequestsOfThisThread(); }, Qt::QueuedConnection);
}

// Unlike isRunning(), this also counts a thread that has not begun to run yet. Null counts as not
// running.
bool running(const QThread *thread) { return thread && !thread->isFinished(); }
} // namespace

KOpenProjFile *KOpenProjFile::instance() { return g_pOpener; }
void KOpenProjFile::setInstance(KOpenProjFile *opener) { g_pOpener = opener; }

KOpenProjFile::KOpenProjFile(QObject *parent)
    : QObject(parent), m_pRunningAnalysis(new QHash<QString, QObject *>),
      m_pQueuedAnalysis(new QHash<QString, QStringList>)
{
    // Without a notice board nothing is wired, and the opener answers direct calls only.
    if (NoticeBoard *board = g_pNoticeBoard) {
        connect(board, &NoticeBoard::sig_OpenKVQFile, this, &KOpenProjFile::slot_CheckUserIsExist);
        connect(board, &NoticeBoard::sig_OpenKRBFile, this, &KOpenProjFile::slot_CheckUserIsExist);
        connect(board, &NoticeBoard::sig_OpenKCE5File, this, &KOpenProjFile::slot_CheckUserIsExist);
        connect(board, &NoticeBoard::sig_openCompare, this, &KOpenProjFile::slot_CheckUserIsExist);
        connect(board, &NoticeBoard::sig_KCheckUserIsExist, this, &KOpenProjFile::slot_GetProCity);
        connect(board, &NoticeBoard::sig_GetProjCityOK, this, &KOpenProjFile::slot_ProjSpecialBQItem);
        connect(board, &NoticeBoard::sig_GetProjSpecialBQItemOK, this, &KOpenProjFile::slot_openKCE5File);
        connect(board, &NoticeBoard::sig_quit, this, &KOpenProjFile::slot_quitThread);
        connect(board, &NoticeBoard::sig_quitApp, this, &KOpenProjFile::slot_quitApp);
        connect(board, &NoticeBoard::sig_closeMainWindowsRequest, this, &KOpenProjFile::slot_quitExtractorApp);
        // A new login enters where a finished status check would, so the open goes on with its
        // kind and is not checked a second time.
        connect(board, &NoticeBoard::sig_reLoginOk, this, &KOpenProjFile::onCheckStatus);
        connect(board, &NoticeBoard::sig_openCompareSingleFile, this, &KOpenProjFile::slot_openCompareSingleFile);
        connect(board, &NoticeBoard::sig_quitCompareThread, this, &KOpenProjFile::slot_quitCompareThread);
        connect(board, &NoticeBoard::sig_quitCompareSingleThread, this, &KOpenProjFile::slot_quitCompareSingleThread);
        connect(board, &NoticeBoard::sig_quitCompareTabIsRunningThread, this,
                &KOpenProjFile::slot_quitCompareTabIsRunningThread);

        // The cast picks the overload that takes a single QString.
        connect(this, &KOpenProjFile::sig_openKCE5FileOk, board,
                static_cast<void (NoticeBoard::*)(const QString)>(&NoticeBoard::slot_openKCE5FileOk));
        connect(this, &KOpenProjFile::sig_openKVQFileOk, board, &NoticeBoard::sig_openKVQFileOk);
        connect(this, &KOpenProjFile::sig_openKRBFileOk, board, &NoticeBoard::sig_openKRBFileOk);
        connect(this, &KOpenProjFile::sig_popOpenCompareFileError, board, &NoticeBoard::sig_popOpenCompareFileError);
        connect(this, &KOpenProjFile::sig_finalQuitApp, board, &NoticeBoard::sig_finalQuitApp);
        connect(this, &KOpenProjFile::sig_openCompareFileOk, board, &NoticeBoard::sig_openCompareFileOk);
        connect(this, &KOpenProjFile::sig_startCompareSingleFileOk, board, &NoticeBoard::sig_startCompareSingleFileOk);
        connect(this, &KOpenProjFile::sig_openCompareSingleFileOk, board, &NoticeBoard::sig_openCompareSingleFileOk);
        connect(this, &KOpenProjFile::sig_openCompareSingleFileFailed, board,
                &NoticeBoard::sig_openCompareSingleFileFailed);
        connect(this, &KOpenProjFile::sig_isRunningTread, board, &NoticeBoard::sig_isRunningTread);
    }

    m_pLoader = new loadExtractorDll(this);
    // extractorHandle() has to come first: it does the load that fills both handles, while
    // calculatorHandle() only returns its field.
    m_hExtractorLib = m_pLoader->extractorHandle();
    m_hCalculatorLib = m_pLoader->calculatorHandle();

    // Another instance of the program already runs the library.
    if (m_hExtractorLib && !kflows::takeInstanceLock(m_hExtractorLib->fileName())) {
        writeTxtFile(g_strLogPathFileName, {QStringLiteral("GetLastError"), QStringLiteral("183")});
        Q_EMIT sig_finalQuitApp();
    }
    // InitializeData is the counterpart of the call slot_freeExtractorDll makes before it unloads.
    // A library without this export is used as it is.
    if (m_hExtractorLib) {
        if (auto init = reinterpret_cast<void (*)()>(m_hExtractorLib->resolve("InitializeData")))
            init();
    }
}

KOpenProjFile::~KOpenProjFile()
{
    // Only the registered opener clears the pointer, so destroying another instance leaves the
    // registered one reachable.
    if (g_pOpener == this)
        g_pOpener = nullptr;
    // Only the handle objects go; the libraries stay loaded until the process ends.
    delete m_hExtractorLib;
    delete m_hCalculatorLib;
}

// ---- account check and reference data ----

void KOpenProjFile::slot_CheckUserIsExist(int nType)
{
    KActionService *service = KActionService::getInstance();
    // The observer is registered before the check is asked for, so an answer that comes at once
    // still reaches onCheckStatus.
    service->addStatusCheckerObserver(this);
    service->statusCheck(nType);
}

void KOpenProjFile::onCheckStatus(bool bContinue, int nType)
{
    // Removed whatever the answer was, because each open registers this object anew.
    KActionService::getInstance()->removeStatusCheckerObserver(this);
    if (!bContinue)
        return;
    continueOpen(nType, false);
}

void KOpenProjFile::slot_GetProCity(bool bFlag, int nType)
{
    // Only a false flag goes on. It enters continueOpen by the city entry, which also loads the
    // city list and lets kinds pass that the status check would drop.
    if (bFlag)
        return;
    continueOpen(nType, true);
}

void KOpenProjFile::continueOpen(int nType, bool fromCityEntry)
{
    KActionService *service = KActionService::getInstance();
    // Pricing needs the area list. While that is empty the open stops here and is taken up again
    // by an answer: through the board's signals for a user's open, through areasAnswered for a
    // handed-over file.
    if (nType == 0) {
        if (g_mapProjCity.isEmpty()) {
            if (fromCityEntry)
                service->loadCity();
            if (m_strHandedOverFile.isEmpty()) {
                service->loadMergeData();
                return;
            }
            // A handed-over file has no user to ask again: its open goes on once the merge data
            // have come, and when they cannot come the program says why.
            const QPointer<KOpenProjFile> self(this);
            // The path is copied so that areasAnswered can tell this request from a later
            // hand-over. The guarded pointer turns null if the opener is deleted before the answer
            // comes.
            const QString path = m_strHandedOverFile;
            service->loadMergeData([self, path](const kwebreq::ReplyFault &fault) {
                if (self)
                    self->areasAnswered(path, fault);
            });
            return;
        }
        if (g_mapProjCategory.count() < 1)
            service->loadCategory();
        slot_openKCE5File();
        return;
    }
    // Coming from the status check, a kind other than 1, 2 or 3 ends here. Coming from the city
    // entry it passes and reaches the last branch below.
    if (nType != 1 && nType != 2 && nType != 3 && !fromCityEntry)
        return;
    if (g_mapProjCategory.count() < 1)
        service->loadCategory();
    if (nType == 1)
        slot_openKVQFile();
    else if (nType == 3)
        slot_openCompareFile();
    else
        slot_openKRBFile();
}

void KOpenProjFile::slot_ProjSpecialBQItem()
{
    if (g_mapProjCategory.count() < 1)
        KActionService::getInstance()->loadCategory();
    slot_openKCE5File();
}

void KOpenProjFile::areasAnswered(const QString &path, const kwebreq::ReplyFault &fault)
{
    // Another file was handed over meanwhile: its own answer decides.
    if (path != m_strHandedOverFile)
        return;
    // Both conditions are needed to give up: a fault with a reason and a list that is still empty.
    // If another request has filled the list meanwhile, the file opens in spite of the fault.
    if (!fault.reason.isEmpty() && g_mapProjCity.isEmpty()) {
        writeLog(QStringLiteral("%1 没有打开：无法取得科尔万指标服务的基础数据（%2）：%3").arg(path, g_strServerUrl, fault.reason));
        Q_EMIT sig_handedOverFileNotOpened(path, g_strServerUrl, fault.reason, fault.answered);
        return;
    }
    // The service answered without an area list: regions stay as the file names them.
    if (g_mapProjCity.isEmpty())
        writeLog(QStringLiteral("KOpenProjFile: no area list from the service; regions stay as the files name them"));
    if (g_mapProjCategory.count() < 1)
        KActionService::getInstance()->loadCategory();
    slot_openKCE5File();
}

void KOpenProjFile::checkAndOpenKCE5File(const QString &path) { checkAndOpenFile(path, 0); }

void KOpenProjFile::checkAndOpenFile(const QString &path, int kind)
{
    // Stored before the check, because the steps after its answer read the path from this field.
    m_strHandedOverFile = path;
    slot_CheckUserIsExist(kind);
}

// ---- dialogs ----

QStringList KOpenProjFile::askForFiles(const QString &caption, const QString &filter, int storedKind)
{
    // An empty list is the result of a cancelled dialog, and callers take it as the end of the
    // open.
    QFileDialog dialog(nullptr, caption, QString(), QString());
    const QString stored = kflows::storedFolder(storedKind);
    // A remembered folder that no longer exists is passed over, and the dialog starts at its
    // default place.
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        dialog.setDirectory(stored);
    // Wide enough for its columns (name, size, type, date) to show whole, not cut to "体积".
    dialog.resize(760, 460);
    dialog.setNameFilter(filter);
    // Suffixes are matched in any letter case, as on the platforms the files come from.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setViewMode(QFileDialog::Detail);
    // Kind 0, used for pricing and comparison, allows several files at once; a civil-works or
    // rebar job takes one.
    dialog.setFileMode(storedKind == 0 ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Over the window that asked, not in the middle of the screen.
    kmodal::placeOverTheAsker(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    const QString folder = dialog.directory().absolutePath();
    // The setting is written only after an accepted choice in a folder other than the remembered
    // one; cancelling leaves it alone.
    if (!files.isEmpty() && folder != stored)
        kflows::setStoredFolder(storedKind, folder);
    return files;
}

void KOpenProjFile::slot_openKCE5File()
{
    // With the caller type KCE no dialog appears. openKCE5File drops an empty path and one that a
    // job still holds.
    if (g_pFromOtherAppArg->m_strAppType == QLatin1String("KCE")) {
        openKCE5File(m_strHandedOverFile);
        return;
    }
    const QStringList files = askForFiles(QStringLiteral("打开KCE文件"), kflows::pricingFilter(), 0);
    if (files.isEmpty())
        return;
    // The same files again: their window comes to the front and says so, rather than a second
    // window over the first.
    if (QWidget *open = openPricingWindowOf(files)) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        // Three chosen files read as the first name followed by " 等 3 个文件"; a single file shows
        // its name alone.
        const QString more = files.size() > 1 ? QStringLiteral(" 等 %1 个文件").arg(files.size()) : QString();
        // The name shortened in the middle to the box's line: a long one would be cut.
        const QString name = QFontMetrics(open->font()).elidedText(QFileInfo(files.first()).fileName(), Qt::ElideMiddle, 220);
        kshell::showMessage(open, QStringLiteral("科尔万造价罗盘"),
                            {QStringLiteral("所选的文件已在计价指标中打开"), name + more});
        return;
    }
    // Marked jobs whose threads have ended are freed here, before the new job adds its own
    // entries.
    deleteFinishedJobs();
    startPricingJob(files, true);
}

namespace {
// Paths are resolved and sorted so that one selection compares equal however it was made: "b, a"
// and "a, b" both become "a, b". A path that cannot be resolved keeps its absolute form.
QStringList pricingJobFiles(const QStringList &files)
{
    QStringList out;
    for (const QString &file : files) {
        const QString canonical = QFileInfo(file).canonicalFilePath();
        out << (canonical.isEmpty() ? QFileInfo(file).absoluteFilePath() : canonical);
    }
    out.sort();
    return out;
}
} // namespace

QWidget *KOpenProjFile::openPricingWindowOf(const QStringList &files) const
{
    const QStringList wanted = pricingJobFiles(files);
    // The whole list must match. With a and b open in one window, choosing a alone finds nothing
    // and starts a new job.
    for (auto it = m_hashKCE5Files.cbegin(); it != m_hashKCE5Files.cend(); ++it) {
        if (it.value() != wanted)
            continue;
        // An entry does not prove that its window is still open, so the job id must also be found
        // on a visible top-level widget.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->property(kflows::kPricingJobProperty).toString() == it.key())
                return top;
        }
    }
    return nullptr;
}

void KOpenProjFile::slot_openKVQFile() { openExtractorWithDialog(1); }
void KOpenProjFile::slot_openKRBFile() { openExtractorWithDialog(2); }

void KOpenProjFile::openExtractorWithDialog(int kind)
{
    const QString handedKind = kind == 1 ? QStringLiteral("KVQ") : QStringLiteral("KRB");
    // The handed-over file opens once. A hand-over that opened its file directly left none
    // pending, and then the user's own choice is asked for rather than a stale or empty path.
    if (g_pFromOtherAppArg->m_strAppType == handedKind && !m_strHandedOverFile.isEmpty()) {
        openExtractorFile(std::exchange(m_strHandedOverFile, QString()), handedKind);
        return;
    }
    const QStringList files = askForFiles(kind == 1 ? QStringLiteral("打开KVQ文件") : QStringLiteral("打开KRB文件"),
                                          kind == 1 ? kflows::civilFilter() : kflows::rebarFilter(), kind);
    if (files.isEmpty() || files.first().isEmpty())
        return;
    openExtractorFile(files.first(), handedKind);
}

// ---- pricing jobs ----

void KOpenProjFile::openKCE5File(const QString &path)
{
    if (path.isEmpty())
        return;
    // The clean-up comes before the look-up below: it removes the names of finished jobs, so a
    // file whose job has ended can be opened again.
    deleteFinishedJobs();
    if (g_mapCurKCE5FileNames.values().contains(path))
        return;
    startPricingJob({path}, false);
}

void KOpenProjFile::startPricingJob(const QStringList &files, bool fromDialog)
{
    const kflows::PricingWorkerMaker &maker = kflows::pricingMaker();
    kflows::JobWorker made = maker ? maker(files) : kflows::JobWorker();
    if (!maker) {
        auto *worker = new KDoKCE5File(files);
        made = {worker, worker->uuid()};
    }
    // Tested before a thread is made or anything is registered, so there is nothing to undo.
    if (!made.worker) {
        writeLog(QStringLiteral("pricing job for %1 not started: no pricing processor").arg(files.join(QLatin1Char(';'))));
        return;
    }
    // The thread has no parent; deleteFinishedJobs deletes it once it has finished.
    auto *thread = new QThread;
    kwebreq::abortRequestsWhenEnded(thread);
    const QString uuid = made.id;
    // The two ways of opening keep separate records for their own duplicate tests: a handed-over
    // file its path as given, a dialog selection its resolved and sorted list.
    if (!fromDialog)
        g_mapCurKCE5FileNames.insertIfAbsent(uuid, files.first());
    else
        m_hashKCE5Files.insert(uuid, pricingJobFiles(files));
    // The id is announced before the thread starts, so a window built by a directly connected
    // receiver exists before the worker's first signal.
    Q_EMIT sig_openKCE5FileOk(uuid);
    g_mapThread.insert(uuid, thread);
    m_hashKCE5Worker.insert(uuid, made.worker);
    // A worker can be moved only while it has no parent. Once moved, its slots run on the job's
    // thread, because the default connection type goes by where the receiver lives.
    made.worker->moveToThread(thread);
    wirePricingWorker(thread, made.worker, fromDialog);
    thread->start();
}

void KOpenProjFile::wirePricingWorker(QThread *thread, QObject *w, bool fromDialog)
{
    // The worker is known only as a QObject here, so these connections go by signature. A worker
    // from a maker must declare the same signals and slots; a mismatch shows up at run time only,
    // as a Qt warning and a step that never comes.
    connect(thread, SIGNAL(started()), w, SLOT(slot_openKCE5File()));
    connect(w, SIGNAL(sig_quit(QString)), this, SLOT(slot_quitThread(QString)));
    connect(w, SIGNAL(sig_error(QString,QString,int)), this, SLOT(slot_popError(QString,QString,int)));
    if (g_pNoticeBoard) {
        // Every wired pricing worker receives these board signals, so the id they carry is what
        // tells one job from another.
        connect(g_pNoticeBoard, SIGNAL(sig_nextGetQueryData(QString)), w, SLOT(slot_nextGetQueryData(QString)));
        connect(g_pNoticeBoard, SIGNAL(sig_startGetTemplate(QString)), w, SLOT(slot_startGetTemplate(QString)));
        connect(w, SIGNAL(sig_getFileDataOK(QString)), g_pNoticeBoard, SIGNAL(sig_getFileDataOK(QString)));
        connect(w, SIGNAL(sig_getQueryDataOK(QString)), g_pNoticeBoard, SIGNAL(sig_getQueryDataOK(QString)));
        connect(w, SIGNAL(sig_sendCalStepNum(QString,int,int)), g_pNoticeBoard, SIGNAL(sig_sendCalStepNum(QString,int,int)));
    }
    // Only jobs from the dialog hand their models on to the data analysis; a file opened by path
    // does not.
    if (fromDialog)
        connect(w, SIGNAL(sig_getBidNodeModel(QString,QStringList)), this, SLOT(slot_addDataModel(QString,QStringList)));
}

// ---- civil-works and rebar jobs ----

void KOpenProjFile::openKVQFile(const QString &path) { openExtractorFile(path, QStringLiteral("KVQ")); }
void KOpenProjFile::openKRBFile(const QString &path) { openExtractorFile(path, QStringLiteral("KRB")); }

void KOpenProjFile::openExtractorFile(const QString &path, const QString &kind)
{
    if (path.isEmpty())
        return;
    deleteFinishedJobs();
    const QString uuid = setCommonUuid();
    auto *thread = new QThread;
    kwebreq::abortRequestsWhenEnded(thread);
    // The bridge is made here, on the opener's thread, and without a parent, which moveToThread
    // requires.
    auto *bridge = new KOpenExtractorFile(m_hExtractorLib, path, uuid, kind);
    // Both maps are filled before the signal goes out, so a receiver that reacts at once finds the
    // thread and the bridge under the id.
    g_mapThread.insert(uuid, thread);
    g_hashExtractorFile.insert(uuid, bridge);
    if (kind == QLatin1String("KVQ"))
        Q_EMIT sig_openKVQFileOk(uuid);
    else
        Q_EMIT sig_openKRBFileOk(uuid);
    bridge->moveToThread(thread);
    // The bridge already lives on the new thread, so the project check runs there and does not
    // hold up the main thread.
    connect(thread, &QThread::started, bridge,
            kind == QLatin1String("KVQ") ? &KOpenExtractorFile::slot_openKVQFile : &KOpenExtractorFile::slot_openKRBFile);
    // The cancel report comes back to the opener's thread, where the job's thread is told to quit
    // and its id is marked.
    connect(bridge, &KOpenExtractorFile::sig_cancelExtractorThreadMsg, this, &KOpenProjFile::slot_quitExtractorThread);
    thread->start();
}

// ---- comparisons ----

void KOpenProjFile::wireCompareWorker(QThread *thread, QObject *w)
{
    // Comparison signals carry a window id and a job id, because one window holds a thread for
    // each of its files. As with pricing workers, the names and argument lists must match exactly.
    connect(w, SIGNAL(sig_compareQuit(QString,QString)), this, SLOT(slot_quitCompareSingleThread(QString,QString)));
    connect(thread, SIGNAL(started()), w, SLOT(slot_openCurCompareFile()));
    connect(w, SIGNAL(sig_compareError(QString,QString,int,int)), this, SLOT(slot_popCompareError(QString,QString,int,int)));
    if (g_pNoticeBoard) {
        connect(w, SIGNAL(sig_compareSendCompareCalStepNum(QString,QString,int,int)), g_pNoticeBoard,
                SIGNAL(sig_sendCompareCalStepNum(QString,QString,int,int)));
        connect(w, SIGNAL(sig_compareGetQueryDataOK(QString,QString)), g_pNoticeBoard,
                SIGNAL(sig_getCompareQueryDataOK(QString,QString)));
        connect(g_pNoticeBoard, SIGNAL(sig_nextGetCompareQueryData(QString,QString)), w,
                SLOT(slot_nextGetQueryData(QString,QString)));
        connect(g_pNoticeBoard, SIGNAL(sig_startGetCompareTemplate(QString,QString)), w,
                SLOT(slot_startGetTemplate(QString,QString)));
        // A retry reaches the workers of all windows; the two ids single out the job meant.
        connect(g_pNoticeBoard, SIGNAL(sig_retryCompareStep(QString,QString)), w, SLOT(slot_retryFailedStep(QString,QString)));
    }
    connect(w, SIGNAL(sig_getBidNodeModel(QString,QStringList)), this, SLOT(slot_addDataModel(QString,QStringList)));
}

void KOpenProjFile::slot_openCompareFile()
{
    const QStringList files =
        askForFiles(QStringLiteral("请选择相同分类的多个清单单项工程文件进行对比"), kflows::compareFilter(), 0);
    if (files.isEmpty())
        return;
    deleteFinishedComparisons();
    const QString windowId = setUuid();
    QHash<QString, QThread *> threads;
    for (int i = 0; i < files.size(); ++i) {
        const kflows::JobWorker made = kflows::makeCompareWorker(files.at(i), windowId);
        if (!made.worker)
            continue;
        auto *thread = new QThread;
        kwebreq::abortRequestsWhenEnded(thread);
        const QString name = fileNameOf(files.at(i));
        // The first file that yields a worker opens the window and brings the number of chosen
        // files; later ones join it. Testing the hash instead of the index keeps this right when
        // the first file yields no worker.
        if (threads.isEmpty())
            Q_EMIT sig_openCompareFileOk(windowId, made.id, name, files.size());
        else
            Q_EMIT sig_startCompareSingleFileOk(windowId, made.id, name);
        // g_mapThread keeps just one thread for a window, the first, so that the window counts as
        // one job there. The full set is in g_mapCompareThread.
        g_mapThread.insertIfAbsent(windowId, thread);
        threads.insert(made.id, thread);
        m_hashCompareWorker.insert(made.id, made.worker);
        made.worker->moveToThread(thread);
        wireCompareWorker(thread, made.worker);
        thread->start();
    }
    // When no file yielded a worker, no window was announced and no entry is made for the id.
    if (!threads.isEmpty())
        g_mapCompareThread.insert(windowId, threads);
}

void KOpenProjFile::slot_openCompareSingleFile(const QString &windowId)
{
    const QStringList files =
        askForFiles(QStringLiteral("请选择相同分类的多个清单单项工程文件进行对比"), kflows::compareFilter(), 0);
    if (files.isEmpty()) {
        // The asking window is told about a cancelled dialog too, as no other signal would answer
        // its request.
        Q_EMIT sig_openCompareSingleFileFailed(windowId);
        return;
    }
    for (const QString &file : files) {
        const kflows::JobWorker made = kflows::makeCompareWorker(file, windowId);
        if (!made.worker)
            continue;
        auto *thread = new QThread;
        kwebreq::abortRequestsWhenEnded(thread);
        g_mapThread.insertIfAbsent(windowId, thread);
        // The window may already hold jobs, so the new thread is added to its hash rather than
        // replacing the entry.
        g_mapCompareThread.update(windowId, [&](QHash<QString, QThread *> &t) { t.insert(made.id, thread); });
        m_hashCompareWorker.insert(made.id, made.worker);
        made.worker->moveToThread(thread);
        wireCompareWorker(thread, made.worker);
        thread->start();
        Q_EMIT sig_openCompareSingleFileOk(windowId, made.id, fileNameOf(file));
    }
}

// ---- data analysis ----

void KOpenProjFile::slot_addDataModel(QString strThreadID, QStringList lstFileName)
{
    // One analysis is active at a time. Others wait by id, and a repeated id keeps the file list
    // it was first queued with.
    if (m_pRunningAnalysis->isEmpty())
        startDataAnalysis(strThreadID, lstFileName);
    else if (!m_pQueuedAnalysis->contains(strThreadID))
        m_pQueuedAnalysis->insert(strThreadID, lstFileName);
}

void KOpenProjFile::startDataAnalysis(const QString &threadId, const QStringList &files)
{
    const kflows::AnalysisMaker &maker = kflows::analysisMaker();
    if (!maker) {
        // Connected before it starts: it may finish before this returns to the event loop.
        auto *job = new KDoDataAnalysis(threadId);
        connect(job, &KDoDataAnalysis::sig_finished, this, &KOpenProjFile::slot_uploadFinished);
        // Registered before StartWork(), because slot_uploadFinished looks the job up by this id
        // when its end is reported.
        m_pRunningAnalysis->insert(threadId, job);
        job->setProjFiles(files);
        job->StartWork();
        return;
    }
    QObject *analysis = maker ? maker(threadId, files) : nullptr;
    if (!analysis) {
        writeLog(QStringLiteral("data analysis %1 not started: no analysis job").arg(threadId));
        return;
    }
    // An analysis from a maker must declare sig_finished(QString). Without that signal it would
    // stay in the running map and hold back those that wait.
    connect(analysis, SIGNAL(sig_finished(QString)), this, SLOT(slot_uploadFinished(QString)));
    m_pRunningAnalysis->insert(threadId, analysis);
}

void KOpenProjFile::slot_uploadFinished(const QString &strThreadID)
{
    // Taking the entry out first lets the test at the end see that the place is free. An unknown
    // id gives null, and only the queue is looked at.
    QObject *analysis = m_pRunningAnalysis->take(strThreadID);
    if (analysis) {
        // The analysis may still be on its own thread: end that thread and free the analysis
        // only once it has finished.
        if (auto *own = qobject_cast<QThread *>(analysis)) {
            // Destroying a QThread that still runs aborts the process, so deletion is tied to its
            // finished signal unless it has already ended.
            own->quit();
            if (own->isFinished())
                delete own;
            else
                connect(own, &QThread::finished, own, &QObject::deleteLater);
        } else if (analysis->thread() != thread()) {
            QThread *runner = analysis->thread();
            // deleteLater itself, not a queued call of it: a queued call still waiting when the
            // loop quits never runs, while a deferred delete is carried out as the thread ends.
            analysis->deleteLater();
            if (runner)
                runner->quit();
        } else {
            analysis->deleteLater();
        }
    }
    // The next one is whatever the hash lists first, so waiting analyses start in no fixed order.
    // Starting it fills the running map again, which holds back the rest.
    if (m_pRunningAnalysis->isEmpty() && !m_pQueuedAnalysis->isEmpty()) {
        const QString next = m_pQueuedAnalysis->constBegin().key();
        const QStringList files = m_pQueuedAnalysis->take(next);
        startDataAnalysis(next, files);
    }
}

// ---- marking and quitting ----

bool KOpenProjFile::allJobsMarkedForDeletion() const
{
    const QList<QString> ids = g_mapThread.keys();
    // The counts are compared first, which relies on markForDeletion adding an id only once. With
    // jobs a and b and only a marked, 1 differs from 2 and the answer is false; without any job it
    // is false as well.
    if (ids.isEmpty() || g_lstDelThreadID.count() != ids.size())
        return false;
    for (const QString &id : ids) {
        if (!g_lstDelThreadID.contains(id))
            return false;
    }
    return true;
}

void KOpenProjFile::markForDeletion(const QString &id) { g_lstDelThreadID.appendIfAbsent(id); }

bool KOpenProjFile::noJobLeft() const
{
    const auto jobs = g_mapThread.snapshot();
    for (auto it = jobs.cbegin(); it != jobs.cend(); ++it) {
        // A marked job no longer counts as left, even while its thread is still winding down.
        if (g_lstDelThreadID.contains(it.key()))
            continue;
        if (it.value() && !it.value()->isFinished())
            return false;
    }
    return true;
}

void KOpenProjFile::emitFinalQuitWhenDone()
{
    // This is reached from several slots and from each finished thread. The two flags let the
    // signal out only after a quit request, and then once.
    if (!m_bQuitRequested || m_bFinalQuitSent || !noJobLeft())
        return;
    m_bFinalQuitSent = true;
    Q_EMIT sig_finalQuitApp();
}

void KOpenProjFile::requestQuit()
{
    m_bQuitRequested = true;
    // A job still running ends the program when its thread ends.
    const auto jobs = g_mapThread.snapshot();
    for (auto it = jobs.cbegin(); it != jobs.cend(); ++it) {
        // The unique connection keeps a second quit request from wiring the same thread twice.
        if (it.value() && !it.value()->isFinished())
            connect(it.value(), &QThread::finished, this, &KOpenProjFile::emitFinalQuitWhenDone, Qt::UniqueConnection);
    }
    // Called directly as well, because without a running job there is no finished signal to wait
    // for.
    emitFinalQuitWhenDone();
}

void KOpenProjFile::slot_quitThread(const QString strUUID)
{
    // An unknown id is ignored, and so is any call once all jobs are marked.
    if (!g_mapThread.contains(strUUID) || allJobsMarkedForDeletion())
        return;
    QThread *thread = g_mapThread.value(strUUID);
    if (thread && thread->isRunning()) {
        // The id may belong to a pricing or an extraction job; the hash of the other kind gives
        // null. Disconnecting cuts the worker's own signals off, so no late result reaches a
        // window.
        if (QObject *w = m_hashKCE5Worker.value(strUUID))
            w->disconnect();
        if (KOpenExtractorFile *e = g_hashExtractorFile.value(strUUID))
            e->disconnect();
        // quit() ends the event loop only after the slot under way has returned, so the worker may
        // still be busy. That is why it is marked here and deleted later.
        thread->quit();
        markForDeletion(strUUID);
    }
    emitFinalQuitWhenDone();
}

void KOpenProjFile::slot_quitExtractorThread(const QString strUUID)
{
    if (!g_mapThread.contains(strUUID) || allJobsMarkedForDeletion())
        return;
    QThread *thread = g_mapThread.value(strUUID);
    if (thread && thread->isRunning()) {
        // With the bridge's connections gone, a later cancel of the same job does not lead back
        // here.
        if (KOpenExtractorFile *e = g_hashExtractorFile.value(strUUID))
            e->disconnect();
        thread->quit();
        markForDeletion(strUUID);
    }
    emitFinalQuitWhenDone();
}

void KOpenProjFile::slot_quitApp()
{
    // Maps to this process's own work folder only; other instances keep theirs.
    DeleteTempDir(QStringLiteral("C:/KMXCalculate/"));
    requestQuit();
}

void KOpenProjFile::slot_quitExtractorApp()
{
    // Closing the main windows leads to the same end as slot_quitApp, but leaves the work folder
    // in place.
    requestQuit();
}

void KOpenProjFile::slot_quitCompareSingleThread(const QString &strCompareWinID, const QString &strCompareThreadID)
{
    if (!g_mapCompareThread.contains(strCompareWinID))
        return;
    // One file's thread is stopped and nothing is marked: marks are set for a whole window,
    // because deleteFinishedComparisons frees its jobs together. An unknown job id gives null and
    // nothing happens.
    QThread *thread = g_mapCompareThread.value(strCompareWinID).value(strCompareThreadID);
    if (thread && thread->isRunning())
        thread->quit();
}

void KOpenProjFile::slot_quitCompareThread(const QString &strCompareWinID)
{
    if (!g_mapCompareThread.contains(strCompareWinID) || allJobsMarkedForDeletion())
        return;
    for (QThread *t : windowThreads(strCompareWinID)) {
        if (t && t->isRunning())
            t->quit();
    }
    // Marked even if all its threads had ended before, since the mark is what allows the window's
    // records to be freed.
    markForDeletion(strCompareWinID);
}

void KOpenProjFile::slot_quitCompareTabIsRunningThread(const QString &strCompareWinID)
{
    if (!g_mapCompareThread.contains(strCompareWinID) || allJobsMarkedForDeletion())
        return;
    // No thread is stopped here. The window is marked, and the signal tells whether any of its
    // files is still being worked on.
    bool running = false;
    for (QThread *t : windowThreads(strCompareWinID))
        running = running || (t && t->isRunning());
    markForDeletion(strCompareWinID);
    Q_EMIT sig_isRunningTread(strCompareWinID, running);
}

// ---- the end of a session ----

QList<QThread *> KOpenProjFile::runningJobThreads() const
{
    QList<QThread *> threads;
    // A window's first thread stands in both maps, so duplicates are dropped; counted twice it
    // would make the total of endSessionJobs too high.
    auto add = [&threads](QThread *t) {
        if (running(t) && !threads.contains(t))
            threads.append(t);
    };
    const auto jobs = g_mapThread.snapshot();
    for (auto it = jobs.cbegin(); it != jobs.cend(); ++it)
        add(it.value());
    const auto comparisons = g_mapCompareThread.snapshot();
    for (auto it = comparisons.cbegin(); it != comparisons.cend(); ++it)
        for (QThread *t : it.value())
            add(t);
    // An analysis living on the opener's own thread is left out: that thread does not end with the
    // session, so waiting for it would never finish.
    for (QObject *analysis : qAsConst(*m_pRunningAnalysis)) {
        if (auto *own = qobject_cast<QThread *>(analysis))
            add(own);
        else if (analysis && analysis->thread() != thread())
            add(analysis->thread());
    }
    return threads;
}

// Returns without waiting for threads. progress is first called with (total, total) and then
// whenever the number left has changed; done comes once, after the clean-up, and already before
// the return when nothing runs. Either callback may be empty.
void KOpenProjFile::endSessionJobs(std::function<void(int left, int total)> progress, std::function<void()> done)
{
    // From here no job of the session sends anything more (the caller may have said so already).
    kglobal::endSession();
    // An analysis waiting its turn belongs to the session too.
    m_pQueuedAnalysis->clear();
    // Each job's thread stops at once (after the step under way) and, as it finishes, aborts its
    // requests (kwebreq::abortRequestsWhenEnded, wired when the job started).
    // Pricing jobs: nothing of the worker reaches a window or the next step any more.
    for (auto it = m_hashKCE5Worker.cbegin(); it != m_hashKCE5Worker.cend(); ++it) {
        QThread *t = g_mapThread.value(it.key());
        if (!running(t) || !it.value())
            continue;
        // This cuts only what the worker sends. Its thread is then told to quit and finishes the
        // step it is in.
        it.value()->disconnect();
        t->quit();
        markForDeletion(it.key());
    }
    // Civil-works and rebar jobs: on the bridge's thread the extraction library cancels the task
    // (its requests stop with it) and the thread waits for the task's own threads, then ends.
    for (auto it = g_hashExtractorFile.cbegin(); it != g_hashExtractorFile.cend(); ++it) {
        KOpenExtractorFile *bridge = it.value();
        if (!bridge || !running(g_mapThread.value(it.key())))
            continue;
        bridge->disconnect();
        // The thread is not told to quit from here, as its loop could end before the posted call
        // was handled; slot_endTask does that itself after the wait. The posted call needs no
        // connection, so the disconnect before it does not affect it.
        QMetaObject::invokeMethod(bridge, "slot_endTask", Qt::QueuedConnection);
        markForDeletion(it.key());
    }
    // Comparisons of the centre: each file's job.
    const auto comparisons = g_mapCompareThread.snapshot();
    for (auto it = comparisons.cbegin(); it != comparisons.cend(); ++it) {
        for (auto job = it.value().cbegin(); job != it.value().cend(); ++job) {
            QObject *worker = m_hashCompareWorker.value(job.key());
            if (!running(job.value()) || !worker)
                continue;
            worker->disconnect();
            job.value()->quit();
        }
        // The window is marked whether or not a job was still running, so the clean-up at the end
        // can free it in either case.
        markForDeletion(it.key());
    }
    // Analyses stop by themselves at their next model once the session has ended; a request they
    // wait for is aborted. Each reports its end as always, and its thread goes then.
    for (QObject *analysis : qAsConst(*m_pRunningAnalysis))
        if (analysis && analysis->thread() != thread() && !qobject_cast<QThread *>(analysis))
            abortRequestsOnItsThread(analysis);

    // Guarded pointers, because a thread may be deleted while the others are waited for; it then
    // reads as null and counts as ended.
    QList<QPointer<QThread>> waited;
    for (QThread *t : runningJobThreads())
        waited.append(t);
    const int total = waited.size();
    // The finished jobs are deleted before the caller is told, so done() runs with their entries
    // already gone from the maps.
    auto finish = [this, done] {
        deleteFinishedJobs();
        deleteFinishedComparisons();
        if (done)
            done();
    };
    // Jobs that had ended earlier but are still marked are cleaned up on this path too.
    if (total == 0) {
        finish();
        return;
    }
    // The check below is copied into each connection, so the count and the flag are shared by all
    // copies. The flag keeps checks that arrive after the end from finishing twice.
    auto left = std::make_shared<int>(total);
    auto told = std::make_shared<bool>(false);
    auto check = [waited, left, told, total, progress, finish] {
        if (*told)
            return;
        int stillRunning = 0;
        for (const QPointer<QThread> &t : waited)
            if (running(t.data()))
                ++stillRunning;
        // The threads are counted afresh instead of being subtracted one by one. If two of three
        // end before the first check, progress gets (1, 3) and the second check finds no change.
        if (stillRunning != *left) {
            *left = stillRunning;
            if (progress)
                progress(stillRunning, total);
        }
        if (stillRunning == 0) {
            *told = true;
            finish();
        }
    };
    // Queued, so that the check and the deletions after it run on the opener's thread and not
    // inside the thread that is just ending.
    for (const QPointer<QThread> &t : waited)
        connect(t.data(), &QThread::finished, this, check, Qt::QueuedConnection);
    if (progress)
        progress(total, total);
    // A thread may have ended between the count and the connection.
    QMetaObject::invokeMethod(this, check, Qt::QueuedConnection);
}

// ---- deleting finished jobs ----

void KOpenProjFile::deleteFinishedJobs()
{
    for (const QString &id : g_lstDelThreadID.snapshot()) {
        // Windows with several threads are left to deleteFinishedComparisons, which waits for all
        // of them.
        if (g_mapCompareThread.contains(id))
            continue;
        QThread *thread = g_mapThread.value(id);
        // An id without a thread, or with one still running, keeps its mark and is looked at again
        // on a later call.
        if (!thread || !thread->isFinished())
            continue;
        // isFinished() is already true while the thread still delivers its last deferred
        // deletes: what lives on it goes only once it has really ended.
        thread->wait();
        g_lstDelThreadID.removeAll(id);
        // An id belongs to one kind of job; the hash of the other kind gives null, and deleting
        // null does nothing.
        delete m_hashKCE5Worker.take(id);
        delete g_hashExtractorFile.take(id);
        delete thread;
        g_mapThread.remove(id);
        g_mapCurKCE5FileNames.remove(id);
        // The record frees its query data and match result itself.
        delete g_pMapThreadData->take(id);
        // Taking the folder out of the map as it is deleted means that it is removed once.
        if (g_mapTempDir.contains(id))
            DeleteTempDir(g_mapTempDir.take(id));
    }
}

void KOpenProjFile::deleteFinishedComparisons()
{
    for (const QString &id : g_lstDelThreadID.snapshot()) {
        if (!g_mapCompareThread.contains(id))
            continue;
        // A copy of the hash, so the thread ids are still at hand after the entries are removed
        // below.
        const QHash<QString, QThread *> threads = g_mapCompareThread.value(id);
        bool running = false;
        for (QThread *t : threads)
            running = running || (t && !t->isFinished());
        // The window goes as a whole: one unfinished thread leaves all its jobs and the mark for a
        // later call.
        if (running)
            continue;
        for (auto it = threads.constBegin(); it != threads.constEnd(); ++it) {
            delete it.value();
            // Workers go with their window: nothing else holds them.
            delete m_hashCompareWorker.take(it.key());
        }
        if (KThreadDataHash *records = g_pMapCompareThreadData->take(id)) {
            const auto jobs = records->snapshot();
            for (auto it = jobs.constBegin(); it != jobs.constEnd(); ++it) {
                delete it.value();
                if (g_mapTempDir.contains(it.key()))
                    DeleteTempDir(g_mapTempDir.take(it.key()));
            }
            delete records;
        }
        // A job that left no record may still have a work folder. Those handled with the records
        // above are already out of the map.
        for (const QString &threadId : threads.keys()) {
            if (g_mapTempDir.contains(threadId))
                DeleteTempDir(g_mapTempDir.take(threadId));
        }
        g_lstDelThreadID.removeAll(id);
        // The thread this entry points to was one of those deleted above, so the entry must not
        // outlive them.
        g_mapThread.remove(id);
        g_mapCompareThread.remove(id);
        g_mapCompareFullFileNames.remove(id);
    }
}

// ---- error relays and the end ----

void KOpenProjFile::slot_popError(const QString strUUID, const QString strFileName, int nErrorType)
{
    // Worker signals end at this object, which passes them on as its own, so windows need no
    // connection to a worker they never see.
    Q_EMIT sig_popOpenKCE5FileError(strUUID, strFileName, nErrorType);
}

void KOpenProjFile::slot_popCompareError(const QString &strWinUuid, const QString &strThreadUUID, int nStepCode,
                                        int nErrorType)
{
    Q_EMIT sig_popOpenCompareFileError(strWinUuid, strThreadUUID, nStepCode, nErrorType);
}

void KOpenProjFile::slot_freeExtractorDll()
{
    // The clean-up export runs while its code is still loaded, and the calculator is unloaded
    // after the library that needs it. Clearing the handle makes a second call skip the unloading
    // and only record the exit.
    if (m_hExtractorLib) {
        if (auto uninit = reinterpret_cast<void (*)()>(m_hExtractorLib->resolve("UnInitilizeData")))
            uninit();
        m_hExtractorLib->unload();
        m_hExtractorLib = nullptr;
        if (m_hCalculatorLib)
            m_hCalculatorLib->unload();
        m_hCalculatorLib = nullptr;
    }
    doUserBehavior(QStringLiteral("ApplicationExit"), QString());
}

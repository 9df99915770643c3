#pragma once
// The main program's job opener: checks the account, loads missing reference data, asks for the
// files and runs each pricing, civil-works, rebar, comparison or analysis job on a thread of its
// own; it holds the program's end until every job was told to quit.
#include "service/kactionbase.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLibrary;
class QLockFile;
class QThread;
class loadExtractorDll;

namespace kflows {

// Makers of the workers whose classes live in the pricing library. Each returns a worker made
// without parent (null when it cannot be made) with its id: the job uuid of a pricing worker, the
// thread id of a comparison worker. The opener reaches them only through the signal and slot
// names of its wiring tables.
struct JobWorker {
    QObject *worker = nullptr;
    QString id;
};
using PricingWorkerMaker = std::function<JobWorker(const QStringList &files)>;
// The property naming the pricing job a window shows (its uuid).
constexpr const char *kPricingJobProperty = "kmxPricingJob";
using CompareWorkerMaker = std::function<JobWorker(const QStringList &files, const QString &windowId)>;
// A data analysis for the thread id, handed its files and started; it reports
// sig_finished(const QString&).
using AnalysisMaker = std::function<QObject *(const QString &threadId, const QStringList &files)>;

void setPricingWorkerMaker(PricingWorkerMaker maker);
void setCompareWorkerMaker(CompareWorkerMaker maker);
void setAnalysisMaker(AnalysisMaker maker);

// The file dialogs' filters, written as the product names its suffixes; the dialogs match them
// in any letter case.
QString pricingFilter();
QString compareFilter();
QString civilFilter();
QString rebarFilter();

// The last folder chosen for each kind of file (0 pricing, 1 civil works, 2 rebar), as the
// configuration reader holds it; a new folder is written to the configuration file.
QString storedFolder(int kind);
void setStoredFolder(int kind, const QString &folder);

} // namespace kflows

namespace kwebreq {
struct ReplyFault;
}

class KOpenProjFile : public QObject, public IStatusCheckerObserver {
    Q_OBJECT
public:
    explicit KOpenProjFile(QObject *parent = nullptr);
    ~KOpenProjFile() override;

    static KOpenProjFile *instance();
    static void setInstance(KOpenProjFile *opener);

    void openKCE5File(const QString &path);
    void openKVQFile(const QString &path);
    void openKRBFile(const QString &path);
    void checkAndOpenKCE5File(const QString &path);
    void checkAndOpenFile(const QString &path, int kind);

    bool allJobsMarkedForDeletion() const;
    void deleteFinishedJobs();
    void deleteFinishedComparisons();
    void startDataAnalysis(const QString &threadId, const QStringList &files);

    // Ends the session (kglobal::endSession) and every job of it: pricing, civil-works and rebar,
    // comparison and analysis jobs. Each job's thread aborts its
    // requests and stops once the step under way is done; queued analyses are dropped. progress
    // hears (left, total) as the threads end; done is called once none runs any more (at once
    // when none ran) and their jobs are freed. Until then the next account must not log in.
    void endSessionJobs(std::function<void(int left, int total)> progress, std::function<void()> done);
    // The threads of the jobs that have not finished (the ones endSessionJobs waits for).
    QList<QThread *> runningJobThreads() const;

    QLibrary *extractorLibrary() const { return m_hExtractorLib; }
    bool isQuitRequested() const { return m_bQuitRequested; }
    int runningAnalyses() const { return m_pRunningAnalysis->size(); }
    int queuedAnalyses() const { return m_pQueuedAnalysis->size(); }

Q_SIGNALS:
    void sig_openKCE5FileOk(const QString uuid);
    void sig_openKVQFileOk(const QString uuid);
    void sig_openKRBFileOk(const QString uuid);
    void sig_popOpenKCE5FileError(const QString uuid, const QString fileName, int errorType);
    void sig_popOpenCompareFileError(const QString &strWinUuid, const QString &strThreadUUID, int nStepCode,
                                     int nErrorType);
    void sig_finalQuitApp();
    void sig_openCompareFileOk(const QString &strCompareWinID, const QString &strThreadID,
                               const QString &strFileName, int nSelectFileNum);
    void sig_startCompareSingleFileOk(const QString &strCompareWinID, const QString &strThreadID,
                                      const QString &strFileName);
    void sig_openCompareSingleFileOk(const QString &strCompareWinID, const QString &strThreadID,
                                     const QString &strFileName);
    void sig_openCompareSingleFileFailed(const QString &strCompareWinID);
    void sig_isRunningTread(const QString &strCompareWinID, bool bRunning);
    // A handed-over pricing file did not open: the service's reference data could not be had.
    // The address asked and why, in Chinese (answered: the service answered, but not with them);
    // the file opens when it is handed over again.
    void sig_handedOverFileNotOpened(const QString &path, const QString &address, const QString &reason, bool answered);

public Q_SLOTS:
    void slot_openKVQFile();
    void slot_openKRBFile();
    void slot_openKCE5File();
    void onCheckStatus(bool bContinue, int nType) override;
    void slot_openCompareFile();
    void slot_openCompareSingleFile(const QString &strCompareWinId);
    void slot_popError(const QString strUUID, const QString strFileName, int nErrorType);
    void slot_popCompareError(const QString &strWinUuid, const QString &strThreadUUID, int nStepCode, int nErrorType);
    void slot_quitThread(const QString strUUID);
    void slot_addDataModel(QString strThreadID, QStringList lstFileName);
    void slot_quitApp();
    void slot_CheckUserIsExist(int nType);
    void slot_GetProCity(bool bFlag, int nType);
    void slot_ProjSpecialBQItem();
    void slot_freeExtractorDll();
    void slot_quitExtractorThread(const QString strUUID);
    void slot_quitCompareSingleThread(const QString &strCompareWinID, const QString &strCompareThreadID);
    void slot_quitCompareThread(const QString &strCompareWinID);
    void slot_quitCompareTabIsRunningThread(const QString &strCompareWinID);
    void slot_uploadFinished(const QString &strThreadID);
    void slot_quitExtractorApp();

private:
    void openExtractorFile(const QString &path, const QString &kind);
    void openExtractorWithDialog(int kind);
    void startPricingJob(const QStringList &files, bool fromDialog);
    void wirePricingWorker(QThread *thread, QObject *worker, bool fromDialog);
    void wireCompareWorker(QThread *thread, QObject *worker);
    // Runs the multi-file dialog; empty when it was not accepted.
    QStringList askForFiles(const QString &caption, const QString &filter, int storedKind);
    // The pricing window still open over exactly these files (opened from the dialog), or null.
    QWidget *openPricingWindowOf(const QStringList &files) const;
    void markForDeletion(const QString &id);
    // No job thread runs that was not told to end: with no job at all the program may end too.
    bool noJobLeft() const;
    void requestQuit();
    void continueOpen(int nType, bool fromCityEntry);
    // The merge data asked for a handed-over pricing file have come or failed: the open goes on,
    // or sig_handedOverFileNotOpened says why it cannot.
    void areasAnswered(const QString &path, const kwebreq::ReplyFault &fault);
    void emitFinalQuitWhenDone();

    QLibrary *m_hExtractorLib = nullptr;
    QLibrary *m_hCalculatorLib = nullptr;
    QHash<QString, QObject *> m_hashKCE5Worker;
    // The files of each pricing job started from the dialog, as canonical paths in order.
    QHash<QString, QStringList> m_hashKCE5Files;
    QHash<QString, QObject *> m_hashCompareWorker;
    QString m_strHandedOverFile;
    bool m_bQuitRequested = false;
    bool m_bFinalQuitSent = false;
    std::unique_ptr<QHash<QString, QObject *>> m_pRunningAnalysis;
    std::unique_ptr<QHash<QString, QStringList>> m_pQueuedAnalysis;
    loadExtractorDll *m_pLoader = nullptr;
    std::unique_ptr<QLockFile> m_pLibraryLock;
};

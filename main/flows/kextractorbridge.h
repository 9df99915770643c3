#pragma once
// The main program's side of the extraction library: loading it (with the calculator library it
// needs) and one bridge object per civil-works or rebar job, living on the job's thread, whose
// slots call the library's task exports.
#include <QHash>
#include <QObject>
#include <QString>

class QLibrary;

// Loads the calculator library and the extraction library once and keeps them for the program's
// life; the job opener frees them at the end.
class loadExtractorDll : public QObject {
    Q_OBJECT
public:
    explicit loadExtractorDll(QObject *parent = nullptr);

    // Loads both libraries below g_strAppPath; true when the extraction library is loaded. The
    // reason of a failure goes to the log.
    bool load(const QString &extractorFileName);
    // load(g_strExtractorDllName), then the extraction library, or null.
    QLibrary *extractorHandle();
    QLibrary *calculatorHandle() const { return m_calculator; }

private:
    QLibrary *m_calculator = nullptr;
    QLibrary *m_extractor = nullptr;
};

class KOpenExtractorFile : public QObject {
    Q_OBJECT
public:
    // library may be null (loading failed): the calls then do nothing but report error 99.
    KOpenExtractorFile(QLibrary *library, const QString &filePath, const QString &uuid, const QString &kind,
                       QObject *parent = nullptr);

    QString uuid() const { return m_strUUID; }
    QString kind() const { return m_strKind; }
    QString filePath() const { return m_strFilePath; }

    // The title the library reports to: the flow title of the producing program that started
    // this one, else g_strReceiveMsgWindowName.
    static QString reportWindowTitle();

Q_SIGNALS:
    void sig_cancelExtractorThreadMsg(const QString uuid);

public Q_SLOTS:
    void slot_openKVQFile();
    void slot_openKRBFile();
    void slot_StartExtractKVQFile(const QString &uuid, const QString &strNextJsonData);
    void slot_StartExtractKRBFile(const QString &uuid, const QString &strNextJsonData);
    void slot_pauseExtractorThread(const QString strUUID);
    void slot_resumeExtractorThread(const QString strUUID);
    void slot_cancelExtractorThread(const QString strUUID);
    // The extraction again after it failed (the service away, the login refused): the project is
    // checked again (the library forgets a task that ended), and once the check has reported the
    // start goes with the request given, under the token given.
    void slot_restartExtractor(const QString &token, const QString &json);
    // The session ends: the library cancels the job's task, this thread waits until the task's
    // own threads have ended (so nothing of the job runs on into the next session), then ends.
    // Tells nobody.
    void slot_endTask();

private:
    void projectCheck();
    void startExtractor(const QString &uuid, const QString &json);
    // The export by name at the moment of the call; null (logged) when the library or the export
    // is missing.
    void *resolve(const char *name) const;
    // A call that can never answer: the flow window would wait for ever, so it gets error 99.
    void reportUnreachable(const char *exportName) const;

    QLibrary *m_library;
    QString m_strFilePath;
    QString m_strUUID;
    QString m_strKind;
    // The account's token as the job was opened, on the GUI thread; a restart brings the login's
    // token of that moment.
    QString m_accessToken;
    // The start that waits for the check of a restart.
    QString m_strRestartJson;

public:
    // The check of a restart has reported: its start goes now. False when none waited.
    bool startAfterCheck();
};

// Job uuid to its bridge object; filled and emptied by the job opener on the main thread.
extern QHash<QString, KOpenExtractorFile *> g_hashExtractorFile;

namespace kflows {
// The two flow titles the extraction reports go to when a quantity program started this one.
QString rebarFlowTitle();
QString civilFlowTitle();
// Error id of a call that cannot reach the library.
constexpr int kExtractorUnreachable = 99;
// Error id of a task whose request the service refused for the session's credential (HTTP 401).
constexpr int kExtractorLoginRefused = 10;
// Error id of a task whose requests the service did not answer.
constexpr int kExtractorNetworkFailed = 3;
// Whether the flow window may run a task that ended with the error again, on the job's thread:
// the service away, the login refused.
constexpr bool extractorErrorCanBeRetried(int errorId)
{
    return errorId == kExtractorNetworkFailed || errorId == kExtractorLoginRefused;
}
// How long the end of a session waits for a cancelled task's threads: a task stops at its next
// step or within a moment of a request; one that does not is left to run on (logged).
constexpr int kExtractorEndWaitMs = 60000;
} // namespace kflows

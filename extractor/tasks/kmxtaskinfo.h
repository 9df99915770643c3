#pragma once
// The task state of one project id, the process-wide task registry and the list of running task
// threads, both behind one lock.
#include "kwinmsg.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class TKRBFileManager;
class TKVQFileManager;
class TKMXWork;

constexpr int TaskMsgError = 5213;
constexpr int TaskMsgProgress = 5214;
constexpr int TaskMsgCheckData = 5215;
constexpr int TaskMsgCancelled = 5216;
constexpr int TaskMsgFinished = 5217;

// Error ids of a failed step (report 5213, "errorid"): the service did not take the data, or it
// refused the session's credential (HTTP 401: the login has expired).
constexpr int TaskErrorNetwork = 3;
constexpr int TaskErrorLoginRefused = 10;

class TTaskInfo {
public:
    TTaskInfo(const QByteArray &projectId, const QByteArray &kind);
    ~TTaskInfo();
    TTaskInfo(const TTaskInfo &) = delete;
    TTaskInfo &operator=(const TTaskInfo &) = delete;

    const QByteArray &Kind() const { return m_kind; }
    const QByteArray &ProjectId() const { return m_projectId; }
    bool IsKind(const char *kind) const;

    // The package paths; a second check of the project may append while a thread reads.
    void AppendFile(const QString &path);
    QStringList Files() const;
    int FileCount() const;
    // The file manager the check made for the first path; the task state owns it.
    void AttachRebarManager(std::unique_ptr<TKRBFileManager> manager);
    void AttachCivilManager(std::unique_ptr<TKVQFileManager> manager);
    TKRBFileManager *RebarManager() const;
    TKVQFileManager *CivilManager() const;

    bool Stopped() const { return m_stop.load(); }
    bool CancelledByUser() const;
    void Cancel();
    // Stop without the user: the result and code of a failed step.
    void Fail(const QJsonObject &result, int reportCode);
    // Sets both flags as given, under the lock.
    void SetStop(bool stop, bool byUser);

    bool HasResult() const;
    QJsonObject Result() const;
    void SetResult(const QJsonObject &result);
    void ClearResult();
    int ReportCode() const;
    void SetReportCode(int code);

    kwin::HWND Window() const { return m_window.load(); }
    void SetWindow(kwin::HWND window) { m_window.store(window); }

    bool AutoSave() const;
    void SetAutoSave(bool value);
    QByteArray Version() const;
    void SetVersion(const QByteArray &value);

private:
    friend class TTaskRegistryAccess;
    struct TFile {
        QString Path;
        std::unique_ptr<TKRBFileManager> Rebar;
        std::unique_ptr<TKVQFileManager> Civil;
    };
    QByteArray m_kind;
    std::vector<std::unique_ptr<TFile>> m_files;
    // Managers replaced by a later check of the project.
    std::vector<std::unique_ptr<TKRBFileManager>> m_retiredRebar;
    std::vector<std::unique_ptr<TKVQFileManager>> m_retiredCivil;
    mutable QMutex m_lock;
    QByteArray m_projectId;
    std::atomic<bool> m_stop{false};
    QJsonObject m_result;
    bool m_hasResult = false;
    int m_reportCode = 0;
    std::atomic<kwin::HWND> m_window{0};
    bool m_cancelledByUser = false;
    bool m_autoSave = true;
    QByteArray m_version;
    // Registry bookkeeping, under the registry's lock: threads of the project still running, and
    // whether the last of them is to take the state out of the registry.
    int m_users = 0;
    bool m_removeWhenIdle = false;
};

using TTaskInfoPtr = std::shared_ptr<TTaskInfo>;

namespace kmxtasks {

// How long the end of the library (UnInitilizeData, and the host's exit behind it) waits for its
// task threads once it has told them to stop. A thread still at work then, inside a long step or
// an adapter call that blocks, is let go: it runs out on its own with its task state, the storage
// stays for it and the library stays loaded.
constexpr int kThreadEndWaitMs = 10000;

// InitializeData / UnInitilizeData. Shutdown returns true when every task thread has ended within
// the wait, false when one was let go. A second Shutdown while one is under way returns once that
// one is done.
void Initialize();
bool Shutdown();
bool IsShutdown();
// Sets the wait of Shutdown (kThreadEndWaitMs until a test sets another; a negative value
// restores it).
void SetThreadEndWait(int milliseconds);
// The Shutdown calls under way: the one that does the work and those that wait for it.
int ShutdownCalls();
bool Initialized();

TTaskInfoPtr Find(const QByteArray &projectId);
// The state of a project for a check: a new one, or the registered one (with the path appended
// when the kind agrees).
TTaskInfoPtr FindOrCreate(const QByteArray &projectId, const QByteArray &kind, const QString &path);
// Registers a state made elsewhere (replacing one of the same id).
void Add(const TTaskInfoPtr &task);
// Takes the state out of the registry at once (the threads that hold it keep their reference).
void Remove(const QByteArray &projectId);
int TaskCount();

// A thread of the project takes the state for its run; at its end it gives it back, saying whether
// the state should leave the registry. The last thread of the project decides.
TTaskInfoPtr Acquire(const QByteArray &projectId);
void Release(const TTaskInfoPtr &task, bool remove);

// The thread list: a thread is listed and its handle kept in one step with its start (StartThread),
// so Shutdown, which takes the handles under the same lock, joins or lets go every thread it did
// not refuse.
// A thread leaves the list in its destructor.
void RemoveThread(TKMXWork *thread);
// Lists the thread under the project and starts it on body. After Shutdown it starts nothing and
// raises EVastoError. One that has ended is joined as a later thread starts. The first start also
// keeps the library loaded for the life of the process: an unload under a running thread would
// take its code away.
void StartThread(const QByteArray &projectId, TKMXWork *thread, std::function<void()> body);
// Said by a thread as the last thing it does with the registry, after it has left the list.
void ThreadEnded();
// A check that keeps its state for the extraction hands it over before its final report: from
// then on a cancel is answered as for a state with no thread. False, and nothing changes, when the
// state was cancelled first. This and CancelState decide under one lock, so a cancel is either
// seen by the thread or answered by the caller, never lost between them.
bool HandOver(TKMXWork *thread, const TTaskInfo &task);
// Cancels the state (when given); true when a thread of the project still works on it.
bool CancelState(const QByteArray &projectId, TTaskInfo *task);
int ThreadCount();
// Runs action on the first thread of the project, under the lock, so the thread cannot go away.
bool WithFirstThread(const QByteArray &projectId, const std::function<void(TKMXWork *)> &action);
// Waits until no task thread is left, at most timeoutMs; true when none is.
bool WaitForThreads(int timeoutMs);
// The same for the threads of one project.
bool WaitForProjectThreads(const QByteArray &projectId, int timeoutMs);

} // namespace kmxtasks

#include "tasks/kmxtaskinfo.h"

#include "packages/kmxpackagefiles.h"
#include "storage/kmxdatastorage.h"
#include "tasks/kmxwork.h"
#include "vasto/vastoerror.h"
#include "vasto/vastohashutils.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QWaitCondition>
#include <dlfcn.h>
#include <pthread.h>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <utility>

TTaskInfo::TTaskInfo(const QByteArray &projectId, const QByteArray &kind) : m_kind(kind), m_projectId(projectId)
{
    TKMXDataStorage::Instance();
}

TTaskInfo::~TTaskInfo() = default;

bool TTaskInfo::IsKind(const char *kind) const { return vastohash::SameText(m_kind, kind); }

void TTaskInfo::AppendFile(const QString &path)
{
    QMutexLocker lock(&m_lock);
    auto file = std::make_unique<TFile>();
    file->Path = path;
    m_files.push_back(std::move(file));
}

QStringList TTaskInfo::Files() const
{
    QMutexLocker lock(&m_lock);
    QStringList paths;
    for (const auto &f : m_files)
        paths.append(f->Path);
    return paths;
}

int TTaskInfo::FileCount() const
{
    QMutexLocker lock(&m_lock);
    return int(m_files.size());
}

void TTaskInfo::AttachRebarManager(std::unique_ptr<TKRBFileManager> manager)
{
    QMutexLocker lock(&m_lock);
    VastoAssert(!m_files.empty(), "task without a package");
    // A check still running may use the manager it attached: it goes with the state.
    if (m_files.front()->Rebar)
        m_retiredRebar.push_back(std::move(m_files.front()->Rebar));
    m_files.front()->Rebar = std::move(manager);
}

void TTaskInfo::AttachCivilManager(std::unique_ptr<TKVQFileManager> manager)
{
    QMutexLocker lock(&m_lock);
    VastoAssert(!m_files.empty(), "task without a package");
    if (m_files.front()->Civil)
        m_retiredCivil.push_back(std::move(m_files.front()->Civil));
    m_files.front()->Civil = std::move(manager);
}

TKRBFileManager *TTaskInfo::RebarManager() const
{
    QMutexLocker lock(&m_lock);
    return m_files.empty() ? nullptr : m_files.front()->Rebar.get();
}

TKVQFileManager *TTaskInfo::CivilManager() const
{
    QMutexLocker lock(&m_lock);
    return m_files.empty() ? nullptr : m_files.front()->Civil.get();
}

bool TTaskInfo::CancelledByUser() const
{
    QMutexLocker lock(&m_lock);
    return m_cancelledByUser;
}

void TTaskInfo::Cancel() { SetStop(true, true); }

void TTaskInfo::SetStop(bool stop, bool byUser)
{
    QMutexLocker lock(&m_lock);
    m_stop.store(stop);
    m_cancelledByUser = byUser;
}

void TTaskInfo::Fail(const QJsonObject &result, int reportCode)
{
    QMutexLocker lock(&m_lock);
    m_stop.store(true);
    m_cancelledByUser = false;
    m_result = result;
    m_hasResult = true;
    m_reportCode = reportCode;
}

bool TTaskInfo::HasResult() const
{
    QMutexLocker lock(&m_lock);
    return m_hasResult;
}

QJsonObject TTaskInfo::Result() const
{
    QMutexLocker lock(&m_lock);
    return m_result;
}

void TTaskInfo::SetResult(const QJsonObject &result)
{
    QMutexLocker lock(&m_lock);
    m_result = result;
    m_hasResult = true;
}

void TTaskInfo::ClearResult()
{
    QMutexLocker lock(&m_lock);
    m_result = QJsonObject();
    m_hasResult = false;
}

int TTaskInfo::ReportCode() const
{
    QMutexLocker lock(&m_lock);
    return m_reportCode;
}

void TTaskInfo::SetReportCode(int code)
{
    QMutexLocker lock(&m_lock);
    m_reportCode = code;
}

bool TTaskInfo::AutoSave() const
{
    QMutexLocker lock(&m_lock);
    return m_autoSave;
}

void TTaskInfo::SetAutoSave(bool value)
{
    QMutexLocker lock(&m_lock);
    m_autoSave = value;
}

QByteArray TTaskInfo::Version() const
{
    QMutexLocker lock(&m_lock);
    return m_version;
}

void TTaskInfo::SetVersion(const QByteArray &value)
{
    QMutexLocker lock(&m_lock);
    m_version = value;
}

// ---- registry and thread list ----

class TTaskRegistryAccess {
public:
    static int &Users(TTaskInfo &t) { return t.m_users; }
    static bool &RemoveWhenIdle(TTaskInfo &t) { return t.m_removeWhenIdle; }
};

namespace {

struct TTaskHolder {
    TTaskInfoPtr Task;
};

// A started task thread not yet joined nor let go. A POSIX thread rather than a std::thread: the
// end of the library joins with a deadline (pthread_timedjoin_np), which a std::thread cannot.
struct TThreadHandle {
    pthread_t Id{};
};

void *runThreadBody(void *argument)
{
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()> *>(argument));
    (*body)();
    return nullptr;
}

TThreadHandle startThreadBody(std::function<void()> body)
{
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    TThreadHandle handle;
    const int error = ::pthread_create(&handle.Id, nullptr, &runThreadBody, owned.get());
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "task thread not started");
    owned.release();
    return handle;
}

std::atomic<int> g_endWaitMs{kmxtasks::kThreadEndWaitMs};

struct TRegistry {
    QMutex Lock;
    QWaitCondition ThreadsGone;
    std::unique_ptr<TStrKeyObjHash<TTaskHolder>> Tasks;
    std::unique_ptr<std::vector<std::pair<QByteArray, TKMXWork *>>> Threads;
    // Threads still listed that have handed their state over (see HandOver).
    std::vector<TKMXWork *> HandedOver;
    // The started threads not yet joined, and those of them that have ended.
    std::vector<TThreadHandle> Handles;
    std::vector<pthread_t> Ended;
    // Threads an end of the library let go still at work: their word that they ended is not kept
    // (their id may name a later thread once they are gone).
    std::vector<pthread_t> LetGo;
    bool Shutdown = false;
    // A shutdown is under way; a second one waits for its end.
    bool ShuttingDown = false;
    int ShutdownCalls = 0;
    QWaitCondition ShutdownDone;
};

TRegistry &registry()
{
    // Never destroyed: a work thread still running when the process ends leaves the list at its
    // very end, after the statics' destructors may have run.
    static TRegistry *r = new TRegistry;
    return *r;
}

void requireTasks(TRegistry &r)
{
    if (!r.Tasks)
        throw EVastoError(QStringLiteral("MetricExtractor is not initialised (InitializeData)"));
}

std::vector<pthread_t>::iterator findThread(std::vector<pthread_t> &ids, pthread_t id)
{
    return std::find_if(ids.begin(), ids.end(), [id](pthread_t other) { return ::pthread_equal(other, id) != 0; });
}

// Under the lock: the handles of the threads that have ended, out of the registry.
std::vector<TThreadHandle> takeEndedLocked(TRegistry &r)
{
    std::vector<TThreadHandle> ended;
    for (auto it = r.Handles.begin(); it != r.Handles.end();) {
        const auto found = findThread(r.Ended, it->Id);
        if (found == r.Ended.end()) {
            ++it;
            continue;
        }
        r.Ended.erase(found);
        ended.push_back(*it);
        it = r.Handles.erase(it);
    }
    return ended;
}

// Threads that have said they ended: only their last steps (thread-local destructors) are left.
void joinAll(const std::vector<TThreadHandle> &threads)
{
    for (const TThreadHandle &thread : threads)
        ::pthread_join(thread.Id, nullptr);
}

// Under the lock: a thread still at work is let go; it runs out on its own.
void letGoLocked(TRegistry &r, const TThreadHandle &thread)
{
    ::pthread_detach(thread.Id);
    const auto said = findThread(r.Ended, thread.Id);
    if (said != r.Ended.end())
        r.Ended.erase(said);
    else
        r.LetGo.push_back(thread.Id);
}

// Under the lock: waits until every thread has left the list (it no longer touches its task state
// nor the storage), at most until the deadline; true when none is left.
bool waitForThreadsLocked(TRegistry &r, const QDeadlineTimer &deadline)
{
    while (r.Threads && !r.Threads->empty()) {
        if (!r.ThreadsGone.wait(&r.Lock, deadline))
            return !r.Threads || r.Threads->empty();
    }
    return true;
}

void removeLocked(TRegistry &r, const QByteArray &projectId)
{
    if (r.Tasks && r.Tasks->Get(projectId))
        r.Tasks->Remove(projectId);
}

} // namespace

namespace kmxtasks {

void Initialize()
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    // An end under way frees the registry's tasks as it finishes.
    while (r.ShuttingDown)
        r.ShutdownDone.wait(&r.Lock);
    r.Tasks = std::make_unique<TStrKeyObjHash<TTaskHolder>>(257, true);
    if (!r.Threads)
        r.Threads = std::make_unique<std::vector<std::pair<QByteArray, TKMXWork *>>>();
    r.Shutdown = false;
}

bool Shutdown()
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    ++r.ShutdownCalls;
    if (r.ShuttingDown) {
        // A second end beside the first: the first takes the threads and frees what they leave;
        // this one returns once that is done, so neither returns while the other still frees.
        while (r.ShuttingDown)
            r.ShutdownDone.wait(&r.Lock);
        --r.ShutdownCalls;
        return !r.Threads || r.Threads->empty();
    }
    r.ShuttingDown = true;
    r.Shutdown = true;
    // Threads still running are stopped; they send nothing more once the flag is set.
    if (r.Tasks) {
        for (TTaskHolder *h : r.Tasks->Objects())
            h->Task->SetStop(true, true);
    }
    if (r.Threads) {
        for (auto &entry : *r.Threads)
            entry.second->Resume();
    }
    // Every thread started before the flag has its handle here (StartThread keeps it in the same
    // step), and none starts after it. They were told to stop, but one may be inside a long step
    // or an adapter call that blocks: the wait for them is bounded, and a thread still listed then
    // keeps the storage it uses.
    const QDeadlineTimer deadline(g_endWaitMs.load());
    waitForThreadsLocked(r, deadline);
    std::vector<TThreadHandle> threads;
    threads.swap(r.Handles);
    lock.unlock();
    // A thread that has left the list runs only its last steps; joined within what is left of the
    // wait, else let go.
    timespec until{};
    ::clock_gettime(CLOCK_REALTIME, &until);
    const qint64 left = deadline.remainingTime();
    until.tv_sec += time_t(left / 1000);
    until.tv_nsec += long(left % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    std::vector<TThreadHandle> late;
    std::vector<pthread_t> joined;
    for (const TThreadHandle &thread : threads) {
        if (::pthread_timedjoin_np(thread.Id, nullptr, &until) == 0)
            joined.push_back(thread.Id);
        else
            late.push_back(thread);
    }
    std::unique_ptr<TStrKeyObjHash<TTaskHolder>> tasks;
    bool threadsLeft = false;
    lock.relock();
    for (const pthread_t id : joined) {
        const auto said = findThread(r.Ended, id);
        if (said != r.Ended.end())
            r.Ended.erase(said);
    }
    for (const TThreadHandle &thread : late)
        letGoLocked(r, thread);
    // A thread let go holds its own task state; the registry's go.
    tasks = std::move(r.Tasks);
    threadsLeft = r.Threads && !r.Threads->empty();
    if (r.Threads && !threadsLeft)
        r.Threads.reset();
    lock.unlock();
    tasks.reset();
    // The storage (and the engine it loaded) stays while a thread let go may still use it: the
    // next InitializeData finds it, and the end after the last thread has gone frees it. The
    // library itself stays loaded (pinLibrary).
    if (!threadsLeft)
        TKMXDataStorage::FreeInstance();
    lock.relock();
    r.ShuttingDown = false;
    --r.ShutdownCalls;
    r.ShutdownDone.wakeAll();
    return !threadsLeft;
}

int ShutdownCalls()
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    return r.ShutdownCalls;
}

void SetThreadEndWait(int milliseconds) { g_endWaitMs.store(milliseconds >= 0 ? milliseconds : kThreadEndWaitMs); }

bool IsShutdown()
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    return r.Shutdown;
}

bool Initialized()
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    return r.Tasks != nullptr;
}

TTaskInfoPtr Find(const QByteArray &projectId)
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    if (!r.Tasks)
        return nullptr;
    TTaskHolder *h = r.Tasks->Get(projectId);
    return h ? h->Task : nullptr;
}

TTaskInfoPtr FindOrCreate(const QByteArray &projectId, const QByteArray &kind, const QString &path)
{
    TRegistry &r = registry();
    TTaskInfoPtr task;
    {
        QMutexLocker lock(&r.Lock);
        requireTasks(r);
        if (TTaskHolder *h = r.Tasks->Get(projectId)) {
            if (!vastohash::SameText(h->Task->Kind(), kind))
                return h->Task;
            task = h->Task;
        } else {
            auto holder = std::make_unique<TTaskHolder>();
            holder->Task = std::make_shared<TTaskInfo>(projectId, kind);
            task = holder->Task;
            r.Tasks->Add(projectId, holder.get());
            holder.release();
        }
    }
    // Paths keep the platform's separator.
    task->AppendFile(path);
    return task;
}

void Add(const TTaskInfoPtr &task)
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    requireTasks(r);
    removeLocked(r, task->ProjectId());
    auto holder = std::make_unique<TTaskHolder>();
    holder->Task = task;
    r.Tasks->Add(task->ProjectId(), holder.get());
    holder.release();
}

void Remove(const QByteArray &projectId)
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    removeLocked(r, projectId);
}

int TaskCount()
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    return r.Tasks ? r.Tasks->Count() : 0;
}

TTaskInfoPtr Acquire(const QByteArray &projectId)
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    if (!r.Tasks)
        return nullptr;
    TTaskHolder *h = r.Tasks->Get(projectId);
    if (!h)
        return nullptr;
    ++TTaskRegistryAccess::Users(*h->Task);
    return h->Task;
}

void Release(const TTaskInfoPtr &task, bool remove)
{
    if (!task)
        return;
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    int &users = TTaskRegistryAccess::Users(*task);
    bool &removeWhenIdle = TTaskRegistryAccess::RemoveWhenIdle(*task);
    --users;
    removeWhenIdle = remove;
    if (users > 0 || !removeWhenIdle || !r.Tasks)
        return;
    // Only this very state leaves: a later check may have registered a new one under the id.
    if (TTaskHolder *h = r.Tasks->Get(task->ProjectId()); h && h->Task == task)
        r.Tasks->Remove(task->ProjectId());
}

namespace {
// As the process ends without Shutdown: the ended threads are joined, and one still at work is
// left to run out, as a detached thread would have been. Registered once the library is pinned,
// so it runs at the process's exit, never at an unload.
void releaseHandlesAtExit()
{
    TRegistry &r = registry();
    std::vector<TThreadHandle> ended;
    {
        QMutexLocker lock(&r.Lock);
        ended = takeEndedLocked(r);
        std::vector<TThreadHandle> running;
        running.swap(r.Handles);
        for (const TThreadHandle &thread : running)
            letGoLocked(r, thread);
    }
    joinAll(ended);
}

// Keeps this library loaded until the process ends: a host that unloads it while a task thread
// still runs would take the thread's code away under it.
bool pinLibrary()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&releaseHandlesAtExit), &info) == 0 || !info.dli_fname)
        return false;
    // A library linked into a program (the tests' static core) is the program itself: nothing
    // to pin, and the program's exit runs the hook.
    return ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}
} // namespace

void StartThread(const QByteArray &projectId, TKMXWork *thread, std::function<void()> body)
{
    static const bool pinned = [] {
        const bool ok = pinLibrary();
        std::atexit(releaseHandlesAtExit);
        return ok;
    }();
    (void)pinned;
    TRegistry &r = registry();
    std::vector<TThreadHandle> ended;
    {
        QMutexLocker lock(&r.Lock);
        if (r.Shutdown)
            throw EVastoError(QStringLiteral("MetricExtractor is shutting down (UnInitilizeData)"));
        if (!r.Threads)
            r.Threads = std::make_unique<std::vector<std::pair<QByteArray, TKMXWork *>>>();
        r.Threads->emplace_back(projectId, thread);
        // The threads that ended before this one: this one may say it ended while its last steps
        // still run, and its starter must not wait for them.
        ended = takeEndedLocked(r);
        try {
            // Started under the lock: the thread cannot leave the list, nor Shutdown take the
            // handles, before its handle is kept.
            r.Handles.push_back(startThreadBody(std::move(body)));
        } catch (...) {
            r.Threads->pop_back();
            throw;
        }
    }
    joinAll(ended);
}

void ThreadEnded()
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    const pthread_t self = ::pthread_self();
    const auto letGo = findThread(r.LetGo, self);
    if (letGo != r.LetGo.end())
        r.LetGo.erase(letGo);
    else
        r.Ended.push_back(self);
}

void RemoveThread(TKMXWork *thread)
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    if (!r.Threads)
        return;
    for (auto it = r.Threads->begin(); it != r.Threads->end(); ++it) {
        if (it->second == thread) {
            r.Threads->erase(it);
            break;
        }
    }
    r.HandedOver.erase(std::remove(r.HandedOver.begin(), r.HandedOver.end(), thread), r.HandedOver.end());
    // A wait for one project's threads hears of every thread that goes.
    r.ThreadsGone.wakeAll();
}

bool HandOver(TKMXWork *thread, const TTaskInfo &task)
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    if (task.Stopped())
        return false;
    r.HandedOver.push_back(thread);
    return true;
}

bool CancelState(const QByteArray &projectId, TTaskInfo *task)
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    if (task)
        task->Cancel();
    if (!r.Threads)
        return false;
    for (const auto &entry : *r.Threads) {
        if (vastohash::SameText(entry.first, projectId)
            && std::find(r.HandedOver.begin(), r.HandedOver.end(), entry.second) == r.HandedOver.end())
            return true;
    }
    return false;
}

int ThreadCount()
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    return r.Threads ? int(r.Threads->size()) : 0;
}

bool WithFirstThread(const QByteArray &projectId, const std::function<void(TKMXWork *)> &action)
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    if (!r.Threads)
        return false;
    for (auto &entry : *r.Threads) {
        if (vastohash::SameText(entry.first, projectId)) {
            action(entry.second);
            return true;
        }
    }
    return false;
}

bool WaitForProjectThreads(const QByteArray &projectId, int timeoutMs)
{
    TRegistry &r = registry();
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&r.Lock);
    const auto running = [&r, &projectId] {
        if (!r.Threads)
            return false;
        return std::any_of(r.Threads->begin(), r.Threads->end(),
                           [&projectId](const auto &entry) { return vastohash::SameText(entry.first, projectId); });
    };
    while (running()) {
        if (!r.ThreadsGone.wait(&r.Lock, deadline))
            return !running();
    }
    return true;
}

bool WaitForThreads(int timeoutMs)
{
    TRegistry &r = registry();
    QMutexLocker lock(&r.Lock);
    return waitForThreadsLocked(r, QDeadlineTimer(timeoutMs));
}

} // namespace kmxtasks

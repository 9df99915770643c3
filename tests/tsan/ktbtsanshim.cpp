// Preloaded into test programs built with ThreadSanitizer. Qt itself is not instrumented, so the
// sanitizer never sees its mutexes and wait conditions hand a lock from one thread to the next and
// reports every access made under them. This library stands in front of Qt's lock, unlock and
// wait entries, calls the real ones and tells the sanitizer what each one means: taking a mutex
// acquires what its last holder released, waking a wait condition releases to its waiters, and a
// semaphore's release hands over to the acquire that takes it (Qt's semaphore waits on a futex of
// its own, not on its mutex). A queued signal hands over from its emission to its slot. GLib's
// main contexts hand over their making to the threads that wake them.
// QThread::wait is the same hand-over inside Qt (a mutex and a wait condition the program never
// calls), so the end of a thread that QThread::start began releases to the wait that sees it
// finished, and to an isFinished that does. The sanitizer's entries are weak, so the library does
// nothing harmful in programs without it.
#include <QEvent>
#include <QObject>
#include <private/qobject_p.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

extern "C" {
void __tsan_acquire(void *address) __attribute__((weak));
void __tsan_release(void *address) __attribute__((weak));
}

namespace {

void acquire(void *address)
{
    if (__tsan_acquire)
        __tsan_acquire(address);
}

void release(void *address)
{
    if (__tsan_release)
        __tsan_release(address);
}

// The entry of Qt that this library stands in front of.
template <class Function> Function next(const char *name)
{
    void *found = dlvsym(RTLD_NEXT, name, "Qt_5");
    if (!found)
        found = dlsym(RTLD_NEXT, name);
    if (!found) {
        std::fprintf(stderr, "ktbtsanshim: %s not found\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

// QDeadlineTimer as Qt passes it by value: two integers and the timer type.
struct DeadlineTimer {
    int64_t t1;
    unsigned t2;
    int type;
};

// Threads begun by QThread::start (keyed by the QThread), and those whose start routine returned.
// Never destroyed: threads still running at exit use them after static destruction.
std::mutex &g_threads = *new std::mutex;
std::set<void *> &g_started = *new std::set<void *>;
std::set<void *> &g_ended = *new std::set<void *>;
thread_local void *t_starting = nullptr;

struct Start {
    void *(*routine)(void *);
    void *argument;
};

void *runThread(void *start)
{
    const Start s = *static_cast<Start *>(start);
    delete static_cast<Start *>(start);
    void *result = s.routine(s.argument);
    release(s.argument);
    std::lock_guard<std::mutex> lock(g_threads);
    g_ended.insert(s.argument);
    return result;
}

// After a wait that found the thread finished: waits the few instructions until its start routine
// has returned, then acquires what it released.
void joined(void *thread)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(g_threads);
            if (!g_started.count(thread))
                return; // never started here
            if (g_ended.count(thread)) {
                g_started.erase(thread);
                g_ended.erase(thread);
                break;
            }
        }
        if (std::chrono::steady_clock::now() > giveUp)
            return;
        sched_yield();
    }
    acquire(thread);
}

} // namespace

extern "C" {

// QMutex::lock()
void _ZN6QMutex4lockEv(void *self)
{
    static auto real = next<void (*)(void *)>("_ZN6QMutex4lockEv");
    real(self);
    acquire(self);
}

// QMutex::tryLock(int)
bool _ZN6QMutex7tryLockEi(void *self, int timeout)
{
    static auto real = next<bool (*)(void *, int)>("_ZN6QMutex7tryLockEi");
    const bool locked = real(self, timeout);
    if (locked)
        acquire(self);
    return locked;
}

// QMutex::unlock()
void _ZN6QMutex6unlockEv(void *self)
{
    static auto real = next<void (*)(void *)>("_ZN6QMutex6unlockEv");
    release(self);
    real(self);
}

// QBasicMutex::lockInternal(), reached when the inline fast path finds the mutex taken.
void _ZN11QBasicMutex12lockInternalEv(void *self)
{
    static auto real = next<void (*)(void *)>("_ZN11QBasicMutex12lockInternalEv");
    real(self);
    acquire(self);
}

// QBasicMutex::lockInternal(int)
bool _ZN11QBasicMutex12lockInternalEi(void *self, int timeout)
{
    static auto real = next<bool (*)(void *, int)>("_ZN11QBasicMutex12lockInternalEi");
    const bool locked = real(self, timeout);
    if (locked)
        acquire(self);
    return locked;
}

// QBasicMutex::unlockInternal()
void _ZN11QBasicMutex14unlockInternalEv(void *self)
{
    static auto real = next<void (*)(void *)>("_ZN11QBasicMutex14unlockInternalEv");
    release(self);
    real(self);
}

// QWaitCondition::wait(QMutex *, QDeadlineTimer): gives the mutex up while it sleeps and takes it
// back before it returns.
bool _ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(void *self, void *mutex, DeadlineTimer deadline)
{
    static auto real = next<bool (*)(void *, void *, DeadlineTimer)>("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    release(mutex);
    const bool woken = real(self, mutex, deadline);
    acquire(mutex);
    acquire(self);
    return woken;
}

// QWaitCondition::wait(QMutex *, unsigned long)
bool _ZN14QWaitCondition4waitEP6QMutexm(void *self, void *mutex, unsigned long time)
{
    static auto real = next<bool (*)(void *, void *, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    release(mutex);
    const bool woken = real(self, mutex, time);
    acquire(mutex);
    acquire(self);
    return woken;
}

// QWaitCondition::wakeOne()
void _ZN14QWaitCondition7wakeOneEv(void *self)
{
    static auto real = next<void (*)(void *)>("_ZN14QWaitCondition7wakeOneEv");
    release(self);
    real(self);
}

// QWaitCondition::wakeAll()
void _ZN14QWaitCondition7wakeAllEv(void *self)
{
    static auto real = next<void (*)(void *)>("_ZN14QWaitCondition7wakeAllEv");
    release(self);
    real(self);
}

// QSemaphore::acquire(int): takes what the releases it waited for released.
void _ZN10QSemaphore7acquireEi(void *self, int n)
{
    static auto real = next<void (*)(void *, int)>("_ZN10QSemaphore7acquireEi");
    real(self, n);
    acquire(self);
}

// QSemaphore::tryAcquire(int)
bool _ZN10QSemaphore10tryAcquireEi(void *self, int n)
{
    static auto real = next<bool (*)(void *, int)>("_ZN10QSemaphore10tryAcquireEi");
    const bool taken = real(self, n);
    if (taken)
        acquire(self);
    return taken;
}

// QSemaphore::tryAcquire(int, int)
bool _ZN10QSemaphore10tryAcquireEii(void *self, int n, int timeout)
{
    static auto real = next<bool (*)(void *, int, int)>("_ZN10QSemaphore10tryAcquireEii");
    const bool taken = real(self, n, timeout);
    if (taken)
        acquire(self);
    return taken;
}

// QSemaphore::release(int)
void _ZN10QSemaphore7releaseEi(void *self, int n)
{
    static auto real = next<void (*)(void *, int)>("_ZN10QSemaphore7releaseEi");
    release(self);
    real(self, n);
}

// A queued signal: the emitting thread posts the call to the receiver's thread under a mutex of
// Qt's own, which its inline fast path and its calls inside Qt keep from this library. The
// emission releases on the sender, and the call, delivered to the receiver's QObject::event,
// acquires from it: what the emitting thread did before it emitted comes before the slot. (A
// later emission of the same sender, made before the delivery, counts too.)
void _ZN11QMetaObject8activateEP7QObjectPKS_iPPv(void *sender, const void *meta, int index, void **arguments)
{
    static auto real = next<void (*)(void *, const void *, int, void **)>("_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    release(sender);
    real(sender, meta, index, arguments);
}

void _ZN11QMetaObject8activateEP7QObjectiPPv(void *sender, int index, void **arguments)
{
    static auto real = next<void (*)(void *, int, void **)>("_ZN11QMetaObject8activateEP7QObjectiPPv");
    release(sender);
    real(sender, index, arguments);
}

void _ZN11QMetaObject8activateEP7QObjectiiPPv(void *sender, int offset, int index, void **arguments)
{
    static auto real = next<void (*)(void *, int, int, void **)>("_ZN11QMetaObject8activateEP7QObjectiiPPv");
    release(sender);
    real(sender, offset, index, arguments);
}

// QObject::event(QEvent *), as the receivers' classes reach it (through their own tables or their
// own event()).
bool _ZN7QObject5eventEP6QEvent(QObject *self, QEvent *event)
{
    static auto real = next<bool (*)(QObject *, QEvent *)>("_ZN7QObject5eventEP6QEvent");
    if (event && event->type() == QEvent::MetaCall) {
        if (const QObject *sender = static_cast<const QAbstractMetaCallEvent *>(event)->sender())
            acquire(const_cast<QObject *>(sender));
    }
    return real(self, event);
}

// GLib's main contexts, which Qt's event dispatcher makes per thread: a thread that wakes another's
// context (posting it an event) learned of that context through Qt, so the context's making
// (its wake-up descriptor among it) comes before the wake-up, and every wake-up before its end.
void *g_main_context_new()
{
    static auto real = reinterpret_cast<void *(*)()>(dlsym(RTLD_NEXT, "g_main_context_new"));
    void *context = real();
    release(context);
    return context;
}

void *g_main_context_default()
{
    static auto real = reinterpret_cast<void *(*)()>(dlsym(RTLD_NEXT, "g_main_context_default"));
    void *context = real();
    release(context);
    return context;
}

void g_main_context_wakeup(void *context)
{
    static auto real = reinterpret_cast<void (*)(void *)>(dlsym(RTLD_NEXT, "g_main_context_wakeup"));
    acquire(context);
    real(context);
    release(context);
}

// The last reference's drop destroys the context (closing its wake-up descriptor); Qt drops it
// only after no thread can wake it any more.
void g_main_context_unref(void *context)
{
    static auto real = reinterpret_cast<void (*)(void *)>(dlsym(RTLD_NEXT, "g_main_context_unref"));
    acquire(context);
    real(context);
}

// pthread_create, when QThread::start calls it for the thread this library is starting: the start
// routine is wrapped so that its end is known.
int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*routine)(void *), void *argument)
{
    static auto real = reinterpret_cast<int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *)>(
        dlsym(RTLD_NEXT, "pthread_create"));
    if (!t_starting || argument != t_starting || !__tsan_release)
        return real(thread, attributes, routine, argument);
    auto *start = new Start{routine, argument};
    const int result = real(thread, attributes, runThread, start);
    if (result != 0)
        delete start;
    return result;
}

// QThread::start(QThread::Priority)
void _ZN7QThread5startENS_8PriorityE(void *self, int priority)
{
    static auto real = next<void (*)(void *, int)>("_ZN7QThread5startENS_8PriorityE");
    {
        std::lock_guard<std::mutex> lock(g_threads);
        g_started.insert(self);
        g_ended.erase(self);
    }
    t_starting = self;
    real(self, priority);
    t_starting = nullptr;
}

// QThread::wait(QDeadlineTimer)
bool _ZN7QThread4waitE14QDeadlineTimer(void *self, DeadlineTimer deadline)
{
    static auto real = next<bool (*)(void *, DeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool finished = real(self, deadline);
    if (finished)
        joined(self);
    return finished;
}

// QThread::isFinished(): a thread seen finished is joined as a wait would join it.
bool _ZNK7QThread10isFinishedEv(void *self)
{
    static auto real = next<bool (*)(void *)>("_ZNK7QThread10isFinishedEv");
    const bool finished = real(self);
    if (finished)
        joined(self);
    return finished;
}

// QThread::wait(unsigned long)
bool _ZN7QThread4waitEm(void *self, unsigned long time)
{
    static auto real = next<bool (*)(void *, unsigned long)>("_ZN7QThread4waitEm");
    const bool finished = real(self, time);
    if (finished)
        joined(self);
    return finished;
}

} // extern "C"

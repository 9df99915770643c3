// Preloaded into test programs built with ThreadSanitizer. Qt itself is not instrumented, so the
// sanitizer never sees its mutexes and wait conditions hand a lock from one thread to the next and
// reports every access made under them. This library stands in front of Qt's lock, unlock and
// wait entries, calls the real ones and tells the sanitizer what each one means: taking a mutex
// acquires what its last holder released, waking a wait condition releases to its waiters, and a
// semaphore's release hands over to the acquire that takes it (Qt's semaphore waits on a futex of
// its own, not on its mutex). A call that Qt queues for another thread (a signal's queued
// connection, QMetaObject::invokeMethod) hands over from its posting to its delivery, and only
// that call: see "Queued calls" below. GLib's main contexts hand over their making to the threads
// that wake them.
// QThread::wait is the same hand-over inside Qt (a mutex and a wait condition the program never
// calls), so the end of a thread that QThread::start began releases to the wait that sees it
// finished, and to an isFinished that does. The sanitizer's entries are weak, so the library does
// nothing harmful in programs without it.
//
// Qt calls its own entries directly, never through this library: only the program's calls into Qt
// (and those from one Qt library into another) reach it.
#include <QEvent>
#include <QObject>
#include <private/qmetaobject_p.h>
#include <private/qobject_p.h>
#include <private/qthread_p.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

extern "C" {
void __tsan_acquire(void *address) __attribute__((weak));
void __tsan_release(void *address) __attribute__((weak));
// glibc's allocator under the sanitizer's (which stands in front of malloc and free).
void *__libc_malloc(size_t size);
void __libc_free(void *block);
// Defined below: the entries a class's event() reaches this library by.
bool _ZN7QObject5eventEP6QEvent(QObject *self, QEvent *event);
bool _ZN16QCoreApplication5eventEP6QEvent(QObject *self, QEvent *event);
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

// An entry of Qt that the library calls without standing in front of it.
template <class Function> Function qtEntry(const char *name)
{
    void *found = dlsym(RTLD_DEFAULT, name);
    if (!found) {
        std::fprintf(stderr, "ktbtsanshim: %s not found\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

// The library's own bookkeeping must order nothing: a mutex the sanitizer saw would order every
// thread that passes through here after every thread that passed before, and a block the sanitizer
// allocated in one thread and freed in another would be reported. So it takes a spin lock of
// plain atomics (this library is not instrumented) and glibc's allocator directly.
class HiddenLock {
public:
    void lock()
    {
        while (m_taken.exchange(true, std::memory_order_acquire))
            sched_yield();
    }
    void unlock() { m_taken.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_taken{false};
};

template <class T> struct HiddenAllocator {
    using value_type = T;
    HiddenAllocator() = default;
    template <class U> HiddenAllocator(const HiddenAllocator<U> &) {}
    T *allocate(size_t n)
    {
        void *block = __libc_malloc(n * sizeof(T));
        if (!block)
            std::abort();
        return static_cast<T *>(block);
    }
    void deallocate(T *block, size_t) { __libc_free(block); }
    template <class U> bool operator==(const HiddenAllocator<U> &) const { return true; }
    template <class U> bool operator!=(const HiddenAllocator<U> &) const { return false; }
};

template <class T> using HiddenSet = std::set<T, std::less<T>, HiddenAllocator<T>>;
template <class K, class V> using HiddenMap = std::map<K, V, std::less<K>, HiddenAllocator<std::pair<const K, V>>>;
template <class K, class V>
using HiddenHash = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, HiddenAllocator<std::pair<const K, V>>>;

// Reads a private member of Qt's, as Qt's own inline code does: an explicit instantiation may name it.
template <class Tag, auto Member> struct Expose {
    friend auto member(Tag) { return Member; }
};
struct CallEventData {
    friend auto member(CallEventData);
};
struct SlotImpl {
    friend auto member(SlotImpl);
};
template struct Expose<CallEventData, &QMetaCallEvent::d>;
template struct Expose<SlotImpl, &QtPrivate::QSlotObjectBase::m_impl>;

// QDeadlineTimer as Qt passes it by value: two integers and the timer type.
struct DeadlineTimer {
    int64_t t1;
    unsigned t2;
    int type;
};

// Threads begun by QThread::start (keyed by the QThread), and those whose start routine returned.
// Never destroyed: threads still running at exit use them after static destruction.
HiddenLock g_threads;
HiddenSet<void *> &g_started = *new HiddenSet<void *>;
HiddenSet<void *> &g_ended = *new HiddenSet<void *>;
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
    std::lock_guard<HiddenLock> lock(g_threads);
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
            std::lock_guard<HiddenLock> lock(g_threads);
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

// Queued calls. Qt posts a queued call to its receiver's thread as an event, under a lock of its
// own that the program never calls, and delivers it there to the receiver's QObject::event. What
// Qt promises is that what the posting thread did before it posted comes before that one call,
// not before the calls it posts later. The posting itself happens inside Qt, out of reach, so the
// calls are told apart by what the program's call into Qt is about to post: for an emission, one
// call for each connection that Qt will queue (read as the emission reads them); for
// invokeMethod, the one call. Each gets a token of its own, released on before Qt posts and
// queued by (receiver, sender, signal), (receiver, method) or (receiver, functor); the delivery
// of a call with that key takes the oldest token of its queue and acquires it. A thread's calls
// to one receiver are delivered in the order it posted them, so the token is that call's own.
// Still approximate: a call Qt drops after its token was queued (arguments of a type it cannot
// queue, a receiver disconnected or moved to the emitting thread in between, posted events removed
// without being delivered) leaves its token behind, and every later call of that queue then takes
// the one before its own (less order than Qt gives, never more); and when two threads emit one
// sender's signal to one receiver at once, their tokens may be queued in one order and their calls
// posted in the other, so that each call takes the other thread's token.
struct Token {
    std::atomic<int> holders; // the queue, and a caller that waits for the call
    Token *next;
};

struct QueueKey {
    const void *receiver;
    const void *source; // the sender, the functor, or nothing for a method by name
    int index;          // the signal's index among its class's signals, the method's, or -1
    bool operator<(const QueueKey &other) const
    {
        return std::tie(receiver, source, index) < std::tie(other.receiver, other.source, other.index);
    }
};

struct TokenQueue {
    Token *first = nullptr;
    Token *last = nullptr;
};

HiddenLock g_queues;
HiddenMap<QueueKey, TokenQueue> &g_queued = *new HiddenMap<QueueKey, TokenQueue>;

// A token comes from the sanitizer's allocator, so that freeing it forgets its order; it is freed
// only by a thread that acquired it (the allocation counts as an access of the posting thread).
void drop(Token *token)
{
    if (token->holders.fetch_sub(1) == 1)
        std::free(token);
}

Token *post(const QueueKey &key, bool waited)
{
    auto *token = static_cast<Token *>(std::malloc(sizeof(Token)));
    if (!token)
        std::abort();
    new (&token->holders) std::atomic<int>(waited ? 2 : 1);
    token->next = nullptr;
    release(token);
    std::lock_guard<HiddenLock> lock(g_queues);
    TokenQueue &queue = g_queued[key];
    if (queue.last)
        queue.last->next = token;
    else
        queue.first = token;
    queue.last = token;
    return token;
}

Token *take(const QueueKey &key)
{
    std::lock_guard<HiddenLock> lock(g_queues);
    auto found = g_queued.find(key);
    if (found == g_queued.end())
        return nullptr;
    Token *token = found->second.first;
    found->second.first = token->next;
    if (!token->next)
        g_queued.erase(found);
    return token;
}

// A call Qt refused to post: its token leaves the queue, if no delivery took it.
bool unpost(const QueueKey &key, Token *token)
{
    std::lock_guard<HiddenLock> lock(g_queues);
    auto found = g_queued.find(key);
    if (found == g_queued.end())
        return false;
    Token *before = nullptr;
    for (Token *t = found->second.first; t; before = t, t = t->next) {
        if (t != token)
            continue;
        (before ? before->next : found->second.first) = t->next;
        if (found->second.last == t)
            found->second.last = before;
        if (!found->second.first)
            g_queued.erase(found);
        return true;
    }
    return false;
}

// A receiver destroyed: Qt drops the calls still posted to it, so their tokens go. They are left
// unfreed, as this thread acquired none of them.
void forgetReceiver(const void *receiver)
{
    std::lock_guard<HiddenLock> lock(g_queues);
    auto from = g_queued.lower_bound(QueueKey{receiver, nullptr, INT_MIN});
    auto to = from;
    while (to != g_queued.end() && to->first.receiver == receiver)
        ++to;
    g_queued.erase(from, to);
}

const void *currentThreadId()
{
    return reinterpret_cast<const void *>(pthread_self());
}

const void *threadIdOf(QObject *object)
{
    QThreadData *data = QObjectPrivate::get(object)->threadData.loadRelaxed();
    return data ? data->threadId.loadRelaxed() : nullptr;
}

// Whether a call delivered to this receiver reaches this library: its class's event() is
// QObject::event as the program's classes (and the other Qt libraries') reach it, or one of their
// own that calls down to it; a class of Qt's core library calls QObject::event directly (QThread,
// QTimer, QEventLoop, a plain QObject). Its calls are not told of (no token would ever be taken).
bool deliveryReachesUs(QObject *receiver)
{
    static const size_t eventSlot = [] {
        auto method = &QObject::event;
        ptrdiff_t entry[2];
        static_assert(sizeof method == sizeof entry, "Itanium member function pointer");
        std::memcpy(entry, &method, sizeof entry);
        return size_t(entry[0] - 1) / sizeof(void *); // a virtual one holds its table offset + 1
    }();
    static const void *qtCore = [] {
        Dl_info info;
        return dladdr(reinterpret_cast<void *>(next<bool (*)(QObject *, QEvent *)>("_ZN7QObject5eventEP6QEvent")), &info)
            ? info.dli_fbase
            : nullptr;
    }();
    static HiddenLock lock;
    static HiddenHash<const void *, bool> &known = *new HiddenHash<const void *, bool>;
    const void *table = *reinterpret_cast<void *const *>(receiver);
    {
        std::lock_guard<HiddenLock> locked(lock);
        auto found = known.find(table);
        if (found != known.end())
            return found->second;
    }
    void *event = static_cast<void *const *>(table)[eventSlot];
    Dl_info info;
    const bool reaches = event == reinterpret_cast<void *>(&_ZN7QObject5eventEP6QEvent) ||
        event == reinterpret_cast<void *>(&_ZN16QCoreApplication5eventEP6QEvent) || !dladdr(event, &info) ||
        info.dli_fbase != qtCore;
    std::lock_guard<HiddenLock> locked(lock);
    known.emplace(table, reaches);
    return reaches;
}

int signalOffset(const QMetaObject *meta)
{
    int offset = 0;
    for (const QMetaObject *m = meta->d.superdata; m; m = m->d.superdata)
        offset += QMetaObjectPrivate::get(m)->signalCount;
    return offset;
}

int methodOffset(const QMetaObject *meta)
{
    int offset = 0;
    for (const QMetaObject *m = meta->d.superdata; m; m = m->d.superdata)
        offset += QMetaObjectPrivate::get(m)->methodCount;
    return offset;
}

using Waits = std::vector<Token *, HiddenAllocator<Token *>>;

// Before an emission: a token for each call that Qt is about to queue, walking the sender's
// connections for the signal as QMetaObject::activate walks them (the emission's own walk is
// inside Qt). A blocking connection's token is also the caller's, to acquire the slot's work by
// once the emission returns (Qt's semaphore for it is out of sight too).
void queueCalls(QObject *sender, int signalIndex, Waits &waits)
{
    QObjectPrivate *d = QObjectPrivate::get(sender);
    if (d->blockSig)
        return;
    QObjectPrivate::ConnectionData *connections = d->connections.loadAcquire();
    if (!connections)
        return;
    // Held as the emission holds it: a connection removed meanwhile stays readable.
    connections->ref.ref();
    if (QObjectPrivate::SignalVector *vector = connections->signalVector.loadAcquire()) {
        const void *self = currentThreadId();
        const uint newest = connections->currentConnectionId.loadRelaxed();
        const QObjectPrivate::ConnectionList *list =
            signalIndex < vector->count() ? &vector->at(signalIndex) : &vector->at(-1);
        for (;;) {
            if (QObjectPrivate::Connection *c = list->first.loadRelaxed()) {
                do {
                    QObject *receiver = c->receiver.loadRelaxed();
                    QThreadData *thread = c->receiverThreadData.loadRelaxed();
                    if (!receiver || !thread)
                        continue;
                    const bool elsewhere = thread->threadId.loadRelaxed() != self;
                    const bool queued = c->connectionType == Qt::QueuedConnection ||
                        (c->connectionType == Qt::AutoConnection && elsewhere);
                    const bool blocking = c->connectionType == Qt::BlockingQueuedConnection && elsewhere;
                    if ((queued || blocking) && deliveryReachesUs(receiver)) {
                        Token *token = post(QueueKey{receiver, sender, signalIndex}, blocking);
                        if (blocking)
                            waits.push_back(token);
                    }
                } while ((c = c->nextConnectionList.loadRelaxed()) && c->id <= newest);
            }
            if (list == &vector->at(-1))
                break;
            list = &vector->at(-1);
        }
    }
    // Never the last holder but when another thread destroys the sender meanwhile; then the data
    // is left to leak rather than freed with Qt's own code.
    connections->ref.deref();
}

void emitted(const Waits &waits)
{
    for (Token *token : waits) {
        acquire(token);
        drop(token);
    }
}

// The key a delivered call was queued by.
QueueKey keyOf(QObject *receiver, QEvent *event)
{
    auto *call = static_cast<QAbstractMetaCallEvent *>(event);
    if (call->sender())
        return QueueKey{receiver, call->sender(), call->signalId()};
    static void *const callEventTable = static_cast<void **>(qtEntry<void *>("_ZTV14QMetaCallEvent")) + 2;
    if (*reinterpret_cast<void **>(event) != callEventTable)
        return QueueKey{receiver, nullptr, INT_MIN};
    auto *metaCall = static_cast<QMetaCallEvent *>(event);
    if (const void *functor = (metaCall->*member(CallEventData{})).slotObj_)
        return QueueKey{receiver, functor, -1};
    return QueueKey{receiver, nullptr, metaCall->id()};
}

// A delivery: acquires the call's token, and releases the slot's work on it for a caller that
// waits for it.
template <class Real> bool deliver(Real real, QObject *self, QEvent *event)
{
    Token *token = event && event->type() == QEvent::MetaCall ? take(keyOf(self, event)) : nullptr;
    if (token)
        acquire(token);
    const bool result = real(self, event);
    if (token) {
        release(token);
        drop(token);
    }
    return result;
}

// Whether a call made from this thread to the object with this type is queued, and waited for.
bool queuedTo(QObject *object, Qt::ConnectionType type, bool *waited)
{
    *waited = type == Qt::BlockingQueuedConnection;
    if (type == Qt::QueuedConnection || *waited)
        return true;
    return type == Qt::AutoConnection && threadIdOf(object) != currentThreadId();
}

// The method that QMetaObject::invokeMethod finds for the name and argument types, as it finds it:
// the signature as written, else normalised; -1 when there is none (Qt then posts nothing).
int methodIndex(QObject *object, const char *member, const char *const *typeNames, int typeCount)
{
    static auto indexOfMethod = qtEntry<int (*)(const QMetaObject *, const char *)>("_ZNK11QMetaObject13indexOfMethodEPKc");
    // QByteArray QMetaObject::normalizedSignature(const char *), its result written to the first
    // argument; and the release of that result's data.
    static auto normalized = qtEntry<void *(*)(void *, const char *)>("_ZN11QMetaObject19normalizedSignatureEPKc");
    static auto deallocate = qtEntry<void (*)(QArrayData *, size_t, size_t)>("_ZN10QArrayData10deallocateEPS_mm");
    std::vector<char, HiddenAllocator<char>> signature(member, member + std::strlen(member));
    if (signature.empty())
        return -1;
    signature.push_back('(');
    for (int i = 0; i < typeCount && typeNames[i] && *typeNames[i]; ++i) {
        if (i > 0)
            signature.push_back(',');
        signature.insert(signature.end(), typeNames[i], typeNames[i] + std::strlen(typeNames[i]));
    }
    signature.push_back(')');
    signature.push_back('\0');
    const QMetaObject *meta = object->metaObject();
    int index = indexOfMethod(meta, signature.data());
    if (index < 0) {
        QByteArrayData *text = nullptr;
        normalized(&text, signature.data());
        index = indexOfMethod(meta, static_cast<const char *>(text->data()));
        if (!text->ref.deref())
            deallocate(text, sizeof(char), alignof(QArrayData));
    }
    return index;
}

// Before an invokeMethod: the token of the one call Qt is about to queue, if it queues one.
Token *queueInvoke(QObject *object, const QueueKey &key, Qt::ConnectionType type, bool *waited)
{
    if (!object || !queuedTo(object, type, waited) || !deliveryReachesUs(object))
        return nullptr;
    return post(key, *waited);
}

// After it: a call Qt refused leaves no token; one waited for is done.
void invoked(bool posted, const QueueKey &key, Token *token, bool waited)
{
    if (!token)
        return;
    if (!posted && unpost(key, token))
        drop(token);
    if (waited) {
        acquire(token);
        drop(token);
    }
}

// A functor connected to a signal is a slot object of the program's, called by Qt in the emitting
// thread or the receiver's and destroyed by Qt in whichever thread drops its last reference (for
// a disconnected connection, the next to walk the sender's connections), after its last call:
// Qt's reference counts, out of sight, order that. Its operation entry is wrapped so that each
// call releases on the object and its destruction acquires from it.
using SlotOperation = void (*)(int, QtPrivate::QSlotObjectBase *, QObject *, void **, bool *);
enum { SlotDestroy = 0, SlotCall = 1 };
HiddenLock g_slots;
HiddenHash<const void *, SlotOperation> &g_slotOperations = *new HiddenHash<const void *, SlotOperation>;

void wrappedSlotOperation(int which, QtPrivate::QSlotObjectBase *slot, QObject *receiver, void **arguments, bool *result)
{
    SlotOperation operation;
    {
        std::lock_guard<HiddenLock> lock(g_slots);
        auto found = g_slotOperations.find(slot);
        if (found == g_slotOperations.end()) {
            std::fprintf(stderr, "ktbtsanshim: slot object %p not known\n", static_cast<void *>(slot));
            std::abort();
        }
        operation = found->second;
        if (which == SlotDestroy)
            g_slotOperations.erase(found);
    }
    if (which == SlotDestroy)
        acquire(slot);
    operation(which, slot, receiver, arguments, result);
    if (which == SlotCall)
        release(slot);
}

void wrapSlotObject(QtPrivate::QSlotObjectBase *slot)
{
    auto *entry = const_cast<SlotOperation *>(&(slot->*member(SlotImpl{})));
    {
        std::lock_guard<HiddenLock> lock(g_slots);
        g_slotOperations[slot] = *entry;
    }
    *entry = &wrappedSlotOperation;
}

// The wake-ups of a GLib main context release on a second address of it, so that one thread's
// wake-up orders nothing before another's.
void *wakeUps(void *context)
{
    return static_cast<char *>(context) + 1;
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

// QMetaObject::activate(QObject *, const QMetaObject *, int, void **): a signal's emission, as
// moc writes it (the signal's index within the class that declares it).
void _ZN11QMetaObject8activateEP7QObjectPKS_iPPv(QObject *sender, const QMetaObject *meta, int index, void **arguments)
{
    static auto real = next<void (*)(QObject *, const QMetaObject *, int, void **)>("_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    Waits waits;
    queueCalls(sender, index + signalOffset(meta), waits);
    real(sender, meta, index, arguments);
    emitted(waits);
}

// QMetaObject::activate(QObject *, int, void **): by the signal's method index.
void _ZN11QMetaObject8activateEP7QObjectiPPv(QObject *sender, int index, void **arguments)
{
    static auto real = next<void (*)(QObject *, int, void **)>("_ZN11QMetaObject8activateEP7QObjectiPPv");
    const QMetaObject *meta = sender->metaObject();
    while (meta && methodOffset(meta) > index)
        meta = meta->d.superdata;
    Waits waits;
    if (meta)
        queueCalls(sender, index - methodOffset(meta) + signalOffset(meta), waits);
    real(sender, index, arguments);
    emitted(waits);
}

// QMetaObject::activate(QObject *, int, int, void **): by the signal offset of its class.
void _ZN11QMetaObject8activateEP7QObjectiiPPv(QObject *sender, int offset, int index, void **arguments)
{
    static auto real = next<void (*)(QObject *, int, int, void **)>("_ZN11QMetaObject8activateEP7QObjectiiPPv");
    Waits waits;
    queueCalls(sender, offset + index, waits);
    real(sender, offset, index, arguments);
    emitted(waits);
}

// QMetaObject::invokeMethod(QObject *, const char *, Qt::ConnectionType, QGenericReturnArgument,
// QGenericArgument x 10): a method by name.
bool _ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_(
    QObject *object, const char *member, Qt::ConnectionType type, QGenericReturnArgument result, QGenericArgument a0,
    QGenericArgument a1, QGenericArgument a2, QGenericArgument a3, QGenericArgument a4, QGenericArgument a5,
    QGenericArgument a6, QGenericArgument a7, QGenericArgument a8, QGenericArgument a9)
{
    static auto real = next<bool (*)(QObject *, const char *, Qt::ConnectionType, QGenericReturnArgument, QGenericArgument,
                                     QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                                     QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument)>(
        "_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_");
    bool waited = false;
    Token *token = nullptr;
    QueueKey key{object, nullptr, -1};
    if (object && member && queuedTo(object, type, &waited)) {
        const char *const types[] = {a0.name(), a1.name(), a2.name(), a3.name(), a4.name(),
                                     a5.name(), a6.name(), a7.name(), a8.name(), a9.name()};
        key.index = methodIndex(object, member, types, 10);
        if (key.index >= 0)
            token = queueInvoke(object, key, type, &waited);
    }
    const bool posted = real(object, member, type, result, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
    invoked(posted, key, token, waited);
    return posted;
}

// QMetaObject::invokeMethodImpl(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType,
// void *): a functor.
bool _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type, void *result)
{
    static auto real = next<bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    bool waited = false;
    const QueueKey key{object, slot, -1};
    Token *token = queueInvoke(object, key, type, &waited);
    const bool posted = real(object, slot, type, result);
    invoked(posted, key, token, waited);
    return posted;
}

// QTimer::singleShotImpl(int, Qt::TimerType, const QObject *, QtPrivate::QSlotObjectBase *): with
// no delay, a functor queued to its receiver as invokeMethod queues it.
void _ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE(
    int msec, int timerType, const QObject *receiver, QtPrivate::QSlotObjectBase *slot)
{
    static auto real = next<void (*)(int, int, const QObject *, QtPrivate::QSlotObjectBase *)>(
        "_ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE");
    bool waited = false;
    if (msec == 0 && receiver)
        queueInvoke(const_cast<QObject *>(receiver), QueueKey{receiver, slot, -1}, Qt::QueuedConnection, &waited);
    real(msec, timerType, receiver, slot);
}

// QObject::connectImpl(...): a signal connected to a functor or a member function (a slot object).
QMetaObject::Connection _ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
    const QObject *sender, void **signal, const QObject *receiver, void **slotPointer, QtPrivate::QSlotObjectBase *slot,
    Qt::ConnectionType type, const int *types, const QMetaObject *senderMeta)
{
    static auto real = next<QMetaObject::Connection (*)(const QObject *, void **, const QObject *, void **,
                                                         QtPrivate::QSlotObjectBase *, Qt::ConnectionType, const int *,
                                                         const QMetaObject *)>(
        "_ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject");
    if (slot)
        wrapSlotObject(slot);
    return real(sender, signal, receiver, slotPointer, slot, type, types, senderMeta);
}

// QObject::event(QEvent *), as the receivers' classes reach it (through their own tables or their
// own event()).
bool _ZN7QObject5eventEP6QEvent(QObject *self, QEvent *event)
{
    static auto real = next<bool (*)(QObject *, QEvent *)>("_ZN7QObject5eventEP6QEvent");
    return deliver(real, self, event);
}

// QCoreApplication::event(QEvent *), as QGuiApplication's reaches it: it calls QObject::event
// inside Qt.
bool _ZN16QCoreApplication5eventEP6QEvent(QObject *self, QEvent *event)
{
    static auto real = next<bool (*)(QObject *, QEvent *)>("_ZN16QCoreApplication5eventEP6QEvent");
    return deliver(real, self, event);
}

// QObject::~QObject(), as the destructors of the program's classes reach it.
void _ZN7QObjectD2Ev(QObject *self)
{
    static auto real = next<void (*)(QObject *)>("_ZN7QObjectD2Ev");
    forgetReceiver(self);
    real(self);
}

void _ZN7QObjectD1Ev(QObject *self)
{
    static auto real = next<void (*)(QObject *)>("_ZN7QObjectD1Ev");
    forgetReceiver(self);
    real(self);
}

// GLib's main contexts, which Qt's event dispatcher makes per thread: a thread that wakes another's
// context (posting it an event) learned of that context through Qt, so the context's making
// (its wake-up descriptor among it) comes before the wake-up, and every wake-up before its end
// (but not before another thread's wake-up).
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
    release(wakeUps(context));
}

// The last reference's drop destroys the context (closing its wake-up descriptor); Qt drops it
// only after no thread can wake it any more.
void g_main_context_unref(void *context)
{
    static auto real = reinterpret_cast<void (*)(void *)>(dlsym(RTLD_NEXT, "g_main_context_unref"));
    acquire(wakeUps(context));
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
        std::lock_guard<HiddenLock> lock(g_threads);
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

// Preloaded into test programs built with ThreadSanitizer. Qt itself is not instrumented, so the
// sanitizer never sees its mutexes and wait conditions hand a lock from one thread to the next and
// reports every access made under them. This library stands in front of Qt's lock, unlock and
// wait entries, calls the real ones and tells the sanitizer what each one means: taking a mutex
// acquires what its last holder released, and waking a wait condition releases to its waiters.
// The sanitizer's entries are weak, so the library does nothing harmful in programs without it.
#include <dlfcn.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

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

} // extern "C"

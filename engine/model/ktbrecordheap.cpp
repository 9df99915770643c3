#include "ktbrecordheap.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <dlfcn.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KTB_HEAP_PASSTHROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KTB_HEAP_PASSTHROUGH 1
#endif
#endif

namespace ktbheap {
namespace {

constexpr size_t kGrain = 8;
constexpr size_t kLargest = 512;
constexpr size_t kClasses = kLargest / kGrain;
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kChunk = size_t(16) << 20;

std::atomic<size_t> g_inUse{0};
static_assert(kClasses == size_t(Run::kClasses), "a run keeps a list per size class");

#ifndef KTB_HEAP_PASSTHROUGH
struct FreeBlock {
    FreeBlock *next;
};

// A chunk aligned to a huge page, so the kernel can back it with them; null when refused.
char *mapChunk()
{
    void *raw = mmap(nullptr, kChunk + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t tail = aligned + kChunk;
    const uintptr_t rawEnd = start + kChunk + kHugePage;
    if (rawEnd > tail)
        munmap(reinterpret_cast<void *>(tail), rawEnd - tail);
    madvise(reinterpret_cast<void *>(aligned), kChunk, MADV_HUGEPAGE);
    return reinterpret_cast<char *>(aligned);
}

// The kernel clears every fresh page on its first write, which is most of what a large load
// pays for its memory. Once a process fills its second chunk it is loading in bulk: from then
// on the chunk after the one in use is mapped ahead and a helper thread has the kernel fault it
// in (without writing to it), so the loading thread finds its pages ready. Handing over is a
// pointer and a semaphore, so a child forked at any moment finds no lock held.
struct Prefetcher {
    sem_t wake;
    std::atomic<char *> pending{nullptr};
    std::atomic<bool> usable{true};

    Prefetcher()
    {
        // The thread runs this library's code until the process ends: the library stays loaded.
        Dl_info self;
        if (dladdr(reinterpret_cast<void *>(&mapChunk), &self) && self.dli_fname)
            dlopen(self.dli_fname, RTLD_NOW | RTLD_NODELETE);
        if (sem_init(&wake, 0, 0) != 0) {
            usable = false;
            return;
        }
        try {
            std::thread([this] { run(); }).detach();
        } catch (...) {
            usable = false;
        }
    }
    void run()
    {
        for (;;) {
            while (sem_wait(&wake) != 0) {
            }
            if (char *chunk = pending.exchange(nullptr))
                if (madvise(chunk, kChunk, MADV_POPULATE_WRITE) != 0 && errno == EINVAL)
                    usable = false; // a kernel without it: the loading thread faults as before
        }
    }
    void prefetch(char *chunk)
    {
        pending.store(chunk);
        sem_post(&wake);
    }
};

// Bytes a run takes from its chunk at a time; above this many bytes in the free lists (a model
// released before) a new run leaves them to be reused instead.
constexpr size_t kRunBytes = size_t(256) << 10;
constexpr size_t kReuseFirst = size_t(4) << 20;

struct Heap {
    std::mutex lock;
    FreeBlock *free[kClasses] = {};
    size_t freeBytes = 0;
    char *cur = nullptr;
    char *end = nullptr;
    char *next = nullptr; // mapped ahead, being faulted in
    int grown = 0;
    bool bulk = false;
    Prefetcher *prefetcher = nullptr;

    void grow()
    {
        char *chunk = next;
        next = nullptr;
        if (!chunk && !(chunk = mapChunk()))
            throw std::bad_alloc();
        cur = chunk;
        end = cur + kChunk;
        if (++grown >= 2 || bulk)
            prepareNext();
    }
    void prepareNext()
    {
        if (next)
            return;
        if (!prefetcher) {
            prefetcher = new (std::nothrow) Prefetcher; // never destroyed, as the heap
            if (!prefetcher)
                return;
        }
        if (prefetcher->usable && (next = mapChunk()))
            prefetcher->prefetch(next);
    }
    // Under the lock. Blocks of a size class, whole bytes.
    void pushFree(char *p, size_t size)
    {
        auto *f = reinterpret_cast<FreeBlock *>(p);
        const size_t c = size / kGrain - 1;
        f->next = free[c];
        free[c] = f;
        freeBytes += size;
    }
    // Under the lock: the rest of a run goes back to the chunk when nothing was taken after
    // it, else into the free lists.
    void giveBack(Run &run)
    {
        size_t rest = size_t(run.end - run.cur);
        if (rest == 0)
            return;
        g_inUse.fetch_sub(rest, std::memory_order_relaxed);
        if (run.end == cur) {
            cur = run.cur;
        } else {
            for (char *p = run.cur; rest > 0;) {
                const size_t piece = rest < kLargest ? rest : kLargest;
                pushFree(p, piece);
                p += piece;
                rest -= piece;
            }
        }
        run.cur = run.end = nullptr;
    }
    // Under the lock: a run that ends where the chunk's unused part begins grows by what it
    // takes; false when the chunk has less than size bytes left there.
    bool extend(Run &run, size_t size)
    {
        if (run.end != cur || size_t(end - cur) < size)
            return false;
        const size_t take = std::max(size, std::min(kRunBytes, size_t(end - cur)));
        g_inUse.fetch_add(take, std::memory_order_relaxed);
        run.end = cur + take;
        cur += take;
        return true;
    }
    // A run with room for size bytes more.
    void refill(Run &run, size_t size)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (run.end != cur || size_t(end - cur) + size_t(run.end - run.cur) < size) {
            giveBack(run);
            if (size_t(end - cur) < size)
                grow(); // the rest of the old chunk is left unused
            run.cur = run.end = cur;
        }
        const size_t take = std::min(kRunBytes, size_t(end - cur));
        g_inUse.fetch_add(take, std::memory_order_relaxed);
        run.end = cur + take;
        cur += take;
    }
};

// Never destroyed: records freed during exit still give their blocks back.
Heap &heap()
{
    static Heap *h = new Heap;
    return *h;
}
#endif

inline size_t rounded(size_t bytes) { return (bytes + kGrain - 1) & ~(kGrain - 1); }

#ifndef KTB_HEAP_PASSTHROUGH
thread_local Run *t_run = nullptr;
#endif

} // namespace

#ifndef KTB_HEAP_PASSTHROUGH
namespace {
// The slow ways, kept out of allocate so that a run's block costs a few instructions.
__attribute__((noinline)) void *takeFromRefilledRun(Run &run, size_t size)
{
    heap().refill(run, size);
    void *block = run.cur;
    run.cur += size;
    return block;
}

// A reusing run's list of the size class is empty: a batch of the heap's free blocks moves
// into it under one lock (new ones from the chunk when the heap has none), and one is handed out.
__attribute__((noinline)) void *takeBatch(Run &run, size_t size)
{
    constexpr unsigned kBatch = 32;
    Heap &h = heap();
    const size_t c = size / kGrain - 1;
    FreeBlock *first = nullptr, *last = nullptr;
    unsigned n = 0;
    {
        std::lock_guard<std::mutex> guard(h.lock);
        while (n < kBatch && h.free[c]) {
            FreeBlock *f = h.free[c];
            h.free[c] = f->next;
            f->next = nullptr;
            if (last)
                last->next = f;
            else
                first = f;
            last = f;
            ++n;
        }
        h.freeBytes -= n * size;
        if (n == 0) {
            if (size_t(h.end - h.cur) < size * kBatch)
                h.grow(); // the rest of the old chunk is left unused
            for (; n < kBatch; ++n) {
                auto *f = reinterpret_cast<FreeBlock *>(h.cur);
                h.cur += size;
                f->next = nullptr;
                if (last)
                    last->next = f;
                else
                    first = f;
                last = f;
            }
        }
    }
    run.free[c] = first->next;
    run.freeTail[c] = first->next ? last : nullptr;
    run.freeCount[c] = n - 1;
    g_inUse.fetch_add(size, std::memory_order_relaxed);
    return first;
}

__attribute__((noinline)) void *takeUnderLock(size_t size)
{
    Heap &h = heap();
    const size_t c = size / kGrain - 1;
    void *block;
    {
        std::lock_guard<std::mutex> guard(h.lock);
        if (FreeBlock *f = h.free[c]) {
            h.free[c] = f->next;
            h.freeBytes -= size;
            block = f;
        } else {
            if (size_t(h.end - h.cur) < size)
                h.grow(); // the rest of the old chunk is left unused
            block = h.cur;
            h.cur += size;
        }
    }
    g_inUse.fetch_add(size, std::memory_order_relaxed);
    return block;
}
} // namespace
#endif

void *allocate(size_t bytes)
{
    const size_t size = rounded(bytes ? bytes : 1);
#ifndef KTB_HEAP_PASSTHROUGH
    if (size <= kLargest) {
        if (Run *run = t_run) {
            const size_t c = size / kGrain - 1;
            if (void *p = run->free[c]) {
                auto *f = static_cast<FreeBlock *>(p);
                run->free[c] = f->next;
                if (--run->freeCount[c] == 0)
                    run->freeTail[c] = nullptr;
                g_inUse.fetch_add(size, std::memory_order_relaxed);
                return f;
            }
            if (run->reuse)
                return takeBatch(*run, size);
            if (size_t(run->end - run->cur) < size)
                return takeFromRefilledRun(*run, size);
            void *block = run->cur;
            run->cur += size;
            return block;
        }
        return takeUnderLock(size);
    }
#endif
    void *block = std::malloc(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void deallocate(void *block, size_t bytes) noexcept
{
    if (!block)
        return;
    const size_t size = rounded(bytes ? bytes : 1);
#ifndef KTB_HEAP_PASSTHROUGH
    if (size <= kLargest) {
        g_inUse.fetch_sub(size, std::memory_order_relaxed);
        if (Run *run = t_run) {
            const size_t c = size / kGrain - 1;
            auto *f = static_cast<FreeBlock *>(block);
            f->next = static_cast<FreeBlock *>(run->free[c]);
            if (!run->free[c])
                run->freeTail[c] = f;
            run->free[c] = f;
            ++run->freeCount[c];
            return;
        }
        Heap &h = heap();
        std::lock_guard<std::mutex> guard(h.lock);
        h.pushFree(static_cast<char *>(block), size);
        return;
    }
#endif
    std::free(block);
}

size_t bytesInUse() noexcept { return g_inUse.load(std::memory_order_relaxed); }

size_t bytesFree() noexcept
{
#ifndef KTB_HEAP_PASSTHROUGH
    Heap &h = heap();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.freeBytes;
#else
    return 0;
#endif
}

void expect(size_t bytes) noexcept
{
#ifndef KTB_HEAP_PASSTHROUGH
    Heap &h = heap();
    std::lock_guard<std::mutex> guard(h.lock);
    if (bytes <= size_t(h.end - h.cur))
        return;
    h.bulk = true;
    h.prepareNext();
#else
    (void)bytes;
#endif
}

void adviseHugePages(void *block, size_t bytes) noexcept
{
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHugePage - 1);
    if (block && end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
}

#ifndef KTB_HEAP_PASSTHROUGH
Run::Run() noexcept : outer(t_run)
{
    Heap &h = heap();
    std::lock_guard<std::mutex> guard(h.lock);
    reuse = h.freeBytes > kReuseFirst;
    t_run = this;
}

Run::~Run()
{
    if (t_run != this)
        return;
    t_run = outer;
    bool held = cur != end;
    for (int c = 0; c < kClasses && !held; ++c)
        held = free[c] != nullptr;
    if (!held)
        return;
    Heap &h = heap();
    std::lock_guard<std::mutex> guard(h.lock);
    h.giveBack(*this);
    for (int c = 0; c < kClasses; ++c) {
        if (!free[c])
            continue;
        static_cast<FreeBlock *>(freeTail[c])->next = h.free[c];
        h.free[c] = static_cast<FreeBlock *>(free[c]);
        h.freeBytes += size_t(freeCount[c]) * (size_t(c) + 1) * kGrain;
        free[c] = freeTail[c] = nullptr;
        freeCount[c] = 0;
    }
}

namespace {
__attribute__((noinline)) bool extendRun(Run &run, size_t size) noexcept
{
    Heap &h = heap();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.extend(run, size);
}
} // namespace

bool extendLast(void *block, size_t bytes, size_t newBytes) noexcept
{
    Run *run = t_run;
    char *start = static_cast<char *>(block);
    const size_t from = rounded(bytes ? bytes : 1), to = rounded(newBytes);
    if (!run || !block || to < from || to > kLargest || start + from != run->cur)
        return false;
    if (size_t(run->end - start) < to && !extendRun(*run, to - size_t(run->end - start)))
        return false;
    run->cur = start + to;
    return true;
}
#else
Run::Run() noexcept : outer(nullptr) {}
Run::~Run() = default;
bool extendLast(void *, size_t, size_t) noexcept { return false; }
#endif

} // namespace ktbheap

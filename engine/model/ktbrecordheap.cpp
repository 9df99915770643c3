#include "ktbrecordheap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <sys/mman.h>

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

#ifndef KTB_HEAP_PASSTHROUGH
struct FreeBlock {
    FreeBlock *next;
};

struct Heap {
    std::mutex lock;
    FreeBlock *free[kClasses] = {};
    char *cur = nullptr;
    char *end = nullptr;

    // A new chunk aligned to a huge page, so the kernel can back it with them.
    void grow()
    {
        void *raw = mmap(nullptr, kChunk + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
        if (aligned > start)
            munmap(raw, aligned - start);
        const uintptr_t tail = aligned + kChunk;
        const uintptr_t rawEnd = start + kChunk + kHugePage;
        if (rawEnd > tail)
            munmap(reinterpret_cast<void *>(tail), rawEnd - tail);
        madvise(reinterpret_cast<void *>(aligned), kChunk, MADV_HUGEPAGE);
        cur = reinterpret_cast<char *>(aligned);
        end = cur + kChunk;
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

} // namespace

void *allocate(size_t bytes)
{
    const size_t size = rounded(bytes ? bytes : 1);
#ifndef KTB_HEAP_PASSTHROUGH
    if (size <= kLargest) {
        Heap &h = heap();
        const size_t c = size / kGrain - 1;
        void *block;
        {
            std::lock_guard<std::mutex> guard(h.lock);
            if (FreeBlock *f = h.free[c]) {
                h.free[c] = f->next;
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
        Heap &h = heap();
        const size_t c = size / kGrain - 1;
        std::lock_guard<std::mutex> guard(h.lock);
        auto *f = static_cast<FreeBlock *>(block);
        f->next = h.free[c];
        h.free[c] = f;
        return;
    }
#endif
    std::free(block);
}

size_t bytesInUse() noexcept { return g_inUse.load(std::memory_order_relaxed); }

} // namespace ktbheap

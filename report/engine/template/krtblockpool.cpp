/*
 * Hands out small blocks from per-size slabs and takes them back, with one spin lock for each
 * size. A request is rounded up to a multiple of 16 bytes, then served from the free list or cut
 * from the current slab. Giving back must round the same size to reach the same class, whose live
 * count decides when its slabs are released.
 */
#include "krtblockpool.h"
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KRT_POOL_PASSTHROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KRT_POOL_PASSTHROUGH 1
#endif
#endif

namespace krtpool {
namespace {

constexpr size_t kGrain = 16;
constexpr size_t kLargest = 512;
constexpr size_t kClasses = kLargest / kGrain;
// Below the allocator's threshold for mapping blocks of their own, so a slab given back is
// reused by the next one instead of being mapped and faulted in again.
constexpr size_t kSlabBytes = 64 * 1024 - 64;

// The link lies inside the unused block itself; the smallest block, 16 bytes, has room for it.
struct FreeBlock {
    FreeBlock *next;
};

struct SizeClass {
    std::atomic_flag lock = ATOMIC_FLAG_INIT;
    FreeBlock *free = nullptr;
    char *cur = nullptr;
    char *end = nullptr;
    size_t live = 0;
    std::vector<void *> slabs;
};

struct Pool {
    SizeClass classes[kClasses];
};

// Never destroyed: blocks may be given back while static objects go at exit.
Pool &pool()
{
    static Pool *p = new Pool;
    return *p;
}

class Hold {
public:
    explicit Hold(SizeClass &c) : m_c(c)
    {
        while (m_c.lock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Hold() { m_c.lock.clear(std::memory_order_release); }

private:
    SizeClass &m_c;
};
} // namespace

void *allocate(size_t bytes)
{
#ifndef KRT_POOL_PASSTHROUGH
    // Rounds up to the grain: 40 bytes become 48, which is class 48 / 16 - 1 = 2. A size of 0 or
    // above 512 goes to operator new.
    const size_t size = (bytes + kGrain - 1) & ~(kGrain - 1);
    if (size > 0 && size <= kLargest) {
        SizeClass &c = pool().classes[size / kGrain - 1];
        void *block;
        {
            Hold hold(c);
            if (FreeBlock *f = c.free) {
                c.free = f->next;
                block = f;
            } else {
                // A new class has cur and end null, so the first request also lands here. A tail
                // too short for a block stays unused.
                if (size_t(c.end - c.cur) < size) {
                    // Room is reserved before malloc, so push_back cannot throw and leak the slab.
                    c.slabs.reserve(c.slabs.size() + 1);
                    void *slab = std::malloc(kSlabBytes);
                    if (!slab)
                        throw std::bad_alloc();
                    c.slabs.push_back(slab);
                    c.cur = static_cast<char *>(slab);
                    c.end = c.cur + kSlabBytes;
                }
                block = c.cur;
                c.cur += size;
            }
            ++c.live;
        }
        return block;
    }
#endif
    return ::operator new(bytes);
}

void deallocate(void *block, size_t bytes) noexcept
{
    (void)bytes;
    if (!block)
        return;
#ifndef KRT_POOL_PASSTHROUGH
    const size_t size = (bytes + kGrain - 1) & ~(kGrain - 1);
    if (size > 0 && size <= kLargest) {
        SizeClass &c = pool().classes[size / kGrain - 1];
        std::vector<void *> slabs;
        {
            Hold hold(c);
            if (--c.live == 0) {
                // The last block of the size: the whole lot goes at once.
                slabs.swap(c.slabs);
                // These pointers lead into the slabs about to be freed, so they are reset under
                // the lock.
                c.free = nullptr;
                c.cur = c.end = nullptr;
            } else {
                auto *f = static_cast<FreeBlock *>(block);
                f->next = c.free;
                c.free = f;
            }
        }
        // Freed after the lock is released, to keep the time under the spin lock short.
        for (void *slab : slabs)
            std::free(slab);
        return;
    }
#endif
    ::operator delete(block);
}

size_t blocksInUse() noexcept
{
    size_t n = 0;
    for (SizeClass &c : pool().classes) {
        Hold hold(c);
        n += c.live;
    }
    return n;
}

size_t slabBytes() noexcept
{
    size_t n = 0;
    // Classes are locked one after another, so while other threads allocate the sum is not a
    // snapshot of one moment.
    for (SizeClass &c : pool().classes) {
        Hold hold(c);
        n += c.slabs.size() * kSlabBytes;
    }
    return n;
}

} // namespace krtpool

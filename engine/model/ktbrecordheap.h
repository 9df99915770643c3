#pragma once
// Memory of record objects and their value blocks. A loaded model holds millions of small
// blocks of a few sizes; they come from large chunks kept in free lists by size, so they cost
// no allocator header each and the chunks can be backed by huge pages. Blocks above the largest
// size, and every block in a sanitizer build (so its checks see each one), come from malloc.
#include <cstddef>

namespace ktbheap {

// bytes > 0; the block is not cleared. Throws std::bad_alloc.
void *allocate(size_t bytes);
// The same bytes that were asked for.
void deallocate(void *block, size_t bytes) noexcept;
// Bytes of the chunks handed out and not yet given back (sizes rounded up to their class);
// blocks from malloc are malloc's to count.
size_t bytesInUse() noexcept;
// Bytes of given-back blocks the free lists keep for reuse.
size_t bytesFree() noexcept;
// A bulk load is about to allocate about this many bytes: when that is more than the current
// chunk holds, the chunks it will need are faulted in ahead from now on, not only from the
// second chunk on.
void expect(size_t bytes) noexcept;
// Asks for huge pages under a large block about to be filled (a long record list), so that
// filling it takes a page fault per 2 MB instead of per 4 KB. Only advice: nothing moves.
void adviseHugePages(void *block, size_t bytes) noexcept;

// While one lives, this thread's blocks up to the largest size come one after another from a run
// of a chunk it takes under the heap's lock now and then, instead of taking the lock for every
// block. Its end gives back what the run did not hand out. A run made while the free lists keep
// more than a few megabytes (a model released before) reuses them instead: it takes their
// blocks a batch at a time. Blocks this thread gives back while the run lives wait in the run's
// own lists, which its next blocks come from first, and its end hands them to the heap. Runs
// of one thread nest; blocks from a run are given back with deallocate as any other, from any
// thread.
class Run {
public:
    Run() noexcept;
    ~Run();
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    // The heap's own: what is left of the run, and its lists of free blocks by size class.
    static constexpr int kClasses = 64;
    char *cur = nullptr;
    char *end = nullptr;
    Run *outer;
    bool reuse = false;
    void *free[kClasses] = {};
    void *freeTail[kClasses] = {};
    unsigned freeCount[kClasses] = {};
};

// Grows the block this thread's run handed out last, in place, from bytes to newBytes (not
// fewer); false, with nothing changed, when the block is another or the run has no room.
bool extendLast(void *block, size_t bytes, size_t newBytes) noexcept;

} // namespace ktbheap

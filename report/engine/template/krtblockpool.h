#pragma once
// Memory of the objects a grid makes and drops by the hundred thousand (extended cells and
// rows). Blocks of a few sizes come from large slabs kept in free lists by size: a block costs
// no allocator header, giving one back is a push on its list, and when the last block of a size
// is given back its slabs go together. Blocks above the largest size, and every block in a
// sanitizer build (so its checks see each one), come from the global operator new.
#include <cstddef>

namespace krtpool {

// bytes > 0; the block is not cleared. Throws std::bad_alloc.
void *allocate(size_t bytes);
// The same bytes that were asked for.
void deallocate(void *block, size_t bytes) noexcept;
// Blocks handed out and not yet given back, and bytes of the slabs held, over every size.
size_t blocksInUse() noexcept;
size_t slabBytes() noexcept;

} // namespace krtpool

// Class-wide operators that draw a class and its subclasses from the pool; the destructor must
// be virtual, so a delete passes the size of the object's own class.
#define KRT_POOLED_ALLOCATION                                                                    \
    static void *operator new(size_t bytes) { return krtpool::allocate(bytes); }                 \
    static void operator delete(void *block, size_t bytes) noexcept { krtpool::deallocate(block, bytes); }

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

} // namespace ktbheap

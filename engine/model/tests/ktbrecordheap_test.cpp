#include "ktbrecordheap.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {
struct Block {
    uint8_t *p;
    size_t size;
    uint8_t mark;
};

bool intact(const Block &b)
{
    for (size_t i = 0; i < b.size; ++i)
        if (b.p[i] != b.mark)
            return false;
    return true;
}
} // namespace

// Blocks of every class and beyond the largest one keep their own bytes while others of the
// same sizes come and go; a free list that hands out a live block would overwrite one.
TEST(RecordHeap, LiveBlocksKeepTheirBytesWhileOthersComeAndGo)
{
    std::mt19937 random(7);
    std::vector<Block> live;
    const size_t before = ktbheap::bytesInUse();
    for (int round = 0; round < 20000; ++round) {
        if (!live.empty() && random() % 3 == 0) {
            const size_t at = random() % live.size();
            ASSERT_TRUE(intact(live[at])) << "block of " << live[at].size << " bytes";
            ktbheap::deallocate(live[at].p, live[at].size);
            live[at] = live.back();
            live.pop_back();
            continue;
        }
        const size_t sizes[] = {1, 7, 8, 9, 72, 104, 511, 512, 513, 4000};
        const size_t size = sizes[random() % (sizeof sizes / sizeof sizes[0])];
        Block b{static_cast<uint8_t *>(ktbheap::allocate(size)), size, uint8_t(round)};
        ASSERT_EQ(reinterpret_cast<uintptr_t>(b.p) % 8, 0u);
        std::memset(b.p, b.mark, size);
        live.push_back(b);
    }
    for (const Block &b : live) {
        EXPECT_TRUE(intact(b));
        ktbheap::deallocate(b.p, b.size);
    }
    EXPECT_EQ(ktbheap::bytesInUse(), before);
}

// A bulk load fills chunk after chunk while the chunks ahead are faulted in beside it; what was
// written stays written.
TEST(RecordHeap, BlocksFilledAcrossManyChunksKeepTheirBytes)
{
    const size_t size = 504;
    std::vector<Block> live;
    for (int i = 0; i < 160000; ++i) { // about five chunks
        Block b{static_cast<uint8_t *>(ktbheap::allocate(size)), size, uint8_t(i * 13)};
        std::memset(b.p, b.mark, size);
        live.push_back(b);
    }
    size_t broken = 0;
    for (const Block &b : live) {
        broken += intact(b) ? 0 : 1;
        ktbheap::deallocate(b.p, b.size);
    }
    EXPECT_EQ(broken, 0u);
}

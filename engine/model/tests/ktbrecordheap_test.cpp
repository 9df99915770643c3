#include "ktbrecordheap.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrecordheap_test {

extern "C" void __asan_init() __attribute__((weak));
extern "C" void __tsan_init() __attribute__((weak));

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

// A run hands out blocks one after another without the lock; only the block it handed out last
// grows in place, and the run's end gives back what it did not hand out, whether or not other
// blocks were taken from the heap meanwhile. Without the heap's own chunks (a sanitizer build)
// nothing grows in place and the blocks come from malloc.
TEST(RecordHeap, ARunsBlocksKeepTheirBytesAndOnlyTheLastGrowsInPlace)
{
    const size_t before = ktbheap::bytesInUse();
    // Far below what makes a run leave the free lists to be reused.
    const bool runs = !&__asan_init && !&__tsan_init && ktbheap::bytesFree() < (size_t(1) << 20);
    std::vector<Block> live;
    bool grew = false;
    {
        ktbheap::Run run;
        for (int i = 0; i < 40000; ++i) { // several runs' worth
            const size_t size = 24 + size_t(i % 5) * 40;
            Block b{static_cast<uint8_t *>(ktbheap::allocate(size)), size, uint8_t(i * 7)};
            ASSERT_EQ(reinterpret_cast<uintptr_t>(b.p) % 8, 0u);
            if (i % 3 == 0 && ktbheap::extendLast(b.p, size, size + 100)) {
                grew = true;
                b.size += 100;
            }
            std::memset(b.p, b.mark, b.size);
            if (!live.empty())
                EXPECT_FALSE(ktbheap::extendLast(live.back().p, live.back().size, live.back().size + 8)) << i;
            if (i % 1000 == 0) {
                // Another thread takes from the heap beside the run.
                Block other{nullptr, 64, 0x5A};
                std::thread([&other] { other.p = static_cast<uint8_t *>(ktbheap::allocate(other.size)); }).join();
                std::memset(other.p, other.mark, other.size);
                live.push_back(other);
            }
            live.push_back(b);
        }
        EXPECT_FALSE(ktbheap::extendLast(live.back().p, live.back().size, 4000)); // beyond the largest size
    }
    {
        // After the run, blocks come from the heap as before.
        Block b{static_cast<uint8_t *>(ktbheap::allocate(40)), 40, 0x33};
        std::memset(b.p, b.mark, b.size);
        EXPECT_FALSE(ktbheap::extendLast(b.p, b.size, 48));
        live.push_back(b);
    }
    size_t broken = 0;
    for (const Block &b : live) {
        broken += intact(b) ? 0 : 1;
        ktbheap::deallocate(b.p, b.size);
    }
    EXPECT_EQ(broken, 0u);
    EXPECT_EQ(ktbheap::bytesInUse(), before);
    if (runs)
        EXPECT_TRUE(grew);
}

// After a large release (a model closed), a run leaves the freed blocks to be reused rather than
// taking new memory beside them.
TEST(RecordHeap, ARunAfterALargeReleaseReusesTheFreedBlocks)
{
    if (&__asan_init || &__tsan_init)
        GTEST_SKIP() << "blocks come from malloc here";
    std::vector<uint8_t *> freed;
    for (int i = 0; i < 200000; ++i) // about 10 MB
        freed.push_back(static_cast<uint8_t *>(ktbheap::allocate(48)));
    for (uint8_t *p : freed)
        ktbheap::deallocate(p, 48);
    std::sort(freed.begin(), freed.end());
    std::vector<uint8_t *> again;
    {
        ktbheap::Run run;
        for (int i = 0; i < 1000; ++i)
            again.push_back(static_cast<uint8_t *>(ktbheap::allocate(48)));
    }
    int reused = 0;
    for (uint8_t *p : again) {
        reused += std::binary_search(freed.begin(), freed.end(), p) ? 1 : 0;
        ktbheap::deallocate(p, 48);
    }
    EXPECT_EQ(reused, 1000);
}

// Blocks given back while a run lives (a result released, a copy's block regrown) wait in the
// run: its next blocks of their size are those, whether the run reuses the heap's free lists or
// not, blocks of another thread's are not touched, and after the run the heap counts them again.
TEST(RecordHeap, BlocksGivenBackDuringARunAreItsNextAndReturnAtItsEnd)
{
    if (&__asan_init || &__tsan_init)
        GTEST_SKIP() << "blocks come from malloc here";
    for (bool afterRelease : {false, true}) {
        std::vector<uint8_t *> released;
        if (afterRelease) {
            for (int i = 0; i < 200000; ++i) // about 10 MB: the run reuses the free lists
                released.push_back(static_cast<uint8_t *>(ktbheap::allocate(48)));
            for (uint8_t *p : released)
                ktbheap::deallocate(p, 48);
        }
        const size_t inUse = ktbheap::bytesInUse(), freeBefore = ktbheap::bytesFree();
        std::vector<Block> live;
        {
            ktbheap::Run run;
            std::vector<uint8_t *> first;
            for (int i = 0; i < 100; ++i)
                first.push_back(static_cast<uint8_t *>(ktbheap::allocate(40)));
            for (uint8_t *p : first)
                ktbheap::deallocate(p, 40);
            std::sort(first.begin(), first.end());
            Block other{nullptr, 40, 0x77};
            std::thread([&other] {
                other.p = static_cast<uint8_t *>(ktbheap::allocate(other.size));
                std::memset(other.p, other.mark, other.size);
            }).join();
            EXPECT_FALSE(std::binary_search(first.begin(), first.end(), other.p)) << afterRelease;
            live.push_back(other);
            int again = 0;
            for (int i = 0; i < 100; ++i) {
                Block b{static_cast<uint8_t *>(ktbheap::allocate(40)), 40, uint8_t(i)};
                again += std::binary_search(first.begin(), first.end(), b.p) ? 1 : 0;
                std::memset(b.p, b.mark, b.size);
                live.push_back(b);
            }
            EXPECT_EQ(again, 100) << afterRelease;
            uint8_t *freed = static_cast<uint8_t *>(ktbheap::allocate(200));
            ktbheap::deallocate(freed, 200);
        }
        EXPECT_EQ(ktbheap::bytesInUse(), inUse + 101 * 40) << afterRelease;
        for (const Block &b : live) {
            EXPECT_TRUE(intact(b)) << afterRelease;
            ktbheap::deallocate(b.p, b.size);
        }
        EXPECT_EQ(ktbheap::bytesInUse(), inUse) << afterRelease;
        if (afterRelease) // what the run took from the free lists is back, with what it freed
            EXPECT_GE(ktbheap::bytesFree(), freeBefore) << afterRelease;
    }
}

} // namespace ktbrecordheap_test

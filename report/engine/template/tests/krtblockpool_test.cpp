#include "krtblockpool.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <set>
#include <vector>

extern "C" void __asan_init() __attribute__((weak));
extern "C" void __tsan_init() __attribute__((weak));

namespace krtblockpool_test {

bool pooled() { return !&__asan_init && !&__tsan_init; }

struct Probe {
    KRT_POOLED_ALLOCATION
    virtual ~Probe() = default;
    int64_t a = 1;
};

struct WideProbe : Probe {
    char pad[200] = {};
};

struct HugeProbe : Probe {
    char pad[4096] = {};
};

// Objects of several sizes, subclasses freed through the base, come back whole; a freed block
// is handed out again, and the last block of a size gives every slab of it back.
TEST(ReportBlockPool, BlocksAreReusedAndTheLastOneReleasesTheSlabs)
{
    if (!pooled())
        GTEST_SKIP() << "a sanitizer build takes every block from operator new";
    const size_t blocksBefore = krtpool::blocksInUse();
    const size_t slabsBefore = krtpool::slabBytes();
    std::vector<Probe *> objects;
    for (int i = 0; i < 3000; ++i) {
        Probe *p = i % 3 == 0 ? new Probe : i % 3 == 1 ? static_cast<Probe *>(new WideProbe) : new HugeProbe;
        objects.push_back(p);
    }
    std::set<Probe *> distinct(objects.begin(), objects.end());
    EXPECT_EQ(distinct.size(), objects.size());
    for (Probe *p : objects)
        EXPECT_EQ(p->a, 1);
    // The largest objects are not the pool's.
    EXPECT_EQ(krtpool::blocksInUse(), blocksBefore + 2000);
    EXPECT_GT(krtpool::slabBytes(), slabsBefore);

    Probe *freed = objects[3];
    delete freed;
    Probe *again = new Probe;
    EXPECT_EQ(again, freed);
    objects[3] = again;

    for (Probe *p : objects)
        delete p;
    EXPECT_EQ(krtpool::blocksInUse(), blocksBefore);
    EXPECT_EQ(krtpool::slabBytes(), slabsBefore);
}

} // namespace krtblockpool_test

#include "ktbheldchanges.h"
#include "ktbrecalcfixture.h"
#include <algorithm>
#include <new>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbheldchanges_test {

namespace {
// Gives out the first `left` blocks it is asked for, then fails as an exhausted heap does.
int g_blocksLeft = 0;

template <class T> struct FailingAllocator {
    using value_type = T;
    FailingAllocator() = default;
    template <class U> FailingAllocator(const FailingAllocator<U> &) {}
    T *allocate(std::size_t n)
    {
        if (g_blocksLeft <= 0)
            throw std::bad_alloc();
        --g_blocksLeft;
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T *p, std::size_t n) { std::allocator<T>().deallocate(p, n); }
    template <class U> bool operator==(const FailingAllocator<U> &) const { return true; }
    template <class U> bool operator!=(const FailingAllocator<U> &) const { return false; }
};

using FailingHold = KTBHeldChanges<FailingAllocator<CKTBTable *>>;

CKTBTable *itself(CKTBTable *table) { return table; }

// Whether a change of the table counts now (it is not held).
bool countsChanges(CKTBTable *table)
{
    const uint64_t before = table->changeCount();
    table->noteChange();
    return table->changeCount() == before + 1;
}
} // namespace

// The list of held tables grows one block per new table (1, 2, then 4 places): a failure to grow
// at the second or third table leaves none of them held, and their changes count again at once.
TEST(HeldChangesReleased, AListThatFailsToGrowLeavesNoTableHeld)
{
    RecalcModel m({{"A", {}}, {"B", {}}, {"C", {}}});
    CKTBTable *a = m.table("A");
    CKTBTable *b = m.table("B");
    CKTBTable *c = m.table("C");
    const struct {
        const char *what;
        int blocks;
        std::vector<CKTBTable *> batch;
        int held; // -1: the hold fails
    } cases[] = {
        {"no block for the first table", 0, {a, a, b}, -1},
        {"no block for the second table", 1, {a, a, b, a, c}, -1},
        {"no block for the third table", 2, {a, b, a, b, c}, -1},
        {"a table met again needs no block", 1, {a, a, a, nullptr, a}, 1},
        {"enough blocks", 3, {a, b, nullptr, c, b, a}, 3},
        {"nothing to hold", 0, {nullptr}, 0},
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(step.what);
        g_blocksLeft = step.blocks;
        std::vector<uint64_t> before;
        for (CKTBTable *t : {a, b, c})
            before.push_back(t->changeCount());
        bool failed = false;
        try {
            FailingHold hold(step.batch, itself);
            EXPECT_EQ(hold.count(), step.held);
            for (CKTBTable *t : {a, b, c}) {
                const bool inBatch = std::find(step.batch.begin(), step.batch.end(), t) != step.batch.end();
                EXPECT_EQ(countsChanges(t), !inBatch) << t->name().toStdString();
            }
        } catch (const std::bad_alloc &) {
            failed = true;
        }
        EXPECT_EQ(failed, step.held < 0);
        int i = 0;
        for (CKTBTable *t : {a, b, c}) {
            // A table held and let go counts the batch once; one outside it counted its own change.
            const uint64_t moved = t->changeCount() - before[size_t(i++)];
            EXPECT_EQ(moved, failed ? 0u : 1u) << t->name().toStdString();
            EXPECT_TRUE(countsChanges(t)) << t->name().toStdString() << " after " << (failed ? "the failure" : "the hold");
        }
    }
    g_blocksLeft = 0;
}

} // namespace ktbheldchanges_test

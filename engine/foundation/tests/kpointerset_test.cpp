/*
 * Checks a set of addresses, or of address pairs, through insertion, lookup, growth and clearing.
 * The addresses come from vectors that are never resized during a test, so they stay valid and
 * distinct; the set is given pointers and the cells' contents play no part.
 */
#include "kpointerset.h"
#include <gtest/gtest.h>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kpointerset_test {

namespace {
int *at(std::vector<int> &cells, size_t i) { return &cells[i]; }
} // namespace

TEST(KPointerSet, KeepsEachAddressOnceThroughGrowthAndClears)
{
    std::vector<int> cells(5000);
    KPointerSet<int *> set;
    EXPECT_FALSE(set.contains(at(cells, 0)));
    for (int round = 0; round < 3; ++round) {
        // Growth rehashes what is in the set; every round after the first reuses the storage.
        for (size_t i = 0; i < cells.size(); i += 2)
            EXPECT_TRUE(set.insert(at(cells, i))) << round << " " << i;
        // Inserting the same addresses again must report false and leave the size at 2500.
        for (size_t i = 0; i < cells.size(); i += 2)
            EXPECT_FALSE(set.insert(at(cells, i))) << round << " " << i;
        EXPECT_EQ(set.size(), cells.size() / 2);
        // Odd cells were never inserted, so their lookups must fail even in a well-filled table.
        for (size_t i = 0; i < cells.size(); ++i)
            EXPECT_EQ(set.contains(at(cells, i)), i % 2 == 0) << round << " " << i;
        set.clear();
        EXPECT_TRUE(set.empty());
        // The odd step of 97 samples both cells that were members before the clear and cells that
        // never were.
        for (size_t i = 0; i < cells.size(); i += 97)
            EXPECT_FALSE(set.contains(at(cells, i))) << round << " " << i;
    }
}

TEST(KPointerSet, NullIsNeverAMemberAndPairsDifferByEitherHalf)
{
    KPointerSet<int *> set;
    EXPECT_FALSE(set.insert(nullptr));
    EXPECT_FALSE(set.contains(nullptr));
    EXPECT_TRUE(set.empty());

    int a = 0, b = 0;
    KPointerSet<std::pair<int *, int *>> pairs;
    EXPECT_TRUE(pairs.insert({&a, &b}));
    EXPECT_TRUE(pairs.insert({&b, &a}));
    // One null half is allowed in a pair; the pair with both halves null is refused below.
    EXPECT_TRUE(pairs.insert({&a, nullptr}));
    EXPECT_FALSE(pairs.insert({&a, &b}));
    EXPECT_FALSE(pairs.insert({nullptr, nullptr}));
    EXPECT_TRUE(pairs.contains({&b, &a}));
    EXPECT_FALSE(pairs.contains({&b, &b}));
    EXPECT_EQ(pairs.size(), 3u);
}

TEST(KPointerSet, ASetThatGrewVeryLargeStartsOverWhenCleared)
{
    std::vector<int> cells(70000);
    KPointerSet<int *> set;
    for (size_t i = 0; i < cells.size(); ++i)
        set.insert(at(cells, i));
    set.clear();
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(set.contains(at(cells, 1)));
    // A true result shows that the clear really forgot this address.
    EXPECT_TRUE(set.insert(at(cells, 1)));
    EXPECT_TRUE(set.contains(at(cells, 1)));
}

} // namespace kpointerset_test

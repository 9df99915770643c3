#include "ktbrecordsorter.h"
#include <gtest/gtest.h>
#include <random>

namespace {
// Items compared by their key alone; their address tells equal ones apart.
struct Item {
    int key;
    int order;
};

class ItemCompare : public CSortCompareEvent {
public:
    int calls = 0;
    int failAt = -1;
    CompareResult compare(void *a, void *b) override
    {
        if (calls++ == failAt)
            throw std::runtime_error("compare failed");
        const int x = static_cast<Item *>(a)->key, y = static_cast<Item *>(b)->key;
        return x < y ? crLess : (x > y ? crGreater : crEqual);
    }
};

std::vector<CKTBRecord *> pointers(std::vector<Item> &items)
{
    std::vector<CKTBRecord *> out;
    for (Item &i : items)
        out.push_back(reinterpret_cast<CKTBRecord *>(&i));
    return out;
}

Item *item(CKTBRecord *r) { return reinterpret_cast<Item *>(r); }
} // namespace

TEST(RecordSorter, MergeSortIsStableBothWays)
{
    for (int n : {0, 1, 2, 3, 7, 8, 9, 100, 1000}) {
        std::mt19937 rng(n);
        std::vector<Item> items;
        for (int i = 0; i < n; ++i)
            items.push_back({static_cast<int>(rng() % 5), i});
        for (bool ascending : {true, false}) {
            std::vector<CKTBRecord *> v = pointers(items);
            ItemCompare cmp;
            mergeSortRecords(v.data(), static_cast<int>(v.size()), &cmp, ascending);
            for (size_t i = 1; i < v.size(); ++i) {
                const Item *a = item(v[i - 1]), *b = item(v[i]);
                if (a->key == b->key)
                    EXPECT_LT(a->order, b->order) << n;
                else
                    EXPECT_EQ(a->key < b->key, ascending) << n;
            }
        }
    }
}

TEST(RecordSorter, FailedComparisonKeepsEveryRecordOnce)
{
    std::vector<Item> items;
    for (int i = 0; i < 37; ++i)
        items.push_back({(i * 7) % 11, i});
    for (int failAt : {0, 20, 60, 150}) {
        std::vector<CKTBRecord *> v = pointers(items);
        ItemCompare cmp;
        cmp.failAt = failAt;
        EXPECT_THROW(mergeSortRecords(v.data(), static_cast<int>(v.size()), &cmp, true), std::runtime_error);
        std::vector<int> orders;
        for (CKTBRecord *r : v)
            orders.push_back(item(r)->order);
        std::sort(orders.begin(), orders.end());
        for (int i = 0; i < 37; ++i)
            EXPECT_EQ(orders[static_cast<size_t>(i)], i) << failAt;
    }
}

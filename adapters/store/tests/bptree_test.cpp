// B+ tree queries against a plain filter of the sorted entries, over trees of one leaf, of
// several leaves under one internal node, and of three levels with equal keys across leaves.
#include "bptree.h"
#include "kpagestorebuilder.h"
#include "kqtyerrors.h"
#include "pagemanager.h"
#include <QBuffer>
#include <algorithm>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <set>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace bptree_test {

using kfixture::PageStoreBuilder;
using kfixture::TreeEntry;
using kfixture::TreeShape;

namespace {

struct Found {
    int32_t id, code, page, offset;
    bool operator==(const Found &o) const { return id == o.id && code == o.code && page == o.page && offset == o.offset; }
};
std::ostream &operator<<(std::ostream &out, const Found &f)
{
    return out << "(" << f.id << "," << f.code << " @" << f.page << ":" << f.offset << ")";
}

// Keeps the order of the answer, so comparing two such vectors tests the sequence as well as the
// content.
std::vector<Found> found(const TIndexInfoList &list)
{
    std::vector<Found> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TIDCodeKey *key = reinterpret_cast<const TIDCodeKey *>(list.Key(i));
        out.push_back(Found{key->ID(), key->Code(), list.Address(i).Page, list.Address(i).Offset});
    }
    return out;
}

// The reference order, independent of the tree's own Compare: signed ID first, code only between
// equal IDs, so (-1,7) comes before (1,0).
bool less(int32_t id1, int32_t code1, int32_t id2, int32_t code2)
{
    return id1 != id2 ? id1 < id2 : code1 < code2;
}

// Members are destroyed from the last up, so the manager goes before the buffer it reads, and the
// buffer before its bytes. A TBPTree from open works on the manager and must be gone before the
// Tree.
struct Tree {
    std::vector<TreeEntry> sorted;
    QByteArray bytes;
    QBuffer buffer{&bytes};
    std::unique_ptr<TPageManager> manager;
    int32_t root = 0;
    PageStoreBuilder builder{16};

    Tree(std::vector<TreeEntry> entries, const TreeShape &shape, const std::function<void(Tree &)> &damage = {})
    {
        // The address comes from the position before sorting, which tells equal keys apart: the
        // two (2,5) of equalKeys get 0x00800001:101 and 0x00800002:102. Nothing is stored there;
        // the queries just have to return the address.
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].block = kfixture::BlockRef{int32_t(0x00800000 + i), int32_t(100 + i)};
        sorted = entries;
        // Stable, so equal keys stay in the order they were added, and the tree must answer them
        // in that order too.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const TreeEntry &a, const TreeEntry &b) { return less(a.id, a.code, b.id, b.code); });
        root = builder.addTree(entries, shape);
        // Runs once root is known and while pages can still be changed, before build produces the
        // bytes.
        if (damage)
            damage(*this);
        bytes = builder.build();
        buffer.open(QIODevice::ReadOnly);
        manager.reset(new TPageManager(&buffer, 8, 1024, false, 16));
    }
    std::unique_ptr<TBPTree> open(bool check = false) { return std::unique_ptr<TBPTree>(new TBPTree(manager.get(), new TKOLMIDCodeKeyBPTreeNode, root, check)); }

    // What a range must answer: the sorted entries between the bounds.
    std::vector<Found> expected(TIDCodeKey low, TIDCodeKey high, bool includeHigh, bool includeLow) const
    {
        std::vector<Found> out;
        for (const TreeEntry &e : sorted) {
            // An open bound must be less than the entry; for a closed one it is enough that the
            // entry is not less. With low (4,0), all entries (4,0) are thus in or out together.
            const bool aboveLow = includeLow ? !less(e.id, e.code, low.ID(), low.Code())
                                             : less(low.ID(), low.Code(), e.id, e.code);
            const bool belowHigh = includeHigh ? !less(high.ID(), high.Code(), e.id, e.code)
                                               : less(e.id, e.code, high.ID(), high.Code());
            if (aboveLow && belowHigh)
                out.push_back(Found{e.id, e.code, e.block.page, e.block.offset});
        }
        return out;
    }
};

std::vector<TreeEntry> manyKeys()
{
    // IDs -1 to 68 with ten codes each, added from the highest down: i = 699 gives (68, INT_MAX),
    // i = 0 gives (-1, INT_MIN).
    const int32_t codes[] = {INT_MIN, -6, -3, 0, 3, 6, 9, 12, 15, INT_MAX};
    std::vector<TreeEntry> entries;
    for (int i = 699; i >= 0; --i)
        entries.push_back(TreeEntry{i / 10 - 1, codes[i % 10], {}});
    return entries;
}

std::vector<TreeEntry> equalKeys()
{
    // Makes 24 entries, out of order since (-1,7) comes last. Thirteen equal (4,0) cannot fit in
    // two leaves of five, so in smallLeaves a query for them has to cross leaf borders.
    std::vector<TreeEntry> entries{{1, 0, {}}, {2, 5, {}}, {2, 5, {}}, {3, 0, {}}};
    for (int i = 0; i < 13; ++i)
        entries.push_back(TreeEntry{4, 0, {}});
    entries.push_back(TreeEntry{5, 1, {}});
    for (int i = 0; i < 4; ++i)
        entries.push_back(TreeEntry{6, 0, {}});
    entries.push_back(TreeEntry{-1, 7, {}});
    entries.push_back(TreeEntry{-1, 7, {}});
    return entries;
}

TreeShape smallLeaves(bool keysFromRightChild = false)
{
    // (-1,7) (-1,7) (1,0) (2,5) (2,5) | (3,0) (4,0) (4,0) | (4,0) x5 | (4,0) x5 | (4,0) (5,1) (6,0) x3 | (6,0)
    TreeShape shape;
    // Two leaves of 5 and 3, then up to 5 each: 5 + 3 + 5 + 5 + 5 + 1 = 24. At three children a
    // node, six leaves need two internal nodes below the root.
    shape.leafSizes = {5, 3};
    shape.leafFill = 5;
    shape.internalFill = 3;
    shape.keysFromRightChild = keysFromRightChild;
    return shape;
}

// An empty result means that no adapter error was raised; exceptions of other types pass through
// to the test.
std::string errorOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const EQtyAdapterError &e) {
        return e.message();
    }
    return std::string();
}

} // namespace

TEST(BPTree, QueriesAnswerTheSortedEntriesBetweenTheirBounds)
{
    const struct {
        const char *label;
        std::vector<TreeEntry> entries;
        TreeShape shape;
    } trees[] = {
        {"700 keys in three leaves", manyKeys(), TreeShape{}},
        {"equal keys over six leaves, three levels", equalKeys(), smallLeaves()},
        {"the same, node keys from their right child", equalKeys(), smallLeaves(true)},
        {"700 keys, node keys from their right child", manyKeys(), TreeShape{254, {}, 255, true}},
        {"equal keys in one leaf", equalKeys(), TreeShape{}},
    };
    const TIDCodeKey lowest(INT_MIN, INT_MIN), highest(INT_MAX, INT_MAX);
    for (const auto &t : trees) {
        Tree tree(t.entries, t.shape);
        std::unique_ptr<TBPTree> index = tree.open(true);
        SCOPED_TRACE(t.label);

        // The first flag includes the high bound and the second the low one, the same order as in
        // expected.
        const std::vector<Found> all = found(*index->FindRange(lowest.Bytes, highest.Bytes, true, true));
        EXPECT_EQ(all, tree.expected(lowest, highest, true, true));
        EXPECT_EQ(all.front().id, -1); // signed: before 0

        std::set<std::pair<int32_t, int32_t>> keys;
        // IDs that may have no entries: -1000 and 1000 lie outside both key sets, 0 is absent from
        // equalKeys.
        std::set<int32_t> ids{-1000, 1000, 0};
        for (const TreeEntry &e : tree.sorted)
            keys.insert({e.id, e.code}), ids.insert(e.id);
        // Keys to miss: (4,1) falls between stored keys, (-100,0) below them, and (INT_MAX,
        // INT_MAX) above them. The last equals highest, so the range above it excludes and
        // includes the same key and must be empty.
        keys.insert({4, 1});
        keys.insert({-100, 0});
        keys.insert({INT_MAX, INT_MAX});
        for (int32_t id : ids) {
            // A search by ID alone spans all codes, both ends included, because manyKeys stores
            // INT_MIN and INT_MAX as codes.
            const TIDCodeKey low(id, INT_MIN), high(id, INT_MAX);
            EXPECT_EQ(found(*index->FindRange(low.Bytes, high.Bytes, true, true)), tree.expected(low, high, true, true))
                << "all of ID " << id;
        }
        for (const auto &k : keys) {
            const TIDCodeKey key(k.first, k.second);
            const std::vector<Found> equal = tree.expected(key, key, true, true);
            EXPECT_EQ(found(*index->FindEqual(key.Bytes)), equal) << "equal " << k.first << "," << k.second;
            EXPECT_EQ(found(*index->FindRange(key.Bytes, key.Bytes, true, true)), equal);
            EXPECT_EQ(found(*index->FindRange(key.Bytes, highest.Bytes, true, false)),
                      tree.expected(key, highest, true, false))
                << "above " << k.first << "," << k.second;
            EXPECT_EQ(found(*index->FindRange(lowest.Bytes, key.Bytes, false, true)),
                      tree.expected(lowest, key, false, true))
                << "below " << k.first << "," << k.second;
        }
        // Only the root stays pinned, beside the two directory pages.
        EXPECT_EQ(tree.manager->Cache().FrameCount() - tree.manager->Cache().UnpinnedCount(), 3);
    }
}

TEST(BPTree, ATreeWithoutRootAnswersNothing)
{
    Tree tree({}, TreeShape{});
    // With the check on, an empty tree must also count as being in order.
    std::unique_ptr<TBPTree> index = tree.open(true);
    const TIDCodeKey low(INT_MIN, INT_MIN), high(INT_MAX, INT_MAX);
    EXPECT_EQ(index->FindRange(low.Bytes, high.Bytes, true, true)->Count(), 0);
    EXPECT_EQ(index->FindEqual(low.Bytes)->Count(), 0);
}

TEST(BPTree, KeyOrderCheckFailsAnInternalKeyOutOfOrder)
{
    Tree good(equalKeys(), smallLeaves());
    EXPECT_TRUE(good.open()->KeysInOrder());
    Tree many(manyKeys(), TreeShape{});
    EXPECT_TRUE(many.open()->KeysInOrder());

    const struct {
        const char *label;
        int32_t id; // new first key of the root's first child
    } cases[] = {{"key below its left child's last key", 1}, {"key above its right child's first key", 5}};
    for (const auto &c : cases) {
        Tree bad(equalKeys(), smallLeaves(), [&](Tree &t) {
            // root -> first internal node: keys (2,5) and (4,0) over three leaves
            const int32_t child = kqty::readInt32(t.builder.page(t.root) + 24 + 254 * 8);
            // Byte 24 holds the ID of the first key, byte 32 that of the second. ID 1 makes (2,5)
            // into (1,5), below the (2,5) ending the first leaf; ID 5 makes (4,0) into (5,0),
            // above the (4,0) starting the third.
            t.builder.setInt32(child, 24 + (c.id == 5 ? 8 : 0), c.id);
        });
        EXPECT_FALSE(bad.open()->KeysInOrder()) << c.label;
        EXPECT_EQ(errorOf([&] { bad.open(true); }), "Assertion failed: keys of the B+ tree in order") << c.label;
        EXPECT_EQ(errorOf([&] { bad.open(false); }), "") << c.label;
        // Just the two directory pages may still be pinned, so an open that raises must have
        // released its own.
        EXPECT_EQ(bad.manager->Cache().FrameCount() - bad.manager->Cache().UnpinnedCount(), 2) << c.label;
    }
}

TEST(BPTree, DamagedTreesRaiseInsteadOfReadingOnOrLooping)
{
    const TIDCodeKey low(INT_MIN, INT_MIN), high(INT_MAX, INT_MAX);
    const struct {
        const char *label;
        // The undamaged tree is a root over three leaves. Byte 12 of a leaf links to the next one,
        // byte 16 of a node is its key count, and child pages start at 24 + 254 * 8 = 2056, 8
        // bytes apart.
        std::function<void(Tree &)> damage;
        std::string error;
    } cases[] = {
        {"leaf with 255 keys",
         [](Tree &t) {
             const int32_t child = kqty::readInt32(t.builder.page(t.root) + 24 + 254 * 8);
             t.builder.setInt32(child, 16, 255);
         },
         "B+树节点的键数 255 超出容量 254"},
        {"negative key count", [](Tree &t) { t.builder.setInt32(t.root, 16, -1); }, "B+树节点的键数 -1 超出容量 254"},
        {"last leaf linked back to the first",
         [](Tree &t) {
             const uint8_t *root = t.builder.page(t.root);
             // The children at 2056 and 2072 are the first and third leaf, so the leaf chain
             // becomes a circle that a full range would follow without end.
             t.builder.setInt32(kqty::readInt32(root + 24 + 254 * 8 + 16), 12, kqty::readInt32(root + 24 + 254 * 8));
         },
         kqty::sLeafChainRepeats},
        {"internal node as its own child",
         [](Tree &t) { t.builder.setInt32(t.root, 24 + 254 * 8, t.root); },
         kqty::sTreeTooDeep},
        {"missing leaf",
         [](Tree &t) { t.builder.dropPage(kqty::readInt32(t.builder.page(t.root) + 24 + 254 * 8 + 8)); },
         kqty::sPageNotExists},
    };
    for (const auto &c : cases) {
        Tree tree(manyKeys(), TreeShape{}, c.damage);
        std::unique_ptr<TBPTree> index;
        // Opening and querying share one call, since damage may show in either.
        std::string error = errorOf([&] {
            index = tree.open();
            index->FindRange(low.Bytes, high.Bytes, true, true);
        });
        EXPECT_EQ(error, c.error) << c.label;
        // Gives back the root's pin if the tree did open; then only the directory pages may be
        // pinned, wherever the error struck.
        index.reset();
        EXPECT_EQ(tree.manager->Cache().FrameCount(), tree.manager->Cache().UnpinnedCount() + 2) << c.label;
    }
}

TEST(BPTree, KeyNodeAndResultList)
{
    TKVQIDCodeKeyBPTreeNode node;
    EXPECT_EQ(node.KeySize(), 8);
    EXPECT_EQ(node.Capacity(), 254);
    const struct {
        TIDCodeKey a, b;
        int32_t order;
    } cases[] = {
        {{-1, 5}, {0, 0}, -1}, {{0, -1}, {0, 1}, -1}, {{INT_MIN, 0}, {INT_MAX, 0}, -1},
        {{3, INT_MAX}, {3, INT_MIN}, 1}, {{7, 7}, {7, 7}, 0},
    };
    for (const auto &c : cases) {
        // The pairs with INT_MIN and INT_MAX rule out comparing by subtraction, as their
        // difference does not fit in 32 bits.
        EXPECT_EQ(node.Compare(c.a.Bytes, c.b.Bytes), c.order);
        EXPECT_EQ(node.Compare(c.b.Bytes, c.a.Bytes), -c.order);
    }

    TIndexInfoList list(8);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 80; ++i) {
        const TIDCodeKey key(i, -i);
        list.Add(key.Bytes, TBlockAddress{i, i + 16});
        if (capacities.empty() || capacities.back() != list.Capacity())
            capacities.push_back(list.Capacity());
    }
    // Capacity grows by 4 up to 12, by 16 up to 76, then by a quarter: 76 + 19 = 95. The 77th
    // entry causes that last step.
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95}));
    // The last entry shows that keys and addresses stay matched through the growth: code -79,
    // offset 79 + 16 = 95.
    EXPECT_EQ(reinterpret_cast<const TIDCodeKey *>(list.Key(79))->Code(), -79);
    EXPECT_EQ(list.Address(79).Offset, 95);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

} // namespace bptree_test

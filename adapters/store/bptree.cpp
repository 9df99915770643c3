#include "bptree.h"
#include "kqtyerrors.h"
#include "pagemanager.h"
#include <cstdio>
#include <unordered_set>

using namespace kqty;

namespace {
constexpr int32_t kNodeCountAt = 16;
constexpr int32_t kNodeKindAt = 20;
constexpr int32_t kNodeKeysAt = 24;
constexpr int32_t kNodeSpace = 4064;
} // namespace

TBPTreeNode::TBPTreeNode(int32_t keySize) : m_keySize(keySize), m_capacity(0)
{
    KQTY_ASSERT(keySize > 0);
    m_capacity = kNodeSpace / (keySize + 8);
    KQTY_ASSERT(m_capacity > 1);
}

int32_t TIDCodeKeyBPTreeNode::Compare(const uint8_t *a, const uint8_t *b) const
{
    const int32_t idA = readInt32(a), idB = readInt32(b);
    if (idA != idB)
        return idA < idB ? -1 : 1;
    const int32_t codeA = readInt32(a + 4), codeB = readInt32(b + 4);
    if (codeA != codeB)
        return codeA < codeB ? -1 : 1;
    return 0;
}

TIDCodeKey::TIDCodeKey(int32_t id, int32_t code)
{
    writeInt32(Bytes, id);
    writeInt32(Bytes + 4, code);
}

int32_t TIDCodeKey::ID() const { return readInt32(Bytes); }
int32_t TIDCodeKey::Code() const { return readInt32(Bytes + 4); }

// --- TIndexInfoList ---

void TIndexInfoList::Grow()
{
    int32_t delta = 4;
    if (m_capacity > 64)
        delta = m_capacity / 4;
    else if (m_capacity > 8)
        delta = 16;
    m_capacity += delta;
    m_keys.reserve(size_t(m_capacity) * size_t(m_keySize));
    m_addresses.reserve(size_t(m_capacity));
}

void TIndexInfoList::Add(const uint8_t *key, const TBlockAddress &address)
{
    if (Count() == m_capacity)
        Grow();
    m_keys.insert(m_keys.end(), key, key + m_keySize);
    m_addresses.push_back(address);
}

void TIndexInfoList::Clear()
{
    m_keys.clear();
    m_addresses.clear();
    m_keys.shrink_to_fit();
    m_addresses.shrink_to_fit();
    m_capacity = 0;
}

// --- node pages ---

struct TBPTree::TNodeView {
    const uint8_t *Page;
    const TBPTreeNode &Node;
    int32_t Count;
    bool Leaf;

    TNodeView(const uint8_t *page, const TBPTreeNode &node) : Page(page), Node(node)
    {
        Count = readInt32(page + kNodeCountAt);
        Leaf = readInt32(page + kNodeKindAt) == 1;
        if (Count < 0 || Count > node.Capacity()) {
            char text[96];
            std::snprintf(text, sizeof text, "B+树节点的键数 %d 超出容量 %d", int(Count), int(node.Capacity()));
            raise(text);
        }
    }
    const uint8_t *Key(int32_t i) const { return Page + kNodeKeysAt + i * Node.KeySize(); }
    const uint8_t *Value(int32_t i) const { return Page + kNodeKeysAt + Node.Capacity() * Node.KeySize() + 8 * i; }
    int32_t Child(int32_t i) const { return readInt32(Value(i)); }
    TBlockAddress Address(int32_t i) const { return TBlockAddress{readInt32(Value(i)), readInt32(Value(i) + 4)}; }
    int32_t NextLeaf() const { return readInt32(Page + kNextPageAt); }

    // Position of an equal key, or of the first larger key when there is none.
    int32_t Search(const uint8_t *key, bool &found) const
    {
        int32_t lo = 0, hi = Count - 1;
        found = false;
        while (hi >= lo) {
            const int32_t mid = int32_t((uint32_t(lo) + uint32_t(hi)) / 2);
            const int32_t c = Node.Compare(key, Key(mid));
            if (c < 0) {
                hi = mid - 1;
            } else if (c > 0) {
                lo = mid + 1;
            } else {
                found = true;
                return mid;
            }
        }
        return lo;
    }
    int32_t FirstEqual(int32_t pos, const uint8_t *key) const
    {
        while (pos > 0 && Node.Compare(Key(pos - 1), key) == 0)
            --pos;
        return pos;
    }
    int32_t LastEqual(int32_t pos, const uint8_t *key) const
    {
        while (pos + 1 < Count && Node.Compare(Key(pos + 1), key) == 0)
            ++pos;
        return pos;
    }
};

// --- TBPTree ---

TBPTree::TBPTree(TPageManager *pageManager, TBPTreeNode *keyNode, int32_t rootPage, bool checkKeyOrder,
                 TRootWriter rootWriter)
    : m_pageManager(pageManager), m_keyNode(keyNode), m_rootPage(rootPage), m_writeRoot(std::move(rootWriter))
{
    KQTY_ASSERT(keyNode != nullptr);
    KQTY_ASSERT(pageManager != nullptr);
    if (rootPage != 0)
        m_root = m_pageManager->GetPage(rootPage);
    if (checkKeyOrder) {
        bool ordered = false;
        try {
            ordered = KeysInOrder();
        } catch (...) {
            if (m_root)
                m_pageManager->ReleasePage(m_root);
            throw;
        }
        if (!ordered) {
            if (m_root)
                m_pageManager->ReleasePage(m_root);
            assertionFailed("keys of the B+ tree in order");
        }
    }
}

TBPTree::~TBPTree()
{
    if (m_root)
        m_pageManager->ReleasePage(m_root);
}

// The leaf a query starts in, pinned for the caller. Parents are released on the way down, so a
// query holds at most the root, one node and the leaf.
TPageCacheFrame *TBPTree::Descend(const uint8_t *key, bool firstEqual)
{
    TPageCacheFrame *node = m_pageManager->Cache().GetPage(m_root->PageOffset());
    const int64_t limit = m_pageManager->PageLimit();
    int64_t depth = 0;
    try {
        for (;;) {
            const TNodeView view(node->Buffer(), *m_keyNode);
            if (view.Leaf)
                return node;
            bool found = false;
            int32_t pos = view.Search(key, found);
            if (found)
                pos = firstEqual ? view.FirstEqual(pos, key) : view.LastEqual(pos, key);
            if (++depth > limit)
                raise(sTreeTooDeep);
            TPageCacheFrame *child = m_pageManager->GetPage(view.Child(pos));
            m_pageManager->ReleasePage(node);
            node = child;
        }
    } catch (...) {
        m_pageManager->ReleasePage(node);
        throw;
    }
}

namespace {

// Walks the next-leaf links while each leaf is used up, every leaf once and never more leaves
// than the store can hold.
template <class Visit>
void walkLeaves(TPageManager &manager, int64_t firstLeafOffset, int32_t next, bool usedUp, Visit visit)
{
    std::unordered_set<int64_t> seen{firstLeafOffset};
    const int64_t limit = manager.PageLimit();
    while (usedUp && next != 0) {
        TPageRef leaf(manager, next);
        if (!seen.insert(leaf.Frame()->PageOffset()).second || int64_t(seen.size()) > limit)
            raise(sLeafChainRepeats);
        usedUp = visit(leaf.Data(), next);
    }
}

struct TReleaser {
    TPageManager &Manager;
    TPageCacheFrame *Frame;
    ~TReleaser() { Manager.ReleasePage(Frame); }
};

} // namespace

std::unique_ptr<TIndexInfoList> TBPTree::FindRange(const uint8_t *low, const uint8_t *high, bool includeHigh,
                                                   bool includeLow)
{
    std::unique_ptr<TIndexInfoList> list(new TIndexInfoList(m_keyNode->KeySize()));
    if (!m_root)
        return list;
    const TBPTreeNode &keys = *m_keyNode;
    // Adds entries up to the high key; true when the leaf was used up. Keys equal to an excluded
    // low key can continue into following leaves: they are skipped there too.
    auto collect = [&](const TNodeView &view, int32_t start, bool skipLow) {
        for (int32_t i = start; i < view.Count; ++i) {
            const uint8_t *key = view.Key(i);
            if (skipLow && keys.Compare(key, low) <= 0)
                continue;
            const int32_t c = keys.Compare(key, high);
            if (c < 0 || (c == 0 && includeHigh))
                list->Add(key, view.Address(i));
            else
                return false;
        }
        return true;
    };
    TPageCacheFrame *leaf = Descend(low, includeLow);
    bool usedUp = false;
    int32_t next = 0;
    int64_t leafOffset = leaf->PageOffset();
    {
        TReleaser release{*m_pageManager, leaf};
        const TNodeView view(leaf->Buffer(), keys);
        bool found = false;
        int32_t pos = view.Search(low, found);
        if (found)
            pos = includeLow ? view.FirstEqual(pos, low) : view.LastEqual(pos, low) + 1;
        usedUp = collect(view, pos, false);
        next = view.NextLeaf();
    }
    walkLeaves(*m_pageManager, leafOffset, next, usedUp, [&](const uint8_t *page, int32_t &link) {
        const TNodeView view(page, keys);
        const bool all = collect(view, 0, !includeLow);
        link = view.NextLeaf();
        return all;
    });
    return list;
}

std::unique_ptr<TIndexInfoList> TBPTree::FindEqual(const uint8_t *key)
{
    std::unique_ptr<TIndexInfoList> list(new TIndexInfoList(m_keyNode->KeySize()));
    if (!m_root)
        return list;
    const TBPTreeNode &keys = *m_keyNode;
    auto collect = [&](const TNodeView &view, int32_t start) {
        for (int32_t i = start; i < view.Count; ++i) {
            if (keys.Compare(view.Key(i), key) != 0)
                return false;
            list->Add(view.Key(i), view.Address(i));
        }
        return true;
    };
    TPageCacheFrame *leaf = Descend(key, true);
    bool usedUp = false;
    int32_t next = 0;
    int64_t leafOffset = leaf->PageOffset();
    {
        TReleaser release{*m_pageManager, leaf};
        const TNodeView view(leaf->Buffer(), keys);
        bool found = false;
        const int32_t pos = view.Search(key, found);
        if (found) {
            usedUp = collect(view, view.FirstEqual(pos, key));
        } else {
            // A leaf holding only smaller keys: equal ones may begin the next leaf.
            usedUp = pos == view.Count;
        }
        next = view.NextLeaf();
    }
    walkLeaves(*m_pageManager, leafOffset, next, usedUp, [&](const uint8_t *page, int32_t &link) {
        const TNodeView view(page, keys);
        const bool all = collect(view, 0);
        link = view.NextLeaf();
        return all;
    });
    return list;
}

// Every internal node: key i is not below the last key of child i and not above the first key of
// child i + 1. Each node is read once; a node reached twice is a damaged tree.
bool TBPTree::KeysInOrder()
{
    if (!m_root)
        return true;
    const TBPTreeNode &keys = *m_keyNode;
    const int32_t keySize = keys.KeySize();
    const int64_t limit = m_pageManager->PageLimit();
    std::unordered_set<int64_t> seen{m_root->PageOffset()};
    std::vector<int32_t> pending; // internal nodes still to check, by logical page
    std::vector<uint8_t> nodeKeys;
    std::vector<int32_t> children;

    auto check = [&](const uint8_t *page) {
        const TNodeView view(page, keys);
        if (view.Leaf)
            return true;
        nodeKeys.assign(view.Key(0), view.Key(0) + size_t(view.Count) * size_t(keySize));
        children.clear();
        for (int32_t i = 0; i <= view.Count; ++i)
            children.push_back(view.Child(i));
        const int32_t count = view.Count;
        for (int32_t c = 0; c <= count; ++c) {
            TPageRef child(*m_pageManager, children[size_t(c)]);
            if (!seen.insert(child.Frame()->PageOffset()).second || int64_t(seen.size()) > limit)
                return false;
            const TNodeView childView(child.Data(), keys);
            if (childView.Count > 0) {
                if (c < count && keys.Compare(nodeKeys.data() + c * keySize, childView.Key(childView.Count - 1)) < 0)
                    return false;
                if (c > 0 && keys.Compare(nodeKeys.data() + (c - 1) * keySize, childView.Key(0)) > 0)
                    return false;
            }
            if (!childView.Leaf)
                pending.push_back(children[size_t(c)]);
        }
        return true;
    };

    if (!check(m_root->Buffer()))
        return false;
    while (!pending.empty()) {
        const int32_t page = pending.back();
        pending.pop_back();
        TPageRef node(*m_pageManager, page);
        if (!check(node.Data()))
            return false;
    }
    return true;
}

#pragma once
// B+ tree indexes over record blocks, their nodes being data pages of the store. Queries answer
// the matching keys with their block addresses in key order.
#include "blockmanager.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TPageManager;
class TPageCacheFrame;

// Key layout and order. Capacity: keys of a node page, 4064 div (key size + 8).
class TBPTreeNode {
public:
    explicit TBPTreeNode(int32_t keySize);
    virtual ~TBPTreeNode() = default;
    int32_t KeySize() const { return m_keySize; }
    int32_t Capacity() const { return m_capacity; }
    // -1, 0 or 1.
    virtual int32_t Compare(const uint8_t *a, const uint8_t *b) const = 0;

private:
    int32_t m_keySize;
    int32_t m_capacity;
};

// An int32 ID, then an int32 code, both compared signed.
class TIDCodeKeyBPTreeNode : public TBPTreeNode {
public:
    TIDCodeKeyBPTreeNode() : TBPTreeNode(8) {}
    int32_t Compare(const uint8_t *a, const uint8_t *b) const override;
};
// The rebar and civil builds name the same key apart.
typedef TIDCodeKeyBPTreeNode TKOLMIDCodeKeyBPTreeNode;
typedef TIDCodeKeyBPTreeNode TKVQIDCodeKeyBPTreeNode;

struct TIDCodeKey {
    uint8_t Bytes[8];
    TIDCodeKey(int32_t id, int32_t code);
    int32_t ID() const;
    int32_t Code() const;
};

class TIndexInfoList {
public:
    explicit TIndexInfoList(int32_t keySize) : m_keySize(keySize) {}
    int32_t Count() const { return int32_t(m_addresses.size()); }
    int32_t Capacity() const { return m_capacity; }
    const uint8_t *Key(int32_t index) const { return m_keys.data() + size_t(index) * size_t(m_keySize); }
    const TBlockAddress &Address(int32_t index) const { return m_addresses[size_t(index)]; }
    void Add(const uint8_t *key, const TBlockAddress &address);
    void Clear();

private:
    void Grow();
    int32_t m_keySize;
    int32_t m_capacity = 0;
    std::vector<uint8_t> m_keys;
    std::vector<TBlockAddress> m_addresses;
};

class TBPTree {
public:
    typedef std::function<void(int32_t)> TRootWriter;
    // Takes the key node. checkKeyOrder verifies the whole tree first (an assertion failure when
    // out of order).
    TBPTree(TPageManager *pageManager, TBPTreeNode *keyNode, int32_t rootPage, bool checkKeyOrder = false,
            TRootWriter rootWriter = {});
    ~TBPTree();
    TBPTree(const TBPTree &) = delete;
    TBPTree &operator=(const TBPTree &) = delete;

    std::unique_ptr<TIndexInfoList> FindEqual(const uint8_t *key);
    std::unique_ptr<TIndexInfoList> FindRange(const uint8_t *low, const uint8_t *high, bool includeHigh, bool includeLow);
    // True when every internal node's keys bound its children as the tree requires.
    bool KeysInOrder();

    const TBPTreeNode &KeyNode() const { return *m_keyNode; }
    int32_t RootPage() const { return m_rootPage; }
    int32_t Flag = 0;

private:
    struct TNodeView;
    TPageCacheFrame *Descend(const uint8_t *key, bool firstEqual);
    void Collect(TPageCacheFrame *leaf, int32_t start, const uint8_t *low, const uint8_t *high, bool includeHigh,
                 bool includeLow, TIndexInfoList &list);

    TPageManager *m_pageManager;
    std::unique_ptr<TBPTreeNode> m_keyNode;
    int32_t m_rootPage;
    TPageCacheFrame *m_root = nullptr;
    TRootWriter m_writeRoot;
};

#pragma once
// Record blocks inside the pages of a store: small blocks within one page (their length in the
// two bytes before them) and chained blocks over whole pages (offset 16, 4080 bytes a page).
#include <cstdint>
#include <functional>
#include <vector>

class TPageManager;

struct TBlockAddress {
    int32_t Page = 0;   // logical page number, 0 for no block
    int32_t Offset = 0; // byte offset inside that page
};

typedef std::vector<uint8_t> TBlockBuffer;

// Free space for writers that allocate blocks; nothing here allocates, so it stays empty.
class TUnusedTree {
public:
    struct TNode {
        TNode *Left = nullptr;
        TNode *Right = nullptr;
    };
    TUnusedTree() = default;
    ~TUnusedTree();
    TUnusedTree(const TUnusedTree &) = delete;
    TUnusedTree &operator=(const TUnusedTree &) = delete;
    void Clear();
    bool IsEmpty() const { return m_root == nullptr && m_list.empty(); }

private:
    static void FreeNode(TNode *node);
    TNode *m_root = nullptr;
    std::vector<TNode *> m_list;
};

class TBlockManager {
public:
    typedef std::function<void(int32_t)> TAllocStateWriter;
    TBlockManager(TPageManager *pageManager, int32_t allocState, TAllocStateWriter writer = {});

    // The block's bytes into out (size 0 for no block); out is empty again when reading fails.
    void ReadBlock(const TBlockAddress &address, TBlockBuffer &out) const;
    static bool IsChainedBlock(const TBlockAddress &address) { return address.Offset == 16; }

    int32_t LoadedAllocState() const { return m_loadedAllocState; }
    int32_t AllocState() const { return m_allocState; }
    const TUnusedTree &UnusedTree() const { return m_unused; }

private:
    void ReadChain(int32_t firstPage, TBlockBuffer &out) const;
    void ReadSmall(const TBlockAddress &address, TBlockBuffer &out) const;

    TPageManager *m_pageManager;
    int32_t m_loadedAllocState;
    int32_t m_allocState;
    TUnusedTree m_unused;
    TAllocStateWriter m_writeAllocState;
};

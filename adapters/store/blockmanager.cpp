#include "blockmanager.h"
#include "kqtyerrors.h"
#include "pagemanager.h"
#include <unordered_set>

using namespace kqty;

namespace {
constexpr int32_t kChainDataAt = 16;
constexpr int32_t kChainDataSize = kPageSize - kChainDataAt; // 4080
} // namespace

TUnusedTree::~TUnusedTree()
{
    Clear();
    for (TNode *node : m_list)
        delete node;
    m_list.clear();
}

void TUnusedTree::FreeNode(TNode *node)
{
    if (!node)
        return;
    FreeNode(node->Right);
    FreeNode(node->Left);
    delete node;
}

void TUnusedTree::Clear()
{
    FreeNode(m_root);
    m_root = nullptr;
}

TBlockManager::TBlockManager(TPageManager *pageManager, int32_t allocState, TAllocStateWriter writer)
    : m_pageManager(pageManager), m_loadedAllocState(allocState), m_allocState(allocState),
      m_writeAllocState(std::move(writer))
{
    KQTY_ASSERT(pageManager != nullptr);
}

void TBlockManager::ReadBlock(const TBlockAddress &address, TBlockBuffer &out) const
{
    out.clear();
    if (address.Page == 0)
        return;
    try {
        if (IsChainedBlock(address))
            ReadChain(address.Page, out);
        else
            ReadSmall(address, out);
    } catch (...) {
        out.clear();
        throw;
    }
}

void TBlockManager::ReadSmall(const TBlockAddress &address, TBlockBuffer &out) const
{
    TPageRef page(*m_pageManager, address.Page);
    if (address.Offset < 2 || address.Offset > kPageSize)
        raise(sSmallBlockPastPage);
    const uint16_t length = readUInt16(page.Data() + address.Offset - 2);
    if (address.Offset + int32_t(length) > kPageSize)
        raise(sSmallBlockPastPage);
    out.assign(page.Data() + address.Offset, page.Data() + address.Offset + length);
}

// A chain ends at a zero link; a page seen twice, or more pages than the store can hold, mean a
// damaged store rather than an endless walk.
void TBlockManager::ReadChain(int32_t firstPage, TBlockBuffer &out) const
{
    const int64_t limit = m_pageManager->PageLimit();
    std::unordered_set<int32_t> seen;
    int32_t page = firstPage;
    while (page != 0) {
        if (!seen.insert(page).second)
            raise(sChainRepeats);
        if (int64_t(seen.size()) > limit)
            raise(sChainTooLong);
        TPageRef frame(*m_pageManager, page);
        const int32_t next = readInt32(frame.Data() + kNextPageAt);
        out.insert(out.end(), frame.Data() + kChainDataAt, frame.Data() + kChainDataAt + kChainDataSize);
        page = next;
    }
}

// Record blocks: small blocks inside a page, chained blocks over pages, and damaged chains.
#include "blockmanager.h"
#include "kpagestorebuilder.h"
#include "kqtyerrors.h"
#include "pagemanager.h"
#include <QBuffer>
#include <functional>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace blockmanager_test {

using kfixture::BlockRef;
using kfixture::PageStoreBuilder;

namespace {

QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

// A store opened over its built bytes; the builder may be changed before building.
struct Store {
    QByteArray bytes;
    QBuffer buffer{&bytes};
    std::unique_ptr<TPageManager> manager;
    explicit Store(const QByteArray &file) : bytes(file)
    {
        buffer.open(QIODevice::ReadOnly);
        manager.reset(new TPageManager(&buffer, 8, 1024, false, 16));
    }
};

std::string read(TBlockManager &blocks, const BlockRef &ref, TBlockBuffer &out)
{
    try {
        blocks.ReadBlock(TBlockAddress{ref.page, ref.offset}, out);
    } catch (const EQtyAdapterError &e) {
        return e.message();
    }
    return std::string();
}

} // namespace

TEST(BlockManager, ReadsSmallAndChainedBlocks)
{
    PageStoreBuilder builder(16);
    const BlockRef first = builder.addSmallBlock(pattern(30, 1));
    const BlockRef empty = builder.addSmallBlock(QByteArray());
    const BlockRef last = builder.addSmallBlock(pattern(4096 - 16 - 32 - 2 - 2, 2)); // ends at the page end
    const BlockRef oneByte = builder.addSmallBlock(pattern(1, 3));                        // on a new page
    const BlockRef chain = builder.addChainedBlock(pattern(3 * 4080 - 100, 4));
    const BlockRef single = builder.addChainedBlock(pattern(5, 5));
    Store store(builder.build());
    TBlockManager blocks(store.manager.get(), 0);

    EXPECT_EQ(first.offset, 18); // its length in page bytes 16 and 17
    EXPECT_EQ(last.page, first.page);
    const struct {
        const char *label;
        BlockRef ref;
        QByteArray expected;
    } cases[] = {
        {"no block", BlockRef{0, 18}, QByteArray()},
        {"small at 18", first, pattern(30, 1)},
        {"small of length 0", empty, QByteArray()},
        {"small up to the page end", last, pattern(4096 - 16 - 32 - 2 - 2, 2)},
        {"small on its own page", oneByte, pattern(1, 3)},
        // Whole pages come back, the bytes after the record's end included.
        {"three-page chain", chain, pattern(3 * 4080 - 100, 4) + QByteArray(100, '\0')},
        {"one-page chain", single, pattern(5, 5) + QByteArray(4075, '\0')},
    };
    TBlockBuffer out;
    for (const auto &c : cases) {
        out.assign(3, 0xEE);
        EXPECT_EQ(read(blocks, c.ref, out), "") << c.label;
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(out.data()), int(out.size())), c.expected) << c.label;
    }
    EXPECT_EQ(out.size(), 4080u);
    EXPECT_TRUE(TBlockManager::IsChainedBlock(TBlockAddress{chain.page, 16}));
    EXPECT_FALSE(TBlockManager::IsChainedBlock(TBlockAddress{first.page, 18}));
    EXPECT_TRUE(blocks.UnusedTree().IsEmpty());
}

TEST(BlockManager, DamagedBlocksRaiseAndLeaveNoBuffer)
{
    PageStoreBuilder builder(16);
    const BlockRef small = builder.addSmallBlock(pattern(10, 1));
    const BlockRef missingLink = builder.addChainedBlock(pattern(3 * 4080, 2));
    const BlockRef loop = builder.addChainedBlock(pattern(3 * 4080, 3));
    const BlockRef selfLoop = builder.addChainedBlock(pattern(10, 4));
    const BlockRef pastEnd = builder.addChainedBlock(pattern(2 * 4080, 5));
    const int32_t missingSecond = kqty::readInt32(builder.page(missingLink.page) + 12);
    builder.dropPage(missingSecond);
    const int32_t loopThird = kqty::readInt32(builder.page(kqty::readInt32(builder.page(loop.page) + 12)) + 12);
    builder.setInt32(loopThird, 12, loop.page); // back to the first page
    builder.setInt32(selfLoop.page, 12, selfLoop.page);
    const int32_t pastEndSecond = kqty::readInt32(builder.page(pastEnd.page) + 12);
    const int64_t pastEndOffset = builder.pageOffset(pastEndSecond);
    QByteArray file = builder.build();
    // A data end just before the last page: its chain runs past it.
    PageStoreBuilder::patchInt32(file, 12, int32_t(pastEndOffset));
    // A small block whose length runs past its page.
    QByteArray longSmall = file;
    longSmall[int(builder.pageOffset(small.page)) + 16] = char(0xFF);
    longSmall[int(builder.pageOffset(small.page)) + 17] = char(0x0F);

    Store store(file);
    Store longStore(longSmall);
    TBlockManager blocks(store.manager.get(), 0);
    TBlockManager longBlocks(longStore.manager.get(), 0);
    const struct {
        const char *label;
        TBlockManager &blocks;
        BlockRef ref;
        std::string error;
    } cases[] = {
        {"missing second page", blocks, missingLink, kqty::sPageNotExists},
        {"link back to the first page", blocks, loop, kqty::sChainRepeats},
        {"link to itself", blocks, selfLoop, kqty::sChainRepeats},
        {"page past the data end", blocks, pastEnd, "Assertion failed: offset < m_header.DataEnd"},
        {"length past the page", longBlocks, small, kqty::sSmallBlockPastPage},
        {"offset past the page", blocks, BlockRef{small.page, 4097}, kqty::sSmallBlockPastPage},
        {"offset before any length", blocks, BlockRef{small.page, 1}, kqty::sSmallBlockPastPage},
        {"missing page", blocks, BlockRef{0x00800000 | 300, 18}, kqty::sPageNotExists},
    };
    for (const auto &c : cases) {
        TBlockBuffer out(5, 1);
        EXPECT_EQ(read(c.blocks, c.ref, out), c.error) << c.label;
        EXPECT_TRUE(out.empty()) << c.label;
    }
    // Every page obtained was released again.
    EXPECT_EQ(store.manager->Cache().UnpinnedCount(), store.manager->Cache().FrameCount() - 2);
}

} // namespace blockmanager_test

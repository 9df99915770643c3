// The page store over streams: creating, opening, global data, page numbers, pins and eviction.
#include "kpagestorebuilder.h"
#include "kqtyerrors.h"
#include "ktestsupport.h"
#include "pagemanager.h"
#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace pagestore_test {

using kfixture::PageStoreBuilder;

namespace {

std::string errorOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const EQtyAdapterError &e) {
        return e.message();
    }
    return std::string();
}

// Waits for what another thread does: true once it holds, false when it has not after ten seconds.
bool comesTrue(const std::function<bool()> &holds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct OpenBuffer {
    QByteArray bytes;
    QBuffer buffer{&bytes};
    explicit OpenBuffer(const QByteArray &data, QIODevice::OpenMode mode = QIODevice::ReadOnly) : bytes(data)
    {
        buffer.open(mode);
    }
};

} // namespace

TEST(PageStore, NewStoreIsHeaderGlobalAreaAndTwoDirectoriesUntilClosed)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    {
        TPageManager store(&buffer, 8, 1024, true, 120);
        EXPECT_EQ(bytes.size(), 20 + 120 + 8192);
        EXPECT_EQ(store.Cache().Header().DataEnd, 8332);
        EXPECT_EQ(store.Cache().Header().Capacity, 1048576);
        EXPECT_EQ(bytes.left(8), QByteArray("KDB00001"));
        const uint8_t *dir1 = reinterpret_cast<const uint8_t *>(bytes.constData()) + 140 + 4096;
        EXPECT_EQ(kqty::readUInt16(dir1 + 4 + 2 * 408), 408);
        EXPECT_EQ(bytes.mid(140 + 824, 409 * 8), QByteArray(409 * 8, '\0'));
        uint8_t global[120];
        store.ReadGlobalData(0, global, 120);
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(global), 120), QByteArray(120, '\0'));
    }
    EXPECT_EQ(bytes.size(), 1048576);
}

TEST(PageStore, OpeningChecksTheMagicBeforeTheGlobalSize)
{
    const QByteArray good = PageStoreBuilder(120).build();
    QByteArray badMagic = good;
    badMagic[7] = '2';
    QByteArray badBoth = badMagic;
    PageStoreBuilder::patchInt32(badBoth, 8, 48);
    QByteArray badSize = good;
    PageStoreBuilder::patchInt32(badSize, 8, 121);
    const struct {
        const char *label;
        QByteArray file;
        std::string message;
    } cases[] = {
        {"wrong magic", badMagic, kqty::sVersionError},
        {"wrong magic and size", badBoth, kqty::sVersionError},
        {"wrong size", badSize, kqty::sGlobalSizeError},
        {"five bytes", QByteArray("KDB00"), kqty::sVersionError},
        {"empty", QByteArray(), kqty::sVersionError},
        {"header cut short", good.left(14), kqty::sStreamReadError},
        {"directories cut short", good.left(140 + 4096), kqty::sStreamReadError},
        {"good", good, ""},
    };
    for (const auto &c : cases) {
        OpenBuffer in(c.file);
        EXPECT_EQ(errorOf([&] { TPageManager store(&in.buffer, 8, 1024, false, 120); }), c.message) << c.label;
    }
}

TEST(PageStore, GlobalDataIsReadWithinItsSize)
{
    PageStoreBuilder builder(120);
    builder.setGlobal(112, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    OpenBuffer in(builder.build());
    TPageManager store(&in.buffer, 8, 1024, false, 120);
    uint8_t all[121] = {};
    EXPECT_EQ(errorOf([&] { store.ReadGlobalData(0, all, 120); }), "");
    EXPECT_EQ(all[112], 1);
    EXPECT_EQ(all[119], 8);
    EXPECT_EQ(errorOf([&] { store.ReadGlobalData(0, all, 121); }), kqty::sGlobalOutOfRange);
    EXPECT_EQ(errorOf([&] { store.ReadGlobalData(113, all, 8); }), kqty::sGlobalOutOfRange);
    EXPECT_EQ(errorOf([&] { store.ReadGlobalData(-1, all, 4); }), kqty::sGlobalOutOfRange);
}

TEST(PageStore, LogicalNumbersMapThroughDirectoryAndIndexPages)
{
    PageStoreBuilder builder(120);
    std::vector<int32_t> pages;
    for (int i = 0; i < 682; ++i) // entry 0 full, two slots of entry 1
        pages.push_back(builder.newPage());
    builder.dropPage(pages[5]);
    EXPECT_EQ(pages[0], 0x00800000);
    EXPECT_EQ(pages[681], 0x00800401); // entry 1, slot 1
    OpenBuffer in(builder.build());
    TPageManager store(&in.buffer, 8, 1024, false, 120);
    const std::string tag = "Assertion failed: tag == 1";
    const struct {
        int32_t number;
        int64_t offset;
        std::string error;
    } cases[] = {
        {0x00800000, builder.pageOffset(pages[0]), ""},
        {0x00800401, builder.pageOffset(pages[681]), ""},
        {pages[5], 0, kqty::sPageNotExists},          // slot holds 0
        {0x00800402, 0, kqty::sPageNotExists},        // past the last page of entry 1
        {0x00800800, 0, kqty::sPageNotExists},        // entry 2 has no index page
        {0x00880000, 0, kqty::sPageNotExists},        // directory page 1, entry 0
        {0x00000000, 0, tag},
        {0x01000000, 0, tag},
        {0x00900000, 0, "Assertion failed: directory <= 1"},
        {0x00800000 | 409 << 10, 0, "Assertion failed: entry < uint32_t(kDirectoryEntries)"},
        {0x00800000 | 680, 0, "Assertion failed: slot < uint32_t(kIndexSlots)"},
    };
    for (const auto &c : cases) {
        int64_t offset = -1;
        const std::string error = errorOf([&] {
            offset = store.PhysicalPage(c.number);
            TPageRef page(store, c.number);
        });
        EXPECT_EQ(error, c.error) << std::hex << c.number;
        if (c.error.empty() || c.error == kqty::sPageNotExists) {
            EXPECT_EQ(offset, c.offset) << std::hex << c.number;
        }
    }
}

TEST(PageStore, APageGotTwiceIsUnpinnedOnlyAfterTheSecondRelease)
{
    PageStoreBuilder builder(16);
    const int32_t page = builder.newPage();
    builder.page(page)[100] = 42;
    OpenBuffer in(builder.build());
    TPageManager store(&in.buffer, 8, 1024, false, 16);
    TPageCacheFrame *a = store.GetPage(page);
    TPageCacheFrame *b = store.GetPage(page);
    ASSERT_EQ(a, b);
    const int unpinned = store.Cache().UnpinnedCount(); // the index page read on the way
    EXPECT_EQ(a->Buffer()[100], 42);
    EXPECT_EQ(a->PinCount(), 2);
    store.ReleasePage(a);
    EXPECT_EQ(store.Cache().UnpinnedCount(), unpinned);
    EXPECT_EQ(a->PinCount(), 1);
    store.ReleasePage(b);
    EXPECT_EQ(store.Cache().UnpinnedCount(), unpinned + 1);
    EXPECT_EQ(a->PinCount(), 0);
}

TEST(PageStore, BeyondTheFrameLimitEachReleaseEvictsTheLeastRecentlyReleased)
{
    PageStoreBuilder builder(16);
    std::vector<int32_t> pages;
    for (int i = 0; i < 1100; ++i) {
        pages.push_back(builder.newPage());
        kqty::writeInt32(builder.page(pages.back()) + 200, i);
    }
    QByteArray bytes = builder.build();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    TPageManager store(&buffer, 8, 1024, false, 16);
    TPageCache &cache = store.Cache();

    // The first page is changed, then released first of all: the first to go.
    const int64_t first = builder.pageOffset(pages[0]);
    TPageCacheFrame *frame = cache.GetPage(first);
    kqty::writeInt32(frame->Buffer() + 300, 0x5A5A5A5A);
    frame->SetDirty(true);
    cache.ReleasePage(frame);

    int evictions = 0;
    for (size_t i = 1; i < pages.size(); ++i) {
        TPageCacheFrame *f = cache.GetPage(builder.pageOffset(pages[i]));
        EXPECT_EQ(kqty::readInt32(f->Buffer() + 200), int32_t(i));
        const bool full = cache.FrameCount() > 1024;
        const int64_t oldest = cache.OldestUnpinned();
        cache.ReleasePage(f);
        if (full) {
            ++evictions;
            EXPECT_FALSE(cache.IsCached(oldest)) << i;
            EXPECT_EQ(cache.FrameCount(), 1024) << i;
            if (evictions == 1) {
                EXPECT_EQ(oldest, first);
            }
        }
    }
    EXPECT_EQ(evictions, 1100 - 1024 + 2);
    EXPECT_FALSE(cache.IsCached(first));
    EXPECT_EQ(kqty::readInt32(reinterpret_cast<const uint8_t *>(bytes.constData()) + first + 300), 0x5A5A5A5A);
}

TEST(PageStore, TheDiskWriterWritesDirtyPagesInTheBackground)
{
    PageStoreBuilder builder(16);
    const int32_t page = builder.newPage();
    QByteArray bytes = builder.build();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    TPageManager store(&buffer, 8, 1024, false, 16);
    const int64_t offset = builder.pageOffset(page);
    {
        TPageRef ref(store, page);
        ref.Frame()->Buffer()[500] = 7;
        ref.Frame()->SetDirty(true);
    }
    ASSERT_TRUE(comesTrue([&] { return !TPageRef(store, page).Frame()->Dirty(); }));
    EXPECT_EQ(bytes.at(int(offset) + 500), 7);
}

TEST(PageStore, AStoreOnAReadOnlyStreamWritesNothingBack)
{
    // Cut to its data end, a store a writer would size to its capacity on closing.
    PageStoreBuilder builder(120);
    builder.newPage();
    const QByteArray file = builder.build().left(8332 + 2 * 4096);
    const QString path = ktest::tempDir() + "/readonly.qty";
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
    {
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        TPageManager store(&in, 8, 1024, false, 120);
        TPageRef page(store, 0x00800000);
    }
    QFile back(path);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), file);

    OpenBuffer writable(file, QIODevice::ReadWrite);
    { TPageManager store(&writable.buffer, 8, 1024, false, 120); }
    EXPECT_EQ(writable.bytes.size(), 1048576);
    EXPECT_EQ(writable.bytes.left(file.size()), file);
}

TEST(PageStore, AWriterWaitsForEveryReaderAndReadersShare)
{
    TReadWriteLocker locker;
    locker.BeginRead();
    locker.BeginRead(); // a second reader does not wait
    std::atomic<bool> written{false};
    std::thread writer([&] {
        locker.BeginWrite();
        written = true;
        locker.EndWrite();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(written);
    locker.EndRead();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(written);
    locker.EndRead();
    writer.join();
    EXPECT_TRUE(written);
}

} // namespace pagestore_test

#pragma once
// The page store: a 20-byte header, a global-data area and 4096-byte pages reached through a
// two-level directory, read through a cache of page frames. A store opened over a stream that is
// not writable writes nothing back.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QIODevice;

namespace kqty {

constexpr int32_t kPageSize = 4096;
constexpr int32_t kHeaderSize = 20;
constexpr int32_t kCapacityStep = 1048576;
constexpr int32_t kDirectoryEntries = 409;
constexpr int32_t kDirectoryEntriesAt = 824;
constexpr int32_t kIndexSlots = 680;
constexpr int32_t kIndexSlotsAt = 1376;
constexpr int32_t kNextPageAt = 12;

inline int32_t readInt32(const uint8_t *p)
{
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return int32_t(v);
}
inline void writeInt32(uint8_t *p, int32_t value)
{
    const uint32_t v = uint32_t(value);
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}
inline uint16_t readUInt16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

} // namespace kqty

// Readers never wait for each other; a writer waits until every reader has left. Nobody queues.
class TReadWriteLocker {
public:
    void BeginRead();
    void EndRead();
    void BeginWrite();
    void EndWrite();

private:
    void SpinAcquire();
    void SpinRelease() { m_spin.store(0, std::memory_order_release); }

    std::atomic<int32_t> m_spin{0};
    int32_t m_state = 0; // 0 free, -n readers inside, 1 a writer inside
};

class TReadLock {
public:
    explicit TReadLock(TReadWriteLocker &locker) : m_locker(locker) { m_locker.BeginRead(); }
    ~TReadLock() { m_locker.EndRead(); }
    TReadLock(const TReadLock &) = delete;
    TReadLock &operator=(const TReadLock &) = delete;

private:
    TReadWriteLocker &m_locker;
};

struct TPageStoreHeader {
    char Magic[8];
    int32_t GlobalDataSize;
    int32_t DataEnd;
    int32_t Capacity;
};

class TPageCache;

class TPageCacheFrame {
public:
    int64_t PageOffset() const { return m_offset; }
    uint8_t *Buffer() { return m_buffer; }
    const uint8_t *Buffer() const { return m_buffer; }
    void SetDirty(bool dirty);
    // Read under the cache's dirty lock: the disk writer clears it on its own thread.
    bool Dirty() const;
    int32_t PinCount() const { return m_pins; }

private:
    friend class TPageCache;
    friend class TPageCacheFrames;
    friend struct TFrameRing;
    TPageCacheFrame(TPageCache *cache, int64_t offset) : m_offset(offset), m_cache(cache) {}

    int64_t m_offset;
    TPageCache *m_cache;
    bool m_dirty = false;
    int32_t m_pins = 0;
    // Ring links: 0 the frame-table bucket, 1 the unpinned ring, 2 the dirty ring.
    TPageCacheFrame *m_next[3] = {};
    TPageCacheFrame *m_prev[3] = {};
    uint8_t m_buffer[kqty::kPageSize] = {};
};

// Frames by page offset: 2 × frame limit + 1 bucket rings.
class TPageCacheFrames {
public:
    explicit TPageCacheFrames(int32_t frameLimit);
    ~TPageCacheFrames();
    TPageCacheFrame *Find(int64_t offset) const;
    void Add(TPageCacheFrame *frame);
    void Remove(TPageCacheFrame *frame);
    void FreeAll();
    int32_t Count() const { return m_count; }
    int32_t BucketCount() const { return int32_t(m_buckets.size()); }

private:
    std::vector<TPageCacheFrame *> m_buckets;
    int32_t m_count = 0;
};

class TPageCache {
public:
    // Reads and checks the header; a wrong magic or global-data size raises. writeBack decides
    // whether closing rewrites the header, sizes the stream and flushes dirty frames.
    TPageCache(QIODevice *stream, int32_t minUnpinned, int32_t frameLimit, int32_t expectedGlobalSize, bool writeBack);
    ~TPageCache();
    TPageCache(const TPageCache &) = delete;
    TPageCache &operator=(const TPageCache &) = delete;

    const TPageStoreHeader &Header() const { return m_header; }
    TPageCacheFrame *GetPage(int64_t offset);
    void ReleasePage(TPageCacheFrame *frame);
    void ReadGlobalData(int32_t offset, void *buffer, int32_t length);
    void WriteGlobalData(int32_t offset, const void *buffer, int32_t length);
    void Close();

    bool WritesBack() const { return m_writeBack; }
    // More distinct pages than this cannot lie in the stream: the bound of every walk.
    int64_t PageLimit() const { return m_streamSize / kqty::kPageSize + 1; }

    // For tests.
    int32_t FrameCount() const;
    int32_t UnpinnedCount() const;
    bool IsCached(int64_t offset) const;
    int64_t OldestUnpinned() const; // page offset at the head of the unpinned ring, -1 when empty

private:
    friend class TPageCacheFrame;
    void SetFrameDirty(TPageCacheFrame *frame, bool dirty);
    bool FrameDirty(const TPageCacheFrame *frame);
    void FlushFrame(TPageCacheFrame *frame); // cache and dirty locks held
    void DiskWriter();
    void StopDiskWriter();
    void ReadAt(int64_t offset, void *buffer, int64_t length);
    void WriteAt(int64_t offset, const void *buffer, int64_t length);
    void SetStreamSize(int64_t size);

    QIODevice *m_stream;
    int64_t m_streamSize = 0;
    TPageStoreHeader m_header{};
    TPageCacheFrames m_frames;
    TPageCacheFrame *m_unpinned = nullptr; // head: the least recently released
    TPageCacheFrame *m_dirty = nullptr;
    mutable std::mutex m_cacheLock;
    std::mutex m_dirtyLock;
    std::condition_variable m_dirtyWake;
    bool m_stopWriter = false;
    std::thread m_writer;
    int32_t m_unpinnedCount = 0;
    int32_t m_frameLimit;
    int32_t m_minUnpinned;
    bool m_writeBack;
    bool m_closed = false;
};

class TPageManager {
public:
    // createNew first writes an empty store of globalSize bytes of global data into the stream.
    // The store writes back only when the stream is writable.
    TPageManager(QIODevice *stream, int32_t minUnpinned, int32_t frameLimit, bool createNew, int32_t globalSize);
    ~TPageManager();
    TPageManager(const TPageManager &) = delete;
    TPageManager &operator=(const TPageManager &) = delete;

    void ReadGlobalData(int32_t offset, void *buffer, int32_t length);
    void WriteGlobalData(int32_t offset, const void *buffer, int32_t length);
    // Page offset of a logical page number, 0 when the page does not exist.
    int64_t PhysicalPage(int32_t logicalPage);
    TPageCacheFrame *GetPage(int32_t logicalPage);
    void ReleasePage(TPageCacheFrame *frame);

    TPageCache &Cache() { return *m_cache; }
    int32_t GlobalDataSize() const { return m_cache->Header().GlobalDataSize; }
    int64_t PageLimit() const { return m_cache->PageLimit(); }

    static void CreateEmptyStore(QIODevice *stream, int32_t globalSize);

private:
    std::unique_ptr<TPageCache> m_cache;
    TReadWriteLocker m_directoryLock;
    TReadWriteLocker m_globalLock;
    TPageCacheFrame *m_directory[2] = {};
};

// A pinned page, released when it goes out of scope.
class TPageRef {
public:
    TPageRef(TPageManager &manager, int32_t logicalPage) : m_manager(manager), m_frame(manager.GetPage(logicalPage)) {}
    ~TPageRef() { m_manager.ReleasePage(m_frame); }
    TPageRef(const TPageRef &) = delete;
    TPageRef &operator=(const TPageRef &) = delete;
    const uint8_t *Data() const { return m_frame->Buffer(); }
    TPageCacheFrame *Frame() const { return m_frame; }

private:
    TPageManager &m_manager;
    TPageCacheFrame *m_frame;
};

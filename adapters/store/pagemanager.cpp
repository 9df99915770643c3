/*
 * Serves 4096-byte pages from a cache of pinned frames, with a background thread writing changed
 * pages back. A logical page number leads through a directory page and an index page to a stream
 * offset, where the cache finds or loads the frame and adds a pin. Each pin must be released; a
 * frame without pins may be evicted by a later release. The cache lock guards stream, frame table
 * and unpinned ring, the dirty lock the dirty flags and ring, and the cache lock is taken first.
 * Closing joins the writer and frees the frames, so pages must be released before.
 */
#include "pagemanager.h"
#include "kqtyerrors.h"
#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>
#include <chrono>

using namespace kqty;

namespace {

// The first wait only yields; later ones sleep 1 ms. Callers keep tries across their loop, so a
// long wait does not burn a core.
void pause(int &tries)
{
    if (tries++ == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

const char kMagic[8] = {'K', 'D', 'B', '0', '0', '0', '0', '1'};

} // namespace

// Circular doubly linked rings; the head is the oldest member.
struct TFrameRing {
    // The tail needs no pointer of its own, being the head's predecessor. ring picks one of three
    // link pairs, so joining or leaving one ring keeps a frame's place in the others.
    static void Append(TPageCacheFrame *&head, TPageCacheFrame *frame, int ring)
    {
        if (!head) {
            head = frame->m_next[ring] = frame->m_prev[ring] = frame;
            return;
        }
        TPageCacheFrame *tail = head->m_prev[ring];
        frame->m_next[ring] = head;
        frame->m_prev[ring] = tail;
        tail->m_next[ring] = frame;
        head->m_prev[ring] = frame;
    }
    static void Remove(TPageCacheFrame *&head, TPageCacheFrame *frame, int ring)
    {
        if (frame->m_next[ring] == frame) {
            head = nullptr;
        } else {
            frame->m_prev[ring]->m_next[ring] = frame->m_next[ring];
            frame->m_next[ring]->m_prev[ring] = frame->m_prev[ring];
            if (head == frame)
                head = frame->m_next[ring];
        }
        frame->m_next[ring] = frame->m_prev[ring] = nullptr;
    }
    // Moves a member to the tail; for the head that is advancing the head.
    static void Touch(TPageCacheFrame *&head, TPageCacheFrame *frame, int ring)
    {
        if (head == frame) {
            // With members A, B, C and head A, moving the head to B makes A its predecessor and so
            // the tail: B, C, A. No link changes.
            head = frame->m_next[ring];
            return;
        }
        Remove(head, frame, ring);
        Append(head, frame, ring);
    }
};

enum { kBucketRing = 0, kUnpinnedRing = 1, kDirtyRing = 2 };

// --- TReadWriteLocker ---

void TReadWriteLocker::SpinAcquire()
{
    int tries = 0;
    int32_t expected = 0;
    // A failed exchange stores the value it saw, 1, in expected; without the reset the next try
    // would match a held lock and take it too.
    while (!m_spin.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
        expected = 0;
        pause(tries);
    }
}

void TReadWriteLocker::BeginRead()
{
    SpinAcquire();
    int tries = 0;
    // The spin flag is dropped during the pause, or the writer inside could not get at m_state to
    // leave.
    while (m_state == 1) {
        SpinRelease();
        pause(tries);
        SpinAcquire();
    }
    --m_state;
    SpinRelease();
}

void TReadWriteLocker::EndRead()
{
    SpinAcquire();
    ++m_state;
    SpinRelease();
}

void TReadWriteLocker::BeginWrite()
{
    SpinAcquire();
    int tries = 0;
    while (m_state != 0) {
        SpinRelease();
        pause(tries);
        SpinAcquire();
    }
    m_state = 1;
    SpinRelease();
}

void TReadWriteLocker::EndWrite()
{
    SpinAcquire();
    m_state = 0;
    SpinRelease();
}

// --- TPageCacheFrame ---

void TPageCacheFrame::SetDirty(bool dirty)
{
    m_cache->SetFrameDirty(this, dirty);
}

bool TPageCacheFrame::Dirty() const { return m_cache->FrameDirty(this); }

// --- TPageCacheFrames ---

TPageCacheFrames::TPageCacheFrames(int32_t frameLimit) : m_buckets(size_t(2 * frameLimit + 1), nullptr) {}

TPageCacheFrames::~TPageCacheFrames()
{
    FreeAll();
}

TPageCacheFrame *TPageCacheFrames::Find(int64_t offset) const
{
    // The bucket is the remainder: a frame limit of 1024 gives 2049 buckets, and offset 4132 lands
    // in 4132 - 2 * 2049 = 34. The offset must not be negative, which GetPage asserts before
    // looking.
    TPageCacheFrame *head = m_buckets[size_t(offset % int64_t(m_buckets.size()))];
    if (!head)
        return nullptr;
    TPageCacheFrame *frame = head;
    do {
        if (frame->m_offset == offset)
            return frame;
        frame = frame->m_next[kBucketRing];
    } while (frame != head);
    return nullptr;
}

void TPageCacheFrames::Add(TPageCacheFrame *frame)
{
    TFrameRing::Append(m_buckets[size_t(frame->m_offset % int64_t(m_buckets.size()))], frame, kBucketRing);
    ++m_count;
}

void TPageCacheFrames::Remove(TPageCacheFrame *frame)
{
    TFrameRing::Remove(m_buckets[size_t(frame->m_offset % int64_t(m_buckets.size()))], frame, kBucketRing);
    --m_count;
}

// Frees pinned frames too, so pointers still held by callers die here. The unpinned and dirty
// heads are left for the cache to reset.
void TPageCacheFrames::FreeAll()
{
    for (TPageCacheFrame *&head : m_buckets) {
        while (head) {
            TPageCacheFrame *frame = head;
            TFrameRing::Remove(head, frame, kBucketRing);
            delete frame;
        }
    }
    m_count = 0;
}

// --- TPageCache ---

TPageCache::TPageCache(QIODevice *stream, int32_t minUnpinned, int32_t frameLimit, int32_t expectedGlobalSize,
                       bool writeBack)
    : m_stream(stream), m_frames(frameLimit), m_frameLimit(frameLimit), m_minUnpinned(minUnpinned), m_writeBack(writeBack)
{
    KQTY_ASSERT(stream != nullptr);
    m_streamSize = stream->size();
    // A store that writes nothing back never has a dirty page to write.
    if (m_writeBack)
        m_writer = std::thread([this] { DiskWriter(); });
    try {
        uint8_t header[kHeaderSize] = {};
        int64_t got = 0;
        {
            std::lock_guard<std::mutex> lock(m_cacheLock);
            if (m_stream->seek(0))
                got = m_stream->read(reinterpret_cast<char *>(header), kHeaderSize);
        }
        // Fewer than 8 bytes or another magic is a version error; the right magic in a stream of,
        // say, 12 bytes is a read error.
        if (got < 8 || std::memcmp(header, kMagic, 8) != 0)
            raise(sVersionError);
        if (got < kHeaderSize)
            raise(sStreamReadError);
        std::memcpy(m_header.Magic, header, 8);
        m_header.GlobalDataSize = readInt32(header + 8);
        m_header.DataEnd = readInt32(header + 12);
        m_header.Capacity = readInt32(header + 16);
        if (m_header.GlobalDataSize != expectedGlobalSize)
            raise(sGlobalSizeError);
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a joinable thread
        // ends the program, so the writer is joined here.
        StopDiskWriter();
        m_closed = true;
        throw;
    }
}

TPageCache::~TPageCache()
{
    try {
        Close();
    } catch (...) {
        // Destruction cannot report; a caller that needs the outcome calls Close itself.
    }
}

void TPageCache::StopDiskWriter()
{
    {
        // Set under the lock, so the writer cannot miss it between testing its condition and
        // falling asleep.
        std::lock_guard<std::mutex> lock(m_dirtyLock);
        m_stopWriter = true;
    }
    m_dirtyWake.notify_all();
    if (m_writer.joinable())
        m_writer.join();
}

// Writes the oldest dirty page once per cycle, sleeping while nothing is dirty.
void TPageCache::DiskWriter()
{
    std::unique_lock<std::mutex> dirty(m_dirtyLock);
    for (;;) {
        m_dirtyWake.wait(dirty, [this] { return m_stopWriter || m_dirty; });
        if (m_stopWriter)
            return;
        // The dirty lock is given up and taken again after the cache lock; waiting for the cache
        // lock while holding it could deadlock with GetPage.
        dirty.unlock();
        {
            std::lock_guard<std::mutex> cache(m_cacheLock);
            std::lock_guard<std::mutex> again(m_dirtyLock);
            // Between the locks another thread may have flushed or cleared the page, so the head
            // is looked at afresh.
            if (m_dirty) {
                try {
                    FlushFrame(m_dirty);
                } catch (...) {
                    // The page stays dirty; closing flushes it again and reports the failure.
                }
            }
        }
        dirty.lock();
        // Leaves both locks free for up to 1 ms between pages, which also paces the retries of a
        // failing write. Only the stop flag ends this wait early.
        m_dirtyWake.wait_for(dirty, std::chrono::milliseconds(1), [this] { return m_stopWriter; });
    }
}

void TPageCache::ReadAt(int64_t offset, void *buffer, int64_t length)
{
    if (offset < 0 || offset + length > m_streamSize || !m_stream->seek(offset))
        raise(sStreamReadError);
    char *out = static_cast<char *>(buffer);
    while (length > 0) {
        // One read may deliver fewer bytes than asked, so the loop carries on from there; a read
        // that delivers nothing raises.
        const qint64 got = m_stream->read(out, length);
        if (got <= 0)
            raise(sStreamReadError);
        out += got;
        length -= got;
    }
}

void TPageCache::WriteAt(int64_t offset, const void *buffer, int64_t length)
{
    if (offset < 0 || !m_stream->seek(offset) || m_stream->write(static_cast<const char *>(buffer), length) != length)
        raise(sStreamWriteError);
    if (offset + length > m_streamSize)
        m_streamSize = offset + length;
}

void TPageCache::SetStreamSize(int64_t size)
{
    bool done = false;
    if (auto *buffer = qobject_cast<QBuffer *>(m_stream)) {
        buffer->buffer().resize(int(size));
        done = true;
    } else if (auto *file = qobject_cast<QFileDevice *>(m_stream)) {
        done = file->resize(size);
    }
    if (!done)
        raise(sStreamWriteError);
    m_streamSize = size;
}

TPageCacheFrame *TPageCache::GetPage(int64_t offset)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    KQTY_ASSERT(offset >= 0);
    KQTY_ASSERT(offset < m_header.DataEnd);
    TPageCacheFrame *frame = m_frames.Find(offset);
    if (!frame) {
        // The unique_ptr owns the frame until the read has succeeded, so a failed read frees it
        // and leaves the table unchanged.
        std::unique_ptr<TPageCacheFrame> fresh(new TPageCacheFrame(this, offset));
        ReadAt(offset, fresh->m_buffer, kPageSize);
        frame = fresh.release();
        m_frames.Add(frame);
    } else if (frame->m_pins == 0) {
        TFrameRing::Remove(m_unpinned, frame, kUnpinnedRing);
        --m_unpinnedCount;
    }
    ++frame->m_pins;
    {
        // The disk writer may have flushed the frame meanwhile: the flag is read under its lock.
        std::lock_guard<std::mutex> dirty(m_dirtyLock);
        // A dirty page in use moves to the tail, so the writer turns first to pages left alone for
        // longer.
        if (frame->m_dirty)
            TFrameRing::Touch(m_dirty, frame, kDirtyRing);
    }
    return frame;
}

void TPageCache::ReleasePage(TPageCacheFrame *frame)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    KQTY_ASSERT(frame != nullptr && frame->m_pins > 0);
    if (--frame->m_pins > 0)
        return;
    // Evicts at most one frame per release, and before this one joins the ring, so that it is not
    // the victim. With limit 1024 and minimum 8, a release at 1025 frames and 8 unpinned ends at
    // 1024 and 8. Pinned frames are not candidates, so the count can exceed the limit.
    if (m_frames.Count() > m_frameLimit && m_unpinnedCount >= m_minUnpinned && m_unpinned) {
        TPageCacheFrame *oldest = m_unpinned;
        TFrameRing::Remove(m_unpinned, oldest, kUnpinnedRing);
        --m_unpinnedCount;
        {
            std::lock_guard<std::mutex> dirty(m_dirtyLock);
            if (oldest->m_dirty)
                FlushFrame(oldest);
        }
        m_frames.Remove(oldest);
        delete oldest;
    }
    TFrameRing::Append(m_unpinned, frame, kUnpinnedRing);
    ++m_unpinnedCount;
}

bool TPageCache::FrameDirty(const TPageCacheFrame *frame)
{
    std::lock_guard<std::mutex> lock(m_dirtyLock);
    return frame->m_dirty;
}

void TPageCache::SetFrameDirty(TPageCacheFrame *frame, bool dirty)
{
    KQTY_ASSERT(!dirty || m_writeBack);
    {
        std::lock_guard<std::mutex> lock(m_dirtyLock);
        if (dirty) {
            if (frame->m_dirty) {
                // Marking a dirty page again puts off its write, as it is probably still changing.
                TFrameRing::Touch(m_dirty, frame, kDirtyRing);
            } else {
                frame->m_dirty = true;
                TFrameRing::Append(m_dirty, frame, kDirtyRing);
            }
        } else if (frame->m_dirty) {
            frame->m_dirty = false;
            TFrameRing::Remove(m_dirty, frame, kDirtyRing);
        }
    }
    if (dirty)
        m_dirtyWake.notify_all();
}

void TPageCache::FlushFrame(TPageCacheFrame *frame)
{
    KQTY_ASSERT(frame->m_dirty);
    // The write comes first: if it raises, flag and ring still agree and the page stays due.
    WriteAt(frame->m_offset, frame->m_buffer, kPageSize);
    frame->m_dirty = false;
    TFrameRing::Remove(m_dirty, frame, kDirtyRing);
}

void TPageCache::ReadGlobalData(int32_t offset, void *buffer, int32_t length)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    // The 64-bit sum cannot wrap. With 16 bytes of global data, offset 12 with length 4 passes and
    // with length 5 raises.
    if (offset < 0 || length < 0 || int64_t(m_header.GlobalDataSize) < int64_t(offset) + length)
        raise(sGlobalOutOfRange);
    ReadAt(kHeaderSize + int64_t(offset), buffer, length);
}

void TPageCache::WriteGlobalData(int32_t offset, const void *buffer, int32_t length)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    KQTY_ASSERT(m_writeBack);
    if (offset < 0 || length < 0 || int64_t(m_header.GlobalDataSize) < int64_t(offset) + length)
        raise(sGlobalOutOfRange);
    // Global data is not held in frames: it goes to the stream at once, not through the disk
    // writer.
    WriteAt(kHeaderSize + int64_t(offset), buffer, length);
}

void TPageCache::Close()
{
    if (m_closed)
        return;
    // Set before the work, so the destructor's call after a failed Close does not start over on
    // freed frames.
    m_closed = true;
    StopDiskWriter();
    // Frees the frames on every way out, early return and exception included, after the dirty lock
    // declared below has been let go.
    struct FreeFrames {
        TPageCacheFrames &frames;
        ~FreeFrames() { frames.FreeAll(); }
    } freeFrames{m_frames};
    m_unpinned = nullptr;
    m_unpinnedCount = 0;
    if (!m_writeBack) {
        m_dirty = nullptr;
        return;
    }
    uint8_t header[kHeaderSize];
    std::memcpy(header, m_header.Magic, 8);
    writeInt32(header + 8, m_header.GlobalDataSize);
    writeInt32(header + 12, m_header.DataEnd);
    writeInt32(header + 16, m_header.Capacity);
    WriteAt(0, header, kHeaderSize);
    // A negative capacity leaves the size alone. Sizing comes before the flush; the other way
    // round, a shrinking resize could cut off pages just written.
    if (m_header.Capacity >= 0)
        SetStreamSize(m_header.Capacity);
    std::lock_guard<std::mutex> dirty(m_dirtyLock);
    while (m_dirty)
        FlushFrame(m_dirty);
}

int32_t TPageCache::FrameCount() const
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    return m_frames.Count();
}

int32_t TPageCache::UnpinnedCount() const
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    return m_unpinnedCount;
}

bool TPageCache::IsCached(int64_t offset) const
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    return m_frames.Find(offset) != nullptr;
}

int64_t TPageCache::OldestUnpinned() const
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    return m_unpinned ? m_unpinned->m_offset : -1;
}

// --- TPageManager ---

void TPageManager::CreateEmptyStore(QIODevice *stream, int32_t globalSize)
{
    KQTY_ASSERT(globalSize >= 0);
    // For 16 bytes of global data this is 20 + 16 + 8192 = 8228, and one capacity step suffices.
    // Only dataEnd bytes are written here; Close sizes the stream to the capacity.
    const int32_t dataEnd = kHeaderSize + globalSize + 2 * kPageSize;
    int32_t capacity = kCapacityStep;
    while (capacity < dataEnd)
        capacity += kCapacityStep;
    std::vector<uint8_t> bytes(size_t(dataEnd), 0);
    std::memcpy(bytes.data(), kMagic, 8);
    writeInt32(bytes.data() + 8, globalSize);
    writeInt32(bytes.data() + 12, dataEnd);
    writeInt32(bytes.data() + 16, capacity);
    for (int d = 0; d < 2; ++d) {
        uint8_t *page = bytes.data() + kHeaderSize + globalSize + d * kPageSize;
        // Each 16-bit field holds its own index, low byte first: 300 becomes 44 and 1 at bytes 604
        // and 605. The 409 fields end at byte 821, before the entries at 824, which stay zero and
        // so name no index page.
        for (int i = 0; i < kDirectoryEntries; ++i) {
            page[4 + 2 * i] = uint8_t(i);
            page[5 + 2 * i] = uint8_t(i >> 8);
        }
    }
    if (!stream->seek(0) || stream->write(reinterpret_cast<const char *>(bytes.data()), dataEnd) != dataEnd)
        raise(sStreamWriteError);
}

TPageManager::TPageManager(QIODevice *stream, int32_t minUnpinned, int32_t frameLimit, bool createNew,
                           int32_t globalSize)
{
    KQTY_ASSERT(stream != nullptr);
    if (createNew)
        CreateEmptyStore(stream, globalSize);
    // Raises when the stored global size differs from globalSize, on which the directory's place
    // depends: with 16 bytes its pages lie at 36 and 4132. Both stay pinned until destruction, so
    // PhysicalPage reads them directly.
    m_cache.reset(new TPageCache(stream, minUnpinned, frameLimit, globalSize, stream->isWritable()));
    try {
        for (int d = 0; d < 2; ++d)
            m_directory[d] = m_cache->GetPage(kHeaderSize + int64_t(globalSize) + int64_t(d) * kPageSize);
    } catch (...) {
        // Pages not obtained are still null, so a failure on the second releases just the first.
        for (TPageCacheFrame *frame : m_directory)
            if (frame)
                m_cache->ReleasePage(frame);
        m_cache.reset();
        throw;
    }
}

TPageManager::~TPageManager()
{
    for (TPageCacheFrame *frame : m_directory)
        if (frame)
            m_cache->ReleasePage(frame);
    m_cache.reset();
}

void TPageManager::ReadGlobalData(int32_t offset, void *buffer, int32_t length)
{
    TReadLock lock(m_globalLock);
    m_cache->ReadGlobalData(offset, buffer, length);
}

void TPageManager::WriteGlobalData(int32_t offset, const void *buffer, int32_t length)
{
    m_globalLock.BeginWrite();
    try {
        m_cache->WriteGlobalData(offset, buffer, length);
    } catch (...) {
        // Without this a failed write would leave later readers and writers waiting forever.
        m_globalLock.EndWrite();
        throw;
    }
    m_globalLock.EndWrite();
}

int64_t TPageManager::PhysicalPage(int32_t logicalPage)
{
    // Bits 0 to 9 give the index slot, 10 to 18 the directory entry, 19 to 22 the directory page,
    // and the bits above must equal 1. 0x00800C05 is directory 0, entry 3, slot 5: the index
    // page's offset is read at byte 824 + 24 + 4 = 852, the page's at 1376 + 20 = 1396. A negative
    // number fails the tag check.
    const uint32_t number = uint32_t(logicalPage);
    const uint32_t tag = number >> 23;
    const uint32_t directory = (number >> 19) & 0xF;
    const uint32_t entry = (number >> 10) & 0x1FF;
    const uint32_t slot = number & 0x3FF;
    KQTY_ASSERT(tag == 1);
    KQTY_ASSERT(directory <= 1);
    KQTY_ASSERT(entry < uint32_t(kDirectoryEntries));
    // The field reaches 1023 but an index page has 680 slots, so valid numbers have gaps:
    // 0x008002A7 is followed by 0x00800400.
    KQTY_ASSERT(slot < uint32_t(kIndexSlots));
    TReadLock lock(m_directoryLock);
    const int32_t indexPage = readInt32(m_directory[directory]->Buffer() + kDirectoryEntriesAt + 8 * entry + 4);
    if (indexPage == 0)
        return 0;
    TPageCacheFrame *index = m_cache->GetPage(indexPage);
    const int32_t page = readInt32(index->Buffer() + kIndexSlotsAt + 4 * slot);
    // The offset is copied out before the pin goes, since a released frame may be evicted.
    m_cache->ReleasePage(index);
    return page;
}

TPageCacheFrame *TPageManager::GetPage(int32_t logicalPage)
{
    const int64_t offset = PhysicalPage(logicalPage);
    if (offset == 0)
        raise(sPageNotExists);
    return m_cache->GetPage(offset);
}

void TPageManager::ReleasePage(TPageCacheFrame *frame)
{
    m_cache->ReleasePage(frame);
}

/*
 * Checks the two adapters between QIODevice and the COM stream interface: KIStreamImpl offers a
 * device as an IStream, and KStreamImpl offers an IStream as a device. The tests stack one on the
 * other, compare result codes, positions and reference counts with fixed expectations, and look at
 * the device underneath to see what a call really changed.
 */
#include "kbinaryio.h"
#include "kcomstream.h"
#include "kmemorystream.h"
#include "kvnexception.h"
#include <QBuffer>
#include <cstring>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kcomstream_test {

namespace {
// Holds one reference to a new stream over its own block memory stream.
struct OwnStream {
    // A new stream starts without a reference, so AddRef has to come before any use that might
    // release it. The impl pointer holds no reference of its own and is valid as long as stream
    // is.
    OwnStream() : impl(new KIStreamImpl()), stream(static_cast<IStream *>(impl)) { stream->AddRef(); }
    ~OwnStream() { stream->Release(); }
    KIStreamImpl *impl;
    IStream *stream;
};

QByteArray contentOf(QIODevice *device)
{
    // The position is put back, since the tests go on to check it after looking at the content.
    const qint64 saved = device->pos();
    device->seek(0);
    const QByteArray bytes = device->read(device->size());
    device->seek(saved);
    return bytes;
}
} // namespace

TEST(ComStream, DeviceOverItsOwnStreamRoundTrips)
{
    KStreamImpl device;
    ASSERT_NE(device.stream(), nullptr);
    writeStrToStream(&device, QString(3000, QChar('z')), true);
    writeIntToStream(&device, 42);
    // Four bytes of prefix, 3000 units of two bytes, and a four-byte integer.
    EXPECT_EQ(device.size(), 6008);
    EXPECT_TRUE(device.seek(0));
    EXPECT_EQ(readStrFromStream(&device, true), QString(3000, QChar('z')));
    EXPECT_EQ(readIntFromStream(&device), 42);
    EXPECT_EQ(device.pos(), device.size());

    // Over an outside device through an outside stream: neither is taken over.
    QBuffer outside;
    outside.open(QIODevice::ReadWrite);
    {
        OwnStream own;
        KIStreamImpl *wrapper = new KIStreamImpl(&outside);
        IStream *s = wrapper;
        s->AddRef();
        {
            KStreamImpl adapter(s);
            writeShortStrToStream(&adapter, "abc", false);
        }
        // The count falls to 0 only if the adapter, gone by now, gave back whatever reference it
        // took.
        EXPECT_EQ(s->Release(), 0u);
    }
    EXPECT_TRUE(outside.isOpen());
    EXPECT_EQ(outside.data(), QByteArray("\x03" "abc"));
}

TEST(ComStream, SeekStatAndResultCodes)
{
    OwnStream own;
    IStream *s = own.stream;
    ULONG count = 0;
    EXPECT_EQ(s->Write("0123456789", 10, &count), S_OK);
    EXPECT_EQ(count, 10u);

    // The cases build on each other, starting at position 10 after the write: 10 - 4 = 6, then 6 +
    // 2 = 8. Moving past the end to 20 is allowed. The refused move to -1 still reports the
    // position, 20, in place of the 99 set before the call.
    struct Case { int64_t move; uint32_t origin; HRESULT result; uint64_t position; } cases[] = {
        {-4, STREAM_SEEK_END, S_OK, 6}, {2, STREAM_SEEK_CUR, S_OK, 8}, {3, STREAM_SEEK_SET, S_OK, 3},
        {20, STREAM_SEEK_SET, S_OK, 20}, {-1, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 20}};
    for (const Case &c : cases) {
        uint64_t position = 99;
        EXPECT_EQ(s->Seek(c.move, c.origin, &position), c.result) << c.move;
        EXPECT_EQ(position, c.position) << c.move;
    }
    EXPECT_EQ(s->Seek(0, 3, nullptr), STG_E_INVALIDFUNCTION);

    STATSTG stat;
    // The fill pattern shows which fields Stat writes: those it sets lose it, and grfMode keeps
    // it.
    std::memset(&stat, 0xAB, sizeof(stat));
    EXPECT_EQ(s->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.type, uint32_t(STGTY_STREAM));
    EXPECT_EQ(stat.cbSize, 10u);
    EXPECT_EQ(stat.mtime.dwLowDateTime | stat.ctime.dwHighDateTime | stat.atime.dwLowDateTime, 0u);
    EXPECT_EQ(stat.grfLocksSupported, uint32_t(LOCK_WRITE));
    EXPECT_EQ(stat.grfMode, 0xABABABABu); // left alone
    EXPECT_EQ(s->Stat(nullptr, 0), S_OK);

    char buf[4];
    EXPECT_EQ(s->Read(nullptr, 4, &count), STG_E_INVALIDPOINTER);
    EXPECT_EQ(s->Write(nullptr, 4, &count), STG_E_INVALIDPOINTER);
    s->Seek(8, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(s->Read(buf, 4, &count), S_OK);
    // Two of the ten bytes are left at position 8; a short read is still S_OK, so callers must
    // look at the count.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(s->LockRegion(0, 1, LOCK_WRITE), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->UnlockRegion(0, 1, LOCK_WRITE), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->SetSize(100), S_OK);
    EXPECT_EQ(s->Commit(0), S_OK);

    void *out = nullptr;
    // A successful query adds a reference that the caller has to release; the count of 1 checked
    // below proves that the failed query added none.
    EXPECT_EQ(s->QueryInterface(IID_IStream, &out), S_OK);
    EXPECT_EQ(out, static_cast<void *>(s));
    static_cast<IStream *>(out)->Release();
    EXPECT_EQ(s->QueryInterface(IID_IUnknown, &out), S_OK);
    static_cast<IUnknown *>(out)->Release();
    EXPECT_EQ(s->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(own.impl->refCount(), 1);

    // Revert empties the stream and reports it through a code that is not S_OK.
    EXPECT_EQ(s->Revert(), STG_E_REVERTED);
    EXPECT_EQ(own.impl->stream()->size(), 0);
}

TEST(ComStream, CloneAndCopyLeaveTheSourceAlone)
{
    OwnStream own;
    IStream *s = own.stream;
    s->Write("hello", 5, nullptr);
    s->Seek(2, STREAM_SEEK_SET, nullptr);

    // The clone gets a copy of the whole content, although the source stands at 2, and its one
    // reference belongs to the caller.
    IStream *clone = nullptr;
    ASSERT_EQ(s->Clone(&clone), S_OK);
    uint64_t position = 0;
    clone->Seek(0, STREAM_SEEK_CUR, &position);
    EXPECT_EQ(position, 5u); // after the copied data
    clone->Write("!", 1, nullptr);
    EXPECT_EQ(contentOf(own.impl->stream()), QByteArray("hello"));
    EXPECT_EQ(own.impl->stream()->pos(), 2);
    clone->Seek(0, STREAM_SEEK_SET, nullptr);
    char buf[8] = {};
    ULONG got = 0;
    clone->Read(buf, 8, &got);
    EXPECT_EQ(QByteArray(buf, int(got)), QByteArray("hello!"));
    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_EQ(s->Clone(nullptr), STG_E_INVALIDPOINTER);

    OwnStream target;
    uint64_t read = 0, written = 0;
    // The copy starts at the source's position, so 5 - 2 = 3 bytes arrive, and that position is
    // restored afterwards.
    EXPECT_EQ(s->CopyTo(target.stream, ~uint64_t(0), &read, &written), S_OK); // "everything"
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(own.impl->stream()->pos(), 2);
    EXPECT_EQ(contentOf(target.impl->stream()), QByteArray("llo"));
    EXPECT_EQ(s->CopyTo(nullptr, 1, nullptr, nullptr), STG_E_INVALIDPOINTER);
}

TEST(ComStream, FailuresOfTheDeviceShowAsErrors)
{
    QByteArray bytes("abc");
    QBuffer readOnly(&bytes);
    readOnly.open(QIODevice::ReadOnly);
    KIStreamImpl *impl = new KIStreamImpl(&readOnly);
    IStream *s = impl;
    s->AddRef();
    // Starts at 7 to show that a failed write sets the count to 0.
    ULONG written = 7;
    EXPECT_EQ(s->Write("x", 1, &written), STG_E_WRITEFAULT);
    EXPECT_EQ(written, 0u);
    {
        KStreamImpl adapter(s);
        // The stream's error becomes -1 at the device, which the typed writer turns into an
        // exception. Size and reading go on working.
        EXPECT_EQ(adapter.write("x", 1), -1);
        EXPECT_THROW(writeIntToStream(&adapter, 1), KVNException);
        EXPECT_EQ(adapter.size(), 3);
        EXPECT_EQ(readByteFromStream(&adapter), quint8('a'));
    }
    s->Release();
    EXPECT_EQ(bytes, QByteArray("abc"));
}

} // namespace kcomstream_test

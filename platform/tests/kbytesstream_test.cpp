#include "com/kbytesstream.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kbytesstream_test {

QByteArray readAll(IStream *s)
{
    uint64_t position = 0;
    EXPECT_EQ(s->Seek(0, STREAM_SEEK_SET, &position), S_OK);
    char buffer[64];
    ULONG got = 0;
    s->Read(buffer, sizeof buffer, &got);
    return QByteArray(buffer, int(got));
}

// A stream of its own copies the bytes, and so does its clone; one over the caller's bytes
// writes into them, and its clone too.
TEST(BytesStream, OwnBytesAreACopyAndTheCallersAreShared)
{
    for (const bool callers : {false, true}) {
        QByteArray bytes("abc");
        KBytesIStream *s = callers ? new KBytesIStream(&bytes) : new KBytesIStream(bytes);
        ULONG written = 0;
        ASSERT_EQ(s->Seek(1, STREAM_SEEK_SET, nullptr), S_OK);
        EXPECT_EQ(s->Write("XY", 2, &written), S_OK);
        EXPECT_EQ(written, 2u);
        IStream *clone = nullptr;
        ASSERT_EQ(s->Clone(&clone), S_OK);
        EXPECT_EQ(clone->Write("Z", 1, &written), S_OK) << "the clone writes on at the same position";
        EXPECT_EQ(s->Bytes(), QByteArray(callers ? "aXYZ" : "aXY")) << callers;
        s->Release();
        EXPECT_EQ(readAll(clone), QByteArray("aXYZ"));
        clone->Release();
        EXPECT_EQ(bytes, QByteArray(callers ? "aXYZ" : "abc")) << callers;
    }
}

TEST(BytesStream, ReadsPastTheEndAndBadSeeksAndSizes)
{
    auto *s = new KBytesIStream(QByteArray("abc"));
    char buffer[8];
    ULONG got = 0;
    EXPECT_EQ(s->Seek(2, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(s->Read(buffer, 4, &got), S_FALSE);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(s->Seek(-4, STREAM_SEEK_END, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->SetSize(uint64_t(1) << 31), STG_E_WRITEFAULT);
    STATSTG stat;
    EXPECT_EQ(s->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize, 3u);
    s->Release();
}

} // namespace kbytesstream_test

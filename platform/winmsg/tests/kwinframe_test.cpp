#include "kwinframe.h"
#include "kwinmsg.h"

#include <QList>
#include <QtEndian>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kwinframe_test {

using namespace kwin;

namespace {

Frame frame(FrameKind kind, quint32 message, quint64 tag = 0, const QByteArray &data = QByteArray())
{
    Frame f;
    f.kind = kind;
    f.message = message;
    f.wParam = 0x1122334455667788ull;
    f.lParam = -5;
    f.tag = tag;
    f.data = data;
    return f;
}

// A header with one field changed: offset and a 16- or 32-bit value.
QByteArray patched(QByteArray bytes, int offset, quint32 value, int width)
{
    if (width == 2)
        qToLittleEndian<quint16>(quint16(value), bytes.data() + offset);
    else
        qToLittleEndian<quint32>(value, bytes.data() + offset);
    return bytes;
}

} // namespace

TEST(WinMsgFrame, FramesSurviveEveryWayOfCuttingTheStream)
{
    const QList<Frame> frames = {
        frame(FrameKind::Send, WM_COPYDATA, 0, QByteArray("abc\0", 4)),
        frame(FrameKind::Post, 0x1400),
        frame(FrameKind::Send, WM_COPYDATA, 10, QByteArray(70000, 'x')),
        frame(FrameKind::Reply, WM_COPYDATA),
        frame(FrameKind::Send, WM_COPYDATA, 3, QByteArray()),
    };
    QByteArray stream;
    for (const Frame &f : frames)
        stream += encodeFrame(f);
    EXPECT_EQ(encodeFrame(frames[1]).size(), kFrameHeaderSize);

    for (int piece : {1, 3, 39, 40, 41, 4096, int(stream.size())}) {
        SCOPED_TRACE(piece);
        FrameReader reader;
        QList<Frame> got;
        for (int pos = 0; pos < stream.size(); pos += piece) {
            reader.feed(stream.mid(pos, piece));
            Frame f;
            FrameReader::Status status;
            while ((status = reader.next(f)) == FrameReader::Ready)
                got.append(f);
            ASSERT_EQ(status, FrameReader::NeedMore);
        }
        ASSERT_EQ(got.size(), frames.size());
        for (int i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(got[i].kind, frames[i].kind);
            EXPECT_EQ(got[i].message, frames[i].message);
            EXPECT_EQ(got[i].wParam, frames[i].wParam);
            EXPECT_EQ(got[i].lParam, frames[i].lParam);
            EXPECT_EQ(got[i].tag, frames[i].tag);
            EXPECT_EQ(got[i].data, frames[i].data);
        }
        EXPECT_EQ(reader.bufferedBytes(), 0);
    }
}

TEST(WinMsgFrame, BadHeadersAreRefusedForGood)
{
    const QByteArray good = encodeFrame(frame(FrameKind::Send, WM_COPYDATA, 0, "abc"));
    const QByteArray plain = encodeFrame(frame(FrameKind::Post, 0x1400));
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"wrong magic", QByteArray("KWMX") + good.mid(4)},
        {"other version", patched(good, 4, 2, 2)},
        {"kind 0", patched(good, 6, 0, 2)},
        {"kind 4", patched(good, 6, 4, 2)},
        {"length above the cap", patched(good, 12, kMaxDataSize + 1, 4)},
        {"length 4 GiB - 1", patched(good, 12, 0xFFFFFFFFu, 4)},
        {"data on a plain message", patched(plain, 12, 1, 4) + "z"},
        {"data on a reply", patched(patched(good, 6, 3, 2), 12, 3, 4)},
        {"text garbage", QByteArray(64, 'g')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FrameReader reader;
        reader.feed(c.bytes);
        Frame f;
        EXPECT_EQ(reader.next(f), FrameReader::Bad);
        // Nothing more is read from that connection.
        reader.feed(good);
        EXPECT_EQ(reader.next(f), FrameReader::Bad);
        EXPECT_EQ(reader.bufferedBytes(), 0);
    }
}

TEST(WinMsgFrame, ADeclaredLengthReservesNothing)
{
    // A header that announces the largest payload allowed, followed by a few bytes: the reader
    // waits, holding only what arrived.
    const QByteArray header = patched(encodeFrame(frame(FrameKind::Send, WM_COPYDATA)), 12, kMaxDataSize, 4);
    FrameReader reader;
    reader.feed(header + "12345");
    Frame f;
    EXPECT_EQ(reader.next(f), FrameReader::NeedMore);
    EXPECT_EQ(reader.bufferedBytes(), header.size() + 5);

    // A truncated header waits as well.
    FrameReader shortReader;
    shortReader.feed(header.left(kFrameHeaderSize - 1));
    EXPECT_EQ(shortReader.next(f), FrameReader::NeedMore);
}

} // namespace kwinframe_test

#pragma once
// The bytes of one window message on a local socket: a fixed 40-byte header, little-endian,
//   magic "KWMF", version u16, kind u16, message u32, data length u32,
//   wParam u64, lParam i64, copy-data tag u64,
// then the data. Replies carry the handled flag in wParam and the result in lParam.
#include "kwinmsg_global.h"

#include <QByteArray>

namespace kwin {

enum class FrameKind : quint16 { Send = 1, Post = 2, Reply = 3 };

struct Frame {
    FrameKind kind = FrameKind::Post;
    quint32 message = 0;
    quint64 wParam = 0;
    qint64 lParam = 0;
    quint64 tag = 0;
    QByteArray data;
};

constexpr int kFrameHeaderSize = 40;

KWINMSG_EXPORT QByteArray encodeFrame(const Frame &frame);

// Takes the bytes of a connection as they come and hands out whole frames. It keeps only what it
// was given, never what a header declares; after a bad header it stays bad.
class KWINMSG_EXPORT FrameReader {
public:
    enum Status { NeedMore, Ready, Bad };

    void feed(const char *data, qint64 size);
    void feed(const QByteArray &bytes) { feed(bytes.constData(), bytes.size()); }
    Status next(Frame &frame);
    qint64 bufferedBytes() const { return m_buffer.size() - m_pos; }

private:
    Status fail();

    QByteArray m_buffer;
    qint64 m_pos = 0;
    bool m_bad = false;
};

} // namespace kwin

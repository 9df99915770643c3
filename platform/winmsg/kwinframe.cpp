/*
 * Turns window messages into bytes and back. The encoder appends the header fields in the order
 * the reader takes them out, so the two must change together. On the reading side, feed() collects
 * bytes as they arrive and next() is called until it stops returning Ready; a read position marks
 * what has been handed out.
 */
#include "kwinframe.h"
#include "kwinmsg.h"

#include <QtEndian>

#include <cstring>

namespace kwin {

namespace {

const char kMagic[4] = {'K', 'W', 'M', 'F'};
constexpr quint16 kVersion = 1;

template <typename T> void put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, int(sizeof(T)));
}

// Moves p past the value, so the calls must follow the header's field order.
template <typename T> T take(const char *&p)
{
    const T value = qFromLittleEndian<T>(p);
    p += sizeof(T);
    return value;
}

bool validKind(quint16 kind)
{
    return kind >= quint16(FrameKind::Send) && kind <= quint16(FrameKind::Reply);
}

} // namespace

QByteArray encodeFrame(const Frame &frame)
{
    QByteArray out;
    out.reserve(kFrameHeaderSize + frame.data.size());
    out.append(kMagic, 4);
    put<quint16>(out, kVersion);
    put<quint16>(out, quint16(frame.kind));
    put<quint32>(out, frame.message);
    put<quint32>(out, quint32(frame.data.size()));
    put<quint64>(out, frame.wParam);
    put<qint64>(out, frame.lParam);
    put<quint64>(out, frame.tag);
    out.append(frame.data);
    return out;
}

FrameReader::Status FrameReader::fail()
{
    m_bad = true;
    m_buffer.clear();
    m_pos = 0;
    return Bad;
}

void FrameReader::feed(const char *data, qint64 size)
{
    if (m_bad || size <= 0)
        return;
    // Drop what was consumed before the buffer grows again.
    if (m_pos > 0) {
        m_buffer.remove(0, int(m_pos));
        m_pos = 0;
    }
    m_buffer.append(data, int(size));
}

FrameReader::Status FrameReader::next(Frame &frame)
{
    if (m_bad)
        return Bad;
    const qint64 available = m_buffer.size() - m_pos;
    // Nothing is consumed on NeedMore; the next call parses the header again from m_pos.
    if (available < kFrameHeaderSize)
        return NeedMore;
    const char *p = m_buffer.constData() + m_pos;
    if (memcmp(p, kMagic, 4) != 0)
        return fail();
    p += 4;
    const quint16 version = take<quint16>(p);
    const quint16 kind = take<quint16>(p);
    const quint32 message = take<quint32>(p);
    const quint32 length = take<quint32>(p);
    // Only copy-data sends and posts carry data; a reply never does.
    const bool dataAllowed = message == WM_COPYDATA && kind != quint16(FrameKind::Reply);
    // The length is judged before the data is awaited, so an oversized claim fails at once instead
    // of making the buffer grow.
    if (version != kVersion || !validKind(kind) || length > kMaxDataSize || (length > 0 && !dataAllowed))
        return fail();
    // With length 100 and 90 bytes available, 50 < 100 asks for more; from 140 on the frame is
    // whole.
    if (available - kFrameHeaderSize < qint64(length))
        return NeedMore;
    frame.kind = FrameKind(kind);
    frame.message = message;
    frame.wParam = take<quint64>(p);
    frame.lParam = take<qint64>(p);
    frame.tag = take<quint64>(p);
    frame.data = QByteArray(p, int(length));
    m_pos += kFrameHeaderSize + length;
    if (m_pos == m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
    }
    return Ready;
}

} // namespace kwin

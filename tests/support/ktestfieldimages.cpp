/*
 * Builds test input by appending values to one growing byte array. Numbers wider than a byte go
 * through appendLE, so they come out little-endian on any host, and each setter returns the
 * object, so calls chain in the order the fields must lie. The free functions wrap finished data:
 * one puts a length and a flag in front, the other compresses it into text.
 */
#include "ktestfieldimages.h"
#include <QtEndian>
#include <cstring>

namespace ktest {

namespace {
template <class T> void appendLE(QByteArray &out, T value)
{
    unsigned char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(reinterpret_cast<const char *>(bytes), int(sizeof(T)));
}
} // namespace

FieldImage &FieldImage::byte(int value)
{
    m_bytes.append(char(value & 0xFF));
    return *this;
}

FieldImage &FieldImage::int16(int value)
{
    appendLE<qint16>(m_bytes, qint16(value));
    return *this;
}

FieldImage &FieldImage::int32(int32_t value)
{
    appendLE<qint32>(m_bytes, value);
    return *this;
}

FieldImage &FieldImage::int64(int64_t value)
{
    appendLE<qint64>(m_bytes, value);
    return *this;
}

FieldImage &FieldImage::float64(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    appendLE<quint64>(m_bytes, bits);
    return *this;
}

FieldImage &FieldImage::shortStr(const QByteArray &bytes)
{
    // One byte holds the count, so `bytes` may be at most 255 long.
    m_bytes.append(char(bytes.size() & 0xFF));
    m_bytes.append(bytes);
    return *this;
}

FieldImage &FieldImage::longStr(const QByteArray &bytes)
{
    appendLE<qint32>(m_bytes, bytes.size());
    m_bytes.append(bytes);
    return *this;
}

FieldImage &FieldImage::block(const QByteArray &bytes) { return longStr(bytes); }

FieldImage &FieldImage::raw(const QByteArray &bytes)
{
    m_bytes.append(bytes);
    return *this;
}

QByteArray sizedFieldImages(bool calcValues, const QByteArray &images)
{
    QByteArray out;
    // The flag byte counts too: 10 bytes of images give a length of 11, and 15 bytes in all.
    appendLE<qint32>(out, qint32(images.size() + 1));
    out.append(char(calcValues ? 1 : 0));
    out.append(images);
    return out;
}

QString recordBlockText(const QByteArray &data)
{
    // qCompress puts the expanded size in front of the zlib stream.
    return QString::fromLatin1(qCompress(data).mid(4).toBase64());
}

} // namespace ktest

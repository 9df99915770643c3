/*
 * Implements the byte-wise stream cipher of traditional zip encryption, together with the CRC-32
 * functions. Three 32-bit keys start from the password and are moved on by each plain byte, so
 * data must pass through an engine in order and without gaps. A 12-byte header comes first:
 * creating or verifying it sets up the keys, and asserts refuse data before that. The stream
 * classes put an engine in front of another device and follow that device's position.
 */
#include "zip/vastozipenc.h"

#include "vasto/vastoerror.h"

#include <QRandomGenerator>
#include <zlib.h>

#include <cstring>

namespace vastozip {

namespace {
struct CrcTable {
    quint32 entries[256];
    CrcTable()
    {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            // One step per bit: 128 shifts down to 1 in seven steps and the eighth gives EDB88320,
            // while entry 0 stays 0.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            entries[i] = c;
        }
    }
};
const CrcTable g_crcTable;
} // namespace

quint32 Crc32Step(quint32 crc, quint8 byte)
{
    return (crc >> 8) ^ g_crcTable.entries[(crc ^ byte) & 0xFF];
}

quint32 Crc32(const char *data, qint64 length, quint32 previous)
{
    // zlib's CRC-32 is the same function, and several times faster than a table walk.
    quint32 crc = previous;
    const Bytef *p = reinterpret_cast<const Bytef *>(data);
    while (length > 0) {
        // zlib takes a 32-bit length, so longer data go in pieces of at most 1 GiB; a length of
        // zero returns the previous value unchanged.
        const uInt piece = uInt(qMin<qint64>(length, 1 << 30));
        crc = quint32(::crc32(crc, p, piece));
        p += piece;
        length -= piece;
    }
    return crc;
}

} // namespace vastozip

void TZipCipherKeys::Init(const QByteArray &password)
{
    m_key0 = 0x12345678u;
    m_key1 = 0x23456789u;
    m_key2 = 0x34567890u;
    for (char c : password)
        Update(quint8(c));
}

void TZipCipherKeys::Encipher(char *data, qint64 length)
{
    for (qint64 i = 0; i < length; ++i) {
        // The plain byte is kept because the next line overwrites it: both directions feed the
        // keys with plain bytes and so stay in step.
        const quint8 plain = quint8(data[i]);
        data[i] = char(plain ^ StreamByte());
        Update(plain);
    }
}

void TZipCipherKeys::Decipher(char *data, qint64 length)
{
    for (qint64 i = 0; i < length; ++i) {
        const quint8 plain = quint8(data[i]) ^ StreamByte();
        data[i] = char(plain);
        Update(plain);
    }
}

bool TZipDecryptEngine::VerifyHeader(const char *header, const QByteArray &password, quint32 check)
{
    VastoAssert(!password.isEmpty(), "TZipDecryptEngine.VerifyHeader: need a passphrase");
    char plain[12];
    std::memcpy(plain, header, 12);
    m_keys.Init(password);
    m_keys.Decipher(plain, 12);
    // One byte is compared, so about one wrong password in 256 also passes; true does not prove
    // the password.
    m_verified = quint8(plain[11]) == quint8(check >> 24);
    return m_verified;
}

void TZipDecryptEngine::Decode(char *buffer, qint64 length)
{
    VastoAssert(m_verified, "TZipDecryptEngine.Decode: must successfully call VerifyHeader first");
    m_keys.Decipher(buffer, length);
}

void TZipEncryptEngine::CreateHeader(const QByteArray &password, quint32 check, char *header)
{
    VastoAssert(!password.isEmpty(), "TZipEncryptEngine.CreateHeader: need a passphrase");
    // The ten leading bytes only have to be unpredictable: the system's generator gives them.
    m_keys.Init(password);
    for (int i = 0; i < 10; ++i) {
        char c = char(QRandomGenerator::system()->generate() & 0xFF);
        m_keys.Encipher(&c, 1);
        header[i] = c;
    }
    // The first pass moved the keys on, so they start afresh: a reader deciphers the header from
    // the state the password alone gives.
    m_keys.Init(password);
    m_keys.Encipher(header, 10);
    // A check value of 73D60000 puts D6 and then 73 here; VerifyHeader compares the 73.
    header[10] = char((check >> 16) & 0xFF);
    header[11] = char(check >> 24);
    m_keys.Encipher(header + 10, 2);
    m_created = true;
}

void TZipEncryptEngine::EncodeBuffer(char *buffer, qint64 length)
{
    VastoAssert(m_created, "TZipEncryptEngine.EncodeBuffer: must call CreateHeader first");
    m_keys.Encipher(buffer, length);
}

namespace {
// The framework keeps a position of its own; keep it on the underlying stream's.
void followStream(QIODevice *self, QIODevice *stream)
{
    // The qualified call moves only QIODevice's own position; the overridden seek would move the
    // underlying stream too.
    if (stream && stream->pos() >= 0)
        self->QIODevice::seek(stream->pos());
}
} // namespace

TZipDecryptStream::TZipDecryptStream(QIODevice *stream, const QByteArray &password, quint32 check)
    : m_stream(stream), m_password(password), m_check(check)
{
    VastoAssert(stream != nullptr, "TZipDecryptStream: no stream");
    // ReadWrite lets a write reach writeData, which raises; Unbuffered keeps QIODevice from
    // reading ahead and so moving the keys past what the caller has taken.
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    followStream(this, m_stream);
}

TZipDecryptStream::~TZipDecryptStream() = default;

bool TZipDecryptStream::VerifyHeader()
{
    char header[12];
    if (m_stream->read(header, 12) != 12)
        throw EVastoError(QStringLiteral("Stream read error"));
    m_verified = m_engine.VerifyHeader(header, m_password, m_check);
    if (!m_verified)
        m_stream->seek(m_stream->pos() - 12);
    followStream(this, m_stream);
    return m_verified;
}

qint64 TZipDecryptStream::pos() const
{
    return m_stream->pos();
}

qint64 TZipDecryptStream::size() const
{
    return m_stream->size();
}

bool TZipDecryptStream::seek(qint64 position)
{
    QIODevice::seek(position);
    return m_stream->seek(position);
}

qint64 TZipDecryptStream::readData(char *data, qint64 maxSize)
{
    VastoAssert(m_verified, "TZipDecryptStream.Read: the stream header has not been verified");
    // Only the bytes that arrived are deciphered, so after a short read the keys stand exactly at
    // the next byte.
    const qint64 got = m_stream->read(data, maxSize);
    if (got > 0)
        m_engine.Decode(data, got);
    return got;
}

qint64 TZipDecryptStream::writeData(const char *, qint64)
{
    throw EAssertionFailed(QStringLiteral("TZipDecryptStream.Write: the stream is Read-only"));
}

TZipEncryptStream::TZipEncryptStream(QIODevice *stream, const QByteArray &password, quint32 check)
    : m_stream(stream)
{
    VastoAssert(stream != nullptr, "TZipEncryptStream: no stream");
    char header[12];
    // The header goes out at once, so even a stream that gets no data takes 12 bytes.
    m_engine.CreateHeader(password, check, header);
    if (m_stream->write(header, 12) != 12)
        throw EVastoError(QStringLiteral("Stream write error"));
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    followStream(this, m_stream);
}

TZipEncryptStream::~TZipEncryptStream() = default;

qint64 TZipEncryptStream::pos() const
{
    return m_stream->pos();
}

qint64 TZipEncryptStream::size() const
{
    return m_stream->size();
}

bool TZipEncryptStream::seek(qint64 position)
{
    QIODevice::seek(position);
    return m_stream->seek(position);
}

qint64 TZipEncryptStream::readData(char *, qint64)
{
    throw EAssertionFailed(QStringLiteral("TZipEncryptStream.Read: the stream is Write-only"));
}

qint64 TZipEncryptStream::writeData(const char *data, qint64 length)
{
    if (length <= 0)
        return 0;
    // The buffer only grows and may hold older bytes past length; just the first length bytes are
    // used.
    if (m_buffer.size() < length)
        m_buffer.resize(int(length));
    std::memcpy(m_buffer.data(), data, size_t(length));
    m_engine.EncodeBuffer(m_buffer.data(), length);
    return m_stream->write(m_buffer.constData(), length);
}

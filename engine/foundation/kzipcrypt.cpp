#include "kzipcrypt.h"

#include <QRandomGenerator>

#include <cstring>
#include <memory>

namespace {

struct CrcTable {
    quint32 entries[256];
    CrcTable()
    {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            entries[i] = c;
        }
    }
};

const CrcTable &crcTable()
{
    static const CrcTable table;
    return table;
}

inline quint32 crcStep(const quint32 *table, quint8 byte, quint32 crc)
{
    return (crc >> 8) ^ table[(crc ^ byte) & 0xFF];
}

struct Keys {
    quint32 &k0, &k1, &k2;
    const quint32 *table;

    void init(const QString &password)
    {
        k0 = 0x12345678u;
        k1 = 0x23456789u;
        k2 = 0x34567890u;
        for (QChar ch : password)
            update(quint8(ch.unicode() & 0xFF));
    }
    void update(quint8 c)
    {
        k0 = crcStep(table, c, k0);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = crcStep(table, quint8(k1 >> 24), k2);
    }
    quint8 stream() const
    {
        const quint32 k = (k2 & 0xFFFF) | 2;
        return quint8((k * (k ^ 1)) >> 8);
    }
};

} // namespace

quint32 crc32Update(quint8 byte, quint32 crc)
{
    return crcStep(crcTable().entries, byte, crc);
}

quint32 crc32(const QByteArray &bytes)
{
    const quint32 *table = crcTable().entries;
    quint32 crc = 0xFFFFFFFFu;
    for (char b : bytes)
        crc = crcStep(table, quint8(b), crc);
    return crc ^ 0xFFFFFFFFu;
}

quint32 crc32OfStream(QIODevice *device)
{
    quint32 crc = 0xFFFFFFFFu;
    if (device && device->seek(0)) {
        const quint32 *table = crcTable().entries;
        constexpr int piece = 32768;
        std::unique_ptr<char[]> buffer(new char[piece]);
        qint64 got;
        while ((got = device->read(buffer.get(), piece)) > 0) {
            for (qint64 i = 0; i < got; ++i)
                crc = crcStep(table, quint8(buffer[i]), crc);
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

// Engines

KVNZipEncryptEngine::~KVNZipEncryptEngine() = default;

void KVNZipEncryptEngine::initKeys(const QString &password)
{
    Keys{key0, key1, key2, crcTable().entries}.init(password);
}

quint8 KVNZipEncryptEngine::encryptByte(quint8 plain)
{
    Keys keys{key0, key1, key2, crcTable().entries};
    const quint8 out = plain ^ keys.stream();
    keys.update(plain);
    return out;
}

void KVNZipEncryptEngine::encryptBuffer(char *data, qint64 length)
{
    Keys keys{key0, key1, key2, crcTable().entries};
    for (qint64 i = 0; i < length; ++i) {
        const quint8 plain = quint8(data[i]);
        data[i] = char(plain ^ keys.stream());
        keys.update(plain);
    }
}

void KVNZipEncryptEngine::makeHeader(char *header, const QString &password, quint32 check)
{
    // The ten leading bytes only need to be unpredictable.
    initKeys(password);
    for (int i = 0; i < 10; ++i)
        header[i] = char(encryptByte(quint8(QRandomGenerator::system()->generate() & 0xFF)));
    initKeys(password);
    header[10] = char((check >> 16) & 0xFF);
    header[11] = char(check >> 24);
    encryptBuffer(header, 12);
    ready = true;
}

KVNZipDecryptEngine::~KVNZipDecryptEngine() = default;

void KVNZipDecryptEngine::initKeys(const QString &password)
{
    Keys{key0, key1, key2, crcTable().entries}.init(password);
}

quint8 KVNZipDecryptEngine::decryptByte(quint8 cipher)
{
    Keys keys{key0, key1, key2, crcTable().entries};
    const quint8 plain = cipher ^ keys.stream();
    keys.update(plain);
    return plain;
}

void KVNZipDecryptEngine::decryptBuffer(char *data, qint64 length)
{
    Keys keys{key0, key1, key2, crcTable().entries};
    for (qint64 i = 0; i < length; ++i) {
        const quint8 plain = quint8(data[i]) ^ keys.stream();
        data[i] = char(plain);
        keys.update(plain);
    }
}

bool KVNZipDecryptEngine::checkHeader(const char *header, const QString &password, quint32 check)
{
    char plain[12];
    memcpy(plain, header, 12);
    initKeys(password);
    decryptBuffer(plain, 12);
    ready = quint8(plain[11]) == quint8(check >> 24);
    return ready;
}

// Streams

namespace {

// The framework keeps a position of its own (used by atEnd and bytesAvailable); it must follow
// the wrapped device when that moves behind the framework's back.
void syncFrameworkPos(QIODevice *self, QIODevice *device)
{
    if (device && device->pos() >= 0)
        self->QIODevice::seek(device->pos());
}

bool seekFrom(QIODevice *device, qint64 offset, int origin, qint64 &target)
{
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = device->pos() + offset; break;
    case 2: target = device->size() + offset; break;
    default: return false;
    }
    return true;
}

} // namespace

KVNZipEncryptStream::KVNZipEncryptStream(QIODevice *device, quint32 check, const QString &password)
    : m_device(device), m_engine(new KVNZipEncryptEngine)
{
    char header[12];
    m_engine->makeHeader(header, password, check);
    if (m_device)
        m_device->write(header, 12);
    // Unbuffered: every write goes to the device at once and pos() is the device's.
    open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    syncFrameworkPos(this, m_device);
}

KVNZipEncryptStream::~KVNZipEncryptStream()
{
    delete[] m_buffer;
    delete m_engine;
}

qint64 KVNZipEncryptStream::pos() const
{
    return m_device ? m_device->pos() : 0;
}

qint64 KVNZipEncryptStream::size() const
{
    return m_device ? m_device->size() : 0;
}

bool KVNZipEncryptStream::seek(qint64 pos)
{
    QIODevice::seek(pos);
    return m_device && m_device->seek(pos);
}

bool KVNZipEncryptStream::seek(qint64 offset, int origin)
{
    qint64 target;
    return m_device && seekFrom(m_device, offset, origin, target) && seek(target);
}

qint64 KVNZipEncryptStream::readData(char *, qint64)
{
    return 0;
}

qint64 KVNZipEncryptStream::writeData(const char *data, qint64 length)
{
    if (length <= 0 || !m_device)
        return 0;
    if (m_capacity < length) {
        delete[] m_buffer;
        m_buffer = new char[size_t(length + 1)];
        m_capacity = length + 1;
    }
    memcpy(m_buffer, data, size_t(length));
    m_engine->encryptBuffer(m_buffer, length);
    return m_device->write(m_buffer, length);
}

KVNZipDecryptStream::KVNZipDecryptStream(QIODevice *device, quint32 check, const QString &password)
    : m_device(device), m_engine(new KVNZipDecryptEngine), m_check(check), m_password(password)
{
    open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    syncFrameworkPos(this, m_device);
}

KVNZipDecryptStream::~KVNZipDecryptStream()
{
    delete m_engine;
}

bool KVNZipDecryptStream::checkHeader()
{
    m_headerAccepted = false;
    if (!m_device)
        return false;
    char header[12];
    const qint64 start = m_device->pos();
    const qint64 got = m_device->read(header, 12);
    m_headerAccepted = got == 12 && m_engine->checkHeader(header, m_password, m_check);
    if (!m_headerAccepted)
        m_device->seek(start);
    syncFrameworkPos(this, m_device);
    return m_headerAccepted;
}

qint64 KVNZipDecryptStream::pos() const
{
    return m_device ? m_device->pos() : 0;
}

qint64 KVNZipDecryptStream::size() const
{
    return m_device ? m_device->size() : 0;
}

bool KVNZipDecryptStream::seek(qint64 pos)
{
    QIODevice::seek(pos);
    return m_device && m_device->seek(pos);
}

bool KVNZipDecryptStream::seek(qint64 offset, int origin)
{
    qint64 target;
    return m_device && seekFrom(m_device, offset, origin, target) && seek(target);
}

qint64 KVNZipDecryptStream::readData(char *data, qint64 maxSize)
{
    if (!m_headerAccepted || !m_device)
        return -1;
    const qint64 wanted = qMin(maxSize, m_device->size() - m_device->pos());
    if (wanted <= 0)
        return 0;
    const qint64 got = m_device->read(data, wanted);
    if (got > 0)
        m_engine->decryptBuffer(data, got);
    return got;
}

qint64 KVNZipDecryptStream::writeData(const char *, qint64)
{
    return 0;
}

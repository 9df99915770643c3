#include "kmemorystream.h"
#include "ksavefile.h"
#include "ki18n.h"
#include "ksysfuncs.h"
#include "kvnexception.h"
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <algorithm>
#include <cstring>

K_DEFINE_PLAIN_META_OBJECT(KMemoryStream, QBuffer)
K_DEFINE_PLAIN_META_OBJECT(KBlockMemoryStream, QIODevice)

namespace {
const char *const WriteFailedMsg = "Failed to write to stream: %s";

// Writes all bytes or raises: a device that takes less is a failed save, not a short one.
void writeAll(QIODevice *device, const char *data, qint64 size)
{
    if (device->write(data, size) != size)
        kvnErrorFmt(getKVNi18nStr(WriteFailedMsg), device->errorString(), -1);
}
} // namespace

KMemoryStream::KMemoryStream(QIODevice::OpenMode mode) : d{this, false, nullptr}
{
    QBuffer::open(mode);
}

KMemoryStream::KMemoryStream(QByteArray *buffer, bool ownsBuffer, QIODevice::OpenMode mode)
    : QBuffer(buffer), d{this, ownsBuffer, buffer}
{
    QBuffer::open(mode);
}

KMemoryStream::~KMemoryStream()
{
    if (d.ownsBuffer && d.buffer) {
        // Detach first so the buffer never points at a freed array.
        close();
        setBuffer(nullptr);
        delete d.buffer;
        d.buffer = nullptr;
    }
}

KMemoryStream *createMemoryStream()
{
    return new KMemoryStream(QIODevice::ReadWrite);
}

KBlockMemoryStream::KBlockMemoryStream(QIODevice::OpenMode mode)
{
    open(mode);
}

KBlockMemoryStream::~KBlockMemoryStream() = default;

bool KBlockMemoryStream::open(QIODevice::OpenMode mode)
{
    if (mode & (QIODevice::Append | QIODevice::Truncate))
        mode |= QIODevice::WriteOnly;
    if ((mode & QIODevice::ReadWrite) == 0) {
        qWarning("QBuffer::open: Buffer access not specified");
        return false;
    }
    // The device's open rewinds its own position; keep it on the stream's.
    const bool opened = QIODevice::open(mode);
    if (opened && m_position > 0)
        QIODevice::seek(m_position);
    return opened;
}

qint64 KBlockMemoryStream::size() const
{
    return m_size;
}

void KBlockMemoryStream::setPosition(qint64 position)
{
    m_position = position;
    m_blockIndex = position >= 0 ? position / BlockSize : 0;
    m_blockOffset = position - m_blockIndex * BlockSize;
}

bool KBlockMemoryStream::seek(qint64 position)
{
    setPosition(position);
    return QIODevice::seek(position);
}

qint64 KBlockMemoryStream::seek(qint64 offset, int origin)
{
    qint64 target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = m_position + offset; break;
    case 2: target = m_size + offset; break;
    default: return m_position;
    }
    // Keep the device's idea of the position in step with ours.
    if (target >= 0 && isOpen())
        QIODevice::seek(target);
    setPosition(target);
    return m_position;
}

bool KBlockMemoryStream::reset()
{
    m_size = 0;
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    return seek(0);
}

bool KBlockMemoryStream::canReadLine() const
{
    return isOpen();
}

void KBlockMemoryStream::adjustBlocks(qint64 byteCount)
{
    const size_t needed = size_t(byteCount / BlockSize + 1);
    while (m_blocks.size() > needed)
        m_blocks.pop_back();
    if (m_blocks.size() < needed) {
        // The pointer list grows by doubling its capacity, so a stream written piece by piece
        // moves the list a logarithmic number of times; the blocks themselves never move.
        if (needed > m_blocks.capacity())
            m_blocks.reserve(std::max(needed, m_blocks.capacity() * 2));
        while (m_blocks.size() < needed)
            m_blocks.emplace_back(new char[BlockSize]());
    }
}

qint64 KBlockMemoryStream::readData(char *data, qint64 maxSize)
{
    if (m_position < 0 || maxSize <= 0)
        return 0;
    const qint64 count = std::min(maxSize, m_size - m_position);
    if (count <= 0)
        return 0;
    qint64 remaining = count;
    while (remaining > 0) {
        const qint64 room = BlockSize - m_blockOffset;
        const char *block = m_blocks[size_t(m_blockIndex)].get();
        if (remaining < room) {
            std::memcpy(data, block + m_blockOffset, size_t(remaining));
            m_blockOffset += remaining;
            break;
        }
        std::memcpy(data, block + m_blockOffset, size_t(room));
        data += room;
        remaining -= room;
        ++m_blockIndex;
        m_blockOffset = 0;
    }
    m_position += count;
    return count;
}

qint64 KBlockMemoryStream::writeData(const char *data, qint64 size)
{
    if (m_position < 0 || size <= 0)
        return 0;
    const qint64 end = m_position + size;
    if (end > m_size) {
        if (end > blockCount() * BlockSize)
            adjustBlocks(end);
        m_size = end;
    }
    qint64 remaining = size;
    while (remaining > 0) {
        const qint64 room = BlockSize - m_blockOffset;
        char *block = m_blocks[size_t(m_blockIndex)].get();
        if (remaining < room) {
            std::memcpy(block + m_blockOffset, data, size_t(remaining));
            m_blockOffset += remaining;
            break;
        }
        std::memcpy(block + m_blockOffset, data, size_t(room));
        data += room;
        remaining -= room;
        ++m_blockIndex;
        m_blockOffset = 0;
    }
    m_position = end;
    return size;
}

void KBlockMemoryStream::clearData()
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_size = 0;
}

void KBlockMemoryStream::discardData()
{
    if (isOpen()) {
        qWarning("QBuffer::setBuffer: Buffer is open");
        return;
    }
    clearData();
}

void KBlockMemoryStream::setSize(qint64 size)
{
    Q_ASSERT(size >= 0);
    if (size < 0)
        return;
    adjustBlocks(size);
    m_size = size;
    if (m_position > size)
        seek(size);
}

void KBlockMemoryStream::loadFromStream(QIODevice *device, qint64 count)
{
    if (!device)
        return;
    if (!device->isOpen())
        device->open(QIODevice::ReadOnly);
    if (count < 0)
        count = device->size();
    // Pieces of at most one block; a short read is written as it came and the rest is asked for
    // again, so wrappers that deliver less per call still load everything.
    char piece[BlockSize];
    while (count > 0) {
        const qint64 got = device->read(piece, std::min(count, BlockSize));
        if (got <= 0)
            break;
        write(piece, got);
        count -= got;
    }
}

void KBlockMemoryStream::loadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        kvnError(file.errorString() + QStringLiteral("\r\n") + fileName, int(file.error()));
    loadFromStream(&file, -1);
}

void KBlockMemoryStream::saveToStream(QIODevice *device)
{
    seek(0);
    const qint64 fullPieces = m_size / BlockSize;
    for (qint64 i = 0; i < fullPieces; ++i)
        writeAll(device, m_blocks[size_t(i)].get(), BlockSize);
    const qint64 rest = m_size % BlockSize;
    if (rest > 0)
        writeAll(device, m_blocks[size_t(fullPieces)].get(), rest);
    seek(m_size);
}

void KBlockMemoryStream::saveToFile(const QString &fileName)
{
    const QString folder = extractFilePath(fileName);
    if (!folder.isEmpty() && !directoryExists(folder))
        forceDirectories(folder);
    // A new file beside the target replaces it only when whole: a save that fails or is killed
    // leaves the old file as it was, and no stale bytes of a longer old file stay.
    saveFileAtomically(fileName, [this](QIODevice *file) { saveToStream(file); });
}

/*
 * Implements two QIODevice wrappers that each keep one buffer and work out their logical position
 * from it, not from the framework's counter. The reader holds a window of bytes already fetched,
 * with the device standing at the window's end; the writer holds bytes not yet handed over, with
 * the device standing where they belong. Seeks update both the wrapper's own position and the one
 * QIODevice keeps. The writer has to flush before it moves, reads or goes away, since its pending
 * bytes belong at the device's present position.
 */
#include "kbufferedstream.h"
#include <algorithm>
#include <cstring>

K_DEFINE_PLAIN_META_OBJECT(KReadBufferedStream, QIODevice)
K_DEFINE_PLAIN_META_OBJECT(KWriteBufferedStream, QIODevice)

namespace {
// A buffer of one byte could never deliver anything (requests of a whole buffer get half).
int usableBufferSize(int bufferSize)
{
    return std::max(bufferSize, 2);
}
} // namespace

// Members are initialised in their declaration order, in which m_buffer precedes m_bufferSize;
// that is why the usable size is computed twice instead of being read from the member. The window
// starts empty at the device's current position.
KReadBufferedStream::KReadBufferedStream(QIODevice *device, int bufferSize, bool ownsDevice)
    : m_ownsDevice(ownsDevice), m_device(device), m_deviceSize(device->size()),
      m_buffer(new char[size_t(usableBufferSize(bufferSize)) + 1]),
      m_bufferSize(usableBufferSize(bufferSize)), m_devicePosition(device->pos()),
      m_bufferStart(m_devicePosition), m_readPointer(m_buffer.get())
{
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // The framework starts counting at 0; keep it on the device's position.
    QIODevice::seek(m_bufferStart);
}

KReadBufferedStream::~KReadBufferedStream()
{
    close();
    if (m_ownsDevice)
        delete m_device;
}

qint64 KReadBufferedStream::pos() const
{
    return m_bufferStart + (m_readPointer - m_buffer.get());
}

// The size taken at construction; readData stops there without asking the device again.
qint64 KReadBufferedStream::size() const
{
    return m_deviceSize;
}

void KReadBufferedStream::bufferSeek(qint64 target)
{
    // The window's end is inclusive. With a start of 100, 8 bytes fetched and 3 consumed, pos() is
    // 103 and the end 108: seeking to 101 makes 7 bytes available again, and 108 leaves 0, so that
    // the next read refills from there.
    const qint64 windowEnd = pos() + m_available;
    if (m_bufferStart <= target && target <= windowEnd) {
        m_readPointer = m_buffer.get() + (target - m_bufferStart);
        m_available = int(windowEnd - target);
        return;
    }
    // Outside the window the fetched bytes are useless: it is emptied and restarted at the target,
    // where the next read fills it.
    m_available = 0;
    m_device->seek(target);
    m_devicePosition = m_bufferStart = target;
    m_readPointer = m_buffer.get();
}

bool KReadBufferedStream::seek(qint64 position)
{
    const bool accepted = QIODevice::seek(position);
    if (position >= 0)
        bufferSeek(position);
    return accepted;
}

qint64 KReadBufferedStream::seek(qint64 offset, int origin)
{
    qint64 target;
    if (origin == 0)
        target = offset;
    else if (origin == 2)
        target = m_device->size() + offset;
    else
        target = pos() + offset;
    // A negative target moves nothing, and the unchanged position is returned.
    if (target >= 0) {
        bufferSeek(target);
        QIODevice::seek(target);
    }
    return pos();
}

qint64 KReadBufferedStream::readData(char *data, qint64 maxSize)
{
    qint64 wanted = std::min(maxSize, size() - pos());
    if (wanted <= 0)
        return 0;
    // One call delivers less than a whole buffer: with a buffer of 4096, a request for 10000 bytes
    // yields at most 2048. Callers that need all of it have to loop, as readFully does.
    if (wanted >= m_bufferSize)
        wanted = m_bufferSize / 2;
    qint64 delivered = 0;
    for (;;) {
        const int take = int(std::min<qint64>(m_available, wanted));
        std::memcpy(data + delivered, m_readPointer, size_t(take));
        m_readPointer += take;
        m_available -= take;
        wanted -= take;
        delivered += take;
        if (wanted == 0)
            break;
        // Someone else may have moved the device since the last refill.
        if (m_device->pos() != m_devicePosition && !m_device->seek(m_devicePosition))
            break;
        // The old window is used up, so the new one begins where it ended. With a buffer of 8 and
        // 2 bytes left at position 6, a read of 6 takes those 2, refills at 8, takes 4 more and
        // ends at 12.
        m_bufferStart = m_devicePosition;
        m_readPointer = m_buffer.get();
        m_available = 0;
        const qint64 count = m_device->read(m_buffer.get(), m_bufferSize);
        if (count <= 0)
            break;
        m_devicePosition += count;
        m_available = int(count);
    }
    return delivered;
}

qint64 KReadBufferedStream::writeData(const char *data, qint64 size)
{
    // The device stands at the window's end, not at the logical position, so it has to be moved
    // first. Afterwards the window is dropped, because its bytes may no longer match the device.
    const qint64 position = pos();
    if (!m_device->seek(position))
        return -1;
    const qint64 written = m_device->write(data, size);
    if (written < 0)
        return -1;
    m_devicePosition = m_bufferStart = position + written;
    m_available = 0;
    m_readPointer = m_buffer.get();
    return written;
}

KWriteBufferedStream::KWriteBufferedStream(QIODevice *device, int bufferSize, bool ownsDevice)
    : m_ownsDevice(ownsDevice), m_device(device), m_extent(device->size()),
      m_flushedPosition(device->pos()), m_bufferSize(usableBufferSize(bufferSize)),
      m_buffer(new char[size_t(m_bufferSize) + 1])
{
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    QIODevice::seek(m_flushedPosition);
}

KWriteBufferedStream::~KWriteBufferedStream()
{
    // Must come before the device is deleted. The result is lost here, so a caller that has to
    // know whether the last bytes arrived calls flush() itself first.
    flush();
    close();
    if (m_ownsDevice)
        delete m_device;
}

qint64 KWriteBufferedStream::pos() const
{
    return m_flushedPosition + m_filled;
}

// Pending bytes can reach beyond the device's known extent and are counted as well.
qint64 KWriteBufferedStream::size() const
{
    return std::max(m_extent, pos());
}

bool KWriteBufferedStream::flush()
{
    if (m_filled <= 0)
        return true;
    const qint64 written = m_device->write(m_buffer.get(), m_filled);
    const bool complete = written == m_filled;
    if (!complete)
        setErrorString(m_device->errorString()); // so that the writer can say why
    if (written > 0)
        m_flushedPosition += written;
    // Emptied even after a partial write: the position advances by what the device took, and
    // calling flush() again does not resend the rest.
    m_filled = 0;
    m_extent = std::max(m_extent, m_flushedPosition);
    return complete;
}

qint64 KWriteBufferedStream::writeData(const char *data, qint64 size)
{
    if (size <= 0)
        return 0;
    const qint64 total = m_filled + size;
    // With a buffer of 8 holding 5 bytes, 2 more are only stored (7). Adding 10 makes 15: 3 top up
    // the buffer, 8 are flushed and 7 remain. Adding 11 makes 16: the 5 are flushed and the 11 go
    // straight to the device. The buffer is thus never left full.
    if (total < m_bufferSize) {
        std::memcpy(m_buffer.get() + m_filled, data, size_t(size));
        m_filled = int(total);
        return size;
    }
    if (total < 2 * qint64(m_bufferSize)) {
        const int head = m_bufferSize - m_filled;
        std::memcpy(m_buffer.get() + m_filled, data, size_t(head));
        m_filled = m_bufferSize;
        if (!flush())
            return -1;
        const int rest = int(total - m_bufferSize);
        std::memcpy(m_buffer.get(), data + head, size_t(rest));
        m_filled = rest;
        return size;
    }
    if (!flush())
        return -1;
    const qint64 written = m_device->write(data, size);
    if (written > 0)
        m_flushedPosition += written;
    m_extent = std::max(m_extent, m_flushedPosition);
    return written == size ? size : -1;
}

qint64 KWriteBufferedStream::readData(char *data, qint64 maxSize)
{
    const qint64 wanted = std::min(maxSize, size() - pos());
    if (wanted <= 0)
        return 0;
    // Pending bytes precede the position to read from, so they have to reach the device first.
    if (!flush())
        return -1;
    const qint64 count = m_device->read(data, wanted);
    if (count > 0)
        m_flushedPosition += count;
    return count;
}

bool KWriteBufferedStream::moveTo(qint64 position)
{
    // Returning early keeps the buffer unflushed, so seeks to the current position do not break up
    // the collected writes.
    if (position == pos())
        return true;
    // A flush that fails or a device that refuses the position makes the seek fail, so lost
    // bytes are not reported as a successful move.
    const bool flushed = flush();
    if (position < 0 || !m_device->seek(position))
        return false;
    m_flushedPosition = m_device->pos();
    return flushed;
}

bool KWriteBufferedStream::seek(qint64 position)
{
    const bool accepted = QIODevice::seek(position);
    // Runs even if the framework refused the position; both have to succeed for the seek to report
    // success.
    const bool moved = moveTo(position);
    return accepted && moved;
}

qint64 KWriteBufferedStream::seek(qint64 offset, int origin)
{
    qint64 target;
    switch (origin) {
    case 0: target = offset; break;
    case 1:
        if (offset == 0)
            return pos();
        target = pos() + offset;
        break;
    case 2: target = size() + offset; break;
    default: return 0;
    }
    moveTo(target);
    // The framework's position follows only if the move took place, so a refused target does not
    // pull the two apart.
    if (target >= 0 && target == pos())
        QIODevice::seek(target);
    return pos();
}

/*
 * Builds whole transfers on the three primitives Read, Write and Seek, which the file and memory
 * streams each supply. The primitives report trouble by a short or zero count and do not throw.
 * WriteBuffer turns such a count into EStreamError, while ReadRest ends with the bytes it has.
 * Opening a file and SetSize raise their errors directly.
 */
#include "vastoclasses.h"
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <cstring>

// The UTF-8 form is kept as a member because what() returns a pointer into it, which has to live
// as long as the exception.
Exception::Exception(const QString &message) : m_message(message), m_what(message.toUtf8()) {}
Exception::~Exception() = default;
EAssertionFailed::EAssertionFailed() : Exception(QStringLiteral("Assertion failure")) {}
EAssertionFailed::~EAssertionFailed() = default;
EListError::~EListError() = default;
EStreamError::~EStreamError() = default;

void raiseAssertion() { throw EAssertionFailed(); }
void raiseAssertion(const QString &message) { throw EAssertionFailed(message); }
void raiseListIndexError(int64_t index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

TStream::~TStream() = default;

int64_t TStream::GetSize()
{
    const int64_t position = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    // Without this last seek the stream would be left at its end, and ReadRest, which asks for the
    // size before reading, would get nothing.
    Seek(position, soBeginning);
    return size;
}

QByteArray TStream::ReadRest()
{
    const int64_t position = GetPosition();
    const int64_t rest = GetSize() - position;
    QByteArray bytes;
    if (rest <= 0)
        return bytes;
    // The length must fit the int that resize takes, so it is checked before the cast.
    if (rest > INT_MAX - 64)
        throw EStreamError(QStringLiteral("Stream read error"));
    bytes.resize(int(rest));
    int done = 0;
    // Read may deliver less than asked, so it is repeated until the buffer is full or nothing more
    // comes.
    while (done < bytes.size()) {
        const int32_t n = Read(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    // Cuts off the part that was never filled.
    bytes.resize(done);
    return bytes;
}

void TStream::WriteBuffer(const void *buffer, int64_t count)
{
    const char *p = static_cast<const char *>(buffer);
    while (count > 0) {
        // Write takes a 32-bit count, so large buffers go out in pieces of at most 1073741824
        // bytes; 3000000000 bytes take two full pieces and one of 852516352.
        const int32_t chunk = int32_t(std::min<int64_t>(count, 1 << 30));
        if (Write(p, chunk) != chunk)
            throw EStreamError(QStringLiteral("Stream write error"));
        p += chunk;
        count -= chunk;
    }
}

TFileStream::TFileStream(const QString &fileName, TFileStreamMode mode) : m_file(fileName)
{
    if (mode == fmCreate) {
        // Opened for reading as well, so that what was written can be read back after a seek.
        if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate))
            throw EStreamError(QStringLiteral("Cannot create file \"%1\". %2")
                                   .arg(QFileInfo(fileName).absoluteFilePath(), m_file.errorString()));
    } else if (!m_file.open(QIODevice::ReadOnly)) {
        throw EStreamError(QStringLiteral("Cannot open file \"%1\". %2")
                               .arg(QFileInfo(fileName).absoluteFilePath(), m_file.errorString()));
    }
}

TFileStream::~TFileStream() = default;

void TFileStream::SetSize(int64_t newSize)
{
    if (newSize < 0 || !m_file.resize(newSize))
        throw EStreamError(QStringLiteral("Stream write error"));
}

int32_t TFileStream::Read(void *buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    const qint64 n = m_file.read(static_cast<char *>(buffer), count);
    return n < 0 ? 0 : int32_t(n);
}

int32_t TFileStream::Write(const void *buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    const qint64 n = m_file.write(static_cast<const char *>(buffer), count);
    return n < 0 ? 0 : int32_t(n);
}

int64_t TFileStream::Seek(int64_t offset, int origin)
{
    int64_t target;
    switch (origin) {
    case soBeginning:
        target = offset;
        break;
    case soCurrent:
        target = m_file.pos() + offset;
        break;
    case soEnd:
        target = m_file.size() + offset;
        break;
    default:
        return m_file.pos();
    }
    // A target before the start is ignored and the position stays. In a file of 10 bytes, Seek(-3,
    // soEnd) gives 7 and Seek(-11, soEnd) moves nothing.
    if (target >= 0)
        m_file.seek(target);
    return m_file.pos();
}

void TBytesStream::SetSize(int64_t newSize)
{
    if (newSize < 0 || newSize > INT_MAX - 64)
        throw EStreamError(QStringLiteral("Out of memory while expanding memory stream"));
    m_bytes.resize(int(newSize));
    // Shrinking pulls the position back: at position 9, a new size of 4 leaves it at 4.
    if (m_position > newSize)
        m_position = newSize;
}

int32_t TBytesStream::Read(void *buffer, int32_t count)
{
    // At or beyond the end there is nothing to read, which is no error.
    if (count <= 0 || m_position < 0 || m_position >= m_bytes.size())
        return 0;
    const int64_t n = std::min<int64_t>(count, m_bytes.size() - m_position);
    std::memcpy(buffer, m_bytes.constData() + m_position, size_t(n));
    m_position += n;
    return int32_t(n);
}

int32_t TBytesStream::Write(const void *buffer, int32_t count)
{
    if (count <= 0 || m_position < 0)
        return 0;
    const int64_t end = m_position + count;
    // The sum is formed in 64 bits, so it cannot wrap before this check. The zero returned makes
    // WriteBuffer raise its error.
    if (end > INT_MAX - 64)
        return 0;
    if (end > m_bytes.size())
        m_bytes.resize(int(end));
    std::memcpy(m_bytes.data() + m_position, buffer, size_t(count));
    m_position = end;
    return count;
}

int64_t TBytesStream::Seek(int64_t offset, int origin)
{
    // Unlike the file stream, this one stores any position, even a negative one or one past the
    // end; Read and Write test for it later.
    switch (origin) {
    case soBeginning:
        m_position = offset;
        break;
    case soCurrent:
        m_position += offset;
        break;
    case soEnd:
        m_position = m_bytes.size() + offset;
        break;
    default:
        break;
    }
    return m_position;
}

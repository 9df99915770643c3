/*
 * Holds a stream's bytes in separately allocated blocks of one size, so growing adds blocks and
 * leaves the bytes already written where they are. Read and Write work out how many bytes may
 * move, let copyAtCursor walk the blocks, then set the cursor to the computed end. The cursor is
 * kept twice, as a linear position and as a block with an offset, and setCursor derives the second
 * from the first. The block list reaches one byte past the size, so a cursor at the end of the
 * data still has a block under it.
 */
#include "vastostreamutils.h"
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

TBlockMemoryStream::TBlockMemoryStream(int32_t blockSize) : m_blockSize(blockSize) { kAssert(blockSize >= 8); }

TBlockMemoryStream::~TBlockMemoryStream()
{
    for (char *b : m_blocks)
        std::free(b);
}

void TBlockMemoryStream::setCursor(int64_t position)
{
    m_position = position;
    // Floor division keeps the invariant for negative positions too.
    int64_t block = position / m_blockSize;
    int64_t offset = position % m_blockSize;
    // With blocks of 4096 bytes, position 10000 is block 2, offset 1808. Position -1 divides to
    // block 0, offset -1, and is turned into block -1, offset 4095.
    if (offset < 0) {
        offset += m_blockSize;
        --block;
    }
    m_currentBlock = block;
    m_blockOffset = offset;
}

void TBlockMemoryStream::resizeBlocks(int64_t size)
{
    // One block more than the full ones: 4096 bytes in blocks of 4096 need 2, and size 0 still
    // keeps 1.
    const int64_t needed = size / m_blockSize + 1;
    if (needed > INT_MAX)
        throw std::bad_alloc();
    for (int64_t i = needed; i < int64_t(m_blocks.size()); ++i)
        std::free(m_blocks[size_t(i)]);
    const size_t old = m_blocks.size();
    m_blocks.resize(size_t(needed), nullptr);
    for (size_t i = old; i < m_blocks.size(); ++i) {
        m_blocks[i] = static_cast<char *>(std::calloc(1, size_t(m_blockSize)));
        // The list is cut back to the blocks really held before the throw, so the count and the
        // destructor see no null entries.
        if (!m_blocks[i]) {
            m_blocks.resize(i);
            m_blockCount = int32_t(i);
            throw std::bad_alloc();
        }
    }
    m_blockCount = int32_t(needed);
}

void TBlockMemoryStream::copyAtCursor(char *buffer, int64_t count, bool toStream)
{
    while (count > 0) {
        const int64_t chunk = std::min<int64_t>(count, m_blockSize - m_blockOffset);
        char *block = m_blocks[size_t(m_currentBlock)] + m_blockOffset;
        if (toStream)
            std::memcpy(block, buffer, size_t(chunk));
        else
            std::memcpy(buffer, block, size_t(chunk));
        buffer += chunk;
        count -= chunk;
        // Reaching the block's end steps to the next block, so the offset stays below the block
        // size.
        if (m_blockOffset + chunk == m_blockSize) {
            ++m_currentBlock;
            m_blockOffset = 0;
        } else {
            m_blockOffset += chunk;
        }
    }
}

int64_t TBlockMemoryStream::Seek(int64_t offset, int origin)
{
    switch (origin) {
    case soBeginning:
        setCursor(offset);
        break;
    case soCurrent:
        setCursor(m_position + offset);
        break;
    case soEnd:
        setCursor(m_size + offset);
        break;
    default:
        break;
    }
    return m_position;
}

int32_t TBlockMemoryStream::Read(void *buffer, int32_t count)
{
    // Seek accepts a negative position; nothing can be read there.
    if (m_position < 0 || count < 0)
        return 0;
    const int64_t available = m_size - m_position;
    if (available <= 0)
        return 0;
    const int64_t n = std::min<int64_t>(count, available);
    const int64_t end = m_position + n;
    copyAtCursor(static_cast<char *>(buffer), n, false);
    setCursor(end);
    return int32_t(n);
}

int32_t TBlockMemoryStream::Write(const void *buffer, int32_t count)
{
    if (m_position < 0 || count < 0)
        return 0;
    const int64_t end = m_position + count;
    // The size stays a 32-bit quantity.
    if (end <= 0 || end > INT_MAX)
        return 0;
    if (end > m_size) {
        // Reaching the capacity exactly already grows it: a write ending at 4096 in one block of
        // 4096 fetches the second.
        if (end >= int64_t(m_blockSize) * m_blockCount)
            resizeBlocks(end);
        m_size = end;
    }
    copyAtCursor(const_cast<char *>(static_cast<const char *>(buffer)), count, true);
    setCursor(end);
    return count;
}

void TBlockMemoryStream::SetSize(int64_t newSize)
{
    if (newSize < 0 || newSize > INT_MAX)
        throw EStreamError(QStringLiteral("Out of memory while expanding memory stream"));
    const int64_t position = m_position;
    // The blocks come before the size: if growing throws, the old size stands and the remaining
    // blocks still cover it.
    resizeBlocks(newSize);
    m_size = newSize;
    if (newSize < position)
        setCursor(newSize);
}

QByteArray TBlockMemoryStream::bytes() const
{
    QByteArray out;
    out.resize(int(m_size));
    int64_t done = 0;
    // The loop ends by size, not by block count, so the spare last block is not read and a stream
    // without blocks gives an empty text.
    for (size_t i = 0; done < m_size; ++i) {
        const int64_t chunk = std::min<int64_t>(m_blockSize, m_size - done);
        std::memcpy(out.data() + done, m_blocks[i], size_t(chunk));
        done += chunk;
    }
    return out;
}

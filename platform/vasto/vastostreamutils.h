#pragma once
// An in-memory stream that grows in fixed-size blocks instead of one contiguous buffer.
#include "vasto/vastoclasses.h"
#include <vector>

class TBlockMemoryStream : public TStream {
public:
    // A block size below 8 is a caller error.
    explicit TBlockMemoryStream(int32_t blockSize);
    ~TBlockMemoryStream() override;
    TBlockMemoryStream(const TBlockMemoryStream &) = delete;
    TBlockMemoryStream &operator=(const TBlockMemoryStream &) = delete;

    void SetSize(int64_t newSize) override;
    int32_t Read(void *buffer, int32_t count) override;
    int32_t Write(const void *buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;

    int32_t blockSize() const { return m_blockSize; }
    int32_t blockCount() const { return m_blockCount; }
    int64_t size() const { return m_size; }
    int64_t position() const { return m_position; }
    // The whole content as one text.
    QByteArray bytes() const;

private:
    void setCursor(int64_t position);
    void resizeBlocks(int64_t size);
    void copyAtCursor(char *buffer, int64_t count, bool toStream);

    std::vector<char *> m_blocks;
    int64_t m_size = 0;
    int64_t m_position = 0;
    int32_t m_blockSize;
    int32_t m_blockCount = 0;
    int64_t m_currentBlock = 0;
    int64_t m_blockOffset = 0;
};

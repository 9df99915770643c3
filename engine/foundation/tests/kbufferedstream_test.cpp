/*
 * Checks the read and write buffers placed over a device, by the data they deliver and by the
 * transfers they cause. The device underneath is a QBuffer that logs the size of each read and
 * write, so a test can tell a seek served from memory from one that goes to the device, and can
 * see when buffered bytes are handed on.
 */
#include "kbufferedstream.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kbufferedstream_test {

namespace {
// A buffer that records every transfer the wrapper makes, and can refuse writes.
class CountingDevice : public QBuffer {
public:
    explicit CountingDevice(const QByteArray &content = QByteArray())
    {
        // The content has to be set before opening, as QBuffer refuses it on an open device.
        // Unbuffered keeps QIODevice from reading ahead by itself, so the logged reads are the
        // wrapper's own requests.
        setData(content);
        open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
    std::vector<qint64> reads, writes;
    bool refuseWrites = false;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        reads.push_back(maxSize);
        return QBuffer::readData(data, maxSize);
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        // A refused write is not logged, so writes lists accepted transfers.
        if (refuseWrites)
            return -1;
        writes.push_back(size);
        return QBuffer::writeData(data, size);
    }
};

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // i * 13 alone repeats after 256 bytes; i / 256 shifts each block by one, so data from a wrong
    // block do not match.
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 13 + i / 256);
    return bytes;
}
} // namespace

TEST(ReadBufferedStream, DeliversInPiecesUpToHalfABufferForLargeRequests)
{
    CountingDevice small(pattern(10));
    KReadBufferedStream s(&small, 4096, false);
    char buf[16];
    const qint64 expected[] = {4, 4, 2, 0};
    for (qint64 e : expected)
        EXPECT_EQ(s.read(buf, 4), e);

    CountingDevice big(pattern(10000));
    // A request of a whole buffer or more gets half a buffer, 2048 bytes; one byte less is still
    // served in full.
    struct Case { qint64 request; qint64 delivered; } cases[] = {{5000, 2048}, {4096, 2048}, {4095, 4095}, {1, 1}};
    for (const Case &c : cases) {
        KReadBufferedStream r(&big, 4096, false);
        // The device is shared by the cases, so both it and the new wrapper go back to the start.
        big.seek(0);
        r.seek(0);
        EXPECT_EQ(r.read(c.request).size(), c.delivered) << c.request;
    }
}

TEST(ReadBufferedStream, SeeksInsideTheWindowStayInMemory)
{
    const QByteArray data = pattern(10000);
    CountingDevice device(data);
    device.seek(20);
    KReadBufferedStream s(&device, 4096, false);
    EXPECT_EQ(s.pos(), 20);
    EXPECT_EQ(s.size(), 10000);
    EXPECT_EQ(s.read(100), data.mid(20, 100));
    const size_t readsSoFar = device.reads.size();
    EXPECT_TRUE(s.seek(30));
    EXPECT_EQ(s.read(50), data.mid(30, 50));
    EXPECT_TRUE(s.seek(4100)); // still inside [20, 4116]
    EXPECT_EQ(s.read(100), data.mid(4100, 100)); // crosses the window's end: one refill
    EXPECT_EQ(device.reads.size(), readsSoFar + 1);

    EXPECT_TRUE(s.seek(10)); // before the window: the device is asked again
    EXPECT_EQ(s.read(10), data.mid(10, 10));
    EXPECT_EQ(device.reads.size(), readsSoFar + 2);
    EXPECT_TRUE(s.seek(0));
    EXPECT_FALSE(s.seek(-1));

    // The second argument is the origin, 0 for the start, 1 for the current position and 2 for the
    // end, and the result is the new position: 10000 - 10 = 9990.
    EXPECT_EQ(s.seek(-10, 2), 9990);
    EXPECT_EQ(s.read(10), data.right(10));
    EXPECT_EQ(s.seek(-5, 1), 9995);
    EXPECT_EQ(s.seek(7, 0), 7);
    EXPECT_EQ(s.read(3), data.mid(7, 3));
    EXPECT_FALSE(s.atEnd());
}

TEST(WriteBufferedStream, HandsWholeBuffersToTheDevice)
{
    CountingDevice device;
    const QByteArray data = pattern(4200);
    {
        KWriteBufferedStream s(&device, 4096, false);
        s.write(data.left(4000));
        EXPECT_TRUE(device.writes.empty());
        // The first 96 of these 200 bytes fill the buffer to 4096, which goes out whole; 104 stay
        // behind.
        s.write(data.mid(4000));
        EXPECT_EQ(device.writes, std::vector<qint64>{4096});
        EXPECT_EQ(s.size(), 4200); // counts the 104 bytes still buffered
        EXPECT_EQ(s.pos(), 4200);
    }
    EXPECT_EQ(device.writes, (std::vector<qint64>{4096, 104})); // the rest on destruction
    EXPECT_EQ(device.data(), data);

    CountingDevice direct;
    KWriteBufferedStream d(&direct, 4096, false);
    d.write(pattern(10));
    d.write(pattern(9000));
    // The 10 buffered bytes go out first to keep the order, then the large block passes in one
    // piece.
    EXPECT_EQ(direct.writes, (std::vector<qint64>{10, 9000}));
    EXPECT_EQ(d.pos(), 9010);

    CountingDevice exact;
    KWriteBufferedStream e(&exact, 16, false);
    e.write(pattern(16));
    EXPECT_EQ(exact.writes, std::vector<qint64>{16});
}

TEST(WriteBufferedStream, SeeksAndReadsFlushFirst)
{
    CountingDevice device(QByteArray(20, 'x'));
    KWriteBufferedStream s(&device, 64, false);
    EXPECT_EQ(s.size(), 20);
    EXPECT_TRUE(s.seek(0));
    s.write("abc", 3);
    EXPECT_EQ(s.seek(0, 1), 3); // no flush for a zero move
    EXPECT_TRUE(device.writes.empty());
    EXPECT_TRUE(s.seek(10));
    EXPECT_EQ(device.writes, std::vector<qint64>{3});
    s.write("def", 3);
    EXPECT_EQ(s.seek(-3, 1), 10);
    // The read sees the bytes just written because they are flushed before it.
    EXPECT_EQ(s.read(5), QByteArray("defxx"));
    EXPECT_EQ(s.pos(), 15);
    EXPECT_EQ(s.seek(-2, 2), 18);
    // An unknown origin gives 0 and moves nothing.
    EXPECT_EQ(s.seek(5, 9), 0);
    EXPECT_EQ(s.pos(), 18);
    EXPECT_EQ(device.data(), QByteArray("abcxxxxxxxdefxxxxxxx"));
}

TEST(WriteBufferedStream, DeviceFailuresAreReported)
{
    CountingDevice device;
    device.refuseWrites = true;
    KWriteBufferedStream s(&device, 16, false);
    // Ten bytes fit the buffer of 16. The next ten overflow it and force the flush that fails.
    EXPECT_EQ(s.write(pattern(10)), 10); // still buffered
    EXPECT_EQ(s.write(pattern(10)), -1); // the flush of a full buffer fails
    EXPECT_EQ(s.write(pattern(40)), -1); // direct write fails
    s.write(pattern(3));
    EXPECT_FALSE(s.flush());
    EXPECT_TRUE(s.flush()); // nothing left
}

} // namespace kbufferedstream_test

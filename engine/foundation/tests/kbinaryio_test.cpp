/*
 * Checks the functions that write typed values to a QIODevice and read them back, against byte
 * forms spelled out in hex. One test pins the bytes, another reads written values back in the same
 * order, and the rest cover short input, length prefixes larger than the data, writes that fail,
 * and copying between devices. Small helper devices feed and observe the functions: one shows how
 * far a reader got, one hides how much is left, and one notes the size of each write. Failures are
 * expected as KVNException.
 */
#include "kbinaryio.h"
#include "kbufferedstream.h"
#include "kconvert.h"
#include "ktestsupport.h"
#include "kvnexception.h"
#include <QBuffer>
#include <QDate>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kbinaryio_test {

namespace {
// Bytes that differ from field to field, so that a swapped field or byte order shows. On a stream
// it becomes text in braces, 1+8+1+4+1+4+1+4+1+12+1 = 38 characters, hence the length 26 hex in
// the expected form.
const GUID SampleGUID = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

QByteArray written(const std::function<void(QIODevice *)> &write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(&buffer);
    return buffer.data();
}

// A reader over fixed bytes that also reports how far it got.
struct Source {
    // The buffer works on the member data itself, not on a copy, so data is declared first and
    // outlives the buffer.
    explicit Source(const QByteArray &bytes) : data(bytes) { buffer.setBuffer(&data); buffer.open(QIODevice::ReadOnly); }
    QByteArray data;
    QBuffer buffer;
};

// A device that cannot say how much is left: sequential, or random-access with the default
// size of 0.
class Pipe : public QIODevice {
public:
    explicit Pipe(const QByteArray &bytes, bool sequential = true) : m_data(bytes), m_sequential(sequential)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return m_sequential; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // At the end the minimum is 0, so the pipe answers with 0 bytes and not with an error;
        // readers have to notice the shortage from the count.
        const qint64 n = std::min<qint64>(maxSize, m_data.size() - m_at);
        memcpy(data, m_data.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    bool m_sequential;
    qint64 m_at = 0;
};

// Notes the size of each write that reaches it, which makes the piece size of a copy visible and
// not just its result.
class PieceRecorder : public QBuffer {
public:
    PieceRecorder() { open(QIODevice::WriteOnly); }
    std::vector<qint64> pieces;

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        pieces.push_back(size);
        return QBuffer::writeData(data, size);
    }
};
} // namespace

TEST(BinaryIO, ByteFormsAreExact)
{
    const QString chinese = QString::fromUtf8("中文");
    // Length prefixes count UTF-16 units in the wide form and bytes in the 8-bit form: two Chinese
    // characters give 4 in GBK, and 4 bytes of wide data give 2. The short form has a one-byte
    // prefix for 8-bit text but the four-byte one for UTF-16. A negative byte count is written as
    // it stands, with no data after it. A variant is a two-byte tag followed by its value, and
    // variant text uses the short 8-bit form.
    struct Case { const char *name; std::function<void(QIODevice *)> write; const char *hex; } cases[] = {
        {"short 8-bit", [](QIODevice *d) { writeShortStrToStream(d, "abc", false); }, "03 616263"},
        {"string utf16", [](QIODevice *d) { writeStrToStream(d, "abc", true); }, "03000000 610062006300"},
        {"string 8-bit", [](QIODevice *d) { writeStrToStream(d, "abc", false); }, "03000000 616263"},
        {"string gbk", [&](QIODevice *d) { writeStrToStream(d, chinese, false); }, "04000000 D6D0CEC4"},
        {"short utf16", [](QIODevice *d) { writeShortStrToStream(d, "ab", true); }, "02000000 61006200"},
        {"empty string", [](QIODevice *d) { writeStrToStream(d, "", false); }, "00000000"},
        {"empty short", [](QIODevice *d) { writeShortStrToStream(d, "", false); }, "00"},
        {"bytes", [](QIODevice *d) { writeByteArrayToStream(d, QByteArray("\x01\x02", 2)); }, "02000000 0102"},
        {"no bytes", [](QIODevice *d) { writeBytesToStream(d, "zz", -3); }, "FDFFFFFF"},
        {"data utf16", [](QIODevice *d) { writeDataToStream(d, "a\0b\0", 4, true); }, "02000000 61006200"},
        {"short data", [](QIODevice *d) { writeShortDataToStream(d, "xyz", 3, false); }, "03 78797A"},
        {"short data utf16", [](QIODevice *d) { writeShortDataToStream(d, "a\0", 2, true); }, "01000000 6100"},
        {"int", [](QIODevice *d) { writeIntToStream(d, 0x12345678); }, "78563412"},
        {"int16", [](QIODevice *d) { writeToStream(d, qint16(-2)); }, "FEFF"},
        {"bool", [](QIODevice *d) { writeToStream(d, true); }, "01"},
        {"uint", [](QIODevice *d) { writeToStream(d, 0xFFFFFFFEu); }, "FEFFFFFF"},
        {"int64", [](QIODevice *d) { writeToStream(d, qint64(-2)); }, "FEFFFFFFFFFFFFFF"},
        {"double", [](QIODevice *d) { writeToStream(d, 1.0); }, "000000000000F03F"},
        {"guid", [](QIODevice *d) { writeGUIDToStream(d, SampleGUID); },
         "26000000 7B 3132333435363738 2D 39616263 2D 64656630 2D 30313233 2D 343536373839616263646566 7D"},
        {"variant int", [](QIODevice *d) { writeVariantToStream(d, QVariant(5)); }, "0100 05000000"},
        {"variant bool", [](QIODevice *d) { writeVariantToStream(d, QVariant(true)); }, "0400 01"},
        {"variant double", [](QIODevice *d) { writeVariantToStream(d, QVariant(-2.5)); }, "0200 00000000000004C0"},
        {"variant text", [](QIODevice *d) { writeVariantToStream(d, QVariant(QString("ab"))); }, "0300 02 6162"},
        {"variant int64", [](QIODevice *d) { writeVariantToStream(d, QVariant(qlonglong(1) << 40)); }, "0700 0000000000010000"},
        {"variant uint64", [](QIODevice *d) { writeVariantToStream(d, QVariant(qulonglong(~0ull))); }, "0A00 FFFFFFFFFFFFFFFF"},
        {"variant bytes", [](QIODevice *d) { writeVariantToStream(d, QVariant(QByteArray("\xFF", 1))); }, "0800 01000000 FF"},
    };
    // Both sides are compared as hex digits, so a failure prints readable bytes beside the name of
    // the case.
    for (const Case &c : cases)
        EXPECT_EQ(written(c.write).toHex(), ktest::hex(c.hex).toHex()) << c.name;
}

TEST(BinaryIO, ValuesReadBack)
{
    const QUuid uuid = GUIDToUuid(SampleGUID);
    // One value for each kind that has a tag. The last, 1 << 63, does not fit a signed 64-bit
    // integer, so reading it through the signed form would show.
    const QVariant variants[] = {QVariant(7), QVariant(3.25), QVariant(QString::fromUtf8("价格")), QVariant(false),
                                 QVariant(qlonglong(-5)), QVariant(QByteArray("\0\1\2", 3)), QVariant(uuid),
                                 QVariant(qulonglong(1) << 63)};
    // The text of 3000 characters takes 6000 bytes in UTF-16 and also in GBK, more than the read
    // buffer used further down holds.
    const QString texts[] = {QString(), "a", QString::fromUtf8("工程量清单"), QString(3000, QChar(0x4E2D)),
                             QString::fromUtf8("€") + QChar(0xF7FF)}; // the bytes 80 and FF
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    for (const QVariant &v : variants)
        writeVariantToStream(&buffer, v);
    for (const QString &t : texts) {
        writeStrToStream(&buffer, t, true);
        writeStrToStream(&buffer, t, false);
    }
    writeShortStrToStream(&buffer, QString::fromUtf8("名称"), false);
    writeGUIDToStream(&buffer, SampleGUID);
    writeToStream(&buffer, quint64(0x0102030405060708ull));
    writeToStream(&buffer, 'q');

    // Through a 4096-byte read buffer, so long texts need several calls.
    buffer.seek(0);
    KReadBufferedStream d(&buffer, 4096, false);
    // The stream carries no index, so the reads have to follow the order and the widths of the
    // writes above exactly.
    for (const QVariant &v : variants) {
        const QVariant back = readVariantFromStream(&d);
        // The type is compared as well, because QVariant's own equality can convert between number
        // types and would accept, say, an int for a 64-bit value.
        EXPECT_EQ(back.userType(), v.userType());
        EXPECT_EQ(back, v);
    }
    for (const QString &t : texts) {
        EXPECT_EQ(readStrFromStream(&d, true), t);
        // Starts with other content, so that an empty text has to clear the string and not merely
        // leave it alone.
        QString out = "old";
        readStrFromStream(&d, out, false);
        EXPECT_EQ(out, t);
    }
    EXPECT_EQ(readShortStrFromStream(&d, false), QString::fromUtf8("名称"));
    EXPECT_EQ(readGUIDFromStream(&d), SampleGUID);
    EXPECT_EQ(readUInt64FromStream(&d), 0x0102030405060708ull);
    char c = 0;
    EXPECT_EQ(readFromStream(&d, c), 1);
    EXPECT_EQ(c, 'q');
    // Each reader took just the bytes its writer produced; one byte too many or too few anywhere
    // above would surface here at the latest.
    EXPECT_TRUE(d.atEnd());
}

TEST(BinaryIO, ShortAndOddInput)
{
    // Two of the four bytes are there: the call reports 2 and the missing high bytes count as
    // zero. The start value -1 proves it, since bytes left alone would give FFFF1234.
    Source two(ktest::hex("3412"));
    int value = -1;
    EXPECT_EQ(readIntFromStream(&two.buffer, value), 2);
    EXPECT_EQ(value, 0x1234);
    // The braces matter: with parentheses this line would declare a function. With no input at all
    // the readers give a zero, an empty text or an invalid variant and do not raise.
    Source none{QByteArray()};
    EXPECT_EQ(readIntFromStream(&none.buffer), 0);
    EXPECT_EQ(readDoubleFromStream(&none.buffer), 0.0);
    EXPECT_EQ(readStrFromStream(&none.buffer, true), QString());
    EXPECT_FALSE(readVariantFromStream(&none.buffer).isValid());

    // Tags without a value read exactly the tag and leave the variant alone.
    for (const char *tag : {"0600 01020304", "0000 01020304", "0B00 01020304"}) {
        Source s(ktest::hex(tag));
        QVariant v(QString("kept"));
        readVariantFromStream(&s.buffer, v);
        EXPECT_EQ(v, QVariant(QString("kept")));
        EXPECT_EQ(s.buffer.pos(), 2);
    }
    // Tag 5 is read as a double of 8 bytes, although the writer gives doubles tag 2.
    Source tag5(ktest::hex("0500 000000000000F03F"));
    EXPECT_EQ(readVariantFromStream(&tag5.buffer), QVariant(1.0));

    // A count of 0 gives an empty value and reads nothing more.
    Source zeroCount(ktest::hex("00000000 41"));
    EXPECT_TRUE(readByteArrayFromStream(&zeroCount.buffer).isEmpty());
    EXPECT_EQ(zeroCount.buffer.pos(), 4);

    // 8-bit texts carry raw bytes unchanged.
    Source raw(ktest::hex("04000000 80FF0081"));
    // Reading and writing again must reproduce the input, prefix included. The zero byte must not
    // end the text, and 81, a GBK lead byte with nothing after it, must survive.
    EXPECT_EQ(written([&](QIODevice *d) { writeStrToStream(d, readStrFromStream(&raw.buffer, false), false); }),
              raw.data);

    // The length fits the data here but the text is no GUID, which gives the zero GUID; a length
    // beyond the data raises instead.
    Source badGuid(ktest::hex("03000000 78797A"));
    EXPECT_EQ(readGUIDFromStream(&badGuid.buffer), GUID{});
    // Positions count from 0. A null device and a position past the last byte both give 0, so the
    // result alone does not tell a stored zero from a missing byte.
    EXPECT_EQ(readByteAt(nullptr, 0), 0);
    Source bytes(ktest::hex("0A0B0C"));
    EXPECT_EQ(readByteAt(&bytes.buffer, 2), 0x0C);
    EXPECT_EQ(readByteAt(&bytes.buffer, 3), 0);
}

TEST(BinaryIO, LengthsBeyondTheDataRaiseBeforeAllocating)
{
    // Prefixes are little-endian: FFFFFF7F is 2147483647, and 00000040 is 1073741824 units, whose
    // byte count of 2147483648 no longer fits a signed 32-bit integer. The odd case asks for 2
    // units, 4 bytes, and finds 3. The GUID announces 38 bytes and has 2.
    struct Case { const char *name; const char *hex; std::function<void(QIODevice *)> read; } cases[] = {
        {"string 8-bit", "FFFFFF7F 6162", [](QIODevice *d) { QString t = "old"; readStrFromStream(d, t, false); }},
        {"string utf16", "00000040 6100", [](QIODevice *d) { readStrFromStream(d, true); }},
        {"string utf16 odd", "02000000 610062", [](QIODevice *d) { readStrFromStream(d, true); }},
        {"short 8-bit", "05 6162", [](QIODevice *d) { readShortStrFromStream(d, false); }},
        {"bytes", "00000010", [](QIODevice *d) { readByteArrayFromStream(d); }},
        {"guid", "26000000 7B00", [](QIODevice *d) { readGUIDFromStream(d); }},
        {"variant bytes", "0800 FFFFFF7F", [](QIODevice *d) { QVariant v; readVariantFromStream(d, v); }},
    };
    for (const Case &c : cases) {
        Source s(ktest::hex(c.hex));
        EXPECT_THROW(c.read(&s.buffer), KVNException) << c.name;
        // The same bytes from a device that cannot tell its size: the shortage turns up only while
        // reading, yet has to end in the same exception.
        Pipe pipe(ktest::hex(c.hex));
        EXPECT_THROW(c.read(&pipe), KVNException) << c.name << " (sequential)";
    }
    // The error names the length as it was read: negative, or the count of UTF-16 units rather
    // than their bytes.
    struct Named { const char *hex; bool unicode; const char *length; } named[] = {
        {"00000080 6100", true, "-2147483648"},
        {"00000080 61", false, "-2147483648"},
        {"FFFFFFFF", false, "-1"},
        {"00000040 6100", true, "1073741824"},
        {"03000000 610062", true, "3"},
    };
    for (const Named &n : named) {
        for (bool sequential : {false, true}) {
            Pipe device(ktest::hex(n.hex), sequential);
            Source buffered(ktest::hex(n.hex));
            // Both devices are built in each round and one is used. The cast gives the two
            // branches a common type, as neither class converts to the other.
            QIODevice *d = sequential ? static_cast<QIODevice *>(&device) : &buffered.buffer;
            try {
                readStrFromStream(d, n.unicode);
                ADD_FAILURE() << n.hex << " was accepted";
            } catch (const KVNException &e) {
                // The space after the number keeps a length of 3 from matching a message about 31.
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Length %1 ").arg(n.length))) << e.message().toStdString();
            }
        }
    }
    // Short and long runs name the bytes that were left, whether the device tells its size or not.
    QByteArray longRun = ktest::hex("00000200");
    // The prefix asks for 131072 bytes and 70000 follow, so a reader that works in pieces gets a
    // good way before it runs out.
    longRun.append(QByteArray(70000, 'a'));
    for (const QByteArray &bytes : {ktest::hex("05000000 616263"), ktest::hex("03000000 610062"), longRun}) {
        for (bool sequential : {false, true}) {
            Pipe device(bytes, sequential);
            Source buffered(bytes);
            QIODevice *d = sequential ? static_cast<QIODevice *>(&device) : &buffered.buffer;
            // Both short inputs are 7 bytes long and are read as UTF-16: 5 units need 10 bytes and
            // 3 units need 6, with 3 left each time. The long run is read as 8-bit text.
            const bool unicode = bytes.size() == 7;
            try {
                readStrFromStream(d, unicode);
                ADD_FAILURE() << bytes.size() << " was accepted";
            } catch (const KVNException &e) {
                // The four bytes of the prefix are already consumed and do not count as left, so
                // the expected numbers are 3 and 70000.
                EXPECT_TRUE(e.message().contains(QStringLiteral(" %1 bytes left").arg(bytes.size() - 4)))
                    << e.message().toStdString();
            }
        }
    }
    for (const char *hex : {"FFFFFFFF 41", "00000080"}) {
        Source negative(ktest::hex(hex));
        EXPECT_THROW(readByteArrayFromStream(&negative.buffer), KVNException) << hex;
        Source prefixed(ktest::hex(hex));
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        EXPECT_THROW(copyLengthPrefixedData(&prefixed.buffer, &sink), KVNException) << hex;
    }
    Source longPrefix(ktest::hex("05000000 6162"));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    EXPECT_THROW(copyLengthPrefixedData(&longPrefix.buffer, &sink), KVNException);
    // The length is checked before the first piece is copied, so the two bytes that were there did
    // not reach the target.
    EXPECT_EQ(sink.size(), 0);

    QString kept = "old";
    Source s(ktest::hex("FFFFFF7F 6162"));
    EXPECT_THROW(readStrFromStream(&s.buffer, kept, false), KVNException);
    // A failed read leaves the caller's string as it was.
    EXPECT_EQ(kept, "old");

    // The random-access pipe reports a size of 0. A reader that took this for the number of bytes
    // left would refuse texts that are there in full.
    for (bool sequential : {true, false}) {
        Pipe fits(ktest::hex("03000000 616263 02000000 78007900"), sequential);
        EXPECT_EQ(readStrFromStream(&fits, false), "abc");
        EXPECT_EQ(readStrFromStream(&fits, true), "xy");
    }
}

TEST(BinaryIO, WritesThatFailOrCannotBeFormedRaise)
{
    // A buffer opened for reading refuses each write, which the writers must turn into an
    // exception and not pass over.
    QByteArray storage;
    QBuffer readOnly(&storage);
    readOnly.open(QIODevice::ReadOnly);
    const std::function<void(QIODevice *)> writers[] = {
        [](QIODevice *d) { writeIntToStream(d, 1); },
        [](QIODevice *d) { writeStrToStream(d, "abc", true); },
        [](QIODevice *d) { writeByteArrayToStream(d, "x"); },
        [](QIODevice *d) { writeVariantToStream(d, QVariant(1.5)); },
        [](QIODevice *d) { writeGUIDToStream(d, SampleGUID); },
    };
    for (const auto &w : writers)
        EXPECT_THROW(w(&readOnly), KVNException);

    // These fail because of the value, not the device: a one-byte prefix ends at 255, and neither
    // a date nor an invalid variant has a tag.
    const std::function<void(QIODevice *)> refused[] = {
        [](QIODevice *d) { writeShortStrToStream(d, QString(128, QChar(0x4E2D)), false); }, // 256 GBK bytes
        [](QIODevice *d) { writeShortDataToStream(d, QByteArray(256, 'a').constData(), 256, false); },
        [](QIODevice *d) { writeVariantToStream(d, QVariant(QDate(2020, 1, 1))); },
        [](QIODevice *d) { writeVariantToStream(d, QVariant()); },
    };
    for (const auto &w : refused) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_THROW(w(&out), KVNException);
        // The refusal comes before the first byte, so no lone prefix or tag is left in the output.
        EXPECT_EQ(out.size(), 0);
    }
    // The longest short text that still fits: one prefix byte and 255 characters.
    EXPECT_EQ(written([](QIODevice *d) { writeShortStrToStream(d, QString(255, 'a'), false); }).size(), 256);
}

TEST(BinaryIO, CopyingMovesBoundedPieces)
{
    QByteArray data(9000, 'x');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i);
    Source source(data);
    source.buffer.seek(10);
    PieceRecorder target;
    // A count of -1 copies from the current position to the end: 9000 - 10 = 8990 bytes, in pieces
    // of at most 4000. Another call at the end copies nothing and is no error.
    EXPECT_EQ(copyStreamData(&target, &source.buffer, -1), 8990);
    EXPECT_EQ(target.pieces, (std::vector<qint64>{4000, 4000, 990}));
    EXPECT_EQ(target.data(), data.mid(10));
    EXPECT_EQ(copyStreamData(&target, &source.buffer, -1), 0);

    source.buffer.seek(8995);
    PieceRecorder rest;
    // The order of the arguments differs: copyStreamBytes takes the source first, copyStreamData
    // the target. A count larger than the data is no error either; the copy stops at the end, 9000
    // - 8995 = 5.
    EXPECT_EQ(copyStreamBytes(&source.buffer, &rest, 1 << 30), 5); // far beyond the data
    EXPECT_EQ(rest.data(), data.right(5));

    // The byte FF after the announced three belongs to whatever follows and must not be copied.
    Source prefixed(ktest::hex("03000000 616263 FF"));
    PieceRecorder copied;
    EXPECT_EQ(copyLengthPrefixedData(&prefixed.buffer, &copied), 3);
    EXPECT_EQ(copied.data(), QByteArray("abc"));
    EXPECT_EQ(copied.pieces, std::vector<qint64>{3});
    Source zero(ktest::hex("00000000 61"));
    EXPECT_EQ(copyLengthPrefixedData(&zero.buffer, &copied), 0);
    EXPECT_EQ(zero.buffer.pos(), 4);
}

} // namespace kbinaryio_test

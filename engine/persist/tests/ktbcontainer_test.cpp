/*
 * Checks the enciphered container and the length-prefixed stream blocks at byte level, against
 * images the tests compute themselves. A container is 20 header bytes and then the enciphered zlib
 * image, framed to whole 8-byte blocks; a stream block is an 8-byte length and then its image. The
 * helpers cover both directions: pack and unpack go through the code under test, while zlibImage,
 * encipherRaw and header build the expected bytes or deliberately damaged ones. Damaged input must
 * raise KVNException.
 */
#include "kdescipher.h"
#include "kmemorystream.h"
#include "ktbcontainer.h"
#include "ktbfileforms.h"
#include "ktestsupport.h"
#include "kvnexception.h"
#include "kzlibdevice.h"
#include "text/kgbkcodec.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbcontainer_test {

namespace {

QByteArray zlibImage(const QByteArray &data)
{
    // QBuffer takes a pointer to a mutable array, so the const argument is copied first.
    QByteArray copy = data;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    std::unique_ptr<QIODevice> out(compressStream(&in, false));
    return out->readAll();
}

QByteArray pack(const QByteArray &image)
{
    KBlockMemoryStream source;
    source.write(image);
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadWrite);
    packEncipheredStream(&source, &device);
    return bytes;
}

// Returns the unpacked content; fails the test when the bytes are not taken as a container.
QByteArray unpack(QByteArray bytes)
{
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    QIODevice *plain = nullptr;
    if (!unpackEncipheredStream(&device, plain)) {
        ADD_FAILURE() << "not recognised as a container";
        return QByteArray();
    }
    // Declared after the buffer, so the returned stream is destroyed before the device it may
    // still read from.
    std::unique_ptr<QIODevice> owned(plain);
    return owned->readAll();
}

const quint8 *key()
{
    // Static, because the returned pointer must outlive the call.
    static const QByteArray k = ktbDefaultContainerKey();
    return reinterpret_cast<const quint8 *>(k.constData());
}

// Enciphers the framed plaintext block by block, exactly as given.
QByteArray encipherRaw(const QByteArray &plain)
{
    return tripleDesCryptBuffer(plain.constData(), plain.size(), key(), true);
}

QByteArray header(const QByteArray &filler = "1234567812345678")
{
    // Four mark bytes and sixteen filler bytes make up the 20 that the layout test cuts off before
    // the body.
    return ktest::hex("00 00 00 01") + filler;
}

} // namespace

TEST(KTBContainer, KeyIsTheGbkFormOfTheBuiltInText)
{
    EXPECT_EQ(ktbDefaultContainerKey(), kgbk::encode(QString::fromUtf8("木桥边有三棵松树")));
    EXPECT_EQ(ktbDefaultContainerKey().size(), 16);
    EXPECT_EQ(ktbContainerKey(), ktbDefaultContainerKey());
    // A key of 15 bytes is refused, and the next line checks that the refusal left the key in
    // force unchanged.
    EXPECT_FALSE(setKtbContainerKey(QByteArray(15, 'k')));
    EXPECT_EQ(ktbContainerKey(), ktbDefaultContainerKey());
}

TEST(KTBContainer, LayoutIsHeaderThenFramedCipherOfTheZlibImage)
{
    // Sizes chosen so that the image length covers remainders 0 and non-0.
    QByteArray exact;
    // The fixed seed makes the search below find the same candidate on every run with the same
    // compressor.
    quint32 seed = 12345;
    // Tries pseudo-random contents of 1 to 63 bytes until one has a zlib image whose length is a
    // multiple of 8, the case where the remainder is 0.
    for (int k = 1; k < 64 && exact.isEmpty(); ++k) {
        QByteArray candidate;
        for (int i = 0; i < k; ++i) {
            seed = seed * 1103515245u + 12345u;
            candidate += char(seed >> 24);
        }
        if (zlibImage(candidate).size() % 8 == 0)
            exact = candidate;
    }
    ASSERT_FALSE(exact.isEmpty());
    const QByteArray images[] = {QByteArray(), exact, QByteArray("<?xml version=\"1.0\"?><m/>"),
                                 QByteArray(100000, '\x5A')};
    for (const QByteArray &image : images) {
        const QByteArray z = zlibImage(image);
        const QByteArray bytes = pack(image);
        ASSERT_GE(bytes.size(), 20);
        EXPECT_EQ(bytes.left(20), header());
        const QByteArray body = bytes.mid(20);
        // The frame always adds a last block, even after a whole number of blocks: an image of 13
        // bytes gives 16, and one of 16 gives 24.
        EXPECT_EQ(body.size(), (z.size() / 8 + 1) * 8) << image.size();
        // The last plaintext block holds the remainder, zero padding and the count in byte 7.
        const QByteArray plain = tripleDesCryptBuffer(body.constData(), body.size(), key(), false);
        const int r = z.size() % 8;
        EXPECT_EQ(plain.left(z.size()), z);
        // With r = 5 the image is followed by two zeros and the count 5; with r = 0 by seven zeros
        // and the count 0.
        EXPECT_EQ(plain.mid(z.size()), QByteArray(7 - r, '\0') + char(r));
        EXPECT_EQ(unpack(bytes), image);
    }
}

TEST(KTBContainer, ReaderIgnoresFillerAndPaddingBytes)
{
    const QByteArray image("KTBModel File payload");
    const QByteArray z = zlibImage(image);
    const int r = z.size() % 8;
    // The padding is 0xEE where the writer puts zeros; only the count in the last byte is as
    // written.
    QByteArray plain = z + QByteArray(7 - r, '\xEE') + char(r);
    EXPECT_EQ(unpack(header("ANYTHING-AT-ALL!") + encipherRaw(plain)), image);
}

TEST(KTBContainer, DamagedBodiesRaise)
{
    const QByteArray z = zlibImage("some model data");
    const int r = z.size() % 8;
    const QByteArray good = z + QByteArray(7 - r, '\0') + char(r);
    QByteArray badCount = good;
    // The count byte takes one place of the last block, so at most 7 bytes of the image can stand
    // before it.
    badCount[badCount.size() - 1] = char(9);
    const QByteArray enciphered = encipherRaw(good);
    // The "not zlib" body is correctly framed, seven bytes and the count 7, so it is the inflating
    // that has to fail.
    const struct {
        const char *name;
        QByteArray body;
    } cases[] = {
        {"count above 7", encipherRaw(badCount)},
        {"empty body", QByteArray()},
        {"short last block", enciphered.left(enciphered.size() - 3)},
        {"wrong key", QByteArray(enciphered.size(), '\x11')},
        {"not zlib", encipherRaw(QByteArray("notzlib") + char(7))},
    };
    for (const auto &c : cases) {
        QByteArray bytes = header() + c.body;
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        QIODevice *plain = nullptr;
        EXPECT_THROW(unpackEncipheredStream(&device, plain), KVNException) << c.name;
        // The out parameter must stay null on a throw, so the caller has nothing to delete.
        EXPECT_EQ(plain, nullptr) << c.name;
    }
}

TEST(KTBContainer, StreamBlocksRoundTripAndLeaveTheDeviceBehindThem)
{
    for (bool encipher : {false, true}) {
        QByteArray bytes;
        QBuffer device(&bytes);
        device.open(QIODevice::ReadWrite);
        const QByteArray contents[] = {QByteArray(), QByteArray("schema"),
                                       QByteArray(50000, '\x01')};
        for (const QByteArray &content : contents) {
            KBlockMemoryStream source;
            source.write(content);
            writeStreamBlock(&source, &device, encipher);
            // Writing a block also empties its source.
            EXPECT_EQ(source.size(), 0);
        }
        // A marker behind the last block: reading it at the end shows that no block read took
        // bytes beyond its own.
        device.write("T");
        device.seek(0);
        for (const QByteArray &content : contents) {
            std::unique_ptr<QIODevice> block(readStreamBlock(&device, encipher));
            EXPECT_EQ(block->pos(), 0);
            EXPECT_EQ(block->readAll(), content) << encipher;
        }
        EXPECT_EQ(device.read(1), QByteArray("T"));
    }
}

TEST(KTBContainer, EmptyPlainBlockIsLengthAndZlibImageOfNothing)
{
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadWrite);
    KBlockMemoryStream source;
    writeStreamBlock(&source, &device, false);
    const QByteArray z = zlibImage(QByteArray());
    QByteArray length(8, '\0');
    // The length is stored low byte first, and this image is short enough for one byte to hold it.
    length[0] = char(z.size());
    EXPECT_EQ(bytes, length + z);
}

TEST(KTBContainer, BadBlockLengthsRaiseBeforeReading)
{
    const QByteArray z = zlibImage("abc");
    // "Beyond the end" is 2 to the power 62, low byte first. In the last two cases the length
    // matches the bytes that follow, so their content has to raise.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"negative", ktest::hex("FF FF FF FF FF FF FF FF") + z},
        {"beyond the end", ktest::hex("00 00 00 00 00 00 00 40") + z},
        {"one byte short", QByteArray(1, char(z.size() + 1)) + QByteArray(7, '\0') + z},
        {"short length field", ktest::hex("05 00 00")},
        {"not zlib", ktest::hex("03 00 00 00 00 00 00 00 61 62 63")},
        {"plain read as enciphered", QByteArray(1, char(z.size())) + QByteArray(7, '\0') + z},
    };
    for (const auto &c : cases) {
        QByteArray bytes = c.bytes;
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        const bool encipher = QByteArray(c.name) == "plain read as enciphered";
        // The unique_ptr frees the stream if the call returns one instead of raising.
        EXPECT_THROW(std::unique_ptr<QIODevice>(readStreamBlock(&device, encipher)), KVNException)
            << c.name;
    }
}

} // namespace ktbcontainer_test

/*
 * Exercises the ZIP stream cipher through the bare engines, which work on the caller's bytes, and
 * through the streams laid over a QBuffer. Plain bytes go into an encrypting stream, which puts a
 * 12-byte header in front of them; the result goes to a decrypting stream or engine, which has to
 * accept that header before it decodes. Password and check value must agree on both sides, though
 * of the check value only the top byte counts. The last test takes these steps out of order and
 * expects the exact error messages.
 */
#include "zip/vastozipenc.h"

#include "vasto/vastoerror.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace vastozipenc_test {

namespace {

// Repeatable bytes 3, 10, 17 and so on. As 7 is odd, the pattern runs through all 256 values
// before it repeats, and two calls with one size give equal arrays.
QByteArray sample(int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char((i * 7 + 3) & 0xFF));
    return bytes;
}

QByteArray encipher(const QByteArray &plain, const QByteArray &password, quint32 check)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    TZipEncryptStream stream(&buffer, password, check);
    EXPECT_EQ(stream.write(plain), plain.size());
    return out;
}

// An action that raises nothing gives a null string, so a comparison with a real message fails in
// that case too.
QString raisedMessage(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EVastoError &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST(ExtractorZipCipher, EncipherThenDecipherRestoresTheData)
{
    const QByteArray plain = sample(5000);
    const QByteArray copy = plain;
    const QByteArray cipher = encipher(plain, "pass word", 0xCAFE1234);
    EXPECT_EQ(plain, copy);
    ASSERT_EQ(cipher.size(), plain.size() + 12);
    EXPECT_NE(cipher.mid(12), plain);

    QBuffer in;
    in.setData(cipher);
    in.open(QIODevice::ReadOnly);
    TZipDecryptStream stream(&in, "pass word", 0xCAFE1234);
    ASSERT_TRUE(stream.VerifyHeader());
    EXPECT_EQ(stream.read(plain.size()), plain);
}

TEST(ExtractorZipCipher, HeaderChecksOnlyTheTopByteOfTheCheckValue)
{
    const QByteArray cipher = encipher(sample(100), "secret", 0x12345678);
    const struct {
        quint32 check;
        bool verifies;
    } cases[] = {{0x12345678, true}, {0x12AB5678, true}, {0x12340000, true}, {0x13345678, false}};
    // 0x12AB5678 and 0x12340000 still begin with 0x12, while 0x13345678 does not. A new engine for
    // each case keeps the keys of one check out of the next.
    for (const auto &c : cases) {
        TZipDecryptEngine engine;
        EXPECT_EQ(engine.VerifyHeader(cipher.constData(), "secret", c.check), c.verifies) << std::hex << c.check;
    }
    // A wrong password fails the check nearly always; a failed check puts the stream back.
    int accepted = 0;
    // One byte of check lets a wrong password through about once in 256 times, so 64 tries give
    // 0.25 acceptances on average; the limit below leaves room for chance.
    for (int i = 0; i < 64; ++i) {
        QBuffer in;
        in.setData(cipher);
        in.open(QIODevice::ReadOnly);
        TZipDecryptStream stream(&in, "wrong" + QByteArray::number(i), 0x12345678);
        if (stream.VerifyHeader())
            ++accepted;
        else
            EXPECT_EQ(in.pos(), 0);
    }
    EXPECT_LE(accepted, 4);
}

TEST(ExtractorZipCipher, SplitWritesEncipherLikeOneWrite)
{
    TZipEncryptEngine whole;
    char header[12];
    whole.CreateHeader("k", 0x01020304, header);
    // Copied after CreateHeader, so both engines start from the same keys. The keys move on with
    // each byte, so pieces of 3 and 5 bytes must leave them where one piece of 8 does.
    TZipEncryptEngine pieces = whole;
    QByteArray once = sample(8), split = sample(8);
    whole.EncodeBuffer(once.data(), 8);
    pieces.EncodeBuffer(split.data(), 3);
    pieces.EncodeBuffer(split.data() + 3, 5);
    EXPECT_EQ(once, split);

    // Through the streams: 3 + 5 bytes in, 8 bytes out in one read.
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    {
        TZipEncryptStream stream(&buffer, "k", 0x01020304);
        stream.write(sample(8).left(3));
        stream.write(sample(8).mid(3));
    }
    QBuffer in;
    in.setData(out);
    in.open(QIODevice::ReadOnly);
    TZipDecryptStream reader(&in, "k", 0x01020304);
    ASSERT_TRUE(reader.VerifyHeader());
    EXPECT_EQ(reader.read(8), sample(8));
}

TEST(ExtractorZipCipher, WrongCallingOrderRaisesItsAssertion)
{
    char header[12] = {};
    char data[4] = {};
    QBuffer empty;
    empty.open(QIODevice::ReadWrite);
    const struct {
        std::function<void()> action;
        const char *message;
    } cases[] = {
        {[&] { TZipDecryptEngine().VerifyHeader(header, QByteArray(), 0); },
         "TZipDecryptEngine.VerifyHeader: need a passphrase"},
        {[&] { TZipDecryptEngine().Decode(data, 4); },
         "TZipDecryptEngine.Decode: must successfully call VerifyHeader first"},
        {[&] { TZipEncryptEngine().CreateHeader(QByteArray(), 0, header); },
         "TZipEncryptEngine.CreateHeader: need a passphrase"},
        {[&] { TZipEncryptEngine().EncodeBuffer(data, 4); },
         "TZipEncryptEngine.EncodeBuffer: must call CreateHeader first"},
        {[&] {
             TZipDecryptStream s(&empty, "p", 0);
             s.read(data, 4);
         },
         "TZipDecryptStream.Read: the stream header has not been verified"},
        {[&] {
             TZipDecryptStream s(&empty, "p", 0);
             s.write(data, 4);
         },
         "TZipDecryptStream.Write: the stream is Read-only"},
        {[&] {
             TZipEncryptStream s(&empty, "p", 0);
             s.read(data, 4);
         },
         "TZipEncryptStream.Read: the stream is Write-only"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(raisedMessage(c.action), QString::fromUtf8(c.message));
}

} // namespace vastozipenc_test

#include "kdescipher.h"
#include "kvnexception.h"
#include "ktestsupport.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kdescipher_test {

namespace {

const quint8 *keyBytes(const QByteArray &key)
{
    return reinterpret_cast<const quint8 *>(key.constData());
}

QByteArray sample(int n)
{
    QByteArray out(n, 0);
    for (int i = 0; i < n; ++i)
        out[i] = char((i * 37 + 11) & 0xFF);
    return out;
}

const QByteArray kKey16 = ktest::hex("0123456789ABCDEF FEDCBA9876543210");

QByteArray streamCrypt(const QByteArray &input, const QByteArray &key, bool encipher,
                       qint64 start = 0, qint64 *last = nullptr)
{
    QByteArray in = input, out;
    QBuffer src(&in), dst(&out);
    src.open(QIODevice::ReadOnly);
    dst.open(QIODevice::WriteOnly);
    src.seek(start);
    const qint64 r = key.size() == 16 ? tripleDesCryptStream(&src, &dst, keyBytes(key), encipher)
                                      : desCryptStream(&src, &dst, keyBytes(key), encipher);
    if (last)
        *last = r;
    return out;
}

} // namespace

TEST(DesBlock, PublishedVectorsBothWays)
{
    struct Case { const char *key, *plain, *cipher; };
    const Case cases[] = {
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
        {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
        {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
        // Parity bits are ignored: the first key with every low bit flipped.
        {"123556789ABDDEF0", "0123456789ABCDEF", "85E813540F0AB405"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const QByteArray key = ktest::hex(c.key);
        KDesKeySchedule enc, dec;
        desSetKey(keyBytes(key), enc, true);
        desSetKey(keyBytes(key), dec, false);
        QByteArray block = ktest::hex(c.plain);
        desCryptBlock(enc, reinterpret_cast<quint8 *>(block.data()));
        EXPECT_EQ(block.toHex().toUpper(), QByteArray(c.cipher));
        desCryptBlock(dec, reinterpret_cast<quint8 *>(block.data()));
        EXPECT_EQ(block, ktest::hex(c.plain));
    }
}

TEST(DesBlock, PermutationsAreInverseAndLoadIsBigEndian)
{
    quint32 l, r;
    const QByteArray bytes = ktest::hex("0123456789ABCDEF");
    desLoadBlock(reinterpret_cast<const quint8 *>(bytes.constData()), l, r);
    EXPECT_EQ(l, 0x01234567u);
    EXPECT_EQ(r, 0x89ABCDEFu);
    desInitialPermutation(l, r);
    EXPECT_EQ(l, 0xCC00CCFFu); // L0 of the classic worked example
    EXPECT_EQ(r, 0xF0AAF0AAu);
    desFinalPermutation(l, r);
    quint8 back[8];
    desStoreBlock(l, r, back);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(back), 8), bytes);
}

TEST(TripleDes, EqualHalvesMatchSingleDes)
{
    const QByteArray k1 = ktest::hex("133457799BBCDFF1");
    const QByteArray data = sample(29);
    EXPECT_EQ(tripleDesCryptData(data.constData(), data.size(), keyBytes(k1 + k1), true),
              desCryptData(data.constData(), data.size(), keyBytes(k1), true));
}

TEST(TripleDes, FramingOfTheLastBlock)
{
    struct Case { int n; int outSize; };
    const Case cases[] = {{0, 8}, {1, 8}, {7, 8}, {8, 16}, {13, 16}, {16, 24}, {100, 104}};
    KTripleDesKeySchedule dec;
    tripleDesSetKey(keyBytes(kKey16), dec, false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        const QByteArray plain = sample(c.n);
        const QByteArray cipher = tripleDesCryptData(plain.constData(), c.n, keyBytes(kKey16), true);
        ASSERT_EQ(cipher.size(), c.outSize);
        // The raw last block: the remaining bytes, zeros up to byte 6, then the count.
        QByteArray last = cipher.right(8);
        tripleDesCryptBlock(dec, reinterpret_cast<quint8 *>(last.data()));
        const int r = c.n % 8;
        EXPECT_EQ(last, plain.right(r) + QByteArray(7 - r, '\0') + char(r));
        EXPECT_EQ(tripleDesCryptData(cipher.constData(), cipher.size(), keyBytes(kKey16), false),
                  plain);
    }
}

TEST(TripleDes, StreamStartsAtThePositionAndReportsItsLastWrite)
{
    const QByteArray data = sample(100);
    qint64 last = 0;
    const QByteArray cipher = streamCrypt(data, kKey16, true, 20, &last);
    EXPECT_EQ(cipher.size(), 88);
    EXPECT_EQ(last, 8);
    EXPECT_EQ(streamCrypt(cipher, kKey16, false, 0, &last), data.mid(20));
    EXPECT_EQ(last, 0); // 80 bytes: the last block holds no data

    const QByteArray thirteen = streamCrypt(sample(13), kKey16, true);
    EXPECT_EQ(streamCrypt(thirteen, kKey16, false, 0, &last), sample(13));
    EXPECT_EQ(last, 5);
    // Single DES also starts at the position rather than at 0.
    const QByteArray k1 = kKey16.left(8);
    EXPECT_EQ(streamCrypt(streamCrypt(data, k1, true, 20), k1, false), data.mid(20));
}

TEST(TripleDes, BadCipherTextRaises)
{
    const QByteArray good = streamCrypt(sample(13), kKey16, true);
    // A last block whose count byte is 8 cannot come from the framing.
    const QByteArray countEight = ktest::hex("0102030405060708");
    const QByteArray badCount =
        good.left(8) + tripleDesCryptBuffer(countEight.constData(), 8, keyBytes(kKey16), true);
    struct Case { const char *name; QByteArray input; QByteArray key; bool emptyMessage; };
    const Case cases[] = {
        {"empty", QByteArray(), kKey16, true},
        {"seven bytes", good.left(7), kKey16, true},
        {"count above 7", badCount, kKey16, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            streamCrypt(c.input, c.key, false);
            FAIL() << "no exception";
        } catch (const KVNException &e) {
            EXPECT_EQ(e.code(), -1);
            EXPECT_EQ(e.message().isEmpty(), c.emptyMessage);
        }
    }
    // Bytes after the last whole block are not read.
    EXPECT_EQ(streamCrypt(good + "xyz", kKey16, false), sample(13));
}

TEST(TripleDes, FailedWriteRaises)
{
    QByteArray in = sample(40), out;
    QBuffer src(&in), dst(&out);
    src.open(QIODevice::ReadOnly);
    dst.open(QIODevice::ReadOnly);
    EXPECT_THROW(tripleDesCryptStream(&src, &dst, keyBytes(kKey16), true), KVNException);
}

TEST(DesBuffer, WholeBlocksOnlyAndInPlaceTail)
{
    const QByteArray key = kKey16.left(8);
    EXPECT_TRUE(desCryptBuffer(nullptr, 8, keyBytes(key), true).isNull());
    EXPECT_TRUE(tripleDesCryptBuffer("abc", 0, keyBytes(kKey16), true).isNull());

    const QByteArray data = sample(13);
    const QByteArray enc = desCryptBuffer(data.constData(), 13, keyBytes(key), true);
    EXPECT_EQ(enc.size(), 13);
    EXPECT_EQ(enc.right(5), data.right(5));
    EXPECT_EQ(enc.left(8), desCryptData(data.constData(), 8, keyBytes(key), true).left(8));
    EXPECT_EQ(desCryptBuffer(enc.constData(), 13, keyBytes(key), false), data);

    for (int n : {5, 8, 13, 21}) {
        SCOPED_TRACE(n);
        QByteArray buf = sample(n);
        desCryptBufferInPlace(buf.data(), n, keyBytes(key), true);
        EXPECT_EQ(buf.size(), n);
        if (n < 8)
            EXPECT_EQ(buf, sample(n));
        else
            EXPECT_NE(buf.right(1), sample(n).right(1)); // the ragged tail is covered too
        desCryptBufferInPlace(buf.data(), n, keyBytes(key), false);
        EXPECT_EQ(buf, sample(n));
    }
}

TEST(TripleDes, AgreesWithOpenSsl)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl not installed";
    const QByteArray plain = sample(45);
    const QByteArray framed = plain + QByteArray(2, '\0') + char(5);
    const QStringList base = {"enc", "-des-ede-ecb", "-nopad", "-K", QString::fromLatin1(kKey16.toHex())};
    QByteArray out;
    for (const QStringList &extra : {QStringList(), QStringList{"-provider", "legacy", "-provider", "default"}}) {
        QProcess p;
        p.start(openssl, base + extra);
        p.write(framed);
        p.closeWriteChannel();
        p.waitForFinished(-1);
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
            out = p.readAllStandardOutput();
            break;
        }
    }
    if (out.isEmpty())
        GTEST_SKIP() << "openssl offers no two-key triple DES";
    EXPECT_EQ(tripleDesCryptData(plain.constData(), plain.size(), keyBytes(kKey16), true).toHex(),
              out.toHex());
}

} // namespace kdescipher_test

// Digests against the published vectors and against OpenSSL on random buffers.
#include "shared/kqshash.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <random>

namespace kqshash_test {

QByteArray Md5(const QByteArray &bytes)
{
    quint8 d[16];
    Md5OfBuffer(d, bytes.constData(), bytes.size());
    return QByteArray(reinterpret_cast<const char *>(d), 16).toHex();
}

QByteArray StreamDigest(const QByteArray &bytes, qint64 at, bool sha1)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(at);
    quint8 d[20];
    if (sha1)
        Sha1OfStream(d, &buffer);
    else
        Md5OfStream(d, &buffer);
    EXPECT_TRUE(buffer.atEnd());
    return QByteArray(reinterpret_cast<const char *>(d), sha1 ? 20 : 16).toHex();
}

QByteArray OpenSsl(const QByteArray &bytes, const EVP_MD *md)
{
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.constData(), size_t(bytes.size()), d, &n, md, nullptr);
    return QByteArray(reinterpret_cast<const char *>(d), int(n)).toHex();
}

TEST(PluginSharedDigests, PublishedVectors)
{
    const QByteArray million(1000000, 'a');
    const struct {
        QByteArray message;
        const char *md5;
        const char *sha1;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
        {million, "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Md5(c.message), QByteArray(c.md5)) << c.message.left(20).constData();
        EXPECT_EQ(StreamDigest(c.message, 0, false), QByteArray(c.md5));
        EXPECT_EQ(StreamDigest(c.message, 0, true), QByteArray(c.sha1)) << c.message.left(20).constData();
    }
}

TEST(PluginSharedDigests, StreamsAreReadFromTheirPositionToTheEnd)
{
    // At its end: the empty message.
    EXPECT_EQ(StreamDigest("abc", 3, true), QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    EXPECT_EQ(StreamDigest("xabc", 1, false), Md5("abc"));
    // Exactly one full piece, then an empty read.
    QByteArray piece(1024, '\0');
    for (int i = 0; i < piece.size(); ++i)
        piece[i] = char(i * 7);
    EXPECT_EQ(StreamDigest(piece, 0, false), Md5(piece));
}

TEST(PluginSharedDigests, RandomBuffersMatchOpenSslWithAndWithoutShaInstructions)
{
    std::mt19937 random(118);
    for (const bool instructions : {true, false}) {
        KQSHashDetail::SetSha1Instructions(instructions);
        for (int length : {1, 55, 56, 63, 64, 65, 119, 120, 1023, 1024, 1025, 4097, 70000}) {
            QByteArray bytes(length, '\0');
            for (char &c : bytes)
                c = char(random());
            EXPECT_EQ(Md5(bytes), OpenSsl(bytes, EVP_md5())) << length;
            EXPECT_EQ(StreamDigest(bytes, 0, true), OpenSsl(bytes, EVP_sha1())) << length << " " << instructions;
        }
    }
    KQSHashDetail::SetSha1Instructions(true);
}

} // namespace kqshash_test

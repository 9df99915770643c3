/*
 * Checks the CRC-32 functions against known values and zlib, and the traditional ZIP cipher
 * against itself and against an archive made by the zip program. Encrypted data is a 12-byte
 * header followed by as many bytes as the plain text has. A reader must pass checkHeader before it
 * may read, since the header both tests the password and brings the cipher to the state the data
 * needs. The header check compares a single byte, so the tests allow for a wrong password passing
 * now and then.
 */
#include "kzipcrypt.h"
#include "ktestsupport.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kzipcrypt_test {

namespace {

// Repeatable data: 131 is odd, so any 256 successive bytes contain each value once. It starts 7,
// 138, 13, the last being 269 cut to eight bits.
QByteArray sample(int n)
{
    QByteArray out(n, 0);
    for (int i = 0; i < n; ++i)
        out[i] = char((i * 131 + 7) & 0xFF);
    return out;
}

// Returns header and cipher text together. The buffer writes straight into out, so the array is
// complete as soon as write returns.
QByteArray encrypt(const QByteArray &plain, quint32 check, const QString &password)
{
    QByteArray out;
    QBuffer device(&out);
    device.open(QIODevice::ReadWrite);
    KVNZipEncryptStream stream(&device, check, password);
    EXPECT_EQ(stream.write(plain), plain.size());
    return out;
}

} // namespace

TEST(ZipCrc, KnownValues)
{
    EXPECT_EQ(crc32(QByteArray("123456789")), 0xCBF43926u);
    EXPECT_EQ(crc32(QByteArray()), 0u);
    EXPECT_EQ(crc32(QByteArray("a")), 0xE8B7BE43u);
    EXPECT_EQ(crc32Update(0, 0), 0u);

    QByteArray big = sample(100000);
    QBuffer device(&big);
    device.open(QIODevice::ReadOnly);
    device.seek(500); // the whole device counts
    // The sum starts at the beginning in spite of the seek, and the next line gets the same result
    // although this call has read the device to its end.
    EXPECT_EQ(crc32OfStream(&device), crc32(big));
    // The :: picks zlib's function; the unqualified name with a byte array is the one under test.
    EXPECT_EQ(crc32OfStream(&device), quint32(::crc32(0, reinterpret_cast<const Bytef *>(big.constData()), uInt(big.size()))));
}

TEST(ZipCrypt, RoundTripThroughStreams)
{
    // The cases include an empty password, one outside ASCII and the extreme check values 0 and
    // 0xFFFFFFFF.
    const struct { QString password; int size; quint32 check; } cases[] = {
        {"secret", 1000, 0x12345678u},
        {"", 1, 0u},
        {QString::fromUtf8("密码"), 70000, 0xFFFFFFFFu},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray plain = sample(c.size);
        QByteArray stored = encrypt(plain, c.check, c.password);
        ASSERT_EQ(stored.size(), 12 + c.size);
        // A single enciphered byte equals its plain byte once in 256 headers.
        if (c.size > 16)
            EXPECT_NE(stored.mid(12), plain);

        QBuffer device(&stored);
        device.open(QIODevice::ReadOnly);
        KVNZipDecryptStream stream(&device, c.check, c.password);
        ASSERT_TRUE(stream.checkHeader());
        // The stream counts positions like the device beneath it, header included, so data begins
        // at 12 and not at 0.
        EXPECT_EQ(device.pos(), 12);
        EXPECT_EQ(stream.pos(), 12);
        EXPECT_EQ(stream.size(), stored.size());
        // Pieces of odd sizes keep the cipher in step.
        QByteArray back;
        // The cipher state depends on the bytes already handled, so a state lost between two reads
        // would garble the rest. Of the 70000 bytes, 90 reads take 777 each and the last takes 70.
        while (!stream.atEnd())
            back += stream.read(777);
        EXPECT_EQ(back, plain);
    }
}

TEST(ZipCrypt, WrongPasswordIsRejectedAndDeviceRestored)
{
    QByteArray stored = encrypt(sample(50), 0xA1B2C3D4u, "right");
    QBuffer device(&stored);
    device.open(QIODevice::ReadOnly);
    int accepted = 0;
    for (int i = 0; i < 256; ++i) {
        KVNZipDecryptStream stream(&device, 0xA1B2C3D4u, QStringLiteral("wrong%1").arg(i));
        if (stream.checkHeader()) {
            ++accepted;
            // A wrong password that passes by chance has consumed the header, so the device is put
            // back by hand for the next round. After a refusal checkHeader must have done that
            // itself.
            device.seek(0);
        }
        EXPECT_EQ(device.pos(), 0);
    }
    EXPECT_LE(accepted, 8); // one byte is compared: about one in 256 passes
    // The password is right and only the highest byte of the check differs, 00 instead of A1,
    // which shows that this is the byte compared.
    KVNZipDecryptStream otherCheck(&device, 0x00B2C3D4u, "right");
    EXPECT_FALSE(otherCheck.checkHeader());

    // A header cut short is refused and the device put back.
    QByteArray shortData = stored.left(7);
    QBuffer shortDevice(&shortData);
    shortDevice.open(QIODevice::ReadOnly);
    KVNZipDecryptStream cut(&shortDevice, 0xA1B2C3D4u, "right");
    EXPECT_FALSE(cut.checkHeader());
    EXPECT_EQ(shortDevice.pos(), 0);
}

TEST(ZipCrypt, ReadBeforeHeaderIsRefusedAndEmptyWriteWritesNothing)
{
    QByteArray stored = encrypt(sample(20), 1, "pw");
    QBuffer device(&stored);
    device.open(QIODevice::ReadOnly);
    KVNZipDecryptStream stream(&device, 1, "pw");
    char buf[8];
    // Reading ahead of checkHeader gives the error value and must not move the device, so that the
    // header can still be checked afterwards.
    EXPECT_EQ(stream.read(buf, 8), -1);
    EXPECT_EQ(device.pos(), 0);

    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    KVNZipEncryptStream enc(&target, 1, "pw");
    EXPECT_EQ(enc.write("", 0), 0);
    // Only the header is there; writing no bytes succeeds and adds nothing.
    EXPECT_EQ(out.size(), 12);
}

TEST(ZipCrypt, EngineHeaderAcceptsItsOwnCheck)
{
    for (quint32 check : {0u, 0x01000000u, 0xDEADBEEFu}) {
        // Repeated because one passing header proves little when a single byte is compared.
        for (int round = 0; round < 20; ++round) {
            KVNZipEncryptEngine enc;
            char header[12];
            enc.makeHeader(header, "pw", check);
            EXPECT_TRUE(enc.ready);
            KVNZipDecryptEngine dec;
            EXPECT_TRUE(dec.checkHeader(header, "pw", check));
            EXPECT_TRUE(dec.ready);
            // Both engines are now positioned for the data.
            EXPECT_EQ(dec.decryptByte(enc.encryptByte(0x5A)), 0x5A);
        }
    }
}

TEST(ZipCrypt, DecryptsArchiveMadeByZip)
{
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (zip.isEmpty())
        GTEST_SKIP() << "zip not installed";
    const QString dir = ktest::tempDir();
    const QByteArray plain = QByteArray("The quick brown fox jumps over the lazy dog.\n").repeated(40);
    QFile member(dir + "/member.txt");
    ASSERT_TRUE(member.open(QIODevice::WriteOnly));
    member.write(plain);
    member.close();

    for (const char *level : {"-0", "-9"}) {
        SCOPED_TRACE(level);
        const QString archive = dir + "/a" + level + ".zip";
        // zip adds to an archive that already exists, so a leftover file would change what is
        // being read.
        QFile::remove(archive);
        QProcess p;
        p.setWorkingDirectory(dir);
        p.start(zip, {"-q", level, "-P", "s3cret", archive, "member.txt"});
        ASSERT_TRUE(p.waitForFinished(-1));
        ASSERT_EQ(p.exitCode(), 0);

        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The fixed part of a local file header has 30 bytes, with its numbers in little-endian
        // order; the name and the extra field follow it.
        const QByteArray head = file.read(30);
        ASSERT_EQ(qFromLittleEndian<quint32>(head.constData()), 0x04034b50u);
        const quint16 flags = qFromLittleEndian<quint16>(head.constData() + 6);
        const quint16 method = qFromLittleEndian<quint16>(head.constData() + 8);
        const quint16 time = qFromLittleEndian<quint16>(head.constData() + 10);
        const quint32 crc = qFromLittleEndian<quint32>(head.constData() + 14);
        const quint32 packed = qFromLittleEndian<quint32>(head.constData() + 18);
        const int nameLen = qFromLittleEndian<quint16>(head.constData() + 26);
        const int extraLen = qFromLittleEndian<quint16>(head.constData() + 28);
        // Bit 0 marks the member as encrypted.
        ASSERT_TRUE(flags & 1);
        EXPECT_EQ(crc, crc32(plain));
        // The comma makes the seek happen before the read. The name member.txt takes 10 bytes, so
        // the data starts at 40 plus the extra field. The packed size includes the 12 bytes of the
        // cipher header.
        QByteArray data = (file.seek(30 + nameLen + extraLen), file.read(packed));

        // Streamed members check against the time instead of the CRC.
        const quint32 check = (flags & 8) ? quint32(time) << 16 : crc;
        QBuffer device(&data);
        device.open(QIODevice::ReadOnly);
        KVNZipDecryptStream stream(&device, check, "s3cret");
        ASSERT_TRUE(stream.checkHeader());
        QByteArray body = stream.readAll();
        // Method 8 is deflate, applied before encryption, so the decrypted bytes still have to be
        // inflated. A stored member is plain text already.
        if (method == 8) {
            QByteArray out(plain.size(), 0);
            z_stream zs{};
            // Negative window bits select raw deflate data, as ZIP members have no zlib header or
            // trailer.
            inflateInit2(&zs, -15);
            zs.next_in = reinterpret_cast<Bytef *>(body.data());
            zs.avail_in = uInt(body.size());
            zs.next_out = reinterpret_cast<Bytef *>(out.data());
            zs.avail_out = uInt(out.size());
            // One call is enough, because the output array has exactly the size of the plain text
            // and the whole input is present.
            EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
            inflateEnd(&zs);
            body = out;
        }
        EXPECT_EQ(body, plain);

        KVNZipDecryptStream wrong(&device, check, "S3cret");
        // readAll has left the device at its end, so it is put back before the header is read
        // again.
        device.seek(0);
        // About one wrong password in 256 passes, so acceptance is no failure here; only a refusal
        // is checked, for putting the device back.
        if (!wrong.checkHeader()) {
            EXPECT_EQ(device.pos(), 0);
        }
    }
}

} // namespace kzipcrypt_test

/*
 * Checks the zip helpers against independent tools and against their own output. An archive
 * written by Python is unpacked here, and one written here is unpacked by the unzip program, so
 * both tools must be installed where the tests run. Further tests cover empty content and a table
 * of broken archives, for which the device must keep its bytes and position.
 */
#include "kvnzip/kvnzip.h"
#include "ktb/ktbexceptions.h"
#include "ktestsupport.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace kvnzip_test {

// Uses EXPECT because the ASSERT macros of googletest return without a value and do not compile in
// a function that returns one. After a failure the output is still handed back, and the caller's
// comparison fails as well.
QByteArray runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(ktest::kEventWaitMs));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return p.readAllStandardOutput();
}

// Goes through the two-device overload with a read-only source and a write-only target, so neither
// device needs more access than that.
QByteArray unzipped(const QByteArray &archive)
{
    QBuffer source;
    source.setData(archive);
    source.open(QIODevice::ReadOnly);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    unZipStream(&source, &target, QString());
    return target.data();
}

TEST(KvnZip, ReadsAnArchiveWrittenByPythonsZipfile)
{
    const QString path = QDir(ktest::tempDir()).filePath("python.zip");
    // The second entry is there to show that reading stops after the first: its text must not
    // appear in the result.
    runTool("python3", {"-c",
                        "import sys, zipfile\n"
                        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                        "    z.writestr('report.xml', '<Report>' + 'x' * 5000 + '</Report>')\n"
                        "    z.writestr('second.txt', 'not read')\n",
                        path});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray archive = file.readAll();
    EXPECT_EQ(unzipped(archive), "<Report>" + QByteArray(5000, 'x') + "</Report>");

    // In place: the buffer ends up holding the entry, position at its start.
    QBuffer buffer;
    buffer.setData(archive);
    buffer.open(QIODevice::ReadWrite);
    // Any place other than the start would do: it makes visible that the signature test restores
    // the position, while unpacking in place moves it to 0.
    buffer.seek(7);
    EXPECT_TRUE(isZipStream(&buffer));
    EXPECT_EQ(buffer.pos(), 7);
    EXPECT_TRUE(unZipStream(&buffer, QString()));
    EXPECT_EQ(buffer.pos(), 0);
    EXPECT_TRUE(buffer.data().startsWith("<Report>"));
    EXPECT_FALSE(isZipStream(&buffer));
}

TEST(KvnZip, WrittenArchiveIsReadByUnzipAndBack)
{
    // Multi-byte characters and three zero bytes at the end would expose a text conversion or a
    // length taken up to the first zero.
    const QByteArray content = QByteArray("表达式 ").repeated(300) + QByteArray(3, '\0');
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(zipStream(&buffer, QString()));
    ASSERT_TRUE(isZipStream(&buffer));
    const QString path = QDir(ktest::tempDir()).filePath("ours.zip");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(buffer.data());
    // Flushes the archive to disk before the other program opens it.
    file.close();
    // With -p, unzip writes the bare content to standard output without messages, so it can be
    // compared byte for byte.
    EXPECT_EQ(runTool("unzip", {"-p", path}), content);
    EXPECT_EQ(unzipped(buffer.data()), content);
}

TEST(KvnZip, EmptyEntryIsNotAnError)
{
    QBuffer empty;
    empty.open(QIODevice::ReadWrite);
    // The archive of empty content is itself not empty: it carries headers, so the signature is
    // found before unpacking brings the buffer back to nothing.
    ASSERT_TRUE(zipStream(&empty, QString()));
    EXPECT_TRUE(isZipStream(&empty));
    EXPECT_TRUE(unZipStream(&empty, QString()));
    EXPECT_TRUE(empty.data().isEmpty());
}

TEST(KvnZip, BadArchivesRaiseAndLeaveTheDeviceAlone)
{
    QBuffer good;
    good.setData(QByteArray("payload ").repeated(100));
    good.open(QIODevice::ReadWrite);
    zipStream(&good, QString());
    const QByteArray archive = good.data();
    // The entry's check sum as the central directory records it.
    QByteArray badCrc = archive;
    // Finds the entry's header in the central directory; its check sum starts 16 bytes in. The
    // assertion below keeps a failed search, which gives -1, from being used as an index.
    const int central = badCrc.indexOf("PK\x01\x02");
    ASSERT_GT(central, 0);
    // An exclusive or with a value other than zero changes the byte whatever it was, so the sum is
    // wrong for certain.
    badCrc[central + 16] = char(badCrc[central + 16] ^ 0x55);

    const QByteArray stored("plain bytes");
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"not a zip", "<Report/>"},
        {"signature only", "PK\x03\x04"},
        {"truncated", archive.left(archive.size() / 2)},
        {"damaged check sum", badCrc},
        {"declared size past the cap",
         ktest::rawZip({{"a", ktest::deflatedZeros(1), quint32(2000u << 20), 8, ktest::zerosCrc(1)}})},
        {"declared size below the content",
         ktest::rawZip({{"a", ktest::deflatedZeros(1), 1000, 8, ktest::zerosCrc(1)}})},
        {"compressed size past the archive", ktest::rawZip({{"a", stored, 11, 0, 0}}).left(40)},
    };
    for (const Case &c : cases) {
        QBuffer device;
        device.setData(c.bytes);
        device.open(QIODevice::ReadWrite);
        // Starts off position 0, so that a rewind left behind by the failed call would show.
        device.seek(1);
        // Raising is not enough: the bytes and the position are compared afterwards, since a
        // caller may go on using the device.
        EXPECT_THROW(unZipStream(&device, QString()), KVNException) << c.name;
        EXPECT_EQ(device.data(), c.bytes) << c.name;
        EXPECT_EQ(device.pos(), 1) << c.name;
    }
}

} // namespace kvnzip_test

#include "kbufferedstream.h"
#include "kmemorystream.h"
#include "ktestsupport.h"
#include "kvnexception.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmemorystream_test {

namespace {
QByteArray pattern(int size, int seed = 0)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

QByteArray readAllFrom(KBlockMemoryStream &s, qint64 from)
{
    s.seek(from);
    return s.read(s.size());
}

QByteArray fileBytes(const QString &name)
{
    QFile f(name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
} // namespace

TEST(BlockMemoryStream, BlocksFollowTheWrittenSize)
{
    struct Case { int bytes; qint64 blocks; } cases[] = {
        {0, 0}, {1, 1}, {3799, 1}, {3800, 2}, {3801, 2}, {7600, 3}, {10000, 3}};
    for (const Case &c : cases) {
        KBlockMemoryStream s;
        EXPECT_EQ(s.write(pattern(c.bytes)), c.bytes);
        EXPECT_EQ(s.size(), c.bytes) << c.bytes;
        EXPECT_EQ(s.blockCount(), c.blocks) << c.bytes;
        EXPECT_EQ(s.pos(), c.bytes);
    }
}

TEST(BlockMemoryStream, ContentSurvivesBlockBoundaries)
{
    KBlockMemoryStream s;
    const QByteArray data = pattern(12345, 3);
    // Odd pieces so writes start and end at every kind of offset, including exactly at a block end.
    for (int at = 0, step = 1; at < data.size(); at += step, step = step * 3 % 4001 + 1)
        s.write(data.mid(at, step));
    s.seek(0);
    s.write(data.left(3800)); // ends exactly at a block end, then continues in the next block
    s.write(data.mid(3800, 5));
    EXPECT_EQ(readAllFrom(s, 0), data);
    struct Range { qint64 from; qint64 length; } ranges[] = {{0, 1}, {3799, 2}, {3800, 3800}, {7599, 4000}, {12340, 100}};
    for (const Range &r : ranges) {
        s.seek(r.from);
        EXPECT_EQ(s.read(r.length), data.mid(int(r.from), int(r.length))) << r.from;
    }
}

TEST(BlockMemoryStream, WritingPastTheEndGrowsAndReadingThereGivesNothing)
{
    KBlockMemoryStream s;
    EXPECT_TRUE(s.seek(5000));
    char buf[8];
    EXPECT_EQ(s.read(buf, 8), 0);
    EXPECT_EQ(s.write("abcd", 4), 4);
    EXPECT_EQ(s.size(), 5004);
    EXPECT_EQ(s.read(buf, 8), 0);
    EXPECT_EQ(readAllFrom(s, 4998), QByteArray("\0\0abcd", 6));
    s.seek(9000);
    EXPECT_EQ(s.read(buf, 8), 0);
}

TEST(BlockMemoryStream, ResetClearAndSetSize)
{
    KBlockMemoryStream s;
    s.write(pattern(8000));
    EXPECT_TRUE(s.reset());
    EXPECT_EQ(s.size(), 0);
    EXPECT_EQ(s.pos(), 0);
    EXPECT_EQ(s.blockCount(), 0);
    EXPECT_TRUE(s.read(10).isEmpty());

    s.write(pattern(200));
    s.seek(100);
    s.clearData();
    EXPECT_EQ(s.size(), 0);
    EXPECT_EQ(s.pos(), 100);
    s.write(pattern(10));
    EXPECT_EQ(s.size(), 110);

    s.setSize(50);
    EXPECT_EQ(s.pos(), 50);
    EXPECT_EQ(s.blockCount(), 1);
    s.setSize(7600);
    EXPECT_EQ(s.size(), 7600);
    EXPECT_EQ(s.blockCount(), 3);
    EXPECT_EQ(s.pos(), 50);

    s.close();
    s.discardData();
    EXPECT_EQ(s.size(), 0);
}

TEST(BlockMemoryStream, OpenModesAndOriginSeeks)
{
    KBlockMemoryStream s(QIODevice::Append);
    EXPECT_TRUE(s.isWritable());
    s.write("0123456789", 10);
    s.close();
    EXPECT_FALSE(s.open(QIODevice::NotOpen));
    EXPECT_FALSE(s.open(QIODevice::Text));
    EXPECT_TRUE(s.open(QIODevice::ReadOnly));
    EXPECT_EQ(s.size(), 10); // opening keeps the data
    s.close();
    s.open(QIODevice::ReadWrite);
    s.discardData(); // refused while open
    EXPECT_EQ(s.size(), 10);

    struct Case { int origin; qint64 offset; qint64 expected; } cases[] = {
        {0, 3, 3}, {1, 2, 5}, {2, -1, 9}, {1, -5, 4}, {7, 100, 4}};
    for (const Case &c : cases) {
        EXPECT_EQ(s.seek(c.offset, c.origin), c.expected) << c.origin;
        EXPECT_EQ(s.pos(), c.expected);
    }
    char ch = 0;
    s.getChar(&ch);
    EXPECT_EQ(ch, '4');
}

TEST(BlockMemoryStream, FilesAreCreatedTruncatedAndLoaded)
{
    const QString name = ktest::tempDir() + "/a/b/c/data.bin";
    {
        KBlockMemoryStream big;
        big.write(pattern(9000));
        big.saveToFile(name); // the folder chain does not exist yet
    }
    EXPECT_EQ(fileBytes(name), pattern(9000));

    KBlockMemoryStream s;
    s.write(pattern(100, 1));
    s.saveToFile(name);
    EXPECT_EQ(fileBytes(name), pattern(100, 1)); // nothing of the longer old file stays

    KBlockMemoryStream loaded;
    loaded.write("xy", 2);
    loaded.loadFromFile(name);
    EXPECT_EQ(readAllFrom(loaded, 0), QByteArray("xy") + pattern(100, 1));
    loaded.loadFromFile(ktest::tempDir() + "/missing.bin");
    EXPECT_EQ(loaded.size(), 102);

    try {
        s.saveToFile(ktest::tempDir() + "/a/b"); // a folder cannot be opened as a file
        FAIL() << "no exception";
    } catch (const KVNException &e) {
        EXPECT_TRUE(e.message().endsWith("\r\n" + ktest::tempDir() + "/a/b"));
        EXPECT_NE(e.code(), 0);
    }
}

// Killed while it saves, the target holds the old file or the new one, whole. The child saves
// 24 MB over and over; it tells through a pipe when it starts (before its first save, then after
// one has completed), and the parent kills it at the first change it then sees in the folder: a
// save that writes the target in place is caught with the target cut, one that writes a new file
// and renames it at the latest when the new file is put in place.
TEST(BlockStreamAtomicSave, AKilledSaveLeavesTheOldFileOrTheNewOneWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UnitConfig.xml"));
    const QByteArray oldBytes = pattern(10000, 1);
    const QByteArray newBytes = pattern(24 * 1024 * 1024, 2);
    for (int savesBefore = 0; savesBefore < 2; ++savesBefore) {
        SCOPED_TRACE(savesBefore);
        {
            KBlockMemoryStream old;
            old.write(oldBytes);
            old.saveToFile(path);
        }
        int signal[2];
        ASSERT_EQ(pipe(signal), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(signal[0]);
            KBlockMemoryStream s;
            s.write(newBytes);
            try {
                for (int i = 0; i < savesBefore; ++i)
                    s.saveToFile(path);
                const char go = 'g';
                if (write(signal[1], &go, 1) != 1)
                    _exit(2);
                for (;;)
                    s.saveToFile(path);
            } catch (...) {
            }
            _exit(1);
        }
        close(signal[1]);
        char heard = 0;
        const bool started = read(signal[0], &heard, 1) == 1;
        const int watch = inotify_init1(IN_CLOEXEC);
        const bool watching = watch >= 0 && inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(),
                                                              IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE) >= 0;
        alignas(inotify_event) char events[4096];
        const bool changed = started && watching && read(watch, events, sizeof events) > 0;
        kill(child, SIGKILL);
        if (watch >= 0)
            close(watch);
        close(signal[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(started);
        ASSERT_TRUE(changed);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped saving by itself";
        const QByteArray left = fileBytes(path);
        EXPECT_TRUE(left == oldBytes || left == newBytes) << "a broken file of " << left.size() << " bytes";
        if (savesBefore > 0)
            EXPECT_EQ(left, newBytes);
        // A killed save may leave its temporary file beside the target; never in its place.
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            if (name != QLatin1String("UnitConfig.xml"))
                QFile::remove(dir.filePath(name));
    }
}

TEST(BlockMemoryStream, LoadsEverythingFromWrappersThatDeliverLittlePerCall)
{
    QByteArray source = pattern(10000);
    QBuffer inner(&source);
    inner.open(QIODevice::ReadOnly);
    KReadBufferedStream wrapper(&inner, 100, false); // at most 50 bytes per call
    KBlockMemoryStream s;
    s.loadFromStream(&wrapper, -1);
    EXPECT_EQ(readAllFrom(s, 0), source);

    QBuffer partial(&source);
    KBlockMemoryStream t;
    t.loadFromStream(&partial, 4000); // opens the source itself
    EXPECT_EQ(readAllFrom(t, 0), source.left(4000));
}

TEST(BlockMemoryStream, SavingToADeviceThatRefusesRaises)
{
    KBlockMemoryStream s;
    s.write(pattern(10));
    QByteArray target;
    QBuffer readOnly(&target);
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_THROW(s.saveToStream(&readOnly), KVNException);

    QBuffer ok(&target);
    ok.open(QIODevice::WriteOnly);
    s.saveToStream(&ok);
    EXPECT_EQ(target, pattern(10));
}

TEST(MemoryStream, WrapsOutsideArraysAndNamesItsClasses)
{
    auto *array = new QByteArray("abc");
    {
        KMemoryStream s(array, false, QIODevice::ReadWrite);
        s.seek(3);
        s.write("de", 2);
    }
    EXPECT_EQ(*array, QByteArray("abcde"));
    {
        KMemoryStream owning(array, true, QIODevice::ReadOnly); // frees the array
        EXPECT_EQ(owning.readAll(), QByteArray("abcde"));
    }

    std::unique_ptr<KMemoryStream> created(createMemoryStream());
    EXPECT_TRUE(created->isReadable() && created->isWritable());
    created->write("x", 1);
    EXPECT_EQ(created->data(), QByteArray("x"));

    KBlockMemoryStream block;
    QByteArray bytes;
    KReadBufferedStream reader(new QBuffer(&bytes), 16, true);
    KWriteBufferedStream writer(new QBuffer(&bytes), 16, true);
    struct Case { QObject *object; const char *name; } cases[] = {
        {created.get(), "KMemoryStream"}, {&block, "KBlockMemoryStream"},
        {&reader, "KReadBufferedStream"}, {&writer, "KWriteBufferedStream"}};
    for (const Case &c : cases)
        EXPECT_STREQ(c.object->metaObject()->className(), c.name);
    EXPECT_EQ(qobject_cast<KBlockMemoryStream *>(static_cast<QObject *>(&block)), &block);
    EXPECT_EQ(qobject_cast<KMemoryStream *>(static_cast<QObject *>(&block)), nullptr);
    EXPECT_TRUE(created->inherits("QBuffer"));
}

} // namespace kmemorystream_test

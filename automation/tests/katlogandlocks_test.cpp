// The engine's log file, named locks held by another process, the process lookup and the
// version texts that programs carry.
#include "katlog.h"
#include "ktestsupport.h"
#include "kattestapp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace katlogandlocks_test {

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A lock name no other test on the machine uses.
QByteArray uniqueName(const char *stem)
{
    return QByteArray(stem) + '-' + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

TEST(KatLogAndLocks, LogLinesGoToTheCurrentFolderInGbk)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    KATLog &log = KATLog::instance();
    log.clear();
    EXPECT_EQ(readAll(dir.filePath("KAT.log")), "");
    log.info("abc");
    EXPECT_EQ(readAll(dir.filePath("KAT.log")), "info - abc\r\n");
    log.error(QString::fromUtf8("查找失败"));
    EXPECT_EQ(readAll(dir.filePath("KAT.log")), QByteArray("info - abc\r\nerror - \xb2\xe9\xd5\xd2\xca\xa7\xb0\xdc\r\n"));
    log.clear();
    EXPECT_EQ(readAll(dir.filePath("KAT.log")), "");
    QDir::setCurrent(before);
}

// A locator or an error text that quotes what a test typed reaches the log masked.
TEST(SecretsHiddenInEveryForm, TheAutomationEnginesLog)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    KATLog &log = KATLog::instance();
    log.clear();
    log.error(QStringLiteral("Locate Error: KMXUserLoadWidget.edit[password=demo-pass-1]"));
    log.info(QStringLiteral("Execute Test: open$url(http://demo:demo-pass-1@127.0.0.1/)"));
    EXPECT_EQ(readAll(dir.filePath("KAT.log")), "error - Locate Error: KMXUserLoadWidget.edit[password=***]\r\n"
                                                "info - Execute Test: open$url(http://demo:***@127.0.0.1/)\r\n");
    log.clear();
    QDir::setCurrent(before);
}

// Lines past the cap move the log aside once, so the two files never hold much more than twice it;
// starting afresh removes both.
TEST(KatLogRotation, TheLogMovesAsideAtItsCap)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    KATLog &log = KATLog::instance();
    log.clear();
    const QString line(4000, QLatin1Char('x'));
    const qint64 lineBytes = 7 + 4000 + 2; // "info - ", the text, CR LF
    const int perFile = int(KATLog::kMaxSize / lineBytes);
    for (int i = 0; i < perFile; ++i)
        log.info(line);
    EXPECT_EQ(QFileInfo(dir.filePath("KAT.log")).size(), perFile * lineBytes);
    EXPECT_FALSE(QFile::exists(dir.filePath("KAT.log.1")));
    log.info(QStringLiteral("y") + line); // does not fit any more
    EXPECT_EQ(QFileInfo(dir.filePath("KAT.log.1")).size(), perFile * lineBytes);
    EXPECT_EQ(readAll(dir.filePath("KAT.log")), "info - y" + line.toLatin1() + "\r\n");
    // Two more files' worth: still two files, each under the cap, the newest lines kept.
    for (int i = 0; i < 2 * perFile; ++i)
        log.error(QStringLiteral("%1 ").arg(i) + line);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"KAT.log", "KAT.log.1"}));
    for (const char *name : {"KAT.log", "KAT.log.1"})
        EXPECT_LE(QFileInfo(dir.filePath(name)).size(), KATLog::kMaxSize) << name;
    EXPECT_TRUE(readAll(dir.filePath("KAT.log")).contains(QByteArray::number(2 * perFile - 1) + ' '));
    log.clear();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"KAT.log"});
    EXPECT_EQ(readAll(dir.filePath("KAT.log")), "");
    QDir::setCurrent(before);
}

TEST(KatLogAndLocks, LocksHeldByAnotherProcessAreSeenUntilItEnds)
{
    const QByteArray name = uniqueName("4440");
    QProcess holder;
    holder.start(KAT_LOCKHOLDER, {QString::fromLatin1(name)});
    ASSERT_TRUE(holder.waitForStarted(ktest::kEventWaitMs));
    while (!holder.canReadLine() && holder.waitForReadyRead(ktest::kEventWaitMs)) {
    }
    ASSERT_EQ(holder.readLine().trimmed(), "held");

    EXPECT_TRUE(kat::namedMutexExists("x, " + name));
    EXPECT_TRUE(kat::mutexExists("Global\\" + name));
    EXPECT_FALSE(kat::namedMutexExists(""));
    EXPECT_FALSE(kat::namedMutexExists(" , " + uniqueName("free")));

    EXPECT_NE(kat::processIdByName("kat_lockholder"), 0u);
    EXPECT_EQ(kat::processIdByName("KAT_lockholder"), 0u);

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(ktest::kEventWaitMs));
    EXPECT_FALSE(kat::namedMutexExists(name));

    // A name this process holds counts too.
    const QByteArray own = uniqueName("own");
    kat::holdNamedMutex(own);
    EXPECT_TRUE(kat::namedMutexExists(own));
}

TEST(KatLogAndLocks, VersionTextsOfProgramsAndOfFilesWithout)
{
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain.bin"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("no version here");
    plain.close();
    const struct {
        QString file;
        bool full;
        const char *text;
    } cases[] = {
        {KAT_LOCKHOLDER, false, "5.1234"}, {KAT_LOCKHOLDER, true, "5.2.0.1234"}, {KAT_VERSIONED, true, "1.2.3.4"},
        {KAT_VERSIONED, false, "1.4"},     {plain.fileName(), true, ""},         {dir.filePath("none"), false, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kat::fileVersionText(c.file, c.full), c.text) << c.file.toStdString() << c.full;
}

} // namespace

} // namespace katlogandlocks_test

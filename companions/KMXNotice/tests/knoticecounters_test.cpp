// The notice program's rules over its counter file, with the time passed in, and the version
// text it reads from the main program beside it.
#include "kinstancelock.h"
#include "kmxmainstarter.h"
#include "knoticecounters.h"
#include "kstandin.h"
#include "ktestsupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace knoticecounters_test {

using knotice::Popup;

namespace {

void initApplication() { ktest::application<QCoreApplication>("kmxnotice_tests"); }

const QDate kDay(2024, 5, 20);

QDateTime at(int dayOffset, int hour, int minute = 0)
{
    return QDateTime(kDay.addDays(dayOffset), QTime(hour, minute));
}

const char *name(Popup p)
{
    switch (p) {
    case Popup::None: return "nothing";
    case Popup::Notice: return "notice";
    case Popup::Advertisement: return "advertisement";
    }
    return "?";
}

class KMXNoticeCounterRules : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString file;

    void SetUp() override
    {
        initApplication();
        // The instance guard lives in a run-time folder of this test's own.
        QDir().mkpath(root.path() + "/run");
        QFile::setPermissions(root.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", (root.path() + "/run").toUtf8());
        file = root.path() + "/KMXAd.config";
    }

    Popup run(const QString &version, const QDateTime &now)
    {
        KInstanceLock guard(QStringLiteral("KMXAd"));
        return knotice::decide(&guard, file, version, now);
    }

    qint64 value(const QString &key) const
    {
        return QSettings(file, QSettings::IniFormat).value(key).toLongLong();
    }

    void write(const QByteArray &content)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
};

// One version's life, run after run, in one counter file.
TEST_F(KMXNoticeCounterRules, OneVersionShowsTheNoticeThenTheAdvertisementOnALaterAfternoon)
{
    const QString v = QStringLiteral("1.0.0.1");
    struct Step {
        const char *what;
        QString version;
        QDateTime now;
        Popup shown;
        qint64 runs, versionCount, dayCount;
    } steps[] = {
        {"empty file, 10:00", v, at(0, 10), Popup::Notice, 1, 1, 1},
        {"same day, 16:30", v, at(0, 16, 30), Popup::None, 2, 1, 1},
        {"next day, 15:59", v, at(1, 15, 59), Popup::None, 3, 1, 0},
        {"next day, 16:00", v, at(1, 16), Popup::Advertisement, 4, 2, 1},
        {"third day, 17:30", v, at(2, 17, 30), Popup::None, 5, 2, 0},
        {"a new version, same day", QStringLiteral("1.0.0.2"), at(2, 17, 30), Popup::Notice, 6, 1, 1},
    };
    for (const Step &s : steps) {
        EXPECT_STREQ(name(run(s.version, s.now)), name(s.shown)) << s.what;
        EXPECT_EQ(value("log/Count"), s.runs) << s.what;
        EXPECT_EQ(value(s.version + "/Count"), s.versionCount) << s.what;
        EXPECT_EQ(value(s.now.date().toString("yyyy.MM.dd") + "/Count"), s.dayCount) << s.what;
    }
    EXPECT_EQ(value("1.0.0.1/Count"), 2);
}

TEST_F(KMXNoticeCounterRules, OnlyTheFirstPopupOfAVersionIsTheNoticeWhateverTheHour)
{
    EXPECT_EQ(run("1.0.0.1", at(0, 17)), Popup::Notice);
}

TEST_F(KMXNoticeCounterRules, AnEmptyVersionCountsUnderTheTopLevelCount)
{
    EXPECT_EQ(knotice::versionCountKey(""), "//Count");
    EXPECT_EQ(run("", at(0, 9)), Popup::Notice);
    EXPECT_EQ(value("Count"), 1);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("[General]\nCount=1"));
}

TEST_F(KMXNoticeCounterRules, ASecondInstanceLeavesTheFileUntouched)
{
    write("[log]\nCount=4\n");
    KInstanceLock first(QStringLiteral("KMXAd"));
    ASSERT_EQ(first.tryLock(), KInstanceLock::Acquired);
    EXPECT_EQ(run("1.0.0.1", at(0, 10)), Popup::None);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[log]\nCount=4\n"));
}

TEST_F(KMXNoticeCounterRules, ACounterFileThatCannotBeWrittenShowsNothing)
{
    // Even root cannot write a settings file where a folder is.
    ASSERT_TRUE(QDir().mkpath(file));
    EXPECT_EQ(run("1.0.0.1", at(0, 10)), Popup::None);
}

// Counts that are no integers, below 0 or out of range, and files that are no ini text.
TEST_F(KMXNoticeCounterRules, OddCountsFollowTheRules)
{
    struct Case {
        const char *what;
        QByteArray content;
        Popup shown;
    } cases[] = {
        {"no integer", "[1.0.0.1]\nCount=abc\n", Popup::Notice},
        {"below 0", "[1.0.0.1]\nCount=-3\n", Popup::Notice},
        {"beyond 64 bits", "[1.0.0.1]\nCount=99999999999999999999999\n", Popup::Notice},
        {"large", "[1.0.0.1]\nCount=5000000000\n", Popup::None},
        {"huge run count", "[log]\nCount=9223372036854775807\n", Popup::Notice},
        // A line that is no key makes the file unreadable: nothing this time, but the run
        // rewrites the file, so the next run follows the rules again.
        {"a line without a key", "Count=1\nfoo\n", Popup::None},
    };
    for (const Case &c : cases) {
        write(c.content);
        EXPECT_STREQ(name(run("1.0.0.1", at(0, 10))), name(c.shown)) << c.what;
    }
    EXPECT_EQ(value("log/Count"), 1);
    EXPECT_EQ(run("1.0.0.1", at(0, 10)), Popup::Notice);
    EXPECT_EQ(value("log/Count"), 2);
    EXPECT_EQ(value("Count"), 1);
}

TEST_F(KMXNoticeCounterRules, AFileOfBinaryGarbageNeverCrashes)
{
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919) & 0xff));
    write(garbage);
    const Popup p = run("1.0.0.1", at(0, 10));
    EXPECT_TRUE(p == Popup::None || p == Popup::Notice);
}

TEST_F(KMXNoticeCounterRules, TheDayKeyUsesDotsBetweenTheParts)
{
    EXPECT_EQ(knotice::dayCountKey(QDate(2024, 1, 5)), "2024.01.05//Count");
}

TEST_F(KMXNoticeCounterRules, TheVersionComesFromTheMainProgramBesideIt)
{
    KMXMainStarter::setProgramFolder(root.path());
    EXPECT_EQ(knotice::readMainProgramVersion(), "");
    ASSERT_TRUE(QFile::copy(ktest::standInPath("KMXMain"), root.path() + "/KMXMain"));
    EXPECT_EQ(knotice::readMainProgramVersion(), "1.0.0.1");
    QFile::remove(root.path() + "/KMXMain");
    QFile text(root.path() + "/KMXMain");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("#!/bin/sh\necho 1.0.0.1\n");
    text.close();
    EXPECT_EQ(knotice::readMainProgramVersion(), "");
}

TEST_F(KMXNoticeCounterRules, TheCounterFileLivesInTheUsersDataFolder)
{
    qputenv("XDG_DATA_HOME", (root.path() + "/data").toUtf8());
    EXPECT_EQ(knotice::counterFilePath(), root.path() + "/data/KMX/KMXAd.config");
    EXPECT_TRUE(QDir(root.path() + "/data/KMX").exists());
}

} // namespace

} // namespace knoticecounters_test

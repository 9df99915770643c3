// Logs, usage events, the work folder, the type tables and the start-up paths.
#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kglobaltest.h"
#include "kinstancelock.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace krecords_test {

TEST(GlobalRecords, LinesOfSeveralThreadsNeverInterleave)
{
    kgt::app();
    const QString file = ktest::tempDir() + QStringLiteral("/threads.log");
    // The writer appends, so lines left over from an earlier run would break the exact count
    // below.
    QFile::remove(file);
    std::vector<std::thread> threads;
    // The thread number is captured by value. By reference, a thread could see the loop variable
    // after it had moved on to the next thread.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, file] {
            // Each call hands over three lines as one record. The long middle line is made of a
            // letter that belongs to the thread, 'c' for thread 2, so a foreign line inside a
            // record shows up at once.
            for (int i = 0; i < 300; ++i)
                writeTxtFile(file, {QStringLiteral("begin %1 %2").arg(t).arg(i), QString(200, QLatin1Char('a' + t)),
                                    QStringLiteral("end %1 %2").arg(t).arg(i)});
        });
    // The file is read only after every writer has been joined; before that the count would depend
    // on timing.
    for (std::thread &t : threads)
        t.join();
    const QStringList lines = readTxtFile(file);
    // 4 threads with 300 records of 3 lines make 3600 lines. This has to stop the test on failure,
    // because the loop below reads lines i + 1 and i + 2 without checking that they exist.
    ASSERT_EQ(lines.size(), 4 * 300 * 3);
    for (int i = 0; i < lines.size(); i += 3) {
        // The begin line says what must follow: after "begin 2 17" come 200 times 'c' and then
        // "end 2 17". The order in which the threads' records follow each other is left open,
        // since it differs from run to run.
        const QStringList begin = lines[i].split(QLatin1Char(' '));
        ASSERT_EQ(begin.value(0), QStringLiteral("begin")) << i;
        const int t = begin.value(1).toInt();
        EXPECT_EQ(lines[i + 1], QString(200, QLatin1Char('a' + t)));
        EXPECT_EQ(lines[i + 2], QStringLiteral("end %1 %2").arg(begin.value(1), begin.value(2)));
    }
    // A folder that does not exist is reported as false; the test expects no folder to be made for
    // the log.
    EXPECT_FALSE(writeTxtFile(ktest::tempDir() + QStringLiteral("/no/such/folder/x.log"), {QStringLiteral("x")}));
}

TEST(GlobalRecords, LogLinesAreTimeStamped)
{
    kgt::app();
    // The log's path is a global that writeLog reads on its own, so the test sets it here and
    // empties it again before it ends.
    g_strLogPathFileName = ktest::tempDir() + QStringLiteral("/log.txt");
    QFile::remove(g_strLogPathFileName);
    writeLog(QStringLiteral("getKTBModel Error Type : 17"));
    writeTxtFile(g_strLogPathFileName, {QStringLiteral("12.5"), QStringLiteral("A")});
    const QStringList lines = readTxtFile(g_strLogPathFileName);
    ASSERT_EQ(lines.size(), 3);
    // The pattern is anchored at both ends: date, time with three digits of milliseconds, one
    // space, then the message and nothing after it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} getKTBModel Error Type : 17$"))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    // Lines handed to writeTxtFile are written without a stamp.
    EXPECT_EQ(lines[1], QStringLiteral("12.5"));
    // Three line breaks for three lines mean that the last line is ended too, so the next append
    // starts on a line of its own. readTxtFile does not count an empty fourth line after it.
    EXPECT_EQ(readAllTxtFile(g_strLogPathFileName).count(QLatin1Char('\n')), 3);
    g_strLogPathFileName.clear();
    // With no path set there is nowhere to write. There is no result to check here; the call just
    // has to return.
    writeLog(QStringLiteral("nowhere"));
    // A file that does not exist reads as empty text or an empty list, so a caller cannot tell it
    // from an empty file by the result.
    EXPECT_EQ(readAllTxtFile(ktest::tempDir() + QStringLiteral("/none.txt")), QString());
    EXPECT_TRUE(readTxtFile(ktest::tempDir() + QStringLiteral("/none.txt")).isEmpty());
}

TEST(GlobalRecords, UsageEventsReachTheLogAndTheRecorder)
{
    kgt::freshConfig("usage");
    QList<kglobal::KUsageEvent> seen;
    // The recorder keeps a reference to the local list, so it must be taken off before the list
    // goes out of scope.
    kglobal::setUsageRecorder([&seen](const kglobal::KUsageEvent &e) { seen << e; });
    g_pUserInfo->m_strUserId = QStringLiteral("u-7");
    g_pUserInfo->m_bLoginSuccess = true;
    doUserBehavior(QStringLiteral("diff_start_run"), QString());
    doProjCancelBehavior(2, 1, 1, QStringLiteral("用户手动取消"));
    doUserLoginSource(QStringLiteral("yun_c"));
    sendSearchData();
    // The recorder and the user are globals. They are put back before the first ASSERT, which
    // could leave the test early and let later events write into a list that is gone.
    kglobal::setUsageRecorder(nullptr);
    g_pUserInfo->clear();

    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0].event, QStringLiteral("diff_start_run"));
    EXPECT_EQ(seen[1].event, QStringLiteral("ProjCancel"));
    // The detail of a cancelled project is itself JSON text: the first argument comes back as
    // kind, 2 here, and the message as text. The login source further down is passed on as the
    // bare word instead.
    const QJsonObject cancel = QJsonDocument::fromJson(seen[1].detail.toUtf8()).object();
    EXPECT_EQ(cancel.value(QStringLiteral("kind")).toInt(), 2);
    EXPECT_EQ(cancel.value(QStringLiteral("stage")).toInt(), 1);
    EXPECT_EQ(cancel.value(QStringLiteral("text")).toString(), QStringLiteral("用户手动取消"));
    EXPECT_EQ(seen[2].detail, QStringLiteral("yun_c"));

    const QStringList lines = readTxtFile(kglobal::usageLogFile());
    // Each of the four calls adds one line, and a line is a complete JSON object that can be
    // parsed by itself.
    ASSERT_EQ(lines.size(), 4);
    const QJsonObject first = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(first.value(QStringLiteral("event")).toString(), QStringLiteral("diff_start_run"));
    EXPECT_EQ(first.value(QStringLiteral("user")).toString(), QStringLiteral("u-7"));
    EXPECT_FALSE(first.value(QStringLiteral("time")).toString().isEmpty());
}

// Every writer of the program's log and of the usage log masks what it is handed, whichever way
// the line came (the message handler masks as well, but these write directly).
TEST(SecretsHiddenInEveryForm, EveryWriterOfTheLogsMasks)
{
    kgt::freshConfig("secrets");
    g_strLogPathFileName = ktest::tempDir() + QStringLiteral("/secrets.log");
    QFile::remove(g_strLogPathFileName);
    QList<kglobal::KUsageEvent> seen;
    kglobal::setUsageRecorder([&seen](const kglobal::KUsageEvent &e) { seen << e; });
    // Only the token's value may go. The type beside it has "token" in its name as well and must
    // stay readable.
    writeLog(QStringLiteral("reply {\"access_token\":\"AT-123\",\"token_type\":\"bearer\"}"));
    writeTxtFile(g_strLogPathFileName, {QStringLiteral("Authorization: Bearer eyJ.AT-456"), QStringLiteral("form user=demo&password=demo-pass-1")});
    doUserBehavior(QStringLiteral("open"), QStringLiteral("http://h/x?logintoken=LT-789&tenantid=t1"));
    // The password sits in the user part of a link, and the link in turn sits in the JSON detail
    // of the event, so masking has to leave that JSON parseable.
    doProjCancelBehavior(0, 2, 2, QStringLiteral("upload to https://demo:demo-pass-1@h/ failed"));
    kglobal::setUsageRecorder(nullptr);
    const QString log = readAllTxtFile(g_strLogPathFileName);
    g_strLogPathFileName.clear();

    // The last line break would give an empty piece at the end; skipping it leaves one entry per
    // line written: one from writeLog and two from writeTxtFile.
    const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << qPrintable(log);
    // The time stamp in front varies, so only the end of this line is compared. The two lines
    // after it carry no stamp and are compared whole.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" reply {\"access_token\":\"***\",\"token_type\":\"bearer\"}"))) << qPrintable(lines[0]);
    EXPECT_EQ(lines[1], QStringLiteral("Authorization: Bearer ***"));
    EXPECT_EQ(lines[2], QStringLiteral("form user=demo&password=***"));

    const QStringList usage = readTxtFile(kglobal::usageLogFile());
    ASSERT_EQ(usage.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(usage[0].toUtf8()).object().value(QStringLiteral("detail")).toString(),
              QStringLiteral("http://h/x?logintoken=***&tenantid=t1"));
    // Two layers are unwrapped here: the log line is an object whose detail is a string, and that
    // string is again an object holding the message.
    const QString cancel = QJsonDocument::fromJson(usage[1].toUtf8()).object().value(QStringLiteral("detail")).toString();
    EXPECT_EQ(QJsonDocument::fromJson(cancel.toUtf8()).object().value(QStringLiteral("text")).toString(),
              QStringLiteral("upload to https://demo:***@h/ failed"));
    ASSERT_EQ(seen.size(), 2);
    // The recorder gets the detail already masked, just as the file does; whatever it passes on
    // never holds the plain value.
    EXPECT_EQ(seen[0].detail, QStringLiteral("http://h/x?logintoken=***&tenantid=t1"));
    // The comparisons above look at single fields. This sweep searches the complete text of both
    // logs, so a value that slipped into another field would be found too.
    for (const char *secret : {"AT-123", "AT-456", "demo-pass-1", "LT-789"}) {
        EXPECT_FALSE(log.contains(QLatin1String(secret))) << secret;
        EXPECT_FALSE(usage.join(QLatin1Char('\n')).contains(QLatin1String(secret))) << secret;
    }
}

// The lines a writer hands over together are masked as one record: a value on the line after
// its name, a Bearer's token after a line break, and the lines around them stay as they were.
TEST(SecretsHiddenInEveryForm, ALogRecordOfManyLinesIsMaskedWhole)
{
    kgt::app();
    const QString file = ktest::tempDir() + QStringLiteral("/record.log");
    QFile::remove(file);
    g_strLogPathFileName = file;
    // The value's line keeps its two leading spaces and only the text after them becomes ***.
    // "retry 3" comes after the value and must not be swallowed with it.
    writeTxtFile(file, {QStringLiteral("login failed for demo, password:"), QStringLiteral("  PW-next-line"), QStringLiteral("retry 3")});
    writeTxtFile(file, {QStringLiteral("Authorization: Bearer"), QStringLiteral("AT-split")});
    writeTxtFile(file, {QStringLiteral("<password>"), QStringLiteral("PW-element"), QStringLiteral("</password>")});
    // writeLog gets its three lines as one string, so the stamp stands only before the first of
    // them.
    writeLog(QStringLiteral("reply headers:\nX-Api-Key:\n K-next"));
    g_strLogPathFileName.clear();
    const QString log = readAllTxtFile(file);
    for (const char *secret : {"PW-next-line", "AT-split", "PW-element", "K-next"})
        EXPECT_FALSE(log.contains(QLatin1String(secret))) << secret << "\n" << qPrintable(log);
    const QStringList lines = log.split(QLatin1Char('\n'));
    // The records have 3, 2, 3 and 3 lines, 11 together. Empty parts are kept by this split, so
    // the final line break may add one more, which is why the check is for at least 11.
    ASSERT_GE(lines.size(), 11) << qPrintable(log);
    EXPECT_EQ(lines.mid(0, 8), (QStringList{QStringLiteral("login failed for demo, password:"), QStringLiteral("  ***"),
                                            QStringLiteral("retry 3"), QStringLiteral("Authorization: Bearer"),
                                            QStringLiteral("***"), QStringLiteral("<password>"), QStringLiteral("***"),
                                            QStringLiteral("</password>")}));
    EXPECT_TRUE(lines[8].endsWith(QStringLiteral(" reply headers:"))) << qPrintable(lines[8]);
    EXPECT_EQ(lines.mid(9, 2), (QStringList{QStringLiteral("X-Api-Key:"), QStringLiteral(" ***")}));
}

TEST(GlobalRecords, TheWorkFolderIsPrivateAndDeletingNeverFollowsLinks)
{
    kgt::app();
    const QString own = kglobal::kmxCalculateDir();
    // The folder's name is the process id, so programs running side by side do not share a work
    // folder.
    EXPECT_TRUE(own.endsWith(QStringLiteral("/%1/").arg(::getpid())));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: everything for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Paths written for Windows are mapped into the process's own folder, whatever the case of the
    // letters or the kind of slashes. The last one, KMXCalculateX, only begins with the same
    // letters: the match must end at a whole folder name, so that path stays unchanged.
    EXPECT_EQ(kglobal::kmxLocalPath(QStringLiteral("C:/KMXCalculate/u1/KTBFiles")), own + QStringLiteral("u1/KTBFiles"));
    EXPECT_EQ(kglobal::kmxLocalPath(QStringLiteral("c:\\kmxcalculate\\u2\\")), own + QStringLiteral("u2/"));
    EXPECT_EQ(kglobal::kmxLocalPath(QStringLiteral("C:/KMXCalculateX/a")), QStringLiteral("C:/KMXCalculateX/a"));

    // Something outside the work folder that a link inside it points at.
    const QString outside = ktest::tempDir() + QStringLiteral("/outside");
    QDir().mkpath(outside + QStringLiteral("/deep"));
    QFile keep(outside + QStringLiteral("/deep/keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("keep");
    keep.close();
    const QString job = kglobal::kmxLocalPath(QStringLiteral("C:/KMXCalculate/job/"));
    QDir().mkpath(job + QStringLiteral("KTBFiles"));
    QFile model(job + QStringLiteral("KTBFiles/KCE.KTB"));
    ASSERT_TRUE(model.open(QIODevice::WriteOnly));
    model.close();
    // One link leads to a folder and lies a level down, the other leads to a file and lies at the
    // top of the job. A delete that followed either of them would destroy keep.txt.
    ASSERT_TRUE(QFile::link(outside, job + QStringLiteral("KTBFiles/link-to-outside")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/deep/keep.txt"), job + QStringLiteral("file-link")));

    // A folder that an ended process left behind is swept with the interactive start's delete.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"), QStringList());
    ASSERT_TRUE(ended.waitForFinished(ktest::kEventWaitMs));
    const QString left = QFileInfo(own).dir().path() + QStringLiteral("/") + QString::number(ended.processId());
    QDir().mkpath(left + QStringLiteral("/stale"));

    // The path is given in its Windows form and mapped first, so this removes the job's folder
    // alone. The links go with it while their target stays.
    EXPECT_TRUE(DeleteTempDir(QStringLiteral("C:/KMXCalculate/job/")));
    EXPECT_FALSE(QFileInfo::exists(job));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/deep/keep.txt")));

    // Deleting the root takes the process's whole folder and also the stale folder beside it,
    // which a delete of a single job does not promise.
    EXPECT_TRUE(DeleteTempDir(QStringLiteral("C:/KMXCalculate/")));
    EXPECT_FALSE(QFileInfo::exists(QDir::cleanPath(own)));
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/deep/keep.txt")));
    // An empty path is refused, while a folder that was never there counts as deleted.
    EXPECT_FALSE(DeleteTempDir(QString()));
    EXPECT_TRUE(DeleteTempDir(ktest::tempDir() + QStringLiteral("/never-made")));
}

TEST(GlobalRecords, TypeTablesComeFromTheDataFile)
{
    kgt::app();
    getPathOrFileName();
    EXPECT_TRUE(setQ5KMXCost());
    EXPECT_TRUE(setQ5KMXStructor());
    // The save step's lookup: category name -> Q5 code -> our key holding it -> our code.
    auto codeFor = [](const KLockedMap<QString, QString> &q5, const KLockedMap<QString, QStringList> &ours,
                      const KLockedMap<QString, QString> &codes, const QString &name) {
        // This is a lookup from value to key. A name that is not in the table gives an empty code,
        // which no list holds, so the result stays empty, as the last check below expects.
        const QString q5Code = q5.key(name);
        QString code;
        // The walk runs over a local snapshot, so both iterators belong to the same map.
        const QMap<QString, QStringList> lists = ours.snapshot();
        // The loop does not stop at the first hit: if two keys held the same code, the last one in
        // key order would decide.
        for (auto it = lists.cbegin(); it != lists.cend(); ++it)
            if (it.value().contains(q5Code))
                code = codes.value(it.key());
        return code;
    };
    EXPECT_EQ(codeFor(g_mapQ5CostType, g_mapQ5KMXCost, g_mapKMXCostType, QStringLiteral("装饰装修工程")), QStringLiteral("01"));
    EXPECT_EQ(codeFor(g_mapQ5CostType, g_mapQ5KMXCost, g_mapKMXCostType, QStringLiteral("安装工程")), QStringLiteral("02"));
    EXPECT_EQ(codeFor(g_mapQ5StructorType, g_mapQ5KMXStructor, g_mapKMXStructorType, QStringLiteral("框架结构")),
              QStringLiteral("02"));
    EXPECT_EQ(codeFor(g_mapQ5StructorType, g_mapQ5KMXStructor, g_mapKMXStructorType, QStringLiteral("无此结构")), QString());

    // Without the file the tables stay as they are and the log says why.
    const QString app = g_strAppPath;
    g_strAppPath = ktest::tempDir() + QStringLiteral("/no-app");
    g_strLogPathFileName = ktest::tempDir() + QStringLiteral("/types.log");
    EXPECT_FALSE(setQ5KMXCost());
    EXPECT_TRUE(readAllTxtFile(g_strLogPathFileName).contains(QStringLiteral("q5kmx.json")));
    // The tables still hold what the successful load above put there; a failed load must not empty
    // them first.
    EXPECT_FALSE(g_mapQ5CostType.isEmpty());
    g_strAppPath = app;
    g_strLogPathFileName.clear();
}

TEST(GlobalRecords, StartUpIdentity)
{
    kgt::app();
    // A run-time folder of the test's own, so no other test program's lock is seen.
    const QString runtime = ktest::tempDir() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    // The variable must be set before the first existProcess, which takes the lock and keeps it.
    // The folder is made private before that, as the XDG rules demand of a run-time folder.
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    EXPECT_FALSE(existProcess());
    // The lock stays taken: anyone else asking for it now finds it held.
    EXPECT_FALSE(existProcess());
    // Even in the same process a second lock object is turned away, so the lock belongs to the
    // object that took it. existProcess nevertheless answers false when asked again, as its own
    // lock is not another process.
    EXPECT_EQ(KInstanceLock(QStringLiteral("KMXMain")).tryLock(), KInstanceLock::HeldElsewhere);
    EXPECT_FALSE(getVersion().isEmpty());
    // A machine may have no usable network adapter, so an empty address is accepted and only a
    // filled one must have six pairs of capital hex digits.
    const QString mac = getMac();
    if (!mac.isEmpty()) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{2}:){5}[0-9A-F]{2}$")).match(mac).hasMatch()) << mac.toStdString();
    }
    // The all-zero address of the loopback device would pass the pattern, so it is ruled out
    // separately.
    EXPECT_NE(mac, QStringLiteral("00:00:00:00:00:00"));
    EXPECT_FALSE(isLoginSuccess());
}

} // namespace krecords_test

// Start-up: switch table, start routes, the facts text, the -ygz file list, the launcher folder,
// the not-built modes and the hand-over of a second start, the last two through the real program.
#include "shelltestsupport.h"
#include "ktestsupport.h"

#include "kmxstartup.h"
#include "kshellwindows.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kregistry.h"
#include "kwinmsgwindow.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxstartup_test {

using namespace kshell;

namespace {

struct ModeCase {
    const char *argument;
    const char *expectedSwitch; // null: no switch mode
};

// Runs the real program with the arguments, serving this process's events meanwhile.
struct ChildRun {
    int exitCode = -1;
    QByteArray err;
    bool finished = false;
};

ChildRun runProgram(const QStringList &arguments, int timeoutMs = ktest::kEventWaitMs)
{
    QProcess process;
    process.setProgram(QStringLiteral(KMX_MAIN_PROGRAM));
    process.setArguments(arguments);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start();
    ChildRun run;
    if (!process.waitForStarted(ktest::kEventWaitMs))
        return run;
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForFinished(10); // no time bound: a step of the loop, which has its own
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(ktest::kEventWaitMs);
        return run;
    }
    run.finished = true;
    run.exitCode = process.exitCode();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

TEST(ShellStartupModes, SwitchesAreComparedLowerCasedAndProducingKindsExactly)
{
    shelltest::init();
    const ModeCase cases[] = {
        {"-ygz", "-ygz"}, {"-YGZ", "-ygz"}, {"-Rate", "-rate"}, {"-form", "-form"}, {"-w", "-w"},
        {"--workbench", "-w"}, {"-KCE", "-kce"}, {"-diff", "-diff"}, {"-ad", "-ad"},
        {"kce", nullptr}, {"KCE", nullptr}, {"-x", nullptr}, {"", nullptr},
    };
    for (const ModeCase &c : cases) {
        const ModeEntry *entry = findMode(QString::fromLatin1(c.argument));
        if (!c.expectedSwitch) {
            EXPECT_EQ(entry, nullptr) << c.argument;
            continue;
        }
        ASSERT_NE(entry, nullptr) << c.argument;
        EXPECT_STREQ(entry->switchText, c.expectedSwitch) << c.argument;
    }
    EXPECT_EQ(findMode(QStringLiteral("-w")), findMode(QStringLiteral("--workbench")));

    EXPECT_EQ(routeOf(QStringLiteral("KCE")), StartRoute::Pricing);
    EXPECT_EQ(routeOf(QStringLiteral("KRB")), StartRoute::Quantity);
    EXPECT_EQ(routeOf(QStringLiteral("KVQ")), StartRoute::Quantity);
    for (const char *normal : {"kce", "Kce", "kvq", "", "/tmp/x.KCE5"})
        EXPECT_EQ(routeOf(QString::fromLatin1(normal)), StartRoute::Normal) << normal;
}

// The program's message handler: a trace line reaches the program's log with its secrets
// masked and the rest as it was (every form is the scan's own table test).
TEST(SecretsHiddenInEveryForm, TheProgramsMessagesReachItsLogMasked)
{
    shelltest::init();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString before = g_strLogPathFileName;
    g_strLogPathFileName = dir.filePath(QStringLiteral("log.txt"));
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"Unable to detect a web browser to launch 'http://h/kmx/cas!clientToWebByLoginToken.do?logintoken=abc-123&tenantid=t1'",
         "Unable to detect a web browser to launch 'http://h/kmx/cas!clientToWebByLoginToken.do?logintoken=***&tenantid=t1'"},
        {"GET /x?access_token=T1&refresh_token=R2 done", "GET /x?access_token=***&refresh_token=*** done"},
        {"form username=demo&Password=pw 1", "form username=demo&Password=*** 1"},
        {"no secret here: tokens=3", "no secret here: tokens=3"},
        {"user_token=u1 'token=\"t2\"' token=&next=1 TOKEN=t3", "user_token=*** 'token=\"***\"' token=&next=1 TOKEN=***"},
        {"Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.e30.c2ln", "Authorization: Bearer ***"},
        {"reply {\"access_token\":\"AT-123\"}", "reply {\"access_token\":\"***\"}"},
    };
    const QMessageLogContext context;
    for (const auto &c : cases)
        kshell::routeMessages(QtDebugMsg, context, QString::fromUtf8(c.in));
    QFile log(g_strLogPathFileName);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    g_strLogPathFileName = before;
    ASSERT_EQ(lines.size(), int(sizeof cases / sizeof cases[0]));
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].endsWith(QLatin1Char(' ') + QString::fromUtf8(cases[i].out))) << qPrintable(lines[i]);
}

TEST(ShellStartupModes, FactsTextSetsTheFieldsItHolds)
{
    shelltest::init();
    struct Case {
        const char *facts;
        bool parsed;
        double area;
        const char *type;
        const char *type2;
        const char *structure;
        const char *category;
    };
    // The record starts each case as "before" holds it, so that unchanged fields show.
    const Case cases[] = {
        {"BuildArea:12.5|@|ProjType:A|#|B|@|StructType:S|@|KCECategory:C", true, 12.5, "A", "B", "S", "C"},
        {"BuildArea:7|@|ProjType:A only|@|StructType:S|@|KCECategory:C", true, 7, "old", "old2", "S", "C"},
        {"BuildArea:|@|ProjType:|#||@|StructType:|@|KCECategory:", true, 0, "", "", "", ""},
        {"BuildArea:abc|@|x|@|y|@|z", true, 0, "old", "old2", "oldS", "oldC"},
        {"BuildArea:1|@|ProjType:A|#|B|@|StructType:S", false, 99, "old", "old2", "oldS", "oldC"},
        {"", false, 99, "old", "old2", "oldS", "oldC"},
        {"BuildArea:3:4|@|ProjType:a:b|#|c:d|@|StructType:s:t|@|KCECategory:k", true, 0, "a:b", "c:d", "s:t", "k"},
    };
    for (const Case &c : cases) {
        KFromOtherAppArgument record;
        record.m_dBuildArea = 99;
        record.m_strProjType = QStringLiteral("old");
        record.m_strProjTypeLevel2 = QStringLiteral("old2");
        record.m_strStructType = QStringLiteral("oldS");
        record.m_strKCECategory = QStringLiteral("oldC");
        EXPECT_EQ(parseFactsText(QString::fromUtf8(c.facts), &record), c.parsed) << c.facts;
        EXPECT_DOUBLE_EQ(record.m_dBuildArea, c.area) << c.facts;
        EXPECT_EQ(record.m_strProjType, QString::fromUtf8(c.type)) << c.facts;
        EXPECT_EQ(record.m_strProjTypeLevel2, QString::fromUtf8(c.type2)) << c.facts;
        EXPECT_EQ(record.m_strStructType, QString::fromUtf8(c.structure)) << c.facts;
        EXPECT_EQ(record.m_strKCECategory, QString::fromUtf8(c.category)) << c.facts;
    }
}

TEST(ShellStartupModes, PricingArgumentsLogTheFactsOnlyWhenRead)
{
    shelltest::init();
    const QString log = kglobal::programLogFile();
    QFile::remove(log);
    KFromOtherAppArgument record;
    takePricingArguments({QStringLiteral("p"), QStringLiteral("KCE"), QStringLiteral("/x/a.KCE5"), QStringLiteral("t1"),
                          QStringLiteral("t2"), QStringLiteral("BuildArea:12.5|@|ProjType:A|#|B|@|StructType:S|@|KCECategory:C")},
                         &record);
    EXPECT_EQ(record.m_strAppType, QStringLiteral("KCE"));
    EXPECT_EQ(record.m_strFilePath, QStringLiteral("/x/a.KCE5"));
    EXPECT_EQ(record.m_strExtra1, QStringLiteral("t1"));
    EXPECT_EQ(record.m_strExtra2, QStringLiteral("t2"));
    EXPECT_EQ(readTxtFile(log), (QStringList{"12.5", "A", "B", "S", "C"}));

    QFile::remove(log);
    KFromOtherAppArgument three;
    takePricingArguments({QStringLiteral("p"), QStringLiteral("KCE"), QStringLiteral("/x/b.KCE5"), QString(), QString(),
                          QStringLiteral("BuildArea:1|@|ProjType:A|#|B|@|StructType:S")},
                         &three);
    EXPECT_EQ(three.m_strFilePath, QStringLiteral("/x/b.KCE5"));
    EXPECT_FALSE(QFile::exists(log));

    // Arguments beyond the last read as empty.
    KFromOtherAppArgument shortList;
    takePricingArguments({QStringLiteral("p"), QStringLiteral("KCE")}, &shortList);
    EXPECT_TRUE(shortList.m_strFilePath.isEmpty());
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_EQ(factsLogLines(KFromOtherAppArgument()).value(0), QStringLiteral("0"));
}

// What the program's message handler writes: to the console (standard error, caught in a file
// meanwhile) and to the log files.
struct RoutedLines {
    QByteArray console;
    QStringList namedLog, programLog;
};

RoutedLines routeOne(QtMsgType type, const QString &text, const QString &namedLog)
{
    const QString programLog = kglobal::programLogFile();
    QFile::remove(programLog);
    if (!namedLog.isEmpty())
        QFile::remove(namedLog);
    const QString saved = g_strLogPathFileName;
    g_strLogPathFileName = namedLog;
    QTemporaryDir dir;
    const QByteArray caught = QFile::encodeName(dir.filePath(QStringLiteral("stderr")));
    std::fflush(stderr);
    const int console = dup(2);
    const int file = open(caught.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    close(file);
    kshell::routeMessages(type, QMessageLogContext(), text);
    std::fflush(stderr);
    dup2(console, 2);
    close(console);
    g_strLogPathFileName = saved;
    RoutedLines out;
    QFile read(QString::fromLocal8Bit(caught));
    if (read.open(QIODevice::ReadOnly))
        out.console = read.readAll();
    out.namedLog = readTxtFile(namedLog);
    out.programLog = readTxtFile(programLog);
    QFile::remove(programLog);
    if (!namedLog.isEmpty())
        QFile::remove(namedLog);
    return out;
}

TEST(ShellStartupModes, DeveloperLinesGoToTheProgramsLogNeverToTheConsole)
{
    shelltest::init();
    QTemporaryDir dir;
    const QString named = dir.filePath(QStringLiteral("named-log.txt"));
    const struct {
        QtMsgType type;
        bool startNamedTheLog; // a normal start names it; the switch modes do not
        bool console, inNamed, inProgram;
    } cases[] = {
        {QtDebugMsg, true, false, true, false},
        {QtInfoMsg, true, false, true, false},
        {QtDebugMsg, false, false, false, true},
        {QtInfoMsg, false, false, false, true},
        {QtWarningMsg, true, true, false, false},
        {QtCriticalMsg, false, true, false, false},
    };
    const QString text = QStringLiteral("template item 010101 土方 m3 open?token=abc");
    const QString masked = QStringLiteral("template item 010101 土方 m3 open?token=***");
    for (const auto &c : cases) {
        const RoutedLines out = routeOne(c.type, text, c.startNamedTheLog ? named : QString());
        const auto logged = [&](const QStringList &lines) {
            return lines.size() == 1 && lines.at(0).endsWith(QLatin1Char(' ') + masked)
                   && QDateTime::fromString(lines.at(0).left(23), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).isValid();
        };
        const std::string what = std::to_string(int(c.type)) + (c.startNamedTheLog ? " named" : " unnamed");
        EXPECT_EQ(out.console, c.console ? masked.toLocal8Bit() + '\n' : QByteArray()) << what;
        EXPECT_EQ(logged(out.namedLog), c.inNamed) << what << " " << out.namedLog.join('|').toStdString();
        EXPECT_EQ(logged(out.programLog), c.inProgram) << what << " " << out.programLog.join('|').toStdString();
        if (!c.inNamed) {
            EXPECT_TRUE(out.namedLog.isEmpty()) << what;
        }
        if (!c.inProgram) {
            EXPECT_TRUE(out.programLog.isEmpty()) << what;
        }
    }
}

TEST(ShellStartupModes, YgzWarnsAboutMissingFilesAndKeepsTheRest)
{
    shelltest::init();
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.xml"));
    const QString b = dir.filePath(QStringLiteral("b.xml"));
    QFile(a).open(QIODevice::WriteOnly);
    QFile(b).open(QIODevice::WriteOnly);
    QStringList warnings;
    setModalAnswerer([&](QWidget *window) {
        auto *box = qobject_cast<QMessageBox *>(window);
        if (box)
            warnings << box->windowTitle() + QLatin1Char('|') + box->text();
        return int(QMessageBox::Ok);
    });
    const QString relativeMissing = QStringLiteral("missing.xml");
    const QString joined = ygzFileList({QStringLiteral("p"), QStringLiteral("-YGZ"), a, relativeMissing, b});
    EXPECT_EQ(joined, QFileInfo(a).absoluteFilePath() + QLatin1Char('|') + QFileInfo(b).absoluteFilePath());
    EXPECT_EQ(warnings, QStringList{QStringLiteral("造价罗盘|输入文件 missing.xml 不存在")});
    EXPECT_EQ(ygzFileList({QStringLiteral("p"), QStringLiteral("-ygz")}), QString());
    setModalAnswerer({});
}

TEST(ShellStartupModes, LauncherFolderComesFromTheRegistry)
{
    shelltest::init();
    const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Bexmoor\\KPH");
    kreg::removeValue(key, QStringLiteral("Path"));
    EXPECT_TRUE(isInLauncherFolder());
    ASSERT_TRUE(kreg::setValue(key, QStringLiteral("Path"), QString()));
    EXPECT_TRUE(isInLauncherFolder());
    QString parent = QFileInfo(g_strAppPath).path();
    parent.replace(QLatin1Char('/'), QLatin1Char('\\'));
    ASSERT_TRUE(kreg::setValue(key, QStringLiteral("Path"), parent));
    EXPECT_TRUE(isInLauncherFolder());
    ASSERT_TRUE(kreg::setValue(key, QStringLiteral("Path"), QStringLiteral("/nowhere/KPH")));
    EXPECT_FALSE(isInLauncherFolder());
    ASSERT_TRUE(kreg::setValue(key, QStringLiteral("Path"), g_strAppPath.toUpper()));
    EXPECT_EQ(isInLauncherFolder(), g_strAppPath == g_strAppPath.toUpper());
    kreg::removeValue(key, QStringLiteral("Path"));
}

TEST(ShellStartupModes, EverySwitchHasItsLibrarysEntry)
{
    shelltest::init();
    for (const char *text : {"-ygz", "-RATE", "-form", "-w", "--workbench", "-kce", "-diff", "-ad"}) {
        const ModeEntry *entry = findMode(QString::fromLatin1(text));
        ASSERT_NE(entry, nullptr) << text;
        EXPECT_NE(entry->run, nullptr) << text;
    }
}

TEST(ShellStartupModes, SecondStartHandsItsArgumentsOverAndEnds)
{
    shelltest::init();
    EXPECT_EQ(handOverPayload({QStringLiteral("p"), QStringLiteral("x")}), QByteArray(R"({"0":"p","1":"x","argc":2} )"));

    // This process plays the running instance: it holds the lock and the window.
    ASSERT_FALSE(existProcess());
    QList<QPair<quintptr, QByteArray>> received;
    KWinMsgWindow window(QStringLiteral("KMXMain"));
    ASSERT_TRUE(window.isRegistered()) << qPrintable(window.errorString());
    window.setHandler([&](const kwin::MSG &msg, qintptr *) {
        if (msg.message != kwin::WM_COPYDATA)
            return false;
        const auto *record = reinterpret_cast<const kwin::COPYDATASTRUCT *>(msg.lParam);
        received.append({record->dwData, QByteArray(static_cast<const char *>(record->lpData), int(record->cbData))});
        return true;
    });
    const ChildRun run = runProgram({QStringLiteral("x")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0).first, quintptr(10));
    const QByteArray payload = received.at(0).second;
    ASSERT_TRUE(payload.endsWith("} "));
    const QJsonObject object = QJsonDocument::fromJson(payload).object();
    EXPECT_EQ(object.value("argc").toInt(), 2);
    EXPECT_EQ(object.value("1").toString(), QStringLiteral("x"));
    EXPECT_TRUE(object.value("0").toString().endsWith(QStringLiteral("KMXMain")));
    EXPECT_EQ(object.size(), 3);
}

TEST(ShellStartupModes, SecondStartWithoutAMainWindowSendsNothingAndEnds)
{
    shelltest::init();
    ASSERT_FALSE(existProcess());
    const ChildRun run = runProgram({QStringLiteral("x")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
}

} // namespace kmxstartup_test

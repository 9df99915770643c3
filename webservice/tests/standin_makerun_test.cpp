#include "kwstestclient.h"
#include "ktestsupport.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_makerun_test {

// Starts the script with the interrupt at its default: a test run started in the background
// inherits an ignored SIGINT, and a shell cannot trap a signal ignored on entry. The test's own
// disposition is put back once the script is forked.
void startWithDefaultInterrupt(QProcess &script, const QStringList &arguments)
{
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    struct sigaction previous {};
    sigaction(SIGINT, &standard, &previous);
    script.start("/bin/bash", arguments);
    sigaction(SIGINT, &previous, nullptr);
}

// A script still running when a test ends is told to stop, so that it stops what it started.
struct StopOnExit {
    QProcess &script;
    ~StopOnExit()
    {
        if (script.state() == QProcess::NotRunning)
            return;
        script.terminate();
        if (!script.waitForFinished(ktest::kEventWaitMs))
            script.kill();
    }
};

// The stand-in started in the background for a process holds none of that process's files (a lock
// its starter held stays free) and ends once that process has ended, however it ended.
TEST(StandinProgram, HoldsNoFileOfItsStarterAndEndsWithTheProcessItWasStartedFor)
{
    QTemporaryDir dir;
    const QByteArray lockPath = QFile::encodeName(dir.filePath("starter.lock"));
    // Open without close-on-exec, as a shell's redirection leaves it to its children.
    const int lock = ::open(lockPath.constData(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(lock, 0);
    QProcess starter;
    starter.start("/bin/sleep", {"600"});
    ASSERT_TRUE(starter.waitForStarted(ktest::kEventWaitMs));
    QProcess standin;
    standin.setProcessChannelMode(QProcess::MergedChannels);
    standin.start(QStringLiteral(KWS_PROGRAM), {"--quiet", "--exit-with", QString::number(starter.processId())});
    ASSERT_TRUE(standin.waitForStarted(ktest::kEventWaitMs));
    QByteArray said;
    while (!said.contains("listening on ") && standin.waitForReadyRead(ktest::kEventWaitMs))
        said += standin.readAll();
    ASSERT_TRUE(said.contains("listening on ")) << said.constData();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(standin.processId()));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        EXPECT_NE(fd.symLinkTarget(), QString::fromLocal8Bit(lockPath)) << qPrintable(fd.fileName());
    ::close(lock);
    EXPECT_EQ(standin.state(), QProcess::Running);
    starter.kill();
    ASSERT_TRUE(starter.waitForFinished(ktest::kEventWaitMs));
    ASSERT_TRUE(standin.waitForFinished(ktest::kEventWaitMs));
    EXPECT_EQ(standin.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(standin.exitCode(), 0);
}

// The run script with a small program in place of the main program: the configuration it
// writes points at the stand-in, the program's request arrives, the stand-in ends with it.
TEST(StandinMakeRun, RunsTheProgramAgainstTheStandinAndStopsIt)
{
    const QString build = QFileInfo(QStringLiteral(KWS_PROGRAM)).dir().absoluteFilePath("..");
    QTemporaryDir run;
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KMX_RUN_PROGRAM", QStringLiteral(KWS_RUNPROBE));
    env.insert("KMX_RUN_DIR", run.path());
    // No display: the program runs on a virtual display of the script's own.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    script.setProcessEnvironment(env);
    script.setProcessChannelMode(QProcess::MergedChannels);
    const StopOnExit stop{script};
    // Arguments go on to the program; one naming a file is made absolute, since the program runs
    // in the run folder. The test's own folder holds the file.
    QTemporaryDir here;
    QFile named(here.filePath("named file.KCE5"));
    ASSERT_TRUE(named.open(QIODevice::WriteOnly));
    named.close();
    script.setWorkingDirectory(here.path());
    script.start("/bin/bash", {QStringLiteral(KWS_RUN_SCRIPT), build, "-ygz", "named file.KCE5", "no-such-file"});
    ASSERT_TRUE(script.waitForFinished(ktest::kEventWaitMs));
    const QString output = QString::fromUtf8(script.readAll());
    EXPECT_EQ(script.exitCode(), 0) << output.toStdString();

    const QRegularExpressionMatch address = QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(output);
    ASSERT_TRUE(address.hasMatch()) << output.toStdString();
    const QString port = address.captured(1);
    EXPECT_TRUE(output.contains("(Xvfb)")) << output.toStdString();
    EXPECT_TRUE(output.contains("demo account:     demo /")) << output.toStdString();
    // The firm's account the README names for a second login, with its password.
    EXPECT_TRUE(output.contains("other account:    firm / firm-pass-2\n")) << output.toStdString();

    // The configuration in the run folder points every address at the stand-in.
    const QSettings config(run.filePath("config.ini"), QSettings::IniFormat);
    const QString product = "http://127.0.0.1:" + port + "/kmx/";
    EXPECT_EQ(config.value("Url/KMXUrl").toString(), product);
    EXPECT_EQ(config.value("Url/KQRSUrl").toString(), product);
    EXPECT_EQ(config.value("Url/NetCheckUrl").toString(), "127.0.0.1:" + port);
    EXPECT_EQ(config.value("Account/ServiceUrl").toString(), "http://127.0.0.1:" + port + "/sso");
    for (const char *key : {"Account/SSOUrl", "Account/LoginTokenUrl", "Account/AuthorizedLocationUrl",
                            "Account/DelAuthorizedLocationUrl"})
        EXPECT_TRUE(config.value(key).toString().startsWith("http://127.0.0.1:" + port + "/sso/")) << key;
    EXPECT_FALSE(config.value("Account/ClientKey").toString().isEmpty());
    // The process-wide services read the same addresses from it.
    g_strConfigFileName = run.filePath("config.ini");
    kglobal::readAccountSettings();
    const QString account = "http://127.0.0.1:" + port + "/sso";
    EXPECT_EQ(g_strAccountServiceUrl, account);
    EXPECT_EQ(g_strSSOBaseUrl, account + "/oauth/token");
    EXPECT_EQ(g_strgetLoginToken, account + "/account/logintoken/");
    EXPECT_EQ(g_strUserAuthorizedLocationURL, account + "/authorizing/location");
    EXPECT_EQ(g_strdelUserAuthorizedLocationURL, account + "/authorizing/location/all");
    EXPECT_EQ(g_strClientKey, config.value("Account/ClientKey").toString());

    // The stand-in's control credential went into a file of the run folder that only this user
    // may read, and nowhere the script prints or writes.
    const QString controlFile = run.filePath("standin.control");
    EXPECT_TRUE(output.contains("control credential in " + controlFile)) << output.toStdString();
    QFile control(controlFile);
    ASSERT_TRUE(control.open(QIODevice::ReadOnly));
    EXPECT_EQ(control.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser), QFile::Permissions());
    const QString credential = QString::fromLatin1(control.readAll().trimmed());
    EXPECT_GE(credential.size(), 32);
    EXPECT_FALSE(output.contains(credential));
    for (const char *written : {"standin.out", "standin.log", "config.ini"}) {
        QFile file(run.filePath(written));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << written;
        EXPECT_FALSE(file.readAll().contains(credential.toLatin1())) << written;
    }

    // The program ran in the run folder, on a display of its own, and its request arrived.
    EXPECT_TRUE(output.contains("probe config=" + run.filePath("config.ini"))) << output.toStdString();
    EXPECT_TRUE(output.contains("cwd=" + QDir(run.path()).canonicalPath())) << output.toStdString();
    EXPECT_TRUE(output.contains("probe args=-ygz|" + QDir(here.path()).canonicalPath() + "/named file.KCE5|no-such-file\n"))
        << output.toStdString();
    EXPECT_FALSE(QRegularExpression("display=\\s").match(output).hasMatch()) << output.toStdString();
    EXPECT_TRUE(output.contains("probe status=200 popupversion=3")) << output.toStdString();
    QFile log(run.filePath("standin.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("GET /kmx/api/ndb!init.do -> 200"));

    // The stand-in ended with the program.
    const QRegularExpressionMatch pid = QRegularExpression("stand-in pid (\\d+)").match(output);
    ASSERT_TRUE(pid.hasMatch());
    EXPECT_TRUE(output.contains("stand-in stopped"));
    errno = 0;
    EXPECT_EQ(::kill(pid_t(pid.captured(1).toInt()), 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// Without a display the script waits for the program's first window, saves a picture of it and
// says how to stop; an interrupt (Ctrl+C) then stops the program and the stand-in.
TEST(StandinMakeRun, PicturesTheFirstWindowAndStopsEverythingOnInterrupt)
{
    const QString build = QFileInfo(QStringLiteral(KWS_PROGRAM)).dir().absoluteFilePath("..");
    QTemporaryDir run;
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KMX_RUN_PROGRAM", QStringLiteral(KWS_RUNPROBE));
    env.insert("KMX_RUN_DIR", run.path());
    env.insert("KMX_PROBE_WINDOW", "1");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    script.setProcessEnvironment(env);
    script.setProcessChannelMode(QProcess::MergedChannels);
    const StopOnExit stop{script};
    startWithDefaultInterrupt(script, {QStringLiteral(KWS_RUN_SCRIPT), build});
    QString output;
    const QString stopHint = QStringLiteral("Ctrl+C stops it, the display and the stand-in");
    while (!output.contains(stopHint) && script.state() != QProcess::NotRunning && script.waitForReadyRead(ktest::kEventWaitMs))
        output += QString::fromUtf8(script.readAll());
    ASSERT_TRUE(output.contains(stopHint)) << output.toStdString();
    const QString picture = run.filePath("first-window.png");
    EXPECT_TRUE(output.contains("first window") && output.contains(picture)) << output.toStdString();
    const QImage image(picture);
    ASSERT_FALSE(image.isNull()) << picture.toStdString();
    EXPECT_EQ(image.size(), QSize(1280, 800));
    // The probe's window is painted on the picture.
    EXPECT_EQ(image.pixelColor(10, 10), QColor(60, 157, 246));

    const QRegularExpressionMatch program = QRegularExpression("\\(pid (\\d+)\\)").match(output);
    ASSERT_TRUE(program.hasMatch()) << output.toStdString();
    ASSERT_EQ(::kill(pid_t(script.processId()), SIGINT), 0);
    ASSERT_TRUE(script.waitForFinished(ktest::kEventWaitMs));
    output += QString::fromUtf8(script.readAll());
    EXPECT_EQ(script.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("stand-in stopped")) << output.toStdString();
    errno = 0;
    EXPECT_EQ(::kill(pid_t(program.captured(1).toInt()), 0), -1) << output.toStdString();
    EXPECT_EQ(errno, ESRCH);
    const QRegularExpressionMatch standin = QRegularExpression("stand-in pid (\\d+)").match(output);
    ASSERT_TRUE(standin.hasMatch());
    errno = 0;
    EXPECT_EQ(::kill(pid_t(standin.captured(1).toInt()), 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

} // namespace standin_makerun_test

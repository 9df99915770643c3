#pragma once
// What the tests that start the real program share: the configuration and the private folders it
// runs with, the stand-in started as make run starts it, this test program started again for a
// child test that runs the program, and the child's report and keys on its windows.
#include "kmxstartup.h"
#include "ktestsupport.h"
#include "kwebservicestandin.h"
#include "readconfigfile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPair>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>
#include <utility>

namespace shelltest {

// The folder for the run's pictures, $KTB_SCREENS_DIR, emptied; empty when the run is not on a
// display with it set.
inline QString emptiedScreensFolder()
{
    const QString shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    if (shots.isEmpty() || qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        return QString();
    QDir(shots).removeRecursively();
    if (!QDir().mkpath(shots)) {
        // Failed, and the walk that asked does not start.
        ADD_FAILURE() << "no folder for the pictures: " << qPrintable(shots);
        return QString();
    }
    return shots;
}

// A line of the child's report, on its standard output at once.
inline void say(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

template <class T>
T *visibleTopLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    }
    return nullptr;
}

// Focus in (the hint goes), the keys, focus out, as the user's click and typing give them.
inline void typeInto(QLineEdit *field, const QString &text)
{
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(field, &in);
    field->selectAll();
    QTest::keyClicks(field, text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(field, &out);
}

// A new temporary folder, removed as the process ends, once, after what was registered to run at
// exit later (the program's single-instance lock, which lies in its private folders).
inline QTemporaryDir *folderUntilExit()
{
    static std::vector<std::unique_ptr<QTemporaryDir>> kept;
    kept.push_back(std::make_unique<QTemporaryDir>());
    return kept.back().get();
}

// Whether this process has run the program (runProgramHere).
inline bool &programRanHere()
{
    static bool ran = false;
    return ran;
}

// The program's own start in this process, as its entry calls it; its exit code. The program
// reads its configuration once per process, so it runs once in a process (playedInAChildOfItsOwn).
inline int runProgramHere(int argc, char **argv)
{
    programRanHere() = true;
    return kshell::runMain(argc, argv);
}

// The program makes its own application and keeps state for the life of its process, so a
// walkthrough plays in a process of its own: in one that holds another test's application or has
// run the program before (the whole test program run on a display), the running test is run again
// alone in a new process of this program (ktest::rerunAlone), whose end is its result. True then:
// the test returns at once. Off a display the test skips itself here.
inline bool playedInAChildOfItsOwn()
{
    if (qEnvironmentVariableIsEmpty("KTB_SCREENS_DIR") || qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        return false;
    if (!QCoreApplication::instance() && !programRanHere())
        return false;
    return ktest::rerunAlone();
}

// The first line of a walkthrough's test.
#define SHELLTEST_PLAY_ALONE()                          \
    do {                                                \
        if (shelltest::playedInAChildOfItsOwn())        \
            return;                                     \
    } while (0)

// The stand-in serving this process's program, to stop as its application goes.
inline KWebServiceStandin *&standinEndingWithTheApplication()
{
    static KWebServiceStandin *standin = nullptr;
    return standin;
}

// Stops an in-process stand-in as the program's application starts to go (a post routine): its
// thread, still serving, would otherwise dispatch events through the application being torn down
// and crash the test. Called once per run of the program; the stand-in's own stop after it is
// harmless.
inline void stopWithTheApplication(KWebServiceStandin *standin)
{
    standinEndingWithTheApplication() = standin;
    qAddPostRoutine([] {
        if (KWebServiceStandin *running = std::exchange(standinEndingWithTheApplication(), nullptr))
            running->stop();
    });
}

// Do, run once as the next application of this process is made, by the application's start
// routines. Qt keeps those for the life of the process and calls them for every application made
// (and more than once for one): armed for one application, a later run of the program in this
// process meets neither this run's routine nor an earlier run's.
template <void (*Do)()>
struct NextApplication {
    static bool &armed()
    {
        static bool value = false;
        return value;
    }
    static void routine()
    {
        if (std::exchange(armed(), false))
            Do();
    }
};

template <void (*Do)()>
void onTheNextApplication()
{
    static bool added = false;
    NextApplication<Do>::armed() = true;
    if (!std::exchange(added, true))
        qAddPreRoutine(&NextApplication<Do>::routine);
}

template <void (*Start)()>
void queueStart()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), Start, Qt::QueuedConnection);
}

// Start queued once the program's next application exists, to run as its event loop does.
template <void (*Start)()>
void startWithTheNextApplication()
{
    onTheNextApplication<&queueStart<Start>>();
}

// The configuration that points the program at the stand-in: its pages, the network check and
// the account service with the program's client.
inline QByteArray standinConfig(const KWebServiceStandin &standin)
{
    return QStringLiteral("[Url]\nKMXUrl=%1\nKQRSUrl=%1\nNetCheckUrl=127.0.0.1:%2\n[Account]\nServiceUrl=%3\nClientKey=%4\nClientSecret=%5\n")
        .arg(standin.productUrl())
        .arg(standin.port())
        .arg(standin.accountUrl(), standin.clientKey(), standin.clientSecret())
        .toUtf8();
}

inline bool writeStandinConfig(const QString &path, const KWebServiceStandin &standin)
{
    QFile config(path);
    const QByteArray text = standinConfig(standin);
    return config.open(QIODevice::WriteOnly | QIODevice::Truncate) && config.write(text) == text.size();
}

// The stand-in started in this process, and the configuration that points the program at it.
inline void startStandin(KWebServiceStandin &standin, const QString &config)
{
    QString error;
    ASSERT_TRUE(standin.start(&error)) << qPrintable(error);
    ASSERT_TRUE(writeStandinConfig(config, standin));
}

// The folders the program keeps its state in (runtime, configuration, data, home), made under
// root, with the variables that name them: the single-instance lock, the window names and the
// settings of the run meet no one else's.
inline QList<QPair<QString, QString>> privateFolders(const QString &root)
{
    for (const char *sub : {"run", "config", "data", "home"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return {{QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run")},
            {QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config")},
            {QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data")},
            {QStringLiteral("HOME"), root + QStringLiteral("/home")}};
}

// For a started process: the private folders under root, the configuration file, the platform,
// and no keyring.
inline void usePrivateFolders(QProcessEnvironment &env, const QString &root, const QString &config, const QString &platform)
{
    for (const auto &folder : privateFolders(root))
        env.insert(folder.first, folder.second);
    env.insert(QStringLiteral("KMX_CONFIG_FILE"), config);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
}

// For this process, which runs the program itself.
inline void usePrivateFoldersHere(const QString &root)
{
    for (const auto &folder : privateFolders(root))
        qputenv(folder.first.toLatin1().constData(), QFile::encodeName(folder.second));
}

// The tax reform's demonstration application folder at `folder`, laid out by make run's own tool
// beside the program; true when the tool succeeded.
inline bool layOutTaxReformDemo(const QString &folder, const QString &program)
{
    const QString tool = QFileInfo(program).path() + QStringLiteral("/taxreform-demo-folder");
    return std::system(QStringLiteral("'%1' '%2' 2>/dev/null").arg(tool, folder).toLocal8Bit().constData()) == 0;
}

// The stand-in as make run starts it: its program (beside the main program) in the background,
// writing the configuration; its output and pid files under root. The stand-in's process id once
// it listens, or -1.
inline qint64 startStandinProgram(const QString &root, const QString &config, const QString &program)
{
    const QString out = root + QStringLiteral("/standin.out");
    const QString pidFile = root + QStringLiteral("/standin.pid");
    const QString standin = QFileInfo(program).path() + QStringLiteral("/webservice-standin");
    // It ends with this process, however this process ends.
    const QString command = QStringLiteral("('%1' --write-config '%2' --quiet --exit-with %5 > '%3' 2>/dev/null & echo $! > '%4')")
                                .arg(standin, config, out, pidFile)
                                .arg(qint64(::getpid()));
    if (std::system(command.toLocal8Bit().constData()) != 0)
        return -1;
    bool listening = false;
    for (int i = 0; i < 200 && !listening; ++i) {
        QFile file(out);
        listening = file.open(QIODevice::ReadOnly) && file.readAll().contains("listening on ");
        if (!listening)
            QThread::msleep(50);
    }
    QFile pid(pidFile);
    if (!pid.open(QIODevice::ReadOnly))
        return -1;
    const qint64 id = pid.readAll().trimmed().toLongLong();
    if (listening)
        return id;
    // One that never listened is no use to the test and would outlive it.
    if (id > 0)
        ::kill(pid_t(id), SIGTERM);
    return -1;
}

// This test program started again for the child tests the filter names, in the environment; its
// standard output read every readMs until it ends, or killed after boundMs. `seen` is told the
// output so far after every read.
struct ChildRun {
    QByteArray output;
    bool ended = false;
    int exitCode = -1;
    // The child's report: its lines without the empty ones and GoogleTest's own.
    QStringList lines() const
    {
        QStringList out;
        for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n')))
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('[')))
                out << line;
        return out;
    }
};

inline ChildRun runChildTests(const QProcessEnvironment &env, const QString &filter, int boundMs, int readMs,
                              const std::function<void(const QByteArray &)> &seen = {})
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    ChildRun run;
    EXPECT_TRUE(child.waitForStarted(ktest::kEventWaitMs));
    QElapsedTimer clock;
    clock.start();
    while (child.state() != QProcess::NotRunning && clock.elapsed() < boundMs) {
        child.waitForReadyRead(readMs);
        run.output += child.readAllStandardOutput();
        if (seen)
            seen(run.output);
    }
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(ktest::kEventWaitMs);
    } else {
        run.ended = true;
        run.exitCode = child.exitCode();
    }
    run.output += child.readAllStandardOutput();
    return run;
}

} // namespace shelltest

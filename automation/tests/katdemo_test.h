#pragma once
// What the curl tests share: the demo program with the engine preloaded, in a process group of
// its own with its X server, and curl's reply to one request.
#include "katprobe_test.h"
#include "ktestsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace katdemo_test {

struct Curl {
    int exitCode = -1;
    QByteArray output;
};

inline Curl curl(quint16 port, const QString &path, const QStringList &extra = {})
{
    QProcess process;
    process.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("-g"),
                                                      QStringLiteral("--path-as-is"), QStringLiteral("--max-time"),
                                                      QStringLiteral("30")}
                                              + extra
                                              << QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(path));
    Curl result;
    if (!process.waitForStarted(ktest::kEventWaitMs) || !process.waitForFinished(ktest::kEventWaitMs))
        return result;
    result.exitCode = process.exitCode();
    result.output = process.readAllStandardOutput();
    return result;
}

// The reply's body, after the blank line that ends the headers.
inline QByteArray bodyOf(const Curl &reply)
{
    const int end = reply.output.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : reply.output.mid(end + 4);
}

inline QByteArray statusOf(const Curl &reply)
{
    return reply.output.left(reply.output.indexOf("\r\n"));
}

struct Demo {
    // The arguments go to the demo program (--kit opens its kit and ribbon windows).
    explicit Demo(const QStringList &arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // The X server's cookie and pipe too: the group is killed, and the folder goes with the test.
        environment.insert(QStringLiteral("TMPDIR"), runtime.path());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(work.path());
        process.start(QStringLiteral("setsid"),
                      QStringList{QStringLiteral("/bin/sh"), QStringLiteral(KTB_XVFB_RUN_SCRIPT), QStringLiteral("env"),
                                  QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("QT_XCB_GL_INTEGRATION=none"),
                                  QStringLiteral("LD_PRELOAD=") + katprobe_test::preloadValue(), katprobe_test::demoProgramIn(work.path())}
                          + arguments);
        if (!process.waitForStarted(ktest::kEventWaitMs))
            return;
        for (int i = 0; i < 3000 && !port && process.state() == QProcess::Running; ++i) {
            port = katprobe_test::portOfProcess(-1, runtime.path());
            if (!port)
                QThread::msleep(20);
        }
    }
    ~Demo()
    {
        if (process.state() != QProcess::NotRunning) {
            ::kill(-pid_t(process.processId()), SIGKILL);
            process.waitForFinished(ktest::kEventWaitMs);
        }
    }
    QByteArray body(const QString &path) const { return bodyOf(curl(port, path)); }
    QByteArray log() const
    {
        QFile file(QDir(work.path()).filePath(QStringLiteral("KAT.log")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir runtime;
    QTemporaryDir work;
    QProcess process;
    quint16 port = 0;
};

} // namespace katdemo_test

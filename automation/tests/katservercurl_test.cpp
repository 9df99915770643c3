// A real program with the engine preloaded, on its own X server, driven with curl as a test
// runner drives it.
#include "katprobe_test.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace katservercurl_test {

namespace {

struct Curl {
    int exitCode = -1;
    QByteArray output;
};

Curl curl(quint16 port, const QString &path, const QStringList &extra = {})
{
    QProcess process;
    process.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("-g"),
                                                      QStringLiteral("--path-as-is"), QStringLiteral("--max-time"),
                                                      QStringLiteral("30")}
                                              + extra
                                              << QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(path));
    Curl result;
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        return result;
    result.exitCode = process.exitCode();
    result.output = process.readAllStandardOutput();
    return result;
}

// The program under test, in a process group of its own with its X server.
struct Demo {
    Demo()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(work.path());
        process.start(QStringLiteral("setsid"),
                      {QStringLiteral("xvfb-run"), QStringLiteral("-a"), QStringLiteral("env"),
                       QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("QT_XCB_GL_INTEGRATION=none"),
                       QStringLiteral("LD_PRELOAD=") + katprobe_test::preloadValue(), QStringLiteral(KAT_DEMO)});
        if (!process.waitForStarted())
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
            process.waitForFinished();
        }
    }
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

TEST(KatServerCurl, CurlFindsTheButtonAndWrongRequestsGetTheirStatuses)
{
    Demo demo;
    ASSERT_NE(demo.port, 0) << demo.process.readAllStandardError().constData();

    const Curl found = curl(demo.port, QStringLiteral("OK$find()"));
    EXPECT_EQ(found.exitCode, 0);
    EXPECT_TRUE(found.output.startsWith("HTTP/1.1 211 OK\r\nContent-Length: 4\r\n")) << found.output.constData();
    EXPECT_TRUE(found.output.endsWith("\r\n\r\ntrue"));

    const Curl missing = curl(demo.port, QStringLiteral("Nope$find()"));
    EXPECT_TRUE(missing.output.endsWith("\r\n\r\nfalse")) << missing.output.constData();

    const Curl noDollar = curl(demo.port, QStringLiteral("OKfind()"));
    EXPECT_TRUE(noDollar.output.startsWith("HTTP/1.1 514 OK\r\n")) << noDollar.output.constData();
    EXPECT_TRUE(noDollar.output.contains("ReturnCodeComment: 解析错误 \r\n"));

    const Curl windows = curl(demo.port, QStringLiteral("x?toolkit$getWindowName()"));
    EXPECT_TRUE(windows.output.endsWith("\r\n\r\nKAT Demo;")) << windows.output.constData();

    // No reply to another method: curl gives up waiting (28).
    const Curl post = curl(demo.port, QStringLiteral("OK$find()"), {QStringLiteral("-X"), QStringLiteral("POST"),
                                                                    QStringLiteral("--max-time"), QStringLiteral("2")});
    EXPECT_EQ(post.exitCode, 28);
    EXPECT_EQ(post.output, QByteArray());

    const Curl secret = curl(demo.port, QStringLiteral("OK$find(hunter2,%22more%22)?ExactMatch"));
    EXPECT_TRUE(secret.output.endsWith("\r\n\r\ntrue")) << secret.output.constData();
    const QByteArray log = demo.log();
    EXPECT_TRUE(log.contains(" Execute Test: OK$find()\r\n")) << log.constData();
    EXPECT_TRUE(log.contains(" Execute Test: OK$find(***,***)?ExactMatch\r\n"));
    EXPECT_FALSE(log.contains("hunter2"));

    // Closing its window ends the program, and the engine with it.
    const Curl close = curl(demo.port, QStringLiteral("x?toolkit$closeWindow(KAT%20Demo)"));
    EXPECT_TRUE(close.output.startsWith("HTTP/1.1 212 OK\r\n")) << close.output.constData();
    EXPECT_TRUE(demo.process.waitForFinished(30000));
}

// The reply's body, after the blank line that ends the headers.
QByteArray bodyOf(const Curl &reply)
{
    const int end = reply.output.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : reply.output.mid(end + 4);
}

QByteArray statusOf(const Curl &reply)
{
    return reply.output.left(reply.output.indexOf("\r\n"));
}

TEST(KatCurlEndToEnd, ATestClientDrivesTheProgramsWidgetsAndReadsWhatTheyShow)
{
    Demo demo;
    ASSERT_NE(demo.port, 0) << demo.process.readAllStandardError().constData();

    const Curl typed = curl(demo.port, QStringLiteral("Name$setText(abc,true)"));
    EXPECT_EQ(statusOf(typed), "HTTP/1.1 212 OK") << typed.output.constData();
    const Curl name = curl(demo.port, QStringLiteral("Name$getText()"));
    EXPECT_EQ(statusOf(name), "HTTP/1.1 211 OK");
    EXPECT_EQ(bodyOf(name), "abc");

    const Curl click = curl(demo.port, QStringLiteral("OK$click()"));
    EXPECT_TRUE(click.output.startsWith("HTTP/1.1 212 OK\r\nContent-Length: 0\r\n")) << click.output.constData();
    EXPECT_TRUE(click.output.contains("ReturnCodeComment: 成功 \r\n"));
    const Curl label = curl(demo.port, QStringLiteral("Label$getText()"));
    EXPECT_EQ(statusOf(label), "HTTP/1.1 211 OK");
    EXPECT_EQ(bodyOf(label), "Hello abc");

    curl(demo.port, QStringLiteral("Name$setText(%E4%B8%AD%E6%96%87%E5%90%8D,true)"));
    EXPECT_EQ(bodyOf(curl(demo.port, QStringLiteral("Name$getText()"))), "中文名");

    EXPECT_EQ(statusOf(curl(demo.port, QStringLiteral("Agree$setChecked(true)"))), "HTTP/1.1 212 OK");
    const Curl checked = curl(demo.port, QStringLiteral("Agree$checked()"));
    EXPECT_EQ(statusOf(checked), "HTTP/1.1 211 OK");
    EXPECT_EQ(bodyOf(checked), "true");

    EXPECT_EQ(statusOf(curl(demo.port, QStringLiteral("Choice$select(Two)"))), "HTTP/1.1 212 OK");
    EXPECT_EQ(bodyOf(curl(demo.port, QStringLiteral("Choice$selected()"))), "Two");
    EXPECT_EQ(bodyOf(curl(demo.port, QStringLiteral("Count$setText(150)"))), "超过的设置的最大范围，请在0,99");
    curl(demo.port, QStringLiteral("Count$setText(42)"));
    EXPECT_EQ(bodyOf(curl(demo.port, QStringLiteral("Count$getText()"))), "42");

    // The box the click opens: closed by the engine when asked, else told about and left open.
    const Curl closed = curl(demo.port, QStringLiteral("ShowBox$click()?CloseUnExpactPopupWindow"));
    EXPECT_EQ(statusOf(closed), "HTTP/1.1 519 OK") << closed.output.constData();
    EXPECT_EQ(bodyOf(curl(demo.port, QStringLiteral("x?toolkit$getWindowName()"))), "KAT Demo;");

    const Curl unexpected = curl(demo.port, QStringLiteral("ShowBox$click()"));
    EXPECT_EQ(statusOf(unexpected), "HTTP/1.1 519 OK");
    EXPECT_TRUE(bodyOf(unexpected).startsWith("Notice\r\n")) << unexpected.output.constData();
    EXPECT_TRUE(bodyOf(unexpected).contains("Context: The box is open."));
    EXPECT_EQ(bodyOf(closed), bodyOf(unexpected));
    curl(demo.port, QStringLiteral("x?toolkit$closeWindow(Notice)"));

    const Curl expected = curl(demo.port, QStringLiteral("ShowBox$click()?PopupWindow="));
    EXPECT_EQ(statusOf(expected), "HTTP/1.1 213 OK") << expected.output.constData();
    EXPECT_EQ(bodyOf(expected), "Notice");
    curl(demo.port, QStringLiteral("x?toolkit$closeWindow(Notice)"));

    const Curl missing = curl(demo.port, QStringLiteral("Nope$click()"));
    EXPECT_EQ(statusOf(missing), "HTTP/1.1 515 OK");
    EXPECT_EQ(bodyOf(missing), "Not found Nope corresponding control");

    curl(demo.port, QStringLiteral("x?toolkit$closeWindow(KAT%20Demo)"));
    EXPECT_TRUE(demo.process.waitForFinished(30000));
}

} // namespace

} // namespace katservercurl_test

// The server's bytes on the wire, seen by a raw socket client: the request line as it is read
// and decoded, the reply's status line, headers and body, and the reply to lines that are no request.
#include "katprobe_test.h"
#include "ktestsupport.h"
#include "katserver.h"
#include "katlog.h"
#include "katservernames.h"
#include "kattaskcenter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>
#include <thread>

namespace kattransport_test {

namespace {

struct Server {
    Server()
    {
        daemon.start();
        for (int i = 0; i < 2000 && !daemon.port(); ++i)
            QThread::msleep(5);
    }
    ~Server()
    {
        daemon.finish();
        daemon.wait();
    }
    KATHttpDaemon daemon;
};

struct Fixture : katprobe_test::Registered {
    Fixture()
    {
        window.setWindowTitle(QStringLiteral("Main"));
        window.setGeometry(100, 50, 300, 100);
        (new QPushButton(QStringLiteral("OK"), &window))->setGeometry(10, 10, 60, 24);
        katprobe_test::newProbeButton(QStringLiteral("Probe"), &window)->setGeometry(80, 10, 60, 24);
        window.show();
    }
    katprobe_test::WorkFolder folder;
    QWidget window;
    Server server;
};

// Sends the pieces (pausing between them), optionally closes its sending half, and reads until
// the server closes; this thread runs the events meanwhile.
QByteArray exchange(quint16 port, const QList<QByteArray> &pieces, bool halfClose = false, bool *closedByServer = nullptr)
{
    QByteArray received;
    QEventLoop loop;
    std::thread client([&] {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (socket.waitForConnected(ktest::kEventWaitMs)) {
            for (int i = 0; i < pieces.size(); ++i) {
                if (i > 0)
                    QThread::msleep(100);
                socket.write(pieces.at(i));
                socket.waitForBytesWritten(ktest::kEventWaitMs);
            }
            if (halfClose)
                ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
            while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(ktest::kEventWaitMs))
                received += socket.readAll();
            received += socket.readAll();
            if (closedByServer)
                *closedByServer = socket.state() != QAbstractSocket::ConnectedState;
        }
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    client.join();
    return received;
}

QString offsetText()
{
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return QStringLiteral("%1%2%3")
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

TEST(KatTransportBytes, RepliesCarryTheirHeadersInOrder)
{
    // A zone with minutes in its offset shows that the offset is the machine's.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Asia/Kathmandu");
    Fixture fixture;
    const QByteArray reply = exchange(fixture.server.daemon.port(), {"GET /OK$find() HTTP/1.1\r\nHost: x\r\n\r\n"});
    const QRegularExpression shape(QStringLiteral(
        "^HTTP/1\\.1 211 OK\r\nContent-Length: 4\r\nServer: KAT HTTP Server\r\nRunTime: [0-9.e-]+\r\n"
        "MemoryUsage: [0-9]+\r\nContent-Type: text/plain;charset=utf-8\r\nDate: \\S+, \\d{1,2} \\d{1,2} \\d{4} "
        "\\d\\d:\\d\\d:\\d\\d \\+0545\r\nReturnCodeComment: 成功返回 \r\n\r\ntrue$"));
    EXPECT_TRUE(shape.match(QString::fromUtf8(reply)).hasMatch()) << reply.constData();
    EXPECT_EQ(offsetText(), QStringLiteral("+0545"));
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
}

struct Case {
    QList<QByteArray> pieces;
    const char *statusLine;
    const char *tail;
};

TEST(KatTransportBytes, RequestLinesAreReadAndDecodedAsSent)
{
    Fixture fixture;
    const Case cases[] = {
        // The body's length counts UTF-8 bytes.
        {{"GET /Probe$takeText(%E4%B8%AD%E6%96%87) HTTP/1.1\r\n"}, "HTTP/1.1 211 OK\r\nContent-Length: 11\r\n",
         "ReturnCodeComment: 成功返回 \r\n\r\ntext:中文"},
        {{"GET /Nope$click() HTTP/1.0\r\n"}, "HTTP/1.0 515 OK\r\nContent-Length: 36\r\n",
         "ReturnCodeComment: 查找失败 \r\n\r\nNot found Nope corresponding control"},
        {{"GET /OK$find() KAT/9\r\n"}, "KAT/9 211 OK\r\n", "\r\n\r\ntrue"},
        {{"GET /Main%2FOK$find() HTTP/1.1\r\n"}, "HTTP/1.1 211 OK\r\n", "\r\n\r\ntrue"},
        {{"GET /Probe$takeText(x%2528y%2522z) HTTP/1.1\r\n"}, "HTTP/1.1 211 OK\r\n", "\r\n\r\ntext:x(y%22z"},
        {{"GET /OK$click() HTTP/1.1\r\n"}, "HTTP/1.1 212 OK\r\nContent-Length: 0\r\n", "ReturnCodeComment: 成功 \r\n\r\n"},
        // A line that comes in two reads is read to its end.
        {{"GET /OK$fi", "nd() HTTP/1.1\r\n"}, "HTTP/1.1 211 OK\r\n", "\r\n\r\ntrue"},
        {{"GET /OK$find() HTTP/1.1\n"}, "HTTP/1.1 211 OK\r\n", "\r\n\r\ntrue"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pieces.join().constData());
        const QByteArray reply = exchange(fixture.server.daemon.port(), c.pieces);
        EXPECT_TRUE(reply.startsWith(c.statusLine)) << reply.constData();
        EXPECT_TRUE(reply.endsWith(c.tail)) << reply.constData();
    }
}

TEST(KatMalformedRequests, LinesThatAreNoRequestGetTheParseErrorReplyAndAreClosed)
{
    Fixture fixture;
    const struct {
        QByteArray line;
        const char *statusLine;
    } cases[] = {
        {"POST /OK$find() HTTP/1.1\r\n", "HTTP/1.1 514 OK\r\n"},
        {"GET\r\n", "HTTP/1.0 514 OK\r\n"},
        {"GET / HTTP/1.1\r\n", "HTTP/1.1 514 OK\r\n"},
        {"GET /OK$find()\r\n", "HTTP/1.0 514 OK\r\n"},
        {"\r\n", "HTTP/1.0 514 OK\r\n"},
        // Bytes that are no text, and a line past the cap that the client is still sending.
        {QByteArray("\x16\x03\x01\0\xff\xfe garbage\n", 17), "HTTP/1.0 514 OK\r\n"},
        // Text ends at a zero byte, so this line holds no protocol either.
        {QByteArray("GET /\0\xff$find() HTTP/1.1\r\n", 26), "HTTP/1.0 514 OK\r\n"},
        {QByteArray(200000, 'a'), "HTTP/1.0 514 OK\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.left(40).toPercentEncoding().constData());
        bool closed = false;
        const QByteArray reply = exchange(fixture.server.daemon.port(), {c.line}, false, &closed);
        EXPECT_TRUE(reply.startsWith(c.statusLine)) << reply.constData();
        EXPECT_TRUE(reply.contains("\r\nReturnCodeComment: 解析错误 \r\n\r\n")) << reply.constData();
        EXPECT_TRUE(closed) << "the server closes the connection after its reply";
    }
    // A peer that closes before its line ends gets nothing; the server still answers afterwards.
    EXPECT_EQ(exchange(fixture.server.daemon.port(), {QByteArray("GET /OK$find() HTTP/1.1", 23)}, true), QByteArray());
    EXPECT_TRUE(exchange(fixture.server.daemon.port(), {"GET /OK$find() HTTP/1.1\r\n"}).endsWith("\r\n\r\ntrue"));
}

TEST(KatTransportBytes, ConnectionsBeyondTheCapAreClosedUnread)
{
    Fixture fixture;
    const quint16 port = fixture.server.daemon.port();
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < KATTcpServer::kMaxConnections; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(idle.back()->waitForConnected(ktest::kEventWaitMs));
    }
    EXPECT_EQ(exchange(port, {"GET /OK$find() HTTP/1.1\r\n"}), QByteArray());
    idle.clear();
    // Once the idle ones have gone, requests are served again.
    QByteArray reply;
    for (int i = 0; i < 200 && reply.isEmpty(); ++i) {
        reply = exchange(port, {"GET /OK$find() HTTP/1.1\r\n"});
        if (reply.isEmpty())
            QThread::msleep(20);
    }
    EXPECT_TRUE(reply.endsWith("\r\n\r\ntrue")) << reply.constData();
}

// Runs the events until the condition holds (checked between them); false after a minute.
bool runUntil(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer check;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > 60000)
            loop.quit();
    });
    check.start(2);
    if (!done())
        loop.exec();
    return done();
}

// A window that never comes: the request is answered as timed out once the bound has passed, and
// leaves nothing waiting behind.
TEST(KatBoundedWaits, AWindowThatNeverComesIsAnsweredAfterTheBound)
{
    EXPECT_EQ(kat::windowWaitTimeout(), 60000);
    Fixture fixture;
    kat::setWindowWaitTimeout(50);
    const QByteArray reply = exchange(fixture.server.daemon.port(), {"GET /OK$click()?WaitForWindow=Never HTTP/1.1\r\n"});
    kat::setWindowWaitTimeout(0);
    // The command ran; no window came, so no 213 and no caption.
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 212 OK\r\nContent-Length: 0\r\n")) << reply.constData();
    EXPECT_TRUE(fixture.folder.logText().contains(QStringLiteral("WaitForFinish TimeOut: OK$click()?WaitForWindow=Never")))
        << qPrintable(fixture.folder.logText());
    EXPECT_EQ(KATTaskCenter::instance()->activeCount(), 0);
    EXPECT_EQ(KATTaskCenter::windowWaitCount(), 0);
    EXPECT_TRUE(exchange(fixture.server.daemon.port(), {"GET /OK$find() HTTP/1.1\r\n"}).endsWith("\r\n\r\ntrue"));
}

// As many waiting requests as the server takes connections: a new request still gets through, and
// the wait that has lasted longest is answered to make room for it.
TEST(KatBoundedWaits, WaitingRequestsLeaveAConnectionFree)
{
    Fixture fixture;
    const quint16 port = fixture.server.daemon.port();
    std::vector<std::unique_ptr<QTcpSocket>> waiting;
    for (int i = 0; i < KATTcpServer::kMaxConnections; ++i) {
        waiting.push_back(std::make_unique<QTcpSocket>());
        waiting.back()->connectToHost(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(waiting.back()->waitForConnected(ktest::kEventWaitMs));
        waiting.back()->write(QStringLiteral("GET /OK$click()?WaitForWindow=Never%1 HTTP/1.1\r\n").arg(i).toUtf8());
    }
    ASSERT_TRUE(runUntil([] { return KATTaskCenter::windowWaitCount() == KATTcpServer::kMaxConnections; }))
        << KATTaskCenter::windowWaitCount();
    const auto answered = [&waiting] {
        int count = 0;
        for (const auto &socket : waiting)
            count += socket->bytesAvailable() > 0 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(answered(), 0);

    EXPECT_TRUE(exchange(port, {"GET /OK$find() HTTP/1.1\r\n"}).endsWith("\r\n\r\ntrue"));
    EXPECT_TRUE(runUntil([&] { return answered() == 1; }));
    EXPECT_EQ(KATTaskCenter::windowWaitCount(), KATTcpServer::kMaxConnections - 1);
    EXPECT_EQ(fixture.folder.logText().count(QStringLiteral("WaitForFinish TimeOut: ")), 1);

    // The rest are ended the same way, and every client gets its reply.
    while (KATTaskCenter::endOldestWindowWait()) {
    }
    EXPECT_TRUE(runUntil([&] { return answered() == KATTcpServer::kMaxConnections; })) << answered();
    for (const auto &socket : waiting)
        EXPECT_TRUE(socket->readAll().startsWith("HTTP/1.1 212 OK\r\n"));
    EXPECT_EQ(KATTaskCenter::instance()->activeCount(), 0);
}

TEST(KatTransportBytes, AnotherUsersClientGetsNoReply)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a client of another user needs a root test run";
    Fixture fixture;
    QProcess curl;
    QEventLoop loop;
    QObject::connect(&curl, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    curl.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                           QStringLiteral("--clear-groups"), QStringLiteral("curl"), QStringLiteral("-s"),
                                           QStringLiteral("-g"), QStringLiteral("--path-as-is"),
                                           QStringLiteral("http://127.0.0.1:%1/OK$find()").arg(fixture.server.daemon.port())});
    ASSERT_TRUE(curl.waitForStarted(ktest::kEventWaitMs));
    loop.exec();
    EXPECT_EQ(curl.readAllStandardOutput(), QByteArray());
    // The server closed the connection unread: an empty reply (52) or a reset (56).
    EXPECT_TRUE(curl.exitCode() == 52 || curl.exitCode() == 56) << curl.exitCode();
}

// The names live in a runtime folder of the test's own, so that no other engine on the machine
// takes part.
struct PrivateRuntime {
    PrivateRuntime() : previous(qgetenv("XDG_RUNTIME_DIR")) { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path())); }
    ~PrivateRuntime() { qputenv("XDG_RUNTIME_DIR", previous); }
    QTemporaryDir dir;
    QByteArray previous;
};

// A program with the engine preloaded, offscreen, in the current runtime folder.
struct PreloadedDemo {
    explicit PreloadedDemo(const QString &folder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LD_PRELOAD"), katprobe_test::preloadValue());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder);
        process.start(katprobe_test::demoProgramIn(folder), QStringList());
        if (!process.waitForStarted(ktest::kEventWaitMs))
            return;
        for (int i = 0; i < 1500 && !port && process.state() == QProcess::Running; ++i) {
            port = katprobe_test::portOfProcess(process.processId());
            if (!port)
                QThread::msleep(20);
        }
    }
    ~PreloadedDemo()
    {
        process.kill();
        process.waitForFinished(ktest::kEventWaitMs);
    }
    QProcess process;
    quint16 port = 0;
};

TEST(KatTransportBytes, ASecondEngineInAnotherProcessSkipsThePortsOthersHold)
{
    PrivateRuntime runtime;
    katprobe_test::Registered registered;
    katprobe_test::WorkFolder folder;
    PreloadedDemo first(folder.path());
    ASSERT_NE(first.port, 0);
    EXPECT_TRUE(kat::mutexExists(KATTcpServer::portMutexName(first.port)));
    EXPECT_TRUE(kat::mutexExists(KAT_ENGINE_MUTEX_NAME));

    // The next port is held by name only: the second engine passes it by although nothing
    // listens there.
    QProcess holder;
    holder.start(QStringLiteral(KAT_LOCKHOLDER), {QString::fromLatin1(KATTcpServer::portMutexName(first.port + 1))});
    ASSERT_TRUE(holder.waitForStarted(ktest::kEventWaitMs));
    while (!holder.canReadLine() && holder.waitForReadyRead(ktest::kEventWaitMs)) {
    }
    ASSERT_EQ(holder.readLine().trimmed(), "held");

    PreloadedDemo second(folder.path());
    // Lower ports may have come free since (other tests on the machine): only the held ones count.
    ASSERT_NE(second.port, 0);
    EXPECT_NE(second.port, first.port);
    EXPECT_NE(second.port, first.port + 1);
    for (const quint16 port : {first.port, second.port}) {
        const QByteArray reply = exchange(port, {"GET /x?toolkit$getWindowName() HTTP/1.1\r\n"});
        EXPECT_TRUE(reply.endsWith("\r\n\r\nKAT Demo;")) << reply.constData();
    }
    holder.closeWriteChannel();
    holder.waitForFinished(ktest::kEventWaitMs);
}

} // namespace

} // namespace kattransport_test

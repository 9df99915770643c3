// The network check, the proxy and the user-setting upload against loopback listeners.
#include "global/kgetproxy.h"
#include "ktestsupport.h"
#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kglobaltest.h"

#include <QNetworkProxy>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QThread>
#include <QUrl>

#include <QFile>

#include <cstdlib>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace knetwork_test {

namespace {

// Stands in for the message centre: the one signal the proxy test answers with.
class ProxyAnswers : public QObject {
    Q_OBJECT
public:
    ProxyAnswers() { connect(this, &ProxyAnswers::sig_testProxyOk, this, [this](bool ok) { answers << ok; }); }
    QList<bool> answers;
Q_SIGNALS:
    void sig_testProxyOk(bool ok);
};

// A loopback listener that never accepts, its queue filled by a connection of its own: a
// further connection to it waits for an answer until its caller gives up.
class FullListener {
public:
    FullListener()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_filler < 0 || ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~FullListener()
    {
        for (int fd : {m_filler, m_listener})
            if (fd >= 0)
                ::close(fd);
    }
    FullListener(const FullListener &) = delete;
    FullListener &operator=(const FullListener &) = delete;
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};

// True while a connection of this machine to 127.0.0.1:port waits for its answer (SYN_SENT in
// the kernel's table).
bool connectingTo(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray remote = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    table.readLine();
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() > 3 && fields.at(2) == remote && fields.at(3) == "02")
            return true;
    }
    return false;
}

} // namespace

TEST(GlobalNetwork, IsNetOKFollowsALoopbackListener)
{
    kgt::app();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    g_strCheckNetUrl = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    kglobal::setNetCheckInterval(50);
    EXPECT_TRUE(kglobal::checkNetNow());
    EXPECT_TRUE(isNetOK());
    const quint16 port = server.serverPort();
    server.close();
    EXPECT_FALSE(kglobal::checkNetNow());
    EXPECT_FALSE(isNetOK());

    // The background check sees the listener come back, without a caller waiting for it.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
    EXPECT_TRUE(kgt::waitFor([] { return isNetOK(); }));
    server.close();
    EXPECT_TRUE(kgt::waitFor([] { return !isNetOK(); }));
    kglobal::stopNetCheck();

    for (const char *target : {"", "   ", "http://"}) {
        g_strCheckNetUrl = QString::fromLatin1(target);
        EXPECT_FALSE(kglobal::checkNetNow(200)) << target;
    }
    g_strCheckNetUrl = kglobal::defaultCheckNetUrl();
}

// The service comes back between two background checks: the state still says unreachable, but
// a caller asking now is not turned away on it; the service is tried at once. Still down, the
// answer stays no.
TEST(GlobalNetwork, AStaleUnreachableIsCheckedAgainWhenAsked)
{
    kgt::app();
    kglobal::stopNetCheck();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    g_strCheckNetUrl = QStringLiteral("127.0.0.1:%1").arg(port);
    // The background check would come round again only in ten minutes.
    kglobal::setNetCheckInterval(600000);
    server.close();
    EXPECT_FALSE(kglobal::checkNetNow());
    EXPECT_FALSE(isNetOK());
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
    EXPECT_TRUE(isNetOK());
    kglobal::stopNetCheck();
    kglobal::setNetCheckInterval(5000);
    g_strCheckNetUrl = kglobal::defaultCheckNetUrl();
}

// The address changes while the background check still waits on the one before: that check
// gives up, its result is dropped, and the new address is checked at once, so the state is the
// new address's (it was the former's until the next check, five seconds later).
TEST(GlobalNetwork, TheBackgroundCheckFollowsANewAddressAtOnce)
{
    kgt::app();
    kglobal::stopNetCheck();
    FullListener former;
    ASSERT_NE(former.port(), 0);
    QTcpServer current;
    ASSERT_TRUE(current.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    QObject::connect(&current, &QTcpServer::newConnection, &current, [&] {
        while (current.hasPendingConnections()) {
            delete current.nextPendingConnection();
            ++connections;
        }
    });
    // The background check comes round again only when the address changes.
    kglobal::setNetCheckInterval(600000);
    g_strCheckNetUrl = QStringLiteral("127.0.0.1:%1").arg(former.port());
    isNetOK();
    ASSERT_TRUE(kgt::waitFor([&] { return connectingTo(former.port()); }));

    g_strCheckNetUrl = QStringLiteral("127.0.0.1:%1").arg(current.serverPort());
    EXPECT_TRUE(kglobal::checkNetNow());
    // One connection is this check's, the next the background check's.
    EXPECT_TRUE(kgt::waitFor([&] { return connections >= 2; })) << connections;
    EXPECT_FALSE(connectingTo(former.port()));
    EXPECT_TRUE(isNetOK());

    kglobal::stopNetCheck();
    kglobal::setNetCheckInterval(5000);
    g_strCheckNetUrl = kglobal::defaultCheckNetUrl();
}

// A program may end while the background check is still connecting: the check must not crash
// the exit (it used Qt's network classes, whose globals the exit destroys under it).
TEST(GlobalNetwork, AProgramEndingDuringACheckEndsCleanly)
{
    kgt::app();
    if (qEnvironmentVariableIsSet("KTB_NETCHECK_CHILD")) {
        // Each child ends a little later than the one before, so some end mid-connection.
        g_strCheckNetUrl = kglobal::defaultCheckNetUrl();
        isNetOK();
        QThread::usleep(qEnvironmentVariableIntValue("KTB_NETCHECK_CHILD") * 250);
        std::exit(0);
    }
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < 16; ++i) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KTB_NETCHECK_CHILD"), QString::number(i));
        children.push_back(std::make_unique<QProcess>());
        children.back()->setProcessEnvironment(env);
        children.back()->start(QCoreApplication::applicationFilePath(),
                               {QStringLiteral("--gtest_filter=GlobalNetwork.AProgramEndingDuringACheckEndsCleanly")});
    }
    for (auto &child : children) {
        ASSERT_TRUE(child->waitForFinished(ktest::kEventWaitMs));
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0);
    }
}

TEST(GlobalNetwork, TheProxyTakesEffectAndAnswersThroughTheCentre)
{
    kgt::app();
    ProxyAnswers centre;
    kglobal::attachNoticeBoard(&centre);
    QTcpServer proxyServer;
    ASSERT_TRUE(proxyServer.listen(QHostAddress::LocalHost, 0));

    KGetProxy http(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxyServer.serverPort(), QStringLiteral("u"),
                   QStringLiteral("p"));
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(QNetworkProxy::applicationProxy().port(), proxyServer.serverPort());
    EXPECT_EQ(QNetworkProxy::applicationProxy().user(), QStringLiteral("u"));
    http.slot_testProxyOk();
    ASSERT_TRUE(kgt::waitFor([&centre] { return !centre.answers.isEmpty(); }));
    EXPECT_EQ(centre.answers, QList<bool>{true});

    const quint16 closed = proxyServer.serverPort();
    proxyServer.close();
    KGetProxy socks(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), closed, QString(), QString());
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::Socks5Proxy);
    socks.slot_testProxyOk();
    ASSERT_TRUE(kgt::waitFor([&centre] { return centre.answers.size() == 2; }));
    EXPECT_EQ(centre.answers.last(), false);

    // No proxy clears the earlier one.
    KGetProxy none(QNetworkProxy::NoProxy, QString(), 0, QString(), QString());
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    none.slot_testProxyOk();
    EXPECT_EQ(centre.answers.size(), 3);
    EXPECT_EQ(centre.answers.last(), false);
    kglobal::attachNoticeBoard(nullptr);
}

TEST(GlobalNetwork, AUserSettingGoesToTheService)
{
    kgt::app();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    kgt::HttpRecorder service;
    ASSERT_TRUE(service.isListening());
    g_strServerUrl = service.base();
    g_pUserInfo->m_strTenantId = QStringLiteral("t 1");
    saveUserSetting(QStringLiteral("kvqcategory"), QStringLiteral("住宅&公寓"));
    ASSERT_TRUE(kgt::waitFor([&service] { return !service.requests.isEmpty(); }));
    const QByteArray request = service.requests.first();
    EXPECT_TRUE(request.startsWith("POST /api/ndb!KMXUserSetting.do HTTP/1.1\r\n")) << request.constData();
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4);
    EXPECT_EQ(body, "tenantid=t%201&kvqcategory=" + QUrl::toPercentEncoding(QStringLiteral("住宅&公寓")));
    g_pUserInfo->clear();
    g_strServerUrl = kglobal::defaultServerUrl();
}

TEST(GlobalNetwork, TheCentresLoginTokenIsKept)
{
    EXPECT_EQ(getLoginToken(), QString());
    kglobal::setLoginToken(QStringLiteral("t"), 1);
    EXPECT_EQ(getLoginToken(), QStringLiteral("t"));
    kglobal::setLoginToken(QString(), 1);
}

} // namespace knetwork_test

#include "knetwork_test.moc"

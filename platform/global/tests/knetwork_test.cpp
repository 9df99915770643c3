// The network check, the proxy and the user-setting upload against loopback listeners.
#include "global/kgetproxy.h"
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

#include <cstdlib>
#include <memory>
#include <vector>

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
        ASSERT_TRUE(child->waitForFinished(30000));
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

// The login chain, the user-information steps, the avatar and the account status check.
#include "kservicetest.h"

#include "service/kactionservice.h"
#include "service/kcheckuserisexist.h"
#include "service/klogin.h"
#include "service/kservicesettings.h"
#include "service/kuserinfoactions.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace login_test {

namespace {

class LoginObserver : public ILoginActionObserver {
public:
    void onLoginStatus(int nStatus, int nError) override { answers << qMakePair(nStatus, nError); }
    QList<QPair<int, int>> answers;
};

class CheckObserver : public IStatusCheckerObserver {
public:
    void onCheckStatus(bool bContinue, int nType) override { answers << qMakePair(bContinue, nType); }
    QList<QPair<bool, int>> answers;
};

// A fresh account state, the avatar written into a folder of the test, and reference tables
// filled so a login loads none unless a test empties them.
struct Session {
    Session()
    {
        g_pUserInfo->clear();
        g_pCurCalProj->m_lstProjectLists.clear();
        kce5settings::setUserIconFile(folder.filePath("KMXMain/user.png"));
        g_mapProjTypeUint.insert("x", {"a", "b"});
        g_mapProjCategory.insert("0-x", {});
        g_mapProjKeyword.insert("x", "y");
    }
    ~Session()
    {
        kst::clearReferenceTables();
        g_pUserInfo->clear();
    }
    QTemporaryDir folder;
};

QPair<int, int> login(const QString &user, const QString &password, LoginObserver &observer)
{
    KActionService *service = KActionService::getInstance();
    service->addLoginObserver(&observer);
    service->login(user, password);
    kst::waitFor([&] { return !observer.answers.isEmpty(); }, ktest::kEventWaitMs);
    service->removeLoginObserver(&observer);
    return observer.answers.value(0, qMakePair(-1, -1));
}

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(ServiceLogin, FallbackTable)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Centre centre;
    const KWebServiceStandin::Account demo = service->demoAccount();
    struct Case {
        const char *name;
        QString password;
        std::function<void()> script;
        QPair<int, int> expected;
    };
    const Case cases[] = {
        {"sign-on refuses, the fallback answers false", "wrong", [] {}, {2, 2}},
        {"the user-information chain fails, the fallback succeeds", demo.password,
         [&] { service->scriptFault("account/userinfo", KWsFault::Http500, 1, 0, KWsService::Account); }, {1, 0}},
        {"fallback network failure", "wrong", [&] { service->scriptFault("login!oatutoken.do", KWsFault::Http500); },
         {2, 1}},
        {"fallback JSON that is no array", "wrong",
         [&] {
             QString why;
             EXPECT_TRUE(service->addReply(
                 QJsonObject{{"path", "login!oatutoken.do"}, {"method", "POST"}, {"body", QJsonObject{{"a", 1}}}}, &why))
                 << why.toStdString();
         },
         {2, 1}},
        {"fallback empty body", "wrong", [&] { service->scriptFault("login!oatutoken.do", KWsFault::Empty); }, {2, 2}},
    };
    // (First: the last case's reply stays with the stand-in.)
    // After the chain failed, the location is registered with the token of the token reply.
    {
        Session session;
        service->clearRequests();
        service->scriptFault("account/userinfo", KWsFault::Http500, 1, 0, KWsService::Account);
        LoginObserver observer;
        ASSERT_EQ(login(demo.user, demo.password, observer), qMakePair(1, 0));
        ASSERT_TRUE(kst::waitFor([&] { return !service->requests("authorizing/location", KWsService::Account).isEmpty(); }));
        const QList<KWsRecordedRequest> removal = service->requests("authorizing/location/all", KWsService::Account);
        const QList<KWsRecordedRequest> location = service->requests("authorizing/location", KWsService::Account);
        ASSERT_EQ(removal.size(), 1);
        ASSERT_EQ(location.size(), 1);
        EXPECT_EQ(removal.front().method, "DELETE");
        EXPECT_LT(removal.front().sequence, location.front().sequence);
        EXPECT_EQ(location.front().method, "POST");
        EXPECT_TRUE(location.front().credentialValid);
        EXPECT_EQ(location.front().queryValue("location"), g_pUserInfo->m_strLoginLocation);
        // The filled reference tables are not asked for again.
        EXPECT_TRUE(service->requests("api/ndb!init.do").isEmpty());
        EXPECT_TRUE(service->requests("api/ndb!categorylist.do").isEmpty());
        EXPECT_TRUE(service->requests("api/ndb!keywordlist.do").isEmpty());
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        service->clearRequests();
        service->clearFaults();
        c.script();
        LoginObserver observer;
        EXPECT_EQ(login(demo.user, c.password, observer), c.expected);
        kst::spin(50); // no time bound: shows that no second answer follows
        EXPECT_EQ(observer.answers.size(), 1);
        EXPECT_EQ(g_pUserInfo->m_bLoginSuccess, c.expected.first == 1);
        if (c.expected.first == 2) {
            EXPECT_TRUE(g_pUserInfo->m_strUserName.isEmpty());
            EXPECT_TRUE(g_pUserInfo->m_strPassword.isEmpty());
        } else {
            EXPECT_EQ(g_pUserInfo->m_strUserName, demo.user);
        }
        // The fallback carries name and password as Base64, whole whatever they hold.
        const QList<KWsRecordedRequest> fallback = service->requests("login!oatutoken.do");
        ASSERT_EQ(fallback.size(), 1);
        EXPECT_EQ(QByteArray::fromBase64(fallback.front().body.formValue("password").toLatin1()), c.password.toUtf8());
    }

    service->clearFaults();
}

TEST(ServiceLogin, AccountLoginReplies)
{
    kst::app();
    struct Case {
        const char *name;
        QByteArray body;
        QPair<bool, int> expected;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"only element 0: success, no project list",
         R"([[{"tenantid": "t", "tenanttype": "企业账号/子账号", "id": "u", "autosaveproject": 1, "popupwinversion": 4}]])",
         {true, 0},
         [] {
             EXPECT_TRUE(g_pCurCalProj->m_lstProjectLists.isEmpty());
             EXPECT_EQ(g_pUserInfo->m_strTenantId, "t");
             EXPECT_EQ(g_pUserInfo->m_strUserId, "u");
             EXPECT_EQ(g_pUserInfo->m_nAccountType, 4);
             EXPECT_TRUE(g_pUserInfo->m_bAutoSave);
             EXPECT_EQ(g_pUserInfo->popupwinversion, 4);
         }},
        {"an empty array changes no user field", "[]", {true, 0},
         [] {
             EXPECT_EQ(g_pUserInfo->m_strTenantId, "before");
             EXPECT_TRUE(g_pUserInfo->m_bAutoSave);
         }},
        {"autosaveproject absent switches saving off; wrong types leave fields",
         R"([[{"tenantid": 5, "tenanttype": "子账号"}], [{"id": "p1", "name": "n1"}, 3, {"id": 2}], [], "x"])", {true, 0},
         [] {
             EXPECT_FALSE(g_pUserInfo->m_bAutoSave);
             EXPECT_EQ(g_pUserInfo->m_strTenantId, "before");
             EXPECT_EQ(g_pUserInfo->m_nAccountType, 5);
             ASSERT_EQ(g_pCurCalProj->m_lstProjectLists.size(), 2);
             EXPECT_EQ(g_pCurCalProj->m_lstProjectLists.at(0),
                       (QList<QPair<QString, QString>>{{"p1", "n1"}, {"", ""}}));
             EXPECT_TRUE(g_pCurCalProj->m_lstProjectLists.at(1).isEmpty());
         }},
        {"personal account", R"([[{"tenanttype": "个人账号"}]])", {true, 0},
         [] { EXPECT_EQ(g_pUserInfo->m_nAccountType, 2); }},
        {"false", "false", {false, 2}, [] { EXPECT_EQ(g_pUserInfo->m_strTenantId, "before"); }},
        {"HTML", "<html>error</html>", {false, 2}, [] {}},
        {"empty", "", {false, 2}, [] {}},
        {"an object", R"({"a": 1})", {false, 1}, [] {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_pUserInfo->clear();
        g_pUserInfo->m_strTenantId = QStringLiteral("before");
        g_pUserInfo->m_bAutoSave = true;
        g_pCurCalProj->m_lstProjectLists.clear();
        KDoUserLogin action(nullptr, nullptr);
        QSignalSpy status(&action, &KDoUserLogin::sig_loginStatus);
        action.evaluate(kwebreq::Reply::ok(c.body));
        ASSERT_EQ(status.count(), 1);
        EXPECT_EQ(status.at(0).at(0).toBool(), c.expected.first);
        EXPECT_EQ(status.at(0).at(1).toInt(), c.expected.second);
        c.check();
    }
    KDoUserLogin action(nullptr, nullptr);
    QSignalSpy status(&action, &KDoUserLogin::sig_loginStatus);
    action.evaluate(kwebreq::Reply::failed());
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0).at(1).toInt(), 1);
    g_pUserInfo->clear();
    g_pCurCalProj->m_lstProjectLists.clear();
}

TEST(ServiceUserInfo, RecordClientLoginAndAvatar)
{
    kst::app();
    g_pUserInfo->clear();
    g_pUserInfo->m_strIconUrl = QStringLiteral("http://127.0.0.1/old.png");
    g_pUserInfo->m_strUserId = QStringLiteral("old");
    {
        KGetLoadUserInfo info(nullptr, nullptr);
        QSignalSpy success(&info, &KGetLoadUserInfo::sig_loginSuccess);
        info.evaluate(kwebreq::Reply::ok(R"({"globalId": "g", "avatarPath": ["a", "b", "c"]})"));
        ASSERT_TRUE(ktest::afterPostedEvents());
        EXPECT_EQ(g_pUserInfo->m_strIconUrl, "http://127.0.0.1/old.png");
        EXPECT_EQ(g_pUserInfo->m_strUserId, "");
        EXPECT_EQ(g_pUserInfo->m_strGlobalId, "g");
        EXPECT_TRUE(g_pUserInfo->m_strAccountInfo.startsWith("content={"));
        EXPECT_EQ(info.status(), 1);
        info.evaluate(kwebreq::Reply::ok("[1]"));
        EXPECT_EQ(info.status(), 2);
        ASSERT_EQ(success.count(), 1);
        EXPECT_FALSE(success.at(0).at(0).toBool());
    }
    {
        g_pUserInfo->m_strKCECategory = QStringLiteral("kept");
        g_pUserInfo->m_bAutoSave = true;
        KGetUserInfoNet net(nullptr, nullptr);
        QSignalSpy success(&net, &KGetUserInfoNet::sig_loginSuccess);
        net.evaluate(kwebreq::Reply::ok(R"({"tenantid": "t", "tenanttype": "企业账号", "kcecategory": 3})"));
        EXPECT_EQ(g_pUserInfo->m_strKCECategory, "kept");
        EXPECT_FALSE(g_pUserInfo->m_bAutoSave);
        EXPECT_EQ(g_pUserInfo->m_nAccountType, 4);
        net.evaluate(kwebreq::Reply::ok(""));
        ASSERT_EQ(success.count(), 2);
        EXPECT_TRUE(success.at(0).at(0).toBool());
        EXPECT_FALSE(success.at(1).at(0).toBool());
    }
    QTemporaryDir folder;
    kce5settings::setUserIconFile(folder.filePath("KMXMain/user.png"));
    {
        KMXUserIcon icon(nullptr, nullptr);
        QSignalSpy loaded(&icon, &KMXUserIcon::sig_loadUserIcon);
        icon.evaluate(kwebreq::Reply::ok(png(300, 200)));
        EXPECT_EQ(loaded.count(), 1);
        const QImage stored(kce5settings::userIconFile());
        EXPECT_EQ(stored.size(), QSize(52, 52));
        // The photo inside the mask's circle, the mask's corners outside it.
        EXPECT_EQ(QColor(stored.pixel(26, 26)), QColor(Qt::red));
        EXPECT_EQ(QColor(stored.pixel(0, 0)), QColor(Qt::white));
        icon.evaluate(kwebreq::Reply::failed());
        EXPECT_EQ(loaded.count(), 1);
    }
    g_pUserInfo->clear();
}

TEST(ServiceUserInfo, TheRegistrationFollowsAFailedRemoval)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    const KWebServiceStandin::Account demo = service->demoAccount();
    Session session;
    LoginObserver observer;
    ASSERT_EQ(login(demo.user, demo.password, observer), qMakePair(1, 0));
    ASSERT_TRUE(kst::waitFor([&] { return !service->requests("authorizing/location", KWsService::Account).isEmpty(); }));
    service->clearRequests();
    service->scriptFault("authorizing/location/all", KWsFault::Http500, 1, 0, KWsService::Account);
    QString token = g_pUserInfo->m_strAccessToken;
    const QString before = g_pUserInfo->m_strLoginLocation;
    auto *location = new KSetUserLocation(KActionService::getInstance()->networkManager(), nullptr);
    location->setAccessToken(token);
    QPointer<KSetUserLocation> alive = location;
    location->onStart();
    ASSERT_TRUE(kst::waitFor([&] { return alive.isNull(); }));
    const QList<KWsRecordedRequest> removal = service->requests("authorizing/location/all", KWsService::Account);
    const QList<KWsRecordedRequest> registration = service->requests("authorizing/location", KWsService::Account);
    ASSERT_EQ(removal.size(), 1);
    EXPECT_EQ(removal.front().status, 500);
    ASSERT_EQ(registration.size(), 1);
    EXPECT_EQ(registration.front().method, "POST");
    EXPECT_EQ(registration.front().status, 200) << registration.front().rawBody.toStdString();
    EXPECT_TRUE(service->locations(demo.user).contains(g_pUserInfo->m_strLoginLocation));
    EXPECT_NE(g_pUserInfo->m_strLoginLocation, before);
}

TEST(ServiceStatusCheck, AnswerTable)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Centre centre;
    struct Case {
        const char *name;
        kwebreq::Reply reply;
        bool expected;
        bool withObserver;
    };
    const Case cases[] = {
        {"[] is not authorised", kwebreq::Reply::ok("[]"), false, true},
        {"a blank inside", kwebreq::Reply::ok("[ ]"), true, true},
        {"a line break after", kwebreq::Reply::ok("[]\n"), true, true},
        {"an empty body", kwebreq::Reply::ok(""), true, true},
        {"a transport failure lets work go on", kwebreq::Reply::ok("[]", 500), true, true},
        {"no observers", kwebreq::Reply::ok("[]"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_pUserInfo->m_bLoginSuccess = true;
        CheckObserver observer;
        KCheckUserIsExist check(nullptr, nullptr);
        check.setProjType(7);
        if (c.withObserver)
            check.setObserverList({&observer});
        QSignalSpy icon(&check, &KCheckUserIsExist::sig_loadUserIcon);
        QSignalSpy elsewhere(&check, &KCheckUserIsExist::sig_loginPlaceOther);
        QSignalSpy error(&check, &KCheckUserIsExist::sig_popOpenActionError);
        check.evaluate(c.reply);
        if (c.withObserver)
            EXPECT_EQ(observer.answers, (QList<QPair<bool, int>>{{c.expected, 7}}));
        EXPECT_EQ(g_pUserInfo->m_bLoginSuccess, c.expected);
        EXPECT_EQ(icon.count(), c.expected ? 0 : 1);
        ASSERT_EQ(elsewhere.count(), c.expected ? 0 : 1);
        if (!c.expected)
            EXPECT_EQ(elsewhere.at(0).at(0).toInt(), 7);
        EXPECT_EQ(error.count(), c.reply.status == 500 ? 1 : 0);
    }

    // Without a login location the answer comes at once, inside statusCheck, and nothing is sent.
    g_pUserInfo->clear();
    CheckObserver observer;
    KActionService::getInstance()->addStatusCheckerObserver(&observer);
    KActionService::getInstance()->statusCheck(3);
    KActionService::getInstance()->removeStatusCheckerObserver(&observer);
    EXPECT_EQ(observer.answers, (QList<QPair<bool, int>>{{true, 3}}));
    kst::spin(20); // no time bound: shows that nothing is sent
    EXPECT_TRUE(service->requests("authorizing/authLocation", KWsService::Account).isEmpty());
}

TEST(ServiceLoginEndToEnd, LoginThenLoggedInElsewhere)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Centre centre;
    const KWebServiceStandin::Account demo = service->demoAccount();
    Session session;
    kst::clearReferenceTables();
    QSignalSpy iconShown(centre.board(), SIGNAL(sig_loadUserIcon()));
    QSignalSpy elsewhere(centre.board(), SIGNAL(sig_loginPlaceOther(int)));

    LoginObserver observer;
    ASSERT_EQ(login(demo.user, demo.password, observer), qMakePair(1, 0));
    EXPECT_TRUE(g_pUserInfo->m_bLoginSuccess);
    EXPECT_EQ(g_pUserInfo->m_strUserName, demo.user);
    EXPECT_EQ(g_pUserInfo->m_strGlobalId, demo.globalId);
    EXPECT_EQ(g_pUserInfo->m_strUserId, demo.strId);
    EXPECT_FALSE(g_pUserInfo->m_strAccessToken.isEmpty());
    EXPECT_FALSE(g_pUserInfo->m_strTenantId.isEmpty());
    EXPECT_FALSE(g_pUserInfo->m_strIconUrl.isEmpty());
    // The client login, which answers the account's profile, carried the account's own token.
    const auto clientLogins = service->requests("login!clientLogin.do");
    ASSERT_EQ(clientLogins.size(), 1);
    EXPECT_EQ(clientLogins[0].header("Authorization"), "Bearer " + g_pUserInfo->m_strAccessToken.toLatin1());
    EXPECT_TRUE(clientLogins[0].credentialValid);
    EXPECT_EQ(clientLogins[0].status, 200);
    // The reference data that were missing are loaded after the login.
    ASSERT_TRUE(kst::waitFor([] { return !g_mapProjKeyword.isEmpty() && !g_mapProjCategory.isEmpty(); }));
    ASSERT_TRUE(kst::waitFor([&] {
        return service->locations(demo.user).contains(g_pUserInfo->m_strLoginLocation) && iconShown.count() == 1;
    }));
    EXPECT_EQ(QImage(kce5settings::userIconFile()).size(), QSize(52, 52));

    CheckObserver check;
    KActionService *actions = KActionService::getInstance();
    actions->addStatusCheckerObserver(&check);
    actions->statusCheck(0);
    ASSERT_TRUE(kst::waitFor([&] { return !check.answers.isEmpty(); }));
    EXPECT_EQ(check.answers.front(), qMakePair(true, 0));

    // The same account logs in from another client: this location is no longer authorised.
    service->loggedInElsewhere(demo.user);
    check.answers.clear();
    actions->statusCheck(0);
    ASSERT_TRUE(kst::waitFor([&] { return !check.answers.isEmpty(); }));
    actions->removeStatusCheckerObserver(&check);
    EXPECT_EQ(check.answers.front(), qMakePair(false, 0));
    EXPECT_FALSE(g_pUserInfo->m_bLoginSuccess);
    ASSERT_TRUE(kst::waitFor([&] { return elsewhere.count() == 1; }));
    EXPECT_EQ(elsewhere.at(0).at(0).toInt(), 0);
    EXPECT_EQ(iconShown.count(), 2);
}

TEST(ServiceLogin, TokenId)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    const KWebServiceStandin::Account demo = service->demoAccount();
    Session session;
    LoginObserver observer;
    ASSERT_EQ(login(demo.user, demo.password, observer), qMakePair(1, 0));
    KGetLoginToken request;
    QSignalSpy tokens(&request, &KGetLoginToken::sig_loginToken);
    request.getLoginToken(3);
    ASSERT_TRUE(kst::waitFor([&] { return tokens.count() == 1; }));
    EXPECT_FALSE(tokens.at(0).at(0).toString().isEmpty());
    EXPECT_EQ(tokens.at(0).at(1).toInt(), 3);
    EXPECT_TRUE(service->isValidLoginToken(request.token()));

    // The first key in text order gives the id; no key, no answer.
    request.evaluate(kwebreq::Reply::ok(R"({"b": "second", "a": 7})"));
    EXPECT_EQ(request.token(), "7");
    request.evaluate(kwebreq::Reply::ok("{}"));
    request.evaluate(kwebreq::Reply::ok("[1]"));
    EXPECT_EQ(tokens.count(), 2);

    // A refused request reports nothing.
    g_pUserInfo->m_strAccessToken = QStringLiteral("revoked");
    request.getLoginToken(3);
    kst::spin(200); // no time bound: shows that the refused request reports nothing
    EXPECT_EQ(tokens.count(), 2);
}

} // namespace login_test

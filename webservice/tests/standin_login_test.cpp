#include "kwebservicestandin.h"
#include "ktestsupport.h"
#include "kwstestclient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>
#include <QUuid>
#include <gtest/gtest.h>

#include <iterator>

#include <csignal>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_login_test {

using kwstest::Headers;

namespace {

class StandinLoginChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        kwstest::ensureApplication();
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
        demo = standin.demoAccount();
    }

    // The sign-on token request: Basic client credentials, percent-encoded form fields.
    kwstest::Reply signOn(const QString &user, const QString &password, const QString &secret = QString())
    {
        const QByteArray basic = (standin.clientKey() + ':' + (secret.isEmpty() ? standin.clientSecret() : secret)).toLatin1().toBase64();
        const QByteArray body = "&username=" + user.toLatin1().toPercentEncoding() +
                                "&password=" + password.toLatin1().toPercentEncoding();
        return kwstest::post(standin.signOnTokenUrl(), body,
                             {{"Content-Type", "application/x-www-form-urlencoded"}, {"Authorization", "Basic " + basic}});
    }

    // demo signed on, which must succeed: the access token it was issued, and its refresh token.
    void signOnDemo(QString *access, QString *refresh = nullptr)
    {
        const kwstest::Reply token = signOn(demo.user, demo.password);
        ASSERT_EQ(token.status, 200) << token.body.constData();
        const QJsonObject tokens = QJsonDocument::fromJson(token.body).object();
        *access = tokens.value("access_token").toString();
        if (refresh)
            *refresh = tokens.value("refresh_token").toString();
        ASSERT_FALSE(access->isEmpty());
    }

    static Headers bearer(const QString &token)
    {
        return {{"Content-Type", "application/x-www-form-urlencoded"}, {"Authorization", "Bearer " + token.toLatin1()}};
    }

    KWebServiceStandin standin;
    KWebServiceStandin::Account demo;
};

} // namespace

TEST_F(StandinLoginChain, DemoAccountRunsTheWholeChain)
{
    QString access, refresh;
    ASSERT_NO_FATAL_FAILURE(signOnDemo(&access, &refresh));
    ASSERT_FALSE(refresh.isEmpty());
    EXPECT_NE(access, refresh);
    EXPECT_TRUE(standin.isValidAccessToken(access));

    // User information with the bearer token; the avatar is the fourth address.
    const kwstest::Reply info = kwstest::get(standin.accountUrl() + "/account/userinfo", bearer(access));
    ASSERT_EQ(info.status, 200);
    const QJsonObject user = QJsonDocument::fromJson(info.body).object();
    EXPECT_EQ(user.value("globalId").toString(), demo.globalId);
    EXPECT_EQ(user.value("strId").toString(), demo.strId);
    const QJsonArray avatars = user.value("avatarPath").toArray();
    ASSERT_EQ(avatars.size(), 4);
    const kwstest::Reply avatar = kwstest::get(avatars[3].toString(), {{"Content-Type", "application/x-www-form-urlencoded"}});
    EXPECT_EQ(avatar.status, 200);
    EXPECT_EQ(avatar.contentType, QByteArray("image/png"));
    EXPECT_TRUE(avatar.body.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(kwstest::get(avatars[0].toString()).status, 404);

    // The client login takes "content=" and the user-information body unchanged, with the
    // account's token.
    const kwstest::Reply client = kwstest::post(standin.productUrl() + "login!clientLogin.do", "content=" + info.body, bearer(access));
    ASSERT_EQ(client.status, 200) << client.body.constData();
    const QJsonObject profile = QJsonDocument::fromJson(client.body).object();
    for (const char *key : {"tenantid", "tenanttype", "id", "globalId", "popupwindowstyle", "popupwinversion", "kcecategory",
                            "kvqcategory", "krbcategory", "comparecategory", "autosaveproject", "iconUrl"})
        EXPECT_TRUE(profile.contains(key)) << key;
    EXPECT_EQ(profile.value("tenantid").toString(), demo.profile.value("tenantid").toString());
    EXPECT_EQ(profile.value("iconUrl").toString(), avatars[3].toString());
    // The record shows the credential it came with.
    const auto clientRecord = standin.requests("login!clientLogin.do");
    ASSERT_EQ(clientRecord.size(), 1);
    EXPECT_EQ(clientRecord[0].credentialSent, QString("bearer"));
    EXPECT_TRUE(clientRecord[0].credentialValid);
    EXPECT_EQ(clientRecord[0].user, demo.user);

    // Location removal, then registration of a fresh one; the check lists it until the
    // account logs in elsewhere.
    const QString location = QUuid::createUuid().toString(QUuid::WithoutBraces);
    EXPECT_EQ(kwstest::request("DELETE", standin.locationRemovalUrl(), QByteArray(), bearer(access)).status, 200);
    EXPECT_EQ(kwstest::post(standin.locationUrl() + "?location=" + location, QByteArray(), bearer(access)).status, 200);
    EXPECT_EQ(standin.locations(), QStringList{location});
    const QString check = standin.accountUrl() + "/authorizing/authLocation?location=" + location;
    kwstest::Reply listed = kwstest::get(check, bearer(access));
    EXPECT_EQ(listed.status, 200);
    EXPECT_NE(listed.body, QByteArray("[]"));
    EXPECT_FALSE(QJsonDocument::fromJson(listed.body).array().isEmpty());
    EXPECT_EQ(kwstest::get(standin.accountUrl() + "/authorizing/authLocation?location=elsewhere", bearer(access)).body,
              QByteArray("[]"));
    standin.loggedInElsewhere();
    EXPECT_EQ(kwstest::get(check, bearer(access)).body, QByteArray("[]"));

    // Login token ids, by form and by the login-token address.
    const kwstest::Reply id = kwstest::post(standin.productUrl() + "login!logintokenid.do?", "token=" + access.toLatin1());
    ASSERT_EQ(id.status, 200);
    const QJsonObject idObject = QJsonDocument::fromJson(id.body).object();
    ASSERT_EQ(idObject.size(), 1);
    EXPECT_TRUE(standin.isValidLoginToken(idObject.begin().value().toString()));
    const kwstest::Reply loginToken = kwstest::get(standin.loginTokenUrl() + access);
    ASSERT_EQ(loginToken.status, 200);
    EXPECT_TRUE(standin.isValidLoginToken(QString::fromLatin1(loginToken.body)));
    EXPECT_EQ(kwstest::get(standin.loginTokenUrl() + "made-up").status, 401);
    EXPECT_EQ(kwstest::get(standin.accountUrl() + "/account/logintoken?access_token=" + access).status, 200);

    // Nothing secret reaches the log: passwords, tokens, bearer values.
    const QString log = standin.logLines().join('\n');
    for (const QString &secret : {demo.password, access, refresh, QString::fromLatin1(demo.password.toUtf8().toBase64())})
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
    EXPECT_TRUE(log.contains("password=***"));
}

// A service that goes away and comes back: on its address, with the tokens it issued.
TEST_F(StandinLoginChain, StartedAgainItListensOnItsPortAndKnowsItsTokens)
{
    QString access;
    ASSERT_NO_FATAL_FAILURE(signOnDemo(&access));
    const quint16 port = standin.port();
    const QString page = standin.url(KWsService::Product, QStringLiteral("personal/personal!querypages.do"));
    EXPECT_EQ(kwstest::get(page, bearer(access)).status, 200);

    standin.stop();
    EXPECT_FALSE(standin.isRunning());
    EXPECT_EQ(kwstest::get(page, bearer(access)).status, 0); // nobody answers

    QString error;
    ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    EXPECT_EQ(standin.port(), port);
    EXPECT_EQ(kwstest::get(page, bearer(access)).status, 200);
    EXPECT_TRUE(standin.isValidAccessToken(access));
}

TEST_F(StandinLoginChain, CredentialsAreRefused)
{
    EXPECT_EQ(signOn(demo.user, "wrong").status, 401);
    EXPECT_EQ(signOn("nobody", demo.password).status, 401);
    EXPECT_EQ(signOn(demo.user, demo.password, "wrong-secret").status, 401);
    const kwstest::Reply ok = signOn(demo.user, demo.password);
    ASSERT_EQ(ok.status, 200);
    const QString access = QJsonDocument::fromJson(ok.body).object().value("access_token").toString();

    const QString info = standin.accountUrl() + "/account/userinfo";
    const struct {
        const char *what;
        Headers headers;
        int status;
    } cases[] = {
        {"no token", {}, 401},
        {"made-up token", bearer("0123456789abcdef0123456789abcdef"), 401},
        {"basic instead of bearer", {{"Authorization", "Basic " + QByteArray("a:b").toBase64()}}, 401},
        {"issued token", bearer(access), 200},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kwstest::get(info, c.headers).status, c.status) << c.what;
    EXPECT_EQ(kwstest::get(standin.accountUrl() + "/authorizing/authLocation?location=x").status, 401);
    EXPECT_EQ(kwstest::request("DELETE", standin.locationUrl()).status, 401);

    standin.revokeTokens();
    EXPECT_EQ(kwstest::get(info, bearer(access)).status, 401);
    EXPECT_EQ(kwstest::post(standin.productUrl() + "login!logintokenid.do?", "token=" + access.toLatin1()).status, 401);
}

TEST_F(StandinLoginChain, AccountAndTokenLoginsOfTheProductService)
{
    const QString location = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto b64 = [](const QString &text) { return text.toUtf8().toBase64(); };
    const QByteArray body = "username=" + b64(demo.user) + "&password=" + b64(demo.password) + "&currentLocation=" + b64(location);
    const kwstest::Reply login = kwstest::post(standin.productUrl() + "login!oatutoken.do", body);
    ASSERT_EQ(login.status, 200);
    const QJsonArray reply = QJsonDocument::fromJson(login.body).array();
    ASSERT_EQ(reply.size(), 1 + demo.projectLists.size());
    const QJsonObject user = reply[0].toArray()[0].toObject();
    EXPECT_EQ(user.value("globalId").toString(), demo.globalId);
    EXPECT_EQ(user.value("id").toString(), demo.id);
    EXPECT_TRUE(standin.isValidAccessToken(user.value("access_token").toString()));
    const QJsonObject project = reply[1].toArray()[0].toObject();
    EXPECT_FALSE(project.value("id").toString().isEmpty());
    EXPECT_FALSE(project.value("name").toString().isEmpty());
    EXPECT_TRUE(standin.locations().contains(location));

    const QByteArray wrong = "username=" + b64(demo.user) + "&password=" + b64("nope") + "&currentLocation=" + b64(location);
    EXPECT_EQ(kwstest::post(standin.productUrl() + "login!oatutoken.do", wrong).body, QByteArray("false"));

    // The token login's path begins with "/": the doubled slash is matched and recorded.
    const QByteArray tokensBody = "access_token=" + user.value("access_token").toString().toLatin1() +
                                  "&refresh_token=" + user.value("refresh_token").toString().toLatin1() +
                                  "&currentLocation=" + location.toLatin1();
    const kwstest::Reply again = kwstest::post(standin.productUrl() + "/login!korvanToken.do?", tokensBody);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(again.body).array()[0].toArray()[0].toObject().value("globalId").toString(), demo.globalId);
    const auto records = standin.requests("login!korvanToken.do");
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].rawPath, QByteArray("/kmx//login!korvanToken.do"));
    EXPECT_TRUE(records[0].hasQuery);
    EXPECT_EQ(kwstest::post(standin.productUrl() + "/login!korvanToken.do?", "access_token=x&refresh_token=y").body,
              QByteArray("false"));
}

// The stand-in's log and its view of the requests pass the suite's mask: a token in a path, also
// percent-encoded, in a query, a form or a header, and a password in a form, under whichever name.
namespace {
class SecretsHiddenInEveryFormOfTheStandin : public StandinLoginChain {};
} // namespace

TEST_F(SecretsHiddenInEveryFormOfTheStandin, ItsLogAndRequestViewMaskEverySecret)
{
    QString access, refresh;
    ASSERT_NO_FATAL_FAILURE(signOnDemo(&access, &refresh));
    const QByteArray accessBytes = access.toLatin1();
    EXPECT_EQ(kwstest::get(standin.loginTokenUrl() + access).status, 200);
    EXPECT_EQ(kwstest::get(standin.accountUrl() + "/account/logintoken?access_token=" + access).status, 200);
    EXPECT_EQ(kwstest::post(standin.productUrl() + "login!logintokenid.do?", "token=" + accessBytes).status, 200);
    // A path with the token after an encoded "/", as no well-behaved client sends it.
    const QUrl account(standin.accountUrl());
    const kwstest::RawResult encoded = kwstest::raw(
        standin.port(), "GET " + account.path().toLatin1() + "/account/logintoken%2F" + accessBytes +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_FALSE(encoded.received.isEmpty());
    const QByteArray password = demo.password.toUtf8().toPercentEncoding();
    // A form to a route that takes one (a body for no route is never opened, so not listed).
    kwstest::post(standin.productUrl() + "login!oatutoken.do?pwd=PW|tail-1&api_key=KEY-2",
                  "user=demo&passwd=" + password + "&note=a+b", bearer(access));
    kwstest::get(standin.accountUrl() + "/account/userinfo?sessionid=SID-3", bearer(access));

    const QString log = standin.logLines().join('\n');
    const kwstest::Reply view = kwstest::get("http://" + standin.address() + "/_standin/requests",
                                             bearer(standin.controlCredential()));
    ASSERT_EQ(view.status, 200) << view.body.constData();
    const QString shown = QString::fromUtf8(view.body);
    for (const QString &secret : {access, refresh, demo.password, QString::fromUtf8(password), QStringLiteral("tail-1"),
                                  QStringLiteral("KEY-2"), QStringLiteral("SID-3")}) {
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString() << "\n" << log.toStdString();
        EXPECT_FALSE(shown.contains(secret)) << secret.toStdString() << "\n" << shown.toStdString();
    }
    // What is no secret stays readable.
    for (const char *kept : {"/account/logintoken/***", "/account/logintoken%2F***", "access_token=***", "pwd=***",
                             "api_key=***", "passwd=***", "note=a+b", "sessionid=***"})
        EXPECT_TRUE(log.contains(QLatin1String(kept))) << kept << "\n" << log.toStdString();
    EXPECT_TRUE(shown.contains(QLatin1String("/account/logintoken%2F***"))) << shown.toStdString();
}

// A path in a form no route has (a doubled "/" inside the route's path, an encoded byte, a dot
// segment) is refused, whatever it would read as once decoded; the base's own "/" before a path
// that begins with one is how the programs join them and is answered. In every form the token
// stays out of the log and the requests' view.
TEST_F(SecretsHiddenInEveryFormOfTheStandin, APathFormNoRouteHasIsRefusedAndItsTokenMaskedInEveryForm)
{
    QString access;
    ASSERT_NO_FATAL_FAILURE(signOnDemo(&access));
    const QByteArray token = access.toLatin1();
    const QByteArray base = QUrl(standin.accountUrl()).path().toLatin1();
    const struct {
        const char *what;
        QByteArray path;
        int status;
    } cases[] = {
        {"the route's own form", "/account/logintoken/" + token, 200},
        {"the base's \"/\" before the path's", "//account/logintoken/" + token, 200},
        {"a doubled \"/\" before the token", "/account/logintoken//" + token, 400},
        {"three of them", "/account/logintoken///" + token, 400},
        {"a dot segment", "/account/logintoken/./" + token, 400},
        {"a dot-dot segment", "/account/x/../logintoken/" + token, 400},
        {"an encoded \"/\"", "/account/logintoken%2F" + token, 400},
        {"an encoded \"/\" in small letters, doubled", "/account/logintoken%2f%2f" + token, 400},
        {"an encoded \"/\" encoded again", "/account/logintoken%252F" + token, 400},
        {"an encoded letter", "/account/logint%6Fken/" + token, 400},
        {"an encoded dot segment", "/account/logintoken/%2E/" + token, 400},
        {"a backslash", "/account/logintoken\\" + token, 400},
    };
    for (const auto &c : cases) {
        const kwstest::RawResult reply =
            kwstest::raw(standin.port(), "GET " + base + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        EXPECT_TRUE(reply.received.startsWith("HTTP/1.1 " + QByteArray::number(c.status) + ' '))
            << c.what << ": " << reply.received.left(80).constData();
    }
    // A control path in another form than its own is refused too, and changes nothing.
    EXPECT_TRUE(kwstest::raw(standin.port(), "POST /_standin//revoke HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                                                 standin.controlCredential().toLatin1() +
                                                 "\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}")
                    .received.startsWith("HTTP/1.1 400 "));
    EXPECT_TRUE(standin.isValidAccessToken(access));

    const QString log = standin.logLines().join('\n');
    const kwstest::Reply view = kwstest::get("http://" + standin.address() + "/_standin/requests", bearer(standin.controlCredential()));
    ASSERT_EQ(view.status, 200) << view.body.constData();
    EXPECT_FALSE(log.contains(access)) << log.toStdString();
    EXPECT_FALSE(QString::fromUtf8(view.body).contains(access)) << view.body.constData();
    // Every request is there to be seen, its path readable up to the secret.
    EXPECT_EQ(log.count(QStringLiteral("logintoken")) + log.count(QStringLiteral("logint%6Fken")), int(std::size(cases)))
        << log.toStdString();
}

TEST_F(StandinLoginChain, ProgramPrintsItsAddressAndAnswersTheChain)
{
    standin.stop();
    QProcess program;
    program.start(QStringLiteral(KWS_PROGRAM), {QStringLiteral("--quiet")});
    ASSERT_TRUE(program.waitForStarted(ktest::kEventWaitMs));
    QByteArray first;
    while (!first.contains("control credential: ") && program.waitForReadyRead(ktest::kEventWaitMs))
        first += program.readAllStandardOutput();
    while (!first.endsWith('\n') && program.waitForReadyRead(ktest::kEventWaitMs))
        first += program.readAllStandardOutput();
    const QList<QByteArray> lines = first.split('\n');
    ASSERT_TRUE(lines[0].startsWith("listening on 127.0.0.1:")) << first.constData();
    const QString address = QString::fromLatin1(lines[0].mid(int(qstrlen("listening on "))));
    const int said = first.indexOf("control credential: ");
    ASSERT_GE(said, 0) << first.constData();
    const QByteArray control = first.mid(said + int(qstrlen("control credential: "))).split('\n').value(0);
    ASSERT_FALSE(control.isEmpty());

    const QByteArray basic = (standin.clientKey() + ':' + standin.clientSecret()).toLatin1().toBase64();
    const kwstest::Reply token =
        kwstest::post("http://" + address + "/sso/oauth/token", "&username=demo&password=demo-pass-1",
                      {{"Authorization", "Basic " + basic}});
    EXPECT_EQ(token.status, 200) << token.body.constData();
    const QString access = QJsonDocument::fromJson(token.body).object().value("access_token").toString();
    EXPECT_EQ(kwstest::get("http://" + address + "/sso/account/userinfo", bearer(access)).status, 200);
    // The control path scripts a fault for a manual run, with the credential the program printed.
    const QString faultBody = R"({"path":"account/userinfo","service":"account","fault":"http500"})";
    const kwstest::CurlResult unscripted = kwstest::curl(
        {"-o", "/dev/null", "-w", "%{http_code}", "-X", "POST", "--data-binary", faultBody, "http://" + address + "/_standin/fault"});
    EXPECT_EQ(unscripted.output, QByteArray("401"));
    EXPECT_EQ(kwstest::get("http://" + address + "/sso/account/userinfo", bearer(access)).status, 200);
    const kwstest::CurlResult scripted = kwstest::curl(
        {"-o", "/dev/null", "-w", "%{http_code}", "-X", "POST", "-H", "Authorization: Bearer " + QString::fromLatin1(control),
         "--data-binary", faultBody, "http://" + address + "/_standin/fault"});
    EXPECT_EQ(scripted.exitCode, 0);
    EXPECT_EQ(scripted.output, QByteArray("200"));
    EXPECT_EQ(kwstest::get("http://" + address + "/sso/account/userinfo", bearer(access)).status, 500);

    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(ktest::kEventWaitMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace standin_login_test

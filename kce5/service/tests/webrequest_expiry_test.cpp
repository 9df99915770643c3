// A refused credential met by any request of this library is told to the message centre once;
// the sign-on's own refusal (a wrong password) is the login's answer and is not.
#include "kservicetest.h"

#include "service/kwebrequest.h"

#include "global/kglobalfuncs.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace webrequest_expiry_test {

namespace {

QByteArray basic(const KWebServiceStandin &standin)
{
    return "Basic " + (standin.clientKey() + QLatin1Char(':') + standin.clientSecret()).toLatin1().toBase64();
}

// The reply of one request, read as the library's handlers read it.
kwebreq::Reply send(const QByteArray &method, const QString &url, const QByteArray &authorization, const QByteArray &body = QByteArray())
{
    QNetworkAccessManager manager;
    QNetworkRequest request = kwebreq::request(url);
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    QNetworkReply *reply = method == "GET" ? kwebreq::get(&manager, request, nullptr) : kwebreq::post(&manager, request, body, nullptr);
    EXPECT_TRUE(kst::waitFor([reply] { return reply->isFinished(); }));
    const kwebreq::Reply read = kwebreq::read(reply);
    delete reply;
    return read;
}

} // namespace

TEST(ExpiredLoginLeadsToLogin, EveryRequestThatMeetsARefusedCredentialTellsTheCentreOnce)
{
    kst::app();
    kst::Centre centre;
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    KWebServiceStandin &standin = service.standin();
    // The demo account logs in, then its sessions end.
    const kwebreq::Reply token = send("POST", standin.signOnTokenUrl(), basic(standin),
                                      "username=demo&password=" + standin.demoAccount().password.toLatin1());
    ASSERT_EQ(token.status, 200);
    // The firm's session goes on.
    const kwebreq::Reply firm = send("POST", standin.signOnTokenUrl(), basic(standin), "username=firm&password=firm-pass-2");
    ASSERT_EQ(firm.status, 200);
    const QByteArray firmBearer = "Bearer " + QJsonDocument::fromJson(firm.body).object().value("access_token").toString().toLatin1();
    standin.revokeTokens();

    struct Case {
        const char *what;
        QByteArray method;
        QString url;
        QByteArray authorization;
        QByteArray body;
        int status;
        bool told;
    };
    const Case cases[] = {
        {"the sign-on with a wrong password", "POST", standin.signOnTokenUrl(), basic(standin), "username=demo&password=wrong", 401, false},
        {"a page with an unknown token", "GET", standin.productUrl() + "personal/personal!querypages.do", "Bearer 0000", {}, 401, true},
        {"a settings save of the account", "POST", standin.productUrl() + "api/ndb!KMXUserSetting.do", {},
         "tenantid=t-2001&popupwindowstyle=1&autosaveproject=0", 401, true},
        {"a request of another account", "POST", standin.productUrl() + "api/ndb!KMXUserSetting.do", firmBearer,
         "tenantid=t-3001&popupwindowstyle=1&autosaveproject=0", 200, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kglobal::clearRefusedCredential();
        QSignalSpy expired(centre.board(), &NoticeBoard::sig_loginExpired);
        const kwebreq::Reply reply = send(c.method, c.url, c.authorization, c.body);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(kglobal::credentialRefused(), c.told);
        if (c.told) {
            // Met again before the program answered: told once.
            send(c.method, c.url, c.authorization, c.body);
            EXPECT_TRUE(kst::waitFor([&] { return expired.size() >= 1; }));
            kst::spin(20); // no time bound: shows that the second meeting is not told again
            EXPECT_EQ(expired.size(), 1);
        } else {
            kst::spin(20); // no time bound: shows that nothing is told
            EXPECT_EQ(expired.size(), 0);
        }
    }
    kglobal::clearRefusedCredential();
}

} // namespace webrequest_expiry_test

// The account's credential on the requests of the service's pages: a project's pages answer its
// account alone, and most of their addresses carry the project's id alone. A frame's page and
// its own requests carry the logged-in account's access token, a header of the request's own is
// kept, and nothing goes to another host or from a logged-out program.
#include "shellwebtestsupport.h"

#include "web/kpagenetwork.h"
#include "web/webframe.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QNetworkRequest>
#include <QWebFrame>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kpagenetwork_test {

using namespace shellwebtest;

TEST(EachAccountItsOwnPageRequests, TheLoggedInAccountsTokenGoesToTheServiceAlone)
{
    std::unique_ptr<KWebServiceStandin> standin = startService();
    ASSERT_TRUE(standin);
    KWebServiceStandin foreign;
    ASSERT_TRUE(foreign.start());
    const QString demo = demoAccessToken(*standin);
    ASSERT_FALSE(demo.isEmpty());
    const QString other = QStringLiteral("Bearer a-header-of-its-own");
    WebFrame frame{QString()};
    frame.resize(800, 500);

    enum class Load { Page, PagesOwnRequest, WithItsOwnHeader };
    struct Case {
        const char *what;
        bool loggedIn;
        bool service;  // the configured service, else another host
        Load load;
        QByteArray sent;  // the Authorization header that arrives
    };
    const Case cases[] = {
        {"a page of the service", true, true, Load::Page, "Bearer " + demo.toLatin1()},
        {"the page's own request", true, true, Load::PagesOwnRequest, "Bearer " + demo.toLatin1()},
        {"a request with a header of its own", true, true, Load::WithItsOwnHeader, other.toLatin1()},
        {"a page of another host", true, false, Load::Page, QByteArray()},
        {"another host's own request", true, false, Load::PagesOwnRequest, QByteArray()},
        {"logged out, the token still held", false, true, Load::Page, QByteArray()},
        {"logged out, the page's own request", false, true, Load::PagesOwnRequest, QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_pUserInfo->m_strAccessToken = demo;
        g_pUserInfo->m_bLoginSuccess = c.loggedIn;
        KWebServiceStandin &service = c.service ? *standin : foreign;
        service.clearRequests();
        const QString page = service.productUrl() + "mci/userbq!tradelist.do?mcisingleprojid=p-1";
        const char *asked = "mci/userbq!tradelist.do";
        if (c.load == Load::WithItsOwnHeader) {
            QNetworkRequest request{QUrl(page)};
            request.setRawHeader("Authorization", other.toLatin1());
            frame.loadRequest(request);
            ASSERT_TRUE(waitForLoad(frame));
        } else {
            ASSERT_TRUE(load(frame, page));
        }
        if (c.load == Load::PagesOwnRequest) {
            asked = "mci/userbq!check.do";
            EXPECT_EQ(evaluate(frame, "var r = new XMLHttpRequest(); r.open('GET', '/kmx/mci/userbq!check.do?mcisingleprojid=p-1', false);"
                                      "r.send(); String(r.status)"),
                      QStringLiteral("200"));
        }
        const QList<KWsRecordedRequest> arrived = service.requests(QString::fromLatin1(asked));
        ASSERT_EQ(arrived.size(), 1);
        EXPECT_EQ(arrived.at(0).header("Authorization"), c.sent);
    }

    // The report download's request, which goes through a manager of its own.
    g_pUserInfo->m_bLoginSuccess = true;
    QNetworkRequest download{QUrl(standin->productUrl() + "mci/userbq!exportExcel.do?mcisingleprojid=p-1")};
    kshellweb::addAccountCredential(download);
    EXPECT_EQ(download.rawHeader("Authorization"), "Bearer " + demo.toLatin1());
    QNetworkRequest elsewhere{QUrl(foreign.productUrl() + "mci/userbq!exportExcel.do?mcisingleprojid=p-1")};
    kshellweb::addAccountCredential(elsewhere);
    EXPECT_FALSE(elsewhere.hasRawHeader("Authorization"));

    g_pUserInfo->m_strAccessToken.clear();
    g_pUserInfo->m_bLoginSuccess = false;
}

} // namespace kpagenetwork_test

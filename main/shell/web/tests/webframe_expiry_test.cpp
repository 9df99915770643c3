// A credential the service refuses, met by a frame: the page it loads and a page's own request.
// The frame shows the program's page in Chinese, never the reply's text, and the message centre
// hears once that the login has expired.
#include "shellwebtestsupport.h"

#include "web/webframe.h"
#include "web/webpage.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QNetworkRequest>
#include <QSignalSpy>
#include <QWebFrame>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace webframe_expiry_test {

using namespace shellwebtest;

namespace {

class ExpiredLoginLeadsToLogin : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin = startService();
        ASSERT_TRUE(standin);
        ASSERT_TRUE(g_pNoticeBoard);
        // The refusal is remembered outside the frame and told once, so one left by an earlier
        // test would keep sig_loginExpired from coming here.
        kglobal::clearRefusedCredential();
        frame = std::make_unique<WebFrame>(QString());
        frame->resize(900, 600);
        frame->show();
    }
    void TearDown() override
    {
        frame.reset();
        kglobal::clearRefusedCredential();
    }

    QString text() const { return frame->page()->mainFrame()->toPlainText(); }

    std::unique_ptr<KWebServiceStandin> standin;
    std::unique_ptr<WebFrame> frame;
};

} // namespace

TEST_F(ExpiredLoginLeadsToLogin, ARefusedPageShowsTheProgramsOwnPageAndTheCentreHearsItOnce)
{
    // A token of before the service started again, one revoked, and one that is good.
    const QString revoked = demoAccessToken(*standin);
    // Ends the token taken above. The table calls demoAccessToken() again after this, which is why
    // its last row holds a valid one.
    standin->revokeTokens();
    struct Case {
        const char *what;
        QString token;
        bool refused;
    };
    const Case cases[] = {
        {"a token the service never issued", QStringLiteral("0123456789abcdef"), true},
        {"a revoked token", revoked, true},
        {"a valid token", demoAccessToken(*standin), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The row before may have left a refusal remembered, and this row's would then go untold.
        kglobal::clearRefusedCredential();
        QSignalSpy expired(g_pNoticeBoard, &NoticeBoard::sig_loginExpired);
        QNetworkRequest request{QUrl(standin->productUrl() + "personal/personal!querypages.do")};
        // A header of the request's own is kept by addAccountCredential(), so the token of the row
        // arrives whatever g_pUserInfo holds.
        request.setRawHeader("Authorization", "Bearer " + c.token.toLatin1());
        // Connected before the load is asked for, so a load that ends early is counted too.
        QSignalSpy loaded(frame.get(), &WebFrame::sig_loadwebfinished);
        frame->loadRequest(request);
        ASSERT_TRUE(spinUntil([&] { return !loaded.isEmpty(); }));
        if (c.refused) {
            ASSERT_TRUE(text().contains(QStringLiteral("登录已过期"))) << text().toStdString();
            EXPECT_TRUE(text().contains(QStringLiteral("请重新登录"))) << text().toStdString();
            // Pieces of the service's raw reply and of the address; one of them in the text would
            // mean that more than the program's own page is shown.
            for (const char *raw : {"error", "credential", "querypages", "{"})
                EXPECT_FALSE(text().contains(QLatin1String(raw))) << text().toStdString();
            // The page and the signal are separate results of the refusal, so the signal is waited
            // for and not expected to be there already.
            ASSERT_TRUE(spinUntil([&] { return expired.size() == 1; }));
            EXPECT_TRUE(kglobal::credentialRefused());
            // Met again before the program answered: told once.
            QSignalSpy shown(frame.get(), &WebFrame::sig_loadwebfinished);
            frame->loadRequest(request);
            ASSERT_TRUE(spinUntil([&] { return !shown.isEmpty(); }));
            EXPECT_TRUE(text().contains(QStringLiteral("登录已过期"))) << text().toStdString();
            // Two refused loads, one signal: the count is still the 1 of the first load, because
            // the refusal has not been cleared in between.
            EXPECT_EQ(expired.size(), 1);
        } else {
            ASSERT_TRUE(text().contains(QStringLiteral("我的指标库"))) << text().toStdString();
            EXPECT_FALSE(text().contains(QStringLiteral("登录已过期")));
            EXPECT_EQ(expired.size(), 0);
            EXPECT_FALSE(kglobal::credentialRefused());
        }
    }
}

TEST_F(ExpiredLoginLeadsToLogin, APagesOwnRefusedRequestIsHeardAndThePageStays)
{
    // A result page's store posts for its account, whose sessions have ended since.
    demoAccessToken(*standin);
    QSignalSpy expired(g_pNoticeBoard, &NoticeBoard::sig_loginExpired);
    ASSERT_TRUE(load(*frame, standin->productUrl() + "qty/proj-examine!toProjExamineForClient2.do?qtyprojid=q-e1&tenantid=t-2001"));
    // Revoked only after the page has loaded, so the refusal meets the script's request and not
    // the page itself.
    standin->revokeTokens();
    const QString answer = evaluate(*frame, "kwsStore('q-e1') ? 'stored' : 'refused'");
    EXPECT_EQ(answer, QStringLiteral("refused"));
    ASSERT_TRUE(spinUntil([&] { return expired.size() == 1; }));
    // The loaded page is still shown: a refusal of a request made by its script does not replace
    // it with the expiry page.
    EXPECT_TRUE(text().contains(QStringLiteral("土建指标"))) << text().toStdString();
    // The refused store left no entry behind on the service.
    EXPECT_TRUE(standin->indexLibrary().isEmpty());
}

TEST_F(ExpiredLoginLeadsToLogin, ATokenLinkWithARevokedTokenIsHeardAndOpensNothing)
{
    BrowserRecorder browser;
    g_pUserInfo->m_strAccessToken = demoAccessToken(*standin);
    g_pUserInfo->m_strTenantId = QStringLiteral("t-2001");
    g_pUserInfo->m_bLoginSuccess = true;
    // The program goes on holding the token as a logged-in account's; only the service knows that
    // it has ended.
    standin->revokeTokens();
    QSignalSpy expired(g_pNoticeBoard, &NoticeBoard::sig_loginExpired);
    ASSERT_TRUE(load(*frame, standin->productUrl() + "bridge/links.html"));
    clickElement(*frame, "#token");
    ASSERT_TRUE(spinUntil([&] { return expired.size() == 1; }));
    // The signal does not yet mean that the hand-off is over. The browser is looked at once
    // nothing is pending, when a late open would have been recorded.
    ASSERT_TRUE(spinUntil([&] { return !frame->isTokenRequestPending(); }));
    // One request means that the refused one was not tried again.
    EXPECT_EQ(standin->requests("account/logintoken/", KWsService::Account).size(), 1);
    EXPECT_TRUE(browser.opened.isEmpty());
    // g_pUserInfo is shared by all tests, so the account set above is taken back.
    g_pUserInfo->m_bLoginSuccess = false;
    g_pUserInfo->m_strAccessToken.clear();
    g_pUserInfo->m_strTenantId.clear();
}

TEST_F(ExpiredLoginLeadsToLogin, TheFailureStripKeepsItsButtonsAndLeavesTheMessageToThePage)
{
    // Each button is its label with the command text it runs, in the form a page's own command
    // has.
    const WebPage::FailureButtons buttons{{QStringLiteral("我的指标库"), QStringLiteral("golist|@|")},
                                          {QStringLiteral("刷新"), QStringLiteral("ReFreshTab1|@|")}};
    // The last argument decides between the strip, which leaves out heading and advice, and the
    // whole page.
    const QString strip = WebPage::failureHtml(1, buttons, false);
    const QString page = WebPage::failureHtml(1, buttons, true);
    // The closing tag ties the check to the heading, so the same words elsewhere in the markup do
    // not count.
    EXPECT_FALSE(strip.contains(QStringLiteral("无法连接科尔万指标服务</h1>")));
    EXPECT_FALSE(strip.contains(QStringLiteral("请检查网络连接")));
    EXPECT_TRUE(page.contains(QStringLiteral("无法连接科尔万指标服务</h1>")));
    for (const QString &html : {strip, page}) {
        EXPECT_TRUE(html.contains(QStringLiteral(">我的指标库</button>")));
        EXPECT_TRUE(html.contains(QStringLiteral(">刷新</button>")));
    }
}

} // namespace webframe_expiry_test

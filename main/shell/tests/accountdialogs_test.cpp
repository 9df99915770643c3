// The account pop-up's log-out through the running jobs, and the logged-in-elsewhere notice:
// its re-login, what it reports, and its password-change link against the stand-in. The login
// again after it expired: for the session's account, a refused password said so with the session
// going on, and each of its ends reported once.
#include "shelltestsupport.h"
#include "ktestsupport.h"

#include "kmxaccountdialogs.h"
#include "kmxmain.h"
#include "kmxuserloadwidget.h"
#include "kshellservices.h"
#include "kshellwindows.h"
#include "widgets/kmxiconlineedit.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kwebservicestandin.h"
#include "noticeboard.h"

#include <QNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace accountdialogs_test {

namespace {

// The fixture puts a local listener in the network's place and swaps modal windows and login calls
// for recorders, so dialogs run to their end without a user or a login service. Tests drive a
// dialog by clicks or direct slot calls, then play the service by calling onLoginStatus. Results
// are read from the notice board's signals, the counters here and the global account. These
// globals outlive a test, so SetUp fills them before a dialog is built and TearDown empties them
// again. Dialogs that delete themselves go when the test sends the DeferredDelete events by hand.
struct AccountDialogsTest : ::testing::Test {
    QTcpServer reachable;
    // One entry per modal login window, as message, bar, user name, e.g. "...|demo". Other modal
    // windows are closed without an entry.
    QStringList modalMessages;
    int loginsStarted = 0;
    int loginsStopped = 0;

    void SetUp() override
    {
        shelltest::init();
        // The network check meets a listener, so the program counts as online.
        ASSERT_TRUE(reachable.listen(QHostAddress::LocalHost));
        // The system picks the port in listen(), so the address can be put together only after it.
        g_strCheckNetUrl = QStringLiteral("127.0.0.1:%1").arg(reachable.serverPort());
        ASSERT_TRUE(kglobal::checkNetNow(2000));
        // A job or window entry left from another test would make a log-out ask about it instead
        // of going straight to the login.
        g_mapThread.clear();
        g_lstDelThreadID.clear();
        g_hashSteelExtractorWidget.clear();
        g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
        g_pUserInfo->m_strUserName = QStringLiteral("demo");
        g_pUserInfo->m_strPassword = QStringLiteral("demo-pass-1");
        g_pUserInfo->m_bLoginSuccess = true;
        // Stands in for running a modal window: the texts are read first, then the window is
        // closed and 0 is returned, so a test does not block on a user.
        kshell::setModalAnswerer([this](QWidget *window) {
            if (auto *login = qobject_cast<KMXUserLoadWidget *>(window))
                modalMessages << login->messageText() + QLatin1Char('|') + login->m_userNameEdit->text();
            window->close();
            return 0;
        });
        // The start hook counts and, through the comma operator, returns true: the login counts as
        // started, but its result comes only when a test calls onLoginStatus.
        kshell::setLoginHooks([this](ILoginActionObserver *, const QString &, const QString &) { return ++loginsStarted, true; },
                              [this](ILoginActionObserver *) { ++loginsStopped; });
    }
    void TearDown() override
    {
        // The answerer and the hooks capture this fixture, so they must be gone before it is
        // destroyed.
        kshell::setModalAnswerer({});
        kshell::setLoginHooks({}, {});
        g_mapThread.clear();
        g_lstDelThreadID.clear();
        g_hashSteelExtractorWidget.clear();
        g_pUserInfo->m_bLoginSuccess = false;
        // No event loop runs at this point, so objects waiting in deleteLater are freed here
        // rather than during a later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST_F(AccountDialogsTest, ShellAccountDialogsLogOutWithoutJobsReturnsToTheLoginWindow)
{
    KMXMain window;
    window.show();
    auto *popup = qobject_cast<KMXUserInfoDialog *>(window.accountPopup());
    ASSERT_NE(popup, nullptr);
    popup->show();
    EXPECT_EQ(popup->userNameLabel()->text(), QStringLiteral("demo"));
    // A window marked "true" does not hold up the log-out; one marked "false" would be asked about
    // first, as the test with running jobs shows.
    g_hashSteelExtractorWidget.insert(QStringLiteral("qty-saved"), QStringLiteral("true"));
    QTest::mouseClick(popup->quitButton(), Qt::LeftButton);
    EXPECT_FALSE(isLoginSuccess());
    EXPECT_EQ(g_pUserInfo->m_nAccountType, 1);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(g_hashSteelExtractorWidget.isEmpty());
    EXPECT_FALSE(window.isVisible());
    // The main window hands out no pointer to the login window it opens, so it is looked for among
    // the top-level widgets. Hidden ones are passed over, since they are not what the user would
    // see.
    KMXUserLoadWidget *login = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *candidate = qobject_cast<KMXUserLoadWidget *>(widget); candidate && candidate->isVisible())
            login = candidate;
    ASSERT_NE(login, nullptr);
    // The test takes over the login window; left alive, it would stay visible for the tests that
    // follow.
    delete login;
}

// Without a compositor a transparent pixel shows black: the pop-up is cut to its balloon, the
// box from 12 pixels down and the arrow whose tip is at (18, 0), and every pixel it keeps is
// painted opaque. The offscreen platform has no compositor.
TEST_F(AccountDialogsTest, ShellAccountDialogsPopUpShowsOnlyItsOpaqueBalloonWithoutACompositor)
{
    KMXUserInfoDialog popup;
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup, ktest::kEventWaitMs));
    // The cut-out shape matters only where windows cannot blend, so the test stops here if the
    // platform says they can.
    ASSERT_FALSE(popup.windowsBlend());
    const int w = popup.width(), h = popup.height();
    // The points below build on this size: w / 2 is 139, h / 2 is 160 and the bottom right corner
    // is (278, 319).
    ASSERT_EQ(QSize(w, h), QSize(279, 320));
    const QRegion shown = popup.mask();
    // Points on both sides of the edge. Row 11 is the last above the box: there x = 12 belongs to
    // the arrow, while x = 30 and x = 278 are cut away. One row lower, even x = 0 is kept.
    const struct {
        QPoint at;
        bool kept;
    } points[] = {
        {{18, 1}, true},       // the arrow's tip
        {{12, 11}, true},      // the arrow near its foot
        {{0, 12}, true},       // the box's top left corner
        {{w - 1, h - 1}, true}, // its shadowed bottom right corner
        {{w / 2, h / 2}, true},
        {{0, 0}, false},       // beside the arrow
        {{30, 11}, false},
        {{w / 2, 5}, false},   // the band above the box
        {{w - 1, 11}, false},
    };
    for (const auto &p : points)
        EXPECT_EQ(shown.contains(p.at), p.kept) << p.at.x() << "," << p.at.y();
    // ARGB32 gives plain alpha values to compare with 255. The size check after it makes sure
    // picture and mask share coordinates, which a scaled grab would break.
    const QImage picture = popup.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), QSize(w, h));
    // Pixels outside the mask may be transparent, as they are not shown; one see-through pixel
    // inside it would appear black.
    int transparent = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (shown.contains(QPoint(x, y)) && qAlpha(picture.pixel(x, y)) < 255)
                ++transparent;
    EXPECT_EQ(transparent, 0);
    // The box is white inside its outline.
    EXPECT_EQ(picture.pixel(w / 2, h / 2), qRgb(255, 255, 255));
    popup.close();
}

TEST_F(AccountDialogsTest, ShellAccountDialogsLogOutAsksTheJobsOnce)
{
    KMXUserInfoDialog popup;
    QSignalSpy ask(g_pNoticeBoard, &NoticeBoard::sig_quitChildCancelDlg);
    QSignalSpy result(g_pNoticeBoard, &NoticeBoard::sig_loginSuccess);
    // The log-out is tested on the ids alone, so the jobs need no thread object behind them.
    for (const char *id : {"job-1", "job-2", "job-3", "job-ending"})
        g_mapThread.insert(QString::fromLatin1(id), nullptr);
    // Listed as running and as ending at once: such a job is already on its way out and must not
    // be asked again.
    g_lstDelThreadID.append(QStringLiteral("job-ending"));
    g_hashSteelExtractorWidget.insert(QStringLiteral("qty-open"), QStringLiteral("false"));
    g_hashSteelExtractorWidget.insert(QStringLiteral("qty-saved"), QStringLiteral("true"));
    popup.slot_quit();
    ASSERT_EQ(ask.size(), 1);
    EXPECT_EQ(ask.at(0).at(0).toString(), QStringLiteral("job-1"));
    // Of six entries, job-ending and qty-saved drop out. The first of the other four is the one
    // asked, and the remaining three travel along in order, jobs before windows, for the chain to
    // work through.
    EXPECT_EQ(ask.at(0).at(1).value<QList<QString>>(), (QList<QString>{"job-2", "job-3", "qty-open"}));
    // While the chain is still asking, the log-out is not yet announced.
    EXPECT_EQ(result.size(), 0);
    // The last job window ends the chain.
    Q_EMIT g_pNoticeBoard->sig_quitUser();
    ASSERT_EQ(result.size(), 1);
    // The same signal serves log-in and log-out; false means the session is over.
    EXPECT_FALSE(result.at(0).at(0).toBool());
    EXPECT_TRUE(g_hashSteelExtractorWidget.isEmpty());

    // Every job already ending: straight to the login.
    g_lstDelThreadID.append(QStringLiteral("job-1"));
    g_lstDelThreadID.append(QStringLiteral("job-2"));
    g_lstDelThreadID.append(QStringLiteral("job-3"));
    popup.slot_quit();
    // No second question, yet one more result, and that within slot_quit itself without waiting
    // for sig_quitUser.
    EXPECT_EQ(ask.size(), 1);
    EXPECT_EQ(result.size(), 2);
}

TEST_F(AccountDialogsTest, ShellAccountDialogsReLoginReportsToTheWaitingJob)
{
    QSignalSpy reported(g_pNoticeBoard, &NoticeBoard::sig_reLoginOk);
    // The notice deletes itself once it has reported; the QPointer turns null then and lets the
    // test see it.
    QPointer<KMXOfflineDlg> failed = new KMXOfflineDlg(2);
    failed->show();
    QTest::mouseClick(failed->m_continueBtn, Qt::LeftButton);
    EXPECT_EQ(failed->page(), 1);
    EXPECT_EQ(loginsStarted, 1);
    // The first argument tells the outcome, 2 for failed and 1 for logged in; the second is the
    // reason, which is passed on in the report.
    failed->onLoginStatus(2, 2);
    EXPECT_EQ(modalMessages, QStringList{QStringLiteral("用户名或密码输入错误，请重试|demo")});
    ASSERT_EQ(reported.size(), 1);
    // The report carries success and reason: status (2, 2) becomes {false, 2}, and (1, 0) further
    // down becomes {true, 0}.
    EXPECT_EQ(reported.at(0), (QList<QVariant>{false, 2}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(failed.isNull());

    auto *good = new KMXOfflineDlg(0);
    good->slot_reLogin();
    good->onLoginStatus(1, 0);
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported.at(1), (QList<QVariant>{true, 0}));
    // Still the one message of the failed login: a successful one brings up no login window.
    EXPECT_EQ(modalMessages.size(), 1);

    // Closed by its cross or its button: nothing is reported.
    auto *crossed = new KMXOfflineDlg(1);
    crossed->show();
    QTest::mouseClick(crossed->m_popCloseBtn, Qt::LeftButton);
    auto *confirmed = new KMXOfflineDlg(1);
    confirmed->show();
    QTest::mouseClick(confirmed->m_trueBtn, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(reported.size(), 2);

    // Closed while its login runs: it leaves the observers, and nothing is reported.
    auto *closing = new KMXOfflineDlg(3);
    closing->slot_reLogin();
    ASSERT_TRUE(closing->isWaitingForLogin());
    // Notices that ended earlier may have called the stop hook too, so the test looks for one call
    // more than before, not for a total.
    const int stoppedBefore = loginsStopped;
    closing->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(loginsStopped, stoppedBefore + 1);
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(AccountDialogsTest, ExpiredLoginKeepsTheResultTheLoginAgainEndsEachOfItsWaysOnce)
{
    // Filled by the start hook, so that the test can answer as the service. The hooks below refer
    // to these locals, so no login may start after the test body ends and before TearDown removes
    // them.
    ILoginActionObserver *observer = nullptr;
    QString triedUser, triedPassword;
    kshell::setLoginHooks(
        [&](ILoginActionObserver *o, const QString &user, const QString &password) {
            observer = o;
            triedUser = user;
            triedPassword = password;
            return ++loginsStarted, true;
        },
        [this](ILoginActionObserver *) { ++loginsStopped; });
    enum End { LogIn, LogOut, Close };
    // Pairs each way to end the dialog with the outcome it has to report. Each way gets a fresh
    // dialog that first goes through the same failures.
    const struct {
        End end;
        KMXReLoginDlg::Outcome outcome;
    } ways[] = {{LogIn, KMXReLoginDlg::LoggedIn}, {LogOut, KMXReLoginDlg::LoggedOut}, {Close, KMXReLoginDlg::Dismissed}};
    for (const auto &way : ways) {
        SCOPED_TRACE(int(way.end));
        // The rounds share the global account and an earlier one may have logged it out, so it is
        // set up anew.
        g_pUserInfo->m_strUserName = QStringLiteral("demo");
        g_pUserInfo->m_strPassword = QStringLiteral("demo-pass-1");
        g_pUserInfo->m_strLoginLocation = QStringLiteral("here");
        g_pUserInfo->m_bLoginSuccess = true;
        QPointer<KMXReLoginDlg> dialog = new KMXReLoginDlg;
        QSignalSpy ends(dialog.data(), &KMXReLoginDlg::sig_finished);
        dialog->show();
        EXPECT_EQ(dialog->accountLabel()->text(), QStringLiteral("帐号：demo"));
        // Without a password nothing goes out.
        QTest::mouseClick(dialog->loginButton(), Qt::LeftButton);
        EXPECT_EQ(loginsStarted, 0);
        EXPECT_EQ(dialog->messageLabel()->text(), QStringLiteral("请输入密码"));

        // A refused password: said so; the session's account goes on as it was (a refused login
        // clears it).
        dialog->passwordEdit()->setUserText(QStringLiteral("wrong"));
        QTest::mouseClick(dialog->loginButton(), Qt::LeftButton);
        ASSERT_EQ(loginsStarted, 1);
        EXPECT_EQ(triedUser, QStringLiteral("demo"));
        EXPECT_EQ(triedPassword, QStringLiteral("wrong"));
        EXPECT_TRUE(dialog->isWaitingForLogin());
        EXPECT_FALSE(dialog->loginButton()->isEnabled());
        // The test does to the account what a refused login does, and does it before reporting.
        // The dialog therefore cannot read the old values from g_pUserInfo any more and has to put
        // them back from what it kept.
        g_pUserInfo->m_strUserName.clear();
        g_pUserInfo->m_strPassword.clear();
        g_pUserInfo->m_strLoginLocation.clear();
        g_pUserInfo->m_bLoginSuccess = false;
        observer->onLoginStatus(2, 2);
        EXPECT_EQ(dialog->messageLabel()->text(), QStringLiteral("密码不正确，请重新输入"));
        EXPECT_TRUE(dialog->loginButton()->isEnabled());
        EXPECT_TRUE(isLoginSuccess());
        EXPECT_EQ(g_pUserInfo->m_strUserName, QStringLiteral("demo"));
        EXPECT_EQ(g_pUserInfo->m_strPassword, QStringLiteral("demo-pass-1"));
        EXPECT_EQ(g_pUserInfo->m_strLoginLocation, QStringLiteral("here"));
        // A refusal is no end: the dialog stays open for another try and reports nothing yet.
        EXPECT_TRUE(ends.isEmpty());
        // A service that cannot be reached says that.
        QTest::mouseClick(dialog->loginButton(), Qt::LeftButton);
        // The second argument picks the message: 2 above was a refused password, 1 is a service
        // out of reach.
        observer->onLoginStatus(2, 1);
        EXPECT_EQ(dialog->messageLabel()->text(), QStringLiteral("无法连接科尔万指标服务，请检查网络连接后重试"));

        switch (way.end) {
        case LogIn:
            dialog->passwordEdit()->setUserText(QStringLiteral("demo-pass-1"));
            QTest::mouseClick(dialog->loginButton(), Qt::LeftButton);
            EXPECT_EQ(triedPassword, QStringLiteral("demo-pass-1"));
            observer->onLoginStatus(1, 0);
            break;
        case LogOut:
            QTest::mouseClick(dialog->logoutButton(), Qt::LeftButton);
            break;
        case Close:
            QTest::mouseClick(dialog->m_popCloseBtn, Qt::LeftButton);
            break;
        }
        // The two failures before must not have added a report, so the chosen end has to be the
        // first and only one.
        ASSERT_EQ(ends.size(), 1);
        EXPECT_EQ(ends.first().value(0).toInt(), int(way.outcome));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull());
        // Looked at again after the deletion, since closing and destroying the dialog could each
        // have reported a second end. The spy keeps its own list and can be read without the
        // dialog.
        EXPECT_EQ(ends.size(), 1);
        // The next round again expects 0 logins before a password is typed and exactly 1 after the
        // first try.
        loginsStarted = 0;
    }
}

TEST_F(AccountDialogsTest, ShellAccountDialogsOfflineWithoutNetworkOffersTheLoginWindow)
{
    // The listener goes away and the address changes too; the check is then run again because
    // SetUp left the program counted as online.
    reachable.close();
    g_strCheckNetUrl = QStringLiteral("127.0.0.1:1");
    kglobal::checkNetNow(1000);
    ASSERT_FALSE(isNetOK());
    QSignalSpy reported(g_pNoticeBoard, &NoticeBoard::sig_reLoginOk);
    auto *notice = new KMXOfflineDlg(0);
    notice->slot_reLogin();
    // The notice finds the network gone before it starts a login, and shows the login window with
    // the reason instead.
    EXPECT_EQ(loginsStarted, 0);
    EXPECT_EQ(modalMessages, QStringList{QStringLiteral("当前网络连接中断，请确定网络连接后重新尝试|demo")});
    EXPECT_EQ(reported.size(), 0);
}

TEST_F(AccountDialogsTest, ShellAccountDialogsPasswordChangeLinkFromTheTokenReply)
{
    KWebServiceStandin standin;
    QString error;
    ASSERT_TRUE(standin.start(&error)) << qPrintable(error);
    g_strServerUrl = standin.productUrl();
    g_strAccountServiceUrl = standin.accountUrl();
    // Has '+' and '&' on purpose: put unescaped into the request body, the token would be cut at
    // '&'.
    g_pUserInfo->m_strAccessToken = QStringLiteral("access+token&x");
    QList<QUrl> opened;
    // Records the link in place of opening a browser.
    kshell::setUrlOpener([&](const QUrl &url) { return opened << url, true; });

    struct Case {
        KWsReply reply;
        QString token;
    };
    // The token is the text under "a", other keys being ignored. An array, a missing "a", a
    // number, broken JSON or status 500 each give an empty token, and then no link is opened.
    const QList<Case> cases = {
        {KWsReply::json(QJsonObject{{"b", "second"}, {"a", "tok-1"}}), "tok-1"},
        // Characters that mean something in a query travel as themselves.
        {KWsReply::json(QJsonObject{{"a", "t%41&b=c+d#e"}}), "t%41&b=c+d#e"},
        {KWsReply::text("[\"tok\"]"), ""},
        {KWsReply::json(QJsonObject{}), ""},
        {KWsReply::json(QJsonObject{{"a", 5}, {"b", "x"}}), ""},
        {KWsReply::text("not json"), ""},
        {KWsReply::json(QJsonObject{{"a", "tok-2"}}, 500), ""},
    };
    for (const Case &c : cases) {
        standin.addRoute(KWsService::Product, QStringLiteral("login!logintokenid.do"), "POST",
                         [reply = c.reply](const KWsRecordedRequest &) { return reply; });
        opened.clear();
        // Requests of the round before are dropped, so that the first one read below belongs to
        // this notice.
        standin.clearRequests();
        auto *notice = new KMXOfflineDlg(0);
        notice->slot_findPassw();
        // The request goes out and its reply comes back on this thread's event loop: once the
        // reply is gone (the notice frees it when it has read it), the notice has answered.
        ASSERT_TRUE(ktest::waitFor([&] {
            // The recorded request alone is not enough, as its reply may still be under way at
            // that moment.
            return !standin.requests(QStringLiteral("login!logintokenid.do")).isEmpty() &&
                   notice->findChildren<QNetworkReply *>().isEmpty();
        }));
        EXPECT_EQ(notice->token(), c.token) << c.reply.body.constData();
        // Must hold before going on, because at(0) below needs an entry.
        ASSERT_EQ(opened.size(), c.token.isEmpty() ? 0 : 1) << c.reply.body.constData();
        if (!opened.isEmpty()) {
            const QUrl link = opened.at(0);
            EXPECT_EQ(link.host(), QUrl(g_strAccountServiceUrl).host());
            EXPECT_TRUE(link.path().endsWith(QStringLiteral("/tokenLogin")));
            EXPECT_EQ(QUrlQuery(link).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), c.token);
            // Shows that the token was escaped. Put in raw, "t%41&b=c+d#e" would read as token
            // "tA" plus an extra item b, and everything from '#' on would leave the query.
            EXPECT_EQ(QUrlQuery(link).queryItems().size(), 2);
            EXPECT_EQ(QUrlQuery(link).queryItemValue(QStringLiteral("target_url"), QUrl::FullyDecoded),
                      g_strAccountServiceUrl + QStringLiteral("/security/pwdmodify"));
        }
        const KWsRecordedRequest request = standin.requests(QStringLiteral("login!logintokenid.do")).value(0);
        EXPECT_EQ(QUrlQuery(QString::fromUtf8(request.rawBody)).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded),
                  QStringLiteral("access+token&x"));
        delete notice;
    }
    // The recording opener refers to the local list, so it is replaced before that list goes out
    // of scope; TearDown does not touch the opener.
    kshell::setUrlOpener([](const QUrl &) { return true; });
    standin.stop();
}

} // namespace accountdialogs_test

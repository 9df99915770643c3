// For a person: what follows a fault on the program's roads, on a display, with a picture of the
// screen at every step. The program's own start (kshell::runMain) runs in this process against the
// stand-in, as make run starts it; the test plays the user.
// LogoutWithComparisonOpenScreens (and ...AfterSaveScreens): the firm's account opens the pricing
// sample to its results (kept automatically, as the account saves automatically; and saves it),
// 横向对比 with the two sample files, then 退出登录: every window of the session ends without a
// question, the login window comes alone, and closing it ends the program.
// RebarWrongFileScreens: a text file named x.KCE5 on the rebar and then the civil tile: the error
// box, closed with its own close button, takes the job's window with it on both roads.
// ServiceAwayRetryScreens: 我的指标 with the stand-in stopped: 刷新 says in Chinese what happened,
// the tab keeps 我的指标库 and 刷新, and once the service is back on its address 刷新 loads it; on
// the way (指标网 first) neither the account's token nor its password goes in an address.
// TaxReformServiceAwayScreens: the tax-reform tile with the service gone after the Beijing page:
// the box that says the result's upload failed shows 重试 and 关闭 to read; 重试 while the service is
// still away says it again, and once it is back 重试 sends the result, which stays.
// PricingServiceAwayKeepsTheEntriesScreens: the pricing tile with the service gone after the
// login: 下一步 on the confirmation page with the area typed brings the box that says what
// failed, with 重试; closed with its own close, it leaves the window on that page with the area
// as typed; 下一步 again while the service is away says it again, and once the service is back on
// its address the box's 重试 reaches the results, computed on the typed area.
// NoRoadHangsAfterAFaultComparisonScreens: the pricing sample to its result page, 横向对比 with the two
// sample files, the service gone before 开始对比: the box says the templates could not be read for
// either, with 重试 and 关闭; 关闭 leaves the rows, their names and the category with 开始对比, which
// says it again; once the service is back on its address the box's 重试 shows the comparison.
// OneClickOneStepScreens: the firm's account on the pricing tile double-clicks each 下一步: the
// tree page's takes the road to the confirmation page and no further (nothing computed, nothing
// saved), the confirmation page's computes once, and the result is kept once.
// A step that does not come within its wait fails the test with a picture of what the screen
// showed.
#include "shellwalkthrough.h"

#include "comparecentre/kmxcomparecenterwidget.h"
#include "comparecentre/kmxcompareresultwidget.h"
#include "comparecentre/kmxfirstpanelwidget.h"
#include "comparecentre/kmxhxcalculateframe.h"
#include "comparecentre/kmxprocesspanel.h"
#include "flows/valuation/kmxprotyframes.h"
#include "flows/valuation/kmxvaluaconfirmframe.h"
#include "flows/valuation/kmxvaluaresulttitle.h"
#include "flows/valuation/kmxvaluaresultwidget.h"
#include "flows/valuation/kmxvaluatree.h"
#include "flows/valuation/kmxvaluatreeframe.h"
#include "flows/valuation/kmxvaluawidget.h"
#include "flows/widgets/kmxfacteditors.h"
#include "flows/widgets/kmxindexjobwidget.h"
#include "flows/taxreform/kmxygzmainwidget.h"
#include "kadwindow.h"
#include "kmxaccountdialogs.h"
#include "kmxcenterbasewidget.h"
#include "kmxhxdbmainwidget.h"
#include "kmxmain.h"
#include "kmxstartup.h"
#include "kmxuserloadwidget.h"
#include "kpricingcomparetab.h"
#include "kpricingfixtures.h"
#include "kpricingwindowuser.h"
#include "kwebservicestandin.h"
#include "pages/kmxcalculationmainwidget.h"
#include "pages/kyjcenterwidget.h"
#include "web/kmxsavecomfirmdlg.h"
#include "web/webframe.h"
#include "web/webpage.h"
#include "widgets/kmxbrokennetwidget.h"
#include "widgets/kmxiconlineedit.h"
#include "widgets/kmxtreeframe.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace roads_after_fault_screens_test {

namespace {

using namespace shellwalk;
using namespace shellwalk::mainwin;
using shelltest::visibleTopLevel;

QString g_files;
std::function<void(int &)> g_road;

void startRoad() { watchSteps(g_road); }

// The login window: the account typed, then 登录.
bool logIn(const QString &user, const QString &password)
{
    KMXUserLoadWidget *login = visibleTopLevel<KMXUserLoadWidget>();
    if (!ready(login))
        return false;
    typeInto(login->m_userNameEdit, user);
    typeInto(login->m_passwordEdit, password);
    QTest::mouseClick(login->m_loadBtn, Qt::LeftButton);
    return true;
}

// The texts of the buttons of a frame's page.
QStringList pageButtons(WebFrame *frame)
{
    const QString joined = frame->page()->mainFrame()->evaluateJavaScript(QStringLiteral(
        "(function(){var b=document.getElementsByTagName('button');var out=[];"
        "for(var i=0;i<b.length;++i)out.push(b[i].textContent.trim());return out.join('|');})()")).toString();
    return joined.isEmpty() ? QStringList() : joined.split(QLatin1Char('|'));
}

void clickPageButton(WebFrame *frame, const QString &label)
{
    frame->runScript(QStringLiteral("var b = document.getElementsByTagName('button');"
                                    "for (var i = 0; i < b.length; ++i) if (b[i].textContent.trim() == '%1') b[i].click();")
                         .arg(label));
}

// The stand-in in this process, and the configuration that points the program at it.
void startStandinHere(KWebServiceStandin &standin, const QString &config)
{
    QString error;
    ASSERT_TRUE(standin.start(&error)) << qPrintable(error);
    ASSERT_TRUE(shelltest::writeStandinConfig(config, standin));
}

// The files the roads are walked with.
void layOutFiles()
{
    ASSERT_TRUE(QDir().mkpath(g_files));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), g_files + QStringLiteral("/sample.KCE5")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), g_files + QStringLiteral("/second.KCE5")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/../taxreform/beijing.KCE5"), g_files + QStringLiteral("/beijing.KCE5")));
    // A text a user renamed: no project file of any kind.
    QFile text(g_files + QStringLiteral("/x.KCE5"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.write("这是一个文本文件，不是工程文件。\n") > 0);
}

// The program in this process: the files under a private root, the configuration written by the
// stand-in (a program of its own as make run starts it, or the one given, in this process), the
// road played from the first window on. The program's exit code; -1 (with the test failed) when
// its set-up failed, which the road then does not walk.
int runTheProgram(const std::function<void(int &)> &road, KWebServiceStandin *inProcess = nullptr)
{
    state().shots = shelltest::emptiedScreensFolder();
    // The program's single-instance lock lies in these folders and is released only as the
    // process ends: they go after it, at exit (a handler registered before the lock is taken
    // runs after the lock's own).
    static QTemporaryDir *home = shelltest::folderUntilExit();
    QTemporaryDir &root = *home;
    shelltest::usePrivateFoldersHere(root.path());
    g_files = root.filePath(QStringLiteral("files"));
    layOutFiles();
    if (::testing::Test::HasFatalFailure())
        return -1;

    const QString config = root.filePath(QStringLiteral("config.ini"));
    qint64 standinPid = 0;
    if (inProcess) {
        startStandinHere(*inProcess, config);
        if (::testing::Test::HasFatalFailure())
            return -1;
        shelltest::stopWithTheApplication(inProcess);
    } else {
        standinPid = shelltest::startStandinProgram(root.path(), config, QStringLiteral(KMX_MAIN_PROGRAM));
        EXPECT_GT(standinPid, 0);
        if (standinPid <= 0)
            return -1;
        state().onStuck = [standinPid] { ::kill(pid_t(standinPid), SIGTERM); };
    }
    qputenv("KMX_CONFIG_FILE", QFile::encodeName(config));
    g_road = road;
    shelltest::startWithTheNextApplication<&startRoad>();
    static char arg0[] = "KMXMain";
    static char *argv[] = {arg0, nullptr};
    const int code = shelltest::runProgramHere(1, argv);
    if (standinPid > 0)
        ::kill(pid_t(standinPid), SIGTERM);
    say(QStringLiteral("exit %1").arg(code));
    return code;
}

// The user's last click, on a window's close: the program ends after it.
void closeLast(QWidget *closeButton)
{
    later([closeButton] {
        QTest::mouseClick(closeButton, Qt::LeftButton);
        say(QStringLiteral("closed"));
    });
}

// ---- logout with a comparison open ----

// 退出登录 in the account pop-up under the user's name.
void logOut(KMXMain *main)
{
    auto *popup = main ? qobject_cast<KMXUserInfoDialog *>(main->accountPopup()) : nullptr;
    if (!popup)
        stuck(-1, QStringLiteral("no account pop-up"));
    later([main, popup] {
        main->raise();
        main->activateWindow();
        popup->show();
        shot(QStringLiteral("04-account-popup"));
        QTest::mouseClick(popup->quitButton(), Qt::LeftButton);
    });
}

// The firm's account as the user who saw it logged in: the pricing sample to its results (saved
// first when `save`), 横向对比 with the two sample files, then 退出登录.
std::function<void(int &)> logoutRoad(bool save)
{
    return [save](int &step) {
        KMXValuaWidget *flow = visibleTopLevel<KMXValuaWidget>();
        QWidget *modal = QApplication::activeModalWidget();
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("firm"), QStringLiteral("firm-pass-2")))
                step = 1;
            return;
        case 1:
            if (KYJCenterWidget *centre = homePages(mainWindowAlone())) {
                step = 2;
                later([centre] { QTest::mouseClick(centre->m_calculationPage->m_valuationCLabel, Qt::LeftButton); });
            }
            return;
        case 2:
            if (answerFileDialog(modal, {g_files + QStringLiteral("/sample.KCE5")}))
                step = 3;
            return;
        case 3: {
            QTreeWidget *tree = kpricing::listedTree(flow);
            if (!tree)
                return;
            kpricing::tickBothUnits(tree);
            step = 4;
            QTest::mouseClick(flow->treePage()->nextButton(), Qt::LeftButton);
            return;
        }
        case 4:
            if (flow && flow->currentPage() == flow->confirmPage()) {
                kpricing::typeTheArea(flow, QStringLiteral("1200"));
                step = 5;
                QTest::mouseClick(flow->confirmPage()->nextButton(), Qt::LeftButton);
            }
            return;
        case 5:
            if (flow && flow->resultsShown()) {
                shot(QStringLiteral("01-results"));
                step = 6;
                QTest::mouseClick(flow->resultPage()->m_resultPromptLabel, Qt::LeftButton);
            }
            return;
        case 6: // the service's result page, with its 横向对比
            if (flow && flow->secondWebFrame()->page()->mainFrame()->toHtml().contains(QStringLiteral("横向对比"))) {
                if (save) {
                    step = 7;
                    later([flow] { QTest::mouseClick(flow->resultTitle()->m_saveBtn, Qt::LeftButton); });
                    return;
                }
                step = 10;
                later([flow] { clickPageButton(flow->secondWebFrame(), QStringLiteral("横向对比")); });
            }
            return;
        case 7: // the save page: 保存
            if (flow && flow->saveDialog() && flow->saveDialog()->isVisible()
                && flow->saveDialog()->m_webFrame->page()->mainFrame()->toHtml().contains(QStringLiteral("saveMciOk1"))) {
                step = 8;
                later([flow] { clickPageButton(flow->saveDialog()->m_webFrame, QStringLiteral("保存")); });
            }
            return;
        case 8: // 保存成功
            if (KMXBrokenNetWidget *box = shownBox()) {
                say(QStringLiteral("saved: ") + boxText(box));
                step = 9;
                later([box] { box->m_firstBtn->click(); });
            }
            return;
        case 9:
            if (flow && flow->isSaved() && !modal) {
                step = 10;
                later([flow] { clickPageButton(flow->secondWebFrame(), QStringLiteral("横向对比")); });
            }
            return;
        case 10: // the comparison's files: the two samples
            if (answerFileDialog(modal, {g_files + QStringLiteral("/sample.KCE5"), g_files + QStringLiteral("/second.KCE5")}))
                step = 11;
            return;
        case 11: { // the comparison centre in the main window, its projects listed: 退出登录
            KMXMain *main = visibleTopLevel<KMXMain>();
            auto *centre = main ? main->findChild<KMXCompareCenterWidget *>() : nullptr;
            if (!main || modal || main->centerBaseWidget()->compareTabCount() != 1 || !centre
                || centre->findChildren<KMXProcessItem *>().size() < 2)
                return;
            shot(QStringLiteral("02-comparison-open"));
            if (!save) {
                // One window more: the multi-project comparison of the home page's tile.
                step = 20;
                later([main] {
                    QTest::mouseClick(main->m_calculateBtn, Qt::LeftButton);
                    QTest::mouseClick(homePages(main)->m_calculationPage->m_rationCLabel, Qt::LeftButton);
                });
                return;
            }
            step = 12;
            logOut(main);
            return;
        }
        case 20: // the multi-project comparison's files
            if (answerFileDialog(modal, {g_files + QStringLiteral("/sample.KCE5"), g_files + QStringLiteral("/second.KCE5")}))
                step = 21;
            return;
        case 21: // its window with the two projects: 退出登录
            if (auto *multi = visibleTopLevel<KMXHXDBMainWidget>(); ready(multi) && !modal) {
                shot(QStringLiteral("03-multi-project-window"));
                EXPECT_TRUE(flow && flow->isAutoSaved()) << "the firm's results are not kept automatically";
                step = 12;
                logOut(visibleTopLevel<KMXMain>());
            }
            return;
        case 12: // the firm's account saves automatically: its results are kept, so the pricing
                 // window asks nothing (a save prompt would stay over the login and fail the wait)
            step = 13;
            return;
        case 13: { // the login window alone: the session's windows and its comparison are gone
            KMXUserLoadWidget *login = visibleTopLevel<KMXUserLoadWidget>();
            KMXMain *hidden = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *m = qobject_cast<KMXMain *>(w))
                    hidden = m;
            if (!ready(login) || modal || visibleTopLevel<KMXMain>() || flow || visibleTopLevel<KMXHXDBMainWidget>())
                return;
            if (hidden && hidden->centerBaseWidget()->compareTabCount() != 0)
                return;
            shot(QStringLiteral("06-login-after-logout"));
            QStringList shown;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && !qobject_cast<KAdWindow *>(w))
                    shown << QLatin1String(w->metaObject()->className());
            say(QStringLiteral("shown after the logout: ") + shown.join(QLatin1Char(',')));
            EXPECT_EQ(shown, QStringList{QStringLiteral("KMXUserLoadWidget")});
            EXPECT_FALSE(isLoginSuccess());
            step = 14;
            closeLast(login->m_closeButton);
            return;
        }
        default:
            // The program ends: nothing more comes, and a program that stays fails the wait.
            return;
        }
    };
}

// ---- a wrong file on the quantity roads ----

std::function<void(int &)> wrongFileRoad()
{
    return [](int &step) {
        QWidget *modal = QApplication::activeModalWidget();
        auto tile = [](KYJCenterWidget *centre, bool rebar) {
            later([centre, rebar] {
                KMXCalculationMainwidget *page = centre->m_calculationPage;
                QTest::mouseClick(rebar ? page->m_steelCLabel : page->m_calculationCLabel, Qt::LeftButton);
            });
        };
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        case 1:
            if (KYJCenterWidget *centre = homePages(mainWindowAlone())) {
                step = 2;
                tile(centre, true);
            }
            return;
        case 2:
        case 6: // the text named x.KCE5
            if (answerFileDialog(modal, {g_files + QStringLiteral("/x.KCE5")}))
                ++step;
            return;
        case 3:
        case 7: // the error box; the user closes it with its own close button
            if (KMXBrokenNetWidget *box = shownBox()) {
                const bool rebar = step == 3;
                shot(rebar ? QStringLiteral("01-rebar-wrong-file") : QStringLiteral("03-civil-wrong-file"));
                say(QStringLiteral("%1 box: %2").arg(rebar ? QStringLiteral("rebar") : QStringLiteral("civil"), boxText(box)));
                // A text is no quantity project of the road's kind, and the box names the file.
                EXPECT_TRUE(box->textList().join(QString()).contains(rebar ? QStringLiteral("这不是钢筋算量工程文件")
                                                                           : QStringLiteral("这不是土建算量工程文件")))
                    << qPrintable(boxText(box));
                EXPECT_TRUE(box->textList().join(QString()).contains(QStringLiteral("x.KCE5"))) << qPrintable(boxText(box));
                ++step;
                later([box] { QTest::mouseClick(box->m_popCloseBtn, Qt::LeftButton); });
            }
            return;
        case 4:
        case 8: // the job's window went with the box: the main window alone
            if (KYJCenterWidget *centre = homePages(mainWindowAlone()); centre && !visibleTopLevel<KMXIndexJobWidget>()) {
                const bool rebar = step == 4;
                shot(rebar ? QStringLiteral("02-rebar-window-gone") : QStringLiteral("04-civil-window-gone"));
                ++step;
                if (rebar) {
                    step = 6;
                    tile(centre, false);
                    return;
                }
                KMXMain *main = visibleTopLevel<KMXMain>();
                closeLast(main->m_closeButton);
            }
            return;
        default:
            // Whatever the close asks, the user confirms.
            if (KMXBrokenNetWidget *box = shownBox()) {
                later([box] { box->m_firstBtn->click(); });
                ++step;
            }
            return;
        }
    };
}

// ---- the service away from 我的指标 ----

KWebServiceStandin *g_standin = nullptr;

std::function<void(int &)> serviceAwayRoad()
{
    return [](int &step) {
        QWidget *modal = QApplication::activeModalWidget();
        KMXMain *main = visibleTopLevel<KMXMain>();
        KYJCenterWidget *centre = homePages(main);
        auto personal = [centre] { return centre->m_personalFrame->page()->mainFrame()->toPlainText(); };
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        case 1: // 指标网 first: its login token is bought with the account's token
            if (KMXMain *alone = mainWindowAlone()) {
                step = 10;
                later([alone] { QTest::mouseClick(alone->m_skillBtn, Qt::LeftButton); });
            }
            return;
        case 10: // the token asked for (and, without a browser on the display, the box that says so)
            if (KMXBrokenNetWidget *box = shownBox()) {
                say(QStringLiteral("box: ") + boxText(box));
                later([box] { box->m_firstBtn->click(); });
                return;
            }
            if (main && !modal && !g_standin->requests(QStringLiteral("account/logintoken/"), KWsService::Account).isEmpty()) {
                step = 2;
                later([main] { QTest::mouseClick(main->m_myObjectBtn, Qt::LeftButton); });
            }
            return;
        case 2: // 我的指标 as the service gives it
            if (centre && !modal && centre->currentPage() == 1 && personal().contains(QStringLiteral("我的指标库中还没有工程"))
                && pageButtons(centre->m_navigationFrame).contains(QStringLiteral("刷新"))) {
                shot(QStringLiteral("01-my-indices"));
                // The service goes away; the user refreshes.
                g_standin->stop();
                say(QStringLiteral("stand-in stopped"));
                step = 3;
                later([centre] { clickPageButton(centre->m_navigationFrame, QStringLiteral("刷新")); });
            }
            return;
        case 3: // the program's box says what happened, in Chinese
            if (KMXBrokenNetWidget *box = shownBox()) {
                shot(QStringLiteral("02-service-away-box"));
                say(QStringLiteral("box: ") + boxText(box));
                EXPECT_EQ(boxText(box), QStringLiteral("断网通知|无法连接科尔万指标服务|请检查网络连接，恢复后点击“刷新”重试"));
                step = 4;
                later([box] { box->m_firstBtn->click(); });
            }
            return;
        case 4: // the tab says it too, and keeps its buttons
            if (centre && !modal && personal().contains(QStringLiteral("无法连接科尔万指标服务"))
                && pageButtons(centre->m_navigationFrame).contains(QStringLiteral("刷新"))) {
                shot(QStringLiteral("03-service-away-tab"));
                EXPECT_EQ(pageButtons(centre->m_navigationFrame), (QStringList{QStringLiteral("我的指标库"), QStringLiteral("刷新")}));
                // One message: the page says it, the strip keeps only its buttons.
                EXPECT_FALSE(centre->m_navigationFrame->page()->mainFrame()->toPlainText().contains(QStringLiteral("无法连接")));
                for (WebFrame *frame : {centre->m_navigationFrame, centre->m_personalFrame}) {
                    const QString text = frame->page()->mainFrame()->toPlainText();
                    EXPECT_FALSE(text.contains(QStringLiteral("Failed"))) << qPrintable(text);
                    EXPECT_FALSE(text.contains(QStringLiteral("QtNetwork"))) << qPrintable(text);
                }
                // The service comes back on its address; the user refreshes again.
                QString error;
                const quint16 port = g_standin->port();
                EXPECT_TRUE(g_standin->start(&error)) << qPrintable(error);
                EXPECT_EQ(g_standin->port(), port);
                say(QStringLiteral("stand-in started again"));
                step = 5;
                later([centre] { clickPageButton(centre->m_navigationFrame, QStringLiteral("刷新")); });
            }
            return;
        case 5: // the page the service gives again
            if (centre && !modal && personal().contains(QStringLiteral("我的指标库中还没有工程"))
                && pageButtons(centre->m_navigationFrame).contains(QStringLiteral("刷新"))) {
                shot(QStringLiteral("04-service-back"));
                // Neither the account's token nor its password ever went in an address.
                const QByteArray token = g_pUserInfo->m_strAccessToken.toUtf8();
                EXPECT_FALSE(token.isEmpty());
                for (const KWsRecordedRequest &r : g_standin->requests()) {
                    const QByteArray address = QByteArray::fromPercentEncoding(r.rawPath + '?' + r.query);
                    EXPECT_FALSE(address.contains(token)) << address.constData();
                    EXPECT_FALSE(address.contains("demo-pass-1")) << address.constData();
                }
                step = 6;
                closeLast(main->m_closeButton);
            }
            return;
        default:
            return;
        }
    };
}

// The pricing tile with the service away after the login: the sample to its confirmation, the
// area typed, then 下一步 twice with the service away and 重试 once it is back.
std::function<void(int &)> pricingServiceAwayRoad()
{
    return [](int &step) {
        KMXValuaWidget *flow = visibleTopLevel<KMXValuaWidget>();
        QWidget *modal = QApplication::activeModalWidget();
        const auto onTheConfirmation = [flow] {
            return flow && flow->currentPage() == flow->confirmPage() && flow->confirmPage()->areaField()
                   && flow->confirmPage()->areaField()->valueText() == QStringLiteral("1200.000m2");
        };
        const auto expectTheFailure = [](KMXBrokenNetWidget *box) {
            // What failed, in Chinese, with its next step; 重试 and 关闭 to read and press.
            EXPECT_TRUE(boxText(box).endsWith(QStringLiteral("请检查网络连接后重试"))) << qPrintable(boxText(box));
            EXPECT_EQ(box->m_firstBtn->objectName(), QStringLiteral("retryButton"));
            EXPECT_TRUE(box->m_firstBtn->styleSheet().contains(QStringLiteral("tryagain.png")));
            EXPECT_TRUE(box->m_secondBtn && box->m_secondBtn->isVisible());
        };
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        case 1:
            if (KYJCenterWidget *centre = homePages(mainWindowAlone())) {
                g_standin->stop();
                say(QStringLiteral("stand-in stopped"));
                step = 2;
                later([centre] { QTest::mouseClick(centre->m_calculationPage->m_valuationCLabel, Qt::LeftButton); });
            }
            return;
        case 2:
            if (answerFileDialog(modal, {g_files + QStringLiteral("/sample.KCE5")}))
                step = 3;
            return;
        case 3: // the file is read without the service: its tree, then on
            if (QTreeWidget *tree = kpricing::listedTree(flow)) {
                kpricing::tickBothUnits(tree);
                step = 4;
                QTest::mouseClick(flow->treePage()->nextButton(), Qt::LeftButton);
            }
            return;
        case 4: // the confirmation page: the user's area, then 下一步
            if (flow && flow->currentPage() == flow->confirmPage() && !modal) {
                kpricing::typeTheArea(flow, QStringLiteral("1200"));
                shot(QStringLiteral("01-confirmation"));
                step = 5;
                QTest::mouseClick(flow->confirmPage()->nextButton(), Qt::LeftButton);
            }
            return;
        case 5: // the service did not answer: the box says so; the user closes it with its own close
            if (KMXBrokenNetWidget *box = shownBox()) {
                shot(QStringLiteral("02-pricing-service-away"));
                say(QStringLiteral("box: ") + boxText(box));
                expectTheFailure(box);
                step = 6;
                later([box] { QTest::mouseClick(box->m_popCloseBtn, Qt::LeftButton); });
            }
            return;
        case 6: // the window stays on the confirmation page with the area as typed; 下一步 again
            if (!modal && onTheConfirmation()) {
                shot(QStringLiteral("03-entries-kept"));
                EXPECT_FALSE(flow->resultsShown());
                step = 7;
                QTest::mouseClick(flow->confirmPage()->nextButton(), Qt::LeftButton);
            }
            return;
        case 7: // still away: said again; the service comes back on its address; 重试
            if (KMXBrokenNetWidget *box = shownBox()) {
                expectTheFailure(box);
                QString error;
                const quint16 port = g_standin->port();
                EXPECT_TRUE(g_standin->start(&error)) << qPrintable(error);
                EXPECT_EQ(g_standin->port(), port);
                say(QStringLiteral("stand-in started again"));
                shot(QStringLiteral("04-still-away"));
                step = 8;
                later([box] { QTest::mouseClick(box->m_firstBtn, Qt::LeftButton); });
            }
            return;
        case 8: // the results, on the typed area
            if (flow && flow->resultsShown() && !modal) {
                shot(QStringLiteral("05-results-after-retry"));
                // The project went up with the area as typed.
                const QStringList areas = uploadedFloorAreas(*g_standin, flow->uuid());
                say(QStringLiteral("uploaded areas: ") + areas.join(QLatin1Char(',')));
                EXPECT_FALSE(areas.isEmpty());
                for (const QString &area : areas)
                    EXPECT_EQ(area.toDouble(), 1200) << qPrintable(area);
                step = 9;
                later([flow] { QTest::mouseClick(flow->m_closeBtn, Qt::LeftButton); });
            }
            return;
        case 9: // not saved: the save prompt; 不保存
            if (KMXBrokenNetWidget *box = shownBox()) {
                step = 10;
                later([box] { box->m_secondBtn ? box->m_secondBtn->click() : box->m_firstBtn->click(); });
            }
            return;
        case 10: // the pricing window went once asked
            if (KMXMain *main = mainWindowAlone(); main && !flow) {
                step = 11;
                closeLast(main->m_closeButton);
            }
            return;
        default:
            return;
        }
    };
}

// The firm's account, which saves by itself, on the pricing tile: a double-click on the tree
// page's 下一步, whose second press comes once the confirmation page (its 下一步 where the tree's
// was, the sample's area read from the file) shows; the road stays there, nothing computed and
// nothing saved. A double-click on that page's 下一步 then computes once, and the result is kept.
std::function<void(int &)> oneClickOneStepRoad()
{
    return [](int &step) {
        KMXValuaWidget *flow = visibleTopLevel<KMXValuaWidget>();
        QWidget *modal = QApplication::activeModalWidget();
        const QString examine = QStringLiteral("mci/mci-examine!startExamine.do");
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("firm"), QStringLiteral("firm-pass-2")))
                step = 1;
            return;
        case 1:
            if (KYJCenterWidget *centre = homePages(mainWindowAlone())) {
                step = 2;
                later([centre] { QTest::mouseClick(centre->m_calculationPage->m_valuationCLabel, Qt::LeftButton); });
            }
            return;
        case 2:
            if (answerFileDialog(modal, {g_files + QStringLiteral("/sample.KCE5")}))
                step = 3;
            return;
        case 3:
            if (QTreeWidget *tree = kpricing::listedTree(flow)) {
                kpricing::tickBothUnits(tree);
                shot(QStringLiteral("01-tree"));
                step = 4;
                later([flow] {
                    const bool came = ktest::doubleClickAcross(flow->treePage()->nextButton(), [flow] {
                        return flow->currentPage() == flow->confirmPage();
                    });
                    say(came ? QStringLiteral("double-clicked across the tree page") : QStringLiteral("no confirmation page"));
                });
            }
            return;
        case 4: // the confirmation page, and no further
            if (flow && !modal && flow->currentPage() == flow->confirmPage() && state().steps.contains(QStringLiteral("double-clicked across the tree page"))) {
                step = 5;
                later([flow, examine] {
                    // What the second press would have started has had its chance.
                    EXPECT_TRUE(ktest::afterPostedEvents());
                    shot(QStringLiteral("02-confirmation-after-the-double-click"));
                    EXPECT_EQ(flow->currentPage(), flow->confirmPage());
                    EXPECT_FALSE(flow->resultsShown());
                    EXPECT_TRUE(g_standin->requests(examine).isEmpty());
                    EXPECT_TRUE(g_standin->indexLibrary().isEmpty());
                    kpricing::typeTheArea(flow, QStringLiteral("1200"));
                    ktest::doubleClickAcross(flow->confirmPage()->nextButton(), [flow] { return flow->currentPage() != flow->confirmPage(); });
                    say(QStringLiteral("double-clicked the confirmation page's 下一步"));
                });
            }
            return;
        case 5: // the results, computed once and kept
            if (flow && !modal && flow->resultsShown() && flow->isAutoSaved()) {
                shot(QStringLiteral("03-results"));
                EXPECT_EQ(g_standin->requests(examine).size(), 1);
                EXPECT_EQ(g_standin->indexLibrary(), QStringList{flow->uuid()});
                step = 6;
                later([flow] { QTest::mouseClick(flow->m_closeBtn, Qt::LeftButton); });
            }
            return;
        case 6: // kept: the window goes without a question
            if (KMXMain *main = mainWindowAlone(); main && !flow && !modal) {
                step = 7;
                closeLast(main->m_closeButton);
            }
            return;
        default:
            if (KMXBrokenNetWidget *box = shownBox()) {
                later([box] { box->m_firstBtn->click(); });
                ++step;
            }
            return;
        }
    };
}

// A button the user can read: inside its frame something stands off the face (a label, or the
// face's own picture with its text), not an empty plate.
bool buttonShowsSomething(QPushButton *button)
{
    const QImage face = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect inner = face.rect().adjusted(4, 4, -4, -4);
    QHash<QRgb, int> counts;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            ++counts[face.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    int standing = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (std::max({std::abs(qRed(it.key()) - qRed(ground)), std::abs(qGreen(it.key()) - qGreen(ground)),
                      std::abs(qBlue(it.key()) - qBlue(ground))}) > 60)
            standing += it.value();
    return standing >= 20;
}

// The tax-reform tile with the service gone after the Beijing page: the result comes, and the box
// that says its upload failed shows a button the user can read and press.
std::function<void(int &)> taxReformServiceAwayRoad()
{
    return [](int &step) {
        QWidget *modal = QApplication::activeModalWidget();
        auto *host = visibleTopLevel<KMXYGZMainWidget>();
        const auto resultShown = [host] {
            for (QLabel *label : host ? host->findChildren<QLabel *>() : QList<QLabel *>())
                if (label->isVisible() && label->text() == QStringLiteral("·造价汇总对比表"))
                    return true;
            return false;
        };
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        case 1:
            if (KYJCenterWidget *centre = homePages(mainWindowAlone())) {
                step = 2;
                later([centre] { QTest::mouseClick(centre->m_calculationPage->m_ygzLabel, Qt::LeftButton); });
            }
            return;
        case 2:
            if (answerFileDialog(modal, {g_files + QStringLiteral("/beijing.KCE5")}))
                step = 3;
            return;
        case 3: // the Beijing page: 城区 and 住宅; the service goes away; 开始对比
            if (ready(host) && !modal) {
                QWidget *confirm = nullptr;
                for (QWidget *w : host->findChildren<QWidget *>(QStringLiteral("ViewYGZConfirm")))
                    if (w->isVisible())
                        confirm = w;
                auto *start = confirm ? confirm->findChild<QPushButton *>(QStringLiteral("onStart")) : nullptr;
                if (!start)
                    return;
                for (const QString &choice : {QStringLiteral("城区"), QStringLiteral("住宅")})
                    for (QComboBox *box : confirm->findChildren<QComboBox *>())
                        if (box->isVisible() && box->findText(choice) >= 0)
                            box->setCurrentIndex(box->findText(choice));
                shot(QStringLiteral("01-beijing-page"));
                g_standin->stop();
                say(QStringLiteral("stand-in stopped"));
                step = 4;
                later([start] { QTest::mouseClick(start, Qt::LeftButton); });
            }
            return;
        case 4: // the upload failed: the box says so, with 重试 and 关闭 that say what they do; 重试
                // while the service is still away
            if (KMXBrokenNetWidget *box = shownBox()) {
                shot(QStringLiteral("02-upload-failed"));
                say(QStringLiteral("box: ") + boxText(box));
                EXPECT_EQ(boxText(box), QStringLiteral("上传失败|请检查网络连接后重试"));
                EXPECT_EQ(box->m_firstBtn->objectName(), QStringLiteral("retryButton"));
                EXPECT_TRUE(buttonShowsSomething(box->m_firstBtn)) << "the box's 重试 is an empty plate";
                EXPECT_TRUE(box->m_secondBtn && buttonShowsSomething(box->m_secondBtn)) << "the box's 关闭 is an empty plate";
                step = 41;
                later([box] { QTest::mouseClick(box->m_firstBtn, Qt::LeftButton); });
            }
            return;
        case 41: // said again; the service comes back on its address; 重试
            if (KMXBrokenNetWidget *box = shownBox()) {
                shot(QStringLiteral("02b-upload-failed-again"));
                EXPECT_EQ(boxText(box), QStringLiteral("上传失败|请检查网络连接后重试"));
                QString error;
                const quint16 port = g_standin->port();
                EXPECT_TRUE(g_standin->start(&error)) << qPrintable(error);
                EXPECT_EQ(g_standin->port(), port);
                say(QStringLiteral("stand-in started again"));
                step = 5;
                later([box] { QTest::mouseClick(box->m_firstBtn, Qt::LeftButton); });
            }
            return;
        case 5: // the result stays for the user, and the service has it
            if (!modal && resultShown() && !g_standin->requests(QStringLiteral("api/ndb!insertZlibObjs.do")).isEmpty()
                && g_standin->requests(QStringLiteral("api/ndb!insertZlibObjs.do")).last().status == 200) {
                shot(QStringLiteral("03-result-after-the-box"));
                step = 6;
                later([host] { host->onCloseButtonClicked(); });
            }
            return;
        case 6:
            if (KMXBrokenNetWidget *box = shownBox()) {
                later([box] { box->m_firstBtn->click(); });
            } else if (KMXMain *main = mainWindowAlone(); main && !host) {
                step = 7;
                closeLast(main->m_closeButton);
            }
            return;
        default:
            return;
        }
    };
}

// ---- the comparison from the result page with the service away ----

KMXCompareCenterWidget *comparisonShown()
{
    KMXMain *main = visibleTopLevel<KMXMain>();
    for (KMXCompareCenterWidget *centre : main ? main->findChildren<KMXCompareCenterWidget *>() : QList<KMXCompareCenterWidget *>())
        if (centre->isVisible())
            return centre;
    return nullptr;
}

// The box of the calculation page over the centre's window: what failed, with 重试 and 关闭 to read
// and press.
KMXHXDBConfirmDlg *serviceFailureBox(QWidget *modal)
{
    auto *box = qobject_cast<KMXHXDBConfirmDlg *>(modal);
    KMXCompareCenterWidget *centre = comparisonShown();
    if (!ready(box) || !centre || centre->currentPage() != 1)
        return nullptr;
    const QString text = box->askTitle()->text() + QLatin1Char('|') + box->askDesc()->text();
    say(QStringLiteral("box: ") + text);
    EXPECT_EQ(text, QStringLiteral("读取指标模板失败，无法计算|sample.KCE5：服务没有应答（连接被拒绝）\n"
                                   "second.KCE5：服务没有应答（连接被拒绝）\n请确认网络连接正常后重试\n仍然失败请联系客服"));
    EXPECT_EQ(box->okButton()->objectName(), QStringLiteral("retryButton"));
    EXPECT_TRUE(buttonShowsSomething(box->okButton())) << "the box's 重试 is an empty plate";
    EXPECT_FALSE(box->cancelButton()->isHidden());
    EXPECT_TRUE(buttonShowsSomething(box->cancelButton())) << "the box's 关闭 is an empty plate";
    EXPECT_EQ(box->parentWidget(), centre->window()) << "the box over the centre's window";
    return box;
}

std::function<void(int &)> comparisonServiceAwayRoad()
{
    return [](int &step) {
        KMXValuaWidget *flow = visibleTopLevel<KMXValuaWidget>();
        QWidget *modal = QApplication::activeModalWidget();
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        case 1:
            if (KYJCenterWidget *centre = homePages(mainWindowAlone())) {
                step = 2;
                later([centre] { QTest::mouseClick(centre->m_calculationPage->m_valuationCLabel, Qt::LeftButton); });
            }
            return;
        case 2:
            if (answerFileDialog(modal, {g_files + QStringLiteral("/sample.KCE5")}))
                step = 3;
            return;
        case 3:
            if (QTreeWidget *tree = kpricing::listedTree(flow)) {
                kpricing::tickBothUnits(tree);
                step = 4;
                QTest::mouseClick(flow->treePage()->nextButton(), Qt::LeftButton);
            }
            return;
        case 4:
            if (flow && flow->currentPage() == flow->confirmPage() && !modal) {
                kpricing::typeTheArea(flow, QStringLiteral("1200"));
                step = 5;
                QTest::mouseClick(flow->confirmPage()->nextButton(), Qt::LeftButton);
            }
            return;
        case 5:
            if (flow && flow->resultsShown() && !modal) {
                step = 6;
                QTest::mouseClick(flow->resultPage()->m_resultPromptLabel, Qt::LeftButton);
            }
            return;
        case 6: // the service's result page: 横向对比
            if (flow && flow->secondWebFrame()->page()->mainFrame()->toHtml().contains(QStringLiteral("横向对比"))) {
                step = 7;
                later([flow] { clickPageButton(flow->secondWebFrame(), QStringLiteral("横向对比")); });
            }
            return;
        case 7:
            if (answerFileDialog(modal, {g_files + QStringLiteral("/sample.KCE5"), g_files + QStringLiteral("/second.KCE5")}))
                step = 8;
            return;
        case 8: { // both opened: the copy named apart, a category; the service goes; 开始对比
            KMXCompareCenterWidget *centre = !modal ? comparisonShown() : nullptr;
            if (!centre)
                return;
            const auto states = centre->firstPanel()->states();
            if (states.size() != 2
                || std::any_of(states.cbegin(), states.cend(), [](int v) { return v != KMXFirstPanelWidget::Opened; }))
                return;
            for (KMXProcessItem *row : centre->firstPanel()->findChildren<KMXProcessItem *>())
                if (row->hasSameName())
                    row->nameField()->editor()->setText(QStringLiteral("示例工程（二）"));
            if (!centre->startButton()->isEnabled())
                kpricing::chooseCategory(centre->categorySelector(), QStringLiteral("住宅"));
            if (!centre->startButton()->isEnabled())
                return;
            shot(QStringLiteral("01-centre-ready"));
            g_standin->stop();
            say(QStringLiteral("stand-in stopped"));
            step = 9;
            later([centre] { QTest::mouseClick(centre->startButton(), Qt::LeftButton); });
            return;
        }
        case 9: // the box says what failed; 关闭
            if (KMXHXDBConfirmDlg *box = serviceFailureBox(modal)) {
                shot(QStringLiteral("02-service-away-box"));
                step = 10;
                later([box] { QTest::mouseClick(box->cancelButton(), Qt::LeftButton); });
            }
            return;
        case 10: { // the rows with their names and reasons, the category, 开始对比 again
            KMXCompareCenterWidget *centre = !modal ? comparisonShown() : nullptr;
            if (!centre || centre->currentPage() != 1 || centre->startButton()->isHidden())
                return;
            shot(QStringLiteral("03-closed-entries-kept"));
            EXPECT_EQ(centre->startButton()->text(), QStringLiteral("开始对比"));
            QStringList names;
            for (const QString &id : centre->calculateFrame()->states().keys()) {
                KMXProcessItem *row = centre->calculateFrame()->panel()->item(id);
                names << row->projectName();
                EXPECT_TRUE(row->hasError()) << qPrintable(row->projectName());
            }
            // The names as entered, whichever of the two copies was renamed.
            names.sort();
            QStringList entered{QStringLiteral("示例工程"), QStringLiteral("示例工程（二）")};
            entered.sort();
            EXPECT_EQ(names, entered);
            EXPECT_EQ(centre->categorySelector()->selectedText().section(QLatin1Char('-'), -1), QStringLiteral("住宅"));
            step = 11;
            later([centre] { QTest::mouseClick(centre->startButton(), Qt::LeftButton); });
            return;
        }
        case 11: // said again; the service comes back on its address; 重试
            if (KMXHXDBConfirmDlg *box = serviceFailureBox(modal)) {
                shot(QStringLiteral("04-still-away"));
                QString error;
                const quint16 port = g_standin->port();
                EXPECT_TRUE(g_standin->start(&error)) << qPrintable(error);
                EXPECT_EQ(g_standin->port(), port);
                say(QStringLiteral("stand-in started again"));
                step = 12;
                later([box] { QTest::mouseClick(box->okButton(), Qt::LeftButton); });
            }
            return;
        case 12: // the comparison of the two
            if (KMXMain *main = !modal ? visibleTopLevel<KMXMain>() : nullptr) {
                const QList<KMXCompareResultWidget *> all = main->findChildren<KMXCompareResultWidget *>();
                if (std::none_of(all.cbegin(), all.cend(), [](KMXCompareResultWidget *r) { return r->isVisible(); }))
                    return;
                shot(QStringLiteral("05-comparison-after-retry"));
                step = 13;
                closeLast(main->m_closeButton);
            }
            return;
        default:
            // Whatever the close asks the user confirms; the results are not saved.
            if (KMXBrokenNetWidget *box = shownBox()) {
                const bool savePrompt = box->m_popTitleLabel->text() == QStringLiteral("保存提示");
                later([box, savePrompt] { (savePrompt ? box->m_secondBtn : box->m_firstBtn)->click(); });
            } else if (auto *confirm = qobject_cast<KMXHXDBConfirmDlg *>(modal); ready(confirm)) {
                later([confirm] { confirm->okButton()->click(); });
            }
            return;
        }
    };
}

void checkTheEnd(int code)
{
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(state().steps.contains(QStringLiteral("closed"))) << qPrintable(state().steps.join(QLatin1Char('\n')));
}

bool onDisplay()
{
    return !qEnvironmentVariableIsEmpty("KTB_SCREENS_DIR") && qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen");
}

} // namespace

TEST(LogoutWithComparisonOpenScreens, EveryWindowOfTheSessionEndsAndClosingTheLoginEndsTheProgram)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    checkTheEnd(runTheProgram(logoutRoad(false)));
}

TEST(LogoutWithComparisonOpenAfterSaveScreens, EveryWindowOfTheSessionEndsAndClosingTheLoginEndsTheProgram)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    checkTheEnd(runTheProgram(logoutRoad(true)));
}

TEST(RebarWrongFileScreens, TheErrorBoxTakesTheJobWindowWithItOnTheRebarAndCivilRoads)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    checkTheEnd(runTheProgram(wrongFileRoad()));
}

TEST(ServiceAwayRetryScreens, MyIndicesSaysSoInChineseKeepsItsButtonsAndLoadsOnceTheServiceIsBack)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    KWebServiceStandin standin;
    g_standin = &standin;
    checkTheEnd(runTheProgram(serviceAwayRoad(), &standin));
    g_standin = nullptr;
}

TEST(PricingServiceAwayKeepsTheEntriesScreens, TheBoxSaysWhatFailedTheEntriesStayAndRetryReachesTheResults)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    KWebServiceStandin standin;
    g_standin = &standin;
    checkTheEnd(runTheProgram(pricingServiceAwayRoad(), &standin));
    g_standin = nullptr;
}

TEST(NoRoadHangsAfterAFaultComparisonScreens, TheComparisonFromTheResultPageSaysTheServiceAwayAgainAfterItsBoxWasClosedAndRetryCompares)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    KWebServiceStandin standin;
    g_standin = &standin;
    checkTheEnd(runTheProgram(comparisonServiceAwayRoad(), &standin));
    g_standin = nullptr;
}

TEST(OneClickOneStepScreens, ADoubleClickOnThePricingRoadsNextButtonsMovesItOneStepAndTheFirmsProjectIsKeptOnce)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    KWebServiceStandin standin;
    g_standin = &standin;
    checkTheEnd(runTheProgram(oneClickOneStepRoad(), &standin));
    g_standin = nullptr;
}

TEST(TaxReformServiceAwayScreens, TheUploadFailureBoxShowsAButtonToReadAndTheResultStays)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    // The tax reform's demonstration application folder, laid out by make run's own tool.
    QTemporaryDir demo;
    ASSERT_TRUE(shelltest::layOutTaxReformDemo(demo.filePath(QStringLiteral("taxreform-demo")), QStringLiteral(KMX_MAIN_PROGRAM)));
    qputenv("KTR_APPLICATION_FOLDER", QFile::encodeName(demo.filePath(QStringLiteral("taxreform-demo"))));
    KWebServiceStandin standin;
    g_standin = &standin;
    checkTheEnd(runTheProgram(taxReformServiceAwayRoad(), &standin));
    g_standin = nullptr;
    qunsetenv("KTR_APPLICATION_FOLDER");
}

} // namespace roads_after_fault_screens_test

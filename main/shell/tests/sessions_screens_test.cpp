// For a person: two accounts' sessions and the end of an expired login, on a display, with a
// picture of the screen at every step. The program's own start (kshell::runMain) runs in this
// process against the stand-in; the test plays the user.
// EachAccountItsOwnScreens: demo runs the pricing sample to its results, saves it and compares the
// two samples; 我的指标 lists its saved and computed projects, each with its name, category and
// area; after 退出登录 the firm's account logs in and 我的指标 shows nothing of demo's.
// ExpiredLoginLeadsToLogin...Screens: a service that no longer takes the login (the stand-in
// started again, or the account's tokens revoked) on 我的指标's 刷新, on 指标网, on the pricing
// upload, on the save page's 保存 and on the civil-works and rebar uploads of the extraction
// library: the program's box says in Chinese, over the window the user was in, that the login has
// expired, and the login again for the same account comes over that window, which stays as it was;
// the user logs out there: the login window follows alone (no window asks about its results on
// the way) and says so too, and no reply's text is shown as a page. ...IndexSiteAwayScreens:
// 指标网 with the service away says so, and how to go on.
// ExpiredLoginKeepsTheResultScreens: the pricing sample's result, the account's tokens revoked,
// then the save page's 保存: the box, the login again over the pricing window (a wrong password
// said to be wrong, then the right one), the result still there and its save page again, whose
// 保存 keeps the project in the account's library. ...UploadScreens: the same login again after
// 下一步's upload was refused: the step goes again on the area typed and reaches the result.
// ...CivilWorksScreens: the same after the extraction library's upload was refused: the
// extraction goes again with the name typed and reaches the indices.
// ...RestartScreens: the same save after the stand-in started again (it keeps what it received, as
// make run starts it) in place of the tokens revoked: the save page again shows the project, and
// its 保存 keeps it in the account's library.
// SessionEndsWholeScreens: 退出登录 while the comparison's upload is on its way (the service
// holds it), and the firm's account at once: every job of demo's session has ended by the time the
// login comes, and nothing reaches the service under the firm. ...WaitScreens: a job that is in the
// middle of a step when the session ends: a box says what the end waits for, and the login comes
// once the job has ended.
#include "shellwalkthrough.h"

#include "comparecentre/kmxcomparecenterwidget.h"
#include "comparecentre/kmxcompareresultwidget.h"
#include "comparecentre/kmxprocesspanel.h"
#include "flows/valuation/kmxvalloadedtitle.h"
#include "flows/valuation/kmxvaluaresulttitle.h"
#include "flows/valuation/kmxvaluaresultwidget.h"
#include "flows/valuation/kmxvaluawidget.h"
#include "flows/kopenprojfile.h"
#include "flows/widgets/kmxfacteditors.h"
#include "flows/widgets/kmxindexconfirmframe.h"
#include "flows/widgets/kmxindexjobwidget.h"
#include "kadwindow.h"
#include "kmxaccountdialogs.h"
#include "kmxcenterbasewidget.h"
#include "kmxmain.h"
#include "kmxstartup.h"
#include "kmxuserloadwidget.h"
#include "kpricingfixtures.h"
#include "kpricingwindowuser.h"
#include "kwebservicestandin.h"
#include "pages/kmxcalculationmainwidget.h"
#include "pages/kyjcenterwidget.h"
#include "web/kmxsavecomfirmdlg.h"
#include "web/webframe.h"
#include "web/webpage.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWebFrame>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>
#include <cstdlib>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace sessions_screens_test {

namespace {

using namespace shellwalk;
using namespace shellwalk::mainwin;
using shelltest::visibleTopLevel;

QString g_files;
QString g_root;
std::function<void(int &)> g_road;
KWebServiceStandin *g_standin = nullptr;

void startRoad() { watchSteps(g_road); }

KMXUserLoadWidget *loginWindow()
{
    KMXUserLoadWidget *login = visibleTopLevel<KMXUserLoadWidget>();
    return ready(login) && login->outerPage() == 0 && login->loginPage() == 0 ? login : nullptr;
}

// The login again over the window the user was in, once it stands ready with nothing over it.
KMXReLoginDlg *reLoginDialog()
{
    KMXReLoginDlg *dialog = visibleTopLevel<KMXReLoginDlg>();
    return ready(dialog) && QApplication::activeModalWidget() == dialog ? dialog : nullptr;
}

bool logIn(const QString &user, const QString &password)
{
    KMXUserLoadWidget *login = loginWindow();
    if (!login)
        return false;
    typeInto(login->m_userNameEdit, user);
    typeInto(login->m_passwordEdit, password);
    QTest::mouseClick(login->m_loadBtn, Qt::LeftButton);
    return true;
}

QString pageText(WebFrame *frame) { return frame->page()->mainFrame()->toPlainText(); }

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

// The rows of the table under the heading, each as its cells joined with "|".
QStringList rowsUnder(WebFrame *frame, const QString &heading)
{
    const QString script = QStringLiteral(
        "(function(h){var out=[];var t=document.getElementsByTagName('table');"
        "for(var i=0;i<t.length;++i){var p=t[i].previousElementSibling;"
        "if(!p||p.textContent.indexOf(h)<0)continue;"
        "var r=t[i].getElementsByTagName('tr');for(var j=0;j<r.length;++j){var d=r[j].getElementsByTagName('td');"
        "if(!d.length)continue;var c=[];for(var k=0;k<d.length;++k)c.push(d[k].textContent.trim());out.push(c.join('|'));}}"
        "return out.join('\\n');})(%1)")
                               .arg(QLatin1Char('"') + heading + QLatin1Char('"'));
    const QString joined = frame->page()->mainFrame()->evaluateJavaScript(script).toString();
    return joined.isEmpty() ? QStringList() : joined.split(QLatin1Char('\n'));
}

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
        QTest::mouseClick(popup->quitButton(), Qt::LeftButton);
    });
}

void closeLast(QWidget *closeButton)
{
    later([closeButton] {
        QTest::mouseClick(closeButton, Qt::LeftButton);
        say(QStringLiteral("closed"));
    });
}

// ---- the stand-in as a program of its own, which can be stopped and started again ----

qint64 g_standinPid = 0;
quint16 g_standinPort = 0;

// The stand-in program on the port (0: a free one), writing the configuration; its process id
// once it listens, else -1.
qint64 startStandinProcess(const QString &config, quint16 port)
{
    const QString out = g_root + QStringLiteral("/standin.out");
    const QString pidFile = g_root + QStringLiteral("/standin.pid");
    QFile::remove(out);
    const QString standin = QFileInfo(QStringLiteral(KMX_MAIN_PROGRAM)).path() + QStringLiteral("/webservice-standin");
    const QString portArg = port ? QStringLiteral(" --port %1").arg(port) : QString();
    // As make run starts it: on a store of what it received, which a start again serves.
    const QString store = g_root + QStringLiteral("/standin-store");
    const QString command =
        QStringLiteral("('%1'%2 --write-config '%3' --quiet --store '%7' --exit-with %6 > '%4' 2>/dev/null & echo $! > '%5')")
            .arg(standin, portArg, config, out, pidFile)
            .arg(qint64(::getpid()))
            .arg(store);
    if (std::system(command.toLocal8Bit().constData()) != 0)
        return -1;
    QByteArray said;
    for (int i = 0; i < 200 && !said.contains("listening on "); ++i) {
        QFile file(out);
        if (file.open(QIODevice::ReadOnly))
            said = file.readAll();
        if (!said.contains("listening on "))
            QThread::msleep(50);
    }
    QFile pid(pidFile);
    const qint64 id = pid.open(QIODevice::ReadOnly) ? pid.readAll().trimmed().toLongLong() : -1;
    const int at = said.indexOf("listening on 127.0.0.1:");
    if (at < 0) {
        if (id > 0)
            ::kill(pid_t(id), SIGTERM);
        return -1;
    }
    g_standinPort = quint16(said.mid(at + 23).split('\n').value(0).trimmed().toUInt());
    return id;
}

void stopStandinProcess()
{
    if (g_standinPid <= 0)
        return;
    ::kill(pid_t(g_standinPid), SIGTERM);
    // Gone once its process is no more.
    for (int i = 0; i < 200 && ::kill(pid_t(g_standinPid), 0) == 0; ++i)
        QThread::msleep(50);
    g_standinPid = 0;
}

// The program in this process over private folders, with the stand-in given (in this process) or
// the stand-in program; the road played from the first window on. The program's exit code.
int runTheProgram(const std::function<void(int &)> &road, KWebServiceStandin *inProcess)
{
    state().shots = shelltest::emptiedScreensFolder();
    static QTemporaryDir *home = shelltest::folderUntilExit();
    g_root = home->path();
    shelltest::usePrivateFoldersHere(g_root);
    g_files = home->filePath(QStringLiteral("files"));
    QDir().mkpath(g_files);
    EXPECT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), g_files + QStringLiteral("/sample.KCE5")));
    EXPECT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), g_files + QStringLiteral("/second.KCE5")));
    EXPECT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/../extractor/civil.KVQ9"), g_files + QStringLiteral("/civil.KVQ9")));
    EXPECT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/../extractor/project.KRB"), g_files + QStringLiteral("/project.KRB")));

    const QString config = home->filePath(QStringLiteral("config.ini"));
    if (inProcess) {
        QString error;
        EXPECT_TRUE(inProcess->start(&error)) << qPrintable(error);
        EXPECT_TRUE(shelltest::writeStandinConfig(config, *inProcess));
        shelltest::stopWithTheApplication(inProcess);
    } else {
        // Each road's service begins with nothing kept.
        QDir(g_root + QStringLiteral("/standin-store")).removeRecursively();
        g_standinPid = startStandinProcess(config, 0);
        EXPECT_GT(g_standinPid, 0);
        if (g_standinPid <= 0)
            return -1;
        state().onStuck = [] { stopStandinProcess(); };
    }
    qputenv("KMX_CONFIG_FILE", QFile::encodeName(config));
    g_road = road;
    shelltest::startWithTheNextApplication<&startRoad>();
    static char arg0[] = "KMXMain";
    static char *argv[] = {arg0, nullptr};
    const int code = shelltest::runProgramHere(1, argv);
    stopStandinProcess();
    say(QStringLiteral("exit %1").arg(code));
    return code;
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

// No frame of the main window shows what a refusing reply said.
void expectNoReplyText(KYJCenterWidget *centre)
{
    for (WebFrame *frame : {centre->m_navigationFrame, centre->m_personalFrame}) {
        const QString text = pageText(frame);
        for (const char *raw : {"error", "credential", "querypages", "{\""})
            EXPECT_FALSE(text.contains(QLatin1String(raw))) << qPrintable(text);
    }
}

// The pricing sample up to its confirmation page, on the way of each road that needs it: steps
// `from` to from + 3. True when the road moved on.
bool pricingToConfirmation(int &step, int from, KMXMain *main)
{
    KMXValuaWidget *flow = visibleTopLevel<KMXValuaWidget>();
    QWidget *modal = QApplication::activeModalWidget();
    switch (step - from) {
    case 0:
        if (KYJCenterWidget *centre = homePages(main)) {
            step = from + 1;
            later([centre] { QTest::mouseClick(centre->m_calculationPage->m_valuationCLabel, Qt::LeftButton); });
        }
        return true;
    case 1:
        if (answerFileDialog(modal, {g_files + QStringLiteral("/sample.KCE5")}))
            step = from + 2;
        return true;
    case 2: {
        QTreeWidget *tree = kpricing::listedTree(flow);
        if (!tree)
            return true;
        kpricing::tickBothUnits(tree);
        step = from + 3;
        QTest::mouseClick(flow->treePage()->nextButton(), Qt::LeftButton);
        return true;
    }
    case 3:
        if (flow && flow->currentPage() == flow->confirmPage()) {
            kpricing::typeTheArea(flow, QStringLiteral("1200"));
            step = from + 4;
        }
        return true;
    default:
        return false;
    }
}

// ---- each account its own ----

std::function<void(int &)> twoAccountsRoad()
{
    return [](int &step) {
        KMXMain *main = visibleTopLevel<KMXMain>();
        KYJCenterWidget *centre = homePages(main);
        KMXValuaWidget *flow = visibleTopLevel<KMXValuaWidget>();
        QWidget *modal = QApplication::activeModalWidget();
        const QString name = QString::fromUtf8(kpricing::kProjectName);
        if (step >= 1 && step <= 4 && pricingToConfirmation(step, 1, step == 1 ? mainWindowAlone() : main))
            return;
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        case 5:
            step = 6;
            QTest::mouseClick(flow->confirmPage()->nextButton(), Qt::LeftButton);
            return;
        case 6:
            if (flow && flow->resultsShown()) {
                step = 7;
                QTest::mouseClick(flow->resultPage()->m_resultPromptLabel, Qt::LeftButton);
            }
            return;
        case 7: // the service's result page: 保存指标
            if (flow && flow->secondWebFrame()->page()->mainFrame()->toHtml().contains(QStringLiteral("横向对比"))) {
                step = 8;
                later([flow] { QTest::mouseClick(flow->resultTitle()->m_saveBtn, Qt::LeftButton); });
            }
            return;
        case 8: // the save page: 保存
            if (flow && flow->saveDialog() && flow->saveDialog()->isVisible()
                && flow->saveDialog()->m_webFrame->page()->mainFrame()->toHtml().contains(QStringLiteral("saveMciOk1"))) {
                step = 9;
                later([flow] { clickPageButton(flow->saveDialog()->m_webFrame, QStringLiteral("保存")); });
            }
            return;
        case 9: // 保存成功
            if (KMXBrokenNetWidget *box = shownBox()) {
                say(QStringLiteral("saved: ") + boxText(box));
                step = 10;
                later([box] { box->m_firstBtn->click(); });
            }
            return;
        case 10: // 横向对比 with the two samples
            if (flow && flow->isSaved() && !modal) {
                step = 11;
                later([flow] { clickPageButton(flow->secondWebFrame(), QStringLiteral("横向对比")); });
            }
            return;
        case 11:
            if (answerFileDialog(modal, {g_files + QStringLiteral("/sample.KCE5"), g_files + QStringLiteral("/second.KCE5")}))
                step = 12;
            return;
        case 12: // the comparison's tab: the pricing window closes
            if (main && main->centerBaseWidget()->compareTabCount() == 1) {
                step = 30;
                if (flow)
                    later([flow] { QTest::mouseClick(flow->m_closeBtn, Qt::LeftButton); });
            }
            return;
        case 30: { // the centre: the second project named apart, then 开始计算
            auto *compare = main && !flow && !modal ? main->findChild<KMXCompareCenterWidget *>() : nullptr;
            const QList<KMXProcessItem *> rows = compare ? compare->findChildren<KMXProcessItem *>() : QList<KMXProcessItem *>();
            if (rows.size() < 2 || !rows.last()->hasSameName())
                return;
            rows.last()->nameField()->editor()->setText(QStringLiteral("示例工程（二）"));
            step = 31;
            return;
        }
        case 31:
            if (auto *compare = main ? main->findChild<KMXCompareCenterWidget *>() : nullptr; compare && compare->startButton()->isEnabled()) {
                step = 32;
                later([compare] { QTest::mouseClick(compare->startButton(), Qt::LeftButton); });
            }
            return;
        case 32: // the comparison's results; then 我的指标
            if (auto *results = main ? main->findChild<KMXCompareResultWidget *>() : nullptr; results && results->isVisible() && !modal) {
                shot(QStringLiteral("01-demo-comparison"));
                step = 13;
                later([main] {
                    main->raise();
                    main->activateWindow();
                    QTest::mouseClick(main->m_myObjectBtn, Qt::LeftButton);
                });
            }
            return;
        case 13: // 刷新, so that the page is the service's of now
            if (centre && !modal && centre->currentPage() == 1 && pageButtons(centre->m_navigationFrame).contains(QStringLiteral("刷新"))) {
                step = 14;
                later([centre] { clickPageButton(centre->m_navigationFrame, QStringLiteral("刷新")); });
            }
            return;
        case 14: { // demo's projects: the saved one and those computed, each with its facts
            const QStringList saved = rowsUnder(centre->m_personalFrame, QStringLiteral("已保存的工程"));
            const QStringList recent = rowsUnder(centre->m_personalFrame, QStringLiteral("最近计算，尚未保存"));
            if (saved.isEmpty() || recent.size() < 2)
                return;
            shot(QStringLiteral("02-demo-my-indices"));
            say(QStringLiteral("demo's saved: ") + saved.join(QStringLiteral(" / ")) + QStringLiteral("; recent: ") + recent.join(QStringLiteral(" / ")));
            EXPECT_EQ(saved.size(), 1);
            EXPECT_TRUE(saved.value(0).startsWith(name + QStringLiteral("|居住建筑-住宅|建筑面积 1200 m2|"))) << qPrintable(saved.value(0));
            for (const QString &row : saved + recent) {
                const QStringList cells = row.split(QLatin1Char('|'));
                EXPECT_FALSE(cells.value(0).isEmpty() || cells.value(1).isEmpty() || cells.value(2).isEmpty()) << qPrintable(row);
            }
            for (const QString &button : pageButtons(centre->m_personalFrame))
                EXPECT_NE(button, QStringLiteral("查看"));
            step = 15;
            logOut(main);
            return;
        }
        case 15: // the session's windows go; the login window: the firm's account
            if (!modal && !flow && !visibleTopLevel<KMXMain>() && logIn(QStringLiteral("firm"), QStringLiteral("firm-pass-2")))
                step = 16;
            return;
        case 16:
            if (KMXMain *alone = mainWindowAlone()) {
                step = 17;
                later([alone] { QTest::mouseClick(alone->m_myObjectBtn, Qt::LeftButton); });
            }
            return;
        case 17: { // nothing of demo's: no saved project, no computed one
            if (!centre || modal || centre->currentPage() != 1 || !pageText(centre->m_personalFrame).contains(QStringLiteral("我的指标库中还没有工程")))
                return;
            shot(QStringLiteral("03-firm-my-indices"));
            const QString text = pageText(centre->m_personalFrame);
            EXPECT_FALSE(text.contains(name)) << qPrintable(text);
            EXPECT_TRUE(rowsUnder(centre->m_personalFrame, QStringLiteral("最近计算，尚未保存")).isEmpty()) << qPrintable(text);
            EXPECT_EQ(pageButtons(centre->m_personalFrame), QStringList());
            // The service's answers to the firm: its own library and projects only.
            const KWsRecordedRequest asked = g_standin->requests(QStringLiteral("personal/personal!querypages.do")).last();
            EXPECT_EQ(asked.user, QStringLiteral("firm"));
            EXPECT_TRUE(g_standin->indexLibrary(QStringLiteral("t-3001")).isEmpty());
            EXPECT_TRUE(g_standin->projectIdsOf(QStringLiteral("t-3001")).isEmpty());
            EXPECT_EQ(g_standin->indexLibrary(QStringLiteral("t-2001")).size(), 1);
            step = 18;
            closeLast(main->m_closeButton);
            return;
        }
        default:
            return;
        }
    };
}

// ---- an expired login ----

// 我的指标 after the stand-in was started again (it knows no login of before): 刷新.
std::function<void(int &)> restartRoad()
{
    return [](int &step) {
        KMXMain *main = visibleTopLevel<KMXMain>();
        KYJCenterWidget *centre = homePages(main);
        QWidget *modal = QApplication::activeModalWidget();
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        case 1:
            if (KMXMain *alone = mainWindowAlone()) {
                step = 2;
                later([alone] { QTest::mouseClick(alone->m_myObjectBtn, Qt::LeftButton); });
            }
            return;
        case 2: // 我的指标 as the service gives it; the service is started again; 刷新
            if (centre && !modal && centre->currentPage() == 1 && pageText(centre->m_personalFrame).contains(QStringLiteral("我的指标库中还没有工程"))) {
                shot(QStringLiteral("01-my-indices"));
                const quint16 port = g_standinPort;
                stopStandinProcess();
                g_standinPid = startStandinProcess(g_root + QStringLiteral("/config.ini"), port);
                EXPECT_GT(g_standinPid, 0);
                EXPECT_EQ(g_standinPort, port);
                say(QStringLiteral("stand-in started again on its port"));
                step = 3;
                later([centre] { clickPageButton(centre->m_navigationFrame, QStringLiteral("刷新")); });
            }
            return;
        case 3: // the box: the login has expired
            if (KMXBrokenNetWidget *box = shownBox()) {
                shot(QStringLiteral("02-login-expired-box"));
                say(QStringLiteral("box: ") + boxText(box));
                EXPECT_EQ(boxText(box), QStringLiteral("登录已过期|您的登录已过期|请重新登录后继续"));
                expectNoReplyText(centre);
                step = 4;
                later([box] { box->m_firstBtn->click(); });
            }
            return;
        case 4: // the login again over the main window, for the same account; the user logs out
            if (KMXReLoginDlg *again = reLoginDialog()) {
                shot(QStringLiteral("03-login-again"));
                EXPECT_EQ(again->accountLabel()->text(), QStringLiteral("帐号：demo"));
                EXPECT_TRUE(visibleTopLevel<KMXMain>());
                step = 5;
                later([again] { QTest::mouseClick(again->logoutButton(), Qt::LeftButton); });
            }
            return;
        case 5: // the login window, alone, says why
            if (KMXUserLoadWidget *login = loginWindow(); login && !modal && !visibleTopLevel<KMXMain>()) {
                shot(QStringLiteral("04-login-after-expiry"));
                EXPECT_TRUE(login->isMessageVisible());
                EXPECT_EQ(login->messageText(), QStringLiteral("登录已过期，请重新登录"));
                EXPECT_FALSE(isLoginSuccess());
                step = 6;
                logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1"));
            }
            return;
        case 6: // logged in again: 我的指标 as the service gives it
            if (KMXMain *alone = mainWindowAlone()) {
                step = 7;
                later([alone] { QTest::mouseClick(alone->m_myObjectBtn, Qt::LeftButton); });
            }
            return;
        case 7:
            if (centre && !modal && centre->currentPage() == 1 && pageText(centre->m_personalFrame).contains(QStringLiteral("我的指标库中还没有工程"))) {
                shot(QStringLiteral("05-my-indices-after-the-new-login"));
                step = 8;
                closeLast(main->m_closeButton);
            }
            return;
        default:
            return;
        }
    };
}

// Once the box is answered, the login again comes over the window the user was in, which is still
// there as the user left it; the user logs out there, and the login window follows alone. step
// moves to `next` when the login window stands alone. With jobWindow, the box and the login
// again stand over the job's window. For the roads below.
bool expiryBoxThenLogin(int &step, int boxStep, const QString &picture, bool jobWindow = false)
{
    QWidget *modal = QApplication::activeModalWidget();
    const auto overTheJob = [jobWindow](QWidget *over) {
        if (!jobWindow)
            return;
        auto *under = visibleTopLevel<KMXValuationBaseWidget>();
        EXPECT_TRUE(under) << qPrintable(shownWindows());
        if (under) {
            // Centred over the job's window, not over the main window behind it.
            const QPoint centre = under->frameGeometry().center();
            EXPECT_LE(qAbs(over->frameGeometry().center().x() - centre.x()), 20);
            EXPECT_LE(qAbs(over->frameGeometry().center().y() - centre.y()), 20);
        }
    };
    if (step == boxStep) {
        KMXBrokenNetWidget *box = shownBox();
        if (!box || box->m_popTitleLabel->text() != QStringLiteral("登录已过期"))
            return false;
        shot(picture + QStringLiteral("-box"));
        say(QStringLiteral("box: ") + boxText(box));
        EXPECT_EQ(boxText(box), QStringLiteral("登录已过期|您的登录已过期|请重新登录后继续"));
        overTheJob(box);
        step = boxStep + 1;
        later([box] { box->m_firstBtn->click(); });
        return true;
    }
    if (step == boxStep + 1) {
        KMXReLoginDlg *again = reLoginDialog();
        if (!again)
            return false;
        shot(picture + QStringLiteral("-login-again"));
        EXPECT_EQ(again->accountLabel()->text(), QStringLiteral("帐号：demo"));
        overTheJob(again);
        step = boxStep + 2;
        later([again] { QTest::mouseClick(again->logoutButton(), Qt::LeftButton); });
        return true;
    }
    if (step == boxStep + 2) {
        KMXUserLoadWidget *login = loginWindow();
        if (!login || modal || visibleTopLevel<KMXMain>() || visibleTopLevel<KMXValuaWidget>())
            return false;
        shot(picture + QStringLiteral("-login"));
        QStringList shown;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<KAdWindow *>(w))
                shown << QLatin1String(w->metaObject()->className());
        EXPECT_EQ(shown, QStringList{QStringLiteral("KMXUserLoadWidget")});
        EXPECT_EQ(login->messageText(), QStringLiteral("登录已过期，请重新登录"));
        step = boxStep + 3;
        closeLast(login->m_closeButton);
        return true;
    }
    return false;
}

// 指标网 after the account's tokens were revoked.
std::function<void(int &)> indexSiteRoad()
{
    return [](int &step) {
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        case 1:
            if (KMXMain *alone = mainWindowAlone()) {
                g_standin->revokeTokens(QStringLiteral("demo"));
                say(QStringLiteral("demo's tokens revoked"));
                step = 2;
                later([alone] { QTest::mouseClick(alone->m_skillBtn, Qt::LeftButton); });
            }
            return;
        default:
            expiryBoxThenLogin(step, 2, QStringLiteral("01-index-site"));
            return;
        }
    };
}

// The pricing sample's upload after the account's tokens were revoked.
std::function<void(int &)> uploadRoad()
{
    return [](int &step) {
        KMXValuaWidget *flow = visibleTopLevel<KMXValuaWidget>();
        if (step >= 1 && step <= 4 && pricingToConfirmation(step, 1, step == 1 ? mainWindowAlone() : visibleTopLevel<KMXMain>()))
            return;
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        case 5:
            shot(QStringLiteral("01-confirmation"));
            g_standin->revokeTokens(QStringLiteral("demo"));
            say(QStringLiteral("demo's tokens revoked"));
            step = 6;
            QTest::mouseClick(flow->confirmPage()->nextButton(), Qt::LeftButton);
            return;
        default:
            if (!expiryBoxThenLogin(step, 6, QStringLiteral("02-upload"), true)) {
                // A box of the job before the expiry's (its upload failed) is answered.
                if (KMXBrokenNetWidget *box = shownBox(); box && step == 6 && box->m_popTitleLabel->text() != QStringLiteral("登录已过期")) {
                    say(QStringLiteral("job's box: ") + boxText(box));
                    shot(QStringLiteral("02-upload-job-box"));
                    later([box] { box->m_firstBtn->click(); });
                }
            }
            return;
        }
    };
}

// The save page's 保存 after the account's tokens were revoked.
std::function<void(int &)> saveRoad()
{
    return [](int &step) {
        KMXValuaWidget *flow = visibleTopLevel<KMXValuaWidget>();
        if (step >= 1 && step <= 4 && pricingToConfirmation(step, 1, step == 1 ? mainWindowAlone() : visibleTopLevel<KMXMain>()))
            return;
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        case 5:
            step = 6;
            QTest::mouseClick(flow->confirmPage()->nextButton(), Qt::LeftButton);
            return;
        case 6:
            if (flow && flow->resultsShown()) {
                step = 7;
                later([flow] { QTest::mouseClick(flow->resultTitle()->m_saveBtn, Qt::LeftButton); });
            }
            return;
        case 7: // the save page: the tokens are revoked, then 保存
            if (flow && flow->saveDialog() && flow->saveDialog()->isVisible()
                && flow->saveDialog()->m_webFrame->page()->mainFrame()->toHtml().contains(QStringLiteral("saveMciOk1"))) {
                shot(QStringLiteral("01-save-page"));
                g_standin->revokeTokens(QStringLiteral("demo"));
                say(QStringLiteral("demo's tokens revoked"));
                step = 8;
                later([flow] { clickPageButton(flow->saveDialog()->m_webFrame, QStringLiteral("保存")); });
            }
            return;
        default:
            if (step == 8 && flow && flow->isSaved())
                ADD_FAILURE() << "a refused save is shown as saved";
            if (expiryBoxThenLogin(step, 8, QStringLiteral("02-save"), true))
                return;
            // On the way to the login no window asks about its results: its 保存 would need the
            // login that has expired.
            if (KMXBrokenNetWidget *box = shownBox(); box && step == 10) {
                shot(QStringLiteral("02-save-unexpected-box"));
                ADD_FAILURE() << "a box on the way to the login: " << qPrintable(boxText(box));
                later([box] { box->m_secondBtn ? box->m_secondBtn->click() : box->m_firstBtn->click(); });
            }
            return;
        }
    };
}

// The login again over the pricing window, as the user answers it: a wrong password first, which
// it says is wrong, then the account's own. True once the right one has gone.
bool logInAgain(int &step, int from, const QString &picture)
{
    KMXReLoginDlg *again = reLoginDialog();
    if (step == from) {
        if (!again || again->isWaitingForLogin())
            return false;
        shot(picture + QStringLiteral("-login-again"));
        EXPECT_EQ(again->accountLabel()->text(), QStringLiteral("帐号：demo"));
        typeInto(again->passwordEdit(), QStringLiteral("not-the-password"));
        step = from + 1;
        later([again] { QTest::mouseClick(again->loginButton(), Qt::LeftButton); });
        return false;
    }
    if (step == from + 1) {
        if (!again || again->isWaitingForLogin() || again->messageLabel()->text() != QStringLiteral("密码不正确，请重新输入"))
            return false;
        shot(picture + QStringLiteral("-wrong-password"));
        // The session goes on meanwhile.
        EXPECT_TRUE(isLoginSuccess());
        EXPECT_EQ(g_pUserInfo->m_strUserName, QStringLiteral("demo"));
        typeInto(again->passwordEdit(), QStringLiteral("demo-pass-1"));
        step = from + 2;
        later([again] { QTest::mouseClick(again->loginButton(), Qt::LeftButton); });
        return true;
    }
    return false;
}

// The box of the expired login over the job's window, answered; step moves on once it is there.
// The window it stood over is still there; another box fails the road, and is answered.
void answerTheExpiryBox(int &step, QWidget *window)
{
    KMXBrokenNetWidget *box = shownBox();
    if (!box)
        return;
    if (box->m_popTitleLabel->text() != QStringLiteral("登录已过期")) {
        ADD_FAILURE() << "the job's box: " << qPrintable(boxText(box));
        later([box] { box->m_firstBtn->click(); });
        return;
    }
    shot(QStringLiteral("02-login-expired-box"));
    EXPECT_TRUE(window) << "the job's window went with the box";
    ++step;
    later([box] { box->m_firstBtn->click(); });
}

// The pricing sample's result; the account's tokens are revoked (the service no longer takes
// the login), then the save page's 保存: the box, the login again over the pricing window with its
// result, and the save page again, whose 保存 now keeps the project.
std::function<void(int &)> expiredSaveKeepsTheResultRoad()
{
    return [](int &step) {
        KMXValuaWidget *flow = visibleTopLevel<KMXValuaWidget>();
        QWidget *modal = QApplication::activeModalWidget();
        const auto savePage = [flow] {
            return flow && flow->saveDialog() && flow->saveDialog()->isVisible()
                   && flow->saveDialog()->m_webFrame->page()->mainFrame()->toHtml().contains(QStringLiteral("saveMciOk1"));
        };
        if (step >= 1 && step <= 4 && pricingToConfirmation(step, 1, step == 1 ? mainWindowAlone() : visibleTopLevel<KMXMain>()))
            return;
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        case 5:
            step = 6;
            QTest::mouseClick(flow->confirmPage()->nextButton(), Qt::LeftButton);
            return;
        case 6:
            if (flow && flow->resultsShown() && !modal) {
                shot(QStringLiteral("01-result"));
                step = 7;
                later([flow] { QTest::mouseClick(flow->loadedTitle()->m_saveBtn, Qt::LeftButton); });
            }
            return;
        case 7: // the save page: the tokens are revoked, then 保存
            if (savePage()) {
                g_standin->revokeTokens(QStringLiteral("demo"));
                say(QStringLiteral("demo's tokens revoked"));
                step = 8;
                later([flow] { clickPageButton(flow->saveDialog()->m_webFrame, QStringLiteral("保存")); });
            }
            return;
        case 8: // the box over the pricing window
            if (KMXBrokenNetWidget *box = shownBox(); box && box->m_popTitleLabel->text() == QStringLiteral("登录已过期")) {
                shot(QStringLiteral("02-login-expired-box"));
                EXPECT_TRUE(flow && flow->resultsShown());
                EXPECT_FALSE(flow && flow->isSaved()) << "a refused save is shown as saved";
                step = 9;
                later([box] { box->m_firstBtn->click(); });
            }
            return;
        case 9:
        case 10:
            if (logInAgain(step, 9, QStringLiteral("03")))
                return;
            return;
        case 11: // logged in again: the same window, its result still there, the save page again
            if (!modal && savePage() && !reLoginDialog()) {
                EXPECT_TRUE(flow->resultsShown());
                EXPECT_TRUE(isLoginSuccess());
                EXPECT_TRUE(g_standin->indexLibrary(QStringLiteral("t-2001")).isEmpty());
                shot(QStringLiteral("04-save-page-again"));
                step = 12;
                later([flow] { clickPageButton(flow->saveDialog()->m_webFrame, QStringLiteral("保存")); });
            }
            return;
        case 12: // 保存成功: the project the window computed is in the account's library
            if (KMXBrokenNetWidget *box = shownBox(); box && box->m_popTitleLabel->text() == QStringLiteral("保存成功")) {
                shot(QStringLiteral("05-saved"));
                EXPECT_EQ(g_standin->indexLibrary(QStringLiteral("t-2001")), QStringList{flow->uuid()});
                step = 13;
                later([box] { box->m_firstBtn->click(); });
            }
            return;
        case 13: // saved: closing asks nothing
            if (flow && flow->isSaved() && !modal) {
                step = 14;
                later([flow] { QTest::mouseClick(flow->m_closeBtn, Qt::LeftButton); });
            }
            return;
        case 14:
            if (KMXMain *main = mainWindowAlone(); main && !flow) {
                step = 15;
                closeLast(main->m_closeButton);
            }
            return;
        default:
            return;
        }
    };
}

// The index library the stand-in program keeps in its store for the tenant.
QStringList keptLibrary(const QString &tenant)
{
    QFile state(g_root + QStringLiteral("/standin-store/state.json"));
    QStringList ids;
    if (!state.open(QIODevice::ReadOnly))
        return ids;
    for (const QJsonValue &v : QJsonDocument::fromJson(state.readAll()).object().value(QStringLiteral("indexLibrary")).toArray())
        if (v.toObject().value(QStringLiteral("tenant")).toString() == tenant)
            ids << v.toObject().value(QStringLiteral("project")).toString();
    return ids;
}

// The pricing sample's result, its save page open, then the stand-in started again (an expired
// login): 保存 leads to the box and the login again over the pricing window, and the save page
// again, which the service started again serves from what it kept: its 保存 keeps the project the
// window computed in the account's library.
std::function<void(int &)> expiredByRestartSaveKeepsTheResultRoad()
{
    return [](int &step) {
        KMXValuaWidget *flow = visibleTopLevel<KMXValuaWidget>();
        QWidget *modal = QApplication::activeModalWidget();
        const auto savePage = [flow] {
            return flow && flow->saveDialog() && flow->saveDialog()->isVisible()
                   && flow->saveDialog()->m_webFrame->page()->mainFrame()->toHtml().contains(QStringLiteral("saveMciOk1"));
        };
        if (step >= 1 && step <= 4 && pricingToConfirmation(step, 1, step == 1 ? mainWindowAlone() : visibleTopLevel<KMXMain>()))
            return;
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        case 5:
            step = 6;
            QTest::mouseClick(flow->confirmPage()->nextButton(), Qt::LeftButton);
            return;
        case 6:
            if (flow && flow->resultsShown() && !modal) {
                shot(QStringLiteral("01-result"));
                step = 7;
                later([flow] { QTest::mouseClick(flow->loadedTitle()->m_saveBtn, Qt::LeftButton); });
            }
            return;
        case 7: // the save page: the service is started again, then 保存
            if (savePage()) {
                const quint16 port = g_standinPort;
                stopStandinProcess();
                g_standinPid = startStandinProcess(g_root + QStringLiteral("/config.ini"), port);
                EXPECT_GT(g_standinPid, 0);
                EXPECT_EQ(g_standinPort, port);
                say(QStringLiteral("stand-in started again on its port and its store"));
                step = 8;
                later([flow] { clickPageButton(flow->saveDialog()->m_webFrame, QStringLiteral("保存")); });
            }
            return;
        case 8: // the box over the pricing window
            if (KMXBrokenNetWidget *box = shownBox(); box && box->m_popTitleLabel->text() == QStringLiteral("登录已过期")) {
                shot(QStringLiteral("02-login-expired-box"));
                EXPECT_TRUE(flow && flow->resultsShown());
                EXPECT_FALSE(flow && flow->isSaved()) << "a refused save is shown as saved";
                step = 9;
                later([box] { box->m_firstBtn->click(); });
            }
            return;
        case 9:
        case 10:
            logInAgain(step, 9, QStringLiteral("03"));
            return;
        case 11: // logged in again: the same window and its result; the save page again, from what the service kept
            if (!modal && savePage() && !reLoginDialog()) {
                const QString page = flow->saveDialog()->m_webFrame->page()->mainFrame()->toPlainText();
                EXPECT_FALSE(page.contains(QStringLiteral("还没有收到这个工程"))) << qPrintable(page);
                EXPECT_TRUE(flow->resultsShown());
                EXPECT_TRUE(isLoginSuccess());
                EXPECT_TRUE(keptLibrary(QStringLiteral("t-2001")).isEmpty());
                shot(QStringLiteral("04-save-page-again"));
                step = 12;
                later([flow] { clickPageButton(flow->saveDialog()->m_webFrame, QStringLiteral("保存")); });
            }
            return;
        case 12: // 保存成功: the project the window computed is in the account's library the service keeps
            if (KMXBrokenNetWidget *box = shownBox()) {
                shot(QStringLiteral("05-saved"));
                EXPECT_EQ(box->m_popTitleLabel->text(), QStringLiteral("保存成功")) << qPrintable(boxText(box));
                EXPECT_EQ(keptLibrary(QStringLiteral("t-2001")), QStringList{flow->uuid()});
                step = 13;
                later([box] { box->m_firstBtn->click(); });
            }
            return;
        case 13: // saved: closing asks nothing
            if (flow && flow->isSaved() && !modal) {
                step = 14;
                later([flow] { QTest::mouseClick(flow->m_closeBtn, Qt::LeftButton); });
            }
            return;
        case 14:
            if (KMXMain *main = mainWindowAlone(); main && !flow) {
                step = 15;
                closeLast(main->m_closeButton);
            }
            return;
        default:
            return;
        }
    };
}

// The pricing sample's confirmation; the tokens are revoked, then 下一步: the upload is refused,
// the box comes over the pricing window and the login again, and once logged in the step goes
// again with the area as typed and reaches the result.
std::function<void(int &)> expiredUploadKeepsTheEntriesRoad()
{
    return [](int &step) {
        KMXValuaWidget *flow = visibleTopLevel<KMXValuaWidget>();
        QWidget *modal = QApplication::activeModalWidget();
        if (step >= 1 && step <= 4 && pricingToConfirmation(step, 1, step == 1 ? mainWindowAlone() : visibleTopLevel<KMXMain>()))
            return;
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        case 5:
            shot(QStringLiteral("01-confirmation"));
            g_standin->revokeTokens(QStringLiteral("demo"));
            say(QStringLiteral("demo's tokens revoked"));
            step = 6;
            QTest::mouseClick(flow->confirmPage()->nextButton(), Qt::LeftButton);
            return;
        case 6:
            answerTheExpiryBox(step, flow);
            return;
        case 7:
        case 8:
            logInAgain(step, 7, QStringLiteral("03"));
            return;
        case 9: // the step went again under the new login: the result, on the area typed
            if (flow && flow->resultsShown() && !modal) {
                shot(QStringLiteral("04-result"));
                const QStringList areas = uploadedFloorAreas(*g_standin, flow->uuid());
                EXPECT_FALSE(areas.isEmpty());
                for (const QString &area : areas)
                    EXPECT_EQ(area.toDouble(), 1200) << qPrintable(area);
                step = 10;
                later([flow] { QTest::mouseClick(flow->m_closeBtn, Qt::LeftButton); });
            }
            return;
        case 10: // not saved: the save prompt; 不保存
            if (KMXBrokenNetWidget *box = shownBox()) {
                step = 11;
                later([box] { box->m_secondBtn ? box->m_secondBtn->click() : box->m_firstBtn->click(); });
            }
            return;
        case 11:
            if (KMXMain *main = mainWindowAlone(); main && !flow) {
                step = 12;
                closeLast(main->m_closeButton);
            }
            return;
        default:
            return;
        }
    };
}

// 指标网 with the service away: the box says why and how to go on; the page tab stays.
std::function<void(int &)> indexSiteAwayRoad()
{
    return [](int &step) {
        KMXMain *main = visibleTopLevel<KMXMain>();
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        case 1:
            if (KMXMain *alone = mainWindowAlone()) {
                g_standin->stop();
                say(QStringLiteral("the service stopped"));
                step = 2;
                later([alone] { QTest::mouseClick(alone->m_skillBtn, Qt::LeftButton); });
            }
            return;
        case 2:
            if (KMXBrokenNetWidget *box = shownBox()) {
                shot(QStringLiteral("01-index-site-away"));
                say(QStringLiteral("box: ") + boxText(box));
                EXPECT_EQ(boxText(box), QStringLiteral("科尔万造价罗盘|指标网暂时无法打开：无法连接服务|请检查网络连接后，再点击“指标网”重试"));
                step = 3;
                later([box] { box->m_firstBtn->click(); });
            }
            return;
        case 3: // the main window as it was, with the login kept
            if (main && !QApplication::activeModalWidget() && !shownBox() && isLoginSuccess()) {
                shot(QStringLiteral("02-after-the-box"));
                step = 4;
                closeLast(main->m_closeButton);
            }
            return;
        default:
            return;
        }
    };
}

// The civil-works (rebar) sample from the main window to its confirmation page, a name typed
// there, the account's tokens revoked, then 下一步: steps 1 to 3 of the extraction roads. True
// when the step is one of them.
bool extractionToRevokedNext(int &step, bool rebar)
{
    KYJCenterWidget *centre = homePages(visibleTopLevel<KMXMain>());
    QWidget *modal = QApplication::activeModalWidget();
    switch (step) {
    case 1:
        if (mainWindowAlone() && centre) {
            step = 2;
            later([centre, rebar] {
                QTest::mouseClick(rebar ? centre->m_calculationPage->m_steelCLabel : centre->m_calculationPage->m_calculationCLabel,
                                  Qt::LeftButton);
            });
        }
        return true;
    case 2:
        if (answerFileDialog(modal, {g_files + (rebar ? QStringLiteral("/project.KRB") : QStringLiteral("/civil.KVQ9"))}))
            step = 3;
        return true;
    case 3: { // the confirmation page: a name; the tokens are revoked; then on
        KMXIndexJobWidget *job = visibleTopLevel<KMXIndexJobWidget>();
        if (!ready(job) || job->currentPage() != 1 || modal)
            return true;
        auto *confirm = job->findChild<KMXIndexConfirmFrame *>();
        if (!confirm || !confirm->buildingWidget() || confirm->buildingWidget()->rowCount() == 0)
            return true;
        QApplication::setActiveWindow(job);
        QLineEdit *name = confirm->nameFrame()->editor();
        QTest::mouseClick(name, Qt::LeftButton);
        name->selectAll();
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("一号住宅楼"));
        QApplication::sendEvent(name, &commit);
        name->clearFocus();
        shot(QStringLiteral("01-confirm"));
        g_standin->revokeTokens(QStringLiteral("demo"));
        say(QStringLiteral("demo's tokens revoked"));
        step = 4;
        later([confirm] { QTest::mouseClick(confirm->nextButton(), Qt::LeftButton); });
        return true;
    }
    default:
        return false;
    }
}

// A civil-works (rebar) project's extraction after the account's tokens were revoked: the
// library's upload is refused.
std::function<void(int &)> quantityRoad(bool rebar)
{
    return [rebar](int &step) {
        if (extractionToRevokedNext(step, rebar))
            return;
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        default:
            if (step == 4 && shownBox()) {
                // The extraction library's upload was the request refused.
                const QList<KWsRecordedRequest> posted = g_standin->requests(QStringLiteral("api/ndb!insertObjs.do"));
                EXPECT_TRUE(!posted.isEmpty() && posted.last().status == 401);
            }
            if (!expiryBoxThenLogin(step, 4, QStringLiteral("02-upload"), true)) {
                // The job's own failure box would say it again, wrongly.
                if (KMXBrokenNetWidget *box = shownBox(); box && step == 4 && box->m_popTitleLabel->text() != QStringLiteral("登录已过期")) {
                    shot(QStringLiteral("02-unexpected-job-box"));
                    ADD_FAILURE() << "the job's box: " << qPrintable(boxText(box));
                    later([box] { box->m_firstBtn->click(); });
                }
            }
            return;
        }
    };
}

// A civil-works project's extraction after the account's tokens were revoked, as quantityRoad,
// but the user logs in again over the job's window: the extraction goes again with what the user
// confirmed and reaches the indices.
std::function<void(int &)> quantityLoginAgainRoad()
{
    return [](int &step) {
        QWidget *modal = QApplication::activeModalWidget();
        KMXIndexJobWidget *job = visibleTopLevel<KMXIndexJobWidget>();
        if (extractionToRevokedNext(step, false))
            return;
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        case 4:
            answerTheExpiryBox(step, job);
            return;
        case 5:
        case 6:
            logInAgain(step, 5, QStringLiteral("03"));
            return;
        case 7: // the extraction went again under the new login: the indices, under the name typed
            if (job && job->currentPage() == 2 && !modal
                && job->webFrame()->page()->mainFrame()->toHtml().contains(QStringLiteral("土建指标"))) {
                shot(QStringLiteral("04-indices"));
                const QList<KWsRecordedRequest> posted = g_standin->requests(QStringLiteral("api/ndb!insertObjs.do"));
                EXPECT_TRUE(!posted.isEmpty() && posted.last().status == 200);
                bool named = false;
                for (const kws::UploadedRow &r : g_standin->rows(job->uuid(), QStringLiteral("tb_qtyproj")))
                    named = named || r.row.value(QStringLiteral("description")).toString() == QStringLiteral("一号住宅楼");
                EXPECT_TRUE(named);
                step = 8;
                later([job] { QTest::mouseClick(job->m_closeBtn, Qt::LeftButton); });
            }
            return;
        case 8: // not saved: the save prompt; 不保存
            if (KMXBrokenNetWidget *box = shownBox()) {
                step = 9;
                later([box] { box->m_secondBtn ? box->m_secondBtn->click() : box->m_firstBtn->click(); });
            }
            return;
        case 9:
            if (KMXMain *alone = mainWindowAlone(); alone && !job) {
                step = 10;
                closeLast(alone->m_closeButton);
            }
            return;
        default:
            return;
        }
    };
}

// ---- a session ends whole ----

// The uploads a session's jobs send, and whose account they were sent under.
const char *const kUploadPaths[] = {"api/ndb!insertSingleProj.do", "api/ndb!insertZlibObjs.do", "api/ndb!projRawData.do",
                                    "api/ndb!insertCompareProjids.do"};

struct DemoSession {
    QString tenant;
    QString token;
    int requestsAtTheLogin = 0;
};
DemoSession g_demo;

// demo prices the sample, saves it and compares it with a copy; the service takes the
// comparison's uploads and never answers; 退出登录 while they are on their way; the firm at once.
std::function<void(int &)> comparisonUploadLogoutRoad()
{
    return [](int &step) {
        KMXMain *main = visibleTopLevel<KMXMain>();
        KYJCenterWidget *centre = homePages(main);
        KMXValuaWidget *flow = visibleTopLevel<KMXValuaWidget>();
        QWidget *modal = QApplication::activeModalWidget();
        if (step >= 1 && step <= 4 && pricingToConfirmation(step, 1, step == 1 ? mainWindowAlone() : main))
            return;
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        case 5:
            step = 6;
            QTest::mouseClick(flow->confirmPage()->nextButton(), Qt::LeftButton);
            return;
        case 6:
            if (flow && flow->resultsShown()) {
                step = 7;
                QTest::mouseClick(flow->resultPage()->m_resultPromptLabel, Qt::LeftButton);
            }
            return;
        case 7:
            if (flow && flow->secondWebFrame()->page()->mainFrame()->toHtml().contains(QStringLiteral("横向对比"))) {
                step = 8;
                later([flow] { QTest::mouseClick(flow->resultTitle()->m_saveBtn, Qt::LeftButton); });
            }
            return;
        case 8:
            if (flow && flow->saveDialog() && flow->saveDialog()->isVisible()
                && flow->saveDialog()->m_webFrame->page()->mainFrame()->toHtml().contains(QStringLiteral("saveMciOk1"))) {
                step = 9;
                later([flow] { clickPageButton(flow->saveDialog()->m_webFrame, QStringLiteral("保存")); });
            }
            return;
        case 9:
            if (KMXBrokenNetWidget *box = shownBox()) {
                step = 10;
                later([box] { box->m_firstBtn->click(); });
            }
            return;
        case 10:
            if (flow && flow->isSaved() && !modal) {
                step = 11;
                later([flow] { clickPageButton(flow->secondWebFrame(), QStringLiteral("横向对比")); });
            }
            return;
        case 11:
            if (answerFileDialog(modal, {g_files + QStringLiteral("/sample.KCE5"), g_files + QStringLiteral("/second.KCE5")}))
                step = 12;
            return;
        case 12:
            if (main && main->centerBaseWidget()->compareTabCount() == 1) {
                step = 13;
                if (flow)
                    later([flow] { QTest::mouseClick(flow->m_closeBtn, Qt::LeftButton); });
            }
            return;
        case 13: { // the second project named apart
            auto *compare = main && !flow && !modal ? main->findChild<KMXCompareCenterWidget *>() : nullptr;
            const QList<KMXProcessItem *> rows = compare ? compare->findChildren<KMXProcessItem *>() : QList<KMXProcessItem *>();
            if (rows.size() < 2 || !rows.last()->hasSameName())
                return;
            rows.last()->nameField()->editor()->setText(QStringLiteral("示例工程（二）"));
            step = 14;
            return;
        }
        case 14: // 开始计算, the service holding the comparison's uploads
            if (auto *compare = main ? main->findChild<KMXCompareCenterWidget *>() : nullptr; compare && compare->startButton()->isEnabled()) {
                g_standin->scriptFault(QStringLiteral("api/ndb!insertSingleProj.do"), KWebServiceStandin::Fault::Never, 10);
                step = 15;
                later([compare] { QTest::mouseClick(compare->startButton(), Qt::LeftButton); });
            }
            return;
        case 15: // an upload on its way: 退出登录
            if (main && !modal && !g_standin->requests(QStringLiteral("api/ndb!insertSingleProj.do")).isEmpty()) {
                shot(QStringLiteral("01-comparison-uploading"));
                g_demo.tenant = g_pUserInfo->m_strTenantId;
                g_demo.token = g_pUserInfo->m_strAccessToken;
                step = 16;
                logOut(main);
            }
            return;
        case 16: // the login, alone, once every job of the session has ended; the firm at once
            if (KMXUserLoadWidget *login = loginWindow(); login && !modal && !visibleTopLevel<KMXMain>()) {
                shot(QStringLiteral("02-login-after-logout"));
                KOpenProjFile *opener = KOpenProjFile::instance();
                EXPECT_TRUE(opener && opener->runningJobThreads().isEmpty());
                EXPECT_TRUE(g_mapThread.isEmpty());
                EXPECT_TRUE(g_mapCompareThread.isEmpty());
                EXPECT_EQ(shownWindows(), QStringLiteral("KMXUserLoadWidget"));
                g_demo.requestsAtTheLogin = g_standin->requests().size();
                step = 17;
                logIn(QStringLiteral("firm"), QStringLiteral("firm-pass-2"));
            }
            return;
        case 17:
            if (KMXMain *alone = mainWindowAlone()) {
                step = 18;
                later([alone] { QTest::mouseClick(alone->m_myObjectBtn, Qt::LeftButton); });
            }
            return;
        case 18: { // the firm's 我的指标: nothing; the service got nothing of demo's session after it ended
            if (!centre || modal || centre->currentPage() != 1 || !pageText(centre->m_personalFrame).contains(QStringLiteral("我的指标库中还没有工程")))
                return;
            shot(QStringLiteral("03-firm-my-indices"));
            const QString firmTenant = g_pUserInfo->m_strTenantId;
            EXPECT_NE(firmTenant, g_demo.tenant);
            const QList<KWsRecordedRequest> all = g_standin->requests();
            for (int i = g_demo.requestsAtTheLogin; i < all.size(); ++i)
                for (const char *path : kUploadPaths)
                    EXPECT_NE(all.at(i).path, QLatin1String(path)) << "sent after demo's session ended";
            int uploads = 0;
            for (const char *path : kUploadPaths)
                for (const KWsRecordedRequest &r : g_standin->requests(QLatin1String(path))) {
                    ++uploads;
                    EXPECT_NE(r.user, QStringLiteral("firm")) << path;
                    if (r.path == QLatin1String("api/ndb!insertSingleProj.do")) {
                        EXPECT_EQ(r.header("Authorization"), "Bearer " + g_demo.token.toLatin1());
                        const QJsonObject form = QJsonDocument::fromJson(r.body.formValue("UpdateContent").toUtf8()).object();
                        EXPECT_EQ(form.value("Data").toArray().at(0).toObject().value("tenantid").toString(), g_demo.tenant);
                    }
                }
            say(QStringLiteral("uploads of demo's session: %1").arg(uploads));
            EXPECT_GE(uploads, 2);
            EXPECT_TRUE(g_standin->projectIdsOf(firmTenant).isEmpty());
            EXPECT_TRUE(g_standin->indexLibrary(firmTenant).isEmpty());
            g_standin->clearFaults();
            step = 19;
            closeLast(main->m_closeButton);
            return;
        }
        default:
            return;
        }
    };
}

// A pricing job that is in the middle of a step until the test lets it go on.
QSemaphore *g_jobHeld = nullptr;

void holdPricingJobs()
{
    kflows::setPricingWorkerMaker([](const QStringList &) {
        auto *worker = new QObject;
        // Posted now, run as the job's thread starts: the step under way.
        QMetaObject::invokeMethod(worker, [] { g_jobHeld->acquire(); }, Qt::QueuedConnection);
        return kflows::JobWorker{worker, setCommonUuid()};
    });
}

// The box of the session's end, while it is on the screen.
KMXBrokenNetWidget *sessionEndBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("sessionEndBox") && ready(w))
            return qobject_cast<KMXBrokenNetWidget *>(w);
    return nullptr;
}

std::function<void(int &)> waitRoad()
{
    return [](int &step) {
        KMXMain *main = visibleTopLevel<KMXMain>();
        KYJCenterWidget *centre = homePages(main);
        QWidget *modal = QApplication::activeModalWidget();
        switch (step) {
        case 0:
            if (logIn(QStringLiteral("demo"), QStringLiteral("demo-pass-1")))
                step = 1;
            return;
        case 1:
            if (mainWindowAlone() && centre) {
                step = 2;
                later([centre] { QTest::mouseClick(centre->m_calculationPage->m_valuationCLabel, Qt::LeftButton); });
            }
            return;
        case 2:
            if (answerFileDialog(modal, {g_files + QStringLiteral("/sample.KCE5")}))
                step = 3;
            return;
        case 3: // the job's window; 退出登录
            if (KMXValuaWidget *flow = visibleTopLevel<KMXValuaWidget>(); ready(flow) && !modal) {
                shot(QStringLiteral("01-job-running"));
                step = 4;
                logOut(main);
            }
            return;
        case 4: // the job's window asks; the user ends the job
            if (KMXBrokenNetWidget *box = shownBox()) {
                shot(QStringLiteral("02-end-the-job"));
                say(QStringLiteral("box: ") + boxText(box));
                step = 5;
                later([box] { box->m_secondBtn->click(); });
            }
            return;
        case 5: { // the job is still in its step: the box says what the end waits for
            KMXBrokenNetWidget *box = sessionEndBox();
            if (!box)
                return;
            EXPECT_FALSE(loginWindow());
            shot(QStringLiteral("03-the-session-ends"));
            say(QStringLiteral("box: ") + boxText(box));
            EXPECT_EQ(boxText(box), QStringLiteral("退出登录|正在结束本次登录的任务，请稍候|还有 1 项任务正在结束"));
            step = 6;
            g_jobHeld->release();
            return;
        }
        case 6: // the job has ended: the login, alone
            if (KMXUserLoadWidget *login = loginWindow(); login && !modal && !visibleTopLevel<KMXMain>() && !sessionEndBox()) {
                shot(QStringLiteral("04-login"));
                EXPECT_EQ(shownWindows(), QStringLiteral("KMXUserLoadWidget"));
                EXPECT_TRUE(g_mapThread.isEmpty());
                step = 7;
                closeLast(login->m_closeButton);
            }
            return;
        default:
            return;
        }
    };
}

// The road played on the program, with the stand-in of the service in this process.
void walkWithStandin(const std::function<void(int &)> &road)
{
    KWebServiceStandin standin;
    g_standin = &standin;
    checkTheEnd(runTheProgram(road, &standin));
    g_standin = nullptr;
}

} // namespace

TEST(EachAccountItsOwnScreens, MyIndicesOfTheFirmShowNothingOfDemosAndEveryRowHasItsFacts)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    walkWithStandin(twoAccountsRoad());
}

TEST(ExpiredLoginLeadsToLoginScreens, MyIndicesAfterTheServiceStartedAgain)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    checkTheEnd(runTheProgram(restartRoad(), nullptr));
}

TEST(ExpiredLoginLeadsToLoginIndexSiteScreens, TheIndexSiteAfterTheTokensWereRevoked)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    walkWithStandin(indexSiteRoad());
}

TEST(ExpiredLoginLeadsToLoginUploadScreens, ThePricingUploadAfterTheTokensWereRevoked)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    walkWithStandin(uploadRoad());
}

TEST(ExpiredLoginLeadsToLoginSaveScreens, TheSavePagesSaveAfterTheTokensWereRevoked)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    walkWithStandin(saveRoad());
}

TEST(ExpiredLoginKeepsTheResultScreens, TheSaveAfterTheLoginAgainKeepsTheProjectTheWindowComputed)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    walkWithStandin(expiredSaveKeepsTheResultRoad());
}

TEST(ExpiredLoginKeepsTheResultRestartScreens, TheSaveAfterTheServiceStartedAgainKeepsTheProjectTheWindowComputed)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    checkTheEnd(runTheProgram(expiredByRestartSaveKeepsTheResultRoad(), nullptr));
}

TEST(ExpiredLoginKeepsTheResultUploadScreens, TheStepGoesAgainOnceLoggedInAndReachesTheResult)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    walkWithStandin(expiredUploadKeepsTheEntriesRoad());
}

TEST(ExpiredLoginKeepsTheResultCivilWorksScreens, TheExtractionGoesAgainOnceLoggedInAndReachesTheIndices)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    walkWithStandin(quantityLoginAgainRoad());
}

TEST(ExpiredLoginLeadsToLoginIndexSiteAwayScreens, TheIndexSiteWithTheServiceAwaySaysSoAndHowToGoOn)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    walkWithStandin(indexSiteAwayRoad());
}

TEST(ExpiredLoginLeadsToLoginCivilWorksScreens, TheExtractionLibrarysUploadAfterTheTokensWereRevoked)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    walkWithStandin(quantityRoad(false));
}

TEST(ExpiredLoginLeadsToLoginRebarScreens, TheExtractionLibrarysUploadAfterTheTokensWereRevoked)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    walkWithStandin(quantityRoad(true));
}

TEST(SessionEndsWholeScreens, LoggingOutDuringTheComparisonsUploadAndTheFirmAtOnce)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    walkWithStandin(comparisonUploadLogoutRoad());
}

TEST(SessionEndsWholeWaitScreens, AJobInTheMiddleOfAStepHoldsTheLoginWithABoxUntilItHasEnded)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    QSemaphore held;
    g_jobHeld = &held;
    holdPricingJobs();
    KWebServiceStandin standin;
    g_standin = &standin;
    checkTheEnd(runTheProgram(waitRoad(), &standin));
    g_standin = nullptr;
    kflows::setPricingWorkerMaker({});
    // A job left waiting (a failed run) goes on and ends with the program.
    held.release(8);
    g_jobHeld = nullptr;
}

} // namespace sessions_screens_test

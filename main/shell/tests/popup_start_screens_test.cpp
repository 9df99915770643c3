// For a person: the pricing program's start ("KMXMain KCE <file> ... <facts>") on a display, with a
// picture of the screen at every step. The program's own entry (kshell::runMain) runs in this
// process with a remembered account (its name in the configuration, its password in the keyring);
// the test plays the user.
// ExpiredLoginLeadsToLoginPopupScreens: the account's tokens are revoked while the pricing window
// waits at its confirmation page; its upload is refused, and the program's box says that the login
// has expired; the login again comes over the pricing window, and once the user logs out there the
// login window follows, saying so too.
// ServiceAwayPopupStartScreens: no service listens where the configuration points: the program's
// box says in Chinese that the service cannot be reached, naming its address and the file, with
// 重试 and 关闭; 重试 while it is still away says it again; once the service is back 重试 logs
// the remembered account in and the file reaches its results. A second road ends with 关闭.
#include "shellwalkthrough.h"

#include "flows/popup/kmxkce5valuaconfirmframe.h"
#include "flows/popup/kmxkce5valuawidget.h"
#include "flows/valuation/kmxprotyframes.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kmxaccountdialogs.h"
#include "kmxmain.h"
#include "kmxstartup.h"
#include "kmxuserloadwidget.h"
#include "kpasswordstore.h"
#include "kpricingfixtures.h"
#include "kwebservicestandin.h"
#include "web/kce5webframe.h"
#include "web/webpage.h"
#include "widgets/kmxbrokennetwidget.h"
#include "widgets/kmxiconlineedit.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"
#include "text/kgbkcodec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace popup_start_screens_test {

namespace {

using namespace shellwalk;
using shellwalk::mainwin::shownBox;
using shelltest::visibleTopLevel;

std::function<void(int &)> g_road;
KWebServiceStandin *g_standin = nullptr;
QString g_file;
// Every box of the program's, as it came on the screen: its title and lines.
QStringList g_boxesShown;

void startRoad()
{
    QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_popOpenKCE5FileError, qApp,
                     [](const QString &, const QString &, int type) { say(QStringLiteral("the job's error %1").arg(type)); });
    watchSteps(g_road);
}

QString boxText(KMXBrokenNetWidget *box)
{
    QStringList parts{box->m_popTitleLabel->text()};
    parts << box->textList();
    // The rows of their own below the two (the file, the address).
    for (QLabel *label : box->m_textFrame->findChildren<QLabel *>(QStringLiteral("warnLabel"), Qt::FindDirectChildrenOnly))
        parts << label->text();
    return parts.join(QLatin1Char('|'));
}

// Each box as it is shown: the road hears of it by its event, not by looking for it.
class KBoxWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *box = qobject_cast<KMXBrokenNetWidget *>(watched))
                g_boxesShown << boxText(box);
        return false;
    }
};

// On this run's application only, and gone with it.
void watchBoxes() { qApp->installEventFilter(new KBoxWatch(qApp)); }

KMXKCE5ValuaWidget *pricingWindow()
{
    KMXKCE5ValuaWidget *window = visibleTopLevel<KMXKCE5ValuaWidget>();
    return ready(window) ? window : nullptr;
}

KMXUserLoadWidget *loginWindow()
{
    KMXUserLoadWidget *login = visibleTopLevel<KMXUserLoadWidget>();
    return ready(login) && login->outerPage() == 0 && login->loginPage() == 0 ? login : nullptr;
}

// The user on the confirmation page: the area typed, the category picked, then 下一步.
void completeTheConfirmation(KMXKCE5ValuaWidget *window)
{
    KMXKCE5ValuaConfirmFrame *page = window->m_pConfirmFrame;
    // The name comes from the file; the area is what the facts lacked.
    typeInto(page->m_pAreaEdit->editor(), QStringLiteral("880.5"));
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(page->m_pCategoryFrame->m_headerFrame, Qt::LeftButton);
    Q_EMIT g_pNoticeBoard->slot_selectProName(window->uuid(), QStringLiteral("住宅"), QStringLiteral("居住建筑"));
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
}

const char kWholeFacts[] = "BuildArea:880.5|@|ProjType:居住建筑|#|住宅|@|StructType:框架|@|KCECategory:住宅";
const char kNoAreaFacts[] = "BuildArea:0|@|ProjType:居住建筑|#|住宅|@|StructType:框架|@|KCECategory:住宅";

// The stand-in's reference data know the sample's region.
void addTheSamplesRegion(KWebServiceStandin &standin)
{
    QFile file(QStringLiteral(KWS_FIXTURE_DIR "/product/ndb-init.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject fixture = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject body = fixture.value(QLatin1String("body")).toObject();
    QJsonArray areas = body.value(QLatin1String("kmxarealist")).toArray();
    areas.append(QJsonObject{{"areakey", QString::fromUtf8(kpricing::kRegion)}, {"areaname", QString::fromUtf8(kpricing::kProvince)}});
    body.insert(QStringLiteral("kmxarealist"), areas);
    fixture.insert(QStringLiteral("body"), body);
    QString error;
    ASSERT_TRUE(standin.addReply(fixture, &error)) << qPrintable(error);
}

// The pricing program's start of the sample with the facts, demo remembered; the stand-in
// listening, or (away) stopped once the configuration names its address. The exit code.
int runThePricingStart(const std::function<void(int &)> &road, KWebServiceStandin &standin, const char *facts, bool away)
{
    state().shots = shelltest::emptiedScreensFolder();
    static QTemporaryDir *home = shelltest::folderUntilExit();
    shelltest::usePrivateFoldersHere(home->path());
    const QString files = home->filePath(QStringLiteral("files"));
    QDir().mkpath(files);
    g_file = files + QStringLiteral("/house.KCE5");
    EXPECT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), g_file));

    QString error;
    EXPECT_TRUE(standin.start(&error)) << qPrintable(error);
    addTheSamplesRegion(standin);
    const QString config = home->filePath(QStringLiteral("config.ini"));
    EXPECT_TRUE(shelltest::writeStandinConfig(config, standin));
    qputenv("KMX_CONFIG_FILE", QFile::encodeName(config));
    // demo logged in before with 记住密码: the name enciphered in the configuration, the
    // password in the keyring.
    {
        QFile ini(config);
        EXPECT_TRUE(ini.open(QIODevice::Append));
        ini.write(QStringLiteral("[UserInfo]\nRememberPassword=1\nUserName=%1\n")
                      .arg(aesEncrypt(standin.demoAccount().user, true))
                      .toUtf8());
    }
    static KMemoryPasswordStore keyring;
    keyring.entries.insert(standin.demoAccount().user, standin.demoAccount().password);
    KPasswordStore::setInstance(&keyring);
    if (away)
        standin.stop();
    g_standin = &standin;
    shelltest::stopWithTheApplication(&standin);
    g_road = road;
    shelltest::startWithTheNextApplication<&startRoad>();
    shelltest::onTheNextApplication<&watchBoxes>();

    // As the pricing program passes them: in the local code page.
    static std::vector<QByteArray> items;
    items = {"KMXMain", "KCE", QFile::encodeName(g_file), "", "", kgbk::encode(QString::fromUtf8(facts))};
    static std::vector<char *> argv;
    argv.clear();
    for (QByteArray &item : items)
        argv.push_back(item.data());
    argv.push_back(nullptr);
    const int code = shelltest::runProgramHere(int(items.size()), argv.data());
    KPasswordStore::setInstance(nullptr);
    g_standin = nullptr;
    say(QStringLiteral("exit %1").arg(code));
    return code;
}

bool onDisplay()
{
    return !qEnvironmentVariableIsEmpty("KTB_SCREENS_DIR") && qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen");
}

// ---- an expired login ----

std::function<void(int &)> expiredLoginRoad()
{
    return [](int &step) {
        KMXKCE5ValuaWidget *window = pricingWindow();
        switch (step) {
        case 0: // the confirmation page: the tokens go, then 下一步
            if (window && window->currentPage() == 2 && !QApplication::activeModalWidget()) {
                shot(QStringLiteral("01-confirmation"));
                g_standin->revokeTokens(QStringLiteral("demo"));
                say(QStringLiteral("demo's tokens revoked"));
                step = 1;
                later([window] { completeTheConfirmation(window); });
            }
            return;
        case 1:
            if (KMXBrokenNetWidget *box = shownBox()) {
                shot(QStringLiteral("02-login-expired-box"));
                say(QStringLiteral("box: ") + boxText(box));
                EXPECT_EQ(boxText(box), QStringLiteral("登录已过期|您的登录已过期|请重新登录后继续"));
                // Over the pricing window, which stays as it was until the session ends.
                EXPECT_TRUE(window) << qPrintable(shownWindows());
                if (window) {
                    const QPoint centre = window->frameGeometry().center();
                    EXPECT_LE(qAbs(box->frameGeometry().center().x() - centre.x()), 20);
                    EXPECT_LE(qAbs(box->frameGeometry().center().y() - centre.y()), 20);
                    EXPECT_EQ(window->currentPage(), 0);
                }
                step = 2;
                later([box] { box->m_firstBtn->click(); });
            }
            return;
        case 2: // the login again over the pricing window; the user logs out there
            if (auto *again = visibleTopLevel<KMXReLoginDlg>(); ready(again) && QApplication::activeModalWidget() == again) {
                shot(QStringLiteral("03-login-again"));
                EXPECT_TRUE(window) << qPrintable(shownWindows());
                step = 3;
                later([again] { QTest::mouseClick(again->logoutButton(), Qt::LeftButton); });
            }
            return;
        case 3:
            if (KMXUserLoadWidget *login = loginWindow(); login && !QApplication::activeModalWidget()) {
                shot(QStringLiteral("04-login"));
                EXPECT_EQ(shownWindows(), QStringLiteral("KMXUserLoadWidget"));
                EXPECT_EQ(login->messageText(), QStringLiteral("登录已过期，请重新登录"));
                step = 4;
                later([login] {
                    QTest::mouseClick(login->m_closeButton, Qt::LeftButton);
                    say(QStringLiteral("closed"));
                });
            }
            return;
        default:
            return;
        }
    };
}

// ---- the service away ----

QString awayBoxText()
{
    return QStringLiteral("断网通知|无法连接科尔万指标服务|服务没有应答（连接被拒绝）|house.KCE5 没有打开|地址：%1")
        .arg(g_standin->productUrl());
}

QString resultText(KMXKCE5ValuaWidget *window) { return window->m_pWebFrame->page()->mainFrame()->toPlainText(); }

// 重试 while the service is still away, then with it back: the file reaches its results.
std::function<void(int &)> awayThenBackRoad()
{
    return [](int &step) {
        switch (step) {
        case 0:
        case 1:
            if (KMXBrokenNetWidget *box = shownBox(); box && g_boxesShown.size() == step + 1) {
                EXPECT_EQ(g_boxesShown.last(), awayBoxText());
                EXPECT_EQ(box->buttonCount(), 2);
                if (step == 0) {
                    shot(QStringLiteral("01-service-away"));
                    say(QStringLiteral("box: ") + boxText(box));
                } else {
                    // Back where it listened, with what it held.
                    QString error;
                    EXPECT_TRUE(g_standin->start(&error)) << qPrintable(error);
                    say(QStringLiteral("the service is back"));
                }
                step += 1;
                later([box] { box->m_firstBtn->click(); });
            }
            return;
        case 2:
            if (KMXKCE5ValuaWidget *window = pricingWindow(); window && window->currentPage() == 3 && !QApplication::activeModalWidget()
                && resultText(window).contains(QStringLiteral("指标结果"))) {
                shot(QStringLiteral("02-results"));
                EXPECT_EQ(g_boxesShown.size(), 2) << qPrintable(g_boxesShown.join(QLatin1Char('\n')));
                EXPECT_FALSE(g_standin->rows(window->uuid()).isEmpty());
                // The indices per unit are worked out on the area the pricing program handed
                // over: the sample's cost 1500000 on 880.5 m2 is 1703.5775... (880.5 x 1703 =
                // 1499491.5, and 508.5 / 880.5 = 0.5775...), 1703.58 to two places.
                const QString page = resultText(window);
                EXPECT_TRUE(page.contains(QStringLiteral("880.5 m2"))) << qPrintable(page);
                EXPECT_TRUE(page.contains(QStringLiteral("1703.58"))) << qPrintable(page);
                step = 3;
                // 退出 in the tray's menu.
                later([] {
                    KMXMain *main = nullptr;
                    for (QWidget *w : QApplication::topLevelWidgets())
                        if (auto *m = qobject_cast<KMXMain *>(w))
                            main = m;
                    QAction *quit = nullptr;
                    if (main)
                        for (QAction *action : main->trayMenu()->actions())
                            if (action->text() == QStringLiteral("退出"))
                                quit = action;
                    ASSERT_TRUE(quit);
                    quit->trigger();
                    say(QStringLiteral("closed"));
                });
            }
            return;
        default:
            return;
        }
    };
}

// 关闭: the program ends.
std::function<void(int &)> awayThenCloseRoad()
{
    return [](int &step) {
        if (step != 0)
            return;
        if (KMXBrokenNetWidget *box = shownBox(); box && box->m_secondBtn) {
            EXPECT_EQ(boxText(box), awayBoxText());
            step = 1;
            later([box] {
                box->m_secondBtn->click();
                say(QStringLiteral("closed"));
            });
        }
    };
}

void checkTheEnd(int code)
{
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(state().steps.contains(QStringLiteral("closed"))) << qPrintable(state().steps.join(QLatin1Char('\n')));
}

} // namespace

TEST(ExpiredLoginLeadsToLoginPopupScreens, TheUploadOfThePricingProgramsStartAfterTheTokensWereRevoked)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    KWebServiceStandin standin;
    checkTheEnd(runThePricingStart(expiredLoginRoad(), standin, kNoAreaFacts, false));
    // The refusal came from the service: the upload went with demo's revoked token.
    bool refused = false;
    for (const KWsRecordedRequest &r : standin.requests())
        refused = refused || (r.status == 401 && r.credentialSent == QLatin1String("bearer"));
    EXPECT_TRUE(refused);
}

TEST(ServiceAwayPopupStartScreens, TheBoxNamesTheServiceAndRetryGoesOnOnceItIsBack)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    KWebServiceStandin standin;
    checkTheEnd(runThePricingStart(awayThenBackRoad(), standin, kWholeFacts, true));
    // 重试 logged the remembered account in: the indices went up under demo's tenant.
    EXPECT_FALSE(standin.requests(QStringLiteral("oauth/token"), KWsService::Account).isEmpty());
    EXPECT_FALSE(standin.projectIdsOf(standin.demoAccount().profile.value(QLatin1String("tenantid")).toString()).isEmpty());
}

TEST(ServiceAwayPopupCloseScreens, CloseEndsTheProgram)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    KWebServiceStandin standin;
    checkTheEnd(runThePricingStart(awayThenCloseRoad(), standin, kWholeFacts, true));
    // Nothing went on after the box: no login, no file.
    EXPECT_TRUE(standin.requests().isEmpty());
}

} // namespace popup_start_screens_test

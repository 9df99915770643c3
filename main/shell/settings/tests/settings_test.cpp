// The gear's drop-down menu and the settings window against the stand-in: what the menu opens,
// what Apply writes to the configuration file, the log-in start entries and the service, and that
// a failed upload keeps the window open.
#include "shelltestsupport.h"
#include "ktestsupport.h"

#include "kmxmain.h"
#include "kmxprojanalysisbasewidget.h"
#include "kshellwindows.h"
#include "readconfigfile.h"
#include "settings/kmxsetdialog.h"
#include "settings/kmxsettingwidget.h"
#include "settings/kshellweb.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kautostart.h"
#include "kstandinsignon.h"
#include "kwebservicestandin.h"
#include "noticeboard.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QJsonObject>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace settings_test {

using Fault = KWebServiceStandin::Fault;

// Catches what the desktop would open in a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in the order of opening. Tests compare the whole list, so a page opened twice shows up
    // as well.
    QList<QUrl> urls;
public Q_SLOTS:
    // setUrlHandler calls this by the name "open", so it has to remain a slot with that name and a
    // single QUrl.
    void open(const QUrl &url) { urls << url; }
};

namespace {

// The two option values agree with the globals that SetUp sets, m_bMinToTray false and
// g_strAutoLoad "0", so an Apply without clicks finds nothing to write.
const QByteArray kIni = "[System]\nExitStyle=1\n[UserInfo]\nAotoLogin=0\nRememberPassword=1\nUserName=abc\n";

// A file that cannot be opened reads as empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each test its own configuration file, configuration folder and web service. The globals
// belong to the whole process, so SetUp sets those the tests rely on instead of trusting what an
// earlier test left.
struct ShellSettingsUi : ::testing::Test {
    QTemporaryDir dir;
    QByteArray savedConfigHome;
    std::unique_ptr<KWebServiceStandin> standin;
    QString tenant;
    UrlCatcher catcher;
    // Drives the settings window while it runs; the failure boxes are collected and closed.
    std::function<void(KMXSettingWidget *)> driver;
    // The text lines of each failure box, one entry per box, in the order shown.
    QList<QStringList> boxes;
    // Counts how often the settings window was run, which tells a window that never opened from
    // one that opened and did nothing.
    int settingsRuns = 0;

    void SetUp() override
    {
        shelltest::init();
        // The program reads its configuration once; this test's file is read by each write.
        ReadConfigFile::getInstance();
        ASSERT_TRUE(dir.isValid());
        savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        // Set before anything can write a start entry, so that files meant for the user's
        // configuration folder land in the temporary one.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/xdg")));
        // Has to come before writeIni, which writes to whatever path this global holds.
        g_strConfigFileName = dir.path() + QStringLiteral("/config.ini");
        writeIni(kIni);

        // A new service per test, so recorded requests, scripted faults and changed accounts do
        // not carry over.
        standin = std::make_unique<KWebServiceStandin>();
        QString error;
        ASSERT_TRUE(standin->start(&error)) << qPrintable(error);
        g_strServerUrl = g_strZbUrl = standin->productUrl();
        g_strAccountServiceUrl = standin->accountUrl();
        tenant = standin->demoAccount().profile.value(QStringLiteral("tenantid")).toString();
        // storedProfile finds the account by this text. An empty one would match an account that
        // has no tenantid at all.
        ASSERT_FALSE(tenant.isEmpty());

        g_pUserInfo->m_strTenantId = tenant;
        // The token comes from the service just started, because that is the one which has to
        // accept it.
        g_pUserInfo->m_strAccessToken = ksignon::accessToken(*standin);
        ASSERT_FALSE(g_pUserInfo->m_strAccessToken.isEmpty());
        g_pUserInfo->m_bLoginSuccess = true;
        g_pUserInfo->popupwindowstyle = 0;
        g_pUserInfo->m_bAutoSave = true;
        g_pSetting->m_bMinToTray = false;
        g_strAutoLoad = QStringLiteral("0");
        g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");

        // Without an opener of its own the shell hands links to QDesktopServices, where the two
        // handlers below catch them.
        kshell::setUrlOpener({});
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        // Takes the place of a modal run, so the driver works on the window while the code under
        // test waits. It is entered a second time from within itself when an Apply in the driver
        // fails: the failure box then takes the first branch.
        kshell::setModalAnswerer([this](QWidget *window) {
            if (auto *box = qobject_cast<KMXBrokenNetWidget *>(window)) {
                boxes << box->textList();
                box->close();
            } else if (auto *settings = qobject_cast<KMXSettingWidget *>(window)) {
                ++settingsRuns;
                settings->show();
                if (driver)
                    driver(settings);
            }
            return 0;
        });
        // Throws away the events gathered so far, so a test sees only its own.
        shelltest::takeUsageEvents();
    }

    void TearDown() override
    {
        // The answerer holds a pointer to this fixture and must not outlive it.
        kshell::setModalAnswerer({});
        // Later tests in the same process get an opener that reports success and opens nothing.
        kshell::setUrlOpener([](const QUrl &) { return true; });
        // The handlers point at the catcher, a member that is about to be destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // A variable that was not set was saved as empty and comes back empty, which the XDG rules
        // treat as not set.
        qputenv("XDG_CONFIG_HOME", savedConfigHome);
        g_pUserInfo->m_bLoginSuccess = false;
        g_pUserInfo->m_strAccessToken.clear();
        g_pSetting->m_bMinToTray = false;
        kglobal::setLoginToken(QString(), 0);
        // No event loop runs between tests, so objects waiting for deleteLater are deleted here,
        // while the service still runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Null when SetUp stopped before creating it; TearDown runs in that case too.
        if (standin)
            standin->stop();
    }

    // Replaces the whole file. It is closed on return, so the text is on disk before the code
    // under test reads it.
    void writeIni(const QByteArray &text)
    {
        QFile file(g_strConfigFileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Opens the file anew for each question, so the answer reflects what Apply has written. A key
    // that is not there gives an empty string.
    QString ini(const QString &key) const
    {
        return QSettings(g_strConfigFileName, QSettings::IniFormat).value(key).toString();
    }

    // Apply, then wait for the upload's outcome.
    static bool apply(KMXSettingWidget *window)
    {
        // The spy is in place before the click, so the signal cannot be missed. The outcome
        // arrives through the event loop, which runs inside wait, and so does a failure box.
        QSignalSpy done(window, &KMXSettingWidget::sig_uploadDone);
        QTest::mouseClick(window->m_applyBtn, Qt::LeftButton);
        // False therefore means either a failed upload or no outcome in time.
        if (!done.wait(ktest::kEventWaitMs))
            return false;
        return done.first().first().toBool();
    }

    // The account as the service holds it now. Without a match the object is empty and its fields
    // read as 0.
    QJsonObject storedProfile() const
    {
        for (const KWebServiceStandin::Account &account : standin->accounts()) {
            if (account.profile.value(QStringLiteral("tenantid")).toString() == tenant)
                return account.profile;
        }
        return QJsonObject();
    }

    // The decoded fields of the newest post in the order sent, or an empty list when none arrived.
    QList<QPair<QString, QString>> lastUpload() const
    {
        const QList<KWsRecordedRequest> posts = standin->requests(QStringLiteral("api/ndb!KMXUserSetting.do"));
        return posts.isEmpty() ? QList<QPair<QString, QString>>() : posts.last().body.form;
    }
};

// Clicks the item with real mouse events at its place in the menu instead of triggering the
// action, so its position and visibility are tested too. The text must match in full, including
// the "&" of a shortcut letter.
void clickItem(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() != text)
            continue;
        const QPoint at = menu->actionGeometry(action).center();
        // A QMenu acts on its active item, so the pointer has to move there before the click.
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
        return;
    }
    // Marks the test as failed but lets it run on.
    ADD_FAILURE() << "no menu item " << qPrintable(text);
}

} // namespace

// Walks one menu through its whole life: dropped by the gear, one item after another chosen, left
// by the pointer, used while logged out, and deleted.
TEST_F(ShellSettingsUi, GearDropsTheMenuWhoseItemsOpenTheirPages)
{
    KMXProjAnalysisBaseWidget window(nullptr, true);
    window.show();
    QTest::mouseClick(window.m_setButton, Qt::LeftButton);
    auto *menu = window.findChild<KMXSetDialog *>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // The drop-down is a child of the main window and not a window itself, so the geometry below
    // is in the main window's coordinates.
    EXPECT_EQ(menu->parentWidget(), &window);
    EXPECT_FALSE(menu->isWindow());
    // At least 179 x 286, wider as the style lays out the longest item; the drop-down frames it by
    // 6 pixels and keeps its right edge under the gear.
    const QSize menuSize = menu->menu()->size();
    EXPECT_GE(menuSize.width(), 179);
    EXPECT_EQ(menuSize.width(), menu->menu()->sizeHint().width() > 179 ? menu->menu()->sizeHint().width() : 179);
    EXPECT_EQ(menuSize.height(), 286);
    // The right edge stays at 746 + 191 = 937 for any width. A menu of 179 gives x = 746 and width
    // 191; one of 200 gives x = 725 and width 212, and 725 + 212 is 937 again. The height is 286 +
    // 12 = 298.
    EXPECT_EQ(menu->geometry(), QRect(746 + 191 - menuSize.width() - 12, 23, menuSize.width() + 12, 298));
    QStringList texts;
    for (QAction *action : menu->menuActions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{"设置", "指标信息网 (&S)", "用户中心", "权限管理 (&Q)", "帮助中心", "我要反馈",
                                  "关于科尔万造价罗盘", "用户使用协议", "用户体验改善计划"}));
    EXPECT_EQ(menu->menu()->actions().size(), 11); // two separators
    EXPECT_FALSE(menu->menuActions().at(0)->icon().isNull());
    // The menu's height is fixed, so items laid out too tall would run past its lower edge.
    for (QAction *action : menu->menuActions())
        EXPECT_LE(menu->menu()->actionGeometry(action).bottom(), menu->menu()->rect().bottom()) << qPrintable(action->text());
    // Also empties the list, so the loop below starts without old events.
    EXPECT_EQ(shelltest::takeUsageEvents(), (QStringList{"main_dropmenu"}));

    // This address ends in a slash and the account address does not, which is why the paths below
    // are joined in two ways.
    const QString site = standin->productUrl();
    const QString account = standin->accountUrl();
    const struct {
        const char *item;
        const char *event;
        QString url;
    } links[] = {
        {"指标信息网 (&S)", "openzbweb", site},
        {"权限管理 (&Q)", "usercenter", site + "member/index.html"},
        {"帮助中心", "helpcenter", site + "helpcenter.html"},
        {"用户使用协议", "useragreement", site + "html/zhushou/UserAgreement.htm"},
        {"用户体验改善计划", "UserExperience", site + "html/zhushou/UserExperience.htm"},
        {"用户中心", "mykorvanyun", account + "/login"}, // logged in, but no login token yet
    };
    // Choosing an item closes the menu, so each round drops it again and expects two events: the
    // drop and the item's own.
    for (const auto &link : links) {
        SCOPED_TRACE(link.item);
        catcher.urls.clear();
        QTest::mouseClick(window.m_setButton, Qt::LeftButton);
        ASSERT_TRUE(menu->isVisible());
        clickItem(menu->menu(), QString::fromUtf8(link.item));
        EXPECT_FALSE(menu->isVisible());
        // Comparing the whole list proves that one click opens exactly one page.
        EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl(link.url)});
        EXPECT_EQ(shelltest::takeUsageEvents(), (QStringList{"main_dropmenu", QString::fromUtf8(link.event)}));
    }
    // The menu shows its items again after one was chosen.
    QTest::mouseClick(window.m_setButton, Qt::LeftButton);
    EXPECT_TRUE(menu->menu()->isVisible());

    // Leaving the menu closes it; the main window keeps it for the next click.
    QEvent leave(QEvent::Leave);
    // The event is sent by hand, as no real pointer leaves the menu here.
    QCoreApplication::sendEvent(menu, &leave);
    EXPECT_FALSE(menu->isVisible());
    QTest::mouseClick(window.m_setButton, Qt::LeftButton);
    // The same object comes back, so the gear shows the existing menu again and does not build
    // another.
    EXPECT_EQ(window.findChild<KMXSetDialog *>(), menu);

    // Logged out, "设置" asks for the login window instead.
    g_pUserInfo->m_bLoginSuccess = false;
    // Watches the notice board and not the menu's own signal of the same name, since that is where
    // the request for a login has to arrive.
    QSignalSpy login(g_pNoticeBoard, &NoticeBoard::sig_openLoadDlg);
    clickItem(menu->menu(), QStringLiteral("设置"));
    EXPECT_EQ(login.size(), 1);
    EXPECT_EQ(settingsRuns, 0);
    g_pUserInfo->m_bLoginSuccess = true;
    QTest::mouseClick(window.m_setButton, Qt::LeftButton);
    clickItem(menu->menu(), QStringLiteral("设置"));
    EXPECT_EQ(settingsRuns, 1);
    // Still the one request from before: the logged-in click asked for no login.
    EXPECT_EQ(login.size(), 1);

    // The menu tells its creator when it goes.
    QSignalSpy closed(menu, &KMXSetDialog::sig_closeDlg);
    // The menu is a child of the window on the stack. Deleting it first takes it off the window's
    // list of children, so it is not deleted twice.
    delete menu;
    EXPECT_EQ(closed.size(), 1);
}

TEST_F(ShellSettingsUi, UserCentreCarriesTheTokenOnlyToTheAccountService)
{
    // Each special character would spoil the token if it went in raw: "&" would end the value, "+"
    // would be read as a blank and "%2" as the start of an escape.
    kglobal::setLoginToken(QStringLiteral("tok&en+1%2"), 0);
    const QUrl link = kshell::userCentreLink(true, getLoginToken());
    // Compared without the query, which is checked field by field below.
    EXPECT_EQ(link.adjusted(QUrl::RemoveQuery), QUrl(standin->accountUrl() + QStringLiteral("/tokenLogin")));
    const QUrlQuery query(link);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), QStringLiteral("tok&en+1%2"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("target_url"), QUrl::FullyDecoded), standin->accountUrl() + QStringLiteral("/info"));
    // The whole address is compared, so this also proves that a token passed while logged out does
    // not get into the link.
    EXPECT_EQ(kshell::userCentreLink(false, QStringLiteral("t")), QUrl(standin->accountUrl() + QStringLiteral("/login")));

    // Not an http(s) account address: nothing opens and nothing is logged with the token.
    g_strAccountServiceUrl = QStringLiteral("file:///tmp/account");
    // A file address is refused even for a logged-in user with a token.
    EXPECT_TRUE(kshell::userCentreLink(true, QStringLiteral("t")).isEmpty());
    KMXSetDialog menu;
    menu.show();
    clickItem(menu.menu(), QStringLiteral("用户中心"));
    EXPECT_TRUE(catcher.urls.isEmpty());
    EXPECT_FALSE(readFile(g_strLogPathFileName).contains("tok&en"));
}

TEST_F(ShellSettingsUi, InitialStatesFollowTheEntriesTheIniAndTheUserRecord)
{
    const struct {
        // The four flags are in the order start entry of the program, start entry of the search,
        // automatic login, to the tray.
        bool programEntry, searchEntry, autoLoad, toTray;
        int popup;
        bool autoSave;
    } rows[] = {
        {false, false, false, false, 0, false},
        // The start box shows the program's own entry, not the search loader's.
        {false, true, true, true, 2, true},
        {true, false, false, true, 1, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.programEntry << row.searchEntry << row.autoLoad << row.toTray << row.popup);
        // The entries of the previous row are still there and would show in this one.
        kreg::removeAutoStart(QStringLiteral("KMXMaind"));
        kreg::removeAutoStart(QStringLiteral("searcher"));
        if (row.programEntry) {
            // The path does not exist and does not have to: the window asks only whether there is
            // an entry.
            ASSERT_TRUE(kreg::setAutoStart(QStringLiteral("KMXMaind"), QStringLiteral("/opt/kmx/KMXMain")));
        }
        if (row.searchEntry) {
            ASSERT_TRUE(kreg::setAutoStart(QStringLiteral("searcher"), QStringLiteral("/opt/kmx/LocatorLoader"), {"-autorun"}));
        }
        g_strAutoLoad = row.autoLoad ? QStringLiteral("1") : QStringLiteral("0");
        // Set to the opposite on purpose, so that the check below passes only if the constructor
        // has brought the flag in line with g_strAutoLoad.
        g_pSetting->m_bAutoLogin = !row.autoLoad;
        g_pSetting->m_bMinToTray = row.toTray;
        g_pUserInfo->popupwindowstyle = row.popup;
        g_pUserInfo->m_bAutoSave = row.autoSave;

        // The window is neither shown nor clicked, so what is checked comes from the constructor
        // alone.
        KMXSettingWidget window;
        EXPECT_EQ(window.size(), QSize(490, 427));
        EXPECT_EQ(window.m_titleLabel->text(), QStringLiteral("设置"));
        EXPECT_EQ(window.m_autoBox->isChecked(), row.programEntry);
        EXPECT_EQ(window.m_everyBox->isChecked(), row.autoLoad);
        EXPECT_EQ(g_pSetting->m_bAutoLogin, row.autoLoad);
        EXPECT_EQ(window.m_minRaBtn->isChecked(), row.toTray);
        EXPECT_EQ(window.m_exitRaBtn->isChecked(), !row.toTray);
        // The row with 2 shows that any style other than 0 selects this button, not just 1.
        EXPECT_EQ(window.m_raBtn->isChecked(), row.popup != 0);
        EXPECT_EQ(window.m_alRaBtn->isChecked(), row.popup == 0);
        EXPECT_EQ(window.m_autoRaBtn->isChecked(), row.autoSave);
        EXPECT_EQ(window.m_handRaBtn->isChecked(), !row.autoSave);
        EXPECT_EQ(window.m_enableSearch->isChecked(), row.searchEntry);
        EXPECT_EQ(window.m_closeSearch->isChecked(), !row.searchEntry);
    }
}

TEST_F(ShellSettingsUi, ApplyWithNothingChangedWritesNoIniValueButTheEntriesAndTheUpload)
{
    // A stale program entry is rewritten with this program's path; the search entry stays away.
    ASSERT_TRUE(kreg::setAutoStart(QStringLiteral("KMXMaind"), QStringLiteral("/old/place/KMXMain")));
    // Kept as raw bytes, so a file rewritten with the same values in another order would be
    // noticed.
    const QByteArray before = readFile(g_strConfigFileName);
    bool ok = false;
    driver = [&](KMXSettingWidget *window) {
        ok = apply(window);
        EXPECT_FALSE(window->isVisible());
    };
    // Goes through the tray menu of the main window, so the way from that item to the settings
    // window is covered as well.
    KMXMain main;
    QAction *set = nullptr;
    for (QAction *action : main.trayMenu()->actions())
        set = action->text() == QStringLiteral("设置") ? action : set;
    ASSERT_NE(set, nullptr);
    // The trigger returns after the driver has finished, so the results can be checked straight
    // away.
    set->trigger();
    EXPECT_EQ(settingsRuns, 1);
    EXPECT_TRUE(ok);

    EXPECT_EQ(readFile(g_strConfigFileName), before);
    EXPECT_EQ(kreg::autoStartCommand(QStringLiteral("KMXMaind")), QStringList{QCoreApplication::applicationFilePath()});
    EXPECT_FALSE(QFile::exists(kreg::autoStartFile(QStringLiteral("searcher"))));
    EXPECT_EQ(lastUpload(), (QList<QPair<QString, QString>>{{"tenantid", tenant}, {"popupwindowstyle", "0"}, {"autosaveproject", "1"}}));
    EXPECT_EQ(storedProfile().value(QStringLiteral("popupwindowstyle")).toInt(), 0);
    EXPECT_EQ(storedProfile().value(QStringLiteral("autosaveproject")).toInt(), 1);
    // No "CloseSetting" here: after a taken upload the window closes itself and its close button
    // is not pressed.
    EXPECT_EQ(shelltest::takeUsageEvents(), QStringList{"ApplySetting"});
}

// One test in two halves, there and back. The second window opens on what the first one stored,
// with nothing reset in between.
TEST_F(ShellSettingsUi, ClickedOptionsReachTheIniTheEntriesTheRecordAndTheService)
{
    // A hand-edited file with its keys out of Qt's order: only the changed keys change.
    writeIni("[UserInfo]\nUserName=abc\nAotoLogin=1\nRememberPassword=1\n[System]\nExitStyle=1\n");
    // Brought in line with the file just written, because the window reads the option from this
    // global and not from the file.
    g_strAutoLoad = QStringLiteral("1");
    driver = [&](KMXSettingWidget *window) {
        EXPECT_TRUE(window->m_everyBox->isChecked());
        // Clicking a check box flips it. This one starts clear, since the new configuration folder
        // holds no start entry.
        QTest::mouseClick(window->m_autoBox, Qt::LeftButton);
        QTest::mouseClick(window->m_everyBox, Qt::LeftButton);
        QTest::mouseClick(window->m_minRaBtn, Qt::LeftButton);
        QTest::mouseClick(window->m_raBtn, Qt::LeftButton);
        QTest::mouseClick(window->m_handRaBtn, Qt::LeftButton);
        QTest::mouseClick(window->m_enableSearch, Qt::LeftButton);
        EXPECT_TRUE(apply(window));
    };
    kshell::runSettingsWindow();
    ASSERT_EQ(settingsRuns, 1);

    // "0" is the file's value for the tray, the reverse of m_bMinToTray, which is true below.
    EXPECT_EQ(ini(QStringLiteral("System/ExitStyle")), QStringLiteral("0"));
    EXPECT_EQ(ini(QStringLiteral("UserInfo/AotoLogin")), QStringLiteral("0"));
    // A key that Apply does not handle comes through with its value.
    EXPECT_EQ(ini(QStringLiteral("UserInfo/UserName")), QStringLiteral("abc"));
    EXPECT_EQ(ini(QStringLiteral("UserInfo/RememberPassword")), QStringLiteral("1"));
    EXPECT_TRUE(g_pSetting->m_bMinToTray);
    EXPECT_EQ(g_strAutoLoad, QStringLiteral("0"));
    EXPECT_FALSE(g_pSetting->m_bAutoLogin);
    EXPECT_EQ(g_pUserInfo->popupwindowstyle, 1);
    EXPECT_FALSE(g_pUserInfo->m_bAutoSave);
    EXPECT_EQ(kreg::autoStartCommand(QStringLiteral("KMXMaind")), QStringList{QCoreApplication::applicationFilePath()});
    // Program and argument are separate entries of the command.
    EXPECT_EQ(kreg::autoStartCommand(QStringLiteral("searcher")), (QStringList{g_strAppPath + "/LocatorLoader", "-autorun"}));
    EXPECT_TRUE(isAutoStart(QStringLiteral("KMXMaind")));
    EXPECT_TRUE(isAutoStart(QStringLiteral("searcher")));
    EXPECT_EQ(lastUpload(), (QList<QPair<QString, QString>>{{"tenantid", tenant}, {"popupwindowstyle", "1"}, {"autosaveproject", "0"}}));
    EXPECT_EQ(storedProfile().value(QStringLiteral("popupwindowstyle")).toInt(), 1);
    EXPECT_EQ(storedProfile().value(QStringLiteral("autosaveproject")).toInt(), 0);
    // The events follow the order of the clicks, with Apply last.
    EXPECT_EQ(shelltest::takeUsageEvents(), (QStringList{"setting_autoStart", "setting_loginAfterStart", "setting_exitstyle",
                                                         "setting_msgOutStyle", "setting_saveStyle", "setting_enableSearch",
                                                         "ApplySetting"}));

    // Back: exit directly, automatic login on, both entries removed.
    driver = [&](KMXSettingWidget *window) {
        // Two states saved by the first half, seen by a newly built window.
        EXPECT_TRUE(window->m_autoBox->isChecked());
        EXPECT_TRUE(window->m_minRaBtn->isChecked());
        QTest::mouseClick(window->m_autoBox, Qt::LeftButton);
        QTest::mouseClick(window->m_everyBox, Qt::LeftButton);
        QTest::mouseClick(window->m_exitRaBtn, Qt::LeftButton);
        QTest::mouseClick(window->m_closeSearch, Qt::LeftButton);
        EXPECT_TRUE(apply(window));
    };
    kshell::runSettingsWindow();
    EXPECT_EQ(ini(QStringLiteral("System/ExitStyle")), QStringLiteral("1"));
    EXPECT_EQ(ini(QStringLiteral("UserInfo/AotoLogin")), QStringLiteral("1"));
    EXPECT_EQ(ini(QStringLiteral("UserInfo/UserName")), QStringLiteral("abc"));
    EXPECT_FALSE(g_pSetting->m_bMinToTray);
    EXPECT_TRUE(g_pSetting->m_bAutoLogin);
    EXPECT_FALSE(isAutoStart(QStringLiteral("KMXMaind")));
    EXPECT_FALSE(isAutoStart(QStringLiteral("searcher")));
}

TEST_F(ShellSettingsUi, FailedUploadKeepsTheWindowOpenWithItsChangesAndApplyRetries)
{
    const struct {
        const char *name;
        Fault fault;
        // How many posts in a row the fault hits. With 0 no fault is scripted at all, and the
        // unknown tenantId makes the service refuse.
        int times;
        QString tenantId;
        bool taken;
    } rows[] = {
        {"500", Fault::Http500, 1, QString(), false},
        {"HTML page", Fault::Html, 1, QString(), false},
        {"connection closed", Fault::CloseBeforeReply, 2, QString(), false},
        {"no reply before the time-out", Fault::Never, 1, QString(), false},
        {"refused by the service", Fault::Delay, 0, QStringLiteral("no-such-tenant"), false},
        {"empty 200", Fault::Empty, 1, QString(), true},
    };
    // 400 ms instead of the default 15000 lets the row without a reply end quickly. The time-out
    // is read for each request, so writing it here is enough.
    writeIni(kIni + "[Network]\nRequestTimeoutMs=400\n");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Boxes and count are kept by the fixture, so they are emptied to let the checks speak for
        // this row alone.
        boxes.clear();
        settingsRuns = 0;
        g_pSetting->m_bMinToTray = false;
        g_pUserInfo->m_strTenantId = row.tenantId.isEmpty() ? tenant : row.tenantId;
        if (row.times > 0)
            standin->scriptFault(QStringLiteral("api/ndb!KMXUserSetting.do"), row.fault, row.times);
        driver = [&](KMXSettingWidget *window) {
            QTest::mouseClick(window->m_minRaBtn, Qt::LeftButton);
            // The failure box opens and is closed inside this call, so boxes is already filled
            // when it returns.
            EXPECT_EQ(apply(window), row.taken);
            // Only the empty 200 comes here: an empty body is no JSON object, and
            // settingsUploadTaken then goes by the status.
            if (row.taken) {
                EXPECT_FALSE(window->isVisible());
                return;
            }
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(window->m_applyBtn->isEnabled());
            EXPECT_EQ(boxes, QList<QStringList>{(QStringList{"设置上传失败", "请检查网络连接后重试"})});
            // The local change stays; the second try reaches the service.
            EXPECT_EQ(ini(QStringLiteral("System/ExitStyle")), QStringLiteral("0"));
            EXPECT_TRUE(g_pSetting->m_bMinToTray);
            // Needed for the refused row, where the retry succeeds only with the real tenant. The
            // other rows have it already.
            g_pUserInfo->m_strTenantId = tenant;
            EXPECT_TRUE(apply(window));
            EXPECT_FALSE(window->isVisible());
            // Still the box of the first try; the successful retry shows none.
            EXPECT_EQ(boxes.size(), 1);
        };
        kshell::runSettingsWindow();
        EXPECT_EQ(settingsRuns, 1);
        // Puts ExitStyle back to 1. Otherwise the next row would find the 0 of this one and pass
        // its check without a write.
        writeIni(kIni + "[Network]\nRequestTimeoutMs=400\n");
    }
}

// The same window, when the service no longer takes the account's login.
class ExpiredLoginLeadsToLoginSettings : public ShellSettingsUi {
};

TEST_F(ExpiredLoginLeadsToLoginSettings, ARefusedUploadIsToldToTheCentreAndTheWindowShowsNoBoxOfItsOwn)
{
    ASSERT_TRUE(g_pNoticeBoard);
    // The refusal is remembered for the whole process, so it is cleared before the test and again
    // at its end.
    kglobal::clearRefusedCredential();
    QSignalSpy expired(g_pNoticeBoard, &NoticeBoard::sig_loginExpired);
    // The service answers the upload with 401, the one status that slot_postSave treats apart from
    // other failures.
    ASSERT_TRUE(standin->addReply(QJsonObject{{"path", "api/ndb!KMXUserSetting.do"}, {"method", "POST"}, {"status", 401},
                                              {"body", QJsonObject{{"error", "missing, unknown or revoked credential"}}}}));
    driver = [&](KMXSettingWidget *window) {
        QTest::mouseClick(window->m_minRaBtn, Qt::LeftButton);
        EXPECT_FALSE(apply(window));
        EXPECT_TRUE(boxes.isEmpty());
        // The window stays open after a 401, so the driver has to close it.
        window->close();
    };
    kshell::runSettingsWindow();
    EXPECT_TRUE(kglobal::credentialRefused());
    // Waited for, as the notice may take a turn of the event loop to arrive.
    EXPECT_TRUE(ktest::waitFor([&] { return expired.size() == 1; }));
    kglobal::clearRefusedCredential();
}

// 指标网 asks the account service for its login token: a failure says why and how to go on, once;
// a refused token is the expired login's, told to the centre, with no box of its own.
class ExpiredLoginLeadsToLoginIndexSite : public ShellSettingsUi {
};

TEST_F(ExpiredLoginLeadsToLoginIndexSite, EachFailureOfTheTokenRequestSaysWhyAndARefusalLeadsToTheLogin)
{
    ASSERT_TRUE(g_pNoticeBoard);
    // Takes a free port and gives it up again when the lambda returns, which leaves an address
    // where nobody listens.
    const QString away = [] {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        return QStringLiteral("http://127.0.0.1:%1/account/logintoken/").arg(closed.serverPort());
    }();
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString said; // empty: no box, the centre hears of the expired login
    };
    // The second line of the box, the same for each failure that shows one.
    const QString then = QStringLiteral("请检查网络连接后，再点击“指标网”重试");
    const Case cases[] = {
        {"the service answers 500", [&] { standin->scriptFault(QStringLiteral("account/logintoken"), Fault::Http500, 1, 0, KWsService::Account); },
         QStringLiteral("指标网暂时无法打开：服务出错（状态 500）")},
        {"an empty token", [&] { standin->scriptFault(QStringLiteral("account/logintoken"), Fault::Empty, 1, 0, KWsService::Account); },
         QStringLiteral("指标网暂时无法打开：服务没有给出指标网的登录凭据")},
        {"the service away", [&] { g_strgetLoginToken = away; }, QStringLiteral("指标网暂时无法打开：无法连接服务")},
        {"the account's token refused", [&] { g_pUserInfo->m_strAccessToken = QStringLiteral("revoked-token"); }, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the case that points the request at the dead address.
        g_strgetLoginToken = standin->loginTokenUrl();
        // Every case starts with a token the service does not accept. In the first three the
        // scripted answer or the dead address decides before that matters, and so they expect a
        // box and no expired login.
        g_pUserInfo->m_strAccessToken = QStringLiteral("revoked-token");
        kglobal::clearRefusedCredential();
        boxes.clear();
        c.arrange();
        QSignalSpy expired(g_pNoticeBoard, &NoticeBoard::sig_loginExpired);
        KMXProjAnalysisBaseWidget window(nullptr, true);
        window.slot_skillClicked();
        if (c.said.isEmpty()) {
            ASSERT_TRUE(ktest::waitFor([&] { return expired.size() == 1; }));
            EXPECT_TRUE(boxes.isEmpty());
        } else {
            ASSERT_TRUE(ktest::waitFor([&] { return !boxes.isEmpty(); }));
            EXPECT_EQ(boxes, (QList<QStringList>{{c.said, then}}));
            // A box and the expired login exclude each other: the user is told once.
            EXPECT_TRUE(expired.isEmpty());
        }
        // None of the failures may open a page.
        EXPECT_TRUE(catcher.urls.isEmpty());
    }
    kglobal::clearRefusedCredential();
    g_pUserInfo->m_strAccessToken.clear();
}

TEST_F(ShellSettingsUi, FormValuesReachTheServiceAsTyped)
{
    // Each character could be lost on the way: "&" and "=" divide fields, "+" turns into a blank,
    // and "%41" would arrive as "A".
    g_pUserInfo->m_strTenantId = QStringLiteral("a&b+c%d=e %41");
    // The outcome is ignored, since no account has this tenant. Only the recorded form counts.
    driver = [&](KMXSettingWidget *window) { apply(window); };
    kshell::runSettingsWindow();
    const QList<QPair<QString, QString>> form = lastUpload();
    ASSERT_EQ(form.size(), 3);
    EXPECT_EQ(form.at(0), (QPair<QString, QString>{"tenantid", "a&b+c%d=e %41"}));
    // The blank becomes %20 and not "+", then "&" becomes %26, "+" %2B and "%" %25.
    EXPECT_EQ(kshell::formBody({{"k y", "a&b+c%d"}}), QByteArray("k%20y=a%26b%2Bc%25d"));
}

// Closes the window with its post still unanswered, the case for which the destructor cuts off the
// reply before deleting the network manager.
TEST_F(ShellSettingsUi, ClosingWhileTheUploadRunsEndsTheRunAndDeletesTheWindow)
{
    standin->scriptFault(QStringLiteral("api/ndb!KMXUserSetting.do"), Fault::Never, 1);
    // Turns null when the window is deleted, which the test asks about after the run.
    QPointer<KMXSettingWidget> seen;
    driver = [&](KMXSettingWidget *window) {
        seen = window;
        // Clicked directly, because apply() would wait for an outcome that does not come.
        QTest::mouseClick(window->m_applyBtn, Qt::LeftButton);
        EXPECT_TRUE(window->isUploading());
        EXPECT_FALSE(window->m_applyBtn->isEnabled());
        QTest::mouseClick(window->m_closeBtn, Qt::LeftButton);
        EXPECT_FALSE(window->isVisible());
    };
    kshell::runSettingsWindow();
    EXPECT_TRUE(seen.isNull());
    // Ending the request must not reach slot_postSave, which would show a failure box for a window
    // that is going away.
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(shelltest::takeUsageEvents(), (QStringList{"ApplySetting", "CloseSetting"}));
}

// For a person: `ctest -R ShellSettingsScreens` runs it on a display of its own and leaves
// settings.png in build/screens/ShellSettingsScreens: the main window logged out, with its pages,
// the menu dropped, and the settings window beside it.
TEST(ShellSettingsScreens, MenuAndSettingsWindowForAPerson)
{
    shelltest::init();
    const QString shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    // Checked before the folder is emptied, so a skipped run leaves earlier pictures in place.
    if (shots.isEmpty() || QGuiApplication::platformName() == "offscreen")
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    // Cleared first, so an old picture cannot pass for one of this run.
    QDir(shots).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(shots));
    KMXMain main;
    main.move(0, 0);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, ktest::kEventWaitMs));
    QTest::mouseClick(main.m_setButton, Qt::LeftButton);
    // Shown directly and not as a modal run, so that the menu and this window are on screen
    // together.
    KMXSettingWidget settings;
    // Puts the window in the lower right corner of a 1280 x 900 area, at 790 and 473.
    settings.move(1280 - settings.width(), 900 - settings.height());
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings, ktest::kEventWaitMs));
    QCoreApplication::processEvents();
    // repaint draws at once and does not wait for the event loop, so both windows are drawn when
    // the screen is taken.
    main.repaint();
    settings.repaint();
    // Window 0 stands for the whole screen, so one picture holds everything shown.
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + QStringLiteral("/settings.png")));
}

} // namespace settings_test

#include "settings_test.moc"

// The login window's own behaviour: the check boxes, where Return logs in, what each login
// answer does to the window, the configuration file and the keyring, and the proxy page against
// a loopback listener. The login request itself belongs to the action service.
#include "shelltestsupport.h"
#include "ktestsupport.h"

#include "kmxmain.h"
#include "kmxuserloadwidget.h"
#include "kpasswordstore.h"
#include "kshellservices.h"
#include "widgets/kmxiconlineedit.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kwebservicestandin.h"
#include "noticeboard.h"
#include "service/kservicesettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxuserloadwidget_test {

namespace {

// Drives real login windows while two hooks stand in for the login service: the start hook records
// the name and password and returns true, the stop hook counts. No answer arrives by itself, so a
// test that needs one calls onLoginStatus in the service's place and then looks at the window, the
// ini file and the password store. A window takes its first state from program-wide globals, so
// these are set before it is constructed. The last test uses neither fixture nor hooks and gets
// its answers from a local web service.
struct LoginWindowTest : ::testing::Test {
    QList<QPair<QString, QString>> requests;
    int stopped = 0;
    // Registered by address as the program's store, so TearDown has to take it out again before
    // the fixture is destroyed.
    KMemoryPasswordStore memory;

    void SetUp() override
    {
        shelltest::init();
        shelltest::writeConfig("");
        // The remembered choices are the strings "0" and "1", not booleans; with "0" a new window
        // starts with its box unticked.
        g_strAutoLoad = QStringLiteral("0");
        g_strRememberPass = QStringLiteral("0");
        g_strProxyType.clear();
        g_pUserInfo->m_strUserName.clear();
        g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
        KPasswordStore::setInstance(&memory);
        // Returning true reports the login as started: the window goes to its waiting page and
        // stays there until onLoginStatus is called. Both lambdas capture the fixture, so they
        // must not outlive it.
        kshell::setLoginHooks(
            [this](ILoginActionObserver *, const QString &user, const QString &password) {
                requests.append({user, password});
                return true;
            },
            [this](ILoginActionObserver *) { ++stopped; });
    }
    void TearDown() override
    {
        kshell::setLoginHooks({}, {});
        KPasswordStore::setInstance(nullptr);
        // The application proxy is one setting for the whole process, and confirming the proxy
        // page changes it; without this reset it would reach the tests that follow.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }
};

// Enters text as a user would, between gaining and losing focus. The events go straight to the
// field, so neither an active window nor real keyboard focus is needed, and sendEvent returns only
// after the field has handled them.
void type(KMXIconLineEdit *field, const QString &text)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(field, &in);
    field->setText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(field, &out);
}

// Hidden windows count too, and so do those left by an earlier test, which is why a test whose
// login makes a main window deletes it.
int mainWindows()
{
    int n = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        n += qobject_cast<KMXMain *>(widget) ? 1 : 0;
    return n;
}

// The main windows a login made; their menus are top-level widgets too, so collect first.
void deleteMainWindows()
{
    QList<KMXMain *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<KMXMain *>(widget))
            windows << window;
    // The widget list is a snapshot: deleting a window while walking it would also delete its
    // menus, and the loop would then cast pointers to objects already gone.
    qDeleteAll(windows);
}

} // namespace

TEST_F(LoginWindowTest, ShellLoginUiCheckBoxesAreCoupledOneWay)
{
    KMXUserLoadWidget login;
    // Drops the events recorded so far, so that the list taken at the end holds only what the box
    // changes below produced.
    shelltest::takeUsageEvents();
    ASSERT_FALSE(login.m_autoLoadCBox->isChecked());
    ASSERT_FALSE(login.m_rememberPass->isChecked());
    login.m_autoLoadCBox->setChecked(true);
    EXPECT_TRUE(login.m_rememberPass->isChecked());
    // Automatic login cannot stay on without the remembered password, so clearing this box clears
    // the other; ticking it again does not bring automatic login back.
    login.m_rememberPass->setChecked(false);
    EXPECT_FALSE(login.m_autoLoadCBox->isChecked());
    login.m_rememberPass->setChecked(true);
    EXPECT_FALSE(login.m_autoLoadCBox->isChecked());
    login.m_autoLoadCBox->setChecked(true);
    login.m_autoLoadCBox->setChecked(false);
    EXPECT_TRUE(login.m_rememberPass->isChecked());
    const QStringList events = shelltest::takeUsageEvents();
    EXPECT_TRUE(events.contains(QStringLiteral("Login_autoLogin")));
    EXPECT_TRUE(events.contains(QStringLiteral("Login_rememberPassword")));
}

TEST_F(LoginWindowTest, ShellLoginUiReturnLogsInFromThePasswordFieldOnly)
{
    KMXUserLoadWidget login;
    login.show();
    type(login.m_userNameEdit, QStringLiteral("demo"));
    type(login.m_passwordEdit, QStringLiteral("demo-pass-1"));
    EXPECT_TRUE(login.m_passwordEdit->inputMethodHints() & Qt::ImhHiddenText);
    // Return in the name field must not start a login, even with both fields filled.
    QTest::keyClick(login.m_userNameEdit, Qt::Key_Return);
    EXPECT_TRUE(requests.isEmpty());
    // Key_Enter is the keypad's key and Key_Return the main one. Both have to log in; the test
    // against the web service presses the other.
    QTest::keyClick(login.m_passwordEdit, Qt::Key_Enter);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0), qMakePair(QStringLiteral("demo"), QStringLiteral("demo-pass-1")));
    // Page 0 is the form and page 1 the waiting page.
    EXPECT_EQ(login.loginPage(), 1);
    EXPECT_TRUE(login.isWaitingForLogin());
    // The name is already in the global while the login is still waiting, before any answer has
    // come.
    EXPECT_EQ(g_pUserInfo->m_strUserName, QStringLiteral("demo"));
}

TEST_F(LoginWindowTest, ShellLoginUiFailuresReturnToTheFormWithTheirText)
{
    struct Case {
        int status;
        int error;
        const char *text;
    };
    // Only status 2 with error 2 blames the name or password; the other pairs give the network
    // text. Status 1 alone is no success: with error 3 it fails, and only with error 0 does it log
    // in.
    const Case cases[] = {
        {2, 2, "用户名或密码输入错误，请重试"},
        {2, 1, "当前网络连接中断，请确定网络连接后再次登陆"},
        {2, 7, "当前网络连接中断，请确定网络连接后再次登陆"},
        {1, 3, "当前网络连接中断，请确定网络连接后再次登陆"},
    };
    for (const Case &c : cases) {
        // A new window for each case, so a message left by the case before cannot satisfy the
        // check.
        KMXUserLoadWidget login;
        login.show();
        login.slot_loadClicked();
        ASSERT_EQ(login.loginPage(), 1);
        login.onLoginStatus(c.status, c.error);
        EXPECT_EQ(login.loginPage(), 0) << c.error;
        EXPECT_EQ(login.messageText(), QString::fromUtf8(c.text)) << c.error;
        EXPECT_FALSE(login.isWaitingForLogin());
        EXPECT_TRUE(login.isVisible());
    }
    EXPECT_EQ(mainWindows(), 0);
}

TEST_F(LoginWindowTest, ShellLoginUiSuccessStoresTheAccountWithoutThePassword)
{
    // Starts with a password entry in the file, so that its absence later proves the login removed
    // it and not merely that none was written.
    shelltest::writeConfig("[UserInfo]\nUserPassword=old-cipher\n");
    {
        KMXUserLoadWidget login;
        login.show();
        type(login.m_userNameEdit, QStringLiteral("demo"));
        type(login.m_passwordEdit, QStringLiteral("demo-pass-1"));
        login.slot_loadClicked();
        login.onLoginStatus(1, 0);
        EXPECT_FALSE(login.isVisible());
    }
    QSettings ini(g_strConfigFileName, QSettings::IniFormat);
    EXPECT_EQ(ini.value("UserInfo/AotoLogin").toString(), QStringLiteral("0"));
    EXPECT_EQ(ini.value("UserInfo/RememberPassword").toString(), QStringLiteral("0"));
    EXPECT_FALSE(ini.contains("UserInfo/UserPassword"));
    // The name is stored encrypted; aesEncrypt with false as its second argument turns it back
    // into plain text.
    EXPECT_EQ(aesEncrypt(ini.value("UserInfo/UserName").toString(), false), QStringLiteral("demo"));
    EXPECT_TRUE(memory.entries.isEmpty());
    // This main window is left alive on purpose: the second login below needs one to exist.
    EXPECT_EQ(mainWindows(), 1);

    // A second success while a main window exists makes none; with remember on the keyring keeps it.
    QSignalSpy show(g_pNoticeBoard, &NoticeBoard::sig_girManShow);
    KMXUserLoadWidget again;
    again.show();
    type(again.m_userNameEdit, QStringLiteral("demo"));
    type(again.m_passwordEdit, QStringLiteral("demo-pass-1"));
    again.m_rememberPass->setChecked(true);
    again.slot_loadClicked();
    again.onLoginStatus(1, 0);
    EXPECT_EQ(mainWindows(), 1);
    // Instead of making a second window, the login emits this signal exactly once.
    EXPECT_EQ(show.size(), 1);
    // The store's key is the plain user name, which is how the next window finds the password
    // again.
    EXPECT_EQ(memory.entries.value(QStringLiteral("demo")), QStringLiteral("demo-pass-1"));
    QSettings after(g_strConfigFileName, QSettings::IniFormat);
    EXPECT_EQ(after.value("UserInfo/RememberPassword").toString(), QStringLiteral("1"));
    EXPECT_FALSE(after.contains("UserInfo/UserPassword"));
    deleteMainWindows();

    // The next window fills the remembered account.
    g_strRememberPass = QStringLiteral("1");
    g_pUserInfo->m_strUserName = QStringLiteral("demo");
    // The constructor takes the name from the global and looks up the password under it, in the
    // store the second login filled.
    KMXUserLoadWidget next;
    EXPECT_EQ(next.m_userNameEdit->text(), QStringLiteral("demo"));
    EXPECT_EQ(next.m_passwordEdit->text(), QStringLiteral("demo-pass-1"));
    EXPECT_EQ(next.m_passwordEdit->echoMode(), QLineEdit::Password);
    // The remembered values are what a login sends.
    next.slot_loadClicked();
    EXPECT_EQ(requests.last(), qMakePair(QStringLiteral("demo"), QStringLiteral("demo-pass-1")));
}

TEST_F(LoginWindowTest, ShellLoginUiWithoutAKeyringThePasswordIsNotRemembered)
{
    // Answers Unavailable to every call, as a system without a keyring would. It is declared
    // before the window and so outlives it.
    struct NoKeyring : KPasswordStore {
        Result store(const QString &, const QString &) override { return Result::Unavailable; }
        Result read(const QString &, QString *) override { return Result::Unavailable; }
        Result remove(const QString &) override { return Result::Unavailable; }
    } none;
    KPasswordStore::setInstance(&none);
    // With a main window already there, the successful login makes no other, so nothing is left
    // over to delete.
    KMXMain existing;
    KMXUserLoadWidget login;
    login.show();
    type(login.m_userNameEdit, QStringLiteral("demo"));
    type(login.m_passwordEdit, QStringLiteral("demo-pass-1"));
    login.m_rememberPass->setChecked(true);
    login.slot_loadClicked();
    login.onLoginStatus(1, 0);
    // The login itself succeeds; only the saving fails, and the window says so.
    EXPECT_EQ(login.messageText(), QStringLiteral("系统钥匙串不可用，密码未保存"));
    QSettings ini(g_strConfigFileName, QSettings::IniFormat);
    // The password must not fall back to the configuration file when the keyring refuses it.
    EXPECT_FALSE(ini.contains("UserInfo/UserPassword"));
}

TEST_F(LoginWindowTest, ShellLoginUiAWindowClosedDuringItsLoginUnregisters)
{
    auto login = std::make_unique<KMXUserLoadWidget>();
    login->slot_loadClicked();
    ASSERT_TRUE(login->isWaitingForLogin());
    // Destroys the window while its login is still waiting. It has to unregister as observer
    // exactly once, or the service would be left with a pointer to a window that is gone.
    login.reset();
    EXPECT_EQ(stopped, 1);
}

TEST_F(LoginWindowTest, ShellLoginUiProxyPageAgainstALoopbackListener)
{
    QTcpServer proxy;
    // No port is given, so the system picks a free one; the proxy globals below are filled from
    // it. The listener never sends a byte, so an accepted connection is enough for the test button
    // to report success.
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost));
    // Gives the program an account name, without which the empty proxy account fields below would
    // prove nothing.
    g_pUserInfo->m_strUserName = QStringLiteral("demo");
    g_strProxyType = QStringLiteral("1");
    g_strProxyPlace = QStringLiteral("127.0.0.1");
    g_strProxyPort = QString::number(proxy.serverPort());
    KMXUserLoadWidget login;
    login.show();
    // The account never becomes the proxy's account.
    EXPECT_TRUE(login.m_userNameLEdit->text().isEmpty());
    EXPECT_TRUE(login.m_passwordLEdit->text().isEmpty());
    EXPECT_EQ(login.proxyObject(), nullptr);
    // The stored type is the index in the combo box: "1" selects entry 1, and entry 0 is stored as
    // "0".
    EXPECT_EQ(login.m_agentTypeCBox->currentIndex(), 1);
    EXPECT_TRUE(login.m_testBtn->isEnabled());

    QTest::mouseClick(login.m_setBtnLogin, Qt::LeftButton);
    EXPECT_EQ(login.outerPage(), 1);
    QSignalSpy answered(g_pNoticeBoard, &NoticeBoard::sig_testProxyOk);
    QTest::mouseClick(login.m_testBtn, Qt::LeftButton);
    // The choice is locked while a test is running and released once its answer has come.
    EXPECT_FALSE(login.m_agentTypeCBox->isEnabled());
    // The wait counts only signals emitted after it begins, so the answer has to come through the
    // event loop and not during the click.
    ASSERT_TRUE(answered.wait(ktest::kEventWaitMs));
    EXPECT_EQ(login.m_agentWarningLabel->text(), QStringLiteral("成功连接到代理服务器"));
    EXPECT_TRUE(login.m_agentTypeCBox->isEnabled());

    // A port that is no number fails the test.
    login.m_portLEdit->setText(QStringLiteral("80x"));
    QTest::mouseClick(login.m_testBtn, Qt::LeftButton);
    // Despite its name the signal also announces a failed test; the label tells the two apart.
    // "80x" fails although it begins with digits, as the whole text has to be a number.
    ASSERT_TRUE(answered.wait(ktest::kEventWaitMs));
    EXPECT_EQ(login.m_agentWarningLabel->text(), QStringLiteral("无法连接到代理服务器"));

    // "不使用代理" confirmed: a direct line for the whole program, stored as type 0.
    login.m_agentTypeCBox->setCurrentIndex(0);
    // Entry 0 means no proxy, so there is no address to edit and nothing to test.
    EXPECT_FALSE(login.m_spaceLEdit->isEnabled());
    EXPECT_FALSE(login.m_testBtn->isEnabled());
    QTest::mouseClick(login.m_agentConfirmBtn, Qt::LeftButton);
    EXPECT_EQ(login.outerPage(), 0);
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    QSettings ini(g_strConfigFileName, QSettings::IniFormat);
    EXPECT_EQ(ini.value("Proxy/Type").toString(), QStringLiteral("0"));
    EXPECT_FALSE(ini.allKeys().join(',').contains(QStringLiteral("demo")));

    // The proxy page's close button closes the whole window.
    QTest::mouseClick(login.m_setBtnLogin, Qt::LeftButton);
    // Confirming had returned to the login page, so the proxy page was opened again first. Its
    // close button does not go back to that page.
    QTest::mouseClick(login.m_agentCloseBtn, Qt::LeftButton);
    EXPECT_FALSE(login.isVisible());
}

// The whole login through the action service against the stand-in.
TEST(ShellLoginUiAgainstTheStandin, DemoAccountWrongPasswordAndNoService)
{
    shelltest::init();
    shelltest::writeConfig("");
    KMemoryPasswordStore memory;
    KPasswordStore::setInstance(&memory);
    g_strAutoLoad = QStringLiteral("0");
    g_strRememberPass = QStringLiteral("0");
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
    auto standin = std::make_unique<KWebServiceStandin>();
    QString error;
    ASSERT_TRUE(standin->start(&error)) << qPrintable(error);
    g_strServerUrl = g_strZbUrl = standin->productUrl();
    g_strAccountServiceUrl = standin->accountUrl();
    g_strSSOBaseUrl = standin->signOnTokenUrl();
    g_strUserAuthorizedLocationURL = standin->locationUrl();
    g_strdelUserAuthorizedLocationURL = standin->locationRemovalUrl();
    g_strgetLoginToken = standin->loginTokenUrl();
    g_strClientKey = standin->clientKey();
    g_strClientSecret = standin->clientSecret();
    // The account service address is held in a second place besides the global, and both have to
    // be set.
    kce5settings::setAccountServiceUrl(standin->accountUrl());
    const KWebServiceStandin::Account demo = standin->demoAccount();

    // Runs one login from typing to answer and hands back the window, so the caller can check what
    // the answer did to it.
    auto attempt = [&](const QString &password) -> std::unique_ptr<KMXUserLoadWidget> {
        auto login = std::make_unique<KMXUserLoadWidget>();
        login->show();
        type(login->m_userNameEdit, demo.user);
        type(login->m_passwordEdit, password);
        QTest::keyClick(login->m_passwordEdit, Qt::Key_Return);
        EXPECT_EQ(login->loginPage(), 1);
        // The answer comes through the event loop, so this waits until the window stops waiting.
        // It is an EXPECT because a gtest ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(ktest::waitFor([&] { return !login->isWaitingForLogin(); }));
        return login;
    };

    auto wrong = attempt(QStringLiteral("not-the-password"));
    EXPECT_EQ(wrong->loginPage(), 0);
    EXPECT_EQ(wrong->messageText(), QStringLiteral("用户名或密码输入错误，请重试"));
    EXPECT_EQ(mainWindows(), 0);

    auto good = attempt(demo.password);
    EXPECT_FALSE(good->isVisible());
    EXPECT_EQ(mainWindows(), 1);
    EXPECT_TRUE(isLoginSuccess());
    QSettings ini(g_strConfigFileName, QSettings::IniFormat);
    EXPECT_EQ(ini.value("UserInfo/RememberPassword").toString(), QStringLiteral("0"));
    EXPECT_FALSE(ini.contains("UserInfo/UserPassword"));
    // Removed before the next attempt so that no main window outlives the test.
    deleteMainWindows();

    standin->stop();
    // The password is the right one, so this failure can come only from the stopped service.
    auto down = attempt(demo.password);
    EXPECT_EQ(down->loginPage(), 0);
    EXPECT_EQ(down->messageText(), QStringLiteral("当前网络连接中断，请确定网络连接后再次登陆"));
    // The store is a local object, while the registered pointer outlives the test.
    KPasswordStore::setInstance(nullptr);
}

} // namespace kmxuserloadwidget_test

// Closing the main window ends the program: the program's own start (kshell::runMain, what
// KMXMain's main runs) in a process of its own, logged in at the stand-in by a user at its login
// window, then closed with the window's close button. A second start afterwards is a start of its
// own, with its login window, not a hand-over to a process left behind.
#include "shellprogramrun.h"
#include "shelltestsupport.h"

#include "kadwindow.h"
#include "kmxaccountdialogs.h"
#include "kmxmain.h"
#include "kmxstartup.h"
#include "kmxuserloadwidget.h"
#include "kshellwindows.h"
#include "widgets/kmxiconlineedit.h"

#include "kwebservicestandin.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>


// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace mainwindowclose_test {

namespace {

using shelltest::say;
using shelltest::typeInto;
using shelltest::visibleTopLevel;

// What the user does, step by step, as the windows come up.
void driveTheProgram()
{
    const QString role = qEnvironmentVariable("KMX_CLOSE_E2E");
    kshell::setModalAnswerer([](QWidget *w) {
        say(QStringLiteral("modal %1").arg(QLatin1String(w->metaObject()->className())));
        return 0;
    });
    auto *watch = new QTimer(qApp);
    auto step = std::make_shared<int>(0);
    QObject::connect(watch, &QTimer::timeout, qApp, [role, step, watch] {
        if (*step == 0) {
            KMXUserLoadWidget *login = visibleTopLevel<KMXUserLoadWidget>();
            if (!login)
                return;
            say(QStringLiteral("login shown"));
            *step = 1;
            if (role == QLatin1String("second")) {
                QTest::mouseClick(login->m_closeButton, Qt::LeftButton);
                watch->stop();
                return;
            }
            const QStringList account = qEnvironmentVariable("KMX_CLOSE_E2E_ACCOUNT").split(QLatin1Char('\n'));
            typeInto(login->m_userNameEdit, account.value(0));
            typeInto(login->m_passwordEdit, account.value(1));
            QTest::mouseClick(login->m_loadBtn, Qt::LeftButton);
            return;
        }
        if (*step == 1) {
            KMXMain *window = visibleTopLevel<KMXMain>();
            if (!window)
                return;
            say(QStringLiteral("main shown"));
            if (role != QLatin1String("logout")) {
                watch->stop();
                QTest::mouseClick(window->m_closeButton, Qt::LeftButton);
                say(QStringLiteral("closed"));
                return;
            }
            // 退出登录 in the account pop-up under the user's name.
            auto *popup = qobject_cast<KMXUserInfoDialog *>(window->accountPopup());
            if (!popup) {
                say(QStringLiteral("no account pop-up"));
                watch->stop();
                return;
            }
            *step = 2;
            popup->show();
            QTest::mouseClick(popup->quitButton(), Qt::LeftButton);
            say(QStringLiteral("logged out"));
            return;
        }
        // After the log-out: the login window again, the main window gone from the screen.
        KMXUserLoadWidget *login = visibleTopLevel<KMXUserLoadWidget>();
        if (!login || visibleTopLevel<KMXMain>())
            return;
        say(QStringLiteral("login shown again"));
        watch->stop();
        QTest::mouseClick(login->m_closeButton, Qt::LeftButton);
        QStringList shown;
        // The advertisement closes itself after its few seconds; it is no window to come back to.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<KAdWindow *>(w))
                shown << QLatin1String(w->metaObject()->className());
        say(QStringLiteral("shown after closing: ") + shown.join(QLatin1Char(',')));
        say(QStringLiteral("closed"));
    });
    watch->start(20);
}

} // namespace

// The started program (only with KMX_CLOSE_E2E set).
TEST(ShellMainWindowCloseChild, RunsTheProgram)
{
    if (qEnvironmentVariableIsEmpty("KMX_CLOSE_E2E"))
        GTEST_SKIP() << "started by ShellMainWindowCloseEndsTheProgram";
    shelltest::startWithTheNextApplication<&driveTheProgram>();
    static char arg0[] = "KMXMain";
    static char *argv[] = {arg0, nullptr};
    const int code = kshell::runMain(1, argv);
    say(QStringLiteral("exit %1").arg(code));
}

namespace {

struct ProgramRun {
    QStringList lines;
    bool ended = false;
    int exitCode = -1;
};

ProgramRun startTheProgram(const QTemporaryDir &dir, const QString &role, const KWebServiceStandin::Account &account)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No keyring here: nothing is remembered.
    shelltest::usePrivateFolders(env, dir.path(), dir.filePath(QStringLiteral("config.ini")), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KMX_CLOSE_E2E"), role);
    env.insert(QStringLiteral("KMX_CLOSE_E2E_ACCOUNT"), account.user + QLatin1Char('\n') + account.password);
    const shelltest::ChildRun child = shelltest::runChildTests(env, QStringLiteral("ShellMainWindowCloseChild.*"), 60000, 50);
    ProgramRun run;
    run.ended = child.ended;
    run.exitCode = child.exitCode;
    run.lines = child.lines();
    return run;
}

} // namespace

TEST(ShellMainWindowCloseEndsTheProgram, AfterALoginTheCloseButtonEndsTheProcessAndTheNextStartShowsItsLogin)
{
    shelltest::init();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(shelltest::startStandin(standin, dir.filePath(QStringLiteral("config.ini"))));

    const ProgramRun first = startTheProgram(dir, QStringLiteral("first"), standin.demoAccount());
    const QString log = first.lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(first.lines.contains(QStringLiteral("main shown"))) << qPrintable(log);
    ASSERT_TRUE(first.lines.contains(QStringLiteral("closed"))) << qPrintable(log);
    ASSERT_TRUE(first.ended) << qPrintable(log);
    EXPECT_TRUE(first.lines.contains(QStringLiteral("exit 0"))) << qPrintable(log);
    // The close came first, then the program's own end.
    EXPECT_LT(first.lines.indexOf(QStringLiteral("closed")), first.lines.indexOf(QStringLiteral("exit 0"))) << qPrintable(log);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_FALSE(standin.requests(QStringLiteral("login!clientLogin.do")).isEmpty());

    const ProgramRun second = startTheProgram(dir, QStringLiteral("second"), standin.demoAccount());
    const QString log2 = second.lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(second.lines.contains(QStringLiteral("login shown"))) << qPrintable(log2);
    EXPECT_TRUE(second.ended) << qPrintable(log2);
    EXPECT_TRUE(second.lines.contains(QStringLiteral("exit 0"))) << qPrintable(log2);
}

// 退出登录 hides the main window and shows the login window; closing that login window is
// closing the last window: the program ends, as after the main window's own close.
TEST(ShellLogoutThenClose, ClosingTheLoginWindowAfterALogoutEndsTheProgram)
{
    shelltest::init();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(shelltest::startStandin(standin, dir.filePath(QStringLiteral("config.ini"))));
    // The firm's account, as the user who saw it logged in.
    KWebServiceStandin::Account firm;
    for (const KWebServiceStandin::Account &a : standin.accounts())
        if (a.user == QLatin1String("firm"))
            firm = a;
    ASSERT_EQ(firm.password, QStringLiteral("firm-pass-2"));

    const ProgramRun run = startTheProgram(dir, QStringLiteral("logout"), firm);
    const QString log = run.lines.join(QLatin1Char('\n'));
    ASSERT_TRUE(run.lines.contains(QStringLiteral("main shown"))) << qPrintable(log);
    ASSERT_TRUE(run.lines.contains(QStringLiteral("logged out"))) << qPrintable(log);
    ASSERT_TRUE(run.lines.contains(QStringLiteral("login shown again"))) << qPrintable(log);
    // Nothing is left on the screen, and the process is gone with exit code 0.
    EXPECT_TRUE(run.lines.contains(QStringLiteral("shown after closing: "))) << qPrintable(log);
    EXPECT_TRUE(run.ended) << qPrintable(log);
    EXPECT_TRUE(run.lines.contains(QStringLiteral("exit 0"))) << qPrintable(log);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(standin.requests(QStringLiteral("login!clientLogin.do")).size(), 1);
}

} // namespace mainwindowclose_test

// The avatar in the main window's title: the login stores the account's picture where the title
// reads it, and after logging out and in as another account the title shows that account.
#include "shellprogramrun.h"
#include "ktestsupport.h"
#include "shelltestsupport.h"

#include "kmxaccountdialogs.h"
#include "kmxmain.h"
#include "kmxuserloadwidget.h"
#include "kpasswordstore.h"
#include "kshellwindows.h"
#include "readconfigfile.h"
#include "widgets/kmxiconlineedit.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kwebservicestandin.h"
#include "service/kservicesettings.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace avatar_test {

namespace {

// Answers false when the time runs out and fails nothing itself, so callers wrap it in
// ASSERT_TRUE.
bool spinUntil(const std::function<bool()> &done, int ms = ktest::kEventWaitMs) { return ktest::waitFor(done, ms); }

using shelltest::typeInto;
using shelltest::visibleTopLevel;

// Plays the user: fills both fields and clicks the login button. It returns without waiting for
// the outcome, so the caller has to poll for it.
void logIn(KMXUserLoadWidget *login, const KWebServiceStandin::Account &account)
{
    // The braced list needs both pairs to have one type, so the two edits must stay the same
    // widget class.
    for (auto [edit, text] : {std::pair{login->m_userNameEdit, account.user}, std::pair{login->m_passwordEdit, account.password}}) {
        typeInto(edit, text);
    }
    QTest::mouseClick(login->m_loadBtn, Qt::LeftButton);
}

// The colour drawn at the centre of the title's avatar, as the screen shows it.
quint32 drawnAvatarColour(KMXMain *window)
{
    const QImage shot = window->m_circleFrame->grab().toImage();
    // The mask drops the alpha byte, so an opaque 0xFF336699 compares as 0x336699.
    return shot.pixel(shot.width() / 2, shot.height() / 2) & 0xFFFFFF;
}

// An empty string means no pop-up and the bracketed text a widget of another class; either one
// makes the caller's comparison with the user name fail readably.
QString popupName(KMXMain *window)
{
    QWidget *popup = window->accountPopup();
    if (!popup)
        return QString();
    popup->show();
    auto *account = qobject_cast<KMXUserInfoDialog *>(popup);
    return account ? account->userNameLabel()->text() : QStringLiteral("(not the account pop-up)");
}

} // namespace

TEST(ShellAvatarAfterLogin, TheTitleShowsThePictureAndNameOfTheAccountLoggedIn)
{
    shelltest::init();
    shelltest::writeConfig("");
    // Made (and read) once per process; the addresses below come after it.
    ReadConfigFile::getInstance();
    // The store is a local, so the instance is set back to null at the end of the test.
    KMemoryPasswordStore memory;
    KPasswordStore::setInstance(&memory);
    kshell::setModalAnswerer([](QWidget *) { return 0; });
    g_strAutoLoad = QStringLiteral("0");
    g_strRememberPass = QStringLiteral("0");
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
    KWebServiceStandin standin;
    QString error;
    ASSERT_TRUE(standin.start(&error)) << qPrintable(error);
    g_strServerUrl = g_strZbUrl = standin.productUrl();
    g_strAccountServiceUrl = standin.accountUrl();
    g_strSSOBaseUrl = standin.signOnTokenUrl();
    g_strUserAuthorizedLocationURL = standin.locationUrl();
    g_strdelUserAuthorizedLocationURL = standin.locationRemovalUrl();
    g_strgetLoginToken = standin.loginTokenUrl();
    g_strClientKey = standin.clientKey();
    g_strClientSecret = standin.clientSecret();
    g_strCheckNetUrl = g_strServerUrl;
    kce5settings::setAccountServiceUrl(standin.accountUrl());
    kglobal::checkNetNow();
    // The one file the login writes and the title reads.
    EXPECT_EQ(kce5settings::userIconFile(), kglobal::userIconFile());
    // A picture left by an earlier run could otherwise pass for the one this login stores.
    QFile::remove(kglobal::userIconFile());

    const QList<KWebServiceStandin::Account> accounts = standin.accounts();
    ASSERT_GE(accounts.size(), 2);
    // With equal colours the second round would pass even if the first account's picture were
    // still drawn.
    ASSERT_NE(KWebServiceStandin::avatarColour(accounts.at(0).globalId), KWebServiceStandin::avatarColour(accounts.at(1).globalId));

    auto first = std::make_unique<KMXUserLoadWidget>();
    first->show();
    KMXMain *window = nullptr;
    for (const KWebServiceStandin::Account &account : {accounts.at(0), accounts.at(1)}) {
        SCOPED_TRACE(account.user.toStdString());
        // In the first round window is still null and the test's own login window is used;
        // afterwards the one that logging out brought up is looked for.
        KMXUserLoadWidget *login = window ? visibleTopLevel<KMXUserLoadWidget>() : first.get();
        ASSERT_TRUE(login);
        const quint32 wanted = KWebServiceStandin::avatarColour(account.globalId);
        logIn(login, account);
        // The null test must come first, as drawnAvatarColour dereferences window. The lambda
        // assigns window by reference, so after the wait it points at the main window now visible.
        ASSERT_TRUE(spinUntil([&] {
            window = visibleTopLevel<KMXMain>();
            return window && g_pUserInfo->isUserIconStored() && drawnAvatarColour(window) == wanted;
        })) << std::hex << (window ? drawnAvatarColour(window) : 0) << " wanted " << wanted << " login page " << login->loginPage()
            << " message " << login->messageText().toStdString() << " user " << login->m_userNameEdit->text().toStdString()
            << " logged in " << g_pUserInfo->m_bLoginSuccess << " stored " << g_pUserInfo->isUserIconStored() << [&] {
                   QString t;
                   for (const KWsRecordedRequest &r : standin.requests())
                       t += QStringLiteral("\n%1 %2 %3").arg(QString::fromLatin1(r.method), r.path).arg(r.status);
                   return t.toStdString();
               }();
        EXPECT_TRUE(window->m_circleFrame->styleSheet().contains(kglobal::userIconFile()));
        // The badge, never the logged-out link.
        EXPECT_TRUE(window->iconLabel->text().isEmpty());
        EXPECT_EQ(popupName(window), account.user) << g_pUserInfo->m_strUserName.toStdString();
        if (account.user != accounts.at(1).user) {
            // Logging out from the account pop-up brings the login window back.
            auto *quit = window->accountPopup()->findChild<QPushButton *>();
            ASSERT_TRUE(quit);
            EXPECT_EQ(quit->text(), QStringLiteral("退出登录"));
            QTest::mouseClick(quit, Qt::LeftButton);
            ASSERT_TRUE(spinUntil([] { return visibleTopLevel<KMXUserLoadWidget>() != nullptr; }));
        }
    }

    // All windows are collected before the first is deleted. If deleting one takes another with
    // it, its QPointer turns null and the later delete does nothing.
    QList<QPointer<QWidget>> made;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // The first login window belongs to the unique_ptr and is left out, or it would be deleted
        // twice.
        if (qobject_cast<KMXMain *>(w) || (qobject_cast<KMXUserLoadWidget *>(w) && w != first.get()))
            made << w;
    }
    for (const QPointer<QWidget> &w : made)
        delete w.data();
    first.reset();
    QFile::remove(kglobal::userIconFile());
    // The user information is global to the process, so the second account is cleared here for
    // whatever test runs next.
    g_pUserInfo->clear();
    kshell::setModalAnswerer({});
    KPasswordStore::setInstance(nullptr);
}

} // namespace avatar_test

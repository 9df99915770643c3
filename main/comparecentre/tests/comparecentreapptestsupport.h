#pragma once
// What the tests that run the main program's comparison road share: a private process
// (run-time, configuration and data folders inside the test), waiting for an event, the stand-in
// the program is pointed at and the demo account logged in.
#include "kmxcharttestsupport.h"
#include "ktestsupport.h"

#include "service/kactionservice.h"
#include "shell/readconfigfile.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kwebservicestandin.h"
#include "noticeboard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace centreapptest {

inline bool waitFor(const std::function<bool()> &done, int ms = ktest::kEventWaitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

inline QTemporaryDir &privateRoot()
{
    static QTemporaryDir dir;
    return dir;
}

inline void startApplication()
{
    const QString root = privateRoot().path();
    qputenv("XDG_RUNTIME_DIR", root.toUtf8());
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    qputenv("TMPDIR", root.toUtf8());
    qputenv("KMX_CONFIG_FILE", (root + QStringLiteral("/config.ini")).toUtf8());
    charttest::initApplication();
    qApp->setQuitOnLastWindowClosed(false);
    g_strAppPath = QStringLiteral(KMX_BIN);
    g_strLogPathFileName = root + QStringLiteral("/kmx.log");
    g_strConfigFileName = root + QStringLiteral("/config.ini");
    if (!g_pNoticeBoard)
        g_pNoticeBoard = new NoticeBoard;
}

// What of the stand-in the configuration names: its pages, network check and account service;
// with them the account's client; or everything the stand-in's --write-config writes.
enum class StandinConfig { Pages, PagesAndClient, Everything };

// The stand-in started and the configuration pointed at it, then read again: an earlier test of
// this process may have read the program's one object from another file.
inline void startStandin(KWebServiceStandin &standin, StandinConfig what)
{
    QString error;
    ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    {
        QSettings config(g_strConfigFileName, QSettings::IniFormat);
        config.setValue(QStringLiteral("Url/KQRSUrl"), standin.productUrl());
        config.setValue(QStringLiteral("Url/KMXUrl"), standin.productUrl());
        config.setValue(QStringLiteral("Url/NetCheckUrl"), standin.address());
        config.setValue(QStringLiteral("Account/ServiceUrl"), standin.accountUrl());
        if (what == StandinConfig::Everything) {
            config.setValue(QStringLiteral("Account/SSOUrl"), standin.signOnTokenUrl());
            config.setValue(QStringLiteral("Account/LoginTokenUrl"), standin.loginTokenUrl());
            config.setValue(QStringLiteral("Account/AuthorizedLocationUrl"), standin.locationUrl());
            config.setValue(QStringLiteral("Account/DelAuthorizedLocationUrl"), standin.locationRemovalUrl());
        }
        if (what != StandinConfig::Pages) {
            config.setValue(QStringLiteral("Account/ClientKey"), standin.clientKey());
            config.setValue(QStringLiteral("Account/ClientSecret"), standin.clientSecret());
        }
    }
    // The process-wide settings from the file just written.
    ReadConfigFile{};
    ASSERT_EQ(g_strServerUrl, standin.productUrl());
}

class LoginWait : public ILoginActionObserver {
public:
    void onLoginStatus(int nStatus, int) override { status = nStatus; }
    int status = 0;
};

// The stand-in's demo account logged in through the program's service.
inline void logInTheDemoAccount(const KWebServiceStandin &standin)
{
    LoginWait login;
    KActionService *service = KActionService::getInstance();
    service->addLoginObserver(&login);
    service->login(standin.demoAccount().user, standin.demoAccount().password);
    ASSERT_TRUE(waitFor([&] { return login.status != 0; }, ktest::kEventWaitMs));
    service->removeLoginObserver(&login);
    ASSERT_EQ(login.status, 1);
}

// The program's start-up against the stand-in's pages, as the centre's end-to-end tests begin:
// the application, the stand-in, the network check, the user's tenant and the categories, loaded
// only when the process has none yet, as the program does.
inline void startOnTheStandinsPages(KWebServiceStandin &standin)
{
    startApplication();
    ASSERT_NO_FATAL_FAILURE(startStandin(standin, StandinConfig::Pages));
    ASSERT_TRUE(kglobal::checkNetNow());
    g_pUserInfo->m_strTenantId = QStringLiteral("t-1");
    if (!g_mapProjCategoryLevel2.contains(QStringLiteral("101001")))
        KActionService::getInstance()->loadCategory();
    ASSERT_TRUE(waitFor([] { return g_mapProjCategoryLevel2.contains(QStringLiteral("101001")); }, ktest::kEventWaitMs));
}

} // namespace centreapptest

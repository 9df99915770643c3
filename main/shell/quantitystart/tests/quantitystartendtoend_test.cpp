// The whole start from the civil-works quantity program, in this test's own process: the notice,
// the background login against the stand-in with the demo account, the hidden main window, the
// real job opener with the extraction library of the build checking a generated package, and the
// flow window brought forward by the notice's button.
#include "kministeppedclock.h"
#include "quantitystart/kmxminiwindow.h"
#include "quantitystart/kquantitystart.h"
#include "ktestsupport.h"
#include "shelltestsupport.h"

#include "flows/civil/kmxcalconfirmframe.h"
#include "flows/civil/kmxcaluawidget.h"
#include "flows/kextractorbridge.h"
#include "flows/kopenprojfile.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kmxmain.h"
#include "kmxstartup.h"
#include "kwebservicestandin.h"
#include "pages/kflowwindows.h"
#include "readconfigfile.h"
#include "service/kservicesettings.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace quantitystartendtoend_test {

namespace {

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What the flow window's confirmation page shows: the project name and the floors in the check's
// order; empty until the page is filled.
QStringList pageOf(QWidget *flow)
{
    auto *window = qobject_cast<KMXCaluaWidget *>(flow);
    if (!window || window->currentPage() != 1 || !window->confirmFrame()->nameFrame())
        return {};
    KMXCalConfirmFrame *page = window->confirmFrame();
    QStringList lines{page->nameFrame()->valueText()};
    const KMXBuildingWidget::FloorMap floors = page->floors();
    for (int i = 0; i < floors.size(); ++i)
        lines << floors.value(i).value(0);
    return lines;
}

TEST(ShellQuantityStartEndToEnd, TheNoticeLogsInInTheBackgroundAndBringsTheCheckedProjectForward)
{
    shelltest::init();
    shelltest::takeUsageEvents();
    // The extraction library and its adapters are loaded from the build's program folder.
    g_strAppPath = QStringLiteral(KMX_BIN);
    QTemporaryDir logs;
    g_strLogPathFileName = logs.filePath(QStringLiteral("log.txt"));
    shelltest::writeConfig("");
    // Read first, as the program does, so the addresses below stay.
    ReadConfigFile::getInstance();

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
    kce5settings::setAccountServiceUrl(standin.accountUrl());
    const KWebServiceStandin::Account demo = standin.demoAccount();

    // startFromQuantityProgram registers the program's own civil-works window.
    QPointer<QWidget> flow;

    // The notice must not fade while the extraction runs; the test steps nothing.
    KMiniSteppedClock clock;
    const QString package = QStringLiteral(KMX_EXTRACTOR_FIXTURES "/project.KVQ9");
    ASSERT_TRUE(QFile::exists(package));
    const QStringList arguments{QStringLiteral("KMXMain"), QStringLiteral("KVQ"), QStringLiteral("tag7"), package,
                                demo.user, demo.password};

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QString failure;
    bool offScreen = false;
    bool centred = false;
    QStringList page;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (elapsed.elapsed() > 60000) {
            failure = QStringLiteral("timed out: flow %1, page \"%2\"").arg(flow ? "made" : "missing", page.join('|'));
            QCoreApplication::exit(99);
            return;
        }
        KMiniWindow *notice = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *n = qobject_cast<KMiniWindow *>(w))
                notice = n;
        if (!flow) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->windowTitle() == kflows::civilFlowTitle() && w->isVisible())
                    flow = w;
        }
        if (!flow || !notice)
            return;
        // The flow window fills its confirmation page from the check data.
        page = pageOf(flow);
        if (!centred) {
            if (g_mapFloorFromExtractor.isEmpty() || page.isEmpty())
                return;
            offScreen = flow->pos() == QPoint(area.width(), area.height()) && notice->isVisible();
            const KMXMain *main = WorkOfKVQKRB::getInstance()->m_pMainWindow;
            if (!main || main->isVisible())
                failure = QStringLiteral("the main window is missing or shown");
            QTest::mouseClick(notice->m_calcButton, Qt::LeftButton);
            centred = flow->pos() == QPoint((area.width() - flow->width()) / 2, (area.height() - flow->height()) / 2)
                      && flow->isVisible() && !notice->isVisible();
            QCoreApplication::quit();
        }
    });
    driver.start(50);

    QApplication &app = *static_cast<QApplication *>(QCoreApplication::instance());
    const int result = kshell::startFromQuantityProgram(app, arguments);
    driver.stop();

    if (result != 0) {
        // What the run did, for the reader of a failure.
        QStringList paths;
        for (const KWsRecordedRequest &r : standin.requests())
            paths << QString::number(r.status) + QLatin1Char(' ') + r.path;
        ADD_FAILURE() << "requests: " << qPrintable(paths.join(QStringLiteral(", "))) << "\nlog:\n"
                      << qPrintable(readAll(g_strLogPathFileName));
    }
    EXPECT_EQ(result, 0) << qPrintable(failure);
    EXPECT_TRUE(failure.isEmpty()) << qPrintable(failure);
    EXPECT_TRUE(offScreen);
    EXPECT_TRUE(centred);
    EXPECT_TRUE(g_pUserInfo->m_bLoginSuccess);
    EXPECT_EQ(standin.requests(QStringLiteral("oauth/token"), KWsService::Account).size(), 1);
    // The page shows the package's check: its name and its floors, in the check's order.
    EXPECT_TRUE(qobject_cast<KMXCaluaWidget *>(flow.data())) << (flow ? flow->metaObject()->className() : "none");
    ASSERT_EQ(g_mapFloorFromExtractor.size(), 1);
    const KFloorFromExtractor *check = g_mapFloorFromExtractor.values().value(0);
    QStringList expected{check->m_strProjName};
    for (const KFloorRecord &floor : check->m_lstFloors)
        expected << floor.m_strName;
    EXPECT_FALSE(check->m_strProjName.isEmpty());
    EXPECT_GE(expected.size(), 2);
    EXPECT_EQ(page, expected);
    EXPECT_EQ(g_pFromOtherAppArg->m_strAppType, QStringLiteral("KVQ"));
    EXPECT_EQ(g_pFromOtherAppArg->m_strStartTag, QStringLiteral("tag7"));
    const QStringList events = shelltest::takeUsageEvents();
    EXPECT_TRUE(events.contains(QStringLiteral("KVQ_tag7"))) << qPrintable(events.join(' '));
    EXPECT_TRUE(events.contains(QStringLiteral("ninimsg_calc")));

    // The password went to the login only.
    const QString log = readAll(g_strLogPathFileName);
    EXPECT_FALSE(log.contains(demo.password));
    EXPECT_FALSE(readAll(kglobal::usageLogFile()).contains(demo.password));
    for (const QString &line : standin.logLines())
        EXPECT_FALSE(line.contains(demo.password)) << qPrintable(line);
    EXPECT_FALSE(readAll(g_strConfigFileName).contains(demo.password));
    QDir folder(logs.path());
    for (const QString &name : folder.entryList(QDir::Files))
        EXPECT_FALSE(readAll(folder.filePath(name)).contains(demo.password)) << qPrintable(name);

    // The start-up tied the opener's clean-up to the application's end; later cases of this
    // process run the application's loop again.
    QObject::disconnect(qApp, &QCoreApplication::aboutToQuit, KOpenProjFile::instance(), nullptr);
    delete flow.data();
    // The job's thread waits for the flow's next step; end it before the process does.
    for (QThread *thread : g_mapThread.values()) {
        thread->quit();
        thread->wait(ktest::kEventWaitMs);
    }
}

} // namespace

} // namespace quantitystartendtoend_test

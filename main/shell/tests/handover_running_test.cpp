// A producing program's start reaching a running main window: the real program as the second
// instance, this test process as the running one, logged in against the stand-in, with the
// process-wide job opener.
#include "kshellservices.h"
#include "ktestsupport.h"
#include "kshellwindows.h"
#include "shelltestsupport.h"

#include "flows/kextractorbridge.h"
#include "flows/kopenprojfile.h"
#include "kmxmain.h"
#include "kwebservicestandin.h"
#include "noticeboard.h"
#include "service/kactionbase.h"
#include "service/kservicesettings.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace handover_running_test {

namespace {

int runSecondInstance(const QStringList &arguments)
{
    QProcess process;
    process.setProgram(QStringLiteral(KMX_MAIN_PROGRAM));
    process.setArguments(arguments);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start();
    if (!process.waitForStarted(ktest::kEventWaitMs))
        return -1;
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning && timer.elapsed() < ktest::kEventWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForFinished(10); // no time bound: a step of the loop, which has its own
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(ktest::kEventWaitMs);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The demo account logged in against the stand-in, as the running window is.
struct LoginWait : ILoginActionObserver {
    int status = 0;
    void onLoginStatus(int nStatus, int) override { status = nStatus; }
};

bool spinUntil(const std::function<bool()> &done, int ms = ktest::kEventWaitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

TEST(ShellHandOverWhileRunning, ProducingProgramsStartsReachTheOpener)
{
    shelltest::init();
    ASSERT_FALSE(existProcess());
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
    g_strCheckNetUrl = g_strServerUrl;
    kglobal::checkNetNow();
    // No window may wait for an answer here.
    QStringList modals;
    kshell::setModalAnswerer([&modals](QWidget *w) {
        modals << w->metaObject()->className();
        return 0;
    });
    LoginWait login;
    ASSERT_TRUE(kshell::startLogin(&login, standin.demoAccount().user, standin.demoAccount().password));
    ASSERT_TRUE(spinUntil([&] { return login.status != 0; }));
    kshell::stopLogin(&login);
    ASSERT_EQ(login.status, 1);
    // The login loads the areas a pricing open needs.
    ASSERT_TRUE(spinUntil([] { return !g_mapProjCity.isEmpty(); }));

    // The process-wide opener the program makes at start.
    ASSERT_TRUE(kshell::createJobOpener(qApp, false));
    KOpenProjFile *opener = KOpenProjFile::instance();
    ASSERT_TRUE(opener);
    QSignalSpy pricingJobs(opener, &KOpenProjFile::sig_openKCE5FileOk);
    QSignalSpy civilJobs(opener, &KOpenProjFile::sig_openKVQFileOk);
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
    KMXMain window;
    window.show();

    QTemporaryDir dir;
    const QString pricing = dir.filePath(QStringLiteral("sample.KCE5"));
    const QString civil = dir.filePath(QStringLiteral("site.kvq10"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), pricing));
    {
        QFile file(civil);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PK");
    }
    auto accountChecks = [&] { return standin.requests(QStringLiteral("authorizing/authLocation"), KWsService::Account).size(); };

    int checks = accountChecks();
    ASSERT_EQ(runSecondInstance({QStringLiteral("KCE"), pricing, QStringLiteral("text one"), QStringLiteral("text two"),
                                 QStringLiteral("BuildArea:12.5|@|ProjType:A|#|B|@|StructType:S|@|KCECategory:C")}),
              0);
    const KFromOtherAppArgument &record = *g_pFromOtherAppArg;
    EXPECT_EQ(record.m_strAppType, QStringLiteral("KCE"));
    EXPECT_EQ(record.m_strFilePath, pricing);
    EXPECT_EQ(record.m_strExtra1, QStringLiteral("text one"));
    EXPECT_EQ(record.m_strExtra2, QStringLiteral("text two"));
    EXPECT_DOUBLE_EQ(record.m_dBuildArea, 12.5);
    EXPECT_EQ(record.m_strProjType, QStringLiteral("A"));
    EXPECT_EQ(record.m_strProjTypeLevel2, QStringLiteral("B"));
    EXPECT_EQ(record.m_strStructType, QStringLiteral("S"));
    EXPECT_EQ(record.m_strKCECategory, QStringLiteral("C"));
    // The account check of kind 0 goes to the service, then a pricing job opens for the file.
    ASSERT_TRUE(spinUntil([&] { return pricingJobs.count() == 1; }));
    EXPECT_EQ(accountChecks(), checks + 1);
    EXPECT_EQ(civilJobs.count(), 0);
    const QString pricingJob = pricingJobs.at(0).at(0).toString();
    EXPECT_EQ(g_mapCurKCE5FileNames.value(pricingJob), pricing);
    EXPECT_TRUE(g_mapThread.contains(pricingJob));

    checks = accountChecks();
    ASSERT_EQ(runSecondInstance({QStringLiteral("KVQ"), QStringLiteral("tag7"), civil, QStringLiteral("alice"), QStringLiteral("pw-secret-9")}), 0);
    EXPECT_EQ(record.m_strAppType, QStringLiteral("KVQ"));
    EXPECT_EQ(record.m_strStartTag, QStringLiteral("tag7"));
    EXPECT_EQ(record.m_strFilePath, civil);
    EXPECT_EQ(record.m_strUserName, QStringLiteral("alice"));
    EXPECT_EQ(record.m_strPassword, QStringLiteral("pw-secret-9"));
    // Kind 1: a civil-works job of the handed-over file.
    ASSERT_TRUE(spinUntil([&] { return civilJobs.count() == 1; }));
    EXPECT_EQ(accountChecks(), checks + 1);
    EXPECT_EQ(pricingJobs.count(), 1);
    const QString civilJob = civilJobs.at(0).at(0).toString();
    ASSERT_TRUE(g_hashExtractorFile.contains(civilJob));
    EXPECT_EQ(g_hashExtractorFile.value(civilJob)->kind(), QStringLiteral("KVQ"));
    EXPECT_EQ(g_hashExtractorFile.value(civilJob)->filePath(), civil);
    const QString log = readAllTxtFile(g_strLogPathFileName);
    EXPECT_TRUE(log.contains(QStringLiteral("tag7")));
    EXPECT_FALSE(log.contains(QStringLiteral("alice")));
    EXPECT_FALSE(log.contains(QStringLiteral("pw-secret-9")));

    // A plain file path as argument 1 goes to the open-file routine: no account check.
    checks = accountChecks();
    ASSERT_EQ(runSecondInstance({civil}), 0);
    ASSERT_TRUE(spinUntil([&] { return civilJobs.count() == 2; }));
    EXPECT_EQ(accountChecks(), checks);

    // The jobs are told to quit and end.
    for (const QString &id : {pricingJob, civilJob, civilJobs.at(1).at(0).toString()})
        Q_EMIT g_pNoticeBoard->sig_quit(id);
    EXPECT_TRUE(spinUntil([] {
        for (QThread *t : g_mapThread.values())
            if (t && !t->isFinished())
                return false;
        return true;
    }));
    opener->deleteFinishedJobs();
    EXPECT_TRUE(g_mapThread.isEmpty());
    EXPECT_TRUE(modals.isEmpty()) << qPrintable(modals.join(QLatin1Char(',')));
    kshell::setModalAnswerer({});
    g_pUserInfo->clear();
}

} // namespace handover_running_test

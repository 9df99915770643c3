// The end of a session during a civil-works extraction: demo confirms the generated civil package
// and the extraction library's upload reaches the stand-in, which holds it; the session ends (the
// job's window goes, as the main window takes it at 退出登录, then every job of the session) and
// the firm logs in at once. By then the library's task has ended, and nothing of it reaches the
// firm's session: no report of the job, no request under demo's tenant, nothing under the firm's.
#include "kquantitytestsupport.h"

#include "flows/civil/kmxcalconfirmframe.h"
#include "flows/civil/kmxcaluawidget.h"
#include "flows/kextractorbridge.h"
#include "flows/kopenprojfile.h"
#include "flows/reports/kgetextractormessage.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kwebservicestandin.h"
#include "service/kactionservice.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kcivilsessionend_test {

using namespace kqtytest;

TEST(SessionEndsWhole, LoggingOutDuringAnExtractionsUploadEndsItsTaskBeforeTheNextAccountLogsIn)
{
    ensureApp();
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(startAndLogIn(standin));
    // The logins belong to this test's service, which ends with it: the tests after it start
    // logged out, sending no token of a service gone.
    struct LoggedOutAtTheEnd {
        ~LoggedOutAtTheEnd()
        {
            g_pUserInfo->m_bLoginSuccess = false;
            g_pUserInfo->m_strAccessToken.clear();
            g_pUserInfo->m_strTenantId.clear();
        }
    } loggedOutAtTheEnd;
    const QString demoTenant = g_pUserInfo->m_strTenantId;
    ASSERT_FALSE(demoTenant.isEmpty());
    const QByteArray demoBearer = "Bearer " + g_pUserInfo->m_strAccessToken.toLatin1();
    g_pUserInfo->m_bAutoSave = false;
    g_mapProjCategoryLevel2.insert(QStringLiteral("10100101"), QStringLiteral("住宅楼"));
    g_mapProjCategoryLevel1.insert(QStringLiteral("101"), QStringLiteral("居住建筑"));
    // The library's upload arrives and is never answered: the task is in the middle of it.
    standin.scriptFault(QStringLiteral("api/ndb!insertObjs.do"), KWsFault::Never, 10);

    QPointer<KMXCaluaWidget> window =
        qobject_cast<KMXCaluaWidget *>(openThroughCalculationPage(false, QStringLiteral(KMX_EXTRACTOR_FIXTURES "/civil.KVQ9")));
    ASSERT_TRUE(window) << logText();
    const QString uuid = window->uuid();
    ASSERT_TRUE(spinUntil([&] { return window && window->currentPage() == 1; }, ktest::kEventWaitMs)) << logText();
    KMXCalConfirmFrame *page = window->confirmFrame();
    QLineEdit *name = page->nameFrame()->editor();
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    typeKeys(name, QStringLiteral("一号住宅楼"));
    name->clearFocus();
    Q_EMIT g_pNoticeBoard->sig_selectProName(page->categoryFrame()->id(), QStringLiteral("住宅楼"), QStringLiteral("居住建筑"));
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !standin.requests(QStringLiteral("api/ndb!insertObjs.do")).isEmpty(); }, 120000))
        << logText() << boxText(lastBox());
    // The library's upload goes with the token of the account it names: the job's, which the
    // start text carried to the library.
    EXPECT_EQ(standin.requests(QStringLiteral("api/ndb!insertObjs.do")).first().header("Authorization"), demoBearer);

    // What of the job reaches the program from here on: the library's reports, through the filter.
    bool ended = false;
    QStringList afterTheEnd;
    KGetExtractorMessage *filter = kflows::installExtractorMessageFilter();
    // The listening ends with this test: the filter outlives it.
    QObject listening;
    const auto heard = [&](const char *what) {
        return [&, what](const QString &job) {
            if (ended && job == uuid)
                afterTheEnd << QLatin1String(what);
        };
    };
    QObject::connect(filter, &KGetExtractorMessage::sig_cancelExtractorThreadMsg, &listening, heard("cancel"));
    QObject::connect(filter, &KGetExtractorMessage::sig_updateWebView, &listening, heard("finished"));
    QObject::connect(filter, &KGetExtractorMessage::sig_extractorCheckData, &listening, heard("check"));
    QObject::connect(filter, &KGetExtractorMessage::sig_popExtractorError, &listening, [&](const QString &job, int) { heard("error")(job); });
    QObject::connect(filter, &KGetExtractorMessage::sig_sendCalStepNum, &listening, [&](const QString &job, int, int) { heard("progress")(job); });

    // 退出登录 as the main window carries it out: the account is logged out, the job's window
    // goes, then every job ends.
    g_pUserInfo->m_bLoginSuccess = false;
    window->close();
    delete window.data();
    loadExtractorDll loader;
    QLibrary *library = loader.extractorHandle();
    ASSERT_TRUE(library);
    const auto waitTask = reinterpret_cast<bool (*)(const char *, int)>(library->resolve("WaitTask"));
    ASSERT_TRUE(waitTask);
    EXPECT_FALSE(waitTask(uuid.toLatin1().constData(), 0)) // no time bound: 0 asks, without waiting
        << "the task had ended before the session did";
    bool done = false;
    bool taskEndedFirst = false;
    int requestsAtTheEnd = 0;
    KOpenProjFile::instance()->endSessionJobs({}, [&] {
        done = true;
        ended = true;
        // The library's threads of the job have all gone before the next account can log in.
        taskEndedFirst = waitTask(uuid.toLatin1().constData(), 0); // no time bound: asks, without waiting
        requestsAtTheEnd = standin.requests().size();
        KActionService::getInstance()->login(QStringLiteral("firm"), QStringLiteral("firm-pass-2"));
    });
    ASSERT_TRUE(spinUntil([&] { return done; }, ktest::kEventWaitMs));
    EXPECT_TRUE(taskEndedFirst);
    EXPECT_TRUE(g_mapThread.isEmpty());
    EXPECT_TRUE(g_hashExtractorFile.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return isLoginSuccess() && g_pUserInfo->m_strTenantId != demoTenant; }, ktest::kEventWaitMs));
    const QString firmTenant = g_pUserInfo->m_strTenantId;
    // The firm's login place has been put to the service (this service's account part does not
    // take this login's place); the opens' check of it belongs to the account tests, as in
    // logInAgainst.
    ASSERT_TRUE(spinUntil([&] {
        int posts = 0;
        for (const KWsRecordedRequest &r : standin.requests(QStringLiteral("authorizing/location"), KWsService::Account))
            posts += r.method == "POST" ? 1 : 0;
        return posts == 2;
    }, ktest::kEventWaitMs));
    g_pUserInfo->m_strLoginLocation.clear();
    standin.clearFaults();

    // The firm's own extraction up to its check data: the reports' road runs on, and the old
    // job's would have come by it.
    QPointer<KMXCaluaWidget> next =
        qobject_cast<KMXCaluaWidget *>(openThroughCalculationPage(false, QStringLiteral(KMX_EXTRACTOR_FIXTURES "/civil.KVQ9")));
    ASSERT_TRUE(next);
    ASSERT_TRUE(spinUntil([&] { return next && next->currentPage() == 1; }, ktest::kEventWaitMs)) << logText();
    EXPECT_EQ(afterTheEnd, QStringList());
    const QList<KWsRecordedRequest> all = standin.requests();
    for (int i = requestsAtTheEnd; i < all.size(); ++i) {
        EXPECT_NE(all.at(i).path, QStringLiteral("api/ndb!insertObjs.do")) << "sent after demo's session ended";
        EXPECT_NE(all.at(i).queryValue(QStringLiteral("tenantid")), demoTenant) << qPrintable(all.at(i).path);
    }
    EXPECT_TRUE(standin.projectIdsOf(firmTenant).isEmpty());
    EXPECT_FALSE(standin.projectIdsOf(firmTenant).contains(uuid));

    next->close();
    delete next.data();
    bool nextDone = false;
    KOpenProjFile::instance()->endSessionJobs({}, [&] { nextDone = true; });
    ASSERT_TRUE(spinUntil([&] { return nextDone; }, ktest::kEventWaitMs));
}

} // namespace kcivilsessionend_test

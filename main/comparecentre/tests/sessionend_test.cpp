// 退出登录 while a comparison's upload is on its way, and the other account logging in at once: the
// end of the session ends every job of it (their threads finished, their requests aborted) before
// the next login can start, and nothing reaches the service under the new account. The comparison
// runs through the centre against the stand-in with the program's own jobs on their threads; the
// log-out is the account pop-up's, and the main window's part (the comparison's tab and the jobs
// ended, then the login) is played here as it plays it.
#include "comparecentreapptestsupport.h"

#include "comparecentre/kmxcomparecenterwidget.h"
#include "comparecentre/kmxcomparetabwidget.h"
#include "comparecentre/kmxfirstpanelwidget.h"
#include "comparecentre/kmxprocesspanel.h"
#include "flows/kopenprojfile.h"
#include "flows/valuation/kmxprotyframes.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kdiffdialoganswer.h"
#include "shell/kmxaccountdialogs.h"
#include "kpricingcomparetab.h"
#include "shell/kshellservices.h"
#include "kuserinput.h"

#include "compare/kcomparemodelmanager.h"
#include "service/kactionservice.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "kwebservicestandin.h"
#include "noticeboard.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace sessionend_test {

namespace {

using namespace centreapptest;

// What a job of the session sends to the service.
const char *const kUploadPaths[] = {"api/ndb!insertSingleProj.do", "api/ndb!insertZlibObjs.do",
                                    "api/ndb!projRawData.do", "api/ndb!insertCompareProjids.do"};

void logIn(const KWebServiceStandin::Account &account, LoginWait &wait)
{
    KActionService *service = KActionService::getInstance();
    service->addLoginObserver(&wait);
    service->login(account.user, account.password);
}

KWebServiceStandin::Account accountOf(const KWebServiceStandin &standin, const QString &user)
{
    for (const KWebServiceStandin::Account &a : standin.accounts())
        if (a.user == user)
            return a;
    return {};
}

} // namespace

TEST(SessionEndsWhole, LoggingOutDuringAComparisonsUploadEndsItsJobsAndTheNextAccountGetsNothingOfThem)
{
    startApplication();
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(startStandin(standin, StandinConfig::PagesAndClient));
    kglobal::stopNetCheck();
    ASSERT_TRUE(kglobal::checkNetNow());
    ASSERT_NO_FATAL_FAILURE(logInTheDemoAccount(standin));
    const QString demoTenant = g_pUserInfo->m_strTenantId;
    const QString demoToken = g_pUserInfo->m_strAccessToken;
    const KWebServiceStandin::Account firm = accountOf(standin, QStringLiteral("firm"));
    ASSERT_FALSE(firm.user.isEmpty());
    KActionService *service = KActionService::getInstance();
    KCompareModelManager::freeInstance();
    KCompareModelManager *model = KCompareModelManager::getInstance();
    service->addCompareModelObserver(model);
    service->loadCompareModel();
    if (!g_mapProjCategoryLevel2.contains(QStringLiteral("101001")))
        service->loadCategory();
    ASSERT_TRUE(waitFor([&] { return g_mapProjCategoryLevel2.contains(QStringLiteral("101001")) && !model->getTradeList().isEmpty(); }));
    service->removeCompareModelObserver(model);
    g_mapProjCity.insert(QStringLiteral("sd"), QStringLiteral("山东"));
    g_strExtractorDllName = QStringLiteral("NoSuchExtractor.dll");
    auto opener = std::make_unique<KOpenProjFile>();
    g_strExtractorDllName = QStringLiteral("MetricExtractor.dll");
    KOpenProjFile::setInstance(opener.get());
    kdiff::setAnswerHook([](QDialog *) { return 1; });

    // Two projects to compare; the service takes their uploads and never answers.
    QTemporaryDir files;
    for (const char *name : {"p1.KCE5", "p2.KCE5"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), files.filePath(QLatin1String(name))));
    kflows::setStoredFolder(0, files.path());
    standin.scriptFault(QStringLiteral("api/ndb!insertSingleProj.do"), KWebServiceStandin::Fault::Never, 10);
    std::unique_ptr<KMXCompareTabWidget> tab;
    QObject page;
    kpricing::openComparisonsInTab(&page, tab);
    ktest::answerFileDialog({QStringLiteral("p1.KCE5"), QStringLiteral("p2.KCE5")});
    opener->slot_openCompareFile();
    ASSERT_TRUE(tab);
    const QString win = tab->centerWidget()->compareWinId();
    KMXCompareCenterWidget *centre = tab->centerWidget();
    KMXFirstPanelWidget *first = centre->firstPanel();
    ASSERT_TRUE(waitFor([&] {
        const auto s = first->states();
        return s.size() == 2 && std::all_of(s.cbegin(), s.cend(), [](int v) { return v == KMXFirstPanelWidget::Opened; });
    }, ktest::kEventWaitMs));
    QList<KMXProcessItem *> rows = first->panel()->findChildren<KMXProcessItem *>();
    ASSERT_EQ(rows.size(), 2);
    rows.last()->nameField()->editor()->setText(QStringLiteral("示例工程（二）"));
    KMXProtyLineFrame *selector = centre->categorySelector();
    QTest::mouseClick(selector->m_textLabel, Qt::LeftButton);
    QLabel *category = nullptr;
    for (QLabel *label : selector->m_dropDown->findChildren<QLabel *>())
        if (!category && g_mapProjCategoryLevel2.key(label->text()).size() == 6)
            category = label;
    ASSERT_TRUE(category);
    QTest::mouseClick(category, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return centre->startButton()->isEnabled(); }));
    centre->startButton()->click();
    // A comparison's upload is on its way.
    ASSERT_TRUE(waitFor([&] { return !standin.requests(QStringLiteral("api/ndb!insertSingleProj.do")).isEmpty(); }, ktest::kEventWaitMs));

    // 退出登录. The main window then ends the session's comparison with its tab and every job of
    // the session, and shows the login once they have ended: the firm logs in at once.
    LoginWait firmLogin;
    bool ended = false;
    int requestsAtTheEnd = 0;
    QList<int> left;
    QStringList stillThere;
    QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_loginSuccess, &page, [&](bool loggedIn) {
        if (loggedIn || ended)
            return;
        Q_EMIT g_pNoticeBoard->sig_quitCompareThread(win);
        tab.reset();
        kshell::endSessionJobs([&](int n, int) { left << n; },
                               [&] {
                                   ended = true;
                                   requestsAtTheEnd = standin.requests().size();
                                   if (!opener->runningJobThreads().isEmpty())
                                       stillThere << QStringLiteral("a job thread runs");
                                   if (!g_mapThread.isEmpty() || !g_mapCompareThread.isEmpty())
                                       stillThere << QStringLiteral("a job is kept");
                                   if (g_pMapCompareThreadData->contains(win))
                                       stillThere << QStringLiteral("the comparison's data are kept");
                                   logIn(firm, firmLogin);
                               });
    });
    KMXUserInfoDialog popup;
    popup.slot_quit();
    ASSERT_TRUE(waitFor([&] { return ended && firmLogin.status != 0; }, ktest::kEventWaitMs));
    KActionService::getInstance()->removeLoginObserver(&firmLogin);
    ASSERT_EQ(firmLogin.status, 1);
    EXPECT_EQ(stillThere, QStringList());
    // Told down to none, when they had not all ended already as the end began.
    if (!left.isEmpty())
        EXPECT_EQ(left.last(), 0);
    EXPECT_NE(g_pUserInfo->m_strTenantId, demoTenant);

    // The firm's own request, answered: what the session's jobs could have sent has arrived.
    const int personal = standin.requests(QStringLiteral("personal/personal!querypages.do")).size();
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(g_strServerUrl + QStringLiteral("personal/personal!querypages.do")));
        request.setRawHeader("Authorization", "Bearer " + g_pUserInfo->m_strAccessToken.toLatin1());
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }));
    }
    ASSERT_EQ(standin.requests(QStringLiteral("personal/personal!querypages.do")).size(), personal + 1);

    // After the end, only the firm's login and its own request reached the service; every
    // upload there is of the session it was sent in, under the demo account.
    const QList<KWsRecordedRequest> all = standin.requests();
    for (int i = requestsAtTheEnd; i < all.size(); ++i)
        for (const char *path : kUploadPaths)
            EXPECT_NE(all.at(i).path, QLatin1String(path)) << "sent after the session ended";
    int uploads = 0;
    for (const char *path : kUploadPaths) {
        for (const KWsRecordedRequest &r : standin.requests(QLatin1String(path))) {
            ++uploads;
            EXPECT_NE(r.user, firm.user) << path;
            EXPECT_EQ(r.header("Authorization"), "Bearer " + demoToken.toLatin1()) << path;
            if (r.path == QLatin1String("api/ndb!insertSingleProj.do")) {
                const QJsonObject form = QJsonDocument::fromJson(r.body.formValue("UpdateContent").toUtf8()).object();
                EXPECT_EQ(form.value("Data").toArray().at(0).toObject().value("tenantid").toString(), demoTenant);
            }
        }
    }
    EXPECT_GE(uploads, 1);
    EXPECT_TRUE(standin.projectIdsOf(g_pUserInfo->m_strTenantId).isEmpty());

    standin.clearFaults();
    KOpenProjFile::setInstance(nullptr);
    opener.reset();
    kglobal::stopNetCheck();
    kdiff::setAnswerHook({});
    g_mapProjCity.clear();
    g_pUserInfo->clear();
    g_lstDelThreadID.clear();
    KCompareModelManager::freeInstance();
}

} // namespace sessionend_test

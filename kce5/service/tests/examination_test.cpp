// The examination requests of a job, and the job's template and examination steps end to end
// through the message centre.
#include "kservicejob.h"
#include "kservicetest.h"

#include "compare/kcomparedatasource.h"
#include "service/kactionservice.h"
#include "service/kexamination.h"
#include "service/kservicesettings.h"
#include "service/ktemplatefetch.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace examination_test {

namespace {

// Sets the tenant for one scope. The destructor empties the id and does not bring back an earlier
// one, so these guards should not be nested.
struct Tenant {
    explicit Tenant(const QString &id) { g_pUserInfo->m_strTenantId = id; }
    ~Tenant() { g_pUserInfo->m_strTenantId.clear(); }
};

// What the centre relayed, in order.
struct CentreLog {
    // Turns the signals of the board into short texts in one list, so a test can compare content,
    // order and number of tellings at once. An unexpected signal shows up as an extra entry. The
    // job id is dropped, so two jobs running together could not be told apart.
    explicit CentreLog(NoticeBoard *board)
    {
        auto *b = board;
        // The sink is the context of the connections: when the log is destroyed they end with it,
        // and no lambda runs on a dead log. Several logs may listen to one board, each from its
        // own creation on.
        QObject::connect(b, qOverload<const QString &, int, int>(&NoticeBoard::sig_sendCalStepNum), &sink,
                         [this](const QString &, int step, int percent) {
                             events << QStringLiteral("step %1 %2").arg(step).arg(percent);
                         });
        QObject::connect(b, qOverload<const QString &>(&NoticeBoard::sig_updateWebView), &sink,
                         [this](const QString &) { events << QStringLiteral("webview"); });
        QObject::connect(b, &NoticeBoard::sig_startupLoadData, &sink,
                         [this](const QString &) { events << QStringLiteral("startup"); });
        QObject::connect(b, &NoticeBoard::sig_getCheckDatas, &sink,
                         [this](const QString &) { events << QStringLiteral("checkdata"); });
        QObject::connect(b, &NoticeBoard::sig_getTemplateOk, &sink,
                         [this](const QString &) { events << QStringLiteral("templateok"); });
        QObject::connect(b, &NoticeBoard::sig_popOpenKCE5FileError, &sink,
                         [this](const QString &, const QString &text, int type) {
                             // Keeps the text and the type but not the job id, for example "error
                             // 服务器连接错误 12".
                             events << QStringLiteral("error %1 %2").arg(text).arg(type);
                         });
    }
    QObject sink;
    QStringList events;
};

} // namespace

TEST(ServiceExamination, StartCheck)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Centre centre;
    Tenant tenant("t-1");
    struct Case {
        const char *name;
        int calculationKind;
        QStringList expected;
    };
    const Case cases[] = {
        {"norm calculation: 100 and the result page", 1, {"step 3 100", "webview"}},
        {"bill calculation: 90 and the start-up data", 0, {"step 3 90", "startup"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kst::Job job;
        // The project type decides how the check ends: 1 reports 100 and opens the result page, 0
        // stops at 90 and asks for the start-up data, leaving the rest to the later requests.
        job.data()->matchResult->projecttype = c.calculationKind;
        CentreLog log(centre.board());
        // The request starts on construction and deletes itself when done. The QPointer turning
        // null is therefore the sign of its end, and nobody may delete it here.
        QPointer<KStartCheck> check = new KStartCheck(job.uuid());
        // Waits for the texts as well as for the object, since the centre may relay a signal after
        // the request has gone.
        ASSERT_TRUE(kst::waitFor([&] { return check.isNull() && log.events.size() >= c.expected.size(); }, ktest::kEventWaitMs))
            << log.events.join(", ").toStdString();
        EXPECT_EQ(log.events, c.expected);
    }
    const QList<KWsRecordedRequest> seen = service->requests("mci/mci-examine!startExamine.do");
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen.front().queryValue("refcodecategory"), "101");
    EXPECT_EQ(seen.front().queryValue("cciprojcategoryid"), "101001");
    EXPECT_EQ(seen.front().queryValue("tenantid"), "t-1");

    // Failures, each told once through the centre.
    struct Failure {
        const char *name;
        // Run before the request is made: it either scripts a fault for the endpoint or takes the
        // tenant away.
        std::function<void()> script;
        QString expected;
    };
    // Type 12 stands for a failed exchange with the server, type 10 for a reply that cannot be
    // used or for data missing on our side. "no tenant" must stay last, because the check after
    // the loop looks at the requests of the final round.
    const Failure failures[] = {
        {"a network error", [&] { service->scriptFault("mci/mci-examine!startExamine.do", KWsFault::Http500); },
         "error 服务器连接错误 12"},
        {"an empty reply", [&] { service->scriptFault("mci/mci-examine!startExamine.do", KWsFault::Empty); },
         "error 服务器异常，未得到返回值 10"},
        {"an HTML page", [&] { service->scriptFault("mci/mci-examine!startExamine.do", KWsFault::Html); },
         "error 计算结果审核失败 10"},
        {"no tenant", [&] { g_pUserInfo->m_strTenantId.clear(); }, "error 数据结构中没有数据 10"},
    };
    for (const Failure &f : failures) {
        SCOPED_TRACE(f.name);
        f.script();
        kst::Job job;
        // Empties the record in each round, so after the loop it holds the last round alone. Its
        // being empty shows that without a tenant nothing is sent.
        service->clearRequests();
        CentreLog log(centre.board());
        QPointer<KStartCheck> check = new KStartCheck(job.uuid());
        ASSERT_TRUE(kst::waitFor([&] { return check.isNull() && !log.events.isEmpty(); }, ktest::kEventWaitMs));
        EXPECT_EQ(log.events, QStringList{f.expected});
        // Brings the tenant back after the case that cleared it. The other cases find it
        // unchanged.
        g_pUserInfo->m_strTenantId = QStringLiteral("t-1");
    }
    EXPECT_TRUE(service->requests("mci/mci-examine!startExamine.do").isEmpty());

    // A status other than 200 without a network error is a failure too.
    kst::Job job;
    // With NoRequest nothing is sent, and evaluate() is given the reply directly. The body says
    // success, yet status 204 must still yield an error; argument 2 of the signal is its type.
    KStartCheck direct(job.uuid(), kwebreq::NoRequest{});
    QSignalSpy errors(&direct, &KStartCheck::sig_error);
    direct.evaluate(kwebreq::Reply::ok("{\"result\":\"success\"}", 204));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(2).toInt(), 12);
}

TEST(ServiceExamination, ProblemTermsAndScoreReplies)
{
    kst::app();
    struct Case {
        const char *name;
        bool score;
        kwebreq::Reply reply;
        int stored;
        QList<int> percents;
    };
    auto ok = [](const char *body) { return kwebreq::Reply::ok(QByteArray(body)); };
    // A usable reply stores its number and reports a percentage, an unusable one does neither. A
    // field that is missing or of the wrong type counts as 0 and not as a failure: "nums":"3"
    // stores 0 and still reports 97, and {} stores a score of 0 with 100.
    const Case cases[] = {
        {"review success", false, ok(R"({"result":"success","nums":3})"), 3, {97}},
        {"review failed", false, ok(R"({"result":"failed","nums":3})"), -1, {}},
        {"review nums as text", false, ok(R"({"result":"success","nums":"3"})"), 0, {97}},
        {"review HTML", false, ok("<html/>"), -1, {}},
        {"review transport failure", false, kwebreq::Reply::failed(), -1, {}},
        {"score", true, ok(R"({"score":86})"), 86, {100}},
        {"score missing", true, ok(R"({})"), 0, {100}},
        {"score empty reply", true, ok(""), -1, {}},
        {"score array", true, ok("[86]"), -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kst::Job job;
        // Starting from -1 separates "nothing was stored" from "0 was stored"; with a start of 0
        // the two would look the same.
        job.data()->problemCount = -1;
        job.data()->checkScore = -1;
        QList<int> percents;
        // Must be 1 in all the cases, the failed ones included: the completion signal moves the
        // workflow on, so a bad reply may cost the number but not the next step.
        int completions = 0;
        if (c.score) {
            KGetExaminationScore request(job.uuid(), kwebreq::NoRequest{});
            QObject::connect(&request, &KGetExaminationScore::sig_sendCalStepNum,
                             [&](const QString &, int, int p) { percents << p; });
            QObject::connect(&request, &KGetExaminationScore::sig_updateWebView, [&] { ++completions; });
            request.evaluate(c.reply);
            EXPECT_EQ(job.data()->checkScore, c.stored);
        } else {
            KGetProblemTerm request(job.uuid(), kwebreq::NoRequest{});
            QObject::connect(&request, &KGetProblemTerm::sig_sendCalStepNum,
                             [&](const QString &, int, int p) { percents << p; });
            QObject::connect(&request, &KGetProblemTerm::sig_getCheckDatas, [&] {
                // The count is stored before the check data are announced.
                EXPECT_EQ(job.data()->problemCount, c.stored);
                ++completions;
            });
            request.evaluate(c.reply);
        }
        EXPECT_EQ(percents, c.percents);
        EXPECT_EQ(completions, 1);
    }
}

// A failed score or review request is not reported as an error. It completes like a good one but
// without its percentage, and the stored value stays as it was.
TEST(ServiceExamination, FailedRequestsStillComplete)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Centre centre;
    Tenant tenant("t-1");
    kst::Job job;
    job.data()->checkScore = -1;

    service->scriptFault("mci/userbq!check.do", KWsFault::CloseAfterHeaders);
    service->scriptFault("mci/mci-review!qpCheckStep1.do", KWsFault::Http500);
    CentreLog log(centre.board());
    QPointer<KGetExaminationScore> score = new KGetExaminationScore(job.uuid());
    QPointer<KGetProblemTerm> terms = new KGetProblemTerm(job.uuid());
    // Both requests are under way together and may finish in either order, so the entries are
    // counted below and not compared as a list.
    ASSERT_TRUE(kst::waitFor([&] { return score.isNull() && terms.isNull() && log.events.size() >= 2; }, ktest::kEventWaitMs))
        << log.events.join(", ").toStdString();
    ASSERT_TRUE(ktest::afterPostedEvents()); // a third telling queued behind them has had its turn
    EXPECT_EQ(log.events.count("webview"), 1);
    EXPECT_EQ(log.events.count("checkdata"), 1);
    EXPECT_EQ(log.events.size(), 2);
    EXPECT_EQ(job.data()->checkScore, -1);

    // A reply that never comes ends with the time-out.
    kce5settings::setRequestTimeoutMs(200);
    service->scriptFault("mci/userbq!check.do", KWsFault::Never);
    // A log of its own, so that the "webview" of the first score request is not taken for this
    // one.
    CentreLog late(centre.board());
    score = new KGetExaminationScore(job.uuid());
    ASSERT_TRUE(kst::waitFor([&] { return score.isNull(); }, ktest::kEventWaitMs));
    // The time-out is a shared setting, so the 200 ms must not stay in force for the requests that
    // follow.
    kce5settings::setRequestTimeoutMs(30000);
    ASSERT_TRUE(kst::waitFor([&] { return !late.events.isEmpty(); }, ktest::kEventWaitMs));
    EXPECT_EQ(late.events, QStringList{"webview"});

    // Missing job records.
    CentreLog missing(centre.board());
    // Without a job record the two differ: the review request reports an error, the score request
    // ends silently. Hence exactly one entry for two requests.
    QPointer<KGetProblemTerm> orphan = new KGetProblemTerm(QStringLiteral("no-such-job"));
    QPointer<KGetExaminationScore> silent = new KGetExaminationScore(QStringLiteral("no-such-job"));
    ASSERT_TRUE(kst::waitFor([&] { return orphan.isNull() && silent.isNull() && !missing.events.isEmpty(); }, ktest::kEventWaitMs));
    ASSERT_TRUE(ktest::afterPostedEvents()); // a second telling queued behind the first has had its turn
    EXPECT_EQ(missing.events, QStringList{"error KThreadData数据结构中没有数据 10"});
}

// Takes one job through templates, check, review and score with the reports relayed by the centre.
// The entries "step 3 90" and "startup" are the path of project type 0.
TEST(ServiceTemplateExaminationEndToEnd, AJobGetsItsTemplatesAndItsExamination)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Centre centre;
    Tenant tenant("t-1");
    kst::Job job(0);
    CentreLog log(centre.board());

    // As the pricing-file workflow starts the template step.
    auto *fetch = new KGetProjTempletPar(job.uuid(), g_pMapThreadData->value(job.uuid()));
    // Signals are joined to signals by name, so the board passes them on itself. Such connections
    // are matched at run time: a changed signature still compiles, and the relay is then simply
    // missing.
    QObject::connect(fetch, SIGNAL(sig_getTemplateOk(QString)), centre.board(), SIGNAL(sig_getTemplateOk(QString)));
    QObject::connect(fetch, SIGNAL(sig_sendCalStepNum(QString, int, int)), centre.board(),
                     SIGNAL(sig_sendCalStepNum(QString, int, int)));
    QObject::connect(fetch, SIGNAL(sig_error(QString, QString, int)), centre.board(),
                     SIGNAL(sig_popOpenKCE5FileError(QString, QString, int)));
    // This fetch neither starts nor deletes itself, unlike the examination requests. All
    // connections are made before getData(), so the first step report is not lost.
    QObject::connect(fetch, &KGetProjTempletPar::sig_finished, fetch, &QObject::deleteLater);
    QPointer<KGetProjTempletPar> alive = fetch;
    fetch->getData();
    ASSERT_TRUE(kst::waitFor([&] { return alive.isNull(); }));
    EXPECT_EQ(log.events, (QStringList{"step 2 2", "step 2 5", "step 2 10", "templateok"}));
    // The order of the keys is not relied on, so they are sorted first.
    QList<int> kinds = job.data()->templates.keys();
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (QList<int>{5, 6, 7, 8, 9}));
    // Both unit nodes must get one model id per template kind: kind 5 goes to modelId5, and so on
    // up to kind 9.
    for (int db : {10, 11}) {
        SCOPED_TRACE(db);
        KBidnodeRecord *node = job.node(db);
        EXPECT_EQ(node->modelId5, "t5-house");
        EXPECT_EQ(node->modelId6, "t6-house");
        EXPECT_EQ(node->modelId7, "t7-norm");
        EXPECT_EQ(node->modelId8, "t8-norm");
        EXPECT_EQ(node->modelId9, "t9-measure");
    }
    EXPECT_EQ(job.data()->templates.value(5).value("t5-house")->modelDetails.value("1").size(), 2);

    // Then the examination, in the order the workflow asks for it.
    log.events.clear();
    // Each request is awaited before the next is made, which is what allows the exact order to be
    // compared below. Three requests with two entries each make the six waited for.
    QPointer<KStartCheck> check = new KStartCheck(job.uuid());
    ASSERT_TRUE(kst::waitFor([&] { return check.isNull(); }));
    QPointer<KGetProblemTerm> terms = new KGetProblemTerm(job.uuid());
    ASSERT_TRUE(kst::waitFor([&] { return terms.isNull(); }));
    QPointer<KGetExaminationScore> score = new KGetExaminationScore(job.uuid());
    ASSERT_TRUE(kst::waitFor([&] { return score.isNull() && log.events.size() >= 6; }, ktest::kEventWaitMs))
        << log.events.join(", ").toStdString();
    EXPECT_EQ(log.events,
              (QStringList{"step 3 90", "startup", "step 3 97", "checkdata", "step 3 100", "webview"}));
    EXPECT_EQ(job.data()->problemCount, 3);
    EXPECT_EQ(job.data()->checkScore, 86);
    EXPECT_EQ(service->requests("mci/userbq!check.do").front().queryValue("mcisingleprojid"),
              job.data()->matchResult->mcisingleprojid);
}

TEST(ServiceExamination, ComparedProjectThroughTheActionService)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    Tenant tenant("t-2");
    KCompareDataSource source;
    source.getMatchResult()->categorycode1 = QStringLiteral("102");
    source.getMatchResult()->categorycode2 = QStringLiteral("102001");
    QPointer<KActionBase> started;
    // The service creates the action itself, so the hook is the way to get hold of it. It captures
    // a local variable and the service is shared, so it is removed straight after the start.
    KActionService::getInstance()->setActionStartHook([&](KActionBase *action) { started = action; });
    KActionService::getInstance()->startKCEExamine(&source);
    KActionService::getInstance()->setActionStartHook(nullptr);
    ASSERT_TRUE(service->waitForRequests("mci/mci-examine!startExamine.do"));
    // The data source lives on the stack, so the action has to be gone before the test returns and
    // destroys it.
    ASSERT_TRUE(kst::waitFor([&] { return started.isNull(); }));
    const KWsRecordedRequest seen = service->requests("mci/mci-examine!startExamine.do").front();
    EXPECT_EQ(seen.queryValue("mcisingleprojid"), source.getProjID());
    // The category comes from the compared project's own match result, "102" as set above, and the
    // tenant "t-2" differs from the other tests' "t-1", so a value left over from them would be
    // noticed.
    EXPECT_EQ(seen.queryValue("refcodecategory"), "102");
    EXPECT_EQ(seen.queryValue("tenantid"), "t-2");
}

} // namespace examination_test

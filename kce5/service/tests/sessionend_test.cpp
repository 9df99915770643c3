// A job's requests and the session it belongs to: each upload and examination carries the account
// its job was started under (tenant and access token), whatever account is logged in by the time
// it goes out; a job of a session that has ended sends and tells nothing; and a job's thread that
// ends aborts its request instead of leaving it going on.
#include "kservicejob.h"
#include "kservicetest.h"

#include "compare/kcomparedatasource.h"
#include "service/kcompareregistration.h"
#include "service/kexamination.h"
#include "service/kuploads.h"
#include "service/kwebrequest.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace sessionend_test {

namespace {

struct Account {
    const char *tenant;
    const char *token;
};
const Account kDemo{"t-demo", "demo-access"};
const Account kFirm{"t-firm", "firm-access"};

void logIn(const Account &a, bool autoSave = false)
{
    g_pUserInfo->m_strTenantId = QLatin1String(a.tenant);
    g_pUserInfo->m_strAccessToken = QLatin1String(a.token);
    g_pUserInfo->m_bAutoSave = autoSave;
    g_pUserInfo->m_bLoginSuccess = true;
}

struct LoggedOutAfter {
    ~LoggedOutAfter()
    {
        g_pUserInfo->clear();
        // The made-up tokens are refused where a route checks them.
        kglobal::clearRefusedCredential();
    }
};

// One request of a job. prepare runs while the job's account is logged in (as the job starts) and
// returns what sends the request later; tenantOf reads the tenant the request names.
struct Request {
    const char *name;
    const char *path;
    std::function<std::function<void()>(kst::Job &, KCompareDataSource &, QObject &owner)> prepare;
    std::function<QString(const KWsRecordedRequest &)> tenantOf;
};

QString rowTenant(const KWsRecordedRequest &r, const char *table)
{
    for (const QJsonValue &t : r.body.json.array())
        if (t.toObject().value("tbname").toString() == QLatin1String(table))
            return t.toObject().value("data").toArray().at(0).toObject().value("tenantid").toString();
    return QStringLiteral("(no %1)").arg(QLatin1String(table));
}

QString formTenant(const KWsRecordedRequest &r)
{
    const QJsonObject form = QJsonDocument::fromJson(r.body.formValue("UpdateContent").toUtf8()).object();
    return form.value("Data").toArray().at(0).toObject().value("tenantid").toString();
}

QString queryTenant(const KWsRecordedRequest &r) { return r.queryValue("tenantid"); }

QString bodyTenant(const KWsRecordedRequest &r) { return r.body.formValue("tenantid"); }

// Everything the request said: its address, its body as sent and as decoded.
QByteArray everythingSent(const KWsRecordedRequest &r)
{
    QByteArray all = r.rawPath + '?' + r.query + '\n' + r.rawBody;
    if (r.body.hasJson)
        all += '\n' + r.body.json.toJson(QJsonDocument::Compact);
    return QUrl::fromPercentEncoding(all).toUtf8();
}

// A self-freeing request is parentless; the others go with owner.
const Request kRequests[] = {
    {"the pricing job's match result", "api/ndb!insertZlibObjs.do",
     [](kst::Job &job, KCompareDataSource &, QObject &) {
         const QString uuid = job.uuid();
         return std::function<void()>([uuid] { (new KMatchingCalcResults(uuid))->uploadData(); });
     },
     [](const KWsRecordedRequest &r) { return rowTenant(r, "tb_mcisingleproj"); }},
    {"the pricing job's project data", "api/ndb!insertZlibObjs.do",
     [](kst::Job &job, KCompareDataSource &, QObject &) {
         const QString uuid = job.uuid();
         return std::function<void()>([uuid] { new KUploadDatas(uuid); });
     },
     nullptr},
    {"the comparison job's project", "api/ndb!insertSingleProj.do",
     [](kst::Job &job, KCompareDataSource &, QObject &owner) {
         auto *upload = new KUploadResult(job.uuid(), job.data(), &owner);
         return std::function<void()>([upload] { upload->UploadData(); });
     },
     &formTenant},
    {"the comparison window's project", "api/ndb!insertSingleProj.do",
     [](kst::Job &, KCompareDataSource &source, QObject &owner) {
         // As the comparison controller opens its file: the account is taken then.
         auto *upload = new KUploadKCEResult(&source);
         upload->setParent(&owner);
         upload->setAccount(kglobal::jobAccount());
         return std::function<void()>([upload] { upload->uploadData(); });
     },
     &formTenant},
    {"the pricing job's examination", "mci/mci-examine!startExamine.do",
     [](kst::Job &job, KCompareDataSource &, QObject &) {
         const QString uuid = job.uuid();
         return std::function<void()>([uuid] { new KStartCheck(uuid); });
     },
     &queryTenant},
    {"the pricing job's problem terms", "mci/mci-review!qpCheckStep1.do",
     [](kst::Job &job, KCompareDataSource &, QObject &) {
         const QString uuid = job.uuid();
         return std::function<void()>([uuid] { new KGetProblemTerm(uuid); });
     },
     &queryTenant},
    {"the comparison's registration", "api/ndb!insertCompareProjids.do",
     [](kst::Job &job, KCompareDataSource &, QObject &owner) {
         // As the comparison's frame starts: the account is taken then.
         auto *whole = new KDoCompareWhole;
         whole->setParent(&owner);
         whole->SetCompare(QStringLiteral("cmp-session"), {job.uuid(), QStringLiteral("p-other")}, kglobal::jobAccount());
         return std::function<void()>([whole] { whole->StartCompare(); });
     },
     &bodyTenant},
};

// A request of this test's own, answered: what the jobs sent before it has been taken in.
bool barrier(kst::Service &service)
{
    const int before = service->requests("api/ndb!sureetl.do").size();
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(kwebreq::request(g_strServerUrl + QStringLiteral("api/ndb!sureetl.do?"))));
    return kst::waitFor([&] { return reply->isFinished(); }) && service->requests("api/ndb!sureetl.do").size() == before + 1;
}

// What the centre relays of jobs.
struct Told {
    explicit Told(NoticeBoard *board)
    {
        QObject::connect(board, &NoticeBoard::sig_popOpenKCE5FileError, &sink,
                         [this](const QString &, const QString &, int type) { events << QStringLiteral("error %1").arg(type); });
        QObject::connect(board, qOverload<const QString &, int, int>(&NoticeBoard::sig_sendCalStepNum), &sink,
                         [this](const QString &, int step, int percent) { events << QStringLiteral("step %1 %2").arg(step).arg(percent); });
        QObject::connect(board, &NoticeBoard::sig_matchCalcResultOK, &sink, [this](const QString &) { events << "matched"; });
        QObject::connect(board, &NoticeBoard::sig_getProblemDatas, &sink, [this](const QString &) { events << "problems"; });
        QObject::connect(board, &NoticeBoard::sig_getCheckDatas, &sink, [this](const QString &) { events << "checkdata"; });
        QObject::connect(board, qOverload<const QString &>(&NoticeBoard::sig_updateWebView), &sink,
                         [this](const QString &) { events << "webview"; });
        QObject::connect(board, &NoticeBoard::sig_startupLoadData, &sink, [this](const QString &) { events << "startup"; });
    }
    QObject sink;
    QStringList events;
};

void fillSource(KCompareDataSource &source)
{
    KMatchResult *m = source.getMatchResult();
    m->categorycode1 = QStringLiteral("101");
    m->categorycode2 = QStringLiteral("101001");
    m->name = QStringLiteral("对比工程");
    m->results << new KMatchResultChildRecord;
}

} // namespace

TEST(SessionEndsWhole, EachRequestCarriesTheAccountItsJobWasStartedUnder)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Centre centre;
    LoggedOutAfter after;
    for (const Request &r : kRequests) {
        SCOPED_TRACE(r.name);
        const QString path = QLatin1String(r.path);
        const int before = service->requests(path).size();
        QObject owner;
        KCompareDataSource source;
        fillSource(source);
        logIn(kDemo, true);
        kst::Job job;
        job.data()->matchResult->name = QStringLiteral("示例工程");
        const std::function<void()> send = r.prepare(job, source, owner);
        // Another account logs in before the request goes out.
        logIn(kFirm, false);
        send();
        ASSERT_TRUE(kst::waitFor([&] { return service->requests(path).size() == before + 1; }));
        const KWsRecordedRequest sent = service->requests(path).last();
        EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer ") + kDemo.token);
        if (r.tenantOf)
            EXPECT_EQ(r.tenantOf(sent), QLatin1String(kDemo.tenant));
        EXPECT_FALSE(everythingSent(sent).contains(kFirm.tenant)) << everythingSent(sent).constData();
        EXPECT_FALSE(everythingSent(sent).contains(kFirm.token));
        // The saving setting of the demo account as the job started.
        if (path == QLatin1String("api/ndb!insertSingleProj.do")) {
            const QJsonObject form = QJsonDocument::fromJson(sent.body.formValue("UpdateContent").toUtf8()).object();
            EXPECT_EQ(form.value("Data").toArray().at(0).toObject().value("projstatus").toInt(), 2);
        }
        ASSERT_TRUE(barrier(service));
    }
}

TEST(SessionEndsWhole, AJobOfASessionThatHasEndedSendsAndTellsNothing)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Centre centre;
    LoggedOutAfter after;
    for (const Request &r : kRequests) {
        SCOPED_TRACE(r.name);
        const QString path = QLatin1String(r.path);
        const int before = service->requests(path).size();
        Told told(centre.board());
        QObject owner;
        KCompareDataSource source;
        fillSource(source);
        logIn(kDemo);
        kst::Job job;
        const std::function<void()> send = r.prepare(job, source, owner);
        QStringList own;
        for (KUploadResult *u : owner.findChildren<KUploadResult *>()) {
            QObject::connect(u, &KUploadResult::sig_CompareError, &owner, [&own] { own << "compare error"; });
            QObject::connect(u, &KUploadResult::sig_matchCalcResultOK, &owner, [&own] { own << "compare ok"; });
        }
        for (KDoCompareWhole *w : owner.findChildren<KDoCompareWhole *>()) {
            QObject::connect(w, &KDoCompareWhole::sig_CompareError, &owner, [&own] { own << "registration error"; });
            QObject::connect(w, &KDoCompareWhole::sig_CompareSuccess, &owner, [&own] { own << "registration ok"; });
        }
        // The session ends (退出登录), the next account logs in; then the job's step comes.
        kglobal::endSession();
        logIn(kFirm);
        send();
        ASSERT_TRUE(barrier(service));
        EXPECT_EQ(service->requests(path).size(), before);
        EXPECT_EQ(told.events, QStringList());
        EXPECT_EQ(own, QStringList());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(SessionEndsWhole, AJobsThreadAbortsItsRequestAsItEndsAndTheAbortTellsNothing)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    LoggedOutAfter after;
    logIn(kDemo);
    kst::Job job;
    // The service takes the comparison's upload and never answers.
    service->scriptFault("api/ndb!insertSingleProj.do", KWsFault::Never);
    QThread thread;
    kwebreq::abortRequestsWhenEnded(&thread);
    auto *upload = new KUploadResult(job.uuid(), job.data());
    upload->moveToThread(&thread);
    QPointer<KUploadResult> alive(upload);
    QObject here;
    QStringList told;
    QObject::connect(upload, &KUploadResult::sig_CompareError, &here, [&told](const QString &, int, int e) { told << QString::number(e); });
    QObject::connect(upload, &KUploadResult::sig_matchCalcResultOK, &here, [&told] { told << "ok"; });
    // How the upload's reply finished, seen on the job's thread: 1 aborted as the thread ended.
    std::atomic<int> ending{0};
    QObject::connect(&thread, &QThread::started, upload, [upload, &ending] {
        upload->UploadData();
        for (QNetworkReply *reply : upload->findChildren<QNetworkReply *>())
            QObject::connect(reply, &QNetworkReply::finished, [reply, &ending] {
                ending.store(kwebreq::endedWithThread(reply) && reply->error() == QNetworkReply::OperationCanceledError ? 1 : 2);
            });
    });
    thread.start();
    ASSERT_TRUE(kst::waitFor([&] { return service->requests("api/ndb!insertSingleProj.do").size() == 1; }));
    // The job is told to end, as at 退出登录: its thread ends without waiting for the answer.
    thread.quit();
    ASSERT_TRUE(thread.wait(ktest::kEventWaitMs));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(told, QStringList());
    EXPECT_EQ(ending.load(), 1);
    // Told nothing, the upload frees itself with its thread's last deferred deletions: nothing
    // else would.
    EXPECT_TRUE(alive.isNull());
    delete alive.data();
    service->clearFaults();
}

} // namespace sessionend_test

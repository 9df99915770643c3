// The data analysis job over the generated pricing files, uploading to the stand-in: batches of
// five models, the JSON of each field type, the units a container yields.
#include "kpricingtest.h"
#include "ktestsupport.h"

#include "process/kdodataanalysis.h"
#include "process/kuploadanalysisdata.h"
#include "service/kwebrequest.h"
#include "service/kservicesettings.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kfixturedescription.h"
#include "ktb/ktbhandles.h"
#include "kwebservicestandin.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kdataanalysis_test {

namespace {

using namespace kpricing;

TEST(PricingDataAnalysis, SevenModelsGoUpInBatchesOfFiveAndTwo)
{
    kpt::app();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const QString previous = g_strServerUrl;
    g_strServerUrl = standin.productUrl();
    // 2 + 2 + 2 units of three bid files, and the first top-level model of the kind-4 container.
    auto *job = new KDoDataAnalysis(QStringLiteral("raw-project"));
    job->setProjFiles({kpt::fixture(kSample), kpt::fixture(kLowerCase), kpt::fixture(kSampleNorm), kpt::fixture(kKind4)});
    QString finished;
    int finishedCount = 0;
    // The job ends on its own thread; the count is kept on this one.
    QObject here;
    QObject::connect(job, &KDoDataAnalysis::sig_finished, &here, [&](const QString &id) {
        finished = id;
        ++finishedCount;
    });
    const QString folder = job->workDir();
    job->StartWork();
    QDeadlineTimer deadline(ktest::kEventWaitMs);
    while (finishedCount == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(finishedCount, 1);
    EXPECT_EQ(finished, QStringLiteral("raw-project"));
    // Every batch was answered before the job reported its end, so ending its thread loses none.
    const auto requests = standin.requests(QStringLiteral("api/ndb!projRawData.do"));
    ASSERT_EQ(requests.size(), 2);
    QList<int> sizes;
    for (const KWsRecordedRequest &r : requests) {
        EXPECT_EQ(r.method, QByteArray("POST"));
        EXPECT_EQ(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        ASSERT_TRUE(r.body.hasJson);
        const QJsonObject doc = r.body.json.object();
        EXPECT_EQ(doc.value(QLatin1String("mcisingleprojid")).toString(), QStringLiteral("raw-project"));
        sizes.append(doc.value(QLatin1String("data")).toArray().size());
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (QList<int>{2, 5}));
    // The unit models of the bid files only: no model has a "BidNode" table.
    for (const KWsRecordedRequest &r : requests)
        for (const QJsonValue &model : r.body.json.object().value(QLatin1String("data")).toArray()) {
            EXPECT_FALSE(model.toObject().contains(QStringLiteral("BidNode")));
            EXPECT_TRUE(model.toObject().contains(QStringLiteral("Option")));
        }
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the work folder is removed";
    g_strServerUrl = previous;
    delete job;
}

TEST(PricingDataAnalysis, AnUploadReturnsOnceAnsweredOrTimedOutAndAFailureIsLogged)
{
    kpt::app();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const QString previousUrl = g_strServerUrl;
    g_strServerUrl = standin.productUrl();
    const QString previousLog = g_strLogPathFileName;
    QTemporaryDir logs;
    const int previousTimeout = kce5settings::requestTimeoutMs();
    kce5settings::setRequestTimeoutMs(500);
    const QString path = QStringLiteral("api/ndb!projRawData.do");
    const struct {
        const char *name;
        bool fault;
        KWsFault kind;
        bool logged;
    } rows[] = {{"answered", false, KWsFault::Http500, false},
                {"refused", true, KWsFault::Http500, true},
                {"never answered", true, KWsFault::Never, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standin.clearRequests();
        if (row.fault)
            standin.scriptFault(path, row.kind);
        g_strLogPathFileName = logs.filePath(QString::fromLatin1(row.name) + QStringLiteral(".log"));
        QThread thread;
        bool returned = false;
        auto *upload = new KUploadAnalysisData;
        upload->moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, upload, [&] {
            upload->uploadData(QJsonDocument(QJsonObject{{"mcisingleprojid", "p"}, {"data", QJsonArray{}}}));
            returned = true;
            delete upload;
            thread.quit();
        });
        thread.start();
        QDeadlineTimer deadline(ktest::kEventWaitMs);
        while (!thread.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(thread.wait(ktest::kEventWaitMs));
        EXPECT_TRUE(returned);
        EXPECT_EQ(standin.requests(path).size(), 1);
        QFile log(g_strLogPathFileName);
        const QByteArray written = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        EXPECT_EQ(written.contains("projRawData upload failed"), row.logged) << written.constData();
    }
    standin.clearFaults();
    kce5settings::setRequestTimeoutMs(previousTimeout);
    g_strLogPathFileName = previousLog;
    g_strServerUrl = previousUrl;
}

TEST(PricingDataAnalysis, FieldsByTheirType)
{
    kpt::app();
    const QString text = QStringLiteral(R"({"models": {"m": {"databases": [{"name": "BusinessDB", "tables": [
        {"name": "FBFX:BQItem", "fields": [{"name": "ID", "kind": "key"}, {"name": "Code", "type": "string"},
            {"name": "Big", "type": "int64"}, {"name": "Rate", "type": "double"}, {"name": "Flag", "type": "boolean"},
            {"name": "When", "type": "datetime"},
            {"name": "Parts", "kind": "nested", "fields": [{"name": "PartID", "kind": "key"}, {"name": "Q", "type": "double"}]}],
         "rows": [[1, "0101", 5000000000, 2.5, true, "2020-01-01T00:00:00", []],
                  [2, "0102", 7, 1, false, "2020-01-01T00:00:00", [[1, 3]]]]},
        {"name": "Empty", "fields": [{"name": "ID", "kind": "key"}], "rows": []}]}]}}})");
    QString error;
    KTBModel model = kfixture::modelFromText(text, QStringLiteral("m"), &error);
    ASSERT_FALSE(model.isNull()) << qPrintable(error);
    QJsonObject json;
    KKCEDataAnalyze().DoExtractorModel(model, json);
    EXPECT_EQ(json.keys(), QStringList{QStringLiteral("FBFX_BQItem")});
    const QJsonArray rows = json.value(QLatin1String("FBFX_BQItem")).toArray();
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject first = rows.at(0).toObject();
    EXPECT_EQ(first.value(QLatin1String("Code")).toString(), QStringLiteral("0101"));
    EXPECT_EQ(first.value(QLatin1String("Big")).toDouble(), 5000000000.0) << "the 64-bit value is kept";
    EXPECT_EQ(first.value(QLatin1String("Rate")).toDouble(), 2.5);
    EXPECT_FALSE(first.contains(QLatin1String("Flag")));
    EXPECT_FALSE(first.contains(QLatin1String("When")));
    EXPECT_FALSE(first.contains(QLatin1String("Parts"))) << "an empty nested table is left out";
    const QJsonArray parts = rows.at(1).toObject().value(QLatin1String("Parts")).toArray();
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts.at(0).toObject().value(QLatin1String("Q")).toDouble(), 3);
}

// The analysis of a session that ends while its first batch is on the way: the batch carries the
// account the analysis was started under, the wait for its answer ends with the session, and no
// batch follows.
TEST(SessionEndsWhole, AnAnalysisCarriesItsAccountAndStopsOnceItsSessionEnds)
{
    kpt::app();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const QString previous = g_strServerUrl;
    g_strServerUrl = standin.productUrl();
    const QString path = QStringLiteral("api/ndb!projRawData.do");
    // The first batch is taken and never answered.
    standin.scriptFault(path, KWebServiceStandin::Fault::Never, 1);
    g_pUserInfo->m_strAccessToken = QStringLiteral("demo-access");
    auto *job = new KDoDataAnalysis(QStringLiteral("raw-project"));
    // Seven models: a batch of five, then one of two.
    job->setProjFiles({kpt::fixture(kSample), kpt::fixture(kLowerCase), kpt::fixture(kSampleNorm), kpt::fixture(kKind4)});
    // Another account logs in while the analysis runs.
    g_pUserInfo->m_strAccessToken = QStringLiteral("firm-access");
    int finishedCount = 0;
    QObject here;
    QObject::connect(job, &KDoDataAnalysis::sig_finished, &here, [&](const QString &) { ++finishedCount; });
    job->StartWork();
    QDeadlineTimer deadline(ktest::kEventWaitMs);
    while (standin.requests(path).isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(standin.requests(path).size(), 1);
    // The session ends as the job opener ends it: the number first, then the wait's request.
    kglobal::endSession();
    QMetaObject::invokeMethod(job, [] { kwebreq::abortRequestsOfThisThread(); }, Qt::QueuedConnection);
    while (finishedCount == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(finishedCount, 1);
    const auto requests = standin.requests(path);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().header("Authorization"), QByteArray("Bearer demo-access"));
    EXPECT_EQ(requests.first().body.json.object().value(QLatin1String("data")).toArray().size(), 5);
    g_pUserInfo->clear();
    g_strServerUrl = previous;
    delete job;
}

} // namespace

} // namespace kdataanalysis_test

// The pricing road without a window: a generated pricing file, a worker on its own thread driven
// by the message-centre signals the windows send, and what the web-service stand-in receives.
#include "kpricingtest.h"
#include "ktestsupport.h"

#include "process/kdodataanalysis.h"
#include "process/kdokce5file.h"
#include "service/kactionservice.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kglobalrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "kwebservicestandin.h"
#include "noticeboard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kroad_test {

namespace {

using namespace kpricing;

// Runs this thread's event loop until the condition holds or the time is up; without it, signals
// queued from the worker's thread would not arrive. The condition is tried once more at the end,
// so a success in the last pass still counts.
bool waitFor(const std::function<bool()> &done, int ms = ktest::kEventWaitMs)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Swaps process-wide state for the test's own, namely server URL, notice board and tenant, and
// takes it back in TearDown. The worker and the analysis run on threads of their own, while their
// signals are noted on the test's thread.
class PricingRoadEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        kpt::app();
        ASSERT_TRUE(standin.start());
        previousUrl = g_strServerUrl;
        g_strServerUrl = standin.productUrl();
        centre = std::make_unique<NoticeBoard>();
        g_pNoticeBoard = centre.get();
        loadReferenceData();
        previousTenant = g_pUserInfo->m_strTenantId;
        g_pUserInfo->m_strTenantId = QStringLiteral("tenant-7");
        // The web steps report their failures to the centre.
        QObject::connect(centre.get(), &NoticeBoard::sig_popOpenKCE5FileError,
                         [this](const QString &, const QString &, int type) { errors.append(type); });
    }
    void TearDown() override
    {
        // The worker may be deleted from here once its thread has stopped: quit() ends the event
        // loop and wait() returns when the thread is done. Both pointers are null if start() was
        // not reached, which delete allows.
        if (thread) {
            thread->quit();
            thread->wait();
        }
        delete worker;
        delete thread;
        if (analysis) {
            // As the opener ends an analysis: freed on its thread, which then quits and goes.
            QPointer<QThread> runner = analysis->thread();
            analysis->deleteLater();
            runner->quit();
            // Each QPointer turns null when its object is destroyed. The wait keeps this thread's
            // events going meanwhile, so whatever the two post here is still handled.
            waitFor([&] { return analysis.isNull() && runner.isNull(); });
        }
        // The global pointer is cleared before the board is destroyed, so it does not dangle. Both
        // come after the worker's thread has been stopped.
        g_pNoticeBoard = nullptr;
        centre.reset();
        g_strServerUrl = previousUrl;
        g_pUserInfo->m_strTenantId = previousTenant;
        g_mapProjCity.clear();
        g_mapProjSpecialBQItem.clear();
        g_mapUnitConversion.clear();
    }
    // The reference data a pricing job needs, as the job opener has them loaded: the service's
    // merge data, whose area list here also names the sample's own region key.
    void loadReferenceData()
    {
        // Emptied first, or the region left by an earlier test would satisfy the wait below before
        // the new reply has come.
        g_mapProjCity.clear();
        QFile file(QStringLiteral(KWS_FIXTURE_DIR "/product/ndb-init.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject fixture = QJsonDocument::fromJson(file.readAll()).object();
        QJsonObject body = fixture.value(QLatin1String("body")).toObject();
        QJsonArray areas = body.value(QLatin1String("kmxarealist")).toArray();
        areas.append(QJsonObject{{"areakey", QString::fromUtf8(kRegion)}, {"areaname", QString::fromUtf8(kProvince)}});
        // JSON objects and arrays are values: areas and body are copies, so the longer list goes
        // back into body, and body into fixture, before the reply is set up.
        body.insert(QStringLiteral("kmxarealist"), areas);
        fixture.insert(QStringLiteral("body"), body);
        QString error;
        ASSERT_TRUE(standin.addReply(fixture, &error)) << qPrintable(error);
        KActionService::getInstance()->loadMergeData();
        ASSERT_TRUE(waitFor([] { return g_mapProjCity.contains(QString::fromUtf8(kRegion)); }));
        EXPECT_EQ(standin.requests(QStringLiteral("api/ndb!init.do")).size(), 1);
    }
    // The worker for the file on a thread of its own, wired as the job opener wires it.
    void start(const char *container)
    {
        worker = new KDoKCE5File({kpt::fixture(container)});
        uuid = worker->uuid();
        thread = new QThread;
        // Slots of the worker run on the new thread once it has moved there, so signals sent by
        // the centre from the test's thread are queued to it. Opening the file begins with the
        // thread's started signal.
        worker->moveToThread(thread);
        QObject::connect(thread, &QThread::started, worker, &KDoKCE5File::slot_openKCE5File);
        QObject::connect(centre.get(), SIGNAL(sig_nextGetQueryData(QString)), worker, SLOT(slot_nextGetQueryData(QString)));
        QObject::connect(centre.get(), SIGNAL(sig_startGetTemplate(QString)), worker, SLOT(slot_startGetTemplate(QString)));
        // Makes a slot that adds a step's name to order when the signal is about this worker's
        // uuid. With centre as context the slots run on the test's thread, so order needs no lock.
        auto note = [this](const char *what) { return [this, what](const QString &id) { if (id == uuid) order.append(QString::fromLatin1(what)); }; };
        QObject::connect(worker, &KDoKCE5File::sig_getFileDataOK, centre.get(), note("fileData"));
        QObject::connect(worker, &KDoKCE5File::sig_getQueryDataOK, centre.get(), note("queryData"));
        QObject::connect(worker, &KDoKCE5File::sig_CalculateOK, centre.get(), note("calculated"));
        QObject::connect(centre.get(), &NoticeBoard::sig_matchCalcResultOK, centre.get(), note("uploaded"));
        QObject::connect(centre.get(), &NoticeBoard::sig_startupLoadData, centre.get(), note("startupLoadData"));
        QObject::connect(centre.get(), &NoticeBoard::sig_getProblemDatas, centre.get(), note("problems"));
        QObject::connect(centre.get(), &NoticeBoard::sig_getCheckDatas, centre.get(), note("checks"));
        // sig_updateWebView is overloaded; this picks the form with a single QString, the one
        // note() can take.
        QObject::connect(centre.get(), QOverload<const QString &>::of(&NoticeBoard::sig_updateWebView), centre.get(),
                         note("updateWebView"));
        // The opener's part when the service wants the raw tables: a data analysis of the files.
        QObject::connect(worker, &KDoKCE5File::sig_getBidNodeModel, centre.get(), [this](QString id, QStringList files) {
            order.append(QStringLiteral("rawData"));
            analysis = new KDoDataAnalysis(id);
            // Connected before StartWork(), so that a quick finish can't be missed.
            QObject::connect(analysis, &KDoDataAnalysis::sig_finished, centre.get(),
                             [this](const QString &) { order.append(QStringLiteral("rawDataSent")); });
            analysis->setProjFiles(files);
            analysis->StartWork();
        });
        // Last, since the worker begins at once and a step reported before its connection was made
        // would be missing from order.
        thread->start();
    }
    // value() gives null for an unknown uuid; drive() therefore waits for fileData before it uses
    // this.
    KThreadData *data() const { return g_pMapThreadData->value(uuid); }
    // The window's part: tick both units, then after the query the confirmation's facts.
    void drive(const QString &category1, const QString &category2)
    {
        ASSERT_TRUE(waitFor([this] { return order.contains(QStringLiteral("fileData")) || !errors.isEmpty(); }));
        ASSERT_TRUE(errors.isEmpty());
        for (KKCEFileData *file : data()->fileDatas)
            for (KBidNodeData *node : file->bidNodes)
                node->checked = node->nodeType == 2;
        Q_EMIT centre->sig_nextGetQueryData(uuid);
        ASSERT_TRUE(waitFor([this] { return order.contains(QStringLiteral("queryData")) || !errors.isEmpty(); }));
        ASSERT_TRUE(errors.isEmpty());
        KMatchResult *m = data()->matchResult;
        m->categorycode1 = category1;
        m->categorycode2 = category2;
        m->name = QString::fromUtf8(kProjectName);
        m->floorarea = kFloorArea;
        Q_EMIT centre->sig_startGetTemplate(uuid);
    }
    KWebServiceStandin standin;
    std::unique_ptr<NoticeBoard> centre;
    QString previousUrl, previousTenant;
    KDoKCE5File *worker = nullptr;
    QThread *thread = nullptr;
    QPointer<KDoDataAnalysis> analysis;
    QString uuid;
    QStringList order;
    QList<int> errors;
};

// The rows the stand-in received for the job under a table name.
QList<QJsonObject> rowsOf(const KWebServiceStandin &standin, const QString &uuid, const QString &table)
{
    QList<QJsonObject> out;
    for (const kws::UploadedRow &row : standin.rows(uuid, table))
        out.append(row.row);
    return out;
}

TEST_F(PricingRoadEndToEnd, TheBillPricedSample)
{
    start(kSample);
    drive(QStringLiteral("01"), QStringLiteral("0101"));
    ASSERT_TRUE(waitFor([this] { return order.contains(QStringLiteral("updateWebView")) || !errors.isEmpty(); }, ktest::kEventWaitMs))
        << qPrintable(order.join(QLatin1Char(','))) << " requests: " << standin.requests().size() << " last: "
        << (standin.requests().isEmpty() ? "" : standin.requests().last().rawPath.constData());
    EXPECT_TRUE(errors.isEmpty());
    // The first four steps have a fixed order. The later ones are looked for anywhere in the list.
    EXPECT_EQ(order.mid(0, 4), (QStringList{"fileData", "queryData", "calculated", "uploaded"}));
    EXPECT_TRUE(order.contains(QStringLiteral("problems")));

    const KMatchResult *m = data()->matchResult;
    // Allows for a difference in the last places; the received values below are compared exactly.
    EXPECT_DOUBLE_EQ(m->unitprice, kUnitPrice);
    EXPECT_EQ(m->province, QString::fromUtf8(kProvince));
    EXPECT_EQ(m->filetype, QStringLiteral("KCE5"));
    EXPECT_EQ(m->bqversion, QString::fromUtf8(kBqVersion));
    EXPECT_TRUE(m->bqcalcrulename.isEmpty()) << "two units: no rule names";
    // What arrived: the project's fields and its index rows.
    ASSERT_TRUE(standin.projectIds().contains(uuid)) << qPrintable(standin.projectIds().join(QLatin1Char(',')));
    bool total = false, quantity = false;
    for (const QJsonObject &row : rowsOf(standin, uuid, QString())) {
        const QString code = row.value(QLatin1String("pbselementcode")).toString();
        // Going through QVariant takes a number sent as JSON text as well: "1" gives 1, where
        // QJsonValue::toInt() would give 0.
        const int kind = row.value(QLatin1String("modeltype")).toVariant().toInt();
        const double value = row.value(QLatin1String("measurevalue")).toVariant().toDouble();
        // Kind, code and value have to match in one and the same row. Once found, a flag stays
        // true whatever rows follow.
        total = total || (kind == 1 && code == QLatin1String("001") && value == kKind1Total);
        quantity = quantity || (kind == 2 && code == QLatin1String("001001") && value == kKind2Quantity);
    }
    EXPECT_TRUE(total);
    EXPECT_TRUE(quantity);
    const QStringList examine = [&] {
        QStringList q;
        for (const KWsRecordedRequest &r : standin.requests(QStringLiteral("mci/mci-examine!startExamine.do")))
            q.append(QString::fromLatin1(r.query));
        return q;
    }();
    ASSERT_EQ(examine.size(), 1);
    EXPECT_TRUE(examine.first().contains(QStringLiteral("refcodecategory=01")));
    EXPECT_TRUE(examine.first().contains(QStringLiteral("cciprojcategoryid=0101")));
    EXPECT_TRUE(examine.first().contains(uuid));
    EXPECT_TRUE(order.contains(QStringLiteral("startupLoadData")));
    const auto problems = standin.requests(QStringLiteral("mci/mci-review!qpCheckStep1.do"));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(QString::fromLatin1(problems.first().query).contains(QStringLiteral("tenantid=tenant-7")));
    EXPECT_FALSE(standin.requests(QStringLiteral("mci/userbq!check.do")).isEmpty());
    EXPECT_FALSE(order.contains(QStringLiteral("rawData"))) << "the service did not ask for the raw tables";
    EXPECT_TRUE(standin.requests(QStringLiteral("api/ndb!projRawData.do")).isEmpty());
}

TEST_F(PricingRoadEndToEnd, TheRawTablesOfBothUnitsWhenTheServiceWantsThem)
{
    // The reply has to be there before start(), since the service is asked on the way. The
    // bill-priced test above runs without this reply and sends no raw tables.
    ASSERT_TRUE(standin.addReply(QJsonObject{{"path", "api/ndb!sureetl.do"}, {"body", QJsonObject{{"result", true}}}}));
    start(kSample);
    drive(QStringLiteral("01"), QStringLiteral("0101"));
    // Two ends to wait for: the analysis has a thread of its own and may finish before or after
    // the road does.
    ASSERT_TRUE(waitFor([this] {
        return (order.contains(QStringLiteral("updateWebView")) && order.contains(QStringLiteral("rawDataSent"))) ||
               !errors.isEmpty();
    }, ktest::kEventWaitMs)) << qPrintable(order.join(QLatin1Char(',')));
    EXPECT_TRUE(errors.isEmpty());
    // A missing rawData fails here too: indexOf() then gives -1, which is not greater than the
    // position of fileData.
    EXPECT_GT(order.indexOf(QStringLiteral("rawData")), order.indexOf(QStringLiteral("fileData")))
        << "asked for once the file was read";
    ASSERT_TRUE(standin.waitForRequests(QStringLiteral("api/ndb!projRawData.do")));
    const auto batches = standin.requests(QStringLiteral("api/ndb!projRawData.do"));
    ASSERT_EQ(batches.size(), 1);
    ASSERT_TRUE(batches.first().body.hasJson);
    const QJsonObject doc = batches.first().body.json.object();
    EXPECT_EQ(doc.value(QLatin1String("mcisingleprojid")).toString(), uuid);
    const QJsonArray models = doc.value(QLatin1String("data")).toArray();
    // Both units travel in one request, as one array with an entry for each.
    ASSERT_EQ(models.size(), 2) << "the two unit models";
    for (const QJsonValue &model : models) {
        EXPECT_TRUE(model.toObject().contains(QStringLiteral("Option")));
        EXPECT_FALSE(model.toObject().contains(QStringLiteral("BidNode")));
    }
    // The road itself is the same as without the raw tables.
    EXPECT_EQ(order.count(QStringLiteral("uploaded")), 1);
    EXPECT_EQ(standin.requests(QStringLiteral("mci/mci-examine!startExamine.do")).size(), 1);
}

TEST_F(PricingRoadEndToEnd, TheNormPricedSample)
{
    start(kSampleNorm);
    drive(QStringLiteral("01"), QStringLiteral("0101"));
    ASSERT_TRUE(waitFor([this] { return order.contains(QStringLiteral("updateWebView")) || !errors.isEmpty(); }, ktest::kEventWaitMs))
        << qPrintable(order.join(QLatin1Char(',')));
    EXPECT_TRUE(errors.isEmpty());
    const KMatchResult *m = data()->matchResult;
    EXPECT_EQ(m->projecttype, 1);
    EXPECT_EQ(m->bqversion, QString::fromUtf8(kNormBqVersion));
    // Looked at after updateWebView has come; the bill-priced sample does have this step by then.
    EXPECT_FALSE(order.contains(QStringLiteral("startupLoadData"))) << "no project-data upload for norm jobs";
}

} // namespace

} // namespace kroad_test

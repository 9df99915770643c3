// The comparison file job on generated pricing files against the stand-in.
#include "kservicetest.h"

#include "compare/kcompareopen.h"
#include "compare/kdocomparefile.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace comparefile_test {

namespace {

QString fixture(const char *relative)
{
    return QStringLiteral(KMX_FIXTURE_DIR "/pricing/") + QString::fromUtf8(relative);
}

struct Events {
    explicit Events(KDoCompareFile &job)
    {
        QObject::connect(&job, &KDoCompareFile::sig_compareSendCompareCalStepNum,
                         [this](const QString &, const QString &, int s, int p) { steps << qMakePair(s, p); });
        QObject::connect(&job, &KDoCompareFile::sig_compareError,
                         [this](const QString &, const QString &, int s, int t) { errors << qMakePair(s, t); });
        QObject::connect(&job, &KDoCompareFile::sig_compareQuit, [this] { ++quits; });
        QObject::connect(&job, &KDoCompareFile::sig_compareGetQueryDataOK, [this] { ++queried; });
        QObject::connect(&job, &KDoCompareFile::sig_getCompareTemplateOK, [this] { ++templated; });
        QObject::connect(&job, &KDoCompareFile::sig_compareCalculateOK, [this] { ++calculated; });
    }
    QList<QPair<int, int>> steps, errors;
    int quits = 0, queried = 0, templated = 0, calculated = 0;
};

void cleanWindow(const QString &window)
{
    if (KThreadDataHash *table = g_pMapCompareThreadData->take(window)) {
        qDeleteAll(table->values());
        delete table;
    }
    g_mapCompareFullFileNames.remove(window);
}

} // namespace

TEST(ServiceCompareEndToEnd, AFileJobRunsItsFourPhases)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    QTemporaryDir root;
    kcompareopen::setWorkRoot(root.path());
    g_mapProjCity.insert("sd", "山东");
    g_pUserInfo->m_strTenantId = QStringLiteral("t-1");
    g_strCheckNetUrl = g_strServerUrl;
    kglobal::checkNetNow();
    const QString window = QStringLiteral("window-job");

    KDoCompareFile job({fixture("sample.KCE5")}, window);
    Events events(job);
    EXPECT_EQ(g_mapCompareFullFileNames.value(window).value(job.jobId()), "sample.KCE5");
    job.slot_openCurCompareFile();
    ASSERT_EQ(events.errors, (QList<QPair<int, int>>{}));
    EXPECT_EQ(events.queried, 1);
    EXPECT_EQ(events.steps.front(), qMakePair(0, 0));
    EXPECT_TRUE(events.steps.contains(qMakePair(0, 10)));
    EXPECT_TRUE(events.steps.contains(qMakePair(0, 80)));
    EXPECT_EQ(events.steps.last(), qMakePair(1, 100));
    KThreadData *data = g_pMapCompareThreadData->value(window)->value(job.jobId());
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->fileDatas.contains(job.filePath()));
    EXPECT_EQ(data->fileDatas.value(job.filePath())->projectName, "示例工程");
    // Without a tree to pick from, the open takes every unit of the file into the query.
    for (const KBidNodeData *node : qAsConst(data->fileDatas.value(job.filePath())->bidNodes))
        EXPECT_TRUE(node->checked) << node->bidNodeId.toStdString();
    const int units = data->queryData->bidNodeRecords.size();
    const int items = data->queryData->billItems.size();
    EXPECT_GT(units, 0);
    EXPECT_GT(items, 0);

    // The units ticked anew and queried again: the new reading replaces the first.
    KKCEFileData *file = data->fileDatas.value(job.filePath());
    ASSERT_FALSE(file->bidNodes.isEmpty());
    for (KBidNodeData *node : qAsConst(file->bidNodes))
        node->checked = true;
    job.slot_nextGetQueryData(window, job.jobId());
    EXPECT_EQ(events.queried, 2);
    EXPECT_EQ(data->queryData->bidNodeRecords.size(), units);
    EXPECT_EQ(data->queryData->billItems.size(), items);

    // Calls for another window or job do nothing.
    job.slot_nextGetQueryData("other", job.jobId());
    job.slot_startGetTemplate(window, "other");
    kst::spin(100); // no time bound: shows that calls for another window or job do nothing
    EXPECT_EQ(events.queried, 2);
    EXPECT_EQ(events.templated, 0);

    job.slot_startGetTemplate(window, job.jobId());
    ASSERT_TRUE(kst::waitFor([&] { return events.steps.contains(qMakePair(3, 100)) || !events.errors.isEmpty(); }, ktest::kEventWaitMs));
    EXPECT_EQ(events.errors, (QList<QPair<int, int>>{}));
    EXPECT_EQ(events.templated, 1);
    EXPECT_EQ(events.calculated, 1);
    EXPECT_TRUE(events.steps.contains(qMakePair(2, 80)));
    EXPECT_TRUE(events.steps.contains(qMakePair(3, 90)));
    EXPECT_EQ(events.quits, 0);

    // The stand-in holds the single-project document with the file's elements.
    const QList<KWsRecordedRequest> sent = service->requests("api/ndb!insertSingleProj.do");
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject document = QJsonDocument::fromJson(sent.front().body.formValue("UpdateContent").toUtf8()).object();
    const QJsonArray projects = document.value("Data").toArray();
    ASSERT_EQ(projects.size(), 1);
    const QJsonArray elements = projects.at(0).toObject().value("pbsarray").toObject().value("Data").toArray();
    EXPECT_FALSE(elements.isEmpty());
    EXPECT_EQ(elements.size(), data->matchResult->results.size());

    cleanWindow(window);
    g_mapProjCity.clear();
    g_pUserInfo->clear();
}

TEST(ServiceCompareFile, RulesAndRegistrations)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    QTemporaryDir root;
    QTemporaryDir inputs;
    kcompareopen::setWorkRoot(root.path());
    const QString window = QStringLiteral("window-rules");

    // An archive whose model folder is written in lower case: the kind-4 rules take it, the
    // kind-5 rules find no "KTBFiles". A folder named like a kind-5 file picks the kind-5 rules.
    QByteArray bid;
    {
        QuaZip zip(fixture("sample.KCE5"));
        ASSERT_TRUE(zip.open(QuaZip::mdUnzip) && zip.setCurrentFile("KTBFiles/Bid.KTB"));
        QuaZipFile file(&zip);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bid = file.readAll();
    }
    QDir(inputs.path()).mkpath("a.KCE5");
    QDir(inputs.path()).mkpath("plain");
    for (const char *where : {"a.KCE5/lower.zip", "plain/lower.zip"}) {
        QuaZip zip(inputs.filePath(where));
        ASSERT_TRUE(zip.open(QuaZip::mdCreate));
        QuaZipFile file(&zip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo("ktbfiles/Bid.KTB")));
        file.write(bid);
        file.close();
        zip.close();
    }
    {
        KDoCompareFile kind5({inputs.filePath("a.KCE5/lower.zip")}, window);
        Events events(kind5);
        kind5.slot_openCurCompareFile();
        EXPECT_EQ(events.errors, (QList<QPair<int, int>>{{0, 2}}));
        EXPECT_EQ(events.quits, 1);
        KDoCompareFile kind4({inputs.filePath("plain/lower.zip")}, window);
        Events events4(kind4);
        kind4.slot_openCurCompareFile();
        // Opened; what the query makes of a project without unit models is its own matter.
        EXPECT_TRUE(events4.steps.contains(qMakePair(0, 80)));

        // Two jobs of one window share its inner maps.
        EXPECT_EQ(g_pMapCompareThreadData->value(window)->count(), 2);
        EXPECT_EQ(g_mapCompareFullFileNames.value(window).size(), 2);
    }
    {
        // An empty list still registers the job, with an empty name.
        KDoCompareFile empty({}, window);
        EXPECT_TRUE(g_mapCompareFullFileNames.value(window).contains(empty.jobId()));
        EXPECT_EQ(g_mapCompareFullFileNames.value(window).value(empty.jobId()), "");
        EXPECT_EQ(g_pMapCompareThreadData->value(window)->count(), 3);

        // Nothing read to ask the templates for: the step fails as one without its data, (1, 6),
        // instead of ending in silence.
        Events fetch(empty);
        empty.slot_startGetTemplate(window, empty.jobId());
        EXPECT_EQ(fetch.errors, (QList<QPair<int, int>>{{1, 6}}));

        // Without the network the upload is not tried: (1, 12) and no quit.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        g_strCheckNetUrl = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
        closed.close();
        kglobal::checkNetNow(500);
        Events events(empty);
        empty.slot_matchCalcResult(window, empty.jobId());
        EXPECT_EQ(events.errors, (QList<QPair<int, int>>{{1, 12}}));
        EXPECT_EQ(events.quits, 0);
        g_strCheckNetUrl = g_strServerUrl;
        kglobal::checkNetNow();
    }
    cleanWindow(window);
}

} // namespace comparefile_test

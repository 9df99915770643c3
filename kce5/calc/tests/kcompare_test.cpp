// The comparison calculators on the generated pricing files, read by the comparison queries and
// matched against the stand-in's template replies: the controller's step on a data source and
// the file job's calculation on the comparison job data give the same figures.
#include "kcalctest.h"
#include "kpricingtest.h"

#include "calc/kcalnormal.h"
#include "calc/kcompareindexcalculator.h"
#include "calc/kcomparecalculate.h"
#include "process/kgetcomparequerydata.h"
#include "process/kgetcomparequerykcedata.h"
#include "process/kworkfolders.h"

#include "compare/kcomparedatasource.h"
#include "compare/kcompareprogress.h"
#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kcompare_test {

namespace {

using namespace kpricing;
// The ids of the two units in the sample. Both ways of loading, by data source and by job, use the
// same pair, as otherwise their figures could not agree.
const QString kA = QString::fromUtf8(kUnitANodeId), kB = QString::fromUtf8(kUnitBNodeId);

// nth counts matches only, because the decrement is reached after kind and code have agreed. With
// nth 1 the first match lowers it to 0 and the second is returned; too few matches give nullptr.
const KMatchResultChildRecord *find(const KMatchResult *m, int kind, const QString &code, int nth = 0)
{
    for (const KMatchResultChildRecord *r : m->results)
        if (r->modeltype == kind && r->pbselementcode == code && nth-- == 0)
            return r;
    return nullptr;
}

int countOf(const KMatchResult *m, int kind)
{
    int n = 0;
    for (const KMatchResultChildRecord *r : m->results)
        n += r->modeltype == kind;
    return n;
}

// The figures of the bill section as the comparison steps give them.
void expectSampleFigures(const KMatchResult *m, const QString &projectId)
{
    // A failing assertion ends this helper but not the test that called it, so it stands last in
    // both callers.
    ASSERT_TRUE(find(m, 1, "001"));
    EXPECT_EQ(find(m, 1, "001")->measurevalue, kKind1Total);
    EXPECT_EQ(find(m, 1, "001")->percent, 1.0);
    EXPECT_EQ(find(m, 1, "001")->denominator, QStringLiteral("建筑面积"));
    EXPECT_EQ(find(m, 1, "001")->mcisingleprojid, projectId);
    ASSERT_TRUE(find(m, 1, "001001"));
    EXPECT_EQ(find(m, 1, "001001")->measurevalue, kKind1Bill0101);
    // The share is the value divided by the total at 001, here a third. Being no exact binary
    // fraction, it is compared with EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(find(m, 1, "001001")->percent, 1.0 / 3);
    // The bills no bill-code element took, as the index page counts them.
    ASSERT_TRUE(find(m, 1, "001002"));
    EXPECT_EQ(find(m, 1, "001002")->measurevalue, kKind1Other);
    EXPECT_DOUBLE_EQ(find(m, 1, "001002")->percent, kKind1Other / kKind1Total);
    ASSERT_TRUE(find(m, 1, "001003"));
    EXPECT_EQ(find(m, 1, "001003")->measurevalue, kKind1Measures);
    ASSERT_TRUE(find(m, 2, "001001"));
    EXPECT_EQ(find(m, 2, "001001")->measurevalue, kKind2Quantity);
    ASSERT_TRUE(find(m, 2, "001")) << "the group row";
    // A group's quantity is not the sum of its children: 001001 above has a quantity, yet its
    // group stays at 0.
    EXPECT_EQ(find(m, 2, "001")->measurevalue, 0);
    ASSERT_TRUE(find(m, 0, "001"));
    EXPECT_EQ(find(m, 0, "001")->measurevalue, kKind0Trade);
    ASSERT_TRUE(find(m, 3, "001"));
    EXPECT_EQ(find(m, 3, "001")->measurevalue, kKind3Material);
    ASSERT_TRUE(find(m, 4, "001"));
    EXPECT_EQ(find(m, 4, "001")->measurevalue, kKind4Days);
    EXPECT_EQ(find(m, 4, "001")->othervalue1, kKind4Cost);
    EXPECT_EQ(find(m, 4, "001")->unit, QStringLiteral("工日/m2"));
    // Guards against further labour rows, which the lookup of 001 alone would not show.
    EXPECT_EQ(countOf(m, 4), 1);
    ASSERT_TRUE(find(m, 6, "001"));
    EXPECT_EQ(find(m, 6, "001")->measurevalue, kKind6Quantity);
    EXPECT_DOUBLE_EQ(m->unitprice, kUnitPrice);
    EXPECT_EQ(m->bqversion, QString::fromUtf8(kBqVersion));
    EXPECT_EQ(m->projecttype, 0);
    EXPECT_EQ(m->province, QString::fromUtf8(kProvince));
    EXPECT_EQ(m->mcisingleprojid, projectId);
}

// Walks the controller's path in its order: unpack, name the units' files, query, fill the
// templates, calculate. Each step reads what the one before it left in the source.
TEST(PricingCompareCalculatorSample, TheControllersStepOnADataSource)
{
    kpt::app();
    const QString folder = kce5::fileWorkFolder(kpt::freshDir(QStringLiteral("compare-calc-ds")), 0);
    ASSERT_TRUE(kpt::unzipFlat(kpt::fixture(kSample), folder));
    KCompareDataSource source;
    source.getFileData()->region = QString::fromUtf8(kProvince);
    for (const QString &id : {kA, kB}) {
        auto *node = new KBidNodeData;
        node->bidNodeId = id;
        node->nodeType = 2;
        // The unit's file is searched for in the work folder, so the container must already be
        // unpacked there.
        node->modelPath = kce5::findUnitModel(folder, id);
        source.getFileData()->bidNodes.insert(id, node);
    }
    KGetCompareQueryData query(&source);
    query.getData();
    ASSERT_EQ(query.error(), 0);
    QHash<int, KTemplateTable> templates;
    // Filled after the query, since the templates are made for the units that the query data holds
    // by then.
    kct::fillTemplates(templates, source.getQueryData(), kct::templateReply(1));
    for (auto it = templates.begin(); it != templates.end(); ++it)
        source.addTemplate(it.key(), new KCompareDataSource::TemplateMap(it.value()));
    source.getMatchResult()->floorarea = kFloorArea;

    KCompareIndexCalculator calculator;
    // The source may also be set after construction; the rules test passes it to the constructor
    // instead.
    calculator.setDataSource(&source);
    QList<int> percents;
    int finished = 0;
    QObject::connect(calculator.progressDelegate(), &KCompareProgressDelegate::valueChanged,
                     [&](int v) { percents.append(v); });
    QObject::connect(&calculator, &KCompareIndexCalculator::sig_finished, [&] { ++finished; });
    // Called by name, as Qt's meta-object system does it, which needs getData to be invokable. The
    // direct connection runs it before invokeMethod returns; its return value is not fetched here,
    // hence the look at error() below.
    ASSERT_TRUE(QMetaObject::invokeMethod(&calculator, "getData", Qt::DirectConnection));
    EXPECT_EQ(calculator.error(), 0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(percents, (QList<int>{23, 38, 62, 77, 100}));
    expectSampleFigures(source.getMatchResult(), source.getProjID());
}

// Holds one comparison job, registered under a window name as the job calculators expect it. A
// test calls open first, may then change the job data, and calls calculate, which checks each
// progress signal on the way.
class PricingCompareJob : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Taken out of the global map before the hash is deleted, so the map never holds a pointer
        // to freed memory. The hash does not free the job data, which goes separately.
        g_pMapCompareThreadData->remove(win);
        delete jobs;
        delete job.data;
    }
    // A comparison job over the container, queried by the comparison file query.
    void open(const char *container, int valuationType, int projectType)
    {
        job = kpt::bidJob(container, {kA, kB}, QStringLiteral("compare-job-%1").arg(projectType));
        KKCEFileData *file = job.data->fileDatas.value(job.file);
        file->valuationType = valuationType;
        file->region = QString::fromUtf8(kProvince);
        jobs = new KThreadDataHash;
        jobs->insert(job.uuid, job.data);
        // The query below is given names, not the job itself, so the registration has to come
        // first.
        g_pMapCompareThreadData->insert(win, jobs);
        KGetCompareQueryKCEData query(win, job.uuid, job.file, job.bidModel, kce5::fileWorkFolder(job.workDir, 0));
        ASSERT_EQ(query.run(), 0);
        // The templates depend on the queried units and the calculation on both, so this stands
        // between the query and calculate.
        kct::fillTemplates(job.data, kct::templateReply(projectType));
        job.data->matchResult->floorarea = kFloorArea;
    }
    int calculate(QList<int> *percents)
    {
        // A new calculator for each call, found through window and job uuid. Its signals arrive
        // while calculate runs, so the lambda's references to locals are still valid.
        KCompareCalculate calc(win, job.uuid);
        QObject::connect(&calc, &KCompareCalculate::sig_sendCompareCalStepNum,
                         [&](const QString &w, const QString &id, int step, int p) {
                             EXPECT_EQ(w, win);
                             EXPECT_EQ(id, job.uuid);
                             EXPECT_EQ(step, 2);
                             percents->append(p);
                         });
        return calc.calculate();
    }
    const QString win = QStringLiteral("compare-calc-window");
    kpt::Job job;
    KThreadDataHash *jobs = nullptr;
};

TEST_F(PricingCompareJob, TheFileJobsCalculationOnTheJobData)
{
    const QString log = kpt::freshDir(QStringLiteral("compare-calc-log")) + QStringLiteral("kmx.log");
    // The log path is a global shared with other tests. It is put back right after the calculation
    // and before the first assertion on its result, so a failure cannot leave it changed.
    const QString previousLog = g_strLogPathFileName;
    g_strLogPathFileName = log;
    open(kSample, 0, 1);
    // A job without a match result gets one, kept in the job data.
    delete job.data->matchResult;
    // Null is what tells the calculation to make a new match result; after the delete alone the
    // pointer would still look set.
    job.data->matchResult = nullptr;
    QList<int> percents;
    const int result = calculate(&percents);
    g_strLogPathFileName = previousLog;
    ASSERT_EQ(result, 0);
    // The job reports 26 and 30 between the controller's 23 and 38, and ends at 77 without the
    // 100.
    EXPECT_EQ(percents, (QList<int>{23, 26, 30, 38, 62, 77}));
    ASSERT_TRUE(job.data->matchResult);
    // The fresh match result has no floor area: every unit index stays as made.
    for (const KMatchResultChildRecord *r : job.data->matchResult->results)
        EXPECT_EQ(r->unitindex, 0);

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("start calculate:") + QString(66, QLatin1Char('-'))));
    // The second of the template's four kind-6 elements is its one bill-code element.
    EXPECT_TRUE(text.contains(QStringLiteral("getMatchResultChildData_RGGR，No:1........Sum:4")));
    // The counts are exact, so a step that ran or logged twice would fail here.
    EXPECT_EQ(text.count(QStringLiteral("getMatchResultChildData_Material ResID")), 1);
    EXPECT_EQ(text.count(QStringLiteral("end calRGGR<<<<")), 1);
}

// Keeps the match result that open gave a floor area, so the figures must equal those of the data
// source test. Only the project id differs, being the job's uuid.
TEST_F(PricingCompareJob, TheFiguresThroughTheJobData)
{
    open(kSample, 0, 1);
    QList<int> percents;
    ASSERT_EQ(calculate(&percents), 0);
    expectSampleFigures(job.data->matchResult, job.uuid);
}

// Covers three ways of not finding a job: an unknown window, an unknown job in a known window, and
// KCalNormal made without job data. The first also must not report progress.
TEST_F(PricingCompareJob, UnknownWindowOrJobEndsWithSix)
{
    QList<int> percents;
    KCompareCalculate unknown(QStringLiteral("no-window"), QStringLiteral("no-job"));
    QObject::connect(&unknown, &KCompareCalculate::sig_sendCompareCalStepNum,
                     [&](const QString &, const QString &, int, int p) { percents.append(p); });
    EXPECT_EQ(unknown.calculate(), 6);
    EXPECT_TRUE(percents.isEmpty());
    open(kSample, 0, 1);
    KCompareCalculate otherJob(win, QStringLiteral("no-job"));
    EXPECT_EQ(otherJob.calculate(), 6);
    KCalNormal unregistered(QStringLiteral("no-job"));
    EXPECT_EQ(unregistered.calculate(), 6);
}

TEST_F(PricingCompareJob, PricingCompareNormSampleCalculatesInsteadOfEndingWithSix)
{
    open(kSampleNorm, 1, 2);
    QList<int> own;
    ASSERT_EQ(calculate(&own), 0);
    // The helper listens to KCompareCalculate's signal only. For a norm job that object sends
    // nothing, so the list stays empty although the calculation ran.
    EXPECT_TRUE(own.isEmpty()) << "the norm calculation reports its own progress";
    const KMatchResult *m = job.data->matchResult;
    ASSERT_TRUE(find(m, 5, "001") && find(m, 5, "002"));
    EXPECT_EQ(find(m, 5, "001")->measurevalue, kNormRootA);
    EXPECT_EQ(find(m, 5, "002")->measurevalue, kNormRootB);
    EXPECT_EQ(find(m, 5, "001")->mcisingleprojid, job.uuid);
    ASSERT_TRUE(find(m, 1, "001"));
    EXPECT_EQ(find(m, 1, "001")->measurevalue, kProjectAmount);
    ASSERT_TRUE(find(m, 4, "001"));
    EXPECT_EQ(find(m, 4, "001")->measurevalue, kKind4Days);
    EXPECT_EQ(find(m, 4, "001")->unit, QStringLiteral("工日/m2"));
    EXPECT_EQ(m->projecttype, 1);
    EXPECT_EQ(m->bqversion, QString::fromUtf8(kNormBqVersion));
    EXPECT_EQ(m->province, QString::fromUtf8(kProvince));

    // Its own progress, as step 2 under the job uuid.
    QList<int> percents;
    // Runs a second time on the same job data, after the figures were checked, and this time only
    // for the signals. They carry no window name, just uuid, step and percentage, and end at 62.
    KCalNormal normal(job.uuid, job.data);
    QObject::connect(&normal, &KCalNormal::sig_sendCalStepNum, [&](const QString &uuid, int step, int p) {
        EXPECT_EQ(uuid, job.uuid);
        EXPECT_EQ(step, 2);
        percents.append(p);
    });
    EXPECT_EQ(normal.calculate(), 0);
    EXPECT_EQ(percents, (QList<int>{23, 36, 40, 49, 58, 62}));
}

} // namespace

} // namespace kcompare_test

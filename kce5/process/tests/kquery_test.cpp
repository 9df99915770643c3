// The pricing-model queries over the generated pricing files: what the index-flow query and the
// comparison file query put into a job's container, their progress and their error codes.
#include "kpricingtest.h"

#include "process/kgetcomparequerykcedata.h"
#include "process/kgetquerykcedata.h"
#include "process/kpricingtablereader.h"
#include "process/kworkfolders.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "kbyhand.h"
#include "kfixturedescription.h"
#include "ktb/ktbhandles.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kquery_test {

namespace {

using namespace kpricing;
const QString kA = QString::fromUtf8(kUnitANodeId), kB = QString::fromUtf8(kUnitBNodeId);

// What one run leaves for the test: its return code and the percents in order of arrival. The code
// starts at -100, which no test expects, so a result that was not assigned can't pass for success,
// which is 0.
struct QueryRun {
    int result = -100;
    QList<int> percents;
};

// Runs the index-flow query on the calling thread, so the percents are complete when run()
// returns. The query is given the job's uuid, not its data: the job has to be registered first,
// and what was read is found in job.data.
QueryRun runQuery(const kpt::Job &job)
{
    KGetQueryKCEData query(job.uuid, {job.file}, {job.bidModel}, job.workDir);
    QueryRun run;
    QObject::connect(&query, &KGetQueryKCEData::sig_sendCalStepNum, [&](const QString &uuid, int step, int percent) {
        EXPECT_EQ(uuid, job.uuid);
        EXPECT_EQ(step, 1);
        run.percents.append(percent);
    });
    run.result = query.run();
    return run;
}

// Finds a unit by the node id it has in the pricing file. The record's own uuid is another field,
// the one other records repeat as bidNodeUuid. Null if the unit was not read, so callers assert
// before they dereference it.
KBidnodeRecord *unitRecord(const KQueryKCEData *q, const QString &bidNodeId)
{
    for (KBidnodeRecord *r : q->bidNodeRecords)
        if (r->bidNodeId == bidNodeId)
            return r;
    return nullptr;
}

template <class Hash>
int countOf(const Hash &hash, const QString &bidNodeUuid)
{
    int n = 0;
    for (const auto *r : hash)
        n += r->bidNodeUuid == bidNodeUuid;
    return n;
}

// Keeps the jobs a test has registered, so that TearDown can drop them even when a failed ASSERT_
// has left the test body early.
class PricingQuerySample : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const kpt::Job &job : jobs)
            kpt::dropJob(job);
    }
    // The name takes the number of jobs made so far: the first is query-0, the next query-1. The
    // returned copy and the one in the list point to the same job data, so what a query fills
    // shows in both.
    kpt::Job job(const char *container, const QStringList &checked)
    {
        kpt::Job j = kpt::bidJob(container, checked, QStringLiteral("query-%1").arg(jobs.size()));
        kpt::registerJob(j);
        jobs.append(j);
        return j;
    }
    QList<kpt::Job> jobs;
};

TEST_F(PricingQuerySample, BothUnitsFillTheContainer)
{
    const kpt::Job j = job(kSample, {kA, kB});
    const QueryRun run = runQuery(j);
    ASSERT_EQ(run.result, 0);
    // first() and last() need a non-empty list, hence ASSERT and not EXPECT.
    ASSERT_FALSE(run.percents.isEmpty());
    EXPECT_EQ(run.percents.first(), 18);
    EXPECT_TRUE(std::is_sorted(run.percents.begin(), run.percents.end()));
    EXPECT_LE(run.percents.last(), 100);

    const KQueryKCEData *q = j.data->queryData;
    EXPECT_EQ(q->bidNodeRecords.size(), 2);
    EXPECT_EQ(q->billItemTitles.size(), kBillTitleCount);
    EXPECT_EQ(q->billItems.size(), kBillItemCount);
    EXPECT_EQ(q->resources.size(), 4);
    EXPECT_EQ(q->labourResources.size(), 2);
    EXPECT_EQ(q->normItems.size(), 6);
    EXPECT_EQ(q->lmmDetails.size(), 8);
    // Four for each unit: the root, its two children and one grandchild, as the level codes below
    // spell out.
    EXPECT_EQ(q->measureItems.size(), 8);
    // The trade summary's detail of type 1 is in "Summary" already.
    EXPECT_EQ(q->summaries.size(), 4);
    EXPECT_EQ(q->indexInfos.size(), 2);
    for (const KIndexInfo *info : q->indexInfos)
        EXPECT_EQ(info->value, QString::fromUtf8(kIndexInfoValue));

    const KBidnodeRecord *a = unitRecord(q, kA), *b = unitRecord(q, kB);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->nodeName, QString::fromUtf8(kUnitAName));
    EXPECT_EQ(a->amount, kUnitAAmount);
    EXPECT_EQ(b->amount, kUnitBAmount);
    EXPECT_EQ(a->parentId, QStringLiteral("2"));
    EXPECT_EQ(a->normDbId, kNormDbId);
    EXPECT_EQ(a->bqEstiStyle, kBqEstiStyle);
    EXPECT_EQ(b->estiType, 1);
    EXPECT_EQ(countOf(q->billItems, a->uuid), 3);
    EXPECT_EQ(countOf(q->billItems, b->uuid), 2);

    // Top titles take the unit name and the run's title numbers; children point at them.
    QSet<int> seqs;
    for (const KBQItemTitleRecord *t : q->billItemTitles) {
        if (t->parentTitleId == -1) {
            seqs.insert(t->rootSeq);
            EXPECT_EQ(t->description, t->bidNodeUuid == a->uuid ? QString::fromUtf8(kUnitAName) : QString::fromUtf8(kUnitBName));
        } else {
            EXPECT_EQ(t->rootSeq, -1);
            ASSERT_TRUE(q->billItemTitles.contains(t->parentTitleUuid));
            EXPECT_EQ(q->billItemTitles.value(t->parentTitleUuid)->bidNodeUuid, t->bidNodeUuid);
        }
    }
    // Compared as a set because the hash gives the titles in no fixed order. Both numbers must
    // occur and no other; which unit has which is left open.
    EXPECT_EQ(seqs, (QSet<int>{1, 2}));

    // Unit A's item 3: AddiCode before the code, under title 4 (钢筋工程); item 1 alone under title 2.
    const KBQItemRecord *item3 = nullptr;
    for (const KBQItemRecord *i : q->billItems)
        if (i->code == QString::fromUtf8(kItem3Code))
            item3 = i;
    ASSERT_TRUE(item3);
    EXPECT_EQ(item3->code9, QString::fromUtf8(kItem3Code9));
    EXPECT_EQ(item3->bidNodeUuid, a->uuid);
    // Goes from title to items: unit A's titles of that description, the item uuids filed under
    // them in bqItemsOfTitle, then the codes in billItems. The result is sorted, since hash order
    // is not fixed.
    auto itemsOfTitle = [&](const QString &description) {
        QStringList codes;
        for (const KBQItemTitleRecord *t : q->billItemTitles)
            if (t->bidNodeUuid == a->uuid && t->description == description)
                for (const QString &uuid : q->bqItemsOfTitle.value(t->uuid))
                    codes.append(q->billItems.value(uuid)->code);
        codes.sort();
        return codes;
    };
    EXPECT_EQ(itemsOfTitle(QStringLiteral("土石方工程")), QStringList{QString::fromUtf8(kItemCode0101)});
    EXPECT_EQ(itemsOfTitle(QStringLiteral("钢筋工程")), QStringList{QString::fromUtf8(kItem3Code)});

    // Measure items: a root per unit, then 001001, 001002 and 001001001 under it.
    QStringList levelsA, levelsB;
    for (const KMeasureItemRecord *m : q->measureItems)
        (m->bidNodeUuid == a->uuid ? levelsA : levelsB).append(m->levelCode);
    levelsA.sort();
    levelsB.sort();
    // Three digits are added at each level: 001 is unit A's root, 001001 its child and 001001001
    // the child of that. As text a code sorts before its longer descendants. Unit B's root is 002,
    // so the codes of the two can't collide.
    EXPECT_EQ(levelsA, (QStringList{"001", "001001", "001001001", "001002"}));
    EXPECT_EQ(levelsB, (QStringList{"002", "002001", "002001001", "002002"}));

    // Labour details carry the rate; material resources the sum of their positive details.
    int labourDetails = 0;
    for (const KLMMDetailRecord *d : q->lmmDetails)
        if (d->isLabour) {
            ++labourDetails;
            EXPECT_EQ(d->labourRate, kLabourRate);
            EXPECT_EQ(d->bqCode9, QStringLiteral("010101001"));
        }
    EXPECT_EQ(labourDetails, 2);
    for (const KResourceRecord *r : q->resources) {
        // The unit of measure tells labour from material here. A labour resource must stay at 0;
        // the others must match their own unit's total exactly, as EXPECT_EQ on doubles allows no
        // tolerance.
        const double expected = r->unit == QString::fromUtf8(kLabourUnit) ? 0.0 // labour resources get no total
                                : r->bidNodeUuid == a->uuid                ? kUnitAMaterial
                                                                           : kUnitBMaterial;
        EXPECT_EQ(r->detailQuantity, expected) << qPrintable(r->code);
    }
    // Kept as the readers define it: measure norms find no owner.
    for (const KNormalItemRecord *n : q->normItems) {
        // One check for two cases: a norm of owner kind 2 must have an empty parent uuid, and any
        // other norm must point to a bill item that is in the container.
        EXPECT_EQ(n->ownerKind == 2 ? n->parentUuid.isEmpty() : q->billItems.contains(n->parentUuid), true);
        EXPECT_FALSE(n->resourceUuid.isEmpty());
    }
    // Two units read: no rule names.
    EXPECT_TRUE(j.data->matchResult->bqcalcrulename.isEmpty());
    EXPECT_TRUE(j.data->matchResult->normcalcrulename.isEmpty());
}

// The same container as in the test before, with one unit checked instead of two: the rule names
// depend on how many units are read, not on the file.
TEST_F(PricingQuerySample, OneCheckedUnitGivesTheRuleNames)
{
    const kpt::Job j = job(kSample, {kB});
    ASSERT_EQ(runQuery(j).result, 0);
    EXPECT_EQ(j.data->queryData->bidNodeRecords.size(), 1);
    EXPECT_EQ(j.data->matchResult->bqcalcrulename, QString::fromUtf8(kBillRuleName));
    EXPECT_EQ(j.data->matchResult->normcalcrulename, QString::fromUtf8(kNormRuleName));
}

TEST_F(PricingQuerySample, CasesOfTheGeneratedFiles)
{
    struct Case {
        const char *container;
        int result;
        int bidNodes;
        int itemsOfA;
    } cases[] = {
        {kMixedEstiType, 11, 1, 3}, // stops at unit B, unit A's records stay
        {kNoResource, 0, 2, 3},     // unit A lacks "Resource": the run goes on
        {kLowerCase, 0, 2, 3},      // "kce_1003.ktb" found without regard to case
        {kCorruptUnit, 20, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.container);
        const kpt::Job j = job(c.container, {kA, kB});
        const QueryRun run = runQuery(j);
        EXPECT_EQ(run.result, c.result);
        // A run that ends with an error code still reports 100 at the end here. The comparison
        // query must not, as its own test below checks.
        if (c.result > 0) {
            EXPECT_EQ(run.percents.last(), 100);
        }
        const KQueryKCEData *q = j.data->queryData;
        EXPECT_EQ(q->bidNodeRecords.size(), c.bidNodes);
        const KBidnodeRecord *a = unitRecord(q, kA);
        if (c.itemsOfA) {
            ASSERT_TRUE(a);
            EXPECT_EQ(countOf(q->billItems, a->uuid), c.itemsOfA);
        }
        // Compares the pointers, not the text. That works because the table holds the constant
        // itself; a copy of the string would not match.
        if (c.container == kNoResource) {
            for (const KNormalItemRecord *n : q->normItems)
                EXPECT_EQ(n->resourceUuid.isEmpty(), n->bidNodeUuid == a->uuid);
            for (const KLMMDetailRecord *d : q->lmmDetails)
                EXPECT_FALSE(d->isLabour && d->bidNodeUuid == a->uuid);
        }
    }
}

TEST_F(PricingQuerySample, JobsWithoutFilesOrData)
{
    kpt::app();
    KGetQueryKCEData none(QStringLiteral("no-files"), {}, {}, QString());
    QList<int> percents;
    QObject::connect(&none, &KGetQueryKCEData::sig_sendCalStepNum, [&](const QString &, int, int p) { percents.append(p); });
    // No files is not an error, even though this uuid was not registered: the result is 0 and not
    // the 3 of an unknown job, and 18 is the one percent sent.
    EXPECT_EQ(none.run(), 0);
    EXPECT_EQ(percents, QList<int>{18});

    // A job that is not registered, and a file the job does not hold.
    const kpt::Job j = job(kSample, {kA});
    // Two ways to 3. First the file is right but the uuid belongs to no registered job, then the
    // uuid is right but the path, with .other added, is not among the job's files.
    KGetQueryKCEData unknown(QStringLiteral("unknown-job"), {j.file}, {j.bidModel}, j.workDir);
    EXPECT_EQ(unknown.run(), 3);
    KGetQueryKCEData otherFile(j.uuid, {j.file + QStringLiteral(".other")}, {j.bidModel}, j.workDir);
    EXPECT_EQ(otherFile.run(), 3);
    EXPECT_TRUE(j.data->queryData->bidNodeRecords.isEmpty());
}

TEST_F(PricingQuerySample, TheSingleUnitFile)
{
    kpt::Job j = kpt::singleJob(QStringLiteral("query-single"));
    kpt::registerJob(j);
    // This job was made without job(), so it has to be put into the list by hand for TearDown to
    // drop it.
    jobs.append(j);
    const QueryRun run = runQuery(j);
    ASSERT_EQ(run.result, 0);
    // With one unit the whole series is known, so it is compared exactly. It ends at 90: this run
    // succeeds without sending 100.
    EXPECT_EQ(run.percents, (QList<int>{18, 20, 30, 40, 45, 50, 60, 70, 80, 90}));
    const KQueryKCEData *q = j.data->queryData;
    ASSERT_EQ(q->bidNodeRecords.size(), 1);
    const KBidnodeRecord *unit = *q->bidNodeRecords.cbegin();
    EXPECT_EQ(unit->nodeName, QString::fromUtf8(kSingleName));
    EXPECT_EQ(unit->bidNodeId, j.data->fileDatas.value(j.file)->bidNodes.cbegin().key());
    EXPECT_EQ(unit->amount, kUnitAAmount);
    EXPECT_EQ(q->billItems.size(), 3);
    EXPECT_EQ(j.data->matchResult->bqcalcrulename, QString::fromUtf8(kBillRuleName));
}

// ---- The comparison file query ----

class PricingCompareFileQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        job = kpt::bidJob(kSample, {kA}, QStringLiteral("compare-query"));
        jobs = new KThreadDataHash;
        jobs->insert(job.uuid, job.data);
        g_pMapCompareThreadData->insert(win, jobs);
    }
    // The window's entry leaves the global map before its hash is deleted, so the map holds no
    // dangling pointer. The special prefixes are global too and would otherwise change the item
    // codes of later tests.
    void TearDown() override
    {
        g_pMapCompareThreadData->remove(win);
        delete jobs;
        delete job.data;
        g_mapProjSpecialBQItem.clear();
    }
    QueryRun run(const char *container = nullptr)
    {
        const QString file = container ? kpt::fixture(container) : job.file;
        KGetCompareQueryKCEData query(win, job.uuid, file, job.bidModel, kce5::fileWorkFolder(job.workDir, 0));
        QueryRun r;
        QObject::connect(&query, &KGetCompareQueryKCEData::sig_sendCompareCalStepNum,
                         [&](const QString &w, const QString &id, int step, int percent) {
                             EXPECT_EQ(w, win);
                             EXPECT_EQ(id, job.uuid);
                             EXPECT_EQ(step, 1);
                             r.percents.append(percent);
                         });
        r.result = query.run();
        return r;
    }
    const QString win = QStringLiteral("compare-window");
    kpt::Job job;
    KThreadDataHash *jobs = nullptr;
};

TEST_F(PricingCompareFileQuery, OneUnitOfFourRowsReportsItsShareAndReadsItsTables)
{
    g_mapProjSpecialBQItem.insert(QStringLiteral("0101"), QStringLiteral("S0101"));
    g_mapProjSpecialBQItem.insert(QStringLiteral("010101"), QStringLiteral("S010101XYZ"));
    const QueryRun r = run();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.percents, (QList<int>{18, 58, 64, 66, 67, 68, 70, 72, 74, 76, 78}));
    const KQueryKCEData *q = job.data->queryData;
    EXPECT_EQ(q->bidNodeRecords.size(), 1);
    EXPECT_EQ(q->billItems.size(), 3);
    EXPECT_TRUE(q->billItemTitles.isEmpty());
    EXPECT_TRUE(q->bqItemsOfTitle.isEmpty());
    EXPECT_TRUE(q->measureItems.isEmpty());
    EXPECT_TRUE(q->indexInfos.isEmpty());
    EXPECT_EQ(q->summaries.size(), 2);
    // The greatest matching special prefix names the item; AddiCode is not read.
    QStringList codes;
    for (const KBQItemRecord *i : q->billItems)
        codes.append(i->code + QLatin1Char('|') + i->code9);
    codes.sort();
    // code9 is the first nine characters of the code, after any replacement: S010101XYZ gives
    // S010101XY. The longer prefix 010101 won, or S0101 would stand there. 040101001001 has 0101
    // inside but not at its start, so it stays as it was.
    EXPECT_EQ(codes, (QStringList{QStringLiteral("010401001001|010401001"), QStringLiteral("040101001001|040101001"),
                                  QStringLiteral("S010101XYZ|S010101XY")}));
    EXPECT_TRUE(job.data->matchResult->bqcalcrulename.isEmpty());
}

TEST_F(PricingCompareFileQuery, NothingSelectedOrNoJob)
{
    job.data->fileDatas.value(job.file)->bidNodes.value(kA)->checked = false;
    QueryRun r = run();
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.percents, QList<int>{18});
    EXPECT_TRUE(job.data->queryData->bidNodeRecords.isEmpty());

    r = run(kNoKtbFiles); // a file the job does not hold
    EXPECT_EQ(r.result, 3);
    // A failure is no 100 %: the centre would list the file as opened.
    EXPECT_EQ(r.percents, QList<int>{18});
}

// ---- The readers on small models of their own ----

TEST(PricingTableReaders, IdsThatDifferAboveBit31StayApart)
{
    kpt::app();
    // 4294967297 is 2^32 + 1, and its lower 32 bits are 1, the id of the first item. The norm row
    // names the large id: cut to 32 bits it would land on item 010101001001, and not on
    // 010401001001, which the checks below demand.
    const QString text = QStringLiteral(R"({"models": {"unit": {"databases": [{"name": "BusinessDB", "tables": [
        {"name": "FBFX:BQItem", "fields": [{"name": "RowID", "kind": "key"}, {"name": "BQItemID", "type": "int64"},
            {"name": "BQItemTitleID", "type": "int64"}, {"name": "Code", "type": "string"}, {"name": "AddiCode", "type": "string"},
            {"name": "Unit", "type": "string"}, {"name": "Quantity", "type": "double"}, {"name": "Amount", "type": "double"}],
         "rows": [[1, 1, 0, "010101001001", null, "m3", 1, 10], [2, 4294967297, 0, "010401001001", null, "m3", 2, 20]]},
        {"name": "CSXM:NormItem", "fields": [{"name": "NormItemID", "kind": "key"}], "rows": []},
        {"name": "FBFX:NormItem", "fields": [{"name": "RowID", "kind": "key"}, {"name": "NormItemID", "type": "int64"},
            {"name": "BQItemID", "type": "int64"}, {"name": "ResID", "type": "int64"}, {"name": "DBID", "type": "integer"},
            {"name": "DBItemID", "type": "integer"}, {"name": "Code", "type": "string"}, {"name": "Unit", "type": "string"},
            {"name": "Quantity", "type": "double"}, {"name": "NormAmount", "type": "double"},
            {"name": "NormEquipmentAmount", "type": "double"}, {"name": "NormPrimaryMaterialAmount", "type": "double"}],
         "rows": [[1, 7, 4294967297, 0, 12, 1, "1-1", "m3", 1, 1, 1, 1]]}]}]}}})");
    QString error;
    const KTBModel model = kfixture::modelFromText(text, QStringLiteral("unit"), &error);
    ASSERT_FALSE(model.isNull()) << qPrintable(error);
    KQueryKCEData container;
    kce5::KPricingTableReader reader(&container, kce5::indexFlowRules());
    // Bill items go first: the norm reader turns BQItemID into the uuid of an item that is already
    // in the container. The id map is empty, as the model has no title table and both rows have
    // title id 0.
    ASSERT_EQ(reader.readBillItems(model, QStringLiteral("unit"), kce5::KIdMap()), 0);
    ASSERT_EQ(reader.readNormItems(model, QStringLiteral("unit")), 0);
    ASSERT_EQ(container.normItems.size(), 1);
    const KNormalItemRecord *norm = *container.normItems.cbegin();
    ASSERT_TRUE(container.billItems.contains(norm->parentUuid));
    EXPECT_EQ(container.billItems.value(norm->parentUuid)->code, QStringLiteral("010401001001"));
    EXPECT_EQ(norm->bqCode9, QStringLiteral("010401001"));
    // NormAmount, NormEquipmentAmount and NormPrimaryMaterialAmount are 1 each and add up to 3.
    EXPECT_EQ(norm->amount, 3);

    // Without a container every reader refuses.
    kce5::KPricingTableReader none(nullptr, kce5::indexFlowRules());
    EXPECT_EQ(none.readBillItems(model, QString(), kce5::KIdMap()), 3);
    EXPECT_EQ(none.readResources(model, QString()), 3);
    // Missing required tables give -2, missing optional ones 0.
    EXPECT_EQ(reader.readResources(model, QString()), -2);
    // A -2 from a reader need not fail the whole query: the kNoResource case above, with no
    // resource table in unit A, still ends with 0.
    EXPECT_EQ(reader.readLmmDetails(model, QString()), -2);
    EXPECT_EQ(reader.readSummaries(model, QString()), -2);
    EXPECT_EQ(reader.readIndexInfo(model, QString()), 0);
    EXPECT_EQ(reader.readMeasureItems(model, QString(), QString(), 1), 0);
}

// A resource's quantity over its detail rows sums as their decimals combine: hundreds of rows of
// hundredths whose exact total ends in .50, the double nearest that total.
TEST(SumsAndDifferencesAsByHand, TheDetailQuantityOfAResourceIsTheTotalByHand)
{
    kpt::app();
    const std::vector<long long> hundredths = kbyhand::centsEndingInFifty(400, 2024u);
    QStringList rows;
    kbyhand::Fraction total;
    int id = 0;
    // Both %1 take the row's number and the resource id is 5 throughout, so the rows all add to
    // one resource. The expected total is kept as an exact fraction beside them, free of the
    // rounding that adding doubles brings: 0.1 + 0.2 gives 0.30000000000000004.
    for (const long long c : hundredths) {
        rows << QStringLiteral("[%1, %1, 5, %2]").arg(++id).arg(kbyhand::ratio(false, c, 100, 2));
        total = total + kbyhand::Fraction(c, 100);
    }
    const QString detail = QStringLiteral(R"([{"name": "RowID", "kind": "key"}, {"name": "NormItemID", "type": "int64"},
        {"name": "ResID", "type": "int64"}, {"name": "Quantity", "type": "double"}])");
    const QString text = QStringLiteral(R"({"models": {"unit": {"databases": [{"name": "BusinessDB", "tables": [
        {"name": "CSXM:LMMDetail", "fields": %1, "rows": []},
        {"name": "FBFX:LMMDetail", "fields": %1, "rows": [%2]}]}]}}})")
                             .arg(detail, rows.join(QStringLiteral(", ")));
    QString error;
    const KTBModel model = kfixture::modelFromText(text, QStringLiteral("unit"), &error);
    ASSERT_FALSE(model.isNull()) << qPrintable(error);
    KQueryKCEData container;
    kce5::KPricingTableReader reader(&container, kce5::indexFlowRules());
    ASSERT_EQ(reader.readLmmDetails(model, QStringLiteral("unit")), 0);
    ASSERT_EQ(container.lmmDetails.size(), 400);
    // No resource table was read: every row is of the one resource without a uuid.
    ASSERT_EQ(container.detailQuantityByResource.size(), 1);
    // Compared as digits, so an error in the last place shows. The exact total ends in .50, which
    // without trailing zeros reads .5.
    EXPECT_EQ(kbyhand::digitsOf(container.detailQuantityByResource.value(QString())),
              kbyhand::withoutTrailingZeros(kbyhand::rounded(total, 2)));
}

} // namespace

} // namespace kquery_test

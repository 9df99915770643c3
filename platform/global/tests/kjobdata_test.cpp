// The job data: initial values, the remark tests, and one release of everything a job holds.
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QSet>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kjobdata_test {

namespace {

// Counts each object's destruction, so a second free or a leak shows without a sanitizer too.
// Objects count by the number they were made with: a freed object's address may be given to
// the next one made.
struct Deaths {
    // Deriving from T means an object is counted whichever owner deletes it through a plain T
    // pointer. The override on the destructor compiles only while T's own destructor is virtual,
    // so a record type that loses its virtual destructor stops the build here.
    template <class T>
    struct Tracked final : T {
        Tracked(Deaths *owner, int number) : deaths(owner), serial(number) {}
        ~Tracked() override { ++deaths->seen[serial]; }
        // Not owned. The Deaths object has to outlive each object it made, so the tests declare it
        // first.
        Deaths *deaths;
        int serial;
    };
    // Serial number to number of destructions. The first destruction creates the entry at 1 and a
    // second free raises it to 2. A leaked object has no entry at all, so leaks show in the size
    // of the hash and double frees in its values.
    QHash<int, int> seen;
    // Both the next serial and the number of objects made so far: after three calls the serials 0,
    // 1 and 2 are in use and made is 3.
    int made = 0;
    template <class T>
    T *make()
    {
        return new Tracked<T>(this, made++);
    }
};

} // namespace

TEST(GlobalJobData, ConstructorsGiveTheInitialValues)
{
    KThreadData job;
    ASSERT_NE(job.queryData, nullptr);
    ASSERT_NE(job.matchResult, nullptr);
    EXPECT_TRUE(job.matchResult->results.isEmpty());
    EXPECT_TRUE(job.jobActive);
    EXPECT_FALSE(job.indexSaved);
    EXPECT_EQ(job.getKCEFileData(QStringLiteral("/no/such.KCE5")), nullptr);

    EXPECT_TRUE(KKCEFileData().valid);
    EXPECT_EQ(KBidNodeData().parentId, -1);
    EXPECT_EQ(KBQItemTitleRecord().parentTitleId, -1);
    EXPECT_EQ(KBQItemTitleRecord().rootSeq, -1);
    EXPECT_EQ(KNormalItemTitleRecord().parentId, -1);
    EXPECT_EQ(KMeasureItemRecord().parentId, -1);
    EXPECT_EQ(KBidnodeRecord().nodeType, 2);

    // Measure items are keyed by the uuid they are made with; element ids tie results to elements.
    QSet<QString> ids;
    // Each round adds two ids to one set, so a repeat among the uuids, among the element ids or
    // between the two kinds leaves fewer than 200.
    for (int i = 0; i < 100; ++i) {
        KMeasureItemRecord item;
        EXPECT_FALSE(item.uuid.isEmpty());
        ids.insert(item.uuid);
        KPbElementRecord element;
        EXPECT_FALSE(element.pbselementid.isEmpty());
        ids.insert(element.pbselementid);
    }
    EXPECT_EQ(ids.size(), 200);
}

TEST(GlobalJobData, RemarksMarkTradesAndDetails)
{
    // A remark counts only as an exact, case-sensitive key, one colon and an accepted value.
    // IsTrade takes 1, while FBFX takes 1 or 2 but not 0; a missing value, a letter or a further
    // colon gives neither flag.
    const struct {
        const char *remark;
        bool trade;
        bool detail;
    } cases[] = {{"IsTrade:1", true, false}, {"IsTrade:0", false, false}, {"IsTrade", false, false},
                 {"FBFX:1", false, true},    {"FBFX:2", false, true},     {"FBFX:0", false, false},
                 {"FBFX:x", false, false},   {"FBFX:1:2", false, false},  {"", false, false},
                 {"fbfx:1", false, false}};
    for (const auto &c : cases) {
        KPbElementRecord element;
        element.setRemark(QString::fromLatin1(c.remark));
        EXPECT_EQ(element.remark, QString::fromLatin1(c.remark));
        EXPECT_EQ(element.IsTrade(), c.trade) << c.remark;
        EXPECT_EQ(element.hasDetail(), c.detail) << c.remark;
    }
}

TEST(GlobalJobData, DeletingTheJobFreesEverythingOnce)
{
    Deaths deaths;
    auto *job = deaths.make<KThreadData>();
    // The constructor has already made a query object that is not tracked. It is deleted before
    // the pointer is replaced, as its leak would not show in the counts.
    delete job->queryData;
    job->queryData = deaths.make<KQueryKCEData>();
    job->uuid = QStringLiteral("job-1");
    g_pMapThreadData->insert(job->uuid, job);

    // Two files; the second also under a back-slash spelling of its path.
    for (const char *path : {"/data/a.KCE5", "/data/b.KCE5"}) {
        auto *file = deaths.make<KKCEFileData>();
        file->fileKind = 2;
        auto *root = deaths.make<KBidNodeData>();
        root->bidNodeId = QStringLiteral("1");
        root->nodeType = 0;
        file->bidNodes.insert(root->bidNodeId, root);
        for (int i = 2; i <= 4; ++i) {
            auto *unit = deaths.make<KBidNodeData>();
            unit->bidNodeId = QString::number(i);
            // Units name their parent by number, not by pointer. The file's bidNodes holds root
            // and units side by side, so freeing that one hash reaches all four nodes.
            unit->parentId = 1;
            unit->nodeType = 2;
            file->bidNodes.insert(unit->bidNodeId, unit);
        }
        job->fileDatas.insert(QString::fromLatin1(path), file);
    }
    // The look-up must treat both separators alike and return the same object, not a second one
    // made for the other spelling.
    EXPECT_EQ(job->getKCEFileData(QStringLiteral("\\data\\b.KCE5")), job->fileDatas.value(QStringLiteral("/data/b.KCE5")));
    EXPECT_EQ(job->getKCEFileData(QStringLiteral("/data/c.KCE5")), nullptr);

    KQueryKCEData *query = job->queryData;
    auto *node = deaths.make<KBidnodeRecord>();
    node->uuid = QStringLiteral("n1");
    query->bidNodeRecords.insert(node->uuid, node);
    for (int i = 0; i < 10; ++i) {
        auto *item = deaths.make<KBQItemRecord>();
        item->uuid = QStringLiteral("bq%1").arg(i);
        query->billItems.insert(item->uuid, item);
    }
    auto *title = deaths.make<KBQItemTitleRecord>();
    title->uuid = QStringLiteral("t1");
    query->billItemTitles.insert(title->uuid, title);
    // This table holds uuids only, so it adds nothing to free; the items belong to billItems.
    query->bqItemsOfTitle.insert(title->uuid, {QStringLiteral("bq0"), QStringLiteral("bq1")});
    // A labour resource sits in both resource hashes.
    auto *labour = deaths.make<KResourceRecord>();
    labour->uuid = QStringLiteral("r1");
    query->resources.insert(labour->uuid, labour);
    // Freeing the values of each hash in turn would destroy this record twice and give it a count
    // of 2.
    query->labourResources.insert(labour->uuid, labour);
    auto *measure = deaths.make<KMeasureItemRecord>();
    query->measureItems.insert(measure->uuid, measure);
    auto *norm = deaths.make<KNormalItemRecord>();
    query->normItems.insert(QStringLiteral("nm"), norm);
    auto *detail = deaths.make<KLMMDetailRecord>();
    query->lmmDetails.insert(QStringLiteral("d"), detail);
    auto *summary = deaths.make<KSummaryRecord>();
    query->summaries.insert(QStringLiteral("s"), summary);
    auto *info = deaths.make<KIndexInfo>();
    query->indexInfos.insert(QStringLiteral("i"), info);
    auto *normTitle = deaths.make<KNormalItemTitleRecord>();
    query->normItemTitles.insert(QStringLiteral("nt"), normTitle);

    // A template whose details sit both in its list and in its table; the same template under
    // two kinds.
    auto *tpl = deaths.make<KSingleTemplateData>();
    tpl->templateId = QStringLiteral("m5");
    for (int i = 0; i < 3; ++i) {
        auto *element = deaths.make<KPbElementRecord>();
        element->pbselementcode = QStringLiteral("001%1").arg(i, 3, 10, QLatin1Char('0'));
        tpl->elements << element;
        auto *md = deaths.make<KKMXModelDetailRecord>();
        // Details 0 and 2 fall under type0 and detail 1 under type1, so one table entry holds
        // several details.
        md->pbsmodeltypeid = QStringLiteral("type%1").arg(i % 2);
        tpl->modelDetailList << md;
        tpl->modelDetails[md->pbsmodeltypeid] << md;
    }
    // Kinds 5 and 9 hold the same pointer, so the job has to recognise a template it has already
    // freed, along with its elements and details.
    job->templates[5].insert(tpl->templateId, tpl);
    job->templates[9].insert(tpl->templateId, tpl);

    // A match result made again, as the calculators do when it is missing.
    delete job->matchResult;
    job->matchResult = deaths.make<KMatchResult>();
    for (int i = 0; i < 4; ++i) {
        auto *child = deaths.make<KMatchResultChildRecord>();
        // Children 0 and 3 both name element 0. The link is a copied id, so the result does not
        // own the template's elements.
        child->mciprojpbselementid = tpl->elements.value(i % 3)->pbselementid;
        job->matchResult->results << child;
        auto *relation = deaths.make<KMatchBQRelationRecord>();
        relation->mciprojpbselementid = child->mciprojpbselementid;
        relation->bqItemUuid = QStringLiteral("bq%1").arg(i);
        job->matchResult->bqRelations << relation;
    }

    // Taking the job out first leaves no dangling pointer in the global map; the one delete must
    // then reach everything below the job.
    delete g_pMapThreadData->take(QStringLiteral("job-1"));
    EXPECT_TRUE(g_pMapThreadData->isEmpty());
    // 47 objects in all: the job, its query, 10 for the two files, 19 records in the query, 7 for
    // the template and 9 for the match result.
    EXPECT_EQ(deaths.seen.size(), deaths.made);
    for (auto it = deaths.seen.cbegin(); it != deaths.seen.cend(); ++it)
        EXPECT_EQ(it.value(), 1);
}

// The same sharing without a job around it: each part has to free its own contents once by itself,
// not rely on the job's clean-up.
TEST(GlobalJobData, PartsFreeTheirOwnWhenDeletedAlone)
{
    Deaths deaths;
    auto *query = deaths.make<KQueryKCEData>();
    auto *shared = deaths.make<KResourceRecord>();
    query->resources.insert(QStringLiteral("r"), shared);
    query->labourResources.insert(QStringLiteral("r"), shared);
    delete query;

    auto *tpl = deaths.make<KSingleTemplateData>();
    auto *md = deaths.make<KKMXModelDetailRecord>();
    tpl->modelDetailList << md;
    // One detail is now referenced three times, once in the list and twice under the same table
    // key.
    tpl->modelDetails[QStringLiteral("t")] << md << md;
    delete tpl;

    auto *file = deaths.make<KKCEFileData>();
    file->bidNodes.insert(QStringLiteral("1"), deaths.make<KBidNodeData>());
    delete file;

    auto *result = deaths.make<KMatchResult>();
    auto *child = deaths.make<KMatchResultChildRecord>();
    // The same child twice in one list: duplicates have to be dropped within a single container
    // too, not just between two.
    result->results << child << child;
    delete result;

    // Eight objects were made, two for each of the four parts.
    EXPECT_EQ(deaths.seen.size(), deaths.made);
    for (auto it = deaths.seen.cbegin(); it != deaths.seen.cend(); ++it)
        EXPECT_EQ(it.value(), 1);
}

} // namespace kjobdata_test

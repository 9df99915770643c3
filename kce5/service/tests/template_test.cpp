// The index template fetch: request addresses, reply cases, and a job's templates from the
// stand-in through the message centre.
#include "kservicejob.h"
#include "kservicetest.h"

#include "compare/kcomparedatasource.h"
#include "compare/kcompareprogress.h"
#include "service/ktemplatefetch.h"

#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace template_test {

namespace {

// The comparison form from a data source filled like the job.
struct CompareSource {
    // The first entry of fileDatas is dereferenced directly, so the job must hold at least one
    // file. Copying happens here and nowhere else: records added to the job after this object is
    // built do not reach the data source.
    explicit CompareSource(const kst::Job &job)
    {
        source.getFileData()->estiType = job.data()->fileDatas.begin().value()->estiType;
        // This is the value that the comparison address carries as categorycode=101; the job's own
        // address has no such field.
        source.getMatchResult()->categorycode1 = QStringLiteral("101");
        // The records stay the job's: the data source gets its own copies.
        for (KBidnodeRecord *node : job.data()->queryData->bidNodeRecords) {
            auto *copy = new KBidnodeRecord;
            copy->uuid = node->uuid;
            copy->normDbId = node->normDbId;
            copy->bqEstiStyle = node->bqEstiStyle;
            copy->estiType = node->estiType;
            source.getQueryData()->bidNodeRecords.insert(copy->uuid, copy);
        }
        for (KResourceRecord *resource : job.data()->queryData->resources) {
            auto *copy = new KResourceRecord;
            copy->uuid = resource->uuid;
            copy->dbId = resource->dbId;
            source.getQueryData()->resources.insert(copy->uuid, copy);
        }
        for (KNormalItemRecord *norm : job.data()->queryData->normItems) {
            auto *copy = new KNormalItemRecord;
            copy->uuid = norm->uuid;
            copy->dbId = norm->dbId;
            // ownerKind has to travel with the norm, because the fallback keys leave out norms
            // that belong to measure items. Without it the comparison address could not be
            // expected to match the same list as the job's.
            copy->ownerKind = norm->ownerKind;
            source.getQueryData()->normItems.insert(copy->uuid, copy);
        }
    }
    KCompareDataSource source;
};

QString query(const QString &address)
{
    // Without a question mark indexOf gives -1, so mid starts at 0 and the whole address comes
    // back; the anchored patterns then fail and show it.
    return address.mid(address.indexOf(QLatin1Char('?')) + 1);
}

} // namespace

// Both address builders get the same records here. Only prepare() and address() are used with
// them, so the server address needs no listener.
TEST(ServiceTemplate, RequestAddresses)
{
    kst::app();
    g_strServerUrl = QStringLiteral("http://127.0.0.1:1/kmx/");
    struct Case {
        const char *name;
        int projectType;
        bool withoutResources;
        // The patterns are anchored at both ends, so an extra, missing or moved field fails. Lists
        // of two ids are accepted in either order, which keeps the test independent of how the ids
        // are collected.
        const char *jobPattern;
        // Field order differs between the two requests: the comparison puts categorycode after
        // dbid, and fbmatchkey before projecttype where the job puts it after.
        const char *comparePattern;
    };
    const Case cases[] = {
        {"bill pricing: one style, both databases, no fallback keys", 0, false,
         "^estistyle=3&dbid=(10,11|11,10)&matchkey=(5,6|6,5)&projecttype=0$",
         "^estistyle=3&dbid=(10,11|11,10)&categorycode=101&matchkey=(5,6|6,5)&projecttype=0$"},
        {"norm pricing: the estimate types and the divisional norms' databases", 1, false,
         "^estistyle=(1,2|2,1)&dbid=(10,11|11,10)&matchkey=(5,6|6,5)&projecttype=1&fbmatchkey=(20,21|21,20)$",
         "^estistyle=(1,2|2,1)&dbid=(10,11|11,10)&categorycode=101&matchkey=(5,6|6,5)&fbmatchkey=(20,21|21,20)&projecttype=1$"},
        {"no resources: an empty match key", 0, true, "^estistyle=3&dbid=(10,11|11,10)&matchkey=&projecttype=0$",
         "^estistyle=3&dbid=(10,11|11,10)&categorycode=101&matchkey=&projecttype=0$"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kst::Job job(c.projectType);
        if (c.withoutResources)
            job.clearResources();
        // The norms are added for every project type. Type 0 must leave them out of its address
        // altogether, while type 1 sends 20 and 21 once each although 20 is added twice.
        job.addNorm("20", 1);
        job.addNorm("21", 1);
        job.addNorm("20", 1);
        // A measure item's norm is no fallback key.
        job.addNorm("99", 2);
        KGetProjTempletPar perFile(job.uuid(), job.data());
        ASSERT_TRUE(perFile.prepare());
        // The server address ends in a slash and the path is joined to it without a second one;
        // estistyle is the first field of the query.
        EXPECT_TRUE(perFile.address().startsWith("http://127.0.0.1:1/kmx/api/ndb!commonpbsdata.do?estistyle="));
        EXPECT_TRUE(QRegularExpression(c.jobPattern).match(query(perFile.address())).hasMatch())
            << perFile.address().toStdString();

        // Built only now, after the norms were added, because the copies are taken in the
        // constructor.
        CompareSource compare(job);
        KGetKCETemplete step(&compare.source);
        ASSERT_TRUE(step.prepare());
        EXPECT_TRUE(QRegularExpression(c.comparePattern).match(query(step.address())).hasMatch())
            << step.address().toStdString();
    }

    // Values are encoded; the list separators stay.
    kst::Job job(0);
    // A raw ampersand would end the matchkey value early and start a new field, so it must appear
    // as %26 in the address.
    job.data()->queryData->resources.begin().value()->dbId = QStringLiteral("a&b");
    KGetProjTempletPar perFile(job.uuid(), job.data());
    ASSERT_TRUE(perFile.prepare());
    EXPECT_TRUE(perFile.address().contains("a%26b")) << perFile.address().toStdString();

    // Without the job's records nothing is sent.
    KGetProjTempletPar none(job.uuid(), nullptr);
    // The progress signal is what is counted: with a null job getData() has to return before it
    // reports its first step.
    QSignalSpy progress(&none, &KGetProjTempletPar::sig_sendCalStepNum);
    none.getData();
    EXPECT_EQ(progress.count(), 0);
}

// Each canned reply is handed straight to evaluate(), first for the job and then for the
// comparison step, so no network is involved and both classes are held to the same code for the
// same reply.
TEST(ServiceTemplate, ReplyCases)
{
    kst::app();
    struct Case {
        const char *name;
        int projectType;
        kwebreq::Reply reply;
        // Zero stands for success. Any other value is expected twice: as the third argument of the
        // job's error signal and as the error() of the comparison step.
        int code;
        // Runs only when code is 0. An ASSERT that fails inside one of these lambdas leaves the
        // lambda alone, and the rest of the loop body still runs.
        std::function<void(const kst::Job &)> check;
    };
    auto ok = [](const char *body) { return kwebreq::Reply::ok(QByteArray(body)); };
    const Case cases[] = {
        {"type 2: a kind-6 key with the estimate type sets that node's id", 2,
         ok(R"({"match": {"6": {"11@2": "t6", "10@2": "wrong"}}})"), 0,
         [](const kst::Job &job) {
             // The key joins the norm database and the estimate type. "11@2" fits node 11 on both
             // halves, while "10@2" names the database of node 10 with an estimate type it does
             // not have, so that node stays empty.
             EXPECT_EQ(job.node(11)->modelId6, "t6");
             EXPECT_EQ(job.node(10)->modelId6, "");
         }},
        {"type 0: the same reply sets nothing", 0, ok(R"({"match": {"6": {"11@2": "t6"}}})"), 0,
         [](const kst::Job &job) { EXPECT_EQ(job.node(11)->modelId6, ""); }},
        {"type 0 looks kinds 5, 6, 9 up by bill style, 7 and 8 by norm database", 0,
         ok(R"({"match": {"5": {"3": "a"}, "7": {"10": "b", "3": "x"}, "8": {"11": "c"}, "9": {"10": "x"}}})"), 0,
         [](const kst::Job &job) {
             // Under kind 5 the key "3" is the bill style. Under kind 7 the same "3" is read as a
             // database that no unit has, and under kind 9 the "10" is read as a style, so both
             // "x" values are ignored.
             EXPECT_EQ(job.node(10)->modelId5, "a");
             EXPECT_EQ(job.node(10)->modelId7, "b");
             EXPECT_EQ(job.node(11)->modelId7, "");
             EXPECT_EQ(job.node(11)->modelId8, "c");
             EXPECT_EQ(job.node(10)->modelId9, "");
         }},
        {"a number or null as a match value sets nothing", 0, ok(R"({"match": {"5": {"3": 7}, "7": {"10": null}}})"), 0,
         [](const kst::Job &job) {
             // "old5" was put on the node before the reply came. The number 7 under a matching key
             // neither replaces nor clears it.
             EXPECT_EQ(job.node(10)->modelId5, "old5");
             EXPECT_EQ(job.node(10)->modelId7, "");
         }},
        {"kind 7 with one element whose unit is a number", 0,
         ok(R"({"Data": {"7": {"t7": {"pbselement": [{"pbselementcode": "0101", "unit": 5, "remark": "IsTrade:1"}, 3],
                                      "modeldetail": [{"pbsmodeltypeid": "1", "matchmasterkey": "m"}, {"pbsmodeltypeid": "1"}]},
                              "empty": 4}}})"),
         0,
         [](const kst::Job &job) {
             // "empty" has the number 4 where an object belongs and still gets an entry, one
             // without elements; that makes two templates of kind 7.
             ASSERT_EQ(job.data()->templates.value(7).size(), 2);
             KSingleTemplateData *t = job.data()->templates.value(7).value("t7");
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(t->templateId, "t7");
             // The element list holds an object and the number 3; entries that are not objects are
             // dropped, so one is left.
             ASSERT_EQ(t->elements.size(), 1);
             EXPECT_EQ(t->elements.front()->pbselementcode, "0101");
             // A number is not turned into text: unit 5 gives an empty unit, not "5".
             EXPECT_EQ(t->elements.front()->unit, "");
             EXPECT_TRUE(t->elements.front()->IsTrade());
             EXPECT_EQ(t->modelDetailList.size(), 2);
             // Both rows share the type id "1". The table by type keeps them side by side instead
             // of letting the second replace the first, even though the second has no
             // matchmasterkey.
             EXPECT_EQ(t->modelDetails.value("1").size(), 2);
             EXPECT_TRUE(job.data()->templates.value(7).value("empty")->elements.isEmpty());
             // Kinds the reply leaves out keep their tables.
             EXPECT_EQ(job.data()->templates.value(5).size(), 1);
         }},
        {"Data as an array is a success that stores nothing", 0, ok(R"({"Data": [1, 2]})"), 0,
         [](const kst::Job &job) { EXPECT_EQ(job.data()->templates.size(), 1); }},
        {"an empty object is a success", 0, ok("{}"), 0, [](const kst::Job &) {}},
        {"status 404", 0, kwebreq::Reply::ok("{}", 404), 12, [](const kst::Job &) {}},
        {"a network error", 0, kwebreq::Reply::failed(), 12, [](const kst::Job &) {}},
        {"an empty body", 0, ok(""), 5, [](const kst::Job &) {}},
        {"an array", 0, ok("[]"), 5, [](const kst::Job &) {}},
        {"an HTML page", 0, ok("<html><body>500</body></html>"), 5, [](const kst::Job &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kst::Job job(c.projectType);
        // This id shows whether a reply overwrites or keeps what was there. It also leaves one
        // unit with a template id, so replies that match nothing, such as "{}", are not the
        // none-matched case that ends in code 22 in the next test.
        job.node(10)->modelId5 = QStringLiteral("old5");
        auto *kept = new KSingleTemplateData;
        job.data()->templates[5].insert("kept", kept);

        KGetProjTempletPar perFile(job.uuid(), job.data());
        ASSERT_TRUE(perFile.prepare());
        // From here to the end of the loop body this name hides the reply helper ok() declared
        // above.
        QSignalSpy ok(&perFile, &KGetProjTempletPar::sig_getTemplateOk);
        QSignalSpy error(&perFile, &KGetProjTempletPar::sig_error);
        QSignalSpy compareError(&perFile, &KGetProjTempletPar::sig_getCompareError);
        QSignalSpy finished(&perFile, &KGetProjTempletPar::sig_finished);
        perFile.evaluate(c.reply);
        // The end signal comes once per reply, on success and on failure alike.
        EXPECT_EQ(finished.count(), 1);
        if (c.code == 0) {
            EXPECT_EQ(ok.count(), 1);
            EXPECT_EQ(error.count(), 0);
            c.check(job);
        } else {
            EXPECT_EQ(ok.count(), 0);
            ASSERT_EQ(error.count(), 1);
            EXPECT_EQ(error.at(0).at(1).toString(), "读取服务器模板错误");
            EXPECT_EQ(error.at(0).at(2).toInt(), c.code);
            ASSERT_EQ(compareError.count(), 1);
            EXPECT_EQ(compareError.at(0).at(1).toInt(), 1);
            // The comparison's signal carries 5 for every failed reply here, also where the job's
            // own error code is 12.
            EXPECT_EQ(compareError.at(0).at(2).toInt(), 5);
            // A failure leaves the job as it was.
            EXPECT_EQ(job.data()->templates.value(5).value("kept"), kept);
            EXPECT_EQ(job.node(10)->modelId5, "old5");
        }

        // The comparison step gives the same verdict as a code, and ends its progress at 100.
        CompareSource compare(job);
        KGetKCETemplete step(&compare.source);
        ASSERT_TRUE(step.prepare());
        QSignalSpy stepFinished(&step, &KGetKCETemplete::sig_finished);
        step.evaluate(c.reply);
        // The copied units carry no template ids, yet a reply that matches nothing still gives 0
        // here: stopping with code 22 belongs to the job's fetch, not to this step.
        EXPECT_EQ(step.error(), c.code);
        EXPECT_EQ(step.progressDelegate()->value(), 100);
        EXPECT_EQ(stepFinished.count(), 1);
        if (c.code != 0)
            EXPECT_TRUE(compare.source.templateKeys().isEmpty());
    }
}

// Units no template of any kind matched: none of the job's → the job stops with code 22 naming
// each unit with its norm database and trade as the file holds them; some → the job goes on and
// keeps their sentences for the results page; all matched → nothing is kept.
TEST(ServiceTemplate, UnitsNoTemplateMatchesAreNamed)
{
    kst::app();
    const QString ten = QStringLiteral("单位工程 土建 的定额库（编号 10）和专业（编号 7）没有对应的指标模板");
    const QString eleven = QStringLiteral("单位工程 安装 的定额库（编号 11）和专业（编号 8）没有对应的指标模板");
    const struct {
        const char *name;
        // In type 0, kind 9 is looked up by bill style, so the key "3" in the first case covers
        // unit 11, while unit 10 is found by its database under kind 7. In the second case 10 is
        // found and 12 belongs to no unit, which leaves 11 without a template.
        const char *body;
        // The sentences are expected in the order of the units, 10 before 11, and are kept in the
        // job whether or not it stops.
        QStringList missing;
        bool stops;
    } cases[] = {
        {"both matched, by different kinds", R"({"match": {"7": {"10": "a"}, "9": {"3": "b"}}})", {}, false},
        {"a key of another unit leaves this one without", R"({"match": {"8": {"10": "a", "12": "x"}}})", {eleven}, false},
        {"an empty match", R"({"match": {}, "Data": {}})", {ten, eleven}, true},
        {"no match at all, only templates", R"({"Data": {"7": {"a": {}}}})", {ten, eleven}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kst::Job job(0);
        job.node(10)->nodeName = QStringLiteral("土建");
        job.node(10)->bqTradeId = 7;
        job.node(11)->nodeName = QStringLiteral("安装");
        job.node(11)->bqTradeId = 8;
        KGetProjTempletPar perFile(job.uuid(), job.data());
        ASSERT_TRUE(perFile.prepare());
        QSignalSpy ok(&perFile, &KGetProjTempletPar::sig_getTemplateOk);
        QSignalSpy error(&perFile, &KGetProjTempletPar::sig_error);
        QSignalSpy compareError(&perFile, &KGetProjTempletPar::sig_getCompareError);
        QSignalSpy finished(&perFile, &KGetProjTempletPar::sig_finished);
        perFile.evaluate(kwebreq::Reply::ok(QByteArray(c.body)));
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(job.data()->unitsWithoutTemplate, c.missing);
        if (c.stops) {
            EXPECT_EQ(ok.count(), 0);
            ASSERT_EQ(error.count(), 1);
            // With code 22 this argument is the path of the file, not a message as for an
            // unreadable reply; the sentences travel in faultDetail instead.
            EXPECT_EQ(error.at(0).at(1).toString(), "/work/a.KCE5");
            EXPECT_EQ(error.at(0).at(2).toInt(), 22);
            // A comparison's job tells its window the same, as its calculation step's failure.
            ASSERT_EQ(compareError.count(), 1);
            EXPECT_EQ(compareError.at(0).at(1).toInt(), 1);
            EXPECT_EQ(compareError.at(0).at(2).toInt(), 22);
            EXPECT_EQ(job.data()->faultDetail, ten + QLatin1Char('\n') + eleven);
        } else {
            EXPECT_EQ(ok.count(), 1);
            EXPECT_EQ(error.count(), 0);
            EXPECT_EQ(compareError.count(), 0);
            // When only some units lack a template, their sentences stay in unitsWithoutTemplate
            // alone; faultDetail is filled only when the job stops.
            EXPECT_TRUE(job.data()->faultDetail.isEmpty());
        }
    }
}

// Runs the comparison step over a real connection, then again through a fault with the same
// objects, so what the first run stored can be compared after the second.
TEST(ServiceTemplate, ComparisonStepAgainstTheStandin)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Job job(0);
    CompareSource compare(job);
    KGetKCETemplete step(&compare.source);
    QSignalSpy values(step.progressDelegate(), &KCompareProgressDelegate::valueChanged);
    QSignalSpy finished(&step, &KGetKCETemplete::sig_finished);
    // The method is found by its name at run time. A name that does not resolve calls nothing, and
    // the wait below would then run out.
    QMetaObject::invokeMethod(&step, "getTempletData");
    ASSERT_TRUE(kst::waitFor([&] { return finished.count() == 1; }));
    EXPECT_EQ(step.error(), 0);
    ASSERT_EQ(values.count(), 3);
    EXPECT_EQ(values.at(0).at(0).toInt(), 30);
    EXPECT_EQ(values.at(1).at(0).toInt(), 60);
    EXPECT_EQ(values.at(2).at(0).toInt(), 100);
    QList<int> kinds = compare.source.templateKeys();
    // The keys are sorted first because the test makes no claim about their order.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (QList<int>{5, 6, 7, 8, 9}));
    KSingleTemplateData *house = compare.source.getTemplateData(5)->value("t5-house");
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->elements.size(), 2);
    EXPECT_EQ(house->modelDetailList.size(), 2);
    // The comparison step keeps no detail table.
    EXPECT_TRUE(house->modelDetails.isEmpty());
    const QList<KWsRecordedRequest> seen = service->requests("api/ndb!commonpbsdata.do");
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.front().queryValue("categorycode"), "101");

    // A refused connection: code 12, progress still ends at 100.
    service->scriptFault("api/ndb!commonpbsdata.do", KWsFault::CloseAfterHeaders);
    QMetaObject::invokeMethod(&step, "getTempletData");
    ASSERT_TRUE(kst::waitFor([&] { return finished.count() == 2; }));
    EXPECT_EQ(step.error(), 12);
    EXPECT_EQ(step.progressDelegate()->value(), 100);
    // The failed second run leaves the five kinds of the first one in the data source.
    EXPECT_EQ(compare.source.templateKeys().size(), 5);

    // No data source: the step fails at once with 20.
    KGetKCETemplete lonely(nullptr);
    QSignalSpy lonelyFinished(&lonely, &KGetKCETemplete::sig_finished);
    // Called directly and checked without waiting: the failure and the end signal must both come
    // before the call returns.
    lonely.getTempletData();
    EXPECT_EQ(lonely.error(), 20);
    EXPECT_EQ(lonelyFinished.count(), 1);
}

} // namespace template_test

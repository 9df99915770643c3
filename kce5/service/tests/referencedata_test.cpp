// Reference data into Global's tables: reply cases, bad input, and the whole set against the
// stand-in.
#include "kservicetest.h"

#include "compare/kcomparemodelmanager.h"
#include "service/kactionservice.h"
#include "service/kreferencedata.h"

#include "global/kglobalvars.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace referencedata_test {

namespace {

// Keeps each delivered array in order of arrival, so a test can check both how often it was told
// and with what. It is registered by plain pointer, so a test has to take it off the service's
// list before it leaves scope.
class ModelObserver : public ILoadCompareModelObserver {
public:
    void onLoadModelStatus(QJsonArray array) override { arrays << array; }
    QList<QJsonArray> arrays;
};

kwebreq::Reply body(const char *text)
{
    return kwebreq::Reply::ok(QByteArray(text));
}

// Hands the reply straight to evaluate with no network manager, so the work is done by the time
// the call returns and the caller can check Global at once.
void merge(const char *text)
{
    KGetMergeAction action(nullptr, nullptr);
    action.evaluate(body(text));
}

// Takes a QByteArray rather than a literal because one case builds its JSON with QJsonDocument.
void categories(const QByteArray &text)
{
    KGetProjCategory action(nullptr, nullptr);
    action.evaluate(kwebreq::Reply::ok(text));
}

// One overload for each value type the tables hold. They must stand above tables(): its generic
// lambda looks show up where it is written, and argument-dependent lookup for Qt types searches
// only the global namespace. The text is for comparing, not for reading back: {"a", "b"} becomes
// "a|b", and doubles keep six significant digits.
QString show(const QString &v) { return v; }
QString show(const QStringList &v) { return v.join(QLatin1Char('|')); }
QString show(double v) { return QString::number(v); }

// Every table of Global as one comparable text.
QString tables()
{
    QString all;
    auto add = [&all](const char *name, const auto &map) {
        all += QLatin1String(name) + QLatin1Char(':');
        // One snapshot is held for the whole loop, because begin and end must come from the same
        // object. It is ordered by key, so equal tables give equal text whatever order they were
        // filled in.
        const auto snapshot = map.snapshot();
        for (auto it = snapshot.begin(); it != snapshot.end(); ++it)
            all += it.key() + QLatin1Char('=') + show(it.value()) + QLatin1Char(';');
    };
    // The labels keep an entry that moved from one table to another from giving the same text. A
    // further table of Global needs a line here, or the tests that compare before and after will
    // not notice a change in it. The label "cat" is also spelled out in the test of a failed
    // second category answer.
    add("type", g_mapProjTypeUint);
    add("city", g_mapProjCity);
    add("special", g_mapProjSpecialBQItem);
    add("units", g_mapUnitConversion);
    add("cat", g_mapProjCategory);
    add("l1", g_mapProjCategoryLevel1);
    add("l2", g_mapProjCategoryLevel2);
    add("kw", g_mapProjKeyword);
    return all + QString::number(g_nAdSystemVertion);
}

} // namespace

TEST(ServiceReferenceData, ReplyCases)
{
    kst::app();
    // run feeds the reply and check inspects Global. Cases that need the action, its spies or its
    // observers alive while they assert leave run empty and do everything in check. An ASSERT
    // inside check leaves only that lambda, so the loop still goes on to the next case.
    struct Case {
        const char *name;
        std::function<void()> run;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"popupversion as a number reads 0",
         [] { merge(R"({"popupversion": 7})"); },
         [] { EXPECT_EQ(g_nAdSystemVertion, 0); }},
        {"popupversion as decimal text",
         [] { merge(R"({"popupversion": "7"})"); },
         [] { EXPECT_EQ(g_nAdSystemVertion, 7); }},
        {"empty category code adds nothing, a repeated one keeps the last pair",
         [] {
             // The first entry has an empty code and the second none at all, which reads as empty
             // too; both are dropped. Code 101 is stored as {a, m2} and then overwritten by {b,
             // m}. The number 5 and the bare text are not objects and are passed over.
             merge(R"({"kmxcategoryfeature": [{"categorycode": "", "denominatordesc": "x", "unit": "y"},
                  {"denominatordesc": "x"}, {"categorycode": "101", "denominatordesc": "a", "unit": "m2"},
                  {"categorycode": "101", "denominatordesc": "b", "unit": "m"}, 5, "text"]})");
         },
         [] {
             EXPECT_EQ(g_mapProjTypeUint.keys(), QStringList{"101"});
             EXPECT_EQ(g_mapProjTypeUint.value("101"), (QStringList{"b", "m"}));
         }},
        {"unit factors differing in the first unit's case share a key",
         [] {
             KGetUnitconversion units(kwebreq::NoRequest{});
             // "M3" with "m2" and "m3" with "m2" both give the key "m3-m2", so factor 2 is
             // replaced by 3. The factor "4" is text, not a number, and reads as 0.
             units.evaluate(body(R"([{"factor": 2, "unit1": "M3", "unit2": "m2"}, {"factor": 3, "unit1": "m3", "unit2": "m2"},
                                     {"factor": "4", "unit1": "t", "unit2": "kg"}])"));
         },
         [] {
             EXPECT_EQ(g_mapUnitConversion.count(), 2);
             EXPECT_EQ(g_mapUnitConversion.value("m3-m2"), 3.0);
             // The default of -1 tells a stored 0 from a missing key; with the usual default both
             // would read as 0.
             EXPECT_EQ(g_mapUnitConversion.value("t-kg", -1), 0.0);
         }},
        {"keyword code \"null\" is skipped, JSON null stored with an empty code",
         [] {
             KGetProjKeword keywords(nullptr, nullptr);
             // The four letters "null" as a code drop the keyword, while a JSON null reads as an
             // empty string and is stored as such. Keyword "b" therefore exists with an empty
             // code, which the default "unset" below tells apart from absence.
             keywords.evaluate(body(R"([{"categorycode2": "null", "keywords": "a"}, {"categorycode2": null, "keywords": "b"},
                                        {"categorycode2": "101001", "keywords": "c"}])"));
         },
         [] {
             EXPECT_FALSE(g_mapProjKeyword.contains("a"));
             EXPECT_TRUE(g_mapProjKeyword.contains("b"));
             EXPECT_EQ(g_mapProjKeyword.value("b", "unset"), "");
             EXPECT_EQ(g_mapProjKeyword.value("c"), "101001");
         }},
        {"a level-2 category before its parent enters only the level-2 table",
         [] {
             // 101001 arrives while no parent 101 is known, so it never gets into the tree, though
             // its name is kept by code. 101002 comes twice after the parent: the tree lists both
             // names, but the level-2 table keeps the first. The level-3 entry leaves no key in
             // the tree.
             categories(R"([{"categorycode1": "101", "categorycode2": "101001", "categoryname": "住宅", "level": 2},
                            {"categorycode1": "101", "categorycode2": "", "categoryname": "居住建筑", "level": 1},
                            {"categorycode1": "101", "categorycode2": "101002", "categoryname": "别墅", "level": 2},
                            {"categorycode1": "101", "categorycode2": "101002", "categoryname": "second", "level": 2},
                            {"categorycode1": "109", "categoryname": "ignored", "level": 3}])");
         },
         [] {
             EXPECT_EQ(g_mapProjCategory.keys(), QStringList{"0-居住建筑"});
             EXPECT_EQ(g_mapProjCategory.value("0-居住建筑"), (QStringList{"别墅", "second"}));
             EXPECT_EQ(g_mapProjCategoryLevel2.value("101001"), "住宅");
             EXPECT_EQ(g_mapProjCategoryLevel2.value("101002"), "别墅");
             EXPECT_EQ(g_mapProjCategoryLevel1.value("101"), "居住建筑");
         }},
        {"a parent whose name ends another's keeps its children to itself",
         [] {
             // "公共建筑" ends in "建筑", so a parent looked up by the end of its key would match
             // "1-公共建筑" as well as "0-建筑". The child carries code 1 and must appear under the
             // first only.
             categories(R"([{"categorycode1": "1", "categoryname": "建筑", "level": 1},
                            {"categorycode1": "2", "categoryname": "公共建筑", "level": 1},
                            {"categorycode1": "1", "categorycode2": "1001", "categoryname": "住宅", "level": 2}])");
         },
         [] {
             EXPECT_EQ(g_mapProjCategory.value("0-建筑"), QStringList{"住宅"});
             EXPECT_EQ(g_mapProjCategory.value("1-公共建筑"), QStringList());
         }},
        {"with ten level-1 categories the tenth sorts before the third",
         [] {
             // Eleven categories take positions 0 to 10, and the position leads the key as plain
             // text. The order is thus "0-c0", "1-c1", "10-c10", "2-c2": whoever walks the table
             // by key meets position 10 before position 2.
             QJsonArray array;
             for (int i = 0; i < 11; ++i)
                 array.append(QJsonObject{{"categorycode1", QString::number(i)}, {"categoryname", QString("c%1").arg(i)}, {"level", 1}});
             categories(QJsonDocument(array).toJson());
         },
         [] {
             const QStringList keys = g_mapProjCategory.keys();
             ASSERT_EQ(keys.size(), 11);
             EXPECT_EQ(keys.at(2), "10-c10");
             EXPECT_EQ(keys.at(3), "2-c2");
         }},
        {"a comparison model that is an object gives every observer one empty array",
         [] {},
         [] {
             // The observers are declared before the model so that they outlive it; the model
             // holds only their addresses.
             ModelObserver a, b;
             KLoadCompareModel model(nullptr, nullptr);
             model.setObserverList({&a, &b});
             model.evaluate(body(R"({"pname": "x"})"));
             ASSERT_EQ(a.arrays.size(), 1);
             ASSERT_EQ(b.arrays.size(), 1);
             EXPECT_TRUE(a.arrays.front().isEmpty());
             // The same model is evaluated again without setting the list anew, so the observer
             // list has to survive the first delivery.
             model.evaluate(body(R"([{"pname": "x"}])"));
             EXPECT_EQ(b.arrays.back().size(), 1);
         }},
        {"areas: an empty body is error 14, an empty array a success that changes nothing",
         [] {},
         [] {
             KGetProjCity city(nullptr, nullptr);
             QSignalSpy ok(&city, &KGetProjCity::sig_GetProjCityOK);
             QSignalSpy error(&city, &KGetProjCity::sig_popOpenActionError);
             city.evaluate(body(""));
             ASSERT_EQ(error.count(), 1);
             EXPECT_EQ(error.at(0).at(0).toInt(), 14);
             city.evaluate(body("[]"));
             EXPECT_EQ(ok.count(), 1);
             // One error and one success have been counted so far, so a sum still at 2 means the
             // web page raised neither signal.
             city.evaluate(body("<html>oops</html>"));
             EXPECT_EQ(ok.count() + error.count(), 2);
             EXPECT_TRUE(g_mapProjCity.isEmpty());
         }},
        {"the advertisement version of the last object wins",
         [] {
             KGetAdSystemVertion version(kwebreq::NoRequest{});
             // Each object overwrites the version in turn, 4 and then 9; the bare 3 between them
             // is skipped without ending the loop.
             version.evaluate(body(R"([{"PopupWinVersion": 4}, 3, {"PopupWinVersion": 9}])"));
         },
         [] { EXPECT_EQ(g_nAdSystemVertion, 9); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing before each run keeps the cases independent, so they can be reordered or run
        // down to one while debugging.
        kst::clearReferenceTables();
        c.run();
        c.check();
    }
}

TEST(ServiceReferenceData, BadBodiesLeaveEveryTableAsItWas)
{
    kst::app();
    kst::clearReferenceTables();
    // The tables are seeded first, so that a handler which wipes them on bad input fails the test
    // as surely as one which adds to them.
    merge(R"({"popupversion": "2", "kmxarealist": [{"areakey": "1", "areaname": "a"}]})");
    categories(R"([{"categorycode1": "1", "categoryname": "n", "level": 1}])");
    const QString before = tables();

    // These cover no body, a web page, JSON that is neither array nor object, arrays without
    // objects, broken JSON and known keys holding the wrong type. The last is 65536 opening
    // brackets, nested far deeper than Qt's parser accepts.
    const std::vector<QByteArray> bodies = {
        "", "<html><body>500</body></html>", "null", "42", "\"text\"", "[1, 2, null]", "{\"a\": [}", "[[]]",
        "{\"kmxarealist\": 5, \"unitfactor\": {\"x\": 1}}", QByteArray(1 << 16, '['),
    };
    // Each call builds a fresh action and drops it at once, so nothing can pass from one body to
    // the next except through Global. The merge action is left out here and checked on its own
    // below.
    const std::vector<std::function<void(const kwebreq::Reply &)>> handlers = {
        [](const kwebreq::Reply &r) { KGetProjKeword(nullptr, nullptr).evaluate(r); },
        [](const kwebreq::Reply &r) { KGetProjCity(nullptr, nullptr).evaluate(r); },
        [](const kwebreq::Reply &r) { KLoadCompareModel(nullptr, nullptr).evaluate(r); },
        [](const kwebreq::Reply &r) { KGetCategoryFeature(kwebreq::NoRequest{}).evaluate(r); },
        [](const kwebreq::Reply &r) { KGetUnitconversion(kwebreq::NoRequest{}).evaluate(r); },
        [](const kwebreq::Reply &r) { KGetAdSystemVertion(kwebreq::NoRequest{}).evaluate(r); },
        [](const kwebreq::Reply &r) { KGetProjSpecialBQItem(kwebreq::NoRequest{}).evaluate(r); },
        [](const kwebreq::Reply &r) { KGetProjCategory(nullptr, nullptr).evaluate(r); },
    };
    for (const QByteArray &text : bodies) {
        for (size_t i = 0; i < handlers.size(); ++i) {
            // Cut to 40 bytes, or a failure on the bracket body would print all 65536 of them.
            SCOPED_TRACE(testing::Message() << "handler " << i << " body " << text.left(40).constData());
            handlers[i](kwebreq::Reply::ok(text));
            // The same body again under status 500, and then a reply that never arrived: each
            // handler meets all three kinds of failure before the tables are compared.
            handlers[i](kwebreq::Reply::ok(text, 500));
            handlers[i](kwebreq::Reply::failed());
            EXPECT_EQ(tables(), before);
        }
    }
    // The merge data's own failure row: a transport failure is status 2 and error 10, a bad body
    // changes nothing.
    KGetMergeAction action(nullptr, nullptr);
    // One action takes all the bodies in turn, so its status and the error count add up over the
    // loop. The count of 1 at the end therefore also shows that no bad body had raised an error
    // before the transport failure.
    QSignalSpy error(&action, &KGetMergeAction::sig_popOpenActionError);
    for (const QByteArray &text : bodies) {
        // This is the one well-formed object in the list, so for the merge action it does not
        // count as a bad body.
        if (text.contains("kmxarealist"))
            continue;
        action.evaluate(kwebreq::Reply::ok(text));
    }
    EXPECT_EQ(action.status(), 0);
    EXPECT_EQ(error.count(), 0);
    action.evaluate(kwebreq::Reply::failed());
    EXPECT_EQ(action.status(), 2);
    ASSERT_EQ(error.count(), 1);
    EXPECT_EQ(error.at(0).at(0).toInt(), 10);
    EXPECT_EQ(tables(), before);
}

TEST(ServiceReferenceData, SpecialBillItemFailureIsToldOnce)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Centre centre;
    // The SIGNAL form is matched by text at run time. If a signature changes, the compiler says
    // nothing and the spy merely stays at zero.
    QSignalSpy errors(centre.board(), SIGNAL(sig_popOpenActionError(int)));
    QSignalSpy loaded(centre.board(), SIGNAL(sig_GetProjSpecialBQItemOK()));

    // Scripted before the action is made, because its constructor sends the request. The fault
    // serves one request: the second action below gets a proper answer with nothing cleared in
    // between.
    service->scriptFault("api/ndb!itemcodemapping.do", KWsFault::Http500);
    QPointer<KGetProjSpecialBQItem> failing = new KGetProjSpecialBQItem;
    // The action frees itself when done, so a null pointer marks its end. The error is waited for
    // as well, since the action's end alone does not show that the centre has passed it on.
    ASSERT_TRUE(kst::waitFor([&] { return failing.isNull() && errors.count() >= 1; }, ktest::kEventWaitMs));
    ASSERT_TRUE(ktest::afterPostedEvents()); // a second telling queued behind the first has had its turn
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toInt(), 14);
    EXPECT_EQ(loaded.count(), 0);

    QPointer<KGetProjSpecialBQItem> working = new KGetProjSpecialBQItem;
    ASSERT_TRUE(kst::waitFor([&] { return working.isNull(); }));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(errors.count(), 1);
}

TEST(ServiceReferenceDataEndToEnd, EveryTableFromTheStandin)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Centre centre;
    kst::clearReferenceTables();
    KActionService *actions = KActionService::getInstance();
    ModelObserver observer;
    actions->addCompareModelObserver(&observer);

    // The merge data first: the advertisement request of its own answers later and wins.
    actions->loadMergeData();
    ASSERT_TRUE(service->waitForRequests("api/ndb!init.do"));
    // The merge answer carries version 3 and the advertisement request 5. Waiting for 3 before
    // that request is made fixes their order, so the 5 expected below does not depend on which
    // reply is quicker.
    ASSERT_TRUE(kst::waitFor([] { return g_nAdSystemVertion == 3; }));
    actions->loadCategory();
    actions->loadKeyword();
    actions->loadCity();
    actions->loadCompareModel();
    QPointer<QObject> direct[] = {new KGetCategoryFeature, new KGetUnitconversion, new KGetAdSystemVertion,
                                  new KGetProjSpecialBQItem};
    // The four direct actions are done when their pointers go null. The loads started through the
    // service leave no object to watch, so their results are awaited instead: the observer's
    // array, the two tables and one area key.
    ASSERT_TRUE(kst::waitFor([&] {
        for (const auto &object : direct)
            if (object)
                return false;
        return observer.arrays.size() == 1 && !g_mapProjCategory.isEmpty() && !g_mapProjKeyword.isEmpty()
               && g_mapProjCity.contains("440000");
    }));
    actions->removeCompareModelObserver(&observer);

    EXPECT_EQ(g_nAdSystemVertion, 5);
    EXPECT_EQ(g_mapProjTypeUint.value("103001"), (QStringList{"道路长度", "m"}));
    EXPECT_EQ(g_mapProjTypeUint.value("104001"), (QStringList{"桥面面积", "m2"}));
    EXPECT_FALSE(g_mapProjTypeUint.contains(""));
    EXPECT_EQ(g_mapProjCity.value("370000"), "山东");
    EXPECT_EQ(g_mapProjCity.value("440000"), "广东");
    EXPECT_EQ(g_mapProjSpecialBQItem.value("B01001"), "010401003");
    EXPECT_EQ(g_mapProjSpecialBQItem.value("B02002"), "010502001");
    EXPECT_EQ(g_mapUnitConversion.value("t-kg"), 1000.0);
    EXPECT_EQ(g_mapUnitConversion.value("m3-m2"), 2.5);
    EXPECT_EQ(g_mapProjCategory.value("0-居住建筑"), (QStringList{"住宅", "别墅"}));
    EXPECT_EQ(g_mapProjCategory.value("2-市政工程"), QStringList{"道路"});
    EXPECT_EQ(g_mapProjCategoryLevel1.value("102"), "公共建筑");
    EXPECT_EQ(g_mapProjCategoryLevel2.value("102002"), "学校");
    EXPECT_EQ(g_mapProjKeyword.value("办公"), "102001");
    EXPECT_FALSE(g_mapProjKeyword.contains("未分类"));
    ASSERT_FALSE(observer.arrays.front().isEmpty());
    EXPECT_EQ(observer.arrays.front().at(0).toObject().value("pbsname").toString(), "建筑工程");

    for (const char *path : {"api/ndb!init.do", "api/ndb!categorylist.do", "api/ndb!keywordlist.do",
                             "api/ndb!kmxarealist.do", "api/ndb!comparemodel.do", "api/ndb!getKmxCategoryFeature.do",
                             "api/ndb!AllUnitFactor.do", "api/ndb!ititemtueProj.do", "api/ndb!itemcodemapping.do"}) {
        SCOPED_TRACE(path);
        const QList<KWsRecordedRequest> seen = service->requests(path);
        // Exactly one request for each path: a load sent twice would fail here even though the
        // tables came out right. It also guards the calls to front below.
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen.front().method, "GET");
        EXPECT_EQ(seen.front().status, 200);
    }
    EXPECT_EQ(service->requests("api/ndb!keywordlist.do").front().queryValue("usessource"), "0");
    // The category-feature path begins with a slash and is appended as it is.
    EXPECT_TRUE(service->requests("api/ndb!getKmxCategoryFeature.do").front().rawPath.endsWith("/kmx//api/ndb!getKmxCategoryFeature.do"));
}

// The category tree loaded twice from the stand-in, as a second sign-in in one session does: the
// second answer gives the same three tables, not the second-level names again under shifted keys.
// By hand from ndb-categorylist.json: three first-level categories at positions 0, 1, 2.
TEST(ServiceReferenceDataEndToEnd, ASecondCategoryLoadGivesTheSameTables)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kst::Centre centre;
    kst::clearReferenceTables();
    const QMap<QString, QStringList> tree{{"0-居住建筑", {"住宅", "别墅"}}, {"1-公共建筑", {"办公楼", "学校"}}, {"2-市政工程", {"道路"}}};
    const QMap<QString, QString> level1{{"101", "居住建筑"}, {"102", "公共建筑"}, {"103", "市政工程"}};
    const QMap<QString, QString> level2{{"101001", "住宅"}, {"101002", "别墅"}, {"102001", "办公楼"}, {"102002", "学校"}, {"103001", "道路"}};
    QNetworkAccessManager manager;
    // The tables are deliberately not cleared between the passes, since what the second load does
    // to filled tables is the point. The action is new each time, so anything carried over can
    // only come from Global.
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE(testing::Message() << "load " << load);
        KGetProjCategory action(&manager, nullptr);
        QSignalSpy finished(&action, &KActionBase::finished);
        action.onStart();
        ASSERT_TRUE(kst::waitFor([&] { return finished.count() == 1; }));
        EXPECT_EQ(action.status(), 1);
        // The count grows with each pass, which shows that the second tree was really fetched
        // again.
        EXPECT_EQ(service->requests("api/ndb!categorylist.do").size(), load);
        EXPECT_EQ(g_mapProjCategory.snapshot(), tree);
        EXPECT_EQ(g_mapProjCategoryLevel1.snapshot(), level1);
        EXPECT_EQ(g_mapProjCategoryLevel2.snapshot(), level2);
    }
}

// A second answer that fails, in every way an answer can, keeps the tables of the first whole.
TEST(ServiceReferenceData, AFailedSecondCategoryAnswerKeepsTheFirst)
{
    kst::app();
    kst::clearReferenceTables();
    categories(R"([{"categorycode1": "1", "categoryname": "建筑", "level": 1},
                   {"categorycode1": "1", "categorycode2": "1001", "categoryname": "住宅", "level": 2},
                   {"categorycode1": "2", "categoryname": "市政", "level": 1}])");
    const QString first = tables();
    // The seed is checked against text written by hand, so the comparisons below cannot pass on
    // tables that were empty from the start. The parent without children shows as "1-市政=;".
    ASSERT_TRUE(first.contains(QStringLiteral("cat:0-建筑=住宅;1-市政=;"))) << first.toStdString();
    struct Case {
        const char *name;
        kwebreq::Reply reply;
        int status; // of the action afterwards
    };
    // A valid tree in itself: under status 500 it shows that the status alone is enough to refuse
    // it, and cut in half it is broken JSON.
    const QByteArray second = R"([{"categorycode1": "7", "categoryname": "新", "level": 1}])";
    // An answer replaces the tree only if it brings at least one first-level category;
    // second-level names alone are refused like a web page. An empty body differs from the rest:
    // the status stays 0 instead of going to 2.
    const std::vector<Case> cases = {
        {"transport failure", kwebreq::Reply::failed(), 2},
        {"status 500 with a tree", kwebreq::Reply::ok(second, 500), 2},
        {"web page", kwebreq::Reply::ok("<html><body>502</body></html>"), 2},
        {"cut JSON", kwebreq::Reply::ok(second.left(second.size() / 2)), 2},
        {"an object", kwebreq::Reply::ok(R"({"categorycode1": "7", "categoryname": "新", "level": 1})"), 2},
        {"an empty array", kwebreq::Reply::ok("[]"), 2},
        {"second-level names only", kwebreq::Reply::ok(R"([{"categorycode1": "1", "categorycode2": "1002", "categoryname": "别墅", "level": 2}])"), 2},
        {"no objects", kwebreq::Reply::ok("[1, \"a\", null]"), 2},
        {"empty body", kwebreq::Reply::ok(""), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KGetProjCategory action(nullptr, nullptr);
        action.evaluate(c.reply);
        EXPECT_EQ(action.status(), c.status);
        EXPECT_EQ(tables(), first);
    }
    // A good answer after them replaces the tree.
    categories(second);
    // The new category starts again at position 0, and the old names are gone from all three
    // tables, so a good answer replaces the tree and is not merged into it.
    EXPECT_EQ(g_mapProjCategory.keys(), QStringList{"0-新"});
    EXPECT_EQ(g_mapProjCategoryLevel1.snapshot(), (QMap<QString, QString>{{"7", "新"}}));
    EXPECT_TRUE(g_mapProjCategoryLevel2.isEmpty());
}

// The comparison-model lookup outliving what it reports to: observers removed or freed, and the
// manager freed, before the reply comes; and the lookup itself freed while its reply is on the way.
TEST(ServiceCompareModelLookup, ObserversGoneBeforeTheReplyAreLeftAlone)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    KActionService *actions = KActionService::getInstance();
    QPointer<KActionBase> lookup;
    // loadCompareModel hands back no object, so the hook catches the lookup as it starts. It
    // refers to a local variable and is therefore reset right after the load.
    actions->setActionStartHook([&](KActionBase *action) { lookup = action; });
    ModelObserver stays;
    ModelObserver leaves;
    auto *freed = new ModelObserver;
    actions->addCompareModelObserver(&stays);
    actions->addCompareModelObserver(&leaves);
    actions->addCompareModelObserver(freed);
    // Freed first so that the manager registered next is a new one, with no trade list from an
    // earlier test.
    KCompareModelManager::freeInstance();
    actions->addCompareModelObserver(KCompareModelManager::getInstance());
    actions->loadCompareModel();
    actions->setActionStartHook({});
    ASSERT_TRUE(lookup);

    // All of it before the reply is read.
    actions->removeCompareModelObserver(&leaves);
    // Must come before the delete: the list holds a plain pointer, and the reply would otherwise
    // be delivered to freed memory.
    actions->forgetCompareModelObserver(freed);
    delete freed;
    // No remove or forget call goes before this one, unlike for the observers above: freeing the
    // manager has to be enough by itself to keep the reply away from it.
    KCompareModelManager::freeInstance();
    ASSERT_TRUE(kst::waitFor([&] { return lookup.isNull(); }));
    EXPECT_EQ(stays.arrays.size(), 1);
    EXPECT_TRUE(leaves.arrays.isEmpty());
    // A manager made afterwards is filled only by a lookup of its own.
    EXPECT_TRUE(KCompareModelManager::getInstance()->getTradeList().isEmpty());
    // The service object outlives this test, so the observer on the stack has to leave its list
    // here.
    actions->removeCompareModelObserver(&stays);
    KCompareModelManager::freeInstance();
}

TEST(ServiceCompareModelLookup, ALookupFreedWhileItsReplyRunsCallsNothing)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    ModelObserver observer;
    // Built by hand on the service's own network manager, so the test owns the lookup and can
    // delete it while that manager still has the request under way.
    auto *lookup = new KLoadCompareModel(KActionService::getInstance()->networkManager(), nullptr);
    lookup->setObserverList({&observer});
    lookup->onStart();
    delete lookup;
    kst::spin(300); // no time bound: shows that the freed lookup calls nothing
    EXPECT_TRUE(observer.arrays.isEmpty());
}

} // namespace referencedata_test

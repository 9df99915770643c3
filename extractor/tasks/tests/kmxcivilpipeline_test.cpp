// A civil-works extraction through the exports and the driver with the library's own ETL, index
// and upload steps against the web-service stand-in. The test's own first step writes the work
// model in place of the model extraction, so the later steps meet known rows.
#include "kmxtasktestsupport.h"

#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "kwebservicestandin.h"
#include "storage/kmxdatastorage.h"
#include "vasto/vastointf.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <map>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxcivilpipeline_test {

using namespace kmxtest;

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// Puts one record into a table of the Business schema. The ASSERT returns from this helper alone:
// with a missing table the caller runs on, the failure is recorded and the later expectations fail
// too. The map orders its fields by pointer, not by text, so no value may depend on another being
// set first.
void add(IKTBModel *m, const char *name, std::map<const char *, QString> values)
{
    TIntf<IKTBTable> t = TIntf<IKTBTable>::Adopt(m->findTable("Business", name));
    ASSERT_TRUE(t) << name;
    TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(t->newRecord());
    for (const auto &[field, value] : values)
        r->setAsString(QString::fromLatin1(field), value);
    t->append(r.get());
}

// What the model extraction leaves in the work model for two columns on one floor.
void extracted(IKTBModel *m)
{
    add(m, "tb_kvqfile", {{"kvqfileid", "K1"}, {"qtyprojcategoryid", "10100101"}, {"description", u("项目")},
                          {"bqcalcrulename", u("北京")}, {"providedbykvnflag", "0"}});
    add(m, "tb_kvqfloor", {{"kvqfloorid", "F1"}, {"description", u("首层")}, {"firstfloorflag", "1"},
                           {"floorarea", "800"}, {"position", "1"}, {"startfloorno", "1"}});
    // Two columns of 2.5 m3 each give the 5 m3 that the test expects in the upload. The quantity
    // rows find their column by the element id.
    for (const char *id : {"E1", "E2"}) {
        add(m, "tb_kvqelement", {{"kvqelementid", id}, {"elementtypeid", "1"}, {"kvqfloorid", "F1"},
                                 {"description", u("柱")}});
        add(m, "tb_kvqelementqty", {{"KVQElementID", id}, {"description", u("体积")}, {"Value", "2.5"},
                                    {"isbillqty", "False"}, {"unit", "m3"}});
    }
}

// The texts here must match the rows of extracted(): type 1 with 柱 puts the columns in a group,
// and the quantity code 体积 counts their volume as 混凝土.
const char *kRules = u8R"({"group": [{"elementtypeid": "1", "description": "柱", "elementgroupname": "混凝土结构"}],
  "scope": [{"description": "混凝土", "elementtypeid": "1", "qtycode": "体积", "propcode": "", "propvalues": ""}]})";
// The id m1 ties the three lists together, and the name 混凝土 ties them to the scope in kRules. The
// denominator 建筑面积 is why the unit quantity is per square metre of floor area.
const char *kDefinitions = u8R"({"qtymodel": [{"qtymodelid": "m1", "custommodeltype": "汇总表"}],
  "qtyelement": [{"qtymodelid": "m1", "qtyelementcode": "01", "qtyelementname": "混凝土", "dimname": "工程量分类",
                  "denominator": "建筑面积"}],
  "floorqtycode": [{"qtymodelid": "m1", "ord": 1, "qtycaption": "砼", "qtyindexcaption": "砼含量", "qtytypename": "混凝土"}]})";

class ExtractorCivilPipeline : public ::testing::Test {
protected:
    // The names differ only in case: setUp() is the shared helper from kmxtest, not a call of this
    // method to itself.
    void SetUp() override { setUp(); }
    void TearDown() override { tearDown(); }
};

} // namespace

TEST_F(ExtractorCivilPipeline, ChecksExtractsUploadsAndExamines)
{
    KWebServiceStandin service;
    ASSERT_TRUE(service.start());
    // The replies must stand before the extraction asks for them. Mind the pairing: the groups and
    // scopes answer readQtyModel, while the document with the qtymodel list answers
    // readQtyElement.
    ASSERT_TRUE(service.addReply(QJsonObject{{"path", "api/read-table!readQtyModel.do"},
                                             {"body", QJsonDocument::fromJson(kRules).object()}}));
    ASSERT_TRUE(service.addReply(QJsonObject{{"path", "api/read-table!readQtyElement.do"},
                                             {"body", QJsonDocument::fromJson(kDefinitions).object()}}));
    auto window = receiver();
    const QByteArray url = service.productUrl().toUtf8();
    // The check registers the project with its package and window. A start for an id that was
    // never checked answers true but sends no report, so the waits below would run out.
    ASSERT_TRUE(kmxexports::ProjectCheck(window->title().toUtf8().constData(), url.constData(), "civ1", "KVQ",
                                         fixture("project.KVQ9").toUtf8().constData()));
    ASSERT_TRUE(window->waitFor(TaskMsgCheckData));
    ASSERT_TRUE(waitIdle());

    int extractions = 0;
    // Only this step is replaced; ETL, index and upload stay the library's own. It runs on the
    // task thread and holds the test's locals by reference, so the count is read only after
    // waitIdle(). It stays in place for the second extraction too.
    KMXPipeline().CivilModelExtraction = [&](IExtractorTask *, IKTBModel *work, const QByteArray &category) {
        ++extractions;
        EXPECT_EQ(category, "10100101");
        extracted(work);
    };
    // The check data counts as a final report as well; without this the wait below would end at
    // once on the old one.
    window->clear();
    // The category must reach the replaced step unchanged, the floor area of 800 is the divisor of
    // the unit quantity, and autosave selects save mode 2.
    ASSERT_TRUE(start(R"({"projid":"civ1","categorycode":"10100101","tenantid":"t9","autosave":true,
        "floorarea":"800","underarea":"0","floor":[{"ID":2,"area":"800"}]})"));
    ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return !window->finals().isEmpty(); }));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(extractions, 1);
    EXPECT_EQ(window->finals(), QList<int>({TaskMsgFinished})) << window->reports().last().text.constData();
    const QList<int> percents = window->percents();
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.last(), 100);

    // Seven positions arrived for the project; 5 m3 of concrete on 800 m2.
    const QList<KWebServiceStandin::Upload> uploads = service.uploads("civ1");
    ASSERT_EQ(uploads.size(), 1);
    const QJsonArray body = uploads.first().document.array();
    // An ASSERT, because the fixed positions 0, 5 and 6 are read below.
    ASSERT_EQ(body.size(), 7);
    const QJsonObject summary = body.at(0).toObject().value("data").toArray().at(0).toObject();
    EXPECT_EQ(summary.value("measurevalue").toDouble(), 5);
    // 5 / 800 is 0.00625, which arrives rounded to four decimals as 0.0063.
    EXPECT_EQ(summary.value("unitqty").toDouble(), 0.0063);
    EXPECT_EQ(body.at(5).toObject().value("data").toArray().at(0).toObject().value("qtyprojid"), "civ1");
    const QJsonObject owner = body.at(6).toObject().value("data").toArray().at(0).toObject();
    EXPECT_EQ(owner.value("tenantid"), "t9");
    EXPECT_EQ(owner.value("projstatus").toInt(), 2);
    const auto exams = service.requests("qty/proj-examine!aginExamine.do");
    ASSERT_EQ(exams.size(), 1);
    EXPECT_EQ(exams.first().queryValue("qtyprojid"), "civ1");

    // A refused post ends the next extraction with error 3.
    ASSERT_TRUE(kmxexports::ProjectCheck(window->title().toUtf8().constData(), url.constData(), "civ2", "KVQ",
                                         fixture("project.KVQ9").toUtf8().constData()));
    ASSERT_TRUE(window->waitFor(TaskMsgCheckData));
    ASSERT_TRUE(waitIdle());
    window->clear();
    // Set after the check has ended, so that the fault meets the upload of this extraction. A new
    // project id was checked because an extraction forgets its state when it ends.
    service.scriptFault("api/ndb!insertObjs.do", KWsFault::Http500);
    ASSERT_TRUE(start(R"({"projid":"civ2","categorycode":"10100101","tenantid":"t9","floorarea":"800"})"));
    ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return !window->finals().isEmpty(); }));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(window->finals(), QList<int>({TaskMsgError}));
    EXPECT_EQ(window->reports().last().json.value("errorid").toInt(), 3);
    service.stop();
}

TEST_F(ExtractorCivilPipeline, AProjectModelWithoutTheCivilTablesFails)
{
    KWebServiceStandin service;
    ASSERT_TRUE(service.start());
    auto window = receiver();
    const QByteArray url = service.productUrl().toUtf8();
    ASSERT_TRUE(kmxexports::ProjectCheck(window->title().toUtf8().constData(), url.constData(), "civ3", "KVQ",
                                         fixture("project.KVQ9").toUtf8().constData()));
    ASSERT_TRUE(window->waitFor(TaskMsgCheckData));
    ASSERT_TRUE(waitIdle());
    window->clear();
    // No step is replaced here, so the extraction works on the project model of the package
    // itself.
    ASSERT_TRUE(start(R"({"projid":"civ3"})"));
    ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return !window->finals().isEmpty(); }));
    ASSERT_TRUE(waitIdle());
    // The project model lacks the tables the model extraction needs: an error, not a success.
    EXPECT_EQ(window->finals(), QList<int>({TaskMsgError}));
    // Error 99 stands for a step that raised, unlike the 3 of a refused upload. The message is
    // compared only up to the schema name, so the test does not depend on which table is missed
    // first.
    EXPECT_EQ(window->reports().last().json.value("errorid").toInt(), 99);
    // The cause travels with the id, for the window to show.
    EXPECT_TRUE(window->reports().last().json.value("errormsg").toString().startsWith(QStringLiteral("工程模型缺少表 Business.")))
        << window->reports().last().json.value("errormsg").toString().toStdString();
    service.stop();
}

} // namespace kmxcivilpipeline_test

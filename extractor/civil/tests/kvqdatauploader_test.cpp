// The civil upload: seven table positions posted to the web-service stand-in, and the
// examination request with its failures.
#include "civil/kvqdatauploader.h"

#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "kwebservicestandin.h"
#include "storage/kmxdatastorage.h"
#include "tasks/kmxtasks.h"
#include "text/kgbkcodec.h"
#include "vasto/vastointf.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <map>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvqdatauploader_test {

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// Answers the uploader with fixed values that the tests look for in what is sent: "tenant 1" as
// tenantid, "3.1" as clientversion and SaveMode 2 as projstatus. The blank in the tenant makes
// percent-encoding visible in a query.
class TContext : public IExtractorTask {
public:
    // Set by Fail and read by IsCancelled, so a failed task also counts as cancelled. Nothing here
    // sets it back, so a run that must start unfailed needs a new context.
    bool Failed = false;
    QByteArray Name;
    // Step and percent in the order of the calls; the first argument of ReportProgress is dropped.
    std::vector<std::pair<QByteArray, int>> Reports;
    QMutex *Lock() override { return &m_lock; }
    QByteArray TenantId() override { return "tenant 1"; }
    QByteArray Version() override { return "3.1"; }
    QByteArray ProjectId() override { return "cproj"; }
    QByteArray CategoryCode() override { return "10100101"; }
    TTaskInfo *TaskInfo() override { return nullptr; }
    QByteArray ProjectName() override { return Name; }
    double FloorArea() override { return 0; }
    double UnderArea() override { return 0; }
    double AboveArea() override { return 0; }
    double AreaOfFloor(int) override { return 0; }
    int SaveMode() override { return 2; }
    bool IsCancelled() override { return Failed; }
    void Fail() override { Failed = true; }
    void ReportProgress(const QByteArray &, const QByteArray &step, int percent) override
    {
        Reports.emplace_back(step, percent);
    }

private:
    QMutex m_lock;
};

TIntf<IKTBModel> workModel(const char *name)
{
    return TIntf<IKTBModel>::Adopt(TKMXDataStorage::Instance()->LoadWorkModel(QString::fromLatin1(name)));
}

// Appends one row to a table of the "Business" database. Fields not named stay as newRecord leaves
// them, which is how the tests get unset values. ASSERT_TRUE leaves only this helper, so after a
// missing table the calling test runs on, already marked as failed.
void add(IKTBModel *m, const char *name, std::map<const char *, QString> values)
{
    TIntf<IKTBTable> t = TIntf<IKTBTable>::Adopt(m->findTable("Business", name));
    ASSERT_TRUE(t) << name;
    TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(t->newRecord());
    // The map is ordered by the addresses of the literals, so the fields are set in no fixed
    // order. Numbers go in as text too: "800" is expected back as the number 800.
    for (const auto &[field, value] : values)
        r->setAsString(QString::fromLatin1(field), value);
    t->append(r.get());
}

class ExtractorCivilUpload : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start());
        // The storage is one shared instance and keeps the address beyond the test, so each SetUp
        // sets it again, after the start of its own service.
        TKMXDataStorage::Instance()->SetServerUrl(service.productUrl().toUtf8());
        etl = workModel("KVQFiles/ETLResult.KTB");
        index = workModel("KVQFiles/indexcalc.KTB");
        ASSERT_TRUE(etl && index);
        add(etl.get(), "tb_qtyproj", {{"qtyprojid", "cproj"}, {"qtyprojcategoryid", "10100101"},
                                      {"KVQFileID", "K1"}, {"description", u("项目")}, {"projectsize", "800"},
                                      {"hasbill", "1"}});
    }
    // Runs also when an ASSERT in SetUp has failed, so it may meet models that were never loaded.
    void TearDown() override
    {
        etl.reset();
        index.reset();
        service.stop();
    }
    // The posted body as the service decoded it.
    QJsonArray posted() const
    {
        // The last upload counts, so a test may execute twice and read the second body. With no
        // upload the array is empty and the callers' size check fails, instead of last() being
        // called on an empty list.
        const QList<KWebServiceStandin::Upload> uploads = service.uploads("cproj");
        return uploads.isEmpty() ? QJsonArray() : uploads.last().document.array();
    }
    KWebServiceStandin service;
    TIntf<IKTBModel> etl, index;
    TContext context;
};

} // namespace

// A table without rows keeps its place as a null rather than being dropped, so the project stays
// at position 5 and the owner row at position 6.
TEST_F(ExtractorCivilUpload, EmptyIndexTablesStillGiveSevenPositions)
{
    TKVQDataUploder::Execute(&context, etl.get(), index.get());
    EXPECT_FALSE(context.Failed);
    const QJsonArray body = posted();
    ASSERT_EQ(body.size(), 7);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(body.at(i).isNull()) << i;
    EXPECT_EQ(body.at(5).toObject().value("tbname"), "tb_qtyproj");
    const QJsonObject project = body.at(5).toObject().value("data").toArray().at(0).toObject();
    // Eight characters: the first two prefixes, no third.
    EXPECT_EQ(project.value("categorycode1"), "101");
    EXPECT_EQ(project.value("categorycode2"), "101001");
    EXPECT_EQ(project.value("categorycode3"), "");
    // The row was filled under "KVQFileID"; the posted key is in lower case.
    EXPECT_EQ(project.value("kvqfileid"), "K1");
    EXPECT_EQ(project.value("projectsize").toDouble(), 800);
    EXPECT_EQ(project.value("hasbill").toInt(), 1);
    EXPECT_EQ(project.value("description").toString(), u("项目"));
    const QJsonObject owner = body.at(6).toObject().value("data").toArray().at(0).toObject();
    EXPECT_EQ(owner.value("tenantid"), "tenant 1");
    EXPECT_EQ(owner.value("clientversion"), "3.1");
    EXPECT_EQ(owner.value("projstatus").toInt(), 2);
    // The default of -1 tells a sent 0 from a missing key, which would otherwise read as 0 as
    // well.
    EXPECT_EQ(owner.value("datasource").toInt(-1), 0);
    // No row or context value supplies this id, so only its length can be checked.
    EXPECT_EQ(owner.value("ownqtyprojid").toString().size(), 32);

    // The examination, its values percent-encoded.
    const auto exams = service.requests("qty/proj-examine!aginExamine.do");
    ASSERT_EQ(exams.size(), 1);
    // Checked twice: queryValue gives the decoded text, while the raw query must hold the blank as
    // %20.
    EXPECT_EQ(exams.first().queryValue("tenantid"), "tenant 1");
    EXPECT_TRUE(exams.first().query.contains("tenantid=tenant%201"));
    EXPECT_EQ(exams.first().queryValue("qtyproj.qtyprojcategoryid"), "10100101");
    EXPECT_EQ(context.Reports.back(), std::make_pair(QByteArray("bg"), 100));
}

TEST_F(ExtractorCivilUpload, TheProjectGoesUpUnderTheConfirmedName)
{
    struct Case {
        const char *confirmed;
        const char *uploaded;
    };
    // The task's name is the library's 8-bit text; none confirmed keeps the package's "项目".
    for (const Case &c : {Case{u8"一号住宅楼", u8"一号住宅楼"}, Case{"", u8"项目"}}) {
        // Both rounds use the same model. The second one expects "项目" again, so the first must not
        // have written its confirmed name into the project row.
        context.Name = kgbk::encode(u(c.confirmed));
        TKVQDataUploder::Execute(&context, etl.get(), index.get());
        const QJsonArray body = posted();
        ASSERT_EQ(body.size(), 7) << c.confirmed;
        const QJsonObject project = body.at(5).toObject().value("data").toArray().at(0).toObject();
        EXPECT_EQ(project.value("description").toString(), u(c.uploaded)) << c.confirmed;
    }
}

TEST_F(ExtractorCivilUpload, RowsOnlyWhenSetAndFreshIds)
{
    // The first row holds a measurevalue of 0, the second leaves measurevalue and denominator
    // unset. Neither names a qtyprojid or a projqtyelementid, so the values expected below must
    // come from the upload.
    add(index.get(), "tb_projqtyelement", {{"qtymodelid", "m1"}, {"qtyelementcode", "01"}, {"measurevalue", "0"},
                                           {"denominator", u("建筑面积")}});
    add(index.get(), "tb_projqtyelement", {{"qtymodelid", "m1"}, {"qtyelementcode", "02"}});
    add(index.get(), "tb_pivottable", {{"pivottableid", "PT1"}, {"qtymodelid", "m1"}, {"rowcount", "2"}});
    add(index.get(), "tb_pivottablecell", {{"pivottableid", "PT1"}, {"row", "1"}, {"col", "1"}, {"value", u("楼层")}});
    add(index.get(), "tb_pivotbillcell", {{"pivottableid", "PT1"}, {"row", "1"}, {"col", "1"}, {"value", u("楼层")}});
    TKVQDataUploder::Execute(&context, etl.get(), index.get());
    const QJsonArray body = posted();
    ASSERT_EQ(body.size(), 7);
    const QJsonArray summary = body.at(0).toObject().value("data").toArray();
    ASSERT_EQ(summary.size(), 2);
    // A 0 is sent, a null left out.
    EXPECT_TRUE(summary.at(0).toObject().contains("measurevalue"));
    // With -1 as the default, only a 0 that was really sent passes.
    EXPECT_EQ(summary.at(0).toObject().value("measurevalue").toDouble(-1), 0);
    EXPECT_FALSE(summary.at(1).toObject().contains("measurevalue"));
    EXPECT_FALSE(summary.at(1).toObject().contains("denominator"));
    EXPECT_EQ(summary.at(0).toObject().value("qtyprojid"), "cproj");
    // Both ids are made during the upload; two rows of one table must not share one.
    EXPECT_NE(summary.at(0).toObject().value("projqtyelementid"), summary.at(1).toObject().value("projqtyelementid"));
    // No row was added for the table at position 1, so it stays null between filled neighbours.
    EXPECT_TRUE(body.at(1).isNull());
    // The cells' pivottableid is the stored one of their table.
    const QJsonObject pivot = body.at(2).toObject().value("data").toArray().at(0).toObject();
    const QJsonObject cell = body.at(3).toObject().value("data").toArray().at(0).toObject();
    const QJsonObject billCell = body.at(4).toObject().value("data").toArray().at(0).toObject();
    EXPECT_EQ(pivot.value("pivottableid"), "PT1");
    EXPECT_EQ(pivot.value("rowcount").toInt(), 2);
    // The pivot row sets rowcount but not colcount, so the unset number is left out here as
    // measurevalue was above.
    EXPECT_FALSE(pivot.contains("colcount"));
    EXPECT_EQ(cell.value("pivottableid"), "PT1");
    EXPECT_EQ(cell.value("value").toString(), u("楼层"));
    EXPECT_EQ(cell.value("pivottablecellid").toString().size(), 32);
    EXPECT_TRUE(billCell.contains("pivotbillcellid"));
    EXPECT_EQ(body.at(4).toObject().value("tbname"), "tb_pivotbillcell");
}

TEST_F(ExtractorCivilUpload, RefusalsFailTheTask)
{
    // An HTML examination reply fails the task; "bg" 100 still follows.
    service.scriptFault("qty/proj-examine!aginExamine.do", KWsFault::Html);
    TKVQDataUploder::Execute(&context, etl.get(), index.get());
    EXPECT_TRUE(context.Failed);
    EXPECT_EQ(context.Reports.back(), std::make_pair(QByteArray("bg"), 100));

    // A refused post fails the task and skips the examination.
    TContext second;
    // The first run has already sent an examination; without clearing it, the check for no
    // examination at the end would fail.
    service.clearRequests();
    service.scriptFault("api/ndb!insertObjs.do", KWsFault::Http500);
    TKVQDataUploder::Execute(&second, etl.get(), index.get());
    EXPECT_TRUE(second.Failed);
    EXPECT_TRUE(service.requests("qty/proj-examine!aginExamine.do").isEmpty());
}

} // namespace kvqdatauploader_test

// The rebar upload: three table objects posted to the web-service stand-in, then the section
// update, with its progress steps, refusals and cancels.
#include "rebar/krbuploadservice.h"

#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "kwebservicestandin.h"
#include "storage/kmxdatastorage.h"
#include "tasks/kmxtasks.h"
#include "vasto/vastoerror.h"
#include "vasto/vastointf.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <map>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace krbuploadservice_test {

namespace {

class TContext : public IExtractorTask {
public:
    bool Failed = false;
    QByteArray Category = "01";
    // Answers true from this IsCancelled call on (counted from 1); 0 never.
    int CancelAt = 0;
    int Asked = 0;
    std::vector<std::pair<QByteArray, int>> Reports;
    QMutex *Lock() override { return &m_lock; }
    QByteArray TenantId() override { return "tenant 1&x"; }
    QByteArray Version() override { return "2.0"; }
    QByteArray ProjectId() override { return "rproj"; }
    QByteArray CategoryCode() override { return Category; }
    TTaskInfo *TaskInfo() override { return nullptr; }
    QByteArray ProjectName() override { return ""; }
    double FloorArea() override { return 0; }
    double UnderArea() override { return 0; }
    double AboveArea() override { return 0; }
    double AreaOfFloor(int) override { return 0; }
    int SaveMode() override { return 1; }
    // A failed task answers true without being counted, and with CancelAt 0 Asked stays 0. With
    // CancelAt 4 the first three calls give false, the fourth true, and later ones stay true
    // because Asked only grows.
    bool IsCancelled() override { return Failed || (CancelAt > 0 && ++Asked >= CancelAt); }
    void Fail() override { Failed = true; }
    void ReportProgress(const QByteArray &, const QByteArray &step, int percent) override
    {
        Reports.emplace_back(step, percent);
    }
    std::vector<int> Percents(const char *step) const
    {
        std::vector<int> out;
        for (const auto &[s, p] : Reports)
            if (s == step)
                out.push_back(p);
        return out;
    }

private:
    QMutex m_lock;
};

// Appends one record with the given fields; a field left out is not set, which the null checks on
// the posted rows rely on. The map is keyed by the literal's address, so the fields are set in no
// particular order.
void add(IKTBModel *m, const char *name, std::map<const char *, QString> values)
{
    TIntf<IKTBTable> t = TIntf<IKTBTable>::Adopt(m->findTable("BusinessDB", name));
    // A failed ASSERT in a helper leaves only the helper: the calling test goes on without this
    // row.
    ASSERT_TRUE(t) << name;
    TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(t->newRecord());
    for (const auto &[field, value] : values) {
        r->setAsString(QString::fromLatin1(field), value);
    }
    t->append(r.get());
}

class ExtractorRebarUpload : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start());
        TKMXDataStorage::Instance()->SetServerUrl(service.productUrl().toUtf8());
        work = TIntf<IKTBModel>::Adopt(TKMXDataStorage::Instance()->LoadWorkModel("KRBFiles/KRBIndex.KTB"));
        ASSERT_TRUE(work);
        // Upload raises without a project row, so each test starts with one.
        add(work.get(), "KRBProj", {{"name", QStringLiteral("钢筋工程")}});
    }
    void TearDown() override
    {
        work.reset();
        service.stop();
    }
    // Adds count rows to those already there, with codes counted from 0 on each call. Zero or a
    // negative count adds none.
    void elements(int count)
    {
        for (int i = 0; i < count; ++i)
            add(work.get(), "KRBProjElement", {{"modelid", "1"}, {"elementcode", QString::number(i)}, {"measurevalue", "2.5"}});
    }
    // Looks at the newest upload for the project only. No upload and a document that is no array
    // both come back as an empty array, so callers check the size first.
    QJsonArray posted() const
    {
        const QList<KWebServiceStandin::Upload> uploads = service.uploads("rproj");
        return uploads.isEmpty() ? QJsonArray() : uploads.last().document.array();
    }
    KWebServiceStandin service;
    TIntf<IKTBModel> work;
    TContext context;
};

} // namespace

TEST_F(ExtractorRebarUpload, ThreeTablesThenTheSectionUpdate)
{
    add(work.get(), "KRBProjInfo", {{"structuretype", QStringLiteral("框架")}, {"abovegroundfloorcount", "5"},
                                    {"AseismicGrade", "2"}, {"CalcRuleID", "7"}, {"unitindex", "45.5"},
                                    {"FloorArea", "1200.25"}});
    add(work.get(), "KRBProjElement", {{"modelid", "3"}, {"elementcode", "001"}, {"measurevalue", "10.5"},
                                       {"othervalue1", "0.5000"}, {"Percent", "0.25"}, {"unit", "kg/m2"}});
    add(work.get(), "KRBProjElement", {{"modelid", "3"}, {"elementcode", "002"}, {"remark", "Place:1"}});
    TKRBUploadService::Execute(&context, work.get());
    EXPECT_FALSE(context.Failed);
    const QJsonArray doc = posted();
    ASSERT_EQ(doc.size(), 3);

    const QJsonObject project = doc.at(0).toObject().value("data").toArray().at(0).toObject();
    EXPECT_EQ(doc.at(0).toObject().value("tbname"), "KRBProj");
    EXPECT_EQ(project.value("krbprojid"), "rproj");
    EXPECT_EQ(project.value("tenantid"), "tenant 1&x");
    EXPECT_EQ(project.value("name").toString(), QStringLiteral("钢筋工程"));
    // The default of -1 makes a missing key fail; a plain toInt() would give 0 and pass.
    EXPECT_EQ(project.value("datasource").toInt(-1), 0);
    EXPECT_EQ(project.value("projstatus").toInt(), 1);
    EXPECT_EQ(project.value("clientversion"), "2.0");

    const QJsonObject info = doc.at(1).toObject().value("data").toArray().at(0).toObject();
    EXPECT_EQ(info.value("krbprojinfoid").toString().size(), 32);
    EXPECT_EQ(info.value("categorycode1"), "01"); // shorter than three: sent whole
    EXPECT_EQ(info.value("categorycode2"), "01");
    EXPECT_EQ(info.value("structuretype").toString(), QStringLiteral("框架"));
    EXPECT_EQ(info.value("abovegroundfloorcount").toInt(), 5);
    EXPECT_EQ(info.value("aseismicgrade").toInt(), 2);
    EXPECT_EQ(info.value("calcruleid"), "7");
    EXPECT_EQ(info.value("unitindex").toDouble(), 45.5);
    EXPECT_EQ(info.value("floorarea").toDouble(), 1200.25);

    const QJsonArray rows = doc.at(2).toObject().value("data").toArray();
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject first = rows.at(0).toObject(), second = rows.at(1).toObject();
    EXPECT_EQ(first.value("modelid").toInt(), 3);
    EXPECT_EQ(first.value("measurevalue").toDouble(), 10.5);
    EXPECT_EQ(first.value("percent").toDouble(), 0.25);
    EXPECT_EQ(first.value("othervalue1"), "0.5000");
    // Not set on the record either, yet expected as an empty text, where an unset remark has no
    // key at all.
    EXPECT_EQ(first.value("othervalue2"), "");
    EXPECT_FALSE(first.contains("remark")); // null: no key
    EXPECT_EQ(second.value("remark"), "Place:1");
    EXPECT_NE(first.value("krbprojelementid"), second.value("krbprojelementid"));
    EXPECT_EQ(first.value("krbprojelementid").toString().size(), 32);

    const auto updates = service.requests("krb/krb-proj!updateSection.do");
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates.first().queryValue("krbprojid"), "rproj");
    EXPECT_EQ(updates.first().queryValue("tenantid"), "tenant 1&x"); // percent-encoded on the way
    // Checked on the raw query too: a bare & would end the tenantid value after "tenant 1" and
    // start another parameter named x.
    EXPECT_TRUE(updates.first().query.contains("tenantid=tenant%201%26x"));
    EXPECT_EQ(context.Reports.back(), std::make_pair(QByteArray("bi"), 100));
}

TEST_F(ExtractorRebarUpload, EmptyTablesAndProgressSteps)
{
    struct Case {
        int rows;
        std::vector<int> expected;
    };
    std::vector<int> every2{10, 20, 30};
    // Adds 30, 32 and so on up to 88, thirty values, so 30 stands twice: once from the opening
    // three and once as the start of this run. With 90 and 100 that makes 35 reports.
    for (int p = 30; p < 89; p += 2)
        every2.push_back(p);
    every2.insert(every2.end(), {90, 100});
    // Row counts must rise from case to case, because the loop only adds the difference: 0, then
    // 120, then 5880 rows.
    const Case cases[] = {{0, {10, 20, 30, 90, 100}}, {120, every2}, {6000, {10, 20, 30, 30, 90, 100}}};
    int have = 0;
    for (const Case &c : cases) {
        elements(c.rows - have);
        have = c.rows;
        TContext run;
        service.clearUploads();
        TKRBUploadService::Execute(&run, work.get());
        EXPECT_EQ(run.Percents("bh"), c.expected) << c.rows;
        const QJsonArray doc = posted();
        ASSERT_EQ(doc.size(), 3) << c.rows;
        EXPECT_TRUE(doc.at(1).toObject().isEmpty()) << c.rows; // no KRBProjInfo row
        EXPECT_EQ(doc.at(2).toObject().value("data").toArray().size(), c.rows);
        // toArray() turns a missing value into an empty array, so with 0 rows the size check
        // passes even without a data key; this line demands the key.
        EXPECT_TRUE(doc.at(2).toObject().value("data").isArray());
    }
}

TEST_F(ExtractorRebarUpload, RefusalsCancelsAndMissingTables)
{
    // A refused post fails the task; the section update is still sent.
    service.scriptFault("api/ndb!insertObjs.do", KWsFault::Http500);
    TKRBUploadService::Execute(&context, work.get());
    EXPECT_TRUE(context.Failed);
    EXPECT_EQ(service.requests("krb/krb-proj!updateSection.do").size(), 1);

    // An empty section reply fails it too.
    TContext empty;
    service.scriptFault("krb/krb-proj!updateSection.do", KWsFault::Empty);
    // Needs a context of its own: the first one has Failed set already and would prove nothing.
    TKRBUploadService::Execute(&empty, work.get());
    EXPECT_TRUE(empty.Failed);

    // A cancel while the element rows are collected sends no partial upload.
    elements(10);
    // Both logs still hold the runs above, and the checks below need them empty.
    service.clearUploads();
    service.clearRequests();
    TContext cancelled;
    // Three calls answer false and the fourth stops the run, early enough that nothing is posted.
    cancelled.CancelAt = 4;
    TKRBUploadService(&cancelled, work.get()).Upload();
    EXPECT_TRUE(service.requests("api/ndb!insertObjs.do").isEmpty());
    EXPECT_TRUE(posted().isEmpty());

    // A work model without the project row, or without its tables, raises.
    TIntf<IKTBModel> bare = TIntf<IKTBModel>::Adopt(TKMXDataStorage::Instance()->LoadWorkModel("KRBFiles/KRBIndex.KTB"));
    // This context has been failed since the first run, so IsCancelled answers true at once; the
    // exception is expected all the same.
    EXPECT_THROW(TKRBUploadService(&context, bare.get()).Upload(), EVastoError);
    TIntf<IKTBModel> civil = TIntf<IKTBModel>::Adopt(TKMXDataStorage::Instance()->LoadWorkModel("KVQFiles/indexcalc.KTB"));
    EXPECT_THROW(TKRBUploadService(&context, civil.get()).Upload(), EVastoError);
}

} // namespace krbuploadservice_test

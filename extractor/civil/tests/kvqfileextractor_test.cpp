// The civil model extraction over the generated project model of the civil package and its
// quantity rows, with the filter lists of the web-service stand-in.
#include "civil/kvqfileextractor.h"

#include "kfixturedescription.h"
#include "kmxpackagefixtures.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "kwebservicestandin.h"
#include "storage/kmxdatastorage.h"
#include "tasks/kmxtasks.h"
#include "vasto/vastoerror.h"

#include <QHash>
#include <QJsonDocument>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvqfileextractor_test {

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

class TTestContext : public IExtractorTask {
public:
    QMutex *Lock() override { return &m_lock; }
    QByteArray TenantId() override { return "t1"; }
    QByteArray Version() override { return ""; }
    QByteArray ProjectId() override { return "p1"; }
    QByteArray CategoryCode() override { return "10100101"; }
    TTaskInfo *TaskInfo() override { return nullptr; }
    QByteArray ProjectName() override { return ""; }
    double FloorArea() override { return 0; }
    double UnderArea() override { return 0; }
    double AboveArea() override { return 0; }
    double AreaOfFloor(int floorId) override { return floorId * 100; }
    int SaveMode() override { return 1; }
    // A failure stops the task, as it stops a task of the library.
    bool IsCancelled() override { return Failures > 0; }
    void Fail() override { ++Failures; }
    void ReportProgress(const QByteArray &, const QByteArray &, int percent) override { Percents.push_back(percent); }
    std::vector<int> Percents;
    int Failures = 0;

private:
    QMutex m_lock;
};

const char *kFilters = u8R"({"Scope": [{"key": "1", "value": "体积,面积"}, {"key": "2", "value": "体积"},
  {"key": "4", "value": "体积"}, {"key": "5", "value": "体积"}],
  "Condition": [{"key": "1", "value": "厚度,材质,房间,备注"}, {"key": "2", "value": "混凝土,形状,截面"}]})";

TKVQQtyRecordDynArray quantityRows()
{
    TKVQQtyRecordDynArray rows;
    for (const kfixture::CivilQty &q : kmxpackages::civilWorksRows()) {
        TKVQQtyRecord r;
        r.ElementID = q.elementId;
        r.HostElementID = q.hostElementId;
        r.Code = q.code.toStdString();
        r.Value = q.value;
        r.IsBillQty = q.isBillQty;
        r.IsHostElement = q.isHostElement;
        rows.push_back(r);
    }
    return rows;
}

TIntf<IKTBTable> table(IKTBModel *m, const char *name) { return TIntf<IKTBTable>::Adopt(m->findTable("Business", name)); }

// The rows of a work table as texts; "element" stands for the element's old id, "@host" added
// for a row made for a room.
class TWorkRows {
public:
    explicit TWorkRows(IKTBModel *work) : m_work(work)
    {
        TIntf<IKTBTable> floors = table(work, "tb_kvqfloor");
        for (int i = 0; i < floors->recordCount(); ++i) {
            TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(floors->records(i));
            m_floors.insert(r->asString("kvqfloorid"), r->asString("description"));
        }
        TIntf<IKTBTable> elements = table(work, "tb_kvqelement");
        for (int i = 0; i < elements->recordCount(); ++i) {
            TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(elements->records(i));
            const QString host = r->asString("oldelementhostid");
            m_labels.insert(r->asString("kvqelementid"), r->asString("oldelementid") + (host.isEmpty() ? "" : "@" + host));
        }
    }
    QStringList rows(const char *name, const QStringList &fields, bool sorted = true) const
    {
        TIntf<IKTBTable> t = table(m_work, name);
        QStringList out;
        for (int i = 0; i < t->recordCount(); ++i) {
            TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(t->records(i));
            QStringList cells;
            for (const QString &f : fields) {
                if (f == "element")
                    cells << m_labels.value(r->asString(QString::fromLatin1(name) == "tb_kvqelement" ? "kvqelementid"
                                                                                                      : "KVQElementID"),
                                            "?");
                else if (f == "floor")
                    cells << m_floors.value(r->asString("kvqfloorid"));
                else
                    cells << r->asString(f);
            }
            out << cells.join('|');
        }
        if (sorted)
            out.sort();
        return out;
    }

private:
    IKTBModel *m_work;
    QHash<QString, QString> m_floors, m_labels;
};

class ExtractorCivilModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(service.addReply(QJsonObject{{"path", "qty/qty-model!loadScopeCondition.do"},
                                                 {"body", QJsonDocument::fromJson(kFilters).object()}}));
        TKMXDataStorage::Instance()->SetServerUrl(service.productUrl().toUtf8());
        work = TIntf<IKTBModel>::Adopt(TKMXDataStorage::Instance()->LoadWorkModel("KVQFiles/KVQToKMX.KTB"));
        QString error;
        ASSERT_TRUE(description.load(KMX_PACKAGES_DESCRIPTION, &error)) << error.toStdString();
        project = description.model("civil", &error);
        ASSERT_TRUE(work && project.intf()) << error.toStdString();
    }
    void TearDown() override
    {
        work.reset();
        service.stop();
    }
    void run()
    {
        const TKVQQtyRecordDynArray rows = quantityRows();
        TKVQFileExtractor extractor(&context, work.get(), project.intf(), rows, "10100101");
        extractor.Run();
    }

    KWebServiceStandin service;
    TIntf<IKTBModel> work;
    kfixture::Description description;
    KTBModel project;
    TTestContext context;
};

} // namespace

TEST_F(ExtractorCivilModel, ProjectFloorsElementsPropertiesAndQuantities)
{
    run();
    EXPECT_EQ(context.Percents, std::vector<int>({5, 8, 13, 20, 30, 40, 50, 55, 65}));
    const TWorkRows out(work.get());
    // "基础层" is not counted; one floor lies below the first floor.
    EXPECT_EQ(out.rows("tb_kvqfile",
                       {"floorcount", "belowgroundfloorcount", "abovegroundfloorcount", "bqcalcrulename",
                        "normcalcrulename", "description", "qtyprojcategoryid", "preparingtime", "bqdbid", "normdbid",
                        "projectsize", "providedbykvnflag"}),
              QStringList({u("3|1|2|北京2012清单规则|北京2012定额规则|土建示例楼|10100101|2024-3-5 8:07:06|7|9|2400|0")}));
    EXPECT_EQ(out.rows("tb_kvqfloor", {"description", "firstfloorflag", "position", "floorarea", "startfloorno", "code"},
                       false),
              QStringList({u("基础层||0|100|0|0"), u("地下一层||2|200|-1|-1"), u("首层|1|1|300|1|1"),
                           u("二层||1|400|2|2")}));
    // Rooms, an element with a parameter parent and one without a drawing give no row; the wall
    // attached to two rooms gets one row per room; apostrophes become blanks.
    EXPECT_EQ(out.rows("tb_kvqelement", {"element", "elementtypeid", "floor", "description"}),
              QStringList({u("10|4|地下一层|梁1"), u("11|5|地下一层|板1"), u("12|4|首层|梁2"), u("13|5|首层|板2"),
                           u("14|2|二层|柱5"), u("15|4|二层|梁3"), u("16|5|二层|板3"), u("1|1|首层|外墙 A"),
                           u("2|2|首层|柱1"), u("7@5|1|二层|内墙"), u("7@6|1|二层|内墙"), u("7|1|二层|内墙"),
                           u("8|5|基础层|筏板"), u("9|2|地下一层|柱4")}));
    // A false flag drops the row (Thick 0, the note), a column with one flag is no property; the
    // three display routes of the foreign keys: index, condition, first record of the key.
    EXPECT_EQ(out.rows("tb_kvqelementprop", {"element", "code", "description", "Value"}),
              QStringList({u("1|Material|材质|砌块"), u("1|Thick|厚度|240"), u("1|WallSide|内/外墙标志|外墙"),
                           u("2|Concrete|混凝土|C30"), u("2|Section|截面|圆"), u("2|Shape|形状|方"),
                           u("7@5|Material|材质|砖"), u("7@5|Room|房间|客厅"), u("7@5|WallSide|内/外墙标志|内墙"),
                           u("7@6|Material|材质|砖"), u("7@6|Room|房间|卧室"), u("7@6|WallSide|内/外墙标志|内墙"),
                           u("7|Material|材质|砖"), u("7|WallSide|内/外墙标志|内墙")}));
    // "TJ" and "tj" of one bill flag merge under the first code; bill and non-bill stay apart; a
    // host quantity goes to its host; no dictionary entry, no scope, no element: no row. Wall 1:
    // area 1000 + the column's 80 = 1080, volume 100 + 140 = 240, the bill's 250 apart.
    EXPECT_EQ(out.rows("tb_kvqelementqty",
                       {"element", "code", "description", "unit", "Value", "IsHostElementFlag", "isbillqty"}),
              QStringList({u("10|TJ|体积|m3|54|0|False"), u("11|TJ|体积|m3|120|0|False"),
                           u("12|TJ|体积|m3|81|0|False"), u("13|TJ|体积|m3|120|0|False"),
                           u("14|TJ|体积|m3|54|0|False"), u("15|TJ|体积|m3|81|0|False"),
                           u("16|TJ|体积|m3|120|0|False"), u("1|MJ|面积|m2|1080|0|False"),
                           u("1|TJ|体积|m3|240|0|False"), u("1|TJ|体积|m3|250|0|True"), u("2|TJ|体积|m3|54|0|False"),
                           u("7@5|TJ|体积|m3|150|0|False"), u("7@6|TJ|体积|m3|210|0|False"),
                           u("7|MJ|面积|m2|1800|0|False"), u("8|TJ|体积|m3|480|0|False"),
                           u("9|TJ|体积|m3|36|0|False")}));
}

TEST_F(ExtractorCivilModel, WithoutAFirstFloorEveryFloorIsAboveGround)
{
    TIntf<IKTBTable> floors = table(project.intf(), "Floor");
    for (int i = 0; i < floors->recordCount(); ++i)
        TIntf<IKTBRecord>::Adopt(floors->records(i))->setAsBoolean("FirstFloorFlag", false);
    run();
    const TWorkRows out(work.get());
    EXPECT_EQ(out.rows("tb_kvqfile", {"floorcount", "belowgroundfloorcount", "abovegroundfloorcount"}),
              QStringList({"3|0|3"}));
    EXPECT_EQ(out.rows("tb_kvqfloor", {"position", "firstfloorflag"}, false), QStringList({"0|", "0|", "0|", "0|"}));
}

// Without the service's filters the step would keep every property and no quantity, and go on as
// done: a refused filter request stops the task as the service away does, before a property or a
// quantity is written.
TEST_F(ExtractorCivilModel, AFailedFilterRequestStopsTheTaskAsTheServiceAway)
{
    service.scriptFault("qty/qty-model!loadScopeCondition.do", KWsFault::Http500);
    run();
    EXPECT_EQ(context.Failures, 1);
    const TWorkRows out(work.get());
    EXPECT_TRUE(out.rows("tb_kvqelementprop", {"element"}).isEmpty());
    EXPECT_TRUE(out.rows("tb_kvqelementqty", {"code"}).isEmpty());
}

TEST_F(ExtractorCivilModel, MissingTablesRaise)
{
    const char *kInfo = R"({"name": "ProjInfo", "fields": [{"name": "ProjInfoID", "kind": "key"}, {"name": "description"}],
                            "rows": %1})";
    const char *kRest = R"(,{"name": "ProjSetting", "kind": "property", "fields": [{"name": "bqcalcrulename"}]},
        {"name": "ElementTypeDict", "fields": [{"name": "ID", "kind": "key"}, {"name": "code"}]},
        {"name": "Element", "fields": [{"name": "ElementID", "kind": "key"}, {"name": "ElementTypeID", "type": "integer"}]})";
    struct Case {
        const char *rows;
        bool drawObjects;
    };
    // No ProjInfo row; no ElementDrawObj.
    for (const Case &c : {Case{"[]", true}, Case{"[[1, \"x\"]]", false}}) {
        QString tables = QString::fromLatin1(kInfo).arg(QString::fromLatin1(c.rows)) + QString::fromLatin1(kRest);
        if (c.drawObjects)
            tables += R"(,{"name": "ElementDrawObj", "fields": [{"name": "ID", "kind": "key"}, {"name": "ElementID", "type": "integer"}]})";
        QString error;
        const KTBModel small = kfixture::modelFromText(
            QStringLiteral(R"({"models": {"m": {"databases": [{"name": "Business", "tables": [%1]}]}}})").arg(tables), "m",
            &error);
        ASSERT_TRUE(small.intf()) << error.toStdString();
        const TKVQQtyRecordDynArray rows;
        TKVQFileExtractor extractor(&context, work.get(), small.intf(), rows, "1");
        EXPECT_THROW(extractor.Run(), EVastoError) << c.rows;
    }
}

} // namespace kvqfileextractor_test

// The civil ETL step over a work model filled as the model extraction leaves it, with the rules
// of the web-service stand-in.
#include "civil/kvqetlexecutor.h"

#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "kwebservicestandin.h"
#include "storage/kmxdatastorage.h"
#include "tasks/kmxtasks.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"

#include <QJsonDocument>
#include <QVariant>
#include <gtest/gtest.h>
#include <map>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvqetlexecutor_test {

namespace {

// The text functions of the step take and return 8-bit text, so inputs and expected values are
// encoded the same way and compared as bytes.
QByteArray gbk(const char *utf8) { return kgbk::encode(QString::fromUtf8(utf8)); }

// The context of a task as the steps read it.
class TTestContext : public IExtractorTask {
public:
    // The areas a test may change before the run. The defaults give 800 in all, 300 below ground
    // and, by subtraction in AboveArea, 500 above it.
    double Floor = 800, Under = 300;
    QMutex *Lock() override { return &m_lock; }
    QByteArray TenantId() override { return "tenant7"; }
    QByteArray Version() override { return ""; }
    QByteArray ProjectId() override { return "proj1"; }
    QByteArray CategoryCode() override { return "0101"; }
    TTaskInfo *TaskInfo() override { return nullptr; }
    QByteArray ProjectName() override { return ""; }
    double FloorArea() override { return Floor; }
    double UnderArea() override { return Under; }
    double AboveArea() override { return Floor - Under; }
    // Always 0, so the floor areas of 500 and 300 expected in tb_floor can only come from the
    // source rows.
    double AreaOfFloor(int) override { return 0; }
    int SaveMode() override { return 1; }
    // A failure stops the task, as it stops a task of the library.
    bool IsCancelled() override { return Failures > 0; }
    // Counted rather than flagged, so that a test can require exactly one failure.
    void Fail() override { ++Failures; }
    void ReportProgress(const QByteArray &, const QByteArray &, int percent) override { Percents.push_back(percent); }
    std::vector<int> Percents;
    int Failures = 0;

private:
    QMutex m_lock;
};

TIntf<IKTBModel> workModel(const char *name)
{
    return TIntf<IKTBModel>::Adopt(TKMXDataStorage::Instance()->LoadWorkModel(QString::fromLatin1(name)));
}

// The result may be empty when the model lacks the table; add asserts on it and rows checks it in
// its loop.
TIntf<IKTBTable> table(IKTBModel *m, const char *name)
{
    return TIntf<IKTBTable>::Adopt(m->findTable("Business", name));
}

void add(IKTBModel *m, const char *name, std::map<const char *, QString> values)
{
    TIntf<IKTBTable> t = table(m, name);
    ASSERT_TRUE(t) << name;
    TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(t->newRecord());
    for (const auto &[field, value] : values)
        r->setAsString(QString::fromLatin1(field), value);
    t->append(r.get());
}

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// The extraction's output for three elements on three floors.
void fillSource(IKTBModel *m, int fileRows = 1)
{
    // Each round adds the same project row. One is the normal case; two make the step throw.
    for (int i = 0; i < fileRows; ++i)
        add(m, "tb_kvqfile", {{"kvqfileid", "K1"}, {"description", u("项目")}, {"structuretype", ""}, {"fdtype", ""},
                              {"bqcalcrulename", u("甘肃2013建筑工程计算规则")}, {"normcalcrulename", u("北京")},
                              {"providedbykvnflag", "0"}, {"belowgroundfloorcount", "1"}, {"abovegroundfloorcount", "1"}});
    // The position decides the side of the ground in the expected floors: 1 gives "地上", while 0
    // (this foundation floor) and 2 (the basement) both give "地下".
    add(m, "tb_kvqfloor", {{"kvqfloorid", "F0"}, {"description", u("基础层")}, {"floorarea", "0"}, {"position", "0"},
                           {"startfloorno", "0"}});
    // The only floor with firstfloorflag; its area of 500 becomes the parameter "首层建筑面积".
    add(m, "tb_kvqfloor", {{"kvqfloorid", "F1"}, {"description", u("首层")}, {"firstfloorflag", "1"},
                           {"floorarea", "500"}, {"position", "1"}, {"startfloorno", "1"}});
    add(m, "tb_kvqfloor", {{"kvqfloorid", "FB"}, {"description", u("地下一层")}, {"floorarea", "300"},
                           {"position", "2"}, {"startfloorno", "-1"}});
    struct El {
        const char *id, *type, *floor, *name;
    };
    for (const El &e : {El{"E1", "0", "F1", "外墙1"}, El{"E2", "0", "FB", "内墙1"}, El{"E3", "1", "F1", "柱1"}})
        add(m, "tb_kvqelement", {{"kvqelementid", e.id}, {"elementtypeid", e.type}, {"kvqfloorid", e.floor},
                                 {"description", u(e.name)}});
    auto prop = [&](const char *el, const char *name, const char *value) {
        add(m, "tb_kvqelementprop", {{"KVQElementID", el}, {"description", u(name)}, {"Value", u(value)}});
    };
    prop("E1", "内/外墙标志", "外墙");
    prop("E1", "材质", "砖");
    prop("E2", "内/外墙标志", "内墙");
    prop("E2", "材质", "混凝土");
    // E3 is of type "1", a column, so this wall flag must not show up as its walltypename.
    prop("E3", "内/外墙标志", "外墙");
    auto qty = [&](const char *el, const char *name, const char *value, bool bill, const char *unit) {
        add(m, "tb_kvqelementqty", {{"KVQElementID", el}, {"description", u(name)}, {"Value", value},
                                    {"isbillqty", bill ? "True" : "False"}, {"unit", unit}});
    };
    // E1 has volume 10 and area 3 outside the bill and volume 7 in it. A rule naming both
    // quantities gives 10 + 3 = 13 and 7; a rule naming the volume alone gives 10 and 7.
    qty("E1", "体积", "10", false, "m3");
    qty("E1", "体积", "7", true, "m3");
    qty("E1", "面积", "3", false, "m2");
    qty("E2", "体积", "20", false, "m3");
    qty("E3", "体积", "5", false, "m3");
    // Used as the total area only when the context gives none; otherwise the context's 800 takes
    // its place.
    add(m, "tb_kvqparam", {{"paramname", u("建筑面积")}, {"paramvalue", "1234"}});
}

// The third group repeats type "0", and the first entry for a type must win: walls stay "墙" and
// "砌体". The two "砖墙" rows ask for a material of "砖" or "石" and for an outer wall. E1 meets both;
// E2, an inner wall of concrete, meets neither. Only the first row's "体积" is summed, so E1 gives
// 10 there and not 13.
const char *kRules = u8R"({
  "group": [{"elementtypeid": "0", "description": "墙", "elementgroupname": "砌体"},
            {"elementtypeid": "1", "description": "柱", "elementgroupname": "混凝土结构"},
            {"elementtypeid": "0", "description": "重复", "elementgroupname": "x"}],
  "scope": [
    {"description": "墙体积", "elementtypeid": "0", "qtycode": "体积,面积", "propcode": "", "propvalues": ""},
    {"description": "砖墙", "elementtypeid": "0", "qtycode": "体积", "propcode": "材质", "propvalues": "砖,石"},
    {"description": "砖墙", "elementtypeid": "0", "qtycode": "面积", "propcode": "内/外墙标志", "propvalues": "外墙"},
    {"description": "柱体积", "elementtypeid": "1", "qtycode": "体积", "propcode": "", "propvalues": ""},
    {"description": "梁", "elementtypeid": "2", "qtycode": "体积", "propcode": "", "propvalues": ""}]})";

// Turns each record into one text, the chosen fields joined by "|", so a whole table compares
// against a list of strings. Sorting makes the check independent of the row order; pass false
// where that order is part of the expectation. A missing table gives an empty list, just as a
// table without rows does.
QStringList rows(IKTBModel *m, const char *name, const QStringList &fields, bool sorted = true)
{
    TIntf<IKTBTable> t = table(m, name);
    QStringList out;
    for (int i = 0; t && i < t->recordCount(); ++i) {
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(t->records(i));
        QStringList cells;
        for (const QString &f : fields)
            cells << r->asString(f);
        out << cells.join('|');
    }
    if (sorted)
        out.sort();
    return out;
}

class ExtractorCivilETL : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start());
        // The rules are served as the reply to this path, so they must be registered before
        // Execute asks for them.
        QJsonObject fixture{{"path", "api/read-table!readQtyModel.do"},
                            {"body", QJsonDocument::fromJson(kRules).object()}};
        ASSERT_TRUE(service.addReply(fixture));
        TKMXDataStorage::Instance()->SetServerUrl(service.productUrl().toUtf8());
        source = workModel("KVQFiles/KVQToKMX.KTB");
        result = workModel("KVQFiles/ETLResult.KTB");
        ASSERT_TRUE(source && result);
    }
    void TearDown() override
    {
        source.reset();
        result.reset();
        service.stop();
    }
    KWebServiceStandin service;
    TIntf<IKTBModel> source, result;
    TTestContext context;
};

} // namespace

TEST_F(ExtractorCivilETL, RulesProjectFloorsAndParameters)
{
    fillSource(source.get());
    TETLExcetuor::Execute(source.get(), result.get(), &context);

    // An empty propcode takes every element of its type; two rows of one key need both property
    // sets and keep the first qtycode; two quantity names add up, bill and non-bill apart; the
    // type "2" is not present; only the type "0" carries a wall flag.
    EXPECT_EQ(rows(result.get(), "tb_elementqty",
                   {"qtytypename", "elementname", "walltypename", "elementtypename", "elementgroupname", "quantity",
                    "billquantity", "floorname", "verticalposition", "qtyprojid"}),
              QStringList({u("墙体积|内墙1|内墙|墙|砌体|20|0|地下一层|地下|proj1"),
                           u("墙体积|外墙1|外墙|墙|砌体|13|7|首层|地上|proj1"),
                           u("柱体积|柱1||柱|混凝土结构|5|0|首层|地上|proj1"),
                           u("砖墙|外墙1|外墙|墙|砌体|10|7|首层|地上|proj1")}));

    // The source leaves structuretype and fdtype empty, so both show their defaults. The rule name
    // and the province come from bqcalcrulename ("甘肃"), not from the "北京" of normcalcrulename. The
    // sizes are the context's 800, 500 and 300.
    EXPECT_EQ(rows(result.get(), "tb_qtyproj",
                   {"qtyprojid", "KVQFileID", "StructureType", "FDType", "calcrulename", "province",
                    "providedbykvnflag", "hasbill", "hasnorm", "basement", "floorcount", "abovegroundfloorcount",
                    "belowgroundfloorcount", "projectsize", "abovegroundfloorarea", "belowgroundfloorarea"}),
              QStringList({u("proj1|K1|钢结构|混合基础|甘肃2013建筑工程计算规则|甘肃|False|1|1|1|1|1|1|800|500|300")}));
    EXPECT_EQ(rows(result.get(), "tb_ownqtyproj", {"qtyprojid", "tenantid"}), QStringList({"proj1|tenant7"}));
    EXPECT_EQ(rows(result.get(), "tb_floor", {"Description", "FloorArea", "verticalposition", "kvqfloorid"}, false),
              QStringList({u("基础层|0|地下|F0"), u("首层|500|地上|F1"), u("地下一层|300|地下|FB")}));
    // The total is the context's 800 although the source has a parameter of the same name with
    // 1234. Above ground is 800 - 300 = 500; the 500 of the first floor comes from the floor row
    // F1.
    EXPECT_EQ(rows(result.get(), "tb_qtyparam", {"paramname", "paramvalue", "Unit", "Ord"}, false),
              QStringList({u("建筑面积|800|m2|1"), u("地上建筑面积|500|m2|1"), u("地下建筑面积|300|m2|1"),
                           u("首层建筑面积|500|m2|1")}));
    // A fatal check, since front and back of an empty vector are undefined.
    ASSERT_FALSE(context.Percents.empty());
    // This step starts at 67, above the 65 at which the model extraction's reports end.
    EXPECT_EQ(context.Percents.front(), 67);
    EXPECT_EQ(context.Percents.back(), 100);
}

TEST_F(ExtractorCivilETL, WithoutAContextAreaTheParametersComeFromTheProject)
{
    fillSource(source.get());
    // With both at 0, AboveArea is 0 as well. The total then falls back to the source's 1234, and
    // the rows for above and below ground are left out rather than written as 0.
    context.Floor = 0;
    context.Under = 0;
    TETLExcetuor::Execute(source.get(), result.get(), &context);
    EXPECT_EQ(rows(result.get(), "tb_qtyparam", {"paramname", "paramvalue"}, false),
              QStringList({u("建筑面积|1234"), u("首层建筑面积|500")}));
    // The project row follows the same fallback, so projectsize and the area parameter agree.
    EXPECT_EQ(rows(result.get(), "tb_qtyproj", {"projectsize"}), QStringList({"1234"}));
}

// Without the service's rules no quantity would be classified, and the step would go on as done:
// a refused rules request stops the task as the service away does.
TEST_F(ExtractorCivilETL, RefusedRulesStopTheTaskAsTheServiceAway)
{
    fillSource(source.get());
    // Takes the place of the good reply that SetUp registered for the same path.
    service.scriptFault("api/read-table!readQtyModel.do", KWsFault::Http500);
    TETLExcetuor::Execute(source.get(), result.get(), &context);
    EXPECT_EQ(context.Failures, 1);
    EXPECT_TRUE(rows(result.get(), "tb_elementqty", {"quantity"}).isEmpty());
}

TEST_F(ExtractorCivilETL, TwoProjectRowsStopTheStep)
{
    fillSource(source.get(), 2);
    // A second project row is raised as an exception to the caller, unlike refused rules, which
    // are reported through Fail.
    EXPECT_THROW(TETLExcetuor::Execute(source.get(), result.get(), &context), EAssertionFailed);
}

// Needs no fixture: the three functions are called directly on texts, without a model or the
// service.
TEST(ExtractorCivilETLTexts, NormalisedTypesAndProvinces)
{
    struct Case {
        const char *in, *structure, *foundation, *province;
    };
    // Each input goes through all three functions, so a row also shows what a function leaves
    // alone. "满堂红基础" changes only as a foundation; "框架-剪力墙结构" loses its hyphen only as a
    // structure. Empty text gets a default for both types but no province. A province is found
    // inside a longer text too: "新甘肃规则" gives "甘肃".
    const Case cases[] = {
        {"", "钢结构", "混合基础", ""},
        {"框架-剪力墙结构", "框架剪力墙结构", "框架-剪力墙结构", ""},
        {"其他", "其他结构", "其他", ""},
        {"满堂红基础", "满堂红基础", "满堂基础", ""},
        {"黑龙江省2010", "黑龙江省2010", "黑龙江省2010", "黑龙江"},
        {"新甘肃规则", "新甘肃规则", "新甘肃规则", "甘肃"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TETLExcetuor::NormalStructureType(gbk(c.in)), gbk(c.structure)) << c.in;
        EXPECT_EQ(TETLExcetuor::NormalFoundationType(gbk(c.in)), gbk(c.foundation)) << c.in;
        EXPECT_EQ(TETLExcetuor::ProvinceOf(gbk(c.in)), gbk(c.province)) << c.in;
    }
}

} // namespace kvqetlexecutor_test

// The civil index calculation over an ETL result model with known quantity rows and the index
// definitions of the web-service stand-in.
#include "civil/kvqindexcalculator.h"
#include "civil/kvqindexquery.h"

#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "kwebservicestandin.h"
#include "storage/kmxdatastorage.h"
#include "tasks/kmxtasks.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvqindexcalculator_test {

namespace {

// Chinese text has to pass through here: fromLatin1, used below for model and field names, would
// turn each UTF-8 byte into a character of its own.
QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// The task handed to Execute. Apart from the project id, the lock and the failure count it answers
// with fixed neutral values. The count also drives IsCancelled, so one Fail is enough for the
// calculation to see a stopped task.
class TContext : public IExtractorTask {
public:
    QMutex *Lock() override { return &m_lock; }
    QByteArray TenantId() override { return ""; }
    QByteArray Version() override { return ""; }
    // Comes back as qtyprojid in the summary rows, so the expected texts there begin with it.
    QByteArray ProjectId() override { return "proj9"; }
    QByteArray CategoryCode() override { return ""; }
    TTaskInfo *TaskInfo() override { return nullptr; }
    QByteArray ProjectName() override { return ""; }
    double FloorArea() override { return 0; }
    double UnderArea() override { return 0; }
    double AboveArea() override { return 0; }
    double AreaOfFloor(int) override { return 0; }
    int SaveMode() override { return 1; }
    // A failure stops the task, as it stops a task of the library.
    bool IsCancelled() override { return Failures > 0; }
    void Fail() override { ++Failures; }
    void ReportProgress(const QByteArray &, const QByteArray &, int) override {}
    // Starts at 0 for each test, because googletest builds a new fixture, and with it a new
    // context, per test.
    int Failures = 0;

private:
    QMutex m_lock;
};

TIntf<IKTBModel> workModel(const char *name)
{
    return TIntf<IKTBModel>::Adopt(TKMXDataStorage::Instance()->LoadWorkModel(QString::fromLatin1(name)));
}

// The map is ordered by the address of the field names, not by their spelling, so the order in
// which fields are set is unspecified. Use it only for fields that don't depend on each other. A
// field left out is not touched on the new record.
void add(IKTBModel *m, const char *name, std::map<const char *, QString> values)
{
    TIntf<IKTBTable> t = TIntf<IKTBTable>::Adopt(m->findTable("Business", name));
    // ASSERT_TRUE returns from add alone, which is also why add must be void; the calling test
    // carries on with the failure recorded.
    ASSERT_TRUE(t) << name;
    TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(t->newRecord());
    for (const auto &[field, value] : values)
        r->setAsString(QString::fromLatin1(field), value);
    t->append(r.get());
}

// field=value for every field given, "null" for a null one; one text per row in table order.
QStringList rows(IKTBModel *m, const char *name, const QStringList &fields)
{
    TIntf<IKTBTable> t = TIntf<IKTBTable>::Adopt(m->findTable("Business", name));
    QStringList out;
    // A table that isn't found gives an empty list, just as a table without rows does.
    for (int i = 0; t && i < t->recordCount(); ++i) {
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(t->records(i));
        QStringList cells;
        // Asking isNull first keeps a null cell apart from one holding 0 or an empty text; the
        // summary test expects both null and 0 in its unit quantities.
        for (const QString &f : fields)
            cells << (r->isNull(f) ? QStringLiteral("null") : r->asString(f));
        out << cells.join('|');
    }
    return out;
}

// The reply served to every test that adds none of its own. The rows of m1 and m3, whose type is
// empty, end up in tb_projqtyelement, the one of m2 in tb_sctqtyelement. The floor codes are
// listed with ord 2, 1, 3 so that the pivot columns show whether ord or the listed order decides.
// The denominators cover a known parameter, a missing one (未知) and a zero one (零面积).
const char *kDefinitions = u8R"({
  "qtymodel": [{"qtymodelid": "m1", "custommodeltype": "汇总表"},
               {"qtymodelid": "m2", "custommodeltype": "钢筋混凝土模板分析表"},
               {"qtymodelid": "m3", "custommodeltype": ""}],
  "qtyelement": [
    {"qtymodelid": "m1", "qtyelementcode": "01", "qtyelementname": "混凝土", "dimname": "工程量分类", "dimoptionvalue": "", "denominator": "建筑面积"},
    {"qtymodelid": "m1", "qtyelementcode": "0102", "qtyelementname": "柱", "dimname": "构件类型", "dimoptionvalue": "柱", "otherdim": "工程量分类:混凝土", "denominator": "建筑面积"},
    {"qtymodelid": "m1", "qtyelementcode": "02", "qtyelementname": "梁", "dimname": "构件类型", "dimoptionvalue": "梁", "denominator": "建筑面积"},
    {"qtymodelid": "m1", "qtyelementcode": "03", "qtyelementname": "梁", "dimname": "构件类型", "dimoptionvalue": "梁", "denominator": "未知"},
    {"qtymodelid": "m1", "qtyelementcode": "04", "qtyelementname": "柱", "dimname": "构件类型", "dimoptionvalue": "柱", "denominator": "零面积"},
    {"qtymodelid": "m3", "qtyelementcode": "05", "qtyelementname": "首层", "dimname": "楼层名称", "dimoptionvalue": "首层", "denominator": "建筑面积"},
    {"qtymodelid": "m2", "qtyelementcode": "01", "qtyelementname": "柱", "dimname": "构件类型", "dimoptionvalue": "柱", "denominator": "建筑面积"}],
  "floorqtycode": [
    {"qtymodelid": "m1", "ord": 2, "qtycaption": "模板", "qtyindexcaption": "模板含量", "qtytypename": "模板"},
    {"qtymodelid": "m1", "ord": 1, "qtycaption": "砼", "qtyindexcaption": "砼含量", "qtytypename": "混凝土"},
    {"qtymodelid": "m1", "ord": 3, "qtycaption": "钢筋", "qtyindexcaption": "钢筋含量", "qtytypename": "钢筋"}]})";

// Each test runs Execute from etl into index, with the definitions fetched from the local service,
// and then reads the index tables back. A test that needs other input adds rows or a reply after
// SetUp and before Execute.
class ExtractorCivilIndices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
        // service that didn't start.
        ASSERT_TRUE(service.start());
        // Tests that need other definitions add a second reply for this same path and expect their
        // results to come from that one.
        ASSERT_TRUE(service.addReply(QJsonObject{{"path", "api/read-table!readQtyElement.do"},
                                                 {"body", QJsonDocument::fromJson(kDefinitions).object()}}));
        // The storage instance is shared by the tests while the service belongs to one fixture, so
        // the address has to be set again here, after start and before Execute.
        TKMXDataStorage::Instance()->SetServerUrl(service.productUrl().toUtf8());
        etl = workModel("KVQFiles/ETLResult.KTB");
        index = workModel("KVQFiles/indexcalc.KTB");
        ASSERT_TRUE(etl && index);
        // Takes the quantity and the bill quantity apart, so that a column filled from the wrong
        // one shows up in the results.
        auto qty = [&](const char *element, const char *type, const char *floor, const char *q, const char *b) {
            add(etl.get(), "tb_elementqty", {{"elementtypename", u(element)}, {"qtytypename", u(type)},
                                             {"floorname", u(floor)}, {"quantity", q}, {"billquantity", b}});
        };
        // 12.34565 lies halfway between two four-decimal values, which exercises the rounding.
        // With 7.65435 it adds up to exactly 20, so rounding before summing would give 20.0001
        // instead.
        qty("柱", "混凝土", "首层", "12.34565", "12.34565");
        qty("柱", "模板", "首层", "30", "20");
        qty("墙", "混凝土", "二层", "7.65435", "1");
        // Each text is name:area. The order matters: the pivots are expected to list the floors in
        // rows 2 to 5 as they are appended here.
        for (const char *f : {"基础层:0", "首层:100", "二层:100", "屋面:0"}) {
            const QStringList parts = u(f).split(':');
            add(etl.get(), "tb_floor", {{"Description", parts[0]}, {"FloorArea", parts[1]}});
        }
        // Elements find their denominator by this name. 800 differs from the 200 the floor areas
        // add up to, so a unit quantity divided by the floors instead of the parameter would not
        // match.
        add(etl.get(), "tb_qtyparam", {{"paramname", u("建筑面积")}, {"paramvalue", "800"}});
        add(etl.get(), "tb_qtyparam", {{"paramname", u("零面积")}, {"paramvalue", "0"}});
    }
    void TearDown() override
    {
        // Also runs after a fatal failure in SetUp, when either model may still be empty.
        etl.reset();
        index.reset();
        service.stop();
    }
    KWebServiceStandin service;
    TIntf<IKTBModel> etl, index;
    TContext context;
};

} // namespace

TEST_F(ExtractorCivilIndices, SummaryFormworkAndPivotTables)
{
    TKmxIndexCalculator::Execute(etl.get(), index.get(), &context);

    // Measures round to four decimals, bill measures keep every digit; a row matching nothing gets
    // only its known denominator; a zero denominator gives unit quantities 0; "0102" takes its
    // share from "01", the two-character codes get 1.
    const QStringList summary = rows(index.get(), "tb_projqtyelement",
                                     {"qtyprojid", "qtymodelid", "qtyelementcode", "measurevalue", "billmeasurevalue",
                                      "unitqty", "billunitqty", "denominatorvalue", "percent"});
    // Element 01 sums 12.34565 + 7.65435 = 20, and 20 / 800 = 0.025; its bill side is 12.34565 + 1
    // = 13.34565, and over 800 that rounds to 0.0167. The percent of 0102 is taken from the
    // rounded measures, 12.3457 / 20 = 0.617285, and isn't rounded again. Element 04 names no
    // type, so concrete and formwork add up to 42.34565.
    EXPECT_EQ(summary, QStringList({
                           "proj9|m1|01|20|13.34565|0.025|0.0167|800|1",
                           "proj9|m1|0102|12.3457|12.34565|0.0154|0.0154|800|0.617285",
                           "proj9|m1|02|null|null|null|null|800|null",
                           "proj9|m1|03|null|null|null|null|null|null",
                           "proj9|m1|04|42.3457|32.34565|0|0|0|1",
                           "proj9|m3|05|42.3457|32.34565|0.0529|0.0404|800|1",
                       }));
    const QStringList ids = rows(index.get(), "tb_projqtyelement", {"projqtyelementid"});
    // The id can't be predicted, so only its length and the difference between the first two rows
    // are checked.
    EXPECT_EQ(ids.first().size(), 32);
    EXPECT_NE(ids.at(0), ids.at(1));

    // Concrete and formwork of 柱 land side by side in one row. The ratio is formwork over
    // concrete: 30 / 12.3457 gives 2.43 and, for the bill, 20 / 12.3457 gives 1.62.
    EXPECT_EQ(rows(index.get(), "tb_sctqtyelement",
                   {"qtyelementname", "concretequantity", "billconcretequantity", "templatequantity",
                    "billtemplatequantity", "concreteunitqty", "templateunitqty", "billtemplateunitqty",
                    "templateratio", "billtemplateratio"}),
              QStringList({u("柱|12.3457|12.34565|30|20|0.0154|0.0375|0.025|2.43|1.62")}));

    // Three codes and four floors; the floors of area 0 get no index cells.
    EXPECT_EQ(rows(index.get(), "tb_pivottable", {"qtymodelid", "rowcount", "colcount"}), QStringList({"m1|5|8"}));
    // Every cell of both pivots, by row and column: the captions, then per floor its name as the
    // floor table gives it, its area, each code's sum and, on a floor of some area, each sum over
    // it, to four decimals half away from zero (12.34565 / 100 is 0.1234565, so 0.1235).
    // A cell written twice shows both values at its place.
    const auto byPlace = [](const QStringList &cells) {
        // The map sorts by row and column, so the comparison doesn't depend on the order in which
        // the cells were written.
        std::map<std::pair<int, int>, std::string> placed;
        for (const QString &c : cells) {
            std::string &at = placed[{c.section('|', 0, 0).toInt(), c.section('|', 1, 1).toInt()}];
            at += (at.empty() ? "" : " and ") + c.section('|', 2).toStdString();
        }
        return placed;
    };
    // Column 1 holds the floor, 2 to 4 the codes by ord, 5 the area and 6 to 8 the index of each
    // code in the same order. That makes the 8 columns; the heading and four floors make the 5
    // rows.
    const char *const heads[] = {u8"1|1|楼层", u8"1|2|砼", u8"1|3|模板", u8"1|4|钢筋", u8"1|5|计算口径值",
                                 u8"1|6|砼含量", u8"1|7|模板含量", u8"1|8|钢筋含量"};
    // The cells that are the same in both pivots. A dash stands where a floor has no quantity of
    // that code, and also in the index cell of such a code if the floor has an area.
    const char *const floors[] = {u8"2|1|基础层", "2|2|-", "2|3|-", "2|4|-", "2|5|0.0000",
                                  u8"3|1|首层", "3|5|100.0000", "3|4|-", "3|8|-",
                                  u8"4|1|二层", "4|3|-", "4|4|-", "4|5|100.0000", "4|7|-", "4|8|-",
                                  u8"5|1|屋面", "5|2|-", "5|3|-", "5|4|-", "5|5|0.0000"};
    struct Pivot {
        const char *table;
        // The cells that depend on which quantity is summed: formwork on 首层 is 30 in one pivot and
        // 20 in the other, so its index over 100 is 0.3000 or 0.2000.
        std::vector<const char *> sums;
    } pivots[] = {
        {"tb_pivottablecell", {"3|2|12.3457", "3|3|30.0000", "3|6|0.1235", "3|7|0.3000", "4|2|7.6544", "4|6|0.0765"}},
        {"tb_pivotbillcell", {"3|2|12.3457", "3|3|20.0000", "3|6|0.1235", "3|7|0.2000", "4|2|1.0000", "4|6|0.0100"}},
    };
    for (const Pivot &p : pivots) {
        SCOPED_TRACE(p.table);
        QStringList expected;
        for (const char *c : heads)
            expected << u(c);
        for (const char *c : floors)
            expected << u(c);
        for (const char *c : p.sums)
            expected << u(c);
        const QStringList cells = rows(index.get(), p.table, {"row", "col", "value"});
        // 8 headings, 5 cells for each of the two floors of area 0 and 8 for each of the other
        // two: 8 + 10 + 16 = 34.
        EXPECT_EQ(cells.size(), 34);
        EXPECT_EQ(byPlace(cells), byPlace(expected));
    }
}

// Without the service's index definitions there is nothing to compute the indices by, and the step
// would go on as done: a refused request stops the task as the service away does.
TEST_F(ExtractorCivilIndices, RefusedDefinitionsStopTheTaskAsTheServiceAway)
{
    // The fault has to win over the good reply that SetUp registered for the same path.
    service.scriptFault("api/read-table!readQtyElement.do", KWsFault::Http500);
    TKmxIndexCalculator::Execute(etl.get(), index.get(), &context);
    // Exactly one: after the first Fail the context reports itself cancelled, and no further
    // failure may be added.
    EXPECT_EQ(context.Failures, 1);
    EXPECT_TRUE(rows(index.get(), "tb_projqtyelement", {"qtyelementcode"}).isEmpty());
}

TEST_F(ExtractorCivilIndices, TwoParametersOfOneNameStopTheStep)
{
    // SetUp already stored this name with 800, so the denominator would be ambiguous. An error is
    // expected rather than a choice of either value.
    add(etl.get(), "tb_qtyparam", {{"paramname", u("建筑面积")}, {"paramvalue", "1"}});
    try {
        TKmxIndexCalculator::Execute(etl.get(), index.get(), &context);
        // Reached only if Execute returns normally. An exception of a type the handler doesn't
        // catch leaves the test body, and googletest reports it as a failure.
        FAIL() << "no error";
    } catch (const EVastoError &e) {
        EXPECT_TRUE(e.Message().contains(u("建筑面积"))) << e.Message().toStdString();
    }
}

TEST(ExtractorCivilIndexTexts, FixedFourDecimals)
{
    // Besides the halves, the cases cover a carry into a new digit (9.99995 gives 10.0000) and a
    // small negative that rounds to zero and must lose its sign (-0.00001 gives 0.0000).
    struct Case {
        double in;
        const char *out;
    };
    // The last two are typed halves stored a little below them; twelve decimals of the binary
    // expansion (98765.432149999993) rounded them down.
    const Case cases[] = {{0, "0.0000"},       {12.34565, "12.3457"}, {0.1234565, "0.1235"}, {9.99995, "10.0000"},
                          {-1.23456, "-1.2346"}, {-0.00001, "0.0000"}, {800, "800.0000"},
                          {98765.43215, "98765.4322"}, {1234567.00005, "1234567.0001"}};
    for (const Case &c : cases)
        EXPECT_EQ(KVQFixed4(c.in), c.out) << c.in;
}

TEST_F(ExtractorCivilIndices, AQuoteInADimensionValueIsAPlainValue)
{
    // The added row is the only one whose element name is this whole text, quote included.
    add(etl.get(), "tb_elementqty", {{"elementtypename", "x') or (1=1"}, {"qtytypename", u("混凝土")},
                                     {"quantity", "5"}, {"billquantity", "4"}});
    ASSERT_TRUE(service.addReply(QJsonObject{
        {"path", "api/read-table!readQtyElement.do"},
        {"body", QJsonDocument::fromJson(u8R"({"qtymodel": [{"qtymodelid": "m1", "custommodeltype": "汇总表"}],
            "qtyelement": [{"qtymodelid": "m1", "qtyelementcode": "01", "dimname": "构件类型",
                            "dimoptionvalue": "x') or (1=1", "denominator": "建筑面积"}]})")
                     .object()}}));
    TKmxIndexCalculator::Execute(etl.get(), index.get(), &context);
    // Were the quote to end the literal, the rest would read as a condition true for every row,
    // and the measure would be 12.34565 + 30 + 7.65435 + 5 = 55 instead of 5.
    EXPECT_EQ(rows(index.get(), "tb_projqtyelement", {"qtyelementcode", "measurevalue", "billmeasurevalue"}),
              QStringList({"01|5|4"}));
}

TEST_F(ExtractorCivilIndices, AListOfValuesSumsTheRowsHoldingAnyOfThem)
{
    // 01: every row (柱 12.34565 + 30, 墙 7.65435); 02: the 首层 rows of either type (12.34565 + 30,
    // bills 12.34565 + 20); 03: a value no row holds.
    ASSERT_TRUE(service.addReply(QJsonObject{
        {"path", "api/read-table!readQtyElement.do"},
        {"body", QJsonDocument::fromJson(u8R"({"qtymodel": [{"qtymodelid": "m1", "custommodeltype": "汇总表"}],
            "qtyelement": [
              {"qtymodelid": "m1", "qtyelementcode": "01", "dimname": "构件类型", "dimoptionvalue": "墙, 柱, 无, 柱", "denominator": "建筑面积"},
              {"qtymodelid": "m1", "qtyelementcode": "02", "dimname": "构件类型", "dimoptionvalue": "墙,柱",
               "otherdim": "工程量分类:模板,混凝土;楼层名称:首层", "denominator": "建筑面积"},
              {"qtymodelid": "m1", "qtyelementcode": "03", "dimname": "构件类型", "dimoptionvalue": "无", "denominator": "建筑面积"}]})")
                     .object()}}));
    TKmxIndexCalculator::Execute(etl.get(), index.get(), &context);
    // 柱 is listed twice in 01, yet its rows count once: 50, not 92.3457. In 02 the conditions must
    // all hold, so 墙 drops out because its row is on 二层. A value without rows gives null, not 0.
    EXPECT_EQ(rows(index.get(), "tb_projqtyelement", {"qtyelementcode", "measurevalue", "billmeasurevalue"}),
              QStringList({"01|50|33.34565", "02|42.3457|32.34565", "03|null|null"}));
}

} // namespace kvqindexcalculator_test

// The rebar extraction steps against the web-service stand-in, without a package: the
// definition requests and their failures, the project rows and the calculators' progress.
#include "rebar/krbindexcalc.h"

#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "kwebservicestandin.h"
#include "packages/kmxpackagefiles.h"
#include "storage/kmxdatastorage.h"
#include "tasks/kmxtasks.h"
#include "vasto/vastointf.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace krbindexcalc_test {

namespace {

// A task that records each progress step with its percent. Fail sets the flag that IsCancelled
// returns, so a failed run also looks cancelled to every later check. The areas are fixed at 500,
// 100 and 400 so that they can be recognised in the project rows.
class TContext : public IExtractorTask {
public:
    bool Failed = false;
    std::vector<std::pair<QByteArray, int>> Reports;
    QMutex *Lock() override { return &m_lock; }
    QByteArray TenantId() override { return "t"; }
    QByteArray Version() override { return "1"; }
    QByteArray ProjectId() override { return "p"; }
    QByteArray CategoryCode() override { return "01"; }
    TTaskInfo *TaskInfo() override { return nullptr; }
    QByteArray ProjectName() override { return "bars"; }
    double FloorArea() override { return 500; }
    double UnderArea() override { return 100; }
    double AboveArea() override { return 400; }
    double AreaOfFloor(int) override { return 0; }
    int SaveMode() override { return 1; }
    bool IsCancelled() override { return Failed; }
    void Fail() override { Failed = true; }
    void ReportProgress(const QByteArray &, const QByteArray &step, int percent) override
    {
        Reports.emplace_back(step, percent);
    }

private:
    QMutex m_lock;
};

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// The given fields of every row, joined by "|", in table order.
QStringList values(IKTBModel *m, const char *table, const QStringList &fields)
{
    // A missing table gives an empty list here, the same as a table without rows; the row count
    // below tells the two apart.
    TIntf<IKTBTable> t = TIntf<IKTBTable>::Adopt(m->findTable("BusinessDB", table));
    QStringList out;
    for (int i = 0; t && i < t->recordCount(); ++i) {
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(t->records(i));
        QStringList cells;
        for (const QString &f : fields)
            cells << r->asString(f);
        out << cells.join('|');
    }
    return out;
}

// Returns -1 for a missing table, so an expected 0 proves that the table exists and is empty.
int rows(IKTBModel *m, const char *table)
{
    TIntf<IKTBTable> t = TIntf<IKTBTable>::Adopt(m->findTable("BusinessDB", table));
    return t ? t->recordCount() : -1;
}

class ExtractorRebarSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start());
        TKMXDataStorage::Instance()->SetServerUrl(service.productUrl().toUtf8());
        work = TIntf<IKTBModel>::Adopt(TKMXDataStorage::Instance()->LoadWorkModel("KRBFiles/KRBIndex.KTB"));
        ASSERT_TRUE(work);
    }
    void TearDown() override
    {
        work.reset();
        service.stop();
    }
    KWebServiceStandin service;
    TIntf<IKTBModel> work;
    TContext context;
};

} // namespace

TEST_F(ExtractorRebarSteps, DefinitionsProjectRowsAndCalculators)
{
    // Without package files there are no floors and no bars, yet the definitions are still loaded
    // and the calculators still run to the end.
    EXPECT_TRUE(TKRBIndexCalc::Execute(&context, nullptr, work.get()));
    EXPECT_FALSE(context.Failed);
    EXPECT_EQ(rows(work.get(), "ElementTypeDict"), 3);
    EXPECT_EQ(rows(work.get(), "ElementGroupDict"), 2);
    EXPECT_EQ(rows(work.get(), "KRBElement"), 9); // four of model 1, three of 2, two of 5
    EXPECT_EQ(rows(work.get(), "KRBFeature"), 4);
    EXPECT_EQ(rows(work.get(), "KRBExtenalProperty"), 1);
    EXPECT_EQ(rows(work.get(), "KRBFloor"), 0); // no project model
    ASSERT_EQ(rows(work.get(), "KRBProj"), 1);
    ASSERT_EQ(rows(work.get(), "KRBProjInfo"), 1);
    TIntf<IKTBTable> elements = TIntf<IKTBTable>::Adopt(work->findTable("BusinessDB", "KRBElement"));
    // Record 1 is the second row, chosen because the reply carries its model id as text and not as
    // a number.
    TIntf<IKTBRecord> e = TIntf<IKTBRecord>::Adopt(elements->records(1));
    EXPECT_EQ(e->asInteger("ModelID"), 1); // sent as the text "1"
    EXPECT_EQ(e->asInteger("CompluteStyle"), 1);
    TIntf<IKTBTable> infos = TIntf<IKTBTable>::Adopt(work->findTable("BusinessDB", "KRBProjInfo"));
    TIntf<IKTBRecord> info = TIntf<IKTBRecord>::Adopt(infos->records(0));
    // The areas come from the task: 500 from FloorArea and 100 from UnderArea.
    EXPECT_EQ(info->asFloat("FloorArea"), 500);
    EXPECT_EQ(info->asFloat("BelowGroundFloorArea"), 100);
    EXPECT_EQ(info->asInteger("abovegroundfloorcount"), 0);
    // Every calculator ran, in order, with its step codes.
    std::vector<std::pair<QByteArray, int>> calculators;
    // Reports of "ba" belong to loading and copying, before the calculators, and are left out.
    for (const auto &r : context.Reports)
        if (r.first != "ba")
            calculators.push_back(r);
    // Compared as a whole, so order and percents both count. The steps don't all report a start
    // and an end: "be" gives only 0 and "bf" only 100. A calculator that reports one more percent
    // needs a change here.
    const std::vector<std::pair<QByteArray, int>> expected{{"bb", 0},  {"bb", 10}, {"bc", 0}, {"bc", 100}, {"bd", 0},
                                                           {"bd", 100}, {"be", 0}, {"bf", 100}, {"bg", 0}, {"bg", 100}};
    EXPECT_EQ(calculators, expected);
}

TEST_F(ExtractorRebarSteps, DefinitionsThatDoNotLoadFailTheTask)
{
    // The flag says whether the run should get as far as the second request. A model reply that is
    // refused ends the run before the elements are asked for.
    struct Case {
        const char *name;
        QJsonValue model, elements;
        bool elementRequest;
    };
    // A model reply with a single element type is enough to be accepted, so the cases that use it
    // test the element reply alone.
    const QJsonObject model{{"type", QJsonArray{QJsonObject{{"elementtypeid", 1}}}}};
    const Case cases[] = {
        {"empty model array", QJsonArray(), QJsonValue(), false},
        {"model no array", QJsonObject{{"type", 1}}, QJsonValue(), false},
        {"empty element array", QJsonArray{model}, QJsonArray(), true},
        {"element wrong types", QJsonArray{model}, QJsonArray{QJsonObject{{"krbElement", "x"}}}, true},
    };
    for (const Case &c : cases) {
        // Clears the recorded requests, so that the count checked below belongs to this case only.
        service.clearRequests();
        ASSERT_TRUE(service.addReply(QJsonObject{{"path", "krb/krb-proj!krbModelData.do"}, {"body", c.model}}));
        if (!c.elements.isUndefined())
            ASSERT_TRUE(service.addReply(QJsonObject{{"path", "krb/krb-proj!krbElementData.do"}, {"body", c.elements}}));
        // Each case gets its own work model, otherwise rows written by one case could be counted
        // in the next.
        TIntf<IKTBModel> fresh = TIntf<IKTBModel>::Adopt(TKMXDataStorage::Instance()->LoadWorkModel("KRBFiles/KRBIndex.KTB"));
        TContext run;
        const bool loaded = TKRBIndexCalc::Execute(&run, nullptr, fresh.get());
        // Element 0 not an object reads as empty arrays: loaded, nothing written.
        const bool wrongTypes = QByteArray(c.name) == "element wrong types";
        EXPECT_EQ(loaded, wrongTypes) << c.name;
        EXPECT_EQ(run.Failed, !wrongTypes) << c.name;
        // Exactly one request also means that a refused element reply isn't asked for again.
        EXPECT_EQ(service.requests("krb/krb-proj!krbElementData.do").size(), c.elementRequest ? 1 : 0) << c.name;
        if (!wrongTypes)
            EXPECT_EQ(rows(fresh.get(), "KRBProj"), 0) << c.name; // stopped before the project rows
        EXPECT_EQ(rows(fresh.get(), "KRBElement"), 0) << c.name;
    }
}

// An id the service sends must be a whole number within the integer range: a reply with any other
// is refused whole, the rows of its earlier tables taken out again.
TEST(ExtractorRebarReplyNumbers, AnIdBeyondTheIntegersOrWithAFractionRefusesTheReply)
{
    // The id is kept as JSON source text because the cases need forms that an int can't hold: a
    // fraction, a number in quotes, null and values out of range.
    struct Case {
        const char *id; // as the reply's JSON writes it
        bool taken;
        int stored;
    };
    // The limits are tested from both sides: 2147483647 is taken and 2147483648 refused, likewise
    // -2147483648 and -2147483649. A number in quotes and a whole number written 3.0 are taken,
    // and null is stored as 0. The lowest int is written as a subtraction because 2147483648
    // itself doesn't fit an int.
    const Case cases[] = {
        {"7.8e43", false, 0},       {"-7.8e43", false, 0},     {"\"nan\"", false, 0},     {"\"inf\"", false, 0},
        {"\"1e400\"", false, 0},    {"1.5", false, 0},         {"-0.25", false, 0},       {"2147483648", false, 0},
        {"-2147483649", false, 0},  {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
        {"\"12\"", true, 12},       {"3.0", true, 3},          {"null", true, 0},
    };
    // One work model serves all cases, which is why its tables are cleared at the end of each
    // round. The copy functions are static and get the reply as bytes, so no service is started.
    TIntf<IKTBModel> work = TIntf<IKTBModel>::Adopt(TKMXDataStorage::Instance()->LoadWorkModel("KRBFiles/KRBIndex.KTB"));
    ASSERT_TRUE(work);
    for (const Case &c : cases) {
        const QByteArray id(c.id);
        // The id comes in the last table of each reply, after a row of the first table.
        const QByteArray model = R"([{"type": [{"elementtypeid": 1, "elementtypepid": 0, "elementgroupid": 1,
                                     "description": "t"}], "group": [{"elementgroupid": )" + id +
                                 R"(, "description": "g"}]}])";
        // The tested id sits in the third table, behind good rows for the first two, so a refusal
        // has to leave those two empty as well.
        const QByteArray elements = R"([{"krbElement": [{"modelid": 1, "elementcode": "001"}],
                                        "krbFeature": [{"elementcode": "001", "modelid": 1}],
                                        "krbExtProperty": [{"modelid": )" + id + R"(, "fieldname": "f"}]}])";
        TContext task;
        EXPECT_EQ(TKRBIndexCalc::CopyModelReply(model, work.get(), &task), c.taken) << c.id;
        EXPECT_EQ(TKRBIndexCalc::CopyElementReply(elements, work.get(), &task), c.taken) << c.id;
        // A taken reply leaves one row in each of the five tables, a refused one none.
        const int kept = c.taken ? 1 : 0;
        for (const char *table : {"ElementTypeDict", "ElementGroupDict", "KRBElement", "KRBFeature", "KRBExtenalProperty"})
            EXPECT_EQ(rows(work.get(), table), kept) << c.id << " " << table;
        if (c.taken) {
            // Read back from the last table of each reply, to show that the id arrives with its
            // exact value at the limits too.
            EXPECT_EQ(values(work.get(), "ElementGroupDict", {"elementgroupid"}), QStringList{QString::number(c.stored)});
            EXPECT_EQ(values(work.get(), "KRBExtenalProperty", {"ModelID"}), QStringList{QString::number(c.stored)});
        }
        // The row counts of the next case are absolute, so rows kept by a taken reply have to go
        // first.
        for (const char *table : {"ElementTypeDict", "ElementGroupDict", "KRBElement", "KRBFeature", "KRBExtenalProperty"})
            TIntf<IKTBTable>::Adopt(work->findTable("BusinessDB", table))->clear();
    }
}

// The generated "levels" package: 基础层 at -3, a floor 0.01 below the first floor, the first
// floor at 0 and one more floor at the first floor's elevation; bars dealt round the four.
TEST_F(ExtractorRebarSteps, FloorsAndBarRowsOfAPackage)
{
    struct Case {
        const char *package;
        int bars;
        std::vector<int> percents; // of the bar step
    };
    // Expected percents of the bar step. The 30 bars give 30 reports, 60 to 89, as many as there
    // are bars; the 6000 bars give 36, from 60 up to 95.
    std::vector<int> every, hundreds;
    for (int p = 60; p < 90; ++p)
        every.push_back(p);
    for (int p = 60; p < 96; ++p)
        hundreds.push_back(p);
    const Case cases[] = {{"rebar_levels_30.KRB", 30, every}, {"rebar_levels_6000.KRB", 6000, hundreds}};
    for (const Case &c : cases) {
        TKRBFileManager files(QStringLiteral(KMX_FIXTURES "/") + c.package);
        ASSERT_TRUE(files.Opened() && files.RowsFound()) << c.package;
        TIntf<IKTBModel> fresh = TIntf<IKTBModel>::Adopt(TKMXDataStorage::Instance()->LoadWorkModel("KRBFiles/KRBIndex.KTB"));
        TContext run;
        ASSERT_TRUE(TKRBIndexCalc::Execute(&run, &files, fresh.get()));
        std::vector<int> percents;
        // Other work also reports under "ba", so collecting starts at the first 60. Values of 96
        // and more are left out, as they lie beyond the bar step.
        bool inBars = false;
        for (const auto &r : run.Reports) {
            inBars = inBars || (r.first == "ba" && r.second == 60);
            if (inBars && r.first == "ba" && r.second >= 60 && r.second < 96)
                percents.push_back(r.second);
        }
        EXPECT_EQ(percents, c.percents) << c.package;
        EXPECT_EQ(rows(fresh.get(), "KRBBarQtyDetail"), c.bars) << c.package;
        // In Place, 0 marks the foundation floor, 2 the one just below the first floor, and 1 the
        // two at elevation 0. The foundation is in neither floor count, so the four floors give 2
        // above and 1 below.
        EXPECT_EQ(values(fresh.get(), "KRBFloor", {"Description", "Place"}),
                  QStringList({u("基础层|0"), u("地下一层|2"), u("首层|1"), u("二层|1")}))
            << c.package;
        EXPECT_EQ(values(fresh.get(), "KRBProjInfo", {"abovegroundfloorcount", "belowgroundfloorcount"}),
                  QStringList({"2|1"}));
        // The basement's bars still take the place of its elevation.
        QStringList places = values(fresh.get(), "KRBBarQtyDetail", {"FloorID", "OverOrFlow"});
        // Thousands of rows shrink to one entry for each pair of floor and place. Both floors
        // below 0 show 2 on their bars, although the foundation floor has Place 0 in KRBFloor.
        // Sorting makes the result independent of the order of the bars.
        places.removeDuplicates();
        places.sort();
        EXPECT_EQ(places, QStringList({"1|2", "2|2", "3|1", "4|1"})) << c.package;
    }
}

TEST_F(ExtractorRebarSteps, ACancelDuringTheBarRowsWritesNoProjectRows)
{
    TKRBFileManager files(QStringLiteral(KMX_FIXTURES "/rebar_levels_6000.KRB"));
    ASSERT_TRUE(files.RowsFound());
    // Cancelled once the bar step has reported 70.
    class TCancelling : public TContext {
    public:
        // Reports only grow, so once 70 has been reported the task stays cancelled. This needs the
        // bar step to report exactly 70, which the 6000 bars do on their way from 60 to 95.
        bool IsCancelled() override
        {
            return std::find(Reports.begin(), Reports.end(), std::make_pair(QByteArray("ba"), 70)) != Reports.end();
        }
    } run;
    // The result isn't checked: it says whether the definitions were loaded, which happens before
    // the bars, and tells nothing about the cancel.
    TKRBIndexCalc::Execute(&run, &files, work.get());
    const int written = rows(work.get(), "KRBBarQtyDetail");
    // Bars written before the cancel stay in the table. A count above 0 and below 6000 shows that
    // the copy was stopped midway, neither before its start nor after its end.
    EXPECT_GT(written, 0);
    EXPECT_LT(written, 6000);
    EXPECT_EQ(rows(work.get(), "KRBProj"), 0);
    EXPECT_EQ(rows(work.get(), "KRBProjInfo"), 0);
    // The calculators report under other codes, so a list of nothing but "ba" shows that none of
    // them reported any progress.
    for (const auto &r : run.Reports)
        EXPECT_EQ(r.first, "ba") << "a calculator ran: " << r.first.constData();
}

} // namespace krbindexcalc_test

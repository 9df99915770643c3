// The rebar calculators over a work model filled by hand: items, denominators, shares, derived
// items, the rows they write, and conditions from the service that must stay one condition.
#include "rebar/krbcalculators.h"

#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "storage/kmxdatastorage.h"
#include "tasks/kmxtasks.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"
#include "vasto/vastointf.h"

#include <gtest/gtest.h>
#include <map>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace krbcalculators_test {

namespace {

// A task that is never cancelled and ignores failures and progress. Its areas are all 0, so the
// 100 and 60 that the tests divide by can only come from the KRBProjInfo and KRBFloor rows of the
// work model.
class TContext : public IExtractorTask {
public:
    QMutex *Lock() override { return &m_lock; }
    QByteArray TenantId() override { return "t"; }
    QByteArray Version() override { return "1"; }
    QByteArray ProjectId() override { return "p"; }
    QByteArray CategoryCode() override { return "01"; }
    TTaskInfo *TaskInfo() override { return nullptr; }
    QByteArray ProjectName() override { return ""; }
    double FloorArea() override { return 0; }
    double UnderArea() override { return 0; }
    double AboveArea() override { return 0; }
    double AreaOfFloor(int) override { return 0; }
    int SaveMode() override { return 1; }
    bool IsCancelled() override { return false; }
    void Fail() override {}
    void ReportProgress(const QByteArray &, const QByteArray &, int) override {}

private:
    QMutex m_lock;
};

using Values = std::map<const char *, QString>;

// Each test starts with a newly loaded work model holding three bars, two floors and one
// information row. The bars weigh 60 in all, 40 of type 1 and 20 of type 2, and the expected
// figures below follow from these.
class ExtractorRebarCalculators : public ::testing::Test {
protected:
    void SetUp() override
    {
        work = TIntf<IKTBModel>::Adopt(TKMXDataStorage::Instance()->LoadWorkModel("KRBFiles/KRBIndex.KTB"));
        ASSERT_TRUE(work);
        add("KRBProjInfo", {{"FloorArea", "100"}, {"AboveGroundFloorArea", "80"}});
        // Two floors; weights 10 + 20 on floor 1 (types 1 and 2), 30 on floor 2 (type 1).
        bar(1, 1, 12, 10, 1);
        // The last argument is the joint count: floor 1 has 1 + 2 = 3 joints and floor 2 none.
        bar(1, 2, 16, 20, 2);
        bar(2, 1, 12, 30, 0);
        add("KRBFloor", {{"FloorID", "1"}, {"Description", QStringLiteral("首层")}, {"StructuralElevation", "0"},
                         {"FloorArea", "60"}, {"Place", "1"}});
        // An area of 0.5 is there for the floor test, which expects it to count as no area.
        add("KRBFloor", {{"FloorID", "2"}, {"Description", QStringLiteral("二层")}, {"StructuralElevation", "3"},
                         {"FloorArea", "0.5"}, {"Place", "1"}});
    }
    // Fields are set as text whatever their column type, and the record is appended only once it
    // is filled. A failed assertion leaves this helper only; the calling test goes on.
    void add(const char *name, Values values)
    {
        TIntf<IKTBTable> t = TIntf<IKTBTable>::Adopt(work->findTable("BusinessDB", name));
        ASSERT_TRUE(t) << name;
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(t->newRecord());
        for (const auto &[field, value] : values)
            r->setAsString(QString::fromLatin1(field), value);
        t->append(r.get());
    }
    // One bar with no wastage, so that the total weight of a row equals the weight given here and
    // sums can be checked by hand.
    void bar(int floor, int type, double diameter, double weight, int joints)
    {
        add("KRBBarQtyDetail", {{"FloorID", QString::number(floor)}, {"EntType", QString::number(type)},
                                {"Diameter", QString::number(diameter)}, {"SingleWeight", QString::number(weight)},
                                {"BarCount", "1"}, {"Wastage", "0"}, {"Joint", QString::number(joints)}});
    }
    // The defaults describe an unfiltered item divided by the floor area at ratio 1. The code
    // doubles as the element name, and the denominator is decoded from UTF-8 because it is Chinese
    // text.
    void element(int model, const char *code, int style, const char *dim, const char *other = "",
                 const char *ratio = "1", const char *denominator = "建筑面积")
    {
        add("KRBElement", {{"ModelID", QString::number(model)}, {"ElementCode", code}, {"ElementName", code},
                           {"CompluteStyle", QString::number(style)}, {"DimoptionValue", dim}, {"Otherdim", other},
                           {"DenominatorRatio", ratio}, {"Denominator", QString::fromUtf8(denominator)},
                           {"Unit", "kg"}, {"DenominatorUnit", "m2"}});
    }
    // The written rows of a model by element code.
    std::map<QString, TIntf<IKTBRecord>> rows(int model)
    {
        // Keyed by element code, so a second row with the same code would replace the first and
        // the size counts distinct codes. Looking up an absent code with [] adds an empty entry;
        // tests that check the size do so before any lookup.
        std::map<QString, TIntf<IKTBRecord>> out;
        TIntf<IKTBTable> t = TIntf<IKTBTable>::Adopt(work->findTable("BusinessDB", "KRBProjElement"));
        for (int i = 0; i < t->recordCount(); ++i) {
            TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(t->records(i));
            if (r->asInteger("modelid") == model)
                out[r->asString("elementcode")] = r;
        }
        return out;
    }
    TIntf<IKTBModel> work;
    TContext context;
};

} // namespace

TEST_F(ExtractorRebarCalculators, SumsAndUnitIndices)
{
    TCollectIndex sums(nullptr, &context, work.get());
    // Starts at a value no sum here gives, so a call that left it untouched would show.
    double amount = -1;
    ASSERT_TRUE(sums.Sum("TotalWeight", "", amount));
    EXPECT_DOUBLE_EQ(amount, 60);
    // Types 1 and 2 both lie on floor 1, and type 1 on both floors; only the two conditions
    // together leave the single bar of 10.
    ASSERT_TRUE(sums.Sum("TotalWeight", "(EntType=1) and (FloorID=1)", amount));
    EXPECT_DOUBLE_EQ(amount, 10);
    ASSERT_TRUE(sums.Sum("TotalJoinCount", "FloorID=1", amount));
    EXPECT_DOUBLE_EQ(amount, 3);
    EXPECT_DOUBLE_EQ(sums.Denominator(kgbk::encode(QStringLiteral("建筑面积"))), 100);
    EXPECT_DOUBLE_EQ(sums.Denominator("unknown"), 0);

    // A condition from the service that would leave its brackets is refused: amount 0.
    for (const char *bad : {"] from X", "EntType=1].sum as x from KRBFloor where (1=1", "Other=1", "EntType='1",
                            "(EntType=1", "EntType=1; drop"}) {
        // The amount still holds 3 from the joint sum when the first condition is refused, so the
        // 0 below shows that a refusal resets it.
        EXPECT_FALSE(sums.Sum("TotalWeight", bad, amount)) << bad;
        EXPECT_EQ(amount, 0) << bad;
    }
}

TEST_F(ExtractorRebarCalculators, CollectIndexItemsAndDerivedItems)
{
    element(1, "001", 1, "");
    element(1, "002", 1, "EntType=1", "", "0");         // ratio 0: unscaled
    // The filter leaves the 20 of type 2. The ratio acts on the unit index only: 20 / 100 * 2 =
    // 0.4, while the measure value stays 20.
    element(1, "003", 1, "", "EntType:2", "2");          // ratio 2: doubled
    element(1, "004", 1, "] from X");                    // refused: no item
    element(1, "005", 1, "", "Nowhere:1");               // refused filter: no item
    element(1, "006", 1, "EntType=9");                   // measure 0: no row
    // Style 2 adds up other items by their codes. Of the four named here only 002 became an item,
    // so the sum is its 40; codes without an item add nothing and raise no error.
    element(1, "010", 2, "002,004,005,missing");         // adds 002 only
    const double summary = TCollectIndex::Execute(nullptr, work.get(), &context);
    EXPECT_DOUBLE_EQ(summary, 0.6); // 60 / 100
    auto r = rows(1);
    // Rows 001, 002, 003 and 010 remain. Neither the two refused items nor the one with measure 0
    // leaves a row.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_DOUBLE_EQ(r["001"]->asFloat("measurevalue"), 60);
    EXPECT_DOUBLE_EQ(r["002"]->asFloat("measurevalue"), 40);
    EXPECT_DOUBLE_EQ(r["002"]->asFloat("unitindex"), 0.4);
    EXPECT_DOUBLE_EQ(r["003"]->asFloat("measurevalue"), 20);
    EXPECT_DOUBLE_EQ(r["003"]->asFloat("unitindex"), 0.4);
    EXPECT_DOUBLE_EQ(r["010"]->asFloat("measurevalue"), 40);
    // The written unit joins the element's unit and its denominator unit with a slash.
    EXPECT_EQ(r["001"]->asString("unit"), "kg/m2");
    // The remark must be null and not empty text, since TKRBUploadService::Document leaves the key
    // out only for a null.
    EXPECT_TRUE(r["001"]->isNull("remark"));

    // Two definitions with one code.
    element(1, "001", 1, "");
    // Caught by hand because the message is checked as well as the type: it has to name the
    // repeated code.
    try {
        TCollectIndex::Execute(nullptr, work.get(), &context);
        ADD_FAILURE() << "no error for a second item 001";
    } catch (const EVastoError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("键[001]对应的节点已存在"));
    }
}

TEST_F(ExtractorRebarCalculators, FloorsCategoriesDiametersAndJoints)
{
    element(2, "01", 1, "EntType=1");
    // The property asks each floor row for a further figure, the part of its weight that is type
    // 2, to be stored in othervalue1. The next one does the same with type 1 for the diameter rows
    // of model 4, in othervalue2.
    add("KRBExtenalProperty", {{"ModelID", "2"}, {"FieldName", "othervalue1"}, {"ConditionFilter", "EntType=2"}});
    add("KRBExtenalProperty", {{"ModelID", "4"}, {"FieldName", "othervalue2"}, {"ConditionFilter", "EntType=1"}});
    // A level 1 feature that takes children, followed by a level 2 feature. The child's code is
    // appended to the parent's, which gives the 001002 looked up below.
    add("KRBFeature", {{"ModelID", "3"}, {"level", "1"}, {"ElementCode", "001"}, {"DimOptionValue", ""}, {"AppendChild", "True"}});
    add("KRBFeature", {{"ModelID", "3"}, {"level", "2"}, {"ElementCode", "002"}, {"DimOptionValue", "EntType=2"}});
    // Model 5 items add up joints, not weight, so the condition for floor 1 gives 3 and not 30.
    element(5, "J1", 1, "FloorID=1");
    // The four calculators write to the same KRBProjElement table; the model id of a row, 2 to 5
    // in this order, tells their results apart.
    TFloorDetailIndex::Execute(nullptr, work.get(), &context);
    TCategoryIndex::Execute(nullptr, work.get(), &context);
    TDiameterLevelIndex::Execute(nullptr, work.get(), &context);
    TKRBBarIndex::Execute(nullptr, work.get(), &context);

    auto floors = rows(2);
    // Floors by elevation, highest first: 001001 is the second floor (area 0.5 counts as 0).
    EXPECT_DOUBLE_EQ(floors["001001"]->asFloat("measurevalue"), 30);
    EXPECT_DOUBLE_EQ(floors["001001"]->asFloat("denominatorvalue"), 0);
    // Without a usable area the unit index is 0, although the floor's weight of 30 is kept.
    EXPECT_DOUBLE_EQ(floors["001001"]->asFloat("unitindex"), 0);
    EXPECT_EQ(floors["001002"]->asString("remark"), "Place:1");
    EXPECT_DOUBLE_EQ(floors["001002"]->asFloat("unitindex"), 0.5); // 30 / 60
    EXPECT_EQ(floors["001002"]->asString("othervalue1"), "0.6667");  // 20 of 30
    // The code is the floor's 001002 followed by the element's 01: type 1 on floor 1 weighs 10.
    EXPECT_DOUBLE_EQ(floors["00100201"]->asFloat("measurevalue"), 10);
    // The row above the floors carries the weight of both, 30 + 30.
    EXPECT_DOUBLE_EQ(floors["001"]->asFloat("measurevalue"), 60);
    EXPECT_EQ(floors["001"]->asString("denominator"), QStringLiteral("总面积"));

    auto categories = rows(3);
    EXPECT_DOUBLE_EQ(categories["001"]->asFloat("Percent"), 0);
    EXPECT_DOUBLE_EQ(categories["001002"]->asFloat("measurevalue"), 20);
    // The share is taken of the whole weight and rounded to four places: 20 / 60 gives 0.3333.
    EXPECT_DOUBLE_EQ(categories["001002"]->asFloat("Percent"), 0.3333);

    auto diameters = rows(4);
    // Diameter 12 occurs on both floors and makes one row of 10 + 30 = 40.
    ASSERT_EQ(diameters.size(), 2u);
    EXPECT_EQ(diameters["001"]->asString("elementname"), "12");
    EXPECT_DOUBLE_EQ(diameters["001"]->asFloat("measurevalue"), 40);
    // For diameters the extra figure is a weight with four decimals, not a share as on the floors.
    // Both bars of 12 are type 1, hence 40; the bar of 16 is type 2, hence 0.
    EXPECT_EQ(diameters["001"]->asString("othervalue2"), "40.0000");
    EXPECT_EQ(diameters["002"]->asString("othervalue2"), "0.0000");

    auto joints = rows(5);
    EXPECT_DOUBLE_EQ(joints["J1"]->asFloat("measurevalue"), 3);
}

TEST_F(ExtractorRebarCalculators, ADiameterIsNamedByItsFigureRoundedHalfAwayFromZero)
{
    // Joins the three bars from SetUp, so 6.5 becomes the smallest diameter and moves 12 and 16 to
    // codes 002 and 003.
    bar(1, 1, 6.5, 5, 0);
    TDiameterLevelIndex::Execute(nullptr, work.get(), &context);
    auto diameters = rows(4);
    // 6.5, 12 and 16 in order: a 6.5 mm bar is named 7 (its half goes up, not to the even 6) and
    // weighs its own 5 kg.
    ASSERT_EQ(diameters.size(), 3u);
    EXPECT_EQ(diameters["001"]->asString("elementname"), "7");
    EXPECT_DOUBLE_EQ(diameters["001"]->asFloat("measurevalue"), 5);
    EXPECT_EQ(diameters["002"]->asString("elementname"), "12");
    EXPECT_EQ(diameters["003"]->asString("elementname"), "16");
}

} // namespace krbcalculators_test

// The southern regional functions and the value-added-tax variants as a host meets them: the
// engine loads a build of the plug-in, opens the generated model of each region and computes its
// fields; the stored texts and sums hold the region's figures.
#include "framework/kce4functiontable.h"
#include "framework/kxpcustomfunction.h"
#include "functions/kce4chongqingfunctions.h"
#include "functions/kce4guangdongfunctions.h"
#include "kce4normtestmodel.h"
#include "ktbproptableinterfaces.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <dlfcn.h>

namespace kce4regionsouthendtoend_test {

using namespace kce4normtest;

const char *const kMultiRegion = KCE4_BIN_DIR "/libKCE4.CustomFunctions.so";
const char *const kGansuVAT = KCE4_BIN_DIR "/plugin-gansuvat/libKCE4.CustomFunctions.so";

// One region's model opened on an engine that loaded the plug-in build from its file. As a host
// does, it points the build at the engine library through InitEngine: the Gansu VAT build has no
// engine beside it for its scratch models.
class SouthModel {
public:
    SouthModel(const char *file, const char *library) : m_savedPath(qgetenv("KTBEngine"))
    {
        engine = kce4test::newExpressionEngine();
        void *ex = nullptr;
        engine->QueryInterface(IID_IKXPEngineEx, &ex);
        loader = TIntf<IKXPEngineEx>::Adopt(static_cast<IKXPEngineEx *>(ex));
        handle = loader->loadLibrary(QString::fromLatin1(library));
        if (!handle)
            return;
        m_module = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
        m_initEngine = m_module ? reinterpret_cast<void (*)(const char *)>(dlsym(m_module, "InitEngine")) : nullptr;
        if (m_initEngine)
            m_initEngine(KTB_ENGINE_LIBRARY);
        model = openModel(engine.get(), file);
    }
    ~SouthModel()
    {
        model = TIntf<IKTBModel>();
        if (m_initEngine)
            m_initEngine("");
        if (m_module)
            dlclose(m_module);
        if (handle) {
            EXPECT_TRUE(loader->unloadLibrary(handle));
        }
        if (m_savedPath.isNull())
            qunsetenv("KTBEngine");
        else
            qputenv("KTBEngine", m_savedPath);
    }
    SouthModel(const SouthModel &) = delete;
    SouthModel &operator=(const SouthModel &) = delete;

    TIntf<IKTBRecord> record(const char *table, int id) const { return recordOf(model.get(), table, id); }
    QString text(const char *table, int id, const char *field) const
    {
        return record(table, id)->asString(QString::fromLatin1(field));
    }
    std::string items(const char *table, int id, const char *field) const { return shown(text(table, id, field)); }
    double number(const char *table, int id, const char *field) const
    {
        return record(table, id)->asFloat(QString::fromLatin1(field));
    }
    TIntf<IKXPData> eval(const char *table, int id, const char *expression) const
    {
        return TIntf<IKXPData>::Adopt(record(table, id)->evalExpr(QString::fromLatin1(expression)));
    }
    std::string evalItems(const char *table, int id, const char *expression) const
    {
        return shown(eval(table, id, expression)->asString());
    }
    // BusinessDB's Option property table.
    TIntf<IKTBPropTable> businessOptions() const
    {
        TIntf<IKTBTable> option =
            TIntf<IKTBTable>::Adopt(model->findTable(QStringLiteral("BusinessDB"), QStringLiteral("Option")));
        void *p = nullptr;
        if (!option || option->QueryInterface(IID_IKTBPropTable, &p) != S_OK)
            return TIntf<IKTBPropTable>();
        return TIntf<IKTBPropTable>::Adopt(static_cast<IKTBPropTable *>(p));
    }

    TIntf<IKXPEngine> engine;
    TIntf<IKXPEngineEx> loader;
    KXPLibraryHandle handle = nullptr;
    TIntf<IKTBModel> model;

private:
    QByteArray m_savedPath;
    void *m_module = nullptr;
    void (*m_initEngine)(const char *) = nullptr;
};

// The value of one code in a cost-item text; NaN when the text has no such item.
double codeIn(const QString &text, int32_t code)
{
    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(CostTextBytes(text), items);
    for (const TCostItem &item : items)
        if (item.ID == code)
            return item.Value;
    return std::nan("");
}

const double kAbsent = std::nan("");

struct Code {
    int id;
    const char *field;
    int32_t code;
    double expected; // kAbsent: the text has no such item
};

void expectCodes(const SouthModel &region, const char *table, const std::vector<Code> &cases)
{
    for (const Code &c : cases) {
        const double value = codeIn(region.text(table, c.id, c.field), c.code);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(value)) << table << " " << c.id << " " << c.field << " " << c.code << " = " << value;
        } else {
            EXPECT_NEAR(value, c.expected, 1e-9) << table << " " << c.id << " " << c.field << " " << c.code;
        }
    }
}

// Per-rule add-cost records as "(rule:labour,material,machine)".
std::string addiCosts(const SouthModel &region, const char *table, int id, const char *field)
{
    TKCE4AddiCostRecArray recs;
    TKCE4AddiCostUtils::StrToAddiCostRecs(CostTextBytes(region.text(table, id, field)), recs);
    std::string out;
    const auto n = [](double v) { return QByteArray::number(v, 'g', 9).toStdString(); };
    for (const TKCE4AddiCostRec &rec : recs)
        out += "(" + std::to_string(rec.RuleID) + ":" + n(rec.LaborAmount) + "," + n(rec.MaterialAmount) + "," +
               n(rec.MachineAmount) + ")";
    return out;
}

// --- Guangdong and Shenzhen -------------------------------------------------------------------

void expectGuangdongFigures(const SouthModel &region)
{

    // Cost type 6 counts in the totals, cost type 13 does not; a norm item priced only by a
    // cost-type-13 resource has no budget total.
    expectCodes(region, "FBFX:NormItem",
                {
                    {1, "NormRateArray", 100, 39},
                    {1, "NormRateArray", 200, 48},
                    {1, "ShenzhenRate", 100, 39},
                    {1, "ShenzhenRate", 200, 48},
                    {1, "BaseRate", 100, 42},
                    {1, "BaseRate", 200, 51},
                    {2, "NormRateArray", 100, kAbsent},
                    {2, "ShenzhenRate", 100, kAbsent},
                    {2, "BaseRate", 100, 7},
                    // Quantity 2: the totals again over the scaled figures, and the line's 602
                    // owner-supplied usage amount times the quantity under 702.
                    {1, "NormAmountArray", 100, 78},
                    {1, "NormAmountArray", 200, 96},
                    {1, "NormAmountArray", 702, 6},
                    {1, "ShenzhenAmount", 702, kAbsent},
                    {1, "BaseAmount", 702, kAbsent},
                });
    // Categories ascending; rules 101 and 102 share category 10, rule 999 is in no rule and goes
    // under -1; the type-100 item is left out by the condition.
    EXPECT_EQ(region.items("CostSum", 1, "All"), "(-1,7)(10,65)(20,6)(30,5)");
    EXPECT_EQ(region.text("CostSum", 1, "NoneListed"), QString());
    // An empty text and one of ten bytes hold no record.
    EXPECT_EQ(region.text("CostSum", 1, "Short"), QString());
    // Rule 101 on all three items; rule 103 mentions the fee but its category attaches as 1, rule
    // 102 is of the right category but another fee.
    EXPECT_DOUBLE_EQ(region.number("CostSum", 1, "HighRise"), 1063);

    // Row 1 sums the rates of rows marked IsAdded only (the price 1000 and 10 % of 200); the two
    // adjacent type-3 rows give one element; the row without a type is left out.
    EXPECT_EQ(region.items("Equipment", 1, "Detail"), "(1,1020)(2,1000)(3,40)(4,5)");
    // A record the template cannot be evaluated for gives the empty text.
    EXPECT_EQ(region.eval("Probe", 1, "KCE4EquipmentRateDetailArray(Name, ProbeID)")->asString(), QString());
}

TEST(PluginRegionSouthGuangdong, TotalsCostSumsEquipmentDetailAndHighRiseFeeInTheMultiRegionBuild)
{
    SouthModel region("guangdong.KTB", kMultiRegion);
    ASSERT_NE(region.handle, nullptr);
    expectGuangdongFigures(region);
    // The host's stored texts are read, not sorted in place: rule 103 still comes first.
    EXPECT_EQ(addiCosts(region, "FBFX:NormItem", 1, "AddiCost"), "(103:1,2,3)(101:10,20,30)");
}

TEST(PluginRegionSouthGuangdong, TheGansuVATBuildAddsTheScaffoldFee)
{
    SouthModel region("guangdong.KTB", kGansuVAT);
    ASSERT_NE(region.handle, nullptr);
    expectGuangdongFigures(region);
    const char *const fee = "KCE4ScaffoldFeeForGuangDong(CostSumID)";
    // The selected scaffold category 30 through the category sums.
    EXPECT_DOUBLE_EQ(region.eval("CostSum", 1, fee)->asFloat(), 5);
    // Another estimate type reaches the model through another option field.
    region.businessOptions()->setAsInteger(QStringLiteral("EstiType"), 2);
    EXPECT_DOUBLE_EQ(region.eval("CostSum", 1, fee)->asFloat(), 5);
    // Nothing selected: 0, not null.
    region.record("AddiCostDict", 30)->setAsBoolean(QStringLiteral("Selected"), false);
    TIntf<IKXPData> none = region.eval("CostSum", 1, fee);
    EXPECT_FALSE(none->isNull());
    EXPECT_DOUBLE_EQ(none->asFloat(), 0);
}

// A model without the tables the fees and the detail read: no template gives the empty text,
// no rules or items no high-rise fee, no category dictionary a null scaffold fee.
TEST(PluginRegionSouthGuangdong, MissingTablesGiveEmptyZeroOrNull)
{
    for (const char *library : {kMultiRegion, kGansuVAT}) {
        SouthModel region("chongqing.KTB", library);
        ASSERT_NE(region.handle, nullptr) << library;
        EXPECT_EQ(region.eval("Resource", 1, "KCE4EquipmentRateDetailArray(Code, ResID)")->asString(), QString());
        TIntf<IKXPData> fee = region.eval("Resource", 1, "KCE4CalcHighIncreaseFee(ResID, Abs(ResID))");
        EXPECT_FALSE(fee->isNull());
        EXPECT_DOUBLE_EQ(fee->asFloat(), 0);
        if (library == kGansuVAT) {
            EXPECT_TRUE(region.eval("Resource", 1, "KCE4ScaffoldFeeForGuangDong(ResID)")->isNull());
        }
    }
}

TEST(PluginRegionSouthGuangdong, StoredAddCostTextsAreMergedByRuleAndSummedByCategory)
{
    const auto text = [](std::initializer_list<TKCE4AddiCostRec> recs) {
        return TKCE4AddiCostUtils::AddiCostRecsToStr(TKCE4AddiCostRecArray(recs));
    };
    const struct {
        const char *name;
        std::vector<QByteArray> texts;
        const char *expected;
    } cases[] = {
        {"none", {}, ""},
        {"short texts", {QByteArray(), QByteArray(31, '\x01')}, ""},
        {"one rule twice", {text({{7, 1, 2, 3}}), text({{7, 10, 0, 0}})}, "(1,16)"},
        // A trailing part shorter than a record is ignored.
        {"tail", {text({{8, 1, 0, 0}}) + QByteArray(5, '\x7f')}, "(-1,1)"},
        {"rule -1 left out", {text({{-1, 100, 0, 0}, {7, 1, 0, 0}})}, "(1,1)"},
    };
    for (const auto &c : cases) {
        TKCE4AddiCostRecArray merged;
        MergeStoredAddiCosts(c.texts, merged);
        TCostItemArr items;
        SumAddiCostsByCategory(merged, [](int32_t rule) { return rule == 7 ? 1 : -1; }, items);
        EXPECT_EQ(shown(CostTextString(TKCE4CostItemArrayUtils::CostItemsToStr(items))), c.expected) << c.name;
    }
}

// --- Chongqing --------------------------------------------------------------------------------

TEST(PluginRegionSouthChongqing, AdjustedBudgetAmountsOfLinesAndTheUnitPrice)
{
    for (const char *library : {kMultiRegion, kGansuVAT}) {
        SouthModel region("chongqing.KTB", library);
        ASSERT_NE(region.handle, nullptr) << library;
        const struct {
            int line;
            double labour, machineLabour, machine;
        } lines[] = {
            // Labour at the adjusted rate 15 times the base quantity 1.5.
            {1, 45, 0, 0},
            // A material with a positive adjusted rate lists all three at 0.
            {2, 0, 0, 0},
            // A machine without details whose unit is no man-day: only the whole at 30.
            {3, 0, 0, 30},
            {4, 0, 50, 50},
            // Composite by its components: the man-day component 2 x 15, all of them 30 + 3 x 6.
            {5, 0, 30, 48},
            // Composite without a sum by components: the budget rate 40.
            {6, 0, 20, 20},
        };
        for (const auto &l : lines)
            expectCodes(region, "FBFX:LMMDetail",
                        {{l.line, "UsageAmountArray", 11000, l.labour},
                         {l.line, "UsageAmountArray", 11001, l.machineLabour},
                         {l.line, "UsageAmountArray", 11002, l.machine}});
        // An adjusted rate of 0 adds none.
        expectCodes(region, "FBFX:LMMDetail",
                    {{7, "UsageAmountArray", 11000, kAbsent}, {7, "UsageAmountArray", 11002, kAbsent}});
        // The unit price carries the three sums after the base codes; the total is the base's.
        const std::string rate = region.items("FBFX:NormItem", 1, "NormRateArray");
        EXPECT_NE(rate.find("(11000,45)(11001,100)(11002,148)"), std::string::npos) << rate;
        EXPECT_EQ(rate.substr(rate.size() - 32), "(11000,45)(11001,100)(11002,148)") << rate;
        const QString amount = region.text("FBFX:NormItem", 1, "NormAmountArray");
        EXPECT_DOUBLE_EQ(codeIn(amount, 100), 2 * codeIn(region.text("FBFX:NormItem", 1, "NormRateArray"), 100));
        EXPECT_TRUE(std::isnan(codeIn(amount, 11000)));

        // 2 x 3, 4 x (10 / 4), 0 x 5 and 3 x (1 / 4) rounded to one decimal.
        EXPECT_DOUBLE_EQ(region.number("Product", 1, "WithFallback"), 16.8);
        // No fallback item, or a zero divisor, leaves the zero item at 0.
        EXPECT_DOUBLE_EQ(region.number("Product", 1, "ShortFallback"), 6);
        EXPECT_DOUBLE_EQ(region.number("Product", 1, "ZeroDivisor"), 6);
        // Three arguments still reach the plain sum of products.
        EXPECT_DOUBLE_EQ(region.number("Product", 1, "Plain"), 43);
    }
}

TEST(PluginRegionSouthChongqing, AResourceTableWithoutAdjustedRatesAddsNone)
{
    SouthModel region("hubei.KTB", kMultiRegion);
    ASSERT_NE(region.handle, nullptr);
    const QString text = region.eval("FBFX:LMMDetail", 1, "KCE4LMMUsageAmountForChongqing(LMMDetailID)")->asString();
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(std::isnan(codeIn(text, 11000)));
    EXPECT_TRUE(std::isnan(codeIn(text, 11002)));
}

TEST(PluginRegionSouthChongqing, FallbackItemsThatExistAndNoDivisionByZero)
{
    const struct {
        std::vector<double> a, b, fallback;
        int precision;
        double divisor, expected;
    } cases[] = {
        {{2, 4}, {0, 0}, {6, 8}, 2, 2, 22},
        // A zero of the first list stays 0.
        {{0, 1}, {5, 1}, {9, 9}, 2, 1, 1},
        {{2, 4}, {0, 0}, {6}, 2, 2, 6},
        {{2, 4}, {0, 0}, {6, 8}, 2, 0, 0},
        // The shorter list bounds the sum.
        {{1, 1, 1}, {2}, {}, 2, 1, 2},
        {{1}, {0}, {1}, 0, 3, 0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(ChongqingSumProduct(c.a, c.b, c.fallback, c.precision, c.divisor), c.expected)
            << c.divisor << " " << c.fallback.size();
}

// --- HuBei ------------------------------------------------------------------------------------

TEST(PluginRegionSouthHuBei, MachineAmountsWithBudgetLabourAndOwnerSuppliedBudgetAmounts)
{
    for (const char *library : {kMultiRegion, kGansuVAT}) {
        SouthModel region("hubei.KTB", library);
        ASSERT_NE(region.handle, nullptr) << library;
        expectCodes(region, "FBFX:LMMDetail",
                    {
                        // A machine at its market rate.
                        {1, "UsageAmountArray", 10001, 50},
                        {1, "SupplyArray", 10001, 50},
                        // Composite, before version 4636 (property absent): RG and RG@1 at budget
                        // 10 + 7, the rest at market 6 + 4; the supply form takes "RG@" at market.
                        {2, "UsageAmountArray", 10001, 27},
                        {2, "SupplyArray", 10001, 29},
                        // A negative market rate counts only in the HuBei form.
                        {3, "UsageAmountArray", 10001, -5},
                        {3, "SupplyArray", 10001, kAbsent},
                        // A first-supplied material: 10001 at 0 and its budget supply amount.
                        {4, "UsageAmountArray", 10001, 0},
                        {4, "SupplyArray", 10001, 0},
                        {4, "SupplyArray", 12000, 8},
                        {4, "UsageAmountArray", 12000, kAbsent},
                        // The market base quantity 1.5.
                        {5, "UsageAmountArray", 10001, 75},
                        {5, "SupplyArray", 10001, 75},
                        // The budget base quantity 2 on the supply amount.
                        {6, "SupplyArray", 12000, 16},
                        // A negative usage.
                        {7, "UsageAmountArray", 10001, 0},
                        {7, "SupplyArray", 10001, kAbsent},
                    });
        expectCodes(region, "FBFX:NormItem", {{1, "NormRateArray", 10001, 72}});
        // Day work, the template ID second: type 1 with four arguments, type 2 with five, 0
        // without a template.
        EXPECT_DOUBLE_EQ(region.number("DayWork", 5, "Type1"), 15);
        EXPECT_DOUBLE_EQ(region.number("DayWork", 5, "Type2"), 18);
        EXPECT_DOUBLE_EQ(region.number("DayWork", 5, "NoTemplet"), 0);
    }
}

TEST(PluginRegionSouthHuBei, AfterVersion4636TheComponentsFollowTheOption)
{
    SouthModel region("hubeinew.KTB", kMultiRegion);
    ASSERT_NE(region.handle, nullptr);
    // All components at budget: 10 + 7 + 5 + 3.
    expectCodes(region, "FBFX:LMMDetail", {{2, "UsageAmountArray", 10001, 25}});
    // At market, only the machine man-day component stays at budget: 12 + 9 + 6 + 3.
    region.record("Option", 1)->setAsBoolean(QStringLiteral("EstiByMarketRate"), true);
    EXPECT_DOUBLE_EQ(codeIn(region.eval("FBFX:LMMDetail", 2, "KCE4LMMUsageAmountForHuBei(LMMDetailID)")->asString(),
                            10001),
                     30);
}

TEST(PluginRegionSouthHuBei, DocumentEightyTakesBudgetLabourAndTheMachineLabourAmount)
{
    SouthModel region("hubei.KTB", kMultiRegion);
    ASSERT_NE(region.handle, nullptr);
    // Rule 51 takes 10, 20 and 30 % of the labour, material and machine bases: the budget labour
    // 100, the market material 2000 and the machine labour budget amount 50; the base function
    // takes the market amounts.
    // The second category of the dictionary has no rule.
    EXPECT_EQ(addiCosts(region, "FBFX:NormItem", 1, "Labor80"), "(51:10,400,15)(-1:0,0,0)");
    EXPECT_EQ(addiCosts(region, "FBFX:NormItem", 1, "AddiCost"), "(51:100,400,900)(-1:0,0,0)");
    const char *const expression = "KCE4CalcAddiCostForLabor80(NormItemID, MatchedAddiCostRuleIDs, Abs(NormItemID))";
    TIntf<IKTBRecord> option = region.record("Option", 1);
    const auto recs = [&] {
        TKCE4AddiCostRecArray out;
        TKCE4AddiCostUtils::StrToAddiCostRecs(CostTextBytes(region.eval("FBFX:NormItem", 1, expression)->asString()),
                                              out);
        return out.empty() ? std::string() : QByteArray::number(out[0].MachineAmount, 'g', 9).toStdString();
    };
    // Budget prices: the budget machine amount.
    option->setAsBoolean(QStringLiteral("AddiCostOnMarketRate"), false);
    EXPECT_EQ(recs(), "90");
    // Another library: the base amounts.
    option->setAsBoolean(QStringLiteral("AddiCostOnMarketRate"), true);
    option->setAsString(QStringLiteral("NormDBSeriesID"), QStringLiteral("X"));
    EXPECT_EQ(recs(), "900");
    option->setAsInteger(QStringLiteral("NormDBID"), 931);
    EXPECT_EQ(recs(), "15");
    option->setAsBoolean(QStringLiteral("IsOnlyTaxCountLaborBalance"), false);
    EXPECT_EQ(recs(), "900");
}

// --- YunNan and HeiLongJiang ------------------------------------------------------------------

TEST(PluginRegionSouthYunNan, WithoutTheTaxMethodTheBaseResultsComeBack)
{
    SouthModel region("yunnan.KTB", kMultiRegion);
    ASSERT_NE(region.handle, nullptr);
    for (int line : {1, 2, 3, 6})
        EXPECT_DOUBLE_EQ(codeIn(region.text("FBFX:LMMDetail", line, "UsageAmountArray"), 800), 40) << line;
    // The balances are added whatever the method.
    expectCodes(region, "FBFX:LMMDetail",
                {{4, "UsageAmountArray", 10406, 3}, {4, "UsageAmountArray", 10407, 1}, {4, "BaseArray", 10406, kAbsent}});
    for (int item : {1, 2})
        EXPECT_EQ(region.items("FBFX:NormItem", item, "NormRateArray"), region.items("FBFX:NormItem", item, "BaseRate"))
            << item;
    EXPECT_DOUBLE_EQ(region.number("FBFX:NormItem", 1, "Provisional"), 180);
    EXPECT_EQ(addiCosts(region, "FBFX:NormItem", 1, "AddiCost"), addiCosts(region, "FBFX:NormItem", 1, "BaseAddiCost"));
}

void expectYunNanVATLines(const SouthModel &region, double factor)
{
    expectCodes(region, "FBFX:LMMDetail",
                {
                    // The library material at its library rate takes the factor.
                    {1, "UsageAmountArray", 800, 40 * factor},
                    // Another market rate, an item outside the library, a base quantity: full.
                    {2, "UsageAmountArray", 800, 40},
                    {3, "UsageAmountArray", 800, 40},
                    {6, "UsageAmountArray", 800, 40},
                    {4, "UsageAmountArray", 10406, 3},
                    {4, "UsageAmountArray", 10407, 1},
                });
}

TEST(PluginRegionSouthYunNan, AVATProjectAppliesTheMaterialFactor)
{
    SouthModel region("yunnanvat.KTB", kMultiRegion);
    ASSERT_NE(region.handle, nullptr);
    // No "MaterialFactor" property: 0.912.
    expectYunNanVATLines(region, 0.912);
    const QString base = region.text("FBFX:NormItem", 1, "BaseRate");
    const QString rate = region.text("FBFX:NormItem", 1, "NormRateArray");
    for (int32_t code : {122, 123, 222, 223})
        EXPECT_DOUBLE_EQ(codeIn(rate, code), codeIn(base, code)) << code;
    EXPECT_NEAR(codeIn(rate, 102), codeIn(base, 123) * 0.912 + codeIn(base, 122), 1e-9);
    EXPECT_NEAR(codeIn(rate, 202), codeIn(base, 223) * 0.912 + codeIn(base, 222), 1e-9);
    EXPECT_NE(codeIn(rate, 102), codeIn(base, 102));
    // Type 100 moves the unchanged-rate amounts over and leaves 123 and 223 at 0.
    const QString kind100Base = region.text("FBFX:NormItem", 2, "BaseRate");
    const QString kind100 = region.text("FBFX:NormItem", 2, "NormRateArray");
    EXPECT_DOUBLE_EQ(codeIn(kind100, 122), codeIn(kind100Base, 122) + codeIn(kind100Base, 123));
    EXPECT_DOUBLE_EQ(codeIn(kind100, 102), codeIn(kind100, 122));
    EXPECT_DOUBLE_EQ(codeIn(kind100, 222), codeIn(kind100Base, 222) + codeIn(kind100Base, 223));
    EXPECT_DOUBLE_EQ(codeIn(kind100, 202), codeIn(kind100, 222));
    EXPECT_TRUE(std::isnan(codeIn(kind100, 123)));
    EXPECT_TRUE(std::isnan(codeIn(kind100, 223)));
    // The total follows the YunNan rate; the resource amount takes the factor on resource 1.
    EXPECT_NEAR(codeIn(region.text("FBFX:NormItem", 1, "NormAmountArray"), 102), 2 * codeIn(rate, 102), 1e-9);
    EXPECT_NEAR(region.number("FBFX:NormItem", 1, "Provisional"), 40 * 0.912 + 60 + 80, 1e-9);

    // TaxMethod 0 is no VAT project.
    region.businessOptions()->setAsInteger(QStringLiteral("TaxMethod"), 0);
    EXPECT_DOUBLE_EQ(codeIn(region.eval("FBFX:LMMDetail", 1, "KCE4LMMUsageAmountForYunNan(LMMDetailID)")->asString(), 800),
                     40);
    EXPECT_EQ(region.evalItems("FBFX:NormItem", 1, "KCE4NormRateArrayForYunNan(NormItemID)"),
              region.items("FBFX:NormItem", 1, "BaseRate"));
}

TEST(PluginRegionSouthYunNan, TheOptionsMaterialFactorWins)
{
    SouthModel region("yunnanfactor.KTB", kMultiRegion);
    ASSERT_NE(region.handle, nullptr);
    expectYunNanVATLines(region, 0.9);
}

TEST(PluginRegionSouthYunNan, TheGansuVATBuildAppliesTheFactorToUsageAmounts)
{
    SouthModel region("yunnanvatlines.KTB", kGansuVAT);
    ASSERT_NE(region.handle, nullptr);
    expectYunNanVATLines(region, 0.912);
}

TEST(PluginRegionSouthHeiLongJiang, MarketBaseQuantityBalancesAndFixedPriceInstallationCosts)
{
    for (const char *library : {kMultiRegion, kGansuVAT}) {
        SouthModel region("heilongjiang.KTB", library);
        ASSERT_NE(region.handle, nullptr) << library;
        expectCodes(region, "FBFX:LMMDetail",
                    {
                        // A market base quantity of 2 doubles the balance item.
                        {1, "UsageAmountArray", 400, 12},
                        {1, "BaseArray", 400, 6},
                        {2, "UsageAmountArray", 400, 6},
                        // No balance, or no usage: no item.
                        {3, "UsageAmountArray", 400, kAbsent},
                        {4, "UsageAmountArray", 400, kAbsent},
                    });
        EXPECT_EQ(addiCosts(region, "FBFX:NormItem", 1, "BudgetAddiCost"), "(51:0.1,0.4,0.9)(-1:0,0,0)");
        EXPECT_EQ(addiCosts(region, "FBFX:NormItem", 1, "MarketAddiCost"), "(51:10,40,90)(-1:0,0,0)");
        // The option prices at market; the fixed functions do not follow it.
        region.record("Option", 1)->setAsBoolean(QStringLiteral("AddiCostOnMarketRate"), true);
        EXPECT_EQ(shown(region.eval("FBFX:NormItem", 1,
                                    "KCE4CalcAddiCostOnBudgetRate(NormItemID, MatchedAddiCostRuleIDs, Abs(NormItemID))")
                            ->asString()),
                  shown(region.text("FBFX:NormItem", 1, "BudgetAddiCost")));
        EXPECT_DOUBLE_EQ(region.number("RuleSum", 1, "BudgetLabor"), 0.1);
        EXPECT_DOUBLE_EQ(region.number("RuleSum", 1, "MarketLabor"), 10);
        EXPECT_DOUBLE_EQ(region.number("RuleSum", 1, "MarketMachine"), 90);
    }
}

// --- the function table -----------------------------------------------------------------------

TEST(PluginRegionSouthTable, TheSouthernEntriesStandAtTheirPositionsInEveryBuildThatListsThem)
{
    const uint8_t all = kInAll;
    const uint8_t vat = kInMultiRegion | kInGansuVAT;
    const uint8_t multi = kInMultiRegion;
    const struct {
        int position;
        const char *name;
        const char *className;
        uint8_t builds;
        const char *description;
    } expected[] = {
        {74, "KCE4NormRateArrayForChongqing", "TKCE4NormRateFuncForChongqing", all, "计算子目单价(含甲供市场价、预算价)"},
        {75, "KCE4NormAmountArrayForChongqing", "TKCE4NormAmountFuncForChongqing", all, "计算重庆子目合价"},
        {76, "KCE4LMMUsageAmountForChongqing", "TKCE4LMMUsageAmountFuncForChongqing", all, "计算重庆含量金额数组"},
        {81, "KCE4SumProduct", "TKCE4SumProductFuncChongqing", vat, "乘积后累加"},
        {89, "KCE4LMMUsageAmountForOSMBudgetSupplyRate", "TKCE4LMMUsageAmountForOSMBudgetSupplyRateFunc", all,
         "汇总甲供材料预算供应价"},
        {90, "KCE4LMMUsageAmountForHuBei", "TKCE4LMMUsageAmountFunc_HuBei", all, "汇总机械费(人工预算价)"},
        {91, "KCE4NormRateArrayForHuBei", "TKCE4NormRateForHuBeiFunc", all, "子目合价(湖北)"},
        {92, "KCE4CalcAddiCostForLabor80", "TKCE4CalcAddiCostForHuBeiLabor80Func", all, "计算响应80号文的安装费用"},
        {93, "HubeiKCE4DayworkGrossRate", "TKCE4HubeiDayWorkGrossRateFunc", vat, "取零星项目综合单价"},
        {103, "KCE4NormRateArrayForGuangDong", "TKCE4NormRateForGuangDongFunc", all, "计算广东子目单价"},
        {104, "KCE4NormAmountArrayForGuangdong", "TKCE4NormAmountForGuangdongFunc", all, "计算广东子目合价"},
        {105, "KCE4NormRateArrayForShenzhen", "TKCE4NormRateForShenzhenFunc", all, "计算深圳子目单价"},
        {106, "KCE4NormAmountArrayForShenzhen", "TKCE4NormAmountForShenzhenFunc", all, "计算深圳子目合价"},
        {107, "KCE4AddiCostSumValueByCostID", "TKCE4AddiCostSumValueByCostIDFunc", all, "根据安装费用类别ID统计安装费用"},
        {108, "KCE4EquipmentRateDetailArray", "TKCE4EquipmentDetailFunc", vat, "计算设备费单价"},
        {109, "KCE4CalcHighIncreaseFee", "TKCE4CalcHighIncreaseFeeFunc", vat, "计算高层增加费"},
        {109, "KCE4ScaffoldFeeForGuangDong", "TKCE4ScaffoldFeeForGuangDongFunc", kInGansuVAT, "广东计算脚手架费"},
        {131, "KCE4LMMUsageAmountForYunNan", "TKCE4YunNanLMMUsageAmountFunc", all, "计算云南含量金额数组"},
        {133, "KCE4LMMUsageAmountForHeiLongJiang", "TKCE4LMMUsageAmountFuncForHeiLongJiang", vat, "计算黑龙江含量金额数组"},
        {134, "KCE4CalcAddiCostOnBudgetRate", "TKCE4CalcAddiCostFuncOnBudgetRate", vat, "计算子目预算价安装费用"},
        {135, "KCE4CalcAddiCostOnMarketRate", "TKCE4CalcAddiCostFuncOnMarketRate", vat, "计算子目市场价安装费用"},
        {136, "KCE4GetAddiCostByRuleIDOnBudgetRate", "TKCE4GetAddiCostByRuleIDFuncfOnBudgetRate", vat,
         "获得由某条规则产生的预算价安装费用"},
        {137, "KCE4GetAddiCostByRuleIDOnMarkerRate", "TKCE4GetAddiCostByRuleIDFuncfOnMarketRate", vat,
         "获得由某条规则产生的市场价安装费用"},
        {138, "KCE4CalcAddiCostForYunNan", "TKCE4CalcAddiCostFuncForAnYunNan", multi, "计算子目安装费用"},
        {139, "KCE4NormRateArrayForYunNan", "TKCE4YunNanNormRateFunc", multi, "计算云南子目单价"},
        {140, "KCE4NormAmountArrayForYunNan", "TKCE4YunNanNormAmountFunc", multi, "计算云南子目合价"},
        {141, "KCE4ResourceAmountForYunNan", "TKCE4YunNanResourceAmountFunc", multi, "计算云南资源合计"},
    };
    for (KCE4Build build : {KCE4Build::MultiRegion, KCE4Build::Early, KCE4Build::GansuVAT}) {
        const uint8_t mask = build == KCE4Build::MultiRegion ? kInMultiRegion
                             : build == KCE4Build::Early     ? kInEarly
                                                             : kInGansuVAT;
        const std::vector<const TKCE4FunctionRow *> rows = KCE4FunctionRows(build);
        for (const auto &e : expected) {
            const TKCE4FunctionRow *found = nullptr;
            for (const TKCE4FunctionRow *row : rows)
                if (row->Entry == e.position && QString::fromLatin1(row->Name) == QLatin1String(e.name))
                    found = row;
            if (!(e.builds & mask)) {
                EXPECT_EQ(found, nullptr) << e.position << " " << int(build);
                continue;
            }
            ASSERT_NE(found, nullptr) << e.position << " " << int(build);
            EXPECT_STREQ(found->ClassName, e.className) << e.position;
            TIntf<TKXPFunctionBase> function = TIntf<TKXPFunctionBase>::Share(found->Create(nullptr));
            EXPECT_EQ(function->ClassName(), QLatin1String(e.className)) << e.position;
            EXPECT_EQ(function->name(), QLatin1String(e.name)) << e.position;
            EXPECT_EQ(function->description(), QString::fromUtf8(e.description)) << e.position;
        }
        // The scaffold fee follows entry 109 directly in the Gansu VAT build.
        if (build == KCE4Build::GansuVAT) {
            for (size_t i = 1; i < rows.size(); ++i)
                if (QLatin1String(rows[i]->Name) == QLatin1String("KCE4ScaffoldFeeForGuangDong")) {
                    EXPECT_STREQ(rows[i - 1]->Name, "KCE4CalcHighIncreaseFee");
                }
        }
    }
}

} // namespace kce4regionsouthendtoend_test

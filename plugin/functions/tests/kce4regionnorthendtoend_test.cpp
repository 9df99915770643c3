// The northern and north-western regional functions as a host meets them: the engine loads the
// plug-in, opens the generated model of each region and computes its fields; the stored texts,
// sums and per-rule arrays hold the region's figures.
#include "framework/kce4functiontable.h"
#include "framework/kxpcustomfunction.h"
#include "functions/kce4hebeifunctions.h"
#include "functions/kce4henanfunctions.h"
#include "functions/kce4regionoptions.h"
#include "functions/kce4shandongfunctions.h"
#include "functions/kce4tianjinfunctions.h"
#include "kce4normtestmodel.h"
#include "ktbconstdefinterfaces.h"
#include "ktbproptableinterfaces.h"
#include "kvnexception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kce4regionnorthendtoend_test {

using namespace kce4normtest;

// One region's model opened on an engine that loaded the plug-in build from its file.
class RegionModel {
public:
    explicit RegionModel(const char *file, const char *library = KCE4_BIN_DIR "/libKCE4.CustomFunctions.so")
    {
        engine = kce4test::newExpressionEngine();
        void *ex = nullptr;
        engine->QueryInterface(IID_IKXPEngineEx, &ex);
        loader = TIntf<IKXPEngineEx>::Adopt(static_cast<IKXPEngineEx *>(ex));
        handle = loader->loadLibrary(QString::fromLatin1(library));
        if (handle)
            model = openModel(engine.get(), file);
    }
    ~RegionModel()
    {
        model = TIntf<IKTBModel>();
        if (handle) {
            EXPECT_TRUE(loader->unloadLibrary(handle));
        }
    }
    RegionModel(const RegionModel &) = delete;
    RegionModel &operator=(const RegionModel &) = delete;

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
    bool isNull(const char *table, int id, const char *field) const
    {
        return record(table, id)->isNull(QString::fromLatin1(field));
    }
    // A model parameter, added when the model has none of that name.
    void setParam(const char *name, const char *value) const
    {
        TIntf<IKTBConstDefs> params = TIntf<IKTBConstDefs>::Adopt(model->constDefs());
        TIntf<IKTBConstDef> param = TIntf<IKTBConstDef>::Adopt(params->find(QString::fromLatin1(name)));
        const int mode = model->mode();
        model->setMode(mDesign);
        if (!param) {
            param = TIntf<IKTBConstDef>::Adopt(params->insert(params->count()));
            param->setCode(QString::fromLatin1(name));
        }
        param->setValue(QString::fromLatin1(value));
        model->setMode(mode);
    }
    TIntf<IKXPData> eval(const char *table, int id, const char *expression) const
    {
        return TIntf<IKXPData>::Adopt(record(table, id)->evalExpr(QString::fromLatin1(expression)));
    }

    TIntf<IKXPEngine> engine;
    TIntf<IKXPEngineEx> loader;
    KXPLibraryHandle handle = nullptr;
    TIntf<IKTBModel> model;
};

// The value of one code in a cost-item text; NaN when the text has no such item.
double codeValue(const QString &text, int32_t code)
{
    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(CostTextBytes(text), items);
    for (const TCostItem &item : items)
        if (item.ID == code)
            return item.Value;
    return std::nan("");
}

// Per-rule arrays as "(rule:value)"; "null" for a null field.
std::string ruleAmounts(IKTBRecord *record, const char *field)
{
    const QString name = QString::fromLatin1(field);
    if (record->isNull(name))
        return "null";
    TKCE4RuleAmountArray items;
    StrToRuleAmounts(CostTextBytes(record->asString(name)), items);
    std::string out;
    for (const TKCE4RuleAmount &item : items)
        out += "(" + std::to_string(item.RuleID) + ":" + QByteArray::number(item.Value, 'g', 9).toStdString() + ")";
    return out;
}

std::string addiCosts(IKTBRecord *record, const char *field)
{
    const QString name = QString::fromLatin1(field);
    if (record->isNull(name))
        return "null";
    TKCE4AddiCostRecArray recs;
    TKCE4AddiCostUtils::StrToAddiCostRecs(CostTextBytes(record->asString(name)), recs);
    std::string out;
    const auto n = [](double v) { return QByteArray::number(v, 'g', 9).toStdString(); };
    for (const TKCE4AddiCostRec &rec : recs)
        out += "(" + std::to_string(rec.RuleID) + ":" + n(rec.LaborAmount) + "," + n(rec.MaterialAmount) + "," +
               n(rec.MachineAmount) + ")";
    return out;
}

// The message of what the action raised; empty when it raised nothing.
QString raisedBy(const std::function<void()> &action)
{
    try {
        action();
    } catch (const KVNException &e) {
        return e.message().isEmpty() ? QStringLiteral("?") : e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what()).isEmpty() ? QStringLiteral("?") : QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("?");
    }
    return QString();
}

struct CodeCase {
    const char *table;
    int id;
    const char *field;
    int32_t code;
    double expected; // NaN: the text has no such item
};

void expectCodes(const RegionModel &region, const std::vector<CodeCase> &cases)
{
    for (const CodeCase &c : cases) {
        QString text;
        const QString failure = raisedBy([&] { text = region.text(c.table, c.id, c.field); });
        ASSERT_TRUE(failure.isEmpty()) << c.table << " " << c.id << " " << c.field << ": " << failure.toStdString();
        const double value = codeValue(text, c.code);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(value)) << c.table << " " << c.id << " " << c.field << " " << c.code << " = " << value;
        } else {
            EXPECT_DOUBLE_EQ(value, c.expected) << c.table << " " << c.id << " " << c.field << " " << c.code;
        }
    }
}

const double kNone = std::nan("");

// --- Shandong ---------------------------------------------------------------------------------

TEST(PluginRegionNorthShandong, ProvincePricesTravelBesideTheBudgetAndMarketFigures)
{
    RegionModel region("shandong.KTB");
    ASSERT_NE(region.handle, nullptr);
    const struct {
        int id;
        const char *expected;
    } lines[] = {
        // "ProvinceUsage" 2 over "Usage" 3: the province items follow the base ones.
        {1, "(100,30)(200,36)(600,30)(610,30)(620,36)(1022,30)(1023,0)(2022,36)(2023,0)(10100,10)(10600,8)(10800,6)"},
        {2, "(100,40)(200,50)(1022,40)(1023,0)(2022,50)(2023,0)(10100,45)"},
        // Four usage-amount digits keep the type-4 amount whole.
        {3, "(10100,1.2345)"},
        // No province rates: only the base items.
        {4, "(100,7)(1022,7)(1023,0)"},
        // A province base quantity of 1.5 scales every province amount.
        {7, "(100,30)(200,36)(600,30)(610,30)(620,36)(1022,30)(1023,0)(2022,36)(2023,0)(10100,15)(10600,12)(10800,9)"},
    };
    for (const auto &c : lines)
        EXPECT_EQ(region.items("FBFX:LMMDetail", c.id, "UsageAmountArray"), c.expected) << c.id;

    // The unit price: 10104 is written with the rate digits and stays out of 10100; the
    // PartialOSM record adds its province first-supply usage amount.
    EXPECT_EQ(region.items("FBFX:NormItem", 1, "NormRateArray"),
              "(100,77)(101,40)(102,37)(122,37)(200,86)(201,50)(202,36)(222,36)(702,30)(722,30)(742,36)(901,0.5)"
              "(10100,55)(10101,45)(10102,10)(10104,1.23)(10702,9.5)(10802,6)");
    expectCodes(region, {
                            // A sub-letting item and an unextracted fee carry no province codes.
                            {"FBFX:NormItem", 2, "NormRateArray", 102, 30},
                            {"FBFX:NormItem", 2, "NormRateArray", 10100, kNone},
                            {"FBFX:NormItem", 2, "NormRateArray", 10102, kNone},
                            {"FBFX:NormItem", 3, "NormRateArray", 102, 60},
                            {"FBFX:NormItem", 3, "NormRateArray", 10102, kNone},
                            {"FBFX:NormItem", 3, "NormRateArray", 10802, kNone},
                            // The content amount carries the province codes of the unit price.
                            {"FBFX:NormItem", 1, "NormUsageAmountArray", 10100, 55},
                            {"FBFX:NormItem", 1, "NormUsageAmountArray", 10104, 1.23},
                            // The total: quantity 2; the line's 10600 and the PartialOSM amount 3.
                            {"FBFX:NormItem", 1, "NormAmountArray", 10100, 110},
                            {"FBFX:NormItem", 1, "NormAmountArray", 10104, 2.46},
                            {"FBFX:NormItem", 1, "NormAmountArray", 10702, 19},
                            {"FBFX:NormItem", 1, "NormAmountArray", 10802, 12},
                            {"FBFX:NormItem", 1, "NormAmountArray", 702, 60},
                        });

    // Province labour 100 under a rule of a quarter to labour; the budget labour is 10.
    TIntf<IKTBRecord> first = region.record("FBFX:NormItem", 1);
    EXPECT_EQ(addiCosts(first.get(), "ProvinceAddiCost"), "(21:25,25,50)(-1:0,0,0)");
    EXPECT_EQ(addiCosts(first.get(), "AddiCost"), "(21:2.5,2.5,5)(-1:0,0,0)");
    EXPECT_DOUBLE_EQ(region.number("RuleSum", 1, "ProvinceLabor"), 25);
    EXPECT_DOUBLE_EQ(region.number("RuleSum", 1, "ProvinceMachine"), 50);
    EXPECT_DOUBLE_EQ(region.number("RuleSum", 1, "BudgetLabor"), 2.5);
}

// A price info of another class (the Beijing one) fails each class check with its line.
TEST(PluginRegionNorthShandong, AnotherPriceInfoRaisesTheAssertionOfEachHook)
{
    TIntf<TKCE4NormRateWithProvinceFunc> rate =
        TIntf<TKCE4NormRateWithProvinceFunc>::Share(TVastoRefCntIntfObject::New<TKCE4NormRateWithProvinceFunc>());
    TIntf<TKCE4NormAmountWithProvinceFunc> amount =
        TIntf<TKCE4NormAmountWithProvinceFunc>::Share(TVastoRefCntIntfObject::New<TKCE4NormAmountWithProvinceFunc>());
    TKCE4NormPriceInfoForBeiJing4606 beijing;
    TKCE4NormPriceInfoWithProvince province;
    const struct {
        const char *line;
        std::function<void()> action;
    } cases[] = {
        {"530", [&] { rate->AfterCalcRate(nullptr, {}, {}, {}, false, beijing); }},
        {"855", [&] { amount->ResetSupplyAmounts(beijing); }},
        {"816", [&] { amount->AddChildExtra(beijing, province, 1); }},
        {"817", [&] { amount->AddChildExtra(province, beijing, 1); }},
    };
    for (const auto &c : cases) {
        const QString message = raisedBy(c.action);
        EXPECT_TRUE(message.contains(QStringLiteral("Assertion failure"))) << c.line << " " << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("KCE4CustomFunctions_Shandong"))) << c.line;
        EXPECT_TRUE(message.contains(QLatin1String(c.line))) << c.line << " " << message.toStdString();
    }
}

// --- Henan ------------------------------------------------------------------------------------

TEST(PluginRegionNorthHenan, ManDaysAreStoredAndSummedAndTaxTypesKeepItemsOut)
{
    RegionModel region("henan.KTB");
    ASSERT_NE(region.handle, nullptr);
    const struct {
        int id;
        const char *manday;
    } items[] = {
        {1, "(31:2)(32:2)(-1:0)(-1:0)"},
        {2, "(-1:0)(32:3)(33:3)(-1:0)"},
        {3, "(31:4)(32:4)(-1:0)(-1:0)"},
        {4, "(-1:0)(32:5)(-1:0)(-1:0)"},
    };
    for (const auto &c : items) {
        TIntf<IKTBRecord> item = region.record("FBFX:NormItem", c.id);
        EXPECT_EQ(ruleAmounts(item.get(), "AddiCostManday"), c.manday) << c.id;
        // Tax type 1 is refused by all three; null (items 1 and 2) and 0 (item 4) are not.
        const bool refused = c.id == 3;
        EXPECT_EQ(ruleAmounts(item.get(), "TaxManday"), refused ? "null" : c.manday) << c.id;
        EXPECT_EQ(item->isNull(QStringLiteral("TaxMatched")), refused) << c.id;
        if (!refused) {
            EXPECT_EQ(item->asString(QStringLiteral("TaxMatched")), item->asString(QStringLiteral("MatchedAddiCostRuleIDs")));
        }
        EXPECT_EQ(addiCosts(item.get(), "TaxAddiCost"), refused ? "null" : addiCosts(item.get(), "AddiCost")) << c.id;
    }
    // A table without "TaxType" behaves like the base.
    EXPECT_TRUE(TaxTypeAllowsAddiCost(region.record("RuleSum", 1).get()));

    const struct {
        int id;
        double manday;
        double normManday;
    } sums[] = {
        // Rule 32 on every item: 2 + 3 + 4 + 5. Its lower rule 31 (man-day usage 0.5) on items 1
        // and 3 adds 1 + 2; item 2's rule 33 has an additional cost of type 1 and adds nothing.
        {1, 14, 3},
        // A rule no item carries.
        {2, 0, 0},
        // Rule 31 has no lower rule.
        {3, 6, 0},
    };
    for (const auto &c : sums) {
        EXPECT_DOUBLE_EQ(region.number("RuleSum", c.id, "Manday"), c.manday) << c.id;
        EXPECT_DOUBLE_EQ(region.number("RuleSum", c.id, "NormManday"), c.normManday) << c.id;
    }
}

TEST(PluginRegionNorthHenan, OwnerSuppliedPricesCountEachLineOnce)
{
    RegionModel region("henan.KTB");
    ASSERT_NE(region.handle, nullptr);
    expectCodes(region, {
                            // The line's 6 and 8 once, then the PartialOSM record's 1 and 2.
                            {"FBFX:NormItem", 1, "NormRateArray", 11702, 7},
                            {"FBFX:NormItem", 1, "NormRateArray", 12702, 10},
                            // The owner-supplied line amounts go to their own codes only.
                            {"FBFX:NormItem", 1, "NormRateArray", 722, 1},
                            {"FBFX:NormItem", 1, "NormRateArray", 742, 2},
                            {"FBFX:NormItem", 1, "BaseRate", 722, 7},
                            {"FBFX:NormItem", 1, "BaseRate", 11702, kNone},
                            // Usage 2.
                            {"FBFX:NormItem", 1, "NormUsageAmountArray", 11702, 14},
                            {"FBFX:NormItem", 1, "NormUsageAmountArray", 12702, 20},
                        });
    // Without owner-supplied resources the text is the base one.
    EXPECT_EQ(region.text("FBFX:NormItem", 2, "NormRateArray"), region.text("FBFX:NormItem", 2, "BaseRate"));
    EXPECT_FALSE(region.text("FBFX:NormItem", 2, "BaseRate").isEmpty());
}

// --- Tianjin ----------------------------------------------------------------------------------

TEST(PluginRegionNorthTianjin, SupplementsTakeTheirResourcesFiguresAndTheLabourAdjustment)
{
    RegionModel region("tianjin.KTB");
    ASSERT_NE(region.handle, nullptr);
    const struct {
        int id;
        double expected;
    } lines[] = {
        // Labour days 2 (man-day line) + 2 (machine man-days) at labour rate 2; the line priced in
        // yuan adds nothing here.
        {1, 8},
        // A supplement type the dictionary lacks.
        {2, 0},
        // Machine: its budget amount 40 at machine rate 0.5.
        {3, 20},
        // A supplement line of labour still counts the other lines.
        {4, 8},
        // Other costs: labour days 7 (the yuan line adds 77 x 3 / 77) at 3, plus 0.2 x 40.
        {5, 29},
        // Material: 30 at 0.1.
        {6, 3},
        // With a labour cost factor: the labour amount 100 + 20 at 0.5.
        {7, 60},
        // Labour adjustment: usage change 1 at 2, plus the original usage 1.
        {22, 3},
        // No changed labour usage: the original usage alone.
        {32, 1.5},
        // A changed backup: 80 / (1.17 + 50) x 2 + 1; library 1009 keeps the usage-change rule.
        {42, 80 / 51.17 * 2 + 1},
        {43, 3},
    };
    for (const auto &c : lines)
        EXPECT_NEAR(region.number("FBFX:LMMDetail", c.id, "Supplement"), c.expected, 1e-9) << c.id;

    // Low 1, High 5, Rate 2 (in ten-thousands and percent).
    EXPECT_EQ(region.items("Fee", 1, "Banded"), "(1,400)(2,800)(3,0)(4,0)");
    EXPECT_TRUE(region.text("Fee", 1, "BandedEmpty").isEmpty());
    EXPECT_DOUBLE_EQ(BandedHSEValue(60000, 1, 5, 2), 800);
}

TEST(PluginRegionNorthTianjin, TheSupplementHashTakesTheEnteredUsageOfUnmarkedUpLines)
{
    RegionModel region("tianjin.KTB");
    ASSERT_NE(region.handle, nullptr);
    const auto hash = [&](int id, const char *field) { return region.text("FBFX:NormItem", id, field); };
    ASSERT_FALSE(hash(10, "NormHash").isEmpty());
    // Entered usage 2 against computed 2 and 3: alike with the supplement hash only.
    EXPECT_NE(hash(10, "NormHash"), hash(11, "NormHash"));
    EXPECT_EQ(hash(10, "SupplementHash"), hash(11, "SupplementHash"));
    // A marked-up line keeps its computed usage.
    EXPECT_EQ(hash(12, "SupplementHash"), hash(11, "NormHash"));
    // The state the hook reads: a read-only model.
    EXPECT_FALSE(ModelStateFlag(region.model.get()));
    region.model->setReadOnly(true);
    EXPECT_TRUE(ModelStateFlag(region.model.get()));
    region.model->setReadOnly(false);
}

TEST(PluginRegionNorthTianjin, TheGansuVATSafetyFeeBaseComesFromTheOrganizedMeasureItem)
{
    RegionModel region("tianjin.KTB", KCE4_BIN_DIR "/plugin-gansuvat/libKCE4.CustomFunctions.so");
    ASSERT_NE(region.handle, nullptr);
    const char *const expression = "KCE4SUMKeyHSEValueArray_2(TradeSummaryID)";
    // Trade type 2 ignores the summary ID: the first top measure item of type 1, without its
    // overhead for library 1198 below "ProjLow5671".
    EXPECT_DOUBLE_EQ(region.eval("TradeSummary", 5, expression)->asFloat(), 15);
    EXPECT_DOUBLE_EQ(region.eval("TradeSummary", 7, expression)->asFloat(), 15);
    TIntf<IKTBTable> option =
        TIntf<IKTBTable>::Adopt(region.model->findTable(QStringLiteral("BusinessDB"), QStringLiteral("Option")));
    void *p = nullptr;
    ASSERT_EQ(option->QueryInterface(IID_IKTBPropTable, &p), S_OK);
    TIntf<IKTBPropTable> props = TIntf<IKTBPropTable>::Adopt(static_cast<IKTBPropTable *>(p));
    props->setAsInteger(QStringLiteral("TradeTypeID"), 1);
    EXPECT_DOUBLE_EQ(region.eval("TradeSummary", 7, expression)->asFloat(), 150);
    props->setAsBoolean(QStringLiteral("ProjLow5671"), true);
    EXPECT_DOUBLE_EQ(region.eval("TradeSummary", 7, expression)->asFloat(), 250);
}

// --- HeBei ------------------------------------------------------------------------------------

TEST(PluginRegionNorthHeBei, PercentNormsBudgetCostsAndMachineBalancesFollowTheirRules)
{
    RegionModel region("hebei.KTB");
    ASSERT_NE(region.handle, nullptr);
    const char *const plain = "(100,10)(200,12)(1022,10)(1023,0)(2022,12)(2023,0)(2000,10)(3000,12)";
    const char *const atMarket = "(100,12)(200,12)(1022,10)(1023,0)(2022,12)(2023,0)(2000,10)(3000,12)";
    const struct {
        int id;
        const char *expected;
    } lines[] = {
        // The test holds and the option prices at market: 100 takes 200's value.
        {1, atMarket},
        // No organized-measure filter: the copies only.
        {2, plain},
        // Library item 2212 fails the test.
        {3, plain},
        {4, atMarket},
        // Neither 100 nor 200: the array stays as the base built it.
        {5, ""},
    };
    for (const auto &c : lines)
        EXPECT_EQ(region.items("FBFX:LMMDetail", c.id, "UsageAmountArray"), c.expected) << c.id;

    const struct {
        int id;
        const char *expected;
    } items[] = {
        // 30 % of 60; rule 42 all of 60 by 4 of 6; a base of labour and material gives 0.
        {1, "(41:18)(42:40)(43:0)"},
        {5, "(-1:0)(42:400)(-1:0)"},
        {6, "null"},
    };
    for (const auto &c : items)
        EXPECT_EQ(ruleAmounts(region.record("FBFX:NormItem", c.id).get(), "AddiCostMachineAdjustBalance"), c.expected)
            << c.id;
    const struct {
        int id;
        const char *field;
        double expected;
    } sums[] = {
        // Rule 41 at 10 % on the budget labour 100, on the market labour 1000 otherwise.
        {1, "BudgetLabor", 10},
        {1, "MarketLabor", 100},
        {1, "Machine", 18},
        // Item 5 stands under a zero-quantity bill item.
        {2, "Machine", 40},
        {3, "Machine", 0},
    };
    for (const auto &c : sums)
        EXPECT_DOUBLE_EQ(region.number("RuleSum", c.id, c.field), c.expected) << c.id << " " << c.field;
}

// Percents that sum to 0 raise the platform's floating-point error instead of giving inf or NaN.
TEST(PluginRegionNorthHeBei, ZeroPercentsRaiseTheFloatingPointError)
{
    const struct {
        double labor, machine;
        const char *message;
    } cases[] = {
        {0, 0, "Invalid floating point operation"},
        {-1, 1, "Floating point division by zero"},
    };
    for (const auto &c : cases) {
        TKCE4AddiCostRule rule;
        rule.CostRuleType = 1;
        rule.BaseAmountTypeID = 3;
        rule.LaborPercent = c.labor;
        rule.MachinePercent = c.machine;
        EXPECT_EQ(raisedBy([&] { MachineAdjustBalanceOf(rule, 60); }), QLatin1String(c.message)) << c.message;
    }
    TKCE4AddiCostRule byShare;
    byShare.CostRuleType = 2;
    byShare.MachinePercent = 50;
    EXPECT_DOUBLE_EQ(MachineAdjustBalanceOf(byShare, 60), 30);
}

// --- ShanXi -----------------------------------------------------------------------------------

TEST(PluginRegionNorthShanXi, MarketCounterpartsPriceTheGapAndCostsUseMarketAmounts)
{
    RegionModel region("shanxi.KTB");
    ASSERT_NE(region.handle, nullptr);
    const struct {
        int id;
        const char *expected;
    } lines[] = {
        // "azfy_rgf" in lower case matches: (5 - 2) x 3.
        {1, "(100,60)(200,36)(1022,60)(1023,0)(2022,36)(2023,0)(10100,9)(10200,0)"},
        // A name times a factor matches nothing.
        {2, "(100,40)(200,12)(1022,40)(1023,0)(2022,12)(2023,0)(10100,0)(10200,0)"},
        // Three characters, then a machine-calculation name: (7 - 4) x 2.
        {3, "(100,80)(200,24)(1022,80)(1023,0)(2022,24)(2023,0)(10100,0)(10200,6)"},
        // A text shorter than four characters.
        {4, "(100,10)(200,12)(1022,10)(1023,0)(2022,12)(2023,0)(10100,0)(10200,0)"},
        // Usage 0.
        {5, "(10100,0)(10200,0)"},
    };
    for (const auto &c : lines)
        EXPECT_EQ(region.items("FBFX:LMMDetail", c.id, "UsageAmountArray"), c.expected) << c.id;
    expectCodes(region, {
                            {"FBFX:NormItem", 1, "NormRateArray", 10100, 9},
                            {"FBFX:NormItem", 1, "NormRateArray", 10200, 6},
                            {"FBFX:NormItem", 1, "BaseRate", 10100, kNone},
                            // Zero differences list neither code.
                            {"FBFX:NormItem", 2, "NormRateArray", 10100, kNone},
                            {"FBFX:NormItem", 2, "NormRateArray", 10200, kNone},
                        });
    // Market amounts although the option asks for budget ones; the equipment amount stays out
    // without a primary-material field.
    TIntf<IKTBRecord> first = region.record("FBFX:NormItem", 1);
    EXPECT_EQ(addiCosts(first.get(), "MarketAddiCost"), "(51:10,40,90)(52:740,0,0)");
    EXPECT_EQ(addiCosts(first.get(), "AddiCost"), "(51:0.1,0.4,0.9)(52:7.4,0,0)");
    EXPECT_DOUBLE_EQ(region.number("RuleSum", 1, "Labor"), 10);
    EXPECT_DOUBLE_EQ(region.number("RuleSum", 1, "Machine"), 90);
    EXPECT_DOUBLE_EQ(region.number("RuleSum", 2, "Labor"), 740);
    // A child row has no market costs and adds nothing.
    EXPECT_TRUE(region.isNull("FBFX:NormItem", 3, "MarketAddiCost"));

    // A counterpart the line cannot evaluate ends the call with the engine's error.
    const QString message = raisedBy([&] { region.eval("ProbeLine", 1, "KCE4LMMUsageAmountForShanXi(ProbeLineID)"); });
    EXPECT_TRUE(message.contains(QStringLiteral("SCJ_AZFY_CLF"))) << message.toStdString();
}

// --- Shaanxi ----------------------------------------------------------------------------------

TEST(PluginRegionNorthShaanxi, ThreeMaterialsLabourRepricingAndTheGrossRateExtras)
{
    RegionModel region("shaanxi.KTB");
    ASSERT_NE(region.handle, nullptr);
    const struct {
        int id;
        const char *expected;
    } lines[] = {
        // A man-day labour line is re-priced at budget although the project prices at market; no
        // three-material ID: both codes at 0.
        {1, "(100,40)(200,40)(1022,40)(1023,0)(2022,50)(2023,0)(10801,0)(10802,0)"},
        // Steel: 2 x 10 and 2 x 12.
        {2, "(100,20)(200,24)(1022,20)(1023,0)(2022,24)(2023,0)(10801,20)(10802,24)"},
        {3, "(100,20)(200,30)(1022,20)(1023,0)(2022,30)(2023,0)(10801,0)(10802,0)"},
        // A composite machine: labour component at budget 3 + material at market 4, times 2; its
        // cement component gives the three-material amounts.
        {4, "(100,12)(200,14)(1022,12)(1023,0)(2022,18)(2023,0)(10801,4)(10802,8)"},
        // A composite without component lines.
        {5, "(100,5)(200,6)(1022,5)(1023,0)(2022,6)(2023,0)(10801,0)(10802,0)"},
        // Usage 0: neither code.
        {6, ""},
        // No market amount: nothing to re-price, and no market three-material code.
        {7, "(100,10)(1022,10)(1023,0)(10801,0)"},
    };
    for (const auto &c : lines)
        EXPECT_EQ(region.items("FBFX:LMMDetail", c.id, "UsageAmountArray"), c.expected) << c.id;

    // The first item takes the extra 5 and the 600, 700 and 1000 amounts.
    EXPECT_EQ(region.items("FBFX:BQItem", 1, "Gross"), "(1,14)(600,2)(700,3)(1000,4)");
    EXPECT_EQ(region.items("FBFX:BQItem", 1, "Base"), "(1,10)(600,2)(700,3)(1000,4)");
    // Another table: exactly the base.
    EXPECT_EQ(region.text("FBFX:GrossItem", 1, "Gross"), region.text("FBFX:GrossItem", 1, "Base"));

    // Labour base: market labour 100 plus the balance 20, though the option asks for budget.
    TIntf<IKTBRecord> first = region.record("FBFX:NormItem", 1);
    EXPECT_EQ(addiCosts(first.get(), "AddiCost_Shaanxi"), "(61:60,20,30)");
    EXPECT_EQ(addiCosts(first.get(), "AddiCost"), "(61:5,20,30)");
    EXPECT_DOUBLE_EQ(region.number("RuleSum", 1, "Labor"), 60);
}

// --- Xinjiang ---------------------------------------------------------------------------------

TEST(PluginRegionNorthXinjiang, SpecialAmountsFollowTheEstimateType)
{
    const struct {
        const char *file;
        const char *lines[5];
    } models[] = {
        // Estimate type 2 with "IsUpdateFrom4679": labour has no man-days, a machine coded GR has
        // its quantity; labour rate differences, mix balances, outside-library usage amounts.
        {"xinjiang.KTB",
         {"(201,40)(202,20)", "(100,3.46)", "(300,3)(301,5)(302,7)(402,2.469)(412,24.69)(500,0.5)(501,8)(502,10)", "",
          ""}},
        // Estimate type 1: man-days of every line and main materials, never 201-302, 501 or 502.
        {"xinjiangbill.KTB",
         {"(100,3)", "(100,3.46)", "(402,2.469)(412,24.69)(441,30)(442,40)(500,0.5)", "", "(441,20)(442,30)"}},
    };
    for (const auto &m : models) {
        RegionModel region(m.file);
        ASSERT_NE(region.handle, nullptr);
        for (int id = 1; id <= 5; ++id)
            EXPECT_EQ(region.items("FBFX:LMMDetail", id, "SpecialAmount"), m.lines[id - 1]) << m.file << " " << id;
    }
    RegionModel region("xinjiang.KTB");
    ASSERT_NE(region.handle, nullptr);
    // A precision that is no integer raises the conversion error.
    region.setParam("prcUsageAmount", "'two'");
    EXPECT_FALSE(raisedBy([&] { region.eval("FBFX:LMMDetail", 3, "KCE4LMMSpecialAmount(LMMDetailID)"); }).isEmpty());
    region.setParam("prcUsageAmount", "3");
    EXPECT_EQ(shown(region.eval("FBFX:LMMDetail", 2, "KCE4LMMSpecialAmount(LMMDetailID)")->asString()), "(100,3.46)");
    const QString message = raisedBy([&] {
        region.record("Option", 1)->setAsInteger(QStringLiteral("EstiType"), 3);
        region.eval("FBFX:LMMDetail", 1, "KCE4LMMSpecialAmount(LMMDetailID)");
    });
    EXPECT_TRUE(message.contains(QStringLiteral("KCE4CustomFunctions_Xinjiang"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("552"))) << message.toStdString();
}

// --- the function table -----------------------------------------------------------------------

TEST(PluginRegionNorthTable, TheNorthernEntriesStandAtTheirPositionsInEveryBuildThatListsThem)
{
    const uint8_t all = kInAll;
    const uint8_t noEarly = kInMultiRegion | kInGansuVAT;
    const struct {
        int position;
        const char *name;
        const char *className;
        uint8_t builds;
    } expected[] = {
        {47, "KCE4LMMUsageAmountWithProvince", "TKCE4LMMUsageAmountWithProvinceFunc", all},
        {48, "KCE4NormRateArrayWithProvince", "TKCE4NormRateWithProvinceFunc", all},
        {49, "KCE4NormUsageAmountArrayWithProvince", "TKCE4NormUsageAmountWithProvinceFunc", all},
        {50, "KCE4NormAmountArrayWithProvince", "TKCE4NormAmountWithProvinceFunc", all},
        {51, "KCE4CalcProvinceAddiCost", "TKCE4CalcAddiCostWithProvinceFunc", all},
        {52, "KCE4GetProvinceAddiCostByRuleID", "TKCE4GetAddiCostByRuleIDProvinceFunc", all},
        {54, "KCE4CalcNormItemHashCodeWithSupplement", "TKCE4TianjinCalcNormItemHashCodeWithFunc", all},
        {67, "KCE4LMMSpecialAmount", "TKCE4XinJiangLMMSpecialAmountFunc", all},
        {68, "KCE4CalcAddiCostManday", "TKCE4CalcAddiCostMandayFunc", all},
        {69, "KCE4GetAddiCostMandayByID", "TKCE4GetAddiCostMandayByIDFunc", all},
        {70, "KCE4LMMSupplement", "TKCE4TianjinLMMSupplementFunc", all},
        {71, "KCE4GetAddiNormMandayAmount", "TKCE4GetAddiNormMandayAmoutFunc", all},
        {73, "KCE4SUMKeyHSEValueArray", "TKCE4SumKeyHSEValueArrayFunc", all},
        {77, "KCE4LMMUsageAmountForShanXi", "TKCE4LMMUsageAmountFuncForShanXi", noEarly},
        {78, "KCE4CalcAddiCostForShanXi", "TKCE4CalcAddiCostFuncForShanXi", noEarly},
        {79, "KCE4GetAddiCostByRuleIDForShanXi", "TKCE4GetAddiCostByRuleIDFuncfForShanXi", noEarly},
        {80, "KCE4NormRateArrayForShanXi", "TKCE4NormRateForShanXiFunc", noEarly},
        {84, "KCE4CalcBudgetAddiCost", "TKCE4CalcAddiCostByBudgetRateFunc", all},
        {85, "KCE4GetBudgetAddiCostByRuleID", "TKCE4GetBudgetAddiCostByRuleIDFunc", all},
        {86, "KCE4LMMUsageAmountForPercentNorm", "TKCE4LMMUsageAmountForPercentNormFunc", all},
        {87, "KCE4CalcAddiCostMachineAdjustBalance", "TKCE4CalcAddiCostMachineAdjustBalanceFunc", all},
        {88, "KCE4GetAddiCostMachineAdjustBalanceByRuleID", "TKCE4GetAddiCostMachineAdjustBalanceByRuleIDFunc", all},
        {94, "KCE4ShaanXiGrossRateDetail", "TKCE4ShaanXiGrossRateByBQItemFunc", all},
        {95, "KCE4LMMUsageAmountWithSWC", "TKCE4LMMUsageAmountWithSWCFunc", all},
        {96, "KCE4ShaanxiCalcAddiCost", "TKCE4ShaanxiCalcAddiCostFunc", noEarly},
        {97, "KCE4ShaanxiGetAddiCostByRuleID", "TKCE4ShaanxiGetAddiCostByRuleIDFunc", noEarly},
        {98, "KCE4NormRateArrayWithOSMPrice", "TKCE4NormRateWithOSPriceFunc", all},
        {99, "KCE4NormUsageAmountArrayWithOSMPrice", "TKCE4NormUsageAmountWithOSPriceFunc", all},
        {100, "KCE4MatchAddiCostRule_DealWithTaxType", "TKCE4MatchAddiCostRuleFunc_DealWithTaxType", all},
        {101, "KCE4CalcAddiCost_DealWithTaxType", "TKCE4CalcAddiCostFunc_DealWithTaxType", all},
        {102, "KCE4CalcAddiCostManday_DealWithTaxType", "TKCE4CalcAddiCostMandayFunc_DealWithTaxType", all},
    };
    for (KCE4Build build : {KCE4Build::MultiRegion, KCE4Build::Early, KCE4Build::GansuVAT}) {
        const uint8_t mask = build == KCE4Build::MultiRegion ? kInMultiRegion
                             : build == KCE4Build::Early     ? kInEarly
                                                             : kInGansuVAT;
        const std::vector<const TKCE4FunctionRow *> rows = KCE4FunctionRows(build);
        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_LE(rows[i - 1]->Entry, rows[i]->Entry) << rows[i]->Name;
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
        }
        // The second safety-fee function ends the Gansu VAT build only.
        const bool vat = build == KCE4Build::GansuVAT;
        EXPECT_EQ(QString::fromLatin1(rows.back()->Name) == QLatin1String("KCE4SUMKeyHSEValueArray_2"), vat)
            << int(build);
        if (vat) {
            EXPECT_STREQ(rows.back()->ClassName, "TKCE4SumKeyHSEValueArrayFunc_2");
        }
    }
}

} // namespace kce4regionnorthendtoend_test

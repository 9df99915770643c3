// The Zhejiang functions as a host meets them: the engine loads the plug-in, opens the generated
// model and computes its fields; the stored per-rule arrays, sums and bid details hold the costs.
#include "functions/kce4fujiangansufunctions.h"
#include "functions/kce4jiangsujiangxifunctions.h"
#include "functions/kce4zhejiangfunctions.h"
#include "framework/kce4functiontable.h"
#include "framework/kxpcustomfunction.h"
#include "kce4normtestmodel.h"

#include <gtest/gtest.h>

namespace kce4regioneastendtoend_test {

using namespace kce4normtest;

TIntf<IKXPEngineEx> loaderOfRegions(IKXPEngine *engine)
{
    void *ex = nullptr;
    engine->QueryInterface(IID_IKXPEngineEx, &ex);
    return TIntf<IKXPEngineEx>::Adopt(static_cast<IKXPEngineEx *>(ex));
}

// Per-rule arrays as "(rule:value)"; "null" for a null field.
std::string shownRuleAmounts(IKTBRecord *record, const char *field)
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

std::string shownAddiCosts(const QString &text)
{
    TKCE4AddiCostRecArray recs;
    TKCE4AddiCostUtils::StrToAddiCostRecs(CostTextBytes(text), recs);
    std::string out;
    const auto n = [](double v) { return QByteArray::number(v, 'g', 9).toStdString(); };
    for (const TKCE4AddiCostRec &rec : recs)
        out += "(" + std::to_string(rec.RuleID) + ":" + n(rec.LaborAmount) + "," + n(rec.MaterialAmount) + "," +
               n(rec.MachineAmount) + ")";
    return out;
}

TEST(PluginRegionEastZhejiang, TheRecalculatedModelStoresAndSumsThePerRuleAmounts)
{
    TIntf<IKXPEngine> engine = kce4test::newExpressionEngine();
    TIntf<IKXPEngineEx> loader = loaderOfRegions(engine.get());
    KXPLibraryHandle handle = loader->loadLibrary(QStringLiteral(KCE4_BIN_DIR "/libKCE4.CustomFunctions.so"));
    ASSERT_NE(handle, nullptr);
    {
        TIntf<IKTBModel> model = openModel(engine.get(), "zhejiang.KTB");
        const struct {
            int id;
            const char *manday;
            const char *normAmount;
        } items[] = {
            {1, "(21:2)(22:2)", "(21:15)(22:15)"},
            // A match that chose no rule keeps its place with a zero amount.
            {2, "(21:3)(-1:0)", "(21:2)(-1:0)"},
            {3, "(-1:0)(22:7)", "(-1:0)(22:0)"},
            // A child row and a type-100 item are outside the rules.
            {4, "null", "null"},
            {5, "null", "null"},
            {6, "(-1:0)(-1:0)", "(-1:0)(-1:0)"},
        };
        for (const auto &c : items) {
            TIntf<IKTBRecord> item = recordOf(model.get(), "FBFX:NormItem", c.id);
            ASSERT_TRUE(item) << c.id;
            EXPECT_EQ(shownRuleAmounts(item.get(), "AddiCostNormAmount"), c.manday) << c.id;
            EXPECT_EQ(shownRuleAmounts(item.get(), "AddiCostLMAmount"), c.normAmount) << c.id;
        }
        // The Zhejiang labour base by the two flags; rule 21 takes 10/20/30 %, rule 22 half the
        // labour with rule 21's added.
        const struct {
            const char *field;
            const char *expected;
        } zhejiang[] = {
            // At market, labour at budget: "NormBudgetLaborAmount" 100.
            {"ZJCostBudgetLabor", "(21:10,80,180)(22:55,0,0)"},
            // At market, labour at market: the unadjusted market labour of lines 1 and 2, 8 + 8.
            {"ZJCostUnadjusted", "(21:1.6,80,180)(22:8.8,0,0)"},
            // At budget, labour at market: "NormMarketLaborAmount" 300.
            {"ZJCostBudget", "(21:30,40,90)(22:165,0,0)"},
        };
        TIntf<IKTBRecord> first = recordOf(model.get(), "FBFX:NormItem", 1);
        for (const auto &c : zhejiang)
            EXPECT_EQ(shownAddiCosts(first->asString(QString::fromLatin1(c.field))), c.expected) << c.field;
        const struct {
            const char *table;
            int id;
            const char *field;
            double expected;
        } sums[] = {
            // Rule 21 (10/20/30 % of 100/200/300), then rule 22 (50 % of 100 + 10).
            {"FBFX:NormItem", 1, "SumLabor", 65},
            {"FBFX:NormItem", 1, "SumMachine", 90},
            {"FBFX:NormItem", 1, "SumType4", 0},
            // The by-rule sum reads the named field; the item has no "AddiCost" at all.
            {"RuleSum", 1, "Labor", 10},
            // Attached to BQ item 1: 2 + 3 + nothing; the child row is left out.
            {"RuleSum", 1, "Manday", 5},
            // Attached to every item but those under a zero-quantity BQ item.
            {"RuleSum", 2, "Manday", 2},
            {"RuleSum", 3, "Manday", 0},
        };
        for (const auto &c : sums) {
            TIntf<IKTBRecord> record = recordOf(model.get(), c.table, c.id);
            ASSERT_TRUE(record) << c.table << " " << c.id;
            EXPECT_DOUBLE_EQ(record->asFloat(QString::fromLatin1(c.field)), c.expected)
                << c.table << " " << c.id << " " << c.field;
        }
        const struct {
            int id;
            const char *expected;
        } nodes[] = {
            // A project node with BQ style 2 takes the five totals.
            {1, "(1,100)(2,6)(800,8)(895,3)(900,9)(1300,13)"},
            // A leaf keeps the inherited detail.
            {2, "(1,5)(2,6)"},
            {3, "(1,4)"},
        };
        const struct {
            int id;
            const char *expected;
        } lines[] = {
            // Labour priced at budget: the market amount becomes the budget one.
            {1, "(100,5)(200,5)(1022,5)(1023,0)(2022,8)(2023,0)(10001,5)(10002,8)"},
            // Labour at market on a budget-priced project: the budget amount becomes the market one.
            {2, "(100,8)(200,8)(1022,5)(1023,0)(2022,8)(2023,0)(10001,5)(10002,8)"},
            // A material line keeps the family's array.
            {3, "(100,5)(200,8)(1022,5)(1023,0)(2022,8)(2023,0)"},
        };
        for (const auto &c : lines)
            EXPECT_EQ(shown(recordOf(model.get(), "FBFX:LMMDetail", c.id)->asString(QStringLiteral("UsageAmountArray"))),
                      c.expected)
                << c.id;
        for (const auto &c : nodes)
            EXPECT_EQ(shown(recordOf(model.get(), "BidNode", c.id)->asString(QStringLiteral("CostDetail"))),
                      c.expected)
                << c.id;
    }
    EXPECT_TRUE(loader->unloadLibrary(handle));
}

std::string shownMandayMachine(IKTBRecord *record)
{
    const QString name = QStringLiteral("AddiCostMandayMachineAmount");
    if (record->isNull(name))
        return "null";
    TKCE4AddiCostMandayMachineAmountMatchArray items;
    StrToMandayMachineMatches(CostTextBytes(record->asString(name)), items);
    std::string out;
    for (const auto &item : items)
        out += "(" + std::to_string(item.RuleID) + ":" + QByteArray::number(item.MandayAmount, 'g', 9).toStdString() +
               "," + QByteArray::number(item.MachineAmount, 'g', 9).toStdString() + ")";
    return out;
}

TEST(PluginRegionEastFujianGansu, TheRecalculatedModelStoresAndSumsTheRuleAmountsAndTheMaterialCode)
{
    TIntf<IKXPEngine> engine = kce4test::newExpressionEngine();
    TIntf<IKXPEngineEx> loader = loaderOfRegions(engine.get());
    KXPLibraryHandle handle = loader->loadLibrary(QStringLiteral(KCE4_BIN_DIR "/libKCE4.CustomFunctions.so"));
    ASSERT_NE(handle, nullptr);
    {
        TIntf<IKTBModel> model = openModel(engine.get(), "fujiangansu.KTB");
        const struct {
            int id;
            const char *mandayMachine;
            const char *quantity;
        } items[] = {
            // Machine at market prices; rule 5 stands for rule 7 for this library entry, found
            // through a description that holds quotes.
            {1, "(5:2,10)(6:2,10)", "(7:4)(6:4)"},
            {2, "(5:3,20)(-1:0,0)", "(5:1.5)(-1:0)"},
            {3, "(-1:0,0)(6:7,5)", "(-1:0)(6:1)"},
            {4, "null", "null"},
        };
        for (const auto &c : items) {
            TIntf<IKTBRecord> item = recordOf(model.get(), "FBFX:NormItem", c.id);
            ASSERT_TRUE(item) << c.id;
            EXPECT_EQ(shownMandayMachine(item.get()), c.mandayMachine) << c.id;
            EXPECT_EQ(shownRuleAmounts(item.get(), "AddiCostQuantity"), c.quantity) << c.id;
        }
        const struct {
            int id;
            const char *field;
            double expected;
        } sums[] = {
            // Attached to BQ item 1: items 1 and 2, not the child row.
            {1, "Manday", 5}, {1, "Machine", 30}, {1, "Part3", 0}, {1, "Quantity", 1.5},
            // Every item but the one under a zero-quantity BQ item.
            {2, "Manday", 2}, {2, "Machine", 10}, {2, "Part3", 0}, {2, "Quantity", 4},
        };
        for (const auto &c : sums)
            EXPECT_DOUBLE_EQ(recordOf(model.get(), "RuleSum", c.id)->asFloat(QString::fromLatin1(c.field)), c.expected)
                << c.id << " " << c.field;
        const struct {
            int id;
            const char *expected;
        } lines[] = {
            // Material without balance: budget rate 10 times usage 0.5.
            {1, "(100,5)(200,6)(1022,5)(1023,0)(2022,6)(2023,0)(10001,5)"},
            // Labour has no such code.
            {2, "(100,5)(200,6)(1022,5)(1023,0)(2022,6)(2023,0)"},
            // A provisional material counts 0.
            {3, "(100,5)(200,6)(1022,5)(1023,0)(2022,6)(2023,0)(10001,0)"},
            // A composite: its components without balance, 2 x 3.
            {4, "(10001,6)"},
        };
        for (const auto &c : lines)
            EXPECT_EQ(shown(recordOf(model.get(), "FBFX:LMMDetail", c.id)->asString(QStringLiteral("UsageAmountArray"))),
                      c.expected)
                << c.id;
    }
    EXPECT_TRUE(loader->unloadLibrary(handle));
}

TEST(PluginRegionEastShanghai, CodesCutAtASlashHashAlikeAndNodesCountTheirOwnCosts)
{
    TIntf<IKXPEngine> engine = kce4test::newExpressionEngine();
    TIntf<IKXPEngineEx> loader = loaderOfRegions(engine.get());
    KXPLibraryHandle handle = loader->loadLibrary(QStringLiteral(KCE4_BIN_DIR "/libKCE4.CustomFunctions.so"));
    ASSERT_NE(handle, nullptr);
    {
        TIntf<IKTBModel> model = openModel(engine.get(), "shanghai.KTB");
        const auto field = [&](int id, const char *name) {
            return recordOf(model.get(), "FBFX:NormItem", id)->asString(QString::fromLatin1(name));
        };
        // Codes "A/x", "A", "A@2" and "B"; BusinessDB has no "VATModel", so the budget rates count.
        ASSERT_FALSE(field(2, "SlashHash").isEmpty());
        EXPECT_EQ(field(1, "SlashHash"), field(2, "SlashHash"));
        EXPECT_EQ(field(3, "SlashHash"), field(2, "SlashHash"));
        EXPECT_NE(field(4, "SlashHash"), field(2, "SlashHash"));
        // A fifth argument changes nothing; the plain hash keeps the slash.
        EXPECT_EQ(field(1, "SlashHashFifth"), field(1, "SlashHash"));
        EXPECT_NE(field(1, "NormHash"), field(2, "NormHash"));
        EXPECT_EQ(field(2, "NormHash"), field(2, "SlashHash"));

        const struct {
            int id;
            const char *expected;
        } nodes[] = {
            // Own {1:10} plus the child's {1:5, 2:7}, times 2.
            {1, "(1,30)(2,14)"},
            {2, "(1,5)(2,7)"},
            // A leaf keeps its text's order, times its quantity.
            {3, "(2,9)(1,12)"},
            {4, "(1,4)"},
            // Children merged in ID order whatever their own order.
            {5, "(1,16)(2,9)"},
        };
        for (const auto &c : nodes)
            EXPECT_EQ(shown(recordOf(model.get(), "BidNode", c.id)->asString(QStringLiteral("CostDetail"))), c.expected)
                << c.id;
    }
    EXPECT_TRUE(loader->unloadLibrary(handle));
}

TEST(PluginRegionEastJiangsuJiangxi, CostsScaleByTheTitleQuantityAndTextsCountCharacters)
{
    TIntf<IKXPEngine> engine = kce4test::newExpressionEngine();
    TIntf<IKXPEngineEx> loader = loaderOfRegions(engine.get());
    KXPLibraryHandle handle = loader->loadLibrary(QStringLiteral(KCE4_BIN_DIR "/libKCE4.CustomFunctions.so"));
    ASSERT_NE(handle, nullptr);
    {
        TIntf<IKTBModel> model = openModel(engine.get(), "jiangsu.KTB");
        const struct {
            int id;
            const char *scaled;
        } items[] = {
            // The BQ item's title (2.5) wins over the norm-item title (4).
            {1, "(31:25,100,225)"},
            // A valid quantity of 0.
            {2, "(31:0,0,0)"},
            // A BQ item without a title leaves the amounts unscaled.
            {3, "(31:10,40,90)"},
        };
        for (const auto &c : items) {
            TIntf<IKTBRecord> item = recordOf(model.get(), "FBFX:NormItem", c.id);
            ASSERT_TRUE(item) << c.id;
            EXPECT_EQ(shownAddiCosts(item->asString(QStringLiteral("TitleQuantityAddiCost"))), c.scaled) << c.id;
            EXPECT_EQ(shownAddiCosts(item->asString(QStringLiteral("AddiCost"))), "(31:10,40,90)") << c.id;
        }
        // Summed from the scaled field, over the items of the BQ item the row's norm item has.
        const struct {
            int id;
            const char *field;
            double expected;
        } sums[] = {{1, "Labor", 25}, {1, "Machine", 225}, {2, "Labor", 10}, {2, "Machine", 90}};
        for (const auto &c : sums)
            EXPECT_DOUBLE_EQ(recordOf(model.get(), "TitleSum", c.id)->asFloat(QString::fromLatin1(c.field)), c.expected)
                << c.id << " " << c.field;
        // Two double-byte characters and a letter; plain ASCII; the empty text.
        const int counts[] = {3, 10, 0};
        for (int id = 1; id <= 3; ++id)
            EXPECT_EQ(recordOf(model.get(), "Words", id)->asInteger(QStringLiteral("Count")), counts[id - 1]) << id;
    }
    EXPECT_TRUE(loader->unloadLibrary(handle));
    TKCE4WordCountFunc wordCount;
    EXPECT_EQ(wordCount.CheckParams(2, nullptr), 0);
    EXPECT_EQ(wordCount.CheckParams(0, nullptr), 0);
}

TEST(PluginRegionEastTable, TheRegionalEntriesStandAtTheirPositionsInEveryBuild)
{
    const struct {
        int position;
        const char *name;
        const char *className;
    } expected[] = {
        {53, "CalcNormItemHashCodeWithDelimiter", "TKCE4CalcNormItemHashCodeFunc3"},
        {55, "KCE4CalcAddiCostMandayMachineAmout", "TKCE4CalcAddiCostMandayMachineAmountFunc"},
        {56, "KCE4GetAddiCostMandayMachineAmountByID", "TKCE4GetAddiCostMandayMachineAmountByIDFunc"},
        {57, "KCE4CalcAddiCostQuantity", "TKCE4CalcAddiCostQuantityFunc"},
        {58, "KCE4GetAddiCostQuantityByID", "TKCE4GetAddiCostQuantityByIDFunc"},
        {59, "KCE4CalcAddiCostForZhejiang", "TKCE4ZhejiangCalcAddiCostFunc"},
        {60, "KCE4GetAddiCostByRuleIDForZhejiang", "TKCE4ZhejiangGetAddiCostByRuleIDFunc"},
        {61, "KCE4SumAddiCostByType", "TKCE4ZhejiangSumAddiCostByTypeFunc"},
        {62, "KCE4LMMUsageAmountForZhejiang", "TKCE4ZhejiangLMMUsageAmountFunc"},
        {63, "KCE4BidCostDetailForZJ", "TKCE4ZhejaingBidCostDetailFunc"},
        {64, "KCE4CalcAddiCostMandayForZhejiang", "TKCE4CalcAddiCostMandayForZhejiangFunc"},
        {65, "KCE4CalcAddiCostNormAmountForZhejiang", "TKCE4CalcAddiCostNormAmountForZhejiangFunc"},
        {66, "KCE4GetAddiCostNormAmountByIDForZhejiang", "TKCE4GetAddiCostNormAmountByIDForZhejiangFunc"},
        {72, "KCE4BidCostDetailForShanghai", "TKCE4BidCostDetailFuncForShanghai"},
        {120, "KCE4CalcAddiCostWithTitleQuantity", "TKCE4CalcAddiCostWithTitleQuantityFunc"},
        {121, "KCE4GetTitleQuantityAddiCostByRuleID", "TKCE4GetTitleQuantityAddiCostByRuleIDFunc"},
        {130, "WordCount", "TKCE4WordCountFunc"},
        {132, "KCE4LMMUsageAmount_GS", "TKCE4LMMUsageAmountFunc_GS"},
    };
    for (KCE4Build build : {KCE4Build::MultiRegion, KCE4Build::Early, KCE4Build::GansuVAT}) {
        const std::vector<const TKCE4FunctionRow *> rows = KCE4FunctionRows(build);
        // Registration follows the entries' order.
        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_LE(rows[i - 1]->Entry, rows[i]->Entry) << rows[i]->Name;
        for (const auto &e : expected) {
            const TKCE4FunctionRow *found = nullptr;
            for (const TKCE4FunctionRow *row : rows)
                if (row->Entry == e.position && QString::fromLatin1(row->Name) == QLatin1String(e.name))
                    found = row;
            ASSERT_NE(found, nullptr) << e.position << " " << int(build);
            EXPECT_STREQ(found->ClassName, e.className) << e.position;
            // The object made is the class listed, and answers the listed name.
            TIntf<TKXPFunctionBase> function = TIntf<TKXPFunctionBase>::Share(found->Create(nullptr));
            EXPECT_EQ(function->ClassName(), QLatin1String(e.className)) << e.position;
            EXPECT_EQ(function->name(), QLatin1String(e.name)) << e.position;
        }
    }
}

// Whole 16-byte elements only; a short tail is dropped.
TEST(PluginRegionEastRuleArrays, ShortTextsGiveWholeElementsOnly)
{
    const TKCE4RuleAmountArray items = {{5, 2.5}, {-1, 0}};
    const QByteArray text = RuleAmountsToStr(items);
    ASSERT_EQ(text.size(), 32);
    EXPECT_EQ(text.mid(4, 4), QByteArray(4, '\0'));
    const struct {
        int length;
        size_t count;
    } cases[] = {{32, 2}, {31, 1}, {17, 1}, {16, 1}, {15, 0}, {0, 0}};
    for (const auto &c : cases) {
        TKCE4RuleAmountArray back;
        StrToRuleAmounts(text.left(c.length), back);
        EXPECT_EQ(back.size(), c.count) << c.length;
    }
    EXPECT_DOUBLE_EQ(RuleAmountOf(text, 5), 2.5);
    EXPECT_DOUBLE_EQ(RuleAmountOf(text, 7), 0.0);
}

} // namespace kce4regioneastendtoend_test

// The additional-cost chain, the bid-node details and the trade sums as a host meets them: the
// engine loads the plug-in's build through its custom-library loader, opens the generated model
// and computes its fields, whose expressions call the functions; the stored fields hold the costs.
#include "kce4normtestmodel.h"

#include <gtest/gtest.h>

namespace kce4addicostendtoend_test {

using namespace kce4normtest;

// Gets the engine's extended interface, through which the test loads and later unloads the
// library.
TIntf<IKXPEngineEx> loaderOfAddiCost(IKXPEngine *engine)
{
    void *ex = nullptr;
    engine->QueryInterface(IID_IKXPEngineEx, &ex);
    // By the COM rule QueryInterface hands over a reference that the caller must release, so the
    // raw pointer is adopted instead of being treated as borrowed.
    return TIntf<IKXPEngineEx>::Adopt(static_cast<IKXPEngineEx *>(ex));
}

// Additional-cost records as "(rule:labour,material,machine)".
std::string shownRecs(const QString &text)
{
    TKCE4AddiCostRecArray recs;
    TKCE4AddiCostUtils::StrToAddiCostRecs(CostTextBytes(text), recs);
    std::string out;
    // Nine significant digits keep binary rounding noise out of the compared text, and the g
    // format drops trailing zeros: 1025.0 prints as 1025.
    const auto n = [](double v) { return QByteArray::number(v, 'g', 9).toStdString(); };
    // Records are printed in stored order without sorting, so the expected texts fix the order
    // too; an empty array gives an empty string.
    for (const TKCE4AddiCostRec &rec : recs)
        out += "(" + std::to_string(rec.RuleID) + ":" + n(rec.LaborAmount) + "," + n(rec.MaterialAmount) + "," +
               n(rec.MachineAmount) + ")";
    return out;
}

// Renders each match as "(cost->rule)" in stored order; a cost left without a rule shows as
// "->-1".
std::string shownMatches(const QString &text)
{
    TKCE4AddiCostRuleIDMatchArray matches;
    TKCE4AddiCostUtils::StrToRuleIDMatches(CostTextBytes(text), matches);
    std::string out;
    for (const TKCE4AddiCostRuleIDMatch &m : matches)
        out += "(" + std::to_string(m.AddiCostID) + "->" + std::to_string(m.RuleID) + ")";
    return out;
}

TEST(AddiCostEndToEnd, TheRecalculatedModelStoresTheCostsByRule)
{
    TIntf<IKXPEngine> engine = kce4test::newExpressionEngine();
    TIntf<IKXPEngineEx> loader = loaderOfAddiCost(engine.get());
    // The library has to be loaded before the model is opened, because the model's expressions
    // call its functions. KCE4_BIN_DIR must be a string literal, as it is joined to the file name
    // at compile time.
    KXPLibraryHandle handle = loader->loadLibrary(QStringLiteral(KCE4_BIN_DIR "/libKCE4.CustomFunctions.so"));
    ASSERT_NE(handle, nullptr);
    {
        // The model lives in this inner block so that it and the records taken from it are
        // released before the library is unloaded.
        TIntf<IKTBModel> model = openModel(engine.get(), "addicost.KTB");
        const struct {
            int id;
            const char *matches;
            const char *recs;
        } items[] = {
            // Title 2 gives cost 1, title 1 cost 2, the item itself the unselected cost 3, the trade cost 4.
            {1, "(1->11)(2->12)(3->13)(4->14)", "(11:100,0,0)(12:110,0,0)(13:110,40,90)(14:1025,1025,0)"},
            {2, "", ""},
            {3, "", ""},
            // The item's own record without a rule keeps cost 1 at -1.
            {4, "(1->-1)(2->12)(3->-1)(4->14)", "(-1:0,0,0)(12:50,0,0)(-1:0,0,0)(14:275,275,0)"},
            // Rule 15 is of a type with no amounts.
            {5, "(1->-1)(2->15)(3->-1)(4->14)", "(-1:0,0,0)(15:0,0,0)(-1:0,0,0)(14:50,50,0)"},
        };
        for (const auto &c : items) {
            TIntf<IKTBRecord> item = recordOf(model.get(), "FBFX:NormItem", c.id);
            ASSERT_TRUE(item) << c.id;
            // Both fields run in parallel: in item 5 the second match, 2->15, belongs to the
            // second record, 15:0,0,0, and a match at -1 still holds its place with a zero record.
            EXPECT_EQ(shownMatches(item->asString(QStringLiteral("MatchedAddiCostRuleIDs"))), c.matches) << c.id;
            EXPECT_EQ(shownRecs(item->asString(QStringLiteral("AddiCost"))), c.recs) << c.id;
        }
        // The sums tie in with the item records above: 1350 is rule 14's labour over items 1, 4
        // and 5 (1025 + 275 + 50), and 160 is rule 12's over items 1 and 4 (110 + 50).
        const struct {
            const char *table;
            int id;
            const char *field;
            double expected;
        } sums[] = {
            {"AddiCostSum", 1, "Labor", 100},    {"AddiCostSum", 2, "Labor", 1350}, {"AddiCostSum", 2, "Material", 1350},
            {"AddiCostSum", 3, "Labor", 160},    {"AddiCostSum", 4, "Labor", 0},    {"BidNode", 1, "Cost1", 14},
            {"BidNode", 5, "Cost1", 15},         {"BidNode", 6, "Cost1", 4},        {"Totals", 1, "Sum5", 17},
            {"Totals", 1, "Row1", 10},           {"Totals", 1, "Row2", 0},          {"Totals", 1, "Row9", 0},
            {"FBFX:NormItem", 1, "ProvisionalAmount", 14}, {"FBFX:NormItem", 4, "ProvisionalAmount", 2.47},
            {"FBFX:NormItem", 5, "ProvisionalAmount", 0},
        };
        for (const auto &c : sums) {
            TIntf<IKTBRecord> record = recordOf(model.get(), c.table, c.id);
            ASSERT_TRUE(record) << c.table << " " << c.id;
            // Compares within four units in the last place, so a computed figure such as 2.47 need
            // not match bit for bit.
            EXPECT_DOUBLE_EQ(record->asFloat(QString::fromLatin1(c.field)), c.expected)
                << c.table << " " << c.id << " " << c.field;
        }
        // Key 1 of CostDetail agrees with the Cost1 figures above: 14, 15 and 4 for nodes 1, 5 and
        // 6.
        const struct {
            int id;
            const char *field;
            const char *expected;
        } nodes[] = {
            {1, "CostDetail", "(1,14)(3,2)"}, {4, "CostDetail", "(1,2)(3,1)"}, {5, "CostDetail", "(1,15)(2,30)"},
            {6, "CostDetail", "(1,4)"},       {7, "CostDetail", ""},           {1, "JobCostDetail", "(1,2)(2,8)"},
        };
        // Provisional resources of an item and its children, and inside a site-mixed resource.
        const struct {
            int id;
            const char *expected;
        } provisional[] = {{1, "800,7;3.5|"}, {2, "800,7;1|"}, {4, "800,11;1.2346|"}, {5, ""}};
        // These texts are compared raw, since their "800,7;3.5|" form is not the id and value list
        // that the node details below are shown as.
        for (const auto &c : provisional)
            EXPECT_EQ(recordOf(model.get(), "FBFX:NormItem", c.id)->asString(QStringLiteral("ProvisionalQuantity")),
                      QString::fromLatin1(c.expected))
                << c.id;
        for (const auto &c : nodes) {
            TIntf<IKTBRecord> node = recordOf(model.get(), "BidNode", c.id);
            ASSERT_TRUE(node) << c.id;
            EXPECT_EQ(shown(node->asString(QString::fromLatin1(c.field))), c.expected) << c.id << " " << c.field;
        }
    }
    // Runs after the block has let go of the model, while engine and loader are still held by the
    // outer scope.
    EXPECT_TRUE(loader->unloadLibrary(handle));
}

} // namespace kce4addicostendtoend_test

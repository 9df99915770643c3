// The additional-cost chain: the amounts of one rule on a base, the priority roll-up, and the
// three functions over the generated additional-cost model with the plug-in's functions
// registered, including what bad rules and title cycles lead to.
#include "framework/kce4registration.h"
#include "functions/kce4addicostfunctions.h"
#include "kce4normtestmodel.h"
#include "kvnexception.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace kce4addicost_test {

using namespace kce4normtest;

std::string shownRec(const TKCE4AddiCostRec &rec)
{
    const auto n = [](double v) { return QByteArray::number(v, 'g', 9).toStdString(); };
    return "(" + std::to_string(rec.RuleID) + ":" + n(rec.LaborAmount) + "," + n(rec.MaterialAmount) + "," +
           n(rec.MachineAmount) + ")";
}

std::string shownRecText(const QString &text)
{
    TKCE4AddiCostRecArray recs;
    TKCE4AddiCostUtils::StrToAddiCostRecs(CostTextBytes(text), recs);
    std::string out;
    for (const TKCE4AddiCostRec &rec : recs)
        out += shownRec(rec);
    return out;
}

QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const KVNException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

TKCE4AddiCostRule MakeRule(int type, int base, double ratio, double l, double m, double c, bool ratioNull = false)
{
    TKCE4AddiCostRule rule;
    rule.CostRuleType = type;
    rule.BaseAmountTypeID = base;
    rule.RatioIsNull = ratioNull;
    rule.CostRatio = ratio;
    rule.LaborPercent = l;
    rule.MaterialPercent = m;
    rule.MachinePercent = c;
    return rule;
}

TEST(PluginAddiCost, OneRuleGivesItsAmountsOnItsBase)
{
    TKCE4AddiCostBaseAmounts base;
    base.LaborAmount = 1000;
    base.MaterialAmount = 200;
    base.MachineAmount = 300;
    TKCE4AddiCostBaseAmounts withExtras = base;
    withExtras.EquipmentAmount = 40;
    withExtras.PrimaryMaterialAmount = 60;
    const struct {
        TKCE4AddiCostRule rule;
        const TKCE4AddiCostBaseAmounts *base;
        double x, y, z;
        const char *expected;
    } cases[] = {
        {MakeRule(1, 1, 10, 100, 0, 0), &base, 0, 0, 0, "(7:100,0,0)"},
        {MakeRule(1, 1, 10, 100, 0, 0), &base, 100, 0, 0, "(7:110,0,0)"},
        {MakeRule(1, 23, 0, 1, 1, 2, true), &base, 0, 0, 0, "(7:125,125,250)"},
        {MakeRule(1, 12345, 0, 1, 1, 0, true), &base, 0, 0, 0, "(7:750,750,0)"},
        {MakeRule(1, 12345, 0, 1, 1, 0, true), &withExtras, 0, 0, 0, "(7:800,800,0)"},
        {MakeRule(1, 99, 10, 100, 0, 0), &base, 0, 0, 0, "(7:0,0,0)"},
        {MakeRule(2, 0, 0, 10, 20, 30), &base, 100, 0, 0, "(7:110,40,90)"},
        // A rule type that is neither 1 nor 2 gives no amounts.
        {MakeRule(3, 1, 10, 100, 0, 0), &base, 0, 0, 0, "(7:0,0,0)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shownRec(CalcAddiCostByRule(7, c.rule, *c.base, c.x, c.y, c.z)), c.expected)
            << c.rule.CostRuleType << " " << c.rule.BaseAmountTypeID;

    // Percents that sum to 0 fail as the platform's division does.
    EXPECT_EQ(errorOf([&] { CalcAddiCostByRule(7, MakeRule(1, 1, 10, 0, 0, 0), base, 0, 0, 0); }),
              QStringLiteral("Invalid floating point operation"));
    EXPECT_EQ(errorOf([&] { CalcAddiCostByRule(7, MakeRule(1, 1, 10, 5, -5, 0), base, 0, 0, 0); }),
              QStringLiteral("Floating point division by zero"));
}

TEST(PluginAddiCost, LowerPrioritiesAddToTheBaseOfHigherOnes)
{
    TKCE4AddiCostBaseAmounts base;
    base.LaborAmount = 1000;
    std::map<int32_t, TKCE4AddiCostRule> rules{{11, MakeRule(1, 1, 10, 100, 0, 0)}, {12, MakeRule(1, 1, 10, 100, 0, 0)},
                                               {13, MakeRule(1, 1, 10, 100, 0, 0)}};
    const auto ruleOf = [&rules](int32_t id, TKCE4AddiCostRule &rule) {
        auto it = rules.find(id);
        if (it == rules.end())
            return false;
        rule = it->second;
        return true;
    };
    const struct {
        TKCE4AddiCostRuleIDMatchArray matches;
        const char *expected;
    } cases[] = {
        {{{1, 1, 11, true}, {2, 2, 12, true}}, "(11:100,0,0)(12:110,0,0)"},
        // Sorted by priority first; equal priorities keep their order and do not include each other.
        {{{2, 2, 12, true}, {1, 1, 11, true}, {3, 2, 13, true}}, "(11:100,0,0)(12:110,0,0)(13:110,0,0)"},
        {{{1, 1, 11, true}, {2, 1, 12, true}}, "(11:100,0,0)(12:100,0,0)"},
        // No rule, or a rule the dictionary lacks, gives zeros and adds nothing above it.
        {{{1, 1, -1, true}, {2, 2, 12, true}}, "(-1:0,0,0)(12:100,0,0)"},
        {{{1, 1, 99, true}, {2, 2, 12, true}}, "(99:0,0,0)(12:100,0,0)"},
        {{}, ""},
    };
    for (const auto &c : cases) {
        TKCE4AddiCostRecArray recs;
        CalcAddiCostRecsFrom(c.matches, base, ruleOf, recs);
        std::string shown;
        for (const TKCE4AddiCostRec &rec : recs)
            shown += shownRec(rec);
        EXPECT_EQ(shown, c.expected);
    }
}

class PluginAddiCostModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = kce4test::newExpressionEngine();
        kce4::RegisterFunctions(engine.get(), KCE4Build::MultiRegion);
        model = openModel(engine.get(), "addicost.KTB");
    }
    void TearDown() override
    {
        model = TIntf<IKTBModel>();
        kce4::UnRegisterFunctions(engine.get());
    }

    TIntf<IKXPData> evalRaw(const char *table, int id, const char *expression) const
    {
        TIntf<IKTBRecord> record = recordOf(model.get(), table, id);
        return TIntf<IKXPData>::Adopt(record->evalExpr(QString::fromLatin1(expression)));
    }
    TIntf<IKXPData> eval(const char *table, int id, const char *expression) const
    {
        try {
            return evalRaw(table, id, expression);
        } catch (const KVNException &e) {
            ADD_FAILURE() << expression << ": " << e.message().toStdString();
            throw;
        }
    }

    TIntf<IKXPEngine> engine;
    TIntf<IKTBModel> model;
};

const char *const kMatch = "KCE4MatchAddiCostRule(NormItemType, NormItemID, PID, TradeID, SectionID, Abs(NormItemID))";
const char *const kCalc = "KCE4CalcAddiCost(NormItemID, MatchedAddiCostRuleIDs, Abs(NormItemID))";

TEST_F(PluginAddiCostModel, IneligibleItemsGiveNullAndOddPartsGiveZero)
{
    for (int id : {2, 3}) {
        EXPECT_TRUE(eval("FBFX:NormItem", id, kMatch)->isNull()) << id;
        EXPECT_TRUE(eval("FBFX:NormItem", id, kCalc)->isNull()) << id;
    }
    EXPECT_EQ(shownRecText(eval("FBFX:NormItem", 4, kCalc)->asString()),
              "(-1:0,0,0)(12:50,0,0)(-1:0,0,0)(14:275,275,0)");
    const struct {
        int row;
        const char *expression;
        double expected;
    } cases[] = {
        {1, "KCE4GetAddiCostByRuleID(RuleID, NormItemID, Abs(RuleID), 1)", 100},
        {1, "KCE4GetAddiCostByRuleID(RuleID, NormItemID, Abs(RuleID), 3)", 0},
        {1, "KCE4GetAddiCostByRuleID(RuleID, NormItemID, Abs(RuleID), 4)", 0},
        {2, "KCE4GetAddiCostByRuleID(RuleID, NormItemID, Abs(RuleID), 2)", 1350},
        {4, "KCE4GetAddiCostByRuleID(RuleID, NormItemID, Abs(RuleID), 1)", 0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(eval("AddiCostSum", c.row, c.expression)->asFloat(), c.expected) << c.expression;
}

TEST_F(PluginAddiCostModel, ZeroPercentRulesRaiseAndTitleCyclesAreRefused)
{
    TIntf<IKTBRecord> rule = recordOf(model.get(), "AddiCostRuleDict", 11);
    rule->setAsFloat(QStringLiteral("LaborPercent"), 0);
    // All three percents 0: each part is 0/0, the platform's invalid operation, named with the function.
    EXPECT_EQ(errorOf([&] { evalRaw("FBFX:NormItem", 1, kCalc); }),
              QStringLiteral("Function [KCE4CalcAddiCost] failed: Invalid floating point operation"));

    // A title cycle through the foreign key "PID" is refused by the model, so the title walk of a
    // match always ends; the walk's own guard covers references the model does not check.
    EXPECT_TRUE(errorOf([&] { recordOf(model.get(), "FBFX:NormItemTitle", 1)->setAsInteger(QStringLiteral("PID"), 2); })
                    .startsWith(QStringLiteral("Circular reference")));
    rule->setAsFloat(QStringLiteral("LaborPercent"), 100);
    TKCE4AddiCostRuleIDMatchArray matches;
    TKCE4AddiCostUtils::StrToRuleIDMatches(CostTextBytes(eval("FBFX:NormItem", 1, kMatch)->asString()), matches);
    ASSERT_EQ(matches.size(), 4u);
    EXPECT_EQ(matches[0].RuleID, 11);
}

TEST_F(PluginAddiCostModel, WrittenDetailsAreSortedSoEveryIDIsFound)
{
    // The leaf lists 2 before 1; its stored detail is sorted, so the binary search finds both.
    EXPECT_EQ(shown(eval("BidNode", 5, "KCE4BidCostDetail(Trim(CostList), CostList)")->asString()), "(1,15)(2,30)");
    EXPECT_DOUBLE_EQ(eval("BidNode", 5, "KCE4BidCostByID(2, CostDetail)")->asFloat(), 30);
    EXPECT_DOUBLE_EQ(eval("BidNode", 5, "KCE4BidCostByID(1, CostDetail)")->asFloat(), 15);
    EXPECT_DOUBLE_EQ(eval("BidNode", 5, "KCE4BidCostByID(4, CostDetail)")->asFloat(), 0);
}

TEST_F(PluginAddiCostModel, TradeSumsFollowThePricingModeOfTheProject)
{
    TIntf<IKTBTable> business = TIntf<IKTBTable>::Adopt(model->findTable(QStringLiteral("BusinessDB"), QStringLiteral("Option")));
    TIntf<IKTBRecord> esti = TIntf<IKTBRecord>::Adopt(business->records(0));
    TIntf<IKTBRecord> option = recordOf(model.get(), "Option", 1);
    const struct {
        int estiType;
        int grossRateCalcStyle;
        double sum;
    } cases[] = {{2, 1, 17}, {1, 2, 17}, {1, 1, 0}, {1, 0, 0}};
    for (const auto &c : cases) {
        esti->setAsInteger(QStringLiteral("EstiType"), c.estiType);
        option->setAsInteger(QStringLiteral("GrossRateCalcStyle"), c.grossRateCalcStyle);
        EXPECT_DOUBLE_EQ(eval("Totals", 1, "KCE4SumTradeAmount(TotalsID, 5, Abs(TotalsID))")->asFloat(), c.sum)
            << c.estiType << " " << c.grossRateCalcStyle;
    }
    // Each gross-rate type sums its own detail rows only.
    esti->setAsInteger(QStringLiteral("EstiType"), 2);
    EXPECT_DOUBLE_EQ(eval("Totals", 1, "KCE4SumTradeAmount(TotalsID, 6, Abs(TotalsID))")->asFloat(), 3);
    EXPECT_DOUBLE_EQ(eval("Totals", 1, "KCE4SumTradeAmountEx(TotalsID, 6, 1, Abs(TotalsID))")->asFloat(), 3);
    EXPECT_DOUBLE_EQ(eval("Totals", 1, "KCE4SumTradeAmount(TotalsID, 7, Abs(TotalsID))")->asFloat(), 0);
}

// The sum over all items read again after every kind of change of the items: the function's
// answer must be what a scan of the items in table order adds up at that moment.
TEST_F(PluginAddiCostModel, SumsOverAllItemsFollowEveryChangeOfTheItems)
{
    TIntf<IKTBTable> items = tableOf(model.get(), "FBFX:NormItem");
    TIntf<IKTBRecord> option = recordOf(model.get(), "Option", 1);
    const auto scanned = [&](int rule, int part) {
        double sum = 0;
        for (int i = 0, n = items->recordCount(); i < n; ++i) {
            TIntf<IKTBRecord> item = TIntf<IKTBRecord>::Adopt(items->records(i));
            const int type = item->asInteger(QStringLiteral("NormItemType"));
            if (!item->isNull(QStringLiteral("PID")) || type == 100 || type == 200)
                continue;
            TKCE4AddiCostRecArray recs;
            TKCE4AddiCostUtils::StrToAddiCostRecs(CostTextBytes(item->asString(QStringLiteral("AddiCost"))), recs);
            for (const TKCE4AddiCostRec &rec : recs)
                if (rec.RuleID == rule) {
                    sum += part == 1 ? rec.LaborAmount : part == 2 ? rec.MaterialAmount : rec.MachineAmount;
                    break;
                }
        }
        return sum;
    };
    // Rules 13 and 14 attach to all items; 11 and 12 attach to the item, which with NormAddiFee 1
    // also sums every item.
    TIntf<IKTBRecord> sumRow = recordOf(model.get(), "AddiCostSum", 1);
    const auto check = [&](const char *step) {
        int nonZero = 0;
        for (int fee : {0, 1}) {
            option->setAsInteger(QStringLiteral("NormAddiFee"), fee);
            for (int rule : fee == 0 ? std::vector<int>{13, 14} : std::vector<int>{11, 12})
                for (int part : {1, 2, 3}) {
                    sumRow->setAsInteger(QStringLiteral("RuleID"), rule);
                    const QString expression =
                        QStringLiteral("KCE4GetAddiCostByRuleID(RuleID, NormItemID, Abs(RuleID), %1)").arg(part);
                    const double sum = eval("AddiCostSum", 1, expression.toLatin1().constData())->asFloat();
                    EXPECT_EQ(sum, scanned(rule, part)) << step << ": rule " << rule << " part " << part;
                    nonZero += sum != 0 ? 1 : 0;
                }
        }
        option->setAsInteger(QStringLiteral("NormAddiFee"), 0);
        EXPECT_GT(nonZero, 0) << step;
    };
    check("as loaded");
    recordOf(model.get(), "FBFX:NormItem", 1)->setAsFloat(QStringLiteral("NormBudgetLaborAmount"), 4000);
    check("an amount changed");
    recordOf(model.get(), "FBFX:NormItem", 2)->setIsNull(QStringLiteral("PID"), true);
    check("a child became a top item");
    recordOf(model.get(), "FBFX:NormItem", 4)->setAsInteger(QStringLiteral("NormItemType"), 200);
    check("a type became ineligible");
    TIntf<IKTBRecord> added = TIntf<IKTBRecord>::Adopt(items->newRecord());
    added->setAsInteger(QStringLiteral("NormItemType"), 1);
    added->setAsInteger(QStringLiteral("NormItemTitleID"), 2);
    added->setAsFloat(QStringLiteral("NormBudgetLaborAmount"), 700);
    added->setAsFloat(QStringLiteral("NormBudgetMaterialAmount"), 30);
    items->append(added.get());
    check("an item appended");
    items->move(items->recordCount() - 1, 0);
    check("an item moved");
    items->remove(added.get());
    check("an item removed");
}

// The rules items take from their titles, matched again after every kind of change of the titles
// and their cost records: each answer must be what a freshly registered function (which has read
// nothing before) gives at that moment.
TEST_F(PluginAddiCostModel, TitleRulesFollowEveryChangeOfTheTitlesAndTheirCosts)
{
    const auto matchAll = [&] {
        std::vector<std::string> texts;
        for (int id = 1; id <= 5; ++id) {
            TKCE4AddiCostRuleIDMatchArray matches;
            TKCE4AddiCostUtils::StrToRuleIDMatches(CostTextBytes(eval("FBFX:NormItem", id, kMatch)->asString()), matches);
            std::string text;
            for (const TKCE4AddiCostRuleIDMatch &m : matches)
                text += std::to_string(m.AddiCostID) + ":" + std::to_string(m.RuleID) + " ";
            texts.push_back(text);
        }
        return texts;
    };
    TIntf<IKTBTable> titleCosts = tableOf(model.get(), "FBFX:NormItemTitleAddiCost");
    std::vector<std::string> before = matchAll();
    int changedAnswers = 0;
    const auto check = [&](const char *step) {
        const std::vector<std::string> warm = matchAll();
        kce4::UnRegisterFunctions(engine.get());
        kce4::RegisterFunctions(engine.get(), KCE4Build::MultiRegion);
        EXPECT_EQ(warm, matchAll()) << step;
        changedAnswers += warm != before ? 1 : 0;
        before = warm;
    };
    recordOf(model.get(), "FBFX:NormItemTitleAddiCost", 2)->setAsInteger(QStringLiteral("AddiCostRuleID"), 15);
    check("a title cost's rule changed");
    recordOf(model.get(), "FBFX:NormItemTitleAddiCost", 3)->setIsNull(QStringLiteral("AddiCostRuleID"), true);
    check("a title cost's rule cleared");
    TIntf<IKTBRecord> added = TIntf<IKTBRecord>::Adopt(titleCosts->newRecord());
    added->setAsInteger(QStringLiteral("NormItemTitleID"), 2);
    added->setAsInteger(QStringLiteral("AddiCostID"), 2);
    added->setAsInteger(QStringLiteral("AddiCostRuleID"), 11);
    titleCosts->append(added.get());
    check("a title cost appended");
    titleCosts->move(titleCosts->recordCount() - 1, 0);
    check("a title cost moved");
    recordOf(model.get(), "FBFX:NormItemTitle", 2)->setIsNull(QStringLiteral("PID"), true);
    check("a title left its parent");
    for (int id = 1; id <= 5; ++id)
        recordOf(model.get(), "FBFX:NormItem", id)->setAsInteger(QStringLiteral("NormItemTitleID"), id % 2 + 1);
    check("items moved to other titles");
    titleCosts->remove(added.get());
    check("a title cost removed");
    EXPECT_GE(changedAnswers, 4);
}

QStringList g_provisionalWarnings;

void CollectProvisionalWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("kce4.provisional"))
        g_provisionalWarnings << message;
}

TEST_F(PluginAddiCostModel, ProvisionalAmountsSumOneCodeAndUnreadableLinesGiveAnEmptyLoggedText)
{
    const struct {
        const char *expression;
        double expected;
    } cases[] = {
        {"KCE4ResourceAmount(NormItemID, 800, ProvisionalQuantity)", 14},
        {"KCE4ResourceAmount(NormItemID, 801, ProvisionalQuantity)", 0},
        {"KCE4ResourceAmount(NormItemID, 800, '800,7;1|800,99;5|x,7;1|800,11;0.5|')", 5},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(eval("FBFX:NormItem", 1, c.expression)->asFloat(), c.expected) << c.expression;

    // A line whose resource is gone cannot be read: the text is empty, and the failure is logged.
    recordOf(model.get(), "FBFX:LMMDetail", 1)->setIsNull(QStringLiteral("ResID"), true);
    g_provisionalWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CollectProvisionalWarnings);
    const QString text = eval("FBFX:NormItem", 1, "KCE4NormLMMQuantityArray(NormItemID)")->asString();
    qInstallMessageHandler(previous);
    EXPECT_EQ(text, QString());
    ASSERT_EQ(g_provisionalWarnings.size(), 1);
    EXPECT_TRUE(g_provisionalWarnings[0].contains(QStringLiteral("line 1 of FBFX:LMMDetail has no resource")))
        << g_provisionalWarnings[0].toStdString();
}

// The quantities of one provisional resource over a norm item and its children add as figures:
// 0.1 and 0.2 make 0.3, not the double sum 0.30000000000000004 that the text would write whole.
TEST_F(PluginAddiCostModel, ProvisionalQuantitiesOfOneResourceAddAsFigures)
{
    const struct {
        double first, second;
        const char *text;
    } cases[] = {
        {0.1, 0.2, "800,7;0.3|"},
        {2.675, 1.005, "800,7;3.68|"},
        {12345678.91, 0.07, "800,7;12345678.98|"},
    };
    for (const auto &c : cases) {
        recordOf(model.get(), "FBFX:LMMDetail", 1)->setAsFloat(QStringLiteral("Quantity"), c.first);
        recordOf(model.get(), "FBFX:LMMDetail", 2)->setAsFloat(QStringLiteral("Quantity"), c.second);
        EXPECT_EQ(eval("FBFX:NormItem", 1, "KCE4NormLMMQuantityArray(NormItemID)")->asString().toStdString(), c.text)
            << c.first << " + " << c.second;
    }
}

// One rule of a figure for the provisional quantities: a computed quantity is the figure it holds,
// alone and added to another as the key-value merges add, so 1.1 x 3 is written 3.3 and 1.1 x 3
// with 0.1 is 3.4 (not 3.3000000000000003 and 3.4000000000000004); a sum past 15 digits that holds
// no 15-digit figure is written in all its digits, as before.
class OneRuleOfAFigureInProvisionalQuantities : public PluginAddiCostModel {};

TEST_F(OneRuleOfAFigureInProvisionalQuantities, ComputedQuantitiesAreWrittenAsTheirFigures)
{
    const struct {
        double first, second;
        const char *text;
    } cases[] = {
        {1.1 * 3, 0, "800,7;3.3|"},
        {0, 1.1 * 3, "800,7;3.3|"},
        {1.1 * 3, 0.1, "800,7;3.4|"},
        {0.1 * 3, 0.7 * 3, "800,7;2.4|"},
        {54321098765432.1, 0.07, "800,7;54321098765432.17|"},
        // Past the digits a double's shortest text needs: the value is the double nearest the sum.
        {444444444224.444224, 0.03, "444444444224.474224"},
    };
    for (const auto &c : cases) {
        recordOf(model.get(), "FBFX:LMMDetail", 1)->setAsFloat(QStringLiteral("Quantity"), c.first);
        recordOf(model.get(), "FBFX:LMMDetail", 2)->setAsFloat(QStringLiteral("Quantity"), c.second);
        const QString text = eval("FBFX:NormItem", 1, "KCE4NormLMMQuantityArray(NormItemID)")->asString();
        if (c.text[0] == '8') {
            EXPECT_EQ(text.toStdString(), c.text) << c.first << " + " << c.second;
            continue;
        }
        EXPECT_TRUE(text.startsWith(QStringLiteral("800,7;"))) << text.toStdString();
        EXPECT_EQ(text.mid(6).chopped(1).toDouble(), std::strtod(c.text, nullptr)) << text.toStdString();
    }
}

} // namespace kce4addicost_test

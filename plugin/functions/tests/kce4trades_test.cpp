// The trade-specific functions as expressions call them: registered with a real engine through
// the plug-in's table and evaluated on a small table.
#include "framework/kce4registration.h"
#include "framework/tests/kce4testengine.h"
#include "functions/kce4foreigntradefunctions.h"
#include "model/kce4modelutils.h"
#include "functions/kce4petrochemicalfunctions.h"
#include "functions/kce4railwayfunctions.h"
#include "kbyhand.h"
#include "kce4normtestmodel.h"
#include "kvnexception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kce4trades_test {

using namespace kce4test;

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

class PluginTrades : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = newExpressionEngine();
        kce4::RegisterFunctions(engine.get(), KCE4Build::MultiRegion);
        sheet.reset(new Sheet(engine.get()));
    }
    void TearDown() override
    {
        sheet.reset();
        kce4::UnRegisterFunctions(engine.get());
    }
    double number(const char *expression) const { return sheet->eval(QString::fromUtf8(expression))->asFloat(); }
    QString text(const char *expression) const { return sheet->eval(QString::fromUtf8(expression))->asString(); }

    TIntf<IKXPEngine> engine;
    std::unique_ptr<Sheet> sheet;
};

TEST_F(PluginTrades, TradeTermsAddAndRemoveTheChargesBetweenThem)
{
    const struct {
        const char *expression;
        double expected;
    } cases[] = {
        {"CalcInterTradeRate('CIF', 100, 'EXW', 10, 20, 1)", 133.32},
        {"CalcInterTradeRate('exw', 133.32, 'CIF', 10, 20, 1)", 100},
        {"CalcInterTradeRate('CFR', 100, 'FOB', 10, 20, 1)", 120},
        {"CalcInterTradeRate('FOB', 50, 'fob', 10, 20, 1)", 50},
        {"CalcInterTradeRate('DDP', 50, 'FOB', 10, 20, 1)", 0},
        {"CalcInterTradeRate('CIF', 0, 'EXW', 10, 20, 1)", 0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(number(c.expression), c.expected, 1e-9) << c.expression;
    // A text argument where a number belongs is no call of the function.
    EXPECT_FALSE(errorOf([&] { number("CalcInterTradeRate('CIF', 'x', 'EXW', 10, 20, 1)"); }).isEmpty());
}

TEST_F(PluginTrades, NumbersAreWrittenInFrenchWords)
{
    const struct {
        qint64 n;
        const char *words;
    } cases[] = {
        {0, "zéro"},
        {21, "vingt et un"},
        {22, "vingt-deux"},
        {70, "Soixante-dix"},
        {71, "Soixante et onze"},
        {77, "Soixante-dix-sept"},
        {80, "Quatre-vingts"},
        {99, "Quatre-vingt-dix-neuf"},
        {100, "cent"},
        {200, "deux cents"},
        {201, "deux cent un"},
        {1000, "mille"},
        {2001, "deux mille un"},
        {2000000, "deux millions"},
        {1000000001, "un milliard un"},
        {-21, "moins vingt et un"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KCE4FrenchWords(c.n), QString::fromUtf8(c.words)) << c.n;
    EXPECT_EQ(KCE4FrenchWords(2147483647),
              QString::fromUtf8("deux milliards cent quarante-sept millions quatre cent Quatre-vingt-trois mille "
                                "six cent quarante-sept"));
}

TEST_F(PluginTrades, AmountsCarryTheirUnitAndSubUnitNames)
{
    const struct {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"TransNumToFrance(12.5, 'euro', 'euros', 'centime', 'centimes')", "douze euros cinquante centimes"},
        {"TransNumToFrance(1, 'euro', 'euros', 'centime', 'centimes')", "un euro"},
        {"TransNumToFrance(3.01, '', ' ', 'centime', 'centimes')", "trois , un centime"},
        {"TransNumToFrance(2.999, 'euro', 'euros', 'centime', 'centimes')", "trois euros"},
        // Negative amounts: "moins" and the words of the magnitude, named as the magnitude is.
        {"TransNumToFrance(-12.5, 'euro', 'euros', 'centime', 'centimes')", "moins douze euros cinquante centimes"},
        {"TransNumToFrance(-0.5, 'euro', 'euros', 'centime', 'centimes')", "moins zéro euro cinquante centimes"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(c.expression), QString::fromUtf8(c.expected)) << c.expression;
    // A whole part beyond 32 bits keeps the conversion error.
    EXPECT_EQ(errorOf([&] { text("TransNumToFrance(2147483648.5, 'euro', 'euros', 'centime', 'centimes')"); })
                  .toStdString(),
              "Invalid integer [2147483648]");
    EXPECT_EQ(text("TransNumToFrance(2147483647, 'euro', 'euros', 'centime', 'centimes')").right(6),
              QStringLiteral(" euros"));
}

TEST_F(PluginTrades, CycleCalcIteratesToTheFixedPointByTheSignedStep)
{
    const struct {
        const char *expression;
        double expected;
    } cases[] = {
        {"KCE4CycleCalc(100, 0.1, 1000, 0.001)", 100 * 0.1 / 0.9},
        {"KCE4CycleCalc(100, 0.1, 0, 0.001)", 0},
        {"KCE4CycleCalc(100, 0.1, -3, 0.001)", 0},
        {"KCE4CycleCalc(100, 0, 1000, 0.001)", 0},
        {"KCE4CycleCalc(100, -0.5, 1000, 0)", 0},
        // Two steps only: 10, then 11.
        {"KCE4CycleCalc(100, 0.1, 2, 0.001)", 11},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(number(c.expression), c.expected, 1e-3) << c.expression;
    // By hand: x takes 10, 11, 11.1, 11.11, 11.111 (each increment at least 0.001); the next,
    // 0.0001, is below the tolerance, so the iteration stops at 11.111 itself.
    EXPECT_EQ(kbyhand::digitsOf(number("KCE4CycleCalc(100, 0.1, 1000, 0.001)")), QStringLiteral("11.111"));
    EXPECT_EQ(kbyhand::digitsOf(number("KCE4CycleCalc(100, 0.1, 4, 0.001)")), QStringLiteral("11.11"));
}

// The railway model: titles 01 > 0101 > 010101, and 02.
class PluginTradesModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = newExpressionEngine();
        kce4::RegisterFunctions(engine.get(), KCE4Build::MultiRegion);
        model = kce4normtest::openModel(engine.get(), "trades.KTB");
        ASSERT_TRUE(model);
    }
    void TearDown() override
    {
        model = TIntf<IKTBModel>();
        kce4::UnRegisterFunctions(engine.get());
    }
    TIntf<IKXPData> eval(const char *table, int id, const QString &expression) const
    {
        TIntf<IKTBRecord> record = kce4normtest::recordOf(model.get(), table, id);
        EXPECT_TRUE(record) << table << " " << id;
        return TIntf<IKXPData>::Adopt(record->evalExpr(expression));
    }

    TIntf<IKXPEngine> engine;
    TIntf<IKTBModel> model;
};

TEST_F(PluginTradesModel, IsTitleAncestorHoldsForSelfAndParentsOnly)
{
    const struct {
        int title;
        int id;
        bool expected;
    } cases[] = {
        {3, 3, true}, {3, 2, true}, {3, 1, true}, {1, 3, false}, {3, 4, false}, {4, 1, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval("FBFX:NormItemTitle", c.title, QStringLiteral("KCE4IsTitleAncestor(%1, NormItemTitleID)").arg(c.id))
                      ->asBoolean(),
                  c.expected)
            << c.title << " " << c.id;
}

// The title ID comes as a script variable and the record as a record variable, as a query
// script supplies them.
TEST_F(PluginTradesModel, TitleLevelIsThatOfTheNearestTitleUpwardsWithTheDescription)
{
    const struct {
        int title;
        const char *description;
        int expected;
    } cases[] = {
        {3, "rock", 2}, {3, "Cuttings", 1}, {3, "Earthworks", 0}, {3, "Track", -1}, {2, "Rock", -1},
        {4, "Track", 0}, {99, "Track", -1},
    };
    for (const auto &c : cases) {
        const QString script =
            QStringLiteral("Declare @t : edtInteger; Declare @r : edtRecord; Declare @v : edtInteger; @t = %1; "
                           "for @r in (create view from FBFX:NormItemTitle where NormItemTitleID = 4) do "
                           "(@v = KCE4GetNormItemTitleLevel(@t, '%2', @r)); "
                           "select @v As L from FBFX:NormItemTitle where NormItemTitleID = 1")
                .arg(c.title)
                .arg(QString::fromLatin1(c.description));
        QString error;
        QString level;
        error = errorOf([&] {
            TIntf<IKTBTable> answer = TIntf<IKTBTable>::Adopt(model->executeSQL(script, false));
            TIntf<IKTBRecord> row = answer ? FirstRecord(answer.get()) : TIntf<IKTBRecord>();
            level = row ? row->asString(QStringLiteral("L")) : QStringLiteral("no row");
        });
        EXPECT_EQ(error.toStdString(), "") << c.title << " " << c.description;
        EXPECT_EQ(level.toStdString(), std::to_string(c.expected)) << c.title << " " << c.description;
    }
}

// The engine's query script of a user's file, with line comments and statements over several
// lines, saved with CR LF, LF or CR: a comment ends with its line and a line break ends a word,
// so the script runs the plug-in's function alike and finds the same level.
class KqyLineEndingsInEngineScripts : public PluginTradesModel {};

TEST_F(KqyLineEndingsInEngineScripts, AScriptRunsAlikeWithEveryLineEnd)
{
    const QString script = QStringLiteral(
        "Declare @t : edtInteger; // the title\r\n"
        "Declare @r : edtRecord;\r\n"
        "Declare @v : edtInteger;\r\n"
        "@t = 3; // a cutting\r\n"
        "// the record of title 4\r\n"
        "for @r in (create view from FBFX:NormItemTitle\r\n"
        "  where NormItemTitleID = 4) do\r\n"
        "(@v = KCE4GetNormItemTitleLevel(@t, 'rock', @r)); // rock lies two levels up\r\n"
        "select @v As L from FBFX:NormItemTitle\r\n"
        "where NormItemTitleID = 1");
    for (const char *end : {"\r\n", "\n", "\r"}) {
        const QString text = QString(script).replace(QLatin1String("\r\n"), QLatin1String(end));
        QString level;
        const QString error = errorOf([&] {
            TIntf<IKTBTable> answer = TIntf<IKTBTable>::Adopt(model->executeSQL(text, false));
            TIntf<IKTBRecord> row = answer ? FirstRecord(answer.get()) : TIntf<IKTBRecord>();
            level = row ? row->asString(QStringLiteral("L")) : QStringLiteral("no row");
        });
        EXPECT_EQ(error.toStdString(), "") << QByteArray(end).toHex().constData();
        EXPECT_EQ(level.toStdString(), "2") << QByteArray(end).toHex().constData();
    }
}

// A parent chain that closes on itself (1 and 2 each other's parent): a running model refuses it
// at its foreign key, a loading one holds it, and there the walk upwards ends at the first title
// met twice.
TEST_F(PluginTradesModel, TitleWalksEndOnATwoTitleCycle)
{
    TIntf<IKTBRecord> top = kce4normtest::recordOf(model.get(), "FBFX:NormItemTitle", 1);
    model->setMode(mLoading);
    top->setAsInteger(QStringLiteral("PID"), 2);
    const struct {
        int title;
        int id;
        bool expected;
    } cases[] = {{3, 4, false}, {3, 1, true}, {1, 3, false}, {2, 2, true}};
    for (const auto &c : cases) {
        const QString expression = QStringLiteral("KCE4IsTitleAncestor(%1, NormItemTitleID)").arg(c.id);
        bool found = !c.expected;
        EXPECT_EQ(errorOf([&] { found = eval("FBFX:NormItemTitle", c.title, expression)->asBoolean(); }).toStdString(), "")
            << c.title << " " << c.id;
        EXPECT_EQ(found, c.expected) << c.title << " " << c.id;
    }
    top->setIsNull(QStringLiteral("PID"), true);
    model->setMode(mOperating);
}

TEST_F(PluginTradesModel, TitleCodeListKeepsTheTopMostTitlesInListOrder)
{
    const struct {
        const char *codes;
        const char *expected;
    } cases[] = {
        {"01,0101", "01"},
        {"0101,01", "01"},
        {"010101, 02, 0101", "02,0101"},
        {"\"02\",nothing,01", "02,01"},
        {"02,02", "02"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval("FBFX:NormItemTitle", 1,
                       QStringLiteral("KPV4TitleCodeList(NormItemTitleID, '%1')").arg(QString::fromLatin1(c.codes)))
                      ->asString(),
                  QString::fromLatin1(c.expected))
            << c.codes;
}

TEST_F(PluginTradesModel, BidCostByIDOverAListSumsOneIDAndTheSingleTextFormStaysApart)
{
    const struct {
        const char *expression;
        double expected;
    } cases[] = {
        {"KCE4BidCostByID(2, Cost.Detail[])", 10 + 20 + 30},
        {"KCE4BidCostByID(7, Cost.Detail[])", 1},
        {"KCE4BidCostByID(8, Cost.Detail[])", 0},
        {"KCE4BidCostByID(2, Cost.Detail[(CostID > 5)])", 0},
        // One text: the region-independent function.
        {"KCE4BidCostByID(2, Detail)", 10},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(eval("Cost", 1, QString::fromLatin1(c.expression))->asFloat(), c.expected) << c.expression;
}

TEST_F(PluginTradesModel, TrafficRatesEvaluateTheVehicleFormulaOnNumericParameterValuesOnly)
{
    const struct {
        int resource;
        double expected;
    } cases[] = {
        {1, 3 * 4 + 0.5}, // names replaced, the rest of the formula read on the resource
        {2, 0},           // two names, one value
        {3, 0},           // a category by percentage
        {4, 0},           // a function call as a value is not put into the formula
        {5, -5},
        {6, 0}, // no vehicle
        {7, 20},
        {8, 0}, // a field name as a value
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(eval("Resource", c.resource, QStringLiteral("KPV4CalcTrafficRate(ResourceID, '')"))->asFloat(),
                         c.expected)
            << c.resource;
}

// Lines of cost types 1, 2, 3, 6, 7 and 13 under one norm item of quantity 2.
TEST(PluginTradesNormModel, MetroTotalsPetrochemicalStylesAndPowerAndRailwayUsageItems)
{
    TIntf<IKXPEngine> engine = newExpressionEngine();
    kce4::RegisterFunctions(engine.get(), KCE4Build::MultiRegion);
    {
        TIntf<IKTBModel> model;
        const QString error = errorOf([&] { model = kce4normtest::openModel(engine.get(), "metro.KTB"); });
        ASSERT_EQ(error.toStdString(), "");
        TIntf<IKTBRecord> item = kce4normtest::recordOf(model.get(), "FBFX:NormItem", 1);
        ASSERT_TRUE(item);
        const auto code = [&](const char *field, int32_t id) {
            TCostItemArr items;
            TKCE4CostItemArrayUtils::StrToCostItems(CostTextBytes(item->asString(QString::fromLatin1(field))), items);
            const int at = TKCE4CostItemArrayUtils::IndexOfCostItem(items, id);
            return at < 0 ? -1.0 : items[size_t(at)].Value;
        };
        EXPECT_DOUBLE_EQ(code("NormRateArray", 100), 10 + 5 + 20 + 4 + 9);
        EXPECT_DOUBLE_EQ(code("NormRateArray", 200), 12 + 6 + 25 + 5 + 11);
        EXPECT_DOUBLE_EQ(code("BaseRate", 100), 10 + 5 + 20 + 7);
        // No line is locked: the total price is the base's, over the stored metro unit price.
        EXPECT_DOUBLE_EQ(code("MetroAmount", 100), 2 * 48);
        EXPECT_DOUBLE_EQ(code("MetroAmount", 100), code("BaseAmount", 100));
        EXPECT_DOUBLE_EQ(code("MetroAmount", 200), code("BaseAmount", 200));

        // The petrochemical total price takes the codes its calculation style names from the unit
        // price times the converted quantity 3; codes the unit price lacks become 0.
        const auto sysh = [&](int style, int32_t id) {
            item->setAsInteger(QStringLiteral("CalcStyle"), style);
            TIntf<IKXPData> value =
                TIntf<IKXPData>::Adopt(item->evalExpr(QStringLiteral("KCE4NormAmountArrayForSYSH(NormItemID)")));
            TCostItemArr items;
            TKCE4CostItemArrayUtils::StrToCostItems(CostTextBytes(value->asString()), items);
            const int at = TKCE4CostItemArrayUtils::IndexOfCostItem(items, id);
            return at < 0 ? 0.0 : items[size_t(at)].Value; // zero figures are not written
        };
        const struct {
            int style;
            int32_t code;
            double expected;
        } cases[] = {
            {0, 100, 96}, {0, 101, 20}, {2, 100, 96}, {2, 101, 20}, {2, 105, 0}, {2, 205, 0},
            {4, 100, 144}, {4, 101, 30}, {4, 203, 75}, {4, 106, 8}, {1, 103, 60}, {3, 103, 40},
        };
        for (const auto &c : cases)
            EXPECT_DOUBLE_EQ(sysh(c.style, c.code), c.expected) << c.style << " " << c.code;

        // Electric-power usage amounts: an owner-supplied equipment line of cost type 4 (rate 100,
        // quantity 10, weight 2) gets every item, storage on the base plus the transport items; a
        // cost-type-5 line of weight 0 gets its transport pair and no weight item.
        const auto power = [&](int line) {
            return kce4normtest::shown(kce4normtest::recordOf(model.get(), "FBFX:LMMDetail", line)
                                           ->asString(QStringLiteral("PowerUsage")));
        };
        const std::string equipment = power(8);
        EXPECT_NE(equipment.find("(10001,20)(10004,50)(10005,50)(10008,10)(10009,10)(10010,20)(10011,20)"
                                 "(10012,31.5)(10013,31.5)"),
                  std::string::npos)
            << equipment;
        const std::string other = power(9);
        EXPECT_EQ(other.find("(10001,"), std::string::npos) << other;
        EXPECT_NE(other.find("(10006,4)(10007,4)"), std::string::npos) << other;
        EXPECT_EQ(other.find("(10008,"), std::string::npos) << other;

        // Railway usage amounts: transport by weight (category 1) or by percentage (category 2),
        // the weight item always, main materials and coded labour from codes 100 and 200.
        const auto railway = [&](int line, int32_t id) {
            TCostItemArr items;
            TKCE4CostItemArrayUtils::StrToCostItems(
                CostTextBytes(kce4normtest::recordOf(model.get(), "FBFX:LMMDetail", line)
                                  ->asString(QStringLiteral("RailwayUsage"))),
                items);
            for (const TCostItem &item : items)
                if (item.ID == id)
                    return item.Value;
            return -1.0;
        };
        EXPECT_DOUBLE_EQ(railway(8, 10001), 1 * 0.5 * 2);
        EXPECT_DOUBLE_EQ(railway(8, 10002), 2);
        EXPECT_DOUBLE_EQ(railway(8, 10003), -1);
        EXPECT_DOUBLE_EQ(railway(9, 10005), 10 * 1 * 10 / 100.0);
        EXPECT_DOUBLE_EQ(railway(9, 10001), -1);
        EXPECT_DOUBLE_EQ(railway(9, 10002), 0);
        EXPECT_DOUBLE_EQ(railway(9, 10003), railway(9, 100));
        EXPECT_DOUBLE_EQ(railway(10, 10004), railway(10, 200));
        EXPECT_GT(railway(10, 200), 0);
        EXPECT_DOUBLE_EQ(railway(10, 10001), -1);
    }
    kce4::UnRegisterFunctions(engine.get());
}

// Norm item 2: line 8 weighs 1.2346 (transport by weight, 0.5 a unit, 2 per weight over the
// quantity 10), line 9 weighs 0.5 (transport by percentage), line 10 nothing; rate precision 2.
TEST(PluginTradesRailwayNorm, UnitAndTotalPricesCarryTransportAndAThreeDecimalWeight)
{
    TIntf<IKXPEngine> engine = newExpressionEngine();
    kce4::RegisterFunctions(engine.get(), KCE4Build::MultiRegion);
    {
        TIntf<IKTBModel> model;
        ASSERT_EQ(errorOf([&] { model = kce4normtest::openModel(engine.get(), "railwaynorm.KTB"); }).toStdString(), "");
        TIntf<IKTBRecord> item = kce4normtest::recordOf(model.get(), "FBFX:NormItem", 2);
        ASSERT_TRUE(item);
        std::string rate;
        std::string amount;
        ASSERT_EQ(errorOf([&] {
                      rate = kce4normtest::shown(item->asString(QStringLiteral("NormRateArray")));
                      amount = kce4normtest::shown(item->asString(QStringLiteral("RailAmount")));
                  }).toStdString(),
                  "");
        const struct {
            const std::string &text;
            const char *item;
        } cases[] = {
            // Lines' weights 1.235 + 0.5 + 0, kept to 3 decimals; transport round(0.617, 2).
            {rate, "(10001,0.62)"},
            {rate, "(10002,1.735)"},
            {rate, "(10005,1)"},
            // The total walks the lines again: weight 12.346 + 2; transport only of line 8, whose
            // category is by weight: 12.346 * 2; the line without category adds none.
            {amount, "(10001,24.69)"},
            {amount, "(10002,14.346)"},
        };
        for (const auto &c : cases)
            EXPECT_NE(c.text.find(c.item), std::string::npos) << c.item << " in " << c.text;
    }
    kce4::UnRegisterFunctions(engine.get());
}

// Template T1 gives (1,10)(2,15) for every row; the rows differ in estimate and fee style.
TEST(PluginTradesRailwayGrossRate, FeeStylesAppendIDOneAndOwnAmountsReplaceTheTemplate)
{
    TIntf<IKXPEngine> engine = newExpressionEngine();
    kce4::RegisterFunctions(engine.get(), KCE4Build::MultiRegion);
    {
        TIntf<IKTBModel> model;
        ASSERT_EQ(errorOf([&] { model = kce4normtest::openModel(engine.get(), "railwaygross.KTB"); }).toStdString(), "");
        const struct {
            int row;
            const char *expected;
        } cases[] = {
            {1, "(1,10)(2,15)(100002,10)"},
            {2, "(1,61.73)(100001,61.73)"}, // 123.456 at 50 %, to the gross-amount precision
            {3, "(1,7)"},
            {4, "(1,10)(2,15)"},
        };
        for (const auto &c : cases)
            EXPECT_EQ(kce4normtest::shown(kce4normtest::recordOf(model.get(), "BQItem", c.row)->asString(
                          QStringLiteral("Railway"))),
                      c.expected)
                << c.row;
    }
    kce4::UnRegisterFunctions(engine.get());
}

// Titles over the section summary template T1; title 1 has a coded norm item, title 2 none,
// title 3 names no section summary.
TEST(PluginTradesPower, TitleGrossAmountsNeedCodedItemsAndASectionEstimate)
{
    TIntf<IKXPEngine> engine = newExpressionEngine();
    kce4::RegisterFunctions(engine.get(), KCE4Build::MultiRegion);
    {
        TIntf<IKTBModel> model;
        ASSERT_EQ(errorOf([&] { model = kce4normtest::openModel(engine.get(), "power.KTB"); }).toStdString(), "");
        const auto detail = [&](int title) {
            TIntf<IKXPData> value = TIntf<IKXPData>::Adopt(kce4normtest::recordOf(model.get(), "FBFX:NormItemTitle", title)
                                                               ->evalExpr(QStringLiteral(
                                                                   "KCE4GrossAmountDetail(TemplateName, NormItemTitleID)")));
            return kce4normtest::shown(value->asString());
        };
        EXPECT_EQ(detail(1), "(1,10)(2,15)");
        EXPECT_EQ(detail(2), "");
        EXPECT_EQ(detail(3), "");
        // A project not estimated by sections: the assertion for a title with coded items only.
        kce4normtest::recordOf(model.get(), "Option", 1)->setAsInteger(QStringLiteral("EstiType"), 1);
        const QString error = errorOf([&] { detail(1); });
        EXPECT_TRUE(error.contains(QStringLiteral("Assertion failure")) && error.contains(QStringLiteral("135")))
            << error.toStdString();
        EXPECT_EQ(detail(2), "");
    }
    kce4::UnRegisterFunctions(engine.get());
}

// Items 1 and 2 of the metro norm database, 3 and 4 of another; 2 and 4 differ from 1 and 3 only
// in their resource's price.
TEST(PluginTradesMetroHash, TheMetroDatabaseHashesPriceChangedCopiesAlike)
{
    TIntf<IKXPEngine> engine = newExpressionEngine();
    kce4::RegisterFunctions(engine.get(), KCE4Build::MultiRegion);
    {
        TIntf<IKTBModel> model;
        ASSERT_EQ(errorOf([&] { model = kce4normtest::openModel(engine.get(), "metrohash.KTB"); }).toStdString(), "");
        const auto hash = [&](int id) {
            return kce4normtest::recordOf(model.get(), "FBFX:NormItem", id)->asString(QStringLiteral("MetroHash"));
        };
        ASSERT_FALSE(hash(1).isEmpty());
        EXPECT_EQ(hash(1), hash(2));
        EXPECT_NE(hash(3), hash(4));
        EXPECT_NE(hash(1), hash(3));
    }
    kce4::UnRegisterFunctions(engine.get());
}

} // namespace kce4trades_test

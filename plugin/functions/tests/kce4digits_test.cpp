// Digit counts outside what a rounding or a format can use, as an expression or a model may hand
// them over: each function gives a defined figure, worked out by hand below, never NaN or a read
// past its text.
#include "framework/kce4registration.h"
#include "framework/tests/kce4testengine.h"
#include "functions/kce4miscfunctions.h"
#include "model/kce4modelutils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kce4digits_test {

using namespace kce4test;

const int kDigits[] = {-20, -1, 0, 15, 16, 300, 400};

class PluginDigitsOutOfRange : public ::testing::Test {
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

    TIntf<IKXPData> eval(const QString &expression) const { return sheet->eval(expression); }

    TIntf<IKXPEngine> engine;
    std::unique_ptr<Sheet> sheet;
};

// A count below 0 rounds to whole numbers; any count of 15 or more keeps every decimal the
// figures have (2.675 has three).
using PluginFormatRounding = PluginDigitsOutOfRange;

TEST_F(PluginDigitsOutOfRange, RoundingKeepsWholeNumbersBelowZeroAndAllDecimalsAbove)
{
    const struct {
        int digits;
        double rounded;  // 2.675 by hand: below 0 as 0 digits, half away from zero
        double doubled;  // 3.335 * 2 = 6.67
    } cases[] = {
        {-20, 3, 7}, {-1, 3, 7}, {0, 3, 7}, {15, 2.675, 6.67}, {16, 2.675, 6.67}, {300, 2.675, 6.67}, {400, 2.675, 6.67},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(RoundValue(c.digits, 1e-12, 2.675), c.rounded) << c.digits;
        EXPECT_EQ(RoundValue(c.digits, 1e-12, -2.675), -c.rounded) << c.digits;
        const QString array = eval(QStringLiteral("KCE4MultiKeyValueArray(KCE4KeyValueArray(7, 3.335), 2.0, %1)")
                                       .arg(c.digits))->asString();
        TCostItemArr items;
        TKCE4CostItemArrayUtils::StrToCostItems(CostTextBytes(array), items);
        ASSERT_EQ(items.size(), 1u) << c.digits;
        EXPECT_EQ(items[0].ID, 7);
        EXPECT_EQ(items[0].Value, c.doubled) << c.digits;
        const TIntf<IKXPData> two = eval(QStringLiteral("KCE4Multi2dKeyValueArray('A,1;3.335|', 2.0, %1)").arg(c.digits));
        EXPECT_EQ(two->asString(), QStringLiteral("A,1;%1|").arg(c.doubled)) << c.digits;
    }
    // Very small figures keep their decimals too (not cut at a fixed 18).
    EXPECT_EQ(RoundValue(300, 1e-12, 1.25e-20), 1.25e-20);
    EXPECT_EQ(RoundValue(20, 1e-12, 1.25e-20), 1e-20);
}

TEST_F(PluginDigitsOutOfRange, FormattingAndFRoundGiveDefinedTexts)
{
    const auto decimals = [](int count) { return QStringLiteral("1.5") + QString(count - 1, QLatin1Char('0')); };
    const struct {
        int digits;
        QString formatted; // KCE4FormatFloat(digits, 1.5)
        double fround;     // KCE4FRound(2.675, digits); null below 0
    } cases[] = {
        {-20, QStringLiteral("1.5"), -1}, {-1, QStringLiteral("1.5"), -1}, {0, QStringLiteral("2"), 3},
        {15, decimals(15), 2.675},        {16, decimals(16), 2.675},       {300, decimals(300), 2.675},
        {400, decimals(400), 2.675},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(eval(QStringLiteral("KCE4FormatFloat(%1, 1.5)").arg(c.digits))->asString(), c.formatted) << c.digits;
        const TIntf<IKXPData> rounded = eval(QStringLiteral("KCE4FRound(2.675, %1)").arg(c.digits));
        if (c.fround < 0)
            EXPECT_TRUE(rounded->isNull()) << c.digits;
        else
            EXPECT_EQ(rounded->asFloat(), c.fround) << c.digits;
    }
    // The exact binary expansion runs out after 1074 decimals: a larger count is held there.
    EXPECT_EQ(KCE4FormatFloatText(100000, 0.5).size(), 2 + 1074);
    EXPECT_EQ(KCE4FormatFloatText(1074, 0.5), KCE4FormatFloatText(1075, 0.5));
}

// The text a format prints is the figure RoundValue computes: the last kept digit goes half away
// from zero on the decimal figure as written, though 1.005 is stored a little below its half.
TEST_F(PluginFormatRounding, APrintedFigureIsTheComputedOne)
{
    const struct {
        int digits;
        const char *value, *expected;
    } cases[] = {
        {2, "1.005", "1.01"},      {2, "2.675", "2.68"},  {2, "-1.005", "-1.01"},   {2, "0.125", "0.13"},
        {0, "2.5", "3"},           {0, "-2.5", "-3"},     {2, "1.0049", "1.00"},    {2, "-0.001", "0.00"},
        {3, "0.1 + 0.2", "0.300"}, {1, "0.05", "0.1"},    {2, "1234567.895", "1234567.90"},
        {4, "1e20", "100000000000000000000.0000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(QStringLiteral("KCE4FormatFloat(%1, %2)").arg(c.digits).arg(QLatin1String(c.value)))->asString(),
                  QLatin1String(c.expected))
            << c.digits << " " << c.value;
    // Every thousandth from -20 to 20 at two digits: the text reads back as the rounded figure
    // (within a hair of it: the rounded double need not be the one nearest its decimals, but
    // another last digit would be 0.01 off).
    int differ = 0;
    for (int k = -20000; k <= 20000; ++k) {
        const double v = k / 1000.0;
        if (std::fabs(KCE4FormatFloatText(2, v).toDouble() - RoundValue(2, 1e-12, v)) > 1e-9 && ++differ < 5)
            ADD_FAILURE() << v << " prints " << KCE4FormatFloatText(2, v).toStdString();
    }
    EXPECT_EQ(differ, 0);
}

} // namespace kce4digits_test

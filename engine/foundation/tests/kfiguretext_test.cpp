#include "kfiguretext.h"
#include <QString>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kfiguretext_test {

// The expectations are the figures rounded by hand, half away from zero; QString::number(x, 'f',
// n) rounds the binary expansion instead and gives 1.00, 2.67 and 18.52 for the first three.
TEST(FiguresShownOneWay, TextHoldsTheFigureRoundedByHand)
{
    const struct {
        double value;
        int decimals;
        const char *text;
    } cases[] = {
        {1.005, 2, "1.01"},             // typed; stored a little below its half
        {2.675, 2, "2.68"},
        {-2.675, 2, "-2.68"},
        {1.5 * 12.35, 2, "18.53"},      // 12.35 + 6.175 = 18.525, the half goes up
        // Computed half-cents stored a little below the half: 3.3 x 0.15 = 0.495,
        // 0.10 x 0.35 = 0.035, 0.05 x 2.30 = 0.115, 0.06 x 2.75 = 0.165.
        {3.3 * 0.15, 2, "0.50"},
        {0.10 * 0.35, 2, "0.04"},
        {0.05 * 2.30, 2, "0.12"},
        {0.06 * 2.75, 2, "0.17"},
        {-(3.3 * 0.15), 2, "-0.50"},
        {12.34565, 4, "12.3457"},
        {9.99995, 4, "10.0000"},        // the carry reaches the whole number
        {0.5, 0, "1"},                  // away from zero, not to the even neighbour
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {-0.005, 2, "-0.01"},
        {-0.004, 2, "0.00"},            // a figure that rounds to nothing has no sign
        {-0.0, 2, "0.00"},
        {7, 3, "7.000"},                // as many decimals as asked, zeros too
        {1234.5, 3, "1234.500"},
        {12345678901234.57, 2, "12345678901234.57"}, // a figure with no more decimals keeps its value
        {1e12, 2, "1000000000000.00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(figureText(c.value, c.decimals), QLatin1String(c.text)) << c.value << " at " << c.decimals;
}

TEST(FiguresShownOneWay, SinglePrecisionFiguresGoByTheirOwnText)
{
    // 1.005f is 1.00499999523...; written, it is the figure 1.005.
    EXPECT_EQ(figureText(1.005f, 2), QLatin1String("1.01"));
    EXPECT_EQ(figureText(0.3f, 2), QLatin1String("0.30"));
    EXPECT_EQ(figureText(-2.675f, 2), QLatin1String("-2.68"));
    EXPECT_EQ(figureText(std::numeric_limits<float>::quiet_NaN(), 2), QString());
}

// Widened by its text, a typed figure computes as typed: 700 / 8.96 = 78.125 exactly (896 x
// 78.125 = 70000), which shows as 78.13; over the bare widening 8.96000003814697 it is
// 78.1249996... and showed 78.12.
TEST(FiguresShownOneWay, SinglePrecisionFiguresWidenToTheirOwnText)
{
    const struct {
        float value;
        double figure;
    } cases[] = {
        {8.96f, 8.96},
        {123.45f, 123.45},
        {0.1f, 0.1},
        {1234567.89f, 1234567.9}, // the float nearest is 1234567.875, whose shortest text has 8 digits
        {3.4e38f, 3.4e38},
        {16777217.0f, 16777216},  // no float holds 16777217; its neighbour is whole
        {-2.675f, -2.675},
        {0.0f, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(figureOf(c.value), c.figure) << c.value;
    EXPECT_EQ(figureText(700 / figureOf(8.96f), 2), QLatin1String("78.13"));
    EXPECT_EQ(figureOf(std::numeric_limits<float>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(figureOf(std::numeric_limits<float>::quiet_NaN())));
}

TEST(FiguresShownOneWay, NoTextForWhatIsNoFigure)
{
    EXPECT_EQ(figureText(std::numeric_limits<double>::quiet_NaN(), 2), QString());
    EXPECT_EQ(figureText(std::numeric_limits<double>::infinity(), 2), QString());
    EXPECT_EQ(figureText(-std::numeric_limits<double>::infinity(), 0), QString());
}

// A figure with no fixed decimals shows its digits as typed, never six significant digits or an
// exponent; a computed figure's binary tail past 15 digits is rounded away by the one rounding.
TEST(FiguresShownOneWay, PlainTextsShowTheFigureWithoutAnExponent)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {1234567.5, "1234567.5"},     // 'g' with 6 digits wrote 1.23457e+06
        {123456.78, "123456.78"},     // and 123457
        {12345.67, "12345.67"},
        {1000000, "1000000"},         // the shortest 'g' text is 1e+06
        {0.1 + 0.2, "0.3"},           // 0.30000000000000004
        {1234567.8, "1234567.8"},
        {3.48, "3.48"},
        {-0.00001234, "-0.00001234"},
        {0.0341, "0.0341"},
        {1.1 * 1.1, "1.21"},          // 1.2100000000000002
        {99999999999999.9, "99999999999999.9"},
        {99999999999999.95, "100000000000000"}, // 16 digits: the 15th rounded
        {123456789012345678.0, "123456789012345680"},
        {0.0, "0"},
        {-0.0, "0"},
        {1e-300, "0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                 "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                 "00000001"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(plainFigureText(c.value), QLatin1String(c.text)) << c.value;
    EXPECT_EQ(plainFigureText(std::numeric_limits<double>::infinity()), QString());
    EXPECT_EQ(plainFigureText(std::numeric_limits<double>::quiet_NaN()), QString());
}

} // namespace kfiguretext_test

#include "kfloatformat.h"
#include "knumeric.h"
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kfloatformat_test {

TEST(FloatFormat, Masks)
{
    const struct { double value; const char *mask, *expected; } cases[] = {
        {1234.567, "#,##0.00", "1,234.57"},
        {1234567, "#,##0", "1,234,567"},
        {99999.5, "#,##0", "100,000"},
        {5, "#,##0.00", "5.00"},
        {5, "000.0", "005.0"},
        {5, "#.##", "5"},
        {1.997, "#.##", "2"},
        {0.5, "#.##", ".5"},
        {0.05, "0.00", "0.05"},
        {0.6, "0", "1"},
        {12345, "0.00E+00", "1.23E+04"},
        {0.000123, "0.00e-0", "1.23e-4"},
        {-0.000123, "0.00E+00", "-1.23E-04"},
        {0.5, "0.00E+00", "5.00E-01"},
        {0, "0.00E+00", "0.00E+00"},
        {1e300, "0.0E+000", "1.0E+300"},
        {-2, "0.0", "-2.0"},
        {-2, "0.0;(0.0)", "2.0"},
        {-5, "0.0;\"neg \"0.0", "neg 5.0"},
        {-0.001, "0.00", "0.00"},
        {0, "0.00;-0.00;0", "0.00"},
        {-1e-12, "0.00;-0.00;\"zero\"", "zero"},
        {12.5, "0.0%", "12.5"},
        {7, "'x;y'0;-0", "x;y7"},
        {-7, "'x;y'0;-0", "7"},
        {-7, "0;", "-7"},
        // Digits beyond the 18th are cut, not rounded.
        {1.2345678901234567, "0.0000000000000000000E+00", "1.2345678901244567700E+00"},
        // 18 integer digits and empty or section-less masks fall back to the canonical text.
        {1e17, "0", "1e+017"},
        {1e10, "", "10000000000"},
        {1e10, ";0", "10000000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatFloatWithMask(c.value, QString::fromUtf8(c.mask)), QString::fromUtf8(c.expected))
            << c.value << " " << c.mask;
    EXPECT_EQ(formatFloat("#,##0.00", 1234.567), QString("1,234.57"));
}

// Fixed decimals show the figure the engine's rounding gives, not the rounded binary expansion:
// halves away from zero in both signs, computed half-cents (3.3 x 0.15 is stored as
// 0.49499999999999994) and large figures (68719476736.005 as ...00499725) included.
TEST(FloatFormat, FixedDecimalsShowTheEnginesRounding)
{
    const struct { double value; const char *mask, *expected; } cases[] = {
        {2.675, "0.00", "2.68"},
        {-2.675, "0.00", "-2.68"},
        {-2.675, "0.00;\"neg \"0.00", "neg 2.68"},
        {-2.5, "0", "-3"},
        {3.3 * 0.15, "#,##0.00", "0.50"},
        {0.10 * 0.35, "0.00", "0.04"},
        {0.10 * 0.35, "#.##", ".04"},
        {1.5 * 12.35, "0.00", "18.53"},
        {68719476736.005, "#,##0.00", "68,719,476,736.01"},
        {12345678901234.57, "0.00", "12345678901234.57"},
        {0.995, "0.00", "1.00"},
        {9.995, "0.0#", "10.0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatFloatWithMask(c.value, QString::fromUtf8(c.mask)), QString::fromUtf8(c.expected))
            << c.value << " " << c.mask;
}

// A figure with more digits than a mask keeps (16) shows its own digits, rounded at the last kept
// one by the engine's rounding, and zeros past them: never a digit of its binary expansion.
// 74914789253135.9 is stored as ...135.90625 and 99999999999999.9 as ...99.90625: both showed a
// 1 as their second decimal.
TEST(FiguresShownOneWay, FixedMasksPastFifteenDigitsShowNoBinaryDigit)
{
    const struct { double value; const char *mask, *expected; } cases[] = {
        {74914789253135.9, "0.000", "74914789253135.900"},
        {-74914789253135.9, "0.000", "-74914789253135.900"},
        {74914789253135.9, "#,##0.000", "74,914,789,253,135.900"},
        {99999999999999.9, "0.000", "99999999999999.900"},
        {99999999999999.9, "0.00;(0.00)", "99999999999999.90"},
        {123456789012345.6, "0.00", "123456789012345.60"},
        {1234567890123.45, "0.0000", "1234567890123.4500"},
        {74914789253135.9, "0.00000000000000000000", "74914789253135.90000000000000000000"},
        // More places than digits kept show the lift of 1e-12 the mask adds, as before.
        {0.1, "0.00000000000000000000", "0.10000000000100000000"},
        {74914789253135.9, "0.#", "74914789253135.9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatFloatWithMask(c.value, QString::fromUtf8(c.mask)), QString::fromUtf8(c.expected))
            << c.value << " " << c.mask;
}

TEST(FloatFormat, NonFiniteAndUnclosedQuotes)
{
    EXPECT_EQ(formatFloatWithMask(std::numeric_limits<double>::infinity(), "0.00"),
              formatFloatWithMask(std::numeric_limits<double>::infinity(), ""));
    EXPECT_FALSE(formatFloatWithMask(std::nan(""), "#,##0").isEmpty());
    EXPECT_EQ(formatFloatWithMask(3, "0\"abc"), QString("3abc"));
}

} // namespace kfloatformat_test

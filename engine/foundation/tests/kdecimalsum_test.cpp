// Sums and differences held as their decimals combine (decimalSum, KDecimalSum) and the product's
// helper over them (figureSum, figureDifference, FigureTotal): what they keep as computed and
// where they stop. The families against exact arithmetic are in kroundingasbyhand_test.cpp.
#include "kdecimalsum.h"
#include "kfiguretext.h"
#include "knumeric.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace kdecimalsum_test {

const double kInf = std::numeric_limits<double>::infinity();

TEST(SumsAndDifferencesAsByHand, HeldAtFifteenDigitsOfTheLargerOperand)
{
    const struct {
        double a, b;
        double sum; // a + b as decimals combine
    } cases[] = {
        {100.005, -100, 0.005},
        {10.135, -10, 0.135},
        {0.1, 0.2, 0.3},
        {2340, -(1170 / 1.17) * 2, 340},
        {-2340, (1170 / 1.17) * 2, -340},
        {0.1, -0.3, -0.2},
        {123456789012.34, -123456789012.33, 0.01},
        // Whole results are exact as they are, also beyond 2^53.
        {3, 4, 7},
        {9007199254740992.0, 2, 9007199254740994.0},
        {-0.5, 0.5, 0},
        // A figure that is no 15-digit decimal keeps the double arithmetic's value.
        {1.0 / 3, 1, 1.0 / 3 + 1},
        {std::sqrt(2.0), -1, std::sqrt(2.0) - 1},
        // Beyond 5.6e14 and below 1.5e-8 the double is the figure.
        {6e14 + 0.25, 0.5, 6e14 + 0.75},
        {1e-10, 2.00000000000001e-10, 1e-10 + 2.00000000000001e-10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " + " + std::to_string(c.b));
        EXPECT_EQ(decimalSum(c.a, c.b), c.sum);
        EXPECT_EQ(decimalDifference(c.a, -c.b), c.sum);
        EXPECT_EQ(figureSum(c.a, c.b), c.sum);
        EXPECT_EQ(figureDifference(c.a, -c.b), c.sum);
        KDecimalSum total(c.a);
        total += c.b;
        EXPECT_EQ(total.value(), c.sum);
    }
    EXPECT_EQ(decimalSum(kInf, 1.5), kInf);
    EXPECT_EQ(decimalSum(-kInf, 1.5), -kInf);
    EXPECT_TRUE(std::isnan(decimalSum(kInf, -kInf)));
    EXPECT_TRUE(std::isnan(decimalSum(std::nan(""), 0.5)));
    EXPECT_EQ(decimalSum(1e308, 1e308), kInf);
    // Once held, a figure stays: adding nothing moves no figure.
    for (double x : {0.005, 340.0, 1.0 / 3 + 1, 998.675, -0.425})
        EXPECT_EQ(decimalSum(decimalSum(x, 0), 0), decimalSum(x, 0)) << x;
}

TEST(SumsAndDifferencesAsByHand, ATotalOfManyFiguresIsHeldOnceAtItsEnd)
{
    FigureTotal empty;
    EXPECT_EQ(empty.value(), 0.0);
    // Ten times 0.1 and a hundred thousand cents, added one after the other, drift.
    FigureTotal tenths, cents;
    double plainTenths = 0, plainCents = 0;
    for (int i = 0; i < 10; ++i) {
        tenths += 0.1;
        plainTenths += 0.1;
    }
    for (int i = 0; i < 100000; ++i) {
        cents += 0.01;
        plainCents += 0.01;
    }
    EXPECT_NE(plainTenths, 1.0);
    EXPECT_EQ(tenths.value(), 1.0);
    EXPECT_NE(plainCents, 1000.0);
    EXPECT_EQ(cents.value(), 1000.0);
    // Debits and credits that cancel to a half cent: 1,000,000.01 - 1,000,000 + 0.005 - 0.01.
    FigureTotal balance;
    balance += 1000000.01;
    balance -= 1000000;
    balance += 0.005;
    balance.subtract(0.01);
    EXPECT_EQ(balance.value(), 0.005);
    EXPECT_EQ(figureText(balance.value(), 2), QStringLiteral("0.01"));
    EXPECT_EQ(decimalTotal(0.1, 0.2, -0.3), 0.0);
    EXPECT_EQ(decimalTotal(1000.0, 1170 / 1.17, 300, 2500.0 / 1.25, 110), 4410.0);
    // A term that is no finite number makes the total that value.
    FigureTotal infinite;
    infinite += 1.5;
    infinite += kInf;
    infinite += 2;
    EXPECT_EQ(infinite.value(), kInf);
    infinite += -kInf;
    EXPECT_TRUE(std::isnan(infinite.value()));
}

// The engine's operator holds where the double loses the figure and leaves the rest as computed,
// within 1.5 units in its last place of the figure; the product's helper always holds.
TEST(SumsAndDifferencesAsByHand, TheEnginesOperatorHoldsWhereTheDoubleLosesTheFigure)
{
    const struct {
        double a, b;
        double engine; // decimalSum
        double helper; // heldSum
    } cases[] = {
        // A difference below the binade of its larger operand, a running total of fractions: held.
        {0.3, -0.1, 0.2, 0.2},
        {0.1, 0.2, 0.3, 0.3},
        {1234.56, 0.01, 1234.57, 1234.57},
        // A whole operand added exactly: the figure already.
        {2.675, 1, 3.675, 3.675},
        {1234.56, 100, 1334.56, 1334.56},
        // A difference within the binade of its larger operand stays as computed (0.8 - 0.1 is
        // 0.7000000000000001), which the one rounding takes as the figure.
        {0.8, -0.1, 0.8 - 0.1, 0.7},
        {7.3, -1.1, 7.3 - 1.1, 6.2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " + " + std::to_string(c.b));
        EXPECT_EQ(decimalSum(c.a, c.b), c.engine);
        EXPECT_EQ(heldSum(c.a, c.b), c.helper);
        EXPECT_EQ(roundShortestDecimalText(decimalSum(c.a, c.b), 2), roundShortestDecimalText(c.helper, 2));
    }
}

} // namespace kdecimalsum_test

// Sums and differences held as their decimals combine (decimalSum, KDecimalSum) and the product's
// helper over them (figureSum, figureDifference, FigureTotal): what they read as figures, what
// they keep as computed and how far they reach. Every expected figure is written out by hand as
// a decimal text; the double it stands for is the one strtod reads (the nearest), and where the
// double tells figures of its decimals apart the figure's text at those decimals is that text.
// The families against exact arithmetic are in kroundingasbyhand_test.cpp.
#include "kdecimalsum.h"
#include "kfiguretext.h"
#include "knumeric.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace kdecimalsum_test {

const double kInf = std::numeric_limits<double>::infinity();

// The double nearest a decimal text, read by the C library.
double nearest(const char *text) { return std::strtod(text, nullptr); }

int decimalsOf(const char *text)
{
    const char *point = std::strchr(text, '.');
    return point ? int(std::strlen(point + 1)) : 0;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string traceOf(double a, double b)
{
    char text[80];
    std::snprintf(text, sizeof text, "%.17g + %.17g", a, b);
    return text;
}

// Each term is the figure it holds and the figures are added exactly: by the engine's operator,
// the helper and a total, in either order.
TEST(SumsAndDifferencesAsByHand, EachTermIsTheFigureItHoldsAndTheSumIsExact)
{
    const struct {
        double a, b;
        const char *sum; // a + b as decimals combine, worked out by hand
        bool shown;      // the double tells figures of those decimals apart there
    } cases[] = {
        {100.005, -100, "0.005", true},
        {10.135, -10, "0.135", true},
        {0.1, 0.2, "0.3", true},
        {0.8, -0.1, "0.7", true},
        {7.3, -1.1, "6.2", true},
        // A computed term within 2 units in its last place of a figure is that figure:
        // 1170 / 1.17 x 2 is 2000.0000000000002.
        {2340, -(1170 / 1.17) * 2, "340", true},
        {-2340, (1170 / 1.17) * 2, "-340", true},
        {0.1, -0.3, "-0.2", true},
        {123456789012.34, -123456789012.33, "0.01", true},
        {3, 4, "7", true},
        {9007199254740992.0, 2, "9007199254740994", true},
        {-0.5, 0.5, "0", true},
        // Past the 15 digits of the larger: the smaller term keeps its decimals.
        {54321098765432.1, 0.07, "54321098765432.17", true},
        {54321098765432.1, -0.07, "54321098765432.03", true},
        {98765432109876.5, 0.03, "98765432109876.53", true},
        {98765432109876.5, -0.03, "98765432109876.47", true},
        {1234567890123.0, 0.456, "1234567890123.456", true},
        {4567890123456.78, -0.009, "4567890123456.771", true},
        {456789012345678, 0.9, "456789012345678.9", true},
        {500000000000000, 0.3, "500000000000000.3", true},
        {-500000000000000, 0.3, "-499999999999999.7", true},
        {12345678901234.5, -12345678901234.4, "0.1", true},
        {444444444224.444, 444444444224.444, "888888888448.888", true},
        // From 2^49 (5.6e14) a term is the figure its double is, a multiple of 1/8; cents are past
        // what the double tells apart there.
        {600000000000000.25, 0.5, "600000000000000.75", false},
        {600000000000000.25, -0.125, "600000000000000.125", false},
        // Below 1.5e-8 a figure of at most 22 decimals.
        {3e-20, 4e-20, "0.00000000000000000007", true},
        // A term that holds no 15-digit figure is added as the double it is: the double of 1 / 3 is
        // 0.333333333333333314829616256247390992939472198486328125, of the square root of 2
        // 1.4142135623730951454746218587388284504413604736328125, of 2.00000000000001e-10 (24
        // decimals) 2.0000000000000098956341686981991222563093124620081653119996190071105957031250e-10.
        {1.0 / 3, 1, "1.333333333333333314829616256247390992939472198486328125", false},
        {std::sqrt(2.0), -1, "0.4142135623730951454746218587388284504413604736328125", false},
        {1e-10, 2.00000000000001e-10, "3.0000000000000098956341686981991222563093124620081653119996190071105957031250e-10", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(traceOf(c.a, c.b) + " = " + c.sum);
        const double want = nearest(c.sum);
        EXPECT_EQ(decimalSum(c.a, c.b), want);
        EXPECT_EQ(decimalDifference(c.a, -c.b), want);
        EXPECT_EQ(figureSum(c.a, c.b), want);
        EXPECT_EQ(figureSum(c.b, c.a), want);
        EXPECT_EQ(figureDifference(c.a, -c.b), want);
        FigureTotal total(c.a), reversed(c.b);
        total += c.b;
        reversed += c.a;
        EXPECT_EQ(total.value(), want);
        EXPECT_EQ(reversed.value(), want);
        EXPECT_EQ(figureTotal(c.a, c.b), want);
        if (c.shown)
            EXPECT_EQ(figureText(figureSum(c.a, c.b), decimalsOf(c.sum)), QString::fromLatin1(c.sum));
    }
    EXPECT_EQ(decimalSum(kInf, 1.5), kInf);
    EXPECT_EQ(decimalSum(-kInf, 1.5), -kInf);
    EXPECT_TRUE(std::isnan(decimalSum(kInf, -kInf)));
    EXPECT_TRUE(std::isnan(decimalSum(std::nan(""), 0.5)));
    EXPECT_EQ(decimalSum(1e308, 1e308), kInf);
    EXPECT_EQ(figureSum(kInf, 1.5), kInf);
    EXPECT_TRUE(std::isnan(figureSum(kInf, -kInf)));
    EXPECT_TRUE(std::isnan(figureSum(0.5, std::nan(""))));
    EXPECT_EQ(figureSum(1e308, 1e308), kInf);
}

// A sum with nothing added is its one term exactly, however far it lies from a figure (a computed
// x was moved by up to 4 units in its last place); and once held, a figure stays.
TEST(SumsAndDifferencesAsByHand, NothingAddedMovesNothing)
{
    volatile double tenth = 0.1, three = 3;
    const double terms[] = {tenth * three,          // 0.30000000000000004
                            1170 / 1.17,            // 1000.0000000000001
                            2.659 * 37.61,          // 100.00498999999999
                            1.0 / 3,
                            0.1 + 0.7,              // 0.7999999999999999
                            98765432109876.53125,   // the double of 98765432109876.53
                            600000000000000.25,
                            -7.3,
                            1e-300,
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::max(),
                            kInf,
                            -kInf};
    for (const double x : terms) {
        SCOPED_TRACE(traceOf(x, 0));
        EXPECT_TRUE(sameBits(figureSum(x, 0), x));
        EXPECT_TRUE(sameBits(figureSum(0, x), x));
        EXPECT_TRUE(sameBits(figureSum(x, -0.0), x));
        EXPECT_TRUE(sameBits(figureDifference(x, 0), x));
        EXPECT_TRUE(sameBits(decimalSum(x, 0), x));
        EXPECT_TRUE(sameBits(decimalSum(0, x), x));
        EXPECT_TRUE(sameBits(figureTotal(x), x));
        EXPECT_TRUE(sameBits(figureTotal(0.0, x, 0.0, -0.0), x));
        FigureTotal total;
        total += 0;
        total += x;
        total -= 0;
        EXPECT_TRUE(sameBits(total.value(), x));
    }
    EXPECT_TRUE(std::isnan(figureSum(std::nan(""), 0)));
    EXPECT_TRUE(std::isnan(figureTotal(std::nan(""))));
    EXPECT_EQ(figureSum(0.0, 0.0), 0.0);
    EXPECT_EQ(figureTotal(0.0, -0.0), 0.0);
    for (double x : {0.005, 340.0, 1.0 / 3 + 1, 998.675, -0.425}) {
        const double held = figureSum(x, 0.01);
        EXPECT_EQ(figureSum(figureSum(held, 0), 0), held) << x;
        EXPECT_EQ(decimalSum(decimalSum(held, 0), 0), held) << x;
    }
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

// Large terms that cancel leave the small ones their digits: the balance is held at the terms'
// own decimals, not at 15 digits of the terms' magnitudes.
TEST(SumsAndDifferencesAsByHand, LargeCancellingTermsKeepTheBalancesDigits)
{
    // 12345678901.23 - 12345678901.23 + 2.659 x 37.61 (100.00499 by hand; the product is the
    // double 100.00498999999999) is 100.00 to the cent, not 100.01.
    FigureTotal balance;
    balance += 12345678901.23;
    balance -= 12345678901.23;
    balance += 2.659 * 37.61;
    EXPECT_EQ(balance.value(), nearest("100.00499"));
    EXPECT_EQ(figureText(balance.value(), 2), QStringLiteral("100.00"));
    EXPECT_EQ(figureTotal(12345678901.23, 2.659 * 37.61, -12345678901.23), nearest("100.00499"));
    // Five hundred debits of 98,765,432,109.87 and of 54,321,098,765,432.1 and as many credits,
    // each pair apart by many others, around a hundred cent amounts of 0.01 to 1.00 (5,050 cents).
    FigureTotal ledger;
    double plain = 0;
    for (int i = 0; i < 500; ++i) {
        for (double x : {98765432109.87, 54321098765432.1}) {
            ledger += x;
            plain += x;
        }
        if (i % 5 == 0) {
            const double c = (i / 5 + 1) / 100.0;
            ledger += c;
            plain += c;
        }
    }
    for (int i = 0; i < 500; ++i)
        for (double x : {54321098765432.1, 98765432109.87}) {
            ledger -= x;
            plain -= x;
        }
    EXPECT_EQ(ledger.value(), 50.5);
    EXPECT_NE(plain, 50.5);
    // 999 cent amounts of 54,321,098,765.43: 54,266,777,666,664.57 by hand (999 x 5,432,109,876,543
    // = 5,426,677,766,666,457 cents), past 15 digits.
    FigureTotal large;
    for (int i = 0; i < 999; ++i)
        large += 54321098765.43;
    EXPECT_EQ(large.value(), nearest("54266777666664.57"));
    EXPECT_EQ(figureText(large.value(), 2), QStringLiteral("54266777666664.57"));
}

// The engine's operator holds wherever both operands are figures, as the helper does; where the
// larger is not, it stays as computed (the helper adds the smaller's figure to it exactly).
TEST(SumsAndDifferencesAsByHand, TheEnginesOperatorHoldsWhereTheDoubleLosesTheFigure)
{
    const struct {
        double a, b;
        const char *engine; // decimalSum, by hand
        const char *helper; // heldSum
    } cases[] = {
        {0.3, -0.1, "0.2", "0.2"},
        {0.1, 0.2, "0.3", "0.3"},
        {1234.56, 0.01, "1234.57", "1234.57"},
        {2.675, 1, "3.675", "3.675"},
        {1234.56, 100, "1334.56", "1334.56"},
        // 0.8 - 0.1 of the doubles is 0.70000000000000003885780586188, 0.7000000000000001 as a double.
        {0.8, -0.1, "0.7", "0.7"},
        {7.3, -1.1, "6.2", "6.2"},
        // The larger holds no figure: the double of 1 / 3 plus 0.25, exactly
        // 0.583333333333333314829616256247390992939472198486328125.
        {1.0 / 3, 0.25, "0.583333333333333314829616256247390992939472198486328125",
         "0.583333333333333314829616256247390992939472198486328125"},
        // ... and where the larger is a figure and the smaller no 15-digit one, the figure and the
        // double exactly: 0.5 + 0.333333333333333314829616256247390992939472198486328125.
        {0.5, 1.0 / 3, "0.833333333333333314829616256247390992939472198486328125",
         "0.833333333333333314829616256247390992939472198486328125"},
        // The smaller's decimals past the larger's 15 digits: 4,567,890,123,456.78 - 0.009.
        {4567890123456.78, -0.009, "4567890123456.771", "4567890123456.771"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(traceOf(c.a, c.b));
        EXPECT_EQ(decimalSum(c.a, c.b), nearest(c.engine));
        EXPECT_EQ(heldSum(c.a, c.b), nearest(c.helper));
    }
}

// A value held at 15 digits of a magnitude: the figure it lies within 2^-51 of that magnitude of.
TEST(SumsAndDifferencesAsByHand, AValueIsHeldAtFifteenDigitsOfAMagnitude)
{
    volatile double three = 3, third = 1.0 / 3;
    const double product = three * 1.1; // 3.3000000000000003
    EXPECT_EQ(holdAtDecimalDigits(product, std::fabs(product)), nearest("3.3"));
    EXPECT_EQ(holdAtDecimalDigits(0.1 + 0.2, 0), nearest("0.3"));
    // At 15 digits of 999, twelve decimals: 0.1234567890123456 lies 3.456e-13 from 0.123456789012,
    // within 2^-51 x 999 (4.4e-13); at those of 1000, eleven, it lies 2.3e-12 from 0.12345678901.
    EXPECT_EQ(holdAtDecimalDigits(0.1234567890123456, 999), nearest("0.123456789012"));
    EXPECT_EQ(holdAtDecimalDigits(0.1234567890123456, 1000), 0.1234567890123456);
    EXPECT_TRUE(sameBits(holdAtDecimalDigits(third, third), third));
    EXPECT_TRUE(sameBits(holdAtDecimalDigits(600000000000000.25, 0), 600000000000000.25));
    EXPECT_TRUE(sameBits(holdAtDecimalDigits(1e-10 / 3, 0), 1e-10 / 3));
    EXPECT_EQ(holdAtDecimalDigits(kInf, 0), kInf);
    EXPECT_TRUE(std::isnan(holdAtDecimalDigits(std::nan(""), 1)));
}

// The engine's kernels find the scale from their operands' bits read as integers: every sum is
// decimalSum's, bit for bit, NaN operands and their payloads, infinities, zeros of either sign and
// subnormals among them, and a NaN term whose bits give the larger exponent where the comparison
// of magnitudes does not.
TEST(SumsAndDifferencesAsByHand, TheKernelsLookupByTheTermsBitsGivesDecimalSumsBits)
{
    auto bitsOf = [](double x) {
        quint64 bits;
        std::memcpy(&bits, &x, sizeof bits);
        return bits;
    };
    auto check = [&](double a, double b) {
        const double want = decimalSum(a, b);
        const double got = decimalSumAtExponent(a, b, kdecimal::largerExponent(bitsOf(a), bitsOf(b)));
        return sameBits(got, want);
    };
    const double quietNaN = std::numeric_limits<double>::quiet_NaN();
    double payloadNaN;
    const quint64 payload = 0xFFF8000000012345ull;
    std::memcpy(&payloadNaN, &payload, sizeof payloadNaN);
    const double specials[] = {0.0, -0.0, 1.0, -1.0, 0.1, 2.5, 1e-9, 1.5e-8, 123456789.125, 5.6e14, 0x1p49, 9.1e15,
                               1.0 / 3, 1e300, -1e300, std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::min(), std::numeric_limits<double>::max(), kInf, -kInf,
                               quietNaN, -quietNaN, payloadNaN};
    for (const double a : specials)
        for (const double b : specials)
            EXPECT_TRUE(check(a, b)) << traceOf(a, b);
    std::mt19937_64 random(20261231);
    const double powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    int wrong = 0;
    for (int i = 0; i < 2000000 && wrong < 10; ++i) {
        double a, b;
        switch (i % 4) {
        case 0: { // any bits: NaN, infinities and subnormals among them
            const quint64 x = random(), y = random();
            std::memcpy(&a, &x, sizeof a);
            std::memcpy(&b, &y, sizeof b);
            break;
        }
        case 1: // figures of up to six decimals and up to 15 digits
            a = double(qint64(random() % 1000000000000000ull) - 500000000000000ll) / powers[random() % 7];
            b = double(qint64(random() % 1000000000ull) - 500000000ll) / powers[random() % 7];
            break;
        case 2: // a figure and a term near it or a NaN
            a = double(qint64(random() % 100000000ull)) / powers[random() % 7];
            b = random() % 8 == 0 ? payloadNaN : -a * (1 + double(qint64(random() % 2001) - 1000) * 0x1p-52);
            break;
        default: // products of figures, as the engine's kernels add them
            a = double(qint64(random() % 20000000ull)) / 1000 * (double(qint64(random() % 20000ull)) / 1000);
            b = -double(qint64(random() % 20000000ull)) / 1000;
            break;
        }
        if (!check(a, b) || !check(b, a)) {
            ++wrong;
            ADD_FAILURE() << traceOf(a, b);
        }
    }
}

// The one rounding and the hold are exact steps that a fused multiply-add would change: the build
// keeps a * b + c two roundings (-ffp-contract=off) even where the processor has the instruction.
#ifdef __clang__
__attribute__((target("fma")))
#else
__attribute__((target("fma"), optimize("O2")))
#endif
double productPlus(double a, double b, double c)
{
    return a * b + c;
}

TEST(SumsAndDifferencesAsByHand, TheBuildFusesNoMultiplyAndAdd)
{
    if (!__builtin_cpu_supports("fma"))
        GTEST_SKIP() << "the processor has no fused multiply-add";
    // (1 + 2^-30)^2 = 1 + 2^-29 + 2^-60, rounded 1 + 2^-29: the sum is 0 rounded twice, 2^-60 fused.
    volatile double a = 1 + 0x1p-30, c = -(1 + 0x1p-29);
    EXPECT_EQ(productPlus(a, a, c), 0.0) << "a * b + c was fused: is -ffp-contract=off still in CMakeLists.txt?";
}

} // namespace kdecimalsum_test

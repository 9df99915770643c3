// The engine's rounding against figures rounded by hand: every expectation is worked out in
// integers from the decimal figures a user types (quantities, rates, areas), never from a double.
#include "knumeric.h"
#include <gtest/gtest.h>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

namespace kroundingasbyhand_test {

using Int = __int128;

Int power10(int n)
{
    Int p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

const double kDoublePowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

// The text of a figure of units of 10^-places, as written by hand (|units| below 10^19).
std::string figureText(Int units, int places)
{
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits,
                                                 static_cast<unsigned long long>(units < 0 ? -units : units));
    std::string s(digits, r.ptr);
    if (s.size() <= size_t(places))
        s.insert(s.begin(), size_t(places) + 1 - s.size(), '0');
    if (places > 0)
        s.insert(s.end() - places, '.');
    return units < 0 ? "-" + s : s;
}

// A decimal figure m / 10^k as typed: the double nearest it.
double typed(Int m, int k)
{
    return std::strtod(figureText(m, k).c_str(), nullptr);
}

struct Tally {
    const char *family;
    long cases = 0;
    long halves = 0;
    long failures = 0;
    std::ostringstream first;
};

// computed is the double the program works with for the exact figure num / den (den > 0); how()
// says how it was made.
template <typename How>
void check(Tally &t, double computed, Int num, Int den, int places, How how)
{
    ++t.cases;
    const Int a = (num < 0 ? -num : num) * power10(places);
    Int magnitude = a / den;
    const Int twice = 2 * (a % den);
    if (twice == den)
        ++t.halves;
    if (twice >= den)
        ++magnitude;
    const Int units = num < 0 ? -magnitude : magnitude;
    const std::string text = figureText(units, places);
    // The double nearest the figure: an exact quotient below 2^53, else strtod, which rounds correctly.
    const double nearest = magnitude < (Int(1) << 53) ? double(units) / kDoublePowers[places]
                                                      : std::strtod(text.c_str(), nullptr);
    const double rounded = roundShortestDecimal(computed, places);
    const std::string shown = roundShortestDecimalText(computed, places);
    const double stored = fRound(computed, places);
    const bool again = roundShortestDecimal(rounded, places) == rounded;
    if (rounded == nearest && shown == text && stored == nearest && again)
        return;
    if (++t.failures <= 8) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", computed);
        t.first << "  " << how() << " = " << buf << " at " << places << ": by hand " << text << ", shown " << shown
                << (rounded == nearest ? "" : ", value differs") << (stored == nearest ? "" : ", fRound differs")
                << (again ? "" : ", rounding twice moves it") << "\n";
    }
}

void expectNone(const Tally &t)
{
    EXPECT_EQ(t.failures, 0) << t.failures << " of " << t.cases << " " << t.family << " (" << t.halves
                             << " exact halves) differ from the figure by hand, first:\n"
                             << t.first.str();
}

// Figures with a few decimals, spread over every size up to 10^(decimals + maxDigits).
struct Decimals {
    std::mt19937_64 random{20270101};
    Int draw(int maxDigits)
    {
        // Log-uniform over 1 .. 10^maxDigits, so small and large figures come alike.
        const double e = std::ldexp(double(random() >> 11), -53) * maxDigits;
        const Int m = Int(std::floor(std::pow(10.0, e)));
        return m < 1 ? 1 : m;
    }
    int below(int n) { return int(random() % unsigned(n)); }
};

struct Product {
    Int q, r;       // quantity and rate in units of their last decimal
    int qd, rd;     // their decimals
    double value;   // as the program computes it
};

Product product(Decimals &d)
{
    Product p;
    p.qd = d.below(4);            // 0 to 3 decimals, up to 9,999.999
    p.rd = d.below(3);            // 0 to 2 decimals, up to 9,999.99
    p.q = d.draw(4 + p.qd);
    p.r = d.draw(4 + p.rd);
    p.value = typed(p.q, p.qd) * typed(p.r, p.rd);
    return p;
}

std::string productText(const Product &p)
{
    return figureText(p.q, p.qd) + " x " + figureText(p.r, p.rd);
}

TEST(RoundingAsByHand, TheIssuesHalfCents)
{
    // 0.10 x 0.35 = 0.035 is stored as 0.034999999999999996, 3.3 x 0.15 = 0.495 as 0.49499999999999994.
    EXPECT_EQ(roundShortestDecimal(0.10 * 0.35, 2), 0.04);
    EXPECT_EQ(roundShortestDecimal(0.05 * 2.30, 2), 0.12);
    EXPECT_EQ(roundShortestDecimal(0.06 * 2.75, 2), 0.17);
    EXPECT_EQ(roundShortestDecimal(3.3 * 0.15, 2), 0.50);
    EXPECT_EQ(roundShortestDecimal(1.5 * 12.35, 2), 18.53);
    EXPECT_EQ(roundShortestDecimalText(-(3.3 * 0.15), 2), "-0.50");
    EXPECT_EQ(fRound(0.10 * 0.35, 2), 0.04);
}

TEST(RoundingAsByHand, AMillionProductsOfAQuantityAndARate)
{
    Decimals d;
    Tally t{"products"};
    for (int i = 0; i < 1000000; ++i) {
        Product p = product(d);
        Int num = p.q * p.r;
        double value = p.value;
        if (i % 4 == 3) { // a deduction
            num = -num;
            value = -value;
        }
        const int places = i % 5;
        check(t, value, num, power10(p.qd + p.rd), places,
              [&] { return num < 0 ? "-(" + productText(p) + ")" : productText(p); });
    }
    expectNone(t);
    EXPECT_GT(t.halves, 20000);
}

// Terms of a sum, described only for a figure that fails.
struct Sum {
    Product terms[5];
    int count = 0;
    Int num = 0; // in units of 10^-5
    double value = 0;
    void add(const Product &p)
    {
        terms[count++] = p;
        num += p.q * p.r * power10(5 - p.qd - p.rd);
        value += p.value;
    }
    std::string text() const
    {
        std::string s = productText(terms[0]);
        for (int j = 1; j < count; ++j)
            s += " + " + productText(terms[j]);
        return s;
    }
};

TEST(RoundingAsByHand, SumsOfTwoToFiveProducts)
{
    Decimals d;
    Tally t{"sums"};
    for (int i = 0; i < 100000; ++i) {
        Sum sum;
        for (int j = 2 + i % 4; j > 0; --j)
            sum.add(product(d));
        for (int places = 0; places <= 4; ++places)
            check(t, sum.value, sum.num, power10(5), places, [&] { return sum.text(); });
    }
    expectNone(t);
    EXPECT_GT(t.halves, 5000);
}

// A quotient is a rational figure: one can lie closer to a half than a double resolves, and then
// no rounding of the double can tell it from the half. A dividend of u units of its last decimal
// (10^-s) over a divisor of a units of its own (10^-b) is, when it is no half, at least
// 1 / (2 a 10^s) of the last kept place from every half, while 4 units in the quotient's last
// place and its own error of under 4 more come to below 2^-49 u 10^(b + places) / (a 10^s): the
// first is larger while u 10^(b + places) stays below 2^48, about 2.8e14. The figures here stay
// below 10^14.
TEST(RoundingAsByHand, AmountsDividedByAnAreaOrAQuantity)
{
    Decimals d;
    Tally t{"quotients"};
    for (int i = 0; i < 100000; ++i) {
        // A rounded amount (2 decimals, up to 99,999.99) over a quantity of 0 to 3 decimals, as a
        // bill's unit price is worked out from its cost items.
        const Int amount = d.draw(7);
        const int bd = d.below(4);
        const Int divisor = d.draw(4 + bd);
        const double value = typed(amount, 2) / typed(divisor, bd);
        for (int places = 0; places <= 4; ++places)
            check(t, value, amount * power10(bd), divisor * 100, places,
                  [&] { return figureText(amount, 2) + " / " + figureText(divisor, bd); });
        // The sum of two to five products (up to 99.999 x 99.99 each) over an area of 0 to 2
        // decimals, at 0 to 2 places.
        Sum sum;
        for (int j = 2 + i % 4; j > 0; --j) {
            Product p;
            p.qd = d.below(4);
            p.rd = d.below(3);
            p.q = d.draw(2 + p.qd);
            p.r = d.draw(2 + p.rd);
            p.value = typed(p.q, p.qd) * typed(p.r, p.rd);
            sum.add(p);
        }
        const int ad = d.below(3);
        const Int area = d.draw(3 + ad);
        const double perArea = sum.value / typed(area, ad);
        for (int places = 0; places <= 2; ++places)
            check(t, perArea, sum.num * power10(ad), power10(5) * area, places,
                  [&] { return "(" + sum.text() + ") / " + figureText(area, ad); });
    }
    expectNone(t);
    EXPECT_GT(t.halves, 5000);
}

// Typed figures go by their text: a figure of up to 15 significant digits, which a double holds as
// written, rounds as written, at every size.
TEST(RoundingAsByHand, TypedFiguresGoByTheirText)
{
    Tally t{"typed figures"};
    const struct { const char *text; Int m; int k; } written[] = {
        {"1.005", 1005, 3}, {"2.675", 2675, 3}, {"-2.675", -2675, 3}, {"0.125", 125, 3}, {"1.0049", 10049, 4},
        {"10000000.005", 10000000005, 3}, {"68719476736.005", 68719476736005, 3}, {"999999999.99995", 99999999999995, 5},
    };
    for (const auto &w : written)
        for (int places = 0; places <= 4; ++places)
            check(t, std::strtod(w.text, nullptr), w.m, power10(w.k), places, [&] { return std::string(w.text); });
    Decimals d;
    for (int i = 0; i < 100000; ++i) {
        const int k = d.below(9);         // 0 to 8 decimals
        Int m = d.draw(15);               // up to 15 significant digits
        if (i % 2 == 0)                   // a half at one of the places half the time
            m = m - m % 10 + 5;
        if (i % 3 == 0)
            m = -m;
        const double value = typed(m, k);
        for (int places = 0; places <= 4; ++places)
            check(t, value, m, power10(k), places, [&] { return figureText(m, k); });
    }
    expectNone(t);
}

// A figure that already has no more decimals than asked keeps its value at any size.
TEST(RoundingAsByHand, FiguresWithNoMoreDecimalsKeepTheirValue)
{
    EXPECT_EQ(roundShortestDecimal(12345678901234.57, 2), 12345678901234.57);
    EXPECT_EQ(roundShortestDecimalText(12345678901234.57, 2), "12345678901234.57");
    EXPECT_EQ(roundShortestDecimal(-9876543210987.65, 2), -9876543210987.65);
    EXPECT_EQ(roundShortestDecimal(1e12, 2), 1e12);
    EXPECT_EQ(roundShortestDecimalText(1e12, 2), "1000000000000.00");
    EXPECT_EQ(roundShortestDecimal(540000000.00004, 4), 540000000.0);
    std::mt19937_64 random(20270102);
    long moved = 0, cases = 0;
    std::string first;
    for (int i = 0; i < 100000; ++i) {
        // Any double whose shortest text has at most `places` decimals, up to 17 digits.
        const double value = std::ldexp(double(random() >> 11), -53) * std::pow(10.0, double(random() % 18));
        const int places = int(random() % 5);
        const double figure = std::round(value * kDoublePowers[places]) / kDoublePowers[places];
        char text[400];
        const std::to_chars_result r = std::to_chars(text, text + sizeof text, figure, std::chars_format::fixed);
        const std::string shortest(text, r.ptr);
        const size_t point = shortest.find('.');
        if (point != std::string::npos && shortest.size() - point - 1 > size_t(places))
            continue;
        ++cases;
        // The text has exactly that many decimals and reads back as the figure.
        const std::string shown = roundShortestDecimalText(figure, places);
        const size_t shownPoint = shown.find('.');
        const bool laidOut = places == 0 ? shownPoint == std::string::npos
                                         : shownPoint != std::string::npos && shown.size() - shownPoint - 1 == size_t(places);
        if ((roundShortestDecimal(figure, places) != figure || !laidOut
             || std::strtod(shown.c_str(), nullptr) != figure) && ++moved == 1)
            first = shortest + " at " + std::to_string(places) + " gives " + shown;
    }
    EXPECT_EQ(moved, 0) << "of " << cases << ", first: " << first;
    EXPECT_GT(cases, 50000);
}

} // namespace kroundingasbyhand_test

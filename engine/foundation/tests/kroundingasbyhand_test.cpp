// The engine's rounding against figures rounded by hand: every expectation is worked out in
// integers from the decimal figures a user types (quantities, rates, areas), never from a double.
// Products and quotients are the double the program computes; sums and differences are the
// engine's (decimalSum, KDecimalSum).
#include "kfiguretext.h"
#include "knumeric.h"
#include <gtest/gtest.h>
#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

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

// A decimal figure of units (below 2^53) of 10^-k as typed: the double quotient is the nearest.
double typedUnits(Int m, int k)
{
    return double(m) / kDoublePowers[k];
}

// Figures of 0 to 4 decimals at magnitudes from 1 to 10^9: units of 10^-k.
Int figureOfMagnitude(Decimals &d, int k)
{
    return d.draw(9) * power10(k) + Int(d.random() % (unsigned long long)power10(k));
}

// Differences of two typed figures. Half of them are an exact half at the place rounded to,
// of either sign, most of them a small difference of large figures (where a double keeps least
// of the difference: near 10^6 nearly half of such halves went a unit low).
TEST(RoundingAsByHand, AMillionDifferencesOfTypedFigures)
{
    Decimals d;
    Tally t{"differences"};
    long negativeHalves = 0;
    for (int i = 0; i < 1000000; ++i) {
        const int places = d.below(4);
        int ka, kb;
        Int a, b;
        if (i % 2 == 0) {
            // a - b = -+D, D a half at places: its digit after them is 5 and nothing follows.
            const int k = places + 1 + d.below(4 - places);
            ka = d.below(k + 1);
            kb = k;
            a = figureOfMagnitude(d, ka);
            const Int step = power10(k - places);
            Int D = d.draw(int(std::log10(double(a))) + k - ka + 1);
            D = D - D % step + step / 2;
            const Int A = a * power10(k - ka);
            b = d.below(2) == 0 && A > D ? A - D : A + D;
        } else {
            ka = d.below(5);
            kb = d.below(5);
            a = figureOfMagnitude(d, ka);
            // A near neighbour of a half the time, any figure else.
            b = d.below(2) == 0 ? figureOfMagnitude(d, kb)
                                : std::max<Int>(1, a * power10(kb) / power10(ka) + Int(d.random() % 2001) - 1000);
        }
        const int k = std::max(ka, kb);
        const Int exact = a * power10(k - ka) - b * power10(k - kb);
        const long before = t.halves;
        check(t, decimalDifference(typedUnits(a, ka), typedUnits(b, kb)), exact, power10(k), places,
              [&] { return figureText(a, ka) + " - " + figureText(b, kb); });
        negativeHalves += t.halves > before && exact < 0;
    }
    expectNone(t);
    EXPECT_GE(t.halves, 500000);
    EXPECT_GT(negativeHalves, 200000);
}

// One term of a long sum: its value as computed and its units of 10^-5.
struct Term {
    double value;
    Int units;
};

// Cent amounts (kind 0), amounts of three decimals (1), products of a quantity of 0 to 3
// decimals and a rate of 0 to 2 (2), up to 10,000 each.
Term sumTerm(Decimals &d, int kind)
{
    switch (kind) {
    case 0: {
        const Int c = d.draw(6);
        return {typedUnits(c, 2), c * 1000};
    }
    case 1: {
        const Int m = d.draw(7);
        return {typedUnits(m, 3), m * 100};
    }
    default: {
        const int qd = d.below(4), rd = d.below(3);
        const Int q = d.draw(2 + qd), r = d.draw(2 + rd);
        return {typedUnits(q, qd) * typedUnits(r, rd), q * r * power10(5 - qd - rd)};
    }
    }
}

// A sum of count terms of one kind (or of all three), a quarter of them deducted when mixed,
// whose last term makes the total a half at places (or, with an area, a total whose quotient by
// the area is a half there); the total as KDecimalSum adds it up and its units of 10^-5.
struct LongSum {
    double total = 0;
    Int units = 0;
    Int area = 0;
    int areaDecimals = 0;
};

LongSum longSum(Decimals &d, int count, int places, bool overAnArea)
{
    const int kind = d.below(4);
    const bool mixed = d.below(2) == 0;
    KDecimalSum total;
    LongSum s;
    for (int j = 0; j + 1 < count; ++j) {
        Term term = sumTerm(d, kind == 3 ? d.below(3) : kind);
        if (mixed && d.below(4) == 0) {
            term.value = -term.value;
            term.units = -term.units;
        }
        total.add(term.value);
        s.units += term.units;
    }
    // The target near the sum so far and one more term, at a half.
    const Int near = s.units + sumTerm(d, 1).units;
    Int target;
    if (overAnArea) {
        s.areaDecimals = d.below(3);
        s.area = d.draw(3 + s.areaDecimals) + power10(s.areaDecimals);
        // S / A = (2q + 1) / 2 x 10^-places with S in units of 10^-5 and A in units of
        // 10^-areaDecimals: S = (2q + 1) A x 5 x 10^(4 - places - areaDecimals).
        const Int unit = s.area * 5 * power10(4 - places - s.areaDecimals);
        target = (2 * (near / (2 * unit)) + 1) * unit;
    } else {
        const Int step = power10(5 - places);
        target = near - near % step + step / 2;
    }
    const Int last = target - s.units;
    total.add(typedUnits(last, 5));
    s.units = target;
    s.total = total.value();
    return s;
}

// Sums of 2 to 10,000 terms (and a few of 100,000) at an exact half, and their quotients by an
// area: added one after the other, a total of 200 to 500 terms went a unit low one time in eleven.
TEST(RoundingAsByHand, SumsOfTwoToTenThousandTermsAtAHalfAndTheirQuotientsByAnArea)
{
    Decimals d;
    Tally sums{"sums"}, quotients{"quotients of sums"};
    for (int i = 0; i < 2400; ++i) {
        const int count = i < 20 ? 100000 : 2 + int(std::pow(9999.0, std::ldexp(double(d.random() >> 11), -53)));
        const int places = d.below(3);
        const bool overAnArea = i % 2 == 1;
        const LongSum s = longSum(d, std::min(count, i < 20 ? 100000 : 10000), places, overAnArea);
        const auto how = [&] { return std::to_string(count) + " terms, by hand " + figureText(s.units, 5); };
        if (!overAnArea) {
            for (int p = 0; p <= 4; ++p)
                check(sums, s.total, s.units, power10(5), p, how);
            continue;
        }
        check(sums, s.total, s.units, power10(5), 5, how);
        const double perArea = s.total / typedUnits(s.area, s.areaDecimals);
        for (int p = 0; p <= 2; ++p)
            check(quotients, perArea, s.units * power10(s.areaDecimals), power10(5) * s.area, p,
                  [&] { return "(" + how() + ") / " + figureText(s.area, s.areaDecimals); });
    }
    expectNone(sums);
    expectNone(quotients);
    EXPECT_GT(sums.halves, 1000);
    EXPECT_GT(quotients.halves, 1000);
}

// An amount with its tax, a net amount C in cents times 1.17, 1.13, 1.11, 1.09, 1.06 or 1.03,
// divided by the factor is C, a whole cent, though the double quotient lies an ulp or two off
// (1170 / 1.17 is 1000.0000000000001); the tax is the amount less that quotient, alone and over
// two to five units, and per area.
TEST(RoundingAsByHand, AmountsDividedByATaxFactorThenSubtracted)
{
    const int factors[] = {117, 113, 111, 109, 106, 103};
    Decimals d;
    Tally quotients{"quotients by a tax factor"}, taxes{"taxes"}, perArea{"taxes per area"};
    for (int i = 0; i < 100000; ++i) {
        const int units = 1 + i % 5;
        KDecimalSum gross, net;
        Int grossUnits = 0, netUnits = 0; // units of 10^-4
        for (int u = 0; u < units; ++u) {
            const Int C = d.draw(8); // up to a million
            const int f = factors[d.below(6)];
            const Int G = C * f; // 4 decimals
            const double g = typedUnits(G, 4);
            const double q = g / typedUnits(f, 2);
            for (int p = 0; p <= 2; ++p)
                check(quotients, q, C, 100, p, [&] { return figureText(G, 4) + " / " + figureText(f, 2); });
            for (int p = 0; p <= 3; ++p)
                check(taxes, decimalDifference(g, q), G - C * 100, power10(4), p,
                      [&] { return figureText(G, 4) + " - " + figureText(G, 4) + " / " + figureText(f, 2); });
            gross.add(g);
            net.add(q);
            grossUnits += G;
            netUnits += C * 100;
        }
        const double tax = decimalDifference(gross.value(), net.value());
        const Int exact = grossUnits - netUnits;
        for (int p = 0; p <= 3; ++p)
            check(taxes, tax, exact, power10(4), p, [&] { return std::to_string(units) + " units' tax"; });
        // Per area, and the difference the other way (net less gross), a negative half as often.
        const int ad = d.below(3);
        const Int area = d.draw(3 + ad) + power10(ad);
        for (int p = 0; p <= 2; ++p) {
            check(perArea, tax / typedUnits(area, ad), exact * power10(ad), power10(4) * area, p,
                  [&] { return std::to_string(units) + " units' tax over " + figureText(area, ad); });
            check(perArea, decimalDifference(net.value(), gross.value()) / typedUnits(area, ad), -exact * power10(ad),
                  power10(4) * area, p, [&] { return std::to_string(units) + " units' net less gross over " + figureText(area, ad); });
        }
    }
    expectNone(quotients);
    expectNone(taxes);
    expectNone(perArea);
    EXPECT_GT(taxes.halves, 20000);
}

// The issue's figures: typed differences, the machines of the tax-reform sample (two units of
// 1170 with their tax, 1000 without) over 4000 and 800 m2, and negative halves.
TEST(RoundingAsByHand, TheIssuesDifferences)
{
    EXPECT_EQ(roundShortestDecimal(decimalDifference(10.135, 10), 2), 0.14);
    EXPECT_EQ(roundShortestDecimal(decimalDifference(100.005, 100), 2), 0.01);
    EXPECT_EQ(roundShortestDecimal(decimalDifference(8939.863, 7941.188), 2), 998.68);
    const double net = 1170 / 1.17; // 1000.0000000000001
    const double machines = decimalSum(net, net);
    EXPECT_EQ(decimalDifference(2340, machines), 340);
    EXPECT_EQ(roundShortestDecimalText(decimalDifference(2340, machines) / 4000, 2), "0.09");
    EXPECT_EQ(roundShortestDecimalText(decimalDifference(machines / 4000, 2340.0 / 4000), 2), "-0.09");
    EXPECT_EQ(roundShortestDecimalText(decimalDifference(2340, machines) / 800, 2), "0.43");
    EXPECT_EQ(roundShortestDecimalText(decimalDifference(machines / 800, 2340.0 / 800), 2), "-0.43");
    EXPECT_EQ(roundShortestDecimalText(decimalDifference(-0.1, 0.025), 2), "-0.13");
    EXPECT_EQ(roundShortestDecimalText(decimalSum(-2.5, -0.175), 2), "-2.68");
}

// Held sums past 15 digits, up to the reach of their decimals: a figure of at most 15 significant
// digits in a binade from 2^36 (6.9e10) to the last one whose unit in its last place is below one
// of k decimals (2^52 whole, 2^48 tenths, 2^45 cents, 2^42 three decimals, 2^38 four), and one to
// three figures of k decimals below 10^(k+3) units, of either sign; the sum is worked out in
// integers and rounded at k decimals and at k - 1, where a quarter of them are exact halves.
TEST(RoundingAsByHand, HeldSumsUpToTheReachOfTheirDecimals)
{
    const int lastBinade[] = {52, 48, 45, 42, 38};
    Decimals d;
    Tally t{"held sums past 15 digits"};
    long pastFifteenDigits = 0;
    for (int k = 0; k <= 4; ++k)
        for (int e = 36; e <= lastBinade[k]; ++e)
            for (int i = 0; i < 2000; ++i) {
                const Int low = Int(1) << e, target = (low + Int(d.random() % (unsigned long long)low)) * power10(k);
                const int count = 1 + d.below(3);
                Int small[3], smallSum = 0;
                for (int j = 0; j < count; ++j) {
                    small[j] = 1 + Int(d.random() % (unsigned long long)power10(k + 3));
                    if (d.below(2) == 0)
                        small[j] = -small[j];
                    smallSum += small[j];
                }
                // The large figure in units of 10^-ka, its digits past the 15th dropped.
                Int large = target - smallSum;
                int ka = k;
                while (large >= power10(15) || large <= -power10(15)) {
                    large /= 10;
                    --ka;
                }
                Int sum = large * power10(k - ka) + smallSum;
                if (sum >= (Int(1) << (lastBinade[k] + 1)) * power10(k))
                    continue;
                if (k > 0 && i % 4 == 0) { // an exact half at k - 1 decimals
                    const Int fix = 5 - (sum % 10 + 10) % 10;
                    small[0] += fix;
                    sum += fix;
                }
                const double a = ka >= 0 ? typed(large, ka) : double(large * power10(-ka));
                double b[3];
                for (int j = 0; j < count; ++j)
                    b[j] = typed(small[j], k);
                pastFifteenDigits += (sum < 0 ? -sum : sum) >= power10(15);
                const auto how = [&] {
                    std::string text = ka >= 0 ? figureText(large, ka) : figureText(large * power10(-ka), 0);
                    for (int j = 0; j < count; ++j)
                        text += " + " + figureText(small[j], k);
                    return text;
                };
                FigureTotal total;
                total += a;
                for (int j = 0; j < count; ++j)
                    total += b[j];
                std::vector<double> values = {total.value()};
                if (count == 1)
                    values.insert(values.end(), {figureSum(a, b[0]), figureSum(b[0], a), decimalSum(a, b[0])});
                else
                    values.push_back(count == 2 ? figureTotal(b[0], a, b[1]) : figureTotal(b[0], b[1], a, b[2]));
                for (const double value : values)
                    for (int places = k; places >= std::max(0, k - 1); --places)
                        check(t, value, sum, power10(k), places, how);
            }
    expectNone(t);
    EXPECT_GT(t.halves, 5000);
    EXPECT_GT(pastFifteenDigits, 20000);
}

// The binade after each reach above, made alike: the sum is still the double nearest the exact
// sum of the figures, but a unit there is above one of the k-th decimal, so at k places some
// sums show a neighbour of the figure by hand; the reach stated is the one there is.
TEST(RoundingAsByHand, HeldSumsPastTheReachAreTheDoubleNearestTheirFigures)
{
    const int firstBinadePast[] = {53, 49, 46, 43, 39};
    Decimals d;
    for (int k = 0; k <= 4; ++k) {
        const int e = firstBinadePast[k];
        long cases = 0, notNearest = 0, shownOtherwise = 0;
        std::string first;
        for (int i = 0; i < 2000; ++i) {
            const Int low = Int(1) << e, target = (low + Int(d.random() % (unsigned long long)low)) * power10(k);
            const Int small = (1 + Int(d.random() % (unsigned long long)power10(k + 3))) * (d.below(2) == 0 ? 1 : -1);
            Int large = target - small;
            int ka = k;
            while (large >= power10(15)) {
                large /= 10;
                --ka;
            }
            const Int sum = large * power10(k - ka) + small;
            if (sum < low * power10(k) || sum >= 2 * low * power10(k))
                continue;
            ++cases;
            const double a = ka >= 0 ? typed(large, ka) : double(large * power10(-ka));
            const double b = typed(small, k);
            const std::string text = figureText(sum, k);
            const double nearest = std::strtod(text.c_str(), nullptr);
            FigureTotal total(a);
            total += b;
            for (const double value : {total.value(), figureSum(a, b), figureSum(b, a), decimalSum(a, b)})
                if (value != nearest && ++notNearest == 1)
                    first = (ka >= 0 ? figureText(large, ka) : figureText(large * power10(-ka), 0)) + " + " +
                            figureText(small, k) + " is not the double nearest " + text;
            shownOtherwise += roundShortestDecimalText(total.value(), k) != text;
        }
        SCOPED_TRACE("binade 2^" + std::to_string(e) + ", " + std::to_string(k) + " decimals");
        EXPECT_GT(cases, 1500);
        EXPECT_EQ(notNearest, 0) << first;
        EXPECT_GT(shownOtherwise, 0);
    }
}

// Balances of large cancelling terms: 2 to 200 figures of up to 15 digits from 10^10 to 5.6e14,
// each added and, in another order, taken off again, with 1 to 20 products of typed figures and
// cent amounts among them; the balance is those small terms' total by hand, at 0 to 4 places.
TEST(RoundingAsByHand, BalancesOfLargeCancellingTerms)
{
    Decimals d;
    Tally t{"balances"};
    for (int i = 0; i < 4000; ++i) {
        const int count = 2 + d.below(199), smallCount = 1 + d.below(20);
        std::vector<double> large;
        for (int j = 0; j < count; ++j) {
            // 11 to 15 integer digits (up to 5.6e14), the rest of 15 digits decimals.
            const int digits = 11 + d.below(5), kd = 15 - digits;
            Int m = d.draw(15);
            while (m < power10(14))
                m = m * 10 + d.below(10);
            double value = typed(m, kd);
            if (std::fabs(value) >= 0x1p49)
                value = typed(m / 10, kd);
            large.push_back(d.below(2) == 0 ? value : -value);
        }
        std::vector<double> taken = large;
        std::shuffle(taken.begin(), taken.end(), d.random);
        FigureTotal balance;
        Int units = 0; // of 10^-5
        size_t nextLarge = 0, nextTaken = 0;
        std::string text;
        for (int j = 0; j < smallCount; ++j) {
            const Term term = sumTerm(d, d.below(3));
            const int spread = int(large.size()) / smallCount + 1;
            for (int n = 0; n < spread && nextLarge < large.size(); ++n)
                balance += large[nextLarge++];
            balance += term.value;
            units += term.units;
            text += " + " + figureText(term.units, 5);
            for (int n = 0; n < spread / 2 && nextTaken < nextLarge; ++n)
                balance -= taken[nextTaken++];
        }
        while (nextLarge < large.size())
            balance += large[nextLarge++];
        while (nextTaken < taken.size())
            balance -= taken[nextTaken++];
        const double value = balance.value();
        for (int places = 0; places <= 4; ++places)
            check(t, value, units, power10(5), places,
                  [&] { return std::to_string(count) + " large terms and back," + text; });
    }
    expectNone(t);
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

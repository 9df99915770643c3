// The one rule of what a figure is (heldFigure, kdecimalsum.h) against exact arithmetic: a value
// is the figure of 15 significant digits (below 2^-26 of 22 decimals) it lies within 2^-51 of its
// magnitude of, worked out here on the value's exact binary digits and the figure's decimal ones
// in whole numbers, never through a double's product or a format call.
#include "kfiguretext.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace kfigurerule_test {

// A whole number of any size, base 2^32, least significant limb first.
struct Whole {
    std::vector<uint32_t> limbs;

    explicit Whole(uint64_t v = 0)
    {
        for (; v != 0; v >>= 32)
            limbs.push_back(uint32_t(v));
    }
    void trim()
    {
        while (!limbs.empty() && limbs.back() == 0)
            limbs.pop_back();
    }
    Whole times(uint32_t f) const
    {
        Whole r;
        uint64_t carry = 0;
        for (const uint32_t l : limbs) {
            const uint64_t p = uint64_t(l) * f + carry;
            r.limbs.push_back(uint32_t(p));
            carry = p >> 32;
        }
        if (carry)
            r.limbs.push_back(uint32_t(carry));
        r.trim();
        return r;
    }
    Whole shiftedLeft(int bits) const
    {
        Whole r;
        r.limbs.assign(size_t(bits / 32), 0);
        uint32_t carry = 0;
        const int s = bits % 32;
        for (const uint32_t l : limbs) {
            r.limbs.push_back(s ? (l << s) | carry : l);
            carry = s ? l >> (32 - s) : 0;
        }
        if (carry)
            r.limbs.push_back(carry);
        r.trim();
        return r;
    }
    // The whole part of this / 2^bits.
    Whole shiftedRight(int bits) const
    {
        Whole r;
        const size_t skip = size_t(bits / 32);
        const int s = bits % 32;
        for (size_t i = skip; i < limbs.size(); ++i) {
            const uint64_t high = i + 1 < limbs.size() ? limbs[i + 1] : 0;
            r.limbs.push_back(uint32_t(((high << 32) | limbs[i]) >> s));
        }
        r.trim();
        return r;
    }
    uint64_t low64() const { return (limbs.size() > 1 ? uint64_t(limbs[1]) << 32 : 0) | (limbs.empty() ? 0 : limbs[0]); }
};

int compare(const Whole &a, const Whole &b)
{
    if (a.limbs.size() != b.limbs.size())
        return a.limbs.size() < b.limbs.size() ? -1 : 1;
    for (size_t i = a.limbs.size(); i-- > 0;)
        if (a.limbs[i] != b.limbs[i])
            return a.limbs[i] < b.limbs[i] ? -1 : 1;
    return 0;
}

// a - b for a >= b.
Whole minus(const Whole &a, const Whole &b)
{
    Whole r;
    int64_t borrow = 0;
    for (size_t i = 0; i < a.limbs.size(); ++i) {
        int64_t d = int64_t(a.limbs[i]) - (i < b.limbs.size() ? int64_t(b.limbs[i]) : 0) - borrow;
        borrow = d < 0;
        r.limbs.push_back(uint32_t(d + (borrow << 32)));
    }
    r.trim();
    return r;
}

Whole tenTo(int n)
{
    Whole p(1);
    while (n-- > 0)
        p = p.times(10);
    return p;
}

// What the rule says of a positive double v below 2^49, worked out exactly: the figure's units
// of 10^-decimals, whether v lies within 2^-51 of v of it, and whether that is too near the bound
// for any double computation to tell (within 2^-40 of it).
struct Exact {
    uint64_t units = 0;
    int decimals = 0;
    bool figure = false;
    bool atTheBound = false;
};

// 10^t <= m / 2^shift.
bool atLeastTenTo(const Whole &m, int shift, int t)
{
    if (t >= 0)
        return compare(tenTo(t).shiftedLeft(shift), m) <= 0;
    Whole scaled = m;
    for (int i = 0; i < -t; ++i)
        scaled = scaled.times(10);
    return compare(Whole(1).shiftedLeft(shift), scaled) <= 0;
}

Exact exactly(double v)
{
    int e = 0;
    const double fraction = std::frexp(v, &e); // v = fraction 2^e, fraction in [1/2, 1)
    const Whole m(uint64_t(std::ldexp(fraction, 53)));
    const int shift = 53 - e; // v = m / 2^shift, shift > 4 below 2^49
    int k = 15;
    while (!atLeastTenTo(m, shift, k))
        --k;
    Exact r;
    r.decimals = v < 0x1p-26 ? 22 : 14 - k;
    // v 10^decimals = scaled / 2^shift: the figure is the whole nearest it.
    Whole scaled = m;
    for (int i = 0; i < r.decimals; ++i)
        scaled = scaled.times(10);
    const Whole below = scaled.shiftedRight(shift);
    const Whole rest = minus(scaled, below.shiftedLeft(shift));
    const bool up = compare(rest.shiftedLeft(1), Whole(1).shiftedLeft(shift)) >= 0;
    r.units = below.low64() + (up ? 1 : 0);
    const Whole distance = up ? minus(Whole(1).shiftedLeft(shift), rest) : rest;
    // Within 2^-51 of v: 2^51 distance < v 10^decimals 2^shift.
    const Whole lhs = distance.shiftedLeft(51);
    r.figure = compare(lhs, scaled) < 0;
    // Too near to tell: |2^51 distance - v 10^decimals 2^shift| below 2^-40 of the latter.
    const Whole gap = r.figure ? minus(scaled, lhs) : minus(lhs, scaled);
    r.atTheBound = compare(gap.shiftedLeft(40), scaled) < 0;
    return r;
}

double figureDouble(uint64_t units, int decimals)
{
    const std::string text = std::to_string(units) + "e-" + std::to_string(decimals);
    return std::strtod(text.c_str(), nullptr); // correctly rounded: the double nearest the figure
}

struct Tally {
    long cases = 0, figures = 0, halves = 0, atTheBound = 0, wrong = 0;
    std::ostringstream first;
};

// The rule's every reading of v: held alone, twice by the helper, the engine's operator and a
// total, held again, and of the opposite sign.
void check(Tally &t, double v)
{
    // From 2^49 a value is the figure its double is.
    const Exact x = v < 0x1p49 ? exactly(v) : Exact();
    ++t.cases;
    if (x.atTheBound) {
        ++t.atTheBound;
        return;
    }
    t.figures += x.figure;
    const double expected = x.figure ? figureDouble(x.units, x.decimals) : v;
    FigureTotal total;
    total += v;
    total += v;
    const double held = heldFigure(v);
    // The engine's operator keeps its operands as computed below 2^-26 and from 2^49.
    const double operatorSum = v >= 0x1p-26 && v < 0x1p49 ? 2 * expected : v + v;
    const bool right = held == expected && holdAtDecimalDigits(v, v) == expected && heldFigure(held) == held &&
                       figureSum(v, v) == 2 * expected && decimalSum(v, v) == operatorSum &&
                       total.value() == 2 * expected && heldFigure(-v) == -expected;
    if (!right && ++t.wrong <= 8) {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", v);
        t.first << "  " << text << ": by hand " << (x.figure ? std::to_string(x.units) + "e-" + std::to_string(x.decimals)
                                                             : std::string("no figure"))
                << ", held " << held << "\n";
    }
}

// The value: 99069460480.97265625 lies 4.375e-5 from 99069460480.9727, within 2^-51 of it
// (4.39957e-5), though v x 10^4 rounds to a double at an exact half.
TEST(OneRuleOfAFigure, AValueNearTheTopOfADecadeIsTheFigureItLiesNear)
{
    const double v = 99069460480.97265625;
    EXPECT_EQ(v * 1e4 - std::floor(v * 1e4), 0.5);
    EXPECT_EQ(heldFigure(v), std::strtod("99069460480.9727", nullptr));
    EXPECT_EQ(figureSum(v, v), std::strtod("198138920961.9454", nullptr));
    Tally t;
    check(t, v);
    EXPECT_EQ(t.wrong, 0) << t.first.str();
}

// Figures at 0.98 to 0.9999 of every decade from 10^-8 to 2^49, each as typed and up to eight
// units in its last place off (as computed), and values whose product by the decade's scale is a
// double at an exact half, where the nearest whole is the one the product's rounding hid.
TEST(OneRuleOfAFigure, EveryValueNearTheTopOfEveryDecadeAndAtEveryHalf)
{
    std::mt19937_64 random(20270104);
    Tally t;
    for (int k = -8; k <= 14; ++k) {
        const double top = std::pow(10.0, k + 1);
        const int decimals = 14 - k;
        for (int i = 0; i < 400; ++i) {
            // Units of 10^-decimals from 0.98 to 0.9999 of the decade's top.
            const uint64_t units = 980000000000000ull + random() % 19900000000000ull;
            // Past 2^49, the top of the last binade read instead.
            const double v = k < 14 ? figureDouble(units, decimals) : 0x1p49 * double(units) / 1e15;
            for (int off = -8; off <= 8; ++off) {
                double w = v;
                for (int s = 0; s < std::abs(off); ++s)
                    w = std::nextafter(w, off < 0 ? 0.0 : top * 10);
                check(t, w);
            }
            // Around the half between two figures: the values whose scaled double is that half.
            const double scale = std::pow(10.0, decimals);
            double w = std::strtod((std::to_string(units) + ".5e-" + std::to_string(decimals)).c_str(), nullptr);
            for (int s = 0; s < 8; ++s)
                w = std::nextafter(w, 0.0);
            for (int s = 0; s < 16 && w < 0x1p49; ++s, w = std::nextafter(w, top * 10)) {
                const double scaled = w * scale;
                if (scaled - std::floor(scaled) == 0.5) {
                    ++t.halves;
                    check(t, w);
                }
            }
        }
    }
    // Just below 2^-26, where figures of 22 decimals are read.
    for (int i = 0; i < 2000; ++i) {
        const double v = figureDouble(13000000 + random() % 1900000, 15);
        check(t, v);
        check(t, std::nextafter(v, 1.0));
    }
    EXPECT_EQ(t.wrong, 0) << t.wrong << " of " << t.cases << " read otherwise than by hand, first:\n" << t.first.str();
    EXPECT_GT(t.cases, 150000);
    EXPECT_GT(t.figures, t.cases / 3);
    EXPECT_GT(t.halves, 1000);
    EXPECT_LT(t.atTheBound, t.cases / 1000);
}

} // namespace kfigurerule_test

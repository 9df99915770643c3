#pragma once
// Sums and differences of figures as their decimals combine (decimalSum, KDecimalSum below). The
// engine's arithmetic operators and aggregates, and through figureSum / FigureTotal
// (kfiguretext.h) every total, difference and balance the product computes, go through them.
#include <QtGlobal>

namespace kdecimal {
// Per binade of magnitudes [2^e, 2^(e+1)) from kFirstBinade to kLastBinade: the power of ten
// 10^(d+1) above the binade's start 10^d <= 2^e, and the scales 10^(14 - d) and 10^(13 - d) that
// put the 15th significant digit of a magnitude below and at or above that power in the units.
struct Binade {
    double decade;
    double scale[2];
};
constexpr int kFirstBinade = -26; // from 1.5e-8
constexpr int kLastBinade = 48;   // to 5.6e14
struct Binades {
    Binade at[kLastBinade - kFirstBinade + 1];
};
extern const Binades kBinades;

inline bool isWhole(double value) { return (value + 0x1.8p52) - 0x1.8p52 == value; } // also infinities
inline double larger(double a, double b) { return a > b ? a : b; }
inline double absolute(double a) { return a < 0 ? -a : a; }
double holdNearTolerance(double value, double scale, double units, double tolerance);

inline double hold(double value, double magnitude)
{
    quint64 bits;
    static_assert(sizeof bits == sizeof magnitude, "a double is 64 bits");
    __builtin_memcpy(&bits, &magnitude, sizeof bits);
    const unsigned index = unsigned(int(bits >> 52) - 1023 - kFirstBinade);
    if (index > unsigned(kLastBinade - kFirstBinade)) // also NaN
        return value;
    const Binade &binade = kBinades.at[index];
    const double scale = binade.scale[magnitude >= binade.decade];
    // In units of the 15th digit: below 2 x 10^15, so the magic constant rounds it to a whole.
    const double scaled = value * scale;
    const double units = (scaled + 0x1.8p52) - 0x1.8p52;
    const double off = absolute(scaled - units);
    // Two units in the last place of the magnitude. The product's own rounding is at most a
    // quarter of that, so only near the tolerance is the offset worked out exactly.
    const double tolerance = 0x1p-51 * magnitude * scale;
    if (Q_UNLIKELY(absolute(off - tolerance) <= 0.25 * tolerance))
        return holdNearTolerance(value, scale, units, tolerance);
    // Both are exact, so the quotient is the double nearest the 15-digit figure.
    return off <= tolerance ? units / scale : value;
}
} // namespace kdecimal

// A double holds a typed figure within half a unit in its last place, so a difference carries the
// error of its larger operand, many units in the last place of the result (100.005 - 100 is
// 0.00499999999999545; 1170 - 1170 / 1.17 is 169.9999999999999). The sum or difference is held
// at 15 significant digits of the larger of its operands and itself, as decimal arithmetic keeps
// it, when it lies within 2 units in the last place of that magnitude of such a figure: it is then
// the double nearest that figure (100.005 - 100 gives 0.005, 0.1 + 0.2 gives 0.3). Typed figures
// lie within 1.25 such units, sums and differences of two products of typed figures or of a
// quotient by a tax factor within 2; a value farther from every 15-digit figure (1 / 3 + 1) stays
// as computed. A whole result is exact and returned at once; below 1.5e-8 and beyond 5.6e14 the
// magnitude holds no 15-digit figure finer than a double does, and the result stays as computed.
inline double decimalSum(double a, double b)
{
    const double r = a + b;
    if (kdecimal::isWhole(r))
        return r;
    using namespace kdecimal;
    return hold(r, larger(larger(absolute(a), absolute(b)), absolute(r)));
}

inline double decimalDifference(double a, double b) { return decimalSum(a, -b); }

// The value held at 15 significant digits of magnitude (at least |value|), as above.
inline double holdAtDecimalDigits(double value, double magnitude)
{
    using namespace kdecimal;
    return isWhole(value) ? value : hold(value, larger(magnitude, absolute(value)));
}

// A sum of any number of figures, each added exactly (a compensated sum, its rests gathered
// apart), held once at its end at 15 significant digits of the sum of the terms' magnitudes: cent
// amounts and products of typed figures, up to 100,000 of them and of either sign, give the double
// nearest their decimal sum. A term that is no finite number makes the sum that value (NaN for
// two infinities of opposite signs).
class KDecimalSum {
public:
    KDecimalSum() = default;
    explicit KDecimalSum(double first) { add(first); }
    void add(double x)
    {
        const double t = m_sum + x;
        const double z = t - m_sum;
        m_rest += (m_sum - (t - z)) + (x - z);
        m_sum = t;
        m_magnitude += kdecimal::absolute(x);
    }
    void subtract(double x) { add(-x); }
    KDecimalSum &operator+=(double x)
    {
        add(x);
        return *this;
    }
    KDecimalSum &operator-=(double x)
    {
        add(-x);
        return *this;
    }
    double value() const
    {
        if (!(m_sum - m_sum == 0)) // an infinity or NaN
            return m_sum;
        const double r = m_sum + m_rest;
        if (kdecimal::isWhole(r))
            return r;
        return kdecimal::hold(r, kdecimal::larger(m_magnitude, kdecimal::absolute(r)));
    }

private:
    double m_sum = 0;
    double m_rest = 0;      // what each addition's rounding left out
    double m_magnitude = 0; // the sum of the terms' magnitudes
};

// The sum of a few figures, as a KDecimalSum of them.
template <class... More> double decimalTotal(double first, More... more)
{
    KDecimalSum total(first);
    (total.add(double(more)), ...);
    return total.value();
}

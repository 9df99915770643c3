#pragma once
// Sums and differences of figures as their decimals combine (decimalSum, KDecimalSum below). The
// engine's arithmetic operators and aggregates, and through figureSum / FigureTotal
// (kfiguretext.h) every total, difference and balance the product computes, go through them.
#include <QtGlobal>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kdecimal {
// Per biased binary exponent of a magnitude (its 11 exponent bits, binade [2^e, 2^(e+1))): the
// power of ten 10^(d+1) above the binade's start 10^d <= 2^e, and the scale 10^(14 - d) that puts
// the 15th significant digit of the binade's magnitudes below that power in the units of the
// scaled figure; those at or above it take the next binade's scale, 10^(13 - d). Binades outside
// 1.5e-8 to 5.6e14 hold nothing: a magnitude there never reaches its decade, and its scale is NaN.
constexpr int kFirstBinade = -26;
constexpr int kLastBinade = 48;
struct Binades {
    double decade[2048];
    double scale[2048 + 1]; // the one after the last exponent for infinities and NaN
};
extern const Binades kBinades;

inline bool isWhole(double value) { return (value + 0x1.8p52) - 0x1.8p52 == value; } // also infinities
inline double larger(double a, double b) { return a > b ? a : b; }
inline double absolute(double a) { return __builtin_fabs(a); } // no branch on the sign
// The power of two at or below a positive magnitude (its exponent bits alone).
inline double binadeOf(double magnitude)
{
#ifdef __SSE2__
    return _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(magnitude), _mm_castsi128_pd(_mm_set_epi64x(0, 0x7FF0000000000000ll))));
#else
    quint64 bits;
    __builtin_memcpy(&bits, &magnitude, sizeof bits);
    bits &= 0x7FF0000000000000ull;
    double power;
    __builtin_memcpy(&power, &bits, sizeof power);
    return power;
#endif
}

// The value held at 15 significant digits of magnitude (at least |value|, not negative).
Q_ALWAYS_INLINE double hold(double value, double magnitude)
{
    quint64 bits;
    static_assert(sizeof bits == sizeof magnitude, "a double is 64 bits");
    __builtin_memcpy(&bits, &magnitude, sizeof bits);
    const unsigned exponent = unsigned(bits >> 52); // the magnitude is not negative
    const double scale = kBinades.scale[exponent + (magnitude >= kBinades.decade[exponent])];
    // In units of the 15th digit: below 2 x 10^15, so the magic constant rounds it to a whole.
    const double scaled = value * scale;
    const double units = (scaled + 0x1.8p52) - 0x1.8p52;
    // Within two units in the last place of the magnitude (typed figures lie within 1.25; the
    // product's own rounding moves the offset by at most half a unit). Both are exact, so the
    // quotient is the double nearest the figure. A NaN scale fails the test.
    return absolute(scaled - units) <= 0x1p-51 * magnitude * scale ? units / scale : value;
}
} // namespace kdecimal

// A double holds a typed figure within half a unit in its last place, so a difference carries the
// error of its larger operand, many units in the last place of the result (100.005 - 100 is
// 0.00499999999999545; 1170 - 1170 / 1.17 is 169.9999999999999), and a running total gathers one
// rounding per term. heldSum holds a sum or difference with a fraction at 15 significant digits
// of its operands' magnitudes (|a| + |b|, the larger operand or a decade above it), as decimal
// arithmetic keeps it, when it lies within 2 units in the last place of that magnitude of such a
// figure: it is then the double nearest that figure (100.005 - 100 gives 0.005, 0.1 + 0.2 gives
// 0.3). Typed figures lie within one such unit, sums and differences of two products of typed
// figures or of a quotient by a tax factor within 2; a value farther from every 15-digit figure
// (1 / 3 + 1) stays as computed. Below 1.5e-8 and beyond 5.6e14 the magnitude holds no 15-digit
// figure finer than a double does.
Q_ALWAYS_INLINE double heldSum(double a, double b)
{
    const double r = a + b;
    // |a| + |b| is at least |r| and at most twice the larger operand.
    return kdecimal::isWhole(r) ? r : kdecimal::hold(r, kdecimal::absolute(a) + kdecimal::absolute(b));
}

Q_ALWAYS_INLINE double heldDifference(double a, double b) { return heldSum(a, -b); }

// The engine's "+" and "-" on Float operands, inlined into every kernel (a call would cost the
// interpreter its registers): held as heldSum where a double loses the figure, a difference that
// falls below the binade of its larger operand and a sum of one sign that rounds with a fraction
// in it. The rest stays as computed, a few comparisons on the common path: a sum that is exact
// with a whole operand is the figure already, and a difference within the binade of its larger
// operand lies within 1.5 units in its own last place of the figure (exactly it when an operand
// is whole), which the one rounding takes as the figure.
Q_ALWAYS_INLINE double decimalSum(double a, double b)
{
    using namespace kdecimal;
    const double r = a + b, ma = absolute(a), mb = absolute(b), mr = absolute(r);
    const double m = ma + mb, big = larger(ma, mb);
    // One sign: m - big is the smaller magnitude when the sum is exact and else differs from it by
    // the rounding of m, so a whole one is a whole operand added exactly (or one whose fraction lies
    // below the sum's last place).
    if (mr == m)
        return isWhole(m - big) ? r : hold(r, m);
    return mr < binadeOf(big) ? hold(r, m) : r;
}

Q_ALWAYS_INLINE double decimalDifference(double a, double b) { return decimalSum(a, -b); }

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

#pragma once
// Sums and differences of figures as their decimals combine (heldSum, decimalSum, KDecimalSum
// below). The engine's arithmetic operators and aggregates, and through figureSum / FigureTotal
// (kfiguretext.h) every total, difference and balance the product computes, go through them.
//
// A double holds a typed figure within half a unit in its last place, so a difference carries the
// error of its larger operand, many units in the last place of the result (100.005 - 100 is
// 0.00499999999999545; 1170 - 1170 / 1.17 is 169.9999999999999), and a running total gathers one
// rounding per term. Here each term is read as the figure it holds, and the figures are added
// exactly, as whole numbers of units of the finest decimal among them:
// - A term within 2^-51 of its magnitude (2 to 4 units in its last place) of a figure of at most
//   15 significant digits is that figure: a typed figure lies within half a unit, a product of two
//   typed figures or a quotient by a tax factor within 3 (1170 / 1.17 is 1000). Below 1.5e-8 a
//   figure of at most 22 decimals is read so; from 2^49 (5.6e14) a term is the figure its double
//   is (a multiple of 1/8, whole from 2^52). Any other term (1 / 3, a product of 17 digits) holds
//   no such figure and is added as the double it is.
// - The result is the double nearest the exact sum, so the one rounding to the terms' decimals
//   gives the sum by hand wherever a double tells figures of those decimals apart, that is where a
//   unit in the sum's last place is below one of its last decimal: whole figures below 2^53
//   (9.0e15), tenths below 2^49 (5.6e14), cents below 2^46 (7.0e13), three decimals below 2^43
//   (8.8e12), four below 2^39 (5.5e11): 16 significant digits where the sum's first digits are
//   small, 15 at least. Sums of a 15-digit figure and one of those decimals in every binade bear
//   this out, each a unit off somewhere in the binade after; the tests measure both sides
//   (RoundingAsByHand.HeldSumsUpToTheReachOfTheirDecimals, ...PastTheReach...). Cancelling terms
//   keep their digits: 12345678901.23 - 12345678901.23 + 2.659 x 37.61 is 100.00499. Beyond, the
//   result is still the double nearest the exact sum, which the double cannot tell from its
//   neighbours: shown at those decimals, some sums there are a unit off the figure by hand.
// - Nothing added moves nothing: a sum with one term that is not zero is that term as it is.
// A sum of more than 15 digits read again as a term is taken at 15 where it lies that near such a
// figure (a double cannot tell the two apart): a total of such figures is kept in one KDecimalSum,
// not added up through doubles.
#include <QtGlobal>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kdecimal {
// Per biased binary exponent of a magnitude (its 11 exponent bits, binade [2^e, 2^(e+1))): the
// power of ten 10^(d+1) above the binade's start 10^d <= 2^e, and the scale 10^(14 - d) (with its
// exponent, and the window of surelyNearWhole in its units) that puts the 15th significant digit
// of the binade's magnitudes below that power in the units of the scaled figure; those at or above
// it take the next binade's scale, 10^(13 - d). Binades outside 1.5e-8 to 5.6e14 read no 15-digit
// figure: their scale is NaN. Scale and window are twice over, for both lanes of a vector.
constexpr int kFirstBinade = -26;
constexpr int kLastBinade = 48;
struct alignas(16) Scale {
    double scale[2];
    double window[2];
};
struct Binades {
    double decade[2048];
    Scale scales[2048 + 1]; // the one after the last exponent for infinities and NaN
    signed char decimals[2048 + 1];
    // By the exponent alone, the scale of the binade's largest magnitudes: 15 digits where the
    // binade lies within one decade, 14 for those below the decade it crosses (a figure of 15
    // digits there takes the exact sum out of line), with no comparison on the way.
    Scale binadeScales[2048];
};
extern const Binades kBinades;

inline double larger(double a, double b) { return a > b ? a : b; }
inline double absolute(double a) { return __builtin_fabs(a); } // no branch on the sign
// The nearest whole number of a value below 2^51 in magnitude.
inline double nearestWhole(double value) { return (value + 0x1.8p52) - 0x1.8p52; }
// The biased exponent of a magnitude that is not negative.
inline unsigned exponentOf(double magnitude)
{
    quint64 bits;
    __builtin_memcpy(&bits, &magnitude, sizeof bits);
    return unsigned(bits >> 52);
}
// The index in kBinades.scales of a positive magnitude's scale.
inline unsigned binadeIndex(double magnitude)
{
    quint64 bits;
    static_assert(sizeof bits == sizeof magnitude, "a double is 64 bits");
    __builtin_memcpy(&bits, &magnitude, sizeof bits);
    const unsigned exponent = unsigned(bits >> 52); // the magnitude is not negative
    return exponent + (magnitude >= kBinades.decade[exponent]);
}
// A term is a figure where it lies within 2^-51 of its magnitude (2 to 4 units in its last place)
// of a whole number of the scale's units. The scaled double is off the scaled term by a quarter of
// that at most, so one within three quarters of it surely is; the rest of them take the exact test
// out of line. False for zero, infinities and NaN.
constexpr double kSureWindow = 0x1.8p-52; // 3/4 of 2^-51
inline bool surelyNearWhole(double scaled, double whole) { return absolute(scaled - whole) < kSureWindow * absolute(scaled); }

// Both terms scaled to the digits of the larger magnitude's binade (binadeScales, by its biased
// exponent): the mask of those that surely lie at a whole number of its units, as surelyNearWhole
// says (1 for a, 2 for b). Where both do, sum is the double nearest the sum of their figures: both
// are below 10^15 units, so their sum is exact, and the quotient of two exact doubles is correctly
// rounded. A NaN scale (no 15-digit figure at that size) fails both.
Q_ALWAYS_INLINE int figuresAtExponent(double a, double b, unsigned exponent, double &sum)
{
#ifdef __SSE2__
    // Both terms at once, a in the low lane and b in the high one.
    const Scale &at = kBinades.binadeScales[exponent];
    const __m128d terms = _mm_set_pd(b, a);
    const __m128d noSign = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m128d magnitudes = _mm_and_pd(terms, noSign);
    const __m128d scaled = _mm_mul_pd(terms, _mm_load_pd(at.scale));
    const __m128d magic = _mm_set1_pd(0x1.8p52);
    const __m128d units = _mm_sub_pd(_mm_add_pd(scaled, magic), magic);
    const __m128d offsets = _mm_and_pd(_mm_sub_pd(scaled, units), noSign);
    sum = (_mm_cvtsd_f64(units) + _mm_cvtsd_f64(_mm_unpackhi_pd(units, units))) / at.scale[0];
    return _mm_movemask_pd(_mm_cmplt_pd(offsets, _mm_mul_pd(magnitudes, _mm_load_pd(at.window))));
#else
    const Scale &at = kBinades.binadeScales[exponent];
    const double sa = a * at.scale[0], sb = b * at.scale[0];
    const double ua = nearestWhole(sa), ub = nearestWhole(sb);
    sum = (ua + ub) / at.scale[0];
    return int(absolute(sa - ua) < absolute(a) * at.window[0]) | int(absolute(sb - ub) < absolute(b) * at.window[0]) << 1;
#endif
}

Q_ALWAYS_INLINE int figuresAtTheLarger(double a, double b, double &sum)
{
    // The scale found from the larger magnitude's exponent (the lookup starts sooner so).
    return figuresAtExponent(a, b, exponentOf(larger(absolute(a), absolute(b))), sum);
}

// The larger of two terms' biased exponents, from their bits: where the terms are read from
// memory (the engine's kernels), the scale's lookup starts from integer registers, without the
// comparison of magnitudes and the move out of the vector registers on the way. It is the larger
// magnitude's exponent but for a NaN a, whose 2047 it gives where the comparison gives b's: the
// NaN scale then fails both terms, and operatorSum's sum is a's NaN either way.
inline unsigned largerExponent(quint64 bitsA, quint64 bitsB)
{
    const unsigned exponentA = unsigned(bitsA >> 52) & 0x7FF, exponentB = unsigned(bitsB >> 52) & 0x7FF;
    return exponentA > exponentB ? exponentA : exponentB;
}

// The exact sum of two terms that are not both figures at the digits of the larger's binade; the
// engine operator's sum of such terms, figuresAtTheLarger's mask given (decimalSum below).
// Both pure and cold, so a loop around a sum keeps its registers and what it read from memory.
Q_DECL_PURE_FUNCTION Q_DECL_COLD_FUNCTION double exactSum(double a, double b);
Q_DECL_PURE_FUNCTION Q_DECL_COLD_FUNCTION double operatorSum(double a, double b, int figures);
} // namespace kdecimal

// The sum of two figures as their decimals combine (see above). The common case, both terms
// figures at the digits of the larger magnitude's binade, is two scalings and a division; a term
// with more decimals than those, or no figure, takes the exact sum out of line.
Q_ALWAYS_INLINE double heldSum(double a, double b)
{
    double sum;
    if (Q_LIKELY(kdecimal::figuresAtTheLarger(a, b, sum) == 3))
        return sum;
    return kdecimal::exactSum(a, b);
}

Q_ALWAYS_INLINE double heldDifference(double a, double b) { return heldSum(a, -b); }

// The engine's "+" and "-" on Float operands, inlined into every kernel (a call would cost the
// interpreter its registers): heldSum's sum, but where the larger operand surely holds no 15-digit
// figure, or lies below 1.5e-8 or from 2^49 on, the sum stays as computed, out of line
// (operatorSum; heldSum adds the smaller's figure to it exactly: the two differ by that figure's
// hold at most, within a unit in the sum's last place).
//
// decimalSumAtExponent is that sum with the larger of the terms' exponents given
// (kdecimal::largerExponent of their bits, where the kernels read the terms from memory).
Q_ALWAYS_INLINE double decimalSumAtExponent(double a, double b, unsigned exponent)
{
    double sum;
    const int figures = kdecimal::figuresAtExponent(a, b, exponent, sum);
    if (Q_LIKELY(figures == 3))
        return sum;
    return kdecimal::operatorSum(a, b, figures);
}

Q_ALWAYS_INLINE double decimalSum(double a, double b)
{
    using namespace kdecimal;
    return decimalSumAtExponent(a, b, exponentOf(larger(absolute(a), absolute(b))));
}

Q_ALWAYS_INLINE double decimalDifference(double a, double b) { return decimalSum(a, -b); }

// A value held at 15 significant digits of magnitude (at least |value|): the double nearest the
// figure of those digits (below 1.5e-8, of at most 22 decimals) it lies within 2^-51 of that
// magnitude of, else the value as it is (as also from 2^49 on): 3 x 1.1 is 3.3.
double holdAtDecimalDigits(double value, double magnitude);

// The one rule of what a figure is, by which every sum here reads its terms: the double nearest
// the figure a value holds (above, at its own magnitude), or the value itself where it holds
// none. 1.1 x 3 and 3.3 are the figure 3.3; 444444444224.4441, within 2^-51 of its magnitude of
// 444444444224.444, is that figure, since a double there cannot tell the two apart; 1 / 3 and
// 444444444224.444224 hold none. A held figure is held as it is.
inline double heldFigure(double value) { return holdAtDecimalDigits(value, kdecimal::absolute(value)); }

// A sum of any number of figures, read and added exactly as above: cent amounts, products of
// typed figures and their balances, any number of them and of either sign, give the double
// nearest their decimal sum. A term that is no finite number makes the sum that value (NaN for
// two infinities of opposite signs).
class KDecimalSum {
public:
    KDecimalSum() = default;
    explicit KDecimalSum(double first) { add(first); }
    void add(double x)
    {
        // The common case: a figure of no more decimals than the sum has already.
        const double scaled = x * m_scale;
        const double units = kdecimal::nearestWhole(scaled);
        // Below 2^49 units the term is below 2^49 and its 15 digits reach these decimals.
        if (Q_LIKELY(kdecimal::absolute(scaled) < 0x1p49 && kdecimal::surelyNearWhole(scaled, units))) {
            m_units += qint64(units);
            ++m_terms;
            return;
        }
        addOther(x);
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
        if (m_terms <= 1)
            return m_terms == 0 ? 0.0 : m_first;
        if (!m_binaryTerms && m_units < (__int128(1) << 53) && m_units > -(__int128(1) << 53))
            return double(qint64(m_units)) / m_scale; // both exact: the double nearest the sum
        return otherValue();
    }

private:
    void addOther(double x);
    void addBinary(double x);
    double otherValue() const;

    __int128 m_units = 0; // the figures' sum in units of 10^-m_decimals
    double m_scale = __builtin_nan(""); // 10^m_decimals once a term came, so the first takes addOther
    int m_decimals = 0;
    int m_binaryTerms = 0; // terms that hold no figure, added apart
    qint64 m_terms = 0;    // terms that are not zero
    double m_first = 0;    // the first of them
    double m_binary = 0;   // those terms' sum, compensated
    double m_binaryRest = 0;
};

// The sum of a few figures, as a KDecimalSum of them.
template <class... More> double decimalTotal(double first, More... more)
{
    KDecimalSum total(first);
    (total.add(double(more)), ...);
    return total.value();
}

#include "knumeric.h"
#include "kconvert.h"
#include "kfloatformat.h"
#include "ki18n.h"
#include "kvnexception.h"
#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

constexpr double kTwoPow63 = 9.223372036854775807e18;

// Truncation that saturates instead of overflowing; NaN gives 0.
qint64 truncToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= kTwoPow63)
        return std::numeric_limits<qint64>::max();
    if (value <= -kTwoPow63)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// NaN sorts below every number so that the order stays antisymmetric.
int compareFloats(double a, double b)
{
    const bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if (sameValue(a, b, 1e-12))
        return 0;
    return compareDouble(a, b);
}

// Mixed signed and unsigned integers in their true numeric order.
int compareIntegers(const QVariant &a, bool aUnsigned, const QVariant &b, bool bUnsigned)
{
    if (aUnsigned && bUnsigned)
        return compareUInt64(a.toULongLong(), b.toULongLong());
    if (!aUnsigned && !bUnsigned)
        return compareInt64(a.toLongLong(), b.toLongLong());
    if (!aUnsigned) {
        const qint64 sa = a.toLongLong();
        return sa < 0 ? -1 : compareUInt64(quint64(sa), b.toULongLong());
    }
    const qint64 sb = b.toLongLong();
    return sb < 0 ? 1 : compareUInt64(a.toULongLong(), quint64(sb));
}

// The C library's 15-bit draw from a generator seeded just before; the seed is local, so
// threads do not disturb each other.
int draw15(unsigned seed) { return rand_r(&seed) % 32768; }

unsigned secondsSeed() { return static_cast<unsigned>(std::time(nullptr)); }

} // namespace

qint64 iround(double value)
{
    const double a = std::fabs(value);
    const qint64 t = truncToInt64(a);
    const double f = a - static_cast<double>(t);
    qint64 r = t;
    if (f > 0.5 || (f == 0.5 && (t & 1)))
        r = t == std::numeric_limits<qint64>::max() ? t : t + 1;
    return value < 0 ? -r : r;
}

qint64 itrunc(double value) { return truncToInt64(value); }

double frac(double value) { return value - static_cast<double>(itrunc(value)); }

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A computed figure lies within this many units in its last place of the half it is by hand: a
// product of two typed decimals within 3, a sum of a few such products or such a sum over a typed
// area within about 3.5 in practice. Two figures of at most 15 significant digits (which a double
// keeps as written: its text reads back the same) lie at least 2^52 / 10^15 = 4.5 such units
// apart, so 4 never takes one of them for a half it is not.
constexpr double kHalfWindowUlps = 4;

// Beyond this many units of the last kept place the half has more than 15 significant digits,
// more than a double holds, and the figure's shortest text decides alone.
constexpr double kWindowUnits = 1e14;

// The power of two at or below a positive finite magnitude (0 for subnormals).
double binade(double magnitude)
{
    quint64 bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    bits &= 0x7FF0000000000000ull;
    double power;
    std::memcpy(&power, &bits, sizeof power);
    return power;
}

// A magnitude scaled by 10^digits (scale) to below 10^14 units, rounded half away from zero in
// those units.
inline double unitsBelowWindowLimit(double magnitude, double scale, double scaled)
{
    const double whole = double(qint64(scaled)); // truncation is the floor here
    const double offset = scaled - whole - 0.5;  // exact wherever it is near 0
    // One unit in the magnitude's last place, counted in units of the last kept place (a power of
    // two times a power of ten up to 10^22: exact).
    const double unit = binade(magnitude) * 0x1p-52 * scale;
    const double window = kHalfWindowUlps * unit;
    // The product's own rounding is below one such unit; only near the window's edge does it
    // decide, and then fma gives it exactly.
    double off = offset;
    if (Q_UNLIKELY(std::fabs(offset + window) <= unit))
        off += std::fma(magnitude, scale, -scaled);
    return whole + (off >= -window ? 1.0 : 0.0);
}

// The magnitude rounded half away from zero in units of 10^-digits; false where only the figure's
// shortest text can decide.
bool roundedUnits(double magnitude, int digits, double &units)
{
    if (digits >= int(sizeof kPowersOfTen / sizeof *kPowersOfTen))
        return false;
    const double scale = kPowersOfTen[digits];
    const double scaled = magnitude * scale;
    if (scaled < kWindowUnits) {
        units = unitsBelowWindowLimit(magnitude, scale, scaled);
        return true;
    }
    if (!(scaled < 0x1p52))
        return false;
    const double whole = std::floor(scaled);
    const double offset = scaled - whole - 0.5;
    // The shortest text lies within half a unit of the value's last place and the product within
    // half a unit of its own: 2^-49 of the scaled figure covers both, so a fraction farther than
    // that from one half rounds as the text does.
    if (std::fabs(offset) > scaled * 0x1p-49) {
        units = offset > 0 ? whole + 1 : whole;
        return true;
    }
    return false;
}

// The shortest decimal text of the value rounded half away from zero by hand, to digits decimals.
std::string roundedShortestText(double value, int digits)
{
    std::string kept; // the figure's digits, the last one at 10^-digits
    if (value != 0.0) {
        // d.ddd...e±x: the digits and the power of ten of the first one.
        char text[64];
        const std::to_chars_result written =
            std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific);
        const std::string form(text, written.ptr);
        const size_t e = form.find('e');
        std::string mantissa = form.substr(0, e);
        mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
        const long long exponent = std::stoll(form.substr(e + 1));
        const long long keep = (long long)digits + exponent + 1;
        if (keep >= (long long)mantissa.size()) {
            kept = mantissa + std::string(size_t(keep - (long long)mantissa.size()), '0');
        } else if (keep >= 0) {
            kept = mantissa.substr(0, size_t(keep));
            if (mantissa[size_t(keep)] >= '5') {
                int i = int(kept.size()) - 1;
                for (; i >= 0 && kept[size_t(i)] == '9'; --i)
                    kept[size_t(i)] = '0';
                if (i < 0)
                    kept.insert(kept.begin(), '1');
                else
                    ++kept[size_t(i)];
            }
        }
    }
    return kept;
}

// Digits (the last at 10^-digits) laid out with the point; "-" only before a figure that is not zero.
std::string placeDecimalPoint(std::string kept, int digits, bool negative)
{
    if (kept.size() <= size_t(digits))
        kept.insert(kept.begin(), size_t(digits) + 1 - kept.size(), '0');
    std::string result = kept.substr(0, kept.size() - size_t(digits));
    if (digits > 0)
        result += '.' + kept.substr(kept.size() - size_t(digits));
    if (negative && kept.find_first_not_of('0') != std::string::npos)
        result.insert(result.begin(), '-');
    return result;
}

} // namespace

std::string roundShortestDecimalText(double value, int digits)
{
    digits = std::max(digits, 0);
    if (!std::isfinite(value))
        return std::string();
    double units = 0;
    if (value != 0.0 && roundedUnits(std::fabs(value), digits, units)) {
        char text[24];
        const std::to_chars_result written = std::to_chars(text, text + sizeof text, quint64(units));
        return placeDecimalPoint(std::string(text, written.ptr), digits, value < 0);
    }
    return placeDecimalPoint(roundedShortestText(value, digits), digits, value < 0);
}

double roundShortestDecimal(double value, int digits)
{
    digits = std::max(digits, 0);
    const double magnitude = std::fabs(value);
    // The common case first, without a branch on which way it rounds (a figure goes up or down
    // about as often as not, and a mispredicted branch costs more than the rounding).
    if (digits < int(sizeof kPowersOfTen / sizeof *kPowersOfTen)) {
        const double scale = kPowersOfTen[digits];
        const double scaled = magnitude * scale;
        if (scaled < kWindowUnits) { // not for infinities and NaN
            // Both are exact, so the quotient is the double nearest the rounded figure.
            const double rounded = unitsBelowWindowLimit(magnitude, scale, scaled) / scale;
            return rounded == 0 ? 0.0 : std::copysign(rounded, value);
        }
    }
    if (!std::isfinite(value))
        return value;
    double units = 0;
    if (roundedUnits(magnitude, digits, units)) {
        const double rounded = units / kPowersOfTen[digits];
        return rounded == 0 ? 0.0 : std::copysign(rounded, value);
    }
    const std::string text = roundShortestDecimalText(value, digits);
    double rounded = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded == 0.0 ? 0.0 : rounded;
}

// Sums of figures as their decimals combine (kdecimalsum.h): the binades' scales, and what the
// inline sums leave out of line.
namespace {

constexpr int kExactPowers = int(sizeof kPowersOfTen / sizeof *kPowersOfTen);

constexpr double powerOfTen(int n) { return n >= 0 ? kPowersOfTen[n] : 1.0 / kPowersOfTen[-n]; }

// floor(e log10 2) for the binades held (1233 / 4096 is log10 2 to within 5e-6, and e x log10 2 is
// no integer but for e = 0).
constexpr int decadeOfBinade(int e) { return e >= 0 ? e * 1233 / 4096 : -((-e * 1233 + 4095) / 4096); }

constexpr double twoTo(int n)
{
    double p = 1;
    for (; n > 0; --n)
        p *= 2;
    for (; n < 0; ++n)
        p /= 2;
    return p;
}

constexpr kdecimal::Binades makeBinades()
{
    kdecimal::Binades table = {};
    for (int biased = 0; biased < 2048; ++biased)
        table.decade[biased] = std::numeric_limits<double>::infinity();
    const double none = std::numeric_limits<double>::quiet_NaN();
    for (int biased = 0; biased <= 2048; ++biased)
        table.scales[biased] = {{none, none}, {none, none}};
    for (int e = kdecimal::kFirstBinade; e <= kdecimal::kLastBinade; ++e) {
        const int d = decadeOfBinade(e);
        const double scale = kPowersOfTen[14 - d];
        table.decade[e + 1023] = powerOfTen(d + 1);
        table.scales[e + 1023] = {{scale, scale}, {scale * kdecimal::kSureWindow, scale * kdecimal::kSureWindow}};
        table.decimals[e + 1023] = static_cast<signed char>(14 - d);
    }
    for (int biased = 0; biased < 2048; ++biased) {
        // The next binade's scale where this one reaches its decade: 10^(d+1) < 2^(e+1).
        const int e = biased - 1023;
        const bool crosses = e >= kdecimal::kFirstBinade && e <= kdecimal::kLastBinade && table.decade[biased] < twoTo(e + 1);
        table.binadeScales[biased] = table.scales[crosses ? biased + 1 : biased];
    }
    return table;
}

// A binade's magnitudes at or above its decade take the next binade's scale: the decade lies in
// the binade only where the next one begins a decade higher.
static_assert(decadeOfBinade(-26) == -8 && decadeOfBinade(-4) == -2 && decadeOfBinade(3) == 0 &&
                  decadeOfBinade(4) == 1 && decadeOfBinade(48) == 14 && decadeOfBinade(49) == 14,
              "decades of binades");

using Units = __int128;

// Sums stay below 10^37 units, so two of them never overflow; beyond, the terms are added as doubles.
constexpr Units kUnitsLimit = Units(10000000000000000000ull) * Units(1000000000000000000ull);

Units unitsPower(int n)
{
    Units p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

Units magnitudeOf(Units u) { return u < 0 ? -u : u; }

// The one rule of what a figure is (kdecimalsum.h), for a value x of a magnitude m (at least |x|,
// below 2^49): x is a figure where it lies within 2^-51 of m of a whole number of units of m's
// 15th significant digit (below 2^-26, of the 22nd decimal: 10^22 is the last exact power of
// ten). Gives those units and their decimals, or false where x lies farther from every whole.
bool nearFigure(double x, double m, double &units, int &decimals)
{
    using namespace kdecimal;
    const bool tiny = m < 0x1p-26;
    const unsigned index = binadeIndex(m);
    const double scale = tiny ? 1e22 : kBinades.scales[index].scale[0];
    const double scaled = x * scale;
    double whole = nearestWhole(scaled);
    // The offset from that whole with the scaling's rounding put back (fma is exact).
    double offset = (scaled - whole) + std::fma(x, scale, -scaled);
    // From 2^49 units the product is a multiple of 1/8, so it can round to an exact half, where
    // nearestWhole takes the even whole though x lies nearer the other: take the one it lies nearer.
    if (offset > 0.5) {
        whole += 1;
        offset -= 1;
    } else if (offset < -0.5) {
        whole -= 1;
        offset += 1;
    }
    if (!(absolute(offset) < 0x1p-51 * m * scale)) // also NaN scales, outside the binades read
        return false;
    units = whole;
    decimals = tiny ? 22 : kBinades.decimals[index];
    return true;
}

// The figure a term holds in whole units of 10^-decimals, its trailing zeros gone; false for a
// term that holds none (see kdecimalsum.h).
bool readFigure(double x, qint64 &units, int &decimals)
{
    using namespace kdecimal;
    const double m = absolute(x);
    if (!(m < 0x1p63)) // infinities, NaN, beyond 64-bit units
        return false;
    if (m >= 0x1p52) {
        units = qint64(x);
        decimals = 0;
        return true;
    }
    if (m >= 0x1p49) { // a multiple of 1/8: eight times it is exact
        units = qint64(x * 8) * 125;
        decimals = 3;
    } else {
        double whole = 0;
        if (!nearFigure(x, m, whole, decimals) || whole == 0)
            return false;
        units = qint64(whole);
    }
    // At most 15 trailing zeros (units below 10^15, or decimals at most 3): 8, 4, 2 and 1 of them.
    if (decimals >= 8 && units % 100000000 == 0) {
        units /= 100000000;
        decimals -= 8;
    }
    if (decimals >= 4 && units % 10000 == 0) {
        units /= 10000;
        decimals -= 4;
    }
    if (decimals >= 2 && units % 100 == 0) {
        units /= 100;
        decimals -= 2;
    }
    if (decimals >= 1 && units % 10 == 0) {
        units /= 10;
        --decimals;
    }
    return true;
}

// The double nearest units / 10^decimals.
double nearestDouble(Units units, int decimals)
{
    while (decimals > 0 && magnitudeOf(units) >= (Units(1) << 53) && units % 10 == 0) {
        units /= 10;
        --decimals;
    }
    const Units magnitude = magnitudeOf(units);
    if (decimals == 0)
        return double(units); // rounded to the nearest
    if (magnitude < (Units(1) << 53) && decimals < kExactPowers)
        return double(qint64(units)) / kPowersOfTen[decimals]; // two exact doubles
    // More than 15 digits: the decimal text, which from_chars rounds to the nearest.
    char text[64];
    char *end = text + sizeof text;
    char *p = end;
    Units rest = magnitude;
    do {
        *--p = char('0' + int(rest % 10));
        rest /= 10;
    } while (rest != 0);
    if (units < 0)
        *--p = '-';
    const int digitsEnd = int(end - p);
    char number[96];
    std::memcpy(number, p, size_t(digitsEnd));
    number[digitsEnd] = 'e';
    const std::to_chars_result written = std::to_chars(number + digitsEnd + 1, number + sizeof number, -decimals);
    double value = 0;
    std::from_chars(number, written.ptr, value);
    return value;
}

} // namespace

namespace kdecimal {

constexpr Binades kBinades = makeBinades();

double exactSum(double a, double b)
{
    if (a == 0 || b == 0) // nothing added
        return a + b;
    qint64 unitsA = 0, unitsB = 0;
    int decimalsA = 0, decimalsB = 0;
    const bool figureA = readFigure(a, unitsA, decimalsA), figureB = readFigure(b, unitsB, decimalsB);
    if (!figureA || !figureB) { // one rounding of the figure and the double, or of the two doubles
        if (figureA)
            return nearestDouble(unitsA, decimalsA) + b;
        return figureB ? a + nearestDouble(unitsB, decimalsB) : a + b;
    }
    const int decimals = decimalsA > decimalsB ? decimalsA : decimalsB;
    const Units factorA = unitsPower(decimals - decimalsA), factorB = unitsPower(decimals - decimalsB);
    if (magnitudeOf(unitsA) > kUnitsLimit / factorA || magnitudeOf(unitsB) > kUnitsLimit / factorB)
        return nearestDouble(unitsA, decimalsA) + nearestDouble(unitsB, decimalsB);
    return nearestDouble(Units(unitsA) * factorA + Units(unitsB) * factorB, decimals);
}

double operatorSum(double a, double b, int figures)
{
    const double larger = absolute(a) >= absolute(b) ? a : b;
    if ((figures & (larger == a ? 1 : 2)) == 0) {
        // Farther than 2^-51 of its magnitude from the nearest unit, however the scaled double
        // was rounded (or no finite number, or at a size that reads none: a NaN scale).
        const double scale = kBinades.scales[binadeIndex(absolute(larger))].scale[0];
        const double scaled = larger * scale;
        if (!(absolute(scaled - nearestWhole(scaled)) < 0x1.4p-51 * absolute(scaled)))
            return a + b;
    }
    return exactSum(a, b);
}

} // namespace kdecimal

double holdAtDecimalDigits(double value, double magnitude)
{
    using namespace kdecimal;
    const double m = larger(magnitude, absolute(value));
    if (!(m > 0 && m < 0x1p49)) // from 2^49 the figure its double is; also NaN
        return value;
    double units = 0;
    int decimals = 0;
    if (!nearFigure(value, m, units, decimals))
        return value;
    return units / kPowersOfTen[decimals]; // both exact: the double nearest the figure
}

void KDecimalSum::addBinary(double x)
{
    const double t = m_binary + x;
    const double z = t - m_binary;
    m_binaryRest += (m_binary - (t - z)) + (x - z);
    m_binary = t;
    ++m_binaryTerms;
}

void KDecimalSum::addOther(double x)
{
    if (x == 0)
        return;
    if (m_terms++ == 0) {
        m_first = x;
        m_scale = 1;
    }
    qint64 termUnits = 0;
    int decimals = 0;
    if (!readFigure(x, termUnits, decimals)) {
        addBinary(x);
        return;
    }
    if (decimals > m_decimals) {
        const Units factor = unitsPower(decimals - m_decimals);
        if (magnitudeOf(m_units) > kUnitsLimit / factor) {
            addBinary(x);
            return;
        }
        m_units *= factor;
        m_decimals = decimals;
        m_scale = kPowersOfTen[decimals];
    }
    const Units factor = unitsPower(m_decimals - decimals);
    const Units term = Units(termUnits);
    if (magnitudeOf(term) > kUnitsLimit / factor) {
        addBinary(x);
        return;
    }
    const Units sum = m_units + term * factor;
    if (magnitudeOf(sum) > kUnitsLimit) {
        addBinary(x);
        return;
    }
    m_units = sum;
}

double KDecimalSum::otherValue() const
{
    const double figures = nearestDouble(m_units, m_decimals);
    if (m_binaryTerms == 0)
        return figures;
    if (!(m_binary - m_binary == 0)) // an infinity or NaN
        return m_binary;
    // The figures' sum joins the compensated sum of the other terms.
    const double t = m_binary + figures;
    const double z = t - m_binary;
    const double rest = m_binaryRest + ((m_binary - (t - z)) + (figures - z));
    return t + rest;
}

double fRound(double value, int digits, double offset)
{
    if (!(value <= kTwoPow63 && value >= -kTwoPow63) || digits < 0)
        return value;
    if (digits <= 8)
        return roundShortestDecimal(value, digits);
    // More decimals than 18 cannot change the mask's result (at most 16 digits are kept, and
    // 18 integer digits fall back to the canonical text), so the mask stays small.
    const int hashes = qMin(digits, 20);
    const QString mask = QStringLiteral("0.") + QString(hashes, QLatin1Char('#'));
    const double result = strToFloat(formatFloat(mask, value + offset));
    return std::fabs(result) < 1e-12 ? 0.0 : result;
}

QString formatFloat(const QString &format, double value) { return formatFloatWithMask(value, format); }

bool sameValue(double a, double b, double epsilon) { return std::fabs(a - b) < epsilon; }

KVNValueRelationship compareValue(double a, double b, double epsilon)
{
    if (sameValue(a, b, epsilon))
        return vrEqual;
    return a < b ? vrLessThan : vrGreaterThan;
}

bool sameValue(float a, float b) { return std::fabs(a - b) < 0.00001f; }

bool isZero(double value, double epsilon)
{
    return std::fabs(value) <= (epsilon == 0.0 ? 1e-16 : epsilon);
}

int compareDouble(double a, double b) { return a == b ? 0 : (a < b ? -1 : 1); }
int compareInt64(qint64 a, qint64 b) { return a == b ? 0 : (a < b ? -1 : 1); }
int compareUInt64(quint64 a, quint64 b) { return a == b ? 0 : (a < b ? -1 : 1); }

namespace kvn {
float abs(float value) { return std::fabs(value); }

double random()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    return draw15(static_cast<unsigned>(ms)) / 32767.0;
}
} // namespace kvn

double arcCos(double value) { return std::acos(value); }
double arcSin(double value) { return std::asin(value); }
double arcTan(double value) { return std::atan(value); }
double ln(double value) { return std::log(value); }
double power(double base, double exponent) { return std::pow(base, exponent); }
double logN(double value, double base) { return std::log(value) / std::log(base); }
double sqr(double value) { return value * value; }
double radToDeg(double value) { return value * 180 / 3.141592653589793; }
double degToRad(double value) { return value * 3.141592653589793 / 180; }

int randomInt(int n)
{
    if (n < 1)
        return 0;
    return draw15(secondsSeed()) % n;
}

int randomRange(int a, int b)
{
    if (a == b)
        return a;
    const int lo = qMin(a, b);
    const qint64 distance = qint64(qMax(a, b)) - lo; // 64-bit: a wide range does not overflow
    return static_cast<int>(lo + draw15(secondsSeed()) % distance);
}

qint64 currentTime64() { return static_cast<qint64>(std::time(nullptr)); }

quint32 turnRgb(quint32 colour)
{
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

int trailingZeroCount(const QString &text)
{
    int i = text.size() - 1;
    while (i >= 0 && text.at(i) == QLatin1Char('0'))
        --i;
    const int zeros = text.size() - 1 - i;
    return (i >= 0 && text.at(i) == QLatin1Char('.')) ? zeros + 1 : zeros;
}

int leadingZeroCount(const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    return i;
}

int decimalZeroCount(const QString &text)
{
    int zeros = 0;
    for (int i = text.size() - 1; i >= 0 && text.at(i) != QLatin1Char('.'); --i)
        if (text.at(i) == QLatin1Char('0'))
            ++zeros;
    return zeros;
}

int zerosAfterPoint(const QString &text)
{
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return 0;
    int zeros = 0;
    for (int i = point + 1; i < text.size() - 1 && text.at(i) == QLatin1Char('0'); ++i)
        ++zeros;
    return zeros;
}

QString padDecimals(const QString &reference, const QString &value, int count)
{
    const int wanted = reference.endsWith(QLatin1Char('0')) ? count : decimalZeroCount(reference);
    if (wanted <= 0 || wanted <= value.size())
        return value;
    return value + QString(wanted - value.size(), QLatin1Char('0'));
}

bool variantTypeIsInteger(int type)
{
    switch (type) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::Short: case QMetaType::Char: case QMetaType::ULong:
    case QMetaType::UShort: case QMetaType::UChar: case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

bool variantTypeIsUnsigned(int type)
{
    return type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::ULong
        || type == QMetaType::UShort || type == QMetaType::UChar;
}

bool variantTypeIsInt(int type)
{
    return type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::Long || type == QMetaType::ULong;
}

bool variantTypeIsShort(int type) { return type == QMetaType::Short || type == QMetaType::UShort; }

bool variantTypeIsChar(int type)
{
    return type == QMetaType::QChar || type == QMetaType::UChar || type == QMetaType::SChar;
}

bool variantTypeIsFloat(int type) { return type == QMetaType::Double || type == QMetaType::Float; }

bool variantTypeIsNumeric(int type) { return variantTypeIsInteger(type) || variantTypeIsFloat(type); }

bool variantTypeIsDateTime(int type)
{
    return type == QMetaType::QDate || type == QMetaType::QTime || type == QMetaType::QDateTime;
}

int compareVariant(const QVariant &a, const QVariant &b)
{
    const bool aValid = a.isValid(), bValid = b.isValid();
    if (!aValid || !bValid)
        return aValid == bValid ? 0 : (aValid ? 1 : -1);
    const bool aNull = a.isNull(), bNull = b.isNull();
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);

    const int ta = a.userType(), tb = b.userType();
    if (ta == tb) {
        if (variantTypeIsInteger(ta))
            return compareIntegers(a, variantTypeIsUnsigned(ta), b, variantTypeIsUnsigned(tb));
        if (ta == QMetaType::QTime) {
            // Times alone do not convert to date-times; compare them as times.
            const QTime x = a.toTime(), y = b.toTime();
            return x == y ? 0 : (x < y ? -1 : 1);
        }
        if (variantTypeIsDateTime(ta)) {
            const QDateTime x = a.toDateTime(), y = b.toDateTime();
            return x == y ? 0 : (x < y ? -1 : 1);
        }
        if (variantTypeIsFloat(ta))
            return compareFloats(a.toDouble(), b.toDouble());
        switch (ta) {
        case QMetaType::QByteArray: {
            const QByteArray x = a.toByteArray(), y = b.toByteArray();
            return sign(std::strcmp(x.constData(), y.constData()));
        }
        case QMetaType::QString:
            return a.toString().localeAwareCompare(b.toString());
        case QMetaType::QUuid:
            return compareGUID(uuidToGUID(a.toUuid()), uuidToGUID(b.toUuid()));
        case QMetaType::Bool: {
            const bool x = a.toBool(), y = b.toBool();
            return x == y ? 0 : (x ? 1 : -1);
        }
        default:
            if (a == b)
                return 0;
            kvnError(getKVNi18nStr(KVNMsg::TypesDontMatch), -1);
        }
    }

    if (variantTypeIsInteger(ta) && variantTypeIsInteger(tb))
        return compareIntegers(a, variantTypeIsUnsigned(ta), b, variantTypeIsUnsigned(tb));
    if (variantTypeIsNumeric(ta) && variantTypeIsNumeric(tb))
        return compareFloats(a.toDouble(), b.toDouble());
    // Equality converts between types and need not hold both ways; unequal values of
    // different types are ordered by type so that swapping the operands flips the sign.
    if (a == b && b == a)
        return 0;
    return ta < tb ? -1 : 1;
}

bool sameVariant(const QVariant &a, const QVariant &b)
{
    const int ta = a.userType(), tb = b.userType();
    if (!variantTypeIsFloat(ta) && !variantTypeIsFloat(tb))
        return a == b;
    return variantTypeIsNumeric(ta) && variantTypeIsNumeric(tb) && sameValue(a.toDouble(), b.toDouble(), 1e-12);
}

QString variantToStr(const QVariant &value)
{
    if (variantTypeIsFloat(value.userType()))
        return floatToStr(value.toDouble());
    return value.toString();
}

QVariant nextVariantValue(const QVariant &value)
{
    // Unsigned arithmetic so that the successor wraps at the type's limit.
    switch (value.userType()) {
    case QMetaType::Int:
        return QVariant(static_cast<int>(static_cast<quint32>(value.toInt()) + 1u));
    case QMetaType::UInt:
        return QVariant(value.toUInt() + 1u);
    case QMetaType::LongLong:
        return QVariant(static_cast<qlonglong>(static_cast<quint64>(value.toLongLong()) + 1u));
    case QMetaType::ULongLong:
        return QVariant(value.toULongLong() + 1u);
    case QMetaType::Double:
        return QVariant(value.toDouble() + 1);
    case QMetaType::QString:
    case QMetaType::QUuid:
        return QVariant(QUuid::createUuid());
    case QMetaType::QByteArray:
        return QVariant(QUuid::createUuid().toByteArray());
    default:
        return QVariant();
    }
}

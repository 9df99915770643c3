#pragma once
// Figures worked out by hand for tests' expectations: decimal texts rounded half away from zero
// on their digits, and quotients of decimal figures on integers. Never a double's binary
// rounding, a format call or the engine's own rounding, so an expectation cannot share a fault
// with the code under test.
#include <QString>

#include <charconv>
#include <string>
#include <type_traits>
#include <vector>

namespace kbyhand {

// A decimal figure as digits: sign, the integer of all its digits and how many of them are
// decimals ("-12.340" is -, 12340, 3).
struct Decimal {
    bool ok = true; // false for a text that is no plain decimal
    bool negative = false;
    __int128 digits = 0;
    int decimals = 0;
};

inline __int128 tenTo(int n);

inline Decimal decimalOf(const QString &text)
{
    Decimal d;
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        d.negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    bool point = false;
    for (const QChar c : t) {
        if (c == QLatin1Char('.')) {
            point = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || d.digits > tenTo(30)) {
            d.ok = false;
            return d;
        }
        d.digits = d.digits * 10 + (c.unicode() - '0');
        if (point && ++d.decimals > 30) {
            d.ok = false;
            return d;
        }
    }
    return d;
}

inline __int128 tenTo(int n)
{
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// n / d (d > 0) rounded half away from zero to `places` decimals, with exactly that many and no
// sign before a zero.
inline QString ratio(bool negative, __int128 n, __int128 d, int places)
{
    const __int128 scaled = n * tenTo(places);
    __int128 q = scaled / d;
    if (2 * (scaled % d) >= d)
        ++q;
    std::string digits;
    for (__int128 v = q; v > 0; v /= 10)
        digits.insert(digits.begin(), char('0' + int(v % 10)));
    while (int(digits.size()) < places + 1)
        digits.insert(digits.begin(), '0');
    if (places > 0)
        digits.insert(digits.end() - places, '.');
    return QString::fromStdString((negative && q != 0 ? "-" : "") + digits);
}

// A decimal figure's text rounded to `places` decimals on its digits: "2.675" at 2 is "2.68".
inline QString rounded(const QString &figure, int places)
{
    const Decimal d = decimalOf(figure);
    if (!d.ok)
        return QStringLiteral("(no figure: %1)").arg(figure);
    return ratio(d.negative, d.digits, tenTo(d.decimals), places);
}

// The digits of a double that a body or a stored figure holds: the shortest that read back as
// it, in plain notation ("18.53", "0.425", "1000000").
inline QString digitsOf(double value)
{
    char text[400];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return QString::fromLatin1(text, int(end.ptr - text));
}

inline QString rounded(double figure, int places) { return rounded(digitsOf(figure), places); }

// A decimal figure times 10^places, on its digits: a share 0.3333 is 33.33 per cent.
inline QString shifted(const QString &figure, int places)
{
    const Decimal d = decimalOf(figure);
    if (!d.ok)
        return QStringLiteral("(no figure: %1)").arg(figure);
    return ratio(d.negative, d.digits * tenTo(places), tenTo(d.decimals), d.decimals > places ? d.decimals - places : 0);
}

// The quotient of two decimal figures rounded to `places` decimals: 154699.36 / 3200 at 4 is
// 48.3436 (48.34355 exactly).
inline QString quotient(const QString &dividend, const QString &divisor, int places)
{
    const Decimal a = decimalOf(dividend), b = decimalOf(divisor);
    if (!a.ok || !b.ok || b.digits == 0)
        return QStringLiteral("(no quotient: %1 / %2)").arg(dividend, divisor);
    // a / b = (a.digits / 10^a.decimals) / (b.digits / 10^b.decimals)
    return ratio(a.negative != b.negative, a.digits * tenTo(b.decimals), b.digits * tenTo(a.decimals), places);
}

inline QString quotient(double dividend, double divisor, int places)
{
    return quotient(digitsOf(dividend), digitsOf(divisor), places);
}

// The product of two decimal figures rounded to `places` decimals: 1234.56 x 0.333333333 at 2 is
// 411.52.
inline QString product(const QString &a, const QString &b, int places)
{
    const Decimal x = decimalOf(a), y = decimalOf(b);
    if (!x.ok || !y.ok)
        return QStringLiteral("(no product: %1 x %2)").arg(a, b);
    return ratio(x.negative != y.negative, x.digits * y.digits, tenTo(x.decimals + y.decimals), places);
}

// An exact fraction of integers, for expectations that divide by a tax factor or an area and
// add the quotients: 2500 / 1.17 is 250000/117, held whole and rounded once at the end. Kept
// reduced; the figures of a test's sample stay far inside 128 bits.
struct Fraction {
    __int128 n = 0;
    __int128 d = 1; // > 0
    Fraction() = default;
    template <class Whole, std::enable_if_t<std::is_integral_v<Whole>, int> = 0> Fraction(Whole whole) : n(whole) {}
    // Never from a double: its binary value is not the figure written.
    Fraction(double) = delete;
    Fraction(__int128 numerator, __int128 denominator) : n(numerator), d(denominator)
    {
        if (d < 0) {
            n = -n;
            d = -d;
        }
        __int128 a = n < 0 ? -n : n, b = d;
        while (b != 0) {
            const __int128 r = a % b;
            a = b;
            b = r;
        }
        if (a > 1) {
            n /= a;
            d /= a;
        }
    }
    // A decimal text ("1.0341", "-2.5"); a text that is no plain decimal gives 0 and *ok false.
    static Fraction of(const QString &decimal, bool *ok = nullptr)
    {
        const Decimal x = decimalOf(decimal);
        if (ok)
            *ok = x.ok;
        return x.ok ? Fraction(x.negative ? -x.digits : x.digits, tenTo(x.decimals)) : Fraction();
    }
};

inline Fraction operator+(const Fraction &a, const Fraction &b) { return Fraction(a.n * b.d + b.n * a.d, a.d * b.d); }
inline Fraction operator-(const Fraction &a, const Fraction &b) { return Fraction(a.n * b.d - b.n * a.d, a.d * b.d); }
inline Fraction operator*(const Fraction &a, const Fraction &b) { return Fraction(a.n * b.n, a.d * b.d); }
inline Fraction operator/(const Fraction &a, const Fraction &b) { return Fraction(a.n * b.d, a.d * b.n); }
inline bool operator==(const Fraction &a, const Fraction &b) { return a.n == b.n && a.d == b.d; }
inline bool operator!=(const Fraction &a, const Fraction &b) { return !(a == b); }

// The fraction rounded half away from zero to `places` decimals: 250000/117 at 2 is "2136.75".
inline QString rounded(const Fraction &f, int places) { return ratio(f.n < 0, f.n < 0 ? -f.n : f.n, f.d, places); }

// Cent amounts, `count` of them (at least 2), of 0.01 to 99,999.99 drawn by a fixed sequence from
// the seed, whose exact total ends in .50: the last one takes what brings the total there. A
// running double total of a few hundred of them lands on either side of the half.
inline std::vector<long long> centsEndingInFifty(int count, unsigned seed)
{
    std::vector<long long> cents;
    long long total = 0;
    for (int i = 0; i + 1 < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        cents.push_back((long long)(seed % 9999999u) + 1);
        total += cents.back();
    }
    cents.push_back(100 - total % 100 + 50 + 100 * (long long)(seed % 1000u));
    return cents;
}

// A figure's text without trailing zeros or a bare point: "160.0000" is "160".
inline QString withoutTrailingZeros(QString text)
{
    if (!text.contains(QLatin1Char('.')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace kbyhand

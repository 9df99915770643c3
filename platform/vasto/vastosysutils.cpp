/*
 * Converts numbers, truth values and ASCII case between 8-bit texts and C++ values without
 * depending on the C locale. The one shared state is the user's decimal separator, an atomic
 * filled on first use or set from outside. Float texts in either form end up in tryParseFloat,
 * which rebuilds the number with '.' and then converts it; tryReadFloat first exchanges the point
 * for the user's separator. The try functions write their result only when they return true.
 */
#include "vasto/vastosysutils.h"
#include <QLocale>
#include <QVarLengthArray>
#include <charconv>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vsys {

namespace {
// 0 means not determined yet, so it cannot be stored as a separator.
std::atomic<char> g_separator{0};

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
} // namespace

int64_t readInt64(const QByteArray &text)
{
    const char *p = text.constData();
    const char *end = p + text.size();
    while (p < end && *p == ' ')
        ++p;
    bool negative = false;
    // The sign comes before the prefix, so "-$10" reads as -16.
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    bool hex = false;
    if (p < end && *p == '$') {
        hex = true;
        ++p;
    } else if (p < end && (*p == 'x' || *p == 'X')) {
        hex = true;
        ++p;
    } else if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        hex = true;
        p += 2;
    }
    uint64_t value = 0;
    if (hex) {
        // Hexadecimal digits fill all 64 bits, as written.
        for (int digits = 0; p < end && digits < 16; ++p, ++digits) {
            const int v = hexValue(*p);
            if (v < 0)
                break;
            value = value << 4 | uint64_t(v);
        }
    } else {
        // A negative number may be one larger in size, which lets the smallest 64-bit value be
        // read.
        const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
        for (; p < end && isDigit(*p); ++p) {
            const uint64_t d = uint64_t(*p - '0');
            // Tested before multiplying, so the value cannot overflow: for "9223372036854775808"
            // the final 8 no longer fits and the result is 922337203685477580.
            if (value > (limit - d) / 10)
                break; // the digits read so far are the value
            value = value * 10 + d;
        }
    }
    // Negated as unsigned, because negating the smallest signed value would overflow.
    return negative ? int64_t(0 - value) : int64_t(value);
}

char decimalSeparator()
{
    char c = g_separator.load();
    if (c == 0) {
        const QChar point = QLocale::system().decimalPoint();
        // The separator is one byte, so a point outside ASCII is replaced by '.'.
        c = point.unicode() < 0x80 ? char(point.unicode()) : '.';
        char expected = 0;
        // If another thread or setDecimalSeparator stored a value in the meantime, that one wins,
        // so callers agree on one separator.
        if (!g_separator.compare_exchange_strong(expected, c))
            c = expected;
    }
    return c;
}

// A zero would mean undetermined and bring the system's separator back on the next call, so '.' is
// stored instead.
void setDecimalSeparator(char separator) { g_separator.store(separator ? separator : '.'); }

QByteArray formatFloat(double value)
{
    if (std::isnan(value))
        return QByteArrayLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QByteArrayLiteral("-INF") : QByteArrayLiteral("INF");
    // Locale-free: the C conversion below could follow LC_NUMERIC of the process.
    QByteArray text = QByteArray::number(value, 'g', 15); // no figure rounded: 15 digits, as typed
    const int e = text.indexOf('e');
    if (e < 0)
        return text;
    // "1.5e-07" -> "1.5E-7", "1e+15" -> "1E15"
    QByteArray mantissa = text.left(e);
    int i = e + 1;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Drops the padding zeros of the exponent but leaves at least one digit.
    while (i < text.size() - 1 && text[i] == '0')
        ++i;
    return mantissa + 'E' + (negative ? "-" : "") + text.mid(i);
}

// Copies the number piece by piece into a buffer in C form, checking its grammar on the way, and
// converts the buffer only when the whole text was consumed. With ',' the text " 1,5 " becomes
// "1.5".
bool tryParseFloat(const QByteArray &text, char separator, double &value)
{
    const char *p = text.constData();
    const char *end = p + text.size();
    while (p < end && uchar(*p) <= ' ')
        ++p;
    while (end > p && uchar(end[-1]) <= ' ')
        --end;
    if (p == end)
        return false;
    // Rebuild the number in the C form so the conversion does not depend on any locale.
    QVarLengthArray<char, 64> c;
    c.reserve(int(end - p) + 1);
    const char *q = p;
    if (q < end && (*q == '+' || *q == '-'))
        c.append(*q++);
    int digits = 0;
    while (q < end && isDigit(*q)) {
        c.append(*q++);
        ++digits;
    }
    if (q < end && *q == separator) {
        c.append('.');
        ++q;
        while (q < end && isDigit(*q)) {
            c.append(*q++);
            ++digits;
        }
    }
    // Digits on either side of the separator are enough: ",5" and "5," pass here, a lone "," does
    // not.
    if (digits == 0)
        return false;
    if (q < end && (*q == 'e' || *q == 'E')) {
        c.append('e');
        ++q;
        if (q < end && (*q == '+' || *q == '-'))
            c.append(*q++);
        int expDigits = 0;
        while (q < end && isDigit(*q)) {
            c.append(*q++);
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    // Anything left over refuses the text, for example a unit, or the ',' in "1.234,5" when the
    // separator is '.'.
    if (q != end)
        return false;
    // Both conversions round correctly, so a finite value other than zero is the same double;
    // zeros, overflows and underflows keep the string conversion's own answer. A leading '+'
    // is left to that conversion as well.
    if (c[0] != '+') {
        double v = 0;
        const std::from_chars_result r = std::from_chars(c.constData(), c.constData() + c.size(), v);
        if (r.ec == std::errc() && r.ptr == c.constData() + c.size() && std::isfinite(v) && v != 0) {
            value = v;
            return true;
        }
    }
    bool ok = false;
    const double v = QByteArray(c.constData(), c.size()).toDouble(&ok);
    // An overflow such as "1e999" is reported as not ok but yields an infinity, which is accepted
    // as the value; other refusals fail.
    if (!ok && !std::isinf(v))
        return false;
    value = v;
    return true;
}

bool tryReadFloat(const QByteArray &text, double &value)
{
    const char sep = decimalSeparator();
    if (sep == '.')
        return tryParseFloat(text, sep, value);
    QByteArray local = text;
    // Under ',' the stored "1.5" becomes "1,5". Only the first point is exchanged, so "1.2.3"
    // becomes "1,2.3" and is refused.
    const int dot = local.indexOf('.');
    if (dot >= 0)
        local[dot] = sep;
    return tryParseFloat(local, sep, value);
}

bool tryTextToFloat(const QByteArray &text, double &value) { return tryParseFloat(text, decimalSeparator(), value); }

bool tryStrToBool(const QByteArray &text, bool &value)
{
    if (equalsIgnoreAsciiCase(text, QByteArrayLiteral("true"))) {
        value = true;
        return true;
    }
    if (equalsIgnoreAsciiCase(text, QByteArrayLiteral("false"))) {
        value = false;
        return true;
    }
    // Numbers come after the two words: "0" gives false and "2" gives true.
    double number = 0;
    if (tryTextToFloat(text, number)) {
        value = number != 0;
        return true;
    }
    return false;
}

bool equalsIgnoreAsciiCase(const char *a, int lengthA, const char *b, int lengthB)
{
    if (lengthA != lengthB)
        return false;
    for (int i = 0; i < lengthA; ++i)
        if (a[i] != b[i] && lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

QByteArray toLowerAscii(const QByteArray &text)
{
    QByteArray out = text;
    // Writing through the reference detaches the copy, so the caller's text stays as it was.
    for (char &c : out)
        c = lowerAscii(c);
    return out;
}

QByteArray trim(const QByteArray &text)
{
    int b = 0, e = text.size();
    while (b < e && uchar(text[b]) <= ' ')
        ++b;
    while (e > b && uchar(text[e - 1]) <= ' ')
        --e;
    // Without blanks at the ends the text itself is returned, sharing its data.
    return (b == 0 && e == text.size()) ? text : text.mid(b, e - b);
}

QByteArray trimLeft(const QByteArray &text)
{
    int b = 0;
    while (b < text.size() && uchar(text[b]) <= ' ')
        ++b;
    return b == 0 ? text : text.mid(b);
}

QByteArray trimRight(const QByteArray &text)
{
    int e = text.size();
    while (e > 0 && uchar(text[e - 1]) <= ' ')
        --e;
    return e == text.size() ? text : text.left(e);
}

} // namespace vsys

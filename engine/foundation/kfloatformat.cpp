#include "kfloatformat.h"
#include "kconvert.h"
#include "knumeric.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Per-call state of one formatting run.
class KFloatFormatter {
public:
    explicit KFloatFormatter(const QString &format) : m_format(format) {}
    QString format(double value);

private:
    int skipQuoted(int i) const;
    int sectionEnd(int start) const;
    int findSectionStart(int sectionIndex) const;
    void scanSection(int start, int end);
    void makeDigits(double x, int limit, int wantedDecimals, bool zero);
    void makeFixedDigits(double value, double x, int limit, int decimals);
    void applySection(int start, int end);
    void putPlaceholder();
    void putNextDigit();
    void putChar(QChar c);
    void putExponent(int &i, int end);

    QChar m_decimalSeparator = QLatin1Char('.');
    int m_decimalPos = -1;
    QChar m_thousandSeparator = QLatin1Char(',');
    bool m_grouping = false;
    int m_sectionStart = 0;
    const QString &m_format;
    bool m_scientific = false;
    int m_firstZero = 0x7FFF;
    int m_placeholderCount = 0;
    int m_lastZeroEnd = 0;
    int m_exponent = 0;
    bool m_negative = false;
    char m_digits[21] = {};
    int m_digitCount = 0;
    int m_intPositions = -1;
    int m_leadingExtra = -1;
    int m_lastDigit = -1;
    int m_nextDigit = -1;
    QString m_output;
};

bool isQuote(QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); }

// Index just past the quoted part starting at i (an unclosed quote runs to the end).
int KFloatFormatter::skipQuoted(int i) const
{
    const QChar q = m_format.at(i);
    const int close = m_format.indexOf(q, i + 1);
    return close < 0 ? m_format.size() : close + 1;
}

int KFloatFormatter::sectionEnd(int start) const
{
    int i = start;
    while (i < m_format.size()) {
        const QChar c = m_format.at(i);
        if (isQuote(c))
            i = skipQuoted(i);
        else if (c == QLatin1Char(';'))
            return i;
        else
            ++i;
    }
    return i;
}

int KFloatFormatter::findSectionStart(int sectionIndex) const
{
    if (sectionIndex == 0)
        return 0;
    int count = 0;
    int i = 0;
    while (i < m_format.size()) {
        const QChar c = m_format.at(i);
        if (isQuote(c)) {
            i = skipQuoted(i);
            continue;
        }
        if (c == QLatin1Char(';') && ++count == sectionIndex)
            return i + 1 < m_format.size() ? i + 1 : 0;
        ++i;
    }
    return 0;
}

bool isExponentSign(const QString &f, int i)
{
    return i < f.size() && (f.at(i) == QLatin1Char('+') || f.at(i) == QLatin1Char('-'));
}

void KFloatFormatter::scanSection(int start, int end)
{
    int i = start;
    while (i < end) {
        const QChar c = m_format.at(i);
        if (isQuote(c)) {
            i = skipQuoted(i);
            continue;
        }
        if (c == QLatin1Char('#')) {
            ++m_placeholderCount;
        } else if (c == QLatin1Char('0')) {
            if (m_placeholderCount < m_firstZero)
                m_firstZero = m_placeholderCount;
            ++m_placeholderCount;
            m_lastZeroEnd = m_placeholderCount;
        } else if (c == m_decimalSeparator) {
            if (m_decimalPos < 0)
                m_decimalPos = m_placeholderCount;
        } else if (c == m_thousandSeparator) {
            m_grouping = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && isExponentSign(m_format, i + 1)) {
            m_scientific = true;
            i += 2;
            while (i < end && m_format.at(i) == QLatin1Char('0'))
                ++i;
            continue;
        }
        ++i;
    }
    if (m_decimalPos < 0)
        m_decimalPos = m_placeholderCount;
    // From here on these hold the decimals (as a negative count) and integer digits that must show.
    m_lastZeroEnd = qMin(0, m_decimalPos - m_lastZeroEnd);
    m_firstZero = qMax(0, m_decimalPos - m_firstZero);
}

void KFloatFormatter::makeDigits(double x, int limit, int wantedDecimals, bool zero)
{
    m_negative = x < 0;
    const double a = std::fabs(x);
    m_digitCount = 0;
    m_exponent = 0;
    if (a >= 1e-16 && !zero) {
        const QByteArray text = QByteArray::number(a, 'f', 18);
        int from = 0;
        if (a < 1) {
            from = 1; // the leading "0"; the digits start with the fraction's
            if (m_scientific) {
                // An exponent needs the first significant digit: 0.000123 is 1.23 with -4.
                from = 2;
                while (from < text.size() - 1 && text.at(from) == '0')
                    ++from;
                m_exponent = 2 - from;
            }
        } else {
            m_exponent = text.indexOf('.');
        }
        const int to = qMin(text.size(), from + 20);
        for (int i = from; i < to && m_digitCount < 20; ++i)
            if (text.at(i) != '.')
                m_digits[m_digitCount++] = text.at(i);
    }
    m_digits[m_digitCount] = 0;

    int keep = wantedDecimals + m_exponent;
    if (keep < 0) {
        m_digitCount = 0;
        m_exponent = 0;
        m_negative = false;
    } else {
        keep = qMin(keep, limit);
        const char at = keep < m_digitCount ? m_digits[keep] : 0;
        if (keep > 17 || at < '5') {
            m_digitCount = qMin(m_digitCount, qMin(keep, 18));
            while (m_digitCount > 0 && m_digits[m_digitCount - 1] == '0')
                --m_digitCount;
            if (m_digitCount == 0)
                m_negative = false;
        } else {
            // Round up at the last kept digit: trailing nines fall away and carry leftwards.
            m_digitCount = keep;
            while (m_digitCount > 0 && m_digits[m_digitCount - 1] == '9')
                --m_digitCount;
            if (m_digitCount == 0) {
                m_digits[0] = '1';
                m_digitCount = 1;
                ++m_exponent;
            } else {
                ++m_digits[m_digitCount - 1];
            }
        }
    }
    m_digits[m_digitCount] = 0;
}

// Fixed decimals show the figure the engine's rounding gives (1.005 shows 1.01, a computed
// 0.034999999999999996 shows 0.04, -2.675 shows -2.68), not the rounded binary expansion of the
// value; x, the value lifted by 1e-12, still decides the sign. Of a figure's digits at most limit
// are kept, rounded there by the same rounding, and the mask's further places show zeros: a
// binary digit past the figure's own never shows (74914789253135.9 with "0.000" is
// 74914789253135.900, not ...135.910). A mask of more decimals than limit shows the lifted value,
// whose lift its places reach. From 10^16 on, the value's expansion is cut as before.
void KFloatFormatter::makeFixedDigits(double value, double x, int limit, int decimals)
{
    const double a = std::fabs(decimals > limit ? x : value);
    if (!(a < 1e16)) {
        makeDigits(x, limit, decimals, false);
        return;
    }
    // The integer digits decide how many decimals fit in limit digits; the logarithm of a figure
    // just below a power of ten may round up to it.
    int wholeDigits = a >= 1 ? int(std::floor(std::log10(a))) + 1 : 0;
    if (wholeDigits > 1 && std::pow(10.0, wholeDigits - 1) > a)
        --wholeDigits;
    const std::string figure = roundShortestDecimalText(a, std::min(decimals, std::max(0, limit - wholeDigits)));
    const size_t point = figure.find('.');
    const std::string whole = figure.substr(0, point);
    std::string digits = point == std::string::npos ? std::string() : figure.substr(point + 1);
    int exponent = 0; // the count of integer digits; a figure below 1 keeps the fraction's zeros
    if (whole != "0") {
        exponent = int(whole.size());
        digits.insert(0, whole);
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.size() >= sizeof m_digits) {
        makeDigits(x, limit, decimals, false);
        return;
    }
    m_negative = x < 0 && !digits.empty();
    m_exponent = digits.empty() ? 0 : exponent;
    m_digitCount = int(digits.size());
    std::memcpy(m_digits, digits.data(), digits.size());
    m_digits[m_digitCount] = 0;
}

void KFloatFormatter::putChar(QChar c)
{
    if (m_intPositions != 0) {
        m_output.append(c);
        --m_intPositions;
        if (m_grouping && m_intPositions > 0 && m_intPositions % 3 == 0)
            m_output.append(m_thousandSeparator);
    } else {
        m_output.append(m_decimalSeparator);
        m_output.append(c);
        m_intPositions = -1;
    }
}

void KFloatFormatter::putNextDigit()
{
    if (m_nextDigit <= m_lastDigit)
        putChar(QLatin1Char(m_digits[m_nextDigit++]));
    else if (m_lastZeroEnd < m_intPositions)
        putChar(QLatin1Char('0'));
    else
        --m_intPositions;
}

void KFloatFormatter::putPlaceholder()
{
    if (m_leadingExtra > 0) {
        while (m_leadingExtra > 0) {
            putNextDigit();
            --m_leadingExtra;
        }
        putNextDigit();
    } else if (m_leadingExtra == 0) {
        putNextDigit();
    } else {
        ++m_leadingExtra;
        if (m_firstZero < m_intPositions)
            --m_intPositions;
        else
            putChar(QLatin1Char('0'));
    }
}

// i is at the "E"; leaves i past the sign and its zeros.
void KFloatFormatter::putExponent(int &i, int end)
{
    m_output.append(m_format.at(i));
    const QChar sign = m_format.at(i + 1);
    i += 2;
    int zeros = 0;
    while (i < end && m_format.at(i) == QLatin1Char('0')) {
        ++zeros;
        ++i;
    }
    const int exp = m_digitCount > 0 ? m_exponent - m_decimalPos : 0; // zero has exponent 0
    if (exp < 0)
        m_output.append(QLatin1Char('-'));
    else if (sign == QLatin1Char('+'))
        m_output.append(QLatin1Char('+'));
    m_output.append(QString::number(std::abs(exp)).rightJustified(qMin(zeros, 4), QLatin1Char('0')));
}

void KFloatFormatter::applySection(int start, int end)
{
    if (m_negative && m_sectionStart == 0)
        m_output.append(QLatin1Char('-'));
    if (m_scientific) {
        m_intPositions = m_decimalPos;
        m_leadingExtra = 0;
    } else {
        m_leadingExtra = m_exponent - m_decimalPos;
        m_intPositions = m_leadingExtra >= 0 ? m_exponent : m_decimalPos;
    }
    m_lastDigit = m_digitCount - 1;
    m_nextDigit = 0;

    int i = start;
    while (i < end) {
        const QChar c = m_format.at(i);
        if (isQuote(c)) {
            const int close = m_format.indexOf(c, i + 1);
            const int stop = close < 0 ? m_format.size() : close;
            m_output.append(m_format.midRef(i + 1, stop - i - 1));
            i = close < 0 ? stop : close + 1;
            continue;
        }
        if (c == QLatin1Char('#') || c == QLatin1Char('0')) {
            putPlaceholder();
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && isExponentSign(m_format, i + 1)) {
            putExponent(i, end);
            continue;
        }
        ++i;
    }
}

QString KFloatFormatter::format(double value)
{
    const double x = value + 1e-12;
    if (!std::isfinite(x))
        return floatToStr(x);
    const int sectionIndex = x > 0 ? 0 : (x < 0 ? 1 : 2);
    m_sectionStart = findSectionStart(sectionIndex);
    const int end = sectionEnd(m_sectionStart);
    scanSection(m_sectionStart, end);
    // With an exponent, the 1e-12 lift must not turn a zero into 1E-12.
    if (m_scientific)
        makeDigits(x, m_placeholderCount, 9999, std::fabs(value) < 1e-16);
    else
        makeFixedDigits(value, x, 16, m_placeholderCount - m_decimalPos);

    if (m_format.isEmpty() || m_format.at(0) == QLatin1Char(';') || (!m_scientific && m_exponent >= 18))
        return floatToStr(x);
    applySection(m_sectionStart, end);
    return m_output;
}

} // namespace

QString formatFloatWithMask(double value, const QString &format)
{
    KFloatFormatter formatter(format);
    return formatter.format(value);
}

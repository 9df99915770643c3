#include "service/kjsontext.h"

#include <QLocale>
#include <QString>

#include <libdeflate.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kce5 {

namespace {

// The lowest level whose output stays within 5% of zlib's default size on the upload bodies
// (1% larger on the realistic bodies, 8% smaller on the largest), at a fifth of zlib's time.
constexpr int kLevel = 2;

const char kHex[] = "0123456789abcdef";

char *escape(char *out, ushort c)
{
    *out++ = '\\';
    *out++ = 'u';
    *out++ = kHex[(c >> 12) & 0xf];
    *out++ = kHex[(c >> 8) & 0xf];
    *out++ = kHex[(c >> 4) & 0xf];
    *out++ = kHex[c & 0xf];
    return out;
}

#if defined(__SSE2__)
// Eight units that are all printable ASCII other than '"' and '\\' are written as their bytes;
// false (nothing written) otherwise.
inline bool plainBlock(char *out, const ushort *in)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
    // Unsigned saturation: nonzero above 0x7f, nonzero below 0x20.
    __m128i bad = _mm_or_si128(_mm_subs_epu16(v, _mm_set1_epi16(0x7f)), _mm_subs_epu16(_mm_set1_epi16(0x20), v));
    bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, _mm_set1_epi16('"')));
    bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, _mm_set1_epi16('\\')));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(bad, _mm_setzero_si128())) != 0xffff)
        return false;
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(v, v));
    return true;
}
#endif

// The quoted, escaped UTF-8 form of UTF-16 text; returns the end. Most upload texts are ids and
// codes, so runs of plain ASCII go eight units at a time.
char *encode(char *out, const ushort *in, int length)
{
    *out++ = '"';
    int i = 0;
    while (i < length) {
#if defined(__SSE2__)
        if (length - i >= 8 && plainBlock(out, in + i)) {
            out += 8;
            i += 8;
            continue;
        }
#endif
        // The block (or the tail) unit by unit.
        const int stop = std::min(length, i + 8);
        for (; i < stop; ++i) {
            const ushort c = in[i];
            if (c < 0x80) {
                if (c >= 0x20 && c != '"' && c != '\\') {
                    *out++ = char(c);
                    continue;
                }
                *out++ = '\\';
                switch (c) {
                case '"': *out++ = '"'; break;
                case '\\': *out++ = '\\'; break;
                case '\b': *out++ = 'b'; break;
                case '\f': *out++ = 'f'; break;
                case '\n': *out++ = 'n'; break;
                case '\r': *out++ = 'r'; break;
                case '\t': *out++ = 't'; break;
                default:
                    out = escape(out - 1, c);
                }
            } else if (c < 0x800) {
                *out++ = char(0xc0 | (c >> 6));
                *out++ = char(0x80 | (c & 0x3f));
            } else if (QChar::isHighSurrogate(c) && i + 1 < length && QChar::isLowSurrogate(in[i + 1])) {
                const uint u = QChar::surrogateToUcs4(c, in[++i]);
                *out++ = char(0xf0 | (u >> 18));
                *out++ = char(0x80 | ((u >> 12) & 0x3f));
                *out++ = char(0x80 | ((u >> 6) & 0x3f));
                *out++ = char(0x80 | (u & 0x3f));
            } else if (QChar::isSurrogate(c)) {
                // A lone surrogate has no UTF-8 form: Qt writes its escape.
                out = escape(out, c);
            } else {
                *out++ = char(0xe0 | (c >> 12));
                *out++ = char(0x80 | ((c >> 6) & 0x3f));
                *out++ = char(0x80 | (c & 0x3f));
            }
        }
    }
    *out++ = '"';
    return out;
}

// Amounts and rates mostly have a few decimals. Between 1e-4 and 1e9 doubles lie closer together
// than 1e-4, so at most one text of k decimals reads back as a given one, and the fewest decimals
// that do are its shortest form, which Qt writes in decimal. Returns the end, or null when one to
// four decimals do not give the number.
char *fewDecimals(char *out, double number, double magnitude)
{
    if (!(magnitude >= 1e-4 && magnitude < 1e9))
        return nullptr;
    static const double scale[] = {10, 100, 1000, 10000};
    static const quint64 tens[] = {10, 100, 1000, 10000};
    for (int k = 0; k < 4; ++k) {
        // Is the double a decimal of k places exactly?
        const double scaled = std::nearbyint(magnitude * scale[k]); // no figure rounded: a test of exactness
        if (scaled / scale[k] != magnitude)
            continue;
        const quint64 digits = quint64(scaled);
        quint64 whole = digits / tens[k], fraction = digits % tens[k];
        if (number < 0)
            *out++ = '-';
        char reversed[12];
        int n = 0;
        do {
            reversed[n++] = char('0' + whole % 10);
            whole /= 10;
        } while (whole);
        while (n)
            *out++ = reversed[--n];
        *out++ = '.';
        for (int i = k; i >= 0; --i, fraction /= 10)
            out[i] = char('0' + fraction % 10);
        return out + k + 1;
    }
    return nullptr;
}

// QByteArray::number(number, 'g', QLocale::FloatingPointShortest) of a finite number, without
// its allocation: the shortest digits that read back as the number, in decimal form unless the
// exponent form is shorter (always below 1e-4), exponents of at least two digits.
char *shortestGeneral(char *out, double number)
{
    char scientific[40];
    const auto written = std::to_chars(scientific, scientific + sizeof scientific, number, std::chars_format::scientific);
    const char *p = scientific, *end = written.ptr;
    if (*p == '-') {
        *out++ = '-';
        ++p;
    }
    char digits[24];
    int count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    ++p;
    const bool negativeExponent = *p++ == '-';
    int exponent = 0;
    for (; p < end; ++p)
        exponent = exponent * 10 + (*p - '0');
    const int point = (negativeExponent ? -exponent : exponent) + 1;
    // Qt's choice of form: the decimal one while it is no wider than the exponent one.
    int cutoff = 6;
    if (point > 0) {
        cutoff = count + 4 + (point > 100 ? 2 : 1);
        if (count > point)
            ++cutoff;
    }
    if (point != count && (point <= -4 || point > cutoff)) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            std::memcpy(out, digits + 1, size_t(count - 1));
            out += count - 1;
        }
        *out++ = 'e';
        int e = point - 1;
        *out++ = e < 0 ? '-' : '+';
        e = std::abs(e);
        char reversed[4];
        int n = 0;
        do {
            reversed[n++] = char('0' + e % 10);
            e /= 10;
        } while (e);
        if (n == 1)
            *out++ = '0';
        while (n)
            *out++ = reversed[--n];
    } else if (point <= 0) {
        *out++ = '0';
        *out++ = '.';
        std::memset(out, '0', size_t(-point));
        out += -point;
        std::memcpy(out, digits, size_t(count));
        out += count;
    } else if (point >= count) {
        std::memcpy(out, digits, size_t(count));
        out += count;
        std::memset(out, '0', size_t(point - count));
        out += point - count;
    } else {
        std::memcpy(out, digits, size_t(point));
        out += point;
        *out++ = '.';
        std::memcpy(out, digits + point, size_t(count - point));
        out += count - point;
    }
    return out;
}

} // namespace

QByteArray zipText(const char *text, size_t size)
{
    struct Compressor {
        libdeflate_compressor *c = libdeflate_alloc_compressor(kLevel);
        ~Compressor() { libdeflate_free_compressor(c); }
    };
    const Compressor compressor;
    if (!compressor.c)
        return QByteArray();
    const size_t bound = libdeflate_zlib_compress_bound(compressor.c, size);
    if (bound > size_t(std::numeric_limits<int>::max()) - 64)
        return QByteArray();
    // Room for the worst case; only the pages written count, and the tail is given back.
    QByteArray out;
    out.resize(int(bound));
    const size_t written = libdeflate_zlib_compress(compressor.c, text, size, out.data(), bound);
    if (written == 0)
        return QByteArray();
    out.resize(int(written));
    out.squeeze();
    return out;
}

QByteArray zipText(const QByteArray &text) { return zipText(text.constData(), size_t(text.size())); }

KJsonText::KJsonText(bool zipped) : m_zipped(zipped) { room(4096); }

KJsonText::~KJsonText() = default;

void KJsonText::Free::operator()(char *p) const { std::free(p); }

char *KJsonText::room(size_t extra)
{
    if (m_capacity - m_size < extra) {
        const size_t capacity = std::max({m_size + extra, 2 * m_capacity, size_t(4096)});
        char *text = static_cast<char *>(std::realloc(m_text.get(), capacity));
        if (!text)
            throw std::bad_alloc();
        m_text.release();
        m_text.reset(text);
        m_capacity = capacity;
    }
    return m_text.get() + m_size;
}

inline void KJsonText::put(char c)
{
    *room(1) = c;
    ++m_size;
}

inline void KJsonText::put(const char *bytes, size_t count)
{
    std::memcpy(room(count), bytes, count);
    m_size += count;
}

void KJsonText::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_filled.empty()) {
        if (m_filled.back())
            put(',');
        m_filled.back() = 1;
    }
}

void KJsonText::beginArray()
{
    separate();
    put('[');
    m_filled.push_back(0);
}

void KJsonText::endArray()
{
    put(']');
    m_filled.pop_back();
}

void KJsonText::beginObject()
{
    separate();
    put('{');
    m_filled.push_back(0);
}

void KJsonText::endObject()
{
    put('}');
    m_filled.pop_back();
}

void KJsonText::key(QLatin1String name)
{
    separate();
    const size_t length = size_t(name.size());
    char *out = room(length + 3);
    *out++ = '"';
    std::memcpy(out, name.data(), length);
    out += length;
    *out++ = '"';
    *out++ = ':';
    m_size += length + 3;
    m_afterKey = true;
}

void KJsonText::value(const QString &text)
{
    separate();
    const int length = text.size();
    // At most six bytes per unit (an escape), and the quotes.
    char *start = room(6 * size_t(length) + 2);
    m_size += size_t(encode(start, text.utf16(), length) - start);
}

void KJsonText::value(double number)
{
    separate();
    if (!std::isfinite(number)) {
        put("null", 4);
        return;
    }
    const double magnitude = std::fabs(number);
    const bool integral = std::floor(magnitude) == magnitude;
    if (integral && magnitude < 9007199254740992.0) {
        // The shortest form of such an integer is its digits (and -0 is "0").
        qint64 n = qint64(number);
        char digits[24];
        char *end = digits + sizeof digits, *p = end;
        const bool negative = n < 0;
        quint64 u = negative ? quint64(-n) : quint64(n);
        do {
            *--p = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (negative)
            *--p = '-';
        put(p, size_t(end - p));
        return;
    }
    if (integral && magnitude <= 18446744073709551615.0) {
        // Qt's writer gives such integers in fixed notation.
        const QByteArray text = QByteArray::number(number, 'f', QLocale::FloatingPointShortest);
        put(text.constData(), size_t(text.size()));
        return;
    }
    char *start = room(32);
    char *end = fewDecimals(start, number, magnitude);
    if (!end)
        end = shortestGeneral(start, number);
    m_size += size_t(end - start);
}

QByteArray KJsonText::finish()
{
    QByteArray out = m_zipped ? zipText(m_text.get(), m_size) : QByteArray(m_text.get(), int(m_size));
    m_text.reset();
    m_size = m_capacity = 0;
    return out;
}

} // namespace kce5

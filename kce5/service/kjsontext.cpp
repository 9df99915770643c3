#include "service/kjsontext.h"

#include <QLocale>
#include <QString>

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kce5 {

namespace {

// Text beyond this goes into the zlib stream.
constexpr size_t kDrainAt = 64 * 1024;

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
        const double scaled = std::nearbyint(magnitude * scale[k]);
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

QByteArray zipText(const QByteArray &text)
{
    uLongf size = compressBound(uLong(text.size()));
    QByteArray out(int(size), '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(text.constData()),
                  uLong(text.size()), Z_DEFAULT_COMPRESSION)
        != Z_OK)
        return QByteArray();
    out.resize(int(size));
    return out;
}

struct KJsonText::Zip {
    z_stream stream{};
    bool ok = false;
    QByteArray out;
};

KJsonText::KJsonText(bool zipped)
{
    room(zipped ? 2 * kDrainAt : 4096);
    if (zipped) {
        m_zip = std::make_unique<Zip>();
        // The settings compress2 uses, so the stream equals zipData of the whole text.
        m_zip->ok = deflateInit(&m_zip->stream, Z_DEFAULT_COMPRESSION) == Z_OK;
    }
}

KJsonText::~KJsonText()
{
    if (m_zip && m_zip->ok)
        deflateEnd(&m_zip->stream);
}

char *KJsonText::room(size_t extra)
{
    if (m_capacity - m_size < extra) {
        const size_t capacity = std::max({m_size + extra, 2 * m_capacity, size_t(4096)});
        std::unique_ptr<char[]> text(new char[capacity]);
        if (m_size)
            std::memcpy(text.get(), m_text.get(), m_size);
        m_text = std::move(text);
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
    if (m_zip && m_size >= kDrainAt)
        drain(false);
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
    if (m_zip && m_size >= kDrainAt)
        drain(false);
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

void KJsonText::drain(bool last)
{
    Zip &zip = *m_zip;
    if (!zip.ok) {
        m_size = 0;
        return;
    }
    zip.stream.next_in = reinterpret_cast<Bytef *>(m_text.get());
    zip.stream.avail_in = uInt(m_size);
    int result = Z_OK;
    do {
        // Straight into the body, its room growing by half (by 64 KiB steps past 1 GiB, so the
        // size stays an int until QByteArray's own limit).
        const int at = zip.out.size();
        const int free = at < (1 << 30) ? std::max(64 * 1024, at / 2) : 64 * 1024;
        zip.out.resize(at + free);
        zip.stream.next_out = reinterpret_cast<Bytef *>(zip.out.data() + at);
        zip.stream.avail_out = uInt(free);
        result = deflate(&zip.stream, last ? Z_FINISH : Z_NO_FLUSH);
        zip.out.resize(at + free - int(zip.stream.avail_out));
        if (result == Z_STREAM_ERROR) {
            zip.ok = false;
            break;
        }
    } while (zip.stream.avail_out == 0 || (last && result != Z_STREAM_END));
    m_size = 0;
}

QByteArray KJsonText::finish()
{
    if (!m_zip) {
        QByteArray text(m_text.get(), int(m_size));
        m_text.reset();
        m_size = m_capacity = 0;
        return text;
    }
    drain(true);
    if (!m_zip->ok)
        return QByteArray();
    return std::move(m_zip->out);
}

} // namespace kce5

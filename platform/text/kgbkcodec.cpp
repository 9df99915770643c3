#include "kgbkcodec.h"
#include <QTextCodec>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr ushort kRawBase = 0xF700;
// Code page 936 gives the single byte 0x80 to the euro sign.
constexpr unsigned char kEuroByte = 0x80;
constexpr ushort kEuro = 0x20AC;

struct GbkTables {
    // Double-byte character of (lead, trail), 0 where the pair is not a valid character.
    std::vector<ushort> toUnicode;
    // GBK pair (lead << 8 | trail) of each UTF-16 unit, 0 where it has none.
    std::vector<ushort> fromUnicode;

    GbkTables() : toUnicode(256 * 256, 0), fromUnicode(65536, 0)
    {
        QTextCodec *codec = QTextCodec::codecForName("GBK");
        if (!codec)
            return;
        // Every pair in one call, each followed by a line feed (never a trail byte, so a pair
        // that is no character cannot swallow it): one converter instead of one per pair, which
        // made the first decode of a process cost milliseconds.
        QByteArray pairs(126 * 190 * 3, '\n');
        char *p = pairs.data();
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail)
                if (trail != 0x7F) {
                    p[0] = char(lead);
                    p[1] = char(trail);
                    p += 3;
                }
        QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
        const QString all = codec->toUnicode(pairs.constData(), pairs.size(), &state);
        const QChar *at = all.constData(), *const stop = at + all.size();
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                const QChar *end = at;
                while (end != stop && *end != QLatin1Char('\n'))
                    ++end;
                if (end == stop)
                    return;
                const bool one = end - at == 1;
                const ushort u = at->unicode();
                at = end + 1;
                if (!one)
                    continue;
                if (u == 0 || u == 0xFFFD || u == kEuro || (u >= kRawBase + 0x80 && u <= kRawBase + 0xFF))
                    continue;
                // Keep the first pair for a unit so encoding is deterministic.
                if (fromUnicode[u] != 0)
                    continue;
                toUnicode[lead << 8 | trail] = u;
                fromUnicode[u] = ushort(lead << 8 | trail);
            }
        }
    }
};

const GbkTables &tables()
{
    static const GbkTables t;
    return t;
}

inline bool isLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Decodes [data, data+size) into out, which has room for size characters; returns the number of
// bytes consumed (a trailing lead byte is left unconsumed when keepTrailingLead is set). The
// tables are built only once a lead byte comes: plain texts never need them.
int decodeInto(const unsigned char *data, int size, QChar *&out, bool keepTrailingLead)
{
    const GbkTables *t = nullptr;
    QChar *p = out;
    int i = 0;
    while (i < size) {
#if defined(__SSE2__)
        // Texts carrying record images are mostly runs of small bytes: sixteen at a time. The
        // sixteen characters are stored whole (each byte gives at most one character, so they fit)
        // and only the plain prefix is kept.
        if (i + 16 <= size) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 8), _mm_unpackhi_epi8(bytes, zero));
            const int high = _mm_movemask_epi8(bytes);
            const int plain = high == 0 ? 16 : __builtin_ctz(unsigned(high));
            p += plain;
            i += plain;
            if (plain == 16)
                continue;
        }
#endif
        const unsigned char b = data[i];
        if (b < 0x80) {
            *p++ = QChar(b);
            ++i;
            continue;
        }
        if (b == kEuroByte) {
            *p++ = QChar(kEuro);
            ++i;
            continue;
        }
        if (isLead(b)) {
            if (i + 1 >= size) {
                if (keepTrailingLead)
                    break;
                *p++ = QChar(ushort(kRawBase + b));
                ++i;
                continue;
            }
            if (!t)
                t = &tables();
            const ushort u = t->toUnicode[b << 8 | data[i + 1]];
            if (u != 0) {
                *p++ = QChar(u);
                i += 2;
                continue;
            }
        }
        *p++ = QChar(ushort(kRawBase + b));
        ++i;
    }
    out = p;
    return i;
}

} // namespace

namespace kgbk {

QString decode(const char *data, int size)
{
    if (size <= 0) {
        // Empty, not null, as callers have always had it.
        QString out;
        out.reserve(0);
        return out;
    }
    QString out(size, Qt::Uninitialized);
    QChar *p = out.data();
    decodeInto(reinterpret_cast<const unsigned char *>(data), size, p, false);
    out.resize(int(p - out.constData()));
    return out;
}

int encodeTo(const QChar *text, int size, char *out)
{
    const GbkTables &t = tables();
    char *p = out;
    for (int i = 0; i < size; ++i) {
#if defined(__SSE2__)
        // Eight characters at a time while they are plain: their bytes are stored whole (the buffer
        // holds two bytes a character) and only the plain prefix is kept.
        if (i + 8 <= size) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
            const __m128i zero = _mm_setzero_si128();
            _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(units, zero));
            const __m128i plainUnits = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(short(0xFF80))), zero);
            const int notPlain = ~_mm_movemask_epi8(plainUnits) & 0xFFFF;
            const int plain = notPlain == 0 ? 8 : __builtin_ctz(unsigned(notPlain)) / 2;
            p += plain;
            i += plain;
            if (plain == 8) {
                --i;
                continue;
            }
        }
#endif
        const ushort u = text[i].unicode();
        if (u < 0x80) {
            *p++ = char(u);
        } else if (u == kEuro) {
            *p++ = char(kEuroByte);
        } else if (u >= kRawBase + 0x80 && u <= kRawBase + 0xFF) {
            *p++ = char(u - kRawBase);
        } else if (const ushort pair = t.fromUnicode[u]) {
            *p++ = char(pair >> 8);
            *p++ = char(pair & 0xFF);
        } else {
            *p++ = '?';
            // A surrogate pair stands for one character and one question mark.
            if (text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate())
                ++i;
        }
    }
    return int(p - out);
}

QByteArray encode(const QChar *text, int size)
{
    // Written through a pointer into a buffer of the largest size: texts carrying record images
    // are long, and appending byte by byte cost most of their conversion.
    QByteArray out(size * 2, Qt::Uninitialized);
    out.resize(encodeTo(text, size, out.data()));
    return out;
}

QByteArray encode(const QString &text) { return encode(text.constData(), text.size()); }

int firstUnencodable(const QChar *text, int size)
{
    const GbkTables &t = tables();
    for (int i = 0; i < size; ++i) {
        const ushort u = text[i].unicode();
        if (u < 0x80 || u == kEuro || (u >= kRawBase + 0x80 && u <= kRawBase + 0xFF) || t.fromUnicode[u] != 0)
            continue;
        return i;
    }
    return -1;
}

QString Decoder::decode(const char *data, int size)
{
    if (size < 0)
        size = 0;
    QString out(size + 1, Qt::Uninitialized);
    QChar *q = out.data();
    const unsigned char *p = reinterpret_cast<const unsigned char *>(data);
    if (m_pending >= 0 && size > 0) {
        const ushort u = tables().toUnicode[m_pending << 8 | p[0]];
        if (u != 0) {
            *q++ = QChar(u);
            ++p;
            --size;
        } else {
            *q++ = QChar(ushort(kRawBase + m_pending));
        }
        m_pending = -1;
    }
    const int used = decodeInto(p, size, q, true);
    if (used < size)
        m_pending = p[used];
    if (q == out.constData())
        return QString();
    out.resize(int(q - out.constData()));
    return out;
}

QString Decoder::flush()
{
    QString out;
    if (m_pending >= 0)
        out.append(QChar(ushort(kRawBase + m_pending)));
    m_pending = -1;
    return out;
}

} // namespace kgbk

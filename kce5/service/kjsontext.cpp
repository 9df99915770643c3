#include "service/kjsontext.h"

#include <QLocale>
#include <QString>

#include <zlib.h>

#include <cmath>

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

// The quoted, escaped UTF-8 form of UTF-16 text; returns the end.
char *encode(char *out, const ushort *in, int length)
{
    *out++ = '"';
    for (int i = 0; i < length; ++i) {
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
    *out++ = '"';
    return out;
}

} // namespace

struct KJsonText::Zip {
    z_stream stream{};
    bool ok = false;
    QByteArray out;
};

KJsonText::KJsonText(bool zipped)
{
    m_text.reserve(zipped ? 2 * kDrainAt : 4096);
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

void KJsonText::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_filled.empty()) {
        if (m_filled.back())
            m_text += ',';
        m_filled.back() = 1;
    }
}

void KJsonText::beginArray()
{
    separate();
    m_text += '[';
    m_filled.push_back(0);
}

void KJsonText::endArray()
{
    m_text += ']';
    m_filled.pop_back();
    if (m_zip && m_text.size() >= kDrainAt)
        drain(false);
}

void KJsonText::beginObject()
{
    separate();
    m_text += '{';
    m_filled.push_back(0);
}

void KJsonText::endObject()
{
    m_text += '}';
    m_filled.pop_back();
    if (m_zip && m_text.size() >= kDrainAt)
        drain(false);
}

void KJsonText::key(QLatin1String name)
{
    separate();
    m_text += '"';
    m_text.append(name.data(), size_t(name.size()));
    m_text += "\":";
    m_afterKey = true;
}

void KJsonText::value(const QString &text)
{
    separate();
    const int length = text.size();
    // At most six bytes per unit (an escape), and the quotes; short texts go through the stack
    // so the buffer is not cleared ahead of every write.
    const size_t most = 6 * size_t(length) + 2;
    if (length <= 256) {
        char buffer[6 * 256 + 2];
        m_text.append(buffer, size_t(encode(buffer, text.utf16(), length) - buffer));
        return;
    }
    const size_t start = m_text.size();
    m_text.resize(start + most);
    char *end = encode(&m_text[start], text.utf16(), length);
    m_text.resize(size_t(end - m_text.data()));
}

void KJsonText::value(double number)
{
    separate();
    if (!std::isfinite(number)) {
        m_text += "null";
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
        m_text.append(p, size_t(end - p));
        return;
    }
    // Qt's writer: fixed notation for integers up to 2^64, otherwise the shortest general form.
    const QByteArray text = QByteArray::number(number, integral && magnitude <= 18446744073709551615.0 ? 'f' : 'g',
                                               QLocale::FloatingPointShortest);
    m_text.append(text.constData(), size_t(text.size()));
}

void KJsonText::drain(bool last)
{
    Zip &zip = *m_zip;
    if (!zip.ok) {
        m_text.clear();
        return;
    }
    zip.stream.next_in = reinterpret_cast<Bytef *>(&m_text[0]);
    zip.stream.avail_in = uInt(m_text.size());
    char buffer[64 * 1024];
    int result = Z_OK;
    do {
        zip.stream.next_out = reinterpret_cast<Bytef *>(buffer);
        zip.stream.avail_out = sizeof buffer;
        result = deflate(&zip.stream, last ? Z_FINISH : Z_NO_FLUSH);
        if (result == Z_STREAM_ERROR) {
            zip.ok = false;
            break;
        }
        zip.out.append(buffer, int(sizeof buffer - zip.stream.avail_out));
    } while (zip.stream.avail_out == 0 || (last && result != Z_STREAM_END));
    m_text.clear();
}

QByteArray KJsonText::finish()
{
    if (!m_zip) {
        QByteArray text(m_text.data(), int(m_text.size()));
        std::string().swap(m_text);
        return text;
    }
    drain(true);
    if (!m_zip->ok)
        return QByteArray();
    return std::move(m_zip->out);
}

} // namespace kce5

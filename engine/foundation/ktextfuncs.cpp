#include "ktextfuncs.h"
#include "kmemorystream.h"
#include "text/kgbkcodec.h"
#include <QIODevice>
#include <QRegExp>
#include <QTextCodec>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

int charDataLength(const QChar *data)
{
    int n = 0;
    while (data[n].unicode() != 0)
        ++n;
    return n;
}

int byteDataLength(const char *data, int length)
{
    if (!data)
        return 0;
    return length < 0 ? int(std::strlen(data)) : length;
}

int qcharDataLength(const QChar *data, int length)
{
    if (!data)
        return 0;
    return length < 0 ? charDataLength(data) : length;
}

bool isGbkName(const char *name) { return qstricmp(name, "GBK") == 0; }

QTextCodec *namedCodec(const char *name)
{
    if (qstricmp(name, "UTF-8") == 0)
        return utf8Codec();
    return QTextCodec::codecForName(name);
}

// Reads at most count bytes without reserving count up front, so a wild count from a caller
// cannot force a huge allocation.
QByteArray readAtMost(QIODevice *device, qint64 count)
{
    QByteArray out;
    if (!device->isSequential())
        count = std::min(count, std::max<qint64>(0, device->size() - device->pos()));
    constexpr qint64 piece = 65536;
    while (count > 0) {
        const QByteArray part = device->read(std::min(count, piece));
        if (part.isEmpty())
            break;
        out.append(part);
        count -= part.size();
    }
    return out;
}

QChar latin1(char c) { return QChar::fromLatin1(c); }

QString fieldByChar(const QString &text, QChar separator, int field)
{
    if (field < 1 || text.isEmpty())
        return QString();
    int at = -1;
    for (int k = 0; k < field - 1; ++k) {
        at = text.indexOf(separator, at + 1);
        if (at < 0)
            return QString();
    }
    const int start = at + 1;
    const int next = text.indexOf(separator, start);
    return text.mid(start, next < 0 ? -1 : next - start).trimmed();
}

// One entry per letter: the first row-cell code of its range, in ascending order.
struct PinyinRange {
    int first;
    int last;
    char letter;
};
constexpr PinyinRange kPinyin[] = {
    {1601, 1636, 'A'}, {1637, 1832, 'B'}, {1833, 2077, 'C'}, {2078, 2273, 'D'}, {2274, 2301, 'E'},
    {2302, 2432, 'F'}, {2433, 2593, 'G'}, {2594, 2786, 'H'}, {2787, 3105, 'J'}, {3106, 3211, 'K'},
    {3212, 3471, 'L'}, {3472, 3634, 'M'}, {3635, 3721, 'N'}, {3722, 3729, 'O'}, {3730, 3857, 'P'},
    {3858, 4026, 'Q'}, {4027, 4085, 'R'}, {4086, 4389, 'S'}, {4390, 4557, 'T'}, {4558, 4683, 'W'},
    {4684, 4924, 'X'}, {4925, 5248, 'Y'}, {5249, 5589, 'Z'},
};

char pinyinLetter(int code)
{
    for (const PinyinRange &r : kPinyin) {
        if (code < r.first)
            return 0;
        if (code <= r.last)
            return r.letter;
    }
    return 0;
}

// BSTR layout: a 32-bit byte count, the UTF-16 units, a terminating zero unit.
quint32 *bstrHeader(BSTR text) { return reinterpret_cast<quint32 *>(text) - 1; }

constexpr int kStreamPiece = 4000;

} // namespace

// ---- Encodings ------------------------------------------------------------------------------

QTextCodec *utf8Codec()
{
    static QTextCodec *const codec = QTextCodec::codecForName("UTF-8");
    return codec;
}

QString fromUtf8(const char *data, int length) { return QString::fromUtf8(data, byteDataLength(data, length)); }

QString fromUtf8Text(const char *data, int length)
{
    const QString text = QString::fromUtf8(data, length);
    // fromUtf8 drops one mark at the start, never a second.
    if (length >= 3 && uchar(data[0]) == 0xEF && uchar(data[1]) == 0xBB && uchar(data[2]) == 0xBF)
        return QChar(0xFEFF) + text;
    return text;
}

QByteArray toUtf8(const QChar *data, int length)
{
    return QString::fromRawData(data, qcharDataLength(data, length)).toUtf8();
}

QString fromGBK(const char *data, int length) { return kgbk::decode(data, byteDataLength(data, length)); }

QByteArray toGBK(const QChar *data, int length) { return kgbk::encode(data, qcharDataLength(data, length)); }

QByteArray toGBK(const QString &text) { return kgbk::encode(text); }

QString decodeText(const char *data, int length, const char *codecName)
{
    const int n = byteDataLength(data, length);
    if (!codecName || isGbkName(codecName))
        return kgbk::decode(data, n);
    // An unknown codec name falls back to the engine's default 8-bit encoding.
    QTextCodec *codec = namedCodec(codecName);
    return codec ? codec->toUnicode(data, n) : kgbk::decode(data, n);
}

QByteArray encodeText(const QChar *data, int length, const char *codecName)
{
    const int n = qcharDataLength(data, length);
    if (!codecName || isGbkName(codecName))
        return kgbk::encode(data, n);
    QTextCodec *codec = namedCodec(codecName);
    return codec ? codec->fromUnicode(data, n) : kgbk::encode(data, n);
}

QByteArray toLocal8Bit(const QString &text) { return kgbk::encode(text); }

QString bytesToString(const QByteArray &bytes) { return QString::fromUtf8(bytes); }

QString readUtf8String(QIODevice *device, int count)
{
    if (!device)
        return QString();
    if (count < 0)
        return QString::fromUtf8(device->readAll());
    return QString::fromUtf8(readAtMost(device, count));
}

QString readString(QIODevice *device) { return device ? QString::fromUtf8(device->readAll()) : QString(); }

QByteArray readBytes(QIODevice *device) { return device ? device->readAll() : QByteArray(); }

QString BSTRToKString(const BSTR &text)
{
    if (!text)
        return QString();
    return QString::fromUtf16(text, BSTRLength(text));
}

int BSTRLength(BSTR text) { return text ? int(*bstrHeader(text) / 2) : 0; }

BSTR stringToBSTR(const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    const size_t units = size_t(text.size());
    auto *block = static_cast<quint32 *>(std::malloc(sizeof(quint32) + (units + 1) * sizeof(char16_t)));
    if (!block)
        throw std::bad_alloc();
    block[0] = quint32(units * sizeof(char16_t));
    BSTR out = reinterpret_cast<BSTR>(block + 1);
    std::memcpy(out, text.utf16(), units * sizeof(char16_t));
    out[units] = 0;
    return out;
}

void freeBSTR(BSTR text)
{
    if (text)
        std::free(bstrHeader(text));
}

// ---- Case -----------------------------------------------------------------------------------

QString upperCase(const QString &text) { return text.toUpper(); }
QString ansiUpperCase(const QString &text) { return text.toUpper(); }
QString lowerCase(const QString &text) { return text.toLower(); }
QString ansiLowerCase(const QString &text) { return text.toLower(); }

char upCase(char c)
{
    const ushort u = latin1(c).toUpper().unicode();
    return u > 255 ? 0 : char(u);
}

char lowCase(char c)
{
    const ushort u = latin1(c).toLower().unicode();
    return u > 255 ? 0 : char(u);
}

QChar upCase(QChar c)
{
    if (c.unicode() > 255)
        return c;
    const QChar u = c.toUpper();
    return u.unicode() > 255 ? QChar(0) : u;
}

QChar lowCase(QChar c)
{
    if (c.unicode() > 255)
        return c;
    const QChar l = c.toLower();
    return l.unicode() > 255 ? QChar(0) : l;
}

// ---- Comparison -----------------------------------------------------------------------------

int compareStr(const QString &a, const QString &b) { return QString::localeAwareCompare(a, b); }

int compareText(const QString &a, const QString &b) { return QString::localeAwareCompare(a.toUpper(), b.toUpper()); }

int compareStr(const QStringRef &a, const QStringRef &b) { return QStringRef::compare(a, b, Qt::CaseSensitive); }

int compareStr(const QStringRef &a, const QString &b) { return QStringRef::compare(a, b, Qt::CaseSensitive); }

int compareText(const QStringRef &a, const QStringRef &b) { return QStringRef::compare(a, b, Qt::CaseInsensitive); }

int compareText(const QStringRef &a, const QString &b) { return QStringRef::compare(a, b, Qt::CaseInsensitive); }

int compareStr(const QByteArray &a, const QByteArray &b)
{
    const int r = std::strcmp(a.constData(), b.constData());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int compareText(const QByteArray &a, const QByteArray &b)
{
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : int(c); };
    const auto *p = reinterpret_cast<const unsigned char *>(a.constData());
    const auto *q = reinterpret_cast<const unsigned char *>(b.constData());
    for (;; ++p, ++q) {
        const int x = lower(*p), y = lower(*q);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

bool sameText(const QString &a, const QString &b) { return compareText(a, b) == 0; }

bool containsText(const QString &text, const QString &sub)
{
    if (text.isEmpty() || sub.isEmpty())
        return false;
    return text.toUpper().contains(sub.toUpper());
}

// ---- Search ---------------------------------------------------------------------------------

int length(const QString &text) { return text.size(); }

int pos(const QString &sub, const QString &text)
{
    if (sub.isEmpty() || text.isEmpty())
        return -1;
    return text.indexOf(sub);
}

int pos(QChar c, const QString &text) { return text.isEmpty() ? -1 : text.indexOf(c); }

int posEx(const QString &sub, const QString &text, int from)
{
    if (sub.isEmpty() || text.isEmpty() || from >= text.size())
        return -1;
    return text.indexOf(sub, std::max(from, 0));
}

int rPos(const QString &sub, const QString &text, int n)
{
    if (sub.isEmpty() || text.isEmpty())
        return -1;
    int at = 0;
    int from = text.size() - 1;
    for (int k = 0; k < n; ++k) {
        // A negative start would make the search wrap round to the end of the text.
        if (from < 0)
            return -1;
        at = text.lastIndexOf(sub, from);
        if (at < 0)
            return -1;
        from = at - 1;
    }
    return at;
}

int rPos(QChar c, const QString &text, int n)
{
    if (text.isEmpty())
        return -1;
    int at = 0;
    int from = text.size() - 1;
    for (int k = 0; k < n; ++k) {
        if (from < 0)
            return -1;
        at = text.lastIndexOf(c, from);
        if (at < 0)
            return -1;
        from = at - 1;
    }
    return at;
}

int rPosEx(QChar c, const QString &text, int from)
{
    const int n = text.size();
    if (n == 0)
        return -1;
    if (from < 0)
        from += n;
    if (from < 0)
        return -1;
    return text.lastIndexOf(c, std::min(from, n - 1));
}

int charPos(char c, const QString &text, int n)
{
    if (n < 1)
        return -1;
    const QChar ch = latin1(c);
    int at = -1;
    for (int k = 0; k < n; ++k) {
        at = text.indexOf(ch, at + 1);
        if (at < 0)
            return -1;
    }
    return at;
}

int occurs(char c, const QString &text) { return text.count(latin1(c)); }

// ---- Extraction and editing -----------------------------------------------------------------

QString trim(const QString &text) { return text.trimmed(); }

QString trimLeft(const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i).unicode() <= 32)
        ++i;
    return text.mid(i);
}

QString trimRight(const QString &text)
{
    int n = text.size();
    while (n > 0 && text.at(n - 1).unicode() <= 32)
        --n;
    return text.left(n);
}

QString copy(const QString &text, int index, int count)
{
    if (index < 0)
        index = 0;
    if (index >= text.size())
        return QString();
    if (count < 0 || count == INT_MAX)
        return text.mid(index);
    return text.mid(index, count);
}

QString copyStr(const QString &text, int index, int count)
{
    if (count < 0)
        return QString();
    return copy(text, index, count);
}

QString leftStr(const QString &text, int n) { return (n < 0 || n > text.size()) ? text : text.left(n); }

QString rightStr(const QString &text, int n) { return (n < 0 || n > text.size()) ? text : text.right(n); }

QString stuffString(const QString &text, int start, int count, const QString &sub)
{
    // Starts before the first character and negative counts are clamped so that no character
    // is duplicated.
    const qint64 head = std::min<qint64>(std::max(start, 1) - 1, text.size());
    const qint64 tail = std::min<qint64>(head + std::max(count, 0), text.size());
    QString out;
    out.reserve(int(head + sub.size() + (text.size() - tail)));
    out.append(text.constData(), int(head));
    out.append(sub);
    out.append(text.constData() + tail, int(text.size() - tail));
    return out;
}

QString stringReplace(const QString &text, const QString &oldText, const QString &newText)
{
    // An empty pattern matches nothing (rather than every gap between characters).
    if (oldText.isEmpty())
        return text;
    QString out = text;
    return out.replace(oldText, newText, Qt::CaseSensitive);
}

QString regExpReplace(const QString &text, const QString &pattern, const QString &replacement)
{
    QRegExp rx(pattern, Qt::CaseSensitive, QRegExp::RegExp);
    rx.setMinimal(true);
    QString out = text;
    return out.replace(rx, replacement);
}

QString reverseString(const QString &text)
{
    QString out = text;
    std::reverse(out.begin(), out.end());
    return out;
}

QString stringOfChar(char c, int count) { return count < 1 ? QString() : QString(count, latin1(c)); }

// ---- Quoting --------------------------------------------------------------------------------

QString quotedStr(const QString &text, char quote)
{
    const QChar q = latin1(quote);
    QString out;
    out.reserve(text.size() + 2);
    out.append(q);
    for (const QChar c : text) {
        out.append(c);
        if (c == q)
            out.append(q);
    }
    out.append(q);
    return out;
}

QByteArray quotedStr(const QByteArray &text, char quote)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out.append(quote);
    for (const char c : text) {
        out.append(c);
        if (c == quote)
            out.append(quote);
    }
    out.append(quote);
    return out;
}

namespace {

template <typename Text, typename Char>
Text dequoted(const Text &text, Char q)
{
    int begin = 0;
    int end = text.size();
    if (end > 0 && text.at(0) == q)
        ++begin;
    if (end > begin && text.at(end - 1) == q)
        --end;
    Text out;
    out.reserve(end - begin);
    for (int i = begin; i < end; ++i) {
        out.append(text.at(i));
        if (text.at(i) == q && i + 1 < end && text.at(i + 1) == q)
            ++i;
    }
    return out;
}

} // namespace

QString dequotedStr(const QString &text, char quote) { return dequoted(text, latin1(quote)); }

QByteArray dequotedStr(const QByteArray &text, char quote) { return dequoted(text, quote); }

QString dequoteStr(QString &text, char quote)
{
    text = dequotedStr(text, quote);
    return text;
}

// ---- Splitting and fields -------------------------------------------------------------------

QStringList splitString(const QString &text, QChar separator)
{
    if (text.isEmpty())
        return QStringList();
    return text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QStringList splitString(const QString &text, const QString &separator)
{
    if (text.isEmpty())
        return QStringList();
    // An empty separator does not split.
    if (separator.isEmpty())
        return QStringList(text);
    return text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString getSubString(const QString &text, char separator, int field)
{
    return fieldByChar(text, latin1(separator), field);
}

QString getSubString(const QString &text, const QString &separator, int field)
{
    if (separator.isEmpty())
        return QString();
    // A one-character separator keeps its full code, so separators above 255 still match.
    if (separator.size() == 1)
        return fieldByChar(text, separator.at(0), field);
    if (field < 1 || text.isEmpty())
        return QString();
    if (field == 1) {
        const int at = text.indexOf(separator);
        return (at < 0 ? text : text.left(at)).trimmed();
    }
    const int at = subStringPos(text, separator, field - 1);
    if (at < 0)
        return QString();
    const int start = at + separator.size();
    const int next = text.indexOf(separator, start);
    return text.mid(start, next < 0 ? -1 : next - start).trimmed();
}

int subStringPos(const QString &text, const QString &separator, int n)
{
    if (separator.isEmpty())
        return -1;
    int at = -1;
    int from = 0;
    for (int k = 0; k < n; ++k) {
        at = text.indexOf(separator, from);
        if (at < 0)
            return -1;
        from = at + separator.size();
    }
    return at;
}

// ---- XML text and pinyin --------------------------------------------------------------------

QString xmlEscape(const QString &text, bool escapeLineBreaks)
{
    if (text.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out.append(QLatin1String("&amp;")); break;
        case '<': out.append(QLatin1String("&lt;")); break;
        case '>': out.append(QLatin1String("&gt;")); break;
        case '"': out.append(QLatin1String("&quot;")); break;
        case '\'': out.append(QLatin1String("&apos;")); break;
        case '\n':
            if (escapeLineBreaks)
                out.append(QLatin1String("&#xA;"));
            else
                out.append(c);
            break;
        case '\r':
            if (escapeLineBreaks)
                out.append(QLatin1String("&#xD;"));
            else
                out.append(c);
            break;
        default: out.append(c);
        }
    }
    return out;
}

QString pinyinInitial(int code)
{
    const char letter = pinyinLetter(code);
    return letter ? QString(QChar::fromLatin1(letter)) : QString();
}

QString pinyinInitials(const QString &text)
{
    const QByteArray bytes = kgbk::encode(text);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int n = bytes.size();
    QString out;
    out.reserve(n);
    for (int i = 0; i < n;) {
        const unsigned char b1 = p[i];
        if (b1 < 128) {
            out.append(QChar(b1));
            ++i;
            continue;
        }
        const unsigned char b2 = i + 1 < n ? p[i + 1] : 0;
        if (b1 > 160 && b2 > 160) {
            if (const char letter = pinyinLetter(b1 * 100 + b2 - 16160))
                out.append(QChar::fromLatin1(letter));
            i += 2;
            continue;
        }
        // The trail byte of any other two-byte character may lie in the ASCII range ('@' of
        // 0x81 0x40); it belongs to the character and is not kept as text.
        const bool pair = b1 >= 0x81 && b1 <= 0xFE && b2 >= 0x40 && b2 <= 0xFE && b2 != 0x7F;
        i += pair ? 2 : 1;
    }
    return out;
}

// ---- Streams from text ----------------------------------------------------------------------

KMemoryStream *createMemoryStream(const QString &text)
{
    return new KMemoryStream(new QByteArray(kgbk::encode(text)), true, QIODevice::ReadWrite);
}

KMemoryStream *createMemoryStream(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    return new KMemoryStream(new QByteArray(bytes), true, QIODevice::ReadWrite);
}

namespace {

// Feeds the source to decode piece by piece and writes each piece's UTF-8 to a new block stream.
template <typename Decode>
KBlockMemoryStream *reencodeToUtf8(QIODevice *source, int count, Decode decode)
{
    if (!source)
        return nullptr;
    qint64 remaining = count < 0 ? source->size() - source->pos() : count;
    auto *out = new KBlockMemoryStream(QIODevice::ReadWrite);
    char buffer[kStreamPiece];
    while (remaining > 0 && source->pos() < source->size()) {
        const qint64 got = source->read(buffer, std::min<qint64>(remaining, kStreamPiece));
        // A device that stops delivering must not keep the loop spinning.
        if (got <= 0)
            break;
        remaining -= got;
        out->write(decode(buffer, int(got), false).toUtf8());
    }
    out->write(decode(buffer, 0, true).toUtf8());
    out->seek(0);
    return out;
}

} // namespace

KBlockMemoryStream *utf16StreamToUtf8(QIODevice *source, int count)
{
    // A surrogate pair or a code unit split between two pieces is carried to the next piece
    // instead of being decoded in halves.
    QByteArray carry;
    return reencodeToUtf8(source, count, [&carry](const char *data, int size, bool last) {
        carry.append(data, size);
        int units = carry.size() / 2;
        if (!last && units > 0 && QChar::isHighSurrogate(quint8(carry[2 * units - 2]) | quint8(carry[2 * units - 1]) << 8))
            --units;
        QString text(units, Qt::Uninitialized);
        const auto *b = reinterpret_cast<const unsigned char *>(carry.constData());
        for (int i = 0; i < units; ++i)
            text[i] = QChar(ushort(b[2 * i] | b[2 * i + 1] << 8));
        carry.remove(0, units * 2);
        return text;
    });
}

KBlockMemoryStream *gbkStreamToUtf8(QIODevice *source, int count)
{
    // A two-byte character split between two pieces is joined again.
    kgbk::Decoder decoder;
    return reencodeToUtf8(source, count, [&decoder](const char *data, int size, bool last) {
        QString text = decoder.decode(data, size);
        if (last)
            text.append(decoder.flush());
        return text;
    });
}

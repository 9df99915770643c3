/*
 * Searches, cuts, trims, splits and formats 8-bit texts without keeping any state. Positions taken
 * and returned are 1-based, with 0 for not found, while QByteArray counts from 0, so the
 * conversions by one are made here. Trimming, field access and splitting share one idea of a
 * blank, every byte up to 0x20, from isBlankChar. Arguments out of range give an empty or clamped
 * result instead of an error.
 */
#include "vasto/vastostrutils.h"
#include "vasto/vastosysutils.h"

#include <QUuid>
#include <cstring>

QByteArray LeftStr(const QByteArray &text, int count)
{
    if (count <= 0)
        return QByteArray();
    return text.left(count);
}

int PosFrom(const QByteArray &sub, const QByteArray &text, int start)
{
    // The last start at which sub still fits: 8 for a text of 10 bytes and a sub of 3.
    if (sub.isEmpty() || text.isEmpty() || start < 1 || start > text.size() - sub.size() + 1)
        return 0;
    return text.indexOf(sub, start - 1) + 1;
}

QByteArray MidText(const QByteArray &text, int start, int count)
{
    if (count <= 0)
        return QByteArray();
    if (start < 1) {
        // Start -1 with count 5 covers positions -1 to 3; two of them lie before the text, so 3
        // bytes from position 1 remain.
        count += start - 1;
        start = 1;
        if (count <= 0)
            return QByteArray();
    }
    return text.mid(start - 1, count);
}

QByteArray StuffText(const QByteArray &text, int start, int length, const QByteArray &sub)
{
    if (start < 1)
        start = 1;
    // One past the last byte is allowed: there nothing is replaced and sub is appended.
    if (start > text.size() + 1)
        start = text.size() + 1;
    if (length < 0)
        length = 0;
    return text.left(start - 1) + sub + text.mid(start - 1 + length);
}

QByteArray IfThenStr(bool condition, const QByteArray &a, const QByteArray &b)
{
    return condition ? a : b;
}

int CountChar(char c, const QByteArray &text)
{
    return text.count(c);
}

int CountSubStr(const QByteArray &sub, const QByteArray &text)
{
    if (sub.isEmpty())
        return 0;
    if (sub.size() == 1)
        return CountChar(sub[0], text);
    int count = 0;
    // The search goes on behind each hit, so "aa" is counted twice in "aaaa", not three times.
    for (int at = text.indexOf(sub); at >= 0; at = text.indexOf(sub, at + sub.size()))
        ++count;
    return count;
}

int NthCharPos(char c, const QByteArray &text, int n)
{
    if (n < 1)
        return 0;
    const char *p = text.constData();
    for (int i = 0, size = text.size(); i < size; ++i) {
        if (p[i] == c && --n == 0)
            return i + 1;
    }
    return 0;
}

namespace {
inline bool isBlankChar(char c)
{
    // Compared as unsigned: with a signed char, bytes from 0x80 on would be negative and would
    // pass for blanks.
    return quint8(c) <= 0x20;
}
} // namespace

QByteArray TrimBlanks(const QByteArray &text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && isBlankChar(text[begin]))
        ++begin;
    while (end > begin && isBlankChar(text[end - 1]))
        --end;
    // An untouched text is returned as it is and shares its data instead of being copied.
    return (begin == 0 && end == text.size()) ? text : text.mid(begin, end - begin);
}

QByteArray DelimitedField(const QByteArray &text, char delimiter, int n)
{
    if (n < 1 || text.isEmpty())
        return QByteArray();
    int from = 0;
    if (n > 1) {
        const int p = NthCharPos(delimiter, text, n - 1);
        if (p == 0)
            return QByteArray();
        // The 1-based position of the delimiter is also the 0-based index behind it: in "a;b;c"
        // field 2 follows the ';' at position 2 and starts at index 2.
        from = p;
    }
    int to = text.indexOf(delimiter, from);
    if (to < 0)
        to = text.size();
    return TrimBlanks(text.mid(from, to - from));
}

bool IsBlank(const QByteArray &text)
{
    for (char c : text) {
        if (!isBlankChar(c))
            return false;
    }
    return true;
}

bool IsFloatText(const QByteArray &text)
{
    if (TrimBlanks(text).isEmpty())
        return false;
    try {
        double value = 0;
        return vsys::tryTextToFloat(text, value);
    } catch (...) {
        return false;
    }
}

QByteArray BinToHexText(const void *bytes, int count)
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray result;
    if (count <= 0 || !bytes)
        return result;
    result.resize(count * 2);
    const quint8 *p = static_cast<const quint8 *>(bytes);
    char *out = result.data();
    for (int i = 0; i < count; ++i) {
        *out++ = digits[p[i] >> 4];
        *out++ = digits[p[i] & 0x0F];
    }
    return result;
}

QByteArray NewGuidText()
{
    const QUuid uuid = QUuid::createUuid();
    // The record as it lies in memory: the first three fields in little-endian order.
    quint8 bytes[16];
    const quint32 d1 = uuid.data1;
    const quint16 d2 = uuid.data2, d3 = uuid.data3;
    // Low byte first: 0x12345678 is stored as 78 56 34 12. The last eight bytes are a plain array
    // and keep their order.
    for (int i = 0; i < 4; ++i)
        bytes[i] = quint8(d1 >> (8 * i));
    bytes[4] = quint8(d2);
    bytes[5] = quint8(d2 >> 8);
    bytes[6] = quint8(d3);
    bytes[7] = quint8(d3 >> 8);
    std::memcpy(bytes + 8, uuid.data4, 8);
    return BinToHexText(bytes, 16);
}

// Each round reads one item, then skips blanks and at most one delimiter. With ';' the text a
// "b;c"; gives a, b;c and an empty item, while a;;b gives a, an empty item and b.
QList<QByteArray> SplitDelimited(const QByteArray &text, char delimiter)
{
    QList<QByteArray> items;
    const char *p = text.constData();
    const char *end = p + text.size();
    auto skipBlanks = [&] {
        while (p < end && isBlankChar(*p))
            ++p;
    };
    skipBlanks();
    while (p < end) {
        QByteArray item;
        if (*p == '"') {
            ++p;
            // Up to the closing quote; a doubled quote is one quote. An unclosed quote takes
            // the rest of the text.
            while (p < end) {
                if (*p == '"') {
                    if (p + 1 < end && p[1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += *p++;
            }
        } else {
            const char *from = p;
            while (p < end && !isBlankChar(*p) && *p != delimiter)
                ++p;
            item = QByteArray(from, int(p - from));
        }
        items.append(item);
        // Blanks go before the delimiter is tested, so a delimiter that is itself a blank, such as
        // a tab, gives no empty items: two tabs separate like one.
        skipBlanks();
        if (p < end && *p == delimiter) {
            if (p + 1 == end)
                items.append(QByteArray());
            ++p;
            skipBlanks();
        }
    }
    return items;
}

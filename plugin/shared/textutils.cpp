/*
 * Splits, trims, counts and searches texts held as plain bytes. A token read finds the delimiter
 * before the wanted field, then the next one from there, and trims what lies between. The searches
 * turn QByteArray's 0-based index into a 1-based position, so that absence (-1) becomes 0. They
 * compare bytes; DBCSPos, DBCSCharCount and LeftChars also take account of double-byte characters.
 */
#include "shared/textutils.h"

#include "kconvert.h"
#include "text/kgbkcodec.h"

namespace TextUtils {

namespace {
// The 1-based position of sub in text at or after from, 0 when absent.
int PosFrom(const QByteArray &sub, const QByteArray &text, int from)
{
    if (sub.isEmpty() || from < 1)
        return 0;
    const int at = text.indexOf(sub, from - 1);
    return at < 0 ? 0 : at + 1;
}

// Unlike PosFrom this does not check from, so callers pass at least 1; QByteArray takes a negative
// start as counting from the end.
int PosCharFrom(char c, const QByteArray &text, int from)
{
    const int at = text.indexOf(c, from - 1);
    return at < 0 ? 0 : at + 1;
}

// The field between the byte after position after and the next delimiter (or the end).
QByteArray FieldAfter(const QByteArray &text, int after, int next)
{
    // The 1-based position of a delimiter is also the 0-based index of the byte after it. In
    // "a,b,c" with after 2 and next 4, mid(2, 1) gives "b".
    if (next == 0)
        return TrimText(text.mid(after));
    return TrimText(text.mid(after, next - after - 1));
}
} // namespace

QByteArray TrimText(const QByteArray &text)
{
    int first = 0;
    int last = text.size() - 1;
    // The cast matters where char is signed: GBK bytes from 0x80 up would be negative and be
    // trimmed as blanks. In an all-blank text first stops at last + 1, which gives length 0.
    while (first <= last && static_cast<unsigned char>(text[first]) <= 32)
        ++first;
    while (last >= first && static_cast<unsigned char>(text[last]) <= 32)
        --last;
    return text.mid(first, last - first + 1);
}

QByteArray GetTokenByChar(const QByteArray &text, char delimiter, int index)
{
    if (index < 1 || text.isEmpty())
        return QByteArray();
    if (index == 1) {
        const int p = PosCharFrom(delimiter, text, 1);
        return TrimText(p == 0 ? text : text.left(p - 1));
    }
    // Field 3 starts after delimiter 2. With too few delimiters the result is empty, the same as
    // for a field that is there but blank.
    const int before = NthCharPos(delimiter, text, index - 1);
    if (before == 0)
        return QByteArray();
    return FieldAfter(text, before, PosCharFrom(delimiter, text, before + 1));
}

QByteArray GetTokenByStr(const QByteArray &text, const QByteArray &delimiter, int index)
{
    if (delimiter.isEmpty())
        return QByteArray();
    if (delimiter.size() == 1)
        return GetTokenByChar(text, delimiter[0], index);
    if (index < 1 || text.isEmpty())
        return QByteArray();
    if (index == 1) {
        const int p = PosFrom(delimiter, text, 1);
        return TrimText(p == 0 ? text : text.left(p - 1));
    }
    const int before = NthSubStrPos(delimiter, text, index - 1);
    if (before == 0)
        return QByteArray();
    // For "a::b::c" and index 2, before is 2, start is 3 and next is 5, so mid(3, 1) gives "b".
    const int start = before + delimiter.size() - 1; // the last byte of the delimiter
    const int next = PosFrom(delimiter, text, start + 1);
    if (next == 0)
        return TrimText(text.mid(start));
    return TrimText(text.mid(start, next - start - 1));
}

bool IsBlankStr(const QByteArray &text)
{
    return TrimText(text).isEmpty();
}

bool IsIntStr(const QByteArray &text)
{
    const QByteArray t = TrimText(text);
    return !t.isEmpty() && isInt(kgbk::decode(t));
}

bool IsInt64Str(const QByteArray &text)
{
    const QByteArray t = TrimText(text);
    return !t.isEmpty() && isInt64(kgbk::decode(t));
}

bool IsFloatStr(const QByteArray &text)
{
    const QByteArray t = TrimText(text);
    return !t.isEmpty() && isFloat(kgbk::decode(t));
}

QByteArray LeftChars(const QByteArray &text, int count)
{
    if (count <= 0)
        return QByteArray();
    return kgbk::encode(kgbk::decode(text).left(count));
}

int CharCount(char c, const QByteArray &text)
{
    return text.count(c);
}

int SubStrCount(const QByteArray &sub, const QByteArray &text)
{
    if (sub.isEmpty())
        return 0;
    if (sub.size() == 1)
        return CharCount(sub[0], text);
    int count = 0;
    for (int p = PosFrom(sub, text, 1); p != 0; p = PosFrom(sub, text, p + sub.size()))
        ++count;
    return count;
}

int DBCSPos(const QByteArray &sub, const QByteArray &text, int start)
{
    if (sub.isEmpty() || text.isEmpty())
        return 0;
    if (start <= 0)
        start = 1;
    // The run of lead-range bytes is counted from start, not from the beginning of the text, so
    // start has to be the first byte of a character.
    int run = 0;
    for (int j = start; j + sub.size() <= text.size() + 1; ++j) {
        run = IsLeadByte(text[j - 1]) ? run + 1 : 0;
        // The second of a pair of lead-range bytes is a trail byte: no match starts there.
        if (run > 0 && run % 2 == 0)
            continue;
        if (text.mid(j - 1, sub.size()) == sub)
            return j;
    }
    return 0;
}

int NthCharPos(char c, const QByteArray &text, int n)
{
    if (n <= 0)
        return 0;
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == c && --n == 0)
            return i + 1;
    return 0;
}

int NthSubStrPos(const QByteArray &sub, const QByteArray &text, int n)
{
    if (sub.size() == 1)
        return NthCharPos(sub[0], text, n);
    if (n <= 0 || sub.isEmpty())
        return 0;
    for (int p = PosFrom(sub, text, 1); p != 0; p = PosFrom(sub, text, p + sub.size()))
        if (--n == 0)
            return p;
    return 0;
}

int LastCharPos(char c, const QByteArray &text)
{
    return text.lastIndexOf(c) + 1;
}

int NthSubStrPosFromEnd(const QByteArray &sub, const QByteArray &text, int n)
{
    const int total = SubStrCount(sub, text);
    if (n <= 0 || total < n)
        return 0;
    // Occurrences are numbered from the left: with two in the text, the last one (n = 1) is number
    // 2 - 1 + 1 = 2. Counting and locating both skip overlapping matches, so the numbers agree.
    return NthSubStrPos(sub, text, total - n + 1);
}

QByteArray CopyStr(const QByteArray &text, int from, int count)
{
    if (from < 1)
        from = 1;
    if (count <= 0 || from > text.size())
        return QByteArray();
    return text.mid(from - 1, count);
}

int DBCSCharCount(const QByteArray &text)
{
    int count = 0;
    // A lead byte takes the next byte along unchecked, and one at the very end still counts as a
    // character. The bytes C4 E3 41 count as 2.
    for (int i = 0; i < text.size(); i += IsLeadByte(text[i]) ? 2 : 1)
        ++count;
    return count;
}

} // namespace TextUtils

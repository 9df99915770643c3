/*
 * Supplies text helpers for byte strings, plus small writers for streams and XML and some value
 * parsing. Positions are 1-based throughout, and a length for a quoted or bracketed group counts
 * only what lies between its delimiters, so callers add 2 to step over it. ReadWord and the
 * splitters rest on these length functions, which is why separators inside quotes or brackets
 * don't cut. Unclosed groups run to the end of the text, and the callers clamp the overshoot.
 */
#include "shared/ktbutils.h"

#include "model/kce4modelutils.h"
#include "shared/textutils.h"
#include "shared/vastotextparser.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QtEndian>
#include <cstring>

#include "text/kgbkcodec.h"

namespace KTBUtils {

namespace {
// pos must lie within the text. The unsigned cast keeps bytes from 0x80 up, as in GBK characters,
// from turning negative and passing for blanks.
bool IsBlankAt(const QByteArray &t, int pos)
{
    return static_cast<unsigned char>(t[pos - 1]) <= 32;
}

// Lets callers peek beyond either end, where it yields a zero byte instead of reading outside the
// array.
char At(const QByteArray &t, int pos)
{
    return pos >= 1 && pos <= t.size() ? t[pos - 1] : '\0';
}

// Both bounds are inclusive and clamped to the text; crossed bounds give an empty result.
QByteArray Slice(const QByteArray &t, int from, int to)
{
    from = qMax(from, 1);
    to = qMin(to, int(t.size()));
    return from <= to ? t.mid(from - 1, to - from + 1) : QByteArray();
}

// The zero test is needed because strchr also finds the terminator of its string, so a zero byte
// would count as a match.
bool IsWordStop(char c)
{
    // Lines end words whichever break the file uses.
    return c == 13 || c == 10 || (c != '\0' && std::strchr(" %()*+,-/:;<=>^", c) != nullptr);
}

// Leaves out '/', which may open a comment, and the parentheses; ReadWord handles those itself.
bool IsOperatorChar(char c)
{
    return c != '\0' && std::strchr("%*+,-:;<=>^", c) != nullptr;
}

// Counts the characters between the delimiter at pos and its partner, nested groups included:
// "(a(b)c)" from 1 gives 7 - 1 - 1 = 5. lines holds the numbers reported for empty text, a wrong
// opening and a wrong closing delimiter.
int GroupLength(const QByteArray &t, int pos, bool forward, char open, char close, int lines[3])
{
    if (t.isEmpty())
        VastoAssertionFailure("KTBUtils", lines[0]);
    const int n = t.size();
    int depth = 0;
    if (forward) {
        if (At(t, pos) != open)
            VastoAssertionFailure("KTBUtils", lines[1]);
        for (int i = pos; i <= n;) {
            const char c = t[i - 1];
            if (c == '\'') {
                // Quoted text is skipped whole, so a bracket inside a literal doesn't change the
                // depth.
                i += QuotedTextLength(t, i, true) + 2;
                continue;
            }
            if (c == open)
                ++depth;
            else if (c == close && --depth == 0)
                return i - pos - 1;
            ++i;
        }
        // No partner found: the length is chosen so that pos + length + 2 is one past the end.
        // "(ab" gives 1, and 1 + 1 + 2 = 4.
        return n - pos - 1;
    }
    if (At(t, pos) != close)
        VastoAssertionFailure("KTBUtils", lines[2]);
    for (int i = pos; i >= 1;) {
        const char c = t[i - 1];
        if (c == '\'') {
            i -= QuotedTextLength(t, i, false) + 2;
            continue;
        }
        if (c == close)
            ++depth;
        else if (c == open && --depth == 0)
            return pos - i - 1;
        --i;
    }
    // The mirror case: pos - length - 2 comes to 0, just before the first character.
    return pos - 2;
}

bool IsWholeGroup(const QByteArray &text, char open, char close, uint8_t option)
{
    const QByteArray t = TextUtils::TrimText(text);
    if (t.size() < 2 || t[0] != open || t[t.size() - 1] != close)
        return false;
    // Matching end characters aren't enough, as "(a)+(b)" has them too. The first token must reach
    // the end of the text, measured on the parser's own text, whose length in characters can
    // differ from the byte count of t.
    TIntf<TVastoTextParser> parser = CreateTextParser(t, option);
    parser->nextToken();
    return parser->position() == parser->text().size() + 1;
}

// Peels one pair at a time as long as whole accepts the rest. Blanks inside the last pair stay:
// "(( a ))" gives " a ".
QByteArray StripGroups(const QByteArray &text, bool (*whole)(const QByteArray &))
{
    QByteArray r = TextUtils::TrimText(text);
    while (whole(r)) {
        // whole ignores outer blanks, so they must go before the first and last characters are
        // cut, or a blank would be cut instead of a delimiter.
        r = TextUtils::TrimText(r);
        r = r.mid(1, r.size() - 2);
    }
    return r;
}
} // namespace

TCharSet CharSet(const QByteArray &chars)
{
    TCharSet set;
    for (const char c : chars)
        set.set(static_cast<unsigned char>(c));
    return set;
}

// Writes a 4-byte little-endian byte count and then the bytes, with no terminator. Empty text is
// just the zero count.
void WriteTextToStream(QIODevice *stream, const QByteArray &text)
{
    const qint32 length = qToLittleEndian(qint32(text.size()));
    stream->write(reinterpret_cast<const char *>(&length), 4);
    if (!text.isEmpty())
        stream->write(text);
}

// Writes nothing for a default value, so whoever reads the node back must assume the same default.
// child, if given, is set in both cases and stays a default-constructed XMLNodePtr when no node
// was added.
void WriteXMLBoolValue(IXMLNode *node, const QByteArray &name, bool value, bool defaultValue, XMLNodePtr *child)
{
    XMLNodePtr c;
    if (value != defaultValue) {
        c = node->AddChild(name);
        c->SetAsBoolean(value);
    }
    if (child)
        *child = c;
}

void WriteXMLStrValue(IXMLNode *node, const QByteArray &name, const QByteArray &value, const QByteArray &defaultValue,
                      XMLNodePtr *child)
{
    XMLNodePtr c;
    // An exact byte comparison, so a difference in case alone is enough to write the node.
    if (value != defaultValue) {
        c = node->AddChild(name);
        c->SetAsString(value);
    }
    if (child)
        *child = c;
}

void WriteXMLIntValue(IXMLNode *node, const QByteArray &name, int value, int defaultValue, XMLNodePtr *child)
{
    XMLNodePtr c;
    if (value != defaultValue) {
        c = node->AddChild(name);
        c->SetAsInteger(value);
    }
    if (child)
        *child = c;
}

// Packs up to three components into an int, with the last one in the low byte: "1.2.3" gives 3 +
// (2 << 8) + (1 << 16) = 66051, and "2.5" gives 5 + 512 = 517. Empty text gives 0.
int ParseVersion(const QByteArray &text)
{
    QByteArray t = TextUtils::TrimText(text);
    if (t.isEmpty())
        return 0;
    // Quotes the text as passed in, because t is used up during parsing.
    auto fail = [&text]() {
        RaiseKTBError(QCoreApplication::translate("KCE4", "非法版本号[%1]，版本号范围必须为[0,255]，且不允许带Build号")
                          .arg(kgbk::decode(text)), -1);
    };
    int result = 0;
    for (int i = 0; i < 3; ++i) {
        // Components are taken from the right. dot is 1-based with 0 for none, so mid(dot) starts
        // just after the dot and left(dot - 1) ends just before it.
        const int dot = TextUtils::LastCharPos('.', t);
        QByteArray component;
        if (dot == 0) {
            component = t;
            t.clear();
        } else {
            component = TextUtils::TrimText(t.mid(dot));
            t = TextUtils::TrimText(t.left(dot - 1));
        }
        // ".5" ends here with nothing left over and gives 5, while "1..3" leaves "1" in t and is
        // rejected below.
        if (component.isEmpty())
            break;
        if (!TextUtils::IsIntStr(component))
            fail();
        const int value = component.trimmed().toInt();
        if (value < 0 || value > 255)
            fail();
        result += value << (8 * i);
    }
    // Whatever is left (a fourth component, or one before an empty one) is no version.
    if (!t.isEmpty())
        fail();
    return result;
}

// digits may be 0 to 8.
double RoundDigits(quint8 digits, double value)
{
    if (digits >= 9)
        RaiseKTBError(QCoreApplication::translate("KCE4", "小数位数取值范围为[0, %1]").arg(8), 14);
    return RoundValue(digits, 1e-12, value);
}

// Accepts "*" alone or "*" followed by "-" and one bracketed list: "* - [a, b]" appends a and b.
// list is only touched on that second form, so a false result leaves it as it was.
bool ParseStarExcept(const QByteArray &text, QList<QByteArray> &list)
{
    const QByteArray t = TextUtils::TrimText(text);
    if (t.isEmpty())
        return false;
    const TWord w1 = ReadWord(t, 1, true, true);
    if (w1.word != "*")
        return false;
    const TWord w2 = ReadWord(t, w1.end, true, true);
    if (w2.word.isEmpty())
        return true;
    if (w2.word != "-")
        return false;
    const TWord w3 = ReadWord(t, w2.end, true, true);
    // The bracketed list must be the last word; an empty next word means the end of the text,
    // apart from comments.
    if (!IsWrappedInBrackets(w3.word) || !ReadNextWord(t, w3.end, true).isEmpty())
        return false;
    list += SplitText(StripBrackets(w3.word), ',');
    return true;
}

// Works on bytes, and empty text passes.
bool AllCharsIn(const QByteArray &text, const TCharSet &set)
{
    for (const char c : text)
        if (!set.test(static_cast<unsigned char>(c)))
            return false;
    return true;
}

QList<QByteArray> SplitText(const QByteArray &text, char separator)
{
    return SplitTextBySet(text, CharSet(QByteArray(1, separator)));
}

namespace {
// The 1-based bounds (first, last) of each untrimmed piece.
QVector<QPair<int, int>> SplitBounds(const QByteArray &text, const TCharSet &set)
{
    QVector<QPair<int, int>> bounds;
    if (text.isEmpty())
        return bounds;
    const int n = text.size();
    int start = 1;
    for (int i = 1; i <= n;) {
        const char c = text[i - 1];
        // Quotes and opening brackets are tested before the set, so these characters never act as
        // separators. "a,(b,c)" gives the bounds 1..1 and 3..7.
        if (c == '\'') {
            i += QuotedTextLength(text, i, true) + 2;
        } else if (c == '[') {
            i += BracketGroupLength(text, i, true) + 2;
        } else if (c == '(') {
            i += ParenGroupLength(text, i, true) + 2;
        } else if (set.test(static_cast<unsigned char>(c))) {
            bounds.append({start, i - 1});
            start = i + 1;
            ++i;
        } else {
            ++i;
        }
    }
    // The last piece is added even when empty: "a," ends with the bounds 3..2. Text that isn't
    // empty therefore gives one piece more than it has separators outside groups.
    bounds.append({start, n});
    return bounds;
}
} // namespace

// Empty pieces are kept, so positions in the result match positions in the text.
QList<QByteArray> SplitTextBySet(const QByteArray &text, const TCharSet &set)
{
    QList<QByteArray> pieces;
    for (const auto &b : SplitBounds(text, set))
        pieces << TextUtils::TrimText(Slice(text, b.first, b.second));
    return pieces;
}

QStringList SplitText(const QString &text, QChar separator)
{
    // The rules look at ASCII characters only, so a stand-in of one byte per character cuts
    // where the text would, without a GBK trail byte ever passing for a separator.
    QByteArray shadow(text.size(), 'x');
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i).unicode() < 128)
            shadow[i] = char(text.at(i).unicode());
    const char sep = separator.unicode() < 128 ? char(separator.unicode()) : '\0';
    QStringList pieces;
    for (const auto &b : SplitBounds(shadow, CharSet(QByteArray(1, sep)))) {
        int first = qMax(b.first, 1);
        int last = qMin(b.second, int(text.size()));
        // Trims characters up to code 32 only; wider Unicode spaces such as U+3000 stay. For an
        // empty piece last is below first, neither loop runs and an empty string is added.
        while (first <= last && text.at(first - 1).unicode() <= 32)
            ++first;
        while (last >= first && text.at(last - 1).unicode() <= 32)
            --last;
        pieces << text.mid(first - 1, last - first + 1);
    }
    return pieces;
}

// Counts the characters between the quote at position and its partner, with doubled quotes counted
// as the two characters they are: 'it''s' gives 5 from either end.
int QuotedTextLength(const QByteArray &text, int position, bool forward)
{
    const int n = text.size();
    if (forward) {
        int i = position + 1;
        while (i <= n) {
            if (text[i - 1] == '\'') {
                // Two quotes in a row stand for one inside the literal, so the pair is stepped
                // over instead of ending it.
                if (i + 1 <= n && text[i] == '\'') {
                    i += 2;
                    continue;
                }
                break;
            }
            ++i;
        }
        // Without a closing quote the length is n - position, so a caller adding 2 lands at n + 2
        // and has to clamp.
        return qMin(i, n + 1) - position - 1;
    }
    int i = position - 1;
    while (i >= 1) {
        if (text[i - 1] == '\'') {
            if (i - 1 >= 1 && text[i - 2] == '\'') {
                i -= 2;
                continue;
            }
            break;
        }
        --i;
    }
    return position - qMax(i, 0) - 1;
}

int ParenGroupLength(const QByteArray &text, int position, bool forward)
{
    int lines[3] = {2750, 2753, 2771};
    return GroupLength(text, position, forward, '(', ')', lines);
}

int BracketGroupLength(const QByteArray &text, int position, bool forward)
{
    int lines[3] = {2802, 2805, 2824};
    return GroupLength(text, position, forward, '[', ']', lines);
}

// Tests for round parentheses, in spite of its name; IsWrappedInBrackets is the one for square
// brackets.
bool IsEnclosedInBrackets(const QByteArray &text)
{
    return IsWholeGroup(text, '(', ')', VastoOption::Parentheses);
}

bool IsWrappedInBrackets(const QByteArray &text)
{
    return IsWholeGroup(text, '[', ']', VastoOption::Brackets);
}

QByteArray WrapInParens(const QByteArray &text)
{
    return '(' + text + ')';
}

QByteArray StripParens(const QByteArray &text)
{
    return StripGroups(text, IsEnclosedInBrackets);
}

QByteArray StripBrackets(const QByteArray &text)
{
    return StripGroups(text, IsWrappedInBrackets);
}

// start is the first character after the comment mark. The line break is included, so start plus
// the result is the next line's first character: "ab", CR, LF from 1 gives 4.
int LineCommentLength(const QByteArray &text, int start)
{
    // The line ends at CR LF, CR or LF, whichever the file uses.
    const int n = text.size();
    for (int i = qMax(start, 1); i <= n; ++i) {
        if (text[i - 1] == '\n')
            return i - start + 1;
        if (text[i - 1] == '\r')
            return i - start + 1 + (At(text, i + 1) == '\n' ? 1 : 0);
    }
    return qMax(n - start + 1, 0);
}

int RangeCommentLength(const QByteArray &text, int start)
{
    const int close = text.indexOf("*/", qMax(start, 1) - 1) + 1;
    if (close == 0)
        return qMax(text.size() - start + 1, 0);
    return close - start;
}

QByteArray RemoveComments(const QByteArray &text)
{
    // A cheap test that spares text without any comment mark the parser and the conversion to
    // characters and back.
    if (!text.contains("//") && !text.contains("/*") && !text.contains('{'))
        return text;
    TIntf<TVastoTextParser> parser = CreateTextParser(text, 0);
    const QString s = parser->text();
    QString out;
    int from = 1;
    bool any = false;
    for (;;) {
        parser->nextToken();
        const int kind = parser->tokenKind();
        if (kind == VastoToken::End)
            break;
        if (kind == VastoToken::LineComment || kind == VastoToken::BlockComment) {
            // Keeps what lies between the previous comment and this one. Nothing is put in a
            // comment's place, so the text on both sides joins up.
            out += s.midRef(from - 1, parser->tokenStart() - from);
            from = parser->tokenEnd() + 1;
            any = true;
        }
    }
    // Returning the original bytes avoids a needless trip through the GBK codec.
    if (!any)
        return text;
    out += s.midRef(from - 1);
    return kgbk::encode(out);
}

// Reads the word at or after position, or backwards the one at or before it. Forwards, start is
// its first character and end is one past it; backwards, start is one before it and end is its
// last character. So end, or start when going back, is the position for the next call. In "ab +
// c", reading from 1 gives 1 and 3, and backwards from 6 gives 5 and 6. An empty word means the
// text is used up.
TWord ReadWord(const QByteArray &text, int position, bool skipComments, bool forward)
{
    const int n = text.size();
    TWord w;
    if (forward) {
        int s = qMax(position, 1);
        // Blanks and comments can alternate, so the loop runs until neither is found.
        while (s <= n) {
            if (IsBlankAt(text, s))
                ++s;
            else if (skipComments && text[s - 1] == '/' && At(text, s + 1) == '/')
                s = s + 2 + LineCommentLength(text, s + 2);
            else if (skipComments && text[s - 1] == '/' && At(text, s + 1) == '*')
                s = s + 4 + RangeCommentLength(text, s + 2);
            else
                break;
        }
        // An unclosed comment can push s beyond the end; at n + 1 the word is empty.
        s = qMin(s, n + 1);
        int e = s;
        if (s <= n) {
            const char c = text[s - 1];
            if (c == '\'') {
                e = s + QuotedTextLength(text, s, true) + 2;
            } else if (c == '[') {
                e = s + BracketGroupLength(text, s, true) + 2;
            } else if (c == '(') {
                e = s + ParenGroupLength(text, s, true) + 2;
            } else if (IsOperatorChar(c) || c == ')') {
                e = s + 1;
            } else if (c == '/') {
                // With skipComments set, comments were passed above and a '/' here is an operator.
                // Otherwise the whole comment is returned as one word.
                if (!skipComments && At(text, s + 1) == '/')
                    e = s + 2 + LineCommentLength(text, s + 2);
                else if (!skipComments && At(text, s + 1) == '*')
                    e = s + 4 + RangeCommentLength(text, s + 2);
                else
                    e = s + 1;
            } else {
                while (e <= n && !IsWordStop(text[e - 1])) {
                    // A bracketed part belongs to the word, blanks included: "T[a b].c+1" gives
                    // "T[a b].c", with end at 9.
                    if (text[e - 1] == '[')
                        e += BracketGroupLength(text, e, true) + 2;
                    else
                        ++e;
                }
            }
            e = qMin(e, n + 1);
        }
        w.start = s;
        w.end = e;
        w.word = TextUtils::TrimText(Slice(text, s, e - 1));
        return w;
    }
    // Reading backwards doesn't look at skipComments, so comment text is read as ordinary words.
    int e = qMin(position, n);
    while (e >= 1 && IsBlankAt(text, e))
        --e;
    int s = e;
    if (s > 0) {
        const char c = text[e - 1];
        if (c == '\'') {
            s = e - QuotedTextLength(text, e, false) - 2;
        } else if (c == ']') {
            s = e - BracketGroupLength(text, e, false) - 2;
        } else if (c == ')') {
            s = e - ParenGroupLength(text, e, false) - 2;
        } else if (c == '[' || c == '(' || c == '/' || IsOperatorChar(c)) {
            s = e - 1;
        } else {
            while (s >= 1 && !IsWordStop(text[s - 1])) {
                // An opening bracket met before its closing one encloses the position, so the word
                // starts after it.
                if (text[s - 1] == '[')
                    break;
                if (text[s - 1] == ']')
                    s -= BracketGroupLength(text, s, false) + 2;
                else
                    --s;
            }
        }
        // An unopened quote yields -1, which is brought back to 0.
        s = qMax(s, 0);
    }
    w.start = s;
    w.end = e;
    w.word = TextUtils::TrimText(Slice(text, s + 1, e));
    return w;
}

QByteArray ReadNextWord(const QByteArray &text, int position, bool skipComments)
{
    return ReadWord(text, position, skipComments, true).word;
}

QByteArray SpaceStr(int count)
{
    return QByteArray(qMax(count, 0), ' ');
}

// Tells whether the word from wordStart up to, but not including, afterWord has no operator next
// to it, blanks aside. In "a + b" neither a nor b passes. Only the listed characters count, so the
// a in "(a)" does.
bool IsStandaloneWord(const QByteArray &text, int wordStart, int afterWord)
{
    const int n = text.size();
    int i = qMin(wordStart - 1, n);
    while (i >= 1 && IsBlankAt(text, i))
        --i;
    if (i >= 1 && text[i - 1] != '\0' && std::strchr("%+,-/<=>", text[i - 1]))
        return false;
    int j = qMax(afterWord, 1);
    while (j <= n && IsBlankAt(text, j))
        ++j;
    if (j > n)
        return true;
    const char c = text[j - 1];
    if (c != '\0' && std::strchr("%,<=>+-", c))
        return false;
    // A slash that opens a comment isn't a division and leaves the word standing alone.
    if (c == '/')
        return At(text, j + 1) == '*' || At(text, j + 1) == '/';
    return true;
}

QByteArray TrimTrailingSeparators(const QByteArray &text)
{
    int n = text.size();
    // Blanks and semicolons may be mixed: "a ; ;" becomes "a". The front of the text is left
    // untouched.
    while (n > 0 && (static_cast<unsigned char>(text[n - 1]) <= 32 || text[n - 1] == ';'))
        --n;
    return n == text.size() ? text : text.left(n);
}

} // namespace KTBUtils

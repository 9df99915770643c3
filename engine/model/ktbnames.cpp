/*
 * Checks names against the naming rules and cuts statement text into words. scanWord drives the
 * reading: it passes blanks, then lets forwardWordEnd or backwardWordStart find the other end of
 * the word. These two jump over strings, parentheses and brackets with the length functions, which
 * count only what lies between the delimiters, so callers add the delimiters and keep the sum
 * inside the text. Nothing is kept between calls; the caller holds the position.
 */
#include "ktbnames.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbmessages.h"
#include "ktextfuncs.h"
#include "kvastotextparser.h"
#include "kxpliterals.h"

namespace {
// Each of these is a word by itself. The slash is left out because it may open a comment, which
// forwardWordEnd tells from a plain slash.
const QLatin1String OperatorsA(";,:><=+-*%^");
// A line ends a word whichever break the file uses (CR LF, CR or LF).
const QLatin1String DelimitersB("(), \r\n;,:><=+-*/%^");
const QLatin1String OperatorsC(",+-/><=%");

// Controls and white space separate words; every other character from 128 up belongs to names,
// so an unquoted Chinese name reads as one word.
inline bool isBlank(QChar c) { return c.unicode() <= 32 || (c.unicode() >= 128 && c.isSpace()); }
inline bool inSet(QChar c, QLatin1String set) { return c.unicode() < 128 && set.contains(c); }

bool isReservedWord(const QString &name)
{
    return name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0;
}

// Reads the first character unconditionally, so the name must not be empty; checkName and
// validateName deal with empty names first.
bool startsWithDigit(const QString &name) { return CNumberChars::contains(name.at(0)); }

// "[%s] error" + name kind + reason, with the name in place of "%s".
QString composeNameError(const QString &name, const QString &nameKind, const char *reason)
{
    return format(getKTBi18nStr(KTBMsg::NameError) + nameKind + getKTBi18nStr(reason), name, QStringLiteral("%s"));
}

// An unterminated group has no closing delimiter, so its length plus two overshoots: for "'ab" at
// 0 the length is 2, and 0 + 2 + 2 gives 4 in a text of 3.
inline int clampEnd(QStringView text, int position) { return position > int(text.size()) ? int(text.size()) : position; }

// Group length over open/close, skipping quoted strings whole.
int groupLength(QStringView text, int position, bool forward, QChar open, QChar close)
{
    const int n = int(text.size());
    const QChar quote(QLatin1Char('\''));
    // The delimiter at position is already one open level. In "(a(b))" from 0, depth is 2 at index
    // 2, 1 at index 4 and 0 at index 5, so the length is 5 - 0 - 1 = 4.
    int depth = 1;
    if (forward) {
        int i = position + 1;
        while (i < n) {
            const QChar c = text.at(i);
            if (c == quote) {
                i += quotedLength(text, i, true) + 2;
                continue;
            }
            if (c == open) {
                ++depth;
            } else if (c == close && --depth == 0) {
                break;
            }
            ++i;
        }
        return clampEnd(text, i) - position - 1;
    }
    int i = position - 1;
    while (i >= 0) {
        const QChar c = text.at(i);
        if (c == quote) {
            i -= quotedLength(text, i, false) + 2;
            continue;
        }
        if (c == close) {
            ++depth;
        } else if (c == open && --depth == 0) {
            break;
        }
        --i;
    }
    return position - (i < -1 ? -1 : i) - 1;
}

// Repeats the strip while the trimmed text passes the test; the last result is not trimmed.
template <class Test> QString stripWhile(const QString &text, Test isWhole)
{
    QString current = trim(text);
    for (;;) {
        const QString trimmed = trim(current);
        // The loop ends because a whole text has at least its two delimiters and each round drops
        // both. "(( a ))" becomes "( a )", then " a ", which is returned with its blanks.
        if (!isWhole(trimmed))
            return current;
        current = trimmed.mid(1, trimmed.size() - 2);
    }
}

// Returns the position behind the word that starts at i, which must lie inside the text and not be
// blank. The result is then greater than i, so a forward walk advances with each word.
int forwardWordEnd(const QString &text, int i, bool skipComments)
{
    const int n = text.size();
    const QChar c = text.at(i);
    if (c == QLatin1Char('\''))
        return clampEnd(text, i + quotedLength(text, i, true) + 2);
    if (c == QLatin1Char('['))
        return clampEnd(text, i + bracketGroupLength(text, i, true) + 2);
    if (inSet(c, OperatorsA))
        return i + 1;
    if (c == QLatin1Char('('))
        return clampEnd(text, i + parenGroupLength(text, i, true) + 2);
    if (c == QLatin1Char(')'))
        return i + 1;
    // With skipComments, scanWord has already passed any comment, so a slash met here is a plain
    // operator; otherwise the whole comment is returned as one word.
    if (c == QLatin1Char('/')) {
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        if (!skipComments && next == QLatin1Char('/'))
            return i + 2 + lineCommentLength(text, i + 2);
        if (!skipComments && next == QLatin1Char('*'))
            return clampEnd(text, i + 2 + blockCommentLength(text, i + 2) + 2);
        return i + 1;
    }
    int j = i;
    while (j < n && !inSet(text.at(j), DelimitersB)) {
        // A name runs on through a bracket group, blanks included: in "a.[b c].d" the group at
        // index 2 has length 3, so j moves to 7 and the word ends at 9.
        if (text.at(j) == QLatin1Char('['))
            j = clampEnd(text, j + bracketGroupLength(text, j, true) + 2);
        else
            ++j;
    }
    return j;
}

// Returns the index of the first character of the word whose last character is at i. The result is
// the opening delimiter itself, so one is subtracted, not two: "'ab'" from 3 gives 3 - 2 - 1 = 0.
// An unterminated group would give -1, hence qMax.
int backwardWordStart(const QString &text, int i)
{
    const QChar c = text.at(i);
    if (c == QLatin1Char('\''))
        return qMax(0, i - quotedLength(text, i, false) - 1);
    if (c == QLatin1Char(']'))
        return qMax(0, i - bracketGroupLength(text, i, false) - 1);
    if (c == QLatin1Char('[') || inSet(c, OperatorsA) || c == QLatin1Char('(') || c == QLatin1Char('/'))
        return i;
    if (c == QLatin1Char(')'))
        return qMax(0, i - parenGroupLength(text, i, false) - 1);
    int first = i;
    int j = i;
    while (j >= 0 && !inSet(text.at(j), DelimitersB)) {
        const QChar d = text.at(j);
        if (d == QLatin1Char(']')) {
            j -= bracketGroupLength(text, j, false) + 1;
            return qMax(0, j);
        }
        first = j;
        if (d == QLatin1Char('['))
            break;
        --j;
    }
    return first;
}
} // namespace

// The first broken rule decides the code, so the order of the tests matters: a name that starts
// with a digit and also holds a forbidden character gives NameInvalidChars here, but
// NameStartsWithDigit in validateName.
void checkName(const QString &name, const QString &nameKind)
{
    if (name.isEmpty())
        ktbError(nameKind + getKTBi18nStr(KTBMsg::CannotBeNull), KTBCode::NameNull);
    // The message is made only for a name that fails: every field of every result table passes here.
    auto fail = [&](const char *reason, int code) {
        ktbErrorFmt(getKTBi18nStr(KTBMsg::NameError) + nameKind + getKTBi18nStr(reason), name, code);
    };
    if (name.size() > 255)
        fail(KTBMsg::StringTooLong, KTBCode::StringTooLong);
    else if (!isIdentifierText(name))
        fail(KTBMsg::OnlyLetterFigureUnderline, KTBCode::NameInvalidChars);
    else if (startsWithDigit(name))
        fail(KTBMsg::StartWithAlphaUnderline, KTBCode::NameStartsWithDigit);
    else if (isReservedWord(name))
        fail(KTBMsg::ReservedWordConflict, KTBCode::NameReservedWord);
}

// Hands the failure back instead of raising it; message and code stay untouched when the name is
// valid. As in checkName, 255 characters pass and 256 fail.
bool validateName(const QString &name, const QString &nameKind, QString &message, int &code)
{
    if (name.isEmpty()) {
        message = nameKind + QLatin1String(KTBMsg::CannotBeNull);
        code = KTBCode::NameNull;
        return false;
    }
    const char *reason = nullptr;
    if (name.size() >= 256) {
        reason = KTBMsg::StringTooLong;
        code = KTBCode::StringTooLong;
    } else if (isReservedWord(name)) {
        reason = KTBMsg::ReservedWordConflict;
        code = KTBCode::NameReservedWord;
    } else if (startsWithDigit(name)) {
        reason = KTBMsg::StartWithAlphaUnderline;
        code = KTBCode::NameStartsWithDigit;
    } else if (!isIdentifierText(name)) {
        reason = KTBMsg::OnlyLetterFigureUnderlineChinese;
        code = KTBCode::NameInvalidCharsChinese;
    } else {
        return true;
    }
    message = composeNameError(name, nameKind, reason);
    return false;
}

void checkIdentifier(const QString &name, const QString &nameKind)
{
    QString message;
    int code = 0;
    if (!validateName(name, nameKind, message, code))
        ktbError(message, code);
}

int checkStringLength(const QString &text)
{
    if (text.size() >= 256)
        ktbError(getKTBi18nStr(KTBMsg::StringTooLong), KTBCode::StringTooLong);
    return text.size();
}

// "a.b.c" gives "a.b" and "c", or "a" and "b.c" with fromSecondLastDot. If the wanted dot is
// missing, the whole trimmed text is the name. Do not pass the same string as text and prefix:
// prefix is cleared before the dots are searched.
void splitQualifiedName(const QString &text, QString &prefix, QString &name, bool fromSecondLastDot)
{
    name = trim(text);
    prefix.clear();
    int dot = text.lastIndexOf(QLatin1Char('.'));
    // lastIndexOf takes a negative start as counted from the end of the text, so for a dot at
    // index 0 a start of dot - 1 could find that same dot again.
    if (fromSecondLastDot && dot >= 0)
        dot = dot > 0 ? text.lastIndexOf(QLatin1Char('.'), dot - 1) : -1;
    if (dot < 0)
        return;
    prefix = trim(text.left(dot));
    name = trim(text.mid(dot + 1));
}

QString joinQualifiedName(const QString &prefix, const QString &name)
{
    const QString p = trim(prefix);
    if (p.isEmpty())
        return trim(name);
    return p + QLatin1Char('.') + name;
}

// A doubled quote belongs to the string and does not end it. In "'it''s'" from 0, the pair at 3
// and 4 is passed in one step and the quote at 6 ends the string: length 5, both quotes of the
// pair counted.
int quotedLength(QStringView text, int position, bool forward)
{
    const QChar quote(QLatin1Char('\''));
    const int n = int(text.size());
    if (forward) {
        int i = position + 1;
        while (i < n) {
            if (text.at(i) == quote) {
                if (i + 1 < n && text.at(i + 1) == quote) {
                    i += 2;
                    continue;
                }
                break;
            }
            ++i;
        }
        return qMin(i, n) - position - 1;
    }
    int i = position - 1;
    while (i >= 0) {
        if (text.at(i) == quote) {
            if (i - 1 >= 0 && text.at(i - 1) == quote) {
                i -= 2;
                continue;
            }
            break;
        }
        --i;
    }
    return position - qMax(i, -1) - 1;
}

int parenGroupLength(QStringView text, int position, bool forward)
{
    return groupLength(text, position, forward, QLatin1Char('('), QLatin1Char(')'));
}

int bracketGroupLength(QStringView text, int position, bool forward)
{
    return groupLength(text, position, forward, QLatin1Char('['), QLatin1Char(']'));
}

int lineCommentLength(const QString &text, int start)
{
    const int n = text.size();
    if (start >= n)
        return 0;
    return lineCommentEnd(text, start) - start;
}

int blockCommentLength(const QString &text, int start)
{
    // "/**/" is an empty comment: the close may begin right at start.
    const int close = text.indexOf(QLatin1String("*/"), qMax(start, 0));
    return (close < 0 ? text.size() : close) - start;
}

bool isBracketedWhole(const QString &text)
{
    const QString t = trim(text);
    if (t.size() < 2 || t.at(0) != QLatin1Char('[') || t.at(t.size() - 1) != QLatin1Char(']'))
        return false;
    // Starting with "[" and ending with "]" is not enough, since "[a],[b]" does both. The text is
    // whole only if the parser's first token reaches its end.
    CVastoTextParser parser(t, VastoOption::Brackets);
    parser.nextToken();
    return parser.position() == t.size();
}

QString stripOuterBrackets(const QString &text) { return stripWhile(text, isBracketedWhole); }

bool isParenthesizedWhole(const QString &text)
{
    const QString t = trim(text);
    if (t.size() < 2 || t.at(0) != QLatin1Char('(') || t.at(t.size() - 1) != QLatin1Char(')'))
        return false;
    // Falling below zero means the outer opening parenthesis was closed early, as in "(a)(b)",
    // where index 2 brings depth to -1.
    int depth = 0;
    for (int i = 1; i < t.size() - 1; ++i) {
        if (t.at(i) == QLatin1Char('('))
            ++depth;
        else if (t.at(i) == QLatin1Char(')') && --depth < 0)
            return false;
    }
    return depth == 0;
}

QString stripOuterParens(const QString &text) { return stripWhile(text, isParenthesizedWhole); }

QString wrapInParens(const QString &text) { return QLatin1Char('(') + text + QLatin1Char(')'); }

QString wrapInBrackets(const QString &text) { return QLatin1Char('[') + text + QLatin1Char(']'); }

// Positions outside the text are pulled in, to 0 forward and to the last character backward. A
// word that is found has at least one character, so an empty result means that none is left.
QString scanWord(const QString &text, int position, int &wordStart, int &wordEnd, int flags)
{
    const bool skipComments = (flags & 0xFF) != 0;
    const bool forward = (flags & 0xFF00) != 0;
    const int n = text.size();
    if (forward) {
        int i = qMax(position, 0);
        for (;;) {
            while (i < n && isBlank(text.at(i)))
                ++i;
            if (!skipComments || i + 1 >= n || text.at(i) != QLatin1Char('/'))
                break;
            if (text.at(i + 1) == QLatin1Char('/'))
                i += lineCommentLength(text, i + 2) + 2;
            else if (text.at(i + 1) == QLatin1Char('*'))
                i = clampEnd(text, i + blockCommentLength(text, i + 2) + 4);
            else
                break;
        }
        if (i >= n) {
            wordStart = wordEnd = n;
            return QString();
        }
        wordStart = i;
        wordEnd = forwardWordEnd(text, i, skipComments);
        return trim(text.mid(wordStart, wordEnd - wordStart));
    }
    int i = qMin(position, n - 1);
    while (i >= 0 && isBlank(text.at(i)))
        --i;
    if (i < 0) {
        wordStart = wordEnd = 0;
        return QString();
    }
    wordEnd = i + 1;
    wordStart = backwardWordStart(text, i);
    return trim(text.mid(wordStart, wordEnd - wordStart));
}

// On "a+b", forward calls from 0 leave position at 1, 2 and 3; backward calls from 2 leave it at
// 1, 0 and -1. One call more gives an empty word, which can end the caller's loop.
QString scanWordAt(const QString &text, int &position, bool skipComments, bool forward)
{
    int start = 0;
    int end = 0;
    const QString word =
        scanWord(text, position, start, end, (skipComments ? KTBScan::SkipComments : 0) | (forward ? KTBScan::Forward : 0));
    position = forward ? end : start - 1;
    return word;
}

QString scanNextWord(const QString &text, int position, bool skipComments)
{
    int start = 0;
    int end = 0;
    return scanWord(text, position, start, end, KTBScan::Forward | (skipComments ? KTBScan::SkipComments : 0));
}

// The nearest characters that are not blank decide. An operator of OperatorsC in front rules the
// word out at once; behind it, the end of the text or another character, as in "(a)", leaves it
// standing alone.
bool isStandaloneOperand(const QString &text, int wordStart, int wordEnd)
{
    const int n = text.size();
    int k = qMin(wordStart, n) - 1;
    while (k >= 0 && isBlank(text.at(k)))
        --k;
    if (k >= 0 && inSet(text.at(k), OperatorsC))
        return false;
    int m = qMax(wordEnd, 0);
    while (m < n && isBlank(text.at(m)))
        ++m;
    if (m >= n || !inSet(text.at(m), OperatorsC))
        return true;
    const QChar c = text.at(m);
    if (c == QLatin1Char('+') || c == QLatin1Char('-'))
        return isInt(scanNextWord(text, wordEnd, true));
    // A slash that opens a comment is no operator: "a // x" stands alone, "a / b" does not.
    if (c == QLatin1Char('/'))
        return m + 1 < n && (text.at(m + 1) == QLatin1Char('/') || text.at(m + 1) == QLatin1Char('*'));
    return false;
}

// "a, [b,c]" gives "a" and "[b,c]": at index 3 the group length 3 plus 2 moves i to 8, past the
// inner comma. An empty text gives no parts, while "a," gives "a" and an empty part.
QStringList splitOutsideBrackets(const QString &text, QChar separator)
{
    QStringList parts;
    if (text.isEmpty())
        return parts;
    const int n = text.size();
    int partStart = 0;
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            i += quotedLength(text, i, true) + 2;
        } else if (c == QLatin1Char('[')) {
            i += bracketGroupLength(text, i, true) + 2;
        } else if (c == QLatin1Char('(')) {
            i += parenGroupLength(text, i, true) + 2;
        } else {
            if (c == separator) {
                parts.append(trim(text.mid(partStart, i - partStart)));
                partStart = i + 1;
            }
            ++i;
        }
    }
    parts.append(trim(text.mid(qMin(partStart, n))));
    return parts;
}

// Expects the star, the minus, one bracket group and then nothing. Names are appended only after
// these checks, so a false result leaves excludedNames as it was, and entries already in it stay.
bool parseStarExceptList(const QString &text, QStringList &excludedNames)
{
    const QString t = trim(text);
    if (t.isEmpty())
        return false;
    int position = 0;
    if (scanWordAt(t, position, true, true) != QLatin1String("*"))
        return false;
    const QString second = scanWordAt(t, position, true, true);
    if (second.isEmpty())
        return true;
    if (second != QLatin1String("-"))
        return false;
    const QString group = scanWordAt(t, position, true, true);
    if (!isBracketedWhole(group) || !scanWordAt(t, position, true, true).isEmpty())
        return false;
    excludedNames.append(splitOutsideBrackets(stripOuterBrackets(group), QLatin1Char(',')));
    return true;
}

QString joinWithChar(const QStringList &list, QChar separator) { return list.join(separator); }

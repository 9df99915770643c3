/*
 * Turns parenthesised value lists in expression texts into square-bracket lists and renames two
 * aggregate suffixes, by scanning characters alone. convertInListToBrackets runs bracketListAfter
 * once per keyword spelling, and that function finds the end of a group through closingParen. A
 * bracket replaces a parenthesis one for one, so the text keeps its length and positions stay
 * valid during a scan.
 */
#include "ktbexprrewrite.h"

#include "ktextfuncs.h"

QString rewriteAggregateSuffixes(const QString &text)
{
    const QString counted = stringReplace(text, QStringLiteral("].CNT"), QStringLiteral("].count()"));
    return stringReplace(counted, QStringLiteral("].vG"), QStringLiteral("].average()"));
}

// With marker " in " and offset 4, "a in (1,2)" matches at 1, is scanned from 5 and becomes "a in
// [1,2]". Quotes have no meaning to this scan, unlike bracketListAfter.
QString bracketListAfterMarker(const QString &text, const QString &marker, int offset)
{
    QString out = text;
    const int size = out.size();
    int at = posEx(marker, out, 0);
    while (at >= 0) {
        int i = at + offset;
        bool opened = false;
        bool closed = false;
        while (i >= 0 && i < size) {
            const QChar c = out.at(i);
            if (c == QLatin1Char('(')) {
                out[i] = QLatin1Char('[');
                opened = true;
            } else if (c == QLatin1Char(')')) {
                out[i] = QLatin1Char(']');
                closed = true;
            }
            if (opened && closed)
                break;
            ++i;
        }
        if (i < 0 || i >= size)
            break;
        at = posEx(marker, out, i + 1);
    }
    return out;
}

namespace {

bool isQuote(QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"'); }

// Position of the ")" that closes the "(" at open, skipping quoted texts and nested groups;
// -1 when the group does not close.
int closingParen(const QString &text, int open)
{
    // In "(a,(b))" with open 0 the depth reaches 2 at the inner group and falls back to 0 at
    // position 6, which is returned.
    int depth = 0;
    QChar quote;
    for (int i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (isQuote(c))
            quote = c;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth == 0)
            return i;
    }
    return -1;
}

} // namespace

QString bracketListAfter(const QString &text, const QString &keyword, int skip)
{
    QString out = text;
    QChar quote;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (isQuote(c)) {
            quote = c;
            continue;
        }
        if (!out.midRef(i).startsWith(keyword))
            continue;
        int open = i + skip;
        while (open < out.size() && out.at(open).isSpace())
            ++open;
        // Only a group right after the keyword counts: "x in y (1)" stays as it is.
        if (open >= out.size() || out.at(open) != QLatin1Char('('))
            continue;
        const int close = closingParen(out, open);
        if (close < 0)
            continue;
        out[open] = QLatin1Char('[');
        out[close] = QLatin1Char(']');
        i = open; // the list's own items are scanned as well
    }
    return out;
}

QString convertInListToBrackets(const QString &text)
{
    // Matching is case-sensitive, hence one pass per spelling. The skip of 3 lands on the "(" that
    // belongs to the keyword itself: "x in(1)" matches at 1 and looks at 4. Lists already
    // converted start with "[" and are passed over.
    static const struct {
        const char *keyword;
        int skip;
    } forms[] = {{" in ", 4}, {" IN ", 4}, {" In ", 4}, {" iN ", 4}, {" in(", 3}, {" iN(", 3}};
    QString out = text;
    for (const auto &form : forms)
        out = bracketListAfter(out, QString::fromLatin1(form.keyword), form.skip);
    return out;
}

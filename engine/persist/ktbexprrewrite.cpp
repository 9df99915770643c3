#include "ktbexprrewrite.h"

#include "ktextfuncs.h"

QString rewriteAggregateSuffixes(const QString &text)
{
    const QString counted = stringReplace(text, QStringLiteral("].CNT"), QStringLiteral("].count()"));
    return stringReplace(counted, QStringLiteral("].vG"), QStringLiteral("].average()"));
}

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
// After each keyword the first "(" opens the list (every later "(" becomes "[" too) and the
// first ")" after it closes it; a ")" before the list's "(" is left alone.
QString bracketListAfter(const QString &text, const QString &keyword, int skip)
{
    QString out = text;
    const int size = out.size();
    int p = posEx(keyword, out, 0);
    while (p >= 0) {
        int q = p + skip;
        if (q >= size)
            break;
        bool opened = false;
        int closedAt = -1;
        for (; q < size; ++q) {
            const QChar c = out.at(q);
            if (c == QLatin1Char('(')) {
                out[q] = QLatin1Char('[');
                opened = true;
            } else if (opened && c == QLatin1Char(')')) {
                out[q] = QLatin1Char(']');
                closedAt = q;
                break;
            }
        }
        if (closedAt < 0)
            break;
        p = posEx(keyword, out, closedAt + 1);
    }
    return out;
}
} // namespace

QString convertInListToBrackets(const QString &text)
{
    static const struct {
        const char *keyword;
        int skip;
    } steps[] = {{" in ", 4}, {" IN ", 4}, {" In ", 4}, {" iN ", 4}, {" in(", 3}, {" iN(", 3}};
    QString out = text;
    for (const auto &step : steps)
        out = bracketListAfter(out, QString::fromLatin1(step.keyword), step.skip);
    return out;
}

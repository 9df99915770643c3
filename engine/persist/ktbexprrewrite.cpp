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

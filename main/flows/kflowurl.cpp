/*
 * Builds service addresses by trimming the slashes where base and path meet and appending encoded
 * items to the query; serverUrl goes through joinUrl and that through encodeItems, so escaping is
 * decided in one place.
 */
#include "kflowurl.h"

#include "global/kglobalvars.h"

namespace kflows {

QByteArray encodeItems(const KUrlItems &items)
{
    QByteArray out;
    for (const auto &item : items) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(item.first);
        out += '=';
        out += QUrl::toPercentEncoding(item.second);
    }
    return out;
}

QUrl joinUrl(const QString &base, const QString &path, const KUrlItems &items)
{
    QString head = base;
    while (head.endsWith(QLatin1Char('/')))
        head.chop(1);
    QString rest = path;
    QString fixedQuery;
    // The fixed query is split off first, so items join it behind an "&": base "B//", path
    // "/a?x=1" and item k = "v&w" give "B/a?x=1&k=v%26w".
    const int mark = rest.indexOf(QLatin1Char('?'));
    if (mark >= 0) {
        fixedQuery = rest.mid(mark + 1);
        rest.truncate(mark);
    }
    int start = 0;
    while (start < rest.size() && rest.at(start) == QLatin1Char('/'))
        ++start;
    rest = rest.mid(start);

    QUrl url(head + QLatin1Char('/') + rest, QUrl::TolerantMode);
    QString query = fixedQuery;
    const QByteArray encoded = encodeItems(items);
    if (!encoded.isEmpty()) {
        if (!query.isEmpty() && !query.endsWith(QLatin1Char('&')))
            query += QLatin1Char('&');
        query += QString::fromLatin1(encoded);
    }
    if (mark >= 0 || !query.isEmpty())
        url.setQuery(query, QUrl::TolerantMode);
    return url;
}

QUrl serverUrl(const QString &path, const KUrlItems &items)
{
    return joinUrl(g_strServerUrl, path, items);
}

} // namespace kflows

#include "katreplytexts.h"

namespace kat {

namespace {

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Between double quotes; a raw line break would split the item into two lines for the client.
QString quoted(QString text)
{
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Whether a map value must be quoted: one pass for the characters the plain form cannot hold.
bool needsQuotes(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == ':' || u == '\'' || u == '\n' || u == '\r')
            return true;
    }
    return false;
}

} // namespace

QString yamlListText(const QStringList &items)
{
    QString out = QStringLiteral("---");
    for (QString item : items) {
        item.replace(QLatin1Char('%'), QStringLiteral("\"%\""));
        const bool quote = item.contains(QLatin1Char(':')) || item.contains(QLatin1Char('\'')) ||
                           item == QLatin1String("Yes") || item == QLatin1String("No") || hasLineBreak(item);
        out += QStringLiteral("\r\n- ") + (quote ? quoted(item) : item);
    }
    return out;
}

QString yamlMapText(const QMap<QString, QStringList> &map)
{
    // Sized once: a whole grid's reply is long, and growing it piece by piece copies it often.
    int size = 3;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        size += it.key().size() + 6;
        for (const QString &value : it.value())
            size += value.size() + 6;
    }
    QString out;
    out.reserve(size);
    out += QLatin1String("---");
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QString key = it.key();
        if (key.contains(QLatin1Char('\\')) || key.contains(QLatin1Char('\n'))) {
            key.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            key.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            key.replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        out += QLatin1String("\r\n\"");
        out += key;
        out += QLatin1String("\": ");
        for (const QString &value : it.value()) {
            if (needsQuotes(value)) {
                out += QLatin1String("\r\n- ");
                out += quoted(value);
            } else {
                out += QLatin1String("\r\n- '");
                out += value;
                out += QLatin1Char('\'');
            }
        }
    }
    return out;
}

} // namespace kat

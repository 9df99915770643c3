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
    QString out = QStringLiteral("---");
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QString key = it.key();
        if (key.contains(QLatin1Char('\\')) || key.contains(QLatin1Char('\n'))) {
            key.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            key.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            key.replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        out += QStringLiteral("\r\n\"") + key + QStringLiteral("\": ");
        for (const QString &value : it.value()) {
            if (value.contains(QLatin1Char(':')) || value.contains(QLatin1Char('\'')) || hasLineBreak(value))
                out += QStringLiteral("\r\n- ") + quoted(value);
            else
                out += QStringLiteral("\r\n- '") + value + QLatin1Char('\'');
        }
    }
    return out;
}

} // namespace kat

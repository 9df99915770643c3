#pragma once
// The list and map reply texts several commands answer with: CR LF lines after a "---" line.
#include <QMap>
#include <QString>
#include <QStringList>

namespace kat {

// One "- item" line per item; items the client would misread are quoted.
QString yamlListText(const QStringList &items);
// Per key a "\"key\": " line, then one "- 'value'" line per value.
QString yamlMapText(const QMap<QString, QStringList> &map);

} // namespace kat

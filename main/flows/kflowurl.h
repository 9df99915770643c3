#pragma once
// Addresses of the product web service as the flow windows build them: the configured base and
// an action path joined with exactly one "/", and every query value percent-encoded, so a value
// holding "&", "=", "+" or "#" stays one value. Form bodies use the same encoding.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace kflows {

using KUrlItems = QList<QPair<QString, QString>>;

// base + "/" + path, whatever slashes either side carries; an empty path gives the base with
// one trailing "/". A "?" in path keeps its fixed query part; items are appended after it.
QUrl joinUrl(const QString &base, const QString &path, const KUrlItems &items = {});
// joinUrl over the product service address (g_strServerUrl).
QUrl serverUrl(const QString &path, const KUrlItems &items = {});
// "key=value&..." with keys and values percent-encoded (application/x-www-form-urlencoded).
QByteArray encodeItems(const KUrlItems &items);

} // namespace kflows

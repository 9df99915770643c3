#pragma once
// What the shell's own requests to the web service share: form bodies whose values cannot break
// their fields, a time-out from the configuration, and links that carry a token only to the host
// the configuration names.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QNetworkRequest;
class QUrl;

namespace kshell {

using FormFields = QList<QPair<QString, QString>>;

// "key=value&..." with every key and value percent-encoded (UTF-8), so "&", "+", "=" and "%" in
// a value reach the service as typed.
QByteArray formBody(const FormFields &fields);

// "Network/RequestTimeoutMs" of the configuration file, 15 s when missing or not positive.
int requestTimeoutMs();

// A POST request for a form body with the configured time-out.
QNetworkRequest formRequest(const QUrl &url);

// True for an http(s) address on the same scheme, host and port as base.
bool isOnHostOf(const QUrl &link, const QString &base);

} // namespace kshell

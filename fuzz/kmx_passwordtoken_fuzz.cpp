// Reads the fuzzer's bytes as the reply of the password-change token request. The address the
// shell opens stays on the account service and carries the token as one query value.
#include "ktokenreplies.h"

#include <QUrlQuery>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// A query value's bytes as sent, read back as the service reads them.
QString value(const QUrlQuery &query, const char *key)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(query.queryItemValue(QString::fromLatin1(key), QUrl::FullyEncoded).toLatin1());
    return QString::fromUtf8(bytes.constData(), bytes.size()); // NULs included
}

QString throughUtf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return QString::fromUtf8(bytes.constData(), bytes.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString service = QStringLiteral("https://account.example.test");
    QString token;
    if (!kshell::readPasswordToken(QByteArray(reinterpret_cast<const char *>(data), int(size)), token))
        return 0;
    const QUrl link = kshell::passwordChangeLink(token, service);
    if (link.isEmpty())
        return 0;
    const QUrlQuery query(link);
    if (link.host() != QUrl(service).host() || link.scheme() != QLatin1String("https")
        || value(query, "token") != throughUtf8(token) // a lone surrogate has no bytes
        || value(query, "target_url") != service + QStringLiteral("/security/pwdmodify"))
        abort();
    return 0;
}

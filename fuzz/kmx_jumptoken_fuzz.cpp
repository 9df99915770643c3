// Reads the fuzzer's bytes as the reply of a page's login-token request. The jump address keeps
// its host and its jump, and takes the token and the tenant as query values.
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
    const QByteArray reply(reinterpret_cast<const char *>(data), int(size));
    const QString jump = QStringLiteral("https://web.example.test/cas!jump.do?from=client&jumpUrl=member/index.html");
    const QString tenant = QStringLiteral("t 1");
    const QUrl link = kshell::tokenJumpLink(reply, jump, tenant);
    if (link.isEmpty())
        return 0;
    const QUrlQuery query(link);
    if (link.host() != QUrl(jump).host() || link.path() != QUrl(jump).path()
        || value(query, "logintoken") != QString::fromUtf8(reply).trimmed()
        || value(query, "tenantid") != tenant
        || query.queryItemValue(QStringLiteral("jumpUrl")) != QLatin1String("member/index.html"))
        abort();
    return 0;
}

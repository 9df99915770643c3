// Reads the fuzzer's bytes as the reply of the index web site's login-token request. The address
// the shell opens stays on the site and carries the token and the tenant as query values.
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
    const QString site = QStringLiteral("http://index.example.test/site/");
    const QString tenant = QStringLiteral("tenant&1");
    const QUrl link = kshell::indexSiteLink(reply, site, tenant);
    if (link.isEmpty())
        return 0;
    const QUrlQuery query(link);
    if (link.host() != QUrl(site).host() || link.scheme() != QLatin1String("http")
        || value(query, "logintoken") != QString::fromUtf8(reply).trimmed()
        || value(query, "tenantid") != tenant)
        abort();
    return 0;
}

/*
 * Builds form requests for the web service and tests whether a link stays on a configured site;
 * the time-out is read from the configuration file for each request, so an edited value holds from
 * the next one.
 */
#include "kshellweb.h"

#include "global/kglobalvars.h"
#include "global/kglobalfuncs.h"

#include <QNetworkRequest>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>

namespace kshell {

namespace {
constexpr int kDefaultTimeoutMs = 15000;
}

QByteArray formBody(const FormFields &fields)
{
    // The values go in already encoded, so the query keeps them as they are: QUrlQuery alone
    // would leave "+" (a blank to form decoders) and a literal "%XX" untouched.
    QUrlQuery query;
    for (const auto &field : fields)
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(field.first)),
                           QString::fromLatin1(QUrl::toPercentEncoding(field.second)));
    return query.toString(QUrl::FullyEncoded).toLatin1();
}

int requestTimeoutMs()
{
    const QSettings ini(kglobal::readableIniFile(g_strConfigFileName), QSettings::IniFormat);
    bool ok = false;
    const int ms = ini.value(QStringLiteral("Network/RequestTimeoutMs")).toInt(&ok);
    // Text such as "15s" fails the conversion and, like 0 or a negative number, gives 15000.
    return ok && ms > 0 ? ms : kDefaultTimeoutMs;
}

QNetworkRequest formRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(requestTimeoutMs());
    return request;
}

bool isOnHostOf(const QUrl &link, const QString &base)
{
    // QUrl lower-cases scheme and host, so their case does not matter. A missing port is -1 and
    // does not equal a written one: with http, a link with ":80" fails against a base without it.
    const QUrl site(base);
    const QString scheme = link.scheme();
    return link.isValid() && site.isValid() && !link.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && scheme == site.scheme() && link.host() == site.host() && link.port(-1) == site.port(-1);
}

} // namespace kshell

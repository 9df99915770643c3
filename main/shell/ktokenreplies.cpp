#include "ktokenreplies.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrlQuery>

#include <algorithm>

namespace kshell {

namespace {
// A query value as Qt keeps it: encoded, so that a '%', '&' or '+' of the token is sent as itself.
QString queryValue(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }
} // namespace

bool readPasswordToken(const QByteArray &reply, QString &token)
{
    if (reply.isEmpty())
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    QStringList keys = object.keys();
    if (keys.isEmpty())
        return false;
    std::sort(keys.begin(), keys.end());
    token = object.value(keys.first()).toString();
    return true;
}

QUrl passwordChangeLink(const QString &token, const QString &serviceUrl)
{
    if (token.isEmpty())
        return QUrl();
    const QUrl service(serviceUrl);
    QUrl link(serviceUrl + QStringLiteral("//tokenLogin"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("token"), queryValue(token));
    query.addQueryItem(QStringLiteral("target_url"), queryValue(serviceUrl + QStringLiteral("/security/pwdmodify")));
    link.setQuery(query);
    if (!service.isValid() || link.host() != service.host() || link.scheme() != service.scheme())
        return QUrl();
    return link;
}

QUrl indexSiteLink(const QByteArray &reply, const QString &siteUrl, const QString &tenantId)
{
    const QString token = QString::fromUtf8(reply).trimmed();
    if (token.isEmpty())
        return QUrl();
    const QUrl site(siteUrl);
    QUrl link(siteUrl + QStringLiteral("cas!clientToWebByLoginToken.do"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("logintoken"), queryValue(token));
    query.addQueryItem(QStringLiteral("tenantid"), queryValue(tenantId));
    link.setQuery(query);
    if (!link.isValid() || link.host() != site.host() || link.scheme() != site.scheme()
        || (link.scheme() != QLatin1String("http") && link.scheme() != QLatin1String("https")))
        return QUrl();
    return link;
}

QUrl tokenJumpLink(const QByteArray &reply, const QString &jumpUrl, const QString &tenantId)
{
    const QString token = QString::fromUtf8(reply).trimmed();
    if (token.isEmpty())
        return QUrl();
    const QString marker = QStringLiteral("jumpUrl=");
    QString link = jumpUrl;
    const int at = link.indexOf(marker);
    if (at < 0)
        return QUrl();
    link.insert(at, QStringLiteral("logintoken=") + queryValue(token) + QStringLiteral("&tenantid=") + queryValue(tenantId)
                        + QLatin1Char('&'));
    return QUrl(link);
}

} // namespace kshell

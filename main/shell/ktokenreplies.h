#pragma once
// The replies of the login-token requests the shell makes before it opens a web site in the
// browser: what is taken from them and the address they lead to. Each address stays on the host
// it is meant for, and the token travels as one query value.
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace kshell {

// The password change: the reply is a JSON object whose first member (by name) holds the token.
// False when the reply is no object with members; the token may then still be empty.
bool readPasswordToken(const QByteArray &reply, QString &token);
// The account service's page that takes the token; empty when the address would leave the
// service's host or scheme.
QUrl passwordChangeLink(const QString &token, const QString &serviceUrl);

// The index web site: the reply is the login token as text. Empty when there is none or the
// address would leave the site's host, or is neither http nor https.
QUrl indexSiteLink(const QByteArray &reply, const QString &siteUrl, const QString &tenantId);

// A page's jump address with the reply's login token and the tenant put before its "jumpUrl=";
// empty when the reply holds no token or the address names no jump.
QUrl tokenJumpLink(const QByteArray &reply, const QString &jumpUrl, const QString &tenantId);

} // namespace kshell

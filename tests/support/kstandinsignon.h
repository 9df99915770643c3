#pragma once
// An account's access token from the stand-in's sign-on, as the program's login obtains it: the
// service answers an account's data and takes its writes with this token alone.
#include "kwebservicestandin.h"
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace ksignon {

inline QString accessToken(const KWebServiceStandin &standin, const QString &user = QStringLiteral("demo"))
{
    QString password;
    for (const KWebServiceStandin::Account &a : standin.accounts())
        if (a.user == user)
            password = a.password;
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(standin.signOnTokenUrl())};
    request.setRawHeader("Authorization", "Basic " + (standin.clientKey() + ':' + standin.clientSecret()).toLatin1().toBase64());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkReply *reply =
        manager.post(request, "&username=" + QUrl::toPercentEncoding(user) + "&password=" + QUrl::toPercentEncoding(password));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QString token = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("access_token")).toString();
    delete reply;
    return token;
}

} // namespace ksignon

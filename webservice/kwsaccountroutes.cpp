// The login chain: sign-on token, user information, client login, the account login and token
// login of the product service, login tokens, login locations and the avatar.
#include "kwscore.h"

#include <QJsonArray>

namespace {

using Route = KWsCore::Route;
using Account = KWsCore::Account;

QString base64Text(const QString &value)
{
    // A '+' of Base64 sent unencoded in a form stays '+'; one turned into a blank is mended.
    QByteArray bytes = value.toLatin1();
    bytes.replace(' ', '+');
    const auto decoded = QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? QString::fromUtf8(*decoded) : QString();
}

// The user object of the account and token logins and the client login.
QJsonObject userObject(const KWsCore &core, const Account &account)
{
    QJsonObject object = account.profile;
    object.insert(QStringLiteral("id"), account.id);
    object.insert(QStringLiteral("globalId"), account.globalId);
    object.insert(QStringLiteral("iconUrl"), core.avatarUrl(account));
    return object;
}

KWsReply accountLoginReply(const KWsCore &core, const Account &account, const QString &access, const QString &refresh)
{
    QJsonObject user = userObject(core, account);
    user.insert(QStringLiteral("access_token"), access);
    user.insert(QStringLiteral("refresh_token"), refresh);
    QJsonArray reply{QJsonArray{user}};
    for (const QJsonValue &list : account.projectLists)
        reply.append(list);
    return KWsReply::json(QJsonDocument(reply));
}

} // namespace

KWsCore::Route kwsRoute(KWsService service, const char *path, const char *method, KWsCredential credential,
                        KWsBodyExpectation body, KWsCore::Handler handler)
{
    Route r;
    r.service = service;
    r.path = QString::fromLatin1(path);
    r.method = method;
    r.credential = credential;
    r.upload = body;
    r.handler = std::move(handler);
    return r;
}

void kwsAddAccountRoutes(KWsCore &core)
{
    KWsCore *c = &core;
    const auto A = KWsService::Account;
    const auto P = KWsService::Product;

    core.addCodeRoute(kwsRoute(A, "oauth/token", "POST", KWsCredential::Basic, KWsBodyExpectation::Form,
                               [c](const KWsRecordedRequest &r) {
        const std::optional<Account> a = c->account(r.body.formValue(QStringLiteral("username")));
        if (!a || r.body.formValue(QStringLiteral("username")).isEmpty() ||
            a->password != r.body.formValue(QStringLiteral("password")))
            return KWsReply::json(QJsonObject{{"error", "invalid_grant"},
                                              {"error_description", "wrong user name or password"}}, 401);
        const auto tokens = c->issueTokens(a->user);
        return KWsReply::json(QJsonObject{{"access_token", tokens.first}, {"refresh_token", tokens.second},
                                          {"token_type", "bearer"}, {"expires_in", 7200}});
    }));

    core.addCodeRoute(kwsRoute(A, "account/userinfo", "GET", KWsCredential::Bearer, KWsBodyExpectation::Any,
                               [c](const KWsRecordedRequest &r) {
        const std::optional<Account> a = c->account(r.user);
        // Only the fourth address is the avatar; the others are sizes this service lacks.
        const QString avatar = c->avatarUrl(*a);
        QJsonArray paths;
        for (const char *size : {"small", "middle", "large"})
            paths.append(c->url(KWsService::Static, QStringLiteral("avatar/%1-%2.png").arg(a->globalId, QLatin1String(size))));
        paths.append(avatar);
        return KWsReply::json(QJsonObject{{"globalId", a->globalId}, {"strId", a->strId}, {"avatarPath", paths}});
    }));

    core.addCodeRoute(kwsRoute(A, "authorizing/authLocation", "GET", KWsCredential::Bearer, KWsBodyExpectation::Any,
                               [c](const KWsRecordedRequest &r) {
        const QString location = r.queryValue(QStringLiteral("location"));
        const std::optional<Account> a = c->account(r.user);
        if (location.isEmpty() || !c->locations(a->user).contains(location))
            return KWsReply::json(QJsonDocument(QJsonArray()));
        return KWsReply::json(QJsonDocument(QJsonArray{QJsonObject{{"location", location}, {"globalId", a->globalId}}}));
    }));

    // The removal address is the registration address or that address + "/all".
    for (const char *path : {"authorizing/location", "authorizing/location/all"}) {
        core.addCodeRoute(kwsRoute(A, path, "DELETE", KWsCredential::Bearer, KWsBodyExpectation::Any,
                                   [c](const KWsRecordedRequest &r) {
            c->removeLocations(r.user);
            return KWsReply::json(QJsonObject{{"result", "success"}});
        }));
    }

    core.addCodeRoute(kwsRoute(A, "authorizing/location", "POST", KWsCredential::Bearer, KWsBodyExpectation::Any,
                               [c](const KWsRecordedRequest &r) {
        const QString location = r.queryValue(QStringLiteral("location"));
        if (location.isEmpty())
            return KWsReply::error(400, QStringLiteral("no location"), r.path);
        c->addLocation(r.user, location);
        return KWsReply::json(QJsonObject{{"result", "success"}});
    }));

    // The login-token address takes the access token appended as its last path segment (or as
    // "?access_token=", or as a bearer header).
    auto loginToken = [c](const KWsRecordedRequest &r) {
        const QString prefix = QStringLiteral("account/logintoken/");
        QString user = r.path.startsWith(prefix) ? c->userOfAccessToken(r.path.mid(prefix.size())) : QString();
        if (user.isEmpty())
            user = c->userOfAccessToken(r.queryValue(QStringLiteral("access_token")));
        if (user.isEmpty() && r.credentialSent == QLatin1String("bearer"))
            user = r.user;
        if (user.isEmpty())
            return KWsReply::error(401, QStringLiteral("missing, unknown or revoked credential"));
        return KWsReply::text(c->issueLoginToken(user).toLatin1());
    };
    core.addCodeRoute(kwsRoute(A, "account/logintoken", "GET", KWsCredential::None, KWsBodyExpectation::Any, loginToken));
    Route tokenInPath = kwsRoute(A, "account/logintoken", "GET", KWsCredential::None, KWsBodyExpectation::Any, loginToken);
    tokenInPath.prefix = true;
    core.addCodeRoute(tokenInPath);

    // An account's profile (tenant, its kind, categories, settings) goes to its own token alone: a
    // global id is no secret, it is in every avatar's address.
    core.addCodeRoute(kwsRoute(P, "login!clientLogin.do", "POST", KWsCredential::Bearer, KWsBodyExpectation::Form,
                               [c](const KWsRecordedRequest &r) {
        if (!r.body.hasJson || !r.body.json.isObject())
            return KWsReply::error(400, QStringLiteral("no content= user information"), r.path);
        const std::optional<Account> a = c->accountByGlobalId(r.body.json.object().value(QLatin1String("globalId")).toString());
        if (!a || a->user != r.user)
            return KWsReply::error(403, QStringLiteral("another account's"), r.path);
        return KWsReply::json(userObject(*c, *a));
    }));

    core.addCodeRoute(kwsRoute(P, "login!oatutoken.do", "POST", KWsCredential::None, KWsBodyExpectation::Form,
                               [c](const KWsRecordedRequest &r) {
        const QString user = base64Text(r.body.formValue(QStringLiteral("username")));
        const QString password = base64Text(r.body.formValue(QStringLiteral("password")));
        const std::optional<Account> a = user.isEmpty() ? std::nullopt : c->account(user);
        if (!a || a->password != password)
            return KWsReply::text("false");
        const auto tokens = c->issueTokens(a->user);
        const QString location = base64Text(r.body.formValue(QStringLiteral("currentLocation")));
        if (!location.isEmpty())
            c->addLocation(a->user, location);
        return accountLoginReply(*c, *a, tokens.first, tokens.second);
    }));

    core.addCodeRoute(kwsRoute(P, "login!korvanToken.do", "POST", KWsCredential::None, KWsBodyExpectation::Form,
                               [c](const KWsRecordedRequest &r) {
        const QString access = r.body.formValue(QStringLiteral("access_token"));
        const QString refresh = r.body.formValue(QStringLiteral("refresh_token"));
        const QString user = c->userOfAccessToken(access);
        if (user.isEmpty() || c->userOfRefreshToken(refresh) != user)
            return KWsReply::text("false");
        const QString location = r.body.formValue(QStringLiteral("currentLocation"));
        if (!location.isEmpty())
            c->addLocation(user, location);
        return accountLoginReply(*c, *c->account(user), access, refresh);
    }));

    core.addCodeRoute(kwsRoute(P, "login!logintokenid.do", "POST", KWsCredential::None, KWsBodyExpectation::Form,
                               [c](const KWsRecordedRequest &r) {
        const QString user = c->userOfAccessToken(r.body.formValue(QStringLiteral("token")));
        if (user.isEmpty())
            return KWsReply::error(401, QStringLiteral("missing, unknown or revoked credential"), r.path);
        return KWsReply::json(QJsonObject{{"logintokenid", c->issueLoginToken(user)}});
    }));

    for (const Account &a : core.accounts()) {
        core.addCodeRoute(kwsRoute(KWsService::Static, QStringLiteral("avatar/%1.png").arg(a.globalId).toUtf8().constData(), "GET",
                                   KWsCredential::None, KWsBodyExpectation::Any, [c, id = a.globalId](const KWsRecordedRequest &) {
            KWsReply reply;
            reply.contentType = "image/png";
            reply.body = c->avatarPng(id);
            return reply;
        }));
    }
}

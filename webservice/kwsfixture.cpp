#include "kwsfixture.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const char kJsonType[] = "application/json;charset=UTF-8";
const char kTextType[] = "text/plain;charset=UTF-8";
const char kHtmlType[] = "text/html;charset=UTF-8";

// A JSON string is sent as its text; any other value as compact JSON.
bool readBody(const QJsonObject &object, QByteArray &body, QByteArray &contentType, QString &error)
{
    const QJsonValue value = object.value(QLatin1String("body"));
    if (value.isString()) {
        body = value.toString().toUtf8();
        const QString trimmed = value.toString().trimmed();
        contentType = trimmed.startsWith(QLatin1Char('<')) ? kHtmlType : kTextType;
    } else if (value.isObject()) {
        body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        contentType = kJsonType;
    } else if (value.isArray()) {
        body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
        contentType = kJsonType;
    } else if (value.isBool() || value.isDouble() || value.isNull()) {
        body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        body = body.mid(1, body.size() - 2);
        contentType = kJsonType;
    } else {
        error = QStringLiteral("\"body\" missing");
        return false;
    }
    return true;
}

bool readPairs(const QJsonValue &value, QList<QPair<QString, QString>> &out, const char *what, QString &error)
{
    if (value.isUndefined())
        return true;
    if (!value.isObject()) {
        error = QStringLiteral("\"%1\" of a case is not an object").arg(QLatin1String(what));
        return false;
    }
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString()) {
            error = QStringLiteral("\"%1\" value of %2 is not a text").arg(QLatin1String(what), it.key());
            return false;
        }
        out.append(qMakePair(it.key(), it.value().toString()));
    }
    return true;
}

bool matches(const QList<QPair<QString, QString>> &wanted, const QList<QPair<QString, QString>> &given)
{
    for (const auto &w : wanted) {
        bool found = false;
        for (const auto &g : given) {
            if (g.first == w.first && g.second == w.second) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

} // namespace

QString kwsServiceName(KWsService service)
{
    switch (service) {
    case KWsService::Product: return QStringLiteral("product");
    case KWsService::Account: return QStringLiteral("account");
    case KWsService::Static: return QStringLiteral("static");
    }
    return QString();
}

bool kwsParseService(const QString &text, KWsService &out)
{
    for (KWsService s : {KWsService::Product, KWsService::Account, KWsService::Static}) {
        if (text == kwsServiceName(s)) {
            out = s;
            return true;
        }
    }
    return false;
}

QString kwsCredentialName(KWsCredential credential)
{
    switch (credential) {
    case KWsCredential::None: return QStringLiteral("none");
    case KWsCredential::Bearer: return QStringLiteral("bearer");
    case KWsCredential::Basic: return QStringLiteral("basic");
    case KWsCredential::LoginToken: return QStringLiteral("logintoken");
    }
    return QString();
}

bool kwsParseCredential(const QString &text, KWsCredential &out)
{
    for (KWsCredential c : {KWsCredential::None, KWsCredential::Bearer, KWsCredential::Basic, KWsCredential::LoginToken}) {
        if (text == kwsCredentialName(c)) {
            out = c;
            return true;
        }
    }
    return false;
}

QString kwsNormalisePath(const QString &path)
{
    QString p = path;
    const int q = p.indexOf(QLatin1Char('?'));
    if (q >= 0)
        p.truncate(q);
    p = QString::fromUtf8(QByteArray::fromPercentEncoding(p.toUtf8()));
    QString out;
    out.reserve(p.size());
    for (const QChar c : p) {
        if (c == QLatin1Char('/') && (out.isEmpty() || out.endsWith(QLatin1Char('/'))))
            continue;
        out.append(c);
    }
    while (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

KWsReply KWsReply::json(const QJsonDocument &document, int status)
{
    KWsReply r;
    r.status = status;
    r.contentType = kJsonType;
    r.body = document.toJson(QJsonDocument::Compact);
    return r;
}

KWsReply KWsReply::json(const QJsonObject &object, int status)
{
    return json(QJsonDocument(object), status);
}

KWsReply KWsReply::text(const QByteArray &text, int status)
{
    KWsReply r;
    r.status = status;
    r.contentType = kTextType;
    r.body = text;
    return r;
}

KWsReply KWsReply::html(const QByteArray &html, int status)
{
    KWsReply r;
    r.status = status;
    r.contentType = kHtmlType;
    r.body = html;
    return r;
}

KWsReply KWsReply::error(int status, const QString &text, const QString &path)
{
    QJsonObject object{{QStringLiteral("error"), text}};
    if (!path.isEmpty())
        object.insert(QStringLiteral("path"), path);
    return json(object, status);
}

bool KWsFixture::fromJson(const QJsonObject &object, KWsFixture &out, QString &error)
{
    static const QStringList known{"service", "path", "method", "status", "contentType", "body",
                                   "credential", "upload", "cases", "comment"};
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!known.contains(it.key())) {
            error = QStringLiteral("unknown key \"%1\"").arg(it.key());
            return false;
        }
    }
    out = KWsFixture();
    if (object.contains(QLatin1String("service")) &&
        !kwsParseService(object.value(QLatin1String("service")).toString(), out.service)) {
        error = QStringLiteral("\"service\" is not product, account or static");
        return false;
    }
    // "/" is the service's root, which normalises to the empty path.
    if (!object.value(QLatin1String("path")).isString() || object.value(QLatin1String("path")).toString().isEmpty()) {
        error = QStringLiteral("\"path\" missing");
        return false;
    }
    out.path = kwsNormalisePath(object.value(QLatin1String("path")).toString());
    if (object.contains(QLatin1String("method")))
        out.method = object.value(QLatin1String("method")).toString().toUpper().toLatin1();
    if (out.method.isEmpty()) {
        error = QStringLiteral("\"method\" empty");
        return false;
    }
    if (object.contains(QLatin1String("credential")) &&
        !kwsParseCredential(object.value(QLatin1String("credential")).toString(), out.credential)) {
        error = QStringLiteral("\"credential\" is not none, bearer, basic or logintoken");
        return false;
    }
    if (object.contains(QLatin1String("upload"))) {
        if (!kwsParseExpectation(object.value(QLatin1String("upload")).toString(), out.upload)) {
            error = QStringLiteral("\"upload\" is not any, zlib, zip, form or json");
            return false;
        }
        out.keepsUploads = true;
    }
    if (object.contains(QLatin1String("status")))
        out.status = object.value(QLatin1String("status")).toInt(-1);
    if (out.status < 100 || out.status > 599) {
        error = QStringLiteral("\"status\" is not an HTTP status");
        return false;
    }
    if (!readBody(object, out.body, out.contentType, error))
        return false;
    if (object.contains(QLatin1String("contentType")))
        out.contentType = object.value(QLatin1String("contentType")).toString().toLatin1();

    const QJsonValue cases = object.value(QLatin1String("cases"));
    if (!cases.isUndefined() && !cases.isArray()) {
        error = QStringLiteral("\"cases\" is not an array");
        return false;
    }
    for (const QJsonValue &v : cases.toArray()) {
        if (!v.isObject()) {
            error = QStringLiteral("a case is not an object");
            return false;
        }
        const QJsonObject c = v.toObject();
        static const QStringList caseKeys{"query", "form", "status", "contentType", "body", "comment"};
        for (auto it = c.begin(); it != c.end(); ++it) {
            if (!caseKeys.contains(it.key())) {
                error = QStringLiteral("unknown case key \"%1\"").arg(it.key());
                return false;
            }
        }
        Case one;
        if (!readPairs(c.value(QLatin1String("query")), one.query, "query", error) ||
            !readPairs(c.value(QLatin1String("form")), one.form, "form", error))
            return false;
        if (c.contains(QLatin1String("status"))) {
            one.hasStatus = true;
            one.status = c.value(QLatin1String("status")).toInt(-1);
            if (one.status < 100 || one.status > 599) {
                error = QStringLiteral("\"status\" of a case is not an HTTP status");
                return false;
            }
        }
        if (c.contains(QLatin1String("body"))) {
            one.hasBody = true;
            if (!readBody(c, one.body, one.contentType, error))
                return false;
            one.hasContentType = true;
        }
        if (c.contains(QLatin1String("contentType"))) {
            one.hasContentType = true;
            one.contentType = c.value(QLatin1String("contentType")).toString().toLatin1();
        }
        out.cases.append(one);
    }
    return true;
}

KWsReply KWsFixture::replyFor(const QList<QPair<QString, QString>> &query,
                              const QList<QPair<QString, QString>> &form) const
{
    KWsReply reply;
    reply.status = status;
    reply.contentType = contentType;
    reply.body = body;
    for (const Case &c : cases) {
        if (!matches(c.query, query) || !matches(c.form, form))
            continue;
        if (c.hasStatus)
            reply.status = c.status;
        if (c.hasBody)
            reply.body = c.body;
        if (c.hasContentType)
            reply.contentType = c.contentType;
        break;
    }
    return reply;
}

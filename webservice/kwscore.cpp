#include "kwscore.h"

#include "text/ksecretmask.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QTextStream>

#include <cstdio>
#include <zlib.h>

#ifndef KWS_FIXTURE_DIR
#define KWS_FIXTURE_DIR ""
#endif

namespace {

KWsCore::Route fixtureRoute(const KWsFixture &fixture)
{
    KWsCore::Route route;
    route.service = fixture.service;
    route.path = fixture.path;
    route.method = fixture.method;
    route.credential = fixture.credential;
    route.keepsUploads = fixture.keepsUploads;
    route.upload = fixture.upload;
    route.handler = [fixture](const KWsRecordedRequest &r) { return fixture.replyFor(r.queryItems, r.body.form); };
    return route;
}

// A query or form as the log shows it: secrets masked by the suite's one mask, then each long
// item shortened (after the mask, so that no cut leaves part of a secret behind).
QString maskedPairs(const QByteArray &text)
{
    QStringList parts = ksecret::mask(QString::fromUtf8(text)).split(QLatin1Char('&'));
    for (QString &part : parts)
        if (part.size() > 80)
            part = part.left(77) + QStringLiteral("...");
    return parts.join(QLatin1Char('&'));
}

// A small PNG (48 x 48, RGBA) made by hand, so the stand-in needs no image library: a person in
// white on a disc of the account's colour, which shows at the centre, between head and shoulders.
QByteArray makeAvatarPng(quint32 inner)
{
    auto chunk = [](const char *type, const QByteArray &data) {
        QByteArray out;
        const quint32 length = quint32(data.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((length >> shift) & 0xFF));
        QByteArray body(type, 4);
        body.append(data);
        out.append(body);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((crc >> shift) & 0xFF));
        return out;
    };
    const int side = 48;
    QByteArray header;
    for (quint32 v : {quint32(side), quint32(side)})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(char((v >> shift) & 0xFF));
    header.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    QByteArray raw;
    for (int y = 0; y < side; ++y) {
        raw.append(char(0));
        for (int x = 0; x < side; ++x) {
            const int dx = x - 24;
            const bool inside = dx * dx + (y - 24) * (y - 24) < 400;
            const bool head = dx * dx + (y - 15) * (y - 15) < 42;
            const bool shoulders = y >= 29 && dx * dx * 144 + (y - 42) * (y - 42) * 196 < 144 * 196;
            const bool white = inside && (head || shoulders);
            raw.append(char(white ? 255 : (inner >> 16) & 0xFF)).append(char(white ? 255 : (inner >> 8) & 0xFF))
                .append(char(white ? 255 : inner & 0xFF)).append(char(inside ? 255 : 0));
        }
    }
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray packed(int(size), '\0');
    compress(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()), uLong(raw.size()));
    packed.resize(int(size));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", QByteArray());
}

// Every "tenantid" text of a JSON value, at any depth, in document order.
void tenantsIn(const QJsonValue &value, QStringList &out)
{
    if (value.isArray()) {
        for (const QJsonValue &v : value.toArray())
            tenantsIn(v, out);
    } else if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.key().compare(QLatin1String("tenantid"), Qt::CaseInsensitive) == 0 && it.value().isString())
                out.append(it.value().toString());
            else
                tenantsIn(it.value(), out);
        }
    }
}

// The tenants a request names: in its address, its form, then its decoded body; none empty.
QStringList namedTenants(const KWsRecordedRequest &r)
{
    QStringList named{r.queryValue(QStringLiteral("tenantid"))};
    if (r.body.kind == KWsDecodedBody::Kind::Form)
        named.append(r.body.formValue(QStringLiteral("tenantid")));
    if (r.body.hasJson) {
        const QJsonDocument &doc = r.body.json;
        tenantsIn(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), named);
    }
    named.removeAll(QString());
    return named;
}

QJsonObject requestSummary(const KWsRecordedRequest &r)
{
    return QJsonObject{{"sequence", r.sequence},
                       {"method", QString::fromLatin1(r.method)},
                       {"rawPath", ksecret::mask(QString::fromUtf8(r.rawPath))},
                       {"query", maskedPairs(r.query)},
                       {"service", r.isService ? kwsServiceName(r.service) : QString()},
                       {"path", ksecret::mask(r.path)},
                       {"status", r.status},
                       {"fault", r.fault},
                       {"credential", r.credentialSent},
                       {"body", KWsDecodedBody::kindName(r.body.kind)}};
}

} // namespace

KWsCore::KWsCore(const Options &options) : m_options(options), m_controlCredential(randomToken() + randomToken())
{
    if (m_options.fixtureDir.isEmpty())
        m_options.fixtureDir = QStringLiteral(KWS_FIXTURE_DIR);
    if (m_options.accountsFile.isEmpty())
        m_options.accountsFile = m_options.fixtureDir + QStringLiteral("/accounts.json");
}

bool KWsCore::load(QString *error)
{
    if (m_loaded)
        return true;
    QString why;
    if (!loadAccounts(&why) || !loadFixtures(&why)) {
        if (error)
            *error = why;
        return false;
    }
    kwsAddAccountRoutes(*this);
    kwsAddProductRoutes(*this);
    m_loaded = true;
    return true;
}

bool KWsCore::loadAccounts(QString *error)
{
    QFile file(m_options.accountsFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the accounts file %1").arg(m_options.accountsFile);
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    const QJsonObject root = doc.object();
    const QJsonObject client = root.value(QLatin1String("client")).toObject();
    m_clientKey = client.value(QLatin1String("key")).toString();
    m_clientSecret = client.value(QLatin1String("secret")).toString();
    QList<Account> accounts;
    for (const QJsonValue &v : root.value(QLatin1String("accounts")).toArray()) {
        const QJsonObject o = v.toObject();
        Account a;
        a.user = o.value(QLatin1String("user")).toString();
        a.password = o.value(QLatin1String("password")).toString();
        a.globalId = o.value(QLatin1String("globalId")).toString();
        a.strId = o.value(QLatin1String("strId")).toString();
        a.id = o.value(QLatin1String("id")).toString();
        a.profile = o.value(QLatin1String("profile")).toObject();
        a.projectLists = o.value(QLatin1String("projectLists")).toArray();
        if (a.user.isEmpty() || a.password.isEmpty() || a.globalId.isEmpty()) {
            *error = QStringLiteral("%1: an account needs user, password and globalId").arg(m_options.accountsFile);
            return false;
        }
        accounts.append(a);
    }
    if (parse.error != QJsonParseError::NoError || accounts.isEmpty() || m_clientKey.isEmpty()) {
        *error = QStringLiteral("%1: no client credentials or no account").arg(m_options.accountsFile);
        return false;
    }
    QMutexLocker locker(&m_lock);
    m_accounts = accounts;
    return true;
}

bool KWsCore::loadFixtures(QString *error)
{
    if (!QFileInfo(m_options.fixtureDir).isDir()) {
        *error = QStringLiteral("no fixture folder %1").arg(m_options.fixtureDir);
        return false;
    }
    const QFileInfo accounts(m_options.accountsFile);
    QStringList files;
    QDirIterator it(m_options.fixtureDir, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    QList<Route> routes;
    for (const QString &path : files) {
        if (QFileInfo(path) == accounts || QFileInfo(path).fileName() == QLatin1String("accounts.json"))
            continue;
        QFile file(path);
        QJsonParseError parse;
        QJsonDocument doc;
        if (file.open(QIODevice::ReadOnly))
            doc = QJsonDocument::fromJson(file.readAll(), &parse);
        KWsFixture fixture;
        QString why;
        if (!doc.isObject() || !KWsFixture::fromJson(doc.object(), fixture, why)) {
            *error = QStringLiteral("%1: %2").arg(path, doc.isObject() ? why : QStringLiteral("not a JSON object"));
            return false;
        }
        for (const Route &r : routes) {
            if (r.service == fixture.service && r.path == fixture.path && r.method == fixture.method) {
                *error = QStringLiteral("%1: a second fixture for %2 %3").arg(path, QString::fromLatin1(r.method), r.path);
                return false;
            }
        }
        routes.append(fixtureRoute(fixture));
    }
    QMutexLocker locker(&m_lock);
    m_fileRoutes = routes;
    return true;
}

void KWsCore::setPort(quint16 port)
{
    QMutexLocker locker(&m_lock);
    m_port = port;
}

quint16 KWsCore::port() const
{
    QMutexLocker locker(&m_lock);
    return m_port;
}

QString KWsCore::baseUrl(KWsService service) const
{
    QString prefix;
    switch (service) {
    case KWsService::Product: prefix = m_options.productPrefix; break;
    case KWsService::Account: prefix = m_options.accountPrefix; break;
    case KWsService::Static: prefix = m_options.staticPrefix; break;
    }
    QString base = QStringLiteral("http://127.0.0.1:%1").arg(port());
    if (!prefix.startsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    base += prefix;
    // The account service's paths begin with "/"; the others are appended to a "/".
    if (service == KWsService::Account) {
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
    } else if (!base.endsWith(QLatin1Char('/'))) {
        base += QLatin1Char('/');
    }
    return base;
}

QString KWsCore::url(KWsService service, const QString &path) const
{
    QString base = baseUrl(service);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QString rest = path;
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return base + rest;
}

bool KWsCore::resolve(const QByteArray &rawPath, KWsService &service, QString &path) const
{
    const QString normal = QLatin1Char('/') + kwsNormalisePath(QString::fromUtf8(rawPath));
    int best = -1;
    for (KWsService s : {KWsService::Product, KWsService::Account, KWsService::Static}) {
        const QString &raw = s == KWsService::Product ? m_options.productPrefix
                             : s == KWsService::Account ? m_options.accountPrefix
                                                        : m_options.staticPrefix;
        QString prefix = QLatin1Char('/') + kwsNormalisePath(raw);
        while (prefix.size() > 1 && prefix.endsWith(QLatin1Char('/')))
            prefix.chop(1);
        const bool root = prefix == QLatin1String("/");
        if (!(root || normal == prefix || normal.startsWith(prefix + QLatin1Char('/'))))
            continue;
        if (prefix.size() > best) {
            best = prefix.size();
            service = s;
            path = root ? normal.mid(1) : normal.mid(prefix.size() + 1);
        }
    }
    return best >= 0;
}

const KWsCore::Route *KWsCore::findRoute(KWsService service, const QString &path, const QByteArray &method,
                                         bool &pathKnown) const
{
    pathKnown = false;
    for (bool prefixes : {false, true}) {
        for (const QList<Route> *level : {&m_testRoutes, &m_codeRoutes, &m_fileRoutes}) {
            for (const Route &r : *level) {
                if (r.service != service || prefixes != r.prefix)
                    continue;
                if (prefixes ? !path.startsWith(r.path + QLatin1Char('/')) : r.path != path)
                    continue;
                pathKnown = true;
                if (r.method == method || r.method == "*")
                    return &r;
            }
        }
        if (pathKnown)
            break;
    }
    return nullptr;
}

void KWsCore::addCodeRoute(const Route &route)
{
    QMutexLocker locker(&m_lock);
    Route r = route;
    r.path = kwsNormalisePath(r.path);
    m_codeRoutes.append(r);
}

void KWsCore::addTestRoute(const Route &route)
{
    QMutexLocker locker(&m_lock);
    Route r = route;
    r.path = kwsNormalisePath(r.path);
    m_testRoutes.prepend(r);
}

void KWsCore::addTestFixture(const KWsFixture &fixture)
{
    const Route route = fixtureRoute(fixture);
    QMutexLocker locker(&m_lock);
    m_testRoutes.prepend(route);
}

KWsCore::Outcome KWsCore::handle(const KWsHttpRequest &http)
{
    KWsRecordedRequest rec;
    rec.method = http.method;
    rec.rawPath = http.rawPath();
    rec.query = http.rawQuery();
    rec.hasQuery = http.hasQuery();
    rec.headers = http.headers;
    rec.rawBody = http.body;
    rec.queryItems = kws::parseForm(rec.query);
    rec.isService = resolve(rec.rawPath, rec.service, rec.path);

    const QString normal = kwsNormalisePath(QString::fromUtf8(rec.rawPath));
    if (!rec.isService && normal.startsWith(QLatin1String("_standin/")))
        return handleControl(http, normal.mid(9));

    Outcome out;
    Route route;
    bool haveRoute = false;
    bool pathKnown = false;
    bool faulted = false;
    FaultEntry fault{};
    {
        QMutexLocker locker(&m_lock);
        rec.sequence = ++m_sequence;
        if (rec.isService) {
            if (const Route *r = findRoute(rec.service, rec.path, rec.method, pathKnown)) {
                route = *r;
                haveRoute = true;
            }
            for (int i = 0; i < m_faults.size(); ++i) {
                if (m_faults[i].service == rec.service && m_faults[i].path == rec.path) {
                    fault = m_faults[i];
                    faulted = true;
                    if (--m_faults[i].remaining <= 0)
                        m_faults.removeAt(i);
                    break;
                }
            }
        }
    }

    const QByteArray authorization = http.header("Authorization");
    if (authorization.startsWith("Bearer ")) {
        rec.credentialSent = QStringLiteral("bearer");
        rec.user = userOfAccessToken(QString::fromLatin1(authorization.mid(7).trimmed()));
        rec.credentialValid = !rec.user.isEmpty();
    } else if (authorization.startsWith("Basic ")) {
        rec.credentialSent = QStringLiteral("basic");
        rec.credentialValid = clientCredentialsMatch(authorization);
    } else {
        rec.credentialSent = QStringLiteral("none");
    }

    // The route and its credential are known before the body is opened: a body for no route, or
    // for a route whose credential is missing, is never inflated, and one without a valid
    // credential (a write of no account's data, or one to be refused once its tenants are read)
    // only within the smaller cap.
    bool allowed = true;
    if (haveRoute) {
        switch (route.credential) {
        case KWsCredential::None:
            break;
        case KWsCredential::Bearer:
            allowed = rec.credentialSent == QLatin1String("bearer") && rec.credentialValid;
            break;
        case KWsCredential::Basic:
            allowed = rec.credentialSent == QLatin1String("basic") && rec.credentialValid;
            break;
        case KWsCredential::LoginToken: {
            const QString user = userOfLoginToken(rec.queryValue(QStringLiteral("logintoken")));
            allowed = !user.isEmpty();
            if (allowed)
                rec.user = user;
            break;
        }
        }
    }
    const bool credentialed = (rec.credentialSent != QLatin1String("none") && rec.credentialValid) ||
                              (haveRoute && route.credential == KWsCredential::LoginToken && allowed);
    // A scripted fault's request is the test's own and is opened as sent.
    const bool opened = faulted || (rec.isService && haveRoute && allowed);
    if (opened) {
        KWsDecodeLimits limits = m_options.decodeLimits;
        if (!credentialed && !faulted)
            limits.maxInflatedBytes = qMin(limits.maxInflatedBytes, limits.maxInflatedWithoutCredential);
        rec.body = kws::decodeBody(http.body, haveRoute ? route.upload : KWsBodyExpectation::Any, limits);
    }

    bool handleNormally = true;
    if (faulted) {
        rec.fault = KWebServiceStandin::faultName(fault.fault);
        switch (fault.fault) {
        case Fault::Http500:
            out.reply = KWsReply::html("<html><head><title>500</title></head><body><h1>500 Internal Server Error</h1>"
                                       "<p>\xe6\x9c\x8d\xe5\x8a\xa1\xe5\x99\xa8\xe5\x86\x85\xe9\x83\xa8\xe9\x94\x99\xe8\xaf\xaf</p></body></html>",
                                       500);
            handleNormally = false;
            break;
        case Fault::Http404:
            out.reply = KWsReply::error(404, QStringLiteral("not found"), rec.path);
            handleNormally = false;
            break;
        case Fault::Html:
            out.reply = KWsReply::html("<html><head><title>Error</title></head><body><p>Service unavailable</p></body></html>");
            handleNormally = false;
            break;
        case Fault::Empty:
            out.reply = KWsReply::text(QByteArray());
            out.reply.contentType = "application/json;charset=UTF-8";
            handleNormally = false;
            break;
        case Fault::Delay:
            out.delayMs = fault.delayMs;
            break;
        case Fault::CloseAfterHeaders:
            out.action = Outcome::Action::CloseAfterHeaders;
            break;
        case Fault::CutWithoutLength:
            out.action = Outcome::Action::CutWithoutLength;
            break;
        case Fault::CloseBeforeReply:
            out.action = Outcome::Action::CloseBeforeReply;
            handleNormally = false;
            break;
        case Fault::Never:
            out.action = Outcome::Action::Never;
            handleNormally = false;
            break;
        }
    }

    if (handleNormally) {
        if (!rec.isService) {
            out.reply = KWsReply::error(404, QStringLiteral("no service under this path"), QString::fromUtf8(rec.rawPath));
        } else if (!haveRoute) {
            out.reply = pathKnown ? KWsReply::error(405, QStringLiteral("method not allowed"), rec.path)
                                  : KWsReply::error(404, QStringLiteral("no fixture for this path"), rec.path);
        } else {
            const bool byBearer = rec.credentialSent == QLatin1String("bearer") && rec.credentialValid;
            // A route that keeps what it is sent writes for the account of its credential alone.
            const Writer writes = route.keepsUploads ? writer(rec) : Writer();
            const QString tenant = route.keepsUploads ? writes.tenant : callerTenant(rec);
            if (allowed && !byBearer && !tenant.isEmpty() && sessionsEnded(tenant)) {
                // The account named has no session left: its data is not served, its uploads
                // and saves are not taken.
                out.reply = KWsReply::error(401, QStringLiteral("the account's sessions have ended"), rec.path);
            } else if (!allowed) {
                out.reply = KWsReply::error(401, QStringLiteral("missing, unknown or revoked credential"), rec.path);
                if (route.credential == KWsCredential::Bearer)
                    out.reply.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
                else if (route.credential == KWsCredential::Basic)
                    out.reply.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic")));
            } else if (writes.verdict == Writer::Verdict::Unauthorised) {
                out.reply = credentialRefusal(rec.path);
            } else if (rec.body.kind == KWsDecodedBody::Kind::Undecodable) {
                out.reply = KWsReply::error(400, QStringLiteral("body does not decode: %1").arg(rec.body.error), rec.path);
            } else if (writes.verdict == Writer::Verdict::Foreign) {
                out.reply = KWsReply::error(403, QStringLiteral("这个工程属于另一个账号，不能上传到本账号"), rec.path);
            } else {
                out.reply = route.handler(rec);
                if (route.keepsUploads && out.reply.status >= 200 && out.reply.status < 300 && rec.body.hasJson)
                    keepUpload(rec, writes.tenant);
            }
        }
    }

    rec.status = (out.action == Outcome::Action::Reply || out.action == Outcome::Action::CloseAfterHeaders
                  || out.action == Outcome::Action::CutWithoutLength)
                     ? out.reply.status
                     : 0;
    {
        QMutexLocker locker(&m_lock);
        log(rec);
        keepRecord(rec, pathKnown || faulted);
        m_handled.wakeAll();
    }
    return out;
}

qint64 KWsCore::keptSize(const KWsRecordedRequest &r)
{
    // The raw body, the opened one when it is another, its JSON about as large again, the rest.
    qint64 size = r.rawBody.size() + 512;
    if (r.body.bytes.constData() != r.rawBody.constData())
        size += r.body.bytes.size();
    if (r.body.hasJson)
        size += r.body.bytes.size();
    for (const auto &f : r.body.form)
        size += 2 * (f.first.size() + f.second.size());
    for (const auto &h : r.headers)
        size += h.first.size() + h.second.size();
    return size + r.query.size() + 2 * r.rawPath.size();
}

void KWsCore::keepRecord(const KWsRecordedRequest &record, bool countsForWaits)
{
    m_requests.append(record);
    m_keptBytes += keptSize(record);
    if (countsForWaits && record.isService)
        ++m_answered[kwsServiceName(record.service) + QLatin1Char(' ') + record.path];
    const int maxRequests = qMax(1, m_options.maxKeptRequests);
    while (m_requests.size() > maxRequests || (m_requests.size() > 1 && m_keptBytes > m_options.maxKeptBytes)) {
        m_keptBytes -= keptSize(m_requests.first());
        m_requests.removeFirst();
    }
    while (m_log.size() > maxRequests)
        m_log.removeFirst();
}

qint64 KWsCore::keptBytes() const
{
    QMutexLocker locker(&m_lock);
    return m_keptBytes + m_anonymousUploadBytes;
}

KWsReply KWsCore::routeReply(KWsService service, const QString &path, const QByteArray &method,
                             const QList<QPair<QString, QString>> &query, const KWsRecordedRequest *asker)
{
    KWsRecordedRequest rec;
    rec.method = method;
    rec.isService = true;
    rec.service = service;
    rec.path = kwsNormalisePath(path);
    rec.queryItems = query;
    rec.credentialSent = QStringLiteral("none");
    if (asker) {
        rec.headers = asker->headers;
        rec.credentialSent = asker->credentialSent;
        rec.credentialValid = asker->credentialValid;
        rec.user = asker->user;
    }
    Route route;
    {
        QMutexLocker locker(&m_lock);
        bool known = false;
        const Route *r = findRoute(service, rec.path, method, known);
        if (!r)
            return KWsReply::error(404, QStringLiteral("no fixture for this path"), rec.path);
        route = *r;
    }
    return route.handler(rec);
}

KWsReply KWsCore::fixtureReply(const KWsRecordedRequest &request) const
{
    Route route;
    {
        QMutexLocker locker(&m_lock);
        const Route *found = nullptr;
        for (const Route &r : m_fileRoutes)
            if (r.service == request.service && !r.prefix && r.path == request.path && (r.method == request.method || r.method == "*"))
                found = &r;
        if (!found)
            return KWsReply::error(404, QStringLiteral("no fixture for this path"), request.path);
        route = *found;
    }
    return route.handler(request);
}

KWsCore::Outcome KWsCore::handleControl(const KWsHttpRequest &http, const QString &path)
{
    Outcome out;
    // The stand-in itself and every account's data answer its control credential alone; an
    // account's own sessions, locations and projects answer that account's token too.
    const QByteArray authorization = http.header("Authorization");
    const QByteArray presented = authorization.startsWith("Bearer ") ? authorization.mid(7).trimmed() : QByteArray();
    const bool control = sameSecret(presented, m_controlCredential.toLatin1());
    const QString tokenUser = control || presented.isEmpty() ? QString() : userOfAccessToken(QString::fromLatin1(presented));
    auto refused = [&out](int status) {
        out.reply = KWsReply::error(status, status == 401 ? QStringLiteral("the control paths need the stand-in's control "
                                                                          "credential or the account's own token")
                                                          : QStringLiteral("another account's"));
        if (status == 401)
            out.reply.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
        return out;
    };
    const bool ownerMay = path == QLatin1String("elsewhere") || path == QLatin1String("revoke") || path == QLatin1String("uploads");
    if (!control && !(ownerMay && !tokenUser.isEmpty()))
        return refused(401);

    const QJsonObject body = QJsonDocument::fromJson(http.body).object();
    QString user = body.value(QLatin1String("user")).toString();
    if (!control) {
        // An account's token acts for that account alone.
        if (user.isEmpty())
            user = tokenUser;
        const std::optional<Account> named = account(user);
        if (path != QLatin1String("uploads") && (!named || named->user != tokenUser))
            return refused(403);
    }
    if (path == QLatin1String("fault") && http.method == "POST") {
        Fault fault;
        KWsService service = KWsService::Product;
        if (!KWebServiceStandin::parseFault(body.value(QLatin1String("fault")).toString(), fault) ||
            (body.contains(QLatin1String("service")) && !kwsParseService(body.value(QLatin1String("service")).toString(), service)) ||
            body.value(QLatin1String("path")).toString().isEmpty()) {
            out.reply = KWsReply::error(400, QStringLiteral("needs path, fault (http500, http404, html, empty, delay, "
                                                            "close-after-headers, close-before-reply, never, cut-without-length), times, delayMs, service"));
            return out;
        }
        scriptFault(service, body.value(QLatin1String("path")).toString(), fault,
                    body.value(QLatin1String("times")).toInt(1), body.value(QLatin1String("delayMs")).toInt(0));
        out.reply = KWsReply::json(QJsonObject{{"result", "success"}});
    } else if (path == QLatin1String("reply") && http.method == "POST") {
        KWsFixture fixture;
        QString why;
        if (!KWsFixture::fromJson(body, fixture, why)) {
            out.reply = KWsReply::error(400, why);
            return out;
        }
        addTestFixture(fixture);
        out.reply = KWsReply::json(QJsonObject{{"result", "success"}});
    } else if (path == QLatin1String("elsewhere") && http.method == "POST") {
        removeLocations(user);
        out.reply = KWsReply::json(QJsonObject{{"result", "success"}});
    } else if (path == QLatin1String("revoke") && http.method == "POST") {
        revokeTokens(user);
        out.reply = KWsReply::json(QJsonObject{{"result", "success"}});
    } else if (path == QLatin1String("clear") && http.method == "POST") {
        clearRequests();
        clearUploads();
        clearFaults();
        out.reply = KWsReply::json(QJsonObject{{"result", "success"}});
    } else if (path == QLatin1String("requests") && http.method == "GET") {
        QJsonArray list;
        for (const KWsRecordedRequest &r : requests())
            list.append(requestSummary(r));
        out.reply = KWsReply::json(QJsonDocument(list));
    } else if (path == QLatin1String("kept") && http.method == "GET") {
        int kept = 0;
        {
            QMutexLocker locker(&m_lock);
            kept = m_requests.size();
        }
        out.reply = KWsReply::json(QJsonObject{{"requests", kept}, {"bytes", double(keptBytes())}});
    } else if (path == QLatin1String("uploads") && http.method == "GET") {
        const QString id = kws::parseForm(http.rawQuery()).value(0).second;
        // To an account's token, another account's project reads as one that never arrived.
        const QString tenant = control ? QString() : tenantOfUser(tokenUser);
        QJsonArray rows;
        if (control || visibleTo(tenant, id))
            for (const Upload &u : uploads(id))
                for (const kws::UploadedRow &row : u.rows)
                    if (row.projectIds.contains(id))
                        rows.append(QJsonObject{{"table", row.table}, {"row", row.row}, {"path", u.path}});
        QStringList ids;
        for (const QString &known : projectIds())
            if (control || visibleTo(tenant, known))
                ids << known;
        out.reply = KWsReply::json(QJsonObject{{"projectIds", QJsonArray::fromStringList(ids)}, {"rows", rows}});
    } else {
        out.reply = KWsReply::error(404, QStringLiteral("control paths: fault, reply, elsewhere, revoke, clear (POST); "
                                                        "requests, kept, uploads?projid= (GET)"));
    }
    return out;
}

bool KWsCore::sameSecret(const QByteArray &given, const QByteArray &secret)
{
    // As long whatever the bytes that differ.
    if (given.size() != secret.size() || secret.isEmpty())
        return false;
    unsigned char differ = 0;
    for (int i = 0; i < secret.size(); ++i)
        differ |= static_cast<unsigned char>(given[i] ^ secret[i]);
    return differ == 0;
}

void KWsCore::keepUpload(KWsRecordedRequest &record, const QString &tenant)
{
    Upload upload;
    upload.sequence = record.sequence;
    upload.path = record.path;
    upload.encoding = KWsDecodedBody::kindName(record.body.kind);
    upload.zipEntryName = record.body.zipEntryName;
    upload.document = record.body.json;
    upload.rows = kws::projectRows(record.body.json);
    upload.received = QDateTime::currentDateTime();
    upload.tenant = tenant;
    upload.bytes = record.body.bytes.size();
    QMutexLocker locker(&m_lock);
    m_uploads.append(upload);
    if (!accountTenantLocked(upload.tenant)) {
        // Anyone may write for no account: what is kept so stays within the cap, oldest first.
        m_anonymousUploadBytes += uploadSize(upload);
        for (int i = 0; i + 1 < m_uploads.size() && m_anonymousUploadBytes > m_options.maxKeptBytes;) {
            if (accountTenantLocked(m_uploads[i].tenant)) {
                ++i;
                continue;
            }
            m_anonymousUploadBytes -= uploadSize(m_uploads[i]);
            m_uploads.removeAt(i);
        }
    }
    // An account that saves automatically sends its project's head with projstatus 2: the
    // project is in that account's library at once, with no save of its own.
    if (upload.tenant.isEmpty())
        return;
    for (const kws::UploadedRow &row : upload.rows) {
        if (row.row.value(QLatin1String("projstatus")).toInt() != 2)
            continue;
        for (const QString &id : row.projectIds)
            if (!m_indexLibrary.contains(qMakePair(upload.tenant, id)))
                m_indexLibrary.append(qMakePair(upload.tenant, id));
    }
}

KWsCore::Writer KWsCore::writer(const KWsRecordedRequest &request) const
{
    Writer w;
    const QStringList named = namedTenants(request);
    if (request.credentialSent == QLatin1String("bearer")) {
        if (!request.credentialValid) {
            w.verdict = Writer::Verdict::Unauthorised;
            return w;
        }
        w.tenant = tenantOfUser(request.user);
        for (const QString &t : named)
            if (t != w.tenant)
                w.verdict = Writer::Verdict::Foreign;
    } else {
        // A tenant id is no secret: without the token, only a tenant of no account is written to.
        for (const QString &t : named)
            if (isAccountTenant(t))
                w.verdict = Writer::Verdict::Unauthorised;
        w.tenant = named.value(0);
    }
    if (w.verdict != Writer::Verdict::Allowed || !request.body.hasJson)
        return w;
    const QList<kws::UploadedRow> rows = kws::projectRows(request.body.json);
    if (ownsEveryProject(rows, w.tenant))
        return w;
    // Rows for a project of an account: that account's token is missing, or another's came.
    bool accountsProject = false;
    for (const kws::UploadedRow &row : rows)
        for (const QString &id : row.projectIds)
            accountsProject = accountsProject || isAccountTenant(ownerOf(id));
    w.verdict = accountsProject && request.credentialSent != QLatin1String("bearer") ? Writer::Verdict::Unauthorised
                                                                                    : Writer::Verdict::Foreign;
    return w;
}

KWsReply KWsCore::credentialRefusal(const QString &path)
{
    KWsReply refused = KWsReply::error(401, QStringLiteral("missing, unknown or revoked credential"), path);
    refused.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
    return refused;
}

bool KWsCore::ownsEveryProject(const QList<kws::UploadedRow> &rows, const QString &tenant) const
{
    QSet<QString> seen;
    for (const kws::UploadedRow &row : rows)
        for (const QString &id : row.projectIds) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
            const QString owner = ownerOf(id);
            // Rows naming no account add to a project of no account only.
            if (!owner.isEmpty() && owner != tenant && !(tenant.isEmpty() && !isAccountTenant(owner)))
                return false;
        }
    return true;
}

QString KWsCore::tenantOfUser(const QString &user) const
{
    if (user.isEmpty())
        return QString();
    QMutexLocker locker(&m_lock);
    for (const Account &a : m_accounts)
        if (a.user == user)
            return a.profile.value(QLatin1String("tenantid")).toString();
    return QString();
}

QString KWsCore::callerTenant(const KWsRecordedRequest &request) const
{
    if (request.credentialSent == QLatin1String("bearer") && request.credentialValid)
        return tenantOfUser(request.user);
    const QString named = request.queryValue(QStringLiteral("tenantid"));
    if (!named.isEmpty())
        return named;
    return request.body.kind == KWsDecodedBody::Kind::Form ? request.body.formValue(QStringLiteral("tenantid")) : QString();
}

QString KWsCore::readerTenant(const KWsRecordedRequest &request) const
{
    if (request.credentialSent == QLatin1String("bearer"))
        return request.credentialValid ? tenantOfUser(request.user) : QString();
    const QString named = callerTenant(request);
    return isAccountTenant(named) ? QString() : named;
}

bool KWsCore::isAccountTenant(const QString &tenant) const
{
    QMutexLocker locker(&m_lock);
    return accountTenantLocked(tenant);
}

bool KWsCore::accountTenantLocked(const QString &tenant) const
{
    if (tenant.isEmpty())
        return false;
    for (const Account &a : m_accounts)
        if (a.profile.value(QLatin1String("tenantid")).toString() == tenant)
            return true;
    return false;
}

qint64 KWsCore::uploadSize(const Upload &upload)
{
    // Its document about twice its opened body, and its rows again.
    return 3 * upload.bytes + 512;
}

bool KWsCore::bearerRefused(const KWsRecordedRequest &request)
{
    return request.credentialSent == QLatin1String("bearer") && !request.credentialValid;
}

QString KWsCore::ownerOf(const QString &projectId) const
{
    QMutexLocker locker(&m_lock);
    for (const Upload &u : m_uploads) {
        if (u.tenant.isEmpty())
            continue;
        for (const kws::UploadedRow &row : u.rows)
            if (row.projectIds.contains(projectId))
                return u.tenant;
    }
    return QString();
}

QStringList KWsCore::projectIdsOf(const QString &tenant) const
{
    QStringList own;
    if (tenant.isEmpty())
        return own;
    for (const QString &id : projectIds())
        if (ownerOf(id) == tenant)
            own << id;
    return own;
}

bool KWsCore::visibleTo(const QString &tenant, const QString &projectId) const
{
    const QString owner = ownerOf(projectId);
    return owner.isEmpty() || owner == tenant;
}

bool KWsCore::sessionsEnded(const QString &tenant) const
{
    QSet<QString> users;
    QMutexLocker locker(&m_lock);
    for (const Account &a : m_accounts)
        if (a.profile.value(QLatin1String("tenantid")).toString() == tenant)
            users.insert(a.user);
    bool issued = false;
    for (const Token &t : m_accessTokens) {
        if (!users.contains(t.user))
            continue;
        if (!t.revoked)
            return false;
        issued = true;
    }
    return issued;
}

void KWsCore::log(const KWsRecordedRequest &r)
{
    // The path may carry a secret too: the login-token address ends in the access token, also
    // percent-encoded ("logintoken%2F...").
    QString line = QStringLiteral("%1 %2 %3").arg(r.sequence).arg(QString::fromLatin1(r.method), QString::fromUtf8(r.rawPath));
    if (r.hasQuery)
        line += QLatin1Char('?') + maskedPairs(r.query);
    line += QStringLiteral(" -> %1").arg(r.status ? QString::number(r.status) : QStringLiteral("no reply"));
    if (!r.fault.isEmpty())
        line += QStringLiteral(" fault=") + r.fault;
    if (r.credentialSent != QLatin1String("none"))
        line += QStringLiteral(" auth=%1(%2)").arg(r.credentialSent, r.credentialValid ? QStringLiteral("valid") : QStringLiteral("refused"));
    if (!r.rawBody.isEmpty()) {
        line += QStringLiteral(" body=%1 %2 bytes").arg(KWsDecodedBody::kindName(r.body.kind)).arg(r.rawBody.size());
        if (r.body.kind == KWsDecodedBody::Kind::Form) {
            if (r.body.hasJson)
                line += QStringLiteral(" json field of %1 bytes").arg(r.body.bytes.size());
            else
                line += QLatin1Char(' ') + maskedPairs(r.rawBody);
        } else if (r.body.kind == KWsDecodedBody::Kind::Undecodable) {
            line += QStringLiteral(" (%1)").arg(r.body.error);
        }
    }
    // The whole line passes the mask: what the request's parts hold, read together.
    line = ksecret::mask(line);
    m_log.append(line);
    if (m_options.logToStderr) {
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        std::fflush(stderr);
    }
}

QList<KWsRecordedRequest> KWsCore::requests() const
{
    QMutexLocker locker(&m_lock);
    return m_requests;
}

void KWsCore::clearRequests()
{
    QMutexLocker locker(&m_lock);
    m_requests.clear();
    m_keptBytes = 0;
    m_answered.clear();
}

bool KWsCore::waitForRequests(KWsService service, const QString &path, int count, int timeoutMs) const
{
    const QString wanted = kwsServiceName(service) + QLatin1Char(' ') + kwsNormalisePath(path);
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker locker(&m_lock);
    for (;;) {
        if (m_answered.value(wanted) >= count)
            return true;
        if (deadline.hasExpired() || !m_handled.wait(&m_lock, deadline))
            return false;
    }
}

QStringList KWsCore::logLines() const
{
    QMutexLocker locker(&m_lock);
    return m_log;
}

QStringList KWsCore::projectIds() const
{
    QMutexLocker locker(&m_lock);
    QStringList ids;
    for (const Upload &u : m_uploads)
        for (const kws::UploadedRow &row : u.rows)
            for (const QString &id : row.projectIds)
                if (!ids.contains(id))
                    ids.append(id);
    return ids;
}

QList<KWsCore::Upload> KWsCore::uploads(const QString &projectId) const
{
    QMutexLocker locker(&m_lock);
    QList<Upload> found;
    for (const Upload &u : m_uploads) {
        for (const kws::UploadedRow &row : u.rows) {
            if (row.projectIds.contains(projectId)) {
                found.append(u);
                break;
            }
        }
    }
    return found;
}

void KWsCore::clearUploads()
{
    QMutexLocker locker(&m_lock);
    m_uploads.clear();
    m_anonymousUploadBytes = 0;
}

void KWsCore::scriptFault(KWsService service, const QString &path, Fault fault, int times, int delayMs)
{
    QMutexLocker locker(&m_lock);
    m_faults.append(FaultEntry{service, kwsNormalisePath(path), fault, qMax(1, times), qMax(0, delayMs)});
}

void KWsCore::clearFaults()
{
    QMutexLocker locker(&m_lock);
    m_faults.clear();
}

QList<KWsCore::Account> KWsCore::accounts() const
{
    QMutexLocker locker(&m_lock);
    return m_accounts;
}

std::optional<KWsCore::Account> KWsCore::account(const QString &user) const
{
    QMutexLocker locker(&m_lock);
    if (user.isEmpty())
        return m_accounts.isEmpty() ? std::nullopt : std::optional<Account>(m_accounts.first());
    for (const Account &a : m_accounts)
        if (a.user == user)
            return a;
    return std::nullopt;
}

std::optional<KWsCore::Account> KWsCore::accountByGlobalId(const QString &globalId) const
{
    QMutexLocker locker(&m_lock);
    for (const Account &a : m_accounts)
        if (a.globalId == globalId)
            return a;
    return std::nullopt;
}

bool KWsCore::updateProfile(const QString &tenant, const QList<QPair<QString, QString>> &form)
{
    QMutexLocker locker(&m_lock);
    for (Account &a : m_accounts) {
        if (a.profile.value(QLatin1String("tenantid")).toString() != tenant)
            continue;
        for (const auto &field : form) {
            if (field.first == QLatin1String("tenantid") || !a.profile.contains(field.first))
                continue;
            // Numbers stay numbers, as the login replies give them.
            bool isNumber = false;
            const double number = field.second.toDouble(&isNumber);
            if (a.profile.value(field.first).isDouble() && isNumber)
                a.profile.insert(field.first, number);
            else
                a.profile.insert(field.first, field.second);
        }
        return true;
    }
    return false;
}

void KWsCore::setComparison(const QString &tenant, const QString &id, const QStringList &projectIds)
{
    QMutexLocker locker(&m_lock);
    m_comparisons.insert(qMakePair(tenant, id), projectIds);
}

QStringList KWsCore::comparison(const QString &tenant, const QString &id) const
{
    QMutexLocker locker(&m_lock);
    return m_comparisons.value(qMakePair(tenant, id));
}

bool KWsCore::clientCredentialsMatch(const QByteArray &authorization) const
{
    if (!authorization.startsWith("Basic "))
        return false;
    const QByteArray given = QByteArray::fromBase64(authorization.mid(6).trimmed());
    return given == (m_clientKey + QLatin1Char(':') + m_clientSecret).toUtf8() ||
           given == (m_clientKey + QLatin1Char(':') + m_clientSecret).toLatin1();
}

QString KWsCore::randomToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

QPair<QString, QString> KWsCore::issueTokens(const QString &user)
{
    const QString access = randomToken();
    const QString refresh = randomToken();
    QMutexLocker locker(&m_lock);
    m_accessTokens.insert(access, Token{user, false});
    m_refreshTokens.insert(refresh, Token{user, false});
    return qMakePair(access, refresh);
}

QString KWsCore::userOfAccessToken(const QString &token) const
{
    QMutexLocker locker(&m_lock);
    const auto it = m_accessTokens.constFind(token);
    return it == m_accessTokens.constEnd() || it->revoked ? QString() : it->user;
}

QString KWsCore::userOfRefreshToken(const QString &token) const
{
    QMutexLocker locker(&m_lock);
    const auto it = m_refreshTokens.constFind(token);
    return it == m_refreshTokens.constEnd() || it->revoked ? QString() : it->user;
}

QStringList KWsCore::issuedTokens() const
{
    QMutexLocker locker(&m_lock);
    return m_accessTokens.keys() + m_refreshTokens.keys() + m_loginTokens.keys();
}

QString KWsCore::issueLoginToken(const QString &user)
{
    const QString token = randomToken();
    QMutexLocker locker(&m_lock);
    m_loginTokens.insert(token, Token{user, false});
    return token;
}

QString KWsCore::userOfLoginToken(const QString &token) const
{
    QMutexLocker locker(&m_lock);
    const auto it = m_loginTokens.constFind(token);
    return it == m_loginTokens.constEnd() || it->revoked ? QString() : it->user;
}

void KWsCore::revokeTokens(const QString &user)
{
    const std::optional<Account> a = account(user);
    if (!a)
        return;
    QMutexLocker locker(&m_lock);
    for (QHash<QString, Token> *tokens : {&m_accessTokens, &m_refreshTokens, &m_loginTokens})
        for (Token &t : *tokens)
            if (t.user == a->user)
                t.revoked = true;
}

void KWsCore::addLocation(const QString &user, const QString &location)
{
    QMutexLocker locker(&m_lock);
    QStringList &list = m_locations[user];
    if (!list.contains(location))
        list.append(location);
}

void KWsCore::removeLocations(const QString &user)
{
    const std::optional<Account> a = account(user);
    if (!a)
        return;
    QMutexLocker locker(&m_lock);
    m_locations.remove(a->user);
}

QStringList KWsCore::locations(const QString &user) const
{
    const std::optional<Account> a = account(user);
    if (!a)
        return QStringList();
    QMutexLocker locker(&m_lock);
    return m_locations.value(a->user);
}

QString KWsCore::avatarUrl(const Account &account) const
{
    return url(KWsService::Static, QStringLiteral("avatar/%1.png").arg(account.globalId));
}

quint32 KWsCore::avatarColour(const QString &globalId)
{
    // Each account its own mid-tone colour (0xRRGGBB), so a window showing another account's
    // picture shows.
    const uint h = qHash(globalId);
    auto channel = [h](int shift) { return quint32(40 + ((h >> shift) & 0xFF) % 160); };
    return (channel(0) << 16) | (channel(8) << 8) | channel(16);
}

QByteArray KWsCore::avatarPng(const QString &globalId) const
{
    return makeAvatarPng(avatarColour(globalId));
}

void KWsCore::addToIndexLibrary(const QString &tenant, const QString &projectId)
{
    QMutexLocker lock(&m_lock);
    if (!m_indexLibrary.contains(qMakePair(tenant, projectId)))
        m_indexLibrary.append(qMakePair(tenant, projectId));
}

QStringList KWsCore::indexLibrary() const
{
    QMutexLocker lock(&m_lock);
    QStringList ids;
    for (const auto &entry : m_indexLibrary)
        if (!ids.contains(entry.second))
            ids << entry.second;
    return ids;
}

QStringList KWsCore::indexLibrary(const QString &tenant) const
{
    QMutexLocker lock(&m_lock);
    QStringList ids;
    for (const auto &entry : m_indexLibrary)
        if (entry.first == tenant)
            ids << entry.second;
    return ids;
}

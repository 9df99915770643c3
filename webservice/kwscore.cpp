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

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <zlib.h>

#ifndef KWS_FIXTURE_DIR
#define KWS_FIXTURE_DIR ""
#endif

namespace {

// The request a handler thread is answering, and of which stand-in: what it changes is noted
// there (KWsCore::changedLocked), so that its record is seen no later than its changes.
struct Answering {
    const KWsCore *core = nullptr;
    int sequence = 0;
};
thread_local Answering t_answering;

// Sets the thread's request for the time it is answered, and unsets it at the latest when the
// answer is done, whichever way.
class AnsweringScope {
public:
    AnsweringScope() = default;
    ~AnsweringScope() { end(); }
    AnsweringScope(const AnsweringScope &) = delete;
    AnsweringScope &operator=(const AnsweringScope &) = delete;
    void begin(const KWsCore *core, int sequence) { t_answering = Answering{core, sequence}; }
    void end() { t_answering = Answering(); }
};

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
// item shortened and the items past the first few left out with their count (after the mask, so
// that no cut leaves part of a secret behind): a line of the log stays a line, whatever a body
// of megabytes held.
QString maskedPairs(const QByteArray &text)
{
    constexpr int kShownPairs = 40;
    QStringList parts = ksecret::mask(QString::fromUtf8(text)).split(QLatin1Char('&'));
    const int more = parts.size() - kShownPairs;
    if (more > 0)
        parts.erase(parts.begin() + kShownPairs, parts.end());
    for (QString &part : parts)
        if (part.size() > 80)
            part = part.left(77) + QStringLiteral("...");
    QString shown = parts.join(QLatin1Char('&'));
    if (more > 0)
        shown += QStringLiteral("&... (%1 more)").arg(more);
    return shown;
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

// The path as a browser or a server that decodes it would read it: "%XX" decoded again and again,
// a backslash as "/", empty and "." segments gone and ".." taking the one before it.
QString canonicalPath(const QByteArray &raw)
{
    QByteArray bytes = raw;
    for (int round = 0; round < 8; ++round) {
        const QByteArray decoded = QByteArray::fromPercentEncoding(bytes);
        if (decoded == bytes)
            break;
        bytes = decoded;
    }
    bytes.replace('\\', '/');
    QList<QByteArray> kept;
    for (const QByteArray &segment : bytes.split('/')) {
        if (segment.isEmpty() || segment == ".")
            continue;
        if (segment == "..") {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(segment);
    }
    const QByteArray joined = '/' + kept.join('/');
    return QString::fromUtf8(joined.constData(), joined.size());
}

// The values the mask hid in `text`: what stood where `masked` has "***".
QStringList hiddenValues(const QString &text, const QString &masked)
{
    QStringList hidden;
    const QStringList pieces = masked.split(QStringLiteral("***"));
    int at = 0;
    for (int i = 0; i + 1 < pieces.size(); ++i) {
        const int piece = text.indexOf(pieces[i], at);
        if (piece < 0)
            break;
        const int after = piece + pieces[i].size();
        const int next = pieces[i + 1].isEmpty() ? (i + 2 == pieces.size() ? text.size() : after) : text.indexOf(pieces[i + 1], after);
        if (next < 0)
            break;
        if (next > after)
            hidden << text.mid(after, next - after);
        at = next;
    }
    return hidden;
}

// A path as the log and the requests' view show it: masked as sent, unless a secret the mask
// finds in the path as a server that decodes it reads it ("logintoken//<token>",
// "logintoken/./<token>", "%252F") still shows in that: then the masked reading is shown,
// marked as read.
QString shownPath(const QByteArray &raw)
{
    const QString masked = ksecret::mask(QString::fromUtf8(raw));
    const QString read = canonicalPath(raw);
    const QString readMasked = ksecret::mask(read);
    const QString maskedRead = canonicalPath(masked.toUtf8());
    for (const QString &secret : hiddenValues(read, readMasked))
        if (masked.contains(secret) || maskedRead.contains(secret))
            return readMasked + QStringLiteral(" (read from another form)");
    return masked;
}

// A raw path in a form its route has: the service's prefix as it is, the route's path after
// it as its callers join it to their base (a "/" more where a path beginning with "/" meets a
// base that ends in one), and in the route's path no empty, "." or ".." segment and no encoded
// byte: a path that only decoding or collapsing would make a route's is none.
bool plainPathForm(const QByteArray &raw, const QString &prefix)
{
    const QByteArray literal = prefix.toUtf8();
    if (!raw.startsWith(literal))
        return false;
    int at = literal.size();
    while (at < raw.size() && raw[at] == '/')
        ++at;
    const QByteArray rest = raw.mid(at);
    if (rest.contains('%') || rest.contains('\\') || rest.contains("//"))
        return false;
    for (const QByteArray &segment : rest.split('/'))
        if (segment == "." || segment == "..")
            return false;
    return true;
}

QJsonObject requestSummary(const KWsRecordedRequest &r)
{
    return QJsonObject{{"sequence", r.sequence},
                       {"method", QString::fromLatin1(r.method)},
                       {"rawPath", shownPath(r.rawPath)},
                       {"query", maskedPairs(r.query)},
                       {"service", r.isService ? kwsServiceName(r.service) : QString()},
                       {"path", shownPath(r.path.toUtf8())},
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
    // What it holds with nothing of its own kept yet: the process's memory growth beyond this is
    // what the kept data cost.
    {
        QMutexLocker locker(&m_lock);
        m_baseResident = residentBytes();
    }
    if (!loadStore(&why)) {
        if (error)
            *error = why;
        return false;
    }
    kwsAddAccountRoutes(*this);
    kwsAddProductRoutes(*this);
    m_loaded = true;
    holdWithinMemory();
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
    r.serialised = true;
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
    if (!rec.isService && normal.startsWith(QLatin1String("_standin/"))) {
        if (!plainPathForm(rec.rawPath, QStringLiteral("/_standin/")) || rec.rawPath.startsWith("/_standin//")) {
            Outcome refused;
            refused.reply = KWsReply::error(400, QStringLiteral("the path is in a form no control path has"));
            return refused;
        }
        return handleControl(http, normal.mid(9));
    }
    // A doubled "/", an encoded byte or a dot segment inside a route's path is no form any
    // route has: refused, whatever the path would read as.
    const bool plainForm = !rec.isService || plainPathForm(rec.rawPath, prefixOf(rec.service));

    Outcome out;
    Route route;
    bool haveRoute = false;
    bool pathKnown = false;
    bool faulted = false;
    FaultEntry fault{};
    AnsweringScope answering;
    {
        QMutexLocker locker(&m_lock);
        rec.sequence = ++m_sequence;
        answering.begin(this, rec.sequence);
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
    const bool opened = faulted || (rec.isService && plainForm && haveRoute && allowed);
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
        if (!plainForm) {
            out.reply = KWsReply::error(400, QStringLiteral("the path is in a form no route has "
                                                            "(a doubled \"/\", an encoded byte or a dot segment)"),
                                        rec.path);
        } else if (!rec.isService) {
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
                out.reply = runHandler(route, rec);
                if (route.keepsUploads && out.reply.status >= 200 && out.reply.status < 300 && rec.body.hasJson) {
                    QString refusal;
                    if (!keepUpload(rec, writes.tenant, &refusal))
                        out.reply = refusal.isEmpty() ? KWsReply::error(403, QStringLiteral("这个工程属于另一个账号，不能上传到本账号"), rec.path)
                                                      : KWsReply::error(503, refusal, rec.path);
                }
            }
        }
    }

    rec.status = (out.action == Outcome::Action::Reply || out.action == Outcome::Action::CloseAfterHeaders
                  || out.action == Outcome::Action::CutWithoutLength)
                     ? out.reply.status
                     : 0;
    // Masked before the lock is taken: however long a request's texts, the others' go on.
    const QString line = logLine(rec);
    {
        // Kept before the reply goes back to the connection's thread: a client that has its
        // reply finds the request in the log. What it changed, others may have seen already;
        // the readers of the records wait for this one (awaitRecordsLocked).
        QMutexLocker locker(&m_lock);
        appendLogLocked(line);
        keepRecord(rec, pathKnown || faulted);
        m_unrecorded.remove(rec.sequence);
        answering.end();
        m_handled.wakeAll();
    }
    rec = KWsRecordedRequest();
    holdWithinMemory();
    return out;
}

KWsReply KWsCore::runHandler(const Route &route, const KWsRecordedRequest &request)
{
    if (!route.serialised)
        return route.handler(request);
    // A test's handler was always called on one thread: it is still called one at a time.
    std::lock_guard<std::recursive_mutex> lock(m_testHandlers);
    return route.handler(request);
}

QString KWsCore::prefixOf(KWsService service) const
{
    const QString &raw = service == KWsService::Product ? m_options.productPrefix
                         : service == KWsService::Account ? m_options.accountPrefix
                                                          : m_options.staticPrefix;
    const QString normal = kwsNormalisePath(raw);
    return normal.isEmpty() ? QStringLiteral("/") : QLatin1Char('/') + normal + QLatin1Char('/');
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

void KWsCore::changedLocked()
{
    if (t_answering.core == this && t_answering.sequence > 0)
        m_unrecorded.insert(t_answering.sequence);
}

void KWsCore::awaitRecordsLocked() const
{
    // Only those seen changed now: a request that changes something later is not waited for,
    // so readers are never held up by a stream of others.
    QSet<int> awaited = m_unrecorded;
    if (t_answering.core == this)
        awaited.remove(t_answering.sequence);
    while (!awaited.isEmpty()) {
        m_handled.wait(&m_lock);
        awaited.intersect(m_unrecorded);
    }
}

qint64 KWsCore::keptBytes() const
{
    QMutexLocker locker(&m_lock);
    awaitRecordsLocked();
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
    return runHandler(route, rec);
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
    // A fixture file's reply: no test's handler.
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
            awaitRecordsLocked();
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

QString KWsCore::logLine(const KWsRecordedRequest &r)
{
    // The path may carry a secret too: the login-token address ends in the access token, also
    // percent-encoded ("logintoken%2F...").
    QString line = QStringLiteral("%1 %2 %3").arg(r.sequence).arg(QString::fromLatin1(r.method), shownPath(r.rawPath));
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
    return ksecret::mask(line);
}

void KWsCore::appendLogLocked(const QString &line)
{
    m_log.append(line);
    if (m_options.logToStderr) {
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        std::fflush(stderr);
    }
}

QList<KWsRecordedRequest> KWsCore::requests() const
{
    QMutexLocker locker(&m_lock);
    awaitRecordsLocked();
    return m_requests;
}

void KWsCore::clearRequests()
{
    // What a caller saw changed goes with the rest: its records are kept first.
    QMutexLocker locker(&m_lock);
    awaitRecordsLocked();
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
    awaitRecordsLocked();
    return m_log;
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
    changedLocked();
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
    changedLocked();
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
    changedLocked();
    for (QHash<QString, Token> *tokens : {&m_accessTokens, &m_refreshTokens, &m_loginTokens})
        for (Token &t : *tokens)
            if (t.user == a->user)
                t.revoked = true;
}

void KWsCore::addLocation(const QString &user, const QString &location)
{
    QMutexLocker locker(&m_lock);
    changedLocked();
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
    changedLocked();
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

// ---- what was uploaded, its projects and the store ----

namespace {

// A store file is written whole beside its place, flushed to the disk and renamed over it, and
// its folder flushed: a crash leaves the file as it was before or after, never half of it.
bool writeWhole(const QString &path, const QByteArray &bytes, QString *why)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray temporary = name + ".tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    bool ok = true;
    for (qint64 at = 0; ok && at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            at += n;
    }
    ok = ok && ::fsync(fd) == 0;
    if (!ok)
        *why = QString::fromLocal8Bit(std::strerror(errno));
    if (::close(fd) != 0 && ok) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    if (ok && ::rename(temporary.constData(), name.constData()) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return false;
    }
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

QString uploadFileName(quint64 key)
{
    return QStringLiteral("%1.json").arg(key, 20, 10, QLatin1Char('0'));
}

// The name a project's head gave it, if its head came.
QString projectNameOf(const QList<kws::UploadedRow> &rows)
{
    for (const kws::UploadedRow &row : rows) {
        const QString table = row.table.toLower();
        const char *key = table == QLatin1String("tb_qtyproj") ? "description"
                          : table == QLatin1String("tb_mcisingleproj") || table == QLatin1String("krbproj") || table.isEmpty()
                              ? "name"
                              : nullptr;
        if (key && row.row.value(QLatin1String(key)).isString() && !row.row.value(QLatin1String(key)).toString().isEmpty())
            return row.row.value(QLatin1String(key)).toString();
    }
    return QString();
}

// An account's settings and the projects that went are kept at most this many.
constexpr int kMaxGone = 2000;

} // namespace

qint64 KWsCore::residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

bool KWsCore::ownsEveryProject(const QList<kws::UploadedRow> &rows, const QString &tenant) const
{
    QMutexLocker locker(&m_lock);
    return ownsEveryProjectLocked(rows, tenant);
}

bool KWsCore::ownsEveryProjectLocked(const QList<kws::UploadedRow> &rows, const QString &tenant) const
{
    QSet<QString> seen;
    for (const kws::UploadedRow &row : rows)
        for (const QString &id : row.projectIds) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
            const QString owner = ownerOfLocked(id);
            // Rows naming no account add to a project of no account only.
            if (!owner.isEmpty() && owner != tenant && !(tenant.isEmpty() && !accountTenantLocked(owner)))
                return false;
        }
    return true;
}

QString KWsCore::ownerOfLocked(const QString &projectId) const
{
    const auto it = m_projects.constFind(projectId);
    return it == m_projects.constEnd() ? QString() : it->owner;
}

QString KWsCore::ownerOf(const QString &projectId) const
{
    QMutexLocker locker(&m_lock);
    return ownerOfLocked(projectId);
}

QStringList KWsCore::projectIdsOf(const QString &tenant) const
{
    QStringList own;
    if (tenant.isEmpty())
        return own;
    QMutexLocker locker(&m_lock);
    // The tenant's own projects alone: another's many cost its pages nothing.
    QList<QPair<quint64, QString>> found;
    const QHash<QString, quint64> projects = m_tenantProjects.value(tenant);
    for (auto it = projects.constBegin(); it != projects.constEnd(); ++it)
        found.append(qMakePair(it.value(), it.key()));
    std::sort(found.begin(), found.end());
    for (const auto &f : qAsConst(found))
        own << f.second;
    return own;
}

bool KWsCore::visibleTo(const QString &tenant, const QString &projectId) const
{
    const QString owner = ownerOf(projectId);
    return owner.isEmpty() || owner == tenant;
}

QStringList KWsCore::projectIds() const
{
    QMutexLocker locker(&m_lock);
    QList<QPair<quint64, QString>> found;
    for (auto it = m_projects.constBegin(); it != m_projects.constEnd(); ++it)
        found.append(qMakePair(it->first, it.key()));
    std::sort(found.begin(), found.end());
    QStringList ids;
    for (const auto &f : qAsConst(found))
        ids << f.second;
    return ids;
}

QList<KWsCore::Upload> KWsCore::uploads(const QString &projectId) const
{
    QMutexLocker locker(&m_lock);
    QList<Upload> found;
    const auto it = m_projects.constFind(projectId);
    if (it != m_projects.constEnd())
        for (const auto &part : it->rows)
            found.append(m_kept.at(part.first).upload);
    return found;
}

QList<kws::UploadedRow> KWsCore::rowsOf(const QString &projectId, QDateTime *received) const
{
    // The uploads (shared, not copied) and the places of the project's rows in them are taken
    // under the lock; the rows are gathered after it, so a large project holds up no other request.
    QVector<QPair<Upload, QVector<int>>> parts;
    {
        QMutexLocker locker(&m_lock);
        const auto it = m_projects.constFind(projectId);
        if (it == m_projects.constEnd())
            return QList<kws::UploadedRow>();
        for (const auto &part : it->rows)
            parts.append(qMakePair(m_kept.at(part.first).upload, part.second));
    }
    QList<kws::UploadedRow> rows;
    for (const auto &part : qAsConst(parts)) {
        if (received && !received->isValid())
            *received = part.first.received;
        for (int i : part.second)
            rows.append(part.first.rows[i]);
    }
    return rows;
}

void KWsCore::insertUploadLocked(quint64 key, const Upload &upload)
{
    changedLocked();
    KeptUpload &kept = m_kept[key];
    kept.upload = upload;
    kept.size = uploadSize(upload);
    m_uploadBytes += kept.size;
    m_tenantBytes[upload.tenant] += kept.size;
    if (!accountTenantLocked(upload.tenant))
        m_anonymousUploadBytes += kept.size;
    for (int i = 0; i < upload.rows.size(); ++i) {
        for (const QString &id : upload.rows[i].projectIds) {
            ProjectEntry &entry = m_projects[id];
            if (entry.rows.isEmpty())
                entry.first = key;
            if (entry.rows.isEmpty() || entry.rows.last().first != key)
                entry.rows.append(qMakePair(key, QVector<int>()));
            entry.rows.last().second.append(i);
            if (entry.owner.isEmpty() && !upload.tenant.isEmpty()) {
                entry.owner = upload.tenant;
                m_tenantProjects[upload.tenant].insert(id, entry.first);
            }
        }
    }
    if (upload.tenant.isEmpty())
        return;
    // Sent again, a project that went is there again.
    for (int i = m_gone.size() - 1; i >= 0; --i)
        if (m_gone[i].tenant == upload.tenant && m_projects.contains(m_gone[i].projectId))
            m_gone.removeAt(i);
    // An account that saves automatically sends its project's head with projstatus 2: the
    // project is in that account's library at once, with no save of its own.
    for (const kws::UploadedRow &row : upload.rows) {
        if (row.row.value(QLatin1String("projstatus")).toInt() != 2)
            continue;
        for (const QString &id : row.projectIds)
            if (!m_indexLibrary.contains(qMakePair(upload.tenant, id)))
                m_indexLibrary.append(qMakePair(upload.tenant, id));
    }
}

void KWsCore::dropUploadLocked(quint64 key, bool tell, QList<Upload> *out)
{
    // A project goes whole: every upload of each project the upload holds goes with it.
    QVector<quint64> work{key};
    QSet<quint64> doomed{key};
    QStringList projects;
    QSet<QString> seen;
    while (!work.isEmpty()) {
        const auto it = m_kept.find(work.takeLast());
        if (it == m_kept.end())
            continue;
        for (const kws::UploadedRow &row : it->second.upload.rows)
            for (const QString &id : row.projectIds) {
                if (seen.contains(id))
                    continue;
                seen.insert(id);
                projects << id;
                for (const auto &part : m_projects.value(id).rows)
                    if (!doomed.contains(part.first)) {
                        doomed.insert(part.first);
                        work.append(part.first);
                    }
            }
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString &id : qAsConst(projects)) {
        const ProjectEntry entry = m_projects.take(id);
        if (!entry.owner.isEmpty()) {
            auto own = m_tenantProjects.find(entry.owner);
            if (own != m_tenantProjects.end()) {
                own->remove(id);
                if (own->isEmpty())
                    m_tenantProjects.erase(own);
            }
        }
        if (!tell || entry.owner.isEmpty())
            continue;
        QList<kws::UploadedRow> rows;
        QDateTime received;
        for (const auto &part : entry.rows) {
            const Upload &u = m_kept.at(part.first).upload;
            if (!received.isValid())
                received = u.received;
            for (int i : part.second)
                rows.append(u.rows[i]);
        }
        m_gone.append(Gone{entry.owner, id, projectNameOf(rows), received, now});
    }
    while (m_gone.size() > kMaxGone)
        m_gone.removeFirst();
    QSet<int> sequences;
    for (quint64 k : qAsConst(doomed)) {
        const auto it = m_kept.find(k);
        if (it == m_kept.end())
            continue;
        sequences.insert(it->second.upload.sequence);
        m_uploadBytes -= it->second.size;
        m_tenantBytes[it->second.upload.tenant] -= it->second.size;
        if (!accountTenantLocked(it->second.upload.tenant))
            m_anonymousUploadBytes -= it->second.size;
        removeStoredUpload(k);
        if (out)
            out->append(it->second.upload);
        m_kept.erase(it);
    }
    // Gone to keep within the memory, a project goes with the records of the requests that
    // brought it, which hold its document too: else its memory would stay.
    if (!tell)
        return;
    for (int i = m_requests.size() - 1; i >= 0; --i) {
        if (m_requests.size() > 1 && sequences.contains(m_requests[i].sequence)) {
            m_keptBytes -= keptSize(m_requests[i]);
            m_requests.removeAt(i);
        }
    }
}

bool KWsCore::keepUpload(KWsRecordedRequest &record, const QString &tenant, QString *refusal)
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
    quint64 key = 0;
    {
        QMutexLocker locker(&m_lock);
        if (!ownsEveryProjectLocked(upload.rows, tenant))
            return false;
        key = ++m_lastUploadKey;
    }
    // In the store before it is answered: what the service said it took survives a crash.
    QString why;
    if (!storeUpload(key, upload, &why)) {
        *refusal = QStringLiteral("服务没能保存收到的数据（%1）").arg(why);
        return false;
    }
    QList<Upload> freed;
    QByteArray state;
    quint64 version = 0;
    {
        QMutexLocker locker(&m_lock);
        // Two uploads of one new project under two tenants were checked at once: the first
        // taken in owns it.
        if (!ownsEveryProjectLocked(upload.rows, tenant)) {
            removeStoredUpload(key);
            return false;
        }
        insertUploadLocked(key, upload);
        if (!accountTenantLocked(upload.tenant)) {
            // Anyone may write for no account: what is kept so stays within the cap, oldest
            // first, the newest whatever its size.
            for (auto it = m_kept.begin(); it != m_kept.end() && it->first != key && m_anonymousUploadBytes > m_options.maxKeptBytes;) {
                const quint64 at = it->first;
                ++it;
                if (!accountTenantLocked(m_kept.at(at).upload.tenant)) {
                    dropUploadLocked(at, false, &freed);
                    it = m_kept.upper_bound(at);
                }
            }
        }
        state = stateLocked(&version);
    }
    freed.clear();
    writeState(state, version);
    return true;
}

void KWsCore::clearUploads()
{
    QList<Upload> freed;
    QByteArray state;
    quint64 version = 0;
    {
        QMutexLocker locker(&m_lock);
        for (const auto &kept : m_kept) {
            removeStoredUpload(kept.first);
            freed.append(kept.second.upload);
        }
        m_kept.clear();
        m_projects.clear();
        m_tenantProjects.clear();
        m_tenantBytes.clear();
        m_uploadBytes = 0;
        m_anonymousUploadBytes = 0;
        m_gone.clear();
        state = stateLocked(&version);
    }
    freed.clear();
    writeState(state, version);
}

std::optional<KWsCore::Gone> KWsCore::gone(const QString &tenant, const QString &projectId) const
{
    if (tenant.isEmpty())
        return std::nullopt;
    QMutexLocker locker(&m_lock);
    for (int i = m_gone.size() - 1; i >= 0; --i)
        if (m_gone[i].tenant == tenant && m_gone[i].projectId == projectId)
            return m_gone[i];
    return std::nullopt;
}

QList<KWsCore::Gone> KWsCore::goneOf(const QString &tenant) const
{
    QList<Gone> out;
    if (tenant.isEmpty())
        return out;
    QMutexLocker locker(&m_lock);
    for (const Gone &g : m_gone)
        if (g.tenant == tenant)
            out.append(g);
    return out;
}

QStringList KWsCore::storeProblems() const
{
    QMutexLocker locker(&m_lock);
    return m_storeProblems;
}

void KWsCore::holdWithinMemory()
{
    const qint64 maxResident = m_options.maxResidentBytes;
    const qint64 maxAccount = m_options.maxAccountBytes;
    if (maxResident <= 0 && maxAccount <= 0)
        return;
    // Each round drops what the measure asks for as the stand-in counts it, lets the freed
    // memory go back to the system and measures again: what the counts miss, the measure sees.
    for (int round = 0; round < 16; ++round) {
        const qint64 resident = residentBytes();
        if (resident <= 0)
            return;
        QList<Upload> freed;
        QList<KWsRecordedRequest> freedRecords;
        QByteArray state;
        quint64 version = 0;
        {
            QMutexLocker locker(&m_lock);
            const qint64 held = qMax<qint64>(0, resident - m_baseResident);
            const qint64 counted = m_uploadBytes + m_keptBytes;
            // What a byte counted holds as measured.
            const double scale = counted > 0 ? qMax(1.0, double(held) / double(counted)) : 1.0;
            bool dropped = false;
            if (maxAccount > 0) {
                for (const Account &a : qAsConst(m_accounts)) {
                    const QString tenant = a.profile.value(QLatin1String("tenantid")).toString();
                    while (double(m_tenantBytes.value(tenant)) * scale > double(maxAccount)) {
                        auto it = std::find_if(m_kept.begin(), m_kept.end(),
                                               [&](const std::pair<const quint64, KeptUpload> &k) { return k.second.upload.tenant == tenant; });
                        if (it == m_kept.end())
                            break;
                        dropUploadLocked(it->first, true, &freed);
                        dropped = true;
                    }
                }
                // The uploads of no account, together, as much as one account.
                while (double(m_anonymousUploadBytes) * scale > double(maxAccount)) {
                    auto it = std::find_if(m_kept.begin(), m_kept.end(), [&](const std::pair<const quint64, KeptUpload> &k) {
                        return !accountTenantLocked(k.second.upload.tenant);
                    });
                    if (it == m_kept.end())
                        break;
                    dropUploadLocked(it->first, false, &freed);
                    dropped = true;
                }
            }
            if (maxResident > 0 && resident > maxResident) {
                // The oldest first, records and uploads alike; the newest record stays.
                qint64 toFree = qint64(double(resident - maxResident) / scale) + 1;
                while (toFree > 0 && (!m_kept.empty() || m_requests.size() > 1)) {
                    const bool recordFirst = m_requests.size() > 1 &&
                                             (m_kept.empty() || m_requests.first().sequence <= m_kept.begin()->second.upload.sequence);
                    if (recordFirst) {
                        const qint64 size = keptSize(m_requests.first());
                        m_keptBytes -= size;
                        freedRecords.append(m_requests.takeFirst());
                        toFree -= size;
                    } else {
                        const qint64 before = m_uploadBytes;
                        dropUploadLocked(m_kept.begin()->first, true, &freed);
                        toFree -= before - m_uploadBytes;
                    }
                    dropped = true;
                }
            }
            if (!dropped)
                return;
            state = stateLocked(&version);
        }
        freed.clear();
        freedRecords.clear();
        writeState(state, version);
        ::malloc_trim(0);
    }
}

bool KWsCore::storeUpload(quint64 key, const Upload &upload, QString *why)
{
    if (m_options.storeDir.isEmpty())
        return true;
    const QJsonObject head{{"sequence", upload.sequence},
                           {"path", upload.path},
                           {"encoding", upload.encoding},
                           {"zipEntryName", upload.zipEntryName},
                           {"received", upload.received.toString(Qt::ISODateWithMs)},
                           {"tenant", upload.tenant},
                           {"bytes", double(upload.bytes)}};
    // Its facts on the first line, the document as it came after it.
    const QByteArray bytes = QJsonDocument(head).toJson(QJsonDocument::Compact) + '\n' + upload.document.toJson(QJsonDocument::Compact);
    return writeWhole(m_options.storeDir + QStringLiteral("/uploads/") + uploadFileName(key), bytes, why);
}

void KWsCore::removeStoredUpload(quint64 key)
{
    if (!m_options.storeDir.isEmpty())
        QFile::remove(m_options.storeDir + QStringLiteral("/uploads/") + uploadFileName(key));
}

QByteArray KWsCore::stateLocked(quint64 *version)
{
    *version = ++m_stateVersion;
    if (m_options.storeDir.isEmpty())
        return QByteArray();
    QJsonArray library, comparisons, gone, settings;
    for (const auto &entry : qAsConst(m_indexLibrary))
        library.append(QJsonObject{{"tenant", entry.first}, {"project", entry.second}});
    for (auto it = m_comparisons.constBegin(); it != m_comparisons.constEnd(); ++it)
        comparisons.append(QJsonObject{{"tenant", it.key().first}, {"id", it.key().second},
                                       {"projects", QJsonArray::fromStringList(it.value())}});
    for (const Gone &g : qAsConst(m_gone))
        gone.append(QJsonObject{{"tenant", g.tenant}, {"project", g.projectId}, {"name", g.name},
                                {"received", g.received.toString(Qt::ISODateWithMs)}, {"dropped", g.dropped.toString(Qt::ISODateWithMs)}});
    for (auto it = m_settings.constBegin(); it != m_settings.constEnd(); ++it) {
        QJsonObject fields;
        for (const auto &f : it.value())
            fields.insert(f.first, f.second);
        settings.append(QJsonObject{{"tenant", it.key()}, {"fields", fields}});
    }
    return QJsonDocument(QJsonObject{{"indexLibrary", library}, {"comparisons", comparisons}, {"gone", gone}, {"settings", settings}})
        .toJson(QJsonDocument::Indented);
}

bool KWsCore::writeState(const QByteArray &state, quint64 version)
{
    if (m_options.storeDir.isEmpty())
        return true;
    std::lock_guard<std::mutex> lock(m_storeLock);
    // A later state already written holds this one's change too.
    if (version <= m_stateWritten)
        return m_stateWriteOk;
    QString why;
    m_stateWriteOk = writeWhole(m_options.storeDir + QStringLiteral("/state.json"), state, &why);
    m_stateWritten = version;
    if (!m_stateWriteOk)
        reportStoreProblem(QStringLiteral("state.json: cannot be written (%1)").arg(why));
    return m_stateWriteOk;
}

void KWsCore::reportStoreProblem(const QString &problem)
{
    const QString line = QStringLiteral("store %1: %2").arg(m_options.storeDir, problem);
    {
        QMutexLocker locker(&m_lock);
        m_storeProblems.append(line);
        m_log.append(line);
    }
    if (m_options.logToStderr) {
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        std::fflush(stderr);
    }
}

bool KWsCore::loadStore(QString *error)
{
    if (m_options.storeDir.isEmpty())
        return true;
    const QString folder = m_options.storeDir + QStringLiteral("/uploads");
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make the store folder %1").arg(folder);
        return false;
    }
    // A file that cannot be read is set aside, named so, and said at every start; never dropped.
    auto setAside = [this](const QString &path, const QString &why) {
        QString aside = path + QStringLiteral(".damaged");
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = path + QStringLiteral(".damaged-%1").arg(n);
        QFile::rename(path, aside);
        reportStoreProblem(QStringLiteral("%1 cannot be read (%2); kept as %3").arg(QFileInfo(path).fileName(), why,
                                                                                    QFileInfo(aside).fileName()));
    };
    for (const QString &dir : {m_options.storeDir, folder}) {
        for (const QFileInfo &f : QDir(dir).entryInfoList({QStringLiteral("*.damaged*")}, QDir::Files, QDir::Name))
            reportStoreProblem(QStringLiteral("%1 was set aside at an earlier start as it could not be read").arg(f.fileName()));
        // A write a crash broke off: its request was never answered.
        for (const QFileInfo &f : QDir(dir).entryInfoList({QStringLiteral("*.tmp")}, QDir::Files))
            QFile::remove(f.filePath());
    }

    const QString statePath = m_options.storeDir + QStringLiteral("/state.json");
    QJsonObject state;
    if (QFileInfo::exists(statePath)) {
        QFile file(statePath);
        QJsonParseError parse{};
        const QJsonDocument doc = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &parse) : QJsonDocument();
        file.close();
        if (!doc.isObject())
            setAside(statePath, parse.error != QJsonParseError::NoError ? parse.errorString() : QStringLiteral("not a JSON object"));
        else
            state = doc.object();
    }
    int sequence = 0;
    QList<QPair<quint64, Upload>> loaded;
    for (const QFileInfo &f : QDir(folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        bool numbered = false;
        const quint64 key = f.completeBaseName().toULongLong(&numbered);
        QFile file(f.filePath());
        if (!numbered || !file.open(QIODevice::ReadOnly)) {
            setAside(f.filePath(), numbered ? file.errorString() : QStringLiteral("not an upload's file name"));
            continue;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        const int line = bytes.indexOf('\n');
        QJsonParseError parse{};
        const QJsonDocument head = QJsonDocument::fromJson(bytes.left(qMax(0, line)), &parse);
        QJsonDocument document;
        if (line >= 0 && head.isObject())
            document = QJsonDocument::fromJson(bytes.mid(line + 1), &parse);
        if (!head.isObject() || document.isNull()) {
            setAside(f.filePath(), parse.error != QJsonParseError::NoError ? parse.errorString() : QStringLiteral("no upload in it"));
            continue;
        }
        const QJsonObject h = head.object();
        Upload u;
        u.sequence = h.value(QLatin1String("sequence")).toInt();
        u.path = h.value(QLatin1String("path")).toString();
        u.encoding = h.value(QLatin1String("encoding")).toString();
        u.zipEntryName = h.value(QLatin1String("zipEntryName")).toString();
        u.received = QDateTime::fromString(h.value(QLatin1String("received")).toString(), Qt::ISODateWithMs);
        u.tenant = h.value(QLatin1String("tenant")).toString();
        u.bytes = qint64(h.value(QLatin1String("bytes")).toDouble());
        u.document = document;
        u.rows = kws::projectRows(document);
        sequence = qMax(sequence, u.sequence);
        loaded.append(qMakePair(key, u));
    }
    {
        QMutexLocker locker(&m_lock);
        for (const auto &l : qAsConst(loaded)) {
            insertUploadLocked(l.first, l.second);
            m_lastUploadKey = qMax(m_lastUploadKey, l.first);
        }
        m_sequence = qMax(m_sequence, sequence);
        for (const QJsonValue &v : state.value(QLatin1String("indexLibrary")).toArray()) {
            const auto entry = qMakePair(v.toObject().value(QLatin1String("tenant")).toString(),
                                         v.toObject().value(QLatin1String("project")).toString());
            if (!m_indexLibrary.contains(entry))
                m_indexLibrary.append(entry);
        }
        for (const QJsonValue &v : state.value(QLatin1String("comparisons")).toArray()) {
            const QJsonObject o = v.toObject();
            QStringList ids;
            for (const QJsonValue &id : o.value(QLatin1String("projects")).toArray())
                ids << id.toString();
            m_comparisons.insert(qMakePair(o.value(QLatin1String("tenant")).toString(), o.value(QLatin1String("id")).toString()), ids);
        }
        for (const QJsonValue &v : state.value(QLatin1String("gone")).toArray()) {
            const QJsonObject o = v.toObject();
            const Gone g{o.value(QLatin1String("tenant")).toString(), o.value(QLatin1String("project")).toString(),
                         o.value(QLatin1String("name")).toString(),
                         QDateTime::fromString(o.value(QLatin1String("received")).toString(), Qt::ISODateWithMs),
                         QDateTime::fromString(o.value(QLatin1String("dropped")).toString(), Qt::ISODateWithMs)};
            if (!m_projects.contains(g.projectId))
                m_gone.append(g);
        }
    }
    for (const QJsonValue &v : state.value(QLatin1String("settings")).toArray()) {
        const QJsonObject o = v.toObject();
        QList<QPair<QString, QString>> fields;
        const QJsonObject f = o.value(QLatin1String("fields")).toObject();
        for (auto it = f.begin(); it != f.end(); ++it)
            fields.append(qMakePair(it.key(), it.value().toString()));
        applyProfile(o.value(QLatin1String("tenant")).toString(), fields);
    }
    return true;
}

bool KWsCore::applyProfile(const QString &tenant, const QList<QPair<QString, QString>> &form)
{
    QMutexLocker locker(&m_lock);
    changedLocked();
    bool known = false;
    for (Account &a : m_accounts) {
        if (a.profile.value(QLatin1String("tenantid")).toString() != tenant)
            continue;
        known = true;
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
            auto &kept = m_settings[tenant];
            for (int i = kept.size() - 1; i >= 0; --i)
                if (kept[i].first == field.first)
                    kept.removeAt(i);
            kept.append(field);
        }
    }
    return known;
}

bool KWsCore::updateProfile(const QString &tenant, const QList<QPair<QString, QString>> &form)
{
    if (!applyProfile(tenant, form))
        return false;
    QByteArray state;
    quint64 version = 0;
    {
        QMutexLocker locker(&m_lock);
        state = stateLocked(&version);
    }
    return writeState(state, version);
}

bool KWsCore::setComparison(const QString &tenant, const QString &id, const QStringList &projectIds)
{
    QByteArray state;
    quint64 version = 0;
    {
        QMutexLocker locker(&m_lock);
        changedLocked();
        m_comparisons.insert(qMakePair(tenant, id), projectIds);
        state = stateLocked(&version);
    }
    return writeState(state, version);
}

bool KWsCore::addToIndexLibrary(const QString &tenant, const QString &projectId)
{
    QByteArray state;
    quint64 version = 0;
    {
        QMutexLocker lock(&m_lock);
        changedLocked();
        if (!m_indexLibrary.contains(qMakePair(tenant, projectId)))
            m_indexLibrary.append(qMakePair(tenant, projectId));
        state = stateLocked(&version);
    }
    return writeState(state, version);
}

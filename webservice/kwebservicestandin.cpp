#include "kwebservicestandin.h"

#include "kwscore.h"

#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <QTimer>
#include <private/qthread_p.h>

#include <sys/socket.h>

namespace {

const char *reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return status < 300 ? "OK" : status < 500 ? "Client Error" : "Server Error";
    }
}

// Without a length the body ends where the connection does.
QByteArray headerBlock(const KWsReply &reply, bool keepAlive, bool withLength = true)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        out += "Content-Type: " + reply.contentType + "\r\n";
    if (reply.chunked)
        out += "Transfer-Encoding: chunked\r\n";
    else if (withLength)
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    for (const auto &h : reply.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "\r\n";
    return out;
}

// The body as it goes on the wire: chunks of at most 4 KiB and the last, empty one when chunked.
QByteArray wireBody(const KWsReply &reply)
{
    if (!reply.chunked)
        return reply.body;
    QByteArray out;
    for (int at = 0; at < reply.body.size(); at += 4096) {
        const QByteArray piece = reply.body.mid(at, 4096);
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// How long a closing connection may keep sending before it is cut.
constexpr int kLingerMs = 2000;

} // namespace

// The network side, living on the stand-in's thread.
class KWsServer : public QObject {
public:
    explicit KWsServer(std::shared_ptr<KWsCore> core) : m_core(std::move(core)) {}

    bool listen(quint16 port, QString *error)
    {
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost, port)) {
            if (error)
                *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(m_server->errorString());
            delete m_server;
            m_server = nullptr;
            return false;
        }
        m_core->setPort(m_server->serverPort());
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        return true;
    }

    void shutdown()
    {
        if (m_server)
            m_server->close();
        const auto sockets = m_connections.keys();
        m_connections.clear();
        for (QTcpSocket *s : sockets) {
            s->disconnect();
            s->abort();
            delete s;
        }
        delete m_server;
        m_server = nullptr;
    }

private:
    struct Connection {
        QTcpSocket *socket = nullptr;
        KWsRequestParser parser;
        bool busy = false;
        bool closing = false;
        explicit Connection(const KWsRequestParser::Limits &limits) : parser(limits) {}
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    void accept()
    {
        while (m_server && m_server->hasPendingConnections()) {
            QTcpSocket *socket = m_server->nextPendingConnection();
            auto conn = std::make_shared<Connection>(m_core->options().limits);
            conn->socket = socket;
            m_connections.insert(socket, conn);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { readable(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                m_connections.remove(socket);
                socket->deleteLater();
            });
        }
    }

    void readable(QTcpSocket *socket)
    {
        const ConnectionPtr conn = m_connections.value(socket);
        if (!conn)
            return;
        const QByteArray bytes = socket->readAll();
        if (conn->closing)
            return;
        conn->parser.feed(bytes);
        if (conn->parser.takeContinueRequest() && !conn->busy)
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        serveNext(conn);
    }

    void serveNext(const ConnectionPtr &conn)
    {
        while (!conn->busy && !conn->closing) {
            KWsHttpRequest request;
            if (conn->parser.takeRequest(request)) {
                serve(conn, request);
                continue;
            }
            if (conn->parser.state() == KWsRequestParser::State::Failed) {
                const KWsReply reply = KWsReply::error(conn->parser.errorStatus(), QString::fromLatin1(conn->parser.errorText()));
                conn->socket->write(headerBlock(reply, false) + wireBody(reply));
                closeGracefully(conn);
            }
            break;
        }
    }

    void serve(const ConnectionPtr &conn, const KWsHttpRequest &request)
    {
        const KWsCore::Outcome outcome = m_core->handle(request);
        const bool keepAlive = request.keepAlive();
        const bool head = request.method == "HEAD";
        using Action = KWsCore::Outcome::Action;
        switch (outcome.action) {
        case Action::Reply:
            if (outcome.delayMs > 0) {
                conn->busy = true;
                const KWsReply reply = outcome.reply;
                QTimer::singleShot(outcome.delayMs, conn->socket, [this, conn, reply, keepAlive, head] {
                    conn->busy = false;
                    send(conn, reply, keepAlive, head);
                    serveNext(conn);
                });
            } else {
                send(conn, outcome.reply, keepAlive, head);
            }
            break;
        case Action::CloseAfterHeaders:
            conn->socket->write(headerBlock(outcome.reply, true));
            closeGracefully(conn);
            break;
        case Action::CutWithoutLength: {
            const QByteArray body = wireBody(outcome.reply);
            conn->socket->write(headerBlock(outcome.reply, false, false) + body.left(body.size() / 2));
            closeGracefully(conn);
            break;
        }
        case Action::CloseBeforeReply:
            closeGracefully(conn);
            break;
        case Action::Never:
            // Held open without a reply until the client gives up or the stand-in stops.
            conn->busy = true;
            break;
        }
    }

    void send(const ConnectionPtr &conn, const KWsReply &reply, bool keepAlive, bool head)
    {
        if (conn->closing)
            return;
        conn->socket->write(headerBlock(reply, keepAlive) + (head ? QByteArray() : wireBody(reply)));
        if (!keepAlive)
            closeGracefully(conn);
    }

    // Sends what is queued, then half-closes and reads on until the peer closes, so a reply
    // sent before all of a refused request was read still reaches the client.
    void closeGracefully(const ConnectionPtr &conn)
    {
        if (conn->closing)
            return;
        conn->closing = true;
        QTcpSocket *socket = conn->socket;
        auto halfClose = [socket] {
            if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
                ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, halfClose);
        halfClose();
        QTimer::singleShot(kLingerMs, socket, [socket] { socket->abort(); });
    }

    std::shared_ptr<KWsCore> m_core;
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, ConnectionPtr> m_connections;
};

QByteArray KWsRecordedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

QString KWsRecordedRequest::queryValue(const QString &name) const
{
    for (const auto &q : queryItems)
        if (q.first == name)
            return q.second;
    return QString();
}

KWebServiceStandin::KWebServiceStandin() : KWebServiceStandin(Options()) {}

KWebServiceStandin::KWebServiceStandin(const Options &options) : m_core(std::make_shared<KWsCore>(options)) {}

KWebServiceStandin::~KWebServiceStandin()
{
    stop();
}

namespace {

// The stand-in's thread: it makes its server, listens, tells the starting thread how that went,
// serves until told to quit and takes the server down, all on itself. The hand-overs are a mutex
// and a wait condition of ours and the thread's own start and end, which the thread sanitizer's
// shim sees, unlike Qt's queued calls.
class KWsThread : public QThread {
public:
    KWsThread(std::shared_ptr<KWsCore> core, quint16 port) : m_core(std::move(core)), m_port(port) {}

    // Blocks until the server listens or has failed; false with the reason when it failed.
    bool waitListening(QString *why)
    {
        QMutexLocker lock(&m_mutex);
        while (!m_answered)
            m_answer.wait(&m_mutex);
        if (!m_listening && why)
            *why = m_why;
        return m_listening;
    }

protected:
    void run() override
    {
        // Its events are handed over whether or not an application object lives. The walkthroughs
        // start the stand-in before their program makes its application and stop it after that
        // one is gone; a thread that needs the application reads Qt's pointer to it twice for
        // each event, and the application's destructor clears it in between.
        QThreadData::get2(this)->requiresCoreApplication = false;
        KWsServer server(m_core);
        QString why;
        const bool listening = server.listen(m_port, &why);
        {
            QMutexLocker lock(&m_mutex);
            m_answered = true;
            m_listening = listening;
            m_why = why;
            m_answer.wakeAll();
        }
        if (listening)
            exec();
        server.shutdown();
    }

private:
    std::shared_ptr<KWsCore> m_core;
    const quint16 m_port;
    QMutex m_mutex;
    QWaitCondition m_answer;
    bool m_answered = false;
    bool m_listening = false;
    QString m_why;
};

} // namespace

bool KWebServiceStandin::start(QString *error)
{
    if (m_thread)
        return true;
    if (!m_core->load(error))
        return false;
    // Started again after a stop, it listens where it listened before, with what it held: a
    // service back at its address.
    const quint16 port = m_core->port() ? m_core->port() : m_core->options().port;
    auto *thread = new KWsThread(m_core, port);
    thread->setObjectName(QStringLiteral("webservice-standin"));
    m_thread = thread;
    thread->start();
    QString why;
    if (!thread->waitListening(&why)) {
        if (error)
            *error = why;
        stop();
        return false;
    }
    return true;
}

void KWebServiceStandin::stop()
{
    if (!m_thread)
        return;
    // A quit that comes before the thread's event loop runs still ends it at once.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

bool KWebServiceStandin::isRunning() const
{
    return m_thread != nullptr;
}

quint16 KWebServiceStandin::port() const
{
    return m_core->port();
}

QString KWebServiceStandin::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QString KWebServiceStandin::productUrl() const { return m_core->baseUrl(KWsService::Product); }
QString KWebServiceStandin::accountUrl() const { return m_core->baseUrl(KWsService::Account); }
QString KWebServiceStandin::staticUrl() const { return m_core->baseUrl(KWsService::Static); }

QString KWebServiceStandin::url(KWsService service, const QString &path) const
{
    return m_core->url(service, path);
}

QString KWebServiceStandin::signOnTokenUrl() const { return accountUrl() + QStringLiteral("/oauth/token"); }
QString KWebServiceStandin::locationUrl() const { return accountUrl() + QStringLiteral("/authorizing/location"); }
QString KWebServiceStandin::locationRemovalUrl() const { return accountUrl() + QStringLiteral("/authorizing/location/all"); }
QString KWebServiceStandin::loginTokenUrl() const { return accountUrl() + QStringLiteral("/account/logintoken/"); }
QString KWebServiceStandin::clientKey() const { return m_core->clientKey(); }
QString KWebServiceStandin::clientSecret() const { return m_core->clientSecret(); }

KWebServiceStandin::Account KWebServiceStandin::demoAccount() const
{
    return m_core->account(QString()).value_or(Account());
}

QList<KWebServiceStandin::Account> KWebServiceStandin::accounts() const
{
    return m_core->accounts();
}

quint32 KWebServiceStandin::avatarColour(const QString &globalId)
{
    return KWsCore::avatarColour(globalId);
}

QList<KWsRecordedRequest> KWebServiceStandin::requests() const
{
    return m_core->requests();
}

QList<KWsRecordedRequest> KWebServiceStandin::requests(const QString &path, KWsService service) const
{
    const QString wanted = kwsNormalisePath(path);
    QList<KWsRecordedRequest> found;
    for (const KWsRecordedRequest &r : m_core->requests())
        if (r.isService && r.service == service && r.path == wanted)
            found.append(r);
    return found;
}

void KWebServiceStandin::clearRequests() { m_core->clearRequests(); }

bool KWebServiceStandin::waitForRequests(const QString &path, int count, int timeoutMs, KWsService service) const
{
    return m_core->waitForRequests(service, path, count, timeoutMs);
}

QStringList KWebServiceStandin::logLines() const { return m_core->logLines(); }
QStringList KWebServiceStandin::projectIds() const { return m_core->projectIds(); }
QStringList KWebServiceStandin::indexLibrary() const { return m_core->indexLibrary(); }
QStringList KWebServiceStandin::indexLibrary(const QString &tenant) const { return m_core->indexLibrary(tenant); }
QString KWebServiceStandin::ownerOf(const QString &projectId) const { return m_core->ownerOf(projectId); }
QStringList KWebServiceStandin::projectIdsOf(const QString &tenant) const { return m_core->projectIdsOf(tenant); }

QList<KWebServiceStandin::Upload> KWebServiceStandin::uploads(const QString &projectId) const
{
    return m_core->uploads(projectId);
}

QList<kws::UploadedRow> KWebServiceStandin::rows(const QString &projectId, const QString &table) const
{
    QList<kws::UploadedRow> found;
    for (const Upload &u : m_core->uploads(projectId))
        for (const kws::UploadedRow &row : u.rows)
            if (row.projectIds.contains(projectId) && (table.isEmpty() || row.table == table))
                found.append(row);
    return found;
}

void KWebServiceStandin::clearUploads() { m_core->clearUploads(); }

void KWebServiceStandin::scriptFault(const QString &path, Fault fault, int times, int delayMs, KWsService service)
{
    m_core->scriptFault(service, path, fault, times, delayMs);
}

void KWebServiceStandin::clearFaults() { m_core->clearFaults(); }

namespace {
const QPair<const char *, KWebServiceStandin::Fault> kFaultNames[] = {
    {"http500", KWebServiceStandin::Fault::Http500},
    {"http404", KWebServiceStandin::Fault::Http404},
    {"html", KWebServiceStandin::Fault::Html},
    {"empty", KWebServiceStandin::Fault::Empty},
    {"delay", KWebServiceStandin::Fault::Delay},
    {"close-after-headers", KWebServiceStandin::Fault::CloseAfterHeaders},
    {"close-before-reply", KWebServiceStandin::Fault::CloseBeforeReply},
    {"never", KWebServiceStandin::Fault::Never},
    {"cut-without-length", KWebServiceStandin::Fault::CutWithoutLength},
};
} // namespace

bool KWebServiceStandin::parseFault(const QString &text, Fault &out)
{
    for (const auto &f : kFaultNames) {
        if (text == QLatin1String(f.first)) {
            out = f.second;
            return true;
        }
    }
    return false;
}

QString KWebServiceStandin::faultName(Fault fault)
{
    for (const auto &f : kFaultNames)
        if (f.second == fault)
            return QString::fromLatin1(f.first);
    return QString();
}

bool KWebServiceStandin::addReply(const QJsonObject &fixture, QString *error)
{
    KWsFixture parsed;
    QString why;
    if (!KWsFixture::fromJson(fixture, parsed, why)) {
        if (error)
            *error = why;
        return false;
    }
    m_core->addTestFixture(parsed);
    return true;
}

void KWebServiceStandin::addRoute(KWsService service, const QString &path, const QByteArray &method, Handler handler,
                                  KWsCredential credential)
{
    KWsCore::Route route;
    route.service = service;
    route.path = path;
    route.method = method;
    route.credential = credential;
    route.handler = std::move(handler);
    m_core->addTestRoute(route);
}

void KWebServiceStandin::loggedInElsewhere(const QString &user) { m_core->removeLocations(user); }
QStringList KWebServiceStandin::locations(const QString &user) const { return m_core->locations(user); }
void KWebServiceStandin::revokeTokens(const QString &user) { m_core->revokeTokens(user); }

QStringList KWebServiceStandin::issuedTokens() const
{
    return m_core->issuedTokens();
}

bool KWebServiceStandin::isValidAccessToken(const QString &token) const
{
    return !m_core->userOfAccessToken(token).isEmpty();
}

bool KWebServiceStandin::isValidLoginToken(const QString &token) const
{
    return !m_core->userOfLoginToken(token).isEmpty();
}

KWsCore &KWebServiceStandin::core()
{
    return *m_core;
}

#include "katserver.h"
#include "katlog.h"
#include "katrequest.h"
#include "katservernames.h"
#include "kattaskcenter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QTcpSocket>
#include <QRegularExpression>
#include <QTimer>

#include <sys/socket.h>

#include <unistd.h>

KATHttpDaemon::KATHttpDaemon(QObject *parent) : QThread(parent) {}

void KATHttpDaemon::finish()
{
    exit(0);
}

void KATHttpDaemon::run()
{
    m_server = new KATTcpServer;
    m_port.store(m_server->isListening() ? m_server->serverPort() : 0);
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &KATHttpDaemon::finish,
                Qt::DirectConnection);
    exec();
    m_server->close();
    // Connections end with their clients; one still waiting for the GUI thread after that is
    // left to end by itself.
    const QList<KATHttpServer *> connections = m_server->findChildren<KATHttpServer *>(QString(), Qt::FindDirectChildrenOnly);
    for (KATHttpServer *connection : connections)
        if (!connection->wait(5000))
            connection->setParent(nullptr);
    delete m_server;
    m_server = nullptr;
}

KATTcpServer::KATTcpServer()
{
    for (quint32 port = kFirstPort; port <= kLastPort; ++port) {
        const QByteArray name = portMutexName(quint16(port));
        if (kat::mutexExists(name))
            continue;
        // The loopback address only: no other machine reaches the engine.
        if (!listen(QHostAddress(QStringLiteral(KAT_LOOPBACK_ADDRESS)), quint16(port)))
            continue;
        kat::holdNamedMutex(name);
        kat::holdNamedMutex(engineMutexName());
        return;
    }
}

KATTcpServer::~KATTcpServer() = default;

QByteArray KATTcpServer::portMutexName(quint16 port)
{
    return QByteArray(KAT_PORT_MUTEX_PATTERN).replace("%1", QByteArray::number(port));
}

QByteArray KATTcpServer::engineMutexName()
{
    return QByteArray(KAT_ENGINE_MUTEX_NAME);
}

void KATTcpServer::incomingConnection(qintptr socketDescriptor)
{
    // Requests waiting for a window must not hold every connection: the oldest wait is answered
    // to make room.
    if (m_connections->load() >= kMaxConnections && !KATTaskCenter::endOldestWindowWait()) {
        ::close(int(socketDescriptor));
        return;
    }
    ++*m_connections;
    auto *connection = new KATHttpServer(int(socketDescriptor), this, m_connections);
    connect(connection, &QThread::finished, connection, &QObject::deleteLater);
    connection->start(QThread::InheritPriority);
}

KATHttpServer::KATHttpServer(int socketDescriptor, KATTcpServer *parent, std::shared_ptr<std::atomic<int>> connections)
    : QThread(parent), m_socketDescriptor(socketDescriptor), m_connections(std::move(connections))
{
}

void KATHttpServer::run()
{
    // Counted out on every way the connection ends.
    struct Counted {
        std::shared_ptr<std::atomic<int>> connections;
        ~Counted()
        {
            if (connections)
                --*connections;
        }
    } counted{m_connections};
    m_socket = new QTcpSocket;
    if (!m_socket->setSocketDescriptor(m_socketDescriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(m_socketDescriptor);
        delete m_socket;
        return;
    }
    // Anyone on the machine can reach the port: only the user who runs the program is served.
    if (peerUid(m_socket->localPort(), m_socket->peerPort()) != qint64(::geteuid())) {
        m_socket->abort();
        delete m_socket;
        return;
    }

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    connect(m_socket, &QTcpSocket::readyRead, &loop, [this, &loop] {
        getUrlFormSocket();
        if (m_lineDone || m_line.size() > kMaxLine)
            loop.exit(0);
    });
    connect(m_socket, &QTcpSocket::disconnected, &loop, [this, &loop] {
        discardClient();
        loop.exit(0);
    });
    deadline.start(kLineTimeout);
    if (m_socket->bytesAvailable() > 0)
        getUrlFormSocket();
    if (!m_lineDone && m_line.size() <= kMaxLine && m_socket->state() == QAbstractSocket::ConnectedState)
        loop.exec();

    if (m_lineDone && kat::parseRequestLine(m_line, m_requestPath, m_protocol)) {
        serve();
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->waitForDisconnected(30000);
    } else if ((m_lineDone || m_line.size() > kMaxLine) && !m_disconnected) {
        refuse();
        // Only our half closes: bytes of the client still unread would reset the connection
        // before it has read the reply. What it still sends is read and dropped.
        ::shutdown(m_socketDescriptor, SHUT_WR);
        disconnect(m_socket, &QTcpSocket::readyRead, &loop, nullptr);
        connect(m_socket, &QTcpSocket::readyRead, &loop, [this] { m_socket->readAll(); });
        m_socket->readAll();
        if (!m_disconnected && deadline.isActive())
            loop.exec();
    }
    m_socket->abort();
    delete m_socket;
    m_socket = nullptr;
}

void KATHttpServer::getUrlFormSocket()
{
    if (m_lineDone)
        return;
    while (m_socket->bytesAvailable() > 0 && m_line.size() <= kMaxLine) {
        // One byte past the cap is enough to know the line is too long.
        const QByteArray chunk = m_socket->read(kMaxLine + 1 - m_line.size());
        const int feed = chunk.indexOf('\n');
        if (feed >= 0) {
            m_line += chunk.left(feed + 1);
            m_lineDone = m_line.size() <= kMaxLine;
            return;
        }
        m_line += chunk;
    }
}

void KATHttpServer::discardClient()
{
    m_disconnected = true;
}

void KATHttpServer::serve()
{
    if (m_requestPath.isEmpty())
        return;
    const kat::TestReply reply = kat::processTestRequest(m_requestPath);
    writeReply(reply.body, reply.returnCode, reply.runTime);
}

void KATHttpServer::refuse()
{
    // Answered as a request that does not parse; the protocol token is echoed only when it is one.
    const QStringList parts = QString::fromUtf8(m_line).split(QRegularExpression(QStringLiteral("[ \r\n]+")));
    const QString token = parts.value(2);
    m_protocol = token.startsWith(QLatin1String("HTTP/")) && token.size() <= 16 ? token : QStringLiteral("HTTP/1.0");
    writeReply(QStringLiteral("The request line is not GET, a path and a protocol"),
               kat::returnCode(StatusParseError), QStringLiteral("0"));
    m_socket->waitForBytesWritten(kLineTimeout);
}

void KATHttpServer::writeReply(const QString &body, int returnCode, const QString &runTime)
{
    const QList<QByteArray> pieces = replyPieces(m_protocol, returnCode, body, runTime, memoryUsageText(), dateText());
    for (const QByteArray &piece : pieces)
        m_socket->write(piece);
    m_socket->flush();
}

QString KATHttpServer::decodeUrl(const QString &path)
{
    return kat::decodeUrl(path);
}

QString KATHttpServer::dateText()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return QLocale::system().toString(now.date(), QStringLiteral("dddd, d M yyyy")) + QLatin1Char(' ')
           + now.time().toString(QStringLiteral("hh:mm:ss"))
           + QStringLiteral(" %1%2%3")
                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString KATHttpServer::memoryUsageText()
{
    // The process's private data, as the closest counterpart of its committed memory.
    QFile status(QStringLiteral("/proc/self/status"));
    quint64 kilobytes = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmData:"))
                kilobytes = line.mid(7).trimmed().split(' ').value(0).toULongLong();
    }
    return QString::number(kilobytes * 1024 / 1000 / 1000);
}

QList<QByteArray> KATHttpServer::replyPieces(const QString &protocol, int returnCode, const QString &body,
                                             const QString &runTime, const QString &memoryUsage, const QString &date)
{
    const QByteArray bodyBytes = body.toUtf8();
    return {
        QStringLiteral("%1 %2 OK\r\n").arg(protocol).arg(returnCode).toUtf8(),
        QStringLiteral("Content-Length: %1\r\n").arg(bodyBytes.size()).toUtf8(),
        QByteArray("Server: KAT HTTP Server\r\n"),
        QStringLiteral("RunTime: %1\r\n").arg(runTime).toUtf8(),
        QStringLiteral("MemoryUsage: %1\r\n").arg(memoryUsage).toUtf8(),
        QByteArray("Content-Type: text/plain;charset=utf-8\r\n"),
        QStringLiteral("Date: %1\r\n").arg(date).toUtf8(),
        QStringLiteral("ReturnCodeComment: %1 \r\n").arg(kat::statusText(returnCode)).toUtf8(),
        QByteArray("\r\n"),
        bodyBytes,
    };
}

qint64 KATHttpServer::peerUid(quint16 localPort, quint16 peerPort)
{
    // The client's socket is the entry whose own port is the peer's and whose remote port is ours.
    const QByteArray own = QByteArray::number(peerPort, 16).toUpper().rightJustified(4, '0');
    const QByteArray remote = QByteArray::number(localPort, 16).toUpper().rightJustified(4, '0');
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (int i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
            if (fields.size() < 8)
                continue;
            if (fields.at(1).endsWith(':' + own) && fields.at(2).endsWith(':' + remote)) {
                bool ok = false;
                const qint64 uid = fields.at(7).toLongLong(&ok);
                if (ok)
                    return uid;
            }
        }
    }
    return -1;
}

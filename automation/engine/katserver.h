#pragma once
// The automation server: a listening thread on 127.0.0.1, and one thread per connection that reads
// one request line, has the GUI thread run it and writes the reply.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QThread>

#include <atomic>
#include <memory>

class QTcpSocket;
class KATTcpServer;

class KATHttpDaemon : public QThread {
    Q_OBJECT
public:
    explicit KATHttpDaemon(QObject *parent = nullptr);
    // 0 until the server listens (or when no port was free).
    quint16 port() const { return m_port.load(); }

public Q_SLOTS:
    void finish();

protected:
    void run() override;

private:
    KATTcpServer *m_server = nullptr;
    std::atomic<quint16> m_port{0};
};

class KATTcpServer : public QTcpServer {
    Q_OBJECT
public:
    KATTcpServer();
    ~KATTcpServer() override;

    static constexpr quint16 kFirstPort = 4440;
    static constexpr quint16 kLastPort = 65534;
    // More connections than this at once are closed unread.
    static constexpr int kMaxConnections = 64;
    static QByteArray portMutexName(quint16 port);
    static QByteArray engineMutexName();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    // Shared with the connections, which may end after the server.
    std::shared_ptr<std::atomic<int>> m_connections = std::make_shared<std::atomic<int>>(0);
};

class KATHttpServer : public QThread {
    Q_OBJECT
public:
    KATHttpServer(int socketDescriptor, KATTcpServer *parent, std::shared_ptr<std::atomic<int>> connections = {});

    // A request line longer than this is answered as malformed; one not complete within the
    // time-out is closed unanswered.
    static constexpr int kMaxLine = 64 * 1024;
    static constexpr int kLineTimeout = 30000;

    static QString decodeUrl(const QString &path);
    // "dddd, d M yyyy hh:mm:ss" in the system locale, then the machine's offset from UTC.
    static QString dateText();
    static QString memoryUsageText();
    // The reply as it is written, one piece per write.
    static QList<QByteArray> replyPieces(const QString &protocol, int returnCode, const QString &body,
                                         const QString &runTime, const QString &memoryUsage, const QString &date);
    // The user owning the client's end of a loopback connection; -1 when it cannot be told.
    static qint64 peerUid(quint16 localPort, quint16 peerPort);

public Q_SLOTS:
    void getUrlFormSocket();
    void discardClient();

protected:
    void run() override;

private:
    void serve();
    // The error reply to a line that is no request.
    void refuse();
    void writeReply(const QString &body, int returnCode, const QString &runTime);

    int m_socketDescriptor;
    std::shared_ptr<std::atomic<int>> m_connections;
    QTcpSocket *m_socket = nullptr;
    QString m_requestPath;
    QString m_protocol;
    bool m_closeFlag = false;
    QByteArray m_line;
    bool m_lineDone = false;
    bool m_disconnected = false;
};

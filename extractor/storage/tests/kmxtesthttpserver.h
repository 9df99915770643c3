#pragma once
// A loopback HTTP server for the storage tests: answers every request with the scripted
// status and body (or never), and keeps what it was sent. It runs on the test's thread, so the
// client's own event loop serves it.
#include <QByteArray>
#include <QList>
#include <QTcpServer>

class QTcpSocket;

class KTestHttpServer : public QTcpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray headers;
        QByteArray body;
    };

    KTestHttpServer();
    QString baseUrl() const;
    void reply(int status, const QByteArray &body) { m_status = status; m_body = body; m_never = false; }
    void neverReply() { m_never = true; }
    const QList<Request> &requests() const { return m_requests; }

    // A loopback port where nothing listens.
    static quint16 closedPort();

private:
    void serve(QTcpSocket *socket);

    int m_status = 200;
    QByteArray m_body;
    bool m_never = false;
    QList<Request> m_requests;
};

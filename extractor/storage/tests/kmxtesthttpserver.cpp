/*
 * Serves scripted HTTP replies on a loopback port from within the test's own event loop. Bytes
 * gather on each socket until a request is complete; it is then recorded, answered with the
 * current script and the connection closed. A server told never to reply still records the request
 * but leaves the connection open.
 */
#include "kmxtesthttpserver.h"
#include "ktestsupport.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {
// The network manager needs an application object; every test process gets one.
class QtApplication : public ::testing::Environment {
public:
    void SetUp() override { ktest::application<QCoreApplication>("extractor_storage_tests"); }
};
::testing::Environment *const g_qt = ::testing::AddGlobalTestEnvironment(new QtApplication);
} // namespace

KTestHttpServer::KTestHttpServer()
{
    // Port 0 lets the system pick a free port, so test processes running side by side do not
    // collide.
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket *socket = nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

QString KTestHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort());
}

quint16 KTestHttpServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void KTestHttpServer::serve(QTcpSocket *socket)
{
    QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
    const int headerEnd = pending.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        socket->setProperty("pending", pending);
        return;
    }
    const QByteArray head = pending.left(headerEnd);
    int length = 0;
    for (const QByteArray &line : head.split('\n')) {
        // "content-length:" has 15 characters; trimmed() also drops the carriage return that the
        // split at line feeds leaves.
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toInt();
    }
    // The 4 is the blank line's "\r\n\r\n": headers ending at 100 with a length of 20 need 124
    // bytes.
    if (pending.size() < headerEnd + 4 + length) {
        socket->setProperty("pending", pending);
        return;
    }
    socket->setProperty("pending", QByteArray());
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    // Recorded before the silent case returns, so tests can count unanswered requests too.
    m_requests.append({requestLine.value(0), requestLine.value(1), head, pending.mid(headerEnd + 4, length)});
    if (m_never)
        return;
    socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " Scripted\r\nContent-Length: "
                  + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
    socket->disconnectFromHost();
}

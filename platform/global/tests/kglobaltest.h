#pragma once
// Shared set-up of the Global tests: one GUI application for the process (fonts and sockets need
// it) and a configuration folder of each test's own.
#include "ktestsupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace kgt {

// Made on first use, offscreen; deleted after the last test, once the network check has stopped.
void app();

// A fresh user configuration folder for the test; returns it.
inline QString freshConfig(const char *name)
{
    app();
    const QString folder = ktest::tempDir() + QLatin1String("/config-") + QLatin1String(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    qputenv("XDG_CONFIG_HOME", folder.toUtf8());
    return folder;
}

// Runs the event loop until done() holds; a bound only a fault reaches (ktest::waitFor).
inline bool waitFor(const std::function<bool()> &done, int ms = ktest::kEventWaitMs)
{
    return ktest::waitFor(done, ms);
}

// A loopback HTTP listener that keeps every request it gets and answers 200 with an empty body.
class HttpRecorder : public QTcpServer {
public:
    HttpRecorder()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_pending += socket->readAll();
                    const int headerEnd = m_pending.indexOf("\r\n\r\n");
                    if (headerEnd < 0)
                        return;
                    int length = 0;
                    for (const QByteArray &line : m_pending.left(headerEnd).split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toInt();
                    if (m_pending.size() < headerEnd + 4 + length)
                        return;
                    requests << m_pending.left(headerEnd + 4 + length);
                    m_pending.clear();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }

    QList<QByteArray> requests;

private:
    QByteArray m_pending;
};

} // namespace kgt

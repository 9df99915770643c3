/*
 * Sets one proxy for the whole process on construction and, on request, tests its host and port
 * with a bare TCP connection that does not try the user name or password. Whichever comes first of
 * connection, error and timeout runs answer(), which drops the socket and passes the result to the
 * message centre. A non-null m_socket marks a running test.
 */
#include "kgetproxy.h"
#include "kglobalfuncs.h"

#include <QMetaObject>
#include <QNetworkProxyFactory>
#include <QTcpSocket>
#include <QTimer>

KGetProxy::KGetProxy(QNetworkProxy::ProxyType type, const QString &host, int port, const QString &user,
                     const QString &password, QObject *parent)
    : QObject(parent)
{
    if (type == QNetworkProxy::NoProxy || type == QNetworkProxy::DefaultProxy || host.isEmpty())
        m_proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    else
        m_proxy = QNetworkProxy(type, host, quint16(qBound(0, port, 65535)), user, password);
    // Replaces any earlier proxy and any proxy factory, so NoProxy really means a direct line.
    QNetworkProxy::setApplicationProxy(m_proxy);
}

KGetProxy::~KGetProxy() = default;

void KGetProxy::slot_testProxyOk()
{
    // A call during a running test starts no second one; the one answer serves both.
    if (m_socket)
        return;
    if (m_proxy.type() == QNetworkProxy::NoProxy) {
        answer(false);
        return;
    }
    m_socket = new QTcpSocket(this);
    // The proxy itself is what is tested, so the socket goes to it directly.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    auto *timer = new QTimer(m_socket);
    timer->setSingleShot(true);
    connect(m_socket, &QTcpSocket::connected, this, [this] { answer(true); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] { answer(false); });
    connect(timer, &QTimer::timeout, this, [this] { answer(false); });
    timer->start(3000);
    m_socket->connectToHost(m_proxy.hostName(), m_proxy.port());
}

void KGetProxy::answer(bool ok)
{
    if (m_socket) {
        m_socket->disconnect(this);
        // The timer's connection is not covered by the socket's disconnect(), and deleteLater()
        // leaves it alive for a while, so it is stopped to prevent a second answer.
        for (QTimer *timer : m_socket->findChildren<QTimer *>())
            timer->stop();
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    if (QObject *centre = kglobal::noticeBoardObject())
        QMetaObject::invokeMethod(centre, "sig_testProxyOk", Qt::AutoConnection, Q_ARG(bool, ok));
}

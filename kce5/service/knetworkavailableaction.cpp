#include "service/knetworkavailableaction.h"

#include "service/kservicesettings.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTimer>

namespace {
const int kIntervalMs = 30000;
const int kConnectWaitMs = 2000;
} // namespace

KNetworkAvailableAction::KNetworkAvailableAction(QNetworkAccessManager *manager, QObject *parent)
    : KActionBase(manager, parent)
{
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kIntervalMs);
}

KNetworkAvailableAction::~KNetworkAvailableAction()
{
    stop();
    if (m_pSocket) {
        m_pSocket->abort();
        delete m_pSocket;
        m_pSocket = nullptr;
    }
}

int KNetworkAvailableAction::onStart()
{
    if (m_pTimer) {
        connect(m_pTimer, &QTimer::timeout, this, &KNetworkAvailableAction::tryConnectToServer, Qt::UniqueConnection);
        m_pTimer->start();
    }
    Q_EMIT finished(m_nStatus);
    return 0;
}

void KNetworkAvailableAction::onReplyFinished()
{
}

void KNetworkAvailableAction::stop()
{
    if (m_pTimer && m_pTimer->isActive()) {
        m_pTimer->stop();
        m_pTimer->deleteLater();
        m_pTimer = nullptr;
    }
}

void KNetworkAvailableAction::tryConnectToServer()
{
    if (m_pSocket)
        return;
    m_pSocket = new QTcpSocket();
    m_pWait = new QTimer(m_pSocket);
    m_pWait->setSingleShot(true);
    connect(m_pSocket, &QTcpSocket::connected, this, [this] { decide(true); });
    connect(m_pSocket, &QAbstractSocket::errorOccurred, this, [this] { decide(false); });
    connect(m_pWait, &QTimer::timeout, this, [this] { decide(false); });
    m_pWait->start(kConnectWaitMs);
    m_pSocket->connectToHost(kce5settings::webHost(), kce5settings::webPort(), QIODevice::ReadWrite,
                             QAbstractSocket::AnyIPProtocol);
}

void KNetworkAvailableAction::decide(bool reachable)
{
    if (!m_pSocket)
        return;
    QTcpSocket *socket = m_pSocket;
    m_pSocket = nullptr;
    m_pWait = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();

    m_bCurrentState = reachable;
    qDebug() << "KNetworkAvailableAction::tryConnectToServer";
    if (m_bCurrentState == m_bLastState)
        return;
    m_bLastState = m_bCurrentState;
    if (!m_pObservers)
        return;
    const QList<INetworkAvailableObserver *> observers = *m_pObservers;
    for (INetworkAvailableObserver *observer : observers)
        observer->onNetworkStatus(m_bCurrentState);
}

#pragma once
// Every 30 seconds, whether the product web host accepts a TCP connection; the observers hear of
// every change. The connection is made without blocking: the answer is decided when it connects,
// fails, or after 2000 ms.
#include "service/kactionbase.h"

#include <QPointer>

class QTcpSocket;
class QTimer;

class KDOKCE5FILE_EXPORT KNetworkAvailableAction : public KActionBase {
    Q_OBJECT
public:
    KNetworkAvailableAction(QNetworkAccessManager *manager, QObject *parent);
    ~KNetworkAvailableAction() override;

    // The action service's live list; not owned.
    void setObserverList(QList<INetworkAvailableObserver *> *observers) { m_pObservers = observers; }
    // Starts the timer; the first probe runs one interval later. Emits finished(0).
    int onStart() override;
    void onReplyFinished() override;
    // Stops and releases an active timer.
    void stop();

    bool lastReportedState() const { return m_bLastState; }
    bool currentState() const { return m_bCurrentState; }
    // Test hook: one probe now (nothing when one is running).
    void probeNow() { tryConnectToServer(); }
    bool isProbing() const { return m_pSocket != nullptr; }

private Q_SLOTS:
    void tryConnectToServer();

private:
    void decide(bool reachable);

    QList<INetworkAvailableObserver *> *m_pObservers = nullptr;
    // The web host counts as unreachable until a probe reaches it, so the first success is told.
    bool m_bLastState = false;
    bool m_bCurrentState = false;
    QTimer *m_pTimer = nullptr;
    QTcpSocket *m_pSocket = nullptr;
    QTimer *m_pWait = nullptr;
};

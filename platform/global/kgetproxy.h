#pragma once
// Puts a network proxy into effect for every request of the process and tests that it answers.
#include "kglobalexport.h"

#include <QNetworkProxy>
#include <QObject>
#include <QString>

class QTcpSocket;

class KGLOBAL_EXPORT KGetProxy : public QObject {
    Q_OBJECT
public:
    // Sets the process's proxy at once; NoProxy clears an earlier one.
    KGetProxy(QNetworkProxy::ProxyType type, const QString &host, int port, const QString &user,
              const QString &password, QObject *parent = nullptr);
    ~KGetProxy() override;

    QNetworkProxy proxy() const { return m_proxy; }

public Q_SLOTS:
    // Tries a connection to the proxy (3 s at most) and answers with the message centre's
    // sig_testProxyOk(bool). Without a proxy there is nothing to reach: false.
    void slot_testProxyOk();

private:
    void answer(bool ok);

    QNetworkProxy m_proxy;
    QTcpSocket *m_socket = nullptr;
};

#pragma once
// The base of the service actions and the observer interfaces through which their results reach
// the main program's windows. One action object serves one request.
#include "kdokce5file_global.h"

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;
class KActionBase;

class KDOKCE5FILE_EXPORT IActonObserver {
public:
    virtual ~IActonObserver();
    virtual void onNotify(KActionBase *action);
};

class KDOKCE5FILE_EXPORT ILoginActionObserver : public IActonObserver {
public:
    // nStatus 1 logged in, 2 failed; nError 0 none, 1 network or server, 2 credentials rejected or
    // reply unusable.
    virtual void onLoginStatus(int nStatus, int nError) = 0;
};

class KDOKCE5FILE_EXPORT IStatusCheckerObserver : public IActonObserver {
public:
    virtual void onCheckStatus(bool bContinue, int nType) = 0;
};

class KDOKCE5FILE_EXPORT ILoadCompareModelObserver : public IActonObserver {
public:
    virtual void onLoadModelStatus(QJsonArray array) = 0;
};

class KDOKCE5FILE_EXPORT INetworkAvailableObserver {
public:
    virtual ~INetworkAvailableObserver();
    virtual void onNotify(KActionBase *action);
    virtual void onNetworkStatus(bool bAvailable) = 0;
};

class KDOKCE5FILE_EXPORT KActionBase : public QObject {
    Q_OBJECT
public:
    // The manager is not owned; it carries the request.
    KActionBase(QNetworkAccessManager *manager, QObject *parent);
    ~KActionBase() override;
    // Frees every action of this thread that still uses the manager: at the network's end no
    // reply will come that would free them.
    static void deleteActionsOf(QNetworkAccessManager *manager);

    virtual void setObservers(const QList<IActonObserver *> &observers);
    virtual void addObserver(IActonObserver *observer);
    // Removes the first occurrence only.
    virtual void removeObserver(IActonObserver *observer);
    virtual void notifyObservers();
    // Builds and sends the request; returns 0.
    virtual int onStart() = 0;
    // Evaluates the reply that sent the finished signal.
    virtual void onReplyFinished() = 0;

    int status() const { return m_nStatus; }
    void setStatus(int status) { m_nStatus = status; }
    QNetworkAccessManager *networkManager() const { return m_pManager; }
    QList<IActonObserver *> observers() const { return m_lstObservers; }

Q_SIGNALS:
    void finished(int status);

public Q_SLOTS:
    // onReplyFinished, then finished with the current status.
    void handleReplyFinished();

protected:
    QNetworkAccessManager *m_pManager = nullptr;
    // The reply in flight; cleared by Qt when the reply is freed.
    QPointer<QNetworkReply> m_pReply;
    int m_nStatus = 0;
    QList<IActonObserver *> m_lstObservers;
};

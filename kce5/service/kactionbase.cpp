#include "service/kactionbase.h"

#include <QMutex>
#include <QNetworkReply>
#include <QSet>
#include <QThread>

namespace {
// Every action alive, so that the network's end can free the ones under way.
QMutex g_actionsMutex;
QSet<KActionBase *> g_actions;
} // namespace

void KActionBase::deleteActionsOf(QNetworkAccessManager *manager)
{
    QList<QPointer<KActionBase>> ours;
    {
        QMutexLocker lock(&g_actionsMutex);
        for (KActionBase *action : qAsConst(g_actions))
            if (action->m_pManager == manager && action->thread() == QThread::currentThread())
                ours.append(action);
    }
    // Freeing one may free others (its children): each is checked when its turn comes.
    for (const QPointer<KActionBase> &action : qAsConst(ours))
        delete action.data();
}

IActonObserver::~IActonObserver() = default;

void IActonObserver::onNotify(KActionBase *)
{
}

INetworkAvailableObserver::~INetworkAvailableObserver() = default;

void INetworkAvailableObserver::onNotify(KActionBase *)
{
}

KActionBase::KActionBase(QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent)
    , m_pManager(manager)
{
    QMutexLocker lock(&g_actionsMutex);
    g_actions.insert(this);
}

KActionBase::~KActionBase()
{
    {
        QMutexLocker lock(&g_actionsMutex);
        g_actions.remove(this);
    }
    // A reply still in flight belongs to the manager; stop it so it cannot outlive its purpose.
    // Its finished signal comes at once from abort, and must not reach this half-destroyed action.
    if (m_pReply) {
        QObject::disconnect(m_pReply, nullptr, this, nullptr);
        if (m_pReply->isRunning())
            m_pReply->abort();
    }
}

void KActionBase::setObservers(const QList<IActonObserver *> &observers)
{
    m_lstObservers = observers;
}

void KActionBase::addObserver(IActonObserver *observer)
{
    m_lstObservers.append(observer);
}

void KActionBase::removeObserver(IActonObserver *observer)
{
    m_lstObservers.removeOne(observer);
}

void KActionBase::notifyObservers()
{
    const QList<IActonObserver *> observers = m_lstObservers;
    for (IActonObserver *observer : observers)
        observer->onNotify(this);
}

void KActionBase::handleReplyFinished()
{
    onReplyFinished();
    Q_EMIT finished(m_nStatus);
}

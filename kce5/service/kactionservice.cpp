#include "service/kactionservice.h"

#include "service/kcentrerelay.h"
#include "service/kcheckuserisexist.h"
#include "service/klogin.h"
#include "service/kexamination.h"
#include "service/knetworkavailableaction.h"
#include "service/kreferencedata.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QThread>

KActionService *KActionService::m_pInstance = nullptr;
QMutex KActionService::m_oMutex;

namespace {
// Makes the service a subclass-accessible object with static storage.
class KActionServiceInstance : public KActionService {
public:
    KActionServiceInstance() = default;
    ~KActionServiceInstance() override = default;
};
} // namespace

KActionService::KActionService(QObject *parent)
    : QObject(parent)
{
}

KActionService::~KActionService()
{
    {
        QMutexLocker lock(&m_oMutex);
        if (m_pInstance == this)
            m_pInstance = nullptr;
    }
    if (m_pProbe) {
        m_pProbe->stop();
        delete m_pProbe;
        m_pProbe = nullptr;
    }
    // Without an application (the process is ending) no deferred deletion would run, and the
    // network layer may already be gone: the manager is left to the process's end, still held.
    if (m_pManager && QCoreApplication::instance()) {
        m_pManager->deleteLater();
        m_pManager = nullptr;
    }
}

KActionService *KActionService::getInstance()
{
    QMutexLocker lock(&m_oMutex);
    if (m_pInstance)
        return m_pInstance;
    static KActionServiceInstance instance;
    // A worker that asks first may end, and its event loop with it: the replies would never come.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        if (instance.thread() != app->thread())
            instance.moveToThread(app->thread());
        static const bool ending = [] {
            qAddPostRoutine(&KActionService::endNetwork);
            return true;
        }();
        Q_UNUSED(ending);
    }
    // A manager belongs to the thread that makes it, with objects of its own that no move takes
    // along: elsewhere it is made at its first use on the service's thread.
    if (instance.thread() == QThread::currentThread())
        instance.m_pManager = new QNetworkAccessManager();
    m_pInstance = &instance;
    return m_pInstance;
}

QNetworkAccessManager *KActionService::networkManager()
{
    QMutexLocker lock(&m_oMutex);
    if (!m_pManager && QThread::currentThread() == thread())
        m_pManager = new QNetworkAccessManager();
    return m_pManager;
}

bool KActionService::handedOver(std::function<void()> call)
{
    if (QThread::currentThread() == thread())
        return false;
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    return true;
}

void KActionService::endNetwork()
{
    KActionService *service = existingInstance();
    if (!service || service->thread() != QThread::currentThread())
        return;
    if (service->m_pProbe) {
        service->m_pProbe->stop();
        delete service->m_pProbe;
        service->m_pProbe = nullptr;
    }
    // The actions hold the manager's replies: they go first.
    qDeleteAll(service->findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly));
    KActionBase::deleteActionsOf(service->m_pManager);
    QMutexLocker lock(&m_oMutex);
    delete service->m_pManager;
    service->m_pManager = nullptr;
}

KActionService *KActionService::existingInstance()
{
    QMutexLocker lock(&m_oMutex);
    return m_pInstance;
}

void KActionService::freeInstance()
{
}

void KActionService::login(QString user, QString password)
{
    if (handedOver([this, user, password] { login(user, password); }))
        return;
    auto *action = new KGetLoadToken(networkManager(), this);
    action->setStatus(0);
    action->setLoginInfo(user, password);
    action->addObservers(&m_lstLoginObservers);
    start(action);
}

void KActionService::statusCheck(int nType)
{
    if (handedOver([this, nType] { statusCheck(nType); }))
        return;
    auto *action = new KCheckUserIsExist(networkManager(), nullptr);
    action->setProjType(nType);
    action->setObserverList(m_lstStatusObservers);
    connect(action, &KActionBase::finished, action, &QObject::deleteLater);
    kcentre::relay(action, SIGNAL(sig_loginPlaceOther(int)), SIGNAL(sig_loginPlaceOther(int)));
    kcentre::relay(action, SIGNAL(sig_loadUserIcon()), SIGNAL(sig_loadUserIcon()));
    start(action);
}

void KActionService::startNetworkDectect()
{
    if (handedOver([this] { startNetworkDectect(); }))
        return;
    if (m_pProbe)
        return;
    m_pProbe = new KNetworkAvailableAction(networkManager(), this);
    m_pProbe->setObserverList(&m_lstNetworkObservers);
    start(m_pProbe);
}

void KActionService::loadMergeData(std::function<void(const kwebreq::ReplyFault &fault)> done)
{
    if (handedOver([this, done] { loadMergeData(done); }))
        return;
    auto *action = new KGetMergeAction(networkManager(), nullptr);
    action->setStatus(0);
    kcentre::relay(action, SIGNAL(sig_popOpenActionError(int)), SIGNAL(sig_popOpenActionError(int)));
    if (done)
        connect(action, &KActionBase::finished, this, [action, done](int) { done(action->fault()); });
    // Freed once its reply is handled.
    connect(action, &KActionBase::finished, action, &QObject::deleteLater);
    start(action);
}

void KActionService::loadCategory(std::function<void()> done)
{
    if (handedOver([this, done] { loadCategory(done); }))
        return;
    auto *action = new KGetProjCategory(networkManager(), nullptr);
    action->setStatus(0);
    if (done)
        connect(action, &KActionBase::finished, this, [done](int) { done(); });
    connect(action, &KActionBase::finished, action, &QObject::deleteLater);
    start(action);
}

void KActionService::loadKeyword()
{
    if (handedOver([this] { loadKeyword(); }))
        return;
    auto *action = new KGetProjKeword(networkManager(), nullptr);
    connect(action, &KActionBase::finished, action, &QObject::deleteLater);
    start(action);
}

void KActionService::loadCity()
{
    if (handedOver([this] { loadCity(); }))
        return;
    auto *action = new KGetProjCity(networkManager(), nullptr);
    connect(action, &KActionBase::finished, action, &QObject::deleteLater);
    start(action);
}

void KActionService::loadCompareModel()
{
    if (handedOver([this] { loadCompareModel(); }))
        return;
    auto *action = new KLoadCompareModel(networkManager(), nullptr);
    connect(action, &KActionBase::finished, action, &QObject::deleteLater);
    action->setObserverList(m_lstCompareModelObservers);
    m_lstModelLookups.removeAll(nullptr);
    m_lstModelLookups.append(action);
    start(action);
}

void KActionService::startKCEExamine(KCompareDataSource *source)
{
    auto *action = new KKCEExamine(networkManager(), source, nullptr);
    connect(action, &KActionBase::finished, action, &QObject::deleteLater);
    start(action);
}

void KActionService::start(KActionBase *action)
{
    if (m_startHook)
        m_startHook(action);
    action->onStart();
}

void KActionService::addLoginObserver(ILoginActionObserver *observer)
{
    m_lstLoginObservers.append(observer);
}

void KActionService::removeLoginObserver(ILoginActionObserver *observer)
{
    m_lstLoginObservers.removeOne(observer);
}

void KActionService::addStatusCheckerObserver(IStatusCheckerObserver *observer)
{
    m_lstStatusObservers.append(observer);
}

void KActionService::removeStatusCheckerObserver(IStatusCheckerObserver *observer)
{
    m_lstStatusObservers.removeOne(observer);
}

void KActionService::addCompareModelObserver(ILoadCompareModelObserver *observer)
{
    m_lstCompareModelObservers.append(observer);
}

void KActionService::removeCompareModelObserver(ILoadCompareModelObserver *observer)
{
    m_lstCompareModelObservers.removeOne(observer);
    // A lookup already sent must not report to an observer that asked to be left.
    if (!m_lstCompareModelObservers.contains(observer))
        for (const QPointer<KLoadCompareModel> &lookup : qAsConst(m_lstModelLookups))
            if (lookup)
                lookup->removeModelObserver(observer);
}

void KActionService::forgetCompareModelObserver(ILoadCompareModelObserver *observer)
{
    m_lstCompareModelObservers.removeAll(observer);
    for (const QPointer<KLoadCompareModel> &lookup : qAsConst(m_lstModelLookups))
        if (lookup)
            lookup->removeModelObserver(observer);
}

void KActionService::addNetworkAvailableObserver(INetworkAvailableObserver *observer)
{
    m_lstNetworkObservers.append(observer);
}

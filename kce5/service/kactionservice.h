#pragma once
// The process-wide facade through which the main program starts the web actions that belong to
// no job. It owns the one network manager those actions share and the observer lists the windows
// register with. The service and its manager belong to the application's thread whichever thread
// asks first (one made before the application stays with the thread that asked), so that the
// replies come in an event loop that lasts. getInstance and the start operations but
// startKCEExamine may be called on any thread: called elsewhere, a start operation is carried out
// on the service's thread. Everything else is for the service's thread.
#include "service/kactionbase.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>

#include <functional>

class QNetworkAccessManager;
class KNetworkAvailableAction;
class KCompareDataSource;
class KLoadCompareModel;
namespace kwebreq {
struct ReplyFault;
}

class KDOKCE5FILE_EXPORT KActionService : public QObject {
    Q_OBJECT
public:
    static KActionService *getInstance();
    // The instance when it exists, else null; never makes one.
    static KActionService *existingInstance();
    // The instance lives until the process ends; this does nothing.
    static void freeInstance();

    void login(QString user, QString password);
    // Whether the user may open a file of the kind (0 pricing, 1 civil works, 2 rebar,
    // 3 comparison); the kind comes back with the answer.
    void statusCheck(int nType);
    void startNetworkDectect();
    // done (on the service's thread) hears why the merge data did not come, or an empty reason.
    void loadMergeData(std::function<void(const kwebreq::ReplyFault &fault)> done = {});
    // done runs once the service has answered, or failed to (g_mapProjCategory says which).
    void loadCategory(std::function<void()> done = {});
    void loadKeyword();
    void loadCity();
    void loadCompareModel();
    // Asks the service to examine a compared project; the answer is not used. The source is read
    // during the call, so this one runs only on the service's thread.
    void startKCEExamine(KCompareDataSource *source);

    void addLoginObserver(ILoginActionObserver *observer);
    void removeLoginObserver(ILoginActionObserver *observer);
    void addStatusCheckerObserver(IStatusCheckerObserver *observer);
    void removeStatusCheckerObserver(IStatusCheckerObserver *observer);
    void addCompareModelObserver(ILoadCompareModelObserver *observer);
    void removeCompareModelObserver(ILoadCompareModelObserver *observer);
    // For an observer that is destroyed: every registration here and in the lookups still waiting
    // for their reply.
    void forgetCompareModelObserver(ILoadCompareModelObserver *observer);
    void addNetworkAvailableObserver(INetworkAvailableObserver *observer);

    // Made on the service's thread at its first use there; null on another thread before that.
    QNetworkAccessManager *networkManager();
    KNetworkAvailableAction *networkProbe() const { return m_pProbe; }
    // Test hook: called with every action a start operation creates, just before its onStart.
    void setActionStartHook(std::function<void(KActionBase *)> hook) { m_startHook = std::move(hook); }

protected:
    explicit KActionService(QObject *parent = nullptr);
    ~KActionService() override;

private:
    void start(KActionBase *action);
    // Ends what the service does on the network while the application still lives: the actions
    // under way, the probe, then the manager (a post routine of the application; left to the
    // static destructors, the manager's HTTP thread would run while Qt's globals are destroyed).
    static void endNetwork();
    // True when called on another thread than the service's: the call is then queued to it.
    bool handedOver(std::function<void()> call);

    static KActionService *m_pInstance;
    static QMutex m_oMutex;

    QNetworkAccessManager *m_pManager = nullptr;
    QList<ILoginActionObserver *> m_lstLoginObservers;
    QList<IStatusCheckerObserver *> m_lstStatusObservers;
    QList<ILoadCompareModelObserver *> m_lstCompareModelObservers;
    // The comparison-model lookups whose reply has not been handled yet.
    QList<QPointer<KLoadCompareModel>> m_lstModelLookups;
    KNetworkAvailableAction *m_pProbe = nullptr;
    QList<INetworkAvailableObserver *> m_lstNetworkObservers;
    std::function<void(KActionBase *)> m_startHook;
};

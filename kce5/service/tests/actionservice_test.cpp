// The action service and its reachability probe.
#include "kservicetest.h"
#include "ktestsupport.h"

#include "service/kactionservice.h"
#include "service/knetworkavailableaction.h"
#include "service/kreferencedata.h"
#include "service/kservicesettings.h"

#include <QCoreApplication>
#include <QPair>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace actionservice_test {

namespace {

class NetworkObserver : public INetworkAvailableObserver {
public:
    void onNetworkStatus(bool available) override { told << available; }
    QList<bool> told;
};

// The service's start hook while it lives: a hook a failed assertion left set would reach the
// ended test's locals from the next test's actions.
class StartHook {
public:
    explicit StartHook(std::function<void(KActionBase *)> hook)
    {
        KActionService::getInstance()->setActionStartHook(std::move(hook));
    }
    ~StartHook() { KActionService::getInstance()->setActionStartHook(nullptr); }
    StartHook(const StartHook &) = delete;
    StartHook &operator=(const StartHook &) = delete;
};

} // namespace

TEST(ServiceActionService, OneInstanceFromTwoThreadsAndAfterFree)
{
    kst::app();
    std::atomic<KActionService *> other{nullptr};
    QThread *thread = QThread::create([&other] { other = KActionService::getInstance(); });
    thread->start();
    KActionService *mine = KActionService::getInstance();
    thread->wait();
    delete thread;
    EXPECT_EQ(mine, other.load());
    KActionService::freeInstance();
    EXPECT_EQ(KActionService::getInstance(), mine);
    EXPECT_NE(mine->networkManager(), nullptr);
}

// A worker thread that asks first, and has ended before the service is used, must not take the
// service and its network manager with it: their replies come in the application's event loop.
// A start operation called on another thread is carried out on the application's thread.
TEST(ServiceActionService, FirstAskedOnAnEndedThreadServesTheApplicationThread)
{
    // Only a new process has no instance yet.
    if (ktest::rerunAlone())
        return;
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    ASSERT_EQ(KActionService::existingInstance(), nullptr);
    QThread *const home = QCoreApplication::instance()->thread();

    KActionService *first = nullptr;
    QThread *asker = QThread::create([&first] { first = KActionService::getInstance(); });
    asker->start();
    asker->wait();
    delete asker;
    KActionService *actions = KActionService::getInstance();
    ASSERT_EQ(actions, first);
    EXPECT_EQ(actions->thread(), home);
    ASSERT_NE(actions->networkManager(), nullptr);
    EXPECT_EQ(actions->networkManager()->thread(), home);

    // (action's thread, status) of every action started.
    QList<QPair<QThread *, int>> finished;
    const StartHook hook([&finished](KActionBase *action) {
        QThread *where = action->thread();
        QObject::connect(action, &KActionBase::finished,
                         [&finished, where](int status) { finished << qMakePair(where, status); });
    });
    actions->loadCategory();
    ASSERT_TRUE(kst::waitFor([&] { return finished.size() == 1; }));
    QThread *caller = QThread::create([actions] { actions->loadCategory(); });
    caller->start();
    caller->wait();
    delete caller;
    ASSERT_TRUE(kst::waitFor([&] { return finished.size() == 2; }));
    // The category tree sets 1 on success.
    EXPECT_EQ(finished, (QList<QPair<QThread *, int>>{{home, 1}, {home, 1}}));
}

TEST(ServiceActionService, StartOperationsSetTheStatusTheyPromise)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    KActionService *actions = KActionService::getInstance();
    QList<int> statuses;
    int started = 0;
    const StartHook hook([&](KActionBase *action) {
        ++started;
        QObject::connect(action, &KActionBase::finished, [&statuses](int status) { statuses << status; });
    });
    // The category tree and the merge data set 1 on success; keywords never set a status.
    actions->loadCategory();
    ASSERT_TRUE(kst::waitFor([&] { return statuses.size() == 1; }));
    actions->loadKeyword();
    ASSERT_TRUE(kst::waitFor([&] { return statuses.size() == 2; }));
    service->scriptFault("api/ndb!init.do", KWsFault::Http500);
    actions->loadMergeData();
    ASSERT_TRUE(kst::waitFor([&] { return statuses.size() == 3; }));
    EXPECT_EQ(statuses, (QList<int>{1, 0, 2}));
    EXPECT_EQ(started, 3);
}

TEST(ServiceActionService, TheProbeIsStartedOnce)
{
    kst::app();
    KActionService *actions = KActionService::getInstance();
    actions->startNetworkDectect();
    KNetworkAvailableAction *probe = actions->networkProbe();
    ASSERT_NE(probe, nullptr);
    actions->startNetworkDectect();
    EXPECT_EQ(actions->networkProbe(), probe);
    // The first probe waits for the timer; nothing connects at once.
    EXPECT_FALSE(probe->isProbing());
    const QList<QTimer *> timers = probe->findChildren<QTimer *>();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_TRUE(timers.front()->isActive());
    EXPECT_EQ(timers.front()->interval(), 30000);
}

TEST(ServiceNetworkProbe, ObserversHearOnlyOfChanges)
{
    kst::app();
    QTcpServer host;
    ASSERT_TRUE(host.listen(QHostAddress::LocalHost, 0));
    kce5settings::setWebHost(QStringLiteral("127.0.0.1"), host.serverPort());

    NetworkObserver first, second;
    QList<INetworkAvailableObserver *> observers{&first, &second};
    KNetworkAvailableAction probe(nullptr, nullptr);
    probe.setObserverList(&observers);
    QSignalSpy finished(&probe, &KActionBase::finished);
    probe.onStart();
    EXPECT_EQ(finished.count(), 1);

    auto probeOnce = [&probe] {
        probe.probeNow();
        return kst::waitFor([&probe] { return !probe.isProbing(); }, ktest::kEventWaitMs);
    };
    ASSERT_TRUE(probeOnce());
    ASSERT_TRUE(probeOnce());
    EXPECT_EQ(first.told, QList<bool>{true});
    EXPECT_EQ(second.told, QList<bool>{true});

    const quint16 port = host.serverPort();
    host.close();
    kce5settings::setWebHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(probeOnce());
    ASSERT_TRUE(probeOnce());
    EXPECT_EQ(first.told, (QList<bool>{true, false}));
    EXPECT_TRUE(probe.lastReportedState() == false && probe.currentState() == false);

    // Without a list only the states change.
    QTcpServer again;
    ASSERT_TRUE(again.listen(QHostAddress::LocalHost, 0));
    kce5settings::setWebHost(QStringLiteral("127.0.0.1"), again.serverPort());
    probe.setObserverList(nullptr);
    ASSERT_TRUE(probeOnce());
    EXPECT_TRUE(probe.currentState());
    EXPECT_TRUE(probe.lastReportedState());
    EXPECT_EQ(first.told.size(), 2);
}

} // namespace actionservice_test

#pragma once
// What the task tests share: the application object, a report window per test, the exports of
// the static core, and a test thread that runs a script of progress calls.
#include "kmxreportreceiver.h"
#include "ktestsupport.h"
#include "tasks/kmxexports.h"
#include "tasks/kmxtaskinfo.h"
#include "tasks/kmxtasks.h"
#include "tasks/kmxwork.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace kmxtest {

// The application object and a run-time folder of the test process; InitializeData.
void setUp();
// Waits for every task thread and calls UnInitilizeData; restores the pipeline and time-out.
void tearDown();

QString fixture(const char *name);
// A fresh window of a title unique to the process.
std::unique_ptr<KMXReportReceiver> receiver();

bool check(KMXReportReceiver &window, const char *projectId, const char *kind, const QString &path);
bool start(const QByteArray &json);
// Runs the events of the window until no task thread is left.
bool waitIdle(int timeoutMs = ktest::kEventWaitMs);

// A thread of the project (its state registered by the test) that runs the given script.
class TScriptWork : public TKMXWork {
public:
    TScriptWork(const QByteArray &projectId, std::function<void(TKMXWork &)> script);
    static void Launch(const QByteArray &projectId, std::function<void(TKMXWork &)> script);

protected:
    void Run() override;

private:
    std::function<void(TKMXWork &)> m_script;
};

} // namespace kmxtest

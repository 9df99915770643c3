#pragma once
// Task threads: a project check or an extraction on a thread of its own, with its progress and
// its final report sent to the caller's window as copy-data messages.
#include "tasks/kmxtaskinfo.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <QWaitCondition>
#include <vector>

// What the pipelines call on the thread that runs them.
class IWorkInterface {
public:
    virtual void ReportProgress(const QByteArray &phase, const QByteArray &step, int percent) = 0;
    virtual void GetParams(QJsonObject &params) = 0;
    // Holds the calling thread while the task is paused; called where it holds no lock.
    virtual void WaitWhilePaused() = 0;

protected:
    ~IWorkInterface() = default;
};

struct StepRecord {
    const char *Code;
    const char *Caption;
    const char *Phase;
    int Weight;
};

// The step table of a task kind; empty for a kind other than "KVQ" and "KRB".
std::vector<StepRecord> StepTableOf(const QByteArray &kind);

namespace kmxreports {
// The text of a report: compact JSON with "projid" set, in GBK, with its terminating zero.
QByteArray ReportText(const QByteArray &projectId, QJsonObject body);
// Sends one report and waits for the window to handle it; a window that does not answer within
// the time-out loses the report. Nothing is sent to window 0 or after UnInitilizeData.
void Send(kwin::HWND window, int code, const QByteArray &projectId, const QJsonObject &body);
int SendTimeout();
void SetSendTimeout(int milliseconds);
} // namespace kmxreports

class TKMXWork : private IWorkInterface {
public:
    explicit TKMXWork(const QByteArray &projectId);
    virtual ~TKMXWork();
    TKMXWork(const TKMXWork &) = delete;
    TKMXWork &operator=(const TKMXWork &) = delete;

    // Lets the thread run; it frees itself when its run ends. The caller has put it in the
    // thread list already.
    void Start();

    void Pause();
    void Resume();
    bool Paused() const;

    const QByteArray &ProjectId() const { return m_projectId; }
    const TTaskInfoPtr &Task() const { return m_task; }
    IWorkInterface *Work() { return this; }
    int LastPercent() const { return m_lastPercent; }

    void ReportProgress(const QByteArray &phase, const QByteArray &step, int percent) override;
    void SendReport(int code, const QJsonObject *result);

protected:
    virtual QJsonObject Params() const { return QJsonObject(); }
    // Looks the task state up and takes the step table of its kind; called by the subclass at
    // the end of its construction, before the thread runs.
    virtual void Init();
    virtual void Run() = 0;
    // Hands the task state back at the end of the run.
    void Finish(bool removeTask);

private:
    void GetParams(QJsonObject &params) override { params = Params(); }
    void WaitWhilePaused() override;
    void Execute();

    int m_lastPercent = -1;
    QByteArray m_projectId;
    TTaskInfoPtr m_task;
    std::vector<StepRecord> m_steps;
    bool m_finished = false;

    mutable QMutex m_pauseLock;
    QWaitCondition m_resumed;
    bool m_paused = false;
};

class TKMXProjectCheck : public TKMXWork {
public:
    explicit TKMXProjectCheck(const QByteArray &projectId);

protected:
    void Run() override;
};

class TKMXStartExtractor : public TKMXWork {
public:
    explicit TKMXStartExtractor(const QJsonObject &params);

    const QByteArray &CategoryCode() const { return m_categoryCode; }
    const QByteArray &TenantId() const { return m_tenantId; }

protected:
    QJsonObject Params() const override { return m_params; }
    void Init() override;
    void Run() override;

private:
    QByteArray m_categoryCode;
    QByteArray m_tenantId;
    QJsonObject m_params;
};

// The text of a JSON member as the library reads it: a string as GBK, a number in its shortest
// form, anything else empty.
QByteArray JsonText(const QJsonValue &value);

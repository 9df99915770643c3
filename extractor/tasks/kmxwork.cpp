/*
 * Carries a project check or an extraction on a thread of its own and turns its course into
 * copy-data reports for the client window. A work takes the shared task state and its step table
 * at the end of construction, and Start then leads through Execute into the subclass's Run.
 * Progress passes the pause gate and the weights of the step table before it is sent. Run ends by
 * copying result and code out of the task state, giving the state back with Finish, and sending
 * the final report. Execute then deletes the work, so nobody may use the pointer afterwards.
 */
#include "tasks/kmxwork.h"

#include "tasks/kmxtasks.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"
#include "vasto/vastohashutils.h"

#include <QJsonDocument>
#include <QMutexLocker>
#include <atomic>
#include <cmath>
#include <thread>

namespace {

// The weights of a phase add up to 100: 80 + 20 in phase 0 and 15 + 25 + 25 + 25 + 5 + 5 in phase
// 1. Row order counts too, since ReportProgress takes the weights above a step as already done.
const StepRecord kCivilSteps[] = {
    {"aa", "提取项目信息", "0", 80},
    {"ab", "工程信息确认", "0", 20},
    {"ba", "分析数据", "1", 15},
    {"bb", "计算装修及防水保温指标", "1", 25},
    {"bc", "计算混凝土模板指标", "1", 25},
    {"bd", "计算楼层构件指标", "1", 25},
    {"bf", "上传计算结果", "1", 5},
    {"bg", "指标审核", "1", 5},
};

// Phase 1 again adds up to 100, here as 6 x 15 + 7 + 3.
const StepRecord kRebarSteps[] = {
    {"aa", "提取项目信息", "0", 80},
    {"ab", "工程信息确认", "0", 20},
    {"ba", "提取工程属性", "1", 15},
    {"bb", "计算钢筋汇总指标", "1", 15},
    {"bc", "计算楼层详细指标", "1", 15},
    {"bd", "计算钢筋种类及标号指标", "1", 15},
    {"be", "计算钢筋直径与级别指标", "1", 15},
    {"bf", "计算人钢筋接头指标", "1", 15},
    {"bh", "上传计算结果", "1", 7},
    {"bi", "云指标匹配", "1", 3},
};

std::atomic<int> g_sendTimeout{30000};

// Text that is no number gives 99 instead of 0, which would pass for the first phase.
int phaseNumber(const QByteArray &phase)
{
    bool ok = false;
    const int n = phase.trimmed().toInt(&ok);
    return ok ? n : 99;
}

} // namespace

std::vector<StepRecord> StepTableOf(const QByteArray &kind)
{
    if (vastohash::SameText(kind, "KVQ"))
        return std::vector<StepRecord>(std::begin(kCivilSteps), std::end(kCivilSteps));
    if (vastohash::SameText(kind, "KRB"))
        return std::vector<StepRecord>(std::begin(kRebarSteps), std::end(kRebarSteps));
    return {};
}

// Ids may arrive as JSON strings or numbers: 1234.5 becomes "1234.5", while a missing member, null
// or a boolean gives empty text.
QByteArray JsonText(const QJsonValue &value)
{
    if (value.isString())
        return kgbk::encode(value.toString());
    if (value.isDouble())
        return QByteArray::number(value.toDouble(), 'g', 15); // no figure rounded: a value's 15 digits, as typed
    return QByteArray();
}

// ---- reports ----

namespace kmxreports {

// The body comes by value, so setting "projid" leaves the caller's object alone; a "projid"
// already in it is replaced. The zero is appended explicitly so that it counts in the size of the
// text.
QByteArray ReportText(const QByteArray &projectId, QJsonObject body)
{
    body.insert(QStringLiteral("projid"), kgbk::decode(projectId));
    const QByteArray utf8 = QJsonDocument(body).toJson(QJsonDocument::Compact);
    QByteArray text = kgbk::encode(QString::fromUtf8(utf8));
    text.append('\0');
    return text;
}

void Send(kwin::HWND window, int code, const QByteArray &projectId, const QJsonObject &body)
{
    if (window == 0 || kmxtasks::IsShutdown())
        return;
    // The result tells only whether the window took it; a lost report changes nothing here.
    kwin::sendCopyData(window, quintptr(code), 0, ReportText(projectId, body), g_sendTimeout.load());
}

int SendTimeout() { return g_sendTimeout.load(); }

// Zero or a negative value brings back the default of 30000 ms.
void SetSendTimeout(int milliseconds) { g_sendTimeout.store(milliseconds > 0 ? milliseconds : 30000); }

} // namespace kmxreports

// ---- TKMXWork ----

TKMXWork::TKMXWork(const QByteArray &projectId) : m_projectId(projectId) {}

// A work that ends without Finish, for instance because it was not started, still gives its state
// back here, without asking for its removal.
TKMXWork::~TKMXWork()
{
    if (!m_finished && m_task)
        kmxtasks::Release(m_task, false);
    kmxtasks::RemoveThread(this);
}

void TKMXWork::Init()
{
    m_task = kmxtasks::Acquire(m_projectId);
    if (m_task)
        m_steps = StepTableOf(m_task->Kind());
}

// The flag keeps a second call and the destructor from releasing twice. m_task stays set, because
// SendReport still needs its window.
void TKMXWork::Finish(bool removeTask)
{
    if (m_finished || !m_task)
        return;
    m_finished = true;
    kmxtasks::Release(m_task, removeTask);
}

void TKMXWork::Start()
{
    kmxtasks::StartThread(m_projectId, this, [this] { Execute(); });
}

void TKMXWork::Execute()
{
    try {
        if (m_task)
            Run();
    } catch (...) {
        // Run reports its own errors; nothing may leave the thread.
    }
    // No member may be touched from here on. The destructor takes the work off the thread list
    // before ThreadEnded is called.
    delete this;
    kmxtasks::ThreadEnded();
}

// Sets the flag and returns; the running thread stops when it next reaches WaitWhilePaused, as it
// does on a progress report.
void TKMXWork::Pause()
{
    QMutexLocker lock(&m_pauseLock);
    m_paused = true;
}

void TKMXWork::Resume()
{
    QMutexLocker lock(&m_pauseLock);
    m_paused = false;
    m_resumed.wakeAll();
}

bool TKMXWork::Paused() const
{
    QMutexLocker lock(&m_pauseLock);
    return m_paused;
}

void TKMXWork::WaitWhilePaused()
{
    QMutexLocker lock(&m_pauseLock);
    // A loop, because a wait may wake spuriously or a new Pause may come in before the thread has
    // the lock again.
    while (m_paused)
        m_resumed.wait(&m_pauseLock);
}

void TKMXWork::ReportProgress(const QByteArray &phase, const QByteArray &step, int percent)
{
    // Waiting comes before the stop test, so a task cancelled during its pause sends no progress
    // on waking.
    WaitWhilePaused();
    if (!m_task || m_task->Stopped() || m_steps.empty())
        return;
    int before = 0;
    const StepRecord *found = nullptr;
    for (const StepRecord &s : m_steps) {
        if (!vastohash::SameText(s.Phase, phase))
            continue;
        if (vastohash::SameText(s.Code, step)) {
            found = &s;
            break;
        }
        // Sums the earlier steps of the same phase. Civil step "bb" at 50 percent has 15 before it
        // and 12.5 of its own, rounded to 12, so 27 is sent.
        before += s.Weight;
    }
    if (!found)
        return;
    // The default rounding mode rounds halves to the even neighbour.
    const int value = int(std::nearbyint(double(found->Weight) * percent / 100.0)) + before; // no figure rounded: a step
    // Drops a repeated value but lets a lower one through; the initial -1 lets the first 0 out.
    if (value == m_lastPercent)
        return;
    m_lastPercent = value;
    QJsonObject body;
    body.insert(QStringLiteral("step"), phaseNumber(phase));
    body.insert(QStringLiteral("percent"), value);
    SendReport(TaskMsgProgress, &body);
}

void TKMXWork::SendReport(int code, const QJsonObject *result)
{
    kmxreports::Send(m_task ? m_task->Window() : 0, code, m_projectId, result ? *result : QJsonObject());
}

// ---- the project check ----

TKMXProjectCheck::TKMXProjectCheck(const QByteArray &projectId) : TKMXWork(projectId) { Init(); }

void TKMXProjectCheck::Run()
{
    TTaskInfo &task = *Task();
    ReportProgress("0", "aa", 0);
    int error = 0;
    try {
        TCheckTask check(ProjectId(), Task(), Work());
        check.Run();
        error = check.ErrorId();
    } catch (...) {
        task.SetResult(QJsonObject{{QStringLiteral("errorid"), 99}});
        task.SetReportCode(TaskMsgError);
        error = 0;
    }
    // The error id is merged into the result, so an "errormsg" the check put there survives.
    if (error != 0) {
        QJsonObject result = task.Result();
        result.insert(QStringLiteral("errorid"), error);
        task.SetResult(result);
        task.SetReportCode(TaskMsgError);
    }
    ReportProgress("0", "ab", 20);
    ReportProgress("0", "ab", 100); // sends nothing once cancelled
    // A state kept for the extraction is handed over before its report goes out: a client that
    // cancels on that report gets its answer from the cancel.
    const bool cancelled =
        task.ReportCode() == TaskMsgCheckData ? !kmxtasks::HandOver(this, task) : task.Stopped();
    if (cancelled) {
        task.SetResult(QJsonObject{{QStringLiteral("projid"), kgbk::decode(ProjectId())}});
        task.SetReportCode(TaskMsgCancelled);
    }
    // Copied before Finish: once the state is released, an extraction may acquire it, and its Init
    // clears the result and resets the code.
    const QJsonObject result = task.Result();
    const int code = task.ReportCode();
    // Released before the report: once the window has a final report, the library has forgotten
    // the task, so a cancel or pause that follows it finds nothing.
    Finish(code != TaskMsgCheckData);
    SendReport(code, &result);
}

// ---- the extraction ----

namespace {
QByteArray projectIdOf(const QJsonObject &params) { return JsonText(params.value(QStringLiteral("projid"))); }
} // namespace

TKMXStartExtractor::TKMXStartExtractor(const QJsonObject &params)
    : TKMXWork(projectIdOf(params)),
      m_categoryCode(JsonText(params.value(QStringLiteral("categorycode")))),
      m_tenantId(JsonText(params.value(QStringLiteral("tenantid")))), m_params(params)
{
    // Inside the constructor this call reaches this class's own Init. It has to come first, as
    // Task() is null until the state has been acquired.
    Init();
    if (const TTaskInfoPtr &task = Task()) {
        task->SetAutoSave(params.value(QStringLiteral("autosave")).toBool(false));
        task->SetVersion(JsonText(params.value(QStringLiteral("version"))));
    }
}

// Wipes what the check left in the state and presets the code for a run that ends without setting
// one.
void TKMXStartExtractor::Init()
{
    TKMXWork::Init();
    if (const TTaskInfoPtr &task = Task()) {
        task->ClearResult();
        task->SetReportCode(TaskMsgFinished);
    }
}

void TKMXStartExtractor::Run()
{
    TTaskInfo &task = *Task();
    try {
        TExtractTask extract(ProjectId(), Task(), Work(), m_categoryCode, m_tenantId);
        extract.Run();
    } catch (const EVastoError &e) {
        // The library's own words travel with the error id, so the window can say what went
        // wrong; a window that reads only the id is unaffected.
        qWarning("extraction of %s ended with an error: %s", ProjectId().constData(), e.what());
        task.SetResult(QJsonObject{{QStringLiteral("errorid"), 99}, {QStringLiteral("errormsg"), e.Message()}});
        task.SetReportCode(TaskMsgError);
    } catch (const std::exception &e) {
        qWarning("extraction of %s ended with an error: %s", ProjectId().constData(), e.what());
        task.SetResult(QJsonObject{{QStringLiteral("errorid"), 99}});
        task.SetReportCode(TaskMsgError);
    } catch (...) {
        task.SetResult(QJsonObject{{QStringLiteral("errorid"), 99}});
        task.SetReportCode(TaskMsgError);
    }
    // A user's cancel outranks an error caught above, while a task stopped for another reason
    // keeps the result it has.
    if (task.Stopped() && task.CancelledByUser()) {
        task.SetResult(QJsonObject());
        task.SetReportCode(TaskMsgCancelled);
    } else if (!task.HasResult()) {
        task.SetResult(QJsonObject());
        task.SetReportCode(TaskMsgFinished);
    }
    const QJsonObject result = task.Result();
    const int code = task.ReportCode();
    Finish(true);
    SendReport(code, &result);
}

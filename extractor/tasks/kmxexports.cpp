/*
 * Turns the library's C-style calls into work on the task registry and its threads. A check
 * registers its package under the project id and starts a thread; an extraction starts one from a
 * JSON text. Pausing, resuming, cancelling and waiting then find threads by that id.
 * InitializeData has to come before a check, since the registry refuses to create tasks without
 * it, and the refusal comes back as false.
 */
#include "tasks/kmxexports.h"

#include "storage/kmxdatastorage.h"
#include "tasks/kmxtaskinfo.h"
#include "tasks/kmxwork.h"
#include "text/kgbkcodec.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <memory>

namespace {

// A null pointer counts as an empty text, so the calls below need no null tests.
QByteArray text(const char *s) { return s ? QByteArray(s) : QByteArray(); }

// The thread is listed as it starts, so its removal of its own entry always finds it.
template <class T>
void startThread(std::unique_ptr<T> thread)
{
    // A thread that cannot start (or is refused after the shutdown) goes with its object.
    thread->Start();
    // If Start throws, the pointer still owns the object and deletes it; after a start, ownership
    // is given up here.
    thread.release();
}

} // namespace

namespace kmxexports {

void InitializeData() { kmxtasks::Initialize(); }

void UnInitilizeData() { kmxtasks::Shutdown(); }

bool ProjectCheck(const char *windowTitle, const char *serverUrl, const char *projectId, const char *kind,
                  const char *packagePath)
{
    try {
        TKMXDataStorage::Instance()->SetServerUrl(text(serverUrl));
        const QByteArray id = text(projectId);
        // A further call with the same id and kind adds its package to the existing task; under
        // another kind the existing task comes back without the new path.
        TTaskInfoPtr task = kmxtasks::FindOrCreate(id, text(kind), kgbk::decode(text(packagePath)));
        task->SetWindow(kwin::findWindow(kgbk::decode(text(windowTitle))));
        startThread(std::make_unique<TKMXProjectCheck>(id));
        return true;
    } catch (...) {
        return false;
    }
}

bool ParseStartJson(const QByteArray &text, QJsonObject &object)
{
    QJsonParseError error;
    // The parser takes UTF-8, so the GBK text is converted first. A valid array is refused too,
    // and the caller's object is written only on success.
    const QJsonDocument doc = QJsonDocument::fromJson(kgbk::decode(text).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    object = doc.object();
    return true;
}

bool StartExtractor(const char *json)
{
    try {
        QJsonObject params;
        if (!ParseStartJson(text(json), params))
            return false;
        startThread(std::make_unique<TKMXStartExtractor>(params));
        return true;
    } catch (...) {
        return false;
    }
}

bool PauseWork(const char *projectId)
{
    try {
        // The action runs under the registry's lock, so the thread cannot leave the list
        // meanwhile. Finding no thread still answers true.
        kmxtasks::WithFirstThread(text(projectId), [](TKMXWork *t) { t->Pause(); });
        return true;
    } catch (...) {
        return false;
    }
}

bool ResumeWork(const char *projectId)
{
    try {
        kmxtasks::WithFirstThread(text(projectId), [](TKMXWork *t) { t->Resume(); });
        return true;
    } catch (...) {
        return false;
    }
}

bool CancelTask(const char *projectId)
{
    try {
        if (kmxtasks::IsShutdown())
            return true;
        const QByteArray id = text(projectId);
        // A paused thread is let go on, so that it can come to the stop set next.
        ResumeWork(projectId);
        TTaskInfoPtr task = kmxtasks::Find(id);
        // True means a listed thread has not yet handed its state over, and nothing is sent here.
        // Otherwise this call itself reports the cancel and removes the task; with no task either,
        // the answer is false.
        if (!kmxtasks::CancelState(id, task.get())) {
            if (!task)
                return false;
            kmxreports::Send(task->Window(), TaskMsgCancelled, id, QJsonObject());
            kmxtasks::Remove(id);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool WaitTask(const char *projectId, int timeoutMs)
{
    try {
        // A negative time would mean waiting for ever to QDeadlineTimer, so it becomes 0, which
        // only asks.
        return kmxtasks::WaitForProjectThreads(text(projectId), timeoutMs < 0 ? 0 : timeoutMs);
    } catch (...) {
        return false;
    }
}

} // namespace kmxexports

/*
 * Loads the extraction library with its calculator library and turns the slots of a job into calls
 * of exports looked up by name. A job first sends ProjectCheck with its title, server, id, kind
 * and path; StartExtractor follows with a JSON text, sent by a start slot or, after a restart, by
 * startAfterCheck. Texts pass through kgbk::encode before they cross into the library. A missing
 * export is reported to the flow window for the check and the start, and only logged for pause,
 * resume and cancel. slot_endTask closes the sequence by cancelling, waiting and ending the
 * thread.
 */
#include "kextractorbridge.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "lib/klibraryloader.h"
#include "noticeboard/noticeboard.h"
#include "text/kgbkcodec.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QThread>

#include <utility>

QHash<QString, KOpenExtractorFile *> g_hashExtractorFile;

namespace kflows {
QString rebarFlowTitle() { return QStringLiteral("造价罗盘-钢筋算量指标计算"); }
QString civilFlowTitle() { return QStringLiteral("造价罗盘-土建算量指标计算"); }
} // namespace kflows

namespace {
using CheckFn = bool (*)(const char *, const char *, const char *, const char *, const char *);
using TextFn = bool (*)(const char *);
using WaitFn = bool (*)(const char *, int);
} // namespace

loadExtractorDll::loadExtractorDll(QObject *parent) : QObject(parent) {}

bool loadExtractorDll::load(const QString &extractorFileName)
{
    // The first extraction library loaded is kept whatever name a later call brings; after a
    // failure the field is still null, so the next call tries again.
    if (m_extractor)
        return true;
    writeLog(QStringLiteral("start..."));
    QString error;
    // The calculator goes first because the extraction library needs it. Its failure is only
    // logged and the extraction library is tried all the same, so the return value speaks for that
    // one alone.
    if (!m_calculator)
        m_calculator = klib::loadLibrary(g_strAppPath, QStringLiteral("/Calculator/Numa.dll"), &error).release();
    if (!m_calculator)
        writeLog(error);
    m_extractor = klib::loadLibrary(g_strAppPath, extractorFileName, &error).release();
    if (m_extractor) {
        writeLog(QStringLiteral("load end....."));
    } else {
        writeLog(QStringLiteral("LoadLibraryA-Error"));
        writeLog(error);
    }
    return m_extractor != nullptr;
}

QLibrary *loadExtractorDll::extractorHandle()
{
    load(g_strExtractorDllName);
    return m_extractor;
}

KOpenExtractorFile::KOpenExtractorFile(QLibrary *library, const QString &filePath, const QString &uuid,
                                       const QString &kind, QObject *parent)
    : QObject(parent), m_library(library), m_strFilePath(filePath), m_strUUID(uuid), m_strKind(kind),
      m_accessToken(kglobal::jobAccount().accessToken)
{
}

QString KOpenExtractorFile::reportWindowTitle()
{
    // Without a hand-over record the caller is an empty string, which matches neither kind and
    // falls through to the configured window name.
    const QString caller = g_pFromOtherAppArg ? g_pFromOtherAppArg->m_strAppType : QString();
    if (caller == QLatin1String("KRB"))
        return kflows::rebarFlowTitle();
    if (caller == QLatin1String("KVQ"))
        return kflows::civilFlowTitle();
    return g_strReceiveMsgWindowName;
}

void *KOpenExtractorFile::resolve(const char *name) const
{
    if (!m_library) {
        writeLog(QStringLiteral("extraction library not loaded: %1 not called").arg(QLatin1String(name)));
        return nullptr;
    }
    void *fn = reinterpret_cast<void *>(m_library->resolve(name));
    if (!fn)
        writeLog(QStringLiteral("extraction library has no export %1").arg(QLatin1String(name)));
    return fn;
}

void KOpenExtractorFile::reportUnreachable(const char *exportName) const
{
    writeLog(QStringLiteral("job %1: %2 unreachable, error %3")
                 .arg(m_strUUID, QLatin1String(exportName))
                 .arg(kflows::kExtractorUnreachable));
    // This runs on the job's thread, so a receiver on the main thread gets the signal through its
    // own event loop under the default connection type.
    if (g_pNoticeBoard)
        Q_EMIT g_pNoticeBoard->sig_popExtractorError(m_strUUID, kflows::kExtractorUnreachable);
}

void KOpenExtractorFile::projectCheck()
{
    // The id is what the library and the error report name the job by, so a job without one is
    // dropped before anything is resolved.
    if (m_strUUID.isEmpty())
        return;
    auto check = reinterpret_cast<CheckFn>(resolve("ProjectCheck"));
    if (!check) {
        reportUnreachable("ProjectCheck");
        return;
    }
    // The arrays are named because constData() points into them and they must live until the call
    // returns. The five arguments share one type, so a swapped order would still compile.
    const QByteArray title = kgbk::encode(reportWindowTitle());
    const QByteArray server = kgbk::encode(g_strServerUrl);
    const QByteArray id = kgbk::encode(m_strUUID);
    const QByteArray kind = kgbk::encode(m_strKind);
    const QByteArray path = kgbk::encode(m_strFilePath);
    check(title.constData(), server.constData(), id.constData(), kind.constData(), path.constData());
}

void KOpenExtractorFile::slot_openKVQFile() { projectCheck(); }
void KOpenExtractorFile::slot_openKRBFile() { projectCheck(); }

void KOpenExtractorFile::startExtractor(const QString &uuid, const QString &json)
{
    if (uuid.isEmpty())
        return;
    auto start = reinterpret_cast<TextFn>(resolve("StartExtractor"));
    if (!start) {
        reportUnreachable("StartExtractor");
        return;
    }
    // The job's token goes in the start text only here, past every log of that text: the library's
    // uploads go with the credential of the account they name.
    QJsonObject task = QJsonDocument::fromJson(json.toUtf8()).object();
    // Text that is not a JSON object parses to an empty one and goes out as it came. Otherwise an
    // accesstoken already in it is replaced: {"a":1} leaves as {"a":1,"accesstoken":...}.
    QString text = json;
    if (!task.isEmpty() && !m_accessToken.isEmpty()) {
        task.insert(QStringLiteral("accesstoken"), m_accessToken);
        text = QString::fromUtf8(QJsonDocument(task).toJson(QJsonDocument::Compact));
    }
    const QByteArray encoded = kgbk::encode(text);
    start(encoded.constData());
}

void KOpenExtractorFile::slot_restartExtractor(const QString &token, const QString &json)
{
    // Both values are stored before the check is sent, because startAfterCheck reads them once the
    // check has reported.
    m_accessToken = token;
    m_strRestartJson = json;
    projectCheck();
}

bool KOpenExtractorFile::startAfterCheck()
{
    if (m_strRestartJson.isEmpty())
        return false;
    // The exchange empties the field as it hands the text over, so a second report finds nothing
    // waiting and one restart gives one start.
    startExtractor(m_strUUID, std::exchange(m_strRestartJson, QString()));
    return true;
}

void KOpenExtractorFile::slot_StartExtractKVQFile(const QString &uuid, const QString &json) { startExtractor(uuid, json); }
void KOpenExtractorFile::slot_StartExtractKRBFile(const QString &uuid, const QString &json) { startExtractor(uuid, json); }

void KOpenExtractorFile::slot_pauseExtractorThread(const QString strUUID)
{
    if (strUUID.isEmpty())
        return;
    if (auto pause = reinterpret_cast<TextFn>(resolve("PauseWork")))
        pause(kgbk::encode(strUUID).constData());
}

void KOpenExtractorFile::slot_resumeExtractorThread(const QString strUUID)
{
    if (strUUID.isEmpty())
        return;
    if (auto resume = reinterpret_cast<TextFn>(resolve("ResumeWork")))
        resume(kgbk::encode(strUUID).constData());
}

void KOpenExtractorFile::slot_cancelExtractorThread(const QString strUUID)
{
    if (strUUID.isEmpty())
        return;
    if (auto cancel = reinterpret_cast<TextFn>(resolve("CancelTask")))
        cancel(kgbk::encode(strUUID).constData());
    // The library answers 5216 only while it still knows the task; a job whose task has ended
    // (or a library that is missing) must still get its thread ended.
    Q_EMIT sig_cancelExtractorThreadMsg(strUUID);
}

void KOpenExtractorFile::slot_endTask()
{
    const QByteArray id = kgbk::encode(m_strUUID);
    if (!m_strUUID.isEmpty() && m_library) {
        // The cancel precedes the wait; without it the wait would last until the task ended by
        // itself or the limit ran out.
        if (auto cancel = reinterpret_cast<TextFn>(resolve("CancelTask")))
            cancel(id.constData());
        // The library's threads report to the main window while this one waits: it is not held.
        if (auto wait = reinterpret_cast<WaitFn>(resolve("WaitTask"))) {
            // A false answer is logged as the limit of 60000 ms, one minute, having passed. The
            // thread ends in either case.
            if (!wait(id.constData(), kflows::kExtractorEndWaitMs))
                writeLog(QStringLiteral("job %1: the extraction task still runs %2 ms after its cancel")
                             .arg(m_strUUID)
                             .arg(kflows::kExtractorEndWaitMs));
        }
    }
    // The slot has to run on the job's own thread, as a queued call does; called directly from
    // another thread it would end that thread's loop instead.
    QThread::currentThread()->quit();
}

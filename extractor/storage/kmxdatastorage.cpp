/*
 * Gives the library one shared storage object that loads models through the engine library and
 * talks to the web service. Both public model loaders end in LoadModel; both request methods build
 * an address from the server URL and block in the HTTP client until it returns. The field mutex is
 * held just long enough to read or write a value, so no load or request runs under it.
 * SetServerUrl has to come before the first request, as an address without a scheme is refused.
 */
#include "storage/kmxdatastorage.h"

#include "ktbengineinterfaces.h"
#include "ktbengineutils.h"
#include "ktbmodelinterfaces.h"
#include "kxpengineinterfaces.h"
#include "storage/kmxmemorystream.h"
#include "lib/klibraryname.h"
#include "text/kgbkcodec.h"
#include "vasto/vastofileutils.h"
#include "utils/vastojsontext.h"
#include "zip/vastozipfile.h"

#include <QBuffer>
#include <QSettings>
#include <QTextCodec>

namespace {

// Guards the pointer, not the use of the object: Instance hands out a bare pointer, so
// FreeInstance belongs after the last caller is done with it.
QMutex g_instanceLock;
TKMXDataStorage *g_instance = nullptr;

// Strict UTF-8: a reply that is not valid UTF-8 counts as a failed decoding.
bool decodeUtf8(const QByteArray &bytes, QString &text)
{
    QTextCodec *codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    // remainingChars catches a reply cut inside a character: one ending in the first two bytes of
    // a three-byte sequence has no invalid character but leaves bytes over.
    return state.invalidChars == 0 && state.remainingChars == 0;
}

} // namespace

TKMXDataStorage *TKMXDataStorage::Instance()
{
    QMutexLocker locker(&g_instanceLock);
    if (!g_instance)
        g_instance = new TKMXDataStorage;
    return g_instance;
}

void TKMXDataStorage::FreeInstance()
{
    QMutexLocker locker(&g_instanceLock);
    // Needs the path held by the instance, so it comes before the delete. A second call finds null
    // and does nothing; a later Instance starts again from the default settings.
    if (g_instance && g_instance->EngineUsed()) {
        // The library may already be gone when the loader was unloaded as a whole.
        try {
            UnloadEngine(g_instance->EngineLibraryPath());
        } catch (const std::exception &) {
        }
    }
    delete g_instance;
    g_instance = nullptr;
}

TKMXDataStorage::TKMXDataStorage()
{
    // Comes first, because the ini path below is built from m_moduleFolder. The leading :: picks
    // the free function; the member of that name would return the still empty field.
    SetModuleFolder(::ModuleFolder());
    const QSettings settings(m_moduleFolder + QStringLiteral("MetricExtractor.ini"), QSettings::IniFormat);
    bool ok = false;
    const int timeout = settings.value(QStringLiteral("Network/RequestTimeoutMs")).toInt(&ok);
    if (ok && timeout > 0)
        m_requestTimeout = timeout;
}

TKMXDataStorage::~TKMXDataStorage() = default;

QString TKMXDataStorage::ModuleFolder() const
{
    QMutexLocker locker(&m_lock);
    return m_moduleFolder;
}

QString TKMXDataStorage::EngineLibraryPath() const
{
    QMutexLocker locker(&m_lock);
    return m_engineLibraryPath;
}

// Adds a missing slash, since names are simply appended to the folder; an empty folder stays empty
// and gives relative paths. Call it before a model is loaded, as FreeInstance unloads by the path
// set at that time.
void TKMXDataStorage::SetModuleFolder(const QString &folder)
{
    QString base = folder;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QMutexLocker locker(&m_lock);
    m_moduleFolder = base;
    m_engineLibraryPath = klib::platformLibraryName(base + QStringLiteral("KTBEngine.dll"));
}

void TKMXDataStorage::SetServerUrl(const QByteArray &url)
{
    QMutexLocker locker(&m_lock);
    m_serverUrl = url;
}

QByteArray TKMXDataStorage::ServerUrl() const
{
    QMutexLocker locker(&m_lock);
    return m_serverUrl;
}

bool TKMXDataStorage::EngineUsed() const
{
    QMutexLocker locker(&m_lock);
    return m_engineUsed;
}

int TKMXDataStorage::RequestTimeout() const
{
    QMutexLocker locker(&m_lock);
    return m_requestTimeout;
}

void TKMXDataStorage::SetRequestTimeout(int milliseconds)
{
    QMutexLocker locker(&m_lock);
    m_requestTimeout = milliseconds > 0 ? milliseconds : 60000;
}

// Null bytes means load from path. Exceptions inside the try block give null, while those of
// GetEngine and createModel pass to the caller.
IKTBModel *TKMXDataStorage::LoadModel(const QString &path, const QByteArray *bytes)
{
    {
        // The block ends before EngineLibraryPath is called, which takes the same non-recursive
        // mutex.
        QMutexLocker locker(&m_lock);
        m_engineUsed = true;
    }
    IKTBEngine *engine = GetEngine(EngineLibraryPath());
    IKXPEngine *expressions = engine->defaultKXPEngine();
    IKTBModel *model = engine->createModel(false, expressions);
    if (expressions)
        expressions->Release();
    engine->Release();
    if (!model)
        return nullptr;
    IKTBModelPersistent *persistent = nullptr;
    try {
        if (FAILED(model->QueryInterface(IID_IKTBModelPersistent, reinterpret_cast<void **>(&persistent))))
            persistent = nullptr;
        if (!persistent) {
            model->Release();
            return nullptr;
        }
        if (bytes) {
            TKMXMemoryStream *stream = new TKMXMemoryStream(*bytes);
            try {
                persistent->loadFromStream(stream, true, 0);
            } catch (...) {
                stream->Release();
                throw;
            }
            stream->Release();
        } else {
            persistent->loadFromFile(path, false, 0);
        }
        persistent->Release();
        // Cleared because an exception from the lines below would otherwise make the handler
        // release the interface twice.
        persistent = nullptr;
        if (model->inUpdate())
            model->endUpdate();
    } catch (...) {
        // An unreadable model is no model; the caller decides what that means.
        if (persistent)
            persistent->Release();
        model->Release();
        return nullptr;
    }
    return model;
}

IKTBModel *TKMXDataStorage::LoadWorkModel(const QString &relativeName)
{
    QString name = relativeName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return LoadModel(ModuleFolder() + name, nullptr);
}

IKTBModel *TKMXDataStorage::LoadModelFromStream(const QByteArray &bytes)
{
    return LoadModel(QString(), &bytes);
}

QByteArray TKMXDataStorage::ServerGet(const QByteArray &path, const QByteArray &query, const TKMXCancelTest &cancelled,
                                      int *status)
{
    // No separator is added, so path or query has to bring its own question mark.
    const QString url = kgbk::decode(ServerUrl() + path + query);
    const TKMXHttpReply reply = KMXHttpGet(url, RequestTimeout(), cancelled);
    if (status)
        *status = reply.Status;
    // The status is stored before this, so a caller can tell a 404 from a 200 with an empty or
    // undecodable body, though each returns nothing.
    if (!reply.Succeeded || reply.Body.isEmpty())
        return QByteArray();
    QString text;
    if (!decodeUtf8(reply.Body, text))
        return QByteArray();
    return kgbk::encode(text);
}

QByteArray TKMXDataStorage::PostBody(const QJsonValue &value)
{
    QByteArray body = AsciiJsonText(value);
    // Works on body itself, so the archive takes the place of the JSON text.
    QBuffer stream(&body);
    stream.open(QIODevice::ReadWrite);
    if (!ZipStringStream(&stream))
        return QByteArray();
    return body;
}

bool TKMXDataStorage::PostObjects(const QJsonValue &value, const TKMXCancelTest &cancelled, int *status,
                                  const QByteArray &accessToken)
{
    // Zeroed up front because a failed packing returns before a request is made.
    if (status)
        *status = 0;
    const QByteArray body = PostBody(value);
    if (body.isEmpty())
        return false;
    const QString url = kgbk::decode(ServerUrl() + "api/ndb!insertObjs.do?");
    const TKMXHttpReply reply = KMXHttpPost(url, body, RequestTimeout(), cancelled, accessToken);
    if (status)
        *status = reply.Status;
    return reply.Succeeded;
}

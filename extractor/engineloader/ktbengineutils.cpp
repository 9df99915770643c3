#include "ktbengineutils.h"
#include "lib/klibraryloader.h"
#include "lib/klibraryname.h"
#include <QLibrary>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <unistd.h>
#include <vector>

EKTBEngine::EKTBEngine(const QString &message) : m_message(message), m_what(message.toUtf8()) {}
EKTBEngine::~EKTBEngine() = default;

namespace {

// The plug-in's build accepts whatever engine version it finds and hands out one process-wide
// loader for the empty path; the extraction build checks the version and lists one per path.
#ifdef KTB_ENGINE_LOADER_PLUGIN_BUILD
constexpr bool kPluginBuild = true;
#else
constexpr bool kPluginBuild = false;
#endif

QString fill(QString pattern, std::initializer_list<QString> values)
{
    // "%s" and "%d" in order, as the messages are written.
    for (const QString &v : values) {
        const int s = pattern.indexOf(QLatin1String("%s"));
        const int d = pattern.indexOf(QLatin1String("%d"));
        int at = s < 0 ? d : (d < 0 ? s : qMin(s, d));
        if (at < 0)
            break;
        pattern.replace(at, 2, v);
    }
    return pattern;
}

[[noreturn]] void raise(const char *pattern, std::initializer_list<QString> values)
{
    throw EKTBEngine(fill(QString::fromUtf8(pattern), values));
}

// The proxy: keeps the library loaded while anybody holds it and forwards every operation to
// the engine the library handed out.
class TKTBEngine final : public IKTBEngine {
public:
    TKTBEngine(const QString &path);
    ~TKTBEngine();

    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown || iid == IID_IKTBEngine) {
            *out = static_cast<IKTBEngine *>(this);
            AddRef();
            return S_OK;
        }
        return m_engine->QueryInterface(iid, out);
    }
    ULONG AddRef() override { return ULONG(++m_refCount); }
    ULONG Release() override
    {
        const int r = --m_refCount;
        if (r == 0)
            delete this;
        return ULONG(r);
    }

    IKTBModel *createModel(bool recordCommands, IKXPEngine *engine) override { return m_engine->createModel(recordCommands, engine); }
    IKTBTable *createTempTable(QString name, IKTBModel *model, IKXPEngine *engine) override
    {
        return m_engine->createTempTable(name, model, engine);
    }
    IKXPEngine *createKXPEngine() override { return m_engine->createKXPEngine(); }
    IKXPEngine *defaultKXPEngine() override { return m_engine->defaultKXPEngine(); }
    QString version() override { return m_engine->version(); }
    IKTBRecordList *createRecordList() override { return m_engine->createRecordList(); }
    IKTBTableSchemaList *createTableSchemaList() override { return m_engine->createTableSchemaList(); }
    IUnknown *reservedFactory() override { return m_engine->reservedFactory(); }
    IKTBIntegerList *createIntegerList() override { return m_engine->createIntegerList(); }
    IKTBStringList *createStringList() override { return m_engine->createStringList(); }
    IKTBSubModelInfo *createSubModelInfo() override { return m_engine->createSubModelInfo(); }

private:
    std::atomic<int> m_refCount{0};
    QString m_path;
    std::unique_ptr<QLibrary> m_library;
    IKTBEngine *m_engine = nullptr;
};

TKTBEngine::TKTBEngine(const QString &path) : m_path(path)
{
    const QFileInfo file(path);
    QString error;
    qInfo().noquote() << QStringLiteral("KTBEngine: loading the engine library %1").arg(path);
    m_library = klib::loadLibrary(file.absolutePath(), file.fileName(), &error);
    if (!m_library)
        raise("初始化的平台引擎文件 %s 失败：%s", {path, error});
    try {
        auto getEngine = reinterpret_cast<KTBGetEngineProc>(m_library->resolve("_GetKTBEngine"));
        if (!getEngine) {
            QString reason = QStringLiteral("the library has no export \"_GetKTBEngine\"");
            if (kPluginBuild) {
                // The export stands in for the engine factory of the shared binding name, which
                // names the library's handle and this process.
                void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
                if (handle)
                    dlclose(handle);
                reason = QStringLiteral("no engine factory %1 (%2)").arg(KTBEngineBindingName(quintptr(handle), qint64(getpid())), reason);
            }
            raise("创建引擎对象 %s 失败：%s", {path, reason});
        }
        IKTBEngine *engine = nullptr;
        const int32_t result = getEngine(&engine);
        if (result != 0 || !engine) {
            if (engine)
                engine->Release();
            raise("创建引擎对象 %s 失败：%s", {path, QStringLiteral("_GetKTBEngine returned %1").arg(result)});
        }
        m_engine = engine;
        int found = 0, required = 0;
        if (!kPluginBuild && !KTBEngineVersionAccepted(m_engine->version(), &found, &required))
            raise("平台引擎文件 %s 接口版本 %d 与期望的版本 %d 不匹配", {path, QString::number(found), QString::number(required)});
    } catch (...) {
        if (m_engine)
            m_engine->Release();
        m_engine = nullptr;
        m_library->unload();
        throw;
    }
}

TKTBEngine::~TKTBEngine()
{
    // The library stays mapped once it ran: the engine keeps state made once per process in its
    // own globals, which an unmapped library would lose (and a later load would make again).
    try {
        if (m_engine)
            m_engine->Release();
    } catch (...) {
    }
}

struct Entry {
    QString path; // the resolved path, as messages name it
    IKTBEngine *engine;
};

struct Registry {
    std::mutex lock;
    // Keyed by the canonical path: on this platform two spellings are two files unless they
    // lead to the same one.
    std::map<QString, Entry> engines;
    std::vector<QString> order; // keys in the order they were listed
    IKTBEngine *defaultEngine = nullptr; // listed too in the extraction build; alone in the plug-in's
    QString preset;
};

#ifdef KTB_ENGINE_LOADER_PLUGIN_BUILD
// A plug-in is unloaded by its host: the registry goes with the module instead of being left
// behind where nothing can reach it. It holds no engine by then (the last UnRegister released it).
Registry &registry()
{
    static Registry r;
    return r;
}
#else
// Never destroyed, so that whatever runs while the process ends still finds it (emptied).
Registry &registry()
{
    static Registry *r = new Registry;
    return *r;
}
#endif

// Unloads every engine when the library or program that holds the loader ends.
struct Finalizer {
    ~Finalizer();
} g_finalizer;

QString keyOf(const QString &resolved)
{
    const QString canonical = QFileInfo(resolved).canonicalFilePath();
    return canonical.isEmpty() ? resolved : canonical;
}

QString moduleFolder() { return klib::moduleFolder(reinterpret_cast<const void *>(&KTBEngineVersionAccepted)); }

QString expand(const QString &path) { return QFileInfo(klib::platformLibraryName(path)).absoluteFilePath(); }

QString defaultPath(const QString &preset)
{
    if (!preset.isEmpty())
        return expand(preset);
    return expand(moduleFolder() + QStringLiteral("/KTBEngine.dll"));
}

QString resolveLocked(const QString &path, const QString &preset)
{
    QString resolved = path.isEmpty() ? defaultPath(preset) : expand(path);
    if (!QFileInfo(resolved).isFile()) {
        const QString fromEnvironment = qEnvironmentVariable("KTBEngine");
        if (!fromEnvironment.isEmpty())
            resolved = expand(fromEnvironment);
    }
    if (!QFileInfo(resolved).isFile())
        raise("平台引擎文件 %s 不存在", {resolved});
    return resolved;
}

IKTBEngine *engineForLocked(Registry &r, const QString &resolved)
{
    const QString key = keyOf(resolved);
    auto it = r.engines.find(key);
    if (it == r.engines.end()) {
        auto *proxy = new TKTBEngine(resolved);
        proxy->AddRef(); // the list's reference
        it = r.engines.emplace(key, Entry{resolved, proxy}).first;
        r.order.push_back(key);
    }
    it->second.engine->AddRef();
    return it->second.engine;
}

} // namespace

QString KTBEngineBindingName(quintptr module, qint64 process)
{
    const auto hex8 = [](quint64 v) { return QStringLiteral("%1").arg(quint32(v), 8, 16, QLatin1Char('0')).toUpper(); };
    return QStringLiteral("com.bexmoor.shares.vastosimpleplatform.") + hex8(module) + hex8(quint64(process));
}

bool KTBEngineVersionAccepted(const QString &version, int *found, int *required)
{
    const QStringList have = version.trimmed().split(QLatin1Char('.'));
    const QStringList want = QString::fromLatin1(kKTBEngineRequiredVersion).split(QLatin1Char('.'));
    const int n = qMax(have.size(), want.size());
    for (int i = 0; i < n; ++i) {
        bool ok = false;
        int h = i < have.size() ? have.at(i).trimmed().toInt(&ok) : 0;
        if (!ok)
            h = 0;
        const int w = i < want.size() ? want.at(i).toInt() : 0;
        if (h != w) {
            if (found)
                *found = h;
            if (required)
                *required = w;
            return h > w;
        }
    }
    return true;
}

QString ResolveKTBEnginePath(const QString &path)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return resolveLocked(path, r.preset);
}

void SetKTBEnginePresetPath(const QString &path)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.preset = path;
}

IKTBEngine *GetEngine(const QString &path)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (!path.isEmpty())
        return engineForLocked(r, resolveLocked(path, r.preset));
    if (!r.defaultEngine) {
        const QString resolved = resolveLocked(QString(), r.preset);
        if (kPluginBuild) {
            r.defaultEngine = new TKTBEngine(resolved);
            r.defaultEngine->AddRef(); // the registry's reference
        } else {
            r.defaultEngine = engineForLocked(r, resolved); // its own reference
        }
    }
    r.defaultEngine->AddRef();
    return r.defaultEngine;
}

QString UnloadEngine(const QString &path)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    QString given = path.isEmpty() ? qEnvironmentVariable("KTBEngine") : path;
    const QString resolved = resolveLocked(given, r.preset);
    const QString key = keyOf(resolved);
    auto it = r.engines.find(key);
    if (it == r.engines.end())
        raise("平台引擎文件 %s 未注册", {resolved});
    IKTBEngine *engine = it->second.engine;
    r.engines.erase(it);
    r.order.erase(std::find(r.order.begin(), r.order.end(), key));
    engine->Release();
    return resolved;
}

namespace {
void unloadAll(Registry &r)
{
    std::vector<IKTBEngine *> released;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        for (auto k = r.order.rbegin(); k != r.order.rend(); ++k) {
            auto it = r.engines.find(*k);
            if (it != r.engines.end())
                released.push_back(it->second.engine);
        }
        r.engines.clear();
        r.order.clear();
        if (r.defaultEngine)
            released.push_back(r.defaultEngine);
        r.defaultEngine = nullptr;
        r.preset.clear();
    }
    // Nothing may leave while the process ends.
    for (IKTBEngine *engine : released) {
        try {
            engine->Release();
        } catch (...) {
        }
    }
}
} // namespace

// The engines stay loaded while the process ends: threads that are still finishing (a task
// thread that has just left the thread list, its thread-local state) may yet run engine code,
// and the system frees everything anyway.
Finalizer::~Finalizer() {}

void UnloadAllEngines() { unloadAll(registry()); }

void ReleaseProcessEngine()
{
    Registry &r = registry();
    IKTBEngine *engine = nullptr;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        std::swap(engine, r.defaultEngine);
    }
    if (engine) {
        try {
            engine->Release();
        } catch (...) {
        }
    }
}

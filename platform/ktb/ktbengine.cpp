/*
 * Loads the engine library on first use and hands out counted handles to its single engine object.
 * ktbEngine keeps the loaded engine in a process-wide atomic pointer, with a mutex around the
 * load. Through the handle callers create models and temporary tables or fetch the shared
 * expression engine; a null handle answers these with null handles.
 */
#include "ktbengine.h"
#include "ktbengineinterfaces.h"
#include "ktbexceptions.h"
#include "ktbmodelinterfaces.h"
#include "ktbtableinterfaces.h"
#include "kxpengineinterfaces.h"
#include "lib/klibraryloader.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

KTBEngine::KTBEngine(IKTBEngine *engine) : m_engine(engine)
{
    if (m_engine)
        m_engine->AddRef();
}
KTBEngine::KTBEngine(const KTBEngine &other) : KTBEngine(other.m_engine) {}
KTBEngine::KTBEngine(KTBEngine &&other) noexcept : m_engine(std::exchange(other.m_engine, nullptr)) {}
KTBEngine &KTBEngine::operator=(const KTBEngine &other)
{
    KTBEngine copy(other);
    return *this = std::move(copy);
}
KTBEngine &KTBEngine::operator=(KTBEngine &&other) noexcept
{
    // The old engine moves into the other handle, whose destructor releases it.
    std::swap(m_engine, other.m_engine);
    return *this;
}
KTBEngine::~KTBEngine()
{
    if (m_engine)
        m_engine->Release();
}

KTBModel KTBEngine::createModel(bool recordCommands, const KXPEngine &expressionEngine) const
{
    if (!m_engine)
        return KTBModel();
    IKTBModel *model = m_engine->createModel(recordCommands, expressionEngine.intf());
    // The handle adds its own reference to the one the engine returned, so the returned one is
    // released: the count goes 1, 2, 1. The two methods below do the same.
    KTBModel handle(model);
    if (model)
        model->Release();
    return handle;
}

KTBTable KTBEngine::createTempTable(const QString &name, const KTBModel &model, const KXPEngine &expressionEngine) const
{
    if (!m_engine)
        return KTBTable();
    IKTBTable *table = m_engine->createTempTable(name, model.intf(), expressionEngine.intf());
    KTBTable handle(table);
    if (table)
        table->Release();
    return handle;
}

KXPEngine KTBEngine::defaultKXPEngine() const
{
    if (!m_engine)
        return KXPEngine();
    IKXPEngine *engine = m_engine->defaultKXPEngine();
    KXPEngine handle(engine);
    if (engine)
        engine->Release();
    return handle;
}

QString KTBEngine::version() const { return m_engine ? m_engine->version() : QString(); }

namespace {
// The engine of the process: loaded once, never unloaded (its objects may live to the end).
std::mutex g_loadMutex;
// Stored with release and read with acquire, so a thread that sees the pointer also sees the
// finished load.
std::atomic<IKTBEngine *> g_engine{nullptr};

QString enginePath(const QString &path)
{
    if (path.isEmpty())
        return klib::libraryPath(klib::programFolder(), QStringLiteral("KTBEngine.dll"));
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    // A relative path starts at the program's folder, not the current directory: "sub/../x.dll"
    // becomes x.dll in that folder.
    return QDir::cleanPath(QDir(klib::programFolder()).absoluteFilePath(path));
}

[[noreturn]] void raiseLoadError(const QString &path, const QString &reason)
{
    // The two-argument arg fills both places in one pass, so a "%2" inside the path stays as it
    // is.
    throw KTBException(QCoreApplication::translate("KTB", "Cannot load the model engine %1: %2")
                           .arg(QDir::toNativeSeparators(path), reason));
}

IKTBEngine *loadEngine(const QString &requested)
{
    const QString path = enginePath(requested);
    if (!QFileInfo(path).isFile())
        raiseLoadError(path, QCoreApplication::translate("KTB", "the file does not exist"));
    // Destroying a QLibrary does not unload the library, so the engine outlives this local object.
    QLibrary library(path);
    if (!library.load())
        raiseLoadError(path, library.errorString());
    auto getEngine = reinterpret_cast<KTBGetEngineProc>(library.resolve("_GetKTBEngine"));
    if (!getEngine)
        raiseLoadError(path, QCoreApplication::translate("KTB", "it has no export _GetKTBEngine"));
    IKTBEngine *engine = nullptr;
    if (getEngine(&engine) != 0 || !engine)
        raiseLoadError(path, QCoreApplication::translate("KTB", "its export _GetKTBEngine gave no engine"));
    return engine;
}
} // namespace

KTBEngine ktbEngine(const QString &path)
{
    IKTBEngine *engine = g_engine.load(std::memory_order_acquire);
    if (!engine) {
        std::lock_guard<std::mutex> lock(g_loadMutex);
        engine = g_engine.load(std::memory_order_relaxed);
        // Another thread may have finished the load while this one waited for the lock.
        if (!engine) {
            // If this throws, the pointer stays null and the lock is freed, which is what lets a
            // later call try again.
            engine = loadEngine(path); // keeps the reference the export gave
            g_engine.store(engine, std::memory_order_release);
        }
    }
    return KTBEngine(engine);
}

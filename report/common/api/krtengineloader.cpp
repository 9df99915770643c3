/*
 * Loads report engine libraries by file, keeps each under its absolute path and hands out their
 * engine objects with an added reference. One static CKRTEngineUtils holds the stored path, the
 * default engine and the map of loaded libraries, and the public functions forward to it. A
 * request is resolved to an existing file, looked up in the map and loaded if it is not there.
 * Engine references held here are released before the library is unloaded, since the engine's code
 * lives in it.
 */
#include "krtengineloader.h"
#include "ktb/ktbexceptions.h"
#include "lib/klibraryloader.h"
#include "lib/klibraryname.h"
#include <QDebug>
#include <QFileInfo>
#include <QLibrary>
#include <map>
#include <memory>

namespace krt {

namespace {

// The text serves twice: as the name of the environment variable and as the base for the library
// file name in the default folder.
const char kEngineVariable[] = "KRTEngine.dll";

[[noreturn]] void raise(const char *pattern, const QString &value)
{
    ktbErrorFmt(QString::fromUtf8(pattern), value, -1);
}

// Only an existing regular file given by its absolute path is ever loaded: a bare name would
// be searched on the library path.
bool isEngineFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isAbsolute() && info.isFile();
}

// A relative path is resolved against the current directory; an empty one stays empty and then
// fails isEngineFile.
QString expand(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

using GetEngine = int32_t (*)(IKRTEngine **);

} // namespace

class _KRTEngine {
public:
    explicit _KRTEngine(const QString &path) : fileName(path), library(path)
    {
        if (!library.load())
            raise("初始化的报表引擎文件 %s 失败", path);
        auto get = reinterpret_cast<GetEngine>(library.resolve("_GetKRTEngine"));
        // This Qt leaves the error text alone when a symbol is missing.
        const QString reason = get ? library.errorString()
                                   : QStringLiteral("Cannot resolve symbol \"_GetKRTEngine\" in %1").arg(path);
        if (get) {
            IKRTEngine *out = nullptr;
            const int32_t rc = get(&out);
            // A constructor that throws never reaches its destructor, and QLibrary does not unload
            // by itself, so each failure path below unloads before it throws. An object returned
            // along with an error code is released first, while its code is still mapped.
            if (rc < 0) {
                if (out)
                    out->Release();
                library.unload();
                throw KVNException(qt_error_string(rc), -1);
            }
            engine = out;
        }
        if (!engine) {
            library.unload();
            // The path goes into the first placeholder, the library's reason into the second.
            QString text = QString::fromUtf8("创建报表引擎对象 %s 失败：%s");
            // The reason replaces the last placeholder first, which leaves the earlier one for
            // ktbErrorFmt to fill.
            text.replace(text.lastIndexOf(QLatin1String("%s")), 2, reason);
            ktbErrorFmt(text, path, -1);
        }
    }
    virtual ~_KRTEngine()
    {
        if (engine) {
            IKRTEngine *old = engine;
            engine = nullptr;
            old->Release();
        }
        if (library.isLoaded())
            library.unload();
    }
    _KRTEngine(const _KRTEngine &) = delete;
    _KRTEngine &operator=(const _KRTEngine &) = delete;

    // The engine with one added reference.
    IKRTEngine *takeEngine() const
    {
        engine->AddRef();
        return engine;
    }

    QString fileName;
    QLibrary library;
    IKRTEngine *engine = nullptr;
};

class CKRTEngineUtils {
public:
    virtual ~CKRTEngineUtils() { freeAllEngines(); }

    QString setEnginePath(const QString &path)
    {
        // An empty path leaves the variable as it was, but still replaces the stored path. A null
        // path makes engineFileName use the default folder again, while an empty one that is not
        // null counts as set. A default engine already loaded stays in use until it is freed.
        if (!path.isEmpty())
            qputenv(kEngineVariable, path.toLocal8Bit());
        enginePath = path;
        return QString::fromLocal8Bit(qgetenv(kEngineVariable));
    }

    // Resolves in the order given name, stored path, default folder. A given name is made absolute
    // first, so "a.dll" in "/work" becomes "/work/a.dll"; a stored path is tested as it stands, so
    // a relative one is refused.
    QString engineFileName(const QString &name) const
    {
        QString candidate;
        bool fallback = false;
        if (!name.isEmpty()) {
            candidate = expand(name);
        } else if (!enginePath.isNull()) {
            candidate = enginePath;
        } else {
            candidate = klib::moduleFolder(reinterpret_cast<const void *>(&krt::initEngine)) +
                        QLatin1Char('/') + klib::platformLibraryName(QString::fromLatin1(kEngineVariable));
            fallback = true;
        }
        // The error names what was looked for: an emptied candidate would name nothing.
        const QString wanted = candidate;
        // The environment variable is consulted only when neither a name nor a stored path was
        // given; otherwise a missing file is an error.
        if (!isEngineFile(candidate))
            candidate = fallback ? QString::fromLocal8Bit(qgetenv(kEngineVariable)) : QString();
        candidate = expand(candidate);
        if (!isEngineFile(candidate))
            raise("报表引擎文件 %s 不存在", candidate.isEmpty() ? wanted : candidate);
        return candidate;
    }

    IKRTEngine *loadEngine(const QString &name)
    {
        const QString path = engineFileName(name);
        auto it = engines.find(path);
        if (it == engines.end()) {
            // The library is loaded before the map is touched, so a failed load leaves no entry
            // and the next call tries again.
            auto made = std::make_unique<_KRTEngine>(path);
            qDebug().noquote() << "report engine loaded from" << path;
            it = engines.emplace(path, std::move(made)).first;
        }
        return it->second->takeEngine();
    }

    KRTEngine engine(const QString &name)
    {
        // Null selects the cached default. An empty name that is not null is resolved the same way
        // but goes through the map on each call and does not set the default.
        if (!name.isNull())
            return KRTEngine(loadEngine(name), true);
        // The reference from loadEngine stays with defaultEngine until dropDefault; the caller
        // gets another one below.
        if (!defaultEngine)
            defaultEngine = loadEngine(QString());
        defaultEngine->AddRef();
        return KRTEngine(defaultEngine, true);
    }

    QString freeEngine(const QString &name)
    {
        // If the variable is unset too, the empty name makes engineFileName use the stored path or
        // the default folder.
        const QString given = name.isNull() ? QString::fromLocal8Bit(qgetenv(kEngineVariable)) : name;
        const QString path = engineFileName(given);
        auto it = engines.find(path);
        if (it == engines.end())
            raise("报表引擎文件 %s 没有注册", path);
        // The default must not outlive its library.
        if (defaultEngine && defaultEngine == it->second->engine)
            dropDefault();
        // Erasing the entry runs ~_KRTEngine, which releases the engine and unloads the library.
        engines.erase(it);
        return path;
    }

private:
    void dropDefault()
    {
        IKRTEngine *old = defaultEngine;
        defaultEngine = nullptr;
        old->Release();
    }
    void freeAllEngines()
    {
        // The default goes first because its engine belongs to one of the libraries unloaded
        // below. Those go in descending path order, not in load order.
        if (defaultEngine)
            dropDefault();
        while (!engines.empty())
            engines.erase(std::prev(engines.end()));
    }

    QString enginePath;
    IKRTEngine *defaultEngine = nullptr;
    std::map<QString, std::unique_ptr<_KRTEngine>> engines;
};

namespace {
// Built on first use and destroyed at program exit, which frees the engines still loaded.
CKRTEngineUtils &utils()
{
    static CKRTEngineUtils instance;
    return instance;
}
} // namespace

QString initEngine(const QString &path) { return utils().setEnginePath(path); }
QString freeEngine(const QString &fileName) { return utils().freeEngine(fileName); }

} // namespace krt

KRTEngine krtEngine(const QString &fileName) { return krt::utils().engine(fileName); }

#include "kxpcustomlib.h"
#include "kdomhelpers.h"
#include "kinterfaceobject.h"
#include "ksysfuncs.h"
#include "kxpfunctioncenterinterfaces.h"
#include "lib/klibraryloader.h"
#include "lib/klibraryname.h"
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

// What a library sees of the engine while it registers: the engine itself, except that the
// function and data-type centres record what the library registers, so that the library's code
// stays loaded for as long as any of its operators, functions or data factories is held.
class KXPLibrary;

class KXPTrackingFunctionCenter final : public IKXPFunctionCenter {
public:
    explicit KXPTrackingFunctionCenter(KXPLibrary *owner) : m_owner(owner) {}
    void setTarget(IKXPFunctionCenter *target) { m_target = target; }

    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IKXPFunctionCenter || iid == IID_IUnknown) {
            AddRef();
            *out = static_cast<IKXPFunctionCenter *>(this);
            return S_OK;
        }
        return m_target->QueryInterface(iid, out);
    }
    ULONG AddRef() override { return m_target->AddRef(); }
    ULONG Release() override { return m_target->Release(); }

    void Register(IKXPCustomFunction *function) override;
    void unregister(IKXPCustomFunction *function) override { m_target->unregister(function); }
    bool exists(const QString &name) override { return m_target->exists(name); }
    IKXPCustomFunction *find(const QString &name, uint8_t kinds, uint8_t resultDataType) override
    {
        return m_target->find(name, kinds, resultDataType);
    }
    IKXPCustomFunction *findByClassName(const QString &name, const QString &className) override
    {
        return m_target->findByClassName(name, className);
    }
    IKXPUnaryOperator *findUnaryOperator(const QString &name, bool postfix, IKXPNode *operand) override
    {
        return m_target->findUnaryOperator(name, postfix, operand);
    }
    IKXPBinaryOperator *findBinaryOperator(const QString &name, IKXPNode *left, IKXPNode *right) override
    {
        return m_target->findBinaryOperator(name, left, right);
    }
    IKXPFunction *findFunction(const QString &name, int32_t paramCount, IKXPNodeList *params) override
    {
        return m_target->findFunction(name, paramCount, params);
    }
    IKXPFunctionList *functions() override { return m_target->functions(); }
    bool ansiNulls() override { return m_target->ansiNulls(); }
    void setAnsiNulls(bool value) override { m_target->setAnsiNulls(value); }

private:
    KXPLibrary *m_owner;
    IKXPFunctionCenter *m_target = nullptr;
};

class KXPTrackingDataTypeCenter final : public IKXPDataTypeCenter {
public:
    explicit KXPTrackingDataTypeCenter(KXPLibrary *owner) : m_owner(owner) {}
    void setTarget(IKXPDataTypeCenter *target) { m_target = target; }

    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IKXPDataTypeCenter || iid == IID_IUnknown) {
            AddRef();
            *out = static_cast<IKXPDataTypeCenter *>(this);
            return S_OK;
        }
        return m_target->QueryInterface(iid, out);
    }
    ULONG AddRef() override { return m_target->AddRef(); }
    ULONG Release() override { return m_target->Release(); }

    void Register(IKXPDataFactory *factory) override;
    void unregister(uint8_t code) override { m_target->unregister(code); }
    bool exists(uint8_t code) override { return m_target->exists(code); }
    IKXPData *createData(uint8_t code) override { return m_target->createData(code); }
    int32_t matchDataType(uint8_t actual, uint8_t wanted) override { return m_target->matchDataType(actual, wanted); }
    bool ansiNulls() override { return m_target->ansiNulls(); }
    void setAnsiNulls(bool value) override { m_target->setAnsiNulls(value); }

private:
    KXPLibrary *m_owner;
    IKXPDataTypeCenter *m_target = nullptr;
};

class KXPTrackingEngine final : public IKXPEngine {
public:
    explicit KXPTrackingEngine(KXPLibrary *owner) : m_center(owner), m_types(owner) {}
    void setTarget(IKXPEngine *target) { m_target = target; }

    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IKXPEngine || iid == IID_IUnknown) {
            AddRef();
            *out = static_cast<IKXPEngine *>(this);
            return S_OK;
        }
        return m_target->QueryInterface(iid, out);
    }
    // A library that keeps the engine keeps the real one alive.
    ULONG AddRef() override { return m_target->AddRef(); }
    ULONG Release() override { return m_target->Release(); }

    IKXPParser *createParser() override { return m_target->createParser(); }
    IKXPDataTypeCenter *dataTypeCenter() override
    {
        IKXPDataTypeCenter *center = m_target->dataTypeCenter();
        if (!center)
            return nullptr;
        m_types.setTarget(center);
        return &m_types;
    }
    IKXPFunctionCenter *functionCenter() override
    {
        // The reference taken here is the one the library gives back through our Release.
        IKXPFunctionCenter *center = m_target->functionCenter();
        if (!center)
            return nullptr;
        m_center.setTarget(center);
        return &m_center;
    }
    bool ansiNulls() override { return m_target->ansiNulls(); }
    void setAnsiNulls(bool value) override { m_target->setAnsiNulls(value); }
    IKXPFunction *createDynamicFunction(const QString &name, const QString &catalog,
                                        const QString &parameterTypes, int32_t resultDataType,
                                        int32_t repeatParameters, const QString &paramProposal) override
    {
        return m_target->createDynamicFunction(name, catalog, parameterTypes, resultDataType, repeatParameters,
                                               paramProposal);
    }

private:
    IKXPEngine *m_target = nullptr;
    KXPTrackingFunctionCenter m_center;
    KXPTrackingDataTypeCenter m_types;
};

// The library handle: the loaded library, the engine view it was given, and one reference to
// every operator and function it registered.
class KXPLibrary : public QLibrary {
public:
    explicit KXPLibrary(const QString &fileName) : QLibrary(fileName), m_engine(this) {}

    IKXPEngine *engineFor(IKXPEngine *engine)
    {
        m_engine.setTarget(engine);
        return &m_engine;
    }

    void track(IUnknown *object)
    {
        if (m_trackedSet.insert(object).second) {
            object->AddRef();
            m_tracked.push_back(object);
        }
    }

    // Whether anything besides this handle still holds one of the library's objects.
    bool objectsInUse() const
    {
        for (IUnknown *f : m_tracked) {
            if (KInterfaceObject *o = dynamic_cast<KInterfaceObject *>(f)) {
                if (o->refCount() > 1)
                    return true;
            } else {
                // Other implementations answer the count the usual way.
                f->AddRef();
                if (f->Release() > 1)
                    return true;
            }
        }
        return false;
    }

    // Drops the objects while their code is still loaded, then unloads.
    void releaseAndUnload()
    {
        std::vector<IUnknown *> tracked;
        tracked.swap(m_tracked);
        m_trackedSet.clear();
        for (IUnknown *f : tracked)
            f->Release();
        unload();
    }

private:
    KXPTrackingEngine m_engine;
    std::vector<IUnknown *> m_tracked;
    std::unordered_set<IUnknown *> m_trackedSet;
};

void KXPTrackingFunctionCenter::Register(IKXPCustomFunction *function)
{
    m_target->Register(function);
    if (function)
        m_owner->track(function);
}

void KXPTrackingDataTypeCenter::Register(IKXPDataFactory *factory)
{
    m_target->Register(factory);
    m_owner->track(factory);
}

struct LibraryRegistry {
    std::mutex mutex;
    // Handles given out and not yet freed: anything else passed to unload is refused.
    std::unordered_set<KXPLibrary *> live;
    // Unregistered, waiting for their objects to be released.
    std::vector<KXPLibrary *> pending;
    // Their Register raised: loaded for good, with whatever they registered.
    std::vector<KXPLibrary *> kept;
};

LibraryRegistry &libraries()
{
    // Never destroyed: libraries that stay loaded stay reachable to the end, and an engine
    // released while the process exits still finds the registry.
    static LibraryRegistry *registry = new LibraryRegistry;
    return *registry;
}

// Takes out of the pending list the libraries nothing holds any more. The caller unloads them
// after letting go of the registry's lock: releasing an object may end an engine, which sweeps.
std::vector<KXPLibrary *> takeReleased(LibraryRegistry &registry)
{
    std::vector<KXPLibrary *> ready;
    auto &pending = registry.pending;
    for (size_t i = 0; i < pending.size();) {
        if (pending[i]->objectsInUse()) {
            ++i;
            continue;
        }
        ready.push_back(pending[i]);
        pending.erase(pending.begin() + long(i));
    }
    return ready;
}

void unloadAll(const std::vector<KXPLibrary *> &ready)
{
    for (KXPLibrary *library : ready) {
        library->releaseAndUnload();
        delete library;
    }
}

int sweepPending(LibraryRegistry &registry)
{
    std::vector<KXPLibrary *> ready;
    int waiting;
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        ready = takeReleased(registry);
        waiting = int(registry.pending.size());
    }
    unloadAll(ready);
    return waiting;
}

bool hasDriveLetter(const QString &name)
{
    return name.contains(QLatin1String(":\\")) || name.contains(QLatin1String(":/"));
}

// The file a descriptor's "FileName" names, or empty when it is not one this host may load.
QString descriptorEntryPath(const QString &fileName, const QString &descriptorFolder,
                            const QStringList &trustedFolders)
{
    if (fileName.isEmpty() || hasDriveLetter(fileName))
        return QString();
    const QString name = klib::platformLibraryName(fileName);
    if (QDir::isAbsolutePath(name)) {
        if (!fileExists(name))
            return QString();
        for (const QString &folder : trustedFolders)
            if (QDir::isAbsolutePath(folder) && klib::isInsideFolder(name, folder))
                return name;
        return QString();
    }
    return klib::folderEntryPath(descriptorFolder, fileName);
}

} // namespace

QString resolveCustomLibraryPath(const QString &path, const QStringList &trustedFolders)
{
    QString file = path;
    if (!fileExists(file)) {
        file = klib::platformLibraryName(path);
        if (file == path || !fileExists(file))
            return QString();
    }
    if (extractFileExt(file).compare(QLatin1String(".xml"), Qt::CaseInsensitive) != 0)
        return file;

    const QDomDocument document = loadXMLDocument(file);
    const QString folder = QFileInfo(file).absolutePath();
    const QDomElement root = document.documentElement();
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName().compare(QLatin1String("Extension"), Qt::CaseInsensitive) != 0)
            continue;
        const QString entry = descriptorEntryPath(e.attribute(QStringLiteral("FileName")), folder, trustedFolders);
        if (!entry.isEmpty())
            return entry;
    }
    return QString();
}

KXPLibraryHandle loadCustomLibrary(IKXPEngine *engine, const QString &path, const QStringList &trustedFolders)
{
    if (!engine)
        return nullptr;
    LibraryRegistry &registry = libraries();
    sweepPending(registry);
    const QString file = resolveCustomLibraryPath(path, trustedFolders);
    if (file.isEmpty())
        return nullptr;

    KXPLibrary *library = new KXPLibrary(file);
    if (!library->load()) {
        delete library;
        return nullptr;
    }
    auto doRegister = reinterpret_cast<KXPLibraryRegisterProc>(library->resolve("Register"));
    if (!doRegister) {
        // Deleting the object leaves the library loaded.
        delete library;
        return nullptr;
    }
    // Should Register raise, the handle is kept from the caller and the library stays loaded
    // with whatever it registered.
    try {
        doRegister(library->engineFor(engine));
    } catch (...) {
        std::lock_guard<std::mutex> lock(registry.mutex);
        registry.kept.push_back(library);
        throw;
    }
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.live.insert(library);
    return library;
}

bool unloadCustomLibrary(IKXPEngine *engine, KXPLibraryHandle handle)
{
    if (!engine || !handle)
        return false;
    LibraryRegistry &registry = libraries();
    KXPLibrary *library = static_cast<KXPLibrary *>(handle);
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        if (!registry.live.count(library))
            return false;
    }
    if (!library->isLoaded())
        return false;
    auto doUnregister = reinterpret_cast<KXPLibraryRegisterProc>(library->resolve("UnRegister"));
    if (!doUnregister)
        doUnregister = reinterpret_cast<KXPLibraryRegisterProc>(library->resolve("unRegister"));
    if (!doUnregister)
        return false;
    doUnregister(library->engineFor(engine));

    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        registry.live.erase(library);
        // Trees may still hold the library's operators: their code must outlive them.
        registry.pending.push_back(library);
    }
    sweepPending(registry);
    return true;
}

int unloadReleasedCustomLibraries()
{
    return sweepPending(libraries());
}

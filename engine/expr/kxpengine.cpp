#include "kxpengine.h"
#include "kconvert.h"
#include "kxpcustomlib.h"
#include "kxpdatatypecenter.h"
#include "kxpfunctioncenter.h"
#include "kxpfunctionnode.h"
#include "kxpparser.h"
#include <QVector>
#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> gBuiltinsRegistered{false};

std::mutex &registrationMutex()
{
    static std::mutex mutex;
    return mutex;
}

void ensureBuiltinsRegistered()
{
    // Double-checked: engines created at once on several threads register the built-ins once.
    if (gBuiltinsRegistered.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(registrationMutex());
    if (gBuiltinsRegistered.load(std::memory_order_relaxed))
        return;
    CKXPEngine::registerBuiltinDataTypes();
    CKXPEngine::registerBuiltinFunctions();
    gBuiltinsRegistered.store(true, std::memory_order_release);
}

} // namespace

bool CKXPEngine::builtinsRegistered() { return gBuiltinsRegistered.load(std::memory_order_acquire); }

CKXPEngine::CKXPEngine()
{
    ensureBuiltinsRegistered();
    m_dataTypeCenter = new CKXPDataTypeCenter;
    m_dataTypeCenter->AddRef();
    try {
        m_functionCenter = new CKXPFunctionCenter(m_dataTypeCenter);
    } catch (...) {
        kSafeRelease(m_dataTypeCenter);
        throw;
    }
    m_functionCenter->AddRef();
}

CKXPEngine::~CKXPEngine()
{
    kSafeRelease(m_functionCenter);
    kSafeRelease(m_dataTypeCenter);
    // Libraries whose operators this engine's trees were the last to hold can go now.
    unloadReleasedCustomLibraries();
}

HRESULT CKXPEngine::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPEngine) {
        AddRef();
        *out = static_cast<IKXPEngine *>(this);
        return S_OK;
    }
    if (iid == IID_IKXPEngineEx) {
        AddRef();
        *out = static_cast<IKXPEngineEx *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

CKXPParser *CKXPEngine::createParserObj() { return new CKXPParser(this); }

IKXPParser *CKXPEngine::createParser()
{
    CKXPParser *parser = createParserObj();
    parser->AddRef();
    return static_cast<IKXPParser *>(parser);
}

IKXPDataTypeCenter *CKXPEngine::dataTypeCenter()
{
    m_dataTypeCenter->AddRef();
    return static_cast<IKXPDataTypeCenter *>(m_dataTypeCenter);
}

IKXPFunctionCenter *CKXPEngine::functionCenter()
{
    m_functionCenter->AddRef();
    return static_cast<IKXPFunctionCenter *>(m_functionCenter);
}

void CKXPEngine::setAnsiNulls(bool value)
{
    m_ansiNulls = value;
    m_dataTypeCenter->setAnsiNulls(value);
    m_functionCenter->setAnsiNulls(value);
}

IKXPFunction *CKXPEngine::createDynamicFunction(const QString &name, const QString &catalog,
                                                const QString &parameterTypes, int32_t resultDataType,
                                                int32_t repeatParameters, const QString &paramProposal)
{
    // Every part counts, empty ones too: "" and "10,,12" are refused by the conversion.
    const QVector<QStringRef> parts = parameterTypes.splitRef(QLatin1Char(','), Qt::KeepEmptyParts);
    QVector<uint8_t> types;
    types.reserve(parts.size());
    for (const QStringRef &part : parts)
        types.append(uint8_t(strToInt(part.toString())));
    CKXPDynamicCustomFunction *function =
        new CKXPDynamicCustomFunction(name, catalog, paramProposal, types, uint8_t(resultDataType),
                                      uint8_t(repeatParameters) != 0);
    function->AddRef();
    return static_cast<IKXPFunction *>(function);
}

KXPLibraryHandle CKXPEngine::loadLibrary(const QString &path)
{
    return loadCustomLibrary(static_cast<IKXPEngine *>(this), path, m_trustedLibraryFolders);
}

bool CKXPEngine::unloadLibrary(KXPLibraryHandle handle)
{
    return unloadCustomLibrary(static_cast<IKXPEngine *>(this), handle);
}

#include "kqsrepairproxy.h"
#include "com/kclassfactory.h"
#include "lib/klibraryname.h"
#include "tallyglobal.h"
#include <QFileInfo>
#include <QLibrary>
#include <cstring>
#include <limits>

namespace {

const char *kNoLibrary = "没有找到程序库文件！";
const char *kLoadFailed = "加载程序库异常，请重装相关产品然后再试，异常信息：%s";
const char *kNoEntry = "加载程序库异常：没有找到入口点，请重装相关产品然后再试！";
const char *kNoService = "加载程序库异常：没有找到服务对象，请重装相关产品然后再试！";

void check(HRESULT hr, const char *operation)
{
    if (FAILED(hr))
        throw EKQSFileRepair(QStringLiteral("修复服务 %1 调用失败：0x%2")
                                 .arg(QLatin1String(operation))
                                 .arg(quint32(hr), 8, 16, QLatin1Char('0')));
}

} // namespace

QString TKQSFileRepair::DefaultLibraryPath()
{
    return TGlobalInfo::ProgramFolder() + klib::platformLibraryName(QStringLiteral("KQSRepairProxy.dll"));
}

TKQSFileRepair::TKQSFileRepair(const QString &libraryPath) : m_libraryPath(libraryPath)
{
    if (!QFileInfo(libraryPath).isFile())
        throw EKQSFileRepair(QString::fromUtf8(kNoLibrary));
    m_library.reset(new QLibrary(libraryPath));
    if (!m_library->load())
        throw EKQSFileRepair(QString::fromUtf8(kLoadFailed).replace(QLatin1String("%s"), m_library->errorString()));
    try {
        auto getClassObject = reinterpret_cast<TDllGetClassObject>(m_library->resolve("DllGetClassObject"));
        if (!getClassObject)
            throw EKQSFileRepair(QString::fromUtf8(kNoEntry));
        IClassFactory *factory = nullptr;
        if (FAILED(getClassObject(CLSID_KQSFileRepair, IID_IClassFactory, reinterpret_cast<void **>(&factory))) || !factory)
            throw EKQSFileRepair(QString::fromUtf8(kNoService));
        void *service = nullptr;
        const HRESULT hr = factory->CreateInstance(nullptr, IID_IKQSFileRepair, &service);
        factory->Release();
        if (FAILED(hr) || !service)
            throw EKQSFileRepair(QString::fromUtf8(kNoService));
        m_service = static_cast<IKQSFileRepair *>(service);
        if (auto init = reinterpret_cast<TDllInitialize>(m_library->resolve("DllInitialize")))
            init(0);
    } catch (...) {
        if (m_service)
            m_service->Release();
        m_service = nullptr;
        m_library->unload();
        throw;
    }
}

TKQSFileRepair::~TKQSFileRepair()
{
    if (m_service)
        m_service->Release();
    m_service = nullptr;
    if (auto uninit = reinterpret_cast<TDllUninitialize>(m_library->resolve("DllUninitialize")))
        uninit();
    m_library->unload();
}

bool TKQSFileRepair::Connect(const QString &endpoint, const QString &clientId)
{
    if (!m_service)
        throw EKQSFileRepair(QString::fromUtf8(kNoService));
    int32_t result = 0;
    check(m_service->Connect(reinterpret_cast<const char16_t *>(endpoint.utf16()),
                             reinterpret_cast<const char16_t *>(clientId.utf16()), &result),
          "Connect");
    return result != 0;
}

bool TKQSFileRepair::Repair(const QString &fileName, IStream *contents)
{
    if (!m_service)
        throw EKQSFileRepair(QString::fromUtf8(kNoService));
    int32_t result = 0;
    check(m_service->Repair(reinterpret_cast<const char16_t *>(fileName.utf16()), contents, &result), "Repair");
    return result != 0;
}

bool TKQSFileRepair::CheckFile(const QString &fileName, IStream *contents)
{
    if (!m_service)
        throw EKQSFileRepair(QString::fromUtf8(kNoService));
    int32_t result = 0;
    check(m_service->CheckFile(reinterpret_cast<const char16_t *>(fileName.utf16()), contents, &result), "CheckFile");
    return result != 0;
}

// ---- the stream over the caller's bytes ----

TBytesStreamAdapter::TBytesStreamAdapter(QByteArray *bytes) : m_bytes(bytes) {}

HRESULT TBytesStreamAdapter::QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IStream) {
        *out = static_cast<IStream *>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG TBytesStreamAdapter::AddRef() { return ++m_refs; }

ULONG TBytesStreamAdapter::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT TBytesStreamAdapter::Read(void *buffer, ULONG count, ULONG *bytesRead)
{
    if (!buffer && count)
        return STG_E_INVALIDPOINTER;
    const qint64 available = qMax<qint64>(0, m_bytes->size() - m_position);
    const qint64 n = qMin<qint64>(count, available);
    if (n > 0)
        std::memcpy(buffer, m_bytes->constData() + m_position, size_t(n));
    m_position += n;
    if (bytesRead)
        *bytesRead = ULONG(n);
    return n < qint64(count) ? S_FALSE : S_OK;
}

HRESULT TBytesStreamAdapter::Write(const void *buffer, ULONG count, ULONG *bytesWritten)
{
    if (!buffer && count)
        return STG_E_INVALIDPOINTER;
    const qint64 end = m_position + qint64(count);
    if (end > std::numeric_limits<int>::max())
        return STG_E_WRITEFAULT;
    if (end > m_bytes->size())
        m_bytes->resize(int(end));
    if (count)
        std::memcpy(m_bytes->data() + m_position, buffer, count);
    m_position = end;
    if (bytesWritten)
        *bytesWritten = count;
    return S_OK;
}

HRESULT TBytesStreamAdapter::Seek(int64_t move, uint32_t origin, uint64_t *newPosition)
{
    qint64 base = 0;
    switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = m_position; break;
    case STREAM_SEEK_END: base = m_bytes->size(); break;
    default: return STG_E_INVALIDFUNCTION;
    }
    const qint64 target = base + move;
    if (target < 0)
        return STG_E_INVALIDFUNCTION;
    m_position = target;
    if (newPosition)
        *newPosition = uint64_t(target);
    return S_OK;
}

HRESULT TBytesStreamAdapter::SetSize(uint64_t newSize)
{
    if (newSize > uint64_t(std::numeric_limits<int>::max()))
        return STG_E_WRITEFAULT;
    m_bytes->resize(int(newSize));
    return S_OK;
}

HRESULT TBytesStreamAdapter::CopyTo(IStream *target, uint64_t count, uint64_t *bytesRead, uint64_t *bytesWritten)
{
    if (!target)
        return STG_E_INVALIDPOINTER;
    const qint64 available = qMax<qint64>(0, m_bytes->size() - m_position);
    const qint64 n = qMin<qint64>(qint64(qMin<uint64_t>(count, uint64_t(available))), available);
    ULONG written = 0;
    const HRESULT hr = target->Write(m_bytes->constData() + m_position, ULONG(n), &written);
    m_position += n;
    if (bytesRead)
        *bytesRead = uint64_t(n);
    if (bytesWritten)
        *bytesWritten = written;
    return hr;
}

HRESULT TBytesStreamAdapter::Commit(uint32_t) { return S_OK; }
HRESULT TBytesStreamAdapter::Revert() { return S_OK; }
HRESULT TBytesStreamAdapter::LockRegion(uint64_t, uint64_t, uint32_t) { return STG_E_INVALIDFUNCTION; }
HRESULT TBytesStreamAdapter::UnlockRegion(uint64_t, uint64_t, uint32_t) { return STG_E_INVALIDFUNCTION; }

HRESULT TBytesStreamAdapter::Stat(STATSTG *statistics, uint32_t)
{
    if (!statistics)
        return STG_E_INVALIDPOINTER;
    std::memset(statistics, 0, sizeof(STATSTG));
    statistics->type = STGTY_STREAM;
    statistics->cbSize = uint64_t(m_bytes->size());
    return S_OK;
}

HRESULT TBytesStreamAdapter::Clone(IStream **newStream)
{
    if (!newStream)
        return STG_E_INVALIDPOINTER;
    auto *copy = new TBytesStreamAdapter(m_bytes);
    copy->m_position = m_position;
    *newStream = copy;
    return S_OK;
}

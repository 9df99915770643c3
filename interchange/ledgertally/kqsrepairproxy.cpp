#include "kqsrepairproxy.h"
#include "com/kclassfactory.h"
#include "lib/klibraryname.h"
#include "tallyglobal.h"
#include <QFileInfo>
#include <QLibrary>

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


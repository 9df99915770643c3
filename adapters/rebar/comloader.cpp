#include "comloader.h"
#include "kqtyerrors.h"
#include <cstdio>

TComObjectLoader::TComObjectLoader(const QString &libraryPath) : m_library(libraryPath)
{
    if (m_library.load())
        m_getClassObject = reinterpret_cast<TDllGetClassObject>(m_library.resolve("DllGetClassObject"));
    if (!m_getClassObject) {
        if (m_library.isLoaded())
            m_library.unload();
        kqty::raise(QStringLiteral("加载 %1 发生异常，找不到函数入口点").arg(libraryPath).toStdString());
    }
}

TComObjectLoader::~TComObjectLoader()
{
    m_library.unload();
}

HRESULT TComObjectLoader::CreateObject(REFCLSID clsid, REFIID iid, void **out)
{
    *out = nullptr;
    IClassFactory *factory = nullptr;
    HRESULT result = m_getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void **>(&factory));
    if (FAILED(result))
        return result;
    if (!factory)
        return E_POINTER;
    result = factory->CreateInstance(nullptr, iid, out);
    factory->Release();
    return FAILED(result) ? result : S_OK;
}

void krb::raiseOleError(HRESULT result)
{
    char text[32];
    std::snprintf(text, sizeof text, "OLE error %08X", uint32_t(result));
    throw EQtyAdapterError(text, result);
}

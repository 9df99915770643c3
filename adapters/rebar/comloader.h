#pragma once
// Loads a component-object library by path and creates its objects without registration,
// through its "DllGetClassObject" export and the class factory it hands out.
#include "com/kclassfactory.h"
#include <QLibrary>
#include <QString>

class TComObjectLoader {
public:
    // Raises "加载 %s 发生异常，找不到函数入口点" when the library or its export is missing.
    explicit TComObjectLoader(const QString &libraryPath);
    ~TComObjectLoader();
    TComObjectLoader(const TComObjectLoader &) = delete;
    TComObjectLoader &operator=(const TComObjectLoader &) = delete;

    // The first failing result code, or 0 with the new object in out.
    HRESULT CreateObject(REFCLSID clsid, REFIID iid, void **out);

private:
    QLibrary m_library;
    TDllGetClassObject m_getClassObject = nullptr;
};

namespace krb {
// A failed outside call: an error carrying its result code.
[[noreturn]] void raiseOleError(HRESULT result);
inline void oleCheck(HRESULT result)
{
    if (FAILED(result))
        raiseOleError(result);
}
} // namespace krb

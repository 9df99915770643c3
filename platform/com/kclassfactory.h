#pragma once
// The class factory of our component-object equivalent and the class-object export a library
// offers to be used without registration.
#include "com/kcombase.h"

// {00000001-0000-0000-C000-000000000046}
constexpr GUID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

struct IClassFactory : public IUnknown {
    virtual HRESULT CreateInstance(IUnknown *outer, REFIID iid, void **object) = 0;
    virtual HRESULT LockServer(int32_t lock) = 0;

protected:
    ~IClassFactory() = default;
};

// "DllGetClassObject": the class factory (or another interface of it) for a class ID.
extern "C" typedef HRESULT (*TDllGetClassObject)(REFCLSID clsid, REFIID iid, void **object);

/*
 * Supplies the base on which the stream and class-factory interfaces are built: identifiers
 * compared by their bytes, result codes whose sign tells failure, and the interface root that
 * governs lifetime. A caller asks an object for an interface through QueryInterface and gives each
 * reference back through Release.
 */
#pragma once
// Our own equivalent of the component-object root: 16-byte identifiers, result codes and the
// three-operation IUnknown interface, laid out in the usual order.
#include <cstdint>
#include <cstring>

// Signed on purpose of the tests below: a code with the top bit set turns negative, so 0x80004002
// becomes -2147467262 and FAILED holds.
typedef int32_t HRESULT;
typedef uint32_t ULONG;

// The fields take 4 + 2 + 2 + 8 = 16 bytes without padding, so the memcmp in operator== sees
// nothing but their values.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID &REFIID;
typedef const GUID &REFGUID;
typedef const GUID &REFCLSID;

inline bool operator==(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID &a, const GUID &b) { return !(a == b); }
inline bool IsEqualGUID(const GUID &a, const GUID &b) { return a == b; }
inline bool IsEqualIID(const GUID &a, const GUID &b) { return a == b; }

constexpr HRESULT S_OK = 0;
// Positive, hence a success to SUCCEEDED; only a comparison with S_OK tells the two apart.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

// {00000000-0000-0000-C000-000000000046}
constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00020400-0000-0000-C000-000000000046}
constexpr GUID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void **out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Protected, so deleting through an interface pointer does not compile and Release remains the
    // way to let go.
    ~IUnknown() = default;
};

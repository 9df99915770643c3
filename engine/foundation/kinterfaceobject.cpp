/*
 * Implements reference counting and interface lookup, where a successful query takes a reference
 * that the caller must release.
 */
#include "kinterfaceobject.h"

HRESULT KInterfaceObject::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IUnknown) {
        AddRef();
        *out = static_cast<IUnknown *>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG KInterfaceObject::_AddRef()
{
    // Answers a flag, not the count: going from 2 to 3 still returns 1.
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1 != 0 ? 1 : 0;
}

ULONG KInterfaceObject::_Release()
{
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0)
        return 1;
    // Only the caller that takes the count to zero gets here; no member may be touched afterwards.
    delete this;
    return 0;
}

HRESULT KNoRefInterfaceObject::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IUnknown) {
        AddRef();
        *out = static_cast<IUnknown *>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT kDispatchQueryInterface(IUnknown *object, IUnknown *firstInterface, REFIID iid, void **out)
{
    if (iid == IID_IDispatch) {
        // The reference is counted on the object, although the pointer handed out is its first
        // interface.
        object->AddRef();
        *out = firstInterface;
        return S_OK;
    }
    if (iid == IID_IUnknown) {
        object->AddRef();
        *out = object;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

#pragma once
// Base classes of every engine object handed out through an interface.
#include "com/kcombase.h"
#include <atomic>

class KInterfaceObject : public IUnknown {
public:
    KInterfaceObject() : m_refCount(0) {}
    KInterfaceObject(const KInterfaceObject &) = delete;
    KInterfaceObject &operator=(const KInterfaceObject &) = delete;

    HRESULT QueryInterface(REFIID iid, void **out) override { return _QueryInterface(iid, out); }
    ULONG AddRef() override { return _AddRef(); }
    ULONG Release() override { return _Release(); }
    virtual ~KInterfaceObject() = default;

    // Bracket a constructor that hands the object out before it is complete.
    void doAddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void doRelease() { m_refCount.fetch_sub(1, std::memory_order_acq_rel); }

    int32_t refCount() const { return m_refCount.load(std::memory_order_acquire); }

protected:
    // Drops one reference unless it is the last one; true with the count left when it did.
    bool releaseUnlessLast(int32_t &left)
    {
        int32_t count = m_refCount.load(std::memory_order_acquire);
        while (count > 1)
            if (m_refCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
                left = count - 1;
                return true;
            }
        return false;
    }
    // Drops one reference; answers the count left.
    int32_t releaseCounted() { return m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }

    virtual HRESULT _QueryInterface(REFIID iid, void **out);
    virtual ULONG _AddRef();
    virtual ULONG _Release();

private:
    std::atomic<int32_t> m_refCount;
};

class KNoRefInterfaceObject : public IUnknown {
public:
    KNoRefInterfaceObject() = default;
    HRESULT QueryInterface(REFIID iid, void **out) override { return _QueryInterface(iid, out); }
    ULONG AddRef() override { return _AddRef(); }
    ULONG Release() override { return _Release(); }
    virtual ~KNoRefInterfaceObject() = default;

protected:
    virtual HRESULT _QueryInterface(REFIID iid, void **out);
    virtual ULONG _AddRef() { return 0xFFFFFFFFu; }
    virtual ULONG _Release() { return 0xFFFFFFFFu; }
};

// A class that adds interfaces (each derived from IUnknown) places this in its body so the
// IUnknown entries of every interface part continue in the object's own entries.
#define K_FORWARD_IUNKNOWN(Base)                                                                     \
    HRESULT QueryInterface(REFIID iid, void **out) override { return Base::QueryInterface(iid, out); } \
    ULONG AddRef() override { return Base::AddRef(); }                                              \
    ULONG Release() override { return Base::Release(); }

// Query rule for an object whose first interface is IDispatch-like: that identifier yields the
// first interface part, IUnknown's yields the object.
HRESULT kDispatchQueryInterface(IUnknown *object, IUnknown *firstInterface, REFIID iid, void **out);

// Releases an interface pointer and clears it.
template <class T> inline void kSafeRelease(T *&p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

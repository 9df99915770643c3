#pragma once
// A counted reference to an interface object: copying adds a reference, destruction releases
// it. Operations that hand out an interface return one of these, so the caller's reference is
// released when it goes out of scope.
#include "com/kcombase.h"
#include <cstddef>
#include <utility>

template <class T> class KIntfPtr {
public:
    KIntfPtr() = default;
    KIntfPtr(std::nullptr_t) {}
    // Takes a new reference of its own.
    KIntfPtr(T *p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    KIntfPtr(const KIntfPtr &o) : KIntfPtr(o.m_p) {}
    KIntfPtr(KIntfPtr &&o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    template <class U> KIntfPtr(const KIntfPtr<U> &o) : KIntfPtr(static_cast<T *>(o.get())) {}
    ~KIntfPtr() { reset(); }

    KIntfPtr &operator=(const KIntfPtr &o)
    {
        KIntfPtr(o).swap(*this);
        return *this;
    }
    KIntfPtr &operator=(KIntfPtr &&o) noexcept
    {
        KIntfPtr(std::move(o)).swap(*this);
        return *this;
    }
    KIntfPtr &operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }

    // Adopts a reference the caller already owns (from an operation returning a raw pointer).
    static KIntfPtr adopt(T *p)
    {
        KIntfPtr r;
        r.m_p = p;
        return r;
    }
    // Gives up the reference without releasing it.
    T *detach()
    {
        T *p = m_p;
        m_p = nullptr;
        return p;
    }
    void reset()
    {
        if (T *p = m_p) {
            m_p = nullptr;
            p->Release();
        }
    }
    void swap(KIntfPtr &o) noexcept { std::swap(m_p, o.m_p); }

    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    T &operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const KIntfPtr &o) const { return m_p == o.m_p; }
    bool operator!=(const KIntfPtr &o) const { return m_p != o.m_p; }
    bool operator==(std::nullptr_t) const { return m_p == nullptr; }
    bool operator!=(std::nullptr_t) const { return m_p != nullptr; }

private:
    T *m_p = nullptr;
};

template <class T> KIntfPtr<T> adoptIntf(T *p) { return KIntfPtr<T>::adopt(p); }

// Asks an object for another of its interfaces; null when it has none.
template <class T> KIntfPtr<T> queryIntf(IUnknown *object, REFIID iid)
{
    void *out = nullptr;
    if (!object || object->QueryInterface(iid, &out) != S_OK)
        return {};
    return KIntfPtr<T>::adopt(static_cast<T *>(out));
}

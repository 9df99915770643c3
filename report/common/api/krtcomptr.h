#pragma once
// Smart pointers over report interfaces: KComPtr holds one reference of a counted object,
// KRTNoRefComPtr points at an object that lives inside its parent and never releases it.
#include <cstdint>

template <class T> class KComPtr {
public:
    KComPtr() : p(nullptr) {}
    KComPtr(T *ptr) : p(ptr)
    {
        if (p)
            p->AddRef();
    }
    // Takes over the caller's reference; the flag only selects this form.
    KComPtr(T *ptr, bool) : p(ptr) {}
    KComPtr(const KComPtr &other) : p(other.p)
    {
        if (p)
            p->AddRef();
    }
    ~KComPtr()
    {
        if (p)
            p->Release();
    }

    operator T *() const { return p; }
    T &operator*() const { return *p; }
    T *operator->() const { return p; }
    // An out-parameter: what the callee writes replaces the held interface, so that one is
    // released and cleared first rather than leaked.
    T **operator&()
    {
        Release();
        return &p;
    }
    bool operator!() const { return p == nullptr; }
    bool isNull() const { return p == nullptr; }
    bool operator==(T *other) const { return p == other; }
    bool operator!=(T *other) const { return p != other; }
    bool operator<(T *other) const
    {
        return reinterpret_cast<uintptr_t>(p) < reinterpret_cast<uintptr_t>(other);
    }

    void AddRef()
    {
        if (p)
            p->AddRef();
    }
    void Release()
    {
        if (p) {
            T *old = p;
            p = nullptr;
            old->Release();
        }
    }
    void Attach(T *ptr)
    {
        if (p)
            p->Release();
        p = ptr;
    }
    T *Detach()
    {
        T *old = p;
        p = nullptr;
        return old;
    }

    T *operator=(T *ptr)
    {
        if (ptr != p) {
            if (ptr)
                ptr->AddRef();
            T *old = p;
            p = ptr;
            if (old)
                old->Release();
        }
        return p;
    }
    // Adds the new reference before the old one goes: the new object may live only through the
    // old one (a child held by its parent).
    T *operator=(const KComPtr &other)
    {
        if (other.p != p) {
            T *next = other.p;
            if (next)
                next->AddRef();
            T *old = p;
            p = next;
            if (old)
                old->Release();
        }
        return p;
    }

protected:
    T *p;
};

template <class T> class KRTNoRefComPtr {
public:
    KRTNoRefComPtr() : p(nullptr) {}
    KRTNoRefComPtr(T *ptr) : p(ptr)
    {
        if (p)
            p->AddRef();
    }
    KRTNoRefComPtr(T *ptr, bool) : p(ptr) {}
    KRTNoRefComPtr(const KRTNoRefComPtr &other) : p(other.p)
    {
        if (p)
            p->AddRef();
    }
    ~KRTNoRefComPtr() = default;

    operator T *() const { return p; }
    T &operator*() const { return *p; }
    T *operator->() const { return p; }
    T **operator&() { return &p; }
    bool operator!() const { return p == nullptr; }
    bool isNull() const { return p == nullptr; }
    bool operator==(T *other) const { return p == other; }
    bool operator!=(T *other) const { return p != other; }
    bool operator<(T *other) const
    {
        return reinterpret_cast<uintptr_t>(p) < reinterpret_cast<uintptr_t>(other);
    }

    void AddRef()
    {
        if (p)
            p->AddRef();
    }
    void Attach(T *ptr) { p = ptr; }
    T *Detach()
    {
        T *old = p;
        p = nullptr;
        return old;
    }
    T *operator=(T *ptr)
    {
        if (ptr != p) {
            if (ptr)
                ptr->AddRef();
            p = ptr;
        }
        return p;
    }
    T *operator=(const KRTNoRefComPtr &other) { return operator=(other.p); }

protected:
    T *p;
};

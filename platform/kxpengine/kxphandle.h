#pragma once
// A counted interface pointer: null, or one reference of its own. The wrappers hold one each.
#include <utility>

template <class I> class KXPHandle {
public:
    KXPHandle() = default;
    // Adds a reference of its own.
    explicit KXPHandle(I *p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    // Takes over a reference the caller was given.
    static KXPHandle adopt(I *p)
    {
        KXPHandle h;
        h.m_p = p;
        return h;
    }
    KXPHandle(const KXPHandle &o) : KXPHandle(o.m_p) {}
    KXPHandle(KXPHandle &&o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    KXPHandle &operator=(KXPHandle o) noexcept
    {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~KXPHandle()
    {
        if (m_p)
            m_p->Release();
    }
    I *get() const { return m_p; }
    I *operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    I *m_p = nullptr;
};

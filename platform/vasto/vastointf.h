#pragma once
// Holder of one reference to an interface object: takes over a reference handed out by a
// factory (Adopt) or adds its own (Share), and releases it when it goes.
#include <utility>

template <class T> class KIntfPtr;

template <class T>
class TIntf {
public:
    TIntf() = default;
    TIntf(std::nullptr_t) {}
    TIntf(const TIntf &other) : m_p(other.m_p) { if (m_p) m_p->AddRef(); }
    TIntf(TIntf &&other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    template <class U>
    TIntf(const TIntf<U> &other) : m_p(other.get()) { if (m_p) m_p->AddRef(); }
    // The XML document unit hands out its interfaces in the interchange's holder.
    template <class U>
    TIntf(const KIntfPtr<U> &other) : m_p(other.get()) { if (m_p) m_p->AddRef(); }
    template <class U>
    TIntf(KIntfPtr<U> &&other) noexcept : m_p(other.detach()) {}
    ~TIntf() { reset(); }

    static TIntf Adopt(T *p) { TIntf r; r.m_p = p; return r; }
    static TIntf Share(T *p) { TIntf r; r.m_p = p; if (p) p->AddRef(); return r; }

    TIntf &operator=(TIntf other) noexcept { std::swap(m_p, other.m_p); return *this; }
    void reset() { if (m_p) { T *p = m_p; m_p = nullptr; p->Release(); } }
    // Hands the reference to the caller.
    T *detach() { T *p = m_p; m_p = nullptr; return p; }

    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    T &operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const TIntf &o) const { return m_p == o.m_p; }
    bool operator!=(const TIntf &o) const { return m_p != o.m_p; }

private:
    T *m_p = nullptr;
};

#pragma once
// Text-keyed tables of interface references: one reference per value (TStrKeyIntfHash), or one
// interface list per key (TStrKeyIntfListHash), each list guarded by a lock of its own.
#include "com/kcombase.h"
#include "vasto/vastohashutils.h"

#include <QByteArray>
#include <atomic>
#include <mutex>
#include <vector>

// {2F0C7B1E-5A43-4C8D-9E61-7B3D0A5C9F12}
constexpr GUID IID_IInterfaceList = {0x2F0C7B1E, 0x5A43, 0x4C8D, {0x9E, 0x61, 0x7B, 0x3D, 0x0A, 0x5C, 0x9F, 0x12}};

// A list of interface references, each slot holding one reference. Get hands out a new one.
struct IInterfaceList : IUnknown {
    virtual int Count() = 0;
    virtual IUnknown *Get(int index) = 0;
    virtual int Add(IUnknown *item) = 0;
    virtual int IndexOf(IUnknown *item) = 0;
    // The former index of the first equal reference, or -1.
    virtual int Remove(IUnknown *item) = 0;
    virtual void Clear() = 0;

protected:
    ~IInterfaceList() = default;
};

class TInterfaceList final : public IInterfaceList {
public:
    TInterfaceList() = default;
    TInterfaceList(const TInterfaceList &) = delete;
    TInterfaceList &operator=(const TInterfaceList &) = delete;

    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override { return ULONG(++m_refCount); }
    ULONG Release() override;

    int Count() override;
    // Null for an index outside the list.
    IUnknown *Get(int index) override;
    int Add(IUnknown *item) override;
    int IndexOf(IUnknown *item) override;
    int Remove(IUnknown *item) override;
    void Clear() override;

private:
    ~TInterfaceList();
    std::atomic<long> m_refCount{0};
    std::mutex m_lock;
    std::vector<IUnknown *> m_items;
};

class TStrKeyIntfHash {
public:
    explicit TStrKeyIntfHash(quint32 bucketCount = 257) : m_hash(bucketCount, false) {}
    ~TStrKeyIntfHash() { Clear(); }
    TStrKeyIntfHash(const TStrKeyIntfHash &) = delete;
    TStrKeyIntfHash &operator=(const TStrKeyIntfHash &) = delete;

    // Takes one reference; a key already present raises the table's duplicate error.
    void Add(const QByteArray &key, IUnknown *value);
    // A new reference, or null when the key is absent.
    IUnknown *Find(const QByteArray &key) const;
    // Hands the table's reference to the caller and removes the key; null when absent.
    IUnknown *Extract(const QByteArray &key);
    void Clear();
    int Count() const { return m_hash.Count(); }
    QVector<QByteArray> Keys() const;

private:
    TStrKeyHash m_hash;
};

class TStrKeyIntfListHash {
public:
    explicit TStrKeyIntfListHash(quint32 bucketCount = 257) : m_table(bucketCount) {}

    void AddIntf(const QByteArray &key, IUnknown *item);
    // A new list with one reference for the caller holding a copy of the key's list, or null.
    IInterfaceList *GetIntfList(const QByteArray &key) const;
    // Removes the first equal reference; a key whose list becomes empty goes.
    void RemoveIntf(const QByteArray &key, IUnknown *item);
    // The number of keys.
    int Count() const { return m_table.Count(); }

private:
    IInterfaceList *ListOf(const QByteArray &key) const;
    TStrKeyIntfHash m_table;
};

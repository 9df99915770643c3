#pragma once
// Chained hash tables shared by the libraries of the second tool chain (the extraction library,
// the pricing plug-in): text, integer and object keys over one chained design. Single-threaded;
// a caller that shares a table between threads guards it itself.
#include "vasto/vastoerror.h"

#include <QByteArray>
#include <QVector>
#include <vector>

namespace vastohash {
// The text key hash: h = h * 95 + b - 31 over the bytes, ASCII letters folded to upper case
// unless the table is case-sensitive.
quint32 HashText(const QByteArray &key, bool caseSensitive = false);
// Keys are equal when their bytes are equal after the same folding, so equal keys always
// share a bucket (a locale-aware comparison could not promise that).
bool SameText(const QByteArray &a, const QByteArray &b, bool caseSensitive = false);
[[noreturn]] void RaiseDuplicate(const QString &keyText);
[[noreturn]] void RaiseMissing(const QString &keyText);
QString KeyText(const QByteArray &key);
QString KeyText(qint32 key);
QString KeyText(const void *key);
} // namespace vastohash

template <class K, class V>
class TKeyedHash {
public:
    struct TEntry {
        TEntry *Next;
        K Key;
        V Value;
    };

    TKeyedHash(quint32 bucketCount, bool allowDuplicates)
        : m_allowDuplicates(allowDuplicates), m_initialBucketCount(bucketCount ? bucketCount : 1)
    {
        Resize(m_initialBucketCount);
    }
    virtual ~TKeyedHash() { FreeEntries(); }
    TKeyedHash(const TKeyedHash &) = delete;
    TKeyedHash &operator=(const TKeyedHash &) = delete;

    TEntry *FindValue(const K &key) const
    {
        for (TEntry *e = m_buckets[BucketOf(key)]; e; e = e->Next) {
            if (SameKey(e->Key, key))
                return e;
        }
        return nullptr;
    }
    TEntry *Find(const K &key) const { return FindValue(key); }
    // The link that points at the key's node, or the chain's final null link.
    TEntry **FindSlot(const K &key)
    {
        TEntry **link = &m_buckets[BucketOf(key)];
        while (*link && !SameKey((*link)->Key, key))
            link = &(*link)->Next;
        return link;
    }

    void Clear()
    {
        FreeEntries();
        Resize(m_initialBucketCount);
    }

    quint32 BucketCount() const { return quint32(m_buckets.size()); }
    int Count() const { return m_count; }
    bool AllowDuplicates() const { return m_allowDuplicates; }
    quint32 InitialSize() const { return m_initialBucketCount; }
    bool AutoGrow() const { return m_autoGrow; }
    void SetAutoGrow(bool value) { m_autoGrow = value; }
    // Bucket by bucket in index order, each chain from its head (the newest first).
    QVector<TEntry *> GetNodes() const { return EntryList(); }

protected:
    virtual quint32 HashOf(const K &key) const = 0;
    virtual bool SameKey(const K &a, const K &b) const = 0;

    virtual void Grow()
    {
        const quint32 n = BucketCount();
        if (n < 9)
            Resize(n + 4);
        else if (n <= 64)
            Resize(n + 16);
        else
            Resize(n + n / 2);
    }

    void Resize(quint32 newCount)
    {
        VastoAssert(newCount != 0, "TKeyedHash.Resize: bucket count must not be 0");
        if (newCount % 2 == 0)
            ++newCount;
        std::vector<TEntry *> old(newCount, nullptr);
        old.swap(m_buckets);
        for (TEntry *head : old) {
            for (TEntry *e = head; e;) {
                TEntry *next = e->Next;
                TEntry *&slot = m_buckets[BucketOf(e->Key)];
                e->Next = slot;
                slot = e;
                e = next;
            }
        }
    }

    TEntry *AddEntry(const K &key, const V &value)
    {
        if (!m_allowDuplicates && FindValue(key))
            vastohash::RaiseDuplicate(vastohash::KeyText(key));
        if (m_autoGrow && quint32(m_count) == BucketCount())
            Grow();
        TEntry *&slot = m_buckets[BucketOf(key)];
        slot = new TEntry{slot, key, value};
        ++m_count;
        return slot;
    }

    void RemoveEntry(const K &key)
    {
        for (TEntry **link = &m_buckets[BucketOf(key)]; *link; link = &(*link)->Next) {
            if (SameKey((*link)->Key, key)) {
                TEntry *e = *link;
                *link = e->Next;
                delete e;
                --m_count;
                return;
            }
        }
        vastohash::RaiseMissing(vastohash::KeyText(key));
    }

    // Bucket by bucket in index order, each chain from its head.
    QVector<TEntry *> EntryList() const
    {
        QVector<TEntry *> result;
        result.reserve(m_count);
        for (TEntry *head : m_buckets) {
            for (TEntry *e = head; e; e = e->Next)
                result.append(e);
        }
        return result;
    }

private:
    quint32 BucketOf(const K &key) const { return HashOf(key) % quint32(m_buckets.size()); }

    void FreeEntries()
    {
        for (TEntry *&head : m_buckets) {
            for (TEntry *e = head; e;) {
                TEntry *next = e->Next;
                delete e;
                e = next;
            }
            head = nullptr;
        }
        m_count = 0;
    }

    bool m_allowDuplicates;
    bool m_autoGrow = true;
    quint32 m_initialBucketCount;
    qint32 m_count = 0;
    std::vector<TEntry *> m_buckets;
};

// Text key to a word (an integer, or a pointer held as one).
// CaseSensitive is false unless a user sets it, and only before the first Add: keys placed under
// one rule are not found again under the other.
class TStrKeyHash : public TKeyedHash<QByteArray, qintptr> {
public:
    explicit TStrKeyHash(quint32 bucketCount = 257, bool allowDuplicates = false)
        : TKeyedHash(bucketCount, allowDuplicates) {}
    TEntry *Add(const QByteArray &key, qintptr value) { return AddEntry(key, value); }
    // -1 when the key is absent.
    qintptr ValueOf(const QByteArray &key) const;
    void Remove(const QByteArray &key) { RemoveEntry(key); }
    QVector<TEntry *> Entries() const { return EntryList(); }

    bool CaseSensitive = false;

protected:
    quint32 HashOf(const QByteArray &key) const override { return vastohash::HashText(key, CaseSensitive); }
    bool SameKey(const QByteArray &a, const QByteArray &b) const override
    {
        return vastohash::SameText(a, b, CaseSensitive);
    }
};

class TIntKeyHash : public TKeyedHash<qint32, void *> {
public:
    explicit TIntKeyHash(quint32 bucketCount = 257, bool allowDuplicates = false)
        : TKeyedHash(bucketCount, allowDuplicates) {}
    void Add(qint32 key, void *value) { AddEntry(key, value); }

protected:
    quint32 HashOf(const qint32 &key) const override { return quint32(key); }
    bool SameKey(const qint32 &a, const qint32 &b) const override { return a == b; }
};

class TIntKeyStrHash : public TKeyedHash<qint32, QByteArray> {
public:
    explicit TIntKeyStrHash(quint32 bucketCount = 257, bool allowDuplicates = false)
        : TKeyedHash(bucketCount, allowDuplicates) {}
    void Add(qint32 key, const QByteArray &value) { AddEntry(key, value); }
    // The empty text when the key is absent.
    QByteArray ValueOf(qint32 key) const;

protected:
    quint32 HashOf(const qint32 &key) const override { return quint32(key); }
    bool SameKey(const qint32 &a, const qint32 &b) const override { return a == b; }
};

// Object reference to a pointer; the hash is the address.
class TObjKeyHash : public TKeyedHash<const void *, void *> {
public:
    explicit TObjKeyHash(quint32 bucketCount = 257, bool allowDuplicates = false)
        : TKeyedHash(bucketCount, allowDuplicates) {}
    TEntry *Add(const void *key, void *value) { return AddEntry(key, value); }
    void Remove(const void *key) { RemoveEntry(key); }

    class Enumerator;
    Enumerator GetEnumerator() const;

protected:
    quint32 HashOf(const void *const &key) const override
    {
        const quint64 v = quint64(quintptr(key));
        return quint32(v ^ (v >> 32));
    }
    bool SameKey(const void *const &a, const void *const &b) const override { return a == b; }
};

// Walks a snapshot of the nodes taken at creation, starting before the first.
class TObjKeyHash::Enumerator {
public:
    explicit Enumerator(const TObjKeyHash &hash) : m_nodes(hash.GetNodes()) {}
    bool MoveNext() { return ++m_index < m_nodes.size(); }
    TEntry *Current() const { return m_nodes.at(m_index); }

private:
    QVector<TEntry *> m_nodes;
    int m_index = -1;
};

inline TObjKeyHash::Enumerator TObjKeyHash::GetEnumerator() const { return Enumerator(*this); }

class TStrKeyStrHash : public TKeyedHash<QByteArray, QByteArray> {
public:
    explicit TStrKeyStrHash(quint32 bucketCount = 257, bool allowDuplicates = false)
        : TKeyedHash(bucketCount, allowDuplicates) {}
    TEntry *Add(const QByteArray &key, const QByteArray &value) { return AddEntry(key, value); }
    // The empty text when the key is absent.
    QByteArray ValueOf(const QByteArray &key) const;
    QVector<TEntry *> Entries() const { return EntryList(); }

protected:
    quint32 HashOf(const QByteArray &key) const override { return vastohash::HashText(key); }
    bool SameKey(const QByteArray &a, const QByteArray &b) const override { return vastohash::SameText(a, b); }
};

// Text key to an object, over one TStrKeyHash that refuses duplicates; when it owns its
// objects it deletes them on Remove, Clear and destruction.
template <class T>
class TStrKeyObjHash {
public:
    explicit TStrKeyObjHash(quint32 bucketCount = 257, bool ownsObjects = false)
        : m_hash(bucketCount, false), m_ownsObjects(ownsObjects) {}
    ~TStrKeyObjHash() { Clear(); }
    TStrKeyObjHash(const TStrKeyObjHash &) = delete;
    TStrKeyObjHash &operator=(const TStrKeyObjHash &) = delete;

    void Add(const QByteArray &key, T *object) { m_hash.Add(key, reinterpret_cast<qintptr>(object)); }
    T *Get(const QByteArray &key) const
    {
        const TStrKeyHash::TEntry *e = m_hash.FindValue(key);
        return e ? reinterpret_cast<T *>(e->Value) : nullptr;
    }
    T *operator[](const QByteArray &key) const { return Get(key); }

    void Remove(const QByteArray &key)
    {
        if (m_ownsObjects) {
            if (TStrKeyHash::TEntry *e = m_hash.FindValue(key)) {
                T *object = reinterpret_cast<T *>(e->Value);
                // A failing destructor must not leave the entry pointing at freed memory.
                e->Value = 0;
                delete object;
            }
        }
        m_hash.Remove(key);
    }

    void Clear()
    {
        if (m_ownsObjects) {
            for (TStrKeyHash::TEntry *e : m_hash.Entries()) {
                T *object = reinterpret_cast<T *>(e->Value);
                e->Value = 0;
                delete object;
            }
        }
        m_hash.Clear();
    }

    QVector<T *> Objects() const
    {
        QVector<T *> result;
        for (const TStrKeyHash::TEntry *e : m_hash.Entries())
            result.append(reinterpret_cast<T *>(e->Value));
        return result;
    }
    QVector<QByteArray> Keys() const
    {
        QVector<QByteArray> result;
        for (const TStrKeyHash::TEntry *e : m_hash.Entries())
            result.append(e->Key);
        return result;
    }

    int Count() const { return m_hash.Count(); }
    quint32 BucketCount() const { return m_hash.BucketCount(); }
    bool OwnsObjects() const { return m_ownsObjects; }

private:
    TStrKeyHash m_hash;
    bool m_ownsObjects;
};

#pragma once
// Hash indexes from a record's ID (its primary-key value) to an item: the table's own records,
// or the nodes of a pending insertion. The index neither owns nor counts its items (except in
// deleteAll) and has no lock; its owner serializes access. Lookups are O(1) on average.
#include "ktbrecordheap.h"
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <cstdint>
#include <utility>
#include <vector>

namespace ktbrecordid {
// The ID of an item: the item's own id()/idValue(), or those of the record it carries (an insert
// node has a `record` member).
template <class P> inline auto intID(P item, int) -> decltype(item->id()) { return item->id(); }
template <class P> inline auto intID(P item, long) -> decltype(item->record->id()) { return item->record->id(); }
template <class P> inline auto variantID(P item, int) -> decltype(item->idValue()) { return item->idValue(); }
template <class P> inline auto variantID(P item, long) -> decltype(item->record->idValue())
{
    return item->record->idValue();
}
} // namespace ktbrecordid

// A map from 32-bit keys to pointers in one flat array with open addressing: an index of a
// large table makes no allocation per record, and frees its entries at once. Offers the part
// of QHash that the ID indexes use.
template <class T> class KTBFlatIntMap {
public:
    bool isEmpty() const { return m_size == 0; }
    int size() const { return m_size; }
    void clear()
    {
        std::vector<Slot>().swap(m_slots);
        m_size = m_used = 0;
    }
    // Room for count keys without growing on the way.
    void reserve(int count)
    {
        size_t capacity = 16;
        while (size_t(count) * 4 > capacity * 3)
            capacity *= 2;
        if (capacity > m_slots.size())
            rehash(capacity);
    }
    bool contains(int key) const { return at(key) >= 0; }
    T value(int key) const
    {
        const long i = at(key);
        return i < 0 ? T() : m_slots[size_t(i)].value;
    }
    void insert(int key, T item) { slotFor(key) = item; }
    // Asks for the slot a later call with key reads first.
    void prefetch(int key) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[hashOf(key) & (m_slots.size() - 1)]);
    }
    // Adds item under key unless the key is present already (false then, nothing changed).
    bool insertNew(int key, T item)
    {
        const int before = m_size;
        T &slot = slotFor(key);
        if (m_size == before)
            return false;
        slot = item;
        return true;
    }
    T &operator[](int key) { return slotFor(key); }
    int remove(int key)
    {
        const long i = at(key);
        if (i < 0)
            return 0;
        m_slots[size_t(i)].state = Gone;
        m_slots[size_t(i)].value = T();
        --m_size;
        return 1;
    }
    template <class F> void forEachValue(F f) const
    {
        for (const Slot &s : m_slots)
            if (s.state == Full)
                f(s.value);
    }

private:
    enum : uint8_t { Free, Full, Gone };
    struct Slot {
        T value;
        int key;
        uint8_t state;
    };
    static size_t hashOf(int key) { return size_t((uint64_t(uint32_t(key)) * 0x9E3779B97F4A7C15ull) >> 20); }
    long at(int key) const
    {
        if (m_size == 0)
            return -1;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
            const Slot &s = m_slots[i];
            if (s.state == Free)
                return -1;
            if (s.state == Full && s.key == key)
                return long(i);
        }
    }
    T &slotFor(int key)
    {
        const long found = at(key);
        if (found >= 0)
            return m_slots[size_t(found)].value;
        // Free and gone slots together stay under three quarters of the array.
        if ((m_used + 1) * 4 > m_slots.size() * 3)
            rehash(size_t(m_size + 1) * 2 > m_slots.size() ? m_slots.size() * 2 : m_slots.size());
        const size_t mask = m_slots.size() - 1;
        size_t i = hashOf(key) & mask;
        while (m_slots[i].state == Full)
            i = (i + 1) & mask;
        Slot &s = m_slots[i];
        if (s.state == Free)
            ++m_used;
        s.state = Full;
        s.key = key;
        s.value = T();
        ++m_size;
        return s.value;
    }
    void rehash(size_t capacity)
    {
        if (capacity < 16)
            capacity = 16;
        // A large index is filled at random places: on huge pages that takes few page faults.
        std::vector<Slot> old;
        old.reserve(capacity);
        ktbheap::adviseHugePages(old.data(), capacity * sizeof(Slot));
        old.assign(capacity, Slot{T(), 0, Free});
        old.swap(m_slots);
        const size_t mask = capacity - 1;
        for (const Slot &s : old) {
            if (s.state != Full)
                continue;
            size_t i = hashOf(s.key) & mask;
            while (m_slots[i].state == Full)
                i = (i + 1) & mask;
            m_slots[i] = s;
        }
        m_used = m_size;
    }

    std::vector<Slot> m_slots; // a power of two long, or empty
    int m_size = 0;            // full slots
    size_t m_used = 0;         // full and gone slots
};

namespace ktbrecordid {
template <class K, class T, class F> void forEachValue(const QHash<K, T> &hash, F f)
{
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        f(it.value());
}
template <class T, class F> void forEachValue(const KTBFlatIntMap<T> &map, F f) { map.forEachValue(f); }
} // namespace ktbrecordid

template <class T> class CKTBRecordIDHash {
public:
    CKTBRecordIDHash() = default;
    CKTBRecordIDHash(const CKTBRecordIDHash &) = delete;
    CKTBRecordIDHash &operator=(const CKTBRecordIDHash &) = delete;

    virtual ~CKTBRecordIDHash() = default;
    virtual void add(T item) = 0;
    virtual int remove(int key) { return remove(QVariant(key)); }
    virtual int remove(const QVariant &key) = 0;
    virtual void remove(T item) = 0;
    virtual bool contains(int key) { return contains(QVariant(key)); }
    virtual bool contains(const QVariant &key) = 0;
    virtual T find(int key) { return find(QVariant(key)); }
    virtual T find(const QVariant &key) = 0;
    virtual T value(int key) { return value(QVariant(key)); }
    virtual T &operator[](int key) { return operator[](QVariant(key)); }
    virtual T value(const QVariant &key) = 0;
    virtual T &operator[](const QVariant &key) = 0;
    virtual void insert(int key, T item) { insert(QVariant(key), item); }
    virtual void insert(const QVariant &key, T item) = 0;
    virtual void clear() = 0;
    // A hint: about count items are about to be added.
    virtual void reserve(int count) = 0;
    virtual bool isEmpty() = 0;
    virtual bool empty() = 0;
    virtual int count() = 0;
    // Deletes every item once (an item stored under several keys included); the entries stay
    // and must be cleared.
    virtual void deleteAll() = 0;
};

// The shared body of the four key kinds. Conv converts a variant key (keyOf) and reads an
// item's key (itemKey).
template <class T, class Key, class Conv, class Map = QHash<Key, T>>
class CKTBRecordIDHashImpl : public CKTBRecordIDHash<T> {
public:
    using CKTBRecordIDHash<T>::remove;
    using CKTBRecordIDHash<T>::contains;
    using CKTBRecordIDHash<T>::find;
    using CKTBRecordIDHash<T>::value;
    using CKTBRecordIDHash<T>::operator[];
    using CKTBRecordIDHash<T>::insert;

    void add(T item) override { m_hash.insert(Conv::itemKey(item), item); }
    int remove(const QVariant &key) override { return m_hash.isEmpty() ? 0 : m_hash.remove(Conv::keyOf(key)); }
    void remove(T item) override
    {
        if (!m_hash.isEmpty())
            m_hash.remove(Conv::itemKey(item));
    }
    bool contains(const QVariant &key) override { return !m_hash.isEmpty() && m_hash.contains(Conv::keyOf(key)); }
    T find(const QVariant &key) override { return lookup(key); }
    T value(const QVariant &key) override { return lookup(key); }
    T &operator[](const QVariant &key) override { return m_hash[Conv::keyOf(key)]; }
    void insert(const QVariant &key, T item) override { m_hash.insert(Conv::keyOf(key), item); }
    void clear() override { m_hash.clear(); }
    void reserve(int count) override { m_hash.reserve(count); }
    bool isEmpty() override { return m_hash.isEmpty(); }
    bool empty() override { return m_hash.isEmpty(); }
    int count() override { return m_hash.size(); }
    void deleteAll() override
    {
        QSet<T> deleted;
        deleted.reserve(m_hash.size());
        ktbrecordid::forEachValue(m_hash, [&deleted](T item) {
            if (item && !deleted.contains(item)) {
                deleted.insert(item);
                delete item;
            }
        });
    }

protected:
    // No hashing at all on an empty index.
    T lookup(const QVariant &key) const { return m_hash.isEmpty() ? T() : m_hash.value(Conv::keyOf(key)); }

    Map m_hash;
};

namespace ktbrecordid {
struct IntKey {
    static int keyOf(const QVariant &key) { return key.toInt(); }
    template <class P> static int itemKey(P item) { return intID(item, 0); }
};
struct Int64Key {
    static quint64 keyOf(const QVariant &key) { return key.toULongLong(); }
    template <class P> static quint64 itemKey(P item) { return variantID(item, 0).toULongLong(); }
};
struct GUIDKey {
    static QUuid keyOf(const QVariant &key) { return key.toUuid(); }
    template <class P> static QUuid itemKey(P item) { return variantID(item, 0).toUuid(); }
};
// Exact comparison: letter case and blanks count.
struct StringKey {
    static QString keyOf(const QVariant &key) { return key.toString(); }
    template <class P> static QString itemKey(P item) { return variantID(item, 0).toString(); }
};
} // namespace ktbrecordid

template <class T>
class CKTBRecordIDIntHash : public CKTBRecordIDHashImpl<T, int, ktbrecordid::IntKey, KTBFlatIntMap<T>> {
    using Base = CKTBRecordIDHashImpl<T, int, ktbrecordid::IntKey, KTBFlatIntMap<T>>;

public:
    using Base::contains;
    using Base::find;
    using Base::insert;
    using Base::operator[];
    using Base::remove;
    using Base::value;

    // Integer keys go straight to the container, without a variant per call.
    int remove(int key) override { return this->m_hash.isEmpty() ? 0 : this->m_hash.remove(key); }
    bool contains(int key) override { return !this->m_hash.isEmpty() && this->m_hash.contains(key); }
    T find(int key) override { return this->m_hash.isEmpty() ? T() : this->m_hash.value(key); }
    T value(int key) override { return find(key); }
    T &operator[](int key) override { return this->m_hash[key]; }
    void insert(int key, T item) override { this->m_hash.insert(key, item); }
    KTBFlatIntMap<T> &map() { return this->m_hash; }
};

template <class T> class CKTBRecordIDInt64Hash : public CKTBRecordIDHashImpl<T, quint64, ktbrecordid::Int64Key> {};
template <class T> class CKTBRecordIDGUIDHash : public CKTBRecordIDHashImpl<T, QUuid, ktbrecordid::GUIDKey> {};
template <class T> class CKTBRecordIDStringHash : public CKTBRecordIDHashImpl<T, QString, ktbrecordid::StringKey> {};

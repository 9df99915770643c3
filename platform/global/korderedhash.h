#pragma once
// A hash walked in the order its keys were first inserted, the same on every run. A QHash is
// walked in an order that follows its per-process seed and its keys (fresh uuids each run), so
// what is listed from one (the projects of a comparison, the bills or measure items of a job)
// would come in another order each time. Lookups cost what a QHash's do; a removal leaves a gap
// that a later removal closes up once gaps are half the entries, so removals stay cheap too.
// Implicitly shared like the Qt containers: a copy costs little until one side writes.
#include <QHash>
#include <QList>
#include <QVector>

#include <cstddef>
#include <iterator>

template <class K, class V>
class KOrderedHash {
    struct Entry {
        K key;
        V value;
        bool live = true;
    };

public:
    using key_type = K;
    using mapped_type = V;

    // Walks the live entries in insertion order; the values are read-only through it.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = V;
        using difference_type = std::ptrdiff_t;
        using pointer = const V *;
        using reference = const V &;

        const_iterator() = default;
        const K &key() const { return m_entries->at(m_at).key; }
        const V &value() const { return m_entries->at(m_at).value; }
        const V &operator*() const { return value(); }
        const V *operator->() const { return &value(); }
        const_iterator &operator++()
        {
            ++m_at;
            skipGaps();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_at == other.m_at; }
        bool operator!=(const const_iterator &other) const { return m_at != other.m_at; }

    private:
        friend class KOrderedHash;
        const_iterator(const QVector<Entry> *entries, int at) : m_entries(entries), m_at(at) { skipGaps(); }
        void skipGaps()
        {
            while (m_at < m_entries->size() && !m_entries->at(m_at).live)
                ++m_at;
        }
        const QVector<Entry> *m_entries = nullptr;
        int m_at = 0;
    };
    using iterator = const_iterator;

    // The key's value, a default one appended at the end for a new key.
    V &operator[](const K &key)
    {
        const auto at = m_index.constFind(key);
        if (at != m_index.cend())
            return m_entries[at.value()].value;
        m_index.insert(key, m_entries.size());
        m_entries.append(Entry{key, V(), true});
        return m_entries.last().value;
    }
    // A key already present keeps its place and takes the new value.
    const_iterator insert(const K &key, const V &value)
    {
        (*this)[key] = value;
        return find(key);
    }
    V value(const K &key, const V &fallback = V()) const
    {
        const auto at = m_index.constFind(key);
        return at == m_index.cend() ? fallback : m_entries.at(at.value()).value;
    }
    bool contains(const K &key) const { return m_index.contains(key); }
    const_iterator find(const K &key) const
    {
        const auto at = m_index.constFind(key);
        return at == m_index.cend() ? end() : const_iterator(&m_entries, at.value());
    }
    const_iterator constFind(const K &key) const { return find(key); }
    int remove(const K &key)
    {
        const auto at = m_index.constFind(key);
        if (at == m_index.cend())
            return 0;
        const int i = at.value();
        m_index.remove(key);
        m_entries[i] = Entry{K(), V(), false};
        ++m_gaps;
        if (m_gaps * 2 > m_entries.size())
            closeGaps();
        return 1;
    }
    V take(const K &key)
    {
        const V taken = value(key);
        remove(key);
        return taken;
    }
    // The first key, in insertion order, whose value equals value.
    K key(const V &value, const K &fallback = K()) const
    {
        for (auto it = begin(); it != end(); ++it)
            if (it.value() == value)
                return it.key();
        return fallback;
    }
    QList<K> keys() const
    {
        QList<K> out;
        for (auto it = begin(); it != end(); ++it)
            out.append(it.key());
        return out;
    }
    QList<V> values() const
    {
        QList<V> out;
        for (auto it = begin(); it != end(); ++it)
            out.append(it.value());
        return out;
    }
    int size() const { return m_index.size(); }
    int count() const { return m_index.size(); }
    bool isEmpty() const { return m_index.isEmpty(); }
    void clear()
    {
        m_entries.clear();
        m_index.clear();
        m_gaps = 0;
    }
    // Gives this copy data of its own, as Qt's containers' detach() does.
    void detach()
    {
        m_entries.detach();
        m_index.detach();
    }

    const_iterator begin() const { return const_iterator(&m_entries, 0); }
    const_iterator end() const { return const_iterator(&m_entries, m_entries.size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

private:
    void closeGaps()
    {
        QVector<Entry> kept;
        kept.reserve(m_index.size());
        for (const Entry &e : qAsConst(m_entries))
            if (e.live) {
                m_index[e.key] = kept.size();
                kept.append(e);
            }
        m_entries = kept;
        m_gaps = 0;
    }

    QVector<Entry> m_entries;
    QHash<K, int> m_index;
    int m_gaps = 0;
};

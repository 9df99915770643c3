#pragma once
// Containers that job threads and the GUI thread share. Each guards one Qt container with its own
// mutex; every operation takes the lock for its own duration only. Iterate over snapshot(): a copy
// made under the lock that shares no data with the container. A shared copy would be cheaper, but
// Qt's containers decide whether to copy before a write by a reference count they read without
// ordering, so a write after the other thread let go of its copy would touch the block that thread
// just read with nothing ordering the two. Values are stored as given: a container of pointers
// never owns or frees them.
#include "korderedhash.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

#include <utility>

// Key-value containers: KLockedHash<K, V> over QHash, KLockedMap<K, V> over QMap (key order),
// KLockedOrderedHash<K, V> over KOrderedHash (the order keys were first inserted).
template <class Container>
class KLockedAssociative {
public:
    using Key = typename Container::key_type;
    using T = typename Container::mapped_type;

    KLockedAssociative() = default;
    // Tables that are replaced and read together share one mutex: held(lock) then reaches each
    // of them within one locked step.
    explicit KLockedAssociative(QMutex &shared) : m_lock(&shared) {}
    KLockedAssociative(const KLockedAssociative &) = delete;
    KLockedAssociative &operator=(const KLockedAssociative &) = delete;

    T value(const Key &key, const T &defaultValue = T()) const
    {
        QMutexLocker lock(m_lock);
        return m_data.value(key, defaultValue);
    }
    bool contains(const Key &key) const
    {
        QMutexLocker lock(m_lock);
        return m_data.contains(key);
    }
    // Replaces the value of an existing key.
    void insert(const Key &key, const T &value)
    {
        QMutexLocker lock(m_lock);
        m_data.insert(key, value);
    }
    // Inserts only when the key is absent; true when it did.
    bool insertIfAbsent(const Key &key, const T &value)
    {
        QMutexLocker lock(m_lock);
        if (m_data.contains(key))
            return false;
        m_data.insert(key, value);
        return true;
    }
    // The value of the key; when absent, make() is called under the lock and its result stored.
    template <class Make>
    T valueOrInsert(const Key &key, Make &&make)
    {
        QMutexLocker lock(m_lock);
        auto it = m_data.find(key);
        if (it == m_data.end())
            it = m_data.insert(key, make());
        return it.value();
    }
    // Runs change(T &) on the key's value under the lock, inserting a default value first when
    // the key is absent (for values that are containers themselves).
    template <class Change>
    void update(const Key &key, Change &&change)
    {
        QMutexLocker lock(m_lock);
        change(m_data[key]);
    }
    int remove(const Key &key)
    {
        QMutexLocker lock(m_lock);
        return int(m_data.remove(key));
    }
    T take(const Key &key)
    {
        QMutexLocker lock(m_lock);
        return m_data.take(key);
    }
    // The first key (in the container's order) whose value equals value.
    Key key(const T &value, const Key &defaultKey = Key()) const
    {
        QMutexLocker lock(m_lock);
        return m_data.key(value, defaultKey);
    }
    QList<Key> keys() const
    {
        QMutexLocker lock(m_lock);
        return m_data.keys();
    }
    QList<T> values() const
    {
        QMutexLocker lock(m_lock);
        return m_data.values();
    }
    int count() const
    {
        QMutexLocker lock(m_lock);
        return int(m_data.size());
    }
    int size() const { return count(); }
    bool isEmpty() const
    {
        QMutexLocker lock(m_lock);
        return m_data.isEmpty();
    }
    void clear()
    {
        QMutexLocker lock(m_lock);
        m_data.clear();
    }
    // Empties the container and hands back what it held, in one step.
    Container takeAll()
    {
        QMutexLocker lock(m_lock);
        return std::exchange(m_data, Container());
    }
    Container snapshot() const
    {
        QMutexLocker lock(m_lock);
        Container copy = m_data;
        copy.detach();
        return copy;
    }
    // Replaces everything held with data, in one step.
    void replaceAll(Container data)
    {
        QMutexLocker lock(m_lock);
        m_data = std::move(data);
    }

    // The contents, for a caller that holds this table's (shared) mutex through lock.
    Container &held(const QMutexLocker &lock)
    {
        Q_ASSERT(lock.mutex() == m_lock);
        (void)lock;
        return m_data;
    }

private:
    mutable QMutex m_mutex;
    QMutex *const m_lock = &m_mutex;
    Container m_data;
};

template <class K, class V>
using KLockedHash = KLockedAssociative<QHash<K, V>>;
template <class K, class V>
using KLockedMap = KLockedAssociative<QMap<K, V>>;
template <class K, class V>
using KLockedOrderedHash = KLockedAssociative<KOrderedHash<K, V>>;

// A list shared the same way.
template <class T>
class KLockedList {
public:
    KLockedList() = default;
    KLockedList(const KLockedList &) = delete;
    KLockedList &operator=(const KLockedList &) = delete;

    void append(const T &value)
    {
        QMutexLocker lock(&m_mutex);
        m_data.append(value);
    }
    // Appends only when the value is not in the list yet; true when it did.
    bool appendIfAbsent(const T &value)
    {
        QMutexLocker lock(&m_mutex);
        if (m_data.contains(value))
            return false;
        m_data.append(value);
        return true;
    }
    bool contains(const T &value) const
    {
        QMutexLocker lock(&m_mutex);
        return m_data.contains(value);
    }
    int indexOf(const T &value) const
    {
        QMutexLocker lock(&m_mutex);
        return m_data.indexOf(value);
    }
    T value(int i, const T &defaultValue = T()) const
    {
        QMutexLocker lock(&m_mutex);
        return m_data.value(i, defaultValue);
    }
    bool removeOne(const T &value)
    {
        QMutexLocker lock(&m_mutex);
        return m_data.removeOne(value);
    }
    int removeAll(const T &value)
    {
        QMutexLocker lock(&m_mutex);
        return m_data.removeAll(value);
    }
    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return m_data.size();
    }
    int size() const { return count(); }
    bool isEmpty() const
    {
        QMutexLocker lock(&m_mutex);
        return m_data.isEmpty();
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_data.clear();
    }
    QList<T> snapshot() const
    {
        QMutexLocker lock(&m_mutex);
        QList<T> copy = m_data;
        copy.detach();
        return copy;
    }

private:
    mutable QMutex m_mutex;
    QList<T> m_data;
};

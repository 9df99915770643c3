#pragma once
// The vector every engine collection rests on, and the list of interface pointers that may hold
// one reference on each item.
#include <algorithm>
#include <stdexcept>
#include <vector>

template <class T> class KVNVector {
public:
    typedef T value_type;
    typedef typename std::vector<T>::iterator iterator;
    typedef typename std::vector<T>::const_iterator const_iterator;

    KVNVector() = default;

    int count() const { return static_cast<int>(m_items.size()); }
    int size() const { return count(); }
    bool isEmpty() const { return m_items.empty(); }
    void reserve(int n) { m_items.reserve(n > 0 ? static_cast<size_t>(n) : 0); }

    void append(const T &item) { m_items.push_back(item); }
    void push_back(const T &item) { m_items.push_back(item); }

    // Index of the first item equal to item at or after from; -1 when there is none.
    int indexOf(const T &item, int from = 0) const
    {
        if (from < 0)
            from = 0;
        for (size_t i = static_cast<size_t>(from); i < m_items.size(); ++i)
            if (m_items[i] == item)
                return static_cast<int>(i);
        return -1;
    }

    // The caller checks the index (0 up to the count).
    void insert(int index, const T &item) { m_items.insert(m_items.begin() + index, item); }
    void Delete(int index) { m_items.erase(m_items.begin() + index); }

    int remove(const T &item)
    {
        int i = indexOf(item);
        if (i >= 0)
            Delete(i);
        return i;
    }

    void move(int from, int to)
    {
        if (from == to)
            return;
        if (from < to)
            std::rotate(m_items.begin() + from, m_items.begin() + from + 1, m_items.begin() + to + 1);
        else
            std::rotate(m_items.begin() + to, m_items.begin() + from, m_items.begin() + from + 1);
    }

    // Keeps the storage for reuse.
    void clear() { m_items.clear(); }

    T &operator[](int index) { return m_items[static_cast<size_t>(index)]; }
    const T &operator[](int index) const { return m_items[static_cast<size_t>(index)]; }
    T &at(int index) { return m_items[checked(index)]; }
    const T &at(int index) const { return m_items[checked(index)]; }

    T *data() { return m_items.data(); }
    const T *data() const { return m_items.data(); }
    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

protected:
    std::vector<T> m_items;

private:
    size_t checked(int index) const
    {
        if (index < 0 || static_cast<size_t>(index) >= m_items.size())
            throw std::out_of_range("vector subscript out of range");
        return static_cast<size_t>(index);
    }
};

// T is a pointer to an interface object or interface. Null items are stored but never
// referenced or released.
template <class T> class KInterfaceObjectList : public KVNVector<T> {
public:
    explicit KInterfaceObjectList(bool owns) : m_owns(owns) {}
    KInterfaceObjectList(const KInterfaceObjectList &) = delete;
    KInterfaceObjectList &operator=(const KInterfaceObjectList &) = delete;
    virtual ~KInterfaceObjectList() { clear(); }

    bool owns() const { return m_owns; }

    void append(T item)
    {
        if (m_owns && item)
            item->AddRef();
        this->m_items.push_back(item);
    }

    void insert(int index, T item)
    {
        if (m_owns && item)
            item->AddRef();
        this->m_items.insert(this->m_items.begin() + index, item);
    }

    void Delete(int index)
    {
        T item = this->m_items[static_cast<size_t>(index)];
        // Out of the list first, so a destructor run by the release no longer finds it.
        this->m_items.erase(this->m_items.begin() + index);
        if (m_owns && item)
            item->Release();
    }

    int remove(T item)
    {
        int i = this->indexOf(item);
        if (i < 0)
            return -1;
        this->m_items.erase(this->m_items.begin() + i);
        if (m_owns && item)
            item->Release();
        return i;
    }

    void clear()
    {
        if (m_owns) {
            // Detach first: a release that deletes an item must not see a half-emptied list.
            std::vector<T> items;
            items.swap(this->m_items);
            for (T item : items)
                if (item)
                    item->Release();
            items.clear();
            if (this->m_items.empty())
                this->m_items.swap(items);
        } else {
            this->m_items.clear();
        }
    }

private:
    const bool m_owns;
};

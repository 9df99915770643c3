#pragma once
// A set of addresses (or address pairs) by open addressing. Clearing costs as much as the set
// held and keeps the storage, so a set reused for every pass of a loop allocates only while it
// grows; a set that grew very large gives its storage back when cleared.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class Key> struct KPointerSetTraits {
    static size_t hash(Key key)
    {
        auto v = reinterpret_cast<uintptr_t>(key);
        v ^= v >> 33;
        v *= 0xff51afd7ed558ccdULL;
        return size_t(v ^ (v >> 33));
    }
    static bool isEmpty(Key key) { return key == nullptr; }
    static Key empty() { return nullptr; }
};

template <class A, class B> struct KPointerSetTraits<std::pair<A, B>> {
    static size_t hash(const std::pair<A, B> &key)
    {
        return KPointerSetTraits<A>::hash(key.first) * 31 + KPointerSetTraits<B>::hash(key.second);
    }
    static bool isEmpty(const std::pair<A, B> &key) { return key.first == nullptr && key.second == nullptr; }
    static std::pair<A, B> empty() { return std::pair<A, B>(nullptr, nullptr); }
};

template <class Key, class Traits = KPointerSetTraits<Key>> class KPointerSet {
public:
    size_t size() const { return m_used.size(); }
    bool empty() const { return m_used.empty(); }

    bool contains(const Key &key) const
    {
        if (m_slots.empty() || Traits::isEmpty(key))
            return false;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = Traits::hash(key) & mask;; i = (i + 1) & mask) {
            if (Traits::isEmpty(m_slots[i]))
                return false;
            if (m_slots[i] == key)
                return true;
        }
    }

    // True when the key was not in the set yet. The empty key is never stored.
    bool insert(const Key &key)
    {
        if (Traits::isEmpty(key))
            return false;
        if ((m_used.size() + 1) * 2 > m_slots.size())
            grow();
        const size_t mask = m_slots.size() - 1;
        for (size_t i = Traits::hash(key) & mask;; i = (i + 1) & mask) {
            if (Traits::isEmpty(m_slots[i])) {
                m_slots[i] = key;
                m_used.push_back(uint32_t(i));
                return true;
            }
            if (m_slots[i] == key)
                return false;
        }
    }

    void clear()
    {
        if (m_slots.size() > kKeptSlots) {
            std::vector<Key>().swap(m_slots);
            std::vector<uint32_t>().swap(m_used);
            return;
        }
        for (uint32_t i : m_used)
            m_slots[i] = Traits::empty();
        m_used.clear();
    }

private:
    static constexpr size_t kKeptSlots = size_t(1) << 16;

    void grow()
    {
        std::vector<Key> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 16 : old.size() * 2, Traits::empty());
        m_used.clear();
        const size_t mask = m_slots.size() - 1;
        for (const Key &key : old) {
            if (Traits::isEmpty(key))
                continue;
            size_t i = Traits::hash(key) & mask;
            while (!Traits::isEmpty(m_slots[i]))
                i = (i + 1) & mask;
            m_slots[i] = key;
            m_used.push_back(uint32_t(i));
        }
    }

    std::vector<Key> m_slots;
    std::vector<uint32_t> m_used;
};

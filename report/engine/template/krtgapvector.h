#pragma once
// A sequence that keeps a gap of free slots where it last changed, so a run of inserts or deletes
// close to one another moves only what lies between them instead of the whole tail each time.
// The extension inserts rows below every list cell of a long grid in turn; with a plain vector
// each of those inserts moved every row after it.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

template <class T> class KRTGapVector {
public:
    size_t size() const { return m_slots.size() - gapLength(); }
    bool empty() const { return size() == 0; }

    T &operator[](size_t i) { return m_slots[i < m_gapStart ? i : i + gapLength()]; }
    const T &operator[](size_t i) const { return m_slots[i < m_gapStart ? i : i + gapLength()]; }

    // Destroys the items front to back.
    void clear()
    {
        moveGapTo(size());
        for (size_t i = 0; i < m_gapStart; ++i)
            m_slots[i] = T();
        m_slots.clear();
        m_gapStart = m_gapEnd = 0;
    }

    // Moves the items of [first, last) in before index.
    template <class It> void insert(size_t index, It first, It last)
    {
        const size_t count = size_t(std::distance(first, last));
        if (count == 0)
            return;
        if (gapLength() < count)
            regrow(index, count);
        else
            moveGapTo(index);
        for (; first != last; ++first)
            m_slots[m_gapStart++] = std::move(*first);
    }

    // Destroys the items of [index, index + count), front to back.
    void erase(size_t index, size_t count)
    {
        if (count == 0)
            return;
        moveGapTo(index + count);
        for (size_t i = index; i < index + count; ++i)
            m_slots[i] = T();
        m_gapStart = index;
    }

    // The item at from ends at to; those between shift by one towards from.
    void move(size_t from, size_t to)
    {
        if (from == to)
            return;
        // Items up to the larger index are made to lie side by side before the gap.
        const size_t end = std::max(from, to) + 1;
        if (m_gapStart < end)
            moveGapTo(end);
        const auto base = m_slots.begin();
        if (from < to)
            std::rotate(base + std::ptrdiff_t(from), base + std::ptrdiff_t(from) + 1, base + std::ptrdiff_t(to) + 1);
        else
            std::rotate(base + std::ptrdiff_t(to), base + std::ptrdiff_t(from), base + std::ptrdiff_t(from) + 1);
    }

private:
    size_t gapLength() const { return m_gapEnd - m_gapStart; }

    void moveGapTo(size_t index)
    {
        const auto base = m_slots.begin();
        const auto gap = std::ptrdiff_t(gapLength());
        if (index < m_gapStart)
            std::move_backward(base + std::ptrdiff_t(index), base + std::ptrdiff_t(m_gapStart),
                               base + std::ptrdiff_t(m_gapEnd));
        else if (index > m_gapStart)
            std::move(base + std::ptrdiff_t(m_gapEnd), base + std::ptrdiff_t(index) + gap,
                      base + std::ptrdiff_t(m_gapStart));
        m_gapEnd = index + gapLength();
        m_gapStart = index;
    }

    // A larger store with the gap at index and room for as many items again as it holds with
    // the count: a grid made in one step keeps room at its end, so the first insert in it moves
    // the gap there, not every item to a new store.
    void regrow(size_t index, size_t count)
    {
        const size_t items = size();
        const size_t capacity = 2 * (items + count);
        std::vector<T> slots(capacity);
        for (size_t i = 0; i < items; ++i)
            slots[i < index ? i : i + capacity - items] = std::move((*this)[i]);
        m_slots.swap(slots);
        m_gapStart = index;
        m_gapEnd = index + capacity - items;
    }

    std::vector<T> m_slots;
    // Free slots [m_gapStart, m_gapEnd) hold default items.
    size_t m_gapStart = 0;
    size_t m_gapEnd = 0;
};

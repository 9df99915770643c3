#pragma once
// The tables a batch of computations shared by two threads stores into count their changes once,
// after both threads are done with it.
#include "ktbtable.h"
#include <algorithm>
#include <memory>
#include <vector>

// Allocator: the list's, which a test replaces with one that fails.
template <class Allocator = std::allocator<CKTBTable *>>
class KTBHeldChanges {
public:
    // tableOf(item): the table an item of the batch stores into, or null.
    template <class Items, class TableOf>
    KTBHeldChanges(const Items &items, TableOf tableOf)
    {
        CKTBTable *last = nullptr;
        for (const auto &item : items) {
            CKTBTable *table = tableOf(item);
            if (!table || table == last)
                continue;
            last = table;
            if (std::find(m_tables.begin(), m_tables.end(), table) == m_tables.end())
                m_tables.push_back(table);
        }
        // Held only once every table is known: a list that fails to grow leaves none held, and
        // from here on nothing can fail before the destructor lets them go.
        for (CKTBTable *table : m_tables)
            table->holdChanges();
    }
    ~KTBHeldChanges()
    {
        for (CKTBTable *table : m_tables)
            table->releaseChanges();
    }
    KTBHeldChanges(const KTBHeldChanges &) = delete;
    KTBHeldChanges &operator=(const KTBHeldChanges &) = delete;

    int count() const { return int(m_tables.size()); }

private:
    std::vector<CKTBTable *, Allocator> m_tables;
};

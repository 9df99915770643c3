#pragma once
// Bill items of one group looked up by code prefix. The calculators match every template element
// against every bill item of its model with QString::startsWith; with thousands of elements and
// tens of thousands of items that walk dominated the calculation. The index sorts the codes once
// and answers a key with the positions of the matching items in the group's own order, so sums
// and relations come out in the order the walk gave them.
#include "kdokce5file_global.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class KBQItemRecord;

namespace kce5 {

class KDOKCE5FILE_EXPORT KCodePrefixIndex {
public:
    KCodePrefixIndex() = default;
    explicit KCodePrefixIndex(const QList<KBQItemRecord *> &items);
    explicit KCodePrefixIndex(const QStringList &codes);

    int size() const { return int(m_codes.size()); }
    // Every position, ordered by code (code-unit order, as QString's operator< compares), equal
    // codes by position.
    const std::vector<int> &order() const { return m_sorted; }

    // Positions, ascending, of the codes that start with the key, exactly as
    // code.startsWith(key) decides (a null key also takes null codes, an empty one does not).
    // Kept per key, so elements sharing a key cost one look-up.
    const std::vector<int> &matches(const QString &key);
    // Calls visit(position, key number) for every code and every key it starts with, by position
    // and then key: the order of a walk over the codes with the keys inside.
    template <class Visit>
    void forEachByCode(const QStringList &keys, Visit visit);
    // Calls visit(position) for every code that starts with any of the keys, once, by position.
    template <class Visit>
    void forEachAny(const QStringList &keys, Visit visit);

private:
    void build();
    // The keys' match lists, merged by position; ties go to the earlier key.
    template <class Visit>
    void merge(const QStringList &keys, Visit visit);

    std::u16string_view code(int at) const
    {
        return std::u16string_view(m_text.data() + m_start[size_t(at)], m_start[size_t(at) + 1] - m_start[size_t(at)]);
    }

    std::vector<QString> m_codes;
    // The codes' text side by side (code i from m_start[i] to m_start[i + 1]): the sort and the
    // searches compare in one block instead of chasing every string's own buffer.
    std::u16string m_text;
    std::vector<size_t> m_start;
    // Positions ordered by code, then position.
    std::vector<int> m_sorted;
    QHash<QString, std::vector<int>> m_cache;
    // A null and an empty key are one hash key; they match differently.
    std::vector<int> m_nullKey, m_emptyKey;
    bool m_nullKeyDone = false, m_emptyKeyDone = false;
};

template <class Visit>
void KCodePrefixIndex::merge(const QStringList &keys, Visit visit)
{
    std::vector<const std::vector<int> *> lists;
    lists.reserve(size_t(keys.size()));
    for (const QString &key : keys)
        lists.push_back(&matches(key));
    std::vector<size_t> next(lists.size(), 0);
    for (;;) {
        int best = -1;
        for (size_t k = 0; k < lists.size(); ++k)
            if (next[k] < lists[k]->size() && (best < 0 || (*lists[k])[next[k]] < (*lists[size_t(best)])[next[size_t(best)]]))
                best = int(k);
        if (best < 0)
            return;
        visit((*lists[size_t(best)])[next[size_t(best)]++], best);
    }
}

template <class Visit>
void KCodePrefixIndex::forEachByCode(const QStringList &keys, Visit visit)
{
    if (keys.size() == 1) {
        for (int at : matches(keys.front()))
            visit(at, 0);
        return;
    }
    merge(keys, visit);
}

template <class Visit>
void KCodePrefixIndex::forEachAny(const QStringList &keys, Visit visit)
{
    int last = -1;
    forEachByCode(keys, [&](int at, int) {
        if (at != last)
            visit(at);
        last = at;
    });
}

} // namespace kce5

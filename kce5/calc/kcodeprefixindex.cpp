#include "calc/kcodeprefixindex.h"

#include "global/kindexrecords.h"

#include <algorithm>

namespace kce5 {

KCodePrefixIndex::KCodePrefixIndex(const QList<KBQItemRecord *> &items)
{
    m_codes.reserve(size_t(items.size()));
    for (const KBQItemRecord *item : items)
        m_codes.push_back(item->code);
    build();
}

KCodePrefixIndex::KCodePrefixIndex(const QStringList &codes) : m_codes(codes.cbegin(), codes.cend()) { build(); }

void KCodePrefixIndex::build()
{
    m_sorted.resize(m_codes.size());
    for (size_t i = 0; i < m_sorted.size(); ++i)
        m_sorted[i] = int(i);
    // Code-unit order, as startsWith compares: the codes with a prefix form one run.
    std::stable_sort(m_sorted.begin(), m_sorted.end(), [this](int a, int b) { return m_codes[a] < m_codes[b]; });
}

const std::vector<int> &KCodePrefixIndex::matches(const QString &key)
{
    if (key.isEmpty()) {
        // Empty keys keep startsWith's own answer for null and empty codes.
        std::vector<int> &slot = key.isNull() ? m_nullKey : m_emptyKey;
        bool &done = key.isNull() ? m_nullKeyDone : m_emptyKeyDone;
        if (!done) {
            for (size_t i = 0; i < m_codes.size(); ++i)
                if (m_codes[i].startsWith(key))
                    slot.push_back(int(i));
            done = true;
        }
        return slot;
    }
    auto cached = m_cache.find(key);
    if (cached != m_cache.end())
        return cached.value();
    std::vector<int> found;
    auto it = std::lower_bound(m_sorted.cbegin(), m_sorted.cend(), key,
                               [this](int at, const QString &k) { return m_codes[at] < k; });
    for (; it != m_sorted.cend() && m_codes[*it].startsWith(key); ++it)
        found.push_back(*it);
    std::sort(found.begin(), found.end());
    return m_cache.insert(key, std::move(found)).value();
}

} // namespace kce5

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
    const size_t n = m_codes.size();
    m_start.resize(n + 1);
    size_t total = 0;
    for (size_t i = 0; i < n; ++i) {
        m_start[i] = total;
        total += size_t(m_codes[i].size());
    }
    m_start[n] = total;
    m_text.resize(total);
    // The first twelve code units of each code, four to a word with the first in the high bits and
    // missing ones 0: when two of them differ, they order the codes as the whole texts do. Bill
    // codes share their first units by the thousand, so four alone left most pairs to the texts.
    constexpr size_t kUnits = 12;
    struct Entry {
        quint64 head[kUnits / 4];
        size_t size;
        int at;
    };
    std::vector<Entry> entries(n);
    for (size_t i = 0; i < n; ++i) {
        const ushort *units = m_codes[i].utf16();
        const size_t size = m_start[i + 1] - m_start[i];
        std::copy(units, units + size, m_text.begin() + std::ptrdiff_t(m_start[i]));
        Entry &e = entries[i];
        for (size_t w = 0; w < kUnits / 4; ++w) {
            e.head[w] = 0;
            for (size_t k = w * 4; k < w * 4 + 4; ++k)
                e.head[w] = e.head[w] << 16 | (k < size ? units[k] : 0u);
        }
        e.size = size;
        e.at = int(i);
    }
    // Code-unit order, as startsWith compares: the codes with a prefix form one run. Equal codes
    // keep their positions' order.
    std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        for (size_t w = 0; w < kUnits / 4; ++w)
            if (a.head[w] != b.head[w])
                return a.head[w] < b.head[w];
        // Equal heads of two codes no longer than the heads, and of one size, are equal codes.
        if (a.size != b.size || a.size > kUnits) {
            const int order = code(a.at).compare(code(b.at));
            if (order != 0)
                return order < 0;
        }
        return a.at < b.at;
    });
    m_sorted.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_sorted[i] = entries[i].at;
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
    const std::u16string_view k(reinterpret_cast<const char16_t *>(key.utf16()), size_t(key.size()));
    std::vector<int> found;
    auto it = std::lower_bound(m_sorted.cbegin(), m_sorted.cend(), k,
                               [this](int at, std::u16string_view text) { return code(at) < text; });
    for (; it != m_sorted.cend() && code(*it).substr(0, k.size()) == k; ++it)
        found.push_back(*it);
    std::sort(found.begin(), found.end());
    return m_cache.insert(key, std::move(found)).value();
}

} // namespace kce5

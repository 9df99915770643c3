// Feeds the fuzzer's bytes as a list of stored add-cost texts to the reader behind
// KCE4AddiCostSumValueByCostID: each piece is a length byte and up to that many bytes. Any text
// must be read without reading past it and without being changed; the merged records come out
// sorted by rule, and the sums by category strictly ascending, one element per category.
#include "functions/kce4guangdongfunctions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<QByteArray> texts;
    size_t at = 0;
    while (at < size) {
        const size_t length = data[at++];
        const size_t take = length < size - at ? length : size - at;
        texts.push_back(QByteArray(reinterpret_cast<const char *>(data + at), int(take)));
        at += take;
    }
    const std::vector<QByteArray> before = texts;

    TKCE4AddiCostRecArray merged;
    MergeStoredAddiCosts(texts, merged);
    if (texts != before)
        abort();
    size_t records = 0;
    for (const QByteArray &text : texts)
        if (text.size() >= int(sizeof(TKCE4AddiCostRec)))
            records += size_t(text.size()) / sizeof(TKCE4AddiCostRec);
    if (merged.size() > records)
        abort();
    for (size_t i = 1; i < merged.size(); ++i)
        if (merged[i - 1].RuleID > merged[i].RuleID)
            abort();

    TCostItemArr items;
    SumAddiCostsByCategory(merged, [](int32_t rule) { return rule % 3 == 0 ? -1 : rule % 5; }, items);
    for (size_t i = 1; i < items.size(); ++i)
        if (items[i - 1].ID >= items[i].ID)
            abort();
    if (items.size() > merged.size())
        abort();
    return 0;
}

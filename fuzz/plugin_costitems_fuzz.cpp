// Feeds the fuzzer's bytes to the readers of packed record texts as model fields hand them
// over: cost items (12 bytes each) and additional-cost records (32 bytes each). Any length must
// be read without reading past the text, give length div size elements, and write back the same
// bytes (padding aside).
#include "model/kce4modelutils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size copy, so that a read past the end meets the sanitizer at once.
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));

    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(text, items);
    if (items.size() != size / kCostItemSize)
        abort();
    const QByteArray whole = text.left(int(items.size()) * kCostItemSize);
    if (TKCE4CostItemArrayUtils::CostItemsToStr(items) != whole)
        abort();
    // Through the text form a host hands over, byte for byte.
    if (CostTextBytes(CostTextString(text)) != text)
        abort();

    TKCE4AddiCostRecArray recs;
    if (TKCE4AddiCostUtils::StrToAddiCostRecs(text, recs) != int(size / kAddiCostRecSize))
        abort();
    const QByteArray back = TKCE4AddiCostUtils::AddiCostRecsToStr(recs);
    for (int i = 0; i < back.size(); ++i)
        if (i % kAddiCostRecSize / 4 != 1 && back[i] != text[i])
            abort();

    // Merging what was read keeps every key once when the input is sorted.
    TCostItemArr merged;
    TKCE4CostItemArrayUtils::MergeCostItems(items, items, merged);
    if (merged.size() > items.size())
        abort();
    return 0;
}

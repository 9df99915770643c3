// Feeds the fuzzer's bytes to the figure sets of norm-item pricing as a stored array reaches
// them: a norm item's price text and an LMM line's usage text. Any bytes must be read as cost
// items are, keep only the codes the class knows, and write back ascending codes; adding a set to
// itself doubles every figure it holds (figuredoubled.h).
#include "figuredoubled.h"
#include "model/kce4normpriceinfo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));

    std::unique_ptr<TKCE4NormPriceInfo> info = TKCE4NormPriceInfo::Create<TKCE4NormPriceInfoForBeiJing4606>(text);
    TCostItemArr written;
    info->ToCostItems(2, 4, 2, 2, written);
    TKCE4Codes codes;
    info->GetCodes(codes);
    for (size_t i = 0; i < written.size(); ++i) {
        if (!info->ValuePtr(written[i].ID))
            abort();
        if (i > 0 && written[i - 1].ID >= written[i].ID)
            abort();
    }
    if (written.size() > codes.size())
        abort();
    std::unique_ptr<TKCE4NormPriceInfo> twice = TKCE4NormPriceInfo::Create<TKCE4NormPriceInfo>(text);
    twice->Add(*info);
    for (const int32_t code : codes) {
        const double once = info->Value(code);
        const double sum = twice->Value(code);
        if (std::isfinite(once) && !fuzzFigureDoubled(once, sum))
            abort();
    }
    info->Scale(3.0);
    twice->Scale(0.5);

    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(text, items);
    TKCE4LMMUsageInfoEx usage;
    for (const TCostItem &item : items)
        usage.SetValue(item);
    usage.GetCodes(codes);
    for (const TCostItem &item : items)
        if (std::find(codes.begin(), codes.end(), item.ID) == codes.end() && usage.Value(item.ID) != 0.0)
            abort();
    return 0;
}

// Feeds the fuzzer's bytes to the bid-node cost-list reader as a model's "CostList" text hands
// them over: the first byte picks the quantity (-1 for none), the rest is the text. A text whose
// names are not all integers must raise the conversion error and nothing else; one that reads
// gives one item per piece, its values scaled by the quantity.
#include "functions/kce4bidcostfunctions.h"
#include "shared/kce4convert.h"
#include "text/kgbkcodec.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int quantity = data[0] % 8 == 0 ? -1 : int(data[0] % 8);
    const QString text = kgbk::decode(reinterpret_cast<const char *>(data + 1), int(size - 1));
    TCostItemArr items;
    try {
        ParseCostList(text, quantity, items);
    } catch (const EConvertError &) {
        return 0;
    }
    if (text.isEmpty() ? !items.empty() : items.size() != size_t(text.count(QLatin1Char(';')) + 1))
        abort();
    TCostItemArr plain;
    ParseCostList(text, -1, plain);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].ID != plain[i].ID)
            abort();
        const double expected = quantity == -1 ? plain[i].Value : plain[i].Value * quantity;
        if (!(std::isnan(expected) && std::isnan(items[i].Value)) && items[i].Value != expected)
            abort();
    }
    return 0;
}

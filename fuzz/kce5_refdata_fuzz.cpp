// The nine reference-data reply handlers of the pricing-file library on arbitrary bodies: the
// first byte picks the handler, the rest is the body.
#include "service/kreferencedata.h"

#include "global/kglobalvars.h"

#include <QJsonArray>

#include <cstddef>
#include <cstdint>

namespace {

// Receives the array that KLoadCompareModel hands to its observers and adds up the element counts.
class Observer : public ILoadCompareModelObserver {
public:
    void onLoadModelStatus(QJsonArray array) override { size += array.size(); }
    qsizetype size = 0;
};

// The tables are global and outlive a run. Emptying them keeps entries from one body out of the
// next, so a failing input can be replayed alone.
void clearTables()
{
    g_mapProjTypeUint.clear();
    g_mapProjCity.clear();
    g_mapProjSpecialBQItem.clear();
    g_mapUnitConversion.clear();
    g_mapProjCategory.clear();
    g_mapProjCategoryLevel1.clear();
    g_mapProjCategoryLevel2.clear();
    g_mapProjKeyword.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The selector byte must exist; an input of exactly one byte is valid and gives an empty body.
    if (size < 1)
        return 0;
    const kwebreq::Reply reply =
        kwebreq::Reply::ok(QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1)));
    // The remainder picks the handler: a first byte of 13 gives 4, the observer case, and only
    // remainder 8 reaches default.
    switch (data[0] % 9) {
    case 0: KGetMergeAction(nullptr, nullptr).evaluate(reply); break;
    case 1: KGetProjCategory(nullptr, nullptr).evaluate(reply); break;
    case 2: KGetProjKeword(nullptr, nullptr).evaluate(reply); break;
    case 3: KGetProjCity(nullptr, nullptr).evaluate(reply); break;
    case 4: {
        // Declared before the model, so it is destroyed after it and the pointer in the observer
        // list stays valid for the model's whole life.
        Observer observer;
        KLoadCompareModel model(nullptr, nullptr);
        model.setObserverList({&observer});
        model.evaluate(reply);
        break;
    }
    case 5: KGetCategoryFeature(kwebreq::NoRequest{}).evaluate(reply); break;
    case 6: KGetUnitconversion(kwebreq::NoRequest{}).evaluate(reply); break;
    case 7: KGetAdSystemVertion(kwebreq::NoRequest{}).evaluate(reply); break;
    default: KGetProjSpecialBQItem(kwebreq::NoRequest{}).evaluate(reply); break;
    }
    clearTables();
    return 0;
}

// Feeds the fuzzer's bytes to setFloorInfos as the report receiver hands them over: GBK bytes
// decoded to text. A text it accepts must be stored under the id it returns, with every floor
// keyed by its order; nothing else may be stored.
#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "text/kgbkcodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = kgbk::decode(reinterpret_cast<const char *>(data), int(size));
    const QString id = setFloorInfos(text);
    if (id.isEmpty()) {
        if (!g_mapFloorFromExtractor.isEmpty())
            abort();
        return 0;
    }
    const KFloorFromExtractor *floors = g_mapFloorFromExtractor.value(id);
    if (!floors || floors->m_strProjId != id || g_mapFloorFromExtractor.count() != 1)
        abort();
    for (const KFloorRecord &floor : floors->m_lstFloors)
        if (floor.m_strKey != QString::number(floor.m_nOrder))
            abort();
    delete g_mapFloorFromExtractor.take(id);
    return 0;
}

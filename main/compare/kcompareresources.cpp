#include "kcompareresources.h"

#include <QtGlobal>

#include <mutex>

// Outside any namespace, as the resource initialiser requires.
static void initCompareResourceData()
{
    Q_INIT_RESOURCE(kmxcompare);
}

namespace kcompare {

void initResources()
{
    // The images live in a static library: nothing pulls their initialiser in by itself.
    static std::once_flag once;
    std::call_once(once, initCompareResourceData);
}

} // namespace kcompare

#include "kshellwindows.h"

#include <QtGlobal>

#include <mutex>

// Outside any namespace, as the resource initialiser requires.
static void initShellResourceData()
{
    Q_INIT_RESOURCE(kmxshell);
}

namespace kshell {

void initResources()
{
    // The images live in a static library: nothing pulls their initialiser in by itself.
    static std::once_flag once;
    std::call_once(once, initShellResourceData);
}

} // namespace kshell

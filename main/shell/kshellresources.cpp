#include "kshellwindows.h"

#include <QtGlobal>

#include <mutex>

// Outside any namespace, as the resource initialisers require. Every area's images live in the
// static core library, where nothing pulls their initialisers in by itself: the program registers
// them all at start, and each window that needs them calls initResources() too.
static void initShellResourceData()
{
    Q_INIT_RESOURCE(kmxshell);
    Q_INIT_RESOURCE(kmxsettings);
    Q_INIT_RESOURCE(kmxabout);
    Q_INIT_RESOURCE(kmxpages);
    Q_INIT_RESOURCE(kmxflows);
    Q_INIT_RESOURCE(kmxpopup);
    Q_INIT_RESOURCE(kmxcompare);
    Q_INIT_RESOURCE(kmxcompareresults);
    Q_INIT_RESOURCE(kmxcomparecentre);
    Q_INIT_RESOURCE(kmxcomparetab);
    Q_INIT_RESOURCE(kmxcomparedetail);
}

namespace kshell {

void initResources()
{
    static std::once_flag once;
    std::call_once(once, initShellResourceData);
}

} // namespace kshell

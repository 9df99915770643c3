#include "ksettingsresources.h"

#include <mutex>

// Outside any namespace, as the resource initialiser requires.
static void initSettingsResourceData()
{
    Q_INIT_RESOURCE(kmxsettings);
}

namespace kshell {

void initSettingsResources()
{
    static std::once_flag once;
    std::call_once(once, initSettingsResourceData);
}

} // namespace kshell

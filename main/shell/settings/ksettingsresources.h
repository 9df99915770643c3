#pragma once
// The settings menu's and window's images under ":/images/Resources/" (registered once).
#include <QtGlobal>

namespace kshell {
void initSettingsResources();
}

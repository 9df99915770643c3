#pragma once
// What the shell tests share: one application with private folders, so that the single-instance
// lock, the window names, the configuration and the usage log of one test program meet no one
// else's.
#include <QString>

class QWidget;

namespace shelltest {

// The application, the private folders and the message centre; safe to call again.
void init();
// The configuration file of this process ($KMX_CONFIG_FILE), written anew with the text.
QString writeConfig(const QByteArray &text);
// Usage events recorded since the last call.
QStringList takeUsageEvents();

} // namespace shelltest

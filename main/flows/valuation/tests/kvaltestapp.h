#pragma once
// The application of the flow-window tests: offscreen widgets, private run-time and configuration
// folders, the message centre, the shell's images, modal windows answered at once, and the usage
// events recorded.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kvaltest {
void ensureApp();
// Every window run modally since the last clear: its class name and, for a message box,
// "|title|line 1|line 2". Without a hook a message box is answered with its button.
QStringList &modalWindows();
// Answers the modal windows instead (and closes them if it wants); its result is returned.
void setModalHook(std::function<int(QWidget *)> hook);
// Usage events since the last clear, as "event" or "event|detail" when there is a detail.
QStringList &usageEvents();
} // namespace kvaltest

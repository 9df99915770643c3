#pragma once
// The application every flows test runs in: offscreen widgets, a private runtime folder (window
// titles and lock files stay inside this process's tests), the message centre, a log file and
// the program folder pointing at the build's bin folder.
#include <QString>

namespace kflowstest {
void ensureApp();
// The log written so far.
QString logText();
} // namespace kflowstest

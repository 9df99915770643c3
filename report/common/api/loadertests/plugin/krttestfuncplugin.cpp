// Custom-function plug-ins for the register's tests. Each call is appended, with the plug-in's
// name, to the environment variable KRT_TEST_PLUGIN_CALLS, the one log every copy shares; the
// variant without Register has only UnRegister.
#include "kxpengine/kxpengine.h"
#include <QByteArray>
#include <QtGlobal>

namespace {

void logCall(const char *what, const KXPEngine &engine)
{
    QByteArray calls = qgetenv("KRT_TEST_PLUGIN_CALLS");
    calls += KRT_TEST_PLUGIN_NAME;
    calls += what;
    // The handle must carry the engine the register was given.
    calls += engine.intf() ? " " : "(null) ";
    qputenv("KRT_TEST_PLUGIN_CALLS", calls);
}

} // namespace

#ifndef KRT_TEST_PLUGIN_NO_REGISTER
extern "C" __attribute__((visibility("default"))) void Register(KXPEngine engine) { logCall("+", engine); }
#endif
extern "C" __attribute__((visibility("default"))) void UnRegister(KXPEngine engine) { logCall("-", engine); }

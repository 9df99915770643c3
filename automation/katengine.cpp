// The shared library's own entry points join here; the engine's code comes from its core.
#include "katengineobject.h"
#include "katexternal.h"

#include <QCoreApplication>
#include <QThread>

namespace {

void startWithApplication()
{
    // A host may load the library from another thread: the engine starts in the GUI thread.
    QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() != application->thread())
        QMetaObject::invokeMethod(application, &kat::startEngine, Qt::QueuedConnection);
    else
        kat::startEngine();
}

// Runs when the library is loaded, by a preload or by a host: the engine starts as soon as the
// application object exists, at once when it already does.
__attribute__((constructor)) void katLibraryLoaded()
{
    qAddPreRoutine(&startWithApplication);
}

} // namespace

extern "C" __attribute__((visibility("default"))) IKATExternalServer *getKATExternalServer()
{
    return kat::externalServer();
}

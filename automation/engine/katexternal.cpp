#include "katexternal.h"
#include "kattaskcenter.h"

#include <QApplication>
#include <QWidget>

#include <mutex>

void KATExternalServer::notifyNewMessageLoop()
{
    // Without a widget there is nothing to deliver the announcement to.
    const QWidgetList widgets = QApplication::allWidgets();
    if (widgets.isEmpty() || !QCoreApplication::instance())
        return;
    KATBlockEvent event;
    QCoreApplication::instance()->notify(widgets.first(), &event);
}

namespace kat {

IKATExternalServer *externalServer()
{
    static KATExternalServer server;
    static std::once_flag once;
    std::call_once(once, [] {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(KATTaskCenter::instance());
    });
    return &server;
}

} // namespace kat

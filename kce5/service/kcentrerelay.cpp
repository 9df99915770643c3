/*
 * Looks the centre up through kglobal on each call and connects a sender to it by signature text,
 * refusing a null end.
 */
#include "service/kcentrerelay.h"

#include "global/kglobalfuncs.h"

namespace kcentre {

QObject *centre()
{
    return kglobal::noticeBoardObject();
}

bool relay(const QObject *sender, const char *signal, const char *centreMember)
{
    QObject *target = centre();
    if (!target || !sender)
        return false;
    return bool(QObject::connect(sender, signal, target, centreMember));
}

} // namespace kcentre

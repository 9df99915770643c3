// The one road of a refused credential: whichever request met it, the message centre hears it once.
#include "kglobalfuncs.h"

#include <QMetaObject>
#include <QObject>

#include <atomic>

namespace kglobal {

namespace {

std::atomic<bool> &refused()
{
    static std::atomic<bool> flag{false};
    return flag;
}

} // namespace

void reportRefusedCredential()
{
    QObject *centre = noticeBoardObject();
    if (!centre || refused().exchange(true))
        return;
    QMetaObject::invokeMethod(centre, "sig_loginExpired", Qt::QueuedConnection);
}

bool credentialRefused()
{
    return refused().load();
}

void clearRefusedCredential()
{
    refused().store(false);
}

} // namespace kglobal

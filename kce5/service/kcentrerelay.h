#pragma once
// Relays to the process-wide message centre: a sender's signal connected by its signature text to
// the centre's signal (or slot) of that name, with automatic connection type.
#include <QObject>

namespace kcentre {

// The centre, or null before the start-up has made it.
QObject *centre();
// Connects sender's signal to the centre's member (SIGNAL(...) or SLOT(...) texts); false when
// there is no centre or it has no such member.
bool relay(const QObject *sender, const char *signal, const char *centreMember);

} // namespace kcentre

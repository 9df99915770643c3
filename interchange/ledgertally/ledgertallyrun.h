#pragma once
// The table-macro tool's whole run, from its three arguments to its exit code.
#include <QStringList>

// Exit codes: 0 done; 1 no model file, a model that could not be loaded, an unreadable
// extension list or a plug-in whose "Register" raised; -1 an error that reached the run.
int RunLedgerTally(const QStringList &arguments);

// The repair service's settings: "LedgerTally.ini" beside the program, section
// "RepairService", keys "Endpoint" and "ClientID"; both empty by default.
QString LedgerTallySettingsFile();

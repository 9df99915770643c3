// LedgerTally <work folder> <model file> <script-command model file>
#include "ledgertallyrun.h"
#include <QCoreApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    return RunLedgerTally(arguments);
}

#include "klocatorhostmodule.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    CLocatorHostModule module;
    return module.run(QCoreApplication::arguments());
}

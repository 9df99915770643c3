#include "klocatorhostmodule.h"

#include "kqttranslator.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ktb::installQtTranslator(app);
    CLocatorHostModule module;
    return module.run(QCoreApplication::arguments());
}

// Lays out the demonstration application folder of make run (writeDemonstrationFolder):
//   taxreform-demo-folder FOLDER
#include "ktaxreformfixtures.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: taxreform-demo-folder FOLDER\n");
        return 2;
    }
    QString error;
    if (!ktaxreform::writeDemonstrationFolder(args.at(1), &error)) {
        std::fprintf(stderr, "taxreform-demo-folder: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

// A small host of the library: opens "Manage Units" on a settings file (the first argument,
// else the suite's settings in "kuvhost/" beside the program) with the kit's Default theme.
#include "kuvmgr.h"
#include "kuvunitsmgrdlg.h"
#include "styles/kvnbasestyle.h"
#include "themeengine/kvnthemeengine.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    initRegistStyleFactory();
    QString file = argc > 1 ? QString::fromLocal8Bit(argv[1])
                            : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kuvhost/UnitConfig.xml"));
    QString reason;
    if (!KUV::KUVMgr::parseUnitConfigXMLFile(file, false, &reason))
        qWarning("%s: %s", qPrintable(file), qPrintable(reason));
    KUV::KUVUnitsMgrDlg dialog(file);
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}

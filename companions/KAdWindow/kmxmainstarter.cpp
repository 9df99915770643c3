#include "kmxmainstarter.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

QString &folderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

QString KMXMainStarter::programFolder()
{
    return folderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : folderOverride();
}

void KMXMainStarter::setProgramFolder(const QString &folder)
{
    folderOverride() = folder;
}

QString KMXMainStarter::mainProgramPath()
{
    return programFolder() + QStringLiteral("/KMXMain");
}

bool KMXMainStarter::start()
{
    return QProcess::startDetached(mainProgramPath(), QStringList(), programFolder());
}

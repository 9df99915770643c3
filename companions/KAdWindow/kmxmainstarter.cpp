#include "kmxmainstarter.h"

#include <QCoreApplication>
#include <QProcess>

#include <atomic>

namespace {

QString &folderOverride()
{
    static QString folder;
    return folder;
}

std::atomic<int> g_startsAsked{0};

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
    ++g_startsAsked;
    return QProcess::startDetached(mainProgramPath(), QStringList(), programFolder());
}

int KMXMainStarter::startsAsked()
{
    return g_startsAsked.load();
}

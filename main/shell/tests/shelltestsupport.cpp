/*
 * Builds a temporary folder tree, points the environment and the program's global paths into it,
 * and puts test callbacks in place of the usage recorder and URL opener. The recorder that init
 * installs fills a locked list, which takeUsageEvents later drains, so nothing is collected before
 * init has run.
 */
#include "shelltestsupport.h"

#include "kshellwindows.h"
#include "ktestsupport.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>

namespace shelltest {

namespace {
QStringList g_events;
QMutex g_eventsLock;
} // namespace

void init()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Static, so the folder lasts until the process exits; a plain local would delete it when init
    // returns.
    static QTemporaryDir root;
    const QString base = root.path();
    for (const char *sub : {"/run", "/config", "/home"})
        QDir().mkpath(base + QLatin1String(sub));
    QFile::setPermissions(base + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Set before the application is created, so that anything read from the environment during
    // startup already finds the private folders.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + QStringLiteral("/run")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
    qputenv("HOME", QFile::encodeName(base + QStringLiteral("/home")));
    qputenv("KMX_CONFIG_FILE", QFile::encodeName(base + QStringLiteral("/config.ini")));
    ktest::application<QApplication>("shell_tests").setQuitOnLastWindowClosed(false);
    getPathOrFileName();
    // The program folder's log and avatar files stay private to this test program.
    g_strAppPath = base + QStringLiteral("/app");
    QDir().mkpath(g_strAppPath);
    g_strLogPathFileName = g_strAppPath + QStringLiteral("/log.txt");
    if (!g_pNoticeBoard)
        g_pNoticeBoard = new NoticeBoard;
    kglobal::setUsageRecorder([](const kglobal::KUsageEvent &event) {
        QMutexLocker lock(&g_eventsLock);
        g_events << event.event;
    });
    // Reports success without opening anything, so a link followed in a test starts no browser.
    kshell::setUrlOpener([](const QUrl &) { return true; });
}

QString writeConfig(const QByteArray &text)
{
    QFile file(g_strConfigFileName);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    file.close();
    return g_strConfigFileName;
}

QStringList takeUsageEvents()
{
    QMutexLocker lock(&g_eventsLock);
    // Reads and empties the list under one lock, so an event recorded meanwhile waits for the next
    // call.
    return std::exchange(g_events, QStringList());
}

} // namespace shelltest

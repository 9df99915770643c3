#pragma once
// What the tests that run the main program's comparison road share: a private process
// (run-time, configuration and data folders inside the test) and waiting for an event.
#include "kmxcharttestsupport.h"

#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

namespace centreapptest {

inline bool waitFor(const std::function<bool()> &done, int ms = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

inline QTemporaryDir &privateRoot()
{
    static QTemporaryDir dir;
    return dir;
}

inline void startApplication()
{
    const QString root = privateRoot().path();
    qputenv("XDG_RUNTIME_DIR", root.toUtf8());
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    qputenv("TMPDIR", root.toUtf8());
    qputenv("KMX_CONFIG_FILE", (root + QStringLiteral("/config.ini")).toUtf8());
    charttest::initApplication();
    qApp->setQuitOnLastWindowClosed(false);
    g_strAppPath = QStringLiteral(KMX_BIN);
    g_strLogPathFileName = root + QStringLiteral("/kmx.log");
    g_strConfigFileName = root + QStringLiteral("/config.ini");
    if (!g_pNoticeBoard)
        g_pNoticeBoard = new NoticeBoard;
}

} // namespace centreapptest

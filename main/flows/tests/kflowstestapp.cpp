/*
 * Starts the one QApplication the flows tests share and points the program's globals at a
 * temporary folder. The environment is set in the callback given to ktest::application, the
 * globals and the message centre after that, and logText reads the log from the path set there.
 */
#include "kflowstestapp.h"
#include "ktestsupport.h"

#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"
#include "shell/readconfigfile.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace kflowstest {

namespace {
QTemporaryDir &runtime()
{
    // Static, so every caller gets the same folder for the whole run.
    static QTemporaryDir dir;
    return dir;
}
} // namespace

void ensureApp()
{
    // The lambda runs on the first call only; later calls leave the server address and message
    // centre as tests set them.
    static QApplication *app = [] {
        QApplication *a = &ktest::application<QApplication>("flows_tests", ktest::KPlatform::Offscreen, [] {
            qputenv("XDG_RUNTIME_DIR", runtime().path().toUtf8());
            qputenv("XDG_CONFIG_HOME", (runtime().path() + QStringLiteral("/config")).toUtf8());
            qputenv("TMPDIR", runtime().path().toUtf8());
            qputenv("KMX_CONFIG_FILE", (runtime().path() + QStringLiteral("/config.ini")).toUtf8());
        });
        g_strAppPath = QStringLiteral(KMX_BIN);
        g_strLogPathFileName = runtime().path() + QStringLiteral("/kmx.log");
        g_strConfigFileName = runtime().path() + QStringLiteral("/config.ini");
        // Read at start, as the program does, before the tests set their addresses.
        ReadConfigFile::getInstance();
        g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
        g_pNoticeBoard = new NoticeBoard;
        return a;
    }();
    Q_UNUSED(app);
}

QString logText()
{
    // An unopened log gives an empty string, the same as an empty log.
    QFile f(g_strLogPathFileName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace kflowstest

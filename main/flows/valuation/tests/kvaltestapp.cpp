/*
 * Prepares one QApplication for the whole test program and swaps the shell's modal answers and the
 * usage recorder for functions that append to shared string lists. A global environment registered
 * at load time runs this before the first test, and a test may call it again. The lists and the
 * hook are function-local statics that live for the whole run, so a test clears a list before the
 * action it checks.
 */
#include "kvaltestapp.h"
#include "ktestsupport.h"

#include "kshellwindows.h"
#include "readconfigfile.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace kvaltest {

namespace {
QTemporaryDir &runtime()
{
    static QTemporaryDir dir;
    return dir;
}
std::function<int(QWidget *)> &hook()
{
    static std::function<int(QWidget *)> h;
    return h;
}
} // namespace

QStringList &modalWindows()
{
    static QStringList list;
    return list;
}

QStringList &usageEvents()
{
    static QStringList list;
    return list;
}

// Passing nullptr brings back the default answer. A hook left set would go on answering later
// tests, with references that may be gone.
void setModalHook(std::function<int(QWidget *)> h) { hook() = std::move(h); }

void ensureApp()
{
    // The lambda runs on the first call only, so a later call does not reset globals that a test
    // has changed.
    static QApplication *app = [] {
        QApplication *a = &ktest::application<QApplication>("flowsvaluation_tests", [] {
            qputenv("XDG_RUNTIME_DIR", runtime().path().toUtf8());
            qputenv("XDG_CONFIG_HOME", (runtime().path() + QStringLiteral("/config")).toUtf8());
            qputenv("KMX_CONFIG_FILE", (runtime().path() + QStringLiteral("/config.ini")).toUtf8());
        });
        g_strLogPathFileName = runtime().path() + QStringLiteral("/kmx.log");
        g_strConfigFileName = runtime().path() + QStringLiteral("/config.ini");
        // Read at start, as the program does, before the tests set their addresses.
        ReadConfigFile::getInstance();
        g_strServerUrl = QStringLiteral("http://127.0.0.1:9/kmx/");
        g_pNoticeBoard = new NoticeBoard;
        kshell::initResources();
        kshell::setModalAnswerer([](QWidget *window) {
            // Recorded before any answer is given, while the window is sure to exist.
            QString line = QString::fromLatin1(window->metaObject()->className());
            auto *box = qobject_cast<KMXBrokenNetWidget *>(window);
            if (box)
                line += QLatin1Char('|') + box->m_popTitleLabel->text() + QLatin1Char('|') + box->textList().join(QLatin1Char('|'));
            modalWindows() << line;
            if (hook())
                return hook()(window);
            // A message box is answered with its button, which closes (and frees) it.
            if (box)
                box->m_firstBtn->click();
            return 0;
        });
        kglobal::setUsageRecorder([](const kglobal::KUsageEvent &e) {
            usageEvents() << (e.detail.isEmpty() ? e.event : e.event + QLatin1Char('|') + e.detail);
        });
        return a;
    }();
    Q_UNUSED(app);
}

} // namespace kvaltest

namespace {
// GoogleTest owns the registered environment and deletes it itself.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { kvaltest::ensureApp(); }
};
::testing::Environment *const g_environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);
} // namespace

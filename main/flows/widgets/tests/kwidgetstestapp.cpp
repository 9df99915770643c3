/*
 * Sets up what the widget tests share: the application, the message board behind g_pNoticeBoard
 * and an answerer that keeps modal windows from waiting for a user. A global test environment
 * calls the setup before the first test, and repeated calls from tests change nothing.
 */
#include "kwidgetstestapp.h"

#include "flows/widgets/kmxsteelwarngdlg.h"
#include "kshellwindows.h"

#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"
#include "ktestsupport.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace kwidgettest {

QStringList &answeredModals()
{
    // Lives for the whole program and is not emptied here, so entries from earlier tests remain.
    static QStringList list;
    return list;
}

void ensureApp()
{
    // The static's initialiser runs once, on the first call.
    static QApplication *app = [] {
        QApplication *a = &ktest::application<QApplication>("flowswidgets_tests");
        g_pNoticeBoard = new NoticeBoard;
        kshell::initResources();
        kshell::setModalAnswerer([](QWidget *window) {
            QString text;
            // Other windows add an empty entry, so the list still counts them.
            if (auto *warning = qobject_cast<KMXSteelWarngDlg *>(window))
                text = warning->m_titleLabel->text() + QLatin1Char('|') + warning->textLabel()->text();
            answeredModals() << text;
            return 0;
        });
        return a;
    }();
    Q_UNUSED(app);
}

bool showActive(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window, ktest::kEventWaitMs);
}

} // namespace kwidgettest

namespace {
// Every test of this program has the application before its first widget.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { kwidgettest::ensureApp(); }
};
::testing::Environment *const g_environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);
} // namespace

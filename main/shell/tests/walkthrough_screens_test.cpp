// For a person: the road a user walks through the whole program, on a display, with a picture of
// the screen at every step. The program's own start (kshell::runMain) runs in this process against
// the stand-in, as make run starts it; this test plays the user. Run it alone, as
//   xvfb-run -a -s "-screen 0 1280x900x24" env QT_QPA_PLATFORM=xcb KMX_WALKTHROUGH_SHOTS=/tmp/shots \
//     build/bin/shell_tests --gtest_filter='FlowsWalkthroughScreens.*'
// and look at the PNG files in /tmp/shots: login, main window, the tax-reform tile and the index
// site without their pieces, open dialog, tree, confirmation,
// results, result page, save overlay, saved, comparison dialog, comparison centre, closing.
#include "flows/valuation/kmxvaluaconfirmframe.h"
#include "flows/valuation/kmxvaluaresulttitle.h"
#include "flows/valuation/kmxvaluaresultwidget.h"
#include "flows/valuation/kmxvaluatree.h"
#include "flows/valuation/kmxvaluatreeframe.h"
#include "flows/valuation/kmxvaluawidget.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kmxcenterbasewidget.h"
#include "kmxclicklabel.h"
#include "kmxmain.h"
#include "kmxstartup.h"
#include "kmxuserloadwidget.h"
#include "kpricingfixtures.h"
#include "kwebservicestandin.h"
#include "pages/kmxcalculationmainwidget.h"
#include "pages/kyjcenterwidget.h"
#include "web/kmxsavecomfirmdlg.h"
#include "web/webframe.h"
#include "web/webpage.h"
#include "widgets/kmxbrokennetwidget.h"
#include "widgets/kmxiconlineedit.h"
#include "widgets/kmxtreeframe.h"

#include "global/kglobalvars.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWebFrame>

#include <gtest/gtest.h>

#include <utility>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <QFileInfo>
#include <QThread>
#include <sys/types.h>
#include <functional>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace walkthrough_screens_test {

namespace {

QString g_shots;
QStringList g_steps;
QString g_files;

void say(const QString &line)
{
    g_steps << line;
    std::fprintf(stderr, "walkthrough: %s\n", qPrintable(line));
}

void shot(const QString &name)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen)
        screen->grabWindow(0).save(g_shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    say(QStringLiteral("shot ") + name);
}

template <class T>
T *visibleTopLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    }
    return nullptr;
}

void typeInto(QLineEdit *field, const QString &text)
{
    // On a display the keys go to the focus of the active window.
    QApplication::setActiveWindow(field->window());
    field->setFocus(Qt::MouseFocusReason);
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(field, &in);
    field->selectAll();
    QTest::keyClicks(field, text);
}

void clickCheck(QTreeWidget *tree, QTreeWidgetItem *it)
{
    if (!it)
        return;
    tree->scrollToItem(it);
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = tree->visualItemRect(it);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

QTreeWidgetItem *item(QTreeWidget *tree, const char *name)
{
    const auto found = tree->findItems(QString::fromUtf8(name), Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
}

void chooseFiles(QFileDialog *dialog, const QStringList &paths)
{
    QStringList quoted;
    for (const QString &p : paths)
        quoted << QLatin1Char('"') + p + QLatin1Char('"');
    dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(paths.size() == 1 ? paths.first() : quoted.join(QLatin1Char(' ')));
}

// An action that may run a modal loop runs outside the watch's own call, which a timer never
// re-enters.
void later(std::function<void()> action)
{
    QTimer::singleShot(0, qApp, std::move(action));
}

// The user, one step at a time as the windows come up.
void playTheUser()
{
    auto *watch = new QTimer(qApp);
    auto step = std::make_shared<int>(0);
    auto pause = std::make_shared<int>(0);
    auto waited = std::make_shared<int>(0);
    QObject::connect(watch, &QTimer::timeout, qApp, [watch, step, pause, waited] {
        // Let each window paint before its picture.
        if (*pause > 0) {
            --*pause;
            return;
        }
        KMXValuaWidget *flow = visibleTopLevel<KMXValuaWidget>();
        QWidget *modal = QApplication::activeModalWidget();
        switch (*step) {
        case 0:
            if (KMXUserLoadWidget *login = visibleTopLevel<KMXUserLoadWidget>()) {
                typeInto(login->m_userNameEdit, QStringLiteral("demo"));
                typeInto(login->m_passwordEdit, QStringLiteral("demo-pass-1"));
                *step = 100;
                *pause = 10;
            }
            return;
        case 100:
            if (KMXUserLoadWidget *login = visibleTopLevel<KMXUserLoadWidget>()) {
                shot(QStringLiteral("01-login"));
                *step = 1;
                *pause = 20;
                QTest::mouseClick(login->m_loadBtn, Qt::LeftButton);
            }
            return;
        case 1:
            if (KMXUserLoadWidget *login = visibleTopLevel<KMXUserLoadWidget>(); login && login->isMessageVisible()) {
                shot(QStringLiteral("01-login-refused"));
                say(QStringLiteral("login refused: ") + login->messageText() + QLatin1Char(' ') + g_strServerUrl + QLatin1Char(' ') + g_strConfigFileName);
                *step = 99;
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                return;
            }
            if (KMXMain *main = visibleTopLevel<KMXMain>()) {
                shot(QStringLiteral("02-main"));
                auto *centre = qobject_cast<KYJCenterWidget *>(main->centreWidget());
                *step = 20;
                if (centre)
                    later([centre] { QTest::mouseClick(centre->m_calculationPage->m_ygzLabel, Qt::LeftButton); });
            }
            return;
        case 20: // the tax-reform tile: a file, then what is missing
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                chooseFiles(dialog, {g_files + QStringLiteral("/sample.KCE5")});
                *step = 21;
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
            return;
        case 21:
        case 23:
            if (auto *box = qobject_cast<KMXBrokenNetWidget *>(modal)) {
                if (!box->property("walkthroughSeen").toBool()) {
                    box->setProperty("walkthroughSeen", true);
                    *pause = 10;
                    return;
                }
                shot(*step == 21 ? QStringLiteral("02b-taxreform-missing") : QStringLiteral("02c-no-browser"));
                const bool second = *step == 23;
                *step = second ? 24 : 22;
                later([box] { box->m_firstBtn->click(); });
            }
            return;
        case 22: // the index site, with no browser on this display
            if (KMXMain *main = visibleTopLevel<KMXMain>(); main && !modal) {
                *step = 23;
                later([main] { QTest::mouseClick(main->m_skillBtn, Qt::LeftButton); });
            }
            return;
        case 24:
            if (KMXMain *main = visibleTopLevel<KMXMain>(); main && !modal) {
                auto *centre = qobject_cast<KYJCenterWidget *>(main->centreWidget());
                *step = 2;
                if (centre)
                    later([centre] { QTest::mouseClick(centre->m_calculationPage->m_valuationCLabel, Qt::LeftButton); });
            }
            return;
        case 2:
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                chooseFiles(dialog, {g_files + QStringLiteral("/sample.KCE5")});
                shot(QStringLiteral("03-open-dialog"));
                *step = 3;
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
            return;
        case 3:
            if (flow && flow->currentPage() == flow->treePage()) {
                *pause = 10;
                *step = 4;
            }
            return;
        case 4: {
            KMXTreeFrame *frame = flow ? flow->treePage()->tree()->trees().value(0) : nullptr;
            if (!frame)
                return;
            QTreeWidget *tree = frame->treeWidget();
            clickCheck(tree, tree->topLevelItem(0));
            clickCheck(tree, item(tree, kpricing::kUnitAName));
            clickCheck(tree, item(tree, kpricing::kUnitBName));
            shot(QStringLiteral("04-tree"));
            *step = 5;
            QTest::mouseClick(flow->treePage()->nextButton(), Qt::LeftButton);
            return;
        }
        case 5:
            if (flow && flow->currentPage() == flow->confirmPage()) {
                KMXValuaConfirmFrame *confirm = flow->confirmPage();
                QApplication::setActiveWindow(flow);
                KMXProLineEdit *area = confirm->areaField()->editor();
                QTest::mouseClick(area, Qt::LeftButton);
                area->selectAll();
                QTest::keyClick(area, Qt::Key_Delete);
                QTest::keyClicks(area, QStringLiteral("1200"));
                QTest::mouseClick(confirm, Qt::LeftButton, Qt::NoModifier, QPoint(20, 500));
                shot(QStringLiteral("05-confirm"));
                *step = 6;
                QTest::mouseClick(confirm->nextButton(), Qt::LeftButton);
            }
            return;
        case 6:
            if (flow && flow->resultsShown()) {
                shot(QStringLiteral("06-results"));
                *step = 7;
                QTest::mouseClick(flow->resultPage()->m_resultPromptLabel, Qt::LeftButton);
            }
            return;
        case 7:
            if (flow && flow->secondWebFrame()->page()->mainFrame()->toHtml().contains(QStringLiteral("横向对比"))) {
                *pause = 10;
                *step = 8;
            }
            return;
        case 8:
            shot(QStringLiteral("07-result-page"));
            *step = 9;
            later([flow] { QTest::mouseClick(flow->resultTitle()->m_saveBtn, Qt::LeftButton); });
            return;
        case 9:
            if (flow && flow->saveDialog()
                && flow->saveDialog()->m_webFrame->page()->mainFrame()->toHtml().contains(QStringLiteral("saveMciOk1"))) {
                *pause = 10;
                *step = 10;
            }
            return;
        case 10:
            shot(QStringLiteral("08-save-overlay"));
            *step = 11;
            later([flow] {
                flow->saveDialog()->m_webFrame->runScript(QStringLiteral(
                    "var b = document.getElementsByTagName('button');"
                    "for (var i = 0; i < b.length; ++i) if (b[i].textContent == '保存') b[i].click();"));
            });
            return;
        case 11:
            if (++*waited % 100 == 0) {
                QStringList shown;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->isVisible())
                        shown << QLatin1String(w->metaObject()->className());
                say(QStringLiteral("waiting for the saved box; shown: ") + shown.join(QLatin1Char(',')) + QStringLiteral(" saved ") + QString::number(flow && flow->isSaved()));
            }
            if (auto *box = qobject_cast<KMXBrokenNetWidget *>(modal)) {
                // The box paints first.
                if (!box->property("walkthroughSeen").toBool()) {
                    box->setProperty("walkthroughSeen", true);
                    *pause = 10;
                    return;
                }
                shot(QStringLiteral("09-saved"));
                *step = 12;
                later([box] { box->m_firstBtn->click(); });
            }
            return;
        case 12:
            if (flow && flow->isSaved()) {
                *step = 13;
                later([flow] {
                    flow->secondWebFrame()->runScript(QStringLiteral(
                        "var b = document.querySelectorAll('.kws-commands button');"
                        "for (var i = 0; i < b.length; ++i) if (b[i].textContent == '横向对比') b[i].click();"));
                });
            }
            return;
        case 13:
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                chooseFiles(dialog, {g_files + QStringLiteral("/sample.KCE5"), g_files + QStringLiteral("/second.KCE5")});
                shot(QStringLiteral("10-compare-dialog"));
                *step = 14;
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
            return;
        case 14:
            if (KMXMain *main = visibleTopLevel<KMXMain>(); main && main->centerBaseWidget()->compareTabCount() == 1) {
                if (flow)
                    later([flow] { QTest::mouseClick(flow->m_closeBtn, Qt::LeftButton); });
                main->raise();
                main->activateWindow();
                *pause = 60;
                *step = 15;
            }
            return;
        case 15:
            shot(QStringLiteral("11-centre"));
            *step = 16;
            if (KMXMain *main = visibleTopLevel<KMXMain>())
                later([main] { QTest::mouseClick(main->m_closeButton, Qt::LeftButton); });
            say(QStringLiteral("closed"));
            return;
        default:
            if (++*waited % 100 == 0) {
                QStringList shown;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->isVisible())
                        shown << QLatin1String(w->metaObject()->className());
                say(QStringLiteral("after the close: shown %1, jobs %2, ending %3").arg(shown.join(QLatin1Char(','))).arg(g_mapThread.size()).arg(g_lstDelThreadID.count()));
            }
            // Whatever the close asks, the user confirms.
            if (auto *box = qobject_cast<KMXBrokenNetWidget *>(modal)) {
                shot(QStringLiteral("12-closing-%1").arg(*step));
                ++*step;
                later([box] { box->m_firstBtn->click(); });
            } else if (modal) {
                shot(QStringLiteral("12-closing-%1").arg(*step));
                ++*step;
                QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
            }
            return;
        }
    });
    watch->start(50);
}

void installTheUser()
{
    // The application may call its start routines more than once.
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &playTheUser, Qt::QueuedConnection);
}

} // namespace

TEST(FlowsWalkthroughScreens, FromTheLoginToTheComparisonCentreAndTheEndForAPerson)
{
    g_shots = qEnvironmentVariable("KMX_WALKTHROUGH_SHOTS");
    if (g_shots.isEmpty() || qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        GTEST_SKIP() << "shown only on a display, with KMX_WALKTHROUGH_SHOTS set";
    QDir().mkpath(g_shots);
    QTemporaryDir root;
    for (const char *sub : {"run", "config", "data", "home", "files"})
        QDir().mkpath(root.filePath(QLatin1String(sub)));
    QFile::setPermissions(root.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("run"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    qputenv("HOME", QFile::encodeName(root.filePath(QStringLiteral("home"))));
    g_files = root.filePath(QStringLiteral("files"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), g_files + QStringLiteral("/sample.KCE5")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), g_files + QStringLiteral("/second.KCE5")));

    // The stand-in as make run starts it: a program of its own that writes the configuration.
    const QString config = root.filePath(QStringLiteral("config.ini"));
    const QString out = root.filePath(QStringLiteral("standin.out"));
    const QString pidFile = root.filePath(QStringLiteral("standin.pid"));
    const QString program = QFileInfo(QStringLiteral(KMX_MAIN_PROGRAM)).path() + QStringLiteral("/webservice-standin");
    const QString command = QStringLiteral("('%1' --write-config '%2' --quiet > '%3' 2>/dev/null & echo $! > '%4')").arg(program, config, out, pidFile);
    ASSERT_EQ(std::system(command.toLocal8Bit().constData()), 0);
    bool listening = false;
    for (int i = 0; i < 200 && !listening; ++i) {
        QFile file(out);
        listening = file.open(QIODevice::ReadOnly) && file.readAll().contains("listening on ");
        if (!listening)
            QThread::msleep(50);
    }
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const qint64 standinPid = pid.readAll().trimmed().toLongLong();
    ASSERT_TRUE(listening);
    qputenv("KMX_CONFIG_FILE", QFile::encodeName(config));

    qAddPreRoutine(&installTheUser);
    static char arg0[] = "KMXMain";
    static char *argv[] = {arg0, nullptr};
    const int code = kshell::runMain(1, argv);
    ::kill(pid_t(standinPid), SIGTERM);
    say(QStringLiteral("exit %1").arg(code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(g_steps.contains(QStringLiteral("closed"))) << qPrintable(g_steps.join(QLatin1Char('\n')));
}

} // namespace walkthrough_screens_test

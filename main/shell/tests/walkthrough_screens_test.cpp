// For a person: the roads a user walks through the whole program, on a display, with a picture of
// the screen at every step. The program's own start (kshell::runMain) runs in this process against
// the stand-in, as make run starts it; this test plays the user. `ctest -R WalkthroughScreens` runs
// each road on a display of its own and leaves its pictures in build/screens/<Suite>.
// FlowsWalkthroughScreens: login, main window with the advertisement at its lower right (closed
// before the steps it would cover), the tax-reform host page over make run's demonstration folder
// with its Beijing page and the five tabs of its result page, the index site without a browser,
// open dialog, tree, confirmation, results, result page, save overlay, saved, comparison dialog,
// comparison centre with its results (the projects' costs, then the trades), closing.
// CivilWorksWalkthroughScreens and RebarWalkthroughScreens: the quantity tile, the file, the
// confirmation page, the service's page of the extracted indices, the save and the close.
// ComparisonWalkthroughScreens: the multi-project tile, two pricing files, their cards with the
// floor areas their files give, the calculation, the three result pages (single project, bill
// items, main quantities), the export and the workbook's printed pages.
// A step that does not come within its wait fails the test with a picture of what the screen
// showed; a step that expects success fails at once when the program's error box comes instead,
// and says which step and what the box said.
#include "flows/valuation/kmxvaluaconfirmframe.h"
#include "flows/valuation/kmxvalloadedtitle.h"
#include "flows/widgets/kmxindexconfirmframe.h"
#include "flows/widgets/kmxindexjobwidget.h"
#include "flows/valuation/kmxvaluaresulttitle.h"
#include "flows/valuation/kmxvaluaresultwidget.h"
#include "flows/valuation/kmxvaluatree.h"
#include "flows/valuation/kmxvaluatreeframe.h"
#include "flows/valuation/kmxvaluawidget.h"
#include "flows/taxreform/kmxygzmainwidget.h"
#include "flows/widgets/kmxfacteditors.h"
#include "comparecentre/kmxcompareresultwidget.h"
#include "comparecentre/kmxcomparecenterwidget.h"
#include "comparecentre/kmxprocesspanel.h"
#include "kadwindow.h"
#include "kcompareprojitem.h"
#include "kdiffeditprojview.h"
#include "kdiffresultkvqview.h"
#include "kdiffresultview.h"
#include "kdiffviewtest.h"
#include "kmxhxdbmainwidget.h"
#include "projeditview.h"
#include "kmxcenterbasewidget.h"
#include "kmxclicklabel.h"
#include "kmxmain.h"
#include "kmxstartup.h"
#include "shellprogramrun.h"
#include "kmxuserloadwidget.h"
#include "kpricingfixtures.h"
#include "kpricingwindowuser.h"
#include "kuserinput.h"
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
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QElapsedTimer>
#include <QWindow>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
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
QString g_taxreformFile;

// Which road the user walks after the main window.
enum class Road { Pricing, CivilWorks, Rebar, Comparison };
Road g_road = Road::Pricing;

void say(const QString &line)
{
    g_steps << line;
    std::fprintf(stderr, "walkthrough: %s\n", qPrintable(line));
}

// A window on the screen, painted: the display has shown it.
bool ready(QWidget *w)
{
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

void shot(const QString &name)
{
    // Paint what is pending, so that the picture shows the step, not the one before.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (ready(w))
            w->repaint();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen)
        screen->grabWindow(0).save(g_shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    say(QStringLiteral("shot ") + name);
}

using shelltest::visibleTopLevel;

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

qint64 g_standinPid = 0;

// Longest a step may wait for its window, in milliseconds: what a slow machine needs, no more.
constexpr int kStepWait = 60000;

// A step did not come: the picture shows where the road ended, the log what came before.
[[noreturn]] void stuck(int step)
{
    QStringList shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << QLatin1String(w->metaObject()->className());
    shot(QStringLiteral("stuck-at-step-%1").arg(step));
    say(QStringLiteral("step %1 did not come within %2 ms; shown: %3").arg(step).arg(kStepWait).arg(shown.join(QLatin1Char(','))));
    ADD_FAILURE() << qPrintable(g_steps.join(QLatin1Char('\n')));
    if (g_standinPid > 0)
        ::kill(pid_t(g_standinPid), SIGTERM);
    std::fflush(nullptr);
    // The program's windows and their event loops are left as they are: the process ends here.
    std::_Exit(1);
}

// A message box of the program, once it is on the screen.
KMXBrokenNetWidget *shownBox(QWidget *modal)
{
    auto *box = qobject_cast<KMXBrokenNetWidget *>(modal);
    return ready(box) ? box : nullptr;
}

// The steps after which the program's error box has no place: one there is the step's failure.
bool expectsSuccess(int step)
{
    switch (step) {
    case 2: case 3: case 5: case 6: case 7: case 8: case 9: case 12: case 13: case 14: case 15: case 16:
    case 18: case 20: case 21: case 24: case 25: case 40: case 41: case 42: case 44: case 50: case 51: case 52: case 53:
    case 54:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void failedWithBox(int step, KMXBrokenNetWidget *box)
{
    say(QStringLiteral("step %1 expected success; an error box came instead: %2")
            .arg(step)
            .arg(box->textList().join(QLatin1Char(' '))));
    stuck(step);
}

// A visible child of the window by object name.
QWidget *visibleChild(QWidget *root, const QString &name)
{
    for (QWidget *w : root->findChildren<QWidget *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

// The pages of a workbook as a spreadsheet prints them, one picture each (<name>-1.png, …): the
// spreadsheet converts it to PDF, the PDF tools draw the pages. Without them only the log says so.
void renderWorkbook(const QString &book, const QString &name)
{
    const QString work = QFileInfo(book).path() + QStringLiteral("/render");
    QDir().mkpath(work);
    const QString convert = QStringLiteral("soffice -env:UserInstallation=file://'%1/profile' --headless --convert-to pdf --outdir '%1' '%2'"
                                           " > /dev/null 2>&1")
                                .arg(work, book);
    const QString pdf = work + QLatin1Char('/') + QFileInfo(book).completeBaseName() + QStringLiteral(".pdf");
    const QString draw = QStringLiteral("pdftoppm -png -r 110 '%1' '%2/%3'").arg(pdf, g_shots, name);
    if (std::system(convert.toLocal8Bit().constData()) != 0 || !QFile::exists(pdf) || std::system(draw.toLocal8Bit().constData()) != 0)
        say(QStringLiteral("the workbook could not be drawn: ") + book);
    else
        say(QStringLiteral("shot ") + name);
}

// The user, one step at a time as the windows come up.
void playTheUser()
{
    auto *watch = new QTimer(qApp);
    auto step = std::make_shared<int>(0);
    auto waited = std::make_shared<int>(0);
    auto lastStep = std::make_shared<int>(-1);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(watch, &QTimer::timeout, qApp, [watch, step, waited, lastStep, since] {
        if (*step != *lastStep) {
            *lastStep = *step;
            since->restart();
        } else if (since->elapsed() > kStepWait) {
            stuck(*step);
        }
        KMXValuaWidget *flow = visibleTopLevel<KMXValuaWidget>();
        QWidget *modal = QApplication::activeModalWidget();
        if (expectsSuccess(*step)) {
            KMXBrokenNetWidget *box = shownBox(modal);
            if (!box && ready(visibleTopLevel<KMXBrokenNetWidget>()))
                box = visibleTopLevel<KMXBrokenNetWidget>();
            if (box)
                failedWithBox(*step, box);
        }
        switch (*step) {
        case 0:
            if (KMXUserLoadWidget *login = visibleTopLevel<KMXUserLoadWidget>(); ready(login)) {
                ktest::typeWithFocus(login->m_userNameEdit, QStringLiteral("demo"));
                ktest::typeWithFocus(login->m_passwordEdit, QStringLiteral("demo-pass-1"));
                shot(QStringLiteral("01-login"));
                *step = 1;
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
            if (KMXMain *main = visibleTopLevel<KMXMain>(); ready(main)) {
                // The advertisement rises at the lower right; once up, the picture shows it where
                // it stays, and the user closes it before it covers the steps.
                if (auto *ad = visibleTopLevel<KAdWindow>()) {
                    if (!ad->timer() || ad->timer()->interval() != 5000)
                        return;
                    shot(QStringLiteral("02-main-advertisement"));
                    ad->slot_onExit();
                    return;
                }
                if (!main->property("walkthroughSeen").toBool()) {
                    main->setProperty("walkthroughSeen", true);
                    shot(QStringLiteral("02-main"));
                }
                EXPECT_FALSE(main->windowIcon().isNull());
                EXPECT_FALSE(QApplication::windowIcon().isNull());
                auto *centre = qobject_cast<KYJCenterWidget *>(main->centreWidget());
                if (g_road == Road::Comparison) {
                    *step = 50;
                    if (centre)
                        later([centre] { QTest::mouseClick(centre->m_calculationPage->m_rationCLabel, Qt::LeftButton); });
                    return;
                }
                if (g_road != Road::Pricing) {
                    *step = 40;
                    if (centre)
                        later([centre] {
                            KMXCalculationMainwidget *page = centre->m_calculationPage;
                            QTest::mouseClick(g_road == Road::Rebar ? page->m_steelCLabel : page->m_calculationCLabel, Qt::LeftButton);
                        });
                    return;
                }
                *step = 20;
                if (centre)
                    later([centre] { QTest::mouseClick(centre->m_calculationPage->m_ygzLabel, Qt::LeftButton); });
            }
            return;
        case 20: // the tax-reform tile: the Beijing sample, then the host page
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                chooseFiles(dialog, {g_taxreformFile});
                *step = 21;
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
            return;
        case 21: // the Beijing page: 城区 and 住宅, then the conversion
            if (auto *host = visibleTopLevel<KMXYGZMainWidget>(); ready(host)) {
                QWidget *confirm = visibleChild(host, QStringLiteral("ViewYGZConfirm"));
                auto *start = confirm ? confirm->findChild<QPushButton *>(QStringLiteral("onStart")) : nullptr;
                if (!start)
                    return;
                for (const QString &choice : {QStringLiteral("城区"), QStringLiteral("住宅")})
                    for (QComboBox *box : confirm->findChildren<QComboBox *>())
                        if (box->isVisible() && box->findText(choice) >= 0)
                            box->setCurrentIndex(box->findText(choice));
                shot(QStringLiteral("02b-taxreform-confirm"));
                *step = 25;
                later([start] { QTest::mouseClick(start, Qt::LeftButton); });
            }
            return;
        case 25: // the result page: each of its five tabs, then the user closes it
            if (auto *host = visibleTopLevel<KMXYGZMainWidget>(); ready(host)) {
                QList<QLabel *> tabs;
                for (const char *text : {"·工程信息", "·造价汇总对比表", "·造价与费用组成增减分析表", "·造价变幅分析表",
                                         "·不可抵扣进项税分析表"})
                    for (QLabel *label : host->findChildren<QLabel *>())
                        if (label->isVisible() && label->text() == QString::fromUtf8(text))
                            tabs << label;
                if (tabs.size() < 5)
                    return;
                for (int i = 0; i < tabs.size(); ++i) {
                    QTest::mouseClick(tabs[i], Qt::LeftButton);
                    QApplication::processEvents();
                    shot(QStringLiteral("02c-taxreform-result-%1").arg(i + 1));
                }
                *step = 22;
                later([host] { host->onCloseButtonClicked(); });
            }
            return;
        case 22: // back on the main window: the index site, with no browser on this display
            if (KMXBrokenNetWidget *box = shownBox(modal)) {
                // Whatever the host page still says on closing, the user confirms.
                shot(QStringLiteral("02c-taxreform-closing"));
                later([box] { box->m_firstBtn->click(); });
                return;
            }
            if (auto *host = visibleTopLevel<KMXYGZMainWidget>(); host && !modal) {
                later([host] { host->onCloseButtonClicked(); });
                return;
            }
            if (KMXMain *main = visibleTopLevel<KMXMain>(); ready(main) && !modal) {
                *step = 23;
                later([main] { QTest::mouseClick(main->m_skillBtn, Qt::LeftButton); });
            }
            return;
        case 23:
            if (KMXBrokenNetWidget *box = shownBox(modal)) {
                shot(QStringLiteral("02d-no-browser"));
                *step = 24;
                later([box] { box->m_firstBtn->click(); });
            }
            return;
        case 24:
            if (KMXMain *main = visibleTopLevel<KMXMain>(); ready(main) && !modal && main->navigationState() != 2) {
                // The message answered: the highlight is back on the page shown.
                shot(QStringLiteral("02e-after-no-browser"));
                auto *centre = qobject_cast<KYJCenterWidget *>(main->centreWidget());
                *step = 2;
                if (centre)
                    later([centre] { QTest::mouseClick(centre->m_calculationPage->m_valuationCLabel, Qt::LeftButton); });
            }
            return;
        case 2:
            if (auto *dialog = qobject_cast<QFileDialog *>(modal); ready(dialog)) {
                chooseFiles(dialog, {g_files + QStringLiteral("/sample.KCE5")});
                shot(QStringLiteral("03-open-dialog"));
                *step = 3;
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
            return;
        case 3: {
            QTreeWidget *tree = kpricing::listedTree(flow);
            if (!tree)
                return;
            kpricing::tickBothUnits(tree);
            shot(QStringLiteral("04-tree"));
            *step = 5;
            QTest::mouseClick(flow->treePage()->nextButton(), Qt::LeftButton);
            return;
        }
        case 5:
            if (flow && flow->currentPage() == flow->confirmPage()) {
                kpricing::typeTheArea(flow, QStringLiteral("1200"));
                shot(QStringLiteral("05-confirm"));
                *step = 6;
                QTest::mouseClick(flow->confirmPage()->nextButton(), Qt::LeftButton);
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
                if (!flow->property("walkthroughBack").toBool()) {
                    // Once back to the results and in again, then on to saving.
                    shot(QStringLiteral("07-result-page"));
                    flow->setProperty("walkthroughBack", true);
                    *step = 8;
                    later([flow] { QTest::mouseClick(flow->returnButton(), Qt::LeftButton); });
                    return;
                }
                *step = 9;
                later([flow] { QTest::mouseClick(flow->resultTitle()->m_saveBtn, Qt::LeftButton); });
            }
            return;
        case 8: // 返回首页: the results page with its header and footer as first shown
            // Shot once the title bar has laid out its title again.
            if (flow && flow->returnButton()->isHidden() && flow->resultTitle()->isHidden()
                && flow->m_titleLabel->width() >= flow->m_titleLabel->sizeHint().width()) {
                shot(QStringLiteral("07b-back-to-results"));
                *step = 7;
                later([flow] { QTest::mouseClick(flow->resultPage()->m_resultPromptLabel, Qt::LeftButton); });
            }
            return;
        case 9:
            if (flow && flow->saveDialog() && flow->saveDialog()->isVisible()
                && flow->saveDialog()->m_webFrame->page()->mainFrame()->toHtml().contains(QStringLiteral("saveMciOk1"))) {
                shot(QStringLiteral("08-save-overlay"));
                *step = 11;
                later([flow] {
                    flow->saveDialog()->m_webFrame->runScript(QStringLiteral(
                        "var b = document.getElementsByTagName('button');"
                        "for (var i = 0; i < b.length; ++i) if (b[i].textContent == '保存') b[i].click();"));
                });
            }
            return;
        case 11:
            if (KMXBrokenNetWidget *box = shownBox(modal)) {
                shot(QStringLiteral("09-saved"));
                *step = 12;
                later([box] { box->m_firstBtn->click(); });
            }
            return;
        case 12:
            if (flow && flow->isSaved() && !modal) {
                *step = 13;
                later([flow] {
                    flow->secondWebFrame()->runScript(QStringLiteral(
                        "var b = document.querySelectorAll('.kws-commands button');"
                        "for (var i = 0; i < b.length; ++i) if (b[i].textContent == '横向对比') b[i].click();"));
                });
            }
            return;
        case 13:
            if (auto *dialog = qobject_cast<QFileDialog *>(modal); ready(dialog)) {
                chooseFiles(dialog, {g_files + QStringLiteral("/sample.KCE5"), g_files + QStringLiteral("/second.KCE5")});
                shot(QStringLiteral("10-compare-dialog"));
                *step = 14;
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
            return;
        case 14:
            if (KMXMain *main = visibleTopLevel<KMXMain>(); main && main->centerBaseWidget()->compareTabCount() == 1) {
                *step = 15;
                if (flow)
                    later([flow] { QTest::mouseClick(flow->m_closeBtn, Qt::LeftButton); });
            }
            return;
        case 15: // the flow window closed, the comparison centre in front: one file twice
            if (KMXMain *main = visibleTopLevel<KMXMain>(); ready(main) && !flow && !modal) {
                auto *centre = main->findChild<KMXCompareCenterWidget *>();
                const QList<KMXProcessItem *> rows = centre ? centre->findChildren<KMXProcessItem *>() : QList<KMXProcessItem *>();
                if (rows.size() < 2 || !rows.last()->hasSameName())
                    return;
                main->raise();
                main->activateWindow();
                shot(QStringLiteral("11-centre"));
                // The user names the second project apart.
                rows.last()->nameField()->editor()->setText(QStringLiteral("示例工程（二）"));
                *step = 16;
            }
            return;
        case 16:
            if (auto *centre = visibleTopLevel<KMXMain>() ? visibleTopLevel<KMXMain>()->findChild<KMXCompareCenterWidget *>() : nullptr;
                centre && centre->startButton()->isEnabled()) {
                shot(QStringLiteral("11b-centre-named"));
                *step = 17;
                later([centre] { QTest::mouseClick(centre->startButton(), Qt::LeftButton); });
            }
            return;
        case 17: // the comparison runs and shows its results
            if (KMXMain *main = visibleTopLevel<KMXMain>()) {
                auto *results = main->findChild<KMXCompareResultWidget *>();
                if (results && results->isVisible() && !modal) {
                    shot(QStringLiteral("12-compare-result"));
                    *step = 18;
                    later([results] { QTest::mouseClick(results->bottomButton(), Qt::LeftButton); });
                } else if (shownBox(modal)) {
                    shot(QStringLiteral("12-compare-failed"));
                    say(QStringLiteral("the comparison failed"));
                    stuck(*step);
                }
            }
            return;
        case 18:
            if (KMXMain *main = visibleTopLevel<KMXMain>()) {
                auto *results = main->findChild<KMXCompareResultWidget *>();
                if (results && results->currentPage() == 1) {
                    shot(QStringLiteral("13-compare-detail"));
                    *step = 19;
                    later([main] { QTest::mouseClick(main->m_closeButton, Qt::LeftButton); });
                    say(QStringLiteral("closed"));
                }
            }
            return;
        case 50: // two pricing files for the comparison
            if (auto *dialog = qobject_cast<QFileDialog *>(modal); ready(dialog)) {
                chooseFiles(dialog, {g_files + QStringLiteral("/sample.KCE5"), g_files + QStringLiteral("/sample-single.KCE5")});
                shot(QStringLiteral("03-open-dialog"));
                *step = 51;
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
            return;
        case 51: { // the projects' cards with the floor areas their files give, then the calculation
            auto *window = visibleTopLevel<KMXHXDBMainWidget>();
            KDiffViewTest *view = window ? window->diffView() : nullptr;
            if (!ready(window) || !view || view->pageStack()->currentWidget() != view->editPage())
                return;
            KDiffEditProjView *edit = view->editPage();
            auto *start = edit->findChild<QPushButton *>(QStringLiteral("pushButtonCmpYes"));
            if (!start || edit->pageData()->projCount() != 2)
                return;
            // Both samples say 1200 m2: nothing to type before 开始对比.
            for (int p = 0; p < 2; ++p) {
                auto *area = edit->projView()->editView()->card(p)->findChild<QLineEdit *>(QStringLiteral("lineEditFloorArea"));
                if (!area || area->text() != QLatin1String("1200"))
                    return;
            }
            if (!edit->isReady() || !start->isVisible())
                return;
            shot(QStringLiteral("04-projects-with-their-areas"));
            *step = 52;
            later([start] { QTest::mouseClick(start, Qt::LeftButton); });
            return;
        }
        case 52: { // the results: each of the three pages, then the export
            auto *window = visibleTopLevel<KMXHXDBMainWidget>();
            KDiffViewTest *view = window ? window->diffView() : nullptr;
            if (!ready(window) || !view || view->pageStack()->currentWidget() != view->resultPage() || modal)
                return;
            KDiffResultView *results = view->resultPage();
            const char *names[] = {"06-result-single-project", "07-result-bill-items", "08-result-main-quantities"};
            for (int i = 0; i < 3; ++i) {
                QTest::mouseClick(results->itemText(i), Qt::LeftButton);
                QApplication::processEvents();
                shot(QLatin1String(names[i]));
            }
            // The main-quantity chart shows the quantity, not the group above it.
            say(QStringLiteral("main-quantity chart: ") + results->kvqView()->histogramSource()->title());
            EXPECT_EQ(results->kvqView()->histogramSource()->title(), QStringLiteral("土方工程量"));
            *step = 53;
            later([results] { QTest::mouseClick(results->exportButton(), Qt::LeftButton); });
            return;
        }
        case 53: // the workbook's name
            if (auto *dialog = qobject_cast<QFileDialog *>(modal); ready(dialog)) {
                chooseFiles(dialog, {g_files + QStringLiteral("/comparison.xlsx")});
                shot(QStringLiteral("09-export-dialog"));
                *step = 54;
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
            return;
        case 54: // 导出完成!, then the workbook as a spreadsheet prints it, then the program closes
            if (ready(modal) && !qobject_cast<QFileDialog *>(modal)) {
                shot(QStringLiteral("10-exported"));
                *step = 19;
                QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
                later([] {
                    renderWorkbook(g_files + QStringLiteral("/comparison.xlsx"), QStringLiteral("11-workbook"));
                    if (KMXMain *main = visibleTopLevel<KMXMain>())
                        QTest::mouseClick(main->m_closeButton, Qt::LeftButton);
                    say(QStringLiteral("closed"));
                });
            }
            return;
        case 40: // a quantity project: its file
            if (auto *dialog = qobject_cast<QFileDialog *>(modal); ready(dialog)) {
                chooseFiles(dialog, {g_files + (g_road == Road::Rebar ? QStringLiteral("/project.KRB") : QStringLiteral("/civil.KVQ9"))});
                shot(QStringLiteral("03-open-dialog"));
                *step = 41;
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
            return;
        case 41: { // the confirmation page: a name, then on
            KMXIndexJobWidget *job = visibleTopLevel<KMXIndexJobWidget>();
            if (!ready(job) || job->currentPage() != 1)
                return;
            auto *confirm = job->findChild<KMXIndexConfirmFrame *>();
            if (!confirm || !confirm->buildingWidget() || confirm->buildingWidget()->rowCount() == 0)
                return;
            shot(QStringLiteral("04-confirm"));
            QApplication::setActiveWindow(job);
            QLineEdit *name = confirm->nameFrame()->editor();
            QTest::mouseClick(name, Qt::LeftButton);
            name->selectAll();
            // Chinese comes through the input method, not as keys.
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("一号住宅楼"));
            QApplication::sendEvent(name, &commit);
            name->clearFocus();
            // The category stays the one the page proposes.
            shot(QStringLiteral("05-confirm-filled"));
            *step = 42;
            later([confirm] { QTest::mouseClick(confirm->nextButton(), Qt::LeftButton); });
            return;
        }
        case 42: { // the service's page of the extracted indices
            KMXIndexJobWidget *job = visibleTopLevel<KMXIndexJobWidget>();
            const QString marker = g_road == Road::Rebar ? QStringLiteral("钢筋指标") : QStringLiteral("土建指标");
            if (!ready(job) || job->currentPage() != 2 || !job->webFrame()->page()->mainFrame()->toHtml().contains(marker))
                return;
            shot(QStringLiteral("06-result-page"));
            *step = 43;
            later([job] { QTest::mouseClick(job->titleFrame()->m_saveBtn, Qt::LeftButton); });
            return;
        }
        case 43: // saved: the box says so
            if (KMXBrokenNetWidget *box = shownBox(modal)) {
                shot(QStringLiteral("07-saved"));
                say(QStringLiteral("saved: ") + box->m_popTitleLabel->text());
                EXPECT_EQ(box->m_popTitleLabel->text(), QStringLiteral("保存成功"));
                *step = 44;
                later([box] { box->m_firstBtn->click(); });
            } else if (KMXBrokenNetWidget *shown = visibleTopLevel<KMXBrokenNetWidget>(); ready(shown)) {
                shot(QStringLiteral("07-saved"));
                say(QStringLiteral("saved: ") + shown->m_popTitleLabel->text());
                EXPECT_EQ(shown->m_popTitleLabel->text(), QStringLiteral("保存成功"));
                *step = 44;
                later([shown] { shown->m_firstBtn->click(); });
            }
            return;
        case 44: // the job window closed without a question, then the program
            if (KMXIndexJobWidget *job = visibleTopLevel<KMXIndexJobWidget>(); job && !modal && job->isSavedByUser()) {
                later([job] { QTest::mouseClick(job->m_closeBtn, Qt::LeftButton); });
                *step = 45;
            }
            return;
        case 45:
            if (KMXMain *main = visibleTopLevel<KMXMain>(); ready(main) && !visibleTopLevel<KMXIndexJobWidget>() && !modal) {
                shot(QStringLiteral("08-back-on-the-main-window"));
                *step = 46;
                later([main] { QTest::mouseClick(main->m_closeButton, Qt::LeftButton); });
                say(QStringLiteral("closed"));
            }
            return;
        default:
            // Whatever the close asks, the user confirms.
            if (KMXBrokenNetWidget *box = shownBox(modal)) {
                shot(QStringLiteral("12-closing-%1").arg(*step));
                ++*step;
                later([box] { box->m_firstBtn->click(); });
            } else if (ready(modal)) {
                shot(QStringLiteral("12-closing-%1").arg(*step));
                ++*step;
                QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
            } else {
                // The program may end without a question: no step to wait for.
                *lastStep = *step;
                since->restart();
            }
            return;
        }
    });
    watch->start(50);
}

} // namespace

void walkTheProgram(Road road)
{
    g_road = road;
    g_shots = shelltest::emptiedScreensFolder();
    if (g_shots.isEmpty())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    QTemporaryDir root;
    shelltest::usePrivateFoldersHere(root.path());
    QDir().mkpath(root.filePath(QStringLiteral("files")));
    g_files = root.filePath(QStringLiteral("files"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), g_files + QStringLiteral("/sample.KCE5")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), g_files + QStringLiteral("/second.KCE5")));
    g_taxreformFile = g_files + QStringLiteral("/beijing.KCE5");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/../taxreform/beijing.KCE5"), g_taxreformFile));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample-single.KCE5"), g_files + QStringLiteral("/sample-single.KCE5")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/../extractor/civil.KVQ9"), g_files + QStringLiteral("/civil.KVQ9")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/../extractor/project.KRB"), g_files + QStringLiteral("/project.KRB")));

    // The stand-in as make run starts it: a program of its own that writes the configuration.
    const QString config = root.filePath(QStringLiteral("config.ini"));
    // The tax reform's demonstration application folder, laid out by make run's own tool.
    const QString demo = root.filePath(QStringLiteral("taxreform-demo"));
    ASSERT_TRUE(shelltest::layOutTaxReformDemo(demo, QStringLiteral(KMX_MAIN_PROGRAM)));
    const QByteArray oldFolder = qgetenv("KTR_APPLICATION_FOLDER");
    qputenv("KTR_APPLICATION_FOLDER", QFile::encodeName(demo));
    const qint64 standinPid = shelltest::startStandinProgram(root.path(), config, QStringLiteral(KMX_MAIN_PROGRAM));
    g_standinPid = standinPid;
    ASSERT_GT(standinPid, 0);
    qputenv("KMX_CONFIG_FILE", QFile::encodeName(config));

    shelltest::startWithTheNextApplication<&playTheUser>();
    static char arg0[] = "KMXMain";
    static char *argv[] = {arg0, nullptr};
    const int code = shelltest::runProgramHere(1, argv);
    ::kill(pid_t(standinPid), SIGTERM);
    if (oldFolder.isEmpty())
        qunsetenv("KTR_APPLICATION_FOLDER");
    else
        qputenv("KTR_APPLICATION_FOLDER", oldFolder);
    say(QStringLiteral("exit %1").arg(code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(g_steps.contains(QStringLiteral("closed"))) << qPrintable(g_steps.join(QLatin1Char('\n')));
}

TEST(FlowsWalkthroughScreens, FromTheLoginToTheComparisonCentreAndTheEndForAPerson)
{
    SHELLTEST_PLAY_ALONE();
    walkTheProgram(Road::Pricing);
}

TEST(CivilWorksWalkthroughScreens, FromTheTileToTheSavedIndicesForAPerson)
{
    SHELLTEST_PLAY_ALONE();
    walkTheProgram(Road::CivilWorks);
}

TEST(RebarWalkthroughScreens, FromTheTileToTheSavedIndicesForAPerson)
{
    SHELLTEST_PLAY_ALONE();
    walkTheProgram(Road::Rebar);
}

TEST(ComparisonWalkthroughScreens, FromTheTileToTheThreeResultPagesForAPerson)
{
    SHELLTEST_PLAY_ALONE();
    walkTheProgram(Road::Comparison);
}

} // namespace walkthrough_screens_test

// For a person: the tax-reform switches as make run starts them after a fault, on a display, with a
// picture of the screen at every step. The program's own start (kshell::runMain) runs in this
// process against the stand-in and make run's demonstration folder; this test plays the user.
// TaxReformDamagedUnitNamedScreens: -ygz over a copy of the Beijing sample whose 装饰工程 model is
// cut to a third: the message names the unit and why, the page keeps the reason with its two ways
// on, closing ends the program.
// UnitsTheConversionCannotTakeScreens: the same file, going on without the unit: the Beijing page,
// then the result that says under its banner which unit it lacks, with its box over it and after.
// TaxReformWrongFileScreens: -ygz over the rebar sample named x.KCE5: the message says it is a
// quantity file, the page keeps the reason, closing ends the program.
// EveryFaultNamedTrulyTaxReformScreens: -ygz over a text file named .KCE5: the message over an
// empty page (no text peeks out beside it), the reason with 重新选择文件, the file dialog, the
// chosen sample's Beijing page. EveryFaultNamedTrulyTaxReformWorkbenchScreens: the same from -w's
// 打开文件. SpanOutsideItsTableScreens: 单层厂房 with a span of 150: the message names the range,
// the focus is in 跨度; 18 converts.
// TaxReformMissingFeeArchiveScreens: -ygz over the sample with the demonstration folder's fee
// archive Beijing.zip gone: the Beijing page, then the message naming every missing fee file with
// the library that should have unpacked it, and no result.
// TaxReformRequiredFieldsSaySoScreens: -ygz over the sample: 单层厂房 shows 跨度; a start without it
// says so and puts the focus in it; with 18 m the conversion reaches the result.
// TaxReformDemonstrationChoicesShowScreens: -ygz over the sample with 郊区 and 单层厂房 (18 m): the
// VAT side of the tabs at 3 % safety and 9 % overhead, the figures worked out here.
// TaxReformRateCheckDisabledScreens: -w: 税率检查 is shown disabled; a click leaves the
// demonstration folder's rate file as it was and brings no message.
// WorkbenchRefusedInputKeepsWhatIsHeldScreens: -w, the sample converted to its result, then a text
// file named x.KCE5 through 打开文件: the message names it, and the sample's result page is back
// with its figures, in the same view.
// A step that does not come within its wait fails the test with a picture of the screen; a message
// box where a step expects none fails it at once with the box's text.
#include "kmxstartup.h"
#include "ktaxreformsamples.h"
#include "shellprogramrun.h"
#include "taxreformwalkthrough.h"

#include "view/viewygzmain.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <utility>

namespace taxreformfaults_screens_test {

namespace {

using namespace taxreformwalk;
using kbyhand::Fraction;

// A widget inside a window, shown on the screen.
bool onScreen(QWidget *w) { return w && w->isVisible() && ready(w->window()); }

QMessageBox *shownBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    return ready(box) ? box : nullptr;
}

bool choose(QWidget *page, const QString &text)
{
    for (QComboBox *box : page ? page->findChildren<QComboBox *>() : QList<QComboBox *>()) {
        const int index = box->findText(text);
        if (index >= 0 && box->isVisible()) {
            box->setCurrentIndex(index);
            return true;
        }
    }
    return false;
}

void clickStart(QWidget *page)
{
    auto *start = page->findChild<QPushButton *>(QStringLiteral("onStart"));
    later([start] { QTest::mouseClick(start, Qt::LeftButton); });
}

QLabel *tabEntry(QWidget *root, const char *text)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisible() && label->text() == QString::fromUtf8(text))
            return label;
    return nullptr;
}

// One step of a walkthrough: polled every 50 ms until it says it is done. Only a step that
// expects a message box may meet one.
struct Step {
    const char *what;
    bool expectsBox;
    std::function<bool()> done;
};

QVector<Step> g_script;

void playTheScript()
{
    auto *watch = new QTimer(qApp);
    auto at = std::make_shared<int>(0);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(watch, &QTimer::timeout, qApp, [watch, at, since] {
        if (*at >= g_script.size()) {
            watch->stop();
            return;
        }
        const Step &step = g_script.at(*at);
        if (QMessageBox *box = shownBox(); box && !step.expectsBox)
            stuck(QStringLiteral("%1: a message box came instead: %2").arg(QString::fromUtf8(step.what), box->text()));
        if (step.done()) {
            say(QString::fromUtf8(step.what));
            ++*at;
            since->restart();
        } else if (since->elapsed() > kStepWait) {
            stuck(QStringLiteral("%1 did not come within %2 ms").arg(QString::fromUtf8(step.what)).arg(kStepWait));
        }
    });
    watch->start(50);
}

// The last step: the user closes the window, and the program ends.
Step closeTheWindow(const char *className)
{
    return {"closed", false, [className] {
                if (QWidget *top = visibleTopLevel(className))
                    later([top] { top->close(); });
                return true;
            }};
}

// A text saved under a pricing file's name.
void writeText(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("这不是计价文件\n");
}

// The Beijing page, shown and pictured; then the place and the kind of building.
Step beijingPage(const char *picture, const QString &place, const QString &category)
{
    return {"the Beijing page", false, [=] {
                ViewYGZMain *view = visibleMainView();
                if (!view || !ready(view) || view->viewIndex() != ViewYGZMain::ConfirmBeijing)
                    return false;
                QWidget *page = visiblePage(view);
                if (!choose(page, place) || !choose(page, category))
                    stuck(QStringLiteral("the Beijing page offers no %1 or %2").arg(place, category));
                shot(QLatin1String(picture));
                return true;
            }};
}

Step pressStart(const char *what)
{
    return {what, false, [] {
                clickStart(visiblePage(visibleMainView()));
                return true;
            }};
}

// The shown reason of a stopped page of the view, or null.
QLabel *shownReason(QWidget *view)
{
    for (QLabel *label : view ? view->findChildren<QLabel *>(QStringLiteral("lblStopped")) : QList<QLabel *>())
        if (onScreen(label))
            return label;
    return nullptr;
}

QPushButton *shownButton(QWidget *root, const char *name)
{
    auto *button = root ? root->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
    return onScreen(button) ? button : nullptr;
}

// The page the conversion stopped on, once no box is over it: the window on `page`, the reason
// shown (naming `named` when one is given) with the buttons `buttons` under it and inside the
// page, pictured.
Step stoppedPage(const char *what, ViewYGZMain::eViewIndex page, const char *picture, const QString &named = QString(),
                 const QStringList &buttons = {})
{
    return {what, false, [=] {
                ViewYGZMain *view = visibleMainView();
                QLabel *reason = shownReason(view);
                if (shownBox() || !reason)
                    return false;
                EXPECT_EQ(view->viewIndex(), page);
                if (!named.isEmpty()) {
                    EXPECT_TRUE(reason->text().contains(named));
                }
                for (const QString &name : buttons) {
                    QPushButton *button = shownButton(view, name.toLatin1().constData());
                    EXPECT_NE(button, nullptr) << qPrintable(name);
                    if (!button)
                        continue;
                    const QRect at(button->mapTo(view, QPoint(0, 0)), button->size());
                    EXPECT_TRUE(view->rect().contains(at)) << qPrintable(name);
                    EXPECT_GT(at.top(), reason->mapTo(view, QPoint(0, 0)).y()) << qPrintable(name);
                    EXPECT_GE(button->width(), button->sizeHint().width()) << qPrintable(name) << ": its text is cut";
                }
                shot(QLatin1String(picture));
                return true;
            }};
}

// Clicks the shown button of the view (or of the window of this class).
Step click(const char *what, const char *button, const char *className = "ViewYGZMain")
{
    return {what, false, [=] {
                QPushButton *b = shownButton(visibleTopLevel(className), button);
                if (!b)
                    return false;
                later([b] { QTest::mouseClick(b, Qt::LeftButton); });
                return true;
            }};
}

// The file dialog, pictured, choosing this file.
Step fileDialog(const char *picture, const QString &file)
{
    return {"the file dialog", false, [=] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!ready(dialog))
                    return false;
                shot(QLatin1String(picture));
                // As the user types it: the name line, then 打开.
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(file);
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                return true;
            }};
}

// The message box with this text, pictured and answered.
Step message(const char *picture, std::function<void(const QString &)> check)
{
    return {"the message", true, [=] {
                QMessageBox *box = shownBox();
                if (!box)
                    return false;
                check(box->text());
                shot(QLatin1String(picture));
                later([box] { box->accept(); });
                return true;
            }};
}

} // namespace

// The user's figures of the sample (500 m2) at the chosen VAT rates: both units' bills labour
// 1000, steel 2500 (17 %), sand 1130 (3 %, not deductible), machines 1170 (17 %), profit 40, and
// the business tax's overhead 70; measures labour 300, materials 200, machines 100, overhead 40,
// profit 20 (建筑工程 prices them item by item: its materials and machines lose 17 %); other items
// and levies 500 + 100 and 200 + 50. Under VAT 管理费 = 1000 x the overhead rate; 安全文明施工费
// = 分部分项工程费 x the safety rate, in 措施项目费.
// Held as exact fractions and rounded once, to the cent: 建筑工程 at 郊区 and 单层厂房 (9 %, 3 %)
// costs 7170 x 1.0341 / 500 = 14.828994, 14.83, with business tax; under VAT 分部分项 is
// 3260 + 2500 / 1.17 = 5396.752136..., 措施 660 - 300 + 300 / 1.17 + 3 % of it = 778.312835...,
// so (5396.752136 + 778.312835 + 600) x 1.11 / 500 = 15.040644..., 15.04.
struct Unit {
    int qtxm, gf;
    bool itemisedMeasures;
    int overheadRate, safeRate;
    Fraction hj() const { return Fraction(1000 + 3630 + 1170 + 70 + 40 + 660 + qtxm + gf) * exact("1.0341"); }
    Fraction zglf() const { return Fraction(1000 * overheadRate, 100); }
    Fraction zfbfx() const { return Fraction(1000) + 2500 / exact("1.17") + 1130 + 1170 / exact("1.17") + zglf() + 40; }
    Fraction zcsxm() const
    {
        return Fraction(300) + (itemisedMeasures ? 300 / exact("1.17") : Fraction(300)) + 40 + 20 + zfbfx() * Fraction(safeRate, 100);
    }
    Fraction zhj() const { return (zfbfx() + zcsxm() + qtxm + gf) * exact("1.11"); }
};

// The sample with its page's choices, to the result's tabs; with checkFigures, the VAT side of
// 造价汇总对比表 and 造价与费用组成增减分析表 at 郊区 (3 %) and 单层厂房 (9 %), 装饰工程 at 2 % and 6 %.
void walkTheChoices(bool spanFirst, bool checkFigures)
{
    QTemporaryDir root;
    Walk walk;
    if (!onADisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    ASSERT_NO_FATAL_FAILURE(prepare(root, walk));
    const Unit units[] = {{500, 100, true, 9, 3}, {200, 50, false, 6, 2}};
    const auto span = [] {
        ViewYGZMain *view = visibleMainView();
        QWidget *page = visiblePage(view);
        return page ? page->findChild<QLineEdit *>(QStringLiteral("edtKd")) : nullptr;
    };
    g_script = {beijingPage("01-beijing-page", QStringLiteral("郊区"), QStringLiteral("单层厂房"))};
    if (!spanFirst) {
        g_script << Step{"跨度 shown, empty", false, [span] {
                             QLineEdit *edit = span();
                             if (!onScreen(edit))
                                 return false;
                             EXPECT_TRUE(edit->text().isEmpty());
                             shot(QStringLiteral("02-span-row"));
                             return true;
                         }}
                 << pressStart("start without 跨度")
                 << message("03-span-needed",
                            [](const QString &text) {
                                EXPECT_EQ(text, QStringLiteral("请先填写跨度\n所选工程类别的管理费费率按跨度确定：填写后再点击“开始对比”"));
                            })
                 << Step{"the focus in 跨度", false, [span] {
                             QLineEdit *edit = span();
                             if (shownBox() || !edit || edit->window()->focusWidget() != edit)
                                 return false;
                             EXPECT_EQ(visibleMainView()->viewIndex(), ViewYGZMain::ConfirmBeijing);
                             // A display without a window manager activates no window: the
                             // caret shows once the window is active, as on the user's desktop.
                             edit->window()->activateWindow();
                             QApplication::processEvents();
                             shot(QStringLiteral("04-focus-in-span"));
                             return true;
                         }};
    }
    g_script << Step{"18 m typed", false, [span] {
                         QLineEdit *edit = span();
                         if (!onScreen(edit))
                             return false;
                         shelltest::typeInto(edit, QStringLiteral("18"));
                         shot(QStringLiteral("05-span-typed"));
                         return true;
                     }}
             << pressStart("start")
             << Step{"the result", false, [] {
                         ViewYGZMain *view = visibleMainView();
                         return view && view->viewIndex() == ViewYGZMain::Result && tabEntry(view, "·造价汇总对比表");
                     }};
    if (checkFigures) {
        g_script << Step{"造价汇总对比表", false, [&units] {
                             ViewYGZMain *view = visibleMainView();
                             QTest::mouseClick(tabEntry(view, "·造价汇总对比表"), Qt::LeftButton);
                             const QList<QStringList> rows = shownRows(view);
                             const struct {
                                 const char *name;
                                 Fraction yys, zzs;
                             } expected[] = {{"单项工程", (units[0].hj() + units[1].hj()) / 500, (units[0].zhj() + units[1].zhj()) / 500},
                                             {"建筑工程", units[0].hj() / 500, units[0].zhj() / 500},
                                             {"装饰工程", units[1].hj() / 500, units[1].zhj() / 500}};
                             for (const auto &e : expected) {
                                 const QStringList row = rowStarting(rows, QString::fromUtf8(e.name));
                                 EXPECT_GE(row.size(), 3) << e.name;
                                 EXPECT_EQ(row.value(1), cents(e.yys)) << e.name;
                                 EXPECT_EQ(row.value(2), cents(e.zzs)) << e.name;
                                 say(QStringLiteral("%1: %2 / %3").arg(QString::fromUtf8(e.name), row.value(1), row.value(2)));
                             }
                             shot(QStringLiteral("06-summary-at-the-choices"));
                             return true;
                         }}
                 << Step{"造价与费用组成增减分析表", false, [&units] {
                             ViewYGZMain *view = visibleMainView();
                             QTest::mouseClick(tabEntry(view, "·造价与费用组成增减分析表"), Qt::LeftButton);
                             const QList<QStringList> rows = shownRows(view);
                             const struct {
                                 const char *label;
                                 Fraction zzs;
                             } expected[] = {{"4", (units[0].zglf() + units[1].zglf()) / 500},
                                             {"二", (units[0].zcsxm() + units[1].zcsxm()) / 500},
                                             {"七", (units[0].zhj() + units[1].zhj()) / 500}};
                             for (const auto &e : expected) {
                                 const QStringList row = rowStarting(rows, QString::fromUtf8(e.label));
                                 EXPECT_GE(row.size(), 4) << e.label;
                                 EXPECT_EQ(row.value(3), cents(e.zzs)) << e.label;
                                 say(QStringLiteral("%1 %2: %3").arg(QString::fromUtf8(e.label), row.value(1).trimmed(), row.value(3)));
                             }
                             shot(QStringLiteral("07-composition-at-the-choices"));
                             return true;
                         }};
    } else {
        g_script << Step{"the result shown", false, [] {
                             shot(QStringLiteral("06-result"));
                             return true;
                         }};
    }
    g_script << closeTheWindow("ViewYGZMain");
    runTheProgram<&playTheScript>(walk, "-ygz", walk.sample);
}

// A copy of the sample whose 装饰工程 model is cut to a third.
// The sample with its 装饰工程 model cut to a third, as *damaged; call it as
// ASSERT_NO_FATAL_FAILURE(cutUnitSample(root, walk, &damaged)).
void cutUnitSample(QTemporaryDir &root, const Walk &walk, QString *damaged)
{
    *damaged = root.filePath(QStringLiteral("files/damaged/beijing.KCE5"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(*damaged).absolutePath()));
    ASSERT_TRUE(ktaxreform::changedCopy(walk.sample, *damaged, QStringLiteral("KTBFiles/KCE_32.KTB"),
                                        [](const QByteArray &bytes) { return bytes.left(bytes.size() / 3); }));
}

const QString kCutUnitLines = QStringLiteral("计价文件中有单位工程无法读取\nbeijing.KCE5：装饰工程：模型文件 KCE_32.KTB 不完整或已损坏\n"
                                             "不含它们继续转换的结果只是其余单位工程之和；如需完整结果，请修复计价文件后重新选择");

TEST(TaxReformDamagedUnitNamedScreens, ACutUnitIsNamedWithItsReasonAndTheUserChoosesForAPerson)
{
    SHELLTEST_PLAY_ALONE();
    QTemporaryDir root;
    Walk walk;
    if (!onADisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    ASSERT_NO_FATAL_FAILURE(prepare(root, walk));
    QString damaged;
    ASSERT_NO_FATAL_FAILURE(cutUnitSample(root, walk, &damaged));
    g_script = {message("01-unit-cannot-be-read", [](const QString &text) { EXPECT_EQ(text, kCutUnitLines); }),
                stoppedPage("the stopped page", ViewYGZMain::OpenProgress, "02-stopped-with-the-reason",
                            QStringLiteral("装饰工程：模型文件 KCE_32.KTB 不完整或已损坏"),
                            {QStringLiteral("btnGoOnWithout"), QStringLiteral("btnChooseFiles")}),
                closeTheWindow("ViewYGZMain")};
    runTheProgram<&playTheScript>(walk, "-ygz", damaged);
}

TEST(UnitsTheConversionCannotTakeScreens, TheResultSaysUnderItsBannerWhichUnitItLacksForAPerson)
{
    SHELLTEST_PLAY_ALONE();
    QTemporaryDir root;
    Walk walk;
    if (!onADisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    ASSERT_NO_FATAL_FAILURE(prepare(root, walk));
    QString damaged;
    ASSERT_NO_FATAL_FAILURE(cutUnitSample(root, walk, &damaged));
    const QString lacking = QStringLiteral("营改增转换结果不完整：不含以下单位工程，各表的单项工程与合计只是其余单位工程之和\n"
                                           "装饰工程：模型文件 KCE_32.KTB 不完整或已损坏");
    const auto banner = [] {
        ViewYGZMain *view = visibleMainView();
        auto *label = view ? view->findChild<QLabel *>(QStringLiteral("lblLacking")) : nullptr;
        return onScreen(label) ? label : nullptr;
    };
    g_script = {message("01-unit-cannot-be-read", [](const QString &text) { EXPECT_EQ(text, kCutUnitLines); }),
                stoppedPage("the stopped page", ViewYGZMain::OpenProgress, "02-stopped-with-its-two-ways", QString(),
                            {QStringLiteral("btnGoOnWithout"), QStringLiteral("btnChooseFiles")}),
                click("go on without the unit", "btnGoOnWithout"),
                beijingPage("03-beijing-page", QStringLiteral("城区"), QStringLiteral("住宅")), pressStart("start"),
                {"the result's box over the page", true,
                 [=] {
                     QMessageBox *box = shownBox();
                     if (!box)
                         return false;
                     EXPECT_EQ(box->text(), lacking);
                     // The page says it too while the box is up.
                     QLabel *label = banner();
                     EXPECT_TRUE(label && label->text() == lacking) << (label ? qPrintable(label->text()) : "no banner");
                     EXPECT_EQ(visibleMainView()->viewIndex(), ViewYGZMain::Result);
                     shot(QStringLiteral("04-result-lacks-a-unit-box"));
                     later([box] { box->accept(); });
                     return true;
                 }},
                {"the result after the box", false,
                 [=] {
                     QLabel *label = banner();
                     if (shownBox() || !label)
                         return false;
                     EXPECT_EQ(label->text(), lacking);
                     // Every line of the banner reads whole in its width.
                     EXPECT_GE(label->height(), label->heightForWidth(label->width()));
                     ViewYGZMain *view = visibleMainView();
                     QTest::mouseClick(tabEntry(view, "·造价汇总对比表"), Qt::LeftButton);
                     // 建筑工程 alone (README): 7414.497 / 500 = 14.83 and 7478.992628 / 500 = 14.96.
                     const QStringList row = rowStarting(shownRows(view), QStringLiteral("单项工程"));
                     EXPECT_EQ(row.mid(1, 2), (QStringList{"14.83", "14.96"}));
                     shot(QStringLiteral("05-result-lacks-a-unit"));
                     return true;
                 }},
                closeTheWindow("ViewYGZMain")};
    runTheProgram<&playTheScript>(walk, "-ygz", damaged);
}

TEST(EveryFaultNamedTrulyTaxReformScreens, ATextFileIsNamedAndTheUserChoosesAgainForAPerson)
{
    SHELLTEST_PLAY_ALONE();
    QTemporaryDir root;
    Walk walk;
    if (!onADisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    ASSERT_NO_FATAL_FAILURE(prepare(root, walk));
    const QString text = root.filePath(QStringLiteral("files/text.KCE5"));
    ASSERT_NO_FATAL_FAILURE(writeText(text));
    const QString lines = QStringLiteral("不是计价文件：内容不是计价文件的压缩格式\ntext.KCE5\n请确认选择的是正确的计价文件");
    g_script = {{"the message over an empty page", true,
                 [=] {
                     QMessageBox *box = shownBox();
                     if (!box)
                         return false;
                     EXPECT_EQ(box->text(), lines);
                     // Nothing of the page's reason beside the box: it comes once the box is gone.
                     EXPECT_EQ(shownReason(visibleMainView()), nullptr);
                     shot(QStringLiteral("01-not-a-pricing-file"));
                     later([box] { box->accept(); });
                     return true;
                 }},
                stoppedPage("the stopped page", ViewYGZMain::OpenProgress, "02-stopped-with-choose-again", lines,
                            {QStringLiteral("btnChooseFiles")}),
                click("choose again", "btnChooseFiles"), fileDialog("03-file-dialog", walk.sample),
                beijingPage("04-the-chosen-file", QStringLiteral("城区"), QStringLiteral("住宅")),
                closeTheWindow("ViewYGZMain")};
    runTheProgram<&playTheScript>(walk, "-ygz", text);
}

TEST(EveryFaultNamedTrulyTaxReformWorkbenchScreens, ATextFileOpenedFromTheWorkbenchIsNamedForAPerson)
{
    SHELLTEST_PLAY_ALONE();
    QTemporaryDir root;
    Walk walk;
    if (!onADisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    ASSERT_NO_FATAL_FAILURE(prepare(root, walk));
    const QString text = root.filePath(QStringLiteral("files/text.KCE5"));
    ASSERT_NO_FATAL_FAILURE(writeText(text));
    const QString lines = QStringLiteral("不是计价文件：内容不是计价文件的压缩格式\ntext.KCE5\n请确认选择的是正确的计价文件");
    g_script = {click("打开文件", "pushButton_openFile", "YGZWorkbench"), fileDialog("01-file-dialog", text),
                message("02-not-a-pricing-file", [=](const QString &box) { EXPECT_EQ(box, lines); }),
                {"the stopped page in the workbench", false,
                 [=] {
                     QWidget *bench = visibleTopLevel("YGZWorkbench");
                     QLabel *reason = shownReason(bench);
                     if (shownBox() || !reason)
                         return false;
                     EXPECT_EQ(reason->text(), lines);
                     EXPECT_NE(shownButton(bench, "btnChooseFiles"), nullptr);
                     shot(QStringLiteral("03-stopped-with-choose-again"));
                     return true;
                 }},
                click("choose again", "btnChooseFiles", "YGZWorkbench"), fileDialog("04-file-dialog", walk.sample),
                {"the chosen file's Beijing page", false,
                 [] {
                     QWidget *bench = visibleTopLevel("YGZWorkbench");
                     auto *view = bench ? bench->findChild<ViewYGZMain *>() : nullptr;
                     if (!view || view->viewIndex() != ViewYGZMain::ConfirmBeijing)
                         return false;
                     shot(QStringLiteral("05-the-chosen-file"));
                     return true;
                 }},
                closeTheWindow("YGZWorkbench")};
    runTheProgram<&playTheScript>(walk, "-w", QString());
}

TEST(SpanOutsideItsTableScreens, ASpanOutsideItsBandIsRefusedWithTheRangeForAPerson)
{
    SHELLTEST_PLAY_ALONE();
    QTemporaryDir root;
    Walk walk;
    if (!onADisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    ASSERT_NO_FATAL_FAILURE(prepare(root, walk));
    const auto span = [] {
        QWidget *page = visiblePage(visibleMainView());
        return page ? page->findChild<QLineEdit *>(QStringLiteral("edtKd")) : nullptr;
    };
    g_script = {beijingPage("01-beijing-page", QStringLiteral("城区"), QStringLiteral("单层厂房")),
                {"150 m typed", false,
                 [span] {
                     QLineEdit *edit = span();
                     if (!onScreen(edit))
                         return false;
                     shelltest::typeInto(edit, QStringLiteral("150"));
                     return true;
                 }},
                pressStart("start with 150 m"),
                message("02-span-outside-its-band",
                        [](const QString &text) {
                            EXPECT_EQ(text, QStringLiteral("跨度 150 m 不在管理费费率表的范围内\n"
                                                           "“单层厂房”的跨度须大于 0 m、不超过 100 m：修改后再点击“开始对比”"));
                        }),
                {"the focus in 跨度", false,
                 [span] {
                     QLineEdit *edit = span();
                     if (shownBox() || !edit || edit->window()->focusWidget() != edit)
                         return false;
                     EXPECT_EQ(visibleMainView()->viewIndex(), ViewYGZMain::ConfirmBeijing);
                     EXPECT_EQ(edit->text(), QStringLiteral("150"));
                     edit->window()->activateWindow();
                     QApplication::processEvents();
                     shot(QStringLiteral("03-focus-in-span"));
                     shelltest::typeInto(edit, QStringLiteral("18"));
                     return true;
                 }},
                pressStart("start with 18 m"),
                {"the result", false,
                 [] {
                     ViewYGZMain *view = visibleMainView();
                     if (!view || view->viewIndex() != ViewYGZMain::Result || !tabEntry(view, "·造价汇总对比表"))
                         return false;
                     shot(QStringLiteral("04-result"));
                     return true;
                 }},
                closeTheWindow("ViewYGZMain")};
    runTheProgram<&playTheScript>(walk, "-ygz", walk.sample);
}

TEST(TaxReformWrongFileScreens, ARebarFileNamedAsAPricingFileIsRefusedInChineseWithoutAnEmptyPageForAPerson)
{
    SHELLTEST_PLAY_ALONE();
    QTemporaryDir root;
    Walk walk;
    if (!onADisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    ASSERT_NO_FATAL_FAILURE(prepare(root, walk));
    const QString wrong = root.filePath(QStringLiteral("files/wrong/x.KCE5"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(wrong).absolutePath()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/../extractor/project.KRB"), wrong));
    g_script = {message("01-no-project-data",
                        [](const QString &text) {
                            EXPECT_EQ(text, QStringLiteral("这是算量工程文件，不是计价文件\nx.KCE5\n请确认选择的是正确的计价文件"));
                        }),
                // Not the confirmation page with an empty name, region and 0 m2.
                stoppedPage("the stopped page", ViewYGZMain::OpenProgress, "02-stopped-with-the-reason"),
                closeTheWindow("ViewYGZMain")};
    runTheProgram<&playTheScript>(walk, "-ygz", wrong);
}

TEST(TaxReformMissingFeeArchiveScreens, TheMissingFeeFilesAreNamedAndNoResultIsShownForAPerson)
{
    SHELLTEST_PLAY_ALONE();
    QTemporaryDir root;
    Walk walk;
    if (!onADisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    ASSERT_NO_FATAL_FAILURE(prepare(root, walk));
    ASSERT_TRUE(QFile::remove(walk.demo + QStringLiteral("/Beijing.zip")));
    const QString library = QStringLiteral("libBeijing.so");
    g_script = {beijingPage("01-beijing-page", QStringLiteral("城区"), QStringLiteral("住宅")), pressStart("start"),
                message("02-fee-files-missing",
                        [library](const QString &text) {
                            const auto missing = [&](const char *unit, const char *file) {
                                return QStringLiteral("%1：缺少费用文件 %2（北京的配置库 %3 没有解出它）：请重新安装营改增组件后重新转换")
                                    .arg(QString::fromUtf8(unit), QString::fromLatin1(file), library);
                            };
                            EXPECT_EQ(text, (QStringList{QStringLiteral("营改增转换没有结果：以下单位工程都未能计算"),
                                                         missing("建筑工程", "yys_1.FY"), missing("建筑工程", "zzs_1_qtcs_=0.FY"),
                                                         missing("装饰工程", "yys_1.FY"), missing("装饰工程", "zzs_1_aqwm_=0.FY")})
                                                .join(QLatin1Char('\n')));
                        }),
                stoppedPage("no result", ViewYGZMain::CalcProgress, "03-stopped-without-a-result"),
                closeTheWindow("ViewYGZMain")};
    runTheProgram<&playTheScript>(walk, "-ygz", walk.sample);
}

TEST(TaxReformRequiredFieldsSaySoScreens, AStartWithoutTheSpanSaysSoAndTheFocusGoesThereForAPerson)
{
    SHELLTEST_PLAY_ALONE();
    walkTheChoices(false, false);
}

TEST(TaxReformDemonstrationChoicesShowScreens, ThePlaceAndTheKindOfBuildingMoveTheVatFiguresForAPerson)
{
    SHELLTEST_PLAY_ALONE();
    walkTheChoices(true, true);
}

TEST(TaxReformRateCheckDisabledScreens, TheRateCheckIsShownDisabledAndAClickChangesNothingForAPerson)
{
    SHELLTEST_PLAY_ALONE();
    QTemporaryDir root;
    Walk walk;
    if (!onADisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    ASSERT_NO_FATAL_FAILURE(prepare(root, walk));
    const QString rates = walk.demo + QStringLiteral("/Heilongjiang/CostRate.KTB");
    QFile file(rates);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    g_script = {{"the workbench", false,
                 [] {
                     QWidget *bench = visibleTopLevel("YGZWorkbench");
                     if (!ready(bench))
                         return false;
                     auto *check = bench->findChild<QPushButton *>(QStringLiteral("pushButton_rate_check"));
                     EXPECT_TRUE(check && check->isVisible() && !check->isEnabled()) << "税率检查 is not shown disabled";
                     shot(QStringLiteral("01-workbench"));
                     if (check)
                         QTest::mouseClick(check, Qt::LeftButton);
                     return true;
                 }},
                {"nothing after the click", false,
                 [rates, before] {
                     QFile after(rates);
                     EXPECT_TRUE(after.open(QIODevice::ReadOnly));
                     EXPECT_EQ(after.readAll(), before) << "the rate file changed";
                     shot(QStringLiteral("02-after-the-click"));
                     return true;
                 }},
                closeTheWindow("YGZWorkbench")};
    runTheProgram<&playTheScript>(walk, "-w", QString());
}

// The view the workbench shows, or null.
ViewYGZMain *benchView()
{
    QWidget *bench = visibleTopLevel("YGZWorkbench");
    for (ViewYGZMain *view : bench ? bench->findChildren<ViewYGZMain *>() : QList<ViewYGZMain *>())
        if (view->isVisible())
            return view;
    return nullptr;
}

TEST(WorkbenchRefusedInputKeepsWhatIsHeldScreens, ARefusedFileLeavesTheConvertedSampleAsItWasForAPerson)
{
    SHELLTEST_PLAY_ALONE();
    QTemporaryDir root;
    Walk walk;
    if (!onADisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    ASSERT_NO_FATAL_FAILURE(prepare(root, walk));
    const QString text = root.filePath(QStringLiteral("files/x.KCE5"));
    ASSERT_NO_FATAL_FAILURE(writeText(text));
    static QPointer<ViewYGZMain> converted;
    static QList<QStringList> summary;
    const auto summaryShown = [](ViewYGZMain *view) {
        QLabel *tab = tabEntry(view, "·造价汇总对比表");
        if (!tab)
            return QList<QStringList>();
        QTest::mouseClick(tab, Qt::LeftButton);
        return shownRows(view);
    };
    g_script = {click("打开文件", "pushButton_openFile", "YGZWorkbench"), fileDialog("01-file-dialog", walk.sample),
                {"the Beijing page in the workbench", false,
                 [] {
                     ViewYGZMain *view = benchView();
                     if (!view || !ready(view->window()) || view->viewIndex() != ViewYGZMain::ConfirmBeijing)
                         return false;
                     QWidget *page = visiblePage(view);
                     if (!choose(page, QStringLiteral("城区")) || !choose(page, QStringLiteral("住宅")))
                         stuck(QStringLiteral("the Beijing page offers no 城区 or 住宅"));
                     shot(QStringLiteral("02-beijing-page"));
                     clickStart(page);
                     return true;
                 }},
                {"the result", false,
                 [summaryShown] {
                     ViewYGZMain *view = benchView();
                     if (!view || view->viewIndex() != ViewYGZMain::Result || !tabEntry(view, "·造价汇总对比表"))
                         return false;
                     converted = view;
                     summary = summaryShown(view);
                     // 建筑工程 (README): 7170 x 1.0341 / 500 = 14.828994, 14.83; under VAT
                     // (5386.752136 + 751.079059 + 600) x 1.11 / 500 = 14.957985, 14.96.
                     EXPECT_EQ(rowStarting(summary, QStringLiteral("建筑工程")).mid(1, 2), (QStringList{"14.83", "14.96"}));
                     shot(QStringLiteral("03-result"));
                     return true;
                 }},
                click("打开文件 again", "pushButton_openFile", "YGZWorkbench"), fileDialog("04-file-dialog", text),
                message("05-not-a-pricing-file",
                        [](const QString &box) {
                            EXPECT_EQ(box, QStringLiteral("不是计价文件：内容不是计价文件的压缩格式\nx.KCE5\n请确认选择的是正确的计价文件"));
                        }),
                {"the result as it was", false,
                 [summaryShown] {
                     ViewYGZMain *view = benchView();
                     if (shownBox() || !view || view->viewIndex() != ViewYGZMain::Result)
                         return false;
                     EXPECT_EQ(view, converted.data()) << "another view";
                     EXPECT_EQ(summaryShown(view), summary);
                     shot(QStringLiteral("06-result-kept"));
                     return true;
                 }},
                closeTheWindow("YGZWorkbench")};
    runTheProgram<&playTheScript>(walk, "-w", QString());
}

} // namespace taxreformfaults_screens_test

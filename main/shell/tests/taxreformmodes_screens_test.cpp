// For a person: the tax-reform switches as make run starts them, on a display, with a picture of
// the screen at every step. The program's own start (kshell::runMain) runs in this process with the
// switch, against the stand-in and make run's demonstration folder; this test plays the user.
// TaxReformModesScreens: -ygz over the Beijing sample: its Beijing page (工程地点 and the kinds of
// building), 城区 and 住宅, the conversion and each of the five tabs of the result page, whose
// figures are the tile's, worked out here from the sample's resources and fee lines; closing ends
// the program. TaxReformModesWorkbenchScreens: -w, the sample opened through the open dialog, the
// same page and result, then the windows of the analyst tools over the converted project: the
// fee-summary templates, the Beijing report definitions with a cell in the item editor, and the
// analysis kinds run over the units' resources, worked out here from the sample.
// A step that does not come within its wait fails the test with a picture of the screen; a message
// box where a step expects success fails it at once with the box's text.
#include "kmxstartup.h"
#include "ktestsupport.h"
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
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <utility>

namespace taxreformmodes_screens_test {

namespace {

using namespace taxreformwalk;
using kbyhand::Fraction;

QString g_sample;
bool g_workbench = false;

// The result page's five entries, by their texts.
QList<QLabel *> tabEntries(QWidget *root)
{
    QList<QLabel *> tabs;
    for (const char *text : {"·工程信息", "·造价汇总对比表", "·造价与费用组成增减分析表", "·造价变幅分析表", "·不可抵扣进项税分析表"})
        for (QLabel *label : root->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == QString::fromUtf8(text))
                tabs << label;
    return tabs;
}

// One unit of the sample on both sides, as the demonstration fee files compute it (the tile's
// figures): business tax yys_1.FY, VAT zzs_1_qtcs.FY where the measures are priced item by item
// (1200 and 1204 differ: 建筑工程) and zzs_1_aqwm.FY where they are not (装饰工程).
// Held as exact fractions and rounded once, to the cent: 建筑工程's cost before tax is 5910 + 660
// + 500 + 100 = 7170, with business tax 7170 x 1.0341 = 7414.497, 14.828994 per m2, 14.83; under
// VAT 分部分项 is 1000 + 2500 / 1.17 + 1130 + 1170 / 1.17 + 80 + 40 = 5386.752136..., 措施 360 +
// 300 / 1.17 + 2.5 % of 分部分项 = 751.079059..., so (5386.752136 + 751.079059 + 600) x 1.11 / 500
// = 14.957985..., 14.96.
struct Unit {
    int rgf, clf, jxf, glf, lr;      // bills: labour 100 x 10, steel 50 x 50 + sand 20 x 56.5, machines 10 x 117, overhead, profit
    int csrgf, csclf, csjxf, csglf, cslr; // the measures' root title
    int qtxm, gf;                    // other items and levies (lines 1300 and 800)
    bool itemisedMeasures;
    const char *overheadRate, *safeRate; // % under VAT, as the Beijing page chose them for the unit's trade
    Fraction fbfx() const { return Fraction(rgf + clf + jxf + glf + lr); }
    Fraction csxm() const { return Fraction(csrgf + csclf + csjxf + csglf + cslr); }
    Fraction sqzj() const { return fbfx() + csxm() + qtxm + gf; }
    Fraction hj() const { return sqzj() * exact("1.0341"); }
    // VAT: steel without its 17 %, sand (not deductible) with its tax, machines without 17 %;
    // 管理费 the labour at the overhead rate; 措施项目费 with 安全文明施工费, 分部分项 at the safety rate.
    Fraction zfbfx() const
    {
        return Fraction(rgf) + 2500 / exact("1.17") + 1130 + 1170 / exact("1.17") + rgf * exact(overheadRate) / 100 + lr;
    }
    Fraction zcsxm() const
    {
        const Fraction measures =
            itemisedMeasures ? Fraction(csrgf) + csclf / exact("1.17") + csjxf / exact("1.17") + csglf + cslr : csxm();
        return measures + zfbfx() * exact(safeRate) / 100;
    }
    Fraction zsqzj() const { return zfbfx() + zcsxm() + qtxm + gf; }
    Fraction zhj() const { return zsqzj() * exact("1.11"); }
};

// 城区 and 住宅: 建筑工程 8 % overhead and 2.5 % safety; 装饰工程 6 % and 2 % whatever is chosen.
const Unit kUnits[] = {{1000, 3630, 1170, 70, 40, 300, 200, 100, 40, 20, 500, 100, true, "8", "2.5"},
                       {1000, 3630, 1170, 70, 40, 300, 200, 100, 40, 20, 200, 50, false, "6", "2"}};
constexpr int kArea = 500;

// 造价汇总对比表: per m2 the business-tax cost, the VAT cost and their difference, for the single
// project and each unit.
void checkSummary(QWidget *result)
{
    const QList<QStringList> rows = shownRows(result);
    const struct {
        const char *name;
        Fraction yys, zzs;
    } expected[] = {{"单项工程", (kUnits[0].hj() + kUnits[1].hj()) / kArea, (kUnits[0].zhj() + kUnits[1].zhj()) / kArea},
                    {"建筑工程", kUnits[0].hj() / kArea, kUnits[0].zhj() / kArea},
                    {"装饰工程", kUnits[1].hj() / kArea, kUnits[1].zhj() / kArea}};
    for (const auto &e : expected) {
        const QStringList row = rowStarting(rows, QString::fromUtf8(e.name));
        ASSERT_GE(row.size(), 4) << e.name << " in " << rows.size() << " rows";
        EXPECT_EQ(row.at(1), cents(e.yys)) << e.name;
        EXPECT_EQ(row.at(2), cents(e.zzs)) << e.name;
        say(QStringLiteral("%1: %2 / %3").arg(QString::fromUtf8(e.name), row.at(1), row.at(2)));
    }
}

// 造价与费用组成增减分析表: the top rows of both sides over the whole project, per m2.
void checkComposition(QWidget *result)
{
    const QList<QStringList> rows = shownRows(result);
    const auto both = [](Fraction (Unit::*figure)() const) {
        return ((kUnits[0].*figure)() + (kUnits[1].*figure)()) / kArea;
    };
    const struct {
        const char *label;
        Fraction yys, zzs;
    } expected[] = {{"一", both(&Unit::fbfx), both(&Unit::zfbfx)},
                    {"二", both(&Unit::csxm), both(&Unit::zcsxm)},
                    {"三", Fraction(700, kArea), Fraction(700, kArea)},
                    {"四", Fraction(150, kArea), Fraction(150, kArea)},
                    {"五", both(&Unit::sqzj), both(&Unit::zsqzj)},
                    {"七", both(&Unit::hj), both(&Unit::zhj)}};
    for (const auto &e : expected) {
        const QStringList row = rowStarting(rows, QString::fromUtf8(e.label));
        ASSERT_GE(row.size(), 4) << e.label;
        EXPECT_EQ(row.at(2), cents(e.yys)) << e.label;
        EXPECT_EQ(row.at(3), cents(e.zzs)) << e.label;
    }
}

// 不可抵扣进项税分析表: the sand of both units, 2 x 1130 with its 3 % and without.
void checkNonDeductible(QWidget *result)
{
    const QList<QStringList> rows = shownRows(result);
    QStringList sand;
    for (const QStringList &row : rows)
        if (row.size() > 4 && row.at(1) == QStringLiteral("砂"))
            sand = row;
    ASSERT_FALSE(sand.isEmpty());
    // 2260 / 1.03 = 226000 / 103 = 2194.174757..., 2194.17; its tax 2260 - 2194.174757 = 65.825242...,
    // 65.83.
    EXPECT_EQ(sand.at(2), cents(2 * 1130));
    EXPECT_EQ(sand.at(3), cents(2 * 1130 / exact("1.03")));
    EXPECT_EQ(sand.at(4), cents(2 * (1130 - 1130 / exact("1.03"))));
    EXPECT_EQ(QStringList({sand.at(2), sand.at(3), sand.at(4)}), (QStringList{"2260.00", "2194.17", "65.83"}));
}

ViewYGZMain *currentView()
{
    if (g_workbench) {
        QWidget *bench = visibleTopLevel("YGZWorkbench");
        for (ViewYGZMain *view : bench ? bench->findChildren<ViewYGZMain *>() : QList<ViewYGZMain *>())
            if (view->isVisible())
                return view;
        return nullptr;
    }
    return visibleMainView();
}

bool onScreen(QWidget *window)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    return screen.contains(window->frameGeometry());
}

QStringList cellsOf(const QAbstractItemModel *model, int row)
{
    QStringList cells;
    for (int c = 0; model && c < model->columnCount(); ++c)
        cells << model->data(model->index(row, c)).toString();
    return cells;
}

// A double-click as the user makes it: the press chooses the cell the double-click opens.
void doubleClickCell(QTableView *table, int row, int column)
{
    const QRect cell = table->visualRect(table->model()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

void clickListRow(QListWidget *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// 报表编辑: the Beijing folder's three report definitions, the cells of the cost-change rows and
// of the cost-composition rows, and a cell's item in the item editor, left unsaved.
void checkReportEditor(QWidget *report)
{
    const QString path = report->findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Report.KTB")) && QFileInfo::exists(path)) << qPrintable(path);
    auto *list = report->findChild<QListWidget *>(QStringLiteral("listWidget"));
    auto *table = report->findChild<QTableView *>(QStringLiteral("tableView"));
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    EXPECT_EQ(names, (QStringList{"造价变幅分析表", "造价汇总对比表", "造价与费用组成增减分析表"}));
    // The 16 rows of the cost-change tab, each with the expression both sides evaluate.
    EXPECT_EQ(cellsOf(table->model(), 0), (QStringList{"序号", "名称", "计算式", "ID"}));
    EXPECT_EQ(table->model()->rowCount(), 1 + 16);
    EXPECT_EQ(cellsOf(table->model(), 1).mid(0, 3), (QStringList{"一", ";分部分项工程费", "FBFX"}));
    say(QStringLiteral("report tables: %1").arg(names.join(QLatin1Char(','))));
    shot(QStringLiteral("06-report-editor"));
    // The 21 rows of the cost-composition tab; its tax row takes SJ and XX.
    clickListRow(list, 2);
    const QAbstractItemModel *cells = table->model();
    EXPECT_EQ(cells->rowCount(), 1 + 21);
    EXPECT_EQ(cellsOf(cells, 16).mid(0, 6), (QStringList{"六", ";税金", "SJ", "XX", "增减额/营业税下", "----"}));
    shot(QStringLiteral("06-report-editor-composition"));
    // The VAT side of the tax row in the item editor: 增值税 with XX among the unit's VAT codes.
    table->scrollTo(cells->index(16, 3));
    doubleClickCell(table, 16, 3);
    QWidget *editor = visibleTopLevel("YGZViewReportItem");
    if (!editor || !QTest::qWaitForWindowExposed(editor, ktest::kEventWaitMs))
        stuck(QStringLiteral("the item editor did not show"));
    EXPECT_TRUE(editor->findChild<QRadioButton *>(QStringLiteral("radioButton_zzs"))->isChecked());
    EXPECT_EQ(editor->findChild<QComboBox *>(QStringLiteral("comboBox_zzs"))->currentText(), QStringLiteral("XX"));
    EXPECT_TRUE(onScreen(editor));
    shot(QStringLiteral("06-report-item-editor"));
    QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("pushButton_cancel")), Qt::LeftButton);
    report->close();
}

// 数据分析: the Beijing folder's analysis kinds over the resources of the unit converted last (both
// units bill and measure the same): 人材机分类合计 gives the labour, materials and machines of the
// bills and of the measures, 人材机汇总 each resource with its amounts, rate times quantity.
void checkAnalysis(QWidget *analysis)
{
    auto *tree = analysis->findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
    auto *editor = analysis->findChild<QTextEdit *>(QStringLiteral("textEdit_2"));
    auto *table = analysis->findChild<QTableView *>(QStringLiteral("tableView"));
    QStringList kinds;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        kinds << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(kinds, (QStringList{"人材机汇总", "人材机分类合计", "材料（含税）"}));
    const auto run = [&](int kind) -> const QAbstractItemModel * {
        if (kind >= tree->topLevelItemCount())
            return nullptr;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(kind)).center());
        EXPECT_TRUE(editor->toPlainText().startsWith(QStringLiteral("select "))) << qPrintable(editor->toPlainText());
        QTest::mouseClick(analysis->findChild<QPushButton *>(QStringLiteral("pushButton_save")), Qt::LeftButton);
        return table->model();
    };
    const Unit &unit = kUnits[1];
    const QAbstractItemModel *sums = run(1);
    EXPECT_EQ(cellsOf(sums, 0), (QStringList{"类别", "分部分项", "措施项目"}));
    const struct {
        const char *kind;
        int bills, measures;
    } expected[] = {{"人工", unit.rgf, unit.csrgf}, {"材料", unit.clf, unit.csclf}, {"机械", unit.jxf, unit.csjxf}};
    for (const auto &e : expected) {
        QStringList row;
        for (int r = 1; sums && r < sums->rowCount(); ++r)
            if (cellsOf(sums, r).value(0) == QString::fromUtf8(e.kind))
                row = cellsOf(sums, r);
        ASSERT_EQ(row.size(), 3) << e.kind;
        EXPECT_DOUBLE_EQ(row.at(1).toDouble(), e.bills) << e.kind;
        EXPECT_DOUBLE_EQ(row.at(2).toDouble(), e.measures) << e.kind;
        say(QStringLiteral("%1: %2 / %3").arg(QString::fromUtf8(e.kind), row.at(1), row.at(2)));
    }
    shot(QStringLiteral("07-data-analysis"));
    const QAbstractItemModel *resources = run(0);
    EXPECT_EQ(cellsOf(resources, 0).value(4), QStringLiteral("分部分项合价"));
    const struct {
        const char *code;
        double rate, bills, measures;
    } rows[] = {{"J1", 10, 117, 10}, {"M1", 50, 50, 4}, {"M2", 20, 56.5, 0}, {"R1", 100, 10, 3}};
    EXPECT_EQ(resources ? resources->rowCount() : 0, 1 + 4);
    for (int i = 0; resources && i < 4 && i + 1 < resources->rowCount(); ++i) {
        const QStringList row = cellsOf(resources, i + 1);
        EXPECT_EQ(row.value(0), QLatin1String(rows[i].code));
        EXPECT_DOUBLE_EQ(row.value(4).toDouble(), rows[i].rate * rows[i].bills) << rows[i].code;
        EXPECT_DOUBLE_EQ(row.value(6).toDouble(), rows[i].rate * rows[i].measures) << rows[i].code;
    }
    shot(QStringLiteral("07-data-analysis-resources"));
    analysis->close();
}

// The user, one step at a time as the windows come up.
void playTheUser()
{
    auto *watch = new QTimer(qApp);
    auto step = std::make_shared<int>(0);
    auto lastStep = std::make_shared<int>(-1);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(watch, &QTimer::timeout, qApp, [watch, step, lastStep, since] {
        if (*step != *lastStep) {
            *lastStep = *step;
            since->restart();
        } else if (since->elapsed() > kStepWait) {
            stuck(QStringLiteral("step %1 did not come within %2 ms").arg(*step).arg(kStepWait));
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal); box && *step < 40)
            stuck(QStringLiteral("step %1 expected success; a message box came instead: %2").arg(*step).arg(box->text()));
        switch (*step) {
        case 0: // the workbench and its open dialog, or straight on to the view
            if (!g_workbench) {
                *step = 10;
                return;
            }
            if (auto *dialog = qobject_cast<QFileDialog *>(modal); ready(dialog)) {
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(g_sample);
                shot(QStringLiteral("01-open-dialog"));
                *step = 10;
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                return;
            }
            if (QWidget *bench = visibleTopLevel("YGZWorkbench"); ready(bench) && !modal && !bench->property("opened").toBool()) {
                bench->setProperty("opened", true);
                shot(QStringLiteral("00-workbench"));
                auto *rateCheck = bench->findChild<QPushButton *>(QStringLiteral("pushButton_rate_check"));
                EXPECT_TRUE(rateCheck && !rateCheck->isEnabled()) << "税率检查 is enabled";
                later([bench] { QTest::mouseClick(bench->findChild<QPushButton *>(QStringLiteral("pushButton_openFile")), Qt::LeftButton); });
            }
            return;
        case 10: { // the Beijing page with its choices
            ViewYGZMain *view = currentView();
            if (!view || !ready(view->window()) || view->viewIndex() != ViewYGZMain::ConfirmBeijing)
                return;
            QWidget *page = visiblePage(view);
            auto *start = page ? page->findChild<QPushButton *>(QStringLiteral("onStart")) : nullptr;
            if (!start)
                return;
            QStringList labels;
            for (QLabel *label : page->findChildren<QLabel *>())
                if (label->isVisible())
                    labels << label->text();
            EXPECT_TRUE(labels.join(QString()).contains(QStringLiteral("工程地点"))) << qPrintable(labels.join(QLatin1Char('|')));
            QStringList chosen;
            for (const QString &choice : {QStringLiteral("城区"), QStringLiteral("住宅")})
                for (QComboBox *box : page->findChildren<QComboBox *>())
                    if (box->isVisible() && box->findText(choice) >= 0) {
                        box->setCurrentIndex(box->findText(choice));
                        chosen << choice;
                    }
            EXPECT_EQ(chosen, (QStringList{QStringLiteral("城区"), QStringLiteral("住宅")}));
            for (QLineEdit *line : page->findChildren<QLineEdit *>())
                if (line->isVisible() && line->text() == QStringLiteral("BJ"))
                    ADD_FAILURE() << "the page shows the region's code";
            shot(QStringLiteral("02-confirm-beijing"));
            *step = 20;
            later([start] { QTest::mouseClick(start, Qt::LeftButton); });
            return;
        }
        case 20: { // the result page: each of its five tabs
            ViewYGZMain *view = currentView();
            if (!view || view->viewIndex() != ViewYGZMain::Result)
                return;
            QWidget *result = view;
            if (!ready(view->window()))
                return;
            const QList<QLabel *> tabs = tabEntries(view);
            if (tabs.size() < 5)
                return;
            const char *names[] = {"info", "summary", "composition", "change", "non-deductible"};
            for (int i = 0; i < 5; ++i) {
                QTest::mouseClick(tabs[i], Qt::LeftButton);
                QApplication::processEvents();
                if (i == 1)
                    checkSummary(result);
                else if (i == 2)
                    checkComposition(result);
                else if (i == 4)
                    checkNonDeductible(result);
                shot(QStringLiteral("03-result-%1-%2").arg(i + 1).arg(QLatin1String(names[i])));
            }
            *step = g_workbench ? 30 : 50;
            return;
        }
        case 30: { // the analyst tools over the converted project
            QWidget *bench = visibleTopLevel("YGZWorkbench");
            if (!ready(bench) || modal)
                return;
            const struct {
                const char *button, *picture;
            } tools[] = {{"pushButton_editTemplate", "04-business-tax-template"},
                         {"pushButton_zzs", "05-vat-template"},
                         {"pushButton_editReport", "06-report-editor"},
                         {"pushButton_Analysis", "07-data-analysis"}};
            for (const auto &tool : tools) {
                QTest::mouseClick(bench->findChild<QPushButton *>(QLatin1String(tool.button)), Qt::LeftButton);
                QWidget *window = nullptr;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w != bench &&
                        (w->inherits("YGZViewKTBTable") || w->inherits("YGZViewReport") || w->inherits("YGZViewAnalysis")))
                        window = w;
                if (!window)
                    stuck(QStringLiteral("%1 opened no window").arg(QLatin1String(tool.button)));
                if (!QTest::qWaitForWindowExposed(window, ktest::kEventWaitMs))
                    stuck(QStringLiteral("%1's window did not show").arg(QLatin1String(tool.button)));
                EXPECT_TRUE(onScreen(window)) << tool.button;
                if (QWidget *table = window->inherits("YGZViewKTBTable") ? window : nullptr) {
                    // Both units listed, the first one's fee lines below the field names.
                    EXPECT_EQ(table->findChild<QListWidget *>(QStringLiteral("listWidget"))->count(), 2) << tool.button;
                    const QAbstractItemModel *lines = table->findChild<QTableView *>(QStringLiteral("tableView"))->model();
                    EXPECT_TRUE(lines && lines->rowCount() > 1) << tool.button;
                } else if (QWidget *report = window->inherits("YGZViewReport") ? window : nullptr) {
                    checkReportEditor(report);
                    continue;
                } else if (QWidget *analysis = window->inherits("YGZViewAnalysis") ? window : nullptr) {
                    checkAnalysis(analysis);
                    continue;
                }
                shot(QLatin1String(tool.picture));
                window->close();
            }
            *step = 50;
            return;
        }
        case 50: // the user closes the window: the program ends
            if (!modal) {
                say(QStringLiteral("closed"));
                *step = 51;
                QWidget *top = g_workbench ? visibleTopLevel("YGZWorkbench") : currentView();
                later([top] {
                    if (top)
                        top->close();
                });
            }
            return;
        default:
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                shot(QStringLiteral("09-closing"));
                later([box] { box->accept(); });
            }
            *lastStep = *step;
            since->restart();
            return;
        }
    });
    watch->start(50);
}

} // namespace

void walkTheSwitch(bool workbench)
{
    g_workbench = workbench;
    QTemporaryDir root;
    Walk walk;
    if (!onADisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    ASSERT_NO_FATAL_FAILURE(prepare(root, walk));
    g_sample = walk.sample;
    runTheProgram<&playTheUser>(walk, workbench ? "-w" : "-ygz", workbench ? QString() : g_sample);
}

TEST(TaxReformModesScreens, TheConversionSwitchOverTheBeijingSampleReachesTheTilesFiguresForAPerson)
{
    SHELLTEST_PLAY_ALONE();
    walkTheSwitch(false);
}

TEST(TaxReformModesWorkbenchScreens, TheWorkbenchOpensTheBeijingSampleAndItsToolsShowTheConvertedProjectForAPerson)
{
    SHELLTEST_PLAY_ALONE();
    walkTheSwitch(true);
}

} // namespace taxreformmodes_screens_test

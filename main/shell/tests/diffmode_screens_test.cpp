// For a person: the comparison switch (-diff) as make run starts it, on a display, with a picture of
// the screen at every step. The program's own start (kshell::runMain) runs in this process with the
// switch, against a stand-in in this process that the test stops and starts again; the test plays
// the user.
// DiffServiceAwayScreens: the two pricing samples opened, the service stopped, 开始对比: the box
// says in Chinese that the service did not answer and that nothing can be compared; after 确认 the
// window is back at the projects, with no result page of zeros, after the box's 关闭; 开始对比 again
// while the service is still away says the same again; with the service back on its address the
// box's 重试 reaches the result page with both projects' figures (the marks of the failed starts do
// not end the new one at its first project).
// DiffFailedProjectScreens: the same two files, sample-single's unit model cut to a third on the
// projects' page: the box names 单体工程 as failed with no indices in the result; every result
// page then shows 1号楼 alone, with no column of zeros for the other.
// A step that does not come within its wait fails the test with a picture of the screen.
#include "kdiffcmpcalcprogressview.h"
#include "kdiffdatasource.h"
#include "kdiffdialogs.h"
#include "kdiffeditprojview.h"
#include "kdiffresultview.h"
#include "kdiffresultdxgcview.h"
#include "kdiffviewtest.h"
#include "kmxstartup.h"
#include "kpricingfixtures.h"
#include "kwebservicestandin.h"
#include "ktb/ktb.h"
#include "shellwalkthrough.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace diffmode_screens_test {

namespace {

using namespace shellwalk;
using shelltest::visibleTopLevel;

QString g_files;
KWebServiceStandin *g_standin = nullptr;
QString g_firstBox;

QPushButton *startButton(KDiffViewTest *view)
{
    KDiffEditProjView *edit = view->editPage();
    if (view->pageStack()->currentWidget() != edit || edit->pageData()->projCount() != 2 || !edit->isReady())
        return nullptr;
    auto *start = edit->findChild<QPushButton *>(QStringLiteral("pushButtonCmpYes"));
    return start && start->isVisible() ? start : nullptr;
}

void serviceAwayRoad(int &step)
{
    auto *view = visibleTopLevel<KDiffViewTest>();
    QWidget *modal = QApplication::activeModalWidget();
    switch (step) {
    case 0:
        if (ready(view) && !modal) {
            shot(QStringLiteral("01-diff-window"));
            step = 1;
            auto *open = view->findChild<QPushButton *>(QStringLiteral("pushButton_Open"));
            later([open] { QTest::mouseClick(open, Qt::LeftButton); });
        }
        return;
    case 1:
        if (auto *dialog = qobject_cast<QFileDialog *>(modal); ready(dialog)) {
            chooseFiles(dialog, {g_files + QStringLiteral("/sample.KCE5"), g_files + QStringLiteral("/sample-single.KCE5")});
            step = 2;
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
        return;
    case 2: // the projects' cards; the service goes away; 开始对比
        if (QPushButton *start = view && !modal ? startButton(view) : nullptr) {
            shot(QStringLiteral("02-projects"));
            g_standin->stop();
            say(QStringLiteral("stand-in stopped"));
            step = 3;
            later([start] { QTest::mouseClick(start, Qt::LeftButton); });
        }
        return;
    case 3: // the box says what happened, with 重试 and 关闭; 关闭
        if (auto *box = qobject_cast<KDiffQuestionDlg *>(modal); ready(box)) {
            shot(QStringLiteral("03-service-away-box"));
            g_firstBox = box->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
            say(QStringLiteral("box: ") + g_firstBox);
            auto *retry = box->findChild<QPushButton *>(QStringLiteral("pushButtonOK"));
            auto *close = box->findChild<QPushButton *>(QStringLiteral("pushButtonCancel"));
            EXPECT_EQ(retry->text(), QStringLiteral("重试"));
            EXPECT_TRUE(close->isVisible());
            EXPECT_EQ(close->text(), QStringLiteral("关闭"));
            step = 4;
            later([close] { QTest::mouseClick(close, Qt::LeftButton); });
        }
        return;
    case 4: // back at the projects, no result page; 开始对比 again, the service still away
        if (view && !modal && view->pageStack()->currentWidget() == view->resultPage()) {
            shot(QStringLiteral("04-result-page-of-nothing"));
            ADD_FAILURE() << "a result page after every project failed";
            step = 6;
            return;
        }
        if (QPushButton *start = view && !modal ? startButton(view) : nullptr) {
            shot(QStringLiteral("04-back-at-the-projects"));
            step = 40;
            later([start] { QTest::mouseClick(start, Qt::LeftButton); });
        }
        return;
    case 40: // said again, as the first time: no calculation without an end; the service comes
             // back on its address; 重试
        if (auto *box = qobject_cast<KDiffQuestionDlg *>(modal); ready(box)) {
            shot(QStringLiteral("04b-still-away-box"));
            const QString text = box->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
            say(QStringLiteral("box again: ") + text);
            EXPECT_EQ(text, g_firstBox);
            QString error;
            const quint16 port = g_standin->port();
            EXPECT_TRUE(g_standin->start(&error)) << qPrintable(error);
            EXPECT_EQ(g_standin->port(), port);
            say(QStringLiteral("stand-in started again"));
            step = 5;
            auto *retry = box->findChild<QPushButton *>(QStringLiteral("pushButtonOK"));
            later([retry] { QTest::mouseClick(retry, Qt::LeftButton); });
        }
        return;
    case 5: // the results this time
        if (view && !modal && view->pageStack()->currentWidget() == view->resultPage()) {
            shot(QStringLiteral("05-results"));
            EXPECT_TRUE(view->calcPage()->failures().isEmpty());
            // 总平米造价 per project: 1号楼 (900,000 + 600,000) / 1200 = 1250, 单体工程 900,000 / 1200 = 750.
            const DXGCViewData *table = view->resultPage()->dxgcView()->tableModel();
            const DXGCHeaderData *header = view->resultPage()->dxgcView()->headerModel();
            QStringList shown;
            for (int c = 2; c + 1 < header->columnCount(); c += 2)
                shown << header->data(header->index(0, c + 1)).toString() + QLatin1Char(' ') + table->data(table->index(0, c)).toString();
            shown.sort();
            say(QStringLiteral("total per m2: ") + shown.join(QStringLiteral(", ")));
            EXPECT_EQ(shown, (QStringList{QString::fromUtf8(kpricing::kBuildingName) + QStringLiteral(" 1250.000"),
                                          QString::fromUtf8(kpricing::kSingleName) + QStringLiteral(" 750.000")}));
            step = 6;
        }
        return;
    case 6:
        step = 7;
        later([view] {
            if (view)
                view->close();
            say(QStringLiteral("closed"));
        });
        return;
    default:
        return;
    }
}

// What the failed-project road read off the first result page: the projects' names, 1号楼's 总平米造价.
QString g_resultNames;
QString g_resultTotal;

// sample-single's unit models, cut to a third beside the files; the paths the project now reads.
void cutTheSingleProjectsUnits(KDiffViewTest *view)
{
    KDiffEditProjView *edit = view->editPage();
    int single = -1;
    for (int p = 0; p < edit->pageData()->projCount(); ++p)
        if (edit->pageData()->projName(p) == QString::fromUtf8(kpricing::kSingleName))
            single = edit->pageData()->projBidNodeId(p);
    const KTBTable bid = view->dataSource()->model().findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    int cut = 0;
    for (int i = 0; i < bid.recordCount(); ++i) {
        const KTBRecord r = bid.records(i);
        if (single < 0 || r.isNull(QStringLiteral("PID")) || r.asInteger(QStringLiteral("PID")) != single)
            continue;
        QFile in(r.asString(QStringLiteral("KTBFilePath")));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << qPrintable(in.fileName());
        const QByteArray bytes = in.readAll();
        const QString path = g_files + QStringLiteral("/cut%1.KTB").arg(++cut);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes.left(bytes.size() / 3)) == bytes.size() / 3);
        r.setAsString(QStringLiteral("KTBFilePath"), path);
    }
    say(QStringLiteral("units cut: %1").arg(cut));
    EXPECT_GT(cut, 0);
}

void failedProjectRoad(int &step)
{
    auto *view = visibleTopLevel<KDiffViewTest>();
    QWidget *modal = QApplication::activeModalWidget();
    switch (step) {
    case 0:
    case 1:
        serviceAwayRoad(step);
        return;
    case 2: // the projects' cards; one project damaged; 开始对比
        if (QPushButton *start = view && !modal ? startButton(view) : nullptr) {
            shot(QStringLiteral("02-projects"));
            cutTheSingleProjectsUnits(view);
            step = 3;
            later([start] { QTest::mouseClick(start, Qt::LeftButton); });
        }
        return;
    case 3: // the box names the failed project
        if (auto *box = qobject_cast<KDiffQuestionDlg *>(modal); ready(box)) {
            shot(QStringLiteral("03-failed-project-box"));
            g_firstBox = box->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
            say(QStringLiteral("box: ") + g_firstBox);
            step = 4;
            auto *ok = box->findChild<QPushButton *>(QStringLiteral("pushButtonOK"));
            later([ok] { QTest::mouseClick(ok, Qt::LeftButton); });
        }
        return;
    case 4: // the results: 1号楼 alone on each page
        if (view && !modal && view->pageStack()->currentWidget() == view->resultPage()) {
            shot(QStringLiteral("04-results-single-projects"));
            const DXGCViewData *table = view->resultPage()->dxgcView()->tableModel();
            const DXGCHeaderData *header = view->resultPage()->dxgcView()->headerModel();
            QStringList names;
            for (int c = 2; c + 1 < header->columnCount(); c += 2)
                names << header->data(header->index(0, c + 1)).toString();
            g_resultNames = names.join(QLatin1Char('|'));
            g_resultTotal = table->data(table->index(0, 2)).toString();
            say(QStringLiteral("projects shown: %1, total per m2 %2").arg(g_resultNames, g_resultTotal));
            step = 5;
            QWidget *item = view->resultPage()->itemText(1);
            later([item] { QTest::mouseClick(item, Qt::LeftButton); });
        }
        return;
    case 5:
        if (view && view->resultPage()->currentItem() == view->resultPage()->item(1)) {
            shot(QStringLiteral("05-results-bill-items"));
            step = 6;
            QWidget *item = view->resultPage()->itemText(2);
            later([item] { QTest::mouseClick(item, Qt::LeftButton); });
        }
        return;
    case 6:
        if (view && view->resultPage()->currentItem() == view->resultPage()->item(2)) {
            shot(QStringLiteral("06-results-main-quantities"));
            step = 7;
            later([view] {
                if (view)
                    view->close();
                say(QStringLiteral("closed"));
            });
        }
        return;
    default:
        return;
    }
}

void (*g_road)(int &) = serviceAwayRoad;

void startRoad() { watchSteps(g_road); }

bool onDisplay()
{
    return !qEnvironmentVariableIsEmpty("KTB_SCREENS_DIR") && qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen");
}

// The comparison switch's window played by `road`; the program's exit code.
void runDiffWindow(void (*road)(int &), int &code)
{
    state().shots = shelltest::emptiedScreensFolder();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    shelltest::usePrivateFoldersHere(root.path());
    g_files = root.filePath(QStringLiteral("files"));
    QDir().mkpath(g_files);
    for (const char *name : {"/sample.KCE5", "/sample-single.KCE5"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES) + QLatin1String(name), g_files + QLatin1String(name)));
    KWebServiceStandin standin;
    g_standin = &standin;
    const QString config = root.filePath(QStringLiteral("config.ini"));
    shelltest::startStandin(standin, config);
    state().onStuck = [] { g_standin->stop(); };
    shelltest::stopWithTheApplication(&standin);
    qputenv("KMX_CONFIG_FILE", QFile::encodeName(config));
    shelltest::startWithTheNextApplication<&startRoad>();
    static char arg0[] = "KMXMain";
    static char arg1[] = "-diff";
    static char *argv[] = {arg0, arg1, nullptr};
    g_road = road;
    code = shelltest::runProgramHere(2, argv);
    standin.stop();
    g_standin = nullptr;
    state().onStuck = nullptr;
    qunsetenv("KMX_CONFIG_FILE");
    say(QStringLiteral("exit %1").arg(code));

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(state().steps.contains(QStringLiteral("closed"))) << qPrintable(state().steps.join(QLatin1Char('\n')));
}

} // namespace

TEST(DiffServiceAwayScreens, TheBoxSaysTheServiceIsAwayAndTheWindowGoesBackToTheProjectsUntilItIsBack)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    int code = -1;
    ASSERT_NO_FATAL_FAILURE(runDiffWindow(serviceAwayRoad, code));
    // Both projects by name, what went wrong, and that there is nothing to compare.
    for (const char *part : {"1号楼", "单体工程", "计算失败", "无法连接科尔万指标服务", "没有可对比的指标"})
        EXPECT_TRUE(g_firstBox.contains(QString::fromUtf8(part))) << part << " in " << qPrintable(g_firstBox);
}

TEST(DiffFailedProjectScreens, TheBoxNamesTheFailedProjectAndEveryResultPageShowsOnlyTheOther)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    int code = -1;
    ASSERT_NO_FATAL_FAILURE(runDiffWindow(failedProjectRoad, code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(state().steps.contains(QStringLiteral("closed"))) << qPrintable(state().steps.join(QLatin1Char('\n')));
    EXPECT_TRUE(g_firstBox.startsWith(QStringLiteral("单体工程 计算失败"))) << qPrintable(g_firstBox);
    EXPECT_TRUE(g_firstBox.contains(QStringLiteral("对比结果中没有其指标"))) << qPrintable(g_firstBox);
    EXPECT_EQ(g_resultNames, QString::fromUtf8(kpricing::kBuildingName));
    EXPECT_EQ(g_resultTotal, QStringLiteral("1250.000"));
}

} // namespace diffmode_screens_test

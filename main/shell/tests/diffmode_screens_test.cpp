// For a person: the comparison switch (-diff) as make run starts it, on a display, with a picture of
// the screen at every step. The program's own start (kshell::runMain) runs in this process with the
// switch, against a stand-in in this process that the test stops and starts again; the test plays
// the user.
// DiffServiceAwayScreens: the two pricing samples opened, the service stopped, 开始对比: the box
// says in Chinese that the service did not answer and that nothing can be compared; after 确认 the
// window is back at the projects, with no result page of zeros; with the service back on its
// address 开始对比 reaches the result page with both projects' figures (the marks of the failed
// start do not end the new one at its first project).
// A step that does not come within its wait fails the test with a picture of the screen.
#include "kdiffcmpcalcprogressview.h"
#include "kdiffdialogs.h"
#include "kdiffeditprojview.h"
#include "kdiffresultview.h"
#include "kdiffresultdxgcview.h"
#include "kdiffviewtest.h"
#include "kmxstartup.h"
#include "kpricingfixtures.h"
#include "kwebservicestandin.h"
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
    case 3: // the box says what happened
        if (auto *box = qobject_cast<KDiffQuestionDlg *>(modal); ready(box)) {
            shot(QStringLiteral("03-service-away-box"));
            g_firstBox = box->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
            say(QStringLiteral("box: ") + g_firstBox);
            step = 4;
            auto *ok = box->findChild<QPushButton *>(QStringLiteral("pushButtonOK"));
            later([ok] { QTest::mouseClick(ok, Qt::LeftButton); });
        }
        return;
    case 4: // back at the projects, no result page; the service comes back; 开始对比 again
        if (view && !modal && view->pageStack()->currentWidget() == view->resultPage()) {
            shot(QStringLiteral("04-result-page-of-nothing"));
            ADD_FAILURE() << "a result page after every project failed";
            step = 6;
            return;
        }
        if (QPushButton *start = view && !modal ? startButton(view) : nullptr) {
            shot(QStringLiteral("04-back-at-the-projects"));
            QString error;
            const quint16 port = g_standin->port();
            EXPECT_TRUE(g_standin->start(&error)) << qPrintable(error);
            EXPECT_EQ(g_standin->port(), port);
            say(QStringLiteral("stand-in started again"));
            step = 5;
            later([start] { QTest::mouseClick(start, Qt::LeftButton); });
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

void startRoad() { watchSteps(serviceAwayRoad); }

bool onDisplay()
{
    return !qEnvironmentVariableIsEmpty("KTB_SCREENS_DIR") && qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen");
}

} // namespace

TEST(DiffServiceAwayScreens, TheBoxSaysTheServiceIsAwayAndTheWindowGoesBackToTheProjectsUntilItIsBack)
{
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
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
    qputenv("KMX_CONFIG_FILE", QFile::encodeName(config));
    qAddPreRoutine(&shelltest::queueOnceStarted<&startRoad>);
    static char arg0[] = "KMXMain";
    static char arg1[] = "-diff";
    static char *argv[] = {arg0, arg1, nullptr};
    const int code = kshell::runMain(2, argv);
    standin.stop();
    g_standin = nullptr;
    state().onStuck = nullptr;
    qunsetenv("KMX_CONFIG_FILE");
    say(QStringLiteral("exit %1").arg(code));

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(state().steps.contains(QStringLiteral("closed"))) << qPrintable(state().steps.join(QLatin1Char('\n')));
    // Both projects by name, what went wrong, and that there is nothing to compare.
    for (const char *part : {"1号楼", "单体工程", "计算失败", "无法连接科尔万指标服务", "没有可对比的指标"})
        EXPECT_TRUE(g_firstBox.contains(QString::fromUtf8(part))) << part << " in " << qPrintable(g_firstBox);
}

} // namespace diffmode_screens_test

// For a person: the analyst tools over make run's demonstration folder, on a display, with a
// picture of the screen at every step in $KTB_SCREENS_DIR: the rate manager (its headings and
// names shown whole; a wrong norm database file said in a box), the formula editor, the
// workbench with the Beijing sample on its Beijing page and converted to the result page, and the
// windows the workbench opens over that project (the business-tax template, the report editor,
// the data analysis). A step that expects success fails when a message box comes instead, with
// the box's text.
#include "core/ygzproject.h"
#include "core/ygzresources.h"
#include "global/kglobalvars.h"
#include "ktaxreformfixtures.h"
#include "taxreformseam.h"
#include "modal/kmodal.h"
#include "result/tabgcxx.h"
#include "tools/ygzentries.h"
#include "tools/ygzformulaeditor.h"
#include "tools/ygzratemanager.h"
#include "tools/ygzviewanalysis.h"
#include "tools/ygzviewktbtable.h"
#include "tools/ygzviewreport.h"
#include "view/viewygzmain.h"
#include "view/ygzworkbench.h"
#include "ktestsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace taxreformtools_screens_test {

QString g_shots;

void shot(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->repaint();
    QApplication::processEvents();
    const QString path = g_shots + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path)) << path.toStdString();
}

// The shared seam, and the check of a step that expects success.
struct ToolsSeam : taxreformseam::Seam {
    // The step expected success: a box it raised is its failure.
    void noBox(const char *step)
    {
        EXPECT_TRUE(boxes.isEmpty()) << step << ": a message box came instead: " << boxes.join(QStringLiteral(" | ")).toStdString();
        boxes.clear();
    }
};

template <class T>
T *shownTopLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

QWidget *visiblePage(ViewYGZMain *view)
{
    QWidget *client = view->findChild<QWidget *>(QStringLiteral("widgetClient"));
    for (QWidget *page : client ? client->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly) : QList<QWidget *>())
        if (page->isVisible())
            return page;
    return nullptr;
}

bool chooseOn(QWidget *page, const QString &text)
{
    for (QComboBox *box : page->findChildren<QComboBox *>())
        if (box->isVisible() && box->findText(text) >= 0) {
            box->setCurrentIndex(box->findText(text));
            return true;
        }
    return false;
}

// Made under the test's own folders, which it sets first, unless another suite made it already.
QApplication *toolsApplication()
{
    static QApplication *app = [] {
        QApplication *instance = &ktest::application<QApplication>("taxreform_view_tests");
        ygzRegisterResources();
        return instance;
    }();
    return app;
}

TEST(TaxReformAnalystToolsScreens, RatesFormulasAndTheWorkbenchOverTheDemonstrationFolderForAPerson)
{
    g_shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    if (g_shots.isEmpty() || qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    QDir(g_shots).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(g_shots));
    QTemporaryDir home;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    toolsApplication();
    const QString folder = home.filePath(QStringLiteral("taxreform-demo"));
    QString error;
    ASSERT_TRUE(ktaxreform::writeDemonstrationFolder(folder, &error)) << error.toStdString();
    YGZProject::setApplicationFolder(folder);
    g_mapProjCity.insert(QStringLiteral("bj"), QStringLiteral("北京"));
    ToolsSeam seam;

    // The rate manager and the formula editor, as their switches open them.
    YGZ::showRate(QString());
    auto *rates = shownTopLevel<YGZRateManager>();
    ASSERT_NE(rates, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rates, ktest::kEventWaitMs));
    seam.noBox("rate manager");
    // The demonstration template's six fee rates, not an empty list.
    auto *rateTable = rates->findChild<QTableView *>(QStringLiteral("tvView"));
    EXPECT_EQ(rateTable->model()->rowCount(), 6);
    // Every heading and every text of the list shown whole.
    QHeaderView *heading = rateTable->horizontalHeader();
    for (int c = 0; c < rateTable->model()->columnCount(); ++c)
        EXPECT_GE(heading->sectionSize(c), qMax(heading->sectionSizeHint(c), static_cast<QAbstractItemView *>(rateTable)->sizeHintForColumn(c)))
            << rateTable->model()->headerData(c, Qt::Horizontal).toString().toStdString();
    shot("01-rate-manager");
    // A file that is no norm database (a text, a cut copy of the demonstration's), chosen with
    // 选择定额库: a box says so, in Chinese, naming it.
    QFile norm(YGZRateManager::defaultNormDBFile());
    ASSERT_TRUE(norm.open(QIODevice::ReadOnly));
    const QByteArray whole = norm.readAll();
    const struct {
        const char *name;
        QByteArray bytes;
    } wrongFiles[] = {{"text.KTB", QByteArray("这是一个文本文件，不是定额库。\n")}, {"cut.KTB", whole.left(whole.size() / 3)}};
    for (const auto &wrong : wrongFiles) {
        const QString path = home.filePath(QLatin1String(wrong.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(wrong.bytes) == wrong.bytes.size());
        file.close();
        seam.choices << path;
        QTest::mouseClick(rates->findChild<QPushButton *>(QStringLiteral("pbtnSelectDB")), Qt::LeftButton);
        ASSERT_EQ(seam.boxes.size(), 1) << wrong.name;
        EXPECT_TRUE(seam.boxes[0].contains(QStringLiteral("无法读取定额库文件"))) << seam.boxes[0].toStdString();
        EXPECT_TRUE(seam.boxes[0].contains(QLatin1String(wrong.name))) << seam.boxes[0].toStdString();
        seam.boxes.clear();
    }
    shot("01b-rate-manager-wrong-norm-file");
    rates->hide();
    YGZ::showFormula(QString());
    auto *formulas = shownTopLevel<YGZFormulaEditor>();
    ASSERT_NE(formulas, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(formulas, ktest::kEventWaitMs));
    seam.noBox("formula editor");
    shot("02-formula-editor");
    formulas->hide();

    // The workbench: the Beijing sample on its Beijing page, 城区 and 住宅, then the result page.
    YGZ::showWorkbench(nullptr);
    auto *bench = shownTopLevel<YGZWorkbench>();
    ASSERT_NE(bench, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bench, ktest::kEventWaitMs));
    shot("03-workbench");
    // Before any file the 工程信息 tab's headings are shown whole as well.
    auto *info = dynamic_cast<TabGCXX *>(bench->findChild<QWidget *>(QStringLiteral("TabGCXX")));
    ASSERT_NE(info, nullptr);
    for (int c = 0; c < info->tableView()->model()->columnCount(); ++c)
        EXPECT_GE(info->tableView()->columnWidth(c), static_cast<QAbstractItemView *>(info->tableView())->sizeHintForColumn(c))
            << info->tableView()->model()->index(0, c).data().toString().toStdString();
    seam.choices << QStringLiteral(KTR_FIXTURE_DIR "/taxreform/beijing.KCE5");
    QTest::mouseClick(bench->findChild<QPushButton *>(QStringLiteral("pushButton_openFile")), Qt::LeftButton);
    ASSERT_TRUE(ktest::waitFor([&] { return (bench->mainView() ? int(bench->mainView()->viewIndex()) : -1) == (int(ViewYGZMain::ConfirmBeijing)); })) << "waited for bench->mainView() ? int(bench->mainView()->viewIndex()) : -1 == int(ViewYGZMain::ConfirmBeijing)";
    seam.noBox("open the sample");
    QWidget *page = visiblePage(bench->mainView());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(chooseOn(page, QStringLiteral("城区")));
    ASSERT_TRUE(chooseOn(page, QStringLiteral("住宅")));
    shot("04-workbench-beijing-page");
    auto *start = page->findChild<QPushButton *>(QStringLiteral("onStart"));
    ASSERT_NE(start, nullptr);
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(ktest::waitFor([&] { return (int(bench->mainView()->viewIndex())) == (int(ViewYGZMain::Result)); }, 120000)) << "waited for int(bench->mainView()->viewIndex()) == int(ViewYGZMain::Result)";
    seam.noBox("conversion");
    shot("05-workbench-result");

    // The windows the workbench opens over the converted project.
    const struct {
        const char *button;
        const char *picture;
    } tools[] = {{"pushButton_editTemplate", "06-business-tax-template"},
                 {"pushButton_editReport", "07-report-editor"},
                 {"pushButton_Analysis", "08-data-analysis"}};
    for (const auto &tool : tools) {
        QTest::mouseClick(bench->findChild<QPushButton *>(QLatin1String(tool.button)), Qt::LeftButton);
        seam.noBox(tool.button);
        QWidget *window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != bench && (qobject_cast<YGZViewKTBTable *>(w) || qobject_cast<YGZViewReport *>(w)
                                                 || qobject_cast<YGZViewAnalysis *>(w)))
                window = w;
        ASSERT_NE(window, nullptr) << tool.button;
        window->move(120, 60);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, ktest::kEventWaitMs)) << tool.button;
        shot(tool.picture);
        window->hide();
    }

    bench->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete rates;
    delete formulas;
    g_mapProjCity.remove(QStringLiteral("bj"));
    YGZProject::setApplicationFolder(QString());
    for (const auto &[name, value] : {std::pair{"XDG_CONFIG_HOME", oldConfig}, std::pair{"XDG_DATA_HOME", oldData}}) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

} // namespace taxreformtools_screens_test

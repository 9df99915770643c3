// The analysts' workbench as a user drives it, offscreen: files chosen through the modal seam,
// the hosted main view replaced on every open, the tool windows made, reused and linked to the
// current project, the rate check over a rate file of the kit.
#include "core/ygzproject.h"
#include "core/ygzresources.h"
#include "global/kglobalvars.h"
#include "ktaxreformfixtures.h"
#include "taxreformseam.h"
#include "modal/kmodal.h"
#include "tools/ygzviewanalysis.h"
#include "tools/ygzviewktbtable.h"
#include "tools/ygzviewreport.h"
#include "view/viewygzmain.h"
#include "view/ygzworkbench.h"
#include "ktestsupport.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

namespace taxreformworkbench_test {

using taxreformseam::application;
using taxreformseam::ViewAccess;

using taxreformseam::Seam;

QPushButton *button(YGZWorkbench &bench, const char *name) { return bench.findChild<QPushButton *>(QLatin1String(name)); }

class TaxReformWorkbenchUi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { application(); }
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid()) << app.error().toStdString();
        YGZProject::setApplicationFolder(app.path());
        g_mapProjCity.insert(QStringLiteral("bj"), QStringLiteral("山东"));
        // The province's configuration folder: without one no conversion starts; the tool
        // windows need none of its files.
        ASSERT_TRUE(QDir().mkpath(app.path() + QStringLiteral("/Shandong")));
        bench = new YGZWorkbench;
        bench->setAttribute(Qt::WA_DeleteOnClose, false);
        bench->show();
    }
    void TearDown() override
    {
        delete bench;
        g_mapProjCity.remove(QStringLiteral("bj"));
        YGZWorkbench::setRateCheckFolder(QString());
        YGZProject::setApplicationFolder(QString());
    }
    // Waits until the hosted view has read its files and moved on to a confirmation page.
    void waitForConfirmation()
    {
        ASSERT_TRUE(ktest::waitFor([&] { return bool(bench->mainView()->viewIndex() != ViewYGZMain::OpenProgress); })) << "waited for bench->mainView()->viewIndex() != ViewYGZMain::OpenProgress";
    }
    ktaxreform::ApplicationFolder app;
    QPointer<YGZWorkbench> bench;
};

TEST_F(TaxReformWorkbenchUi, StartsOnTheEmptyResultPageAndRerunNeedsFiles)
{
    Seam seam;
    EXPECT_EQ(bench->windowTitle(), QStringLiteral("YGZWorkbench"));
    ViewYGZMain *first = bench->mainView();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->viewIndex(), ViewYGZMain::Result);
    EXPECT_EQ(first->ygzDelegate(), static_cast<IYGZDelegate *>(bench.data()));
    EXPECT_FALSE(button(*bench, "pushButton_rate_check")->isEnabled());
    if (!qgetenv("KTR_SCREENSHOT_DIR").isEmpty())
        bench->grab().save(QString::fromLocal8Bit(qgetenv("KTR_SCREENSHOT_DIR")) + QStringLiteral("/workbench.png"));
    QTest::mouseClick(button(*bench, "pushButton_recalc"), Qt::LeftButton);
    EXPECT_EQ(seam.boxes, QStringList{QStringLiteral("亲，没有打开的文件")});
    EXPECT_EQ(bench->mainView(), first);
    // A cancelled dialog changes nothing either.
    QTest::mouseClick(button(*bench, "pushButton_openFile"), Qt::LeftButton);
    EXPECT_EQ(bench->mainView(), first);
    // The page steps stop at both ends.
    const struct {
        int from;
        bool next;
        int to;
    } steps[] = {{15, true, 15}, {0, false, 0}, {3, true, 4}, {3, false, 2}};
    for (const auto &s : steps) {
        first->setViewIndex(ViewYGZMain::eViewIndex(s.from));
        QMetaObject::invokeMethod(bench, s.next ? "onNext" : "onPre");
        EXPECT_EQ(int(first->viewIndex()), s.to) << s.from << s.next;
    }
}

// Two chosen files reach the new view joined by "|"; a rerun makes another view on them.
TEST_F(TaxReformWorkbenchUi, OpenedFilesReachANewViewAndRerun)
{
    Seam seam;
    const QString a = app.path() + QStringLiteral("/a.KCE5");
    const QString b = app.path() + QStringLiteral("/b.KCE5");
    seam.choices << QStringLiteral("\"%1\" \"%2\"").arg(a, b);
    // The old view is deleted before the new one is made, which may take its address.
    QPointer<ViewYGZMain> first = bench->mainView();
    QTest::mouseClick(button(*bench, "pushButton_openFile"), Qt::LeftButton);
    ASSERT_TRUE(first.isNull());
    ASSERT_NE(bench->mainView(), nullptr);
    ASSERT_NE(ViewAccess::projectOf(bench->mainView()), nullptr);
    EXPECT_EQ(ViewAccess::projectOf(bench->mainView())->files(), (QStringList{a, b}));
    QPointer<ViewYGZMain> second = bench->mainView();
    QTest::mouseClick(button(*bench, "pushButton_recalc"), Qt::LeftButton);
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(ViewAccess::projectOf(bench->mainView())->files(), (QStringList{a, b}));
}

// The template window shows the current project; a second open empties it at once (the old
// project ends) and the next click lists the new project's units in the same window.
TEST_F(TaxReformWorkbenchUi, ToolWindowsFollowTheCurrentProject)
{
    Seam seam;
    const QString file = QStringLiteral(KTR_FIXTURE_DIR "/taxreform/beijing.KCE5");
    seam.choices << file << file;
    QTest::mouseClick(button(*bench, "pushButton_openFile"), Qt::LeftButton);
    waitForConfirmation();
    QTest::mouseClick(button(*bench, "pushButton_editTemplate"), Qt::LeftButton);
    QPointer<YGZViewKTBTable> window = bench->templateWindow(0);
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("营业税"));
    YGZProject *firstProject = ViewAccess::projectOf(bench->mainView());
    EXPECT_EQ(window->project(), firstProject);
    EXPECT_EQ(window->findChild<QListWidget *>()->count(), 2);
    QTest::mouseClick(button(*bench, "pushButton_editReport"), Qt::LeftButton);
    QTest::mouseClick(button(*bench, "pushButton_Analysis"), Qt::LeftButton);
    ASSERT_TRUE(bench->reportWindow() && bench->analysisWindow());
    EXPECT_EQ(bench->reportWindow()->windowTitle(), QStringLiteral("报表编辑"));

    QTest::mouseClick(button(*bench, "pushButton_openFile"), Qt::LeftButton);
    EXPECT_EQ(window->project(), nullptr);
    EXPECT_EQ(bench->reportWindow()->project(), nullptr);
    EXPECT_EQ(bench->analysisWindow()->project(), nullptr);
    waitForConfirmation();
    QTest::mouseClick(button(*bench, "pushButton_editTemplate"), Qt::LeftButton);
    EXPECT_EQ(bench->templateWindow(0), window.data());
    EXPECT_EQ(window->project(), ViewAccess::projectOf(bench->mainView()));
    EXPECT_EQ(window->findChild<QListWidget *>()->count(), 2);

    // A closed VAT window is made anew.
    QTest::mouseClick(button(*bench, "pushButton_zzs"), Qt::LeftButton);
    QPointer<YGZViewKTBTable> vat = bench->templateWindow(1);
    ASSERT_FALSE(vat.isNull());
    vat->close();
    EXPECT_EQ(bench->templateWindow(1), nullptr);
    ASSERT_TRUE(ktest::waitFor([&] { return bool(vat.isNull()); })) << "waited for vat.isNull()";
    QTest::mouseClick(button(*bench, "pushButton_zzs"), Qt::LeftButton);
    ASSERT_NE(bench->templateWindow(1), nullptr);
    EXPECT_EQ(bench->templateWindow(1)->windowTitle(), QStringLiteral("增值税"));
    // Closing the workbench closes the windows it made.
    QPointer<YGZViewReport> report = bench->reportWindow();
    delete bench;
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(report.isNull());
}

// SRSL 0.11 becomes RatePercent 11, a text that is no number 0; the file is saved and the check
// says so.
TEST_F(TaxReformWorkbenchUi, RateCheckConvertsTheRateFile)
{
    Seam seam;
    QMetaObject::invokeMethod(bench, "onRateCheck");
    EXPECT_TRUE(seam.boxes.isEmpty()) << "no rate file, no message";
    ASSERT_TRUE(app.write(QStringLiteral(R"({"models": {"rates": {"databases": [{"name": "DB", "tables": [{"name": "CostRate",
      "fields": [{"name": "CostRateID", "kind": "key"}, {"name": "SRSL", "type": "string"}, {"name": "RatePercent", "type": "double"}],
      "columns": ["SRSL", "RatePercent"], "rows": [["0.11", 0], ["abc", 5], ["0.03", 0]]}]}]}},
      "outputs": [{"path": "rates/Heilongjiang/CostRate.KTB", "model": "rates"}]})")))
        << app.error().toStdString();
    YGZWorkbench::setRateCheckFolder(app.path() + QStringLiteral("/rates"));
    QMetaObject::invokeMethod(bench, "onRateCheck");
    EXPECT_EQ(seam.boxes, QStringList{QStringLiteral("done!")});
    KTBModel model;
    ASSERT_TRUE(loadModelFile(model, app.path() + QStringLiteral("/rates/Heilongjiang/CostRate.KTB"), false));
    const KTBTable rates = model.findTable(QStringLiteral("DB"), QStringLiteral("CostRate"));
    ASSERT_EQ(rates.recordCount(), 3);
    EXPECT_DOUBLE_EQ(rates.records(0).asFloat(QStringLiteral("RatePercent")), 0.11 * 100.0);
    EXPECT_EQ(rates.records(1).asFloat(QStringLiteral("RatePercent")), 0);
    EXPECT_DOUBLE_EQ(rates.records(2).asFloat(QStringLiteral("RatePercent")), 0.03 * 100.0);
}

// 税率检查 is shown and stays disabled, also with a rate file where the check would rewrite it:
// a click does nothing, the file keeps its bytes and no message comes.
class TaxReformRateCheckDisabled : public TaxReformWorkbenchUi {};

TEST_F(TaxReformRateCheckDisabled, TheButtonStaysDisabledAndAClickLeavesTheRateFile)
{
    Seam seam;
    ASSERT_TRUE(app.write(QStringLiteral(R"({"models": {"rates": {"databases": [{"name": "DB", "tables": [{"name": "CostRate",
      "fields": [{"name": "CostRateID", "kind": "key"}, {"name": "SRSL", "type": "string"}, {"name": "RatePercent", "type": "double"}],
      "columns": ["SRSL", "RatePercent"], "rows": [["0.11", 0]]}]}]}},
      "outputs": [{"path": "Heilongjiang/CostRate.KTB", "model": "rates", "format": "binary"}]})")))
        << app.error().toStdString();
    QFile rates(app.path() + QStringLiteral("/Heilongjiang/CostRate.KTB"));
    ASSERT_TRUE(rates.open(QIODevice::ReadOnly));
    const QByteArray before = rates.readAll();
    rates.close();
    // A workbench made with the rate file in place, in the application folder the check reads.
    YGZWorkbench fresh;
    fresh.setAttribute(Qt::WA_DeleteOnClose, false);
    fresh.show();
    QPushButton *check = button(fresh, "pushButton_rate_check");
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isVisible());
    EXPECT_EQ(check->text(), QStringLiteral("税率检查"));
    EXPECT_FALSE(check->isEnabled());
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_TRUE(seam.boxes.isEmpty()) << seam.boxes.join(QLatin1Char(';')).toStdString();
    ASSERT_TRUE(rates.open(QIODevice::ReadOnly));
    EXPECT_EQ(rates.readAll(), before);
}

// Files of the process may grow to this many bytes while it lives; writes beyond fail (EFBIG)
// instead of raising SIGXFSZ. Root may write any file, so this is how a save is made to fail.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes)
    {
        m_ok = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = m_saved;
        capped.rlim_cur = bytes;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeCap()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = SIG_DFL;
    bool m_ok = false;
};

// A rate file that cannot be written back: the check says "保存失败", never "done!", and the
// file on disk keeps its old values.
TEST_F(TaxReformWorkbenchUi, RateCheckThatCannotSaveSaysSo)
{
    Seam seam;
    ASSERT_TRUE(app.write(QStringLiteral(R"({"models": {"rates": {"databases": [{"name": "DB", "tables": [{"name": "CostRate",
      "fields": [{"name": "CostRateID", "kind": "key"}, {"name": "SRSL", "type": "string"}, {"name": "RatePercent", "type": "double"}],
      "columns": ["SRSL", "RatePercent"], "rows": [["0.11", 0]]}]}]}},
      "outputs": [{"path": "full/Heilongjiang/CostRate.KTB", "model": "rates"}]})")))
        << app.error().toStdString();
    YGZWorkbench::setRateCheckFolder(app.path() + QStringLiteral("/full"));
    {
        FileSizeCap cap(16);
        ASSERT_TRUE(cap.ok());
        QMetaObject::invokeMethod(bench, "onRateCheck");
    }
    EXPECT_EQ(seam.boxes, QStringList{QStringLiteral("保存失败")});
    KTBModel model;
    ASSERT_TRUE(loadModelFile(model, app.path() + QStringLiteral("/full/Heilongjiang/CostRate.KTB"), false));
    EXPECT_EQ(model.findTable(QStringLiteral("DB"), QStringLiteral("CostRate")).records(0).asFloat(QStringLiteral("RatePercent")), 0);
}

} // namespace taxreformworkbench_test

// The result page of a comparison: the histogram built once from the comparison's jobs, the page
// and button cycle through the trade chart and an item's detail, and the repeatable export.
#include "comparetabtestsupport.h"

#include "comparecentre/charts/ikmxhistogramdatasource.h"
#include "comparecentre/charts/kmxcharthistogramlayout.h"
#include "comparecentre/charts/kmxhistogramitem.h"
#include "comparecentre/charts/kmxhistogramview.h"
#include "comparecentre/detail/kmxcomparebarwidget.h"
#include "comparecentre/kmxcompareresultwidget.h"

#include "compare/kexportcompareresult.h"
#include "kshellwindows.h"
#include "widgets/kmxbrokennetwidget.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxcompareresultwidget_test {

namespace {

const QString kWin = QStringLiteral("win-result");

struct ResultWidgetTest : ::testing::Test {
    std::unique_ptr<tabtest::Jobs> jobs;
    std::unique_ptr<KMXCompareResultWidget> widget;
    std::unique_ptr<QSignalSpy> shown, toggles;

    void SetUp() override
    {
        tabtest::init();
        jobs = std::make_unique<tabtest::Jobs>(kWin, QList<tabtest::Project>{
                                                         {"j1", QStringLiteral("甲工程"), 3210.5},
                                                         {"j2", QStringLiteral("乙工程"), 2890.25},
                                                         {"j3", QStringLiteral("丙工程"), 4100},
                                                         {"j4", QStringLiteral("未计算"), 999, false},
                                                     });
        widget = std::make_unique<KMXCompareResultWidget>(kWin, nullptr);
        widget->resize(990, 574);
        shown = std::make_unique<QSignalSpy>(widget.get(), &KMXCompareResultWidget::sig_changeCurrentWidget);
        toggles = std::make_unique<QSignalSpy>(widget.get(), &KMXCompareResultWidget::sig_changeendBtn);
    }
    void TearDown() override
    {
        KExportCompareResult::setSaveFileHook({});
        widget.reset();
        jobs.reset();
    }
    QString buttonText() const { return widget->bottomButton()->text(); }
    // Bars as the histogram shows them: name → number text.
    std::map<QString, QString> bars() const
    {
        std::map<QString, QString> out;
        KMXChartHistogramLayout *layout = widget->histogramView()->histogramLayout();
        for (int i = 0; i < layout->barCount(); ++i)
            out[layout->nameItem(i)->name()] = layout->numberItem(i)->number()->text();
        return out;
    }
};

TEST_F(ResultWidgetTest, SuccessReportBuildsTheHistogramOnceFromTheJobs)
{
    // A report for another comparison changes nothing.
    Q_EMIT g_pNoticeBoard->sig_startResultWidget(QStringLiteral("other"), QStringLiteral("http://x/"));
    EXPECT_EQ(widget->histogramView()->dataSource(), nullptr);
    EXPECT_EQ(shown->count(), 0);

    // The address is not used, so an empty or malformed one still shows the results.
    Q_EMIT g_pNoticeBoard->sig_startResultWidget(kWin, QString());
    IKMXHistogramDataSource *first = widget->histogramView()->dataSource();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->title(), QStringLiteral("工程总单方对比"));
    EXPECT_EQ(first->unit(), QStringLiteral("（元/m2）"));
    const std::map<QString, QString> expected{
        {QStringLiteral("甲工程"), QStringLiteral("3210.500")},
        {QStringLiteral("乙工程"), QStringLiteral("2890.250")},
        {QStringLiteral("丙工程"), QStringLiteral("4100.000")},
    };
    EXPECT_EQ(bars(), expected);

    widget->slot_changeResultWidget(kWin, QStringLiteral("not a url"));
    EXPECT_EQ(widget->histogramView()->dataSource(), first);
    ASSERT_EQ(shown->count(), 2);
    EXPECT_EQ(shown->at(1).at(0).toString(), kWin);
    EXPECT_EQ(widget->currentPage(), 0);
    EXPECT_EQ(toggles->count(), 0);
}

TEST_F(ResultWidgetTest, PagesAndButtonFollowTheCycle)
{
    widget->slot_changeResultWidget(kWin, QString());
    EXPECT_EQ(buttonText(), QStringLiteral("查看详细对比"));

    widget->bottomButton()->click();
    EXPECT_EQ(widget->currentPage(), 1);
    EXPECT_EQ(buttonText(), QStringLiteral("导出对比结果"));
    ASSERT_EQ(toggles->count(), 1);
    EXPECT_EQ(toggles->at(0).at(0).toString(), kWin);

    Q_EMIT widget->barWidget()->itemSelected(QStringLiteral("建筑工程"));
    EXPECT_EQ(widget->currentPage(), 2);

    // Back from the detail changes only the page.
    widget->slot_returnWidget();
    EXPECT_EQ(widget->currentPage(), 1);
    EXPECT_EQ(buttonText(), QStringLiteral("导出对比结果"));
    EXPECT_EQ(toggles->count(), 1);

    widget->slot_returnWidget();
    EXPECT_EQ(widget->currentPage(), 0);
    EXPECT_EQ(buttonText(), QStringLiteral("查看详细对比"));
    EXPECT_EQ(toggles->count(), 2);
    widget->slot_returnWidget();
    EXPECT_EQ(widget->currentPage(), 0);
    EXPECT_EQ(toggles->count(), 2);

    // The button has its first role again: one click, one step, no export.
    int asked = 0;
    KExportCompareResult::setSaveFileHook([&](const QString &, const QString &, const QString &) {
        ++asked;
        return QString();
    });
    widget->bottomButton()->click();
    EXPECT_EQ(widget->currentPage(), 1);
    EXPECT_EQ(toggles->count(), 3);
    EXPECT_EQ(asked, 0);
}

TEST_F(ResultWidgetTest, EachExportReadsTheJobsAgain)
{
    widget->slot_changeResultWidget(kWin, QString());
    widget->bottomButton()->click();
    QTemporaryDir dir;
    QStringList suggested;
    KExportCompareResult::setSaveFileHook([&](const QString &, const QString &name, const QString &) {
        suggested << name;
        return dir.filePath(QStringLiteral("run%1.xlsx").arg(suggested.size()));
    });
    // Each export says where its workbook went.
    QStringList said;
    kshell::setModalAnswerer([&](QWidget *w) {
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w)) {
            said << box->m_popTitleLabel->text() + QLatin1Char('|') + box->textList().value(0);
            box->m_firstBtn->click();
        }
        return 0;
    });
    // One project left, so that the name the workbook is offered under is that project's.
    for (const char *id : {"j1", "j2", "j4"})
        jobs->drop(QLatin1String(id));
    widget->bottomButton()->click();
    g_pMapCompareThreadData->value(kWin)->value(QStringLiteral("j3"))->matchResult->name = QStringLiteral("改名工程");
    widget->bottomButton()->click();
    EXPECT_EQ(suggested, (QStringList{QStringLiteral("丙工程对比结果"), QStringLiteral("改名工程对比结果")}));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("run1.xlsx"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("run2.xlsx"))));
    EXPECT_EQ(said, (QStringList{QStringLiteral("对比结果已导出|run1.xlsx"), QStringLiteral("对比结果已导出|run2.xlsx")}));
    EXPECT_EQ(widget->currentPage(), 1);

    // A workbook that cannot be written says so, naming it and why; a dialog cancelled says nothing.
    said.clear();
    QStringList reasons;
    kshell::setModalAnswerer([&](QWidget *w) {
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w)) {
            said << box->m_popTitleLabel->text() + QLatin1Char('|') + box->textList().value(0);
            reasons << box->m_secondLabel->toolTip();
            box->m_firstBtn->click();
        }
        return 0;
    });
    KExportCompareResult::setSaveFileHook([&](const QString &, const QString &, const QString &) {
        return dir.filePath(QStringLiteral("missing/folder/run.xlsx"));
    });
    widget->bottomButton()->click();
    KExportCompareResult::setSaveFileHook([](const QString &, const QString &, const QString &) { return QString(); });
    widget->bottomButton()->click();
    KExportCompareResult::setSaveFileHook({});
    kshell::setModalAnswerer({});
    EXPECT_EQ(said, QStringList{QStringLiteral("科尔万造价罗盘|对比结果导出失败：run.xlsx")});
    EXPECT_EQ(reasons, QStringList{QStringLiteral("文件夹不存在：") + QDir::toNativeSeparators(dir.filePath(QStringLiteral("missing/folder")))});
}

TEST_F(ResultWidgetTest, HistogramOfAnEndedJobAnswersNoBarAndNoValue)
{
    widget->slot_changeResultWidget(kWin, QString());
    widget->show();
    IKMXHistogramDataSource *source = widget->histogramView()->dataSource();
    ASSERT_EQ(source->count(), 3);
    QMap<QString, int> bar;
    for (int i = 0; i < source->count(); ++i)
        bar.insert(source->name(i), i);
    const int gone = bar.value(QStringLiteral("乙工程"), -1);
    const int emptied = bar.value(QStringLiteral("甲工程"), -1);
    ASSERT_TRUE(gone >= 0 && emptied >= 0);

    // One job leaves the map, another loses its match result, while the page is shown.
    jobs->drop(QStringLiteral("j2"));
    KThreadData *first = g_pMapCompareThreadData->value(kWin)->value(QStringLiteral("j1"));
    delete first->matchResult;
    first->matchResult = nullptr;
    for (int i : {gone, emptied}) {
        EXPECT_EQ(source->name(i), QString()) << i;
        EXPECT_EQ(source->value(i), -1.0) << i;
    }
    EXPECT_EQ(source->name(bar.value(QStringLiteral("丙工程"))), QStringLiteral("丙工程"));
    // The page is drawn again from what is left.
    widget->histogramView()->reloadData();
    widget->repaint();
    EXPECT_EQ(widget->histogramView()->histogramLayout()->barCount(), 3);
}

} // namespace

} // namespace kmxcompareresultwidget_test

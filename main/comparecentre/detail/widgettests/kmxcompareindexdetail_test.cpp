// The index detail: the bill-item window, the quantity window, the switches between them and the
// quantity histogram.
#include "kmxdetailtestsupport.h"

#include "comparecentre/charts/kmxcharthistogramlayout.h"
#include "comparecentre/charts/kmxcharttitlebar.h"
#include "comparecentre/charts/kmxhistogramitem.h"
#include "comparecentre/detail/kmxcompareindexdetail.h"
#include "comparecentre/detail/kmxindexitem.h"

#include <QPushButton>
#include <QStackedLayout>

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxcompareindexdetail_test {

using namespace detailtest;

namespace {

// Two projects under one model, with the detail already shown at 990 x 461 before a test selects
// an item; the geometry and visibility checks rely on both.
struct IndexDetail : ::testing::Test {
    std::unique_ptr<Jobs> jobs;
    std::unique_ptr<KMXCompareIndexDetail> detail;
    QString savedAppPath;

    void SetUp() override
    {
        initApplication();
        QJsonArray model = tradeModel();
        // Only 建筑工程 gets elements of kind 2, the kind the quantity window lists, so that 安装工程 is
        // left without one. The 8 and 9 set their order in that list.
        model.append(element("建筑工程", "混凝土", "001004", "010501", 8, 2));
        model.append(element("建筑工程", "钢筋", "001005", "010502", 9, 2));
        loadModel(model);
        savedAppPath = g_strAppPath;
        // A folder that does not exist holds no first-use files, so no guide covers the detail.
        g_strAppPath = QStringLiteral("/nonexistent");
        jobs = std::make_unique<Jobs>();
        jobs->add("甲工程", 1000,
                  {record(1, "0101", "土石方工程", 10), record(2, "010501", "混凝土", 0.4, "m3"), record(2, "010502", "钢筋", 30, "kg")});
        // 乙工程 has no record of 钢筋, which the histogram test uses for its second index.
        jobs->add("乙工程", 1000, {record(1, "0101", "土石方工程", 12), record(2, "010501", "混凝土", 0.5, "m3")});
        detail = std::make_unique<KMXCompareIndexDetail>(nullptr, jobs->window());
        detail->resize(990, 461);
        detail->show();
    }
    void TearDown() override
    {
        // Taken down in the reverse of the set-up order: the detail was built on the jobs' window
        // and goes before them, and the model goes last.
        detail.reset();
        jobs.reset();
        KCompareModelManager::freeInstance();
        g_strAppPath = savedAppPath;
    }
};

} // namespace

TEST_F(IndexDetail, AnItemWithoutQuantityIndicesHasNoSwitch)
{
    detail->selectItem("安装工程");
    EXPECT_EQ(detail->stack()->currentIndex(), 0);
    EXPECT_FALSE(detail->fbfxWindow()->switcher()->isVisible());
    EXPECT_EQ(detail->fbfxWindow()->titleBar()->titleLabel()->text(), "安装工程分部指标对比");

    // Selected on the same detail, so the switch hidden for the item before has to come back.
    detail->selectItem("建筑工程");
    EXPECT_TRUE(detail->fbfxWindow()->switcher()->isVisible());
    EXPECT_EQ(detail->fbfxWindow()->titleBar()->titleLabel()->text(), "建筑工程分部指标对比");
    EXPECT_EQ(detail->fbfxWindow()->titleBar()->unitLabel()->text(), "(元/m2)");
    // At x = 790 the switch, 170 wide, ends at 960 and leaves 30 to the right edge.
    EXPECT_EQ(detail->fbfxWindow()->switcher()->geometry().topLeft(), QPoint(990 - 200, 20));
}

TEST_F(IndexDetail, TheSwitchesFlipBetweenTheWindowsAndTheKnobsStay)
{
    detail->selectItem("建筑工程");
    KMXCompareSwitch *price = detail->fbfxWindow()->switcher();
    KMXCompareSwitch *quantity = detail->kvqWindow()->switcher();
    EXPECT_EQ(price->size(), QSize(170, 25));
    // Each window has a switch of its own whose knob rests at one end, 2 here and 29 in the
    // quantity window. A click changes the page and moves neither knob.
    EXPECT_EQ(price->knob()->pos(), QPoint(2, 2));
    price->track()->click();
    EXPECT_EQ(detail->stack()->currentIndex(), 1);
    EXPECT_EQ(quantity->knob()->pos(), QPoint(29, 2));
    quantity->track()->click();
    EXPECT_EQ(detail->stack()->currentIndex(), 0);
    EXPECT_EQ(quantity->knob()->pos(), QPoint(29, 2));
    EXPECT_EQ(price->knob()->pos(), QPoint(2, 2));
}

TEST_F(IndexDetail, ChoosingAnIndexDrawsItsHistogram)
{
    detail->selectItem("建筑工程");
    KMXCompareKVQWindow *window = detail->kvqWindow();
    // The list selects its first index at once: 混凝土 (order 8) before 钢筋 (order 9).
    ASSERT_EQ(window->indexList()->nodes().size(), 2);
    EXPECT_EQ(window->titleBar()->titleLabel()->text(), "混凝土单方含量对比");
    EXPECT_EQ(window->titleBar()->unitLabel()->text(), "(m3)");
    KMXChartHistogramLayout *histogram = window->histogramLayout();
    QMap<QString, QString> bars;
    for (int i = 0; i < histogram->barCount(); ++i)
        bars.insert(histogram->nameItem(i)->name(), histogram->numberItem(i)->number()->text());
    // Values are written at three places, so 0.4 reads 0.400. The map is keyed by project name,
    // which leaves the order of the bars unchecked.
    EXPECT_EQ(bars, (QMap<QString, QString>{{"甲工程", "0.400"}, {"乙工程", "0.500"}}));

    window->indexList()->rightArrow()->click();
    EXPECT_EQ(window->titleBar()->titleLabel()->text(), "钢筋单方含量对比");
    EXPECT_EQ(window->titleBar()->unitLabel()->text(), "(kg)");
    // Still one bar per project, though only 甲工程 has a 钢筋 record. The count is read through the
    // pointer taken before the arrow click, so the layout has to be refilled, not replaced.
    EXPECT_EQ(histogram->barCount(), 2);
}

} // namespace kmxcompareindexdetail_test

// The bar chart: per-series scaling, zero boxes, colours, row names, the trade filter and
// clicks.
#include "kmxcharttestsupport.h"

#include "comparecentre/charts/kmxbarchart.h"
#include "comparecentre/charts/kmxbarchartitem.h"
#include "comparecentre/charts/kmxcharttext.h"
#include "comparecentre/charts/kmxtradecolorfilterdatasource.h"

#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxbarchart_test {

using namespace charttest;

namespace {

const int kW = 800;
const int kH = 200;

Bars *columns(const QVector<QVector<Cell>> &cells, int seriesCount)
{
    auto *bars = new Bars;
    for (int r = 0; r < cells.size(); ++r)
        bars->rows << QStringLiteral("项目%1").arg(r + 1);
    for (int s = 0; s < seriesCount; ++s)
        bars->series << QStringLiteral("专业%1").arg(s + 1);
    bars->cells = cells;
    return bars;
}

struct BarChart : ::testing::Test {
    std::unique_ptr<KMXBarChart> chart;

    void SetUp() override
    {
        initApplication();
        make(false);
    }

    void make(bool clickable)
    {
        chart = std::make_unique<KMXBarChart>(nullptr, clickable);
        chart->resize(kW, kH);
        // Shown, so that a resize lays the chart out at once.
        chart->show();
    }

    void load(KMXBarChartDataSource *source, bool owns = true)
    {
        chart->setDataSource(source, owns);
        chart->rebuild();
        chart->layoutItems();
    }

    QLabel *barLabel(int r, int s) const
    {
        KMXBarChartItem *item = chart->bar(r, s);
        if (auto *index = qobject_cast<IndexItem *>(item))
            return index->bar();
        if (auto *zero = qobject_cast<IndexZeroItem *>(item))
            return zero->box();
        return nullptr;
    }
    int length(int r, int s) const { return barLabel(r, s)->width(); }
};

TEST_F(BarChart, EachSeriesScalesOnItsOwnWithAFortyPixelMinimum)
{
    load(columns({{{100, true}, {1, true}, {200, true}}, {{1, true}, {2, true}, {100, true}}}, 3));
    const int slot = (kW - 110) / 3;
    EXPECT_EQ(length(0, 0), slot - 10);
    EXPECT_EQ(length(1, 0), 40);
    // 1 and 2 draw as 100 and 200 do.
    EXPECT_EQ(length(0, 1), length(1, 2));
    EXPECT_EQ(length(1, 1), length(0, 2));
    EXPECT_EQ(length(0, 1), int(1.0 / 2 * (slot - 10)));
    const int rowHeight = kH / 2;
    EXPECT_EQ(barLabel(1, 2)->geometry(), QRect(110 + 2 * slot, 10 + rowHeight, length(1, 2), rowHeight - 20));
    EXPECT_EQ(chart->rowLine(0)->geometry(), QRect(QPoint(0, rowHeight), QPoint(kW - 1, rowHeight)));
    EXPECT_EQ(chart->columnLine()->geometry(), QRect(QPoint(110, 0), QPoint(110, kH - 1)));
}

TEST_F(BarChart, AZeroIsAHollowBoxWithItsValueOrADash)
{
    load(columns({{{0, true}, {0, false}, {5, true}}}, 3));
    auto *withValue = qobject_cast<IndexZeroItem *>(chart->bar(0, 0));
    auto *without = qobject_cast<IndexZeroItem *>(chart->bar(0, 1));
    ASSERT_TRUE(withValue && without);
    EXPECT_EQ(withValue->box()->objectName(), "m_pZeroLabel");
    EXPECT_EQ(withValue->valueLabel()->objectName(), "m_pZeroValue");
    EXPECT_EQ(withValue->box()->width(), 40);
    EXPECT_EQ(withValue->valueLabel()->text(), "0.00");
    EXPECT_EQ(without->valueLabel()->text(), "");
    EXPECT_EQ(without->valueLabel()->size(), QSize(10, 1));
    EXPECT_EQ(without->valueLabel()->pos(), QPoint(15, (kH - 20 - 1) / 2));
    EXPECT_TRUE(without->box()->styleSheet().startsWith("QLabel#m_pZeroLabel{border:2px solid;border-color:rgb(0,96,146);"));
    EXPECT_EQ(without->valueLabel()->styleSheet(), "QLabel#m_pZeroValue{background-color:rgb(0,96,146)}");
    EXPECT_EQ(withValue->valueLabel()->styleSheet(), "QLabel#m_pZeroValue{color:rgb(0,96,146)}");
    auto *bar = qobject_cast<IndexItem *>(chart->bar(0, 2));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->bar()->objectName(), "m_pBar");
    EXPECT_EQ(bar->valueLabel()->objectName(), "m_pValue");
    EXPECT_EQ(bar->valueLabel()->text(), "5.00");
    EXPECT_TRUE(bar->valueLabel()->toolTip().contains("5.00"));
    EXPECT_TRUE(bar->valueLabel()->toolTip().contains("#000000"));
}

TEST_F(BarChart, StoredColoursAreDrawnBlueFirst)
{
    Bars *source = columns({{{3, true}}}, 1);
    source->colours = {QColor(0x926000)};
    load(source);
    QLabel *bar = barLabel(0, 0);
    EXPECT_EQ(bar->styleSheet(), "background-color: rgb(0,96,146)");
    const QImage image = grabImage(chart.get());
    const QRect r = bar->geometry();
    EXPECT_EQ(pixel(image, r.right() - 3, r.bottom() - 3), QColor(0, 96, 146));
    EXPECT_EQ(pixel(image, r.right() + 3, r.bottom() - 3), QColor(247, 248, 250));
}

TEST_F(BarChart, RowNamesTakeOneOrTwoLinesAndLowRowsOne)
{
    const QString shortName = QStringLiteral("项目");
    const QString longName = QStringLiteral("某某市第一人民医院门诊综合楼工程项目二期扩建");
    Bars *source = columns({{{1, true}}, {{2, true}}}, 1);
    source->rows = QStringList{shortName, longName};
    load(source);
    EXPECT_EQ(chart->rowName(0)->labels().size(), 1);
    EXPECT_EQ(chart->rowName(0)->labels().at(0)->text(), shortName);
    const QList<QLabel *> two = chart->rowName(1)->labels();
    ASSERT_EQ(two.size(), 2);
    EXPECT_TRUE(two.at(1)->text().endsWith("..."));
    EXPECT_EQ(two.at(0)->toolTip(), longName);
    EXPECT_EQ(two.at(0)->size(), QSize(60, 12));
    // Centred in its 99-pixel row box: 16 pixels a line.
    EXPECT_EQ(two.at(0)->pos(), QPoint(25, kH / 2 + (kH / 2 - 1 - 32) / 2));
    const QString firstLine = two.at(0)->text();

    chart->resize(kW, 60); // rows of 30 pixels
    const QList<QLabel *> one = chart->rowName(1)->labels();
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.at(0)->text(), kmxchart::chopChars(firstLine, 3) + "...");
    EXPECT_EQ(one.at(0)->toolTip(), longName);
    EXPECT_TRUE(two.at(1)->isHidden());
}

struct CompareLookFinished : BarChart {};

// A project name of two lines breaks before its brackets, never inside them.
TEST_F(CompareLookFinished, RowNamesBreakOutsideTheirBrackets)
{
    const struct {
        const char *name;
        const char *first;
        const char *second;
    } names[] = {
        {"示例工程（二）", "示例工程", "（二）"},
        {"示例工程(二期)", "示例工程", "(二期)"},
        {"一二三【四】五六", "一二三", "【四】五六"},
    };
    for (const auto &n : names) {
        Bars *source = columns({{{1, true}}}, 1);
        source->rows = QStringList{QString::fromUtf8(n.name)};
        load(source);
        const QList<QLabel *> lines = chart->rowName(0)->labels();
        ASSERT_EQ(lines.size(), 2) << n.name;
        EXPECT_EQ(lines.at(0)->text(), QString::fromUtf8(n.first)) << n.name;
        EXPECT_EQ(lines.at(1)->text(), QString::fromUtf8(n.second)) << n.name;
    }
}

TEST_F(BarChart, ASeriesSwitchedOffLeavesAndTheOthersWiden)
{
    Bars *trades = columns({{{1, true}, {2, true}, {3, true}}}, 3);
    trades->colours = {QColor(0x0000ff), QColor(0x00ff00), QColor(0xff0000)};
    KMXTradeColorFilterDataSource filter(trades);
    load(&filter, false);
    EXPECT_EQ(chart->builtSeries(), 3);
    filter.setShown(1, false);
    chart->rebuild();
    chart->layoutItems();
    EXPECT_EQ(chart->builtSeries(), 2);
    const int slot = (kW - 110) / 2;
    EXPECT_EQ(barLabel(0, 1)->x(), 110 + slot);
    EXPECT_EQ(qobject_cast<IndexItem *>(chart->bar(0, 1))->name(), "专业3");
    // Colours follow the source's series, not the column.
    EXPECT_EQ(barLabel(0, 1)->styleSheet(), "background-color: rgb(0,0,255)");
    filter.reset();
    EXPECT_EQ(filter.seriesCount(), 3);
    delete trades;
}

TEST(TradeColorFilter, UnknownIndexesAreEnteredAsNotShown)
{
    Bars trades;
    trades.series = QStringList{"a", "b"};
    KMXTradeColorFilterDataSource filter(&trades);
    EXPECT_EQ(filter.totalCount(), 2);
    EXPECT_FALSE(filter.isShown(5));
    EXPECT_EQ(filter.totalCount(), 3);
    EXPECT_EQ(filter.seriesCount(), 2);
    // A series the source does not have is never asked for.
    filter.setShown(5, true);
    EXPECT_EQ(filter.seriesCount(), 2);
    EXPECT_EQ(filter.seriesName(2), QString());
    filter.setShown(0, false);
    EXPECT_EQ(filter.seriesName(0), "b");
}

TEST_F(BarChart, OnlyAClickableChartReportsClicks)
{
    load(columns({{{4, true}, {0, true}}}, 2));
    QSignalSpy quiet(chart.get(), &KMXBarChart::itemClicked);
    EXPECT_NE(barLabel(0, 0)->cursor().shape(), Qt::PointingHandCursor);
    QTest::mousePress(barLabel(0, 0), Qt::LeftButton, {}, QPoint(20, 5));
    QTest::mousePress(barLabel(0, 1), Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(quiet.count(), 0);

    make(true);
    load(columns({{{4, true}, {0, true}}}, 2));
    QSignalSpy spy(chart.get(), &KMXBarChart::itemClicked);
    EXPECT_EQ(barLabel(0, 0)->cursor().shape(), Qt::PointingHandCursor);
    QTest::mousePress(barLabel(0, 0), Qt::LeftButton, {}, QPoint(20, 5));
    QTest::mousePress(barLabel(0, 1), Qt::RightButton, {}, QPoint(20, 5));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "专业1");
    EXPECT_EQ(spy.at(1).at(0).toString(), "专业2");
}

// Sources a chart must survive: none yet, no rows, negative series, values that are no numbers.
TEST_F(BarChart, OddSourcesPlaceWhatTheyCan)
{
    chart->layoutItems();
    chart->resize(kW + 10, kH);
    EXPECT_EQ(chart->topLine(), nullptr);

    load(columns({}, 3));
    EXPECT_EQ(chart->builtRows(), 0);
    EXPECT_EQ(chart->topLine()->geometry(), QRect(0, 0, kW + 10, 1));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    load(columns({{{-5, true}, {nan, true}, {-1e300, true}}, {{-1, true}, {1e300, true}, {1e300, true}}}, 3));
    EXPECT_EQ(length(0, 0), 40);
    EXPECT_EQ(length(1, 0), 40);
    auto *dash = qobject_cast<IndexZeroItem *>(chart->bar(0, 1));
    ASSERT_TRUE(dash);
    EXPECT_FALSE(dash->hasValue());
    // A divisor near 0 from huge values of both signs draws no bar outside its column.
    const int slot = (kW + 10 - 110) / 3;
    EXPECT_LE(length(1, 2), slot - 10);
    EXPECT_EQ(length(1, 1), slot - 10);
}

TEST_F(BarChart, AnOwnedSourceGoesWithTheChartAndANullSourceChangesNothing)
{
    int deleted = 0;
    Bars *source = columns({{{1, true}}}, 1);
    source->deleted = &deleted;
    load(source);
    chart->setDataSource(nullptr, true);
    EXPECT_EQ(chart->dataSource(), source);
    chart->setDataSource(source, true);
    EXPECT_EQ(deleted, 0);
    chart.reset();
    EXPECT_EQ(deleted, 1);
}

} // namespace

} // namespace kmxbarchart_test

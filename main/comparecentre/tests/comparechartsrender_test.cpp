// The three chart kits side by side in one test window, as the result pages will show them:
// read back from their items and checked in one grab of the window.
#include "kmxcharttestsupport.h"
#include "ktestsupport.h"

#include "comparecentre/charts/kmxbarchart.h"
#include "comparecentre/charts/kmxbarchartitem.h"
#include "comparecentre/charts/kmxcharthistogramlayout.h"
#include "comparecentre/charts/kmxchartlegend.h"
#include "comparecentre/charts/kmxhistogramitem.h"
#include "comparecentre/charts/kmxhistogramview.h"

#include <QLabel>
#include <QTest>
#include <QWebView>

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace comparechartsrender_test {

using namespace charttest;

namespace {

TEST(CompareChartsRender, HistogramBarChartAndLegendInOneWindow)
{
    initApplication();
    QWidget window;
    window.resize(990, 960);
    window.setStyleSheet(QStringLiteral("QWidget#chartWindow { background: white; }"));
    window.setObjectName(QStringLiteral("chartWindow"));
    window.setAttribute(Qt::WA_StyledBackground);

    auto *histogram = new KMXHistogramView(&window, 80);
    histogram->setGeometry(0, 0, 990, 461);
    histogram->setDataSource(new Histogram({QStringLiteral("一号楼"), QStringLiteral("二号楼"),
                                            QStringLiteral("三号楼")},
                                           {10, 5, -1}),
                             true);
    histogram->reloadData();

    QWidget legendHost(&window);
    legendHost.setGeometry(0, 461, 990, 110);
    KMXChartLegend legend(nullptr, &legendHost);
    QStringList trades;
    for (int i = 0; i < 9; ++i)
        trades << QStringLiteral("专业%1").arg(i + 1);
    legend.setDataSource(new Legend(trades), true);
    legend.reloadData();
    legend.layout();

    auto *chart = new KMXBarChart(&window, true);
    chart->setGeometry(0, 571, 990, 300);
    auto *bars = new Bars;
    bars->rows = QStringList{QStringLiteral("项目一"), QStringLiteral("项目二")};
    bars->series = QStringList{QStringLiteral("土建"), QStringLiteral("安装"), QStringLiteral("装饰")};
    bars->colours = {QColor(0x926000), QColor(0xded165), QColor(0x1493ff)};
    bars->cells = {{{120, true}, {0, true}, {30, true}}, {{60, true}, {80, true}, {0, false}}};
    chart->setDataSource(bars, true);
    chart->rebuild();
    window.show();
    chart->layoutItems();

    // Histogram: read back.
    KMXChartHistogramLayout *layout = histogram->histogramLayout();
    ASSERT_EQ(layout->barCount(), 3);
    const QRect bar0 = layout->numberItem(0)->bar()->geometry();
    const QRect bar1 = layout->numberItem(1)->bar()->geometry();
    const QRect bar2 = layout->numberItem(2)->bar()->geometry();
    EXPECT_EQ(bar0.height(), 185);
    EXPECT_EQ(bar1.height(), 108);
    EXPECT_EQ(bar2.height(), 30);
    for (const QRect &r : {bar0, bar1, bar2})
        EXPECT_EQ(r.y() + r.height(), 280);
    EXPECT_EQ(layout->numberItem(2)->number()->text(), QString::fromUtf8("—"));
    EXPECT_EQ(layout->nameItem(1)->firstLine()->text(), QStringLiteral("二号楼"));

    // Legend: six in the first row, three in the second.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(legend.box(i)->y(), i < 6 ? 70 : 90) << i;

    // Bar chart: read back.
    const int slot = (990 - 110) / 3;
    auto *big = qobject_cast<IndexItem *>(chart->bar(0, 0));
    auto *zeroWithValue = qobject_cast<IndexZeroItem *>(chart->bar(0, 1));
    auto *zeroWithout = qobject_cast<IndexZeroItem *>(chart->bar(1, 2));
    ASSERT_TRUE(big && zeroWithValue && zeroWithout);
    EXPECT_EQ(big->bar()->width(), slot - 10);
    EXPECT_EQ(big->valueLabel()->text(), "120.00");
    EXPECT_EQ(big->bar()->styleSheet(), "background-color: rgb(0,96,146)");
    EXPECT_EQ(zeroWithValue->box()->width(), 40);
    EXPECT_EQ(zeroWithValue->valueLabel()->text(), "0.00");
    EXPECT_EQ(zeroWithout->valueLabel()->size(), QSize(10, 1));

    // The legend boxes paint on the event loop.
    QWebView *box8 = legend.box(8);
    EXPECT_TRUE(ktest::waitFor([&] { return pixel(grabImage(box8), 12, 6) == QColor("#ab4c3d"); }));

    // One grab of the window: colours inside the rectangles and just outside them.
    const QImage image = grabImage(&window);
    EXPECT_EQ(pixel(image, bar0.center().x(), bar0.bottom() - 4), QColor("#006092"));
    EXPECT_EQ(pixel(image, bar1.center().x(), bar1.bottom() - 4), QColor("#65d1de"));
    EXPECT_NE(pixel(image, bar1.center().x(), bar1.top() - 3), QColor("#65d1de"));
    EXPECT_EQ(pixel(image, bar2.center().x(), bar2.bottom() - 4), QColor("#ff9314"));
    EXPECT_NE(pixel(image, bar2.center().x(), bar2.top() - 3), QColor("#ff9314"));

    const QPoint box0 = legend.box(0)->mapTo(&window, QPoint(12, 6));
    EXPECT_EQ(pixel(image, box0.x(), box0.y()), QColor("#006092"));

    const QRect bigRect(big->bar()->mapTo(&window, QPoint(0, 0)), big->bar()->size());
    EXPECT_EQ(pixel(image, bigRect.right() - 3, bigRect.bottom() - 3), QColor(0, 96, 146));
    EXPECT_EQ(pixel(image, bigRect.right() + 3, bigRect.bottom() - 3), QColor(247, 248, 250));
    // The hollow box: its border in the colour, white inside.
    const QRect zero(zeroWithValue->box()->mapTo(&window, QPoint(0, 0)), zeroWithValue->box()->size());
    EXPECT_EQ(pixel(image, zero.left() + 1, zero.center().y()), QColor(0x65, 0xd1, 0xde));
    EXPECT_EQ(pixel(image, zero.right() - 4, zero.top() + 4), QColor(255, 255, 255));

    if (qEnvironmentVariableIsSet("KMX_CHART_SHOTS"))
        image.save(qEnvironmentVariable("KMX_CHART_SHOTS") + "/compare-charts.png");
}

} // namespace

} // namespace comparechartsrender_test

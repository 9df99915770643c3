// The histogram view: bar heights against 1.1 times the largest value, slots and name boxes,
// name splitting, the title strip, and the view's hold on its data source.
#include "kmxcharttestsupport.h"

#include "comparecentre/charts/kmxchartgridlines.h"
#include "comparecentre/charts/kmxcharthistogramlayout.h"
#include "comparecentre/charts/kmxcharttext.h"
#include "comparecentre/charts/kmxcharttitlebar.h"
#include "comparecentre/charts/kmxhistogramitem.h"
#include "comparecentre/charts/kmxhistogramview.h"

#include <QFontMetrics>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxhistogramview_test {

using namespace charttest;

namespace {

const int kTop = 80;

struct HistogramView : ::testing::Test {
    std::unique_ptr<KMXHistogramView> view;

    void SetUp() override
    {
        initApplication();
        view = std::make_unique<KMXHistogramView>(nullptr, kTop);
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        view->resize(600, 400);
    }

    // The source is the view's from here on.
    Histogram *show(QVector<double> values, QStringList names = {})
    {
        while (names.size() < values.size())
            names << QStringLiteral("P%1").arg(names.size());
        auto *source = new Histogram(names, values);
        view->setDataSource(source, true);
        view->reloadData();
        return source;
    }

    KMXChartHistogramLayout *layout() const { return view->histogramLayout(); }
    QRect bar(int i) const { return layout()->numberItem(i)->bar()->geometry(); }
    QString number(int i) const { return layout()->numberItem(i)->number()->text(); }
};

TEST_F(HistogramView, BarsRiseAgainstOnePointOneTimesTheLargestValue)
{
    show({10, 5});
    EXPECT_DOUBLE_EQ(layout()->maximum(), 11.0);
    EXPECT_EQ(bar(0).height(), 155 + 30);
    EXPECT_EQ(bar(1).height(), 78 + 30);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(bar(i).y() + bar(i).height(), kTop + 200) << i;
    EXPECT_EQ(number(0), "10.000");
    EXPECT_EQ(layout()->numberItem(1)->bar()->styleSheet().left(19), "background:#65d1de;");
    // The number sits 4 pixels into the top of its bar.
    EXPECT_EQ(layout()->numberItem(0)->number()->geometry(), QRect(bar(0).x(), bar(0).y() + 4, bar(0).width(), 20));
}

// Values that give no upward bar all end on the bare 30-pixel foot.
TEST_F(HistogramView, BareFootCases)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *what;
        QVector<double> values;
        int bar;
        const char *text;
    } cases[] = {
        {"no value", {10, -1}, 1, "—"},
        {"all zero", {0, 0}, 0, "0.000"},
        {"negative", {10, -5}, 1, "-5.000"},
        {"only negative", {-3, -5}, 0, "-3.000"},
        {"not a number", {nan, 4}, 0, "—"},
        {"infinite", {4, inf}, 1, "—"},
    };
    for (const Case &c : cases) {
        show(c.values);
        EXPECT_EQ(bar(c.bar).height(), 30) << c.what;
        EXPECT_EQ(bar(c.bar).y(), kTop + 170) << c.what;
        EXPECT_EQ(number(c.bar), QString::fromUtf8(c.text)) << c.what;
    }
}

TEST_F(HistogramView, HugeValuesStayInsideTheChart)
{
    show({1e300, 5e299, std::numeric_limits<double>::max()});
    EXPECT_EQ(bar(2).height(), 155 + 30);
    EXPECT_EQ(bar(0).height(), int(std::ceil(170 * (1e300 / std::numeric_limits<double>::max()) / 1.1)) + 30);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bar(i).y() + bar(i).height(), kTop + 200);
}

TEST_F(HistogramView, BarsAndNameBoxesShareTheirSlotFraction)
{
    struct Case {
        int bars;
        double fraction;
    } cases[] = {{1, 0.8}, {2, 0.6}, {3, 0.8}};
    for (const Case &c : cases) {
        show(QVector<double>(c.bars, 1.0));
        const int slot = (600 - 110) / c.bars;
        for (int i = 0; i < c.bars; ++i) {
            const int x = int(std::ceil(55 + i * slot + slot * (1 - c.fraction) * 0.5));
            const int w = int(std::ceil(c.fraction * slot));
            EXPECT_EQ(bar(i).x(), x) << c.bars << " bars, bar " << i;
            EXPECT_EQ(bar(i).width(), w) << c.bars << " bars, bar " << i;
            const QRect name = layout()->nameItem(i)->firstLine()->geometry();
            EXPECT_EQ(name, QRect(x, kTop + 210, w, 16)) << c.bars << " bars, bar " << i;
        }
    }
}

TEST_F(HistogramView, ResizeRecentresTitleAndSlotsButKeepsHeights)
{
    show({10, 5, 7});
    const QFontMetrics title(kmxchart::uiFont(18));
    const QFontMetrics unit(kmxchart::uiFont(14));
    const int tw = title.horizontalAdvance(QStringLiteral("工程总单方对比"));
    const int uw = unit.horizontalAdvance(QStringLiteral("（元/m2）"));
    EXPECT_EQ(view->titleBar()->titleLabel()->geometry(), QRect((600 - tw - uw) / 2, 1, tw, kTop - 2));
    EXPECT_EQ(view->titleBar()->unitLabel()->geometry().x(), (600 - tw - uw) / 2 + tw);
    const QRect before = bar(1);

    view->resize(900, 400);
    // A hidden widget gets its resize event when it is shown.
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(view->titleBar()->titleLabel()->x(), (900 - tw - uw) / 2);
    EXPECT_EQ(bar(1).height(), before.height());
    EXPECT_EQ(bar(1).width(), int(std::ceil(0.8 * ((900 - 110) / 3))));
    EXPECT_NE(bar(1).x(), before.x());
    const QLabel *line = view->gridLines()->lines().at(4);
    EXPECT_EQ(line->geometry(), QRect(QPoint(20, kTop + 200), QPoint(900 - 21, kTop + 200)));
}

TEST_F(HistogramView, EmptyUnitLeavesTheTitleCentredAlone)
{
    auto *source = new Histogram({QStringLiteral("A")}, {1});
    source->unitText.clear();
    view->setDataSource(source, true);
    view->reloadData();
    const int tw = QFontMetrics(kmxchart::uiFont(18)).horizontalAdvance(source->titleText);
    EXPECT_EQ(view->titleBar()->titleLabel()->x(), (600 - tw) / 2);
    EXPECT_EQ(view->titleBar()->unitLabel()->width(), 0);
}

TEST_F(HistogramView, PaintsBarColoursInsideTheirRectangles)
{
    show({10, 5});
    view->show();
    const QImage image = grabImage(view.get());
    const QRect b0 = bar(0);
    const QRect b1 = bar(1);
    EXPECT_EQ(pixel(image, b0.center().x(), b0.bottom() - 5), QColor("#006092"));
    EXPECT_EQ(pixel(image, b1.center().x(), b1.bottom() - 5), QColor("#65d1de"));
    EXPECT_NE(pixel(image, b1.center().x(), b1.top() - 3), QColor("#65d1de"));
    EXPECT_NE(pixel(image, b0.left() - 3, b0.bottom() - 5), QColor("#006092"));
}

// The layout builds what the source said at the rebuild; a count changed since is not read.
TEST_F(HistogramView, ACountChangedWithoutRebuildLaysOutTheBuiltItems)
{
    Histogram *source = show({3, 2, 1});
    source->countOverride = 7;
    view->resize(700, 400);
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(layout()->barCount(), 3);
    EXPECT_EQ(bar(2).width(), int(std::ceil(0.8 * ((700 - 110) / 3))));
    source->countOverride = 0;
    layout()->relayout();
    EXPECT_EQ(bar(0).height(), 155 + 30);
}

TEST_F(HistogramView, AnOwnedSourceIsDeletedWhenReplacedAndWithTheView)
{
    int deletedA = 0;
    int deletedB = 0;
    auto *a = new Histogram({"A"}, {1});
    a->deleted = &deletedA;
    view->setDataSource(a, true);
    view->setDataSource(a, true);
    view->reloadData();
    EXPECT_EQ(deletedA, 0);
    EXPECT_EQ(view->dataSource(), a);

    auto *b = new Histogram({"B"}, {2});
    b->deleted = &deletedB;
    view->setDataSource(b, true);
    EXPECT_EQ(deletedA, 1);
    view.reset();
    EXPECT_EQ(deletedB, 1);
}

TEST_F(HistogramView, ASourceHandedOverWithoutOwnershipStaysTheCallers)
{
    int deleted = 0;
    Histogram kept({"A"}, {1});
    kept.deleted = &deleted;
    view->setDataSource(&kept, false);
    view->reloadData();
    view->setDataSource(new Histogram({"B"}, {2}), true);
    view.reset();
    EXPECT_EQ(deleted, 0);
    kept.deleted = nullptr;
}

TEST_F(HistogramView, NoSourceAndNoBarsDrawOnlyTheFrame)
{
    view->reloadData();
    EXPECT_EQ(layout()->barCount(), 0);
    show({});
    EXPECT_EQ(layout()->barCount(), 0);
    EXPECT_EQ(view->titleBar()->titleLabel()->text(), "工程总单方对比");
}

struct HistogramNameItem : ::testing::Test {
    std::unique_ptr<QWidget> host;
    void SetUp() override
    {
        initApplication();
        host = std::make_unique<QWidget>();
    }
};

TEST_F(HistogramNameItem, ANameThatFitsExactlyIsSplitBeforeItsLastCharacter)
{
    const QString name = QStringLiteral("综合单价分析表");
    KMXHistogramNameItem item(host.get(), name);
    const int exact = QFontMetrics(item.firstLine()->font()).horizontalAdvance(name);
    item.setGeometry(10, 20, exact + 1, 32);
    EXPECT_EQ(item.firstLine()->text(), name);
    EXPECT_TRUE(item.secondLine()->isHidden());

    item.setGeometry(10, 20, exact, 32);
    EXPECT_EQ(item.firstLine()->text(), name.left(name.size() - 1));
    EXPECT_EQ(item.secondLine()->text(), name.right(1));
    EXPECT_EQ(item.secondLine()->geometry(), QRect(10, 36, exact, 16));
    EXPECT_FALSE(item.secondLine()->isHidden());
    EXPECT_EQ(item.firstLine()->toolTip(), name);
}

TEST_F(HistogramNameItem, ALongNameIsSplitAfterTheLongestFittingPrefixAndCut)
{
    const QString name = QString(500, QChar(0x5efa)); // 500 × 建
    KMXHistogramNameItem item(host.get(), name);
    const QFontMetrics metrics(item.firstLine()->font());
    const int width = 80;
    item.setGeometry(0, 0, width, 32);
    const QString first = item.firstLine()->text();
    EXPECT_LE(metrics.horizontalAdvance(first), width);
    EXPECT_GT(metrics.horizontalAdvance(first + name.at(0)), width);
    const QString second = item.secondLine()->text();
    EXPECT_TRUE(second.endsWith("..."));
    EXPECT_LT(second.size(), 20);
}

TEST_F(HistogramNameItem, SplitsNeverBreakASurrogatePair)
{
    QString name;
    for (int i = 0; i < 40; ++i)
        name += QString::fromUcs4(U"\U00020000", 1); // one character, two UTF-16 units
    KMXHistogramNameItem item(host.get(), name);
    for (int width : {1, 17, 33, 61, 97}) {
        item.setGeometry(0, 0, width, 32);
        EXPECT_TRUE(wholeSurrogates(item.firstLine()->text())) << width;
        EXPECT_TRUE(wholeSurrogates(item.secondLine()->text())) << width;
    }
}

TEST(ChartText, CharactersAreGraphemes)
{
    const QString pair = QString::fromUcs4(U"\U0001F600", 1);
    const QString text = QStringLiteral("a") + pair + QStringLiteral("e\u0301b");
    EXPECT_EQ(kmxchart::charCount(text), 4);
    EXPECT_EQ(kmxchart::leftChars(text, 2), QStringLiteral("a") + pair);
    EXPECT_EQ(kmxchart::rightChars(text, 2), QStringLiteral("e\u0301b"));
    EXPECT_EQ(kmxchart::chopChars(text, 3), QStringLiteral("a"));
    EXPECT_EQ(kmxchart::chopChars(QStringLiteral("ab"), 3), QString());
}

} // namespace

} // namespace kmxhistogramview_test

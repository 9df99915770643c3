// The chart legend: rows, names, centring, the colour-box page and switching entries.
#include "kmxcharttestsupport.h"
#include "ktestsupport.h"

#include "comparecentre/charts/kmxchartlegend.h"
#include "comparecentre/charts/kmxchartlegenddelegate.h"
#include "comparecentre/charts/kmxcharttext.h"

#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxchartlegend_test {

using namespace charttest;

namespace {

// Plays the legend's delegate and appends the index of each click it is told of, so a test can
// check which entries were reported, how often and in what order.
struct Clicks : KMXChartLegendDelegate {
    QList<int> indexes;
    void legendEntryClicked(int index) override { indexes << index; }
};

// The names run from three characters (index 0 to 9) to four (from 10), short enough that the
// legend shows them uncut.
QStringList names(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("专业%1").arg(i);
    return list;
}

struct ChartLegend : ::testing::Test {
    // Declared before the legend so that it is destroyed after it: members go in reverse order,
    // and the legend is built on this widget.
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<KMXChartLegend> legend;
    Clicks clicks;

    void SetUp() override
    {
        initApplication();
        owner = std::make_unique<QWidget>();
        // The width of 990 is the number the centring test calculates with.
        owner->resize(990, 461);
        legend = std::make_unique<KMXChartLegend>(nullptr, owner.get());
        legend->setDelegate(&clicks);
    }

    // Passing true gives the source to the legend, so the returned pointer is only borrowed and
    // ends with the legend. The entries are rebuilt first and placed second, because layout works
    // on the entries that were built.
    Legend *load(const QStringList &texts)
    {
        auto *source = new Legend(texts);
        legend->setDataSource(source, true);
        legend->reloadData();
        legend->layout();
        return source;
    }

    // Measures the text the label really shows, after any cut, in the 12 font. Expected positions
    // therefore follow the fonts of the machine instead of fixed pixel counts.
    int labelWidth(int i) const
    {
        return QFontMetrics(kmxchart::uiFont(12)).horizontalAdvance(legend->label(i)->text());
    }

    // The box pages load on the event loop; a box is ready when its centre shows the colour.
    bool boxShows(int i, const QColor &colour)
    {
        owner->show();
        QWebView *box = legend->box(i);
        // Each poll grabs the box afresh, so a page painted later is still noticed. The point 12,
        // 6 is the middle of a 25 by 12 box.
        return ktest::waitFor([&] { return pixel(grabImage(box), 12, 6) == colour; });
    }

    // Sends a press without a release, so the tests that use it need the legend to react to the
    // press itself.
    void press(QWidget *target) { QTest::mousePress(target, Qt::LeftButton, {}, QPoint(3, 3)); }
};

TEST_F(ChartLegend, NineOrMoreEntriesTakeASecondRowAfterSix)
{
    struct Case {
        int entries;
        // Eight entries stay in one row and nine break after the sixth. With twenty, entries 6 to
        // 19 all share the second row; there is no third.
        int firstRow;
    } cases[] = {{8, 8}, {9, 6}, {20, 6}};
    for (const Case &c : cases) {
        load(names(c.entries));
        ASSERT_EQ(legend->entryCount(), c.entries);
        for (int i = 0; i < c.entries; ++i) {
            const int y = i < c.firstRow ? 70 : 90;
            // The x is taken from the box itself, so this checks only the row and the size; the
            // centring has its own test.
            EXPECT_EQ(legend->box(i)->geometry(), QRect(legend->box(i)->x(), y, 25, 12)) << c.entries << "/" << i;
            EXPECT_EQ(legend->label(i)->geometry(), QRect(legend->box(i)->x() + 30, y, labelWidth(i), 12));
        }
    }
}

TEST_F(ChartLegend, NamesLongerThanSixCharactersAreCutToFive)
{
    // This character lies outside the basic plane, so QString stores it as two units. Seven of
    // them are 14 units, and the cut must keep five whole characters, which is 10 units, not five
    // units.
    const QString pair = QString::fromUcs4(U"\U00020000", 1);
    const QString six = QStringLiteral("土建装饰安装");
    const QString seven = QStringLiteral("土建装饰安装工");
    const QString sevenPairs = pair.repeated(7);
    load({six, seven, sevenPairs});
    EXPECT_EQ(legend->label(0)->text(), six);
    EXPECT_EQ(legend->label(1)->text(), QStringLiteral("土建装饰安..."));
    EXPECT_EQ(legend->label(2)->text(), pair.repeated(5) + "...");
    // The tool tip keeps the full name, the only place where the cut part can still be read.
    EXPECT_EQ(legend->label(1)->toolTip(), seven);
    EXPECT_EQ(legend->label(2)->toolTip(), sevenPairs);
}

TEST_F(ChartLegend, EntriesAreCentredOnTheOwner)
{
    load({QStringLiteral("钢筋")});
    const int w = labelWidth(0);
    // An entry alone takes its text plus 30: a box of 25 and a gap of 5. A text 24 wide gives (990
    // - 54) / 2 = 468 for the box and 498 for the label.
    EXPECT_EQ(legend->box(0)->x(), (990 - (w + 30)) / 2);
    EXPECT_EQ(legend->label(0)->x(), legend->box(0)->x() + 30);

    load({QStringLiteral("钢筋"), QStringLiteral("混凝土")});
    const int w0 = labelWidth(0);
    const int w1 = labelWidth(1);
    // With two entries each one counts 40 beside its text, the last included. Widths of 24 and 36
    // give (990 - 64 - 76) / 2 = 425, and the second box starts at 425 + 64 = 489.
    EXPECT_EQ(legend->box(0)->x(), (990 - (w0 + 40) - (w1 + 40)) / 2);
    EXPECT_EQ(legend->box(1)->x(), legend->box(0)->x() + w0 + 40);
}

TEST_F(ChartLegend, BoxPageIsTheOneLineXhtmlPageInTheEntryColour)
{
    const QString page = KMXChartLegend::boxPage(QColor("#ff9314"));
    const QString in = QStringLiteral("\t\t\t\t\t\t\t\t\t\t ");
    EXPECT_TRUE(page.startsWith(in + "<html xmlns=\"http://www.w3.org/1999/xhtml\">"));
    EXPECT_TRUE(page.contains(in + "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"));
    EXPECT_TRUE(page.contains(in + "<title>001</title>"));
    EXPECT_TRUE(page.contains(in + "<div class=\"name\"></div>"));
    // With the border of 2 on each side this makes 21 + 4 = 25 by 8 + 4 = 12, exactly the size of
    // the box widget.
    EXPECT_TRUE(page.contains(".name {width:21px; height:8px; background:#ff9314; border: 2px solid #ff9314;"));
    EXPECT_FALSE(page.contains("#000000"));
    EXPECT_FALSE(page.contains('\n'));
}

TEST_F(ChartLegend, EntryTwelveIsDrawnInTheThirdPaletteColour)
{
    // Thirteen entries are needed for index 12 to exist. The palette repeats after ten colours, so
    // 12 % 10 = 2 picks the third.
    load(names(13));
    EXPECT_EQ(legend->currentColour(12), QColor("#ff9314"));
    EXPECT_TRUE(legend->box(12)->page()->mainFrame()->toHtml().contains("#ff9314"));
    EXPECT_TRUE(boxShows(12, QColor("#ff9314")));
    const QImage image = grabImage(legend->box(12));
    EXPECT_EQ(image.size(), QSize(25, 12));
    // The rounded border is in the colour too; outside the box is the owner.
    EXPECT_EQ(pixel(image, 1, 6), QColor("#ff9314"));
}

TEST_F(ChartLegend, TwoClicksRestoreTheColourAndTheLabelNeverChanges)
{
    load(names(3));
    // Taken before the first press, so that the later comparison would show any change the
    // switching makes to the label.
    const QPalette palette = legend->label(1)->palette();
    const QString style = legend->label(1)->styleSheet();
    press(legend->box(1));
    EXPECT_EQ(legend->currentColour(1), KMXChartLegend::offColour());
    EXPECT_TRUE(legend->box(1)->page()->mainFrame()->toHtml().contains("#cdcdcd"));
    EXPECT_TRUE(boxShows(1, KMXChartLegend::offColour()));
    // The second press goes to the label, not the box: both parts switch the same entry and report
    // the same index.
    press(legend->label(1));
    EXPECT_EQ(legend->currentColour(1), QColor("#65d1de"));
    EXPECT_EQ(clicks.indexes, (QList<int>{1, 1}));
    EXPECT_EQ(legend->label(1)->palette(), palette);
    EXPECT_EQ(legend->label(1)->styleSheet(), style);
    EXPECT_EQ(legend->label(1)->palette().color(QPalette::WindowText), QColor("#333333"));
}

TEST_F(ChartLegend, AReloadShowsEveryPaletteColourAgain)
{
    load(names(12));
    for (int i : {0, 4, 11})
        press(legend->box(i));
    EXPECT_EQ(legend->currentColour(4), KMXChartLegend::offColour());
    legend->reloadData();
    legend->layout();
    QVector<QColor> palette;
    fillChartPalette(palette);
    // Entries 10 and 11 start the palette again with colours 0 and 1, hence the remainder.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(legend->currentColour(i), palette.at(i % 10)) << i;
    // A press after the reload switches off again, so the reload left the entry switched on and
    // still clickable.
    press(legend->label(7));
    EXPECT_EQ(legend->currentColour(7), KMXChartLegend::offColour());
}

TEST_F(ChartLegend, ClicksWithoutDelegateOrEntriesChangeNothing)
{
    Legend *source = load(names(2));
    // Without a delegate the press does not even switch the colour, so the entry keeps its first
    // palette colour.
    legend->setDelegate(nullptr);
    press(legend->box(0));
    EXPECT_EQ(legend->currentColour(0), QColor("#006092"));

    legend->setDelegate(&clicks);
    // The source now reports no entries while two are still built, as after a change of data
    // without a reload. The press must then be neither reported nor acted on.
    source->countOverride = 0;
    press(legend->box(0));
    EXPECT_TRUE(clicks.indexes.isEmpty());
    // Only the entries built are placed.
    legend->layout();
    EXPECT_EQ(legend->box(1)->y(), 70);
}

TEST_F(ChartLegend, AnOwnedSourceGoesWithTheLegendNotWhenSetAgain)
{
    int deleted = 0;
    Legend *source = load(names(2));
    // The counter lives outside the source, so it can still be read once the source is deleted.
    source->deleted = &deleted;
    // Setting the same pointer again must not free it as if it were the old source, or the reload
    // would read a deleted object.
    legend->setDataSource(source, true);
    legend->reloadData();
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(legend->entryCount(), 2);
    legend.reset();
    EXPECT_EQ(deleted, 1);
}

} // namespace

} // namespace kmxchartlegend_test

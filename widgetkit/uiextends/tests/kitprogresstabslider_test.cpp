// The progress bar's corner pixels, the tab widget's direction properties and font out of its
// sheet, and the slider's fixed click steps (the sheet scanners' table is with the styles' tests).
#include "uiextendstestsupport.h"
#include "ktestsupport.h"
#include "uiextends/korvanprogresstabslider.h"

#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace kitprogresstabslider_test {

// Checks three widgets by what can be read back from them: painted pixels, sheet text, fonts,
// dynamic properties and slider values. Tests that need given look values build a scratch theme
// first and then the widget, because the widget has read them by the time its constructor returns.
// The table-driven tests make a new widget for each case, or reuse one bar and change its value.
// The last test puts the widgets into one window and checks the look they get without a scratch
// theme.
int cornerPixels(const QImage &image, const QColor &colour, bool end, int m)
{
    const int w = image.width(), h = image.height();
    // Seven points follow the upper corner and seven the lower one, so a full count is 14. The
    // upper points hang from the margin: with m = 6 and a height of 30 the list runs from (5, 7)
    // to (5, 28).
    const QList<QPoint> start = {{5, m + 1}, {4, m + 1}, {3, m + 1}, {2, m + 2}, {1, m + 3}, {1, m + 4}, {1, m + 5},
                                 {1, h - 6}, {1, h - 5}, {1, h - 4}, {2, h - 3}, {3, h - 2}, {4, h - 2}, {5, h - 2}};
    int count = 0;
    for (const QPoint &p : start) {
        // The right end uses the same points mirrored: at a width of 200, x = 5 becomes 200 - 1 -
        // 5 = 194.
        const QPoint at = end ? QPoint(w - 1 - p.x(), p.y()) : p;
        count += image.pixelColor(at) == colour;
    }
    return count;
}

TEST(KitProgressTabSlider, ProgressBarPaintsCornersOnlyPastTheMinimum)
{
    uiextendstestsupport::ScratchTheme theme(
        {{QStringLiteral("KorvanProgressBar"),
          QStringLiteral("QProgressBar { margin-top: 6px; } QProgressBar::chunk { background: rgb(10, 20, 30); }")}});
    KorvanProgressBar bar;
    EXPECT_EQ(bar.topMargin(), 6);
    EXPECT_EQ(bar.chunkColour(), QStringLiteral("#0a141e"));
    // The standard look from here on, so only the corner pixels carry the chunk colour.
    bar.setStyleSheet(QString());
    bar.setTextVisible(false);
    bar.resize(200, 30);
    const QColor chunk(10, 20, 30);
    // At 0 neither end is painted, at 50 the left corners alone, at 100 both ends. The counts are
    // 14 or nothing, so a half-painted corner fails.
    struct { int value; int start; int end; } cases[] = {{0, 0, 0}, {50, 14, 0}, {100, 14, 14}};
    for (const auto &c : cases) {
        bar.setValue(c.value);
        const QImage image = bar.grab().toImage();
        // The margin passed is still the 6 from the theme's sheet: clearing the widget's own sheet
        // does not reset it.
        EXPECT_EQ(cornerPixels(image, chunk, false, 6), c.start) << c.value;
        EXPECT_EQ(cornerPixels(image, chunk, true, 6), c.end) << c.value;
    }
}

TEST(KitProgressTabSlider, ProgressBarKeepsValuesASheetLacks)
{
    // The rule is there but empty, so the bar keeps its own values: a black chunk and a margin of
    // 20.
    uiextendstestsupport::ScratchTheme theme({{QStringLiteral("KorvanProgressBar"), QStringLiteral("QProgressBar { }")}});
    KorvanProgressBar bar;
    EXPECT_EQ(bar.chunkColour(), QStringLiteral("#000000"));
    EXPECT_EQ(bar.topMargin(), 20);
}

TEST(KitProgressTabSlider, TabWidgetRaisesDirectionsAndNeverClearsThem)
{
    uiextendstestsupport::app();
    KorvanTabWidget tabs;
    EXPECT_EQ(tabs.property("north"), QVariant(true));
    // Two moves in a row show what is left behind: south stays true after the move to West, while
    // north has dropped to false.
    tabs.setTabPosition(QTabWidget::South);
    tabs.setTabPosition(QTabWidget::West);
    EXPECT_EQ(tabs.tabPosition(), QTabWidget::West);
    EXPECT_EQ(tabs.property("south"), QVariant(true));
    EXPECT_EQ(tabs.property("west"), QVariant(true));
    EXPECT_EQ(tabs.property("north"), QVariant(false));
    // A dynamic property that was never set reads as an invalid QVariant, which is not the same as
    // false.
    EXPECT_FALSE(tabs.property("east").isValid());
    tabs.setTabPosition(QTabWidget::North);
    EXPECT_EQ(tabs.property("north"), QVariant(true));
    EXPECT_EQ(tabs.property("west"), QVariant(true));
}

TEST(KitProgressTabSlider, TabWidgetTakesTheFontOutOfItsSheet)
{
    // The blanks in the expected text matter. The size goes with its semicolon, the family without
    // it, which leaves the lone one in the first case, and the family keeps its leading space. A
    // size of 0px is cut out too but not applied. A null family or -1 pixels means the font of a
    // plain widget.
    struct { const char *sheet; const char *left; const char *family; int pixels; } cases[] = {
        {"QTabBar::tab { font-size: 14px; font-family: SimSun; color: #112233; }",
         "QTabBar::tab {  ; color: #112233; }", " SimSun", 14},
        {"QTabBar::tab { font-size: 0px; color: #112233; }", "QTabBar::tab {  color: #112233; }", nullptr, -1},
        {"QTabBar::tab { color: #112233; }", "QTabBar::tab { color: #112233; }", nullptr, -1},
    };
    for (const auto &c : cases) {
        uiextendstestsupport::ScratchTheme theme({{QStringLiteral("KorvanTabWidget"), QString::fromLatin1(c.sheet)}});
        KorvanTabWidget tabs;
        const QFont before = QWidget().font();
        EXPECT_EQ(tabs.styleSheet(), QLatin1String(c.left)) << c.sheet;
        EXPECT_EQ(tabs.font().family(), c.family ? QLatin1String(c.family) : before.family()) << c.sheet;
        EXPECT_EQ(tabs.font().pixelSize(), c.pixels < 0 ? before.pixelSize() : c.pixels) << c.sheet;
        // A theme change applies the whole sheet and keeps the font.
        const QFont font = tabs.font();
        tabs.onThemeChanged();
        EXPECT_EQ(tabs.styleSheet(), QLatin1String(c.sheet));
        EXPECT_EQ(tabs.font(), font);
    }
}

TEST(KitProgressTabSlider, SliderMovesByFixedStepsOnAClick)
{
    uiextendstestsupport::app();
    // Each slider is 200 long, 30 across and starts at 10. A click past the handle adds 8 and one
    // before it takes off 7, giving 18 and 3. Clicks too near the long edges, such as y = 2 or y =
    // 26, leave the value at 10.
    struct { Qt::Orientation orientation; QPoint at; int value; } cases[] = {
        {Qt::Horizontal, {100, 10}, 18},
        {Qt::Horizontal, {5, 10}, 3},
        {Qt::Horizontal, {100, 2}, 10},
        {Qt::Horizontal, {100, 26}, 10},
        // Vertical: the value grows upwards, the length runs from the top.
        {Qt::Vertical, {10, 20}, 18},
        {Qt::Vertical, {10, 195}, 3},
        {Qt::Vertical, {2, 20}, 10},
    };
    for (const auto &c : cases) {
        KorvanSlider slider(c.orientation);
        EXPECT_EQ(slider.minimum(), 0);
        EXPECT_EQ(slider.maximum(), 100);
        if (c.orientation == Qt::Horizontal) {
            EXPECT_EQ(slider.minimumHeight(), 30);
            slider.resize(200, 30);
        } else {
            EXPECT_EQ(slider.minimumWidth(), 30);
            slider.resize(30, 200);
        }
        slider.setValue(10);
        // A press without a release is enough to move the slider.
        uiextendstestsupport::sendMouse(&slider, QEvent::MouseButtonPress, c.at, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(slider.value(), c.value) << c.at.x() << "," << c.at.y();
        // The page step changes with the move: 200 / 14 is 14 in whole numbers. A click that moves
        // nothing leaves it at 10.
        EXPECT_EQ(slider.pageStep(), c.value == 10 ? 10 : 200 / 14);
    }
    KorvanSlider flat;
    flat.resize(200, 30);
    // With minimum and maximum equal there is no span to divide by or move in; the range pulls the
    // value to 5 and the click must leave it there.
    flat.setRange(5, 5);
    uiextendstestsupport::sendMouse(&flat, QEvent::MouseButtonPress, {100, 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(flat.value(), 5);
}

TEST(KitProgressTabSlider, DemoShowsTheWidgetsInBlue)
{
    uiextendstestsupport::app();
    QWidget window;
    auto *grid = new QGridLayout(&window);
    // Created without a parent; adding them to the grid makes them children of the window, which
    // deletes them.
    auto *bar = new KorvanProgressBar;
    bar->setValue(100);
    auto *half = new KorvanProgressBar;
    half->setValue(45);
    auto *tabs = new KorvanTabWidget;
    tabs->addTab(new QLabel(QStringLiteral("Quantities of the first storey")), QStringLiteral("Quantities"));
    tabs->addTab(new QLabel(QStringLiteral("Rates")), QStringLiteral("Rates"));
    auto *slider = new KorvanSlider;
    slider->setValue(40);
    grid->addWidget(bar, 0, 0);
    grid->addWidget(half, 1, 0);
    grid->addWidget(slider, 2, 0);
    grid->addWidget(tabs, 3, 0);
    window.resize(360, 260);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ktest::kEventWaitMs));
    EXPECT_EQ(bar->chunkColour(), QStringLiteral("#8fb0ea"));
    EXPECT_EQ(bar->topMargin(), 4);
    EXPECT_EQ(tabs->font().pixelSize(), 13);
    const QImage image = window.grab().toImage();
    EXPECT_FALSE(image.isNull());
    // The picture is written just when the variable names a folder; otherwise the run leaves no
    // file.
    const QString dir = qEnvironmentVariable("KMX_SHOT_DIR");
    if (!dir.isEmpty())
        EXPECT_TRUE(image.save(QDir(dir).filePath(QStringLiteral("kit-progress-tab-slider.png"))));
}

} // namespace kitprogresstabslider_test

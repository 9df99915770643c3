// The titled separator: values from its look-values file, the line's height and the title's width.
#include "uiextendstestsupport.h"
#include "ktestsupport.h"
#include "uiextends/korvanseparateline.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace kitseparateline_test {

// Checks the separator through its two labels, the title and the drawn line beside it, after the
// window has been exposed and laid out. The first test runs through look-values files from absent
// to complete and reads back font, height, colour and width. The second changes the text and then
// the theme, to show which of the two resizes the title.
TEST(KitSeparateLine, IniValuesOrTheBuiltInOnes)
{
    uiextendstestsupport::app();
    // A null file means no scratch theme, so the values come from the theme already in use, and
    // its family is not checked. A missing key falls back to the built-in value, as the bare group
    // shows with 12 points. A colour that is present but unreadable does not: it comes out as an
    // invalid QColor.
    struct { const char *ini; int points; const char *family; int line; QColor colour; } cases[] = {
        {nullptr, 14, nullptr, 1, QColor(0x43, 0x43, 0x43)},
        {"[KorvanSeparateLine]\n", 12, "Microsoft YaHei", 1, QColor(0x43, 0x43, 0x43)},
        {"[KorvanSeparateLine]\nlineWidth=3\nfontSize=9\nfontFamily=DejaVu Sans\ncolorText=#1f4e9c\n", 9, "DejaVu Sans",
         3, QColor(0x1f, 0x4e, 0x9c)},
        {"[KorvanSeparateLine]\ncolorText=not a colour\n", 12, "Microsoft YaHei", 1, QColor()},
    };
    for (const auto &c : cases) {
        // Held by pointer so that the first case can go without one. Being declared before the
        // separator, it also outlives it in each round.
        std::unique_ptr<uiextendstestsupport::ScratchTheme> theme;
        if (c.ini)
            theme.reset(new uiextendstestsupport::ScratchTheme({{QStringLiteral("KorvanSeparateLine"), QString::fromLatin1(c.ini)}}));
        KorvanSeparateLine line(QStringLiteral("Quantities"));
        line.resize(300, 30);
        line.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&line, ktest::kEventWaitMs));
        const QFont font = line.textLabel()->font();
        EXPECT_EQ(font.pointSize(), c.points) << c.ini;
        if (c.family)
            EXPECT_EQ(font.family(), QLatin1String(c.family)) << c.ini;
        EXPECT_EQ(line.lineLabel()->height(), c.line) << c.ini;
        EXPECT_EQ(line.textLabel()->palette().color(QPalette::Inactive, QPalette::WindowText), c.colour) << c.ini;
        EXPECT_EQ(line.textLabel()->width(), QFontMetrics(font).horizontalAdvance(QStringLiteral("Quantities"))) << c.ini;
        EXPECT_FALSE(line.lineLabel()->pixmap(Qt::ReturnByValue).isNull());
    }
}

TEST(KitSeparateLine, TitleWidthFollowsSetTextNotThemeChanges)
{
    uiextendstestsupport::ScratchTheme theme({{QStringLiteral("KorvanSeparateLine"), QStringLiteral("[KorvanSeparateLine]\nfontSize=10\n")}});
    KorvanSeparateLine line(QStringLiteral("Rates"));
    line.resize(300, 30);
    line.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&line, ktest::kEventWaitMs));
    const int shortWidth = line.textLabel()->width();
    line.setText(QStringLiteral("Rates and quantities"));
    // A layout normally catches up from the event loop; activating it here makes the new widths
    // readable at once.
    line.layout()->activate();
    const int longWidth = line.textLabel()->width();
    EXPECT_GT(longWidth, shortWidth);
    EXPECT_EQ(line.width(), 300);
    // The line takes what the title leaves: it starts one spacing after the title and ends at 299,
    // the last pixel of a width of 300.
    EXPECT_EQ(line.lineLabel()->geometry().left(), longWidth + line.layout()->spacing());
    EXPECT_EQ(line.lineLabel()->geometry().right(), 299);
    EXPECT_EQ(line.text(), QStringLiteral("Rates and quantities"));
    const QString dir = qEnvironmentVariable("KMX_SHOT_DIR");
    if (!dir.isEmpty())
        EXPECT_TRUE(line.grab().save(QDir(dir).filePath(QStringLiteral("kit-separate-line.png"))));

    // Put on top of the first scratch theme and destroyed before it, in reverse order of
    // declaration.
    uiextendstestsupport::ScratchTheme bigger({{QStringLiteral("KorvanSeparateLine"), QStringLiteral("[KorvanSeparateLine]\nfontSize=20\n")}});
    line.onThemeChanged();
    EXPECT_EQ(line.textLabel()->font().pointSize(), 20);
    // The font has doubled from 10 to 20 points, yet the width is still the one measured when the
    // text was set.
    EXPECT_EQ(line.textLabel()->width(), longWidth);
}

} // namespace kitseparateline_test

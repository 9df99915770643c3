// The progress bar's sheet scanners over theme texts, malformed ones included. They read theme
// files, so their table runs in the sanitizer pass with the styles' tests.
#include "uiextends/korvanprogresstabslider.h"

#include <gtest/gtest.h>

namespace kitsheetscanners_test {

struct SheetCase {
    const char *sheet;
    int margin;
    const char *colour;
};

TEST(KitProgressTabSlider, ProgressBarReadsMarginAndChunkColourFromItsSheet)
{
    const SheetCase cases[] = {
        {"QProgressBar { border: 1px solid; }", 20, "#000000"},
        {"QProgressBar { margin-top: 6 px; } QProgressBar::chunk { background-color: rgb(10, 20, 30); }", 6,
         "#0a141e"},
        {"QProgressBar::chunk { background: #3C8DBC; }", 20, "#3C8DBC"},
        // The chunk block comes first: its margin is skipped, the bar's own is taken.
        {"QProgressBar::chunk { margin-top: 9px; } QProgressBar { margin-top: 3px; }", 3, "#000000"},
        {"QProgressBar { margin-top: abcpx; }", 0, "#000000"},
        {"QProgressBar { margin-top: 7; }", 20, "#000000"},
        // Theme files that end early or are malformed keep the built-in values.
        {"QProgressBar", 20, "#000000"},
        {"QProgressBar::chunk", 20, "#000000"},
        {"QProgressBar { margin-top: 5px", 5, "#000000"},
        {"QProgressBar::chunk { background: rgb(1, 2); }", 20, "rgb(1,2)"},
        {"QProgressBar::chunk { background-color: rgba(255, 0, 0, 100)", 20, "#ff0000"},
        {"QProgressBar::chunk { background: rgb(", 20, "rgb("},
    };
    for (const SheetCase &c : cases) {
        const QString sheet = QString::fromLatin1(c.sheet);
        EXPECT_EQ(kvnkit::progressBarTopMargin(sheet, 20), c.margin) << c.sheet;
        EXPECT_EQ(kvnkit::progressBarChunkColour(sheet, QStringLiteral("#000000")), QLatin1String(c.colour))
            << c.sheet;
    }
}

} // namespace kitsheetscanners_test

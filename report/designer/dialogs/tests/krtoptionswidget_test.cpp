// The report option window over a real template's option list, driven by clicks and keys.
#include "krtdialogstest.h"
#include "krtoptionswidget.h"
#include "kvnwidget/kvnpickers.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace krtoptionswidget_test {

using krtdialogstest::KrtDesignerDialogsUi;

// A template's option list and the window's controls found by caption.
struct OptionsUnderTest {
    // Must stay declared before options, whose initialiser reads it; members are initialised in
    // the order of their declaration.
    KRTMetaData report = krtEngine().createMetaData(ritGrid);
    KRTOptions options = report.options();

    int item(KRTOptionType t) { return options.items(t).asInteger(); }
    bool flag(KRTOptionType t) { return options.items(t).asBoolean(); }
    // Writes the numbers as they are, so a test can also store widths that the combos have no
    // entry for.
    void setWidths(int left, int right, int top, int bottom)
    {
        options.items(otBodyLeftLineWidth).setAsInteger(left);
        options.items(otBodyRightLineWidth).setAsInteger(right);
        options.items(otBodyTopLineWidth).setAsInteger(top);
        options.items(otBodyBottomLineWidth).setAsInteger(bottom);
    }
};

// Gives null when no button has exactly this caption.
QPushButton *button(KRTOptionsWidget &w, const QString &text)
{
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Like button(), but for check boxes; the tests use the result without a null check, so a renamed
// caption stops them at once.
QCheckBox *check(KRTOptionsWidget &w, const QString &text)
{
    for (QCheckBox *b : w.findChildren<QCheckBox *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The line-width combos in form order: left, right, top, bottom.
QList<KVNLineWidthComboBox *> widthBoxes(KRTOptionsWidget &w)
{
    // The tests index this list by position, 0 to 3, so they depend on the order in which the
    // window creates its combos.
    return w.findChildren<KVNLineWidthComboBox *>();
}

TEST_F(KrtDesignerDialogsUi, OptionsSameBorderWidthFollowsTheFourWidths)
{
    OptionsUnderTest t;
    auto &options = t.options;
    const struct {
        int left, right, top, bottom;
        // True only when all four widths are equal. The case 3, 3, 3, 0 differs in the last side
        // alone, so a comparison that forgets the bottom fails; 0, 0, 0, 0 shows that zero counts
        // as a width like the others.
        bool same;
    } cases[] = {{1, 1, 1, 1, true}, {1, 2, 1, 1, false}, {3, 3, 3, 0, false}, {0, 0, 0, 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << c.right << c.top << c.bottom);
        t.setWidths(c.left, c.right, c.top, c.bottom);
        KRTOptionsWidget w;
        w.loadOptions(options);
        EXPECT_EQ(check(w, "same border line width")->isChecked(), c.same);
        const auto boxes = widthBoxes(w);
        ASSERT_EQ(boxes.size(), 4);
        // The left box is the master and stays usable in both states.
        EXPECT_TRUE(boxes[0]->isEnabled());
        const int want[] = {c.left, c.right, c.top, c.bottom};
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(boxes[i]->isEnabled(), !c.same) << i;
            // A width is also its combo index. For 1, 2, 1, 1 the boxes show 1, 2, 1, 1; with
            // equal widths the three others are locked and repeat the left one.
            EXPECT_EQ(boxes[i]->currentIndex(), c.same ? c.left : want[i]) << i;
        }
    }
}

TEST_F(KrtDesignerDialogsUi, OptionsOkWithSameWidthWritesTheLeftIntoAllFour)
{
    OptionsUnderTest t;
    auto &options = t.options;
    t.setWidths(1, 1, 1, 1);
    KRTOptionsWidget w;
    w.loadOptions(options);
    ASSERT_TRUE(krtdialogstest::showActive(&w));
    const auto boxes = widthBoxes(w);
    // The widths were loaded equal, so the check box is on. Code can still change the locked
    // combos, and the 0 and 2 put there must lose to the 3 of the left box.
    boxes[0]->setCurrentIndex(3);
    boxes[1]->setCurrentIndex(0);
    boxes[3]->setCurrentIndex(2);
    QTest::mouseClick(button(w, "ok"), Qt::LeftButton);
    EXPECT_TRUE(w.doSubmitted());
    EXPECT_FALSE(w.isVisible());
    for (KRTOptionType side : {otBodyLeftLineWidth, otBodyRightLineWidth, otBodyTopLineWidth, otBodyBottomLineWidth})
        EXPECT_EQ(t.item(side), 3) << side;

    // Unchecked, each side keeps its own entry.
    KRTOptionsWidget again;
    again.loadOptions(options);
    // The first pass left 3 on every side, so the box comes up checked and has to be cleared
    // before the sides count separately. Right and top are then changed; left and bottom keep
    // their 3.
    check(again, "same border line width")->setChecked(false);
    const auto each = widthBoxes(again);
    each[1]->setCurrentIndex(1);
    each[2]->setCurrentIndex(0);
    again.submit();
    EXPECT_EQ(t.item(otBodyLeftLineWidth), 3);
    EXPECT_EQ(t.item(otBodyRightLineWidth), 1);
    EXPECT_EQ(t.item(otBodyTopLineWidth), 0);
    EXPECT_EQ(t.item(otBodyBottomLineWidth), 3);
}

TEST_F(KrtDesignerDialogsUi, OptionsDefaultThenCancelChangesNothingAndThenOkWritesTheDefaults)
{
    OptionsUnderTest t;
    auto &options = t.options;
    t.setWidths(1, 2, 3, 0);
    // Each switch starts as the opposite of its default: only otPrintTree and otDrawTextOptimize
    // default to true, and they alone start false. A switch that the reset misses therefore shows
    // up in the loop at the end.
    const bool shownSwitches[] = {true, true, true, true, true, false, true, true, false};
    const KRTOptionType shownItems[] = {otFullPaper, otPrintBlack, otAllowNullFormat, otZeroAsEmptyText,
                                        otAutoCalcMasterRecord, otPrintTree, otNumericAutoWrap,
                                        otCanColRowSizing, otDrawTextOptimize};
    for (int i = 0; i < 9; ++i)
        options.items(shownItems[i]).setAsBoolean(shownSwitches[i]);
    options.items(otCellAutoFit).setAsBoolean(false);
    options.items(otHorzDivide).setAsBoolean(false);
    options.items(otEnableNullCellData).setAsBoolean(true);
    options.items(otMultiColumns).setAsBoolean(true);
    options.items(otColumnSpace).setAsInteger(25);
    options.items(otRemainSpaceType).setAsInteger(3);
    options.items(otAutoFitToPage).setAsInteger(2);
    options.items(otAutoFitLastPage).setAsBoolean(true);
    options.items(otBodyLineColor).setAsInteger(0x0000FF); // red, stored blue-green-red
    // Comparing the whole template as XML also catches a write to an option this test does not
    // list.
    const QString before = t.report.xML();

    KRTOptionsWidget w;
    w.loadOptions(options);
    ASSERT_TRUE(krtdialogstest::showActive(&w));
    // 0x0000FF has its low byte set, which is red in this order; a reader that took the number as
    // red-green-blue would show blue.
    EXPECT_EQ(w.findChild<KColorList *>()->currentColor(), QColor(Qt::red));
    QTest::mouseClick(button(w, "default(D)"), Qt::LeftButton);
    QTest::mouseClick(button(w, "cancel"), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    // The flag must separate a cancelled run from a submitted one, since the window is hidden
    // after both.
    EXPECT_FALSE(w.doSubmitted());
    EXPECT_EQ(t.report.xML(), before);

    // The controls still hold the defaults from the cancelled run, so the template's values are
    // loaded again before the second round.
    w.loadOptions(options);
    ASSERT_TRUE(krtdialogstest::showActive(&w));
    QTest::mouseClick(button(w, "default(D)"), Qt::LeftButton);
    QTest::mouseClick(button(w, "ok"), Qt::LeftButton);
    // The expected value is true for the two switches that default to on and false for the other
    // seven.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(t.flag(shownItems[i]), shownItems[i] == otPrintTree || shownItems[i] == otDrawTextOptimize) << i;
    EXPECT_TRUE(t.flag(otCellAutoFit));
    EXPECT_TRUE(t.flag(otHorzDivide));
    EXPECT_FALSE(t.flag(otEnableNullCellData));
    EXPECT_FALSE(t.flag(otMultiColumns));
    EXPECT_FALSE(t.flag(otAutoFitLastPage));
    // The reset gives all four sides index 2, replacing the unequal 1, 2, 3, 0 set above.
    for (KRTOptionType side : {otBodyLeftLineWidth, otBodyRightLineWidth, otBodyTopLineWidth, otBodyBottomLineWidth})
        EXPECT_EQ(t.item(side), 2) << side;
    EXPECT_EQ(t.item(otRemainSpaceType), 0);
    EXPECT_EQ(t.item(otColumnSpace), 0);
    EXPECT_EQ(t.item(otAutoFitToPage), 0);
    EXPECT_EQ(t.item(otBodyLineColor), 0); // black, the first colour
}

TEST_F(KrtDesignerDialogsUi, OptionsKeyDResetsLikeTheButtonAndEscapeCloses)
{
    OptionsUnderTest t;
    auto &options = t.options;
    options.items(otPrintTree).setAsBoolean(false);
    options.items(otFullPaper).setAsBoolean(true);
    options.items(otMultiColumns).setAsBoolean(true);
    // One side differs, so "same border line width" starts unchecked, and finding it checked after
    // the key proves the reset.
    t.setWidths(1, 2, 1, 1);
    KRTOptionsWidget w;
    w.loadOptions(options);
    ASSERT_TRUE(krtdialogstest::showActive(&w));
    // In child order, entry 0 is the column distance and entry 1 the value for otAutoFitToPage.
    const auto spaces = w.findChildren<QSpinBox *>();
    EXPECT_TRUE(spaces[0]->isEnabled());
    // The key goes to a check box and not to the window, so it must work while a child has the
    // focus.
    QTest::keyClick(check(w, "black and white print"), Qt::Key_D);
    EXPECT_TRUE(check(w, "print as tree structure")->isChecked());
    EXPECT_FALSE(check(w, "fill remaining page with blank line")->isChecked());
    EXPECT_TRUE(check(w, "same border line width")->isChecked());
    EXPECT_FALSE(widthBoxes(w)[1]->isEnabled());
    EXPECT_FALSE(spaces[0]->isEnabled()); // column distance follows "use more columns print"
    EXPECT_TRUE(spaces[1]->isEnabled());
    krtdialogstest::shoot(&w, "krt-dialog-options.png");
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    // The reset had checked this box on screen, yet the template keeps the false written at the
    // start.
    EXPECT_FALSE(t.flag(otPrintTree)); // nothing written without "ok"
}

TEST_F(KrtDesignerDialogsUi, OptionsOutOfRangeValuesShowTheFirstEntryAndSurviveAnOk)
{
    OptionsUnderTest t;
    auto &options = t.options;
    // None of these values can be shown: the controls fall back to entry 0 or the value 0, and the
    // test checks that the fallback is not written back as if the user had picked it.
    options.items(otRemainSpaceType).setAsInteger(9);
    options.items(otColumnSpace).setAsInteger(500);
    options.items(otAutoFitToPage).setAsInteger(-4);
    t.setWidths(7, 7, 7, 7);
    KRTOptionsWidget w;
    w.loadOptions(options);
    // The last combo in child order is the one for otRemainSpaceType, as the pick of entry 2 below
    // confirms.
    auto *pageEnd = w.findChildren<QComboBox *>().last();
    EXPECT_EQ(pageEnd->currentIndex(), 0);
    EXPECT_EQ(widthBoxes(w)[0]->currentIndex(), 0);
    const auto spins = w.findChildren<QSpinBox *>();
    EXPECT_EQ(spins[0]->value(), 0);
    EXPECT_EQ(spins[1]->value(), 0);
    // No control was touched, so the stored 9, 500, -4 and 7 must come through unchanged although
    // the window shows 0 for them.
    w.submit();
    EXPECT_EQ(t.item(otRemainSpaceType), 9);
    EXPECT_EQ(t.item(otColumnSpace), 500);
    EXPECT_EQ(t.item(otAutoFitToPage), -4);
    EXPECT_EQ(t.item(otBodyRightLineWidth), 7);

    // What the user picks goes back.
    w.loadOptions(options);
    // Now two controls are really changed, and their 2 and 12 replace the stored 9 and 500. The
    // third stays untouched and keeps its -4, so the choice between old and shown value is made
    // for each option separately.
    pageEnd->setCurrentIndex(2);
    spins[0]->setValue(12);
    w.submit();
    EXPECT_EQ(t.item(otRemainSpaceType), 2);
    EXPECT_EQ(t.item(otColumnSpace), 12);
    EXPECT_EQ(t.item(otAutoFitToPage), -4);
}

} // namespace krtoptionswidget_test

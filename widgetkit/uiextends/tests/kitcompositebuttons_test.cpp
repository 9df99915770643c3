// The buttons and line edits built from child widgets: their marks, pressed state, the split
// button's command part and the button line edit's distances.
#include "uiextendstestsupport.h"
#include "ktestsupport.h"
#include "uiextends/korvancompositebuttons.h"
#include "kvncommon/kvncommonfuncs.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace kitcompositebuttons_test {

// Returns the text of a sheet in the Blue theme's folder, or an empty string when the file cannot
// be opened. A caller has to assert that the result is not empty before comparing with it, or a
// widget without any sheet would match a missing file. The path is joined without a separator, so
// exePath() has to end in one.
QString blueSheet(const QString &name)
{
    QFile file(exePath() + QStringLiteral("res/Theme_Blue/Qss/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// Runs the same checks over the four button types. Each row names a dynamic property that the mark
// label must carry with its value, the side the mark stands on, and the width the mark is held to.
TEST(KitCompositeButtons, MultifunctionMarkSideAndProperties)
{
    uiextendstestsupport::app();
    // A width of -1 marks a row whose mark label has no width limit; the loop then checks that the
    // maximum is still Qt's default of QWIDGETSIZE_MAX.
    struct { KorvanMultifunctionButton::ButtonType type; const char *property; QVariant value; bool markLeft; int width; } cases[] = {
        {KorvanMultifunctionButton::ProgressiveDisclosureRight, "ProgressiveDisclosureButton", true, false, 8},
        {KorvanMultifunctionButton::DirectionalRight, "DirectionalButton", false, false, -1},
        {KorvanMultifunctionButton::ProgressiveDisclosureLeft, "ProgressiveDisclosureButtonLeft", true, true, 8},
        {KorvanMultifunctionButton::DirectionalLeft, "DirectionalButtonLeft", true, true, -1},
    };
    for (const auto &c : cases) {
        KorvanMultifunctionButton button(c.type, QStringLiteral("More"));
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button, ktest::kEventWaitMs));
        EXPECT_EQ(button.size(), QSize(80, 26)) << c.type;
        // The qualified call reads the base class's own text, which has to stay empty: the caption
        // belongs to the child label, and QPushButton would otherwise paint it a second time.
        EXPECT_TRUE(button.QPushButton::text().isEmpty());
        EXPECT_EQ(button.textLabel()->text(), QStringLiteral("More"));
        EXPECT_EQ(button.markLabel()->property(c.property), c.value) << c.type;
        if (c.width > 0) {
            EXPECT_EQ(button.markLabel()->minimumWidth(), c.width) << c.type;
            EXPECT_EQ(button.markLabel()->maximumWidth(), c.width) << c.type;
        } else {
            EXPECT_EQ(button.markLabel()->maximumWidth(), QWIDGETSIZE_MAX) << c.type;
        }
        // Child geometry is only settled once the layout has run, which is why the window is shown
        // and waited for first.
        const int markX = button.markLabel()->geometry().x();
        const int textX = button.textLabel()->geometry().x();
        EXPECT_EQ(markX < textX, c.markLeft) << c.type;
        // The default distance parts the two labels.
        const QRect left = c.markLeft ? button.markLabel()->geometry() : button.textLabel()->geometry();
        const QRect right = c.markLeft ? button.textLabel()->geometry() : button.markLabel()->geometry();
        // QRect::right() is the last column inside the rectangle, so the gap needs the extra -1. A
        // left label ending at column 7 and a right one starting at 16 give 16 - 7 - 1 = 8.
        EXPECT_EQ(right.left() - left.right() - 1, 8) << c.type;
    }
}

// The mouse events go to the button itself, yet both child labels have to take over the pressed
// state and drop it again on release.
TEST(KitCompositeButtons, MultifunctionLabelsArePressedOnlyWhileHeld)
{
    uiextendstestsupport::app();
    KorvanMultifunctionButton button(KorvanMultifunctionButton::ProgressiveDisclosureRight, QStringLiteral("More"));
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button, ktest::kEventWaitMs));
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(button.markLabel()->property("IsPressed"), QVariant(true));
    EXPECT_EQ(button.textLabel()->property("IsPressed"), QVariant(true));
    // Shows that the base button handled the press as well; labels that changed while the button
    // stayed up would mean the event was not passed on.
    EXPECT_TRUE(button.isDown());
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(button.markLabel()->property("IsPressed"), QVariant(false));
    EXPECT_EQ(button.textLabel()->property("IsPressed"), QVariant(false));
    EXPECT_FALSE(button.isDown());
}

TEST(KitCompositeButtons, SplitButtonCommandFollowsTheListAndTheSize)
{
    uiextendstestsupport::app();
    KorvanSplitButton split;
    // Pins the direct base class through the meta-object. Without Q_OBJECT in the split button,
    // metaObject() would be the base's own and the name read here would be one level too high.
    EXPECT_STREQ(split.metaObject()->superClass()->className(), "KVNCustomComboBoxEx");
    EXPECT_TRUE(split.hasBorder());
    split.addItems({QStringLiteral("Export"), QStringLiteral("Print")});
    // A combo box that was empty makes its first added item current, so the command shows "Export"
    // before anything is selected.
    EXPECT_EQ(split.korvanCommandButton()->text(), QStringLiteral("Export"));
    split.setCurrentIndex(1);
    EXPECT_EQ(split.korvanCommandButton()->text(), QStringLiteral("Print"));
    split.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&split, ktest::kEventWaitMs));
    EXPECT_EQ(split.size(), QSize(80, 26));
    // The command part is 20 narrower and 2 lower than the whole: 80 x 26 gives 60 x 24, and below
    // 120 x 30 gives 100 x 28, so it has to follow a resize too.
    EXPECT_EQ(split.korvanCommandButton()->size(), QSize(60, 24));
    split.setFixedSize(120, 30);
    EXPECT_EQ(split.korvanCommandButton()->size(), QSize(100, 28));
    split.setEnabled(false);
    EXPECT_FALSE(split.isEnabled());
    EXPECT_FALSE(split.korvanCommandButton()->isEnabled());
    // QWidget::setEnabled is a slot but not virtual. Calling it by name goes through the
    // meta-object, and the command part has to be enabled again on that path as well as on a
    // direct call.
    QMetaObject::invokeMethod(&split, "setEnabled", Q_ARG(bool, true));
    EXPECT_TRUE(split.korvanCommandButton()->isEnabled());
    // The separator right of the command part.
    const QImage image = split.grab().toImage();
    // With the width at 120 the command part is 100 wide; starting at column 1 it ends at column
    // 100, so column 101 is the first one beyond it. pixelColor counts device pixels, so the
    // position holds at a scale factor of 1.
    EXPECT_EQ(image.pixelColor(101, 12), QColor(QStringLiteral("#BBCBDF")));
}

TEST(KitCompositeButtons, ButtonLineEditKeepsItsButtonAtTheDistance)
{
    uiextendstestsupport::app();
    KorvanHasButtonLineEdit edit(QStringLiteral("C:/rates"));
    edit.resize(200, 24);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit, ktest::kEventWaitMs));
    QPushButton *button = edit.pushButtonInLineEdit();
    EXPECT_EQ(edit.text(), QStringLiteral("C:/rates"));
    EXPECT_EQ(button->objectName(), QStringLiteral("BrowserButton"));
    EXPECT_EQ(button->size(), QSize(18, 17));
    // Counts the free columns right of the button. In a 200 wide edit a button ending at column
    // 195 leaves 200 - 195 - 1 = 4, and the text margin of 22 is the button's 18 plus these 4.
    EXPECT_EQ(edit.width() - button->geometry().right() - 1, 4);
    EXPECT_EQ(edit.textMargins().right(), 22);
    // The space really left is one more than the distance set: 5 gives a gap of 6 and a margin of
    // 24, 0 gives 1 and 19. Going from 5 down to 0 also shows that a new distance replaces the old
    // one instead of adding to it.
    for (int distance : {5, 0}) {
        edit.setRightBorderToButtonDistance(distance);
        // A changed layout is normally applied from the event loop; activating it here makes the
        // button's geometry current for the next check.
        edit.layout()->activate();
        EXPECT_EQ(edit.width() - button->geometry().right() - 1, distance + 1) << distance;
        EXPECT_EQ(edit.textMargins().right(), 18 + distance + 1) << distance;
        // The setter has to adjust the items already in the layout; adding a spacer at each call
        // would raise the count.
        EXPECT_EQ(edit.layout()->count(), 3) << distance;
    }
}

TEST(KitCompositeButtons, SearchBoxNamesItsButtonAndTakesBothSheets)
{
    uiextendstestsupport::app();
    KorvanSearchBox search;
    EXPECT_EQ(search.pushButtonInLineEdit()->objectName(), QStringLiteral("searchBox"));
    const QString own = blueSheet(QStringLiteral("KorvanSearchBox"));
    const QString base = blueSheet(QStringLiteral("KorvanHasButtonLineEdit"));
    ASSERT_FALSE(own.isEmpty());
    ASSERT_FALSE(base.isEmpty());
    // The box and its button carry different sheets: the search box's own sheet is set on the
    // edit, and the one shared with the button line edit goes on the button.
    EXPECT_EQ(search.styleSheet(), own);
    EXPECT_EQ(search.pushButtonInLineEdit()->styleSheet(), base);
}

TEST(KitCompositeButtons, CustomComboPopupTakesTheExtraWidth)
{
    uiextendstestsupport::app();
    // Pins the size hint to a known 120 x 24, so the popup width below does not depend on fonts or
    // item texts.
    struct Sized : KorvanCustomComboBox {
        QSize sizeHint() const override { return QSize(120, 24); }
    } combo;
    combo.addItems({QStringLiteral("Metre"), QStringLiteral("Foot")});
    combo.setFixedWidth(150);
    combo.setItemLongDistance(20);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo, ktest::kEventWaitMs));
    combo.showPopup();
    // The view sits inside a container that the combo box opens as a window of its own, and the
    // width limits are set on that window.
    QWidget *popup = combo.view()->window();
    // 170 is the combo's width of 150 plus the extra 20. Building on the size hint instead would
    // give 140 and fail.
    EXPECT_GE(popup->minimumWidth(), 170);
    EXPECT_GE(popup->width(), 170);
    EXPECT_EQ(popup->maximumWidth(), 1000);
    combo.hidePopup();
}

TEST(KitCompositeButtons, VArrowsButtonShowsItsTextInTheLabel)
{
    uiextendstestsupport::app();
    KorvanVArrowsButton button(QStringLiteral("Level"));
    EXPECT_EQ(button.size(), QSize(120, 26));
    EXPECT_TRUE(button.QPushButton::text().isEmpty());
    EXPECT_EQ(button.findChild<QLabel *>(QStringLiteral("pTextLabel"))->text(), QStringLiteral("Level"));
    ASSERT_NE(button.findChild<QLabel *>(QStringLiteral("leftMarkLabel")), nullptr);
    EXPECT_EQ(button.rightButton()->objectName(), QStringLiteral("rightButton"));
    EXPECT_EQ(button.rightButton()->width(), 20);
    EXPECT_EQ(button.rightButton()->maximumHeight(), 22);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button, ktest::kEventWaitMs));
    // The button is 26 high, so its rows run from 0 to 25, and the arrow part has to lie within
    // them once laid out.
    EXPECT_LE(button.rightButton()->geometry().bottom(), 25);
    EXPECT_GE(button.rightButton()->geometry().top(), 0);
    button.setText(QStringLiteral("Storey"));
    EXPECT_EQ(button.text(), QStringLiteral("Storey"));
}

TEST(KitCompositeButtons, DemoShowsTheButtonsInBlue)
{
    uiextendstestsupport::app();
    QWidget window;
    // The layout belongs to the window and gives it every widget added, so the plain pointers
    // below are freed together with the window.
    auto *grid = new QGridLayout(&window);
    auto *varrows = new KorvanVArrowsButton(QStringLiteral("Level 1"));
    auto *right = new KorvanMultifunctionButton(KorvanMultifunctionButton::ProgressiveDisclosureRight, QStringLiteral("More"));
    auto *left = new KorvanMultifunctionButton(KorvanMultifunctionButton::DirectionalLeft, QStringLiteral("Back"));
    auto *split = new KorvanSplitButton;
    split->addItems({QStringLiteral("Export"), QStringLiteral("Print")});
    auto *browse = new KorvanHasButtonLineEdit(QStringLiteral("/projects/tower"));
    auto *search = new KorvanSearchBox;
    search->setPlaceholderText(QStringLiteral("Search items"));
    grid->addWidget(varrows, 0, 0);
    grid->addWidget(right, 0, 1);
    grid->addWidget(left, 1, 0);
    grid->addWidget(split, 1, 1);
    grid->addWidget(browse, 2, 0, 1, 2);
    grid->addWidget(search, 3, 0, 1, 2);
    window.resize(300, 170);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ktest::kEventWaitMs));
    const QImage image = window.grab().toImage();
    EXPECT_FALSE(image.isNull());
    // Without the variable no picture is written, and the test only checks that the window can be
    // shown and rendered.
    const QString dir = qEnvironmentVariable("KMX_SHOT_DIR");
    if (!dir.isEmpty())
        EXPECT_TRUE(image.save(QDir(dir).filePath(QStringLiteral("kit-composite-buttons.png"))));
}

} // namespace kitcompositebuttons_test

// The pickers and the button editors, driven by keys and clicks offscreen.
#include "kvnwidget/kvnbuttonedit.h"
#include "kvnwidget/kvnpickers.h"
#include "ktestsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kvnwidget_test {

namespace {

QApplication &app() { return ktest::application<QApplication>("kvnwidget_tests"); }

// Keyboard focus needs an active window, so tests that send keys assert this result before they go
// on.
bool showActive(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window, ktest::kEventWaitMs);
}

} // namespace

// For a person: `ctest -R KvnWidgetPickersScreens` runs it on a display of its own and leaves
// kvn-pickers.png in build/screens/KvnWidgetPickersScreens.
TEST(KvnWidgetPickersScreens, LookOfThePickersWhenAskedFor)
{
    app();
    const QString folder = qEnvironmentVariable("KTB_SCREENS_DIR");
    // The platform name is known only once the application exists, so app() has to come before
    // this check.
    if (folder.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    // Deletes everything in the folder, so the variable must name a directory that holds nothing
    // else.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *fonts = new KFontList(&window);
    fonts->setCurrentFont(QFont(QStringLiteral("Noto Sans CJK SC")));
    auto *colours = new KColorList(&window);
    colours->selectColor(Qt::darkRed);
    auto *widths = new KVNLineWidthComboBox(&window);
    widths->setCurrentLineWidth(2);
    auto *edit = new KVNLineButtonEdit(&window);
    edit->setText(QStringLiteral("=单价*数量"));
    // The casts give the list one element type, which the loop needs to deduce it. Only the button
    // edit gets stretch 1 and takes the spare width.
    for (QWidget *w : {static_cast<QWidget *>(fonts), static_cast<QWidget *>(colours), static_cast<QWidget *>(widths),
                       static_cast<QWidget *>(edit)})
        layout->addWidget(w, w == edit ? 1 : 0);
    // No window manager activates windows on the virtual display: shown is enough.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ktest::kEventWaitMs));
    EXPECT_TRUE(window.grab().save(QDir(folder).filePath(QStringLiteral("kvn-pickers.png"))));
}

TEST(KvnWidgetPickers, ColoursAndLineWidthsByValueAndByIndex)
{
    app();
    KColorList colours;
    // The signal may be overloaded, so the int form is picked explicitly. The spy starts after
    // construction and does not see the list's first entry becoming current.
    QSignalSpy changed(&colours, QOverload<int>::of(&QComboBox::currentIndexChanged));
    const int listed = colours.count();
    colours.selectColor(Qt::red);
    EXPECT_EQ(colours.currentColor(), QColor(Qt::red));
    EXPECT_EQ(colours.count(), listed);
    // A colour not listed gets an entry of its own, once.
    colours.selectColor(QColor(12, 34, 56));
    colours.selectColor(QColor(12, 34, 56));
    // The first call appends the entry, the second finds it by value.
    EXPECT_EQ(colours.count(), listed + 1);
    EXPECT_EQ(colours.currentColor(), QColor(12, 34, 56));
    colours.setCurrentIndex(0);
    EXPECT_EQ(colours.currentColor(), QColor(Qt::black));
    // The index went from 0 to 2 for red, to 12 for the added colour and back to 0. Selecting the
    // same colour again leaves the index alone and sends nothing.
    EXPECT_EQ(changed.count(), 3);
    colours.selectColor(QColor()); // nothing to select: unchanged
    EXPECT_EQ(colours.currentIndex(), 0);

    KVNLineWidthComboBox widths;
    struct Case {
        // The cases build on each other: 7 and -1 have no entry, so the box keeps the 3 set just
        // before them.
        int set, width;
    } cases[] = {{2, 2}, {0, 0}, {3, 3}, {7, 3}, {-1, 3}};
    for (const Case &c : cases) {
        widths.setCurrentLineWidth(c.set);
        EXPECT_EQ(widths.currentLineWidth(), c.width) << c.set;
    }
    widths.setCurrentIndex(1);
    EXPECT_EQ(widths.currentLineWidth(), 1);
    EXPECT_EQ(widths.lineWidthAt(2), 2);
    // Past the last entry the answer is -1, not 0, as 0 is a width in the list.
    EXPECT_EQ(widths.lineWidthAt(9), -1);

    KFontList fonts;
    fonts.setCurrentFont(QFont(QStringLiteral("Noto Sans CJK SC")));
    // Compares the two answers with each other, not with the requested name, so the check does not
    // spell out which family was chosen.
    EXPECT_EQ(fonts.currentFont().family(), fonts.currentText());
}

TEST(KvnWidgetPickers, WindowComboTakesItsDropDownsTextOnEnterOnly)
{
    app();
    QWidget window;
    auto *box = new KVNWindowComboBoxEx(&window);
    box->setText(QStringLiteral("旧"));
    auto *editor = new QLineEdit(QStringLiteral("旧"));
    // The popup frame becomes the editor's parent, so the test does not delete it.
    box->setPopupWidget(editor);
    ASSERT_TRUE(showActive(&window));
    QSignalSpy hidden(box, &KVNWindowComboBoxEx::popupHidden);

    box->showPopup();
    ASSERT_TRUE(box->isPopupShown());
    // Differs from the box's text on purpose: if Escape copied the editor, the check below would
    // see it.
    editor->setText(QStringLiteral("丢弃"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(box->isPopupShown());
    EXPECT_EQ(box->text(), QStringLiteral("旧"));

    box->showPopup();
    // The cancelled text is still in the editor, because Escape resets only what is shown, so it
    // is overwritten here.
    editor->setText(QStringLiteral("新"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(box->isPopupShown());
    EXPECT_EQ(box->text(), QStringLiteral("新"));
    // Cancelling and accepting both send the signal, one each.
    EXPECT_EQ(hidden.count(), 2);

    // Without a drop-down there is nothing to show.
    KVNWindowComboBoxEx empty(&window);
    empty.showPopup();
    EXPECT_FALSE(empty.isPopupShown());
}

TEST(KvnWidgetPickers, ButtonEditReportsItsCellAndCanRefuseCopyAndPaste)
{
    app();
    QStandardItemModel model(3, 3);
    // Row and column differ from each other and from 0, so a swapped or default index would not
    // pass.
    const QModelIndex cell = model.index(2, 1);
    QWidget window;
    auto *edit = new KVNLineButtonEdit(&window);
    edit->setIndex(cell);
    edit->setText(QStringLiteral("abc"));
    ASSERT_TRUE(showActive(&window));
    QSignalSpy clicked(edit, &KVNAbstractButtonEdit::ellipsisButtonClicked);
    QTest::mouseClick(edit->ellipsisButton(), Qt::LeftButton);
    // Asserted, not merely expected, because the next line reads the first recorded signal.
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<QModelIndex>(), cell);

    QClipboard *clipboard = QApplication::clipboard();
    edit->lineEdit()->setFocus();
    struct Case {
        bool closeCopy, closePaste;
        const char *afterCopy; // the clipboard after Ctrl+C on "abc"
        const char *afterPaste; // the text after Ctrl+V of "xyz" over it all
    } cases[] = {
        {false, false, "abc", "xyz"},
        {true, false, "none", "xyz"},
        {true, true, "none", "abc"},
    };
    // Nothing reopens the editor between turns, so the restrictions add up and the order of the
    // cases matters: first none, then copy closed, then paste closed as well.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.afterPaste);
        if (c.closeCopy)
            edit->closeCopy();
        if (c.closePaste)
            edit->closePaste();
        edit->setText(QStringLiteral("abc"));
        // A marker that is still there after Ctrl+C shows that the copy was refused.
        clipboard->setText(QStringLiteral("none"));
        edit->lineEdit()->selectAll();
        QTest::keyClick(edit->lineEdit(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text(), QString::fromUtf8(c.afterCopy));
        // Replaced whatever the copy did, so the paste check does not depend on the copy check.
        clipboard->setText(QStringLiteral("xyz"));
        // With everything selected a paste replaces the text, giving "xyz" and not "abcxyz".
        edit->lineEdit()->selectAll();
        QTest::keyClick(edit->lineEdit(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.afterPaste));
    }
    // The caller's own clipboard operations still work on a closed editor.
    edit->setText(QStringLiteral("abc"));
    edit->lineEdit()->selectAll();
    edit->copy();
    EXPECT_EQ(clipboard->text(), QStringLiteral("abc"));
    // Moving the cursor drops the selection, so the paste appends: "abc" becomes "abcabc". With
    // the selection kept, the text would stay "abc" and prove nothing.
    edit->lineEdit()->setCursorPosition(3);
    edit->paste();
    EXPECT_EQ(edit->text(), QStringLiteral("abcabc"));
}

} // namespace kvnwidget_test

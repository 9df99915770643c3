// The popup colour button: its painted bar, the arrow's colour dialog and the face click.
#include "krtdialogstest.h"
#include "krtpopupcolorbutton.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QPixmap>
#include <QSignalSpy>

namespace krtpopupcolorbutton_test {

using krtdialogstest::KrtDesignerDialogsUi;

// Plain white, so that no pixel of the icon can be mistaken for one of the bar colours that
// barHeight counts.
QIcon plainIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::white);
    return QIcon(pixmap);
}

// Rows of the bar colour in the column two pixels in from the left, from the bottom up.
int barHeight(KRTPopupColorButton &button, const QColor &colour)
{
    // grab renders the widget into a pixmap without needing it on screen. The image is in device
    // pixels, so positions and counts must be converted by the ratio.
    const QImage image = button.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // The bar begins at x 2, so logical column 4 lies two pixels inside it, clear of its edge. At
    // a ratio of 2 this is device column 8.
    const int x = int(4 * ratio);
    int rows = 0;
    // Counts matching rows over the full height, not just where the bar should be, so a second bar
    // elsewhere would raise the result. At a ratio of 2, eight matching rows give a height of 4.
    for (int y = 0; y < image.height(); ++y)
        rows += QColor(image.pixel(x, y)) == colour ? 1 : 0;
    return int(rows / ratio);
}

TEST_F(KrtDesignerDialogsUi, ColorButtonBarIsAFifthOfTheIconHighAndAbsentWithoutIcon)
{
    // A fifth of the icon size, rounded down: 20 gives 4, 16 gives 3 (from 3.2) and 24 gives 4
    // (from 4.8). Size 0 stands for a button that gets no icon, and so no bar.
    const struct {
        int icon;
        int height;
    } cases[] = {{20, 4}, {16, 3}, {24, 4}, {0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.icon);
        KRTPopupColorButton button;
        if (c.icon > 0) {
            button.setIcon(plainIcon(c.icon));
            button.setIconSize(QSize(c.icon, c.icon));
        }
        button.setColor(QColor(255, 0, 255));
        button.resize(button.sizeHint() + QSize(8, 8));
        EXPECT_EQ(barHeight(button, QColor(255, 0, 255)), c.height);
        if (c.icon > 0) {
            const QRect bar = button.colorBarRect();
            // QRect::bottom is the last row inside the rectangle, so three rows stay free below
            // the bar: in a button 40 high, the bar ends at row 36 and rows 37 to 39 are free.
            EXPECT_EQ(bar.bottom(), button.rect().bottom() - 3);
            EXPECT_EQ(bar.left(), 2);
        } else {
            EXPECT_TRUE(button.colorBarRect().isEmpty());
        }
    }
}

TEST_F(KrtDesignerDialogsUi, ColorButtonArrowPicksAColourAndOnlyANewOneIsAnnounced)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *button = new KRTPopupColorButton(&window);
    button->setIcon(plainIcon(20));
    button->setIconSize(QSize(20, 20));
    layout->addWidget(button);
    button->setColor(Qt::blue);
    ASSERT_TRUE(krtdialogstest::showActive(&window));
    QSignalSpy changed(button, &KRTPopupColorButton::colorChanged);
    QSignalSpy clicked(button, &QToolButton::clicked);
    QColor answer;
    int result = QDialog::Accepted;
    QColor initial;
    // Captures by reference, so the loop sets the answer and the result before each click and
    // reads back the colour with which the dialog opened. Any window other than a colour dialog is
    // answered with 0, which is a rejection.
    handler = [&](QWidget *w) {
        auto *dialog = qobject_cast<QColorDialog *>(w);
        if (!dialog)
            return 0;
        initial = dialog->currentColor();
        dialog->setCurrentColor(answer);
        return result;
    };
    // Three pixels from the right edge, which falls on the arrow part. The face click further down
    // uses x 6 instead.
    const QPoint arrow(button->width() - 3, button->height() / 2);
    // The order matters, as the button keeps its colour between the cases: the first two must
    // leave it blue, so that red is a new colour in the third.
    const struct {
        QColor answer;
        int result;
        int announced;
        QColor after;
    } cases[] = {
        {Qt::blue, QDialog::Accepted, 0, Qt::blue},   // the current colour again
        {Qt::red, QDialog::Rejected, 0, Qt::blue},    // cancelled
        {Qt::red, QDialog::Accepted, 1, Qt::red},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.name().toStdString());
        changed.clear();
        windows.clear();
        answer = c.answer;
        result = c.result;
        const QColor before = button->color();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, arrow);
        EXPECT_EQ(windows, QStringList{"QColorDialog"});
        EXPECT_EQ(initial, before);
        EXPECT_EQ(changed.count(), c.announced);
        // The signal's argument can be read just when something was announced, as the spy's list
        // is empty otherwise.
        if (c.announced)
            EXPECT_EQ(changed.first().first().value<QColor>(), c.after);
        EXPECT_EQ(button->color(), c.after);
    }
    // Covers all three passes: a click on the arrow must not also count as a click on the button.
    EXPECT_EQ(clicked.count(), 0);
    krtdialogstest::shoot(&window, "krt-dialog-colorbutton.png");

    // The face is an ordinary click, without a dialog.
    windows.clear();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(windows.isEmpty());
}

TEST_F(KrtDesignerDialogsUi, ColorButtonPropertyRepaintsWithoutAnnouncing)
{
    KRTPopupColorButton button;
    button.setIcon(plainIcon(20));
    button.setIconSize(QSize(20, 20));
    button.resize(button.sizeHint());
    QSignalSpy changed(&button, &KRTPopupColorButton::colorChanged);
    // setProperty returns true for a declared property and false when it merely adds a dynamic
    // one, so this also proves that "color" is a real property of the class.
    EXPECT_TRUE(button.setProperty("color", QColor(Qt::green)));
    EXPECT_EQ(button.color(), QColor(Qt::green));
    EXPECT_EQ(barHeight(button, QColor(Qt::green)), 4);
    button.setColor(QColor(Qt::darkCyan));
    // No row of the old colour may remain: the new bar replaces the old one instead of being
    // painted beside it.
    EXPECT_EQ(barHeight(button, QColor(Qt::green)), 0);
    EXPECT_EQ(barHeight(button, QColor(Qt::darkCyan)), 4);
    EXPECT_EQ(changed.count(), 0);
}

} // namespace krtpopupcolorbutton_test

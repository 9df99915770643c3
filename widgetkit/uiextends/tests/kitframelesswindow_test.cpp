// The frameless window: title-button geometry, the title parts a theme switches off, and the
// mouse behaviour of the controller (drag, resize, double click, maximise, region updates).
#include "uiextendstestsupport.h"
#include "ktestsupport.h"
#include "uiextends/korvanframe.h"
#include "styles/kvncustomwidgetstyle.h"

#include <QImage>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace kitframelesswindow_test {

using uiextendstestsupport::sendMouse;

// Builds the style's settings as text. The heights and the shadow width vary by argument; the
// other values are the same for each test, such as the pure red title text that a test below looks
// for in the picture.
QString styleIni(int T, int c, int S, bool hasTitle = true)
{
    // Each arg() call fills the lowest marker still open, so the order of the calls has to match
    // the numbers in the text.
    return QStringLiteral("[KVNCustomWidgetStyle]\nTitleHeight=%1\nSystemButtonHeight=%2\nShadowWidth=%3\n"
                          "SystemButtonWidth=20\nBordWidth=1\nHasTitle=%4\nHasMinButton=true\nHasMaxButton=true\n"
                          "HasCloseButton=true\nBackColor=#ffffff\nTitleTextColor=#ff0000\nTitleTextSize=14\n")
        .arg(T).arg(c).arg(S).arg(hasTitle ? "true" : "false");
}

// The scratch theme lives only until this function returns, so the style has to read its values
// while it is being constructed. That lets two styles with different button heights exist side by
// side.
std::unique_ptr<KVNCustomWidgetStyle> styleWith(const QString &ini)
{
    uiextendstestsupport::ScratchTheme theme({{QStringLiteral("KVNCustomWidgetStyle"), ini}});
    return std::make_unique<KVNCustomWidgetStyle>();
}

// Leaves out the system menu hint, which the geometry rows add themselves where they need it.
const Qt::WindowFlags kAll = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

// A shown frameless window of the Blue theme (S 5, B 1, T 30, buttons 20 x 20) at (100, 100).
struct AppFirst {
    AppFirst() { uiextendstestsupport::app(); }
};

// The base comes first for the order of construction: C++ builds a base before the members, so the
// application exists by the time the widget member is created.
struct Window : AppFirst {
    KWBCustomWidget widget;
    Window()
    {
        widget.setWindowTitle(QStringLiteral("Window"));
        widget.setGeometry(100, 100, 300, 200);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget, ktest::kEventWaitMs));
    }
    KVNCustomWidgetStyle *style() const { return qobject_cast<KVNCustomWidgetStyle *>(widget.style()); }
    KVNWidgetController *controller() const { return style()->controller(); }
    // Hover, then press at from and drag by delta in screen coordinates.
    void drag(const QPoint &from, const QPoint &delta)
    {
        sendMouse(&widget, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        sendMouse(&widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // The target is worked out in screen coordinates before the window moves. With the window
        // at (100, 100), a press at (60, 18) is (160, 118) on screen; a travel of (30, 20) leads
        // to (190, 138), sent as local (90, 38). No release is sent, so a caller that wants the
        // drag to end sends it.
        const QPoint target = widget.mapToGlobal(from) + delta;
        sendMouse(&widget, QEvent::MouseMove, widget.mapFromGlobal(target), Qt::NoButton, Qt::LeftButton);
    }
};

TEST(KitFramelessWindow, TitleButtonGeometry)
{
    const auto c20 = styleWith(styleIni(30, 20, 5));
    const auto c21 = styleWith(styleIni(30, 21, 5));
    const Qt::WindowFlags sys = Qt::WindowSystemMenuHint;
    // The buttons are placed from the right, 23 apart: 20 of width and a gap of 3 give left edges
    // at 276, 253 and 230. With minimize and close only, minimize moves up to 253. A button of
    // height 21 starts one row higher and still ends at row 29.
    const struct {
        const char *name;
        KVNCustomWidgetStyle *style;
        Qt::WindowFlags flags;
        int state;
        QStyle::SubControl part;
        QRect expected;
    } rows[] = {
        {"close", c20.get(), kAll | sys, 0, QStyle::SC_TitleBarCloseButton, QRect(QPoint(276, 10), QPoint(295, 29))},
        {"maximize", c20.get(), kAll | sys, 0, QStyle::SC_TitleBarMaxButton, QRect(QPoint(253, 10), QPoint(272, 29))},
        {"minimize", c20.get(), kAll | sys, 0, QStyle::SC_TitleBarMinButton, QRect(QPoint(230, 10), QPoint(249, 29))},
        {"label", c20.get(), kAll | sys, 0, QStyle::SC_TitleBarLabel, QRect(QPoint(6, 0), QPoint(214, 39))},
        {"c 21 puts the top at 9", c21.get(), kAll | sys, 0, QStyle::SC_TitleBarCloseButton, QRect(276, 9, 20, 21)},
        {"maximized: no maximize", c20.get(), kAll | sys, Qt::WindowMaximized, QStyle::SC_TitleBarMaxButton, QRect()},
        {"maximized: restore", c20.get(), kAll | sys, Qt::WindowMaximized, QStyle::SC_TitleBarNormalButton,
         QRect(253, 10, 20, 20)},
        {"no close hint", c20.get(), Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint, 0,
         QStyle::SC_TitleBarCloseButton, QRect()},
        {"minimize beside close only", c20.get(), Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | sys, 0,
         QStyle::SC_TitleBarMinButton, QRect(253, 10, 20, 20)},
        {"maximize alone", c20.get(), Qt::WindowMaximizeButtonHint, 0, QStyle::SC_TitleBarMaxButton,
         QRect(275, 10, 20, 20)},
        {"minimize alone", c20.get(), Qt::WindowMinimizeButtonHint, 0, QStyle::SC_TitleBarMinButton,
         QRect(275, 10, 20, 20)},
        // Two hints reserve 2b + r + t + s; without the system menu the label moves by (24, 2).
        {"label, two hints, no menu", c20.get(), Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint, 0,
         QStyle::SC_TitleBarLabel, QRect(QPoint(30, 2), QPoint(261, 41))},
    };
    for (const auto &row : rows) {
        QStyleOptionTitleBar opt;
        // Built from two corner points, which both belong to the rectangle, so this is 300 x 40.
        opt.rect = QRect(QPoint(0, 0), QPoint(299, 39));
        opt.titleBarFlags = row.flags;
        opt.titleBarState = row.state;
        // A part that the flags or the state switch off has to come back as an empty rectangle.
        // While maximised, the restore button takes the place of the maximise button.
        EXPECT_EQ(row.style->subControlRect(QStyle::CC_TitleBar, &opt, row.part), row.expected) << row.name;
    }
}

TEST(KitFramelessWindow, WithoutTitlePaintsNoTitleAndLeavesNoHoles)
{
    for (const bool hasTitle : {false, true}) {
        // Created before the widget, so the theme is in force when the widget gets its style and
        // is removed only after the widget is gone.
        uiextendstestsupport::ScratchTheme theme({{QStringLiteral("KVNCustomWidgetStyle"), styleIni(30, 20, 5, hasTitle)}});
        KWBCustomWidget widget;
        widget.setWindowTitle(QStringLiteral("TITLE TEXT"));
        widget.resize(300, 200);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget, ktest::kEventWaitMs));
        auto *style = qobject_cast<KVNCustomWidgetStyle *>(widget.style());
        ASSERT_NE(style, nullptr);
        // Without a title the caption region has to be the unbroken strip. With one, it has to
        // differ from it, because the title parts take their share.
        const QRegion caption = style->controller()->area(1).region;
        // Leaves 7 columns free on either side: at a width of 300 the strip is 286 wide and ends
        // before column 293.
        const QRect whole(7, 7, widget.width() - 14, 28);
        EXPECT_EQ(caption == QRegion(whole), !hasTitle) << hasTitle;
        const QImage image = widget.grab().toImage();
        int red = 0;
        for (int y = 5; y < 35; ++y)
            for (int x = 5; x < widget.width() - 5; ++x) {
                // The background is white and the title text is pure red, so only text can pass. A
                // pixel half covered by a letter is about (255, 128, 128) and is left out by the
                // limit on green, while a fully covered one counts.
                const QColor pixel = image.pixelColor(x, y);
                red += pixel.red() > 150 && pixel.green() < 100 ? 1 : 0;
            }
        EXPECT_EQ(red > 0, hasTitle) << hasTitle;
    }
}

TEST(KitFramelessWindow, DraggingTheCaptionMovesByTheMouseTravel)
{
    Window w;
    const QPoint start = w.widget.pos();
    w.drag(QPoint(60, 18), QPoint(30, 20));
    EXPECT_EQ(w.widget.pos(), start + QPoint(30, 20));
    // Hover tracking is off while the drag lasts and has to return with the release, which also
    // ends this drag before the next one begins.
    EXPECT_FALSE(w.widget.testAttribute(Qt::WA_Hover));
    sendMouse(&w.widget, QEvent::MouseButtonRelease, QPoint(60, 18), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(w.widget.testAttribute(Qt::WA_Hover));

    // Switching off resizing keeps the caption drag.
    w.widget.setMoveResizeEnabled(false);
    const QPoint again = w.widget.pos();
    w.drag(QPoint(60, 18), QPoint(-10, 5));
    EXPECT_EQ(w.widget.pos(), again + QPoint(-10, 5));
}

TEST(KitFramelessWindow, ResizingFromTheLeftPastTheMinimumKeepsTheRightEdge)
{
    Window w;
    w.widget.setMinimumSize(200, 150);
    const QRect before = w.widget.geometry();
    // Confirms that the press will land on the left edge, area 4; otherwise the drag would test
    // something else.
    ASSERT_EQ(w.controller()->areaAt(QPoint(5, 100)), 4);
    // The window covers columns 100 to 399. Pulling the left edge 40 outwards makes it 60 to 399,
    // and the right edge has to stay.
    w.drag(QPoint(5, 100), QPoint(-40, 0));
    EXPECT_EQ(w.widget.geometry(), before.adjusted(-40, 0, 0, 0));
    EXPECT_EQ(w.widget.cursor().shape(), Qt::SizeHorCursor);
    sendMouse(&w.widget, QEvent::MouseButtonRelease, QPoint(5, 100), Qt::LeftButton, Qt::NoButton);

    const QRect wider = w.widget.geometry();
    // Moving the edge 300 inwards would leave 340 - 300 = 40 columns, below the minimum of 200.
    // The left edge has to stop at column 200; if it went on, the window would be pushed to the
    // right.
    w.drag(QPoint(5, 100), QPoint(300, 0));
    EXPECT_EQ(w.widget.geometry().right(), wider.right());
    EXPECT_EQ(w.widget.width(), 200);
}

TEST(KitFramelessWindow, DoubleClickMaximisesOnlyWithTheMaximizeHint)
{
    Window w;
    const QPoint caption(60, 18);
    // This set lacks the maximise hint, so a double click on the caption has to leave the window
    // as it is.
    w.widget.setWindowFlags(Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    sendMouse(&w.widget, QEvent::MouseButtonDblClick, caption, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(w.widget.windowState(), Qt::WindowNoState);

    w.widget.setWindowFlags(kAll);
    sendMouse(&w.widget, QEvent::MouseButtonDblClick, caption, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(w.widget.windowState(), Qt::WindowMaximized);
    EXPECT_EQ(w.widget.geometry(), w.widget.screen()->availableGeometry());

    // The same gesture on a maximised window brings it back to normal.
    sendMouse(&w.widget, QEvent::MouseButtonDblClick, caption, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(w.widget.windowState(), Qt::WindowNoState);
}

TEST(KitFramelessWindow, MaximizeButtonMaximisesAndTheWindowThenStaysPut)
{
    Window w;
    auto *style = w.style();
    // The option records the window's state at the time of the call, so it is fetched again after
    // maximising; this one would still describe the normal title bar.
    const QStyleOptionTitleBar normal = style->titleBarOption(&w.widget);
    const QRect max = style->subControlRect(QStyle::CC_TitleBar, &normal, QStyle::SC_TitleBarMaxButton, &w.widget);
    ASSERT_TRUE(max.isValid());
    sendMouse(&w.widget, QEvent::MouseMove, max.center(), Qt::NoButton, Qt::NoButton);
    sendMouse(&w.widget, QEvent::MouseButtonPress, max.center(), Qt::LeftButton, Qt::LeftButton);
    sendMouse(&w.widget, QEvent::MouseButtonRelease, max.center(), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(w.widget.windowState(), Qt::WindowMaximized);
    const QRect area = w.widget.screen()->availableGeometry();
    EXPECT_EQ(w.widget.geometry(), area);

    const QStyleOptionTitleBar opt = style->titleBarOption(&w.widget);
    EXPECT_FALSE(style->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarMaxButton, &w.widget).isValid());
    EXPECT_TRUE(style->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarNormalButton, &w.widget).isValid());

    // No resize cursor on the edges, and a drag changes nothing.
    ASSERT_TRUE(ktest::waitFor([&] { return bool(!w.controller()->timerPending()); })) << "waited for !w.controller()->timerPending()";
    const QPoint leftEdge(5, 300);
    // The edge is still recognised while maximised, so the plain arrow below comes from the
    // window's state and not from a missing region.
    ASSERT_EQ(w.controller()->areaAt(leftEdge), 4);
    sendMouse(&w.widget, QEvent::MouseMove, leftEdge, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(w.widget.cursor().shape(), Qt::ArrowCursor);
    w.drag(QPoint(60, 18), QPoint(40, 40));
    EXPECT_EQ(w.widget.geometry(), area);
    w.drag(leftEdge, QPoint(40, 0));
    EXPECT_EQ(w.widget.geometry(), area);
}

TEST(KitFramelessWindow, BurstOfResizesRecomputesRegionsTwice)
{
    Window w;
    KVNWidgetController *controller = w.controller();
    // Lets the updates caused by showing the window finish, so that they do not count towards the
    // burst.
    ASSERT_TRUE(ktest::waitFor([&] { return bool(!controller->timerPending()); })) << "waited for !controller->timerPending()";
    const int before = controller->regionUpdates();
    for (int i = 1; i <= 20; ++i)
        w.widget.resize(300 + i, 200 + i);
    // The first of the 20 resizes updates the regions at once. The other 19 only leave the timer
    // pending, and its single run brings the total to two.
    EXPECT_EQ(controller->regionUpdates(), before + 1);
    EXPECT_TRUE(controller->timerPending());
    ASSERT_TRUE(ktest::waitFor([&] { return bool(!controller->timerPending()); })) << "waited for !controller->timerPending()";
    EXPECT_EQ(controller->regionUpdates(), before + 2);
    // The regions follow the last size.
    EXPECT_EQ(controller->areaAt(QPoint(w.widget.width() - 6, 100)), 5);
}

} // namespace kitframelesswindow_test

// Windows that a command opens end its request: as the expected pop-up, as the awaited window, or
// as an unexpected one that may be closed; a new message loop ends it too.
#include "katexternal.h"
#include "katprobe_test.h"
#include "kattaskcenter.h"

#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

namespace katpopup_test {

namespace {

struct Fixture : katprobe_test::Registered {
    Fixture()
    {
        window.setWindowTitle(QStringLiteral("Main"));
        window.setGeometry(100, 50, 300, 100);
        katprobe_test::newProbeButton(QStringLiteral("Probe"), &window)->setGeometry(10, 10, 60, 24);
        window.show();
    }
    ~Fixture() { katprobe_test::closeOpenedWindows(); }
    katprobe_test::WorkFolder folder;
    QWidget window;
};

struct Case {
    const char *path;
    int code;
    const char *body;
};

TEST(KatPopupStatuses, WindowsEndTheRequestByItsOptions)
{
    const Case cases[] = {
        {"Probe$openWindow(Save As)?PopupWindow=", 213, "Save As"},
        {"Probe$openWindow(Save As)?PopupWindow=Save As", 213, "Save As"},
        // Not the expected window: the form adapter tells its title (it has no content).
        {"Probe$openWindow(Other)", 519, "Other"},
        {"Probe$openTwo(Other,Target)?WaitForWindow=Target", 213, "Target"},
        {"Probe$openTwo(Other,Target)?WaitForWindow=T.*t", 213, "Target"},
        {"Probe$openTwo(Other,A Target)?WaitForWindow=Target", 213, "A Target"},
        {"Probe$takeInt(1)?PopupWindow=", 211, "int:1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        Fixture fixture;
        const kat::TestReply reply = katprobe_test::request(QString::fromUtf8(c.path));
        EXPECT_EQ(reply.returnCode, c.code);
        EXPECT_EQ(reply.body, QString::fromUtf8(c.body));
        EXPECT_EQ(KATTaskCenter::instance()->activeCount(), 0);
    }
}

TEST(KatPopupWildcard, APrefixPatternMatchesTheTextOnlyAfterTheCaptionsFirstCharacter)
{
    const Case cases[] = {
        {"Probe$openWindow(File Save)?PopupWindow=Save*.", 213, "File Save"},
        {"Probe$openWindow(XSave)?PopupWindow=Save*.", 213, "XSave"},
        // Beginning with the text does not count, but holding it again further on does.
        {"Probe$openWindow(Save As)?PopupWindow=Save*.", 519, "Save As"},
        {"Probe$openWindow(Save Save)?PopupWindow=Save*.", 213, "Save Save"},
        {"Probe$openWindow(Other)?PopupWindow=Save*.", 519, "Other"},
        // The same rule for an awaited window's text.
        {"Probe$openTwo(Target X,Target Target)?WaitForWindow=Target", 213, "Target Target"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        Fixture fixture;
        const kat::TestReply reply = katprobe_test::request(QString::fromUtf8(c.path));
        EXPECT_EQ(reply.returnCode, c.code);
        EXPECT_EQ(reply.body, QString::fromUtf8(c.body));
        EXPECT_EQ(KATTaskCenter::instance()->activeCount(), 0);
    }
}

TEST(KatPopupStatuses, AnUnexpectedMessageBoxGivesItsInformationAndMayBeClosed)
{
    Fixture fixture;
    const kat::TestReply open = katprobe_test::request(QStringLiteral("Probe$openBox()"), [] {
        EXPECT_EQ(katprobe_test::visibleProbeBoxes(), 1);
        katprobe_test::closeProbeBoxes();
    });
    EXPECT_EQ(open.returnCode, 519);
    EXPECT_TRUE(open.body.startsWith(QStringLiteral("Notice\r\n"))) << qPrintable(open.body);
    EXPECT_TRUE(open.body.contains(QStringLiteral("ClassName: QLabel Context: The box is open.")));
    EXPECT_FALSE(fixture.folder.logText().contains(QStringLiteral("Close UnExWin:")));

    // Closed by the engine: the command returns without the test touching the box.
    const kat::TestReply closed = katprobe_test::request(QStringLiteral("Probe$openBox()?CloseUnExpactPopupWindow"));
    EXPECT_EQ(closed.returnCode, 519);
    EXPECT_EQ(closed.body, open.body);
    EXPECT_EQ(katprobe_test::visibleProbeBoxes(), 0);
    EXPECT_TRUE(fixture.folder.logText().contains(QStringLiteral("Close UnExWin:Notice\r\n")))
        << qPrintable(fixture.folder.logText());
    EXPECT_EQ(KATTaskCenter::instance()->activeCount(), 0);
}

TEST(KatPopupStatuses, ANewMessageLoopEndsTheRunningRequestOnly)
{
    Fixture fixture;
    const kat::TestReply reply = katprobe_test::request(QStringLiteral("Probe$announceLoop()"));
    EXPECT_EQ(reply.returnCode, 221);
    EXPECT_EQ(reply.body, QString());

    // Without a request the announcement passes on untouched.
    KATBlockEvent event;
    kat::externalServer();
    EXPECT_FALSE(KATTaskCenter::instance()->eventFilter(&fixture.window, &event));
    kat::externalServer()->notifyNewMessageLoop();
    EXPECT_EQ(katprobe_test::request(QStringLiteral("Probe$takeInt(2)")).body, QStringLiteral("int:2"));
}

TEST(KatPopupStatuses, ShownMenusAreTrackedUntilHidden)
{
    Fixture fixture;
    KATTaskCenter *centre = KATTaskCenter::instance();
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    menu.popup(QPoint(120, 80));
    ASSERT_EQ(centre->popupCount(), 1);
    EXPECT_EQ(centre->popupAt(0), &menu);
    EXPECT_EQ(centre->popupAt(1), nullptr);
    menu.hide();
    EXPECT_EQ(centre->popupCount(), 0);
}

} // namespace

} // namespace katpopup_test

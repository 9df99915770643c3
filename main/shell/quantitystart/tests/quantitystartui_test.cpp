// The quantity programs' start without the network: the small notice on a stepped clock, the
// flow window brought forward by kind and title, and the step machine over a recorded login and
// a recorded job opener.
#include "kministeppedclock.h"
#include "quantitystart/kmxminiwindow.h"
#include "quantitystart/kquantitystart.h"
#include "shellrecordingopener.h"
#include "shelltestsupport.h"

#include "kmxmain.h"
#include "kmxstartup.h"
#include "kshellservices.h"
#include "kshellwindows.h"
#include "pages/kflowwindows.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace quantitystartui_test {

namespace {

// Asked afresh at each use, so it needs the application that shelltest::init sets up. The cases
// compute with the width and height only, not with the area's own corner.
QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Runs the application's own event loop with the steps queued in it; the loop's result, or 99
// when nothing quit it within a second of the steps.
int runLoop(const std::function<void()> &steps)
{
    QTimer::singleShot(0, steps);
    QTimer guard;
    // The guard's 99 stays apart from the results the cases expect: 0 from a quit and 7 from a
    // case that ends the loop itself.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    QTimer::singleShot(0, [&guard] { guard.start(1000); });
    return QApplication::exec();
}

std::unique_ptr<QWidget> flowWindow(const QString &title)
{
    // A plain top-level widget is enough, since kshell looks for a flow window by its title. The
    // 300 by 200 size returns in the centre positions the cases compute, and the window stays
    // hidden until something shows it.
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    window->resize(300, 200);
    return window;
}

// Gives each case the same start: an empty list of usage events, the kind KVQ and a clock of its
// own. The clock is a member, so it outlives the notices, which are locals of the test bodies.
class ShellQuantityStartUi : public ::testing::Test {
protected:
    void SetUp() override
    {
        shelltest::init();
        // Drops the events of earlier cases of this process, because the cases compare the whole
        // list and not just its last entry.
        shelltest::takeUsageEvents();
        g_pFromOtherAppArg->m_strAppType = QStringLiteral("KVQ");
    }
    void TearDown() override
    {
        // The flag is process-wide and making a KMiniWindow sets it. Left set, it would make
        // showFlowWindow in a later case put its window outside the available area.
        kshell::setMiniWindowWaiting(false);
        g_pFromOtherAppArg->m_strAppType.clear();
    }
    KMiniSteppedClock clock;
};

TEST_F(ShellQuantityStartUi, TheNoticeSitsAboveTheLowerRightCornerWithItsTexts)
{
    KMiniWindow notice;
    EXPECT_TRUE(kshell::isMiniWindowWaiting());
    EXPECT_TRUE(notice.quitsOnClose());
    EXPECT_EQ(notice.windowTitle(), QStringLiteral("造价罗盘通知窗口"));
    EXPECT_TRUE(notice.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(notice.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(notice.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(notice.size(), QSize(376, 220));
    EXPECT_EQ(notice.minimumSize(), QSize(376, 220));
    // With an available area of 1920 by 1040 this is (1539, 720): 5 pixels from the right edge and
    // 100 above the bottom.
    EXPECT_EQ(notice.pos(), QPoint(area().width() - 376 - 5, area().height() - 220 - 100));
    EXPECT_EQ(notice.m_calcButton->text(), QStringLiteral("计算指标"));
    EXPECT_EQ(notice.m_nextButton->text(), QStringLiteral("下次计算"));
    EXPECT_EQ(notice.m_nextButton->objectName(), QStringLiteral("pushButton_JXHT"));
    EXPECT_EQ(notice.m_closeButton->objectName(), QStringLiteral("pushButton_Close"));
    QStringList texts;
    // Labels that carry only a picture have no text and are skipped. The comparison below also
    // fixes the order in which findChildren returns the others.
    for (const QLabel *label : notice.findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("TextLabel"), QStringLiteral("您的工程已成功保存，建议您启动"),
                                  QStringLiteral("造价罗盘进行指标积累和审核")}));
    // A QPixmap is null when its resource is not linked into the program or cannot be decoded, so
    // this catches a picture that would otherwise just be blank.
    for (const char *image : {":/images/Resources/mini_logo.png", ":/images/Resources/mini_close.png",
                              ":/images/Resources/mini_11.png", ":/images/Resources/mini_button.png"})
        EXPECT_FALSE(QPixmap(QLatin1String(image)).isNull()) << image;
}

TEST_F(ShellQuantityStartUi, WithoutAClickTheFadeStartsAtTenSecondsAndTheProgramQuitsAtFourteen)
{
    KMiniWindow notice;
    notice.show();
    const int result = runLoop([&] {
        // The steps add up to the two limits: 9999 + 1 starts the fade at 10000, and 2000 + 1999 +
        // 1 ends it at 14000. Each limit is checked one millisecond before it is reached.
        clock.advance(9999);
        EXPECT_FALSE(clock.fading());
        clock.advance(1);
        // A failed ASSERT leaves only this lambda, not the test. Nothing then quits the loop, and
        // the guard ends it with 99.
        ASSERT_TRUE(clock.fading());
        EXPECT_EQ(notice.fadeAnimation()->duration(), 4000);
        clock.advance(2000);
        // 2000 of 4000 ms is half the fade. The tolerance leaves room for rounding of the opacity.
        EXPECT_NEAR(notice.windowOpacity(), 0.5, 0.02);
        EXPECT_TRUE(notice.isVisible());
        clock.advance(1999);
        // Taking the events also empties the list, which loses nothing here because it must still
        // be empty. The closing event checked after the loop can therefore come only from the last
        // millisecond.
        EXPECT_TRUE(shelltest::takeUsageEvents().isEmpty());
        clock.advance(1);
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(notice.isVisible());
    EXPECT_EQ(shelltest::takeUsageEvents(), QStringList{QStringLiteral("minimsg_close")});
}

TEST_F(ShellQuantityStartUi, DecliningByEitherButtonQuitsWithItsEvent)
{
    // Pointers to members let one loop press either button. Each round makes a new notice and runs
    // the loop again, since the previous round closed the one and quit the other.
    const struct {
        QPushButton *KMiniWindow::*button;
        const char *event;
    } cases[] = {{&KMiniWindow::m_nextButton, "minimsg_next"}, {&KMiniWindow::m_closeButton, "minimsg_close"}};
    for (const auto &c : cases) {
        KMiniWindow notice;
        notice.show();
        const int result = runLoop([&] { QTest::mouseClick(notice.*c.button, Qt::LeftButton); });
        EXPECT_EQ(result, 0) << c.event;
        EXPECT_FALSE(notice.isVisible());
        EXPECT_EQ(shelltest::takeUsageEvents(), QStringList{QLatin1String(c.event)});
    }
}

TEST_F(ShellQuantityStartUi, AfterComputingTheFadeClosesTheHiddenNoticeWithoutQuitting)
{
    auto flow = flowWindow(QStringLiteral("造价罗盘-土建算量指标计算"));
    KMiniWindow notice;
    notice.show();
    // Before the click the flow window is shown just outside the available area.
    kshell::showFlowWindow(flow.get());
    // The position equals the area's size, for example (1920, 1040), so the window counts as
    // visible while lying just past the lower right corner.
    EXPECT_EQ(flow->pos(), QPoint(area().width(), area().height()));

    const int result = runLoop([&] {
        // The click comes when the fade has already begun, so the animation goes on over a hidden
        // notice. The last 4000 ms let it finish, which still records minimsg_close but must no
        // longer quit.
        clock.advance(10000);
        ASSERT_TRUE(clock.fading());
        QTest::mouseClick(notice.m_calcButton, Qt::LeftButton);
        EXPECT_FALSE(notice.isVisible());
        EXPECT_FALSE(kshell::isMiniWindowWaiting());
        EXPECT_FALSE(notice.quitsOnClose());
        // The click moves the window from outside to the centre: with 1920 by 1040 that is (810,
        // 420).
        EXPECT_EQ(flow->pos(), QPoint((area().width() - 300) / 2, (area().height() - 200) / 2));
        EXPECT_TRUE(flow->isVisible());
        clock.advance(4000);
        EXPECT_FALSE(clock.fading());
        // The case ends the loop with a number of its own, because after the click the notice no
        // longer does so.
        QCoreApplication::exit(7);
    });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(shelltest::takeUsageEvents(), (QStringList{QStringLiteral("ninimsg_calc"), QStringLiteral("minimsg_close")}));

    // Afterwards a flow window shows where it is.
    flow->move(40, 50);
    // Hidden first, so that showFlowWindow has to show it again. The waiting flag was cleared by
    // the click, and the window must keep (40, 50) instead of going outside the area.
    flow->hide();
    kshell::showFlowWindow(flow.get());
    EXPECT_EQ(flow->pos(), QPoint(40, 50));
    EXPECT_TRUE(flow->isVisible());
}

TEST_F(ShellQuantityStartUi, TheKindIsComparedWithoutCaseAndTheTitleExactly)
{
    auto civil = flowWindow(QStringLiteral("造价罗盘-土建算量指标计算"));
    auto rebar = flowWindow(QStringLiteral("造价罗盘-钢筋算量指标计算"));
    // Differs from the civil title by one trailing space, so a search that trims or compares only
    // the beginning would find it as well.
    auto almost = flowWindow(QStringLiteral("造价罗盘-土建算量指标计算 "));
    const struct {
        const char *kind;
        QWidget *found;
    } cases[] = {{"kvq", civil.get()}, {"KVQ", civil.get()}, {"Krb", rebar.get()}, {"KCE", nullptr}, {"", nullptr}};
    const QPoint centre((area().width() - 300) / 2, (area().height() - 200) / 2);
    for (const auto &c : cases) {
        for (QWidget *w : {civil.get(), rebar.get(), almost.get()}) {
            w->hide();
            w->move(1, 2);
        }
        // Geometry news of the last run reach the windows first.
        QApplication::processEvents();
        // Moved a second time because the events just processed may have changed the positions,
        // and the checks below need (1, 2) exactly.
        for (QWidget *w : {civil.get(), rebar.get(), almost.get()})
            w->move(1, 2);
        EXPECT_EQ(kshell::bringFlowWindowForward(QLatin1String(c.kind)), c.found != nullptr) << c.kind;
        // Looks at all three windows in each round: the found one is shown and centred, and the
        // others must stay hidden where they were. For KCE and the empty kind no window may
        // change.
        for (QWidget *w : {civil.get(), rebar.get(), almost.get()}) {
            EXPECT_EQ(w->isVisible(), w == c.found) << c.kind;
            EXPECT_EQ(w->pos(), w == c.found ? centre : QPoint(1, 2)) << c.kind;
        }
    }
    // Only the exact title is taken.
    civil.reset();
    EXPECT_FALSE(kshell::bringFlowWindowForward(QStringLiteral("kvq")));
    EXPECT_FALSE(almost->isVisible());

    // The notice's button with no flow window open yet only hides the notice.
    KMiniWindow notice;
    notice.show();
    QTest::mouseClick(notice.m_calcButton, Qt::LeftButton);
    EXPECT_FALSE(notice.isVisible());
}

// The step machine over a recorded login and opener.
struct Steps {
    RecordingOpener opener;
    // Whoever listens at the moment: the login hook adds an observer and the stop hook takes it
    // out again, so answer() reaches nobody once the machine has stopped listening.
    QList<ILoginActionObserver *> observers;
    QStringList logins;
    int stops = 0;
    Steps()
    {
        // Both hooks capture this object, so they must not outlive it; the destructor replaces
        // them with empty ones.
        kshell::setLoginHooks(
            [this](ILoginActionObserver *o, const QString &user, const QString &password) {
                observers << o;
                logins << user + QLatin1Char('/') + password;
                return true;
            },
            [this](ILoginActionObserver *o) {
                observers.removeAll(o);
                ++stops;
            });
    }
    ~Steps()
    {
        kshell::setLoginHooks({}, {});
        // The machine is shared by the whole process and keeps its main window. Deleting the
        // window and clearing the pointer lets the next round start from null, which the step test
        // checks before it answers the login.
        WorkOfKVQKRB *machine = WorkOfKVQKRB::getInstance();
        delete machine->m_pMainWindow;
        machine->m_pMainWindow = nullptr;
    }
    // The answer the action service gives to whoever still listens.
    void answer(int status, int error)
    {
        // Works on a copy, because an observer may call the stop hook from inside onLoginStatus
        // and so change the list during the loop.
        const QList<ILoginActionObserver *> now = observers;
        for (ILoginActionObserver *o : now)
            o->onLoginStatus(status, error);
    }
};

TEST_F(ShellQuantityStartUi, TheStepMachineLogsInThenOpensTheFileOfItsKindOnce)
{
    // The path is the same in every row, so the kind alone picks the call. Here it is compared
    // exactly: KVQ leads to check1, while KRB and also the lower-case kvq lead to check2. The last
    // two rows carry a failed login.
    const struct {
        const char *kind;
        const char *call;
        int status;
        int error;
    } cases[] = {{"KVQ", "check1:/p/a.KVQ9", 1, 0}, {"KRB", "check2:/p/a.KVQ9", 1, 0},
                 {"kvq", "check2:/p/a.KVQ9", 2, 1}, {"KVQ", "check1:/p/a.KVQ9", 2, 2}};
    for (const auto &c : cases) {
        Steps steps;
        g_pFromOtherAppArg->m_strAppType = QLatin1String(c.kind);
        g_pFromOtherAppArg->m_strFilePath = QStringLiteral("/p/a.KVQ9");
        g_pFromOtherAppArg->m_strUserName = QStringLiteral("alice");
        g_pFromOtherAppArg->m_strPassword = QStringLiteral("pw-1");
        WorkOfKVQKRB *machine = WorkOfKVQKRB::getInstance();
        // None of these steps may log in or open anything; step 0 below is the one that starts the
        // work.
        for (int other : {5, -1, 2})
            machine->doStep(other);
        EXPECT_TRUE(steps.logins.isEmpty());
        EXPECT_TRUE(steps.opener.calls.isEmpty());

        machine->doStep(0);
        EXPECT_EQ(steps.logins, QStringList{QStringLiteral("alice/pw-1")});
        EXPECT_TRUE(steps.opener.calls.isEmpty());
        // The main window is made when the login has been answered, not when it is asked for.
        EXPECT_EQ(machine->m_pMainWindow, nullptr);

        // A failed login goes on all the same.
        steps.answer(c.status, c.error);
        ASSERT_NE(machine->m_pMainWindow, nullptr) << c.kind;
        EXPECT_FALSE(machine->m_pMainWindow->isVisible());
        EXPECT_EQ(steps.opener.calls, QStringList{QLatin1String(c.call)}) << c.kind;
        EXPECT_EQ(steps.stops, 1);

        // A later login of the user does not open the file again.
        KMXMain *window = machine->m_pMainWindow;
        // Called directly, because the machine has left the observer list and answer() would no
        // longer reach it.
        machine->onLoginStatus(1, 0);
        EXPECT_EQ(steps.opener.calls.size(), 1);
        EXPECT_EQ(machine->m_pMainWindow, window);
    }
}

TEST_F(ShellQuantityStartUi, EmptyArgumentsReachTheLoginAndTheOpenerAsEmptyTexts)
{
    Steps steps;
    *g_pFromOtherAppArg = KFromOtherAppArgument();
    // The reset above also cleared the kind set in SetUp. The recorded login is therefore an empty
    // user, the slash and an empty password, and an empty kind goes to check2 like everything that
    // is not exactly KVQ.
    WorkOfKVQKRB::getInstance()->doStep(0);
    EXPECT_EQ(steps.logins, QStringList{QStringLiteral("/")});
    steps.answer(2, 1);
    EXPECT_EQ(steps.opener.calls, QStringList{QStringLiteral("check2:")});
}

} // namespace

} // namespace quantitystartui_test

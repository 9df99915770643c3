// The advertisement window driven slot by slot, offscreen: the rise, the hold, the fade, and
// clicks that start a stand-in of the main program from the window's program folder.
#include "kadwindow.h"
#include "kmxmainstarter.h"
#include "kstandin.h"
#include "ktestsupport.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kadwindow_test {

namespace {

void initApplication() { ktest::application<QApplication>("kadwindow_tests"); }

QRect area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A program folder holding the stand-in main program, which records every start.
class KAdWindowShow : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString record;
    int askedBefore = 0; // the starter's count as the test, or its case, began

    void SetUp() override
    {
        initApplication();
        const QString main = root.path() + "/KMXMain";
        ASSERT_TRUE(QFile::copy(ktest::standInPath("KMXMain"), main));
        QFile::setPermissions(main, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        record = root.path() + "/main.jsonl";
        qputenv("KTB_STANDIN_RECORD", record.toUtf8());
        KMXMainStarter::setProgramFolder(root.path());
        askedBefore = KMXMainStarter::startsAsked();
    }

    void TearDown() override
    {
        for (const QJsonObject &s : ktest::recordsOf(record, "start"))
            ::kill(pid_t(s.value("pid").toInt()), SIGKILL);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    int starts() const { return ktest::recordsOf(record, "start").size(); }

    // The starts the click asked for, counted once what it posted has run; each is waited for
    // until the program it started has recorded itself (so the tear-down ends it).
    int startsAfterClick()
    {
        EXPECT_TRUE(ktest::afterPostedEvents());
        const int asked = KMXMainStarter::startsAsked() - askedBefore;
        askedBefore = KMXMainStarter::startsAsked();
        EXPECT_TRUE(ktest::waitFor([&] { return starts() >= asked; })) << asked << " asked, " << starts() << " started";
        EXPECT_EQ(starts(), asked);
        return asked;
    }

    static void release(KAdWindow *window, Qt::MouseButton button)
    {
        QTest::mouseRelease(window->picture(), button, {}, QPoint(200, 100));
    }

    // Returns what a local event loop ended with: 0 when the window quit the application.
    static int loopResultAfter(KAdWindow *window, void (KAdWindow::*slot)())
    {
        QEventLoop loop;
        QTimer::singleShot(0, window, slot);
        // A window that stays lets this end the loop; one that quits does so in the slot, run first.
        QTimer::singleShot(500, &loop, [&loop] { loop.exit(7); }); // no time bound: see above
        const int result = loop.exec();
        // After a quit every new local loop of the thread ends at once until the application's
        // own loop has run: run it once, so that the next cases' loops work.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        return result;
    }
};

TEST_F(KAdWindowShow, TheFormAndItsPlace)
{
    KAdWindow window(false);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(window.objectName(), "KAdWindow");
    EXPECT_EQ(window.size(), QSize(400, 225));
    EXPECT_EQ(window.minimumSize(), QSize(400, 225));
    EXPECT_EQ(window.maximumSize(), QSize(400, 225));
    EXPECT_EQ(window.windowTitle(), "KAdWindow");
    EXPECT_EQ(int(window.windowFlags() & (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)), 0x40800);
    EXPECT_EQ(window.picture()->objectName(), "label");
    EXPECT_EQ(window.picture()->styleSheet(), "background-image: url(:/images/Resources/ad31.jpg);");
    EXPECT_EQ(QPixmap(":/images/Resources/ad31.jpg").size(), QSize(400, 225));
    EXPECT_EQ(window.pos(), QPoint(area().width() - 400, area().height()));
    EXPECT_TRUE(window.isHidden());
    KAdWindow deleting(false);
    EXPECT_TRUE(deleting.testAttribute(Qt::WA_DeleteOnClose));
}

// Needs the step counter as the program starts, so it runs in a process of its own.
TEST_F(KAdWindowShow, RisesInGrowingStepsHoldsAndFades)
{
    if (KAdWindow::stepCounter() != 0)
        GTEST_SKIP() << "the step counter was used by an earlier test of this process";
    QPointer<KAdWindow> window = new KAdWindow(false);
    window->start();
    ASSERT_TRUE(window->timer());
    EXPECT_EQ(window->timer()->interval(), 10);
    EXPECT_TRUE(window->isVisible());
    QList<int> steps;
    for (int i = 0; i < 20 && window->timer()->interval() == 10; ++i) {
        const int before = window->y();
        window->slot_move();
        steps << before - window->y();
    }
    EXPECT_EQ(steps, (QList<int>{12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32}));
    EXPECT_EQ(window->y() + window->height(), area().height() - 17);
    EXPECT_EQ(window->x(), area().width() - 400);
    EXPECT_EQ(KAdWindow::stepCounter(), 22);

    // Holding: five seconds, then the fade.
    ASSERT_TRUE(window->timer());
    EXPECT_EQ(window->timer()->interval(), 5000);
    EXPECT_TRUE(window->timer()->isActive());
    window->slot_onHide();
    EXPECT_EQ(window->timer(), nullptr);
    QPropertyAnimation *fade = window->fadeAnimation();
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->propertyName(), "windowOpacity");
    EXPECT_EQ(fade->targetObject(), window.data());
    EXPECT_EQ(fade->duration(), 3000);
    EXPECT_EQ(fade->startValue().toDouble(), 1.0);
    EXPECT_EQ(fade->endValue().toDouble(), 0.0);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);

    // The fade's end closes and deletes the window.
    fade->setCurrentTime(3000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());

    // A second window of the process goes on counting.
    KAdWindow second(false);
    second.setAttribute(Qt::WA_DeleteOnClose, false);
    const int before = second.y();
    second.slot_move();
    EXPECT_EQ(before - second.y(), 34);
}

TEST_F(KAdWindowShow, AReleaseWhileRisingOrHoldingStartsTheMainProgramOnce)
{
    struct Case {
        const char *phase;
        Qt::MouseButton button;
    } cases[] = {{"rising", Qt::LeftButton}, {"holding", Qt::RightButton}, {"rising", Qt::MiddleButton}};
    for (const Case &c : cases) {
        QFile::remove(record);
        QPointer<KAdWindow> window = new KAdWindow(false);
        window->start();
        if (QByteArray(c.phase) == "holding")
            window->slot_onShow();
        release(window, c.button);
        EXPECT_FALSE(window->isVisible()) << c.phase;
        // A second release before the window is gone starts nothing more.
        release(window, c.button);
        EXPECT_EQ(startsAfterClick(), 1) << c.phase;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << c.phase;
        TearDown();
    }
}

TEST_F(KAdWindowShow, AReleaseDuringTheFadeDoesNothing)
{
    KAdWindow window(false);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.start();
    window.slot_onShow();
    window.slot_onHide();
    release(&window, Qt::LeftButton);
    EXPECT_EQ(startsAfterClick(), 0);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(KAdWindowShow, QuitOnExitDecidesWhetherTheApplicationEnds)
{
    QPointer<KAdWindow> staying = new KAdWindow(false);
    staying->start();
    EXPECT_EQ(loopResultAfter(staying, &KAdWindow::slot_onExit), 7);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(staying.isNull());

    QPointer<KAdWindow> quitting = new KAdWindow(true);
    quitting->start();
    EXPECT_EQ(loopResultAfter(quitting, &KAdWindow::slot_onExit), 0);
}

TEST_F(KAdWindowShow, AClickThatStartsTheMainProgramAlsoQuitsWhenAsked)
{
    QPointer<KAdWindow> window = new KAdWindow(true);
    window->start();
    EXPECT_EQ(loopResultAfter(window, &KAdWindow::slot_onRun), 0);
    EXPECT_EQ(startsAfterClick(), 1);
}

// No main program in the folder: the window closes as after a start.
TEST_F(KAdWindowShow, AMainProgramThatCannotStartStillClosesTheWindow)
{
    QFile::remove(root.path() + "/KMXMain");
    QPointer<KAdWindow> window = new KAdWindow(false);
    window->start();
    release(window, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
}

} // namespace

} // namespace kadwindow_test

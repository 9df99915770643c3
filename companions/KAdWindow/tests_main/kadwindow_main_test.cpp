// The main program's variant of the advertisement window: the same show, but a click does nothing.
#include "kadwindow.h"
#include "ktestsupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kadwindow_main_test {

namespace {

void initApplication() { ktest::application<QApplication>("kadwindow_main_tests"); }

struct Probe : KAdWindow {
    Probe() : KAdWindow(false) {}
    using KAdWindow::eventFilter;
};

TEST(KAdWindowShowMainProgram, AClickDoesNothingAndTheShowRunsOn)
{
    initApplication();
    QPointer<Probe> window = new Probe;
    const QMetaObject *meta = window->metaObject();
    EXPECT_EQ(meta->indexOfSignal("sig_clicked()"), -1);
    EXPECT_EQ(meta->indexOfSlot("slot_onRun()"), -1);
    for (const char *slot : {"start()", "slot_move()", "slot_onShow()", "slot_onHide()", "slot_onExit()"})
        EXPECT_GE(meta->indexOfSlot(slot), 0) << slot;

    window->start();
    const int y = window->y();
    window->slot_move();
    EXPECT_LT(window->y(), y);
    // The filter passes the release on to the picture and nothing else happens.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(window->eventFilter(window->picture(), &release));
    QTest::mouseRelease(window->picture(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(window->isVisible());
    window->slot_onShow();
    EXPECT_EQ(window->timer()->interval(), 5000);
    window->slot_onExit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

} // namespace

} // namespace kadwindow_main_test

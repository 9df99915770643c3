// The window mover: presses, moves and releases on the watched widget move the target window by
// what the cursor moved; other widgets' events and moves without a held button do not.
#include "comparetestsupport.h"

#include "kmovehandler.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmovehandler_test {

namespace {

enum class Kind { Press, Move, MoveNoButton, Release };

struct Step {
    Kind kind;
    int x, y;           // global cursor position
    bool onOther;       // sent to a widget the handler does not watch
};

// Counts what reaches the watched widget after the handler's filter.
class Seen : public QObject {
public:
    int events = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        events += e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove
                  || e->type() == QEvent::MouseButtonRelease;
        return false;
    }
};

void send(QWidget *to, const Step &s)
{
    const QPoint global(s.x, s.y);
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons held = Qt::LeftButton;
    switch (s.kind) {
    case Kind::Press:
        type = QEvent::MouseButtonPress;
        button = Qt::LeftButton;
        break;
    case Kind::Move:
        break;
    case Kind::MoveNoButton:
        held = Qt::NoButton;
        break;
    case Kind::Release:
        type = QEvent::MouseButtonRelease;
        button = Qt::LeftButton;
        held = Qt::NoButton;
        break;
    }
    QMouseEvent event(type, to->mapFromGlobal(global), global, button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

struct Case {
    const char *name;
    std::vector<Step> steps;
    QPoint moved; // where the target ends, relative to where it started
};

} // namespace

TEST(KMoveHandler, TheTargetFollowsTheCursorOnlyWhileAButtonIsHeldAfterAPressOnTheWatchedWidget)
{
    kcomparetest::ensureApp();
    const Case cases[] = {
        {"a move without a press", {{Kind::Move, 150, 150, false}}, {0, 0}},
        {"press, move by (+30, +12), release", {{Kind::Press, 100, 100, false}, {Kind::Move, 130, 112, false}, {Kind::Release, 130, 112, false}}, {30, 12}},
        {"moves after the release", {{Kind::Press, 100, 100, false}, {Kind::Release, 100, 100, false}, {Kind::Move, 140, 140, false}}, {0, 0}},
        {"a move with no button held, then a fresh drag",
         {{Kind::Press, 100, 100, false}, {Kind::MoveNoButton, 160, 170, false}, {Kind::Press, 200, 200, false}, {Kind::Move, 190, 205, false}},
         {-10, 5}},
        {"another widget's press and move", {{Kind::Press, 100, 100, true}, {Kind::Move, 130, 112, true}}, {0, 0}},
        {"two moves of one drag", {{Kind::Press, 10, 10, false}, {Kind::Move, 20, 10, false}, {Kind::Move, 15, 40, false}}, {5, 30}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.move(300, 200);
        auto *title = new QWidget(&window);
        // Moves without a held button reach a widget only while it tracks the mouse.
        title->setMouseTracking(true);
        auto *other = new QWidget(&window);
        Seen seen;
        title->installEventFilter(&seen);
        auto *handler = new KMoveHandler(title, &window);
        handler->setTarget(&window);
        EXPECT_EQ(handler->target(), &window);
        const QPoint start = window.pos();
        int onTitle = 0;
        for (const Step &s : c.steps) {
            send(s.onOther ? other : title, s);
            onTitle += s.onOther ? 0 : 1;
        }
        EXPECT_EQ(window.pos() - start, c.moved);
        // The watched widget still gets every event.
        EXPECT_EQ(seen.events, onTitle);
    }
    // A null watched object: nothing to install on, nothing breaks.
    KMoveHandler none(nullptr, nullptr);
    EXPECT_EQ(none.target(), nullptr);
}

} // namespace kmovehandler_test

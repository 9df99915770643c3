/*
 * Plays mouse and keyboard input at controls by three routes: system input through
 * kinput::systemInput(), window input addressed to the top-level QWindow carrying an object, and
 * Qt events delivered straight to a widget. Points arrive in global coordinates and are mapped to
 * the receiver just before use. Down calls on the first two routes note what they press in one
 * shared HeldInput, the matching up calls remove it, and releaseHeldInput() lets go of the rest
 * when a command ends. Window and system keys take their codes from virtualKeyCode(), which raises
 * an engine error for a name it cannot map.
 */
#include "katinput.h"
#include "katexceptions.h"
#include "text/kgbkcodec.h"
#include "kinput.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVector>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <climits>

namespace kat {

namespace {

// The widget and the window that window input for an object goes to: the object or its
// nearest widget ancestor, and the top-level window that carries it.
struct WindowTarget {
    QWidget *widget = nullptr;
    QWindow *window = nullptr;
};

WindowTarget windowTarget(QObject *object)
{
    // A widget whose top-level window has no native handle yet is passed over and the walk goes on
    // to its parents. Both members of the result are set or both are null, so callers test the
    // window alone.
    for (QObject *o = object; o; o = o->parent()) {
        if (!o->isWidgetType())
            continue;
        auto *w = static_cast<QWidget *>(o);
        if (QWindow *window = w->window()->windowHandle())
            return {w, window};
    }
    return {};
}

QWidget *asWidget(QObject *object)
{
    return object && object->isWidgetType() ? static_cast<QWidget *>(object) : nullptr;
}

// What window and system input still hold, so that a command never leaves a button or key down.
struct HeldInput {
    // These bits double as the button state reported in later window mouse events, so they must be
    // right before an event is sent, not after.
    Qt::MouseButtons windowButtons;
    // QPointer turns null when the window is destroyed, so a late release is dropped instead of
    // reaching a dead window. Only the window of the latest press is kept.
    QPointer<QWindow> buttonWindow;
    // May hold the same code twice when a key is pressed twice; each key up removes one entry.
    QVector<int> windowKeys;
    QPointer<QWindow> keyWindow;
    QVector<Qt::MouseButton> systemButtons;
};

HeldInput &held()
{
    static HeldInput h;
    return h;
}

// Counts context-menu events, so that a right release adds one only when the platform's own
// delivery of the press or release made none.
class ContextMenuCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // One menu event can be counted more than once, because an application filter sees it
        // again for each parent it propagates to. The count is therefore only compared for change,
        // never read as a number of menus.
        if (event->type() == QEvent::ContextMenu)
            ++count;
        // Returning false lets the event go on to its receiver.
        return false;
    }
};

ContextMenuCounter *contextMenuCounter()
{
    // The counter belongs to qApp and dies with it. The QPointer notices this, so a later
    // application object gets a new counter; without an application the result is null.
    static QPointer<ContextMenuCounter> counter;
    if (!counter && qApp) {
        counter = new ContextMenuCounter;
        counter->setParent(qApp);
        qApp->installEventFilter(counter);
    }
    return counter;
}

// Menu count noted just before a right press, or -1 when no right press is waiting for its
// release.
int g_menusAtRightPress = -1;

Qt::MouseButton messageButton(const QString &button)
{
    const QString b = button.toLower();
    // Falls back to the left button without an error. The callers run buttonMessage() first, which
    // rejects unknown names and reports an empty one, so only l, r and m arrive here.
    return b == QLatin1String("r") ? Qt::RightButton : b == QLatin1String("m") ? Qt::MiddleButton : Qt::LeftButton;
}

void deliver(QObject *target, QEvent *event)
{
    // sendEvent runs the handlers before it returns, so events may live on the caller's stack, and
    // the target may be gone afterwards.
    QApplication::sendEvent(target, event);
}

// The child of the widget at a global point, else the widget.
QWidget *childAtGlobal(QWidget *widget, const QPoint &global)
{
    QWidget *child = widget->childAt(widget->mapFromGlobal(global));
    return child ? child : widget;
}

void sendKeyPair(QWidget *target, int qtKey)
{
    // The events carry no text, so they work as navigation or command keys and type no character.
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, QString(), false, 1);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, QString(), false, 1);
    deliver(target, &press);
    deliver(target, &release);
}

void bringToFront(QObject *object)
{
    const WindowTarget t = windowTarget(object);
    if (!t.window || QGuiApplication::focusWindow() == t.window)
        return;
    QWidget *top = t.widget->window();
    top->raise();
    top->activateWindow();
    // Lets the activation take effect before any key is played. User input stays queued meanwhile,
    // so it cannot slip in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

int controlKind(QObject *object)
{
    if (object && object->isWidgetType())
        return WidgetControl;
    // Matched by class name through the meta-object, which needs no header of that class here. A
    // null object falls through to OtherControl.
    if (object && object->inherits("KATWinVirtualControl"))
        return NativeWindowControl;
    return OtherControl;
}

QRect widgetScreenRect(QWidget *widget)
{
    QRect r = widget->geometry();
    // Each geometry is relative to its parent, so the ancestors' offsets are added up to and
    // including the first window, whose position is on the screen. A button at (10, 20) in a panel
    // at (5, 5) in a window at (100, 200) comes out at (115, 225).
    for (QWidget *p = widget->parentWidget(); p; p = p->parentWidget()) {
        r.translate(p->geometry().topLeft());
        if (p->isWindow())
            break;
    }
    return r;
}

QRect controlRect(QObject *object)
{
    if (controlKind(object) == WidgetControl)
        return widgetScreenRect(static_cast<QWidget *>(object));
    // Native windows of other programs do not exist here: they share the invalid rectangle.
    return QRect(QPoint(-2147483647, 2147483647), QPoint(2147483647, -2147483647));
}

QPoint controlCentre(QObject *object)
{
    const QRect r = controlRect(object);
    // The sums are made in 64 bits because two large int edges could overflow. The invalid
    // rectangle of controlRect() has opposite edges that cancel out, so its centre is (0, 0).
    return QPoint(int((qint64(r.left()) + r.right()) / 2), int((qint64(r.top()) + r.bottom()) / 2));
}

void moveCursorTo(QWidget *, const QPoint &global)
{
    QCursor::setPos(global);
}

void setPointerPos(const QPoint &global)
{
    QCursor::setPos(global);
}

void systemClick(QObject *object, const QPoint &global, const QString &button)
{
    // Objects that are not widgets are ignored before the pointer moves.
    if (!asWidget(object))
        return;
    QCursor::setPos(global);
    kinput::SystemInput &input = kinput::systemInput();
    input.movePointer(global);
    // Anything but l, in either case, is played as the right button.
    const Qt::MouseButton b = button.toLower() == QLatin1String("l") ? Qt::LeftButton : Qt::RightButton;
    input.button(b, true);
    input.button(b, false);
}

void nativeMouseClick(QWidget *widget, const QPoint &global, const QString &button)
{
    systemClick(widget, global, button);
}

void systemMouseDown(QWidget *, const QPoint &global, const QString &button)
{
    kinput::SystemInput &input = kinput::systemInput();
    input.movePointer(global);
    const Qt::MouseButton b = button == QLatin1String("l") ? Qt::LeftButton : Qt::RightButton;
    input.button(b, true);
    // Noted so that releaseHeldInput() can lift the button if no mouse up follows. systemClick()
    // needs no such note, as it releases within the same call.
    held().systemButtons.append(b);
}

void systemMouseUp(QWidget *, const QPoint &global, const QString &button)
{
    kinput::SystemInput &input = kinput::systemInput();
    input.movePointer(global);
    const Qt::MouseButton b = button == QLatin1String("l") ? Qt::LeftButton : Qt::RightButton;
    input.button(b, false);
    // One release lifts the button however often it was pressed, so every entry for it goes.
    held().systemButtons.removeAll(b);
}

// Gives the message number for a button action: r starts at 0x0204, so its release is 0x0205 and
// its double click 0x0206. An empty name yields -1 and any other unknown name raises. The callers
// here use only the sign and the error, as a check made before anything is sent.
int buttonMessage(const QString &button, bool down, bool doubleClick)
{
    const QString b = button.toLower();
    int base = 0;
    if (b == QLatin1String("l"))
        base = 0x0201;
    else if (b == QLatin1String("r"))
        base = 0x0204;
    else if (b == QLatin1String("m"))
        base = 0x0207;
    else if (b.isEmpty())
        return -1;
    else
        throwEngineError(QStringLiteral("KAT not support this button type"), EngineError);
    // A release ignores doubleClick, since down is tested first.
    return !down ? base + 1 : doubleClick ? base + 2 : base;
}

void messageMouseDown(QObject *widget, const QPoint &global, const QString &button)
{
    QCursor::setPos(global);
    if (buttonMessage(button, true, false) < 0)
        return;
    const WindowTarget t = windowTarget(widget);
    if (!t.window)
        return;
    const Qt::MouseButton b = messageButton(button);
    // The count must be taken before the press is sent, because some platforms open the context
    // menu on the press and others on the release.
    if (b == Qt::RightButton)
        if (ContextMenuCounter *counter = contextMenuCounter())
            g_menusAtRightPress = counter->count;
    HeldInput &h = held();
    // Set before sending, so the press event already reports its own button as down, along with
    // others still held.
    h.windowButtons |= b;
    h.buttonWindow = t.window;
    kinput::windowMouse(t.window, QEvent::MouseButtonPress, t.window->mapFromGlobal(global), global, b,
                        h.windowButtons, Qt::NoModifier);
}

void messageMouseUp(QObject *widget, const QPoint &global, const QString &button)
{
    QCursor::setPos(global);
    if (buttonMessage(button, false, false) < 0)
        return;
    const WindowTarget t = windowTarget(widget);
    const Qt::MouseButton b = messageButton(button);
    HeldInput &h = held();
    // Cleared before sending, so the release reports only the buttons that remain down, and
    // cleared even when the window has gone.
    h.windowButtons &= ~Qt::MouseButtons(b);
    if (t.window)
        kinput::windowMouse(t.window, QEvent::MouseButtonRelease, t.window->mapFromGlobal(global), global, b,
                            h.windowButtons, Qt::NoModifier);
    QWidget *w = asWidget(widget);
    if (!w || b != Qt::RightButton)
        return;
    QWidget *target = childAtGlobal(w, global);
    target->setFocus(Qt::OtherFocusReason);
    ContextMenuCounter *counter = contextMenuCounter();
    // Without a noted press the value is -1 and the menu is taken as not made, so a lone right
    // release also opens one.
    const bool platformMadeOne = counter && g_menusAtRightPress >= 0 && counter->count != g_menusAtRightPress;
    g_menusAtRightPress = -1;
    if (!platformMadeOne) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, target->mapFromGlobal(global), global);
        deliver(target, &menu);
    }
}

void messageClick(QObject *widget, const QPoint &global, const QString &button, const QString &mode)
{
    messageMouseDown(widget, global, button);
    // An empty mode means sync: the release follows at once. With asyn, pending events other than
    // user input are handled between press and release.
    if (mode.isEmpty() || mode == QLatin1String("sync")) {
        messageMouseUp(widget, global, button);
    } else if (mode == QLatin1String("asyn")) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        messageMouseUp(widget, global, button);
    }
    // Any other mode leaves the button down: the command's end releases it.
}

void messageDoubleClick(QObject *widget, const QPoint &global, const QString &button)
{
    QCursor::setPos(global);
    if (buttonMessage(button, true, true) < 0)
        return;
    const WindowTarget t = windowTarget(widget);
    if (!t.window)
        return;
    const Qt::MouseButton b = messageButton(button);
    const QPoint local = t.window->mapFromGlobal(global);
    // Handlers run by processEvents() may close the window, so it is held by a QPointer and tested
    // again before each later event.
    const QPointer<QWindow> window = t.window;
    // Both clicks are complete pairs within this call, so nothing is entered in held().
    kinput::windowMouse(window, QEvent::MouseButtonPress, local, global, b, b, Qt::NoModifier);
    kinput::windowMouse(window, QEvent::MouseButtonRelease, local, global, b, Qt::NoButton, Qt::NoModifier);
    // The first click is handled in full before the second press is sent.
    QCoreApplication::processEvents();
    if (!window)
        return;
    // The second press within the interval is the double click, as the platform reports it.
    kinput::windowMouse(window, QEvent::MouseButtonPress, local, global, b, b, Qt::NoModifier, true);
    if (window)
        kinput::windowMouse(window, QEvent::MouseButtonRelease, local, global, b, Qt::NoButton, Qt::NoModifier);
}

void messageMouseMove(QObject *widget, const QPoint &global)
{
    const WindowTarget t = windowTarget(widget);
    // The move itself has no button of its own but reports the held ones, so a move between
    // messageMouseDown() and messageMouseUp() acts as a drag.
    if (t.window)
        kinput::windowMouse(t.window, QEvent::MouseMove, t.window->mapFromGlobal(global), global, Qt::NoButton,
                            held().windowButtons, Qt::NoModifier);
    QCursor::setPos(global);
}

bool messageWheel(QObject *widget, int delta)
{
    const QPoint global = QCursor::pos();
    const WindowTarget t = windowTarget(widget);
    if (!t.window)
        return false;
    // The turn goes to whatever lies under the pointer in the top-level window, not necessarily to
    // the given object. If no child is there, the top-level widget receives it.
    QWidget *top = t.widget->window();
    QWidget *target = childAtGlobal(top, global);
    // The turn is one 16-bit value: larger turns are clamped, never wrapped into the other way.
    const int angle = int(qBound<qint64>(SHRT_MIN, qint64(delta) * 120, SHRT_MAX));
    QWheelEvent wheel(QPointF(target->mapFromGlobal(global)), QPointF(global), QPoint(), QPoint(0, angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Qt events start out accepted, so the flag is cleared first; the result then tells whether a
    // handler took the turn.
    wheel.setAccepted(false);
    deliver(target, &wheel);
    return wheel.isAccepted();
}

void messageKeyDown(QObject *widget, const QString &key)
{
    // Resolved first, so an unsupported name raises before anything is recorded or sent.
    const int code = virtualKeyCode(key);
    const WindowTarget t = windowTarget(widget);
    if (!t.window)
        return;
    HeldInput &h = held();
    h.windowKeys.append(code);
    h.keyWindow = t.window;
    kinput::windowKey(t.window, QEvent::KeyPress, code, Qt::NoModifier);
}

void messageKeyUp(QObject *widget, const QString &key)
{
    const int code = virtualKeyCode(key);
    const WindowTarget t = windowTarget(widget);
    // Removed even when no window is found, so that the key is not released a second time at the
    // command's end.
    held().windowKeys.removeOne(code);
    if (t.window)
        kinput::windowKey(t.window, QEvent::KeyRelease, code, Qt::NoModifier);
}

QStringList splitKeyChord(const QString &keyText)
{
    // Empty pieces are kept, so "ctrl+" gives two pieces. playKeyChord() relies on the piece count
    // to recognise a mouse chord.
    return keyText.split(QLatin1Char('+'), Qt::KeepEmptyParts);
}

// Presses the pieces from left to right and leaves all releasing to the destructor of pressed. For
// "ctrl+MouseLeft" the order is key down, button down, between(), button up, key up. between() is
// called for mouse chords only.
void playKeyChord(const QString &keyText, kinput::SystemInput &input, const std::function<void()> &between)
{
    // Releases, in reverse order, whatever is down when the chord ends or raises.
    struct Pressed {
        kinput::SystemInput &input;
        QVector<int> keys;
        Qt::MouseButton button = Qt::NoButton;
        ~Pressed()
        {
            if (button != Qt::NoButton)
                input.button(button, false);
            for (int i = keys.size() - 1; i >= 0; --i)
                input.key(keys.at(i), false);
        }
    } pressed{input, {}};

    const QStringList pieces = splitKeyChord(keyText);
    // A mouse chord is exactly one key followed by one button. With three pieces, as in
    // "ctrl+shift+MouseLeft", the loop below runs instead; virtualKeyCode() raises at the mouse
    // name and the two keys already down are released.
    if (keyText.contains(QLatin1String("Mouse")) && pieces.size() == 2) {
        const Qt::MouseButton b = pieces.at(1) == QLatin1String("MouseLeft") ? Qt::LeftButton : Qt::RightButton;
        const int code = virtualKeyCode(pieces.at(0));
        input.key(code, true);
        pressed.keys.append(code);
        input.button(b, true);
        pressed.button = b;
        if (between)
            between();
        return;
    }
    for (const QString &piece : pieces) {
        // Looked up before pressing, so a bad name adds nothing to the keys that have to be
        // released.
        const int code = virtualKeyCode(piece);
        input.key(code, true);
        pressed.keys.append(code);
    }
}

// Picks a route by the text: chords, "F4" and "up" use system input, "left" and "right" are Qt
// events to the child under the pointer, and the rest is window input. These comparisons are
// case-sensitive, so "f4" takes the window route.
void sendKeys(QObject *widget, const QString &keyText)
{
    if (keyText.contains(QLatin1Char('+'))) {
        // System input names no receiver, so the control's window has to be in front before the
        // chord is played.
        bringToFront(widget);
        playKeyChord(keyText, kinput::systemInput(), [] { QCoreApplication::processEvents(); });
        return;
    }
    if (keyText == QLatin1String("left") || keyText == QLatin1String("right")) {
        if (QWidget *w = asWidget(widget))
            sendKeyPair(childAtGlobal(w, QCursor::pos()),
                        keyText == QLatin1String("left") ? Qt::Key_Left : Qt::Key_Right);
        return;
    }
    if (keyText == QLatin1String("F4") || keyText == QLatin1String("up")) {
        const int code = virtualKeyCode(keyText);
        kinput::SystemInput &input = kinput::systemInput();
        input.key(code, true);
        input.key(code, false);
        return;
    }
    messageKeyDown(widget, keyText);
    messageKeyUp(widget, keyText);
}

void simulateMouseClick(QWidget *widget, const QPoint &global, const QString &button)
{
    QCursor::setPos(global);
    // Handlers can delete the target at any stage of the click, so it is held by a QPointer.
    QPointer<QWidget> target = childAtGlobal(widget, global);
    const Qt::MouseButton b = button.toLower() == QLatin1String("r") ? Qt::RightButton : Qt::LeftButton;
    const QPoint local = target->mapFromGlobal(global);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, b, b, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, b, Qt::NoButton, Qt::NoModifier);
    // Pending events are handled before the click, which may remove the target; the click is then
    // dropped.
    QCoreApplication::processEvents();
    if (!target)
        return;
    if (target->isWindow())
        QApplication::setActiveWindow(target->window());
    deliver(target, &press);
    // The menu event is sent between press and release, after the window is activated and the
    // target has focus.
    if (b == Qt::RightButton && target) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, local, global);
        QApplication::setActiveWindow(target->window());
        target->setFocus(Qt::OtherFocusReason);
        deliver(target, &menu);
    }
    if (target)
        deliver(target, &release);
}

// Plays press, release, double click and release with the left button, directly to the child at
// the point. The pointer is tested before each event, so the sequence stops once a handler has
// deleted the target.
void simulateDoubleClick(QWidget *widget, const QPoint &global)
{
    QCursor::setPos(global);
    QPointer<QWidget> target = childAtGlobal(widget, global);
    const QPoint local = target->mapFromGlobal(global);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release2(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::processEvents();
    for (QMouseEvent *e : {&press, &release, &dbl, &release2})
        if (target)
            deliver(target, e);
}

void simulateKeyClick(QWidget *widget, const QString &key)
{
    // Enter becomes Key_Return directly; other names go through the virtual key code. An
    // unsupported name raises here, before any event is handled or sent.
    const int qtKey = key.toLower() == QLatin1String("enter") ? int(Qt::Key_Return) : kinput::qtKey(virtualKeyCode(key));
    QCoreApplication::processEvents();
    sendKeyPair(widget, qtKey);
}

void simulateEnterKey(QWidget *widget, const QString &key)
{
    simulateKeyClick(widget, key);
}

// Unlike buttonMessage(), an empty name is a valid answer here, NoButton, which lets
// sendMouseMove() send a plain move without a drag.
Qt::MouseButton qtMouseButton(const QString &button)
{
    const QString b = button.toLower();
    if (b == QLatin1String("r"))
        return Qt::RightButton;
    if (b == QLatin1String("l"))
        return Qt::LeftButton;
    if (b == QLatin1String("m"))
        return Qt::MiddleButton;
    if (b.isEmpty())
        return Qt::NoButton;
    throwEngineError(QStringLiteral("KAT not support this button type"), EngineError);
}

// Goes to the given widget itself, not to the child under the point, and is not entered in held(),
// so the command's end does not release it.
void sendMousePress(QWidget *widget, const QPoint &global, const QString &button)
{
    QCursor::setPos(global);
    const Qt::MouseButton b = qtMouseButton(button);
    QMouseEvent press(QEvent::MouseButtonPress, widget->mapFromGlobal(global), global, b, b, Qt::NoModifier);
    deliver(widget, &press);
}

void sendMouseMove(QWidget *widget, const QPoint &global, const QString &button)
{
    QCursor::setPos(global);
    const Qt::MouseButton b = qtMouseButton(button);
    QMouseEvent move(QEvent::MouseMove, widget->mapFromGlobal(global), global, b, b, Qt::NoModifier);
    deliver(widget, &move);
}

// Tries the table of names first, then characters from 0x30 to 0x5A, then function keys. Examples:
// "a" is upper-cased and gives 0x41, "enter" gives 0x0D from the table, and "f5" gives 5 + 0x6F =
// 0x74. Case does not matter. "f13" fits none of these and raises.
int virtualKeyCode(const QString &key)
{
    const QString name = key.toLower();
    const int n = name.size();
    unsigned c = 0;
    if (n == 1) {
        const QString upper = name.toUpper();
        const QByteArray local = kgbk::encode(upper);
        c = local.isEmpty() ? 0 : uchar(local.at(0));
        // A character the code page lacks encodes as "?", which would pass as a key.
        if (c == '?' && upper != QLatin1String("?"))
            c = 0;
    } else if ((n == 2 || n == 3) && name.at(0) == QLatin1Char('f')) {
        // Splitting "f12" at the f leaves an empty piece and "12", so the number is the second
        // piece. Text that is not a number, as in "fx", leaves c at 0 and ends in the error.
        const QStringList parts = name.split(QLatin1Char('f'));
        bool ok = false;
        const uint number = parts.value(1).toUInt(&ok, 10);
        c = ok ? (number & 0xFF) : 0;
    }
    static const struct {
        const char *name;
        int code;
    } kNames[] = {{"ctrl", 0x11},   {"", 0x00},      {"backspace", 0x08}, {"left", 0x25},  {"delete", 0x2E},
                  {"right", 0x27},  {"esc", 0x1B},   {"up", 0x26},        {"enter", 0x0D}, {"down", 0x28},
                  {"m", 0x04},      {"home", 0x24},  {"alt", 0x12},       {"insert", 0x2D}, {"shift", 0x10},
                  {"end", 0x23},    {"tab", 0x09}};
    for (const auto &row : kNames)
        if (name == QLatin1String(row.name))
            return row.code;
    // Only the first encoded byte is compared, so characters with a lead byte above 0x5A are
    // refused. 0x40 is left out of the range.
    if (c >= 0x30 && c <= 0x5A && c != 0x40)
        return int(c);
    if (c >= 1 && c <= 12)
        return int(c) + 0x6F;
    throwEngineError(QStringLiteral("【NotSupportKeyCode】KAT not support this keycode\n"), EngineError);
}

// Releases window buttons, then window keys with the latest first, then system buttons. With
// nothing held it does nothing, so it can be called after every command.
void releaseHeldInput()
{
    HeldInput &h = held();
    if (h.windowButtons && h.buttonWindow) {
        const QPoint global = QCursor::pos();
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            // The window is tested again for each button, because handling one release may destroy
            // it.
            if (!(h.windowButtons & b) || !h.buttonWindow)
                continue;
            // With left and right held, the left release reports right as still down and the right
            // release reports none.
            h.windowButtons &= ~Qt::MouseButtons(b);
            kinput::windowMouse(h.buttonWindow, QEvent::MouseButtonRelease, h.buttonWindow->mapFromGlobal(global),
                                global, b, h.windowButtons, Qt::NoModifier);
        }
    }
    // Also drops bits whose window has gone, which the loop above could not release.
    h.windowButtons = Qt::NoButton;
    // The list is copied and emptied before anything is sent, so a nested call during the releases
    // does not send them twice.
    const QVector<int> keys = h.windowKeys;
    h.windowKeys.clear();
    for (int i = keys.size() - 1; i >= 0; --i)
        if (h.keyWindow)
            kinput::windowKey(h.keyWindow, QEvent::KeyRelease, keys.at(i), Qt::NoModifier);
    const QVector<Qt::MouseButton> buttons = h.systemButtons;
    h.systemButtons.clear();
    for (Qt::MouseButton b : buttons)
        kinput::systemInput().button(b, false);
}

// Counts repeated key and system button presses separately, but each window button once. Two keys
// plus left and right held in a window make 4.
int heldInputCount()
{
    const HeldInput &h = held();
    int n = h.windowKeys.size() + h.systemButtons.size();
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (h.windowButtons & b)
            ++n;
    return n;
}

} // namespace kat

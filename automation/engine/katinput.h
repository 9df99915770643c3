#pragma once
// Input that reaches widgets as a user's would. Three means, each operation bound to one:
// - window input ("message" operations): synchronous input to the window of the widget, through
//   Qt's platform entry, so the widgets get it as from the windowing system;
// - system input ("system" operations, chords, F4 and up): handed to the desktop, which routes it
//   (XTest on an X server);
// - Qt events built here and delivered synchronously to one widget ("simulate" and "send" ones).
// Points are global screen points unless said otherwise. GUI thread only.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class QObject;
class QWidget;

namespace kinput {
class SystemInput;
}

namespace kat {

enum ControlKind { WidgetControl = 1, NativeWindowControl = 2, OtherControl = 3 };

int controlKind(QObject *object);
QRect widgetScreenRect(QWidget *widget);
// The screen rectangle of any driven object; for an object that is neither a widget nor a
// native window one whose centre is the screen origin.
QRect controlRect(QObject *object);
QPoint controlCentre(QObject *object);

void moveCursorTo(QWidget *widget, const QPoint &global);
// System input.
void systemClick(QObject *object, const QPoint &global, const QString &button);
void systemMouseDown(QWidget *widget, const QPoint &global, const QString &button);
void systemMouseUp(QWidget *widget, const QPoint &global, const QString &button);

// The protocol's mouse message numbers; -1 for the empty name. Unknown names raise.
int buttonMessage(const QString &button, bool down, bool doubleClick);
// Window input.
void messageMouseDown(QObject *widget, const QPoint &global, const QString &button);
void messageMouseUp(QObject *widget, const QPoint &global, const QString &button);
// Mode "" or "sync": release at once; "asyn": after pending non-input events; else no release.
void messageClick(QObject *widget, const QPoint &global, const QString &button, const QString &mode);
void messageDoubleClick(QObject *widget, const QPoint &global, const QString &button);
void messageMouseMove(QObject *widget, const QPoint &global);
// One turn of delta notches of 120 at the cursor; true when a widget accepted it.
bool messageWheel(QObject *widget, int delta);
void messageKeyDown(QObject *widget, const QString &key);
void messageKeyUp(QObject *widget, const QString &key);
// One key, or a chord of names joined by "+".
void sendKeys(QObject *widget, const QString &keyText);

// Qt events.
void simulateMouseClick(QWidget *widget, const QPoint &global, const QString &button);
void simulateDoubleClick(QWidget *widget, const QPoint &global);
void simulateEnterKey(QWidget *widget, const QString &key);
Qt::MouseButton qtMouseButton(const QString &button);
void sendMousePress(QWidget *widget, const QPoint &global, const QString &button);
void sendMouseMove(QWidget *widget, const QPoint &global, const QString &button);

// The protocol's key number of a key name; unknown names raise EKATException.
int virtualKeyCode(const QString &key);

// A chord's key names, empty pieces kept.
QStringList splitKeyChord(const QString &keyText);
// Plays a chord on the system input: every key pressed in order and released in reverse; a name
// with "Mouse" in a two-piece chord clicks a button with the first key held. Whatever raises on
// the way, every key and button pressed is released again. `between` runs while a button is down.
void playKeyChord(const QString &keyText, kinput::SystemInput &input, const std::function<void()> &between);

// Releases every button and key that window or system input still holds (a press sent without
// its release); the engine calls it when a command ends.
void releaseHeldInput();
int heldInputCount();
class HeldInputGuard {
public:
    HeldInputGuard() = default;
    ~HeldInputGuard() { releaseHeldInput(); }
    HeldInputGuard(const HeldInputGuard &) = delete;
    HeldInputGuard &operator=(const HeldInputGuard &) = delete;
};

// The adapters' names for the same operations.
inline int keyCodeOf(const QString &key) { return virtualKeyCode(key); }
inline void mouseClickAt(QObject *o, const QPoint &p, const QString &b, const QString &mode) { messageClick(o, p, b, mode); }
inline void mouseButtonDownAt(QObject *o, const QPoint &p, const QString &b) { messageMouseDown(o, p, b); }
inline void mouseButtonUpAt(QObject *o, const QPoint &p, const QString &b) { messageMouseUp(o, p, b); }
inline void mouseDoubleClickAt(QObject *o, const QPoint &p, const QString &b) { messageDoubleClick(o, p, b); }
inline void movePointerTo(QObject *o, const QPoint &p) { messageMouseMove(o, p); }
inline void turnWheel(QObject *o, int notches) { messageWheel(o, notches); }
inline void sendKeyDown(QObject *o, const QString &key) { messageKeyDown(o, key); }
inline void sendKeyUp(QObject *o, const QString &key) { messageKeyUp(o, key); }
inline void sendKeyText(QObject *o, const QString &keyText, const QString &) { sendKeys(o, keyText); }
void setPointerPos(const QPoint &global);
inline void systemButtonDownAt(const QPoint &p, const QString &b) { systemMouseDown(nullptr, p, b); }
inline void systemButtonUpAt(const QPoint &p, const QString &b) { systemMouseUp(nullptr, p, b); }
void nativeMouseClick(QWidget *widget, const QPoint &global, const QString &button);
inline void sendMousePressEvent(QWidget *w, const QPoint &p, const QString &b) { sendMousePress(w, p, b); }
inline void sendMouseMoveEvent(QWidget *w, const QPoint &p, const QString &b) { sendMouseMove(w, p, b); }
inline void simulateMouseDoubleClick(QWidget *w, const QPoint &p) { simulateDoubleClick(w, p); }
// A key press and release to the widget; "enter" is the Return key.
void simulateKeyClick(QWidget *widget, const QString &key);

} // namespace kat

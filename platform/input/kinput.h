#pragma once
// Simulated keyboard and mouse input. Keys are named by the automation protocol's virtual-key
// numbers (0x41 is "A", 0x70 is F1, 0x11 is Ctrl).
//
// Two ways in, as the protocol distinguishes them:
// - window input: delivered synchronously to one window through Qt's platform entry, so the
//   window's widgets see it exactly as input from the windowing system (mouse grab, focus,
//   double-click synthesis, context menus);
// - system input: handed to the desktop, which routes it to the focused window or the window
//   under the pointer. On an X server this is XTest; on any other platform (offscreen) it is
//   window input to the window the desktop would pick. Wayland gives clients no way to inject
//   input, so neither way reaches other programs there.
#include <QEvent>
#include <QPoint>
#include <QString>
#include <Qt>

class QWindow;

namespace kinput {

// Qt's key for a virtual-key number; 0 when the number names no key (0x04 is a mouse button).
int qtKey(int virtualKey);
// The text a key types with the given modifiers ("" for keys that type nothing).
QString keyText(int virtualKey, Qt::KeyboardModifiers modifiers);
// The modifier a key is, or Qt::NoModifier.
Qt::KeyboardModifier modifierOf(int virtualKey);

// Window input. Points: local to the window, global on the screen. The buttons are those held
// after the event. A press is kept apart in time from the previous one, so that separate clicks
// never merge into a double click, unless it is the second press of one.
void windowMouse(QWindow *window, QEvent::Type type, const QPoint &local, const QPoint &global,
                 Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                 bool secondPress = false);
void windowKey(QWindow *window, QEvent::Type type, int virtualKey, Qt::KeyboardModifiers modifiers);

// System input: what the desktop receives from a keyboard and a mouse.
class SystemInput {
public:
    virtual ~SystemInput();
    virtual void key(int virtualKey, bool down) = 0;
    // At the pointer's current position.
    virtual void button(Qt::MouseButton button, bool down) = 0;
    virtual void movePointer(const QPoint &global) = 0;
};

// XTest where the application runs on an X server, else Qt input routed like a desktop would.
SystemInput &systemInput();
// Replaces the system input (a recorder in tests); null restores the default.
void setSystemInput(SystemInput *input);
// True when system input reaches the X server.
bool systemInputIsX11();

} // namespace kinput

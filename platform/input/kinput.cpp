#include "kinput.h"
#include "kinputx11.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>
#include <QWindow>
#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>

namespace kinput {

namespace {

struct KeyRow {
    int virtualKey;
    int qtKey;
    unsigned long keySym; // X key symbol
};

// The named keys; digits, letters and function keys are ranges (below).
const KeyRow kNamedKeys[] = {
    {0x08, Qt::Key_Backspace, 0xff08}, {0x09, Qt::Key_Tab, 0xff09},     {0x0D, Qt::Key_Return, 0xff0d},
    {0x10, Qt::Key_Shift, 0xffe1},     {0x11, Qt::Key_Control, 0xffe3}, {0x12, Qt::Key_Alt, 0xffe9},
    {0x1B, Qt::Key_Escape, 0xff1b},    {0x23, Qt::Key_End, 0xff57},     {0x24, Qt::Key_Home, 0xff50},
    {0x25, Qt::Key_Left, 0xff51},      {0x26, Qt::Key_Up, 0xff52},      {0x27, Qt::Key_Right, 0xff53},
    {0x28, Qt::Key_Down, 0xff54},      {0x2D, Qt::Key_Insert, 0xff63},  {0x2E, Qt::Key_Delete, 0xffff},
};

const KeyRow *namedKey(int virtualKey)
{
    for (const KeyRow &row : kNamedKeys)
        if (row.virtualKey == virtualKey)
            return &row;
    return nullptr;
}

unsigned long keySymOf(int virtualKey)
{
    if (const KeyRow *row = namedKey(virtualKey))
        return row->keySym;
    if (virtualKey >= 0x30 && virtualKey <= 0x39)
        return 0x30 + unsigned(virtualKey - 0x30);
    if (virtualKey >= 0x41 && virtualKey <= 0x5A)
        return 0x61 + unsigned(virtualKey - 0x41); // the key's symbol is the lower-case letter
    if (virtualKey >= 0x70 && virtualKey <= 0x7B)
        return 0xffbe + unsigned(virtualKey - 0x70);
    return 0;
}

// Timestamps of window input: steady, and far enough apart between separate clicks that two
// commands never merge into a double click; a double click passes its own close times.
ulong nextTimestamp(QEvent::Type type, bool secondPress)
{
    static QElapsedTimer clock;
    static ulong last = 0;
    if (!clock.isValid())
        clock.start();
    ulong now = qMax(ulong(clock.elapsed()), last + 1);
    if (type == QEvent::MouseButtonPress && !secondPress)
        now = qMax(now, last + ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval()) + 1);
    last = now;
    return last;
}

// System input on platforms without an X server: the focus window gets the keys, the window
// under the pointer (or the one holding the pointer grab) the buttons.
class QtRoutedInput : public SystemInput {
public:
    void key(int virtualKey, bool down) override
    {
        QWindow *window = QGuiApplication::focusWindow();
        const Qt::KeyboardModifier modifier = modifierOf(virtualKey);
        if (down)
            m_modifiers |= modifier;
        if (window)
            windowKey(window, down ? QEvent::KeyPress : QEvent::KeyRelease, virtualKey, m_modifiers);
        if (!down)
            m_modifiers &= ~Qt::KeyboardModifiers(modifier);
    }

    void button(Qt::MouseButton button, bool down) override
    {
        const QPoint global = QCursor::pos();
        QWindow *window = m_grab ? m_grab.data() : QGuiApplication::topLevelAt(global);
        if (down)
            m_buttons |= button;
        else
            m_buttons &= ~Qt::MouseButtons(button);
        if (window)
            windowMouse(window, down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                        window->mapFromGlobal(global), global, button, m_buttons, m_modifiers);
        m_grab = m_buttons ? window : nullptr;
    }

    void movePointer(const QPoint &global) override
    {
        QCursor::setPos(global);
        QWindow *window = m_grab ? m_grab.data() : QGuiApplication::topLevelAt(global);
        if (window)
            windowMouse(window, QEvent::MouseMove, window->mapFromGlobal(global), global, Qt::NoButton,
                        m_buttons, m_modifiers);
    }

private:
    Qt::KeyboardModifiers m_modifiers;
    Qt::MouseButtons m_buttons;
    QPointer<QWindow> m_grab;
};

class X11Input : public SystemInput {
public:
    void key(int virtualKey, bool down) override
    {
        if (const unsigned long sym = keySymOf(virtualKey))
            kinputx11::key(sym, down);
    }

    void button(Qt::MouseButton button, bool down) override
    {
        const int xButton = button == Qt::LeftButton ? 1 : button == Qt::MiddleButton ? 2 : 3;
        kinputx11::button(xButton, down);
    }

    void movePointer(const QPoint &global) override { kinputx11::movePointer(global.x(), global.y()); }
};

SystemInput *g_override = nullptr;

} // namespace

SystemInput::~SystemInput() = default;

int qtKey(int virtualKey)
{
    if (const KeyRow *row = namedKey(virtualKey))
        return row->qtKey;
    if ((virtualKey >= 0x30 && virtualKey <= 0x39) || (virtualKey >= 0x41 && virtualKey <= 0x5A))
        return virtualKey; // Qt::Key_0.. and Qt::Key_A.. share the numbers
    if (virtualKey >= 0x70 && virtualKey <= 0x7B)
        return Qt::Key_F1 + (virtualKey - 0x70);
    return 0;
}

QString keyText(int virtualKey, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
        return QString();
    if (virtualKey >= 0x30 && virtualKey <= 0x39)
        return QString(QChar(virtualKey));
    if (virtualKey >= 0x41 && virtualKey <= 0x5A)
        return QString(QChar(modifiers & Qt::ShiftModifier ? virtualKey : virtualKey + 0x20));
    switch (virtualKey) {
    case 0x0D: return QStringLiteral("\r");
    case 0x09: return QStringLiteral("\t");
    case 0x08: return QStringLiteral("\b");
    case 0x1B: return QStringLiteral("\x1b");
    default: return QString();
    }
}

Qt::KeyboardModifier modifierOf(int virtualKey)
{
    switch (virtualKey) {
    case 0x10: return Qt::ShiftModifier;
    case 0x11: return Qt::ControlModifier;
    case 0x12: return Qt::AltModifier;
    default: return Qt::NoModifier;
    }
}

void windowMouse(QWindow *window, QEvent::Type type, const QPoint &local, const QPoint &global,
                 Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                 bool secondPress)
{
    if (!window)
        return;
    qt_handleMouseEvent(window, QPointF(local), QPointF(global), buttons, button, type, modifiers,
                        int(nextTimestamp(type, secondPress)));
}

void windowKey(QWindow *window, QEvent::Type type, int virtualKey, Qt::KeyboardModifiers modifiers)
{
    const int key = qtKey(virtualKey);
    if (!window || key == 0)
        return;
    qt_handleKeyEvent(window, type, key, modifiers, keyText(virtualKey, modifiers), false, 1);
}

SystemInput &systemInput()
{
    if (g_override)
        return *g_override;
    static X11Input x11;
    static QtRoutedInput routed;
    if (systemInputIsX11())
        return x11;
    return routed;
}

void setSystemInput(SystemInput *input)
{
    g_override = input;
}

bool systemInputIsX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && kinputx11::available();
}

} // namespace kinput

#pragma once
// Native windows of this process that Qt does not own, behind one interface: the operations the
// automation engine's native controls ask of the windowing system. Handles are opaque; a handle
// that no longer names a window answers empty texts, zero counts and no effect.
#include <QList>
#include <QString>
#include <QStringList>

// A window handle. Only its identity matters, so it stays an opaque pointer type.
typedef struct HWND__ *HWND;

namespace knativewin {

// Edges as the windowing system reports them; right < left or bottom < top is possible.
struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class Backend {
public:
    virtual ~Backend();
    // Top-level windows of this process that no Qt window stands for, in stacking order.
    virtual QList<HWND> topLevelWindows() = 0;
    // Direct children, in the order the system lists them.
    virtual QList<HWND> childWindows(HWND window) = 0;
    virtual bool isWindow(HWND window) = 0;
    virtual QString className(HWND window) = 0;
    // The window's own text (a title, a button's caption).
    virtual QString windowText(HWND window) = 0;
    // The text a control answers when asked for its content (an edit's or a static's).
    virtual QString controlText(HWND window) = 0;
    virtual void setControlText(HWND window, const QString &text) = 0;
    virtual WindowRect windowRect(HWND window) = 0;
    // Shown on screen (mapped), whatever its rectangle.
    virtual bool isShown(HWND window) = 0;
    virtual bool isEnabled(HWND window) = 0;
    virtual void setFocus(HWND window) = 0;
    // Brings a top-level window to the front and activates it.
    virtual void raise(HWND window) = 0;
    // A left button press and release delivered to the window itself.
    virtual void click(HWND window) = 0;
    // Asks the window to close, as its close box would.
    virtual void close(HWND window) = 0;
    virtual QStringList comboItems(HWND window) = 0;
    // -1 for no selection; an index outside the items clears the selection.
    virtual int comboSelection(HWND window) = 0;
    virtual void setComboSelection(HWND window, int index) = 0;

    // Top-level windows of any process whose title is exactly `title`.
    virtual QList<HWND> windowsTitled(const QString &title);
    // Asks a top-level window of any process to close, through the window manager when it offers
    // that, else through the window's own close protocol; never destroys it. False when the
    // window takes no such request.
    virtual bool requestClose(HWND window);
};

// The backend in use: set by setBackend, else the one for the platform the application runs on
// (the X server's under xcb, none elsewhere).
Backend *backend();
// Null restores the default. The caller keeps ownership.
void setBackend(Backend *backend);

// A backend that knows no windows.
Backend *nullBackend();
// Top-level windows of this process on the X server of $DISPLAY; null without one.
Backend *xcbBackend();

inline HWND toHandle(quintptr id) { return reinterpret_cast<HWND>(id); }
inline quintptr fromHandle(HWND window) { return reinterpret_cast<quintptr>(window); }

} // namespace knativewin

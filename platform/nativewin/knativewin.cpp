/*
 * Chooses which backend answers native window calls. One installed through setBackend() wins, then
 * the X server's under xcb, then one that knows no windows, so callers of backend() need no null
 * check. The choice is made anew on each call, so a change shows from the next call on.
 */
#include "knativewin.h"

#include <QGuiApplication>

#include <atomic>

namespace knativewin {

Backend::~Backend() = default;

// Not pure, unlike the rest of the interface: a backend that cannot see other processes, such as
// NullBackend, inherits this empty answer.
QList<HWND> Backend::windowsTitled(const QString &)
{
    return {};
}

bool Backend::requestClose(HWND)
{
    return false;
}

namespace {

class NullBackend : public Backend {
public:
    QList<HWND> topLevelWindows() override { return {}; }
    QList<HWND> childWindows(HWND) override { return {}; }
    bool isWindow(HWND) override { return false; }
    QString className(HWND) override { return QString(); }
    QString windowText(HWND) override { return QString(); }
    QString controlText(HWND) override { return QString(); }
    void setControlText(HWND, const QString &) override {}
    WindowRect windowRect(HWND) override { return WindowRect(); }
    bool isShown(HWND) override { return false; }
    bool isEnabled(HWND) override { return false; }
    void setFocus(HWND) override {}
    void raise(HWND) override {}
    void click(HWND) override {}
    void close(HWND) override {}
    QStringList comboItems(HWND) override { return {}; }
    int comboSelection(HWND) override { return -1; }
    void setComboSelection(HWND, int) override {}
};

// Borrowed, not deleted here: a backend must outlive its stay in this pointer.
std::atomic<Backend *> g_backend{nullptr};

} // namespace

Backend *nullBackend()
{
    static NullBackend backend;
    return &backend;
}

Backend *backend()
{
    if (Backend *set = g_backend.load())
        return set;
    // Only under xcb do the application's windows live on the X server that the backend asks.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        if (Backend *x = xcbBackend())
            return x;
    return nullBackend();
}

void setBackend(Backend *backend)
{
    g_backend.store(backend);
}

} // namespace knativewin

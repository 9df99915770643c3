#include "kinputx11.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <mutex>

namespace kinputx11 {

namespace {

Display *display()
{
    static Display *opened = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        Display *d = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (d && !XTestQueryExtension(d, &event, &error, &major, &minor)) {
            XCloseDisplay(d);
            d = nullptr;
        }
        // Kept open for the process: the server forgets injected state of a closed client.
        opened = d;
    });
    return opened;
}

} // namespace

bool available()
{
    return display() != nullptr;
}

void key(unsigned long keySym, bool down)
{
    Display *d = display();
    if (!d)
        return;
    const KeyCode code = XKeysymToKeycode(d, KeySym(keySym));
    if (code == 0)
        return;
    XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
    XSync(d, False);
}

void button(int xButton, bool down)
{
    Display *d = display();
    if (!d)
        return;
    XTestFakeButtonEvent(d, unsigned(xButton), down ? True : False, CurrentTime);
    XSync(d, False);
}

void movePointer(int x, int y)
{
    Display *d = display();
    if (!d)
        return;
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSync(d, False);
}

} // namespace kinputx11

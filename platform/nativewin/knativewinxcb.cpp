// The X server's windows of this process. X has no typed child controls (buttons, edits, combo
// boxes of a system control library), so children, control texts and combo items are empty and
// clicks do nothing; top-level windows have a title, a rectangle, and can be raised and closed.
#include "knativewin.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace knativewin {

namespace {

// Narrowing to 32 bits loses nothing for a handle made by toHandle() from an X id. A null handle
// becomes 0, which is XCB_WINDOW_NONE.
xcb_window_t idOf(HWND window)
{
    return xcb_window_t(fromHandle(window));
}

// Talks to the server over a connection of its own, apart from Qt's. Queries wait for the server's
// reply, while actions are only queued and need the flush at their end. Focusing, raising and
// closing first check through isOwnWindow() that the window belongs to this process;
// windowsTitled() and requestClose() reach windows of any process on purpose.
class XcbBackend : public Backend {
public:
    XcbBackend(xcb_connection_t *connection, xcb_window_t root) : m_connection(connection), m_root(root) {}

    QList<HWND> topLevelWindows() override
    {
        QList<HWND> windows;
        // Qt's windows carry this process's id as well, so isOwnWindow() alone would let them
        // through.
        const QSet<xcb_window_t> qtWindows = qtOwnedWindows();
        for (xcb_window_t window : candidates()) {
            // The set lookup comes first because it is local, while isOwnWindow() costs a round
            // trip to the server.
            if (qtWindows.contains(window) || !isOwnWindow(window))
                continue;
            windows << toHandle(window);
        }
        return windows;
    }

    QList<HWND> childWindows(HWND) override { return {}; }

    // True for a window of any process, mapped or not; the server answers an id it does not know
    // with an error, which arrives here as a null reply.
    bool isWindow(HWND window) override
    {
        xcb_get_window_attributes_reply_t *reply = attributes(idOf(window));
        const bool exists = reply != nullptr;
        std::free(reply);
        return exists;
    }

    QString className(HWND window) override
    {
        // WM_CLASS holds the instance name and the class name, each ending with a zero byte.
        const QByteArray value = property(idOf(window), XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty part, so index 1 is the class
        // name. A missing property gives a single empty part and so an empty name.
        const QList<QByteArray> parts = value.split('\0');
        return parts.size() > 1 ? QString::fromLatin1(parts.at(1)) : QString();
    }

    QString windowText(HWND window) override
    {
        // The UTF-8 title is preferred because WM_NAME, read here as STRING, is limited to
        // Latin-1; a window that sets only the older property still gets its title from the
        // fallback below.
        const QByteArray utf8 = property(idOf(window), atom("_NET_WM_NAME"), atom("UTF8_STRING"));
        if (!utf8.isEmpty())
            return QString::fromUtf8(utf8);
        return QString::fromLatin1(property(idOf(window), XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
    }

    QString controlText(HWND) override { return QString(); }
    void setControlText(HWND, const QString &) override {}

    WindowRect windowRect(HWND window) override
    {
        WindowRect rect;
        const xcb_window_t id = idOf(window);
        xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, id), nullptr);
        // The window may vanish between any two requests, so a failed query is an ordinary outcome
        // and gives the all-zero rectangle.
        if (!geometry)
            return rect;
        // Geometry is relative to the parent, which is a frame when the window manager reparents
        // windows. Translating the window's own 0,0 to the root gives screen coordinates: a window
        // at 4,24 inside a frame at 100,200 gets left 104 and top 224.
        xcb_translate_coordinates_reply_t *origin =
            xcb_translate_coordinates_reply(m_connection, xcb_translate_coordinates(m_connection, id, m_root, 0, 0), nullptr);
        rect.left = origin ? origin->dst_x : geometry->x;
        rect.top = origin ? origin->dst_y : geometry->y;
        // Right and bottom lie one past the last pixel: left 104 with width 300 gives right 404.
        rect.right = rect.left + geometry->width;
        rect.bottom = rect.top + geometry->height;
        std::free(origin);
        std::free(geometry);
        return rect;
    }

    bool isShown(HWND window) override
    {
        xcb_get_window_attributes_reply_t *reply = attributes(idOf(window));
        // Viewable means that the window and all its ancestors are mapped, so one mapped inside an
        // unmapped frame does not count as shown.
        const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return shown;
    }

    // X windows cannot be disabled.
    bool isEnabled(HWND window) override { return isWindow(window); }

    void setFocus(HWND window) override
    {
        // The server refuses focus for a window that is not viewable, hence the second check.
        if (!isOwnWindow(idOf(window)) || !isShown(window))
            return;
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, idOf(window), XCB_CURRENT_TIME);
        // xcb buffers requests that have no reply; without the flush this one could wait until
        // some later call.
        xcb_flush(m_connection);
    }

    void raise(HWND window) override
    {
        const xcb_window_t id = idOf(window);
        if (!isOwnWindow(id))
            return;
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_connection, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        // A window manager activates on request; without one the stacking above is all there is.
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = atom("_NET_ACTIVE_WINDOW");
        // The source of the request: 1 stands for an ordinary application. The remaining data
        // words stay zero, meaning no timestamp and no currently active window given.
        event.data.data32[0] = 1;
        // Goes to the root with the substructure masks because that is where a window manager
        // listens; event.window names the window meant.
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
        // Also sets the focus directly, which is what activates the window when no window manager
        // acts on the message. It does nothing while the window is not viewable.
        setFocus(window);
    }

    void click(HWND) override {}

    void close(HWND window) override
    {
        const xcb_window_t id = idOf(window);
        if (!isOwnWindow(id))
            return;
        // A window that takes part in the close protocol decides itself; any other is destroyed,
        // as a window without its own close handling is.
        const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
        // WM_PROTOCOLS is the list of protocols the window has declared. The message is sent only
        // if the list names WM_DELETE_WINDOW, since other clients need not understand it.
        if (atoms(id, atom("WM_PROTOCOLS")).contains(deleteWindow)) {
            xcb_client_message_event_t event = {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = id;
            event.type = atom("WM_PROTOCOLS");
            event.data.data32[0] = deleteWindow;
            event.data.data32[1] = XCB_CURRENT_TIME;
            // With an empty event mask the server delivers the event to the client that created
            // the window, whatever events that client selected.
            xcb_send_event(m_connection, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        } else {
            xcb_destroy_window(m_connection, id);
        }
        xcb_flush(m_connection);
    }

    QStringList comboItems(HWND) override { return {}; }
    int comboSelection(HWND) override { return -1; }
    void setComboSelection(HWND, int) override {}

    // Compares whole titles, case included, and checks neither the process nor Qt's ownership, so
    // this application's own Qt windows can be among the results.
    QList<HWND> windowsTitled(const QString &title) override
    {
        QList<HWND> windows;
        for (xcb_window_t window : candidates())
            if (windowText(toHandle(window)) == title)
                windows << toHandle(window);
        return windows;
    }

    // True means that the request was sent, not that the window has closed: its program may still
    // ask the user or refuse. The test is isWindow() rather than isOwnWindow() because windows of
    // other processes are meant to be reached.
    bool requestClose(HWND window) override
    {
        const xcb_window_t id = idOf(window);
        if (!isWindow(window))
            return false;
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        // _NET_SUPPORTED on the root lists what the running window manager understands. When the
        // property is absent the list is empty and the window's own protocol is tried.
        if (atoms(m_root, atom("_NET_SUPPORTED")).contains(atom("_NET_CLOSE_WINDOW"))) {
            // The window manager closes it as its close box would; 2: asked by a tool, not the user.
            event.type = atom("_NET_CLOSE_WINDOW");
            event.data.data32[0] = XCB_CURRENT_TIME;
            event.data.data32[1] = 2;
            xcb_send_event(m_connection, 0, m_root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char *>(&event));
        } else {
            const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
            // Unlike close(), this gives up here instead of destroying the window.
            if (!atoms(id, atom("WM_PROTOCOLS")).contains(deleteWindow))
                return false;
            event.type = atom("WM_PROTOCOLS");
            event.data.data32[0] = deleteWindow;
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(m_connection, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        }
        xcb_flush(m_connection);
        return true;
    }

private:
    // Atoms never change on a server, so each is asked for once.
    xcb_atom_t atom(const char *name)
    {
        const QByteArray key(name);
        const auto known = m_atoms.constFind(key);
        if (known != m_atoms.constEnd())
            return known.value();
        // The 0 asks the server to create the atom if it does not exist yet, so XCB_ATOM_NONE
        // comes back only when the request fails.
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(key.size()), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        // A failure is not remembered, so the next call asks again.
        if (value != XCB_ATOM_NONE)
            m_atoms.insert(key, value);
        return value;
    }

    // The caller frees the reply. Null stands for both no window and a failed request, and the
    // null error argument makes xcb drop the error.
    xcb_get_window_attributes_reply_t *attributes(xcb_window_t window)
    {
        if (window == XCB_WINDOW_NONE)
            return nullptr;
        return xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
    }

    // Reads a property made of bytes. The length is asked for in units of four bytes, so 1024 is
    // the 4096 bytes mentioned below. A missing property comes back with format 0 and gives an
    // empty value.
    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        if (window == XCB_WINDOW_NONE || name == XCB_ATOM_NONE)
            return QByteArray();
        // Titles and class names are short; 4096 bytes is far beyond any of them.
        xcb_get_property_reply_t *reply =
            xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 1024), nullptr);
        QByteArray value;
        if (reply && reply->format == 8)
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }

    // Reads a property made of 32-bit values, such as atoms, window ids or a process id; at most
    // 4096 of them. Any other format gives an empty list, just like a missing property.
    QList<uint32_t> words(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        QList<uint32_t> values;
        if (window == XCB_WINDOW_NONE || name == XCB_ATOM_NONE)
            return values;
        xcb_get_property_reply_t *reply =
            xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 4096), nullptr);
        if (reply && reply->format == 32) {
            const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
            // The length is in bytes: 12 bytes hold 3 values.
            const int count = xcb_get_property_value_length(reply) / 4;
            for (int i = 0; i < count; ++i)
                values << data[i];
        }
        std::free(reply);
        return values;
    }

    QList<uint32_t> atoms(xcb_window_t window, xcb_atom_t name) { return words(window, name, XCB_ATOM_ATOM); }

    // The window manager's client list when there is one, else the root's children.
    QList<xcb_window_t> candidates()
    {
        QList<xcb_window_t> windows;
        // The client list names the application windows themselves. Under a reparenting window
        // manager the root's children are mostly its frames, which is why they are only the
        // fallback.
        const QList<uint32_t> clients = words(m_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        if (!clients.isEmpty()) {
            for (uint32_t client : clients)
                windows << xcb_window_t(client);
            return windows;
        }
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (!tree)
            return windows;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        for (int i = 0; i < count; ++i)
            windows << children[i];
        std::free(tree);
        return windows;
    }

    // Windows of other processes are never touched: only a window that names this process.
    bool isOwnWindow(xcb_window_t window)
    {
        // A window that does not set _NET_WM_PID counts as foreign, even if this process created
        // it.
        const QList<uint32_t> pid = words(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        return !pid.isEmpty() && pid.first() == uint32_t(::getpid());
    }

    static QSet<xcb_window_t> qtOwnedWindows()
    {
        QSet<xcb_window_t> ids;
        if (!qGuiApp)
            return ids;
        // Asking a window without a platform window for its id would create one.
        for (QWindow *window : QGuiApplication::allWindows())
            if (window->handle())
                ids.insert(xcb_window_t(window->winId()));
        return ids;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    QHash<QByteArray, xcb_atom_t> m_atoms;
};

} // namespace

// The first call connects and later calls return the same backend. A failed attempt is final too:
// the lambda returns normally, so call_once does not run it again and the result stays null.
Backend *xcbBackend()
{
    static XcbBackend *backend = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        int screenNumber = 0;
        // A null display name makes xcb read $DISPLAY, and screenNumber receives the screen named
        // there.
        xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
        // A failed xcb_connect still returns an object, in an error state, which has to be
        // released with xcb_disconnect.
        if (!connection || xcb_connection_has_error(connection)) {
            if (connection)
                xcb_disconnect(connection);
            return;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // Steps to the chosen screen: number 0 stays on the first, number 1 advances once. rem
        // counts the screens left, so a number past the end stops at 0 and is caught below, before
        // screens.data is read.
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem) {
            xcb_disconnect(connection);
            return;
        }
        // Kept open for the process, like the input connection.
        backend = new XcbBackend(connection, screens.data->root);
    });
    return backend;
}

} // namespace knativewin

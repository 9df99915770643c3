// Top-level X windows of this process that Qt does not own, on the X server the test runs under:
// the root lists them as native forms, and close reaches them; the tool kit asks windows of other
// processes to close.
#include "katexceptions.h"
#include "katinterfaces.h"
#include "katlocator.h"
#include "katregistry.h"
#include "kattoolkit.h"
#include "knativewin.h"
#include "ktestsupport.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace katnativewindowsx11_test {

namespace {

QApplication &application() { return ktest::application<QApplication>("kat_nativewin_xvfb"); }

// A connection of the test's own, as a library drawing its own windows would have.
class Client {
public:
    Client() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~Client() { xcb_disconnect(m_connection); }
    bool ok() const { return !xcb_connection_has_error(m_connection) && m_screen; }

    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : 0;
        std::free(reply);
        return value;
    }

    // A mapped window titled `title` that names `pid` as its process.
    xcb_window_t window(const char *title, uint32_t pid, bool closeProtocol)
    {
        const xcb_window_t id = xcb_generate_id(m_connection);
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, id, m_screen->root, 50, 50, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(std::strlen(title)), title);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        if (closeProtocol) {
            const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, 1,
                                &deleteWindow);
        }
        xcb_map_window(m_connection, id);
        xcb_flush(m_connection);
        waitFor([id](xcb_generic_event_t *e) {
            return (e->response_type & 0x7f) == XCB_MAP_NOTIFY && reinterpret_cast<xcb_map_notify_event_t *>(e)->window == id;
        });
        return id;
    }

    // Wakes waitFor whenever a top-level window appears, changes or goes.
    void watchRoot()
    {
        const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_screen->root, XCB_CW_EVENT_MASK, &events);
        xcb_flush(m_connection);
    }

    // True once `shown` holds, checked after each event; false when the server goes quiet.
    bool waitUntil(const std::function<bool()> &shown)
    {
        if (shown())
            return true;
        return waitFor([&](xcb_generic_event_t *) { return shown(); });
    }

    // True once an event passes the test; false when the server sends nothing for as long as a
    // test waits for an event.
    bool waitFor(const std::function<bool(xcb_generic_event_t *)> &wanted)
    {
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const bool hit = wanted(event);
                std::free(event);
                if (hit)
                    return true;
            }
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            if (::poll(&fd, 1, ktest::kEventWaitMs) <= 0)
                return false;
        }
    }

private:
    xcb_connection_t *m_connection;
    xcb_screen_t *m_screen = nullptr;
};

struct Listed {
    QStringList types;
    QList<QObject *> objects;
};

Listed listed(const QString &path)
{
    Listed result;
    KATKorvanLocatorParser parser(&application(), false);
    std::unique_ptr<KATCommonLocator> list(parser.parse(path));
    for (int i = 0; list && i < list->count(); ++i) {
        result.types << list->at(i)->className();
        result.objects << list->at(i)->object();
    }
    if (list)
        list->deleteAll();
    return result;
}

std::unique_ptr<IControlAdapter> adapterAt(const QString &path)
{
    KATKorvanLocatorParser parser(&application(), false);
    std::unique_ptr<KATCommonLocator> list(parser.parse(path));
    std::unique_ptr<IControlAdapter> adapter;
    if (list && list->count() == 1) {
        if (list->at(0)->isVirtual())
            list->at(0)->setOwnsObject(false);
        adapter.reset(kat::createControlAdapter(list->at(0)->control()));
    }
    if (list)
        list->deleteAll();
    return adapter;
}

TEST(KatNativeWindowsX11, BareWindowsOfThisProcessAreListedByTheRootAndClosed)
{
    application();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Client client;
    ASSERT_TRUE(client.ok());
    const xcb_window_t bare = client.window("Bare", uint32_t(::getpid()), false);
    const xcb_window_t polite = client.window("Polite", uint32_t(::getpid()), true);
    // Another process's window is never a form of this one.
    client.window("Foreign", uint32_t(::getpid()) + 1, false);
    QWidget qtWindow;
    qtWindow.setWindowTitle(QStringLiteral("Qt Window"));
    qtWindow.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(listed(QStringLiteral("Bare")).types, QStringList{QStringLiteral("KATWinForm")});
    EXPECT_EQ(listed(QStringLiteral("Foreign")).objects.size(), 0);
    EXPECT_EQ(listed(QStringLiteral("Qt Window")).objects, QList<QObject *>{&qtWindow});

    std::unique_ptr<IControlAdapter> form = adapterAt(QStringLiteral("Bare"));
    ASSERT_TRUE(form);
    auto *asForm = qobject_cast<IForm *>(form.get());
    EXPECT_EQ(asForm->getInfo(), QStringLiteral("Bare"));
    // No close protocol: the window is destroyed.
    asForm->close();
    EXPECT_TRUE(client.waitFor([bare](xcb_generic_event_t *e) {
        return (e->response_type & 0x7f) == XCB_DESTROY_NOTIFY && reinterpret_cast<xcb_destroy_notify_event_t *>(e)->window == bare;
    }));
    EXPECT_EQ(listed(QStringLiteral("Bare")).objects.size(), 0);

    // A window that takes part in the close protocol is asked instead.
    std::unique_ptr<IControlAdapter> politeForm = adapterAt(QStringLiteral("Polite"));
    ASSERT_TRUE(politeForm);
    qobject_cast<IForm *>(politeForm.get())->close();
    const xcb_atom_t protocols = client.atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = client.atom("WM_DELETE_WINDOW");
    EXPECT_TRUE(client.waitFor([&](xcb_generic_event_t *e) {
        if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        auto *message = reinterpret_cast<xcb_client_message_event_t *>(e);
        return message->window == polite && message->type == protocols && message->data.data32[0] == deleteWindow;
    }));
    EXPECT_EQ(listed(QStringLiteral("Polite")).types, QStringList{QStringLiteral("KATWinForm")});
}

// The tool kit's closeWindow: a window of another process with that exact title is asked to
// close and does; one that is asked but stays, or that takes no request, is reported.
TEST(KatCloseForeignWindow, AnotherProcesssWindowIsAskedToCloseAndARefusalIsReported)
{
    application();
    Client client;
    ASSERT_TRUE(client.ok());
    client.watchRoot();
    knativewin::Backend *native = knativewin::backend();
    const auto shownTitled = [native](const char *title) {
        for (HWND window : native->windowsTitled(QString::fromLatin1(title)))
            if (native->isShown(window))
                return true;
        return false;
    };

    QTemporaryDir folder;
    QProcess demo;
    demo.setWorkingDirectory(folder.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("LD_PRELOAD"));
    demo.setProcessEnvironment(environment);
    demo.start(QStringLiteral(KAT_DEMO), QStringList());
    ASSERT_TRUE(demo.waitForStarted(ktest::kEventWaitMs));
    ASSERT_TRUE(client.waitUntil([&] { return shownTitled("KAT Demo"); }));

    KATToolKitAdapter toolkit(new QObject);
    const auto report = [&toolkit](const QString &title) {
        kat::clearErrorMessages();
        try {
            toolkit.closeWindow(title);
        } catch (const EAdapterException &) {
            return kat::popLastErrorMessage();
        }
        return QString();
    };
    // A title that no window has is no error; a longer one is not the same title.
    EXPECT_EQ(report(QStringLiteral("KAT")), QString());
    EXPECT_EQ(demo.state(), QProcess::Running);
    EXPECT_EQ(report(QStringLiteral("KAT Demo")), QString());
    EXPECT_TRUE(demo.waitForFinished(ktest::kEventWaitMs)) << "the program ends with its main window";
    EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);

    const uint32_t other = uint32_t(::getpid()) + 1;
    const xcb_window_t stubborn = client.window("Stubborn", other, true);
    EXPECT_EQ(report(QStringLiteral("Stubborn")), QStringLiteral("closeWindow: the window \"Stubborn\" did not close"));
    const xcb_atom_t protocols = client.atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = client.atom("WM_DELETE_WINDOW");
    EXPECT_TRUE(client.waitFor([&](xcb_generic_event_t *e) {
        if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        auto *message = reinterpret_cast<xcb_client_message_event_t *>(e);
        return message->window == stubborn && message->type == protocols && message->data.data32[0] == deleteWindow;
    })) << "the window was asked";

    // Another process's window is never destroyed, even one without a close protocol.
    const xcb_window_t deaf = client.window("Deaf", other, false);
    EXPECT_EQ(report(QStringLiteral("Deaf")), QStringLiteral("closeWindow: the window \"Deaf\" takes no close request"));
    EXPECT_TRUE(native->isShown(knativewin::toHandle(deaf)));
}

} // namespace

} // namespace katnativewindowsx11_test

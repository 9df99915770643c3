#include "kstandin.h"
#include "ktestsupport.h"
#include "kwinmsg.h"
#include "kwinmsgwindow.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kwinmsg_test {

using namespace kwin;

namespace {

// Each test gets an application object and a run-time folder of its own, which the stand-ins it
// starts inherit.
QString setUp(const char *name)
{
    ktest::application<QCoreApplication>("winmsg_tests");
    const QString folder = ktest::tempDir() + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(folder);
    qputenv("XDG_RUNTIME_DIR", folder.toUtf8());
    return folder;
}

// Runs the event loop of this thread until the thread has finished.
void runUntilFinished(QThread *thread)
{
    thread->start();
    while (!thread->wait(5)) // no time bound: a step; the loop ends when the thread does
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    delete thread;
}

struct Seen {
    HWND window;
    quint32 message;
    quintptr wParam;
    QByteArray data;
};

// Handles every message but those with wParam 99, answering 5.
class RecordingFilter : public QAbstractNativeEventFilter {
public:
    RecordingFilter() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~RecordingFilter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override
    {
        if (eventType != kNativeEventType)
            return false;
        const auto *msg = static_cast<const MSG *>(message);
        QByteArray data;
        if (msg->message == WM_COPYDATA) {
            const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(msg->lParam);
            data = QByteArray(static_cast<const char *>(cds->lpData), int(cds->cbData));
        }
        seen.append({msg->hwnd, msg->message, msg->wParam, data});
        if (msg->wParam == 99)
            return false;
        *result = 5;
        return true;
    }

    QList<Seen> seen;
};

} // namespace

TEST(WinMsgCrossProcess, MessagesReachTheFiltersOfAnotherProcessByteForByte)
{
    setUp("cross");
    const QString chinese = QString::fromUtf8("科尔万造价罗盘");
    ktest::StandIn peer;
    peer.setTitles({"KMXMain", chinese});
    peer.setEnv("KTB_STANDIN_RESULT", "77");
    ASSERT_TRUE(peer.start());

    const HWND main = findWindow("KMXMain");
    const HWND cn = findWindow(chinese);
    ASSERT_NE(main, 0u);
    ASSERT_NE(cn, 0u);
    EXPECT_NE(main, cn);
    EXPECT_EQ(findWindow(chinese), cn);
    EXPECT_EQ(windowTitle(cn), chinese);

    struct Case {
        const char *what;
        HWND window;
        quint32 message;
        quintptr wParam;
        quintptr tag;
        QByteArray data;
        bool handled;
        qintptr result;
    };
    const Case cases[] = {
        {"text with its zero counted", main, WM_COPYDATA, 0, 0, QByteArray("abc\0", 4), true, 77},
        {"tag-10 JSON with its blank", cn, WM_COPYDATA, 0, 10, R"({"0":"/x/KMXStart","argc":1} )", true, 77},
        {"report code in wParam", cn, WM_COPYDATA, 5214, 0, QByteArray("{\"projid\":\"u1\"}\0", 16), true, 77},
        {"empty record", main, WM_COPYDATA, 0, 0, QByteArray(), true, 77},
        {"a megabyte", main, WM_COPYDATA, 0, 7, QByteArray(1 << 20, 'q'), true, 77},
        {"plain message", cn, 3734, 8021, 0, QByteArray(), true, 77},
        {"left unhandled", cn, 0x7FFE, 0, 0, QByteArray(), false, 0},
        {"quit message, unhandled", main, 0x1400, 0, 0, QByteArray(), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const SendResult r = c.message == WM_COPYDATA ? sendCopyData(c.window, c.wParam, c.tag, c.data)
                                                      : sendMessage(c.window, c.message, c.wParam, 0);
        EXPECT_EQ(r.status, SendStatus::Delivered) << statusText(r.status);
        EXPECT_EQ(r.handled, c.handled);
        EXPECT_EQ(r.result, c.result);
    }

    // The quit message ends the peer; one application-wide filter saw both windows' messages.
    ASSERT_TRUE(peer.waitForExit());
    const QList<QJsonObject> got = peer.messages();
    ASSERT_EQ(got.size(), int(std::size(cases)));
    for (int i = 0; i < got.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(got[i].value("title").toString(), c.window == main ? QString("KMXMain") : chinese);
        EXPECT_EQ(got[i].value("message").toInt(), int(c.message));
        EXPECT_EQ(got[i].value("wParam").toInt(), int(c.wParam));
        if (c.message == WM_COPYDATA) {
            EXPECT_EQ(got[i].value("tag").toInt(), int(c.tag));
            EXPECT_EQ(got[i].value("count").toInt(), c.data.size());
            EXPECT_EQ(ktest::recordedBytes(got[i]), c.data);
        }
    }
    EXPECT_EQ(findWindow("KMXMain"), 0u);
    EXPECT_EQ(sendCopyData(main, 0, 0, "x").status, SendStatus::NoWindow);
}

TEST(WinMsgTimeout, AReceiverThatNeverAnswersCostsTheSenderOnlyTheTimeOut)
{
    setUp("timeout");
    ktest::StandIn hung, stopped;
    hung.setTitles({"Hung"});
    stopped.setTitles({"Stopped"});
    ASSERT_TRUE(hung.start());
    ASSERT_TRUE(stopped.start());
    const HWND h = findWindow("Hung");
    const HWND s = findWindow("Stopped");
    ASSERT_NE(h, 0u);
    ASSERT_NE(s, 0u);

    // A filter that never returns: the message reached it, and the sender came back without an
    // answer. (That the sender waits for one is the woken peer's answer below.)
    SendResult r = sendMessage(h, 0x7FFF, 0, 0, 300);
    EXPECT_EQ(r.status, SendStatus::TimedOut);
    ASSERT_TRUE(hung.waitForMessages(1));
    EXPECT_EQ(sendCopyData(h, 0, 0, "more", 300).status, SendStatus::TimedOut);

    // A stopped process: still found, never answering.
    ASSERT_EQ(::kill(pid_t(stopped.pid()), SIGSTOP), 0);
    EXPECT_EQ(findWindow("Stopped"), s);
    EXPECT_EQ(sendCopyData(s, 0, 0, "late", 300).status, SendStatus::TimedOut);
    ASSERT_EQ(::kill(pid_t(stopped.pid()), SIGCONT), 0);

    // The sender goes on, and the woken peer answers; it survived the sender that gave up.
    r = sendCopyData(s, 0, 0, "now");
    EXPECT_EQ(r.status, SendStatus::Delivered);
    EXPECT_TRUE(r.handled);
    ASSERT_TRUE(stopped.waitForMessages(2));
    EXPECT_EQ(ktest::recordedBytes(stopped.messages().last()), "now");
    EXPECT_EQ(stopped.process().state(), QProcess::Running);
}

TEST(WinMsgInProcess, SendsFromTheGuiThreadAndWorkersAreDeliveredOnceEach)
{
    setUp("inprocess");
    RecordingFilter filter;
    KWinMsgWindow a("A");
    KWinMsgWindow b(QString::fromUtf8("乙"));
    ASSERT_TRUE(a.isRegistered()) << a.errorString().toStdString();
    ASSERT_TRUE(b.isRegistered());
    EXPECT_EQ(findWindow("A"), a.handle());

    // On the receiver's own thread the filters run before the call returns.
    SendResult r = sendCopyData(a.handle(), 1, 0, "gui");
    EXPECT_TRUE(r.delivered() && r.handled);
    EXPECT_EQ(r.result, 5);
    ASSERT_EQ(filter.seen.size(), 1);
    EXPECT_EQ(filter.seen[0].window, a.handle());

    // A worker waits while this thread handles the message.
    runUntilFinished(QThread::create([&] { r = sendCopyData(findWindow(QString::fromUtf8("乙")), 2, 0, "worker"); }));
    EXPECT_TRUE(r.delivered() && r.handled);
    ASSERT_EQ(filter.seen.size(), 2);
    EXPECT_EQ(filter.seen[1].window, b.handle());
    EXPECT_EQ(filter.seen[1].data, "worker");

    // While this thread is busy the worker times out, and its message is not handled later.
    QThread *busy = QThread::create([&] { r = sendCopyData(a.handle(), 3, 0, "late", 200); });
    busy->start();
    busy->wait();
    delete busy;
    EXPECT_EQ(r.status, SendStatus::TimedOut);
    QCoreApplication::processEvents();
    EXPECT_EQ(filter.seen.size(), 2);

    // Posts from both threads arrive once each, in order.
    EXPECT_TRUE(postCopyData(a.handle(), 4, 0, "p1"));
    QThread *poster = QThread::create([&] { postMessage(a.handle(), 0x500, 5, 0); });
    poster->start();
    poster->wait();
    delete poster;
    EXPECT_EQ(filter.seen.size(), 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(filter.seen.size(), 4);
    EXPECT_EQ(filter.seen[2].data, "p1");
    EXPECT_EQ(filter.seen[3].message, 0x500u);

    // What the filters leave goes to the window's own handler.
    a.setHandler([](const MSG &msg, qintptr *result) {
        *result = qintptr(msg.message) + 1;
        return true;
    });
    r = sendMessage(a.handle(), 0x600, 99, 0);
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(r.result, 0x601);

    // A window destroyed before it handles a worker's message frees the worker at once.
    auto *c = new KWinMsgWindow("C");
    QThread *orphan = QThread::create([&] { r = sendCopyData(c->handle(), 6, 0, "x", 20000); });
    orphan->start();
    QThread::msleep(100); // the worker's message is queued by now
    delete c;
    orphan->wait();
    delete orphan;
    EXPECT_EQ(r.status, SendStatus::NoWindow);
    EXPECT_EQ(filter.seen.size(), 5);

    // Copy-data records that cannot be sent.
    EXPECT_EQ(sendMessage(a.handle(), WM_COPYDATA, 0, 0).status, SendStatus::Failed);
    EXPECT_EQ(sendCopyData(a.handle(), 0, 0, QByteArray(int(kMaxDataSize) + 1, 'x')).status, SendStatus::Failed);
}

TEST(WinMsgFindWindow, OnlyLiveWindowsAreFoundAndAKilledOwnersTitleIsTakenOver)
{
    const QString runtime = setUp("find");
    EXPECT_EQ(findWindow("nobody"), 0u);
    EXPECT_EQ(sendMessage(0, 0x500, 0, 0).status, SendStatus::NoWindow);
    {
        KWinMsgWindow w("Temp");
        EXPECT_EQ(findWindow("Temp"), w.handle());
        KWinMsgWindow twin("Temp");
        EXPECT_FALSE(twin.isRegistered());
    }
    EXPECT_EQ(findWindow("Temp"), 0u);

    // A live window of another process keeps its title, and the newcomer is told.
    ktest::StandIn peer;
    peer.setTitles({"Held"});
    ASSERT_TRUE(peer.start());
    const HWND remote = findWindow("Held");
    ASSERT_NE(remote, 0u);
    {
        KWinMsgWindow mine("Held");
        EXPECT_FALSE(mine.isRegistered());
        EXPECT_TRUE(mine.errorString().contains(QString::number(peer.pid()))) << mine.errorString().toStdString();
    }
    EXPECT_TRUE(sendMessage(remote, 0x500, 0, 0).handled);

    // Killed outright, the peer leaves its socket behind; nobody answers on it.
    peer.kill();
    const QString sockets = runtime + "/kwinmsg-" + QString::number(::geteuid());
    EXPECT_FALSE(QDir(sockets).entryList(QDir::System | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(findWindow("Held"), 0u);
    EXPECT_EQ(sendMessage(remote, 0x500, 0, 0).status, SendStatus::NoWindow);

    KWinMsgWindow now("Held");
    ASSERT_TRUE(now.isRegistered()) << now.errorString().toStdString();
    EXPECT_EQ(findWindow("Held"), now.handle());

    // Now another process is the one told.
    ktest::StandIn late;
    late.setTitles({"Held"});
    ASSERT_TRUE(late.start());
    const auto taken = ktest::recordsOf(late.recordFile(), "taken");
    ASSERT_EQ(taken.size(), 1);
    EXPECT_EQ(taken[0].value("title").toString(), "Held");
}

} // namespace kwinmsg_test

// What the preloaded shim (ktbtsanshim.cpp) tells ThreadSanitizer about calls that Qt queues from a
// worker thread to the main thread. Each case is one run of this program, under the shim: a worker
// writes a value and hands it over through Qt's event queue, the main thread reads it in the call
// Qt delivers. The threads wait for each other only through relaxed atomics, which order nothing,
// and the main thread delivers the posted calls itself once the worker is done (no event loop, so
// no wake-up of it orders anything either): the only order between the two threads is what the
// shim tells the sanitizer. A case that hands over correctly must give no report; "unordered-*"
// ones, written after the call that reads them was posted, must be reported.
//     ktbtsanprobe <case>
#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

namespace ktbtsanprobe {

// The value handed over, written by the worker and read by the main thread; deliberately not
// atomic and under no lock.
int g_handed = 0;
int g_seen = -1;

std::atomic<bool> g_workerDone{false};

void waitFor(const std::atomic<bool> &flag)
{
    while (!flag.load(std::memory_order_relaxed))
        std::this_thread::yield();
}

class Sender : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void progress(int step);
};

class Receiver : public QObject {
    Q_OBJECT
public:
    std::atomic<bool> taken{false};
    // Reads the value on the first step of a hand-over.
    Q_INVOKABLE void take(int step)
    {
        if (step == 1)
            g_seen = g_handed;
        taken.store(true, std::memory_order_relaxed);
    }
};

// Runs the worker's part on a thread of its own, then, once it is done and before it is joined,
// the main thread's part: by default, delivering what the worker posted.
void handOver(const std::function<void()> &worker, const std::function<void()> &here = [] {
    QCoreApplication::sendPostedEvents();
})
{
    std::thread thread([&] {
        worker();
        g_workerDone.store(true, std::memory_order_relaxed);
    });
    waitFor(g_workerDone);
    here();
    thread.join();
}

int run(const char *name)
{
    Sender sender;
    Receiver receiver;
    QObject::connect(&sender, &Sender::progress, &receiver, &Receiver::take);
    if (!std::strcmp(name, "ordered-signal")) {
        handOver([&] {
            g_handed = 42;
            Q_EMIT sender.progress(1);
        });
    } else if (!std::strcmp(name, "unordered-signal")) {
        // A worker reporting progress: the value is written after the first emission, whose slot
        // reads it, and before the second.
        handOver([&] {
            Q_EMIT sender.progress(1);
            g_handed = 42;
            Q_EMIT sender.progress(2);
        });
    } else if (!std::strcmp(name, "ordered-invoke")) {
        handOver([&] {
            g_handed = 42;
            QMetaObject::invokeMethod(&receiver, "take", Qt::QueuedConnection, Q_ARG(int, 1));
        });
    } else if (!std::strcmp(name, "unordered-invoke")) {
        handOver([&] {
            QMetaObject::invokeMethod(&receiver, "take", Qt::QueuedConnection, Q_ARG(int, 1));
            g_handed = 42;
            QMetaObject::invokeMethod(&receiver, "take", Qt::QueuedConnection, Q_ARG(int, 2));
        });
    } else if (!std::strcmp(name, "ordered-invoke-functor")) {
        handOver([&] {
            g_handed = 42;
            QMetaObject::invokeMethod(&receiver, [&receiver] { receiver.take(1); });
        });
    } else if (!std::strcmp(name, "ordered-single-shot")) {
        handOver([&] {
            g_handed = 42;
            QTimer::singleShot(0, &receiver, [&receiver] { receiver.take(1); });
        });
    } else if (!std::strcmp(name, "ordered-blocking")) {
        // The worker waits for the slot, then reads what the slot wrote.
        std::thread worker([&] {
            g_handed = 42;
            QMetaObject::invokeMethod(&receiver, "take", Qt::BlockingQueuedConnection, Q_ARG(int, 1));
            g_handed = g_seen + 1;
            g_workerDone.store(true, std::memory_order_relaxed);
        });
        while (!receiver.taken.load(std::memory_order_relaxed)) {
            QCoreApplication::sendPostedEvents();
            std::this_thread::yield();
        }
        waitFor(g_workerDone);
        worker.join();
    } else if (!std::strcmp(name, "ordered-slot-freed")) {
        // A functor called on the worker, then disconnected here, which frees it here.
        const int captured[4] = {1, 2, 3, 4};
        const QMetaObject::Connection connection = QObject::connect(
            &sender, &Sender::progress, [captured](int step) { g_handed = captured[step]; });
        handOver([&] { Q_EMIT sender.progress(1); }, [&] { QObject::disconnect(connection); });
    } else {
        std::fprintf(stderr, "ktbtsanprobe: no case %s\n", name);
        return 2;
    }
    std::printf("%s: read %d\n", name, g_seen);
    return 0;
}

} // namespace ktbtsanprobe

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ktbtsanprobe <case>\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    return ktbtsanprobe::run(argv[1]);
}

#include "ktbtsanprobe.moc"

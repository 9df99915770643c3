/*
 * Carries messages between windows found by title, within a process and across processes of one
 * user. A send looks the handle up in a process-wide table and takes one of three routes: a direct
 * call on the window's own thread, a posted event to another thread, or a Unix socket whose path
 * derives from the title. The routes meet in dispatch(), which offers the message to native event
 * filters and then to the window's handler. The table's mutex guards handles and titles and is
 * released before handlers run or sockets are used.
 */
#include "kwinmsg.h"
#include "kwinframe.h"
#include "kwinmsgwindow.h"
#include "kuserfolders.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QPointer>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <climits>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kwin;

struct KWinMsgWindow::Private {
    KWinMsgWindow *q = nullptr;
    HWND handle = 0;
    QString title;
    bool registered = false;
    QString error;
    Handler handler;
    QLocalServer *server = nullptr;
    int dispatching = 0;

    static SendResult dispatch(KWinMsgWindow *window, const Frame &frame);
    static void accept(QPointer<KWinMsgWindow> window);
    static void readFrom(QPointer<KWinMsgWindow> window, QPointer<QLocalSocket> socket,
                         const std::shared_ptr<FrameReader> &reader);

    void unregister();
    bool listen(const QString &path);
    void closeServer();
};

namespace {

// ---- Socket names: one per title and user, in the user's private run-time folder.

QString socketPath(const QString &title)
{
    const QString folder = kuser::privateRuntimeFolder(QLatin1String("kwinmsg-") + QString::number(::geteuid()));
    if (folder.isEmpty())
        return QString();
    // Hashing adds a fixed 24 characters to the path, however long the title, and keeps slashes in
    // a title out of it. Sender and receiver must compute it alike, or they miss each other.
    const QByteArray hash = QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder + QLatin1Char('/') + QString::fromLatin1(hash.left(24));
}

bool peerIsSameUser(int fd, qint64 *pid = nullptr)
{
    ucred cred;
    socklen_t length = sizeof cred;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    if (pid)
        *pid = cred.pid;
    return cred.uid == ::geteuid();
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qBound<qint64>(0, deadline.remainingTime(), INT_MAX));
}

// ---- The sending end of a connection: blocking calls on a non-blocking socket, each bounded by
// the caller's deadline, usable from any thread.

enum class Io { Ok, Busy, TimedOut, Closed, Refused, Foreign, Bad };

class Client {
public:
    ~Client()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    Io connectTo(const QString &path, const QDeadlineTimer &deadline, qint64 *peerPid = nullptr)
    {
        const QByteArray native = QFile::encodeName(path);
        sockaddr_un address;
        std::memset(&address, 0, sizeof address);
        address.sun_family = AF_UNIX;
        if (native.isEmpty() || size_t(native.size()) >= sizeof address.sun_path)
            return Io::Refused;
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_fd < 0)
            return Io::Refused;
        for (;;) {
            if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
                break;
            if (errno == EINTR)
                continue;
            // A full backlog: the server lives but has not accepted yet.
            if (errno == EAGAIN) {
                if (deadline.hasExpired())
                    return Io::Busy;
                ::usleep(2000);
                continue;
            }
            return Io::Refused;
        }
        return peerIsSameUser(m_fd, peerPid) ? Io::Ok : Io::Foreign;
    }

    Io write(const QByteArray &bytes, const QDeadlineTimer &deadline)
    {
        const char *p = bytes.constData();
        qint64 left = bytes.size();
        while (left > 0) {
            // MSG_NOSIGNAL turns a closed peer into an error return; SIGPIPE would by default end
            // the process. A short send moves p on: if 30 of 40 bytes are taken, 10 are left for
            // the next round.
            const ssize_t n = ::send(m_fd, p, size_t(left), MSG_NOSIGNAL);
            if (n > 0) {
                p += n;
                left -= n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                return Io::Closed;
            const Io waited = waitFor(POLLOUT, deadline);
            if (waited != Io::Ok)
                return waited;
        }
        return Io::Ok;
    }

    Io readFrame(Frame &frame, const QDeadlineTimer &deadline)
    {
        char buffer[4096];
        for (;;) {
            // The reader is asked before the socket, as bytes received earlier may already
            // complete a frame; receiving first could wait for bytes that are not coming.
            switch (m_reader.next(frame)) {
            case FrameReader::Ready: return Io::Ok;
            case FrameReader::Bad: return Io::Bad;
            case FrameReader::NeedMore: break;
            }
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                m_reader.feed(buffer, n);
                continue;
            }
            if (n == 0)
                return Io::Closed;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN)
                return Io::Closed;
            const Io waited = waitFor(POLLIN, deadline);
            if (waited != Io::Ok)
                return waited;
        }
    }

private:
    Io waitFor(short events, const QDeadlineTimer &deadline)
    {
        for (;;) {
            pollfd p{m_fd, events, 0};
            const int n = ::poll(&p, 1, remainingMs(deadline));
            // POLLHUP alone counts as Ok: data sent before the peer closed can still be read, and
            // recv() then reports the end with 0.
            if (n > 0)
                return (p.revents & (POLLERR | POLLNVAL)) ? Io::Closed : Io::Ok;
            if (n == 0)
                return Io::TimedOut;
            if (errno != EINTR)
                return Io::Closed;
        }
    }

    int m_fd = -1;
    FrameReader m_reader;
};

// ---- The handles of this process: its own windows, and the titles found in other processes.

struct Table {
    // Held for lookups and changes of the members below, and while an event is posted to a window
    // found here. It is not recursive, so it must be released before a handler runs.
    QMutex mutex;
    // Own and foreign windows draw from this one counter, so their handles cannot collide. It is
    // raised before use: the first handle is 0x101, and 0 is left to mean no window.
    HWND next = 0x100;
    QHash<HWND, KWinMsgWindow *> local;
    QHash<QString, HWND> localByTitle;
    // Entries stay for the life of the process, so a title keeps its handle even if the other
    // program restarts; a later send connects by title again.
    QHash<QString, HWND> remoteByTitle;
    QHash<HWND, QString> remoteTitle;
};

Table &table()
{
    // Never destroyed: other threads (the extraction library's detached work threads) may still
    // send while the process ends, after the statics' destructors may have run.
    static Table *t = new Table;
    return *t;
}

// ---- Messages to a window of this process from another thread travel as posted events.

enum PendingState { Waiting, Running, Abandoned, Finished };

// Shared by the waiting sender and the event. The state settles who comes first: event() moves
// Waiting to Running, an expired sender moves Waiting to Abandoned, and whichever exchange comes
// second fails.
struct Pending {
    Frame frame;
    bool wantsReply = false;
    std::atomic<int> state{Waiting};
    QSemaphore done;
    SendResult result;

    SendResult wait(const QDeadlineTimer &deadline)
    {
        if (done.tryAcquire(1, remainingMs(deadline)))
            return result;
        // If the exchange succeeds, event() will skip the message. If the handler is already
        // running, the sender reports TimedOut although the message gets handled; the shared
        // pointer keeps this object for the late answer.
        int expected = Waiting;
        if (state.compare_exchange_strong(expected, Abandoned) || expected == Running)
            return SendResult{SendStatus::TimedOut, false, 0};
        done.acquire(); // finished just now
        return result;
    }
};

// Qt's posted-event queue hands an event to the receiving thread under locks that the thread
// sanitizer cannot see (Qt is not instrumented); these two tell it. Without the sanitizer the
// entries are null and nothing is done.
extern "C" void __tsan_acquire(void *address) __attribute__((weak));
extern "C" void __tsan_release(void *address) __attribute__((weak));

QEvent *handedOver(QEvent *event)
{
    if (__tsan_release)
        __tsan_release(event);
    return event;
}

void takenOver(QEvent *event)
{
    if (__tsan_acquire)
        __tsan_acquire(event);
}

QEvent::Type messageEventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

class MessageEvent : public QEvent {
public:
    explicit MessageEvent(std::shared_ptr<Pending> pending)
        : QEvent(messageEventType()), m_pending(std::move(pending))
    {
    }
    // An event dropped with its window (never delivered) frees its waiting sender.
    ~MessageEvent() override
    {
        // After normal handling the state is Finished and after a timeout Abandoned, so the
        // exchange fails and no second permit is released. Success sets Finished before the result
        // is written, which is why wait() relies on the semaphore and not on the state.
        int expected = Waiting;
        if (m_pending->wantsReply && m_pending->state.compare_exchange_strong(expected, Finished)) {
            m_pending->result = SendResult{SendStatus::NoWindow, false, 0};
            m_pending->done.release();
        }
    }
    std::shared_ptr<Pending> pending() const { return m_pending; }

private:
    std::shared_ptr<Pending> m_pending;
};

SendResult sendRemote(const QString &title, const Frame &frame, const QDeadlineTimer &deadline);

SendResult send(HWND window, Frame frame, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs);
    std::shared_ptr<Pending> pending;
    QString remote;
    {
        Table &t = table();
        QMutexLocker lock(&t.mutex);
        KWinMsgWindow *w = t.local.value(window);
        if (!w) {
            remote = t.remoteTitle.value(window);
            if (remote.isNull())
                return SendResult{};
            // The title found elsewhere may belong to this process by now.
            w = t.local.value(t.localByTitle.value(remote));
        }
        if (w && w->thread() == QThread::currentThread()) {
            // Windows are destroyed on their own thread only, so w outlives the call.
            lock.unlock();
            // The mutex must be free here because the handler may itself send messages or rename
            // the window. On this route the handler runs to its end and the timeout has no effect.
            return KWinMsgWindow::Private::dispatch(w, frame);
        }
        if (w) {
            // A socket round trip to one's own blocked thread would deadlock.
            pending = std::make_shared<Pending>();
            pending->frame = std::move(frame);
            pending->wantsReply = true;
            // Posting under the mutex keeps w alive: its destructor takes the same mutex to
            // unregister, so w cannot vanish between lookup and posting.
            QCoreApplication::postEvent(w, handedOver(new MessageEvent(pending)));
        }
    }
    if (pending)
        return pending->wait(deadline);
    return sendRemote(remote, frame, deadline);
}

SendResult sendRemote(const QString &title, const Frame &frame, const QDeadlineTimer &deadline)
{
    const QString path = socketPath(title);
    if (path.isEmpty())
        return SendResult{};
    Client client;
    switch (client.connectTo(path, deadline)) {
    case Io::Ok: break;
    case Io::Busy:
    case Io::TimedOut: return SendResult{SendStatus::TimedOut, false, 0};
    default: return SendResult{};
    }
    switch (client.write(encodeFrame(frame), deadline)) {
    case Io::Ok: break;
    case Io::TimedOut: return SendResult{SendStatus::TimedOut, false, 0};
    default: return SendResult{};
    }
    // For a post, Delivered says that the socket took the bytes, not that a handler ran.
    if (frame.kind == FrameKind::Post)
        return SendResult{SendStatus::Delivered, false, 0};
    Frame reply;
    switch (client.readFrame(reply, deadline)) {
    case Io::Ok: break;
    case Io::TimedOut: return SendResult{SendStatus::TimedOut, false, 0};
    case Io::Bad: return SendResult{SendStatus::Failed, false, 0};
    default: return SendResult{};
    }
    if (reply.kind != FrameKind::Reply)
        return SendResult{SendStatus::Failed, false, 0};
    return SendResult{SendStatus::Delivered, reply.wParam != 0, qintptr(reply.lParam)};
}

// Local windows get an event even on the calling thread, so true is returned before the message is
// handled. A window in another process costs a blocking connect and write, bounded by the default
// timeout.
bool post(HWND window, Frame frame)
{
    frame.kind = FrameKind::Post;
    QString remote;
    {
        Table &t = table();
        QMutexLocker lock(&t.mutex);
        KWinMsgWindow *w = t.local.value(window);
        if (!w) {
            remote = t.remoteTitle.value(window);
            if (remote.isNull())
                return false;
            // A title unknown here gives handle 0, under which no window is stored, so w stays
            // null and the message goes by socket.
            w = t.local.value(t.localByTitle.value(remote));
        }
        if (w) {
            auto pending = std::make_shared<Pending>();
            pending->frame = std::move(frame);
            QCoreApplication::postEvent(w, handedOver(new MessageEvent(pending)));
            return true;
        }
    }
    return sendRemote(remote, frame, QDeadlineTimer(kDefaultTimeoutMs)).delivered();
}

// Builds the frame of a message; false when its copy-data record cannot be sent.
bool makeFrame(Frame &frame, quint32 message, quintptr wParam, qintptr lParam)
{
    frame.message = message;
    frame.wParam = wParam;
    frame.lParam = lParam;
    if (message != WM_COPYDATA)
        return true;
    const auto *record = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
    // An empty record may have a null lpData; a null pointer with a non-zero size is refused,
    // since the copy below would read from it. FrameReader applies the same size limit, so it will
    // not reject the frame for its length.
    if (!record || record->cbData > kMaxDataSize || (record->cbData > 0 && !record->lpData))
        return false;
    // The receiver gets its own pointer; the sender's address means nothing there.
    frame.lParam = 0;
    frame.tag = record->dwData;
    frame.data = QByteArray(static_cast<const char *>(record->lpData), int(record->cbData));
    return true;
}

} // namespace

// ---- Public calls

namespace kwin {

const char *statusText(SendStatus status)
{
    switch (status) {
    case SendStatus::Delivered: return "delivered";
    case SendStatus::NoWindow: return "no such window";
    case SendStatus::TimedOut: return "timed out";
    case SendStatus::Failed: return "not sendable";
    }
    return "";
}

HWND findWindow(const QString &title)
{
    Table &t = table();
    {
        QMutexLocker lock(&t.mutex);
        if (const HWND own = t.localByTitle.value(title))
            return own;
    }
    const QString path = socketPath(title);
    if (path.isEmpty())
        return 0;
    Client probe;
    // The probe connects and closes without sending a frame, so no handler runs for it. Titles
    // found before are probed again too, and 0 then means that nobody listens now.
    const Io io = probe.connectTo(path, QDeadlineTimer(0));
    if (io != Io::Ok && io != Io::Busy)
        return 0;
    QMutexLocker lock(&t.mutex);
    // The mutex was free during the probe, so another thread may have added the title meanwhile.
    // operator[] gives its handle or a fresh 0, and only a 0 gets a new number.
    HWND &window = t.remoteByTitle[title];
    if (!window) {
        window = ++t.next;
        t.remoteTitle.insert(window, title);
    }
    return window;
}

QString windowTitle(HWND window)
{
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    for (auto it = t.localByTitle.cbegin(); it != t.localByTitle.cend(); ++it)
        if (it.value() == window)
            return it.key();
    return t.remoteTitle.value(window);
}

SendResult sendMessage(HWND window, quint32 message, quintptr wParam, qintptr lParam, int timeoutMs)
{
    Frame frame;
    frame.kind = FrameKind::Send;
    if (!makeFrame(frame, message, wParam, lParam))
        return SendResult{SendStatus::Failed, false, 0};
    return send(window, std::move(frame), timeoutMs);
}

SendResult sendCopyData(HWND window, quintptr wParam, quintptr tag, const QByteArray &data, int timeoutMs)
{
    COPYDATASTRUCT record{tag, quint32(data.size()), const_cast<char *>(data.constData())};
    return sendMessage(window, WM_COPYDATA, wParam, reinterpret_cast<qintptr>(&record), timeoutMs);
}

bool postMessage(HWND window, quint32 message, quintptr wParam, qintptr lParam)
{
    Frame frame;
    if (!makeFrame(frame, message, wParam, lParam))
        return false;
    return post(window, std::move(frame));
}

bool postCopyData(HWND window, quintptr wParam, quintptr tag, const QByteArray &data)
{
    COPYDATASTRUCT record{tag, quint32(data.size()), const_cast<char *>(data.constData())};
    return postMessage(window, WM_COPYDATA, wParam, reinterpret_cast<qintptr>(&record));
}

} // namespace kwin

// ---- The receiving end


SendResult KWinMsgWindow::Private::dispatch(KWinMsgWindow *window, const Frame &frame)
{
    QPointer<KWinMsgWindow> guard(window);
    Private *d = window->d.get();
    // data() detaches this copy, so a handler may write to the bytes without changing the frame.
    // The record and its pointer end with this call; a handler must copy what it wants to keep.
    QByteArray data = frame.data;
    COPYDATASTRUCT record{quintptr(frame.tag), quint32(data.size()), data.data()};
    MSG msg{d->handle, frame.message, quintptr(frame.wParam), qintptr(frame.lParam)};
    if (frame.message == WM_COPYDATA)
        msg.lParam = reinterpret_cast<qintptr>(&record);

    ++d->dispatching;
    long filterResult = 0;
    bool handled = false;
    // Native event filters come first, and one that returns true keeps the handler from running.
    // If neither takes the message, the status is still Delivered, with handled false.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(window->thread()))
        handled = dispatcher->filterNativeEvent(QByteArray::fromRawData(kNativeEventType, int(qstrlen(kNativeEventType))),
                                                &msg, &filterResult);
    qintptr result = qintptr(filterResult);
    // A filter may have destroyed the window; its handler runs only while it lives.
    if (!handled && guard && guard->d->handler) {
        // Called through a copy, because a handler may replace itself with setHandler() or destroy
        // the window, either of which would destroy the function while it runs.
        const Handler handler = guard->d->handler;
        handled = handler(msg, &result);
    }
    if (guard)
        --guard->d->dispatching;
    return SendResult{SendStatus::Delivered, handled, result};
}

void KWinMsgWindow::Private::accept(QPointer<KWinMsgWindow> window)
{
    // Connections are gathered first and read afterwards, since reading runs handlers, and a
    // handler may destroy the window together with the server this loop uses.
    QList<QPair<QPointer<QLocalSocket>, std::shared_ptr<FrameReader>>> accepted;
    QLocalServer *server = window->d->server;
    while (server->hasPendingConnections()) {
        QLocalSocket *socket = server->nextPendingConnection();
        // Only this user's programs may talk to its windows.
        if (!peerIsSameUser(int(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto reader = std::make_shared<FrameReader>();
        QPointer<QLocalSocket> guarded(socket);
        QObject::connect(socket, &QLocalSocket::readyRead, window.data(),
                         [window, guarded, reader] { readFrom(window, guarded, reader); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        accepted.append(qMakePair(guarded, reader));
    }
    // Reading at once keeps the frames of successive connections in the order they were sent.
    for (const auto &a : accepted)
        if (window)
            readFrom(window, a.first, a.second);
}

void KWinMsgWindow::Private::readFrom(QPointer<KWinMsgWindow> window, QPointer<QLocalSocket> socket,
                                      const std::shared_ptr<FrameReader> &reader)
{
    while (window && socket && socket->bytesAvailable() > 0) {
        // Chunks and frames need not match: one read may hold several frames or part of one. The
        // inner loop empties the reader before the socket is read again, and a partial frame waits
        // in it for the next signal.
        const QByteArray chunk = socket->read(64 * 1024);
        if (chunk.isEmpty())
            return;
        reader->feed(chunk);
        Frame frame;
        for (;;) {
            const FrameReader::Status status = reader->next(frame);
            if (status == FrameReader::NeedMore)
                break;
            if (status == FrameReader::Bad || frame.kind == FrameKind::Reply) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            const SendResult answer = dispatch(window.data(), frame);
            // A post gets no answer. The reply to a send still goes out if the handler destroyed
            // the window, because closeServer() then defers deleting the server and with it the
            // sockets that are its children.
            if (frame.kind == FrameKind::Send && socket) {
                Frame reply;
                reply.kind = FrameKind::Reply;
                reply.message = frame.message;
                reply.wParam = answer.handled ? 1 : 0;
                reply.lParam = answer.result;
                socket->write(encodeFrame(reply));
                socket->flush();
            }
            if (!window || !socket)
                return;
        }
    }
}

bool KWinMsgWindow::Private::listen(const QString &path)
{
    // One registration of a title at a time, so that no one removes a socket just made.
    const QByteArray lockName = QFile::encodeName(path + QLatin1String(".lck"));
    // flock() waits here until another registration of the same title is done. The lock sits on a
    // file of its own, as the socket itself may be removed below; closing the descriptor releases
    // it.
    const int lockFd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0 || ::flock(lockFd, LOCK_EX) != 0) {
        error = QStringLiteral("cannot lock %1: %2").arg(QFile::decodeName(lockName), QString::fromLocal8Bit(strerror(errno)));
        if (lockFd >= 0)
            ::close(lockFd);
        return false;
    }
    bool ok = false;
    qint64 pid = 0;
    Client probe;
    // With deadline 0 a full backlog returns Busy after one attempt, which also proves a living
    // owner. Foreign means that another user's process answers on the path. Only the remaining
    // results lead to the socket being replaced.
    const Io io = probe.connectTo(path, QDeadlineTimer(0), &pid);
    if (io == Io::Ok || io == Io::Busy || io == Io::Foreign) {
        error = io == Io::Ok ? QStringLiteral("a window titled \"%1\" runs in process %2").arg(title).arg(pid)
                             : QStringLiteral("a window titled \"%1\" runs in another process").arg(title);
    } else {
        // Nobody answers: a socket left by a killed process.
        QLocalServer::removeServer(path);
        server = new QLocalServer;
        server->setSocketOptions(QLocalServer::UserAccessOption);
        ok = server->listen(path);
        if (ok) {
            QPointer<KWinMsgWindow> window(q);
            QObject::connect(server, &QLocalServer::newConnection, q, [window] { accept(window); });
        } else {
            error = server->errorString();
            delete server;
            server = nullptr;
        }
    }
    ::close(lockFd);
    return ok;
}

void KWinMsgWindow::Private::closeServer()
{
    if (!server)
        return;
    server->close();
    // While a message of this window is being handled its socket is on the stack.
    if (dispatching > 0)
        server->deleteLater();
    else
        delete server;
    server = nullptr;
}

void KWinMsgWindow::Private::unregister()
{
    {
        Table &t = table();
        QMutexLocker lock(&t.mutex);
        t.local.remove(handle);
        // A window refused for a duplicate title still has that title stored. If 0x101 owns "x"
        // and 0x102 was refused it, destroying 0x102 must leave the entry of 0x101 alone.
        if (t.localByTitle.value(title) == handle)
            t.localByTitle.remove(title);
    }
    closeServer();
    registered = false;
}

KWinMsgWindow::KWinMsgWindow(const QString &title, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->q = this;
    {
        Table &t = table();
        QMutexLocker lock(&t.mutex);
        d->handle = ++t.next;
    }
    setTitle(title);
}

KWinMsgWindow::~KWinMsgWindow()
{
    // Taking the window out of the table first ends new postings. The QObject destructor then
    // drops queued events, and their destructors answer waiting senders with NoWindow.
    d->unregister();
}

HWND KWinMsgWindow::handle() const
{
    return d->handle;
}

QString KWinMsgWindow::title() const
{
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    return d->title;
}

bool KWinMsgWindow::isRegistered() const
{
    return d->registered;
}

QString KWinMsgWindow::errorString() const
{
    return d->error;
}

void KWinMsgWindow::setHandler(Handler handler)
{
    d->handler = std::move(handler);
}

bool KWinMsgWindow::setTitle(const QString &title)
{
    // The old title is given up before the new one is tried, so after a failure the window has no
    // registration at all, not the former one. Its handle stays the same throughout.
    d->unregister();
    d->error.clear();
    {
        Table &t = table();
        QMutexLocker lock(&t.mutex);
        d->title = title;
        if (t.localByTitle.contains(title)) {
            d->error = QStringLiteral("a window titled \"%1\" exists in this process").arg(title);
            return false;
        }
        t.localByTitle.insert(title, d->handle);
        t.local.insert(d->handle, this);
    }
    const QString path = socketPath(title);
    if (!QCoreApplication::instance())
        d->error = QStringLiteral("window messages need a running application object");
    else if (path.isEmpty())
        d->error = QStringLiteral("no private run-time folder for window messages");
    else
        d->registered = d->listen(path);
    // The entries were made before listening, which reserved the title within this process; a
    // failure has to withdraw them. Removing by title is right here because the entry is this
    // window's own.
    if (!d->registered) {
        Table &t = table();
        QMutexLocker lock(&t.mutex);
        t.local.remove(d->handle);
        t.localByTitle.remove(title);
    }
    return d->registered;
}

bool KWinMsgWindow::event(QEvent *event)
{
    takenOver(event);
    if (event->type() != messageEventType())
        return QObject::event(event);
    // This local pointer keeps the message alive even if the handler destroys the window; after
    // dispatch() nothing of the window is touched.
    const std::shared_ptr<Pending> pending = static_cast<MessageEvent *>(event)->pending();
    if (pending->wantsReply) {
        int expected = Waiting;
        if (!pending->state.compare_exchange_strong(expected, Running))
            return true; // the sender has given up
    }
    const SendResult answer = Private::dispatch(this, pending->frame);
    if (pending->wantsReply) {
        // The result has to be stored before release(), which lets the sender read it. Finished
        // also tells the event's destructor that an answer was given.
        pending->result = answer;
        pending->state = Finished;
        pending->done.release();
    }
    return true;
}

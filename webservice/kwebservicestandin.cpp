#include "kwebservicestandin.h"

#include "kwscore.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const char *reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return status < 300 ? "OK" : status < 500 ? "Client Error" : "Server Error";
    }
}

// Without a length the body ends where the connection does.
QByteArray headerBlock(const KWsReply &reply, bool keepAlive, bool withLength = true)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        out += "Content-Type: " + reply.contentType + "\r\n";
    if (reply.chunked)
        out += "Transfer-Encoding: chunked\r\n";
    else if (withLength)
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    for (const auto &h : reply.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "\r\n";
    return out;
}

// The body as it goes on the wire: chunks of at most 4 KiB and the last, empty one when chunked.
QByteArray wireBody(const KWsReply &reply)
{
    if (!reply.chunked)
        return reply.body;
    QByteArray out;
    for (int at = 0; at < reply.body.size(); at += 4096) {
        const QByteArray piece = reply.body.mid(at, 4096);
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

using Clock = std::chrono::steady_clock;

// How long a closing connection may keep sending before it is cut.
constexpr std::chrono::milliseconds kLinger(2000);
// Replies queued for a connection beyond which it is not read until its client reads them.
constexpr int kMaxQueuedBytes = 4 << 20;
// Read from one connection in one turn, so that one sender cannot starve the others.
constexpr int kReadPerTurn = 1 << 20;
// A connection is read this far whatever the bodies being read hold in all: a request's head
// (whose own limit is 64 KiB) always gets in, so a user's page is served while others' bodies
// wait.
constexpr qint64 kHeadRoom = 64 << 10;
// After the process ran out of file descriptors, accepting is tried again after this, or as soon
// as a connection closes.
constexpr std::chrono::milliseconds kAcceptRetry(100);
// The threads that answer requests: most for any request, a few for those with a body of some
// size (an upload, whose opened body may be many times what came), so that the bodies opened at
// once stay few and a page never waits behind an upload.
constexpr int kLightHandlers = 6;
constexpr int kHeavyHandlers = 2;
constexpr int kHeavyBody = 16 << 10;

} // namespace

// Whole requests handed to the handler threads and their outcomes handed back. Each connection
// has at most one request out at a time, so its replies keep their order.
class KWsHandlers {
public:
    struct Job {
        quint64 connection = 0;
        KWsHttpRequest request;
    };
    struct Done {
        quint64 connection = 0;
        KWsCore::Outcome outcome;
        bool keepAlive = false;
        bool head = false;
    };

    KWsHandlers(std::shared_ptr<KWsCore> core, int wakeFd) : m_core(std::move(core)), m_wakeFd(wakeFd)
    {
        for (int i = 0; i < kLightHandlers + kHeavyHandlers; ++i)
            m_threads.emplace_back([this, heavy = i >= kLightHandlers] { work(heavy); });
    }
    ~KWsHandlers()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wanted.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }
    KWsHandlers(const KWsHandlers &) = delete;
    KWsHandlers &operator=(const KWsHandlers &) = delete;

    void add(Job job)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bodyBytes += job.request.body.capacity();
            (job.request.body.size() >= kHeavyBody ? m_heavy : m_light).push_back(std::move(job));
        }
        m_wanted.notify_all();
    }
    std::vector<Done> takeDone()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Done> out;
        out.swap(m_done);
        return out;
    }
    // The bodies of the requests handed over and not answered yet.
    qint64 bodyBytes() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bodyBytes;
    }

private:
    void work(bool heavy)
    {
        std::deque<Job> &queue = heavy ? m_heavy : m_light;
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wanted.wait(lock, [&] { return m_stopping || !queue.empty(); });
                if (m_stopping)
                    return;
                job = std::move(queue.front());
                queue.pop_front();
            }
            const qint64 body = job.request.body.capacity();
            Done done;
            done.connection = job.connection;
            done.keepAlive = job.request.keepAlive();
            done.head = job.request.method == "HEAD";
            done.outcome = m_core->handle(job.request);
            job = Job();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_bodyBytes -= body;
                m_done.push_back(std::move(done));
            }
            const char byte = 1;
            while (::write(m_wakeFd, &byte, 1) < 0 && errno == EINTR) {
            }
        }
    }

    std::shared_ptr<KWsCore> m_core;
    const int m_wakeFd;
    mutable std::mutex m_mutex;
    std::condition_variable m_wanted;
    std::deque<Job> m_light, m_heavy;
    std::vector<Done> m_done;
    qint64 m_bodyBytes = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// The network side: a loop over non-blocking sockets (poll) on the stand-in's thread, which
// hands each whole request to the handler threads and sends what they answer. It dispatches no
// Qt events, so it serves whether or not an application object lives (the walkthroughs start it
// before their program makes its application and stop it after that one has gone). Every
// connection has a deadline: a request begun must arrive whole within the request time-out (else
// 408 and the connection closes), an idle one closes after the idle time-out, a closing one is cut
// after the linger; a held-back reply goes when its delay is up. The bodies being read are held
// within their cap in all: past it, a connection is read no further than a request's head, but
// for the one whose request began first, which so always comes whole.
class KWsServer {
public:
    KWsServer(std::shared_ptr<KWsCore> core, int wakeFd)
        : m_core(std::move(core)), m_wakeFd(wakeFd), m_options(m_core->options())
    {
    }
    ~KWsServer() { shutdown(); }
    KWsServer(const KWsServer &) = delete;
    KWsServer &operator=(const KWsServer &) = delete;

    bool listen(quint16 port, QString *error)
    {
        auto fail = [&](const char *what) {
            if (error)
                *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2 (%3)")
                             .arg(port)
                             .arg(QString::fromLocal8Bit(std::strerror(errno)), QLatin1String(what));
            if (m_listenFd >= 0)
                ::close(m_listenFd);
            m_listenFd = -1;
            return false;
        };
        if (::pipe2(m_doneWake, O_CLOEXEC | O_NONBLOCK) != 0) {
            m_doneWake[0] = m_doneWake[1] = -1;
            return fail("pipe");
        }
        m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_listenFd < 0)
            return fail("socket");
        // Started again, it takes its port back while connections of before linger.
        const int on = 1;
        ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            return fail("bind");
        // A backlog as long as the system allows: a burst of connections waits to be accepted
        // instead of being turned away and tried again seconds later.
        if (::listen(m_listenFd, SOMAXCONN) != 0)
            return fail("listen");
        socklen_t length = sizeof address;
        if (::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return fail("getsockname");
        m_core->setPort(ntohs(address.sin_port));
        m_handlers = std::make_unique<KWsHandlers>(m_core, m_doneWake[1]);
        return true;
    }

    // Serves until the wake descriptor becomes readable.
    void run()
    {
        std::vector<pollfd> polled;
        for (;;) {
            expire(Clock::now());
            reap();
            measureReading();
            polled.clear();
            polled.push_back(pollfd{m_wakeFd, POLLIN, 0});
            polled.push_back(pollfd{m_doneWake[0], POLLIN, 0});
            const bool accepting = m_listenFd >= 0 && !m_acceptPaused;
            polled.push_back(pollfd{accepting ? m_listenFd : -1, POLLIN, 0});
            for (const auto &c : m_connections) {
                // A client gone while nothing of it is read any more is seen by its hang-up; one
                // that has only shut its sending side is read to its end when it may be read.
                short events = c->peerShutSeen ? 0 : POLLRDHUP;
                if (c->outPos < c->out.size())
                    events |= POLLOUT;
                if (wantsToRead(*c))
                    events |= POLLIN;
                polled.push_back(pollfd{c->fd, events, 0});
            }
            const int rc = ::poll(polled.data(), nfds_t(polled.size()), timeoutMs(Clock::now()));
            if (rc < 0 && errno != EINTR)
                return;
            if (polled[0].revents)
                return;
            if (rc <= 0)
                continue;
            if (polled[1].revents)
                answered();
            if (polled[2].revents)
                acceptAll();
            // Connections accepted just now come after the polled ones.
            for (size_t i = 3; i < polled.size(); ++i) {
                Connection &c = *m_connections[i - 3];
                if (c.dead || c.fd != polled[i].fd)
                    continue;
                const short revents = polled[i].revents;
                if (revents & POLLOUT)
                    flush(c);
                if (c.dead || !(revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)))
                    continue;
                if (wantsToRead(c))
                    readable(c);
                else if (revents & (POLLHUP | POLLERR))
                    closeNow(c);
                else if (revents & POLLRDHUP)
                    c.peerShutSeen = true;
            }
        }
    }

    void shutdown()
    {
        // The handler threads end first: an answer they still give goes nowhere.
        m_handlers.reset();
        for (auto &c : m_connections)
            if (c->fd >= 0)
                ::close(c->fd);
        m_connections.clear();
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        m_listenFd = -1;
        for (int &fd : m_doneWake) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }

private:
    struct Connection {
        quint64 id = 0;
        int fd = -1;
        KWsRequestParser parser;
        QByteArray out;                 // queued for the client
        int outPos = 0;                 // of out, already sent
        bool handling = false;          // a request is out with the handlers
        bool delayed = false;           // a reply waits for its delay
        bool held = false;              // no reply ever (the fault "never")
        KWsReply delayedReply;
        bool delayedKeepAlive = false;
        bool delayedHead = false;
        bool closing = false;           // no more requests: what is queued goes, then a half-close
        bool halfClosed = false;
        bool peerShutSeen = false;      // the client shut its sending side (not read to its end yet)
        bool peerClosed = false;        // read to the end: what it asked in full is answered, then it closes
        bool dead = false;
        bool requestBegun = false;
        Clock::time_point since;        // of the wait the deadline belongs to
        Clock::time_point due;          // the delayed reply's time
        explicit Connection(const KWsRequestParser::Limits &limits) : parser(limits) {}
    };

    bool busy(const Connection &c) const { return c.handling || c.delayed || c.held; }

    // What the connection may read in this turn: while the client's replies do not pile up and,
    // while its reply is held back, until a next request waits whole; past the cap of the bodies
    // being read, no more than a request's head, unless its request began first of all.
    qint64 readAllowance(const Connection &c) const
    {
        if (c.peerClosed || c.out.size() - c.outPos >= kMaxQueuedBytes ||
            (busy(c) && c.parser.state() == KWsRequestParser::State::Ready))
            return 0;
        if (m_readingBytes < m_options.maxReadingBytes || c.id == m_firstReader)
            return kReadPerTurn;
        return qMax<qint64>(0, kHeadRoom - c.parser.heldBytes());
    }
    bool wantsToRead(const Connection &c) const { return readAllowance(c) > 0; }

    // The bodies being read and those handed over and not answered, in all; and the connection
    // whose request began first, which is read whatever they hold.
    void measureReading()
    {
        qint64 held = m_handlers ? m_handlers->bodyBytes() : 0;
        m_firstReader = 0;
        Clock::time_point first;
        for (const auto &c : m_connections) {
            held += c->parser.heldBytes();
            if (!c->dead && c->requestBegun && !c->closing && (m_firstReader == 0 || c->since < first)) {
                m_firstReader = c->id;
                first = c->since;
            }
        }
        m_readingBytes = held;
    }

    // When the connection's present wait ends; false when it has none.
    bool deadline(const Connection &c, Clock::time_point &at) const
    {
        using std::chrono::milliseconds;
        if (c.dead || c.held || c.handling)
            return false;
        if (c.closing) {
            at = c.since + (c.halfClosed ? kLinger : milliseconds(m_options.requestTimeoutMs));
            return true;
        }
        if (c.delayed) {
            at = c.due;
            return true;
        }
        if (c.requestBegun) {
            at = c.since + milliseconds(m_options.requestTimeoutMs);
            return true;
        }
        at = c.since + milliseconds(m_options.idleTimeoutMs);
        return true;
    }

    int timeoutMs(Clock::time_point now) const
    {
        bool any = false;
        Clock::time_point next;
        auto consider = [&](Clock::time_point at) {
            if (!any || at < next)
                next = at;
            any = true;
        };
        if (m_acceptPaused)
            consider(m_acceptRetry);
        for (const auto &c : m_connections) {
            Clock::time_point at;
            if (deadline(*c, at))
                consider(at);
        }
        if (!any)
            return -1;
        if (next <= now)
            return 0;
        // Rounded up, so that the loop does not wake just before the deadline.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
        return int(std::min<qint64>(ms, 60000));
    }

    void expire(Clock::time_point now)
    {
        if (m_acceptPaused && now >= m_acceptRetry)
            m_acceptPaused = false;
        for (size_t i = 0; i < m_connections.size(); ++i) {
            Connection &c = *m_connections[i];
            Clock::time_point at;
            if (!deadline(c, at) || at > now)
                continue;
            if (c.closing) {
                closeNow(c);
            } else if (c.delayed) {
                c.delayed = false;
                send(c, c.delayedReply, c.delayedKeepAlive, c.delayedHead);
                c.delayedReply = KWsReply();
                serveNext(c);
                flush(c);
            } else if (c.requestBegun) {
                // Sent in part and never finished: the slot goes to someone else.
                const KWsReply reply = KWsReply::error(408, QStringLiteral("the request did not arrive whole in time"));
                c.out += headerBlock(reply, false) + wireBody(reply);
                closeGracefully(c);
                flush(c);
            } else {
                closeGracefully(c);
                flush(c);
            }
        }
    }

    void reap()
    {
        m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                           [](const std::unique_ptr<Connection> &c) { return c->dead; }),
                            m_connections.end());
    }

    void acceptAll()
    {
        for (;;) {
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Out of descriptors: the waiting connections stay queued until one closes.
                    m_acceptPaused = true;
                    m_acceptRetry = Clock::now() + kAcceptRetry;
                }
                return;
            }
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            auto c = std::make_unique<Connection>(m_options.limits);
            c->id = ++m_lastId;
            c->fd = fd;
            c->since = Clock::now();
            m_connections.push_back(std::move(c));
        }
    }

    void readable(Connection &c)
    {
        char chunk[65536];
        const qint64 allowance = readAllowance(c);
        qint64 taken = 0;
        bool failed = false;
        while (taken < allowance) {
            const ssize_t n = ::recv(c.fd, chunk, size_t(qMin<qint64>(sizeof chunk, allowance - taken)), 0);
            if (n > 0) {
                taken += n;
                if (!c.closing) {
                    c.parser.feed(chunk, n);
                    m_readingBytes += n;
                    if (!c.requestBegun && c.parser.midRequest()) {
                        c.requestBegun = true;
                        c.since = Clock::now();
                    }
                    if (c.parser.state() != KWsRequestParser::State::NeedMore)
                        break;
                }
                continue;
            }
            if (n == 0)
                c.peerClosed = c.peerShutSeen = true;
            else if (errno == EINTR)
                continue;
            else if (errno != EAGAIN && errno != EWOULDBLOCK)
                failed = true;
            break;
        }
        if (failed) {
            closeNow(c);
            return;
        }
        if (!c.closing) {
            if (c.parser.takeContinueRequest() && !busy(c))
                c.out += "HTTP/1.1 100 Continue\r\n\r\n";
            serveNext(c);
        }
        flush(c);
    }

    // A client that has shut its side gets what it asked in full, then the connection closes;
    // a reply held without end ("never") is not waited for.
    void endIfPeerDone(Connection &c)
    {
        if (c.dead || !c.peerClosed)
            return;
        if (c.held || (!busy(c) && c.outPos >= c.out.size() && c.parser.state() != KWsRequestParser::State::Ready))
            closeNow(c);
    }

    void serveNext(Connection &c)
    {
        while (!busy(c) && !c.closing && c.out.size() - c.outPos < kMaxQueuedBytes) {
            KWsHttpRequest request;
            if (c.parser.takeRequest(request)) {
                c.requestBegun = false;
                c.handling = true;
                m_handlers->add(KWsHandlers::Job{c.id, std::move(request)});
                continue;
            }
            if (c.parser.state() == KWsRequestParser::State::Failed) {
                const KWsReply reply = KWsReply::error(c.parser.errorStatus(), QString::fromLatin1(c.parser.errorText()));
                c.out += headerBlock(reply, false) + wireBody(reply);
                closeGracefully(c);
            }
            break;
        }
        if (!c.closing && !busy(c)) {
            // What waits now is the next request, begun or not.
            if (!c.requestBegun) {
                c.requestBegun = c.parser.midRequest();
                c.since = Clock::now();
            }
        }
    }

    // The handlers' answers, each to its connection if it is still there.
    void answered()
    {
        char drain[256];
        while (::read(m_doneWake[0], drain, sizeof drain) > 0) {
        }
        for (KWsHandlers::Done &done : m_handlers->takeDone()) {
            const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                         [&](const std::unique_ptr<Connection> &c) { return c->id == done.connection; });
            if (it == m_connections.end() || (*it)->dead)
                continue;
            Connection &c = **it;
            c.handling = false;
            apply(c, done);
            c.since = Clock::now();
            serveNext(c);
            flush(c);
        }
    }

    void apply(Connection &c, const KWsHandlers::Done &done)
    {
        const KWsCore::Outcome &outcome = done.outcome;
        using Action = KWsCore::Outcome::Action;
        switch (outcome.action) {
        case Action::Reply:
            if (outcome.delayMs > 0) {
                c.delayed = true;
                c.delayedReply = outcome.reply;
                c.delayedKeepAlive = done.keepAlive;
                c.delayedHead = done.head;
                c.due = Clock::now() + std::chrono::milliseconds(outcome.delayMs);
            } else {
                send(c, outcome.reply, done.keepAlive, done.head);
            }
            break;
        case Action::CloseAfterHeaders:
            c.out += headerBlock(outcome.reply, true);
            closeGracefully(c);
            break;
        case Action::CutWithoutLength: {
            const QByteArray body = wireBody(outcome.reply);
            c.out += headerBlock(outcome.reply, false, false) + body.left(body.size() / 2);
            closeGracefully(c);
            break;
        }
        case Action::CloseBeforeReply:
            closeGracefully(c);
            break;
        case Action::Never:
            // Held open without a reply until the client gives up or the stand-in stops.
            c.held = true;
            break;
        }
    }

    void send(Connection &c, const KWsReply &reply, bool keepAlive, bool head)
    {
        if (c.closing)
            return;
        c.out += headerBlock(reply, keepAlive) + (head ? QByteArray() : wireBody(reply));
        if (!keepAlive)
            closeGracefully(c);
    }

    // What is queued goes, then a half-close; the connection reads on until the client closes
    // or the linger is up, so a reply sent before all of a refused request was read still
    // reaches the client.
    void closeGracefully(Connection &c)
    {
        if (c.closing)
            return;
        c.closing = true;
        c.since = Clock::now();
    }

    void flush(Connection &c)
    {
        while (c.outPos < c.out.size()) {
            const ssize_t n = ::send(c.fd, c.out.constData() + c.outPos, size_t(c.out.size() - c.outPos), MSG_NOSIGNAL);
            if (n > 0) {
                c.outPos += int(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            closeNow(c);
            return;
        }
        c.out.clear();
        c.outPos = 0;
        if (c.closing) {
            if (c.peerClosed) {
                closeNow(c);
            } else if (!c.halfClosed) {
                ::shutdown(c.fd, SHUT_WR);
                c.halfClosed = true;
                c.since = Clock::now();
            }
            return;
        }
        // Requests that waited for the queue to drain.
        serveNext(c);
        if (c.outPos < c.out.size())
            flush(c);
        else
            endIfPeerDone(c);
    }

    void closeNow(Connection &c)
    {
        if (c.dead)
            return;
        ::close(c.fd);
        c.fd = -1;
        c.dead = true;
        // A descriptor came free: accepting goes on.
        m_acceptPaused = false;
    }

    std::shared_ptr<KWsCore> m_core;
    const int m_wakeFd;
    const KWsCore::Options m_options;
    int m_listenFd = -1;
    int m_doneWake[2] = {-1, -1};
    bool m_acceptPaused = false;
    Clock::time_point m_acceptRetry;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::unique_ptr<KWsHandlers> m_handlers;
    quint64 m_lastId = 0;
    qint64 m_readingBytes = 0;
    quint64 m_firstReader = 0;
};


QByteArray KWsRecordedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

QString KWsRecordedRequest::queryValue(const QString &name) const
{
    for (const auto &q : queryItems)
        if (q.first == name)
            return q.second;
    return QString();
}

KWebServiceStandin::KWebServiceStandin() : KWebServiceStandin(Options()) {}

KWebServiceStandin::KWebServiceStandin(const Options &options) : m_core(std::make_shared<KWsCore>(options)) {}

KWebServiceStandin::~KWebServiceStandin()
{
    stop();
}

namespace {

// The stand-in's thread: it makes its server, listens, tells the starting thread how that went,
// serves until its wake pipe is written and takes the server down, all on itself. The hand-overs
// are a mutex and a wait condition of ours and the thread's own start and end, which the thread
// sanitizer's shim sees.
class KWsThread : public QThread {
public:
    KWsThread(std::shared_ptr<KWsCore> core, quint16 port) : m_core(std::move(core)), m_port(port)
    {
        if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            m_wake[0] = m_wake[1] = -1;
    }
    ~KWsThread() override
    {
        for (int fd : m_wake)
            if (fd >= 0)
                ::close(fd);
    }

    // Blocks until the server listens or has failed; false with the reason when it failed.
    bool waitListening(QString *why)
    {
        QMutexLocker lock(&m_mutex);
        while (!m_answered)
            m_answer.wait(&m_mutex);
        if (!m_listening && why)
            *why = m_why;
        return m_listening;
    }

    // The loop ends at its next turn, or at its first when it has not begun yet.
    void stopServing()
    {
        const char byte = 1;
        while (m_wake[1] >= 0 && ::write(m_wake[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }

protected:
    void run() override
    {
        QString why = QStringLiteral("no pipe to stop the stand-in by");
        bool listening = false;
        KWsServer server(m_core, m_wake[0]);
        if (m_wake[0] >= 0)
            listening = server.listen(m_port, &why);
        {
            QMutexLocker lock(&m_mutex);
            m_answered = true;
            m_listening = listening;
            m_why = why;
            m_answer.wakeAll();
        }
        if (listening)
            server.run();
        server.shutdown();
    }

private:
    std::shared_ptr<KWsCore> m_core;
    const quint16 m_port;
    int m_wake[2] = {-1, -1};
    QMutex m_mutex;
    QWaitCondition m_answer;
    bool m_answered = false;
    bool m_listening = false;
    QString m_why;
};

} // namespace

bool KWebServiceStandin::start(QString *error)
{
    if (m_thread)
        return true;
    if (!m_core->load(error))
        return false;
    // Started again after a stop, it listens where it listened before, with what it held: a
    // service back at its address.
    const quint16 port = m_core->port() ? m_core->port() : m_core->options().port;
    auto *thread = new KWsThread(m_core, port);
    thread->setObjectName(QStringLiteral("webservice-standin"));
    m_thread = thread;
    thread->start();
    QString why;
    if (!thread->waitListening(&why)) {
        if (error)
            *error = why;
        stop();
        return false;
    }
    return true;
}

void KWebServiceStandin::stop()
{
    if (!m_thread)
        return;
    static_cast<KWsThread *>(m_thread)->stopServing();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

bool KWebServiceStandin::isRunning() const
{
    return m_thread != nullptr;
}

quint16 KWebServiceStandin::port() const
{
    return m_core->port();
}

QString KWebServiceStandin::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QString KWebServiceStandin::productUrl() const { return m_core->baseUrl(KWsService::Product); }
QString KWebServiceStandin::accountUrl() const { return m_core->baseUrl(KWsService::Account); }
QString KWebServiceStandin::staticUrl() const { return m_core->baseUrl(KWsService::Static); }

QString KWebServiceStandin::url(KWsService service, const QString &path) const
{
    return m_core->url(service, path);
}

QString KWebServiceStandin::signOnTokenUrl() const { return accountUrl() + QStringLiteral("/oauth/token"); }
QString KWebServiceStandin::locationUrl() const { return accountUrl() + QStringLiteral("/authorizing/location"); }
QString KWebServiceStandin::locationRemovalUrl() const { return accountUrl() + QStringLiteral("/authorizing/location/all"); }
QString KWebServiceStandin::loginTokenUrl() const { return accountUrl() + QStringLiteral("/account/logintoken/"); }
QString KWebServiceStandin::clientKey() const { return m_core->clientKey(); }
QString KWebServiceStandin::clientSecret() const { return m_core->clientSecret(); }
QString KWebServiceStandin::controlCredential() const { return m_core->controlCredential(); }

KWebServiceStandin::Account KWebServiceStandin::demoAccount() const
{
    return m_core->account(QString()).value_or(Account());
}

QList<KWebServiceStandin::Account> KWebServiceStandin::accounts() const
{
    return m_core->accounts();
}

quint32 KWebServiceStandin::avatarColour(const QString &globalId)
{
    return KWsCore::avatarColour(globalId);
}

QList<KWsRecordedRequest> KWebServiceStandin::requests() const
{
    return m_core->requests();
}

QList<KWsRecordedRequest> KWebServiceStandin::requests(const QString &path, KWsService service) const
{
    const QString wanted = kwsNormalisePath(path);
    QList<KWsRecordedRequest> found;
    for (const KWsRecordedRequest &r : m_core->requests())
        if (r.isService && r.service == service && r.path == wanted)
            found.append(r);
    return found;
}

void KWebServiceStandin::clearRequests() { m_core->clearRequests(); }

bool KWebServiceStandin::waitForRequests(const QString &path, int count, int timeoutMs, KWsService service) const
{
    return m_core->waitForRequests(service, path, count, timeoutMs);
}

QStringList KWebServiceStandin::logLines() const { return m_core->logLines(); }
qint64 KWebServiceStandin::keptBytes() const { return m_core->keptBytes(); }
QStringList KWebServiceStandin::projectIds() const { return m_core->projectIds(); }
QStringList KWebServiceStandin::indexLibrary() const { return m_core->indexLibrary(); }
QStringList KWebServiceStandin::indexLibrary(const QString &tenant) const { return m_core->indexLibrary(tenant); }
QString KWebServiceStandin::ownerOf(const QString &projectId) const { return m_core->ownerOf(projectId); }
QStringList KWebServiceStandin::projectIdsOf(const QString &tenant) const { return m_core->projectIdsOf(tenant); }

QList<KWebServiceStandin::Upload> KWebServiceStandin::uploads(const QString &projectId) const
{
    return m_core->uploads(projectId);
}

QList<kws::UploadedRow> KWebServiceStandin::rows(const QString &projectId, const QString &table) const
{
    QList<kws::UploadedRow> found;
    for (const kws::UploadedRow &row : m_core->rowsOf(projectId))
        if (table.isEmpty() || row.table == table)
            found.append(row);
    return found;
}

QStringList KWebServiceStandin::goneProjectIds(const QString &tenant) const
{
    QStringList ids;
    for (const KWsCore::Gone &g : m_core->goneOf(tenant))
        ids << g.projectId;
    return ids;
}

QStringList KWebServiceStandin::storeProblems() const { return m_core->storeProblems(); }

void KWebServiceStandin::clearUploads() { m_core->clearUploads(); }

void KWebServiceStandin::scriptFault(const QString &path, Fault fault, int times, int delayMs, KWsService service)
{
    m_core->scriptFault(service, path, fault, times, delayMs);
}

void KWebServiceStandin::clearFaults() { m_core->clearFaults(); }

namespace {
const QPair<const char *, KWebServiceStandin::Fault> kFaultNames[] = {
    {"http500", KWebServiceStandin::Fault::Http500},
    {"http404", KWebServiceStandin::Fault::Http404},
    {"html", KWebServiceStandin::Fault::Html},
    {"empty", KWebServiceStandin::Fault::Empty},
    {"delay", KWebServiceStandin::Fault::Delay},
    {"close-after-headers", KWebServiceStandin::Fault::CloseAfterHeaders},
    {"close-before-reply", KWebServiceStandin::Fault::CloseBeforeReply},
    {"never", KWebServiceStandin::Fault::Never},
    {"cut-without-length", KWebServiceStandin::Fault::CutWithoutLength},
};
} // namespace

bool KWebServiceStandin::parseFault(const QString &text, Fault &out)
{
    for (const auto &f : kFaultNames) {
        if (text == QLatin1String(f.first)) {
            out = f.second;
            return true;
        }
    }
    return false;
}

QString KWebServiceStandin::faultName(Fault fault)
{
    for (const auto &f : kFaultNames)
        if (f.second == fault)
            return QString::fromLatin1(f.first);
    return QString();
}

bool KWebServiceStandin::addReply(const QJsonObject &fixture, QString *error)
{
    KWsFixture parsed;
    QString why;
    if (!KWsFixture::fromJson(fixture, parsed, why)) {
        if (error)
            *error = why;
        return false;
    }
    m_core->addTestFixture(parsed);
    return true;
}

void KWebServiceStandin::addRoute(KWsService service, const QString &path, const QByteArray &method, Handler handler,
                                  KWsCredential credential)
{
    KWsCore::Route route;
    route.service = service;
    route.path = path;
    route.method = method;
    route.credential = credential;
    route.handler = std::move(handler);
    m_core->addTestRoute(route);
}

void KWebServiceStandin::loggedInElsewhere(const QString &user) { m_core->removeLocations(user); }
QStringList KWebServiceStandin::locations(const QString &user) const { return m_core->locations(user); }
void KWebServiceStandin::revokeTokens(const QString &user) { m_core->revokeTokens(user); }

QStringList KWebServiceStandin::issuedTokens() const
{
    return m_core->issuedTokens();
}

bool KWebServiceStandin::isValidAccessToken(const QString &token) const
{
    return !m_core->userOfAccessToken(token).isEmpty();
}

bool KWebServiceStandin::isValidLoginToken(const QString &token) const
{
    return !m_core->userOfLoginToken(token).isEmpty();
}

KWsCore &KWebServiceStandin::core()
{
    return *m_core;
}

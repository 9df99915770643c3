// The account helpers and the background network check.
#include "kglobalfuncs.h"
#include "kglobalrecords.h"
#include "kglobalvars.h"

#include "kautostart.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QWaitCondition>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// ---- login token ----

QMutex &tokenMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &loginToken()
{
    static QString token;
    return token;
}

// ---- message centre ----

QMutex &centreMutex()
{
    static QMutex mutex;
    return mutex;
}

QPointer<QObject> &centre()
{
    static QPointer<QObject> object;
    return object;
}

// ---- network check ----

// -1 no check ended yet, 0 unreachable, 1 reachable.
std::atomic<int> g_netState{-1};
std::atomic<int> g_netInterval{5000};
// How long isNetOK waits for a fresh check when the last one found the service unreachable.
constexpr int kFreshCheckMs = 1500;

// True when a connection to the target's host and port opens within timeoutMs. A byte to read on
// cancelFd (when given) ends the wait at once, unreachable.
bool reachable(const QString &target, int timeoutMs, int cancelFd = -1)
{
    if (target.trimmed().isEmpty())
        return false;
    const QUrl url = QUrl::fromUserInput(target.trimmed());
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // Plain sockets, not QTcpSocket: the check may still run while the process exits, when Qt's
    // network globals (proxy and host lookup) are already destroyed under it.
    const QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    const QByteArray port = QByteArray::number(url.port(80));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0 || !found)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool ok = false;
    for (addrinfo *a = found; a && !ok; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            ok = true;
        } else if (errno == EINPROGRESS) {
            pollfd p[2] = {{fd, POLLOUT, 0}, {cancelFd, POLLIN, 0}};
            int rc;
            do {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now()).count();
                rc = ::poll(p, cancelFd >= 0 ? 2 : 1, int(qMax<qint64>(0, left)));
            } while (rc < 0 && errno == EINTR);
            if (rc > 0 && (p[1].revents & POLLIN)) {
                ::close(fd);
                break;
            }
            if (rc > 0 && p[0].revents) {
                int error = 0;
                socklen_t length = sizeof error;
                ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            }
        }
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    freeaddrinfo(found);
    return ok;
}

// Checks every interval on a thread of its own, so no caller waits for the network. A check
// still running when the address changes tells nothing about the new one: its result is dropped
// and the new address is checked at once.
class NetChecker : public QThread {
public:
    explicit NetChecker(const QString &target) : m_target(target), m_cancel(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~NetChecker() override
    {
        stop();
        if (m_cancel >= 0)
            ::close(m_cancel);
    }

    void setTarget(const QString &target)
    {
        QMutexLocker lock(&m_mutex);
        if (target == m_target)
            return;
        m_target = target;
        ++m_generation;
        m_wake.wakeAll();
        cancelCheck();
    }
    // Ends the thread, a connection attempt under way included.
    void stop()
    {
        {
            QMutexLocker lock(&m_mutex);
            m_stop = true;
            m_wake.wakeAll();
        }
        cancelCheck();
        wait();
    }

protected:
    void run() override
    {
        QMutexLocker lock(&m_mutex);
        while (!m_stop) {
            const QString target = m_target;
            const quint64 generation = m_generation;
            // A cancel written before this check (the address changed while the thread
            // waited) is spent; one during it comes with a new generation or the stop.
            drainCancel();
            lock.unlock();
            const bool ok = reachable(target, 2000, m_cancel);
            lock.relock();
            if (m_stop || generation != m_generation)
                continue;
            g_netState = ok ? 1 : 0;
            m_wake.wait(&m_mutex, unsigned(qMax(50, g_netInterval.load())));
        }
    }

private:
    // A connection attempt under way gives up at once.
    void cancelCheck()
    {
        if (m_cancel < 0)
            return;
        const quint64 one = 1;
        const ssize_t written = ::write(m_cancel, &one, sizeof one);
        Q_UNUSED(written);
    }
    // Under the mutex.
    void drainCancel()
    {
        quint64 count = 0;
        while (m_cancel >= 0 && ::read(m_cancel, &count, sizeof count) > 0) {
        }
    }

    QMutex m_mutex;
    QWaitCondition m_wake;
    QString m_target;
    quint64 m_generation = 0;
    bool m_stop = false;
    const int m_cancel;
};

QMutex &checkerMutex()
{
    static QMutex mutex;
    return mutex;
}

std::unique_ptr<NetChecker> &checker()
{
    static std::unique_ptr<NetChecker> instance;
    return instance;
}

// The addresses are the GUI thread's: other threads leave the target as it is.
bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

bool isLoginSuccess()
{
    return g_pUserInfo && g_pUserInfo->m_bLoginSuccess;
}

bool isNetOK()
{
    {
        QMutexLocker lock(&checkerMutex());
        if (!checker()) {
            checker() = std::make_unique<NetChecker>(g_strCheckNetUrl);
            // Owned by the GUI thread whichever thread asked first (a comparison step's thread
            // ends long before), and ended as the application goes: left to the static
            // destructors, it would run on while Qt's globals are destroyed under it.
            if (const QCoreApplication *app = QCoreApplication::instance())
                checker()->moveToThread(app->thread());
            qAddPostRoutine(kglobal::stopNetCheck);
            checker()->start();
        } else if (onGuiThread()) {
            checker()->setTarget(g_strCheckNetUrl);
        }
    }
    if (g_netState.load() != 0)
        return true;
    // "Unreachable" is as old as the last background check, seconds ago: the service may be back.
    // A request the user asked for is not refused on it; the service is tried again at once (a
    // refused connection answers at once, so an offline click waits for nothing).
    return kglobal::checkNetNow(kFreshCheckMs);
}

QString getLoginToken()
{
    QMutexLocker lock(&tokenMutex());
    return loginToken();
}

void saveUserSetting(const QString &key, const QString &value)
{
    if (key.isEmpty())
        return;
    // It outlives no application: a post still under way when the program ends goes with it,
    // or its HTTP thread would run on under the static destructors.
    QCoreApplication *app = QCoreApplication::instance();
    auto *manager = new QNetworkAccessManager(app && app->thread() == QThread::currentThread() ? app : nullptr);
    QNetworkRequest request(QUrl(g_strServerUrl + QLatin1String("api/ndb!KMXUserSetting.do"), QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(30000);
    kglobal::addBearer(request);
    auto encode = [](const QString &text) { return QUrl::toPercentEncoding(text); };
    const QByteArray body = "tenantid=" + encode(g_pUserInfo ? g_pUserInfo->m_strTenantId : QString()) + '&' + encode(key)
                            + '=' + encode(value);
    QNetworkReply *reply = manager->post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, manager, [manager, reply, key] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200)
            writeLog(QLatin1String("saveUserSetting ") + key + QLatin1String(" failed: ") + reply->errorString());
        reply->deleteLater();
        manager->deleteLater();
    });
}

bool isAutoStart(const QString &name)
{
    return kreg::isAutoStart(name);
}

namespace kglobal {

bool checkNetNow(int timeoutMs)
{
    // The background check moves to the address too, so a check of the one before, still under
    // way, cannot overwrite this result.
    if (onGuiThread()) {
        QMutexLocker lock(&checkerMutex());
        if (checker())
            checker()->setTarget(g_strCheckNetUrl);
    }
    const bool ok = reachable(g_strCheckNetUrl, timeoutMs);
    g_netState = ok ? 1 : 0;
    return ok;
}

void setNetCheckInterval(int ms)
{
    g_netInterval = ms;
}

void stopNetCheck()
{
    std::unique_ptr<NetChecker> running;
    {
        QMutexLocker lock(&checkerMutex());
        running = std::move(checker());
    }
    running.reset();
    g_netState = -1;
}

void setLoginToken(const QString &token, int type)
{
    Q_UNUSED(type)
    QMutexLocker lock(&tokenMutex());
    loginToken() = token;
}

void attachNoticeBoard(QObject *object)
{
    QMutexLocker lock(&centreMutex());
    centre() = object;
}

QObject *noticeBoardObject()
{
    QMutexLocker lock(&centreMutex());
    return centre().data();
}

} // namespace kglobal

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

bool reachable(const QString &target, int timeoutMs)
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
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            pollfd p{fd, POLLOUT, 0};
            int rc;
            do {
                rc = ::poll(&p, 1, int(qMax<qint64>(0, left)));
            } while (rc < 0 && errno == EINTR);
            if (rc == 1) {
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

// Checks every interval on a thread of its own, so no caller waits for the network.
class NetChecker : public QThread {
public:
    explicit NetChecker(const QString &target) : m_target(target) {}
    ~NetChecker() override { stop(); }

    void setTarget(const QString &target)
    {
        QMutexLocker lock(&m_mutex);
        m_target = target;
    }
    void stop()
    {
        {
            QMutexLocker lock(&m_mutex);
            m_stop = true;
            m_wake.wakeAll();
        }
        wait();
    }

protected:
    void run() override
    {
        QMutexLocker lock(&m_mutex);
        while (!m_stop) {
            const QString target = m_target;
            lock.unlock();
            g_netState = reachable(target, 2000) ? 1 : 0;
            lock.relock();
            if (!m_stop)
                m_wake.wait(&m_mutex, unsigned(qMax(50, g_netInterval.load())));
        }
    }

private:
    QMutex m_mutex;
    QWaitCondition m_wake;
    QString m_target;
    bool m_stop = false;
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
            checker()->start();
        } else if (onGuiThread()) {
            checker()->setTarget(g_strCheckNetUrl);
        }
    }
    return g_netState.load() != 0;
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
    auto *manager = new QNetworkAccessManager;
    QNetworkRequest request(QUrl(g_strServerUrl + QLatin1String("api/ndb!KMXUserSetting.do"), QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(30000);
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

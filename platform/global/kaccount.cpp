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
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QWaitCondition>

#include <atomic>
#include <memory>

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
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port(80)));
    const bool ok = socket.waitForConnected(timeoutMs);
    socket.abort();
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

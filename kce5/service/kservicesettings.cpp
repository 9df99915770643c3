/*
 * Holds the web settings of the process in one structure behind a mutex. A getter locks, loads the
 * configuration file if that has not happened yet, and returns the held value or a default.
 * Setters write into the same structure without loading the file, and the loader fills only fields
 * that are still empty, so an override wins whether it comes before or after the first read.
 */
#include "service/kservicesettings.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QUrl>

#include <optional>

namespace {

// An empty optional means that neither a setter nor the file gave a value, and the getter then
// uses its default.
struct Settings {
    bool read = false;
    std::optional<QString> accountServiceUrl;
    std::optional<QString> webHost;
    std::optional<quint16> webPort;
    std::optional<int> timeoutMs;
    std::optional<qint64> maxReplyBytes;
    std::optional<QString> siteUrl;
};

QMutex g_mutex;
Settings g_settings;

// Fills what the configuration file names; called with the lock held.
void readOnce()
{
    if (g_settings.read)
        return;
    // Set before the name is checked, so an empty configuration name also counts as read. The name
    // must therefore be known before the first getter call, or reload() has to follow.
    g_settings.read = true;
    if (g_strConfigFileName.isEmpty())
        return;
    QSettings file(kglobal::readableIniFile(g_strConfigFileName), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("KDoKCE5File"));
    auto text = [&file](const char *key, std::optional<QString> &out) {
        const QString value = file.value(QLatin1String(key)).toString().trimmed();
        // Keeps an override made before the first read, and treats a blank entry as absent.
        if (!out && !value.isEmpty())
            out = value;
    };
    text("AccountServiceUrl", g_settings.accountServiceUrl);
    text("WebHost", g_settings.webHost);
    text("SiteUrl", g_settings.siteUrl);
    bool ok = false;
    const int port = file.value(QStringLiteral("WebPort")).toInt(&ok);
    // The range is checked before the cast, because quint16 would wrap: 65616 would turn into 80.
    if (!g_settings.webPort && ok && port > 0 && port < 65536)
        g_settings.webPort = quint16(port);
    const int timeout = file.value(QStringLiteral("RequestTimeout")).toInt(&ok);
    if (!g_settings.timeoutMs && ok && timeout > 0)
        g_settings.timeoutMs = timeout;
    const qint64 cap = file.value(QStringLiteral("MaxReplyBytes")).toLongLong(&ok);
    if (!g_settings.maxReplyBytes && ok && cap > 0)
        g_settings.maxReplyBytes = cap;
}

} // namespace

namespace kce5settings {

QString accountServiceUrl()
{
    QMutexLocker lock(&g_mutex);
    readOnce();
    return g_settings.accountServiceUrl.value_or(g_strAccountServiceUrl);
}

void setAccountServiceUrl(const QString &url)
{
    QMutexLocker lock(&g_mutex);
    g_settings.accountServiceUrl = url;
}

QString webHost()
{
    QMutexLocker lock(&g_mutex);
    readOnce();
    if (g_settings.webHost)
        return *g_settings.webHost;
    // Worked out anew on each call, so this default follows later changes of g_strServerUrl.
    return QUrl(g_strServerUrl, QUrl::TolerantMode).host();
}

quint16 webPort()
{
    QMutexLocker lock(&g_mutex);
    readOnce();
    return g_settings.webPort.value_or(quint16(80));
}

void setWebHost(const QString &host, quint16 port)
{
    QMutexLocker lock(&g_mutex);
    g_settings.webHost = host;
    g_settings.webPort = port;
}

int requestTimeoutMs()
{
    QMutexLocker lock(&g_mutex);
    readOnce();
    return g_settings.timeoutMs.value_or(30000);
}

void setRequestTimeoutMs(int ms)
{
    QMutexLocker lock(&g_mutex);
    g_settings.timeoutMs = ms > 0 ? ms : 30000;
}

qint64 maxReplyBytes()
{
    QMutexLocker lock(&g_mutex);
    readOnce();
    return g_settings.maxReplyBytes.value_or(qint64(64) << 20);
}

void setMaxReplyBytes(qint64 bytes)
{
    QMutexLocker lock(&g_mutex);
    // Zero or less selects the default of 64 << 20 = 67108864 bytes rather than lifting the limit.
    g_settings.maxReplyBytes = bytes > 0 ? bytes : (qint64(64) << 20);
}

QString siteUrl()
{
    QMutexLocker lock(&g_mutex);
    readOnce();
    return g_settings.siteUrl.value_or(g_strZbUrl);
}

void setSiteUrl(const QString &url)
{
    QMutexLocker lock(&g_mutex);
    g_settings.siteUrl = url;
}

QString userIconFile()
{
    // Kept by kglobal, so reload() does not touch it.
    return kglobal::userIconFile();
}

void setUserIconFile(const QString &path)
{
    kglobal::setUserIconFile(path);
}

void reload()
{
    QMutexLocker lock(&g_mutex);
    g_settings = Settings();
}

} // namespace kce5settings

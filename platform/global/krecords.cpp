// Log files and the usage log.
#include "kglobalfuncs.h"
#include "kglobalrecords.h"
#include "kglobalvars.h"

#include "kuserfolders.h"
#include "text/ksecretmask.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

namespace {

// One lock for every append of the process, so the lines of one call stay together.
QMutex &appendMutex()
{
    static QMutex mutex;
    return mutex;
}

bool appendBytes(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return false;
    QMutexLocker lock(&appendMutex());
    QFile file(path);
    // Append mode: a write of another process lands after ours, never inside it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.write(bytes) == bytes.size();
}

QMutex &recorderMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<void(const kglobal::KUsageEvent &)> &recorder()
{
    static std::function<void(const kglobal::KUsageEvent &)> function;
    return function;
}

void recordUsage(const QString &rawEvent, const QString &rawDetail)
{
    // Masked before they are quoted into the line's JSON, where the scan finds them as written.
    const QString event = ksecret::mask(rawEvent);
    const QString detail = ksecret::mask(rawDetail);
    QJsonObject line;
    line.insert(QStringLiteral("time"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    line.insert(QStringLiteral("event"), event);
    line.insert(QStringLiteral("detail"), detail);
    line.insert(QStringLiteral("user"), g_pUserInfo && g_pUserInfo->m_bLoginSuccess ? g_pUserInfo->m_strUserId : QString());
    const QString file = kglobal::usageLogFile();
    QDir().mkpath(QFileInfo(file).path());
    appendBytes(file, QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');

    std::function<void(const kglobal::KUsageEvent &)> call;
    {
        QMutexLocker lock(&recorderMutex());
        call = recorder();
    }
    if (call)
        call(kglobal::KUsageEvent{event, detail});
}

} // namespace

bool writeTxtFile(const QString &path, const QStringList &lines)
{
    if (lines.isEmpty())
        return appendBytes(path, QByteArray());
    // Every caller writes a log: no line of it carries a secret. The lines are masked as one
    // record, so that a value on the line after its name is found.
    QByteArray bytes = ksecret::mask(lines.join(QLatin1Char('\n'))).toUtf8();
    bytes += '\n';
    return appendBytes(path, bytes);
}

void writeLog(const QString &line)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz "));
    appendBytes(g_strLogPathFileName, (stamp + ksecret::mask(line)).toUtf8() + '\n');
}

void doUserBehavior(const QString &event, const QString &detail)
{
    recordUsage(event, detail);
}

void doProjCancelBehavior(int kind, int stage, int reason, const QString &text)
{
    QJsonObject detail;
    detail.insert(QStringLiteral("kind"), kind);
    detail.insert(QStringLiteral("stage"), stage);
    detail.insert(QStringLiteral("reason"), reason);
    detail.insert(QStringLiteral("text"), text);
    recordUsage(QStringLiteral("ProjCancel"),
                QString::fromUtf8(QJsonDocument(detail).toJson(QJsonDocument::Compact)));
}

void doUserLoginSource(const QString &source)
{
    recordUsage(QStringLiteral("LoginSource"), source);
}

void sendSearchData()
{
    recordUsage(QStringLiteral("SearchData"), QString());
}

namespace kglobal {

QString usageLogFile()
{
    return kuser::configFolder() + QLatin1String("/KMXMain/usage.log");
}

void setUsageRecorder(std::function<void(const KUsageEvent &)> function)
{
    QMutexLocker lock(&recorderMutex());
    recorder() = std::move(function);
}

namespace {
QMutex g_iconFileLock;
QString g_iconFile;
} // namespace

QString userIconFile()
{
    QMutexLocker lock(&g_iconFileLock);
    return g_iconFile.isEmpty() ? kuser::configFolder() + QLatin1String("/KMXMain/user.png") : g_iconFile;
}

void setUserIconFile(const QString &path)
{
    QMutexLocker lock(&g_iconFileLock);
    g_iconFile = path;
}

QString programLogFile()
{
    const QString folder = kuser::configFolder() + QLatin1String("/KMXMain");
    QDir().mkpath(folder);
    return folder + QLatin1String("/log.txt");
}

} // namespace kglobal

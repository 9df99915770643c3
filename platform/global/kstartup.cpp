// Start-up helpers: paths, the single-instance check, version, MAC address, the work folder and
// the pricing program's type tables.
#include "kglobalfuncs.h"
#include "kglobalvars.h"

#include "kinstancelock.h"
#include "lib/klibraryloader.h"
#include "kuserfolders.h"
#include "kversionsection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkInterface>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString programFolder()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : klib::programFolder();
}

// Creates the folder 0700 when missing; true when it is a folder of this user (not a link).
bool ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

// <temp>/KMXCalculate-<uid>: holds one work folder per process, named by its pid.
QString workRoot()
{
    return QDir::tempPath() + QLatin1String("/KMXCalculate-") + QString::number(::geteuid());
}

// Removes the entry name of the open folder dirFd: a folder with its content, anything else
// (a link included) as the entry itself. Links are never followed.
bool removeAt(int dirFd, const char *name)
{
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (dirent *entry = ::readdir(dir)) {
        if (qstrcmp(entry->d_name, ".") == 0 || qstrcmp(entry->d_name, "..") == 0)
            continue;
        ok = removeAt(fd, entry->d_name) && ok;
    }
    ::closedir(dir);
    return (::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT) && ok;
}

bool removeTree(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || clean == QLatin1String("/"))
        return false;
    const QFileInfo info(clean);
    const QByteArray parent = QFile::encodeName(info.path());
    const QByteArray name = QFile::encodeName(info.fileName());
    const int parentFd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return errno == ENOENT;
    const bool ok = removeAt(parentFd, name.constData());
    ::close(parentFd);
    return ok;
}

// Work folders whose process has ended.
void removeAbandonedWorkFolders()
{
    const QString root = workRoot();
    struct stat st;
    if (::lstat(QFile::encodeName(root).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return;
    const QStringList entries = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &entry : entries) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (!isNumber || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            removeTree(root + QLatin1Char('/') + entry);
    }
}

QJsonObject readTypeTables(const char *group, QString *error)
{
    const QString file = g_strAppPath + QLatin1String("/kmxdata/q5kmx.json");
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = file + QLatin1String(": ") + f.errorString();
        return QJsonObject();
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(1 << 20), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = file + QLatin1String(": not a JSON object");
        return QJsonObject();
    }
    const QJsonValue value = doc.object().value(QLatin1String(group));
    if (!value.isObject()) {
        *error = file + QLatin1String(": no group \"") + QLatin1String(group) + QLatin1Char('"');
        return QJsonObject();
    }
    return value.toObject();
}

// A group of the type file: {"q5types": {code: name}, "kmx": {key: {"code": c, "q5": [codes]}}}.
bool fillTypeTables(const char *group, KLockedMap<QString, QString> &q5Types,
                    KLockedMap<QString, QStringList> &q5OfKey, KLockedMap<QString, QString> &codeOfKey)
{
    QString error;
    const QJsonObject tables = readTypeTables(group, &error);
    if (tables.isEmpty()) {
        writeLog(QLatin1String("type tables: ") + error);
        return false;
    }
    QMap<QString, QString> types;
    QMap<QString, QStringList> lists;
    QMap<QString, QString> codes;
    const QJsonObject q5 = tables.value(QLatin1String("q5types")).toObject();
    for (auto it = q5.begin(); it != q5.end(); ++it)
        types.insert(it.key(), it.value().toString());
    const QJsonObject ours = tables.value(QLatin1String("kmx")).toObject();
    for (auto it = ours.begin(); it != ours.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        QStringList covered;
        for (const QJsonValue &code : entry.value(QLatin1String("q5")).toArray())
            covered << code.toString();
        lists.insert(it.key(), covered);
        codes.insert(it.key(), entry.value(QLatin1String("code")).toString());
    }
    if (types.isEmpty() || lists.isEmpty()) {
        writeLog(QLatin1String("type tables: group \"") + QLatin1String(group) + QLatin1String("\" is empty"));
        return false;
    }
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        q5Types.insert(it.key(), it.value());
    for (auto it = lists.cbegin(); it != lists.cend(); ++it)
        q5OfKey.insert(it.key(), it.value());
    for (auto it = codes.cbegin(); it != codes.cend(); ++it)
        codeOfKey.insert(it.key(), it.value());
    return true;
}

} // namespace

void getPathOrFileName()
{
    g_strAppPath = programFolder();
    const QString configured = qEnvironmentVariable("KMX_CONFIG_FILE");
    if (!configured.isEmpty()) {
        g_strConfigFileName = QFileInfo(configured).absoluteFilePath();
    } else {
        const QString folder = kuser::configFolder() + QLatin1String("/KMXMain");
        QDir().mkpath(folder);
        g_strConfigFileName = folder + QLatin1String("/config.ini");
    }
    kglobal::readAccountSettings();
}

bool existProcess()
{
    static KInstanceLock::Result result = KInstanceLock::Failed;
    static std::once_flag once;
    std::call_once(once, [] { result = kinstance::holdForProcess(QStringLiteral("KMXMain")); });
    // A lock that cannot be made at all does not keep the program from running.
    return result == KInstanceLock::HeldElsewhere;
}

QString getVersion()
{
    const QString own = kversion::readVersionSection(QStringLiteral("/proc/self/exe"));
    return own.isEmpty() ? QStringLiteral(KMX_VERSION) : own;
}

QString getMac()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        if (iface.flags() & QNetworkInterface::IsLoopBack)
            continue;
        const QString address = iface.hardwareAddress();
        if (address.isEmpty() || address == QLatin1String("00:00:00:00:00:00"))
            continue;
        return address.toUpper();
    }
    return QString();
}

bool DeleteTempDir(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    const QString path = QDir::cleanPath(kglobal::kmxLocalPath(folder));
    const QString own = QDir::cleanPath(kglobal::kmxCalculateDir());
    const bool ok = removeTree(path);
    if (path == own)
        removeAbandonedWorkFolders();
    return ok;
}

bool setQ5KMXCost()
{
    return fillTypeTables("cost", g_mapQ5CostType, g_mapQ5KMXCost, g_mapKMXCostType);
}

bool setQ5KMXStructor()
{
    return fillTypeTables("structure", g_mapQ5StructorType, g_mapQ5KMXStructor, g_mapKMXStructorType);
}

namespace kglobal {

QString kmxCalculateDir()
{
    const QString root = workRoot();
    const QString own = root + QLatin1Char('/') + QString::number(::getpid());
    if (ensurePrivateFolder(root))
        ensurePrivateFolder(own);
    return own + QLatin1Char('/');
}

QString kmxLocalPath(const QString &path)
{
    QString result = path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QString prefix = QStringLiteral("C:/KMXCalculate");
    if (result.startsWith(prefix, Qt::CaseInsensitive)
        && (result.size() == prefix.size() || result.at(prefix.size()) == QLatin1Char('/'))) {
        QString rest = result.mid(prefix.size());
        while (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        result = kmxCalculateDir() + rest;
    }
    return result;
}

} // namespace kglobal

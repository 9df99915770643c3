#include "kuserfolders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kuser {

namespace {

bool isOwnFolder(const QByteArray &path, bool fixMode)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if (fixMode && (st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

// Creates the folder 0700 when missing; refuses a folder that another user made or a link.
bool ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isOwnFolder(native, true);
}

QString runtimeBase()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && xdg.startsWith('/') && isOwnFolder(xdg, false))
        return QFile::decodeName(xdg);
    const QString fallback = QDir::tempPath() + QLatin1String("/ktb-runtime-") + QString::number(::geteuid());
    return ensurePrivateFolder(fallback) ? fallback : QString();
}

} // namespace

QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString privateRuntimeFolder(const QString &name)
{
    const QString base = runtimeBase();
    if (base.isEmpty())
        return QString();
    const QString folder = base + QLatin1Char('/') + name;
    return ensurePrivateFolder(folder) ? folder : QString();
}

} // namespace kuser

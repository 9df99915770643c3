/*
 * Finds, makes and seeds the user's copy of the index model, and tells whether a path names that
 * copy or the shipped file. The user paths start from kmxDataFolder, which makes the folder on
 * demand; when it cannot, programModelFile falls back to the shipped file and modelCopyPath gives
 * an empty string. isProgramModelFile compares resolved paths, so a link to a model counts as the
 * model.
 */
#include "kmxdatafolder.h"

#include "global/kglobalvars.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTime>

namespace kflows {

namespace {
const QString kModelName = QStringLiteral("kmx.ktb");

QString programFolder()
{
    return g_strAppPath.isEmpty() ? QCoreApplication::applicationDirPath() : g_strAppPath;
}

QString shippedModelFile() { return programFolder() + QStringLiteral("/kmxdata/") + kModelName; }

QString canonical(const QString &path)
{
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist; the absolute path stands in, so
    // missing files can still be compared.
    return resolved.isEmpty() ? info.absoluteFilePath() : resolved;
}
} // namespace

QString kmxDataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        return QString();
    const QString folder = base + QStringLiteral("/kmxdata");
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            return QString();
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder;
}

QString programModelFile()
{
    const QString folder = kmxDataFolder();
    if (folder.isEmpty())
        return shippedModelFile();
    const QString path = folder + QLatin1Char('/') + kModelName;
    // Only a missing copy is seeded; an existing one is left as it is, even when the shipped file
    // differs.
    if (!QFileInfo::exists(path) && QFileInfo::exists(shippedModelFile())) {
        QFile::copy(shippedModelFile(), path);
        // The shipped file may be read-only; the user's copy is the user's own.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return path;
}

QString modelCopyPath(const QTime &time)
{
    const QString folder = kmxDataFolder();
    if (folder.isEmpty())
        return QString();
    // 09:05:07.042 gives kmx_090507042.ktb.
    return folder + QStringLiteral("/kmx_") + time.toString(QStringLiteral("HHmmsszzz")) + QStringLiteral(".ktb");
}

bool isProgramModelFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString target = canonical(path);
    const QString folder = kmxDataFolder();
    if (!folder.isEmpty() && target == canonical(folder + QLatin1Char('/') + kModelName))
        return true;
    return target == canonical(shippedModelFile());
}

} // namespace kflows

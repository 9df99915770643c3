/*
 * Maps library names written for other platforms to files below a given folder and loads them.
 * loadLibrary() takes its path from libraryPath(), which only computes it, while folderEntryPath()
 * also demands an existing file that isInsideFolder() accepts.
 */
#include "klibraryloader.h"
#include "klibraryname.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <dlfcn.h>

namespace klib {

QString programFolder()
{
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // The link target is empty when it cannot be read; the current folder then stands in.
    return exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath();
}

QString moduleFolder(const void *address)
{
    Dl_info info;
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return programFolder();
    const QFileInfo file(QFile::decodeName(info.dli_fname));
    // The canonical path is empty for a file that does not exist, hence the fallback.
    return file.canonicalPath().isEmpty() ? file.absolutePath() : file.canonicalPath();
}

QString libraryPath(const QString &folder, const QString &name)
{
    const QString base = folder.isEmpty() ? programFolder() : folder;
    QString relative = platformLibraryName(name);
    // QDir returns an absolute name unchanged, so a leading "/" left in place would bypass the
    // base folder.
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QDir::cleanPath(QDir(base).absoluteFilePath(relative));
}

bool isInsideFolder(const QString &file, const QString &folder)
{
    const QString f = QFileInfo(file).canonicalFilePath();
    QString d = QFileInfo(folder).canonicalFilePath();
    if (f.isEmpty() || d.isEmpty())
        return false;
    // The closing slash keeps "/opt/app2/x" from counting as inside "/opt/app".
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return f.startsWith(d);
}

QString folderEntryPath(const QString &folder, const QString &fileName)
{
    // Drive letters are tested by hand because QDir does not treat "C:/x" as absolute on this
    // platform.
    if (fileName.isEmpty() || fileName.contains(QLatin1String(":\\")) || fileName.contains(QLatin1String(":/")))
        return QString();
    const QString name = platformLibraryName(fileName);
    if (QDir::isAbsolutePath(name))
        return QString();
    const QString path = QDir(folder).filePath(name);
    const QFileInfo info(path);
    if (!info.exists() || info.isDir() || !isInsideFolder(path, folder))
        return QString();
    return path;
}

std::unique_ptr<QLibrary> loadLibrary(const QString &folder, const QString &name, QString *error)
{
    const QString path = libraryPath(folder, name);
    QString reason;
    if (!QFileInfo(path).isFile()) {
        reason = QStringLiteral("no such file");
    } else {
        std::unique_ptr<QLibrary> library(new QLibrary(path));
        if (library->load())
            return library;
        reason = library->errorString();
    }
    if (error)
        *error = QStringLiteral("Cannot load library %1: %2").arg(QDir::toNativeSeparators(path), reason);
    return nullptr;
}

} // namespace klib

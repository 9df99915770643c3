// The configuration library of the tests: its export unpacks the archive named after the library
// (lib<N>.so unpacks <N>.zip from its own folder) into the folder it is given. Entries that would
// leave that folder (absolute names, ".." segments) are skipped. The files of a folder <N>.extra
// beside it (the engine the table-macro tool loads from the configuration folder, for one) are
// linked into the folder too.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <dlfcn.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

QString ownPath()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&ownPath), &info) == 0 || !info.dli_fname)
        return QString();
    return QFile::decodeName(info.dli_fname);
}

bool isSafeEntry(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return false;
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

} // namespace

extern "C" __attribute__((visibility("default"))) void gExtractConfig(const char16_t *folder)
{
    if (!folder)
        return;
    const QString target = QString::fromUtf16(folder);
    const QFileInfo self(ownPath());
    QString base = self.completeBaseName(); // "lib<N>"
    if (base.startsWith(QLatin1String("lib")))
        base.remove(0, 3);
    const QFileInfoList extras = QDir(self.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".extra")).entryInfoList(QDir::Files);
    for (const QFileInfo &extra : extras)
        QFile::link(extra.canonicalFilePath(), QDir(target).filePath(extra.fileName()));
    QuaZip zip(self.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".zip"));
    if (!zip.open(QuaZip::mdUnzip))
        return;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        if (!isSafeEntry(name))
            continue;
        const QString path = QDir(target).filePath(name);
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            continue;
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            continue;
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(entry.readAll());
    }
}

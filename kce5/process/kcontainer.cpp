#include "process/kcontainer.h"

#include "archive/karchivelimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace kce5 {

QString safeEntryTarget(const QString &entryName)
{
    if (entryName.isEmpty() || entryName.startsWith(QLatin1Char('/')) || entryName.contains(QLatin1Char('\\')) ||
        entryName.contains(QLatin1Char(':')))
        return QString();
    const QStringList parts = entryName.split(QLatin1Char('/'));
    for (const QString &part : parts)
        if (part == QLatin1String(".."))
            return QString();
    const QString target = parts.last();
    if (target.isEmpty() || target == QLatin1String("."))
        return QString();
    return target;
}

KExtract extractCurrent(QuaZip &archive, qint64 archiveSize, const QString &folder, const QString &target)
{
    karchive::KArchiveBudget budget(archiveSize);
    return extractCurrent(archive, budget, folder, target);
}

KExtract extractCurrent(QuaZip &archive, karchive::KArchiveBudget &budget, const QString &folder,
                        const QString &target)
{
    QuaZipFileInfo64 info;
    if (!archive.getCurrentFileInfo(&info))
        return KExtract::Skipped;
    // The declared sizes decide before anything is reserved.
    const qint64 declared = qint64(info.uncompressedSize);
    if (budget.admit(qint64(info.compressedSize), declared, info.method == 0) != karchive::KVerdict::Ok)
        return KExtract::Failed;
    QuaZipFile entry(&archive);
    if (!entry.open(QIODevice::ReadOnly))
        return KExtract::Skipped;
    karchive::countEntryInflating();
    QSaveFile out(QDir(folder).filePath(target));
    if (!out.open(QIODevice::WriteOnly))
        return KExtract::Failed;
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = entry.read(piece.data(), piece.size());
        if (n < 0) {
            out.cancelWriting();
            return KExtract::Failed;
        }
        if (n == 0)
            break;
        karchive::countInflated(n);
        total += n;
        if (total > declared || total > kMaxEntryBytes || out.write(piece.constData(), n) != n) {
            out.cancelWriting();
            return KExtract::Failed;
        }
    }
    entry.close();
    if (entry.getZipError() != UNZ_OK) {
        out.cancelWriting();
        return KExtract::Failed;
    }
    return out.commit() ? KExtract::Ok : KExtract::Failed;
}

bool extractModels(const QString &file, const QString &folder, QStringList *written)
{
    QuaZip archive(file);
    archive.setFileNameCodec("GBK");
    if (!archive.open(QuaZip::mdUnzip))
        return false;
    karchive::KArchiveBudget budget(QFileInfo(file).size());
    QStringList out;
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
        const QString name = archive.getCurrentFileName();
        if (!name.endsWith(QLatin1String(".KTB"), Qt::CaseInsensitive))
            continue;
        const QString target = safeEntryTarget(name);
        // A name that would leave the folder, or a second entry of one file name, is not written.
        if (target.isEmpty() || QFileInfo::exists(QDir(folder).filePath(target)))
            continue;
        const KExtract result = extractCurrent(archive, budget, folder, target);
        if (result == KExtract::Failed)
            return false;
        if (result == KExtract::Ok)
            out << QDir(folder).filePath(target);
    }
    // A container cut short ends the listing with an error, never as a shorter success.
    if (archive.getZipError() != UNZ_OK)
        return false;
    if (written)
        *written = out;
    return true;
}

} // namespace kce5

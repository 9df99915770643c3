// The entry handling of the pricing-file unpacking (kind-5, kind-4 and data-analysis forms share
// it) on container bytes: names that would leave the folder are refused, entries are written in
// pieces under the size cap, and nothing lands outside the work folder; the same for the model
// viewer's extraction of a file's models. Seeds: the generated pricing files
// (build/fixtures/pricing/*.KCE5, *.KCE4).
#include "process/kcontainer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <quazip/quazip.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("work/0"));
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(folder);
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer buffer(&bytes);
    QuaZip archive(&buffer);
    archive.setFileNameCodec("GBK");
    if (!archive.open(QuaZip::mdUnzip))
        return 0;
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
        const QString target = kce5::safeEntryTarget(archive.getCurrentFileName());
        if (target.isEmpty())
            continue;
        if (target.contains(QLatin1Char('/')) || target == QLatin1String(".."))
            abort();
        kce5::extractCurrent(archive, qint64(size), folder, target);
    }
    archive.close();
    // Everything written lies in the folder.
    if (!QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).contains(QStringLiteral("work")) ||
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() != 1)
        abort();

    // The models of the same bytes as a file, each written file a model name in its folder.
    QDir(dir.path()).removeRecursively();
    const QString models = dir.filePath(QStringLiteral("models"));
    QDir().mkpath(models);
    const QString file = dir.filePath(QStringLiteral("input.KCE5"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            abort();
    }
    QStringList written;
    if (kce5::extractModels(file, models, &written)) {
        for (const QString &path : written) {
            const QFileInfo info(path);
            if (info.absolutePath() != QFileInfo(models).absoluteFilePath() || !info.isFile() ||
                !info.fileName().endsWith(QLatin1String(".KTB"), Qt::CaseInsensitive))
                abort();
        }
        if (QDir(models).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() != written.size())
            abort();
    }
    return 0;
}

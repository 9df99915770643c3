// The comparison unpacking rules on arbitrary archive bytes: the first byte picks the kind-5 or
// the kind-4 rules, the rest is the archive. Nothing may be written outside the work folder.
#include "compare/kcompareopen.h"

#include "global/kjobdata.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static QTemporaryDir root;
    const QString input = root.filePath(data[0] & 1 ? QStringLiteral("in.KCE5") : QStringLiteral("in.kce4"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    const QString work = root.filePath(QStringLiteral("work/"));
    KKCEFileData fileData;
    kcompareopen::unpack(input, work, &fileData);
    // Only the unpack folder may hold files.
    const QStringList outside = QDir(root.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &name : outside)
        if (!name.startsWith(QLatin1String("in.")))
            abort();
    QDir(work).removeRecursively();
    QFile::remove(input);
    return 0;
}

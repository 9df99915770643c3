// Reads the fuzzer's bytes as a custom-function library descriptor (an XML file of "Extension"
// elements whose "FileName" names a library) in a folder that holds two library files, and
// resolves the library it names. Nothing is loaded: resolving must finish on any file, never
// crash, and give only a file inside the descriptor's folder or a trusted one.
#include "kvnexception.h"
#include "kxpcustomlib.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static QTemporaryDir trusted;
    static const bool ready = [] {
        for (const QString &name : {dir.filePath(QStringLiteral("libPricing.so")), dir.filePath(QStringLiteral("sub/libRegion.so")),
                                    trusted.filePath(QStringLiteral("libShared.so"))}) {
            QDir().mkpath(QFileInfo(name).absolutePath());
            QFile file(name);
            file.open(QIODevice::WriteOnly);
        }
        return true;
    }();
    (void)ready;
    const QString path = dir.filePath(QStringLiteral("Extensions.xml"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    try {
        const QString resolved = QFileInfo(resolveCustomLibraryPath(path, {trusted.path()})).canonicalFilePath();
        auto inside = [&](const QTemporaryDir &folder) {
            return resolved.startsWith(QFileInfo(folder.path()).canonicalFilePath() + QLatin1Char('/'));
        };
        if (!resolved.isEmpty() && !inside(dir) && !inside(trusted))
            abort(); // a descriptor must not lead outside its folder and the trusted ones
    } catch (const KVNException &) {
    }
    return 0;
}

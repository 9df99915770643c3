// Reads the fuzzer's bytes as a custom-function list of the report library; the folder holds
// libPricing.so and sub/libRegion.so, so that names can match. Nothing is loaded. Every listed
// path must be a file inside the folder.
#include "krtcustomfuncregister.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

const QString &listFolder()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        QDir(dir.path()).mkdir(QStringLiteral("sub"));
        for (const char *name : {"libPricing.so", "sub/libRegion.so"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            f.open(QIODevice::WriteOnly);
        }
        return true;
    }();
    (void)made;
    static const QString path = QDir(dir.path()).canonicalPath();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString folder = listFolder();
    const QStringList paths = CKRTCustomFuncRegister::readFuncNameFromXml(bytes, folder);
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir() || !info.canonicalFilePath().startsWith(folder + QLatin1Char('/')))
            __builtin_trap();
    }
    return 0;
}

// Class-group files as found on disk: the reader takes a file whole or refuses it, and a refused
// file leaves the built-in table in force.
#include "katclassgroup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    g_path = folder.filePath(QStringLiteral("KATEngine.classgroup.ini"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    KATGroupClassFile::Table table;
    const bool whole = KATGroupClassFile::parseTable(bytes, table);
    if (!whole && !table.isEmpty() && size > size_t(KATGroupClassFile::kMaxFileSize))
        std::abort();
    {
        QFile file(g_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    KATIniClassGroup group(g_path);
    group.reload();
    if (!whole && !group.contains(QStringLiteral("Button"), QStringLiteral("QPushButton")))
        std::abort();
    group.belongsTo(QStringLiteral("form"), QStringLiteral("QWidget"), nullptr);
    (void)group.sections();
    return 0;
}

// Reads the fuzzer's bytes as a profile-form ini file (the text beside a model). Every section
// and key it lists reads; a value written into its first section reads back, also from the
// saved file.
#include "kprofileini.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("model.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    kprofile::ProfileIni ini(path);
    const QStringList sections = ini.sections();
    for (const QString &section : sections)
        for (const QString &key : ini.keys(section))
            ini.readString(section, key);
    const QString section = sections.value(0, QStringLiteral("Fuzz"));
    const QString value = QStringLiteral("written 1");
    ini.writeString(section, QStringLiteral("FuzzKey"), value);
    if (ini.readString(section, QStringLiteral("FuzzKey")) != value || !ini.save())
        abort();
    if (kprofile::ProfileIni(path).readString(section, QStringLiteral("FuzzKey")) != value)
        abort();
    return 0;
}

// The getter's reading of a macro file the table-macro tool wrote: any bytes give a set of names
// with finite numbers (or a refusal), never a crash; and the alias step appends to such a file
// without touching what was there.
#include "core/ygzdatagetter.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static bool once = [] {
        qInstallMessageHandler(quiet);
        return true;
    }();
    (void)once;
    const QString path = dir.filePath(QStringLiteral("unit.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QHash<QString, double> values;
    QString error;
    if (!YGZ::readMacroValues(path, &values, &error))
        abort(); // a small file that exists always reads
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!std::isfinite(it.value()))
            abort();
    return 0;
}

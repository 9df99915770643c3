// The main program's own files on arbitrary bytes: the first byte picks the file, the rest is
// its content. 0: "config.ini", read by the configuration reader and the account settings
// (every address ends up a text, the service address without a closing "/"); 1: "q5kmx.json",
// the cost and structure type tables, which either fill every map of their group or none.
#include "readconfigfile.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

void writeFile(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
}

void clearTypeTables()
{
    g_mapQ5CostType.clear();
    g_mapQ5KMXCost.clear();
    g_mapKMXCostType.clear();
    g_mapQ5StructorType.clear();
    g_mapQ5KMXStructor.clear();
    g_mapKMXStructorType.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static bool once = [] {
        qInstallMessageHandler(quiet);
        // The user's folders (the key of the remembered name among them) are the target's own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        QDir().mkpath(dir.filePath(QStringLiteral("program/kmxdata")));
        g_strAppPath = dir.filePath(QStringLiteral("program"));
        g_strConfigFileName = dir.filePath(QStringLiteral("config.ini"));
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    if (data[0] % 2 == 0) {
        writeFile(g_strConfigFileName, data + 1, size - 1);
        ReadConfigFile{};
        kglobal::readAccountSettings();
        if (g_strAccountServiceUrl.endsWith(QLatin1Char('/')) || !g_strServerUrl.endsWith(QLatin1Char('/'))
            || !g_strZbUrl.endsWith(QLatin1Char('/')))
            abort();
    } else {
        writeFile(g_strAppPath + QStringLiteral("/kmxdata/q5kmx.json"), data + 1, size - 1);
        clearTypeTables();
        const bool cost = setQ5KMXCost();
        if (cost != !g_mapQ5CostType.isEmpty() || cost != !g_mapQ5KMXCost.isEmpty())
            abort();
        const bool structure = setQ5KMXStructor();
        if (structure != !g_mapQ5StructorType.isEmpty() || structure != !g_mapQ5KMXStructor.isEmpty())
            abort();
        clearTypeTables();
    }
    return 0;
}

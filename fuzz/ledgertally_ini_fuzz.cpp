// The table-macro tool's settings file "LedgerTally.ini" on arbitrary bytes: the repair service's
// endpoint and client id read as the tool reads them; an endpoint written back reads the same,
// also from the saved file, and leaves the client id as it was.
#include "kprofileini.h"
#include "ledgertallyrun.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    // The tool's own file name, in a folder of the target's.
    const QString path = dir.filePath(QFileInfo(LedgerTallySettingsFile()).fileName());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const QString section = QStringLiteral("RepairService");
    kprofile::ProfileIni settings(path);
    const QString endpoint = settings.readString(section, QStringLiteral("Endpoint"));
    const QString client = settings.readString(section, QStringLiteral("ClientID"));
    if (endpoint.contains(QLatin1Char('\n')) || client.contains(QLatin1Char('\n')))
        abort();
    const QString written = QStringLiteral("http://127.0.0.1:9/repair");
    settings.writeString(section, QStringLiteral("Endpoint"), written);
    if (settings.readString(section, QStringLiteral("Endpoint")) != written)
        abort();
    if (settings.readString(section, QStringLiteral("ClientID")) != client)
        abort();
    if (settings.save()) {
        const kprofile::ProfileIni again(path);
        if (again.readString(section, QStringLiteral("Endpoint")) != written
            || again.readString(section, QStringLiteral("ClientID")) != client)
            abort();
    }
    return 0;
}

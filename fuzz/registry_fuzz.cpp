// The registry readers on arbitrary files: the first byte picks the reader, the rest is the file.
// 0: "registry.ini" read by key path and value, then written and read back; 1: a log-in start
// entry read as a command; 2: an Exec value parsed, written again and parsed back unchanged.
#include "kautostart.h"
#include "kregistry.h"
#include "kuserfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

void writeFile(const QString &path, const uint8_t *data, size_t size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
}

const char *const kKeyPaths[] = {"HKEY_CURRENT_USER\\Software\\Bexmoor\\KMX", "HKEY_LOCAL_MACHINE/SOFTWARE/Bexmoor",
                                 "HKEY_CURRENT_USER", "", "a\\\\b//c", "HKEY_CURRENT_USER\\Software\\Bexmoor\\KMX\\Sub"};
const char *const kValueNames[] = {"", "Path", "Version", "a/b", "Default", "中文"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static bool once = [] {
        qInstallMessageHandler(quiet);
        // The configuration folder is the temporary one.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    ++data;
    --size;
    switch (pick % 3) {
    case 0: {
        const QString file = kreg::registryFile();
        if (!file.startsWith(dir.path() + QLatin1Char('/')))
            abort();
        writeFile(file, data, size);
        for (const char *key : kKeyPaths)
            for (const char *name : kValueNames) {
                const QString k = QString::fromUtf8(key);
                const QString n = QString::fromUtf8(name);
                // A value the file holds may not decode (a broken "@Variant"): it reads as invalid.
                kreg::contains(k, n);
                kreg::value(k, n, QStringLiteral("fallback"));
            }
        // What is written reads back, whatever the file held before.
        const QString k = QString::fromUtf8(kKeyPaths[pick / 3 % 6]);
        const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data), int(qMin<size_t>(size, 64)));
        if (kreg::setValue(k, QStringLiteral("Fuzz"), value) && kreg::value(k, QStringLiteral("Fuzz")).toString() != value)
            abort();
        kreg::removeKey(k);
        break;
    }
    case 1: {
        const QString name = QStringLiteral("fuzz");
        writeFile(kreg::autoStartFile(name), data, size);
        const bool on = kreg::isAutoStart(name);
        const QStringList command = kreg::autoStartCommand(name);
        (void)on;
        (void)command;
        break;
    }
    default: {
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
        const QStringList words = kreg::parseExecValue(text);
        if (!words.isEmpty()) {
            const QString again = kreg::execValue(words.first(), words.mid(1));
            if (kreg::parseExecValue(again) != words)
                abort();
        }
        break;
    }
    }
    return 0;
}

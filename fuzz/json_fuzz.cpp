// Loads the fuzzer's bytes as a JSON document, from a GBK file and from a text stream, and
// reads every member of a loaded object with each typed reader; nothing may crash.
#include "kjsonutils.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTextStream>
#include <cstddef>
#include <cstdint>

namespace {
void readMembers(const QJsonObject &object)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString &name = it.key();
        readStrFromJSON(object, name, QString());
        readBoolFromJSON(object, name, false);
        readIntFromJSON(object, name, 0);
        readFloatFromJSON(object, name, 0.0);
        readInt64FromJSON(object, name, 0);
        readUInt64FromJSON(object, name, 0);
        readBase64StrFromJSON(object, name, QString());
        if (it.value().isObject())
            readMembers(it.value().toObject());
    }
}

void readDocument(const QJsonDocument &document)
{
    readMembers(document.object());
    const QJsonArray array = document.array();
    for (const QJsonValue &v : array)
        if (v.isObject())
            readMembers(v.toObject());
}

// One scratch file per process, removed at exit.
struct ScratchFile {
    const QString name = QDir::tempPath() + QStringLiteral("/ktb_json_fuzz_%1.json").arg(QCoreApplication::applicationPid());
    ~ScratchFile() { QFile::remove(name); }
};

const QString &scratchFile()
{
    static const ScratchFile file;
    return file.name;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    {
        QFile file(scratchFile());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }
    readDocument(loadJSONDocument(scratchFile()));

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QTextStream stream(&buffer);
    readDocument(loadJSONFromTextStream(stream));
    return 0;
}

// Reads arbitrary bytes as a sub-model configuration file; bad input must raise KVNException
// and nothing else. A configuration that loads is written and loaded again.
#include "kvnexception.h"
#include "ktbsubmodelfile.h"
#include "ktbsubmodelinfo.h"
#include "kxpengine.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static CKXPEngine *engine = [] {
        auto *created = new CKXPEngine;
        created->AddRef();
        return created;
    }();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.xml"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    auto *info = new CKTBSubModelInfo(engine);
    info->AddRef();
    try {
        KTBSubModelCfgXML().loadFromFile(path, info);
        const QString again = dir.filePath(QStringLiteral("again.xml"));
        KTBSubModelCfgXML().saveToFile(again, info);
        KTBSubModelCfgXML().loadFromFile(again, info);
    } catch (const KVNException &) {
    }
    info->Release();
    return 0;
}

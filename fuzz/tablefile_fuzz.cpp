// Reads the fuzzer's bytes as a table file (a temporary-table document, plain or in the
// enciphered container) loaded by a table of a model and by a temporary table, then writes the
// table back. Bad files may raise KVNException but must never crash, hang or grow without bound.
#include "kvnexception.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbdatabase.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtemptable.h"
#include "kzlibdevice.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static IKTBEngine *engine = [] {
        IKTBEngine *e = nullptr;
        ktbGetEngine(&e);
        setZlibExpansionCap(16 << 20);
        return e;
    }();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.xml"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    for (int variant = 0; variant < 2; ++variant) {
        CKTBModel *model = nullptr;
        CKTBTable *table = nullptr;
        try {
            if (variant == 0) {
                table = newTempTable(nullptr, nullptr);
                table->AddRef();
            } else {
                model = dynamic_cast<CKTBModel *>(engine->createModel(false, nullptr));
                model->setMode(mDesign);
                IKTBDatabase *d = model->New(QStringLiteral("D"), QString());
                model->add(d);
                d->Release();
                CKTBTables *tables = model->databaseAt(0)->tableList();
                table = tables->newTable(tkNormalTable);
                table->setName(QStringLiteral("T"));
                tables->add(table);
            }
            table->loadFromFile(path, variant);
            QBuffer output;
            output.open(QIODevice::WriteOnly);
            table->saveToDevice(&output);
        } catch (const KVNException &) {
        }
        if (table)
            table->Release();
        if (model)
            model->Release();
    }
    return 0;
}

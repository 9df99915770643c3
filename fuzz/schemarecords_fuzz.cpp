// Reads the fuzzer's bytes as table-schema records in both forms and both text flags, with and
// without the simple data option; bad data may raise KVNException but must never crash, hang or
// grow without bound.
#include "kvnexception.h"
#include "ktbexprfieldschema.h"
#include "ktbschemarecords.h"
#include "ktbtable.h"
#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool kinds = (installExprFieldSchemaKinds(), true);
    (void)kinds;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    for (int variant = 0; variant < 8; ++variant) {
        QBuffer input(&bytes);
        input.open(QIODevice::ReadOnly);
        CKTBTable *table = new CKTBTable(nullptr);
        table->AddRef();
        table->createSchema();
        const bool unicode = variant & 1;
        const bool simple = variant & 2;
        try {
            if (variant & 4)
                CKTBTableSchemaStreamBuilder2(unicode).loadFromDevice(&input, table->schema(), simple);
            else
                CKTBTableSchemaStreamBuilder(unicode).loadTableSchema(&input, table, simple);
        } catch (const KVNException &) {
        }
        table->Release();
    }
    return 0;
}

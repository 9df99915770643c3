// Reads the fuzzer's bytes as JSON report data: wrong types, records that are no strings, long
// records and huge arrays raise report errors or read, but never crash; a store the reader
// refused a text for holds only whole tables, each of at most 255 fields.
#include "krterrors.h"
#include "krtjsondata.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    KRTJsonDataStore store(true);
    try {
        KRTJsonReader(&store).loadFromString(text);
    } catch (const KVNException &) {
    }
    for (int t = 0; t < store.tableCount(); ++t) {
        KRTJsonTable *table = store.table(t);
        if (!table->tableSchema() || table->tableSchema()->fieldSchemaCount() > KRTJsonReader::MaxFieldCount)
            __builtin_trap();
        // Every value reads through a data source over the table.
        KRTJsonDataSource *source = new KRTJsonDataSource(table);
        source->AddRef();
        for (int r = 0; r < source->recordCount(); ++r)
            for (int f = 0; f < source->fieldSchemaCount(); ++f) {
                CKRTFieldSchema *field = source->fieldSchemaObjs(f);
                field->asString(source->recordObjs(r));
                field->asFloat(source->recordObjs(r));
                field->isNull(source->recordObjs(r));
            }
        source->Release();
    }
    return 0;
}

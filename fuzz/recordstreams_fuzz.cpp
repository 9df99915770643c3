// Reads the fuzzer's bytes as record data of a small loading table: the table record stream
// (plain and simple data form), chunked blocks and a whole-table block; bad data may raise
// KVNException but must never crash, hang or grow without bound.
#include "kvnexception.h"
#include "ktbdefinitionlists.h"
#include "ktbfieldschema.h"
#include "ktbmodelenums.h"
#include "ktbrecordstreams.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <QBuffer>
#include <cstddef>
#include <cstdint>

namespace {
CKTBTable *newTable()
{
    CKTBTable *table = new CKTBTable(nullptr);
    table->AddRef();
    table->createSchema();
    table->schema()->setName(QStringLiteral("T"));
    const int types[] = {dtLongInt, dtString, dtText, dtDouble, dtBlob, dtGUID, dtInt64, dtBoolean};
    CKTBFieldSchemas *list = table->schema()->fieldSchemaList();
    for (int i = 0; i < 8; ++i) {
        CKTBFieldSchema *fs = list->insertField(-1, i == 0 ? fkPrimaryKey : fkNormalData);
        fs->setFieldName(QStringLiteral("F%1").arg(i));
        fs->setDataType(types[i]);
    }
    table->setMode(CKTBTable::mdLoading);
    return table;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    for (int variant = 0; variant < 5; ++variant) {
        QBuffer input(&bytes);
        input.open(QIODevice::ReadOnly);
        CKTBTable *table = newTable();
        CKTBTableStreamBuilder builder(variant & 1);
        try {
            switch (variant) {
            case 0: builder.loadRecords(&input, table, -1, false); break;
            case 1: builder.loadRecords(&input, table, -1, true); break;
            case 2: CKTBRecordBlocks::loadRecordChunks(&input, table, false, false); break;
            case 3: CKTBRecordBlocks::loadRecordChunks(&input, table, false, true); break;
            default: CKTBRecordBlocks::loadRecordBlock(&input, table, &builder, false); break;
            }
        } catch (const KVNException &) {
        }
        table->Release();
    }
    return 0;
}

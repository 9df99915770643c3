// Reads the fuzzer's bytes as the record data of old documents (format "2.1.0" and older): field
// images without a table header, into a normal table with a field of every kind, a property table
// and a nested table, under the versions whose layouts differ. The first byte chooses the version,
// the text flag, the simple data option and the table. Bad data may raise KVNException but must
// never crash, hang or grow without bound.
#include "kvnexception.h"
#include "ktbcalcfieldschema.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbexprfieldschema.h"
#include "ktbfieldschema.h"
#include "ktbfieldstreams.h"
#include "ktbfileforms.h"
#include "ktbdatabase.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <QBuffer>
#include <cstddef>
#include <cstdint>

namespace {

CKTBFieldSchema *addField(CKTBTableSchema *schema, const char *name, int kind, int type)
{
    CKTBFieldSchema *fs = schema->fieldSchemaList()->insertField(-1, kind);
    fs->setFieldName(QString::fromLatin1(name));
    fs->setDataType(type);
    return fs;
}

CKTBTable *addTable(CKTBModel *model, const char *name, int kind)
{
    CKTBTables *tables = model->databaseAt(0)->tableList();
    CKTBTable *table = tables->newTable(kind);
    table->setName(QString::fromLatin1(name));
    tables->add(table);
    table->Release();
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static IKTBEngine *engine = [] {
        IKTBEngine *e = nullptr;
        ktbGetEngine(&e);
        installExprFieldSchemaKinds();
        return e;
    }();
    if (size < 1)
        return 0;
    const KTBFormatVersions &v = ktbFormatVersions();
    const int32_t versions[] = {v.v1_10_18, v.v1_11_21, v.v2_0_9, v.v2_1_0};
    const uint8_t options = data[0];
    const int32_t version = versions[options & 3];
    const bool unicode = options & 4;
    const bool simple = options & 8;
    const int which = (options >> 4) % 3;

    CKTBModel *model = dynamic_cast<CKTBModel *>(engine->createModel(false, nullptr));
    model->setMode(mDesign);
    IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
    model->add(d);
    d->Release();
    CKTBTable *bill = addTable(model, "Bill", tkNormalTable);
    CKTBTableSchema *schema = bill->schema();
    addField(schema, "ID", fkPrimaryKey, dtLongInt);
    addField(schema, "Name", fkNormalData, dtString);
    addField(schema, "Memo", fkNormalData, dtText);
    addField(schema, "Qty", fkNormalData, dtDouble);
    addField(schema, "Data", fkNormalData, dtBlob);
    addField(schema, "Key", fkNormalData, dtGUID);
    addField(schema, "E", fkExpr, dtDouble);
    dynamic_cast<IKTBCalcFieldSchema *>(addField(schema, "C", fkCalc, dtDouble))->setCalcExpr(QStringLiteral("Qty*2"));
    dynamic_cast<IKTBNullExprDataFieldSchema *>(addField(schema, "N", fkNullExprData, dtDouble))
        ->setNullExpr(QStringLiteral("Qty+1"));
    CKTBFieldSchema *items = addField(schema, "Items", fkNestedTable, dtTable);
    addField(items->nestedTableSchema(), "ID", fkPrimaryKey, dtLongInt);
    addField(items->nestedTableSchema(), "Qty", fkNormalData, dtDouble);
    CKTBTable *info = addTable(model, "Info", tkPropTable);
    addField(info->schema(), "Owner", fkNormalData, dtString);
    try {
        model->setMode(mLoading);
        CKTBTable *target = which == 0 ? bill : which == 1 ? info : nullptr;
        if (!target) {
            CKTBRecord *r = bill->newRecordChecked();
            bill->append(static_cast<IKTBRecord *>(r));
            target = r->nestedTable(items);
            r->Release();
        }
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), int(size - 1));
        QBuffer input(&bytes);
        input.open(QIODevice::ReadOnly);
        CKTBFieldStreamBuilder(unicode).loadOldRecords(&input, target, version, simple);
    } catch (const KVNException &) {
    }
    model->Release();
    return 0;
}

// Reads the fuzzer's bytes as the stored forms of single values: the field images of one record
// (every data type and field kind, with and without calculated values, both text flags), and the
// byte stream of a blob field. The first byte chooses. Bad data may raise KVNException but must
// never crash, hang or grow without bound.
#include "kcomstream.h"
#include "kvnexception.h"
#include "ktbcalcfieldschema.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbexprfieldschema.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbfieldstreams.h"
#include "ktbdatabase.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordstreams.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <QBuffer>
#include <cstddef>
#include <cstdint>

// Builds a one-table model in memory, loads one record or one blob field from the input, and
// releases the model again. The schema is laid out in design mode, then the model goes to loading
// mode before the record is made and filled. The first byte picks the path and its flags, and the
// remaining bytes are what the loader reads. The engine is the one object kept between inputs. A
// KVNException counts as a normal refusal, while an exception of an unrelated type leaves the
// function and ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The initializer runs once per process, so the expression field kinds are installed before
    // the first fkExpr, fkCalc or fkNullExprData field is inserted.
    static IKTBEngine *engine = [] {
        IKTBEngine *e = nullptr;
        ktbGetEngine(&e);
        installExprFieldSchemaKinds();
        return e;
    }();
    if (size < 1)
        return 0;
    // Bit 8 selects the blob path, where bit 16 picks the interface and bits 1, 2 and 4 are
    // ignored. Without bit 8 those three are the record flags and bit 16 is ignored: 24 loads the
    // blob through the stream interface, 5 loads the record with bits 1 and 4 set.
    const uint8_t options = data[0];
    CKTBModel *model = dynamic_cast<CKTBModel *>(engine->createModel(false, nullptr));
    try {
        model->setMode(mDesign);
        IKTBDatabase *d = model->New(QStringLiteral("D"), QString());
        model->add(d);
        // Drops the creator's reference once the owner has the object. The table and the record
        // are handled alike and still used after their Release, so they must stay in their lists
        // until the model goes.
        d->Release();
        CKTBTables *tables = model->databaseAt(0)->tableList();
        CKTBTable *table = tables->newTable(tkNormalTable);
        table->setName(QStringLiteral("T"));
        tables->add(table);
        table->Release();
        CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
        // The order matters: position 7 is the double that the expressions below name as F7, and
        // position 11 is the blob fetched by fieldAt(11). New types belong at the end.
        const int types[] = {dtString, dtBoolean, dtLongInt, dtShortInt, dtByte, dtSmallInt, dtWord, dtDouble,
                             dtDecimal, dtDateTime, dtText, dtBlob, dtInt64, dtGUID, dtUInt64};
        int n = 0;
        for (int type : types) {
            CKTBFieldSchema *fs = fields->insertField(-1, n == 0 ? fkPrimaryKey : fkNormalData);
            fs->setFieldName(QStringLiteral("F%1").arg(n++));
            fs->setDataType(type);
        }
        CKTBFieldSchema *expr = fields->insertField(-1, fkExpr);
        expr->setFieldName(QStringLiteral("E"));
        expr->setDataType(dtDouble);
        CKTBFieldSchema *calc = fields->insertField(-1, fkCalc);
        calc->setFieldName(QStringLiteral("C"));
        calc->setDataType(dtDouble);
        dynamic_cast<IKTBCalcFieldSchema *>(calc)->setCalcExpr(QStringLiteral("F7*2"));
        CKTBFieldSchema *nullExpr = fields->insertField(-1, fkNullExprData);
        nullExpr->setFieldName(QStringLiteral("N"));
        nullExpr->setDataType(dtDouble);
        dynamic_cast<IKTBNullExprDataFieldSchema *>(nullExpr)->setNullExpr(QStringLiteral("F7+1"));
        model->setMode(mLoading);
        CKTBRecord *record = table->newRecordChecked();
        table->append(static_cast<IKTBRecord *>(record));
        record->Release();

        // Wraps the input without copying it; data stays valid for the whole call, and bytes is
        // declared before the QBuffer that points at it.
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), int(size - 1));
        QBuffer input(&bytes);
        input.open(QIODevice::ReadOnly);
        if (options & 8) {
            // The blob field's own stream, through the stream interface and the device.
            CKTBField *blob = record->fieldAt(11);
            if (options & 16) {
                KIStreamImpl *stream = new KIStreamImpl(&input);
                stream->KInterfaceObject::AddRef();
                try {
                    blob->loadFromStream(stream);
                } catch (...) {
                    // Balances the AddRef on the failure path too, then passes the exception on to
                    // the outer handler.
                    stream->KInterfaceObject::Release();
                    throw;
                }
                stream->KInterfaceObject::Release();
            } else {
                blob->loadFromDevice(&input);
            }
            QBuffer output;
            output.open(QIODevice::WriteOnly);
            blob->saveToDevice(&output);
        } else {
            // Bit 4 goes both to the map and to the load, so the two agree on which fields the
            // input holds.
            const KTBFieldMap map = CKTBTableStreamBuilder::buildFieldMap(table, options & 4);
            CKTBFieldStreamBuilder(options & 2).loadMappedRecord(&input, record, map, options & 1, -1, options & 4);
        }
    } catch (const KVNException &) {
    }
    // Stands after the handler so that a refused input gives its model back as well.
    model->Release();
    return 0;
}

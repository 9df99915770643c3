// Reads the fuzzer's bytes as a command stream: the 16-bit command ID and the command's image, as
// the command centre writes commands (ID 0 is a group of commands), into a model with a database
// D, a table T and a table B whose records hold nested Lines that hold nested Parts. What loads is
// written again; a loaded deletion is undone and redone, a loaded insertion and a loaded group of
// record commands redone and undone. Bad data may raise KVNException but must never crash, hang
// or grow without bound.
#include "kvnexception.h"
#include "ktbcommandcenter.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfieldschema.h"
#include "ktbdatabase.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static IKTBEngine *engine = [] {
        IKTBEngine *e = nullptr;
        ktbGetEngine(&e);
        return e;
    }();
    (void)engine;
    if (size < 2)
        return 0;
    CKTBModel *model = createModel(true, nullptr);
    IKTBCommand *command = nullptr;
    try {
        model->setMode(mDesign);
        IKTBDatabase *d = model->New(QStringLiteral("D"), QString());
        model->add(d);
        d->Release();
        CKTBTables *tables = model->databaseAt(0)->tableList();
        CKTBTable *table = tables->newTable(tkNormalTable);
        table->setName(QStringLiteral("T"));
        tables->add(table);
        table->Release();
        CKTBFieldSchema *id = table->schema()->fieldSchemaList()->insertField(-1, fkPrimaryKey);
        id->setFieldName(QStringLiteral("ID"));
        id->setDataType(dtLongInt);
        CKTBFieldSchema *name = table->schema()->fieldSchemaList()->insertField(-1, fkNormalData);
        name->setFieldName(QStringLiteral("Name"));
        name->setDataType(dtString);
        CKTBTable *bills = tables->newTable(tkNormalTable);
        bills->setName(QStringLiteral("B"));
        tables->add(bills);
        bills->Release();
        auto field = [](CKTBTableSchema *schema, const char *fieldName, int kind, int type) {
            CKTBFieldSchema *f = schema->fieldSchemaList()->insertField(-1, kind);
            f->setFieldName(QString::fromLatin1(fieldName));
            f->setDataType(type);
            return f;
        };
        field(bills->schema(), "ID", fkPrimaryKey, dtLongInt);
        field(bills->schema(), "Name", fkNormalData, dtString);
        CKTBTableSchema *lines = field(bills->schema(), "Lines", fkNestedTable, dtTable)->nestedTableSchema();
        field(lines, "ID", fkPrimaryKey, dtLongInt);
        field(lines, "Qty", fkNormalData, dtLongInt);
        CKTBTableSchema *parts = field(lines, "Parts", fkNestedTable, dtTable)->nestedTableSchema();
        field(parts, "ID", fkPrimaryKey, dtLongInt);
        field(parts, "Spec", fkNormalData, dtString);
        model->setMode(mOperating);

        const uint16_t commandID = uint16_t(data[0] | data[1] << 8);
        command = commandID == 0 ? static_cast<IKTBCommand *>(static_cast<IKTBCommandGroup *>(new CKTBCommandGroup(model)))
                                 : ktbCreateRegisteredCommand(model, commandID);
        command->AddRef();
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 2), int(size - 2));
        QBuffer input(&bytes);
        input.open(QIODevice::ReadOnly);
        command->loadFromDevice(&input);
        QBuffer output;
        output.open(QIODevice::WriteOnly);
        command->saveToDevice(&output);
        command->streamSize();
        // A record command replays its record images: a deletion when it is undone, an
        // insertion when it is redone; each is then replayed back. A group replays when it holds
        // record commands only.
        bool recordGroup = commandID == 0;
        if (auto *group = dynamic_cast<CKTBCommandGroup *>(command))
            for (int32_t i = 0; i < group->count() && recordGroup; ++i) {
                IKTBCommand *item = group->item(i);
                recordGroup = item->commandID() >= 1 && item->commandID() <= 5;
                item->Release();
            }
        if (commandID == 2) {
            command->undo();
            command->redo();
        } else if (commandID == 1 || recordGroup) {
            command->redo();
            command->undo();
        }
    } catch (const KVNException &) {
    }
    if (command)
        command->Release();
    model->Release();
    return 0;
}

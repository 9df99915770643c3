// Reads the fuzzer's bytes as a command stream: the 16-bit command ID and the command's image, as
// the command centre writes commands (ID 0 is a group of commands), into a model with a database
// D and a table T. What loads is written again, and a loaded deletion is undone and a loaded
// insertion redone. Bad data may raise KVNException but must never crash, hang or grow without
// bound.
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
        // insertion when it is redone.
        if (commandID == 2)
            command->undo();
        else if (commandID == 1)
            command->redo();
    } catch (const KVNException &) {
    }
    if (command)
        command->Release();
    model->Release();
    return 0;
}

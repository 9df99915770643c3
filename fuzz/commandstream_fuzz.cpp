// Reads the fuzzer's bytes as a command stream: the 16-bit command ID and the command's image, as
// the command centre writes commands (ID 0 is a group of commands), into a model with a database
// D, a table T and a table B whose records hold nested Lines that hold nested Parts. What loads is
// written again; a loaded deletion is undone and redone, a loaded insertion and a loaded group of
// record commands redone and undone. Bad data may raise KVNException but must never crash, hang
// or grow without bound.
#include "commandstreammodel.h"
#include "kvnexception.h"
#include "ktbcommandcenter.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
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
    CKTBModel *model = commandStreamModel();
    IKTBCommand *command = nullptr;
    try {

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

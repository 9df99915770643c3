#include "ktbcommandfactories.h"
#include "ktbmodel.h"
#include "ktbmodelcommands.h"
#include "ktbrecordcommands.h"

HRESULT CKTBCommandFactory::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBCommandFactory) {
        *out = static_cast<IKTBCommandFactory *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

IKTBCommand *CKTBCommandFactory::createCommand(IKTBModel *model)
{
    CKTBModel *own = ktbModelFromInterface(model);
    if (!own)
        return nullptr;
    CKTBCommand *command = newCommand(own);
    return command ? static_cast<IKTBCommand *>(command) : nullptr;
}

#define KTB_DEFINE_COMMAND_FACTORY(Factory, Command)                                               \
    CKTBCommand *Factory::newCommand(CKTBModel *model) { return new Command(model); }

KTB_DEFINE_COMMAND_FACTORY(CKTBModelToRuntimeCommandFactory, CKTBModelToRuntimeCommand)
KTB_DEFINE_COMMAND_FACTORY(CKTBModelClearCommandFactory, CKTBModelClearCommand)
KTB_DEFINE_COMMAND_FACTORY(CKTBAddDatabaseCommandCFactory, CKTBAddDatabaseCommand)
KTB_DEFINE_COMMAND_FACTORY(CKTBRemoveDatabaseCommandCFactory, CKTBRemoveDatabaseCommand)
KTB_DEFINE_COMMAND_FACTORY(CKTBMoveDatabaseCommandCFactory, CKTBMoveDatabaseCommand)
KTB_DEFINE_COMMAND_FACTORY(CKTBAddTableCommandFactory, CKTBAddTableCommand)
KTB_DEFINE_COMMAND_FACTORY(CKTBRemoveTableCommandFactory, CKTBRemoveTableCommand)
KTB_DEFINE_COMMAND_FACTORY(CKTBMoveTableCommandFactory, CKTBMoveTableCommand)
KTB_DEFINE_COMMAND_FACTORY(CKTBUpdateFieldCommandFactory, CKTBUpdateFieldCommand)
KTB_DEFINE_COMMAND_FACTORY(CKTBInsertRecordCommandFactory, CKTBInsertRecordCommand)
KTB_DEFINE_COMMAND_FACTORY(CKTBDeleteRecordCommandFactory, CKTBDeleteRecordCommand)
KTB_DEFINE_COMMAND_FACTORY(CKTBMoveRecordCommandFactory, CKTBMoveRecordCommand)
KTB_DEFINE_COMMAND_FACTORY(CKTBTableSortCommandFactory, CKTBTableSortCommand)
KTB_DEFINE_COMMAND_FACTORY(CKTBCommandGroupFactory, CKTBCommandGroup)

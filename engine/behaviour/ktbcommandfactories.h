#pragma once
// One factory per command class: creates an empty command of that class for a model, so a saved
// command can be recreated from its ID.
#include "kinterfaceobject.h"
#include "ktbcommandinterfaces.h"

class CKTBModel;
class CKTBCommand;

class CKTBCommandFactory : public KInterfaceObject, public IKTBCommandFactory {
public:
    CKTBCommandFactory() = default;
    ~CKTBCommandFactory() override = default;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // The new command carries no reference yet; null when the model is not one of ours.
    IKTBCommand *createCommand(IKTBModel *model) override;
    int32_t commandID() override { return 0xFFFF; }

    // A new command of the factory's class, not yet referenced.
    virtual CKTBCommand *newCommand(CKTBModel *) { return nullptr; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};

#define KTB_DECLARE_COMMAND_FACTORY(Factory, ID)                                                   \
    class Factory : public CKTBCommandFactory {                                                    \
    public:                                                                                        \
        int32_t commandID() override { return ID; }                                                \
        CKTBCommand *newCommand(CKTBModel *model) override;                                        \
    };

KTB_DECLARE_COMMAND_FACTORY(CKTBModelToRuntimeCommandFactory, KTBCommandID::ModelToRuntime)
KTB_DECLARE_COMMAND_FACTORY(CKTBModelClearCommandFactory, KTBCommandID::ModelClear)
KTB_DECLARE_COMMAND_FACTORY(CKTBAddDatabaseCommandCFactory, KTBCommandID::AddDatabase)
KTB_DECLARE_COMMAND_FACTORY(CKTBRemoveDatabaseCommandCFactory, KTBCommandID::RemoveDatabase)
KTB_DECLARE_COMMAND_FACTORY(CKTBMoveDatabaseCommandCFactory, KTBCommandID::MoveDatabase)
KTB_DECLARE_COMMAND_FACTORY(CKTBAddTableCommandFactory, KTBCommandID::AddTable)
KTB_DECLARE_COMMAND_FACTORY(CKTBRemoveTableCommandFactory, KTBCommandID::RemoveTable)
KTB_DECLARE_COMMAND_FACTORY(CKTBMoveTableCommandFactory, KTBCommandID::MoveTable)
KTB_DECLARE_COMMAND_FACTORY(CKTBUpdateFieldCommandFactory, KTBCommandID::UpdateField)
KTB_DECLARE_COMMAND_FACTORY(CKTBInsertRecordCommandFactory, KTBCommandID::InsertRecord)
KTB_DECLARE_COMMAND_FACTORY(CKTBDeleteRecordCommandFactory, KTBCommandID::DeleteRecord)
KTB_DECLARE_COMMAND_FACTORY(CKTBMoveRecordCommandFactory, KTBCommandID::MoveRecord)
KTB_DECLARE_COMMAND_FACTORY(CKTBTableSortCommandFactory, KTBCommandID::TableSort)
KTB_DECLARE_COMMAND_FACTORY(CKTBCommandGroupFactory, KTBCommandID::CommandGroup)

#undef KTB_DECLARE_COMMAND_FACTORY

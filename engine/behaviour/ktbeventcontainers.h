#pragma once
// Event containers: the event lists of one level, owned by the model, a database, a table
// schema or a field schema. Users register handlers on the lists; the model objects reach the
// lists directly (the *List accessors, no reference added) to raise them.
#include "ktbeventlists.h"

class CKTBModelEventContainer : public KInterfaceObject, public IKTBModelEventContainer {
public:
    CKTBModelEventContainer();
    ~CKTBModelEventContainer() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    IKTBBeforeModeChangeEventList *beforeModeChangeEvents() override;
    IKTBAfterModeChangeEventList *afterModeChangeEvents() override;
    IKTBBeforeGetSubModelEventList *beforeGetSubModelEvents() override;
    IKTBAfterGetSubModelEventList *afterGetSubModelEvents() override;
    IKTBBeforeApplyUpdateEventList *beforeApplyUpdateEvents() override;
    IKTBAfterApplyUpdateEventList *afterApplyUpdateEvents() override;

    CKTBBeforeModeChangeEventList *beforeModeChangeList() const { return m_beforeModeChange; }
    CKTBAfterModeChangeEventList *afterModeChangeList() const { return m_afterModeChange; }
    CKTBBeforeGetSubModelEventList *beforeGetSubModelList() const { return m_beforeGetSubModel; }
    CKTBAfterGetSubModelEventList *afterGetSubModelList() const { return m_afterGetSubModel; }
    CKTBBeforeApplyUpdateEventList *beforeApplyUpdateList() const { return m_beforeApplyUpdate; }
    CKTBAfterApplyUpdateEventList *afterApplyUpdateList() const { return m_afterApplyUpdate; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKTBBeforeModeChangeEventList *m_beforeModeChange;
    CKTBAfterModeChangeEventList *m_afterModeChange;
    CKTBBeforeGetSubModelEventList *m_beforeGetSubModel;
    CKTBAfterGetSubModelEventList *m_afterGetSubModel;
    CKTBBeforeApplyUpdateEventList *m_beforeApplyUpdate;
    CKTBAfterApplyUpdateEventList *m_afterApplyUpdate;
};

class CKTBDatabaseEventContainer : public KInterfaceObject, public IKTBDatabaseEventContainer {
public:
    CKTBDatabaseEventContainer();
    ~CKTBDatabaseEventContainer() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    IKTBBeforeInsertDatabaseEventList *beforeInsertDatabaseEvents() override;
    IKTBAfterInsertDatabaseEventList *afterInsertDatabaseEvents() override;
    IKTBBeforeDeleteDatabaseEventList *beforeDeleteDatabaseEvents() override;
    IKTBAfterDeleteDatabaseEventList *afterDeleteDatabaseEvents() override;
    IKTBBeforeMoveDatabaseEventList *beforeMoveDatabaseEvents() override;
    IKTBAfterMoveDatabaseEventList *afterMoveDatabaseEvents() override;

    CKTBBeforeInsertDatabaseEventList *beforeInsertDatabaseList() const { return m_beforeInsertDatabase; }
    CKTBAfterInsertDatabaseEventList *afterInsertDatabaseList() const { return m_afterInsertDatabase; }
    CKTBBeforeDeleteDatabaseEventList *beforeDeleteDatabaseList() const { return m_beforeDeleteDatabase; }
    CKTBAfterDeleteDatabaseEventList *afterDeleteDatabaseList() const { return m_afterDeleteDatabase; }
    CKTBBeforeMoveDatabaseEventList *beforeMoveDatabaseList() const { return m_beforeMoveDatabase; }
    CKTBAfterMoveDatabaseEventList *afterMoveDatabaseList() const { return m_afterMoveDatabase; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKTBBeforeInsertDatabaseEventList *m_beforeInsertDatabase;
    CKTBAfterInsertDatabaseEventList *m_afterInsertDatabase;
    CKTBBeforeDeleteDatabaseEventList *m_beforeDeleteDatabase;
    CKTBAfterDeleteDatabaseEventList *m_afterDeleteDatabase;
    CKTBBeforeMoveDatabaseEventList *m_beforeMoveDatabase;
    CKTBAfterMoveDatabaseEventList *m_afterMoveDatabase;
};

class CKTBTableEventContainer : public KInterfaceObject, public IKTBTableEventContainer {
public:
    CKTBTableEventContainer();
    ~CKTBTableEventContainer() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    IKTBBeforeInsertTableEventList *beforeInsertTableEvents() override;
    IKTBAfterInsertTableEventList *afterInsertTableEvents() override;
    IKTBBeforeDeleteTableEventList *beforeDeleteTableEvents() override;
    IKTBAfterDeleteTableEventList *afterDeleteTableEvents() override;
    IKTBBeforeMoveTableEventList *beforeMoveTableEvents() override;
    IKTBAfterMoveTableEventList *afterMoveTableEvents() override;

    CKTBBeforeInsertTableEventList *beforeInsertTableList() const { return m_beforeInsertTable; }
    CKTBAfterInsertTableEventList *afterInsertTableList() const { return m_afterInsertTable; }
    CKTBBeforeDeleteTableEventList *beforeDeleteTableList() const { return m_beforeDeleteTable; }
    CKTBAfterDeleteTableEventList *afterDeleteTableList() const { return m_afterDeleteTable; }
    CKTBBeforeMoveTableEventList *beforeMoveTableList() const { return m_beforeMoveTable; }
    CKTBAfterMoveTableEventList *afterMoveTableList() const { return m_afterMoveTable; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKTBBeforeInsertTableEventList *m_beforeInsertTable;
    CKTBAfterInsertTableEventList *m_afterInsertTable;
    CKTBBeforeDeleteTableEventList *m_beforeDeleteTable;
    CKTBAfterDeleteTableEventList *m_afterDeleteTable;
    CKTBBeforeMoveTableEventList *m_beforeMoveTable;
    CKTBAfterMoveTableEventList *m_afterMoveTable;
};

class CKTBRecordEventContainer : public KInterfaceObject, public IKTBRecordEventContainer {
public:
    CKTBRecordEventContainer();
    ~CKTBRecordEventContainer() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    IKTBBeforeInsertRecordEventList *beforeInsertRecordEvents() override;
    IKTBAfterInsertRecordEventList *afterInsertRecordEvents() override;
    IKTBBeforeDeleteRecordEventList *beforeDeleteRecordEvents() override;
    IKTBAfterDeleteRecordEventList *afterDeleteRecordEvents() override;
    IKTBBeforeMoveRecordEventList *beforeMoveRecordEvents() override;
    IKTBAfterMoveRecordEventList *afterMoveRecordEvents() override;

    CKTBBeforeInsertRecordEventList *beforeInsertRecordList() const { return m_beforeInsertRecord; }
    CKTBAfterInsertRecordEventList *afterInsertRecordList() const { return m_afterInsertRecord; }
    CKTBBeforeDeleteRecordEventList *beforeDeleteRecordList() const { return m_beforeDeleteRecord; }
    CKTBAfterDeleteRecordEventList *afterDeleteRecordList() const { return m_afterDeleteRecord; }
    CKTBBeforeMoveRecordEventList *beforeMoveRecordList() const { return m_beforeMoveRecord; }
    CKTBAfterMoveRecordEventList *afterMoveRecordList() const { return m_afterMoveRecord; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKTBBeforeInsertRecordEventList *m_beforeInsertRecord;
    CKTBAfterInsertRecordEventList *m_afterInsertRecord;
    CKTBBeforeDeleteRecordEventList *m_beforeDeleteRecord;
    CKTBAfterDeleteRecordEventList *m_afterDeleteRecord;
    CKTBBeforeMoveRecordEventList *m_beforeMoveRecord;
    CKTBAfterMoveRecordEventList *m_afterMoveRecord;
};

class CKTBFieldEventContainer : public KInterfaceObject, public IKTBFieldEventContainer {
public:
    CKTBFieldEventContainer();
    ~CKTBFieldEventContainer() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    IKTBBeforeUpdateFieldEventList *beforeUpdateFieldEvents() override;
    IKTBAfterUpdateFieldEventList *afterUpdateFieldEvents() override;

    CKTBBeforeUpdateFieldEventList *beforeUpdateFieldList() const { return m_beforeUpdateField; }
    CKTBAfterUpdateFieldEventList *afterUpdateFieldList() const { return m_afterUpdateField; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKTBBeforeUpdateFieldEventList *m_beforeUpdateField;
    CKTBAfterUpdateFieldEventList *m_afterUpdateField;
};

#include "ktbeventcontainers.h"

// Each container holds one reference on each of its lists and drops them in getter order.

CKTBModelEventContainer::CKTBModelEventContainer()
    : m_beforeModeChange(new CKTBBeforeModeChangeEventList), m_afterModeChange(new CKTBAfterModeChangeEventList), m_beforeGetSubModel(new CKTBBeforeGetSubModelEventList), m_afterGetSubModel(new CKTBAfterGetSubModelEventList), m_beforeApplyUpdate(new CKTBBeforeApplyUpdateEventList), m_afterApplyUpdate(new CKTBAfterApplyUpdateEventList)
{
    m_beforeModeChange->AddRef();
    m_afterModeChange->AddRef();
    m_beforeGetSubModel->AddRef();
    m_afterGetSubModel->AddRef();
    m_beforeApplyUpdate->AddRef();
    m_afterApplyUpdate->AddRef();
}

CKTBModelEventContainer::~CKTBModelEventContainer()
{
    m_beforeModeChange->Release();
    m_afterModeChange->Release();
    m_beforeGetSubModel->Release();
    m_afterGetSubModel->Release();
    m_beforeApplyUpdate->Release();
    m_afterApplyUpdate->Release();
}

IKTBBeforeModeChangeEventList *CKTBModelEventContainer::beforeModeChangeEvents()
{
    m_beforeModeChange->AddRef();
    return m_beforeModeChange;
}

IKTBAfterModeChangeEventList *CKTBModelEventContainer::afterModeChangeEvents()
{
    m_afterModeChange->AddRef();
    return m_afterModeChange;
}

IKTBBeforeGetSubModelEventList *CKTBModelEventContainer::beforeGetSubModelEvents()
{
    m_beforeGetSubModel->AddRef();
    return m_beforeGetSubModel;
}

IKTBAfterGetSubModelEventList *CKTBModelEventContainer::afterGetSubModelEvents()
{
    m_afterGetSubModel->AddRef();
    return m_afterGetSubModel;
}

IKTBBeforeApplyUpdateEventList *CKTBModelEventContainer::beforeApplyUpdateEvents()
{
    m_beforeApplyUpdate->AddRef();
    return m_beforeApplyUpdate;
}

IKTBAfterApplyUpdateEventList *CKTBModelEventContainer::afterApplyUpdateEvents()
{
    m_afterApplyUpdate->AddRef();
    return m_afterApplyUpdate;
}

HRESULT CKTBModelEventContainer::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBModelEventContainer) {
        *out = static_cast<IKTBModelEventContainer *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

CKTBDatabaseEventContainer::CKTBDatabaseEventContainer()
    : m_beforeInsertDatabase(new CKTBBeforeInsertDatabaseEventList), m_afterInsertDatabase(new CKTBAfterInsertDatabaseEventList), m_beforeDeleteDatabase(new CKTBBeforeDeleteDatabaseEventList), m_afterDeleteDatabase(new CKTBAfterDeleteDatabaseEventList), m_beforeMoveDatabase(new CKTBBeforeMoveDatabaseEventList), m_afterMoveDatabase(new CKTBAfterMoveDatabaseEventList)
{
    m_beforeInsertDatabase->AddRef();
    m_afterInsertDatabase->AddRef();
    m_beforeDeleteDatabase->AddRef();
    m_afterDeleteDatabase->AddRef();
    m_beforeMoveDatabase->AddRef();
    m_afterMoveDatabase->AddRef();
}

CKTBDatabaseEventContainer::~CKTBDatabaseEventContainer()
{
    m_beforeInsertDatabase->Release();
    m_afterInsertDatabase->Release();
    m_beforeDeleteDatabase->Release();
    m_afterDeleteDatabase->Release();
    m_beforeMoveDatabase->Release();
    m_afterMoveDatabase->Release();
}

IKTBBeforeInsertDatabaseEventList *CKTBDatabaseEventContainer::beforeInsertDatabaseEvents()
{
    m_beforeInsertDatabase->AddRef();
    return m_beforeInsertDatabase;
}

IKTBAfterInsertDatabaseEventList *CKTBDatabaseEventContainer::afterInsertDatabaseEvents()
{
    m_afterInsertDatabase->AddRef();
    return m_afterInsertDatabase;
}

IKTBBeforeDeleteDatabaseEventList *CKTBDatabaseEventContainer::beforeDeleteDatabaseEvents()
{
    m_beforeDeleteDatabase->AddRef();
    return m_beforeDeleteDatabase;
}

IKTBAfterDeleteDatabaseEventList *CKTBDatabaseEventContainer::afterDeleteDatabaseEvents()
{
    m_afterDeleteDatabase->AddRef();
    return m_afterDeleteDatabase;
}

IKTBBeforeMoveDatabaseEventList *CKTBDatabaseEventContainer::beforeMoveDatabaseEvents()
{
    m_beforeMoveDatabase->AddRef();
    return m_beforeMoveDatabase;
}

IKTBAfterMoveDatabaseEventList *CKTBDatabaseEventContainer::afterMoveDatabaseEvents()
{
    m_afterMoveDatabase->AddRef();
    return m_afterMoveDatabase;
}

HRESULT CKTBDatabaseEventContainer::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBDatabaseEventContainer) {
        *out = static_cast<IKTBDatabaseEventContainer *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

CKTBTableEventContainer::CKTBTableEventContainer()
    : m_beforeInsertTable(new CKTBBeforeInsertTableEventList), m_afterInsertTable(new CKTBAfterInsertTableEventList), m_beforeDeleteTable(new CKTBBeforeDeleteTableEventList), m_afterDeleteTable(new CKTBAfterDeleteTableEventList), m_beforeMoveTable(new CKTBBeforeMoveTableEventList), m_afterMoveTable(new CKTBAfterMoveTableEventList)
{
    m_beforeInsertTable->AddRef();
    m_afterInsertTable->AddRef();
    m_beforeDeleteTable->AddRef();
    m_afterDeleteTable->AddRef();
    m_beforeMoveTable->AddRef();
    m_afterMoveTable->AddRef();
}

CKTBTableEventContainer::~CKTBTableEventContainer()
{
    m_beforeInsertTable->Release();
    m_afterInsertTable->Release();
    m_beforeDeleteTable->Release();
    m_afterDeleteTable->Release();
    m_beforeMoveTable->Release();
    m_afterMoveTable->Release();
}

IKTBBeforeInsertTableEventList *CKTBTableEventContainer::beforeInsertTableEvents()
{
    m_beforeInsertTable->AddRef();
    return m_beforeInsertTable;
}

IKTBAfterInsertTableEventList *CKTBTableEventContainer::afterInsertTableEvents()
{
    m_afterInsertTable->AddRef();
    return m_afterInsertTable;
}

IKTBBeforeDeleteTableEventList *CKTBTableEventContainer::beforeDeleteTableEvents()
{
    m_beforeDeleteTable->AddRef();
    return m_beforeDeleteTable;
}

IKTBAfterDeleteTableEventList *CKTBTableEventContainer::afterDeleteTableEvents()
{
    m_afterDeleteTable->AddRef();
    return m_afterDeleteTable;
}

IKTBBeforeMoveTableEventList *CKTBTableEventContainer::beforeMoveTableEvents()
{
    m_beforeMoveTable->AddRef();
    return m_beforeMoveTable;
}

IKTBAfterMoveTableEventList *CKTBTableEventContainer::afterMoveTableEvents()
{
    m_afterMoveTable->AddRef();
    return m_afterMoveTable;
}

HRESULT CKTBTableEventContainer::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBTableEventContainer) {
        *out = static_cast<IKTBTableEventContainer *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

CKTBRecordEventContainer::CKTBRecordEventContainer()
    : m_beforeInsertRecord(new CKTBBeforeInsertRecordEventList), m_afterInsertRecord(new CKTBAfterInsertRecordEventList), m_beforeDeleteRecord(new CKTBBeforeDeleteRecordEventList), m_afterDeleteRecord(new CKTBAfterDeleteRecordEventList), m_beforeMoveRecord(new CKTBBeforeMoveRecordEventList), m_afterMoveRecord(new CKTBAfterMoveRecordEventList)
{
    m_beforeInsertRecord->AddRef();
    m_afterInsertRecord->AddRef();
    m_beforeDeleteRecord->AddRef();
    m_afterDeleteRecord->AddRef();
    m_beforeMoveRecord->AddRef();
    m_afterMoveRecord->AddRef();
}

CKTBRecordEventContainer::~CKTBRecordEventContainer()
{
    m_beforeInsertRecord->Release();
    m_afterInsertRecord->Release();
    m_beforeDeleteRecord->Release();
    m_afterDeleteRecord->Release();
    m_beforeMoveRecord->Release();
    m_afterMoveRecord->Release();
}

IKTBBeforeInsertRecordEventList *CKTBRecordEventContainer::beforeInsertRecordEvents()
{
    m_beforeInsertRecord->AddRef();
    return m_beforeInsertRecord;
}

IKTBAfterInsertRecordEventList *CKTBRecordEventContainer::afterInsertRecordEvents()
{
    m_afterInsertRecord->AddRef();
    return m_afterInsertRecord;
}

IKTBBeforeDeleteRecordEventList *CKTBRecordEventContainer::beforeDeleteRecordEvents()
{
    m_beforeDeleteRecord->AddRef();
    return m_beforeDeleteRecord;
}

IKTBAfterDeleteRecordEventList *CKTBRecordEventContainer::afterDeleteRecordEvents()
{
    m_afterDeleteRecord->AddRef();
    return m_afterDeleteRecord;
}

IKTBBeforeMoveRecordEventList *CKTBRecordEventContainer::beforeMoveRecordEvents()
{
    m_beforeMoveRecord->AddRef();
    return m_beforeMoveRecord;
}

IKTBAfterMoveRecordEventList *CKTBRecordEventContainer::afterMoveRecordEvents()
{
    m_afterMoveRecord->AddRef();
    return m_afterMoveRecord;
}

HRESULT CKTBRecordEventContainer::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBRecordEventContainer) {
        *out = static_cast<IKTBRecordEventContainer *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

CKTBFieldEventContainer::CKTBFieldEventContainer()
    : m_beforeUpdateField(new CKTBBeforeUpdateFieldEventList), m_afterUpdateField(new CKTBAfterUpdateFieldEventList)
{
    m_beforeUpdateField->AddRef();
    m_afterUpdateField->AddRef();
}

CKTBFieldEventContainer::~CKTBFieldEventContainer()
{
    m_beforeUpdateField->Release();
    m_afterUpdateField->Release();
}

IKTBBeforeUpdateFieldEventList *CKTBFieldEventContainer::beforeUpdateFieldEvents()
{
    m_beforeUpdateField->AddRef();
    return m_beforeUpdateField;
}

IKTBAfterUpdateFieldEventList *CKTBFieldEventContainer::afterUpdateFieldEvents()
{
    m_afterUpdateField->AddRef();
    return m_afterUpdateField;
}

HRESULT CKTBFieldEventContainer::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBFieldEventContainer) {
        *out = static_cast<IKTBFieldEventContainer *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

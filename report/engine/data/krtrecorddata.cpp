/*
 * Keeps one counted record inside an expression value and finds the way back from an engine value
 * to its report object. A record comes in through setRecord and leaves on clearData, replacement
 * or destruction, each of which gives back one reference. The two lookup functions start from the
 * engine's interface and end at the concrete class. krtCreateDataFactories supplies what the
 * registrar hands to the engine.
 */
#include "krtrecorddata.h"

CKRTRecordData::~CKRTRecordData()
{
    if (m_record)
        m_record->Release();
}

void *CKRTRecordData::answer(REFIID iid)
{
    // The result is a void*, so the cast has to pick the IRecordReader base first; its address
    // differs from that of the first base.
    if (iid == IID_IRecordReader)
        return static_cast<IRecordReader *>(this);
    return CKXPCustomData::answer(iid);
}

void CKRTRecordData::clearData()
{
    CKXPCustomData::clearData();
    if (m_record) {
        // The member is already empty when Release runs, so code reached from there finds no
        // record.
        CKRTDataWithRecord *record = m_record;
        m_record = nullptr;
        record->Release();
    }
}

IKRTDataWithRecord *CKRTRecordData::dataWithRecord()
{
    if (m_record)
        m_record->AddRef();
    return m_record;
}

void CKRTRecordData::setRecord(CKRTDataWithRecord *record)
{
    if (record)
        record->AddRef();
    CKRTDataWithRecord *old = m_record;
    m_record = record;
    if (old)
        old->Release();
    setIsAssigned(true);
}

CKRTRecordData *krtRecordDataOf(IKXPData *data)
{
    IRecordReader *reader = nullptr;
    if (!data || data->QueryInterface(IID_IRecordReader, reinterpret_cast<void **>(&reader)) != S_OK || !reader)
        return nullptr;
    reader->Release();
    // Null when some other class implements the interface.
    return dynamic_cast<CKRTRecordData *>(reader);
}

CKRTRecordListData *krtRecordListDataOf(IKXPData *data)
{
    IKXPListData *list = nullptr;
    if (!data || data->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&list)) != S_OK || !list)
        return nullptr;
    list->Release();
    return dynamic_cast<CKRTRecordListData *>(list);
}

std::vector<kxpx::CKXPCustomDataFactory *> krtCreateDataFactories()
{
    // A new code must also enter kRegistrarUnregisterOrder, or the registrar leaves it registered
    // at exit.
    return {
        new CKRTIntegerRecordFactory,      new CKRTFloatRecordFactory,      new CKRTStringRecordFactory,
        new CKRTBooleanRecordFactory,      new CKRTDateTimeRecordFactory,   new CKRTIntegerRecordListFactory,
        new CKRTFloatRecordListFactory,    new CKRTStringRecordListFactory, new CKRTBooleanRecordListFactory,
        new CKRTDateTimeRecordListFactory, new CKRTIntegerGroupListFactory, new CKRTFloatGroupListFactory,
        new CKRTStringGroupListFactory,    new CKRTBooleanGroupListFactory, new CKRTDateTimeGroupListFactory,
        new CKRTInt64RecordListFactory,    new CKRTUInt64RecordListFactory, new CKRTGUIDRecordListFactory,
        new CKRTInt64RecordFactory,        new CKRTUInt64RecordFactory,     new CKRTGUIDRecordFactory,
        new CKRTInt64GroupListFactory,     new CKRTUInt64GroupListFactory,
    };
}

/*
 * Answers typed reads of one record, either for a field the caller passes in or for the one field
 * bound at construction. Both routes end at the same stored record, and where that record or the
 * bound field is missing the read gives a zero or empty value. The null variant hands no record
 * and no field to the base class to get this behaviour, while the value variant owns a separate
 * value object. References are added only when a record, table or interface is handed out through
 * the COM-style methods.
 */
#include "krtdatawithrecord.h"
#include "krtdatasource.h"
#include "krttable.h"

CKRTDataWithRecord::CKRTDataWithRecord(CKRTTable *table, CKRTRecord *record, CKRTFieldSchema *fieldSchema)
    : m_fieldSchema(fieldSchema), m_record(record), m_table(table)
{
}

CKRTDataWithRecord::~CKRTDataWithRecord() = default;

HRESULT CKRTDataWithRecord::_QueryInterface(REFIID iid, void **out)
{
    // The class has several bases, so the cast must pick the interface that was asked for before
    // the pointer is stored as void. The added reference belongs to the caller.
    if (iid == IID_IKRTDataWithRecord) {
        *out = static_cast<IKRTDataWithRecord *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

// A record with data made without a record answers the absent value instead of failing.
QString CKRTDataWithRecord::asString(IKRTFieldSchema *field) { return m_record ? m_record->asString(field) : QString(); }
double CKRTDataWithRecord::asFloat(IKRTFieldSchema *field) { return m_record ? m_record->asFloat(field) : 0.0; }
int32_t CKRTDataWithRecord::asInteger(IKRTFieldSchema *field) { return m_record ? m_record->asInteger(field) : 0; }
bool CKRTDataWithRecord::asBoolean(IKRTFieldSchema *field) { return m_record && m_record->asBoolean(field); }
QVariant CKRTDataWithRecord::asVariant(IKRTFieldSchema *field) { return m_record ? m_record->asVariant(field) : QVariant(); }
int64_t CKRTDataWithRecord::asInt64(IKRTFieldSchema *field) { return m_record ? m_record->asInt64(field) : 0; }
uint64_t CKRTDataWithRecord::asUInt64(IKRTFieldSchema *field) { return m_record ? m_record->asUInt64(field) : 0; }
GUID CKRTDataWithRecord::asGUID(IKRTFieldSchema *field) { return m_record ? m_record->asGUID(field) : GUID{}; }
bool CKRTDataWithRecord::isNull(IKRTFieldSchema *field) { return !m_record || m_record->isNull(field); }

// The type comes from the bound field, not from the record; with no field bound the answer is
// rdtDefault.
KRTDataType CKRTDataWithRecord::dataType() { return m_fieldSchema ? m_fieldSchema->dataType() : rdtDefault; }

IKRTRecord *CKRTDataWithRecord::record()
{
    // The caller receives its own reference and must release it, unlike with recordObj, which
    // returns the bare pointer. Without a record nothing is counted and null is returned.
    if (m_record)
        m_record->AddRef();
    return m_record;
}

IKRTTable *CKRTDataWithRecord::table()
{
    if (m_table)
        m_table->AddRef();
    return m_table;
}

void CKRTDataWithRecord::loadFromStream(IKRTFieldSchema *field, IStream *stream)
{
    // Without a record the stream is not touched, so its position stays where it was.
    if (m_record)
        m_record->loadFromStream(field, stream);
}

void CKRTDataWithRecord::saveToStream(IKRTFieldSchema *field, IStream *stream)
{
    if (m_record)
        m_record->saveToStream(field, stream);
}

// The reads without a field argument need both the record and the bound field, so they test
// bound() rather than the record alone.
bool CKRTDataWithRecord::valueAsBoolean() { return bound() && m_record->asBoolean(m_fieldSchema); }
// A date and time is read through the record's float value, exactly as valueAsFloat does.
double CKRTDataWithRecord::valueAsDateTime() { return bound() ? m_record->asFloat(m_fieldSchema) : 0.0; }
double CKRTDataWithRecord::valueAsFloat() { return bound() ? m_record->asFloat(m_fieldSchema) : 0.0; }
int32_t CKRTDataWithRecord::valueAsInteger() { return bound() ? m_record->asInteger(m_fieldSchema) : 0; }
QString CKRTDataWithRecord::valueAsString() { return bound() ? m_record->asString(m_fieldSchema) : QString(); }
QVariant CKRTDataWithRecord::valueAsVariant() { return bound() ? m_record->asVariant(m_fieldSchema) : QVariant(); }
int64_t CKRTDataWithRecord::valueAsInt64() { return bound() ? m_record->asInt64(m_fieldSchema) : 0; }
uint64_t CKRTDataWithRecord::valueAsUInt64() { return bound() ? m_record->asUInt64(m_fieldSchema) : 0; }
GUID CKRTDataWithRecord::valueAsGUID() { return bound() ? m_record->asGUID(m_fieldSchema) : GUID{}; }
bool CKRTDataWithRecord::valueIsAssigned() { return bound(); }
// Without a binding this answers false, whereas isNull answers true without a record;
// valueIsAssigned tells an unbound object from one that holds a value.
bool CKRTDataWithRecord::valueIsNull() { return bound() && m_record->isNull(m_fieldSchema); }

void CKRTDataWithRecord::copyRowAttributes(const CKRTDataWithRecord &from)
{
    // The parent is copied as a bare pointer, so it must stay alive as long as either object may
    // be asked for it.
    m_sequenceNo = from.m_sequenceNo;
    m_level = from.m_level;
    m_parentRecord = from.m_parentRecord;
}

CKRTNullDataWithRecord::CKRTNullDataWithRecord(CKRTTable *table, KRTDataType dataType)
    : CKRTDataWithRecord(table, nullptr, nullptr), m_dataType(dataType)
{
}

// With no record to read, a zeroed GUID is the answer whatever field is passed.
GUID CKRTNullDataWithRecord::asGUID(IKRTFieldSchema *) { return GUID{}; }

CKRTValueDataWithRecord::CKRTValueDataWithRecord(CKRTTable *table, CKRTRecord *record, CKRTFieldSchema *fieldSchema,
                                                 KRTDataType dataType)
    : CKRTDataWithRecord(table, record, fieldSchema), m_dataType(dataType), m_value(new CKRTValueObject)
{
    // The value object is given a pointer back to this object, which deletes it in the destructor.
    m_value->setSysMacro(this);
}

CKRTValueDataWithRecord::~CKRTValueDataWithRecord() { delete m_value; }

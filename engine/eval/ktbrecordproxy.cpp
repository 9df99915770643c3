/*
 * Walks many records through one fixed set of field objects, and keeps the nested tables that
 * belong to a record. A proxy builds one field per schema field up front; setCurrentRecord then
 * chooses the record, and fieldAt links a field to it on demand, so a record must be set before
 * fields are asked for. The nested-table record builds its tables in its constructor and hands
 * them out by field schema. Both classes hold counted references, and cut the back pointers of
 * objects that clients may still hold before letting those go.
 */
#include "ktbrecordproxy.h"
#include "ki18n.h"
#include "ktbfield.h"
#include "ktbfieldkinds.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbnestedtable.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <QMutexLocker>
#include <QRecursiveMutex>

namespace {
constexpr const char *RecordNotOfProxy = "Designated record does not correspond to agent record";
constexpr int RecordNotOfProxyCode = 83;

// The proxy re-points its own field objects; the field keeps its links protected.
struct FieldLinks : CKTBField {
    // Naming the member through FieldLinks satisfies the protected access check, while the
    // resulting pointer has type member of CKTBField, so it applies to a field of another derived
    // class too. No FieldLinks object is ever created.
    static void setRecord(CKTBField *field, CKTBRecord *record) { field->*(&FieldLinks::m_record) = record; }
    static void setSchema(CKTBField *field, CKTBFieldSchema *schema)
    {
        field->*(&FieldLinks::m_fieldSchema) = schema;
    }
};
} // namespace

// ---------------------------------------------------------------------------------------------
// CKTBRecordProxy

CKTBRecordProxy::CKTBRecordProxy(CKTBTableSchema *tableSchema) : m_tableSchema(tableSchema)
{
    m_tableSchema->AddRef();
    m_fieldCount = m_tableSchema->fieldCount();
    // The trailing parentheses zero the array, which lets the catch block tell built slots from
    // unbuilt ones: if field 3 fails, slots 0 to 2 are released and the rest are skipped as null.
    m_proxyFields = new CKTBField *[static_cast<size_t>(m_fieldCount)]();
    try {
        for (int i = 0; i < m_fieldCount; ++i) {
            CKTBFieldSchema *schema = m_tableSchema->fieldSchemaAt(i);
            CKTBField *field = createField(schema->fieldKind(), nullptr, i);
            field->AddRef();
            m_proxyFields[i] = field;
            FieldLinks::setSchema(field, schema);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so everything taken
        // so far is given back here.
        for (int i = 0; i < m_fieldCount; ++i)
            if (m_proxyFields[i])
                m_proxyFields[i]->Release();
        delete[] m_proxyFields;
        m_tableSchema->Release();
        throw;
    }
    // Table, model and mutex are kept without adding a reference. A schema with no table leaves
    // all three null, and fieldAt then works unlocked.
    m_table = m_tableSchema->tableObject();
    if (m_table) {
        m_model = m_table->ownerModel();
        if (m_model)
            m_modelLock = m_model->mutex();
    }
}

CKTBRecordProxy::~CKTBRecordProxy()
{
    // Fields are unlinked before the record is released, since a client may still hold one. The
    // schema goes last because the fields point at its field schemas.
    for (int i = 0; i < m_fieldCount; ++i) {
        FieldLinks::setRecord(m_proxyFields[i], nullptr);
        m_proxyFields[i]->Release();
    }
    if (m_record)
        m_record->Release();
    delete[] m_proxyFields;
    m_tableSchema->Release();
}

HRESULT CKTBRecordProxy::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBRecordProxy) {
        AddRef();
        *out = static_cast<IKTBRecordProxy *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

int32_t CKTBRecordProxy::fieldCount() { return m_tableSchema->fieldCount(); }

CKTBField *CKTBRecordProxy::fieldAt(int index)
{
    // The lines below dereference the record and index the array, so they depend on ktbError not
    // returning.
    if (!m_record)
        ktbError(getKTBi18nStr(KTBMsg::RecordInterfaceNull), KTBCode::RecordInterfaceNull);
    if (index < 0 || index >= m_fieldCount)
        ktbError(getKTBi18nStr(KTBMsg::IndexOutOfBound), KTBCode::IndexOutOfBound);
    QRecursiveMutex *lock = m_table && m_table->ownerModel() ? m_modelLock : nullptr;
    if (lock)
        lock->lock();
    // A field object the record already has takes precedence; otherwise the shared proxy field is
    // linked to the current record. That link lasts only until the next setCurrentRecord.
    CKTBField *own = m_record->fieldObject(index);
    CKTBField *result = own ? own : m_proxyFields[index];
    if (!own)
        FieldLinks::setRecord(result, m_record);
    if (lock)
        lock->unlock();
    return result;
}

IKTBField *CKTBRecordProxy::fields(int32_t index)
{
    IKTBField *field = fieldAt(index);
    field->AddRef();
    return field;
}

IKTBRecord *CKTBRecordProxy::record()
{
    if (!m_record)
        return nullptr;
    m_record->AddRef();
    return m_record;
}

void CKTBRecordProxy::setCurrentRecord(CKTBRecord *record)
{
    // Schemas are compared by address, and before anything changes. Null skips the check and
    // simply detaches the proxy.
    if (record && record->tableSchema() != m_tableSchema)
        ktbError(getKTBi18nStr(RecordNotOfProxy), RecordNotOfProxyCode);
    // The new reference is taken before the old one is dropped: setting the same record again,
    // held only here, goes 1, 2, 1 instead of reaching 0.
    if (record)
        record->AddRef();
    // Fields handed out for the previous record must not keep pointing at it.
    for (int i = 0; i < m_fieldCount; ++i)
        FieldLinks::setRecord(m_proxyFields[i], nullptr);
    if (m_record)
        m_record->Release();
    m_record = record;
}

void CKTBRecordProxy::setRecord(IKTBRecord *record)
{
    CKTBRecord *own = record ? dynamic_cast<CKTBRecord *>(record) : nullptr;
    if (record && !own)
        ktbError(getKTBi18nStr(RecordNotOfProxy), RecordNotOfProxyCode);
    setCurrentRecord(own);
}

// ---------------------------------------------------------------------------------------------
// CKTBContainNestedTableRecord

CKTBContainNestedTableRecord::CKTBContainNestedTableRecord(CKTBTable *table) : CKTBRecord(table)
{
    CKTBTableSchema *schema = tableSchema();
    if (!schema)
        return;
    try {
        const int count = schema->fieldCount();
        for (int i = 0; i < count; ++i) {
            CKTBFieldSchema *fieldSchema = schema->fieldSchemaAt(i);
            // A virtual call made during construction runs this class's createNestedTable, even if
            // a derived class overrides it.
            if (fieldSchema->fieldKind() == fkNestedTable)
                createNestedTable(fieldSchema);
        }
    } catch (...) {
        releaseNestedTables();
        throw;
    }
}

CKTBContainNestedTableRecord::~CKTBContainNestedTableRecord() { releaseNestedTables(); }

CKTBTable *CKTBContainNestedTableRecord::nestedTable(CKTBFieldSchema *fieldSchema)
{
    if (!fieldSchema || fieldSchema->fieldKind() != fkNestedTable || m_nestedTables.empty())
        return nullptr;
    CKTBTableSchema *schema = tableSchema();
    int nestedFields = 0;
    if (schema) {
        const int count = schema->fieldCount();
        // Counting stops at two, since it only matters whether the field is the sole nested one.
        // If so, its nestedIndex is ignored and the first table is returned.
        for (int i = 0; i < count && nestedFields < 2; ++i)
            if (schema->fieldSchemaAt(i)->fieldKind() == fkNestedTable)
                ++nestedFields;
    }
    if (nestedFields == 1)
        return m_nestedTables.front();
    const int index = fieldSchema->nestedIndex();
    if (index < 0 || index >= static_cast<int>(m_nestedTables.size()))
        return nullptr;
    return m_nestedTables[static_cast<size_t>(index)];
}

void CKTBContainNestedTableRecord::createNestedTable(CKTBFieldSchema *fieldSchema)
{
    // Without a nested table schema there is nothing a table could be built over.
    if (!fieldSchema || !fieldSchema->nestedTableSchema())
        return;
    CKTBNestedTable *table = new CKTBNestedTable(this, fieldSchema->index(), fieldSchema->nestedTableSchema());
    table->AddRef();
    try {
        if (CKTBTable *owner = ownerTable())
            table->setMode(owner->mode());
    } catch (...) {
        // The table is not in the list yet, so releaseNestedTables would miss it; it is detached
        // and released here.
        table->clearOwnerRecord();
        table->Release();
        throw;
    }
    const int index = fieldSchema->nestedIndex();
    // With two tables stored, nestedIndex 1 replaces the second, while 2 or -1 appends.
    if (index >= 0 && index < static_cast<int>(m_nestedTables.size())) {
        CKTBTable *old = m_nestedTables[static_cast<size_t>(index)];
        m_nestedTables[static_cast<size_t>(index)] = table;
        if (old) {
            static_cast<CKTBNestedTable *>(old)->clearOwnerRecord();
            old->Release();
        }
    } else {
        m_nestedTables.push_back(table);
    }
}

void CKTBContainNestedTableRecord::releaseNestedTables()
{
    std::vector<CKTBTable *> taken;
    // Emptying the member first means nestedTable answers null while the tables are being
    // released, and a repeated call, such as the destructor's after an explicit clear, finds
    // nothing to do.
    taken.swap(m_nestedTables);
    for (CKTBTable *table : taken) {
        if (!table)
            continue;
        // The records leave with this record, which is no longer in the model or is going
        // away: not a change of its own, so nothing is recorded or announced for them.
        try {
            table->dropRecords();
        } catch (...) {
            // The records go with the table when its last reference does.
        }
        // A client may still hold the table: it must not reach this record afterwards.
        static_cast<CKTBNestedTable *>(table)->clearOwnerRecord();
        table->Release();
    }
}

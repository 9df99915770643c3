/*
 * Ties a nested table to the record that holds it and answers most questions about it by way of
 * that record's table. The owner record and the field index are the only state added to the base
 * table; name, owner field and detached state are worked out from them on each call. The record
 * pointer can be cleared while the table lives on, so the methods test for a missing owner.
 */
#include "ktbnestedtable.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordproxy.h"
#include "ktbrefchecks.h"
#include "ktbsymbolrefs.h"
#include "ktbtables.h"
#include "ktbtableschema.h"

namespace {
// A free function because its result is an argument of the base constructor, which runs before
// m_ownerRecord is set; ownerTableOf could not be used there.
CKTBTables *ownerCollection(CKTBContainNestedTableRecord *record)
{
    CKTBTable *table = record ? static_cast<CKTBRecord *>(record)->ownerTable() : nullptr;
    return table ? table->tables() : nullptr;
}
} // namespace

CKTBNestedTable::CKTBNestedTable(CKTBContainNestedTableRecord *ownerRecord, int32_t fieldIndex, CKTBTableSchema *schema)
    : CKTBTable(ownerCollection(ownerRecord)), m_ownerRecord(ownerRecord), m_fieldIndex(fieldIndex)
{
    if (CKTBTable *owner = ownerTableOf())
        m_context = owner->context();
    // The new schema gets its reference before the old one is released, so being handed the schema
    // already held does no harm. With a null schema m_schema stays as the base constructor left
    // it.
    if (schema) {
        schema->AddRef();
        if (m_schema)
            m_schema->Release();
        m_schema = schema;
    }
}

CKTBTable *CKTBNestedTable::ownerTableOf() const
{
    return m_ownerRecord ? static_cast<CKTBRecord *>(m_ownerRecord)->ownerTable() : nullptr;
}

// Gives "ns:Order,17,Items", or "Order,17,Items" without a name space. A field index outside the
// owner's schema leaves the last part empty but keeps both commas.
void CKTBNestedTable::fullName(QString &out)
{
    CKTBTable *owner = ownerTableOf();
    if (!m_ownerRecord || !owner || !owner->schema()) {
        out.clear();
        return;
    }
    CKTBTableSchema *schema = owner->schema();
    const QString nameSpace = schema->nameSpace();
    const QString tableName = nameSpace.isEmpty() ? schema->name() : nameSpace + QLatin1Char(':') + schema->name();
    QString fieldName;
    if (m_fieldIndex >= 0 && m_fieldIndex < schema->fieldCount())
        fieldName = schema->fieldSchemaAt(m_fieldIndex)->name();
    const QString key = static_cast<CKTBRecord *>(m_ownerRecord)->idValue().toString();
    out = tableName + QLatin1Char(',') + key + QLatin1Char(',') + fieldName;
}

CKTBRecord *CKTBNestedTable::ownerRecord() { return m_ownerRecord; }

CKTBRecord *CKTBNestedTable::resolveRecord(CKTBRefInfo *ref)
{
    if (!ref || !m_schema)
        return nullptr;
    switch (refTableKind(m_schema, ref)) {
    case 3: {
        // The path leaves the nested table by its empty first step, to the owner record.
        if (ref->stepCount() == 0 || ref->pathField(0))
            return nullptr;
        CKTBRecord *record = ownerRecord();
        // Starts at 1 because step 0 is the empty one. Each further step must be a foreign key,
        // followed to its master record; any other step, or a missing master, ends the walk with
        // null. A path of one step gives the owner record itself.
        for (int32_t i = 1; record && i < ref->stepCount(); ++i) {
            auto *key = dynamic_cast<CKTBFieldSchema *>(ref->pathField(i));
            record = key && key->fieldKind() == fkForeignKey ? record->masterRecordOf(key) : nullptr;
        }
        return record;
    }
    case 5:
    case 6: return CKTBTable::resolveRecord(ref);
    default: return nullptr;
    }
}

void CKTBNestedTable::createSchema() {}

bool CKTBNestedTable::isDetached()
{
    CKTBTable *owner = ownerTableOf();
    return owner ? owner->isDetached() : true;
}

int32_t CKTBNestedTable::tableKind() { return tkNestedTable; }

IKTBField *CKTBNestedTable::ownerField()
{
    CKTBTable *owner = ownerTableOf();
    if (!owner || !owner->schema() || m_fieldIndex < 0 || m_fieldIndex >= owner->schema()->fieldCount())
        return nullptr;
    CKTBField *field = static_cast<CKTBRecord *>(m_ownerRecord)->fieldAt(m_fieldIndex);
    return field ? static_cast<IKTBField *>(field) : nullptr;
}

IKTBModel *CKTBNestedTable::modelInterface()
{
    CKTBModel *m = m_tables ? m_tables->model() : nullptr;
    if (!m)
        return nullptr;
    IKTBModel *intf = m->modelIntf();
    intf->AddRef();
    return intf;
}

// The collection's model comes first. Only a temporary owner table is asked for its own model when
// the collection gives none.
CKTBModel *CKTBNestedTable::ownerModelOf()
{
    if (CKTBModel *m = m_tables ? m_tables->model() : nullptr)
        return m;
    CKTBTable *owner = ownerTableOf();
    if (owner && owner->tableKind() == tkTempTable)
        return owner->ownerModel();
    return nullptr;
}

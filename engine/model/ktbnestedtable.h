#pragma once
// The table one record holds for one of its nested-table fields: laid out by the table schema of
// that field, named after its owner, and reaching the model through its owner record.
#include "ktbtable.h"

class CKTBContainNestedTableRecord;

class CKTBNestedTable : public CKTBTable {
public:
    // Built over the owner table's collection with the owner's evaluation context; the schema is
    // the nested-table field schema's (one reference held). The owner record sets the level.
    CKTBNestedTable(CKTBContainNestedTableRecord *ownerRecord, int32_t fieldIndex, CKTBTableSchema *schema);

    // "<owner table's full name>,<owner record's key value>,<field name>"; empty without owner.
    void fullName(QString &out) override;
    using CKTBTable::fullName;
    CKTBRecord *ownerRecord() override;
    // A table-level reference reaches its record through the owner record; a reference to a
    // property table is not answered from a nested table.
    CKTBRecord *resolveRecord(CKTBRefInfo *refInfo) override;
    // Keeps the schema handed in: a nested table never creates one of its own.
    void createSchema() override;

    bool isDetached() override;
    int32_t tableKind() override;
    IKTBField *ownerField() override;
    CKTBModel *ownerModelOf() override;

    CKTBContainNestedTableRecord *ownerRecordObject() const { return m_ownerRecord; }
    int32_t fieldIndex() const { return m_fieldIndex; }
    // The record forgets the table when it drops it, or is destroyed first.
    void clearOwnerRecord() { m_ownerRecord = nullptr; }

protected:
    // The model of the table's own collection, one reference added.
    IKTBModel *modelInterface() override;

private:
    CKTBTable *ownerTableOf() const;

    CKTBContainNestedTableRecord *m_ownerRecord; // not counted: the record holds this table
    int32_t m_fieldIndex;
};

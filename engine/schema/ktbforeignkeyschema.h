/*
 * Describes a data field whose stored value refers to a record in a master table. The master is
 * held both as a name and as a schema pointer: the name has a plain getter and setter, while the
 * pointer can be had either with a reference or borrowed. Uniqueness, aggregation and relationship
 * are kept as separate members, and the remaining traits are fixed by the class.
 */
#pragma once
// Kind 1: a stored key value pointing at the record of a master table.
#include "ktbdatafieldschema.h"

class CKTBForeignKeyFieldSchema : public KTBFieldSchemaFacet<IKTBForeignKeyFieldSchema, CKTBDataFieldSchema> {
public:
    explicit CKTBForeignKeyFieldSchema(CKTBSchemaDefs *list);

    int32_t fieldKind() override { return 1; } // fkForeignKey
    bool hasLookup() override { return true; }
    void setDataType(int32_t value) override;
    bool isUnique() override { return m_isUnique; }
    void setIsUnique(bool value) override;
    QString isUniqueErrMsg() override { return m_isUniqueErrMsg; }
    void setIsUniqueErrMsg(const QString &value) override;
    QString constraintErrMsg() override { return m_constraintErrMsg; }
    void setConstraintErrMsg(const QString &value) override;
    // Fixed at true whatever isUnique returns, so a foreign key that allows duplicates still
    // counts as an index field.
    bool isIndexField() override { return true; }

    // IKTBForeignKeyFieldSchema
    QString masterTableName() override { return m_masterTableName; }
    void setMasterTableName(const QString &value) override;
    // cascadeDelete reads the same member, so the two answers cannot differ within this class.
    bool aggregate() override { return m_aggregate; }
    // An aggregated detail belongs to its master: it goes when the master is deleted.
    bool cascadeDelete() override { return m_aggregate; }
    void setAggregate(bool value) override;
    int32_t relationship() override { return m_relationship; }
    void setRelationship(int32_t value) override;
    IKTBTableSchema *masterTableSchema() override; // one reference for the caller

    void resolve(bool flag) override;
    void compile() override;
    void assignFrom(CKTBFieldSchema *other) override;
    void fieldRenamed(CKTBTableSchema *schema, const QString &oldName, const QString &newName) override;
    void tableRenamed(const QString &oldName, const QString &newName) override;
    // Adds no reference, unlike masterTableSchema, so the caller must not release the result. The
    // pointer starts as null and callers have to allow for that.
    CKTBTableSchema *masterTableSchemaObject() override { return m_masterTableSchema; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void resolveMaster();

    bool m_isUnique = false;
    QString m_isUniqueErrMsg;
    bool m_aggregate = false;
    int32_t m_relationship = 0;
    QString m_masterTableName;
    CKTBTableSchema *m_masterTableSchema = nullptr; // borrowed
    QString m_constraintErrMsg;
};

CKTBFieldSchema *createForeignKeyFieldSchema(CKTBSchemaDefs *list);

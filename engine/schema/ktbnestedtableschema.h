#pragma once
// The nested-table field kind and the schema it owns for the nested tables of its records:
// the field schema stands in as the nested schema's owner and forwards to the holding table.
#include "ktbdatafieldschema.h" // KTBFieldSchemaFacet
#include "ktbtableschema.h"

class CKTBNestedTableSchema;

// The engine's borrowed nested schema and the interface's counted one share a name: each side
// answers through a differently named virtual.
class CKTBNestedTableFieldSchemaCore : public CKTBFieldSchema {
public:
    using CKTBFieldSchema::CKTBFieldSchema;
    CKTBTableSchema *nestedTableSchema() override { return nestedTableSchemaObject(); }
    virtual CKTBTableSchema *nestedTableSchemaObject() const = 0;
};

class CKTBNestedTableFieldSchemaPart : public IKTBNestedTableFieldSchema {
public:
    IKTBTableSchema *nestedTableSchema() override { return nestedTableSchemaInterface(); }

protected:
    ~CKTBNestedTableFieldSchemaPart() = default;
    virtual IKTBTableSchema *nestedTableSchemaInterface() = 0;
};

// Kind 7.
class CKTBNestedTableFieldSchema
    : public KTBFieldSchemaFacet<CKTBNestedTableFieldSchemaPart, CKTBNestedTableFieldSchemaCore>,
      public CKTBTableSchemaOwner {
public:
    explicit CKTBNestedTableFieldSchema(CKTBSchemaDefs *list);
    ~CKTBNestedTableFieldSchema() override;

    // IKTBFieldSchema
    IKTBTableSchema *tableSchema() override;
    int32_t fieldKind() override { return 7; } // fkNestedTable
    int32_t dataType() override { return 12; } // dtTable
    void setDataType(int32_t) override {}
    int32_t valueCategory() override { return 6; }

    // The nested schema: borrowed here, counted through the interface.
    CKTBTableSchema *nestedTableSchemaObject() const override;

    // CKTBTableSchemaOwner
    bool isDatabaseName(const QString &name) override;
    bool hasDatabase(const QString &name) override;
    bool isOwnName(const QString &name) override;
    CKTBDatabase *database() override;
    CKTBModel *model() override;
    CKTBDatabase *findDatabase(const QString &name) override;
    CKTBTableSchema *findTableSchema(const QString &databaseName, const QString &tableName) override;
    CKTBContext *contextObject() override;

    // Own virtual operations.
    void compile() override;
    void resolve(bool flag) override;
    void assignFrom(CKTBFieldSchema *other) override;
    bool isEditable() override { return true; }
    int32_t typeCode() override { return 18; }
    void rememberName() override;
    void forgetName() override;
    void modeChanged(int32_t mode) override;
    void fieldRenamed(CKTBTableSchema *schema, const QString &oldName, const QString &newName) override;
    void tableRenamed(const QString &oldName, const QString &newName) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    IKTBTableSchema *nestedTableSchemaInterface() override;
    // The owner of the table schema that holds this field; null outside a table.
    CKTBTableSchemaOwner *holderOwner() const;

    CKTBNestedTableSchema *m_nestedSchema = nullptr; // one reference
};

// The schema shared by the nested tables of one nested-table field: its names come from the
// holding field and its table schema.
class CKTBNestedTableSchema : public CKTBTableSchema {
public:
    explicit CKTBNestedTableSchema(CKTBNestedTableFieldSchema *holder);

    // IKTBTableSchema
    QString nameSpace() override;
    void setNameSpace(const QString &) override {}
    QString name() override;
    void setName(const QString &) override {}
    QString aliasName() override;
    void setAliasName(const QString &) override {}
    QString displayName() override;
    void setDisplayName(const QString &) override {}
    QString catalog() override;
    void setCatalog(const QString &) override {}
    bool commandEnable() override;
    int32_t tableKind() override { return 2; } // tkNestedTable
    IKTBTable *table() override;
    IKTBFieldSchema *ownerFieldSchema() override;

    // Own virtual operations.
    CKTBTable *tableObject() override;
    CKTBFieldSchema *ownerFieldSchemaObject() override { return m_holder; }
    // The holding field compiles this schema itself; the mode change leaves it alone.
    void compile() override {}
    // The compile pipeline, run by the holding field.
    void compileNested() { CKTBTableSchema::compile(); }

    CKTBNestedTableFieldSchema *holder() const { return m_holder; }
    // The table schema that holds the field; null while the field is in no collection.
    CKTBTableSchema *holdingSchema() const;

private:
    CKTBNestedTableFieldSchema *m_holder; // not counted: the field owns this schema
};

CKTBFieldSchema *createNestedTableFieldSchema(CKTBSchemaDefs *list);

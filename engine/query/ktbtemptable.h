#pragma once
// Temporary tables: tables outside any database that live in a given model or in a private
// model of their own, used for query results and table values.
#include "ktbtable.h"
#include "ktbtableclasses.h"
#include "ktbtableschema.h"

class CKTBModel;
struct IKXPEngine;

class CKTBTempTable : public CKTBTable {
public:
    // The database is ignored (callers pass null); without a model the table makes a private
    // one with the engine and holds one reference to it.
    CKTBTempTable(CKTBDatabase *database, IKXPEngine *engine, CKTBModel *model);
    ~CKTBTempTable() override;

    CKTBModel *ownerModel() const override { return m_model; }
    bool ownsModel() const { return m_ownsModel; }

    CKTBTable *findTable(const QString &databaseName, const QString &tableName) override;
    void createSchema() override;
    bool enterLoadingFromDesign() override;
    void enterOperating() override;
    void leaveOperating() override;
    void enterDesignFromLoading() override;
    void registerSchemas() override {}
    bool matchesName(const QString &text) override;
    int32_t tableKind() override { return 3; }
    void setMode(int32_t mode) override;
    bool isDatabaseName(const QString &name) override { return name.isEmpty(); }
    bool isOwnName(const QString &name) override { return matchesName(name); }

    // The model goes away: the table moves to a private model of its own, in operating period
    // when it was operating.
    void detachFromModel();

private:
    CKTBModel *m_model = nullptr;
    bool m_ownsModel = false;
};

class CKTBTempTableSchema : public CKTBTableSchema {
public:
    explicit CKTBTempTableSchema(CKTBTableSchemaOwner *owner) : CKTBTableSchema(owner) {}

    int32_t tableKind() override { return 3; }
    // At most one primary key, and none is allowed.
    void checkPrimaryKey() override;
    void compileLists(bool flag) override;

private:
    // Foreign keys need a primary key and may only point at the table itself.
    void checkForeignKeys();
};

class CKTBTempTableClass : public CKTBTableClass {
public:
    // A temporary table in the owner's model (or a private one), with its schema.
    CKTBTable *createTable(CKTBTables *owner, IKXPEngine *engine, CKTBTableSchema *schemaSource) override;
    int32_t tableKind() override { return 3; }
};

// A new temporary table with its schema, without a reference added; a null engine takes the
// model's, or the default engine for a private model.
CKTBTempTable *newTempTable(CKTBModel *model, IKXPEngine *engine);

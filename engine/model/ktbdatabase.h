#pragma once
// A database of a model: its table collection, scripts, constants, extended property
// definitions and event containers, its status level bounded by the model's, the relay of
// table, record and field events to its own handlers and then to the model's, and the guarded
// rename.
#include "kinterfaceobject.h"
#include "ktbdatabaseinterfaces.h"
#include <QString>
#include <QVariant>

class CKTBModel;
class CKTBTables;
class CKTBTable;
class CKTBRecord;
class CKTBField;
class CKTBScripts;
class CKTBDatabaseExtPropDefs;
class CKTBDatabaseConstDefs;
class CKTBTableEventContainer;
class CKTBRecordEventContainer;
class CKTBFieldEventContainer;
class CKTBDatabase;

// The interface operations whose engine twins share their names but add no reference.
class CKTBDatabaseInterface : public IKTBDatabase {
public:
    IKTBTable *findTable(const QString &name) override;
    IKXPData *evalExpr(const QString &expression) override;

protected:
    ~CKTBDatabaseInterface() = default;

private:
    CKTBDatabase *self();
};

class CKTBDatabaseEngineOps {
public:
    // No reference added.
    CKTBTable *findTable(const QString &name);
    IKXPData *evalExpr(const QString &expression);

protected:
    ~CKTBDatabaseEngineOps() = default;

private:
    CKTBDatabase *self();
};

class CKTBDatabase : public CKTBDatabaseInterface, public KInterfaceObject, public CKTBDatabaseEngineOps {
public:
    // ownsTables: whether the table collection holds a reference to each table (always true).
    CKTBDatabase(CKTBModel *model, bool ownsTables = true);
    ~CKTBDatabase() override;

    K_FORWARD_IUNKNOWN(KInterfaceObject)

    using CKTBDatabaseEngineOps::evalExpr;
    using CKTBDatabaseEngineOps::findTable;

    // IKTBDatabase
    void assign(IKTBDatabase *source) override;
    void clearData() override;
    IKTBTable *tableByName(const QString &name) override;
    bool isDetached() override { return !m_inModel; }
    bool sameName(const QString &text) override;
    void disableEvents() override { ++m_eventSuspendCount; }
    void enableEvents() override { --m_eventSuspendCount; }
    bool eventsDisabled() override;
    IKTBTableEventContainer *tableEvents() override;
    IKTBRecordEventContainer *recordEvents() override;
    IKTBFieldEventContainer *fieldEvents() override;
    int32_t mode() override { return m_mode; }
    void setMode(int32_t mode) override;
    IKTBModel *model() override;
    IKTBTables *tables() override;
    IKTBConstDefs *constDefs() override;
    QString name() override { return m_name; }
    void setName(const QString &name) override;
    QString aliasName() override { return m_aliasName; }
    void setAliasName(const QString &name) override;
    QString displayName() override { return m_displayName; }
    void setDisplayName(const QString &name) override;
    bool logCommand() override;
    void setLogCommand(bool value) override { m_logCommand = value; }
    QString remark() override { return m_remark; }
    void setRemark(const QString &text) override;
    QString extData() override { return m_extData; }
    void setExtData(const QString &text) override;
    IKTBExtPropDefs *extPropDefs() override;
    IKTBScripts *scripts() override;
    int32_t index() override;
    int32_t userValue() override { return m_userValue; }
    void setUserValue(int32_t value) override { m_userValue = value; }

    // Engine access: no references added.
    CKTBModel *ownerModel() const { return m_model; }
    CKTBTables *tableList() const { return m_tables; }
    CKTBScripts *scriptList() const { return m_scripts; }
    CKTBDatabaseExtPropDefs *extPropDefList() const { return m_extPropDefs; }
    CKTBDatabaseConstDefs *constDefList() const { return m_constDefs; }
    CKTBTableEventContainer *tableEventContainer() const { return m_tableEvents; }
    CKTBRecordEventContainer *recordEventContainer() const { return m_recordEvents; }
    CKTBFieldEventContainer *fieldEventContainer() const { return m_fieldEvents; }

    // Set and cleared by the model.
    bool inModel() const { return m_inModel; }
    void setInModel(bool value) { m_inModel = value; }
    // The model is going away: a database still referenced elsewhere must not reach it.
    void clearOwnerModel()
    {
        m_model = nullptr;
        m_inModel = false;
    }
    // Stores a name read from a model file without checks (the readers take a name only
    // while the database's own is empty).
    void setNameDirect(const QString &name) { m_name = name; }
    void setAliasNameDirect(const QString &name) { m_aliasName = name; }

    // An empty name gives the context table; a bare name is retried in the context table's
    // name space.
    CKTBTable *resolveTable(CKTBTable *contextTable, const QString &name);
    CKTBTable *findTableFrom(const QString &name, CKTBTable *contextTable) { return resolveTable(contextTable, name); }
    // Whether a text names this database: empty, the name or the alias, letter case ignored.
    bool isOwnName(const QString &text) { return sameName(text); }

    void checkDesignPeriod();
    bool eventsActive() { return !eventsDisabled(); }
    bool modelReadOnly() const;
    bool logCommandFlag() const { return m_logCommand; }
    // Whether changes of this database's tables are recorded as undoable commands now.
    bool recordsCommands() const;

    // Status level transitions; the model calls them when it changes its own mode.
    void changeMode(int32_t target);
    void enterLoading();
    void leaveLoading();
    void enterOperating();
    void leaveOperating();
    void enterLoadingInModel();

    // Event relays: the database's own handlers, then the model's. A before-relay answers
    // whether the change is accepted.
    bool fireBeforeInsertTable(int32_t position, CKTBTable *table);
    void fireAfterInsertTable(CKTBTable *table);
    bool fireBeforeDeleteTable(CKTBTable *table);
    void fireAfterDeleteTable(CKTBTable *table);
    bool fireBeforeMoveTable(CKTBDatabase *database, int32_t fromIndex, int32_t toIndex);
    void fireAfterMoveTable(CKTBDatabase *database, int32_t fromIndex, int32_t toIndex);
    bool fireBeforeInsertRecord(int32_t position, CKTBRecord *record);
    void fireAfterInsertRecord(CKTBRecord *record);
    bool fireBeforeDeleteRecord(CKTBRecord *record);
    void fireAfterDeleteRecord(CKTBRecord *record);
    bool fireBeforeMoveRecord(CKTBTable *table, int32_t fromIndex, int32_t toIndex);
    void fireAfterMoveRecord(CKTBTable *table, int32_t fromIndex, int32_t toIndex);
    bool fireBeforeUpdateField(CKTBField *field, QVariant *newValue, int32_t reserved);
    void fireAfterUpdateField(CKTBField *field, int32_t mark);
    // Whether fireAfterUpdateField would reach a handler now.
    bool afterUpdateFieldHeard();

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    friend class CKTBDatabaseInterface;
    friend class CKTBDatabaseEngineOps;

    // The table schemas of every table, each followed by those of its nested-table fields,
    // bound into the model.
    void registerAllSchemas();
    void checkNotReferenced();
    // References recorded in the model's schema dependency graph.
    void checkGraphReferences();

    CKTBModel *m_model; // not counted: the model owns the database
    int32_t m_mode = 0;
    QString m_name;
    QString m_aliasName;
    QString m_displayName;
    QString m_extData;
    QString m_remark;
    CKTBDatabaseExtPropDefs *m_extPropDefs = nullptr;
    CKTBScripts *m_scripts = nullptr;
    CKTBTables *m_tables = nullptr;
    CKTBDatabaseConstDefs *m_constDefs = nullptr;
    bool m_inModel = false;
    int32_t m_eventSuspendCount = 0;
    bool m_logCommand = false;
    int32_t m_userValue = 0;
    CKTBTableEventContainer *m_tableEvents = nullptr;
    CKTBRecordEventContainer *m_recordEvents = nullptr;
    CKTBFieldEventContainer *m_fieldEvents = nullptr;
};

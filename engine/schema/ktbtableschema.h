#pragma once
// The schema of one table: names, field schemas, definitions, table-level flags, the derived
// field lists and record layout of a compiled schema, and its owner link.
#include "kinterfaceobject.h"
#include "ktbextprops.h"
#include "ktbschemainterfaces.h"
#include "ktbtableinterfaces.h" // CKTBTableSchemaOwner
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class CKTBModel;
class CKTBDatabase;
class CKTBTable;
class CKTBTableSchema;
class CKTBFieldSchema;
class CKTBFieldSchemas;
class CKTBFieldSchemaObjectList;
class CKTBTableSchemaList;
class CKTBSchemaDef;
class CKTBRefInfo;
class CKTBRefVarInfoEx;
class CKTBParser;
class CKTBFieldPathResolver;
class CKTBCustomMacroDefs;
class CKTBKeyValueMacroSchema;
class CKTBTableConstDefs;
class CKTBRuleDefs;
class CKTBModifyRuleDefs;
class CKTBReadonlyRuleDefs;
class CKTBRecordEventContainer;
class CKTBFieldEventContainer;

class CKTBTableSchemaExtPropDefs : public CKTBExtPropDefs {
public:
    explicit CKTBTableSchemaExtPropDefs(CKTBTableSchema *owner) : m_owner(owner) {}
    // Changes only in the design period of the table schema.
    void beforeChange() override;

private:
    CKTBTableSchema *m_owner; // not counted
};

class CKTBTableSchema : public KInterfaceObject, public IKTBTableSchema {
public:
    explicit CKTBTableSchema(CKTBTableSchemaOwner *owner);
    ~CKTBTableSchema() override;

    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKTBTableSchema
    void assign(IKTBTableSchema *source) override;
    void clear() override;
    bool isInMasterChain(const QString &tableName) override;
    bool isDetailOf(const QString &tableName) override;
    bool isMasterOf(const QString &tableName) override;
    IKTBFieldSchema *foreignKeyTo(const QString &tableName) override;
    void rename(const QString &newName) override;
    IKTBFieldSchema *findFieldSchema(const QString &path) override;
    IKTBModel *model() override;
    QString nameSpace() override { return m_nameSpace; }
    void setNameSpace(const QString &value) override;
    QString name() override { return m_name; }
    void setName(const QString &value) override;
    QString fullName() override;
    void setFullName(const QString &value) override;
    QString aliasName() override { return m_aliasName; }
    void setAliasName(const QString &value) override;
    QString fullAliasName() override;
    void setFullAliasName(const QString &value) override;
    QString displayName() override { return m_displayName; }
    void setDisplayName(const QString &value) override;
    QString catalog() override { return m_catalog; }
    void setCatalog(const QString &value) override;
    QString remark() override { return m_remark; }
    void setRemark(const QString &value) override;
    QString extData() override { return m_extData; }
    void setExtData(const QString &value) override;
    IKTBExtPropDefs *extPropDefs() override;
    bool commandEnable() override { return m_commandEnable; }
    void setCommandEnable(bool value) override;
    bool applyUpdateEnabled() override { return m_applyUpdateEnabled; }
    void setApplyUpdateEnabled(bool value) override;
    QString keyValueMacroFriendTableNames() override { return m_keyValueMacroFriendTableNames; }
    void setKeyValueMacroFriendTableNames(const QString &value) override;
    QString primaryKeyFieldName() override;
    int32_t primaryKeyFieldIndex() override;
    int32_t primaryKeyMinValue() override;
    void setPrimaryKeyMinValue(int32_t value) override;
    IKTBFieldSchemas *fieldSchemas() override;
    IKTBCustomMacroDefs *customMacroDefs() override;
    IKTBKeyValueMacroDef *keyValueMacroDef() override;
    IKTBConstDefs *constDefs() override;
    IKTBRuleDefs *insertRuleDefs() override;
    IKTBRuleDefs *deleteRuleDefs() override;
    IKTBRuleDefs *moveRuleDefs() override;
    IKTBRuleDefs *modifyRuleDefs() override;
    IKTBReadonlyRuleDefs *readonlyRuleDefs() override;
    bool rowRefEnable() override { return m_rowRefEnable; }
    void setRowRefEnable(bool value) override;
    int32_t tableKind() override { return 0; } // tkNormalTable
    int32_t userValue() override { return m_userValue; }
    void setUserValue(int32_t value) override { m_userValue = value; }
    IKTBTable *table() override;
    IKTBTableSchemaList *masterTableSchemas() override;
    IKTBFieldSchema *ownerFieldSchema() override;
    IKTBForeignKeyFieldSchemaList *detailForeignKeys() override;
    IKTBRecordEventContainer *recordEvents() override;
    IKTBFieldEventContainer *fieldEvents() override;
    bool checkExpressionType(const QString &text, int32_t dataType) override;
    int32_t expressionDataType(const QString &text) override;
    QVariant primaryKeyMinVal() override;
    void setPrimaryKeyMinVal(const QVariant &value) override { m_primaryKeyMinVal = value; }

    // Own virtual operations.
    virtual void compileLists(bool flag);
    virtual void fieldRenamed(CKTBTableSchema *schema, const QString &oldName, const QString &newName);
    virtual void tableRenamed(const QString &oldName, const QString &newName);
    virtual void definitionRenamed(CKTBSchemaDef *definition, const QString &oldName, const QString &newName);
    // The owner as a table; schemas owned by something else override it.
    virtual CKTBTable *tableObject();
    virtual CKTBFieldSchema *ownerFieldSchemaObject() { return nullptr; }
    virtual void checkPrimaryKey();
    virtual void beforeCompile() {}
    virtual void compile();

    // Engine operations.
    void checkDesignPeriod();
    void changed() {}
    int32_t mode() const { return m_mode; }
    void setMode(int32_t newMode);
    // Unique in the process and new at every change of period: what was compiled against the
    // schema holds while it stays the same (the schema changes only in the design period).
    uint64_t periodStamp() const { return m_periodStamp; }
    // A schema that only lays records out (the copy a table keeps beside its design image)
    // leaves its expressions uncompiled: outside a model they cannot be bound.
    void setLayoutOnly(bool value) { m_layoutOnly = value; }
    bool layoutOnly() const { return m_layoutOnly; }
    void uncompile();
    CKTBFieldSchema *primaryKeyFieldSchema();
    CKTBTableSchemaOwner *owner() const { return m_owner; }
    CKTBDatabase *database();
    CKTBModel *modelObject();
    CKTBKeyValueMacroSchema *keyValueMacroSchema() const { return m_keyValueMacroSchema; }
    CKTBCustomMacroDefs *customMacroDefsObject() const { return m_customMacroDefs; }
    CKTBTableConstDefs *constDefsObject() const { return m_constDefs; }
    CKTBFieldSchemas *fieldSchemaList() const { return m_fieldSchemas; }
    CKTBTableSchemaExtPropDefs *extPropDefsObject() const { return m_extPropDefs; }
    CKTBRecordEventContainer *recordEventsObject() const { return m_recordEvents; }
    CKTBFieldEventContainer *fieldEventsObject() const { return m_fieldEvents; }
    int32_t fieldCount() const;
    CKTBFieldSchema *fieldSchemaAt(int32_t index) const; // out of range raises std::out_of_range
    void setMasterTableSchemas(CKTBTableSchemaList *list);
    CKTBTableSchemaList *masterTableSchemaList() const { return m_masterTableSchemas; }
    void layoutRecord();
    void layoutRecordChecked();
    void collectNestedFields();
    void numberOptimalFields();
    void linkMasters();
    void unlinkMasters();
    bool isKeyValueMacroCodeField(CKTBFieldSchema *field);
    void saveOldFieldNames();
    void clearOldFieldNames();
    bool isStructureCompatible(CKTBTableSchema *other);
    CKTBTableSchema *resolveTableSchema(const QString &text);
    bool isDirectDetailOf(CKTBTableSchema *schema);
    // Drops the compiled lists and the set of referenced table schemas.
    void clearRuntimeCaches();
    // Compiles an expression of this schema into slot (the previous parser is deleted; an
    // empty text leaves the slot empty) and writes the normalised text back. The result type
    // must fit dataType; failures are raised on field (or on this schema without one).
    void compileExpression(QString &text, int32_t dataType, CKTBFieldSchema *field, bool objectFlag,
                           CKTBParser *&slot, bool recordFlag);
    // Compiles a condition over this schema and varSchema into slot the same way.
    void compileCondition(QString &text, CKTBParser *&slot, bool objectFlag, CKTBTableSchema *varSchema);
    // Cuts a dotted path into its steps; an empty step is refused (5039).
    static QStringList splitPath(const QString &text);
    // Refuses a name that a constant of the table, its database or the model also uses (the
    // message takes the name).
    virtual void checkNameAgainstConstants(const QString &name, const char *message, int32_t code);
    // The field that a reference code of this schema names, when the resolver takes it.
    // Carries a field rename into every expression of the model that names the field.
    virtual void propagateFieldRename(CKTBFieldSchema *field, const QString &oldName, const QString &newName);
    virtual CKTBFieldSchema *findFieldByReference(const QString &, CKTBFieldPathResolver *) { return nullptr; }

    // Rename propagation: the text with the references to the renamed field, table or custom
    // macro rewritten. A text that does not mention the old name comes back unchanged without
    // being compiled; one that mentions it and does not compile raises the compile error; a
    // failure while rewriting leaves the text as it was.
    QString fieldRenamedInText(const QString &text, const QString &newName, CKTBFieldSchema *field,
                               CKTBTableSchema *varSchema);
    QString tableRenamedInText(const QString &text, const QString &newName, CKTBTableSchema *table,
                               CKTBTableSchema *varSchema);
    QString definitionRenamedInText(const QString &text, const QString &newName, CKTBSchemaDef *definition,
                                    CKTBTableSchema *varSchema);
    // The table schema whose rename is being carried through the model, while it is.
    static CKTBTableSchema *renamingTable();
    // Reference codes and their table parts. createRefInfo answers a new reference for an
    // identifier's code, or null when its path does not resolve; resolveRefInfo a new reference
    // to the table a path names (null, or with raise the path error, when it does not).
    // resolvePath fills ref; flag lets a field or record-level macro code choose the route
    // through master tables instead of naming the table alone.
    CKTBRefVarInfoEx *createRefInfo(const QString &code);
    CKTBRefInfo *resolveRefInfo(const QString &text, bool flag, bool raise);
    bool resolvePath(const QString &text, CKTBRefInfo *ref, bool flag, QString &errorText, int32_t &errorCode);
    // Resolves the key-value macro friend table names (5053, 5054).
    void buildFriendTables();
    const std::vector<CKTBRefInfo *> *friendTables() const { return m_friendTables; }
    // The schemas of the resolved key-value macro friend tables.
    std::vector<CKTBTableSchema *> friendTableSchemas();
    // The table schema a path step names as seen from this schema (a table of its database).
    CKTBTableSchema *tableOfStep(const QString &step);

    // The rule lists, no reference added.
    CKTBRuleDefs *insertRuleDefsObject() const { return m_insertRuleDefs; }
    CKTBRuleDefs *deleteRuleDefsObject() const { return m_deleteRuleDefs; }
    CKTBRuleDefs *moveRuleDefsObject() const { return m_moveRuleDefs; }
    CKTBModifyRuleDefs *modifyRuleDefsObject() const { return m_modifyRuleDefs; }
    CKTBReadonlyRuleDefs *readonlyRuleDefsObject() const { return m_readonlyRuleDefs; }

    // Derived lists of a compiled schema.
    int32_t recordSize() const { return m_recordSize; }
    const std::vector<CKTBFieldSchema *> &foreignKeyFields() const { return m_foreignKeys; }
    const std::vector<CKTBFieldSchema *> &selfForeignKeyFields() const { return m_selfForeignKeys; }
    const std::vector<CKTBFieldSchema *> &detailForeignKeyFields() const { return m_detailForeignKeys; }
    CKTBFieldSchemaObjectList *parameterisedMacroFields() const { return m_paramMacroFields; }
    const QList<int32_t> &nestedFieldIndexes() const { return m_nestedFieldIndexes; }
    const QList<int32_t> &nestedFieldPositions() const { return m_nestedFieldIndexes; }
    const QList<int32_t> &exprFieldIndexes() const { return m_exprFieldIndexes; }
    const QList<int32_t> &defaultFieldIndexes() const { return m_defaultFieldIndexes; }
    const QList<int32_t> &insertRuleKeyIndexes() const { return m_insertRuleKeyIndexes; }
    QSet<CKTBTableSchema *> &referencedTables() { return m_referencedTables; }
    const std::vector<CKTBTableSchema *> *referencingSchemas() const { return m_referencingSchemas; }
    int32_t parameterisedMacroRefCount() const { return m_paramMacroRefCount; }
    void setParameterisedMacroRefCount(int32_t count) { m_paramMacroRefCount = count; }
    int32_t optimalFieldCount() const { return m_optimalFieldCount; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // For kinds whose primary-key rule differs.
    void setPrimaryKeyCache(CKTBFieldSchema *key) { m_primaryKeyCache = key; }
    // The steps for the definitions kept outside the field schemas (constants, macros, rules,
    // friend tables), which join the schema with their own classes: preparing before the
    // field lists, compiling after the fields, undoing, clearing and copying.
    virtual void prepareDefinitions() {}
    virtual void compileDefinitions() {}
    virtual void uncompileDefinitions() {}
    virtual void clearDefinitions() {}
    virtual void assignDefinitions(CKTBTableSchema *) {}
    virtual void propagateTableRename(const QString &oldName, const QString &newName);
    // Reference checks of a newly compiled parser and the collection of the other table
    // schemas it reaches.
    virtual void checkReferences(CKTBParser *parser, CKTBTableSchema *varSchema, bool recordContext,
                                 bool paramRecordContext, bool allowObjectRefs, bool noKeyMacros);
    virtual void collectReferencedTables(CKTBParser *parser);

private:
    static uint64_t nextPeriodStamp();
    CKTBFieldSchema *firstPrimaryKeyField() const;
    void countMacroRefs(CKTBParser *parser);
    void compileRules();
    void attachReadonlyRules();
    void collectParameterisedMacroFields();
    void renameFriendTables(CKTBFieldSchema *field, CKTBTableSchema *table, const QString &newName);
    void releaseMembers();
    void clearFriendTables();

    CKTBFieldSchema *m_primaryKeyCache = nullptr;
    CKTBTableSchemaOwner *m_owner;
    int32_t m_mode = 0;
    uint64_t m_periodStamp = nextPeriodStamp();
    QString m_nameSpace;
    QString m_name;
    QString m_aliasName;
    QString m_displayName;
    QString m_catalog;
    QString m_remark;
    QString m_extData;
    CKTBTableSchemaExtPropDefs *m_extPropDefs = nullptr;
    bool m_commandEnable = true;
    bool m_applyUpdateEnabled = false;
    bool m_rowRefEnable = false;
    bool m_layoutOnly = false;
    QVariant m_primaryKeyMinVal;
    CKTBFieldSchemas *m_fieldSchemas = nullptr;
    CKTBCustomMacroDefs *m_customMacroDefs = nullptr;
    CKTBKeyValueMacroSchema *m_keyValueMacroSchema = nullptr;
    CKTBTableConstDefs *m_constDefs = nullptr;
    CKTBRuleDefs *m_insertRuleDefs = nullptr;
    CKTBRuleDefs *m_deleteRuleDefs = nullptr;
    CKTBRuleDefs *m_moveRuleDefs = nullptr;
    CKTBModifyRuleDefs *m_modifyRuleDefs = nullptr;
    CKTBReadonlyRuleDefs *m_readonlyRuleDefs = nullptr;
    QString m_keyValueMacroFriendTableNames;
    std::vector<CKTBFieldSchema *> m_foreignKeys;
    std::vector<CKTBFieldSchema *> m_selfForeignKeys;
    std::vector<CKTBFieldSchema *> m_detailForeignKeys;
    CKTBFieldSchemaObjectList *m_paramMacroFields = nullptr;
    QList<int32_t> m_nestedFieldIndexes;
    QList<int32_t> m_exprFieldIndexes;
    QList<int32_t> m_defaultFieldIndexes;
    QList<int32_t> m_insertRuleKeyIndexes;
    QSet<CKTBTableSchema *> m_referencedTables;
    CKTBTableSchemaList *m_masterTableSchemas = nullptr;
    std::vector<CKTBRefInfo *> *m_friendTables = nullptr;
    std::vector<CKTBTableSchema *> *m_referencingSchemas = nullptr;
    int32_t m_recordSize = 0;
    int32_t m_paramMacroRefCount = 0;
    int32_t m_optimalFieldCount = 0;
    int32_t m_userValue = 0;
    CKTBRecordEventContainer *m_recordEvents = nullptr;
    CKTBFieldEventContainer *m_fieldEvents = nullptr;
};

#pragma once
// The field schema base shared by the eight field kinds, the primary-key kind, and the
// extended property definitions and symbol objects every field schema owns.
#include "ktbdefinitionlists.h"
#include "ktbextprops.h"
#include "ktbschemainterfaces.h"
#include <QList>
#include <QString>
#include <QStringList>

class CKTBTableSchema;
class CKTBFieldSchema;
class CKTBFieldEventContainer;
class CKTBParser;
class CKTBOptimalFuncNodes;
struct IKTBField;

class CKTBFieldSchemaExtPropDefs : public CKTBExtPropDefs {
public:
    explicit CKTBFieldSchemaExtPropDefs(CKTBFieldSchema *owner) : m_owner(owner) {}
    // Changes only in the design period of the owning table schema.
    void beforeChange() override;

private:
    CKTBFieldSchema *m_owner; // not counted
};

// Keys under which the schema reference graph keeps the vertices of the row-reference and
// condition macros over one field.
class CKTBRowRefMacroSymbol : public KInterfaceObject {
public:
    explicit CKTBRowRefMacroSymbol(CKTBFieldSchema *fieldSchema) : m_fieldSchema(fieldSchema) {}
    CKTBFieldSchema *fieldSchema() const { return m_fieldSchema; }

private:
    CKTBFieldSchema *m_fieldSchema;
};

class CKTBConditionMacroSymbol : public KInterfaceObject {
public:
    explicit CKTBConditionMacroSymbol(CKTBFieldSchema *fieldSchema) : m_fieldSchema(fieldSchema) {}
    CKTBFieldSchema *fieldSchema() const { return m_fieldSchema; }

private:
    CKTBFieldSchema *m_fieldSchema;
};

class CKTBFieldSchema : public CKTBSchemaDef, public IKTBFieldSchema {
public:
    explicit CKTBFieldSchema(CKTBSchemaDefs *list);
    ~CKTBFieldSchema() override;

    K_FORWARD_IUNKNOWN(CKTBSchemaDef)

    CKTBFieldSchema *asFieldSchema() final { return this; }

    // IKTBFieldSchema
    bool hasLookup() override { return false; }
    bool markFlag() override { return m_markFlag; }
    void assign(IKTBFieldSchema *source) override;
    void rename(const QString &newName) override;
    IKTBTableSchema *tableSchema() override;
    int32_t index() override { return m_index; }
    QString fieldName() override { return m_fieldName; }
    void setFieldName(const QString &value) override;
    QString aliasName() override { return m_aliasName; }
    void setAliasName(const QString &value) override;
    QString displayName() override { return m_displayName; }
    void setDisplayName(const QString &value) override;
    QString hint() override { return m_hint; }
    void setHint(const QString &value) override;
    QString remark() override { return m_remark; }
    void setRemark(const QString &value) override;
    QString extData() override { return m_extData; }
    void setExtData(const QString &value) override;
    IKTBExtPropDefs *extPropDefs() override;
    int32_t fieldKind() override { return 0; }
    int32_t dataType() override { return m_dataType; }
    void setDataType(int32_t value) override;
    int32_t valueCategory() override { return m_valueCategory; }
    bool isUniCode() override { return m_isUniCode; }
    void setIsUniCode(bool value) override;
    int16_t strLength() override { return m_strLength; }
    void setStrLength(int16_t value) override;
    bool trimSpace() override { return m_trimSpace; }
    void setTrimSpace(bool value) override;
    bool caseSensitive() override { return m_caseSensitive; }
    void setCaseSensitive(bool value) override;
    uint8_t precision() override { return m_precision; }
    void setPrecision(uint8_t value) override;
    bool ignoreZero() override { return m_ignoreZero; }
    void setIgnoreZero(bool value) override;
    bool required() override { return false; }
    void setRequired(bool value) override;
    QString requiredErrMsg() override { return QString(); }
    void setRequiredErrMsg(const QString &value) override;
    bool isUnique() override { return false; }
    void setIsUnique(bool value) override;
    QString isUniqueErrMsg() override { return QString(); }
    void setIsUniqueErrMsg(const QString &value) override;
    QString constraint() override { return QString(); }
    void setConstraint(const QString &value) override;
    QString constraintErrMsg() override { return QString(); }
    void setConstraintErrMsg(const QString &value) override;
    bool applyUpdateEnabled() override { return m_applyUpdateEnabled; }
    void setApplyUpdateEnabled(bool value) override;
    bool isIndexField() override { return false; }
    void setIsIndexField(bool value) override;
    QString lookupCondition() override { return QString(); }
    void setLookupCondition(const QString &value) override;
    QString lookupNullStr() override { return QString(); }
    void setLookupNullStr(const QString &value) override;
    QString lookupDescription() override { return QString(); }
    void setLookupDescription(const QString &value) override;
    QString lookupResult() override { return QString(); }
    void setLookupResult(const QString &value) override;
    QString lookupTableName() override { return QString(); }
    void setLookupTableName(const QString &value) override;
    int32_t lookupKind() override { return 0; }
    void setLookupKind(int32_t value) override;
    QString lookupList() override { return QString(); }
    void setLookupList(const QString &value) override;
    QString lookupSQL() override { return QString(); }
    void setLookupSQL(const QString &value) override;
    QString readonlyExpr() override { return QString(); }
    void setReadonlyExpr(const QString &value) override;
    QString defaultExpr() override { return QString(); }
    void setDefaultExpr(const QString &value) override;
    IKTBFieldEventContainer *fieldEvents() override;
    IUnknown *userObject() override;
    void setUserObject(IUnknown *value) override;
    int32_t tag() override { return m_tag; }
    void setTag(int32_t value) override { m_tag = value; }

    // Own virtual operations, driven by the table schema and the collection.
    QString name() override { return m_fieldName; }
    void compile() override;
    virtual void assignFrom(CKTBFieldSchema *other);
    virtual void resolve(bool flag);
    virtual bool isEditable() = 0;
    virtual bool hasNullExpr() { return false; }
    virtual CKTBParser *exprParser() { return nullptr; }
    virtual CKTBOptimalFuncNodes *optimalFuncNodes() { return nullptr; }
    virtual CKTBParser *constraintParser() { return nullptr; }
    virtual CKTBParser *readonlyParser() { return nullptr; }
    virtual CKTBParser *defaultParser() { return nullptr; }
    virtual CKTBTableSchema *lookupTableSchema() { return nullptr; }
    virtual CKTBParser *lookupDescriptionParser() { return nullptr; }
    virtual CKTBParser *lookupResultParser() { return nullptr; }
    virtual CKTBParser *lookupConditionParser() { return nullptr; }
    virtual CKTBParser *lookupNullStrParser() { return nullptr; }
    virtual CKTBTableSchema *nestedTableSchema() { return nullptr; }
    virtual int32_t typeCode();
    virtual void rememberName() { m_oldName = m_fieldName; }
    virtual void forgetName() { m_oldName.clear(); }
    virtual void uncompile();
    virtual void modeChanged(int32_t) {}
    virtual void fieldRenamed(CKTBTableSchema *, const QString &, const QString &) {}
    virtual void tableRenamed(const QString &, const QString &) {}
    virtual void definitionRenamed(CKTBSchemaDef *, const QString &, const QString &) {}

    // Kind properties that the records, fields and field kinds read; each kind answers its
    // own, the base answers that it has none.
    virtual QString nullExpr() { return QString(); }
    virtual const QStringList *lookupListTexts() { return nullptr; }
    virtual const QStringList *lookupListValues() { return nullptr; }
    // Compiled item names (non-virtual: the enumeration's interface has its own enumNames).
    const QStringList *enumNames() { return compiledEnumNames(); }
    virtual const QStringList *compiledEnumNames() { return nullptr; }
    virtual const QList<int32_t> *enumValues() { return nullptr; }      // same order as the names
    virtual int32_t enumValue(const QString &) { return -1; }
    virtual void compileEnumItems() {}
    // The resolved master, borrowed (non-virtual: the foreign key's interface answers a
    // counted one under the same name).
    CKTBTableSchema *masterTableSchema() { return masterTableSchemaObject(); }
    virtual CKTBTableSchema *masterTableSchemaObject() { return nullptr; }
    virtual bool cascadeDelete() { return false; }
    // Per-field decimal places for floating fields: false when the schema supplies none (the
    // records ask decimalPlaces only of a schema whose precisionFlag is set).
    virtual bool precisionFlag() { return false; }
    virtual bool decimalPlaces(IKTBField *, int32_t &) { return false; }

    // Engine access.
    CKTBTableSchema *tableSchemaObject() const;
    CKTBFieldSchemas *fieldSchemaList() const;
    int32_t storageSize();
    int32_t cachedStorageSize() const { return m_storageSize; }
    void setStorageSize(int32_t size) { m_storageSize = size; }
    void setIndex(int32_t index) { m_index = index; }
    const QString &oldName() const { return m_oldName; }
    int32_t recordOffset() const { return m_recordOffset; }
    void setRecordOffset(int32_t offset) { m_recordOffset = offset; }
    int32_t auxiliaryOffset() const { return m_auxiliaryOffset; }
    void setAuxiliaryOffset(int32_t offset) { m_auxiliaryOffset = offset; }
    void setMarkFlag(bool value) { m_markFlag = value; }
    // A key whose values the table numbers itself (the key a query result generates); kept
    // in memory only.
    bool autoIncrement() const { return m_autoIncrement; }
    void setAutoIncrement(bool value) { m_autoIncrement = value; }
    int32_t optimalIndex() const { return m_optimalIndex; }
    void setOptimalIndex(int32_t index) { m_optimalIndex = index; }
    int32_t nestedIndex() const { return m_nestedIndex; }
    void setNestedIndex(int32_t index) { m_nestedIndex = index; }
    QList<int32_t> &modifyRules() { return m_modifyRules; }
    QList<int32_t> &readonlyRules() { return m_readonlyRules; }
    CKTBRowRefMacroSymbol *rowRefMacroSymbol() const { return m_rowRefMacroSymbol; }
    CKTBConditionMacroSymbol *conditionMacroSymbol() const { return m_conditionMacroSymbol; }
    CKTBFieldSchemaExtPropDefs *extPropDefsObject() const { return m_extPropDefs; }
    CKTBFieldEventContainer *fieldEventsObject() const { return m_fieldEvents; }
    // Runs the table schema's design-period check; without a table schema there is none.
    void checkDesignPeriod();
    void changed();

    // The storage size of a type code (0 to 22); 0 for any other code.
    static int32_t storageSizeOfCode(int32_t code);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // Stores a data type without checks, with the value category and storage size it implies.
    void storeDataType(int32_t dataType);
    [[noreturn]] void refuse();

    int32_t m_dataType = 2; // dtLongInt
    int32_t m_valueCategory = 1;
    bool m_applyUpdateEnabled = true;
    QString m_oldName;
    QString m_fieldName;
    QString m_aliasName;
    QString m_displayName;
    QString m_hint;
    QString m_remark;
    QString m_extData;
    CKTBFieldSchemaExtPropDefs *m_extPropDefs = nullptr;
    uint8_t m_precision = 0;
    bool m_ignoreZero = false;
    bool m_isUniCode = false;
    int16_t m_strLength = 0;
    bool m_trimSpace = true;
    bool m_caseSensitive = false;
    int32_t m_index = -1;
    bool m_markFlag = false;
    int32_t m_tag = 0;
    bool m_autoIncrement = false;
    int32_t m_recordOffset = 0;
    int32_t m_auxiliaryOffset = 0;
    CKTBFieldEventContainer *m_fieldEvents = nullptr;
    IUnknown *m_userObject = nullptr;
    QList<int32_t> m_modifyRules;
    QList<int32_t> m_readonlyRules;
    CKTBRowRefMacroSymbol *m_rowRefMacroSymbol = nullptr;
    CKTBConditionMacroSymbol *m_conditionMacroSymbol = nullptr;
    int32_t m_optimalIndex = -1;
    int32_t m_nestedIndex = -1;
    int32_t m_storageSize = 0;
};

class CKTBPrimaryKeyFieldSchema : public CKTBFieldSchema {
public:
    explicit CKTBPrimaryKeyFieldSchema(CKTBSchemaDefs *list) : CKTBFieldSchema(list) {}

    int32_t fieldKind() override { return 0; } // fkPrimaryKey
    bool required() override { return true; }
    bool isUnique() override { return true; }
    bool isIndexField() override { return true; }
    QString isUniqueErrMsg() override { return m_isUniqueErrMsg; }
    void setIsUniqueErrMsg(const QString &value) override;
    void setDataType(int32_t value) override;
    bool isEditable() override { return false; }
    void assignFrom(CKTBFieldSchema *other) override;

private:
    QString m_isUniqueErrMsg;
};

// Stands for a field kind whose own class is not part of the engine yet: it carries the kind,
// the kind's initial data type and storage code, and the common properties of the base.
class CKTBKindFieldSchema : public CKTBFieldSchema {
public:
    CKTBKindFieldSchema(CKTBSchemaDefs *list, int32_t fieldKind);

    int32_t fieldKind() override { return m_fieldKind; }
    void setDataType(int32_t value) override;
    bool isEditable() override;
    int32_t typeCode() override;

private:
    const int32_t m_fieldKind;
};

// A plain list of field schemas; the table schema's instances do not own their items.
class CKTBFieldSchemaObjectList : public KInterfaceObjectList<CKTBFieldSchema *> {
public:
    explicit CKTBFieldSchemaObjectList(bool owns) : KInterfaceObjectList<CKTBFieldSchema *>(owns) {}
    ~CKTBFieldSchemaObjectList() override = default;
};

// Creates the field schema of a kind for a collection; null for a kind outside 0 to 7.
CKTBFieldSchema *createFieldSchemaOfKind(CKTBSchemaDefs *list, int32_t fieldKind);

// The class of a kind that lives in a module of its own (expression, calculation, null-expression
// and nested-table kinds) is created through the creator that module installs; until one is
// installed the kind gets the stand-in CKTBKindFieldSchema.
typedef CKTBFieldSchema *(*KTBFieldSchemaCreator)(CKTBSchemaDefs *list);
void setFieldSchemaCreator(int32_t fieldKind, KTBFieldSchemaCreator creator);
KTBFieldSchemaCreator fieldSchemaCreator(int32_t fieldKind);

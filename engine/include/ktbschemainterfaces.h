/*
 * Declares the contracts that describe tables and their fields. A table schema leads to its field
 * collection, and the collection creates, orders and hands out field schemas; QueryInterface on a
 * field schema then reaches the operations of its kind. Rule collections hang off the table schema
 * and create their own entries. Two list types carry sets of schemas and differ in ownership: one
 * keeps its entries alive, the other does not. Methods are called by their place in the virtual
 * table, so a method inserted or reordered in a base interface moves every later slot, including
 * those of the interfaces derived from it.
 */
#pragma once
// Public interfaces of the schema layer: table schemas, field schemas and their collection, and
// the small lists that hand sets of schemas across the engine's interfaces.
#include "com/kcombase.h"
#include <QString>
#include <QVariant>
#include <cstdint>

// Used here only as pointer types. A caller that uses one of these objects, if only to release it,
// must include the header that defines it.
struct IKTBModel;
struct IKTBTable;
struct IKTBExtPropDefs;
struct IKTBCustomMacroDefs;
struct IKTBKeyValueMacroDef;
struct IKTBConstDefs;
struct IKTBRuleDefs;
struct IKTBReadonlyRuleDefs;
struct IKTBRecordEventContainer;
struct IKTBFieldEventContainer;
// These are defined further down; the names are needed already because IKTBTableSchema returns
// pointers to them before their definitions.
struct IKTBFieldSchema;
struct IKTBFieldSchemas;
struct IKTBTableSchemaList;
struct IKTBForeignKeyFieldSchema;
struct IKTBForeignKeyFieldSchemaList;
struct IKTBStringList;

// {C468677B-F5F1-B156-6A94-ADD01F27B790}
constexpr GUID IID_IKTBTableSchema = {0xC468677B, 0xF5F1, 0xB156, {0x6A, 0x94, 0xAD, 0xD0, 0x1F, 0x27, 0xB7, 0x90}};
// {74580F50-49BB-B928-7EF0-7ABCF783E864}
constexpr GUID IID_IKTBFieldSchema = {0x74580F50, 0x49BB, 0xB928, {0x7E, 0xF0, 0x7A, 0xBC, 0xF7, 0x83, 0xE8, 0x64}};
// {DB8FA413-669B-BF16-7064-E633AA1B574B}
constexpr GUID IID_IKTBFieldSchemas = {0xDB8FA413, 0x669B, 0xBF16, {0x70, 0x64, 0xE6, 0x33, 0xAA, 0x1B, 0x57, 0x4B}};
// {750B9DD1-3801-B857-50D8-85FF2B3B2130}
constexpr GUID IID_IKTBTableSchemaList = {0x750B9DD1, 0x3801, 0xB857, {0x50, 0xD8, 0x85, 0xFF, 0x2B, 0x3B, 0x21, 0x30}};
// {368AE260-17EF-B41E-9352-585348A845C6}
constexpr GUID IID_IKTBForeignKeyFieldSchemaList = {0x368AE260, 0x17EF, 0xB41E, {0x93, 0x52, 0x58, 0x53, 0x48, 0xA8, 0x45, 0xC6}};
// {0919A807-756B-BC2A-444C-7DB1D1F1B24D}
constexpr GUID IID_IKTBForeignKeyFieldSchema = {0x0919A807, 0x756B, 0xBC2A, {0x44, 0x4C, 0x7D, 0xB1, 0xD1, 0xF1, 0xB2, 0x4D}};

// {374174AA-A5B5-B1F6-71C9-A84C36CC33D1}
constexpr GUID IID_IKTBNormalDataFieldSchema = {0x374174AA, 0xA5B5, 0xB1F6, {0x71, 0xC9, 0xA8, 0x4C, 0x36, 0xCC, 0x33, 0xD1}};
// {A3079C9E-FF0D-B553-7307-93278C3DAADF}
constexpr GUID IID_IKTBEnumFieldSchema = {0xA3079C9E, 0xFF0D, 0xB553, {0x73, 0x07, 0x93, 0x27, 0x8C, 0x3D, 0xAA, 0xDF}};
// {78237392-BE93-B3AD-7C1A-6070B7C8D198}
constexpr GUID IID_IKTBNullExprDataFieldSchema = {0x78237392, 0xBE93, 0xB3AD, {0x7C, 0x1A, 0x60, 0x70, 0xB7, 0xC8, 0xD1, 0x98}};
// {C6A356B5-407A-B18C-7464-E4F76B73DD61}
constexpr GUID IID_IKTBCalcFieldSchema = {0xC6A356B5, 0x407A, 0xB18C, {0x74, 0x64, 0xE4, 0xF7, 0x6B, 0x73, 0xDD, 0x61}};
// {9E02FA25-B0FE-B83C-7D1D-CB54402B8D28}
constexpr GUID IID_IKTBNestedTableFieldSchema = {0x9E02FA25, 0xB0FE, 0xB83C, {0x7D, 0x1D, 0xCB, 0x54, 0x40, 0x2B, 0x8D, 0x28}};

// Interface results carry one reference for the caller unless said otherwise.
struct IKTBTableSchema : IUnknown {
    // With the three IUnknown methods in front, this is slot 3, and the table schema has 65 slots
    // in all, 0 to 64.
    virtual void assign(IKTBTableSchema *source) = 0;
    virtual void clear() = 0;
    virtual bool isInMasterChain(const QString &tableName) = 0;
    virtual bool isDetailOf(const QString &tableName) = 0;
    virtual bool isMasterOf(const QString &tableName) = 0;
    virtual IKTBFieldSchema *foreignKeyTo(const QString &tableName) = 0;
    virtual void rename(const QString &newName) = 0;
    virtual IKTBFieldSchema *findFieldSchema(const QString &path) = 0;
    virtual IKTBModel *model() = 0;
    // Spelled with a capital S because namespace is a C++ keyword.
    virtual QString nameSpace() = 0;
    virtual void setNameSpace(const QString &value) = 0;
    virtual QString name() = 0;
    virtual void setName(const QString &value) = 0;
    virtual QString fullName() = 0;
    virtual void setFullName(const QString &value) = 0;
    virtual QString aliasName() = 0;
    virtual void setAliasName(const QString &value) = 0;
    virtual QString fullAliasName() = 0;
    virtual void setFullAliasName(const QString &value) = 0;
    virtual QString displayName() = 0;
    virtual void setDisplayName(const QString &value) = 0;
    virtual QString catalog() = 0;
    virtual void setCatalog(const QString &value) = 0;
    virtual QString remark() = 0;
    virtual void setRemark(const QString &value) = 0;
    virtual QString extData() = 0;
    virtual void setExtData(const QString &value) = 0;
    virtual IKTBExtPropDefs *extPropDefs() = 0;
    virtual bool commandEnable() = 0;
    virtual void setCommandEnable(bool value) = 0;
    virtual bool applyUpdateEnabled() = 0;
    virtual void setApplyUpdateEnabled(bool value) = 0;
    virtual QString keyValueMacroFriendTableNames() = 0;
    virtual void setKeyValueMacroFriendTableNames(const QString &value) = 0;
    // The key's name and index can only be read here; of the key's settings, this interface lets a
    // caller write just the minimum value.
    virtual QString primaryKeyFieldName() = 0;
    virtual int32_t primaryKeyFieldIndex() = 0;
    // Limited to 32 bits, so a minimum such as 5000000000 does not fit; primaryKeyMinVal() carries
    // it in a QVariant.
    virtual int32_t primaryKeyMinValue() = 0;
    virtual void setPrimaryKeyMinValue(int32_t value) = 0;
    virtual IKTBFieldSchemas *fieldSchemas() = 0;
    virtual IKTBCustomMacroDefs *customMacroDefs() = 0;
    virtual IKTBKeyValueMacroDef *keyValueMacroDef() = 0;
    virtual IKTBConstDefs *constDefs() = 0;
    // Four separate collections of one type follow, for insert, delete, move and modify. The
    // compiler cannot tell them apart, so a mix-up between them builds without complaint.
    virtual IKTBRuleDefs *insertRuleDefs() = 0;
    virtual IKTBRuleDefs *deleteRuleDefs() = 0;
    virtual IKTBRuleDefs *moveRuleDefs() = 0;
    virtual IKTBRuleDefs *modifyRuleDefs() = 0;
    // A different collection type from the four above: its entries carry two conditions, not one.
    virtual IKTBReadonlyRuleDefs *readonlyRuleDefs() = 0;
    virtual bool rowRefEnable() = 0;
    virtual void setRowRefEnable(bool value) = 0;
    // No setter, so the kind cannot be changed through this interface. Kind 1 is the property
    // table, whose table also answers IID_IKTBPropTable.
    virtual int32_t tableKind() = 0;
    virtual int32_t userValue() = 0;
    virtual void setUserValue(int32_t value) = 0;
    virtual IKTBTable *table() = 0;
    // The returned list is released by the caller but does not keep its schemas alive. Whoever
    // stores an entry beyond the life of the schemas' owner needs a reference of their own.
    virtual IKTBTableSchemaList *masterTableSchemas() = 0;
    virtual IKTBFieldSchema *ownerFieldSchema() = 0;
    // Unlike the master list, this one holds a reference on each entry, so the keys stay valid for
    // as long as the caller keeps the list.
    virtual IKTBForeignKeyFieldSchemaList *detailForeignKeys() = 0;
    virtual IKTBRecordEventContainer *recordEvents() = 0;
    virtual IKTBFieldEventContainer *fieldEvents() = 0;
    // The type is a plain int32_t code, as in expressionDataType() and
    // IKTBFieldSchema::dataType(), so the compiler does not catch another number passed in its
    // place.
    virtual bool checkExpressionType(const QString &text, int32_t dataType) = 0;
    virtual int32_t expressionDataType(const QString &text) = 0;
    // This pair sits in the last two slots, 63 and 64. It is distinct from primaryKeyMinValue()
    // despite the similar name, and a caller picks it when the key is not a 32-bit integer.
    virtual QVariant primaryKeyMinVal() = 0;
    virtual void setPrimaryKeyMinVal(const QVariant &value) = 0;

protected:
    ~IKTBTableSchema() = default;
};

// The base of the field kinds below. Its 76 methods and the three of IUnknown make the 79
// operations the later comments count, so a kind's own methods start at slot 79.
struct IKTBFieldSchema : IUnknown {
    virtual bool hasLookup() = 0;
    virtual bool markFlag() = 0;
    virtual void assign(IKTBFieldSchema *source) = 0;
    virtual void rename(const QString &newName) = 0;
    virtual IKTBTableSchema *tableSchema() = 0;
    // Read-only: a field's position is changed through the collection, with
    // IKTBFieldSchemas::move().
    virtual int32_t index() = 0;
    virtual QString fieldName() = 0;
    virtual void setFieldName(const QString &value) = 0;
    virtual QString aliasName() = 0;
    virtual void setAliasName(const QString &value) = 0;
    virtual QString displayName() = 0;
    virtual void setDisplayName(const QString &value) = 0;
    virtual QString hint() = 0;
    virtual void setHint(const QString &value) = 0;
    virtual QString remark() = 0;
    virtual void setRemark(const QString &value) = 0;
    virtual QString extData() = 0;
    virtual void setExtData(const QString &value) = 0;
    virtual IKTBExtPropDefs *extPropDefs() = 0;
    // No setter here either; the kind is chosen in IKTBFieldSchemas::add() or insert() and altered
    // with changeKind().
    virtual int32_t fieldKind() = 0;
    virtual int32_t dataType() = 0;
    virtual void setDataType(int32_t value) = 0;
    virtual int32_t valueCategory() = 0;
    virtual bool isUniCode() = 0;
    virtual void setIsUniCode(bool value) = 0;
    // A signed 16-bit length, at most 32767. A larger int passed to the setter is narrowed on the
    // way in: 40000 arrives as -25536.
    virtual int16_t strLength() = 0;
    virtual void setStrLength(int16_t value) = 0;
    virtual bool trimSpace() = 0;
    virtual void setTrimSpace(bool value) = 0;
    virtual bool caseSensitive() = 0;
    virtual void setCaseSensitive(bool value) = 0;
    // An unsigned byte, 0 to 255. Out-of-range arguments wrap before the call: 300 arrives as 44
    // and -1 as 255.
    virtual uint8_t precision() = 0;
    virtual void setPrecision(uint8_t value) = 0;
    virtual bool ignoreZero() = 0;
    virtual void setIgnoreZero(bool value) = 0;
    virtual bool required() = 0;
    virtual void setRequired(bool value) = 0;
    virtual QString requiredErrMsg() = 0;
    virtual void setRequiredErrMsg(const QString &value) = 0;
    virtual bool isUnique() = 0;
    virtual void setIsUnique(bool value) = 0;
    virtual QString isUniqueErrMsg() = 0;
    virtual void setIsUniqueErrMsg(const QString &value) = 0;
    virtual QString constraint() = 0;
    virtual void setConstraint(const QString &value) = 0;
    virtual QString constraintErrMsg() = 0;
    virtual void setConstraintErrMsg(const QString &value) = 0;
    virtual bool applyUpdateEnabled() = 0;
    virtual void setApplyUpdateEnabled(bool value) = 0;
    virtual bool isIndexField() = 0;
    virtual void setIsIndexField(bool value) = 0;
    virtual QString lookupCondition() = 0;
    virtual void setLookupCondition(const QString &value) = 0;
    virtual QString lookupNullStr() = 0;
    virtual void setLookupNullStr(const QString &value) = 0;
    virtual QString lookupDescription() = 0;
    virtual void setLookupDescription(const QString &value) = 0;
    virtual QString lookupResult() = 0;
    virtual void setLookupResult(const QString &value) = 0;
    virtual QString lookupTableName() = 0;
    virtual void setLookupTableName(const QString &value) = 0;
    virtual int32_t lookupKind() = 0;
    virtual void setLookupKind(int32_t value) = 0;
    virtual QString lookupList() = 0;
    virtual void setLookupList(const QString &value) = 0;
    virtual QString lookupSQL() = 0;
    virtual void setLookupSQL(const QString &value) = 0;
    virtual QString readonlyExpr() = 0;
    virtual void setReadonlyExpr(const QString &value) = 0;
    virtual QString defaultExpr() = 0;
    virtual void setDefaultExpr(const QString &value) = 0;
    virtual IKTBFieldEventContainer *fieldEvents() = 0;
    // Typed only as IUnknown, so the caller has to ask it with QueryInterface for the interface it
    // expects before using it.
    virtual IUnknown *userObject() = 0;
    virtual void setUserObject(IUnknown *value) = 0;
    virtual int32_t tag() = 0;
    virtual void setTag(int32_t value) = 0;

protected:
    // Repeated in each derived interface: a derived struct without its own protected destructor
    // would get a public one, and delete through its pointer would compile.
    ~IKTBFieldSchema() = default;
};

// The 79 field-schema operations, then the foreign key's own.
struct IKTBForeignKeyFieldSchema : IKTBFieldSchema {
    // Slot 79, the first after the base. The seven methods here end at slot 85.
    virtual QString masterTableName() = 0;
    virtual void setMasterTableName(const QString &value) = 0;
    virtual bool aggregate() = 0;
    virtual void setAggregate(bool value) = 0;
    virtual int32_t relationship() = 0;
    virtual void setRelationship(int32_t value) = 0;
    // The master table is set by name; the schema object can only be read, and carries a reference
    // to release.
    virtual IKTBTableSchema *masterTableSchema() = 0;

protected:
    ~IKTBForeignKeyFieldSchema() = default;
};

// The 79 field-schema operations; nothing of its own.
struct IKTBNormalDataFieldSchema : IKTBFieldSchema {
protected:
    // With no methods added, the virtual table has the same shape as the base. What sets this kind
    // apart is its identifier, IID_IKTBNormalDataFieldSchema.
    ~IKTBNormalDataFieldSchema() = default;
};

// The 79 field-schema operations, then the enumeration's own.
struct IKTBEnumFieldSchema : IKTBFieldSchema {
    // The names are written as one string through setEnumNames(); enumNameList() offers them as a
    // list object and has no setter beside it.
    virtual QString enumNames() = 0;
    virtual void setEnumNames(const QString &value) = 0;
    virtual IKTBStringList *enumNameList() = 0;
    virtual int32_t enumValue(const QString &name) = 0;

protected:
    ~IKTBEnumFieldSchema() = default;
};

// The sub-interfaces of three field kinds, answered by QueryInterface with their identifiers
// above.
// The 79 field-schema operations, then the calculation's own.
struct IKTBCalcFieldSchema : IKTBFieldSchema {
    // These four methods have the same signatures and slots, 79 to 82, as those of
    // IKTBNullExprDataFieldSchema. A cast to the wrong one would call the other kind's method
    // without any type error, so the interface has to come from QueryInterface with the right
    // identifier.
    virtual QString calcExpr() = 0;
    virtual void setCalcExpr(const QString &value) = 0;
    virtual bool calcResultApplyUpdateEnabled() = 0;
    virtual void setCalcResultApplyUpdateEnabled(bool value) = 0;

protected:
    ~IKTBCalcFieldSchema() = default;
};

// The 79 field-schema operations, then the null expression's own.
struct IKTBNullExprDataFieldSchema : IKTBFieldSchema {
    // Slot 79, where the calculated field has calcExpr(); only the identifier distinguishes the
    // two.
    virtual QString nullExpr() = 0;
    virtual void setNullExpr(const QString &value) = 0;
    virtual bool calcResultApplyUpdateEnabled() = 0;
    virtual void setCalcResultApplyUpdateEnabled(bool value) = 0;

protected:
    ~IKTBNullExprDataFieldSchema() = default;
};

// The 79 field-schema operations, then the nested schema (one reference for the caller).
struct IKTBNestedTableFieldSchema : IKTBFieldSchema {
    // The nested schema is a full IKTBTableSchema with its own fieldSchemas(), so code that visits
    // every field has to recurse here.
    virtual IKTBTableSchema *nestedTableSchema() = 0;

protected:
    ~IKTBNestedTableFieldSchema() = default;
};

// The ordered fields of a table schema, reached by position or by name. A position held across
// insert(), move() or removeAt() may then point at another field.
struct IKTBFieldSchemas : IUnknown {
    // Takes a kind and not an object: the collection makes the field schema and returns it, and
    // the caller fills in the name and the rest, then releases its reference.
    virtual IKTBFieldSchema *add(int32_t fieldKind) = 0;
    virtual IKTBFieldSchema *insert(int32_t index, int32_t fieldKind) = 0;
    virtual void removeAt(int32_t index) = 0;
    virtual void remove(const QString &name) = 0;
    virtual void clear() = 0;
    virtual void move(int32_t from, int32_t to) = 0;
    virtual int32_t indexOf(const QString &name) = 0;
    virtual IKTBFieldSchema *find(const QString &name) = 0;
    // Returns nothing, so a caller that wants the operations of the new kind fetches the field
    // again with items() and queries it for the matching interface.
    virtual void changeKind(int32_t index, int32_t fieldKind) = 0;
    virtual int32_t count() = 0;
    virtual IKTBFieldSchema *items(int32_t index) = 0;
    virtual int32_t userValue() = 0;
    virtual void setUserValue(int32_t value) = 0;

protected:
    ~IKTBFieldSchemas() = default;
};

// Holds no references: whoever fills it keeps the schemas alive.
struct IKTBTableSchemaList : IUnknown {
    // Takes no reference, so the pointer dangles if the schema is destroyed while still listed.
    // The filler keeps its own reference until the entry is removed or the list is gone.
    virtual int32_t add(IKTBTableSchema *schema) = 0;
    virtual void clear() = 0;
    virtual void removeAt(int32_t index) = 0;
    virtual void exchange(int32_t index1, int32_t index2) = 0;
    virtual int32_t indexOf(IKTBTableSchema *schema) = 0;
    virtual void insert(int32_t index, IKTBTableSchema *schema) = 0;
    virtual void move(int32_t from, int32_t to) = 0;
    // Returns nothing, while the foreign-key list below returns an int32_t from its remove().
    virtual void remove(IKTBTableSchema *schema) = 0;
    virtual int32_t count() = 0;
    virtual IKTBTableSchema *items(int32_t index) = 0;
    // Replaces an entry in place; the foreign-key list has no such method and needs a removal and
    // an insertion.
    virtual void setItems(int32_t index, IKTBTableSchema *schema) = 0;

protected:
    ~IKTBTableSchemaList() = default;
};

// Holds one reference on every entry.
struct IKTBForeignKeyFieldSchemaList : IUnknown {
    // The list takes its own reference, so the caller still has to release the one it holds.
    virtual int32_t add(IKTBForeignKeyFieldSchema *schema) = 0;
    virtual void clear() = 0;
    virtual void removeAt(int32_t index) = 0;
    virtual void exchange(int32_t index1, int32_t index2) = 0;
    virtual int32_t indexOf(IKTBForeignKeyFieldSchema *schema) = 0;
    virtual void insert(int32_t index, IKTBForeignKeyFieldSchema *schema) = 0;
    virtual void move(int32_t from, int32_t to) = 0;
    virtual int32_t remove(IKTBForeignKeyFieldSchema *schema) = 0;
    virtual int32_t count() = 0;
    virtual IKTBForeignKeyFieldSchema *items(int32_t index) = 0;

protected:
    ~IKTBForeignKeyFieldSchemaList() = default;
};

struct IKTBRuleDef;
struct IKTBReadonlyRuleDef;

// {6B1E2F40-93C7-4D5A-A1E8-2C7F0B9D4E61}
constexpr GUID IID_IKTBRuleDef = {0x6B1E2F40, 0x93C7, 0x4D5A, {0xA1, 0xE8, 0x2C, 0x7F, 0x0B, 0x9D, 0x4E, 0x61}};
// {1D8C5A72-3E4B-4F90-B6A1-7E2D9C0F5B38}
constexpr GUID IID_IKTBRuleDefs = {0x1D8C5A72, 0x3E4B, 0x4F90, {0xB6, 0xA1, 0x7E, 0x2D, 0x9C, 0x0F, 0x5B, 0x38}};
// {A4F3B9E1-6C2D-4E87-9A50-D13B8E7C2F96}
constexpr GUID IID_IKTBReadonlyRuleDef = {0xA4F3B9E1, 0x6C2D, 0x4E87, {0x9A, 0x50, 0xD1, 0x3B, 0x8E, 0x7C, 0x2F, 0x96}};
// {5E7A0C38-B1D4-4F26-8E93-6A2F4D1B9C07}
constexpr GUID IID_IKTBReadonlyRuleDefs = {0x5E7A0C38, 0xB1D4, 0x4F26, {0x8E, 0x93, 0x6A, 0x2F, 0x4D, 0x1B, 0x9C, 0x07}};

// A named Boolean condition over a record and the message reported when it does not hold.
struct IKTBRuleDef : IUnknown {
    // The condition is kept as text together with the message for its failure. Here
    // constraintErrMsg() is slot 7; in IKTBReadonlyRuleDef it is slot 9.
    virtual QString name() = 0;
    virtual void setName(const QString &value) = 0;
    virtual QString constraint() = 0;
    virtual void setConstraint(const QString &value) = 0;
    virtual QString constraintErrMsg() = 0;
    virtual void setConstraintErrMsg(const QString &value) = 0;
    virtual QString remark() = 0;
    virtual void setRemark(const QString &value) = 0;
    virtual int32_t tag() = 0;
    virtual void setTag(int32_t value) = 0;

protected:
    ~IKTBRuleDef() = default;
};

// Objects handed out carry one reference for the caller.
struct IKTBRuleDefs : IUnknown {
    // Takes no rule: the collection creates one and returns it for the caller to name and fill.
    // This is the only method here that adds an entry.
    virtual IKTBRuleDef *insert(int32_t index) = 0;
    // Capitalised because delete is a C++ keyword.
    virtual void Delete(int32_t index) = 0;
    virtual void move(int32_t from, int32_t to) = 0;
    virtual void clear() = 0;
    virtual int32_t count() = 0;
    virtual IKTBRuleDef *items(int32_t index) = 0;
    virtual int32_t tag() = 0;
    virtual void setTag(int32_t value) = 0;

protected:
    ~IKTBRuleDefs() = default;
};

// A read-only rule has a condition for the record and another for the field, each as text, with
// one message for both. It shares no base with IKTBRuleDef beyond IUnknown, so the two are not
// interchangeable.
struct IKTBReadonlyRuleDef : IUnknown {
    virtual QString name() = 0;
    virtual void setName(const QString &value) = 0;
    virtual QString recordConstraint() = 0;
    virtual void setRecordConstraint(const QString &value) = 0;
    virtual QString fieldConstraint() = 0;
    virtual void setFieldConstraint(const QString &value) = 0;
    virtual QString constraintErrMsg() = 0;
    virtual void setConstraintErrMsg(const QString &value) = 0;
    virtual QString remark() = 0;
    virtual void setRemark(const QString &value) = 0;
    virtual int32_t tag() = 0;
    virtual void setTag(int32_t value) = 0;

protected:
    ~IKTBReadonlyRuleDef() = default;
};

// Has the same methods as IKTBRuleDefs but hands out the other entry type. Treating one collection
// as the other would misread its entries from slot 5 on, where the two rule layouts part.
struct IKTBReadonlyRuleDefs : IUnknown {
    virtual IKTBReadonlyRuleDef *insert(int32_t index) = 0;
    virtual void Delete(int32_t index) = 0;
    virtual void move(int32_t from, int32_t to) = 0;
    virtual void clear() = 0;
    virtual int32_t count() = 0;
    // The entry carries its own reference, so reading all of a collection of 4 takes 4 releases
    // besides that of the collection.
    virtual IKTBReadonlyRuleDef *items(int32_t index) = 0;
    virtual int32_t tag() = 0;
    virtual void setTag(int32_t value) = 0;

protected:
    ~IKTBReadonlyRuleDefs() = default;
};

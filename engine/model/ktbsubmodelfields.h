#pragma once
// Field descriptions of a sub-model table: a new field, an override of some properties of a
// source field (those named in its used property names), or "*" for all source fields.
#include "ktbmodelenums.h"
#include "ktbsubmodelinfo.h"
#include <QIODevice>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>

class CKTBExtPropDefs;
class KTBSubModelTableInfo;
class KTBSubModelFieldInfos;

// Names compare exactly; every operation trims the name it is given.
class KTBSubModelFieldPropNames {
public:
    KTBSubModelFieldPropNames() = default;
    virtual ~KTBSubModelFieldPropNames() = default;

    void add(const QString &name);
    bool contains(const QString &name) const;
    void remove(const QString &name);
    void clear() { m_names.clear(); }
    QStringList names() const;
    // Joined with ";" in the set's order.
    QString toText() const;
    void setFromText(const QString &text);
    void assign(const KTBSubModelFieldPropNames &other);
    bool operator==(const KTBSubModelFieldPropNames &other) const { return m_names == other.m_names; }

    void saveToStream(QIODevice *device) const;
    void loadFromStream(QIODevice *device);

private:
    QSet<QString> m_names;
};

class KTBSubModelFieldInfo {
public:
    explicit KTBSubModelFieldInfo(KTBSubModelFieldInfos *owner);
    KTBSubModelFieldInfo(const KTBSubModelFieldInfo &) = delete;
    KTBSubModelFieldInfo &operator=(const KTBSubModelFieldInfo &) = delete;
    virtual ~KTBSubModelFieldInfo();

    KTBSubModelFieldInfos *owner() const { return m_owner; }

    bool isNewField() const { return m_isNewField; }
    void setIsNewField(bool value) { m_isNewField = value; }
    KTBSubModelFieldPropNames *usedPropNames() { return &m_usedPropNames; }
    const KTBSubModelFieldPropNames *usedPropNames() const { return &m_usedPropNames; }
    // Whether the property takes part in the stream form: always for a new field.
    bool isConsidered(const char *propName) const;

    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &text); // every blank removed
    QString aliasName() const { return m_aliasName; }
    void setAliasName(const QString &text);
    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &text);
    QString expression() const { return m_expression; }
    void setExpression(const QString &text);
    CKTBExtPropDefs *extPropDefs() const { return m_extPropDefs; }
    KTBDataType dataType() const { return m_dataType; }
    void setDataType(KTBDataType value) { m_dataType = value; }
    uint8_t precision() const { return m_precision; }
    void setPrecision(uint8_t value) { m_precision = value; }
    bool isIndexField() const { return m_isIndexField; }
    void setIsIndexField(bool value) { m_isIndexField = value; }
    KTBFieldKind fieldKind() const { return m_fieldKind; }
    void setFieldKind(KTBFieldKind value) { m_fieldKind = value; }
    uint16_t strLength() const { return m_strLength; }
    void setStrLength(uint16_t value); // 255 on a "dtString" field stores 0
    bool trimSpace() const { return m_trimSpace; }
    void setTrimSpace(bool value) { m_trimSpace = value; }
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool value) { m_caseSensitive = value; }
    bool ignoreZero() const { return m_ignoreZero; }
    void setIgnoreZero(bool value) { m_ignoreZero = value; }
    bool isUnique() const { return m_isUnique; }
    void setIsUnique(bool value) { m_isUnique = value; }
    QString isUniqueErrMsg() const { return m_isUniqueErrMsg; }
    void setIsUniqueErrMsg(const QString &text);
    bool required() const { return m_required; }
    void setRequired(bool value) { m_required = value; }
    QString requiredErrMsg() const { return m_requiredErrMsg; }
    void setRequiredErrMsg(const QString &text);
    QString constraint() const { return m_constraint; }
    void setConstraint(const QString &text);
    QString constraintErrMsg() const { return m_constraintErrMsg; }
    void setConstraintErrMsg(const QString &text);
    KTBLookupKind lookupKind() const { return m_lookupKind; }
    void setLookupKind(KTBLookupKind value) { m_lookupKind = value; }
    QString lookupList() const { return m_lookupList; }
    void setLookupList(const QString &text);
    QString lookupSQL() const { return m_lookupSQL; }
    void setLookupSQL(const QString &text);
    QString lookupTableName() const { return m_lookupTableName; }
    void setLookupTableName(const QString &text);
    QString lookupDescription() const { return m_lookupDescription; }
    void setLookupDescription(const QString &text);
    QString lookupResult() const { return m_lookupResult; }
    void setLookupResult(const QString &text);
    QString lookupCondition() const { return m_lookupCondition; }
    void setLookupCondition(const QString &text);
    QString lookupNullStr() const { return m_lookupNullStr; }
    void setLookupNullStr(const QString &text);
    QString defaultExpr() const { return m_defaultExpr; }
    void setDefaultExpr(const QString &text);
    QString readonlyExpr() const { return m_readonlyExpr; }
    void setReadonlyExpr(const QString &text);
    bool aggregate() const { return m_aggregate; }
    void setAggregate(bool value) { m_aggregate = value; }
    KTBMasterDetailRelation relationship() const { return m_relationship; }
    void setRelationship(KTBMasterDetailRelation value) { m_relationship = value; }
    QString masterTableName() const { return m_masterTableName; }
    void setMasterTableName(const QString &text);
    QString enumNames() const { return m_enumNames; }
    void setEnumNames(const QString &text);

    // Every setting but FieldName equal.
    bool sameSettings(const KTBSubModelFieldInfo *other) const;
    // Everything but the extended property definitions, taken as it is.
    void assign(const KTBSubModelFieldInfo *other);

    void saveToStream(QIODevice *device) const;
    void loadFromStream(QIODevice *device);

private:
    friend class KTBSubModelFieldInfos;
    // Reads the stream form straight into this description.
    void readFrom(QIODevice *device);

    KTBSubModelFieldInfos *m_owner;
    bool m_isNewField = false;
    KTBSubModelFieldPropNames m_usedPropNames;
    QString m_fieldName;
    QString m_aliasName;
    QString m_displayName;
    QString m_expression;
    CKTBExtPropDefs *m_extPropDefs = nullptr;
    KTBDataType m_dataType = dtString;
    uint8_t m_precision = 0;
    bool m_isIndexField = false;
    KTBFieldKind m_fieldKind = fkCalc;
    uint16_t m_strLength = 0;
    bool m_trimSpace = false;
    bool m_caseSensitive = false;
    bool m_ignoreZero = false;
    bool m_isUnique = false;
    QString m_isUniqueErrMsg;
    bool m_required = false;
    QString m_requiredErrMsg;
    QString m_constraint;
    QString m_constraintErrMsg;
    KTBLookupKind m_lookupKind = lkNone;
    QString m_lookupList;
    QString m_lookupSQL;
    QString m_lookupTableName;
    QString m_lookupDescription;
    QString m_lookupResult;
    QString m_lookupCondition;
    QString m_lookupNullStr;
    QString m_defaultExpr;
    QString m_readonlyExpr;
    bool m_aggregate = false;
    KTBMasterDetailRelation m_relationship = mdrOneToMany;
    QString m_masterTableName;
    QString m_enumNames;
};

class KTBSubModelFieldInfos {
public:
    explicit KTBSubModelFieldInfos(KTBSubModelTableInfo *owner) : m_owner(owner) {}
    KTBSubModelFieldInfos(const KTBSubModelFieldInfos &) = delete;
    KTBSubModelFieldInfos &operator=(const KTBSubModelFieldInfos &) = delete;
    virtual ~KTBSubModelFieldInfos();

    KTBSubModelTableInfo *owner() const { return m_owner; }

    int32_t count() const { return m_items.count(); }
    KTBSubModelFieldInfo *item(int32_t index) const { return m_items.item(index); }
    int32_t indexOf(const KTBSubModelFieldInfo *info) const { return m_items.indexOf(info); }
    void removeAt(int32_t index) { m_items.removeAt(index); }
    void remove(KTBSubModelFieldInfo *info) { m_items.remove(info); }
    void move(int32_t from, int32_t to) { m_items.move(from, to); }
    void clear() { m_items.clear(); }

    KTBSubModelFieldInfo *add(const QString &name) { return insert(-1, name); }
    KTBSubModelFieldInfo *insert(int32_t index, const QString &name);
    // Names compare ignoring case.
    int32_t indexOfField(const QString &name) const;
    KTBSubModelFieldInfo *findField(const QString &name) const;

    void saveToStream(QIODevice *device) const;
    void loadFromStream(QIODevice *device);

private:
    KTBSubModelTableInfo *m_owner;
    KTBSubModelList<KTBSubModelFieldInfo> m_items;
};

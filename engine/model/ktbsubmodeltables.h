#pragma once
// Table descriptions of a sub-model configuration: which source table a sub-model takes over,
// under which name it offers the result, how its records are selected, its field descriptions
// and its five rule lists.
#include "ktbsubmodelinfo.h"
#include "ktbsubmodelrules.h"
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>

class CKTBSubModelInfo;
class CKTBExtPropDefs;
class KTBSubModelFieldInfos;
class KTBSubModelTableInfos;

class KTBSubModelTableInfo {
public:
    explicit KTBSubModelTableInfo(KTBSubModelTableInfos *owner);
    KTBSubModelTableInfo(const KTBSubModelTableInfo &) = delete;
    KTBSubModelTableInfo &operator=(const KTBSubModelTableInfo &) = delete;
    virtual ~KTBSubModelTableInfo();

    KTBSubModelTableInfos *owner() const { return m_owner; }
    // Joins and splits the list properties.
    QString listSeparator() const { return m_listSeparator; }

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &text);
    QString tableName() const { return m_tableName; }
    void setTableName(const QString &text);

    // The result names as stored; empty means "same as the source".
    QString storedResultDatabaseName() const { return m_resultDatabaseName; }
    void setResultDatabaseName(const QString &text);
    QString storedResultTableName() const { return m_resultTableName; }
    void setStoredResultTableName(const QString &text);

    // "database.table" forms.
    QString sourceTableName() const;
    void setSourceTableName(const QString &qualifiedName);
    // Splits into the stored result database and table names.
    void setResultTableName(const QString &qualifiedName);
    // With the source names standing in for empty result names.
    QString resultDatabaseName() const;
    QString resultTableName() const;
    QString resultFullName() const;

    bool isSourceDatabase(const QString &name) const;
    bool isResultDatabase(const QString &name) const;

    QString fromSelect() const { return m_fromSelect; }
    void setFromSelect(const QString &text);
    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &text);
    QString aliasName() const { return m_aliasName; }
    void setAliasName(const QString &text);
    QString catalog() const { return m_catalog; }
    void setCatalog(const QString &text);
    QVariant primaryKeyMinVal() const { return m_primaryKeyMinVal; }
    void setPrimaryKeyMinVal(const QVariant &value) { m_primaryKeyMinVal = value; }
    QString extData() const { return m_extData; }
    void setExtData(const QString &text);
    CKTBExtPropDefs *extPropDefs() const { return m_extPropDefs; }

    bool commandEnable() const { return m_commandEnable; }
    void setCommandEnable(bool value) { m_commandEnable = value; }
    bool applyUpdateEnable() const { return m_applyUpdateEnable; }
    void setApplyUpdateEnable(bool value) { m_applyUpdateEnable = value; }
    bool isPropTable() const { return m_isPropTable; }
    void setIsPropTable(bool value) { m_isPropTable = value; }
    bool discardMacroDefs() const { return m_discardMacroDefs; }
    void setDiscardMacroDefs(bool value) { m_discardMacroDefs = value; }
    bool isIntersectionSet() const { return m_isIntersectionSet; }
    void setIsIntersectionSet(bool value) { m_isIntersectionSet = value; }

    QString filter() const { return m_filter; }
    void setFilter(const QString &text);
    QStringList filterByMasterFieldNames() const { return m_filterByMasterFieldNames; }
    void setFilterByMasterFieldNames(const QStringList &names) { m_filterByMasterFieldNames = names; }
    QStringList filterMasterFieldNames() const { return m_filterMasterFieldNames; }
    void setFilterMasterFieldNames(const QStringList &names) { m_filterMasterFieldNames = names; }
    QStringList sortFieldNames() const { return m_sortFieldNames; }
    void setSortFieldNames(const QStringList &names) { m_sortFieldNames = names; }

    KTBSubModelFieldInfos *fieldInfos() const { return m_fieldInfos.get(); }
    KTBSubModelRuleDefs *insertRuleDefs() { return &m_insertRuleDefs; }
    KTBSubModelRuleDefs *deleteRuleDefs() { return &m_deleteRuleDefs; }
    KTBSubModelRuleDefs *moveRuleDefs() { return &m_moveRuleDefs; }
    KTBSubModelRuleDefs *modifyRuleDefs() { return &m_modifyRuleDefs; }
    KTBSubModelReadonlyRuleDefs *readonlyRuleDefs() { return &m_readonlyRuleDefs; }

    // Position in the owning collection, -1 when not there.
    int index() const;
    // Copies through the XML form, read with the version of the owning configuration.
    void assign(KTBSubModelTableInfo *other);

    void saveToStream(QIODevice *device);
    void loadFromStream(QIODevice *device);

private:
    KTBSubModelTableInfos *m_owner;
    QString m_listSeparator;
    QString m_databaseName;
    QString m_resultDatabaseName;
    QString m_tableName;
    QString m_resultTableName;
    QString m_fromSelect;
    QString m_displayName;
    QString m_aliasName;
    QString m_catalog;
    QVariant m_primaryKeyMinVal;
    QString m_extData;
    CKTBExtPropDefs *m_extPropDefs;
    bool m_commandEnable = true;
    bool m_applyUpdateEnable = true;
    bool m_isPropTable = false;
    bool m_discardMacroDefs = false;
    bool m_isIntersectionSet = false;
    QString m_filter;
    QStringList m_filterByMasterFieldNames;
    QStringList m_filterMasterFieldNames;
    QStringList m_sortFieldNames;
    std::unique_ptr<KTBSubModelFieldInfos> m_fieldInfos;
    KTBSubModelRuleDefs m_insertRuleDefs;
    KTBSubModelRuleDefs m_deleteRuleDefs;
    KTBSubModelRuleDefs m_moveRuleDefs;
    KTBSubModelRuleDefs m_modifyRuleDefs;
    KTBSubModelReadonlyRuleDefs m_readonlyRuleDefs;
};

class KTBSubModelTableInfos {
public:
    explicit KTBSubModelTableInfos(CKTBSubModelInfo *owner);
    KTBSubModelTableInfos(const KTBSubModelTableInfos &) = delete;
    KTBSubModelTableInfos &operator=(const KTBSubModelTableInfos &) = delete;
    virtual ~KTBSubModelTableInfos();

    CKTBSubModelInfo *owner() const { return m_owner; }

    int count() const;
    KTBSubModelTableInfo *item(int index) const;
    int indexOf(const KTBSubModelTableInfo *table) const;
    void removeAt(int index);
    void remove(KTBSubModelTableInfo *table);
    void move(int fromIndex, int toIndex);

    // A new description with the trimmed names, placed before the index (a negative index
    // appends); the collection keeps ownership.
    KTBSubModelTableInfo *insert(int index, const QString &databaseName, const QString &tableName);
    KTBSubModelTableInfo *add(const QString &databaseName, const QString &tableName);
    // Also resets ForceForeignKey.
    void clear();

    // Table names compare ignoring case.
    int indexOfSourceTable(const QString &databaseName, const QString &tableName) const;
    KTBSubModelTableInfo *findSourceTable(const QString &databaseName, const QString &tableName) const;
    int indexOfResultTable(const QString &databaseName, const QString &tableName) const;
    KTBSubModelTableInfo *findResultTable(const QString &databaseName, const QString &tableName) const;

    bool forceForeignKey() const { return m_forceForeignKey; }
    void setForceForeignKey(bool value) { m_forceForeignKey = value; }
    // Packed configuration version the descriptions were read with.
    int32_t version() const { return m_version; }
    void setVersion(int32_t value) { m_version = value; }

    // ForceForeignKey, the count, then each description. Reading replaces the descriptions
    // only once all of them have been read; on a failure the collection is left as it was.
    void saveToStream(QIODevice *device);
    void loadFromStream(QIODevice *device);

private:
    CKTBSubModelInfo *m_owner;
    KTBSubModelList<KTBSubModelTableInfo> m_items;
    bool m_forceForeignKey = false;
    int32_t m_version;
};

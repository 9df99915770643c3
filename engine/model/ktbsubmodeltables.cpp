#include "ktbsubmodeltables.h"
#include "kbinaryio.h"
#include "kdomhelpers.h"
#include "ktbextprops.h"
#include "ktbnames.h"
#include "ktbsubmodelfields.h"
#include "ktbsubmodelfile.h"
#include "ktextfuncs.h"
#include <utility>

namespace {
const QString BusinessDatabase = QStringLiteral("Business");
}

// ---- KTBSubModelTableInfo

KTBSubModelTableInfo::KTBSubModelTableInfo(KTBSubModelTableInfos *owner)
    : m_owner(owner),
      m_listSeparator(QStringLiteral(",")),
      m_primaryKeyMinVal(1),
      m_extPropDefs(new CKTBExtPropDefs()),
      m_fieldInfos(new KTBSubModelFieldInfos(this)),
      m_insertRuleDefs(this),
      m_deleteRuleDefs(this),
      m_moveRuleDefs(this),
      m_modifyRuleDefs(this),
      m_readonlyRuleDefs(this)
{
    m_extPropDefs->AddRef();
}

KTBSubModelTableInfo::~KTBSubModelTableInfo()
{
    m_fieldInfos.reset();
    m_extPropDefs->Release();
}

void KTBSubModelTableInfo::setDatabaseName(const QString &text) { m_databaseName = trim(text); }
void KTBSubModelTableInfo::setTableName(const QString &text) { m_tableName = trim(text); }
void KTBSubModelTableInfo::setResultDatabaseName(const QString &text) { m_resultDatabaseName = trim(text); }
void KTBSubModelTableInfo::setStoredResultTableName(const QString &text) { m_resultTableName = trim(text); }
void KTBSubModelTableInfo::setFromSelect(const QString &text) { m_fromSelect = trim(text); }
void KTBSubModelTableInfo::setDisplayName(const QString &text) { m_displayName = trim(text); }
void KTBSubModelTableInfo::setAliasName(const QString &text) { m_aliasName = trim(text); }
void KTBSubModelTableInfo::setCatalog(const QString &text) { m_catalog = trim(text); }
void KTBSubModelTableInfo::setExtData(const QString &text) { m_extData = trim(text); }
void KTBSubModelTableInfo::setFilter(const QString &text) { m_filter = trim(text); }

QString KTBSubModelTableInfo::sourceTableName() const { return joinQualifiedName(m_databaseName, m_tableName); }

void KTBSubModelTableInfo::setSourceTableName(const QString &qualifiedName)
{
    QString database;
    QString table;
    splitQualifiedName(qualifiedName, database, table, false);
    setDatabaseName(database);
    setTableName(table);
}

void KTBSubModelTableInfo::setResultTableName(const QString &qualifiedName)
{
    QString database;
    QString table;
    splitQualifiedName(qualifiedName, database, table, false);
    setResultDatabaseName(database);
    setStoredResultTableName(table);
}

QString KTBSubModelTableInfo::resultDatabaseName() const
{
    return m_resultDatabaseName.isEmpty() ? m_databaseName : m_resultDatabaseName;
}

QString KTBSubModelTableInfo::resultTableName() const
{
    return m_resultTableName.isEmpty() ? m_tableName : m_resultTableName;
}

QString KTBSubModelTableInfo::resultFullName() const
{
    return joinQualifiedName(resultDatabaseName(), resultTableName());
}

// An unnamed source database stands for the business database.
bool KTBSubModelTableInfo::isSourceDatabase(const QString &name) const
{
    if (m_databaseName.isEmpty())
        return sameText(name, BusinessDatabase);
    return sameText(name, m_databaseName);
}

bool KTBSubModelTableInfo::isResultDatabase(const QString &name) const
{
    if (m_resultDatabaseName.isEmpty())
        return sameText(name, BusinessDatabase) || sameText(name, m_databaseName);
    return sameText(name, m_resultDatabaseName);
}

int KTBSubModelTableInfo::index() const { return m_owner ? m_owner->indexOf(this) : -1; }

void KTBSubModelTableInfo::assign(KTBSubModelTableInfo *other)
{
    QDomDocument document = createXMLDocument();
    QDomElement root = document.createElement(QStringLiteral("o:SubModelInfo"));
    document.appendChild(root);
    KTBSubModelCfgXML().writeTableInfo(root, other);
    KTBSubModelCfgXML().readTableInfo(root, this);
}

void KTBSubModelTableInfo::saveToStream(QIODevice *device)
{
    writeShortStrToStream(device, m_databaseName, false);
    writeShortStrToStream(device, m_resultDatabaseName, false);
    writeShortStrToStream(device, m_tableName, false);
    writeShortStrToStream(device, m_resultTableName, false);
    writeStrToStream(device, m_fromSelect, false);
    writeShortStrToStream(device, m_displayName, false);
    writeShortStrToStream(device, m_aliasName, false);
    writeShortStrToStream(device, m_catalog, false);
    writeVariantToStream(device, m_primaryKeyMinVal);
    writeStrToStream(device, m_extData, false);
    writeStrToStream(device, m_extPropDefs->text(), false);
    writeToStream(device, m_commandEnable);
    writeToStream(device, m_applyUpdateEnable);
    writeToStream(device, m_isPropTable);
    writeStrToStream(device, m_sortFieldNames.join(m_listSeparator), false);
    writeToStream(device, m_discardMacroDefs);
    writeToStream(device, m_isIntersectionSet);
    if (!m_tableName.isEmpty()) {
        writeStrToStream(device, m_filter, false);
        writeStrToStream(device, m_filterByMasterFieldNames.join(m_listSeparator), false);
        writeStrToStream(device, m_filterMasterFieldNames.join(m_listSeparator), false);
    }
    m_fieldInfos->saveToStream(device);
    m_insertRuleDefs.saveToStream(device);
    m_deleteRuleDefs.saveToStream(device);
    m_moveRuleDefs.saveToStream(device);
    m_modifyRuleDefs.saveToStream(device);
    m_readonlyRuleDefs.saveToStream(device);
}

// Everything is read before anything is stored, so a stream that fails half-way leaves the
// description as it was.
void KTBSubModelTableInfo::loadFromStream(QIODevice *device)
{
    QString databaseName = readSubModelShortStr(device);
    QString resultDatabaseName = readSubModelShortStr(device);
    QString tableName = readSubModelShortStr(device);
    QString resultTableName = readSubModelShortStr(device);
    QString fromSelect = readSubModelStr(device);
    QString displayName = readSubModelShortStr(device);
    QString aliasName = readSubModelShortStr(device);
    QString catalog = readSubModelShortStr(device);
    if (device->atEnd())
        subModelStreamEnded();
    QVariant primaryKeyMinVal = readVariantFromStream(device);
    QString extData = readSubModelStr(device);
    const QString extPropText = readSubModelStr(device);
    const bool commandEnable = readSubModelBool(device);
    const bool applyUpdateEnable = readSubModelBool(device);
    const bool isPropTable = readSubModelBool(device);
    QStringList sortFieldNames = splitString(readSubModelStr(device), m_listSeparator);
    const bool discardMacroDefs = readSubModelBool(device);
    const bool isIntersectionSet = readSubModelBool(device);
    QString filter;
    QStringList filterByMasterFieldNames;
    QStringList filterMasterFieldNames;
    if (!tableName.isEmpty()) {
        filter = readSubModelStr(device);
        filterByMasterFieldNames = splitString(readSubModelStr(device), m_listSeparator);
        filterMasterFieldNames = splitString(readSubModelStr(device), m_listSeparator);
    }
    std::unique_ptr<KTBSubModelFieldInfos> fieldInfos(new KTBSubModelFieldInfos(this));
    fieldInfos->loadFromStream(device);
    KTBSubModelRuleDefs insertRuleDefs(this);
    KTBSubModelRuleDefs deleteRuleDefs(this);
    KTBSubModelRuleDefs moveRuleDefs(this);
    KTBSubModelRuleDefs modifyRuleDefs(this);
    KTBSubModelReadonlyRuleDefs readonlyRuleDefs(this);
    insertRuleDefs.loadFromStream(device);
    deleteRuleDefs.loadFromStream(device);
    moveRuleDefs.loadFromStream(device);
    modifyRuleDefs.loadFromStream(device);
    readonlyRuleDefs.loadFromStream(device);

    m_extPropDefs->setText(extPropText);
    m_databaseName = std::move(databaseName);
    m_resultDatabaseName = std::move(resultDatabaseName);
    m_tableName = std::move(tableName);
    m_resultTableName = std::move(resultTableName);
    m_fromSelect = std::move(fromSelect);
    m_displayName = std::move(displayName);
    m_aliasName = std::move(aliasName);
    m_catalog = std::move(catalog);
    m_primaryKeyMinVal = std::move(primaryKeyMinVal);
    m_extData = std::move(extData);
    m_commandEnable = commandEnable;
    m_applyUpdateEnable = applyUpdateEnable;
    m_isPropTable = isPropTable;
    m_sortFieldNames = std::move(sortFieldNames);
    m_discardMacroDefs = discardMacroDefs;
    m_isIntersectionSet = isIntersectionSet;
    m_filter = std::move(filter);
    m_filterByMasterFieldNames = std::move(filterByMasterFieldNames);
    m_filterMasterFieldNames = std::move(filterMasterFieldNames);
    m_fieldInfos.swap(fieldInfos);
    m_insertRuleDefs.swapItems(insertRuleDefs);
    m_deleteRuleDefs.swapItems(deleteRuleDefs);
    m_moveRuleDefs.swapItems(moveRuleDefs);
    m_modifyRuleDefs.swapItems(modifyRuleDefs);
    m_readonlyRuleDefs.swapItems(readonlyRuleDefs);
}

// ---- KTBSubModelTableInfos

KTBSubModelTableInfos::KTBSubModelTableInfos(CKTBSubModelInfo *owner)
    : m_owner(owner), m_items(true), m_version(subModelCfgCurrentVersion())
{
}

KTBSubModelTableInfos::~KTBSubModelTableInfos() { m_items.clear(); }

int KTBSubModelTableInfos::count() const { return m_items.count(); }
KTBSubModelTableInfo *KTBSubModelTableInfos::item(int index) const { return m_items.item(index); }
int KTBSubModelTableInfos::indexOf(const KTBSubModelTableInfo *table) const { return m_items.indexOf(table); }
void KTBSubModelTableInfos::removeAt(int index) { m_items.removeAt(index); }
void KTBSubModelTableInfos::remove(KTBSubModelTableInfo *table) { m_items.remove(table); }
void KTBSubModelTableInfos::move(int fromIndex, int toIndex) { m_items.move(fromIndex, toIndex); }

KTBSubModelTableInfo *KTBSubModelTableInfos::insert(int index, const QString &databaseName, const QString &tableName)
{
    std::unique_ptr<KTBSubModelTableInfo> table(new KTBSubModelTableInfo(this));
    table->setDatabaseName(databaseName);
    table->setTableName(tableName);
    m_items.insert(index, table.get());
    return table.release();
}

KTBSubModelTableInfo *KTBSubModelTableInfos::add(const QString &databaseName, const QString &tableName)
{
    return insert(-1, databaseName, tableName);
}

void KTBSubModelTableInfos::clear()
{
    m_items.clear();
    m_forceForeignKey = false;
}

int KTBSubModelTableInfos::indexOfSourceTable(const QString &databaseName, const QString &tableName) const
{
    for (int i = 0, n = m_items.count(); i < n; ++i) {
        const KTBSubModelTableInfo *table = m_items.item(i);
        if (table->isSourceDatabase(databaseName) && sameText(table->tableName(), tableName))
            return i;
    }
    return -1;
}

KTBSubModelTableInfo *KTBSubModelTableInfos::findSourceTable(const QString &databaseName, const QString &tableName) const
{
    const int index = indexOfSourceTable(databaseName, tableName);
    return index < 0 ? nullptr : m_items.item(index);
}

int KTBSubModelTableInfos::indexOfResultTable(const QString &databaseName, const QString &tableName) const
{
    for (int i = 0, n = m_items.count(); i < n; ++i) {
        const KTBSubModelTableInfo *table = m_items.item(i);
        if (table->isResultDatabase(databaseName) && sameText(table->resultTableName(), tableName))
            return i;
    }
    return -1;
}

KTBSubModelTableInfo *KTBSubModelTableInfos::findResultTable(const QString &databaseName, const QString &tableName) const
{
    const int index = indexOfResultTable(databaseName, tableName);
    return index < 0 ? nullptr : m_items.item(index);
}

void KTBSubModelTableInfos::saveToStream(QIODevice *device)
{
    writeToStream(device, m_forceForeignKey);
    writeIntToStream(device, m_items.count());
    for (KTBSubModelTableInfo *table : m_items)
        table->saveToStream(device);
}

void KTBSubModelTableInfos::loadFromStream(QIODevice *device)
{
    const bool forceForeignKey = readSubModelBool(device);
    const int32_t count = readSubModelCount(device);
    KTBSubModelList<KTBSubModelTableInfo> read(true);
    for (int32_t i = 0; i < count; ++i) {
        KTBSubModelTableInfo *table = new KTBSubModelTableInfo(this);
        read.insert(-1, table);
        table->loadFromStream(device);
    }
    m_items.swap(read);
    m_forceForeignKey = forceForeignKey;
    m_version = subModelCfgCurrentVersion();
}

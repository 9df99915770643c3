#include "krtdatastore.h"
#include "krtconsts.h"
#include "krtdatamessages.h"
#include "krtdatasource.h"
#include "krtdbhelp.h"
#include "krterrors.h"
#include "krttable.h"
#include "krtgroup.h"

namespace {

bool storeSameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

[[noreturn]] void storeOutOfRange() { krtError(krtconst::message(krtconst::msgIndexOutOfRange)); }

} // namespace

CKRTDataSourceRelation::CKRTDataSourceRelation(const QString &parent, const QString &child, const QString &parentKey,
                                               const QString &childKey)
    : m_parent(parent), m_child(child), m_parentKey(parentKey), m_childKey(childKey)
{
}

HRESULT CKRTDataSourceRelation::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTDataSourceRelation) {
        *out = static_cast<IKRTDataSourceRelation *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

CKRTDataStore::CKRTDataStore() = default;

CKRTDataStore::~CKRTDataStore()
{
    resetTables();
    for (int i = m_tables.count() - 1; i >= 0; --i)
        Delete(i);
}

HRESULT CKRTDataStore::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTDataStore) {
        *out = static_cast<IKRTDataStore *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

IKRTTable *CKRTDataStore::itemByName(const QString &name)
{
    CKRTTable *table = tableByName(name);
    if (table)
        table->AddRef();
    return table;
}

IKRTTable *CKRTDataStore::items(int32_t index)
{
    CKRTTable *table = tableAt(index);
    table->AddRef();
    return table;
}

void CKRTDataStore::add(IKRTDataSource *dataSource, const QString &name, const QString &displayName)
{
    appendTable(new CKRTTable(dataSource), dataSource, name, displayName);
}

void CKRTDataStore::appendTable(CKRTTable *table, IKRTDataSource *dataSource, const QString &name,
                                const QString &displayName)
{
    table->AddRef();
    table->setName(name.isEmpty() && dataSource ? dataSource->name() : name);
    table->setDisplayName(displayName.isEmpty() && dataSource ? dataSource->displayName() : displayName);
    if (tableByName(table->name())) {
        const QString taken = table->name();
        table->Release();
        krtErrorFmt(krtconst::message(krtdatamsg::msgDuplicateTable), taken);
    }
    m_tables.append(table);
    table->Release();
}

IKRTDataSourceRelation *CKRTDataStore::addRelation(const QString &parent, const QString &child,
                                                   const QString &parentKey, const QString &childKey)
{
    CKRTDataSourceRelation *relation = findOrAddRelation(parent, child, parentKey, childKey);
    relation->AddRef();
    return relation;
}

CKRTDataSourceRelation *CKRTDataStore::findOrAddRelation(const QString &parent, const QString &child,
                                                         const QString &parentKey, const QString &childKey)
{
    for (CKRTDataSourceRelation *r : m_relations)
        if (storeSameName(r->parent(), parent) && storeSameName(r->child(), child) && storeSameName(r->parentKey(), parentKey) &&
            storeSameName(r->childKey(), childKey))
            return r;
    auto *relation = new CKRTDataSourceRelation(parent, child, parentKey, childKey);
    m_relations.append(relation);
    return relation;
}

void CKRTDataStore::Delete(int32_t index)
{
    if (index < 0 || index >= m_tables.count())
        krtError(krtconst::message(krtdatamsg::msgNullObject));
    CKRTDBHelp::instance().dropTable(m_tables[index]->name());
    m_tables.Delete(index);
}

void CKRTDataStore::autoFillRelation()
{
    // Tables without a data source have no fields to derive from, nor a primary key to offer.
    for (CKRTTable *detail : m_tables) {
        CKRTDataSource *detailSource = detail->dataSourceObj();
        if (!detailSource)
            continue;
        for (int f = 0; f < detailSource->fieldSchemaCount(); ++f) {
            CKRTFieldSchema *field = detailSource->fieldSchemaObjs(f);
            if (field->fieldKind() != rfkForeignKey)
                continue;
            const QString master = field->masterDataSourceName();
            for (CKRTTable *m : m_tables) {
                CKRTDataSource *masterSource = m->dataSourceObj();
                if (!masterSource || !storeSameName(masterSource->name(), master))
                    continue;
                CKRTFieldSchema *primary = masterSource->primaryFieldSchemaObj();
                if (!primary)
                    continue;
                findOrAddRelation(masterSource->name(), detailSource->name(), primary->fieldName(), field->fieldName());
            }
        }
    }
}

IKRTDataSourceRelation *CKRTDataStore::relations(int32_t index)
{
    CKRTDataSourceRelation *relation = relationAt(index);
    relation->AddRef();
    return relation;
}

void CKRTDataStore::clear()
{
    for (int i = m_tables.count() - 1; i >= 0; --i)
        Delete(i);
}

int32_t CKRTDataStore::indexOf(const QString &name)
{
    for (int i = m_tables.count() - 1; i >= 0; --i)
        if (storeSameName(m_tables[i]->name(), name))
            return i;
    return -1;
}

CKRTTable *CKRTDataStore::tableAt(int index) const
{
    if (index < 0 || index >= m_tables.count())
        storeOutOfRange();
    return m_tables[index];
}

CKRTTable *CKRTDataStore::tableByName(const QString &name) const
{
    for (CKRTTable *table : m_tables)
        if (storeSameName(table->name(), name))
            return table;
    return nullptr;
}

CKRTDataSourceRelation *CKRTDataStore::relationAt(int index) const
{
    if (index < 0 || index >= m_relations.count())
        storeOutOfRange();
    return m_relations[index];
}

CKRTDataSourceRelation *CKRTDataStore::findRelation(const QString &parentName, const QString &childName) const
{
    for (int i = m_relations.count() - 1; i >= 0; --i) {
        CKRTDataSourceRelation *r = m_relations[i];
        if (storeSameName(r->parent(), parentName) && storeSameName(r->child(), childName))
            return r;
    }
    return nullptr;
}

CKRTTable *CKRTDataStore::detailTableOf(const QString &parentName, const QString &parentKey) const
{
    for (CKRTDataSourceRelation *r : m_relations)
        if (storeSameName(r->parent(), parentName) && (parentKey.isEmpty() || storeSameName(r->parentKey(), parentKey)))
            return tableByName(r->child());
    return nullptr;
}

CKRTTable *CKRTDataStore::masterTableOf(const QString &childName, const QString &childKey) const
{
    for (CKRTDataSourceRelation *r : m_relations)
        if (storeSameName(r->child(), childName) && (childKey.isEmpty() || storeSameName(r->childKey(), childKey)))
            return tableByName(r->parent());
    return nullptr;
}

std::unique_ptr<KRTTableList> CKRTDataStore::detailTables(const QString &parentName, const QString &parentKey) const
{
    auto list = std::make_unique<KRTTableList>(true);
    for (CKRTDataSourceRelation *r : m_relations)
        if (storeSameName(r->parent(), parentName) && (parentKey.isEmpty() || storeSameName(r->parentKey(), parentKey)))
            list->append(tableByName(r->child()));
    return list;
}

void CKRTDataStore::resetTables()
{
    for (CKRTTable *table : m_tables) {
        if (!table->groups().isEmpty())
            table->groups().clear();
        table->setCurRecordObj(nullptr);
        table->setCurGroupObj(nullptr);
    }
}

/*
 * Implements a reference-counted data source that owns its records and field schemas and finds
 * fields by position, name, kind or master source. The Obj and Objs methods give plain object
 * pointers; the interface methods wrap them, add a reference and pass null on. Lookup by name
 * scans the field list until buildCodeHash fills a hash of positions, which then answers alone.
 * Cell-value handlers stand apart: their destructor tells a shared table of watchers, and a
 * handler list passes one value through its handlers in turn.
 */
#include "krtdatasource.h"
#include <vector>

CKRTRecord::CKRTRecord() = default;
CKRTRecord::~CKRTRecord() = default;

HRESULT CKRTRecord::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTRecord) {
        *out = static_cast<IKRTRecord *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

// The schema creates its property set and deletes it in the destructor, so pointers from
// extPropDefs and extProps are valid only while the schema lives.
CKRTFieldSchema::CKRTFieldSchema() : m_extProps(new CKRTExtProps) {}
CKRTFieldSchema::~CKRTFieldSchema() { delete m_extProps; }

HRESULT CKRTFieldSchema::_QueryInterface(REFIID iid, void **out)
{
    // Both identifiers give the one interface pointer.
    if (iid == IID_IKRTFieldSchema || iid == IID_IKRTFieldData) {
        *out = static_cast<IKRTFieldData *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

int32_t CKRTFieldSchema::displayWidth() { return m_displayWidth; }
void CKRTFieldSchema::setDisplayWidth(int32_t width) { m_displayWidth = width; }
int32_t CKRTFieldSchema::tag() { return m_tag; }
void CKRTFieldSchema::setTag(int32_t tag) { m_tag = tag; }
QString CKRTFieldSchema::extData() { return m_extData; }
void CKRTFieldSchema::setExtData(const QString &data) { m_extData = data; }
IKRTExtPropDefs *CKRTFieldSchema::extPropDefs() { return m_extProps; }
// With no master by default, pIDFieldSchemaObj passes this field over unless a derived schema
// names one.
QString CKRTFieldSchema::masterDataSourceName() { return QString(); }
bool CKRTFieldSchema::visible() { return true; }
// The base schema has no place for a cell value, so the setters and stream calls down to setAsGUID
// do nothing; a derived schema that stores data has to override them.
void CKRTFieldSchema::setAsString(CKRTRecord *, const QString &) {}
void CKRTFieldSchema::setAsFloat(CKRTRecord *, double) {}
void CKRTFieldSchema::setAsInteger(CKRTRecord *, int32_t) {}
void CKRTFieldSchema::setAsBoolean(CKRTRecord *, bool) {}
void CKRTFieldSchema::setAsVariant(CKRTRecord *, const QVariant &) {}
void CKRTFieldSchema::loadFromStream(CKRTRecord *, IStream *) {}
void CKRTFieldSchema::saveToStream(const CKRTRecord *, IStream *) {}
void CKRTFieldSchema::setAsInt64(CKRTRecord *, int64_t) {}
void CKRTFieldSchema::setAsUInt64(CKRTRecord *, uint64_t) {}
void CKRTFieldSchema::setAsGUID(CKRTRecord *, GUID) {}

CKRTDataSource::CKRTDataSource() = default;
CKRTDataSource::~CKRTDataSource() = default;

HRESULT CKRTDataSource::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTDataSource) {
        // The data source is counted, so the caller receives its own reference here and must
        // release it; records and schemas live and die with their list instead.
        AddRef();
        *out = static_cast<IKRTDataSource *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

QString CKRTDataSource::name() { return m_name; }
void CKRTDataSource::setName(const QString &name) { m_name = name; }
QString CKRTDataSource::displayName() { return m_displayName; }
void CKRTDataSource::setDisplayName(const QString &name) { m_displayName = name; }
QString CKRTDataSource::extData() { return m_extData; }
void CKRTDataSource::setExtData(const QString &data) { m_extData = data; }
int32_t CKRTDataSource::recordCount() { return m_records.count(); }
int32_t CKRTDataSource::fieldSchemaCount() { return m_fieldSchemas.count(); }

// Records and field schemas do not count, so the added reference is a no-op kept for the rule.
IKRTRecord *CKRTDataSource::records(int32_t index)
{
    CKRTRecord *record = recordObjs(index);
    if (!record)
        return nullptr;
    record->AddRef();
    return record;
}

namespace {

// Turns an object lookup into an interface result. Null means that no such field was found and
// goes through as it is.
IKRTFieldSchema *handOut(CKRTFieldSchema *schema)
{
    if (!schema)
        return nullptr;
    schema->AddRef();
    return schema;
}

} // namespace

IKRTFieldSchema *CKRTDataSource::fieldSchemas(int32_t index) { return handOut(fieldSchemaObjs(index)); }
IKRTFieldSchema *CKRTDataSource::fieldSchemasByName(const QString &name) { return handOut(fieldSchemasByNameObj(name)); }
IKRTFieldSchema *CKRTDataSource::primaryFieldSchema() { return handOut(primaryFieldSchemaObj()); }
IKRTFieldSchema *CKRTDataSource::pIDFieldSchema() { return handOut(pIDFieldSchemaObj()); }

CKRTDataSource::FieldSchemaList &CKRTDataSource::fieldSchemasObj() { return m_fieldSchemas; }
CKRTDataSource::RecordList &CKRTDataSource::recordsObj() { return m_records; }
CKRTRecord *CKRTDataSource::recordObjs(int index) const { return m_records.at(index); }
CKRTFieldSchema *CKRTDataSource::fieldSchemaObjs(int index) const { return m_fieldSchemas.at(index); }

CKRTFieldSchema *CKRTDataSource::fieldSchemasByNameObj(const QString &name) const
{
    // A filled hash is final: a miss gives null without trying the scans below. It holds
    // positions, so it has to be rebuilt or cleared after fields are inserted, removed or moved.
    // An empty hash counts as not built.
    if (!m_codeHash.isEmpty()) {
        const auto it = m_codeHash.constFind(name);
        return it == m_codeHash.constEnd() ? nullptr : m_fieldSchemas.at(it.value());
    }
    for (int i = 0; i < m_fieldSchemas.count(); ++i)
        if (m_fieldSchemas.at(i)->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return m_fieldSchemas.at(i);
    // Captions come second, after every name has failed. If field 0 has the caption "Code" and
    // field 1 the name "code", a search for "CODE" gives field 1.
    for (int i = 0; i < m_fieldSchemas.count(); ++i)
        if (m_fieldSchemas.at(i)->displayName().compare(name, Qt::CaseInsensitive) == 0)
            return m_fieldSchemas.at(i);
    return nullptr;
}

// With several primary key fields the first in list order is returned, and with none the result is
// null.
CKRTFieldSchema *CKRTDataSource::primaryFieldSchemaObj() const
{
    for (int i = 0; i < m_fieldSchemas.count(); ++i)
        if (m_fieldSchemas.at(i)->fieldKind() == rfkPrimaryKey)
            return m_fieldSchemas.at(i);
    return nullptr;
}

CKRTFieldSchema *CKRTDataSource::pIDFieldSchemaObj() const
{
    // A field without a master refers to nothing, also when this source has no name yet.
    for (int i = 0; i < m_fieldSchemas.count(); ++i) {
        const QString master = m_fieldSchemas.at(i)->masterDataSourceName();
        if (!master.isEmpty() && master.compare(m_name, Qt::CaseInsensitive) == 0)
            return m_fieldSchemas.at(i);
    }
    return nullptr;
}

void CKRTDataSource::buildCodeHash()
{
    m_codeHash.clear();
    for (int i = 0; i < m_fieldSchemas.count(); ++i) {
        // Inserting a text again replaces its position, so the last field wins: if field 0 is
        // named "A" and field 2 has the caption "A", the hash gives 2 for "A".
        m_codeHash.insert(m_fieldSchemas.at(i)->fieldName(), i);
        m_codeHash.insert(m_fieldSchemas.at(i)->displayName(), i);
    }
}

void CKRTDataSource::clearCodeHash() { m_codeHash.clear(); }

namespace {
struct CellValueWatcher {
    KRTQueryCellValueEvent::Watcher watcher;
    void *context;
};
// The table is created on first use, so static objects in other files can register before this
// file's own statics are initialised.
std::vector<CellValueWatcher> &cellValueWatchers()
{
    static std::vector<CellValueWatcher> watchers;
    return watchers;
}
} // namespace

KRTQueryCellValueEvent::~KRTQueryCellValueEvent()
{
    // A copy: a watcher may remove itself while it is told.
    const std::vector<CellValueWatcher> watchers = cellValueWatchers();
    // The derived part of the handler is already destroyed when this base destructor runs. A
    // watcher may use the pointer to find and drop its entry, but must not call onQueryCellValue
    // through it.
    for (const CellValueWatcher &w : watchers)
        w.watcher(this, w.context);
}

void KRTQueryCellValueEvent::addWatcher(Watcher watcher, void *context)
{
    // Duplicates are kept: a pair added twice is told twice and needs two removals.
    cellValueWatchers().push_back({watcher, context});
}

void KRTQueryCellValueEvent::removeWatcher(Watcher watcher, void *context)
{
    auto &all = cellValueWatchers();
    for (auto it = all.begin(); it != all.end(); ++it) {
        // Function and context must both match, so one function can serve several lists. Erasing
        // invalidates the iterator, hence the return straight after it.
        if (it->watcher == watcher && it->context == context) {
            all.erase(it);
            return;
        }
    }
}

bool KRTQueryCellValueEventList::doEvent(int row, int col, QVariant &value) const
{
    // Entries are called without a null check, so each must be a live handler for the whole loop.
    for (int i = 0; i < count(); ++i)
        at(i)->onQueryCellValue(row, col, value);
    return false;
}

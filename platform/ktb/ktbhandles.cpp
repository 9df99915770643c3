/*
 * Wraps the engine's counted interfaces in value handles that forward calls and mostly answer a
 * null handle with a default value. A handle reached through another takes over the reference the
 * engine returned and adds one to the model, which is passed from handle to handle, so a record or
 * schema kept by a caller also keeps its model alive. Copies of a handle share one engine object,
 * which is why the setters can be const. The two persistence wrappers differ: they raise
 * KTBException when they have no interface to work with.
 */
#include "ktbhandles.h"
#include "ktbengine.h"
#include "ktbengineinterfaces.h"
#include "ktbtablestamp.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbextpropinterfaces.h"
#include "ktbexceptions.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbrecordlistinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbtablechanges.h"
#include "ktbtableinterfaces.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QDomDocument>
#include <QDomElement>
#include <utility>

namespace {
// Accepts null, as release does, so constructors and destructors can pass the pointers of an empty
// handle without a check.
inline void addRef(IUnknown *p)
{
    if (p)
        p->AddRef();
}
inline void release(IUnknown *p)
{
    if (p)
        p->Release();
}
// The model behind an interface, with one reference for the caller (null when there is none).
IKTBModel *modelOf(IKTBTable *table) { return table ? table->model() : nullptr; }
IKTBModel *modelOf(IKTBDatabase *database) { return database ? database->model() : nullptr; }
IKTBModel *modelOf(IKTBTableSchema *schema) { return schema ? schema->model() : nullptr; }
// A record reaches its model through its table. The reference that table() gave is returned here
// once the model is fetched; the model's reference goes on to the caller.
IKTBModel *modelOf(IKTBRecord *record)
{
    if (!record)
        return nullptr;
    IKTBTable *table = record->table();
    IKTBModel *model = modelOf(table);
    release(table);
    return model;
}
// Climbs from field to record to table to model, and each step gives back the reference it took. A
// null link anywhere on the way ends in a null model, because every overload accepts null.
IKTBModel *modelOf(IKTBField *field)
{
    if (!field)
        return nullptr;
    IKTBRecord *record = field->record();
    IKTBModel *model = modelOf(record);
    release(record);
    return model;
}
// A field schema climbs through its table schema. One that belongs to no table schema yields a
// null model.
IKTBModel *modelOf(IKTBFieldSchema *schema)
{
    if (!schema)
        return nullptr;
    IKTBTableSchema *table = schema->tableSchema();
    IKTBModel *model = modelOf(table);
    release(table);
    return model;
}
// Tables and field lists of a database or schema reach no model by themselves: only the
// wrapper's own handles, which pass theirs, anchor them.
IKTBModel *modelOf(IKTBTables *) { return nullptr; }
// A handle built from such a raw pointer has a null model, and the handles made from it inherit
// that null. Whoever builds one must keep the model alive by other means.
IKTBModel *modelOf(IKTBFieldSchemas *) { return nullptr; }
IKTBModel *modelOf(IKTBRecordList *) { return nullptr; }
IKTBModel *modelOf(IKTBView *view)
{
    if (!view)
        return nullptr;
    IKTBTable *table = view->table();
    IKTBModel *model = modelOf(table);
    release(table);
    return model;
}
// The cast selects the field schema overload; without it this function would call itself without
// end.
IKTBModel *modelOf(IKTBForeignKeyFieldSchema *schema) { return modelOf(static_cast<IKTBFieldSchema *>(schema)); }

// The sub-interface of an object, with one reference, or null.
template <class I> I *query(IUnknown *object, const GUID &iid)
{
    void *out = nullptr;
    if (!object || object->QueryInterface(iid, &out) != S_OK)
        return nullptr;
    return static_cast<I *>(out);
}

[[noreturn]] void raiseNoModel()
{
    throw KTBException(QCoreApplication::translate("KTB", "The model handle is null"));
}
} // namespace

// Makes handles from interfaces the engine handed out (one reference taken over) and the model
// they keep alive (one reference added).
struct KTBHandleAccess {
    // The way nearly all engine results become handles. Ownership is uneven on purpose: the object
    // arrives with a reference that now belongs to the handle, while the model is borrowed from
    // the calling handle and needs a new one. For a null object the model is not touched either,
    // so a null handle never keeps a model alive.
    template <class H, class I> static H adopt(I *object, IKTBModel *model)
    {
        H handle;
        if (!object)
            return handle;
        // No addRef here: a second reference would never be released, and the object would leak.
        handle.m_object = object;
        handle.m_model = model;
        addRef(model);
        return handle;
    }
    // As adopt, with the record as a further borrowed pointer that gets its own reference. The
    // field arrives with its reference already counted, and a null field leaves the record alone.
    static KTBField adoptField(IKTBField *field, IKTBRecord *record, IKTBModel *model)
    {
        KTBField handle = adopt<KTBField>(field, model);
        if (field) {
            handle.m_record = record;
            addRef(record);
        }
        return handle;
    }
    // This and the next function lend the raw pointers without adding a reference, so a result is
    // good only while the handle lives.
    template <class H> static IKTBModel *anchor(const H &handle) { return handle.m_model; }
    template <class H> static auto *object(const H &handle) { return handle.m_object; }
};

using A = KTBHandleAccess;

// ---- the shared handle basics ----

#define KTB_DEFINE_HANDLE_BASICS(Class, Interface)                                                 \
    Class::Class(Interface *object) : m_object(object), m_model(modelOf(object)) { addRef(m_object); } \
    Class::Class(const Class &other) : m_object(other.m_object), m_model(other.m_model)            \
    {                                                                                              \
        addRef(m_object);                                                                          \
        addRef(m_model);                                                                           \
    }                                                                                              \
    Class::Class(Class &&other) noexcept                                                           \
        : m_object(std::exchange(other.m_object, nullptr)), m_model(std::exchange(other.m_model, nullptr)) \
    {                                                                                              \
    }                                                                                              \
    Class &Class::operator=(const Class &other)                                                    \
    {                                                                                              \
        Class copy(other);                                                                         \
        return *this = std::move(copy);                                                            \
    }                                                                                              \
    Class &Class::operator=(Class &&other) noexcept                                                \
    {                                                                                              \
        std::swap(m_object, other.m_object);                                                       \
        std::swap(m_model, other.m_model);                                                         \
        return *this;                                                                              \
    }                                                                                              \
    Class::~Class()                                                                                \
    {                                                                                              \
        release(m_object);                                                                         \
        release(m_model);                                                                          \
    }

// Each class gets the same ownership of two counted pointers. The interface constructor adds a
// reference to the object but none to the model, because modelOf already returned one. Copy
// assignment copies first and then swaps, so the old pair is released by the temporary, and
// assigning a handle to itself is harmless. The destructor lets the object go before the model it
// belongs to. KTBField is written out below because it holds a third pointer.
KTB_DEFINE_HANDLE_BASICS(KTBDatabase, IKTBDatabase)
KTB_DEFINE_HANDLE_BASICS(KTBTables, IKTBTables)
KTB_DEFINE_HANDLE_BASICS(KTBTable, IKTBTable)
KTB_DEFINE_HANDLE_BASICS(KTBRecord, IKTBRecord)
KTB_DEFINE_HANDLE_BASICS(KTBTableSchema, IKTBTableSchema)
KTB_DEFINE_HANDLE_BASICS(KTBFieldSchemas, IKTBFieldSchemas)
KTB_DEFINE_HANDLE_BASICS(KTBFieldSchema, IKTBFieldSchema)
KTB_DEFINE_HANDLE_BASICS(KTBForeignKeyFieldSchema, IKTBForeignKeyFieldSchema)
KTB_DEFINE_HANDLE_BASICS(KTBRecordList, IKTBRecordList)
KTB_DEFINE_HANDLE_BASICS(KTBView, IKTBView)

#undef KTB_DEFINE_HANDLE_BASICS

// A field also keeps its record: the record's field objects lose their link when it goes.
KTBField::KTBField(IKTBField *object) : m_object(object), m_model(modelOf(object))
{
    addRef(m_object);
    // record() returns a counted reference, which is kept as it is; another addRef would leak the
    // record.
    m_record = object ? object->record() : nullptr;
}
KTBField::KTBField(const KTBField &other) : m_object(other.m_object), m_model(other.m_model), m_record(other.m_record)
{
    addRef(m_object);
    addRef(m_model);
    addRef(m_record);
}
// The source is left with three null pointers, so its destructor releases nothing and the counts
// stay unchanged.
KTBField::KTBField(KTBField &&other) noexcept
    : m_object(std::exchange(other.m_object, nullptr)), m_model(std::exchange(other.m_model, nullptr)),
      m_record(std::exchange(other.m_record, nullptr))
{
}
KTBField &KTBField::operator=(const KTBField &other)
{
    // The copy takes its references before the old ones are dropped, so the objects survive even
    // when both sides are the same handle. The old pointers leave with the copy at the end of this
    // method.
    KTBField copy(other);
    return *this = std::move(copy);
}
KTBField &KTBField::operator=(KTBField &&other) noexcept
{
    // All three pointers must move together: a field paired with another field's record or model
    // would keep the wrong objects alive.
    std::swap(m_object, other.m_object);
    std::swap(m_model, other.m_model);
    std::swap(m_record, other.m_record);
    return *this;
}
KTBField::~KTBField()
{
    // Released from the inside out: the field first, then its record, then the model, so each
    // object still has its owner while it goes.
    release(m_object);
    release(m_record);
    release(m_model);
}

// ---- KTBModel ----

KTBModel::KTBModel(IKTBModel *model) : m_model(model) { addRef(m_model); }
KTBModel::KTBModel(const KTBModel &other) : m_model(other.m_model) { addRef(m_model); }
KTBModel::KTBModel(KTBModel &&other) noexcept : m_model(std::exchange(other.m_model, nullptr)) {}
KTBModel &KTBModel::operator=(const KTBModel &other)
{
    KTBModel copy(other);
    return *this = std::move(copy);
}
KTBModel &KTBModel::operator=(KTBModel &&other) noexcept
{
    // The previous model is not released here but when the other handle is destroyed or assigned
    // again.
    std::swap(m_model, other.m_model);
    return *this;
}
KTBModel::~KTBModel() { release(m_model); }

// The pattern of most methods below: a null handle gives a null result without reaching the
// engine, and a null from the engine becomes a null handle through adopt. The caller therefore
// tests the returned handle and cannot tell the two cases apart.
KTBTable KTBModel::findTable(const QString &database, const QString &table) const
{
    return m_model ? A::adopt<KTBTable>(m_model->findTable(database, table), m_model) : KTBTable();
}

KTBDatabase KTBModel::find(const QString &database) const
{
    return m_model ? A::adopt<KTBDatabase>(m_model->find(database), m_model) : KTBDatabase();
}

int KTBModel::databaseCount() const { return m_model ? m_model->databaseCount() : 0; }

// The index goes to the engine unchecked; what happens outside 0 to databaseCount() - 1 is the
// engine's decision.
KTBDatabase KTBModel::databases(int index) const
{
    if (!m_model)
        return KTBDatabase();
    return A::adopt<KTBDatabase>(m_model->databases(index), m_model);
}

KTBTable KTBModel::executeSQL(const QString &statement, bool option) const
{
    return m_model ? A::adopt<KTBTable>(m_model->executeSQL(statement, option), m_model) : KTBTable();
}

int KTBModel::mode() const { return m_model ? m_model->mode() : 0; }

void KTBModel::setMode(int mode) const
{
    if (m_model)
        m_model->setMode(mode);
}

// The switch is on the parser-build interface of the engine; a model without it has nothing to delay.
void KTBModel::setDelayBuildParser(bool delay) const
{
    // query also accepts a null model, so a null handle and a model without this interface both
    // skip the call.
    if (IKTBModelParserBuild *parsers = query<IKTBModelParserBuild>(m_model, IID_IKTBModelParserBuild)) {
        parsers->setDelayBuildParser(delay);
        parsers->Release();
    }
}

bool KTBModel::delayBuildParser() const
{
    IKTBModelParserBuild *parsers = query<IKTBModelParserBuild>(m_model, IID_IKTBModelParserBuild);
    if (!parsers)
        return false;
    // Read into a local because the interface has to be released before returning.
    const bool delay = parsers->delayBuildParser();
    parsers->Release();
    return delay;
}

KTBDatabase KTBModel::New(const QString &name, const QString &aliasName) const
{
    return m_model ? A::adopt<KTBDatabase>(m_model->New(name, aliasName), m_model) : KTBDatabase();
}

// Nothing is added when either side is null, and no error tells the caller. The database handle
// keeps its own reference in any case.
void KTBModel::add(const KTBDatabase &database) const
{
    if (m_model && database.intf())
        m_model->add(database.intf());
}

// ---- KTBModelPersistent ----

KTBModelPersistent::KTBModelPersistent(const KTBModel &model) : m_model(model)
{
    // The model handle is kept beside the queried interface, so the model stays referenced for the
    // whole life of this wrapper. If the query fails, the pointer keeps its initial value and
    // saving and loading refuse.
    if (IKTBModel *m = m_model.intf()) {
        void *out = nullptr;
        if (m->QueryInterface(IID_IKTBModelPersistent, &out) == S_OK)
            m_persistent = static_cast<IKTBModelPersistent *>(out);
    }
}

// The destructor body runs before the members are destroyed, so the interface is released while
// m_model still holds the model.
KTBModelPersistent::~KTBModelPersistent() { release(m_persistent); }

// Unlike the value handles, a null model refuses: a save or load that did nothing must not pass
// for one that worked.
void KTBModelPersistent::saveAs(const QString &path, int format) const
{
    if (!m_persistent)
        raiseNoModel();
    m_persistent->saveAs(path, format);
}

void KTBModelPersistent::loadFromFile(const QString &path, bool simpleDataIntf, bool delayBuildParser) const
{
    if (!m_persistent)
        raiseNoModel();
    // The engine takes this switch as a number, so true is passed as 1 and false as 0.
    m_persistent->loadFromFile(path, simpleDataIntf, delayBuildParser ? 1 : 0);
}

// ---- KTBDatabase and KTBTables ----

QString KTBDatabase::name() const { return m_object ? m_object->name() : QString(); }

KTBTables KTBDatabase::tables() const
{
    return m_object ? A::adopt<KTBTables>(m_object->tables(), m_model) : KTBTables();
}

KTBTable KTBDatabase::findTable(const QString &table) const
{
    return m_object ? A::adopt<KTBTable>(m_object->findTable(table), m_model) : KTBTable();
}

int KTBTables::count() const { return m_object ? m_object->count() : 0; }

// Like the other items and records methods except the one of KTBRecordList, this leaves the range
// check to the engine.
KTBTable KTBTables::items(int index) const
{
    if (!m_object)
        return KTBTable();
    return A::adopt<KTBTable>(m_object->items(index), m_model);
}

KTBTable KTBTables::find(const QString &table) const
{
    return m_object ? A::adopt<KTBTable>(m_object->find(table), m_model) : KTBTable();
}

KTBTable KTBTables::New(int tableKind) const
{
    return m_object ? A::adopt<KTBTable>(m_object->New(tableKind), m_model) : KTBTable();
}

// Both handles must be non-null, otherwise the call does nothing. The same holds for the methods
// below that take a record or a source table.
void KTBTables::add(const KTBTable &table) const
{
    if (m_object && table.intf())
        m_object->add(table.intf());
}

void KTBTables::remove(const QString &table) const
{
    if (m_object)
        m_object->remove(table);
}

// ---- KTBTable ----

QString KTBTable::name() const { return m_object ? m_object->name() : QString(); }
QString KTBTable::nameSpace() const { return m_object ? m_object->nameSpace() : QString(); }
QString KTBTable::displayName() const { return m_object ? m_object->displayName() : QString(); }
int KTBTable::tableKind() const { return m_object ? m_object->tableKind() : 0; }
void KTBTable::setName(const QString &name) const
{
    if (m_object)
        m_object->setName(name);
}
void KTBTable::setNameSpace(const QString &nameSpace) const
{
    if (m_object)
        m_object->setNameSpace(nameSpace);
}
void KTBTable::setDisplayName(const QString &name) const
{
    if (m_object)
        m_object->setDisplayName(name);
}
int KTBTable::recordCount() const { return m_object ? m_object->recordCount() : 0; }

// Both output pointers must be valid, since they are written without a check. On false they are
// left untouched, so a caller must not read them then: false means a null handle or a table
// without the change interface.
bool ktbTableChangeStamp(const KTBTable &table, uint64_t *serial, uint64_t *changes)
{
    IKTBTable *object = A::object(table);
    IKTBTableChanges *stamp = nullptr;
    if (!object || object->QueryInterface(IID_IKTBTableChanges, reinterpret_cast<void **>(&stamp)) != S_OK || !stamp)
        return false;
    stamp->changeStamp(*serial, *changes);
    stamp->Release();
    return true;
}

KTBRecord KTBTable::records(int index) const
{
    if (!m_object)
        return KTBRecord();
    return A::adopt<KTBRecord>(m_object->records(index), m_model);
}

KTBRecord KTBTable::locate(const QString &field, const QVariant &value) const
{
    return m_object ? A::adopt<KTBRecord>(m_object->locate(field, value), m_model) : KTBRecord();
}

KTBRecord KTBTable::findByID(int id) const
{
    return m_object ? A::adopt<KTBRecord>(m_object->findByID(id), m_model) : KTBRecord();
}

KTBRecord KTBTable::newRecord() const
{
    return m_object ? A::adopt<KTBRecord>(m_object->newRecord(), m_model) : KTBRecord();
}

void KTBTable::append(const KTBRecord &record) const
{
    if (m_object && record.intf())
        m_object->append(record.intf());
}

// Hands all records to the engine in one insertRecords call instead of one append per record. Null
// handles in the vector are skipped, so with three entries, one of them null, the list receives
// two. The result is the count that the engine reports.
int KTBTable::appendRecords(const QVector<KTBRecord> &records) const
{
    if (!m_object || records.isEmpty())
        return 0;
    // The temporary engine handle lives until the end of this statement, long enough for the call.
    // If no engine is loaded yet, ktbEngine() loads it here and may raise before there is a list
    // to release.
    IKTBRecordList *list = ktbEngine().intf()->createRecordList();
    int added = 0;
    // The list is a raw counted pointer with no handle to free it, so an exception from add or
    // insertRecords must release it on the way out. The exception itself passes on unchanged.
    try {
        for (const KTBRecord &record : records)
            if (record.intf())
                list->add(record.intf());
        added = m_object->insertRecords(list);
    } catch (...) {
        list->Release();
        throw;
    }
    list->Release();
    return added;
}

void KTBTable::insert(int index, const KTBRecord &record) const
{
    if (m_object && record.intf())
        m_object->insert(index, record.intf());
}

void KTBTable::remove(const KTBRecord &record) const
{
    if (m_object && record.intf())
        m_object->remove(record.intf());
}

void KTBTable::clear() const
{
    if (m_object)
        m_object->clear();
}

// A null handle on either side counts as nothing copied and returns 0.
int KTBTable::appendFrom(const KTBTable &source) const
{
    return m_object && source.intf() ? m_object->appendFrom(source.intf()) : 0;
}

KTBRecordList KTBTable::createRecordList(const QString &condition, IKTBFilterRecordEvent *event) const
{
    return m_object ? A::adopt<KTBRecordList>(m_object->createRecordList(condition, event), m_model) : KTBRecordList();
}

KTBTableSchema KTBTable::schema() const
{
    return m_object ? A::adopt<KTBTableSchema>(m_object->tableSchema(), m_model) : KTBTableSchema();
}

KTBTableSchema KTBTable::tableSchema() const { return schema(); }

// Asks the schema, so no record is needed and an empty table answers too. It returns -1 for a null
// table and when the schema or its field list is missing; otherwise the result is what indexOf
// gives.
int KTBTable::fieldIndex(const QString &name) const
{
    if (!m_object)
        return -1;
    int index = -1;
    if (IKTBTableSchema *schema = m_object->tableSchema()) {
        // Each level is released inside the block that obtained it, so a null further in still
        // frees the levels outside it.
        if (IKTBFieldSchemas *fields = schema->fieldSchemas()) {
            index = fields->indexOf(name);
            fields->Release();
        }
        schema->Release();
    }
    return index;
}

// ---- KTBRecord ----

int KTBRecord::id() const { return m_object ? m_object->id() : 0; }
int KTBRecord::fieldCount() const { return m_object ? m_object->fieldCount() : 0; }

KTBField KTBRecord::fields(int index) const
{
    if (!m_object)
        return KTBField();
    // The record is passed along so that the field handle keeps it: the field stays linked even
    // after this record handle is gone.
    return A::adoptField(m_object->fields(index), m_object, m_model);
}

// The engine raises for an absent name; the schema answers without an exception.
KTBField KTBRecord::findField(const QString &name) const
{
    if (!m_object)
        return KTBField();
    int index = -1;
    // Tells "the schema has no such name" from "no schema could be asked". Both leave index at -1,
    // but only the second falls back to the engine's own search.
    bool known = false;
    if (IKTBTable *table = m_object->table()) {
        if (IKTBTableSchema *schema = table->tableSchema()) {
            if (IKTBFieldSchemas *fields = schema->fieldSchemas()) {
                index = fields->indexOf(name);
                known = true;
                fields->Release();
            }
            schema->Release();
        }
        table->Release();
    }
    if (!known) {
        try {
            // Reached only without a field list. A KTBException from the search becomes a null
            // handle; exceptions of other types still reach the caller.
            return A::adoptField(m_object->findField(name), m_object, m_model);
        } catch (const KTBException &) {
            return KTBField();
        }
    }
    // With the schema known, index -1 gives a null handle, while index 2 fetches the third field.
    return index < 0 ? KTBField() : A::adoptField(m_object->fields(index), m_object, m_model);
}

// The default for a null handle looks like a real value: an empty string here, 0 or false in the
// methods below. Where the difference matters, test the handle itself.
QString KTBRecord::asString(const QString &name) const { return m_object ? m_object->asString(name) : QString(); }
int32_t KTBRecord::asInteger(const QString &name) const { return m_object ? m_object->asInteger(name) : 0; }
int64_t KTBRecord::asInt64(const QString &name) const { return m_object ? m_object->asInt64(name) : 0; }
double KTBRecord::asFloat(const QString &name) const { return m_object ? m_object->asFloat(name) : 0.0; }
bool KTBRecord::asBoolean(const QString &name) const { return m_object ? m_object->asBoolean(name) : false; }
QVariant KTBRecord::value(const QString &name) const { return m_object ? m_object->value(name) : QVariant(); }

KTBTable KTBRecord::asTable(const QString &name) const
{
    return m_object ? A::adopt<KTBTable>(m_object->asTable(name), m_model) : KTBTable();
}

// A null handle counts as both null and invalid, so code that checks first never takes its default
// for data.
bool KTBRecord::isNull(const QString &name) const { return m_object ? m_object->isNull(name) : true; }
bool KTBRecord::isInvalid(const QString &name) const { return m_object ? m_object->isInvalid(name) : true; }

QString KTBRecord::asStringOf(int index) const { return m_object ? m_object->asStringOf(index) : QString(); }
int64_t KTBRecord::asInt64Of(int index) const { return m_object ? m_object->asInt64Of(index) : 0; }
double KTBRecord::asFloatOf(int index) const { return m_object ? m_object->asFloatOf(index) : 0.0; }
bool KTBRecord::asBooleanOf(int index) const { return m_object ? m_object->asBooleanOf(index) : false; }
KTBTable KTBRecord::asTableOf(int index) const
{
    return m_object ? A::adopt<KTBTable>(m_object->asTableOf(index), m_model) : KTBTable();
}
bool KTBRecord::isNullOf(int index) const { return m_object ? m_object->isNullOf(index) : true; }
bool KTBRecord::isInvalidOf(int index) const { return m_object ? m_object->isInvalidOf(index) : true; }

void KTBRecord::setAsString(const QString &name, const QString &value) const
{
    if (m_object)
        m_object->setAsString(name, value);
}
void KTBRecord::setAsInteger(const QString &name, int32_t value) const
{
    if (m_object)
        m_object->setAsInteger(name, value);
}
void KTBRecord::setAsInt64(const QString &name, int64_t value) const
{
    if (m_object)
        m_object->setAsInt64(name, value);
}
void KTBRecord::setAsFloat(const QString &name, double value) const
{
    if (m_object)
        m_object->setAsFloat(name, value);
}
void KTBRecord::setAsBoolean(const QString &name, bool value) const
{
    if (m_object)
        m_object->setAsBoolean(name, value);
}
void KTBRecord::setValue(const QString &name, const QVariant &value) const
{
    if (m_object)
        m_object->setValue(name, value);
}
// Can only set a field to null, since the flag passed is always true. To leave that state, assign
// a value.
void KTBRecord::setIsNull(const QString &name) const
{
    if (m_object)
        m_object->setIsNull(name, true);
}
void KTBRecord::assign(const KTBRecord &source) const
{
    if (m_object && source.intf())
        m_object->assign(source.intf());
}

// ---- KTBRecordList ----

int KTBRecordList::count() const { return m_object ? m_object->count() : 0; }

KTBRecord KTBRecordList::records(int index) const
{
    // A null handle returns before the range check, so it gives a null record for any index and
    // never raises.
    if (!m_object)
        return KTBRecord();
    // Checked here, before the engine is asked: with count 3 the indexes 0 to 2 pass, while -1 and
    // 3 raise an exception that names the index.
    if (index < 0 || index >= m_object->count())
        throw KTBException(QCoreApplication::translate("KTB", "Record list index out of range (%1)").arg(index));
    return A::adopt<KTBRecord>(m_object->records(index), m_model);
}

// ---- KTBField ----

QString KTBField::fieldName() const { return m_object ? m_object->fieldName() : QString(); }
int KTBField::dataType() const { return m_object ? m_object->dataType() : 0; }
int KTBField::fieldKind() const { return m_object ? m_object->fieldKind() : 0; }
// A null handle gives -1 because 0 is the position of a real first field.
int KTBField::index() const { return m_object ? m_object->index() : -1; }
bool KTBField::isNull() const { return m_object ? m_object->isNull() : true; }
// The engine's name for this state is isIllegal; the handles call it invalid throughout.
bool KTBField::isInvalid() const { return m_object ? m_object->isIllegal() : true; }
QString KTBField::asString() const { return m_object ? m_object->asString() : QString(); }
int32_t KTBField::asInteger() const { return m_object ? m_object->asInteger() : 0; }
int64_t KTBField::asInt64() const { return m_object ? m_object->asInt64() : 0; }
double KTBField::asFloat() const { return m_object ? m_object->asFloat() : 0.0; }
bool KTBField::asBoolean() const { return m_object ? m_object->asBoolean() : false; }
QVariant KTBField::value() const { return m_object ? m_object->asVariant() : QVariant(); }

KTBTable KTBField::asTable() const
{
    return m_object ? A::adopt<KTBTable>(m_object->asTable(), m_model) : KTBTable();
}

// ---- schemas ----

QString KTBTableSchema::name() const { return m_object ? m_object->name() : QString(); }

KTBFieldSchemas KTBTableSchema::fieldSchemas() const
{
    return m_object ? A::adopt<KTBFieldSchemas>(m_object->fieldSchemas(), m_model) : KTBFieldSchemas();
}

KTBFieldSchema KTBTableSchema::findFieldSchema(const QString &name) const
{
    return m_object ? A::adopt<KTBFieldSchema>(m_object->findFieldSchema(name), m_model) : KTBFieldSchema();
}

int KTBFieldSchemas::count() const { return m_object ? m_object->count() : 0; }

KTBFieldSchema KTBFieldSchemas::items(int index) const
{
    if (!m_object)
        return KTBFieldSchema();
    return A::adopt<KTBFieldSchema>(m_object->items(index), m_model);
}

KTBFieldSchema KTBFieldSchemas::find(const QString &name) const
{
    return m_object ? A::adopt<KTBFieldSchema>(m_object->find(name), m_model) : KTBFieldSchema();
}

// The new field schema comes back as a handle so that the caller can go on to set its name and
// type. A null result means that there was no list or that the engine gave nothing.
KTBFieldSchema KTBFieldSchemas::add(int fieldKind) const
{
    return m_object ? A::adopt<KTBFieldSchema>(m_object->add(fieldKind), m_model) : KTBFieldSchema();
}

QString KTBFieldSchema::fieldName() const { return m_object ? m_object->fieldName() : QString(); }
QString KTBFieldSchema::displayName() const { return m_object ? m_object->displayName() : QString(); }
int KTBFieldSchema::dataType() const { return m_object ? m_object->dataType() : 0; }
int KTBFieldSchema::fieldKind() const { return m_object ? m_object->fieldKind() : 0; }
// The one boolean getter of this class whose default is true: a null handle reports a Unicode
// field.
bool KTBFieldSchema::isUniCode() const { return m_object ? m_object->isUniCode() : true; }

void KTBFieldSchema::setFieldName(const QString &name) const
{
    if (m_object)
        m_object->setFieldName(name);
}
void KTBFieldSchema::setDisplayName(const QString &name) const
{
    if (m_object)
        m_object->setDisplayName(name);
}
void KTBFieldSchema::setDataType(int dataType) const
{
    if (m_object)
        m_object->setDataType(dataType);
}
void KTBFieldSchema::setIsUniCode(bool value) const
{
    if (m_object)
        m_object->setIsUniCode(value);
}

KTBTableSchema KTBFieldSchema::nestedTableSchema() const
{
    // Only a field schema that offers the nested table interface has an inner schema. For the
    // others, and for a null handle, the query fails and the result is a null handle.
    IKTBNestedTableFieldSchema *nested = query<IKTBNestedTableFieldSchema>(m_object, IID_IKTBNestedTableFieldSchema);
    if (!nested)
        return KTBTableSchema();
    KTBTableSchema schema = A::adopt<KTBTableSchema>(nested->nestedTableSchema(), m_model);
    // Only the queried interface goes here; the schema handle owns its own reference and stays
    // usable.
    nested->Release();
    return schema;
}

// Turns a general field schema into a foreign key one by asking for that interface. A field of
// another kind gives a null handle, so this also serves as the test for a foreign key. query has
// already counted the object, so only the model needs a new reference.
KTBForeignKeyFieldSchema::KTBForeignKeyFieldSchema(const KTBFieldSchema &field)
    : m_object(query<IKTBForeignKeyFieldSchema>(field.intf(), IID_IKTBForeignKeyFieldSchema))
{
    if (m_object) {
        // Taken from the field's handle instead of being looked up again, so the new handle is
        // anchored to the same model, or to none if the field had none.
        m_model = A::anchor(field);
        addRef(m_model);
    }
}

QString KTBForeignKeyFieldSchema::masterTableName() const { return m_object ? m_object->masterTableName() : QString(); }

void KTBForeignKeyFieldSchema::setMasterTableName(const QString &name) const
{
    if (m_object)
        m_object->setMasterTableName(name);
}

// ---- views, modes and by-position values ----

KTBView KTBTable::view() const
{
    // This is the table object itself seen through its view interface, not a new view as
    // createView gives. The reference from the query is the one that adopt takes over.
    return m_object ? A::adopt<KTBView>(query<IKTBView>(m_object, IID_IKTBView), m_model) : KTBView();
}

KTBView KTBTable::createView(const QString &filter) const
{
    // The null second argument means that no filter object is passed, so the view depends on the
    // filter text alone.
    return m_object ? A::adopt<KTBView>(m_object->createView(filter, nullptr), m_model) : KTBView();
}

int KTBTable::mode() const { return m_object ? m_object->mode() : 0; }
void KTBTable::setMode(int mode) const
{
    if (m_object)
        m_object->setMode(mode);
}

int KTBView::recordCount() const { return m_object ? m_object->recordCount() : 0; }
KTBRecord KTBView::records(int index) const
{
    return m_object ? A::adopt<KTBRecord>(m_object->records(index), m_model) : KTBRecord();
}
KTBTable KTBView::table() const { return m_object ? A::adopt<KTBTable>(m_object->table(), m_model) : KTBTable(); }

int32_t KTBRecord::asIntegerOf(int index) const { return m_object ? m_object->asIntegerOf(index) : 0; }
uint64_t KTBRecord::asUInt64Of(int index) const { return m_object ? m_object->asUInt64Of(index) : 0; }
GUID KTBRecord::asGUIDOf(int index) const { return m_object ? m_object->asGUIDOf(index) : GUID{}; }
QVariant KTBRecord::valueOf(int index) const { return m_object ? m_object->valueOf(index) : QVariant(); }
QString KTBRecord::expressionOf(int index) const { return m_object ? m_object->expressionOf(index) : QString(); }
// A null handle gives -1, which keeps it apart from a record at position 0.
int KTBRecord::recNo() const { return m_object ? m_object->recNo() : -1; }
KXPData KTBRecord::evalExpr(const QString &expression) const
{
    return m_object ? KXPData::adopt(m_object->evalExpr(expression)) : KXPData();
}
void KTBRecord::setAsGUID(const QString &name, const GUID &value) const
{
    if (m_object)
        m_object->setAsGUID(name, value);
}

int KTBFieldSchema::index() const { return m_object ? m_object->index() : -1; }
bool KTBFieldSchema::caseSensitive() const { return m_object ? m_object->caseSensitive() : false; }
int KTBFieldSchema::tag() const { return m_object ? m_object->tag() : 0; }
QString KTBFieldSchema::extData() const { return m_object ? m_object->extData() : QString(); }

// Copies code and value of each definition into a plain list, so the result no longer depends on
// the engine's objects. The engine's order is kept and repeated codes stay as separate pairs.
QVector<QPair<QString, QString>> KTBFieldSchema::extProps() const
{
    QVector<QPair<QString, QString>> props;
    IKTBExtPropDefs *defs = m_object ? m_object->extPropDefs() : nullptr;
    if (!defs)
        return props;
    for (int i = 0; i < defs->count(); ++i) {
        IKTBExtPropDef *def = defs->items(i);
        // An empty slot is skipped, so the list can be shorter than count().
        if (!def)
            continue;
        props.append(qMakePair(def->code(), def->value()));
        // items() returned a reference for this one definition; without the release every pass
        // would leak one.
        def->Release();
    }
    defs->Release();
    return props;
}

// ---- table persistence ----

KTBTablePersistent::KTBTablePersistent(const KTBTable &table)
    : m_table(table), m_persistent(query<IKTBTablePersistent>(table.intf(), IID_IKTBTablePersistent))
{
}

// The interface is released here in the body, before the table handle member is destroyed and
// gives up the table.
KTBTablePersistent::~KTBTablePersistent() { release(m_persistent); }

namespace {
[[noreturn]] void raiseNoTable()
{
    throw KTBException(QCoreApplication::translate("KTB", "The table handle is null"));
}
} // namespace

void KTBTablePersistent::saveToXMLNode(QDomElement &element, bool compress) const
{
    // Also true for a table that does not offer the persistence interface, since the query then
    // left the pointer null.
    if (!m_persistent)
        raiseNoTable();
    m_persistent->saveToXMLNode(element, compress ? 1 : 0);
}

void KTBTablePersistent::loadFromXMLNode(const QDomElement &element) const
{
    if (!m_persistent)
        raiseNoTable();
    // The engine reads whole table documents: the element's attributes and children become
    // one under the document's own root.
    QDomDocument document;
    // The root always gets this name and the element's own tag is dropped, so the caller may keep
    // the table under any tag.
    QDomElement root = document.createElement(QStringLiteral("KTBTempTable"));
    document.appendChild(root);
    // Attributes are not child nodes, so the loop over the children below would miss them and they
    // are copied separately.
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        root.setAttribute(attribute.name(), attribute.value());
    }
    // The children belong to the caller's document. importNode with true makes deep copies owned
    // by the new one, so the caller's element keeps its content.
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
        root.appendChild(document.importNode(child, true));
    // An indent of -1 writes no extra white space, so none can end up among the values that the
    // engine reads.
    QByteArray bytes = document.toByteArray(-1);
    // The buffer reads from bytes without copying it, so bytes must stay alive and unchanged until
    // the load returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    m_persistent->loadFromDevice(&buffer, 0);
}

void KTBTablePersistent::saveToDevice(QIODevice *device) const
{
    if (!m_persistent)
        raiseNoTable();
    m_persistent->saveToDevice(device);
}

void KTBTablePersistent::loadFromDevice(QIODevice *device) const
{
    if (!m_persistent)
        raiseNoTable();
    m_persistent->loadFromDevice(device, 0);
}

// Empty text needs its own case, because split would return a list with one empty string. Empty
// parts inside the text are kept: "a;;b" split at ";" gives "a", "" and "b", so positions stay in
// step with the delimiters.
QStringList extractDelimitedStrings(const QString &text, QChar delimiter)
{
    if (text.isEmpty())
        return QStringList();
    return text.split(delimiter);
}

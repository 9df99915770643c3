// The table object: construction and destruction, interfaces, names, status levels and their
// transitions, the modification guard, the schema owner, events and command switches.
#include "ktbviewobservers.h"
#include "ktbviews.h"
#include "ktbtable.h"
#include "ktbrecordheap.h"
#include "ktbrecordinput.h"
#include "ktbrecordstream.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QMutexLocker>
#include "ktbexprevaluator.h"
#include "ktbschemarefgraph.h"
#include "kbinaryio.h"
#include "kconvert.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "knumeric.h"
#include "ktbcommandcenter.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbeventcontainers.h"
#include "ktbeventlists.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbindexfiles.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodifyrules.h"
#include "ktbnames.h"
#include "ktbrecord.h"
#include "ktbrecordidhash.h"
#include "ktbrecordkeys.h"
#include "ktbrecordproxy.h"
#include "ktbtablecompanions.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbfileforms.h"
#include "ktbcontainers.h"
#include "ktbkeyvalues.h"
#include "ktbliststrings.h"
#include "ktbmodelparser.h"
#include "ktbvariables.h"
#include "ktbmacroconditionparser.h"
#include "ktbmacrodefs.h"
#include "ktbsymbolrefs.h"
#include "ktbxmldocreader.h"
#include "ktbxmlwriter.h"
#include <QSet>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr const char *kTableVersion = "2.5.12";
// validateData fills %d with the record number, then the table's full name and the field name one
// after the other through %s, so a translation has to keep the table before the field.
constexpr const char *kNotUnique = "Data in No.%d record in Table[%s] in error: data in field[%s] are not unique";
// The placeholders are numbered and each is filled by its own token: %1 the table, %2 the field,
// %3 the value. A translation may therefore put them in any order.
constexpr const char *kForeignKeyMissing =
    "Field value[%3] of [%1] table foreign key field [%2] does not exist in master table";
constexpr const char *kCircularParent = "Circular reference of field value [%d] of [%s]table foreign key field[%s]";
constexpr int kUniqueViolation = 4006;
constexpr int kForeignKeyMissingCode = 7016;
constexpr int kCircularParentCode = 7017;

// Gives the error calls the interface form of a record's field. It adds no reference, so the
// result is for immediate use only.
IKTBField *fieldInterface(CKTBRecord *record, int index)
{
    return static_cast<IKTBField *>(record->fieldAt(index));
}

// Whether a stored value of the field can fail its own check: a required value, a constraint,
// a key-macro code or an enumeration value. Keys are the record-ID index's: one below the start
// value is still a key, the start value only bounds the keys handed out.
bool validatesStoredValue(CKTBTableSchema *schema, CKTBFieldSchema *fs)
{
    switch (fs->fieldKind()) {
    case fkNestedTable:
    case fkPrimaryKey:
        return false;
    case fkEnum:
        return true;
    default:
        return fs->required() || fs->constraintParser() || schema->isKeyValueMacroCodeField(fs);
    }
}

// Gives each table its own number. The counter is raised before it is returned, so the first table
// gets 1, and it is atomic so that tables made on different threads do not share a number.
uint64_t nextTableSerial()
{
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}
} // namespace

// A new table has no schema yet: createSchema() has to run before anything that uses m_schema
// unchecked. The context comes from the container's model when there is one; a table made without
// it gets a context later through setTables().
CKTBTable::CKTBTable(CKTBTables *tables) : m_tables(tables), m_serial(nextTableSerial())
{
    if (tables && tables->model())
        m_context = tables->model()->context();
    m_indexFiles = new CKTBIndexFiles(this);
    m_indexFiles->AddRef();
    // A loaded table's key trees wait for their first lookup: a load pays for its records only.
    m_indexFiles->setDeferredBuild(true);
    m_rowRefMacroDefs = new CKTBRowRefMacroDefs();
    m_keyValueMacroDefs = new CKTBKeyValueMacroDefs();
}

CKTBTable::~CKTBTable()
{
    // The order matters here. forgetRecords() still clears m_idHash, so the hash is deleted after
    // it, and the schema is released only after the record proxy, the index files and the records
    // that were built on it.
    delete m_newRecordLayout;
    ktbDropFieldLookups(m_fieldLookups);
    ktbReleaseModifyRules(this);
    kSafeRelease(m_viewObservers);
    delete m_keyValueMacroDefs;
    m_keyValueMacroDefs = nullptr;
    delete m_rowRefMacroDefs;
    m_rowRefMacroDefs = nullptr;
    kSafeRelease(m_recordProxy);
    delete m_designStream;
    m_designStream = nullptr;
    kSafeRelease(m_designTable);
    kSafeRelease(m_indexFiles);
    forgetRecords();
    kSafeRelease(m_idGenerator);
    if (m_schema) {
        m_schema->Release();
        m_schema = nullptr;
    }
    m_sortFields.clear();
    delete m_idHash;
    m_idHash = nullptr;
    delete m_positionFilter;
    delete m_pendingParserFields;
}

// Records that outlive the table keep their data but no longer point at it.
void CKTBTable::forgetRecords()
{
    ++m_changeCount;
    // The records' blocks go back to the heap together at the end, not one lock each.
    ktbheap::Run run;
    for (int i = m_records.count() - 1; i >= 0; --i) {
        CKTBRecord *record = m_records[i];
        // A count above one means somebody besides the list holds the record. Such a record loses
        // its number and its table pointer, so it cannot reach a table that is gone; the others
        // simply go with the list.
        if (record && record->refCount() > 1) {
            record->setRecNo(-1);
            record->setTable(nullptr);
        }
    }
    if (m_idHash)
        m_idHash->clear();
    m_records.clear();
    ++m_changeCount;
    // The keys are copied and the container is emptied before the loop, so the loop walks its own
    // list whatever setTable() does to m_unlinkedRecords.
    const QList<CKTBRecord *> unlinked = m_unlinkedRecords.keys();
    m_unlinkedRecords.clear();
    for (CKTBRecord *record : unlinked)
        record->setTable(nullptr);
    m_unlinkedRecords.clear();
}

// Each interface needs its own static_cast because the base classes sit at different addresses
// inside the object. A match adds one reference for the caller; an unknown id goes to the base
// class, which answers for itself and does not pass through the AddRef here.
HRESULT CKTBTable::_QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IKTBTable)
        *out = static_cast<IKTBTable *>(this);
    else if (iid == IID_IKTBView)
        *out = static_cast<IKTBView *>(this);
    else if (iid == IID_IKTBTablePersistent)
        *out = static_cast<IKTBTablePersistent *>(this);
    else if (iid == IID_IKTBTableChanges)
        *out = static_cast<IKTBTableChanges *>(this);
    else
        return KInterfaceObject::_QueryInterface(iid, out);
    AddRef();
    return S_OK;
}

// Callers count on this not returning: the statements after a raise() go on as if the condition
// had been met, with no return between them.
void CKTBTable::raise(const char *message, int code)
{
    ktbTableError(getKTBi18nStr(message), static_cast<IKTBTable *>(this), code);
}

void CKTBTable::raiseFmt(const char *message, const QString &arg, int code)
{
    ktbTableErrorFmt(getKTBi18nStr(message), arg, static_cast<IKTBTable *>(this), code);
}

void CKTBTable::raiseFmtInt(const char *message, int value, int code)
{
    ktbTableErrorFmtInt(getKTBi18nStr(message), value, static_cast<IKTBTable *>(this), code);
}

// ---- owners ----

CKTBDatabase *CKTBTable::ownerDatabase() const
{
    // The way up is table, container, database, model. A scratch table has no container, so this
    // and ownerModel() give null for it and callers have to test the result.
    return m_tables ? m_tables->database() : nullptr;
}

CKTBModel *CKTBTable::ownerModel() const
{
    CKTBDatabase *db = ownerDatabase();
    return db ? db->ownerModel() : nullptr;
}

CKTBVariableRegister *CKTBTable::variables() const
{
    return nullptr;
}

// Unlike ownerModel(), this hands out a counted interface, and the caller has to release it. The
// same holds for databaseInterface(), tableSchema(), indexFiles() and table().
IKTBModel *CKTBTable::modelInterface()
{
    CKTBModel *m = ownerModel();
    if (!m)
        return nullptr;
    IKTBModel *intf = m->modelIntf();
    intf->AddRef();
    return intf;
}

IKTBDatabase *CKTBTable::databaseInterface()
{
    CKTBDatabase *db = ownerDatabase();
    if (!db)
        return nullptr;
    IKTBDatabase *intf = static_cast<IKTBDatabase *>(db);
    intf->AddRef();
    return intf;
}

// The context is replaced only when the new container has a model. After a table is taken out of
// its container m_context still holds the former context, so a context that is set does not prove
// that ownerModel() gives one.
void CKTBTable::setTables(CKTBTables *tables)
{
    if (tables == m_tables)
        return;
    m_tables = tables;
    CKTBModel *m = tables ? tables->model() : nullptr;
    if (m)
        m_context = m->context();
}

// ---- names (the schema's) ----

QString CKTBTable::nameSpace() { return m_schema ? m_schema->nameSpace() : QString(); }
// The getters of this group answer with an empty string while there is no schema, but the setters
// write straight through m_schema, so createSchema() has to come first.
void CKTBTable::setNameSpace(const QString &value) { m_schema->setNameSpace(value); }
QString CKTBTable::name() { return m_schema ? m_schema->name() : QString(); }
void CKTBTable::setName(const QString &value) { m_schema->setName(value); }
QString CKTBTable::aliasName() { return m_schema ? m_schema->aliasName() : QString(); }
void CKTBTable::setAliasName(const QString &value) { m_schema->setAliasName(value); }
void CKTBTable::setFullName(const QString &value) { m_schema->setFullName(value); }
void CKTBTable::setFullAliasName(const QString &value) { m_schema->setFullAliasName(value); }
QString CKTBTable::displayName() { return m_schema ? m_schema->displayName() : QString(); }
void CKTBTable::setDisplayName(const QString &value) { m_schema->setDisplayName(value); }
QString CKTBTable::catalog() { return m_schema ? m_schema->catalog() : QString(); }
void CKTBTable::setCatalog(const QString &value) { m_schema->setCatalog(value); }

// With name space "a" and name "Orders" the result is "a:Orders"; with an empty name space it is
// plain "Orders", without the colon.
QString CKTBTable::fullName()
{
    const QString ns = nameSpace();
    return ns.isEmpty() ? name() : ns + QLatin1Char(':') + name();
}

QString CKTBTable::fullAliasName()
{
    const QString ns = nameSpace();
    return ns.isEmpty() ? aliasName() : ns + QLatin1Char(':') + aliasName();
}

void CKTBTable::fullName(QString &out)
{
    out = fullName();
}

QString CKTBTable::version()
{
    return QString::fromLatin1(kTableVersion);
}

// Empty text matches any table. Otherwise the database part has to fit first, then the name part
// is compared without regard to case. A table with name space "a", name "Orders" and alias "O"
// answers to "orders", "o", "a:orders" and "a:o".
bool CKTBTable::matchesName(const QString &text)
{
    if (text.isEmpty())
        return true;
    QString dbPart, namePart;
    splitQualifiedName(text, dbPart, namePart, tableKind() == tkNestedTable);
    CKTBDatabase *db = ownerDatabase();
    // Without a database there is nothing to check the database part against, so no real name
    // matches, not even the table's own; only text that splits into two empty parts does.
    if (!db)
        return dbPart.isEmpty() && namePart.isEmpty();
    if (!db->sameName(dbPart))
        return false;
    if (namePart.compare(name(), Qt::CaseInsensitive) == 0)
        return true;
    const QString alias = aliasName();
    if (!alias.isEmpty() && namePart.compare(alias, Qt::CaseInsensitive) == 0)
        return true;
    // The qualified forms are tried only with a name space, since without one they equal the short
    // names already compared. An empty alias is left out as well, or "a:" alone would match.
    const QString ns = nameSpace();
    if (!ns.isEmpty() && namePart.compare(fullName(), Qt::CaseInsensitive) == 0)
        return true;
    return !ns.isEmpty() && !alias.isEmpty() && namePart.compare(fullAliasName(), Qt::CaseInsensitive) == 0;
}

// Resolves a name as seen from this table: two empty parts mean the table itself, an empty or own
// database name searches this table first and then its database, and any other database name goes
// to the model. Null means not found, or no owner to ask.
CKTBTable *CKTBTable::findTable(const QString &databaseName, const QString &tableName)
{
    if (databaseName.isEmpty() && tableName.isEmpty())
        return this;
    CKTBDatabase *db = ownerDatabase();
    if (databaseName.isEmpty() || (db && db->sameName(databaseName))) {
        if (matchesName(tableName))
            return this;
        return db ? db->findTableFrom(tableName, this) : nullptr;
    }
    CKTBModel *m = ownerModel();
    return m ? m->findTable(databaseName, tableName, this) : nullptr;
}

// The position is looked up by full name and not by pointer, and only for an attached table;
// otherwise the answer is -1.
int32_t CKTBTable::indexInDatabase()
{
    if (!m_attached || !m_tables)
        return -1;
    return m_tables->indexOf(fullName());
}

// ---- schema owner ----

bool CKTBTable::isDatabaseName(const QString &name)
{
    // An empty name stands for the table's own database, so it is accepted even when the table has
    // none.
    if (name.isEmpty())
        return true;
    CKTBDatabase *db = ownerDatabase();
    return db && db->sameName(name);
}

bool CKTBTable::hasDatabase(const QString &name)
{
    return findDatabase(name) != nullptr;
}

bool CKTBTable::isOwnName(const QString &name)
{
    return matchesName(name);
}

CKTBDatabase *CKTBTable::findDatabase(const QString &name)
{
    CKTBModel *m = ownerModel();
    return m ? m->findDatabase(name) : nullptr;
}

CKTBTableSchema *CKTBTable::findTableSchema(const QString &databaseName, const QString &tableName)
{
    CKTBTable *t = findTable(databaseName, tableName);
    return t ? t->schema() : nullptr;
}

// ---- schema ----

void CKTBTable::createSchema()
{
    // The new schema is built and referenced before the old one is released, so a constructor that
    // throws leaves m_schema as it was.
    CKTBTableSchema *schema = new CKTBTableSchema(this);
    schema->AddRef();
    if (m_schema)
        m_schema->Release();
    m_schema = schema;
}

IKTBTableSchema *CKTBTable::tableSchema()
{
    if (!m_schema)
        return nullptr;
    IKTBTableSchema *intf = static_cast<IKTBTableSchema *>(m_schema);
    intf->AddRef();
    return intf;
}

void CKTBTable::registerSchemas()
{
    CKTBModel *m = ownerModel();
    if (!m || !m_schema)
        return;
    // The schema and the schemas of its nested-table fields, theirs too.
    std::vector<CKTBTableSchema *> schemas;
    // Walks depth first, each schema before the ones nested in it, so a table with a nested table
    // that holds another one yields three schemas, outermost first. It is a std::function because
    // the lambda has to call itself.
    std::function<void(CKTBTableSchema *)> collect = [&](CKTBTableSchema *schema) {
        schemas.push_back(schema);
        for (int32_t f = 0, n = schema->fieldCount(); f < n; ++f) {
            CKTBFieldSchema *field = schema->fieldSchemaAt(f);
            if (field->fieldKind() == fkNestedTable)
                if (CKTBTableSchema *nested = field->nestedTableSchema())
                    collect(nested);
        }
    };
    collect(m_schema);
    m->registerSchemas(schemas);
}

IKTBIDGenerator *CKTBTable::idGenerator()
{
    if (m_idGenerator)
        m_idGenerator->AddRef();
    return m_idGenerator;
}

void CKTBTable::setIDGenerator(IKTBIDGenerator *generator)
{
    if (generator == m_idGenerator)
        return;
    // The new generator is referenced before the old one is released, in case the old one holds
    // the last reference to it. Null is allowed and just drops the current generator.
    if (generator)
        generator->AddRef();
    kSafeRelease(m_idGenerator);
    m_idGenerator = generator;
}

IKTBIndexFiles *CKTBTable::indexFiles()
{
    if (!m_indexFiles)
        return nullptr;
    IKTBIndexFiles *intf = static_cast<IKTBIndexFiles *>(m_indexFiles);
    intf->AddRef();
    return intf;
}

IKXPEngine *CKTBTable::expressionEngine()
{
    CKTBModel *m = ownerModel();
    return m ? m->engineObj() : nullptr;
}

// The counted form of expressionEngine(): the caller has to release what it gets here, while
// expressionEngine() lends the pointer without a reference.
IKXPEngine *CKTBTable::kxpEngine()
{
    IKXPEngine *engine = expressionEngine();
    if (engine)
        reinterpret_cast<IUnknown *>(engine)->AddRef();
    return engine;
}

IKTBTable *CKTBTable::table()
{
    AddRef();
    return static_cast<IKTBTable *>(this);
}

// The table takes ownership of the filter and deletes the one it had. Setting the same filter
// again has to return early, or it would be deleted and then kept.
void CKTBTable::setPositionFilter(KTBPositionFilter *filter)
{
    if (filter == m_positionFilter)
        return;
    delete m_positionFilter;
    m_positionFilter = filter;
}

// ---- status levels ----

void CKTBTable::setLevel(int32_t level)
{
    // The layout for new records depends on the fields, which may change at design level. It is
    // dropped only on the way there and survives changes between loading and operating.
    if (level == mdDesign) {
        delete m_newRecordLayout;
        m_newRecordLayout = nullptr;
    }
    // The schema's mode is kept equal to the table's. This function does no checks and no
    // conversion: the transition methods do those and call it at the point where the new level has
    // to become visible.
    if (m_schema)
        m_schema->setMode(level);
    m_mode = level;
    ++m_changeCount;
    // What was built over the records and compiled against the schema holds in one period only.
    ktbDropFieldLookups(m_fieldLookups);
    m_fieldLookups = nullptr;
}

// The entry for callers from outside, which refuses an attached table. changeMode() has no such
// test and is the one to use where the level of an attached table has to change.
void CKTBTable::setMode(int32_t mode)
{
    if (m_attached)
        raise(KTBMsg::TableAddedStatus, KTBCode::TableAddedStatus);
    changeMode(mode);
}

// Moves one step at a time along design, loading, operating. From design to operating runs
// enterLoadingFromDesign() and then enterOperating(); if the second one throws, the table stays at
// loading level with its records. From operating to design passes through loading in the same way.
void CKTBTable::changeMode(int32_t level)
{
    if (level == m_mode)
        return;
    // A table may not stand at a higher level than its database. Tables without a database, such
    // as scratch tables, skip both tests.
    if (CKTBDatabase *db = ownerDatabase()) {
        if (level > db->mode())
            raise(KTBMsg::TableLevelAboveDatabase, KTBCode::TableLevelAboveDatabase);
        if (level == mdOperating && isDetached())
            raise(KTBMsg::DetachedTableOperating, KTBCode::DetachedTableOperating);
    }
    // A level outside the range is ignored without an error, and the table keeps the one it has.
    if (level < mdDesign || level > mdOperating)
        return;
    if (m_mode == mdDesign) {
        enterLoadingFromDesign();
        if (level == mdOperating)
            enterOperating();
    } else if (m_mode == mdLoading) {
        if (level == mdOperating)
            enterOperating();
        else
            enterDesignFromLoading();
    } else {
        leaveOperating();
        if (level == mdDesign)
            enterDesignFromLoading();
    }
}

// Makes a bare table with an empty schema to hold a stored layout. It has no container, so no
// database limits its level, and m_imageOnly is passed on when its schema is compiled. The caller
// owns the one reference it comes with.
CKTBTable *CKTBTable::createScratchTable()
{
    CKTBTable *scratch = new CKTBTable(nullptr);
    scratch->AddRef();
    scratch->m_imageOnly = true;
    scratch->createSchema();
    return scratch;
}

// Compiles the schema, starts the key counter at the schema's start value and brings back the
// records that enterDesignFromLoading() put into the image. Without an image the table just begins
// empty.
bool CKTBTable::enterLoadingFromDesign()
{
    if (m_mode != mdDesign)
        raise(KTBMsg::DesignPeriodOnly, KTBCode::DesignPeriodOnly);
    // A nested table is left out here: registerSchemas() of the table that holds it collects the
    // nested schema too.
    if (!m_attached && tableKind() != tkNestedTable) {
        m_schema->compileLists(m_imageOnly);
        registerSchemas();
    }
    setLevel(mdLoading);
    m_nextID = m_schema->primaryKeyMinVal();
    if (!m_recordProxy) {
        m_recordProxy = new CKTBRecordProxy(m_schema);
        m_recordProxy->AddRef();
    }
    if (m_designStream) {
        CKTBTable *stored = m_designTable;
        IKTBIDGenerator *generator = m_idGenerator;
        // The generator is set aside while the records come back, so that nothing in the restore
        // can draw a key from it. Both the normal and the failing path put it back.
        m_idGenerator = nullptr;
        try {
            if (m_designStream->size() > 0 && stored) {
                m_designStream->seek(0);
                // With an unchanged layout the records are read straight into this table.
                // Otherwise the scratch table, which still has the old schema, reads them first,
                // and the values are then carried over field by field.
                if (sameStructure(m_schema, stored->schema())) {
                    readRecordBlock(m_designStream, false);
                } else {
                    stored->readRecordBlock(m_designStream, false);
                    copyRecordsByName(stored);
                }
            }
        } catch (...) {
            // The image stays, so the records are not lost with a conversion that failed.
            m_idGenerator = generator;
            // Records read halfway are dropped from both tables, so a second attempt, which starts
            // again at the beginning of the stream, does not add to what is left of the first.
            if (stored) {
                stored->m_records.clear();
                ++stored->m_changeCount;
            }
            for (int i = m_records.count() - 1; i >= 0; --i)
                m_records[i]->setRecNo(-1);
            m_records.clear();
            ++m_changeCount;
            // The proxy was made for this attempt, so it goes too; the next attempt builds one
            // from the schema as it is then.
            kSafeRelease(m_recordProxy);
            setLevel(mdDesign);
            throw;
        }
        m_idGenerator = generator;
        delete m_designStream;
        m_designStream = nullptr;
        kSafeRelease(m_designTable);
        // The old names only tie the fields to the image. Once that is gone they have to go as
        // well, or a later comparison would look for names from an earlier round.
        m_schema->clearOldFieldNames();
    }
    return true;
}

// Works in a fixed order: key hash, index files, checks on the data, then the nested tables. The
// level is raised first, so all of this runs at operating level, and a failure clears the hash and
// the indexes and puts the level back before the error goes on.
void CKTBTable::enterOperating()
{
    if (m_mode != mdLoading)
        raise(KTBMsg::LoadingPeriodOnly, KTBCode::LoadingPeriodOnly);
    setLevel(mdOperating);
    try {
        // The hash may be filled already: validateData() of a table whose foreign key points here
        // builds it early. It is kept then, and the shortcut below is not taken, because this call
        // has not itself seen the keys to be distinct.
        const bool hashed = !m_idHash || m_idHash->isEmpty();
        if (hashed)
            buildIDHash();
        if (m_indexFiles)
            m_indexFiles->rebuild();
        // Integer keys just hashed are distinct: the hash refuses a key held twice.
        CKTBFieldSchema *pk = m_schema->primaryKeyFieldSchema();
        // validateData() passes over this field in its uniqueness check. That holds only for the
        // records as just hashed, so the pointer is reset right after the check, on success and on
        // failure.
        m_distinctKey = hashed && pk && dataTypeCategory(static_cast<KTBDataType>(pk->dataType())) == dcInteger
                            ? pk
                            : nullptr;
        try {
            validateData();
        } catch (...) {
            m_distinctKey = nullptr;
            throw;
        }
        m_distinctKey = nullptr;
        enterOperatingNestedTables(true);
    } catch (...) {
        if (m_idHash)
            m_idHash->clear();
        if (m_indexFiles)
            m_indexFiles->clear();
        setLevel(mdLoading);
        throw;
    }
}

// Undoes enterOperating(). The records stay; only what was derived from them is dropped, and the
// nested tables step down before this table does.
void CKTBTable::leaveOperating()
{
    if (m_indexFiles)
        m_indexFiles->clear();
    enterOperatingNestedTables(false);
    if (m_idHash)
        m_idHash->clear();
    setLevel(mdLoading);
}

// Moves the nested tables of all records one step along with their owner. A table that is not at
// the expected level is left alone, and a record without a nested table in that field is skipped.
void CKTBTable::enterOperatingNestedTables(bool enter)
{
    const QList<int32_t> &nested = m_schema->nestedFieldPositions();
    if (nested.isEmpty())
        return;
    for (int i = 0; i < m_records.count(); ++i) {
        CKTBRecord *record = m_records[i];
        for (int32_t position : nested) {
            CKTBTable *t = record->nestedTable(m_schema->fieldSchemaAt(position));
            if (!t)
                continue;
            if (enter && t->mode() == mdLoading)
                t->enterOperating();
            else if (!enter && t->mode() == mdOperating)
                t->leaveOperating();
        }
    }
}

void CKTBTable::enterDesignFromLoading()
{
    if (m_mode != mdLoading)
        raise(KTBMsg::LoadingPeriodOnly, KTBCode::LoadingPeriodOnly);
    // The image keeps the records and a copy of the schema that laid them out, for the
    // conversion when the table leaves design level again.
    CKTBTable *stored = createScratchTable();
    // The scratch table takes a copy of the schema and goes to loading level now, ready to read
    // the records back later however this schema is edited in the meantime.
    try {
        stored->schema()->setLayoutOnly(true);
        stored->schema()->assign(static_cast<IKTBTableSchema *>(m_schema));
        stored->changeMode(mdLoading);
    } catch (...) {
        stored->Release();
        throw;
    }
    std::unique_ptr<KBlockMemoryStream> stream(new KBlockMemoryStream(QIODevice::ReadWrite));
    // The records are written out completely before anything in this table changes. If that fails,
    // the scratch table is released and the table still has its records, its level and any earlier
    // image.
    if (m_records.count() > 0) {
        try {
            saveRecordsToStream(stream.get(), true, true);
        } catch (...) {
            stored->Release();
            throw;
        }
    }
    // From here on the new image replaces the old one. The table takes over the reference to the
    // scratch table and the ownership of the stream.
    if (m_designTable)
        m_designTable->Release();
    m_designTable = stored;
    delete m_designStream;
    m_designStream = stream.release();
    // Needed before the fields can be edited: sameStructure() and copyRecordsByName() use the old
    // name to find the stored field of one that was renamed.
    m_schema->saveOldFieldNames();

    for (int i = m_records.count() - 1; i >= 0; --i) {
        CKTBRecord *record = m_records[i];
        if (record && record->refCount() > 1) {
            record->setRecNo(-1);
            record->setTable(nullptr);
        }
    }
    if (m_idHash)
        m_idHash->clear();
    m_records.clear();
    ++m_changeCount;
    const QList<CKTBRecord *> unlinked = m_unlinkedRecords.keys();
    m_unlinkedRecords.clear();
    for (CKTBRecord *record : unlinked)
        record->setTable(nullptr);
    m_unlinkedRecords.clear();
    kSafeRelease(m_recordProxy);
    setLevel(mdDesign);
}

// Empties the table at loading level and starts the key counter again at the schema's start value,
// just as entering that level does.
void CKTBTable::clearLoaded()
{
    if (m_mode != mdLoading)
        raise(KTBMsg::LoadingPeriodOnly, KTBCode::LoadingPeriodOnly);
    m_records.clear();
    ++m_changeCount;
    m_nextID = m_schema->primaryKeyMinVal();
}

// Tells whether records laid out by b can be read as records of a. Fields are compared by
// position, so swapping two fields makes the structures differ. Two missing schemas count as
// equal, one missing does not.
bool CKTBTable::sameStructure(CKTBTableSchema *a, CKTBTableSchema *b)
{
    if (!a || !b)
        return a == b;
    const int count = a->fieldCount();
    if (count != b->fieldCount())
        return false;
    for (int i = 0; i < count; ++i) {
        CKTBFieldSchema *fa = a->fieldSchemaAt(i);
        CKTBFieldSchema *fb = b->fieldSchemaAt(i);
        if (fa->fieldKind() != fb->fieldKind() || fa->dataType() != fb->dataType())
            return false;
        // Only a's old names are used, so the live schema has to be the first argument. A rename
        // alone does not count as a change: a field now called "Amount" with the old name "Qty"
        // still fits a stored field "Qty".
        const QString known = fa->oldName().isEmpty() ? fa->fieldName() : fa->oldName();
        if (known.compare(fb->fieldName(), Qt::CaseInsensitive) != 0)
            return false;
        // The length of a text, the precision of a decimal and the fields of a nested table count
        // as structure too. A change in one of them sends the records through the copy by name.
        switch (fa->dataType()) {
        case dtString:
        case dtText:
            if (fa->strLength() != fb->strLength())
                return false;
            break;
        case dtDecimal:
            if (fa->precision() != fb->precision())
                return false;
            break;
        case dtTable:
            if (!sameStructure(fa->nestedTableSchema(), fb->nestedTableSchema()))
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

// Carries the records of the old layout over by field name. Fields that are new start without a
// value, stored fields that no longer exist are dropped, and nulls and table fields are passed
// over.
void CKTBTable::copyRecordsByName(CKTBTable *oldTable)
{
    CKTBTableSchema *oldSchema = oldTable->schema();
    const int count = m_schema->fieldCount();
    // Maps each new field to its place in the old schema, with -1 for a field that has none. For
    // new fields B, C, A and old fields A, B the map is 1, -1, 0.
    QVector<int> map(count, -1);
    for (int i = 0; i < count; ++i) {
        CKTBFieldSchema *fs = m_schema->fieldSchemaAt(i);
        const QString source = fs->oldName().isEmpty() ? fs->fieldName() : fs->oldName();
        for (int j = 0; j < oldSchema->fieldCount(); ++j) {
            if (oldSchema->fieldSchemaAt(j)->fieldName() == source) {
                map[i] = j;
                break;
            }
        }
    }
    for (int r = 0; r < oldTable->recordCount(); ++r) {
        CKTBRecord *oldRecord = oldTable->recordAt(r);
        CKTBRecord *record = new CKTBRecord(this);
        // The loop holds its own reference while the record is filled and inserted, and gives it
        // back on both paths. After a failure the record is gone unless somebody else took a
        // reference.
        record->AddRef();
        try {
            for (int i = 0; i < count; ++i) {
                if (map[i] < 0)
                    continue;
                CKTBFieldSchema *fs = m_schema->fieldSchemaAt(i);
                CKTBFieldSchema *oldFs = oldSchema->fieldSchemaAt(map[i]);
                if (fs->dataType() == dtTable || oldFs->dataType() == dtTable)
                    continue;
                if (oldRecord->isFieldNull(oldFs))
                    continue;
                record->storeVariant(fs, oldRecord->fieldAsVariant(oldFs));
            }
            insertAt(-1, record);
        } catch (...) {
            record->Release();
            throw;
        }
        record->Release();
    }
}

// ---- entering operating level ----

void CKTBTable::buildIDHash()
{
    // Always starts from nothing, so it can be called again at any time. The kind of hash follows
    // the category of the primary key, and a key category without one leaves m_idHash null.
    delete m_idHash;
    m_idHash = nullptr;
    CKTBFieldSchema *pk = m_schema ? m_schema->primaryKeyFieldSchema() : nullptr;
    if (!pk) {
        // Without a primary key there is nothing to hash, but the table still gets an empty hash
        // object.
        m_idHash = new CKTBRecordIDIntHash<CKTBRecord *>();
        return;
    }
    switch (dataTypeCategory(static_cast<KTBDataType>(pk->dataType()))) {
    case dcInteger:
        m_idHash = new CKTBRecordIDIntHash<CKTBRecord *>();
        break;
    case dcText:
        m_idHash = new CKTBRecordIDStringHash<CKTBRecord *>();
        break;
    case dcInt64:
        m_idHash = new CKTBRecordIDInt64Hash<CKTBRecord *>();
        break;
    case dcGUID:
        m_idHash = new CKTBRecordIDGUIDHash<CKTBRecord *>();
        break;
    default:
        return; // keys of this category are searched linearly
    }
    const bool integerKeys = dataTypeCategory(static_cast<KTBDataType>(pk->dataType())) == dcInteger;
    m_idHash->reserve(m_records.count());
    if (integerKeys) {
        // The keys are read in the records' order and land at random slots: each slot is asked
        // for some keys ahead, so the filling does not wait on every one in turn.
        auto &map = static_cast<CKTBRecordIDIntHash<CKTBRecord *> *>(m_idHash)->map();
        const int n = m_records.count();
        // The keys are copied into a plain array first, so looking ahead for the prefetch does not
        // have to touch the records again.
        std::vector<int> keys(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            keys[size_t(i)] = m_records[i]->id();
        constexpr int kAhead = 16;
        for (int i = 0; i < n; ++i) {
            // Each step asks for the slot of the key 16 places on. With 20 records the steps 0 to
            // 3 ask for the keys 16 to 19, and the later steps find nothing more to ask for.
            if (i + kAhead < n)
                map.prefetch(keys[size_t(i + kAhead)]);
            // insertNew() answers false for a key that is already there. The hash is emptied
            // before the error is raised, because one that is not empty passes for complete in
            // enterOperating() and validateData().
            if (!map.insertNew(keys[size_t(i)], m_records[i])) {
                const QString key = m_records[i]->idValue().toString();
                m_idHash->clear();
                raiseFmt(KTBMsg::RecordOfIDExists, key, KTBCode::RecordOfIDExists);
            }
        }
        return;
    }
    for (int i = 0; i < m_records.count(); ++i) {
        CKTBRecord *record = m_records[i];
        const bool present = integerKeys ? m_idHash->contains(record->id()) : m_idHash->contains(record->idValue());
        if (present) {
            const QString key = record->idValue().toString();
            m_idHash->clear();
            raiseFmt(KTBMsg::RecordOfIDExists, key, KTBCode::RecordOfIDExists);
        }
        m_idHash->add(record);
    }
}

// Checks the whole content once on the way to operating level: unique fields, foreign keys, parent
// chains, then the fields' own rules. The first violation ends it with an error that names the
// field.
void CKTBTable::validateData()
{
    if (m_context && m_context->suspendDeferredRules())
        return;
    const int count = m_records.count();
    const int fieldCount = m_schema->fieldCount();

    // Uniqueness: the records of every value in key order; a value held twice is refused.
    if (count >= 2) {
        for (int f = 0; f < fieldCount; ++f) {
            CKTBFieldSchema *fs = m_schema->fieldSchemaAt(f);
            if (!fs->isUnique() || fs == m_distinctKey)
                continue;
            // Null values take no part, so a unique field may be empty in any number of records.
            std::vector<CKTBRecord *> sorted;
            sorted.reserve(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                if (!m_records[i]->isFieldNull(fs))
                    sorted.push_back(m_records[i]);
            // The values are read once and sorted as keys where they have a key form.
            std::vector<int> order;
            std::unique_ptr<KTBRecordKeys> keys;
            if (KTBRecordKeys::supports(fs)) {
                keys.reset(new KTBRecordKeys(std::vector<CKTBFieldSchema *>{fs}, std::vector<bool>()));
                keys->reserve(int(sorted.size()));
                // A value that append() cannot turn into a key makes the key form useless for the
                // whole field. The keys are then dropped and the records themselves are sorted and
                // compared instead.
                for (CKTBRecord *record : sorted)
                    if (!keys->append(record)) {
                        keys.reset();
                        break;
                    }
            }
            // On this path the vector named sorted stays in record order, and order lists its rows
            // by value. On the other path sorted itself is rearranged and order stays empty, so
            // the loop below has to ask which of the two applies.
            if (keys) {
                order = sortedKeyRows(*keys);
            } else {
                std::stable_sort(sorted.begin(), sorted.end(), [fs](CKTBRecord *a, CKTBRecord *b) {
                    return a->compareFields(fs, b, fs) < 0;
                });
            }
            // After sorting, equal values are neighbours, so one pass over adjacent pairs finds
            // them. For the values 7, 3, 7 the order may be rows 1, 0, 2: the first pair is 3 and
            // 7, the second is 7 and 7 and is refused.
            for (size_t i = 1; i < sorted.size(); ++i) {
                const bool equal = keys ? keys->compare(order[i - 1], order[i]) == 0
                                        : sorted[i - 1]->compareFields(fs, sorted[i], fs) == 0;
                if (!equal)
                    continue;
                CKTBRecord *first = keys ? sorted[size_t(order[i - 1])] : sorted[i - 1];
                CKTBRecord *second = keys ? sorted[size_t(order[i])] : sorted[i];
                // The schema's own message comes first, then the display name with a general text,
                // and only without both the long message with record number, table and field.
                QString message = fs->isUniqueErrMsg();
                if (message.isEmpty() && !fs->displayName().isEmpty()) {
                    message = fs->displayName() +
                              QCoreApplication::translate("QObject", KTBMsg::ValueCanNotBeRepeated);
                } else if (message.isEmpty()) {
                    message = format(getKTBi18nStr(kNotUnique), static_cast<int>(second->recNo()));
                    message = format(message, fullName(), QStringLiteral("%s"));
                    message = format(message, fs->fieldName(), QStringLiteral("%s"));
                }
                ktbFieldError(message, fieldInterface(first, f), kUniqueViolation);
            }
        }
    }

    // Foreign keys: every value must name a record of the master table.
    for (CKTBFieldSchema *fs : m_schema->foreignKeyFields()) {
        CKTBTableSchema *masterSchema = fs->masterTableSchema();
        // A key that points into its own table uses this table, whose hash enterOperating() has
        // already seen to. A foreign key without a master table at hand is not checked.
        CKTBTable *master = masterSchema == m_schema ? this : (masterSchema ? masterSchema->tableObject() : nullptr);
        if (!master)
            continue;
        // The master may still be at loading level and have no hash yet. It is built here so that
        // the lookups below do not search its records one by one, and the master keeps it for its
        // own change of level.
        if (master != this && (!master->idHash() || master->idHash()->isEmpty()))
            master->buildIDHash();
        const int index = fs->index();
        for (int i = 0; i < count; ++i) {
            CKTBRecord *record = m_records[i];
            if (record->isFieldNull(fs))
                continue;
            const QVariant value = record->fieldAsVariant(fs);
            if (master->findRecordByKey(value))
                continue;
            QString message = getKTBi18nStr(kForeignKeyMissing);
            message = format(message, fullName(), QStringLiteral("%1"));
            message = format(message, fs->fieldName(), QStringLiteral("%2"));
            message = format(message, value.toString(), QStringLiteral("%3"));
            ktbFieldError(message, fieldInterface(record, index), kForeignKeyMissingCode);
        }
    }

    // Parent links: no chain of parents may return to a record it passed. Keys whose chain
    // is known to end are not walked again, so the check stays linear.
    for (CKTBFieldSchema *fs : m_schema->selfForeignKeyFields()) {
        // Both sets belong to one field, because another parent field links the same records into
        // other chains. For 2 under 1 and 3 under 2, the walk from 2 settles 2 and 1; the walk
        // from 3 then stops at 2 at once.
        QSet<QString> settled;
        QSet<QString> visited;
        for (int i = 0; i < count; ++i) {
            CKTBRecord *record = m_records[i];
            if (record->isFieldNull(fs))
                continue;
            visited.clear();
            const QString ownKey = record->idValue().toString();
            if (settled.contains(ownKey))
                continue;
            // The record's own key goes in first, so a record that is its own parent is caught at
            // the first step. With 1 under 2 and 2 under 1, the walk from 1 notes 2, goes to it
            // and finds 1 noted already.
            visited.insert(ownKey);
            CKTBRecord *current = record;
            while (current && !current->isFieldNull(fs)) {
                const QVariant parent = current->fieldAsVariant(fs);
                const QString parentKey = parent.toString();
                if (settled.contains(parentKey))
                    break;
                if (visited.contains(parentKey)) {
                    QString message = format(getKTBi18nStr(kCircularParent), parentKey, QStringLiteral("%d"));
                    message = format(message, fullName(), QStringLiteral("%s"));
                    message = format(message, fs->fieldName(), QStringLiteral("%s"));
                    // This has to throw: the walk has no other way out of a circle.
                    ktbFieldError(message, fieldInterface(record, fs->index()), kCircularParentCode);
                }
                visited.insert(parentKey);
                // A parent key that no record has gives null here and simply ends the chain.
                current = findRecordByKey(parent);
            }
            settled.unite(visited);
        }
    }

    // Every value of the fields whose values can be refused checks itself. Only those: a field
    // object made for every cell of a large table would cost more than the check.
    std::vector<int> checked;
    // The fields are chosen once, before the records are walked. If none of them can fail a check,
    // the loop over the records does not start at all.
    for (int f = 0; f < fieldCount; ++f)
        if (validatesStoredValue(m_schema, m_schema->fieldSchemaAt(f)))
            checked.push_back(f);
    for (int i = 0; i < count && !checked.empty(); ++i) {
        CKTBRecord *record = m_records[i];
        for (int f : checked)
            record->acquireField(f, false)->validateStored(mdOperating);
    }
}

// ---- the modification guard ----

bool CKTBTable::replaying()
{
    CKTBModel *m = ownerModel();
    return m && m->undoRedoState() != 0;
}

bool CKTBTable::undoReplaying()
{
    CKTBModel *m = ownerModel();
    return m && m->undoRedoState() == 1;
}

void CKTBTable::checkModifiable()
{
    // Read-only mode blocks changes at operating level only, so a read-only model can still load
    // its tables.
    CKTBModel *m = ownerModel();
    if (m_mode == mdOperating && m && m->isReadOnly())
        raise(KTBMsg::ReadOnlyMode, KTBCode::ReadOnlyMode);
    // While an undo or redo replays, an event handler may not change data, since its changes would
    // mix with the steps being replayed.
    if (m_tables && m && m->inTrigger() && m->undoRedoState() != 0)
        raise(KTBMsg::UndoRedoTrigger, KTBCode::UndoRedoTrigger);
    // The refusals come first, so a change that is not allowed does not wait for the parsers.
    // Temporary tables do not wait either.
    if (tableKind() != tkTempTable && m)
        m->waitForBuildParser();
}

// ---- events ----

bool CKTBTable::eventsSuspended()
{
    // Events exist at operating level only; loading and designing raise none. The table's switch
    // is a count, so one of several nested requests to disable events can end without turning them
    // on again.
    if (m_eventsDisabledCount != 0 || m_mode != mdOperating)
        return true;
    CKTBDatabase *db = ownerDatabase();
    return db && db->eventsDisabled();
}

bool CKTBTable::eventsDisabled()
{
    return eventsSuspended();
}

namespace {
// Raises the model's trigger depth around one handler list.
struct TriggerScope {
    // The depth is lowered in the destructor, so it comes back to its old value even when a
    // handler throws. A table without a model passes null, and nothing is counted.
    explicit TriggerScope(CKTBModel *m) : model(m)
    {
        if (model)
            model->enterTrigger();
    }
    ~TriggerScope()
    {
        if (model)
            model->leaveTrigger();
    }
    CKTBModel *model;
};
} // namespace

// The pattern of the events that can refuse: the table's handlers run first, and the database's
// only if those accept. Suspended events count as consent. The trigger depth is raised only when
// there are handlers to call, and it is lowered again before the database is asked.
bool CKTBTable::fireBeforeInsert(CKTBRecord *record, int32_t position)
{
    if (eventsSuspended())
        return true;
    bool accept = true;
    CKTBRecordEventContainer *events = m_schema->recordEventsObject();
    if (events && events->beforeInsertRecordList() && events->beforeInsertRecordList()->count() > 0) {
        TriggerScope scope(ownerModel());
        events->beforeInsertRecordList()->doEvent(position, static_cast<IKTBRecord *>(record), &accept);
    }
    if (accept && ownerDatabase())
        accept = ownerDatabase()->fireBeforeInsertRecord(position, record);
    return accept;
}

// The events after a change have no say in it, so the database hears of it whatever the table's
// handlers do, unless one throws.
void CKTBTable::fireAfterInsert(CKTBRecord *record)
{
    if (eventsSuspended())
        return;
    CKTBRecordEventContainer *events = m_schema->recordEventsObject();
    if (events && events->afterInsertRecordList() && events->afterInsertRecordList()->count() > 0) {
        TriggerScope scope(ownerModel());
        events->afterInsertRecordList()->doEvent(static_cast<IKTBRecord *>(record));
    }
    if (ownerDatabase())
        ownerDatabase()->fireAfterInsertRecord(record);
}

bool CKTBTable::fireBeforeDelete(CKTBRecord *record)
{
    if (eventsSuspended())
        return true;
    bool accept = true;
    CKTBRecordEventContainer *events = m_schema->recordEventsObject();
    if (events && events->beforeDeleteRecordList() && events->beforeDeleteRecordList()->count() > 0) {
        TriggerScope scope(ownerModel());
        events->beforeDeleteRecordList()->doEvent(static_cast<IKTBRecord *>(record), &accept);
    }
    if (accept && ownerDatabase())
        accept = ownerDatabase()->fireBeforeDeleteRecord(record);
    return accept;
}

void CKTBTable::fireAfterDelete(CKTBRecord *record)
{
    if (eventsSuspended())
        return;
    CKTBRecordEventContainer *events = m_schema->recordEventsObject();
    if (events && events->afterDeleteRecordList() && events->afterDeleteRecordList()->count() > 0) {
        TriggerScope scope(ownerModel());
        events->afterDeleteRecordList()->doEvent(static_cast<IKTBRecord *>(record));
    }
    if (ownerDatabase())
        ownerDatabase()->fireAfterDeleteRecord(record);
}

// Passes the table and the two positions rather than a record; otherwise it follows the same order
// and the same rule of refusal as fireBeforeInsert().
bool CKTBTable::fireBeforeMove(int32_t fromIndex, int32_t toIndex)
{
    if (eventsSuspended())
        return true;
    bool accept = true;
    CKTBRecordEventContainer *events = m_schema->recordEventsObject();
    if (events && events->beforeMoveRecordList() && events->beforeMoveRecordList()->count() > 0) {
        TriggerScope scope(ownerModel());
        events->beforeMoveRecordList()->doEvent(static_cast<IKTBTable *>(this), fromIndex, toIndex, &accept);
    }
    if (accept && ownerDatabase())
        accept = ownerDatabase()->fireBeforeMoveRecord(this, fromIndex, toIndex);
    return accept;
}

void CKTBTable::fireAfterMove(int32_t fromIndex, int32_t toIndex)
{
    if (eventsSuspended())
        return;
    CKTBRecordEventContainer *events = m_schema->recordEventsObject();
    if (events && events->afterMoveRecordList() && events->afterMoveRecordList()->count() > 0) {
        TriggerScope scope(ownerModel());
        events->afterMoveRecordList()->doEvent(static_cast<IKTBTable *>(this), fromIndex, toIndex);
    }
    if (ownerDatabase())
        ownerDatabase()->fireAfterMoveRecord(this, fromIndex, toIndex);
}

// Asks three levels in turn: the field's own handlers, those of the table for all fields, then the
// database. Each gets the same value pointer, so what one level writes there is seen by the next,
// and the first refusal ends the round.
bool CKTBTable::fireBeforeUpdateField(CKTBField *field, QVariant *value, int32_t option)
{
    if (eventsSuspended())
        return true;
    bool accept = true;
    IKTBField *intf = static_cast<IKTBField *>(field);
    CKTBFieldEventContainer *own = field->schema() ? field->schema()->fieldEventsObject() : nullptr;
    if (own && own->beforeUpdateFieldList() && own->beforeUpdateFieldList()->count() > 0) {
        TriggerScope scope(ownerModel());
        own->beforeUpdateFieldList()->doEvent(intf, value, option, &accept);
    }
    if (!accept)
        return false;
    CKTBFieldEventContainer *events = m_schema->fieldEventsObject();
    if (events && events->beforeUpdateFieldList() && events->beforeUpdateFieldList()->count() > 0) {
        TriggerScope scope(ownerModel());
        events->beforeUpdateFieldList()->doEvent(intf, value, option, &accept);
    }
    if (accept && ownerDatabase())
        accept = ownerDatabase()->fireBeforeUpdateField(field, value, option);
    return accept;
}

// A changed value in any sort field means the records may no longer be in order, so the whole list
// goes and not just that field. For a table sorted by A and then B, a change in B clears both.
void CKTBTable::forgetSortField(CKTBFieldSchema *fs)
{
    if (m_sortFields.count() > 0 && fs && m_sortFields.indexOfObject(fs) >= 0)
        m_sortFields.clear();
}

// Tells beforehand whether fireAfterUpdateField() would reach a handler, and has to look at the
// same three levels. A caller that skips the event on a false answer still needs
// forgetSortField(), which the event would have called.
bool CKTBTable::afterUpdateFieldHeard(CKTBFieldSchema *fs)
{
    if (eventsSuspended())
        return false;
    auto listens = [](CKTBFieldEventContainer *events) {
        return events && events->afterUpdateFieldList() && events->afterUpdateFieldList()->count() > 0;
    };
    if (listens(fs ? fs->fieldEventsObject() : nullptr) || listens(m_schema->fieldEventsObject()))
        return true;
    CKTBDatabase *db = ownerDatabase();
    return db && db->afterUpdateFieldHeard();
}

void CKTBTable::fireAfterUpdateField(CKTBField *field, int32_t option)
{
    // Comes before the test for suspended events, because a value written without events breaks
    // the sort order just the same.
    forgetSortField(field->schema());
    if (eventsSuspended())
        return;
    IKTBField *intf = static_cast<IKTBField *>(field);
    CKTBFieldEventContainer *own = field->schema() ? field->schema()->fieldEventsObject() : nullptr;
    if (own && own->afterUpdateFieldList() && own->afterUpdateFieldList()->count() > 0) {
        TriggerScope scope(ownerModel());
        own->afterUpdateFieldList()->doEvent(intf, option);
    }
    CKTBFieldEventContainer *events = m_schema->fieldEventsObject();
    if (events && events->afterUpdateFieldList() && events->afterUpdateFieldList()->count() > 0) {
        TriggerScope scope(ownerModel());
        events->afterUpdateFieldList()->doEvent(intf, option);
    }
    if (ownerDatabase())
        ownerDatabase()->fireAfterUpdateField(field, option);
}

// ---- commands ----

bool CKTBTable::commandEnabled()
{
    // Here the table's flag and the database's flag both have to be on. commandsRecorded() asks in
    // another way: there the table's flag alone is enough, and the command center's switch stands
    // in when it is off.
    const bool schemaFlag = m_schema && m_schema->commandEnable();
    CKTBDatabase *db = ownerDatabase();
    if (!db)
        return schemaFlag;
    return schemaFlag && db->logCommandFlag();
}

bool CKTBTable::commandsRecorded()
{
    CKTBModel *m = ownerModel();
    // A detached table, or one whose model has no command center, has nowhere to record to,
    // whatever its own flag says.
    if (isDetached() || !m || !m->commandCenter())
        return false;
    if (m_schema && m_schema->commandEnable())
        return true;
    return m->commandCenter()->enabled();
}

// ---- services of the layers above ----

void CKTBTable::buildParsers()
{
    // The schema's own parsers come with its compilation; here each record binds its providers.
    if (!m_context || m_context->isRecalcDisabled())
        return;
    // The lock covers the binding of all the records and the building of the rules after it, so no
    // one else holding this mutex works on the table with only part of its records bound.
    QMutexLocker lock(mutex());
    for (int i = 0; i < m_records.count(); ++i)
        m_records[i]->bindAll();
    ktbBuildModifyRules(this);
}

// Takes back what buildParsers() set up. The macros are refreshed while the records are still
// bound, and the unbinding of the records comes last.
void CKTBTable::invalidateParsers(bool)
{
    ktbRefreshDynamicViews(this);
    // While a model file is read, its macros are bound afresh once it is read.
    CKTBCommandCenter *commands = m_context ? m_context->commandCenter() : nullptr;
    // The test of m_context is needed for the call as well, since invalidateMacros() uses it
    // unchecked.
    if (m_context && !(commands && commands->suspended()))
        invalidateMacros();
    ktbReleaseModifyRules(this);
    delete m_pendingParserFields;
    m_pendingParserFields = nullptr;
    for (int i = 0; i < m_records.count(); ++i)
        m_records[i]->unbindAll(false);
}

// Adds one line of text for each condition macro that has no optimal parser. It looks at the
// expressions of calculated fields, at null expressions and at custom macros, and adds nothing
// when all of them could be optimized.
void CKTBTable::collectUnoptimizedConditionMacros(QStringList &lines)
{
    if (!m_schema)
        return;
    auto check = [&](CKTBParser *parser, const QString &where) {
        // An expression without a parser counts as one without references, so callers may pass
        // null.
        for (int32_t i = 0, n = parser ? parser->refInfoCount() : 0; i < n; ++i) {
            CKTBRefVarInfo *ref = parser->refVarInfos(i);
            if (ref->kind() != rkConditionMacro)
                continue;
            auto *definition =
                dynamic_cast<CKTBConditionMacroDef *>(static_cast<CKTBRefMacroInfo *>(ref)->definition());
            CKTBMacroConditionParser *condition = definition ? definition->condition() : nullptr;
            if (!condition || condition->optimalParser())
                continue;
            QString line = getKTBi18nStr("  The condition macro %3 in Table %1 expression %2 can not optimize");
            line = format(line, name(), QStringLiteral("%1"));
            line = format(line, where, QStringLiteral("%2"));
            lines << format(line, definition->codeText(), QStringLiteral("%3"));
        }
    };
    for (int32_t f = 0, n = m_schema->fieldCount(); f < n; ++f) {
        CKTBFieldSchema *fs = m_schema->fieldSchemaAt(f);
        // Other kinds of field leave this null and are skipped, as they have no expression to
        // report on.
        const char *what = fs->fieldKind() == fkCalc           ? "The Calc Expression in field %1"
                           : fs->fieldKind() == fkNullExprData ? "The Null Expression in field %1"
                                                               : nullptr;
        if (what)
            check(fs->exprParser(), format(getKTBi18nStr(what), fs->fieldName(), QStringLiteral("%1")));
    }
    if (CKTBCustomMacroDefs *macros = m_schema->customMacroDefsObject())
        for (int32_t i = 0, n = macros->count(); i < n; ++i) {
            CKTBCustomMacroDef *macro = macros->macroAt(i);
            check(macro->parser(),
                  format(getKTBi18nStr("The macro expression of custom macro [%1]"), macro->code(), QStringLiteral("%1")));
        }
}

void CKTBTable::invalidateMacros()
{
    // Their values were computed by the parsers going away: the next read computes them again.
    std::vector<CKTBContainedMacro *> macros;
    // Accepts null, because a table or a record that uses no macros has no set in the container.
    auto collect = [&](CKTBMacroSet *set) {
        for (int i = 0; set && i < set->count(); ++i)
            macros.push_back(set->items(i));
    };
    for (CKTBMacroContainer *container :
         {m_context->customMacros(), m_context->keyValueMacros(), m_context->rowRefMacros()}) {
        if (!container)
            continue;
        collect(container->find(this));
        for (int i = 0; i < m_records.count(); ++i)
            collect(container->find(m_records[i]));
    }
    if (CKTBConditionMacroContainer *conditions = m_context->conditionMacros())
        if (CKTBConditionMacroSet *set = conditions->find(this))
            set->forEach([&](CKTBContainedMacro *macro) { macros.push_back(macro); });
    // The macros are refreshed only after all of them have been gathered, so a refresh that
    // changes one of the containers cannot disturb the walk over it.
    for (CKTBContainedMacro *macro : macros)
        macro->refresh();
}

// Enters the schema into the three reference graphs of the context. referencingTables() later
// reads the main one, so a table that was not entered has no readers to show there.
void CKTBTable::addToSchemaRefGraph()
{
    if (m_context && m_schema)
        registerTableSchema(m_context->mainRefGraph, m_context->conditionRefGraph, m_context->branchRefGraph,
                            m_schema);
}

void CKTBTable::notifyViewObservers()
{
    ktbViewsTableReset(this);
}

void CKTBTable::releaseViews()
{
    ktbViewsTableReset(this);
}

bool CKTBTable::referencesTable(CKTBTable *other)
{
    return other && m_schema && other->schema() && m_schema->referencedTables().contains(other->schema());
}

bool CKTBTable::rowRefEnabled()
{
    return m_schema && m_schema->rowRefEnable();
}

bool CKTBTable::hasKeyValueMacro(const QString &name)
{
    return m_keyValueMacroDefs && m_keyValueMacroDefs->find(name) != nullptr;
}

// Makes a new proxy at every call, separate from the table's own m_recordProxy, and passes its
// reference to the caller.
IKTBRecordProxy *CKTBTable::createRecordProxy()
{
    if (!m_schema)
        return nullptr;
    CKTBRecordProxy *proxy = new CKTBRecordProxy(m_schema);
    IKTBRecordProxy *intf = static_cast<IKTBRecordProxy *>(proxy);
    intf->AddRef();
    return intf;
}

// The index is looked up by the position of the key field. Null means that there is no primary key
// or no index for it; otherwise the caller gets a counted interface.
IKTBIndexFile *CKTBTable::primaryKeyIndexFile()
{
    CKTBFieldSchema *pk = m_schema ? m_schema->primaryKeyFieldSchema() : nullptr;
    if (!pk || !m_indexFiles)
        return nullptr;
    CKTBIndexFile *file = m_indexFiles->find(pk->index());
    if (!file)
        return nullptr;
    IKTBIndexFile *intf = reinterpret_cast<IKTBIndexFile *>(static_cast<IKTBIndexFile *>(file));
    intf->AddRef();
    return intf;
}

IKTBExprEvaluator *CKTBTable::createExprEvaluator(const QString &text) { return ktbCreateTableEvaluator(this, text); }
IKTBVarInfo *CKTBTable::createVarInfo(const QString &text)
{
    CKTBVarInfo *info = nullptr;
    try {
        // The parser lives only until the end of this block, while the description made from it
        // goes on to the caller with a reference of its own.
        std::unique_ptr<CKTBParser> parser(createTableExprParser(this, text, true, false, true));
        info = CKTBVarInfo::describe(parser.get());
    } catch (...) {
        // Text that does not parse describes no variable.
        return nullptr;
    }
    if (!info)
        return nullptr;
    IKTBVarInfo *result = info;
    result->AddRef();
    return result;
}

// Lists the tables that depend on this one, each once and without the table itself. The source
// depends on the level: the reference graph when operating, shared key macros when loading. At
// design level the list is empty, but it is still a list and not null.
IKTBStringList *CKTBTable::referencingTables()
{
    std::vector<CKTBTableSchema *> referencing;
    auto note = [&](CKTBTableSchema *schema) {
        if (schema && schema != m_schema && std::find(referencing.begin(), referencing.end(), schema) == referencing.end())
            referencing.push_back(schema);
    };
    if (m_mode == mdOperating && m_context && m_context->mainRefGraph) {
        // Edges lead from what is read to what reads it.
        for (CKTBSchemaRefVertice *v : m_context->mainRefGraph->vertices()) {
            if (v->tableSchema() != m_schema)
                continue;
            for (int i = 0; i < v->edgeCount(); ++i)
                note(static_cast<CKTBSchemaRefVertice *>(v->edges(i))->tableSchema());
        }
    } else if (m_mode == mdLoading && m_schema) {
        // The schemas that share this table's key macros.
        if (CKTBModel *m = ownerModel())
            for (CKTBTable *table : m->allTables())
                if (CKTBTableSchema *schema = table->schema()) {
                    const std::vector<CKTBTableSchema *> sharing = schema->friendTableSchemas();
                    if (std::find(sharing.begin(), sharing.end(), m_schema) != sharing.end())
                        note(schema);
                }
    }
    CKTBStringList *list = new CKTBStringList;
    IKTBStringList *result = list;
    result->AddRef();
    for (CKTBTableSchema *schema : referencing) {
        CKTBDatabase *db = schema->database();
        // For a database "db" and a table "a:Orders" the entry reads "db.a:Orders". A schema
        // without a database keeps the leading dot, as in ".Orders".
        result->add((db ? db->name() : QString()) + QLatin1Char('.') + schema->fullName());
    }
    return result;
}
IKTBViewObservers *CKTBTable::viewObservers()
{
    if (!m_viewObservers) {
        // Inside a lock bracket that already told the table's observers, a newcomer joins it.
        const bool stacked = m_context && m_context->lockObserverStack()->contains(this);
        m_viewObservers = new CKTBViewObservers(stacked ? 1 : 0);
        // This reference belongs to the table and is released in the destructor; the one added
        // below belongs to the caller. The first call therefore adds two.
        m_viewObservers->AddRef();
    }
    m_viewObservers->AddRef();
    return m_viewObservers;
}
void CKTBTable::loadFromFile(const QString &fileName, int32_t options)
{
    // The document's own version replaces the one the reader starts from.
    CKTBFormatVersion(QString::fromLatin1(kKTBFormatVersionText), options != 0).loadTempTableFile(fileName, this);
}
void CKTBTable::saveToXMLNode(QDomElement &element, int32_t options)
{
    // options carries the compress flag of the record data.
    CKTBModelXMLWriter().writeTable(element, this, options != 0);
}
// The temporary-table document, records in compressed blocks as in a table value's text.
void CKTBTable::saveToDevice(QIODevice *device) { CKTBModelXMLWriter().saveTempTableToDevice(device, this, true); }
// Reads a temporary table from the device; nothing happens without one. A nonzero option is handed
// to the reader as its flag, as in loadFromFile().
void CKTBTable::loadFromDevice(QIODevice *device, int32_t option)
{
    if (!device)
        return;
    CKTBFormatVersion reader(QString::fromLatin1(kKTBFormatVersionText), option != 0);
    // Text in memory (a report bundle's tables) is read without one tree of all its records.
    if (auto *buffer = qobject_cast<QBuffer *>(device))
        if (reader.loadTempTableText(buffer->data(), this))
            return;
    const KVNXMLDocument document = readTableKVNXMLDocument(device);
    reader.loadTempTableDocument(document, this);
}

// The table also serves as a view and so has to offer the filter calls, but a filter can be set on
// real views only. Both setters refuse, even when asked to clear one.
void CKTBTable::setFilter(const QString &)
{
    raise(KTBMsg::FilterViewOnly, KTBCode::FilterViewOnly);
}

void CKTBTable::setFilterEvent(IKTBFilterRecordEvent *)
{
    raise(KTBMsg::FilterViewOnly, KTBCode::FilterViewOnly);
}


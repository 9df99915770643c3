/*
 * Keeps a table that stands outside any database running inside a model, either one handed in or a
 * private one it creates and holds a reference to. The table registers with that model when
 * constructed and unregisters when destroyed, and m_ownsModel decides whether mode changes and
 * container clean-up also reach the model. Parsers are built on entering the operating mode and
 * invalidated on leaving it. The schema class narrows the key rules to one primary key at most and
 * foreign keys that name the table itself.
 */
#include "ktbtemptable.h"
#include "ki18n.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbfieldschema.h"
#include "ktbforeignkeyschema.h"
#include "ktbindexfiles.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbnames.h"
#include "ktbtables.h"
#include "kxpinterfaces.h"

namespace {
constexpr const char *kMasterKeyUnique = "Master key field is unique";
constexpr const char *kForeignKeyNotAllowed = "Foreign key field is not allowed to be defined";
constexpr const char *kMasterNameInvalid = "Master table name[%s] invalid";

bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

CKTBModel *newPrivateModel(IKXPEngine *engine, int32_t mode)
{
    CKTBModel *model = createModel(false, engine);
    try {
        model->setMode(mode);
    } catch (...) {
        model->Release();
        throw;
    }
    return model;
}
} // namespace

CKTBTempTable::CKTBTempTable(CKTBDatabase *, IKXPEngine *engine, CKTBModel *model) : CKTBTable(nullptr)
{
    m_ownsModel = model == nullptr;
    m_model = model ? model : newPrivateModel(engine, mDesign);
    m_context = m_model->context();
    m_model->registerTempTable(this);
    // Query results are mostly read once and dropped; their key trees wait for a lookup.
    if (CKTBIndexFiles *files = indexFileList())
        files->setDeferredBuild(true);
}

CKTBTempTable::~CKTBTempTable()
{
    if (m_context) {
        if (m_mode == mdOperating) {
            // Errors from leaving the operating mode end here: a destructor that lets one out
            // would terminate the program, and the steps below must still run.
            try {
                leaveOperating();
            } catch (...) {
            }
        }
        if (m_model)
            m_model->unregisterTempTable(this);
        // The records go while the model they were made in still stands.
        forgetRecords();
        m_context = nullptr;
    }
    if (m_ownsModel && m_model) {
        CKTBModel *model = m_model;
        m_model = nullptr;
        model->Release();
    }
}

void CKTBTempTable::detachFromModel()
{
    const bool operating = m_mode == mdOperating;
    // The table leaves operating while the old model and context are still set; the engine is
    // likewise read before m_model is cleared, as the private model is created with it.
    if (operating)
        leaveOperating();
    IKXPEngine *engine = m_model ? m_model->engineObj() : nullptr;
    m_model = nullptr;
    m_context = nullptr;
    m_ownsModel = true;
    m_model = newPrivateModel(engine, mOperating);
    m_context = m_model->context();
    m_model->registerTempTable(this);
    addToSchemaRefGraph();
    if (operating)
        enterOperating();
}

CKTBTable *CKTBTempTable::findTable(const QString &databaseName, const QString &tableName)
{
    if (databaseName.isEmpty())
        return matchesName(tableName) ? this : nullptr;
    CKTBDatabase *database = m_model ? m_model->findDatabase(databaseName) : nullptr;
    return database ? database->findTable(tableName) : nullptr;
}

void CKTBTempTable::createSchema()
{
    CKTBTableSchema *schema = new CKTBTempTableSchema(static_cast<CKTBTableSchemaOwner *>(this));
    schema->AddRef();
    if (m_schema)
        m_schema->Release();
    m_schema = schema;
}

bool CKTBTempTable::enterLoadingFromDesign()
{
    const bool result = CKTBTable::enterLoadingFromDesign();
    addToSchemaRefGraph();
    return result;
}

void CKTBTempTable::enterOperating()
{
    CKTBTable::enterOperating();
    if (!m_context)
        return;
    // The brackets close in reverse order. A failed build cancels the update and then ends the
    // observer lock, while on success the views are released after endUpdate but still under the
    // lock.
    m_context->beginLockObserver();
    try {
        m_context->beginUpdate();
        try {
            buildParsers();
        } catch (...) {
            m_context->cancelUpdate();
            throw;
        }
        m_context->endUpdate();
        releaseViews();
    } catch (...) {
        m_context->endLockObserver();
        throw;
    }
    m_context->endLockObserver();
}

void CKTBTempTable::leaveOperating()
{
    CKTBTable::leaveOperating();
    invalidateParsers(m_ownsModel);
    // A handed-in model's context may serve other tables too, so containers are cleared only when
    // the model is private.
    if (m_ownsModel && m_context)
        m_context->clearContainers();
}

void CKTBTempTable::enterDesignFromLoading()
{
    CKTBTable::enterDesignFromLoading();
    if (m_ownsModel && m_context)
        m_context->packRefGraphs();
}

// With name T, alias x and namespace q, the texts "t", "X", "q:T" and "Q:x" match, and so does an
// empty text. Without a namespace no prefixed form is tried.
bool CKTBTempTable::matchesName(const QString &text)
{
    if (text.isEmpty())
        return true;
    const QString own = name();
    if (same(text, own))
        return true;
    const QString alias = aliasName();
    if (!alias.isEmpty() && same(text, alias))
        return true;
    const QString ns = nameSpace();
    if (ns.isEmpty())
        return false;
    if (same(text, ns + QLatin1Char(':') + own))
        return true;
    return !alias.isEmpty() && same(text, ns + QLatin1Char(':') + alias);
}

void CKTBTempTable::setMode(int32_t mode)
{
    if (m_ownsModel && m_model)
        m_model->setMode(mode);
    CKTBTable::setMode(mode);
}

// ---- schema ----

void CKTBTempTableSchema::checkPrimaryKey()
{
    // The cache is emptied before the scan, so an error raised on a second key leaves no stale key
    // behind.
    setPrimaryKeyCache(nullptr);
    CKTBFieldSchema *key = nullptr;
    for (int32_t i = 0, n = fieldCount(); i < n; ++i) {
        CKTBFieldSchema *field = fieldSchemaAt(i);
        if (field->fieldKind() != fkPrimaryKey)
            continue;
        if (key)
            ktbTableSchemaError(getKTBi18nStr(kMasterKeyUnique), this, 5008);
        key = field;
    }
    setPrimaryKeyCache(key);
}

void CKTBTempTableSchema::compileLists(bool flag)
{
    // Before the keys resolve their masters, so a foreign key gets this kind's own refusal.
    checkForeignKeys();
    CKTBTableSchema::compileLists(flag);
}

void CKTBTempTableSchema::checkForeignKeys()
{
    bool checkedKey = false;
    for (int32_t i = 0, n = fieldCount(); i < n; ++i) {
        // The kind first: the cast costs more than the rest of a result table's check.
        CKTBFieldSchema *field = fieldSchemaAt(i);
        if (!field || field->fieldKind() != fkForeignKey)
            continue;
        auto *key = dynamic_cast<CKTBForeignKeyFieldSchema *>(field);
        if (!key)
            continue;
        // The primary key is looked up once, at the first foreign key, so a table without foreign
        // keys is not refused for lacking one.
        if (!checkedKey) {
            if (!primaryKeyFieldSchema())
                ktbTableSchemaError(getKTBi18nStr(kForeignKeyNotAllowed), this, 5016);
            checkedKey = true;
        }
        const QString master = key->masterTableName();
        // For a temporary table as owner, isOwnName goes through matchesName: alias and namespace
        // forms are accepted, and an empty master name counts as the table itself.
        if (!owner() || !owner()->isOwnName(master))
            ktbTableSchemaErrorFmt(getKTBi18nStr(kMasterNameInvalid), master, this, 8032);
    }
}

// ---- class ----

CKTBTempTable *newTempTable(CKTBModel *model, IKXPEngine *engine)
{
    CKTBTempTable *table = new CKTBTempTable(nullptr, engine, model);
    // This passing reference keeps the count above zero while createSchema hands the table out as
    // the schema's owner. doRelease takes it back without destroying the table, hence the explicit
    // delete on failure.
    table->doAddRef();
    try {
        table->createSchema();
    } catch (...) {
        table->doRelease();
        delete table;
        throw;
    }
    table->doRelease();
    return table;
}

CKTBTable *CKTBTempTableClass::createTable(CKTBTables *owner, IKXPEngine *engine, CKTBTableSchema *)
{
    return newTempTable(owner ? owner->model() : nullptr, engine);
}

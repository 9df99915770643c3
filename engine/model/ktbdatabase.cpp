/*
 * Holds a database's tables, scripts, constants and event lists, and moves them together through
 * three levels: design (0), loading (1) and operating (2). The level decides what is allowed: most
 * properties change only in design, data is cleared or copied only in loading, and events run only
 * in operating. A level change is passed on to each table. Events go first to the database's own
 * handlers and then to the model's. Interface methods hand out counted references, while the
 * engine's twins of the same name return borrowed pointers.
 */
#include "ktbdatabase.h"
#include "ki18n.h"
#include "ktbcommandcenter.h"
#include "ktbconstdefs.h"
#include "ktbcontext.h"
#include "ktbeventcontainers.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbnames.h"
#include "ktbrecord.h"
#include "ktbscripts.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktextfuncs.h"
#include "kxpinterfaces.h"

namespace {
constexpr int32_t FieldKindNestedTable = 7;

template <class T> void releaseAndClear(T *&object)
{
    // The member is set to null before Release, so code that runs during the release no longer
    // finds the old pointer. Null is accepted, which lets cleanup run over members that were never
    // created.
    if (object) {
        T *o = object;
        object = nullptr;
        o->Release();
    }
}

// Calls every table schema the checked schema is made of: its own, then those of its
// nested-table fields, depth first.
template <class F> void forEachSchemaWithNested(CKTBTableSchema *schema, F &&visit)
{
    // A null schema ends this branch. For a table T with a nested table A that itself nests B, the
    // order is T, A, B. No record of visited schemas is kept, so one used by two nested fields is
    // visited twice.
    if (!schema)
        return;
    visit(schema);
    const int n = schema->fieldCount();
    for (int i = 0; i < n; ++i) {
        CKTBFieldSchema *field = schema->fieldSchemaAt(i);
        if (field->fieldKind() == FieldKindNestedTable)
            forEachSchemaWithNested(field->nestedTableSchema(), visit);
    }
}

// One level of a relay: the model's trigger depth is raised while the handlers run.
template <class List, class Call> void fireLevel(CKTBModel *model, List *list, Call &&call)
{
    // An empty list returns before the trigger depth is touched, so levels without handlers do not
    // count as triggers.
    if (!list || list->count() == 0)
        return;
    if (model)
        model->enterTrigger();
    try {
        call(list);
    } catch (...) {
        // The depth must drop again on this path too, or the model would believe it is still
        // inside a trigger.
        if (model)
            model->leaveTrigger();
        throw;
    }
    if (model)
        model->leaveTrigger();
}
} // namespace

// --- interface twins ---------------------------------------------------------------------

CKTBDatabase *CKTBDatabaseInterface::self() { return static_cast<CKTBDatabase *>(this); }
// The static casts in both self() methods hold only because these classes are used as bases of
// CKTBDatabase; an object of another class must not derive from them.
CKTBDatabase *CKTBDatabaseEngineOps::self() { return static_cast<CKTBDatabase *>(this); }

IKTBTable *CKTBDatabaseInterface::findTable(const QString &name)
{
    CKTBTable *table = self()->tableList()->findTable(name);
    if (!table)
        return nullptr;
    // The interface caller gets its own reference and must release it. The engine's findTable
    // below returns the same table without one.
    table->AddRef();
    return static_cast<IKTBTable *>(table);
}

IKXPData *CKTBDatabaseInterface::evalExpr(const QString &expression)
{
    // The class is named explicitly because both bases declare an evalExpr with the same
    // parameter, and only the engine's version does the work.
    return self()->CKTBDatabaseEngineOps::evalExpr(expression);
}

CKTBTable *CKTBDatabaseEngineOps::findTable(const QString &name) { return self()->tableList()->findTable(name); }

IKXPData *CKTBDatabaseEngineOps::evalExpr(const QString &expression)
{
    CKTBTables *tables = self()->tableList();
    // An expression is evaluated through the first table, so a database without tables has nothing
    // to evaluate it with and returns null.
    if (tables->count() == 0)
        return nullptr;
    return tables->tableAt(0)->evalExpr(expression);
}

// --- construction ------------------------------------------------------------------------

CKTBDatabase::CKTBDatabase(CKTBModel *model, bool ownsTables) : m_model(model)
{
    CKTBCommandCenter *center = model ? model->commandCenter() : nullptr;
    // Starts as the command center's state at construction; without a model or a center it starts
    // as false.
    m_logCommand = center && center->enabled();
    try {
        m_tables = new CKTBTables(this, ownsTables);
        m_tables->AddRef();
        m_extPropDefs = new CKTBDatabaseExtPropDefs(this);
        m_extPropDefs->AddRef();
        m_scripts = new CKTBScripts();
        m_scripts->AddRef();
        m_constDefs = new CKTBDatabaseConstDefs(this);
        m_constDefs->AddRef();
        m_tableEvents = new CKTBTableEventContainer();
        m_tableEvents->AddRef();
        m_recordEvents = new CKTBRecordEventContainer();
        m_recordEvents->AddRef();
        m_fieldEvents = new CKTBFieldEventContainer();
        m_fieldEvents->AddRef();
    } catch (...) {
        // The destructor does not run when a constructor throws, so its cleanup is repeated here.
        // Members not reached yet must still be null for releaseAndClear to skip them.
        releaseAndClear(m_tableEvents);
        releaseAndClear(m_recordEvents);
        releaseAndClear(m_fieldEvents);
        if (m_tables)
            m_tables->detachAll();
        releaseAndClear(m_tables);
        releaseAndClear(m_constDefs);
        releaseAndClear(m_extPropDefs);
        releaseAndClear(m_scripts);
        throw;
    }
}

CKTBDatabase::~CKTBDatabase()
{
    releaseAndClear(m_tableEvents);
    releaseAndClear(m_recordEvents);
    releaseAndClear(m_fieldEvents);
    // The tables are detached before the collection is released, because callers of tables() may
    // hold references that keep the collection alive longer than this database.
    if (m_tables)
        m_tables->detachAll();
    releaseAndClear(m_tables);
    releaseAndClear(m_constDefs);
    releaseAndClear(m_extPropDefs);
    releaseAndClear(m_scripts);
}

HRESULT CKTBDatabase::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBDatabase) {
        AddRef();
        *out = static_cast<IKTBDatabase *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

// --- IKTBDatabase ------------------------------------------------------------------------

void CKTBDatabase::assign(IKTBDatabase *source)
{
    if (m_mode != 1)
        ktbDatabaseError(getKTBi18nStr(KTBMsg::LoadingPeriodOnly), this, KTBCode::LoadingPeriodOnly);
    // Everything is cleared before the source is looked at, so a null source simply empties the
    // database, and a failure further down does not bring the old data back.
    clearData();
    if (!source)
        return;
    IKTBTables *sourceTables = source->tables();
    try {
        for (int i = 0; i < m_tables->count(); ++i) {
            CKTBTable *table = m_tables->tableAt(i);
            // Tables are paired by full name, not by position. A table the source does not have
            // stays empty, and source tables unknown here are ignored.
            const int at = sourceTables->indexOf(CKTBTables::fullNameOf(table));
            if (at < 0)
                continue;
            IKTBTable *from = sourceTables->items(at);
            try {
                // If the table holds records again by now, they are dropped so that the append
                // starts from an empty table.
                if (table->recordCount() > 0)
                    table->clearLoaded();
                table->appendFrom(from);
            } catch (...) {
                // items() gave a reference that must be returned on the failure path as well, just
                // as the outer catch does for the source's table collection.
                from->Release();
                throw;
            }
            from->Release();
        }
    } catch (...) {
        sourceTables->Release();
        throw;
    }
    sourceTables->Release();
}

void CKTBDatabase::clearData()
{
    if (m_mode != 1)
        ktbDatabaseError(getKTBi18nStr(KTBMsg::LoadingPeriodOnly), this, KTBCode::LoadingPeriodOnly);
    for (int i = 0; i < m_tables->count(); ++i)
        m_tables->tableAt(i)->clearLoaded();
}

IKTBTable *CKTBDatabase::tableByName(const QString &name)
{
    CKTBTable *table = m_tables->findTable(name);
    // Unlike findTable, which returns null for an unknown name, this one raises an error, so its
    // callers need no null check.
    if (!table)
        ktbDatabaseErrorFmt(getKTBi18nStr(KTBMsg::TableNotInDatabase), name, this, KTBCode::TableNotInDatabase);
    table->AddRef();
    return static_cast<IKTBTable *>(table);
}

bool CKTBDatabase::sameName(const QString &text)
{
    // An empty text stands for this database, so a reference without a database name matches it.
    if (text.isEmpty())
        return true;
    return sameText(text, m_name) || sameText(text, m_aliasName);
}

bool CKTBDatabase::eventsDisabled()
{
    // Events need all four at once: operating level, no suspension, a model, and events enabled in
    // that model. With a suspend count of 1 they are off even at level 2.
    return !(m_mode == 2 && m_eventSuspendCount == 0 && m_model && m_model->eventsEnabled());
}

IKTBTableEventContainer *CKTBDatabase::tableEvents()
{
    m_tableEvents->AddRef();
    return static_cast<IKTBTableEventContainer *>(m_tableEvents);
}

IKTBRecordEventContainer *CKTBDatabase::recordEvents()
{
    m_recordEvents->AddRef();
    return static_cast<IKTBRecordEventContainer *>(m_recordEvents);
}

IKTBFieldEventContainer *CKTBDatabase::fieldEvents()
{
    m_fieldEvents->AddRef();
    return static_cast<IKTBFieldEventContainer *>(m_fieldEvents);
}

void CKTBDatabase::setMode(int32_t mode)
{
    // Once the database is in a model its level may not be changed from outside; the internal
    // changeMode has no such check.
    if (m_inModel)
        ktbDatabaseError(getKTBi18nStr(KTBMsg::DatabaseAddedStatus), this, KTBCode::DatabaseAddedStatus);
    changeMode(mode);
}

IKTBModel *CKTBDatabase::model()
{
    if (!m_model)
        return nullptr;
    // The reference is added for the caller. A database without a model returns null instead.
    IKTBModel *model = m_model->modelIntf();
    model->AddRef();
    return model;
}

IKTBTables *CKTBDatabase::tables()
{
    m_tables->AddRef();
    return static_cast<IKTBTables *>(m_tables);
}

IKTBConstDefs *CKTBDatabase::constDefs()
{
    m_constDefs->AddRef();
    return static_cast<IKTBConstDefs *>(m_constDefs);
}

// Takes one of three paths. In design the name is free to change and the model's name cache is
// dropped as a whole. Outside a model there is no cache to care for. In a model beyond design, the
// name changes only if no other database refers to this one, and just its key is exchanged.
void CKTBDatabase::setName(const QString &name)
{
    const QString trimmed = trim(name);
    if (!trimmed.isEmpty()) {
        // The check does not know this database, so its message is raised again with the database
        // attached. An empty name skips the check.
        try {
            checkName(trimmed, QLatin1String(KTBMsg::DatabaseName));
        } catch (const KTBException &e) {
            ktbDatabaseError(e.message(), this, KTBCode::Unnumbered);
        }
    }
    if (m_mode == 0) {
        m_name = trimmed;
        if (m_inModel && m_model)
            m_model->clearNameCache();
        return;
    }
    if (!m_inModel || !m_model) {
        m_name = trimmed;
        return;
    }
    // Every check comes before any change, so a refusal leaves name and cache alone.
    checkNotReferenced();
    // The old key must go before the new one is added. Renaming "Sales" to "SALES" gives the key
    // "sales" both times, and removing it last would delete the new entry.
    m_model->removeNameKey(m_name.toLower());
    m_name = trimmed;
    m_model->insertNameKey(trimmed.toLower(), this);
}

void CKTBDatabase::checkNotReferenced()
{
    // Looks through all other databases of the model, including nested-table schemas, for a schema
    // that refers to a table here; the first one found raises the error. References within this
    // database are no obstacle. Needs a model, which setName has checked.
    const int n = m_model->databaseCount();
    for (int d = 0; d < n; ++d) {
        CKTBDatabase *other = m_model->databaseAt(d);
        if (other == this)
            continue;
        CKTBTables *tables = other->tableList();
        for (int t = 0; t < tables->count(); ++t) {
            forEachSchemaWithNested(tables->tableAt(t)->schema(), [this](CKTBTableSchema *schema) {
                for (CKTBTableSchema *referenced : schema->referencedTables())
                    if (referenced && referenced->database() == this)
                        ktbDatabaseErrorFmt(getKTBi18nStr(KTBMsg::DatabaseReferenced), m_name, this,
                                            KTBCode::Unnumbered);
            });
        }
    }
    checkGraphReferences();
}

void CKTBDatabase::checkGraphReferences()
{
    // The schema dependency graph of the evaluation context lists the references between
    // schemas once the graph layer registers them; until then the schemas' own sets above are
    // the whole record of references.
}

void CKTBDatabase::setAliasName(const QString &name)
{
    // Stricter than setName: an alias can change only in design, whether or not the database is in
    // a model.
    checkDesignPeriod();
    const QString trimmed = trim(name);
    if (!trimmed.isEmpty()) {
        try {
            checkIdentifier(trimmed, QLatin1String(KTBMsg::DatabaseAlias));
        } catch (const KTBException &e) {
            ktbDatabaseError(e.message(), this, KTBCode::Unnumbered);
        }
    }
    m_aliasName = trimmed;
    // Names are looked up through the model's cache, so it is dropped after an alias change and
    // not patched key by key.
    if (m_inModel && m_model)
        m_model->clearNameCache();
}

void CKTBDatabase::setDisplayName(const QString &name)
{
    checkDesignPeriod();
    const QString trimmed = trim(name);
    checkStringLength(trimmed);
    m_displayName = trimmed;
}

bool CKTBDatabase::logCommand()
{
    CKTBCommandCenter *center = m_model ? m_model->commandCenter() : nullptr;
    // The database's own flag is not enough: without a model, or with the center switched off, the
    // answer is false. recordsCommands below applies different conditions.
    return m_logCommand && center && center->enabled();
}

void CKTBDatabase::setRemark(const QString &text)
{
    checkDesignPeriod();
    m_remark = text;
}

void CKTBDatabase::setExtData(const QString &text)
{
    checkDesignPeriod();
    m_extData = text;
}

IKTBExtPropDefs *CKTBDatabase::extPropDefs()
{
    m_extPropDefs->AddRef();
    return static_cast<IKTBExtPropDefs *>(m_extPropDefs);
}

IKTBScripts *CKTBDatabase::scripts()
{
    m_scripts->AddRef();
    return static_cast<IKTBScripts *>(m_scripts);
}

int32_t CKTBDatabase::index()
{
    // -1 means that the database has no model to be counted in.
    return m_model ? m_model->indexOf(static_cast<IKTBDatabase *>(this)) : -1;
}

// --- engine operations -------------------------------------------------------------------

CKTBTable *CKTBDatabase::resolveTable(CKTBTable *contextTable, const QString &name)
{
    // An empty name means the table the expression stands in, which may itself be null.
    if (name.isEmpty())
        return contextTable;
    CKTBTable *table = m_tables->findTable(name);
    // The name as written wins over the namespace. A name that already has a colon is taken as
    // complete and gets no second try.
    if (table || !contextTable || name.contains(QLatin1Char(':')))
        return table;
    const QString nameSpace = contextTable->nameSpace();
    if (nameSpace.isEmpty())
        return nullptr;
    // From a table in namespace "Sales", the name "Items" is looked up first as "Items" and then
    // as "Sales:Items".
    return m_tables->findTable(nameSpace + QLatin1Char(':') + name);
}

void CKTBDatabase::checkDesignPeriod()
{
    if (m_mode != 0)
        ktbDatabaseError(getKTBi18nStr(KTBMsg::DesignPeriodOnly), this, KTBCode::DesignPeriodOnly);
}

bool CKTBDatabase::modelReadOnly() const { return m_model && m_model->isReadOnly(); }

bool CKTBDatabase::recordsCommands() const
{
    // Commands are recorded only for a database in a model whose center accepts them now.
    if (!m_inModel || !m_model)
        return false;
    CKTBCommandCenter *center = m_model->commandCenter();
    if (!center || !center->canAddCommand())
        return false;
    // An open transaction records even if the database's own flag is off, so that its changes are
    // not missing from the transaction.
    return m_logCommand || center->inTransaction();
}

// Kept with the database so the script collection links on its own.
void CKTBDatabaseExtPropDefs::beforeChange()
{
    // A definition list without a database has no level to respect and may change at any time.
    if (m_database)
        m_database->checkDesignPeriod();
}

// --- status levels -----------------------------------------------------------------------

void CKTBDatabase::changeMode(int32_t target)
{
    // Moves from the current level to the target step by step, never skipping loading. From 0 to 2
    // it enters loading and then operating; from 2 to 0 it leaves both in turn. Asking for the
    // current level does nothing.
    if (target == m_mode)
        return;
    // A database may not stand above its model. This test comes before the range test, so with a
    // model at level 2 a target of 3 raises this error, while a target of -1 is ignored below.
    if (m_model && target > m_model->modeValue())
        ktbDatabaseError(getKTBi18nStr(KTBMsg::DatabaseLevelAboveModel), this, KTBCode::DatabaseLevelAboveModel);
    if (target < 0 || target > 2)
        return;
    switch (m_mode) {
    case 0:
        enterLoading();
        if (target == 2) {
            try {
                enterOperating();
            } catch (...) {
                // Loading had succeeded, so it is undone as well; a failed move from 0 to 2 ends
                // at 0 and not halfway at 1.
                leaveLoading();
                throw;
            }
        }
        break;
    case 1:
        if (target == 2)
            enterOperating();
        else
            leaveLoading();
        break;
    default:
        leaveOperating();
        if (target == 0)
            leaveLoading();
        break;
    }
}

void CKTBDatabase::registerAllSchemas()
{
    // Each table hands its schema and the schemas of its nested-table fields to the model.
    for (int i = 0; i < m_tables->count(); ++i)
        m_tables->tableAt(i)->registerSchemas();
}

void CKTBDatabase::enterLoading()
{
    if (m_mode != 0)
        ktbDatabaseError(getKTBi18nStr(KTBMsg::DesignPeriodOnly), this, KTBCode::DesignPeriodOnly);
    // Set before the tables move, in the same way as enterOperating does; the catch block sets it
    // back to 0.
    m_mode = 1;
    // Counts the tables that have reached the new level. If the third table fails, done is 2 and
    // the rollback lowers the tables at index 1 and 0, leaving out the one that threw.
    int done = 0;
    try {
        // Only a database outside a model prepares its constants, name cache and schemas here;
        // this must be finished before the first table enters loading.
        if (!m_inModel) {
            m_constDefs->compile();
            m_tables->rebuildNameCache();
            for (int i = 0; i < m_tables->count(); ++i)
                if (CKTBTableSchema *schema = m_tables->tableAt(i)->schema())
                    schema->clearRuntimeCaches();
            registerAllSchemas();
        }
        for (; done < m_tables->count(); ++done)
            m_tables->tableAt(done)->changeMode(1);
    } catch (...) {
        for (int i = done - 1; i >= 0; --i) {
            try {
                m_tables->tableAt(i)->changeMode(0);
            } catch (...) {
                // The first failure is the one reported.
            }
        }
        // Cleared only under the condition under which it was built above.
        if (!m_inModel)
            m_tables->clearNameCache();
        m_mode = 0;
        throw;
    }
}

void CKTBDatabase::leaveLoading()
{
    if (m_mode != 1)
        ktbDatabaseError(getKTBi18nStr(KTBMsg::LoadingPeriodOnly), this, KTBCode::LoadingPeriodOnly);
    // The tables step down while the database is still at 1, the reverse of the order on the way
    // up, so no table stands above its database.
    for (int i = 0; i < m_tables->count(); ++i)
        m_tables->tableAt(i)->changeMode(0);
    m_tables->clearNameCache();
    m_mode = 0;
}

void CKTBDatabase::enterOperating()
{
    if (m_mode != 1)
        ktbDatabaseError(getKTBi18nStr(KTBMsg::LoadingPeriodOnly), this, KTBCode::LoadingPeriodOnly);
    // The tables check their level against this one.
    m_mode = 2;
    // Works like the counter in enterLoading: on a failure, the tables already raised go back to 1
    // in reverse order before the database does.
    int done = 0;
    try {
        for (; done < m_tables->count(); ++done)
            m_tables->tableAt(done)->changeMode(2);
    } catch (...) {
        for (int i = done - 1; i >= 0; --i) {
            try {
                m_tables->tableAt(i)->changeMode(1);
            } catch (...) {
            }
        }
        m_mode = 1;
        throw;
    }
}

void CKTBDatabase::leaveOperating()
{
    if (m_mode != 2)
        ktbDatabaseError(getKTBi18nStr(KTBMsg::OperatingPeriodOnly), this, KTBCode::OperatingPeriodOnly);
    // The tables go first again; the database keeps level 2 until the last of them is at 1.
    for (int i = 0; i < m_tables->count(); ++i)
        m_tables->tableAt(i)->changeMode(1);
    m_mode = 1;
}

// The way into loading for a database that belongs to a model. Unlike enterLoading it neither
// compiles the constants nor registers the schemas.
void CKTBDatabase::enterLoadingInModel()
{
    if (m_mode != 0)
        ktbDatabaseError(getKTBi18nStr(KTBMsg::DesignPeriodOnly), this, KTBCode::DesignPeriodOnly);
    m_mode = 1;
    try {
        m_tables->rebuildNameCache();
        // Nested fields are collected for all tables in a loop of their own, so every schema has
        // them before the first table enters loading.
        for (int i = 0; i < m_tables->count(); ++i)
            if (CKTBTableSchema *schema = m_tables->tableAt(i)->schema())
                schema->collectNestedFields();
        for (int i = 0; i < m_tables->count(); ++i)
            m_tables->tableAt(i)->changeMode(1);
    } catch (...) {
        m_tables->clearNameCache();
        m_mode = 0;
        throw;
    }
}

// --- event relays ------------------------------------------------------------------------

namespace {
// These helpers turn engine pointers into the interfaces the handlers expect. Null stays null, and
// no reference is added.
IKTBTable *intf(CKTBTable *table) { return table ? static_cast<IKTBTable *>(table) : nullptr; }
IKTBRecord *intf(CKTBRecord *record) { return record ? static_cast<IKTBRecord *>(record) : nullptr; }
IKTBField *intf(CKTBField *field) { return field ? static_cast<IKTBField *>(field) : nullptr; }
IKTBDatabase *intf(CKTBDatabase *database) { return database ? static_cast<IKTBDatabase *>(database) : nullptr; }

// The database's own list first; a refusal there keeps the model's handlers from running.
template <class Container, class Getter, class Call>
bool relayLevels(CKTBModel *model, Container *own, Container *modelLevel, Getter getter, const bool &accept, Call call)
{
    // The getter picks the same kind of list from both containers, so one relay serves all events.
    // accept is a reference to the caller's variable: the handlers change it through the call, and
    // the new value is seen here.
    fireLevel(model, (own->*getter)(), call);
    if (!accept)
        return false;
    if (modelLevel)
        fireLevel(model, (modelLevel->*getter)(), call);
    return accept;
}
} // namespace

bool CKTBDatabase::fireBeforeInsertTable(int32_t position, CKTBTable *table)
{
    // With events off, nobody can object and the change goes ahead. Past this line m_model is used
    // without a check, so eventsActive must be false for a database without a model.
    if (!eventsActive())
        return true;
    bool accept = true;
    return relayLevels(m_model, m_tableEvents, m_model->tableEventContainer(), &CKTBTableEventContainer::beforeInsertTableList,
                       accept, [&](CKTBBeforeInsertTableEventList *l) { l->doEvent(position, intf(table), &accept); });
}

void CKTBDatabase::fireAfterInsertTable(CKTBTable *table)
{
    if (!eventsActive())
        return;
    // An event after the fact cannot be refused: this value never changes, so the model's handlers
    // run whatever the database's own handlers do. The other "after" relays work the same way.
    const bool accept = true;
    relayLevels(m_model, m_tableEvents, m_model->tableEventContainer(), &CKTBTableEventContainer::afterInsertTableList,
                accept, [&](CKTBAfterInsertTableEventList *l) { l->doEvent(intf(table)); });
}

bool CKTBDatabase::fireBeforeDeleteTable(CKTBTable *table)
{
    if (!eventsActive())
        return true;
    // Handlers only ever see a pointer to this variable. It starts as true, so a table that no
    // handler objects to may be deleted.
    bool accept = true;
    return relayLevels(m_model, m_tableEvents, m_model->tableEventContainer(), &CKTBTableEventContainer::beforeDeleteTableList,
                       accept, [&](CKTBBeforeDeleteTableEventList *l) { l->doEvent(intf(table), &accept); });
}

void CKTBDatabase::fireAfterDeleteTable(CKTBTable *table)
{
    if (!eventsActive())
        return;
    const bool accept = true;
    relayLevels(m_model, m_tableEvents, m_model->tableEventContainer(), &CKTBTableEventContainer::afterDeleteTableList,
                accept, [&](CKTBAfterDeleteTableEventList *l) { l->doEvent(intf(table)); });
}

bool CKTBDatabase::fireBeforeMoveTable(CKTBDatabase *database, int32_t fromIndex, int32_t toIndex)
{
    if (!eventsActive())
        return true;
    bool accept = true;
    // Both indexes go to the handlers unchanged. If the database's own list refuses the move,
    // false is returned and the model's list is not asked.
    return relayLevels(m_model, m_tableEvents, m_model->tableEventContainer(), &CKTBTableEventContainer::beforeMoveTableList,
                       accept, [&](CKTBBeforeMoveTableEventList *l) { l->doEvent(intf(database), fromIndex, toIndex, &accept); });
}

void CKTBDatabase::fireAfterMoveTable(CKTBDatabase *database, int32_t fromIndex, int32_t toIndex)
{
    if (!eventsActive())
        return;
    const bool accept = true;
    relayLevels(m_model, m_tableEvents, m_model->tableEventContainer(), &CKTBTableEventContainer::afterMoveTableList,
                accept, [&](CKTBAfterMoveTableEventList *l) { l->doEvent(intf(database), fromIndex, toIndex); });
}

bool CKTBDatabase::fireBeforeInsertRecord(int32_t position, CKTBRecord *record)
{
    if (!eventsActive())
        return true;
    bool accept = true;
    // The record events follow the pattern of the table events, but take their lists from the
    // record containers of the database and the model.
    return relayLevels(m_model, m_recordEvents, m_model->recordEventContainer(), &CKTBRecordEventContainer::beforeInsertRecordList,
                       accept, [&](CKTBBeforeInsertRecordEventList *l) { l->doEvent(position, intf(record), &accept); });
}

void CKTBDatabase::fireAfterInsertRecord(CKTBRecord *record)
{
    if (!eventsActive())
        return;
    const bool accept = true;
    relayLevels(m_model, m_recordEvents, m_model->recordEventContainer(), &CKTBRecordEventContainer::afterInsertRecordList,
                accept, [&](CKTBAfterInsertRecordEventList *l) { l->doEvent(intf(record)); });
}

bool CKTBDatabase::fireBeforeDeleteRecord(CKTBRecord *record)
{
    if (!eventsActive())
        return true;
    bool accept = true;
    return relayLevels(m_model, m_recordEvents, m_model->recordEventContainer(), &CKTBRecordEventContainer::beforeDeleteRecordList,
                       accept, [&](CKTBBeforeDeleteRecordEventList *l) { l->doEvent(intf(record), &accept); });
}

void CKTBDatabase::fireAfterDeleteRecord(CKTBRecord *record)
{
    if (!eventsActive())
        return;
    const bool accept = true;
    relayLevels(m_model, m_recordEvents, m_model->recordEventContainer(), &CKTBRecordEventContainer::afterDeleteRecordList,
                accept, [&](CKTBAfterDeleteRecordEventList *l) { l->doEvent(intf(record)); });
}

bool CKTBDatabase::fireBeforeMoveRecord(CKTBTable *table, int32_t fromIndex, int32_t toIndex)
{
    if (!eventsActive())
        return true;
    bool accept = true;
    // A record move is reported with its table, while a table move is reported with its database.
    return relayLevels(m_model, m_recordEvents, m_model->recordEventContainer(), &CKTBRecordEventContainer::beforeMoveRecordList,
                       accept, [&](CKTBBeforeMoveRecordEventList *l) { l->doEvent(intf(table), fromIndex, toIndex, &accept); });
}

void CKTBDatabase::fireAfterMoveRecord(CKTBTable *table, int32_t fromIndex, int32_t toIndex)
{
    if (!eventsActive())
        return;
    const bool accept = true;
    relayLevels(m_model, m_recordEvents, m_model->recordEventContainer(), &CKTBRecordEventContainer::afterMoveRecordList,
                accept, [&](CKTBAfterMoveRecordEventList *l) { l->doEvent(intf(table), fromIndex, toIndex); });
}

bool CKTBDatabase::fireBeforeUpdateField(CKTBField *field, QVariant *newValue, int32_t reserved)
{
    if (!eventsActive())
        return true;
    bool accept = true;
    // Both levels get the same newValue pointer, so a value replaced by a database handler is what
    // the model's handlers and then the caller find there.
    return relayLevels(m_model, m_fieldEvents, m_model->fieldEventContainer(), &CKTBFieldEventContainer::beforeUpdateFieldList,
                       accept, [&](CKTBBeforeUpdateFieldEventList *l) { l->doEvent(intf(field), newValue, reserved, &accept); });
}

bool CKTBDatabase::afterUpdateFieldHeard()
{
    // Tells whether fireAfterUpdateField would reach at least one handler, using the same test for
    // active events, so a caller can ask before preparing the event.
    if (!eventsActive())
        return false;
    auto listens = [](CKTBFieldEventContainer *events) {
        CKTBAfterUpdateFieldEventList *list = events ? events->afterUpdateFieldList() : nullptr;
        return list && list->count() > 0;
    };
    // One listener at either level is enough, and a missing container or list counts as no
    // listener.
    return listens(m_fieldEvents) || listens(m_model->fieldEventContainer());
}

void CKTBDatabase::fireAfterUpdateField(CKTBField *field, int32_t mark)
{
    if (!eventsActive())
        return;
    const bool accept = true;
    // The mark is handed to the handlers of both levels as it came; nothing here reads it.
    relayLevels(m_model, m_fieldEvents, m_model->fieldEventContainer(), &CKTBFieldEventContainer::afterUpdateFieldList,
                accept, [&](CKTBAfterUpdateFieldEventList *l) { l->doEvent(intf(field), mark); });
}

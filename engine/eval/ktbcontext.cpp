/*
 * Turns nested brackets of changes into one round of work. Updates, lock-observer mode and ignored
 * constraints each keep a depth counter, and what was collected inside is handled when the
 * outermost level ends. Every update level is paired with one command-centre transaction, so
 * counter and transactions must move together. The outermost endUpdate refreshes the pending
 * providers before closing its transaction; if that refresh throws, the level stays open for
 * cancelUpdate to roll back. clearUpdate closes all levels for a while and restoreUpdate reopens
 * them, deferred modify rules running only after the outermost such pair.
 */
#include "ktbcontext.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbcommandcenter.h"
#include "ktbcontainers.h"
#include "ktbfield.h"
#include "ktbfieldinterfaces.h"
#include "ktbfieldschema.h"
#include "ktbindexfiles.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbproviders.h"
#include "ktbrecord.h"
#include "ktbrefresh.h"
#include "ktbschemarefgraph.h"
#include "ktbtable.h"
#include "ktbvariables.h"
#include <QMutexLocker>
#include <QtGlobal>

namespace {
namespace Msg {
constexpr const char *LockObserverUnpaired = "BeginLockObserver and EndLockObserver are not called in pairs";
constexpr const char *IgnoreConstraintUnpaired =
    "BeginIgnoreFieldConstraint and EndIgnoreFieldConstraint are not called in pairs";
constexpr const char *ValueNotUnique = "Table[%s] field[%s] value is not unique";
constexpr const char *FieldCannotBeNull = "Field[%s] of No.%d record in Table[%s] cannot be null";
constexpr const char *DisplayNameNotUnique = "值不能重复"; // never translated
constexpr const char *RestoreUpdateWarning = "assert(m_clearUpdateCount > 0) false";
} // namespace Msg

// Two enumerators share their names with texts in Msg, so the uses below qualify both.
enum Code : int {
    IgnoreConstraintUnpaired = 32,
    LockObserverUnpaired = 57,
    NotNull = 7009,
};

// One process-wide set, consulted by every context at the moment of each call.
KTBContextServices g_services;
// The view layer's own lock brackets, kept apart from the replaceable services.
void (*g_lockViews)(CKTBTable *) = nullptr;
void (*g_unlockViews)(CKTBTable *) = nullptr;

void lockViews(CKTBTable *table)
{
    // With neither entry installed nothing is locked, and the stack merely records the table.
    if (g_services.lockViewObservers)
        g_services.lockViewObservers(table);
    else if (g_lockViews)
        g_lockViews(table);
}

void unlockViews(CKTBTable *table)
{
    // Chosen independently of the lock entry, so a layer has to install lock and unlock as a pair.
    if (g_services.unlockViewObservers)
        g_services.unlockViewObservers(table);
    else if (g_unlockViews)
        g_unlockViews(table);
}

void refreshDeferredRule(IKTBProvider *rule)
{
    if (g_services.refreshModifyRule) {
        g_services.refreshModifyRule(rule);
        return;
    }
    // A rule that has lost both its record and its table is skipped, as is one not derived from
    // CKTBProvider.
    auto *provider = dynamic_cast<CKTBProvider *>(rule);
    if (provider && (provider->recordObject() || provider->tableObject()))
        provider->refresh();
}
} // namespace

// Replaces all four entries at once: an entry left null in the argument removes the one installed
// before.
void ktbSetContextServices(const KTBContextServices &services) { g_services = services; }

// These brackets survive a later ktbSetContextServices, which overwrites g_services alone.
void ktbSetViewLockServices(void (*lock)(CKTBTable *), void (*unlock)(CKTBTable *))
{
    g_lockViews = lock;
    g_unlockViews = unlock;
}

const KTBContextServices &ktbContextServices() { return g_services; }

// ---------------------------------------------------------------------------------------------
// CKTBLockObserverStack

CKTBLockObserverStack::CKTBLockObserverStack() : tables(true) {}

// Tables still stacked when the stack is destroyed are unlocked here.
CKTBLockObserverStack::~CKTBLockObserverStack() { release(); }

void CKTBLockObserverStack::release()
{
    lastTable = nullptr;
    // The marks must go before the unlocking: a table stacked again by an unlock would otherwise
    // be taken for present and not be locked anew.
    marks.clear();
    // Take the list first: an unlock that stacks a table again finds an empty stack.
    std::vector<CKTBTable *> taken(tables.begin(), tables.end());
    // Keeps every table alive past the clearing of the list and through the whole unlock loop,
    // even when one unlock makes others let go of a later table.
    for (CKTBTable *table : taken)
        table->AddRef();
    tables.clear();
    for (CKTBTable *table : taken) {
        unlockViews(table);
    }
    for (CKTBTable *table : taken)
        table->Release();
}

// ---------------------------------------------------------------------------------------------
// CKTBContext

CKTBContext::CKTBContext(CKTBModel *model, bool recordingEnabled) : m_model(model)
{
    // C++ runs no destructor for an object whose constructor throws, so a failure part-way has to
    // free the earlier members here.
    try {
        variableRegister = new CKTBVariableRegister(model ? model->engineObj() : nullptr);
        mainRefGraph = new CKTBSchemaRefGraph();
        conditionRefGraph = new CKTBSchemaRefGraph();
        branchRefGraph = new CKTBSchemaRefGraph();
        deleteHandler = new CKTBDeleteSchemaRefGraphVerticeHandler(mainRefGraph, conditionRefGraph, branchRefGraph);
        mainRefGraph->setDeleteHandler(deleteHandler);
        m_conditionMacros = new CKTBConditionMacroContainer();
        m_customMacros = new CKTBMacroContainer();
        m_keyValueMacros = new CKTBMacroContainer();
        m_rowRefMacros = new CKTBMacroContainer();
        m_evaluators = new CKTBEvaluatorContainer();
        m_commandCenter = new CKTBCommandCenter(model, recordingEnabled);
        m_tempProviders = new CKTBTempProviderList();
        m_pendingProviders = new CKTBProviderList(true);
        m_lockObserverStack = new CKTBLockObserverStack();
        m_deferredConstraintFields = new CKTBFieldObjectList(true);
        m_deferredRules = new CKTBProviderList(true);
        m_staleProviders = new CKTBProviderList(true);
    } catch (...) {
        destroyMembers();
        throw;
    }
}

CKTBContext::~CKTBContext() { destroyMembers(); }

// Serves the destructor and a half-finished constructor alike, so any member may still be null:
// delete accepts that, and each dereference is guarded. Pointers are set to null as they go, so
// code called back during the teardown finds no dangling one.
void CKTBContext::destroyMembers()
{
    // Macros and evaluators that clients still hold must not reach the containers afterwards.
    if (m_evaluators)
        m_evaluators->detachAll();
    if (m_rowRefMacros)
        m_rowRefMacros->detachAll();
    if (m_keyValueMacros)
        m_keyValueMacros->detachAll();
    if (m_customMacros)
        m_customMacros->detachAll();
    if (m_conditionMacros)
        m_conditionMacros->detachAll();

    delete variableRegister;
    variableRegister = nullptr;
    delete m_deferredRules;
    m_deferredRules = nullptr;
    delete m_staleProviders;
    m_staleProviders = nullptr;
    // The DeferredCheck bit is stored in the record, not in the list. Left set on a record that
    // outlives the list, it would make addDeferredConstraintField take the field for already
    // listed.
    if (m_deferredConstraintFields) {
        for (CKTBField *field : *m_deferredConstraintFields) {
            CKTBRecord *record = field->ownerRecord();
            if (record && field->schema())
                record->setStatusByte(field->schema(), record->statusByte(field->schema()) & ~KTBSlot::DeferredCheck);
        }
    }
    delete m_deferredConstraintFields;
    m_deferredConstraintFields = nullptr;
    // The stack's destructor unlocks whatever is still stacked, which calls out to the view layer
    // while the macro containers still exist.
    delete m_lockObserverStack;
    m_lockObserverStack = nullptr;
    // Gives back the snapshots' references on their macros before the containers are deleted.
    clearConditionSnapshots();
    delete m_pendingProviders;
    m_pendingProviders = nullptr;
    delete m_tempProviders;
    m_tempProviders = nullptr;
    delete m_commandCenter;
    m_commandCenter = nullptr;
    delete m_evaluators;
    m_evaluators = nullptr;
    delete m_rowRefMacros;
    m_rowRefMacros = nullptr;
    delete m_keyValueMacros;
    m_keyValueMacros = nullptr;
    delete m_customMacros;
    m_customMacros = nullptr;
    delete m_conditionMacros;
    m_conditionMacros = nullptr;
    // The graphs go last: their vertices hold fields and macros that the lists above released.
    if (mainRefGraph)
        mainRefGraph->setDeleteHandler(nullptr);
    // The main graph was unhooked from the handler just above, so its own deletion further down
    // cannot call into a freed object.
    delete deleteHandler;
    deleteHandler = nullptr;
    delete branchRefGraph;
    branchRefGraph = nullptr;
    delete conditionRefGraph;
    conditionRefGraph = nullptr;
    delete mainRefGraph;
    mainRefGraph = nullptr;
}

HRESULT CKTBContext::_QueryInterface(REFIID iid, void **out)
{
    // The caller receives a counted reference, hence the AddRef. The cast matters because the
    // interface is the second base and lies at another address than the object.
    if (iid == IID_IKTBModelModeSwitchOptimize) {
        AddRef();
        *out = static_cast<IKTBModelModeSwitchOptimize *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

// ---- update nesting ----

void CKTBContext::beginUpdate()
{
    ++m_updateCount;
    m_commandCenter->beginTransaction();
}

void CKTBContext::refreshPendingProviders()
{
    // The fallback names the global scope because the bare name would find this member, which
    // takes no argument.
    if (g_services.refreshPendingProviders)
        g_services.refreshPendingProviders(this);
    else
        ::refreshPendingProviders(this);
}

void CKTBContext::endUpdate()
{
    // Lowered before the refresh, so isUpdating is already false while the outermost refresh runs.
    // From depth 2, the first end goes to 1 and only ends a transaction; the second goes to 0 and
    // refreshes first.
    --m_updateCount;
    if (m_updateCount == 0) {
        // Set while cancelUpdate rolls back after a failed refresh: levels that the rollback
        // itself opens and closes drop what they queued.
        if (m_droppingRefresh) {
            m_pendingProviders->clear();
        } else {
            // Runs before endTransaction, so commands issued by the refresh still fall into the
            // open transaction.
            try {
                refreshPendingProviders();
            } catch (...) {
                // The level stays open so that the caller can cancel it.
                m_updateCount = 1;
                // Tells cancelUpdate that this level failed in its refresh. The exception also
                // skips endTransaction, so the restored depth of 1 matches the one transaction
                // still open.
                m_refreshFailed = true;
                throw;
            }
            m_refreshFailed = false;
        }
    }
    // Inner levels come straight here; their pending providers wait for the outermost end.
    m_commandCenter->endTransaction();
}

void CKTBContext::cancelUpdate()
{
    --m_updateCount;
    // Must be read before the flag is reset below.
    const bool afterFailedRefresh = m_updateCount == 0 && m_refreshFailed;
    if (m_updateCount == 0) {
        // Only the outermost cancel drops the pending providers; at an inner level they may belong
        // to changes of the outer levels.
        m_pendingProviders->clear();
        m_refreshFailed = false;
    }
    // The ordinary rollback, also taken by a cancel nested inside a rollback that is already
    // dropping refreshes.
    if (!afterFailedRefresh || m_droppingRefresh) {
        m_commandCenter->rollback();
        return;
    }
    // The failed refresh put back what it had computed; undoing the changes must not compute
    // it all again (and fail again). Only what it could not put back is computed anew.
    m_droppingRefresh = true;
    try {
        m_commandCenter->rollback();
    } catch (...) {
        // The flag has to fall on this path too, or every later outermost endUpdate would discard
        // its providers instead of refreshing them.
        m_droppingRefresh = false;
        m_pendingProviders->clear();
        refreshStaleProviders();
        throw;
    }
    m_droppingRefresh = false;
    // Removes what the rollback queued; the stale providers are the only ones computed again.
    m_pendingProviders->clear();
    refreshStaleProviders();
}

void CKTBContext::refreshStaleProviders()
{
    CKTBProviderList *taken = m_staleProviders;
    // A fresh list is put in place first, so a refresh that reports stale providers does not alter
    // the list being walked.
    m_staleProviders = new CKTBProviderList(true);
    for (IKTBProvider *p : *taken) {
        auto *provider = dynamic_cast<CKTBProvider *>(p);
        if (!provider || !provider->tableObject())
            continue;
        try {
            provider->refresh();
        } catch (...) {
            // The values of a rolled-back change: a check that fails here has nothing to refuse.
        }
    }
    delete taken;
}

// Closes every open level and returns how many there were, to be handed to restoreUpdate. At depth
// 3 it calls endUpdate three times, the third refreshing the pending providers, and returns 3.
int CKTBContext::clearUpdate()
{
    // Raised before the first endUpdate, so isClearingUpdate holds and runDeferredRules returns at
    // once for as long as levels are being closed.
    ++m_clearUpdateCount;
    // Copied because each endUpdate lowers the member.
    const int n = m_updateCount;
    int ended = 0;
    try {
        for (; ended < n; ++ended)
            endUpdate();
    } catch (...) {
        // Reopens the levels already closed. With depth 3 and a refresh failing in the third
        // endUpdate, that call left the depth at 1 and ended is 2, so the loop brings it back to
        // 3.
        for (int i = 0; i < ended; ++i) {
            ++m_updateCount;
            m_commandCenter->beginTransaction();
        }
        // The caller gets no count and so has no restoreUpdate to make; the clearing is undone
        // here.
        if (--m_clearUpdateCount == 0)
            runDeferredRules();
        throw;
    }
    return n;
}

void CKTBContext::restoreUpdate(int count)
{
    // Without a matching clearUpdate this only warns: no level is opened and the counter cannot
    // become negative.
    if (m_clearUpdateCount < 1) {
        qWarning("%s", Msg::RestoreUpdateWarning);
        return;
    }
    for (int i = 0; i < count; ++i) {
        ++m_updateCount;
        m_commandCenter->beginTransaction();
    }
    // Comes after the levels are reopened, so changes made by the rules fall inside them.
    if (--m_clearUpdateCount == 0)
        runDeferredRules();
}

void CKTBContext::runDeferredRules()
{
    if (m_clearUpdateCount > 0)
        return;
    // Rules deferred while these run go into the new list and wait for the next call.
    CKTBProviderList *taken = m_deferredRules;
    m_deferredRules = new CKTBProviderList(true);
    // Suspended rules are dropped, not kept for later.
    if (m_suspendDeferredRules) {
        delete taken;
        return;
    }
    try {
        for (IKTBProvider *rule : *taken) {
            if (rule)
                refreshDeferredRule(rule);
        }
    } catch (...) {
        // A throwing rule ends the run, and the rules after it go with the list.
        delete taken;
        throw;
    }
    delete taken;
}

// ---- lock-observer mode ----

void CKTBContext::endLockObserver()
{
    if (m_lockObserverStack->count == 0)
        ktbError(getKTBi18nStr(Msg::LockObserverUnpaired), Code::LockObserverUnpaired);
    // Inner ends only lower the depth; the tables stay locked until the outermost one.
    if (--m_lockObserverStack->count > 0)
        return;
    m_lockObserverStack->release();
}

void CKTBContext::addLockObserverTable(CKTBTable *table)
{
    if (!table)
        return;
    CKTBLockObserverStack *stack = m_lockObserverStack;
    // Cheap exit for a run of changes in one table. For tables A, A, B, A the second A stops here
    // and the last one at the marks, so A and B are each locked once.
    if (table == stack->lastTable)
        return;
    stack->lastTable = table;
    if (stack->marks.contains(table))
        return;
    stack->tables.append(table);
    stack->marks.insert(table);
    // Locked after being recorded, so a nested call for the same table returns early instead of
    // locking twice.
    lockViews(table);
}

// ---- field constraints ----

void CKTBContext::addDeferredConstraintField(CKTBField *field)
{
    if (!field)
        return;
    CKTBRecord *record = field->ownerRecord();
    CKTBFieldSchema *schema = field->schema();
    if (record && schema) {
        // The bit in the record answers whether the field is listed without searching the list;
        // only a field lacking record or schema needs the search below.
        const uint8_t status = record->statusByte(schema);
        if (status & KTBSlot::DeferredCheck)
            return;
        record->setStatusByte(schema, status | KTBSlot::DeferredCheck);
    } else if (m_deferredConstraintFields->indexOf(field) >= 0) {
        return;
    }
    m_deferredConstraintFields->append(field);
}

namespace {
// A non-null value of the field's record repeated by another record of its table. The table's
// index of the field decides when it has one; otherwise the records are compared one by one.
bool valueRepeated(CKTBRecord *record, CKTBFieldSchema *schema)
{
    CKTBTable *table = record->ownerTable();
    if (!table)
        return false;
    CKTBIndexFiles *files = table->indexFileList();
    if (CKTBIndexFile *file = files ? files->find(schema->index()) : nullptr) {
        // The node's count includes the record itself, so a repeat starts at 2. Once the field has
        // an index, its answer is final and no scan follows.
        CKTBIndexTreeNode *node = file->findNode(record);
        return node && node->data && node->data->count() >= 2;
    }
    const int count = table->recordCount();
    for (int i = 0; i < count; ++i) {
        CKTBRecord *other = table->recordAt(i);
        // Null values do not count as repeats of each other.
        if (other == record || other->isFieldNull(schema))
            continue;
        if (record->compareFields(schema, other, schema) == 0)
            return true;
    }
    return false;
}

QString tableNameOf(CKTBRecord *record)
{
    CKTBTable *table = record->ownerTable();
    return table ? table->name() : QString();
}

QString tableFullNameOf(CKTBRecord *record)
{
    CKTBTable *table = record->ownerTable();
    return table ? table->fullName() : QString();
}
} // namespace

void CKTBContext::checkDeferredField(CKTBField *field)
{
    CKTBRecord *record = field->ownerRecord();
    CKTBFieldSchema *schema = field->schema();
    // Such a field passes unchecked, and endIgnoreFieldConstraint then removes it from the list
    // like one that was checked.
    if (!record || !schema || record->recNo64() == -1)
        return;
    // The repeat test stands last because it may compare every record of the table.
    if (schema->isUnique() && !field->isNull() && valueRepeated(record, schema)) {
        // The first non-empty text wins: the field's own message, the display name with a fixed
        // ending, the general constraint message, then the built-in text. A display name "Code"
        // gives "Code值不能重复".
        QString message = schema->isUniqueErrMsg();
        if (message.isEmpty() && !schema->displayName().isEmpty())
            message = schema->displayName() + QString::fromUtf8(Msg::DisplayNameNotUnique);
        if (message.isEmpty())
            message = schema->constraintErrMsg();
        // Filled in two passes: the inner call puts the table name in and writes the second
        // placeholder back as itself, giving "Table[T] field[%s]", and the outer call then inserts
        // the field name.
        if (message.isEmpty())
            message = format(format(getKTBi18nStr(Msg::ValueNotUnique), tableFullNameOf(record), QStringLiteral("%s")),
                             schema->fieldName(), QStringLiteral("%s"));
        ktbFieldErrorOf(message, field, KTBCode::ValueCannotBeRepeated);
    }
    if (schema->required() && field->isNull()) {
        QString message = schema->requiredErrMsg();
        if (message.isEmpty() && !schema->displayName().isEmpty())
            message = schema->displayName() + QString::fromUtf8(KTBMsg::CannotBeEmpty);
        if (message.isEmpty())
            message = schema->constraintErrMsg();
        if (message.isEmpty()) {
            message = format(getKTBi18nStr(Msg::FieldCannotBeNull), schema->fieldName(), QStringLiteral("%s"));
            message = format(message, static_cast<int>(record->recNo64()));
            message = format(message, tableNameOf(record), QStringLiteral("%s"));
        }
        ktbFieldErrorOf(message, field, Code::NotNull);
    }
}

void CKTBContext::endIgnoreFieldConstraint()
{
    if (m_ignoreConstraintCount <= 0)
        ktbError(getKTBi18nStr(Msg::IgnoreConstraintUnpaired), Code::IgnoreConstraintUnpaired);
    // Only the outermost end checks; fields deferred by inner brackets wait for it.
    if (--m_ignoreConstraintCount > 0)
        return;
    CKTBFieldObjectList &fields = *m_deferredConstraintFields;
    try {
        // Walks backwards because Delete shifts the later entries. With five fields and a failure
        // at index 2, fields 4 and 3 have passed and are gone, while 0 to 2 remain for the next
        // attempt.
        for (int i = fields.count() - 1; i >= 0; --i) {
            CKTBField *field = fields[i];
            checkDeferredField(field);
            // The bit is cleared only after the check has passed, so a failing field keeps both
            // its bit and its list entry.
            CKTBRecord *record = field->ownerRecord();
            if (record && field->schema())
                record->setStatusByte(field->schema(), record->statusByte(field->schema()) & ~KTBSlot::DeferredCheck);
            fields.Delete(i);
        }
    } catch (...) {
        // The failing field and those before it stay deferred: correct and end again, or cancel.
        m_ignoreConstraintCount = 1;
        throw;
    }
}

void CKTBContext::cancelIgnoreFieldConstraint()
{
    // Clears the bits first, so that the fields can be deferred again later. The whole list is
    // then dropped unchecked, even if outer brackets are still open.
    for (CKTBField *field : *m_deferredConstraintFields) {
        CKTBRecord *record = field->ownerRecord();
        if (record && field->schema())
            record->setStatusByte(field->schema(), record->statusByte(field->schema()) & ~KTBSlot::DeferredCheck);
    }
    m_deferredConstraintFields->clear();
    // A cancel without an open bracket must not leave the depth negative.
    if (m_ignoreConstraintCount > 0)
        --m_ignoreConstraintCount;
}

// ---- expression building ----

bool CKTBContext::isRecalcDisabled() const { return m_model && m_model->isBuildingParsers(); }

// The same test as isRecalcDisabled; a context without a model answers false to both.
bool CKTBContext::isBuildingParser() const { return m_model && m_model->isBuildingParsers(); }

void CKTBContext::waitForBuildParser()
{
    if (m_model)
        m_model->waitForBuildParser();
}

// ---- bulk operations ----

void CKTBContext::registerProviderDependency(IKTBProvider *dependant, IKTBProvider *source, CKTBRefInfo *ref,
                                             bool watch)
{
    // The free function takes the reference first and the source before the dependant, the reverse
    // of this method's order.
    registerProviderRef(mainRefGraph, conditionRefGraph, branchRefGraph, ref, source, dependant, watch);
}

// Empties the graphs rather than compacting them; the graph objects stay and accept new
// dependencies.
void CKTBContext::packRefGraphs()
{
    for (CKTBSchemaRefGraph *graph : {mainRefGraph, conditionRefGraph, branchRefGraph})
        if (graph)
            graph->clear();
}

// Touches the containers alone: the graphs and the provider lists keep their entries, unlike in
// reset.
void CKTBContext::clearContainers()
{
    m_evaluators->forceClear();
    m_customMacros->forceClear();
    m_rowRefMacros->forceClear();
    m_keyValueMacros->forceClear();
    m_conditionMacros->clearAll();
}

// Leaves open update levels, deferred rules, deferred constraint fields and the lock-observer
// stack as they are.
void CKTBContext::reset()
{
    packRefGraphs();
    m_conditionMacros->clearLocked();
    m_customMacros->clear();
    m_keyValueMacros->clear();
    m_rowRefMacros->clear();
    m_evaluators->clear();
    m_tempProviders->clearNow();
    m_pendingProviders->clear();
    m_staleProviders->clear();
}

IKTBCommand *CKTBContext::newCommand(int commandID) { return m_commandCenter->createCommand(commandID); }

// ---- condition snapshots ----

void CKTBContext::addConditionSnapshot(IKTBProvider *macro, CKTBRecord *record, bool matched)
{
    // Paired with the Release in clearConditionSnapshots. The record is not counted, so it has to
    // outlive the snapshot or not be used through it.
    if (macro)
        macro->AddRef();
    m_conditionSnapshots.push_back(CKTBConditionSnapshot{macro, record, matched});
}

void CKTBContext::clearConditionSnapshots()
{
    std::vector<CKTBConditionSnapshot> taken;
    // Emptied before any Release, since the last one may destroy a macro, and code run by that
    // must not meet half-released snapshots.
    taken.swap(m_conditionSnapshots);
    for (const CKTBConditionSnapshot &snapshot : taken)
        if (snapshot.macro)
            snapshot.macro->Release();
}

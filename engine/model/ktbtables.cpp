/*
 * Keeps a database's ordered list of tables and, beside it, a cache from lower-case full names and
 * aliases to those tables. Adding and removing depend on the database mode: 0 edits the list, 1
 * also maintains names and the model's registrations, and otherwise the change runs in a
 * command-center transaction with events before and after it and a command to record it. Name
 * lookups try the cache and then scan the list, so they also find tables whose names were not
 * registered. When an addition fails, the catch blocks take its steps back and pass on the first
 * error. A command travels with one reference, which recordChange gives up.
 */
#include "ktbtables.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbcommandcenter.h"
#include "ktbcontainers.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelcommands.h"
#include "ktbmodelenums.h"
#include "ktbenginesvr.h"
#include "ktbtableclasses.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "ktextfuncs.h"
#include <vector>

namespace {
// Gives the IKTBTable view of a table, so that pointers handed out and pointers compared in
// indexOf are of the same base.
IKTBTable *intf(CKTBTable *table) { return static_cast<IKTBTable *>(table); }

// A prepared command not yet handed over: released when the change fails.
struct PendingCommand {
    explicit PendingCommand(IKTBCommand *c) : command(c) {}
    ~PendingCommand()
    {
        if (command)
            command->Release();
    }
    // Clearing the member passes the reference to the caller; the destructor then has nothing left
    // to release.
    IKTBCommand *take()
    {
        IKTBCommand *c = command;
        command = nullptr;
        return c;
    }
    IKTBCommand *command;
};

// Keeps a table alive for the duration of an operation that may drop the list's reference.
class TableHold {
public:
    explicit TableHold(CKTBTable *table) : m_table(table) { m_table->AddRef(); }
    ~TableHold() { m_table->Release(); }
    TableHold(const TableHold &) = delete;
    TableHold &operator=(const TableHold &) = delete;

private:
    CKTBTable *m_table;
};

// Null for a null pointer and also for an IKTBTable that is not a CKTBTable; add then returns
// without doing anything.
CKTBTable *tableBehind(IKTBTable *table) { return table ? dynamic_cast<CKTBTable *>(table) : nullptr; }

[[noreturn]] void indexOutOfBound() { ktbError(getKTBi18nStr(KTBMsg::IndexOutOfBound), KTBCode::IndexOutOfBound); }

// A level change made while undoing partial work: the failure being reported is the first one.
void restoreMode(CKTBTable *table, int32_t mode)
{
    try {
        table->changeMode(mode);
    } catch (...) {
    }
}
} // namespace

CKTBTables::CKTBTables(CKTBDatabase *database, bool ownsTables) : m_database(database), m_tables(ownsTables) {}

// Tables, and the nested tables inside their records, may be referenced from elsewhere and outlive
// the collection. Their pointers back to it are therefore cleared before the list lets go of them.
CKTBTables::~CKTBTables()
{
    m_nameCache.clear();
    for (int i = 0; i < m_tables.count(); ++i) {
        CKTBTable *table = m_tables[i];
        if (!table)
            continue;
        if (CKTBTableSchema *schema = table->schema()) {
            const int fields = schema->fieldCount();
            for (int f = 0; f < fields; ++f) {
                CKTBFieldSchema *fieldSchema = schema->fieldSchemaAt(f);
                // Only fields of the nested-table kind can lead to nested tables, so the records
                // are not walked for the other fields.
                if (fieldSchema->fieldKind() != fkNestedTable)
                    continue;
                auto &records = table->recordVector();
                for (int r = 0; r < records.count(); ++r)
                    if (CKTBTable *nested = records[r]->nestedTable(fieldSchema))
                        nested->setTables(nullptr);
            }
        }
        table->setTables(nullptr);
    }
    m_tables.clear();
}

HRESULT CKTBTables::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBTables) {
        AddRef();
        *out = static_cast<IKTBTables *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

// Null once detachAll has cut the database off, so callers have to check before using it.
CKTBModel *CKTBTables::model() const { return m_database ? m_database->ownerModel() : nullptr; }

// A table Orders in namespace Shop gives Shop:Orders; without a namespace it gives just Orders.
// Letter case is kept here, and the cache lowers it.
QString CKTBTables::fullNameOf(CKTBTable *table)
{
    const QString nameSpace = table->nameSpace();
    const QString name = table->name();
    return nameSpace.isEmpty() ? name : nameSpace + QLatin1Char(':') + name;
}

QString CKTBTables::fullAliasNameOf(CKTBTable *table)
{
    const QString alias = table->aliasName();
    // Returning early keeps a table with a namespace but no alias from getting a bare prefix such
    // as "Shop:" as its alias name.
    if (alias.isEmpty())
        return QString();
    const QString nameSpace = table->nameSpace();
    return nameSpace.isEmpty() ? alias : nameSpace + QLatin1Char(':') + alias;
}

// --- lookups -----------------------------------------------------------------------------

int32_t CKTBTables::indexOf(const QString &name)
{
    for (int i = 0; i < m_tables.count(); ++i) {
        CKTBTable *table = m_tables[i];
        if (sameText(fullNameOf(table), name) || sameText(fullAliasNameOf(table), name))
            return i;
    }
    return -1;
}

int32_t CKTBTables::indexOfTable(const CKTBTable *table) const
{
    for (int i = 0; i < m_tables.count(); ++i)
        if (m_tables[i] == table)
            return i;
    return -1;
}

int32_t CKTBTables::indexOf(IKTBTable *table)
{
    if (!table)
        return -1;
    for (int i = 0; i < m_tables.count(); ++i)
        if (intf(m_tables[i]) == table)
            return i;
    return -1;
}

namespace {
// The lower-case form of a name, as toLower gives it. A plain ASCII name is written into a
// buffer of the calling thread, so that the lookups of every evaluation allocate nothing;
// any other name takes toLower itself.
const QString &tableLookupKey(const QString &name, QString &other)
{
    const QChar *chars = name.constData();
    const int size = name.size();
    bool upper = false;
    for (int i = 0; i < size; ++i) {
        const ushort c = chars[i].unicode();
        // One character outside ASCII sends the whole name to toLower, since adding a fixed offset
        // lowers only A to Z.
        if (c >= 0x80) {
            other = name.toLower();
            return other;
        }
        upper = upper || (c >= 'A' && c <= 'Z');
    }
    // A name that is already lower case serves as its own key and needs no copy.
    if (!upper)
        return name;
    thread_local QString buffer;
    buffer.resize(size);
    QChar *out = buffer.data();
    for (int i = 0; i < size; ++i) {
        const ushort c = chars[i].unicode();
        // For 'S', 83 plus the offset 32 gives 115, which is 's'; digits and punctuation stay as
        // they are.
        out[i] = QChar(ushort(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
    }
    return buffer;
}
} // namespace

CKTBTable *CKTBTables::findTable(const QString &name)
{
    // A table without an alias has an empty alias name, which the scan below would otherwise
    // compare with an empty search name.
    if (name.isEmpty())
        return nullptr;
    QString other;
    const QString &key = tableLookupKey(name, other);
    // A miss in the cache is not final: tables added in mode 0 are not registered, and a failed
    // rebuild leaves the cache empty. The scan that follows covers both.
    if (!m_nameCache.isEmpty()) {
        if (CKTBTable *table = m_nameCache.value(key, nullptr))
            return table;
    }
    // A copy: whatever the scan calls may look up another name on this thread.
    const int i = indexOf(QString(key));
    return i < 0 ? nullptr : m_tables[i];
}

// The caller receives a reference of its own and has to release it; findTable gives the bare
// pointer without one.
IKTBTable *CKTBTables::find(const QString &name)
{
    CKTBTable *table = findTable(name);
    if (!table)
        return nullptr;
    table->AddRef();
    return intf(table);
}

CKTBTable *CKTBTables::tableAt(int32_t index)
{
    if (index < 0 || index >= m_tables.count())
        indexOutOfBound();
    return m_tables[index];
}

// Adds a reference for the caller, as find does, while tableAt does not. An index out of range
// raises instead of giving null.
IKTBTable *CKTBTables::items(int32_t index)
{
    CKTBTable *table = tableAt(index);
    table->AddRef();
    return intf(table);
}

// --- name cache --------------------------------------------------------------------------

void CKTBTables::registerNames(CKTBTable *table)
{
    if (table->name().isEmpty())
        ktbTableError(getKTBi18nStr(KTBMsg::TableNameNull), intf(table), KTBCode::TableNameNull);
    const QString key1 = fullNameOf(table).toLower();
    // Another holder of the key is refused rather than replaced, so a cached name leads to a
    // single table. Names differing only in letter case collide, because the key is lower case.
    if (m_nameCache.contains(key1))
        ktbTableErrorFmt(getKTBi18nStr(KTBMsg::TableNameExists), key1, intf(table), KTBCode::TableNameExists);
    m_nameCache.insert(key1, table);
    if (table->aliasName().isEmpty())
        return;
    const QString key2 = fullAliasNameOf(table).toLower();
    // The alias shares the cache with the names, so it must differ from other tables' names and
    // from this table's own full name, entered just above. On a clash the first key is taken out
    // again, leaving the cache as it was before the call.
    if (m_nameCache.contains(key2)) {
        m_nameCache.remove(key1);
        ktbTableErrorFmt(getKTBi18nStr(KTBMsg::TableNameExists), key2, intf(table), KTBCode::TableNameExists);
    }
    m_nameCache.insert(key2, table);
}

// The keys are worked out from the table's present names, so this has to run while the table still
// carries the names it was registered under.
void CKTBTables::unregisterNames(CKTBTable *table)
{
    // Only this table's own entries: a key another table holds stays.
    const QString key1 = fullNameOf(table).toLower();
    if (key1.isEmpty())
        return;
    if (m_nameCache.value(key1, nullptr) == table)
        m_nameCache.remove(key1);
    if (table->aliasName().isEmpty())
        return;
    const QString key2 = fullAliasNameOf(table).toLower();
    if (m_nameCache.value(key2, nullptr) == table)
        m_nameCache.remove(key2);
}

void CKTBTables::rebuildNameCache()
{
    m_nameCache.clear();
    try {
        for (int i = 0; i < m_tables.count(); ++i)
            registerNames(m_tables[i]);
    } catch (...) {
        // A half-filled cache is not kept when two tables clash. With the cache empty, findTable
        // still works by scanning the list.
        m_nameCache.clear();
        throw;
    }
}

// --- guards ------------------------------------------------------------------------------

void CKTBTables::checkCanChange()
{
    // A collection without a model has no read-only state, trigger or parser build to respect, so
    // the change is allowed.
    CKTBModel *owner = model();
    if (!owner)
        return;
    if (m_database->mode() == 2 && owner->isReadOnly())
        ktbTablesError(getKTBi18nStr(KTBMsg::ReadOnlyMode), this, KTBCode::ReadOnlyMode);
    CKTBCommandCenter *center = owner->commandCenter();
    // A trigger that runs during undo or redo may not change the list; the same trigger outside
    // undo and redo may.
    if (owner->inTrigger() && center && center->undoRedoState() != 0)
        ktbTablesError(getKTBi18nStr(KTBMsg::UndoRedoTrigger), this, KTBCode::UndoRedoTrigger);
    // Waits for a parser build in progress, so that the list does not change underneath it.
    owner->waitForBuildParser();
}

[[noreturn]] void CKTBTables::raiseKindNotCreatable(int32_t tableKind)
{
    ktbTablesError(format(getKTBi18nStr(KTBMsg::TableTypeNotCreatable), QString::number(tableKind), QStringLiteral("%d")),
                   this, KTBCode::TableTypeNotCreatable);
}

[[noreturn]] void CKTBTables::raiseNotInDatabase(const QString &name)
{
    ktbTablesErrorFmt(getKTBi18nStr(KTBMsg::TableNotInDatabase), name, this, KTBCode::TableNotInDatabase);
}

// --- creating ----------------------------------------------------------------------------

CKTBTable *CKTBTables::createTableOfKind(int32_t tableKind)
{
    CKTBTableClass *tableClass = ktbTableClass(tableKind);
    // Null tells the caller that no class is registered for the kind; newTable turns that into an
    // error.
    if (!tableClass)
        return nullptr;
    CKTBModel *owner = model();
    return tableClass->createTable(this, owner ? owner->engineObj() : nullptr, nullptr);
}

// Nested and temporary kinds raise, kinds other than normal and property tables give null, and the
// rest are made by their class. The new table belongs to this collection but is not in its list
// until add is called.
CKTBTable *CKTBTables::newTable(int32_t tableKind)
{
    checkCanChange();
    if (tableKind == tkNestedTable || tableKind == tkTempTable)
        raiseKindNotCreatable(tableKind);
    if (tableKind != tkNormalTable && tableKind != tkPropTable)
        return nullptr;
    // The table class gives the table its schema.
    CKTBTable *table = createTableOfKind(tableKind);
    if (!table) {
        // A kind that may stand alone but has no table class here must not pass for created.
        raiseKindNotCreatable(tableKind);
    }
    // The table class returns the table without a reference, so this one becomes the caller's.
    table->AddRef();
    return table;
}

// Passes on the reference newTable has already added; adding another here would leave one too
// many.
IKTBTable *CKTBTables::New(int32_t tableKind)
{
    CKTBTable *table = newTable(tableKind);
    return table ? intf(table) : nullptr;
}

// --- adding ------------------------------------------------------------------------------

void CKTBTables::add(IKTBTable *table) { add(tableBehind(table)); }

// Tables are added one after another, so if one raises, those before it stay in the list.
void CKTBTables::addList(const QList<CKTBTable *> &tables)
{
    for (CKTBTable *table : tables)
        add(table);
}

void CKTBTables::checkCustomMacroCycles(CKTBTable *) {}

void CKTBTables::add(CKTBTable *table)
{
    if (!table)
        return;
    checkCanChange();
    // A table can be in only one list at a time. One made by newTable passes this test, as it
    // knows its collection but is not attached yet.
    if (table->isAttached())
        ktbTablesErrorFmt(getKTBi18nStr(KTBMsg::TableInOtherDatabase), fullNameOf(table), this,
                          KTBCode::TableInOtherDatabase);
    TableHold hold(table);
    if (table->tables() != this)
        table->setTables(this);
    // The context is read once and kept, so that the lock is ended on the same object it was begun
    // on, on both the normal and the failing way out.
    CKTBContext *context = table->context();
    if (context)
        context->beginLockObserver();
    try {
        const int32_t mode = m_database ? m_database->mode() : 0;
        // Mode 0 neither registers names nor compiles schemas, so duplicate names are not detected
        // here; rebuildNameCache raises on them when it is run.
        if (mode == 0) {
            table->changeMode(0);
            table->setAttached(true);
            m_tables.append(table);
        } else if (mode == 1) {
            // Stands before the inner try on purpose: if the name is taken, nothing has been added
            // yet and there is nothing to undo.
            registerNames(table);
            const int32_t oldMode = table->mode();
            try {
                m_tables.append(table);
                table->setAttached(true);
                // A table already past mode 0 skips compiling and registering its schemas.
                if (oldMode == 0) {
                    if (CKTBTableSchema *schema = table->schema()) {
                        schema->clearRuntimeCaches();
                        schema->compileLists(false); // masters resolved: the registration follows them
                    }
                    table->registerSchemas();
                }
                table->changeMode(1);
                if (!m_database->isDetached()) {
                    checkCustomMacroCycles(table);
                    table->addToSchemaRefGraph();
                }
            } catch (...) {
                // Undoing runs in this order because removeFromList may itself lower the mode from
                // 2 to 1; the table's earlier mode is put back after that.
                removeFromList(table);
                restoreMode(table, oldMode);
                unregisterNames(table);
                throw;
            }
        } else {
            addInOperating(table);
        }
    } catch (...) {
        if (context)
            context->endLockObserver();
        throw;
    }
    if (context)
        context->endLockObserver();
}

// Adds a table inside a transaction. If the before event refuses, the transaction still ends
// normally and the table stays out. The table climbs from mode 0 through 1 to 2, and is recorded
// only after its parsers are built.
void CKTBTables::addInOperating(CKTBTable *table)
{
    CKTBModel *owner = model();
    CKTBCommandCenter *center = owner->commandCenter();
    CKTBContext *context = owner->context();
    // Remembered before anything changes, so that a failure can return the table to the mode it
    // came in with.
    const int32_t startMode = table->mode();
    center->beginTransaction();
    try {
        if (m_database->fireBeforeInsertTable(m_tables.count(), table)) {
            // Prepared before the name and the list are touched, so a failure while storing the
            // table's image leaves both unchanged. Until take is called, leaving the block
            // releases the command.
            PendingCommand pending(prepareChange(AddTable, table, -1, -1));
            registerNames(table);
            m_tables.append(table);
            table->setAttached(true);
            try {
                if (table->mode() == 0) {
                    if (CKTBTableSchema *schema = table->schema()) {
                        schema->clearRuntimeCaches();
                        schema->compileLists(false); // masters resolved: the registration follows them
                    }
                    table->registerSchemas();
                    table->changeMode(1);
                }
                checkCustomMacroCycles(table);
                table->addToSchemaRefGraph();
                table->changeMode(2);
                // The update bracket must be closed on both ways out: endUpdate after a full
                // build, cancelUpdate when building raises.
                context->beginUpdate();
                try {
                    table->buildParsers();
                } catch (...) {
                    context->cancelUpdate();
                    table->invalidateParsers(true);
                    throw;
                }
                context->endUpdate();
            } catch (...) {
                // Handlers hear of the withdrawal; the first failure is the one reported.
                try {
                    m_database->fireBeforeDeleteTable(table);
                } catch (...) {
                }
                removeFromList(table);
                try {
                    m_database->fireAfterDeleteTable(table);
                } catch (...) {
                }
                unregisterNames(table);
                throw;
            }
            // take hands the reference to recordChange, which releases it whether or not recording
            // succeeds, so pending must no longer hold it.
            recordChange(pending.take());
            m_database->fireAfterInsertTable(table);
        }
        center->endTransaction();
    } catch (...) {
        // An error during rollback is swallowed, so that the caller sees the one that caused it.
        try {
            center->rollback();
        } catch (...) {
        }
        restoreMode(table, startMode);
        throw;
    }
}

// --- removing ----------------------------------------------------------------------------

void CKTBTables::removeFromList(CKTBTable *table)
{
    if (!table)
        ktbTablesError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    // The list may hold the last reference, so the caller needs one of its own, as add and remove
    // have through TableHold; the table's mode is still read after it has left the list.
    table->setAttached(false);
    m_tables.remove(table);
    if (table->mode() == 2)
        table->changeMode(1);
}

void CKTBTables::removeAt(int32_t index) { remove(tableAt(index)); }

void CKTBTables::remove(const QString &name)
{
    CKTBTable *table = findTable(name);
    if (!table)
        raiseNotInDatabase(name);
    remove(table);
}

void CKTBTables::remove(IKTBTable *table)
{
    if (!table)
        ktbTablesError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    // The interface pointer is looked up in this list first, so a table of another collection
    // raises and does not reach the removal itself.
    const int i = indexOf(table);
    if (i < 0)
        raiseNotInDatabase(table->name());
    remove(m_tables[i]);
}

void CKTBTables::remove(CKTBTable *table)
{
    checkCanChange();
    if (!table)
        ktbTablesError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    if (indexOfTable(table) < 0)
        raiseNotInDatabase(table->name());
    // Keeps the table usable for the steps that follow its leaving the list, such as unregistering
    // its names and firing the after event.
    TableHold hold(table);
    const int32_t mode = m_database ? m_database->mode() : 0;
    // Mirrors add: in mode 0 no names were registered, so only the list is changed.
    if (mode == 0) {
        removeFromList(table);
    } else if (mode == 1) {
        // The model detaches the table while it is still in the list and its names can still be
        // found.
        if (CKTBModel *owner = model())
            owner->detachTables(std::vector<CKTBTable *>{table});
        removeFromList(table);
        unregisterNames(table);
    } else {
        removeInOperating(table);
    }
}

// Removes a table inside a transaction. A refusal by the before event leaves the table in place
// and ends the transaction without an error.
void CKTBTables::removeInOperating(CKTBTable *table)
{
    CKTBModel *owner = model();
    CKTBCommandCenter *center = owner->commandCenter();
    CKTBContext *context = owner->context();
    center->beginTransaction();
    try {
        if (m_database->fireBeforeDeleteTable(table)) {
            // The command has to store the table's image before detachTables and the container
            // clean-up below take the table apart.
            PendingCommand pending(prepareChange(RemoveTable, table, -1, -1));
            owner->detachTables(std::vector<CKTBTable *>{table});
            // These containers keep entries per table; they are cleared so that none still refers
            // to the table after it has gone.
            if (context) {
                if (CKTBEvaluatorContainer *c = context->evaluators())
                    c->removeOwner(table);
                if (CKTBMacroContainer *c = context->customMacros())
                    c->removeOwner(table);
                if (CKTBMacroContainer *c = context->keyValueMacros())
                    c->removeOwner(table);
                if (CKTBMacroContainer *c = context->rowRefMacros())
                    c->removeOwner(table);
                if (CKTBConditionMacroContainer *c = context->conditionMacros())
                    c->remove(table);
            }
            removeFromList(table);
            unregisterNames(table);
            recordChange(pending.take());
            m_database->fireAfterDeleteTable(table);
        }
        center->endTransaction();
    } catch (...) {
        try {
            center->rollback();
        } catch (...) {
        }
        throw;
    }
}

void CKTBTables::clear()
{
    // Runs from the end so that a removal does not shift the tables still to be visited. The inner
    // test is needed because event handlers may remove further tables: if three tables shrink to
    // none at index 2, indexes 1 and 0 are skipped. A table whose removal is refused stays.
    for (int i = m_tables.count() - 1; i >= 0; --i)
        if (i < m_tables.count())
            remove(m_tables[i]);
}

void CKTBTables::removeByNames(const QStringList &names)
{
    // Names are looked up one at a time, so an unknown name raises after the tables before it have
    // already been removed.
    for (const QString &name : names) {
        CKTBTable *table = findTable(name);
        if (!table)
            raiseNotInDatabase(name);
        remove(table);
    }
}

// --- moving ------------------------------------------------------------------------------

void CKTBTables::move(int32_t fromIndex, int32_t toIndex)
{
    checkCanChange();
    if (fromIndex < 0 || fromIndex >= m_tables.count() || toIndex < 0 || toIndex >= m_tables.count())
        indexOutOfBound();
    if (fromIndex == toIndex)
        return;
    CKTBModel *owner = model();
    // Outside mode 2 the order simply changes, with no events, transaction or command.
    if (!owner || owner->modeValue() != 2) {
        m_tables.move(fromIndex, toIndex);
        return;
    }
    CKTBCommandCenter *center = owner->commandCenter();
    center->beginTransaction();
    try {
        if (m_database->fireBeforeMoveTable(m_database, fromIndex, toIndex)) {
            m_tables.move(fromIndex, toIndex);
            // With recording off prepareChange gives null, which recordChange accepts, so no test
            // is needed here.
            recordChange(prepareChange(MoveTable, nullptr, fromIndex, toIndex));
            m_database->fireAfterMoveTable(m_database, fromIndex, toIndex);
        }
        center->endTransaction();
    } catch (...) {
        try {
            center->rollback();
        } catch (...) {
        }
        throw;
    }
}

// --- commands ----------------------------------------------------------------------------

IKTBCommand *CKTBTables::createTableListCommand(TableListChange change, CKTBTable *table, int32_t fromIndex,
                                                int32_t toIndex)
{
    CKTBModel *owner = model();
    if (!owner)
        return nullptr;
    CKTBDatabaseCommand *command = nullptr;
    switch (change) {
    case AddTable:
        command = new CKTBAddTableCommand(owner);
        break;
    case RemoveTable:
        command = new CKTBRemoveTableCommand(owner);
        break;
    case MoveTable: {
        auto *move = new CKTBMoveTableCommand(owner);
        move->setIndexes(fromIndex, toIndex);
        command = move;
        break;
    }
    }
    if (!command)
        return nullptr;
    // The reference is taken before the command is filled in, so that Release in the catch block
    // can dispose of it when storing fails. On success the same reference goes to the caller.
    IKTBCommand *intf = static_cast<IKTBCommand *>(command);
    intf->AddRef();
    try {
        command->setDatabaseName(m_database->name());
        // The table's image needs the binary table writer; without it storing raises.
        if (auto *bind = dynamic_cast<CKTBBindTableCommand *>(command))
            bind->storeTable(table);
    } catch (...) {
        intf->Release();
        throw;
    }
    return intf;
}

IKTBCommand *CKTBTables::prepareChange(TableListChange change, CKTBTable *table, int32_t fromIndex, int32_t toIndex)
{
    // Null means that there is nothing to record, not that something failed.
    if (!m_database || !m_database->recordsCommands())
        return nullptr;
    IKTBCommand *command = createTableListCommand(change, table, fromIndex, toIndex);
    if (command && change == MoveTable) {
        // A move is marked transient only if neither of the tables at the two indexes has commands
        // enabled; one enabled table is enough to keep it an ordinary command.
        if (!m_tables[fromIndex]->commandEnabled() && !m_tables[toIndex]->commandEnabled())
            command->setTransient(true);
    }
    return command;
}

// Takes over the caller's reference and gives it up on both ways out, so the caller must not
// release the command again.
void CKTBTables::recordChange(IKTBCommand *command)
{
    if (!command)
        return;
    try {
        model()->commandCenter()->addCommand(command);
    } catch (...) {
        command->Release();
        throw;
    }
    command->Release();
}

void CKTBTables::detachAll()
{
    // From here on model() returns null and the mode counts as 0, so later changes touch only the
    // list. The tables stay in the list but are no longer attached and no longer point back to it.
    m_database = nullptr;
    for (int i = 0; i < m_tables.count(); ++i) {
        if (CKTBTable *table = m_tables[i]) {
            table->setAttached(false);
            table->setTables(nullptr);
        }
    }
}

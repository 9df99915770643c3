// Databases of the model: creation, adding and removing per period, moving, clearing, lookups
// by name and the name cache, and reading a model file's data-format version.
#include "ktbmodel.h"
#include "ki18n.h"
#include "kconvert.h"
#include "kmemorystream.h"
#include "ktbcommandcenter.h"
#include "ktbmodelcommands.h"
#include "ktbcontainers.h"
#include "ktbconstdefs.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbmessages.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbfieldschema.h"
#include "ktbfileforms.h"
#include "ktbgraph.h"
#include "ktbmodelenums.h"
#include "ktbschemarefgraph.h"
#include "ktbschemalists.h"
#include <QIODevice>

namespace {
// Keeps an object alive for the length of an operation.
template <class T> class KHold {
public:
    // Takes its own reference, so the object must not be null; the destructor drops it again on a
    // normal exit, an early return or an exception.
    explicit KHold(T *object) : m_object(object) { m_object->AddRef(); }
    ~KHold() { m_object->Release(); }

private:
    T *m_object;
};

class KLockObserverScope {
public:
    explicit KLockObserverScope(CKTBContext *context) : m_context(context) { m_context->beginLockObserver(); }
    ~KLockObserverScope()
    {
        // The destructor may run while another exception unwinds the stack, and a second one
        // escaping from here would end the program, so a failure of endLockObserver is swallowed.
        try {
            m_context->endLockObserver();
        } catch (...) {
        }
    }

private:
    CKTBContext *m_context;
};

// Copies the table pointers into a vector, so callers can walk the tables several times without
// going back to the list. It takes no reference on the tables; the database has to stay alive
// while the vector is used.
std::vector<CKTBTable *> tablesOf(CKTBDatabase *database)
{
    std::vector<CKTBTable *> tables;
    CKTBTables *list = database->tableList();
    const int count = list->count();
    tables.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        tables.push_back(list->tableAt(i));
    return tables;
}

CKTBDatabase *databaseOf(IKTBDatabase *database)
{
    // Null and an object of another class both give nullptr, so callers treat them alike: adding
    // ignores them, remove raises an error and indexOf answers -1.
    return database ? dynamic_cast<CKTBDatabase *>(database) : nullptr;
}
} // namespace

// ---- creation

CKTBDatabase *CKTBModel::newDatabase(const QString &name, const QString &alias)
{
    checkModifiable();
    CKTBDatabase *database = new CKTBDatabase(this, true);
    // This reference keeps the new object alive while the setters run, so a refused name or alias
    // can be answered with a plain Release before the error goes on.
    database->AddRef();
    try {
        // An empty name or alias skips its setter, which leaves the value the database was
        // constructed with.
        if (!name.isEmpty())
            database->setName(name);
        if (!alias.isEmpty())
            database->setAliasName(alias);
    } catch (...) {
        database->Release();
        throw;
    }
    // Hand the object over without the reference taken here.
    database->doRelease();
    return database;
}

IKTBDatabase *CKTBModel::New(const QString &name, const QString &aliasName)
{
    CKTBDatabase *database = newDatabase(name, aliasName);
    // newDatabase returns the object without a reference for the caller, so the one taken here is
    // the caller's to release.
    database->AddRef();
    return static_cast<IKTBDatabase *>(database);
}

// ---- adding

void CKTBModel::add(IKTBDatabase *database)
{
    checkModifiable();
    addDatabaseImpl(databaseOf(database));
}

// A database still in the design period prepares its tables' names and schemas.
static void prepareDatabase(CKTBDatabase *database)
{
    // Both adding paths run this right before enterLoading, and only for a database still in
    // mDesign. Tables without a schema are passed over.
    database->constDefList()->compile();
    database->tableList()->rebuildNameCache();
    for (CKTBTable *table : tablesOf(database))
        if (CKTBTableSchema *schema = table->schema())
            schema->compileLists(false); // masters resolved: the master-detail graph follows them
}

void CKTBModel::addDatabaseImpl(CKTBDatabase *database)
{
    if (!database)
        return;
    checkModifiable();
    // The question goes to the database itself and not to m_databases, so the refusal does not
    // depend on which model it was added to.
    if (database->inModel())
        ktbModelErrorFmt(getKTBi18nStr(KTBModelMsg::DatabaseAdded), database->name(), modelIntf(),
                         KTBModelCode::DatabaseAdded);
    // When adding fails, the paths below take the database out of the list again and still change
    // its mode afterwards, so the object has to outlive its place in the list.
    KHold<CKTBDatabase> hold(database);
    KLockObserverScope lock(m_context);
    // The period decides how much joining involves. In mDesign the database is only switched to
    // mDesign and appended: no name is registered, so a duplicate name is not noticed here. In
    // mLoading its names and schema graph entries follow. Otherwise the addition is a transaction
    // with handlers, parsers and a recorded command.
    switch (m_mode) {
    case mDesign:
        if (database->mode() != mDesign)
            database->changeMode(mDesign);
        database->setInModel(true);
        m_databases.append(database);
        break;
    case mLoading:
        addDatabaseLoading(database);
        break;
    default:
        addDatabaseOperating(database);
        break;
    }
}

void CKTBModel::addDatabaseLoading(CKTBDatabase *database)
{
    // Kept because enterLoading may change the mode, and a failed addition has to hand the
    // database back in the mode it came in.
    const int32_t formerMode = database->mode();
    bool named = false;
    database->setInModel(true);
    m_databases.append(database);
    try {
        // Throws on an empty or taken name before it touches the cache. That is why named is set
        // only afterwards: a refused database has no entries to remove.
        registerDatabaseNames(database);
        named = true;
        if (database->mode() == mDesign) {
            prepareDatabase(database);
            database->enterLoading();
        }
        for (CKTBTable *table : tablesOf(database))
            table->addToSchemaRefGraph();
    } catch (...) {
        // Takes the steps back: first the list place and the inModel flag, then the mode, then the
        // names. The mode change has its own catch, so a second failure cannot replace the first,
        // which the final throw passes on.
        detachDatabase(database);
        try {
            if (database->mode() != formerMode)
                database->changeMode(formerMode);
        } catch (...) {
        }
        if (named)
            removeDatabaseNames(database);
        throw;
    }
}

void CKTBModel::addDatabaseOperating(CKTBDatabase *database)
{
    const int32_t formerMode = database->mode();
    beginTransaction();
    bool appended = false;
    bool named = false;
    try {
        // The handler is told the index the database would get, which is the present count because
        // additions go to the end. If it refuses, the transaction closes with nothing changed, and
        // the caller gets no error.
        if (!doBeforeInsertDatabase(m_databases.count(), database)) {
            endTransaction();
            return;
        }
        database->setInModel(true);
        m_databases.append(database);
        // appended and named record how far the addition came, so that the catch block undoes only
        // the steps that really took place.
        appended = true;
        registerDatabaseNames(database);
        named = true;
        if (database->mode() == mDesign) {
            prepareDatabase(database);
            database->enterLoading();
        }
        const std::vector<CKTBTable *> tables = tablesOf(database);
        for (CKTBTable *table : tables)
            table->addToSchemaRefGraph();
        // A database that came in mDesign has gone through enterLoading above, so it can take this
        // second step as well. One that is already operating skips both.
        if (database->mode() == mLoading)
            database->enterOperating();
        // The parsers of all the tables are built inside one update of the context. The schema
        // graph entries were made before, for every table, so building a parser for the first
        // table can already count on those of the last.
        m_context->beginUpdate();
        try {
            for (CKTBTable *table : tables)
                table->buildParsers();
            m_context->endUpdate();
        } catch (...) {
            // A failing cancelUpdate must not keep the loop below from running. The loop
            // invalidates the parsers of every table, including those built before the failure.
            try {
                m_context->cancelUpdate();
            } catch (...) {
            }
            for (CKTBTable *table : tables)
                table->invalidateParsers(true);
            throw;
        }
        // Comes after the parsers are built, so a database whose expressions fail leaves no
        // command behind.
        recordAddDatabaseCommand({database});
        doAfterInsertDatabase(database);
        endTransaction();
    } catch (...) {
        if (appended) {
            try {
                // The answer of the handler is ignored here: a database that was only half added
                // has to go, whether or not the handler would agree.
                doBeforeDeleteDatabase(database);
                detachDatabase(database);
                doAfterDeleteDatabase(database);
            } catch (...) {
                // If the first handler threw, the database is still listed and is detached here;
                // if the last one threw, it is already gone. The index test tells the two cases
                // apart.
                if (m_databases.indexOf(database) >= 0)
                    detachDatabase(database);
            }
            if (named)
                removeDatabaseNames(database);
        }
        try {
            // The rollback runs only when the newest entry of m_updateKinds is 1. The test for
            // empty comes first because back() needs at least one entry.
            if (!m_updateKinds.empty() && m_updateKinds.back() == 1)
                rollback();
        } catch (...) {
        }
        try {
            if (database->mode() != formerMode)
                database->changeMode(formerMode);
        } catch (...) {
        }
        throw;
    }
}

bool CKTBModel::recordAddDatabase(CKTBDatabase *database)
{
    if (!commandCenter()->canAddCommand())
        return false;
    recordAddDatabaseCommand({database});
    return true;
}

// The database commands keep images of their databases, written by the persistence layer's
// stream builders; until those are installed nothing can be recorded.
void CKTBModel::recordAddDatabaseCommand(const std::vector<CKTBDatabase *> &databases)
{
    if (databases.empty() || !commandCenter()->canAddCommand() || !ktbImageStreams().writeDatabase)
        return;
    auto *command = new CKTBAddDatabaseCommand(this);
    IKTBCommand *intf = static_cast<IKTBCommand *>(command);
    // The reference taken here spans storing the images and handing the command over. It is
    // dropped on both ways out, so a command that was not accepted does not stay behind.
    intf->AddRef();
    try {
        command->storeDatabases(databases);
        commandCenter()->addCommand(intf);
    } catch (...) {
        intf->Release();
        throw;
    }
    intf->Release();
}

void CKTBModel::recordRemoveDatabaseCommand(const std::vector<CKTBDatabase *> &databases)
{
    if (databases.empty() || !commandCenter()->canAddCommand() || !ktbImageStreams().writeDatabase)
        return;
    auto *command = new CKTBRemoveDatabaseCommand(this);
    IKTBCommand *intf = static_cast<IKTBCommand *>(command);
    intf->AddRef();
    try {
        // The images are written at this moment, so the databases must still have their tables and
        // their place in the model; callers record first and detach afterwards.
        command->storeDatabases(databases);
        commandCenter()->addCommand(intf);
    } catch (...) {
        intf->Release();
        throw;
    }
    intf->Release();
}

// ---- removing

void CKTBModel::deleteByIndex(int32_t index)
{
    checkModifiable();
    // Valid indexes run from 0 to the count less one: with three databases, 3 is refused, and in
    // an empty model every index is.
    if (index < 0 || index >= m_databases.count())
        ktbModelError(getKTBi18nStr(KTBMsg::IndexOutOfBound), modelIntf(), KTBCode::IndexOutOfBound);
    removeDatabaseImpl(m_databases[index]);
}

void CKTBModel::deleteByName(const QString &name)
{
    checkModifiable();
    // The name may also be an alias, and case does not matter. An empty name finds nothing and so
    // ends in the error below.
    CKTBDatabase *database = findDatabase(name);
    if (!database)
        ktbModelErrorFmt(getKTBi18nStr(KTBModelMsg::DatabaseNotExist), name, modelIntf(),
                         KTBModelCode::DatabaseNotExist);
    removeDatabaseImpl(database);
}

void CKTBModel::remove(IKTBDatabase *database)
{
    CKTBDatabase *object = databaseOf(database);
    // There is no object to ask for a name, so the message gets an empty one. checkModifiable goes
    // first, as on the ordinary path, so a model that may not be changed reports that instead.
    if (!object) {
        checkModifiable();
        ktbModelErrorFmt(getKTBi18nStr(KTBModelMsg::DatabaseNotExist), QString(), modelIntf(),
                         KTBModelCode::DatabaseNotExist);
    }
    removeDatabaseImpl(object);
}

void CKTBModel::detachDatabase(CKTBDatabase *database)
{
    // Leaving the list may drop the last reference, while the flag and the mode are still to be
    // changed, so the object is held until the end of the method.
    KHold<CKTBDatabase> hold(database);
    m_databases.remove(database);
    database->setInModel(false);
    if (database->mode() == mOperating)
        database->leaveOperating();
}

void CKTBModel::removeDatabaseImpl(CKTBDatabase *database)
{
    checkModifiable();
    // Refuses a database that is not in this model's list, such as one that was never added or has
    // already been removed.
    if (m_databases.indexOf(database) < 0)
        ktbModelErrorFmt(getKTBi18nStr(KTBModelMsg::DatabaseNotExist), database->name(), modelIntf(),
                         KTBModelCode::DatabaseNotExist);
    KHold<CKTBDatabase> hold(database);
    switch (m_mode) {
    case mDesign:
        detachDatabase(database);
        break;
    case mLoading:
        // Goes first because it is the step that can refuse: if a table elsewhere still refers to
        // one of these, the error comes while the database is still listed and named.
        dropTablesFromGraphs(tablesOf(database));
        detachDatabase(database);
        removeDatabaseNames(database);
        break;
    default:
        beginTransaction();
        try {
            // A refusal by the handler ends the transaction and returns quietly, so the caller has
            // to look at the model to learn that the database is still there.
            if (!doBeforeDeleteDatabase(database)) {
                endTransaction();
                return;
            }
            const std::vector<CKTBTable *> tables = tablesOf(database);
            dropTablesFromGraphs(tables);
            // The context files evaluators and macros under the table that owns them. They are
            // taken out while the tables still belong to the model, since otherwise entries for
            // removed tables would stay.
            for (CKTBTable *table : tables) {
                m_context->evaluators()->removeOwner(table);
                m_context->customMacros()->removeOwner(table);
                m_context->keyValueMacros()->removeOwner(table);
                m_context->rowRefMacros()->removeOwner(table);
                m_context->conditionMacros()->remove(table);
            }
            // Recorded while the database still has its place, so an undo puts it back there.
            recordRemoveDatabaseCommand({database});
            detachDatabase(database);
            removeDatabaseNames(database);
            doAfterDeleteDatabase(database);
            endTransaction();
        } catch (...) {
            try {
                if (!m_updateKinds.empty() && m_updateKinds.back() == 1)
                    rollback();
            } catch (...) {
            }
            throw;
        }
        break;
    }
}

void CKTBModel::dropTablesFromGraphs(const std::vector<CKTBTable *> &tables)
{
    QSet<CKTBTable *> set;
    set.reserve(static_cast<int>(tables.size()));
    for (CKTBTable *table : tables)
        set.insert(table);
    // All tables are checked before the first one is touched, so a reference to the last table
    // cannot leave the earlier ones with invalidated parsers and missing graph entries.
    checkTableReferences(tables, set);
    for (CKTBTable *table : tables)
        if (table->mode() == mOperating)
            table->invalidateParsers(true);
    for (CKTBTable *table : tables)
        if (table->schema())
            removeTableSchema(m_context->mainRefGraph, m_context->conditionRefGraph, m_context->branchRefGraph,
                              table->schema());
}

// Compares each table to be removed with every table of the model. Tables in the set are skipped,
// so tables that go together may refer to one another: if Lines refers to Orders and both are
// removed, nothing is raised, but a table of another database that refers to Orders stops the
// removal.
void CKTBModel::checkTableReferences(const std::vector<CKTBTable *> &tables, const QSet<CKTBTable *> &set)
{
    for (CKTBTable *table : tables) {
        for (CKTBDatabase *database : m_databases) {
            CKTBTables *list = database->tableList();
            for (int i = 0, count = list->count(); i < count; ++i) {
                CKTBTable *other = list->tableAt(i);
                if (set.contains(other) || !other->referencesTable(table))
                    continue;
                // The message has two places to fill. This call puts in the first name and sets a
                // literal %s in the second place, which the next call replaces with the other
                // table's name.
                QString message = format(getKTBi18nStr(KTBModelMsg::TableReferencedBy), table->fullName(),
                                         QStringLiteral("%s"));
                message = format(message, other->fullName(), QStringLiteral("%s"));
                ktbModelError(message, modelIntf(), KTBModelCode::TableReferencedBy);
            }
        }
    }
    // The three dependency graphs of the context are examined once the graph layer builds them.
}

void CKTBModel::removeDatabaseNames(const std::vector<CKTBDatabase *> &databases)
{
    for (CKTBDatabase *database : databases)
        removeDatabaseNames(database);
}

void CKTBModel::clearContents()
{
    // Bare emptying: it runs no handler, records no command and does not take databases out of the
    // operating period. For an operating model, clear does all that around this call.
    m_context->reset();
    for (CKTBDatabase *database : m_databases)
        database->setInModel(false);
    m_databases.clear();
    m_nameCache.clear();
}

void CKTBModel::clear()
{
    checkModifiable();
    if (m_mode != mOperating) {
        clearContents();
        return;
    }
    beginTransaction();
    try {
        // Every database is asked before anything changes, so a single refusal leaves the model
        // full. Unlike the removal of one database, a refusal here is raised as an error.
        for (CKTBDatabase *database : m_databases)
            if (!doBeforeDeleteDatabase(database))
                ktbModelErrorFmt(getKTBi18nStr(KTBModelMsg::DatabaseNotDeletable), database->name(), modelIntf(),
                                 KTBModelCode::DatabaseNotDeletable);
        // clearContents empties m_databases, but the databases are needed once more for the
        // after-delete handlers, so a second list carries them through.
        KInterfaceObjectList<CKTBDatabase *> removed(true);
        for (CKTBDatabase *database : m_databases)
            removed.append(database);
        // The model-clear command needs the binary model writer for its images. Whether the
        // centre takes a command is asked before anything goes, so a refusing centre never
        // sees the databases removed and then an error: the model is cleared without a command.
        const KTBImageStreams &streams = ktbImageStreams();
        const bool record = commandCenter()->canAddCommand() && streams.writeModel;
        if (record) {
            // The image has to show the full model, so it is written before any database leaves
            // the operating period. It is kept in a member so that the outer catch can drop it.
            dropSavedImage();
            m_savedImage = new KBlockMemoryStream();
            streams.writeModel(m_savedImage, this);
        }
        for (CKTBDatabase *database : removed)
            if (database->mode() == mOperating)
                database->leaveOperating();
        clearContents();
        if (record) {
            auto *command = new CKTBModelClearCommand(this);
            IKTBCommand *intf = static_cast<IKTBCommand *>(command);
            intf->AddRef();
            try {
                // The command takes the stream over, and the member is set to null so that
                // dropSavedImage in the outer catch does not drop a stream that now belongs to the
                // command.
                command->setBeforeImage(m_savedImage);
                m_savedImage = nullptr;
                // Taken after clearContents, so this image shows the emptied model.
                command->storeAfterImage();
                commandCenter()->addCommand(intf);
            } catch (...) {
                intf->Release();
                throw;
            }
            intf->Release();
        }
        for (CKTBDatabase *database : removed)
            doAfterDeleteDatabase(database);
        endTransaction();
    } catch (...) {
        dropSavedImage();
        try {
            if (!m_updateKinds.empty() && m_updateKinds.back() == 1)
                rollback();
        } catch (...) {
        }
        throw;
    }
}

// ---- moving and merging

void CKTBModel::move(int32_t from, int32_t to)
{
    checkModifiable();
    const int count = m_databases.count();
    // Both positions must already exist. The count itself is not accepted as a target; the last
    // place is the count less one.
    if (from < 0 || from >= count || to < 0 || to >= count)
        ktbModelError(getKTBi18nStr(KTBMsg::IndexOutOfBound), modelIntf(), KTBCode::IndexOutOfBound);
    if (from == to)
        return;
    // The name cache holds databases and not positions, so outside the operating period changing
    // the order is all there is to do.
    if (m_mode != mOperating) {
        m_databases.move(from, to);
        return;
    }
    beginTransaction();
    try {
        if (!doBeforeMoveDatabase(from, to)) {
            endTransaction();
            return;
        }
        m_databases.move(from, to);
        if (commandCenter()->canAddCommand()) {
            auto *command = new CKTBMoveDatabaseCommand(this);
            IKTBCommand *intf = static_cast<IKTBCommand *>(command);
            intf->AddRef();
            command->setIndexes(from, to);
            // The list has already been changed here, so these are the databases that now stand at
            // the two positions. The command becomes transient only if neither of them has its log
            // flag set.
            if (!m_databases[from]->logCommandFlag() && !m_databases[to]->logCommandFlag())
                intf->setTransient(true);
            try {
                commandCenter()->addCommand(intf);
            } catch (...) {
                intf->Release();
                throw;
            }
            intf->Release();
        }
        doAfterMoveDatabase(from, to);
        endTransaction();
    } catch (...) {
        try {
            if (!m_updateKinds.empty() && m_updateKinds.back() == 1)
                rollback();
        } catch (...) {
        }
        throw;
    }
}

void CKTBModel::merge(IKTBModel *)
{
    // Raises its error for every argument and in every period; the model is not changed.
    ktbError(getKTBi18nStr(KTBModelMsg::MergeNotSupported), KTBCode::Unnumbered);
}

// ---- lookups

int32_t CKTBModel::indexOf(const QString &name)
{
    // Searches in list order and ignores case. The first hit on a name or an alias wins, so an
    // alias of the first database comes before an equal name of the second.
    const int count = m_databases.count();
    for (int i = 0; i < count; ++i) {
        CKTBDatabase *database = m_databases[i];
        if (database->name().compare(name, Qt::CaseInsensitive) == 0 ||
            database->aliasName().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int32_t CKTBModel::indexOf(IKTBDatabase *database)
{
    CKTBDatabase *object = databaseOf(database);
    return object ? m_databases.indexOf(object) : -1;
}

CKTBDatabase *CKTBModel::findDatabase(const QString &name)
{
    // Without this test indexOf would match an empty name with the first database that has no
    // alias.
    if (name.isEmpty())
        return nullptr;
    // A hit is returned without comparing names again, so a renamed database must have its keys
    // exchanged in the cache. A miss proves nothing, since databases added in mDesign are not
    // registered; the linear search then decides.
    if (!m_nameCache.isEmpty()) {
        auto it = m_nameCache.constFind(name.toLower());
        if (it != m_nameCache.constEnd())
            return it.value();
    }
    const int index = indexOf(name);
    return index >= 0 ? m_databases[index] : nullptr;
}

IKTBDatabase *CKTBModel::find(const QString &name)
{
    CKTBDatabase *database = findDatabase(name);
    if (!database)
        return nullptr;
    // The caller receives a counted reference and has to release it; findDatabase itself returns a
    // plain pointer.
    database->AddRef();
    return static_cast<IKTBDatabase *>(database);
}

CKTBTable *CKTBModel::findTable(const QString &databaseName, const QString &tableName, CKTBTable *from)
{
    // A given database name is binding: if it is unknown, the answer is null even when another
    // database has a table of that name. Without one, the search stays in the database that owns
    // from, and only without from does it cover the whole model.
    if (!databaseName.isEmpty()) {
        const int index = indexOf(databaseName);
        return index >= 0 ? m_databases[index]->findTableFrom(tableName, from) : nullptr;
    }
    if (from) {
        CKTBDatabase *database = from->ownerDatabase();
        return database ? database->findTableFrom(tableName, from) : nullptr;
    }
    // The first database in list order that has the table wins, so moving databases can change
    // which table an unqualified name finds.
    for (CKTBDatabase *database : m_databases)
        if (CKTBTable *table = database->tableList()->findTable(tableName))
            return table;
    return nullptr;
}

IKTBTable *CKTBModel::findTable(const QString &databaseName, const QString &tableName)
{
    CKTBTable *table = findTable(databaseName, tableName, nullptr);
    if (!table)
        return nullptr;
    table->AddRef();
    return static_cast<IKTBTable *>(table);
}

IKTBTable *CKTBModel::tableByName(const QString &tableName, const QString &databaseName)
{
    CKTBTable *table = findTable(databaseName, tableName, nullptr);
    if (!table) {
        // With a database name the error mentions both names, filled in one after the other as in
        // checkTableReferences; without one only the table name is known.
        if (!databaseName.isEmpty()) {
            QString message = format(getKTBi18nStr(KTBModelMsg::TableOfDatabaseNotExist), tableName, QStringLiteral("%s"));
            message = format(message, databaseName, QStringLiteral("%s"));
            ktbModelError(message, modelIntf(), KTBModelCode::TableOfDatabaseNotExist);
        }
        ktbModelErrorFmt(getKTBi18nStr(KTBModelMsg::TableNotInModel), tableName, modelIntf(),
                         KTBModelCode::TableNotInModel);
    }
    table->AddRef();
    return static_cast<IKTBTable *>(table);
}

// ---- name cache

void CKTBModel::registerDatabaseNames(CKTBDatabase *database)
{
    const QString name = database->name();
    if (name.isEmpty())
        ktbDatabaseError(getKTBi18nStr(KTBModelMsg::DatabaseNameNull), static_cast<IKTBDatabase *>(database),
                         KTBModelCode::DatabaseNameNull);
    // Keys are in lower case, so Sales and SALES count as the same name. Names and aliases share
    // one cache, so a name must also differ from the aliases of other databases.
    const QString key = name.toLower();
    if (m_nameCache.contains(key))
        ktbDatabaseErrorFmt(getKTBi18nStr(KTBModelMsg::DatabaseNameExists), name, static_cast<IKTBDatabase *>(database),
                            KTBModelCode::DatabaseNameExists);
    const QString alias = database->aliasName();
    // A database may not use its own name as its alias: Sales with the alias sales would give the
    // key sales twice.
    const QString aliasKey = alias.toLower();
    // Both checks come before the cache changes, so a refusal leaves it as it was.
    if (!alias.isEmpty() && (m_nameCache.contains(aliasKey) || aliasKey == key))
        ktbDatabaseErrorFmt(getKTBi18nStr(KTBModelMsg::DatabaseAliasExists), alias, static_cast<IKTBDatabase *>(database),
                            KTBModelCode::DatabaseAliasExists);
    m_nameCache.insert(key, database);
    if (!alias.isEmpty())
        m_nameCache.insert(aliasKey, database);
}

void CKTBModel::removeDatabaseNames(CKTBDatabase *database)
{
    // Goes by the stored database and not by its present name, so it finds both the name and the
    // alias entry, even after a rename. erase returns the next position; stepping on from the
    // erased one would not be valid. A database without entries is no error.
    for (auto it = m_nameCache.begin(); it != m_nameCache.end();) {
        if (it.value() == database)
            it = m_nameCache.erase(it);
        else
            ++it;
    }
}

void CKTBModel::rebuildNameCache()
{
    m_nameCache.clear();
    // Leaves room for a name and an alias each, so three databases reserve 6 entries; an empty
    // model reserves 1.
    m_nameCache.reserve(qMax(1, 2 * m_databases.count()));
    try {
        for (CKTBDatabase *database : m_databases)
            registerDatabaseNames(database);
    } catch (...) {
        // A duplicate or empty name found halfway empties the cache instead of leaving part of it,
        // and findDatabase then relies on its linear search.
        m_nameCache.clear();
        throw;
    }
}

void CKTBModel::removeNameKey(const QString &key)
{
    m_nameCache.remove(key.toLower());
}

void CKTBModel::insertNameKey(const QString &key, CKTBDatabase *database)
{
    // Unlike registerDatabaseNames this makes no check for duplicates: an existing entry with the
    // same key is replaced. An empty key is ignored, which covers a database without an alias.
    if (!key.isEmpty())
        m_nameCache.insert(key.toLower(), database);
}

namespace {
// The master-detail graph over table schemas: an edge from a schema to each master its foreign
// keys name. Vertex keys are positions in schemas.
class KSchemaGraph {
public:
    int add(CKTBTableSchema *schema)
    {
        // Adding a schema again returns the key it already has. A new key is the length of
        // schemas, so the third schema gets 2, and schemas[key] always leads back from a key to
        // its schema.
        auto it = m_index.constFind(schema);
        if (it != m_index.constEnd())
            return it.value();
        const int key = static_cast<int>(schemas.size());
        schemas.push_back(schema);
        m_index.insert(schema, key);
        graph.addVertice(key);
        return key;
    }
    void addModel(const KInterfaceObjectList<CKTBDatabase *> &databases)
    {
        for (CKTBDatabase *database : databases) {
            CKTBTables *tables = database->tableList();
            for (int i = 0, count = tables->count(); i < count; ++i)
                if (CKTBTableSchema *schema = tables->tableAt(i)->schema())
                    addWithNested(schema);
        }
    }
    // A schema and the schemas of its nested-table fields, theirs too.
    void addWithNested(CKTBTableSchema *schema)
    {
        // The schema is entered before its fields are visited, so this test also ends the
        // recursion if a nested schema leads back to one already seen.
        if (m_index.contains(schema))
            return;
        add(schema);
        for (int f = 0, count = schema->fieldCount(); f < count; ++f) {
            CKTBFieldSchema *field = schema->fieldSchemaAt(f);
            if (field->fieldKind() != fkNestedTable)
                continue;
            if (CKTBTableSchema *nested = field->nestedTableSchema())
                addWithNested(nested);
        }
    }
    void link(int key, CKTBTableSchema *master)
    {
        // A master that is not in the graph gets no edge, nor does a schema pointing at itself.
        // Two key fields with the same master give one edge, because the second finds the edge in
        // place.
        auto it = m_index.constFind(master);
        if (it != m_index.constEnd() && it.value() != key && !graph.hasEdge(key, it.value()))
            graph.addEdge(key, it.value());
    }
    // A schema depends on the masters of its foreign keys and, for a nested schema, on the
    // schema that owns its field.
    void addEdges()
    {
        // Needs all schemas to be added beforehand, since link drops masters it does not know.
        // Callers therefore add everything first and call this once.
        for (int key = 0; key < static_cast<int>(schemas.size()); ++key) {
            CKTBTableSchema *schema = schemas[static_cast<size_t>(key)];
            for (int f = 0, count = schema->fieldCount(); f < count; ++f) {
                CKTBTableSchema *master = schema->fieldSchemaAt(f)->masterTableSchema();
                if (master && master != schema)
                    link(key, master);
            }
            if (CKTBFieldSchema *owner = schema->ownerFieldSchemaObject())
                link(key, owner->tableSchemaObject());
        }
    }
    int keyOf(CKTBTableSchema *schema) const { return m_index.value(schema, -1); }
    // Masters first, the schema itself last.
    void dependencyOrder(int key, KVNVector<KTBGraphKey> &order)
    {
        try {
            graph.topoSort(key, order, tsdAlongEdges, false);
        } catch (const KTBGraphCircularRefException &) {
            // The schema named in the error is the one the sort started from, which need not be
            // part of the circle itself; it may only lead to it.
            CKTBTableSchema *schema = schemas[static_cast<size_t>(key)];
            ktbTableSchemaErrorFmt(getKTBi18nStr(KTBModelMsg::MasterDetailCircular), schema->name(),
                                   static_cast<IKTBTableSchema *>(schema), KTBModelCode::MasterDetailCircular);
        }
    }

    std::vector<CKTBTableSchema *> schemas;
    CKTBGraph graph;

private:
    QHash<CKTBTableSchema *, int> m_index;
};

CKTBTableSchema *schemaOf(IKTBTableSchema *schema)
{
    return schema ? dynamic_cast<CKTBTableSchema *>(schema) : nullptr;
}
} // namespace

void CKTBModel::sortTableSchemas(IKTBTableSchemaList *list)
{
    if (!list)
        return;
    std::vector<CKTBTableSchema *> given;
    QSet<CKTBTableSchema *> seen;
    for (int i = 0, count = list->count(); i < count; ++i) {
        IKTBTableSchema *item = list->items(i);
        CKTBTableSchema *schema = schemaOf(item);
        // items hands out a counted reference, which is given back at once; the list still holds
        // the schema while the pointer is used below.
        if (item)
            item->Release();
        if (!schema)
            continue;
        if (seen.contains(schema))
            ktbModelErrorFmt(getKTBi18nStr(KTBModelMsg::TableRepeated), schema->name(), modelIntf(),
                             KTBModelCode::TableRepeated);
        seen.insert(schema);
        given.push_back(schema);
    }
    KSchemaGraph graph;
    // The whole model goes in, not just the given schemas, because a dependency may run through
    // one that is not in the list. If A depends on X and X on B, and only A and B are given, B
    // still has to come before A.
    graph.addModel(m_databases);
    KVNVector<KTBGraphKey> keys;
    for (CKTBTableSchema *schema : given)
        keys.append(graph.add(schema));
    graph.addEdges();
    KVNVector<KTBGraphKey> order;
    try {
        graph.graph.topoSort(keys, order, tsdAlongEdges, false);
    } catch (const KTBGraphCircularRefException &) {
        // A circle can only be met when there was a schema to start from, so given has a first
        // element here.
        CKTBTableSchema *schema = given.front();
        ktbTableSchemaErrorFmt(getKTBi18nStr(KTBModelMsg::MasterDetailCircular), schema->name(),
                               static_cast<IKTBTableSchema *>(schema), KTBModelCode::MasterDetailCircular);
    }
    // The order also contains masters that were not asked for. In the example with A and B it is
    // B, X, A; X is skipped, so B goes to position 0 and A to position 1.
    int next = 0;
    for (KTBGraphKey key : order) {
        CKTBTableSchema *schema = graph.schemas[static_cast<size_t>(key)];
        if (seen.contains(schema))
            list->setItems(next++, static_cast<IKTBTableSchema *>(schema));
    }
}

namespace {
void assignMasters(KSchemaGraph &graph, int key)
{
    CKTBTableSchema *schema = graph.schemas[static_cast<size_t>(key)];
    KVNVector<KTBGraphKey> order;
    graph.dependencyOrder(key, order);
    // The order always ends with the schema itself, so a single entry means it has no masters, and
    // null is set instead of an empty list.
    if (order.count() <= 1) {
        schema->setMasterTableSchemas(nullptr);
        return;
    }
    auto *masters = new CKTBTableSchemaList;
    masters->AddRef();
    // Starts at the last entry but one to leave out the schema itself, and runs backwards so that
    // nearer masters come first. For the order Country, Customer, Order the count is 3, and the
    // list becomes Customer, Country.
    for (int i = order.count() - 2; i >= 0; --i)
        masters->add(static_cast<IKTBTableSchema *>(graph.schemas[static_cast<size_t>(order[i])]));
    schema->setMasterTableSchemas(masters);
    masters->Release();
}
} // namespace

void CKTBModel::registerSchemas(const std::vector<CKTBTableSchema *> &schemas)
{
    KSchemaGraph graph;
    // The schemas to register may have masters in the model, so the model's schemas are needed as
    // vertices although their own lists are not assigned here. A schema that is already in the
    // model just gets its existing key back.
    graph.addModel(m_databases);
    std::vector<int> keys;
    for (CKTBTableSchema *schema : schemas)
        keys.push_back(graph.add(schema));
    graph.addEdges();
    for (int key : keys)
        assignMasters(graph, key);
}

void CKTBModel::assignMasterSchemas()
{
    KSchemaGraph graph;
    graph.addModel(m_databases);
    graph.addEdges();
    // Covers every schema of the model, those of nested-table fields included. For these the
    // schema that owns the field counts as a master too, because addEdges links them to it.
    for (int key = 0; key < static_cast<int>(graph.schemas.size()); ++key) {
        CKTBTableSchema *schema = graph.schemas[static_cast<size_t>(key)];
        KVNVector<KTBGraphKey> order;
        graph.dependencyOrder(key, order);
        if (order.count() <= 1) {
            schema->setMasterTableSchemas(nullptr);
            continue;
        }
        auto *masters = new CKTBTableSchemaList;
        masters->AddRef();
        for (int i = order.count() - 2; i >= 0; --i)
            masters->add(static_cast<IKTBTableSchema *>(graph.schemas[static_cast<size_t>(order[i])]));
        schema->setMasterTableSchemas(masters);
        masters->Release();
    }
}

// ---- data-format version of a text model file

QString CKTBModel::readDataFormatVersion(QIODevice *device)
{
    const KTBDocumentRoot root = readDocumentRoot(device);
    // Any state other than Found gives an empty string and no error, so callers have to be ready
    // for an empty version.
    return root.state == KTBDocumentRoot::Found ? root.version : QString();
}

/*
 * Runs SQL-like scripts against a model inside one model update: the text is parsed (or taken from
 * a per-thread cache), checked against the model's variables, then executed statement by
 * statement. The two entry functions open the update, and runInModel closes it with endUpdate on
 * success or cancelUpdate on an error. runStatement dispatches on the statement kind, and loop
 * bodies and if branches come back to it through executeStatements. Statements share data through
 * the variable register of the model's context, so loops, assignments and @name table references
 * look up the same variables. Engine objects are reference counted, and much of the code deals
 * with who holds a reference and until when.
 */
#include "ktbsqlexecutor.h"
#include "ktbsqlrun.h"
#include "ki18n.h"
#include "kxpinterfaces.h"
#include "kxpengineinterfaces.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "kconvert.h"
#include "ktbqlcontrol.h"
#include "ktbqlerrors.h"
#include "ktbqlmodify.h"
#include "ktbqlselect.h"
#include "ktbqltable.h"
#include "ktbrecord.h"
#include "ktbrecordlist.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbtemptable.h"
#include "ktbvariables.h"
#include "ktbmodeldata.h"
#include "ktbviewinterfaces.h"
#include "ktextfuncs.h"
#include <QHash>
#include <memory>

namespace {
constexpr const char *kSQLModelVariable = "_SQLModel";
constexpr const char *kInvalidStatement = "Invalid SQL statement";
constexpr const char *kTableNameMissing = "Table name is missing in SQL statement";
constexpr const char *kTableNameInvalid = "Table name %s invalid";
constexpr const char *kVariableNotDefined = "Variable [%s] is not defined";
// Unlike the %s messages, which raiseFmt fills in one go, this one has two numbered places that
// runAssign fills with one format call each.
constexpr const char *kInvalidEditField = "Invalid Edit Field Name[%1] of Table[%2]";
constexpr const char *kNothingToEvaluate = "Expression [%s] has no table to be evaluated against";

[[noreturn]] void raise(const char *message) { ktbError(getKTBi18nStr(message), KTBCode::Unnumbered); }
// Being noreturn matters to callers: resolveTable ends in this call with no return statement after
// it.
[[noreturn]] void raiseFmt(const char *message, const QString &arg)
{
    ktbErrorFmt(getKTBi18nStr(message), arg, KTBCode::Unnumbered);
}

// Scripts parsed on this thread, by text: the parse depends on the text alone, and callers run a
// few texts over and over, where the parse was a third of a lookup's cost. A script still held
// by a run (a script run from inside itself) is parsed afresh, so no two runs share one list.
std::shared_ptr<CSQLInfoList> parsedScript(const QString &text)
{
    // Length limit in QString characters: a text of exactly 4096 is still kept, one of 4097 is
    // parsed on each call and never enters the cache.
    constexpr int kLongestKept = 4096;
    constexpr int kKept = 64;
    if (text.size() > kLongestKept)
        return std::shared_ptr<CSQLInfoList>(parseSQLScript(text));
    // Being thread_local, the cache needs no lock, and the reference counts of its entries are
    // changed by runs on this thread.
    thread_local QHash<QString, std::shared_ptr<CSQLInfoList>> scripts;
    const auto found = scripts.constFind(text);
    if (found != scripts.constEnd()) {
        // A count of 1 means only the cache holds the script. While a run holds it too the count
        // is 2, so a nested run of the same text gets its own parse, which is not cached.
        if (found.value().use_count() == 1)
            return found.value();
        return std::shared_ptr<CSQLInfoList>(parseSQLScript(text));
    }
    std::shared_ptr<CSQLInfoList> parsed(parseSQLScript(text));
    // The cache is emptied as a whole, not by age: with 64 texts kept, a 65th clears them all and
    // is then the single entry. Runs in progress are not disturbed, as each has its own shared
    // pointer to its script.
    if (scripts.size() >= kKept)
        scripts.clear();
    scripts.insert(text, parsed);
    return parsed;
}

// The checks see the model's variable register through this view; each check variable holds
// the model's variable for as long as the check list keeps it.
class CheckVariable : public IKTBQLVariable {
public:
    explicit CheckVariable(CKTBVariable *v) : m_v(v) { m_v->AddRef(); }
    ~CheckVariable() override { m_v->Release(); }
    quint8 dataType() const override { return m_v->dataType(); }

private:
    CKTBVariable *m_v;
};

// Adapter handed to the script check. Both lookups return a wrapper with one reference for the
// caller, not the engine variable itself; an unknown name, or a context without a register, gives
// null from findVariable.
class ModelSource : public IKTBQLModelSource {
public:
    explicit ModelSource(CKTBModel *model) : m_model(model) {}
    IKTBQLVariable *findVariable(const QString &name) override
    {
        CKTBVariableRegister *reg = m_model->context()->variableRegister;
        CKTBVariable *v = reg ? reg->find(name) : nullptr;
        return v ? wrap(v) : nullptr;
    }
    IKTBQLVariable *declareVariable(const QString &name, quint8 dataType) override
    {
        CKTBVariableRegister *reg = m_model->context()->variableRegister;
        CKTBVariable *v = reg->declare(name, dataType);
        // Keeps the variable alive while the wrapper is allocated, which can throw. Once wrap
        // succeeds the wrapper has its own reference, so this temporary one is dropped on both
        // paths.
        v->AddRef();
        IKTBQLVariable *w = nullptr;
        try {
            w = wrap(v);
        } catch (...) {
            v->Release();
            throw;
        }
        v->Release();
        return w;
    }

private:
    static IKTBQLVariable *wrap(CKTBVariable *v)
    {
        CheckVariable *w = new CheckVariable(v);
        w->AddRef();
        return w;
    }
    CKTBModel *m_model;
};

// An interface value of a variable as the engine object behind it; null when it is none.
template <class T, class I> T *valueObject(IKXPData *value, REFIID iid)
{
    // The result is a borrowed pointer: the references from asInterface and QueryInterface are
    // both released before returning. It stays valid only as long as something else, normally the
    // variable or value it was read from, holds the object, so callers that keep it must add a
    // reference.
    if (!value || value->isNull())
        return nullptr;
    IUnknown *unknown = value->asInterface();
    if (!unknown)
        return nullptr;
    I *intf = nullptr;
    const bool ok = unknown->QueryInterface(iid, reinterpret_cast<void **>(&intf)) == S_OK && intf;
    unknown->Release();
    if (!ok)
        return nullptr;
    // The interface may be implemented by a class other than T; the cast then gives null, which
    // callers treat like a missing value.
    T *object = dynamic_cast<T *>(intf);
    intf->Release();
    return object;
}

// Does nothing when the variable has no value object. Callers such as runAssign release their own
// reference right after this call and rely on the value to keep the object alive.
void setInterfaceValue(CKTBVariable *variable, IUnknown *value)
{
    IKXPData *data = variable->valueObj();
    if (!data)
        return;
    data->setAsInterface(value);
}

// Takes over the reference that comes with an evaluated value, without adding one, and releases it
// at the end of the scope, also when an exception passes. It may hold null, and a copy would
// release the same value twice.
struct ValueRef {
    IKXPData *v;
    explicit ValueRef(IKXPData *value) : v(value) {}
    ~ValueRef()
    {
        if (v)
            v->Release();
    }
};

// Counts nested loops for the lifetime of the guard; the destructor restores the count however the
// loop is left, by a return, a break or an error.
struct DepthGuard {
    int &depth;
    explicit DepthGuard(int &d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};
} // namespace

// The parser class must be complete here, or the delete frees it without running its destructor.
KTBUpdateFieldInfo::~KTBUpdateFieldInfo() { delete expression; }

CSQLExecutor::CSQLExecutor(CKTBModel *model, CKTBTable *ownTable, bool schemaOnly)
    : m_model(model), m_ownTable(ownTable), m_schemaOnly(schemaOnly)
{
}

CSQLExecutor::~CSQLExecutor()
{
    // run() clears the statements and the variables on its way out, so what normally remains here
    // are the result tables. Deleting the executor drops its references to them; a caller who
    // needs a table for longer must first get it through takeLastResult.
    m_statements.reset();
    m_results.clear();
    m_variables.reset();
}

CKTBTable *CSQLExecutor::takeLastResult()
{
    if (m_results.isEmpty())
        return nullptr;
    CKTBTable *table = m_results[m_results.count() - 1];
    table->AddRef();
    return table;
}

// ---- entries ----

namespace {
// Expects beginUpdate to have been called on the model already and closes that update on each
// path. The returned executor belongs to the caller.
CSQLExecutor *runInModel(CKTBModel *model, CKTBTable *ownTable, const QString &text, bool schemaOnly)
{
    CKTBContext *context = ownTable ? ownTable->context() : model->context();
    // The update is already open at this point, so it has to be cancelled before the error is
    // raised. runSQLScript makes its own mode check before beginUpdate and needs no cancel.
    if (ownTable && ownTable->mode() != 2) {
        model->cancelUpdate();
        ktbError(getKTBi18nStr(KTBMsg::OperatingPeriodOnly), KTBCode::OperatingPeriodOnly);
    }
    // The context's update levels are put aside for the run, and the returned number is what
    // restoreUpdate needs to bring them back. Both the error path and the normal path end the lock
    // observer first, then restore the levels, and only then close the model update.
    const int levels = context->clearUpdate();
    context->beginLockObserver();
    std::unique_ptr<CSQLExecutor> executor(new CSQLExecutor(model, ownTable, schemaOnly));
    try {
        // On an error the executor is still alive while the catch block runs, because its owner
        // stands outside the try; its result tables are therefore released only after the model
        // update has been cancelled.
        executor->run(text);
    } catch (...) {
        context->endLockObserver();
        context->restoreUpdate(levels);
        model->cancelUpdate();
        throw;
    }
    try {
        context->endLockObserver();
        context->restoreUpdate(levels);
        model->endUpdate();
    } catch (...) {
        // The update may already be closed by a failing end; nothing more to undo here.
        throw;
    }
    return executor.release();
}
} // namespace

CSQLExecutor *runSQLScript(CKTBModel *model, const QString &text, bool schemaOnly)
{
    if (model->mode() != 2)
        ktbError(getKTBi18nStr(KTBMsg::OperatingPeriodOnly), KTBCode::OperatingPeriodOnly);
    // Must come after the mode check: nothing here would cancel the update if that check raised
    // afterwards.
    model->beginUpdate();
    return runInModel(model, nullptr, text, schemaOnly);
}

CSQLExecutor *runTableSQLScript(CKTBTable *table, const QString &text, bool schemaOnly)
{
    CKTBModel *model = table->ownerModel();
    if (!model)
        ktbError(getKTBi18nStr(KTBMsg::OperatingPeriodOnly), KTBCode::OperatingPeriodOnly);
    // The table's mode is checked later, in runInModel, which cancels this update if it refuses
    // the table.
    model->beginUpdate();
    return runInModel(model, table, text, schemaOnly);
}

// ---- the run ----

void CSQLExecutor::run(const QString &text)
{
    CKTBVariableRegister *reg = m_model->context()->variableRegister;
    CKTBVariable *modelVariable = nullptr;
    // The model value type comes with the model's value classes; without it the script runs
    // without the variable.
    IKXPDataTypeCenter *centre = m_model->engineObj()->dataTypeCenter();
    IKXPData *probe = nullptr;
    try {
        // The value is created only to find out whether the type can be built, and is released
        // again at once. A type that is absent and one whose creation fails both lead to a run
        // without the variable.
        probe = centre->exists(edtModel) ? centre->createData(edtModel) : nullptr;
    } catch (const KVNException &) {
        probe = nullptr;
    }
    centre->Release();
    if (probe) {
        probe->Release();
        modelVariable = reg->declare(QString::fromLatin1(kSQLModelVariable), edtModel);
        modelVariable->AddRef();
        setInterfaceValue(modelVariable, static_cast<IKTBModel *>(m_model));
    }
    try {
        // Parsing and checking stand inside the try so that a faulty script also releases the
        // model variable and the parsed list.
        m_statements = parsedScript(text);
        {
            // The check runs for cached scripts too, since variables belong to the model and not
            // to the text. The inner scope releases the check's wrappers, and with them their hold
            // on the variables, before the first statement is executed.
            KInterfaceObjectList<IKTBQLVariable *> checked(true);
            ModelSource source(m_model);
            m_statements->check(&source, checked);
        }
        // runDeclare appends to this list, so it must exist before any statement runs.
        m_variables.reset(new KInterfaceObjectList<CKTBVariable *>(true));
        executeStatements(*m_statements);
    } catch (...) {
        m_variables.reset();
        m_statements.reset();
        if (modelVariable)
            modelVariable->Release();
        throw;
    }
    m_variables.reset();
    // Letting go of the script brings its count in the cache back to 1, which is what allows
    // parsedScript to hand it out again for the next run.
    m_statements.reset();
    if (modelVariable)
        modelVariable->Release();
}

void CSQLExecutor::executeStatements(CSQLInfoList &list)
{
    for (int i = 0; i < list.count(); ++i)
        runStatement(list[i]);
}

// Runs a statement for its effect alone. Statements that return something the caller owns are
// cleaned up here: deleting a table or database list drops its references, and a view has its one
// reference released. runSelect gives the caller no reference, so its result needs no release.
void CSQLExecutor::runStatement(CSQLInfo *statement)
{
    switch (statement->kind()) {
    case stExpression:
        runExpression(static_cast<CSQLExprInfo *>(statement)->text);
        break;
    case stSelect:
        runSelect(*static_cast<CSQLSelectInfos *>(statement), false, true);
        break;
    case stInsert:
        runInsert(*static_cast<CSQLInsertInfo *>(statement));
        break;
    case stDelete:
        runDelete(*static_cast<CSQLDeleteInfo *>(statement));
        break;
    case stUpdate:
        runUpdate(*static_cast<CSQLUpdateInfo *>(statement));
        break;
    case stFor:
        runFor(*static_cast<CSQLForInfo *>(statement));
        break;
    case stBreak:
        // Break and continue travel as exceptions so that they can leave any number of nested if
        // branches and statement lists; the nearest enclosing runFor catches them, so an inner
        // break does not end an outer loop.
        throw KTBSQLBreakException();
    case stContinue:
        throw KTBSQLContinueException();
    case stIf:
        runIf(*static_cast<CSQLIfThenInfos *>(statement));
        break;
    case stDeclareVar:
        runDeclare(*static_cast<CSQLDeclareVarInfo *>(statement));
        break;
    case stAssignVar:
        runAssign(*static_cast<CSQLAssignVarInfo *>(statement));
        break;
    case stCreateTable:
        delete runCreateTable(*static_cast<CSQLCreateTableInfos *>(statement));
        break;
    case stCreateView:
        runCreateView(*static_cast<CSQLCreateViewInfo *>(statement))->Release();
        break;
    case stRemoveTable:
        delete runRemoveTable(*static_cast<CSQLRemoveTableInfo *>(statement));
        break;
    case stRemoveDatabase:
        delete runRemoveDatabase(*static_cast<CSQLRemoveDatabaseInfo *>(statement));
        break;
    default:
        raise(kInvalidStatement);
    }
}

// ---- expressions ----

IKXPData *CSQLExecutor::evaluate(const QString &text)
{
    // Expressions are evaluated through the model's first database, which must have at least one
    // table, even when the expression names none. The caller owns the returned value and releases
    // it, usually through ValueRef.
    CKTBDatabase *database = m_model->databaseCount() > 0 ? m_model->databaseAt(0) : nullptr;
    if (!database || database->tableList()->count() == 0)
        raiseFmt(kNothingToEvaluate, text);
    return database->evalExpr(text);
}

void CSQLExecutor::runExpression(const QString &text)
{
    ValueRef value(evaluate(text));
}

// ---- tables ----

CKTBTable *CSQLExecutor::findInDatabase(CKTBDatabase *database, const QString &databaseName,
                                        const QString &tableName)
{
    (void)databaseName;
    CKTBTable *table = database->findTable(tableName);
    // A plain name not found as it stands is tried again in the namespace of the script's own
    // table: with namespace Sales, Items is looked up as Items and then as Sales:Items. A name
    // that already has a colon is taken as complete.
    if (!table && m_ownTable && !tableName.contains(QLatin1Char(':'))) {
        const QString ns = m_ownTable->schema()->nameSpace();
        if (!ns.isEmpty())
            table = database->findTable(ns + QLatin1Char(':') + tableName);
    }
    return table;
}

// Tries the meanings of a reference in a fixed order: own table, named database, @variable, each
// database in model order, then temporary tables. The first match wins, so changing the order
// changes which table a script reaches when names coincide. The pointer comes without a reference
// for the caller.
CKTBTable *CSQLExecutor::resolveTable(const CSQLTableInfo &reference)
{
    const QString tableName = trim(reference.tableName);
    const QString databaseName = reference.databaseName;
    if (tableName.isEmpty()) {
        if (!m_ownTable)
            raise(kTableNameMissing);
        return m_ownTable;
    }
    // The own table goes before a table of the same name in any database; only a reference that
    // names a database gets past this line.
    if (m_ownTable && databaseName.isEmpty() && tableName.compare(m_ownTable->name(), Qt::CaseInsensitive) == 0)
        return m_ownTable;
    // A named database is binding: if the table is not in it, the reference fails and no other
    // place is searched.
    if (!databaseName.isEmpty()) {
        CKTBDatabase *database = m_model->findDatabase(databaseName);
        CKTBTable *table = database ? findInDatabase(database, databaseName, tableName) : nullptr;
        if (!table)
            raiseFmt(kTableNameInvalid, reference.qualifiedName());
        return table;
    }
    // After the @ comes a variable name, trimmed, so "@ t" and "@t" both mean variable t. The
    // table found is kept alive by the variable's value, and assigning something else to the
    // variable may end that.
    if (tableName.startsWith(QLatin1Char('@'))) {
        const QString name = trim(tableName.mid(1));
        CKTBVariableRegister *reg = m_model->context()->variableRegister;
        CKTBVariable *variable = reg ? reg->find(name) : nullptr;
        if (!variable)
            sqlErrorFmt(SQLError::VariableNotDefined, name);
        if (variable->dataType() != edtTable)
            sqlErrorFmt(SQLError::VariableMustBeTable, name);
        CKTBTable *table = valueObject<CKTBTable, IKTBTable>(variable->valueObj(), IID_IKTBTable);
        if (!table)
            raiseFmt(kTableNameInvalid, reference.qualifiedName());
        return table;
    }
    for (CKTBDatabase *database : m_model->databaseList())
        if (CKTBTable *table = findInDatabase(database, QString(), tableName))
            return table;
    for (CKTBTempTable *temp : m_model->tempTables())
        if (temp->matchesName(tableName))
            return temp;
    raiseFmt(kTableNameInvalid, reference.qualifiedName());
}

// An empty name means the first database and is an error in a model without one; it never creates
// anything. Only an unknown, non-empty name makes a new database, and created tells the caller
// which case it was.
CKTBDatabase *CSQLExecutor::findOrCreateDatabase(const QString &name, bool &created)
{
    created = false;
    if (name.isEmpty()) {
        if (m_model->databaseCount() == 0)
            ktbErrorFmt(getKTBi18nStr(KTBModelMsg::DatabaseNotExist), name, KTBModelCode::DatabaseNotExist);
        return m_model->databaseAt(0);
    }
    if (CKTBDatabase *database = m_model->findDatabase(name))
        return database;
    created = true;
    return m_model->newDatabase(name, QString());
}

// ---- control statements ----

namespace {
// The record lists a loop makes when it starts, and what they came from, held until it ends.
struct LoopSources {
    std::vector<CKTBRecordList *> lists;
    std::vector<IUnknown *> held;
    ~LoopSources()
    {
        for (CKTBRecordList *list : lists)
            list->Release();
        for (IUnknown *object : held)
            object->Release();
    }
    void add(CKTBRecordList *list)
    {
        list->AddRef();
        lists.push_back(list);
    }
    void hold(IUnknown *object)
    {
        object->AddRef();
        held.push_back(object);
    }
    // The records of a view as they stand now.
    void addView(IKTBView *view)
    {
        CKTBRecordList *list = new CKTBRecordList;
        add(list);
        for (int32_t i = 0, n = view->recordCount(); i < n; ++i) {
            IKTBRecord *record = view->records(i);
            list->add(record);
            record->Release();
        }
    }
    void addTable(CKTBTable *table)
    {
        hold(static_cast<IKTBTable *>(table));
        add(table->recordsWhere(QString(), nullptr));
    }
    int32_t count() const
    {
        int32_t n = 0;
        for (CKTBRecordList *list : lists)
            n += list->size();
        return n;
    }
    // Treats the lists as one sequence by subtracting the size of each list passed: with lists of
    // 3 and 2 records, index 4 becomes 1 in the second list, its last record. An index past the
    // end gives null.
    CKTBRecord *at(int32_t index) const
    {
        for (CKTBRecordList *list : lists) {
            if (index < list->size())
                return list->recordAt(index);
            index -= list->size();
        }
        return nullptr;
    }
};

// Returns the view with one reference for the caller, unlike valueObject, whose result is
// borrowed.
IKTBView *viewOf(IKXPData *value)
{
    if (!value || value->isNull())
        return nullptr;
    IUnknown *unknown = value->asInterface();
    if (!unknown)
        return nullptr;
    IKTBView *view = nullptr;
    if (unknown->QueryInterface(IID_IKTBView, reinterpret_cast<void **>(&view)) != S_OK)
        view = nullptr;
    unknown->Release();
    return view;
}
} // namespace

void CSQLExecutor::runFor(CSQLForInfo &statement)
{
    DepthGuard depth(m_depth);
    CKTBVariableRegister *reg = m_model->context()->variableRegister;
    CKTBVariable *variable = reg ? reg->find(statement.variableName) : nullptr;
    if (!variable)
        sqlErrorFmt(SQLError::VariableNotDefined, statement.variableName);
    variable->AddRef();
    // The body may run arbitrary statements, so the loop keeps its own reference to the variable
    // until it ends, on an error as well.
    struct VarHold {
        CKTBVariable *v;
        ~VarHold() { v->Release(); }
    } hold{variable};

    // The records are taken once, when the loop starts; the lists hold each of them, and the
    // tables and views they come from stay alive until the loop ends.
    LoopSources sources;
    bool overRecords = false;
    IKXPData *listValue = nullptr;
    ValueRef valueHold(nullptr);
    CSQLInfo *source = statement.inStatement.get();
    const int sourceKind = source ? source->kind() : stExpression;
    if (sourceKind == stSelect) {
        CKTBTable *result = runSelectHeld(*static_cast<CSQLSelectInfos *>(source), false, true);
        // Releases the caller's reference from runSelectHeld at the end of this block; addTable
        // has taken its own by then, so the result lasts as long as the loop.
        struct Held {
            CKTBTable *t;
            ~Held() { t->Release(); }
        } resultHold{result};
        sources.addTable(result);
        overRecords = true;
    } else if (sourceKind == stCreateView) {
        IKTBView *view = runCreateView(*static_cast<CSQLCreateViewInfo *>(source));
        struct Held {
            IKTBView *v;
            ~Held() { v->Release(); }
        } viewHold{view};
        sources.hold(view);
        sources.addView(view);
        overRecords = true;
    } else if (sourceKind == stExpression) {
        IKXPData *value = evaluate(static_cast<CSQLExprInfo *>(source)->text);
        valueHold.v = value;
        const uint8_t type = value ? value->dataType() : 0;
        // A record variable walks through the records of a table, a view or an array of either
        // tables or records. A variable of another type needs a list value and receives its
        // elements one by one.
        if (variable->dataType() == edtRecord) {
            overRecords = true;
            if (type == edtTable) {
                CKTBTable *table = valueObject<CKTBTable, IKTBTable>(value, IID_IKTBTable);
                if (!table)
                    sqlError(SQLError::InExprNotSupported);
                sources.addTable(table);
            } else if (type == edtView) {
                IKTBView *view = viewOf(value);
                if (!view)
                    sqlError(SQLError::InExprNotSupported);
                // The loop's reference is taken before the one from viewOf is released; the other
                // way round the view could vanish between the two calls.
                sources.hold(view);
                view->Release();
                sources.addView(view);
            } else if (type == edtTableDynArray) {
                // A null array is not an error: the loop then has no records and the body never
                // runs. Null entries among the tables are skipped.
                if (auto *tables = static_cast<CKTBTableArray *>(value->isNull() ? nullptr : value->asPointer()))
                    for (CKTBTable *table : *tables)
                        if (table)
                            sources.addTable(table);
            } else if (type == edtRecordDynArray) {
                CKTBRecordList *list = new CKTBRecordList;
                sources.add(list);
                if (auto *records = static_cast<CKTBRecordArray *>(value->isNull() ? nullptr : value->asPointer()))
                    for (CKTBRecord *record : *records)
                        list->add(record);
            } else {
                sqlError(SQLError::InExprNotSupported);
            }
        } else {
            if (!value || !value->isList())
                sqlError(SQLError::InExprNotSupported);
            // The list is not copied: valueHold keeps the value alive, and the loop reads elements
            // straight from it.
            listValue = value;
        }
    } else {
        // Any other kind of source statement gives a loop without passes.
        return;
    }

    for (int i = 0;; ++i) {
        if (overRecords) {
            // The record lists were filled before the first pass, so records the body adds to a
            // source table do not extend the loop.
            if (i >= sources.count())
                break;
            CKTBRecord *record = sources.at(i);
            setInterfaceValue(variable, record ? static_cast<IKTBRecord *>(record) : nullptr);
        } else {
            // For a list value the count is read again on each pass, so a change of its length
            // during the loop takes effect at once.
            IKXPListData *list = dynamic_cast<IKXPListData *>(listValue);
            if (!list || i >= list->count())
                break;
            variable->valueObj()->setAsVariant(list->variantValues(i));
        }
        try {
            executeStatements(*statement.body);
        } catch (const KTBSQLBreakException &) {
            break;
        } catch (const KTBSQLContinueException &) {
            // Continues the for loop itself, so i still advances to the next element. After the
            // loop the variable is not reset and keeps the last element it was given.
            continue;
        }
    }
}

void CSQLExecutor::runIf(CSQLIfThenInfos &statement)
{
    // Runs the first branch whose condition holds and ignores the rest. A branch without a
    // condition is the else part and always runs when reached; a missing or null condition value
    // counts as false. With conditions false, null and then an else, the else branch runs.
    for (CSQLIfThenInfo *branch : statement) {
        if (branch->condition) {
            ValueRef value(evaluate(branch->condition->text));
            if (!value.v || value.v->isNull() || !value.v->asBoolean())
                continue;
        }
        executeStatements(*branch->statements);
        return;
    }
}

void CSQLExecutor::runDeclare(CSQLDeclareVarInfo &statement)
{
    CKTBVariableRegister *reg = m_model->context()->variableRegister;
    CKTBVariable *variable = reg->declare(statement.variableName, statement.dataType);
    // Holds the variable until run() clears the list at the end of the script.
    m_variables->append(variable);
}

// Replaces the whole value of a variable or, when a field name is given with an expression, one
// field of the record the variable holds. The variable must already be in the register.
void CSQLExecutor::runAssign(CSQLAssignVarInfo &statement)
{
    CKTBVariableRegister *reg = m_model->context()->variableRegister;
    CKTBVariable *variable = reg ? reg->find(statement.variableName) : nullptr;
    if (!variable)
        raiseFmt(kVariableNotDefined, statement.variableName);
    CSQLInfo *value = statement.value.get();
    const int kind = value ? value->kind() : stExpression;
    const uint8_t type = variable->dataType();
    switch (kind) {
    case stExpression: {
        if (!value)
            return;
        ValueRef result(evaluate(static_cast<CSQLExprInfo *>(value)->text));
        // Without a field name the result is copied into the variable's value; an expression that
        // yields no value object sets the variable to null.
        if (statement.fieldName.isEmpty()) {
            if (result.v)
                variable->valueObj()->assign(result.v);
            else
                variable->valueObj()->setIsNull(true);
            return;
        }
        // The record is borrowed from the variable, while fieldByPath returns a field that is
        // released below. A variable that holds no record ends in the same error as an unknown
        // field, with an empty table name in the message.
        CKTBRecord *record = valueObject<CKTBRecord, IKTBRecord>(variable->valueObj(), IID_IKTBRecord);
        IKTBField *field = record ? record->fieldByPath(statement.fieldName) : nullptr;
        if (!field) {
            QString message = format(getKTBi18nStr(kInvalidEditField), statement.fieldName, QStringLiteral("%1"));
            message = format(message, record && record->ownerTable() ? record->ownerTable()->name() : QString(),
                             QStringLiteral("%2"));
            ktbError(message, KTBCode::Unnumbered);
        }
        if (result.v)
            field->assignData(result.v);
        else
            field->setIsNull(true);
        field->Release();
        return;
    }
    case stSelect: {
        CKTBTable *table = runSelectHeld(*static_cast<CSQLSelectInfos *>(value), false, true);
        setInterfaceValue(variable, static_cast<IKTBTable *>(table));
        table->Release();
        return;
    }
    case stCreateTable:
    case stRemoveTable: {
        // The list owns one reference per table and gives them up when this case ends, so the
        // variable's value needs references of its own.
        std::unique_ptr<CKTBTableDynArray> tables(kind == stCreateTable
                                                      ? runCreateTable(*static_cast<CSQLCreateTableInfos *>(value))
                                                      : runRemoveTable(*static_cast<CSQLRemoveTableInfo *>(value)));
        if (type == edtTable) {
            // A single table variable receives only the first table of the statement, or null when
            // there is none.
            setInterfaceValue(variable, tables->isEmpty() ? nullptr : static_cast<IKTBTable *>((*tables)[0]));
        } else if (type == edtTableDynArray) {
            // The value holds the tables, removed ones included.
            auto *array = new CKTBTableArray;
            for (CKTBTable *table : *tables) {
                // One reference per array entry, since those of the list are gone after the
                // return.
                static_cast<IKTBTable *>(table)->AddRef();
                array->push_back(table);
            }
            variable->valueObj()->setAsPointer(array);
        } else {
            // The type is compared after the statement has run. The error leaves run() and makes
            // runInModel cancel the model update.
            sqlErrorFmt(SQLError::AssignTypeMismatch, statement.variableName);
        }
        return;
    }
    case stCreateView: {
        IKTBView *view = runCreateView(*static_cast<CSQLCreateViewInfo *>(value));
        setInterfaceValue(variable, view);
        view->Release();
        return;
    }
    case stRemoveDatabase: {
        std::unique_ptr<KInterfaceObjectList<CKTBDatabase *>> databases(
            runRemoveDatabase(*static_cast<CSQLRemoveDatabaseInfo *>(value)));
        if (type == edtDatabase) {
            setInterfaceValue(variable,
                              databases->isEmpty() ? nullptr : static_cast<IKTBDatabase *>((*databases)[0]));
        } else if (type == edtDatabaseDynArray) {
            IKXPData *data = variable->valueObj();
            // The unique_ptr still owns the list passed here and deletes it on return, so the
            // databases are appended to the list that the value itself gives back.
            data->setAsPointer(databases.get()); // starts an empty list that holds its databases
            auto *list = static_cast<CKTBDatabaseArray *>(data->asPointer());
            for (CKTBDatabase *database : *databases)
                list->append(database);
        } else {
            sqlErrorFmt(SQLError::AssignTypeMismatch, statement.variableName);
        }
        return;
    }
    default:
        return;
    }
}

// ---- views ----

IKTBView *CSQLExecutor::runCreateView(CSQLCreateViewInfo &statement)
{
    // The statement is itself a table reference, so the rules of resolveTable apply: without a
    // table name the view is made over the script's own table.
    CKTBTable *table = resolveTable(statement);
    return table->createStaticView(statement.where ? statement.where->text : QString(), nullptr);
}

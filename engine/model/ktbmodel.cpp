// The model object: construction and destruction, guards, counters, event firing, the
// property setters and the forwards to the evaluation context and its command centre.
#include "ktbmodel.h"
#include "ktbliststrings.h"
#include "kconvert.h"
#include "ktbsubmodelcompile.h"
#include "ktbsubmodelfile.h"
#include "ktbsubmodelinfo.h"
#include "ktbtemptable.h"
#include "ktbsqlexecutor.h"
#include <memory>
#include "text/kgbkcodec.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "ktbcommandcenter.h"
#include "ktbconstdefs.h"
#include "ktbextprops.h"
#include "ktbenginesvr.h"
#include "ktbvariables.h"
#include "kcomstream.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbeventcontainers.h"
#include "ktbeventlists.h"
#include "ktbjsonmodel.h"
#include "ktbmessages.h"
#include "ktbmodeldatatypes.h"
#include "ktbnames.h"
#include "ktbsubmodelinfo.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "kxpengine.h"
#include <QFileInfo>
#include <QFile>
#include <QThread>
#include <mutex>

// Returns a borrowed pointer, so a caller that stores it must AddRef it, as the model constructor
// does. Concurrent first callers wait in call_once until one of them has built the engine. If the
// setup throws, the flag stays unset and the next call tries again.
IKXPEngine *ktbDefaultExpressionEngine()
{
    static IKXPEngine *engine = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        // An engine takes the value types and functions registered at its making: a model's
        // own must be there, whether or not the engine server has started yet.
        registerModelDataTypes();
        registerModelFunctions();
        CKXPEngine *e = new CKXPEngine;
        e->AddRef(); // the process keeps this reference
        engine = static_cast<IKXPEngine *>(e);
    });
    return engine;
}

// The new model gets its first reference here, and that reference belongs to the caller; one
// Release undoes it.
CKTBModel *createModel(bool recordCommands, IKXPEngine *engine)
{
    CKTBModel *model = new CKTBModel(recordCommands, engine);
    model->AddRef();
    return model;
}

// Null and foreign implementations of IKTBModel both answer null. No reference is added, so the
// result is valid only as long as the caller's own hold on the interface.
CKTBModel *ktbModelFromInterface(IKTBModel *model)
{
    return model ? dynamic_cast<CKTBModel *>(model) : nullptr;
}

CKTBModel::CKTBModel(bool recordCommands, IKXPEngine *engine)
    : m_name(QStringLiteral("KTBModel")), m_databases(true)
{
    // The engine first: the context builds its variable register over it.
    m_engine = engine ? engine : ktbDefaultExpressionEngine();
    // The reference is taken for a passed engine and for the default one alike, so the single
    // release in the destructor balances both cases.
    m_engine->AddRef();
    // When a constructor throws, C++ does not run the destructor, so the catch block must give
    // back what was taken so far. Members not reached yet are still null from their initializers
    // in the class, and the releases run in the reverse order of creation.
    try {
        m_context = new CKTBContext(this, recordCommands);
        m_context->AddRef();
        m_extPropDefs = new CKTBModelExtPropDefs(this);
        m_extPropDefs->AddRef();
        m_constDefs = new CKTBModelConstDefs(this);
        m_constDefs->AddRef();
        m_modelEvents = new CKTBModelEventContainer;
        m_modelEvents->AddRef();
        m_databaseEvents = new CKTBDatabaseEventContainer;
        m_databaseEvents->AddRef();
        m_tableEvents = new CKTBTableEventContainer;
        m_tableEvents->AddRef();
        m_recordEvents = new CKTBRecordEventContainer;
        m_recordEvents->AddRef();
        m_fieldEvents = new CKTBFieldEventContainer;
        m_fieldEvents->AddRef();
    } catch (...) {
        kSafeRelease(m_fieldEvents);
        kSafeRelease(m_recordEvents);
        kSafeRelease(m_tableEvents);
        kSafeRelease(m_databaseEvents);
        kSafeRelease(m_modelEvents);
        kSafeRelease(m_constDefs);
        kSafeRelease(m_extPropDefs);
        kSafeRelease(m_context);
        kSafeRelease(m_engine);
        throw;
    }
}

CKTBModel::~CKTBModel()
{
    // Qt does not allow a QThread object to be destroyed while its thread runs, hence the wait
    // before the delete.
    if (m_buildThread) {
        m_buildThread->wait();
        delete m_buildThread;
        m_buildThread = nullptr;
    }
    m_stopParserBuild = true;
    // Temporary tables move out first, while the databases, the context and the engine they may
    // still refer to exist.
    detachTempTables();
    if (m_mode == mOperating) {
        try {
            invalidateAllParsers();
            // Leaving the operating mode makes eventsEnabled() false, so the database and update
            // event helpers call no handler during the teardown that follows.
            m_mode = mLoading;
            for (CKTBDatabase *database : m_databases)
                if (database->mode() == mOperating)
                    database->leaveOperating();
            m_context->clearContainers();
        } catch (...) {
            // A destructor must not throw; the objects below are released all the same.
        }
    }
    dropSavedImage();
    m_nameCache.clear();
    m_updateKinds.clear();
    kSafeRelease(m_modelEvents);
    kSafeRelease(m_databaseEvents);
    kSafeRelease(m_tableEvents);
    kSafeRelease(m_recordEvents);
    kSafeRelease(m_fieldEvents);
    kSafeRelease(m_constDefs);
    kSafeRelease(m_extPropDefs);
    // A database can outlive the model when somebody else holds a reference to it. Its link back
    // is cut before the list lets go, so a survivor does not point at a destroyed model.
    for (CKTBDatabase *database : m_databases)
        database->clearOwnerModel();
    m_databases.clear();
    // The context goes after the databases and before the engine, because its variable register is
    // built over the engine.
    kSafeRelease(m_context);
    kSafeRelease(m_engine);
}

// Each interface is a separate base class with its own address inside the object, so the cast must
// name the exact interface asked for. An unknown id goes to the base class and returns from there,
// bypassing the AddRef below, which counts only the pointers handed out here.
HRESULT CKTBModel::_QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IKTBModel)
        *out = static_cast<IKTBModel *>(this);
    else if (iid == IID_IKTBModelPersistent)
        *out = static_cast<IKTBModelPersistent *>(this);
    else if (iid == IID_IKTBModelJSONPersistent)
        *out = static_cast<IKTBModelJSONPersistent *>(this);
    else if (iid == IID_IKTBModelEx)
        *out = static_cast<IKTBModelEx *>(this);
    else if (iid == IID_IKTBModelParserBuild) // the parser-build switch
        *out = static_cast<IKTBModelParserBuild *>(this);
    else
        return KInterfaceObject::_QueryInterface(iid, out);
    AddRef();
    return S_OK;
}

// ---- guards and counters

void CKTBModel::checkModifiable()
{
    // The read-only flag refuses changes only in the operating mode; a read-only model can still
    // be designed and loaded.
    if (m_mode == mOperating && m_readOnly)
        ktbModelError(getKTBi18nStr(KTBMsg::ReadOnlyMode), modelIntf(), KTBCode::ReadOnlyMode);
    // Handlers do run during undo and redo, but they may not change the model then: the replay
    // restores recorded states, and a change made in between would not belong to them.
    // KTriggerScope supplies the depth tested here.
    if (m_triggerDepth >= 1 && undoRedoState() != 0)
        ktbModelError(getKTBi18nStr(KTBMsg::UndoRedoTrigger), modelIntf(), KTBCode::UndoRedoTrigger);
    waitForBuildParser();
}

// The setters call this before they touch a field, so a refused call leaves the old value in
// place.
void CKTBModel::checkDesignMode()
{
    if (m_mode != mDesign)
        ktbModelError(getKTBi18nStr(KTBMsg::DesignPeriodOnly), modelIntf(), KTBCode::DesignPeriodOnly);
}

// Answers 0 when there is no command centre, which counts as no undo or redo running.
int32_t CKTBModel::undoRedoState()
{
    CKTBCommandCenter *centre = commandCenter();
    return centre ? centre->undoRedoState() : 0;
}

bool CKTBModel::inUndoRedo()
{
    return undoRedoState() != 0;
}

// m_context is assigned only after the CKTBContext constructor has returned, so code that asks the
// model for its centre during that construction gets null.
CKTBCommandCenter *CKTBModel::commandCenter() const
{
    return m_context ? m_context->commandCenter() : nullptr;
}

// ---- event firing

namespace {
// Raises the model's trigger depth around one list's handlers, also when one throws.
class KTriggerScope {
public:
    // Depths nest: a handler at depth 1 whose change fires another event runs that event's
    // handlers at depth 2, and the destructors bring it back to 1 and then 0.
    explicit KTriggerScope(CKTBModel *model) : m_model(model) { m_model->enterTrigger(); }
    ~KTriggerScope() { m_model->leaveTrigger(); }

private:
    CKTBModel *m_model;
};
} // namespace

// Tests only the suspend count and not eventsEnabled(), since that also demands the operating
// mode: a switch that starts in design or loading would otherwise never reach its handlers. With
// events suspended or no handler registered the answer stays true and the switch goes ahead.
bool CKTBModel::doBeforeModeChange(int32_t newMode)
{
    bool accept = true;
    if (m_eventSuspendCount != 0)
        return accept;
    auto *list = m_modelEvents->beforeModeChangeList();
    if (list->count() == 0)
        return accept;
    KTriggerScope scope(this);
    list->doEvent(inUndoRedo(), modelIntf(), newMode, &accept);
    return accept;
}

// Uses the same test as doBeforeModeChange, so handlers hear of switches that end outside the
// operating mode too.
void CKTBModel::doAfterModeChange(int32_t oldMode)
{
    if (m_eventSuspendCount != 0)
        return;
    auto *list = m_modelEvents->afterModeChangeList();
    if (list->count() == 0)
        return;
    KTriggerScope scope(this);
    list->doEvent(inUndoRedo(), modelIntf(), oldMode);
}

// The pattern shared by the Before helpers below: accept starts as true and a handler can turn it
// to false through the pointer. An empty list returns before the scope is made, so the trigger
// depth rises only when there are handlers to run.
bool CKTBModel::doBeforeApplyUpdate(IKTBUpdate *update)
{
    bool accept = true;
    if (!eventsEnabled())
        return accept;
    auto *list = m_modelEvents->beforeApplyUpdateList();
    if (list->count() == 0)
        return accept;
    KTriggerScope scope(this);
    list->doEvent(inUndoRedo(), modelIntf(), update, &accept);
    return accept;
}

void CKTBModel::doAfterApplyUpdate(IKTBUpdate *update)
{
    if (!eventsEnabled())
        return;
    auto *list = m_modelEvents->afterApplyUpdateList();
    if (list->count() == 0)
        return;
    KTriggerScope scope(this);
    list->doEvent(inUndoRedo(), modelIntf(), update);
}

bool CKTBModel::doBeforeGetSubModel(IKTBSubModelInfo *info)
{
    bool accept = true;
    if (!eventsEnabled())
        return accept;
    auto *list = m_modelEvents->beforeGetSubModelList();
    if (list->count() == 0)
        return accept;
    KTriggerScope scope(this);
    list->doEvent(inUndoRedo(), modelIntf(), info, &accept);
    return accept;
}

void CKTBModel::doAfterGetSubModel(IKTBModel *subModel, IKTBSubModelInfo *info)
{
    if (!eventsEnabled())
        return;
    auto *list = m_modelEvents->afterGetSubModelList();
    if (list->count() == 0)
        return;
    KTriggerScope scope(this);
    list->doEvent(inUndoRedo(), modelIntf(), subModel, info);
}

static IKTBDatabase *dbIntf(CKTBDatabase *database)
{
    return database ? static_cast<IKTBDatabase *>(database) : nullptr;
}

// The index is passed on as given; nothing here checks it against the database list.
bool CKTBModel::doBeforeInsertDatabase(int32_t index, CKTBDatabase *database)
{
    bool accept = true;
    if (!eventsEnabled())
        return accept;
    auto *list = m_databaseEvents->beforeInsertDatabaseList();
    if (list->count() == 0)
        return accept;
    KTriggerScope scope(this);
    list->doEvent(inUndoRedo(), index, dbIntf(database), &accept);
    return accept;
}

void CKTBModel::doAfterInsertDatabase(CKTBDatabase *database)
{
    if (!eventsEnabled())
        return;
    auto *list = m_databaseEvents->afterInsertDatabaseList();
    if (list->count() == 0)
        return;
    KTriggerScope scope(this);
    list->doEvent(inUndoRedo(), dbIntf(database));
}

bool CKTBModel::doBeforeDeleteDatabase(CKTBDatabase *database)
{
    bool accept = true;
    if (!eventsEnabled())
        return accept;
    auto *list = m_databaseEvents->beforeDeleteDatabaseList();
    if (list->count() == 0)
        return accept;
    KTriggerScope scope(this);
    list->doEvent(inUndoRedo(), dbIntf(database), &accept);
    return accept;
}

void CKTBModel::doAfterDeleteDatabase(CKTBDatabase *database)
{
    if (!eventsEnabled())
        return;
    auto *list = m_databaseEvents->afterDeleteDatabaseList();
    if (list->count() == 0)
        return;
    KTriggerScope scope(this);
    list->doEvent(inUndoRedo(), dbIntf(database));
}

// The move lists take the model interface as first argument and no undo flag, whereas the insert
// and delete lists take the undo flag and no model.
bool CKTBModel::doBeforeMoveDatabase(int32_t from, int32_t to)
{
    bool accept = true;
    if (!eventsEnabled())
        return accept;
    auto *list = m_databaseEvents->beforeMoveDatabaseList();
    if (list->count() == 0)
        return accept;
    KTriggerScope scope(this);
    list->doEvent(modelIntf(), from, to, &accept);
    return accept;
}

void CKTBModel::doAfterMoveDatabase(int32_t from, int32_t to)
{
    if (!eventsEnabled())
        return;
    auto *list = m_databaseEvents->afterMoveDatabaseList();
    if (list->count() == 0)
        return;
    KTriggerScope scope(this);
    list->doEvent(modelIntf(), from, to);
}

// This getter and the four after it add a reference that the caller must release. Code inside the
// engine uses modelEventContainer() and its siblings, which add none.
IKTBModelEventContainer *CKTBModel::modelEvents()
{
    m_modelEvents->AddRef();
    return static_cast<IKTBModelEventContainer *>(m_modelEvents);
}

IKTBDatabaseEventContainer *CKTBModel::databaseEvents()
{
    m_databaseEvents->AddRef();
    return static_cast<IKTBDatabaseEventContainer *>(m_databaseEvents);
}

IKTBTableEventContainer *CKTBModel::tableEvents()
{
    m_tableEvents->AddRef();
    return static_cast<IKTBTableEventContainer *>(m_tableEvents);
}

IKTBRecordEventContainer *CKTBModel::recordEvents()
{
    m_recordEvents->AddRef();
    return static_cast<IKTBRecordEventContainer *>(m_recordEvents);
}

IKTBFieldEventContainer *CKTBModel::fieldEvents()
{
    m_fieldEvents->AddRef();
    return static_cast<IKTBFieldEventContainer *>(m_fieldEvents);
}

// ---- simple properties

QString CKTBModel::version()
{
    return QStringLiteral("2.5.12");
}

IKXPEngine *CKTBModel::engine()
{
    m_engine->AddRef();
    return m_engine;
}

// The caller owns one reference to the result. With three databases, index 2 gives the last one,
// while 3 and -1 give null.
IKTBDatabase *CKTBModel::databases(int32_t index)
{
    // Out of range answers null rather than reading past the list.
    if (index < 0 || index >= m_databases.count())
        return nullptr;
    CKTBDatabase *database = m_databases[index];
    database->AddRef();
    return static_cast<IKTBDatabase *>(database);
}

IKTBConstDefs *CKTBModel::constDefs()
{
    m_constDefs->AddRef();
    return static_cast<IKTBConstDefs *>(m_constDefs);
}

IKTBExtPropDefs *CKTBModel::extPropDefs()
{
    m_extPropDefs->AddRef();
    return static_cast<IKTBExtPropDefs *>(m_extPropDefs);
}

// A failed name check is raised again against the model, with code -1.
static void checkModelName(CKTBModel *model, const QString &text, const char *label)
{
    QString message;
    // validateName fills this in, but the value is not passed on: the raised error carries the
    // message with KTBCode::Unnumbered.
    int code = 0;
    if (!validateName(text, QString::fromLatin1(label), message, code))
        ktbModelError(message, model->modelIntf(), KTBCode::Unnumbered);
}

// Blanks around the name are cut before the check, so "  Sales " is stored as "Sales". A blank
// text skips the check and clears the name.
void CKTBModel::setName(const QString &value)
{
    checkDesignMode();
    const QString text = value.trimmed();
    if (!text.isEmpty())
        checkModelName(this, text, KTBMsg::ModelName);
    m_name = text;
}

void CKTBModel::setAliasName(const QString &value)
{
    checkDesignMode();
    const QString text = value.trimmed();
    if (!text.isEmpty())
        checkModelName(this, text, KTBMsg::ModelAlias);
    m_aliasName = text;
}

// A display name is free text, so only its length is checked, and that happens before the
// assignment.
void CKTBModel::setDisplayName(const QString &value)
{
    checkDesignMode();
    const QString text = value.trimmed();
    checkStringLength(text);
    m_displayName = text;
}

// Has no design-mode check, unlike the name setters, so the version text can change in every
// period.
void CKTBModel::setBizVersion(const QString &value)
{
    m_bizVersion = value.trimmed();
}

// The text is stored exactly as given, outer blanks included, because it is the caller's own data.
void CKTBModel::setExtData(const QString &value)
{
    checkDesignMode();
    m_extData = value;
}

void CKTBModel::setRemark(const QString &value)
{
    checkDesignMode();
    m_remark = value;
}

void CKTBModel::setRequiredTriggerDLLFiles(const QString &value)
{
    checkDesignMode();
    m_requiredTriggerDLLFiles = value.trimmed();
}

// An unknown key changes nothing and answers false. A key that does not convert to a number reads
// as 0 and ends there too.
bool CKTBModel::setOption(const QVariant &key, const QVariant &value)
{
    switch (key.toInt()) {
    case 1: {
        // Bit 0 drives the first switch and bit 1 the second, and both are written each time: 3
        // turns both on, 2 turns the first off and the second on, 0 clears both.
        const int bits = value.toInt();
        m_recalcOption1 = (bits & 1) != 0;
        m_recalcOption2 = (bits & 2) != 0;
        return true;
    }
    case 2:
        m_skipXmlStreamReader = value.toBool();
        return true;
    default:
        return false;
    }
}

// Passing false only asks for the current state. Clearing the flag takes storeSimpleDataIntf,
// which overwrites it.
bool CKTBModel::setSimpleDataIntf(bool value)
{
    if (value)
        m_simpleDataIntf = true;
    return m_simpleDataIntf;
}

// No operation of the engine starts a background parser build, so there is never one to wait
// for; the check stays for a thread installed later.
bool CKTBModel::isBuildingParsers()
{
    return m_buildThread && m_buildThread->isRunning();
}

// Blocks until the thread has finished and returns at once when there is none. checkModifiable
// ends with this call, so no change starts while parsers are being built.
bool CKTBModel::waitForBuildParser()
{
    if (m_buildThread)
        m_buildThread->wait();
    return true;
}

// Outside the operating mode only the flag is stored. In it, turning read-only on drops the
// parsers and the context's containers, which serve recalculation, and turning it off builds the
// parsers again. An unchanged value returns early and so spares a needless rebuild.
void CKTBModel::setReadOnly(bool value)
{
    if (m_readOnly == value)
        return;
    m_readOnly = value;
    if (m_mode != mOperating)
        return;
    if (value) {
        invalidateAllParsers();
        m_context->clearContainers();
    } else {
        buildAllParsers();
    }
}

// ---- context and command centre

void CKTBModel::beginLockObserver() { m_context->beginLockObserver(); }
void CKTBModel::endLockObserver() { m_context->endLockObserver(); }
bool CKTBModel::isLockingObserver() { return m_context->isLockObserving(); }

// The forwards to the centre here and below make no null check: they rely on a fully constructed
// model, whose context lives until the destructor.
bool CKTBModel::canFetchCommand() { return commandCenter()->canFetchCommand(); }

// Answers null when no command is waiting, so a caller can loop until null without asking
// canFetchCommand first.
IKTBCommand *CKTBModel::fetchCommand()
{
    return commandCenter()->canFetchCommand() ? commandCenter()->fetchCommand() : nullptr;
}

// The added reference is the caller's. An id for which the registry makes no command gives null.
IKTBCommand *CKTBModel::createCommand(uint16_t id)
{
    IKTBCommand *command = ktbCreateRegisteredCommand(this, id);
    if (command)
        command->AddRef();
    return command;
}

void CKTBModel::addCommand(IKTBCommand *command) { commandCenter()->addCommand(command); }
void CKTBModel::beginPauseCommand() { commandCenter()->beginPauseCommand(); }
void CKTBModel::endPauseCommand() { commandCenter()->endPauseCommand(); }
bool CKTBModel::isCommandPaused() { return commandCenter()->isCommandPaused(); }
bool CKTBModel::commandsPaused() { return commandCenter()->suspended(); }
void CKTBModel::setCommandsPaused(bool value) { commandCenter()->setSuspended(value); }

namespace {
// These kinds form the m_updateKinds stack, which transactions and updates share so that they must
// nest. After beginTransaction and beginUpdate it holds 1, 2; endTransaction is refused until
// endUpdate or cancelUpdate has removed the 2.
enum UpdateKind : int32_t { ukTransaction = 1, ukUpdate = 2 };
}

void CKTBModel::beginTransaction()
{
    commandCenter()->beginTransaction();
    // Pushed only after the centre has opened the transaction, so a failure there leaves no entry
    // without a transaction.
    m_updateKinds.push_back(ukTransaction);
}

void CKTBModel::endTransaction()
{
    if (m_updateKinds.empty() || m_updateKinds.back() != ukTransaction)
        ktbModelError(getKTBi18nStr(KTBModelMsg::UpdateNotPaired), modelIntf(), KTBModelCode::UpdateNotPaired);
    commandCenter()->endTransaction();
    // Popped last: if the centre raises while closing, the entry stays and the caller can still
    // call rollback.
    m_updateKinds.pop_back();
}

// Closes the innermost transaction just as endTransaction does, with the same pairing rule, but
// has the centre undo it.
void CKTBModel::rollback()
{
    if (m_updateKinds.empty() || m_updateKinds.back() != ukTransaction)
        ktbModelError(getKTBi18nStr(KTBModelMsg::UpdateNotPaired), modelIntf(), KTBModelCode::UpdateNotPaired);
    commandCenter()->rollback();
    m_updateKinds.pop_back();
}

bool CKTBModel::inTransaction() { return commandCenter()->inTransaction(); }

static void checkOperating(CKTBModel *model)
{
    if (model->modeValue() != mOperating)
        ktbModelError(getKTBi18nStr(KTBMsg::OperatingPeriodOnly), model->modelIntf(), KTBCode::OperatingPeriodOnly);
}

void CKTBModel::beginIgnoreFieldConstraint()
{
    checkOperating(this);
    m_context->beginIgnoreFieldConstraint();
}

void CKTBModel::endIgnoreFieldConstraint()
{
    checkOperating(this);
    m_context->endIgnoreFieldConstraint();
}

void CKTBModel::cancelIgnoreFieldConstraint()
{
    checkOperating(this);
    m_context->cancelIgnoreFieldConstraint();
}

bool CKTBModel::isIgnoringFieldConstraint() { return m_context->isIgnoringFieldConstraint(); }

// Takes the observer lock, opens the context's update level and records the kind, in that order.
// Each successful call needs exactly one endUpdate or cancelUpdate.
void CKTBModel::beginUpdate()
{
    checkOperating(this);
    m_context->beginLockObserver();
    try {
        m_context->beginUpdate();
    } catch (...) {
        // The lock was taken before the level failed to open, and no endUpdate will follow to
        // release it, so it is given back here.
        m_context->endLockObserver();
        throw;
    }
    m_updateKinds.push_back(ukUpdate);
}

void CKTBModel::endUpdate()
{
    checkOperating(this);
    // Both the context's count and the stack are tested, because clearUpdate and restoreUpdate go
    // to the context alone and leave m_updateKinds as it is.
    if (m_context->updateCount() <= 0 || m_updateKinds.empty() || m_updateKinds.back() != ukUpdate)
        ktbModelError(getKTBi18nStr(KTBModelMsg::UpdateNotPaired), modelIntf(), KTBModelCode::UpdateNotPaired);
    // A failed recalculation leaves the level open, so the caller can end or cancel it again.
    m_context->endUpdate();
    m_updateKinds.pop_back();
    // Reached only after a successful recalculation. On a failure the observer lock stays held
    // along with the open level, and the later end or cancel releases it.
    m_context->endLockObserver();
}

// Follows the same pairing rule as endUpdate and undoes the same three things, but closes the
// level through the context's cancelUpdate.
void CKTBModel::cancelUpdate()
{
    checkOperating(this);
    if (m_context->updateCount() <= 0 || m_updateKinds.empty() || m_updateKinds.back() != ukUpdate)
        ktbModelError(getKTBi18nStr(KTBModelMsg::UpdateNotPaired), modelIntf(), KTBModelCode::UpdateNotPaired);
    m_context->cancelUpdate();
    m_updateKinds.pop_back();
    m_context->endLockObserver();
}

bool CKTBModel::inUpdate() { return m_context->isUpdating(); }
int32_t CKTBModel::updateCount() { return m_context->updateCount(); }
int32_t CKTBModel::clearUpdate() { return m_context->clearUpdate(); }
void CKTBModel::restoreUpdate(int32_t count) { m_context->restoreUpdate(count); }

// A veto by a Before handler answers false, and then neither the update nor the After event runs.
bool CKTBModel::applyUpdate(IKTBUpdate *update)
{
    if (!doBeforeApplyUpdate(update))
        return false;
    // A null update is accepted: nothing is applied, yet the After event fires and the answer is
    // true.
    if (update)
        update->apply(modelIntf());
    doAfterApplyUpdate(update);
    return true;
}


// Copies data only into databases this model already has. Databases that exist only in the source
// are ignored, and those without a counterpart there stay empty.
void CKTBModel::loadDataFrom(IKTBModel *model)
{
    if (m_mode != mLoading)
        ktbModelError(getKTBi18nStr(KTBMsg::LoadingPeriodOnly), modelIntf(), KTBCode::LoadingPeriodOnly);
    // Clearing comes before the source is examined, so a null or foreign source still leaves this
    // model without data.
    clearData();
    CKTBModel *other = ktbModelFromInterface(model);
    if (!other)
        return;
    for (CKTBDatabase *database : m_databases) {
        int index = other->indexOf(database->name());
        // The alias is a second chance: a database "Sales" with alias "S" looks for "Sales" in the
        // source first and tries "S" only when that finds nothing.
        if (index < 0 && !database->aliasName().isEmpty())
            index = other->indexOf(database->aliasName());
        if (index >= 0)
            database->assign(static_cast<IKTBDatabase *>(other->databaseAt(index)));
    }
}

void CKTBModel::clearData()
{
    if (m_mode != mLoading)
        ktbModelError(getKTBi18nStr(KTBMsg::LoadingPeriodOnly), modelIntf(), KTBCode::LoadingPeriodOnly);
    for (CKTBDatabase *database : m_databases)
        database->clearData();
}


IKTBTable *CKTBModel::executeSQL(const QString &text, bool flag)
{
    checkOperating(this);
    // The executor lives only for this call. The result table has to be taken out of it before it
    // is destroyed on return; a script that leaves no table gives null.
    std::unique_ptr<CSQLExecutor> run(runSQLScript(this, text, flag));
    CKTBTable *result = run->takeLastResult();
    return result ? static_cast<IKTBTable *>(result) : nullptr;
}

// Reads the configuration into a temporary info object and compiles from that. The file is checked
// up front so that a wrong path gives an error naming it.
IKTBModel *CKTBModel::getSubModel(const QString &configPath, bool createArg, bool schemaOnly, bool reconcile)
{
    if (!QFile::exists(configPath))
        ktbModelErrorFmt(getKTBi18nStr(KTBMsg::SubModelInfoFileMissing), configPath, modelIntf(), KTBCode::Unnumbered);
    CKTBSubModelInfo *info = new CKTBSubModelInfo(m_engine);
    // This reference keeps the info object alive during loading and compiling. It is released on
    // the normal path and in the catch block, so a failed compile does not leak it.
    info->AddRef();
    CKTBModel *result = nullptr;
    try {
        KTBSubModelCfgXML().loadFromFile(configPath, info);
        result = compileSubModel(this, info, createArg, schemaOnly, reconcile);
    } catch (...) {
        info->Release();
        throw;
    }
    info->Release();
    // compileSubModel hands over the one reference the caller gets.
    return result ? result->modelIntf() : nullptr;
}

// Only the engine's own info class can be compiled; null or another implementation answers null
// without an error. The caller's reference to the info is left alone.
IKTBModel *CKTBModel::getSubModel(IKTBSubModelInfo *info, bool createArg, bool schemaOnly, bool reconcile)
{
    CKTBSubModelInfo *own = info ? dynamic_cast<CKTBSubModelInfo *>(info) : nullptr;
    if (!own)
        return nullptr;
    CKTBModel *result = compileSubModel(this, own, createArg, schemaOnly, reconcile);
    return result ? result->modelIntf() : nullptr;
}

// The added reference belongs to the caller and is separate from the register's own hold on the
// variable. Null means the register gave no variable.
IKTBVariable *CKTBModel::declareVariable(const QString &name, int32_t dataType)
{
    CKTBVariableRegister *variables = m_context ? m_context->variableRegister : nullptr;
    CKTBVariable *variable = variables ? variables->declare(name, uint8_t(dataType)) : nullptr;
    if (!variable)
        return nullptr;
    variable->AddRef();
    return static_cast<IKTBVariable *>(variable);
}

IKTBVariable *CKTBModel::findVariable(const QString &name)
{
    CKTBVariableRegister *variables = m_context ? m_context->variableRegister : nullptr;
    CKTBVariable *variable = variables ? variables->find(name) : nullptr;
    if (!variable)
        return nullptr;
    variable->AddRef();
    return static_cast<IKTBVariable *>(variable);
}

// Reports, per database, the conditions its tables collect as unoptimized: one heading line with
// the database name, then the collected lines. The mode is checked before the list, so a call in
// design mode raises even with a null list.
void CKTBModel::checkExpressions(IKTBStringList *list)
{
    if (m_mode == mDesign)
        ktbModelError(getKTBi18nStr(KTBMsg::NotInDesignPeriod), modelIntf(), KTBCode::NotInDesignPeriod);
    if (!list)
        return;
    for (CKTBDatabase *database : m_databases) {
        QStringList lines;
        CKTBTables *tables = database->tableList();
        for (int i = 0, n = tables->count(); i < n; ++i)
            tables->tableAt(i)->collectUnoptimizedConditionMacros(lines);
        // Databases with nothing to report get no heading, so an untouched list means nothing was
        // found.
        if (lines.isEmpty())
            continue;
        list->add(format(getKTBi18nStr("Database%1:"), database->name(), QStringLiteral("%1")));
        for (const QString &line : lines)
            list->add(line);
    }
}

// The registration takes no model, so the factory is not tied to the one it was registered
// through.
void CKTBModel::registerCommandFactory(IKTBCommandFactory *factory)
{
    ktbRegisterCommandFactory(factory);
}

void CKTBModel::loadJsonFromStream(IStream *stream, bool simpleDataIntf, int32_t delayBuildParser)
{
    KStreamImpl device(stream, QIODevice::ReadWrite);
    // The lambda holds the local device by reference, so the load has to finish inside this call.
    // The stream size goes along because it bounds how far the load may expand its content, and
    // any nonzero delayBuildParser counts as on.
    loadKeepingOnFailure(device.size(), [&] { ktbLoadModelJsonDevice(this, &device, simpleDataIntf, delayBuildParser != 0); });
}

void CKTBModel::saveJsonToFile(const QString &path, bool compressRecords, bool)
{
    ktbSaveModelJsonFile(this, path, compressRecords);
}

void CKTBModel::loadJsonFromFile(const QString &path, bool simpleDataIntf, int32_t delayBuildParser)
{
    // The file size plays the part the stream size has in loadJsonFromStream; QFileInfo gives 0
    // for a file that does not exist.
    loadKeepingOnFailure(QFileInfo(path).size(), [&] { ktbLoadModelJsonFile(this, path, simpleDataIntf, delayBuildParser != 0); });
}

// ---- temporary tables

void CKTBModel::registerTempTable(CKTBTempTable *table)
{
    if (table && std::find(m_tempTables.begin(), m_tempTables.end(), table) == m_tempTables.end())
        m_tempTables.push_back(table);
}

void CKTBModel::detachTempTables()
{
    // Last first; each table re-homes itself in a private model of its own.
    while (!m_tempTables.empty()) {
        CKTBTempTable *table = m_tempTables.back();
        // Removed from the list before the detach, so a table that throws is not tried again and
        // the loop always ends.
        m_tempTables.pop_back();
        try {
            table->detachFromModel();
        } catch (...) {
            // A table that cannot move keeps no link to this model.
        }
    }
}

// A table that is not in the list, for instance one detachTempTables has just taken out, is no
// error: nothing is removed.
void CKTBModel::unregisterTempTable(CKTBTempTable *table)
{
    m_tempTables.erase(std::remove(m_tempTables.begin(), m_tempTables.end(), table), m_tempTables.end());
}

void CKTBModel::dropSavedImage()
{
    delete m_savedImage;
    // Resetting the pointer makes a second call harmless, since deleting null does nothing.
    m_savedImage = nullptr;
}

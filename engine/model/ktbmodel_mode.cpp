// The model's mode switch between the design, loading and operating periods, the parser
// building over all tables and the whole-model commands.
#include "ktbmodel.h"
#include "ktbmacrocycles.h"
#include "ktbrefresh.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "ktbcommandcenter.h"
#include "ktbconstdefs.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbmessages.h"
#include "ktbmodelcommands.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <QThread>

// Moves the model between design, loading and operating, with loading as the step between the
// other two. setMode guards the request and setModeImpl chains the single steps, so design to
// operating runs designToLoading and then loadingToOperating. The steps move the databases along
// with m_mode and undo partial work when one of them throws. A before image written on leaving
// operating waits in m_savedImage until the next entry into operating turns it into a command.
// Parsers are built and invalidated table by table across all databases.
std::vector<CKTBTable *> CKTBModel::allTables() const
{
    std::vector<CKTBTable *> tables;
    for (CKTBDatabase *database : m_databases) {
        CKTBTables *list = database->tableList();
        const int count = list->count();
        for (int i = 0; i < count; ++i)
            tables.push_back(list->tableAt(i));
    }
    return tables;
}

// The transaction check comes first, so inside a transaction even a request for the current mode
// raises.
void CKTBModel::setMode(int32_t mode)
{
    if (inTransaction())
        ktbModelError(getKTBi18nStr(KTBModelMsg::InTransaction), modelIntf(), KTBModelCode::InTransaction);
    if (mode == m_mode)
        return;
    // A parser build still running has to end first, because the switch moves the databases and
    // invalidates the parsers that the build walks.
    waitForBuildParser();
    setModeImpl(mode);
}

void CKTBModel::setModeImpl(int32_t newMode)
{
    // A refusal here is silent: the mode stays as it was and the caller gets no exception.
    if (!doBeforeModeChange(newMode))
        return;
    const int32_t oldMode = m_mode;
    switch (oldMode) {
    case mDesign:
        designToLoading();
        if (newMode == mOperating) {
            try {
                loadingToOperating();
            } catch (...) {
                // Without this step a failed switch from design to operating would stop halfway in
                // loading. The rethrow also skips doAfterModeChange.
                toDesign();
                throw;
            }
        }
        break;
    case mLoading:
        if (newMode == mOperating)
            loadingToOperating();
        else
            toDesign();
        break;
    default:
        // Leaving operating always lands in loading first; a request for design then takes the
        // second step.
        leaveOperating();
        if (newMode == mDesign)
            toDesign();
        break;
    }
    doAfterModeChange(oldMode);
}

// Takes back the first count databases only, and goes on past one that throws so that the others
// still get their turn.
void CKTBModel::rollbackDatabasesToDesign(int count)
{
    for (int i = 0; i < count; ++i) {
        try {
            m_databases[i]->leaveLoading();
        } catch (...) {
            // Best effort: the first failure is the one that propagates.
        }
    }
}

// m_mode changes only after the databases have entered loading and the cycle check has passed, so
// a failure in either leaves the model's mode at design.
void CKTBModel::designToLoading()
{
    // Preparation: constants, names, table indexes and the schemas' derived lists.
    m_constDefs->compile();
    rebuildNameCache();
    for (CKTBDatabase *database : m_databases) {
        database->constDefList()->compile();
        database->tableList()->rebuildNameCache();
    }
    const std::vector<CKTBTable *> tables = allTables();
    for (CKTBTable *table : tables)
        if (CKTBTableSchema *schema = table->schema())
            schema->compileLists(false); // masters resolved: the master-detail graph follows them
    assignMasterSchemas();

    // Counts the databases that entered loading. If the third one throws, switched is 2, and the
    // rollback covers indexes 0 and 1 but not the one that failed.
    int switched = 0;
    try {
        for (CKTBDatabase *database : m_databases) {
            database->enterLoading();
            ++switched;
        }
    } catch (...) {
        rollbackDatabasesToDesign(switched);
        throw;
    }
    try {
        checkCustomMacroCycles(tables);
    } catch (...) {
        // The cycle is what the caller must hear of, also when going back fails.
        try {
            rollbackDatabasesToDesign(switched);
        } catch (...) {
        }
        // The inner handler has ended by now, so this rethrows the cycle error and not one from
        // the rollback.
        throw;
    }
    m_mode = mLoading;
    for (CKTBTable *table : tables)
        table->addToSchemaRefGraph();
}

// Unlike designToLoading, this sets m_mode before the databases move, so they enter operating
// under a model that already reports it; the inner handler sets it back.
void CKTBModel::loadingToOperating()
{
    m_mode = mOperating;
    m_context->setSwitchingMode(true);
    m_context->beginLockObserver();
    int switched = 0;
    bool parsersBuilt = false;
    // The inner handler undoes parsers, databases and m_mode. The outer one ends the context's
    // switching mode and lock observer, which must happen for errors from the inner block and from
    // the steps after it.
    try {
        try {
            for (CKTBDatabase *database : m_databases) {
                database->enterOperating();
                ++switched;
            }
            // Optimised entry skips the initial calculation. A read-only model then builds no
            // parsers either, while a writable one still builds and keeps them.
            // suspendDeferredRules is called only when skipFieldRefresh returns true.
            const bool optimised = m_context->skipFieldRefresh() && m_context->suspendDeferredRules();
            if (!(m_readOnly && optimised)) {
                // Set before the build, so that a build that throws halfway still has its finished
                // parsers invalidated below.
                parsersBuilt = true;
                buildAllParsers();
            }
            if (!optimised)
                runInitialCalculation();
            if (m_readOnly && parsersBuilt) {
                // A read-only model computes once and keeps no parsers.
                invalidateAllParsers();
                m_context->clearContainers();
                parsersBuilt = false;
            }
        } catch (...) {
            if (parsersBuilt) {
                invalidateAllParsers();
                m_context->clearContainers();
            }
            for (int i = 0; i < switched; ++i) {
                try {
                    m_databases[i]->leaveOperating();
                } catch (...) {
                }
            }
            m_mode = mLoading;
            throw;
        }
        notifyTablesContentReset();
        if (commandCenter()->canAddCommand())
            recordModelCommand(100);
        // A recorded command has already taken the image and left m_savedImage null; this clears
        // an image that no command took.
        dropSavedImage();
    } catch (...) {
        m_context->setSwitchingMode(false);
        m_context->endLockObserver();
        throw;
    }
    m_context->setSwitchingMode(false);
    m_context->endLockObserver();
}

void CKTBModel::runInitialCalculation()
{
    refreshAllValues(this);
}

void CKTBModel::notifyTablesContentReset()
{
    for (CKTBTable *table : allTables())
        table->notifyViewObservers();
}

// The image is written before anything else changes, so a failed write leaves the model operating
// with its parsers intact.
void CKTBModel::leaveOperating()
{
    // The before image of the model-to-runtime command; the binary model writer comes from the
    // persistence layer, and without it no such command is recorded.
    const KTBImageStreams &streams = ktbImageStreams();
    if (commandCenter()->canAddCommand() && streams.writeModel) {
        // An image left from an earlier exit is dropped before the pointer is overwritten.
        dropSavedImage();
        m_savedImage = new KBlockMemoryStream();
        try {
            streams.writeModel(m_savedImage, this);
        } catch (...) {
            dropSavedImage();
            throw;
        }
    }
    invalidateAllParsers();
    m_mode = mLoading;
    for (CKTBDatabase *database : m_databases)
        if (database->mode() == mOperating)
            database->leaveOperating();
    m_context->clearContainers();
}

void CKTBModel::toDesign()
{
    m_context->packRefGraphs();
    // Databases that are not in loading are passed over, and m_mode follows only once the others
    // have left it.
    for (CKTBDatabase *database : m_databases)
        if (database->mode() == mLoading)
            database->leaveLoading();
    m_mode = mDesign;
}

// Outside operating the flag is only stored; in operating it takes effect at once, by dropping or
// building the parsers of all tables.
void CKTBModel::setDelayBuildParser(bool value)
{
    if (value == m_delayBuildParser)
        return;
    m_delayBuildParser = value;
    if (m_mode != mOperating)
        return;
    if (value) {
        invalidateAllParsers();
        m_context->clearContainers();
    } else {
        buildAllParsers();
    }
}

// A bare switch to loading: it compiles no constants or schema lists, checks no macro cycles,
// rolls nothing back and skips the hooks that setModeImpl calls around a change.
void CKTBModel::enterLoadingForReader()
{
    for (CKTBDatabase *database : m_databases)
        database->enterLoadingInModel();
    m_mode = mLoading;
}

void CKTBModel::buildAllParsers()
{
    try {
        for (CKTBDatabase *database : m_databases) {
            CKTBTables *list = database->tableList();
            const int count = list->count();
            for (int i = 0; i < count; ++i) {
                // The stop flag is read between tables, so the table in progress is finished and
                // parsers built before the stop remain.
                if (m_stopParserBuild)
                    return;
                list->tableAt(i)->buildParsers();
            }
        }
    } catch (...) {
        m_buildingParsers = false;
        throw;
    }
    m_buildingParsers = false;
}

void CKTBModel::invalidateAllParsers()
{
    for (CKTBTable *table : allTables())
        table->invalidateParsers(true);
}

// Does nothing without a before image, as on the first entry into operating from design.
void CKTBModel::recordModelCommand(uint16_t id)
{
    if (!m_savedImage)
        return;
    IKTBCommand *command = nullptr;
    try {
        command = ktbCreateRegisteredCommand(this, id);
        command->AddRef();
        auto *modelCommand = dynamic_cast<CKTBModelCommand *>(command);
        if (!modelCommand)
            // A factory registered for the identifier makes no model command.
            ktbModelErrorFmtInt(getKTBi18nStr("Command with ID=%d has not been registered"), id, modelIntf(),
                                12003);
        m_savedImage->seek(0);
        modelCommand->setBeforeImage(m_savedImage);
        // The command owns the image from here. Clearing the pointer keeps the handler below, and
        // the caller's later drop, from touching it.
        m_savedImage = nullptr;
        modelCommand->storeAfterImage();
        commandCenter()->addCommand(command);
        command->Release();
    } catch (...) {
        // The pointer is still null when the creation itself threw; otherwise this gives back the
        // reference taken above.
        if (command)
            command->Release();
        dropSavedImage();
        throw;
    }
}

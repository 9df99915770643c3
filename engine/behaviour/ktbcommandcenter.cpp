#include "ktbcommandcenter.h"
#include "kbinaryio.h"
#include "kcomstream.h"
#include "ki18n.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelinterfaces.h"
#include <atomic>

namespace {
namespace Msg {
constexpr const char *EndTransactionUnmatched = "EndTransaction and BeginTransaction are not matched";
constexpr const char *RollbackUnmatched = "Rollback and BeginTransaction are not matched";
constexpr const char *CommandNotAllowed = "Command is not allowed";
constexpr const char *PauseUnpaired = "BeginPauseCommand and EndPauseCommand are not called in pairs";
constexpr const char *CommandNotRegistered = "Command with ID=%d has not been registered";
constexpr const char *CommandStreamInvalid = "Command stream is invalid: %s";
} // namespace Msg

enum Code : int {
    EndTransactionUnmatched = 48,
    RollbackUnmatched = 49,
    CommandNotAllowed = 54,
    PauseUnpaired = 55,
    CommandNotRegistered = 12003,
};

// Nested groups in a stream are read recursively; a stream cannot nest them without bound.
constexpr int MaxGroupNesting = 64;
thread_local int t_groupNesting = 0;

std::atomic<KTBCommandFactoryLookup> g_factoryLookup{nullptr};

IKTBModel *modelIntf(CKTBModel *model) { return model ? model->modelIntf() : nullptr; }

[[noreturn]] void streamError(const char *detail)
{
    ktbErrorFmt(getKTBi18nStr(Msg::CommandStreamInvalid), QString::fromLatin1(detail), KTBCode::Unnumbered);
}

QString readText(QIODevice *device)
{
    if (device->atEnd())
        streamError("it ends before a text");
    return readStrFromStream(device, false);
}
} // namespace

void ktbSetCommandFactoryLookup(KTBCommandFactoryLookup lookup) { g_factoryLookup.store(lookup); }

IKTBCommandFactory *ktbFindCommandFactory(uint16_t commandID)
{
    KTBCommandFactoryLookup lookup = g_factoryLookup.load();
    return lookup ? lookup(commandID) : nullptr;
}

IKTBCommand *ktbCreateRegisteredCommand(CKTBModel *model, uint16_t commandID)
{
    IKTBCommandFactory *factory = ktbFindCommandFactory(commandID);
    IKTBCommand *command = factory ? factory->createCommand(modelIntf(model)) : nullptr;
    if (!command)
        ktbModelErrorFmtInt(getKTBi18nStr(Msg::CommandNotRegistered), commandID, modelIntf(model),
                            Code::CommandNotRegistered);
    return command;
}

// ---------------------------------------------------------------------------------------------
// CKTBCommandCenter

CKTBCommandCenter::CKTBCommandCenter(CKTBModel *model, bool enabled)
    : m_model(model), m_enabled(enabled), m_group(new CKTBCommandGroup(model))
{
}

CKTBCommandCenter::~CKTBCommandCenter()
{
    m_group->clear();
    delete m_group;
}

void CKTBCommandCenter::modelError(const char *message, int code) const
{
    ktbModelError(getKTBi18nStr(message), modelIntf(m_model), code);
}

void CKTBCommandCenter::checkOperating() const
{
    if (!m_model || m_model->modeValue() != mOperating)
        modelError(KTBMsg::OperatingPeriodOnly, KTBCode::OperatingPeriodOnly);
}

void CKTBCommandCenter::beginTransaction()
{
    checkOperating();
    m_transactions.push_back(m_group->count());
}

void CKTBCommandCenter::endTransaction()
{
    checkOperating();
    if (m_transactions.empty())
        modelError(Msg::EndTransactionUnmatched, Code::EndTransactionUnmatched);
    if (m_transactions.size() == 1) {
        const int start = m_transactions.back();
        for (int i = m_group->count() - 1; i >= start; --i) {
            IKTBCommand *command = m_group->at(i);
            bool keep;
            const uint16_t id = command->commandID();
            if (id == KTBCommandID::InsertRecord || id == KTBCommandID::DeleteRecord) {
                CKTBCommand *own = dynamic_cast<CKTBCommand *>(command);
                keep = own ? own->removeTransientEntries() : !command->isTransient();
            } else {
                keep = !command->isTransient();
            }
            if (!keep)
                m_group->removeAt(i);
        }
    }
    m_transactions.pop_back();
}

void CKTBCommandCenter::rollback()
{
    checkOperating();
    if (m_transactions.empty())
        modelError(Msg::RollbackUnmatched, Code::RollbackUnmatched);
    const size_t depth = m_transactions.size();
    const int start = m_transactions.back();
    // The bracket opens a transaction of its own on top of the one rolled back.
    m_model->beginUpdate();
    auto closeBracket = [this, depth]() {
        m_transactions.erase(m_transactions.begin() + static_cast<std::ptrdiff_t>(depth - 1));
        m_undoRedoState = 1;
        m_rollingBack = true;
        try {
            m_model->endUpdate();
        } catch (...) {
            m_undoRedoState = 0;
            m_rollingBack = false;
            throw;
        }
        m_undoRedoState = 0;
        m_rollingBack = false;
    };
    try {
        for (int i = m_group->count() - 1; i >= start; --i) {
            m_group->at(i)->undo();
            m_group->removeAt(i);
        }
    } catch (...) {
        // The commands not undone stay: their changes are still in the model, and they are
        // what can still undo them.
        closeBracket();
        throw;
    }
    closeBracket();
}

bool CKTBCommandCenter::canAddCommand() const
{
    if (m_suspended)
        return false;
    if ((!m_enabled || m_pauseCount > 0) && m_transactions.empty())
        return false;
    return m_model && m_model->modeValue() == mOperating && m_undoRedoState == 0;
}

void CKTBCommandCenter::addCommand(IKTBCommand *command)
{
    if (!canAddCommand())
        modelError(Msg::CommandNotAllowed, Code::CommandNotAllowed);
    if (!command)
        modelError(KTBMsg::ObjectIsNil, KTBCode::ObjectIsNil);
    if (m_pauseCount > 0)
        command->setTransient(true);
    m_group->append(command);
}

int CKTBCommandCenter::endPauseCommand()
{
    if (m_pauseCount <= 0)
        modelError(Msg::PauseUnpaired, Code::PauseUnpaired);
    return --m_pauseCount;
}

bool CKTBCommandCenter::hasCommand() const
{
    return m_enabled && m_transactions.empty() && m_group->count() > 0;
}

IKTBCommand *CKTBCommandCenter::fetchCommand()
{
    if (!hasCommand())
        return nullptr;
    if (m_group->count() == 1) {
        IKTBCommand *command = m_group->at(0);
        command->AddRef();
        m_group->removeAt(0);
        return command;
    }
    CKTBCommandGroup *fetched = m_group;
    m_group = new CKTBCommandGroup(m_model);
    IKTBCommand *result = static_cast<IKTBCommand *>(static_cast<CKTBCommand *>(fetched));
    result->AddRef();
    return result;
}

IKTBCommand *CKTBCommandCenter::createCommand(int commandID)
{
    if (commandID < 0 || commandID > 0xFFFF)
        ktbModelErrorFmtInt(getKTBi18nStr(Msg::CommandNotRegistered), commandID, modelIntf(m_model),
                            Code::CommandNotRegistered);
    return ktbCreateRegisteredCommand(m_model, static_cast<uint16_t>(commandID));
}

// ---------------------------------------------------------------------------------------------
// CKTBCommand

CKTBCommand::CKTBCommand(CKTBModel *model) : m_model(model) {}

CKTBCommand::~CKTBCommand() = default;

HRESULT CKTBCommand::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBCommand) {
        AddRef();
        *out = static_cast<IKTBCommand *>(this);
        return S_OK;
    }
    if (iid == IID_IKTBPersistent) {
        AddRef();
        *out = static_cast<IKTBPersistent *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

void CKTBCommand::runPublic(int state, bool undoing)
{
    if (!m_model || m_model->modeValue() != mOperating)
        ktbError(getKTBi18nStr(KTBMsg::OperatingPeriodOnly), KTBCode::OperatingPeriodOnly);
    if (m_model->isReadOnly())
        ktbError(getKTBi18nStr(KTBMsg::ReadOnlyMode), KTBCode::ReadOnlyMode);
    CKTBCommandCenter *centre = m_model->commandCenter();
    // Holds the command while it runs: an undo may drop the last outside reference. A command
    // nobody counts yet (a creator's, or the centre's own buffer) is not held.
    const bool hold = refCount() > 0;
    if (hold)
        AddRef();
    if (centre)
        centre->setUndoRedoState(state);
    try {
        if (undoing)
            doUndo();
        else
            doRedo();
    } catch (...) {
        if (centre)
            centre->setUndoRedoState(0);
        if (hold)
            Release();
        throw;
    }
    if (centre)
        centre->setUndoRedoState(0);
    if (hold)
        Release();
}

void CKTBCommand::undo() { runPublic(1, true); }

void CKTBCommand::redo() { runPublic(2, false); }

void CKTBCommand::loadFromDevice(QIODevice *device)
{
    QString undo = readText(device);
    QString redo = readText(device);
    QString note = readText(device);
    m_undoText = undo;
    m_redoText = redo;
    m_note = note;
    m_transient = false;
}

void CKTBCommand::saveToDevice(QIODevice *device)
{
    writeToStream(device, static_cast<qint16>(commandID()));
    writeStrToStream(device, m_undoText, false);
    writeStrToStream(device, m_redoText, false);
    writeStrToStream(device, m_note, false);
}

int32_t CKTBCommand::streamSize()
{
    return 2 + longTextSize(m_undoText) + longTextSize(m_redoText) + longTextSize(m_note);
}

void CKTBCommand::loadFromStream(IStream *stream)
{
    KStreamImpl device(stream);
    loadFromDevice(&device);
}

void CKTBCommand::saveToStream(IStream *stream)
{
    KStreamImpl device(stream);
    saveToDevice(&device);
}

// ---------------------------------------------------------------------------------------------
// CKTBCommandGroup

CKTBCommandGroup::CKTBCommandGroup(CKTBModel *model) : CKTBCommand(model) {}

CKTBCommandGroup::~CKTBCommandGroup() = default;

HRESULT CKTBCommandGroup::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBCommandGroup) {
        AddRef();
        *out = static_cast<IKTBCommandGroup *>(this);
        return S_OK;
    }
    return CKTBCommand::_QueryInterface(iid, out);
}

QString CKTBCommandGroup::undoText()
{
    const QString &stored = storedUndoText();
    if (!stored.isEmpty())
        return stored;
    if (m_commands.isEmpty())
        return QString();
    return m_commands[m_commands.count() - 1]->undoText() + QStringLiteral("...");
}

QString CKTBCommandGroup::redoText()
{
    const QString &stored = storedRedoText();
    if (!stored.isEmpty())
        return stored;
    if (m_commands.isEmpty())
        return QString();
    return m_commands[0]->redoText() + QStringLiteral("...");
}

IKTBCommand *CKTBCommandGroup::item(int32_t index)
{
    IKTBCommand *command = m_commands.at(index);
    command->AddRef();
    return command;
}

// Runs the commands from..to (inclusive; undo walks down, redo up) through their own work,
// inside one recalculation bracket when the model's batch-undo option is on.
void CKTBCommandGroup::runCommands(int from, int to, bool undoing)
{
    if (from > to)
        return;
    CKTBModel *owner = model();
    const bool bracket = owner && owner->extFlag();
    if (bracket)
        owner->beginUpdate();
    try {
        if (undoing) {
            for (int i = to; i >= from; --i)
                m_commands[i]->doUndo();
        } else {
            for (int i = from; i <= to; ++i)
                m_commands[i]->doRedo();
        }
    } catch (...) {
        if (bracket) {
            try {
                owner->cancelUpdate();
            } catch (...) {
            }
        }
        throw;
    }
    if (bracket)
        owner->endUpdate();
}

namespace {
// A switch to running and a clearing replace the whole model, mode switches included.
bool replacesWholeModel(IKTBCommand *command)
{
    const uint16_t id = command->commandID();
    return id == KTBCommandID::ModelToRuntime || id == KTBCommandID::ModelClear;
}
} // namespace

void CKTBCommandGroup::doUndo()
{
    // Whole-model commands run outside every bracket.
    int end = m_commands.count() - 1;
    for (int i = end; i >= 0; --i) {
        if (!replacesWholeModel(m_commands[i]))
            continue;
        runCommands(i + 1, end, true);
        m_commands[i]->doUndo();
        end = i - 1;
    }
    runCommands(0, end, true);
}

void CKTBCommandGroup::doRedo()
{
    int start = 0;
    const int last = m_commands.count() - 1;
    for (int i = 0; i <= last; ++i) {
        if (!replacesWholeModel(m_commands[i]))
            continue;
        runCommands(start, i - 1, false);
        m_commands[i]->doRedo();
        start = i + 1;
    }
    runCommands(start, last, false);
}

int32_t CKTBCommandGroup::streamSize()
{
    int32_t size = CKTBCommand::streamSize() + 4;
    for (IKTBCommand *command : m_commands)
        size += command->streamSize();
    return size;
}

void CKTBCommandGroup::saveToDevice(QIODevice *device)
{
    CKTBCommand::saveToDevice(device);
    writeToStream(device, static_cast<int>(m_commands.count()));
    for (IKTBCommand *command : m_commands)
        command->saveToDevice(device);
}

void CKTBCommandGroup::loadFromDevice(QIODevice *device)
{
    if (t_groupNesting >= MaxGroupNesting)
        streamError("command groups are nested too deeply");
    struct Nesting {
        Nesting() { ++t_groupNesting; }
        ~Nesting() { --t_groupNesting; }
    } nesting;

    QString undo = readText(device);
    QString redo = readText(device);
    QString note = readText(device);
    int count = 0;
    if (readFromStream(device, count) != 4 || count < 0)
        streamError("the command count is missing or negative");
    // Read into a list of its own first: a failure leaves the group as it was.
    KInterfaceObjectList<IKTBCommand *> loaded(true);
    for (int i = 0; i < count; ++i) {
        qint16 id = 0;
        if (readFromStream(device, id) != 2)
            streamError("it ends before a command");
        IKTBCommand *command = ktbCreateRegisteredCommand(model(), static_cast<uint16_t>(id));
        loaded.append(command);
        command->loadFromDevice(device);
    }
    CKTBCommand::setUndoText(undo);
    CKTBCommand::setRedoText(redo);
    CKTBCommand::setNote(note);
    CKTBCommand::setTransient(false);
    for (IKTBCommand *command : loaded)
        m_commands.append(command);
}

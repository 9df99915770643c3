#pragma once
// The command centre of a model (records undoable commands inside transactions and hands them to
// the client), the command base class and the command group.
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include "ktbcommandinterfaces.h"
#include <QString>
#include <vector>

class CKTBModel;
class CKTBCommandGroup;

// The engine's factory registry lives with the engine entry; until it installs its lookup, no
// command can be recreated by ID.
typedef IKTBCommandFactory *(*KTBCommandFactoryLookup)(uint16_t commandID);
void ktbSetCommandFactoryLookup(KTBCommandFactoryLookup lookup);
// The registered factory for the ID, or null.
IKTBCommandFactory *ktbFindCommandFactory(uint16_t commandID);
// A new empty command of the ID for the model, carrying no reference yet; an ID without factory
// (or a factory that makes nothing) raises "Command with ID=%d has not been registered" (12003).
IKTBCommand *ktbCreateRegisteredCommand(CKTBModel *model, uint16_t commandID);

class CKTBCommandCenter {
public:
    CKTBCommandCenter(CKTBModel *model, bool enabled);
    virtual ~CKTBCommandCenter();
    CKTBCommandCenter(const CKTBCommandCenter &) = delete;
    CKTBCommandCenter &operator=(const CKTBCommandCenter &) = delete;

    CKTBModel *model() const { return m_model; }
    bool enabled() const { return m_enabled; }
    bool suspended() const { return m_suspended; }
    void setSuspended(bool value) { m_suspended = value; }
    int undoRedoState() const { return m_undoRedoState; }
    // Set while a rollback finishes; modify rules stay silent then.
    bool isRollingBack() const { return m_rollingBack; }
    void setRollingBack(bool value) { m_rollingBack = value; }
    void setUndoRedoState(int state) { m_undoRedoState = state; }

    void beginTransaction();
    void endTransaction();
    void rollback();
    bool inTransaction() const { return !m_transactions.empty(); }
    int transactionDepth() const { return static_cast<int>(m_transactions.size()); }

    bool canAddCommand() const;
    void addCommand(IKTBCommand *command);

    void beginPauseCommand() { ++m_pauseCount; }
    int endPauseCommand();
    bool isCommandPaused() const { return m_pauseCount > 0; }

    bool hasCommand() const;
    bool canFetchCommand() const { return hasCommand(); }
    // One reference for the caller, or null.
    IKTBCommand *fetchCommand();
    // A new empty command of the ID, carrying no reference yet.
    IKTBCommand *createCommand(int commandID);

    // The recording buffer; owned by the centre.
    CKTBCommandGroup *group() const { return m_group; }

private:
    void modelError(const char *message, int code) const;
    void checkOperating() const;

    CKTBModel *m_model;
    bool m_enabled;
    bool m_suspended = false;
    int m_undoRedoState = 0;
    bool m_rollingBack = false;
    CKTBCommandGroup *m_group;
    std::vector<int> m_transactions;
    int m_pauseCount = 0;
};

class CKTBCommand : public KInterfaceObject, public IKTBCommand, public IKTBPersistent {
public:
    explicit CKTBCommand(CKTBModel *model);
    ~CKTBCommand() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    void undo() override;
    void redo() override;
    uint16_t commandID() override { return KTBCommandID::CommandGroup; }
    QString undoText() override { return m_undoText; }
    void setUndoText(const QString &text) override { m_undoText = text; }
    QString redoText() override { return m_redoText; }
    void setRedoText(const QString &text) override { m_redoText = text; }
    QString note() override { return m_note; }
    void setNote(const QString &text) override { m_note = text; }
    void loadFromDevice(QIODevice *device) override;
    void saveToDevice(QIODevice *device) override;
    int32_t streamSize() override;
    bool isTransient() override { return m_transient; }
    void setTransient(bool transient) override { m_transient = transient; }

    void loadFromStream(IStream *stream) override;
    void saveToStream(IStream *stream) override;

    CKTBModel *model() const { return m_model; }

    // Insert and delete record batches drop their transient entries at the end of the outermost
    // transaction; answers whether any entry is left. A command without entries answers whether
    // it is kept.
    virtual bool removeTransientEntries() { return !m_transient; }

    // Size estimates of the saved texts.
    static int32_t longTextSize(const QString &text) { return 4 + text.length(); }
    static int32_t shortTextSize(const QString &text) { return text.isEmpty() ? 1 : 1 + text.length(); }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // The stored texts, without any default a subclass supplies.
    const QString &storedUndoText() const { return m_undoText; }
    const QString &storedRedoText() const { return m_redoText; }
    // The stored text, or the command's default one while none is stored.
    QString storedUndoTextOr(const QString &fallback) const { return m_undoText.isEmpty() ? fallback : m_undoText; }
    QString storedRedoTextOr(const QString &fallback) const { return m_redoText.isEmpty() ? fallback : m_redoText; }

private:
    void runPublic(int state, bool undoing);

    CKTBModel *m_model;
    QString m_undoText;
    QString m_redoText;
    QString m_note;
    bool m_transient = false;
};

class CKTBCommandGroup : public CKTBCommand, public IKTBCommandGroup {
public:
    explicit CKTBCommandGroup(CKTBModel *model);
    ~CKTBCommandGroup() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKTBCommandGroup repeats the command's operations; both sides run the same code.
    void undo() override { CKTBCommand::undo(); }
    void redo() override { CKTBCommand::redo(); }
    uint16_t commandID() override { return KTBCommandID::CommandGroup; }
    QString undoText() override;
    void setUndoText(const QString &text) override { CKTBCommand::setUndoText(text); }
    QString redoText() override;
    void setRedoText(const QString &text) override { CKTBCommand::setRedoText(text); }
    QString note() override { return CKTBCommand::note(); }
    void setNote(const QString &text) override { CKTBCommand::setNote(text); }
    void loadFromDevice(QIODevice *device) override;
    void saveToDevice(QIODevice *device) override;
    void doUndo() override;
    void doRedo() override;
    int32_t streamSize() override;
    bool isTransient() override { return CKTBCommand::isTransient(); }
    void setTransient(bool transient) override { CKTBCommand::setTransient(transient); }

    IKTBCommand *item(int32_t index) override;
    int32_t count() override { return m_commands.count(); }

    // Direct access for the centre: no reference added.
    IKTBCommand *at(int index) const { return m_commands[index]; }
    void append(IKTBCommand *command) { m_commands.append(command); }
    void removeAt(int index) { m_commands.Delete(index); }
    void clear() { m_commands.clear(); }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void runCommands(int from, int to, bool undoing);

    KInterfaceObjectList<IKTBCommand *> m_commands{true};
};

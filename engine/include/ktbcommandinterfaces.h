#pragma once
// Undoable commands: the command, its persistence, command groups and command factories.
#include "com/kcombase.h"
#include <QString>
#include <cstdint>

class QIODevice;
struct IStream;
struct IKTBModel;

// {8DFF08D5-1F0E-B14B-7464-3EBF53488607}
constexpr GUID IID_IKTBCommand = {0x8DFF08D5, 0x1F0E, 0xB14B, {0x74, 0x64, 0x3E, 0xBF, 0x53, 0x48, 0x86, 0x07}};
// {9606041F-F9D2-B7A1-52DF-E8960BB807DB}
constexpr GUID IID_IKTBPersistent = {0x9606041F, 0xF9D2, 0xB7A1, {0x52, 0xDF, 0xE8, 0x96, 0x0B, 0xB8, 0x07, 0xDB}};
// {6C2F5301-05D7-BED7-7A0D-CC01DD628809}
constexpr GUID IID_IKTBCommandGroup = {0x6C2F5301, 0x05D7, 0xBED7, {0x7A, 0x0D, 0xCC, 0x01, 0xDD, 0x62, 0x88, 0x09}};
// {7AC87499-DFC0-42B3-B0A5-1BB51EF65CC0}
constexpr GUID IID_IKTBCommandFactory = {0x7AC87499, 0xDFC0, 0x42B3, {0xB0, 0xA5, 0x1B, 0xB5, 0x1E, 0xF6, 0x5C, 0xC0}};

// Command IDs; the same numbers key the factories and head every saved command.
namespace KTBCommandID {
enum : uint16_t {
    CommandGroup = 0,
    InsertRecord = 1,
    DeleteRecord = 2,
    UpdateField = 3,
    MoveRecord = 4,
    TableSort = 5,
    ModelToRuntime = 100,
    ModelClear = 101,
    AddDatabase = 102,
    RemoveDatabase = 103,
    MoveDatabase = 104,
    AddTable = 200,
    RemoveTable = 201,
    MoveTable = 202,
};
} // namespace KTBCommandID

struct IKTBCommand : IUnknown {
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual uint16_t commandID() = 0;
    virtual QString undoText() = 0;
    virtual void setUndoText(const QString &text) = 0;
    virtual QString redoText() = 0;
    virtual void setRedoText(const QString &text) = 0;
    virtual QString note() = 0;
    virtual void setNote(const QString &text) = 0;
    virtual void loadFromDevice(QIODevice *device) = 0;
    virtual void saveToDevice(QIODevice *device) = 0;
    virtual void doUndo() = 0;
    virtual void doRedo() = 0;
    virtual int32_t streamSize() = 0;
    virtual bool isTransient() = 0;
    virtual void setTransient(bool transient) = 0;

protected:
    ~IKTBCommand() = default;
};

struct IKTBPersistent : IUnknown {
    virtual void loadFromStream(IStream *stream) = 0;
    virtual void saveToStream(IStream *stream) = 0;

protected:
    ~IKTBPersistent() = default;
};

// Every operation of IKTBCommand in the same order, then the group's own.
struct IKTBCommandGroup : IKTBCommand {
    // One reference for the caller.
    virtual IKTBCommand *item(int32_t index) = 0;
    virtual int32_t count() = 0;

protected:
    ~IKTBCommandGroup() = default;
};

struct IKTBCommandFactory : IUnknown {
    // The new command carries no reference yet; the caller takes the first one.
    virtual IKTBCommand *createCommand(IKTBModel *model) = 0;
    virtual int32_t commandID() = 0;

protected:
    ~IKTBCommandFactory() = default;
};

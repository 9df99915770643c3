#pragma once
// Undoable structure commands: switching the model to running and clearing it, adding, removing
// and moving databases, and adding, removing and moving tables. They keep names, indexes and
// binary images, never pointers.
#include "ktbcommandcenter.h"
#include <QList>
#include <QString>
#include <vector>

class QIODevice;
class KBlockMemoryStream;
class CKTBModel;
class CKTBDatabase;
class CKTBTable;

// The binary model stream builders that write and read the images; installed by the
// persistence layer. Until then an image operation raises a clear error.
struct KTBImageStreams {
    void (*writeModel)(QIODevice *device, CKTBModel *model) = nullptr;
    void (*readModel)(QIODevice *device, CKTBModel *model) = nullptr;
    // Makes target's content equal to source's (databases by name, order aligned).
    void (*assignModel)(CKTBModel *target, CKTBModel *source) = nullptr;
    void (*writeDatabase)(QIODevice *device, CKTBDatabase *database) = nullptr;
    // Reads one database into a new database object of the model, one reference for the caller.
    CKTBDatabase *(*readDatabase)(QIODevice *device, CKTBModel *model) = nullptr;
    void (*writeTable)(QIODevice *device, CKTBTable *table) = nullptr;
    // Reads one table into a table made by the collection.
    void (*readTable)(QIODevice *device, CKTBTable *table) = nullptr;
};
void ktbSetImageStreams(const KTBImageStreams &streams);
const KTBImageStreams &ktbImageStreams();

class CKTBModelCommand : public CKTBCommand {
public:
    explicit CKTBModelCommand(CKTBModel *model);
    ~CKTBModelCommand() override;

    void loadFromDevice(QIODevice *device) override;
    void saveToDevice(QIODevice *device) override;
    void doUndo() override { applyImage(m_beforeImage); }
    void doRedo() override { applyImage(m_afterImage); }

    // Makes the model the image's content.
    virtual void applyImage(KBlockMemoryStream *image);

    // Ownership passes to the command; an earlier image is deleted.
    void setBeforeImage(KBlockMemoryStream *image);
    // Writes the command's model as it stands now.
    void storeBeforeImage();
    void storeAfterImage();
    KBlockMemoryStream *beforeImage() const { return m_beforeImage; }
    KBlockMemoryStream *afterImage() const { return m_afterImage; }

protected:
    KBlockMemoryStream *m_beforeImage;
    KBlockMemoryStream *m_afterImage;
};

class CKTBModelToRuntimeCommand : public CKTBModelCommand {
public:
    explicit CKTBModelToRuntimeCommand(CKTBModel *model) : CKTBModelCommand(model) {}
    uint16_t commandID() override { return KTBCommandID::ModelToRuntime; }
    QString undoText() override;
    QString redoText() override;
    void applyImage(KBlockMemoryStream *image) override;
};

// Undo puts the model back as it was before clearing, redo clears it again.
class CKTBModelClearCommand : public CKTBModelToRuntimeCommand {
public:
    explicit CKTBModelClearCommand(CKTBModel *model) : CKTBModelToRuntimeCommand(model) {}
    uint16_t commandID() override { return KTBCommandID::ModelClear; }
    QString undoText() override;
    QString redoText() override;
};

class CKTBBindDatabaseCommand : public CKTBCommand {
public:
    explicit CKTBBindDatabaseCommand(CKTBModel *model);
    ~CKTBBindDatabaseCommand() override;

    void loadFromDevice(QIODevice *device) override;
    void saveToDevice(QIODevice *device) override;

    // Writes the databases with their current positions in the model; transient when none of
    // them records commands.
    void storeDatabases(const std::vector<CKTBDatabase *> &databases);
    KBlockMemoryStream *image() const { return m_image; }

protected:
    // Reads the stored databases back into the model, each at its old position when known.
    void addBack();
    void removeStored();

    KBlockMemoryStream *m_image;
};

class CKTBAddDatabaseCommand : public CKTBBindDatabaseCommand {
public:
    explicit CKTBAddDatabaseCommand(CKTBModel *model) : CKTBBindDatabaseCommand(model) {}
    uint16_t commandID() override { return KTBCommandID::AddDatabase; }
    QString undoText() override;
    QString redoText() override;
    void doUndo() override { removeStored(); }
    void doRedo() override { addBack(); }
};

class CKTBRemoveDatabaseCommand : public CKTBBindDatabaseCommand {
public:
    explicit CKTBRemoveDatabaseCommand(CKTBModel *model) : CKTBBindDatabaseCommand(model) {}
    uint16_t commandID() override { return KTBCommandID::RemoveDatabase; }
    QString undoText() override;
    QString redoText() override;
    void doUndo() override { addBack(); }
    void doRedo() override { removeStored(); }
};

class CKTBMoveDatabaseCommand : public CKTBCommand {
public:
    explicit CKTBMoveDatabaseCommand(CKTBModel *model) : CKTBCommand(model) {}
    uint16_t commandID() override { return KTBCommandID::MoveDatabase; }
    QString undoText() override;
    QString redoText() override;
    void loadFromDevice(QIODevice *device) override;
    void saveToDevice(QIODevice *device) override;
    void doUndo() override;
    void doRedo() override;

    int32_t fromIndex() const { return m_fromIndex; }
    int32_t toIndex() const { return m_toIndex; }
    void setIndexes(int32_t from, int32_t to)
    {
        m_fromIndex = from;
        m_toIndex = to;
    }

private:
    int32_t m_fromIndex = 0;
    int32_t m_toIndex = 0;
};

class CKTBDatabaseCommand : public CKTBCommand {
public:
    explicit CKTBDatabaseCommand(CKTBModel *model) : CKTBCommand(model) {}
    void loadFromDevice(QIODevice *device) override;
    void saveToDevice(QIODevice *device) override;
    int32_t streamSize() override;

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &name) { m_databaseName = name; }

protected:
    CKTBDatabase *database() const;

    QString m_databaseName;
};

class CKTBBindTableCommand : public CKTBDatabaseCommand {
public:
    explicit CKTBBindTableCommand(CKTBModel *model);
    ~CKTBBindTableCommand() override;

    void loadFromDevice(QIODevice *device) override;
    void saveToDevice(QIODevice *device) override;
    int32_t streamSize() override;

    // Write the count, each table's kind byte and image; transient when none records commands.
    void storeTables(const QList<CKTBTable *> &tables);
    void storeTable(CKTBTable *table);
    KBlockMemoryStream *image() const { return m_image; }

protected:
    void addBack();
    void removeStored();

    KBlockMemoryStream *m_image;
};

class CKTBAddTableCommand : public CKTBBindTableCommand {
public:
    explicit CKTBAddTableCommand(CKTBModel *model) : CKTBBindTableCommand(model) {}
    uint16_t commandID() override { return KTBCommandID::AddTable; }
    QString undoText() override;
    QString redoText() override;
    void doUndo() override { removeStored(); }
    void doRedo() override { addBack(); }
};

class CKTBRemoveTableCommand : public CKTBBindTableCommand {
public:
    explicit CKTBRemoveTableCommand(CKTBModel *model) : CKTBBindTableCommand(model) {}
    uint16_t commandID() override { return KTBCommandID::RemoveTable; }
    QString undoText() override;
    QString redoText() override;
    void doUndo() override { addBack(); }
    void doRedo() override { removeStored(); }
};

class CKTBMoveTableCommand : public CKTBDatabaseCommand {
public:
    explicit CKTBMoveTableCommand(CKTBModel *model) : CKTBDatabaseCommand(model) {}
    uint16_t commandID() override { return KTBCommandID::MoveTable; }
    QString undoText() override;
    QString redoText() override;
    void loadFromDevice(QIODevice *device) override;
    void saveToDevice(QIODevice *device) override;
    void doUndo() override;
    void doRedo() override;
    int32_t streamSize() override { return CKTBDatabaseCommand::streamSize() + 8; }

    int32_t fromIndex() const { return m_fromIndex; }
    int32_t toIndex() const { return m_toIndex; }
    void setIndexes(int32_t from, int32_t to)
    {
        m_fromIndex = from;
        m_toIndex = to;
    }

private:
    int32_t m_fromIndex = 0;
    int32_t m_toIndex = 0;
};

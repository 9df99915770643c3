#pragma once
// Undoable record commands: insert and delete batches, a field change, a record move and a table
// sort. They name tables by database and table name (or nested-table path) and records by ID,
// and keep record and value images, so they survive records being deleted and recreated.
#include "ktbcommandcenter.h"
#include <QByteArray>
#include <QString>
#include <QVariant>

class QIODevice;
class CKTBModel;
class CKTBTable;
class CKTBRecord;
class CKTBAdjustExprFieldInfos;
class CKTBGVariantList;
struct IKTBGVariantList;
struct IKTBIntegerList;

// {F70C5544-CAEB-B031-6183-E0E17BBD29FC}
constexpr GUID IID_IKTBRecordCommandInfo = {0xF70C5544, 0xCAEB, 0xB031, {0x61, 0x83, 0xE0, 0xE1, 0x7B, 0xBD, 0x29, 0xFC}};
// {81A66992-9EB5-BA28-4481-DD0F26D62B1B}
constexpr GUID IID_IKTBRecordCommandInfoEx = {0x81A66992, 0x9EB5, 0xBA28, {0x44, 0x81, 0xDD, 0x0F, 0x26, 0xD6, 0x2B, 0x1B}};
// {FC7563F0-AFB4-BD61-5897-CC832287DB2D}
constexpr GUID IID_IKTBInsertRecordCommand = {0xFC7563F0, 0xAFB4, 0xBD61, {0x58, 0x97, 0xCC, 0x83, 0x22, 0x87, 0xDB, 0x2D}};
// {50528E64-E138-BF62-71A2-0DD14F3044C2}
constexpr GUID IID_IKTBDeleteRecordCommand = {0x50528E64, 0xE138, 0xBF62, {0x71, 0xA2, 0x0D, 0xD1, 0x4F, 0x30, 0x44, 0xC2}};
// {340C3D61-A218-BF81-5B9C-D480D0A333FC}
constexpr GUID IID_IKTBUpdateFieldCommand = {0x340C3D61, 0xA218, 0xBF81, {0x5B, 0x9C, 0xD4, 0x80, 0xD0, 0xA3, 0x33, 0xFC}};
// {97410467-A57B-B84E-6936-28E46E553756}
constexpr GUID IID_IKTBMoveRecordCommand = {0x97410467, 0xA57B, 0xB84E, {0x69, 0x36, 0x28, 0xE4, 0x6E, 0x55, 0x37, 0x56}};
// {78173D66-B726-B6B2-424C-7F9FC4B4F6BC}
constexpr GUID IID_IKTBTableSortCommand = {0x78173D66, 0xB726, 0xB6B2, {0x42, 0x4C, 0x7F, 0x9F, 0xC4, 0xB4, 0xF6, 0xBC}};

struct IKTBRecordCommandInfo : IUnknown {
    virtual QString databaseName() = 0;
    virtual QString tableName() = 0;
    virtual int32_t recordIDAsInteger() = 0;
    virtual QVariant recordID() = 0;

protected:
    ~IKTBRecordCommandInfo() = default;
};

struct IKTBRecordCommandInfoEx : IUnknown {
    virtual IKTBRecordCommandInfo *info() = 0; // one reference for the caller
    virtual IStream *recordImage() = 0;        // a new stream over the image, one reference
    virtual uint64_t positionAsUInt64() = 0;
    virtual QVariant position() = 0;

protected:
    ~IKTBRecordCommandInfoEx() = default;
};

struct IKTBInsertRecordCommand : IUnknown {
    virtual int32_t entryCount() = 0;
    virtual IKTBRecordCommandInfoEx *entry(int32_t index) = 0;

protected:
    ~IKTBInsertRecordCommand() = default;
};

struct IKTBDeleteRecordCommand : IUnknown {
    virtual int32_t entryCount() = 0;
    virtual IKTBRecordCommandInfoEx *entry(int32_t index) = 0;

protected:
    ~IKTBDeleteRecordCommand() = default;
};

struct IKTBUpdateFieldCommand : IUnknown {
    virtual IKTBRecordCommandInfo *info() = 0;
    virtual QString fieldName() = 0;
    virtual IStream *oldValue() = 0;
    virtual IStream *newValue() = 0;

protected:
    ~IKTBUpdateFieldCommand() = default;
};

struct IKTBMoveRecordCommand : IUnknown {
    virtual IKTBRecordCommandInfo *info() = 0;
    virtual int64_t placeIDAsInt64() = 0;
    virtual QVariant placeID() = 0;
    virtual int64_t targetIDAsInt64() = 0;
    virtual QVariant targetID() = 0;

protected:
    ~IKTBMoveRecordCommand() = default;
};

struct IKTBTableSortCommand : IUnknown {
    virtual QString databaseName() = 0;
    virtual QString tableName() = 0;
    virtual IKTBGVariantList *oldOrder() = 0;
    virtual IKTBGVariantList *newOrder() = 0;
    virtual IKTBIntegerList *oldOrderAsIntegers() = 0;
    virtual IKTBIntegerList *newOrderAsIntegers() = 0;

protected:
    ~IKTBTableSortCommand() = default;
};

// Short texts are one length byte and the 8-bit bytes: longer ones raise instead of writing a
// corrupt image.
void ktbWriteCommandShortText(QIODevice *device, const QString &text);
QString ktbReadCommandShortText(QIODevice *device);

class CKTBRecordCommandInfo : public KInterfaceObject, public IKTBRecordCommandInfo {
public:
    CKTBRecordCommandInfo() = default;
    // Addresses the record: its table's database, the name the table reports, its key.
    explicit CKTBRecordCommandInfo(CKTBRecord *record);
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    QString databaseName() override { return m_databaseName; }
    QString tableName() override { return m_tableName; }
    int32_t recordIDAsInteger() override { return m_recordID.toInt(); }
    QVariant recordID() override { return m_recordID; }

    virtual void loadFromDevice(QIODevice *device);
    virtual void saveToDevice(QIODevice *device);

    void setDatabaseName(const QString &name) { m_databaseName = name.trimmed(); }
    void setTableName(const QString &name) { m_tableName = name.trimmed(); }
    void setRecordID(const QVariant &id) { m_recordID = id; }
    // The record ID as text: keys of every kind shown as themselves.
    QString recordIDText() const;

    CKTBTable *resolveTable(CKTBModel *model) const;
    // Raises "Illegal record ID [%1]" when the table has no such record.
    CKTBRecord *resolveRecord(CKTBTable *table) const;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    QString m_databaseName;
    QString m_tableName;
    QVariant m_recordID;
};

class CKTBRecordCommandInfoEx : public KInterfaceObject, public IKTBRecordCommandInfoEx {
public:
    CKTBRecordCommandInfoEx();
    ~CKTBRecordCommandInfoEx() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    IKTBRecordCommandInfo *info() override;
    IStream *recordImage() override;
    uint64_t positionAsUInt64() override { return m_position.toULongLong(); }
    QVariant position() override { return m_position; }

    void loadFromDevice(QIODevice *device);
    void saveToDevice(QIODevice *device);

    CKTBRecordCommandInfo *infoObject() const { return m_info; }
    const QByteArray &imageBytes() const { return m_image; }
    // Captures the record: address and complete image.
    void storeRecord(CKTBRecord *record);
    // Captures the address only: enough to find the record again, not to rebuild it.
    void storeAddress(CKTBRecord *record);
    // The table whose names the address holds (never dereferenced), null when not known.
    CKTBTable *addressTable() const { return m_addressTable; }
    void setAddressTable(CKTBTable *table) { m_addressTable = table; }
    void setImage(const QByteArray &bytes) { m_image = bytes; }
    void setPosition(const QVariant &position) { m_position = position; }
    bool isTransient() const { return m_transient; }
    void setTransient(bool value) { m_transient = value; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKTBRecordCommandInfo *m_info; // one reference
    QByteArray m_image;
    QVariant m_position{-1};
    bool m_transient = false;
    CKTBTable *m_addressTable = nullptr;
};

class CKTBBatchRecordCommand : public CKTBCommand {
public:
    explicit CKTBBatchRecordCommand(CKTBModel *model) : CKTBCommand(model) {}

    void loadFromDevice(QIODevice *device) override;
    void saveToDevice(QIODevice *device) override;
    bool removeTransientEntries() override;

    int32_t entryCountOf() const { return m_entries.count(); }
    CKTBRecordCommandInfoEx *entryAt(int index) const { return m_entries[index]; }
    // Appends an entry for the record (image captured now), transient when its table does not
    // record commands.
    CKTBRecordCommandInfoEx *addRecord(CKTBRecord *record, const QVariant &position);
    void addEntry(CKTBRecordCommandInfoEx *entry) { m_entries.append(entry); }

protected:
    // The default text filled with the table name and ID of the entry; "..." for a batch.
    QString defaultText(const char *pattern, int entryIndex) const;
    // Rebuilds the entries' records from their images, walking last to first or first to last.
    void rebuildRecords(bool backwards, bool appendNestedOwners, QVector<CKTBRecord *> &records,
                        QVariantList &positions, QVector<CKTBRecord *> &appended, QVariantList &appendedPositions);
    void deleteEntryRecords(bool backwards);

    KInterfaceObjectList<CKTBRecordCommandInfoEx *> m_entries{true};
};

class CKTBInsertRecordCommand : public CKTBBatchRecordCommand, public IKTBInsertRecordCommand {
public:
    explicit CKTBInsertRecordCommand(CKTBModel *model) : CKTBBatchRecordCommand(model) {}
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    uint16_t commandID() override { return KTBCommandID::InsertRecord; }
    QString undoText() override;
    QString redoText() override;
    void doUndo() override;
    void doRedo() override;

    int32_t entryCount() override { return m_entries.count(); }
    IKTBRecordCommandInfoEx *entry(int32_t index) override;
    // As addRecord, but an entry that only serves a rollback keeps no image: undoing an insert
    // finds the record by its address, and such an entry is never redone.
    CKTBRecordCommandInfoEx *addInsertedRecord(CKTBRecord *record, const QVariant &position);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};

class CKTBDeleteRecordCommand : public CKTBBatchRecordCommand, public IKTBDeleteRecordCommand {
public:
    explicit CKTBDeleteRecordCommand(CKTBModel *model) : CKTBBatchRecordCommand(model) {}
    ~CKTBDeleteRecordCommand() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    uint16_t commandID() override { return KTBCommandID::DeleteRecord; }
    QString undoText() override;
    QString redoText() override;
    void loadFromDevice(QIODevice *device) override;
    void saveToDevice(QIODevice *device) override;
    void doUndo() override;
    void doRedo() override;

    int32_t entryCount() override { return m_entries.count(); }
    IKTBRecordCommandInfoEx *entry(int32_t index) override;

    // The expression fields re-bound by the deletion; owned, null when none.
    CKTBAdjustExprFieldInfos *adjustments() const { return m_adjustments; }
    void setAdjustments(CKTBAdjustExprFieldInfos *list);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKTBAdjustExprFieldInfos *m_adjustments = nullptr;
};

class CKTBUpdateFieldCommand : public CKTBCommand, public IKTBUpdateFieldCommand {
public:
    explicit CKTBUpdateFieldCommand(CKTBModel *model);
    ~CKTBUpdateFieldCommand() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    uint16_t commandID() override { return KTBCommandID::UpdateField; }
    QString undoText() override;
    QString redoText() override;
    void loadFromDevice(QIODevice *device) override;
    void saveToDevice(QIODevice *device) override;
    void doUndo() override { applyValue(m_oldValue); }
    void doRedo() override { applyValue(m_newValue); }

    IKTBRecordCommandInfo *info() override;
    QString fieldName() override { return m_fieldName; }
    IStream *oldValue() override;
    IStream *newValue() override;

    CKTBRecordCommandInfo *infoObject() const { return m_info; }
    void setRecord(CKTBRecord *record);
    void setFieldName(const QString &name) { m_fieldName = name; }
    void setOldValue(const QByteArray &image) { m_oldValue = image; }
    void setNewValue(const QByteArray &image) { m_newValue = image; }
    const QByteArray &oldValueBytes() const { return m_oldValue; }
    const QByteArray &newValueBytes() const { return m_newValue; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void applyValue(const QByteArray &image);

    CKTBRecordCommandInfo *m_info; // one reference
    QByteArray m_oldValue;
    QByteArray m_newValue;
    QString m_fieldName;
};

class CKTBMoveRecordCommand : public CKTBCommand, public IKTBMoveRecordCommand {
public:
    explicit CKTBMoveRecordCommand(CKTBModel *model);
    ~CKTBMoveRecordCommand() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    uint16_t commandID() override { return KTBCommandID::MoveRecord; }
    QString undoText() override;
    QString redoText() override;
    void loadFromDevice(QIODevice *device) override;
    void saveToDevice(QIODevice *device) override;
    void doUndo() override { moveTo(m_placeID, false); }
    void doRedo() override { moveTo(m_targetID, true); }

    IKTBRecordCommandInfo *info() override;
    int64_t placeIDAsInt64() override { return m_placeID.toLongLong(); }
    QVariant placeID() override { return m_placeID; }
    int64_t targetIDAsInt64() override { return m_targetID.toLongLong(); }
    QVariant targetID() override { return m_targetID; }

    CKTBRecordCommandInfo *infoObject() const { return m_info; }
    // Names the moved record by its table's names and its ID.
    void setRecord(CKTBRecord *record);
    void setPlaceID(const QVariant &id) { m_placeID = id; }
    void setTargetID(const QVariant &id) { m_targetID = id; }
    // The expression texts the move re-bound; the command owns the list.
    CKTBAdjustExprFieldInfos *adjustments() const { return m_adjustments; }
    void setAdjustments(CKTBAdjustExprFieldInfos *list);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void moveTo(const QVariant &id, bool newTexts);

    CKTBRecordCommandInfo *m_info; // one reference
    QVariant m_placeID;
    QVariant m_targetID;
    CKTBAdjustExprFieldInfos *m_adjustments = nullptr;
};

class CKTBTableSortCommand : public CKTBCommand, public IKTBTableSortCommand {
public:
    explicit CKTBTableSortCommand(CKTBModel *model);
    ~CKTBTableSortCommand() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    uint16_t commandID() override { return KTBCommandID::TableSort; }
    QString undoText() override;
    QString redoText() override;
    void loadFromDevice(QIODevice *device) override;
    void saveToDevice(QIODevice *device) override;
    void doUndo() override { applyOrder(m_oldOrder); }
    void doRedo() override { applyOrder(m_newOrder); }
    int32_t streamSize() override;

    QString databaseName() override { return m_databaseName; }
    QString tableName() override { return m_tableName; }
    IKTBGVariantList *oldOrder() override;
    IKTBGVariantList *newOrder() override;
    IKTBIntegerList *oldOrderAsIntegers() override;
    IKTBIntegerList *newOrderAsIntegers() override;

    void setDatabaseName(const QString &name) { m_databaseName = name.trimmed(); }
    void setTableName(const QString &name) { m_tableName = name.trimmed(); }
    // Copies both ID lists; they must hold the same number of IDs.
    void setOrders(const QVariantList &oldOrder, const QVariantList &newOrder);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void applyOrder(CKTBGVariantList *order);

    QString m_databaseName;
    QString m_tableName;
    CKTBGVariantList *m_oldOrder; // one reference
    CKTBGVariantList *m_newOrder; // one reference
};

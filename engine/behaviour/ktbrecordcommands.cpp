/*
 * Stores table changes as commands that can be undone, redone and streamed: insertions, deletions,
 * field changes, moves and sorts. A command keeps addresses made of database name, table path and
 * record ID, and resolves them against the model when it is replayed, because the records may have
 * been rebuilt in between. Insertions and deletions add a record image and a position per entry;
 * undoing one and redoing the other share the same batch code. Streams must be read in exactly the
 * order they were written, and counts are checked against the bytes left before they are used.
 */
#include "ktbrecordcommands.h"
#include "kbinaryio.h"
#include "kcomstream.h"
#include "kconvert.h"
#include "text/kgbkcodec.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "ktbadjustexpr.h"
#include "ktbdatabase.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbindexfiles.h"
#include "ktbintvariantlists.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordlookups.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "ktbtables.h"
#include <QBuffer>
#include <QDataStream>
#include <QUuid>
#include <QtEndian>

namespace {
namespace Msg {
constexpr const char *IllegalRecordID = "Illegal record ID [%1]";
constexpr const char *UpdateUndo = "Table[%s] RecordID=%s Field[%s] replace the new value by original value";
constexpr const char *UpdateRedo = "Table[%s] RecordID=%s Field[%s] replace original value by new value";
constexpr const char *InsertUndo = "Undo Table[%s] RecordID=%s insertion";
constexpr const char *InsertRedo = "Redo Table[%s] RecordID=%s insertion";
constexpr const char *DeleteUndo = "Undo Table[%s] RecordID=%s deletion";
constexpr const char *DeleteRedo = "Redo Table[%s] RecordID=%s deletion";
constexpr const char *MoveUndo = "Undo table [%s] RecordID=%s moving to RecordID=%s operation";
constexpr const char *MoveRedo = "Redo table [%s] RecordID=%s moving to RecordID=%s operation";
constexpr const char *SortUndo = "Undo sorting operation of table [%s]";
constexpr const char *SortRedo = "Redo sorting operation of table [%s]";
constexpr const char *StreamInvalid = "Command stream is invalid: %s";
} // namespace Msg

// Counts and images come from outside data: a count is believed only as far as the bytes left.
[[noreturn]] void streamError(const char *detail)
{
    // Raises the error and does not return, so callers carry on below it as if their check had
    // passed.
    ktbErrorFmt(getKTBi18nStr(Msg::StreamInvalid), QString::fromLatin1(detail), KTBCode::Unnumbered);
}

qint64 bytesLeft(QIODevice *device) { return device->size() - device->pos(); }

int32_t readCount(QIODevice *device, int32_t minBytesEach)
{
    int count = 0;
    if (readFromStream(device, count) != 4 || count < 0)
        streamError("a count is missing or negative");
    // The product is taken in 64 bits so that a huge count cannot overflow and pass. With 8 bytes
    // each and 100 bytes left, 12 is accepted (96) and 13 is refused (104).
    if (minBytesEach > 0 && qint64(count) * minBytesEach > bytesLeft(device))
        streamError("a count exceeds the data");
    return count;
}

QByteArray readImage(QIODevice *device)
{
    // One byte per unit bounds the size by what the device still holds, so a damaged size cannot
    // cause a huge allocation.
    const int32_t size = readCount(device, 1);
    QByteArray bytes = device->read(size);
    if (bytes.size() != size)
        streamError("an image ends early");
    return bytes;
}

void writeImage(QIODevice *device, const QByteArray &bytes)
{
    // An empty image is just a count of 0, which readImage turns back into an empty array.
    writeToStream(device, int(bytes.size()));
    if (!bytes.isEmpty())
        device->write(bytes);
}

QVariant readVariant(QIODevice *device)
{
    // This covers the 2-byte tag; the value behind it is left to readVariantFromStream.
    if (bytesLeft(device) < 2)
        streamError("it ends before a value");
    return readVariantFromStream(device);
}

// A new stream over a copy of the bytes, positioned at 0, one reference for the caller.
IStream *streamOver(const QByteArray &bytes)
{
    auto *stream = new KIStreamImpl();
    QIODevice *device = stream->stream();
    if (!bytes.isEmpty())
        device->write(bytes);
    // Writing left the position at the end; without the rewind a reader would get no bytes.
    device->seek(0);
    static_cast<KInterfaceObject *>(stream)->AddRef();
    return static_cast<IStream *>(stream);
}

// Gives the text form of a record ID; a missing ID gives an empty text. It serves messages, but
// rebuildRecords also compares it with the ID inside a nested table's path, so changing the form
// here can break that match.
QString idText(const QVariant &id)
{
    if (!id.isValid() || id.isNull())
        return QString();
    if (id.userType() == qMetaTypeId<QUuid>())
        return id.value<QUuid>().toString();
    // IDs held as bytes are GBK text and have to be decoded with that codec.
    if (id.userType() == QMetaType::QByteArray)
        return kgbk::decode(id.toByteArray());
    return id.toString();
}

// The record image: every field with its computed values. Its texts are UTF-16 behind the
// mark -1, as in a table's record block, so every character comes back on undo; an image
// without the mark (saved by an earlier build) holds 8-bit texts. No 8-bit image can begin
// with the mark: its first byte is a status byte, whose bits 0x04 and 0x40 are never written.
constexpr int32_t UnicodeImageMark = -1;

QByteArray recordImageOf(CKTBRecord *record)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The mark must come before the record data, because recordFromImage looks for it in the first
    // 4 bytes and skips exactly those.
    writeIntToStream(&buffer, UnicodeImageMark);
    record->saveToDevice(&buffer, true, true);
    return bytes;
}

bool isUnicodeImage(const QByteArray &image)
{
    // The size test keeps the read inside short or empty images. The value -1 is four 0xFF bytes,
    // so byte order makes no difference to the comparison.
    return image.size() >= 4 && qFromLittleEndian<qint32>(image.constData()) == UnicodeImageMark;
}

// Makes a record for the table out of an image, without inserting it. The caller owns the
// reference that createRecord gave; on failure it is released here.
CKTBRecord *recordFromImage(CKTBTable *table, const QByteArray &image)
{
    CKTBRecord *record = table->createRecord();
    try {
        CKTBTableSchema *ts = table->schema();
        // The image holds the nested records too, which a table takes in loading level only;
        // inserting the record brings its nested tables to its table's level.
        if (ts)
            for (int32_t position : ts->nestedFieldPositions())
                if (CKTBTable *nested = record->nestedTable(ts->fieldSchemaAt(position)))
                    if (nested->mode() == CKTBTable::mdOperating)
                        nested->changeMode(CKTBTable::mdLoading);
        // The image holds the fields in schema order, so the position map is the identity: three
        // fields give 0, 1, 2. The field kinds are those of the table's present schema.
        const int count = ts ? ts->fieldSchemaList()->count() : 0;
        QVector<int32_t> positions(count), kinds(count);
        for (int i = 0; i < count; ++i) {
            positions[i] = i;
            kinds[i] = ts->fieldSchemaList()->fieldAt(i)->fieldKind();
        }
        const bool unicode = isUnicodeImage(image);
        QBuffer buffer;
        buffer.setData(image);
        buffer.open(QIODevice::ReadOnly);
        // Steps over the mark; an image without it starts with the record data at once.
        if (unicode)
            buffer.seek(4);
        record->loadFromDevice(&buffer, true, false, positions, kinds, unicode);
    } catch (...) {
        record->Release();
        throw;
    }
    return record;
}

// Tells whether a stored position means the end of the table: no value at all, or the number -1. A
// text "-1" or a UUID is taken as a record key instead.
bool isEndPosition(const QVariant &position)
{
    bool ok = false;
    const qlonglong n = position.toLongLong(&ok);
    return !position.isValid() || (ok && n == -1 && position.userType() != qMetaTypeId<QUuid>() &&
                                   position.userType() != QMetaType::QString);
}

// Replays go through the model's record insertion and deletion (events, indexes, commands).
void modelInsertRecords(CKTBModel *model, const QVector<CKTBRecord *> &records, const QVariantList &positions,
                        CKTBAdjustExprFieldInfos *adjustments = nullptr)
{
    // An entry list may span tables; the single-table shortcut only when it does not.
    bool singleTable = true;
    // Comparing with the first record is enough, and an empty list never reaches records[0].
    for (CKTBRecord *record : records)
        if (record->ownerTable() != records[0]->ownerTable()) {
            singleTable = false;
            break;
        }
    model->insertRecords(records, positions, adjustments, singleTable);
}

void modelDeleteRecords(CKTBModel *model, const QVector<CKTBRecord *> &records) { model->deleteRecords(records); }

void writeAdjustments(QIODevice *device, CKTBAdjustExprFieldInfos *list)
{
    // The flag byte keeps a missing list apart from an empty one, so readAdjustments knows whether
    // list data follows.
    writeToStream(device, char(list ? 1 : 0));
    if (list)
        list->saveToStream(device);
}

// Creates or deletes the list as the flag says.
void readAdjustments(QIODevice *device, CKTBAdjustExprFieldInfos *&list)
{
    char flag = 0;
    if (readFromStream(device, flag) != 1)
        streamError("it ends before the adjustment flag");
    // The pointer is the caller's own member, passed by reference, so it is reset together with
    // the deletion and cannot dangle.
    if (flag == 0) {
        delete list;
        list = nullptr;
        return;
    }
    // An existing list is filled again in place. If loading fails, the list still belongs to the
    // caller's member and is freed with it.
    if (!list)
        list = new CKTBAdjustExprFieldInfos();
    list->loadFromStream(device);
}

template <class T> HRESULT answer(T *self, void **out)
{
    *out = self;
    // Follows the COM rule that an interface handed out by a query carries a reference for the
    // receiver. Callers cast to the interface first, so the pointer stored is the one for that
    // interface.
    static_cast<IUnknown *>(self)->AddRef();
    return S_OK;
}
} // namespace

// ---------------------------------------------------------------------------------------------

void ktbWriteCommandShortText(QIODevice *device, const QString &text)
{
    // The limit is in encoded bytes, since the length is stored in one byte. Characters that take
    // two bytes in GBK count twice: 127 of them fit (254 bytes), 128 do not (256).
    if (kgbk::encode(text).size() > 255)
        ktbErrorFmt(getKTBi18nStr(KTBMsg::StringTooLong), text, KTBCode::StringTooLong);
    writeShortStrToStream(device, text, false);
}

QString ktbReadCommandShortText(QIODevice *device)
{
    if (bytesLeft(device) < 1)
        streamError("it ends before a name");
    const qint64 start = device->pos();
    quint8 length = 0;
    // Peeking leaves the length byte in place, because readShortStrFromStream reads it again
    // itself.
    device->peek(reinterpret_cast<char *>(&length), 1);
    // The length byte counts too: a name of 5 bytes needs 6 bytes left.
    if (bytesLeft(device) < 1 + qint64(length))
        streamError("a name ends early");
    (void)start;
    return readShortStrFromStream(device, false);
}

// ---- record address ---------------------------------------------------------------------------

CKTBRecordCommandInfo::CKTBRecordCommandInfo(CKTBRecord *record)
{
    CKTBTable *table = record ? record->ownerTable() : nullptr;
    // Without a record or an owning table the address stays empty, which setRecord in the commands
    // below then copies as it is.
    if (!table)
        return;
    CKTBDatabase *db = table->ownerDatabase();
    setDatabaseName(db ? db->name() : QString());
    setTableName(ktbCommandTablePath(table));
    m_recordID = record->idValue();
}

HRESULT CKTBRecordCommandInfo::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBRecordCommandInfo)
        return answer(static_cast<IKTBRecordCommandInfo *>(this), out);
    return KInterfaceObject::_QueryInterface(iid, out);
}

void CKTBRecordCommandInfo::saveToDevice(QIODevice *device)
{
    // The order of name, table path and ID is part of the stream format and is repeated in
    // loadFromDevice.
    ktbWriteCommandShortText(device, m_databaseName);
    ktbWriteCommandShortText(device, m_tableName);
    writeVariantToStream(device, m_recordID);
}

void CKTBRecordCommandInfo::loadFromDevice(QIODevice *device)
{
    // The parts are read into locals and assigned together at the end, so a stream that breaks off
    // leaves the old address whole.
    QString db = ktbReadCommandShortText(device);
    QString table = ktbReadCommandShortText(device);
    QVariant id = readVariant(device);
    m_databaseName = db;
    m_tableName = table;
    m_recordID = id;
}

QString CKTBRecordCommandInfo::recordIDText() const { return idText(m_recordID); }

CKTBTable *CKTBRecordCommandInfo::resolveTable(CKTBModel *model) const
{
    return resolveTablePath(model, m_databaseName, m_tableName);
}

// Finds the addressed record in the table or raises an error; it does not return null, and callers
// use the result unchecked. The pointer is borrowed from the table.
CKTBRecord *CKTBRecordCommandInfo::resolveRecord(CKTBTable *table) const
{
    CKTBRecord *record = nullptr;
    // A table of this kind is addressed by its first record, whatever ID was stored.
    if (table->tableKind() == tkPropTable)
        record = table->recordCount() > 0 ? table->recordAt(0) : nullptr;
    else
        record = table->findRecordByKey(m_recordID);
    if (!record)
        ktbErrorFmt(getKTBi18nStr(Msg::IllegalRecordID), idText(m_recordID), KTBCode::Unnumbered);
    return record;
}

// ---- batch entry ------------------------------------------------------------------------------

CKTBRecordCommandInfoEx::CKTBRecordCommandInfoEx() : m_info(new CKTBRecordCommandInfo) { m_info->AddRef(); }

// Balances the AddRef in the constructor. An outside holder of info() has its own reference and
// keeps the address alive beyond the entry.
CKTBRecordCommandInfoEx::~CKTBRecordCommandInfoEx() { m_info->Release(); }

HRESULT CKTBRecordCommandInfoEx::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBRecordCommandInfoEx)
        return answer(static_cast<IKTBRecordCommandInfoEx *>(this), out);
    return KInterfaceObject::_QueryInterface(iid, out);
}

IKTBRecordCommandInfo *CKTBRecordCommandInfoEx::info()
{
    // This reference is the caller's to release.
    m_info->AddRef();
    return m_info;
}

// The stream works on a copy, so writing to it does not alter the stored image.
IStream *CKTBRecordCommandInfoEx::recordImage() { return streamOver(m_image); }

// Stores the address and a full image, which is what rebuildRecords needs to make the record
// again.
void CKTBRecordCommandInfoEx::storeRecord(CKTBRecord *record)
{
    // The values are copied into the existing address object instead of replacing it, so pointers
    // handed out by info() go on showing the current address.
    CKTBRecordCommandInfo fresh(record);
    m_info->setDatabaseName(fresh.databaseName());
    m_info->setTableName(fresh.tableName());
    m_info->setRecordID(fresh.recordID());
    m_image = recordImageOf(record);
}

// Stores the address without an image. That is enough to find and delete the record again, but not
// to rebuild it.
void CKTBRecordCommandInfoEx::storeAddress(CKTBRecord *record)
{
    // Remembered so that addInsertedRecord can see, by comparing pointers, that the next record
    // belongs to the same table.
    m_addressTable = record->ownerTable();
    CKTBRecordCommandInfo fresh(record);
    m_info->setDatabaseName(fresh.databaseName());
    m_info->setTableName(fresh.tableName());
    m_info->setRecordID(fresh.recordID());
    m_image.clear();
}

void CKTBRecordCommandInfoEx::saveToDevice(QIODevice *device)
{
    m_info->saveToDevice(device);
    writeVariantToStream(device, m_position);
    writeImage(device, m_image);
}

void CKTBRecordCommandInfoEx::loadFromDevice(QIODevice *device)
{
    m_info->loadFromDevice(device);
    m_position = readVariant(device);
    m_image = readImage(device);
    // The flag is not part of the stream, so a loaded entry is kept by removeTransientEntries.
    m_transient = false;
}

// ---- batches ------------------------------------------------------------------------------------

void CKTBBatchRecordCommand::saveToDevice(QIODevice *device)
{
    CKTBCommand::saveToDevice(device);
    // The count goes ahead of the entries because an entry carries no end mark of its own.
    writeToStream(device, int(m_entries.count()));
    for (CKTBRecordCommandInfoEx *entry : m_entries)
        entry->saveToDevice(device);
}

void CKTBBatchRecordCommand::loadFromDevice(QIODevice *device)
{
    CKTBCommand::loadFromDevice(device);
    // Each entry holds at least two short texts, a variant tag and an image count.
    const int32_t count = readCount(device, 8);
    // Entries are loaded into a separate owning list and replace the present ones after the last
    // one succeeded. A failure halfway frees the new entries and leaves m_entries as it was.
    KInterfaceObjectList<CKTBRecordCommandInfoEx *> loaded(true);
    for (int i = 0; i < count; ++i) {
        auto *entry = new CKTBRecordCommandInfoEx;
        // Appended before loading, so the list already owns the entry if loading raises an error.
        loaded.append(entry);
        entry->loadFromDevice(device);
    }
    m_entries.clear();
    for (CKTBRecordCommandInfoEx *entry : loaded)
        m_entries.append(entry);
}

bool CKTBBatchRecordCommand::removeTransientEntries()
{
    // Runs backwards because a deletion shifts the entries behind it, and those have been looked
    // at already.
    for (int i = m_entries.count() - 1; i >= 0; --i)
        if (m_entries[i]->isTransient())
            m_entries.Delete(i);
    // False tells the caller that nothing is left in the command.
    return m_entries.count() > 0;
}

// Records a full entry for the record. The returned pointer is borrowed; the reference belongs to
// m_entries.
CKTBRecordCommandInfoEx *CKTBBatchRecordCommand::addRecord(CKTBRecord *record, const QVariant &position)
{
    auto *entry = new CKTBRecordCommandInfoEx;
    m_entries.append(entry);
    entry->storeRecord(record);
    entry->setPosition(position);
    CKTBTable *table = record->ownerTable();
    // An entry is transient when its table is gone or does not record commands.
    entry->setTransient(!table || !table->commandEnabled());
    return entry;
}

QString CKTBBatchRecordCommand::defaultText(const char *pattern, int entryIndex) const
{
    // This must come before the entry is read: the deletion texts pass count - 1, which is -1 for
    // an empty command.
    if (m_entries.isEmpty())
        return QString();
    CKTBRecordCommandInfo *info = m_entries[entryIndex]->infoObject();
    // The pattern is filled in two passes. The table name replaces the first %s, and passing "%s"
    // as the second value puts that placeholder back for the record ID in the next pass.
    QString text = format(getKTBi18nStr(pattern), info->tableName(), QStringLiteral("%s"));
    text = format(text, info->recordIDText(), QStringLiteral("%s"));
    // The text names a single entry, and the dots say that the command covers more.
    if (m_entries.count() > 1)
        text += QStringLiteral("...");
    return text;
}

// Makes a record from the image of each entry, forwards or backwards. Records land in records and
// positions, two parallel lists, for the caller to insert; with appendNestedOwners, those of
// tables with a nested table field are inserted here and listed in appended instead. The caller
// must release the records of both lists. On failure they are released here, so the caller must
// not do it again.
void CKTBBatchRecordCommand::rebuildRecords(bool backwards, bool appendNestedOwners, QVector<CKTBRecord *> &records,
                                            QVariantList &positions, QVector<CKTBRecord *> &appended,
                                            QVariantList &appendedPositions)
{
    const int n = m_entries.count();
    QVector<CKTBRecord *> rebuilt; // every record made here, latest last
    try {
        for (int k = 0; k < n; ++k) {
            CKTBRecordCommandInfoEx *entry = m_entries[backwards ? n - 1 - k : k];
            CKTBRecordCommandInfo *info = entry->infoObject();
            CKTBTable *table = nullptr;
            try {
                table = info->resolveTable(model());
            } catch (...) {
                // A nested table whose owner record is rebuilt by this walk: find it there. The
                // path is the owner's table path, the owner's ID and the field.
                const QString path = info->tableName();
                // A nested path such as "Orders,7,Items" splits at its last comma into the owner
                // part "Orders,7" and the field "Items". With fewer than two commas the table is
                // not nested, and the first error goes on.
                const int lastComma = path.lastIndexOf(QLatin1Char(','));
                if (lastComma < 0 || path.indexOf(QLatin1Char(',')) == lastComma)
                    throw;
                const QString ownerPart = path.left(lastComma);
                const QString fieldName = path.mid(lastComma + 1).trimmed();
                // The latest records are tried first, and the search stops at the first owner that
                // supplies the table.
                for (int r = rebuilt.count() - 1; r >= 0 && !table; --r) {
                    CKTBRecord *owner = rebuilt[r];
                    const QString ownerPath = ktbCommandTablePath(owner->ownerTable());
                    // The owner must match in table path, regardless of case, and in ID: for
                    // "Orders,7" the path is "Orders" and the rest, "7", has to equal the text of
                    // its ID.
                    if (!ownerPart.startsWith(ownerPath + QLatin1Char(','), Qt::CaseInsensitive) ||
                        ownerPart.mid(ownerPath.size() + 1).trimmed() != idText(owner->idValue()))
                        continue;
                    CKTBFieldSchema *fs = owner->schemaByName(fieldName);
                    table = fs ? owner->nestedTable(fs) : nullptr;
                }
                if (!table)
                    throw;
            }
            CKTBRecord *record = recordFromImage(table, entry->imageBytes());
            // Noted at once, so that the handler below releases the record if a later step or
            // entry fails.
            rebuilt << record;
            CKTBTableSchema *ts = table->schema();
            bool ownsNested = false;
            // The schema is searched for a nested table field just when the caller asks for it,
            // and the loop ends at the first one found.
            if (appendNestedOwners && ts) {
                for (int i = 0; i < ts->fieldSchemaList()->count() && !ownsNested; ++i)
                    ownsNested = ts->fieldSchemaList()->fieldAt(i)->fieldKind() == fkNestedTable;
            }
            if (ownsNested) {
                // The owner goes into its table right away, so that later entries addressing its
                // nested tables can be resolved. Its proper place is kept in appendedPositions and
                // restored by CKTBDeleteRecordCommand::doUndo.
                table->insert(-1, record);
                appended << record;
                appendedPositions << entry->position();
            } else {
                records << record;
                positions << entry->position();
            }
        }
    } catch (...) {
        // The list covers the records of both result lists, so each is released once.
        for (CKTBRecord *record : rebuilt)
            record->Release();
        // The record lists are emptied because their pointers are no longer backed by a reference.
        records.clear();
        appended.clear();
        throw;
    }
}

void CKTBBatchRecordCommand::deleteEntryRecords(bool backwards)
{
    // Collect everything first: a missing record raises before anything changes.
    QVector<CKTBRecord *> records;
    const int n = m_entries.count();
    for (int k = 0; k < n; ++k) {
        // The entries are taken in reverse when an insertion is undone and in recorded order when
        // a deletion is redone.
        CKTBRecordCommandInfo *info = m_entries[backwards ? n - 1 - k : k]->infoObject();
        CKTBTable *table = info->resolveTable(model());
        records << info->resolveRecord(table);
    }
    // The records go to the model in one call, so it handles them as one batch.
    if (!records.isEmpty())
        modelDeleteRecords(model(), records);
}

HRESULT CKTBInsertRecordCommand::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBInsertRecordCommand)
        return answer(static_cast<IKTBInsertRecordCommand *>(this), out);
    return CKTBCommand::_QueryInterface(iid, out);
}

IKTBRecordCommandInfoEx *CKTBInsertRecordCommand::entry(int32_t index)
{
    CKTBRecordCommandInfoEx *e = m_entries.at(index);
    // The list keeps its own reference; this one is for the caller.
    e->AddRef();
    return e;
}

QString CKTBInsertRecordCommand::undoText()
{
    // A text set on the command wins; otherwise one is made from the first entry.
    return storedUndoText().isEmpty() ? defaultText(Msg::InsertUndo, 0) : storedUndoText();
}

QString CKTBInsertRecordCommand::redoText()
{
    return storedRedoText().isEmpty() ? defaultText(Msg::InsertRedo, 0) : storedRedoText();
}

// Adds an entry for a record just inserted. A table that records commands gets a full image
// through addRecord; for others the address alone is kept, which saves building the image.
CKTBRecordCommandInfoEx *CKTBInsertRecordCommand::addInsertedRecord(CKTBRecord *record, const QVariant &position)
{
    CKTBTable *table = record->ownerTable();
    const bool transient = !table || !table->commandEnabled();
    if (!transient)
        return addRecord(record, position);
    auto *entry = new CKTBRecordCommandInfoEx;
    // A batch's records mostly share their table: its names are taken from the entry before.
    CKTBRecordCommandInfoEx *before = m_entries.count() > 0 ? m_entries[m_entries.count() - 1] : nullptr;
    m_entries.append(entry);
    // The shortcut works between transient entries, since storeRecord does not set the address
    // table. In a run of 1000 such records from one table, the names are looked up for the first
    // and copied for the other 999.
    if (before && before->addressTable() == table) {
        CKTBRecordCommandInfo *info = entry->infoObject();
        info->setDatabaseName(before->infoObject()->databaseName());
        info->setTableName(before->infoObject()->tableName());
        info->setRecordID(record->idValue());
        // Passed on so that the next entry can take the shortcut as well.
        entry->setAddressTable(table);
    } else {
        entry->storeAddress(record);
    }
    entry->setPosition(position);
    entry->setTransient(true);
    return entry;
}

// Goes backwards, so the record inserted last is collected first.
void CKTBInsertRecordCommand::doUndo() { deleteEntryRecords(true); }

void CKTBInsertRecordCommand::doRedo()
{
    QVector<CKTBRecord *> records, appended;
    QVariantList positions, appendedPositions;
    // Entries are replayed in their recorded order. Nested owners are not treated apart here, so
    // appended stays empty and needs no release. The call stands before the try because it cleans
    // up after itself.
    rebuildRecords(false, false, records, positions, appended, appendedPositions);
    try {
        if (!records.isEmpty())
            modelInsertRecords(model(), records, positions);
    } catch (...) {
        for (CKTBRecord *record : records)
            record->Release();
        throw;
    }
    // Drops the references that came from rebuilding the records.
    for (CKTBRecord *record : records)
        record->Release();
}

HRESULT CKTBDeleteRecordCommand::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBDeleteRecordCommand)
        return answer(static_cast<IKTBDeleteRecordCommand *>(this), out);
    return CKTBCommand::_QueryInterface(iid, out);
}

IKTBRecordCommandInfoEx *CKTBDeleteRecordCommand::entry(int32_t index)
{
    CKTBRecordCommandInfoEx *e = m_entries.at(index);
    e->AddRef();
    return e;
}

QString CKTBDeleteRecordCommand::undoText()
{
    // Deletion texts name the last entry, where insertion texts name the first.
    return storedUndoText().isEmpty() ? defaultText(Msg::DeleteUndo, m_entries.count() - 1) : storedUndoText();
}

QString CKTBDeleteRecordCommand::redoText()
{
    return storedRedoText().isEmpty() ? defaultText(Msg::DeleteRedo, m_entries.count() - 1) : storedRedoText();
}

CKTBDeleteRecordCommand::~CKTBDeleteRecordCommand() { delete m_adjustments; }

void CKTBDeleteRecordCommand::setAdjustments(CKTBAdjustExprFieldInfos *list)
{
    // Setting the list already held must not delete it. Otherwise the command takes ownership and
    // frees the old list.
    if (list == m_adjustments)
        return;
    delete m_adjustments;
    m_adjustments = list;
}

void CKTBDeleteRecordCommand::saveToDevice(QIODevice *device)
{
    CKTBBatchRecordCommand::saveToDevice(device);
    // The adjustments follow the whole batch, and loadFromDevice expects them there.
    writeAdjustments(device, m_adjustments);
}

void CKTBDeleteRecordCommand::loadFromDevice(QIODevice *device)
{
    CKTBBatchRecordCommand::loadFromDevice(device);
    readAdjustments(device, m_adjustments);
}

void CKTBDeleteRecordCommand::doRedo() { deleteEntryRecords(false); }

// Brings the deleted records back in reverse order. If A was deleted while B followed it, and then
// B while C followed it, B has to return first so that A can find its follower.
void CKTBDeleteRecordCommand::doUndo()
{
    QVector<CKTBRecord *> records, appended;
    QVariantList positions, appendedPositions;
    rebuildRecords(true, true, records, positions, appended, appendedPositions);
    // Used on success and on failure alike, since the references from rebuildRecords are ours in
    // both cases.
    auto releaseAll = [&]() {
        for (CKTBRecord *record : records)
            record->Release();
        for (CKTBRecord *record : appended)
            record->Release();
    };
    try {
        if (!records.isEmpty())
            modelInsertRecords(model(), records, positions, m_adjustments);
        // Owners of nested tables were appended at once; now they go back before their old
        // follower.
        for (int i = 0; i < appended.count(); ++i) {
            // The record was already appended, so an end position needs no move.
            if (isEndPosition(appendedPositions[i]))
                continue;
            CKTBRecord *record = appended[i];
            CKTBTable *table = record->ownerTable();
            CKTBRecord *follower = table ? table->findRecordByKey(appendedPositions[i]) : nullptr;
            // If the old follower no longer exists, the record stays where it was appended.
            if (!follower)
                continue;
            const int32_t from = table->indexOfRecord(record);
            int32_t to = table->indexOfRecord(follower);
            // The target counts the rows after the record has left its place. Moving from 1 to
            // before a follower at 4 gives 3, as the follower slips to 3 first; moving from 5 to
            // before one at 2 keeps 2.
            if (from < to)
                --to;
            // An index of -1 means the record or follower is not in the table, and an equal index
            // means it is in place already.
            if (from >= 0 && to >= 0 && from != to)
                table->move(from, to);
        }
    } catch (...) {
        releaseAll();
        throw;
    }
    releaseAll();
}

// ---- field change -------------------------------------------------------------------------------

CKTBUpdateFieldCommand::CKTBUpdateFieldCommand(CKTBModel *model) : CKTBCommand(model), m_info(new CKTBRecordCommandInfo)
{
    // The command's own reference to the address, released in the destructor.
    m_info->AddRef();
}

CKTBUpdateFieldCommand::~CKTBUpdateFieldCommand() { m_info->Release(); }

HRESULT CKTBUpdateFieldCommand::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBUpdateFieldCommand)
        return answer(static_cast<IKTBUpdateFieldCommand *>(this), out);
    return CKTBCommand::_QueryInterface(iid, out);
}

void CKTBUpdateFieldCommand::setRecord(CKTBRecord *record)
{
    // The address object stays the same and just takes new values, so holders of info() see the
    // change.
    CKTBRecordCommandInfo fresh(record);
    m_info->setDatabaseName(fresh.databaseName());
    m_info->setTableName(fresh.tableName());
    m_info->setRecordID(fresh.recordID());
}

IKTBRecordCommandInfo *CKTBUpdateFieldCommand::info()
{
    m_info->AddRef();
    return m_info;
}

// Both value streams are copies; changing one does not change the command.
IStream *CKTBUpdateFieldCommand::oldValue() { return streamOver(m_oldValue); }
IStream *CKTBUpdateFieldCommand::newValue() { return streamOver(m_newValue); }

QString CKTBUpdateFieldCommand::undoText()
{
    if (!storedUndoText().isEmpty())
        return storedUndoText();
    // Three values go in by three passes: table, record ID, field. The extra "%s" given to each
    // pass keeps a placeholder for the next.
    QString text = format(getKTBi18nStr(Msg::UpdateUndo), m_info->tableName(), QStringLiteral("%s"));
    text = format(text, m_info->recordIDText(), QStringLiteral("%s"));
    return format(text, m_fieldName, QStringLiteral("%s"));
}

QString CKTBUpdateFieldCommand::redoText()
{
    if (!storedRedoText().isEmpty())
        return storedRedoText();
    QString text = format(getKTBi18nStr(Msg::UpdateRedo), m_info->tableName(), QStringLiteral("%s"));
    text = format(text, m_info->recordIDText(), QStringLiteral("%s"));
    return format(text, m_fieldName, QStringLiteral("%s"));
}

void CKTBUpdateFieldCommand::saveToDevice(QIODevice *device)
{
    CKTBCommand::saveToDevice(device);
    m_info->saveToDevice(device);
    ktbWriteCommandShortText(device, m_fieldName);
    // The old image comes before the new one; reading them the other way round would swap undo and
    // redo.
    writeImage(device, m_oldValue);
    writeImage(device, m_newValue);
}

void CKTBUpdateFieldCommand::loadFromDevice(QIODevice *device)
{
    CKTBCommand::loadFromDevice(device);
    m_info->loadFromDevice(device);
    // Name and images wait in locals until the stream has been read in full, so that the old
    // value, new value and field name cannot come from different streams.
    QString name = ktbReadCommandShortText(device);
    QByteArray oldImage = readImage(device);
    QByteArray newImage = readImage(device);
    m_fieldName = name;
    m_oldValue = oldImage;
    m_newValue = newImage;
}

// The value image is the field's own: its status byte, then the value as a variant.
void CKTBUpdateFieldCommand::applyValue(const QByteArray &image)
{
    CKTBTable *table = m_info->resolveTable(model());
    CKTBRecord *record = m_info->resolveRecord(table);
    // The field comes with a reference, so each way out from here on, errors included, has to
    // release it.
    CKTBField *field = record->fieldRefByName(m_fieldName);
    if (!field)
        ktbErrorFmt(getKTBi18nStr(Msg::IllegalRecordID), m_info->recordIDText(), KTBCode::Unnumbered);
    quint8 status = 0;
    QVariant value;
    {
        QDataStream in(image);
        in >> status >> value;
        // An image that is empty or too short sets the stream status. It is caught here, before
        // the record is touched.
        if (in.status() != QDataStream::Ok) {
            // streamError raises outside the try below, so the field has to be released first.
            field->Release();
            streamError("a field value image is damaged");
        }
    }
    try {
        // Either sign of emptiness is enough: the null bit in the status or a value without a
        // type.
        const bool null = (status & KTBSlot::Null) || !value.isValid();
        // The field kind decides how the value goes back: an expression field takes the text of
        // its expression, with null becoming an empty text, and an ordinary field is cleared or
        // assigned.
        if (field->fieldKind() == fkExpr)
            field->setExpression(null ? QString() : value.toString());
        else if (field->fieldKind() == fkCalc)
            // A computed value goes back as it was; the field takes no assignment.
            record->storeVariant(field->schema(), null ? QVariant() : value);
        else if (null)
            field->clear();
        else
            field->setAsVariant(value);
    } catch (...) {
        field->Release();
        throw;
    }
    field->Release();
}

// ---- record move ------------------------------------------------------------------------------

CKTBMoveRecordCommand::CKTBMoveRecordCommand(CKTBModel *model) : CKTBCommand(model), m_info(new CKTBRecordCommandInfo)
{
    m_info->AddRef();
}

CKTBMoveRecordCommand::~CKTBMoveRecordCommand()
{
    // The adjustments are owned by the command alone, while the address is shared by reference.
    delete m_adjustments;
    m_info->Release();
}

void CKTBMoveRecordCommand::setRecord(CKTBRecord *record)
{
    CKTBRecordCommandInfo fresh(record);
    m_info->setDatabaseName(fresh.databaseName());
    m_info->setTableName(fresh.tableName());
    m_info->setRecordID(fresh.recordID());
}

void CKTBMoveRecordCommand::setAdjustments(CKTBAdjustExprFieldInfos *list)
{
    // Guards against deleting the list that is being set again; a different list passes into the
    // command's ownership.
    if (list == m_adjustments)
        return;
    delete m_adjustments;
    m_adjustments = list;
}

HRESULT CKTBMoveRecordCommand::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBMoveRecordCommand)
        return answer(static_cast<IKTBMoveRecordCommand *>(this), out);
    return CKTBCommand::_QueryInterface(iid, out);
}

IKTBRecordCommandInfo *CKTBMoveRecordCommand::info()
{
    m_info->AddRef();
    return m_info;
}

QString CKTBMoveRecordCommand::undoText()
{
    if (!storedUndoText().isEmpty())
        return storedUndoText();
    QString text = format(getKTBi18nStr(Msg::MoveUndo), m_info->tableName(), QStringLiteral("%s"));
    text = format(text, idText(m_placeID), QStringLiteral("%s"));
    return format(text, m_info->recordIDText(), QStringLiteral("%s"));
}

QString CKTBMoveRecordCommand::redoText()
{
    if (!storedRedoText().isEmpty())
        return storedRedoText();
    QString text = format(getKTBi18nStr(Msg::MoveRedo), m_info->tableName(), QStringLiteral("%s"));
    text = format(text, idText(m_placeID), QStringLiteral("%s"));
    return format(text, m_info->recordIDText(), QStringLiteral("%s"));
}

void CKTBMoveRecordCommand::saveToDevice(QIODevice *device)
{
    CKTBCommand::saveToDevice(device);
    m_info->saveToDevice(device);
    // The two IDs are written without marks, so place before target is the rule that
    // loadFromDevice depends on.
    writeVariantToStream(device, m_placeID);
    writeVariantToStream(device, m_targetID);
    writeAdjustments(device, m_adjustments);
}

void CKTBMoveRecordCommand::loadFromDevice(QIODevice *device)
{
    CKTBCommand::loadFromDevice(device);
    m_info->loadFromDevice(device);
    QVariant place = readVariant(device);
    QVariant target = readVariant(device);
    // This replaces the command's adjustments directly, whereas the two IDs are assigned after the
    // last read has succeeded.
    readAdjustments(device, m_adjustments);
    m_placeID = place;
    m_targetID = target;
}

// Moves the addressed record to the row where the record with the given ID now stands, then
// applies the new or the old adjustment texts as newTexts says.
void CKTBMoveRecordCommand::moveTo(const QVariant &id, bool newTexts)
{
    CKTBTable *table = m_info->resolveTable(model());
    CKTBRecord *moved = m_info->resolveRecord(table);
    CKTBRecord *place = table->findRecordByKey(id);
    // Both records are found before anything moves, so a missing one leaves the table unchanged.
    if (!place)
        ktbErrorFmt(getKTBi18nStr(Msg::IllegalRecordID), idText(id), KTBCode::Unnumbered);
    // Indexes are looked up at replay time, because only IDs are stored and rows may have shifted
    // since.
    const int32_t from = table->indexOfRecord(moved);
    const int32_t to = table->indexOfRecord(place);
    if (from != to)
        table->move(from, to);
    // The texts are applied after the move, and also when the record was in place already.
    if (m_adjustments) {
        if (newTexts)
            m_adjustments->applyNewTexts(model());
        else
            m_adjustments->applyOldTexts(model());
    }
}

// ---- table sort ------------------------------------------------------------------------------

CKTBTableSortCommand::CKTBTableSortCommand(CKTBModel *model)
    : CKTBCommand(model), m_oldOrder(new CKTBGVariantList), m_newOrder(new CKTBGVariantList)
{
    // Lists start without a reference, so the command takes one for each; the destructor gives
    // them back.
    m_oldOrder->AddRef();
    m_newOrder->AddRef();
}

CKTBTableSortCommand::~CKTBTableSortCommand()
{
    m_oldOrder->Release();
    m_newOrder->Release();
}

HRESULT CKTBTableSortCommand::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBTableSortCommand)
        return answer(static_cast<IKTBTableSortCommand *>(this), out);
    return CKTBCommand::_QueryInterface(iid, out);
}

IKTBGVariantList *CKTBTableSortCommand::oldOrder()
{
    // The caller gets the command's own list, not a copy, so changes made through it reach the
    // command.
    m_oldOrder->AddRef();
    return m_oldOrder;
}

IKTBGVariantList *CKTBTableSortCommand::newOrder()
{
    m_newOrder->AddRef();
    return m_newOrder;
}

static IKTBIntegerList *integersOf(CKTBGVariantList *list)
{
    // A new list with one reference for the caller. IDs that do not convert to a number come out
    // as 0.
    auto *result = new CKTBIntegerList;
    result->AddRef();
    for (int i = 0; i < list->count(); ++i)
        result->add(list->items(i).toInt());
    return result;
}

IKTBIntegerList *CKTBTableSortCommand::oldOrderAsIntegers() { return integersOf(m_oldOrder); }
IKTBIntegerList *CKTBTableSortCommand::newOrderAsIntegers() { return integersOf(m_newOrder); }

void CKTBTableSortCommand::setOrders(const QVariantList &oldOrder, const QVariantList &newOrder)
{
    // Checked before the lists are cleared, so a mismatch leaves the old orders in place.
    // saveToDevice relies on the equal lengths.
    if (oldOrder.count() != newOrder.count())
        ktbError(getKTBi18nStr(KTBMsg::FieldValueCountMismatch), KTBCode::FieldValueCountMismatch);
    m_oldOrder->clear();
    m_newOrder->clear();
    for (const QVariant &id : oldOrder)
        m_oldOrder->add(id);
    for (const QVariant &id : newOrder)
        m_newOrder->add(id);
}

QString CKTBTableSortCommand::undoText()
{
    if (!storedUndoText().isEmpty())
        return storedUndoText();
    // The name is "database.table", or the table alone when no database name is set.
    const QString name = m_databaseName.isEmpty() ? m_tableName : m_databaseName + QLatin1Char('.') + m_tableName;
    return format(getKTBi18nStr(Msg::SortUndo), name, QStringLiteral("%s"));
}

QString CKTBTableSortCommand::redoText()
{
    if (!storedRedoText().isEmpty())
        return storedRedoText();
    const QString name = m_databaseName.isEmpty() ? m_tableName : m_databaseName + QLatin1Char('.') + m_tableName;
    return format(getKTBi18nStr(Msg::SortRedo), name, QStringLiteral("%s"));
}

int32_t CKTBTableSortCommand::streamSize()
{
    return CKTBCommand::streamSize() + shortTextSize(m_databaseName) + shortTextSize(m_tableName) +
           4 * (m_oldOrder->count() + m_newOrder->count()) + 8;
}

void CKTBTableSortCommand::saveToDevice(QIODevice *device)
{
    CKTBCommand::saveToDevice(device);
    ktbWriteCommandShortText(device, m_databaseName);
    ktbWriteCommandShortText(device, m_tableName);
    const int n = m_oldOrder->count();
    // One count serves both lists, followed by the old IDs and then the new ones.
    writeToStream(device, n);
    for (int i = 0; i < n; ++i)
        writeVariantToStream(device, m_oldOrder->items(i));
    for (int i = 0; i < n; ++i)
        writeVariantToStream(device, m_newOrder->items(i));
}

void CKTBTableSortCommand::loadFromDevice(QIODevice *device)
{
    CKTBCommand::loadFromDevice(device);
    QString db = ktbReadCommandShortText(device);
    QString table = ktbReadCommandShortText(device);
    // Every variant takes at least its 2-byte tag, twice per ID.
    const int32_t n = readCount(device, 4);
    // The IDs are gathered in locals, so a stream that ends early leaves names and orders
    // unchanged.
    QVariantList oldOrder, newOrder;
    for (int i = 0; i < n; ++i)
        oldOrder << readVariant(device);
    for (int i = 0; i < n; ++i)
        newOrder << readVariant(device);
    m_databaseName = db;
    m_tableName = table;
    // Both lists were read with the same count, so the length check in setOrders passes.
    setOrders(oldOrder, newOrder);
}

// Puts the table's records in the order of the IDs; records the list does not name keep their
// relative order after the named ones.
void CKTBTableSortCommand::applyOrder(CKTBGVariantList *order)
{
    CKTBTable *table = resolveTablePath(model(), m_databaseName, m_tableName);
    // Asked before any work, so a table that refuses changes is left as it is.
    table->checkModifiable();
    const int count = table->recordCount();
    QVector<CKTBRecord *> sorted;
    sorted.reserve(count);
    QSet<CKTBRecord *> placed;
    // IDs that no longer exist and repeated IDs are skipped. With records A, B, C, D and the order
    // C, A, X, C, the loop places C and A, and the next one adds B and D.
    for (int i = 0; i < order->count(); ++i) {
        CKTBRecord *record = table->findRecordByKey(order->items(i));
        if (record && !placed.contains(record)) {
            placed.insert(record);
            sorted << record;
        }
    }
    for (int i = 0; i < count; ++i) {
        CKTBRecord *record = table->recordAt(i);
        if (!placed.contains(record))
            sorted << record;
    }
    // By now sorted names each record of the table once, so replacing the order loses none and
    // doubles none.
    table->setRecords(sorted);
    // Numbering has to come before the indexes are sorted, since they compare these numbers.
    table->renumberRecords(0);
    // The indexes order equal keys by record number, which the new order changed.
    if (table->indexFileList() && table->mode() == CKTBTable::mdOperating)
        table->indexFileList()->sortChanged();
    // The rows now follow the ID list, so the table's sort fields no longer describe their order.
    table->sortFields().clear();
}

/*
 * Writes and reads a model as one seekable stream: a short header, one schema block per database,
 * one data block per table, and at the end a model block with the model's properties and a
 * directory of positions. Saving fills m_directory as the blocks go out and then returns to the
 * header to store where the model block lies. Loading goes the other way: header, model block,
 * then the schema and data blocks the directory points to, so a reader can pick out single tables.
 * Schemas are loaded in design mode and records after the switch to loading mode, so that order
 * must be kept. File positions are counted from where the stream begins in its device, not from
 * the device's own start.
 */
#include "ktbmodelstreams2.h"
#include "ksavefile.h"
#include "kbinaryio.h"
#include "kbufferedstream.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "ktbconstdefs.h"
#include "ktbcontainer.h"
#include "ktbdatabase.h"
#include "ktbdefrecords.h"
#include "ktbexception.h"
#include "ktbfileforms.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodelstreams.h"
#include "ktbrecordstreams.h"
#include "ktbschemarecords.h"
#include "ktbscripts.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "kzlibdevice.h"
#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <memory>

namespace {
const char *const DataMark = "_DATA_";
const char *const DatabaseSchemaMark = "_DB_SCHEMA_";
const char *const ModelSchemaMark = "_Model_SCHEMA_";
// Stored after the file marker; readModelBlock refuses a stream that holds another number here.
constexpr int StreamKind = 2;
constexpr int RecordVersion = 1;
// Stored in the model schema record; readers hand it to the model.
constexpr int StoredIntegerOption = 1;
// Tags have a meaning only within their own kind of block. SecExtProps and SecRecords are both 3
// without a clash, because records stand in table data blocks and extended properties in schema
// blocks. Renumbering one makes existing streams unreadable.
constexpr quint8 SecMain = 1, SecProps = 2, SecExtProps = 3, SecScripts = 4, SecConsts = 5, SecRecords = 3;
// File positions are 32-bit fields, read unsigned.
constexpr qint64 MaxPosition = 0xFFFFFFFFLL;

// Raises, so callers use it as the end of a branch and need no return value after it.
[[noreturn]] void damaged() { ktbError(getKTBi18nStr(KTBModelStreamMsg::Damaged), KTBCode::Unnumbered); }

quint8 readByte(QIODevice *device) { return ktbReadRecordByte(device); }
int32_t readInt(QIODevice *device) { return ktbReadRecordInt(device); }

// Writes a position as a 32-bit unsigned field. 4294967295 still fits; 4294967296 raises instead
// of wrapping to 0 and pointing at the wrong block.
void writePosition(QIODevice *device, qint64 position)
{
    if (position < 0 || position > MaxPosition)
        ktbErrorFmt(getKTBi18nStr(KTBModelStreamMsg::TooLarge), QString::number(position), KTBCode::Unnumbered);
    writeToStream(device, static_cast<unsigned int>(position));
}

qint64 readPosition(QIODevice *device)
{
    // Read unsigned so that positions from 2 GB upwards stay positive once widened to qint64. A
    // read that does not give four bytes means the stream was cut short.
    unsigned int value = 0;
    if (readFromStream(device, value) != 4)
        damaged();
    return qint64(value);
}

// Moves to a stored position, which must lie inside the device.
void seekTo(QIODevice *device, qint64 position)
{
    // A position equal to the device size passes, since an empty range may end there; a read from
    // that point then finds no bytes.
    if (position < 0 || position > device->size() || !device->seek(position))
        damaged();
}

// Each block opens with its mark and a version number. Checking both first catches a position that
// leads to the wrong kind of block before its bytes are taken for sections.
void checkMark(QIODevice *device, const char *mark)
{
    if (readShortStrFromStream(device, false) != QLatin1String(mark))
        damaged();
    if (readInt(device) != RecordVersion)
        damaged();
}

// A switch byte: 0 or 1.
bool readSwitch(QIODevice *device)
{
    const quint8 value = readByte(device);
    if (value > 1)
        damaged();
    return value != 0;
}

void writeMark(QIODevice *device, const char *mark)
{
    writeShortStrToStream(device, QString::fromLatin1(mark), false);
    writeToStream(device, RecordVersion);
}

// Writes one tagged section whose body is whatever write() puts on the device between the writer's
// construction and close(). readSections later compares that body's length with what the reader
// consumed, so write() must not move the device elsewhere.
template <class Write> void section(QIODevice *device, quint8 tag, Write write)
{
    KTBSectionWriter writer(device, tag);
    write();
    writer.close();
}

// Calls read(tag) for each section up to the end byte; read answers whether it took the
// section, whose body must fill its stored length exactly (a writer writes no more than it
// reads). Other sections are skipped.
template <class Read> void readSections(QIODevice *device, Read read)
{
    for (;;) {
        const quint8 tag = ktbReadSectionTag(device);
        if (tag == kKTBSectionEnd)
            return;
        const qint32 length = ktbReadSectionLength(device);
        // Taken before read() runs, because the body moves the position. With a body starting at
        // 50 and a length of 20, the reader must stop at exactly 70.
        const qint64 end = device->pos() + length;
        if (!read(tag)) {
            // Skips the full stored length from the current position, so a callback that answers
            // false must not have read anything of the body. Decide on the tag before the first
            // read.
            ktbSkipSection(device, length);
            continue;
        }
        if (device->pos() != end)
            damaged();
    }
}

void checkDesign(int mode)
{
    if (mode != mDesign)
        ktbError(getKTBi18nStr(KTBMsg::DesignPeriodOnly), KTBCode::DesignPeriodOnly);
}

void checkLoading(int mode)
{
    if (mode != mLoading)
        ktbError(getKTBi18nStr(KTBMsg::LoadingPeriodOnly), KTBCode::LoadingPeriodOnly);
}

// Takes over a reference the caller already holds: the constructor adds none and the destructor
// releases one, also when an exception leaves the scope. Copying is deleted because two copies
// would release the same reference twice.
template <class T> struct Ref {
    T *object;
    explicit Ref(T *o) : object(o) {}
    ~Ref()
    {
        if (object)
            object->Release();
    }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
};

// Compares names exactly, including case, and answers the first match in list order, or null when
// there is none.
CKTBTable *tableNamed(CKTBDatabase *database, const QString &name)
{
    CKTBTables *tables = database->tableList();
    for (int i = 0; i < tables->count(); ++i)
        if (tables->tableAt(i)->name() == name)
            return tables->tableAt(i);
    return nullptr;
}

// Reads a table's record block as it inflates, so its expansion is never held whole; false, with
// the device back at the block, when the block must be read the whole way (which also reports
// what is wrong with it).
bool loadBlockInflating(QIODevice *device, CKTBTable *table)
{
    // The fallback needs the device back at the start of the block, which a sequential device
    // cannot do.
    if (device->isSequential())
        return false;
    const qint64 at = device->pos();
    uchar bytes[8];
    bool loaded = false;
    if (device->read(reinterpret_cast<char *>(bytes), 8) == 8) {
        // The block starts with its stored length as eight little-endian bytes, followed by that
        // many bytes of body.
        const qint64 length = qFromLittleEndian<qint64>(bytes);
        const qint64 body = device->pos();
        // Compares the length with the bytes left instead of adding it to the position, so a huge
        // damaged length cannot overflow. In a device of 1000 bytes with the body at 208, lengths
        // from 0 to 792 pass.
        if (length >= 0 && length <= device->size() - body) {
            KInflateReader reader(device, length, uncompressStreamLimit(length, true));
            // The seek puts the device behind the block whatever the reader has consumed so far,
            // which the length check in readSections relies on.
            loaded = table->loadRecordsInflating(reader) && device->seek(body + length);
        }
    }
    // Back to the length field, not the body, because readStreamBlock in the caller reads the
    // block from its start.
    if (!loaded)
        device->seek(at);
    return loaded;
}

// A table's data block ends where the directory says, with as many records as it counted when
// the file was written (a property table stored without its record gets its empty one).
void checkTableData(QIODevice *device, qint64 base, const KTBTableDirEntry &entry, CKTBTable *table)
{
    // Called straight after loadTableData, while the device still stands where that read ended.
    // dataEnd counts from the beginning of the stream, hence the added base.
    if (device->pos() != base + entry.dataEnd)
        damaged();
    const int count = table->recordCount();
    // A directory count of 5 against 4 loaded records raises. A count of 0 against 1 passes for a
    // property table alone.
    if (count != entry.recordCount && !(table->tableKind() == tkPropTable && entry.recordCount == 0 && count == 1))
        damaged();
}

// A detached database of the model, one reference for the caller.
CKTBDatabase *newDatabase(CKTBModel *model)
{
    CKTBDatabase *database = model->newDatabase(QString(), QString());
    // The added reference belongs to the caller, who hands it to a Ref. The database then stays
    // alive while its schema is read, before the model has it in its list.
    database->AddRef();
    return database;
}
} // namespace

// Searches from the end, so the last of several entries with the same name wins. The pointer goes
// into the tables list and is valid only until that list changes.
const KTBTableDirEntry *KTBDatabaseDirEntry::findTable(const QString &name) const
{
    for (int i = tables.size() - 1; i >= 0; --i)
        if (tables[i].name == name)
            return &tables[i];
    return nullptr;
}

// ---- directory records ----

void CKTBTableInfoStreamBuilder2::saveToDevice(QIODevice *device, const KTBTableDirEntry &entry)
{
    // The two schema positions count within the database's unpacked schema block, the two data
    // positions from the beginning of the stream. The field order must match loadFromDevice, as
    // the fields carry no tags of their own.
    section(device, SecProps, [&] {
        writeShortStrToStream(device, entry.name, m_unicode);
        writePosition(device, entry.schemaBegin);
        writePosition(device, entry.schemaEnd);
        writeToStream(device, int(entry.recordCount));
        writePosition(device, entry.dataBegin);
        writePosition(device, entry.dataEnd);
    });
    ktbWriteSectionEnd(device);
}

// An entry without a properties section comes back with its default values; the callback leaves
// other tags to be skipped.
KTBTableDirEntry CKTBTableInfoStreamBuilder2::loadFromDevice(QIODevice *device)
{
    KTBTableDirEntry entry;
    readSections(device, [&](quint8 tag) {
        if (tag != SecProps)
            return false;
        entry.name = readShortStrFromStream(device, m_unicode);
        entry.schemaBegin = readPosition(device);
        entry.schemaEnd = readPosition(device);
        entry.recordCount = readInt(device);
        entry.dataBegin = readPosition(device);
        entry.dataEnd = readPosition(device);
        return true;
    });
    return entry;
}

void CKTBDBInfoStreamBuilder2::saveToDevice(QIODevice *device, const KTBDatabaseDirEntry &entry)
{
    section(device, SecProps, [&] {
        writeShortStrToStream(device, entry.name, m_unicode);
        writePosition(device, entry.schemaBlockBegin);
        writePosition(device, entry.schemaBlockEnd);
        // This position lies inside the unpacked schema block, while the two before it are stream
        // positions.
        writePosition(device, entry.tableSectionEnd);
    });
    section(device, SecMain, [&] {
        // The cast fixes the width of the field: size() can be a 64-bit type depending on the Qt
        // version, and the reader expects a 32-bit count.
        writeToStream(device, int(entry.tables.size()));
        CKTBTableInfoStreamBuilder2 tables(m_unicode);
        for (const KTBTableDirEntry &table : entry.tables)
            tables.saveToDevice(device, table);
    });
    ktbWriteSectionEnd(device);
}

KTBDatabaseDirEntry CKTBDBInfoStreamBuilder2::loadFromDevice(QIODevice *device)
{
    KTBDatabaseDirEntry entry;
    readSections(device, [&](quint8 tag) {
        if (tag == SecProps) {
            entry.name = readShortStrFromStream(device, m_unicode);
            entry.schemaBlockBegin = readPosition(device);
            entry.schemaBlockEnd = readPosition(device);
            entry.tableSectionEnd = readPosition(device);
            return true;
        }
        if (tag == SecMain) {
            // The smallest table record: its end byte.
            const qint32 count = ktbReadRecordCount(device, 1);
            // Cleared so that a repeated section replaces the earlier tables instead of adding to
            // them.
            entry.tables.clear();
            CKTBTableInfoStreamBuilder2 tables(m_unicode);
            for (qint32 i = 0; i < count; ++i)
                entry.tables.append(tables.loadFromDevice(device));
            return true;
        }
        return false;
    });
    return entry;
}

// ---- database ----

void CKTBDatabaseStreamBuilder2::saveSchema(QIODevice *device, CKTBDatabase *database, KTBDatabaseDirEntry &entry)
{
    // Both the record and the entry are filled here. The device is expected to be a stream of its
    // own that starts at 0, because the positions put into the entry are taken from device->pos()
    // as they stand.
    const bool u = unicode();
    writeMark(device, DatabaseSchemaMark);
    section(device, SecProps, [&] {
        writeShortStrToStream(device, database->name(), u);
        writeShortStrToStream(device, database->aliasName(), u);
        writeShortStrToStream(device, database->displayName(), u);
        writeStrToStream(device, database->extData(), u);
        writeStrToStream(device, database->remark(), u);
        writeToStream(device, char(database->logCommandFlag() ? 1 : 0));
    });
    // Sections for empty lists are left out. The loader clears the constants and extended
    // properties before it reads, so for these a missing section gives an empty list.
    if (database->extPropDefList()->count() > 0)
        section(device, SecExtProps, [&] { CKTBExtPropDefsStreamBuilder2(u).saveToDevice(device, database->extPropDefList()); });
    if (database->scriptList()->count() > 0)
        section(device, SecScripts, [&] { CKTBScriptsStreamBuilder2(u).saveToDevice(device, database->scriptList()); });
    if (database->constDefList()->count() > 0)
        section(device, SecConsts, [&] { CKTBConstDefsStreamBuilder2(u).saveToDevice(device, database->constDefList()); });
    entry.tables.clear();
    section(device, SecMain, [&] {
        CKTBTables *tables = database->tableList();
        writeToStream(device, int(tables->count()));
        CKTBTableSchemaStreamBuilder2 schemas(u);
        for (int i = 0; i < tables->count(); ++i) {
            CKTBTable *table = tables->tableAt(i);
            KTBTableDirEntry t;
            t.name = table->name();
            // Taken before the kind byte, because a selective load seeks here and then reads kind
            // and schema together. With schemaBegin at 120 the kind is at 120 and the schema
            // starts at 121.
            t.schemaBegin = device->pos();
            writeToStream(device, char(table->tableKind()));
            schemas.saveToDevice(device, table->schema());
            t.schemaEnd = device->pos();
            // The count is taken now, but the records are written later by saveTableData. The
            // table must not gain or lose records in between, or checkTableData refuses the stream
            // on loading.
            t.recordCount = table->recordCount();
            entry.tables.append(t);
        }
    });
    // Read after the section is closed, so it is the position right behind the table section,
    // where the end byte follows.
    entry.tableSectionEnd = device->pos();
    ktbWriteSectionEnd(device);
}

void CKTBDatabaseStreamBuilder2::loadSchema(QIODevice *device, CKTBDatabase *database, bool simpleDataIntf,
                                            const KTBDatabaseDirEntry *entry, const QStringList *selection)
{
    // Raised before anything is cleared, so a database in another mode keeps its contents.
    checkDesign(database->mode());
    const bool u = unicode();
    database->constDefList()->clear();
    database->extPropDefList()->clear();
    database->tableList()->clear();
    checkMark(device, DatabaseSchemaMark);
    CKTBTableSchemaStreamBuilder2 schemas(u);
    // Reads one table from the current position and adds it to the database. The table joins the
    // list only once its schema is complete; if the read raises, the Ref gives up the unfinished
    // table.
    auto readTable = [&] {
        const int kind = readByte(device);
        Ref<CKTBTable> table(database->tableList()->newTable(kind));
        if (!table.object)
            damaged();
        schemas.loadFromDevice(device, table.object->schema(), simpleDataIntf);
        database->tableList()->add(table.object);
    };
    readSections(device, [&](quint8 tag) {
        switch (tag) {
        case SecProps:
            database->setNameDirect(readShortStrFromStream(device, u));
            database->setAliasNameDirect(readShortStrFromStream(device, u));
            database->setDisplayName(readShortStrFromStream(device, u));
            database->setExtData(readStrFromStream(device, u));
            database->setRemark(readStrFromStream(device, u));
            database->setLogCommand(readByte(device) != 0);
            return true;
        case SecExtProps:
            database->extPropDefList()->clear();
            CKTBExtPropDefsStreamBuilder2(u).loadFromDevice(device, database->extPropDefList());
            return true;
        case SecScripts:
            CKTBScriptsStreamBuilder2(u).loadFromDevice(device, database->scriptList());
            return true;
        case SecConsts:
            database->constDefList()->clear();
            CKTBConstDefsStreamBuilder2(u).loadFromDevice(device, database->constDefList());
            return true;
        case SecMain:
            // Without a selection, or with an empty one, the tables are read front to back and no
            // positions are needed. An empty list therefore means the schemas of all tables, not
            // none.
            if (!selection || selection->isEmpty() || !entry) {
                // A kind byte and the smallest schema record.
                const qint32 count = ktbReadRecordCount(device, 2);
                for (qint32 i = 0; i < count; ++i)
                    readTable();
            } else {
                for (const QString &name : *selection) {
                    const KTBTableDirEntry *t = entry->findTable(name);
                    // A selected name the directory does not know is passed over without an error.
                    if (!t)
                        continue;
                    // The tables come in the order of the selection, which may differ from the
                    // stored order, so each one is sought by its position.
                    seekTo(device, t->schemaBegin);
                    readTable();
                }
                // The section's own length brings the reader behind it.
                device->seek(qMin(entry->tableSectionEnd, device->size()));
            }
            return true;
        default:
            return false;
        }
    });
}

void CKTBDatabaseStreamBuilder2::saveTableData(QIODevice *device, CKTBDatabase *database, CKTBTable *table,
                                               bool saveCalcValues, bool useBlocks)
{
    const bool u = unicode();
    writeMark(device, DataMark);
    section(device, SecProps, [&] {
        // The data block carries its own text flag, which the reader uses for the names and
        // records after it. It must stay ahead of the names, because they are already written with
        // it.
        writeToStream(device, char(m_unicode));
        writeShortStrToStream(device, database->name(), u);
        writeShortStrToStream(device, table->name(), u);
        writeToStream(device, char(useBlocks ? 1 : 0));
    });
    CKTBTableStreamBuilder records(u);
    section(device, SecRecords, [&] {
        if (useBlocks) {
            // The records are gathered in memory first, because a block is written as a whole from
            // a finished image. Without blocks they go straight to the device.
            KBlockMemoryStream image;
            records.saveRecords(&image, table, saveCalcValues);
            writeStreamBlock(&image, device, false);
        } else {
            records.saveRecords(device, table, saveCalcValues);
        }
    });
    ktbWriteSectionEnd(device);
}

void CKTBDatabaseStreamBuilder2::loadTableData(QIODevice *device, CKTBTable *table, bool simpleDataIntf,
                                               const QString &databaseName)
{
    checkMark(device, DataMark);
    // Start values until the properties section replaces them. Records before that section are
    // refused, so the records are never read with these.
    bool textFlag = unicode();
    bool block = false;
    // The names and flags come first, the records once: a block without either lost them.
    bool props = false, records = false;
    readSections(device, [&](quint8 tag) {
        if (tag == SecProps) {
            // A second properties section, or one after the records, could change the text flag or
            // the names too late to matter, so it counts as damage.
            if (props || records)
                damaged();
            props = true;
            textFlag = readSwitch(device);
            // The names of the directory, as the writer wrote both.
            if (readShortStrFromStream(device, textFlag) != databaseName ||
                readShortStrFromStream(device, textFlag) != table->name())
                damaged();
            block = readSwitch(device);
            return true;
        }
        if (tag == SecRecords) {
            if (!props || records)
                damaged();
            records = true;
            CKTBTableStreamBuilder reader(textFlag);
            if (block) {
                // The inflating road is tried first because it avoids holding the unpacked block.
                // When it answers false the device is back at the block, and the whole image is
                // read below. With simpleDataIntf the whole image is always used.
                if (!simpleDataIntf && loadBlockInflating(device, table))
                    return true;
                std::unique_ptr<QIODevice> image(readStreamBlock(device, false));
                reader.loadRecords(image.get(), table, -1, simpleDataIntf);
            } else {
                checkLoading(table->mode());
                reader.loadRecords(device, table, -1, simpleDataIntf);
            }
            return true;
        }
        return false;
    });
    // Reached when the end byte came without a records section, also when the names were there.
    if (!records)
        damaged();
}

// ---- model ----

void CKTBModelStreamBuilder2::saveModelSchema(QIODevice *device, CKTBModel *model, bool saveCalcValues)
{
    const bool u = unicode();
    writeMark(device, ModelSchemaMark);
    section(device, SecProps, [&] {
        // Written as plain text whatever the text flag says, because the reader meets it before
        // the flag.
        writeShortStrToStream(device, QString::fromLatin1(kKTBFormatVersionText), false);
        writeToStream(device, char(m_unicode));
        writeToStream(device, char(saveCalcValues ? 1 : 0));
        writeToStream(device, char(model->simpleDataIntf() ? 1 : 0));
        writeShortStrToStream(device, model->name(), u);
        writeShortStrToStream(device, model->aliasName(), u);
        writeShortStrToStream(device, model->displayName(), u);
        writeShortStrToStream(device, model->bizVersion(), u);
        writeStrToStream(device, model->extData(), u);
        writeStrToStream(device, model->remark(), u);
        writeStrToStream(device, model->requiredTriggerDLLFiles(), u);
        // The mode is stored as it is at the time of saving; loadFromDevice returns to it unless
        // another mode is requested.
        writeToStream(device, int(model->mode()));
        writeToStream(device, StoredIntegerOption);
        writeToStream(device, qint64(0));
        writeToStream(device, qint64(0));
    });
    if (model->extPropDefsObj()->count() > 0)
        section(device, SecExtProps, [&] { CKTBExtPropDefsStreamBuilder2(u).saveToDevice(device, model->extPropDefsObj()); });
    // In the model's block the constants have tag 4, in a database's block tag 5. loadModelSchema
    // uses the same 4, so the two places must change together.
    if (model->constDefsObj()->count() > 0)
        section(device, 4, [&] { CKTBConstDefsStreamBuilder2(u).saveToDevice(device, model->constDefsObj()); });
    // The directory goes out as it stands in m_directory, so this must run after all schema and
    // data blocks have been written and their positions entered.
    section(device, SecMain, [&] {
        writeToStream(device, int(m_directory.size()));
        CKTBDBInfoStreamBuilder2 databases(u);
        for (const KTBDatabaseDirEntry &entry : m_directory)
            databases.saveToDevice(device, entry);
    });
    ktbWriteSectionEnd(device);
}

int CKTBModelStreamBuilder2::loadModelSchema(QIODevice *device, CKTBModel *model, qint64 fileSize)
{
    checkMark(device, ModelSchemaMark);
    // The answer when the block has no properties section.
    int stored = mOperating;
    m_directory.clear();
    readSections(device, [&](quint8 tag) {
        // Asked again for each section, because the properties section may change the flag.
        // Sections after it are read with the stored flag, no longer with the one the builder was
        // made with.
        const bool u = unicode();
        switch (tag) {
        case SecProps:
            readShortStrFromStream(device, false);
            // From here on the section calls unicode() rather than u, which still holds the flag
            // from before this line. Callers also build their database builder only after this
            // block is read, so it gets the stored flag.
            m_unicode = readByte(device) != 0 ? 1 : 0;
            // Kept for loadFromDevice, which writes a table's data again with the same setting to
            // compare it with the stored bytes.
            m_calcValues = readByte(device) != 0;
            // A stored 1 turns the option on; a stored 0 leaves the model's present setting alone.
            if (readByte(device) != 0)
                model->setSimpleDataIntf(true);
            model->setName(readShortStrFromStream(device, unicode()));
            model->setAliasName(readShortStrFromStream(device, unicode()));
            model->setDisplayName(readShortStrFromStream(device, unicode()));
            model->setBizVersion(readShortStrFromStream(device, unicode()));
            model->setExtData(readStrFromStream(device, unicode()));
            model->setRemark(readStrFromStream(device, unicode()));
            model->setRequiredTriggerDLLFiles(readStrFromStream(device, unicode()));
            stored = readInt(device);
            // A model not yet put into a mode is written as -1.
            if (stored < -1 || stored > mOperating)
                damaged();
            model->setIntegerOption(readInt(device));
            // Sixteen bytes every writer leaves 0.
            if (device->read(16) != QByteArray(16, '\0'))
                damaged();
            return true;
        case SecExtProps:
            model->extPropDefsObj()->clear();
            CKTBExtPropDefsStreamBuilder2(u).loadFromDevice(device, model->extPropDefsObj());
            return true;
        case 4:
            model->constDefsObj()->clear();
            CKTBConstDefsStreamBuilder2(u).loadFromDevice(device, model->constDefsObj());
            return true;
        case SecMain: {
            // The smallest database record: two end bytes.
            const qint32 count = ktbReadRecordCount(device, 2);
            CKTBDBInfoStreamBuilder2 databases(u);
            for (qint32 i = 0; i < count; ++i) {
                // The tables' schemaBegin and schemaEnd are not compared with fileSize, since they
                // count within the unpacked block, which can be larger than the file. seekTo
                // checks them against that block when they are used.
                KTBDatabaseDirEntry entry = databases.loadFromDevice(device);
                // Every stored file position must lie inside the file.
                if (entry.schemaBlockBegin > fileSize || entry.schemaBlockEnd > fileSize)
                    damaged();
                for (const KTBTableDirEntry &table : entry.tables)
                    if (table.dataBegin > fileSize || table.dataEnd > fileSize)
                        damaged();
                m_directory.append(entry);
            }
            return true;
        }
        default:
            return false;
        }
    });
    return stored;
}

// Reads the header's positions and the model schema block; answers the stored mode. The device
// is at the marker.
int CKTBModelStreamBuilder2::readModelBlock(QIODevice *device, CKTBModel *model)
{
    // The stream may begin anywhere in its device. With base 100 and a device of 1100 bytes,
    // fileSize is 1000 and a stored position of 40 is found at 140.
    const qint64 base = device->pos();
    ktbCheckModelMarker(device);
    if (readInt(device) != StreamKind)
        damaged();
    model->setMode(mDesign);
    const qint64 schemaAt = readPosition(device);
    const qint64 end = readPosition(device);
    const qint64 fileSize = device->size() - base;
    // The model schema block ends the stream; a file holds the stream and nothing after it.
    if (end > fileSize || (m_wholeStream && end != fileSize))
        damaged();
    seekTo(device, base + schemaAt);
    // Remembered so that loadFromDevice can put the device back here when it reports a stored mode
    // that does not fit the records.
    m_modelBlockAt = base + schemaAt;
    std::unique_ptr<QIODevice> block(readStreamBlock(device, true));
    // The block must end exactly where the header says the stream ends; a shorter or longer one
    // means that the header and the block do not belong together.
    if (device->pos() != base + end)
        damaged();
    return loadModelSchema(block.get(), model, fileSize);
}

void CKTBModelStreamBuilder2::saveToDevice(QIODevice *device, CKTBModel *model, bool saveCalcValues, bool useBlocks)
{
    const qint64 base = device->pos();
    m_directory.clear();
    // Sized before the loops, so the references into it stay valid while entries are filled. The
    // index of an entry is the index of its database in both passes and must not shift.
    m_directory.resize(model->databaseCount());
    writeShortStrToStream(device, QString::fromLatin1(kKTBModelFileMarker), false);
    writeToStream(device, StreamKind);
    // The two zeros hold the place of positions not known yet. They are as wide as the fields
    // writePosition puts over them at the end, so nothing behind them moves. The device must
    // therefore be able to seek.
    const qint64 header = device->pos();
    writeToStream(device, 0);
    writeToStream(device, 0);
    CKTBDatabaseStreamBuilder2 databases(unicode(), this);
    for (int i = 0; i < model->databaseCount(); ++i) {
        KTBDatabaseDirEntry &entry = m_directory[i];
        CKTBDatabase *database = model->databaseAt(i);
        entry.name = database->name();
        entry.schemaBlockBegin = device->pos() - base;
        // Each schema gets a fresh memory stream, so the table positions that saveSchema notes
        // start from 0 and fit the block once it is unpacked again.
        KBlockMemoryStream record;
        databases.saveSchema(&record, database, entry);
        writeStreamBlock(&record, device, false);
        entry.schemaBlockEnd = device->pos() - base;
    }
    for (int i = 0; i < model->databaseCount(); ++i) {
        CKTBDatabase *database = model->databaseAt(i);
        CKTBTables *tables = database->tableList();
        for (int t = 0; t < tables->count(); ++t) {
            // Relies on saveSchema having added one entry per table in list order, so index t
            // means the same table here.
            KTBTableDirEntry &entry = m_directory[i].tables[t];
            entry.dataBegin = device->pos() - base;
            databases.saveTableData(device, database, tables->tableAt(t), saveCalcValues, useBlocks);
            entry.dataEnd = device->pos() - base;
        }
    }
    const qint64 schemaAt = device->pos() - base;
    KBlockMemoryStream record;
    saveModelSchema(&record, model, saveCalcValues);
    writeStreamBlock(&record, device, true);
    const qint64 end = device->pos();
    device->seek(header);
    writePosition(device, schemaAt);
    writePosition(device, end - base);
    // Leaves the device behind the stream, so a caller can go on writing after it.
    device->seek(end);
}

void CKTBModelStreamBuilder2::saveFile(const QString &path, CKTBModel *model, bool saveCalcValues, bool useBlocks)
{
    saveFileAtomically(path, [&](QIODevice *file) {
        KWriteBufferedStream out(file, 4096, false);
        saveToDevice(&out, model, saveCalcValues, useBlocks);
        // Bytes may still be held in the buffer when saveToDevice returns. Without this check a
        // failure to write them, on a full disk for instance, would go unnoticed; raising also
        // leaves the callback without a normal return.
        if (!out.flush())
            throw KTBException(file->errorString() + QStringLiteral("\r\n") + path, KTBCode::Unnumbered);
    }, KSaveErrorCode::Unnumbered);
}

void CKTBModelStreamBuilder2::loadFromDevice(QIODevice *device, CKTBModel *model, bool simpleDataIntf,
                                             int requestedMode, bool delayBuildParser)
{
    const qint64 base = device->pos();
    // Comes first because it fills m_directory and sets the text flag, and both are needed for the
    // blocks that follow.
    const int stored = readModelBlock(device, model);
    checkDesign(model->mode());
    model->clear();
    CKTBDatabaseStreamBuilder2 databases(unicode(), this);
    for (const KTBDatabaseDirEntry &entry : m_directory) {
        seekTo(device, base + entry.schemaBlockBegin);
        std::unique_ptr<QIODevice> block(readStreamBlock(device, false));
        // Compared with the directory right after the block is read, before its contents reach the
        // model.
        if (device->pos() != base + entry.schemaBlockEnd)
            damaged();
        Ref<CKTBDatabase> database(newDatabase(model));
        databases.loadSchema(block.get(), database.object, simpleDataIntf);
        model->addDatabase(database.object);
    }
    // A model that was in no mode or in design holds no records: a directory that counts some
    // for it is damaged, and reading it in that mode would lose them.
    if (stored < mLoading)
        for (const KTBDatabaseDirEntry &entry : m_directory)
            for (const KTBTableDirEntry &table : entry.tables)
                if (table.recordCount != 0) {
                    // Said at the block that holds the mode.
                    device->seek(m_modelBlockAt);
                    ktbErrorFmt(getKTBi18nStr(KTBModelStreamMsg::ModeWithoutRecords), QString::number(stored),
                                KTBCode::Unnumbered);
                }
    // An image of a design model may end with its schemas; a file is read whole, so every road
    // reads the same, checked file.
    if (stored == mDesign && requestedMode != -1 && !m_wholeStream) {
        // The data section is not read on this road, and the schemas alone go into the requested
        // mode. The check above has already made sure that the directory counts no records.
        model->setMode(requestedMode);
        return;
    }
    if (stored < mLoading) {
        // A design model may hold a table that no other period can hold (one without fields, a
        // key or a value): each table's data must be that of a table without records, as a
        // writer writes it with blocks or without.
        try {
            // When this succeeds, the data blocks are read below like those of any other model,
            // which checks them too.
            model->setMode(mLoading);
        } catch (const KVNException &) {
            for (int i = 0; i < model->databaseCount() && i < m_directory.size(); ++i) {
                CKTBDatabase *database = model->databaseAt(i);
                CKTBTables *tables = database->tableList();
                for (int t = 0; t < tables->count(); ++t) {
                    CKTBTable *table = tables->tableAt(t);
                    const KTBTableDirEntry *entry = m_directory[i].findTable(table->name());
                    if (!entry)
                        continue;
                    seekTo(device, base + entry->dataBegin);
                    // Keeps the length passed to read() from being negative.
                    if (entry->dataEnd < entry->dataBegin)
                        damaged();
                    // A read cut short gives fewer bytes, matches neither written form and is
                    // reported as damage.
                    const QByteArray written = device->read(entry->dataEnd - entry->dataBegin);
                    bool same = false;
                    for (const bool useBlocks : {false, true}) {
                        QByteArray bytes;
                        QBuffer image(&bytes);
                        image.open(QIODevice::WriteOnly);
                        // Writes the table's data as it would be saved now and compares it byte
                        // for byte. Any change to what saveTableData writes therefore also decides
                        // which existing design files are accepted here.
                        databases.saveTableData(&image, database, table, m_calcValues, useBlocks);
                        same = same || bytes == written;
                    }
                    if (!same) {
                        // The read has moved the device past the block; it is put back so that it
                        // stands at the table's data when the error is raised.
                        seekTo(device, base + entry->dataBegin);
                        damaged();
                    }
                }
            }
            model->setDelayBuildParser(delayBuildParser);
            model->setMode(requestedMode == -1 ? stored : requestedMode);
            return;
        }
    }
    model->setMode(mLoading);
    // Lives until the function returns, so the switches are still set during the final setMode
    // below and are cleared afterwards, also when a read raises.
    KTBLoadSwitches switches(model, stored == mOperating);
    // Pairs databaseAt(i) with m_directory[i], which holds because the databases were added above
    // in directory order. Tables are looked up by name instead.
    for (int i = 0; i < model->databaseCount() && i < m_directory.size(); ++i) {
        checkLoading(model->mode());
        CKTBDatabase *database = model->databaseAt(i);
        CKTBTables *tables = database->tableList();
        for (int t = 0; t < tables->count(); ++t) {
            checkLoading(database->mode());
            CKTBTable *table = tables->tableAt(t);
            // A table the directory has no data for stays without records.
            const KTBTableDirEntry *entry = m_directory[i].findTable(table->name());
            if (!entry)
                continue;
            seekTo(device, base + entry->dataBegin);
            // The database name comes from the directory, and loadTableData compares it with the
            // name stored in the block, so a position that leads to another table's data is
            // noticed.
            databases.loadTableData(device, table, simpleDataIntf, m_directory[i].name);
            checkTableData(device, base, *entry, table);
        }
    }
    // Handed over before setMode, so it is already in force when the model enters its final mode.
    model->setDelayBuildParser(delayBuildParser);
    model->setMode(requestedMode == -1 ? stored : requestedMode);
}

void CKTBModelStreamBuilder2::loadSelection(QIODevice *device, CKTBModel *model,
                                            const QMap<QString, QStringList> &selection)
{
    const qint64 base = device->pos();
    readModelBlock(device, model);
    checkDesign(model->mode());
    model->clear();
    CKTBDatabaseStreamBuilder2 databases(unicode(), this);
    // Maps a database name to its place in the directory, since the model holds only the chosen
    // ones. If the directory lists A, B and C and only C is wanted, C is at index 0 in the model
    // but at 2 in m_directory.
    QHash<QString, int> loaded;
    for (int i = 0; i < m_directory.size(); ++i) {
        const KTBDatabaseDirEntry &entry = m_directory[i];
        auto wanted = selection.constFind(entry.name);
        // Of several directory entries with the same name the first is taken. Databases that were
        // not asked for are not unpacked at all.
        if (wanted == selection.constEnd() || loaded.contains(entry.name))
            continue;
        seekTo(device, base + entry.schemaBlockBegin);
        std::unique_ptr<QIODevice> block(readStreamBlock(device, false));
        Ref<CKTBDatabase> database(newDatabase(model));
        databases.loadSchema(block.get(), database.object, false, &entry, &wanted.value());
        model->addDatabase(database.object);
        loaded.insert(entry.name, i);
    }
    // Done after all chosen schemas are in, because loadSchema demands design mode and reading
    // records needs loading mode. No setMode follows in this method, so the next mode is left to
    // the caller.
    for (CKTBDatabase *database : model->databaseList())
        database->enterLoadingInModel();
    for (auto it = selection.constBegin(); it != selection.constEnd(); ++it) {
        auto at = loaded.constFind(it.key());
        if (at == loaded.constEnd())
            continue;
        const KTBDatabaseDirEntry &entry = m_directory[at.value()];
        CKTBDatabase *database = nullptr;
        for (CKTBDatabase *candidate : model->databaseList())
            if (candidate->name() == it.key())
                database = candidate;
        if (!database)
            continue;
        // Records are read for the named tables alone. A database selected with an empty list has
        // its schemas from the first loop but gets no records here.
        for (const QString &name : it.value()) {
            const KTBTableDirEntry *t = entry.findTable(name);
            CKTBTable *table = tableNamed(database, name);
            // The name must be in the directory, for the position, and in the database, for the
            // target. A name missing from either is passed over.
            if (!t || !table)
                continue;
            seekTo(device, base + t->dataBegin);
            databases.loadTableData(device, table, false, entry.name);
            checkTableData(device, base, *t, table);
        }
    }
}

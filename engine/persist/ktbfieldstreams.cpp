/*
 * Reads record data that has no field markers or per-field lengths, so each field must consume
 * exactly the bytes its stored kind wrote, or the fields after it are misread. loadOldRecords
 * picks the layout by version and table kind, builds one field map and reads the records through
 * loadMappedRecord, which calls loadField for each mapped field. A state byte usually comes first
 * and tells whether a value follows. Damage found here is raised through streamReadError with the
 * table's name.
 */
#include "ktbfieldstreams.h"
#include "kbinaryio.h"
#include "ki18n.h"
#include "kconvert.h"
#include "ktbfieldschema.h"
#include "ktbfileforms.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordinput.h"
#include "ktbrecordstream.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <QIODevice>

using namespace KTBSlot;

namespace {
[[noreturn]] void streamReadError(CKTBTable *table)
{
    ktbErrorFmt(QString::fromUtf8(KTBMsg::TableStreamReadError), table ? table->fullName() : QString(),
                KTBCode::Unnumbered);
}

uint8_t readByte(QIODevice *device, CKTBTable *table)
{
    char byte = 0;
    if (device->read(&byte, 1) != 1)
        streamReadError(table);
    return uint8_t(byte);
}

int32_t readInt(QIODevice *device, CKTBTable *table)
{
    int32_t value = 0;
    if (readIntFromStream(device, value) != 4)
        streamReadError(table);
    return value;
}

// Steps over one stored value without keeping it.
void skipValue(QIODevice *device, int dataType, bool unicode, CKTBTable *table)
{
    // Strings bring their own length, so reading one is how it is passed. Blob and GUID values
    // have a 32-bit length in front, and the other listed types a fixed width.
    qint64 width = 0;
    switch (dataType) {
    case dtString: readShortStrFromStream(device, unicode); return;
    case dtText: readStrFromStream(device, unicode); return;
    case dtBoolean:
    case dtShortInt:
    case dtByte: width = 1; break;
    case dtSmallInt:
    case dtWord: width = 2; break;
    case dtLongInt: width = 4; break;
    case dtDouble:
    case dtDecimal:
    case dtDateTime:
    case dtInt64:
    case dtUInt64: width = 8; break;
    case dtBlob:
    case dtGUID: width = readInt(device, table); break;
    default: return;
    }
    // A damaged length is refused before the read tries to allocate that much. A sequential device
    // cannot tell what is left, so there the short read below catches it.
    if (width < 0 || (!device->isSequential() && width > device->size() - device->pos()))
        streamReadError(table);
    if (width > 0 && device->read(width).size() != width)
        streamReadError(table);
}

// Decides whether stored computed values are kept. When it is false, loadField still reads their
// bytes but drops them.
bool writable(CKTBRecord *record)
{
    CKTBTable *table = record->ownerTable();
    return record->isDetached() || !table || table->mode() == CKTBTable::mdLoading;
}

// The stored value goes into the slot; a null or invalid mark keeps the slot empty.
void readInto(QIODevice *device, CKTBRecord *record, CKTBFieldSchema *fs, bool unicode)
{
    if (!device)
        return;
    CKTBRecordInput in(device, record->ownerTable());
    record->readValue(in, record->slot(fs), ktbslot::slotType(fs), unicode);
}

// Marks of the state byte the field keeps: null (bit 0), invalid (bit 1), flag 5.
void applyMarks(CKTBRecord *record, CKTBFieldSchema *fs, uint8_t state)
{
    // Only these three bits follow the state; the other status bits stay. State 1 over a status of
    // 2 gives 1: null set, invalid cleared.
    uint8_t status = record->statusByte(fs);
    status = uint8_t(state & Null ? status | Null : status & ~Null);
    status = uint8_t(state & Invalid ? status | Invalid : status & ~Invalid);
    status = uint8_t(state & Flag5 ? status | Flag5 : status & ~Flag5);
    record->setStatusByte(fs, status);
}

void makeNull(CKTBRecord *record, CKTBFieldSchema *fs)
{
    record->setNull(fs, true);
}

// State byte and, when the state carries one, the value: kinds 0 to 3 and the value part of the
// computed kinds.
void readPlain(QIODevice *device, CKTBRecord *record, CKTBFieldSchema *fs, bool unicode, bool keep)
{
    CKTBTable *table = record->ownerTable();
    const uint8_t state = readByte(device, table);
    // A null or invalid field has no value bytes after its state.
    const bool withValue = !(state & (Null | Invalid));
    if (!keep) {
        // The value is stepped over even when unwanted, since the next field begins right behind
        // it.
        if (withValue)
            skipValue(device, ktbslot::slotType(fs), unicode, table);
        return;
    }
    if (state & Invalid) {
        applyMarks(record, fs, state);
        return;
    }
    if (state & Null)
        makeNull(record, fs);
    else
        readInto(device, record, fs, unicode);
    // Applied last, so the stored state has the final say over whatever setNull or readValue did
    // to these bits.
    applyMarks(record, fs, state);
}

// The expression text of a simple-data load belongs to the companion field that follows.
void storeExprText(CKTBRecord *record, CKTBFieldSchema *fs, const QString &text, bool simpleDataIntf)
{
    // The caller has already read the text, so the stream stays in step whichever way this goes.
    // Without a text companion, the text is kept only if the schema's own field is an expression;
    // the schema's kind may differ from the stored one.
    CKTBTableSchema *schema = record->tableSchema();
    const int next = fs->index() + 1;
    if (simpleDataIntf && schema && next < schema->fieldCount()) {
        CKTBFieldSchema *companion = schema->fieldSchemaAt(next);
        if (ktbslot::holdsText(companion)) {
            record->storeString(companion, text);
            uint8_t status = record->statusByte(companion);
            status = text.isEmpty() ? uint8_t(status | Null | DataNull) : uint8_t(status & ~(Null | DataNull));
            record->setStatusByte(companion, status);
            return;
        }
    }
    if (fs->fieldKind() == fkExpr)
        record->storeExpressionText(fs, text);
}
} // namespace

void CKTBFieldStreamBuilder::loadField(QIODevice *device, CKTBRecord *record, CKTBFieldSchema *fs, int fieldKind,
                                       bool saveCalcValues, int32_t, bool simpleDataIntf)
{
    // The layout follows the stored kind passed in, while the width of a value comes from the
    // schema's slot type.
    CKTBTable *table = record->ownerTable();
    const bool text = unicode();
    switch (fieldKind) {
    case fkPrimaryKey:
    case fkForeignKey:
    case fkNormalData:
    case fkEnum:
        readPlain(device, record, fs, text, true);
        break;
    case fkExpr: {
        if (saveCalcValues) {
            readPlain(device, record, fs, text, writable(record));
        } else {
            // Without saved computed values only the state byte precedes the expression text,
            // never a value, even when the state is not null.
            const uint8_t state = readByte(device, table);
            if (state & Null)
                makeNull(record, fs);
            record->setFlag5(fs, state & Flag5);
        }
        storeExprText(record, fs, readStrFromStream(device, text), simpleDataIntf);
        break;
    }
    case fkCalc:
        // Without saved computed values a calculated field takes no bytes at all, not even a state
        // byte.
        if (saveCalcValues)
            readPlain(device, record, fs, text, writable(record));
        break;
    case fkNullExprData: {
        const uint8_t state = readByte(device, table);
        record->setInvalid(fs, state & Invalid);
        if (!(state & Invalid)) {
            // No value follows when the data are null and either computed values were not saved or
            // the result is null too. With DataNull set, Null clear and computed values saved, a
            // value is there and must be read. With DataNull clear and Null set, a value is read
            // as well and then marked null.
            if ((state & DataNull) && (!saveCalcValues || (state & Null))) {
                makeNull(record, fs);
            } else {
                readInto(device, record, fs, text);
                uint8_t status = record->statusByte(fs);
                record->setStatusByte(fs, uint8_t(state & Null ? status | Null : status & ~Null));
            }
        }
        uint8_t status = record->statusByte(fs);
        // A set mark is taken over in any case, but an existing one is cleared only when the
        // record is writable.
        if (state & DataNull)
            status |= DataNull;
        else if (writable(record))
            status &= uint8_t(~DataNull);
        record->setStatusByte(fs, status);
        break;
    }
    case fkNestedTable: {
        const uint8_t state = readByte(device, table);
        if (!(state & Null)) {
            CKTBTable *nested = record->nestedTable(fs);
            // The nested stream cannot be stepped over without its table.
            if (!nested)
                streamReadError(table);
            CKTBTableStreamBuilder(text).loadRecords(device, nested, -1, simpleDataIntf);
        }
        break;
    }
    default:
        streamReadError(table);
    }
}

void CKTBFieldStreamBuilder::loadMappedRecord(QIODevice *device, CKTBRecord *record, const KTBFieldMap &fieldMap,
                                              bool saveCalcValues, int32_t version, bool simpleDataIntf)
{
    CKTBTableSchema *schema = record->tableSchema();
    for (int n = 0; n < fieldMap.indexes.size(); ++n) {
        const int index = fieldMap.indexes[n];
        if (!schema || index < 0 || index >= schema->fieldCount())
            streamReadError(record->ownerTable());
        // An index without a stored kind gets -1, which ends in loadField's default branch as a
        // read error.
        loadField(device, record, schema->fieldSchemaAt(index), fieldMap.kinds.value(n, -1), saveCalcValues, version,
                  simpleDataIntf);
    }
}

void CKTBFieldStreamBuilder::loadOldRecords(QIODevice *device, CKTBTable *table, int32_t version, bool simpleDataIntf)
{
    table->clear();
    const KTBFieldMap map = CKTBTableStreamBuilder::buildFieldMap(table, simpleDataIntf);
    // The record is attached only after all its fields were read, so a failed one never enters the
    // table. The reference from createRecord is released on both paths.
    auto readRecord = [&](bool saveCalcValues) {
        CKTBRecord *record = table->createRecord();
        try {
            loadMappedRecord(device, record, map, saveCalcValues, version, simpleDataIntf);
            table->attachRecord(-1, record);
        } catch (...) {
            record->Release();
            throw;
        }
        record->Release();
    };
    const qint64 size = device->size();
    if (version < ktbFormatVersions().v1_11_21) {
        // These versions have no computed-value switch; the values are always present. A nested
        // table stores its record count between two integers that are read and ignored.
        if (table->tableKind() == tkNestedTable) {
            readInt(device, table);
            const int32_t count = readInt(device, table);
            if (count < 0)
                streamReadError(table);
            for (int32_t i = 0; i < count; ++i)
                readRecord(true);
            readInt(device, table);
        } else if (table->tableKind() == tkPropTable) {
            // A property table is loaded into its first record in place, so one is created if
            // clear() left none.
            if (table->recordCount() == 0) {
                CKTBRecord *record = table->createRecord();
                table->attachRecord(-1, record);
                record->Release();
            }
            loadMappedRecord(device, table->recordAt(0), map, true, version, simpleDataIntf);
        } else {
            // No count is stored here: records run to the end of the device.
            while (device->pos() < size)
                readRecord(true);
        }
        return;
    }
    const int32_t length = readInt(device, table);
    // The length counts the switch byte plus the records, hence the minimum of 1. If the length
    // field starts at 0 and holds 21, the end is 25, the switch is at 4 and records fill 5 to 24.
    const qint64 end = device->pos() + length;
    if (length < 1 || end > size)
        streamReadError(table);
    const bool saveCalcValues = readByte(device, table) != 0;
    while (device->pos() < end) {
        readRecord(saveCalcValues);
        // The last record must stop exactly at the end; one that runs past it has read bytes
        // outside the block.
        if (device->pos() > end)
            streamReadError(table);
    }
}

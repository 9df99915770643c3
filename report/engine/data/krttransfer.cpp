/*
 * Copies single values between the engine's value interfaces, choosing the typed getter and setter
 * by the source's type: the design cell's type for cells, the field's type for records, the
 * reader's own type for readers and the engine type code for lists. A null source ends the copy
 * before a typed getter is called. Date times of records and readers travel as floats. A type
 * without a case raises an error, except for list items, where the cell gets no value.
 */
#include "krttransfer.h"
#include "kvncommon/kvncommonfuncs.h"
#include "krtconsts.h"
#include "krterrors.h"
#include "krtfunctions.h"
#include <QBuffer>

namespace {

// Both raise the same message. The second goes through krtValueError and serves the copies that
// read from a cell.
[[noreturn]] void transferNotAllowed() { krtError(krtconst::message(krtconst::msgOperationNotAllowed)); }
[[noreturn]] void transferNotAllowedValue() { krtValueError(krtconst::message(krtconst::msgOperationNotAllowed)); }

// The design type of the cell's design cell; the null type without one.
KRTDataType transferDesignTypeOf(IKRTExtendCell *cell)
{
    IKRTDesignCell *design = cell->designCell();
    // Without a design cell the type is rdtNull, for which the cell copies have a case that writes
    // nothing.
    if (!design)
        return rdtNull;
    const KRTDataType type = design->dataType();
    design->Release();
    return type;
}

// A memory-backed stream the source writes and the target reads from its start.
template <class Save, class Load> void transferThroughStream(Save save, Load load)
{
    auto *stream = new KIStreamImpl;
    IStream *com = stream;
    // The stream starts without an owner here, so this reference keeps it alive through both
    // callbacks; the Release on the normal and on the failing path gives it back.
    com->AddRef();
    try {
        save(com);
        // Writing leaves the position at the end of the data. Without going back to the start, the
        // load would find nothing to read.
        stream->stream()->seek(0);
        load(com);
    } catch (...) {
        com->Release();
        throw;
    }
    com->Release();
}

IKXPData *transferReaderData(IKRTDataReader *reader)
{
    IKRTDataReader2 *second = nullptr;
    // GUID and 64-bit values are read from the data object behind the reader, which is reached
    // through IKRTDataReader2. A reader that does not offer it raises the error.
    if (reader->QueryInterface(IID_IKRTDataReader2, reinterpret_cast<void **>(&second)) != S_OK || !second)
        transferNotAllowed();
    IKXPData *data = second->data();
    second->Release();
    return data;
}

} // namespace

void copyCellToValueObject(IKRTExtendCell *cell, IKRTValueObject *target)
{
    // A null cell pointer is treated like a null cell. The test comes first, so the pointer is not
    // followed when it is null.
    target->setIsNull(!cell || cell->isNull());
    if (target->isNull())
        return;
    switch (krt::baseDataTypeOf(transferDesignTypeOf(cell))) {
    case rdtInteger: target->setAsInteger(cell->asInteger()); break;
    case rdtFloat: target->setAsFloat(cell->asFloat()); break;
    case rdtString: target->setAsString(cell->asString()); break;
    case rdtBoolean: target->setAsBoolean(cell->asBoolean()); break;
    case rdtNull: break;
    default: transferNotAllowedValue();
    }
}

void copyReaderToCell(IKRTDataReader *reader, IKRTExtendCell *cell)
{
    const bool null = reader->isNull();
    cell->setIsNull(null);
    if (null)
        return;
    // A plain type and its record variant share one getter, so rdtInteger and rdtIntegerRecord
    // both end in setAsInteger.
    switch (reader->krtDataType()) {
    case rdtInteger:
    case rdtIntegerRecord: cell->setAsInteger(reader->asInteger()); break;
    case rdtFloat:
    case rdtDateTime:
    case rdtFloatRecord:
    case rdtDateTimeRecord: cell->setAsFloat(reader->asFloat()); break;
    case rdtString:
    case rdtStringRecord: cell->setAsString(reader->asString()); break;
    case rdtBoolean:
    case rdtBooleanRecord: cell->setAsBoolean(reader->asBoolean()); break;
    case rdtBlob:
        transferThroughStream([&](IStream *s) { reader->saveToStream(s); }, [&](IStream *s) { cell->loadFromStream(s); });
        break;
    default: transferNotAllowed();
    }
}

void copyListItemToCell(IKXPListData *list, int index, IKRTExtendCell *cell)
{
    IKXPData *value = nullptr;
    bool listNull = false;
    uint8_t engineType = 0;
    // The list's own null state and type code come from its IKXPData side. When the list lacks
    // that interface the code stays 0, which matches no case below.
    if (list->QueryInterface(IID_IKXPData, reinterpret_cast<void **>(&value)) == S_OK && value) {
        listNull = value->isNull();
        engineType = value->dataType();
        value->Release();
    }
    // The bounds are tested before nullValues, so a bad index gives a null cell and is not passed
    // to the list. The index counts from 0: with three items, 2 is the last one and 3 gives null.
    cell->setIsNull(listNull || index < 0 || index >= list->count() || list->nullValues(index));
    if (cell->isNull())
        return;
    // The type code may be one of the plain numbers or an rdt list or group constant; both lead to
    // the same typed getter.
    switch (engineType) {
    case 20:
    case rdtIntegerRecordList:
    case rdtIntegerGroup: cell->setAsInteger(list->integerValues(index)); break;
    case 22:
    case rdtStringRecordList:
    case rdtStringGroup: cell->setAsString(list->stringValues(index)); break;
    case 21:
    case 24:
    case rdtFloatRecordList:
    case rdtDateTimeRecordList:
    case rdtFloatGroup:
    case rdtDateTimeGroup: cell->setAsFloat(list->floatValues(index)); break;
    case 23:
    case rdtBooleanRecordList:
    case rdtBooleanGroup: cell->setAsBoolean(list->booleanValues(index)); break;
    case 27:
    case rdtInt64RecordList:
    case rdtInt64Group: cell->setAsInt64(list->int64Values(index)); break;
    case 71:
    case rdtUInt64RecordList:
    case rdtUInt64Group: cell->setAsUInt64(list->uint64Values(index)); break;
    case 29:
    case rdtGUIDRecordList: cell->setAsGUID(list->guidValues(index)); break;
    default: break;
    }
}

void copyCellToData(IKRTExtendCell *cell, IKXPData *target)
{
    target->setIsNull(!cell || cell->isNull());
    if (target->isNull())
        return;
    // Covers more types than copyCellToValueObject: blob, GUID and the two 64-bit integers can be
    // written to engine data as well.
    switch (krt::baseDataTypeOf(transferDesignTypeOf(cell))) {
    case rdtInteger: target->setAsInteger(cell->asInteger()); break;
    case rdtFloat: target->setAsFloat(cell->asFloat()); break;
    case rdtString: target->setAsString(cell->asString()); break;
    case rdtBoolean: target->setAsBoolean(cell->asBoolean()); break;
    case rdtBlob:
        transferThroughStream([&](IStream *s) { cell->saveToStream(s); }, [&](IStream *s) { target->loadFromStream(s); });
        break;
    case rdtGUID: target->setAsGUID(cell->asGUID()); break;
    case rdtInt64: target->setAsInt64(cell->asInt64()); break;
    case rdtUInt64: target->setAsUInt64(cell->asUInt64()); break;
    case rdtNull: break;
    default: transferNotAllowedValue();
    }
}

void copyRecordFieldToData(IKRTRecord *record, IKRTFieldSchema *field, IKXPData *target)
{
    if (record->isNull(field)) {
        target->setIsNull(true);
        return;
    }
    // The type declared by the field picks the getter, so the record is read in the form its
    // schema states.
    switch (field->dataType()) {
    case rdtInteger: target->setAsInteger(record->asInteger(field)); break;
    case rdtFloat:
    case rdtDateTime: target->setAsFloat(record->asFloat(field)); break;
    case rdtString: target->setAsString(record->asString(field)); break;
    case rdtBoolean: target->setAsBoolean(record->asBoolean(field)); break;
    case rdtBlob:
        transferThroughStream([&](IStream *s) { record->saveToStream(field, s); },
                          [&](IStream *s) { target->loadFromStream(s); });
        break;
    case rdtGUID: target->setAsGUID(record->asGUID(field)); break;
    case rdtInt64: target->setAsInt64(record->asInt64(field)); break;
    case rdtUInt64: target->setAsUInt64(record->asUInt64(field)); break;
    default: transferNotAllowed();
    }
}

void copyDataWithRecordToData(IKRTDataWithRecord *record, IKRTFieldSchema *field, IKXPData *target)
{
    // The record comes with a reference and is fetched just to see whether there is one. It is
    // released before the values are read, which go through the outer object.
    IKRTRecord *held = record->record();
    // A missing record counts as null, and the order keeps isNull from being asked in that case.
    const bool null = !held || record->isNull(field);
    if (held)
        held->Release();
    if (null) {
        target->setIsNull(true);
        return;
    }
    switch (field->dataType()) {
    case rdtInteger: target->setAsInteger(record->asInteger(field)); break;
    case rdtFloat:
    case rdtDateTime: target->setAsFloat(record->asFloat(field)); break;
    case rdtString: target->setAsString(record->asString(field)); break;
    case rdtBoolean: target->setAsBoolean(record->asBoolean(field)); break;
    case rdtBlob:
    // Vector graphics take the stream path together with blobs here; copyRecordFieldToData has no
    // case for them and raises.
    case rdtVectorGraphic:
        transferThroughStream([&](IStream *s) { record->saveToStream(field, s); },
                          [&](IStream *s) { target->loadFromStream(s); });
        break;
    case rdtGUID: target->setAsGUID(record->asGUID(field)); break;
    case rdtInt64: target->setAsInt64(record->asInt64(field)); break;
    case rdtUInt64: target->setAsUInt64(record->asUInt64(field)); break;
    default: transferNotAllowed();
    }
}

void copyReaderToValueObject(IKRTDataReader *reader, IKRTValueObject *target)
{
    target->setIsNull(reader->isNull());
    if (target->isNull())
        return;
    switch (reader->krtDataType()) {
    case rdtInteger:
    case rdtIntegerRecord: target->setAsInteger(reader->asInteger()); break;
    case rdtFloat:
    case rdtDateTime:
    case rdtFloatRecord:
    case rdtDateTimeRecord: target->setAsFloat(reader->asFloat()); break;
    case rdtString:
    case rdtStringRecord: target->setAsString(reader->asString()); break;
    case rdtBoolean:
    case rdtBooleanRecord: target->setAsBoolean(reader->asBoolean()); break;
    case rdtGUID: {
        IKXPData *data = transferReaderData(reader);
        target->setAsGUID(data->asGUID());
        break;
    }
    case rdtInt64: target->setAsInt64(transferReaderData(reader)->asInt64()); break;
    case rdtUInt64: target->setAsUInt64(transferReaderData(reader)->asUInt64()); break;
    // Blob readers end here too, as this copy has no stream path; copyReaderToCell does have one.
    default: transferNotAllowed();
    }
}

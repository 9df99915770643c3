// The binary image of a record: its field values in field order, each a status byte and, when
// the value is present, the value in its data type's stream form.
#include "ktbrecordstream.h"
#include "ktbrecord.h"
#include "ktbrecordinput.h"

#include "kbinaryio.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbmessages.h"
#include "ktbtable.h"
#include <QIODevice>
#include <QVarLengthArray>
#include <QtEndian>
#include <algorithm>

using namespace ktbslot;
using namespace KTBSlot;

namespace {
// readFields fills the four placeholders in order with table name, field name, found length and
// limit.
const char *const kTextLongerThanField = "A record of table [%s] holds in field [%s] a text of %s characters, more than the field's %s";

[[noreturn]] void streamError(CKTBTable *table)
{
    ktbErrorFmt(QString::fromUtf8(KTBMsg::TableStreamReadError), table ? table->fullName() : QString(),
                KTBCode::Unnumbered);
}

// Clears the two bits that belong to the record in memory. storedStatus rejects a stream byte with
// Bound set, so a slot byte written unmasked could make the image unreadable.
inline uint8_t writtenStatus(const uint8_t *slot) { return uint8_t(slot[0] & ~(WorkMark | Bound)); }
// Decides on both sides whether value bytes follow the status byte. Writer and reader must apply
// the same test, because the stream has no field lengths by which a reader could find its place
// again. DataNull alone does not count as missing.
inline bool hasValue(uint8_t status) { return !(status & (Null | Invalid)); }

// A status byte as a writer writes it: never the bound bit, which it clears and no reader does,
// nor the one no slot has. The working mark, cleared by the readers, is let pass.
inline uint8_t storedStatus(CKTBRecordInput &in, CKTBTable *table)
{
    const uint8_t status = in.fixed<uint8_t>();
    if (status & (Bound | 0x80))
        streamError(table);
    // The byte comes back with WorkMark possibly still set; readFields clears that bit once the
    // field is done.
    return status;
}
} // namespace

// Writes the bare value without its status, so callers test hasValue first. The forms here and in
// readValue must change together, since nothing in the stream tells the type. A type without a
// case writes no bytes, and readValue likewise reads none for it.
void CKTBRecord::writeValue(QIODevice *device, const uint8_t *s, int dataType, bool unicode)
{
    if (!device)
        return;
    switch (dataType) {
    case dtString: writeShortStrToStream(device, textAt(s + 1), unicode); break;
    case dtText: writeStrToStream(device, textAt(s + 1), unicode); break;
    case dtBoolean:
    case dtByte: writeToStream(device, char(valueAt<uint8_t>(s))); break;
    // The slot keeps 16 bits but the stream one byte: -3 is 0xFFFD in the slot, goes out as 0xFD,
    // and readValue widens it from int8_t back to -3. The form carries -128 to 127.
    case dtShortInt: writeToStream(device, char(valueAt<int16_t>(s) & 0xFF)); break;
    case dtLongInt: writeToStream(device, int(valueAt<int32_t>(s))); break;
    // A word travels as its 16 bits whatever the sign: 40000 is written as -25536, both 0x9C40,
    // and reading restores the same bits.
    case dtSmallInt:
    case dtWord: writeToStream(device, qint16(valueAt<int16_t>(s))); break;
    case dtDouble:
    case dtDecimal:
    case dtDateTime: writeToStream(device, valueAt<double>(s)); break;
    case dtBlob: {
        // The length is taken from the slot only when the cell has a block, so a blob without one
        // is written with length 0 and no bytes.
        const char *block = blobBlock(s);
        const int32_t length = block ? blobLength(s) : 0;
        writeBytesToStream(device, block, length);
        break;
    }
    case dtInt64:
    case dtUInt64: writeToStream(device, qint64(valueAt<int64_t>(s))); break;
    case dtGUID: writeBytesToStream(device, s + 1, int(sizeof(GUID))); break;
    default: break;
    }
}

// Reads the value that follows a status byte already stored in the slot. With a tail, texts may be
// packed into the record's value block; without one they become QStrings in their cells.
void CKTBRecord::readValue(CKTBRecordInput &in, uint8_t *s, int dataType, bool unicode, CKTBTextTail *tail)
{
    if (m_table)
        m_table->noteChange();
    switch (dataType) {
    case dtString:
        // A packed cell word has its lowest bit set, so 0 is free to mean that nothing was packed;
        // the text is then read as an ordinary QString.
        if (const uint64_t word = tail ? in.shortStrToTail(unicode, *tail) : 0)
            setTextWordAt(s + 1, word);
        else
            setTextAt(s + 1, in.shortStr(unicode));
        break;
    case dtText:
        if (const uint64_t word = tail ? in.strToTail(unicode, *tail) : 0)
            setTextWordAt(s + 1, word);
        else
            setTextAt(s + 1, in.str(unicode));
        break;
    case dtBoolean:
    case dtByte: setValueAt<uint8_t>(s, in.fixed<uint8_t>()); break;
    case dtShortInt: setValueAt<int16_t>(s, int16_t(in.fixed<int8_t>())); break;
    case dtLongInt: setValueAt<int32_t>(s, in.fixed<int32_t>()); break;
    case dtSmallInt:
    case dtWord: setValueAt<int16_t>(s, in.fixed<int16_t>()); break;
    case dtDouble:
    case dtDecimal:
    case dtDateTime: {
        // The eight bytes are read as an integer and copied bit for bit, because the slot is
        // packed and the value must not pass through a numeric conversion.
        const uint64_t bits = in.fixed<uint64_t>();
        double v;
        std::memcpy(&v, &bits, sizeof(v));
        setValueAt<double>(s, v);
        break;
    }
    case dtBlob: {
        // The old block goes first, which also zeroes length and cell. A zero length or a failed
        // read therefore leaves an empty blob and no pointer to freed memory.
        freeBlob(s);
        // The length is checked against what the device still holds before anything is
        // allocated.
        const int32_t length = in.fixed<int32_t>();
        // A negative length would turn into a huge size once storeBlobBytes converts it to size_t.
        if (length < 0)
            streamError(m_table);
        if (length > 0) {
            const QByteArray bytes = in.blob(length);
            storeBlobBytes(s, bytes.constData(), length);
        }
        break;
    }
    case dtInt64:
    case dtUInt64: setValueAt<int64_t>(s, in.fixed<int64_t>()); break;
    case dtGUID: {
        // The 16 bytes, or the braced text form of older writers.
        const QByteArray bytes = in.byteArray();
        // Zeroed beforehand, so an empty byte array gives the all-zero GUID. Exactly 16 bytes are
        // taken raw, and another non-empty length is parsed as text.
        GUID g{};
        if (bytes.size() == int(sizeof(GUID)))
            std::memcpy(&g, bytes.constData(), sizeof(GUID));
        else if (!bytes.isEmpty())
            g = strToGUID(QString::fromLatin1(bytes));
        std::memcpy(s + 1, &g, sizeof(GUID));
        break;
    }
    default: break;
    }
}

void CKTBRecord::readFlagsAndValue(CKTBRecordInput &in, uint8_t *s, int dataType, bool unicode, CKTBTextTail *tail)
{
    s[0] = storedStatus(in, m_table);
    if (hasValue(s[0]))
        readValue(in, s, dataType, unicode, tail);
}

// Writes the fields in schema order and returns their count, or 0 without a schema or values. A
// null device writes nothing but still returns the count. loadFromInput must be given the same
// withComputed and unicode, as neither is recorded here.
int CKTBRecord::saveToDevice(QIODevice *device, bool withComputed, bool unicode)
{
    CKTBTableSchema *ts = tableSchema();
    if (!ts || !m_values)
        return 0;
    const int count = schemaCount(ts);
    auto writeStatus = [device](uint8_t status) {
        if (device)
            writeToStream(device, char(status));
    };
    for (int i = 0; i < count; ++i) {
        CKTBFieldSchema *fs = schemaItem(ts, i);
        const uint8_t *s = m_values + fs->recordOffset();
        const uint8_t status = writtenStatus(s);
        const int type = slotType(fs);
        switch (fs->fieldKind()) {
        case fkEnum:
            // The code goes out as a 32-bit integer whatever the field's data type, matching the
            // dtLongInt that slotType reports for an enumeration.
            writeStatus(status);
            if (device && hasValue(status))
                writeToStream(device, int(valueAt<int32_t>(s)));
            break;
        case fkExpr:
            if (withComputed) {
                writeStatus(status);
                if (hasValue(status))
                    writeValue(device, s, type, unicode);
            } else {
                writeStatus(status);
            }
            // The expression text follows even when the status says null or the computed value was
            // left out, so the reader has to take it off the stream in those cases too.
            if (device)
                writeStrToStream(device, textAt(m_values + fs->auxiliaryOffset()), unicode);
            break;
        case fkCalc:
            // Without computed values a calculated field leaves no trace in the image, not even a
            // status byte; the reader skips it on the same condition.
            if (withComputed) {
                writeStatus(status);
                if (hasValue(status))
                    writeValue(device, s, type, unicode);
            }
            break;
        case fkNullExprData:
            writeStatus(status);
            // A value marked DataNull is written only along with computed values. The status keeps
            // the mark, so readFields can repeat this test and knows whether bytes follow.
            if (hasValue(status) && (!(status & DataNull) || withComputed))
                writeValue(device, s, type, unicode);
            break;
        case fkNestedTable: {
            CKTBTable *nested = nestedTable(fs);
            // Without a nested table there are no records to follow; the reader then skips.
            writeStatus(nested ? 0 : Null);
            if (nested && device)
                nested->saveRecordsToStream(device, withComputed, unicode);
            break;
        }
        default:
            writeStatus(status);
            if (hasValue(status))
                writeValue(device, s, type, unicode);
            break;
        }
    }
    return count;
}

namespace {
// Turns stored positions into steps that carry slot offset, type and present kind, so that reading
// a record needs no schema lookups for them. The steps must arrive default-constructed. In a
// schema of five fields, position 4 gets no next field, and position 7 keeps a null fs, which
// readFields reports as a stream error.
void storedFieldSteps(CKTBTableSchema *ts, const QVector<int32_t> &fieldPositions, const QVector<int32_t> &storedKinds,
                CKTBFieldStep *steps)
{
    const int count = schemaCount(ts);
    for (int n = 0; n < fieldPositions.size(); ++n) {
        CKTBFieldStep &step = steps[n];
        const int p = fieldPositions[n];
        step.stored = storedKinds[n];
        if (p < 0 || p >= count)
            continue;
        step.fs = schemaItem(ts, p);
        step.offset = step.fs->recordOffset();
        step.type = slotType(step.fs);
        step.kind = step.fs->fieldKind();
        step.next = p + 1 < count ? schemaItem(ts, p + 1) : nullptr;
    }
}
} // namespace

void CKTBRecord::loadFromDevice(QIODevice *device, bool withComputed, bool split, const QVector<int32_t> &fieldPositions,
                                const QVector<int32_t> &storedKinds, bool unicode)
{
    if (!device)
        return;
    CKTBRecordInput in(device, m_table);
    loadFromInput(in, withComputed, split, fieldPositions, storedKinds, unicode);
}

// Reads one record whose fields were stored at the given positions and with the given kinds, which
// may differ from the schema's present kinds. Without a schema or values the input is left unread.
void CKTBRecord::loadFromInput(CKTBRecordInput &in, bool withComputed, bool split, const QVector<int32_t> &fieldPositions,
                               const QVector<int32_t> &storedKinds, bool unicode)
{
    CKTBTableSchema *ts = tableSchema();
    if (!ts || !m_values)
        return;
    // storedFieldSteps indexes the kinds by the position list, so a shorter kind list would be
    // read past its end.
    if (storedKinds.size() < fieldPositions.size())
        streamError(m_table);
    // The records of a block share their steps.
    const int n = fieldPositions.size();
    const CKTBFieldStep *steps;
    QVarLengthArray<CKTBFieldStep, 16> own;
    CKTBRecordLayout *shared = ktbSharedLayout(ts);
    // Compares the lists' data addresses, not their contents, which keeps the test cheap for each
    // record. Equal lists in separate buffers merely cause the steps to be built again.
    if (shared && shared->stepPositions.constData() == fieldPositions.constData() &&
        shared->stepKinds.constData() == storedKinds.constData() && int(shared->steps.size()) == n) {
        steps = shared->steps.data();
    } else {
        own.resize(n);
        storedFieldSteps(ts, fieldPositions, storedKinds, own.data());
        steps = own.constData();
        if (shared) {
            shared->steps.assign(own.constData(), own.constData() + n);
            shared->stepPositions = fieldPositions;
            shared->stepKinds = storedKinds;
        }
    }
    // Texts go straight into the value block's tail; a record read again keeps the tail it has.
    CKTBTextTail tailSpace(blockBytes());
    CKTBTextTail *tail = m_textCount > 0 && m_tailBytes == 0 ? &tailSpace : nullptr;
    try {
        readFields(in, withComputed, split, steps, n, unicode, tail);
    } catch (...) {
        // Cells filled before the failure may hold words with offsets into the tail, so the tail
        // has to be dropped here as it is committed after a full read.
        if (tail)
            dropTail();
        throw;
    }
    if (tail)
        commitTail(*tail);
}

// Two kinds steer each field: the stored kind tells which bytes are in the stream, the present
// kind tells what the slot may hold. Mixing them up either loses the place in the stream or writes
// a value into a slot not laid out for it.
void CKTBRecord::readFields(CKTBRecordInput &in, bool withComputed, bool split, const CKTBFieldStep *steps, int count,
                            bool unicode, CKTBTextTail *tail)
{
    if (m_table)
        m_table->noteChange();
    for (int n = 0; n < count; ++n) {
        const CKTBFieldStep &step = steps[n];
        CKTBFieldSchema *fs = step.fs;
        // A field outside the schema cannot be skipped, since the size of its value follows from a
        // type that is known only through the schema.
        if (!fs)
            streamError(m_table);
        const int stored = step.stored;
        uint8_t *s = m_values + step.offset;
        const int type = step.type;
        const int kind = step.kind;
        CKTBFieldSchema *next = step.next;
        try {
            switch (stored) {
            case fkEnum: {
                s[0] = storedStatus(in, m_table);
                if (hasValue(s[0])) {
                    const int32_t code = in.fixed<int32_t>();
                    // Only a 32-bit slot takes the code; another layout would be overwritten.
                    if (type == dtLongInt)
                        setValueAt<int32_t>(s, code);
                    else
                        s[0] |= Null | DataNull;
                }
                break;
            }
            case fkExpr: {
                if (withComputed)
                    readFlagsAndValue(in, s, type, unicode, tail);
                else
                    s[0] = storedStatus(in, m_table);
                // Read even when no field takes it, or the next field would start in the middle of
                // this text.
                const QString text = in.str(unicode);
                // In the split form the expression text belongs to the field after this one. It is
                // dropped if that field holds no text, and an empty text makes it null.
                if (split) {
                    if (next && holdsText(next)) {
                        uint8_t *ns = m_values + next->recordOffset();
                        setTextAt(ns + 1, text);
                        if (text.isEmpty())
                            ns[0] |= Null | DataNull;
                        else
                            ns[0] &= uint8_t(~(Null | DataNull));
                    }
                } else if (kind == fkExpr) {
                    setTextAt(m_values + fs->auxiliaryOffset(), text);
                }
                break;
            }
            case fkCalc:
                if (withComputed)
                    readFlagsAndValue(in, s, type, unicode, tail);
                break;
            case fkNullExprData: {
                s[0] = storedStatus(in, m_table);
                if (hasValue(s[0]) && (!(s[0] & DataNull) || withComputed))
                    readValue(in, s, type, unicode, tail);
                if (split) {
                    const int nextType = next ? slotType(next) : -1;
                    if (nextType == dtBoolean || nextType == dtByte) {
                        uint8_t *ns = m_values + next->recordOffset();
                        // The DataNull mark moves into the following boolean or byte field as 1 or
                        // 0. This must happen before the mark is cleared in this field's own
                        // status below.
                        setValueAt<uint8_t>(ns, (s[0] & DataNull) ? 1 : 0);
                        ns[0] &= uint8_t(~(Null | Invalid | DataNull));
                    }
                    s[0] &= uint8_t(~(Null | DataNull));
                }
                break;
            }
            case fkNestedTable: {
                // A writer marks a nested table there or not, and nothing else.
                s[0] = storedStatus(in, m_table);
                // Any status bit besides Null means the bytes are not a nested table header, and
                // reading on would take arbitrary data for records.
                if (s[0] & ~Null)
                    streamError(m_table);
                if (!(s[0] & Null)) {
                    CKTBTable *nested = nestedTable(fs);
                    // The block cannot be stepped over without its table.
                    if (!nested)
                        streamError(m_table);
                    nested->loadRecordsFromStream(in.device(), withComputed);
                }
                break;
            }
            default:
                s[0] = storedStatus(in, m_table);
                if (!hasValue(s[0]))
                    break;
                // The common fixed forms without a call.
                if (type == dtLongInt) {
                    setValueAt<int32_t>(s, in.fixed<int32_t>());
                } else if (type == dtDouble || type == dtDecimal || type == dtDateTime) {
                    const uint64_t bits = in.fixed<uint64_t>();
                    std::memcpy(s + 1, &bits, sizeof(bits));
                } else {
                    readValue(in, s, type, unicode, tail);
                }
                break;
            }
        } catch (...) {
            // A field the stream broke off in is left null, not half read.
            if (kind != fkNestedTable) {
                // The status byte was stored before its value was read, so without this the slot
                // would claim a value that did not arrive. The exception then goes on to the
                // caller.
                emptySlot(fs, s);
                s[0] = Null | DataNull;
            }
            throw;
        }
        // A text no longer than its field takes, as every writer stored it.
        if ((type == dtString || type == dtText) && kind != fkNestedTable && hasValue(s[0])) {
            // A positive field length is the limit; otherwise dtString is held to 65535 characters
            // and dtText is not checked. With a length of 20, a text of 25 characters empties the
            // slot and raises the error, while 20 characters pass.
            const int limit = fs->strLength() > 0 ? fs->strLength() : (type == dtString ? 65535 : 0);
            const int length = limit > 0 ? textLengthAt(s + 1) : 0;
            if (length > limit) {
                emptySlot(fs, s);
                s[0] = Null | DataNull;
                // The names are the file's texts, put in as they are.
                ktbError(format(getKTBi18nStr(kTextLongerThanField),
                                QList<QVariant>{m_table ? m_table->fullName() : QString(), fs->fieldName(),
                                                QString::number(length), QString::number(limit)}),
                         KTBCode::Unnumbered);
            }
        }
        if (!hasValue(s[0]) && kind != fkNestedTable) {
            // A value the stream does not carry leaves nothing behind in the slot.
            const uint8_t status = s[0];
            // The status is saved around emptySlot so that the marks read from the stream, such as
            // Invalid, outlast the clearing.
            emptySlot(fs, s);
            s[0] = status;
        }
        // Only the two expression kinds may be DataNull without being Null. For the other kinds
        // the mark is completed to a plain null, for instance when a field written as
        // fkNullExprData is now ordinary data.
        if ((s[0] & DataNull) && !(s[0] & Null) && kind != fkExpr && kind != fkNullExprData)
            s[0] |= Null;
        // Both bits describe work in progress on a record in memory and must not be taken over
        // from a stream.
        s[0] &= uint8_t(~(WorkMark | DeferredCheck));
    }
}

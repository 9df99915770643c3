// Slot-level reads and writes of a record and its by-name and by-position interface operations.
#include "ktbrecord.h"
#include "ktbrecordstream.h"

#include "kconvert.h"
#include "kdatetime.h"
#include "ki18n.h"
#include "ktbcommandcenter.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbfield.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbtable.h"
#include "ktextfuncs.h"
#include <QUuid>
#include <limits>

using namespace ktbslot;
using namespace KTBSlot;

namespace {

// Releases a field reference on every road out.
struct FieldRef {
    // Takes over a reference that is already counted and adds none. The object must not be copied,
    // because each copy would release the field again.
    explicit FieldRef(CKTBField *f) : field(f) {}
    ~FieldRef() { static_cast<IKTBField *>(field)->Release(); }
    IKTBField *operator->() const { return field; }
    CKTBField *field;
};

// The bounds are passed as text and filled in two passes; the literal %d keeps the second
// placeholder for the second call. Bounds 0 and 255 put 0 in first and 255 next.
QString boundsMessage(int64_t low, int64_t high)
{
    const QString message = format(getKTBi18nStr(KTBMsg::ValueOutOfBounds), int64ToStr(low), QStringLiteral("%d"));
    return format(message, int64ToStr(high), QStringLiteral("%d"));
}

// Gives the permitted range of the integer types up to 32 bits. For other types it returns false
// and leaves low and high unset, so callers must test the result before they use them.
bool integerRange(int type, int64_t &low, int64_t &high)
{
    switch (type) {
    case dtShortInt: low = -128; high = 127; return true;
    case dtByte: low = 0; high = 255; return true;
    case dtSmallInt: low = -32768; high = 32767; return true;
    case dtWord: low = 0; high = 65535; return true;
    case dtLongInt: low = std::numeric_limits<int32_t>::min(); high = std::numeric_limits<int32_t>::max(); return true;
    default: return false;
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Checks

uint8_t *CKTBRecord::checkedSlot(CKTBFieldSchema *fs)
{
    if (!m_values || !fs)
        ktbRecordError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    uint8_t *s = m_values + fs->recordOffset();
    if (s[0] & Invalid)
        ktbErrorFmt(getKTBi18nStr(KTBMsg::FieldValueIllegal), fs->fieldName(), KTBCode::FieldValueIllegal);
    return s;
}

// The road for writes. It reports a change to the table before anything is written, even if the
// write is refused afterwards. Reads should use peekSlot or checkedSlot, which report nothing.
uint8_t *CKTBRecord::slot(const CKTBFieldSchema *fs) const
{
    if (m_table)
        m_table->noteChange();
    return m_values && fs ? m_values + const_cast<CKTBFieldSchema *>(fs)->recordOffset() : nullptr;
}

// Gives null instead of raising and does not look at the flags, so it also works for invalid
// slots.
const uint8_t *CKTBRecord::peekSlot(const CKTBFieldSchema *fs) const
{
    return m_values && fs ? m_values + const_cast<CKTBFieldSchema *>(fs)->recordOffset() : nullptr;
}

// Must not return: several callers have no return statement after it and would otherwise run on
// with a slot of the wrong type.
void CKTBRecord::raiseTypeDisabled(CKTBFieldSchema *fs)
{
    ktbFieldError(getKTBi18nStr(KTBMsg::OperationDisabledForType), static_cast<IKTBField *>(fieldAt(fs->index())),
                  KTBCode::OperationDisabledForType);
}

// A message declared for the field takes precedence over the general one; the error code stays the
// same either way.
void CKTBRecord::raiseFieldError(CKTBFieldSchema *fs, const QString &message, int code)
{
    const QString own = fs->constraintErrMsg();
    ktbFieldError(own.isEmpty() ? message : own, static_cast<IKTBField *>(fieldAt(fs->index())), code);
}

// ---------------------------------------------------------------------------------------------
// Reads

bool CKTBRecord::isFieldNull(CKTBFieldSchema *fs) { return checkedSlot(fs)[0] & Null; }
// DataNull is kept apart from Null for expression fields. There Null describes the calculated
// value, while DataNull tells whether an expression text is present.
bool CKTBRecord::dataIsNull(CKTBFieldSchema *fs) { return checkedSlot(fs)[0] & DataNull; }

// Does not raise, so callers can ask this before a read that would. A record without a value block
// answers false.
bool CKTBRecord::isInvalid(CKTBFieldSchema *fs)
{
    const uint8_t *s = peekSlot(fs);
    return s && (s[0] & Invalid);
}

// Gives the raw flags even for an invalid slot, unlike the reads that go through checkedSlot.
uint8_t CKTBRecord::statusByte(CKTBFieldSchema *fs)
{
    const uint8_t *s = peekSlot(fs);
    if (!s)
        ktbRecordError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    return s[0];
}

// Replaces all flags at once and leaves the value bytes alone. To change a single flag the caller
// has to merge it into the present status first.
void CKTBRecord::setStatusByte(CKTBFieldSchema *fs, uint8_t status)
{
    uint8_t *s = slot(fs);
    if (!s)
        ktbRecordError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    s[0] = status;
}

int32_t CKTBRecord::fieldAsInteger(CKTBFieldSchema *fs)
{
    const uint8_t *s = checkedSlot(fs);
    const int type = slotType(fs);
    // The type is checked before the null flag, so reading a field of the wrong type raises even
    // if it is empty.
    if (dataTypeCategory(KTBDataType(type)) != dcInteger)
        raiseTypeDisabled(fs);
    // Null reads as 0; callers that must tell the two apart ask isFieldNull.
    if (s[0] & Null)
        return 0;
    // Each type is read at the width and sign it was stored with. A dtByte holding 200 therefore
    // gives 200 and not -56.
    switch (type) {
    case dtShortInt:
    case dtSmallInt: return valueAt<int16_t>(s);
    case dtByte: return valueAt<uint8_t>(s);
    case dtWord: return valueAt<uint16_t>(s);
    default: return valueAt<int32_t>(s);
    }
}

int64_t CKTBRecord::fieldAsInt64(CKTBFieldSchema *fs)
{
    const uint8_t *s = checkedSlot(fs);
    const int category = dataTypeCategory(KTBDataType(slotType(fs)));
    // Narrower integers are widened by fieldAsInteger, which also turns null into 0.
    if (category == dcInteger)
        return fieldAsInteger(fs);
    if (category != dcInt64)
        raiseTypeDisabled(fs);
    // An unsigned 64-bit slot is read as signed with the same bits: 18446744073709551615 comes out
    // as -1.
    return (s[0] & Null) ? 0 : valueAt<int64_t>(s);
}

uint64_t CKTBRecord::fieldAsUInt64(CKTBFieldSchema *fs)
{
    // The cast back restores what fieldAsInt64 reinterpreted, so -1 is 18446744073709551615 again
    // for an unsigned slot.
    return static_cast<uint64_t>(fieldAsInt64(fs));
}

double CKTBRecord::fieldAsFloat(CKTBFieldSchema *fs)
{
    const uint8_t *s = checkedSlot(fs);
    const int type = slotType(fs);
    switch (dataTypeCategory(KTBDataType(type))) {
    // No null test is needed in this case, because fieldAsInteger already gives 0.
    case dcInteger: return fieldAsInteger(fs);
    case dcFloat:
    case dcDateTime: return (s[0] & Null) ? 0.0 : valueAt<double>(s);
    case dcInt64:
        if (s[0] & Null)
            return 0.0;
        // Unsigned values must be converted as unsigned; read as signed, anything from 2^63 on
        // would become a negative double.
        return type == dtUInt64 ? double(valueAt<uint64_t>(s)) : double(valueAt<int64_t>(s));
    default: raiseTypeDisabled(fs);
    }
}

bool CKTBRecord::fieldAsBoolean(CKTBFieldSchema *fs)
{
    const uint8_t *s = checkedSlot(fs);
    if (slotType(fs) != dtBoolean)
        raiseTypeDisabled(fs);
    // Null reads as false, and any stored byte other than 0 as true.
    return !(s[0] & Null) && valueAt<uint8_t>(s) != 0;
}

GUID CKTBRecord::fieldAsGUID(CKTBFieldSchema *fs)
{
    const uint8_t *s = checkedSlot(fs);
    if (slotType(fs) != dtGUID)
        raiseTypeDisabled(fs);
    // Starts zeroed, so null gives the all-zero GUID. The bytes are copied with memcpy because the
    // value begins one byte into the slot and need not be aligned for the structure.
    GUID g{};
    if (!(s[0] & Null))
        std::memcpy(&g, s + 1, sizeof(GUID));
    return g;
}

// Raw bytes exist for blobs and GUIDs. Null, nested tables, enums and the other types give an
// empty array and do not raise.
QByteArray CKTBRecord::fieldAsByteArray(CKTBFieldSchema *fs)
{
    const uint8_t *s = checkedSlot(fs);
    if ((s[0] & Null) || fs->fieldKind() == fkNestedTable || fs->fieldKind() == fkEnum)
        return QByteArray();
    switch (slotType(fs)) {
    case dtBlob: {
        const char *block = blobBlock(s);
        // A blob slot may have no block at all; that reads as empty too. Otherwise the returned
        // array holds its own copy of the bytes.
        return block ? QByteArray(block, blobLength(s)) : QByteArray();
    }
    case dtGUID: return QByteArray(reinterpret_cast<const char *>(s + 1), int(sizeof(GUID)));
    default: return QByteArray();
    }
}

// Reads the text of the formula, not its result. It does not go through checkedSlot, so the text
// can still be read while the calculated value is marked Invalid.
QString CKTBRecord::expressionText(CKTBFieldSchema *fs)
{
    if (!m_values || !fs)
        ktbRecordError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    if (fs->fieldKind() != fkExpr)
        ktbFieldError(getKTBi18nStr(KTBMsg::NotAllowedForFieldType), static_cast<IKTBField *>(fieldAt(fs->index())),
                      KTBCode::NotAllowedForFieldType);
    // The text sits at an offset of its own, apart from the slot that takes the calculated value.
    return textAt(m_values + fs->auxiliaryOffset());
}

// Gives the display text of a value. Null gives an empty text, while an invalid slot raises as in
// the other reads.
QString CKTBRecord::fieldAsString(CKTBFieldSchema *fs)
{
    const uint8_t *s = checkedSlot(fs);
    // A nested-table field has no value of its own; its schema gives no text for it yet.
    if (fs->fieldKind() == fkNestedTable)
        return QString();
    if (s[0] & Null)
        return QString();
    // An enum stores a code, and its text is the name at the code's position. With the codes 10,
    // 20, 30 and the names A, B, C, code 20 is at position 1 and gives B; code 25 is not found and
    // raises.
    if (fs->fieldKind() == fkEnum) {
        const int32_t code = valueAt<int32_t>(s);
        const QList<int32_t> *codes = fs->enumValues();
        const QStringList *names = fs->enumNames();
        const int at = codes ? codes->indexOf(code) : -1;
        if (at < 0 || !names || at >= names->size())
            ktbErrorFmtInt(getKTBi18nStr(KTBMsg::EnumValueNotExist), code, KTBCode::EnumValueNotExist);
        return names->at(at);
    }
    switch (slotType(fs)) {
    case dtString:
    case dtText: return textAt(s + 1);
    case dtBoolean: return boolToStr(valueAt<uint8_t>(s) != 0, true);
    case dtLongInt:
    case dtShortInt:
    case dtByte:
    case dtSmallInt:
    case dtWord: return intToStr(fieldAsInteger(fs));
    case dtDouble: return floatToStr(valueAt<double>(s));
    case dtDecimal: {
        QString text = floatToStr(valueAt<double>(s));
        const int precision = fs->precision();
        // Decimals are padded with zeros up to the field's precision. With precision 2, 7 becomes
        // 7.00 and 3.5 becomes 3.50. Digits beyond the precision are kept, and a text in exponent
        // form is left alone, since zeros at its end would change the exponent.
        if (!text.contains(QLatin1Char('e'), Qt::CaseInsensitive) && !fs->ignoreZero() && precision > 0) {
            int dot = text.indexOf(QLatin1Char('.'));
            // Without a decimal point one is added, and dot is set to its place, so the digit
            // count below starts at 0.
            if (dot < 0) {
                dot = text.size();
                text += QLatin1Char('.');
            }
            const int digits = text.size() - dot - 1;
            if (digits < precision)
                text += QString(precision - digits, QLatin1Char('0'));
        }
        return text;
    }
    case dtDateTime: return dateTimeToStr(valueAt<double>(s));
    case dtBlob: {
        const char *block = blobBlock(s);
        // The text ends at the first zero byte or at the blob's length, whichever comes first. The
        // bytes are taken as Latin-1.
        return block ? QString::fromLatin1(block, int(qstrnlen(block, uint(blobLength(s))))) : QString();
    }
    case dtInt64: return int64ToStr(valueAt<int64_t>(s));
    case dtUInt64: return uint64ToStr(valueAt<uint64_t>(s));
    case dtGUID: return GUIDToStr(fieldAsGUID(fs));
    default: return QString();
    }
}

// Null gives an invalid QVariant, which the key comparison of the relations takes for no key at
// all.
QVariant CKTBRecord::fieldAsVariant(CKTBFieldSchema *fs)
{
    const uint8_t *s = checkedSlot(fs);
    const int type = slotType(fs);
    // Tables are refused before the null test, so the answer for such a field does not depend on
    // its flags.
    if (type == dtTable)
        raiseTypeDisabled(fs);
    if (s[0] & Null)
        return QVariant();
    switch (type) {
    case dtString:
    case dtText: return QVariant(fieldAsString(fs));
    case dtBoolean: return QVariant(valueAt<uint8_t>(s) != 0);
    // The integer types up to 32 bits all become a plain int. A dtByte 5 and a dtLongInt 5 are
    // thus equal variants, which matters where a foreign key and a primary key differ in width.
    case dtLongInt: return QVariant(int(valueAt<int32_t>(s)));
    case dtShortInt:
    case dtSmallInt: return QVariant(int(valueAt<int16_t>(s)));
    case dtByte: return QVariant(int(valueAt<uint8_t>(s)));
    case dtWord: return QVariant(int(valueAt<uint16_t>(s)));
    // A date leaves as its day number, a double, and not as a QDateTime.
    case dtDouble:
    case dtDecimal:
    case dtDateTime: return QVariant(valueAt<double>(s));
    case dtBlob: return QVariant(fieldAsByteArray(fs));
    case dtInt64: return QVariant(qlonglong(valueAt<int64_t>(s)));
    case dtGUID: return QVariant(GUIDToUuid(fieldAsGUID(fs)));
    case dtUInt64: return QVariant(qulonglong(valueAt<uint64_t>(s)));
    default: raiseTypeDisabled(fs);
    }
}

// ---------------------------------------------------------------------------------------------
// Raw writes

namespace {
// Closes every successful write of a value. For expression fields DataNull is left alone, because
// storing a result says nothing about whether the field has an expression text.
inline void markWritten(CKTBFieldSchema *fs, uint8_t *s)
{
    s[0] &= uint8_t(~(Null | Invalid));
    if (fs->fieldKind() != fkExpr)
        s[0] &= uint8_t(~DataNull);
}
} // namespace

// Lets go of the text or blob the slot holds, without touching the status flags. Number bytes stay
// as they are; they just stop counting once the caller sets Null.
void CKTBRecord::emptySlot(CKTBFieldSchema *fs, uint8_t *s)
{
    if (fs->fieldKind() == fkNestedTable)
        return;
    if (holdsText(fs))
        setTextAt(s + 1, QString());
    else if (slotType(fs) == dtBlob)
        freeBlob(s);
}

// Takes the slot address from the caller and does not report a change itself. Invalid is cleared
// along with it: a slot set to null is a valid slot.
void CKTBRecord::markNull(CKTBFieldSchema *fs, uint8_t *s)
{
    emptySlot(fs, s);
    s[0] = uint8_t((s[0] | Null) & ~Invalid);
    if (fs->fieldKind() != fkExpr)
        s[0] |= DataNull;
}

void CKTBRecord::storeInteger(CKTBFieldSchema *fs, int32_t value)
{
    uint8_t *s = slot(fs);
    if (!s)
        ktbRecordError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    const int type = slotType(fs);
    int64_t low, high;
    // A dtLongInt takes every int32_t, so it needs no test. For a dtByte, 300 is outside 0 to 255
    // and raises before the slot is written.
    if (type != dtLongInt && integerRange(type, low, high) && (value < low || value > high)) {
        raiseFieldError(fs, boundsMessage(low, high), KTBCode::ValueOutOfBounds);
    }
    switch (type) {
    case dtShortInt:
    case dtSmallInt: setValueAt<int16_t>(s, int16_t(value)); break;
    case dtWord: setValueAt<uint16_t>(s, uint16_t(value)); break;
    case dtByte: setValueAt<uint8_t>(s, uint8_t(value)); break;
    // The value is widened with its sign, so that the full eight bytes of the slot are set.
    case dtInt64:
    case dtUInt64: setValueAt<int64_t>(s, int64_t(value)); break;
    case dtLongInt: setValueAt<int32_t>(s, value); break;
    default: raiseTypeDisabled(fs);
    }
    markWritten(fs, s);
}

// 64-bit slots take the value as it is. Every narrower type is checked against its range first and
// then handed to storeInteger.
void CKTBRecord::storeInt64(CKTBFieldSchema *fs, int64_t value)
{
    uint8_t *s = slot(fs);
    if (!s)
        ktbRecordError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    const int type = slotType(fs);
    if (type == dtInt64 || type == dtUInt64) {
        setValueAt<int64_t>(s, value);
        markWritten(fs, s);
        return;
    }
    // A narrower slot takes the value only when it fits; 64 bits would overrun it.
    int64_t low, high;
    if (!integerRange(type, low, high))
        raiseTypeDisabled(fs);
    if (value < low || value > high) {
        raiseFieldError(fs, boundsMessage(low, high), KTBCode::ValueOutOfBounds);
    }
    // The cast loses nothing, since the widest range accepted above is that of int32_t.
    storeInteger(fs, int32_t(value));
}

void CKTBRecord::storeUInt64(CKTBFieldSchema *fs, uint64_t value)
{
    const int type = slotType(fs);
    // Must be tested before the cast below. 18446744073709551615 would turn into -1 and pass the
    // range test of a dtLongInt. For 64-bit slots the bits are kept, and fieldAsUInt64 reads them
    // back as unsigned.
    if (type != dtInt64 && type != dtUInt64 && value > uint64_t(std::numeric_limits<int64_t>::max())) {
        int64_t low = 0, high = 0;
        if (!integerRange(type, low, high))
            raiseTypeDisabled(fs);
        raiseFieldError(fs, boundsMessage(low, high), KTBCode::ValueOutOfBounds);
    }
    storeInt64(fs, static_cast<int64_t>(value));
}

void CKTBRecord::storeGUID(CKTBFieldSchema *fs, const GUID &value)
{
    uint8_t *s = slot(fs);
    if (!s)
        ktbRecordError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    // There is no conversion here; storeVariant turns other values into a GUID before it calls.
    if (slotType(fs) != dtGUID)
        raiseTypeDisabled(fs);
    std::memcpy(s + 1, &value, sizeof(GUID));
    markWritten(fs, s);
}

void CKTBRecord::storeBoolean(CKTBFieldSchema *fs, uint8_t value)
{
    uint8_t *s = slot(fs);
    if (!s)
        ktbRecordError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    if (slotType(fs) != dtBoolean)
        raiseTypeDisabled(fs);
    // The byte is stored as passed, not reduced to 0 or 1; fieldAsBoolean takes any value other
    // than 0 as true.
    setValueAt<uint8_t>(s, value);
    markWritten(fs, s);
}

namespace {
// Counted per thread, so a scope opened on one thread does not change how another thread rounds.
thread_local int t_decimalsAsRead = 0;
}

// A counter rather than a flag, so that scopes can be nested: when an inner one ends, the count
// falls from 2 to 1 and decimals are still kept as read.
KTBDecimalsAsRead::KTBDecimalsAsRead() { ++t_decimalsAsRead; }
KTBDecimalsAsRead::~KTBDecimalsAsRead() { --t_decimalsAsRead; }
bool KTBDecimalsAsRead::active() { return t_decimalsAsRead > 0; }

// Finds the value that is really stored. Decimals are rounded to the places supplied for the
// single field or else to the precision of the schema; doubles only if places are supplied. With
// precision 2, 3.14159 becomes 3.14, and with 4 supplied places 3.1416.
double CKTBRecord::roundForField(CKTBFieldSchema *fs, double value)
{
    try {
        const int type = slotType(fs);
        // Day numbers pass unrounded, because their fraction carries the time of day.
        if (type != dtDecimal && type != dtDouble)
            return value;
        // While a KTBDecimalsAsRead scope is open, decimals keep all their digits. Doubles are not
        // covered by it.
        if (type == dtDecimal && KTBDecimalsAsRead::active())
            return value;
        // Only a schema that supplies per-field decimal places asks them of a field object.
        int32_t n = -1;
        bool given = false;
        if (fs->precisionFlag()) {
            CKTBField *f = fieldRef(fs->index());
            // Gives the field reference back even if decimalPlaces raises.
            FieldRef guard(f);
            // Places outside 0 to 8 count as not supplied, which for a decimal means falling back
            // to the schema's precision.
            given = fs->decimalPlaces(static_cast<IKTBField *>(f), n) && n >= 0 && n <= 8;
        }
        if (type == dtDecimal)
            return roundToDigits(value, given ? n : fs->precision());
        if (given)
            return roundToDigits(value, n);
    } catch (...) {
        // A value that cannot be rounded is stored as it came.
    }
    return value;
}

// Accepts doubles, decimals and dates; integer slots raise instead of cutting the fraction. With
// round set to false the value is stored exactly as passed.
void CKTBRecord::storeFloat(CKTBFieldSchema *fs, double value, bool round)
{
    uint8_t *s = slot(fs);
    if (!s)
        ktbRecordError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    const int type = slotType(fs);
    if (type != dtDouble && type != dtDecimal && type != dtDateTime)
        raiseTypeDisabled(fs);
    if (round)
        value = roundForField(fs, value);
    setValueAt<double>(s, value);
    markWritten(fs, s);
}

void CKTBRecord::storeBlob(CKTBFieldSchema *fs, const QByteArray &bytes)
{
    uint8_t *s = slot(fs);
    if (!s)
        ktbRecordError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    if (slotType(fs) != dtBlob)
        raiseTypeDisabled(fs);
    storeBlobBytes(s, bytes.constData(), bytes.size());
    // An empty blob is stored as null, so the two cannot be told apart later. The flags are set
    // here directly, since storeBlobBytes has already replaced the content.
    if (bytes.isEmpty()) {
        s[0] = uint8_t((s[0] | Null) & ~Invalid);
        if (fs->fieldKind() != fkExpr)
            s[0] |= DataNull;
        return;
    }
    markWritten(fs, s);
}

// Writes a text after trimming and a length check. Both happen before the slot is changed, so a
// refused text leaves the old value in place.
void CKTBRecord::storeString(CKTBFieldSchema *fs, const QString &text)
{
    uint8_t *s = slot(fs);
    if (!s)
        ktbRecordError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    if (!holdsText(fs))
        raiseTypeDisabled(fs);
    // Trimmed before it is measured: with a limit of 3, " abc " fits if the field trims spaces and
    // is refused if it does not.
    const QString value = fs->trimSpace() ? trim(text) : text;
    // A string without a declared size still ends at 65535 characters; only texts are unbounded.
    int limit = fs->strLength();
    if (limit <= 0 && fs->dataType() == dtString)
        limit = 65535;
    if (limit > 0 && value.size() > limit)
        raiseFieldError(fs, format(getKTBi18nStr(KTBMsg::StringLengthExceeded), limit), KTBCode::StringLengthExceeded);
    // An empty text becomes null. For a trimming field, a text made of nothing but spaces ends up
    // here as well.
    if (value.isEmpty()) {
        markNull(fs, s);
        return;
    }
    setTextAt(s + 1, value);
    markWritten(fs, s);
}

void CKTBRecord::storeText(CKTBFieldSchema *fs, const QString &text)
{
    // Strings and texts share one road; the default length limit in storeString looks at the data
    // type to tell them apart.
    storeString(fs, text);
}

namespace {
bool storedVariantIsDate(const QVariant &v)
{
    const int t = v.userType();
    return t == QMetaType::QDate || t == QMetaType::QTime || t == QMetaType::QDateTime;
}

// The day number of a date, a time or a date and time, as the field's variant path takes it.
double storedVariantDayNumber(const QVariant &v)
{
    switch (v.userType()) {
    // A date without a time counts from midnight, so its day number has no fraction.
    case QMetaType::QDate: return dateTimeToDouble(wallClock(v.toDate(), QTime(0, 0)));
    case QMetaType::QTime: return timeToDouble(v.toTime());
    default: return dateTimeToDouble(v.toDateTime());
    }
}
} // namespace

// Converts a variant to the slot's type and stores it. The order of the tests matters: null first,
// then dates, then texts meant for a date, and last the plain conversions, where a date would have
// lost its value.
void CKTBRecord::storeVariant(CKTBFieldSchema *fs, const QVariant &value)
{
    uint8_t *s = slot(fs);
    if (!s)
        ktbRecordError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    if (!value.isValid() || value.isNull()) {
        markNull(fs, s);
        return;
    }
    const int type = slotType(fs);
    // A date has no number of its own as a variant (it converts to 0, 1899-12-30): numeric
    // slots take its day number, whole ones the day.
    if (storedVariantIsDate(value)) {
        const double day = storedVariantDayNumber(value);
        // Whole-number slots take the day and drop the time: 45000.75 is stored as 45000, if the
        // type's range allows it. Types not listed here leave the switch and go on to the plain
        // conversions.
        switch (type) {
        case dtDouble:
        case dtDecimal:
        case dtDateTime: storeFloat(fs, day, true); return;
        case dtLongInt:
        case dtShortInt:
        case dtByte:
        case dtSmallInt:
        case dtWord:
        case dtInt64: storeInt64(fs, int64_t(day)); return;
        default: break;
        }
    }
    // A text into a date: the date it reads as, or the day number it spells; anything else is
    // refused rather than stored as day 0.
    if (type == dtDateTime && value.userType() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // Reading as a date is tried first. A text that is no date but a number, such as 45000.5,
        // is taken as a day number; anything else raises and leaves the slot as it was.
        const QDateTime read = strToDateTime(text, QStringLiteral("yyyy-M-d hh:mm:ss"));
        if (read.date().isValid())
            storeFloat(fs, dateTimeToDouble(read), true);
        else if (isNumeric(text))
            storeFloat(fs, strToFloat(text), true);
        else
            raiseFieldError(fs, format(getKTBi18nStr(KTBMsg::InvalidDateFormat), text, QStringLiteral("%s")),
                            KTBCode::InvalidDateFormat);
        return;
    }
    switch (type) {
    case dtString: storeString(fs, value.toString()); break;
    case dtText: storeText(fs, value.toString()); break;
    case dtBoolean: storeBoolean(fs, value.toBool() ? 1 : 0); break;
    // The source type picks the road: unsigned values go through storeUInt64, so that large ones
    // are refused and do not turn negative, and floating values lose their fraction, so 3.9 is
    // stored as 3.
    case dtLongInt:
    case dtShortInt:
    case dtByte:
    case dtSmallInt:
    case dtWord:
        // Through 64 bits, so a value beyond 32 bits is refused instead of wrapped.
        if (value.userType() == QMetaType::ULongLong || value.userType() == QMetaType::ULong)
            storeUInt64(fs, value.toULongLong());
        else if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float)
            storeInt64(fs, qint64(value.toDouble()));
        else
            storeInt64(fs, value.toLongLong());
        break;
    // Rounded as in any other field write; for dates roundForField returns the value as it is.
    case dtDouble:
    case dtDecimal:
    case dtDateTime: storeFloat(fs, value.toDouble(), true); break;
    case dtBlob: storeBlob(fs, value.toByteArray()); break;
    case dtInt64: storeInt64(fs, value.toLongLong()); break;
    case dtGUID: storeGUID(fs, variantToGUID(value)); break;
    case dtUInt64: storeUInt64(fs, value.toULongLong()); break;
    default: raiseTypeDisabled(fs);
    }
}

// Records the formula text and brings the flags in line with it. The calculated value of an
// expression field is not touched here: it keeps its Null flag until a result is stored.
void CKTBRecord::storeExpressionText(CKTBFieldSchema *fs, const QString &text)
{
    uint8_t *s = slot(fs);
    if (!s)
        ktbRecordError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    const int kind = fs->fieldKind();
    if (kind == fkExpr)
        setTextAt(m_values + fs->auxiliaryOffset(), text);
    // DataNull follows the text: set when it is empty and cleared otherwise.
    if (text.isEmpty())
        s[0] |= DataNull;
    else
        s[0] &= uint8_t(~DataNull);
    s[0] &= uint8_t(~Invalid);
    // For the other field kinds the value has no life of its own beside the text, so Null has to
    // move together with DataNull.
    if (kind != fkExpr && kind != fkNullExprData) {
        if (text.isEmpty()) {
            emptySlot(fs, s);
            s[0] |= Null;
        } else {
            s[0] &= uint8_t(~Null);
        }
    }
}

// Sets DataNull and, for fields that are not calculated, Null along with it. For expression kinds
// the Null of the calculated value stays as it was.
void CKTBRecord::setNullFlag(CKTBFieldSchema *fs, bool flag)
{
    uint8_t *s = slot(fs);
    if (!s)
        ktbRecordError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    s[0] = flag ? uint8_t(s[0] | DataNull) : uint8_t(s[0] & ~DataNull);
    s[0] &= uint8_t(~Invalid);
    const int kind = fs->fieldKind();
    if (kind != fkExpr && kind != fkNullExprData) {
        if (flag) {
            // The content is released before Null is set, so a null text or blob does not hold on
            // to memory.
            emptySlot(fs, s);
            s[0] |= Null;
        } else {
            s[0] &= uint8_t(~Null);
        }
    }
}

// Works on the value's own Null flag for every kind of field, whereas setNullFlag starts from
// DataNull. Clearing the flag stores no value: a dtLongInt that held 7, was set to null and is
// then cleared reads 7 again.
void CKTBRecord::setNull(CKTBFieldSchema *fs, bool flag)
{
    uint8_t *s = slot(fs);
    if (!s)
        ktbRecordError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    if (flag) {
        emptySlot(fs, s);
        s[0] |= Null;
    } else {
        s[0] &= uint8_t(~Null);
    }
    s[0] &= uint8_t(~Invalid);
    // DataNull of an expression field belongs to its text and is therefore left alone.
    if (fs->fieldKind() != fkExpr)
        s[0] = flag ? uint8_t(s[0] | DataNull) : uint8_t(s[0] & ~DataNull);
}

// Changes just the flag. The value and the null flags survive, so they can be read again once
// Invalid is cleared.
void CKTBRecord::setInvalid(CKTBFieldSchema *fs, bool flag)
{
    uint8_t *s = slot(fs);
    if (!s)
        ktbRecordError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    s[0] = flag ? uint8_t(s[0] | Invalid) : uint8_t(s[0] & ~Invalid);
}

void CKTBRecord::setFlag5(CKTBFieldSchema *fs, bool flag)
{
    uint8_t *s = slot(fs);
    if (!s)
        ktbRecordError(getKTBi18nStr(KTBMsg::ObjectIsNil), this, KTBCode::ObjectIsNil);
    // This bit is independent of the others: setting it neither makes the slot valid nor alters
    // its value.
    s[0] = flag ? uint8_t(s[0] | Flag5) : uint8_t(s[0] & ~Flag5);
}

// ---------------------------------------------------------------------------------------------
// Guards, loading writes, assign

bool CKTBRecord::isLocked() const
{
    // A record with number -1 or without a table is not locked, even if the database is read-only,
    // so it can still be filled.
    if (m_recNo == -1 || !m_table)
        return false;
    CKTBDatabase *database = m_table->ownerDatabase();
    return database && database->modelReadOnly();
}

// Raises if the record may not be changed now. Records with number -1 or without a table pass at
// once, as in isLocked.
void CKTBRecord::checkModifiable()
{
    if (m_recNo == -1 || !m_table)
        return;
    // The read-only state counts in operating mode alone; in the loading mode a read-only database
    // must still be able to take in its data.
    if (m_table->mode() == CKTBTable::mdOperating && isLocked())
        ktbRecordError(getKTBi18nStr(KTBMsg::ReadOnlyMode), this, KTBCode::ReadOnlyMode);
    CKTBModel *model = ownerModel();
    // Within a trigger, changes are refused while the command center reports an undo or redo state
    // other than 0.
    if (model && model->inTrigger()) {
        CKTBCommandCenter *center = model->context() ? model->context()->commandCenter() : nullptr;
        if (center && center->undoRedoState() != 0)
            ktbRecordError(getKTBi18nStr(KTBMsg::UndoRedoTrigger), this, KTBCode::UndoRedoTrigger);
    }
    // The model keeps no modified mark of its own yet; nothing further to note here.
}

// A short road for texts that skips the field's change protocol. True means the write is done;
// false tells setAsString to go through the field object.
bool CKTBRecord::loadingTextWrite(const QString &name, const QString &text)
{
    // The road is open while the table loads, and in other modes just for a record whose number is
    // -1.
    if (!m_table || (m_table->mode() != CKTBTable::mdLoading && m_recNo != -1))
        return false;
    CKTBFieldSchema *fs = schemaByName(name);
    if (fs->fieldKind() == fkEnum || fs->fieldKind() == fkNestedTable)
        return false;
    switch (fs->dataType()) {
    case dtString: {
        // Trimmed here as well, so that a text of spaces counts as empty in the test that follows.
        const QString value = fs->trimSpace() ? trim(text) : text;
        if (!value.isEmpty())
            storeString(fs, value);
        else
            markNull(fs, m_values + fs->recordOffset());
        return true;
    }
    // The text is tested untrimmed here; if trimming leaves nothing of it, storeString still marks
    // the slot as null.
    case dtText:
        if (!text.isEmpty())
            storeText(fs, text);
        else
            setNull(fs, true);
        return true;
    // The other types need their text converted, which is left to the field object.
    default: return false;
    }
}

// Copies the values of another record field by field, matched by name, so the two schemas may
// differ. Read-only fields and fields the source does not have keep their present value.
void CKTBRecord::assign(IKTBRecord *record)
{
    CKTBRecord *source = dynamic_cast<CKTBRecord *>(record);
    if (!source)
        ktbRecordError(getKTBi18nStr(KTBMsg::RecordInterfaceNull), this, KTBCode::RecordInterfaceNull);
    CKTBContext *context = m_table ? m_table->context() : nullptr;
    const bool operating = context && m_table->mode() == CKTBTable::mdOperating;
    // In operating mode the copy runs inside one observer lock and one update level. They are
    // closed in reverse order, on failure by cancelUpdate in place of endUpdate.
    if (operating) {
        context->beginLockObserver();
        context->beginUpdate();
    }
    try {
        // Checked within the try block, so that a refusal also closes the levels opened above.
        checkModifiable();
        const int count = fieldCount();
        CKTBTableSchema *sourceSchema = source->tableSchema();
        for (int i = 0; i < count; ++i) {
            CKTBField *mine = acquireField(i, true);
            const bool readOnly = static_cast<IKTBField *>(mine)->isReadOnly();
            // The shared field is given back before the loop decides whether to go on, so the skip
            // below leaves nothing held.
            releaseSharedField(m_table, i);
            if (readOnly)
                continue;
            // Source fields by their name in the source's schema.
            CKTBFieldSchema *sourceFs = sourceSchema ? schemaFind(sourceSchema, schemaItem(tableSchema(), i)->fieldName()) : nullptr;
            if (!sourceFs)
                continue;
            // Both references are released at the end of each round, also when the assignment
            // raises.
            FieldRef target(fieldRef(i));
            FieldRef from(source->fieldRef(sourceFs->index()));
            target->assign(static_cast<IKTBField *>(from.field));
        }
    } catch (...) {
        if (operating) {
            context->cancelUpdate();
            context->endLockObserver();
        }
        throw;
    }
    if (operating) {
        context->endUpdate();
        context->endLockObserver();
    }
}

// ---------------------------------------------------------------------------------------------
// IKTBRecord by name: getters read the slot, setters go through the field's change protocol.

QString CKTBRecord::asString(const QString &name) { return fieldAsString(schemaByName(name)); }
// Strings and texts read alike: fieldAsString decides by the slot's type.
QString CKTBRecord::asText(const QString &name) { return fieldAsString(schemaByName(name)); }

void CKTBRecord::setAsString(const QString &name, const QString &text)
{
    if (loadingTextWrite(name, text))
        return;
    // The temporary FieldRef lives until the end of the statement, so the field is released after
    // the call, even if that call raises. The other setters by name work the same way.
    FieldRef(fieldRefByName(name))->setAsText(text);
}

// Goes through setAsString and so gets the same short road while loading.
void CKTBRecord::setAsText(const QString &name, const QString &text) { setAsString(name, text); }

int32_t CKTBRecord::asInteger(const QString &name) { return fieldAsInteger(schemaByName(name)); }
void CKTBRecord::setAsInteger(const QString &name, int32_t value) { FieldRef(fieldRefByName(name))->setAsInteger(value); }
int64_t CKTBRecord::asInt64(const QString &name) { return fieldAsInt64(schemaByName(name)); }
void CKTBRecord::setAsInt64(const QString &name, int64_t value) { FieldRef(fieldRefByName(name))->setAsInt64(value); }
uint64_t CKTBRecord::asUInt64(const QString &name) { return fieldAsUInt64(schemaByName(name)); }
void CKTBRecord::setAsUInt64(const QString &name, uint64_t value) { FieldRef(fieldRefByName(name))->setAsUInt64(value); }
GUID CKTBRecord::asGUID(const QString &name) { return fieldAsGUID(schemaByName(name)); }
void CKTBRecord::setAsGUID(const QString &name, const GUID &value) { FieldRef(fieldRefByName(name))->setAsGUID(value); }
bool CKTBRecord::asBoolean(const QString &name) { return fieldAsBoolean(schemaByName(name)); }
void CKTBRecord::setAsBoolean(const QString &name, bool value) { FieldRef(fieldRefByName(name))->setAsBoolean(value); }
double CKTBRecord::asFloat(const QString &name) { return fieldAsFloat(schemaByName(name)); }
void CKTBRecord::setAsFloat(const QString &name, double value) { FieldRef(fieldRefByName(name))->setAsFloat(value); }
QVariant CKTBRecord::value(const QString &name) { return fieldAsVariant(schemaByName(name)); }
void CKTBRecord::setValue(const QString &name, const QVariant &value) { FieldRef(fieldRefByName(name))->setAsVariant(value); }
QString CKTBRecord::expression(const QString &name) { return expressionText(schemaByName(name)); }
void CKTBRecord::setExpression(const QString &name, const QString &text) { FieldRef(fieldRefByName(name))->setExpression(text); }

// Gives the nested table held in the field, with one reference counted for the caller, or null if
// there is none.
IKTBTable *CKTBRecord::asTable(const QString &name)
{
    CKTBTable *nested = nestedTable(schemaByName(name));
    if (!nested)
        return nullptr;
    IKTBTable *t = static_cast<IKTBTable *>(nested);
    t->AddRef();
    return t;
}

bool CKTBRecord::isNull(const QString &name) { return isFieldNull(schemaByName(name)); }
void CKTBRecord::setIsNull(const QString &name, bool value) { FieldRef(fieldRefByName(name))->setIsNull(value); }
bool CKTBRecord::dataIsNull(const QString &name) { return dataIsNull(schemaByName(name)); }
void CKTBRecord::setDataIsNull(const QString &name, bool value) { FieldRef(fieldRefByName(name))->setDataIsNull(value); }
// Can be asked of any slot without raising for the Invalid flag, unlike isNull and dataIsNull,
// which go through checkedSlot.
bool CKTBRecord::isInvalid(const QString &name) { return isInvalid(schemaByName(name)); }
bool CKTBRecord::flag5(const QString &name) { return statusByte(schemaByName(name)) & Flag5; }
// Writes the flag straight into the slot; the field object and its change protocol are not
// involved.
void CKTBRecord::setFlag5(const QString &name, bool value) { setFlag5(schemaByName(name), value); }

// The reads by position differ from those by name in the schema lookup alone: null, invalid slots
// and wrong types are treated the same.
QString CKTBRecord::asStringOf(int32_t index) { return fieldAsString(schemaAt(index)); }
QString CKTBRecord::asTextOf(int32_t index) { return fieldAsString(schemaAt(index)); }
int32_t CKTBRecord::asIntegerOf(int32_t index) { return fieldAsInteger(schemaAt(index)); }
int64_t CKTBRecord::asInt64Of(int32_t index) { return fieldAsInt64(schemaAt(index)); }
uint64_t CKTBRecord::asUInt64Of(int32_t index) { return fieldAsUInt64(schemaAt(index)); }
GUID CKTBRecord::asGUIDOf(int32_t index) { return fieldAsGUID(schemaAt(index)); }
bool CKTBRecord::asBooleanOf(int32_t index) { return fieldAsBoolean(schemaAt(index)); }
double CKTBRecord::asFloatOf(int32_t index) { return fieldAsFloat(schemaAt(index)); }
QVariant CKTBRecord::valueOf(int32_t index) { return fieldAsVariant(schemaAt(index)); }
QString CKTBRecord::expressionOf(int32_t index) { return expressionText(schemaAt(index)); }

// As with asTable, the caller has to release the table that is returned.
IKTBTable *CKTBRecord::asTableOf(int32_t index)
{
    CKTBTable *nested = nestedTable(schemaAt(index));
    if (!nested)
        return nullptr;
    IKTBTable *t = static_cast<IKTBTable *>(nested);
    t->AddRef();
    return t;
}

bool CKTBRecord::isNullOf(int32_t index) { return isFieldNull(schemaAt(index)); }
bool CKTBRecord::dataIsNullOf(int32_t index) { return dataIsNull(schemaAt(index)); }
bool CKTBRecord::isInvalidOf(int32_t index) { return isInvalid(schemaAt(index)); }
// Reads the raw status, so it also answers for a slot marked Invalid.
bool CKTBRecord::flag5Of(int32_t index) { return statusByte(schemaAt(index)) & Flag5; }

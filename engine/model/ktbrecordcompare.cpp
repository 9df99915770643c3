/*
 * Settles nulls first, then picks a comparison from the types of both sides and reduces its result
 * to -1, 0 or 1. Two slots are matched by data type; a variant or an expression value is matched
 * by the slot's value category and then by the value's own type. Both sides are brought to one
 * common type before they meet, and the small helpers at the top do the final ordering. A
 * combination without a rule ends in an error call, not in an arbitrary order. Nothing is kept
 * between calls.
 */
#include "ktbrecordcompare.h"
#include "kconvert.h"
#include "kdatetime.h"
#include "ki18n.h"
#include "knumeric.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktextfuncs.h"
#include "kxpdatatypecenter.h"
#include "kxpinterfaces.h"
#include <cmath>
#include <cstring>

namespace {
// Compares instead of subtracting, so extreme values cannot overflow. Both arguments must deduce
// the same T, which is why callers cast mixed widths or signedness first.
template <class T> int sign3(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }
// Comparators such as memcmp promise only the sign of their result; this brings it to -1, 0 or 1.
int signOf(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int floatCompare(double a, double b)
{
    // The tolerance is absolute, not scaled: 0.1 + 0.2 against 0.3 differs by about 6e-17 and
    // counts as equal, while near 1000000 neighbouring doubles are already about 1e-10 apart.
    if (std::fabs(a - b) < 1e-12) // no figure summed: a tolerance comparison
        return 0;
    return a < b ? -1 : 1;
}

int textCompare(const QString &a, const QString &b, bool caseSensitive)
{
    return signOf(caseSensitive ? compareStr(a, b) : compareText(a, b));
}

// A range test on the enumerators: it depends on their order, and a type added between these two
// would count as a small integer.
bool isSmallInt(int dt) { return dt >= dtLongInt && dt <= dtWord; }
bool isFloatType(int dt) { return dt == dtDouble || dt == dtDecimal || dt == dtDateTime; }

int bytesCompare(const QByteArray &a, const QByteArray &b)
{
    const int n = qMin(a.size(), b.size());
    // memcmp compares bytes as unsigned, so 0x80 sorts above 0x7F. With nothing in common to
    // compare it is not called.
    const int c = n ? std::memcmp(a.constData(), b.constData(), static_cast<size_t>(n)) : 0;
    if (c)
        return signOf(c);
    // The common part is equal, so the shorter array sorts first: {1, 2} against {1, 2, 0}
    // compares two equal bytes, then sizes 2 and 3, giving -1.
    return sign3(a.size(), b.size());
}

// ktbError must not return: callers have no return value after this call.
[[noreturn]] void typeMismatch()
{
    ktbError(getKTBi18nStr(KTBMsg::DataTypeMismatch), KTBCode::DataTypeMismatch);
}

double dayNumberOf(const QVariant &v)
{
    // Dates and times become doubles so they can meet fieldAsFloat. A plain date is taken at
    // midnight; a plain time is converted without a date.
    switch (static_cast<int>(v.type())) {
    case QMetaType::QDate: return dateTimeToDouble(wallClock(v.toDate(), QTime(0, 0)));
    case QMetaType::QTime: return timeToDouble(v.toTime());
    default: return dateTimeToDouble(v.toDateTime());
    }
}

bool isSmallIntVariant(int t)
{
    switch (t) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}
} // namespace

namespace KTBRecordCompare {

int compareFields(CKTBRecord *record, CKTBFieldSchema *fs, CKTBRecord *other, CKTBFieldSchema *ofs)
{
    // Nulls are settled before the types are looked at, so two null slots of unrelated types give
    // 0 and raise no error.
    const bool thisNull = record->isFieldNull(fs);
    const bool otherNull = other->isFieldNull(ofs);
    if (thisNull)
        return otherNull ? 0 : -1;
    if (otherNull)
        return 1;
    const int a = fs->dataType();
    const int b = ofs->dataType();
    // The case rule comes from the left field alone.
    if ((a == dtString || a == dtText) && (b == dtString || b == dtText))
        return textCompare(record->fieldAsString(fs), other->fieldAsString(ofs), fs->caseSensitive());
    if (a == dtBoolean && b == dtBoolean)
        return sign3<int>(record->fieldAsBoolean(fs), other->fieldAsBoolean(ofs));
    const bool aNumeric = isSmallInt(a) || isFloatType(a) || a == dtInt64 || a == dtUInt64;
    const bool bNumeric = isSmallInt(b) || isFloatType(b) || b == dtInt64 || b == dtUInt64;
    // Either side floating: both as floating values, so the order never depends on the side.
    if (aNumeric && bNumeric && (isFloatType(a) || isFloatType(b)))
        return floatCompare(record->fieldAsFloat(fs), other->fieldAsFloat(ofs));
    if (aNumeric && bNumeric) {
        if (a == dtUInt64 && b == dtUInt64)
            return sign3(record->fieldAsUInt64(fs), other->fieldAsUInt64(ofs));
        // One side unsigned: a negative signed value is below every unsigned one.
        if (a == dtUInt64) {
            const int64_t y = other->fieldAsInt64(ofs);
            // The sign test must precede the cast: -1 as uint64_t is 18446744073709551615 and
            // would sort above an unsigned 5.
            return y < 0 ? 1 : sign3(record->fieldAsUInt64(fs), static_cast<uint64_t>(y));
        }
        if (b == dtUInt64) {
            const int64_t x = record->fieldAsInt64(fs);
            return x < 0 ? -1 : sign3(static_cast<uint64_t>(x), other->fieldAsUInt64(ofs));
        }
        // Unsigned 64-bit types have been dealt with above, so widening both sides to int64_t is
        // enough here.
        if (a == dtInt64 || b == dtInt64)
            return sign3(record->fieldAsInt64(fs), other->fieldAsInt64(ofs));
        return sign3(record->fieldAsInteger(fs), other->fieldAsInteger(ofs));
    }
    if (a == dtBlob && b == dtBlob)
        return bytesCompare(record->fieldAsByteArray(fs), other->fieldAsByteArray(ofs));
    if (a == dtGUID && b == dtGUID)
        return signOf(compareGUID(record->fieldAsGUID(fs), other->fieldAsGUID(ofs)));
    // Reached by pairs such as text against a number. The error call must not return, since no
    // result follows it.
    CKTBField *field = record->fieldAt(fs->index());
    ktbFieldErrorOf(getKTBi18nStr(KTBMsg::ComparativeTypeInvalid), field, KTBCode::ComparativeTypeInvalid);
}

int compareVariant(CKTBRecord *record, CKTBFieldSchema *fs, const QVariant &value)
{
    const int dt = fs->dataType();
    const int category = fs->valueCategory();
    const int t = value.userType();
    bool nullValue = !value.isValid() || value.isNull();
    // An empty string counts as null for a text slot: it equals a null slot and sorts before a
    // filled one.
    if (!nullValue && category == dcText && t == QMetaType::QString && value.toString().isEmpty())
        nullValue = true;
    if (!nullValue && dt == dtBlob && t == QMetaType::QByteArray && value.toByteArray().isEmpty())
        nullValue = true;
    const bool slotNull = record->isFieldNull(fs);
    if (nullValue)
        return slotNull ? 0 : 1;
    if (slotNull)
        return -1;
    switch (category) {
    case dcInteger:
        if (isSmallIntVariant(t))
            return sign3(record->fieldAsInteger(fs), value.toInt());
        // The slot is widened, not the value narrowed: 4294967297 cut to 32 bits would be 1 and
        // would equal a slot holding 1.
        if (t == QMetaType::LongLong)
            return sign3(static_cast<qint64>(record->fieldAsInteger(fs)), value.toLongLong());
        if (t == QMetaType::ULongLong)
            return sign3(static_cast<quint64>(record->fieldAsInteger(fs)), value.toULongLong());
        if (t == QMetaType::QUuid)
            return signOf(compareGUID(record->fieldAsGUID(fs), variantToGUID(value)));
        if (t == QMetaType::Double || t == QMetaType::Float)
            return floatCompare(record->fieldAsFloat(fs), value.toDouble());
        if (variantTypeIsDateTime(t))
            return floatCompare(record->fieldAsFloat(fs), dayNumberOf(value));
        break;
    case dcFloat:
    case dcDateTime:
        if (variantTypeIsNumeric(t))
            return floatCompare(record->fieldAsFloat(fs), value.toDouble());
        if (variantTypeIsDateTime(t))
            return floatCompare(record->fieldAsFloat(fs), dayNumberOf(value));
        break;
    case dcText:
        // A dtText slot is compared case-sensitively whatever the schema's flag says.
        if (t == QMetaType::QString)
            return textCompare(record->fieldAsString(fs), value.toString(), dt == dtText || fs->caseSensitive());
        break;
    case dcBoolean:
        if (t == QMetaType::Bool)
            return sign3<int>(record->fieldAsBoolean(fs), value.toBool());
        break;
    case dcInt64:
        // Must stay ahead of the signed test below, which a dtUInt64 slot with a signed variant
        // would also match.
        if ((dt == dtUInt64 && (isSmallIntVariant(t) || t == QMetaType::LongLong)) || t == QMetaType::ULongLong)
            return sign3(static_cast<quint64>(record->fieldAsInt64(fs)), value.toULongLong());
        if (t == QMetaType::LongLong || isSmallIntVariant(t))
            return sign3(static_cast<qint64>(record->fieldAsInt64(fs)), value.toLongLong());
        if (t == QMetaType::Double || t == QMetaType::Float)
            return floatCompare(record->fieldAsFloat(fs), value.toDouble());
        if (variantTypeIsDateTime(t))
            return floatCompare(record->fieldAsFloat(fs), dayNumberOf(value));
        break;
    case dcGUID:
        if (t == QMetaType::QUuid)
            return signOf(compareGUID(record->fieldAsGUID(fs), variantToGUID(value)));
        break;
    // dcBlob has no case of its own, so beyond the null checks above it ends in the mismatch
    // error.
    default:
        break;
    }
    typeMismatch();
}

int compareData(CKTBRecord *record, CKTBFieldSchema *fs, IKXPData *value)
{
    const bool slotNull = record->isFieldNull(fs);
    // A missing value object counts as null; the pointer test has to come first.
    if (!value || value->isNull())
        return slotNull ? 0 : 1;
    if (slotNull)
        return -1;
    const uint8_t vt = value->dataType();
    const int dt = fs->dataType();
    switch (fs->valueCategory()) {
    case dcInteger:
        if (vt == edtInteger)
            return sign3(record->fieldAsInteger(fs), value->asInteger());
        if (vt == edtInt64)
            return sign3(static_cast<qint64>(record->fieldAsInteger(fs)), static_cast<qint64>(value->asInt64()));
        if (vt == edtUInt64)
            return sign3(static_cast<quint64>(record->fieldAsInteger(fs)), static_cast<quint64>(value->asUInt64()));
        // Other value types are read as floating, not rejected: slot 3 against 3.5 gives -1.
        return floatCompare(record->fieldAsFloat(fs), value->asFloat());
    case dcFloat:
    case dcDateTime:
        return floatCompare(record->fieldAsFloat(fs), value->asFloat());
    case dcText:
        return textCompare(record->fieldAsString(fs), value->asString(), dt == dtText || fs->caseSensitive());
    case dcBoolean:
        return sign3<int>(record->fieldAsBoolean(fs), value->asBoolean());
    case dcInt64:
        // As in compareVariant, the unsigned choice has to precede the signed one.
        if ((dt == dtUInt64 && (vt == edtInteger || vt == edtInt64)) || vt == edtUInt64)
            return sign3(static_cast<quint64>(record->fieldAsInt64(fs)), static_cast<quint64>(value->asUInt64()));
        if (vt == edtInteger || vt == edtInt64)
            return sign3(static_cast<qint64>(record->fieldAsInt64(fs)), static_cast<qint64>(value->asInt64()));
        return floatCompare(record->fieldAsFloat(fs), value->asFloat());
    case dcBlob: {
        const QByteArray bytes = value->asVariant().toByteArray();
        // For a blob the flag selects string comparison; Latin-1 maps each byte to one character,
        // so no byte is lost in the conversion.
        if (fs->caseSensitive())
            return signOf(compareStr(record->fieldAsString(fs), QString::fromLatin1(bytes)));
        return bytesCompare(record->fieldAsByteArray(fs), bytes);
    }
    case dcGUID:
        if (vt == edtGUID)
            return signOf(compareGUID(record->fieldAsGUID(fs), value->asGUID()));
        // The leading :: names the global two-argument function, not the one defined above.
        return signOf(::compareVariant(record->fieldAsVariant(fs), value->asVariant()));
    default:
        typeMismatch();
    }
}

} // namespace KTBRecordCompare

/*
 * Holds one value whose type is not stored here but asked of m_sysMacro at each call. The setters
 * check the base type, convert the input to it, free the old content and store the new one in the
 * matching member of m_data. m_owned records whether that member is a heap object to delete, and
 * the getters test it before following a pointer. Null is a separate flag, m_isNull, so a value
 * can be null while data is still stored.
 */
#include "krtvalueobject.h"
#include "krtconsts.h"
#include "krterrors.h"
#include "krtfunctions.h"
#include "kvncommon/kvncommonfuncs.h"
#include "text/kgbkcodec.h"
#include <QIODevice>
#include <QUuid>
#include <cmath>
#include <cstring>

namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// The single M and d also take an unpadded month or day, as in 2024-3-5 08:00:00.
const QString kDateTimeParseFormat = QStringLiteral("yyyy-M-d hh:mm:ss");

// krtError has to leave by an exception: returning from a [[noreturn]] function is undefined. The
// mark is also what lets the switches below end in a default without a return value.
[[noreturn]] void notAllowed() { krtError(krtconst::message(krtconst::msgOperationNotAllowed)); }
[[noreturn]] void mismatch() { krtError(krtconst::message(krtconst::msgDataTypeMismatch)); }

// These types are stored as a float but read and written as date text; asString uses this to
// choose the printed form.
bool isDateTimeText(KRTDataType type)
{
    return type == rdtDateTime || type == rdtDateTimeList || type == rdtDateTimeRecord || type == rdtDateTimeRecordList;
}

// The date alone parses as midnight, so a midnight value printed and read back is the same.
double parseDateTime(const QString &text)
{
    const QDateTime value = strToDateTime(text.trimmed(), kDateTimeParseFormat);
    if (!value.isValid())
        krtErrorFmt(krtconst::message(krtconst::msgBadDateTime), text);
    return dateTimeToDouble(value);
}

QString printDateTime(double value) { return dateTimeToStr(doubleToDateTime(value), kDateTimeFormat); }

} // namespace

CKRTValueObject::~CKRTValueObject() { freeData(); }

HRESULT CKRTValueObject::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTValueObject) {
        *out = static_cast<IKRTValueObject *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

// Without a macro the type is rdtNull, and isNull() then holds whatever the flag says.
KRTDataType CKRTValueObject::dataType() { return m_sysMacro ? m_sysMacro->getDataType() : rdtNull; }

KRTDataType CKRTValueObject::baseType() { return krt::baseDataTypeOf(dataType()); }

bool CKRTValueObject::isNull() { return m_isNull || dataType() == rdtNull; }

// Setters call this last, once the new data is in place, so a setter that raises leaves both flags
// as they were.
void CKRTValueObject::assigned()
{
    m_isAssign = true;
    m_isNull = false;
}

bool CKRTValueObject::asBoolean()
{
    // The type is checked before null: a null boolean reads as false, while a value of another
    // type raises even when it is null. The other typed getters follow the same order.
    if (baseType() != rdtBoolean)
        notAllowed();
    return isNull() ? false : m_data.i32 != 0;
}

double CKRTValueObject::asFloat()
{
    switch (baseType()) {
    case rdtInteger: return asInteger();
    case rdtFloat: return isNull() ? 0.0 : m_data.f;
    default: notAllowed();
    }
}

int32_t CKRTValueObject::asInteger()
{
    // A value without a type reads as 0 here instead of failing the check below.
    if (dataType() == rdtNull)
        return 0;
    if (baseType() != rdtInteger)
        notAllowed();
    return isNull() ? 0 : m_data.i32;
}

int64_t CKRTValueObject::asInt64()
{
    if (baseType() != rdtInt64)
        notAllowed();
    return isNull() ? 0 : m_data.i64;
}

uint64_t CKRTValueObject::asUInt64()
{
    if (baseType() != rdtUInt64)
        notAllowed();
    return isNull() ? 0 : m_data.u64;
}

GUID CKRTValueObject::asGUID()
{
    if (baseType() != rdtGUID)
        notAllowed();
    GUID none;
    std::memset(&none, 0, sizeof none);
    // setIsNull(false) can clear the null flag while no GUID is stored, so ownership is tested
    // before the pointer is followed. The result is then the zeroed GUID.
    return isNull() || m_owned != ownsGUID ? none : *m_data.guid;
}

QString CKRTValueObject::asString()
{
    if (isNull())
        return QString();
    const KRTDataType type = dataType();
    switch (krt::baseDataTypeOf(type)) {
    case rdtInteger: return intToStr(m_data.i32);
    case rdtFloat:
        if (isDateTimeText(type))
            return printDateTime(m_data.f);
        return floatToStr(m_data.f);
    case rdtString: return m_owned == ownsText ? *m_data.text : QString();
    case rdtBoolean: return m_data.i32 ? QStringLiteral("True") : QStringLiteral("False");
    case rdtBlob: {
        // Bytes travel through the lossless 8-bit codec both ways, so every byte survives.
        if (m_owned != ownsBytes)
            return QString();
        return kgbk::decode(m_data.bytes->constData(), int(qstrnlen(m_data.bytes->constData(), uint(m_data.bytes->size()))));
    }
    case rdtGUID: return m_owned == ownsGUID ? GUIDToStr(*m_data.guid) : GUIDToStr(GUID{});
    case rdtInt64: return int64ToStr(m_data.i64);
    case rdtUInt64: return uint64ToStr(m_data.u64);
    default: notAllowed();
    }
}

// Goes through text even for a stored date: the float is printed and parsed again, so fractions of
// a second are dropped.
double CKRTValueObject::asDateTime()
{
    const KRTDataType base = krt::baseDataTypeIncludeDateTimeOf(dataType());
    if (base != rdtString && base != rdtDateTime)
        notAllowed();
    return parseDateTime(asString());
}

QVariant CKRTValueObject::asVariant()
{
    const KRTDataType type = dataType();
    // A null string stays a string variant, while null of the other types becomes an invalid
    // QVariant.
    if (m_isNull)
        return krt::baseDataTypeOf(type) == rdtString ? QVariant(QString()) : QVariant();
    if (type == rdtNull)
        return QVariant();
    switch (krt::baseDataTypeOf(type)) {
    case rdtInteger: return QVariant(m_data.i32);
    case rdtFloat: return QVariant(m_data.f);
    case rdtString: return QVariant(asString());
    case rdtBoolean: return QVariant(m_data.i32 != 0);
    case rdtBlob:
        // Building from constData() alone takes the bytes up to the first zero byte.
        return m_owned == ownsBytes ? QVariant(QByteArray(m_data.bytes->constData())) : QVariant(QByteArray());
    case rdtGUID: return QVariant(GUIDToUuid(asGUID()));
    case rdtInt64: return QVariant(qlonglong(m_data.i64));
    case rdtUInt64: return QVariant(qulonglong(m_data.u64));
    default: notAllowed();
    }
}

// Deletes by the m_owned tag and not by dataType(), since the type comes from outside and may no
// longer match what was stored. The reset makes a second call harmless. The null and assigned
// flags are left to the caller.
void CKRTValueObject::freeData()
{
    switch (m_owned) {
    case ownsText: delete m_data.text; break;
    case ownsBytes: delete m_data.bytes; break;
    case ownsGUID: delete m_data.guid; break;
    case ownsNothing: break;
    }
    m_owned = ownsNothing;
    m_data.u64 = 0;
}

void CKRTValueObject::setAsBoolean(bool value)
{
    if (baseType() != rdtBoolean)
        mismatch();
    freeData();
    m_data.i32 = value ? 1 : 0;
    assigned();
}

void CKRTValueObject::setAsInteger(int32_t value)
{
    switch (baseType()) {
    case rdtInteger:
        freeData();
        m_data.i32 = value;
        assigned();
        break;
    // The conversions cannot loop: setAsFloat stores directly for a float base and comes back here
    // just for an integer one.
    case rdtFloat: setAsFloat(value); break;
    case rdtString: setAsString(intToStr(value)); break;
    default: notAllowed();
    }
}

void CKRTValueObject::setAsFloat(double value)
{
    switch (baseType()) {
    case rdtInteger: {
        // Rounds down, so 2.7 becomes 2 and -2.5 becomes -3. The range test comes before the cast
        // because casting a double outside int32_t is undefined; written as a negated condition,
        // it also turns away NaN.
        const double whole = std::floor(value);
        if (!(whole >= -2147483648.0 && whole <= 2147483647.0))
            mismatch();
        setAsInteger(int32_t(whole));
        break;
    }
    case rdtFloat:
        freeData();
        m_data.f = value;
        assigned();
        break;
    case rdtString: setAsString(floatToStr(value)); break;
    default: notAllowed();
    }
}

void CKRTValueObject::setAsInt64(int64_t value)
{
    switch (baseType()) {
    case rdtString: setAsString(int64ToStr(value)); break;
    case rdtInt64:
        freeData();
        m_data.i64 = value;
        assigned();
        break;
    default: notAllowed();
    }
}

void CKRTValueObject::setAsUInt64(uint64_t value)
{
    switch (baseType()) {
    case rdtString: setAsString(uint64ToStr(value)); break;
    case rdtUInt64:
        freeData();
        m_data.u64 = value;
        assigned();
        break;
    default: notAllowed();
    }
}

void CKRTValueObject::setAsGUID(GUID value)
{
    switch (baseType()) {
    case rdtString: setAsString(GUIDToStr(value)); break;
    case rdtGUID: {
        // Copying before freeData() keeps the old value intact if the allocation throws.
        // storeBytes and the string case of setAsString use the same order, which also lets the
        // argument refer to the content being replaced.
        GUID *copy = new GUID(value);
        freeData();
        m_data.guid = copy;
        m_owned = ownsGUID;
        assigned();
        break;
    }
    default: notAllowed();
    }
}

void CKRTValueObject::setAsDateTime(double value)
{
    const KRTDataType type = dataType();
    // Tests the exact type, not the base type, so the date list and record types are refused. The
    // value then passes through text, to the second.
    if (type != rdtString && type != rdtDateTime)
        notAllowed();
    setAsString(printDateTime(value));
}

void CKRTValueObject::storeBytes(const QByteArray &bytes)
{
    // QByteArray keeps a terminating zero after its bytes.
    QByteArray *copy = new QByteArray(bytes);
    freeData();
    m_data.bytes = copy;
    m_owned = ownsBytes;
    assigned();
}

void CKRTValueObject::setAsString(const QString &value)
{
    // Empty text means null for every type, strings included.
    if (value.isEmpty()) {
        setAsVariant(QVariant());
        m_isAssign = true;
        return;
    }
    // Every parse comes before anything is stored, so a bad text changes nothing.
    const KRTDataType type = dataType();
    switch (krt::baseDataTypeOf(type)) {
    case rdtInteger: setAsInteger(strToInt(value)); break;
    // Date text is parsed for rdtDateTime alone; the other float-based types expect a number.
    case rdtFloat: setAsFloat(type == rdtDateTime ? parseDateTime(value) : strToFloat(value)); break;
    case rdtString: {
        QString *copy = new QString(value);
        freeData();
        m_data.text = copy;
        m_owned = ownsText;
        assigned();
        break;
    }
    case rdtBoolean: {
        // Case and surrounding blanks do not matter: " true " counts as TRUE. Other words raise
        // and leave the old value.
        const QString t = value.trimmed().toUpper();
        if (t == QLatin1String("T") || t == QLatin1String("TRUE") || t == QLatin1String("1"))
            setAsBoolean(true);
        else if (t == QLatin1String("F") || t == QLatin1String("FALSE") || t == QLatin1String("0"))
            setAsBoolean(false);
        else
            krtError(krtconst::message(krtconst::msgBadBoolean));
        break;
    }
    case rdtBlob: storeBytes(kgbk::encode(value)); break;
    case rdtGUID: setAsGUID(strToGUID(value)); break;
    case rdtInt64: setAsInt64(strToInt64(value, 10)); break;
    case rdtUInt64: setAsUInt64(strToUInt64(value)); break;
    default: notAllowed();
    }
    m_isAssign = true;
}

void CKRTValueObject::setAsVariant(const QVariant &value)
{
    // Null is accepted before any look at the type, so this branch works even for a value without
    // one.
    if (!value.isValid() || value.isNull()) {
        m_isNull = true;
        freeData();
        m_isAssign = true;
        return;
    }
    switch (baseType()) {
    case rdtInteger: setAsInteger(value.toInt()); break;
    case rdtFloat: setAsFloat(value.toDouble()); break;
    case rdtString: setAsString(value.toString()); break;
    case rdtBoolean: setAsBoolean(value.toBool()); break;
    case rdtBlob: storeBytes(value.toByteArray()); break;
    case rdtGUID: setAsGUID(variantToGUID(value)); break;
    case rdtInt64: setAsInt64(value.toLongLong()); break;
    case rdtUInt64: setAsUInt64(value.toULongLong()); break;
    default: notAllowed();
    }
    // Matters for a string variant that is empty but not null: setAsString turns it into null, and
    // clearing the flag here makes it a non-null value that reads as empty text.
    m_isNull = false;
    m_isAssign = true;
}

void CKRTValueObject::setIsNull(bool value)
{
    // Changes the flag and leaves the data: after storing 5, setIsNull(true) makes asInteger()
    // give 0, and setIsNull(false) brings the 5 back.
    m_isNull = value;
    m_isAssign = true;
}

void CKRTValueObject::setValue(void *value)
{
    // The caller hands over a bare word; nothing here owns it.
    freeData();
    m_data.ptr = value;
}

void CKRTValueObject::loadFromDevice(QIODevice *device)
{
    if (baseType() != rdtBlob)
        mismatch();
    // Reads to the end of the device; a device with no data gives an empty blob that is not null.
    storeBytes(device->readAll());
}

void CKRTValueObject::saveToDevice(QIODevice *device)
{
    // An untyped null writes nothing, but a typed value that is no blob raises below even when
    // null.
    if (m_isNull && dataType() == rdtNull)
        return;
    if (baseType() != rdtBlob)
        notAllowed();
    if (m_isNull || m_owned != ownsBytes)
        return;
    // Writes the full length, zero bytes included.
    device->write(*m_data.bytes);
}

void CKRTValueObject::loadFromStream(IStream *stream)
{
    // Checked before the stream is wrapped, so a value of the wrong type leaves the stream
    // untouched.
    if (baseType() != rdtBlob)
        mismatch();
    KStreamImpl device(stream, QIODevice::ReadWrite);
    loadFromDevice(&device);
}

void CKRTValueObject::saveToStream(IStream *stream)
{
    // KStreamImpl presents the stream as a QIODevice, so the type and null rules of saveToDevice
    // apply here too.
    KStreamImpl device(stream, QIODevice::ReadWrite);
    saveToDevice(&device);
}

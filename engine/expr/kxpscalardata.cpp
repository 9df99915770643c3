/*
 * Stores single typed values (integers, floating point, date-time, text, boolean, GUID, interface
 * pointer, byte stream) and converts them to and from the other representations. A payload sits
 * beside three state flags, invalid, assigned and null, and typed reads such as asInt64 go through
 * readsNull, which checks those flags before the payload is used. Scalar setters store the payload
 * and then clear the null flag, while text setters first test for blank text and then parse.
 * Copying has two layers: assignObj runs the base copy and then takes the payload, mostly from the
 * same class, and assign can additionally convert from another class through the source's typed
 * reads. The base call has to come first in both.
 */
#include "kxpscalardata.h"
#include "kcomstream.h"
#include "kconvert.h"
#include "kdatetime.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "knumeric.h"
#include "ktextfuncs.h"
#include "kxpexception.h"
#include <cstring>

namespace {
// The checks of every typed read; true when the value is null and the read gives zero. Called
// with the final value class, so the flag reads of a hot path are not virtual calls.
template <class D> bool readsNull(D *d)
{
    // The order matters: an invalid or unassigned value is an error even when its null flag is
    // set, so null is only looked at once the other two checks have passed.
    if (d->isInvalid())
        kxpError(getKTBi18nStr("Data value invalid"), -1);
    if (!d->isAssigned())
        kxpError(getKTBi18nStr("Node is not assigned a value"), -1);
    return d->isNull();
}

// Valid, assigned and not null: clearing the null flag sets the other two as well.
template <class D> void markWritten(D *d)
{
    d->setIsNull(false);
}

// A blank text makes the value null without touching its payload.
bool blankTextMakesNull(CKXPCustomData *d, const QString &text)
{
    // Text of spaces only counts as blank, so "  " becomes null, while "0" returns false and is
    // left for the caller to parse.
    if (!trim(text).isEmpty())
        return false;
    // All three flags are needed: the value must end up valid and assigned as well as null, so
    // that a later read gives zero or empty text instead of an error.
    d->setIsInvalid(false);
    d->setIsAssigned(true);
    d->setIsNull(true);
    return true;
}

// Tells whether a source has something to copy. When it says no, the target keeps its old payload
// behind the copied flags. The assigned flag is not tested here; that is left to the typed read
// that follows.
bool takesPayload(IKXPData *source)
{
    return !source->isInvalid() && !source->isNull();
}
} // namespace

// Null

void CKXPNullData::assign(IKXPData *)
{
    // A null value cannot be assigned to, whatever the source is, even another null.
    kxpNotImplemented("Assign");
}

// Integer: a 64-bit payload of which the 32-bit reads see the low half.

int32_t CKXPIntegerData::asInteger() { return readsNull(this) ? 0 : static_cast<int32_t>(m_value); }
int64_t CKXPIntegerData::asInt64() { return readsNull(this) ? 0 : m_value; }
// Built on the 32-bit read, so only the low half counts and its sign is extended: -1 gives
// 18446744073709551615.
uint64_t CKXPIntegerData::asUInt64() { return static_cast<uint64_t>(static_cast<int64_t>(asInteger())); }
double CKXPIntegerData::asFloat() { return static_cast<double>(asInt64()); }
QString CKXPIntegerData::asString() { return readsNull(this) ? QString() : intToStr(static_cast<int32_t>(m_value)); }

void CKXPIntegerData::setAsInteger(int32_t value)
{
    m_value = value;
    markWritten(this);
}

void CKXPIntegerData::setAsString(const QString &value)
{
    if (!blankTextMakesNull(this, value))
        setAsInteger(strToInt(value));
}

// Copies the full 64-bit payload, and does so even when the source is null, since only its class
// is tested. Other classes contribute no payload here.
void CKXPIntegerData::assignObj(CKXPCustomData *source)
{
    CKXPCustomData::assignObj(source);
    if (auto *s = dynamic_cast<CKXPIntegerData *>(source))
        m_value = s->m_value;
}

void CKXPIntegerData::assign(IKXPData *source)
{
    CKXPCustomData::assign(source);
    // Converts from any class through the 32-bit read, which is then widened with its sign.
    if (takesPayload(source))
        m_value = source->asInteger();
}

bool CKXPIntegerData::doCompareEqual(CKXPCustomData *other) { return asInteger() == other->asInteger(); }

// Int64

int64_t CKXPInt64Data::asInt64() { return readsNull(this) ? 0 : m_value; }
// Keeps the low 32 bits: 4294967301, which is 2^32 + 5, reads as 5.
int32_t CKXPInt64Data::asInteger() { return static_cast<int32_t>(asInt64()); }
uint64_t CKXPInt64Data::asUInt64() { return static_cast<uint64_t>(asInt64()); }
// A double holds whole numbers exactly only up to 2^53, so 9007199254740993 reads as
// 9007199254740992.
double CKXPInt64Data::asFloat() { return static_cast<double>(asInt64()); }
QString CKXPInt64Data::asString() { return readsNull(this) ? QString() : int64ToStr(m_value); }

void CKXPInt64Data::setAsInteger(int32_t value)
{
    m_value = value;
    markWritten(this);
}

void CKXPInt64Data::setAsString(const QString &value)
{
    if (!blankTextMakesNull(this, value))
        setAsInt64(strToInt64(value, 10));
}

void CKXPInt64Data::assignObj(CKXPCustomData *source)
{
    CKXPCustomData::assignObj(source);
    if (auto *s = dynamic_cast<CKXPInt64Data *>(source))
        m_value = s->m_value;
}

void CKXPInt64Data::assign(IKXPData *source)
{
    CKXPCustomData::assign(source);
    if (takesPayload(source))
        m_value = source->asInt64();
}

bool CKXPInt64Data::doCompareEqual(CKXPCustomData *other) { return asInt64() == other->asInt64(); }

// UInt64

uint64_t CKXPUInt64Data::asUInt64() { return readsNull(this) ? 0 : m_value; }
int32_t CKXPUInt64Data::asInteger() { return static_cast<int32_t>(asUInt64()); }
double CKXPUInt64Data::asFloat() { return static_cast<double>(asUInt64()); }
QString CKXPUInt64Data::asString() { return readsNull(this) ? QString() : uint64ToStr(m_value); }

void CKXPUInt64Data::setAsInteger(int32_t value)
{
    // Widening through the signed type carries the sign into the upper half, so -1 is stored as
    // 18446744073709551615 and asInteger gives -1 back.
    m_value = static_cast<uint64_t>(static_cast<int64_t>(value));
    markWritten(this);
}

void CKXPUInt64Data::setAsUInt64(uint64_t value)
{
    m_value = value;
    markWritten(this);
}

void CKXPUInt64Data::setAsString(const QString &value)
{
    if (!blankTextMakesNull(this, value))
        setAsUInt64(strToUInt64(value));
}

void CKXPUInt64Data::assignObj(CKXPCustomData *source)
{
    CKXPCustomData::assignObj(source);
    // Uses the source's typed read instead of a class test, so a source of another class is
    // converted already at this level.
    if (takesPayload(source))
        m_value = source->asUInt64();
}

void CKXPUInt64Data::assign(IKXPData *source)
{
    // assignObj already took the payload from any valid, non-null source.
    CKXPCustomData::assign(source);
}

bool CKXPUInt64Data::doCompareEqual(CKXPCustomData *other) { return asUInt64() == other->asUInt64(); }

// Float

double CKXPFloatData::asFloat() { return readsNull(this) ? 0.0 : m_value; }
QString CKXPFloatData::asString() { return readsNull(this) ? QString() : floatToStr(m_value); }

void CKXPFloatData::setAsString(const QString &value)
{
    if (!blankTextMakesNull(this, value))
        setAsFloat(strToFloat(value));
}

void CKXPFloatData::assignObj(CKXPCustomData *source)
{
    CKXPCustomData::assignObj(source);
    if (auto *s = dynamic_cast<CKXPFloatData *>(source))
        m_value = s->m_value;
}

void CKXPFloatData::assign(IKXPData *source)
{
    CKXPCustomData::assign(source);
    if (takesPayload(source))
        m_value = source->asFloat();
}

// The tolerance lets results that differ only by rounding match: 0.1 + 0.2 and 0.3 are about
// 5.6e-17 apart and compare equal.
bool CKXPFloatData::doCompareEqual(CKXPCustomData *other) { return sameValue(asFloat(), other->asFloat(), 1e-12); }

// Date-time: a day number.

QString CKXPDateTimeData::asString() { return readsNull(this) ? QString() : dateTimeToStr(m_value); }

void CKXPDateTimeData::setAsFloat(double value)
{
    m_value = value;
    markWritten(this);
}

void CKXPDateTimeData::setAsString(const QString &value)
{
    if (!blankTextMakesNull(this, value))
        setAsFloat(chsStrToDateTime(value));
}

void CKXPDateTimeData::clearData()
{
    // The day number is zeroed as well, so no old date stays behind the null flag.
    m_value = 0.0;
    setIsNull(true);
}

void CKXPDateTimeData::assignObj(CKXPCustomData *source)
{
    CKXPCustomData::assignObj(source);
    if (auto *s = dynamic_cast<CKXPDateTimeData *>(source))
        m_value = s->m_value;
}

void CKXPDateTimeData::assign(IKXPData *source)
{
    CKXPCustomData::assign(source);
    if (takesPayload(source))
        m_value = source->asFloat();
}

bool CKXPDateTimeData::doCompareEqual(CKXPCustomData *other) { return sameDateTime(asFloat(), other->asFloat()); }

// String

QString CKXPStringData::asString() { return readsNull(this) ? QString() : m_value; }

void CKXPStringData::setAsString(const QString &value)
{
    // The text is stored before the flag is decided; with ANSI nulls on, an empty text stays a
    // non-null value.
    m_value = value;
    // With ANSI nulls off an empty text is the null string.
    setIsNull(!ansiNulls() && value.isEmpty());
}

void CKXPStringData::clearData()
{
    m_value.clear();
    setIsNull(true);
}

void CKXPStringData::assignObj(CKXPCustomData *source)
{
    CKXPCustomData::assignObj(source);
    // Any class that can give its text is accepted here, not only another string.
    if (takesPayload(source))
        m_value = source->asString();
}

void CKXPStringData::assign(IKXPData *source)
{
    // assignObj already took the text from any valid, non-null source.
    CKXPCustomData::assign(source);
}

bool CKXPStringData::doCompareEqual(CKXPCustomData *other) { return asString() == other->asString(); }

// Boolean

bool CKXPBooleanData::asBoolean() { return readsNull(this) ? false : m_value; }

QString CKXPBooleanData::asString()
{
    if (readsNull(this))
        return QString();
    return m_value ? QStringLiteral("True") : QStringLiteral("False");
}

void CKXPBooleanData::setAsBoolean(bool value)
{
    m_value = value;
    markWritten(this);
}

void CKXPBooleanData::setAsString(const QString &value)
{
    if (!blankTextMakesNull(this, value))
        setAsBoolean(strToBool(value));
}

void CKXPBooleanData::assignObj(CKXPCustomData *source)
{
    CKXPCustomData::assignObj(source);
    if (auto *s = dynamic_cast<CKXPBooleanData *>(source))
        m_value = s->m_value;
}

void CKXPBooleanData::assign(IKXPData *source)
{
    CKXPCustomData::assign(source);
    if (takesPayload(source))
        m_value = source->asBoolean();
}

bool CKXPBooleanData::doCompareEqual(CKXPCustomData *other) { return asBoolean() == other->asBoolean(); }

// GUID

GUID CKXPGUIDData::asGUID() { return readsNull(this) ? GUID{} : m_value; }
QString CKXPGUIDData::asString() { return readsNull(this) ? QString() : GUIDToStr(m_value); }

void CKXPGUIDData::setAsGUID(const GUID &value)
{
    m_value = value;
    markWritten(this);
}

void CKXPGUIDData::setAsString(const QString &value)
{
    if (!blankTextMakesNull(this, value))
        setAsGUID(strToGUID(value));
}

void CKXPGUIDData::assignObj(CKXPCustomData *source)
{
    CKXPCustomData::assignObj(source);
    if (auto *s = dynamic_cast<CKXPGUIDData *>(source))
        m_value = s->m_value;
}

void CKXPGUIDData::assign(IKXPData *source)
{
    CKXPCustomData::assign(source);
    if (takesPayload(source))
        m_value = source->asGUID();
}

bool CKXPGUIDData::doCompareEqual(CKXPCustomData *other)
{
    // Both values are copied to locals because the byte comparison needs addresses and asGUID
    // returns by value.
    const GUID a = asGUID();
    const GUID b = other->asGUID();
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

// Interface: holds one reference while not null.

CKXPInterfaceData::~CKXPInterfaceData()
{
    kSafeRelease(m_value);
}

// Returns the pointer with an extra reference that the caller must release. The flags are not
// checked, so an empty value gives a null pointer and no error.
IUnknown *CKXPInterfaceData::asInterface()
{
    if (m_value)
        m_value->AddRef();
    return m_value;
}

void CKXPInterfaceData::setAsInterface(IUnknown *value)
{
    if (value == m_value)
        return;
    // The new object is referenced before the old one is released, because releasing the old one
    // may drop the last other reference to the new one.
    if (value)
        value->AddRef();
    IUnknown *old = m_value;
    // The member is switched before the release, so code that runs during the release no longer
    // finds the old pointer here.
    m_value = value;
    if (old)
        old->Release();
    setIsNull(value == nullptr);
}

void CKXPInterfaceData::clearData()
{
    kSafeRelease(m_value);
    setIsNull(true);
}

void CKXPInterfaceData::assignObj(CKXPCustomData *source)
{
    CKXPCustomData::assignObj(source);
    if (source->dataType() == edtInterface) {
        setAsInterface(source->asInterfaceObj());
        // Taking the pointer re-derives the null flag and clears invalid; keep the source's.
        CKXPCustomData::assignObj(source);
    }
}

void CKXPInterfaceData::assign(IKXPData *source)
{
    CKXPCustomData::assign(source);
    if (!takesPayload(source))
        return;
    // asInterface hands over a counted reference. From here it must either be kept in m_value or
    // released.
    IUnknown *taken = source->asInterface();
    // This is the usual case for an interface source whose pointer assignObj has already taken.
    // The count goes from one held reference to two with the read, and the release brings it back
    // to one.
    if (taken == m_value) {
        // Already held: keep exactly one reference.
        if (taken)
            taken->Release();
        return;
    }
    IUnknown *old = m_value;
    // No AddRef here: the reference that came with the read becomes the held one.
    m_value = taken;
    if (old)
        old->Release();
}

// Compares identity: two values are equal when they hold the same pointer, whatever the objects
// contain.
bool CKXPInterfaceData::doCompareEqual(CKXPCustomData *other) { return m_value == other->asInterfaceObj(); }

// Blob: bytes in an owned block stream.

namespace {
constexpr qint64 kCopyChunk = 64 * 1024;

// Copies from the current position of the source, so callers that want everything seek to 0 first.
// An empty read ends the loop: 150000 bytes typically go as 65536, 65536 and 18928, then nothing.
void copyToEnd(QIODevice *from, QIODevice *to)
{
    QByteArray chunk;
    for (;;) {
        chunk = from->read(kCopyChunk);
        if (chunk.isEmpty())
            break;
        to->write(chunk);
    }
}
} // namespace

CKXPBlobData::CKXPBlobData() : m_stream(new KBlockMemoryStream(QIODevice::ReadWrite)) {}

CKXPBlobData::~CKXPBlobData()
{
    delete m_stream;
}

QString CKXPBlobData::asString()
{
    if (readsNull(this))
        return QString();
    // The whole content is read regardless of the current position, which is put back afterwards
    // so that reading as text does not disturb a reader of the stream.
    const qint64 pos = m_stream->pos();
    m_stream->seek(0);
    QByteArray bytes = m_stream->readAll();
    m_stream->seek(pos);
    // The text ends at the first zero byte: the bytes of "ab", a zero and "cd" give "ab".
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

void CKXPBlobData::setAsString(const QString &)
{
    // Text is refused for blobs, blank text included, and the value stays as it was.
    kxpError(QStringLiteral("Please use LoadFromStream method(Recommended)."), -1);
}

void CKXPBlobData::loadFromStream(QIODevice *device)
{
    m_stream->reset();
    copyToEnd(device, m_stream);
    // Done after the copy and whatever its length, so loading from an empty device gives a
    // non-null blob.
    markWritten(this);
}

void CKXPBlobData::saveToStream(QIODevice *device)
{
    if (readsNull(this))
        return;
    // Writes the content from its start; a null blob writes nothing. The position is left at the
    // end of the data.
    m_stream->seek(0);
    copyToEnd(m_stream, device);
}

void CKXPBlobData::loadFromStream(IStream *stream)
{
    KStreamImpl device(stream, QIODevice::ReadWrite);
    // The cast picks the QIODevice overload, which does the real work. The adapter lives only for
    // this call.
    loadFromStream(static_cast<QIODevice *>(&device));
}

void CKXPBlobData::saveToStream(IStream *stream)
{
    KStreamImpl device(stream, QIODevice::ReadWrite);
    saveToStream(static_cast<QIODevice *>(&device));
}

void CKXPBlobData::assignObj(CKXPCustomData *source)
{
    CKXPCustomData::assignObj(source);
    auto *s = dynamic_cast<CKXPBlobData *>(source);
    // Copying a blob onto itself would read and write the same stream, so it stops here. A null or
    // invalid source leaves the bytes alone, too.
    if (!s || s == this || !takesPayload(s))
        return;
    const qint64 pos = s->m_stream->pos();
    m_stream->reset();
    s->m_stream->seek(0);
    copyToEnd(s->m_stream, m_stream);
    // The source gets its position back, and the copy is placed at the same position.
    s->m_stream->seek(pos);
    m_stream->seek(pos);
}

void CKXPBlobData::assign(IKXPData *source)
{
    CKXPCustomData::assign(source);
}

bool CKXPBlobData::doCompareEqual(CKXPCustomData *other)
{
    // Blobs are bytes: equal only when every byte is.
    KBlockMemoryStream copy(QIODevice::ReadWrite);
    QIODevice *theirs = &copy;
    auto *blob = dynamic_cast<CKXPBlobData *>(other);
    if (blob) {
        // Called only for its errors on an invalid or unassigned blob; the null result is not
        // used. The other blob's stream is then read directly, without a copy.
        readsNull(blob);
        theirs = blob->m_stream;
    } else {
        other->saveToStream(static_cast<QIODevice *>(&copy));
    }
    // Different sizes settle the result without reading, and equal sizes let both streams run out
    // in the same round below.
    if (theirs->size() != m_stream->size())
        return false;
    const qint64 ourPos = m_stream->pos();
    const qint64 theirPos = theirs->pos();
    m_stream->seek(0);
    theirs->seek(0);
    bool equal = true;
    while (equal) {
        const QByteArray a = m_stream->read(kCopyChunk);
        const QByteArray b = theirs->read(kCopyChunk);
        equal = a == b;
        // Tested after the comparison, so the last round still has to match before the loop ends.
        if (a.isEmpty())
            break;
    }
    m_stream->seek(ourPos);
    theirs->seek(theirPos);
    return equal;
}

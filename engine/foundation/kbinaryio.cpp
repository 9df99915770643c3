/*
 * Turns single values, texts, byte arrays, GUIDs and variants into bytes on a QIODevice and back.
 * Output goes through writeAll, which raises when the device takes less than it was given, while
 * input goes through readFully, which only reports how much arrived. A fixed-size value cut short
 * therefore reads with its missing bytes as zero, whereas data behind a length prefix goes through
 * readBytes and raises. The only state is the device's position: a reader has to make the same
 * calls in the same order, with the same unicode flag, as the writer did, because neither field
 * order nor encoding is recorded.
 */
#include "kbinaryio.h"
#include "kconvert.h"
#include "text/kgbkcodec.h"
#include "ki18n.h"
#include "kvnexception.h"
#include <QUuid>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cstring>

namespace {
const char *const WriteFailedMsg = "Failed to write to stream: %s";
// lengthTooLarge fills the two placeholders by position, first the length and then the bytes left,
// so a replacement text has to keep both in this order.
const char *const LengthTooLargeMsg = "Length %s read from the stream exceeds the %s bytes left in it";
const char *const LengthNegativeMsg = "Length %s read from the stream is negative";
const char *const LengthUnsupportedMsg = "Length %s read from the stream is larger than one value can hold";
const char *const ShortStrTooLongMsg = "Text is too long for a short string: %s";

// Data whose length the device cannot vouch for is taken in pieces of this size.
constexpr qint64 SequentialPiece = 64 * 1024;

// A partial write counts as a failure and is not continued, unlike a partial read. A size of 0
// never touches the device or the pointer.
void writeAll(QIODevice *device, const void *data, qint64 size)
{
    if (size > 0 && device->write(static_cast<const char *>(data), size) != size)
        kvnErrorFmt(getKVNi18nStr(WriteFailedMsg), device->errorString(), -1);
}

// Reads until size bytes have arrived or the device gives nothing more; returns the count.
qint64 readFully(QIODevice *device, void *data, qint64 size)
{
    char *out = static_cast<char *>(data);
    qint64 done = 0;
    while (done < size) {
        const qint64 got = device->read(out + done, size - done);
        // The end of the data (0) and a read error (-1) both stop here; callers judge by the count
        // alone.
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

template <class T> qint64 readRaw(QIODevice *device, T &value)
{
    // Zeroed first so that a short read gives a defined value: if only the bytes 34 12 arrive for
    // an int, the result is 0x1234 and the count 2.
    unsigned char bytes[sizeof(T)] = {};
    const qint64 got = readFully(device, bytes, sizeof(T));
    value = qFromLittleEndian<T>(bytes);
    return got;
}

// The width on the device is that of T, which is why many callers spell T out:
// writeRaw<quint16>(device, 1) writes 01 00, while a plain literal 1 would deduce int and write
// four bytes.
template <class T> void writeRaw(QIODevice *device, T value)
{
    unsigned char bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    writeAll(device, bytes, sizeof(T));
}

[[noreturn]] void lengthTooLarge(qint64 length, const QString &left, int code)
{
    QString text = getKVNi18nStr(LengthTooLargeMsg);
    // The second search starts where the number was just inserted. Digits cannot contain the
    // placeholder, so it finds the next one: length 500 with 12 left gives "Length 500 ... exceeds
    // the 12 bytes left in it".
    const int at = text.indexOf(QLatin1String("%s"));
    text.replace(at, 2, QString::number(length));
    text.replace(text.indexOf(QLatin1String("%s"), at), 2, left);
    kvnError(text, code);
}

// Exactly byteCount bytes of the device, for a length prefix that read `length` (the value named
// in errors). Up to one piece is read without asking the device its size (for a file that is a
// system call, and a model holds hundreds of thousands of short texts): a short read tells what
// was left. A random-access device that holds a longer run gives it in one piece once its size
// vouches for it; otherwise memory grows only with what actually arrives and running out raises,
// so a corrupt length never sizes an allocation beyond one piece.
QByteArray readBytes(QIODevice *device, qint64 byteCount, qint64 length)
{
    QByteArray bytes;
    // Tested before the empty case, so that a negative prefix raises instead of passing for empty
    // data.
    if (length < 0)
        kvnErrorFmt(getKVNi18nStr(LengthNegativeMsg), QString::number(length), -1);
    if (byteCount <= 0)
        return bytes;
    if (byteCount <= SequentialPiece) {
        bytes.resize(int(byteCount));
        const qint64 got = readFully(device, bytes.data(), byteCount);
        // What arrived is what the device had left: a prefix of 100 followed by 40 bytes raises
        // with 100 and 40.
        if (got < byteCount)
            lengthTooLarge(length, QString::number(got), -1);
        return bytes;
    }
    // The quotient recovers the unit size: 50000 UTF-16 units come in as 100000 bytes, giving 2,
    // so the check and its message work in the units of the prefix.
    checkStreamLength(device, length, length > 0 ? byteCount / length : 1);
    // Keeps the int casts below in range. A sequential device passes the check above unexamined,
    // and 1200000000 UTF-16 units would need 2400000000 bytes.
    if (byteCount > INT_MAX - 1)
        kvnErrorFmt(getKVNi18nStr(LengthUnsupportedMsg), QString::number(length), -1);
    // 0 stands for both a sequential device and one that reports no size; either way the piecewise
    // loop below takes over.
    const qint64 size = device->isSequential() ? 0 : device->size();
    if (size > 0) {
        bytes.resize(int(byteCount));
        if (readFully(device, bytes.data(), byteCount) < byteCount)
            lengthTooLarge(length, QString::number(std::max<qint64>(size - device->pos(), 0)), -1);
        return bytes;
    }
    // 150000 bytes arrive as pieces of 65536, 65536 and 18928. If the second piece stopped after
    // 1000 bytes, the error would name 66536 as the bytes left.
    while (bytes.size() < byteCount) {
        const int old = bytes.size();
        const qint64 piece = std::min(SequentialPiece, byteCount - old);
        bytes.resize(old + int(piece));
        const qint64 got = readFully(device, bytes.data() + old, piece);
        if (got < piece)
            lengthTooLarge(length, QString::number(old + got), -1);
    }
    return bytes;
}

QString readUtf16(QIODevice *device, qint64 count)
{
    // Called before count is tested, because readBytes is what raises for a negative count; only 0
    // gets as far as the empty result. The doubling is done in 64 bits and cannot overflow for a
    // 32-bit prefix.
    const QByteArray bytes = readBytes(device, count * 2, count);
    if (count <= 0)
        return QString();
    QString text(int(count), Qt::Uninitialized);
    std::memcpy(text.data(), bytes.constData(), size_t(bytes.size()));
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    for (QChar &c : text)
        c = QChar(qFromLittleEndian(c.unicode()));
#endif
    return text;
}

// A count prefix; 0 when it cannot be read.
int readCount(QIODevice *device)
{
    int count = 0;
    readRaw(device, count);
    return count;
}

// Writes the units without a prefix or terminator; the caller has to write the count first.
void writeUtf16(QIODevice *device, const QString &text)
{
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data());
    writeAll(device, bytes.constData(), bytes.size());
#else
    writeAll(device, text.utf16(), qint64(text.size()) * 2);
#endif
}

// The prefix is one byte, so 256 would wrap to 0 and the reader would take the text for the next
// field. The check comes before the write, so a refused length puts nothing on the device; `what`
// only serves the message.
void writeShortLength(QIODevice *device, int length, const QString &what)
{
    if (length > 255)
        kvnErrorFmt(getKVNi18nStr(ShortStrTooLongMsg), what, -1);
    writeRaw<quint8>(device, quint8(std::max(length, 0)));
}
} // namespace

// The prefix counts UTF-16 units in one form and encoded bytes in the other. One Chinese character
// that takes two bytes in GBK is written as count 1 or as length 2, each followed by two bytes.
void writeStrToStream(QIODevice *device, const QString &text, bool unicode)
{
    if (unicode) {
        writeRaw<qint32>(device, text.size());
        writeUtf16(device, text);
    } else {
        const QByteArray bytes = kgbk::encode(text);
        writeRaw<qint32>(device, bytes.size());
        writeAll(device, bytes.constData(), bytes.size());
    }
}

QString readStrFromStream(QIODevice *device, bool unicode)
{
    const int count = readCount(device);
    if (unicode)
        return readUtf16(device, count);
    const QByteArray bytes = readBytes(device, count, count);
    // Both forms return a null QString for length 0, so a null and an empty text are the same
    // after a round trip.
    return bytes.isEmpty() ? QString() : kgbk::decode(bytes);
}

void readStrFromStream(QIODevice *device, QString &text, bool unicode)
{
    text = readStrFromStream(device, unicode);
}

// The unicode form has no short variant and uses the 32-bit count, without the limit of 255. In
// the other form the limit applies to encoded bytes, not characters: 127 double-byte characters
// take 254 bytes and fit, 128 take 256 and raise.
void writeShortStrToStream(QIODevice *device, const QString &text, bool unicode)
{
    if (unicode) {
        writeStrToStream(device, text, true);
        return;
    }
    const QByteArray bytes = kgbk::encode(text);
    writeShortLength(device, bytes.size(), text);
    writeAll(device, bytes.constData(), bytes.size());
}

QString readShortStrFromStream(QIODevice *device, bool unicode)
{
    if (unicode)
        return readStrFromStream(device, true);
    // Stays 0 when the device is at its end, which then reads as an empty text. As a byte it
    // cannot exceed 255, so readBytes takes its single-piece path.
    quint8 length = 0;
    readRaw(device, length);
    return length > 0 ? kgbk::decode(readBytes(device, length, length)) : QString();
}

void readShortStrFromStream(QIODevice *device, QString &text, bool unicode)
{
    text = readShortStrFromStream(device, unicode);
}

// The prefix is written even for length 0, because the reader expects it in every case.
void writeBytesToStream(QIODevice *device, const void *data, int length)
{
    writeRaw<qint32>(device, length);
    if (length > 0)
        writeAll(device, data, length);
}

void writeByteArrayToStream(QIODevice *device, const QByteArray &bytes)
{
    writeBytesToStream(device, bytes.constData(), bytes.size());
}

QByteArray readByteArrayFromStream(QIODevice *device)
{
    const int count = readCount(device);
    return readBytes(device, count, count);
}

void readByteArrayFromStream(QIODevice *device, QByteArray &bytes)
{
    bytes = readByteArrayFromStream(device);
}

// byteLength is in bytes in both forms. With unicode it must be even: 10 bytes give the prefix 5
// and the reader fetches 5 * 2 bytes, but 11 would also give 5 and leave a stray byte before the
// next field.
void writeDataToStream(QIODevice *device, const void *data, int byteLength, bool unicode)
{
    writeRaw<qint32>(device, unicode ? byteLength / 2 : byteLength);
    if (byteLength > 0)
        writeAll(device, data, byteLength);
}

void writeShortDataToStream(QIODevice *device, const void *data, int byteLength, bool unicode)
{
    if (unicode) {
        writeRaw<qint32>(device, byteLength / 2);
    } else {
        // Only the error text needs this excerpt. It is bounded at both ends, so a length of 300
        // shows the first 64 bytes and a negative one shows none.
        const int shown = std::min(std::max(byteLength, 0), 64);
        writeShortLength(device, byteLength,
                         kgbk::decode(static_cast<const char *>(data), shown));
    }
    if (byteLength > 0)
        writeAll(device, data, byteLength);
}

// The text carries a 32-bit length prefix like any byte array, so a 38-character GUID takes 42
// bytes.
void writeGUIDToStream(QIODevice *device, const GUID &guid)
{
    const QByteArray text = GUIDToStr(guid).toLatin1();
    writeBytesToStream(device, text.constData(), text.size());
}

GUID readGUIDFromStream(QIODevice *device)
{
    return strToGUID(QString::fromLatin1(readByteArrayFromStream(device)));
}

void readGUIDFromStream(QIODevice *device, GUID &guid)
{
    guid = readGUIDFromStream(device);
}

// A 16-bit tag goes first and alone tells the reader which payload follows; true becomes 04 00 01.
// Every tag written here needs a matching case in readVariantFromStream that consumes exactly the
// same bytes.
void writeVariantToStream(QIODevice *device, const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
        writeRaw<quint16>(device, 1);
        writeRaw<qint32>(device, value.toInt());
        return;
    case QMetaType::Double:
        writeRaw<quint16>(device, 2);
        writeRaw<double>(device, value.toDouble());
        return;
    case QMetaType::QString:
        writeRaw<quint16>(device, 3);
        // Stored in the short form, so a text of more than 255 encoded bytes raises here.
        writeShortStrToStream(device, value.toString(), false);
        return;
    case QMetaType::Bool:
        writeRaw<quint16>(device, 4);
        writeRaw<quint8>(device, value.toBool() ? 1 : 0);
        return;
    case QMetaType::LongLong:
    // long is 32 or 64 bits wide depending on the platform, so it shares the 64-bit form and comes
    // back as LongLong. ULong is treated likewise below.
    case QMetaType::Long:
        writeRaw<quint16>(device, 7);
        writeRaw<qint64>(device, value.toLongLong());
        return;
    case QMetaType::QByteArray:
        writeRaw<quint16>(device, 8);
        writeByteArrayToStream(device, value.toByteArray());
        return;
    case QMetaType::QUuid:
        writeRaw<quint16>(device, 9);
        writeGUIDToStream(device, uuidToGUID(value.toUuid()));
        return;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        writeRaw<quint16>(device, 10);
        writeRaw<quint64>(device, value.toULongLong());
        return;
    // An invalid QVariant has user type 0 and ends here too, as do types such as UInt and Float.
    default:
        // Writing nothing would put every later reader out of step.
        kvnErrorFmt(getKVNi18nStr(KVNMsg::UnsupportedVariantType), value.userType(), -1);
    }
}

// A tag without a case leaves value as the caller passed it, and so does tag 0, which is what an
// exhausted device yields. The overload that returns a QVariant starts from an invalid one, so
// there such tags give an invalid result.
void readVariantFromStream(QIODevice *device, QVariant &value)
{
    quint16 tag = 0;
    readRaw(device, tag);
    switch (tag) {
    case 1: value = QVariant(readIntFromStream(device)); break;
    case 2:
    // Has the same payload as tag 2 and becomes a Double, so writing the value again produces tag
    // 2.
    case 5: value = QVariant(readDoubleFromStream(device)); break;
    case 3: value = QVariant(readShortStrFromStream(device, false)); break;
    case 4: value = QVariant(readByteFromStream(device) != 0); break;
    case 7: value = QVariant(qlonglong(readInt64FromStream(device))); break;
    case 8: value = QVariant(readByteArrayFromStream(device)); break;
    case 9: value = QVariant(GUIDToUuid(readGUIDFromStream(device))); break;
    case 10: value = QVariant(qulonglong(readUInt64FromStream(device))); break;
    default: break; // tags without a value
    }
}

QVariant readVariantFromStream(QIODevice *device)
{
    QVariant value;
    readVariantFromStream(device, value);
    return value;
}

// A stored 0 and a device at its end look alike here; a caller that must tell them apart uses the
// overload below, which returns 4 only for a complete value.
int readIntFromStream(QIODevice *device)
{
    int value = 0;
    readRaw(device, value);
    return value;
}

int readIntFromStream(QIODevice *device, int &value)
{
    return int(readRaw(device, value));
}

quint8 readByteFromStream(QIODevice *device)
{
    quint8 value = 0;
    readRaw(device, value);
    return value;
}

quint16 readWordFromStream(QIODevice *device)
{
    quint16 value = 0;
    readRaw(device, value);
    return value;
}

qint64 readInt64FromStream(QIODevice *device)
{
    qint64 value = 0;
    readRaw(device, value);
    return value;
}

quint64 readUInt64FromStream(QIODevice *device)
{
    quint64 value = 0;
    readRaw(device, value);
    return value;
}

double readDoubleFromStream(QIODevice *device)
{
    double value = 0;
    readRaw(device, value);
    return value;
}

qint64 readFromStream(QIODevice *device, bool &value)
{
    // Read as a byte because a bool object may only hold 0 or 1; any other non-zero byte counts as
    // true.
    quint8 byte = 0;
    const qint64 got = readRaw(device, byte);
    value = byte != 0;
    return got;
}

qint64 readFromStream(QIODevice *device, char &value)
{
    value = 0;
    return readFully(device, &value, 1);
}

// The overload, and with it the number of bytes consumed, follows the type of the caller's
// variable: 2 for qint16, 4 for int, 8 for qint64. Changing the type of a stored field therefore
// changes the file format.
qint64 readFromStream(QIODevice *device, qint16 &value) { return readRaw(device, value); }
qint64 readFromStream(QIODevice *device, int &value) { return readRaw(device, value); }
qint64 readFromStream(QIODevice *device, unsigned int &value) { return readRaw(device, value); }
qint64 readFromStream(QIODevice *device, qint64 &value) { return readRaw(device, value); }
qint64 readFromStream(QIODevice *device, quint64 &value) { return readRaw(device, value); }
qint64 readFromStream(QIODevice *device, double &value) { return readRaw(device, value); }

// One byte whatever sizeof(bool) is, matching the bool reader.
void writeToStream(QIODevice *device, bool value) { writeRaw<quint8>(device, value ? 1 : 0); }
void writeToStream(QIODevice *device, char value) { writeAll(device, &value, 1); }
void writeToStream(QIODevice *device, qint16 value) { writeRaw(device, value); }
void writeToStream(QIODevice *device, int value) { writeRaw(device, value); }
void writeToStream(QIODevice *device, unsigned int value) { writeRaw(device, value); }
void writeToStream(QIODevice *device, qint64 value) { writeRaw(device, value); }
void writeToStream(QIODevice *device, quint64 value) { writeRaw(device, value); }
void writeToStream(QIODevice *device, double value) { writeRaw(device, value); }
void writeIntToStream(QIODevice *device, int value) { writeRaw(device, value); }

// The destination comes first here, whereas copyStreamBytes takes the source first. Both
// parameters have the same type, so the compiler does not notice a swap.
qint64 copyStreamData(QIODevice *destination, QIODevice *source, qint64 count)
{
    if (count < 0)
        count = source->size() - source->pos();
    if (count <= 0 || source->atEnd())
        return 0;
    char piece[4000];
    qint64 copied = 0;
    while (copied < count) {
        const qint64 got = source->read(piece, std::min<qint64>(sizeof(piece), count - copied));
        // An early end is not an error; the caller compares the returned count. For 10000 bytes
        // the reads are 4000, 4000 and 2000.
        if (got <= 0)
            break;
        writeAll(destination, piece, got);
        copied += got;
        if (source->atEnd())
            break;
    }
    return copied;
}

// Gathers everything in memory before the single write, where copyStreamData alternates between
// reading and writing. A shortfall is reported only through the result.
qint64 copyStreamBytes(QIODevice *source, QIODevice *destination, int count)
{
    if (count <= 0)
        return 0;
    // Only what the source still holds is buffered, however large the count.
    qint64 wanted = count;
    if (!source->isSequential())
        wanted = std::min(wanted, std::max<qint64>(source->size() - source->pos(), 0));
    QByteArray bytes;
    if (!source->isSequential()) {
        bytes.resize(int(wanted));
        // The second resize trims the buffer to what arrived, so no unread filler reaches the
        // destination.
        bytes.resize(int(readFully(source, bytes.data(), wanted)));
    } else {
        while (bytes.size() < wanted) {
            const int old = bytes.size();
            const qint64 piece = std::min(SequentialPiece, wanted - old);
            bytes.resize(old + int(piece));
            const qint64 got = readFully(source, bytes.data() + old, piece);
            bytes.resize(old + int(got));
            if (got < piece)
                break;
        }
    }
    writeAll(destination, bytes.constData(), bytes.size());
    return bytes.size();
}

int copyLengthPrefixedData(QIODevice *source, QIODevice *destination)
{
    const int count = readCount(source);
    // Raises for a negative or excessive length before anything is written to the destination. A
    // sequential source cannot be checked this way, so its shortfall shows only in the comparison
    // below, after the bytes that did arrive have been copied. The prefix itself is not copied.
    checkStreamLength(source, count);
    if (count != 0 && copyStreamBytes(source, destination, count) != count)
        lengthTooLarge(count, QString::number(0), -1);
    return count;
}

// Moves the device and leaves it behind the byte read, so a caller that still needs the old
// position has to restore it. A result of 0 may also be a stored zero.
quint8 readByteAt(QIODevice *device, qint64 position)
{
    if (!device || !device->seek(position))
        return 0;
    char byte = 0;
    return device->read(&byte, 1) == 1 ? quint8(byte) : 0;
}

void checkStreamLength(QIODevice *device, qint64 length, qint64 unitBytes)
{
    if (length < 0)
        kvnErrorFmt(getKVNi18nStr(LengthNegativeMsg), QString::number(length), -1);
    // A random-access device of size 0 may be one that cannot tell its size: its reads decide.
    if (!device || device->isSequential())
        return;
    const qint64 size = device->size();
    if (size <= 0)
        return;
    // A position beyond the end counts as nothing left.
    const qint64 left = std::max<qint64>(size - device->pos(), 0);
    // Dividing the bytes left avoids the overflow that length * unitBytes could cause. With 7
    // bytes left and units of 2, three units pass and four raise; the message still names 7 bytes.
    if (length > left / std::max<qint64>(unitBytes, 1))
        lengthTooLarge(length, QString::number(left), -1);
}

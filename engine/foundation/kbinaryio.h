#pragma once
// The primitive field forms of every engine file: little-endian integers, IEEE doubles, texts
// with a 32-bit count (UTF-16 units) or byte length (GBK), short 8-bit texts with a one-byte
// length, GUIDs as 38-character text and tagged variants.
//
// Readers loop until the device has delivered what they asked for. A length or count taken from
// the device that is negative or larger than what the device can still deliver raises
// KVNException naming the length read and the bytes left, before more than 64 KiB is allocated
// for it; a write the device does not take in full raises KVNException too.
#include "com/kcombase.h"
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariant>

void writeStrToStream(QIODevice *device, const QString &text, bool unicode);
QString readStrFromStream(QIODevice *device, bool unicode);
void readStrFromStream(QIODevice *device, QString &text, bool unicode);

void writeShortStrToStream(QIODevice *device, const QString &text, bool unicode);
QString readShortStrFromStream(QIODevice *device, bool unicode);
void readShortStrFromStream(QIODevice *device, QString &text, bool unicode);

void writeBytesToStream(QIODevice *device, const void *data, int length);
void writeByteArrayToStream(QIODevice *device, const QByteArray &bytes);
QByteArray readByteArrayFromStream(QIODevice *device);
void readByteArrayFromStream(QIODevice *device, QByteArray &bytes);

// Bytes already encoded: the prefix counts UTF-16 units (byteLength / 2) when unicode.
void writeDataToStream(QIODevice *device, const void *data, int byteLength, bool unicode);
void writeShortDataToStream(QIODevice *device, const void *data, int byteLength, bool unicode);

void writeGUIDToStream(QIODevice *device, const GUID &guid);
GUID readGUIDFromStream(QIODevice *device);
void readGUIDFromStream(QIODevice *device, GUID &guid);

// Tags: 1 int, 2 double, 3 short 8-bit text, 4 bool, 5 double (read only), 7 int64,
// 8 byte array, 9 GUID, 10 uint64. A variant of any other type writes nothing.
void writeVariantToStream(QIODevice *device, const QVariant &value);
void readVariantFromStream(QIODevice *device, QVariant &value);
QVariant readVariantFromStream(QIODevice *device);

int readIntFromStream(QIODevice *device);
// Returns the number of bytes the device delivered.
int readIntFromStream(QIODevice *device, int &value);
quint8 readByteFromStream(QIODevice *device);
quint16 readWordFromStream(QIODevice *device);
qint64 readInt64FromStream(QIODevice *device);
quint64 readUInt64FromStream(QIODevice *device);
double readDoubleFromStream(QIODevice *device);

// Raw bytes of one value; the readers return the number of bytes delivered, the rest of the
// value staying zero.
qint64 readFromStream(QIODevice *device, bool &value);
qint64 readFromStream(QIODevice *device, char &value);
qint64 readFromStream(QIODevice *device, qint16 &value);
qint64 readFromStream(QIODevice *device, int &value);
qint64 readFromStream(QIODevice *device, unsigned int &value);
qint64 readFromStream(QIODevice *device, qint64 &value);
qint64 readFromStream(QIODevice *device, quint64 &value);
qint64 readFromStream(QIODevice *device, double &value);
void writeToStream(QIODevice *device, bool value);
void writeToStream(QIODevice *device, char value);
void writeToStream(QIODevice *device, qint16 value);
void writeToStream(QIODevice *device, int value);
void writeToStream(QIODevice *device, unsigned int value);
void writeToStream(QIODevice *device, qint64 value);
void writeToStream(QIODevice *device, quint64 value);
void writeToStream(QIODevice *device, double value);
void writeIntToStream(QIODevice *device, int value);

// Copies count bytes (negative: up to the source's end) in pieces of at most 4000 bytes;
// returns the number copied.
qint64 copyStreamData(QIODevice *destination, QIODevice *source, qint64 count);
// Reads count bytes and writes what arrived in one piece; returns the number copied.
qint64 copyStreamBytes(QIODevice *source, QIODevice *destination, int count);
// Reads an int n and copies the next n bytes; returns n.
int copyLengthPrefixedData(QIODevice *source, QIODevice *destination);
// Raises, naming the length, when a length read from the device is negative or, on a device that
// reports a size, more units of unitBytes bytes than are left after its position.
void checkStreamLength(QIODevice *device, qint64 length, qint64 unitBytes = 1);
// The byte at the position; 0 for a missing device or when nothing can be read.
quint8 readByteAt(QIODevice *device, qint64 position);

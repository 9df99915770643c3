#pragma once
// Conversions between numbers, booleans, identifiers, bytes and text. Parse failures raise
// KVNException with code -1.
#include "com/kcombase.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariant>

class QIODevice;
class KMemoryStream;
class KBlockMemoryStream;

// Integer and floating-point parsing (C locale, whole text)
int strToInt(const QString &text);
int strToIntDef(const QString &text, int defaultValue);
bool isInt(const QString &text);
qint64 strToInt64(const QString &text, int base = 10);
qint64 strToInt64Def(const QString &text, qint64 defaultValue);
bool isInt64(const QString &text);
quint64 strToUInt64(const QString &text);
quint64 strToUInt64Def(const QString &text, quint64 defaultValue);
bool isUInt64(const QString &text);
double strToFloat(const QString &text);
double strToFloatDef(const QString &text, double defaultValue);
bool isFloat(const QString &text);
bool isNumeric(const QString &text);
// For a decimal text too large for a double: the largest double of its sign when the text is at
// most "1.79769313486232e+308" in magnitude, the 15-digit text files hold for that double.
bool strToFloatNearLargest(const QString &text, double &value);

// Number texts
QString intToStr(int value);
QString int64ToStr(qint64 value);
QString uint64ToStr(quint64 value);
// Whole numbers below 2e9 in magnitude as integers, everything else as "%.15g" with a signed
// exponent of at least three digits.
QString floatToStr(double value);
// The shortest text that reads back as the same double (at most 17 significant digits) in
// floatToStr's form, which it is wherever that reads back; -0 keeps its sign, infinities are
// "inf" and "-inf", every NaN is "nan".
QString floatToExactStr(double value);
// Whether text, read in the C locale, is exactly value (any NaN for a NaN, -0 apart from 0).
bool floatTextIsExact(const QString &text, double value);
QString intToHex(int value, int digits);
QString intToHexColor(int value, int digits);
QString variantToText(const QVariant &value);

// Placeholder formatting: the first occurrence of token is replaced; without it the lowest
// %1..%99 placeholder is filled.
QString format(const QString &fmt, const QString &value, const QString &token);
QString format(const QString &fmt, QChar value, const QString &token);
QString format(const QString &fmt, int value);
QString format(const QString &fmt, long value);
QString format(const QString &fmt, qint64 value);
QString format(const QString &fmt, quint64 value);
QString format(const QString &fmt, double value);
// The %-format over a list of values.
QString format(const QString &fmt, const QList<QVariant> &values);
void checkFormatArg(QChar conversion, QVariant &value);

// Booleans
QString boolToStr(bool value, bool useBoolStrs);
QString boolToStr(bool value);
bool strToBool(const QString &text);
bool strToBoolDef(const QString &text, bool defaultValue);
bool isTrueStr(const QString &text);

// GUIDs (IsEqualGUID comes with kcombase.h)
QString GUIDToStr(const GUID &guid);
GUID strToGUID(const QString &text);
bool isGUID(const QString &text);
GUID createGUID();
QString createGUIDStr();
QUuid GUIDToUuid(const GUID &guid);
GUID uuidToGUID(const QUuid &uuid);
QVariant GUIDToVariant(const GUID &guid);
GUID variantToGUID(const QVariant &value);
QByteArray GUIDToByteArray(const GUID &guid);
GUID byteArrayToGUID(const QByteArray &bytes);
int compareGUID(const GUID &a, const GUID &b);
bool variantTypeIsGUID(int type);

// Base64. Stream flags: 1 URL-safe alphabet, 2 no padding (encoding only). The caller owns
// the returned streams.
QByteArray base64Encode(const QByteArray &bytes);
QByteArray base64Decode(const QByteArray &bytes);
KBlockMemoryStream *base64EncodeStream(QIODevice *source, int flags);
KBlockMemoryStream *base64DecodeStream(QIODevice *source, int flags);
KBlockMemoryStream *base64EncodeStream(QIODevice *source);
KBlockMemoryStream *base64DecodeStream(QIODevice *source);
KMemoryStream *base64EncodeDevice(QIODevice *source);
KMemoryStream *base64DecodeDevice(QIODevice *source);

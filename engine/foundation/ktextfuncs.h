#pragma once
// Free text functions of the engine: 8-bit encodings, case, comparison, search, extraction,
// quoting, fields, XML escaping, pinyin initials and in-memory streams made from text.
// Positions are 0-based and "not found" is -1, except where a function says otherwise.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringRef>

class QIODevice;
class QTextCodec;
class KMemoryStream;
class KBlockMemoryStream;

// Length-prefixed UTF-16 text as handed across component boundaries; null is the empty text.
typedef char16_t *BSTR;

// Encodings
QTextCodec *utf8Codec();
QString fromUtf8(const char *data, int length = -1);
// Every character of UTF-8 bytes, a first U+FEFF too: QString::fromUtf8 takes that one for a
// byte-order mark and drops it, which the first character of a text within a file is not.
QString fromUtf8Text(const char *data, int length);
inline QString fromUtf8Text(const QByteArray &bytes) { return fromUtf8Text(bytes.constData(), bytes.size()); }
QByteArray toUtf8(const QChar *data, int length = -1);
QString fromGBK(const char *data, int length = -1);
QByteArray toGBK(const QChar *data, int length = -1);
QByteArray toGBK(const QString &text);
// A null codec name decodes with the local 8-bit code page.
QString decodeText(const char *data, int length, const char *codecName);
// A null codec name encodes as GBK.
QByteArray encodeText(const QChar *data, int length, const char *codecName);
QByteArray toLocal8Bit(const QString &text);
QString bytesToString(const QByteArray &bytes);
QString readUtf8String(QIODevice *device, int count = -1);
QString readString(QIODevice *device);
QByteArray readBytes(QIODevice *device);
QString BSTRToKString(const BSTR &text);
int BSTRLength(BSTR text);
BSTR stringToBSTR(const QString &text);
void freeBSTR(BSTR text);

// Case
QString upperCase(const QString &text);
QString ansiUpperCase(const QString &text);
QString lowerCase(const QString &text);
QString ansiLowerCase(const QString &text);
char upCase(char c);
char lowCase(char c);
QChar upCase(QChar c);
QChar lowCase(QChar c);

// Comparison: negative, zero or positive
int compareStr(const QString &a, const QString &b);
int compareText(const QString &a, const QString &b);
int compareStr(const QStringRef &a, const QStringRef &b);
int compareStr(const QStringRef &a, const QString &b);
int compareText(const QStringRef &a, const QStringRef &b);
int compareText(const QStringRef &a, const QString &b);
int compareStr(const QByteArray &a, const QByteArray &b);
int compareText(const QByteArray &a, const QByteArray &b);
bool sameText(const QString &a, const QString &b);
bool containsText(const QString &text, const QString &sub);

// Search: the needle comes first
int length(const QString &text);
int pos(const QString &sub, const QString &text);
int pos(QChar c, const QString &text);
int posEx(const QString &sub, const QString &text, int from);
int rPos(const QString &sub, const QString &text, int n);
int rPos(QChar c, const QString &text, int n);
int rPosEx(QChar c, const QString &text, int from);
int charPos(char c, const QString &text, int n);
int occurs(char c, const QString &text);

// Extraction and editing
QString trim(const QString &text);
QString trimLeft(const QString &text);
QString trimRight(const QString &text);
QString copy(const QString &text, int index, int count);
QString copyStr(const QString &text, int index, int count);
QString leftStr(const QString &text, int n);
QString rightStr(const QString &text, int n);
// start is 1-based.
QString stuffString(const QString &text, int start, int count, const QString &sub);
QString stringReplace(const QString &text, const QString &oldText, const QString &newText);
QString regExpReplace(const QString &text, const QString &pattern, const QString &replacement);
QString reverseString(const QString &text);
QString stringOfChar(char c, int count);

// Quoting
QString quotedStr(const QString &text, char quote);
QByteArray quotedStr(const QByteArray &text, char quote);
QString dequotedStr(const QString &text, char quote);
QByteArray dequotedStr(const QByteArray &text, char quote);
QString dequoteStr(QString &text, char quote);

// Splitting and fields (field numbers are 1-based)
QStringList splitString(const QString &text, QChar separator);
QStringList splitString(const QString &text, const QString &separator);
QString getSubString(const QString &text, char separator, int field);
QString getSubString(const QString &text, const QString &separator, int field);
int subStringPos(const QString &text, const QString &separator, int n);

// XML text and pinyin
QString xmlEscape(const QString &text, bool escapeLineBreaks);
QString pinyinInitial(int code);
QString pinyinInitials(const QString &text);

// Streams from text; the caller owns the returned stream.
KMemoryStream *createMemoryStream(const QString &text);
KMemoryStream *createMemoryStream(const QByteArray &bytes);
KBlockMemoryStream *utf16StreamToUtf8(QIODevice *source, int count = -1);
KBlockMemoryStream *gbkStreamToUtf8(QIODevice *source, int count = -1);

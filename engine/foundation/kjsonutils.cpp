/*
 * Reads and writes single members of a JSON object and moves whole documents between JSON text and
 * files or text streams. The member writers leave out a value equal to the default, so reader and
 * writer must be given the same default for a value to survive the round trip. Readers check the
 * JSON type and fall back to the default instead of converting. File text passes through the GBK
 * codec in both directions, while the stream functions handle text that is already decoded.
 */
#include "kjsonutils.h"
#include "kconvert.h"
#include "knumeric.h"
#include "text/kgbkcodec.h"
#include <QFile>
#include <QJsonValue>
#include <QTextStream>
#include <cmath>
#include <limits>

namespace {

// Characters the 8-bit code page cannot hold are written as \uXXXX escapes; they only occur
// inside JSON strings, where the escape reads back as the same character.
QByteArray encodeJsonText(const QString &text)
{
    QByteArray bytes = kgbk::encode(text);
    // An unchanged count of question marks means the codec substituted none, so the bytes are
    // complete and the slower pass is skipped.
    if (bytes.count('?') == text.count(QLatin1Char('?')))
        return bytes;
    QString escaped;
    escaped.reserve(text.size() + 16);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The 0x80 test keeps a genuine question mark from being escaped. The code is padded to
        // four hex digits as JSON requires: 0xE7 becomes 00e7.
        if (c.unicode() >= 0x80 && kgbk::encode(&c, 1) == "?")
            escaped.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
        else
            escaped.append(c);
    }
    return kgbk::encode(escaped);
}

} // namespace

QString readStrFromJSON(const QJsonObject &object, const QString &name, const QString &defaultValue)
{
    // An absent name yields an undefined value, so absent, null and wrongly typed members all give
    // the default; an empty string is returned as it is.
    const QJsonValue v = object.value(name);
    return v.isString() ? v.toString() : defaultValue;
}

bool readBoolFromJSON(const QJsonObject &object, const QString &name, bool defaultValue)
{
    const QJsonValue v = object.value(name);
    return v.isBool() ? v.toBool() : defaultValue;
}

int readIntFromJSON(const QJsonObject &object, const QString &name, int defaultValue)
{
    const QJsonValue v = object.value(name);
    if (!v.isDouble())
        return defaultValue;
    // Numbers outside the 32-bit range saturate rather than overflow.
    const double d = std::trunc(v.toDouble());
    // The limits are tested before the cast because converting an out-of-range double to int is
    // undefined. 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
    if (d >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (d <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(d);
}

double readFloatFromJSON(const QJsonObject &object, const QString &name, double defaultValue)
{
    const QJsonValue v = object.value(name);
    return v.isDouble() ? v.toDouble() : defaultValue;
}

qint64 readInt64FromJSON(const QJsonObject &object, const QString &name, qint64 defaultValue)
{
    const QJsonValue v = object.value(name);
    // 64-bit integers travel as strings, since a double holds whole numbers exactly only up to
    // 2^53; a member stored as a JSON number gives the default.
    return v.isString() ? strToInt64Def(v.toString(), defaultValue) : defaultValue;
}

quint64 readUInt64FromJSON(const QJsonObject &object, const QString &name, quint64 defaultValue)
{
    const QJsonValue v = object.value(name);
    return v.isString() ? strToUInt64Def(v.toString(), defaultValue) : defaultValue;
}

QString readBase64StrFromJSON(const QJsonObject &object, const QString &name, const QString &defaultValue)
{
    const QJsonValue v = object.value(name);
    if (!v.isString())
        return defaultValue;
    const QString s = v.toString();
    // Unlike in readStrFromJSON, an empty string counts as absent here.
    if (s.isEmpty())
        return defaultValue;
    return kgbk::decode(base64Decode(s.toLatin1()));
}

void writeStrToJSON(QJsonObject &object, const QString &name, const QString &value, const QString &defaultValue)
{
    // When the value equals the default the object is left untouched, including any member already
    // stored under this name.
    if (value != defaultValue)
        object.insert(name, value);
}

void writeBoolToJSON(QJsonObject &object, const QString &name, bool value, bool defaultValue)
{
    if (value != defaultValue)
        object.insert(name, value);
}

void writeIntToJSON(QJsonObject &object, const QString &name, int value, int defaultValue)
{
    if (value != defaultValue)
        object.insert(name, value);
}

void writeFloatToJSON(QJsonObject &object, const QString &name, double value, double defaultValue)
{
    // Differences below 1e-12 count as equal, so rounding noise such as 0.1 + 0.2 against a
    // default of 0.3 writes nothing.
    if (!sameValue(value, defaultValue, 1e-12))
        object.insert(name, value);
}

void writeInt64ToJSON(QJsonObject &object, const QString &name, qint64 value, qint64 defaultValue)
{
    if (value != defaultValue)
        object.insert(name, int64ToStr(value));
}

void writeUInt64ToJSON(QJsonObject &object, const QString &name, quint64 value, quint64 defaultValue)
{
    if (value != defaultValue)
        object.insert(name, uint64ToStr(value));
}

void writeBase64StrToJSON(QJsonObject &object, const QString &name, const QString &value, const QString &defaultValue)
{
    // The base64 covers the GBK bytes, not UTF-8, matching the decoding order in
    // readBase64StrFromJSON.
    if (value != defaultValue)
        object.insert(name, QString::fromLatin1(base64Encode(kgbk::encode(value))));
}

QJsonDocument loadJSONDocument(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QJsonDocument();
    // Files are 8-bit GBK text; the lossless decoder keeps every byte.
    return QJsonDocument::fromJson(kgbk::decode(file.readAll()).toUtf8());
}

QJsonDocument loadJSONFromTextStream(QTextStream &stream)
{
    return QJsonDocument::fromJson(stream.readAll().toUtf8());
}

void saveJSONDocument(const QJsonDocument &document, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    // toJson yields UTF-8, so the text is decoded before being encoded again as GBK.
    file.write(encodeJsonText(QString::fromUtf8(document.toJson(QJsonDocument::Indented))));
}

void writeJSONToTextStream(const QJsonDocument &document, QTextStream &stream)
{
    // No escaping happens here; the stream's own codec decides the bytes.
    stream << QString::fromUtf8(document.toJson(QJsonDocument::Indented));
}

#include "utils/vastojsontext.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace {

void writeString(QByteArray &out, const QString &text)
{
    static const char digits[] = "0123456789abcdef";
    out += '"';
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        switch (u) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20 || u > 0x7E) {
                out += "\\u";
                out += digits[(u >> 12) & 0xF];
                out += digits[(u >> 8) & 0xF];
                out += digits[(u >> 4) & 0xF];
                out += digits[u & 0xF];
            } else {
                out += char(u);
            }
        }
    }
    out += '"';
}

void writeNumber(QByteArray &out, double v)
{
    if (!std::isfinite(v)) {
        // JSON has no such number.
        out += "null";
        return;
    }
    if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0) {
        out += QByteArray::number(qint64(v));
        return;
    }
    out += QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
}

void writeValue(QByteArray &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: out += "null"; break;
    case QJsonValue::Bool: out += value.toBool() ? "true" : "false"; break;
    case QJsonValue::Double: writeNumber(out, value.toDouble()); break;
    case QJsonValue::String: writeString(out, value.toString()); break;
    case QJsonValue::Array: {
        out += '[';
        bool first = true;
        for (const QJsonValue &item : value.toArray()) {
            if (!first)
                out += ',';
            first = false;
            writeValue(out, item);
        }
        out += ']';
        break;
    }
    case QJsonValue::Object: {
        out += '{';
        const QJsonObject object = value.toObject();
        bool first = true;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            writeString(out, it.key());
            out += ':';
            writeValue(out, it.value());
        }
        out += '}';
        break;
    }
    }
}

} // namespace

QByteArray AsciiJsonText(const QJsonValue &value)
{
    QByteArray out;
    writeValue(out, value);
    return out;
}

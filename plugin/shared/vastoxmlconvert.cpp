/*
 * Converts between XML text and typed values, and gives these conversions to the XML documents it
 * creates. CreateXMLDocument passes the address of kModelDialect, whose entries lead to functions
 * here, so a change to one of those also changes the conversions handed to such documents.
 * Unreadable integer or float text gives 0 and no error, while the binary conversions report
 * failure by result or exception.
 */
#include "shared/vastoxmlconvert.h"

#include "kconvert.h"
#include "vasto/vastoxmldoc.h"

#include <climits>

namespace {
bool IsAsciiBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsBase64Char(char c)
{
    // The padding sign "=" is not counted, since it carries no data.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
} // namespace

bool XMLTextToBool(const QByteArray &text)
{
    return xmltyped::asBoolean(text);
}

QByteArray BoolToXMLText(bool value)
{
    return value ? QByteArrayLiteral("True") : QByteArrayLiteral("False");
}

double XMLTextToFloat(const QByteArray &text)
{
    if (text.isEmpty())
        return 0;
    return strToFloatDef(QString::fromLatin1(text).trimmed(), 0);
}

QByteArray FloatToXMLText(double value)
{
    return floatToStr(value).toLatin1();
}

int XMLTextToInt(const QByteArray &text)
{
    if (text.isEmpty())
        return 0;
    int i = 0;
    while (i < text.size() && IsAsciiBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Nothing after the sign or prefix, as in "-", "$" or "0x", gives 0.
    if (i >= text.size())
        return 0;
    // Hexadecimal texts give the bit pattern; decimal ones must fit.
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const int d = base == 16 ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        // A single byte that is no digit makes the whole result 0, even a blank after the number:
        // "12 " gives 0.
        if (d < 0)
            return 0;
        v = v * base + d;
        // Checked at each digit, so v stays far below the qint64 limit however long the text is.
        if (v > 0xFFFFFFFFLL)
            return 0;
    }
    // The negative range reaches one further: 2147483648 passes only with a minus sign.
    if (base == 10 && v > (negative ? 2147483648LL : 2147483647LL))
        return 0;
    const qint64 s = negative ? -v : v;
    // Going through quint32 keeps the low 32 bits: "$FFFFFFFF" gives -1.
    return int(quint32(s));
}

QByteArray IntToXMLText(int value)
{
    return QByteArray::number(value);
}

QByteArray DecodeXMLText(const QByteArray &text, bool decodeLineBreaks)
{
    return XMLResolve(text, decodeLineBreaks ? xoResolveLineBreaks : 0);
}

QByteArray EncodeXMLText(const QByteArray &text, bool encodeLineBreaks)
{
    return XMLEscape(text, encodeLineBreaks ? xoEscapeLineBreaks : 0);
}

bool Base64TextToVariant(const QByteArray &text, QVariant &value)
{
    // Cleared first, so the value is empty on failure, and also on success when the text yields no
    // bytes.
    value = QVariant();
    if (text.isEmpty())
        return true;
    int digits = 0;
    for (const char c : text)
        if (IsBase64Char(c))
            ++digits;
    // One character left over after the groups of four carries less than a byte.
    if (digits % 4 == 1)
        return false;
    const QByteArray bytes = base64Decode(text);
    if (!bytes.isEmpty())
        value = QVariant(bytes);
    return true;
}

QByteArray VariantToBase64Text(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QByteArray();
    // Only a byte array can be written; a string is refused rather than converted.
    if (value.type() != QVariant::ByteArray)
        throw EXMLException(QStringLiteral("Invalid variant type conversion"));
    return base64Encode(value.toByteArray());
}

QByteArray TrimCopy(const QByteArray &text, int from, int to)
{
    // Both bounds are 1-based and included: " ab c" from 1 to 4 covers indexes 0 to 3 and gives
    // "ab".
    int first = qMax(from, 1) - 1;
    int last = (to == INT_MAX || to > text.size()) ? text.size() - 1 : to - 1;
    while (first <= last && IsAsciiBlank(text[first]))
        ++first;
    while (last >= first && IsAsciiBlank(text[last]))
        --last;
    return first <= last ? text.mid(first, last - first + 1) : QByteArray();
}

namespace {
const TXMLDialect kModelDialect = [] {
    TXMLDialect d;
    d.model = true;
    d.maxDepth = VastoXML::MaxDepth;
    d.toInteger = [](const QByteArray &text) { return int64_t(XMLTextToInt(text)); };
    d.toFloat = XMLTextToFloat;
    d.fromFloat = FloatToXMLText;
    d.toBinary = Base64TextToVariant;
    d.fromBinary = VariantToBase64Text;
    return d;
}();
} // namespace

TIntf<IXMLDocument> CreateXMLDocument(bool includeHeader, bool autoIndent)
{
    // The dialect has static storage, so its address stays valid after this call.
    return NewXMLDocument(includeHeader, autoIndent, &kModelDialect);
}

quint32 NameHash(const QByteArray &name)
{
    return XMLNameHash(name);
}

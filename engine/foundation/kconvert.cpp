/*
 * Converts between values and text for numbers, booleans, GUIDs and Base64, and fills values into
 * message texts. Number parsers come in three forms: raising on bad text, returning a default, or
 * only testing. Floating-point text comes from floatToStr with 15 digits, or from floatToExactStr
 * when it must read back to the same double. The single-value format overloads turn their value
 * into text and share one replacing function, which raiseParseError also uses; the list form scans
 * the text and checks each value with checkFormatArg. Base64 streams work in pieces, while the
 * device versions read the whole source first.
 */
#include "kconvert.h"
#include "ki18n.h"
#include "knumeric.h"
#include "kmemorystream.h"
#include "kvnexception.h"
#include <QIODevice>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

[[noreturn]] void raiseParseError(const char *key, const QString &text)
{
    throw KVNException(format(getKVNi18nStr(key), text, QStringLiteral("%s")), -1);
}

[[noreturn]] void raiseFormatError(const char *message) { throw KVNException(QString::fromLatin1(message), -1); }

bool isIntegerType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

bool isFloatType(int type) { return type == QMetaType::Double || type == QMetaType::Float; }

bool hasNumberedPlaceholder(const QString &fmt)
{
    const int n = fmt.size();
    // Looks for % followed by 1 to 9. format calls this first because QString::arg only warns when
    // it has no placeholder to fill. %L1 is not recognised.
    for (int i = fmt.indexOf(QLatin1Char('%')); i >= 0 && i + 1 < n; i = fmt.indexOf(QLatin1Char('%'), i + 1)) {
        const ushort c = fmt.at(i + 1).unicode();
        if (c >= '1' && c <= '9')
            return true;
    }
    return false;
}

const char kStdAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kUrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// A multiple of three, so a full buffer encodes with no remainder: 12288 bytes become 16384
// characters, exactly the size of the text buffer.
constexpr qint64 kPiece = 3 * 4096;

KMemoryStream *ownedStream(const QByteArray &bytes)
{
    return new KMemoryStream(new QByteArray(bytes), true, QIODevice::ReadWrite);
}

} // namespace

// ---- Parsing --------------------------------------------------------------------------------

int strToInt(const QString &text)
{
    bool ok = false;
    // Overflow counts as bad text: 2147483648 sets ok to false, just as abc does.
    const int v = text.toInt(&ok);
    if (!ok)
        raiseParseError(KVNMsg::InvalidInteger, text);
    return v;
}

int strToIntDef(const QString &text, int defaultValue)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : defaultValue;
}

bool isInt(const QString &text)
{
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

qint64 strToInt64(const QString &text, int base)
{
    bool ok = false;
    // Base 0 makes Qt choose by prefix: 0x1F gives 31 and 017 gives 15. strToInt64Def and isInt64
    // read decimal only, so they can disagree with this function for other bases.
    const qint64 v = text.toLongLong(&ok, base);
    if (!ok)
        raiseParseError(KVNMsg::InvalidInteger, text);
    return v;
}

qint64 strToInt64Def(const QString &text, qint64 defaultValue)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? v : defaultValue;
}

bool isInt64(const QString &text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

quint64 strToUInt64(const QString &text)
{
    bool ok = false;
    const quint64 v = text.toULongLong(&ok);
    if (!ok)
        raiseParseError(KVNMsg::InvalidInteger, text);
    return v;
}

quint64 strToUInt64Def(const QString &text, quint64 defaultValue)
{
    bool ok = false;
    const quint64 v = text.toULongLong(&ok);
    return ok ? v : defaultValue;
}

bool isUInt64(const QString &text)
{
    bool ok = false;
    text.toULongLong(&ok);
    return ok;
}

double strToFloat(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        raiseParseError(KVNMsg::IllegalFloat, text);
    return v;
}

double strToFloatDef(const QString &text, double defaultValue)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : defaultValue;
}

bool isFloat(const QString &text)
{
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

bool isNumeric(const QString &text)
{
    bool ok = false;
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        // An exponent written with a zero fraction ("1e5.000") still counts as a number.
        QString t = text.toLower();
        // In 1e5.000 the last point comes after the exponent, and its zeros are cut to leave 1e5.
        // In 1.5e3 the text after the point is not all zeros, so it stays whole. strToFloat does
        // not make this cut and raises on 1e5.000, so a true result here does not mean that the
        // text will parse there.
        const int point = t.lastIndexOf(QLatin1Char('.'));
        if (point > 0) {
            bool zeros = true;
            for (int i = point + 1; i < t.size() && zeros; ++i)
                zeros = t.at(i) == QLatin1Char('0');
            if (zeros)
                t.truncate(point);
        }
        t.toDouble(&ok);
    } else {
        text.toDouble(&ok);
    }
    return ok;
}

bool strToFloatNearLargest(const QString &text, double &value)
{
    const int n = text.size();
    int i = 0;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    // The value is 0.digits times ten to the power of scale.
    QByteArray digits;
    int scale = 0;
    bool point = false;
    bool anyDigit = false;
    for (; i < n; ++i) {
        const QChar ch = text.at(i);
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            anyDigit = true;
            if (digits.isEmpty() && ch == QLatin1Char('0')) {
                // Leading zeros are not stored, but after the point each one lowers the scale.
                // 0.001 ends with digits 1 and scale -2, that is 0.1 times ten to the power of -2.
                scale -= point ? 1 : 0;
                continue;
            }
            digits += char(ch.unicode());
            scale += point ? 0 : 1;
        } else if (ch == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return false;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
            negativeExponent = text.at(i++) == QLatin1Char('-');
        const int first = i;
        int exponent = 0;
        // The cap keeps a long exponent from overflowing int while staying far above the 309
        // tested below.
        for (; i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i)
            exponent = std::min(exponent * 10 + (text.at(i).unicode() - '0'), 100000);
        if (i == first)
            return false;
        scale += negativeExponent ? -exponent : exponent;
    }
    if (i != n)
        return false;
    while (digits.endsWith('0'))
        digits.chop(1);
    static const QByteArray kLargest15("179769313486232");
    if (digits.isEmpty() || scale != 309)
        return false;
    // The shorter digit string counts as padded with zeros, and the first difference decides.
    // 1797693134862321 has a sixteenth digit 1 against 0, so it is refused.
    for (int k = 0; k < std::max(digits.size(), kLargest15.size()); ++k) {
        const char a = k < digits.size() ? digits.at(k) : '0';
        const char b = k < kLargest15.size() ? kLargest15.at(k) : '0';
        if (a != b) {
            if (a > b)
                return false;
            break;
        }
    }
    value = negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    return true;
}

// ---- Number texts ---------------------------------------------------------------------------

namespace {
// The decimal text QString::number writes, without its locale machinery: reports turn every
// number they show into text.
QString decimalText(quint64 magnitude, bool negative)
{
    // Room for the 20 digits of the largest quint64 and a sign. It is filled from the back because
    // the lowest digit is found first, and the do loop runs once even for zero.
    QChar digits[24];
    int at = 24;
    do {
        digits[--at] = QChar(ushort('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        digits[--at] = QLatin1Char('-');
    return QString(digits + at, 24 - at);
}
} // namespace

// Unsigned subtraction gives the magnitude even for the smallest int: -2147483648 becomes
// 2147483648, where plain negation would overflow.
QString intToStr(int value) { return decimalText(value < 0 ? 0u - quint32(value) : quint32(value), value < 0); }

QString int64ToStr(qint64 value) { return decimalText(value < 0 ? 0ull - quint64(value) : quint64(value), value < 0); }

QString uint64ToStr(quint64 value) { return decimalText(value, false); }

namespace {
// The "%.Ng" text with the exponent widened to a sign and three digits.
QString generalText(double value, int precision)
{
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
    QString out = QString::fromLatin1(buf, int(res.ptr - buf));
    // The library writes at least two exponent digits, so 1e+20 becomes 1e+020 and 1e-07 becomes
    // 1e-007. Text without an e, including nan and inf, is left as it is.
    const int e = out.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        int digits = e + 1;
        if (digits < out.size() && (out.at(digits) == QLatin1Char('+') || out.at(digits) == QLatin1Char('-')))
            ++digits;
        else
            out.insert(digits++, QLatin1Char('+'));
        const int count = out.size() - digits;
        if (count < 3)
            out.insert(digits, QString(3 - count, QLatin1Char('0')));
    }
    return out;
}

bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}
} // namespace

QString floatToStr(double value)
{
    // Whole numbers below two thousand million fit int and take the quick path, where -0 loses its
    // sign and becomes 0. NaN and infinity fail the first test. Other values keep 15 significant
    // digits, so the sum 0.1 + 0.2 is written 0.3 and does not read back exactly.
    if (std::fabs(value) < 2e9 && value == std::trunc(value))
        return intToStr(int(value));
    // Locale-independent "%.15g"; the exponent is then widened to three digits.
    return generalText(value, 15);
}

bool floatTextIsExact(const QString &text, double value)
{
    char buf[64];
    const int n = text.size();
    if (n == 0 || n >= int(sizeof buf))
        return false;
    for (int i = 0; i < n; ++i) {
        const ushort ch = text.at(i).unicode();
        if (ch > 0x7f)
            return false;
        buf[i] = char(ch);
    }
    double read = 0;
    // from_chars takes no leading plus or space and stops at the first character it cannot use, so
    // reaching the end is checked too. For the sum 0.1 + 0.2, the text 0.3 is not exact while
    // 0.30000000000000004 is.
    const auto res = std::from_chars(buf, buf + n, read, std::chars_format::general);
    return res.ec == std::errc() && res.ptr == buf + n && sameDouble(read, value);
}

QString floatToExactStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (value == 0 && std::signbit(value))
        return QStringLiteral("-0");
    if (!std::isfinite(value))
        return floatToStr(value);
    // The fewest significant digits that read back, from the shortest scientific text.
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    // 3.0000000000000004e-01 counts 17 digits, so that value is written with precision 17 below;
    // 0.1 counts one and goes to floatToStr.
    int digits = 0;
    for (const char *p = buf; p < res.ptr && *p != 'e'; ++p)
        digits += *p >= '0' && *p <= '9';
    // A normal double of at most 15 such digits has them as its "%.15g" text; a subnormal one
    // has fewer bits, and is written in the exponent form at any precision.
    if (std::isnormal(value) && digits <= 15)
        return floatToStr(value);
    // Precision one is the floor for positive zero and subnormal values: the smallest double stays
    // 5e-324, where precision 15 would give 4.94065645841247e-324.
    return generalText(value, std::max(digits, std::isnormal(value) ? 15 : 1));
}

QString intToHex(int value, int digits)
{
    // digits is a minimum width and nothing is cut: 255 with 4 gives 00FF, and 74565 with 4 gives
    // 12345.
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString intToHexColor(int value, int digits) { return QLatin1Char('#') + intToHex(value, digits); }

QString variantToText(const QVariant &value)
{
    const int type = value.userType();
    switch (type) {
    case QMetaType::UnknownType: return QString();
    case QMetaType::Bool: return boolToStr(value.toBool());
    case QMetaType::Int: return intToStr(value.toInt());
    // An unsigned int stands for a character here, taken from its low byte: the value 65 gives the
    // letter A.
    case QMetaType::UInt: return QString(QChar(ushort(value.toUInt() & 0xFF)));
    case QMetaType::LongLong: return int64ToStr(value.toLongLong());
    case QMetaType::ULongLong: return uint64ToStr(value.toULongLong());
    case QMetaType::Double: return floatToStr(value.toDouble());
    case QMetaType::QChar: return QString(value.toChar());
    case QMetaType::QString: return value.toString();
    default: kvnErrorFmt(getKVNi18nStr(KVNMsg::UnsupportedVariantType), type, type);
    }
}

// ---- Placeholder formatting -----------------------------------------------------------------

QString format(const QString &fmt, const QString &value, const QString &token)
{
    // An empty token would be found at index 0 and put the value in front of the text. Only the
    // first occurrence is replaced: format("%d of %d", 3) gives "3 of %d", and a second call fills
    // the next one. Without the token, numbered placeholders go to QString::arg, and text with
    // neither comes back unchanged.
    const int at = token.isEmpty() ? -1 : fmt.indexOf(token);
    if (at >= 0) {
        QString out = fmt;
        return out.replace(at, token.size(), value);
    }
    return hasNumberedPlaceholder(fmt) ? fmt.arg(value) : fmt;
}

QString format(const QString &fmt, QChar value, const QString &token) { return format(fmt, QString(value), token); }

QString format(const QString &fmt, int value) { return format(fmt, intToStr(value), QStringLiteral("%d")); }

// long is 64 bits wide here; its full value is written.
QString format(const QString &fmt, long value) { return format(fmt, int64ToStr(value), QStringLiteral("%d")); }

// The qint64 and quint64 overloads do not match a plain %d; the text needs %ld or a numbered
// placeholder.
QString format(const QString &fmt, qint64 value) { return format(fmt, int64ToStr(value), QStringLiteral("%ld")); }

QString format(const QString &fmt, quint64 value) { return format(fmt, uint64ToStr(value), QStringLiteral("%ld")); }

QString format(const QString &fmt, double value)
{
    return format(fmt, floatToStr(value), QStringLiteral("%lf")); // no figure rounded: a placeholder
}

QString format(const QString &fmt, const QList<QVariant> &values)
{
    QString out;
    out.reserve(fmt.size());
    const int n = fmt.size();
    int next = 0;
    int i = 0;
    // Each placeholder is % and a single character, and values are used up in order. A digit after
    // % only marks a place, so "%2 %1" with a and b gives "a b". A % at the very end is dropped,
    // and values left over are ignored.
    while (i < n) {
        const int p = fmt.indexOf(QLatin1Char('%'), i);
        if (p < 0) {
            out.append(fmt.constData() + i, n - i);
            break;
        }
        out.append(fmt.constData() + i, p - i);
        if (p + 1 >= n)
            break;
        const QChar conversion = fmt.at(p + 1);
        i = p + 2;
        if (conversion == QLatin1Char('%')) {
            out.append(conversion);
            continue;
        }
        if (next >= values.size())
            raiseFormatError("format '%' invalid or incompatible with argument.");
        // A copy, because checkFormatArg may replace it with its finished text.
        QVariant value = values.at(next++);
        checkFormatArg(conversion, value);
        out.append(value.toString());
    }
    return out;
}

void checkFormatArg(QChar conversion, QVariant &value)
{
    const int type = value.userType();
    const bool integer = isIntegerType(type);
    const bool number = integer || isFloatType(type);
    // Upper and lower case letters mean the same, so even %x writes upper-case digits: 255 gives
    // FF.
    const QChar letter = conversion.toLower();
    switch (letter.unicode()) {
    case 's':
        if (type != QMetaType::QString)
            raiseFormatError("format '%s' invalid or incompatible with argument.");
        return;
    case 'd':
        if (!integer)
            raiseFormatError("format '%d' invalid or incompatible with argument.");
        return;
    case 'u':
        if (!integer)
            raiseFormatError("format '%u' invalid or incompatible with argument.");
        // An int of -1 turns into 4294967295, as with printf in C.
        value = QVariant(uint(value.toInt()));
        return;
    case 'f':
        if (!number)
            raiseFormatError("format '%f' invalid or incompatible with argument."); // no figure rounded: its letter
        value = QString::fromStdString(roundShortestDecimalText(value.toDouble(), 2));
        return;
    case 'g':
        if (!number)
            raiseFormatError("format '%g' invalid or incompatible with argument."); // no figure rounded: its letter
        return;
    case 'n':
        if (!number)
            raiseFormatError("format '%n' invalid or incompatible with argument.");
        return;
    case 'm':
        if (!number)
            raiseFormatError("format '%m' invalid or incompatible with argument.");
        return;
    case 'x':
        if (!integer)
            raiseFormatError("format '%x' invalid or incompatible with argument.");
        value = QString::number(value.toLongLong(), 16).toUpper();
        return;
    default:
        if (letter.isDigit())
            return;
        raiseFormatError("format '%' invalid or incompatible with argument.");
    }
}

// ---- Booleans -------------------------------------------------------------------------------

QString boolToStr(bool value, bool useBoolStrs)
{
    if (useBoolStrs)
        return value ? QStringLiteral("True") : QStringLiteral("False");
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString boolToStr(bool value) { return boolToStr(value, true); }

bool strToBool(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Only the first character counts, so both forms that boolToStr writes read back, and any word
    // beginning with t is true as well; "yes" gives false.
    const QChar c = text.at(0).toUpper();
    return c == QLatin1Char('T') || c == QLatin1Char('1');
}

bool strToBoolDef(const QString &text, bool defaultValue)
{
    if (text.isEmpty())
        return defaultValue;
    const QChar c = text.at(0).toUpper();
    if (c == QLatin1Char('T') || c == QLatin1Char('1'))
        return true;
    if (c == QLatin1Char('F') || c == QLatin1Char('0'))
        return false;
    // Unlike strToBool, this leaves text it does not recognise, such as "yes", to the caller's
    // default.
    return defaultValue;
}

bool isTrueStr(const QString &text) { return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0; }

// ---- GUIDs ----------------------------------------------------------------------------------

QUuid GUIDToUuid(const GUID &g)
{
    return QUuid(g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                 g.Data4[5], g.Data4[6], g.Data4[7]);
}

GUID uuidToGUID(const QUuid &u)
{
    GUID g;
    g.Data1 = u.data1;
    g.Data2 = u.data2;
    g.Data3 = u.data3;
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = u.data4[i];
    return g;
}

QString GUIDToStr(const GUID &guid) { return GUIDToUuid(guid).toString(); }

// Malformed text gives the null GUID without an error. isGUID relies on the same result, so it
// refuses a well-written null GUID too.
GUID strToGUID(const QString &text) { return uuidToGUID(QUuid(text)); }

bool isGUID(const QString &text) { return !QUuid(text).isNull(); }

GUID createGUID() { return uuidToGUID(QUuid::createUuid()); }

QString createGUIDStr() { return QUuid::createUuid().toString(); }

QVariant GUIDToVariant(const GUID &guid) { return QVariant::fromValue(GUIDToUuid(guid)); }

GUID variantToGUID(const QVariant &value) { return uuidToGUID(value.toUuid()); }

QByteArray GUIDToByteArray(const GUID &guid) { return GUIDToStr(guid).toLatin1(); }

GUID byteArrayToGUID(const QByteArray &bytes) { return uuidToGUID(QUuid(bytes)); }

int compareGUID(const GUID &a, const GUID &b)
{
    const QUuid x = GUIDToUuid(a), y = GUIDToUuid(b);
    if (x < y)
        return -1;
    return y < x ? 1 : 0;
}

bool variantTypeIsGUID(int type) { return type == QMetaType::QUuid; }

// ---- Base64 ---------------------------------------------------------------------------------

QByteArray base64Encode(const QByteArray &bytes) { return bytes.toBase64(); }

QByteArray base64Decode(const QByteArray &bytes) { return QByteArray::fromBase64(bytes); }

// Bit 0 of flags selects the URL alphabet and bit 1 leaves out the padding. Reading starts at the
// source's current position, and the caller owns the returned stream.
KBlockMemoryStream *base64EncodeStream(QIODevice *source, int flags)
{
    if (!source)
        return nullptr;
    const char *alphabet = (flags & 1) ? kUrlAlphabet : kStdAlphabet;
    const bool pad = !(flags & 2);
    auto *out = new KBlockMemoryStream(QIODevice::ReadWrite);
    char in[kPiece];
    char text[kPiece / 3 * 4];
    int held = 0;
    for (;;) {
        // At most two bytes carry over from the round before, so there is always room to read. The
        // end of the source and a read error both finish the loop.
        const qint64 got = source->read(in + held, kPiece - held);
        if (got > 0)
            held += int(got);
        const bool done = got <= 0;
        // Whole groups of three go out; a short group waits for more bytes or the end.
        const int whole = held - held % 3;
        int t = 0;
        for (int i = 0; i < whole; i += 3) {
            // Three bytes form one 24-bit number that is cut into four 6-bit indexes: Man gives
            // TWFu. Where char is signed, the casts to uchar stop bytes above 127 from spreading
            // their sign over the others.
            const uint v = uint(uchar(in[i])) << 16 | uint(uchar(in[i + 1])) << 8 | uchar(in[i + 2]);
            text[t++] = alphabet[v >> 18];
            text[t++] = alphabet[(v >> 12) & 63];
            text[t++] = alphabet[(v >> 6) & 63];
            text[t++] = alphabet[v & 63];
        }
        out->write(text, t);
        std::memmove(in, in + whole, size_t(held - whole));
        held -= whole;
        if (done)
            break;
    }
    if (held > 0) {
        // One leftover byte gives two characters and two give three: M becomes TQ== and Ma becomes
        // TWE=, or TQ and TWE without padding.
        const uint v = uint(uchar(in[0])) << 16 | (held > 1 ? uint(uchar(in[1])) << 8 : 0u);
        char tail[4] = {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], '='};
        int t = held + 1;
        if (pad) {
            tail[2] = held == 1 ? '=' : tail[2];
            t = 4;
        }
        out->write(tail, t);
    }
    // Rewound so that the caller reads from the first character.
    out->seek(0);
    return out;
}

KBlockMemoryStream *base64DecodeStream(QIODevice *source, int flags)
{
    if (!source)
        return nullptr;
    const bool url = flags & 1;
    auto *out = new KBlockMemoryStream(QIODevice::ReadWrite);
    char in[kPiece];
    char bytes[kPiece];
    // Both variables live outside the read loop, so a group split between two reads still decodes.
    // count is the number of bits not yet written.
    uint bits = 0;
    int count = 0;
    for (;;) {
        const qint64 got = source->read(in, kPiece);
        if (got <= 0)
            break;
        int b = 0;
        for (qint64 i = 0; i < got; ++i) {
            const char c = in[i];
            int v;
            if (c >= 'A' && c <= 'Z')
                v = c - 'A';
            else if (c >= 'a' && c <= 'z')
                v = c - 'a' + 26;
            else if (c >= '0' && c <= '9')
                v = c - '0' + 52;
            else if (c == (url ? '-' : '+'))
                v = 62;
            else if (c == (url ? '_' : '/'))
                v = 63;
            else
                continue;
            // T and W (19 and 22) give 12 bits with the value 1238; shifted right by 4 that is 77,
            // the letter M, and 4 bits wait. Characters outside the alphabet, such as line breaks
            // and =, were skipped above, and fewer than eight bits left at the end are dropped.
            bits = (bits << 6 | uint(v)) & 0xFFFFFF;
            count += 6;
            if (count >= 8) {
                count -= 8;
                bytes[b++] = char(bits >> count);
            }
        }
        out->write(bytes, b);
    }
    out->seek(0);
    return out;
}

KBlockMemoryStream *base64EncodeStream(QIODevice *source) { return base64EncodeStream(source, 0); }

KBlockMemoryStream *base64DecodeStream(QIODevice *source) { return base64DecodeStream(source, 0); }

KMemoryStream *base64EncodeDevice(QIODevice *source)
{
    // Holds the source bytes and the result in memory together, unlike the stream version, and
    // writes the standard alphabet with padding. A null source gives null.
    return source ? ownedStream(base64Encode(source->readAll())) : nullptr;
}

KMemoryStream *base64DecodeDevice(QIODevice *source)
{
    return source ? ownedStream(base64Decode(source->readAll())) : nullptr;
}

#include "ktbvaluetexts.h"
#include "kconvert.h"
#include "kdatetime.h"
#include "ki18n.h"
#include "ktbexception.h"
#include "ktbfield.h"
#include "ktbfieldkinds.h"
#include "ktbfieldschema.h"
#include "ktbmodelenums.h"
#include "ktbnames.h"
#include "ktbrecord.h"
#include "ktbrecordproxy.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "ktextfuncs.h"
#include <QDate>
#include <QUuid>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool vtDigit(ushort ch) { return ch >= '0' && ch <= '9'; }

// trimmed(), asked only of a text that starts or ends with something other than a visible
// ASCII character (every white space is such a thing).
inline QStringView vtTrimmed(QStringView text)
{
    if (text.isEmpty())
        return text;
    const ushort first = text.front().unicode(), last = text.back().unicode();
    if (first > 0x20 && first < 0x7f && last > 0x20 && last < 0x7f)
        return text;
    return text.trimmed();
}

// A decimal integer of at most maxDigits digits with an optional minus sign and nothing else;
// longer or other texts are left to the field's own conversion.
bool vtPlainInteger(QStringView text, int maxDigits, int64_t &value)
{
    int i = 0;
    const int n = int(text.size());
    const bool negative = n > 0 && text.at(0) == QLatin1Char('-');
    if (negative)
        ++i;
    const int digits = n - i;
    if (digits < 1 || digits > maxDigits)
        return false;
    int64_t v = 0;
    for (; i < n; ++i) {
        const ushort ch = text.at(i).unicode();
        if (!vtDigit(ch))
            return false;
        v = v * 10 + (ch - '0');
    }
    value = negative ? -v : v;
    return true;
}

// A decimal number: optional minus, digits, an optional fraction of digits, an optional
// exponent. Only results that are zero from zero digits or normal and finite are taken, so
// that overflow, underflow and subnormal values keep the field's own judgement.
bool vtPlainFloat(QStringView text, double &value)
{
    const int n = int(text.size());
    char buffer[64];
    if (n == 0 || n >= int(sizeof buffer))
        return false;
    int i = 0;
    if (text.at(0) == QLatin1Char('-'))
        ++i;
    bool nonZeroDigit = false;
    auto digits = [&](bool mantissa) {
        const int from = i;
        while (i < n && vtDigit(text.at(i).unicode())) {
            if (mantissa && text.at(i) != QLatin1Char('0'))
                nonZeroDigit = true;
            ++i;
        }
        return i > from;
    };
    if (!digits(true))
        return false;
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        if (!digits(true))
            return false;
    }
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ++i;
        if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
            ++i;
        if (!digits(false))
            return false;
    }
    if (i != n)
        return false;
    for (int k = 0; k < n; ++k)
        buffer[k] = char(text.at(k).unicode());
    double v = 0;
    const auto result = std::from_chars(buffer, buffer + n, v, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != buffer + n)
        return false;
    if (v == 0 ? nonZeroDigit : !std::isnormal(v))
        return false;
    value = v;
    return true;
}

// "T", "TRUE", "1" or "F", "FALSE", "0" in ASCII letters of any case; 1 or 0, -1 for others.
int vtPlainBoolean(QStringView text)
{
    auto is = [&](const char *word) {
        const int n = int(std::strlen(word));
        if (text.size() != n)
            return false;
        for (int i = 0; i < n; ++i) {
            ushort ch = text.at(i).unicode();
            if (ch >= 'a' && ch <= 'z')
                ch = ushort(ch - 'a' + 'A');
            if (ch != uchar(word[i]))
                return false;
        }
        return true;
    };
    if (is("T") || is("TRUE") || is("1"))
        return 1;
    if (is("F") || is("FALSE") || is("0"))
        return 0;
    return -1;
}

} // namespace

int ktbBooleanText(QStringView text) { return vtPlainBoolean(text); }

void ktbCheckBooleanText(QStringView text, CKTBFieldSchema *fs)
{
    if (!text.isEmpty() && vtPlainBoolean(text.trimmed()) < 0)
        throw KTBException(format(getKTBi18nStr(kKTBNoTruthValue), QList<QVariant>{text.toString(), fs->fieldName()}), -1);
}

void ktbCheckLineValue(CKTBFieldSchema *fs, QStringView text) { ktbCheckLineValue(fs, fs->dataType(), text); }

void ktbCheckLineValue(CKTBFieldSchema *fs, int dataType, QStringView text)
{
    if (text.isEmpty())
        return;
    bool fits = true;
    switch (dataType) {
    case dtString:
    case dtText:
        fits = text.size() >= 2 && text.front() == QLatin1Char('\'') && text.back() == QLatin1Char('\'');
        break;
    case dtBlob: {
        // The standard alphabet, padded to whole groups of four.
        int padding = 0;
        for (const QChar c : text) {
            const ushort u = c.unicode();
            const bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
                                u == '/';
            if (u == '=')
                ++padding;
            else if (!letter || padding > 0)
                fits = false;
        }
        fits = fits && padding <= 2 && text.size() % 4 == 0;
        break;
    }
    case dtGUID:
        fits = !QUuid(text.toString()).isNull() || text == QLatin1String("{00000000-0000-0000-0000-000000000000}");
        break;
    case dtBoolean: ktbCheckBooleanText(text, fs); return;
    default: return;
    }
    if (!fits)
        throw KTBException(format(getKTBi18nStr(kKTBValueNotOfType), QList<QVariant>{text.toString(), fs->fieldName()}), -1);
}

namespace {

// The quotes of a line's string value taken off and doubled quotes made single, as
// dequotedStr does.
QString vtDequoted(QStringView text)
{
    int begin = 0;
    int end = int(text.size());
    const QChar q(QLatin1Char('\''));
    if (end > 0 && text.at(0) == q)
        ++begin;
    if (end > begin && text.at(end - 1) == q)
        --end;
    const QChar *from = text.data();
    int firstQuote = begin;
    while (firstQuote < end && from[firstQuote] != q)
        ++firstQuote;
    if (firstQuote == end)
        return QString(from + begin, end - begin);
    // Written in place: appending one character at a time cost more than the rest of the line.
    QString out(end - begin, Qt::Uninitialized);
    QChar *to = out.data();
    int size = firstQuote - begin;
    std::copy(from + begin, from + firstQuote, to);
    for (int i = firstQuote; i < end; ++i) {
        to[size++] = from[i];
        if (from[i] == q && i + 1 < end && from[i + 1] == q)
            ++i;
    }
    out.resize(size);
    return out;
}

// The Base64 decoding of QByteArray::fromBase64 (characters outside the alphabet are passed
// over) into out, without the Latin-1 copy of the text; false when out has no room.
bool vtBase64(QStringView text, char *out, int room, int &size)
{
    uint buf = 0;
    int nbits = 0;
    size = 0;
    for (const QChar c : text) {
        const ushort ch = c.unicode();
        int d;
        if (ch >= 'A' && ch <= 'Z')
            d = ch - 'A';
        else if (ch >= 'a' && ch <= 'z')
            d = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9')
            d = ch - '0' + 52;
        else if (ch == '+')
            d = 62;
        else if (ch == '/')
            d = 63;
        else
            continue;
        buf = (buf << 6) | uint(d);
        nbits += 6;
        if (nbits >= 8) {
            if (size == room)
                return false;
            nbits -= 8;
            out[size++] = char(buf >> nbits);
            buf &= (1u << nbits) - 1;
        }
    }
    return true;
}

bool vtDirectKind(int kind) { return kind == fkPrimaryKey || kind == fkForeignKey || kind == fkNormalData; }

} // namespace

KTBValueTexts::KTBValueTexts(CKTBTableSchema *schema, CKTBRecordProxy *proxy, bool direct)
    : m_proxy(proxy), m_schema(schema), m_direct(direct)
{
    CKTBFieldSchemas *fields = schema->fieldSchemaList();
    m_columns.resize(fields->count());
    for (int i = 0; i < fields->count(); ++i) {
        Column &c = m_columns[i];
        c.fs = fields->fieldAt(i);
        const int kind = c.fs->fieldKind();
        const int dt = c.fs->dataType();
        c.integerCategory = dataTypeCategory(KTBDataType(dt)) == dcInteger;
        // Enumerations read names, other kinds have setters of their own.
        if (!direct || !vtDirectKind(kind))
            continue;
        c.trimSpace = c.fs->trimSpace();
        c.primaryKey = kind == fkPrimaryKey;
        c.blobDirect = !c.primaryKey;
        switch (dt) {
        case dtString: c.op = String; break;
        case dtText: c.op = Text; break;
        case dtBlob:
        case dtTable: c.op = Skip; break;
        case dtBoolean: c.op = Boolean; break;
        case dtLongInt:
        case dtShortInt:
        case dtByte:
        case dtSmallInt:
        case dtWord: c.op = c.integerCategory ? Integer : Fallback; break;
        case dtDouble:
        case dtDecimal: c.op = dataTypeCategory(KTBDataType(dt)) == dcFloat ? Float : Fallback; break;
        case dtDateTime: c.op = dataTypeCategory(KTBDataType(dt)) == dcDateTime ? DateTime : Fallback; break;
        case dtInt64: c.op = dataTypeCategory(KTBDataType(dt)) == dcInt64 ? Int64 : Fallback; break;
        default: c.op = Fallback; break;
        }
    }
}

CKTBField *KTBValueTexts::field(CKTBRecord *r, int index)
{
    if (m_proxy && m_proxy->tableSchema() == r->ownerTable()->schema()) {
        if (m_proxy->currentRecord() != r)
            m_proxy->setCurrentRecord(r);
        return m_proxy->fieldAt(index);
    }
    return r->fieldAt(index);
}

// The field objects store straight into the slots too when the table is loading or the
// record detached; only then may the texts skip them.
bool KTBValueTexts::unchecked(CKTBRecord *r) const
{
    CKTBTable *t = r->ownerTable();
    return !t || t->mode() == CKTBTable::mdLoading || r->isDetached();
}

void KTBValueTexts::storeInteger(CKTBRecord *r, const Column &c, int32_t value)
{
    r->storeInteger(c.fs, value);
    if (c.primaryKey)
        CKTBPrimaryKeyField::keyStored(r->ownerTable(), value);
}

void KTBValueTexts::setStringFallback(CKTBRecord *r, int index, QStringView text)
{
    const KTBDecimalsAsRead asRead;
    field(r, index)->setAsString(text.toString());
}

void KTBValueTexts::setString(CKTBRecord *r, int index, QStringView text)
{
    const Column &c = m_columns.at(index);
    if (c.fs->dataType() == dtBoolean)
        ktbCheckBooleanText(text, c.fs);
    if (c.op == Fallback || !unchecked(r))
        return setStringFallback(r, index, text);
    switch (c.op) {
    case String: {
        const QStringView value = c.trimSpace ? vtTrimmed(text) : text;
        if (value.isEmpty())
            r->setNull(c.fs, true);
        else
            r->storeString(c.fs, value.toString());
        return;
    }
    case Text:
        if (text.isEmpty())
            r->setNull(c.fs, true);
        else
            r->storeText(c.fs, text.toString());
        return;
    case Skip: return;
    default: break;
    }
    const QStringView trimmed = vtTrimmed(text);
    if (trimmed.isEmpty()) {
        r->setNull(c.fs, true);
        return;
    }
    int64_t whole = 0;
    double real = 0;
    switch (c.op) {
    case Boolean: {
        const int b = vtPlainBoolean(trimmed);
        if (b < 0)
            break;
        r->storeBoolean(c.fs, uint8_t(b));
        return;
    }
    case Integer:
        if (!vtPlainInteger(trimmed, 9, whole))
            break;
        storeInteger(r, c, int32_t(whole));
        return;
    case Int64:
        if (!vtPlainInteger(trimmed, 18, whole))
            break;
        r->storeInt64(c.fs, whole);
        return;
    case Float:
        if (!vtPlainFloat(trimmed, real))
            break;
        // A decimal keeps the value its file holds, past its precision too, as the binary forms
        // keep it: a load reads back what was saved (KTBDecimalsAsRead).
        r->storeFloat(c.fs, real, c.fs->dataType() != dtDecimal);
        return;
    default: break;
    }
    setStringFallback(r, index, text);
}

void KTBValueTexts::setLineValue(CKTBRecord *r, int index, QStringView text)
{
    const Column &c = m_columns.at(index);
    if (text.isEmpty()) {
        r->setNull(c.fs, true);
        return;
    }
    const int dt = c.fs->dataType();
    ktbCheckLineValue(c.fs, dt, text);
    double day = 0;
    switch (dt) {
    case dtString:
    case dtText: {
        const QString value = vtDequoted(text);
        if (c.op == Fallback || !unchecked(r)) {
            field(r, index)->setAsString(value);
        } else {
            const QString stored = c.op == String && c.trimSpace ? value.trimmed() : value;
            if (stored.isEmpty())
                r->setNull(c.fs, true);
            else if (c.op == Text)
                r->storeText(c.fs, stored);
            else
                r->storeString(c.fs, stored);
        }
        return;
    }
    case dtBlob: {
        char small[256];
        int size = 0;
        if (c.blobDirect && unchecked(r) && vtBase64(text, small, int(sizeof small), size)) {
            if (size == 0)
                r->setNull(c.fs, true);
            else
                r->storeBlob(c.fs, QByteArray::fromRawData(small, size));
            return;
        }
        const QByteArray bytes = base64Decode(text.toLatin1());
        if (!c.blobDirect || !unchecked(r))
            field(r, index)->setAsVariant(QVariant(bytes));
        else if (bytes.isEmpty())
            r->setNull(c.fs, true);
        else
            r->storeBlob(c.fs, bytes);
        return;
    }
    case dtBoolean:
        // Its truth value was checked with the others' values above.
        if (c.op == Boolean && unchecked(r))
            r->storeBoolean(c.fs, text == QLatin1String("1") ? 1 : 0);
        else
            field(r, index)->setAsBoolean(text == QLatin1String("1"));
        return;
    case dtDateTime:
        if (ktbFastDateTime(text, day)) {
            if (c.op == DateTime && unchecked(r))
                r->storeFloat(c.fs, day, true);
            else
                field(r, index)->setAsFloat(day);
            return;
        }
        setStringFallback(r, index, text);
        return;
    default: setString(r, index, text); return;
    }
}

void KTBValueTexts::setInteger(CKTBRecord *r, int index, QStringView text)
{
    const Column &c = m_columns.at(index);
    int64_t value = 0;
    const int kind = c.fs->fieldKind();
    if (m_direct && c.integerCategory && (vtDirectKind(kind) || kind == fkEnum) && vtPlainInteger(text, 9, value) &&
        unchecked(r)) {
        storeInteger(r, c, int32_t(value));
        return;
    }
    CKTBField *f = field(r, index);
    f->setAsInteger(strToInt(text.toString()));
}

bool ktbFastDateTime(QStringView text, double &value)
{
    const int n = int(text.size());
    if (n != 10 && n != 19)
        return false;
    auto digits = [&](int at, int count, int &out) {
        out = 0;
        for (int i = at; i < at + count; ++i) {
            const ushort ch = text.at(i).unicode();
            if (!vtDigit(ch))
                return false;
            out = out * 10 + (ch - '0');
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0;
    if (!digits(0, 4, y) || text.at(4) != QLatin1Char('-') || !digits(5, 2, mo) || text.at(7) != QLatin1Char('-') ||
        !digits(8, 2, d))
        return false;
    if (n == 19 && (text.at(10) != QLatin1Char(' ') || !digits(11, 2, h) || text.at(13) != QLatin1Char(':') ||
                    !digits(14, 2, mi) || text.at(16) != QLatin1Char(':') || !digits(17, 2, sec)))
        return false;
    // The proleptic Gregorian day count of QDate, without its objects: year 0 is no year.
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (y == 0 || mo < 1 || mo > 12 || d < 1 || d > kMonthDays[mo - 1] + (mo == 2 && leap) || h > 23 || mi > 59 ||
        sec > 59)
        return false;
    const int a = (14 - mo) / 12;
    const int64_t yy = int64_t(y) + 4800 - a;
    const int mm = mo + 12 * a - 3;
    const int64_t julianDay = d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
    // 2415019 is the day of the epoch, 1899-12-30.
    const int days = int(julianDay - 2415019);
    const double t = (h * 3600000.0 + mi * 60000.0 + sec * 1000.0) / 86400000.0;
    value = days >= 0 ? days + t : days - t;
    return true;
}

void ktbSplitOutsideBrackets(QStringView text, QChar separator, QVector<QStringView> &parts)
{
    parts.resize(0);
    if (text.isEmpty())
        return;
    const int n = int(text.size());
    const QChar *p = text.data();
    const char16_t sep = separator.unicode();
    // The characters below 64 that end a plain run: the quote, the parenthesis and the
    // separator; '[' is asked for apart.
    uint64_t stops = (uint64_t(1) << '\'') | (uint64_t(1) << '(');
    if (sep < 64)
        stops |= uint64_t(1) << sep;
    int partStart = 0;
    int i = 0;
    while (i < n) {
        const char16_t c = p[i].unicode();
        if (c < 64 ? !((stops >> c) & 1) : c != '[' && c != sep) {
            ++i;
            continue;
        }
        if (c == '\'') {
            // Past the closing quote; doubled quotes stay inside. An open quote runs to the end.
            int k = i + 1;
            while (k < n) {
                if (p[k].unicode() == '\'') {
                    if (k + 1 < n && p[k + 1].unicode() == '\'') {
                        k += 2;
                        continue;
                    }
                    break;
                }
                ++k;
            }
            i = std::min(k, n) + 1;
        } else if (c == '[') {
            i += bracketGroupLength(text, i, true) + 2;
        } else if (c == '(') {
            i += parenGroupLength(text, i, true) + 2;
        } else {
            parts.append(vtTrimmed(text.mid(partStart, i - partStart)));
            partStart = ++i;
        }
    }
    parts.append(vtTrimmed(text.mid(qMin(partStart, n))));
}

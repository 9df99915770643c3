#include "kxpliterals.h"
#include "kconvert.h"
#include "kdatetime.h"
#include "ki18n.h"
#include "ktextfuncs.h"
#include "kxpexception.h"

namespace {

inline bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
inline bool isDecimalDigit(QChar c)
{
    return isAsciiDigit(c) || (c.unicode() > 127 && c.category() == QChar::Number_DecimalDigit);
}
inline bool isSignOrDot(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.');
}

// Shared rule of the number literals: parse starts with a digit, a sign or a dot followed by
// more text, or (integers only) "$" and a digit; anything else may only be the null name.
template <class T, class Parse>
bool parseNumber(const QString &text, T &value, bool &isNull, const char *nullName, bool dollar, Parse parse)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.at(0);
    if (isDecimalDigit(first) || (isSignOrDot(first) && text.size() > 1)) {
        bool ok = false;
        value = parse(text, ok);
        isNull = false;
        return ok;
    }
    if (dollar && text.size() > 1 && first == QLatin1Char('$') && isDecimalDigit(text.at(1))) {
        bool ok = false;
        value = parse(text.mid(1), ok);
        isNull = false;
        return ok;
    }
    isNull = sameText(text, nullName);
    value = 0;
    return isNull;
}

bool isLatin1Blank(QChar c)
{
    const ushort u = c.unicode();
    return u > 255 || static_cast<signed char>(u) <= 32;
}

} // namespace

bool sameText(const QString &text, const char *latin1)
{
    return text.compare(QLatin1String(latin1), Qt::CaseInsensitive) == 0;
}

bool isNullName(const QString &text) { return sameText(text, "Null"); }
bool isNullString(const QString &text) { return sameText(text, "NullString"); }
bool isNullInteger(const QString &text) { return sameText(text, "NullInteger"); }
bool isNullInt64(const QString &text) { return sameText(text, "NullInt64"); }
bool isNullUInt64(const QString &text) { return sameText(text, "NullUInt64"); }
bool isNullGUID(const QString &text) { return sameText(text, "NullGUID"); }
bool isNullFloat(const QString &text) { return sameText(text, "NullFloat"); }
bool isNullDateTime(const QString &text) { return sameText(text, "NullDateTime"); }
bool isNullBoolean(const QString &text) { return sameText(text, "NullBoolean"); }

bool isStringConstant(const QString &text)
{
    if (isNullString(text))
        return true;
    const int n = text.size();
    if (n < 2 || text.at(0) != QLatin1Char('\'') || text.at(n - 1) != QLatin1Char('\''))
        return false;
    for (int i = 1; i < n - 1; ++i) {
        if (text.at(i) == QLatin1Char('\'')) {
            if (i + 1 < n - 1 && text.at(i + 1) == QLatin1Char('\''))
                ++i;
            else
                return false;
        }
    }
    return true;
}

bool parseStringConstant(const QString &text, bool ansiNulls, QString &value, bool &isNull)
{
    const int n = text.size();
    if (n >= 2 && text.at(0) == QLatin1Char('\'') && text.at(n - 1) == QLatin1Char('\'')) {
        value = dequotedStr(text, '\'');
        isNull = !ansiNulls && n == 2;
        return true;
    }
    isNull = isNullString(text);
    return isNull;
}

bool isDateTimeConstant(const QString &text)
{
    const int n = text.size();
    return (n >= 2 && text.at(0) == QLatin1Char('"') && text.at(n - 1) == QLatin1Char('"')) || isNullDateTime(text);
}

bool parseDateTimeConstant(const QString &text, double &value, bool &isNull)
{
    const int n = text.size();
    if (n >= 2 && text.at(0) == QLatin1Char('"') && text.at(n - 1) == QLatin1Char('"')) {
        value = chsStrToDateTime(text.mid(1, n - 2).trimmed());
        isNull = false;
        return true;
    }
    isNull = isNullDateTime(text);
    return isNull;
}

bool isListConstant(const QString &text)
{
    const int n = text.size();
    return n >= 2 && text.at(0) == QLatin1Char('[') && text.at(n - 1) == QLatin1Char(']');
}

bool parseListConstant(const QString &text, bool &isEmpty)
{
    if (isListConstant(text)) {
        isEmpty = text.size() == 2;
        return true;
    }
    isEmpty = false;
    return false;
}

bool parseBooleanConstant(const QString &text, bool &value, bool &isNull)
{
    const int n = text.size();
    if (n != 4 && n != 5 && n != 11)
        return false;
    const QChar first = text.at(0).toUpper();
    if (first != QLatin1Char('T') && first != QLatin1Char('F') && first != QLatin1Char('N'))
        return false;
    if (sameText(text, "True")) {
        value = true;
        isNull = false;
        return true;
    }
    if (sameText(text, "False")) {
        value = false;
        isNull = false;
        return true;
    }
    if (sameText(text, "NullBoolean")) {
        value = false;
        isNull = true;
        return true;
    }
    return false;
}

bool isBooleanConstant(const QString &text)
{
    bool v, n;
    return parseBooleanConstant(text, v, n);
}

bool parseIntegerConstant(const QString &text, int32_t &value, bool &isNull)
{
    return parseNumber(text, value, isNull, "NullInteger", true,
                       [](const QString &t, bool &ok) { return t.toInt(&ok, 10); });
}

bool isIntegerConstant(const QString &text)
{
    int32_t v;
    bool n;
    return parseIntegerConstant(text, v, n);
}

bool parseInt64Constant(const QString &text, int64_t &value, bool &isNull)
{
    return parseNumber(text, value, isNull, "NullInt64", true,
                       [](const QString &t, bool &ok) { return int64_t(t.toLongLong(&ok, 10)); });
}

bool isInt64Constant(const QString &text)
{
    int64_t v;
    bool n;
    return parseInt64Constant(text, v, n);
}

bool parseUInt64Constant(const QString &text, uint64_t &value, bool &isNull)
{
    return parseNumber(text, value, isNull, "NullUInt64", true,
                       [](const QString &t, bool &ok) { return uint64_t(t.toULongLong(&ok, 10)); });
}

bool isUInt64Constant(const QString &text)
{
    uint64_t v;
    bool n;
    return parseUInt64Constant(text, v, n);
}

bool parseFloatConstant(const QString &text, double &value, bool &isNull)
{
    return parseNumber(text, value, isNull, "NullFloat", false,
                       [](const QString &t, bool &ok) { return t.toDouble(&ok); });
}

bool isFloatConstant(const QString &text)
{
    float v;
    bool n;
    return parseNumber(text, v, n, "NullFloat", false, [](const QString &t, bool &ok) { return t.toFloat(&ok); });
}

bool parseGUIDConstant(const QString &text, GUID &value, bool &isNull)
{
    if (text.size() < 10 || text.size() > 36)
        return false;
    QString t = text;
    if (t.size() >= 2 && t.at(0) == QLatin1Char('\'') && t.at(t.size() - 1) == QLatin1Char('\''))
        t = dequotedStr(t, '\'');
    if (!t.isEmpty() && (isDecimalDigit(t.at(0)) || t.at(0) == QLatin1Char('{'))) {
        isNull = false;
        if (!isGUID(t))
            return false;
        value = strToGUID(t);
        return true;
    }
    isNull = isNullGUID(t);
    value = GUID{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    return isNull;
}

bool isGUIDConstant(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.at(0);
    if (isDecimalDigit(first) || (isSignOrDot(first) && text.size() > 1))
        return isGUID(text);
    return isNullGUID(text);
}

int scanStringConstant(const QString &text, int quotePos, int base)
{
    const int n = text.size();
    int i = quotePos + 1;
    while (i < n) {
        if (text.at(i) == QLatin1Char('\'')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\''))
                i += 2;
            else
                return i - quotePos - 1;
        } else {
            ++i;
        }
    }
    kxpErrorFmt(getKTBi18nStr("Invalid character string constant[%1]"), text.mid(quotePos, n - quotePos - 1),
                quotePos + base - 1);
}

int scanDateTimeConstant(const QString &text, int quotePos, int base)
{
    const int close = text.indexOf(QLatin1Char('"'), quotePos + 1);
    if (close < 0)
        kxpErrorFmt(getKTBi18nStr("Invalid date/time constant[%1]"), text.mid(quotePos, text.size() - quotePos - 1),
                    quotePos + base - 1);
    return close - quotePos - 1;
}

QString nextListItem(const QString &text, int itemStart, int &position, int base)
{
    const int n = text.size();
    int i = itemStart;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            i += scanStringConstant(text, i, base) + 2;
        } else if (c == QLatin1Char('"')) {
            i += scanDateTimeConstant(text, i, base) + 2;
        } else if (c == QLatin1Char(',')) {
            break;
        } else {
            ++i;
        }
    }
    if (i > n)
        i = n;
    position = i;
    return text.mid(itemStart, i - itemStart).trimmed();
}

bool isLowerLetter(QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); }
bool isUpperLetter(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }

bool isBreakChar(QChar c)
{
    return c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(' ') || c == QLatin1Char('\r');
}

bool isBreakOrVarChar(QChar c) { return isBreakChar(c) || CVarChars::contains(c); }

int countLeadingBlanks(const QString &text)
{
    int i = 0;
    while (i < text.size() && isLatin1Blank(text.at(i)))
        ++i;
    return i;
}

int countTrailingBlanks(const QString &text)
{
    int i = text.size();
    while (i > 0 && isLatin1Blank(text.at(i - 1)))
        --i;
    return text.size() - i;
}

bool isPlainIdentifier(const QString &text)
{
    for (QChar c : text)
        if (!CVarChars::contains(c))
            return false;
    return true;
}

bool isIdentifierText(const QString &text)
{
    for (QChar c : text)
        if (!CVarChars::contains(c) && c.unicode() <= 127)
            return false;
    return true;
}

bool isConstantText(const QString &text)
{
    return isStringConstant(text) || isIntegerConstant(text) || isFloatConstant(text) || isBooleanConstant(text) ||
           isDateTimeConstant(text) || isListConstant(text);
}

#pragma once
// Literal forms of the expression language: recognisers, converters, scanners and the small
// character and name tests the parser and the list values share.
#include "com/kcombase.h"
#include <QString>
#include <cstdint>

bool isNullName(const QString &text);
bool isNullString(const QString &text);
bool isNullInteger(const QString &text);
bool isNullInt64(const QString &text);
bool isNullUInt64(const QString &text);
bool isNullGUID(const QString &text);
bool isNullFloat(const QString &text);
bool isNullDateTime(const QString &text);
bool isNullBoolean(const QString &text);

bool isStringConstant(const QString &text);
bool parseStringConstant(const QString &text, bool ansiNulls, QString &value, bool &isNull);
bool isDateTimeConstant(const QString &text);
bool parseDateTimeConstant(const QString &text, double &value, bool &isNull);
bool isListConstant(const QString &text);
bool parseListConstant(const QString &text, bool &isEmpty);
bool isBooleanConstant(const QString &text);
bool parseBooleanConstant(const QString &text, bool &value, bool &isNull);
bool isIntegerConstant(const QString &text);
bool parseIntegerConstant(const QString &text, int32_t &value, bool &isNull);
bool isInt64Constant(const QString &text);
bool parseInt64Constant(const QString &text, int64_t &value, bool &isNull);
bool isUInt64Constant(const QString &text);
bool parseUInt64Constant(const QString &text, uint64_t &value, bool &isNull);
bool isFloatConstant(const QString &text);
bool parseFloatConstant(const QString &text, double &value, bool &isNull);
bool isGUIDConstant(const QString &text);
bool parseGUIDConstant(const QString &text, GUID &value, bool &isNull);

// Scanners inside a longer text; base is added to the error codes.
int scanStringConstant(const QString &text, int quotePos, int base);
int scanDateTimeConstant(const QString &text, int quotePos, int base);
QString nextListItem(const QString &text, int itemStart, int &position, int base);

bool isLowerLetter(QChar c);
bool isUpperLetter(QChar c);
struct CNumberChars {
    static bool contains(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
};
struct CVarChars {
    static bool contains(QChar c)
    {
        return isLowerLetter(c) || isUpperLetter(c) || CNumberChars::contains(c) || c == QLatin1Char('_');
    }
};
bool isBreakChar(QChar c);
bool isBreakOrVarChar(QChar c);
inline bool hasFlag(uint32_t set, int flag) { return flag >= 1 && flag <= 32 && (set >> (flag - 1)) & 1u; }
inline uint32_t withFlag(uint32_t set, int flag) { return flag >= 1 && flag <= 32 ? set | (1u << (flag - 1)) : set; }
int countLeadingBlanks(const QString &text);
int countTrailingBlanks(const QString &text);
bool isPlainIdentifier(const QString &text);
bool isIdentifierText(const QString &text);
bool isConstantText(const QString &text);
bool sameText(const QString &text, const char *latin1);

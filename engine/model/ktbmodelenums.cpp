/*
 * Converts the model's kinds and data types to and from their text names, and decides which
 * expression codes, categories and texts fit a data type. Most names go through exactIndex and
 * nameOr, where a position in a name table is the enum value. Category and type lookups read
 * kDataTypes behind the range check of knownDataType, and isDataTypeCompatible compares the
 * categories found there. Expression codes appear both as edt names and as bare numbers, so a
 * changed code must be followed through the switches too. No function keeps state between calls.
 */
#include "ktbmodelenums.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbmessages.h"
#include "knumeric.h"
#include <cmath>

namespace {
constexpr const char *kTableKindNames[] = {"tkNormalTable", "tkPropTable", "tkNestedTable", "tkTempTable"};
constexpr const char *kDataTypeNames[] = {"dtString", "dtBoolean", "dtLongInt", "dtShortInt", "dtByte", "dtSmallInt",
                                          "dtWord",   "dtDouble",  "dtDecimal", "dtDateTime", "dtText", "dtBlob",
                                          "dtTable",  "dtInt64",   "dtGUID",    "dtUInt64"};
constexpr const char *kFieldKindNames[] = {"fkPrimaryKey", "fkForeignKey", "fkNormalData",   "fkEnum",
                                           "fkExpr",       "fkCalc",       "fkNullExprData", "fkNestedTable"};
constexpr const char *kLookupKindNames[] = {"lkNone", "lkTable", "lkList", "lkSQL"};
constexpr const char *kRelationNames[] = {"mdrOneToMany", "mdrOneToOne"};

constexpr int kDataTypeCount = 16;

// Ties one data type to its category, its plain value code and the code of the provider that
// delivers such a value.
struct DataTypeInfo {
    KTBDataCategory category;
    uint8_t exprType;
    uint8_t providerType;
};
// Indexed by KTBDataType, so the rows must keep the order of kDataTypeNames: row 13 is dtInt64,
// row 15 dtUInt64. Those two share dcInt64 and differ only in their codes. dtTable has no provider
// type and holds edtUnknown.
constexpr DataTypeInfo kDataTypes[kDataTypeCount] = {
    {dcText, edtString, edtStringProvider},         {dcBoolean, edtBoolean, edtBooleanProvider},
    {dcInteger, edtInteger, edtIntegerProvider},    {dcInteger, edtInteger, edtIntegerProvider},
    {dcInteger, edtInteger, edtIntegerProvider},    {dcInteger, edtInteger, edtIntegerProvider},
    {dcInteger, edtInteger, edtIntegerProvider},    {dcFloat, edtFloat, edtFloatProvider},
    {dcFloat, edtFloat, edtFloatProvider},          {dcDateTime, edtDateTime, edtDateTimeProvider},
    {dcText, edtString, edtStringProvider},         {dcBlob, edtBlob, edtBlobProvider},
    {dcTable, edtTable, edtUnknown},                {dcInt64, edtInt64, edtInt64Provider},
    {dcGUID, edtGUID, edtGUIDProvider},             {dcInt64, edtUInt64, edtUInt64Provider},
};

bool knownDataType(int dataType) { return dataType >= 0 && dataType < kDataTypeCount; }

// Case matters here, unlike in strToTableKind: "dtint64" is not found and gives -1, which callers
// replace with their own default.
template <size_t N> int exactIndex(const char *const (&names)[N], const QString &text)
{
    for (size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(names[i]))
            return int(i);
    }
    return -1;
}

template <size_t N> QString nameOr(const char *const (&names)[N], int value, int fallback)
{
    // The sign is tested before the cast, since a negative value would turn into a huge size_t.
    // The fallback is used as an index unchecked and must lie inside the table.
    return QString::fromLatin1(names[value >= 0 && size_t(value) < N ? value : fallback]);
}

[[noreturn]] void raiseVersion(const QString &offending)
{
    ktbErrorFmt(getKTBi18nStr(KTBMsg::InvalidVersionNumber), offending, KTBCode::Unnumbered);
}

bool endsWithText(const QString &text, const char *suffix)
{
    return text.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}
} // namespace

KTBTableKind strToTableKind(const QString &text)
{
    if (text.isEmpty())
        return tkNormalTable;
    // A number wins over the names and is cast without a range check: "2" gives tkNestedTable, and
    // a number beyond the four kinds is passed on as it is.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok)
        return KTBTableKind(value);
    for (int i = 0; i < 4; ++i) {
        if (text.compare(QLatin1String(kTableKindNames[i]), Qt::CaseInsensitive) == 0)
            return KTBTableKind(i);
    }
    return tkNormalTable;
}

KTBDataType strToDataType(const QString &text)
{
    const int i = exactIndex(kDataTypeNames, text);
    return KTBDataType(i < 0 ? dtString : i);
}

QString dataTypeToStr(KTBDataType dataType) { return nameOr(kDataTypeNames, dataType, dtString); }

KTBFieldKind strToFieldKind(const QString &text)
{
    // Unknown text becomes fkPrimaryKey, while fieldKindToStr writes an unknown kind as
    // "fkNormalData"; the two directions do not share a default.
    const int i = exactIndex(kFieldKindNames, text);
    return KTBFieldKind(i < 0 ? fkPrimaryKey : i);
}

QString fieldKindToStr(KTBFieldKind kind) { return nameOr(kFieldKindNames, kind, fkNormalData); }

KTBLookupKind strToLookupKind(const QString &text)
{
    const int i = exactIndex(kLookupKindNames, text);
    return KTBLookupKind(i < 0 ? lkNone : i);
}

QString lookupKindToStr(KTBLookupKind kind) { return nameOr(kLookupKindNames, kind, lkNone); }

KTBMasterDetailRelation strToMasterDetailRelation(const QString &text)
{
    const int i = exactIndex(kRelationNames, text);
    return KTBMasterDetailRelation(i < 0 ? mdrOneToMany : i);
}

QString masterDetailRelationToStr(KTBMasterDetailRelation relation)
{
    return nameOr(kRelationNames, relation, mdrOneToMany);
}

KTBDataCategory dataTypeCategory(KTBDataType dataType)
{
    return knownDataType(dataType) ? kDataTypes[dataType].category : dcNone;
}

uint8_t dataTypeToExprType(KTBDataType dataType)
{
    return knownDataType(dataType) ? kDataTypes[dataType].exprType : uint8_t(edtUnknown);
}

uint8_t dataTypeToProviderType(KTBDataType dataType)
{
    return knownDataType(dataType) ? kDataTypes[dataType].providerType : uint8_t(edtUnknown);
}

// Several codes fold into one data type, so the way back through dataTypeToExprType need not
// return the same code: 30 gives dtLongInt, which gives edtInteger. Text codes give dtText,
// whereas unlisted codes give dtString.
KTBDataType exprTypeToDataType(uint8_t exprType)
{
    switch (exprType) {
    case 10: case 20: case 30: case 40: return dtLongInt;
    case 11: case 21: case 31: case 41: return dtDouble;
    case 12: case 22: case 32: case 42: return dtText;
    case 13: case 23: case 33: case 43: return dtBoolean;
    case 14: case 24: case 34: case 44: return dtDateTime;
    case 17: case 27: case 35: case 45: return dtInt64;
    case 18: case 28: case 36: case 46: return dtBlob;
    case 19: case 29: case 37: case 47: return dtGUID;
    case 38: case 48: case 70: case 71: return dtUInt64;
    default: return dtString;
    }
}

// A category cannot tell dtUInt64 from dtInt64, so both end at edtInt64ProviderList. Tables and
// unknown categories give edtUnknown.
uint8_t categoryToProviderListType(int category)
{
    switch (category) {
    case dcInteger: return edtIntegerProviderList;
    case dcFloat: return edtFloatProviderList;
    case dcText: return edtStringProviderList;
    case dcBoolean: return edtBooleanProviderList;
    case dcDateTime: return edtDateTimeProviderList;
    case dcInt64: return edtInt64ProviderList;
    case dcBlob: return edtBlobProviderList;
    case dcGUID: return edtGUIDProviderList;
    default: return edtUnknown;
    }
}

uint8_t providerToValueType(uint8_t exprType)
{
    // Both arrays follow the numeric order of the provider codes, not that of KTBDataType. Code 35
    // less 30 is index 5, edtInt64; code 45 less 40 is index 5 of kLists, edtInt64List.
    static constexpr uint8_t kValues[] = {edtInteger, edtFloat, edtString, edtBoolean, edtDateTime,
                                          edtInt64,   edtBlob,  edtGUID,   edtUInt64};
    static constexpr uint8_t kLists[] = {edtIntegerList, edtFloatList, edtStringList, edtBooleanList, edtDateTimeList,
                                         edtInt64List,   28,           edtGUIDList,   edtUInt64List};
    // The range test also guards the index: 30 to 38 cover exactly the nine entries. Widening
    // isProviderType without extending kValues would read past its end.
    if (isProviderType(exprType))
        return kValues[exprType - edtIntegerProvider];
    if (isProviderListType(exprType))
        return kLists[exprType - edtIntegerProviderList];
    return exprType;
}

bool isProviderType(uint8_t exprType) { return exprType >= 30 && exprType <= 38; }

bool isProviderListType(uint8_t exprType) { return exprType >= 40 && exprType <= 48; }

bool isKeyProviderType(uint8_t exprType) { return exprType == 30 || exprType == 32 || exprType == 37 || exprType == 38; }

// The accepted codes are those of single integer, text, Int64, GUID and UInt64 values and their
// providers; list codes and float, boolean, date and blob codes are refused.
bool isKeyValueType(uint8_t exprType)
{
    switch (exprType) {
    case 10: case 12: case 17: case 19: case 30: case 32: case 35: case 37: case 38: case 70: return true;
    default: return false;
    }
}

bool isIntegerOutOfRange(KTBDataType dataType, int32_t value)
{
    switch (dataType) {
    case dtShortInt: return !isInRange(-128, 127, value);
    case dtByte: return !isInRange(0, 255, value);
    case dtSmallInt: return !isInRange(-32768, 32767, value);
    case dtWord: return !isInRange(0, 65535, value);
    // dtLongInt needs no case, because an int32_t cannot leave its range. Types that are not
    // integers also count as in range.
    default: return false;
    }
}

bool isDataTypeCompatible(KTBDataType a, KTBDataType b)
{
    const KTBDataCategory ca = dataTypeCategory(a);
    const KTBDataCategory cb = dataTypeCategory(b);
    // Equal categories match without regard to size: dtByte and dtLongInt are both dcInteger,
    // dtInt64 and dtUInt64 both dcInt64.
    if (ca == cb)
        return true;
    switch (ca) {
    case dcInteger: return cb == dcFloat || cb == dcDateTime || cb == dcInt64 || cb == dcGUID;
    case dcFloat: return cb == dcDateTime;
    case dcDateTime: return cb == dcFloat;
    default: return false;
    }
}

bool isExprTypeAssignable(uint8_t exprType, KTBDataType dataType)
{
    // Stands before the null test, so that not even edtNull can be assigned to a table or an
    // unknown type.
    if (!knownDataType(dataType) || dataType == dtTable)
        return false;
    if (exprType == edtNull)
        return true;
    // Covers the 32-bit and Int64 codes, single and list. UInt64 codes are left out, so they fit
    // neither integer nor float fields.
    auto integerLike = [exprType] {
        switch (exprType) {
        case 10: case 20: case 30: case 40: case 17: case 27: case 35: case 45: return true;
        default: return false;
        }
    };
    switch (dataType) {
    case dtString:
    case dtText: return exprType == 12 || exprType == 32;
    case dtBoolean: return exprType == 13 || exprType == 33;
    case dtLongInt:
    case dtShortInt:
    case dtByte:
    case dtSmallInt:
    case dtWord:
    case dtInt64: return integerLike();
    case dtDouble:
    case dtDecimal:
        switch (exprType) {
        case 11: case 21: case 31: case 41: case 14: case 34: return true;
        default: return integerLike();
        }
    case dtDateTime:
        switch (exprType) {
        case 10: case 30: case 11: case 31: case 14: case 34: return true;
        default: return false;
        }
    case dtBlob: return exprType == 18 || exprType == 36;
    case dtGUID: return exprType == 19 || exprType == 29 || exprType == 37 || exprType == 47;
    // Int64 codes such as 17 and 35 are refused here, although integer codes such as 10 and 30
    // pass.
    case dtUInt64:
        switch (exprType) {
        case 10: case 20: case 30: case 40: case 70: case 71: case 38: case 48: return true;
        default: return false;
        }
    default: return false;
    }
}

bool isValidTextForDataType(const QString &text, KTBDataType dataType)
{
    switch (dataType) {
    case dtString:
    case dtText: return true;
    case dtBoolean:
        return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
    case dtLongInt:
    case dtShortInt:
    case dtByte:
    case dtSmallInt:
    case dtWord: {
        bool ok = false;
        // toInt refuses text that is empty or exceeds 32 bits; the narrower limits come after it.
        // For dtByte, "300" parses but fails the range 0 to 255.
        const int value = text.toInt(&ok);
        return ok && !isIntegerOutOfRange(dataType, value);
    }
    case dtDouble:
    case dtDecimal: return isNumeric(text);
    case dtDateTime: {
        // A day number must be finite; "inf" and "nan" parse as doubles but are no dates.
        bool ok = false;
        const double value = text.toDouble(&ok);
        return ok && std::isfinite(value);
    }
    case dtInt64: return isInt64(text);
    case dtUInt64: return isUInt64(text);
    case dtGUID: return isGUID(text);
    default: return false;
    }
}

double roundToDigits(double value, int digits)
{
    // Checked outside the try block, so that the catch below cannot replace this error with the
    // one for values that do not round.
    if (digits >= 9)
        ktbErrorFmtInt(getKTBi18nStr(KTBMsg::DecimalDigitsRange), 8, KTBCode::DecimalDigitsRange);
    try {
        return fRound(value, digits, 1e-12);
    } catch (...) {
        ktbError(getKTBi18nStr(KTBMsg::FloatingPointsOutOfBounds), KTBCode::FloatingPointsOutOfBounds);
    }
}

// Takes parts from the right, each filling one byte: "1.2.3" adds 3, then 2 * 256, then 65536,
// giving 66051. A shorter "1.2" gives 258. Blank text counts as version 0.
int32_t evaluateVersion(const QString &text)
{
    const QString whole = text.trimmed();
    if (whole.isEmpty())
        return 0;
    QString rest = whole;
    int32_t sum = 0;
    for (int i = 0; i < 3; ++i) {
        QString part;
        const int dot = rest.lastIndexOf(QLatin1Char('.'));
        if (dot < 0) {
            part = rest;
            rest.clear();
        } else {
            part = rest.mid(dot + 1).trimmed();
            rest = rest.left(dot).trimmed();
        }
        // Once the leftmost part is taken, rest is empty and the next round stops here with the
        // sum so far.
        if (part.isEmpty())
            return sum;
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok)
            raiseVersion(part);
        // The limit keeps a part from spilling into the byte of the next one. This error shows the
        // whole text, the one for a part that is no number only that part.
        if (value < 0 || value > 255)
            raiseVersion(whole);
        if (i == 2 && !rest.isEmpty())
            raiseVersion(whole);
        sum += value << (8 * i);
    }
    return sum;
}

bool parseSortDirection(QString &item)
{
    if (endsWithText(item, kSortAscSuffix)) {
        item = item.left(item.size() - 4).trimmed();
        return true;
    }
    if (endsWithText(item, kSortDescSuffix)) {
        // Cuts only the four letters; trimmed removes the blank before them, so "Name DESC"
        // becomes "Name". The match ignores case.
        item = item.left(item.size() - 4).trimmed();
        return false;
    }
    // Without a suffix the item stays untouched, outer blanks included, and sorts ascending.
    return true;
}

// Counts UTF-16 units, not bytes, so empty text measures 4.
int textSizeMeasure(const QString &text) { return text.size() + 4; }

// Both ends belong to the range, and the tested value comes last in the argument list.
bool isInRange(int low, int high, int value) { return low <= value && value <= high; }

/*
 * Pins the conversion and rule functions around the model's enums: names to values and back, type
 * mappings, compatibility, text validity, rounding, version numbers and sort suffixes. Most tests
 * walk a table or a whole range of codes, with the expected answers written out as numbers, so
 * renumbering an enum breaks them. Ranges usually run one step past each end to check the fallback
 * value. The rounding and version tests use raisedCode() to compare the code and text of an
 * exception.
 */
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include <gtest/gtest.h>
#include <cmath>
#include <set>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbmodelenums_test {

namespace {
// Gives the code of the KTBException thrown by op and, if message is not null, its text. The
// result 0x7fffffff means that nothing was thrown; -1 could not serve for that, because the
// version tests expect it as a real code.
int raisedCode(const std::function<void()> &op, QString *message = nullptr)
{
    try {
        op();
    } catch (const KTBException &e) {
        if (message)
            *message = e.message();
        return e.code();
    }
    return 0x7fffffff;
}
} // namespace

TEST(ModelNames, TextToValueWithFallbacks)
{
    // Table kinds ignore case and take plain numbers as they are, so "7" gives 7 and "-2" gives
    // -2. The other four converters are case-sensitive: "fkCalc" gives 5 but "fkcalc" falls back
    // to 0.
    const struct {
        const char *label;
        // A lambda without captures converts to this pointer, and the int() inside gives
        // converters with different enum results one signature.
        int (*convert)(const QString &);
        const char *text;
        int expected;
    } cases[] = {
        {"table", [](const QString &t) { return int(strToTableKind(t)); }, "tkproptable", 1},
        {"table", [](const QString &t) { return int(strToTableKind(t)); }, "TKTEMPTABLE", 3},
        {"table", [](const QString &t) { return int(strToTableKind(t)); }, "7", 7},
        {"table", [](const QString &t) { return int(strToTableKind(t)); }, "-2", -2},
        {"table", [](const QString &t) { return int(strToTableKind(t)); }, "", 0},
        {"table", [](const QString &t) { return int(strToTableKind(t)); }, "tkView", 0},
        {"data", [](const QString &t) { return int(strToDataType(t)); }, "dtBoolean", 1},
        {"data", [](const QString &t) { return int(strToDataType(t)); }, "DTBOOLEAN", 0},
        {"data", [](const QString &t) { return int(strToDataType(t)); }, "dtUInt64", 15},
        {"data", [](const QString &t) { return int(strToDataType(t)); }, "dtGUID", 14},
        {"data", [](const QString &t) { return int(strToDataType(t)); }, "", 0},
        {"kind", [](const QString &t) { return int(strToFieldKind(t)); }, "fkNestedTable", 7},
        {"kind", [](const QString &t) { return int(strToFieldKind(t)); }, "fkCalc", 5},
        {"kind", [](const QString &t) { return int(strToFieldKind(t)); }, "fkcalc", 0},
        {"kind", [](const QString &t) { return int(strToFieldKind(t)); }, "unknown", 0},
        {"lookup", [](const QString &t) { return int(strToLookupKind(t)); }, "lkSQL", 3},
        {"lookup", [](const QString &t) { return int(strToLookupKind(t)); }, "lksql", 0},
        {"relation", [](const QString &t) { return int(strToMasterDetailRelation(t)); }, "mdrOneToOne", 1},
        {"relation", [](const QString &t) { return int(strToMasterDetailRelation(t)); }, "mdrOneToone", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.convert(QString::fromLatin1(c.text)), c.expected) << c.label << " " << c.text;
}

TEST(ModelNames, ValueToTextRoundTripsAndFallsBack)
{
    // Goes from value to name and back. A value without a name of its own would get the fallback
    // name and return as another number.
    for (int v = 0; v <= 15; ++v)
        EXPECT_EQ(strToDataType(dataTypeToStr(KTBDataType(v))), v);
    for (int v = 0; v <= 7; ++v)
        EXPECT_EQ(strToFieldKind(fieldKindToStr(KTBFieldKind(v))), v);
    for (int v = 0; v <= 3; ++v)
        EXPECT_EQ(strToLookupKind(lookupKindToStr(KTBLookupKind(v))), v);
    EXPECT_EQ(masterDetailRelationToStr(mdrOneToOne), "mdrOneToOne");

    // 16 and -1 lie just outside the range 0 to 15, and both give the fallback name.
    EXPECT_EQ(dataTypeToStr(KTBDataType(16)), "dtString");
    EXPECT_EQ(dataTypeToStr(KTBDataType(-1)), "dtString");
    // 2 is the value of fkNormalData itself, and the unknown 9 falls back to the same name. In the
    // other direction unknown text gives 0, so the two conversions do not share a default.
    EXPECT_EQ(fieldKindToStr(KTBFieldKind(2)), "fkNormalData");
    EXPECT_EQ(fieldKindToStr(KTBFieldKind(9)), "fkNormalData");
    EXPECT_EQ(lookupKindToStr(KTBLookupKind(4)), "lkNone");
    EXPECT_EQ(masterDetailRelationToStr(KTBMasterDetailRelation(2)), "mdrOneToMany");
    EXPECT_EQ(strToExprDataType("EDTWIDESTRING"), 12);
    // 28 gets no name of its own here, although exprTypeToDataType() maps it to dtBlob.
    EXPECT_EQ(exprDataTypeToStr(28), "edtUnknown");
}

TEST(DataTypeRules, CategoryAndExpressionTypes)
{
    // The row is the data type; the columns are its category, expression type and provider type.
    // Row 12 reads {6, 52, 0}: it has the first two but no provider type. Rows 13 and 15 share
    // category 7 and differ in the other two.
    const int expected[16][3] = {
        {3, 12, 32}, {4, 13, 33}, {1, 10, 30}, {1, 10, 30}, {1, 10, 30}, {1, 10, 30}, {1, 10, 30}, {2, 11, 31},
        {2, 11, 31}, {5, 14, 34}, {3, 12, 32}, {8, 18, 36}, {6, 52, 0},  {7, 17, 35}, {9, 19, 37}, {7, 70, 38},
    };
    for (int t = -1; t <= 16; ++t) {
        // Keeps -1 and 16 from indexing the table; for them all three functions must give 0.
        const bool known = t >= 0 && t < 16;
        const KTBDataType dt = KTBDataType(t);
        EXPECT_EQ(int(dataTypeCategory(dt)), known ? expected[t][0] : 0) << t;
        EXPECT_EQ(int(dataTypeToExprType(dt)), known ? expected[t][1] : 0) << t;
        EXPECT_EQ(int(dataTypeToProviderType(dt)), known ? expected[t][2] : 0) << t;
    }
}

TEST(DataTypeRules, ExpressionTypeMappings)
{
    // Both functions take the same code, so they share a row. Code 40 gives dtLongInt and value
    // type 20. Code 52 falls back to dtString as a data type but comes back unchanged as a value
    // type.
    const struct {
        int exprType;
        int dataType;
        int valueType;
    } cases[] = {
        {10, dtLongInt, 10},  {40, dtLongInt, 20},  {21, dtDouble, 21},   {31, dtDouble, 11},   {12, dtText, 12},
        {42, dtText, 22},     {33, dtBoolean, 13},  {24, dtDateTime, 24}, {35, dtInt64, 17},    {45, dtInt64, 27},
        {28, dtBlob, 28},     {36, dtBlob, 18},     {46, dtBlob, 28},     {37, dtGUID, 19},     {47, dtGUID, 29},
        {38, dtUInt64, 70},   {48, dtUInt64, 71},   {70, dtUInt64, 70},   {71, dtUInt64, 71},   {0, dtString, 0},
        {1, dtString, 1},     {15, dtString, 15},   {52, dtString, 52},   {39, dtString, 39},   {49, dtString, 49},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(int(exprTypeToDataType(uint8_t(c.exprType))), c.dataType) << c.exprType;
        EXPECT_EQ(int(providerToValueType(uint8_t(c.exprType))), c.valueType) << c.exprType;
    }
    // Indexed by category. Categories 0 and 6 have no provider list type and give 0, as do -1 and
    // 10 outside the table.
    const int providerLists[10] = {0, 40, 41, 42, 43, 44, 0, 45, 46, 47};
    for (int category = -1; category <= 10; ++category)
        EXPECT_EQ(int(categoryToProviderListType(category)),
                  category >= 0 && category < 10 ? providerLists[category] : 0)
            << category;
}

TEST(DataTypeRules, TypePredicatesOverEveryCode)
{
    // Four of the nine provider types can be keys. The key value types include those four and also
    // 35, which is not a key provider type.
    const std::set<int> keyProviders{30, 32, 37, 38};
    const std::set<int> keyValues{10, 12, 17, 19, 30, 32, 35, 37, 38, 70};
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int t = 0; t < 256; ++t) {
        const uint8_t e = uint8_t(t);
        EXPECT_EQ(isProviderType(e), t >= 30 && t <= 38) << t;
        EXPECT_EQ(isProviderListType(e), t >= 40 && t <= 48) << t;
        EXPECT_EQ(isKeyProviderType(e), keyProviders.count(t) == 1) << t;
        EXPECT_EQ(isKeyValueType(e), keyValues.count(t) == 1) << t;
    }
}

TEST(DataTypeRules, NarrowIntegerRanges)
{
    // Both limits belong to the range: 127 fits dtShortInt and 128 does not. The limits are far
    // from those of int32_t, so the steps of one below cannot overflow.
    const struct {
        KTBDataType type;
        int32_t low;
        int32_t high;
    } ranges[] = {{dtShortInt, -128, 127}, {dtByte, 0, 255}, {dtSmallInt, -32768, 32767}, {dtWord, 0, 65535}};
    for (const auto &r : ranges) {
        EXPECT_FALSE(isIntegerOutOfRange(r.type, r.low)) << r.type;
        EXPECT_FALSE(isIntegerOutOfRange(r.type, r.high)) << r.type;
        EXPECT_TRUE(isIntegerOutOfRange(r.type, r.low - 1)) << r.type;
        EXPECT_TRUE(isIntegerOutOfRange(r.type, r.high + 1)) << r.type;
    }
    // Types without a narrower range report false even at the ends of int32_t, and so does the
    // unknown 99. False therefore does not prove that the type is a known one.
    for (KTBDataType t : {dtLongInt, dtInt64, dtString, KTBDataType(99)}) {
        EXPECT_FALSE(isIntegerOutOfRange(t, INT32_MIN)) << t;
        EXPECT_FALSE(isIntegerOutOfRange(t, INT32_MAX)) << t;
    }
}

TEST(DataTypeRules, CompatibilityIsDirected)
{
    // The order of the arguments matters: dtLongInt with dtGUID is compatible, the reverse is not.
    // Two different unknown types, 16 and 40, count as compatible, but 16 with dtString does not.
    const struct {
        KTBDataType a;
        KTBDataType b;
        bool expected;
    } cases[] = {
        {dtLongInt, dtGUID, true},    {dtGUID, dtLongInt, false},    {dtByte, dtWord, true},
        {dtString, dtText, true},     {dtInt64, dtUInt64, true},     {dtLongInt, dtDouble, true},
        {dtDouble, dtLongInt, false}, {dtDouble, dtDateTime, true},  {dtDateTime, dtDecimal, true},
        {dtLongInt, dtInt64, true},   {dtInt64, dtLongInt, false},   {dtLongInt, dtString, false},
        {dtDateTime, dtLongInt, false}, {dtTable, dtTable, true},    {KTBDataType(16), KTBDataType(40), true},
        {KTBDataType(16), dtString, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isDataTypeCompatible(c.a, c.b), c.expected) << c.a << "," << c.b;
}

TEST(DataTypeRules, AssignableExpressionTypesPerFieldType)
{
    // Shared by the integer field types; the floating ones accept all of these and six more.
    const std::set<int> ints{1, 10, 20, 30, 40, 17, 27, 35, 45};
    std::set<int> floats = ints;
    floats.insert({11, 21, 31, 41, 14, 34});
    // The row is the type of the field being assigned to. Row 12 is empty, so nothing can be
    // assigned to it, while code 1 is accepted by each of the other rows.
    const std::set<int> accepted[16] = {
        {1, 12, 32}, {1, 13, 33}, ints, ints, ints, ints, ints, floats, floats, {1, 10, 30, 11, 31, 14, 34},
        {1, 12, 32}, {1, 18, 36}, {}, ints, {1, 19, 29, 37, 47}, {1, 10, 20, 30, 40, 70, 71, 38, 48},
    };
    for (int dt = 0; dt <= 16; ++dt) {
        for (int e = 0; e < 256; ++e) {
            // Type 16 has no row; the test on dt comes first so that the array is not read past
            // its end, and nothing may be assignable to it.
            const bool expected = dt < 16 && accepted[dt].count(e) == 1;
            EXPECT_EQ(isExprTypeAssignable(uint8_t(e), KTBDataType(dt)), expected) << dt << " <- " << e;
        }
    }
}

TEST(DataTypeRules, TextValidityPerType)
{
    // Integer limits are tried on both sides, such as 255 and -1 for dtByte. Booleans ignore case
    // but refuse "1" and "yes". A dtDateTime text has to be a finite number such as "45000.25", so
    // a written date, "inf" and "nan" all fail.
    const struct {
        const char *text;
        KTBDataType type;
        bool valid;
    } cases[] = {
        {"", dtString, true},       {"anything", dtText, true},  {"TRUE", dtBoolean, true},
        {"False", dtBoolean, true}, {"1", dtBoolean, false},     {"yes", dtBoolean, false},
        {"-128", dtShortInt, true}, {"128", dtShortInt, false},  {"255", dtByte, true},
        {"-1", dtByte, false},      {"65535", dtWord, true},     {"65536", dtWord, false},
        {"-32769", dtSmallInt, false}, {"2147483647", dtLongInt, true}, {"2147483648", dtLongInt, false},
        {"1.5", dtLongInt, false},  {"1.5", dtDouble, true},     {"-2e3", dtDecimal, true},
        {"abc", dtDouble, false},   {"45000.25", dtDateTime, true}, {"2023-01-01", dtDateTime, false},
        {"inf", dtDateTime, false}, {"nan", dtDateTime, false},
        {"9223372036854775807", dtInt64, true}, {"9223372036854775808", dtInt64, false},
        {"18446744073709551615", dtUInt64, true}, {"-1", dtUInt64, false},
        {"{6b0c3e52-9a17-4d2e-b8f1-3c75e0a4d912}", dtGUID, true},
        {"{00000000-0000-0000-0000-000000000000}", dtGUID, false}, {"x", dtGUID, false},
        {"00", dtBlob, false},      {"", dtTable, false},        {"1", KTBDataType(16), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isValidTextForDataType(QString::fromLatin1(c.text), c.type), c.valid) << c.text << " as " << c.type;
}

TEST(DataTypeRules, RoundToDigits)
{
    // The double nearest to 2.675 lies slightly below it, yet 2.68 is expected, so halves are
    // judged by their decimal form. They round away from zero: -1.25 gives -1.3 and 7.5 gives 8.
    EXPECT_DOUBLE_EQ(roundToDigits(2.675, 2), 2.68);
    EXPECT_DOUBLE_EQ(roundToDigits(-1.25, 1), -1.3);
    EXPECT_DOUBLE_EQ(roundToDigits(1.23456789, 8), 1.23456789);
    EXPECT_DOUBLE_EQ(roundToDigits(7.5, 0), 8.0);
    // The digit count is checked whatever the value is: 0.0 and NaN with 9 digits raise 14 just as
    // 1.5 does.
    for (double v : {0.0, 1.5, std::nan("")}) {
        QString message;
        EXPECT_EQ(raisedCode([v] { roundToDigits(v, 9); }, &message), 14);
        EXPECT_EQ(message, "Decimal digits value is in the range of [0, 8]");
    }
    EXPECT_EQ(raisedCode([] { roundToDigits(1.0, 100); }), 14);
}

TEST(ModelVersion, PartsCountFromTheRight)
{
    // The rightmost part weighs 1, the next 256 and the third 65536, so "5.12" is 5 * 256 + 12 =
    // 1292. An empty part ends the count: "1..2" gives 2 because the leading 1 is no longer
    // reached, and "2." gives 0.
    const struct {
        const char *text;
        int32_t expected;
    } cases[] = {
        {"2.5.12", 2 * 65536 + 5 * 256 + 12}, {"5.12", 5 * 256 + 12}, {"7", 7}, {" 1 . 2 . 3 ", 65536 + 512 + 3},
        {"1..2", 2}, {"", 0}, {"   ", 0}, {"2.", 0}, {"255.255.255", 0xFFFFFF}, {"0.0.0", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(evaluateVersion(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(ModelVersion, BadPartsRaiseNamingPartOrWhole)
{
    // A fourth part or a number above 255 makes the message name the whole text. A part that is
    // not a valid number is named alone and trimmed, such as "x" from "1.x.0" or "3 4" from "1.2.3
    // 4".
    const struct {
        const char *text;
        const char *named;
    } cases[] = {
        {"1.2.3.4", "1.2.3.4"}, {"1.256.0", "1.256.0"}, {"1.x.0", "x"}, {" -1 ", "-1"}, {"a", "a"}, {"1.2.3 4", "3 4"},
    };
    for (const auto &c : cases) {
        QString message;
        EXPECT_EQ(raisedCode([&] { evaluateVersion(QString::fromLatin1(c.text)); }, &message), -1) << c.text;
        EXPECT_EQ(message, QStringLiteral("Invalid version number[%1]. Version number must range from 0 to 255, and "
                                          "shall not contain Build number")
                               .arg(QString::fromLatin1(c.named)))
            << c.text;
    }
}

TEST(SortItems, DirectionSuffixIsStripped)
{
    // The suffix needs a blank before it and must end the text. "CodeASC" and "DESC" are therefore
    // names, " DESC" leaves an empty name sorted descending, and the trailing blank in "Name Desc
    // " keeps the text whole and ascending.
    const struct {
        const char *item;
        const char *rest;
        bool ascending;
    } cases[] = {
        {"Code desc", "Code", false}, {"Code DESC", "Code", false}, {"Code", "Code", true},
        {"Code asc", "Code", true},   {" Code  ASC", "Code", true}, {"CodeASC", "CodeASC", true},
        {"DESC", "DESC", true},       {" DESC", "", false},         {"Name Desc ", "Name Desc ", true},
        {"", "", true},
    };
    for (const auto &c : cases) {
        // parseSortDirection() cuts the suffix off its argument, so each row needs a fresh string,
        // and the rest can be compared only after the call.
        QString item = QString::fromLatin1(c.item);
        EXPECT_EQ(parseSortDirection(item), c.ascending) << c.item;
        EXPECT_EQ(item, QString::fromLatin1(c.rest)) << c.item;
    }
}

TEST(SizeAndRange, SmallHelpers)
{
    // An empty text still measures 4, not 0.
    EXPECT_EQ(textSizeMeasure(""), 4);
    EXPECT_EQ(textSizeMeasure(QString::fromUtf8("表名")), 6);
    // Both bounds are part of the range. With the bounds swapped, as in (3, 1), nothing lies
    // inside, not even 2.
    EXPECT_TRUE(isInRange(1, 3, 1));
    EXPECT_TRUE(isInRange(1, 3, 3));
    EXPECT_FALSE(isInRange(1, 3, 4));
    EXPECT_FALSE(isInRange(3, 1, 2));
}

} // namespace ktbmodelenums_test

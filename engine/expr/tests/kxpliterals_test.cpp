/*
 * Checks the functions that recognise, parse and scan literal text in expressions. A parse
 * function returns whether the text was accepted and hands back the value and a null flag through
 * reference arguments, so the tests carry the same variables from call to call. The scanners work
 * inside a longer text and return a position, and a literal without its closing quote makes them
 * throw KXPException.
 */
#include "kxpexception.h"
#include "kxpliterals.h"
#include <QStringList>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpliterals_test {

TEST(Literals, Strings)
{
    QString v = "untouched";
    bool isNull = false;
    EXPECT_TRUE(isStringConstant("''"));
    // The second argument decides how the empty literal reads: null with false, an empty string
    // that is not null with true.
    EXPECT_TRUE(parseStringConstant("''", false, v, isNull));
    EXPECT_TRUE(v.isEmpty());
    EXPECT_TRUE(isNull);
    EXPECT_TRUE(parseStringConstant("''", true, v, isNull));
    EXPECT_FALSE(isNull);
    EXPECT_TRUE(parseStringConstant("'it''s'", false, v, isNull));
    EXPECT_EQ(v, "it's");
    EXPECT_FALSE(isStringConstant("'a'b'"));
    EXPECT_TRUE(isStringConstant("nullstring"));
    // A null string literal sets only the flag, so the text stored here must survive the call.
    v = "kept";
    EXPECT_TRUE(parseStringConstant("NullString", false, v, isNull));
    EXPECT_TRUE(isNull);
    EXPECT_EQ(v, "kept");
    EXPECT_FALSE(parseStringConstant("abc", false, v, isNull));
}

TEST(Literals, Numbers)
{
    struct Case {
        const char *text;
        bool ok;
        int value;
        bool isNull;
    } cases[] = {
        {"42", true, 42, false},   {"-7", true, -7, false},      {"$15", true, 15, false},
        {"$", false, 0, false},     {"$a", false, 0, false},      {"-", false, 0, false},
        {"nullinteger", true, 0, true}, {"12a", false, 0, false}, {"abc", false, 0, false},
    };
    for (const Case &c : cases) {
        int32_t v = -1;
        bool n = false;
        EXPECT_EQ(parseIntegerConstant(c.text, v, n), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(n, c.isNull) << c.text;
        }
    }
    uint64_t u = 1;
    bool n = false;
    EXPECT_TRUE(parseUInt64Constant("NullUInt64", u, n));
    EXPECT_TRUE(n);
    EXPECT_EQ(u, 0u);
    int64_t i64 = 1;
    EXPECT_TRUE(parseInt64Constant("NullInt64", i64, n));
    EXPECT_TRUE(n);
    // This number is 2^32 + 5, so a parse squeezed through 32 bits would come out as 5.
    EXPECT_TRUE(parseInt64Constant("4294967301", i64, n));
    EXPECT_EQ(i64, 4294967301LL);
    double d = 0;
    EXPECT_TRUE(parseFloatConstant(".5", d, n));
    EXPECT_DOUBLE_EQ(d, 0.5);
    EXPECT_FALSE(isFloatConstant("$5"));
    EXPECT_TRUE(isFloatConstant("NullFloat"));
}

TEST(Literals, BooleansDatesListsGuids)
{
    bool v = false, n = true;
    EXPECT_TRUE(parseBooleanConstant("TRUE", v, n));
    EXPECT_TRUE(v);
    EXPECT_FALSE(n);
    EXPECT_TRUE(parseBooleanConstant("nullboolean", v, n));
    EXPECT_TRUE(n);
    EXPECT_FALSE(isBooleanConstant("Trues"));

    double day = 0;
    EXPECT_TRUE(parseDateTimeConstant("\" 2020-1-1 12:00:00 \"", day, n));
    // Whole days count from 30 December 1899 and noon adds a half; the blanks inside the quotes
    // are ignored.
    EXPECT_DOUBLE_EQ(day, 43831.5);
    EXPECT_TRUE(isDateTimeConstant("NullDateTime"));

    bool empty = false;
    EXPECT_TRUE(parseListConstant("[]", empty));
    EXPECT_TRUE(empty);
    EXPECT_TRUE(parseListConstant("[1]", empty));
    EXPECT_FALSE(empty);
    EXPECT_FALSE(isListConstant("["));

    GUID g{};
    const QString plain = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    EXPECT_TRUE(parseGUIDConstant(plain, g, n));
    EXPECT_FALSE(n);
    EXPECT_EQ(g.Data1, 0x6F9619FFu);
    // Quotes are refused around a real GUID but accepted around the null name.
    EXPECT_FALSE(parseGUIDConstant("'" + plain + "'", g, n));
    EXPECT_TRUE(parseGUIDConstant("'NullGUID'", g, n));
    EXPECT_TRUE(n);
}

TEST(Literals, ScannersAndListItems)
{
    const QString list = "1, 'a,b', \"2020-1-1\", 'x''y'";
    int pos = 0;
    QStringList items;
    int start = 0;
    // pos comes back at the separator, so the next item starts one later. After the last item pos
    // has reached the end, which puts start past list.size() and ends the loop.
    while (start <= list.size()) {
        items << nextListItem(list, start, pos, 0);
        start = pos + 1;
    }
    EXPECT_EQ(items, (QStringList{"1", "'a,b'", "\"2020-1-1\"", "'x''y'"}));
    // Quotes stand at 2, 5, 6 and 8: the scan stops at 5, the first of the doubled pair.
    EXPECT_EQ(scanStringConstant("x 'ab''c' y", 2, 0), 5);
    try {
        scanStringConstant("a + 'open", 4, 10);
        FAIL();
    } catch (const KXPException &e) {
        EXPECT_EQ(e.message(), "Invalid character string constant['ope]");
        // Both expected codes equal offset plus start minus one: 10 + 4 - 1 here, 0 + 0 - 1 below.
        EXPECT_EQ(e.code(), 13);
    }
    try {
        scanDateTimeConstant("\"2020", 0, 0);
        FAIL();
    } catch (const KXPException &e) {
        EXPECT_EQ(e.message(), "Invalid date/time constant[\"202]");
        EXPECT_EQ(e.code(), -1);
    }
}

TEST(Literals, CharacterAndNameTests)
{
    EXPECT_TRUE(hasFlag(1, 1));
    EXPECT_FALSE(hasFlag(2, 1));
    // Flags are numbered from one, so flag 3 is bit 2, value 4.
    EXPECT_EQ(withFlag(0, 3), 4u);
    EXPECT_EQ(countLeadingBlanks("  \tab "), 3);
    EXPECT_EQ(countTrailingBlanks("ab  "), 2);
    EXPECT_TRUE(isPlainIdentifier("a_1"));
    EXPECT_FALSE(isPlainIdentifier(QString::fromUtf8("单价")));
    EXPECT_TRUE(isIdentifierText(QString::fromUtf8("单价_1")));
    EXPECT_FALSE(isIdentifierText("a-b"));
    EXPECT_TRUE(isConstantText("'x'"));
    EXPECT_TRUE(isConstantText("[1,2]"));
    EXPECT_FALSE(isConstantText("name"));
    EXPECT_TRUE(isBreakChar('('));
    EXPECT_TRUE(isBreakOrVarChar('_'));
}

} // namespace kxpliterals_test

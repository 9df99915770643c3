// The 8-bit text utilities: fields, counts and positions, number tests, GBK-aware searching.
#include "shared/textutils.h"

#include <gtest/gtest.h>

namespace textutils_test {

using namespace TextUtils;

// The index counts from 1, so 0 gives an empty field just as an index past the last one does. An
// empty result therefore doesn't tell a missing field from an empty one: splitting a::b::c at a
// single colon makes field 2 the nothing between the first two colons. An empty delimiter yields
// no field at all, not the whole text.
TEST(PluginFrameworkText, FieldsAreTrimmedAndSeparatedByWholeDelimiters)
{
    const struct {
        QByteArray text;
        QByteArray delimiter;
        int index;
        QByteArray expected;
    } cases[] = {
        {"ab, cd ,ef", ",", 1, "ab"},
        {"ab, cd ,ef", ",", 2, "cd"},
        {"ab, cd ,ef", ",", 3, "ef"},
        {"ab, cd ,ef", ",", 4, ""},
        {" whole ", ",", 1, "whole"},
        {" whole ", ",", 2, ""},
        {"a::b::c", "::", 2, "b"},
        {"a::b::c", "::", 3, "c"},
        {"a::b::c", ":", 2, ""},
        {"a::b::c", "", 1, ""},
        {"", ",", 1, ""},
        {"a,b", ",", 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetTokenByStr(c.text, c.delimiter, c.index), c.expected) << c.text.constData() << " " << c.index;
}

TEST(PluginFrameworkText, CountsAndPositionsAreNonOverlapping)
{
    // After a match the scan resumes behind the whole match, so aaaa holds aa twice (at 1 and 3),
    // not three times.
    EXPECT_EQ(SubStrCount("aa", "aaaa"), 2);
    EXPECT_EQ(SubStrCount("", "aaaa"), 0);
    EXPECT_EQ(SubStrCount("a", "banana"), 3);
    // Counted from the end, the first aa fills bytes 3 and 4 and the second 1 and 2; a third
    // doesn't exist. Positions count from 1, which leaves 0 free to mean not found.
    EXPECT_EQ(NthSubStrPosFromEnd("aa", "aaaa", 1), 3);
    EXPECT_EQ(NthSubStrPosFromEnd("aa", "aaaa", 3), 0);
    EXPECT_EQ(NthSubStrPos("an", "banana", 2), 4);
    EXPECT_EQ(NthSubStrPos("an", "banana", 0), 0);
    EXPECT_EQ(NthCharPos('a', "banana", 3), 6);
    EXPECT_EQ(NthCharPos('a', "banana", 4), 0);
    EXPECT_EQ(LastCharPos('n', "banana"), 5);
    EXPECT_EQ(LastCharPos('x', "banana"), 0);
    EXPECT_EQ(CharCount('n', "banana"), 2);
    EXPECT_EQ(CopyStr("banana", 2, 3), QByteArray("ana"));
    // The start is 1-based and a count beyond the text is cut: from byte 6 only one of the nine
    // wanted bytes is left.
    EXPECT_EQ(CopyStr("banana", 6, 9), QByteArray("a"));
}

// 9999999999 exceeds 2147483647, so it fails as an int yet passes as a 64-bit integer.
TEST(PluginFrameworkText, NumberTestsTrimAndNeverRaise)
{
    const struct {
        QByteArray text;
        bool isInt;
        bool isInt64;
        bool isFloat;
    } cases[] = {
        {" 42 ", true, true, true},
        {"4.5", false, false, true},
        {"", false, false, false},
        {"   ", false, false, false},
        {"9999999999", false, true, true},
        {"12a", false, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsIntStr(c.text), c.isInt) << c.text.constData();
        EXPECT_EQ(IsInt64Str(c.text), c.isInt64) << c.text.constData();
        EXPECT_EQ(IsFloatStr(c.text), c.isFloat) << c.text.constData();
    }
    EXPECT_TRUE(IsBlankStr(" \t\r\n"));
    EXPECT_FALSE(IsBlankStr(" x "));
}

TEST(PluginFrameworkText, DoubleByteCharactersAreNeverCutOrMatchedOnTheirTrailByte)
{
    // 0xB5 0xB6 is one character whose trail byte is itself in the lead range; searching for
    // the bytes 0xB6 0xC1 must not match across the boundary.
    const QByteArray text = QByteArray("\xB5\xB6\xC1\xA2" "a", 5);
    // A plain byte search would find B6 C1 at byte 2, which is the trail byte of one character and
    // the lead byte of the next.
    EXPECT_EQ(DBCSPos(QByteArray("\xB6\xC1", 2), text, 0), 0);
    // The result is a byte position from the start of the text, not a character number: the second
    // character begins at byte 3.
    EXPECT_EQ(DBCSPos(QByteArray("\xC1\xA2", 2), text, 1), 3);
    EXPECT_EQ(DBCSPos("a", text, 0), 5);
    EXPECT_EQ(DBCSPos("", text, 0), 0);
    EXPECT_EQ(DBCSCharCount(text), 3);
    // The length here is in characters, so one character takes two bytes and two take four.
    EXPECT_EQ(LeftChars(text, 1), QByteArray("\xB5\xB6", 2));
    EXPECT_EQ(LeftChars(text, 2), QByteArray("\xB5\xB6\xC1\xA2", 4));
    // A lone lead byte at the end counts one.
    EXPECT_EQ(DBCSCharCount(QByteArray("a\xB5", 2)), 2);
}

} // namespace textutils_test

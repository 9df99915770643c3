/*
 * Checks the string functions by calling them by name with constant operands, and the regular
 * expression replacement also directly. The fixture's str and error wrap such a call and turn its
 * outcome into a text that can be compared, while tests of numbers, flags or matching read the
 * Result themselves. Literals are UTF-8, so operands and expected texts with characters beyond
 * ASCII depend on the encoding of the source. Limits of positions, conversions and pattern cost
 * are covered next to the ordinary results.
 */
#include "kxpoperatortestkit.h"
#include "kxpstringfuncs.h"
#include "kxpexception.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpstringfuncs_test {

using namespace kxpoptest;

namespace {

class StringFuncs : public OperatorTest {
protected:
    QString str(const char *name, std::initializer_list<CKXPCustomNode *> args)
    {
        const Result r = call(name, args);
        EXPECT_TRUE(r.found) << name;
        EXPECT_TRUE(r.error.isEmpty()) << name << ": " << r.error.toStdString();
        // An empty text is a null String value; its text is still the empty one.
        return r.found && r.error.isEmpty() ? r.s() : QStringLiteral("<none>");
    }
    // The match is checked too, since an empty error alone would not show whether the function
    // ran.
    QString error(const char *name, std::initializer_list<CKXPCustomNode *> args)
    {
        const Result r = call(name, args);
        EXPECT_TRUE(r.found) << name;
        return r.error;
    }
};

struct TextCase {
    const char *name;
    std::vector<const char *> args;
    const char *expected;
};

// Replace works from left to right without overlap and minds case: "aaa" with "aa" replaced by "b"
// gives "ba". An empty search text matches before each character and at the end.
TEST_F(StringFuncs, TextResultsOfStringOperands)
{
    // The trims differ in what they strip: TrimLeft removes a control character but keeps U+3000,
    // while Trim removes U+3000 and U+00A0 but keeps \x01. The literal "\x01" "a" is split because
    // the hex escape would otherwise take in the a.
    const TextCase cases[] = {
        {"UpperCase", {"abcß"}, "ABCSS"},
        {"LowerCase", {"AbÇ"}, "abç"},
        {"TrimLeft", {"\t\x01 a \t"}, "a \t"},
        {"TrimLeft", {"\u3000a"}, "\u3000a"},
        {"TrimRight", {" a\r\n"}, " a"},
        {"TrimRight", {"a\u00a0"}, "a\u00a0"},
        {"Trim", {"\u3000\t a \u00a0"}, "a"},
        {"Trim", {"\x01" "a"}, "\x01" "a"},
        {"Reverse", {"abc中"}, "中cba"},
        {"Replace", {"aaa", "aa", "b"}, "ba"},
        {"Replace", {"aAa", "a", "x"}, "xAx"},
        {"Replace", {"ab", "", "-"}, "-a-b-"},
        {"RegExprReplace", {"a1b22c", "\\d+", "#"}, "a#b##c"},
        {"RegExprReplace", {"<a><b>", "<(.*)>", "[\\1]"}, "[a][b]"},
        {"RegExprReplace", {"abc", "(", "x"}, "abc"},
        {"GetHZPY", {"中国abc"}, "ZGabc"},
        {"GetHZPY", {"A1-亍"}, "A1-"}, // a second-level character has no letter
        {"UniStrToAnsiStr", {"a中"}, "a\u00d6\u00d0"},
        {"AnsiStrToUniStr", {"a\u00d6\u00d0"}, "a中"},
        {"AnsiStrToUniStr", {"中x"}, "中x"},
    };
    // Repeats match as little as possible, so "\\d+" finds two matches in "22" and gives "##". A
    // pattern that does not compile leaves the text as it was.
    for (const TextCase &c : cases) {
        std::vector<CKXPCustomNode *> nodes;
        for (const char *a : c.args)
            nodes.push_back(S(a));
        // call takes a braced list, so each operand count is spelled out; a case with two operands
        // would need a branch of its own.
        Result r;
        if (nodes.size() == 1)
            r = call(c.name, {nodes[0]});
        else if (nodes.size() == 3)
            r = call(c.name, {nodes[0], nodes[1], nodes[2]});
        ASSERT_TRUE(r.found) << c.name;
        EXPECT_TRUE(r.error.isEmpty()) << c.name << " " << r.error.toStdString();
        EXPECT_EQ(r.s(), QString::fromUtf8(c.expected)) << c.name << "(" << c.args[0] << ")";
    }
}

TEST_F(StringFuncs, AnsiConversionsRoundTripEveryText)
{
    // Every character GBK holds, and a byte no GBK character uses.
    const QString text = QString::fromUtf8("价格 12.5 ①；€") + QChar(0xF7FF);
    const Result ansi = call("UniStrToAnsiStr", {S(text.toUtf8().constData())});
    ASSERT_TRUE(ansi.error.isEmpty());
    // The converted text holds one byte per character, so nothing in it may exceed 0xFF.
    for (const QChar c : ansi.s())
        EXPECT_LE(c.unicode(), 0xFF);
    EXPECT_EQ(str("AnsiStrToUniStr", {S(ansi.s().toUtf8().constData())}), text);
}

TEST_F(StringFuncs, CopyTakesOneBasedPositions)
{
    // An index below 1 counts as 1 without shortening the count, so -5 with 2 still gives "ab". A
    // count past the end is cut off, also where index plus count would overflow an int.
    struct Case {
        int index, count;
        const char *expected;
    } cases[] = {{2, 3, "bcd"}, {0, 2, "ab"}, {-5, 2, "ab"}, {5, 100, "ef"}, {7, 1, ""}, {2, -1, ""},
                 {3, 0, ""}, {1, 2147483647, "abcdef"}, {-2147483647 - 1, 1, "a"}, {2147483647, 1, ""}};
    for (const Case &c : cases)
        EXPECT_EQ(str("Copy", {S("abcdef"), I(c.index), I(c.count)}), QString::fromLatin1(c.expected))
            << c.index << "," << c.count;
}

TEST_F(StringFuncs, NumbersAndPositions)
{
    // Pos takes the searched text first, ignores case and counts from 1; 0 means not found, also
    // for an empty operand.
    EXPECT_EQ(call("Pos", {S("CD"), S("abcdef")}).i32(), 3);
    EXPECT_EQ(call("Pos", {S(""), S("abc")}).i32(), 0);
    EXPECT_EQ(call("Pos", {S("x"), S("")}).i32(), 0);
    EXPECT_EQ(call("Pos", {S("z"), S("abc")}).i32(), 0);
    // Characters are counted, not the five bytes of the UTF-8 literal.
    EXPECT_EQ(call("Length", {S("中a\t")}).i32(), 3);
    EXPECT_EQ(str("IntToStr", {I(-2147483647 - 1)}), "-2147483648");
    EXPECT_EQ(str("FloatToStr", {F(12)}), "12");
    EXPECT_EQ(str("FloatToStr", {F(0.1)}), "0.1");
    EXPECT_EQ(str("FloatToStr", {F(3e9)}), "3000000000");
    EXPECT_EQ(str("FloatToStr", {I(7)}), "7"); // Integer converts to Float
    EXPECT_EQ(call("StrToInt", {S(" 42 ")}).i32(), 42);
    EXPECT_EQ(call("StrToInt", {S("-2147483648")}).i32(), -2147483647 - 1);
    // Commas are dropped before the conversion.
    EXPECT_DOUBLE_EQ(call("StrToFloat", {S("1,234.5")}).f(), 1234.5);
    EXPECT_DOUBLE_EQ(call("StrToFloat", {S("-2.5e3")}).f(), -2500);
    EXPECT_TRUE(call("SameText", {S("AbC"), S("aBc")}).b());
    EXPECT_FALSE(call("SameText", {S("abc"), S("abd")}).b());
}

TEST_F(StringFuncs, ConversionErrors)
{
    EXPECT_EQ(error("StrToInt", {S("12x")}), "Invalid integer [12x]");
    EXPECT_EQ(error("StrToInt", {S("2147483648")}), "Invalid integer [2147483648]");
    EXPECT_EQ(error("StrToFloat", {S("abc")}), "Invalid value[abc]");
    // The message shows the text after its comma was dropped.
    EXPECT_EQ(error("StrToFloat", {S("1,2x")}), "Invalid value[12x]");
    EXPECT_EQ(error("StrToFloat", {S("1e5.00")}), "Illegal floating number [1e5.00]");
    EXPECT_EQ(error("Ord", {S("")}), "Ord function parameter can not be null");
}

TEST_F(StringFuncs, TextTestsAndCharacterCodes)
{
    // extracted is the number at the start of the text after any blanks, or 0 if there is none.
    // The three columns are independent: "1e5.00" is numeric yet extracts 1, and "1,234" is not
    // numeric and stops at the comma.
    struct Case {
        const char *text;
        bool isInteger, isNumeric;
        double extracted;
    } cases[] = {
        {"42", true, true, 42},          {" -7 ", true, true, -7},      {"2147483648", false, true, 2147483648.0},
        {"1E5", false, true, 1e5},       {"-2.5", false, true, -2.5},   {"1,234", false, false, 1},
        {"1e5.00", false, true, 1},      {"123a444", false, false, 123}, {"12.5kg", false, false, 12.5},
        {"1.2.3", false, false, 1.2},    {"abc", false, false, 0},      {"a123", false, false, 0},
        {"", false, false, 0},           {"-x", false, false, 0},       {"  8 m", false, false, 8},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(call("IsInteger", {S(c.text)}).b(), c.isInteger) << c.text;
        EXPECT_EQ(call("IsNumeric", {S(c.text)}).b(), c.isNumeric) << c.text;
        const Result r = call("ExtractNumeric", {S(c.text)});
        EXPECT_TRUE(r.error.isEmpty()) << c.text;
        EXPECT_DOUBLE_EQ(r.f(), c.extracted) << c.text;
    }
    // The code is a signed byte: é is 233, which reads as 233 - 256 = -23. A character outside
    // that one-byte range gives 0.
    const std::pair<const char *, int> ords[] = {{"A", 65}, {"é", -23}, {"中", 0}, {"\x7f", 127}};
    for (const auto &o : ords)
        EXPECT_EQ(call("Ord", {S(o.first)}).i32(), o.second) << o.first;
    // Chr keeps the low 8 bits and extends their sign: 321 - 256 is 65, and 233 becomes -23, which
    // is 0xFFE9 in 16 bits.
    const std::pair<int, ushort> chrs[] = {{65, 'A'}, {321, 'A'}, {233, 0xFFE9}, {0, 0}, {-1, 0xFFFF}};
    for (const auto &c : chrs) {
        const Result r = call("Chr", {I(c.first)});
        // Code 0 also gives a text of one character, and the size has to be checked before at(0)
        // is read.
        ASSERT_EQ(r.s().size(), 1);
        EXPECT_EQ(r.s().at(0).unicode(), c.second) << c.first;
    }
}

TEST_F(StringFuncs, ConcatJoinsItemsAndListElements)
{
    EXPECT_EQ(str("Concat", {S("-"), S("a"), S("b"), S("c")}), "a-b-c");
    EXPECT_EQ(str("Concat", {S(""), S("a"), S("b")}), "ab");
    EXPECT_EQ(str("Concat", {S("-"), S("")}), "");
    EXPECT_EQ(str("Concat", {S(", "), I(1), F(2.5), B(true)}), "1, 2.5, True");
    // A null item keeps its place as an empty text, hence the two separators.
    EXPECT_EQ(str("Concat", {S("-"), S("a"), nullOf(edtString), S("b")}), "a--b");
    // The Boolean after the separator tells ConcatEx whether to leave nulls out: true gives "a-b",
    // false "a--b".
    EXPECT_EQ(str("ConcatEx", {S("-"), B(true), S("a"), nullOf(edtString), S("b")}), "a-b");
    EXPECT_EQ(str("ConcatEx", {S("-"), B(false), S("a"), nullOf(edtString), S("b")}), "a--b");
    // The next four calls match nothing: at least one item must follow the leading operands, the
    // separator must be a String, and the second operand of ConcatEx a Boolean.
    EXPECT_FALSE(call("Concat", {S("-")}).found);
    EXPECT_FALSE(call("Concat", {I(1), S("a")}).found);
    EXPECT_FALSE(call("ConcatEx", {S("-"), B(true)}).found);
    EXPECT_FALSE(call("ConcatEx", {S("-"), I(1), S("a")}).found);

    // The list is built by the expression itself, and its elements are joined with the same
    // separator as the other items.
    const Result list = eval("Concat(', ', List(1, 2), 'x')");
    EXPECT_TRUE(list.error.isEmpty()) << list.error.toStdString();
    EXPECT_EQ(list.s(), "1, 2, x");
}

TEST_F(StringFuncs, MatchingAndNulls)
{
    EXPECT_FALSE(call("UpperCase", {I(1)}).found); // String fits only itself
    EXPECT_FALSE(call("UpperCase", {S("a"), S("b")}).found);
    // An untyped null fits a String parameter, though an Integer does not.
    EXPECT_TRUE(call("UpperCase", {Null()}).found);
    EXPECT_FALSE(call("Copy", {S("a"), F(1), I(1)}).found);
    EXPECT_FALSE(call("IntToStr", {F(1)}).found);

    setAnsiNulls(true);
    EXPECT_TRUE(call("UpperCase", {nullOf(edtString)}).isNull);
    EXPECT_TRUE(call("Concat", {S("-"), S("a"), nullOf(edtString)}).isNull);
    setAnsiNulls(false);
    EXPECT_EQ(str("Length", {nullOf(edtString)}), "0");
    EXPECT_TRUE(call("Trim", {invalidOf(edtString)}).isInvalid);
}

TEST_F(StringFuncs, RegularExpressionsStayBounded)
{
    // Minimal matching: the shortest match at each place.
    EXPECT_EQ(kxpRegExprReplace("aaa", "a+", "b"), "bbb");
    // The shortest match of "x*" is empty, so the replacement goes in at every place, as with an
    // empty search text in Replace.
    EXPECT_EQ(kxpRegExprReplace("ab", "x*", "-"), "-a-b-");

    // A pattern that keeps its states alive over a long text is refused, not run.
    const QString longText(200000, QLatin1Char('a'));
    try {
        // The text has no c, so every way of splitting the run of a's would have to be tried.
        kxpRegExprReplace(longText, "(a|aa)*c", "x");
        ADD_FAILURE() << "no error";
    } catch (const KXPException &e) {
        EXPECT_EQ(e.message(), "Text too long for regular replace with pattern [(a|aa)*c]");
    }
    // With a back reference, 5000 characters are already too many.
    EXPECT_THROW(kxpRegExprReplace(QString(5000, QLatin1Char('a')), "(a*)\\1b", "x"), KXPException);

    // Patterns without repeats stay linear and serve texts of any length.
    EXPECT_EQ(kxpRegExprReplace(longText, "aa", "b"), QString(100000, QLatin1Char('b')));
    // The pattern refused above does run on a short text, and without a match the text comes back
    // unchanged.
    EXPECT_EQ(kxpRegExprReplace(QString(1000, QLatin1Char('a')), "(a|aa)*c", "x"), QString(1000, QLatin1Char('a')));
}

} // namespace

} // namespace kxpstringfuncs_test

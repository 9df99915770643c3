/*
 * Checks the free functions for names, qualified names, quoted and bracketed groups, comments,
 * word scanning and lists against literal inputs and exact results. Most tests loop over a local
 * table of cases and stream the input text into the failure message, so a failing row can be
 * found. Functions that throw go through raised(), which turns the exception into a code and
 * message to compare. The tests share only two constant strings, so they can run in any order.
 */
#include "ktbexception.h"
#include "ktbnames.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbnames_test {

namespace {
struct Raised {
    int code = 0;
    QString message;
};

// Code 0 with an empty message stands for "nothing was thrown". Only KTBException is caught;
// another exception type leaves the helper and fails the test.
template <class F> Raised raised(F f)
{
    try {
        f();
    } catch (const KTBException &e) {
        return {e.code(), e.message()};
    }
    return {0, QString()};
}

const QString Kind = QStringLiteral("Table Name");
// One character over the limit of 255. It is all letters, so the character and first-letter rules
// pass and only the length rule can refuse it.
const QString Long256(256, QLatin1Char('a'));
} // namespace

TEST(KTBNamesTest, CheckNameRulesInOrder)
{
    // The expected text is "[name] error", then the kind, then the rule, with no space between
    // kind and rule. An empty name has nothing to quote, so its message starts with the kind.
    struct Case {
        QString name;
        int code;
        QString message;
    } cases[] = {
        {"", 1, "Table NameCannot be null"},
        {"true", 7, "[true] errorTable NameConflict with reserved words"},
        {"FALSE", 7, "[FALSE] errorTable NameConflict with reserved words"},
        {"1abc", 4, "[1abc] errorTable NameCan start with alphabe/underline only"},
        {"a-b", 2, "[a-b] errorTable NameCan only contain letter/figure/underline"},
        // characters come before the digit rule here
        {"1-b", 2, "[1-b] errorTable NameCan only contain letter/figure/underline"},
        {Long256, 27, "[" + Long256 + "] errorTable NameLength of character string must be less than or equal to 255"},
    };
    for (const Case &c : cases) {
        const Raised r = raised([&] { checkName(c.name, Kind); });
        EXPECT_EQ(r.code, c.code) << c.name.toStdString();
        EXPECT_EQ(r.message, c.message) << c.name.toStdString();
    }
    // These sit just inside the rules: Chinese characters, a leading underscore, exactly 255
    // characters, and a name that merely begins with a reserved word. "Trueish" passes because the
    // whole name must match, while "true" and "FALSE" show that case is ignored.
    for (const QString &ok : {QStringLiteral("表名"), QStringLiteral("_a1"), QString(255, QLatin1Char('b')),
                             QStringLiteral("Trueish")})
        EXPECT_NO_THROW(checkName(ok, Kind)) << ok.toStdString();
}

TEST(KTBNamesTest, ValidateNameUsesItsOwnOrderAndWording)
{
    // The digit rule comes first here: "1-b" breaks two rules and gives 4, where checkName gives
    // 2. The character rule also has its own code, 3 instead of 2, and its text mentions Chinese.
    struct Case {
        QString name;
        int code;
        QString message;
    } cases[] = {
        {"", 1, "Field NameCannot be null"},
        {"a-b", 3, "[a-b] errorField NameCan only contain letter/figure/underline/Chinese"},
        {"1-b", 4, "[1-b] errorField NameCan start with alphabe/underline only"},
        {"False", 7, "[False] errorField NameConflict with reserved words"},
        {Long256, 27, "[" + Long256 + "] errorField NameLength of character string must be less than or equal to 255"},
    };
    for (const Case &c : cases) {
        QString message;
        int code = 0;
        EXPECT_FALSE(validateName(c.name, "Field Name", message, code));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(message, c.message);
        // checkIdentifier must throw the same code and message that validateName hands back
        // through its output parameters, so both are held to one row.
        const Raised r = raised([&] { checkIdentifier(c.name, "Field Name"); });
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.message, c.message);
    }
    QString message;
    int code = 0;
    EXPECT_TRUE(validateName(QStringLiteral("名称_1"), "Field Name", message, code));
    EXPECT_NO_THROW(checkIdentifier(QStringLiteral("x"), "Field Name"));
}

TEST(KTBNamesTest, CheckStringLength)
{
    EXPECT_EQ(checkStringLength(QString(255, QLatin1Char('x'))), 255);
    EXPECT_EQ(checkStringLength(QString()), 0);
    // No name is passed in, so this message has neither the quoted name nor the kind in front,
    // unlike the one from checkName with the same code.
    const Raised r = raised([] { checkStringLength(Long256); });
    EXPECT_EQ(r.code, 27);
    EXPECT_EQ(r.message, "Length of character string must be less than or equal to 255");
}

TEST(KTBNamesTest, QualifiedNames)
{
    // The split is at the last dot, or at the one before it when secondLast is set. " db . tab .
    // fld " then gives "db" and "tab . fld": the ends are trimmed but the blanks around the
    // remaining dot stay. With a single dot there is no second-last one, so the whole text becomes
    // the name.
    struct Case {
        QString text;
        bool secondLast;
        QString prefix, name;
    } cases[] = {
        {" db . tab . fld ", false, "db . tab", "fld"},
        {" db . tab . fld ", true, "db", "tab . fld"},
        {" a . b ", true, "", "a . b"},
        {" a . b ", false, "a", "b"},
        {"  plain ", false, "", "plain"},
        {".x", true, "", ".x"},
    };
    for (const Case &c : cases) {
        // The prefix starts with a leftover value, so a split that finds no prefix has to clear it
        // to pass.
        QString prefix = "stale", name;
        splitQualifiedName(c.text, prefix, name, c.secondLast);
        EXPECT_EQ(prefix, c.prefix) << c.text.toStdString();
        EXPECT_EQ(name, c.name) << c.text.toStdString();
    }
    // A blank prefix drops the dot and the name is trimmed. With a real prefix only the prefix is
    // trimmed, so the blanks around "x" stay.
    EXPECT_EQ(joinQualifiedName("  ", " x "), "x");
    EXPECT_EQ(joinQualifiedName(" p ", " x "), "p. x ");
}

TEST(KTBNamesTest, GroupAndCommentLengths)
{
    // The position is that of the opening or closing mark and the result counts just what lies
    // between the marks. 'it''s' gives 5, because the doubled quote does not end the text and
    // counts as two characters. The last argument chooses the direction.
    EXPECT_EQ(quotedLength("'it''s'", 0, true), 5);
    EXPECT_EQ(quotedLength("'it''s'", 6, false), 5);
    EXPECT_EQ(quotedLength("x 'abc", 2, true), 3);  // unterminated: to the end
    EXPECT_EQ(quotedLength("abc' x", 3, false), 3); // unterminated: to the start
    // The inner pair is counted as content: from the parenthesis at 1 to its partner at 7 lie the
    // five characters "a(b)c". Starting from 7 and going back gives the same 5.
    EXPECT_EQ(parenGroupLength("f(a(b)c) d", 1, true), 5);
    EXPECT_EQ(parenGroupLength("(')') x", 0, true), 3); // quoted close is skipped
    EXPECT_EQ(parenGroupLength("f(a(b)c) d", 7, false), 5);
    EXPECT_EQ(parenGroupLength("(a(b", 0, true), 3);
    EXPECT_EQ(bracketGroupLength("[a[b]] x", 0, true), 4);
    EXPECT_EQ(bracketGroupLength("[a[b]] x", 5, false), 4);
    // The position is just after the opening slashes. The line end belongs to the length, so "ab"
    // counts 4 with CR LF, 3 with CR alone and 2 at the end of the text. A block comment's closing
    // mark is not counted.
    EXPECT_EQ(lineCommentLength("//ab\r\nx", 2), 4);
    EXPECT_EQ(lineCommentLength("//ab\rx", 2), 3);
    EXPECT_EQ(lineCommentLength("//ab", 2), 2);
    EXPECT_EQ(lineCommentLength("//", 2), 0);
    EXPECT_EQ(blockCommentLength("/* c */ y", 2), 3);
    EXPECT_EQ(blockCommentLength("/**/ y", 2), 0);
    EXPECT_EQ(blockCommentLength("/* c", 2), 2);
}

TEST(KTBNamesTest, WholeGroupsAndStripping)
{
    EXPECT_TRUE(isBracketedWhole(" [a b] "));
    EXPECT_TRUE(isBracketedWhole("[[a]]"));
    // The bracket that opens the text must be closed by its last character. Here the first one
    // already closes at index 2, so looking at the two end characters alone would give the wrong
    // answer.
    EXPECT_FALSE(isBracketedWhole("[a][b]"));
    EXPECT_FALSE(isBracketedWhole("[a]x]"));
    EXPECT_FALSE(isBracketedWhole("["));
    // Layers come off until none encloses the whole text. Blanks inside the innermost pair
    // survive, as in " x ", yet blanks between two layers do not stop the next one from being
    // removed, as "( (a) )" shows.
    EXPECT_EQ(stripOuterBrackets(" [[ x ]] "), " x ");
    EXPECT_EQ(stripOuterBrackets("[a][b]"), "[a][b]");
    EXPECT_EQ(stripOuterBrackets("  y  "), "y");

    EXPECT_TRUE(isParenthesizedWhole("(a(b)c)"));
    EXPECT_TRUE(isParenthesizedWhole("()"));
    EXPECT_FALSE(isParenthesizedWhole("(a)(b)"));
    EXPECT_FALSE(isParenthesizedWhole("((a)"));
    EXPECT_EQ(stripOuterParens("(( a ))"), " a ");
    EXPECT_EQ(stripOuterParens("( (a) )"), "a");
    EXPECT_EQ(stripOuterParens("(a)+(b)"), "(a)+(b)");
    EXPECT_EQ(wrapInParens("x"), "(x)");
    EXPECT_EQ(wrapInBrackets("x"), "[x]");
}

TEST(KTBNamesTest, ScanWordForward)
{
    const int Fwd = KTBScan::Forward, Skip = KTBScan::Forward | KTBScan::SkipComments;
    struct Case {
        QString text;
        int position, flags;
        QString word;
        int start, end;
    } cases[] = {
        {"  t.[a b] x", 0, Fwd, "t.[a b]", 2, 9},
        {"  [a b].c", 0, Fwd, "[a b]", 2, 7},
        {"x+1", 1, Fwd, "+", 1, 2},
        {"/* c */ y", 0, Skip, "y", 8, 9},
        {"/* c */ y", 0, Fwd, "/* c */", 0, 7},
        {"// c\r\n y", 0, Skip, "y", 7, 8},
        {"/**/z", 0, Skip, "z", 4, 5},
        {"a/b", 1, Skip, "/", 1, 2},
        {"表1 x", 0, Fwd, "表1", 0, 2},
        {QString::fromUtf8("\u3000\u00A0名 x"), 0, Fwd, "名", 2, 3}, // wide and no-break spaces are blanks
        {"'it''s' x", 0, Fwd, "'it''s'", 0, 7},
        {"(a, (b)) x", 0, Fwd, "(a, (b))", 0, 8},
        {") x", 0, Fwd, ")", 0, 1},
        {"abc,d", 0, Fwd, "abc", 0, 3},
        {"'open", 0, Fwd, "'open", 0, 5},
        {"   ", 0, Fwd, "", 3, 3},
        {"ab", 5, Fwd, "", 2, 2},
    };
    for (const Case &c : cases) {
        // Values that no scan returns, so an output left unwritten cannot match by chance.
        int start = -9, end = -9;
        EXPECT_EQ(scanWord(c.text, c.position, start, end, c.flags), c.word) << c.text.toStdString();
        EXPECT_EQ(start, c.start) << c.text.toStdString();
        EXPECT_EQ(end, c.end) << c.text.toStdString();
    }
}

TEST(KTBNamesTest, ScanWordBackward)
{
    // Without the Forward flag the scan runs back from the position, first passing blanks; 99 lies
    // beyond the text and is taken as its end. The directions differ on brackets: backward "[a
    // b].c" is one word, while forward it ends after "[a b]".
    struct Case {
        QString text;
        int position;
        QString word;
        int start;
    } cases[] = {
        {"a + [b c]  ", 99, "[b c]", 4},
        {"x.[a b].c", 8, "[a b].c", 2},
        {"f(x) ", 4, "(x)", 1},
        {"a 表1", 3, "表1", 2},
        {"it's 'q''x'", 10, "'q''x'", 5},
        {"a+b", 1, "+", 1},
        {"  ", 1, "", 0},
    };
    for (const Case &c : cases) {
        int start = -9, end = -9;
        EXPECT_EQ(scanWord(c.text, c.position, start, end, 0), c.word) << c.text.toStdString();
        EXPECT_EQ(start, c.start) << c.text.toStdString();
    }
}

TEST(KTBNamesTest, ScanWordAtWalksBothWays)
{
    const QString text = "Select a, [b c] From 表一 // done";
    QStringList forward;
    int position = 0;
    // Each call moves position past the word it returns, and an empty word ends the loop. The
    // comment at the end is skipped, so it adds no word.
    for (QString w; !(w = scanWordAt(text, position, true, true)).isEmpty();)
        forward << w;
    EXPECT_EQ(forward, QStringList({"Select", "a", ",", "[b c]", "From", "表一"}));

    const QString plain = "Select a, [b c] From t";
    QStringList backward;
    position = plain.size() - 1;
    for (QString w; !(w = scanWordAt(plain, position, false, false)).isEmpty();)
        backward.prepend(w);
    EXPECT_EQ(backward, QStringList({"Select", "a", ",", "[b c]", "From", "t"}));
    EXPECT_EQ(scanNextWord(" /*x*/ y", 0, true), "y");
}

TEST(KTBNamesTest, StandaloneOperand)
{
    // An operand stands alone when no operator or comma is next to it. Comments are looked
    // through, so "a // c" passes while "a / b" does not; a following word or enclosing
    // parentheses do no harm.
    struct Case {
        QString text;
        int start, end;
        bool expected;
    } cases[] = {
        {"a", 0, 1, true},
        {"x + a", 4, 5, false},
        {"a, b", 0, 1, false},
        {"a // c", 0, 1, true},
        {"a /* c */", 0, 1, true},
        {"a / b", 0, 1, false},
        {"a + 1", 0, 1, false},
        {"a From t", 0, 1, true},
        {"(a)", 1, 2, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isStandaloneOperand(c.text, c.start, c.end), c.expected) << c.text.toStdString();
}

TEST(KTBNamesTest, SplitJoinAndStarLists)
{
    // Empty text gives no items at all, but a trailing separator does add an empty last item.
    // Separators inside quotes, brackets or parentheses do not split.
    EXPECT_TRUE(splitOutsideBrackets("", QLatin1Char(',')).isEmpty());
    EXPECT_EQ(splitOutsideBrackets(" a , 'b,c', [d,e], f(g,h),", QLatin1Char(',')),
              QStringList({"a", "'b,c'", "[d,e]", "f(g,h)", ""}));
    EXPECT_EQ(splitOutsideBrackets("x;y", QLatin1Char(';')), QStringList({"x", "y"}));
    EXPECT_EQ(joinWithChar({"a", "b", "c"}, QLatin1Char(';')), "a;b;c");
    EXPECT_EQ(joinWithChar({}, QLatin1Char(';')), "");

    struct Case {
        QString text;
        bool ok;
        QStringList names;
    } cases[] = {
        {" * ", true, {}},
        {"* - [a, b]", true, {"a", "b"}},
        {"*-[[x]]", true, {"x"}},
        {"* - a", false, {}},
        {"* - [a] x", false, {}},
        {"* + [a]", false, {}},
        {"a", false, {}},
        {"", false, {}},
    };
    for (const Case &c : cases) {
        // Names are added to what the list already holds, and refused text must leave the list as
        // it was. Excluded names need brackets, so "* - a" is refused.
        QStringList names = {"kept"};
        EXPECT_EQ(parseStarExceptList(c.text, names), c.ok) << c.text.toStdString();
        EXPECT_EQ(names, QStringList({"kept"}) + c.names) << c.text.toStdString();
    }
}

} // namespace ktbnames_test

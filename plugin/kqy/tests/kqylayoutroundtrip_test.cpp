// A script of the declaring, assigning and comment statements, as a user writes it: checked
// through the engine, written back with the library's layout, and written the same way again.
#include "kqy/kqymapinfo.h"
#include "kqy/kqyparser.h"
#include "kqy/kqystatements.h"

#include <gtest/gtest.h>

#include <memory>

namespace kqylayoutroundtrip_test {

// Parses, checks and writes a script, compares the result with the expected layout, then puts that
// layout through the same steps. The second pass has to return its input unchanged, so a layout
// that the parser reads differently fails even when the first comparison holds.
TEST(KqyLayoutRoundTrip, AScriptWrittenTwiceGivesTheSameText)
{
    // Untidy input: keywords in mixed case, a default list without parentheses, a bare Identity, a
    // comment before a semicolon, a BEGIN ... END around two statements, and no semicolon at the
    // end.
    const QString script = QStringLiteral(
        "// rates of the project\r\n"
        "declare parameter @rate: Float = 0.09;\r\n"
        "Declare Parameter @name: String(40);\r\n"
        "define Base = 100;   // the base amount\r\n"
        "DECLARE @a, @b: Integer = Base;\r\n"
        "DECLARE @list: IntegerList = 1, 2, 3;\r\n"
        "DECLARE @t: Table (ID: Integer Identity Primary Key, Name: String(20) not null default 'x');\r\n"
        "/* the sums\r\n"
        "     follow */\r\n"
        "@a := Base * (1 + @rate);\r\n"
        "@b:=Identity(@a, 2)   /* inline */ ;\r\n"
        "BEGIN\r\n"
        "  @a := @a + 1;\r\n"
        "  break;\r\n"
        "END;\r\n"
        "continue");
    TKQYMapInfos map;
    std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(script, &map));
    // The check comes before the text is taken, so the expected text is that of a checked script.
    // An exception that leaves the test body fails the test.
    statements->Check(QString(), nullptr, &map);
    const QString first = statements->GetText(0);
    // The list default gains parentheses, Identity becomes IDENTITY(1, 1) and default 'x' becomes
    // DEFAULT ('x'). BEGIN and END go, and their statements join the outer list. The comment
    // between an expression and its semicolon is not written, while the one after a semicolon
    // keeps its gap of three spaces.
    EXPECT_EQ(first, QStringLiteral("// rates of the project\r\n"
                                    "DECLARE PARAMETER @rate: Float = 0.09;\r\n"
                                    "DECLARE PARAMETER @name: String(40);\r\n"
                                    "\r\n"
                                    "DEFINE Base = 100;   // the base amount\r\n"
                                    "DECLARE @a, @b: Integer = Base;\r\n"
                                    "DECLARE @list: IntegerList = (1, 2, 3);\r\n"
                                    "DECLARE @t: Table\r\n"
                                    "(\r\n"
                                    "  ID: Integer IDENTITY(1, 1) PRIMARY KEY, Name: String(20) NOT NULL DEFAULT ('x')\r\n"
                                    ");\r\n"
                                    "\r\n"
                                    "/*the sums\r\n"
                                    "follow*/\r\n"
                                    "@a := Base * (1 + @rate);\r\n"
                                    "@b := Identity(@a, 2);\r\n"
                                    "@a := @a + 1;\r\n"
                                    "BREAK;\r\n"
                                    "CONTINUE;"))
        << qPrintable(first);

    std::unique_ptr<TKQYStatements> again(TKQYParser::Parse(first, &map));
    again->Check(QString(), nullptr, &map);
    EXPECT_EQ(again->GetText(0), first);
}

// Here the text is taken before the check, so it is the layout of a script that has only been
// parsed.
TEST(KqyLayoutRoundTrip, SelectsJoinsAndChangedRowsWrittenTwiceGiveTheSameText)
{
    const QString script = QStringLiteral(
        "@a := 1;\r\n"
        "select distinct top 10 ~Unit.Name AS Name, i.Code, i.Qty * p.Price AS Amount, T.*-[A, B]\r\n"
        "  from Items i\r\n"
        "  left outer join Prices p on p.Code = i.Code\r\n"
        "  inner join (select Code, Rate from Rates where Region = @a) r on r.Code = i.Code\r\n"
        "  where i.Qty > 0 group by i.Code order by i.Code desc, Amount asc having Sum(i.Qty) > 1\r\n"
        "union\r\n"
        "select Name, Code, 0, T.* from ($Extra) x;\r\n"
        "select @a := Max(Qty), @b := Min(Qty) from Items;   // two at once\r\n"
        "insert into #t (Code, Amount) select Code, Qty from Items where Qty > @a;\r\n"
        "update Items set Qty = Qty + 1, Price = Price * (1 + @rate), Note = 'a long note to make the set items wrap' where Code = 'x';\r\n"
        "delete from #t where Amount < 0;\r\n"
        "@b := 2");
    TKQYMapInfos map;
    std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(script, &map));
    const QString first = statements->GetText(0);
    // ~Unit.Name AS Name loses its alias because the field already bears that name, left outer
    // join becomes LEFT JOIN, table aliases gain AS, and asc is dropped. The second half of the
    // union fits on one line; the first half is too long and puts each clause on its own.
    EXPECT_EQ(first, QStringLiteral(
                         "@a := 1;\r\n"
                         "\r\n"
                         "SELECT DISTINCT TOP 10 ~Unit.Name, i.Code, i.Qty * p.Price AS Amount, T.*-[A, B]\r\n"
                         "FROM Items AS i\r\n"
                         "LEFT JOIN Prices AS p ON p.Code = i.Code\r\n"
                         "INNER JOIN (\r\n"
                         "  SELECT Code, Rate FROM Rates WHERE Region = @a) AS r ON r.Code = i.Code\r\n"
                         "WHERE i.Qty > 0\r\n"
                         "GROUP BY i.Code\r\n"
                         "ORDER BY i.Code Desc, Amount\r\n"
                         "HAVING Sum(i.Qty) > 1\r\n"
                         "UNION\r\n"
                         "SELECT Name, Code, 0, T.* FROM ($Extra) AS x;\r\n"
                         "\r\n"
                         "SELECT @a := Max(Qty), @b := Min(Qty) FROM Items;   // two at once\r\n"
                         "\r\n"
                         "INSERT INTO #t (Code, Amount) SELECT Code, Qty FROM Items WHERE Qty > @a;\r\n"
                         "\r\n"
                         "UPDATE Items\r\n"
                         "SET Qty = Qty + 1, Price = Price * (1 + @rate), Note = 'a long note to make the set items wrap'\r\n"
                         "WHERE Code = 'x';\r\n"
                         "\r\n"
                         "DELETE FROM #t WHERE Amount < 0;\r\n"
                         "\r\n"
                         "@b := 2;"))
        << qPrintable(first);
    // The script uses @a, @b and @rate without declaring them, and the check has to pass all the
    // same.
    statements->Check(QString(), nullptr, &map);

    std::unique_ptr<TKQYStatements> again(TKQYParser::Parse(first, &map));
    again->Check(QString(), nullptr, &map);
    EXPECT_EQ(again->GetText(0), first);
}

// A saved script reads back and saves again as itself: each script is written, read back and
// written again to the same text. The first cases are what the fuzzer found: a comment that
// trailed an empty BEGIN ... END, which the parser drops, is written on a line of its own, and
// what follows it is laid out as after such a comment (a line break, no blank line).
TEST(QueryScriptWritesAsItself, ScriptsWrittenReadBackAndWrittenAgainGiveTheSameText)
{
    struct Case {
        const char *script;
        const char *written; // the first write, where the case shows a layout; else empty
    };
    // In the fifth case a statement stands before the dropped block, so the comment ends up behind
    // that statement: "@a := 1;", the three spaces that stood after "end;", then the comment. In
    // the first three cases nothing comes before it, and the comment opens the text.
    const Case cases[] = {
        {"begin\nend;/**/TRY\nEXCEPT\nEND", "/**/\r\nTRY\r\n\r\nEXCEPT\r\n\r\nEND;"},
        {"begin end; // x\nTRY\nEXCEPT\nEND", "// x\r\nTRY\r\n\r\nEXCEPT\r\n\r\nEND;"},
        {"begin end; /* a */ @a := 1", "/*a*/\r\n@a := 1;"},
        {"begin end;   /* a */ /* b */ select a from t", ""},
        {"@a := 1;\r\nbegin end;   /* a */\r\nTRY @b := 2 EXCEPT @c := 3 END", "@a := 1;   /*a*/\r\n\r\nTRY\r\n  @b := 2;\r\nEXCEPT\r\n  @c := 3;\r\nEND;"},
        {"TRY begin end; /* a */ @b := 2; select a from t EXCEPT @c := 3 END", ""},
        {"IF a THEN BEGIN begin end; // in\r\n @c := 3; END", ""},
        {"@a := 1; /* after */\r\n/* own */\r\nselect a from t; // end", ""},
        {"include 'a.kqy'; include 'b.kqy'; // two\r\n@a := 1", ""},
        {"/* one */ /* two */\r\n@a := 1", ""},
    };
    for (const Case &c : cases) {
        // Adds the script to a failure reported inside the loop, which otherwise would not tell
        // which case it came from.
        SCOPED_TRACE(c.script);
        std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(QString::fromUtf8(c.script)));
        const QString first = statements->GetText(0);
        if (*c.written)
            EXPECT_EQ(first.toStdString(), c.written);
        std::unique_ptr<TKQYStatements> again(TKQYParser::Parse(first));
        EXPECT_EQ(again->GetText(0).toStdString(), first.toStdString());
    }
}

// A long script writes back whole: 20,400 statements of four kinds in turn, each in the writer's
// form (its keywords in capitals, its operator between spaces) and closed by a semicolon, then
// read again and written as itself.
TEST(KqyLayoutRoundTrip, TwentyThousandStatementsWriteBackEachToItsLastLetter)
{
    // The first text goes into the script, the second into the expected result. %1 stands for the
    // statement's number, so a lost or swapped assignment shows up.
    const struct {
        const char *given, *written;
    } kinds[] = {{"@a := %1", "@a := %1"}, {"@b:=Identity(@a, %1)", "@b := Identity(@a, %1)"}, {"break", "BREAK"},
                 {"continue", "CONTINUE"}};
    const int count = 20400;
    QString script, expected;
    for (int i = 0; i < count; ++i) {
        const auto &kind = kinds[i % 4];
        const QString number = QString::number(i);
        script += QString::fromLatin1(kind.given).replace(QLatin1String("%1"), number) + QStringLiteral(";\r\n");
        // The separator goes before each statement but the first: 0 gives "@a := 0", 1 adds a
        // semicolon, a line break and "@b := Identity(@a, 1)". The last statement is thus still
        // open when the loop ends and gets its semicolon afterwards.
        expected += (i ? QStringLiteral(";\r\n") : QString()) + QString::fromLatin1(kind.written).replace(QLatin1String("%1"), number);
    }
    expected += QLatin1Char(';');
    std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(script));
    ASSERT_EQ(statements->Count(), count);
    const QString written = statements->GetText(0);
    // Compared by hand, so that a mismatch prints a short piece around the first difference
    // instead of both whole texts.
    if (written != expected) {
        int at = 0;
        // Both bounds are needed: when one text is the beginning of the other, the loop ends at
        // the shorter length.
        while (at < written.size() && at < expected.size() && written[at] == expected[at])
            ++at;
        // Takes 20 characters before the difference and up to 40 from it on, with line breaks
        // shown as a bar. Near the start the position is negative and mid shortens the piece: for
        // 5 it returns the first 45 characters.
        const auto near = [at](const QString &text) {
            return text.mid(at - 20, 60).replace(QLatin1String("\r\n"), QLatin1String("|")).toStdString();
        };
        FAIL() << "from character " << at << ": \"" << near(written) << "\" where \"" << near(expected) << "\"";
    }
    std::unique_ptr<TKQYStatements> again(TKQYParser::Parse(written));
    EXPECT_EQ(again->Count(), count);
    EXPECT_TRUE(again->GetText(0) == written);
}

} // namespace kqylayoutroundtrip_test

// A script as a user writes it, declaring its own functions, selecting with joins and unions,
// changing rows and looping: read, checked through the engine that the plug-in's loader loads
// (the engine's parser asks the script for the functions it declares), and written back.
#include "kqy/kqyfunctions.h"
#include "kqy/kqymapinfo.h"
#include "kqy/kqyparser.h"
#include "kqy/kqystatements.h"

#include <gtest/gtest.h>

#include <memory>

namespace kqyscriptcheck_test {

// Keywords stand in mixed case and the last loop has neither BEGIN nor a closing semicolon, so the
// writer has something to normalise. Statement order matters to the test below: index 0 is the
// variable, 1 is Rate and 2 is Twice, and both functions stand before their first call.
const char *const kScript =
    "DECLARE @total: Float = 0;\r\n"
    "declare function Rate(@code: String, @qty: Integer): Float;\r\n"
    "CREATE FUNCTION Twice(@v: Float): Float\r\n"
    "BEGIN\r\n"
    "  @total := @v * 2;   // kept\r\n"
    "END;\r\n"
    "select a.Code, Rate(a.Code, a.Qty) AS R from Items a left outer join Prices p on p.Code = a.Code where a.Qty > 0\r\n"
    "union all\r\n"
    "select b.Code, 0 from Extra b;\r\n"
    "INSERT INTO #t (Code, R) VALUES ('x', Rate('x', 1));\r\n"
    "update Items set Qty = Qty + 1 where Twice(Qty) > 10;\r\n"
    "delete from #t where R < 0;\r\n"
    "for @i := 1 to 10 do\r\n"
    "begin\r\n"
    "  if Rate('a', @i) > 1 then break else @total := @total + Twice(@i);\r\n"
    "end;\r\n"
    "while @total > 0 do @total := @total - 1";

// The form the writer settles on: keywords in upper case, AS before a table alias, LEFT OUTER JOIN
// shortened to LEFT JOIN, and BEGIN and END put around the one-statement body of WHILE. The
// comparison is exact, so the space after ELSE belongs to the text, and the comment inside Twice
// has to survive.
const char *const kWritten =
    "DECLARE @total: Float = 0;\r\n"
    "DECLARE FUNCTION Rate (@code: String, @qty: Integer): Float;\r\n"
    "\r\n"
    "CREATE FUNCTION Twice (@v: Float): Float\r\n"
    "BEGIN\r\n"
    "  @total := @v * 2;   // kept\r\n"
    "END;\r\n"
    "\r\n"
    "SELECT a.Code, Rate(a.Code, a.Qty) AS R\r\n"
    "FROM Items AS a\r\n"
    "LEFT JOIN Prices AS p ON p.Code = a.Code\r\n"
    "WHERE a.Qty > 0\r\n"
    "UNION ALL\r\n"
    "SELECT b.Code, 0 FROM Extra AS b;\r\n"
    "\r\n"
    "INSERT INTO #t (Code, R) VALUES ('x', Rate('x', 1));\r\n"
    "\r\n"
    "UPDATE Items SET Qty = Qty + 1 WHERE Twice(Qty) > 10;\r\n"
    "\r\n"
    "DELETE FROM #t WHERE R < 0;\r\n"
    "\r\n"
    "FOR @i := 1 TO 10 DO\r\n"
    "BEGIN\r\n"
    "  IF Rate('a', @i) > 1 THEN\r\n"
    "    BREAK\r\n"
    "  ELSE \r\n"
    "    @total := @total + Twice(@i);\r\n"
    "END;\r\n"
    "\r\n"
    "WHILE @total > 0 DO\r\n"
    "BEGIN\r\n"
    "  @total := @total - 1;\r\n"
    "END;";

TEST(KqyScriptCheck, AScriptCallingItsOwnFunctionsChecksThroughTheEngineAndWritesBack)
{
    TKQYMapInfos map;
    std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(QString::fromUtf8(kScript), &map));
    TKQYFunctionRegistry registry;
    statements->Check(QString(), &registry, &map);
    EXPECT_EQ(registry.Count(), 2);
    // Check has filled the registry with the script's own statements, not copies, so pointers are
    // compared. Rate is found as rate and Twice as TWICE: the lookup ignores case.
    EXPECT_EQ(registry.Find(QStringLiteral("rate")), statements->Statement(1));
    EXPECT_EQ(registry.Find(QStringLiteral("TWICE")), statements->Statement(2));

    const QString written = statements->GetText(0);
    EXPECT_EQ(written, QString::fromUtf8(kWritten)) << qPrintable(written);

    // The written script checks again, now without a registry: the statement list itself
    // finds the declarations before each caller.
    TKQYMapInfos again;
    std::unique_ptr<TKQYStatements> reread(TKQYParser::Parse(written, &again));
    reread->Check(QString(), nullptr, &again);
    EXPECT_EQ(reread->GetText(0), written);
}

TEST(KqyScriptCheck, AFunctionIsKnownOnlyAfterItsDeclaration)
{
    struct Case {
        const char *script;
        const char *at; // where the check fails; empty when it passes
    } cases[] = {
        {"@x := Later(1);\r\nDECLARE FUNCTION Later(@a: Integer): Integer", "Later(1)"},
        {"DECLARE FUNCTION Later(@a: Integer): Integer;\r\n@x := Later(1)", ""},
        {"DECLARE FUNCTION Later(@a: Integer): Integer;\r\nIF Later(1) > 0 THEN @x := Later(2)", ""},
        {"DECLARE FUNCTION Later(@a: Integer): Integer;\r\nSELECT a FROM t JOIN u ON Later(u.k) = 1", ""},
        {"SELECT a FROM t WHERE Nope(a) = 1", "Nope"},
    };
    for (const Case &c : cases) {
        const QString script = QString::fromUtf8(c.script);
        TKQYMapInfos map;
        std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(script, &map));
        // A new registry for each case, so that Later declared by one script is not known to the
        // next.
        TKQYFunctionRegistry registry;
        try {
            statements->Check(QString(), &registry, &map);
            EXPECT_FALSE(*c.at) << c.script << ": the check passed";
        } catch (const EKQYException &e) {
            // With an empty `at` the test has to stop here, and ASSERT returns from it: searching
            // for an empty string gives index 0, and the comparison below would then expect a
            // meaningless position 1.
            ASSERT_TRUE(*c.at) << c.script << ": " << qPrintable(e.Message());
            // indexOf counts from 0 and Position from 1. In the first case Later(1) starts at
            // index 6, so the error must point at 7.
            EXPECT_EQ(e.Position, script.indexOf(QString::fromUtf8(c.at)) + 1) << c.script << ": " << qPrintable(e.Message());
        }
    }
}

} // namespace kqyscriptcheck_test

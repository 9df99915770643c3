// The index, view, database, execution, transaction, exception, rule, field-alteration and
// rename statements: each read from a script, checked and written back.
#include "kqy/kqydatabasestatements.h"
#include "kqy/kqyindexviewstatements.h"
#include "kqy/kqytrystatements.h"
#include "kqy/kqyfieldstatements.h"
#include "kqy/kqyfunctions.h"
#include "kqy/kqymapinfo.h"
#include "kqy/kqyparser.h"
#include "kqy/kqyrulestatements.h"
#include "kqy/kqyselect.h"
#include "kqy/kqystatements.h"
#include "text/kgbkcodec.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace kqyallstatements_test {

// A script, what it writes, or the message of its first error and where that points: the
// first occurrence of `at` in the script ("" for the script's first character) plus offset.
struct Case {
    const char *script;
    const char *written;
    // Empty means that the script must be accepted; written is compared only in that case.
    const char *message;
    const char *at;
    // Reaches a place that a search alone would miss. In "RENAME FIELD A TO B T" the text "B T"
    // starts at position 19 and offset 2 leads to the last T at 21, while a search for "T" would
    // stop in TO.
    int offset;
};

struct Outcome {
    QString written, message;
    // Counts from 1 and stays 0 when no error is raised.
    int position = 0;
};

// Only an EKQYException is turned into an outcome; any other exception leaves the function and
// fails the test. After an error written stays empty, because GetText is the last step.
Outcome run(const QString &script, bool check)
{
    Outcome out;
    try {
        // Declared before statements so that it is destroyed after them, since they were parsed
        // with a pointer to it.
        TKQYMapInfos map;
        std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(script, &map));
        // With check false the second pass is left out, so a script that Check would refuse, such
        // as an EXIT outside a function, is still written.
        if (check) {
            TKQYFunctionRegistry registry;
            statements->Check(QString(), &registry, &map);
        }
        out.written = statements->GetText(0);
    } catch (const EKQYException &e) {
        out.message = e.Message();
        out.position = e.Position;
    }
    return out;
}

template <size_t N>
void expectCases(const Case (&cases)[N], bool check)
{
    for (const Case &c : cases) {
        const QString script = QString::fromUtf8(c.script);
        const Outcome out = run(script, check);
        EXPECT_EQ(out.message, QString::fromUtf8(c.message)) << c.script << " -> " << qPrintable(out.message);
        if (*c.message) {
            // indexOf counts from 0 and positions from 1, hence the + 1: " Other" in "USE Main
            // Other" gives 8 + 1 = 9. A text that is not found would give -1 + 1 = 0, so at has to
            // occur in the script.
            const int at = *c.at ? script.indexOf(QString::fromUtf8(c.at)) + 1 : 1;
            EXPECT_EQ(out.position, at + c.offset) << c.script;
            continue;
        }
        // std::string makes this a comparison of characters; two plain char pointers would be
        // compared by address.
        EXPECT_EQ(qPrintable(out.written), std::string(c.written)) << c.script;
        // The written text is parsed and written once more and has to come out the same, so a case
        // also shows that its output is valid input.
        EXPECT_EQ(run(out.written, check).written, out.written) << c.script;
    }
}

TEST(KqyAllStatements, DatabaseAndExecutionCases)
{
    // Keywords are accepted in small letters and written in capitals, while names such as Main
    // keep their spelling.
    const Case parsed[] = {
        {"use Main", "USE Main;", "", "", 0},
        {"USE Main Other", "", "非法语句[USE Main Other], 数据库名后不能再有内容", " Other", 0},
        {"EXECUTE SQL @cmd", "EXECUTE SQL (@cmd);", "", "", 0},
        // Enclosing parentheses are kept once, not added again on every round trip.
        {"EXECUTE SQL (@cmd)", "EXECUTE SQL (@cmd);", "", "", 0},
        {"EXECUTE SQL (@a) + (@b)", "EXECUTE SQL ((@a) + (@b));", "", "", 0},
        {"execute procedure P1", "EXECUTE PROCEDURE P1;", "", "", 0},
        {"EXECUTE PROCEDURE P1 (@a, 2 + 3)", "EXECUTE PROCEDURE P1 (@a, 2 + 3);", "", "", 0},
        {"EXECUTE PROCEDURE P1 @a", "", "存储过程调用的参数值必须用括号括起来", "@a", 0},
        {"EXECUTE PROCEDURE P1 (1) x", "", "存储过程参数最后必须是分号", " x", 0},
        {"DROP DATABASE D1, D2", "DROP DATABASE D1, D2;", "", "", 0},
    };
    expectCases(parsed, false);
    const Case checked[] = {
        {"EXECUTE SQL", "", "缺执行语句", "", 0},
        {"DROP DATABASE", "", "缺数据库名", "", 0},
        {"DROP DATABASE D1, D2", "DROP DATABASE D1, D2;", "", "", 0},
    };
    expectCases(checked, true);
}

TEST(KqyAllStatements, ProcedureCallCountsAsACalledFunction)
{
    TKQYMapInfos map;
    std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(QStringLiteral("EXECUTE PROCEDURE P1 (F(1));"), &map));
    TKQYNameTable names(16, false);
    statements->CollectFunctions(names);
    // F sits inside the argument list, so finding it shows that the walk goes into the arguments
    // and does not stop at the procedure name.
    EXPECT_NE(names.FindValue(kgbk::encode(QStringLiteral("F"))), nullptr);
    EXPECT_NE(names.FindValue(kgbk::encode(QStringLiteral("P1"))), nullptr);
}

TEST(KqyAllStatements, TransactionAndExitCases)
{
    const Case parsed[] = {
        {"begintrans; Commit; rollback", "BEGINTRANS;\r\nCOMMIT;\r\nROLLBACK;", "", "", 0},
        {"COMMIT WORK", "", "COMMIT语句后缺分号", " WORK", 0},
    };
    expectCases(parsed, false);
    // Where EXIT stands decides its check: only a function or procedure body can be left.
    struct ExitCase {
        const char *script;
        bool passes;
    };
    // An IF or a WHILE block between EXIT and the body makes no difference, but the body of a
    // submodel does not count as one that can be left.
    const ExitCase exits[] = {
        {"EXIT;", false},
        {"CREATE FUNCTION F1(@a: Integer): Integer BEGIN IF @a > 1 THEN EXIT; @a := 2 END;", true},
        {"CREATE PROCEDURE P1(@a: Integer) BEGIN WHILE @a > 1 DO BEGIN EXIT END; @a := 2 END;", true},
        {"DECLARE SUBMODEL M1 BEGIN EXIT; @x := 1 END;", false},
    };
    for (const ExitCase &c : exits) {
        const QString script = QString::fromUtf8(c.script);
        const Outcome out = run(script, true);
        EXPECT_EQ(out.message, c.passes ? QString() : QString::fromUtf8("Exit只能用在函数或存储过程体重")) << c.script;
        // In the submodel script EXIT is at index 26, so the expected position is 27: the error
        // carries the nested statement's own position, not that of the DECLARE around it.
        if (!c.passes)
            EXPECT_EQ(out.position, script.indexOf(QLatin1String("EXIT")) + 1) << c.script;
    }
}

TEST(KqyAllStatements, RenameCases)
{
    const Case parsed[] = {
        {"rename table T1 to T2", "RENAME TABLE T1 TO T2;", "", "", 0},
        {"RENAME TABLE T1 T2", "", "当前语句缺TO关键字", "T2", 0},
        {"RENAME TABLE T1 TO T2 X", "", "当前语句缺分号", " X", 0},
        {"RENAME FIELD A TO B ON T", "RENAME FIELD A TO B ON T;", "", "", 0},
        {"RENAME FIELD A TO B T", "", "当前语句缺ON关键字", "B T", 2},
    };
    expectCases(parsed, false);
    const Case checked[] = {
        {"RENAME TABLE #T1 TO @T2", "RENAME TABLE #T1 TO @T2;", "", "", 0},
        {"RENAME TABLE T1 TO", "", "表名不能为空", "", 0},
    };
    expectCases(checked, true);
    // A variable is accepted as a table name in the cases above, but a $ name is refused here, and
    // so is a variable as a field name. Only the presence of a message is tested, not its wording.
    EXPECT_NE(run(QStringLiteral("RENAME TABLE $M TO T2;"), true).message, QString());
    EXPECT_NE(run(QStringLiteral("RENAME FIELD @A TO B ON T;"), true).message, QString());
}

TEST(KqyAllStatements, IndexCases)
{
    // Clauses are written in a fixed order whatever the order in the script: a UNIQUE after the
    // column list moves in front of ON. An explicit asc is dropped, while DESC is kept.
    const Case parsed[] = {
        {"CREATE INDEX IX1 ON T (A, B DESC) UNIQUE", "CREATE INDEX IX1 UNIQUE ON T (A, B DESC);", "", "", 0},
        {"create index IX1 clustered on T (A asc)", "CREATE INDEX IX1 CLUSTERED ON T (A);", "", "", 0},
        {"CREATE INDEX IX1 UNIQUE UNIQUE ON T (A)", "", "Unique子句重复定义", "UNIQUE ON", 0},
        {"CREATE INDEX IX1 ON T (A) ON U (B)", "", "On子句重复定义", "ON U", 0},
        {"CREATE INDEX IX1 ON T A", "", "索引列定义必须用()扩起来", " A", 1},
        {"CREATE INDEX IX1 ON T (A) INCLUDE B", "", "Include列定义必须用()扩起来", " B", 1},
        {"CREATE INDEX IX1 ON T (A) WITH", "", "非法标识符[WITH]", "WITH", 0},
        {"CREATE INDEX IX1 ON T (A) INCLUDE (C, D)", "CREATE INDEX IX1 ON T (A) INCLUDE (C, D);", "", "", 0},
        {"CREATE INDEX IX1 ON T (A DOWN)", "", "非法索引字段定义[DOWN]", "A DOWN", 0},
        {"DROP INDEX T.IX1, IX2", "DROP INDEX T.IX1, .IX2;", "", "", 0},
    };
    expectCases(parsed, false);
    // IX2 without a table is written as .IX2, and that form has to parse again for the round trip
    // to hold.
    const Case checked[] = {
        // No ON clause: no table position either.
        {"CREATE INDEX IX1 UNIQUE", "", "表名不能为空", "", -1},
        {"DROP INDEX", "", "缺索引名", "", 0},
        {"DROP INDEX T.IX1, IX2", "DROP INDEX T.IX1, .IX2;", "", "", 0},
    };
    expectCases(checked, true);
    // A temporary table owns no named index.
    EXPECT_NE(run(QStringLiteral("DROP INDEX #T.IX1;"), true).message, QString());
}

TEST(KqyAllStatements, ViewCases)
{
    // A declared view ends after its column list, whereas a created one needs AS before its query.
    // The errors point at the place where the text stops fitting, not at the start of the
    // statement.
    const Case parsed[] = {
        {"Declare View V1 (A, B)", "DECLARE VIEW V1 (A, B);", "", "", 0},
        {"Declare View V1", "DECLARE VIEW V1;", "", "", 0},
        {"Declare View V1 (A) as select 1", "", "非法语句[Declare View V1 (A) as select 1], 列定义后面不允许再有内容",
         " as", 0},
        {"Create View V1 (A, B) AS select X, Y from T", "CREATE VIEW V1 (A, B) AS \r\nSELECT X, Y FROM T;", "", "", 0},
        {"Create View V1 AS select X from T", "CREATE VIEW V1 AS \r\nSELECT X FROM T;", "", "", 0},
        {"Create View V1 select X from T", "", "非法语句[Create View V1 select X from T]，缺AS子句", "select", 0},
        {"DROP VIEW V1, V2", "DROP VIEW V1, V2;", "", "", 0},
    };
    expectCases(parsed, false);
    const Case checked[] = {
        {"DROP VIEW", "", "缺视图名", "", 0},
    };
    expectCases(checked, true);
    // 1A starts with a digit. The test looks for one word of the message, so the rest of the
    // wording and the position stay open.
    const Outcome column = run(QStringLiteral("Declare View V1 (A, 1A);"), true);
    EXPECT_TRUE(column.message.contains(QString::fromUtf8("列名"))) << qPrintable(column.message);
}

TEST(KqyAllStatements, TryAndRaiseCases)
{
    // A missing EXCEPT is reported at the TRY word, position 4 in that script, but text after END
    // is reported at the blank in front of it.
    const Case parsed[] = {
        {"Try @a := 1; Except @b := 2; End", "TRY\r\n  @a := 1;\r\nEXCEPT\r\n  @b := 2;\r\nEND;", "", "", 0},
        // Inner blocks do not end the outer one.
        {"TRY TRY @a := 1 EXCEPT @b := 2 END; IF a THEN BEGIN @c := 3 END EXCEPT @d := 4 END",
         "TRY\r\n  TRY\r\n    @a := 1;\r\n  EXCEPT\r\n    @b := 2;\r\n  END;\r\n\r\n  IF a THEN\r\n    @c := 3;\r\n"
         "EXCEPT\r\n  @d := 4;\r\nEND;",
         "", "", 0},
        {"x; Try @a := 1; End", "", "Try语句缺Except子句", "Try", 0},
        {"Try @a := 1; Except @b := 2; End x", "", "Try语句End子句后面必须是分号", " x", 0},
        {"RAISE @err", "RAISE @err;", "", "", 0},
        {"RAISE err", "", "非法变量[err]，变量必须以@打头", "err", 0},
        {"RAISE @a @b", "", "异常变量后面必须是分号", " @b", 0},
    };
    expectCases(parsed, false);
    // expectCases sees only text and errors, so collecting the variable needs a parse of its own.
    TKQYMapInfos map;
    std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(QStringLiteral("RAISE @err;"), &map));
    QStringList names;
    statements->CollectVariables(names);
    EXPECT_TRUE(names.contains(QStringLiteral("@err"))) << qPrintable(names.join(','));
}

TEST(KqyAllStatements, FieldAlterationCases)
{
    // The last two scripts go wrong in the ON clause alone: it is missing, which is reported at
    // position 1, or a further word follows it, which is reported at ON.
    const Case parsed[] = {
        {"Create Field A: Integer, B: String(10) Not Null ON T", "CREATE FIELD A: Integer, B: String(10) NOT NULL ON T;",
         "", "", 0},
        {"DROP FIELD A, B ON T", "DROP FIELD A, B ON T;", "", "", 0},
        {"ALTER FIELD A AS B: String(20) ON T", "ALTER FIELD A AS B: String(20) ON T;", "", "", 0},
        {"ALTER FIELD A: Float ON T", "ALTER FIELD A: Float ON T;", "", "", 0},
        // An ON inside a group is no clause word.
        {"CREATE FIELD A: Integer Default (ON) ON T", "CREATE FIELD A: Integer DEFAULT (ON) ON T;", "", "", 0},
        {"ALTER FIELD A: Integer Default (ON) ON T", "ALTER FIELD A: Integer DEFAULT (ON) ON T;", "", "", 0},
        {"CREATE FIELD A: Integer", "", "非法语句[CREATE FIELD A: Integer]，缺On子句", "", 0},
        {"CREATE FIELD A: Integer ON T X", "", "非法语句[CREATE FIELD A: Integer ON T X]，On子句必须在最后", "ON", 0},
    };
    expectCases(parsed, false);
    const Case checked[] = {
        {"x; DROP FIELD ON T", "", "缺字段名", "DROP", 0},
    };
    expectCases(checked, true);
    // The table's error points at the table, not at the script's start.
    const QString macro = QStringLiteral("x; DROP FIELD A ON $T");
    const Outcome bad = run(macro, true);
    EXPECT_NE(bad.message, QString());
    // $T starts at index 19, so the position has to be 20.
    EXPECT_EQ(bad.position, macro.indexOf(QLatin1String("$T")) + 1);

    TKQYMapInfos map;
    std::unique_ptr<TKQYStatements> list(TKQYParser::Parse(QStringLiteral("ALTER FIELD A AS B: String(20) ON T"), &map));
    std::unique_ptr<TKQYAlterFieldStatement> copy(CloneAs(static_cast<TKQYAlterFieldStatement *>(list->Statement(0))));
    // The name before AS has to be carried over by copying as well; without it the copy would no
    // longer tell which field is altered.
    EXPECT_EQ(copy->OldFieldName, QStringLiteral("A"));
}

TEST(KqyAllStatements, RuleCases)
{
    // FIELDS is a clause of its own in the MODIFY rule, but in an INSERT rule the same words stay
    // in the condition text. EXISTS around something that is not a query is removed, while NOT
    // EXISTS around a query is kept.
    const Case parsed[] = {
        {"CREATE INSERT RULE R1 ON Orders AS Qty > 0 MESSAGE m", "CREATE INSERT RULE R1 ON Orders\r\nAS Qty > 0\r\nMESSAGE m;",
         "", "", 0},
        {"CREATE DELETE RULE R2 ON (select * from T) AS NOT EXISTS(select 1 from D where D.ID = T.ID) MESSAGE x",
         "CREATE DELETE RULE R2 ON (\r\n  SELECT * FROM T) AS NOT EXISTS(\r\n  SELECT 1 FROM D WHERE D.ID = T.ID)\r\nMESSAGE x;",
         "", "", 0},
        {"CREATE INSERT RULE R1 ON T AS EXISTS(@a > 1) MESSAGE m", "CREATE INSERT RULE R1 ON T\r\nAS @a > 1\r\nMESSAGE m;", "",
         "", 0},
        // A word beside an operator is an operand, not the ON clause.
        {"CREATE INSERT RULE R1 X = On ON T AS 1 > 0 MESSAGE m", "CREATE INSERT RULE R1 X = On ON T\r\nAS 1 > 0\r\nMESSAGE m;",
         "", "", 0},
        {"CREATE MODIFY RULE R3 ON T AS A <> B FIELDS A, B MESSAGE m",
         "CREATE MODIFY RULE R3 ON T\r\nAS A <> B\r\nFIELDS A, B\r\nMESSAGE m;", "", "", 0},
        {"CREATE INSERT RULE R3 ON T AS A <> B FIELDS A, B MESSAGE m",
         "CREATE INSERT RULE R3 ON T\r\nAS A <> B FIELDS A, B\r\nMESSAGE m;", "", "", 0},
        {"CREATE INSERT RULE R1 ON T AS 1 > 0", "", "非法语句[CREATE INSERT RULE R1 ON T AS 1 > 0], 缺Message子句", "", 0},
        {"CREATE INSERT RULE R1 ON T MESSAGE m", "", "非法语句[CREATE INSERT RULE R1 ON T MESSAGE m], 缺As子句", "", 0},
        {"CREATE INSERT RULE R1 AS 1 > 0 MESSAGE m", "", "非法语句[CREATE INSERT RULE R1 AS 1 > 0 MESSAGE m], 缺On子句", "",
         0},
    };
    expectCases(parsed, false);
    const QString temp = QStringLiteral("x; CREATE INSERT RULE R1 ON #T AS 1 > 0 MESSAGE m");
    const Outcome refused = run(temp, true);
    EXPECT_NE(refused.message, QString());
    // Here the error points at ON, index 25 and so position 26, and not at the table name as it
    // does for DROP FIELD.
    EXPECT_EQ(refused.position, temp.indexOf(QLatin1String("ON")) + 1);
    for (const char *table : {"@T", "$M", "F(1)"}) {
        TKQYMapInfos map;
        std::unique_ptr<TKQYStatements> list(TKQYParser::Parse(
            QStringLiteral("CREATE INSERT RULE R1 ON %1 AS 1 > 0 MESSAGE m").arg(QLatin1String(table)), &map));
        auto *rule = static_cast<TKQYCreateRuleStatement *>(list->Statement(0));
        // CheckTableName is called directly with the flags given here, and the rule's own Check is
        // not run. The case depends on Parse storing a variable, a $ name or a call in TableName
        // in a form that these flags admit.
        EXPECT_NO_THROW(CheckTableName(rule->TableName, 1, true, false, true, true)) << table;
    }
}

TEST(KqyAllStatements, BareQueryConditionKeepsItsMeaning)
{
    // Written back as NOT EXISTS, a bare query would have inverted the rule.
    const QString script = QStringLiteral("CREATE INSERT RULE R1 ON T AS select 1 from D MESSAGE m");
    TKQYMapInfos map;
    std::unique_ptr<TKQYStatements> first(TKQYParser::Parse(script, &map));
    // The second tree is built from the text of the first, so a form lost in writing shows up as a
    // difference between a and b.
    std::unique_ptr<TKQYStatements> second(TKQYParser::Parse(first->GetText(0), &map));
    auto *a = static_cast<TKQYCreateRuleStatement *>(first->Statement(0));
    auto *b = static_cast<TKQYCreateRuleStatement *>(second->Statement(0));
    // ASSERT ends the test here, because the next line would follow the null pointer.
    ASSERT_NE(b->Condition, nullptr);
    EXPECT_EQ(b->Condition->Kind(), TKQYSelectStatement::kKind);
    EXPECT_TRUE(a->BareQuery);
    EXPECT_EQ(b->BareQuery, a->BareQuery);
    EXPECT_EQ(b->Exists, a->Exists);
    EXPECT_EQ(b->Condition->GetText(0), a->Condition->GetText(0));
    EXPECT_FALSE(first->GetText(0).contains(QLatin1String("EXISTS"))) << qPrintable(first->GetText(0));
    // A copy keeps the form too.
    std::unique_ptr<TKQYCreateRuleStatement> copy(CloneAs(a));
    EXPECT_TRUE(copy->BareQuery);
}

// One script per statement kind, in kind order.
const char *const kKindScripts[] = {
    "Abs(1) + 2",
    "INCLUDE a.kqy",
    "USES a.kqy",
    "// a note",
    "/* a\r\n  note */",
    "@a := 1",
    "SELECT A, B FROM T WHERE A > 1",
    "INSERT INTO #t (a, b) VALUES (1, 2)",
    "DELETE FROM t WHERE a = 1",
    "UPDATE t SET a = 1 WHERE c = 3",
    "IF a > 1 THEN @x := 1 ELSE @x := 2",
    "WHILE @a < 10 DO @a := @a + 1",
    "FOR @i := 1 TO 10 DO @s := @s + @i",
    "BREAK",
    "CONTINUE",
    "EXIT",
    "DEFINE c = 5",
    "DECLARE @l: IntegerList = 1, 2",
    "DECLARE PARAMETER @p: String(20)",
    "DECLARE CURSOR C1 FOR SELECT * FROM T",
    "DECLARE FUNCTION F(@a: Integer): Float",
    "DECLARE PROCEDURE P(@a: Integer)",
    "DECLARE VIEW V1 (A, B)",
    "DECLARE TEXT MACRO T(@f: Symbol) BEGIN select @f END",
    "DECLARE SUBMODEL S1(a, b) BEGIN @x := 1 END",
    "OPEN C1",
    "CLOSE C1",
    "DEALLOCATE C1",
    "FETCH FROM C1 INTO @a, @b",
    "USE Main",
    "CREATE DATABASE d (Name = a, FileGrowth = 20)",
    "CREATE TABLE #t (ID: Integer, Code: String(20))",
    "CREATE FIELD A: Integer, B: String(10) NOT NULL ON T",
    "CREATE INDEX IX1 ON T (A, B DESC) UNIQUE INCLUDE (C)",
    "CREATE VIEW V1 (A) AS SELECT X FROM T",
    "CREATE FUNCTION G(@v: Float): Integer BEGIN IF @v > 1 THEN EXIT; @r := 1 END",
    "CREATE PROCEDURE Q BEGIN @a := 1 END",
    "CREATE INSERT RULE R1 ON Orders AS Qty > 0 MESSAGE m",
    "CREATE DELETE RULE R2 ON (SELECT * FROM T) AS NOT EXISTS(SELECT 1 FROM D) MESSAGE x",
    "CREATE MODIFY RULE R3 ON T AS SELECT 1 FROM D FIELDS A, B MESSAGE m",
    "CREATE CONSTRAINT RULE R4 ON T AS EXISTS(SELECT 1 FROM D) MESSAGE m",
    "DROP DATABASE D1, D2",
    "DROP TABLE a, b",
    "DROP FIELD A, B ON T",
    "DROP INDEX T.IX1, IX2",
    "DROP VIEW V1, V2",
    "DROP FUNCTION F, G",
    "DROP PROCEDURE P",
    "ALTER FIELD A AS B: String(20) ON T",
    "BEGINTRANS",
    "COMMIT",
    "ROLLBACK",
    "TRY @a := 1; TRY @b := 2 EXCEPT @c := 3 END EXCEPT RAISE @e END",
    "RAISE @err",
    "EXECUTE SQL (@cmd)",
    "EXECUTE PROCEDURE P1 (@a, F(1))",
    "GET a FROM T INTO @S WHERE a > 1",
    "RENAME TABLE T1 TO T2",
    "RENAME FIELD A TO B ON T",
};
// A script's index is its kind number, so a new kind needs its script at exactly that index; one
// put in elsewhere shifts those that follow. This line checks the count only, and the test below
// checks the order.
static_assert(sizeof(kKindScripts) / sizeof(kKindScripts[0]) == 59, "one script per kind");

TEST(KqyEveryKindRoundTrip, EachKindHasItsClassAndWritesStably)
{
    for (int kind = 0; kind < 59; ++kind) {
        const QString script = QString::fromUtf8(kKindScripts[kind]);
        // Adds the script to the failure messages of this pass, most of which would not tell which
        // kind went wrong.
        SCOPED_TRACE(kKindScripts[kind]);
        // The same number has to come from the class record, from StatementKind on the bare text,
        // from the parsed statement and from an object made by Create.
        const TKQYStatementClass *statementClass = StatementClassOf(uint8_t(kind));
        ASSERT_NE(statementClass, nullptr) << kind;
        EXPECT_EQ(statementClass->Kind, kind);
        EXPECT_EQ(TKQYParser::StatementKind(script), kind);
        // A new map for each kind keeps the parse data of one script away from the next.
        TKQYMapInfos map;
        std::unique_ptr<TKQYStatements> first(TKQYParser::Parse(script, &map));
        // ASSERT, because Statement(0) below needs an entry. The count also shows that the script
        // was not split into several statements.
        ASSERT_EQ(first->Count(), 1);
        EXPECT_EQ(first->Statement(0)->Kind(), kind);
        std::unique_ptr<TKQYStatement> made(statementClass->Create(nullptr, nullptr, 1, script));
        EXPECT_EQ(made->Kind(), kind);
        EXPECT_TRUE(made->AcceptsSource(first->Statement(0)));
        // once is not compared with the script, because writing changes the form: the CREATE INDEX
        // script has UNIQUE after its columns and gets it back in front of ON. From the first
        // written text onwards nothing may change any more.
        const QString once = first->GetText(0);
        std::unique_ptr<TKQYStatements> second(TKQYParser::Parse(once, &map));
        const QString twice = second->GetText(0);
        EXPECT_EQ(twice.toUtf8(), once.toUtf8());
        std::unique_ptr<TKQYStatements> third(TKQYParser::Parse(twice, &map));
        EXPECT_EQ(third->GetText(0).toUtf8(), twice.toUtf8());
    }
    // All of them in one script read back the same way.
    QString all;
    // The line break is needed as well as the semicolon. Behind the // script the semicolon
    // becomes part of the comment, and without a new line the next script would be swallowed too.
    for (const char *script : kKindScripts)
        all += QString::fromUtf8(script) + QLatin1String(";\r\n");
    TKQYMapInfos map;
    std::unique_ptr<TKQYStatements> list(TKQYParser::Parse(all, &map));
    std::set<int> kinds;
    for (int i = 0; i < list->Count(); ++i)
        kinds.insert(list->Statement(i)->Kind());
    // The set drops repeats, so 59 entries mean that 59 different kinds were still recognised with
    // the other scripts around them.
    EXPECT_EQ(kinds.size(), 59u);
    const QString once = list->GetText(0);
    std::unique_ptr<TKQYStatements> again(TKQYParser::Parse(once, &map));
    EXPECT_EQ(again->GetText(0).toUtf8(), once.toUtf8());
}

} // namespace kqyallstatements_test

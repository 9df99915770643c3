// SELECT, INSERT, UPDATE, DELETE, the function and procedure statements, IF and the loops:
// each read from a script, checked and written back, and the bound on how deeply they nest.
#include "kqy/kqycontrolstatements.h"
#include "kqy/kqycustomdata.h"
#include "kqy/kqydeclarestatements.h"
#include "kqy/kqyfielddefs.h"
#include "kqy/kqyfunctions.h"
#include "kqy/kqymapinfo.h"
#include "kqy/kqyparser.h"
#include "kqy/kqyscan.h"
#include "kqy/kqyselect.h"
#include "kqy/kqystatements.h"
#include "kqy/kqytablestatements.h"
#include "kqy/kqytokens.h"
#include "kxpengineinterfaces.h"

#include <gtest/gtest.h>

#include <memory>

namespace kqystatements_test {

// A script, what its last statement writes, or the message of its first error and where that
// points: the first occurrence of `at` in the script ("" for the script's first character).
struct Case {
    const char *script;
    // Compared with the text of the whole statement list, closing semicolon included. A failing
    // case leaves it empty, and it is then not looked at.
    const char *written;
    // Decides the kind of case: empty means the script must pass, anything else is the exact text
    // of the error it must raise.
    const char *message;
    const char *at;
    // Reaches places that a search cannot name. "CREATE FUNCTION F: Integer" is 26 characters
    // long, so an empty `at` with offset 26 gives position 27, just past the end, where the body
    // is missing.
    int offset; // added to the position of `at`
};

// Holds either a text or an error. `written` is assigned last in the try block, so it stays empty
// after an error, and `position` stays 0 without one, a value no 1-based position takes.
struct Outcome {
    QString written, message;
    int position = 0;
};

// Turns the exception into data, so that one loop can compare passing and failing scripts alike.
// Only EKQYException is caught; another exception type would leave here and fail the test that
// called. The statements are freed at the end of the try block, and only strings and a number go
// back to the caller.
Outcome run(const QString &script, bool check)
{
    Outcome out;
    try {
        TKQYMapInfos map;
        std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(script, &map));
        // Without the check the outcome shows parsing and writing alone, which the nesting test
        // relies on.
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

void expectCases(const Case *cases, size_t count, bool check)
{
    for (size_t i = 0; i < count; ++i) {
        const Case &c = cases[i];
        const QString script = QString::fromUtf8(c.script);
        const Outcome out = run(script, check);
        // Compared for passing cases too: their message is empty, so an unexpected error shows up
        // here with its text.
        EXPECT_EQ(out.message, QString::fromUtf8(c.message)) << c.script << " -> " << qPrintable(out.message);
        if (*c.message) {
            // The search is case-sensitive and takes the first match, so `at` is made long enough
            // to skip earlier ones. In "SELECT DISTINCT DISTINCT a FROM t" the word DISTINCT alone
            // would be found at index 7, while "DISTINCT a" is found at 16 and gives position 17,
            // the repeated word.
            const int at = *c.at ? script.indexOf(QString::fromUtf8(c.at)) + 1 : 1;
            EXPECT_EQ(out.position, at + c.offset) << c.script;
            continue;
        }
        EXPECT_EQ(out.written, QString::fromUtf8(c.written)) << c.script << " -> " << qPrintable(out.written);
        // What is written reads back to the same text.
        EXPECT_EQ(run(out.written, check).written, out.written) << c.script;
    }
}

// Gives the single statement of a list as its concrete type; the list keeps ownership, so the
// pointer dies with it. The fatal ASSERT macros need a function returning void, so EXPECT is used:
// a statement of another type is reported and comes back as null.
template <class T>
T *only(TKQYStatements *statements)
{
    EXPECT_EQ(statements->Count(), 1);
    auto *statement = dynamic_cast<T *>(statements->Statement(0));
    EXPECT_NE(statement, nullptr);
    return statement;
}

TEST(KqyStatements, SelectCases)
{
    // Clauses may come in any order and are written in a fixed one: ORDER BY before GROUP BY in
    // the script ends up after it, and TOP 5 DISTINCT becomes DISTINCT TOP 5. A clause given twice
    // is an error, not a replacement. A macro after FROM is written in exactly one pair of
    // parentheses, whether the script had none or two, but after JOIN it loses them. Short
    // statements stay on one line; longer ones get a line for each clause.
    const Case cases[] = {
        {"select a, b from t x where a > 1", "SELECT a, b FROM t AS x WHERE a > 1;", "", "", 0},
        {"SELECT TOP 5 DISTINCT a FROM t", "SELECT DISTINCT TOP 5 a FROM t;", "", "", 0},
        {"SELECT a FROM t ORDER BY a desc GROUP BY a, b HAVING a > 1", "SELECT a FROM t GROUP BY a, b ORDER BY a Desc HAVING a > 1;", "", "", 0},
        {"SELECT DISTINCT DISTINCT a FROM t", "", "Distinct标识符已存在", "DISTINCT a", 0},
        {"SELECT a FROM t WHERE a = 1 WHERE b = 2", "", "Where子句已存在", "b = 2", 0},
        {"SELECT a FROM t WHERE b = 1 FROM u", "", "From子句已存在", "u", 0},
        {"SELECT a FROM t UNION SELECT b FROM u UNION ALL SELECT c FROM v",
         "SELECT a FROM t\r\nUNION\r\nSELECT b FROM u\r\nUNION ALL\r\nSELECT c FROM v;", "", "", 0},
        {"SELECT a FROM t UNION ALL", "", "Union后面必须是All或Select", "UNION", 0},
        {"SELECT a SELECT b", "", "两个Select语句之间缺Union标识符", "SELECT b", 0},
        {"SELECT a FROM t UNION SELECT b INTO #x FROM u", "", "带Union的Select不允许有Into子句", "#x", -4},
        {"SELECT a INTO @t FROM u", "SELECT a INTO @t FROM u;", "", "", 0},
        {"SELECT a FROM t WHERE", "", "WHERE值不能为空", "WHERE", 0},
        {"SELECT FROM t", "", "SELECT值不能为空", "", 0},
        {"SELECT a FROM $m", "SELECT a FROM ($m);", "", "", 0},
        {"SELECT a FROM (($m[1]))", "SELECT a FROM ($m[1]);", "", "", 0},
        {"SELECT a FROM (SELECT b FROM u) x", "SELECT a FROM ( SELECT b FROM u) AS x;", "", "", 0},
        {"SELECT a FROM f(1, 2) AS x", "SELECT a FROM f(1, 2) AS x;", "", "", 0},
        {"SELECT a FROM t AS 1x", "", "[1x]错误，表别名只能由字母/下划线开头", "1x", 0},
        {"SELECT TOP n a FROM t", "", "非法变量[n]，变量必须以@打头", "n a", 0},
        {"SELECT @a := 1, @b := x + 1 FROM t", "SELECT @a := 1, @b := x + 1 FROM t;", "", "", 0},
        // A join written before a later clause does not take that clause's keyword as its alias.
        {"SELECT a WHERE b = 1 FROM t JOIN u", "SELECT a FROM t JOIN u WHERE b = 1;", "", "", 0},
        {"SELECT a FROM t LEFT OUTER JOIN u p ON p.k = t.k INNER JOIN (SELECT k FROM w) q ON q.k = t.k",
         "SELECT a FROM t LEFT JOIN u AS p ON p.k = t.k INNER JOIN ( SELECT k FROM w) AS q ON q.k = t.k;", "", "", 0},
        {"SELECT Amount FROM Items i LEFT JOIN (SELECT Code, Price FROM Prices WHERE Region = 1) p ON p.Code = i.Code WHERE i.Qty > 0",
         "SELECT Amount\r\nFROM Items AS i\r\nLEFT JOIN (\r\n  SELECT Code, Price FROM Prices WHERE Region = 1) AS p ON p.Code = i.Code\r\n"
         "WHERE i.Qty > 0;", "", "", 0},
        {"SELECT a FROM t JOIN ($m) ON 1 = 1", "SELECT a FROM t JOIN $m ON 1 = 1;", "", "", 0},
        {"SELECT a JOIN u ON 1 = 1", "SELECT a JOIN u ON 1 = 1;", "", "", 0},
    };
    expectCases(cases, sizeof(cases) / sizeof(cases[0]), true);

    // A long field list keeps its lines.
    const QString wide = QStringLiteral("SELECT ") + QStringLiteral("LongFieldName0, ").repeated(7) +
                         QStringLiteral("LongFieldName9 FROM t");
    // The script is 140 characters long, too long for one line, so the fields move to indented
    // lines below SELECT. Only the beginning is compared; the next expectation covers the rest by
    // writing the text a second time.
    const QString written = run(wide, true).written;
    EXPECT_TRUE(written.startsWith(QStringLiteral("SELECT\r\n  LongFieldName0,"))) << qPrintable(written);
    EXPECT_EQ(run(written, true).written, written);
}

// Looks at the parsed objects instead of the written text, which could hide a word kept in the
// wrong clause. Nothing is checked here, only parsed, so conditions such as "a ON b" need not make
// sense.
TEST(KqyStatements, SelectParts)
{
    TKQYMapInfos map;
    std::unique_ptr<TKQYStatements> list(TKQYParser::Parse(QStringLiteral("SELECT a, b FROM t x WHERE a ON b"), &map));
    // Borrowed from the list. Each list.reset below destroys the statements that earlier pointers
    // refer to, so `block` has to be fetched again before its next use.
    TKQYSelectBlock *block = only<TKQYSelectStatement>(list.get())->Block(0);
    EXPECT_EQ(block->TableName, QStringLiteral("t"));
    EXPECT_EQ(block->AliasName, QStringLiteral("x"));
    // ON after WHERE is part of the condition, not a join's.
    EXPECT_EQ(block->Where->Text, QStringLiteral("a ON b"));
    EXPECT_EQ(block->Joins->Count(), 0);
    // The map filled during parsing links a property of an object to its place in the script.
    // Nineteen characters stand before the alias x, which gives position 20.
    EXPECT_EQ(GetPosition(block, &map, QStringLiteral("AliasName")), 20);

    list.reset(TKQYParser::Parse(QStringLiteral("SELECT a FROM t UNION SELECT b FROM u UNION ALL SELECT c FROM v")));
    auto *unions = only<TKQYSelectStatement>(list.get());
    ASSERT_EQ(unions->BlockCount(), 3);
    // The flag sits on the block that follows the UNION word, not on the one before it. The first
    // block has no UNION in front and stays false; the third follows UNION ALL and is true.
    EXPECT_FALSE(unions->Block(0)->UnionAll);
    EXPECT_FALSE(unions->Block(1)->UnionAll);
    EXPECT_TRUE(unions->Block(2)->UnionAll);

    list.reset(TKQYParser::Parse(QStringLiteral("SELECT a FROM t LEFT OUTER JOIN u ON u.k = t.k RIGHT JOIN v CROSS JOIN w JOIN z")));
    TKQYSelectJoins *joins = only<TKQYSelectStatement>(list.get())->Block(0)->Joins;
    ASSERT_EQ(joins->Count(), 4);
    // In script order: LEFT OUTER JOIN gives 1, RIGHT JOIN 2, CROSS JOIN 4 and a bare JOIN 5.
    // OUTER has no value of its own, which is why the writer can drop it.
    const uint8_t types[] = {1, 2, 4, 5};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(joins->Join(i)->JoinType, types[i]) << i;
    // The condition is kept without the word ON, and it ends where the next join begins.
    EXPECT_EQ(joins->Join(0)->OnCondition->Text, QStringLiteral("u.k = t.k"));

    // OUTER without JOIN is an ordinary word of the clause.
    list.reset(TKQYParser::Parse(QStringLiteral("SELECT a FROM t WHERE LEFT OUTER x")));
    EXPECT_EQ(only<TKQYSelectStatement>(list.get())->Block(0)->Where->Text, QStringLiteral("LEFT OUTER x"));

    // The parentheses around the macro are not part of the name: TableName holds $m alone, and the
    // writer puts them back, as the cases above show.
    list.reset(TKQYParser::Parse(QStringLiteral("SELECT a FROM ($m) AS x")));
    block = only<TKQYSelectStatement>(list.get())->Block(0);
    EXPECT_EQ(block->TableName, QStringLiteral("$m"));
    EXPECT_TRUE(block->HasMacroReference());

    // Only assignments: the list is a batch assignment, written one a line when it is long.
    list.reset(TKQYParser::Parse(QStringLiteral("SELECT @first := SomeLongFieldName + 1, @second := OtherLongFieldName * 2, @third := 3 FROM SomeLongTableName")));
    block = only<TKQYSelectStatement>(list.get())->Block(0);
    // Assignments and fields are kept apart. With three assignments and no plain field, the field
    // list has to be empty, or the same items would be held twice.
    EXPECT_EQ(block->Fields->Count(), 0);
    EXPECT_EQ(block->Assignments->Count(), 3);
    // A block writes no closing semicolon; in the texts of whole lists above, it comes after the
    // last block.
    EXPECT_EQ(block->GetText(0), QStringLiteral("SELECT\r\n  @first := SomeLongFieldName + 1,\r\n  @second := OtherLongFieldName * 2,\r\n"
                                                "  @third := 3\r\nFROM SomeLongTableName"));
    // The copy belongs to the test and not to the list. Equal texts show that the clone carried
    // its contents over, and the variables are then collected from the copy, not from the
    // original.
    std::unique_ptr<TKQYSelectStatement> copy(CloneAs(only<TKQYSelectStatement>(list.get())));
    EXPECT_EQ(GetObjectText(copy.get()), GetObjectText(list->Statement(0)));
    QStringList variables;
    copy->CollectVariables(variables);
    // Names come in the order of the script and keep their @. Field names such as
    // SomeLongFieldName are not collected.
    EXPECT_EQ(variables, QStringList({QStringLiteral("@first"), QStringLiteral("@second"), QStringLiteral("@third")}));
}

TEST(KqyStatements, TableStatementCases)
{
    // The number of values is compared with the number of fields only for VALUES: (a, b) with one
    // value fails, while (a, b) with a SELECT of one field passes. Table names may begin with # or
    // @, but $ is refused here, although SELECT accepts a macro as its table.
    const Case cases[] = {
        {"insert into t values (1, 2)", "INSERT INTO t VALUES (1, 2);", "", "", 0},
        {"INSERT INTO #t (a, b) VALUES (1, 'x')", "INSERT INTO #t (a, b) VALUES (1, 'x');", "", "", 0},
        {"INSERT INTO t (a, b) VALUES (1)", "", "Insert语句字段名和字段值个数不匹配", "", 0},
        {"INSERT INTO t (a) SELECT x FROM u", "INSERT INTO t (a) SELECT x FROM u;", "", "", 0},
        {"INSERT INTO t (a, b) SELECT x FROM u", "INSERT INTO t (a, b) SELECT x FROM u;", "", "", 0},
        {"INSERT INTO t VALUES (1) x", "", "Values值语句后必须是分号", " x", 0},
        {"INSERT INTO t VALUES 1", "", "Values语句后必须是左右括号", "1", 0},
        {"INSERT INTO t (a) (1)", "", "非法语句[INSERT INTO t (a) (1)]，缺Values标识符", "(1)", 0},
        {"INSERT INTO t (1a) VALUES (1)", "", "[1a]错误，字段名只能由字母/下划线开头", "1a", 0},
        {"INSERT INTO $t VALUES (1)", "", "[$t]错误，表名只能包含字母/数字/下划线", "$t", 0},
        {"UPDATE t SET a = 1 WHERE b = 2", "UPDATE t SET a = 1 WHERE b = 2;", "", "", 0},
        {"update @t set a = 1, b = a + 2", "UPDATE @t SET a = 1, b = a + 2;", "", "", 0},
        {"UPDATE t a = 1", "", "非法语句[UPDATE t a = 1], 缺Set子句", "a = 1", 0},
        {"UPDATE t SET a 1", "", "非法语句[a 1]，缺等于号=", "1", 0},
        {"DELETE FROM t", "DELETE FROM t;", "", "", 0},
        {"delete from #t where a = 1", "DELETE FROM #t WHERE a = 1;", "", "", 0},
        {"DELETE FROM t x", "", "非法语句[DELETE FROM t x], 当前位置应该是Where", "x", 0},
        {"DELETE FROM $t", "", "[$t]错误，表名只能包含字母/数字/下划线", "$t", 0},
    };
    expectCases(cases, sizeof(cases) / sizeof(cases[0]), true);

    // A column named Where after an operator stays in the SET items.
    std::unique_ptr<TKQYStatements> list(TKQYParser::Parse(QStringLiteral("UPDATE t SET a = x + Where")));
    auto *update = only<TKQYUpdateStatement>(list.get());
    // Item returns a more general type, and static_cast does not test the real one at run time, so
    // this line relies on the SET items being fields.
    EXPECT_EQ(static_cast<TKQYField *>(update->Fields->Item(0))->ValueText(), QStringLiteral("x + Where"));
    // An UPDATE without a condition still has its Where object; only the text is empty.
    EXPECT_TRUE(update->Where->Text.isEmpty());

    // INSERT without INTO is no INSERT statement to the parser; read as one it names the place.
    try {
        std::unique_ptr<TKQYInsertStatement> insert(
            TKQYObject::Create<TKQYInsertStatement>(nullptr, nullptr, 1, QStringLiteral("INSERT t VALUES (1)")));
        // Without this line a parse that raised nothing would skip the catch block and let the
        // test pass.
        ADD_FAILURE() << "parsed without INTO";
    } catch (const EKQYException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("非法语句[INSERT t VALUES (1)], 当前位置应该是Into"));
        // Seven characters stand before the table name t, so the error points at 8, the place
        // where INTO was expected.
        EXPECT_EQ(e.Position, 8);
    }

    // The table of a call counts as a function; a table variable as a variable.
    list.reset(TKQYParser::Parse(QStringLiteral("DELETE FROM @t WHERE @a > 1")));
    QStringList variables;
    list->CollectVariables(variables);
    EXPECT_EQ(variables, QStringList({QStringLiteral("@t"), QStringLiteral("@a")}));
}

TEST(KqyStatements, FunctionAndProcedureCases)
{
    // Names that share one type stay grouped, as in "@a, @b: Integer". The writer puts a space
    // between name and parenthesis, but none before the colon of a function without parameters.
    // Table is refused for a parameter, yet allowed as a return type with its fields listed; Text
    // is refused as a return type. A missing body is reported just past the end of the script,
    // while an empty BEGIN END is accepted and written with a blank line inside.
    const Case cases[] = {
        {"DECLARE FUNCTION F(@a, @b: Integer, Out @c: String(10)): Float",
         "DECLARE FUNCTION F (@a, @b: Integer, OUT @c: String(10)): Float;", "", "", 0},
        {"DECLARE FUNCTION F(@a: Integer): Float", "DECLARE FUNCTION F (@a: Integer): Float;", "", "", 0},
        {"declare function F(@a: Integer = 5, @b: Integer): Float", "DECLARE FUNCTION F (@a: Integer = 5, @b: Integer): Float;", "", "", 0},
        {"DECLARE FUNCTION F(@a @b: Integer): Float", "", "非法语句[@a @b: Integer], 变量名之间必须用逗号分隔", "@a", 0},
        {"DECLARE FUNCTION F(@t: Table): Float", "", "参数不允许使用Table、Text、Blob数据类型", "Table", 0},
        {"DECLARE FUNCTION F(@a Integer): Float", "", "非法语句[@a Integer], 缺变量数据类型声明", "@a", 0},
        {"DECLARE FUNCTION F(@a: Integer 5): Float", "", "非法参数定义[@a: Integer 5]", "5", 1},
        {"DECLARE FUNCTION F(@a: String(x)): Float", "", "数据类型[String(x)]扩展信息非法", "x", 0},
        {"DECLARE FUNCTION F(a: Integer): Float", "", "非法变量[a]，变量必须以@打头", "a:", 0},
        {"DECLARE FUNCTION F(@a: Integer) Float", "", "非法语句[DECLARE FUNCTION F(@a: Integer) Float]，缺返回值类型", "Float", 0},
        {"DECLARE FUNCTION F: Float junk", "", "非法语句[DECLARE FUNCTION F: Float junk]，参数后面不能有其它内容", "junk", 0},
        {"DECLARE FUNCTION F: Table(A: Integer, B: String)", "DECLARE FUNCTION F: Table(A: Integer, B: String);", "", "", 0},
        {"DECLARE FUNCTION F: Integer(A: Integer)", "", "数据类型[Integer(A: Integer)]扩展信息非法", "A:", 0},
        {"DECLARE FUNCTION F: Text", "", "函数返回值类型不允许使用Table、Text、Blob数据类型", "", 0},
        {"DECLARE FUNCTION F1: Float", "DECLARE FUNCTION F1: Float;", "", "", 0},
        {"CREATE FUNCTION F(@v: Float): Integer BEGIN @a := @v; @b := 2 END",
         "CREATE FUNCTION F (@v: Float): Integer\r\nBEGIN\r\n  @a := @v;\r\n  @b := 2;\r\nEND;", "", "", 0},
        {"CREATE FUNCTION F: Integer", "", "缺函数执行体", "", 26},
        {"CREATE FUNCTION F: Integer BEGIN @a := 1 END x", "", "End语句缺分号", " x", 0},
        {"DECLARE PROCEDURE P(@a: Integer)", "DECLARE PROCEDURE P (@a: Integer);", "", "", 0},
        {"CREATE PROCEDURE P BEGIN END", "CREATE PROCEDURE P\r\nBEGIN\r\n\r\nEND;", "", "", 0},
        {"CREATE PROCEDURE P", "", "缺存储过程执行体", "", 18},
        {"DROP FUNCTION F1, F2", "DROP FUNCTION F1, F2;", "", "", 0},
        {"DROP FUNCTION F1, 2F", "", "[2F]错误，函数名只能由字母/下划线开头", "2F", 0},
        {"DROP PROCEDURE", "", "缺存储过程名", "", 0},
    };
    expectCases(cases, sizeof(cases) / sizeof(cases[0]), true);

    std::unique_ptr<TKQYStatements> list(TKQYParser::Parse(QStringLiteral("DECLARE FUNCTION F: Table(A: Integer, B: String)")));
    EXPECT_EQ(only<TKQYDeclareFunctionStatement>(list.get())->ResultFields->Count(), 2);

    // A declaration's function is typed for the engine's parser.
    list.reset(TKQYParser::Parse(QStringLiteral("DECLARE FUNCTION F(@a: Integer, @b: String): Float")));
    TIntf<IKXPFunction> function = CreateDeclaredFunction(only<TKQYDeclareFunctionStatement>(list.get()));
    // The function is held through its interface, and the cast reaches the concrete class for
    // ParamTypes. The pointer is borrowed and valid as long as `function` is.
    auto *custom = dynamic_cast<TKQYCustomFunction *>(function.get());
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->GetName(), QStringLiteral("F"));
    EXPECT_EQ(custom->GetResultType(), 11);
    // One type code per parameter, in the order declared: @a is Integer and gives 10, @b is String
    // and gives 12. The Float result above gives 11.
    EXPECT_EQ(custom->ParamTypes(), QVector<uint8_t>({10, 12}));
    EXPECT_EQ(custom->GetCategory(), QStringLiteral("KQY自定义函数"));
    EXPECT_EQ(custom->GetParamText(), QStringLiteral("@a: Integer, @b: String"));

    // Result fields left behind by a change of the return type fail the check.
    auto *declaration = only<TKQYDeclareFunctionStatement>(list.get());
    // Written in a script, a field list on a type other than Table fails with a different message,
    // as "Integer(A: Integer)" does above. The state is therefore built on the object, after a
    // parse that succeeded.
    declaration->ResultFields->SetText(QStringLiteral("A: Integer"));
    try {
        declaration->Check(QString(), nullptr, nullptr);
        ADD_FAILURE() << "checked with result fields";
    } catch (const EKQYException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("当前返回类型不允许定义字段"));
    }
    std::unique_ptr<TKQYFuncParam> param(TKQYObject::Create<TKQYFuncParam>(nullptr, nullptr, 1, QStringLiteral("@a: Integer")));
    // The setter refuses the type at once, without waiting for Check, so a parameter changed in
    // code keeps the same rule as one read from a script.
    EXPECT_THROW(param->SetDataType(kqyBlob), EKQYException);
}

TEST(KqyStatements, ControlCases)
{
    // Loop bodies are always written inside BEGIN and END, an IF branch only when it needs them:
    // for several statements, for a comment alone, or for an IF nested after THEN, where they
    // settle which IF a later ELSE belongs to. Then after an operator is a name, so "a = Then
    // THEN" parses. The cases opening with "x; " show that positions count from the start of the
    // script: the IF or FOR behind it is reported at 4, not at 1.
    const Case cases[] = {
        {"IF a > 1 THEN @x := 1", "IF a > 1 THEN\r\n  @x := 1;", "", "", 0},
        {"if a > 1 then @x := 1 else if b then @x := 2 else @x := 3",
         "IF a > 1 THEN\r\n  @x := 1\r\nELSE IF b THEN\r\n  @x := 2\r\nELSE \r\n  @x := 3;", "", "", 0},
        {"IF a THEN BEGIN @x := 1; @y := 2 END", "IF a THEN\r\nBEGIN\r\n  @x := 1;\r\n  @y := 2;\r\nEND;", "", "", 0},
        {"IF a THEN IF b THEN @x := 1", "IF a THEN\r\nBEGIN\r\n  IF b THEN\r\n    @x := 1\r\nEND;", "", "", 0},
        {"IF a THEN @x := 1 ELSE BEGIN @x := 2; @y := 3 END",
         "IF a THEN\r\n  @x := 1\r\nELSE BEGIN\r\n  @x := 2;\r\n  @y := 3;\r\nEND;", "", "", 0},
        {"IF a THEN ELSE @x := 1", "IF a THEN\r\n\r\nELSE \r\n  @x := 1;", "", "", 0},
        // The branch runs up to ELSE, also when nothing stands between them.
        {"IF a THEN @x := Abs(1)ELSE @x := 3", "IF a THEN\r\n  @x := Abs(1)\r\nELSE \r\n  @x := 3;", "", "", 0},
        // A branch of a line comment alone keeps the closing ";" off the comment's line.
        {"IF a THEN BEGIN // later\r\nEND", "IF a THEN\r\nBEGIN\r\n  // later\r\nEND;", "", "", 0},
        {"IF a = Then THEN @x := 1", "IF a = Then THEN\r\n  @x := 1;", "", "", 0},
        {"IF THEN @x := 1", "", "缺条件", "", 0},
        {"x; IF a @x := 1", "", "缺Then子句", "IF", 0},
        {"WHILE @a < 10 DO @a := @a + 1", "WHILE @a < 10 DO\r\nBEGIN\r\n  @a := @a + 1;\r\nEND;", "", "", 0},
        {"WHILE @a < 10 DO BEGIN @a := @a + 1; BREAK END",
         "WHILE @a < 10 DO\r\nBEGIN\r\n  @a := @a + 1;\r\n  BREAK;\r\nEND;", "", "", 0},
        {"WHILE c DO BEGIN @a := 1 END y", "", "End语句缺分号", " y", 0},
        {"WHILE DO @a := 1", "", "非法语句[WHILE DO @a := 1], 缺条件子句", "", 0},
        {"WHILE c @a := 1", "", "非法语句[WHILE c @a := 1], 缺Do子句", "", 0},
        {"WHILE c DO", "WHILE c DO\r\nBEGIN\r\n\r\nEND;", "", "", 0},
        {"FOR @i := 1 TO 10 DO @x := @i", "FOR @i := 1 TO 10 DO\r\nBEGIN\r\n  @x := @i;\r\nEND;", "", "", 0},
        {"for @i := 10 downto 1 do @x := @i", "FOR @i := 10 DOWNTO 1 DO\r\nBEGIN\r\n  @x := @i;\r\nEND;", "", "", 0},
        {"FOR i := 1 TO 10 DO @x := 1", "", "非法变量[i]，变量必须以@打头", "i :=", 0},
        {"x; FOR @i = 1 TO 10 DO @x := 1", "", "非法KQY语句[FOR @i = 1 TO 10 DO @x := 1]", "FOR", 0},
        {"FOR @i := TO 10 DO @x := 1", "", "缺开始条件", "", 0},
        {"FOR @i := 1 TO DO @x := 1", "", "缺结束条件", "", 0},
        {"FOR @i := 1 TO 10 @x := 1", "", "缺Do子句", "", 0},
        {"FOR @i := 1 10 DO @x := 1", "", "缺To/DownTo子句", "", 0},
    };
    expectCases(cases, sizeof(cases) / sizeof(cases[0]), true);

    std::unique_ptr<TKQYStatements> list(TKQYParser::Parse(QStringLiteral("IF a THEN @x := 1 ELSE IF b THEN @x := 2 ELSE @x := 3")));
    auto *branches = only<TKQYIfThenStatement>(list.get());
    // ELSE IF adds a block to the same statement instead of nesting a new one, so IF, ELSE IF and
    // ELSE make three blocks side by side.
    ASSERT_EQ(branches->BlockCount(), 3);
    EXPECT_EQ(branches->Block(1)->Condition->Text, QStringLiteral("b"));
    // An empty condition is what marks the ELSE block, which is why it may only stand last.
    EXPECT_TRUE(branches->Block(2)->Condition->Text.isEmpty());
    // A condition-less branch before the last fails the check.
    branches->Block(0)->Condition->SetExpression(QString());
    // Emptying the first condition turns that block into an ELSE with two more branches behind it.
    // The parser would report a missing condition earlier, so the object is changed after parsing.
    EXPECT_THROW(branches->Check(QString(), nullptr, nullptr), EKQYException);

    list.reset(TKQYParser::Parse(QStringLiteral("FOR @i := 10 DOWNTO 1 DO @x := @i")));
    auto *loop = only<TKQYForStatement>(list.get());
    EXPECT_EQ(loop->VarCode, QStringLiteral("@i"));
    EXPECT_TRUE(loop->DownTo);
    // Tokenize returns a list that the caller owns. Its text ends in a semicolon and the one given
    // to ValueText below does not, but they are equal up to that point, so the value is found at
    // the same place.
    std::unique_ptr<TKQYTokens> tokens(loop->Tokenize(QStringLiteral("FOR @i := 10 DOWNTO 1 DO @x := @i;"), 1));
    ASSERT_EQ(tokens->TokenCount(), 4);
    EXPECT_EQ(tokens->Token(1)->Name, QStringLiteral(":="));
    // The value of := is the start of the loop: the text after it up to DOWNTO, without the
    // surrounding spaces.
    EXPECT_EQ(tokens->Token(1)->ValueText(QStringLiteral("FOR @i := 10 DOWNTO 1 DO @x := @i")), QStringLiteral("10"));
}

// Text nested the given number of times inside head ... tail.
QString nested(int depth, const QString &head, const QString &core, const QString &tail)
{
    // Depth 2 gives head, head, core, tail, tail. An empty tail suits statements that need no
    // closing word.
    return head.repeated(depth) + core + tail.repeated(depth);
}

TEST(KqyStatements, NestingIsCappedAtAThousandLevels)
{
    // The script's own list is the first level. Blocks of two statements keep the written text
    // flat, so the deepest allowed script is quick to read back.
    const int deepest = TKQYNestingGuard::kMaxDepth - 1;
    // With the limit at 1000, deepest is 999: that many BEGIN blocks inside the script's own list
    // fill the 1000 levels exactly.
    const QString blocks = QStringLiteral("@z := 0; ") +
                           nested(deepest, QStringLiteral("BEGIN @y := 1; "), QStringLiteral("@x := 1"), QStringLiteral(" END"));
    const Outcome fits = run(blocks, false);
    // An error text may quote the script, which is thousands of characters long here, so only its
    // first 200 are printed.
    EXPECT_TRUE(fits.message.isEmpty()) << qPrintable(fits.message.left(200));
    // Each level holds one @y assignment, so finding 999 of them in the written text shows that no
    // level was lost.
    EXPECT_EQ(fits.written.count(QStringLiteral("@y := 1;")), deepest);

    // One level more of each kind of nesting is refused with the error, not a full stack.
    const QString expected = QStringLiteral("语句嵌套超过1000层");
    // 1000 nested statements plus the script's own list make 1001 levels, the smallest number that
    // must fail.
    const int over = deepest + 1;
    struct Deep {
        // Printed in place of the script when an expectation fails, since the BEGIN script alone
        // has about 19,000 characters. The kinds differ in how they reach the next level: IF and
        // FOR through a single statement without BEGIN, FROM and JOIN through a SELECT in
        // parentheses, and each of them has to count towards the limit.
        const char *what;
        QString script;
    } deep[] = {
        {"BEGIN", QStringLiteral("@z := 0; ") +
                      nested(over, QStringLiteral("BEGIN @y := 1; "), QStringLiteral("@x := 1"), QStringLiteral(" END"))},
        {"IF", nested(over, QStringLiteral("IF a THEN "), QStringLiteral("@x := 1"), QString())},
        {"WHILE", nested(over, QStringLiteral("WHILE a DO BEGIN "), QStringLiteral("@x := 1"), QStringLiteral(" END"))},
        {"FOR", nested(over, QStringLiteral("FOR @i := 1 TO 2 DO "), QStringLiteral("@x := 1"), QString())},
        {"CREATE", nested(over, QStringLiteral("CREATE PROCEDURE P BEGIN "), QStringLiteral("@x := 1"), QStringLiteral(" END"))},
        {"FROM", nested(over, QStringLiteral("SELECT a FROM ("), QStringLiteral("SELECT b FROM t"), QStringLiteral(")"))},
        {"JOIN", nested(over, QStringLiteral("SELECT a FROM t JOIN ("), QStringLiteral("SELECT b FROM u"), QStringLiteral(")"))},
    };
    for (const Deep &d : deep) {
        const Outcome out = run(d.script, false);
        EXPECT_EQ(out.message, expected) << d.what;
        // The exact place is left open. It only has to lie inside the script and after its first
        // character, which shows that the error was raised at a nested statement and not reported
        // for the script as a whole.
        EXPECT_GT(out.position, 1) << d.what;
        EXPECT_LE(out.position, d.script.size()) << d.what;
    }
}

} // namespace kqystatements_test

// Statement lists written back with their layout, and the comment statements in them.
#include "kqy/kqycommentstatement.h"
#include "kqy/kqydeclarestatements.h"
#include "kqy/kqyfielddefs.h"
#include "kqy/kqyfields.h"
#include "kqy/kqyexprstatement.h"
#include "kqy/kqymapinfo.h"
#include "kqy/kqyparser.h"
#include "kqy/kqyselect.h"
#include "kqy/kqystatements.h"
#include "kqy/kqytokens.h"
#include "kqy/kqycustomdata.h"
#include "kxpengineinterfaces.h"

#include <gtest/gtest.h>

#include <memory>

namespace kqylists_test {

// A statement that declares the function its text names, as a function declaration does.
class TDeclaresFunction : public TKQYExprStatement {
    KQY_CONCRETE_CLASS(TDeclaresFunction)
public:
    // Answers for one name only, the statement's own text, compared without regard to case. For
    // another name it returns an empty interface, which tells the caller to look further.
    TIntf<IKXPFunction> DeclaredFunction(const QString &name) override
    {
        if (name.compare(Text, Qt::CaseInsensitive) != 0)
            return {};
        TIntf<TKQYCustomFunction> f = TIntf<TKQYCustomFunction>::Share(TVastoRefCntIntfObject::New<TKQYCustomFunction>(
            Text, false, uint8_t(11), -1, nullptr, QString(), QStringLiteral("KQY自定义函数")));
        // The function gets the data type center of the parser's own expression engine before it
        // is handed out, so both work with the same set of types.
        TIntf<IKXPDataTypeCenter> center = TIntf<IKXPDataTypeCenter>::Adopt(TKQYParser::ExpressionEngine()->dataTypeCenter());
        f->setDataTypeCenter(center.get());
        return TIntf<IKXPFunction>(f);
    }
    // Does nothing, because the text here is the name being declared and not an expression to be
    // checked.
    void Check(const QString &, TKQYCheckContext *, TKQYMapInfos *) override {}
};

// A statement with a body of statements, as the block statements have.
class TWithBody : public TKQYExprStatement {
    KQY_CONCRETE_CLASS(TWithBody)
public:
    // The statement owns its body. Body starts as null, so deleting it is harmless even if
    // Initialize never ran.
    ~TWithBody() override { delete Body; }
    void Initialize(TKQYMapInfos *map) override
    {
        TKQYExprStatement::Initialize(map);
        // The body is created with this statement as its parent. That link leads from the inner
        // list to the list around it, and the test of functions declared earlier depends on it to
        // find Outer from inside the body.
        Body = TKQYObject::Create<TKQYStatements>(this, map, 0, QString());
    }
    TKQYStatements *Body = nullptr;
};

// Parses and writes without a map and without a check, so the cases that use it test the layout
// alone, and their scripts may name tables and fields that exist nowhere.
QString rewritten(const QString &script)
{
    std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(script));
    return statements->GetText(0);
}

TEST(KqyLists, ScriptsWrittenWithTheirLayout)
{
    // Points the cases pin down: the gap before a trailing comment is kept while the comment's own
    // text is trimmed; an unclosed comment is written closed; a block comment before code moves to
    // a line above it; no semicolon follows a comment. Expression text stays as typed: "@b :=
    // @a+1" gets no spaces around its plus. A blank line follows INSERT ... SELECT but not INSERT
    // ... VALUES when an assignment comes next.
    struct Case {
        const char *script, *written;
    } cases[] = {
        {"", ""},
        {"a", "a;"},
        {"a; b", "a;\r\nb;"},
        {"a; // note\r\nb", "a; // note\r\nb;"},
        {"a;    //   note  \r\nb", "a;    // note\r\nb;"},
        {"// first\r\na", "// first\r\na;"},
        {"a;\r\n// own line\r\nb", "a;\r\n\r\n// own line\r\nb;"},
        {"a; /**/", "a; /**/"},
        {"/* one */ a", "/*one*/\r\na;"},
        {"a;\r\n/* one\r\n     two\r\n  three */", "a;\r\n\r\n/*one\r\ntwo\r\nthree*/"},
        {"BEGIN a; // in\r\n b; END; break", "a; // in\r\nb;\r\nBREAK;"},
        {"a; /* left open", "a; /*left open*/"},
        {"，// c\r\na", "// c\r\na;"},
        {"a; /* x */  /* y */\r\nb", "a; /*x*/  /*y*/\r\nb;"},
        {"a; // x\r\n\xef\xbc\x8c /* y */", "a; // x\r\n/*y*/"},
        {"@a:=1;@b := @a+1", "@a := 1;\r\n@b := @a+1;"},
        {"Declare Parameter @p: Integer; declare parameter @q: String(5) = 'x'; @a := 1",
         "DECLARE PARAMETER @p: Integer;\r\nDECLARE PARAMETER @q: String(5) = 'x';\r\n\r\n@a := 1;"},
        {"@a:=1;@b:=2", "@a := 1;\r\n@b := 2;"},
        {"@a:=1; select x from t; @b:=2", "@a := 1;\r\n\r\nSELECT x FROM t;\r\n\r\n@b := 2;"},
        {"@a:=1; insert into t select x from u; insert into t values (1); @b:=2",
         "@a := 1;\r\n\r\nINSERT INTO t SELECT x FROM u;\r\n\r\nINSERT INTO t VALUES (1);\r\n@b := 2;"},
        {"select x from t; // after\r\n@b:=2", "SELECT x FROM t; // after\r\n\r\n@b := 2;"},
        // A character of no statement before a comment does not make the comment trail code.
        {"\xef\xbc\x8c// c\r\nselect x from t", "// c\r\nSELECT x FROM t;"},
        {"a; // x\r\n\xef\xbc\x8c // y\r\nselect x from t", "a; // x\r\n// y\r\nSELECT x FROM t;"},
    };
    for (const Case &c : cases) {
        const QString written = rewritten(QString::fromUtf8(c.script));
        EXPECT_EQ(written, QString::fromUtf8(c.written)) << c.script << " -> " << qPrintable(written);
        // The written text is itself a script and has to come back unchanged, which covers each
        // expected layout as input too.
        EXPECT_EQ(rewritten(written), written) << c.script;
    }
}

TEST(KqyLists, CommentStatements)
{
    std::unique_ptr<TKQYStatements> list(TKQYParser::Parse(QStringLiteral("x;   // note  \r\n/* a\r\n   b */")));
    // An assertion rather than an expectation: the casts below rely on the comments being items 1
    // and 2, after the expression at 0.
    ASSERT_EQ(list->Count(), 3);
    auto *line = static_cast<TKQYLineCommentStatement *>(list->Item(1));
    EXPECT_EQ(line->Kind(), 3);
    EXPECT_EQ(line->CommentText, QStringLiteral("note"));
    EXPECT_TRUE(line->TrailsCode());
    // The gap counts the spaces between the semicolon and the comment, three in this script. The
    // block comment starts a new line and therefore trails nothing.
    EXPECT_EQ(line->GapWidth(), 3);
    auto *range = static_cast<TKQYRangeCommentStatement *>(list->Item(2));
    EXPECT_FALSE(range->TrailsCode());
    EXPECT_EQ(range->GetCommentText(), QStringLiteral("a\r\nb"));
    // The indent is applied to each line of the comment, not just the first, while the indent the
    // lines had in the script is gone.
    EXPECT_EQ(range->GetText(2), QStringLiteral("  /*a\r\n  b*/"));

    // A copy keeps where the comment stood; clearing a line comment keeps it too.
    std::unique_ptr<TKQYLineCommentStatement> copy(CloneAs(line));
    EXPECT_TRUE(copy->TrailsCode());
    EXPECT_EQ(copy->GapWidth(), 3);
    EXPECT_EQ(copy->CommentText, QStringLiteral("note"));
    copy->Clear();
    EXPECT_TRUE(copy->TrailsCode());
    std::unique_ptr<TKQYRangeCommentStatement> rangeCopy(CloneAs(range));
    EXPECT_EQ(rangeCopy->GetText(0), QStringLiteral("/*a\r\nb*/"));
    // The setter takes mixed line ends, trims each line and joins them with CR LF, so a comment
    // set from code has the same form as a parsed one.
    rangeCopy->SetCommentText(QStringLiteral(" x \r\ny\nz"));
    EXPECT_EQ(rangeCopy->GetCommentText(), QStringLiteral("x\r\ny\r\nz"));
}

TEST(KqyLists, SelectJoinsAndTheirLayout)
{
    // Each join type writes its own words.
    const char *const words[] = {"INNER JOIN u", "LEFT JOIN u", "RIGHT JOIN u", "FULL JOIN u", "CROSS JOIN u", "JOIN u"};
    std::unique_ptr<TKQYSelectJoin> join(TKQYObject::Create<TKQYSelectJoin>(nullptr, nullptr, 0, QString()));
    // The spaces around the name are trimmed, otherwise they would show in each of the texts
    // compared below.
    join->SetTable(QStringLiteral(" u "));
    for (uint8_t type = 0; type < 6; ++type) {
        join->JoinType = type;
        // The type is cast to int for the message because a uint8_t would be printed as a
        // character.
        EXPECT_EQ(join->GetText(2), QStringLiteral("  ") + QLatin1String(words[type])) << int(type);
    }
    join->JoinType = 1;
    join->AliasName = QStringLiteral("p");
    join->OnCondition->SetExpression(QStringLiteral("p.k = t.k"));
    EXPECT_EQ(GetObjectText(join.get()), QStringLiteral("LEFT JOIN u AS p ON p.k = t.k"));

    // A joined sub-select: "(" ends the line, the sub-select two columns deeper, ")" after it.
    join->SetTable(QStringLiteral("(SELECT k, Price FROM Prices WHERE Region = 1 UNION SELECT k, 0 FROM Extra)"));
    EXPECT_TRUE(join->TableName.isEmpty());
    EXPECT_EQ(join->GetText(2), QStringLiteral("  LEFT JOIN (\r\n"
                                               "    SELECT k, Price FROM Prices WHERE Region = 1\r\n"
                                               "    UNION\r\n"
                                               "    SELECT k, 0 FROM Extra) AS p ON p.k = t.k"));
    // The copy has to bring the sub-select along with the join's own fields, as the text is
    // written from both.
    std::unique_ptr<TKQYSelectJoin> copy(CloneAs(join.get()));
    EXPECT_EQ(GetObjectText(copy.get()), GetObjectText(join.get()));

    // A join with a table and a sub-select, or with neither, fails its check showing its text.
    join->TableName = QStringLiteral("u");
    const QString both = GetObjectText(join.get());
    // Returns the message of a failed check, or an empty string when the check passes, so a join
    // that is wrongly accepted shows as a mismatch.
    auto message = [](TKQYSelectJoin *j) {
        try {
            j->Check(QString(), nullptr, nullptr);
        } catch (const EKQYException &e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(message(join.get()), QStringLiteral("非法Join子句[") + both + QLatin1Char(']'));
    // An empty text clears the table name and the sub-select alike. The expected message has two
    // spaces after JOIN, where the source would stand.
    join->SetTable(QString());
    EXPECT_EQ(message(join.get()), QStringLiteral("非法Join子句[LEFT JOIN  AS p ON p.k = t.k]"));
    // A join does not parse itself, not even from well-formed text; it is filled through SetTable
    // and its fields, or by parsing a whole select.
    EXPECT_THROW(join->Parse(QStringLiteral("JOIN u"), nullptr, 1), EVastoError);

    // Joins read from a script, one a line when the block is long; a $macro source in
    // parentheses keeps its text.
    std::unique_ptr<TKQYStatements> list(TKQYParser::Parse(QStringLiteral(
        "select i.Code, i.Qty, p.Price from Items i join ($Prices) p on p.Code = i.Code cross join (select 1 AS One) o where i.Qty > 0")));
    auto *select = static_cast<TKQYSelectStatement *>(list->Statement(0));
    TKQYSelectJoins *joins = select->Block(0)->Joins;
    ASSERT_EQ(joins->Count(), 2);
    // The parentheses are not part of the name and are not written again, so ($Prices) comes out
    // as $Prices. The other source in parentheses is a select and becomes a sub-select of one
    // block.
    EXPECT_EQ(joins->Join(0)->TableName, QStringLiteral("$Prices"));
    EXPECT_EQ(joins->Join(0)->JoinType, 5);
    EXPECT_EQ(joins->Join(1)->SubSelect->BlockCount(), 1);
    EXPECT_EQ(list->GetText(0), QStringLiteral("SELECT i.Code, i.Qty, p.Price\r\n"
                                               "FROM Items AS i\r\n"
                                               "JOIN $Prices AS p ON p.Code = i.Code\r\n"
                                               "CROSS JOIN (\r\n"
                                               "  SELECT 1 AS One) AS o\r\n"
                                               "WHERE i.Qty > 0;"));
}

TEST(KqyLists, DeclarationsAndAssignments)
{
    // Script -> written text, or the message and the script position of the error.
    struct Case {
        const char *script, *written, *message;
        // Counted from 1 over the whole script, not within the statement. In "x; DECLARE @s:
        // String(9000)" the statement starts at 4, the opening parenthesis is at 22 and the error
        // is at 23, the first digit. Errors about a statement as a whole, such as a missing type,
        // give the statement's start instead. 0 means no error.
        int position;
    } cases[] = {
        {"DEFINE c = 'abc'", "DEFINE c = 'abc'", "", 0},
        {"define c=10", "DEFINE c = 10", "", 0},
        {"DEFINE c = abc", "", "非法常量值[abc]", 12},
        {"DEFINE c = 1 + 2", "", "常量不支持表达式，或语句后缺分号", 13},
        {"DEFINE c 1", "", "缺赋值号=", 10},
        {"DEFINE 1c = 1", "", "[1]错误，常量名只能由字母/下划线开头", 8},
        {"DECLARE @a, @b: Integer = 0", "DECLARE @a, @b: Integer = 0", "", 0},
        {"declare @s: string(50)", "DECLARE @s: String(50)", "", 0},
        {"DECLARE @l: IntegerList = 1, 2", "DECLARE @l: IntegerList = (1, 2)", "", 0},
        {"x; DECLARE @s: String(9000)", "", "数据类型[String(9000)]扩展信息非法，必须在0和8000之间", 23},
        {"DECLARE @s: String(x)", "", "数据类型[String(x)]扩展信息非法", 20},
        {"DECLARE @a Integer", "", "非法语句[DECLARE @a Integer], 缺变量数据类型声明", 1},
        {"DECLARE @a: Integer 5", "", "变量声明语句后缺分号", 21},
        {"DECLARE @a: Integer = 1, 2", "", "非法缺省值[1, 2]", 22},
        {"DECLARE @x: Text", "", "Declare中不允许使用Text、Blob、TextList、BlobList数据类型", 1},
        {"DECLARE @1a: Integer", "", "[1a]错误，变量只能由字母/下划线开头", 9},
        {"DECLARE PARAMETER @a, @b: Integer", "", "参数定义中变量个数只能为1", 1},
        {"@a := x + 1", "@a := x + 1", "", 0},
        {"  @a := 1 +", "", "表达式[1 +]错误\r\n\r\n详细信息：Invalid expression. Operand is expected", 11},
    };
    for (const Case &c : cases) {
        const QString script = QString::fromUtf8(c.script);
        QString message, written;
        int position = 0;
        try {
            TKQYMapInfos map;
            std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(script, &map));
            // Parsing and checking share one try block, so a case states the message and position
            // without saying which of the two steps raises it.
            statements->Check(QString(), nullptr, &map);
            // Only the last statement is written, and by itself rather than through the list,
            // which is why the expected texts have no closing semicolon.
            written = statements->Statement(statements->Count() - 1)->GetText(0);
        } catch (const EKQYException &e) {
            message = e.Message();
            position = e.Position;
        }
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.script << " -> " << qPrintable(message);
        EXPECT_EQ(position, c.position) << c.script;
        // The written text is compared only where no error is expected; after an error it is still
        // empty.
        if (!*c.message) {
            EXPECT_EQ(written, QString::fromUtf8(c.written)) << c.script << " -> " << qPrintable(written);
        }
    }

    // An assignment read on its own needs its ":=".
    try {
        std::unique_ptr<TKQYAssignVarStatement> a(TKQYObject::Create<TKQYAssignVarStatement>(nullptr, nullptr, 1, QStringLiteral("@a = 1")));
        ADD_FAILURE() << "parsed without :=";
    } catch (const EKQYException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("缺赋值号:="));
        // In "@a = 1" the fourth character is the equals sign, found where the assignment sign
        // should stand.
        EXPECT_EQ(e.Position, 4);
    }

    // A DEFINE inlines its value into the later statements of the walk; clearing it raises nothing.
    std::unique_ptr<TKQYStatements> script(TKQYParser::Parse(QStringLiteral("@x := c; DEFINE c = 5; @a := c + 1; DECLARE @b: Integer = c")));
    // Both maps are empty, so no identifier is renamed and the constant's value is the only change
    // to be seen. The order of statements matters: "@x := c" comes before the DEFINE and keeps c,
    // while the two statements after it get 5.
    TKQYRenameMap none(10, false), second(10, false);
    script->RenameIdentifiers(&none, &second);
    EXPECT_EQ(script->GetText(0), QStringLiteral("@x := c;\r\nDEFINE c = 5;\r\n@a := 5 + 1;\r\nDECLARE @b: Integer = 5;"));
    auto *define = static_cast<TKQYDefineConstStatement *>(script->Item(1));
    EXPECT_EQ(define->ValueType, kqyInteger);
    // The same object serves the value cases below, so it also has to accept a new value after
    // being cleared.
    define->Clear();
    EXPECT_EQ(define->ConstValue, QString());

    struct ValueCase {
        const char *value;
        int type;
    } values[] = {{"'abc'", kqyString}, {"10", kqyInteger}, {"4000000000", kqyInt64}, {"1.5", kqyFloat}, {"true", kqyBoolean}};
    for (const ValueCase &v : values) {
        TKQYDefineConstStatement *d = define;
        d->SetConstValue(QString::fromUtf8(v.value));
        EXPECT_EQ(d->ValueType, v.type) << v.value;
    }

    // A long list of assignments continues on a new line at its indent.
    std::unique_ptr<TKQYAssignVarStatements> list(TKQYObject::Create<TKQYAssignVarStatements>(
        nullptr, nullptr, 1, QStringLiteral("@alpha := 1111111111, @beta := 2222222222, @gamma := 3333333333, @delta := 4444444444, @omega := 5555555555")));
    // The first line holds four assignments in 89 characters, its indent and the trailing space
    // included; the fifth would bring it to 109. The break comes after the comma and its space, so
    // that space stays at the end of the line.
    EXPECT_EQ(list->GetText(2), QStringLiteral("  @alpha := 1111111111, @beta := 2222222222, @gamma := 3333333333, @delta := 4444444444, \r\n"
                                               "  @omega := 5555555555"));
}

TEST(KqyLists, FieldDefinitions)
{
    // Definition -> written text, or the message and its position (the definition starts at 1).
    struct Case {
        const char *text, *written, *message;
        int position;
    } cases[] = {
        {"ID: Integer Identity Primary Key", "ID: Integer IDENTITY(1, 1) PRIMARY KEY", "", 0},
        {"Code: String(20) Not Null Unique", "Code: String(20) UNIQUE NOT NULL", "", 0},
        {"x: integer index desc references [#m] check (x > 0) delete cascade",
         "x: Integer REFERENCES [#m] INDEX DESC CHECK (x > 0) DELETE CASCADE ", "", 0},
        {"x: Integer Index Unique Null Clustered", "x: Integer UNIQUE CLUSTERED INDEX", "", 0},
        {"x: Integer Default 0", "x: Integer DEFAULT (0)", "", 0},
        {"x: Integer Default (0)", "x: Integer DEFAULT (0)", "", 0},
        {"x: Integer Identity(-1, 2) Update Cascade", "x: Integer IDENTITY(-1, 2) UPDATE CASCADE ", "", 0},
        {"x Integer", "", "当前位置必须是冒号", 3},
        {"x: Number", "", "数据类型[Number]非法", 4},
        {"x: String(abc)", "", "数据类型[String(abc)]扩展信息非法", 10},
        {"x: String(8001)", "", "数据类型[String(8001)]扩展信息非法，必须在0和8000之间", 10},
        {"x: Integer(3)", "", "数据类型[Integer(3)]扩展信息非法，只允许1、2、4", 11},
        {"x: Integer Not Empty", "", "非法关键字Not Empty", 16},
        {"x: Integer Primary Index", "", "非法关键字primary Index", 20},
        {"x: Integer Foo", "", "非法关键字Foo", 12},
        {"x: Integer Delete", "", "非法关键字Delete ", 12},
        {"x: Integer Identity(5)", "", "非法Identity定义(5)", 20},
        {"x: Integer Identity(a, 1)", "", "非法IdentitySeed值(a, 1)", 20},
        {"x: Integer Identity(1, @i)", "", "非法IdentityIncrement值(1, @i)", 20},
        {"@x: Integer", "", "字段名[@x]非法，不能以@打头", 1},
        {"   ", "", "字段定义内容不能为空", 1},
    };
    for (const Case &c : cases) {
        QString message, written;
        int position = 0;
        try {
            std::unique_ptr<TKQYFieldDef> def(TKQYObject::Create<TKQYFieldDef>(nullptr, nullptr, 1, QString::fromUtf8(c.text)));
            written = def->GetText(0);
            // The written text is parsed again inside the same try block, so if it could not be
            // read back, the case would fail with an unexpected message.
            std::unique_ptr<TKQYFieldDef> again(TKQYObject::Create<TKQYFieldDef>(nullptr, nullptr, 1, written));
            EXPECT_EQ(again->GetText(0), written) << c.text;
        } catch (const EKQYException &e) {
            message = e.Message();
            position = e.Position;
        }
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.text << " -> " << qPrintable(message);
        EXPECT_EQ(position, c.position) << c.text;
        if (!*c.message) {
            EXPECT_EQ(written, QString::fromUtf8(c.written)) << c.text << " -> " << qPrintable(written);
        }
    }

    std::unique_ptr<TKQYCreateTableFieldDefs> defs(TKQYObject::Create<TKQYCreateTableFieldDefs>(
        nullptr, nullptr, 1, QStringLiteral("a: Integer Identity(1, 2), , b: String")));
    // The empty piece between the two commas is skipped and makes no definition, hence two and not
    // three.
    ASSERT_EQ(defs->Count(), 2);
    EXPECT_EQ(defs->GetText(2), QStringLiteral("  a: Integer IDENTITY(1, 2),\r\n  b: String"));
    std::unique_ptr<TKQYFieldDefs> copy(CloneAs<TKQYFieldDefs>(defs.get()));
    EXPECT_EQ(copy->GetText(0), QStringLiteral("a: Integer IDENTITY(1, 2),\r\nb: String"));
    // The seed is validated when it is set, so a value that is not a number is refused here and
    // not first by a later check.
    EXPECT_THROW(copy->FieldDef(0)->SetIdentitySeed(QStringLiteral("x")), EKQYException);
    // Turning identity off also empties the seed, so no old value can come back into the text if
    // identity is turned on again.
    copy->FieldDef(0)->SetIsIdentity(false);
    EXPECT_EQ(copy->FieldDef(0)->IdentitySeed, QString());

    // A table variable holds its definitions, written between lines of their own.
    TKQYMapInfos map;
    std::unique_ptr<TKQYStatements> table(TKQYParser::Parse(QStringLiteral("DECLARE @t: Table (ID: Integer Primary Key, Name: String(20) Default 'x')"), &map));
    table->Check(QString(), nullptr, &map);
    EXPECT_EQ(table->GetText(0), QStringLiteral("DECLARE @t: Table\r\n(\r\n  ID: Integer PRIMARY KEY, Name: String(20) DEFAULT ('x')\r\n);"));
    // A table variable without definitions parses; it is the check that refuses it.
    std::unique_ptr<TKQYStatements> bare(TKQYParser::Parse(QStringLiteral("DECLARE @t: Table")));
    EXPECT_THROW(bare->Check(QString(), nullptr, nullptr), EKQYException);
}

// Builds one item from its text and returns the text it writes. On an error it returns an empty
// string and fills message and position, where given. On success it leaves those two untouched, so
// callers have to start them as empty and 0. Name is set only when the item parses. T needs a
// FieldName member even if no name is asked for, because the line that reads it is compiled either
// way.
template <class T>
QString fieldText(const char *text, QString *message = nullptr, int *position = nullptr, QString *name = nullptr)
{
    try {
        TKQYMapInfos map;
        std::unique_ptr<T> item(TKQYObject::Create<T>(nullptr, &map, 1, QString::fromUtf8(text)));
        if (name)
            *name = item->FieldName;
        return item->GetText(0);
    } catch (const EKQYException &e) {
        if (message)
            *message = e.Message();
        if (position)
            *position = e.Position;
    }
    return QString();
}

TEST(KqyLists, SelectUpdateAndOrderItems)
{
    // The name is what the result column is called: the alias if there is one, else a plain
    // field's own name or the last part of a ~ path. An expression or a qualified field such as
    // T.X has none. An alias equal to the name the field already has is not written. In "X AS 1y"
    // position 6 is the start of the alias, while a bad name inside the brackets of T.*-[...] is
    // reported at 1.
    struct Case {
        const char *text, *written, *name, *message;
        int position;
    } selects[] = {
        {"A", "A", "A", "", 0},
        {"A + B", "A + B", "", "", 0},
        {"A + B as Total", "A + B AS Total", "Total", "", 0},
        {"~Unit.Name", "~Unit.Name", "Name", "", 0},
        {"~Unit.Name AS Name", "~Unit.Name", "Name", "", 0},
        {"*", "*", "*", "", 0},
        {"T.*", "T.*", "T.*", "", 0},
        {"T.*-[A, B]", "T.*-[A, B]", "T.*-[A, B]", "", 0},
        {"@T.*", "@T.*", "@T.*", "", 0},
        {"T.X", "T.X", "", "", 0},
        {"T.*-[A, 1B]", "", "", "[1B]错误，字段名只能由字母/下划线开头", 1},
        {"X AS 1y", "", "", "[1y]错误，字段名只能由字母/下划线开头", 6},
    };
    for (const Case &c : selects) {
        QString message, name;
        int position = 0;
        const QString written = fieldText<TKQYSelectField>(c.text, &message, &position, &name);
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.text << " -> " << qPrintable(message);
        EXPECT_EQ(position, c.position) << c.text;
        EXPECT_EQ(written, QString::fromUtf8(c.written)) << c.text << " -> " << qPrintable(written);
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.text;
    }
    // In "Qty Qty + 1" the error is at 5, where the equals sign was expected; in "Qty =" it is at
    // 6, just behind the sign.
    const Case updates[] = {
        {"Qty = Qty + 1", "Qty = Qty + 1", "Qty", "", 0},
        {"Qty Qty + 1", "", "", "非法语句[Qty Qty + 1]，缺等于号=", 5},
        {"Qty =  ", "", "", "非法语句[Qty =]，缺赋值表达式", 6},
        {"@q = 1", "", "", "字段名[@q]非法，不能以@打头", 1},
    };
    for (const Case &c : updates) {
        QString message, name;
        int position = 0;
        const QString written = fieldText<TKQYUpdateField>(c.text, &message, &position, &name);
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.text << " -> " << qPrintable(message);
        EXPECT_EQ(position, c.position) << c.text;
        EXPECT_EQ(written, QString::fromUtf8(c.written)) << c.text;
    }
    // ASC and DESC count only as the last word. "Asc(x) + 1" is an ordinary expression, and in "x
    // DESC y" the word stays inside the text and the order remains ascending. ASC by itself leaves
    // an empty expression.
    struct OrderCase {
        const char *text, *written;
        bool descending;
    } orders[] = {
        {"a + b ASC", "a + b", false}, {"a desc", "a Desc", true}, {"ASC", "", false}, {"Asc(x) + 1", "Asc(x) + 1", false},
        {"x DESC y", "x DESC y", false},
    };
    for (const OrderCase &c : orders) {
        std::unique_ptr<TKQYOrderBy> item(TKQYObject::Create<TKQYOrderBy>(nullptr, nullptr, 1, QString::fromUtf8(c.text)));
        EXPECT_EQ(item->GetText(0), QString::fromUtf8(c.written)) << c.text;
        EXPECT_EQ(item->Descending, c.descending) << c.text;
    }
    std::unique_ptr<TKQYOrderBys> orderList(TKQYObject::Create<TKQYOrderBys>(nullptr, nullptr, 1, QStringLiteral("a desc, b")));
    EXPECT_EQ(orderList->GetText(0), QStringLiteral("a Desc, b"));

    // Properties follow the field as ":[...]" and are written behind the alias, with the spaces
    // around their equals signs removed. " AS X" has no expression, so X becomes the field itself
    // and no AS is written.
    const Case gets[] = {
        {"Name", "Name", "Name", "", 0},
        {"Qty * Price AS Amount", "Qty * Price AS Amount", "Amount", "", 0},
        {"~Unit.Name", "~Unit.Name", "Name", "", 0},
        {"Code:[DisplayName=编码]", "Code:[DisplayName=编码]", "Code", "", 0},
        {"~Unit.Name:[DisplayName=单位]", "~Unit.Name:[DisplayName=单位]", "Name", "", 0},
        {"A + B as Total:[DisplayName = 合计, Width=10]", "A + B AS Total:[DisplayName=合计, Width=10]", "Total", "", 0},
        {"* ", "*", "*", "", 0},
        {" AS X", "X", "X", "", 0},
        {"Code:DisplayName", "", "", "[Code:DisplayName]错误，字段名只能包含字母/数字/下划线", 1},
        {"Code:[a=1] x", "", "", "非法语句[Code]，扩展属性必须用[]括起来", 1},
        {"A + B AS *", "", "", "非法语句[A + B AS *]，通配符*的字段不能带AS子句", 1},
        {"A AS :[x=1]", "", "", "非法语句[A AS :[x=1]]，缺字段名", 1},
    };
    for (const Case &c : gets) {
        QString message, name;
        int position = 0;
        const QString written = fieldText<TKQYGetTableField>(c.text, &message, &position, &name);
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.text << " -> " << qPrintable(message);
        EXPECT_EQ(position, c.position) << c.text;
        EXPECT_EQ(written, QString::fromUtf8(c.written)) << c.text << " -> " << qPrintable(written);
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.text;
    }
    std::unique_ptr<TKQYGetTableFields> getList(TKQYObject::Create<TKQYGetTableFields>(
        nullptr, nullptr, 1, QStringLiteral("A, B, Code:[DisplayName=编码], C, D")));
    // A field with properties takes a line to itself, and the plain fields before and after it
    // share theirs.
    EXPECT_EQ(getList->GetText(2), QStringLiteral("  A, B,\r\n  Code:[DisplayName=编码],\r\n  C, D"));

    // Update lists fold onto one line when they fit; select lists break around explicit aliases
    // and at 100 columns, and fold back when the whole list fits 90.
    std::unique_ptr<TKQYUpdateFields> sets(TKQYObject::Create<TKQYUpdateFields>(nullptr, nullptr, 1, QStringLiteral("A = 1, B = 2")));
    EXPECT_EQ(sets->GetText(2), QStringLiteral("  A = 1, B = 2"));
    std::unique_ptr<TKQYSelectFields> aliased(TKQYObject::Create<TKQYSelectFields>(nullptr, nullptr, 1, QStringLiteral("A, B + 1 AS C, D")));
    EXPECT_EQ(aliased->GetText(0), QStringLiteral("A, B + 1 AS C, D"));
    // Twelve names, ten of 14 characters and two of 15, with eleven separators of two make 192
    // characters, so the list cannot stay within 100 columns.
    QString wide;
    for (int i = 0; i < 12; ++i)
        wide += QStringLiteral("%1LongFieldName%2").arg(i ? QStringLiteral(", ") : QString()).arg(i);
    std::unique_ptr<TKQYSelectFields> many(TKQYObject::Create<TKQYSelectFields>(nullptr, nullptr, 1, wide));
    const QString written = many->GetText(4);
    // Looks for a break followed by the indent of four without fixing which field starts the new
    // line. The parse below shows that the breaks and indents do not become part of the fields.
    EXPECT_TRUE(written.contains(QLatin1String(",\r\n    LongFieldName"))) << qPrintable(written);
    std::unique_ptr<TKQYSelectFields> again(TKQYObject::Create<TKQYSelectFields>(nullptr, nullptr, 1, written));
    EXPECT_EQ(again->GetText(4), written);
}

TEST(KqyLists, FunctionsDeclaredEarlierInTheListResolve)
{
    // A call checks when a statement before it declares the function, in this list or in the
    // list around it, and not when the declaration comes after it.
    TKQYMapInfos map;
    std::unique_ptr<TKQYStatements> outer(TKQYParser::Parse(QStringLiteral("x"), &map));
    // Goes in ahead of x, so the outer list reads Outer, x and then the block. The declaration
    // thus stands before the statement whose body calls it.
    outer->Insert(0, TKQYObject::Create<TDeclaresFunction>(outer.get(), &map, 1, QStringLiteral("Outer")));
    auto *block = TKQYObject::Create<TWithBody>(outer.get(), &map, 1, QStringLiteral("b"));
    outer->Add(block);
    TKQYStatements *inner = block->Body;
    inner->Add(TKQYObject::Create<TKQYExprStatement>(inner, &map, 1, QStringLiteral("Outer() + Mine(1)")));
    inner->Add(TKQYObject::Create<TDeclaresFunction>(inner, &map, 1, QStringLiteral("Mine")));
    auto *early = static_cast<TKQYExprStatement *>(inner->Item(0));
    // No check context is passed, so the functions have to be found through the statements
    // themselves. Outer is found in the list around the block, but Mine is declared only after the
    // call, and that makes the check fail.
    EXPECT_THROW(early->Check(QString(), nullptr, &map), EKQYException);
    // The inner list now reads Mine, the call, Mine. The pointer still refers to the call,
    // although it has moved from 0 to 1, and the same check now passes.
    inner->Insert(0, TKQYObject::Create<TDeclaresFunction>(inner, &map, 1, QStringLiteral("Mine")));
    EXPECT_NO_THROW(early->Check(QString(), nullptr, &map));
}

TEST(KqyLists, ClauseTokens)
{
    const QString text = QStringLiteral("SELECT a, b FROM t WHERE x > 1");
    TKQYTokens tokens;
    // Positions count from 1, and the end is one past the word: SELECT fills 1 to 6, so its end is
    // 7. A clause runs from the end of its token to the start of the next: FROM ends at 17 and
    // WHERE starts at 20, which leaves " t ", trimmed to "t".
    tokens.AddToken(QStringLiteral("select"), 1, 7);
    tokens.AddToken(QStringLiteral("From"), 13, 17);
    tokens.AddToken(QStringLiteral("where"), 20, 25);
    EXPECT_EQ(tokens.Token(0)->Name, QStringLiteral("SELECT"));
    EXPECT_EQ(tokens.ClauseText(text, QStringLiteral("FROM")), QStringLiteral("t"));
    // Names are stored in capitals and looked up in either case. The last token has no successor,
    // so its clause runs to the end of the text. A clause that is not there gives an empty string.
    EXPECT_EQ(tokens.ClauseText(text, QStringLiteral("Where")), QStringLiteral("x > 1"));
    EXPECT_EQ(tokens.ClauseText(text, QStringLiteral("Order")), QString());
    // Removing FROM renumbers the tokens after it, so WHERE moves from 2 to 1. The clause of
    // SELECT now reaches as far as WHERE and takes in "FROM t", and index 2 is out of range and
    // raises.
    tokens.DeleteToken(1);
    EXPECT_EQ(tokens.Token(1)->Index, 1);
    EXPECT_EQ(tokens.Token(0)->ValueText(text), QStringLiteral("a, b FROM t"));
    EXPECT_THROW(tokens.Token(2), EVastoError);
}

} // namespace kqylists_test

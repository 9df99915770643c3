/*
 * Feeds insert, update and delete texts to their parse functions and compares what was stored,
 * what is printed back and what a check against a test model reports. Each kind of statement has a
 * table of cases and a function that flattens the parsed object to one line. expectStatement()
 * takes a row through the three steps, and expectErrors() covers texts whose parse has to throw.
 * The last test gets all three kinds out of a single script.
 */
#include "ktbexception.h"
#include "ktbqlcontrol.h"
#include "ktbqlmodify.h"
#include "ktbqlscanner.h"
#include "ktbqltestmodel.h"
#include <gtest/gtest.h>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbqlmodify_test {

namespace {

// Code 0 with a null message means that nothing was thrown; the parse errors tested here carry -1.
struct Raised {
    int code = 0;
    QString message;
};

// Turning the exception into a value lets a loop over cases go on to its next row after an error.
template <class F> Raised raised(F f)
{
    try {
        f();
    } catch (const KTBException &e) {
        return {e.code(), e.message()};
    }
    return {0, QString()};
}

QString items(const CSQLFieldInfoList *list)
{
    if (!list)
        return QStringLiteral("<none>");
    QStringList out;
    for (const CSQLFieldInfo *f : *list)
        out << f->nameText() + QLatin1Char('=') + f->expression;
    return out.join(QLatin1Char('|'));
}

// The slash is written even without a database: T gives "/T", db.T gives "db/T", and a statement
// with no table gives a lone "/".
QString tableOf(const CSQLTableInfo &info)
{
    return info.databaseName + QLatin1Char('/') + info.tableName;
}

// Parses, prints with the indent and checks against an empty model: the stored parts, the
// printed text, and the check's message (empty when it passes).
template <class Parse, class Describe>
void expectStatement(Parse parse, Describe describe, const char *text, const char *expected, int indent,
                     const char *printed, const char *checkMessage)
{
    // All rows fail on the same lines below, so the trace is what tells which statement was at
    // fault.
    SCOPED_TRACE(text);
    // The parse function hands back a raw pointer that the caller has to free, and the unique_ptr
    // does so on every way out.
    std::unique_ptr<CSQLTableInfo> info(parse(QString::fromUtf8(text)));
    EXPECT_EQ(describe(*info), QString::fromUtf8(expected));
    // Printing comes before the check, so the text shows the statement as the parser left it.
    EXPECT_EQ(info->toString(indent), QString::fromUtf8(printed));
    // The model and the variable list are new for each row, so a variable that a statement names
    // is unknown here. "insert into @v values (1)" therefore parses and prints, and fails in the
    // check alone.
    ktbqltest::TestModel model;
    KInterfaceObjectList<IKTBQLVariable *> variables(true);
    // A check that passes leaves a null message, which QString compares as equal to the empty text
    // in the table.
    EXPECT_EQ(raised([&] { info->check(&model, variables); }).message, QString::fromUtf8(checkMessage));
}

template <class Parse> void expectErrors(Parse parse, std::initializer_list<std::pair<const char *, const char *>> cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        // If the parse wrongly succeeds, the object is deleted and raised() gives code 0 with no
        // message, so the row fails without a leak.
        const Raised r = raised([&] { delete parse(QString::fromUtf8(c.first)); });
        EXPECT_EQ(r.message, QString::fromUtf8(c.second));
        EXPECT_EQ(r.code, -1);
    }
}

TEST(InsertStatement, ParsePrintCheck)
{
    // Commas inside quotes or inner brackets do not part the values: (1, 'x,y') holds two values,
    // and so does (f(1, 2),3). Names and values are paired by position. Extra brackets around one
    // item are dropped, so ((a)) is stored as a.
    const struct {
        const char *text;
        const char *expected;
        int indent;
        // The printed text is normalised: keywords in lower case, a blank after each comma, and
        // field attributes left out, so ID:[Size=4; Key] is printed as ID.
        const char *printed;
        // The check also looks into a select that supplies the rows, as the Group By fault shows.
        // Field names are compared without regard to case, so a and A count as repeated.
        const char *check;
    } cases[] = {
        {"insert into T (a, b) values (1, 'x,y')", "/T names a=1|b='x,y'", 0, "insert into T (a, b)\r\nvalues(1, 'x,y')", ""},
        {"insert into T values (1, 2)", "/T values =1|=2", 0, "insert into T \r\nvalues(1, 2)", ""},
        {"INSERT INTO db.T:F(a,b) VALUES(f(1, 2),3)", "db/T:F names a=f(1, 2)|b=3", 2,
         "  insert into db.T:F (a, b)\r\n  values(f(1, 2), 3)", ""},
        {"insert values (1)", "/ values =1", 0, "insert \r\nvalues(1)", ""},
        {"insert into T ((a)) values ((1))", "/T names a=1", 0, "insert into T (a)\r\nvalues(1)", ""},
        {"insert into T (ID:[Size=4; Key]) values (1)", "/T names ID:[Size=4; Key]=1", 0,
         "insert into T (ID)\r\nvalues(1)", ""},
        {"insert into T select a from U", "/T select", 0, "insert into T \r\nselect\r\n  a\r\nfrom U", ""},
        {"insert into T select a from U group by b", "/T select", 0,
         "insert into T \r\nselect\r\n  a\r\nfrom U\r\ngroup by b", "Group By field b does not exist"},
        {"insert into T (a, A) values (1, 2)", "/T names a=1|A=2", 0, "insert into T (a, A)\r\nvalues(1, 2)",
         "Field name A is repeated"},
        {"insert into @v values (1)", "/@v values =1", 0, "insert into @v \r\nvalues(1)", "Variable v is not defined"},
    };
    // static_cast makes no check at run time, so this function may be paired only with
    // parseInsertStatement.
    const auto describe = [](const CSQLTableInfo &base) {
        const auto &info = static_cast<const CSQLInsertInfo &>(base);
        EXPECT_EQ(info.kind(), 2);
        EXPECT_NE(!info.fields, !info.select); // exactly one of the two
        // With a select as the source there is no field list to show; its content is compared
        // through the printed text.
        if (info.select)
            return tableOf(info) + QStringLiteral(" select");
        return tableOf(info) + (info.noFieldNames ? QStringLiteral(" values ") : QStringLiteral(" names "))
            + items(info.fields.get());
    };
    for (const auto &c : cases)
        expectStatement(parseInsertStatement, describe, c.text, c.expected, c.indent, c.printed, c.check);
}

TEST(InsertStatement, Errors)
{
    // A second group of values is not accepted: "(1), (2)" gets the same message as a list without
    // brackets. An error in the select part counts positions from the start of that select, so the
    // 7 in the last row is the place of From in "select from U", not in the whole insert.
    expectErrors(parseInsertStatement,
                 {
                     {"insert into T (a) values (1, 2)", "Field name does not match with number of field value"},
                     {"insert into T a values (1)", "Left and right parenthesis are missing in List of Field Name"},
                     {"insert into T values 1", "Left and right parenthesis are missing in List of Field Value"},
                     {"insert into T values (1), (2)", "Left and right parenthesis are missing in List of Field Value"},
                     {"insert into T (a) (1)", "Invalid Insert statement"},
                     {"insert into T values ()", "Invalid Insert statement"},
                     {"insert into T", "Invalid Insert statement"},
                     {"insert", "Invalid Insert statement"},
                     {"insert into T (a:b) values (1)", "Field attribute must be enclosed in []"},
                     {"insert into T select from U", "Identifier U at 7 character is invalid"},
                 });
}

TEST(UpdateStatement, ParsePrintCheck)
{
    // Where starts the clause only as a word of its own outside brackets: "(a where b)" and
    // "b+where" stay part of the expression. The first such Where makes the cut, and a later one
    // stays in its text, as in "b = 1 where c". The first equal sign parts name and expression, so
    // 'p=q' stays whole.
    const struct {
        const char *text;
        const char *expected;
        int indent;
        // Later assignments line up under the first one, four columns further in for the width of
        // "set ". With an indent of 2 the second assignment therefore starts after six blanks.
        const char *printed;
        // A table name such as 1T gets through the parser and is refused only here.
        const char *check;
    } cases[] = {
        {"update T set a = 1, b = a + 1 where c = 2", "/T a=1|b=a + 1 where c = 2", 0,
         "update T\r\nset a = 1, \r\n    b = a + 1\r\nwhere c = 2", ""},
        {"update T set a = 1, b = 2 where c", "/T a=1|b=2 where c", 2,
         "  update T\r\n  set a = 1, \r\n      b = 2\r\n  where c", ""},
        {"update T set x = (a where b)", "/T x=(a where b)", 0, "update T\r\nset x = (a where b)", ""},
        {"update T set a = b+where", "/T a=b+where", 0, "update T\r\nset a = b+where", ""},
        {"update T set a = 'p=q' WHERE b = 1 where c", "/T a='p=q' where b = 1 where c", 0,
         "update T\r\nset a = 'p=q'\r\nwhere b = 1 where c", ""},
        {"update set a = 1", "/ a=1", 0, "update \r\nset a = 1", ""},
        {"update 表一 set 金额 = 1 where 编号 = '甲'", "/表一 金额=1 where 编号 = '甲'", 0,
         "update 表一\r\nset 金额 = 1\r\nwhere 编号 = '甲'", ""},
        {"update db.T set a = 1 where", "db/T a=1 where ", 0, "update db.T\r\nset a = 1\r\nwhere ", ""},
        {"update T set", "/T <none>", 0, "update T\r\nset ", ""},
        {"update T set a = 1, A = 2", "/T a=1|A=2", 0, "update T\r\nset a = 1, \r\n    A = 2", "Field name A is repeated"},
        {"update 1T set a = 1", "/1T a=1", 0, "update 1T\r\nset a = 1",
         "[1T] errorTable NameCan start with alphabe/underline only"},
    };
    const auto describe = [](const CSQLTableInfo &base) {
        const auto &info = static_cast<const CSQLUpdateInfo &>(base);
        EXPECT_EQ(info.kind(), 4);
        QString s = tableOf(info) + QLatin1Char(' ') + items(info.setList.get());
        // Tests the pointer and not the text: a Where with nothing after it is stored with an
        // empty text and is still printed.
        if (info.where)
            s += QStringLiteral(" where ") + info.where->text;
        return s;
    };
    for (const auto &c : cases)
        expectStatement(parseUpdateStatement, describe, c.text, c.expected, c.indent, c.printed, c.check);
}

TEST(UpdateStatement, Errors)
{
    // The Where part is cut off first, so its equal sign does not count for "a where b = 1", and
    // the message quotes just a. An empty name or an empty value gets the same message as a
    // missing sign. The text quoted is the single assignment, not the whole list.
    expectErrors(parseUpdateStatement,
                 {
                     {"update T set a where b = 1", "Invalid Set sub-statement a, equal sign is missing"},
                     {"update T set a = 1, = 2", "Invalid Set sub-statement = 2, equal sign is missing"},
                     {"update T set a =", "Invalid Set sub-statement a =, equal sign is missing"},
                     {"update T a = 1", "Set sub-statement is missing"},
                     {"update", "Set sub-statement is missing"},
                 });
}

TEST(DeleteStatement, ParsePrintCheck)
{
    // The table may be left out when there is a Where. Blanks around the colon are dropped, so
    // "db.T : F" is stored and printed as db.T:F.
    const struct {
        const char *text;
        const char *expected;
        int indent;
        const char *printed;
        const char *check;
    } cases[] = {
        {"delete from T", "/T", 0, "delete from T", ""},
        {"delete from T where c = 1", "/T where c = 1", 0, "delete from T where c = 1", ""},
        {"DELETE WHERE c = 1", "/ where c = 1", 3, "   delete where c = 1", ""},
        {"delete from db.T : F where x", "db/T:F where x", 0, "delete from db.T:F where x", ""},
        {"delete from @t", "/@t", 0, "delete from @t", "Variable t is not defined"},
    };
    // May be paired only with parseDeleteStatement, as the cast to the delete type is not checked
    // at run time.
    const auto describe = [](const CSQLTableInfo &base) {
        const auto &info = static_cast<const CSQLDeleteInfo &>(base);
        EXPECT_EQ(info.kind(), 3);
        return tableOf(info) + (info.where ? QStringLiteral(" where ") + info.where->text : QString());
    };
    for (const auto &c : cases)
        expectStatement(parseDeleteStatement, describe, c.text, c.expected, c.indent, c.printed, c.check);
}

TEST(DeleteStatement, Errors)
{
    // A lone "delete" has a message of its own. Without From, the text after the keyword has to be
    // a Where, so "delete T" is reported as lacking one and T is not taken as the table.
    expectErrors(parseDeleteStatement, {
                                           {"delete", "Invalid Delete statement"},
                                           {"delete T", "Where sub-statement is missing"},
                                           {"delete from T c = 1", "Where sub-statement is missing"},
                                       });
}

TEST(DataChangeStatements, ReachedFromScripts)
{
    // The literal holds both "//" and ";". Neither may act as a comment or a separator, or the
    // script would not give three statements.
    std::unique_ptr<CSQLInfoList> script(parseSQLScript(QStringLiteral(
        "insert into T (u) values ('http://x;y');\r\nupdate T set a = 2 where b;\r\ndelete from T where c")));
    // ASSERT ends the test here on a wrong count, because the lines below index the list up to 2.
    ASSERT_EQ(script->count(), 3);
    EXPECT_EQ(script->at(0)->kind(), 2);
    EXPECT_EQ(items(static_cast<CSQLInsertInfo *>(script->at(0))->fields.get()), QStringLiteral("u='http://x;y'"));
    EXPECT_EQ(script->at(1)->kind(), 4);
    EXPECT_EQ(script->at(2)->kind(), 3);
    // One faulty statement fails the whole script: the good delete before it is not handed back,
    // and the caller gets the exception instead of a list.
    EXPECT_EQ(raised([] { delete parseSQLScript(QStringLiteral("delete from T; delete T")); }).message,
              QStringLiteral("Where sub-statement is missing"));
}

} // namespace

} // namespace ktbqlmodify_test

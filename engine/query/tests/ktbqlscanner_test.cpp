/*
 * Follows a script from its text to its statement objects: comments are stripped, the text is cut
 * at top-level semicolons, and each piece is classified by its opening words and parsed. These
 * steps are tested on plain strings, the statement list on a fake statement, and whole scripts
 * through parseSQLScript(). A quoted literal has to come through whole at each step. The last
 * tests cover the nesting limit, which counts the guards alive at one time and has to recover
 * after an error.
 */
#include "ktbexception.h"
#include "ktbqlscanner.h"
#include "ktbqlstatement.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbqlscanner_test {

namespace {
struct TextCase {
    const char *input;
    const char *expected;
};

TEST(SQLScanner, StripsCommentsButNotLiterals)
{
    const TextCase cases[] = {
        {"a /* x */ b /* y", "a  b "},
        {"a // note", "a "},
        {"a // note\r\nb", "a \r\nb"},
        {"a // note\nb; c", "a \nb; c"},
        {"a // note\rb", "a \rb"},
        {"/**/x", "x"},
        {"/*/ x */y", "y"},
        {"select 'http://h/*x*/' from T", "select 'http://h/*x*/' from T"},
        {"'it''s // kept' // gone", "'it''s // kept' "},
        {"/* it's */ 'a' // don't\r\nb", " 'a' \r\nb"},
        {"x = 'open // literal", "x = 'open // literal"},
        {"a / b", "a / b"},
        {"", ""},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(stripSQLComments(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(SQLScanner, SplitsAtTopLevelSemicolons)
{
    // Two adjoining semicolons give no statement between them, but a blank between two gives an
    // empty one, as in "select a from T; ;". Blanks or comments after the last semicolon add
    // nothing. Semicolons inside quotes, round brackets or square brackets do not cut.
    const struct {
        const char *script;
        QStringList expected;
    } cases[] = {
        {"select a from T; ;", {"select a from T", ""}},
        {";;", {}},
        {"", {}},
        {"  a  ", {"a"}},
        {"a;;b", {"a", "b"}},
        {"select 'a;b' from T", {"select 'a;b' from T"}},
        {"insert into T values (1; 2)", {"insert into T values (1; 2)"}},
        {"select [x;y] from T; b", {"select [x;y] from T", "b"}},
        {"a; // note; b", {"a"}},
        {"a;\r\n// note\r\nb", {"a", "b"}},
        {"a; /* ; */ b", {"a", "b"}},
        {"x = 'http://h;p'; y", {"x = 'http://h;p'", "y"}},
        {"a; 'open;", {"a", "'open;"}}, // an open literal still yields its statement
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitSQLStatements(QString::fromUtf8(c.script)), c.expected) << c.script;
}

TEST(SQLScanner, LongScriptsStayLinear)
{
    QString script;
    // Each round adds two statements, "x = 'a//b'" and "y(1; 2)", hence 200000 below. The line
    // break matters: without it the comment would swallow the last semicolon. No time is measured,
    // so a scan that had turned quadratic would show as a test that hardly ends.
    for (int i = 0; i < 100000; ++i)
        script += QStringLiteral("x = 'a//b'; /* c */ y(1; 2) // d\r\n;");
    EXPECT_EQ(splitSQLStatements(script).size(), 200000);
    // None of these brackets is closed, so a scan that searched for the partner of each one would
    // read to the end of the text a million times.
    const QString open = QStringLiteral("select ") + QString(1000000, QLatin1Char('('));
    EXPECT_EQ(splitSQLStatements(open).size(), 1);
    EXPECT_EQ(stripSQLComments(QStringLiteral("a /*") + QString(1000000, QLatin1Char('/'))), QStringLiteral("a "));
}

TEST(SQLScanner, ClassifiesStatements)
{
    // Keywords match as whole words in either case, with any number of blanks between the two
    // words of a pair. An assignment needs the equal sign right after the variable, so "@x + 1 =
    // 2" is an expression. A text that fits no keyword is an expression too and not an error, even
    // "create index I" or an empty one.
    const struct {
        const char *text;
        int kind;
    } cases[] = {
        {"select a from T", stSelect},
        {"SELECT a from T", stSelect},
        {"insert into T values (1)", stInsert},
        {"Delete from T where a", stDelete},
        {"update T set a = 1", stUpdate},
        {"for @r in (select a from T) do (x)", stFor},
        {"break", stBreak},
        {"Continue", stContinue},
        {"if a then (b)", stIf},
        {"declare @x edtInteger", stDeclareVar},
        {"@x = 1", stAssignVar},
        {"@x=1", stAssignVar},
        {"@x", stExpression},
        {"@x > 1", stExpression},
        {"@x + 1 = 2", stExpression},
        {"create table T (a)", stCreateTable},
        {"Create   Table T (a)", stCreateTable},
        {"CREATE PROPTABLE T (a)", stCreateTable},
        {"create view V from T where a", stCreateView},
        {"remove table T", stRemoveTable},
        {"Remove   Database D", stRemoveDatabase},
        {"create index I", stExpression},
        {"selectx a", stExpression},
        {"select\nfrom T", stSelect}, // a line feed ends a word as a carriage return does
        {"/* c */ select a from T", stSelect},
        {"", stExpression},
        {"1 + 2", stExpression},
        {"商品 select a from T", stExpression}, // an unquoted Chinese name is a word of its own
    };
    for (const auto &c : cases)
        EXPECT_EQ(sqlStatementKind(QString::fromUtf8(c.text)), c.kind) << c.text;
}

TEST(SQLScanner, KeywordTablesAndNames)
{
    EXPECT_STREQ(kSQLStatementKeywords[0], "Select");
    EXPECT_STREQ(kSQLStatementKeywords[9], "@ =");
    EXPECT_STREQ(kSQLStatementKeywords[13], "Remove Database");
    // The lookup ignores case and outer blanks, but it needs the whole word: "wher" gives -1, as
    // does an empty text.
    EXPECT_EQ(sqlSelectKeywordIndex(QStringLiteral(" where ")), 6);
    EXPECT_EQ(sqlSelectKeywordIndex(QStringLiteral("ALL")), 12);
    EXPECT_EQ(sqlSelectKeywordIndex(QStringLiteral("Select")), 0);
    EXPECT_EQ(sqlSelectKeywordIndex(QStringLiteral("wher")), -1);
    EXPECT_EQ(sqlSelectKeywordIndex(QString()), -1);
    EXPECT_EQ(sqlStatementKindName(stRemoveDatabase), QStringLiteral("stRemoveDatabase"));
    EXPECT_EQ(sqlStatementKindName(0), QStringLiteral("stExpression"));
    // 15 is the number of no kind and gives an empty name instead of a fault.
    EXPECT_TRUE(sqlStatementKindName(15).isEmpty());
}

TEST(SQLScanner, QuotedLiteralStaysOneValue)
{
    // The inner quote is doubled, the form in which the scanner reads it as part of the literal.
    // An empty value still gives a pair of quotes, so the statement does not lose its operand.
    EXPECT_EQ(sqlQuotedLiteral(QStringLiteral("a'b")), QStringLiteral("'a''b'"));
    EXPECT_EQ(sqlQuotedLiteral(QString()), QStringLiteral("''"));
    // Outside text with quotes, separators and comment markers cannot end or cut the statement.
    const QString value = QStringLiteral("x'; delete from T; // '/*");
    // Were the quote after x not doubled, the literal would end there and the semicolon behind it
    // would cut the statement in two.
    const QStringList parts = splitSQLStatements(QStringLiteral("select a from T where b = ") + sqlQuotedLiteral(value));
    ASSERT_EQ(parts.size(), 1);
    EXPECT_TRUE(parts[0].endsWith(sqlQuotedLiteral(value)));
}

// A statement of a chosen kind, printing its own text.
class FakeStatement : public CSQLInfo {
public:
    // The log is borrowed and has to outlive the statement; null means that the checks are not
    // recorded.
    FakeStatement(int kind, const char *text, QStringList *log = nullptr) : m_kind(kind), m_text(text), m_log(log) {}
    int kind() const override { return m_kind; }
    // Adds neither a semicolon nor a line break, so those in the list's output come from the list
    // itself.
    QString toString(int indent) const override { return QString(indent, QLatin1Char(' ')) + m_text; }
    void check(IKTBQLModelSource *, KInterfaceObjectList<IKTBQLVariable *> &) override
    {
        // Recorded before the throw, so a statement that fails appears in the log as well.
        if (m_log)
            m_log->append(m_text);
        if (m_text == QLatin1String("bad"))
            throw KTBException(QStringLiteral("bad"), -1);
    }

private:
    int m_kind;
    QString m_text;
    QStringList *m_log;
};

TEST(SQLInfoList, PrintsWithShortBreaksBetweenLikeDeclarationsAndAssignments)
{
    CSQLInfoList list;
    EXPECT_EQ(list.toString(2), QString());
    list.append(new FakeStatement(stDeclareVar, "d1"));
    list.append(new FakeStatement(stDeclareVar, "d2"));
    list.append(new FakeStatement(stAssignVar, "a1"));
    list.append(new FakeStatement(stAssignVar, "a2"));
    list.append(new FakeStatement(stExpression, "e"));
    list.append(new FakeStatement(stExpression, "f"));
    // Two declarations in a row, or two assignments, are parted by a single line break. Other
    // neighbours get an empty line, even two expressions such as e and f. The last statement has
    // no semicolon.
    EXPECT_EQ(list.toString(1), QStringLiteral(" d1;\r\n d2;\r\n\r\n a1;\r\n a2;\r\n\r\n e;\r\n\r\n f"));
}

TEST(SQLInfoList, ChecksInOrderAndStopsAtTheFirstFault)
{
    QStringList log;
    CSQLInfoList list;
    list.append(new FakeStatement(stExpression, "a", &log));
    list.append(new FakeStatement(stExpression, "bad", &log));
    list.append(new FakeStatement(stExpression, "c", &log));
    KInterfaceObjectList<IKTBQLVariable *> variables(true);
    // The fake statement does not use the model, so null will do here.
    EXPECT_THROW(list.check(nullptr, variables), KTBException);
    EXPECT_EQ(log, QStringList({"a", "bad"}));
    list.Delete(1);
    log.clear();
    // With the faulty statement gone, the same list can be checked again; the result is the number
    // of statements checked.
    EXPECT_EQ(list.check(nullptr, variables), 2);
    EXPECT_EQ(log, QStringList({"a", "c"}));
}

TEST(SQLScript, ParsesEachStatementByKind)
{
    // The blank between the last two semicolons counts as a fourth statement, an expression that
    // prints as an empty text.
    std::unique_ptr<CSQLInfoList> list(
        parseSQLScript(QStringLiteral("select a from T; // c\r\n delete from T where x = 1;\r\n1 + 2; ;")));
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->at(0)->kind(), stSelect);
    EXPECT_EQ(list->at(1)->kind(), stDelete);
    EXPECT_EQ(list->at(2)->kind(), stExpression);
    EXPECT_EQ(list->at(3)->kind(), stExpression);
    EXPECT_EQ(list->at(3)->toString(0), QString());
    std::unique_ptr<CSQLInfoList> empty(parseSQLScript(QStringLiteral(" ;; /* x */")));
    EXPECT_EQ(empty->count(), 0);
}

TEST(SQLScript, FirstParseErrorReachesTheCaller)
{
    try {
        // The faulty statement stands in the middle, so neither the good one before it nor the one
        // after it may hide its error. FAIL() is reached only if the parse returns.
        delete parseSQLScript(QStringLiteral("select a from T; delete; select b from T"));
        FAIL() << "no error";
    } catch (const KTBException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid Delete statement"));
        EXPECT_EQ(e.code(), -1);
    }
}

// Builds one statement with the given number of levels: depth 2 gives "IF a Then (IF a Then (b))".
QString nestedIf(int depth)
{
    QString text;
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral("IF a Then (");
    text += QStringLiteral("b");
    text += QString(depth, QLatin1Char(')'));
    return text;
}

TEST(SQLScript, DeepNestingRaisesAClearError)
{
    std::unique_ptr<CSQLInfoList> fine(parseSQLScript(nestedIf(20)));
    EXPECT_EQ(fine->count(), 1);
    try {
        // Without a limit, 5000 levels of recursion could use up the stack, which no catch block
        // could handle.
        delete parseSQLScript(nestedIf(5000));
        FAIL() << "no error";
    } catch (const KTBException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Statements are nested too deeply"));
        EXPECT_EQ(e.code(), -1);
    }
    // The depth count unwinds with the error.
    std::unique_ptr<CSQLInfoList> again(parseSQLScript(nestedIf(20)));
    EXPECT_EQ(again->count(), 1);
}

TEST(SQLScript, NestingGuardAllowsUpToItsDepth)
{
    // A guard takes up a level for as long as it lives, so the vector holds them all at once. Its
    // destructor gives the levels back, and later tests start afresh.
    std::vector<std::unique_ptr<CSQLNestingGuard>> guards;
    for (int i = 0; i < CSQLNestingGuard::MaxDepth; ++i)
        guards.emplace_back(new CSQLNestingGuard());
    EXPECT_THROW(CSQLNestingGuard(), KTBException);
    // Frees one level. A refused guard must not leave itself counted: if it did, the count would
    // still stand at MaxDepth after this line, and the next guard would be refused too.
    guards.pop_back();
    EXPECT_NO_THROW(CSQLNestingGuard());
}
} // namespace

} // namespace ktbqlscanner_test

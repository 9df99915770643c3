/*
 * Exercises the control statements of the query language: for, if, declare, assign, break and
 * continue. Parse tests turn a text into a statement tree and look at its kinds, its parts or its
 * printed form, where the argument of toString is the starting indent in spaces. Check tests run
 * such a tree against a TestModel holding declared variables. The error helper runs a lambda and
 * yields a message and a code, with an empty message for a clean run, so one table can hold
 * passing and failing cases alike.
 */
#include "ktbexception.h"
#include "ktbenums.h"
#include "ktbqlcontrol.h"
#include "ktbqlscanner.h"
#include "ktbqlselect.h"
#include "ktbqltestmodel.h"
#include <gtest/gtest.h>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbqlcontrol_test {

namespace {
using ktbqltest::error;
using ktbqltest::TestModel;

std::unique_ptr<CSQLInfo> statement(const char *text) { return std::unique_ptr<CSQLInfo>(parseSQLStatement(QString::fromUtf8(text))); }

// The result still belongs to p, so callers keep the unique_ptr in a local while they use it. A
// wrong type records a test failure and yields null, but does not stop the test.
template <class T> T *as(const std::unique_ptr<CSQLInfo> &p)
{
    T *t = dynamic_cast<T *>(p.get());
    EXPECT_NE(t, nullptr);
    return t;
}

TEST(SQLControlParse, ForReadsVariableInStatementAndBody)
{
    auto s = statement("for @r in select a from T where b = do do x");
    ASSERT_EQ(s->kind(), stFor);
    auto *f = as<CSQLForInfo>(s);
    EXPECT_EQ(f->variableName, QStringLiteral("r"));
    // This has to stop the test on a mismatch, because the static_cast below is valid only for a
    // select.
    ASSERT_EQ(f->inStatement->kind(), stSelect);
    // The first "do" follows "=" and so belongs to the where text.
    EXPECT_EQ(static_cast<CSQLSelectInfos *>(f->inStatement.get())->at(0)->where, QStringLiteral("b = do"));
    ASSERT_EQ(f->body->count(), 1);
    EXPECT_EQ(f->body->at(0)->toString(0), QStringLiteral("x"));

    // Parentheses let the body hold several statements split by semicolons, while a bare variable
    // after "in" parses as an expression.
    auto v = statement("for @r in @t do (delete where a = 1; @n = @n + 1)");
    auto *g = as<CSQLForInfo>(v);
    EXPECT_EQ(g->inStatement->kind(), stExpression);
    ASSERT_EQ(g->body->count(), 2);
    EXPECT_EQ(g->body->at(0)->kind(), stDelete);
    EXPECT_EQ(g->body->at(1)->kind(), stAssignVar);
}

TEST(SQLControlParse, ForPrintsInStatementAndBody)
{
    // Printing normalises the text: keywords come out in lower case and the in-statement gets
    // exactly one pair of parentheses, whether the source had them or not. A single body statement
    // goes two spaces deeper without parentheses; two statements are wrapped in them with an empty
    // line in between.
    EXPECT_EQ(statement("for @r in @t do x")->toString(2), QStringLiteral("  for @r in (@t) do\r\n    x"));
    EXPECT_EQ(statement("For @r In (@t) Do (a; b)")->toString(0),
              QStringLiteral("for @r in (@t) do\r\n(\r\n  a;\r\n\r\n  b\r\n)"));
}

TEST(SQLControlParse, ControlFaults)
{
    // Several cases turn on where a keyword is swallowed: in "b = do" and "a = then" the word
    // after the equal sign belongs to the expression, so the sub-statement counts as missing.
    // Faults in nested parts, such as the inner for or the value of an assignment, surface with
    // their own message.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"for r in (select a from T) do (x)", "Variant[r] invalid"},
        {"for @r (select a from T) do x", "In sub-statement is missing"},
        {"for @r", "In sub-statement is missing"},
        {"for @r in select a from T", "Do sub-statement is missing"},
        {"for @r in select a from T where b = do", "Do sub-statement is missing"},
        {"for @r in ( ) do x", "Something missing after in sub-statement"},
        {"for @r in (insert into T values (1)) do x", "Invalid In sub-statement"},
        {"for @r in @t do for @s in (delete from T) do x", "Invalid In sub-statement"},
        {"for @1r in @t do x", "[1r] errorVariantCan start with alphabe/underline only"},
        {"Break x", "Break statements must be followed by a blank line"},
        {"continue ;x", "Continue statements must be followed by a blank line"},
        {"IF a > 1 b", "Then sub-statement is missing"},
        {"IF a Then b Else IF c d", "Then sub-statement is missing"},
        {"IF a = then b", "Then sub-statement is missing"},
        {"Declare t : edtTable", "Variant[t] invalid"},
        {"Declare @t edtTable", "Variable declaration is missing"},
        {"Declare @t", "Variable declaration is missing"},
        {"@t = for r in @x do y", "Variant[r] invalid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto e = error([&] { statement(c.text); });
        EXPECT_EQ(e.message, QString::fromUtf8(c.message));
        // Only a nonzero code is required, so the codes of these faults may differ from one
        // another.
        EXPECT_NE(e.code, 0);
    }
}

TEST(SQLControlParse, AssignNeedsEqualSign)
{
    // Without "=" the statement is an expression and never reaches the assignment parser.
    EXPECT_EQ(statement("@t 1")->kind(), stExpression);
    // The assignment parser is called directly because statement() would not route these texts to
    // it. In "@t := 1" an equal sign is present, yet the colon before it is enough for refusal.
    // The delete frees the result should a parse succeed.
    for (const char *text : {"@t 1", "@t := 1", "@t"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(error([&] { delete parseAssignStatement(QString::fromUtf8(text)); }).message,
                  QStringLiteral("Assignment equal sign is missing"));
    }
}

TEST(SQLControlParse, BreakAndContinueStandAlone)
{
    // Keywords are read in any case but printed with a capital, unlike "if" and "for", which print
    // in lower case.
    EXPECT_EQ(statement("Break")->toString(2), QStringLiteral("  Break"));
    EXPECT_EQ(statement("break")->kind(), stBreak);
    EXPECT_EQ(statement("CONTINUE")->toString(0), QStringLiteral("Continue"));
}

TEST(SQLControlParse, IfBranches)
{
    auto s = statement("IF a > 1 Then (b) Else IF a > 0 Then (c) Else (d; e)");
    auto *i = as<CSQLIfThenInfos>(s);
    ASSERT_EQ(i->count(), 3);
    EXPECT_EQ(i->at(0)->condition->text, QStringLiteral("a > 1"));
    EXPECT_EQ(i->at(1)->condition->text, QStringLiteral("a > 0"));
    // A final else is stored as one more branch whose condition is null, so if, else-if and else
    // make three.
    EXPECT_EQ(i->at(2)->condition, nullptr);
    EXPECT_EQ(i->at(1)->statements->at(0)->toString(0), QStringLiteral("c"));
    EXPECT_EQ(i->at(2)->statements->count(), 2);

    // An if with nothing before "Then" is accepted and also gets a null condition, which makes its
    // only branch look like an else.
    auto n = statement("IF Then b");
    auto *j = as<CSQLIfThenInfos>(n);
    ASSERT_EQ(j->count(), 1);
    EXPECT_EQ(j->at(0)->condition, nullptr);

    // "then" after "=" is part of the condition; an "Else" inside the parentheses is not seen.
    auto k = statement("IF x = then Then (IF y Then z Else w)");
    auto *l = as<CSQLIfThenInfos>(k);
    ASSERT_EQ(l->count(), 1);
    EXPECT_EQ(l->at(0)->condition->text, QStringLiteral("x = then"));
    EXPECT_EQ(l->at(0)->statements->at(0)->kind(), stIf);
}

TEST(SQLControlParse, IfPrints)
{
    // The printed "else" keeps a space before the line break when no "if" follows it, so the
    // expected texts need that space too.
    EXPECT_EQ(statement("IF a Then b Else c")->toString(2),
              QStringLiteral("  if a then\r\n    b\r\n  else \r\n    c"));
    EXPECT_EQ(statement("IF a Then b Else IF c Then d Else e")->toString(0),
              QStringLiteral("if a then\r\n  b\r\nelse if c then\r\n  d\r\nelse \r\n  e"));
    // With no branches there is nothing to print, and the indent of 4 must not appear either.
    EXPECT_EQ(CSQLIfThenInfos().toString(4), QString());
}

// Names are stored without the leading "@", and "@r.Amount" is split at the dot into variable and
// field. In the last case the prefix "@n = " is five characters wide, so "else" lands after 5
// spaces and the branch bodies after 7.
TEST(SQLControlParse, DeclareAndAssign)
{
    auto d = statement("Declare @t : edtTable");
    auto *decl = as<CSQLDeclareVarInfo>(d);
    EXPECT_EQ(decl->variableName, QStringLiteral("t"));
    EXPECT_EQ(decl->dataType, edtTable);
    EXPECT_EQ(d->toString(1), QStringLiteral(" Declare @t: edtTable"));
    // An unknown type name is no parse error; it is kept as edtUnknown.
    auto u = statement("Declare @x : noSuchType");
    EXPECT_EQ(as<CSQLDeclareVarInfo>(u)->dataType, edtUnknown);

    auto a = statement("@r.Amount = 3");
    auto *assign = as<CSQLAssignVarInfo>(a);
    EXPECT_EQ(assign->variableName, QStringLiteral("r"));
    EXPECT_EQ(assign->fieldName, QStringLiteral("Amount"));
    EXPECT_EQ(assign->value->kind(), stExpression);
    EXPECT_EQ(a->toString(2), QStringLiteral("  @r.Amount = 3"));

    auto t = statement("@t = select a from T");
    EXPECT_EQ(as<CSQLAssignVarInfo>(t)->fieldName, QString());
    EXPECT_EQ(as<CSQLAssignVarInfo>(t)->value->kind(), stSelect);

    // Further lines of a value stay aligned under its first line.
    EXPECT_EQ(statement("@n = IF a Then b Else c")->toString(0),
              QStringLiteral("@n = if a then\r\n       b\r\n     else \r\n       c"));
}

TEST(SQLControlCheck, DeclarationRegistersVariable)
{
    TestModel model;
    KInterfaceObjectList<IKTBQLVariable *> variables(true);
    std::unique_ptr<CSQLInfoList> script(parseSQLScript(QStringLiteral("Declare @t : edtTable; @t = select a from T")));
    // Both statements are checked in order against the same model, so the assignment finds the
    // variable that the declaration before it has just registered.
    EXPECT_EQ(script->check(&model, variables), 2);
    ASSERT_EQ(variables.count(), 1);
    IKTBQLVariable *v = variables.at(0);
    EXPECT_EQ(v, model.lookup(QStringLiteral("t")));
    EXPECT_EQ(v->dataType(), edtTable);
    EXPECT_EQ(v->refCount(), 2); // the model's and the list's; lookups gave theirs back

    // The same list is passed again, so the count of 1 below shows that a refused declaration adds
    // nothing to it.
    const auto e = error([&] { statement("Declare @1t : edtTable")->check(&model, variables); });
    EXPECT_EQ(e.code, 4);
    EXPECT_EQ(variables.count(), 1);
}

TEST(SQLControlCheck, AssignmentTypes)
{
    // Each case declares one variable v of the given type, then checks the text. A field can be
    // assigned only on a record, one created or removed object fits the single type, and several
    // need the array type: "remove database D" suits edtDatabase, "remove database D, E" suits
    // edtDatabaseDynArray.
    const struct {
        quint8 type;
        const char *text;
        const char *message; // empty: passes
    } cases[] = {
        {edtTable, "@v = select a from T", ""},
        {edtRecord, "@v = select a from T", "Variable v assignment type does not match"},
        {edtString, "@v = 'x' + 1", ""},
        {edtRecord, "@v.F = 1", ""},
        {edtTable, "@v.F = 1", "Variant[v.F] invalid"},
        {edtRecord, "@v.1F = 1", "[1F] errorField NameCan start with alphabe/underline only"},
        {edtTable, "@v = delete from T", "In expression in For statement is not supported"},
        {edtTable, "@v = Declare @w : edtTable", "In expression in For statement is not supported"},
        {edtTableDynArray, "@v = create table T (a) union create table U (b)", ""},
        {edtTableDynArray, "@v = remove table A, B", ""},
        {edtRecord, "@v = remove table A", "Variable v assignment type does not match"},
        {edtView, "@v = create view from T", ""},
        {edtTable, "@v = create view from T", "Variable v assignment type does not match"},
        {edtDatabase, "@v = remove database D", ""},
        {edtDatabaseDynArray, "@v = remove database D, E", ""},
        {edtTable, "@v = remove database D", "Variable v assignment type does not match"},
        {edtTable, "@u = 1", "Variable u is not defined"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TestModel model;
        IKTBQLVariable *v = model.declareVariable(QStringLiteral("v"), c.type);
        // The reference from declareVariable is given back at once and the model's own keeps v
        // alive. A count of 1 after the check therefore proves that every lookup returned its
        // reference, also when the check raised an error.
        v->Release();
        KInterfaceObjectList<IKTBQLVariable *> variables(true);
        const auto e = error([&] { statement(c.text)->check(&model, variables); });
        EXPECT_EQ(e.message, QString::fromUtf8(c.message));
        EXPECT_EQ(v->refCount(), 1);
    }
}

TEST(SQLControlCheck, ForVariable)
{
    // The variable must be a record when the source is a select or a view. Over a plain variable
    // the type is not tested, and @list passes although it is never declared here. The last case
    // shows that the body is checked as well, since its assignment is what fails.
    const struct {
        quint8 type;
        const char *text;
        const char *message;
    } cases[] = {
        {edtRecord, "for @r in select a from T do x", ""},
        {edtRecord, "for @r in create view from T where a > 1 do x", ""},
        {edtTable, "for @r in select a from T do x", "Type of variable r must be record"},
        {edtTable, "for @r in @list do x", ""},
        {edtRecord, "for @s in @list do x", "Variable s is not defined"},
        {edtRecord, "for @r in @list do @r = select a from T", "Variable r assignment type does not match"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TestModel model;
        IKTBQLVariable *v = model.declareVariable(QStringLiteral("r"), c.type);
        v->Release();
        KInterfaceObjectList<IKTBQLVariable *> variables(true);
        const auto e = error([&] { statement(c.text)->check(&model, variables); });
        EXPECT_EQ(e.message, QString::fromUtf8(c.message));
        EXPECT_EQ(v->refCount(), 1);
    }
}

TEST(SQLControlCheck, IfChecksEveryBranch)
{
    TestModel model;
    KInterfaceObjectList<IKTBQLVariable *> variables(true);
    // Only the last else holds a fault, so the message appears only if the check goes through
    // every earlier branch.
    const auto e = error([&] { statement("IF a Then b Else IF c Then d Else @z = 1")->check(&model, variables); });
    EXPECT_EQ(e.message, QStringLiteral("Variable z is not defined"));
}

TEST(SQLControlParse, HostileNestingIsRefused)
{
    const struct {
        const char *head;
        const char *tail;
        bool nests;
        // Most shapes are valid when shallow and take this empty default. A for inside an
        // in-statement is refused at any depth, so that shape names the message expected at 10
        // levels.
        const char *shallowMessage = "";
    } shapes[] = {
        {"IF a Then ", "", true},
        {"for @r in @t do (", ")", true},
        {"for @r in (", ") do x", true, "Invalid In sub-statement"},
        {"@a = ", "", true},
        {"IF a Then b Else (", ")", true},
        {"IF a Then b Else ", "", false}, // else-if branches follow each other, nesting nothing
    };
    for (const auto &s : shapes) {
        SCOPED_TRACE(s.head);
        const QString head = QString::fromUtf8(s.head);
        const QString tail = QString::fromUtf8(s.tail);
        // Heads and tails are repeated around a single x: two rounds of the first shape would give
        // "IF a Then IF a Then x". Ten rounds must stay within the nesting limit and a thousand
        // must exceed it, without the test fixing the exact limit.
        const QString shallow = head.repeated(10) + QLatin1Char('x') + tail.repeated(10);
        const QString deep = head.repeated(1000) + QLatin1Char('x') + tail.repeated(1000);
        EXPECT_EQ(error([&] { std::unique_ptr<CSQLInfoList>(parseSQLScript(shallow)); }).message,
                  QString::fromUtf8(s.shallowMessage));
        const auto e = error([&] { std::unique_ptr<CSQLInfoList>(parseSQLScript(deep)); });
        // At 1000 levels the nesting error replaces any shallow message, while the else-if chain
        // of the same length must parse without error and leave the code at 0.
        EXPECT_EQ(e.message, s.nests ? QStringLiteral("Statements are nested too deeply") : QString());
        EXPECT_EQ(e.code, s.nests ? -1 : 0);
    }
}
} // namespace

} // namespace ktbqlcontrol_test

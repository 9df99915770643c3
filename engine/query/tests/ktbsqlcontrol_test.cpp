/*
 * Runs scripts of loops, branches and variables against a three-row table T and checks what each
 * gives: a result table, rows or an error message. Each test calls build first, since its scripts
 * select from T. Scripts go through sql, whose table the caller releases, or through select, whose
 * rows are compared as text; raised turns a failure into a message to compare.
 */
#include "ktbsqltestmodel.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbsqlcontrol_test {

using namespace ktbsqltest;
typedef std::vector<QString> Rows;

namespace {
const std::vector<Row> kRows = {{"a", 1, 1.5}, {"b", 2, 2.0}, {"c", 3, 0.5}};
}

TEST_F(SqlModel, ResultsOfScriptsByDepth)
{
    build(kRows);
    // A select inside a loop body gives the script no result table, while one in a taken if branch
    // does.
    struct Case {
        const char *script;
        bool result;
    } cases[] = {
        {"update T set Qty = Qty", false},
        {"select Cat from T into Business.Y", false},
        {"Declare @r : edtRecord; for @r in (select Cat from T) do (select Cat from T)", false},
        {"if 1 = 1 then (select Cat from T)", true},
        {"Declare @t : edtTable; @t = select Cat from T", true},
    };
    for (const Case &c : cases) {
        IKTBTable *t = nullptr;
        const Raised r = raised([&] { t = sql(c.script); });
        EXPECT_EQ(r.message, QString()) << c.script;
        EXPECT_EQ(t != nullptr, c.result) << c.script;
        if (t)
            t->Release();
    }
}

TEST_F(SqlModel, LoopsBreakContinueAndTableVariables)
{
    build(kRows);
    // The body runs once per record of the select; break leaves only the loop.
    EXPECT_EQ(select("Declare @r : edtRecord; "
                     "for @r in (select Cat from T) do (insert into T (Cat, Qty) values ('x', 9)); "
                     "select Cat from T where Qty = 9"),
              (Rows{"x", "x", "x"}));
    // Break comes before the insert, so no 'y' row appears, yet the closing select still runs.
    EXPECT_EQ(select("Declare @r : edtRecord; "
                     "for @r in (select Cat from T where Qty = 1) do (Break; insert into T (Cat, Qty) values ('y', 8)); "
                     "select Cat from T where Qty = 8"),
              Rows{});
    EXPECT_EQ(select("Declare @t : edtTable; @t = select Cat, Qty from T where Qty < 3; "
                     "select Cat from @t where Qty = 2"),
              (Rows{"b"}));
    EXPECT_EQ(raised([&] { sql("Declare @n : edtInteger; select Cat from @n"); }).message,
              QStringLiteral("Type of variable n must be table"));
    // 1 = 2 is false, so only the else branch supplies the result: Qty 2 is row b.
    EXPECT_EQ(select("if 1 = 2 then (select Cat from T where Qty = 1) else (select Cat from T where Qty = 2)"),
              (Rows{"b"}));
}

} // namespace ktbsqlcontrol_test

/*
 * Takes select texts from parsing through printing to checking. build() parses a text into a group
 * with one member for each select joined by Union, and describe() flattens the group to one line,
 * calling itself for a select nested in the From part. One test looks at the clause records cut
 * from the text. The others compare stored parts, parse errors, printed text and the faults that
 * check() finds in a statement that parsed well.
 */
#include "ktbexception.h"
#include "ktbqlerrors.h"
#include "ktbqlselect.h"
#include "ktbqltestmodel.h"
#include <gtest/gtest.h>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbqlselect_test {

namespace {

// Code 0 with a null message stands for a call that did not throw.
struct Raised {
    int code = 0;
    QString message;
};

template <class F> Raised raised(F f)
{
    try {
        f();
    } catch (const KTBException &e) {
        return {e.code(), e.message()};
    }
    return {0, QString()};
}

// The group is owned before it is filled, so it is freed when buildSelectGroup() throws halfway.
std::unique_ptr<CSQLSelectInfos> build(const QString &text)
{
    std::unique_ptr<CSQLSelectInfos> group(new CSQLSelectInfos);
    buildSelectGroup(group.get(), text);
    return group;
}

// Declared ahead because the two overloads call each other: a member describes its nested group,
// and a group describes its members.
QString describe(const CSQLSelectInfos &group);

// Every stored part of a member, in a fixed order, empty parts left out.
QString describe(const CSQLSelectInfo &m)
{
    QStringList parts;
    QStringList fields;
    for (const CSQLFieldInfo *f : m.fields)
        fields << f->toString();
    // Written even when there are no fields, unlike the parts below.
    parts << QStringLiteral("fields=") + fields.join(QLatin1Char('|'));
    // Skips empty values, so a key that is absent from an expected text states that this part is
    // empty. A value stored by mistake shows up as an extra key.
    const auto add = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            parts << QLatin1String(key) + QLatin1Char('=') + value;
    };
    if (m.distinct)
        parts << QStringLiteral("distinct");
    add("db", m.databaseName);
    add("table", m.tableName);
    // The round brackets mark where the nested group ends, so a where inside them cannot be taken
    // for the outer one.
    if (m.fromSelect)
        parts << QStringLiteral("from(") + describe(*m.fromSelect) + QLatin1Char(')');
    add("where", m.where);
    add("group", m.groupBy.items.join(QLatin1Char('|')));
    add("order", m.orderBy.items.join(QLatin1Char('|')));
    add("having", m.having);
    add("top", m.top);
    add("name", m.name);
    add("into", m.into);
    return parts.join(QLatin1String("; "));
}

QString describe(const CSQLSelectInfos &group)
{
    QStringList members;
    // The union flag belongs to the member after the Union. "T union all U union V" marks U with
    // ALL and leaves T and V unmarked.
    for (const CSQLSelectInfo *m : group)
        members << (m->unionAll ? QStringLiteral("ALL ") : QString()) + describe(*m);
    return members.join(QLatin1String(" / "));
}

TEST(SelectParse, ClausesAndFields)
{
    // Clause words can also be plain names: Name can be a field and Top an alias. A Top straight
    // after Select starts no clause either and stays in the text of the first field, "top 10 a". A
    // field with a table prefix gets its own name as alias, so T.d is stored as "T.d As d".
    // Brackets and quotes shield commas and keywords, so "[p, q]" is one field.
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"select * from T where a > 1 order by b desc top 10",
         "fields=*; table=T; where=a > 1; order=b desc; top=10"},
        {"select top 10 a from T", "fields=top 10 a; table=T"},
        {"select Name from T", "fields=Name; table=T"},
        {"select Code As Top from T", "fields=Code As Top; table=T"},
        {"select a, b As c, T.d, f(x) AS g from (select a from U)",
         "fields=a|b As c|T.d As d|f(x) As g; from(fields=a; table=U)"},
        {"SELECT DISTINCT a FROM db.T GROUP BY a, b HAVING count(a) > 1 NAME R",
         "fields=a; distinct; db=db; table=T; group=a|b; having=count(a) > 1; name=R"},
        {"select a from T where x = 1 into db.R", "fields=a; table=T; where=x = 1; into=db.R"},
        {"select 'x, from y' as q, [p, q] from T", "fields='x, from y' As q|[p, q]; table=T"},
        {"select a from T where b in (select c from U where d) order by a asc, b",
         "fields=a; table=T; where=b in (select c from U where d); order=a asc|b"},
        // "where" at the end and "group" without "by" start no clause.
        {"select a from T where", "fields=a; table=T where"},
        {"select a from T group x", "fields=a; table=T group x"},
        // Union not followed by Select or All stays in the from text.
        {"select a from T union", "fields=a; table=T union"},
        {"select a from T union where x", "fields=a; table=T union where x"},
        {"select a from T union all select a from U union select a from V",
         "fields=a; table=T / ALL fields=a; table=U / fields=a; table=V"},
        {"select a from T:F", "fields=a; table=T:F"},
        {"select a\nfrom T", "fields=a; table=T"},
        {"select a\rfrom T", "fields=a; table=T"},
        // Unquoted Chinese names are words of their own; "//" inside a literal is no comment.
        {"select 金额 as 合计 from 数据库.表一 where 数量 > 1", "fields=金额 As 合计; db=数据库; table=表一; where=数量 > 1"},
        {"select 'http://x' as u from T", "fields='http://x' As u; table=T"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto group = build(QString::fromUtf8(c.text));
        EXPECT_EQ(describe(*group), QString::fromUtf8(c.expected));
        // Each member points back to the group that holds it, including the members added after a
        // Union.
        for (const CSQLSelectInfo *m : *group)
            EXPECT_EQ(m->owner, group.get());
    }
}

TEST(SelectParse, ClauseRecords)
{
    // Distinct, By and All get records of their own, with an empty text. The text after them goes
    // to the clause word before: Select holds a although Distinct stands between, and Group holds
    // the a that follows By.
    const QString text = QStringLiteral("select distinct a from T group by a union all select b from U");
    const SQLClauseList clauses = cutSelectClauses(text);
    QStringList seen;
    // Writes each record as keyword@position:text. Positions count from 0 in the whole text, so
    // the second select is found at 46.
    for (int i = 0; i < clauses.size(); ++i)
        seen << QStringLiteral("%1@%2:%3")
                    .arg(QLatin1String(kSQLSelectKeywords[clauses[i].kind]))
                    .arg(clauses[i].position)
                    .arg(selectClauseText(text, clauses, i));
    EXPECT_EQ(seen.join(QLatin1Char(' ')),
              QStringLiteral("Select@0:a Distinct@7: From@18:T Group@25:a By@31: Union@36: All@42: Select@46:b "
                             "From@55:U"));
    // An index past the last record gives an empty text, so a caller need not test it first.
    EXPECT_EQ(selectClauseText(text, clauses, 99), QString());
}

TEST(SelectParse, Errors)
{
    // A repeated clause is reported at the second keyword: in "select a from T where x where y"
    // that is 24, not 16. A From inside brackets belongs to the nested select and does not count
    // as a repeat of the outer one. Errors in a nested select count from its own start, so the 7
    // for "(select from U)" ignores the text around it. Distinct alone is no field, so "select
    // distinct" still lacks its value.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"update T set a = 1", "Invalid Select statement: update T set a = 1"},
        {"select a from T union all", "Identifier Union at 16 character is invalid"},
        {"select from T", "Identifier T at 7 character is invalid"},
        {"select a from T where x where y", "Identifier Where at 24 character already exists"},
        {"select a from T where x=1 where y=2", "Identifier Where at 26 character already exists"},
        {"select a from T from U", "Identifier From at 16 character already exists"},
        {"select a from (select b from U) from V", "Identifier From at 32 character already exists"},
        {"select a from T order by a order by b", "Identifier Order at 27 character already exists"},
        {"select a from T top 1 top 2", "Identifier Top at 22 character already exists"},
        {"select a select b from T", "Identifier Select at 9 character already exists"},
        {"select distinct", "Value corresponding to identifier Select at 0 character is invalid"},
        {"select", "Value corresponding to identifier Select at 0 character is invalid"},
        {"  select a from (select from U)", "Identifier U at 7 character is invalid"},
        {"select a:b from T", "Field attribute must be enclosed in []"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The group is dropped at once, as only the error matters; a text that parses gives code 0
        // and fails the row.
        const Raised r = raised([&] { build(QString::fromUtf8(c.text)); });
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_EQ(r.code, -1);
    }
}

TEST(SelectParse, DeepNestingIsRefusedCleanly)
{
    const int levels = 5000;
    // Each level wraps the next in its From part, so the parser has to go one call deeper for
    // every bracket.
    const QString text = QStringLiteral("select a from (").repeated(levels) + QStringLiteral("select a from T")
        + QStringLiteral(")").repeated(levels);
    // The refusal has to arrive as a normal exception with the shared nesting text, not as a stack
    // overflow.
    const Raised r = raised([&] { build(text); });
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.message, QString::fromUtf8(SQLGeneralMsg::NestingTooDeep));

    // A few levels are fine.
    EXPECT_NO_THROW(build(QStringLiteral("select a from (select a from (select a from (select a from T)))")));
}

TEST(SelectPrint, PrintsClausesOnTheirOwnLines)
{
    // A lone star stays on the select line, while other fields get a line each, two columns
    // further in. The order of the clauses is fixed and not taken from the input: the second row
    // writes Having before Order By and gets it back after. A nested select is printed from the
    // left margin in these rows.
    const struct {
        const char *text;
        int indent;
        const char *printed;
    } cases[] = {
        {"select * from T where a > 1 order by b desc top 10", 0,
         "select *\r\nfrom T\r\nwhere a > 1\r\norder by b desc\r\ntop 10"},
        {"select distinct a, b as c from db.T where x group by a, c having y order by a top 3 name R into Z", 2,
         "  select distinct\r\n    a, \r\n    b As c\r\n  from db.T\r\n  where x\r\n  group by a, c\r\n"
         "  order by a\r\n  having y\r\n  top 3\r\n  name R"},
        {"select a from (select b from U union all select b from V)", 0,
         "select\r\n  a\r\nfrom(select\r\n  b\r\nfrom U\r\nunion all\r\nselect\r\n  b\r\nfrom V)"},
        {"select a from T union select b from U", 1,
         " select\r\n   a\r\n from T\r\n union\r\n select\r\n   b\r\n from U"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto group = build(QString::fromUtf8(c.text));
        const QString printed = group->toString(c.indent);
        EXPECT_EQ(printed, QString::fromUtf8(c.printed));
        // The printed text reads back to the same statement (into is not printed).
        EXPECT_EQ(build(printed)->toString(c.indent), printed);
        // The group and its single members both answer with the kind of a select.
        EXPECT_EQ(group->kind(), 1);
        EXPECT_EQ(group->at(0)->kind(), 1);
    }
    // An empty group gives an empty text, without even the four blanks of the indent.
    EXPECT_EQ(CSQLSelectInfos().toString(4), QString());
}

TEST(SelectCheck, Faults)
{
    // Group By and Order By may name only selected fields, unless the select takes a star; case is
    // ignored, so A finds a. A direction after the field is left out of the search but kept in the
    // message, as in "b Desc". Into is refused in either member of a Union, and next to a Name.
    // Top takes 0 but neither a negative number nor a word.
    const struct {
        const char *text;
        const char *message; // empty: passes
    } cases[] = {
        {"select a from T group by b", "Group By field b does not exist"},
        {"select * from T group by b", ""},
        {"select a, b from T group by A order by B", ""},
        {"select a from T order by a DESC", ""},
        {"select a from T order by b Desc", "Order By field b Desc does not exist"},
        {"select a from T order by a desc, c", "Order By field c does not exist"},
        {"select a from T top (-1)", "Invalid Top value (-1)"},
        {"select a from T top x", "Invalid Top value x"},
        {"select a from T top 0", ""},
        {"select a from T into R name N", "Name sub-statement and Into sub-statement cannot exist simultaneously"},
        {"select a from T into R union select a from U", "Into sub-statement cannot be available"},
        {"select a from T union select a from U into R", "Into sub-statement cannot be available"},
        {"select a, A from T", "Field name A is repeated"},
        // The nested select and the where text are left to the executor.
        {"select a from (select b, b from U) where ???", ""},
        {"select a from T union all select b from U group by c", "Group By field c does not exist"},
    };
    // One model and one variable list serve all the rows.
    ktbqltest::TestModel model;
    KInterfaceObjectList<IKTBQLVariable *> variables(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Built outside raised(), so a row that fails to parse ends the test with its exception
        // and is not mistaken for a fault of the check.
        const auto group = build(QString::fromUtf8(c.text));
        const Raised r = raised([&] { group->check(&model, variables); });
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        // An empty message starts with the terminating zero, so such a row expects code 0, and the
        // others expect -1.
        EXPECT_EQ(r.code, *c.message ? -1 : 0);
    }
    // "top -1" reads as part of the from text, so a negative top is set directly.
    const auto negative = build(QStringLiteral("select a from T"));
    // Set after parsing and before the check, which shows that check() reads the stored text and
    // does not rely on the parser to have filtered it.
    negative->at(0)->top = QStringLiteral("-1");
    EXPECT_EQ(raised([&] { negative->check(&model, variables); }).message, QStringLiteral("Invalid Top value -1"));
    // The table reference is checked as a name.
    const auto bad = build(QStringLiteral("select a from 1T"));
    // The parser takes 1T as a table. The code 4 comes from the name check and sets this fault
    // apart from the statement faults above, which carry -1.
    EXPECT_EQ(raised([&] { bad->check(&model, variables); }).code, 4);
}

} // namespace

} // namespace ktbqlselect_test

// Field conditions over an indexed table (comparisons bind looser than and/or, hence the
// parentheses): the range each condition yields, the records a walk
// visits and matches, and the same records as a full scan; the disjuncts of the optimiser.
#include "krtcondparsers.h"
#include "krtexprparser.h"
#include "krtdatastore.h"
#include "krtdatawithrecord.h"
#include "krterrors.h"
#include "krtlogicalopt.h"
#include "krtmemorydatasource.h"
#include "krtparameters.h"
#include "krttable.h"
#include "krttestcells.h"
#include "krtvars.h"
#include <algorithm>
#include <gtest/gtest.h>

namespace krtcondparsers_test {

// Counts the evaluations of the whole condition.
class CountingParser : public CKRTFieldCondExprParser {
public:
    using CKRTFieldCondExprParser::CKRTFieldCondExprParser;
    // Hooks the evaluation itself, so the count shows how many records a walk really tested, not
    // how many matched. The inherited call has to stay, because the base class does its own work
    // at this point.
    void beforeEvaluate() override
    {
        ++evaluated;
        CKRTFieldCondExprParser::beforeEvaluate();
    }
    int evaluated = 0;
};

// Keeps the IDs in hand-over order, so a test can check the direction of a walk as well as its
// result. The id field must be set before the first match, since each record is read through it.
struct Collect : IKRTAfterMatchRecordEvent {
    void afterMatchRecord(CKRTDataWithRecord *record) override { ids.push_back(record->asInteger(id)); }
    IKRTFieldSchema *id = nullptr;
    std::vector<int> ids;
};

// T(ID, Amount, Price, Name, Flag, a, b, c, d), nine records.
struct Fixture {
    Fixture()
    {
        auto *source = new KRTMemoryDataSource(QStringLiteral("T"));
        source->addField(QStringLiteral("ID"), rfkPrimaryKey, rdtInteger);
        source->addField(QStringLiteral("Amount"), rfkData, rdtInteger);
        source->addField(QStringLiteral("Price"), rfkData, rdtInteger);
        source->addField(QStringLiteral("Name"), rfkData, rdtString);
        source->addField(QStringLiteral("Flag"), rfkData, rdtBoolean);
        // These four fields hold 1, 2, 3 and 4 in every record. They give the optimiser tests
        // plain names to build conditions from.
        for (const char *n : {"a", "b", "c", "d"})
            source->addField(QString::fromLatin1(n), rfkData, rdtInteger);
        const struct {
            int amount, price;
            const char *name;
            bool flag;
        } rows[] = {{100, 150, "x", false}, {101, 50, "b", false}, {5, 5, "x", true}, {6, 1, "n", false}, {7, 9, "a", false},
                    {3, 3, "m", true},      {4, 10, "z", false},   {15, 2, "x", false}, {30, 40, "k", false}};
        // IDs follow the order of the rows above, counting from 1, so recordAt(0) is ID 1 and
        // inserting a row would shift the expected lists in the tests below.
        int id = 1;
        for (const auto &r : rows)
            source->addRecord({id++, r.amount, r.price, QString::fromLatin1(r.name), r.flag, 1, 2, 3, 4});
        store->add(source, QString(), QString());
        source->Release();
        table = store->tableByName(QStringLiteral("T"));
    }

    // The parser returned points at this fixture's cell, table and store, so the fixture must be
    // declared before the parser and outlive it.
    KComPtr<CountingParser> compiled(const QString &text, const QStringList &indexed = {})
    {
        // Indexed names go in before compile(), where the range is chosen: with Name indexed, a
        // condition on Amount and Name takes its range from Name. The check keeps a name from
        // being added twice when one fixture compiles several conditions.
        for (const QString &name : indexed)
            if (!table->indexedFieldNames().contains(name))
                table->addIndexedFieldName(name);
        KComPtr<CountingParser> p(new CountingParser(nullptr, table));
        p->setDataStore(store);
        p->setParameters(parameters);
        p->setDesignCell(&cell);
        p->setDesignExpr(text);
        // Both exception families are reported with the condition's text and then rethrown, so a
        // failing case names its expression and no half-compiled parser is returned.
        try {
            p->compile();
        } catch (const KRTException &e) {
            ADD_FAILURE() << text.toStdString() << ": " << e.message().toStdString();
            throw;
        } catch (const KVNException &e) {
            ADD_FAILURE() << text.toStdString() << ": <engine> " << e.message().toStdString();
            throw;
        }
        return p;
    }

    // The IDs matched, in the order the walk handed them over.
    std::vector<int> match(CKRTFieldCondExprParser *p, bool withRange = true)
    {
        // A field variable needs an owning parser, and this small condition serves only as that
        // owner. Being separate from p, it leaves p's evaluation count alone; being declared
        // before the field, it is destroyed after it.
        KComPtr<CountingParser> owner = compiled(QStringLiteral("ID > 0"));
        CKRTFieldVar field(owner, QStringLiteral("T"), QStringLiteral("ID"), QString());
        Collect collect;
        collect.id = field.fieldSchema();
        CKRTGroup *group = table->rootGroupObj();
        if (withRange) {
            // The walk may narrow the records to p's range, while the other branch hands every
            // record of the group to the same condition. Both feed the same collector, so their
            // results can be compared directly.
            krtMatchRecords(&field, group, p, &collect);
        } else {
            for (int i = 0; i < group->recordCount(); ++i)
                krtProcessRecord(&field, p, &collect, group->recordAt(i));
        }
        return collect.ids;
    }

    static std::vector<int> sorted(std::vector<int> v)
    {
        // An index walk returns records in key order and a scan in table order, so comparisons of
        // content alone sort both sides first. The argument is a copy, and the caller's list keeps
        // its order.
        std::sort(v.begin(), v.end());
        return v;
    }

    KComPtr<CKRTDataStore> store{new CKRTDataStore};
    KComPtr<CKRTParameters> parameters{new CKRTParameters};
    KRTTestDesignCell cell{rdtBoolean};
    CKRTTable *table = nullptr;
};

TEST(ReportCondition, RangesVisitOnlyTheRecordsInside)
{
    // The last column proves the narrowing. For (Name >= 'a') and (Name <= 'm') the names b, a, m
    // and k lie inside, so 4 of 9 records are tested. With Name = 'x' the range admits IDs 1, 3
    // and 8, and the Amount bounds then leave 8. An "or" of two equalities becomes two sub-parsers
    // visiting one record each, while "or Flag" has no bound on one side and tests all nine.
    struct Case {
        const char *text;
        QStringList indexed;
        const char *rangeField; // null: no range
        bool equality; // two inclusive constant bounds count as one, as for =
        int subParsers;
        std::vector<int> matched; // sorted IDs
        int evaluated;
    } cases[] = {
        {"Amount > 100", {}, "Amount", false, 0, {2}, 1},
        {"100 < Amount", {}, "Amount", false, 0, {2}, 1},
        {"(Amount >= 10) and (Amount < 20) and (Name = 'x')", {"Name"}, "Name", true, 0, {8}, 3},
        {"(Amount = 5) or (Amount = 7)", {}, nullptr, false, 2, {3, 5}, 2},
        {"(Amount > 5) or Flag", {}, nullptr, false, 0, {1, 2, 3, 4, 5, 6, 8, 9}, 9},
        {"(Amount >= 3) and (Amount <= 3)", {}, "Amount", true, 0, {6}, 1},
        {"(Amount > 3) and (Amount < 4)", {}, "Amount", false, 0, {}, 0},
        {"(Name >= 'a') and (Name <= 'm')", {}, "Name", true, 0, {2, 5, 6, 9}, 4},
        {"Price < 5", {}, "Price", false, 0, {4, 6, 8}, 3},
        {"Amount <> 5", {}, nullptr, false, 0, {1, 2, 4, 5, 6, 7, 8, 9}, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A new fixture per case, because indexed names stay with the table and would otherwise
        // influence the range chosen for the next condition.
        Fixture f;
        KComPtr<CountingParser> p = f.compiled(QString::fromUtf8(c.text), c.indexed);
        const KRTFieldRange *range = p->range();
        if (c.rangeField) {
            // Stops the test on a null range, since the next checks dereference it.
            ASSERT_NE(range, nullptr);
            EXPECT_EQ(range->fieldVar->fieldName(), QString::fromLatin1(c.rangeField));
            EXPECT_EQ(range->isEquality(), c.equality);
        } else {
            EXPECT_EQ(range, nullptr);
        }
        EXPECT_EQ(p->subParserCount(), c.subParsers);
        EXPECT_EQ(Fixture::sorted(f.match(p)), c.matched);
        // Read after the match above, which is what raises the count. The case between 3 and 4
        // expects 0: no whole number lies inside, so no record is tested at all.
        EXPECT_EQ(p->evaluated, c.evaluated);
    }
}

TEST(ReportCondition, OnlyHighBoundWalksDownward)
{
    Fixture f;
    KComPtr<CountingParser> p = f.compiled(QStringLiteral("Amount <= 5"));
    // Left unsorted on purpose. The amounts 5, 4 and 3 belong to IDs 3, 7 and 6, so this order
    // shows the walk starting at the bound and going down.
    EXPECT_EQ(f.match(p), (std::vector<int>{3, 7, 6}));
}

TEST(ReportCondition, IndexedEqualsScan)
{
    // Includes bounds at the edge of the 32-bit integers, which no record passes, and 4.5 against
    // an integer field, where 4 must stay out and 5 must come in.
    const char *texts[] = {"Amount > Price",    "Price < Amount",       "(Amount > 5) and (Amount < Price)",
                           "(Amount = 5) or (Amount = 101)", "(Name = 'x') and (Amount > 10)", "(Amount >= 4) and (Amount <= 7)",
                           "Amount > 2147483647", "Amount < -2147483647", "Amount > 4.5", "(Name > 'k') or (Amount = 3)"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        Fixture f;
        KComPtr<CountingParser> p = f.compiled(QString::fromUtf8(text), {QStringLiteral("Amount"), QStringLiteral("Name")});
        const std::vector<int> indexed = Fixture::sorted(f.match(p));
        const std::vector<int> scan = Fixture::sorted(f.match(p, false));
        EXPECT_EQ(indexed, scan);
    }
    // A comparison of two fields makes no range: its bound would follow the record under test.
    Fixture f;
    // The temporary parser lives until the end of the full expression, so the range pointer is
    // compared while its parser still exists.
    EXPECT_EQ(f.compiled(QStringLiteral("Amount > Price"))->range(), nullptr);
    // IDs 3 and 6 have equal Amount and Price (5 and 5, 3 and 3) and must stay out, as the
    // comparison is strict.
    EXPECT_EQ(Fixture::sorted(f.match(f.compiled(QStringLiteral("Amount > Price")))), (std::vector<int>{2, 4, 8}));
}

TEST(ReportCondition, MatchingKeepsTheTablesCurrentRecord)
{
    Fixture f;
    KComPtr<CountingParser> p = f.compiled(QStringLiteral("Amount > 0"));
    KComPtr<CKRTDataWithRecord> before(new CKRTDataWithRecord(f.table, f.table->rootGroupObj()->recordAt(0), nullptr));
    f.table->setCurRecordObj(before);
    f.match(p);
    // Compares pointers: the very same record object must be current again after the match, not
    // merely one with equal values.
    EXPECT_EQ(f.table->curRecordObj(), before.operator->());
    // Clears the table's current record while it is still alive, because the local pointer is
    // destroyed before the fixture.
    f.table->setCurRecordObj(nullptr);
}

TEST(ReportCondition, NoCurrentRecordAnswersFalse)
{
    Fixture f;
    KComPtr<CountingParser> p = f.compiled(QStringLiteral("Amount > 0"));
    // Every Amount is above 0, so false can come only from the absence of a current record. The
    // zero count below confirms that the condition was not evaluated.
    EXPECT_FALSE(p->evaluateCurrent());
    EXPECT_EQ(p->evaluated, 0);
}

TEST(ReportCondition, CellParameterNamesAreKindSeven)
{
    KComPtr<CKRTExprParser> owner(new CKRTExprParser);
    KComPtr<CKRTCellCondExprParser> p(new CKRTCellCondExprParser(owner));
    EXPECT_TRUE(p->isCellCondParser());
    // The leading question mark alone separates the two kinds: ?B1 is a cell parameter, B1 a plain
    // cell.
    EXPECT_EQ(p->classifyVarName(QLatin1Char(' '), QStringLiteral("?B1")), vnkCellParam);
    EXPECT_EQ(p->classifyVarName(QLatin1Char(' '), QStringLiteral("B1")), vnkCell);
    p->setNeedsRecordContext(true);
    // The flag was set on the nested condition parser but is read from its owner, so the need for
    // a record context must travel outward.
    EXPECT_TRUE(owner->needsRecordContext());
}

QStringList disjuncts(Fixture &f, const QString &text)
{
    KComPtr<CountingParser> p = f.compiled(text);
    CKRTLogicalExprOptimal optimal;
    // The caller owns the list that optimise() returns. The unique_ptr frees it after the return
    // value has been copied.
    std::unique_ptr<QStringList> list(optimal.optimise(p));
    return *list;
}

TEST(ReportOptimiser, Disjuncts)
{
    // Order matters here, as the lists are compared element by element. An xor becomes two
    // disjuncts with one side negated in each, and an "and" over two "or" groups gives 2 x 2 = 4.
    // Repeated disjuncts collapse to the first one, but a disjunct merely implied by another
    // stays: (b = 2) and (a = 1) is kept beside (a = 1).
    struct Case {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"a > 1", {"(a > 1)"}},
        {"Flag", {"Flag"}},
        {"(a = 1) xor (b = 2)", {"((a <> 1) and (b = 2))", "((a = 1) and (b <> 2))"}},
        {"((a = 1) or (b = 2)) and ((c = 3) or (d = 4))",
         {"((a = 1) and (c = 3))", "((a = 1) and (d = 4))", "((b = 2) and (c = 3))", "((b = 2) and (d = 4))"}},
        {"(a > 1) and ((b = 2) or (c = 3))", {"((a > 1) and (b = 2))", "((a > 1) and (c = 3))"}},
        {"(a = 1) or (a = 1)", {"(a = 1)"}},
        {"(a = 1) or ((b = 2) and (a = 1)) or (a = 1)", {"(a = 1)", "((b = 2) and (a = 1))"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Fixture f;
        EXPECT_EQ(disjuncts(f, QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(ReportOptimiser, TooManyDisjunctsKeepTheConditionWhole)
{
    Fixture f;
    QString text;
    // Seven two-way groups joined by "and" would expand to 2^7 = 128 disjuncts. Instead the list
    // must come back with a single entry, and compiling must create no sub-parsers.
    for (int i = 0; i < 7; ++i)
        text += (i ? QStringLiteral(" and ") : QString()) + QStringLiteral("((a = %1) or (b = %1))").arg(i);
    const QStringList list = disjuncts(f, text);
    ASSERT_EQ(list.size(), 1);
    // Matching still gives what a full scan gives.
    KComPtr<CountingParser> p = f.compiled(text);
    EXPECT_EQ(p->subParserCount(), 0);
    EXPECT_EQ(f.match(p), f.match(p, false));
}

// An extended cell generated from one record of the master.
class RecordCell : public KRTTestExtendCell, public IKRTRecordContextCell {
public:
    explicit RecordCell(CKRTDataWithRecord *record) : m_record(record) {}
    // No group is offered, so the record below is the whole context this cell provides.
    CKRTGroup *contextGroup() override { return nullptr; }
    CKRTDataWithRecord *contextRecord() override { return m_record; }

private:
    KComPtr<CKRTDataWithRecord> m_record;
};

// M(ID, KI, KS, KF) with a record no detail matches and one of nulls; D(ID, K, S) whose texts differ
// from the master's in case only, or hold its numbers as text.
struct MasterDetail {
    // The flag affects only D.S. Master record 1 has "ab" against the detail's "AB", "ab" and
    // "Ab", and record 4 has "7" against "7" and "07", so both letter case and numeric-looking
    // text are put to the test.
    explicit MasterDetail(bool caseSensitive)
    {
        auto *m = new KRTMemoryDataSource(QStringLiteral("M"));
        m->addField(QStringLiteral("ID"), rfkPrimaryKey, rdtInteger);
        m->addField(QStringLiteral("KI"), rfkData, rdtInteger);
        m->addField(QStringLiteral("KS"), rfkData, rdtString);
        m->addField(QStringLiteral("KF"), rfkData, rdtFloat);
        m->addRecord({1, 2, QStringLiteral("ab"), 2.0});
        m->addRecord({2, 9, QStringLiteral("zz"), 9.5});
        m->addRecord({3, QVariant(), QVariant(), QVariant()});
        m->addRecord({4, 3, QStringLiteral("7"), 3.0});
        auto *d = new KRTMemoryDataSource(QStringLiteral("D"));
        d->addField(QStringLiteral("ID"), rfkPrimaryKey, rdtInteger);
        d->addField(QStringLiteral("K"), rfkData, rdtInteger);
        d->addField(QStringLiteral("S"), rfkData, rdtString)->setCaseSensitive(caseSensitive);
        // Row 3 holds nulls while row 5 holds 0 and an empty string, which lets the null master
        // record show whether walk and scan treat null alike beside those values.
        const QVariantList rows[] = {{1, 2, QStringLiteral("AB")}, {2, 3, QStringLiteral("ab")}, {3, QVariant(), QVariant()},
                                     {4, 2, QStringLiteral("Ab")}, {5, 0, QString()},           {6, 3, QStringLiteral("7")},
                                     {7, 2, QStringLiteral("07")}, {8, 7, QStringLiteral("zZ")}};
        for (const QVariantList &row : rows)
            d->addRecord(row);
        store->add(m, QString(), QString());
        store->add(d, QString(), QString());
        m->Release();
        d->Release();
        master = store->tableByName(QStringLiteral("M"));
        detail = store->tableByName(QStringLiteral("D"));
    }

    // The parser's own table is the detail, so plain names such as K and ID are read there. M is
    // reached through the data store, which is therefore set before compile().
    KComPtr<CountingParser> compiled(const QString &text)
    {
        KComPtr<CountingParser> p(new CountingParser(nullptr, detail));
        p->setDataStore(store);
        p->setParameters(parameters);
        p->setDesignCell(&cell);
        p->setDesignExpr(text);
        p->compile();
        return p;
    }

    // The detail IDs matched while `cell` stands for the current master record, in the order
    // they were handed over: through the range's walk or testing every record.
    std::vector<int> match(CKRTFieldCondExprParser *p, IKRTExtendCell *current, bool withRange)
    {
        KComPtr<CountingParser> owner = compiled(QStringLiteral("ID > 0"));
        CKRTFieldVar field(owner, QStringLiteral("D"), QStringLiteral("ID"), QString());
        Collect collect;
        collect.id = field.fieldSchema();
        // Current records left from an earlier match could supply the master's values, so the
        // tables are reset before and after each run.
        store->resetTables();
        p->setCurrentCell(current);
        CKRTGroup *group = detail->rootGroupObj();
        if (withRange) {
            krtMatchRecords(&field, group, p, &collect);
        } else {
            for (int i = 0; i < group->recordCount(); ++i)
                krtProcessRecord(&field, p, &collect, group->recordAt(i));
        }
        // The cell belongs to the caller and may be a local that is soon gone, so the parser must
        // not keep pointing at it.
        p->setCurrentCell(nullptr);
        store->resetTables();
        return collect.ids;
    }

    KComPtr<CKRTDataStore> store{new CKRTDataStore};
    KComPtr<CKRTParameters> parameters{new CKRTParameters};
    KRTTestDesignCell cell{rdtBoolean};
    CKRTTable *master = nullptr;
    CKRTTable *detail = nullptr;
};

TEST(ReportCondition, OtherTableBoundWalksAsTheScanMatches)
{
    // A walk needs an equality whose other side stays fixed while the detail records are tested.
    // M.KI + 1 qualifies, but M.KI + ID changes with each detail record. An inequality, an "or"
    // across two fields and a function call are also expected to give no such range.
    struct Case {
        const char *text;
        bool walks; // an = range whose bound reads the master
    } cases[] = {
        {"K = M.KI", true},
        {"M.KI = K", true},
        {"S = M.KS", true},
        {"(S = M.KS) and (ID > 1)", true},
        {"(K = M.KI) and (S = 'ab')", true},
        {"K = M.KI + 1", true},
        {"K = M.KI{00}", true},
        {"K = M.KF", true},
        {"M.KF = K", true},
        {"(K = M.KI) and (K > M.ID)", true},
        {"K > M.KI", false},
        {"(K = M.KI) or (S = M.KS)", false},
        {"K = M.KI + ID", false},
        {"K = abs(M.KI)", false},
    };
    for (bool caseSensitive : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.text) + (caseSensitive ? " (case-sensitive)" : ""));
            MasterDetail f(caseSensitive);
            KComPtr<CountingParser> p = f.compiled(QString::fromUtf8(c.text));
            const KRTFieldRange *range = p->range();
            // Checks that the range really depends on another table. Without this, the comparisons
            // below would pass just as well if both runs were full scans.
            EXPECT_EQ(range && !range->otherTableFields.empty(), c.walks);
            // No record context: the master's fields are read with no current record.
            EXPECT_EQ(f.match(p, nullptr, true), f.match(p, nullptr, false));
            // Covers all four master records, including the one without a matching detail and the
            // one of nulls. The lists are compared unsorted, so the walk must also hand records
            // over in the scan's order.
            for (int i = 0; i < f.master->rootGroupObj()->recordCount(); ++i) {
                SCOPED_TRACE(i);
                KComPtr<CKRTDataWithRecord> record(
                    new CKRTDataWithRecord(f.master, f.master->rootGroupObj()->recordAt(i), nullptr));
                RecordCell current(record);
                EXPECT_EQ(f.match(p, &current, true), f.match(p, &current, false));
            }
        }
    }
}

TEST(ReportCondition, MasterLinkTestsOnlyTheLinkedRecords)
{
    MasterDetail f(false);
    KComPtr<CountingParser> p = f.compiled(QStringLiteral("K = M.KI"));
    // The master value is a record position from 0, not an ID. Position 0 has KI = 2, found in
    // details 1, 4 and 7; position 1 has KI = 9, found in none; position 3 has KI = 3, found in 2
    // and 6.
    const struct {
        int master;
        std::vector<int> matched;
    } cases[] = {{0, {1, 4, 7}}, {1, {}}, {3, {2, 6}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.master);
        KComPtr<CKRTDataWithRecord> record(
            new CKRTDataWithRecord(f.master, f.master->rootGroupObj()->recordAt(c.master), nullptr));
        RecordCell current(record);
        // One parser serves all the cases, so the count restarts for each of them.
        p->evaluated = 0;
        EXPECT_EQ(f.match(p, &current, true), c.matched);
        // Tested equals matched: for KI = 2 the walk evaluates three of the eight details, and for
        // KI = 9 none.
        EXPECT_EQ(p->evaluated, int(c.matched.size()));
    }
}

} // namespace krtcondparsers_test

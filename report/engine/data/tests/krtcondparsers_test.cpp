// Field conditions over an indexed table (comparisons bind looser than and/or, hence the
// parentheses): the range each condition yields, the records a walk
// visits and matches, and the same records as a full scan; the disjuncts of the optimiser.
#include "krtcondparsers.h"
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
    void beforeEvaluate() override
    {
        ++evaluated;
        CKRTFieldCondExprParser::beforeEvaluate();
    }
    int evaluated = 0;
};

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
        for (const char *n : {"a", "b", "c", "d"})
            source->addField(QString::fromLatin1(n), rfkData, rdtInteger);
        const struct {
            int amount, price;
            const char *name;
            bool flag;
        } rows[] = {{100, 150, "x", false}, {101, 50, "b", false}, {5, 5, "x", true}, {6, 1, "n", false}, {7, 9, "a", false},
                    {3, 3, "m", true},      {4, 10, "z", false},   {15, 2, "x", false}, {30, 40, "k", false}};
        int id = 1;
        for (const auto &r : rows)
            source->addRecord({id++, r.amount, r.price, QString::fromLatin1(r.name), r.flag, 1, 2, 3, 4});
        store->add(source, QString(), QString());
        source->Release();
        table = store->tableByName(QStringLiteral("T"));
    }

    KComPtr<CountingParser> compiled(const QString &text, const QStringList &indexed = {})
    {
        for (const QString &name : indexed)
            if (!table->indexedFieldNames().contains(name))
                table->addIndexedFieldName(name);
        KComPtr<CountingParser> p(new CountingParser(nullptr, table));
        p->setDataStore(store);
        p->setParameters(parameters);
        p->setDesignCell(&cell);
        p->setDesignExpr(text);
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
        KComPtr<CountingParser> owner = compiled(QStringLiteral("ID > 0"));
        CKRTFieldVar field(owner, QStringLiteral("T"), QStringLiteral("ID"), QString());
        Collect collect;
        collect.id = field.fieldSchema();
        CKRTGroup *group = table->rootGroupObj();
        if (withRange) {
            krtMatchRecords(&field, group, p, &collect);
        } else {
            for (int i = 0; i < group->recordCount(); ++i)
                krtProcessRecord(&field, p, &collect, group->recordAt(i));
        }
        return collect.ids;
    }

    static std::vector<int> sorted(std::vector<int> v)
    {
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
        Fixture f;
        KComPtr<CountingParser> p = f.compiled(QString::fromUtf8(c.text), c.indexed);
        const KRTFieldRange *range = p->range();
        if (c.rangeField) {
            ASSERT_NE(range, nullptr);
            EXPECT_EQ(range->fieldVar->fieldName(), QString::fromLatin1(c.rangeField));
            EXPECT_EQ(range->isEquality(), c.equality);
        } else {
            EXPECT_EQ(range, nullptr);
        }
        EXPECT_EQ(p->subParserCount(), c.subParsers);
        EXPECT_EQ(Fixture::sorted(f.match(p)), c.matched);
        EXPECT_EQ(p->evaluated, c.evaluated);
    }
}

TEST(ReportCondition, OnlyHighBoundWalksDownward)
{
    Fixture f;
    KComPtr<CountingParser> p = f.compiled(QStringLiteral("Amount <= 5"));
    EXPECT_EQ(f.match(p), (std::vector<int>{3, 7, 6}));
}

TEST(ReportCondition, IndexedEqualsScan)
{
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
    EXPECT_EQ(f.compiled(QStringLiteral("Amount > Price"))->range(), nullptr);
    EXPECT_EQ(Fixture::sorted(f.match(f.compiled(QStringLiteral("Amount > Price")))), (std::vector<int>{2, 4, 8}));
}

TEST(ReportCondition, MatchingKeepsTheTablesCurrentRecord)
{
    Fixture f;
    KComPtr<CountingParser> p = f.compiled(QStringLiteral("Amount > 0"));
    KComPtr<CKRTDataWithRecord> before(new CKRTDataWithRecord(f.table, f.table->rootGroupObj()->recordAt(0), nullptr));
    f.table->setCurRecordObj(before);
    f.match(p);
    EXPECT_EQ(f.table->curRecordObj(), before.operator->());
    f.table->setCurRecordObj(nullptr);
}

TEST(ReportCondition, NoCurrentRecordAnswersFalse)
{
    Fixture f;
    KComPtr<CountingParser> p = f.compiled(QStringLiteral("Amount > 0"));
    EXPECT_FALSE(p->evaluateCurrent());
    EXPECT_EQ(p->evaluated, 0);
}

TEST(ReportCondition, CellParameterNamesAreKindSeven)
{
    KComPtr<CKRTExprParser> owner(new CKRTExprParser);
    KComPtr<CKRTCellCondExprParser> p(new CKRTCellCondExprParser(owner));
    EXPECT_TRUE(p->isCellCondParser());
    EXPECT_EQ(p->classifyVarName(QLatin1Char(' '), QStringLiteral("?B1")), vnkCellParam);
    EXPECT_EQ(p->classifyVarName(QLatin1Char(' '), QStringLiteral("B1")), vnkCell);
    p->setNeedsRecordContext(true);
    EXPECT_TRUE(owner->needsRecordContext());
}

QStringList disjuncts(Fixture &f, const QString &text)
{
    KComPtr<CountingParser> p = f.compiled(text);
    CKRTLogicalExprOptimal optimal;
    std::unique_ptr<QStringList> list(optimal.optimise(p));
    return *list;
}

TEST(ReportOptimiser, Disjuncts)
{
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
    for (int i = 0; i < 7; ++i)
        text += (i ? QStringLiteral(" and ") : QString()) + QStringLiteral("((a = %1) or (b = %1))").arg(i);
    const QStringList list = disjuncts(f, text);
    ASSERT_EQ(list.size(), 1);
    // Matching still gives what a full scan gives.
    KComPtr<CountingParser> p = f.compiled(text);
    EXPECT_EQ(p->subParserCount(), 0);
    EXPECT_EQ(f.match(p), f.match(p, false));
}

} // namespace krtcondparsers_test

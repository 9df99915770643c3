// Record lists combined with numbers entry by entry, and their absolute values, over a table D
// with X (1, 2, null), Y (3, -7, 0) and Z (2.4, -7.6, 0).
#include "krtdatastore.h"
#include "krtdatawithrecord.h"
#include "krterrors.h"
#include "krtexprparser.h"
#include "krtmemorydatasource.h"
#include "krtparameters.h"
#include "krtrecorddata.h"
#include "krttable.h"
#include "krttestcells.h"
#include <functional>
#include <gtest/gtest.h>

namespace krtlistops_test {

// Turns the outcome of a call into text a test can compare: the message of a KRTException, the
// message of a KVNException behind the mark "<engine> ", or "<nothing raised>" when the call
// returns. The mark makes an exact comparison fail when the engine raised the error, while
// contains() still matches. Exceptions of other types pass through.
QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KRTException &e) {
        return e.message();
    } catch (const KVNException &e) {
        return QStringLiteral("<engine> ") + e.message();
    }
    return QStringLiteral("<nothing raised>");
}

struct Fixture {
    Fixture()
    {
        auto *d = new KRTMemoryDataSource(QStringLiteral("D"));
        d->addField(QStringLiteral("ID"), rfkPrimaryKey, rdtInteger);
        d->addField(QStringLiteral("X"), rfkData, rdtFloat);
        d->addField(QStringLiteral("Y"), rfkData, rdtInteger);
        d->addField(QStringLiteral("Z"), rfkData, rdtFloat);
        // Values follow the order of the addField calls: ID, X, Y, Z. The third row carries the
        // edge cases, a null X and a zero Y and Z, so filters such as ID < 3 are how a test keeps
        // zero divisors out.
        d->addRecord({1, 1.0, 3, 2.4});
        d->addRecord({2, 2.0, -7, -7.6});
        d->addRecord({3, QVariant(), 0, 0.0});
        store->add(d, QString(), QString());
        // Released after the add, when the store holds the source; from here on the tests reach it
        // through the store.
        d->Release();
    }
    // The entries' values (null as an invalid variant) and the result's null flag.
    QVariantList values(const QString &text, bool *null = nullptr)
    {
        // A new parser for every call, kept in the member so that a test can still look at the
        // result's data object after values() has returned.
        parser = KComPtr<CKRTExprParser>(new CKRTExprParser);
        parser->setDataStore(store);
        parser->setParameters(parameters);
        parser->setDesignCell(&cell);
        parser->setDesignExpr(text);
        parser->compile();
        CKRTDataReader *r = parser->evaluateText(QString());
        QVariantList out;
        IKXPListData *items = nullptr;
        // A result that is not a list leaves the output empty, so callers check the size to tell
        // the cases apart. A successful QueryInterface hands over a reference, which is given back
        // below.
        if (r->dataObj() && r->dataObj()->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&items)) == S_OK) {
            for (int i = 0; i < items->count(); ++i)
                out << (items->nullValues(i) ? QVariant() : items->variantValues(i));
            items->Release();
        }
        // The flag belongs to the whole result, not to an entry, and is false when there is no
        // data object.
        if (null)
            *null = r->dataObj() && r->dataObj()->isNull();
        return out;
    }

    KComPtr<CKRTDataStore> store{new CKRTDataStore};
    KComPtr<CKRTParameters> parameters{new CKRTParameters};
    KRTTestDesignCell cell{rdtFloat};
    // Declared last and so destroyed first: the parser is given the address of cell and uses the
    // store and parameters, which must outlast it.
    KComPtr<CKRTExprParser> parser;
};

TEST(ReportFunctions, RecordListArithmetic)
{
    // Div rounds both operands to integers and then cuts the quotient towards zero: 10 Div -7 is
    // -1, and -7.6 Div 1 is -8. In 5 Div (D.Z + 0.1) the divisors 2.5 and -7.5 become 2 and -8,
    // giving 2 and 0. The filter there drops row 3, whose 0.1 would round to a zero divisor.
    struct Case {
        const char *text;
        QVariantList expected;
    } cases[] = {
        {"D.X[] - 1", {0.0, 1.0, QVariant()}},
        {"10 - D.X[]", {9.0, 8.0, QVariant()}},
        {"D.X[] * 2", {2.0, 4.0, QVariant()}},
        {"10 Div D.Y[(ID < 3)]", {3, -1}},
        {"D.Z[(ID < 3)] Div 1", {2.0, -8.0}},
        // Each operand goes to its nearest integer with halves to the even neighbour: 1.5 and 2.5 give 2.
        {"(D.X[] + 0.5) Div 1", {2.0, 2.0, QVariant()}},
        {"5 Div (D.Z[(ID < 3)] + 0.1)", {2, 0}},
        {"AbsList(D.Z[])", {2.4, 7.6, 0.0}},
        {"AbsList(D.Y[])", {3, 7, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A new fixture for every case, so no current record or parser is carried over from the
        // previous expression.
        Fixture f;
        // Starts as true so that the check after the loop proves values() wrote false: a list with
        // one null among three entries is not itself null.
        bool null = true;
        const QVariantList got = f.values(QString::fromUtf8(c.text), &null);
        // Must stop the test on a mismatch, because the loop indexes both lists by the size of
        // one.
        ASSERT_EQ(got.size(), c.expected.size());
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].isValid(), c.expected[i].isValid()) << i;
            if (c.expected[i].isValid())
                EXPECT_DOUBLE_EQ(got[i].toDouble(), c.expected[i].toDouble()) << i;
        }
        EXPECT_FALSE(null);
    }
}

TEST(ReportFunctions, RowWiseOperandRestoresTheCurrentEntry)
{
    Fixture f;
    CKRTTable *d = f.store->tableByName(QStringLiteral("D"));
    // Each entry multiplies by its own row's Y.
    const QVariantList got = f.values(QStringLiteral("D.Z[] * D.Y"));
    ASSERT_EQ(got.size(), 3);
    EXPECT_DOUBLE_EQ(got[0].toDouble(), 2.4 * 3);
    EXPECT_DOUBLE_EQ(got[1].toDouble(), -7.6 * -7);
    EXPECT_EQ(d->curRecordObj(), nullptr);
    // A zero divisor in the last row fails part-way and still puts the entry back.
    EXPECT_TRUE(raised([&] { f.values(QStringLiteral("D.Z[] Div D.Y")); }).contains(QStringLiteral("除数为0")));
    EXPECT_EQ(d->curRecordObj(), nullptr);
}

TEST(ReportFunctions, OneNullEntryGivesANullResult)
{
    Fixture f;
    bool null = false;
    // Row 3 is the one with a null X. As the sole entry it makes the whole result null, whereas
    // the same null among three entries in RecordListArithmetic does not.
    const QVariantList got = f.values(QStringLiteral("D.X[(ID = 3)] * 2"), &null);
    EXPECT_EQ(got.size(), 1);
    EXPECT_TRUE(null);
}

TEST(ReportFunctions, EmptyRecordListIsAClearError)
{
    Fixture f;
    // No ID exceeds 9. Arithmetic refuses the empty list with an error, unlike Group, which
    // returns an empty list for the same filter.
    EXPECT_TRUE(raised([&] { f.values(QStringLiteral("D.X[(ID > 9)] * 2")); }).contains(QStringLiteral("记录列表为空")));
}

} // namespace krtlistops_test

namespace krtlistops_test {

TEST(ReportFunctions, DistinctKeepsFirstOccurrences)
{
    Fixture f;
    // The arguments are read as one sequence, 1, 2, 2, 3, 1, and a value stays at the place where
    // it first appeared, giving 1, 2, 3.
    const QVariantList ints = f.values(QStringLiteral("Distinct(StrToIntList('1;2', ';'), StrToIntList('2;3;1', ';'))"));
    EXPECT_EQ(ints, (QVariantList{1, 2, 3}));
    EXPECT_EQ(f.values(QStringLiteral("Distinct(StrToStrList('a,b,a', ','))")), (QVariantList{"a", "b"}));
    // Record lists keep the entries themselves.
    const QVariantList records = f.values(QStringLiteral("Distinct(D.Y[], D.Y[(ID = 1)])"));
    // Row 1 from the second list is already among the three entries of the first, so the count
    // stays at three.
    EXPECT_EQ(records.size(), 3);
}

} // namespace krtlistops_test

namespace krtlistops_test {

TEST(ReportFunctions, RecordListByTableAndFieldFilters)
{
    Fixture f;
    // The arguments are table, field and filter; Y > 0 leaves row 1 with its value 3. The filter
    // cannot be left out, as the next check shows.
    const QVariantList got = f.values(QStringLiteral("IntRecordList('D', 'Y', 'Y > 0')"));
    EXPECT_EQ(got, (QVariantList{3}));
    EXPECT_TRUE(raised([&] { f.values(QStringLiteral("IntRecordList('D', 'Y')")); }).contains(QStringLiteral("RecordList函数需要三个参数")));
}

} // namespace krtlistops_test

namespace krtlistops_test {

// G: values 1, 1, 2, 1 in V and a, a, b, a in S; W holds equal maxima below the 32-bit range.
struct GroupFixture : Fixture {
    // The base constructor has already run, so the store exists and holds D; G is added beside it.
    GroupFixture()
    {
        auto *g = new KRTMemoryDataSource(QStringLiteral("G"));
        g->addField(QStringLiteral("ID"), rfkPrimaryKey, rdtInteger);
        g->addField(QStringLiteral("V"), rfkData, rdtInteger);
        g->addField(QStringLiteral("S"), rfkData, rdtString);
        g->addField(QStringLiteral("W"), rfkData, rdtFloat);
        // The tie at -3e9 lies under the smallest 32-bit integer, about -2.1e9. A search for the
        // maximum that started from that integer would find neither row.
        g->addRecord({1, 1, QStringLiteral("a"), -3e9});
        g->addRecord({2, 1, QStringLiteral("a"), -3e9});
        g->addRecord({3, 2, QStringLiteral("b"), 5.0});
        // Returns to the V and S of the first rows after a different row, which is what separates
        // grouping by runs from grouping by distinct values.
        g->addRecord({4, 1, QStringLiteral("a"), 6.0});
        store->add(g, QString(), QString());
        g->Release();
    }
    // The index counts from 0 in the order the rows were added, so record(2) is the row with ID 3.
    CKRTRecord *record(int index) { return store->tableByName(QStringLiteral("G"))->rootGroupObj()->recordAt(index); }
};

TEST(ReportFunctions, GroupMakesRunsOfEqualValues)
{
    GroupFixture f;
    bool null = true;
    // Ordered by ID the values are 1, 1, 2, 1, and the last 1 opens a group of its own because the
    // 2 stands between. Sorted by V, as in the next case, the three 1s meet and two groups remain.
    EXPECT_EQ(f.values(QStringLiteral("Group(G.V[|ID])"), &null), (QVariantList{1, 2, 1}));
    EXPECT_FALSE(null);
    // A bare filter is sorted by the field first.
    EXPECT_EQ(f.values(QStringLiteral("Group(G.V[(ID > 0)])")), (QVariantList{1, 2}));
    EXPECT_EQ(f.values(QStringLiteral("Group(G.V[(ID > 9)|ID])"), &null), QVariantList{});
    EXPECT_FALSE(null);
    // By a key expression, evaluated with each entry current.
    EXPECT_EQ(f.values(QStringLiteral("Group(G.V[|ID], G.ID > 2)")).size(), 2);
}

TEST(ReportFunctions, MaxPerGroupKeepsTheFirstOfEqualMaxima)
{
    GroupFixture f;
    // The returned values are ignored; the call is made for the result it leaves in f.parser,
    // where the chosen records can be identified.
    f.values(QStringLiteral("Max(Group(G.S[|ID]), 'W')"));
    CKRTRecordListData *list = krtRecordListDataOf(f.parser->dataReaderObj()->dataObj());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    // Records are compared by address because rows 1 and 2 have the same S and W, so values could
    // not show which of them won. The runs of S are rows 1-2, row 3 and row 4, giving the records
    // at 0, 2 and 3.
    EXPECT_EQ(list->itemAt(0)->recordObj(), f.record(0));
    EXPECT_EQ(list->itemAt(1)->recordObj(), f.record(2));
    EXPECT_EQ(list->itemAt(2)->recordObj(), f.record(3));
}

} // namespace krtlistops_test

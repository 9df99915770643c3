// Field lists sorted by their sort text: keys, directions and their errors, the stable order
// of equal keys, and the ID/PID tree with roots, 64-bit IDs, cycles and duplicate IDs.
#include "krtdatawithrecord.h"
#include "krtdatawithrecordgroup.h"
#include "krterrors.h"
#include "krtgroup.h"
#include "krtmemorydatasource.h"
#include "krttable.h"
#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

namespace krtdatawithrecordgroup_test {

// Items(ID, PID, Name, A, Photo): Photo reports the type of blob and table fields.
struct Items {
    // The source starts with one reference, which the constructor releases once the table holds
    // its own. After that the pointer stays valid through the table, until the destructor releases
    // it.
    KRTMemoryDataSource *source = new KRTMemoryDataSource("Items");
    CKRTTable *table;
    KRTMemoryField *id, *pid, *name, *a;
    // ID and PID share the type given here, so the same fields serve for 64-bit, unsigned and text
    // IDs.
    explicit Items(KRTDataType idType = rdtInt64)
    {
        id = source->addField("ID", rfkPrimaryKey, idType);
        pid = source->addField("PID", rfkForeignKey, idType, "Items");
        name = source->addField("Name", rfkData, rdtString);
        a = source->addField("A", rfkData, rdtInteger);
        source->addField("Photo", rfkData, rdtDefault);
        table = new CKRTTable(source);
        table->AddRef();
        source->Release();
    }
    ~Items() { table->Release(); }
    void add(const QVariant &id, const QVariant &pid, const char *name, int a = 0)
    {
        // Four values are given for five fields; Photo gets none.
        source->addRecord({id, pid, QString::fromUtf8(name), a});
    }
    // Every record in source order, sorted by the text.
    std::unique_ptr<CKRTDataWithRecordGroup> sorted(const QString &text)
    {
        // The sort text is parsed in the constructor, so a bad text raises here and not in sort().
        // The records refer to the table of this Items, which must outlive the returned list.
        auto list = std::make_unique<CKRTDataWithRecordGroup>(table, text);
        for (int i = 0; i < source->recordCount(); ++i)
            list->addRecord(new CKRTDataWithRecord(table, source->recordObjs(i), nullptr));
        list->sort();
        return list;
    }
    QStringList names(const CKRTDataWithRecordGroup &list) const
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.recordAt(i)->asString(name);
        return out;
    }
    QList<int> levels(const CKRTDataWithRecordGroup &list) const
    {
        QList<int> out;
        // A level is 0 for a root and one more for each step down. A record that the tree step has
        // not placed reports -1.
        for (int i = 0; i < list.count(); ++i)
            out << list.recordAt(i)->level();
        return out;
    }
};

QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KRTException &e) {
        return e.message();
    }
    return QString();
}

// An invalid QVariant stands for a missing parent ID.
const QVariant kNull;

TEST(ReportRecordTree, SortItemsSortAsTheyAreWritten)
{
    Items t;
    // The values of A are all different, so in the two-key cases A alone decides: "A DESC; Name"
    // gives 3, 2, 1, that is a, b, c.
    t.add(1, kNull, "b", 2);
    t.add(2, kNull, "c", 1);
    t.add(3, kNull, "a", 3);
    struct Case {
        const char *text;
        QStringList want;
    } cases[] = {
        {"Name DESC", {"c", "b", "a"}}, {"Name desc", {"c", "b", "a"}}, {"Name Asc", {"a", "b", "c"}},
        {"Name", {"a", "b", "c"}},      {" name  ", {"a", "b", "c"}},   {"A DESC; Name", {"a", "b", "c"}},
        {"A;Name DESC", {"c", "b", "a"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(t.names(*t.sorted(c.text)), c.want) << c.text;
}

TEST(ReportRecordTree, BadSortTextsRaiseTheirMessages)
{
    Items t;
    // The ID=PID item is accepted only at the end of the text; in front of A the whole item is
    // reported as a bad field name. When one side of the pair is unknown, only that side is
    // quoted.
    struct Case {
        const char *text;
        QString want;
    } cases[] = {
        {"   ", QStringLiteral("排序字段名不能为空")},
        {"ID=PID;A", QStringLiteral("排序字段名[ID=PID]非法")},
        {"Nope DESC", QStringLiteral("排序字段名[Nope]非法")},
        {"A;;Name", QStringLiteral("排序字段名[]非法")},
        {"Photo", QStringLiteral("排序字段名[Photo]非法，Blob和Table类型的字段不允许排序")},
        {"A;ID=Missing", QStringLiteral("排序字段名[Missing]非法")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(raised([&] { CKRTDataWithRecordGroup list(t.table, c.text); }), c.want) << c.text;
    // Spaces around the equals sign are allowed. The pair is kept apart from the sort keys, so
    // only A counts as a key.
    CKRTDataWithRecordGroup tree(t.table, "A ASC;ID = PID");
    EXPECT_EQ(tree.sortKeys().size(), 1u);
    EXPECT_EQ(tree.idFieldName(), "ID");
    EXPECT_EQ(tree.parentIdFieldName(), "PID");
}

TEST(ReportRecordTree, EqualKeysKeepTheirCollectedOrder)
{
    Items t;
    // The character code modulo 2 gives p, r and t the key 0 and q, s and u the key 1. Each half
    // must keep the order in which it was added.
    for (const char *n : {"p", "q", "r", "s", "t", "u"})
        t.add(0, kNull, n, n[0] % 2);
    EXPECT_EQ(t.names(*t.sorted("A")), QStringList({"p", "r", "t", "q", "s", "u"}));

    // A single record with keys is left as it is.
    Items one;
    one.add(1, kNull, "only");
    EXPECT_EQ(one.levels(*one.sorted("A;ID=PID")), QList<int>({-1}));
}

// The sort reads each key once per record; its order must be the one the pairwise compare gives.
TEST(ReportRecordTree, KeyedSortMatchesThePairwiseCompare)
{
    KRTMemoryDataSource *source = new KRTMemoryDataSource("Mixed");
    source->addField("ID", rfkPrimaryKey, rdtInteger);
    source->addField("Name", rfkData, rdtString);
    KRTMemoryField *exact = source->addField("Exact", rfkData, rdtString);
    // Exact holds the same kind of texts as Name but compares with case, so "b" and "B" are tied
    // in one field and differ in the other.
    exact->setCaseSensitive(true);
    source->addField("F", rfkData, rdtFloat);
    source->addField("U", rfkData, rdtUInt64);
    source->addField("B", rfkData, rdtBoolean);
    source->addField("L", rfkData, rdtInt64);
    // Keys far apart, and tied among them.
    source->addField("W", rfkData, rdtInt64);
    const char *texts[] = {"b", "B", "a", "", "ab", "A", "b", "\xc3\xa4", "Z", "a"};
    // The multipliers 7 and 3 run through all ten texts in different orders. F gives pairs that
    // differ by only 1e-13, such as records 0 and 5. U sets its top bit where i % 3 is 1, which
    // puts those values beyond the signed 64-bit range. W has 11 values a trillion apart over 40
    // records, so it has ties as well.
    for (int i = 0; i < 40; ++i)
        source->addRecord({i, QString::fromUtf8(texts[(i * 7) % 10]), QString::fromUtf8(texts[(i * 3) % 10]),
                           (i % 5) * 0.5 + (i % 2) * 1e-13, quint64(i % 3) << 63 | quint64(i % 4), bool(i % 2),
                           qint64(i % 6) - 3, qint64((i * 37) % 11) * 1000000000000LL - 5});
    KComPtr<CKRTTable> table(new CKRTTable(source));
    source->Release();
    for (const char *text : {"Name", "Name DESC", "Exact", "Exact DESC; ID DESC", "F", "F DESC; Name", "U", "U DESC",
                             "B; Name DESC", "L DESC; F; Exact", "Name; Exact; F; U; B; L", "ID DESC", "L", "B DESC",
                             "W", "W DESC"}) {
        CKRTDataWithRecordGroup list(table, text);
        std::vector<CKRTDataWithRecord *> want;
        for (int i = 0; i < source->recordCount(); ++i) {
            // One record with data but no record of the table: it goes to an end.
            auto *record = new CKRTDataWithRecord(table, i == 17 ? nullptr : source->recordObjs(i), nullptr);
            list.addRecord(record);
            // Both lists start with the same pointers in the same order. The comparison at the end
            // is by pointer, so two tied records that changed places would fail it too.
            want.push_back(record);
        }
        list.sort();
        // list.compare() reads the fields for each pair and serves as the reference for the result
        // of list.sort().
        krtMergeSort(want, [&](CKRTDataWithRecord *a, CKRTDataWithRecord *b) { return list.compare(a, b); });
        std::vector<CKRTDataWithRecord *> got;
        for (int i = 0; i < list.count(); ++i)
            got.push_back(list.recordAt(i));
        EXPECT_EQ(got, want) << text;
    }
}

TEST(ReportRecordTree, ParentsPrecedeDescendantsAndSiblingsKeepKeyOrder)
{
    Items t;
    // By A alone the order is self7, c3, r5, c2, r1, orphan6, g4. The tree step then moves c3 and
    // c2 behind their parent r1, still in key order, and puts g4 right after c3.
    t.add(1, kNull, "r1", 3);
    t.add(2, 1, "c2", 2);
    t.add(3, 1, "c3", 1);
    t.add(4, 3, "g4", 5);
    t.add(5, kNull, "r5", 1);
    // Parent 99 does not exist and record 7 names itself as parent. Both become roots at their
    // place in the key order.
    t.add(6, 99, "orphan6", 4);
    t.add(7, 7, "self7", 0);
    const auto list = t.sorted("A ASC;ID=PID");
    EXPECT_EQ(t.names(*list), QStringList({"self7", "r5", "r1", "c3", "g4", "c2", "orphan6"}));
    EXPECT_EQ(t.levels(*list), QList<int>({0, 0, 0, 1, 2, 1, 0}));
    EXPECT_EQ(list->recordAt(3)->parentRecord(), list->recordAt(2));
    EXPECT_EQ(list->recordAt(4)->parentRecord(), list->recordAt(3));
    for (int root : {0, 1, 2, 6})
        EXPECT_EQ(list->recordAt(root)->parentRecord(), nullptr) << root;
    EXPECT_FALSE(list->duplicateIds());
}

TEST(ReportRecordTree, SixtyFourBitIdsKeepTheirFullWidth)
{
    // Both IDs share their low 32 bits.
    const qlonglong low = 0x100000001LL, high = 0x200000001LL;
    Items t;
    // The child is added before its parent, so the parent must be found among all the records and
    // not just the earlier ones.
    t.add(high + 1, high, "child");
    t.add(low, kNull, "low");
    t.add(high, kNull, "high");
    const auto list = t.sorted("ID=PID");
    EXPECT_EQ(t.names(*list), QStringList({"low", "high", "child"}));
    EXPECT_EQ(t.levels(*list), QList<int>({0, 0, 1}));
    EXPECT_EQ(list->recordAt(2)->parentRecord(), list->recordAt(1));
    EXPECT_FALSE(list->duplicateIds());

    Items u(rdtUInt64);
    // The low half is 2, the same as the ID of "two", and the value is too large for a signed
    // 64-bit integer. A narrowed comparison would put "below top" under "two".
    const qulonglong top = 0xFFFFFFFF00000002ULL;
    u.add(qulonglong(2), kNull, "two");
    u.add(top, kNull, "top");
    u.add(qulonglong(5), top, "below top");
    EXPECT_EQ(u.names(*u.sorted("ID=PID")), QStringList({"two", "top", "below top"}));
}

TEST(ReportRecordTree, ParentCyclesEndAsRoots)
{
    Items t;
    // Records 1 and 2 name each other as parent, and 4, 5 and 6 form a ring of three. Every member
    // of a cycle becomes a root, which keeps the walk up the parents finite.
    t.add(1, 2, "a");
    t.add(2, 1, "b");
    t.add(3, 1, "c");
    // c and g hang from a cycle without being part of it, so they remain children at level 1 of a
    // and f.
    t.add(4, 5, "d");
    t.add(5, 6, "e");
    t.add(6, 4, "f");
    t.add(7, 6, "g");
    const auto list = t.sorted("ID=PID");
    EXPECT_EQ(t.names(*list), QStringList({"a", "c", "b", "d", "e", "f", "g"}));
    EXPECT_EQ(t.levels(*list), QList<int>({0, 1, 0, 0, 0, 0, 1}));
}

TEST(ReportRecordTree, LaterDuplicateIdGoesInFrontOfTheLastPlaced)
{
    Items t;
    // Three records share ID 1. The later two end up in front of "first", in the order they were
    // added, and "two" stays last. No record is lost, and duplicateIds() reports the clash.
    t.add(1, kNull, "first");
    t.add(1, kNull, "second");
    t.add(2, kNull, "two");
    t.add(1, kNull, "third");
    const auto list = t.sorted("ID=PID");
    EXPECT_TRUE(list->duplicateIds());
    EXPECT_EQ(t.names(*list), QStringList({"second", "third", "first", "two"}));
}

TEST(ReportRecordTree, TextIdsMatchWithCase)
{
    Items t(rdtString);
    t.add("a", kNull, "a");
    t.add("b", "a", "b under a");
    // IDs are values and compare with case, unlike field names: "A" does not find the parent "a",
    // so this record becomes a root.
    t.add("c", "A", "c without parent");
    const auto list = t.sorted("ID=PID");
    EXPECT_EQ(t.names(*list), QStringList({"a", "b under a", "c without parent"}));
    EXPECT_EQ(t.levels(*list), QList<int>({0, 1, 0}));
}

TEST(ReportRecordTree, RecordNumberOrderAndIndexErrors)
{
    Items t;
    for (int i = 0; i < 3; ++i)
        t.add(i, kNull, "x");
    // An empty text is accepted and gives no keys, unlike the text of blanks that raises above.
    CKRTDataWithRecordGroup list(t.table, QString());
    for (int i = 2; i >= 0; --i)
        list.addRecord(new CKRTDataWithRecord(t.table, t.source->recordObjs(i), nullptr));
    // The records were added as 2, 1, 0 and come out as 0, 1, 2. The sort() that follows has no
    // keys and must leave that order alone.
    list.sortByRecordNo();
    list.sort();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.recordAt(i)->recordObj()->recordNo(), i);
    // A bad index raises the standard out_of_range here, not the KRTException with a text that the
    // data store's accessors use.
    EXPECT_THROW(list.recordAt(3), std::out_of_range);
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

} // namespace krtdatawithrecordgroup_test

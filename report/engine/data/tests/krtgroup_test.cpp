// Groups and their index files: runs of equal keys, positions of missing keys, typed
// comparisons, case sensitivity, intersections and the null group.
#include "krtdbhelp.h"
#include "krtgroup.h"
#include "krtmemorydatasource.h"
#include "krttable.h"
#include <gtest/gtest.h>
#include <QDateTime>
#include <QHash>
#include <QUuid>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <limits>
#include <stdexcept>

namespace krtgroup_test {

// One source of the given integer keys (field "Key") beside the other columns, under a table.
struct KeyTable {
    KRTMemoryDataSource *source = new KRTMemoryDataSource("Keys");
    CKRTTable *table;
    KRTMemoryField *key, *amount, *name, *blob, *guid, *list, *big, *ubig, *when;
    // The order of these addField calls fixes the order of values in add(): Key, Amount, Name,
    // Blob, Guid, List, Big, UBig, When. Inserting a field in between would shift the values in
    // every test that fills later columns.
    KeyTable()
    {
        key = source->addField("Key", rfkData, rdtInteger);
        amount = source->addField("Amount", rfkData, rdtFloat);
        name = source->addField("Name", rfkData, rdtString);
        blob = source->addField("Blob", rfkData, rdtBlob);
        guid = source->addField("Guid", rfkData, rdtGUID);
        list = source->addField("List", rfkData, rdtIntegerList);
        big = source->addField("Big", rfkData, rdtInt64);
        ubig = source->addField("UBig", rfkData, rdtUInt64);
        when = source->addField("When", rfkData, rdtDateTime);
        table = new CKRTTable(source);
        // This reference is the one the destructor releases. The source's own reference is dropped
        // once the table has been built on it, so the field pointers stay usable only while the
        // table lives.
        table->AddRef();
        table->setName("Keys");
        source->Release();
    }
    ~KeyTable() { table->Release(); }
    // The list may be shorter than the row of fields; tests give just the leading values they
    // need.
    CKRTRecord *add(const QVariantList &values) { return source->addRecord(values); }
    CKRTRecord *record(int i) const { return source->recordObjs(i); }
    // The root group indexed on one field.
    CKRTGroupIndexFile *index(const char *field)
    {
        // The name must be registered with the table before buildIndexFiles() runs, since the
        // build goes by the registered names. Asking for the same field again is fine: an existing
        // index file is not built twice.
        table->addIndexedFieldName(field);
        CKRTGroup *root = table->rootGroupObj();
        root->buildIndexFiles();
        return root->findIndexFile(source->fieldSchemasByNameObj(field));
    }
};

TEST(ReportGroupIndex, IntegerSearchesGiveRunEndsAndNeighbours)
{
    KeyTable t;
    for (int k : {5, 1, 3, 3, 3, 7})
        t.add({k});
    CKRTGroupIndexFile *file = t.index("Key");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->recordCount(), 6);
    QList<int> sorted;
    for (int i = 0; i < file->recordCount(); ++i)
        sorted << file->recordAt(i)->asInteger(t.key);
    EXPECT_EQ(sorted, QList<int>({1, 3, 3, 3, 5, 7}));

    // The sorted keys are 1, 3, 3, 3, 5, 7. Mode 0 answers the first position of a run and mode 1
    // the last, so 3 gives 1 and 3. For a missing key, mode 0 gives the nearest smaller entry and
    // mode 1 the nearest greater one: 4 gives 3 and 4, 0 gives -1, and 9 gives 6, one past the
    // end.
    struct Case {
        int key, mode;
        bool found;
        int position;
    } cases[] = {
        {3, 0, true, 1},   {3, 1, true, 3},   {0, 0, false, -1}, {9, 1, false, 6},
        {4, 0, false, 3},  {4, 1, false, 4},  {1, 0, true, 0},   {7, 1, true, 5},
    };
    for (const Case &c : cases) {
        // No search can answer -99, so a position that was never written shows up as a failure.
        int position = -99;
        EXPECT_EQ(file->findInteger(c.key, c.mode, position), c.found) << c.key << " mode " << c.mode;
        EXPECT_EQ(position, c.position) << c.key << " mode " << c.mode;
        position = -99;
        EXPECT_EQ(file->findValue(QString::number(c.key), c.mode, position), c.found) << c.key;
        EXPECT_EQ(position, c.position) << c.key;
    }
    // indexOfInteger drops the neighbour: a missing key is -1 here, although findInteger places it
    // at 3.
    EXPECT_EQ(file->indexOfInteger(4, 0), -1);
    EXPECT_EQ(file->indexOfValue("3", 1), 3);
}

TEST(ReportGroupIndex, TypedIndexFilesFindRunsByValue)
{
    KeyTable t;
    const QDateTime day(QDate(2024, 3, 5), QTime(0, 0));
    // The largest unsigned 64-bit value. Compared as signed it would be -1 and sort before 1 and
    // 7; it must come last, at positions 2 and 3.
    const qulonglong top = std::numeric_limits<quint64>::max();
    const QVariant none;
    t.add({0, 2.5, none, none, none, none, qlonglong(5), top, day.addDays(1)});
    t.add({0, 1.0, none, none, none, none, qlonglong(-1), qulonglong(1), day});
    t.add({0, 2.5, none, none, none, none, qlonglong(5), top, day.addDays(1)});
    // 1 << 40 is 1099511627776, beyond 32 bits. The Big column sorts to -1, 5, 5, 1099511627776,
    // so a key cut to 32 bits would not be found at position 3.
    t.add({0, 3.0, none, none, none, none, qlonglong(1) << 40, qulonglong(7), day.addDays(2)});
    struct Case {
        const char *field;
        QVariant key;
        int mode;
        bool found;
        int position;
    } cases[] = {
        {"Amount", "2.5", 0, true, 1},
        {"Amount", "2.5", 1, true, 2},
        {"Amount", "2.0", 0, false, 0},
        {"Amount", "9", 1, false, 4},
        {"Big", "5", 0, true, 1},
        {"Big", "5", 1, true, 2},
        {"Big", "1099511627776", 0, true, 3},
        {"Big", "-2", 0, false, -1},
        {"UBig", "18446744073709551615", 0, true, 2},
        {"UBig", "18446744073709551615", 1, true, 3},
        {"UBig", "2", 1, false, 1},
        {"When", day.addDays(1), 0, true, 1},
        {"When", day.addDays(1), 1, true, 2},
        {"When", day.addSecs(3600), 1, false, 1},
    };
    for (const Case &c : cases) {
        CKRTGroupIndexFile *file = t.index(c.field);
        ASSERT_NE(file, nullptr) << c.field;
        int position = -99;
        EXPECT_EQ(file->findValue(c.key, c.mode, position), c.found) << c.field << " " << c.key.toString().toStdString();
        EXPECT_EQ(position, c.position) << c.field << " " << c.key.toString().toStdString();
    }
}

TEST(ReportGroupIndex, EmptyAndSingleRecordIndexFiles)
{
    KeyTable t;
    CKRTGroupIndexFile *empty = t.index("Key");
    ASSERT_NE(empty, nullptr);
    int position = -1;
    // In an empty file a missing key in mode 0 is placed at 0, not at the -1 that a key below the
    // first entry gets in a filled one.
    EXPECT_FALSE(empty->findInteger(1, 0, position));
    EXPECT_EQ(position, 0);

    // This group is made after "Key" was registered by the index() call above, so its own build
    // creates that index file without naming the field again.
    auto *one = new CKRTGroup(t.table, rdtInteger);
    one->AddRef();
    one->addRecord(t.add({4}));
    one->buildIndexFiles();
    CKRTGroupIndexFile *file = one->findIndexFile(t.key);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->indexOfInteger(4, 0), 0);
    EXPECT_THROW(file->recordAt(1), std::out_of_range);
    one->Release();
}

TEST(ReportGroupIndex, ComparisonsFollowTheFieldType)
{
    KeyTable t;
    const QVariant uuid = QUuid::createUuid();
    CKRTRecord *a = t.add({1, 1.0, "x", QByteArray("aa"), uuid, 1, qlonglong(-1), qulonglong(1)});
    // The Amount differs from the first record's by 1e-13, inside the tolerance of 1e-12, while
    // the third record's 1e-9 lies outside. Blob, Guid and List values differ too, yet are
    // expected to compare as equal because these types have no order here.
    CKRTRecord *b = t.add({2, 1.0 + 1e-13, "y", QByteArray("bb"), QUuid::createUuid(), 2, qlonglong(1),
                           qulonglong(std::numeric_limits<quint64>::max())});
    CKRTRecord *c = t.add({3, 1.0 + 1e-9});
    struct Case {
        const char *what;
        CKRTRecord *left, *right;
        CKRTFieldSchema *field;
        int want;
    } cases[] = {
        {"float within 1e-12", a, b, t.amount, 0}, {"float beyond", a, c, t.amount, -1},
        {"blob", a, b, t.blob, 0},                 {"guid", a, b, t.guid, 0},
        {"list", a, b, t.list, 0},                 {"int64 signed", a, b, t.big, -1},
        {"uint64 unsigned", b, a, t.ubig, 1},      {"integer", b, a, t.key, 1},
    };
    for (const Case &k : cases)
        EXPECT_EQ(compareRecordValues(k.left, k.right, k.field), k.want) << k.what;
    EXPECT_EQ(compareRecordWithKey(a, "1.0000000000001", t.amount), 0);
    // The record holds 1 and the key is the largest unsigned value, so the record is smaller. Read
    // as signed, the key would be -1 and the answer would turn round.
    EXPECT_EQ(compareRecordWithKey(a, "18446744073709551615", t.ubig), -1);
    EXPECT_EQ(compareRecordWithKey(a, "-2", t.big), 1);
    EXPECT_EQ(compareRecordWithKey(a, "anything", t.guid), 0);
}

TEST(ReportGroupIndex, StringsFollowTheFieldsCaseSensitivity)
{
    for (bool sensitive : {false, true}) {
        KeyTable t;
        // The setting has to be made before the index file is built, because both the sorting and
        // the searches depend on it.
        t.name->setCaseSensitive(sensitive);
        for (const char *n : {"b", "A", "a", "B", "a"})
            t.add({0, 0.0, n});
        CKRTGroupIndexFile *file = t.index("Name");
        ASSERT_NE(file, nullptr);
        int first = -1, last = -1;
        ASSERT_TRUE(file->findValue("a", 0, first)) << sensitive;
        ASSERT_TRUE(file->findValue("a", 1, last)) << sensitive;
        // Without case "A" and both "a" form one run; with case only the two "a".
        EXPECT_EQ(last - first + 1, sensitive ? 2 : 3) << sensitive;
        for (int i = first; i <= last; ++i)
            EXPECT_EQ(file->recordAt(i)->asString(t.name).compare("a", Qt::CaseInsensitive), 0);
        if (sensitive) {
            for (int i = first; i <= last; ++i)
                EXPECT_EQ(file->recordAt(i)->asString(t.name), "a");
        }
        // Record 1 is "A", so it equals the key "a" exactly when case is ignored.
        EXPECT_EQ(compareRecordWithKey(t.record(1), "a", t.name) == 0, !sensitive);
    }
}

TEST(ReportGroupIndex, IndexFilesAreBuiltOnceAndRenewedAfterAdding)
{
    KeyTable t;
    t.add({1});
    t.add({5});
    auto *group = new CKRTGroup(t.table, rdtInteger);
    group->AddRef();
    group->addRecord(t.record(0));
    group->addRecord(t.record(1));
    t.table->addIndexedFieldName("Key");
    // A registered name without a field is passed over in the build, and building twice adds
    // nothing, so the count stays at 1.
    t.table->addIndexedFieldName("NoSuchField");
    group->buildIndexFiles();
    group->buildIndexFiles();
    EXPECT_EQ(group->indexFileCount(), 1);
    CKRTGroupIndexFile *file = group->findIndexFile(t.key);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->indexOfInteger(3, 0), -1);

    // A record added after the build is found by the next search.
    group->addRecord(t.add({3}));
    // The file pointer obtained before the addition is still the one in use. The search has to
    // notice the new record and sort again, which puts 3 at position 1, between 1 and 5.
    EXPECT_EQ(file->indexOfInteger(3, 0), 1);
    EXPECT_EQ(file->recordCount(), 3);
    EXPECT_EQ(file->recordAt(2)->asInteger(t.key), 5);
    group->Release();
}

TEST(ReportGroupIndex, CrossKeepsThisOrderAndGivesTheNullGroupWhenEmpty)
{
    KeyTable t;
    for (int k = 0; k < 5; ++k)
        t.add({k});
    // The intersection finds the shared null group by the table's name in this process-wide
    // registry, so the table must be registered before cross() can come out empty.
    CKRTDBHelp::instance().registerTable(t.table, "Keys");
    auto *left = new CKRTGroup(t.table, rdtString);
    auto *right = new CKRTGroup(t.table, rdtInteger);
    left->AddRef();
    right->AddRef();
    for (int i : {0, 1, 2})
        left->addRecord(t.record(i));
    for (int i : {2, 3, 1})
        right->addRecord(t.record(i));

    // Left holds 0, 1, 2 and right 2, 3, 1. The common records are 1 and 2, in the order of the
    // left group although the right one has them reversed. The result is released by the caller.
    IKRTGroup *both = left->cross(right);
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->recordCount(), 2);
    IKRTRecord *r0 = both->records(0);
    IKRTRecord *r1 = both->records(1);
    EXPECT_EQ(r0->recordNo(), 1);
    EXPECT_EQ(r1->recordNo(), 2);
    // The result takes over neither the level nor the data type of the two groups.
    EXPECT_EQ(both->level(), -1);
    EXPECT_EQ(both->dataType(), rdtDefault);
    both->Release();

    auto *disjoint = new CKRTGroup(t.table, rdtInteger);
    disjoint->AddRef();
    disjoint->addRecord(t.record(4));
    IKRTGroup *none = left->cross(disjoint);
    // The null group is chosen by the left group's type, string, though the other group is of
    // integer type. A null argument counts as an empty group and gives the same answer.
    EXPECT_EQ(none, CKRTDBHelp::instance().nullGroup("Keys", rdtString));
    none->Release();
    IKRTGroup *ofNull = left->cross(nullptr);
    EXPECT_EQ(ofNull, CKRTDBHelp::instance().nullGroup("Keys", rdtString));
    ofNull->Release();

    // Once the table is unregistered there is no null group to give, so an empty intersection
    // answers nullptr. This also leaves the process-wide registry without an entry for the table.
    CKRTDBHelp::instance().dropTable("Keys");
    EXPECT_EQ(left->cross(disjoint), nullptr);
    left->Release();
    right->Release();
    disjoint->Release();
}

TEST(ReportGroupIndex, NullGroupStaysEmptyAndIndexesRaiseOutOfRange)
{
    KeyTable t;
    t.add({1});
    auto *null = new CKRTNullGroup(t.table, rdtInteger);
    null->AddRef();
    // Adding to the null group is ignored without an error, since one such group is shared by its
    // users and must remain empty.
    null->addRecord(t.record(0));
    EXPECT_EQ(null->recordCount(), 0);
    EXPECT_EQ(null->indexOf(t.record(0)), -1);
    EXPECT_THROW(null->records(0), std::out_of_range);
    null->Release();

    // The ordinary root group over the same table does contain the record, so the empty answers
    // above come from the null group and not from the data.
    CKRTGroup *root = t.table->rootGroupObj();
    EXPECT_EQ(root->indexOf(t.record(0)), 0);
    EXPECT_THROW(root->records(1), std::out_of_range);
    EXPECT_THROW(root->recordAt(-1), std::out_of_range);
}

// An index holds every record of its group however large the group: each value's run, found by
// its first and its last position, is exactly the records of that value, the last record added
// among them. Value k of record i is (37 i) mod 400, so most values come two or three times.
TEST(ReportGroupIndex, LargeGroupsIndexEveryRecordToTheLast)
{
    // 37 and 400 have no common factor, so any 400 consecutive records take each value once.
    // Records 11 and 411 both get 7, since 11 * 37 = 407. With 1000 records, 200 values come three
    // times and the other 200 twice.
    const auto keyOf = [](int i) { return i * 37 % 400; };
    struct Case {
        const char *field;
        std::function<QVariant(int)> value; // of key k
    };
    // These functions must give exactly the values stored in the records below. Quarters are exact
    // in binary, the names are padded to three digits, and shifting by 33 puts nonzero keys beyond
    // 32 bits.
    const Case cases[] = {
        {"Key", [](int k) { return QVariant(k); }},
        {"Amount", [](int k) { return QVariant(k / 4.0); }},
        {"Name", [](int k) { return QVariant(QStringLiteral("n%1").arg(k, 3, 10, QLatin1Char('0'))); }},
        {"Big", [](int k) { return QVariant(qlonglong(k) << 33); }},
    };
    for (int size : {1000, 1001, 2400}) {
        KeyTable t;
        for (int i = 0; i < size; ++i) {
            const int k = keyOf(i);
            t.add({k, k / 4.0, QStringLiteral("n%1").arg(k, 3, 10, QLatin1Char('0')), QVariant(), QVariant(), QVariant(),
                   qlonglong(k) << 33});
        }
        QHash<const CKRTRecord *, int> numbers;
        for (int i = 0; i < size; ++i)
            numbers.insert(t.record(i), i);
        // The root group, and a group of the same records added one by one from the last.
        auto *added = new CKRTGroup(t.table, rdtDefault);
        added->AddRef();
        for (int i = size - 1; i >= 0; --i)
            added->addRecordObj(t.record(i));
        for (const Case &c : cases) {
            // Fields are registered one at a time, so from the second case on the build meets
            // groups that already have index files and must add the new one.
            t.table->addIndexedFieldName(QString::fromLatin1(c.field));
            for (CKRTGroup *group : {t.table->rootGroupObj(), static_cast<CKRTGroup *>(added)}) {
                SCOPED_TRACE(std::string(c.field) + ", " + std::to_string(size) + " records" +
                             (group == added ? ", added from the last" : ", the root group"));
                group->buildIndexFiles();
                CKRTGroupIndexFile *file = group->findIndexFile(t.source->fieldSchemasByNameObj(QString::fromLatin1(c.field)));
                ASSERT_NE(file, nullptr);
                ASSERT_EQ(file->recordCount(), size);
                // The expected runs are worked out from the key formula alone, without the index;
                // each list is ascending because i is.
                std::map<int, std::vector<int>> byKey;
                for (int i = 0; i < size; ++i)
                    byKey[keyOf(i)].push_back(i);
                for (const auto &[k, records] : byKey) {
                    int first = -1, last = -1;
                    ASSERT_TRUE(file->findValue(c.value(k), 0, first)) << "key " << k;
                    ASSERT_TRUE(file->findValue(c.value(k), 1, last)) << "key " << k;
                    std::vector<int> found;
                    // A record unknown to the table would be entered as -1 and make the comparison
                    // fail.
                    for (int at = first; at <= last; ++at)
                        found.push_back(numbers.value(file->recordAt(at), -1));
                    // The order of records with equal keys is not tested, so the numbers found are
                    // sorted before they are compared.
                    std::sort(found.begin(), found.end());
                    EXPECT_EQ(found, records) << "key " << k;
                }
            }
        }
        added->Release();
    }
}

} // namespace krtgroup_test

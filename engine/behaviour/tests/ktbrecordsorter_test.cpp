/*
 * Tests the stable merge sort of record pointers and what is built on it: key texts, sorting by
 * keys, checks of search values, and the order in which records can be deleted. The first tests
 * sort plain structs disguised as records, because the sort only moves pointers and leaves their
 * meaning to the comparer. The later ones use a real table in loading mode. There parseSortFields
 * turns a text into a key list, and the sorting and checking functions read that list.
 */
#include "ktbrecordsorter.h"
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include "ktbdefinitionlists.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <QDateTime>
#include <QUuid>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrecordsorter_test {

namespace {
// Items compared by their key alone; their address tells equal ones apart.
struct Item {
    int key;
    int order;
};

// Compares items by key and can throw at a chosen call. Calls are counted from zero, so failAt 0
// throws on the first comparison, while the default of -1 is never reached.
class ItemCompare : public CSortCompareEvent {
public:
    int calls = 0;
    int failAt = -1;
    CompareResult compare(void *a, void *b) override
    {
        if (calls++ == failAt)
            throw std::runtime_error("compare failed");
        const int x = static_cast<Item *>(a)->key, y = static_cast<Item *>(b)->key;
        return x < y ? crLess : (x > y ? crGreater : crEqual);
    }
};

// The results point into items, so that vector must outlive them and must not grow meanwhile. They
// may only be turned back with item(), never used as records.
std::vector<CKTBRecord *> pointers(std::vector<Item> &items)
{
    std::vector<CKTBRecord *> out;
    for (Item &i : items)
        out.push_back(reinterpret_cast<CKTBRecord *>(&i));
    return out;
}

Item *item(CKTBRecord *r) { return reinterpret_cast<Item *>(r); }
} // namespace

TEST(RecordSorter, MergeSortIsStableBothWays)
{
    // Covers the empty and single-item cases and sizes on both sides of a power of two. Seeding
    // with n makes each run sort the same data.
    for (int n : {0, 1, 2, 3, 7, 8, 9, 100, 1000}) {
        std::mt19937 rng(n);
        std::vector<Item> items;
        // Only five different keys exist, so longer inputs are full of ties, and order records
        // where each item started.
        for (int i = 0; i < n; ++i)
            items.push_back({static_cast<int>(rng() % 5), i});
        for (bool ascending : {true, false}) {
            std::vector<CKTBRecord *> v = pointers(items);
            ItemCompare cmp;
            mergeSortRecords(v.data(), static_cast<int>(v.size()), &cmp, ascending);
            for (size_t i = 1; i < v.size(); ++i) {
                const Item *a = item(v[i - 1]), *b = item(v[i]);
                // Ties must keep their starting order in both directions. Sorting ascending and
                // then reversing the result would fail here when descending.
                if (a->key == b->key)
                    EXPECT_LT(a->order, b->order) << n;
                else
                    EXPECT_EQ(a->key < b->key, ascending) << n;
            }
        }
    }
}

TEST(RecordSorter, FailedComparisonKeepsEveryRecordOnce)
{
    std::vector<Item> items;
    for (int i = 0; i < 37; ++i)
        items.push_back({(i * 7) % 11, i});
    // Each value has to be lower than the number of comparisons the sort makes on these 37 items,
    // or nothing is thrown. A change that saves comparisons could therefore break the 150 case.
    for (int failAt : {0, 20, 60, 150}) {
        std::vector<CKTBRecord *> v = pointers(items);
        ItemCompare cmp;
        cmp.failAt = failAt;
        EXPECT_THROW(mergeSortRecords(v.data(), static_cast<int>(v.size()), &cmp, true), std::runtime_error);
        std::vector<int> orders;
        for (CKTBRecord *r : v)
            orders.push_back(item(r)->order);
        // The array may be left in any order after the exception, but sorted by order it must read
        // 0 to 36. A pointer lost or doubled by an interrupted merge shows up as a gap or a
        // repeat.
        std::sort(orders.begin(), orders.end());
        for (int i = 0; i < 37; ++i)
            EXPECT_EQ(orders[static_cast<size_t>(i)], i) << failAt;
    }
}

// ---- over a real table

namespace {
struct FieldDef {
    const char *name;
    int kind;
    int dataType;
};

// A free table named Bill in loading level.
struct Table {
    // The table belongs to no database, so this reference is what keeps it alive until the
    // destructor.
    CKTBTable *t = new CKTBTable(nullptr);
    explicit Table(const std::vector<FieldDef> &defs)
    {
        t->AddRef();
        t->createSchema();
        t->schema()->setName(QStringLiteral("Bill"));
        CKTBFieldSchemas *list = t->schema()->fieldSchemaList();
        for (const FieldDef &d : defs) {
            // Inserting at count() appends, so field indices follow the order of the definitions.
            CKTBFieldSchema *fs = list->insertField(list->count(), d.kind);
            fs->setFieldName(QString::fromUtf8(d.name));
            fs->setDataType(d.dataType);
        }
        // Comes last, once the schema has all its fields, and before any record is made.
        t->setMode(CKTBTable::mdLoading);
    }
    ~Table() { t->Release(); }
    CKTBFieldSchema *fs(const char *name) { return t->schema()->fieldSchemaList()->findField(name); }
    // Adds a record at the end of the table. Without a name the Name field is never stored and
    // stays null, which the null ordering checks rely on. The returned pointer is borrowed: the
    // table holds the record after the Release.
    CKTBRecord *add(int id, const QVariant &name = QVariant())
    {
        CKTBRecord *r = t->newRecordChecked();
        r->storeInteger(fs("ID"), id);
        if (name.isValid())
            r->storeString(fs("Name"), name.toString());
        t->insertAt(-1, r);
        r->Release();
        return r;
    }
};

// ID must stay first, because ids() reads field 0. Pic and Sub are the two kinds that cannot be
// sorted on.
const std::vector<FieldDef> kFields = {{"ID", fkPrimaryKey, dtLongInt},  {"Name", fkNormalData, dtString},
                                       {"Code", fkNormalData, dtString}, {"Pic", fkNormalData, dtBlob},
                                       {"Amount", fkNormalData, dtDouble}, {"Big", fkNormalData, dtInt64},
                                       {"Flag", fkNormalData, dtBoolean}, {"Key", fkNormalData, dtGUID},
                                       {"Sub", fkNormalData, dtTable}};

struct Failure {
    int code = 0;
    QString message;
};

// Code 0 means that f raised nothing. Exceptions other than KVNException are not caught.
Failure failureOf(const std::function<void()> &f)
{
    Failure out;
    try {
        f();
    } catch (const KVNException &e) {
        out.code = e.code();
        out.message = e.message();
    }
    return out;
}

// Writes a key list as text: T for ascending or F for descending, then the key's name. "Name
// DESC;Code" gives "FName,TCode".
QString describe(const KStringObjectList &keys)
{
    QStringList out;
    for (int i = 0; i < keys.count(); ++i) {
        const quintptr k = reinterpret_cast<quintptr>(keys.object(i));
        // The object slot holds either a field schema or one of two marker values, so the markers
        // must be ruled out before the cast is followed.
        const QString name = k == kSortKeyTag ? "@Tag" : k == kSortKeyLevel ? "@Level"
                                                                           : reinterpret_cast<CKTBFieldSchema *>(k)->fieldName();
        out << keys.string(i) + name;
    }
    return out.join(',');
}

std::vector<int> ids(const std::vector<CKTBRecord *> &v)
{
    std::vector<int> out;
    for (CKTBRecord *r : v)
        out.push_back(r->fieldAsInteger(0));
    return out;
}
} // namespace

TEST(RecordSorter, ParsesKeyTexts)
{
    Table table(kFields);
    struct Case {
        const char *text;
        const char *keys;
        int code;
        const char *message;
    };
    // Names and directions ignore case and surrounding blanks, and one closing semicolon is
    // allowed. An empty part between two semicolons is an invalid name (10001), while a wholly
    // blank text has its own error (10003).
    const Case cases[] = {
        {"Name DESC;Code", "FName,TCode", 0, ""},
        {" name desc ; CODE asc ;", "FName,TCode", 0, ""},
        {"@tag DESC;@LEVEL", "F@Tag,T@Level", 0, ""},
        {"Amount;", "TAmount", 0, ""},
        {"  ", "", 10003, "Sorting field cannot be null"},
        {"Name;;Code", "", 10001, "Sorting field name [] is invalid"},
        {"Name;Nope", "", 10001, "Sorting field name [Nope] is invalid"},
        {"Pic", "", 58, "Sorting field name [Pic] is invalid, sorting is disabled for Blob and Table type field"},
        {"Sub DESC", "", 58, "Sorting field name [Sub] is invalid, sorting is disabled for Blob and Table type field"},
    };
    for (const Case &c : cases) {
        KStringObjectList keys;
        // A successful parse replaces this entry, and a failed one leaves it as the only key.
        keys.addObject("T", reinterpret_cast<void *>(kSortKeyTag)); // what a failed parse must keep
        const Failure f = failureOf([&] { parseSortFields(c.text, table.t, keys); });
        EXPECT_EQ(f.code, c.code) << c.text;
        if (c.code) {
            EXPECT_EQ(f.message, c.message) << c.text;
            EXPECT_EQ(describe(keys), "T@Tag") << c.text;
        } else {
            EXPECT_EQ(describe(keys), c.keys) << c.text;
        }
    }
}

TEST(RecordSorter, SortsByKeysStablyWithNullsFirst)
{
    Table table(kFields);
    std::vector<CKTBRecord *> v = {table.add(1, "b"), table.add(2, "a"), table.add(3), table.add(4, "B"),
                                   table.add(5, "a"), table.add(6)};
    v[0]->storeString(table.fs("Code"), "x");
    v[1]->storeString(table.fs("Code"), "y");
    v[3]->storeString(table.fs("Code"), "x");
    v[4]->storeString(table.fs("Code"), "x");
    KStringObjectList keys;
    parseSortFields("Name DESC;Code", table.t, keys);
    sortRecordsByKeys(v.data(), static_cast<int>(v.size()), keys);
    // Case-insensitive "b" and "B" are equal on both keys and keep their order; the two "a" go
    // by Code; nulls come last when descending.
    EXPECT_EQ(ids(v), (std::vector<int>{1, 4, 5, 2, 3, 6}));
    // Ties now follow the order left by the previous sort, 1, 4, 5, 2, 3, 6. The nulls 3 and 6
    // come first, then 5 before 2, then 1 before 4.
    parseSortFields("Name", table.t, keys);
    sortRecordsByKeys(v.data(), static_cast<int>(v.size()), keys);
    EXPECT_EQ(ids(v), (std::vector<int>{3, 6, 5, 2, 1, 4}));

    // Tags become the ID modulo 3: 5 and 2 get 2, 1 and 4 get 1, 3 and 6 get 0. Descending by tag
    // therefore moves whole pairs and keeps the order within each.
    for (CKTBRecord *r : v)
        r->setTag(r->fieldAsInteger(0) % 3);
    parseSortFields("@Tag DESC", table.t, keys);
    sortRecordsByKeys(v.data(), static_cast<int>(v.size()), keys);
    EXPECT_EQ(ids(v), (std::vector<int>{5, 2, 1, 4, 3, 6}));

    // The positions refer to the last order, 5, 2, 1, 4, 3, 6, so v[1], v[2] and v[3] are records
    // 2, 1 and 4.
    std::vector<CKTBFieldSchema *> onName = {table.fs("Name")};
    EXPECT_TRUE(recordsEqualOnFields(v[2], v[3], onName));   // "b" and "B"
    EXPECT_FALSE(recordsEqualOnFields(v[1], v[2], onName));  // "a" and "b"
}

TEST(RecordSorter, IntegerKeysSortAsTheRecordComparisonDoes)
{
    // Enough rows for the bulk path: repeated values, nulls and both ends of the range.
    Table table(kFields);
    std::vector<CKTBRecord *> v;
    std::mt19937 rng(7);
    // The extremes expose shortcuts in key arithmetic: negating the minimum to sort descending, or
    // subtracting two keys to compare them, would overflow.
    const int64_t edges[] = {std::numeric_limits<int64_t>::min(), -1, 0, 1, std::numeric_limits<int64_t>::max()};
    for (int i = 0; i < 300; ++i) {
        CKTBRecord *r = table.add(i);
        v.push_back(r);
        const unsigned pick = rng() % 10;
        if (pick == 0)
            continue; // Big and Flag stay null
        // About one record in ten is skipped as null, two in ten take an edge value, and the rest
        // fall between -20 and 19, so values repeat often.
        r->storeInt64(table.fs("Big"), pick < 3 ? edges[rng() % 5] : int64_t(rng() % 40) - 20);
        r->setNull(table.fs("Big"), false);
        r->storeBoolean(table.fs("Flag"), rng() % 2);
        r->setNull(table.fs("Flag"), false);
    }
    // Without the shuffle the records would already stand in ID order. Both sorts below start from
    // the same shuffled order, so ties must match too.
    std::shuffle(v.begin(), v.end(), rng);
    for (const char *text : {"Big", "Big DESC", "Flag DESC;Big", "Flag", "ID DESC"}) {
        KStringObjectList keys;
        parseSortFields(text, table.t, keys);
        std::vector<CKTBRecord *> want = v, got = v;
        CKTBRecordsSorter sorter(&keys);
        // The sorter applies each key's own direction, so the sort itself is told to go ascending
        // even for "Big DESC". Its result is the reference for sortRecordsByKeys.
        mergeSortRecords(want.data(), static_cast<int>(want.size()), &sorter, true);
        sortRecordsByKeys(got.data(), static_cast<int>(got.size()), keys);
        EXPECT_EQ(ids(got), ids(want)) << text;
    }
}

TEST(RecordSorter, SearchValuesMustFitTheirKeys)
{
    Table table(kFields);
    KStringObjectList keys;
    parseSortFields("ID;Name;Amount;Big;Flag;Key;@Tag", table.t, keys);
    // One value per key, in key order. Amount is a double field, yet it accepts a date and time,
    // and the tag takes an unsigned number.
    const QVariantList good = {1, "x", QDateTime::currentDateTime(), qlonglong(5), true, QUuid::createUuid(), 3u};
    checkSortKeyValues(keys, good);
    checkSortKeyValues(keys, QVariantList{QVariant(), QVariant(), QVariant()}); // nulls pass, short list
    struct Case {
        int position;
        QVariant value;
    };
    // The type has to match, and being convertible is not enough: a 64-bit 1 is refused for the
    // 32-bit ID, the text "1" for Amount, and the number 1 for Flag.
    const Case bad[] = {{0, 1.5}, {0, qlonglong(1)}, {1, 5}, {2, "1"}, {3, 2.0}, {4, 1}, {5, "{x}"}, {6, 1.0}};
    for (const Case &c : bad) {
        // Only one value differs from the accepted list, so error 17 can come from nothing else.
        QVariantList values = good;
        values[c.position] = c.value;
        EXPECT_EQ(failureOf([&] { checkSortKeyValues(keys, values); }).code, 17) << c.position;
    }
    // One plain value is checked against every key.
    parseSortFields("Name;Code", table.t, keys);
    checkSortKeyValues(keys, "abc");
    EXPECT_EQ(failureOf([&] { checkSortKeyValues(keys, 5); }).code, 17);
}

TEST(RecordSorter, DeleteOrderingRetriesUntilNoProgress)
{
    Table table(kFields);
    std::vector<CKTBRecord *> r;
    for (int i = 0; i < 4; ++i)
        r.push_back(table.add(i));
    // Record 0 can go only once record 2 is taken; record 3 never can; record 1 takes record 2
    // with it. Each pass runs from the last record to the first.
    auto gather = [&](CKTBRecord *record, CKTBRecordObjectList &out) {
        // Raising means that the record cannot go yet; the sorter may offer it again in a later
        // pass.
        if (record == r[3])
            ktbRuleError(record, QStringLiteral("rule 3"), -1);
        if (record == r[0] && !(r[2]->deleteMark() & 1))
            ktbRuleError(record, QStringLiteral("rule 0"), -1);
        out.append(record);
        // Bit 1 of the delete mark says that the record is already taken. It is combined with the
        // old value so that other bits survive.
        record->setDeleteMark(record->deleteMark() | 1);
        // Record 2 is added only if it is not taken yet, otherwise it would be listed twice.
        if (record == r[1] && !(r[2]->deleteMark() & 1)) {
            out.append(r[2]);
            r[2]->setDeleteMark(r[2]->deleteMark() | 1);
        }
    };
    {
        // The first pass refuses 0, as 2 is not taken yet, then 1 goes and takes 2 along, so 2 is
        // passed over. The second pass accepts 0, which gives 1, 2, 0.
        CKTBRecordObjectList given(true);
        for (int i : {2, 1, 0})
            given.append(r[static_cast<size_t>(i)]);
        CKTBRecordObjectList *order = sortRecordsForDelete(&given, gather);
        std::vector<CKTBRecord *> got(order->begin(), order->end());
        EXPECT_EQ(ids(got), (std::vector<int>{1, 2, 0}));
        // On success the input list is emptied and the marks are cleared again; the caller owns
        // the returned list.
        EXPECT_EQ(given.count(), 0);
        for (CKTBRecord *x : r)
            EXPECT_EQ(x->deleteMark() & 1, 0);
        delete order;
    }
    {
        // The first pass takes 2 and 1 but refuses 3. The next pass takes nothing, so the sorter
        // gives up, reporting the rule's text and record under its own code 6009 instead of the
        // rule's -1.
        CKTBRecordObjectList given(true);
        for (int i : {3, 1, 2})
            given.append(r[static_cast<size_t>(i)]);
        try {
            delete sortRecordsForDelete(&given, gather);
            ADD_FAILURE();
        } catch (const KTBRuleException &e) {
            EXPECT_EQ(e.code(), 6009);
            EXPECT_EQ(e.message(), "rule 3");
            EXPECT_EQ(e.object(), static_cast<IUnknown *>(static_cast<IKTBRecord *>(r[3])));
        }
        // After a failure only the record that could not go remains in the input list, and the
        // marks are cleared here as well.
        ASSERT_EQ(given.count(), 1);
        EXPECT_EQ(given[0], r[3]);
        for (CKTBRecord *x : r)
            EXPECT_EQ(x->deleteMark() & 1, 0);
    }
    {
        // Without a rule text the first remaining record is named.
        CKTBRecordObjectList given(true);
        given.append(r[1]);
        const Failure f = failureOf([&] {
            // Throws a plain int, so there is no rule text to pass on and the message is built
            // from the table name and the record's ID.
            delete sortRecordsForDelete(&given, [](CKTBRecord *, CKTBRecordObjectList &) { throw 1; });
        });
        EXPECT_EQ(f.code, 6009);
        EXPECT_EQ(f.message, "Record of Table [Bill] ID=1 cannot be deleted");
    }
}

} // namespace ktbrecordsorter_test

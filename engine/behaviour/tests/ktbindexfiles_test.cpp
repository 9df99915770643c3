/*
 * Tests the indexes of a table: one red-black tree for each indexed field, with a node for each
 * key that holds the records of that key in table order. Most tests run on FakeSource, which
 * answers the index's questions from plain structs. There the test has to tell the index about
 * changes itself, by removing a record, changing or renumbering it and adding it again. The last
 * three tests use a real CKTBTable, which keeps its indexes in step with moves, sorts and edits.
 */
#include "ktbindexfiles.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include <gtest/gtest.h>
#include <QStringList>
#include <climits>
#include <functional>
#include <memory>
#include <random>
#include "ktbdefinitionlists.h"
#include "ktbfieldschema.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtableschema.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbindexfiles_test {

namespace {
// Records and schema of a table without the table: the index sees them only through its source.
struct FakeRecord {
    // Has to equal the record's position in FakeSource::records, as the order inside a node
    // follows it.
    int32_t recNo;
    std::vector<QVariant> values; // an invalid variant is a null field
};

// The result is a handle and not a real CKTBRecord. It may be passed around and compared, but a
// member call through it would be undefined behaviour, so the index has to ask the source for
// everything.
CKTBRecord *asRecord(FakeRecord *r) { return reinterpret_cast<CKTBRecord *>(r); }
FakeRecord *fake(CKTBRecord *r) { return reinterpret_cast<FakeRecord *>(r); }

// The values are positions in FakeSource::fields and in FakeRecord::values, so the three must keep
// the same order.
enum Field { fID, fName, fCode, fAmount, fMemo };

class FakeSource : public CKTBIndexSource {
public:
    std::vector<KTBIndexFieldInfo> fields;
    // Owned by the source, which deletes them in its destructor.
    std::vector<FakeRecord *> records;

    FakeSource()
    {
        // The last flag says whether the field is indexed, and the one before it makes text keys
        // case sensitive. Name and Code share a type and differ in that flag, while Memo is the
        // one field without an index.
        fields = {{"ID", dcInteger, dtLongInt, false, true},
                  {"Name", dcText, dtString, false, true},
                  {"Code", dcText, dtString, true, true},
                  {"Amount", dcFloat, dtDouble, false, true},
                  {"Memo", dcText, dtText, false, false}};
    }
    ~FakeSource() override
    {
        for (FakeRecord *r : records)
            delete r;
    }
    FakeRecord *append(std::vector<QVariant> values)
    {
        // Fields that are not given become invalid variants and so null: append({1, "a"}) leaves
        // Code, Amount and Memo null.
        values.resize(fields.size());
        auto *r = new FakeRecord{static_cast<int32_t>(records.size()), std::move(values)};
        records.push_back(r);
        return r;
    }
    // Needed after a test has rearranged records directly; until then recNo still gives the old
    // places.
    void renumber()
    {
        for (size_t i = 0; i < records.size(); ++i)
            records[i]->recNo = static_cast<int32_t>(i);
    }

    QString tableName() override { return "Bill"; }
    int32_t fieldCount() override { return static_cast<int32_t>(fields.size()); }
    KTBIndexFieldInfo fieldInfo(int32_t i) override { return fields.at(static_cast<size_t>(i)); }
    int32_t fieldIndexOf(const QString &name) override
    {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int32_t>(i);
        return -1;
    }
    IKTBFieldSchema *fieldSchema(int32_t) override { return nullptr; }
    int32_t recordCount() override { return static_cast<int32_t>(records.size()); }
    CKTBRecord *recordAt(int32_t i) override { return asRecord(records.at(static_cast<size_t>(i))); }
    int32_t recNo(CKTBRecord *r) override { return fake(r)->recNo; }
    bool ownsRecord(CKTBRecord *r) override
    {
        return std::find(records.begin(), records.end(), fake(r)) != records.end();
    }
    IKTBRecord *recordInterface(CKTBRecord *) override { return nullptr; }
    CKTBRecord *recordObject(IKTBRecord *) override { return nullptr; }
    bool isNull(CKTBRecord *r, int32_t f) override { return !value(r, f).isValid(); }
    int32_t asInteger(CKTBRecord *r, int32_t f) override { return value(r, f).toInt(); }
    QString asString(CKTBRecord *r, int32_t f) override { return value(r, f).toString(); }
    int compareRecords(CKTBRecord *a, CKTBRecord *b, int32_t f) override
    {
        // Null sorts before every value and two nulls are equal. Other values are compared as
        // doubles, so the order makes sense for numeric fields alone.
        const bool an = isNull(a, f), bn = isNull(b, f);
        if (an || bn)
            return an == bn ? 0 : (an ? -1 : 1);
        const double x = value(a, f).toDouble(), y = value(b, f).toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    int compareValue(CKTBRecord *r, int32_t f, const QVariant &v) override
    {
        if (isNull(r, f))
            return -1;
        // The same exact comparison as in compareRecords, without a tolerance. If the two
        // differed, a lookup could take another path through the tree than the insert did.
        const double x = value(r, f).toDouble(), y = v.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }

private:
    const QVariant &value(CKTBRecord *r, int32_t f) { return fake(r)->values.at(static_cast<size_t>(f)); }
};

struct Fixture {
    // Has to be declared before files, whose initializer uses it.
    FakeSource *source = new FakeSource;
    CKTBIndexFiles *files = new CKTBIndexFiles(source);
    Fixture() { files->AddRef(); }
    ~Fixture() { files->Release(); }
    // Null for a field without an index, such as fMemo.
    CKTBIndexFile *index(Field f) { return files->find(f); }
};

// Record numbers of the records of a node.
QList<int> recNos(CKTBIndexTreeNode *node)
{
    // A null node gives an empty list, so a failed lookup shows up as a mismatch and not as a
    // crash.
    QList<int> out;
    if (node)
        for (int i = 0; i < node->data->count(); ++i)
            out << fake(node->data->records(i))->recNo;
    return out;
}

// Checks the red-black shape; returns the black height.
int checkTree(CKTBIndexTreeNode *node, CKTBIndexTreeNode *parent)
{
    // A missing child counts as one black level. A black leaf thus returns 2 and a red leaf 1.
    if (!node)
        return 1;
    EXPECT_EQ(node->parent, parent);
    if (node->red) {
        // A red node may not have a red child, and both sides need the same black height. Together
        // these keep the longest path at no more than about twice the shortest.
        EXPECT_FALSE(node->left && node->left->red);
        EXPECT_FALSE(node->right && node->right->red);
    }
    const int l = checkTree(node->left, node), r = checkTree(node->right, node);
    EXPECT_EQ(l, r);
    return l + (node->red ? 0 : 1);
}

// Returns 0 when op throws nothing, so an expected code other than 0 also proves that there was an
// exception.
int codeOf(const std::function<void()> &op)
{
    try {
        op();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}
} // namespace

TEST(IndexFiles, TableWithoutIndexedFieldsHasAnEmptySet)
{
    Fixture t;
    // The flags are cleared before rebuild(), which is where the set of indexes is made from them.
    for (KTBIndexFieldInfo &f : t.source->fields)
        f.indexed = false;
    t.source->append({1, "a"});
    t.files->rebuild();
    EXPECT_EQ(t.files->count(), 0);
    // Invalid positions and fields without an index are treated alike: find() returns null and
    // does not throw.
    for (int f : {-1, 0, 1, 4, 99})
        EXPECT_EQ(t.files->find(f), nullptr) << f;
    EXPECT_EQ(t.files->findByName("ID"), nullptr);
    EXPECT_EQ(t.files->indexOf(""), -1);
}

TEST(IndexFiles, SetFindsItsFilesByNameAndPosition)
{
    Fixture t;
    t.files->rebuild();
    EXPECT_EQ(t.files->count(), 4);
    // The position counts the indexed fields: ID 0, Name 1, Code 2, Amount 3. The search by name
    // ignores case.
    EXPECT_EQ(t.files->indexOf("amount"), 3);
    EXPECT_EQ(t.files->indexOf(""), -1);
    EXPECT_EQ(t.files->indexOf("Memo"), -1);
    EXPECT_EQ(t.files->find(fMemo), nullptr);
    IKTBIndexFile *byName = t.files->findByName("NAME");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->fieldIndex(), fName);
    EXPECT_EQ(byName->fieldName(), "Name");
    byName->Release();

    // Unlike find(), items() throws outside its range. With four files, 4 is the first position
    // past the end.
    for (int i : {-1, 4}) {
        try {
            t.files->items(i);
            ADD_FAILURE() << i;
        } catch (const KTBIndexFilesException &e) {
            EXPECT_EQ(e.code(), 50);
            EXPECT_EQ(e.message(), "Index access out of bound");
            EXPECT_EQ(e.sender(), t.files);
        }
    }
    try {
        // rebuild() has already made the file for Name, and a field can have just one. The message
        // names the table and the field.
        t.files->createIndexFile(fName);
        ADD_FAILURE();
    } catch (const KTBIndexFilesException &e) {
        EXPECT_EQ(e.code(), 9001);
        EXPECT_EQ(e.message(), "Index file to which Table[Bill] field[Name] corresponds has existed");
    }
}

TEST(IndexFiles, IntegerKeysAcrossTheWholeRange)
{
    Fixture t;
    const int keys[] = {5, INT_MIN, 0, INT_MAX, 5, -1, INT_MIN};
    for (int k : keys)
        t.source->append({k});
    t.source->append({QVariant()});
    t.files->rebuild();
    CKTBIndexFile *ix = t.index(fID);
    // Seven integers with 5 and INT_MIN twice make five keys, and the null record adds a sixth
    // node.
    EXPECT_EQ(ix->nodeCount(), 6);
    EXPECT_EQ(recNos(ix->findByInt(INT_MIN)), QList<int>({1, 6}));
    EXPECT_EQ(recNos(ix->find(QVariant(INT_MAX))), QList<int>({3}));
    EXPECT_EQ(recNos(ix->find(QVariant(qlonglong(5)))), QList<int>({0, 4}));
    EXPECT_EQ(recNos(ix->find(QVariant("-1"))), QList<int>({5}));
    // The value must not be cut down to 32 bits, where it would become INT_MIN and find records 1
    // and 6. In the same way 5.5 must not turn into 5.
    EXPECT_EQ(ix->find(QVariant(qlonglong(INT_MAX) + 1)), nullptr);
    EXPECT_EQ(ix->find(QVariant(5.5)), nullptr);
    EXPECT_EQ(recNos(ix->find(QVariant())), QList<int>({7}));
    // In key order: null first, then the signed order.
    QList<int> firstRecs;
    for (CKTBIndexTreeNode *n = ix->firstNode(); n; n = CKTBIndexFile::successor(n))
        firstRecs << fake(n->data->first())->recNo;
    // The keys behind these records are null, INT_MIN, -1, 0, 5 and INT_MAX. An order taken from
    // the difference of two keys would overflow between INT_MIN and INT_MAX.
    EXPECT_EQ(firstRecs, QList<int>({7, 1, 5, 2, 0, 3}));
    // Text that is no number raises an error, whereas a number that no key can equal just finds
    // nothing.
    EXPECT_EQ(codeOf([&] { ix->find(QVariant("x")); }), 17);
}

TEST(IndexFiles, TextKeysShareNodesByTheFieldsCaseRule)
{
    Fixture t;
    t.source->append({1, "abc", "abc"});
    t.source->append({2, QVariant(), QVariant()});
    t.source->append({3, "ABC", "ABC"});
    t.source->append({4, "", ""});
    t.source->append({5, "b", "b"});
    t.files->rebuild();
    CKTBIndexFile *name = t.index(fName), *code = t.index(fCode);
    EXPECT_EQ(recNos(name->find("aBc")), QList<int>({0, 2}));
    EXPECT_EQ(recNos(code->find("ABC")), QList<int>({2}));
    // Code holds "abc" and "ABC" as separate keys, and neither matches "aBc". In Name the two
    // share one node, which any spelling finds.
    EXPECT_EQ(code->find("aBc"), nullptr);
    // Null and empty texts are one key, the first node.
    for (CKTBIndexFile *ix : {name, code}) {
        EXPECT_EQ(recNos(ix->find(QVariant())), QList<int>({1, 3}));
        EXPECT_EQ(recNos(ix->find(QString(""))), QList<int>({1, 3}));
        EXPECT_EQ(ix->firstNode(), ix->find(QVariant()));
    }
    // Name has the keys empty, "abc" and "b". Code has "ABC" as well, hence one node more.
    EXPECT_EQ(name->nodeCount(), 3);
    EXPECT_EQ(code->nodeCount(), 4);
}

TEST(IndexFiles, FloatLookupsUseTheComparisonOfInserts)
{
    Fixture t;
    std::vector<double> values;
    // Neighbours lie 1e-13 apart, so a comparison with a tolerance of, say, 1e-12 would merge
    // them. Every value has to get its own node and be found again in it.
    for (int i = 0; i < 40; ++i)
        values.push_back(1.0 + i * 1e-13);
    // In binary floating point this sum is not equal to 0.3, so the lookup has to work with the
    // exact stored value.
    values.push_back(0.1 + 0.2);
    for (double v : values)
        t.source->append({QVariant(), QVariant(), QVariant(), v});
    t.files->rebuild();
    CKTBIndexFile *ix = t.index(fAmount);
    EXPECT_EQ(ix->nodeCount(), static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(recNos(ix->find(values[i])), QList<int>({static_cast<int>(i)})) << i;
}

TEST(IndexFiles, RecordsFollowRemovalValueChangesAndMoves)
{
    Fixture t;
    for (int k : {7, 3, 7, 7, 9})
        t.source->append({k});
    t.files->rebuild();
    CKTBIndexFile *ix = t.index(fID);
    FakeRecord *r1 = t.source->records[1];

    // The last record of a key takes its node with it; an unknown record changes nothing.
    t.files->removeRecord(asRecord(r1));
    EXPECT_EQ(ix->findByInt(3), nullptr);
    EXPECT_EQ(ix->nodeCount(), 2);
    t.files->removeRecord(asRecord(r1));
    EXPECT_EQ(ix->nodeCount(), 2);

    // A value change moves the record to the node of its new value.
    FakeRecord *r3 = t.source->records[3];
    // The record leaves the index while it still holds its old value 7, and returns after the
    // change with 9. The index hears nothing of the assignment in between.
    ix->removeRecord(asRecord(r3));
    r3->values[fID] = 9;
    ix->addRecord(asRecord(r3));
    EXPECT_EQ(recNos(ix->findByInt(7)), QList<int>({0, 2}));
    EXPECT_EQ(recNos(ix->findByInt(9)), QList<int>({3, 4}));

    // Moving record 4 to the front keeps it in its node, at the place of its new number.
    FakeRecord *r4 = t.source->records[4];
    // Taken out under its old number, moved, renumbered and then added, so that addRecord() sees
    // the final numbers. The other records keep their order among themselves, and their nodes need
    // no change.
    t.files->removeRecord(asRecord(r4));
    t.source->records.erase(t.source->records.begin() + 4);
    t.source->records.insert(t.source->records.begin(), r4);
    t.source->renumber();
    t.files->addRecord(asRecord(r4));
    // The moved record now has number 0, and the other record with key 9 went from 3 to 4.
    EXPECT_EQ(recNos(ix->findByInt(9)), QList<int>({0, 4}));
    EXPECT_EQ(ix->findByInt(9)->data->first(), asRecord(r4));
}

TEST(IndexFiles, LocateKinds)
{
    Fixture t;
    for (int k : {8, 5, 3, 5, 5})
        t.source->append({k});
    t.files->rebuild();
    CKTBIndexFile *ix = t.index(fID);
    struct Case {
        int value, kind;
        bool found;
        int key, position;
    };
    // The key 5 belongs to records 1, 3 and 4. Equal and at-or-above stop at the first of them,
    // position 0, while at-or-below stops at the last, position 2. A kind outside the known ones,
    // here 7, finds nothing.
    const Case cases[] = {
        {5, lcEqual, true, 5, 0},   {5, lcAbove, true, 8, 0},   {5, lcAtOrAbove, true, 5, 0},
        {5, lcBelow, true, 3, 0},   {5, lcAtOrBelow, true, 5, 2}, {4, lcEqual, false, 0, 0},
        {4, lcAtOrAbove, true, 5, 0}, {9, lcAbove, false, 0, 0}, {2, lcBelow, false, 0, 0},
        {9, lcAtOrBelow, true, 8, 0}, {5, 7, false, 0, 0},
    };
    for (const Case &c : cases) {
        // locateByInt() has to agree with locate() in every case, so both run through the same
        // table.
        for (bool byInt : {false, true}) {
            const KTBIndexLocation at = byInt ? ix->locateByInt(c.value, c.kind) : ix->locate(c.value, c.kind);
            EXPECT_EQ(at.found, c.found) << c.value << " kind " << c.kind;
            if (c.found && at.node) {
                EXPECT_EQ(static_cast<CKTBIntKeyIndexRecordNode *>(at.node->data)->key(), c.key) << c.value;
                EXPECT_EQ(at.position, c.position) << c.value << " kind " << c.kind;
            } else {
                EXPECT_EQ(at.node, nullptr);
                EXPECT_EQ(at.position, 0);
            }
        }
    }
    // A null value is smaller than every key.
    EXPECT_EQ(static_cast<CKTBIntKeyIndexRecordNode *>(ix->locate(QVariant(), lcAbove).node->data)->key(), 3);
    EXPECT_FALSE(ix->locate(QVariant(), lcBelow).found);
}

TEST(IndexFiles, CursorWalksKeysInTableOrder)
{
    Fixture t;
    for (int k : {2, 1, 2, 2, 3})
        t.source->append({k});
    t.files->rebuild();
    CKTBIndexFile *ix = t.index(fID);
    IKTBIndexFileIterator *intf = ix->newIterator();
    // The same object as intf under its class type. There is one reference, which intf gives back
    // at the end.
    auto *it = static_cast<CKTBIndexFileIterator *>(intf);
    QList<int> walk;
    for (it->first(); it->currentRecord(); it->next())
        walk << fake(it->currentRecord())->recNo;
    // Record 1 has key 1, records 0, 2 and 3 have key 2, and record 4 has key 3. Keys ascend, and
    // equal keys follow the table.
    EXPECT_EQ(walk, QList<int>({1, 0, 2, 3, 4}));
    // The walk has left the cursor without a record. From there neither direction works, and
    // first(), last() or a successful locate has to place it again.
    EXPECT_EQ(codeOf([&] { it->next(); }), 9003);
    EXPECT_EQ(codeOf([&] { it->prior(); }), 9003);

    walk.clear();
    for (it->last(); it->currentRecord(); it->prior())
        walk << fake(it->currentRecord())->recNo;
    EXPECT_EQ(walk, QList<int>({4, 3, 2, 0, 1}));
    EXPECT_EQ(it->position(), 0);

    EXPECT_TRUE(it->locate(2, lcBelow));
    EXPECT_EQ(fake(it->currentRecord())->recNo, 1);
    // Lands on the last record with key 2, which is record 3, so that a walk backwards meets all
    // records of that key.
    EXPECT_TRUE(it->locate(2, lcAtOrBelow));
    EXPECT_EQ(fake(it->currentRecord())->recNo, 3);

    // A removed record cannot be located; the cursor stays where it was.
    FakeRecord *r2 = t.source->records[2];
    EXPECT_TRUE(it->locateRecord(asRecord(r2)));
    // Second among the records 0, 2 and 3 of key 2. Removing it leaves two records in the node, so
    // the cursor's node stays valid.
    EXPECT_EQ(it->position(), 1);
    ix->removeRecord(asRecord(r2));
    CKTBIndexTreeNode *before = it->node();
    EXPECT_EQ(codeOf([&] { it->locateRecord(asRecord(r2)); }), 9004);
    EXPECT_EQ(it->node(), before);

    // A cursor on a node that goes is reset rather than left on freed memory.
    ASSERT_TRUE(it->locate(3, lcEqual));
    // Record 4 is the only one with key 3, so its removal deletes the node that the cursor stands
    // on.
    ix->removeRecord(asRecord(t.source->records[4]));
    EXPECT_EQ(it->node(), nullptr);
    intf->Release();
}

TEST(IndexFiles, RandomEditsKeepTheTreeBalancedAndOrdered)
{
    Fixture t;
    t.files->rebuild();
    CKTBIndexFile *ix = t.index(fID);
    // The fixed seed makes each run the same, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<FakeRecord *> live;
    for (int step = 0; step < 3000; ++step) {
        // Two steps in three insert, so the tree grows while removals keep reshaping it. An empty
        // set has nothing to remove and forces an insert.
        if (live.empty() || rng() % 3 != 0) {
            // Keys run from -100 to 99. With so few of them many records share a node, and both
            // kinds of removal occur: from a shared node and of a whole node.
            FakeRecord *r = t.source->append({static_cast<int>(rng() % 200) - 100});
            if (rng() % 17 == 0)
                r->values[fID] = QVariant();
            ix->addRecord(asRecord(r));
            live.push_back(r);
        } else {
            const size_t i = rng() % live.size();
            // The record leaves the index but stays in the source, so record numbers are never
            // reused and the order inside the nodes remains well defined.
            ix->removeRecord(asRecord(live[i]));
            live.erase(live.begin() + static_cast<long>(i));
        }
    }
    checkTree(ix->root(), nullptr);
    EXPECT_FALSE(ix->root() && ix->root()->red);
    int nodes = 0, records = 0;
    bool seenKey = false;
    int previous = INT_MIN;
    for (CKTBIndexTreeNode *n = ix->firstNode(); n; n = CKTBIndexFile::successor(n)) {
        ++nodes;
        records += n->data->count();
        QList<int> nos = recNos(n);
        EXPECT_TRUE(std::is_sorted(nos.begin(), nos.end()));
        if (n->data->nullKey()) {
            // The counter has already been raised for this node, so 1 means that the null key is
            // the first node.
            EXPECT_EQ(nodes, 1);
            continue;
        }
        const int key = static_cast<CKTBIntKeyIndexRecordNode *>(n->data)->key();
        // The first key has nothing to be compared with; INT_MIN in previous is a mere start
        // value. The comparison is strict because equal keys must share one node.
        if (seenKey)
            EXPECT_LT(previous, key);
        previous = key;
        seenKey = true;
    }
    EXPECT_EQ(nodes, ix->nodeCount());
    // Matches the number of records still indexed, so none was lost or entered twice.
    EXPECT_EQ(records, static_cast<int>(live.size()));
}

TEST(IndexFiles, FilesAndCursorsOutlivingTheirOwnersFindNothing)
{
    IKTBIndexFile *held = nullptr;
    IKTBIndexFileIterator *cursor = nullptr;
    {
        Fixture t;
        t.source->append({1});
        t.files->rebuild();
        held = t.files->items(0);
        // The fixture ends at the brace below while the test still holds a file and a cursor. Both
        // then have to act as empty and must not reach for the records, which are gone.
        cursor = held->newIterator();
    }
    auto *file = static_cast<CKTBIndexFile *>(held);
    EXPECT_EQ(file->find(1), nullptr);
    EXPECT_EQ(file->nodeCount(), 0);
    // The file is let go before the cursor, so the cursor also has to work when the test no longer
    // holds its file.
    held->Release();
    cursor->first();
    EXPECT_EQ(cursor->current(), nullptr);
    EXPECT_FALSE(cursor->locate(1, lcEqual));
    cursor->Release();
}

// ---- the table's own indexes

TEST(IndexFiles, TableIndexesReadItsRecords)
{
    CKTBTable *t = new CKTBTable(nullptr);
    t->AddRef();
    t->createSchema();
    t->schema()->setName(QStringLiteral("Bill"));
    CKTBFieldSchemas *list = t->schema()->fieldSchemaList();
    CKTBFieldSchema *id = list->insertField(0, fkPrimaryKey);
    id->setFieldName(QStringLiteral("ID"));
    CKTBFieldSchema *name = list->insertField(1, fkNormalData);
    name->setFieldName(QStringLiteral("Name"));
    name->setDataType(dtString);
    t->setMode(1);
    std::vector<CKTBRecord *> records;
    for (int key : {7, INT_MAX, INT_MIN, 0}) {
        CKTBRecord *r = t->newRecordChecked();
        r->storeInteger(id, key);
        t->insertAt(-1, r);
        r->Release();
        // The pointer is still good after the Release above, because the table holds the inserted
        // record.
        records.push_back(r);
    }
    t->setMode(2);
    CKTBIndexFiles *files = t->indexFileList();
    ASSERT_NE(files, nullptr);
    // The primary key is indexed without being told to, while Name would need
    // setIsIndexField(true).
    EXPECT_EQ(files->count(), 1);
    EXPECT_EQ(files->find(1), nullptr);
    IKTBIndexFile *ix = files->findByName("id");
    ASSERT_NE(ix, nullptr);
    for (size_t i = 0; i < records.size(); ++i) {
        const int key = records[i]->fieldAsInteger(id);
        // A record that is found comes with a reference for the caller. The null result for the
        // missing key 8 has nothing to release.
        IKTBRecord *found = ix->findRecord(key);
        EXPECT_EQ(found, static_cast<IKTBRecord *>(records[i])) << key;
        if (found)
            found->Release();
    }
    EXPECT_EQ(ix->findRecord(8), nullptr);

    IKTBIndexFileIterator *it = ix->newIterator();
    it->first();
    IKTBRecord *first = it->current();
    EXPECT_EQ(first, static_cast<IKTBRecord *>(records[2])); // INT_MIN
    first->Release();
    // Record 1 has INT_MAX, the highest key, so one step further leaves the cursor without a
    // current record.
    EXPECT_TRUE(it->locateRecord(static_cast<IKTBRecord *>(records[1])));
    it->next();
    EXPECT_EQ(it->current(), nullptr);
    it->Release();
    ix->Release();
    t->Release();
}

namespace {
// Primary keys of the records in index order: keys ascending, equal keys in table order.
QList<int> walkIDs(CKTBIndexFile *ix, CKTBFieldSchema *id)
{
    QList<int> out;
    // Unlike the result of newIterator(), this cursor is not released here. A walk moves it, so
    // two walks over one file must not be nested.
    CKTBIndexFileIterator *it = ix->cursor();
    for (it->first(); it->currentRecord(); it->next())
        out << it->currentRecord()->fieldAsInteger(id);
    return out;
}

// Every record of the table is found in its node at the place of its number.
void expectEveryRecordLocated(CKTBTable *t, CKTBIndexFile *ix)
{
    for (int i = 0; i < t->recordCount(); ++i) {
        const KTBIndexLocation at = ix->locateRecord(t->recordAt(i));
        EXPECT_TRUE(at.found) << "record " << i;
    }
}
} // namespace

TEST(IndexFiles, TableIndexesFollowMovesAndSorts)
{
    CKTBTable *t = new CKTBTable(nullptr);
    t->AddRef();
    t->createSchema();
    t->schema()->setName(QStringLiteral("Bill"));
    CKTBFieldSchemas *list = t->schema()->fieldSchemaList();
    CKTBFieldSchema *id = list->insertField(0, fkPrimaryKey);
    id->setFieldName(QStringLiteral("ID"));
    CKTBFieldSchema *name = list->insertField(1, fkNormalData);
    name->setFieldName(QStringLiteral("Name"));
    name->setDataType(dtString);
    // Asks for an index on Name. It is set while the schema is built, before the table leaves that
    // mode.
    name->setIsIndexField(true);
    t->setMode(1);
    const char *names[] = {"A", "B", "A", "B", "A", "C"};
    for (int i = 0; i < 6; ++i) {
        CKTBRecord *r = t->newRecordChecked();
        r->storeInteger(id, i + 1);
        r->storeString(name, QString::fromLatin1(names[i]));
        t->insertAt(-1, r);
        r->Release();
    }
    t->setMode(2);
    CKTBIndexFile *ix = t->indexFileList()->findFile(QStringLiteral("Name"));
    CKTBIndexFile *ids = t->indexFileList()->findFile(QStringLiteral("ID"));
    ASSERT_NE(ix, nullptr);
    ASSERT_NE(ids, nullptr);
    // A belongs to the IDs 1, 3 and 5, B to 2 and 4, and C to 6.
    EXPECT_EQ(walkIDs(ix, id), QList<int>({1, 3, 5, 2, 4, 6}));

    // Record 5 to the front, then record 2 to the back: each stays in its key, at its new place.
    t->move(4, 0);
    EXPECT_EQ(walkIDs(ix, id), QList<int>({5, 1, 3, 2, 4, 6}));
    // After the first move the table reads 5, 1, 2, 3, 4, 6, so position 2 holds ID 2. Moved to
    // the end it comes after 4 in the table, and the node of B changes from 2, 4 to 4, 2.
    t->move(2, 5);
    EXPECT_EQ(walkIDs(ix, id), QList<int>({5, 1, 3, 4, 2, 6}));
    expectEveryRecordLocated(t, ix);
    expectEveryRecordLocated(t, ids);
    // The lower-case "a" finds the node of "A", as the index on Name ignores case here.
    CKTBIndexTreeNode *a = ix->find(QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->data->first()->fieldAsInteger(id), 5);

    // A sort renumbers every record; the nodes take the new table order.
    t->sort(QStringLiteral("ID"));
    EXPECT_EQ(walkIDs(ix, id), QList<int>({1, 3, 5, 2, 4, 6}));
    EXPECT_EQ(walkIDs(ids, id), QList<int>({1, 2, 3, 4, 5, 6}));
    expectEveryRecordLocated(t, ix);
    expectEveryRecordLocated(t, ids);
    // The keys of ID do not change in a sort, but each must still lead to its own record.
    for (int key = 1; key <= 6; ++key) {
        IKTBRecord *found = ids->findRecord(key);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(static_cast<CKTBRecord *>(found)->fieldAsInteger(id), key);
        found->Release();
    }
    std::vector<CKTBRecord *> as;
    // Gathers the records of one key in table order, so after the sort the IDs are 1, 3 and 5.
    ix->collectRecords(QStringLiteral("A"), as);
    ASSERT_EQ(as.size(), 3u);
    EXPECT_EQ(as[0]->fieldAsInteger(id), 1);
    EXPECT_EQ(as[2]->fieldAsInteger(id), 5);
    t->Release();
}

// A table's key trees are built from its records on their first use: what happened to the
// records since the table entered operating (a move, a key edit, a new record) is in them.
TEST(IndexFiles, TableIndexesBuiltOnFirstUseHoldEarlierChanges)
{
    CKTBTable *t = new CKTBTable(nullptr);
    t->AddRef();
    t->createSchema();
    t->schema()->setName(QStringLiteral("Bill"));
    CKTBFieldSchemas *list = t->schema()->fieldSchemaList();
    CKTBFieldSchema *id = list->insertField(0, fkPrimaryKey);
    id->setFieldName(QStringLiteral("ID"));
    CKTBFieldSchema *name = list->insertField(1, fkNormalData);
    name->setFieldName(QStringLiteral("Name"));
    name->setDataType(dtString);
    name->setIsIndexField(true);
    t->setMode(1);
    const char *names[] = {"C", "A", "B", "A"};
    for (int i = 0; i < 4; ++i) {
        CKTBRecord *r = t->newRecordChecked();
        r->storeInteger(id, i + 1);
        r->storeString(name, QString::fromLatin1(names[i]));
        t->insertAt(-1, r);
        r->Release();
    }
    // From here until the lines that fetch the index files, the test must not touch an index. An
    // earlier use would build the trees too soon and leave nothing to check.
    t->setMode(2);
    t->move(3, 0); // 4, 1, 2, 3
    // This takes the only "C" out of the table, so the tree built later must have no node for that
    // key.
    static_cast<IKTBRecord *>(t->recordAt(1))->setAsString(QStringLiteral("Name"), QStringLiteral("A")); // ID 1
    CKTBRecord *added = t->newRecordChecked();
    added->storeInteger(id, 5);
    added->storeString(name, QStringLiteral("B"));
    t->insertAt(-1, added);
    added->Release();

    CKTBIndexFile *ix = t->indexFileList()->findFile(QStringLiteral("Name"));
    CKTBIndexFile *ids = t->indexFileList()->findFile(QStringLiteral("ID"));
    ASSERT_NE(ix, nullptr);
    ASSERT_NE(ids, nullptr);
    // The table order is now 4, 1, 2, 3, 5 with the names A, A, A, B, B, so the walk by name gives
    // the same order as the table.
    EXPECT_EQ(walkIDs(ix, id), QList<int>({4, 1, 2, 3, 5}));
    EXPECT_EQ(walkIDs(ids, id), QList<int>({1, 2, 3, 4, 5}));
    expectEveryRecordLocated(t, ix);
    expectEveryRecordLocated(t, ids);
    EXPECT_EQ(ix->find(QStringLiteral("C")), nullptr);
    t->Release();
}

} // namespace ktbindexfiles_test

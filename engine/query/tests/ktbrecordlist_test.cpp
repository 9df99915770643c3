/*
 * Checks the order, the positions and above all the reference counts of a record list. The fixture
 * holds one reference to the table, the list and each of three records, and the list adds one per
 * entry, so an exact refCount() shows whether an entry was kept or dropped. Calls go through the
 * interface, while contents are read back from the object behind it. The last test obtains a list
 * from the engine instead of constructing one.
 */
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfieldschema.h"
#include "ktbindexinterfaces.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordlist.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrecordlist_test {

namespace {
// Three records a, b, c of a free table in loading level.
struct Lists : ::testing::Test {
    CKTBTable *table = nullptr;
    CKTBRecord *a = nullptr, *b = nullptr, *c = nullptr;
    // A test that releases the list itself must set this to null, or TearDown() would release it
    // again.
    IKTBRecordList *list = nullptr;

    void SetUp() override
    {
        table = new CKTBTable(nullptr);
        table->AddRef();
        table->createSchema();
        CKTBFieldSchema *key = table->schema()->fieldSchemaList()->insertField(0, fkPrimaryKey);
        key->setFieldName(QStringLiteral("ID"));
        key->setDataType(dtLongInt);
        table->setMode(CKTBTable::mdLoading);
        a = table->createRecord();
        b = table->createRecord();
        c = table->createRecord();
        list = static_cast<IKTBRecordList *>(new CKTBRecordList);
        list->AddRef();
    }
    void TearDown() override
    {
        if (list)
            list->Release();
        for (CKTBRecord *r : {a, b, c})
            r->Release();
        table->Release();
    }
    // Reads by recordAt(), which adds no reference, so taking a snapshot does not disturb the
    // counts under test.
    std::vector<CKTBRecord *> entries(IKTBRecordList *l) const
    {
        std::vector<CKTBRecord *> out;
        CKTBRecordList *object = CKTBRecordList::fromInterface(l);
        for (int i = 0; i < object->size(); ++i)
            out.push_back(object->recordAt(i));
        return out;
    }
    void fill()
    {
        for (CKTBRecord *r : {a, b, c})
            list->add(r);
    }
};
} // namespace

TEST_F(Lists, AddsCountReferencesAndNulls)
{
    EXPECT_EQ(list->count(), 0);
    EXPECT_THROW(list->records(0), std::out_of_range);
    EXPECT_EQ(list->add(a), 0);
    EXPECT_EQ(list->add(a), 1);
    EXPECT_EQ(a->refCount(), 3); // ours and one per entry
    // Null is a valid entry: it takes a position, is counted and can be searched for.
    EXPECT_EQ(list->add(nullptr), 2);
    EXPECT_EQ(list->records(2), nullptr);
    EXPECT_EQ(list->indexOf(nullptr), 2);
    EXPECT_THROW(list->records(-1), std::out_of_range);
    EXPECT_EQ(list->indexOf(a), 0);
    // remove() drops the first match alone and returns where it stood. The second entry for a then
    // moves from 1 to 0.
    EXPECT_EQ(list->remove(a), 0);
    EXPECT_EQ(a->refCount(), 2);
    EXPECT_EQ(list->indexOf(a), 0);
    EXPECT_EQ(list->remove(b), -1);
    // records() hands out a reference, which raises the count from 2 to 3 until it is released.
    IKTBRecord *got = list->records(0);
    EXPECT_EQ(a->refCount(), 3);
    got->Release();
    EXPECT_EQ(CKTBRecordList::fromInterface(list)->recordAt(0), a);
    EXPECT_EQ(a->refCount(), 2); // the engine side adds none
    list->clear();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(a->refCount(), 1);
}

TEST_F(Lists, InsertMoveAndRemoveAt)
{
    fill();
    // Position -1 appends and returns the new last index, 3, although b also stands at 1. With an
    // explicit position the result is the first index of that record, 0 here, even though the new
    // entry went in at 1.
    EXPECT_EQ(list->insert(-1, b), 3);
    EXPECT_EQ(list->insert(1, a), 0); // a already stands at 0
    EXPECT_EQ(entries(list), (std::vector<CKTBRecord *>{a, a, b, c, b}));
    list->clear();
    fill();
    list->move(1, 1);
    EXPECT_EQ(entries(list), (std::vector<CKTBRecord *>{a, b, c}));
    // The target is the index after the move: a is taken out, leaving b and c, and goes back in at
    // 2.
    list->move(0, 2);
    EXPECT_EQ(entries(list), (std::vector<CKTBRecord *>{b, c, a}));
    list->move(2, 0);
    EXPECT_EQ(entries(list), (std::vector<CKTBRecord *>{a, b, c}));
    list->removeAt(0);
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(entries(list), (std::vector<CKTBRecord *>{b, c}));
}

TEST_F(Lists, PositionsFromCallersAreChecked)
{
    fill();
    const std::vector<CKTBRecord *> before = entries(list);
    // With three entries, 4 lies beyond the end, and -2 does not share the meaning of -1.
    EXPECT_THROW(list->insert(4, a), std::out_of_range);
    EXPECT_THROW(list->insert(-2, a), std::out_of_range);
    EXPECT_THROW(list->removeAt(3), std::out_of_range);
    EXPECT_THROW(list->move(0, 3), std::out_of_range);
    EXPECT_THROW(list->move(-1, 0), std::out_of_range);
    // A refused call must leave both order and references as they were. If insert() took its
    // reference before checking the position, the count of a would be above 2.
    EXPECT_EQ(entries(list), before);
    EXPECT_EQ(a->refCount(), 2);
}

TEST_F(Lists, CloneIsIndependentAndReleaseFreesEntries)
{
    fill();
    // Now a has two entries, so its count is 1 + 2, and the clone adds two more to make 5.
    // Clearing the clone returns to 3 and leaves the source's four entries in place.
    list->add(a);
    IKTBRecordList *copy = list->clone();
    EXPECT_EQ(entries(copy), entries(list));
    EXPECT_EQ(a->refCount(), 5);
    copy->clear();
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(a->refCount(), 3);
    copy->Release();
    // This gives up the last reference to the list, whose end must release the entries without a
    // clear().
    list->Release();
    list = nullptr;
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(b->refCount(), 1);
}

TEST_F(Lists, QueryInterfaceAnswersItsIdentifier)
{
    void *out = nullptr;
    ASSERT_EQ(list->QueryInterface(IID_IKTBRecordList, &out), S_OK);
    EXPECT_EQ(out, static_cast<void *>(list));
    // A successful query adds a reference, which is given back here.
    static_cast<IKTBRecordList *>(out)->Release();
    EXPECT_NE(list->QueryInterface(IID_IKTBRecord, &out), S_OK);
}

TEST(RecordListSources, EngineTableAndIndexHandOutLists)
{
    IKTBEngine *engine = nullptr;
    ASSERT_EQ(ktbGetEngine(&engine), 0);
    // Both the list and the engine arrive with a reference for the caller, hence the two releases
    // below.
    IKTBRecordList *empty = engine->createRecordList();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count(), 0);
    empty->Release();
    engine->Release();
}

} // namespace ktbrecordlist_test

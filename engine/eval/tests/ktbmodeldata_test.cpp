/*
 * Checks values that hold a record, table, field, data value or array by reference: what each
 * accepts, with which code it refuses, and what it still holds afterwards. Objects from a small
 * fixture table are put into a value, read back through it, and then cleared or replaced.
 * Reference counts taken around a shared assignment show that a hold is added once and given back
 * once. Reads through a field or data value are compared before and after the underlying object
 * changes, which shows that nothing was copied.
 */
#include "ktbfield.h"
#include "ktbmodeldata.h"
#include "kxpscalardata.h"
#include <gtest/gtest.h>
#include "../../model/tests/ktbtablefixture.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbmodeldata_test {

namespace {

// Keeps one reference for the length of a scope, so the object ends through Release and not
// through delete, even when an ASSERT leaves the test early.
template <class T> struct Owned {
    T *p;
    Owned() : p(new T) { p->AddRef(); }
    ~Owned() { p->Release(); }
    T *operator->() const { return p; }
};
// The tests compare interface addresses, and an object with several bases has several. Going
// through IKTBRecord on both sides makes the comparison at asInterface meaningful.
IUnknown *recordIntf(CKTBRecord *r) { return static_cast<IKTBRecord *>(r); }
IUnknown *tableIntf(CKTBTable *t) { return static_cast<IKTBTable *>(static_cast<CKTBTableInterfacePart *>(t)); }
} // namespace

TEST(KXPModelData, InterfaceValuesCheckWhatTheyHold)
{
    TableFixture t({{"Qty", fkNormalData, dtLongInt}});
    RecordRef r(t.newRecord());
    Owned<CKXPRecordData> rec;
    EXPECT_TRUE(rec->isNull());
    rec->setAsInterface(recordIntf(r.r));
    EXPECT_FALSE(rec->isNull());
    EXPECT_EQ(codeOf([&] { rec->setAsInterface(tableIntf(t.table)); }), 89);
    EXPECT_EQ(messageOf([&] { rec->setAsInterface(tableIntf(t.table)); }), QStringLiteral("Parameter must be IKTBRecord type"));
    IUnknown *held = rec->asInterface();
    EXPECT_EQ(held, recordIntf(r.r)); // the former record stays
    // asInterface hands out a reference of its own, which the caller must give back.
    held->Release();
    rec->setAsInterface(nullptr);
    EXPECT_TRUE(rec->isNull());
    EXPECT_EQ(rec->asInterface(), nullptr);

    Owned<CKXPTableData> a, b;
    a->setAsInterface(tableIntf(t.table));
    // Taken while a already holds the table, so the one reference added by the assignment is b's
    // alone.
    const int32_t refs = t.table->refCount();
    b->assign(a.p);
    EXPECT_EQ(t.table->refCount(), refs + 1);
    rec->setAsInterface(recordIntf(r.r));
    EXPECT_EQ(codeOf([&] { rec->assign(a.p); }), 13);
    // An empty text clears the value and drops its hold on the table, which brings the count back
    // to refs.
    b->setAsString(QString());
    EXPECT_TRUE(b->isNull());
    EXPECT_EQ(t.table->refCount(), refs);
    EXPECT_EQ(b->asString(), QString());
    // A text that is no Base64 form of compressed XML is refused and the value keeps its table.
    EXPECT_NE(codeOf([&] { a->setAsString(QStringLiteral("bm90IHppcA==")); }), 0);
    EXPECT_FALSE(a->isNull());
    for (auto reject : std::vector<std::pair<CKXPCustomIntfData *, int>>{
             {new CKXPModelData, 86}, {new CKXPDatabaseData, 87}, {new CKXPViewData, 91}}) {
        reject.first->AddRef();
        if (reject.second == 91)
            EXPECT_EQ(codeOf([&] { reject.first->setAsInterface(recordIntf(r.r)); }), 91);
        else
            EXPECT_EQ(codeOf([&] { reject.first->setAsInterface(tableIntf(t.table)); }), reject.second);
        reject.first->Release();
    }
}

TEST(KXPModelData, FieldAndDataValuesReadTheirObjectNow)
{
    TableFixture t({{"Qty", fkNormalData, dtLongInt}});
    RecordRef r(t.newRecord());
    CKTBField *qty = r->fieldByName(QStringLiteral("Qty"));
    Owned<CKXPFieldData> f;
    f->setAsInterface(static_cast<IKTBField *>(qty));
    EXPECT_EQ(f->asInteger(), 0);
    EXPECT_EQ(f->asString(), QString());
    static_cast<IKTBField *>(qty)->setAsInteger(12);
    EXPECT_EQ(f->asInteger(), 12);
    EXPECT_EQ(f->asString(), QStringLiteral("12"));
    // A refused object leaves this value empty, whereas the record value above keeps its former
    // record after a refusal.
    EXPECT_EQ(codeOf([&] { f->setAsInterface(recordIntf(r.r)); }), 92);
    EXPECT_TRUE(f->isNull());
    f->setIsNull(false); // holding nothing never reaches for an object
    EXPECT_TRUE(f->isNull());
    EXPECT_EQ(f->asInteger(), 0);

    Owned<CKXPIntegerData> five;
    five->setAsInteger(5);
    Owned<CKXPDataIntfData> d;
    d->setAsInterface(static_cast<IKXPData *>(five.p));
    EXPECT_EQ(d->asInteger(), 5);
    EXPECT_EQ(d->asString(), QStringLiteral("5"));
    // The invalid mark is set on the inner value, yet the read through d is what fails, with code
    // 81.
    five->setIsInvalid(true);
    EXPECT_EQ(codeOf([&] { d->asInteger(); }), 81);
    // d forwards its reads to the object it holds, so holding itself would never lead to a value;
    // the attempt is refused with 92.
    EXPECT_EQ(codeOf([&] { d->setAsInterface(static_cast<IKXPData *>(d.p)); }), 92);
    Owned<CKXPDataIntfData> e;
    EXPECT_EQ(codeOf([&] { e->assign(f.p); }), 13);
}

TEST(KXPModelData, ArraysShareAndFreeOnce)
{
    Owned<CKXPDatabaseDynArrayData> dbs;
    int dummy = 0;
    // The address of a plain int is no array. The list that comes back must still be usable and
    // empty, so the argument cannot have been taken as the array.
    dbs->setAsPointer(&dummy);
    auto *list = static_cast<CKTBDatabaseArray *>(dbs->asPointer());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(dbs->isNull());
    dbs->setIsNull(true);
    EXPECT_EQ(dbs->asPointer(), nullptr);

    // Counted by hand and not through Owned, because a has to end in the middle of the test while
    // b lives on.
    auto *a = new CKXPTableDynArrayData;
    a->AddRef();
    a->setAsPointer(new CKTBTableArray(2, nullptr));
    Owned<CKXPTableDynArrayData> b;
    b->assign(a);
    EXPECT_EQ(b->asPointer(), a->asPointer());
    a->Release(); // b keeps the array alive
    EXPECT_EQ(static_cast<CKTBTableArray *>(b->asPointer())->size(), 2u);
    Owned<CKXPRecordDynArrayData> records;
    EXPECT_EQ(codeOf([&] { records->assign(b.p); }), 13);
}

} // namespace ktbmodeldata_test

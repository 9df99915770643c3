/*
 * Exercises a proxy that serves the fields of one record at a time and can be moved to another
 * record of the same schema. It hands out the record's own field object where one exists, and
 * otherwise an object of its own that follows the current record, so the record need not create
 * one. The single test walks through these states in order, each step relying on the record set
 * before it, and ends by releasing the proxy while a field is still held.
 */
#include "ktbdefinitionlists.h"
#include "ktbexception.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordproxy.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <gtest/gtest.h>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrecordproxy_test {

namespace {
int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

// A free table of two fields, loading period, with two records.
struct Table {
    // Holds the one reference taken in the constructor. The records get ID 1 with Amount 10 and ID
    // 2 with Amount 20, so a value tells which record a field reads.
    CKTBTable *t = nullptr;
    explicit Table(const char *name)
    {
        t = new CKTBTable(nullptr);
        t->AddRef();
        t->createSchema();
        t->schema()->setName(QString::fromUtf8(name));
        CKTBFieldSchemas *list = t->schema()->fieldSchemaList();
        CKTBFieldSchema *id = list->insertField(0, fkPrimaryKey);
        id->setFieldName(QStringLiteral("ID"));
        id->setDataType(dtLongInt);
        CKTBFieldSchema *amount = list->insertField(1, fkNormalData);
        amount->setFieldName(QStringLiteral("Amount"));
        amount->setDataType(dtLongInt);
        t->setMode(CKTBTable::mdLoading);
        for (int key = 1; key <= 2; ++key) {
            CKTBRecord *r = t->newRecordChecked();
            r->storeInteger(list->findField(QStringLiteral("ID")), key);
            r->storeInteger(list->findField(QStringLiteral("Amount")), key * 10);
            t->insertAt(-1, r);
            r->Release();
        }
    }
    ~Table() { t->Release(); }
};
} // namespace

TEST(RecordProxyTest, HandsOutTheRecordsOwnFieldOrItsOwnRepointed)
{
    Table table("T");
    CKTBRecordProxy *proxy = new CKTBRecordProxy(table.t->schema());
    proxy->AddRef();
    EXPECT_EQ(proxy->fieldCount(), 2);
    EXPECT_EQ(proxy->record(), nullptr);
    // The field count comes from the schema and needs no record, but reading a field without one
    // raises 66.
    EXPECT_EQ(codeOf([&] { proxy->fields(0); }), 66);

    CKTBRecord *first = table.t->recordAt(0), *second = table.t->recordAt(1);
    // Counted reference, given back at the very end of the test.
    CKTBField *own = first->fieldRef(1); // the first record has its own field object 1
    proxy->setRecord(first);
    IKTBField *f1 = proxy->fields(1);
    EXPECT_EQ(f1, static_cast<IKTBField *>(own));
    f1->Release();
    IKTBField *f0 = proxy->fields(0);
    CKTBField *proxyField = dynamic_cast<CKTBField *>(f0);
    ASSERT_NE(proxyField, nullptr);
    EXPECT_EQ(first->fieldObject(0), nullptr); // nothing materialised in the record
    EXPECT_EQ(proxyField->ownerRecord(), first);
    EXPECT_EQ(f0->asInteger(), 1);

    proxy->setRecord(second);
    // The same object comes back after the move, and the pointer taken earlier now reads the
    // second record's ID.
    IKTBField *again = proxy->fields(0);
    EXPECT_EQ(again, f0);
    EXPECT_EQ(proxyField->ownerRecord(), second);
    EXPECT_EQ(f0->asInteger(), 2);
    again->Release();
    IKTBField *secondAmount = proxy->fields(1);
    EXPECT_NE(secondAmount, static_cast<IKTBField *>(own));
    EXPECT_EQ(secondAmount->asInteger(), 20);
    secondAmount->Release();

    // Valid indexes are 0 and 1, so these lie just outside on either side.
    for (int bad : {-1, 2})
        EXPECT_EQ(codeOf([&] { proxy->fields(bad); }), 50) << bad;
    Table other("U");
    // A record of another schema is refused, and the proxy must go on pointing at the second
    // record.
    EXPECT_EQ(codeOf([&] { proxy->setRecord(other.t->recordAt(0)); }), 83);
    IKTBRecord *current = proxy->record();
    EXPECT_EQ(current, static_cast<IKTBRecord *>(second));
    current->Release();

    proxy->setRecord(nullptr);
    EXPECT_EQ(codeOf([&] { proxy->fields(0); }), 66);
    proxy->setRecord(first);

    // A field a caller still holds outlives the proxy and points at no record.
    proxy->Release();
    // proxyField and f0 are one object, kept alive by the reference that f0 still holds.
    EXPECT_EQ(proxyField->ownerRecord(), nullptr);
    f0->Release();
    own->Release();
}

} // namespace ktbrecordproxy_test


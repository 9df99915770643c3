/*
 * Checks the hashes that find inserted records by key, and the key comparisons that go with them.
 * The factory picks a hash type from the key field's schema, which a small table fixture supplies,
 * and the hashes are then used directly with keys wrapped in QVariant. Nodes are stored as plain
 * pointers, so the tests keep them on the stack and compare addresses.
 */
#include "ktbfieldschema.h"
#include "ktbdefinitionlists.h"
#include "ktbinsertedrecords.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbinsertedrecords_test {

namespace {
// A schema-only table whose first field has the given kind and data type.
struct SchemaField {
    // The table is held by the AddRef() in the constructor and the Release() in the destructor.
    // The field schema belongs to it and must not be used after this object is gone.
    CKTBTable *table = new CKTBTable(nullptr);
    CKTBFieldSchema *fs = nullptr;
    SchemaField(int kind, int dataType)
    {
        table->AddRef();
        table->createSchema();
        fs = table->schema()->fieldSchemaList()->insertField(0, kind);
        fs->setFieldName(QStringLiteral("K"));
        fs->setDataType(dataType);
    }
    ~SchemaField() { table->Release(); }
};
} // namespace

TEST(KTBInsertRecordHash, KindFollowsTheKeyCategory)
{
    // With no key field at all the factory still returns a hash, the one for int keys.
    std::unique_ptr<CKTBInsertRecordHash> none(createInsertRecordHash(nullptr));
    EXPECT_NE(dynamic_cast<CKTBRecordIDIntHash<CKTBInsertRecordHashNode *> *>(none.get()), nullptr);
    struct Case {
        int kind;
        int dataType;
        int expected; // 0 int, 1 text, 2 64-bit, 3 GUID, -1 none
    };
    // For a primary key the data type decides, and both integer types share the int hash. The
    // plain double field gets no hash at all.
    const Case cases[] = {
        {fkPrimaryKey, dtLongInt, 0}, {fkPrimaryKey, dtSmallInt, 0}, {fkPrimaryKey, dtString, 1},
        {fkPrimaryKey, dtUInt64, 2},  {fkPrimaryKey, dtGUID, 3},     {fkNormalData, dtDouble, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dataType);
        // Declared before the hash so that the schema outlives it: locals are destroyed in reverse
        // order.
        SchemaField field(c.kind, c.dataType);
        std::unique_ptr<CKTBInsertRecordHash> hash(createInsertRecordHash(field.fs));
        // A null hash fails every cast below and leaves -1, the value expected for "none".
        int got = -1;
        if (dynamic_cast<CKTBRecordIDIntHash<CKTBInsertRecordHashNode *> *>(hash.get()))
            got = 0;
        else if (dynamic_cast<CKTBRecordIDStringHash<CKTBInsertRecordHashNode *> *>(hash.get()))
            got = 1;
        else if (dynamic_cast<CKTBRecordIDInt64Hash<CKTBInsertRecordHashNode *> *>(hash.get()))
            got = 2;
        else if (dynamic_cast<CKTBRecordIDGUIDHash<CKTBInsertRecordHashNode *> *>(hash.get()))
            got = 3;
        EXPECT_EQ(got, c.expected);
        if (hash)
            EXPECT_TRUE(hash->isEmpty());
    }
}

TEST(KTBInsertRecordHash, KeysAsTheInsertionUsesThem)
{
    CKTBInsertRecordHashNode a, b, c;
    CKTBRecordIDStringHash<CKTBInsertRecordHashNode *> text;
    // A missing key is no error: the lookup gives null and the removal reports 0 entries.
    EXPECT_EQ(text.value(QVariant(QStringLiteral("x"))), nullptr);
    EXPECT_EQ(text.remove(QVariant(QStringLiteral("x"))), 0);
    text.insert(QVariant(QStringLiteral("Key")), &a);
    // Text keys are compared exactly, so a difference in case makes a second entry and a leading
    // blank is not trimmed.
    text.insert(QVariant(QStringLiteral("key")), &b);
    EXPECT_EQ(text.count(), 2);
    EXPECT_FALSE(text.contains(QVariant(QStringLiteral(" Key"))));
    // Inserting under an existing key replaces the node, so the count stays 2 and the lookup gives
    // the new address.
    text.insert(QVariant(QStringLiteral("Key")), &c);
    EXPECT_EQ(text.count(), 2);
    EXPECT_EQ(text.value(QVariant(QStringLiteral("Key"))), &c);

    CKTBRecordIDInt64Hash<CKTBInsertRecordHashNode *> wide;
    wide.insert(QVariant(qlonglong(-5)), &a);
    EXPECT_TRUE(wide.contains(QVariant(qlonglong(-5))));
    EXPECT_EQ(wide.value(QVariant(qlonglong(-5))), &a);

    CKTBRecordIDGUIDHash<CKTBInsertRecordHashNode *> guids;
    const QUuid id = QUuid::createUuid();
    guids.insert(QVariant(id), &b);
    EXPECT_EQ(guids.value(QVariant(id)), &b);
    EXPECT_FALSE(guids.contains(QVariant(QUuid::createUuid())));
}

TEST(KTBInsertRecordHash, KeyComparisonOfPositions)
{
    struct Case {
        QVariant a, b;
        bool same;
    };
    // Numbers compare by value across types, so int 5 equals 5.0, but 5.5 is not cut down to 5.
    // Text respects case.
    const Case cases[] = {
        {QVariant(5), QVariant(qlonglong(5)), true},
        {QVariant(5), QVariant(5.0), true},
        {QVariant(5), QVariant(5.5), false},
        {QVariant(QStringLiteral("A")), QVariant(QStringLiteral("a")), false},
        {QVariant(QStringLiteral("A")), QVariant(QStringLiteral("A")), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ktbSameKey(c.a, c.b), c.same) << c.a.toString().toStdString() << " " << c.b.toString().toStdString();
    // The append key is a signed -1 of either width. The text "-1" does not count, nor does
    // qulonglong(-1), which is the largest unsigned 64-bit value.
    EXPECT_TRUE(ktbIsAppendKey(QVariant(-1)));
    EXPECT_TRUE(ktbIsAppendKey(QVariant(qlonglong(-1))));
    EXPECT_FALSE(ktbIsAppendKey(QVariant(QStringLiteral("-1"))));
    EXPECT_FALSE(ktbIsAppendKey(QVariant(qulonglong(-1))));
    EXPECT_FALSE(ktbIsAppendKey(QVariant(3)));
}

} // namespace ktbinsertedrecords_test

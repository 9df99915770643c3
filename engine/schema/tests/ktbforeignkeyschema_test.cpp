/*
 * Checks how a foreign key field finds its master table and links the two schemas. The fixture
 * builds a model with two databases and keeps plain pointers to the schemas, which the model keeps
 * alive. The helper resolve() sets a master name and reports the outcome as a code and message,
 * while the test of links lets the schemas' own mode changes do the work. A master must be found
 * by name, have a primary key, and have a key type that agrees with the foreign key.
 */
#include "ktbdatabase.h"
#include "ktbdefinitionlists.h"
#include "ktbexception.h"
#include "ktbforeignkeyschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "kxpengine.h"
#include <functional>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbforeignkeyschema_test {

namespace {
struct Raised {
    int code = 0;
    QString message;
};

// Catches the common base KVNException, so field and table errors are both reported. A code of 0
// with an empty message means that nothing was thrown.
Raised raised(const std::function<void()> &f)
{
    Raised r;
    try {
        f();
    } catch (const KVNException &e) {
        r.code = e.code();
        r.message = e.message();
    }
    return r;
}

// Databases Main (Bill, Items) and Other (Stock), each table keyed by ID.
class ForeignKeySchemaTest : public ::testing::Test {
protected:
    // The order matters: the model must be in mode 0 before tables and fields are added, and the
    // key goes into Items only once that table exists.
    void SetUp() override
    {
        engine = new CKXPEngine;
        engine->AddRef();
        model = createModel(true, engine);
        model->setMode(0); // schemas are built in the design period
        main = database("Main");
        other = database("Other");
        bill = table(main, "Bill");
        items = table(main, "Items");
        stock = table(other, "Stock");
        key = dynamic_cast<CKTBForeignKeyFieldSchema *>(items->fieldSchemaList()->insertField(-1, fkForeignKey));
        key->setFieldName(QStringLiteral("BillID"));
    }
    void TearDown() override
    {
        // Only the model and the engine are released. Databases, tables, schemas and the key are
        // borrowed pointers that must not be used after this.
        model->Release();
        engine->Release();
    }
    CKTBDatabase *database(const char *name)
    {
        IKTBDatabase *d = model->New(QString::fromUtf8(name), QString());
        // The model takes its own reference here, so the one that came from New can be given back
        // and the returned pointer stays valid.
        model->add(d);
        d->Release();
        return dynamic_cast<CKTBDatabase *>(d);
    }
    CKTBTableSchema *table(CKTBDatabase *db, const char *name)
    {
        CKTBTable *t = db->tableList()->newTable(0);
        t->setName(QString::fromUtf8(name));
        db->tableList()->add(t);
        t->Release();
        // Every table starts with a dtLongInt key at position 0, which the tests rely on when they
        // change or remove the field there.
        CKTBFieldSchema *id = t->schema()->fieldSchemaList()->insertField(-1, fkPrimaryKey);
        id->setFieldName(QStringLiteral("ID"));
        id->setDataType(dtLongInt);
        return t->schema();
    }
    Raised resolve(const char *master)
    {
        // Setting the name stands outside raised() because bad names are accepted at this point.
        // They are reported only when the key is resolved.
        key->setMasterTableName(QString::fromUtf8(master));
        return raised([&] { key->resolve(false); });
    }

    CKXPEngine *engine = nullptr;
    CKTBModel *model = nullptr;
    CKTBDatabase *main = nullptr;
    CKTBDatabase *other = nullptr;
    CKTBTableSchema *bill = nullptr;
    CKTBTableSchema *items = nullptr;
    CKTBTableSchema *stock = nullptr;
    CKTBForeignKeyFieldSchema *key = nullptr;
};
} // namespace

TEST_F(ForeignKeySchemaTest, DataTypes)
{
    EXPECT_EQ(key->dataType(), dtLongInt);
    EXPECT_TRUE(key->isIndexField());
    EXPECT_TRUE(key->hasLookup());
    key->setDataType(dtInt64);
    EXPECT_EQ(key->dataType(), dtUInt64);
    // A foreign key is narrower than a primary key here: dtSmallInt is refused with -1, and the
    // earlier dtUInt64 stays.
    EXPECT_EQ(raised([&] { key->setDataType(dtSmallInt); }).code, -1);
    EXPECT_EQ(key->dataType(), dtUInt64);
    EXPECT_EQ(raised([&] { key->setIsIndexField(false); }).code, 42);
    EXPECT_EQ(raised([&] { key->setConstraint(QStringLiteral("x")); }).code, 42);
}

TEST_F(ForeignKeySchemaTest, MasterNames)
{
    // A plain name is looked up in the key's own database only, so "Stock" fails while
    // "Other.Stock" is found. In "Bill.Items" the first part is taken as a database, and there is
    // none called Bill. A blank name has its own code, 8031, and outer blanks are ignored, as "
    // Main.Bill " shows.
    struct Case {
        const char *name;
        int code;
        CKTBTableSchema *master;
    } cases[] = {
        {"  ", 8031, nullptr},        {"Bill", 0, bill},         {" Main.Bill ", 0, bill},
        {"Other.Stock", 0, stock},    {"Stock", 8032, nullptr},  {"Bill.Items", 8032, nullptr},
        {"X.Bill.Items", 8032, nullptr}, {"Main.Nowhere", 8032, nullptr},
    };
    for (const Case &c : cases) {
        const Raised r = resolve(c.name);
        EXPECT_EQ(r.code, c.code) << c.name;
        if (c.code == 0)
            EXPECT_EQ(key->masterTableSchemaObject(), c.master) << c.name;
    }
    resolve("Bill");
    // This getter hands out a counted reference, which is why it is released below. The
    // masterTableSchemaObject() used in the loop returns a plain pointer.
    IKTBTableSchema *counted = static_cast<IKTBForeignKeyFieldSchema *>(key)->masterTableSchema();
    EXPECT_EQ(counted, static_cast<IKTBTableSchema *>(bill));
    counted->Release();
}

TEST_F(ForeignKeySchemaTest, MasterKeyChecks)
{
    CKTBTableSchema *bare = table(main, "Bare");
    // table() always adds an ID key, so it is taken out again to get a master without one.
    bare->fieldSchemaList()->removeAt(0);
    EXPECT_EQ(resolve("Bare").code, 8033);
    // The foreign key is still dtLongInt, so a dtGUID master key does not match. The message must
    // name the foreign key field, the master table and the master's key field.
    bill->fieldSchemaList()->fieldAt(0)->setDataType(dtGUID);
    const Raised r = resolve("Bill");
    EXPECT_EQ(r.code, 8039);
    EXPECT_TRUE(r.message.contains(QStringLiteral("[BillID]"))) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("[Bill]")));
    EXPECT_TRUE(r.message.contains(QStringLiteral("[ID]")));
}

TEST_F(ForeignKeySchemaTest, TableListsAndLinks)
{
    key->setMasterTableName(QStringLiteral("Bill"));
    items->compileLists(false);
    ASSERT_EQ(items->foreignKeyFields().size(), 1u);
    // The self list is for keys that point to their own table. This key of Items points to Bill,
    // so it appears only in the general list.
    EXPECT_TRUE(items->selfForeignKeyFields().empty());
    bill->compileLists(false);
    bill->setMode(2);
    // The master is already in mode 2 when the detail table follows. After this step the link can
    // be seen from both sides: Items lists Bill as referenced, and Bill lists the key as a detail.
    items->setMode(2);
    EXPECT_TRUE(items->referencedTables().contains(bill));
    ASSERT_EQ(bill->detailForeignKeyFields().size(), 1u);
    IKTBForeignKeyFieldSchemaList *details = bill->detailForeignKeys();
    ASSERT_EQ(details->count(), 1);
    IKTBForeignKeyFieldSchema *d = details->items(0);
    EXPECT_EQ(d->masterTableName(), QStringLiteral("Bill"));
    d->Release();
    details->Release();
    // Taking the detail table back to mode 0 removes its key from the master's list, even though
    // the master itself has not changed mode.
    items->setMode(0);
    EXPECT_TRUE(bill->detailForeignKeyFields().empty());
    bill->setMode(0);
}

TEST_F(ForeignKeySchemaTest, AssignCopiesKeyProperties)
{
    key->setMasterTableName(QStringLiteral("Bill"));
    key->setAggregate(true);
    key->setRelationship(1);
    // The setter trims, so " dup " is already "dup" when it is copied.
    key->setIsUniqueErrMsg(QStringLiteral(" dup "));
    CKTBFieldSchema *copy = items->fieldSchemaList()->insertField(-1, fkForeignKey);
    copy->assign(static_cast<IKTBForeignKeyFieldSchema *>(key));
    auto *k = dynamic_cast<CKTBForeignKeyFieldSchema *>(copy);
    EXPECT_EQ(k->masterTableName(), QStringLiteral("Bill"));
    EXPECT_TRUE(k->aggregate());
    EXPECT_EQ(k->relationship(), 1);
    EXPECT_EQ(k->isUniqueErrMsg(), QStringLiteral("dup"));
    EXPECT_EQ(k->masterTableSchemaObject(), nullptr); // the resolved master is not copied
}

} // namespace ktbforeignkeyschema_test

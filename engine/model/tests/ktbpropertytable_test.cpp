/*
 * Checks a property table, which holds a single record and creates it on demand. The fixture
 * builds an engine, a model, a database and one property table with a Title field, and the tests
 * then restructure it, read and write by name, add records or compile its schema. Errors are
 * compared by the code of the exception thrown. Tests that count records call restructure first,
 * since that creates the record.
 */
#include "kvnexception.h"
#include "kxpengine.h"
#include "ktbdatabase.h"
#include "ktbdefinitionlists.h"
#include "ktbfieldschema.h"
#include "ktbforeignkeyschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodeldatatypes.h"
#include "ktbpropertytable.h"
#include "ktbrecord.h"
#include "ktbschemainterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbtables.h"
#include <functional>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbpropertytable_test {

namespace {
// Returns 0 when nothing is thrown, so the tests use 0 for success. Other exception types are not
// caught here and fail the test.
int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

class PropTableFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerModelDataTypes();
        engine = new CKXPEngine;
        engine->AddRef();
        model = createModel(true, engine);
        db = new CKTBDatabase(model);
        db->AddRef();
        CKTBPropTableClass cls;
        // The table is made by its table class and then held by a reference of the fixture's own,
        // which TearDown gives back.
        table = static_cast<CKTBPropTable *>(cls.createTable(db->tableList(), nullptr, nullptr));
        table->AddRef();
        table->setName(QStringLiteral("Project"));
        schema = table->schema();
        IKTBFieldSchema *f = schema->fieldSchemaList()->add(fkNormalData);
        f->setFieldName(QStringLiteral("Title"));
        f->setDataType(dtString);
        f->Release();
    }
    void TearDown() override
    {
        // Released in the reverse order of creation, so the table goes before its database, and
        // the model before its engine.
        table->Release();
        db->Release();
        model->Release();
        engine->Release();
    }
    IKTBPropTable *prop() { return table; }

    CKXPEngine *engine = nullptr;
    CKTBModel *model = nullptr;
    CKTBDatabase *db = nullptr;
    CKTBPropTable *table = nullptr;
    CKTBTableSchema *schema = nullptr;
};
} // namespace

TEST_F(PropTableFixture, KindsAndInterface)
{
    EXPECT_EQ(static_cast<IKTBTable *>(table)->tableKind(), tkPropTable);
    EXPECT_EQ(schema->tableKind(), tkPropTable);
    IKTBPropTable *p = nullptr;
    ASSERT_EQ(static_cast<IKTBTable *>(table)->QueryInterface(IID_IKTBPropTable, reinterpret_cast<void **>(&p)), S_OK);
    EXPECT_EQ(p, prop());
    // Set through one interface and read through another, which shows that both lead to the same
    // object.
    p->setTag(7);
    EXPECT_EQ(static_cast<IKTBTable *>(table)->tag(), 7);
    p->Release();
}

TEST_F(PropTableFixture, RestructureCreatesTheSingleRecord)
{
    ASSERT_EQ(codeOf([&] { table->restructure(); }), 0);
    EXPECT_EQ(table->recordCount(), 1);
    // createRecord leaves the test with a reference to give back, whether or not append accepts
    // the record.
    CKTBRecord *second = table->createRecord();
    EXPECT_EQ(codeOf([&] { table->append(second); }), 4020);
    second->Release();
    EXPECT_EQ(table->recordCount(), 1);
}

TEST_F(PropTableFixture, SchemaRefusesKeysAndSelfMasters)
{
    IKTBFieldSchema *key = schema->fieldSchemaList()->add(fkPrimaryKey);
    key->setFieldName(QStringLiteral("ID"));
    // Adding the key field succeeds; it is compiling the lists that refuses it.
    EXPECT_EQ(codeOf([&] { schema->compileLists(false); }), 5044);
    key->Release();
    // Title has index 0, so this takes out the key just added. The compile that follows then
    // passes, which shows that the key alone was the cause.
    schema->fieldSchemaList()->removeAt(1);
    EXPECT_EQ(codeOf([&] { schema->compileLists(false); }), 0);
}

TEST_F(PropTableFixture, ReadingByNameCreatesTheRecordOnce)
{
    ASSERT_EQ(codeOf([&] { table->restructure(); }), 0);
    table->removeAt(0);
    ASSERT_EQ(table->recordCount(), 0);
    // A read is enough to bring the record back: the count goes from 0 to 1, and the later write
    // and read work on that same record.
    EXPECT_EQ(prop()->asString(QStringLiteral("Title")), QString());
    EXPECT_EQ(table->recordCount(), 1);
    prop()->setAsString(QStringLiteral("Title"), QStringLiteral("Depot"));
    EXPECT_EQ(prop()->asString(QStringLiteral("Title")), QStringLiteral("Depot"));
    EXPECT_EQ(table->recordCount(), 1);

    // a removed property record comes back with the initial value on the next access
    table->removeAt(0);
    EXPECT_EQ(prop()->asString(QStringLiteral("Title")), QString());
    EXPECT_EQ(table->recordCount(), 1);
}

TEST_F(PropTableFixture, ReadingByNameAfterRestructure)
{
    ASSERT_EQ(codeOf([&] { table->restructure(); }), 0);
    EXPECT_EQ(prop()->asString(QStringLiteral("Title")), QString());
    prop()->setAsString(QStringLiteral("Title"), QStringLiteral("Depot"));
    EXPECT_EQ(prop()->asString(QStringLiteral("Title")), QStringLiteral("Depot"));
    EXPECT_EQ(table->recordCount(), 1);
}

TEST_F(PropTableFixture, OnlyTheFirstAppendIsAccepted)
{
    ASSERT_EQ(codeOf([&] { table->restructure(); }), 0);
    // Makes room by removing the record that restructure created; otherwise the first append would
    // be refused as well.
    table->removeAt(0);
    CKTBRecord *first = table->createRecord();
    EXPECT_EQ(codeOf([&] { table->append(first); }), 0);
    first->Release();
    CKTBRecord *second = table->createRecord();
    EXPECT_EQ(codeOf([&] { table->append(second); }), 4020);
    second->Release();
    EXPECT_EQ(table->recordCount(), 1);
}

TEST_F(PropTableFixture, SchemaRefusesAKeyToItself)
{
    // SetUp does not call add for the table, so this test puts it in the database's list before
    // naming it as its own master.
    db->tableList()->add(table);
    IKTBFieldSchema *f = schema->fieldSchemaList()->add(fkForeignKey);
    f->setFieldName(QStringLiteral("Parent"));
    // The interface is cast down to the common field class first; the dynamic cast then proves
    // that the field really is a foreign key before its master is set.
    auto *key = dynamic_cast<CKTBForeignKeyFieldSchema *>(static_cast<CKTBFieldSchema *>(f));
    ASSERT_NE(key, nullptr);
    key->setMasterTableName(QStringLiteral("Project"));
    int code = 0;
    QString message;
    // Caught by hand because codeOf keeps just the code, and here the message must also name the
    // table.
    try {
        schema->compileLists(false);
    } catch (const KVNException &e) {
        code = e.code();
        message = e.message();
    }
    EXPECT_EQ(code, 8032);
    EXPECT_TRUE(message.contains(QStringLiteral("[Project]"))) << message.toStdString();
    f->Release();
}

} // namespace ktbpropertytable_test

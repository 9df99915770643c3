/*
 * Checks a nested table, whose schema belongs to a field of another table and takes its identity
 * from there. The fixture makes a database with the table Bill, gives it the nested-table field
 * Items, and fills the nested schema with a key and a quantity. The tests then change the holding
 * field or table and read the result through the nested schema, or change the mode of Bill and
 * expect the nested schema to follow. Errors are read as codes, with 0 for none.
 */
#include "kvnexception.h"
#include "kxpengine.h"
#include "ktbdatabase.h"
#include "ktbdefinitionlists.h"
#include "ktbexprfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodeldatatypes.h"
#include "ktbnestedtableschema.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <functional>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbnestedtableschema_test {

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

// A table Bill with a nested-table field Items (whose nested schema has its own key).
class NestedFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The field kinds are installed before any field is inserted, because the cast to the
        // nested-table field further down needs that kind to be there.
        installExprFieldSchemaKinds();
        registerModelDataTypes();
        engine = new CKXPEngine;
        engine->AddRef();
        model = createModel(true, engine);
        // The database is made directly and not added to the model, so the fixture holds its own
        // reference and gives it back before the model's.
        db = new CKTBDatabase(model);
        db->AddRef();
        bill = addTable("Bill");
        bill->schema()->fieldSchemaList()->insertField(-1, fkPrimaryKey)->setFieldName(QStringLiteral("ID"));
        items = dynamic_cast<CKTBNestedTableFieldSchema *>(bill->schema()->fieldSchemaList()->insertField(-1, fkNestedTable));
        // A fatal failure in SetUp keeps the test body from running, so no test meets a null
        // field.
        ASSERT_NE(items, nullptr);
        items->setFieldName(QStringLiteral("Items"));
        items->setDisplayName(QStringLiteral("Bill items"));
        // A borrowed pointer: the nested schema belongs to the field and is not released here.
        nested = static_cast<CKTBNestedTableSchema *>(items->nestedTableSchemaObject());
        nested->fieldSchemaList()->insertField(-1, fkPrimaryKey)->setFieldName(QStringLiteral("ID"));
        nested->fieldSchemaList()->insertField(-1, fkNormalData)->setFieldName(QStringLiteral("Qty"));
    }
    void TearDown() override
    {
        db->Release();
        model->Release();
        engine->Release();
    }
    CKTBTable *addTable(const char *name)
    {
        CKTBTable *t = db->tableList()->newTable(0);
        t->setName(QString::fromLatin1(name));
        t->schema()->fieldSchemaList()->insertField(-1, fkPrimaryKey)->setFieldName(QStringLiteral("Key"));
        db->tableList()->add(t);
        // The table list holds its own reference by now, so the table outlives this Release and
        // can be returned.
        t->Release();
        return t;
    }

    CKXPEngine *engine = nullptr;
    CKTBModel *model = nullptr;
    CKTBDatabase *db = nullptr;
    CKTBTable *bill = nullptr;
    CKTBNestedTableFieldSchema *items = nullptr;
    CKTBNestedTableSchema *nested = nullptr;
};
} // namespace

TEST_F(NestedFixture, NamesComeFromTheHoldingFieldAndTable)
{
    EXPECT_EQ(nested->name(), QStringLiteral("Bill.Items"));
    EXPECT_EQ(nested->aliasName(), QStringLiteral("Items"));
    EXPECT_EQ(nested->fullName(), QStringLiteral("Bill.Items"));
    EXPECT_TRUE(nested->fullAliasName().isEmpty());
    EXPECT_EQ(nested->displayName(), QStringLiteral("Bill items"));
    // Both setters are accepted and have no effect, because the names are worked out from the
    // field and its table. Renaming the field to Lines therefore changes the nested name at once.
    nested->setName(QStringLiteral("Other"));
    nested->setAliasName(QStringLiteral("Other"));
    EXPECT_EQ(nested->name(), QStringLiteral("Bill.Items"));
    bill->schema()->setCatalog(QStringLiteral("Sales"));
    EXPECT_EQ(nested->catalog(), QStringLiteral("Sales"));
    bill->schema()->setNameSpace(QStringLiteral("Bid"));
    EXPECT_EQ(nested->nameSpace(), QStringLiteral("Bid"));
    // The namespace of the holding table goes in front with a colon, and only the full name
    // carries it.
    EXPECT_EQ(nested->fullName(), QStringLiteral("Bid:Bill.Items"));
    items->setFieldName(QStringLiteral("Lines"));
    EXPECT_EQ(nested->name(), QStringLiteral("Bill.Lines"));
    EXPECT_EQ(nested->tableKind(), tkNestedTable);
    EXPECT_EQ(nested->tableObject(), bill);
}

TEST_F(NestedFixture, FieldAnswersTheNestedSchema)
{
    IKTBFieldSchema *intf = static_cast<CKTBFieldSchema *>(items);
    EXPECT_EQ(intf->fieldKind(), fkNestedTable);
    EXPECT_EQ(intf->dataType(), dtTable);
    EXPECT_EQ(intf->valueCategory(), 6);
    // The type is fixed: setting another one raises nothing and changes nothing.
    intf->setDataType(dtString);
    EXPECT_EQ(intf->dataType(), dtTable);
    // The interface getters used in this test return counted references, so each pointer obtained
    // has its own Release below.
    IKTBTableSchema *viaField = intf->tableSchema();
    EXPECT_EQ(viaField, static_cast<IKTBTableSchema *>(nested));
    IKTBNestedTableFieldSchema *nf = nullptr;
    ASSERT_EQ(intf->QueryInterface(IID_IKTBNestedTableFieldSchema, reinterpret_cast<void **>(&nf)), S_OK);
    IKTBTableSchema *viaNested = nf->nestedTableSchema();
    EXPECT_EQ(viaNested, viaField);
    viaNested->Release();
    viaField->Release();
    nf->Release();
    IKTBFieldSchema *owner = nested->ownerFieldSchema();
    EXPECT_EQ(owner, intf);
    owner->Release();

    // An empty name stands for the nested table itself, and its own name matches in any letter
    // case. The holding table's name does not count as its own.
    EXPECT_TRUE(items->isOwnName(QString()));
    EXPECT_TRUE(items->isOwnName(QStringLiteral("iTEMS")));
    EXPECT_FALSE(items->isOwnName(QStringLiteral("Bill")));
    EXPECT_EQ(items->database(), db);
    // With no database name given, the table is sought in the field's own database.
    EXPECT_EQ(items->findTableSchema(QString(), QStringLiteral("Bill")), bill->schema());
}

TEST_F(NestedFixture, CompileFollowsTheHoldingSchema)
{
    // Only the holding schema is switched. The nested one goes to mode 1 with it, has a record
    // size by then, and returns to mode 0 with it too.
    ASSERT_EQ(codeOf([&] { bill->schema()->setMode(1); }), 0);
    EXPECT_EQ(nested->mode(), 1);
    EXPECT_GT(nested->recordSize(), 0);
    bill->schema()->setMode(0);
    EXPECT_EQ(nested->mode(), 0);
}

TEST_F(NestedFixture, NameClashesWithTablesOfTheDatabase)
{
    addTable("Items");
    // The field name Items is now also a table name in the database, which stops the change to
    // mode 1 with 8034.
    EXPECT_EQ(codeOf([&] { bill->schema()->setMode(1); }), 8034);
    // The field gets a name that no table has, so that the name check passes and the alias check
    // can raise its own code, 8035.
    items->setFieldName(QStringLiteral("Rows"));
    items->setAliasName(QStringLiteral("Lines"));
    addTable("Lines");
    EXPECT_EQ(codeOf([&] { bill->schema()->setMode(1); }), 8035);
}

} // namespace ktbnestedtableschema_test

#include "kvnexception.h"
#include "kxpengine.h"
#include "ktbdatabase.h"
#include "ktbdefinitionlists.h"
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
    p->setTag(7);
    EXPECT_EQ(static_cast<IKTBTable *>(table)->tag(), 7);
    p->Release();
}

TEST_F(PropTableFixture, RestructureCreatesTheSingleRecord)
{
    ASSERT_EQ(codeOf([&] { table->restructure(); }), 0);
    EXPECT_EQ(table->recordCount(), 1);
    CKTBRecord *second = table->createRecord();
    EXPECT_EQ(codeOf([&] { table->append(second); }), 4020);
    second->Release();
    EXPECT_EQ(table->recordCount(), 1);
}

TEST_F(PropTableFixture, SchemaRefusesKeysAndSelfMasters)
{
    IKTBFieldSchema *key = schema->fieldSchemaList()->add(fkPrimaryKey);
    key->setFieldName(QStringLiteral("ID"));
    EXPECT_EQ(codeOf([&] { schema->compileLists(false); }), 5044);
    key->Release();
    schema->fieldSchemaList()->removeAt(1);
    EXPECT_EQ(codeOf([&] { schema->compileLists(false); }), 0);

}

/*
 * Compiles a schema that belongs to no table and checks record layout, error codes, mode changes
 * and a change of field kind. Fields are added through the fixture, and the calls expected to fail
 * run through codeOf(), which turns an exception into its number. The tests show that a failed
 * compile can be repaired and tried again on the same schema.
 */
#include "ktbdatafieldschema.h"
#include "ktbdefinitionlists.h"
#include "ktbenumfieldschema.h"
#include "ktbexception.h"
#include "ktbmodelenums.h"
#include "ktbtableschema.h"
#include <functional>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbschemacompile_test {

namespace {
// Returns 0 when f does not throw.
int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

class SchemaCompileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        schema = new CKTBTableSchema(nullptr);
        schema->AddRef();
    }
    void TearDown() override { schema->Release(); }
    // A type of -1 leaves the data type that the field kind starts with.
    CKTBFieldSchema *add(int kind, const char *name, int type = -1)
    {
        CKTBFieldSchema *f = schema->fieldSchemaList()->insertField(-1, kind);
        f->setFieldName(QString::fromUtf8(name));
        if (type >= 0)
            f->setDataType(type);
        return f;
    }
    CKTBTableSchema *schema = nullptr;
};
} // namespace

TEST_F(SchemaCompileTest, KindsLayOutByStorageSize)
{
    CKTBFieldSchema *name = add(fkNormalData, "Name");
    CKTBFieldSchema *price = add(fkNormalData, "Price", dtDouble);
    auto *level = dynamic_cast<CKTBEnumFieldSchema *>(add(fkEnum, "Level"));
    level->setEnumNames(QStringLiteral("Low|High"));
    schema->layoutRecordChecked();
    // Fields follow one another without gaps: Name takes 5 bytes, Price 9 and Level 5, which gives
    // offsets 0, 5 and 14 and a record of 19.
    EXPECT_EQ(name->recordOffset(), 0);
    EXPECT_EQ(price->recordOffset(), 5);
    EXPECT_EQ(level->recordOffset(), 14);
    EXPECT_EQ(schema->recordSize(), 19);
    EXPECT_EQ(level->enumValue(QStringLiteral("High")), 1); // compiled on the way
    // The empty name between the two bars is refused when the layout compiles the field again.
    level->setEnumNames(QStringLiteral("Low||High"));
    EXPECT_EQ(codeOf([&] { schema->layoutRecordChecked(); }), 8011);
}

TEST_F(SchemaCompileTest, EmptySchemaAndKeyChecks)
{
    // Without fields, compile and layout report 5041, while compileLists fails with 5043. A second
    // primary key has an error of its own, 5008.
    EXPECT_EQ(codeOf([&] { schema->compile(); }), 5041);
    EXPECT_EQ(codeOf([&] { schema->layoutRecordChecked(); }), 5041);
    EXPECT_EQ(codeOf([&] { schema->compileLists(false); }), 5043);
    add(fkPrimaryKey, "ID");
    add(fkPrimaryKey, "ID2");
    EXPECT_EQ(codeOf([&] { schema->compileLists(false); }), 5008);
}

TEST_F(SchemaCompileTest, FailedCompileLeavesDesignPeriod)
{
    add(fkPrimaryKey, "ID");
    CKTBFieldSchema *qty = add(fkNormalData, "Qty", dtLongInt);
    qty->setLookupKind(lkList);
    // Entries are separated by a carriage return, and the key x does not fit the integer field.
    // compileLists accepts this; the switch to mode 2 finds it.
    qty->setLookupList(QStringLiteral("1=One\rx=Bad"));
    schema->compileLists(false);
    EXPECT_EQ(codeOf([&] { schema->setMode(2); }), 8028);
    // The failed switch leaves the schema in mode 0, so the list can be corrected and the switch
    // repeated.
    EXPECT_EQ(schema->mode(), 0);
    EXPECT_EQ(schema->primaryKeyFieldSchema(), schema->fieldSchemaAt(0)); // found again on demand
    qty->setLookupList(QStringLiteral("1=One\r2=Two"));
    schema->setMode(2);
    EXPECT_EQ(schema->mode(), 2);
    EXPECT_EQ(qty->lookupListTexts()->size(), 2);
    schema->setMode(2); // same mode: nothing happens
    schema->setMode(0);
    EXPECT_EQ(schema->mode(), 0);
}

TEST_F(SchemaCompileTest, ChangeKindKeepsCommonProperties)
{
    add(fkPrimaryKey, "ID");
    CKTBFieldSchema *code = add(fkNormalData, "Code", dtLongInt);
    code->setRequired(true);
    code->setDefaultExpr(QStringLiteral("0"));
    schema->fieldSchemaList()->changeKind(1, fkEnum);
    // An enum field is an object of another class, so the field is fetched again by index and the
    // old pointer is not used after the change.
    CKTBFieldSchema *changed = schema->fieldSchemaAt(1);
    EXPECT_EQ(changed->fieldKind(), fkEnum);
    EXPECT_EQ(changed->fieldName(), QStringLiteral("Code"));
    EXPECT_TRUE(changed->required());
    EXPECT_EQ(changed->defaultExpr(), QStringLiteral("0"));
    EXPECT_EQ(changed->dataType(), dtLongInt);
}

} // namespace ktbschemacompile_test

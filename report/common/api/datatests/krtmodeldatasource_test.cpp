// Report data sources over a generated model file, read through the real model engine.
#include "krtktbdatasource.h"
#include "ktb/ktb.h"
#include <gtest/gtest.h>

namespace krtmodeldatasource_test {

// Loads a model file through the KTB engine and checks what CKRTKTBDataSource makes of its Items
// table: names, captions, kinds, types, keys, values and appended records. Every test builds its
// own fixture, so values written in one do not reach another. The fixture is declared before the
// data source and therefore outlives it, which matters because values are read from the model's
// records at the time of the call.
struct ModelFixture {
    KTBModel model;
    KTBTable items;

    ModelFixture()
    {
        model = ktbEngine().createModel(false);
        // Loading fills the model through a temporary wrapper and has to come before findTable,
        // which looks the table up in the loaded content.
        KTBModelPersistent(model).loadFromFile(QStringLiteral(KRT_MODEL_FIXTURE));
        items = model.findTable(QStringLiteral("ReportDB"), QStringLiteral("Items"));
    }
};

// Walks the schemas by index, so a test can compare field order as well as names in one list.
QStringList namesOf(CKRTDataSource &source)
{
    QStringList names;
    for (int i = 0; i < source.fieldSchemaCount(); ++i)
        names << source.fieldSchemaObjs(i)->fieldName();
    return names;
}

TEST(KrtModelDataSource, FieldsFollowTheModelWithCompanionsLast)
{
    ModelFixture f;
    ASSERT_FALSE(f.items.isNull());
    CKRTKTBDataSource source(f.items.view());
    EXPECT_EQ(source.name(), QStringLiteral("Items"));
    EXPECT_EQ(source.displayName(), QStringLiteral("清单"));
    // The companions B_EnumString and C_Expr come after ParentID, the last model field, and not
    // beside B and C.
    EXPECT_EQ(namesOf(source), (QStringList{"ItemID", "A", "B", "C", "Kids", "D", "Total", "ParentID", "B_EnumString", "C_Expr"}));
    EXPECT_EQ(source.fieldSchemasByNameObj(QStringLiteral("B_EnumString"))->displayName(), QStringLiteral("颜色_枚举值"));
    EXPECT_EQ(source.fieldSchemasByNameObj(QStringLiteral("C_Expr"))->displayName(), QStringLiteral("数量计算公式"));
    EXPECT_EQ(source.recordCount(), 3);
}

TEST(KrtModelDataSource, KindsTypesAndKeysComeFromTheModel)
{
    ModelFixture f;
    CKRTKTBDataSource source(f.items.view());
    struct Case {
        const char *field;
        KRTFieldKind kind;
        KRTDataType type;
    };
    const Case cases[] = {{"ItemID", rfkPrimaryKey, rdtInteger}, {"A", rfkData, rdtString},
                          {"D", rfkData, rdtFloat},              {"Total", rfkData, rdtFloat},
                          {"Kids", rfkData, rdtDefault},         {"ParentID", rfkForeignKey, rdtInteger},
                          {"C_Expr", rfkData, rdtString},        {"B_EnumString", rfkData, rdtString}};
    for (const Case &c : cases) {
        CKRTFieldSchema *field = source.fieldSchemasByNameObj(QString::fromLatin1(c.field));
        // An unknown name gives null, so the assertion stops the test before the pointer is used.
        ASSERT_NE(field, nullptr) << c.field;
        EXPECT_EQ(field->fieldKind(), c.kind) << c.field;
        EXPECT_EQ(field->dataType(), c.type) << c.field;
    }
    EXPECT_EQ(source.primaryFieldSchemaObj()->fieldName(), QStringLiteral("ItemID"));
    EXPECT_EQ(source.pIDFieldSchemaObj()->fieldName(), QStringLiteral("ParentID"));
    // The parent key names its own table as master: Items rows form a tree in which a parent is
    // another Items row.
    EXPECT_EQ(source.pIDFieldSchemaObj()->masterDataSourceName(), QStringLiteral("Items"));
}

TEST(KrtModelDataSource, ValuesAreReadFromTheModelRecordAtEachCall)
{
    ModelFixture f;
    CKRTKTBDataSource source(f.items.view());
    CKRTRecord *first = source.recordObjs(0);
    CKRTFieldSchema *a = source.fieldSchemasByNameObj(QStringLiteral("A"));
    CKRTFieldSchema *d = source.fieldSchemasByNameObj(QStringLiteral("D"));
    CKRTFieldSchema *kids = source.fieldSchemasByNameObj(QStringLiteral("Kids"));
    CKRTFieldSchema *expr = source.fieldSchemasByNameObj(QStringLiteral("C_Expr"));
    CKRTFieldSchema *enumText = source.fieldSchemasByNameObj(QStringLiteral("B_EnumString"));
    EXPECT_EQ(a->asString(first), QStringLiteral("甲"));
    EXPECT_DOUBLE_EQ(d->asFloat(first), 1.25);
    // The third record has no value for D, and the null state of the model field carries over to
    // the report field.
    EXPECT_TRUE(d->isNull(source.recordObjs(2)));
    EXPECT_EQ(expr->asString(first), QStringLiteral("1+2"));
    // Field 2 of the model record is B, so the companion must return the same text as the enum
    // field itself.
    EXPECT_EQ(enumText->asString(source.recordObjs(1)), f.items.records(1).fields(2).asString());
    // A nested table hands no value to the report, but its text stays readable.
    EXPECT_FALSE(kids->asVariant(first).isValid());
    EXPECT_EQ(kids->asString(first), f.items.records(0).asString(QStringLiteral("Kids")));

    // The change is made on the model record after the source was built; seeing it through the old
    // field pointer shows that no copy is kept. The write below goes the other way, from report
    // field to model.
    f.items.records(0).setAsString(QStringLiteral("A"), QStringLiteral("改"));
    EXPECT_EQ(a->asString(first), QStringLiteral("改"));
    a->setAsString(first, QStringLiteral("回写"));
    EXPECT_EQ(f.items.records(0).asString(QStringLiteral("A")), QStringLiteral("回写"));
}

TEST(KrtModelDataSource, CalculatedFieldEvaluatesOnTheModelRecord)
{
    ModelFixture f;
    CKRTKTBDataSource source(f.items.view());
    CKRTKTBCalcFieldSchema calc;
    // The calculated field is never added to the source; it takes its operands from the record
    // passed in. The second record's D is 2.5, so D * 4 gives 10.
    calc.setValueExpr(QStringLiteral("D * 4"));
    EXPECT_EQ(calc.fieldKind(), rfkData);
    EXPECT_DOUBLE_EQ(calc.asFloat(source.recordObjs(1)), 10.0);
    EXPECT_FALSE(calc.isNull(source.recordObjs(1)));
}

TEST(KrtModelDataSource, AppendSkipsPresentRecordsOnlyWhenAsked)
{
    ModelFixture f;
    CKRTKTBDataSource source(f.items.view());
    const int fields = source.fieldSchemaCount();
    // With true, the three records already present are skipped and the count stays 3. With false,
    // one record makes 4 and the whole view of three makes 7, duplicates included.
    source.append(f.items.view(), true);
    EXPECT_EQ(source.recordCount(), 3);
    source.append(f.items.records(1), false);
    source.append(f.items.view(), false);
    EXPECT_EQ(source.recordCount(), 7);
    EXPECT_EQ(source.fieldSchemaCount(), fields);
}

TEST(KrtModelDataSource, EmptyViewLeavesNothing)
{
    ModelFixture f;
    CKRTKTBDataSource source(f.items.view());
    // Replacing the view discards the name, caption, fields and records taken from the earlier
    // one, and a lookup by name then gives null.
    source.setView(KTBView());
    EXPECT_TRUE(source.name().isEmpty());
    EXPECT_TRUE(source.displayName().isEmpty());
    EXPECT_EQ(source.fieldSchemaCount(), 0);
    EXPECT_EQ(source.recordCount(), 0);
    EXPECT_EQ(source.fieldSchemasByNameObj(QStringLiteral("A")), nullptr);
}

} // namespace krtmodeldatasource_test

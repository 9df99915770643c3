/*
 * Checks how an enumeration field turns its item text into parallel lists of names and values.
 * Items are separated by "|" or CR and are either all plain names, which take their positions as
 * values, or all of the form value=name. The fixture puts one such field into a free-standing
 * table schema; tests set the text, compile the items and compare the lists or the error code.
 */
#include "ktbdefinitionlists.h"
#include "ktbenumfieldschema.h"
#include "ktbexception.h"
#include "ktbliststrings.h"
#include "ktbmodelenums.h"
#include "ktbtableschema.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbenumfieldschema_test {

namespace {
struct Raised {
    int code = 0;
    QString message;
};

class EnumFieldSchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        schema = new CKTBTableSchema(nullptr);
        schema->AddRef();
        field = dynamic_cast<CKTBEnumFieldSchema *>(schema->fieldSchemaList()->insertField(-1, fkEnum));
        // If this fails, SetUp ends here and the test body is not run, so tests may use field
        // without a null check.
        ASSERT_NE(field, nullptr);
        field->setFieldName(QStringLiteral("Level"));
    }
    void TearDown() override { schema->Release(); }

    // Sets the items and compiles just those, not the whole schema. The setter stands outside the
    // try block, so only errors from compileEnumItems end up in the result.
    Raised compileItems(const QString &items)
    {
        field->setEnumNames(items);
        Raised r;
        try {
            field->compileEnumItems();
        } catch (const KVNException &e) {
            r.code = e.code();
            r.message = e.message();
        }
        return r;
    }

    CKTBTableSchema *schema = nullptr;
    CKTBEnumFieldSchema *field = nullptr;
};
} // namespace

TEST_F(EnumFieldSchemaTest, NamesWithoutValuesArePositions)
{
    field->setEnumNames(QStringLiteral("Red|Green|Blue"));
    // The setter stores "|" as CR, so the getter does not return the text as it was given.
    EXPECT_EQ(field->enumNames(), QStringLiteral("Red\rGreen\rBlue"));
    field->compileEnumItems();
    // Values count from 0: Red is 0, Green 1 and Blue 2. Lookup is case-sensitive, and an unknown
    // name gives -1.
    EXPECT_EQ(field->enumValue(QStringLiteral("Green")), 1);
    EXPECT_EQ(field->enumValue(QStringLiteral("green")), -1);
    EXPECT_EQ(*field->enumValues(), (QList<int32_t>{0, 1, 2}));
    IKTBStringList *names = field->enumNameList();
    ASSERT_EQ(names->count(), 3);
    EXPECT_EQ(names->items(2), QStringLiteral("Blue"));
    // enumNameList returns a counted list that the caller releases, while the pointers from
    // enumValues and compiledEnumNames are borrowed.
    names->Release();

    // Same letters in another case are distinct items.
    ASSERT_EQ(compileItems(QStringLiteral("Red|red")).code, 0);
    EXPECT_EQ(*field->enumValues(), (QList<int32_t>{0, 1}));
    // A trailing separator adds nothing; line feeds are dropped.
    ASSERT_EQ(compileItems(QStringLiteral("A|B\n|")).code, 0);
    EXPECT_EQ(*field->compiledEnumNames(), (QStringList{"A", "B"}));
}

TEST_F(EnumFieldSchemaTest, ExplicitValues)
{
    // Blanks around both the value and the name are dropped, so " 5 = High " gives 5 and "High".
    ASSERT_EQ(compileItems(QStringLiteral("1=Low| 5 = High ")).code, 0);
    EXPECT_EQ(*field->enumValues(), (QList<int32_t>{1, 5}));
    EXPECT_EQ(field->enumValue(QStringLiteral("High")), 5);
    // Nothing after the equals sign is allowed: the item has the value 1 and an empty name, which
    // can be looked up like any other.
    ASSERT_EQ(compileItems(QStringLiteral("1=")).code, 0);
    EXPECT_EQ(field->enumValue(QString()), 1);
}

TEST_F(EnumFieldSchemaTest, ItemErrors)
{
    // The first item settles the form: a later item without a value gives 8008, and a value after
    // a plain first name gives 8009. Repeated values are found even when not adjacent, as in 1, 2,
    // 1. With explicit values, names that differ only in case clash ("Low" and "low" give 8010),
    // although plain "Red|red" is accepted. Negative and non-numeric values share 8006.
    struct Case {
        const char *items;
        int code;
        const char *inMessage;
    } cases[] = {
        {"1=Low\rHigh", 8008, "[High]"},
        {"Low|5=High", 8009, ""},
        {"1=Low|1=High", 8007, "[1]"},
        {"1=Low|2=Mid|1=High", 8007, "[1]"},
        {"1=Low|2=Low", 8010, "[Low]"},
        {"1=Low|2=low", 8010, "[low]"},
        {"Red|Red", 8010, "[Red]"},
        {"-1=Low", 8006, "[-1]"},
        {"x=Low", 8006, "[x]"},
        {"A||B", 8011, ""},
        {"", 8012, ""},
    };
    for (const Case &c : cases) {
        const Raised r = compileItems(QString::fromUtf8(c.items));
        EXPECT_EQ(r.code, c.code) << c.items;
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.inMessage))) << c.items << " " << r.message.toStdString();
    }
}

TEST_F(EnumFieldSchemaTest, TypeIsFixedAndInterfaceAnswers)
{
    // The setter ignores the request without raising an error; the type stays dtLongInt.
    field->setDataType(dtString);
    EXPECT_EQ(field->dataType(), dtLongInt);
    EXPECT_EQ(field->valueCategory(), 1);
    EXPECT_EQ(field->typeCode(), 6);
    // The field reports a lookup although no lookup kind was set.
    EXPECT_TRUE(field->hasLookup());
    IKTBEnumFieldSchema *e = nullptr;
    ASSERT_EQ(static_cast<CKTBFieldSchema *>(field)->QueryInterface(IID_IKTBEnumFieldSchema,
                                                                    reinterpret_cast<void **>(&e)),
              S_OK);
    // The interface works on the same field, so the text is converted here exactly as through the
    // class.
    e->setEnumNames(QStringLiteral("a|b"));
    EXPECT_EQ(e->fieldKind(), fkEnum);
    EXPECT_EQ(e->enumNames(), QStringLiteral("a\rb"));
    IKTBNormalDataFieldSchema *n = nullptr;
    // An enumeration field also answers to the normal data field interface; the extra reference is
    // released separately.
    EXPECT_EQ(e->QueryInterface(IID_IKTBNormalDataFieldSchema, reinterpret_cast<void **>(&n)), S_OK);
    n->Release();
    e->Release();
    // A design-period setter refuses once the schema has left the design period.
    schema->setMode(1);
    EXPECT_THROW(field->setEnumNames(QStringLiteral("x")), KVNException);
    schema->setMode(0);
}

} // namespace ktbenumfieldschema_test

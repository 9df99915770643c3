/*
 * Drives a table schema and its fields through their setters, with no database or model behind
 * them. The fixture holds one counted schema named T, the helper add() puts fields of a chosen
 * kind into it, and codeOf() turns a thrown exception into its code so that refusals can be
 * compared as numbers. The cases rest on two rules: a refused value leaves the old one in place,
 * and what may be set depends on the field's kind, its data type and the schema's current mode.
 */
#include "ktbbarekinds.h"
#include "ktbdefinitionlists.h"
#include "ktbexception.h"
#include "ktbfieldschema.h"
#include "ktbmodelenums.h"
#include "ktbtableschema.h"
#include <functional>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbfieldschema_test {

namespace {
class FieldSchemaTest : public ::testing::Test {
protected:
    // These cases test the schema layer's own stand-in kinds.
    ktbbarekinds::BareFieldKinds m_bareKinds;
    void SetUp() override
    {
        // The schema is built without an owner. The AddRef below is the fixture's own reference,
        // and the Release in TearDown gives it back.
        m_schema = new CKTBTableSchema(nullptr);
        m_schema->AddRef();
        m_schema->setName("T");
    }
    void TearDown() override { m_schema->Release(); }

    // The list keeps the field. The pointer handed back is borrowed, and no test releases it.
    CKTBFieldSchema *add(int kind, const QString &name)
    {
        CKTBFieldSchema *f = m_schema->fieldSchemaList()->insertField(-1, kind);
        f->setFieldName(name);
        return f;
    }
    // Switches the schema to a period without compiling, as the table does for its schema.
    void toOperating()
    {
        // The lists are compiled before the mode changes, and the schema then stays in mode 2,
        // where most design setters throw code 45.
        m_schema->compileLists(false);
        m_schema->setMode(2);
    }

    CKTBTableSchema *m_schema = nullptr;
};

// Returns 0 when nothing was thrown, so an expected 0 means success. An exception that is not an E
// passes through and fails the test, which makes the template argument part of each check.
template <class E> int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const E &e) {
        return e.code();
    }
    return 0;
}
} // namespace

TEST_F(FieldSchemaTest, DataTypeResetsTypeSettings)
{
    CKTBFieldSchema *f = add(fkNormalData, "A");
    EXPECT_EQ(f->dataType(), dtString);
    f->setStrLength(20);
    f->setCaseSensitive(true);
    // Changing the type drops the settings of the old one: the length 20 and the case flag go back
    // to 0 and false, and the precision starts at 2.
    f->setDataType(dtDecimal);
    EXPECT_EQ(f->precision(), 2);
    EXPECT_EQ(f->strLength(), 0);
    EXPECT_FALSE(f->caseSensitive());
    EXPECT_EQ(f->valueCategory(), dcFloat);
    f->setIgnoreZero(true);
    f->setPrecision(8);
    EXPECT_EQ(f->precision(), 8);
    // 8 is the largest precision taken here. 9 raises code 14 and the field keeps 8.
    EXPECT_EQ(codeOf<KTBFieldSchemaException>([&] { f->setPrecision(9); }), 14);
    EXPECT_EQ(f->precision(), 8);
    f->setDataType(dtLongInt);
    EXPECT_EQ(f->precision(), 0);
    EXPECT_FALSE(f->ignoreZero());
    // String settings do not apply to an integer field.
    f->setStrLength(10);
    EXPECT_EQ(f->strLength(), 0);
    f->setTrimSpace(false);
    EXPECT_TRUE(f->trimSpace());
    f->setIsUniCode(true);
    EXPECT_FALSE(f->isUniCode());
}

TEST_F(FieldSchemaTest, TypeCodesAndStorageSizes)
{
    // One field is taken through all the rows, so code and size must follow the latest type with
    // nothing left from the row before. Several types share a pair, for example dtDouble,
    // dtDecimal and dtDateTime with 7 and 9, so a type cannot be told from its code.
    struct Case {
        int type, code, size;
    } cases[] = {{dtString, 0, 5},  {dtBoolean, 1, 2}, {dtLongInt, 6, 5}, {dtShortInt, 4, 3}, {dtByte, 2, 2},
                 {dtSmallInt, 5, 3}, {dtWord, 3, 3},   {dtDouble, 7, 9},  {dtDecimal, 7, 9},  {dtDateTime, 7, 9},
                 {dtText, 0, 5},    {dtBlob, 19, 9},  {dtInt64, 8, 9},   {dtGUID, 21, 17},  {dtUInt64, 8, 9}};
    CKTBFieldSchema *f = add(fkNormalData, "A");
    for (const Case &c : cases) {
        f->setDataType(c.type);
        EXPECT_EQ(f->typeCode(), c.code) << c.type;
        EXPECT_EQ(f->storageSize(), c.size) << c.type;
    }
    EXPECT_EQ(add(fkEnum, "E")->typeCode(), 6);
    EXPECT_EQ(add(fkNestedTable, "N")->storageSize(), 1);
}

// A code outside the type table would give a field no value of which can be read or written.
TEST_F(FieldSchemaTest, ACodeOutsideTheTypeTableIsRefusedAndTheTypeKept)
{
    CKTBFieldSchema *f = add(fkNormalData, "A");
    f->setDataType(dtText);
    for (int code : {-1, 16, 20, 255}) {
        try {
            f->setDataType(code);
            // ADD_FAILURE records the failure and goes on, so the remaining codes are still tried.
            ADD_FAILURE() << code << " was taken";
        } catch (const KTBFieldSchemaException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Data type [%1] of field [A] invalid").arg(code));
        }
        EXPECT_EQ(f->dataType(), dtText) << code;
    }
    f->setDataType(dtUInt64);
    EXPECT_EQ(f->dataType(), dtUInt64);
}

TEST_F(FieldSchemaTest, PrimaryKeyTypes)
{
    CKTBFieldSchema *k = add(fkPrimaryKey, "ID");
    EXPECT_EQ(k->dataType(), dtLongInt);
    EXPECT_TRUE(k->required() && k->isUnique() && k->isIndexField());
    EXPECT_FALSE(k->isEditable());
    // A key stores dtInt64 as dtUInt64, so the getter does not return what was set. A type that a
    // key cannot have raises -1 and changes nothing.
    k->setDataType(dtInt64);
    EXPECT_EQ(k->dataType(), dtUInt64);
    EXPECT_EQ(codeOf<KTBFieldSchemaException>([&] { k->setDataType(dtDouble); }), -1);
    EXPECT_EQ(k->dataType(), dtUInt64);
    for (int t : {dtString, dtLongInt, dtSmallInt, dtGUID}) {
        k->setDataType(t);
        EXPECT_EQ(k->dataType(), t);
    }
}

TEST_F(FieldSchemaTest, NamesAndChecks)
{
    CKTBFieldSchema *f = add(fkNormalData, "A");
    try {
        f->setFieldName(" 1x");
        FAIL();
    } catch (const KTBFieldSchemaException &e) {
        EXPECT_EQ(e.code(), 77);
        // The message quotes the name as it was passed, leading blank included, although an
        // accepted name such as "  B  " is stored trimmed.
        EXPECT_TRUE(e.message().startsWith("Table[T] field name[ 1x] invalid, ")) << e.message().toStdString();
        EXPECT_EQ(e.object(), static_cast<IKTBFieldSchema *>(f));
    }
    EXPECT_EQ(f->fieldName(), "A");
    EXPECT_EQ(codeOf<KTBFieldSchemaException>([&] { f->setAliasName("a b"); }), -1);
    f->setFieldName("  B  ");
    EXPECT_EQ(f->fieldName(), "B");
    EXPECT_EQ(codeOf<KTBException>([&] { f->setDisplayName(QString(256, 'x')); }), 27);
    // Outer blanks are removed, and both "\r\n" and a lone "\n" become a single "\r".
    f->setRemark(" a\r\nb\nc ");
    EXPECT_EQ(f->remark(), "a\rb\rc");
    // Properties of other kinds are refused.
    CKTBFieldSchema *key = add(fkPrimaryKey, "ID");
    EXPECT_EQ(codeOf<KTBFieldSchemaException>([&] { key->setRequired(true); }), 42);
    EXPECT_EQ(codeOf<KTBFieldSchemaException>([&] { key->setLookupKind(1); }), 42);
}

TEST_F(FieldSchemaTest, RenameRules)
{
    add(fkPrimaryKey, "ID"); // a rename rebuilds the schema's lists, which need the key
    CKTBFieldSchema *a = add(fkNormalData, "A");
    CKTBFieldSchema *b = add(fkNormalData, "B");
    b->setAliasName("Bee");
    a->setAliasName("Ay");
    a->rename("a"); // same name in other letter case
    EXPECT_EQ(a->fieldName(), "A");
    // Three kinds of clash are refused, each ignoring case or matching exactly: "bee" is the alias
    // of the other field, "Ay" is this field's own alias, and "b" is the other field's name.
    EXPECT_EQ(codeOf<KTBException>([&] { a->rename("bee"); }), -1);
    EXPECT_EQ(codeOf<KTBException>([&] { a->rename("Ay"); }), -1);
    EXPECT_EQ(codeOf<KTBException>([&] { a->rename("b"); }), -1);
    a->rename(" C ");
    EXPECT_EQ(a->fieldName(), "C");
}

TEST_F(FieldSchemaTest, RowReferenceRefusesTrailingDigit)
{
    add(fkPrimaryKey, "ID");
    add(fkNormalData, "Amount1");
    m_schema->compileLists(false);
    // The same field name passes while row references are off. Only after they are enabled does
    // "Amount1" become a problem, since a row reference is a name followed by digits and this one
    // could be read as row 1 of Amount.
    m_schema->setMode(1);
    m_schema->setMode(0);
    m_schema->setRowRefEnable(true);
    m_schema->compileLists(false);
    // Compiling the lists alone does not object. The check runs on the change to mode 1, and the
    // failed change leaves the schema in mode 0.
    EXPECT_EQ(codeOf<KTBFieldSchemaException>([&] { m_schema->setMode(1); }), 8030);
    EXPECT_EQ(m_schema->mode(), 0);
}

TEST_F(FieldSchemaTest, DesignPeriodGuard)
{
    add(fkPrimaryKey, "ID");
    CKTBFieldSchema *f = add(fkNormalData, "A");
    toOperating();
    // Remark and tag stay writable in mode 2. The guarded setters raise the table schema's
    // exception type, not the field's, and adding an extended property definition is guarded as
    // well.
    f->setRemark("ok");
    f->setTag(7);
    EXPECT_EQ(f->remark(), "ok");
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { f->setHint("x"); }), 45);
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { f->setDataType(dtBoolean); }), 45);
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { f->extPropDefsObject()->add(); }), 45);
}

TEST_F(FieldSchemaTest, AssignCopiesCommonProperties)
{
    CKTBFieldSchema *a = add(fkNormalData, "A");
    a->setAliasName("Al");
    a->setDataType(dtDecimal);
    a->setPrecision(4);
    a->setTag(9);
    a->setApplyUpdateEnabled(false);
    CKTBFieldSchema *b = add(fkCalc, "B");
    // The target is of another kind. Name, alias, type, precision and tag come across, but the
    // false applyUpdateEnabled of the source does not, so the calculated field still answers true.
    // Size 9 shows that dtDecimal was taken over.
    b->assign(a);
    EXPECT_EQ(b->fieldName(), "A");
    EXPECT_EQ(b->aliasName(), "Al");
    EXPECT_EQ(b->precision(), 4);
    EXPECT_EQ(b->tag(), 9);
    EXPECT_TRUE(b->applyUpdateEnabled());
    EXPECT_EQ(b->storageSize(), 9);
}

} // namespace ktbfieldschema_test

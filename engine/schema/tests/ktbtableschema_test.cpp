#include "kconvert.h"
#include "ktbconstants.h"
#include "ktbbarekinds.h"
#include "ktbdefinitionlists.h"
#include "ktbmacrodefs.h"
#include "ktbruledefs.h"
#include "ktbexception.h"
#include "ktbfieldschema.h"
#include "ktbmodelenums.h"
#include "ktbschemalists.h"
#include "ktbtableschema.h"
#include <functional>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbtableschema_test {

namespace {
class TableSchemaTest : public ::testing::Test {
protected:
    // These cases test the schema layer's own stand-in kinds.
    ktbbarekinds::BareFieldKinds m_bareKinds;
    void SetUp() override
    {
        m_schema = new CKTBTableSchema(nullptr);
        m_schema->AddRef();
    }
    void TearDown() override { m_schema->Release(); }

    CKTBFieldSchema *add(int kind, const QString &name, int type = -1)
    {
        CKTBFieldSchema *f = m_schema->fieldSchemaList()->insertField(-1, kind);
        f->setFieldName(name);
        if (type >= 0)
            f->setDataType(type);
        return f;
    }

    CKTBTableSchema *m_schema = nullptr;
};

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

TEST_F(TableSchemaTest, FullNamesSplitAndTrim)
{
    m_schema->setFullName(" ns : T ");
    EXPECT_EQ(m_schema->nameSpace(), "ns");
    EXPECT_EQ(m_schema->name(), "T");
    EXPECT_EQ(m_schema->fullName(), "ns:T");
    EXPECT_EQ(m_schema->fullAliasName(), ""); // no alias, even with a name space
    m_schema->setFullAliasName("ns:Tee");
    EXPECT_EQ(m_schema->fullAliasName(), "ns:Tee");
    m_schema->setFullName(" U ");
    EXPECT_EQ(m_schema->nameSpace(), "");
    EXPECT_EQ(m_schema->fullName(), "U");
    // A refused name leaves both parts as they were.
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { m_schema->setFullName("x:1bad"); }), -1);
    EXPECT_EQ(m_schema->fullName(), "U");
    EXPECT_EQ(codeOf<KTBException>([&] { m_schema->setCatalog(QString(256, 'c')); }), 27);
}

TEST_F(TableSchemaTest, LineBreaksStoredAsCarriageReturns)
{
    struct Case {
        const char *in, *out;
    } cases[] = {{"\r\n", ""}, {"\n", ""}, {"\r\r", ""}, {"a\r\nb", "a\rb"}, {"a\nb", "a\rb"}, {" x ", " x "}};
    for (const Case &c : cases) {
        m_schema->setExtData(c.in);
        EXPECT_EQ(m_schema->extData(), c.out) << c.in;
    }
    m_schema->setRemark(" a\r\nb\n ");
    EXPECT_EQ(m_schema->remark(), "a\rb");
}

TEST_F(TableSchemaTest, PrimaryKeyChecks)
{
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { m_schema->compileLists(false); }), 5043);
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { m_schema->compile(); }), 5041);
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { m_schema->layoutRecordChecked(); }), 5041);
    add(fkNormalData, "A");
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { m_schema->primaryKeyMinVal(); }), 5043);
    CKTBFieldSchema *id = add(fkPrimaryKey, "ID");
    m_schema->checkPrimaryKey();
    EXPECT_EQ(m_schema->primaryKeyFieldName(), "ID");
    EXPECT_EQ(m_schema->primaryKeyFieldIndex(), 1);
    add(fkPrimaryKey, "ID2");
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { m_schema->compileLists(false); }), 5008);
    m_schema->fieldSchemaList()->removeAt(2);
    m_schema->compileLists(false);
    m_schema->setMode(2);
    EXPECT_EQ(m_schema->primaryKeyFieldSchema(), id);
}

TEST_F(TableSchemaTest, PrimaryKeyMinimum)
{
    CKTBFieldSchema *id = add(fkPrimaryKey, "ID");
    try {
        m_schema->setPrimaryKeyMinValue(-2);
        FAIL();
    } catch (const KTBTableSchemaException &e) {
        EXPECT_EQ(e.code(), 5015);
        EXPECT_TRUE(e.message().contains("-2"));
    }
    EXPECT_EQ(m_schema->primaryKeyMinVal(), QVariant(0));
    m_schema->setPrimaryKeyMinValue(5);
    EXPECT_EQ(m_schema->primaryKeyMinValue(), 5);

    // -1 stores a GUID: kept for a GUID key, converted for an integer key.
    id->setDataType(dtGUID);
    m_schema->setPrimaryKeyMinValue(-1);
    QVariant g = m_schema->primaryKeyMinVal();
    EXPECT_TRUE(variantTypeIsGUID(g.userType()));
    EXPECT_EQ(m_schema->primaryKeyMinVal(), g);
    id->setDataType(dtUInt64);
    EXPECT_EQ(m_schema->primaryKeyMinVal().userType(), int(QMetaType::ULongLong));

    // A text key keeps one GUID text across reads.
    id->setDataType(dtString);
    m_schema->setPrimaryKeyMinVal(QVariant());
    QVariant t = m_schema->primaryKeyMinVal();
    EXPECT_EQ(t.userType(), int(QMetaType::QString));
    EXPECT_TRUE(isGUID(t.toString()));
    EXPECT_EQ(m_schema->primaryKeyMinVal(), t);
}

TEST_F(TableSchemaTest, LayoutOffsets)
{
    add(fkPrimaryKey, "ID");                  // 5
    add(fkNormalData, "D", dtDouble);         // 9
    CKTBFieldSchema *e = add(fkExpr, "E");    // decimal, 9
    e->setDataType(dtLongInt);                // 5
    m_schema->layoutRecord();
    EXPECT_EQ(m_schema->fieldSchemaAt(1)->recordOffset(), 5);
    EXPECT_EQ(e->recordOffset(), 14);
    EXPECT_EQ(m_schema->recordSize(), 19);
    EXPECT_EQ(e->auxiliaryOffset(), 15);
}

TEST_F(TableSchemaTest, ModeChanges)
{
    add(fkPrimaryKey, "ID");
    add(fkNormalData, "A");
    add(fkNestedTable, "N");
    add(fkCalc, "C");
    m_schema->compileLists(false);
    EXPECT_EQ(m_schema->exprFieldIndexes(), QList<int32_t>{3});
    EXPECT_EQ(m_schema->nestedFieldIndexes(), QList<int32_t>{2});
    m_schema->setMode(2);
    EXPECT_EQ(m_schema->mode(), 2);
    EXPECT_EQ(m_schema->recordSize(), 5 + 5 + 1 + 9);
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { m_schema->setName("X"); }), 45);
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { m_schema->fieldSchemaList()->add(fkNormalData); }), 45);
    EXPECT_EQ(m_schema->masterTableSchemas(), nullptr);
    m_schema->setMode(0);
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { m_schema->masterTableSchemas(); }), 43);
    m_schema->setName("X");

    // A failing compile keeps the design period and leaves nothing cached.
    m_schema->fieldSchemaList()->fieldAt(1)->setFieldName("id");
    EXPECT_EQ(codeOf<KTBFieldSchemaException>([&] { m_schema->setMode(2); }), 8001);
    EXPECT_EQ(m_schema->mode(), 0);
}

TEST_F(TableSchemaTest, FindFieldSchemaByPath)
{
    add(fkPrimaryKey, "ID");
    add(fkNormalData, "A");
    IKTBFieldSchema *f = m_schema->findFieldSchema("a");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->fieldName(), "A");
    f->Release();
    // The master of a foreign key is resolved by the key kind, so an unresolved step gives null.
    add(fkForeignKey, "M");
    EXPECT_EQ(m_schema->findFieldSchema("~M.A"), nullptr);
    EXPECT_EQ(m_schema->findFieldSchema("M.A"), nullptr);
    EXPECT_EQ(m_schema->findFieldSchema("~A.A"), nullptr);
}

TEST_F(TableSchemaTest, StructureCompatibility)
{
    add(fkPrimaryKey, "ID");
    add(fkNormalData, "S");
    CKTBTableSchema *other = new CKTBTableSchema(nullptr);
    other->AddRef();
    other->assign(m_schema);
    EXPECT_TRUE(m_schema->isStructureCompatible(other));
    m_schema->fieldSchemaAt(1)->setStrLength(10);
    other->fieldSchemaAt(1)->setStrLength(20);
    EXPECT_TRUE(m_schema->isStructureCompatible(other));
    EXPECT_FALSE(other->isStructureCompatible(m_schema));
    other->fieldSchemaAt(1)->setDataType(dtText);
    EXPECT_FALSE(m_schema->isStructureCompatible(other));
    other->Release();
}

TEST_F(TableSchemaTest, ClearKeepsFlagsAndAssignCopies)
{
    m_schema->setName("T");
    m_schema->setRowRefEnable(true);
    add(fkPrimaryKey, "ID");
    add(fkNormalData, "A")->setAliasName("Al");
    CKTBTableSchema *copy = new CKTBTableSchema(nullptr);
    copy->AddRef();
    copy->assign(m_schema);
    EXPECT_EQ(copy->name(), "T");
    EXPECT_TRUE(copy->rowRefEnable());
    ASSERT_EQ(copy->fieldCount(), 2);
    EXPECT_EQ(copy->fieldSchemaAt(0)->fieldKind(), fkPrimaryKey);
    EXPECT_EQ(copy->fieldSchemaAt(1)->aliasName(), "Al");
    copy->clear();
    EXPECT_EQ(copy->fieldCount(), 0);
    EXPECT_TRUE(copy->rowRefEnable());
    copy->Release();
}

TEST_F(TableSchemaTest, DefinitionsAreClearedAndCopied)
{
    add(fkPrimaryKey, "ID");
    add(fkNormalData, "Code");
    CKTBConstDef *c = m_schema->constDefsObject()->insertConst(-1);
    c->setCode("Rate");
    c->setValue("3");
    CKTBCustomMacroDefs *macros = m_schema->customMacroDefsObject();
    static_cast<CKTBCustomMacroDef *>(macros->CKTBSchemaDefs::items(macros->CKTBSchemaDefs::insert(-1)))->setCode("M");
    m_schema->keyValueMacroSchema()->setCodeFieldName("Code");
    CKTBRuleDef *rule = m_schema->moveRuleDefsObject()->insertRule(-1);
    rule->setConstraint("ID > 0");
    rule->setConstraintErrMsg("no");
    m_schema->readonlyRuleDefsObject()->insertRule(-1)->setConstraintErrMsg("ro");

    CKTBTableSchema *copy = new CKTBTableSchema(nullptr);
    copy->AddRef();
    copy->assign(m_schema);
    EXPECT_EQ(copy->constDefsObject()->count(), 1);
    EXPECT_EQ(copy->constDefsObject()->constAt(0)->value(), "3");
    EXPECT_EQ(copy->customMacroDefsObject()->CKTBSchemaDefs::count(), 1);
    EXPECT_EQ(copy->keyValueMacroSchema()->codeFieldName(), "Code");
    ASSERT_EQ(copy->moveRuleDefsObject()->ruleCount(), 1);
    EXPECT_EQ(copy->moveRuleDefsObject()->ruleAt(0)->constraint(), "ID > 0");
    EXPECT_EQ(copy->readonlyRuleDefsObject()->ruleAt(0)->constraintErrMsg(), "ro");
    copy->Release();

    m_schema->clear();
    EXPECT_EQ(m_schema->constDefsObject()->count(), 0);
    EXPECT_EQ(m_schema->customMacroDefsObject()->CKTBSchemaDefs::count(), 0);
    EXPECT_EQ(m_schema->moveRuleDefsObject()->ruleCount(), 0);
    EXPECT_EQ(m_schema->readonlyRuleDefsObject()->ruleCount(), 0);
    EXPECT_EQ(m_schema->keyValueMacroSchema()->codeFieldName(), "Code"); // stays
    IKTBConstDefs *iface = m_schema->constDefs();
    ASSERT_NE(iface, nullptr);
    iface->Release();
}

} // namespace ktbtableschema_test

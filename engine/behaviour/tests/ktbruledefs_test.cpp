/*
 * Tests the lists of rule definitions in a table schema: editing them, compiling their conditions
 * and messages, and sorting modify and readonly rules by the fields they concern. Each test starts
 * from a fresh table in design mode, 0, adds rules as plain text, and then compiles them singly or
 * by switching the schema to mode 1. The switch compiles the rules and fails if one is faulty.
 * Once it succeeds, most edits are refused.
 */
#include "kvnexception.h"
#include "kxpengine.h"
#include "ktbdatabase.h"
#include "ktbdefinitionlists.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodeldatatypes.h"
#include "ktbmodelenums.h"
#include "ktbruledefs.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <functional>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbruledefs_test {

namespace {
struct Raised {
    int code = 0;
    QString message;
};

// Runs f and reports the error it raised. Code 0 stands for no error, so the tests also use it to
// assert success.
template <class F> Raised raised(F f)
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

// A table Bill (ID, Qty, Price) in a database of a model.
class RuleDefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerModelDataTypes();
        engine = new CKXPEngine;
        engine->AddRef();
        model = createModel(true, engine);
        db = new CKTBDatabase(model);
        db->AddRef();
        table = db->tableList()->newTable(0);
        table->setName(QStringLiteral("Bill"));
        // The order matters: ID, Qty and Price become fields 0, 1 and 2, the indices used by the
        // checks on field registration.
        add(fkPrimaryKey, "ID");
        add(fkNormalData, "Qty")->setDataType(dtDouble);
        add(fkNormalData, "Price")->setDataType(dtDouble);
        db->tableList()->add(table);
        // The database's table list now holds the table, so the table member is a borrowed pointer
        // that is valid until db is released.
        table->Release();
    }
    void TearDown() override
    {
        // Released in the reverse of the order of creation: the database was built on the model,
        // and the model on the engine.
        db->Release();
        model->Release();
        engine->Release();
    }
    CKTBTableSchema *schema() { return table->schema(); }
    CKTBFieldSchema *add(int kind, const char *name)
    {
        CKTBFieldSchema *f = schema()->fieldSchemaList()->insertField(-1, kind);
        f->setFieldName(QString::fromLatin1(name));
        return f;
    }
    // Appends a rule and stores its texts only; errors in them appear when the rule is compiled.
    // The list owns the rule, so callers don't release it.
    CKTBRuleDef *rule(CKTBRuleDefsBase *list, const char *condition, const char *message)
    {
        CKTBRuleDef *r = list->insertRule(-1);
        r->setConstraint(QString::fromLatin1(condition));
        r->setConstraintErrMsg(QString::fromLatin1(message));
        return r;
    }

    CKXPEngine *engine = nullptr;
    CKTBModel *model = nullptr;
    CKTBDatabase *db = nullptr;
    CKTBTable *table = nullptr;
};
} // namespace

TEST_F(RuleDefsTest, ListsInsertMoveDeleteAndBounds)
{
    IKTBRuleDefs *list = schema()->insertRuleDefs();
    ASSERT_NE(list, nullptr);
    for (const char *name : {"a", "b", "c"}) {
        IKTBRuleDef *r = list->insert(-1);
        r->setName(QString::fromLatin1(name));
        r->Release();
    }
    IKTBRuleDef *first = list->insert(0);
    first->setName(QStringLiteral("  z  "));
    EXPECT_EQ(first->name(), QStringLiteral("z"));
    first->Release();
    // The list goes from z, a, b, c to a, b, c, and moving index 2 to 0 then gives c, a, b.
    list->Delete(0);
    list->move(2, 0);
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        IKTBRuleDef *r = list->items(i);
        names << r->name();
        r->Release();
    }
    EXPECT_EQ(names, (QStringList{"c", "a", "b"}));
    // Moving an item onto itself is allowed. The calls after it use -1 or 3, just outside the
    // valid 0 to 2, and each raises 50.
    list->move(1, 1);
    for (auto call : std::initializer_list<std::function<void()>>{
             [&] { list->Delete(3); }, [&] { list->items(-1); }, [&] { list->move(0, 3); }})
        EXPECT_EQ(raised(call).code, 50);
    list->setTag(7);
    EXPECT_EQ(list->tag(), 7);
    list->clear();
    EXPECT_EQ(list->count(), 0);
    list->Release();
}

TEST_F(RuleDefsTest, CompileChecksConditionAndMessage)
{
    // Texts are trimmed before they are judged, so blanks count as empty. A message that starts
    // with "=" is an expression and must compile: "=Qty +" fails with 13011, while plain "Qty" is
    // just text. The stored message keeps its "=".
    struct Case {
        const char *condition;
        const char *message;
        int code;
        const char *storedMessage;
    } cases[] = {
        {"   ", "bad", 13001, nullptr},
        {"1 = 1", "bad", 13003, nullptr},
        {"Qty > 0", "  ", 8019, nullptr},
        {"Qty > 0", "Qty", 0, "Qty"},
        {"Qty > 0", " =Qty ", 0, "=Qty"},
        {"Qty > 0", "=Qty +", 13011, nullptr},
    };
    CKTBRuleDefs *list = schema()->insertRuleDefsObject();
    schema()->compileLists(false);
    for (const Case &c : cases) {
        CKTBRuleDef *r = rule(list, c.condition, c.message);
        const Raised got = raised([&] { r->compile(); });
        EXPECT_EQ(got.code, c.code) << c.condition << " / " << c.message << ": " << got.message.toStdString();
        if (c.code == 0) {
            EXPECT_NE(r->condition(), nullptr);
            EXPECT_EQ(r->constraintErrMsg(), QString::fromLatin1(c.storedMessage));
        } else if (c.code != 8019 && c.code != 13011) {
            // Errors 8019 and 13011 concern the message, so nothing is asserted about the
            // condition in those cases. A faulty condition must leave none behind.
            EXPECT_EQ(r->condition(), nullptr) << c.condition;
        }
        // Frees the list for the next case; r must not be used after this.
        list->clearRules();
    }
}

TEST_F(RuleDefsTest, FailedRuleLeavesSchemaInDesignPeriod)
{
    rule(schema()->deleteRuleDefsObject(), "Qty > 0", "");
    schema()->compileLists(false);
    // The empty message makes the switch fail, and the schema must stay in mode 0 so that the rule
    // can still be corrected and the switch repeated.
    EXPECT_EQ(raised([&] { schema()->setMode(1); }).code, 8019);
    EXPECT_EQ(schema()->mode(), 0);
    schema()->deleteRuleDefsObject()->ruleAt(0)->setConstraintErrMsg(QStringLiteral("no"));
    EXPECT_EQ(raised([&] { schema()->setMode(1); }).code, 0);
    EXPECT_EQ(schema()->mode(), 1);
}

TEST_F(RuleDefsTest, EditsNeedDesignPeriodExceptTheMessage)
{
    CKTBRuleDef *r = rule(schema()->insertRuleDefsObject(), "Qty > 0", "m");
    schema()->compileLists(false);
    schema()->setMode(1);
    EXPECT_EQ(raised([&] { r->setConstraint(QStringLiteral("Qty > 1")); }).code, 45);
    EXPECT_EQ(raised([&] { r->setName(QStringLiteral("n")); }).code, 45);
    EXPECT_EQ(raised([&] { schema()->insertRuleDefsObject()->insertRule(-1); }).code, 45);
    EXPECT_EQ(raised([&] { schema()->insertRuleDefsObject()->clearRules(); }).code, 45);
    // The message and the tag stay editable in mode 1, and the message is still trimmed. Changes
    // to the constraint, the name or the list itself raise 45.
    EXPECT_EQ(raised([&] { r->setConstraintErrMsg(QStringLiteral(" later ")); }).code, 0);
    EXPECT_EQ(r->constraintErrMsg(), QStringLiteral("later"));
    r->setTag(3);
    EXPECT_EQ(r->tag(), 3);
}

TEST_F(RuleDefsTest, ModifyRuleScopesAndFieldRegistration)
{
    CKTBModifyRuleDefs *list = schema()->modifyRuleDefsObject();
    rule(list, "Qty > 0", "m");
    rule(list, "Qty > Price", "m");
    rule(list, "Price < 100", "m");
    schema()->compileLists(false);
    const Raised r = raised([&] { schema()->setMode(1); });
    ASSERT_EQ(r.code, 0) << r.message.toStdString();
    // A condition that reads one field gets field scope, and one that compares two fields gets
    // record scope.
    EXPECT_EQ(list->modifyRuleAt(0)->scope(), mrsField);
    EXPECT_EQ(list->modifyRuleAt(1)->scope(), mrsRecord);
    EXPECT_EQ(list->modifyRuleAt(2)->scope(), mrsField);
    // These lists hold rule indices: 0 and 2 are field rules, 1 is the record rule.
    EXPECT_EQ(list->fieldRules(), (QList<int32_t>{0, 2}));
    EXPECT_EQ(list->recordRules(), (QList<int32_t>{1}));
    EXPECT_TRUE(list->otherRules().isEmpty());
    // The scope index counts within the rule's own scope list: rule 1 is the first record rule,
    // hence 0.
    EXPECT_EQ(list->modifyRuleAt(1)->scopeIndex(), 0);
    // Qty and Price list only their own field rules; rule 1 reads both yet is registered with
    // neither.
    EXPECT_EQ(schema()->fieldSchemaAt(1)->modifyRules(), (QList<int32_t>{0}));
    EXPECT_EQ(schema()->fieldSchemaAt(2)->modifyRules(), (QList<int32_t>{2}));
}

TEST_F(RuleDefsTest, ReadonlyRules)
{
    CKTBReadonlyRuleDefs *list = schema()->readonlyRuleDefsObject();
    list->insertRule(-1);
    CKTBReadonlyRuleDef *r = list->readonlyRuleAt(0);
    r->setConstraintErrMsg(QStringLiteral("locked"));
    schema()->compileLists(false);
    // A readonly rule with a message but no constraint at all is refused.
    EXPECT_EQ(raised([&] { r->compile(); }).code, 13002);
    r->setRecordConstraint(QStringLiteral("Qty > 10"));
    r->setConstraintErrMsg(QString());
    EXPECT_EQ(raised([&] { r->compile(); }).code, 8019);
    // Unlike the insert rule message "=Qty +", this text is accepted although it begins with "="
    // and is no valid expression.
    r->setConstraintErrMsg(QStringLiteral("=not an expression check"));
    const Raised got = raised([&] { schema()->setMode(1); });
    ASSERT_EQ(got.code, 0) << got.message.toStdString();
    // Without a field constraint the rule governs every field.
    for (int i = 0; i < schema()->fieldCount(); ++i)
        EXPECT_EQ(schema()->fieldSchemaAt(i)->readonlyRules(), (QList<int32_t>{0})) << i;
    IKTBReadonlyRuleDefs *iface = schema()->readonlyRuleDefs();
    IKTBReadonlyRuleDef *item = iface->items(0);
    // The record constraint and the base class's constraint are the same text under two names.
    EXPECT_EQ(item->recordConstraint(), r->constraint());
    item->Release();
    iface->Release();
}

} // namespace ktbruledefs_test

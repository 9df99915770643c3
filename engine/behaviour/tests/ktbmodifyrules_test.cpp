/*
 * Builds modify rule objects from definitions whose outcome is known and checks what refresh does
 * with them. A fixture sets up an operating model with one table and one record, and hands out two
 * definitions, one that holds and one that fails. Each test wraps a definition in a record or
 * table rule, calls refresh, and looks for a KTBRuleException. The definitions are compiled with
 * the model's engine, so the fixture releases them before the model.
 */
#include "kvnexception.h"
#include "ktbcommandcenter.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbexception.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodifyrules.h"
#include "ktbrecord.h"
#include "ktbruledefs.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbparserfactory.h"
#include "ktbtestmodel.h"
#include <vector>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbmodifyrules_test {

namespace {
// Runs f and returns the text of the rule error it raises, or a null string if there is none. Qt
// compares null and empty strings as equal, so an error with an empty text would look like
// success. Other exception types pass through to the test.
QString ruleMessage(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KTBRuleException &e) {
        return e.message();
    }
    return QString();
}

// A definition holding a condition compiled by hand, with its error text.
struct HandRule : CKTBModifyRuleDef {
    // Fills the compiled condition and the message directly, without the definition's own compile
    // step. That allows constant conditions such as "2 > 1", whereas compile refuses "1 = 1" with
    // 13003 in the rule definition tests.
    HandRule(IKXPEngine *engine, const char *condition, const char *message) : CKTBModifyRuleDef(nullptr)
    {
        m_condition = CKTBParserFactory::createEngineExprParser(QString::fromLatin1(condition), true, true, engine);
        m_errMsg = QString::fromLatin1(message);
    }
};

// Table "Bill" (ID, Qty) of an operating model, one record.
struct RuleTable : ::testing::Test {
    CKTBModel *model = createModel(true, nullptr);
    CKTBTable *table = nullptr;

    RuleTable()
    {
        // The mode changes follow the work: the table is defined in design mode, the record is
        // appended while loading, and rules run in operating mode.
        model->setMode(mDesign);
        table = ktest::addTable(ktest::addDatabase(model, QStringLiteral("Business")), QStringLiteral("Bill"),
                                {{"ID", fkPrimaryKey, dtLongInt}, {"Qty", fkNormalData, dtDouble}});
        model->setMode(mLoading);
        IKTBRecord *r = table->newRecord();
        static_cast<IKTBTable *>(table)->append(r);
        // Gives up the reference from newRecord; the table keeps the record, which recordAt(0)
        // fetches later.
        r->Release();
        model->setMode(mOperating);
    }
    ~RuleTable() override
    {
        for (HandRule *rule : rules)
            rule->Release();
        model->Release();
    }
    CKTBModifyRuleDef *def(int i)
    {
        // Both definitions are made on the first call, index 0 true and index 1 false. The AddRef
        // pairs with the Release in the destructor.
        if (rules.empty()) {
            IKXPEngine *engine = model->engineObj();
            rules = {new HandRule(engine, "2 > 1", "always"), new HandRule(engine, "1 > 2", "never")};
            for (HandRule *rule : rules)
                rule->AddRef();
        }
        return rules[size_t(i)];
    }
    std::vector<HandRule *> rules;
};
} // namespace

TEST_F(RuleTable, RecordRuleRejectsAFalseConditionButNotDuringARollback)
{
    CKTBRecord *record = table->recordAt(0);
    CKTBRecordModifyRule *holds = CKTBRecordModifyRule::create(record, def(0));
    CKTBRecordModifyRule *fails = CKTBRecordModifyRule::create(record, def(1));
    IKTBProvider *p = fails;
    EXPECT_EQ(p->providerKind(), pkModifyRule);
    EXPECT_EQ(ruleMessage([&] { holds->refresh(); }), QString());
    EXPECT_TRUE(static_cast<IKTBProvider *>(holds)->asBoolean());
    EXPECT_EQ(ruleMessage([&] { fails->refresh(); }), QStringLiteral("never"));
    // The failed refresh still leaves a result behind: a real false, not null.
    EXPECT_FALSE(p->asBoolean());
    EXPECT_FALSE(p->isNull());
    // The rule that has just raised must now refresh quietly, with the same record and condition;
    // only the rollback flag differs.
    table->context()->commandCenter()->setRollingBack(true);
    EXPECT_EQ(ruleMessage([&] { fails->refresh(); }), QString());
    table->context()->commandCenter()->setRollingBack(false);
    static_cast<IKTBProvider *>(holds)->Release();
    p->Release();
}

TEST_F(RuleTable, TableRuleRaisesWithTheTableAsObject)
{
    CKTBTableModifyRule *rule = CKTBTableModifyRule::create(table, def(1));
    try {
        rule->refresh();
        // Reached only if refresh returns normally; without it the test would pass with no check
        // made.
        ADD_FAILURE() << "no rule error";
    } catch (const KTBRuleException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("never"));
        EXPECT_EQ(e.code(), -1);
        EXPECT_NE(e.object(), nullptr);
    }
    static_cast<IKTBProvider *>(rule)->Release();
}

} // namespace ktbmodifyrules_test

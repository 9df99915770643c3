// A model whose tables carry compiled definitions (rules, custom macros, computed fields) goes
// back from loading to design level and up again, keeping its records.
#include "kvnexception.h"
#include "ktbcalcfieldschema.h"
#include "ktbdatabase.h"
#include "ktbdefinitionlists.h"
#include "ktbenginesvr.h"
#include "ktbfieldschema.h"
#include "ktbmacrodefs.h"
#include "ktbmodel.h"
#include "ktbmodeldatatypes.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbruledefs.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbtestmodel.h"
#include <functional>
#include <gtest/gtest.h>
#include <string>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbdesignreturn_test {

namespace {
// Table Bill (ID, Qty) of database Business, prepared by the case and given two records.
struct DesignReturn {
    CKTBModel *model = nullptr;
    CKTBTable *table = nullptr;

    explicit DesignReturn(const std::function<void(CKTBTableSchema *)> &prepare)
    {
        registerModelDataTypes();
        model = createModel(true, nullptr);
        model->setMode(mDesign);
        table = ktest::addTable(ktest::addDatabase(model, QStringLiteral("Business")), QStringLiteral("Bill"),
                                {{"ID", fkPrimaryKey, dtLongInt}, {"Qty", fkNormalData, dtLongInt}}, prepare);
        model->setMode(mLoading);
        for (int q : {3, 4}) {
            IKTBRecord *r = table->newRecord();
            r->setAsInteger(QStringLiteral("Qty"), q);
            table->append(r);
            r->Release();
        }
    }
    ~DesignReturn() { model->Release(); }
};

std::string failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return (e.message() + QStringLiteral(" (%1)").arg(e.code())).toStdString();
    }
    return std::string();
}
} // namespace

TEST(DesignReturn, TablesWithCompiledDefinitionsGoBackToDesign)
{
    const struct {
        const char *name;
        std::function<void(CKTBTableSchema *)> prepare;
    } cases[] = {
        {"insert rule",
         [](CKTBTableSchema *s) {
             CKTBRuleDef *rule = s->insertRuleDefsObject()->insertRule(-1);
             rule->setConstraint(QStringLiteral("Qty > 0"));
             rule->setConstraintErrMsg(QStringLiteral("Qty must be positive"));
         }},
        {"custom macro",
         [](CKTBTableSchema *s) {
             IKTBCustomMacroDef *macro = s->customMacroDefsObject()->insert(-1);
             macro->setCode(QStringLiteral("Twice"));
             macro->setExpression(QStringLiteral("Qty * 2"));
             macro->Release();
         }},
        {"calculated field",
         [](CKTBTableSchema *s) {
             CKTBFieldSchema *f = s->fieldSchemaList()->insertField(-1, fkCalc);
             f->setFieldName(QStringLiteral("Amount"));
             f->setDataType(dtDouble);
             dynamic_cast<CKTBCalcFieldSchema *>(f)->setCalcExpr(QStringLiteral("Qty * 1.5"));
         }},
    };
    for (const auto &c : cases) {
        DesignReturn m(c.prepare);
        EXPECT_EQ(failureOf([&] { m.model->setMode(mDesign); }), "") << c.name;
        EXPECT_EQ(m.model->mode(), mDesign) << c.name;
        // A changed layout makes the records pass through the kept copy of the old schema.
        CKTBFieldSchema *note = m.table->schema()->fieldSchemaList()->insertField(1, fkNormalData);
        note->setFieldName(QStringLiteral("Note"));
        note->setDataType(dtString);
        EXPECT_EQ(failureOf([&] { m.model->setMode(mOperating); }), "") << c.name;
        ASSERT_EQ(m.table->recordCount(), 2) << c.name;
        EXPECT_EQ(m.table->recordAt(1)->asInteger(QStringLiteral("Qty")), 4) << c.name;
        // Down from running as well.
        EXPECT_EQ(failureOf([&] { m.model->setMode(mDesign); }), "") << c.name;
        EXPECT_EQ(failureOf([&] { m.model->setMode(mLoading); }), "") << c.name;
        EXPECT_EQ(m.table->recordCount(), 2) << c.name;
    }
}

// Running tables own rule objects bound to their definitions' compiled conditions; going back to
// design recompiles those definitions, so the objects must be gone by then.
TEST(DesignReturn, RunningTablesWithModifyRulesGoBackToDesign)
{
    const struct {
        const char *name;
        const char *condition;
    } cases[] = {
        {"one field", "Qty > 0"},
        {"record", "Qty + ID * 0 > 0"},
    };
    // The full engine: its image streams and refresh services take part in the switch.
    IKTBEngine *engine = nullptr;
    ASSERT_EQ(ktbGetEngine(&engine), 0);
    for (const auto &c : cases) {
        DesignReturn m([&](CKTBTableSchema *s) {
            CKTBRuleDef *rule = s->modifyRuleDefsObject()->insertRule(-1);
            rule->setConstraint(QString::fromLatin1(c.condition));
            rule->setConstraintErrMsg(QStringLiteral("Qty must be positive"));
        });
        ASSERT_EQ(failureOf([&] { m.model->setMode(mOperating); }), "") << c.name;
        for (int q : {5, 6}) {
            IKTBRecord *r = m.table->newRecord();
            r->setAsInteger(QStringLiteral("Qty"), q);
            EXPECT_EQ(failureOf([&] { static_cast<IKTBTable *>(m.table)->append(r); }), "") << c.name;
            r->Release();
        }
        // A deleted record lives on in the undo list with its rule objects.
        EXPECT_EQ(failureOf([&] { m.table->removeAt(3); }), "") << c.name;
        EXPECT_EQ(failureOf([&] { m.table->recordAt(2)->setAsInteger(QStringLiteral("Qty"), 0); }),
                  "Qty must be positive (-1)")
            << c.name;
        ASSERT_EQ(m.table->recordCount(), 3) << c.name;
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(failureOf([&] { m.model->setMode(mDesign); }), "") << c.name << " round " << round;
            EXPECT_EQ(m.model->mode(), mDesign) << c.name;
            if (round == 1) {
                CKTBFieldSchema *note = m.table->schema()->fieldSchemaList()->insertField(1, fkNormalData);
                note->setFieldName(QStringLiteral("Note"));
                note->setDataType(dtString);
            }
            EXPECT_EQ(failureOf([&] { m.model->setMode(mOperating); }), "") << c.name << " round " << round;
            EXPECT_EQ(m.model->mode(), mOperating) << c.name;
            EXPECT_EQ(m.table->recordCount(), 3) << c.name;
        }
        EXPECT_EQ(m.table->recordAt(2)->asInteger(QStringLiteral("Qty")), 5) << c.name;
        // The recompiled rule still guards the records.
        EXPECT_EQ(failureOf([&] { m.table->recordAt(2)->setAsInteger(QStringLiteral("Qty"), -1); }),
                  "Qty must be positive (-1)")
            << c.name;
        EXPECT_EQ(m.table->recordAt(2)->asInteger(QStringLiteral("Qty")), 5) << c.name;
    }
    if (engine)
        engine->Release();
}

} // namespace ktbdesignreturn_test

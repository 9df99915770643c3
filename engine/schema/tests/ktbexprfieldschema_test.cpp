/*
 * Checks the field kinds that carry an expression: two with a null expression and one with a
 * calculation expression. The fixture builds the table Bill with the fields ID, Qty and UnitPrice,
 * and each test adds the field it examines. Leaving the design period through setMode(1) compiles
 * the schema and builds the parsers; going back with setMode(0) drops them and lets the definition
 * be changed again.
 */
#include "kvnexception.h"
#include "kxpengine.h"
#include "ktbcalcfieldschema.h"
#include "ktbdatabase.h"
#include "ktbdefinitionlists.h"
#include "ktbexprfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodeldatatypes.h"
#include "ktbmodelparser.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbexprfieldschema_test {

namespace {
struct Raised {
    int code = 0;
    QString message;
};

// Reduces a call to the code and message of a KVNException, with code 0 when none is raised; other
// exception types escape.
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

// A table Bill (ID, Qty, UnitPrice) in a database of a model; each test adds its field.
class ExprFieldFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both registrations run before the first field is inserted, because the tests ask
        // insertField for the expression and calculation kinds.
        installExprFieldSchemaKinds();
        registerModelDataTypes();
        engine = new CKXPEngine;
        engine->AddRef();
        model = createModel(true, engine);
        // The database is built directly on the model and not added to it, so the fixture holds
        // its own reference and has to release it.
        db = new CKTBDatabase(model);
        db->AddRef();
        table = db->tableList()->newTable(0);
        table->setName(QStringLiteral("Bill"));
        add(fkPrimaryKey, "ID");
        add(fkNormalData, "Qty")->setDataType(dtDouble);
        add(fkNormalData, "UnitPrice")->setDataType(dtDouble);
        db->tableList()->add(table);
        // The list holds the table after add. The table pointer stays in use by schema() and is
        // valid only as long as the database lives.
        table->Release();
    }
    void TearDown() override
    {
        // Released in the reverse order of creation, so the model and engine outlive the objects
        // built on them.
        db->Release();
        model->Release();
        engine->Release();
    }
    CKTBTableSchema *schema() { return table->schema(); }
    // Leaves the data type as the kind sets it, which lets tests check the initial type.
    CKTBFieldSchema *add(int kind, const char *name)
    {
        CKTBFieldSchema *f = schema()->fieldSchemaList()->insertField(-1, kind);
        f->setFieldName(QString::fromLatin1(name));
        return f;
    }
    // Compiles by switching the schema to mode 1. Tests change expressions directly after a failed
    // call, so a failure has to leave the schema in the design period; after a success they must
    // call setMode(0) first.
    Raised compileSchema()
    {
        return raised([&] { schema()->setMode(1); });
    }

    CKXPEngine *engine = nullptr;
    CKTBModel *model = nullptr;
    CKTBDatabase *db = nullptr;
    CKTBTable *table = nullptr;
};
} // namespace

TEST_F(ExprFieldFixture, NullExpressionKindNeedsItsExpression)
{
    auto *price = dynamic_cast<CKTBNullExprDataFieldSchema *>(add(fkNullExprData, "Price"));
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->fieldKind(), fkNullExprData);
    EXPECT_EQ(price->dataType(), dtDecimal);
    EXPECT_EQ(compileSchema().code, 8015);

    price->setNullExpr(QStringLiteral("  Qty * UnitPrice "));
    EXPECT_EQ(price->nullExpr(), QStringLiteral("Qty * UnitPrice"));
    Raised r = compileSchema();
    ASSERT_EQ(r.code, 0) << r.message.toStdString();
    ASSERT_NE(price->exprParser(), nullptr);
    EXPECT_NE(price->optimalFuncNodes(), nullptr);
    // The two references are Qty and UnitPrice.
    EXPECT_EQ(price->exprParser()->refInfoCount(), 2);
    schema()->setMode(0);
    // Returning to the design period discards the parser and the function nodes, so pointers taken
    // from them must not be kept across the change.
    EXPECT_EQ(price->exprParser(), nullptr);
    EXPECT_EQ(price->optimalFuncNodes(), nullptr);
}

TEST_F(ExprFieldFixture, NullExpressionKindIsNeverRequired)
{
    auto *price = dynamic_cast<CKTBNullExprDataFieldSchema *>(add(fkNullExprData, "Price"));
    price->setNullExpr(QStringLiteral("1 + 1"));
    price->setRequired(true); // design period: silently ignored
    EXPECT_FALSE(price->required());
    price->setConstraintErrMsg(QStringLiteral(" bad "));
    EXPECT_EQ(price->constraintErrMsg(), QStringLiteral("bad"));
    ASSERT_EQ(compileSchema().code, 0);
    EXPECT_EQ(price->exprParser()->refInfoCount(), 0);
    // In mode 2 the two setters fail differently: setRequired raises 42, as this kind refuses the
    // property itself, while setNullExpr raises the design-period code 45.
    schema()->setMode(2);
    EXPECT_EQ(raised([&] { price->setRequired(true); }).code, 42);
    EXPECT_EQ(raised([&] { price->setNullExpr(QStringLiteral("2")); }).code, 45);
    price->setConstraintErrMsg(QStringLiteral("any period"));
    EXPECT_EQ(price->constraintErrMsg(), QStringLiteral("any period"));
    IKTBNullExprDataFieldSchema *intf = nullptr;
    ASSERT_EQ(static_cast<CKTBFieldSchema *>(price)->QueryInterface(IID_IKTBNullExprDataFieldSchema,
                                                                    reinterpret_cast<void **>(&intf)),
              S_OK);
    EXPECT_EQ(intf->nullExpr(), QStringLiteral("1 + 1"));
    intf->Release();
}

TEST_F(ExprFieldFixture, RequiredDataFieldTurnedIntoNullExpressionKind)
{
    CKTBFieldSchema *normal = add(fkNormalData, "Old");
    normal->setRequired(true);
    auto *price = dynamic_cast<CKTBNullExprDataFieldSchema *>(add(fkNullExprData, "Price"));
    // The setter ignores a required flag on this kind, but copying from a required field brings
    // the flag in. Compile therefore has to check for it as well, and raises 8014.
    price->assignFrom(normal);
    // Set again after the copy so that the two fields cannot share a name, which would fail the
    // compile for another reason.
    price->setFieldName(QStringLiteral("Price"));
    price->setNullExpr(QStringLiteral("Qty"));
    EXPECT_EQ(compileSchema().code, 8014);
}

TEST_F(ExprFieldFixture, ExpressionKindRequiredAndDefault)
{
    auto *f = dynamic_cast<CKTBExprFieldSchema *>(add(fkExpr, "Note"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->fieldKind(), fkExpr);
    // Unlike the null expression data kind, this one accepts the required flag, and it compiles as
    // long as the null expression is empty.
    f->setRequired(true);
    EXPECT_TRUE(f->required());
    Raised r = compileSchema();
    ASSERT_EQ(r.code, 0) << r.message.toStdString(); // required with an empty null expression
    EXPECT_EQ(f->exprParser(), nullptr);
    schema()->setMode(0);

    // Required and a null expression exclude each other: the flag is still set from above, so
    // adding the expression gives 8013.
    f->setNullExpr(QStringLiteral("Qty"));
    EXPECT_EQ(compileSchema().code, 8013);

    EXPECT_EQ(f->typeCode(), 7 + 9);
}

TEST_F(ExprFieldFixture, CalculationField)
{
    auto *amount = dynamic_cast<CKTBCalcFieldSchema *>(add(fkCalc, "Amount"));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->fieldKind(), fkCalc);
    EXPECT_EQ(amount->dataType(), dtDecimal);
    EXPECT_FALSE(amount->applyUpdateEnabled());
    // The request is ignored without an error, so the property stays false for a calculation
    // field.
    amount->setApplyUpdateEnabled(true);
    EXPECT_FALSE(amount->applyUpdateEnabled());

    Raised r = compileSchema();
    EXPECT_EQ(r.code, 8017);
    // The message names both table and field, so that the faulty definition can be found in a
    // larger schema.
    EXPECT_TRUE(r.message.contains(QStringLiteral("table[Bill] field[Amount]"))) << r.message.toStdString();

    // Outer blanks are trimmed and each line break, CR LF or LF, becomes one CR; blanks inside the
    // text stay.
    amount->setCalcExpr(QStringLiteral("  Qty *\r\nUnitPrice\n+ 1  "));
    EXPECT_EQ(amount->calcExpr(), QStringLiteral("Qty *\rUnitPrice\r+ 1"));
    r = compileSchema();
    ASSERT_EQ(r.code, 0) << r.message.toStdString();
    EXPECT_NE(amount->exprParser(), nullptr);
    EXPECT_NE(amount->optimalFuncNodes(), nullptr);
    schema()->setMode(0);
    EXPECT_EQ(amount->exprParser(), nullptr);

    // An expression made of literals alone is valid and has no field references.
    amount->setCalcExpr(QStringLiteral("2 * 3"));
    ASSERT_EQ(compileSchema().code, 0);
    EXPECT_EQ(amount->exprParser()->refInfoCount(), 0);
    schema()->setMode(0);

    // The parenthesis is never closed. Such a parse error has the code -1, and its message starts
    // with a line giving table and field as "Bill:Amount".
    amount->setCalcExpr(QStringLiteral("Qty * (UnitPrice"));
    r = compileSchema();
    EXPECT_EQ(r.code, -1);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Bill:Amount\r\n"))) << r.message.toStdString();
}

TEST_F(ExprFieldFixture, ExpressionKindDefaultIsAText)
{
    // The default of this kind must be a text: 'abc' passes, while the numbers 5 and 1.5 give 13,
    // whether or not a null expression is present.
    auto *f = dynamic_cast<CKTBExprFieldSchema *>(add(fkExpr, "Note"));
    struct Case {
        const char *nullExpr;
        const char *defaultExpr;
        int code;
    } cases[] = {
        {"Qty * UnitPrice", "'abc'", 0},
        {"", "'abc'", 0},
        {"", "5", 13},
        {"Qty * UnitPrice", "5", 13},
        {"", "1.5", 13},
    };
    for (const Case &c : cases) {
        f->setNullExpr(QString::fromLatin1(c.nullExpr));
        f->setDefaultExpr(QString::fromLatin1(c.defaultExpr));
        Raised r = compileSchema();
        EXPECT_EQ(r.code, c.code) << c.nullExpr << " / " << c.defaultExpr << ": " << r.message.toStdString();
        // Needed before the next case, since the expression setters are refused outside the design
        // period.
        schema()->setMode(0);
    }
}

} // namespace ktbexprfieldschema_test

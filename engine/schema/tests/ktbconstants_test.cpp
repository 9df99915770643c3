/*
 * Checks the compile step of a table's constant definitions and the name lookup of a variable
 * register. The fixture builds a model, a database, a table and a definition list bound to that
 * table's schema. Its tests add definitions, compile the list and compare the exception code, with
 * 0 standing for success. The variable test builds its own model and works without the fixture.
 */
#include "ktbconstants.h"
#include "ktbconstdefs.h"
#include "ktbexception.h"
#include "ktbdatabase.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbmodeldatatypes.h"
#include "ktbvariables.h"
#include "kxpinterfaces.h"
#include <gtest/gtest.h>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbconstants_test {

namespace {
class ConstantsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerModelDataTypes();
        model = createModel(false, nullptr);
        database = model->newDatabase("D", QString());
        database->AddRef();
        table = database->tableList()->newTable(tkNormalTable);
        consts = new CKTBTableConstDefs(table->schema());
        consts->AddRef();
    }
    void TearDown() override
    {
        consts->Release();
        table->Release();
        database->Release();
        model->Release();
    }
    // Adds one definition to the list. insert hands back a counted reference, so it is released
    // here while the list keeps the definition for compile.
    void constant(const QString &code, const QString &value)
    {
        IKTBConstDef *c = consts->insert(-1);
        c->setCode(code);
        c->setValue(value);
        c->Release();
    }
    // Turns the outcome into a number: 0 when nothing is thrown, otherwise the code of the
    // KTBException. An exception of another type escapes and fails the test.
    int compileCode(QString *message = nullptr)
    {
        try {
            consts->compile();
        } catch (const KTBException &e) {
            if (message)
                *message = e.message();
            return e.code();
        }
        return 0;
    }
    CKTBModel *model = nullptr;
    CKTBDatabase *database = nullptr;
    CKTBTable *table = nullptr;
    CKTBTableConstDefs *consts = nullptr;
};
} // namespace

TEST_F(ConstantsTest, CodesRepeatedInAnotherCaseAreRefused)
{
    constant("Pi", "3.14");
    constant("PI", "3");
    QString message;
    EXPECT_EQ(compileCode(&message), 5010);
    // contains is case-sensitive, so the message has to quote the second spelling; "Pi" alone
    // would not pass.
    EXPECT_TRUE(message.contains("PI")) << qPrintable(message);
}

TEST_F(ConstantsTest, ValuesMustBeConstantAndPresent)
{
    constant("X", "Price * 2");
    EXPECT_EQ(compileCode(), 5018);
    // Emptied so that the failing definition above cannot decide the next compile.
    consts->clear();
    constant("Y", "");
    QString message;
    EXPECT_EQ(compileCode(&message), 5017);
    EXPECT_TRUE(message.contains("value cannot be null")) << qPrintable(message);
    consts->clear();
    // An operator between literals is accepted; it was the name Price that made the first value
    // fail.
    constant("Rate", "0.5 * 2");
    EXPECT_EQ(compileCode(), 0);
}

TEST(Variables, NamesIgnoreTheMarkAndBlanksButNotCase)
{
    registerModelDataTypes();
    CKTBModel *model = createModel(false, nullptr);
    CKTBVariableRegister variables(model->engineObj());
    CKTBVariable *total = variables.declare("@Total", edtFloat);
    // The test's own reference keeps the pointer valid for the comparisons below.
    total->AddRef();
    EXPECT_EQ(variables.find("@ Total"), total);
    EXPECT_EQ(variables.find("Total"), total);
    EXPECT_EQ(variables.find("total"), nullptr);
    EXPECT_THROW(variables.declare("@1x", edtFloat), KTBException);
    total->Release();
    model->Release();
}

} // namespace ktbconstants_test

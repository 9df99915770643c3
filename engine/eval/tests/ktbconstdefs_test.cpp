/*
 * Checks the constant lists of a model and of a database: when they may be changed, which error
 * each fault raises, and how a database list compiles next to its model's constants. Each check
 * runs a call through failureOf, which turns an exception into a comparable record of code,
 * message, object and kind. The fixture makes a new operating model with one database per test, so
 * a test has to switch to design mode before it adds constants. Message texts are compared
 * exactly, including their letter case and spacing.
 */
#include "ktbconstdefs.h"
#include "ktbdatabase.h"
#include "ktbexception.h"
#include "ktbmodel.h"
#include <gtest/gtest.h>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbconstdefs_test {

namespace {
// Code 0 with kind None means that nothing was thrown, so tests compare the code with 0 to state
// success.
struct Failure {
    int code = 0;
    QString message;
    IUnknown *object = nullptr;
    enum { None, Plain, Model, Database } kind = None;
};

// Handlers are tried in order, so the two specific types stand before KVNException. Were it first,
// it would take any exception derived from it, and kind and object would be lost. Other exception
// types pass through to the test framework.
Failure failureOf(const std::function<void()> &f)
{
    Failure r;
    try {
        f();
    } catch (const KTBModelException &e) {
        r = {e.code(), e.message(), e.object(), Failure::Model};
    } catch (const KTBDatabaseException &e) {
        r = {e.code(), e.message(), e.object(), Failure::Database};
    } catch (const KVNException &e) {
        r = {e.code(), e.message(), nullptr, Failure::Plain};
    }
    return r;
}

CKTBConstDef *addConst(CKTBTableConstDefs *list, const QString &code, const QString &value)
{
    // -1 appends, which the compile test relies on when it removes the last entry after each case.
    CKTBConstDef *item = list->insertConst(-1);
    item->setCode(code);
    item->setValue(value);
    return item;
}

class ConstDefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = createModel(true, nullptr);
        database = model->newDatabase(QStringLiteral("DB"), QString());
        // The test holds its own reference to the database and gives it back in TearDown before it
        // releases the model.
        database->AddRef();
    }
    void TearDown() override
    {
        database->Release();
        model->Release();
    }
    CKTBModel *model = nullptr;
    CKTBDatabase *database = nullptr;
};
} // namespace

TEST_F(ConstDefsTest, ChangesOnlyInTheDesignPeriod)
{
    CKTBModelConstDefs *consts = model->constDefsObj();
    ASSERT_EQ(model->mode(), mOperating);
    // The refused insert must also leave no half-made entry behind, which the count of 0 below
    // confirms.
    Failure f = failureOf([&] { consts->insert(-1); });
    EXPECT_EQ(f.code, 45);
    EXPECT_EQ(f.kind, Failure::Model);
    // Both sides are compared as IUnknown pointers, the type in which the exception carries its
    // object.
    EXPECT_EQ(f.object, static_cast<IUnknown *>(model->modelIntf()));
    EXPECT_EQ(failureOf([&] { model->extPropDefsObj()->add(); }).code, 45);
    EXPECT_EQ(consts->count(), 0);

    model->setMode(mDesign);
    EXPECT_EQ(failureOf([&] { consts->checkChangeable(); }).code, 0);
    EXPECT_EQ(failureOf([&] { model->extPropDefsObj()->add(); }).code, 0);
    EXPECT_EQ(model->extPropDefsObj()->count(), 1);
    EXPECT_EQ(consts->expressionEngine(), model->engineObj());
}

TEST_F(ConstDefsTest, ErrorKindsOfTheModelList)
{
    model->setMode(mDesign);
    CKTBModelConstDefs *consts = model->constDefsObj();
    CKTBConstDef *rate = addConst(consts, QStringLiteral("RATE"), QStringLiteral("Price * 2"));
    // nameError is called directly with each kind. Kinds 11 and 12 give the same error, and 5
    // stands for a kind without one, where the call returns normally.
    const struct {
        int kind;
        int code;
        QString message;
    } cases[] = {
        {0, 50, QStringLiteral("Index access out of bound")},
        {10, 5012, QStringLiteral("Constant code cannot be null")},
        {11, 5010, QStringLiteral("Constant code[RATE] has existed")},
        {12, 5010, QStringLiteral("Constant code[RATE] has existed")},
        {21, 5017, QStringLiteral("constantRATE value cannot be null")},
        {22, 5018, QStringLiteral("ConstantRATE value Price * 2 invalid")},
        {5, 0, QString()},
    };
    for (const auto &c : cases) {
        Failure f = failureOf([&] { consts->nameError(c.kind, rate); });
        EXPECT_EQ(f.code, c.code) << c.kind;
        EXPECT_EQ(f.message, c.message) << c.kind;
        if (c.code) {
            EXPECT_EQ(f.kind, Failure::Model) << c.kind;
        }
    }

    // An invalid code carries the identifier check's message and keeps the old code.
    Failure invalid = failureOf([&] { rate->setCode(QStringLiteral("1 rate")); });
    EXPECT_EQ(invalid.kind, Failure::Model);
    EXPECT_EQ(invalid.code, -1);
    EXPECT_FALSE(invalid.message.isEmpty());
    EXPECT_EQ(rate->code(), QStringLiteral("RATE"));
    // The lookup ignores letter case: "rate" finds RATE at index 0, which also shows that the
    // refused code did not replace it.
    EXPECT_EQ(static_cast<IKTBConstDefs *>(consts)->indexOf(QStringLiteral("rate")), 0);
}

TEST_F(ConstDefsTest, DatabaseConstantsCompileAgainstTheModelsConstants)
{
    model->setMode(mDesign);
    CKTBDatabaseConstDefs *consts = database->constDefList();
    ASSERT_NE(consts, nullptr);
    EXPECT_EQ(consts->expressionEngine(), model->engineObj());
    IKTBConstDefs *intf = database->constDefs();
    ASSERT_EQ(intf, static_cast<IKTBConstDefs *>(consts));

    addConst(model->constDefsObj(), QStringLiteral("RATE"), QStringLiteral("3"));
    addConst(consts, QStringLiteral("Tax"), QStringLiteral("0.17"));
    EXPECT_EQ(failureOf([&] { consts->compile(); }).code, 0);
    EXPECT_EQ(intf->count(), 1);

    // Each failing list below is compiled on its own: value errors and code clashes.
    const struct {
        QString code, value;
        int errorCode;
        QString message;
    } cases[] = {
        {QStringLiteral("Empty"), QString(), 5017, QStringLiteral("constantEmpty value cannot be null")},
        {QStringLiteral("Ref"), QStringLiteral("Price * 2"), 5018, QStringLiteral("ConstantRef value Price * 2 invalid")},
        {QStringLiteral("tax"), QStringLiteral("1"), 5010, QStringLiteral("Constant code[tax] has existed")},
        {QStringLiteral("rate"), QStringLiteral("1"), 5055,
         QStringLiteral("Constant code[rate] is of same name with superior constant")},
    };
    for (const auto &c : cases) {
        // Setting the faulty code or value is accepted here; the error comes only from compile().
        // An exception in addConst would end the test.
        addConst(consts, c.code, c.value);
        Failure f = failureOf([&] { consts->compile(); });
        EXPECT_EQ(f.code, c.errorCode) << c.code.toStdString();
        EXPECT_EQ(f.message, c.message) << c.code.toStdString();
        EXPECT_EQ(f.kind, Failure::Database) << c.code.toStdString();
        EXPECT_EQ(f.object, static_cast<IUnknown *>(static_cast<IKTBDatabase *>(database)));
        // Takes the faulty entry out again, so that the next case fails on its own entry and not
        // on this one. After the loop only Tax is left, and the list compiles again.
        intf->removeAt(intf->count() - 1);
    }
    EXPECT_EQ(failureOf([&] { consts->compile(); }).code, 0);
    // A kind without an error must not touch the constant, as null is passed for it.
    EXPECT_EQ(failureOf([&] { consts->nameError(7, nullptr); }).code, 0);
    // Gives back the pointer obtained from constDefs() above.
    intf->Release();
}

} // namespace ktbconstdefs_test

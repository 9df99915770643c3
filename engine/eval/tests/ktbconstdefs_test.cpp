#include "ktbconstdefs.h"
#include "ktbdatabase.h"
#include "ktbexception.h"
#include "ktbmodel.h"
#include <gtest/gtest.h>
#include <functional>

namespace {
struct Failure {
    int code = 0;
    QString message;
    IUnknown *object = nullptr;
    enum { None, Plain, Model, Database } kind = None;
};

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

// A constant of the lists' shape: its name is its code.
class TestConst : public CKTBSchemaDef {
public:
    TestConst(CKTBSchemaDefs *list, const QString &code, const QString &value = QString())
        : CKTBSchemaDef(list), code(code), value(value)
    {
    }
    QString name() override { return code; }
    void compile() override {}
    QString code, value;
};

// The item list of a definition list, reached as the constant lists' own code reaches it.
struct Items : CKTBSchemaDefs {
    static void append(CKTBSchemaDefs *list, CKTBSchemaDef *item) { (list->*(&Items::m_items)).append(item); }
};

class TestModelConsts : public CKTBModelConstDefs {
public:
    using CKTBModelConstDefs::CKTBModelConstDefs;
    QString definitionValue(CKTBSchemaDef *item) override { return static_cast<TestConst *>(item)->value; }
};

class ConstDefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = createModel(true, nullptr);
        database = model->newDatabase(QStringLiteral("DB"), QString());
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
    Failure f = failureOf([&] { consts->insert(-1); });
    EXPECT_EQ(f.code, 45);
    EXPECT_EQ(f.kind, Failure::Model);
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
    TestModelConsts consts(model);
    TestConst rate(&consts, QStringLiteral("RATE"), QStringLiteral("Price * 2"));
    const struct {
        int kind;
        int code;
        QString message;
    } cases[] = {
        {0, 50, QStringLiteral("Index access out of bound")},
        {10, 5012, QStringLiteral("Constant code cannot be null")},
        {11, 5010, QStringLiteral("Constant code[RATE] has existed")},
        {12, 5010, QStringLiteral("Constant code[RATE] has existed")},
        {20, -1, QStringLiteral("exception(ExceptObject).message():20")},
        {21, 5017, QStringLiteral("constantRATE value cannot be null")},
        {22, 5018, QStringLiteral("ConstantRATE value Price * 2 invalid")},
        {5, 0, QString()},
    };
    for (const auto &c : cases) {
        Failure f = failureOf([&] { consts.nameError(c.kind, &rate); });
        EXPECT_EQ(f.code, c.code) << c.kind;
        EXPECT_EQ(f.message, c.message) << c.kind;
        if (c.code) {
            EXPECT_EQ(f.kind, Failure::Model) << c.kind;
        }
    }
}

TEST_F(ConstDefsTest, DatabaseCodesMustNotRepeatTheModelsConstants)
{
    CKTBDatabaseConstDefs *consts = database->constDefList();
    ASSERT_NE(consts, nullptr);
    EXPECT_EQ(consts->expressionEngine(), model->engineObj());

    TestConst *modelRate = new TestConst(model->constDefsObj(), QStringLiteral("RATE"));
    Items::append(model->constDefsObj(), modelRate);
    TestConst *own = new TestConst(consts, QStringLiteral("Tax"));
    Items::append(consts, own);
    EXPECT_EQ(failureOf([&] { consts->afterCompile(); }).code, 0);

    TestConst *rate = new TestConst(consts, QStringLiteral("rate"));
    Items::append(consts, rate);
    Failure f = failureOf([&] { consts->afterCompile(); });
    EXPECT_EQ(f.code, 5055);
    EXPECT_EQ(f.message, QStringLiteral("Constant code[rate] is of same name with superior constant"));
    EXPECT_EQ(f.kind, Failure::Database);
    EXPECT_EQ(f.object, static_cast<IUnknown *>(static_cast<IKTBDatabase *>(database)));

    // The database's errors name the database; an invalid code is refused, not ignored.
    for (int kind : {10, 20, 21}) {
        Failure e = failureOf([&] { consts->nameError(kind, rate); });
        EXPECT_EQ(e.kind, Failure::Database) << kind;
        EXPECT_NE(e.code, 0) << kind;
    }
    EXPECT_EQ(failureOf([&] { consts->nameError(7, rate); }).code, 0);
}

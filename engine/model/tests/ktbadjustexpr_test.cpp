#include "kvnexception.h"
#include "ktbadjustexpr.h"
#include "ktbdatabase.h"
#include "ktbdefinitionlists.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordcommands.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbtestmodel.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbadjustexpr_test {

namespace {
int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

QByteArray imageOf(const CKTBAdjustExprFieldInfos &list)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    list.saveToStream(&buffer);
    return buffer.data();
}

// Model "Business"/"Bill" with records 1..3 whose Note texts are "n1".."n3".
struct Adjust : ::testing::Test {
    CKTBModel *model = createModel(true, nullptr);
    CKTBTable *table = nullptr;
    Adjust()
    {
        model->setMode(mDesign);
        table = ktest::addTable(ktest::addDatabase(model, QStringLiteral("Business")), QStringLiteral("Bill"),
                                {{"ID", fkPrimaryKey, dtLongInt}, {"Note", fkNormalData, dtString}});
        CKTBFieldSchema *key = table->schema()->primaryKeyFieldSchema();
        CKTBFieldSchema *note = table->schema()->fieldSchemaList()->findField(QStringLiteral("Note"));
        model->setMode(mLoading);
        for (int id = 1; id <= 3; ++id) {
            CKTBRecord *r = table->createRecord();
            r->storeInteger(key, id);
            r->storeString(note, QStringLiteral("n%1").arg(id));
            table->attachRecord(-1, r);
            r->Release();
        }
        model->setMode(mOperating);
    }
    ~Adjust() override { model->Release(); }
    QString note(int id) { return table->findRecordByKey(QVariant(id))->asString(QStringLiteral("Note")); }
};
} // namespace

TEST(KTBAdjustExprFieldInfos, ImageRoundTripAndEmptyForm)
{
    CKTBAdjustExprFieldInfos empty;
    EXPECT_EQ(imageOf(empty), QByteArray(4, '\0'));

    CKTBAdjustExprFieldInfos list;
    list.add(QStringLiteral(" Business "), QStringLiteral("Bill "), QStringLiteral("Expr"), QVariant(7),
             QStringLiteral("[1]+单价"), QStringLiteral("[2]+单价"));
    list.add(QString(), QStringLiteral("T"), QStringLiteral("E"), QVariant(QStringLiteral("k")), QString(), QStringLiteral("x"));
    EXPECT_EQ(list.at(0)->info()->databaseName(), QStringLiteral("Business"));
    EXPECT_EQ(list.at(0)->info()->tableName(), QStringLiteral("Bill"));
    const QByteArray image = imageOf(list);

    CKTBAdjustExprFieldInfos back;
    back.add(QString(), QString(), QStringLiteral("old"), QVariant(1), QString(), QString());
    QBuffer in;
    in.setData(image);
    in.open(QIODevice::ReadOnly);
    back.loadFromStream(&in);
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.at(0)->fieldName, QStringLiteral("Expr"));
    EXPECT_EQ(back.at(0)->textBefore, QStringLiteral("[1]+单价"));
    EXPECT_EQ(back.at(0)->textAfter, QStringLiteral("[2]+单价"));
    EXPECT_EQ(back.at(0)->info()->recordID(), QVariant(7));
    EXPECT_EQ(back.at(1)->info()->recordID(), QVariant(QStringLiteral("k")));
    EXPECT_EQ(imageOf(back), image);
}

TEST(KTBAdjustExprFieldInfos, BrokenImagesRaiseAndLeaveTheListAsItWas)
{
    CKTBAdjustExprFieldInfos list;
    list.add(QStringLiteral("D"), QStringLiteral("T"), QStringLiteral("F"), QVariant(1), QStringLiteral("before"),
             QStringLiteral("after"));
    const QByteArray image = imageOf(list);
    QByteArray huge(image);
    huge[0] = '\xff';
    huge[1] = '\xff';
    huge[2] = '\xff';
    huge[3] = '\x7f';
    QByteArray longText(image);
    // The text-after length field sits 9 bytes before the end ("after" plus 4 length bytes).
    longText[longText.size() - 9] = '\x7f';
    for (const QByteArray &bad : {image.left(image.size() - 1), image.left(2), huge, longText}) {
        CKTBAdjustExprFieldInfos target;
        target.add(QString(), QString(), QStringLiteral("x"), QVariant(1), QString(), QString());
        QBuffer in;
        in.setData(bad);
        in.open(QIODevice::ReadOnly);
        EXPECT_NE(codeOf([&] { target.loadFromStream(&in); }), 0);
        ASSERT_EQ(target.count(), 1);
        EXPECT_EQ(target.at(0)->fieldName, QStringLiteral("x"));
    }
}

TEST_F(Adjust, NewThenOldTextsRestoreEveryField)
{
    CKTBAdjustExprFieldInfos list;
    list.add(QStringLiteral("Business"), QStringLiteral("Bill"), QStringLiteral("Note"), QVariant(1),
             QStringLiteral("n1"), QStringLiteral("n2"));
    list.add(QStringLiteral("Business"), QStringLiteral("Bill"), QStringLiteral("Note"), QVariant(2),
             QStringLiteral("n2"), QStringLiteral("n1"));
    list.applyNewTexts(model);
    EXPECT_EQ(note(1), QStringLiteral("n2"));
    EXPECT_EQ(note(2), QStringLiteral("n1"));
    EXPECT_FALSE(model->isCommandPaused());
    list.applyOldTexts(model);
    EXPECT_EQ(note(1), QStringLiteral("n1"));
    EXPECT_EQ(note(2), QStringLiteral("n2"));
    EXPECT_EQ(note(3), QStringLiteral("n3"));

    // Two entries of one field: the later text wins.
    CKTBAdjustExprFieldInfos twice;
    twice.add(QStringLiteral("Business"), QStringLiteral("Bill"), QStringLiteral("Note"), QVariant(3), QString(),
              QStringLiteral("first"));
    twice.add(QStringLiteral("Business"), QStringLiteral("Bill"), QStringLiteral("Note"), QVariant(3), QString(),
              QStringLiteral("second"));
    twice.applyToTable(table);
    EXPECT_EQ(note(3), QStringLiteral("second"));
}

TEST_F(Adjust, FailureLeavesNoFieldEmpty)
{
    CKTBAdjustExprFieldInfos list;
    list.add(QStringLiteral("Business"), QStringLiteral("Bill"), QStringLiteral("Note"), QVariant(1), QString(),
             QStringLiteral("x1"));
    list.add(QStringLiteral("Business"), QStringLiteral("Bill"), QStringLiteral("Note"), QVariant(1), QString(),
             QStringLiteral("x2"));
    list.add(QStringLiteral("Business"), QStringLiteral("Bill"), QStringLiteral("Note"), QVariant(99), QString(),
             QStringLiteral("x3"));
    EXPECT_NE(codeOf([&] { list.applyNewTexts(model); }), 0);
    EXPECT_EQ(note(1), QStringLiteral("n1"));
    EXPECT_FALSE(model->isCommandPaused());
}

} // namespace ktbadjustexpr_test

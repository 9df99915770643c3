/*
 * Follows the road a client takes, from the engine object to a model, a table and its records, and
 * checks that inserts, field changes and deletions can be undone and redone. The Road fixture
 * obtains the engine and model through their interfaces, builds the table in design mode and
 * clears the command left by the switch to operating mode. Tests then fetch the command of a step
 * right after that step and replay it. Variables are checked on the same fixture, while command
 * streaming uses a bare model without one.
 */
#include "kmemorystream.h"
#include "ktbadjustexpr.h"
#include "ktbcommandcenter.h"
#include "ktbconstants.h"
#include "ktbdatabase.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordcommands.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbvariables.h"
#include "ktbtestmodel.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbmodelroad_test {

namespace {
// From the engine object to an operating model with table "Bill" (ID key, Name, Qty) in
// database "Business".
struct Road : ::testing::Test {
    IKTBEngine *engine = nullptr;
    IKTBModel *modelIntf = nullptr;
    CKTBModel *model = nullptr;
    CKTBTable *table = nullptr;

    void SetUp() override
    {
        // ASSERT leaves SetUp at once and the test body is skipped, but TearDown still runs, hence
        // its null checks.
        ASSERT_EQ(ktbGetEngine(&engine), 0);
        ASSERT_NE(engine, nullptr);
        modelIntf = engine->createModel(true, nullptr);
        ASSERT_NE(modelIntf, nullptr);
        // The cast gives a second view of the same object and adds no reference, so only modelIntf
        // is released.
        model = dynamic_cast<CKTBModel *>(modelIntf);
        ASSERT_NE(model, nullptr);
        model->setMode(mDesign);
        table = ktest::addTable(ktest::addDatabase(model, QStringLiteral("Business")), QStringLiteral("Bill"),
                                {{"ID", fkPrimaryKey, dtLongInt}, {"Name", fkNormalData, dtString}, {"Qty", fkNormalData, dtLongInt}});
        model->setMode(mOperating);
        ASSERT_EQ(model->mode(), mOperating);
        // The switch to running is a command of its own; the tests start after it.
        if (model->canFetchCommand())
            model->fetchCommand()->Release();
    }
    void TearDown() override
    {
        // The model goes before the engine that created it.
        if (modelIntf)
            modelIntf->Release();
        if (engine)
            engine->Release();
    }

    // No ID is set here; the tests expect inserted records to be numbered from 0. The caller owns
    // the returned reference and releases it after the insert.
    CKTBRecord *newRecord(const char *name, int qty)
    {
        CKTBRecord *r = table->createRecord();
        r->setValue(QStringLiteral("Name"), QString::fromLatin1(name));
        r->setValue(QStringLiteral("Qty"), qty);
        return r;
    }
    // ID, then position checked against the index.
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (int i = 0; i < table->recordCount(); ++i) {
            EXPECT_EQ(table->recordAt(i)->recNo64(), i);
            out.push_back(table->recordAt(i)->id());
        }
        return out;
    }
    // The row is a position, not an ID, and the field is a schema index: 1 is Name and 2 is Qty.
    // Numbers come back as text, so 20 reads as "20".
    QString text(int row, int field) { return table->recordAt(row)->fieldAsVariant(table->schema()->fieldSchemaAt(field)).toString(); }
    IKTBCommand *fetch() { return model->canFetchCommand() ? model->fetchCommand() : nullptr; }
};
} // namespace

TEST_F(Road, InsertThroughTheModelChangeUndoRedo)
{
    // -1 appends.
    std::vector<CKTBRecord *> made{newRecord("a", 1), newRecord("b", 2), newRecord("c", 3)};
    QVector<CKTBRecord *> records(made.begin(), made.end());
    model->insertRecords(records, QVariantList{-1, -1, -1}, nullptr, true);
    // The table keeps the inserted records alive, so the test can give up its own references here.
    for (CKTBRecord *r : made)
        r->Release();
    ASSERT_EQ(table->recordCount(), 3);
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(text(2, 1), QStringLiteral("c"));
    // The three records form one command: a single undo below empties the table.
    IKTBCommand *inserts = fetch();
    ASSERT_NE(inserts, nullptr);

    table->recordAt(1)->setValue(QStringLiteral("Qty"), 20);
    EXPECT_EQ(text(1, 2), QStringLiteral("20"));
    IKTBCommand *change = fetch();
    ASSERT_NE(change, nullptr) << "a field change in the operating period records no command";

    change->undo();
    EXPECT_EQ(text(1, 2), QStringLiteral("2"));
    change->redo();
    EXPECT_EQ(text(1, 2), QStringLiteral("20"));
    // Qty returns to 2 before the inserts are undone, so the commands are unwound in reverse order
    // and the later redo is expected to bring back 2, not 20.
    change->undo();

    inserts->undo();
    EXPECT_EQ(table->recordCount(), 0);
    inserts->redo();
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(text(0, 1), QStringLiteral("a"));
    EXPECT_EQ(text(1, 2), QStringLiteral("2"));
    EXPECT_EQ(text(2, 1), QStringLiteral("c"));
    change->Release();
    inserts->Release();
}

TEST_F(Road, MissingPositionIsNoRecordID)
{
    CKTBRecord *first = newRecord("a", 1);
    model->insertRecords(QVector<CKTBRecord *>{first}, QVariantList{-1}, nullptr, true);
    first->Release();
    CKTBRecord *second = newRecord("b", 2);
    // Record 0 exists, yet an invalid position must not be read as its ID.
    EXPECT_ANY_THROW(model->insertRecords(QVector<CKTBRecord *>{second}, QVariantList{QVariant()}, nullptr, true));
    second->Release();
    EXPECT_EQ(ids(), (std::vector<int>{0}));
}

TEST_F(Road, DeleteThroughTheModelUndoesInPlace)
{
    std::vector<CKTBRecord *> made{newRecord("a", 1), newRecord("b", 2), newRecord("c", 3), newRecord("d", 4)};
    // An empty key list appends the records in the given order, so ID and position agree from 0 to
    // 3.
    model->insertRecords(QVector<CKTBRecord *>(made.begin(), made.end()), QVariantList(), nullptr, true);
    for (CKTBRecord *r : made)
        r->Release();
    // The insert command is taken off first, so the next fetch returns the deletion.
    if (IKTBCommand *c = fetch())
        c->Release();
    model->deleteRecords(QVector<CKTBRecord *>{table->recordAt(1), table->recordAt(2)});
    EXPECT_EQ(ids(), (std::vector<int>{0, 3}));
    IKTBCommand *removal = fetch();
    ASSERT_NE(removal, nullptr);
    // Records 1 and 2 were neighbours, so undo has to restore their order to each other as well as
    // their place between 0 and 3.
    removal->undo();
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(text(2, 1), QStringLiteral("c"));
    removal->redo();
    EXPECT_EQ(ids(), (std::vector<int>{0, 3}));
    removal->Release();
}

TEST_F(Road, VariablesAndConstants)
{
    IKTBVariable *first = model->declareVariable(QStringLiteral("Rate"), 2);
    ASSERT_NE(first, nullptr);
    // Declaring a name twice is allowed and yields two separate objects.
    IKTBVariable *second = model->declareVariable(QStringLiteral("Rate"), 2);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    IKTBVariable *found = model->findVariable(QStringLiteral("Rate"));
    EXPECT_EQ(found, first); // the earliest declaration still filed
    EXPECT_EQ(model->findVariable(QStringLiteral("Missing")), nullptr);
    // findVariable hands out a reference of its own, so the first variable is released twice,
    // through found and through first.
    found->Release();
    second->Release();
    first->Release();

    IKTBConstDefs *constants = model->constDefs();
    ASSERT_NE(constants, nullptr);
    constants->Release();
}

TEST(RoadCommands, DeleteCommandKeepsItsAdjustments)
{
    CKTBModel *model = createModel(true, nullptr);
    auto *command = new CKTBDeleteRecordCommand(model);
    static_cast<IKTBCommand *>(command)->AddRef();
    auto *list = new CKTBAdjustExprFieldInfos();
    list->add(QStringLiteral("Business"), QStringLiteral("Bill"), QStringLiteral("Total"), 7,
              QStringLiteral("Row(3).Qty"), QStringLiteral("Row(2).Qty"));
    command->setAdjustments(list);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    command->saveToDevice(&buffer);
    // The bytes that include the adjustment are kept for the cut stream further down.
    const QByteArray with = buffer.data();

    auto *loaded = new CKTBDeleteRecordCommand(model);
    static_cast<IKTBCommand *>(loaded)->AddRef();
    // Saving leaves the buffer at its end; without going back to the start there would be nothing
    // to read.
    buffer.seek(0);
    loaded->loadFromDevice(&buffer);
    ASSERT_NE(loaded->adjustments(), nullptr);
    ASSERT_EQ(loaded->adjustments()->count(), 1);
    EXPECT_EQ(loaded->adjustments()->at(0)->fieldName, QStringLiteral("Total"));

    // A stream without a list deletes the one the command had; a cut stream raises.
    command->setAdjustments(nullptr);
    QBuffer plain;
    plain.open(QIODevice::ReadWrite);
    command->saveToDevice(&plain);
    plain.seek(0);
    // Loading into the command that already holds one adjustment shows that the old list is
    // dropped rather than kept.
    loaded->loadFromDevice(&plain);
    EXPECT_EQ(loaded->adjustments(), nullptr);
    QBuffer cut;
    // Three bytes short of a complete stream, so the load runs out of data and has to throw
    // instead of accepting a partial command.
    cut.setData(with.left(with.size() - 3));
    cut.open(QIODevice::ReadOnly);
    EXPECT_ANY_THROW(loaded->loadFromDevice(&cut));

    // Both commands were created with this model, so they are released before it.
    static_cast<IKTBCommand *>(loaded)->Release();
    static_cast<IKTBCommand *>(command)->Release();
    model->Release();
}

} // namespace ktbmodelroad_test

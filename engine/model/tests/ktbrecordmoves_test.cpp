// Record moves as undoable commands.
#include "kmemorystream.h"
#include "ktbadjustexpr.h"
#include "ktbdatabase.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordcommands.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "kvnexception.h"
#include "ktbtestmodel.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrecordmoves_test {

namespace {
// An operating model with table "T" (ID, Qty, E) of five records.
struct Moves : ::testing::Test {
    IKTBEngine *engine = nullptr;
    CKTBModel *model = nullptr;
    CKTBTable *table = nullptr;

    void SetUp() override
    {
        ktbGetEngine(&engine);
        model = dynamic_cast<CKTBModel *>(engine->createModel(true, nullptr));
        model->setMode(mDesign);
        table = ktest::addTable(ktest::addDatabase(model, QStringLiteral("D")), QStringLiteral("T"),
                                {{"ID", fkPrimaryKey, dtLongInt}, {"Qty", fkNormalData, dtLongInt}, {"E", fkExpr, dtLongInt}},
                                [](CKTBTableSchema *schema) { schema->setRowRefEnable(true); });
        model->setMode(mOperating);
        QVector<CKTBRecord *> records;
        for (int i = 0; i < 5; ++i) {
            CKTBRecord *r = table->createRecord();
            r->setValue(QStringLiteral("Qty"), 10 * (i + 1));
            records << r;
        }
        model->insertRecords(records, QVariantList{-1, -1, -1, -1, -1}, nullptr, true);
        for (CKTBRecord *r : records)
            r->Release();
        drain();
    }
    void TearDown() override
    {
        model->Release();
        engine->Release();
    }
    void drain()
    {
        while (model->canFetchCommand())
            model->fetchCommand()->Release();
    }
    IKTBCommand *fetch() { return model->canFetchCommand() ? model->fetchCommand() : nullptr; }
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (int i = 0; i < table->recordCount(); ++i)
            out.push_back(table->recordAt(i)->id());
        return out;
    }
};
} // namespace

TEST_F(Moves, AMoveIsUndoneNextToItsOldNeighbour)
{
    table->move(3, 1);
    EXPECT_EQ(ids(), (std::vector<int>{0, 3, 1, 2, 4}));
    IKTBCommand *command = fetch();
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->commandID(), KTBCommandID::MoveRecord);
    auto *move = dynamic_cast<CKTBMoveRecordCommand *>(command);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->placeID().toInt(), 2) << "the neighbour on the side the record leaves";
    EXPECT_EQ(move->targetID().toInt(), 1);
    EXPECT_EQ(move->adjustments(), nullptr) << "no text names a row";

    table->move(0, 4); // moves in between do not matter
    drain();
    command->undo();
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4, 0}));
    command->redo();
    EXPECT_EQ(ids(), (std::vector<int>{3, 1, 2, 4, 0}));

    // The saved command replays as the recorded one.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    command->saveToDevice(&buffer);
    IKTBCommand *loaded = model->createCommand(KTBCommandID::MoveRecord);
    ASSERT_NE(loaded, nullptr);
    buffer.seek(2); // the command ID picks the factory
    loaded->loadFromDevice(&buffer);
    EXPECT_EQ(buffer.pos(), buffer.size());
    loaded->undo();
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4, 0}));
    loaded->Release();
    command->Release();
}

TEST_F(Moves, ARefusedOrEqualMoveRecordsNothing)
{
    table->move(2, 2);
    EXPECT_EQ(fetch(), nullptr);
}

} // namespace ktbrecordmoves_test

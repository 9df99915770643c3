/*
 * Tests the registered command factories and the commands they create, using the engine's own
 * registry and a recording model. Groups are saved to a buffer and loaded back, which sends each
 * stored ID through the registry again. The remaining tests cover the errors for unknown IDs,
 * duplicate IDs and texts that are too long.
 */
#include "ktbcommandfactories.h"
#include "ktbcommandcenter.h"
#include "ktbenginesvr.h"
#include "ktbexception.h"
#include "ktbmodel.h"
#include "ktbmodelcommands.h"
#include "ktbrecordcommands.h"
#include <QBuffer>
#include <QUuid>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbcommandfactories_test {

namespace {
struct Fixture : ::testing::Test {
    void SetUp() override
    {
        ktbGetEngine(nullptr);
        model = createModel(true, nullptr);
    }
    void TearDown() override { model->Release(); }
    CKTBModel *model = nullptr;
};

// Returns 0 when nothing is raised. Exceptions other than KTBException are not caught and fail the
// test.
int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KTBException &e) {
        return e.code();
    }
    return 0;
}
} // namespace

TEST_F(Fixture, EveryRegisteredIDCreatesItsCommand)
{
    for (int id : {0, 1, 2, 3, 4, 5, 100, 101, 102, 103, 104, 200, 201, 202}) {
        IKTBCommandFactory *factory = ktbFindCommandFactory(uint16_t(id));
        ASSERT_NE(factory, nullptr) << id;
        // The ID a factory is found under, the one it reports and the one its command reports must
        // agree, because a stream stores nothing but this number to identify the command.
        EXPECT_EQ(factory->commandID(), id);
        IKTBCommand *command = factory->createCommand(model->modelIntf());
        ASSERT_NE(command, nullptr);
        command->AddRef();
        EXPECT_EQ(command->commandID(), id);
        EXPECT_FALSE(command->isTransient());
        command->Release();
    }
}

TEST_F(Fixture, UnknownAndDuplicateIDsRaise)
{
    EXPECT_EQ(codeOf([&] { model->createCommand(999); }), 12003);
    CKTBUpdateFieldCommandFactory second;
    EXPECT_EQ(codeOf([&] { ktbEngineSvr()->registerCommandFactory(&second); }), 12002);
    // The refused factory must not replace the registered one. It is a local object, so a registry
    // that kept it would hold a dangling pointer after this test.
    EXPECT_NE(ktbFindCommandFactory(3), static_cast<IKTBCommandFactory *>(&second));
}

TEST_F(Fixture, GroupRoundTripKeepsIDsTextsAndData)
{
    auto *group = new CKTBCommandGroup(model);
    group->AddRef();
    auto *sort = new CKTBTableSortCommand(model);
    sort->setTableName(QStringLiteral("T"));
    sort->setOrders({1, 2, 3}, {3, 1, 2});
    group->append(sort);
    auto *move = new CKTBMoveTableCommand(model);
    move->setDatabaseName(QStringLiteral("D"));
    move->setIndexes(1, 4);
    move->setNote(QStringLiteral("note"));
    group->append(move);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    group->saveToDevice(&out);

    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    qint16 id = -1;
    // Takes the group's 2-byte ID off the stream, since loadFromDevice starts behind it.
    in.read(reinterpret_cast<char *>(&id), 2);
    EXPECT_EQ(id, 0);
    auto *loaded = new CKTBCommandGroup(model);
    loaded->AddRef();
    loaded->loadFromDevice(&in);
    ASSERT_EQ(loaded->count(), 2);
    auto *sort2 = dynamic_cast<CKTBTableSortCommand *>(loaded->at(0));
    auto *move2 = dynamic_cast<CKTBMoveTableCommand *>(loaded->at(1));
    ASSERT_TRUE(sort2 && move2);
    // The text is built from the table name, so it also shows that the name T survived the round
    // trip.
    EXPECT_EQ(sort2->undoText(), QStringLiteral("Undo sorting operation of table [T]"));
    EXPECT_EQ(move2->fromIndex(), 1);
    EXPECT_EQ(move2->toIndex(), 4);
    EXPECT_EQ(move2->note(), QStringLiteral("note"));
    // The group's text comes from its last command, the table move, with dots added.
    EXPECT_EQ(loaded->undoText(), QStringLiteral("Undo moving a table..."));
    loaded->Release();
    group->Release();
}

TEST_F(Fixture, GroupStreamNamingUnknownIDRaises)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    CKTBMoveDatabaseCommand head(model);
    // The qualified call bypasses the override of the derived class, so just the part common to
    // commands is written and the rest of the group can be built by hand.
    head.CKTBCommand::saveToDevice(&out); // id and three empty texts
    const int count = 1;
    out.write(reinterpret_cast<const char *>(&count), 4);
    const qint16 bad = 999;
    // The stream is now 2 + 12 + 4 + 2 = 20 bytes: a head, a count of one, and an ID with no
    // factory. Loading must raise before it needs any data of that command.
    out.write(reinterpret_cast<const char *>(&bad), 2);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    // Skips the ID of head, so it does not matter that it names a different command than the group
    // being loaded.
    in.seek(2);
    auto *group = new CKTBCommandGroup(model);
    group->AddRef();
    EXPECT_EQ(codeOf([&] { group->loadFromDevice(&in); }), 12003);
    EXPECT_EQ(group->count(), 0);
    group->Release();
}

TEST_F(Fixture, LongShortTextRaisesAndKeysShowThemselves)
{
    CKTBMoveTableCommand move(model);
    // 256 characters is one more than a single byte can count; saving must raise instead of
    // cutting the name short.
    move.setDatabaseName(QString(256, QLatin1Char('x')));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(codeOf([&] { move.saveToDevice(&out); }), 27);

    CKTBUpdateFieldCommand update(model);
    const QUuid key = QUuid::createUuid();
    update.infoObject()->setTableName(QStringLiteral("T"));
    update.infoObject()->setRecordID(QVariant::fromValue(key));
    update.setFieldName(QStringLiteral("F"));
    // The key is new on each run, so the expected text is built from it. A record ID holding a
    // QUuid must appear in its string form.
    EXPECT_EQ(update.redoText(),
              QStringLiteral("Table[T] RecordID=%1 Field[F] replace original value by new value").arg(key.toString()));
}

} // namespace ktbcommandfactories_test

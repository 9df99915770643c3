/*
 * Runs record changes on a table inside a model and replays them through the commands the model
 * hands out. Each test changes the table, fetches a command covering what was done since the last
 * fetch, then undoes and redoes it while comparing ids, record numbers and field values. Fetching
 * at the right moment matters, because it decides which changes share one command.
 */
#include "kvnexception.h"
#include "ktbcommandcenter.h"
#include "ktbdatabase.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbtestmodel.h"
#include <gtest/gtest.h>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbtablemodel_test {

namespace {
// A model with database "Business" and keyed table "Bill" (ID, Name) in operating mode.
struct TableInModel : ::testing::Test {
    CKTBModel *model = createModel(true, nullptr);
    CKTBTable *table = nullptr;

    TableInModel()
    {
        // Databases, tables and fields are defined at design level; records are worked on after
        // the switch to operating.
        model->setMode(mDesign);
        table = ktest::addTable(ktest::addDatabase(model, QStringLiteral("Business")), QStringLiteral("Bill"),
                                {{"ID", fkPrimaryKey, dtLongInt}, {"Name", fkNormalData, dtString}});
        model->setMode(mOperating);
        // A test before this one may have started the engine: the cases undo only their own.
        ktest::dropCommands(model);
    }
    ~TableInModel() override { model->Release(); }

    // Returns the ids in list order and checks on the way that each record number equals its
    // position, so every comparison of ids also proves the renumbering.
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (int i = 0; i < table->recordCount(); ++i) {
            EXPECT_EQ(table->recordAt(i)->recNo64(), i);
            out.push_back(table->recordAt(i)->id());
        }
        return out;
    }
    // Reads the field at index 1, which is Name only while the layout is ID, Name. A field
    // inserted before it would be read instead.
    QString nameAt(int i) { return table->recordAt(i)->fieldAsVariant(table->schema()->fieldSchemaAt(1)).toString(); }
    // The client's command for what was done since the last fetch; one reference.
    IKTBCommand *fetch()
    {
        // Gives nullptr when nothing is waiting; otherwise the caller must release the command.
        return model->canFetchCommand() ? model->fetchCommand() : nullptr;
    }
};
} // namespace

TEST_F(TableInModel, AppendChangeUndoRedoThroughTheModel)
{
    CKTBFieldSchema *name = table->schema()->fieldSchemaAt(1);
    for (const char *text : {"a", "b", "c"}) {
        IKTBRecord *r = table->newRecord();
        r->setValue(QStringLiteral("Name"), QString::fromLatin1(text));
        table->append(r);
        r->Release();
    }
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2}));
    IKTBRecord *second = table->findByID(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->recNo(), 1);
    // findByID hands out a reference that has to be released, unlike findRecordByID further down.
    second->Release();
    // Closes the first step: the three appends end up in one command, and the change of the name
    // below goes into the next.
    IKTBCommand *inserts = fetch();
    ASSERT_NE(inserts, nullptr);

    table->recordAt(1)->setValue(QStringLiteral("Name"), QStringLiteral("B"));
    EXPECT_EQ(nameAt(1), QStringLiteral("B"));
    IKTBCommand *change = fetch();
    ASSERT_NE(change, nullptr);

    change->undo();
    EXPECT_EQ(nameAt(1), QStringLiteral("b"));
    change->redo();
    EXPECT_EQ(nameAt(1), QStringLiteral("B"));
    // The later command is undone before the earlier one, so that the inserts are taken back from
    // the state they left, with the name at "b".
    change->undo();

    inserts->undo();
    EXPECT_EQ(table->recordCount(), 0);
    EXPECT_EQ(table->findByID(1), nullptr);
    // Redo brings the records back with their old ids, positions and values rather than as new
    // ones.
    inserts->redo();
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(nameAt(0), QStringLiteral("a"));
    EXPECT_EQ(nameAt(1), QStringLiteral("b"));
    EXPECT_EQ(nameAt(2), QStringLiteral("c"));
    CKTBRecord *third = table->findRecordByID(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->recNo64(), 2);
    (void)name;
    change->Release();
    inserts->Release();
}

// New records share the layout of the first one made, until the table is designed again: fields
// added in between are laid out, defaulted and written in the records made afterwards.
TEST_F(TableInModel, NewRecordsFollowTheSchemaAfterItIsDesignedAgain)
{
    for (const char *text : {"a", "b"}) {
        // These records are never appended. They only cause the first layout to be made before the
        // redesign, and so the count at the end is 2, not 4.
        IKTBRecord *r = table->newRecord();
        r->setValue(QStringLiteral("Name"), QString::fromLatin1(text));
        EXPECT_EQ(r->asString(QStringLiteral("Name")), QString::fromLatin1(text));
        r->Release();
    }
    model->setMode(mDesign);
    CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
    // Index 1 puts Qty between ID and Name; Note then goes in at index 3, giving ID, Qty, Name,
    // Note.
    CKTBFieldSchema *qty = fields->insertField(1, fkNormalData);
    qty->setFieldName(QStringLiteral("Qty"));
    qty->setDataType(dtDouble);
    CKTBFieldSchema *note = fields->insertField(3, fkNormalData);
    note->setFieldName(QStringLiteral("Note"));
    note->setDataType(dtString);
    // The default is an expression, so the text carries its own quotes inside the string.
    note->setDefaultExpr(QStringLiteral("'n/a'"));
    model->setMode(mOperating);
    while (model->canFetchCommand())
        model->fetchCommand()->Release();
    for (const char *text : {"c", "d"}) {
        IKTBRecord *r = table->newRecord();
        // Defaults are in place as soon as the record is made, before it is appended; a field
        // without one starts as null.
        EXPECT_TRUE(r->isNull(QStringLiteral("Qty")));
        EXPECT_EQ(r->asString(QStringLiteral("Note")), QStringLiteral("n/a"));
        r->setValue(QStringLiteral("Name"), QString::fromLatin1(text));
        r->setAsFloat(QStringLiteral("Qty"), 2.5);
        table->append(r);
        r->Release();
    }
    ASSERT_EQ(table->recordCount(), 2);
    for (int i = 0; i < 2; ++i) {
        IKTBRecord *r = table->records(i);
        EXPECT_EQ(r->asString(QStringLiteral("Name")), QString::fromLatin1(i ? "d" : "c"));
        EXPECT_EQ(r->asFloat(QStringLiteral("Qty")), 2.5);
        EXPECT_EQ(r->asString(QStringLiteral("Note")), QStringLiteral("n/a"));
        r->Release();
    }
}

TEST_F(TableInModel, RemoveGoesThroughTheModelAndUndoes)
{
    for (int i = 0; i < 3; ++i) {
        IKTBRecord *r = table->newRecord();
        table->append(r);
        r->Release();
    }
    // Takes the appends out of the way, so that the next command holds the removal alone.
    if (IKTBCommand *c = fetch())
        c->Release();
    table->removeAt(1);
    EXPECT_EQ(ids(), (std::vector<int>{0, 2}));
    IKTBCommand *removal = fetch();
    ASSERT_NE(removal, nullptr);
    // The record returns to the middle with id 1, not to the end.
    removal->undo();
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2}));
    removal->redo();
    EXPECT_EQ(ids(), (std::vector<int>{0, 2}));
    removal->Release();
}

} // namespace ktbtablemodel_test

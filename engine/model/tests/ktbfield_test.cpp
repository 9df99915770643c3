/*
 * Covers how a field converts and checks what is written to it, and what a change sets off inside
 * a model. The first tests use a bare table and check that a refused write keeps the old value.
 * The FieldInModel tests write through a record of a running model, where a change passes the
 * before handler and the uniqueness check, is stored, updates the index, calls the after handler
 * and is recorded as a command. They then compare value, index, handler calls and command to see
 * that these agree after success, refusal and failure.
 */
#include "ktbrecord.h"
#include "kconvert.h"
#include "ktbdefinitionlists.h"
#include "ktbfield.h"
#include "ktbindexfiles.h"
#include "ktbfieldschema.h"
#include "ktbenumfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <vector>

#include "ktbtablefixture.h"
#include "kvnexception.h"
#include "ktbcommandcenter.h"
#include "ktbdatabase.h"
#include "ktbeventcontainers.h"
#include "ktbeventlists.h"
#include "ktbmodel.h"
#include "ktbrecordcommands.h"
#include "ktbtables.h"
#include "ktbtestmodel.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbfield_test {

TEST(KTBField, TextAndVariantWritesByDataType)
{
    TableFixture t({{"B", fkNormalData, dtBoolean}, {"L", fkNormalData, dtLongInt}, {"BY", fkNormalData, dtByte}});
    RecordRef r(t.newRecord());
    FieldRef b(r.r, "B"), l(r.r, "L"), by(r.r, "BY");
    // Blanks around the text are ignored, and a single letter is enough for true.
    b->setAsString(QStringLiteral(" t "));
    EXPECT_TRUE(b->asBoolean());
    EXPECT_EQ(codeOf([&] { b->setAsString(QStringLiteral("yes")); }), KTBCode::InvalidBooleanValue);
    // The message shows the text in upper case, not as it was passed in.
    EXPECT_TRUE(messageOf([&] { b->setAsString(QStringLiteral("yes")); }).contains(QStringLiteral("Invalid Boolean value[YES]")));

    // Fractions are cut off toward zero, neither rounded nor floored: -2.9 gives -2, not -3.
    struct { double in; int32_t out; } truncs[] = {{2.9, 2}, {-2.9, -2}, {0.4, 0}};
    for (const auto &c : truncs) {
        l->setValue(QVariant(c.in));
        EXPECT_EQ(l->asInteger(), c.out) << c.in;
    }
    by->setAsInteger(255);
    EXPECT_EQ(codeOf([&] { by->setAsInteger(256); }), KTBCode::ValueOutOfBounds);
    EXPECT_TRUE(messageOf([&] { by->setAsInteger(256); }).contains(QStringLiteral("[0, 255]")));
    // Still the 255 from before: the range is checked before anything is stored.
    EXPECT_EQ(by->asInteger(), 255);
}

TEST(KTBField, StringOfSizeZeroTakesUpTo65535)
{
    TableFixture t({{"S", fkNormalData, dtString}});
    RecordRef r(t.newRecord());
    FieldRef s(r.r, "S");
    // Exactly at the limit; one more character is refused, and the long text already stored stays
    // whole.
    const QString longest(65535, QLatin1Char('x'));
    s->setAsString(longest);
    EXPECT_EQ(s->asString().size(), 65535);
    EXPECT_EQ(codeOf([&] { s->setAsString(longest + QLatin1Char('y')); }), KTBCode::StringLengthExceeded);
    EXPECT_EQ(s->asString().size(), 65535);
}

TEST(KTBField, EnumerationNamesGiveTheirValues)
{
    // The callback receives the base type. static_cast does no check at run time, so the cast
    // holds only because the field is declared as fkEnum.
    TableFixture t({{"E", fkEnum, dtLongInt, [](CKTBFieldSchema *fs) {
                         static_cast<IKTBEnumFieldSchema *>(static_cast<CKTBEnumFieldSchema *>(fs))
                             ->setEnumNames(QStringLiteral("10=A\r20=B"));
                     }}});
    RecordRef r(t.newRecord());
    FieldRef e(r.r, "E");
    // Blanks are trimmed before the names are compared, but case counts: " B " gives 20, while "b"
    // is refused and leaves 20 in place.
    e->setAsString(QStringLiteral(" B "));
    EXPECT_EQ(e->asInteger(), 20);
    EXPECT_EQ(codeOf([&] { e->setAsString(QStringLiteral("b")); }), KTBCode::InvalidEnumeration);
    EXPECT_EQ(e->asInteger(), 20);
}

// ---- field changes inside a model ----

namespace {
// The handlers are members of the fixture, so their lifetime does not follow references: AddRef
// and Release report a constant 1 and delete nothing.
template <class I> struct StackHandler : I {
    HRESULT QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

struct BeforeUpdate : StackHandler<IKTBBeforeUpdateFieldEvent> {
    int calls = 0;
    bool refuse = false;
    void onEvent(IKTBField *, QVariant *, int32_t, bool *accept) override
    {
        ++calls;
        // accept is touched only to refuse; otherwise the value set by the caller stands.
        if (refuse)
            *accept = false;
    }
};
struct AfterUpdate : StackHandler<IKTBAfterUpdateFieldEvent> {
    int calls = 0;
    bool fail = false;
    void onEvent(IKTBField *, int32_t) override
    {
        ++calls;
        // Runs once the new value is stored, so this simulates a failure too late to prevent the
        // write.
        if (fail)
            throw KVNException(QStringLiteral("after handler failed"), 99);
    }
};

// Database "Business", table "Bill" (ID key, unique Code text, Qty integer), records 7 and 8.
struct FieldInModel : ::testing::Test {
    CKTBModel *model = createModel(true, nullptr);
    CKTBTable *table = nullptr;
    BeforeUpdate before;
    AfterUpdate after;

    FieldInModel()
    {
        // The order matters: the schema, with its unique field, is built in design mode, and
        // records are added only after the switch to operating mode.
        model->setMode(mDesign);
        table = ktest::addTable(ktest::addDatabase(model, QStringLiteral("Business")), QStringLiteral("Bill"),
                                {{"ID", fkPrimaryKey, dtLongInt}, {"Code", fkNormalData, dtString}, {"Qty", fkNormalData, dtLongInt}},
                                [](CKTBTableSchema *schema) { schema->fieldSchemaList()->findField(QStringLiteral("Code"))->setIsUnique(true); });
        model->setMode(mOperating);
        QVector<CKTBRecord *> records;
        for (int id : {7, 8}) {
            CKTBRecord *r = table->createRecord();
            r->storeInteger(table->schema()->primaryKeyFieldSchema(), id);
            records << r;
        }
        model->insertRecordList(records, QVariantList());
        // Gives back the reference from createRecord(); from here on the records are reached
        // through the table.
        for (CKTBRecord *r : records)
            r->Release();
        for (int i = 0; i < 2; ++i) {
            table->recordAt(i)->setValue(QStringLiteral("Code"), QStringLiteral("C%1").arg(i));
            table->recordAt(i)->setValue(QStringLiteral("Qty"), 3);
        }
        // Drops what the setup recorded, and the handlers are added only afterwards, so a test
        // starts with no pending command and with both call counts at 0.
        dropCommands();
        table->schema()->fieldEventsObject()->beforeUpdateFieldList()->add(&before, QStringLiteral("b"), false);
        table->schema()->fieldEventsObject()->afterUpdateFieldList()->add(&after, QStringLiteral("a"), false);
    }
    // The body runs before the members are destroyed, so before and after still exist while the
    // model lets go of them.
    ~FieldInModel() override { model->Release(); }

    void dropCommands()
    {
        // fetchCommand() passes a reference to the caller, hence the Release. This one fetch has
        // to leave the model without commands, because tests expect canFetchCommand() to be false
        // when they change nothing.
        if (model->canFetchCommand())
            model->fetchCommand()->Release();
    }
    QVariant value(int row, const char *name)
    {
        // Any name other than Code reads Qty, so a further field needs its own case here.
        const int column = QByteArray(name) == "Code" ? 1 : 2;
        return table->recordAt(row)->fieldAsVariant(table->schema()->fieldSchemaAt(column));
    }
};
} // namespace

TEST_F(FieldInModel, ChangeRecordsOneUpdateCommandThatUndoesAndRedoes)
{
    table->recordAt(0)->setValue(QStringLiteral("Qty"), 5);
    EXPECT_EQ(after.calls, 1);
    ASSERT_TRUE(model->canFetchCommand());
    IKTBCommand *command = model->fetchCommand();
    IKTBUpdateFieldCommand *update = nullptr;
    // QueryInterface adds a reference of its own: update and command are released separately, and
    // command stays usable for undo and redo.
    ASSERT_EQ(command->QueryInterface(IID_IKTBUpdateFieldCommand, reinterpret_cast<void **>(&update)), S_OK);
    EXPECT_EQ(update->fieldName(), QStringLiteral("Qty"));
    IKTBRecordCommandInfo *info = update->info();
    EXPECT_EQ(info->databaseName(), QStringLiteral("Business"));
    EXPECT_EQ(info->tableName(), QStringLiteral("Bill"));
    EXPECT_EQ(info->recordIDAsInteger(), 7);
    info->Release();
    update->Release();

    command->undo();
    EXPECT_EQ(value(0, "Qty").toInt(), 3);
    command->redo();
    EXPECT_EQ(value(0, "Qty").toInt(), 5);
    command->undo();
    EXPECT_EQ(value(0, "Qty").toInt(), 3);
    // Undo and redo write through the field without recording commands of their own.
    EXPECT_FALSE(model->canFetchCommand());
    EXPECT_EQ(value(1, "Qty").toInt(), 3);
    command->Release();
}

TEST_F(FieldInModel, SameValueRaisesNoEventsAndRecordsNothing)
{
    table->recordAt(0)->setValue(QStringLiteral("Qty"), 3);
    table->recordAt(0)->setValue(QStringLiteral("Code"), QStringLiteral("C0"));
    // Not even the before handler is called: the comparison with the held value comes ahead of the
    // events.
    EXPECT_EQ(before.calls, 0);
    EXPECT_EQ(after.calls, 0);
    EXPECT_FALSE(model->canFetchCommand());
}

TEST_F(FieldInModel, DuplicateInUniqueFieldIsRefusedAndLeavesNoTrace)
{
    int code = 0;
    try {
        table->recordAt(1)->setValue(QStringLiteral("Code"), QStringLiteral("C0"));
    } catch (const KVNException &e) {
        code = e.code();
    }
    // The refusal must come before the store, the after handler and the recording, so row 1 keeps
    // C1 and no command is left to undo.
    EXPECT_EQ(code, 6004);
    EXPECT_EQ(value(1, "Code").toString(), QStringLiteral("C1"));
    EXPECT_EQ(after.calls, 0);
    EXPECT_FALSE(model->canFetchCommand());
}

TEST_F(FieldInModel, ProviderKeyNamesTableRecordAndField)
{
    CKTBField *qty = table->recordAt(0)->fieldRefByName(QStringLiteral("Qty"));
    ASSERT_NE(qty, nullptr);
    // The middle part is the record's key value 7, not its row 0.
    EXPECT_EQ(qty->providerKey(), QStringLiteral("#Bill.7.Qty"));
    qty->Release();
}

namespace {
// The record the Code index holds under a value; null when none.
CKTBRecord *indexed(CKTBTable *table, const char *code)
{
    // Null comes back both when the index is absent and when no node has this key, so a test that
    // relies on null should first check that the index exists.
    CKTBIndexFile *file = table->indexFileList()->find(1);
    CKTBIndexTreeNode *node = file ? file->find(QString::fromLatin1(code)) : nullptr;
    return node ? node->data->first() : nullptr;
}
} // namespace

TEST_F(FieldInModel, IndexFollowsAcceptedAndRefusedChanges)
{
    ASSERT_NE(table->indexFileList()->find(1), nullptr) << "a unique field keeps an index";
    CKTBRecord *r0 = table->recordAt(0);
    ASSERT_EQ(indexed(table, "C0"), r0);

    // The record has to move from key C0 to X; a leftover C0 would point to a record that no
    // longer holds it.
    r0->setValue(QStringLiteral("Code"), QStringLiteral("X"));
    EXPECT_EQ(indexed(table, "X"), r0);
    EXPECT_EQ(indexed(table, "C0"), nullptr);

    // Refused by a handler, by uniqueness, and failing after the store: the index always keys
    // the record by the value it holds.
    before.refuse = true;
    // A refusal by the handler is silent: setValue() returns normally, whereas the duplicate below
    // raises 6004.
    r0->setValue(QStringLiteral("Code"), QStringLiteral("Y"));
    before.refuse = false;
    EXPECT_EQ(codeOf([&] { r0->setValue(QStringLiteral("Code"), QStringLiteral("C1")); }), 6004);
    EXPECT_EQ(value(0, "Code").toString(), QStringLiteral("X"));
    EXPECT_EQ(indexed(table, "X"), r0);
    EXPECT_EQ(indexed(table, "Y"), nullptr);
    EXPECT_EQ(indexed(table, "C1"), table->recordAt(1));

    after.fail = true;
    EXPECT_EQ(codeOf([&] { r0->setValue(QStringLiteral("Code"), QStringLiteral("Z")); }), 99);
    // Reads the value actually held, so the check does not depend on whether Z stays after the
    // failure, only on the index agreeing with the record.
    const QByteArray held = value(0, "Code").toString().toLatin1();
    EXPECT_EQ(indexed(table, held.constData()), r0);
    // Two records with different codes give two nodes; a third would be a key left over from one
    // of the attempts.
    EXPECT_EQ(table->indexFileList()->find(1)->nodeCount(), 2);
}

TEST_F(FieldInModel, UniqueFieldWithoutIndexStillRefusesDuplicates)
{
    // With the index gone, the uniqueness check has to find the duplicate C0 without it, and must
    // still let the unused C2 through.
    table->indexFileList()->clear();
    ASSERT_EQ(table->indexFileList()->find(1), nullptr);
    EXPECT_EQ(codeOf([&] { table->recordAt(1)->setValue(QStringLiteral("Code"), QStringLiteral("C0")); }), 6004);
    table->recordAt(1)->setValue(QStringLiteral("Code"), QStringLiteral("C2"));
    EXPECT_EQ(value(1, "Code").toString(), QStringLiteral("C2"));
}

} // namespace ktbfield_test

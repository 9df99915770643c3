/*
 * Drives record insertion and deletion through CKTBModel on a small three-field table and checks
 * where records land, what the event handlers see, which commands can be fetched and what undo,
 * redo or rollback restores. The ModelTable fixture builds the schema in design mode and hands
 * each test a model in operating mode. A test inserts records by ID, reads the table back through
 * order(), which also verifies the stored positions, and takes waiting commands off the model one
 * at a time. A fetched command carries a reference that the test has to release.
 */
#include "kvnexception.h"
#include "ktbcommandcenter.h"
#include "ktbdatabase.h"
#include "ktbeventcontainers.h"
#include "ktbeventinterfaces.h"
#include "ktbeventlists.h"
#include "ktbfieldschema.h"
#include "ktbdefinitionlists.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordcommands.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbtestmodel.h"
#include <gtest/gtest.h>
#include <functional>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbmodelrecords_test {

namespace {
// Gives the code of a KVNException thrown by f, or 0 when nothing is thrown. An exception of
// another type passes through and fails the test.
int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

// Release never deletes and the count is constant, so an event list can hold a handler that was
// not made with new.
template <class I> struct StackHandler : I {
    HRESULT QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

struct BeforeInsert : StackHandler<IKTBBeforeInsertRecordEvent> {
    std::vector<int> positions;
    // Index of the call to refuse, counted from the last time positions was cleared; -1 matches no
    // call because the index starts at 0.
    int refuseAt = -1;
    void onEvent(int32_t position, IKTBRecord *, bool *accept) override
    {
        positions.push_back(position);
        // The position is already stored, so size minus one is the index of this call: with
        // refuseAt 1 the second call sees size 2 and is refused.
        if (int(positions.size()) - 1 == refuseAt)
            *accept = false;
    }
};

struct AfterInsertFails : StackHandler<IKTBAfterInsertRecordEvent> {
    // The error surfaces from the insert as a KVNException with code -1, which tells it apart from
    // the uniqueness failure.
    void onEvent(IKTBRecord *) override { ktbError(QStringLiteral("handler failed"), -1); }
};

struct BeforeDelete : StackHandler<IKTBBeforeDeleteRecordEvent> {
    int calls = 0;
    bool refuse = false;
    void onEvent(IKTBRecord *, bool *accept) override
    {
        // Counting comes first, so refused calls are counted too.
        ++calls;
        if (refuse)
            *accept = false;
    }
};

// A model with database "Business" and table "Bill" (ID key, Name text, Qty integer).
struct ModelTable : ::testing::Test {
    // The reference from createModel is held for the life of the fixture and given back in the
    // destructor; db and table are not released here.
    CKTBModel *model = createModel(true, nullptr);
    CKTBDatabase *db = nullptr;
    CKTBTable *table = nullptr;

    ModelTable()
    {
        // The schema is built in design mode; records are inserted only after the switch to
        // operating mode, where inserts raise events and leave commands.
        model->setMode(mDesign);
        db = ktest::addDatabase(model, QStringLiteral("Business"));
        table = ktest::addTable(db, QStringLiteral("Bill"),
                                {{"ID", fkPrimaryKey, dtLongInt}, {"Name", fkNormalData, dtString}, {"Qty", fkNormalData, dtLongInt}});
        model->setMode(mOperating);
        // A test before this one may have started the engine: the cases look at their own.
        ktest::dropCommands(model);
    }
    // The destructor body runs before keep is destroyed, so the records are still held when the
    // model reference is given back.
    ~ModelTable() override { model->Release(); }

    // A detached record with the given ID; the fixture's list keeps it alive.
    CKTBRecord *rec(int id)
    {
        CKTBRecord *r = table->createRecord();
        r->storeInteger(table->schema()->primaryKeyFieldSchema(), id);
        // The list has to take its reference before Release gives back the one from createRecord.
        // Callers get a borrowed pointer and must not release it.
        keep.append(r);
        r->Release();
        return r;
    }
    // Keys pair with ids by index: each is the ID of the record to insert before, or -1 to append.
    // An empty list appends them all.
    void insert(const std::vector<int> &ids, const QVariantList &keys = QVariantList())
    {
        QVector<CKTBRecord *> list;
        for (int id : ids)
            list << rec(id);
        model->insertRecordList(list, keys);
    }
    std::vector<int> order() const
    {
        std::vector<int> ids;
        for (int i = 0; i < table->recordCount(); ++i) {
            // Position and index are compared on each read, so a test that only looks at the IDs
            // still notices stale record numbers.
            EXPECT_EQ(table->recordAt(i)->recNo64(), i);
            ids.push_back(table->recordAt(i)->id());
        }
        return ids;
    }
    void clearTable()
    {
        // The pointers are gathered first because deleting while walking the table would shift the
        // indexes and shrink recordCount.
        QVector<CKTBRecord *> all;
        for (int i = 0; i < table->recordCount(); ++i)
            all << table->recordAt(i);
        model->deleteRecordList(all);
        EXPECT_EQ(table->recordCount(), 0);
    }
    CKTBRecordEventContainer *events() const { return table->schema()->recordEventsObject(); }
    // Takes one waiting command, or gives null when there is none. It is the last one only if the
    // test has drained the earlier ones.
    IKTBCommand *lastCommand()
    {
        return model->canFetchCommand() ? model->fetchCommand() : nullptr;
    }

    CKTBRecordObjectList keep{true};
};
} // namespace

TEST_F(ModelTable, PlacementByKeys)
{
    struct Case {
        const char *what;
        std::vector<int> ids;
        QVariantList keys;
        std::vector<int> expected;
    };
    // In the chain case 7 waits for 8 and 8 waits for 9, so only 9 can be placed at first, before
    // 1; then 8 goes before 9 and 7 before 8, giving 7, 8, 9, 1, 2, 3.
    const std::vector<Case> cases = {
        {"no keys append in call order", {7, 8, 9}, {}, {1, 2, 3, 7, 8, 9}},
        {"single record before an existing one", {7}, {QVariant(2)}, {1, 7, 2, 3}},
        {"a key naming a record of the same call, given first", {7, 8}, {QVariant(8), QVariant(3)}, {1, 2, 7, 8, 3}},
        {"a chain resolved over several passes", {7, 8, 9}, {QVariant(8), QVariant(9), QVariant(1)}, {7, 8, 9, 1, 2, 3}},
        {"64-bit and floating keys compare as numbers", {7, 8}, {QVariant(qlonglong(2)), QVariant(3.0)}, {1, 7, 2, 8, 3}},
        {"mixed append and positioned", {7, 8}, {QVariant(-1), QVariant(1)}, {8, 1, 2, 3, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one table and reuse the same IDs, so leftovers of the previous case
        // would break key uniqueness.
        clearTable();
        insert({1, 2, 3});
        insert(c.ids, c.keys);
        EXPECT_EQ(order(), c.expected);
        // The lookup by key is checked apart from the order, since a record could be placed
        // correctly and still not be found by its ID.
        EXPECT_EQ(table->findRecordByKey(QVariant(c.ids.back()))->id(), c.ids.back());
    }
}

TEST_F(ModelTable, UnknownKeyFailsAndLeavesTheTable)
{
    insert({1, 2});
    // With n = 1 record 10 asks for the unknown ID 99. With n = 2 record 11 also asks for 10,
    // which can itself never be placed, so the failure has to cover a dependent record as well.
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        QVector<CKTBRecord *> list;
        list << rec(10);
        if (n == 2)
            list << rec(11);
        QVariantList keys{QVariant(99), QVariant(10)};
        try {
            // The key list is cut to n entries so that it stays as long as the record list.
            model->insertRecordList(list, keys.mid(0, n));
            ADD_FAILURE() << "no failure";
        } catch (const KVNException &e) {
            EXPECT_EQ(e.code(), -1);
            EXPECT_EQ(e.message(), QStringLiteral("Insertion pos error, can not find insert position"));
        }
        EXPECT_EQ(order(), (std::vector<int>{1, 2}));
        // A record number of -1 marks a record that is in no table, so the failed call must not
        // leave a position behind.
        for (CKTBRecord *r : list)
            EXPECT_EQ(r->recNo64(), -1);
        EXPECT_FALSE(model->inTransaction());
        EXPECT_EQ(model->updateCount(), 0);
        EXPECT_EQ(table->findRecordByKey(QVariant(10)), nullptr);
    }
}

TEST_F(ModelTable, EventsCommandsAndRefusal)
{
    // The handler is static because the fixture releases the model after the test body has ended,
    // when a local object would be gone. Its state is reset since it outlives the test.
    static BeforeInsert before;
    before = BeforeInsert();
    events()->beforeInsertRecordList()->add(&before, QStringLiteral("b"), false);
    insert({1, 2});
    // An appended record has no record to go before, so the handler gets -1.
    EXPECT_EQ(before.positions, (std::vector<int>{-1, -1}));
    IKTBCommand *command = lastCommand();
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->commandID(), 1);
    IKTBInsertRecordCommand *inserted = nullptr;
    // QueryInterface adds a reference of its own, so both inserted and command are released. The
    // two records of one call share one command with two entries.
    ASSERT_EQ(command->QueryInterface(IID_IKTBInsertRecordCommand, reinterpret_cast<void **>(&inserted)), S_OK);
    EXPECT_EQ(inserted->entryCount(), 2);
    inserted->Release();
    command->Release();

    // The position handed to the event is the existing record's position.
    before.positions.clear();
    // The key is the ID 2 while the event gets an index: in the table 1, 2 that record stands at
    // position 1.
    insert({5}, {QVariant(2)});
    EXPECT_EQ(before.positions, (std::vector<int>{1}));

    // A refusal for the last record of a call inserts none of them.
    before.positions.clear();
    // With positions just cleared, index 1 is record 9; record 8 was accepted before it and still
    // must not stay.
    before.refuseAt = 1;
    insert({8, 9});
    EXPECT_EQ(order(), (std::vector<int>{1, 5, 2}));
    EXPECT_FALSE(model->inTransaction());
}

TEST_F(ModelTable, LoadingPeriodOnlyPlaces)
{
    static BeforeInsert before;
    before = BeforeInsert();
    events()->beforeInsertRecordList()->add(&before, QStringLiteral("b"), false);
    // In the loading period the handler is not called and no command is left, yet keys are still
    // honoured: 3 goes before 1.
    model->setMode(mLoading);
    insert({1, 2});
    insert({3}, {QVariant(1)});
    EXPECT_EQ(order(), (std::vector<int>{3, 1, 2}));
    EXPECT_TRUE(before.positions.empty());
    EXPECT_FALSE(model->canFetchCommand());
}

TEST_F(ModelTable, FailuresRollTheInsertBack)
{
    insert({1, 2});
    // A repeated key in one call fails the uniqueness check.
    EXPECT_EQ(codeOf([&] { insert({5, 5}); }), 6003);
    EXPECT_EQ(order(), (std::vector<int>{1, 2}));
    EXPECT_EQ(table->findRecordByKey(QVariant(5)), nullptr);

    // A failure in the last stage takes the records out again and closes every level.
    static AfterInsertFails after;
    // Added after the first insert, which would otherwise fail as well and leave no records to
    // compare with.
    events()->afterInsertRecordList()->add(&after, QStringLiteral("a"), false);
    EXPECT_EQ(codeOf([&] { insert({7}, {QVariant(1)}); }), -1);
    EXPECT_EQ(order(), (std::vector<int>{1, 2}));
    EXPECT_EQ(table->findRecordByKey(QVariant(7)), nullptr);
    EXPECT_FALSE(model->inTransaction());
    EXPECT_EQ(model->updateCount(), 0);
    EXPECT_FALSE(model->isLockingObserver());
}

// An insert keeps the records' images only where the table records commands: there a batch is
// one undo step that redo rebuilds from them; elsewhere its entries serve a rollback, which finds
// the records by their keys.
TEST_F(ModelTable, InsertImagesOnlyWhereTheTableRecordsCommands)
{
    insert({1, 2, 3});
    IKTBCommand *command = lastCommand();
    ASSERT_NE(command, nullptr);
    command->undo();
    EXPECT_EQ(order(), std::vector<int>());
    command->redo();
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3}));
    command->Release();

    // From here on inserts leave no command to fetch, but a transaction must still be able to take
    // records 4 and 5 out again.
    db->setLogCommand(false);
    model->beginTransaction();
    insert({4, 5});
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3, 4, 5}));
    model->rollback();
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(table->findRecordByKey(QVariant(4)), nullptr);
    insert({6});
    EXPECT_FALSE(model->canFetchCommand());

    for (bool logged : {false, true}) {
        db->setLogCommand(logged);
        // A command built by hand shows what an entry stores. The AddRef is paired with the
        // Release at the end of the loop body, and entry is not used after that.
        auto *probe = new CKTBInsertRecordCommand(model);
        static_cast<IKTBCommand *>(probe)->AddRef();
        CKTBRecordCommandInfoEx *entry = probe->addInsertedRecord(table->recordAt(0), QVariant(-1));
        EXPECT_EQ(entry->isTransient(), !logged) << logged;
        EXPECT_EQ(entry->imageBytes().isEmpty(), !logged) << logged;
        // The ID is kept in both modes, as a rollback without an image needs it to find the
        // record.
        EXPECT_EQ(entry->infoObject()->recordID(), QVariant(1)) << logged;
        static_cast<IKTBCommand *>(probe)->Release();
    }
}

// The record image a deletion keeps holds a short text of any length: a record with 300
// characters (past the 255 bytes of an 8-bit short text) is inserted and deleted with or without
// undo, and the deletion undoes to the whole text.
TEST_F(ModelTable, AShortTextOfAnyLengthIsInsertedDeletedAndUndone)
{
    CKTBFieldSchema *name = table->schema()->fieldSchemaAt(1);
    const QString longText(300, QLatin1Char('x'));
    for (bool logged : {true, false}) {
        db->setLogCommand(logged);
        CKTBRecord *tooLong = rec(1);
        tooLong->storeString(name, longText);
        EXPECT_NO_THROW(model->insertRecordList({tooLong}, {})) << logged;
        CKTBRecord *fits = rec(2);
        // 127 characters at two UTF-16 bytes each make 254 bytes, just below the 255 limit, as a
        // counterpart to the long text.
        fits->storeString(name, QString(127, QChar(0x6C34)));
        model->insertRecordList({fits}, {});
        EXPECT_EQ(order(), (std::vector<int>{1, 2})) << logged;
        // The insert commands are drained so that the next one fetched can only be the deletion.
        while (model->canFetchCommand())
            model->fetchCommand()->Release();
        EXPECT_NO_THROW(clearTable()) << logged;
        IKTBCommand *removal = lastCommand();
        EXPECT_EQ(removal != nullptr, logged);
        if (!removal)
            continue;
        removal->undo();
        EXPECT_EQ(order(), (std::vector<int>{1, 2}));
        EXPECT_EQ(table->recordAt(0)->fieldAsVariant(name).toString(), longText);
        // The redo also empties the table for the next round, which uses IDs 1 and 2 again.
        removal->redo();
        EXPECT_EQ(order(), std::vector<int>());
        removal->Release();
    }
}

TEST_F(ModelTable, IgnoredConstraintsQueueKeyFieldsOnly)
{
    // While constraints are ignored, the insert marks only the key field for a later check; Name
    // and Qty stay unmarked.
    model->beginIgnoreFieldConstraint();
    CKTBRecord *r = rec(4);
    model->insertRecordList({r}, {});
    CKTBTableSchema *schema = table->schema();
    EXPECT_TRUE(r->statusByte(schema->fieldSchemaAt(0)) & KTBSlot::DeferredCheck);
    EXPECT_FALSE(r->statusByte(schema->fieldSchemaAt(1)) & KTBSlot::DeferredCheck);
    EXPECT_FALSE(r->statusByte(schema->fieldSchemaAt(2)) & KTBSlot::DeferredCheck);
    // The checks above are non-fatal, so this matching call is reached even when one fails.
    model->cancelIgnoreFieldConstraint();
}

TEST_F(ModelTable, RecordsOfAnotherModelOrTableRefused)
{
    ModelTable *self = this;
    CKTBModel *other = createModel(true, nullptr);
    other->setMode(mDesign);
    IKTBDatabase *d = other->New(QStringLiteral("X"), QString());
    other->add(d);
    CKTBTable *foreign = dynamic_cast<CKTBDatabase *>(d)->tableList()->newTable(0);
    foreign->setName(QStringLiteral("F"));
    CKTBFieldSchema *key = foreign->schema()->fieldSchemaList()->insertField(0, fkPrimaryKey);
    key->setFieldName(QStringLiteral("ID"));
    key->setDataType(dtLongInt);
    dynamic_cast<CKTBDatabase *>(d)->tableList()->add(foreign);
    // Released only after the table has been added through it; New gave the test this reference.
    d->Release();
    other->setMode(mOperating);
    CKTBRecord *stranger = foreign->createRecord();
    static BeforeDelete before;
    before = BeforeDelete();
    events()->beforeDeleteRecordList()->add(&before, QStringLiteral("d"), false);
    insert({1});
    // One foreign record refuses the whole call, so the valid record 2 is not inserted either.
    EXPECT_EQ(codeOf([&] { self->model->insertRecordList({self->rec(2), stranger}, {}); }), 1005);
    EXPECT_EQ(codeOf([&] { self->model->deleteRecordList({stranger}); }), 1005);
    // This entry point reports a different code, and it refuses before the handler is called even
    // for the valid first record.
    EXPECT_EQ(codeOf([&] { self->model->deleteRecords(QVector<CKTBRecord *>{table->recordAt(0), stranger}); }), 82);
    EXPECT_EQ(before.calls, 0);
    EXPECT_EQ(order(), (std::vector<int>{1}));
    stranger->Release();
    foreign->Release();
    other->Release();
}

TEST_F(ModelTable, DeletionKeysAndEvents)
{
    insert({1, 2, 3, 4});
    while (model->canFetchCommand())
        model->fetchCommand()->Release();
    struct Case {
        const char *what;
        std::vector<int> positions;
        std::vector<QVariant> keys;
        std::vector<int> left;
    };
    // The expected key is the ID of the next record still in the table when the entry is made, or
    // -1 at the end. For positions 2, 1 the IDs are 3 and 2: 3 is followed by 4, and 2 also gets 4
    // because 3 is already gone.
    const std::vector<Case> cases = {
        {"the last record", {3}, {QVariant(-1)}, {1, 2, 3}},
        {"the first of four", {0}, {QVariant(2)}, {2, 3, 4}},
        {"records 1 and 2 in that order", {1, 2}, {QVariant(3), QVariant(4)}, {1, 4}},
        {"records 2 and 1: the later one skips the deleted", {2, 1}, {QVariant(4), QVariant(4)}, {1, 4}},
        {"the last two", {2, 3}, {QVariant(4), QVariant(-1)}, {1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearTable();
        while (model->canFetchCommand())
            model->fetchCommand()->Release();
        insert({1, 2, 3, 4});
        // Takes the insert command away, so that lastCommand below returns the deletion.
        model->fetchCommand()->Release();
        QVector<CKTBRecord *> list;
        for (int p : c.positions)
            list << table->recordAt(p);
        model->deleteRecords(list);
        EXPECT_EQ(order(), c.left);
        // The deleted records can still be read because keep holds a reference to them.
        for (CKTBRecord *r : list)
            EXPECT_EQ(r->recNo64(), -1);
        IKTBCommand *command = lastCommand();
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->commandID(), 2);
        IKTBDeleteRecordCommand *deleted = nullptr;
        ASSERT_EQ(command->QueryInterface(IID_IKTBDeleteRecordCommand, reinterpret_cast<void **>(&deleted)), S_OK);
        ASSERT_EQ(deleted->entryCount(), int(c.keys.size()));
        for (int i = 0; i < deleted->entryCount(); ++i) {
            IKTBRecordCommandInfoEx *entry = deleted->entry(i);
            EXPECT_EQ(entry->position().toLongLong(), c.keys[size_t(i)].toLongLong()) << i;
            entry->Release();
        }
        deleted->Release();
        command->Release();
        EXPECT_EQ(table->findRecordByKey(list[0]->idValue()), nullptr);
    }
}

TEST_F(ModelTable, DeletionRefusedOrWithoutTableDoesNothing)
{
    insert({1, 2, 3});
    while (model->canFetchCommand())
        model->fetchCommand()->Release();
    static BeforeDelete before;
    before = BeforeDelete();
    events()->beforeDeleteRecordList()->add(&before, QStringLiteral("d"), false);
    // Never inserted: no event, nothing recorded.
    model->deleteRecords(QVector<CKTBRecord *>{rec(9)});
    EXPECT_EQ(before.calls, 0);
    EXPECT_FALSE(model->canFetchCommand());
    before.refuse = true;
    model->deleteRecords(QVector<CKTBRecord *>{table->recordAt(0), table->recordAt(2)});
    // Two records were passed but the handler ran once: the first refusal ends the call.
    EXPECT_EQ(before.calls, 1);
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(model->inTransaction());
    EXPECT_FALSE(model->isLockingObserver());
}

} // namespace ktbmodelrecords_test

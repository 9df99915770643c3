/*
 * Checks which level a table may take while its database is at a given level, and how moving
 * records behaves when a handler refuses. The fixture pairs a database with a table that was built
 * on its list but not yet added to it, so each test decides whether the table is attached.
 * Failures are compared by exception code through codeOf, and a free table without a database
 * serves the move test.
 */
#include "ktbdatabase.h"
#include "kvnexception.h"
#include "ktbdefinitionlists.h"
#include "ktbeventcontainers.h"
#include "ktbeventlists.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <gtest/gtest.h>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbtablelevels_test {

namespace {

// Returns 0 when nothing was raised, so comparing with a code also fails if the call succeeds.
// Exceptions of other types pass through to the test.
int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

// Needs createSchema() to have run on the table, because the schema is used at once.
void addKeyField(CKTBTable *table)
{
    table->schema()->setName(QStringLiteral("Bill"));
    CKTBFieldSchemas *list = table->schema()->fieldSchemaList();
    CKTBFieldSchema *fs = list->insertField(0, fkPrimaryKey);
    fs->setFieldName(QStringLiteral("ID"));
    fs->setDataType(dtLongInt);
}

// A database of a model (not added to it) and a table of its collection.
struct DatabaseTable : ::testing::Test {
    CKTBModel *model = createModel(false, nullptr);
    CKTBDatabase *db = new CKTBDatabase(model);
    CKTBTable *table = nullptr;

    DatabaseTable()
    {
        db->AddRef();
        table = new CKTBTable(db->tableList());
        table->AddRef();
        table->createSchema();
        addKeyField(table);
    }
    ~DatabaseTable() override
    {
        // Released in the reverse order of creation, the model last.
        table->Release();
        db->Release();
        model->Release();
    }
};

class RefuseMove : public KInterfaceObject, public IKTBBeforeMoveRecordEvent {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    void onEvent(IKTBTable *, int32_t, int32_t, bool *accept) override
    {
        ++calls;
        *accept = false;
    }
    int calls = 0;
};

} // namespace

TEST_F(DatabaseTable, LevelIsBoundByTheDatabase)
{
    // The database is still at design level, which holds the table there too: the call raises and
    // the mode is unchanged.
    EXPECT_EQ(codeOf([&] { table->setMode(CKTBTable::mdLoading); }), 4022);
    EXPECT_EQ(table->mode(), CKTBTable::mdDesign);
    db->setMode(CKTBTable::mdOperating);
    // Not in the collection: loading is allowed, operating is not.
    EXPECT_EQ(codeOf([&] { table->setMode(CKTBTable::mdOperating); }), 4023);
    table->setMode(CKTBTable::mdLoading);
    EXPECT_EQ(table->mode(), CKTBTable::mdLoading);
    // Asking for the level the table already has is accepted and changes nothing.
    table->setMode(CKTBTable::mdLoading);
    EXPECT_EQ(table->mode(), CKTBTable::mdLoading);
}

TEST_F(DatabaseTable, AttachedTableTakesItsLevelFromTheDatabase)
{
    db->setMode(CKTBTable::mdOperating);
    db->tableList()->add(table);
    EXPECT_FALSE(table->isDetached());
    EXPECT_EQ(table->mode(), CKTBTable::mdOperating);
    // Once attached, the table cannot set its own level, not even a lower one.
    EXPECT_EQ(codeOf([&] { table->setMode(CKTBTable::mdLoading); }), 4021);
    EXPECT_EQ(table->indexInDatabase(), 0);
    EXPECT_TRUE(table->matchesName(QStringLiteral("Bill")));
    EXPECT_TRUE(table->matchesName(QStringLiteral("bill")));
    EXPECT_EQ(table->findTable(QString(), QStringLiteral("BILL")), table);
}

TEST_F(DatabaseTable, ReadOnlyModelRefusesChangesInOperating)
{
    db->setMode(CKTBTable::mdOperating);
    db->tableList()->add(table);
    model->setReadOnly(true);
    EXPECT_EQ(codeOf([&] { table->newRecordChecked(); }), 62);
    model->setReadOnly(false);
}

TEST(TableMove, RefusedMoveLeavesRecordsInPlace)
{
    CKTBTable *table = new CKTBTable(nullptr);
    table->AddRef();
    table->createSchema();
    addKeyField(table);
    table->setMode(CKTBTable::mdLoading);
    for (int i = 0; i < 3; ++i) {
        CKTBRecord *r = table->newRecordChecked();
        // Index -1 appends, so the records get ids 0, 1 and 2 at the same positions.
        table->insertAt(-1, r);
        r->Release();
    }
    table->setMode(CKTBTable::mdOperating);
    RefuseMove *handler = new RefuseMove;
    handler->AddRef();
    table->schema()->recordEventsObject()->beforeMoveRecordList()->add(handler, QStringLiteral("refuse"), false);
    // A refusal is not an error: move returns without raising and the order stays 0, 1, 2.
    table->move(0, 2);
    EXPECT_EQ(handler->calls, 1);
    EXPECT_EQ(table->recordAt(0)->id(), 0);
    EXPECT_EQ(table->recordAt(2)->id(), 2);
    table->schema()->recordEventsObject()->beforeMoveRecordList()->remove(handler);
    // Events disabled: no handler is asked and the move happens.
    table->disableEvents();
    // The order 0, 1, 2 becomes 1, 2, 0: the record with id 0 is now last, keeps its id and has
    // its record number updated to 2.
    table->move(0, 2);
    table->enableEvents();
    EXPECT_EQ(handler->calls, 1);
    EXPECT_EQ(table->recordAt(2)->id(), 0);
    EXPECT_EQ(table->recordAt(2)->recNo64(), 2);
    handler->Release();
    table->Release();
}

} // namespace ktbtablelevels_test

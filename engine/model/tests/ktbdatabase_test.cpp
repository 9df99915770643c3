#include "ktbdatabase.h"
#include "ktbeventcontainers.h"
#include "ktbexception.h"
#include "ktbextprops.h"
#include "ktbdefinitionlists.h"
#include "ktbschemainterfaces.h"
#include "ktbmodel.h"
#include "ktbscripts.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <gtest/gtest.h>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbdatabase_test {

namespace {
struct Raised {
    int code = 0;
    QString message;
    bool database = false;
};

template <class F> Raised raised(F f)
{
    try {
        f();
    } catch (const KTBDatabaseException &e) {
        return {e.code(), e.message(), true};
    } catch (const KVNException &e) {
        return {e.code(), e.message(), false};
    }
    return {0, QStringLiteral("<nothing raised>"), false};
}

// Counts its calls and, when asked, refuses.
class MoveTableHandler : public IKTBBeforeMoveTableEvent, public KInterfaceObject {
public:
    explicit MoveTableHandler(bool refuse) : m_refuse(refuse) {}
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    void onEvent(IKTBDatabase *, int32_t, int32_t, bool *accept) override
    {
        ++calls;
        if (m_refuse)
            *accept = false;
    }
    int calls = 0;

private:
    bool m_refuse;
};

struct DatabaseFixture : ::testing::Test {
    CKTBModel *model = createModel(true, nullptr);
    CKTBDatabase *db = new CKTBDatabase(model);
    DatabaseFixture() { db->AddRef(); }
    ~DatabaseFixture() override
    {
        db->Release();
        model->Release();
    }

    CKTBTable *addTable(CKTBDatabase *owner, const char *name)
    {
        CKTBTable *table = owner->tableList()->newTable(0);
        table->setName(QLatin1String(name));
        IKTBFieldSchema *key = table->schema()->fieldSchemaList()->add(0);
        key->setFieldName(QStringLiteral("ID"));
        key->Release();
        owner->tableList()->add(table);
        table->Release();
        return table;
    }
};
} // namespace

TEST_F(DatabaseFixture, SameNameAndNamesTrimmedAndChecked)
{
    db->setName(QStringLiteral("  Bid "));
    db->setAliasName(QStringLiteral("BidAlias"));
    EXPECT_EQ(db->name(), QStringLiteral("Bid"));
    EXPECT_TRUE(db->sameName(QString()));
    EXPECT_TRUE(db->sameName(QStringLiteral("bIdaLIAS")));
    EXPECT_TRUE(db->sameName(QStringLiteral("BID")));
    EXPECT_FALSE(db->sameName(QStringLiteral("Other")));

    db->setName(QStringLiteral("   "));
    EXPECT_TRUE(db->name().isEmpty());

    // Failed checks come back as database errors without a number; the old value stays.
    db->setName(QStringLiteral("Bid"));
    for (const char *bad : {"1abc", "True", "a-b"}) {
        Raised r = raised([&] { db->setName(QLatin1String(bad)); });
        EXPECT_TRUE(r.database) << bad;
        EXPECT_EQ(r.code, -1) << bad;
    }
    EXPECT_EQ(db->name(), QStringLiteral("Bid"));
    Raised alias = raised([&] { db->setAliasName(QStringLiteral("9x")); });
    EXPECT_TRUE(alias.database);
    EXPECT_EQ(alias.code, -1);
    EXPECT_EQ(db->aliasName(), QStringLiteral("BidAlias"));

    EXPECT_EQ(raised([&] { db->setDisplayName(QString(256, QLatin1Char('d'))); }).code, 27);
    db->setDisplayName(QStringLiteral("  caption  "));
    EXPECT_EQ(db->displayName(), QStringLiteral("caption"));
}

TEST_F(DatabaseFixture, DesignOnlySettersAndPropertyDefinitions)
{
    model->setMode(2);
    db->setMode(1);
    for (auto op : std::vector<std::function<void()>>{
             [&] { db->setAliasName(QStringLiteral("A")); },
             [&] { db->setDisplayName(QStringLiteral("A")); },
             [&] { db->setRemark(QStringLiteral("A")); },
             [&] { db->setExtData(QStringLiteral("A")); },
             [&] { db->extPropDefList()->add(); },
         }) {
        Raised r = raised(op);
        EXPECT_TRUE(r.database);
        EXPECT_EQ(r.code, 45);
    }
    EXPECT_EQ(db->extPropDefList()->count(), 0);
    db->setLogCommand(false); // every level
    db->setMode(0);
    db->extPropDefList()->add();
    EXPECT_EQ(db->extPropDefList()->count(), 1);
}

TEST_F(DatabaseFixture, LevelsBoundedByModelAndRefusedInModel)
{
    model->setMode(0);
    Raised above = raised([&] { db->setMode(1); });
    EXPECT_TRUE(above.database);
    EXPECT_EQ(above.code, 2005);
    EXPECT_EQ(db->mode(), 0);

    db->setInModel(true);
    EXPECT_EQ(raised([&] { db->setMode(0); }).code, 2004);
    db->setInModel(false);

    model->setMode(2);
    db->setMode(2);
    EXPECT_EQ(db->mode(), 2);
    db->setMode(0);
    EXPECT_EQ(db->mode(), 0);

    // Period checks of the transitions themselves.
    EXPECT_EQ(raised([&] { db->leaveLoading(); }).code, 44);
    EXPECT_EQ(raised([&] { db->enterOperating(); }).code, 44);
    EXPECT_EQ(raised([&] { db->leaveOperating(); }).code, 46);
    db->setMode(1);
    EXPECT_EQ(raised([&] { db->enterLoading(); }).code, 45);
}

TEST_F(DatabaseFixture, NoTablesEvalAssignAndClear)
{
    EXPECT_EQ(db->evalExpr(QStringLiteral("1+1")), nullptr);
    EXPECT_EQ(raised([&] { db->clearData(); }).code, 44);
    EXPECT_EQ(raised([&] { db->assign(db); }).code, 44);
    db->setMode(1);
    db->clearData();
    db->assign(db);
    EXPECT_EQ(raised([&] { db->tableByName(QStringLiteral("Bill"))->Release(); }).code, 4016);
}

TEST_F(DatabaseFixture, ResolveTableRetriesInNameSpace)
{
    CKTBTable *project = addTable(db, "Project");
    project->setNameSpace(QStringLiteral("Bid"));
    CKTBTable *items = addTable(db, "Items");
    items->setNameSpace(QStringLiteral("Bid"));
    EXPECT_EQ(db->resolveTable(project, QString()), project);
    EXPECT_EQ(db->resolveTable(project, QStringLiteral("items")), items);
    EXPECT_EQ(db->resolveTable(nullptr, QStringLiteral("items")), nullptr);
    EXPECT_EQ(db->resolveTable(project, QStringLiteral("Other:Items")), nullptr);
    EXPECT_EQ(db->findTable(QStringLiteral("BID:ITEMS")), items);
}

TEST_F(DatabaseFixture, RelaysStopAtOwnRefusalAndWhileSuspended)
{
    model->setMode(2);
    db->setMode(2);
    auto *own = new MoveTableHandler(true);
    auto *modelLevel = new MoveTableHandler(false);
    db->tableEventContainer()->beforeMoveTableList()->add(own, QStringLiteral("own"), false);
    model->tableEventContainer()->beforeMoveTableList()->add(modelLevel, QStringLiteral("model"), false);

    EXPECT_FALSE(db->fireBeforeMoveTable(db, 0, 1));
    EXPECT_EQ(own->calls, 1);
    EXPECT_EQ(modelLevel->calls, 0);
    EXPECT_EQ(model->triggerDepth(), 0);

    db->disableEvents();
    EXPECT_TRUE(db->fireBeforeMoveTable(db, 0, 1));
    EXPECT_EQ(own->calls, 1);
    db->enableEvents();

    db->tableEventContainer()->beforeMoveTableList()->remove(own);
    EXPECT_TRUE(db->fireBeforeMoveTable(db, 0, 1));
    EXPECT_EQ(modelLevel->calls, 1);
    model->tableEventContainer()->beforeMoveTableList()->remove(modelLevel);
}

TEST(DatabaseCommands, LogCommandFollowsCommandCentre)
{
    for (bool record : {false, true}) {
        CKTBModel *model = createModel(record, nullptr);
        CKTBDatabase *db = new CKTBDatabase(model);
        db->AddRef();
        db->setLogCommand(true);
        EXPECT_EQ(db->logCommand(), record);
        EXPECT_TRUE(db->logCommandFlag());
        EXPECT_FALSE(db->recordsCommands()); // not in a model
        db->Release();
        model->Release();
    }
}

TEST_F(DatabaseFixture, RenameRefusedWhileAnotherDatabaseRefersToIt)
{
    model->setMode(0);
    CKTBDatabase *other = new CKTBDatabase(model);
    other->AddRef();
    db->setName(QStringLiteral("Main"));
    other->setName(QStringLiteral("Other"));
    CKTBTable *bill = addTable(db, "Bill");
    CKTBTable *ref = addTable(other, "Ref");
    Raised setup = raised([&] {
        model->addDatabase(db);
        model->addDatabase(other);
        model->setMode(2);
    });
    ASSERT_EQ(setup.code, 0) << setup.message.toStdString();
    ASSERT_EQ(db->mode(), 2);

    ref->schema()->referencedTables().insert(bill->schema());
    Raised r = raised([&] { db->setName(QStringLiteral("Renamed")); });
    EXPECT_TRUE(r.database);
    EXPECT_EQ(r.code, -1);
    EXPECT_TRUE(r.message.contains(QStringLiteral("[Main]"))) << r.message.toStdString();
    EXPECT_EQ(db->name(), QStringLiteral("Main"));
    EXPECT_EQ(model->findDatabase(QStringLiteral("main")), db);

    ref->schema()->referencedTables().clear();
    db->setName(QStringLiteral("Renamed"));
    EXPECT_EQ(model->findDatabase(QStringLiteral("RENAMED")), db);
    EXPECT_EQ(model->findDatabase(QStringLiteral("Main")), nullptr);
    other->Release();
}

} // namespace ktbdatabase_test

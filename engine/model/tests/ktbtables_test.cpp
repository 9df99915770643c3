/*
 * Exercises the table list of a database: creating, finding, adding, moving and removing tables at
 * the design (0), loading (1) and operating (2) levels. One fixture uses a database that is not
 * added to its model and looks at names, levels, codes and refusals. The other builds the database
 * inside a model, where adding, moving and removing also yield commands to undo and redo. Commands
 * for adding and removing depend on image streams that are set globally, so that fixture resets
 * them after each test.
 */
#include "ktbcommandcenter.h"
#include "ktbdatabase.h"
#include "ktbdefinitionlists.h"
#include "ktbeventcontainers.h"
#include "ktbexception.h"
#include "ktbmodel.h"
#include "ktbmodelcommands.h"
#include "ktbrecordstreams.h"
#include "ktbschemainterfaces.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbtables_test {

namespace {
// Code and message of a caught model exception; code 0 stands for a call that raised nothing.
struct Raised {
    int code = 0;
    QString message;
};

// Runs the callable and turns a KVNException into a value, so that a test can look at both code
// and message. Other exceptions are not caught.
template <class F> Raised raised(F f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return {e.code(), e.message()};
    }
    return {0, QStringLiteral("<nothing raised>")};
}

// Refuses every move and counts how often it was asked, which tells a refusal from a move that
// never reached the handler.
class RefusingMove : public IKTBBeforeMoveTableEvent, public KInterfaceObject {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    void onEvent(IKTBDatabase *, int32_t, int32_t, bool *accept) override
    {
        ++calls;
        *accept = false;
    }
    int calls = 0;
};

struct TablesFixture : ::testing::Test {
    CKTBModel *model = createModel(true, nullptr);
    CKTBDatabase *db = new CKTBDatabase(model);
    CKTBTables *tables = db->tableList();
    TablesFixture() { db->AddRef(); }
    ~TablesFixture() override
    {
        // The database was built on the model, so it is let go first.
        db->Release();
        model->Release();
    }

    // A detached table with a primary key, one reference for the caller.
    CKTBTable *make(const char *name, const char *alias = "", const char *nameSpace = "")
    {
        CKTBTable *table = tables->newTable(0);
        table->setName(QString::fromUtf8(name));
        table->setAliasName(QString::fromUtf8(alias));
        table->setNameSpace(QString::fromUtf8(nameSpace));
        IKTBFieldSchema *key = table->schema()->fieldSchemaList()->add(0);
        key->setFieldName(QStringLiteral("ID"));
        key->Release();
        return table;
    }
    // The returned pointer carries no reference: the list keeps the table alive. It may be used
    // only while the table stays in the list, and a table the list might refuse has to come from
    // make instead.
    CKTBTable *add(const char *name, const char *alias = "", const char *nameSpace = "")
    {
        CKTBTable *table = make(name, alias, nameSpace);
        tables->add(table);
        table->Release();
        return table;
    }
    QStringList names()
    {
        QStringList result;
        for (int i = 0; i < tables->count(); ++i)
            result << tables->tableAt(i)->name();
        return result;
    }
};
} // namespace

TEST_F(TablesFixture, NewRefusesNestedAndTemporaryKinds)
{
    // Known kinds that may not stand alone in a database raise, naming the kind in brackets, such
    // as "[2]". The unknown kind 9 raises nothing and gives nullptr.
    for (int kind : {2, 3}) {
        Raised r = raised([&] { tables->New(kind); });
        EXPECT_EQ(r.code, 4004);
        EXPECT_TRUE(r.message.contains(QStringLiteral("[%1]").arg(kind))) << r.message.toStdString();
    }
    EXPECT_EQ(tables->New(9), nullptr);
    for (int kind : {0, 1}) {
        IKTBTable *table = tables->New(kind);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->tableKind(), kind);
        table->Release();
    }
    // New only creates: the tables made above were not put into the list.
    EXPECT_EQ(tables->count(), 0);
}

TEST_F(TablesFixture, LookupsByFullNameAndAliasIgnoringCase)
{
    CKTBTable *plain = add("Bill");
    CKTBTable *aliased = add("Cost", "CostAlias");
    CKTBTable *spaced = add("Items", "", "Bid");
    // The same lookups run first at design level and then with the name cache, and both ways must
    // agree.
    for (bool cached : {false, true}) {
        if (cached)
            db->setMode(1); // the name cache is used from loading on
        EXPECT_EQ(tables->findTable(QStringLiteral("bILL")), plain);
        EXPECT_EQ(tables->findTable(QStringLiteral("costalias")), aliased);
        EXPECT_EQ(tables->findTable(QStringLiteral("BID:items")), spaced);
        // A table with a namespace is found only by its full name, here "Bid:Items".
        EXPECT_EQ(tables->findTable(QStringLiteral("Items")), nullptr);
        EXPECT_EQ(tables->findTable(QString()), nullptr);
        EXPECT_EQ(tables->indexOf(QStringLiteral("COSTALIAS")), 1);
        // An empty text matches the first table without an alias.
        EXPECT_EQ(tables->indexOf(QString()), 0);
    }
    // With three tables the valid indexes are 0 to 2, so 3 is the first one outside.
    EXPECT_EQ(raised([&] { tables->items(3)->Release(); }).code, 50);
    EXPECT_EQ(raised([&] { tables->removeAt(3); }).code, 50);
    EXPECT_EQ(raised([&] { tables->removeAt(-1); }).code, 50);
}

// Names beyond ASCII match as their lower-case forms do: a sign that lowers to an ASCII letter
// matches that letter. A name the name cache misses is looked for again by its upper-case form,
// where a sharp s and "SS" are one.
TEST_F(TablesFixture, LookupsOfNamesBeyondAsciiMatchTheirLowerCaseForms)
{
    CKTBTable *umlaut = add("Ärger");
    CKTBTable *kelvin = add("\u212Aelvin"); // KELVIN SIGN, lower case 'k'
    CKTBTable *street = add("Straße", "", "Bid");
    CKTBTable *greek = add("ΔΕΛΤΑ", "Ωμέγα");
    db->setMode(1);
    const struct {
        const char *name;
        CKTBTable *expected;
    } cases[] = {
        {"ärger", umlaut},      {"ÄRGER", umlaut},       {"Arger", nullptr},
        {"KELVIN", kelvin},     {"kelvin", kelvin},      {"\u212AELVIN", kelvin},
        {"bid:STRAßE", street}, {"BID:strasse", street}, {"Straße", nullptr},
        {"δέλτα", nullptr},     {"δελτα", greek},        {"ΩΜΈΓΑ", greek},
        {"ωμεγα", nullptr},
    };
    // The accent counts: "Arger" does not find "Ärger", and "δέλτα" does not find "ΔΕΛΤΑ".
    // "Straße" fails for lack of its namespace.
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(tables->findTable(name), c.expected) << c.name;
        // Asked twice because the first lookup, hit or miss, must not change the answer of the
        // next.
        EXPECT_EQ(tables->findTable(name), c.expected) << c.name << " asked again";
    }
}

TEST_F(TablesFixture, LoadingRefusesRepeatedNamesAndLeavesListAlone)
{
    add("Bill", "Invoice");
    db->setMode(1);
    // Names and aliases share one set, compared without case. The four cases are a name against a
    // name, a name against an alias, an alias against a name, and an alias against the name of its
    // own table.
    for (auto spec : std::vector<std::pair<const char *, const char *>>{
             {"BILL", ""}, {"invoice", ""}, {"Other", "bill"}, {"Same", "same"}}) {
        CKTBTable *table = make(spec.first, spec.second);
        Raised r = raised([&] { tables->add(table); });
        EXPECT_EQ(r.code, 5029) << spec.first;
        EXPECT_FALSE(table->isAttached());
        EXPECT_EQ(table->mode(), 0);
        table->Release();
    }
    EXPECT_EQ(names(), QStringList({"Bill"}));
    EXPECT_EQ(tables->findTable(QStringLiteral("Invoice")), tables->tableAt(0));
    // "Other" was itself free and only its alias clashed, so the refused add must not leave the
    // name behind in the lookup.
    EXPECT_EQ(tables->findTable(QStringLiteral("Other")), nullptr);

    CKTBTable *fresh = add("Fresh");
    EXPECT_EQ(fresh->mode(), 1);
    EXPECT_TRUE(fresh->isAttached());
    CKTBTable *again = fresh;
    // A table that is already attached cannot be added a second time.
    EXPECT_EQ(raised([&] { tables->add(again); }).code, 4024);
}

TEST_F(TablesFixture, DesignAllowsRepeatedNamesUntilLoading)
{
    add("Bill");
    add("bill");
    EXPECT_EQ(tables->count(), 2);
    // Repeated names are checked on the way to loading. The failure leaves both the database and
    // its tables at design level.
    EXPECT_EQ(raised([&] { db->setMode(1); }).code, 5029);
    EXPECT_EQ(db->mode(), 0);
    EXPECT_EQ(tables->tableAt(0)->mode(), 0);
}

TEST_F(TablesFixture, RemoveAfterLoadingForgetsName)
{
    add("Bill");
    add("Cost");
    db->setMode(1);
    // Loading has filled the name cache; back at design level, a removal must still make the name
    // unknown.
    db->setMode(0);
    tables->remove(QStringLiteral("bill"));
    EXPECT_EQ(tables->findTable(QStringLiteral("Bill")), nullptr);
    EXPECT_EQ(raised([&] { tables->remove(QStringLiteral("Bill")); }).code, 4016);
    EXPECT_EQ(raised([&] { tables->remove(QString()); }).code, 4016);

    CKTBDatabase *other = new CKTBDatabase(model);
    other->AddRef();
    CKTBTable *foreign = other->tableList()->newTable(0);
    foreign->setName(QStringLiteral("Foreign"));
    other->tableList()->add(foreign);
    // A table of another database counts as not found, with the same code as an unknown or empty
    // name.
    EXPECT_EQ(raised([&] { tables->remove(static_cast<IKTBTable *>(foreign)); }).code, 4016);
    foreign->Release();
    other->Release();

    // The second removal happens at loading level, with the cache in use.
    db->setMode(1);
    tables->remove(QStringLiteral("COST"));
    EXPECT_EQ(tables->count(), 0);
    EXPECT_EQ(tables->findTable(QStringLiteral("Cost")), nullptr);
}

TEST_F(TablesFixture, MovesAndRefusedMove)
{
    add("A");
    add("B");
    add("C");
    // The target is the index the table has afterwards: A, B, C becomes B, C, A.
    tables->move(0, 2);
    EXPECT_EQ(names(), QStringList({"B", "C", "A"}));
    // Moving a table onto its own place raises nothing and leaves the order alone.
    tables->move(1, 1);
    EXPECT_EQ(raised([&] { tables->move(0, 3); }).code, 50);
    EXPECT_EQ(raised([&] { tables->move(-1, 0); }).code, 50);

    db->setMode(2);
    RefusingMove *handler = new RefusingMove();
    db->tableEventContainer()->beforeMoveTableList()->add(handler, QStringLiteral("no"), false);
    tables->move(0, 1);
    // The count is read before the handler is removed, because the test holds no reference of its
    // own to it.
    EXPECT_EQ(handler->calls, 1);
    EXPECT_EQ(names(), QStringList({"B", "C", "A"}));
    // A refused move must also close the transaction, or later changes would fall into it.
    EXPECT_FALSE(model->commandCenter()->inTransaction());
    db->tableEventContainer()->beforeMoveTableList()->remove(handler);
    tables->move(0, 1);
    EXPECT_EQ(names(), QStringList({"C", "B", "A"}));
}

TEST_F(TablesFixture, ReadOnlyModelRefusesChangesInOperating)
{
    add("A");
    add("B");
    db->setMode(2);
    model->setReadOnly(true);
    // The read-only check raises before anything changes, so the order compared below is the
    // original one.
    EXPECT_EQ(raised([&] { tables->move(0, 1); }).code, 62);
    EXPECT_EQ(raised([&] { tables->remove(QStringLiteral("A")); }).code, 62);
    EXPECT_EQ(names(), QStringList({"A", "B"}));
    model->setReadOnly(false);
}

TEST_F(TablesFixture, DetachAllUnlinksTables)
{
    CKTBTable *table = add("Bill");
    // Keeps the table alive beyond its database, so that its state can still be read.
    table->AddRef();
    // From here on the fixture's tables pointer belongs to a database that is gone and must not be
    // used.
    db->Release();
    db = nullptr;
    EXPECT_FALSE(table->isAttached());
    EXPECT_EQ(table->tables(), nullptr);
    table->Release();
    // The fixture's destructor releases db, so it needs a live database again.
    db = new CKTBDatabase(model);
    db->AddRef();
}

namespace {
// Refuses every insertion and remembers the position offered; -1 means it was not asked.
class RefusingInsert : public IKTBBeforeInsertTableEvent, public KInterfaceObject {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    void onEvent(int32_t position, IKTBTable *, bool *accept) override
    {
        lastPosition = position;
        *accept = false;
    }
    int lastPosition = -1;
};
} // namespace

TEST_F(TablesFixture, OperatingAddBringsTableUpAndHonoursRefusal)
{
    add("A");
    db->setMode(2);
    CKTBTable *b = add("B");
    // A table added at operating level is brought up to that level by the add itself.
    EXPECT_EQ(b->mode(), 2);
    EXPECT_TRUE(b->isAttached());
    EXPECT_EQ(tables->findTable(QStringLiteral("b")), b);

    RefusingInsert *handler = new RefusingInsert();
    // The handler sits in the model's container, not the database's, and is still asked about this
    // database.
    model->tableEventContainer()->beforeInsertTableList()->add(handler, QStringLiteral("no"), false);
    CKTBTable *c = make("C");
    tables->add(c);
    // Two tables are present, so the new one was offered index 2, the end of the list.
    EXPECT_EQ(handler->lastPosition, 2);
    EXPECT_FALSE(c->isAttached());
    // After the refusal the table is detached and at design level, ready to be released by its
    // maker.
    EXPECT_EQ(c->mode(), 0);
    EXPECT_EQ(tables->count(), 2);
    EXPECT_FALSE(model->commandCenter()->inTransaction());
    model->tableEventContainer()->beforeInsertTableList()->remove(handler);
    c->Release();
}

namespace {
// A model in operating mode whose database "Business" holds tables "A" and "B".
struct TablesInModel : ::testing::Test {
    CKTBModel *model = createModel(true, nullptr);
    CKTBDatabase *db = nullptr;

    TablesInModel()
    {
        model->setMode(mDesign);
        IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
        model->add(d);
        // Borrowed pointer: the model keeps the database once it is added, so the reference from
        // New can go.
        db = dynamic_cast<CKTBDatabase *>(d);
        d->Release();
        for (const char *name : {"A", "B"}) {
            CKTBTable *table = make(name);
            db->tableList()->add(table);
            table->Release();
        }
        model->setMode(mOperating);
        // Drops what the setup left waiting, so that a test fetches only its own changes.
        if (model->canFetchCommand())
            model->fetchCommand()->Release();
    }
    ~TablesInModel() override
    {
        // The streams are shared by the whole process; without this reset a test would inherit
        // what an earlier one installed.
        ktbSetImageStreams(KTBImageStreams());
        model->Release();
    }
    // A detached keyed table, one reference for the caller.
    CKTBTable *make(const char *name)
    {
        CKTBTable *table = db->tableList()->newTable(0);
        table->setName(QString::fromLatin1(name));
        IKTBFieldSchema *key = table->schema()->fieldSchemaList()->add(0);
        key->setFieldName(QStringLiteral("ID"));
        key->Release();
        return table;
    }
    QStringList names()
    {
        QStringList result;
        for (int i = 0; i < db->tableList()->count(); ++i)
            result << db->tableList()->tableAt(i)->name();
        return result;
    }
};
} // namespace

TEST_F(TablesInModel, TableImagesWithoutTheirWriterRefuseTheChangeCleanly)
{
    // Set to empty here as well, so that the outcome does not depend on what ran before.
    ktbSetImageStreams(KTBImageStreams());
    CKTBTable *c = make("C");
    Raised r = raised([&] { db->tableList()->add(c); });
    // Only the fact of a failure is checked, not a particular code; what matters is that list and
    // table stay as they were.
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(names(), (QStringList{"A", "B"}));
    EXPECT_FALSE(c->isAttached());
    c->Release();
    r = raised([&] { db->tableList()->remove(QStringLiteral("A")); });
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(names(), (QStringList{"A", "B"}));
    // A move keeps only indexes and needs no image.
    db->tableList()->move(0, 1);
    EXPECT_EQ(names(), (QStringList{"B", "A"}));
    ASSERT_TRUE(model->canFetchCommand());
    IKTBCommand *move = model->fetchCommand();
    move->undo();
    EXPECT_EQ(names(), (QStringList{"A", "B"}));
    move->redo();
    EXPECT_EQ(names(), (QStringList{"B", "A"}));
    move->Release();
}

TEST_F(TablesInModel, AddAndRemoveRecordCommandsThatUndoAndRedo)
{
    // With the streams installed, the same add and remove that fail without them succeed and can
    // be recorded.
    ktbInstallTableImageStreams();
    CKTBTable *c = make("C");
    db->tableList()->add(c);
    // The test gives up its reference here and from now on compares names, not pointers.
    c->Release();
    EXPECT_EQ(names(), (QStringList{"A", "B", "C"}));
    ASSERT_TRUE(model->canFetchCommand());
    IKTBCommand *add = model->fetchCommand();
    add->undo();
    EXPECT_EQ(names(), (QStringList{"A", "B"}));
    add->redo();
    EXPECT_EQ(names(), (QStringList{"A", "B", "C"}));
    add->Release();

    db->tableList()->remove(QStringLiteral("A"));
    EXPECT_EQ(names(), (QStringList{"B", "C"}));
    ASSERT_TRUE(model->canFetchCommand());
    IKTBCommand *removal = model->fetchCommand();
    removal->undo();
    // After the undo only the presence of A and the count are checked, not the position it returns
    // to.
    EXPECT_TRUE(names().contains(QStringLiteral("A")));
    EXPECT_EQ(names().count(), 3);
    removal->redo();
    EXPECT_EQ(names(), (QStringList{"B", "C"}));
    removal->Release();
}

} // namespace ktbtables_test

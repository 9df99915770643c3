/*
 * Drives a CKTBModel through its modes, events, transactions, guards and database list, and checks
 * the codes raised by refused calls. A Model wrapper creates the model and releases it at the end
 * of the scope, while raisedCode() turns an exception into a number to compare. Event handlers are
 * stack objects with dummy reference counting, put into the model's lists by addHandler(). The
 * mode decides much of the outcome: a new model is in mode 2, where databases fire events and
 * record commands, and tests that need the design period switch to mode 0 first.
 */
#include "kinterfaceobject.h"
#include "ktbcommandcenter.h"
#include "ktbdatabase.h"
#include "ktbeventcontainers.h"
#include "ktbeventinterfaces.h"
#include "kxpengineinterfaces.h"
#include "ktbexception.h"
#include "ktbmodel.h"
#include "ktbschemalists.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbmodel_test {

namespace {
// Gives the code of the KVNException thrown by f, or 0 when f returns normally, so a comparison
// with 0 means "did not raise". Other exception types pass through to the test framework.
template <class F> int raisedCode(F f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

// The lists hold a reference on a handler; these live on the stack and outlast the model.
template <class I> struct StackHandler : I {
    HRESULT QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    // Deletes nothing and reports a remaining reference, so a list that lets go of the handler
    // leaves the stack object to its own scope.
    ULONG Release() override { return 1; }
};

// Notes the requested mode before it decides, so a refused change is recorded in seen as well.
struct BeforeMode : StackHandler<IKTBBeforeModeChangeEvent> {
    std::vector<int> seen;
    bool refuse = false;
    void onEvent(IKTBModel *, int32_t newMode, bool *accept) override
    {
        seen.push_back(newMode);
        // accept is written only to refuse; otherwise the value set by the caller stands.
        if (refuse)
            *accept = false;
    }
};

// Receives the mode left behind, not the new one: going from 2 to 0 adds 2.
struct AfterMode : StackHandler<IKTBAfterModeChangeEvent> {
    std::vector<int> seen;
    void onEvent(IKTBModel *, int32_t oldMode) override { seen.push_back(oldMode); }
};

// Refuses each move and counts the attempts, which tells a vetoed move from one that fired no
// event.
struct BeforeMoveDb : StackHandler<IKTBBeforeMoveDatabaseEvent> {
    int calls = 0;
    void onEvent(IKTBModel *, int32_t, int32_t, bool *accept) override
    {
        ++calls;
        *accept = false;
    }
};

// Leaves accept untouched, so the inserts it watches go through.
struct BeforeInsertDb : StackHandler<IKTBBeforeInsertDatabaseEvent> {
    std::vector<int> positions;
    void onEvent(int32_t position, IKTBDatabase *, bool *) override { positions.push_back(position); }
};

// Owns one reference on the model. Locals are destroyed in reverse order, so handlers have to be
// declared above the Model to be alive still when it lets go of its lists.
struct Model {
    CKTBModel *m;
    explicit Model(bool recordCommands = true) : m(createModel(recordCommands, nullptr)) {}
    ~Model() { m->Release(); }
    CKTBModel *operator->() const { return m; }
};

// The container's getter hands out the list with a reference owned by the caller, and this
// function gives it back. Pass a list fresh from the getter and do not use that pointer
// afterwards.
template <class List, class H> void addHandler(List *list, H *handler)
{
    list->add(handler, QStringLiteral("h"), false);
    list->Release();
}
} // namespace

TEST(KTBModel, NewModelDefaults)
{
    Model model;
    EXPECT_EQ(model->name(), QStringLiteral("KTBModel"));
    EXPECT_EQ(model->mode(), 2);
    EXPECT_EQ(model->version(), QStringLiteral("2.5.12"));
    EXPECT_EQ(model->databaseCount(), 0);
    EXPECT_TRUE(model->clientFlag());
    EXPECT_TRUE(model->extFlag());
    EXPECT_FALSE(model->readOnly());
    EXPECT_FALSE(model->eventsSuspended());
    // Index 0 is out of range on an empty model and gives null, not an exception.
    EXPECT_EQ(model->databases(0), nullptr);
    EXPECT_EQ(model->engine(), ktbDefaultExpressionEngine());
    model->engine()->Release();
    model->engine()->Release(); // the two references the calls above took

    // One object serves all five interfaces. A successful QueryInterface adds a reference, so each
    // pointer is released before the next round.
    for (const GUID &iid : {IID_IKTBModel, IID_IKTBModelPersistent, IID_IKTBModelJSONPersistent, IID_IKTBModelEx,
                            IID_IKTBModelParserBuild}) {
        void *out = nullptr;
        ASSERT_EQ(model->QueryInterface(iid, &out), S_OK);
        static_cast<IUnknown *>(out)->Release();
    }
    void *out = nullptr;
    EXPECT_EQ(model->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
}

// The parser-build switch reached through its interface is the one of the model.
TEST(KTBModel, DelayBuildParserThroughItsInterface)
{
    Model model;
    void *out = nullptr;
    ASSERT_EQ(model->QueryInterface(IID_IKTBModelParserBuild, &out), S_OK);
    auto *parsers = static_cast<IKTBModelParserBuild *>(out);
    EXPECT_FALSE(parsers->delayBuildParser());
    // Written through the interface and read from the class, with true and then with false, so a
    // second copy of the flag would show up.
    parsers->setDelayBuildParser(true);
    EXPECT_TRUE(model->delayBuildParser());
    parsers->setDelayBuildParser(false);
    EXPECT_FALSE(model->delayBuildParser());
    parsers->Release();
}

TEST(KTBModel, PropertySettersFollowThePeriod)
{
    Model model;
    // In mode 2 the name and the remark are locked with code 45 and keep their old values, while
    // the business version stays writable and is trimmed.
    EXPECT_EQ(raisedCode([&] { model->setName(QStringLiteral("Other")); }), 45);
    EXPECT_EQ(model->name(), QStringLiteral("KTBModel"));
    EXPECT_EQ(raisedCode([&] { model->setRemark(QStringLiteral("r")); }), 45);
    model->setBizVersion(QStringLiteral("  1.2 "));
    EXPECT_EQ(model->bizVersion(), QStringLiteral("1.2"));

    model->setMode(0);
    // Blanks alone are trimmed to an empty name, which is accepted.
    model->setName(QStringLiteral("  "));
    EXPECT_EQ(model->name(), QString());
    model->setName(QStringLiteral(" Budget_1 "));
    EXPECT_EQ(model->name(), QStringLiteral("Budget_1"));
    // A leading digit in a name and the word True as an alias are both refused with -1, and the
    // name set before survives.
    EXPECT_EQ(raisedCode([&] { model->setName(QStringLiteral("1abc")); }), -1);
    EXPECT_EQ(raisedCode([&] { model->setAliasName(QStringLiteral("True")); }), -1);
    EXPECT_EQ(model->name(), QStringLiteral("Budget_1"));
    EXPECT_EQ(raisedCode([&] { model->setDisplayName(QString(256, QChar('x'))); }), 27);
    // Unlike names, extension data keeps its outer blanks.
    model->setExtData(QStringLiteral(" kept as given "));
    EXPECT_EQ(model->extData(), QStringLiteral(" kept as given "));
}

TEST(KTBModel, SetOption)
{
    Model model;
    // For option 1 the value 3 turns both thread flags on and 2 turns the provider one off again,
    // so a later call replaces the earlier setting instead of adding to it.
    EXPECT_TRUE(model->setOption(1, 3));
    EXPECT_TRUE(model->providerRefreshThreads());
    EXPECT_TRUE(model->valueRefreshThreads());
    EXPECT_TRUE(model->setOption(1, 2));
    EXPECT_FALSE(model->providerRefreshThreads());
    EXPECT_TRUE(model->setOption(2, true));
    EXPECT_TRUE(model->skipXmlStreamReader());
    // A number that is not supported is answered with false, not with an exception.
    EXPECT_FALSE(model->setOption(3, 1));
    EXPECT_FALSE(model->setOption(5, 1));
}

TEST(KTBModel, ModeChangeEvents)
{
    BeforeMode before;
    AfterMode after;
    Model model;
    addHandler(model->modelEventContainer()->beforeModeChangeEvents(), &before);
    addHandler(model->modelEventContainer()->afterModeChangeEvents(), &after);

    // Setting the mode the model already has fires neither event.
    model->setMode(2);
    EXPECT_TRUE(before.seen.empty());
    EXPECT_TRUE(after.seen.empty());

    model->setMode(0);
    EXPECT_EQ(model->mode(), 0);
    EXPECT_EQ(before.seen, std::vector<int>({0}));
    EXPECT_EQ(after.seen, std::vector<int>({2}));
    // The depth must return to zero after the handlers have run; left above zero, later changes
    // would look as if they came from inside a handler.
    EXPECT_EQ(model->triggerDepth(), 0);

    // Mode changes fire in the design period too, but not while events are suspended.
    model->suspendEvents();
    // The mode does become 1 here, as the check after the veto shows, but the handlers hear
    // nothing of it.
    model->setMode(1);
    EXPECT_EQ(before.seen.size(), 1u);
    model->resumeEvents();

    before.refuse = true;
    // The veto raises nothing: the mode stays 1 and the after event is skipped, so its list still
    // holds the single entry from the first change.
    model->setMode(2);
    EXPECT_EQ(model->mode(), 1);
    EXPECT_EQ(after.seen.size(), 1u);
}

TEST(KTBModel, TransactionAndUpdatePairing)
{
    Model model;
    model->beginTransaction();
    // An open transaction blocks setMode() with 47 even for mode 2, which is already set, so this
    // check comes before the comparison with the current mode.
    EXPECT_EQ(raisedCode([&] { model->setMode(2); }), 47);
    EXPECT_EQ(raisedCode([&] { model->setMode(0); }), 47);
    EXPECT_EQ(model->mode(), 2);
    model->endTransaction();
    EXPECT_FALSE(model->inTransaction());

    model->beginUpdate();
    // beginUpdate() has to be closed by endUpdate(). The wrong closing call raises 1009 and leaves
    // the update open, which is why endUpdate() on the next line still succeeds.
    EXPECT_EQ(raisedCode([&] { model->endTransaction(); }), 1009);
    model->endUpdate();
    EXPECT_FALSE(model->inUpdate());
    EXPECT_EQ(raisedCode([&] { model->endUpdate(); }), 1009);
    EXPECT_EQ(raisedCode([&] { model->rollback(); }), 1009);

    // Mode 0 refuses to open an update or to start ignoring field constraints; both raise 46.
    model->setMode(0);
    EXPECT_EQ(raisedCode([&] { model->beginUpdate(); }), 46);
    EXPECT_EQ(raisedCode([&] { model->beginIgnoreFieldConstraint(); }), 46);
}

TEST(KTBModel, ModifyGuard)
{
    Model model;
    model->setReadOnly(true);
    EXPECT_EQ(raisedCode([&] { model->New(QString(), QString()); }), 62);
    model->setMode(0);
    // Read-only counts only in the operating period.
    IKTBDatabase *db = model->New(QString(), QString());
    ASSERT_NE(db, nullptr);
    db->Release();
    model->setReadOnly(false);

    // A handler running while an undo replays may not change the model.
    CKTBCommandCenter *centre = model->commandCenter();
    // The replay state alone blocks nothing; together with a running trigger it raises 78.
    // enterTrigger() and leaveTrigger() must pair up, and the state is put back to 0 before the
    // model goes away.
    centre->setUndoRedoState(1);
    EXPECT_EQ(raisedCode([&] { model->checkModifiable(); }), 0);
    model->enterTrigger();
    EXPECT_EQ(raisedCode([&] { model->checkModifiable(); }), 78);
    model->leaveTrigger();
    centre->setUndoRedoState(0);
}

// The version is the root element's, wherever the root stands and however short the document.
TEST(KTBModel, ReadDataFormatVersion)
{
    // Rows with this padding have data after the root tag; rows without it end right behind the
    // root, which must work as well.
    const QByteArray padding(120, ' ');
    // Four rows expect an empty text: one has the attribute under the prefix a:, and three start
    // with plain text before any root element. Declarations, comments, processing instructions and
    // a DOCTYPE before the root are skipped.
    struct Case {
        QByteArray content;
        QString expected;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<o:Model DataFormatVersion=\"2.3.8\" a:Name=\"M\">\n" + padding, "2.3.8"},
        {"<?xml version=\"1.0\"?>\r\n<o:Model DataFormatVersion=\"2.5.12\">\r\n" + padding, "2.5.12"},
        {"<o:Model DataFormatVersion=\"2.3.8\">\n<second/>\n" + padding, "2.3.8"},
        {"<?xml version=\"1.0\"?>\n<!-- saved -->\n<?app x?>\n<!DOCTYPE KTBModel>\n<KTBModel\n DataFormatVersion=\"2.5.12\"/>", "2.5.12"},
        {"<?xml version=\"1.0\"?>\n<KTBModel Name=\"m\" a:DataFormatVersion=\"2.5.12\">\n" + padding, ""},
        {"first\nsecond\n<o:Model DataFormatVersion=\"2.3.8\">\n" + padding, ""},
        {"first\n<o:Model DataFormatVersion=\"2.3.8" + padding, ""},
        {"first\n" + padding, ""},
        {"<o:Model DataFormatVersion=\"2.3.8\"/>", "2.3.8"},
    };
    for (const Case &c : cases) {
        // QBuffer works directly on the array it is given and needs a non-const one, so a named
        // copy is made that outlives the buffer.
        QByteArray bytes = c.content;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(CKTBModel::readDataFormatVersion(&buffer), c.expected) << c.content.left(60).constData();
    }
    EXPECT_EQ(CKTBModel::readDataFormatVersion(nullptr), QString());
}

TEST(KTBModel, NewDatabaseIsNotAdded)
{
    Model model;
    CKTBDatabase *db = model->newDatabase(QString(), QString());
    // newDatabase() hands over no reference, unlike New(), so the test takes one and gives it back
    // below.
    db->AddRef();
    EXPECT_EQ(db->name(), QString());
    EXPECT_EQ(model->databaseCount(), 0);
    db->Release();

    Model silent(false);
    CKTBDatabase *other = silent->newDatabase(QString(), QString());
    other->AddRef();
    // The model was created with command recording off, so there is nothing to record and the call
    // answers false.
    EXPECT_FALSE(silent->recordAddDatabase(other));
    other->Release();
}

TEST(KTBModel, DatabaseNamesAndLookups)
{
    Model model;
    model->setMode(0);
    IKTBDatabase *a = model->New(QStringLiteral("Business"), QStringLiteral("Biz"));
    IKTBDatabase *b = model->New(QStringLiteral("Other"), QString());
    model->add(a);
    model->add(b);
    EXPECT_EQ(raisedCode([&] { model->add(a); }), 1003);
    EXPECT_EQ(model->databaseCount(), 2);

    // Lookups ignore case and try the alias too, so "bIZ" finds a through "Biz". find() returns a
    // new reference, hence the Release.
    IKTBDatabase *found = model->find(QStringLiteral("bIZ"));
    EXPECT_EQ(found, a);
    found->Release();
    EXPECT_EQ(model->indexOf(QStringLiteral("OTHER")), 1);
    // A missing name gives null from find() but raises 1001 from deleteByName().
    EXPECT_EQ(model->find(QStringLiteral("missing")), nullptr);
    EXPECT_EQ(raisedCode([&] { model->deleteByName(QStringLiteral("missing")); }), 1001);

    // With two databases the target positions are 0 and 1, so 2 raises 50. Moving onto the same
    // place is accepted, and move(1, 0) then puts b before a.
    EXPECT_EQ(raisedCode([&] { model->move(0, 2); }), 50);
    model->move(1, 1);
    model->move(1, 0);
    EXPECT_EQ(model->indexOf(b), 0);

    // Names are checked when the model leaves the design period.
    b->setName(QStringLiteral("BUSINESS"));
    EXPECT_EQ(raisedCode([&] { model->setMode(1); }), 2002);
    EXPECT_EQ(model->mode(), 0);
    b->setName(QStringLiteral("Third"));
    b->setAliasName(QStringLiteral("BIZ")); // b is first, so a's alias collides
    EXPECT_EQ(raisedCode([&] { model->setMode(1); }), 2003);
    b->setAliasName(QString());
    model->setMode(1);
    EXPECT_EQ(model->mode(), 1);
    EXPECT_EQ(model->findDatabase(QStringLiteral("third")), dynamic_cast<CKTBDatabase *>(b));

    // Index 0 is b since the move above. The test's own reference keeps b alive, so isDetached()
    // can still be asked.
    model->deleteByIndex(0);
    EXPECT_EQ(model->databaseCount(), 1);
    EXPECT_TRUE(b->isDetached());
    EXPECT_EQ(model->findDatabase(QStringLiteral("Third")), nullptr);
    a->Release();
    b->Release();
}

TEST(KTBModel, OperatingDatabaseEvents)
{
    BeforeInsertDb inserted;
    BeforeMoveDb refuseMove;
    Model model;
    addHandler(model->databaseEventContainer()->beforeInsertDatabaseEvents(), &inserted);
    addHandler(model->databaseEventContainer()->beforeMoveDatabaseEvents(), &refuseMove);

    IKTBDatabase *a = model->New(QStringLiteral("A"), QString());
    IKTBDatabase *b = model->New(QStringLiteral("B"), QString());
    model->add(a);
    model->add(b);
    // Each insert is announced with the position where the database will land, 0 for a and then 1
    // for b.
    EXPECT_EQ(inserted.positions, std::vector<int>({0, 1}));
    // An added database takes on the mode of its model.
    EXPECT_EQ(a->mode(), 2);
    EXPECT_FALSE(model->inTransaction());

    // A vetoed move returns without raising, leaves the order alone and closes its transaction
    // just as a completed one would.
    model->move(0, 1);
    EXPECT_EQ(refuseMove.calls, 1);
    EXPECT_EQ(model->indexOf(a), 0);
    EXPECT_FALSE(model->inTransaction());

    model->clear();
    EXPECT_EQ(model->databaseCount(), 0);
    EXPECT_TRUE(a->isDetached());
    a->Release();
    b->Release();
}

TEST(KTBModel, OperatingMoveRecordsItsCommand)
{
    Model model;
    IKTBDatabase *a = model->New(QStringLiteral("A"), QString());
    IKTBDatabase *b = model->New(QStringLiteral("B"), QString());
    model->add(a);
    model->add(b);
    // Drains the commands left by the two add() calls, so the next one fetched belongs to the
    // move. Each fetched command carries a reference that has to be released.
    while (model->canFetchCommand())
        model->fetchCommand()->Release();
    model->move(0, 1);
    EXPECT_EQ(model->indexOf(a), 1);
    ASSERT_TRUE(model->canFetchCommand());
    IKTBCommand *command = model->fetchCommand();
    EXPECT_EQ(command->commandID(), 104);
    command->Release();
    // Neither a refused move nor a move onto the same place may leave a command, so the queue is
    // still empty after both.
    EXPECT_EQ(raisedCode([&] { model->move(0, 2); }), 50);
    model->move(1, 1);
    EXPECT_FALSE(model->canFetchCommand());
    a->Release();
    b->Release();
}

TEST(KTBModel, ClearWhileCommandsPausedClearsWithoutError)
{
    Model model;
    IKTBDatabase *a = model->New(QStringLiteral("A"), QString());
    model->add(a);
    model->beginPauseCommand();
    EXPECT_EQ(raisedCode([&] { model->clear(); }), 0);
    model->endPauseCommand();
    EXPECT_EQ(model->databaseCount(), 0);
    EXPECT_FALSE(model->inTransaction());
    // The database left the model entirely and may join it again.
    model->add(a);
    EXPECT_EQ(model->databaseCount(), 1);
    a->Release();
}

TEST(KTBModel, SortTableSchemasRefusesRepeats)
{
    Model model;
    model->setMode(0);
    IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
    model->add(d);
    CKTBDatabase *db = dynamic_cast<CKTBDatabase *>(d);
    CKTBTable *a = db->tableList()->newTable(0);
    a->setName(QStringLiteral("A"));
    db->tableList()->add(a);
    CKTBTable *b = db->tableList()->newTable(0);
    b->setName(QStringLiteral("B"));
    db->tableList()->add(b);
    auto *list = new CKTBTableSchemaList;
    list->AddRef();
    // Added in the reverse of their creation order, so a sort that fell back to that order would
    // be noticed.
    list->add(static_cast<IKTBTableSchema *>(b->schema()));
    list->add(static_cast<IKTBTableSchema *>(a->schema()));
    // Without master-detail links every schema keeps its place.
    model->sortTableSchemas(list);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->schemaAt(0), b->schema());
    EXPECT_EQ(list->schemaAt(1), a->schema());
    // The same schema listed twice raises 1006, whereas a null list is accepted without an error.
    list->add(static_cast<IKTBTableSchema *>(a->schema()));
    EXPECT_EQ(raisedCode([&] { model->sortTableSchemas(list); }), 1006);
    model->sortTableSchemas(nullptr);
    list->Release();
    a->Release();
    b->Release();
    d->Release();
}

} // namespace ktbmodel_test

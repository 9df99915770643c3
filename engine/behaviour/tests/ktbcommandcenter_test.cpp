/*
 * Tests a model's command centre: recording, transactions, rollback, pauses, fetching, and the
 * undo, redo and streaming of command groups. TestCommand appends a line to the shared g_log when
 * its undo or redo runs, so comparing the log checks both the order of the calls and the state
 * they ran in. The fixture points the factory lookup at testLookup, which lets a saved group be
 * loaded back into TestCommand objects. It also keeps a reference on the models and commands it
 * makes, so a test can still inspect a command after the centre has dropped it.
 */
#include "kbinaryio.h"
#include "ktbcommandcenter.h"
#include "ktbcontext.h"
#include "ktbexception.h"
#include "ktbmodel.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbcommandcenter_test {

namespace {
constexpr uint16_t TestID = 7;

// Global, so SetUp empties it before each test; a test that checks several runs clears it between
// them.
std::vector<std::string> g_log;

// A command that logs its work, checks what the centre shows while it runs and may fail.
class TestCommand : public CKTBCommand {
public:
    // The name defaults to empty because the factory makes commands without one; loadFromDevice
    // then fills it in.
    TestCommand(CKTBModel *model, std::string name = std::string(), uint16_t id = TestID)
        : CKTBCommand(model), m_name(std::move(name)), m_id(id)
    {
    }
    uint16_t commandID() override { return m_id; }
    void doUndo() override { run("undo"); }
    void doRedo() override { run("redo"); }
    void loadFromDevice(QIODevice *device) override
    {
        // The base part comes first here and in saveToDevice. Both must keep the same order and
        // pass the same flag for the name, or the next command in a group's stream would be read
        // from the wrong offset.
        CKTBCommand::loadFromDevice(device);
        m_name = readStrFromStream(device, false).toStdString();
    }
    void saveToDevice(QIODevice *device) override
    {
        CKTBCommand::saveToDevice(device);
        writeStrToStream(device, QString::fromStdString(m_name), false);
    }
    // Insert and delete batches: entries flagged transient go at the end of the transaction.
    bool removeTransientEntries() override
    {
        // Drops the entries that are true and reports whether any are left. {true, false, true}
        // becomes {false} and returns true; {true} becomes empty and returns false, and the centre
        // then removes the whole command.
        entries.erase(std::remove(entries.begin(), entries.end(), true), entries.end());
        return !entries.empty();
    }

    std::string m_name;
    bool failUndo = false;
    std::vector<bool> entries; // true: transient entry

private:
    // Logs one line such as "undo:a+bracket+state1": the action, the name, a mark if the context
    // is inside an update, a mark if the centre would accept a command, and the centre's state.
    void run(const char *what)
    {
        CKTBModel *owner = model();
        const int state = owner->commandCenter()->undoRedoState();
        std::string line = std::string(what) + ":" + m_name;
        if (owner->context()->isUpdating())
            line += "+bracket";
        // The expected logs never contain this mark, so a centre that accepted commands during an
        // undo or redo would fail the comparisons.
        if (owner->commandCenter()->canAddCommand())
            line += "+recordable";
        // The tests expect 1 during undo and rollback, 2 during redo, and 0 once the centre is
        // idle again.
        line += "+state" + std::to_string(state);
        g_log.push_back(line);
        // Thrown after the line is logged, so a failing command still shows up in g_log.
        if (failUndo && std::string(what) == "undo")
            throw KTBException(QStringLiteral("undo failed"), 1);
    }
    uint16_t m_id;
};

// Factories the test registers in place of the engine's registry.
class TestFactory : public KNoRefInterfaceObject, public IKTBCommandFactory {
public:
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)
    explicit TestFactory(uint16_t id) : m_id(id) {}
    IKTBCommand *createCommand(IKTBModel *model) override
    {
        CKTBModel *owner = ktbModelFromInterface(model);
        if (m_id == KTBCommandID::CommandGroup)
            return static_cast<IKTBCommand *>(static_cast<CKTBCommand *>(new CKTBCommandGroup(owner)));
        // Passes the factory's own ID on, so the created command reports the ID it was looked up
        // by.
        return new TestCommand(owner, std::string(), m_id);
    }
    int32_t commandID() override { return m_id; }

private:
    uint16_t m_id;
};

// Knows three IDs and returns null for the rest, which createCommand turns into error 12003. The
// factories are static and not reference counted, so the returned pointers stay valid between
// tests.
IKTBCommandFactory *testLookup(uint16_t id)
{
    static TestFactory group(KTBCommandID::CommandGroup), test(TestID), toRuntime(KTBCommandID::ModelToRuntime);
    switch (id) {
    case KTBCommandID::CommandGroup: return &group;
    case TestID: return &test;
    case KTBCommandID::ModelToRuntime: return &toRuntime;
    default: return nullptr;
    }
}

// Returns the code of the exception the call raises, or 0 when it raises none. Exceptions of other
// types pass through and fail the test.
int codeOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

class CommandCenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        ktbSetCommandFactoryLookup(testLookup);
    }
    void TearDown() override
    {
        for (CKTBModel *m : m_models)
            m->Release();
        // The lookup is global state, so it is reset for whatever test runs next in the same
        // process.
        ktbSetCommandFactoryLookup(nullptr);
    }
    CKTBModel *newModel(bool recording)
    {
        CKTBModel *m = createModel(recording, nullptr);
        m_models.push_back(m);
        return m;
    }
    // Kept alive by the test until the end, as a client would.
    TestCommand *command(CKTBModel *m, const std::string &name, uint16_t id = TestID)
    {
        // The reference taken here belongs to the fixture and is given back in TearDownCommands,
        // so tests must not release these commands themselves.
        TestCommand *c = new TestCommand(m, name, id);
        c->AddRef();
        m_commands.push_back(c);
        return c;
    }
    void TearDownCommands()
    {
        for (TestCommand *c : m_commands)
            c->Release();
        m_commands.clear();
    }
    // GoogleTest destroys the fixture after TearDown, so the commands are released after the
    // models' references.
    ~CommandCenterTest() override { TearDownCommands(); }

    std::vector<CKTBModel *> m_models;
    std::vector<TestCommand *> m_commands;
};
} // namespace

TEST_F(CommandCenterTest, RecordingDisabledStillRollsBackInsideATransaction)
{
    CKTBModel *model = newModel(false);
    CKTBCommandCenter *centre = model->commandCenter();
    EXPECT_FALSE(centre->canAddCommand());
    // With recording off and no transaction open, adding a command is an error, not a silent skip.
    EXPECT_EQ(codeOf([&] { centre->addCommand(command(model, "outside")); }), 54);

    centre->beginTransaction();
    // An open transaction accepts commands even with recording off, because a rollback needs them.
    ASSERT_TRUE(centre->canAddCommand());
    centre->addCommand(command(model, "a"));
    centre->rollback();
    EXPECT_EQ(g_log, std::vector<std::string>({"undo:a+bracket+state1"}));
    EXPECT_EQ(centre->group()->count(), 0);

    centre->beginTransaction();
    centre->addCommand(command(model, "b"));
    centre->endTransaction();
    // The command was recorded for a rollback alone. Once the transaction ends, the centre offers
    // it to nobody, although the group still holds it.
    EXPECT_FALSE(centre->hasCommand());
    EXPECT_EQ(centre->fetchCommand(), nullptr);
    EXPECT_EQ(centre->group()->count(), 1); // stays until the centre goes
    EXPECT_EQ(centre->undoRedoState(), 0);
}

TEST_F(CommandCenterTest, FetchGivesTheCommandOrAGroup)
{
    CKTBModel *model = newModel(true);
    CKTBCommandCenter *centre = model->commandCenter();

    TestCommand *one = command(model, "one");
    one->setUndoText(QStringLiteral("Undo one"));
    centre->beginTransaction();
    centre->addCommand(one);
    EXPECT_EQ(centre->fetchCommand(), nullptr); // transaction open
    centre->endTransaction();
    IKTBCommand *fetched = centre->fetchCommand();
    // A single command is handed out as itself, not wrapped in a group. The caller gets a
    // reference and must release it.
    EXPECT_EQ(fetched, static_cast<IKTBCommand *>(one));
    EXPECT_EQ(centre->group()->count(), 0);
    fetched->Release();

    TestCommand *a = command(model, "a"), *b = command(model, "b");
    a->setRedoText(QStringLiteral("Redo a"));
    b->setUndoText(QStringLiteral("Undo b"));
    centre->addCommand(a);
    centre->addCommand(b);
    CKTBCommandGroup *recording = centre->group();
    IKTBCommand *group = centre->fetchCommand();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->commandID(), 0);
    // The group borrows its texts from the commands that run first: undo starts with the last one,
    // b, and redo with the first one, a. Dots are added to show that more follow.
    EXPECT_EQ(group->undoText(), QStringLiteral("Undo b..."));
    EXPECT_EQ(group->redoText(), QStringLiteral("Redo a..."));
    // A text set explicitly replaces the borrowed one.
    group->setUndoText(QStringLiteral("mine"));
    EXPECT_EQ(group->undoText(), QStringLiteral("mine"));
    IKTBCommandGroup *asGroup = nullptr;
    ASSERT_EQ(group->QueryInterface(IID_IKTBCommandGroup, reinterpret_cast<void **>(&asGroup)), S_OK);
    EXPECT_EQ(asGroup->count(), 2);
    // Gives back the reference QueryInterface added; the one from fetchCommand is still held
    // through group.
    asGroup->Release();
    // The fetched commands belong to the client now, so the centre must go on recording in a
    // different, empty group.
    EXPECT_NE(centre->group(), recording);
    EXPECT_EQ(centre->group()->count(), 0);
    EXPECT_FALSE(centre->hasCommand());

    // Undo runs the commands last to first inside one bracket; nothing is recorded meanwhile.
    group->undo();
    EXPECT_EQ(g_log, std::vector<std::string>({"undo:b+bracket+state1", "undo:a+bracket+state1"}));
    EXPECT_EQ(centre->group()->count(), 0);
    group->Release();
}

TEST_F(CommandCenterTest, PausedAndTransientCommandsLeaveAtTheOutermostEnd)
{
    CKTBModel *model = newModel(true);
    CKTBCommandCenter *centre = model->commandCenter();

    // Paused inside a transaction: undone by a rollback...
    centre->beginTransaction();
    centre->beginPauseCommand();
    TestCommand *paused = command(model, "paused");
    centre->addCommand(paused);
    // Adding a command during a pause marks it transient. It is still recorded, so that the
    // rollback below can undo it.
    EXPECT_TRUE(paused->isTransient());
    EXPECT_EQ(centre->endPauseCommand(), 0);
    centre->rollback();
    EXPECT_EQ(g_log.size(), 1u);

    // ...and gone after the outermost end; inner ends prune nothing.
    TestCommand *batch = command(model, "batch", KTBCommandID::InsertRecord);
    // True marks a transient entry, so this batch should shrink to one entry and survive, while
    // transientBatch should lose its only entry and disappear.
    batch->entries = {true, false, true};
    TestCommand *transientBatch = command(model, "transientBatch", KTBCommandID::DeleteRecord);
    transientBatch->entries = {true};
    centre->beginTransaction();
    centre->beginTransaction();
    centre->beginPauseCommand();
    centre->addCommand(command(model, "p"));
    centre->endPauseCommand();
    centre->addCommand(batch);
    centre->addCommand(transientBatch);
    centre->endTransaction();
    // The inner end leaves all three in place: p, batch and transientBatch. Pruning here would
    // take away commands that a rollback of the outer transaction still has to undo.
    EXPECT_EQ(centre->group()->count(), 3);
    centre->endTransaction();
    // At the outermost end p goes because it is transient itself and transientBatch because
    // nothing is left in it, so the count falls from 3 to 1.
    ASSERT_EQ(centre->group()->count(), 1);
    EXPECT_EQ(centre->group()->at(0), static_cast<IKTBCommand *>(batch));
    EXPECT_EQ(batch->entries, std::vector<bool>({false}));
}

TEST_F(CommandCenterTest, InnerRollbackUndoesOnlyTheInnerTransaction)
{
    CKTBModel *model = newModel(true);
    CKTBCommandCenter *centre = model->commandCenter();
    centre->beginTransaction();
    centre->addCommand(command(model, "outer"));
    centre->beginTransaction();
    centre->addCommand(command(model, "inner1"));
    centre->addCommand(command(model, "inner2"));
    centre->rollback();
    // The inner commands are undone in reverse order and outer is not touched; it stays in the
    // group of the transaction that is still open.
    EXPECT_EQ(g_log, std::vector<std::string>({"undo:inner2+bracket+state1", "undo:inner1+bracket+state1"}));
    EXPECT_EQ(centre->transactionDepth(), 1);
    EXPECT_EQ(centre->group()->count(), 1);
    centre->endTransaction();
    EXPECT_TRUE(centre->hasCommand());
    // Updates opened by the transactions and the rollback must all be closed again, or the model
    // would stay inside an update.
    EXPECT_EQ(model->updateCount(), 0);
}

// The commands a failed rollback did not undo stay in the group, the failing one included.
TEST_F(CommandCenterTest, FailedUndoDuringRollbackKeepsTheCommandsNotUndone)
{
    CKTBModel *model = newModel(true);
    CKTBCommandCenter *centre = model->commandCenter();
    centre->beginTransaction();
    centre->addCommand(command(model, "first"));
    TestCommand *failing = command(model, "failing");
    failing->failUndo = true;
    centre->addCommand(failing);
    centre->addCommand(command(model, "last"));
    EXPECT_EQ(codeOf([&] { centre->rollback(); }), 1);
    // The rollback undoes last, then stops at failing. The command named first is never reached,
    // so two of the three remain in the group.
    EXPECT_EQ(g_log, std::vector<std::string>({"undo:last+bracket+state1", "undo:failing+bracket+state1"}));
    ASSERT_EQ(centre->group()->count(), 2);
    EXPECT_EQ(dynamic_cast<TestCommand *>(centre->group()->at(0))->m_name, "first");
    EXPECT_EQ(centre->group()->at(1), static_cast<IKTBCommand *>(failing));
    // The error must not leave the centre half way: the transaction is closed, the state is idle
    // and the update level is back to 0.
    EXPECT_FALSE(centre->inTransaction());
    EXPECT_EQ(centre->undoRedoState(), 0);
    EXPECT_EQ(model->updateCount(), 0);
    // The client gets them and can undo what the rollback left.
    IKTBCommand *left = centre->fetchCommand();
    ASSERT_NE(left, nullptr);
    // Lets the second attempt succeed; the fetched group then undoes failing and first, in that
    // order.
    failing->failUndo = false;
    g_log.clear();
    left->undo();
    EXPECT_EQ(g_log, std::vector<std::string>({"undo:failing+bracket+state1", "undo:first+bracket+state1"}));
    left->Release();
}

TEST_F(CommandCenterTest, PairingAndPeriodErrors)
{
    CKTBModel *model = newModel(true);
    CKTBCommandCenter *centre = model->commandCenter();
    // The calls share one centre and run in order, so a refused call must leave it fit for the
    // next.
    const struct {
        const char *what;
        std::function<void()> call;
        int code;
    } cases[] = {
        {"end without begin", [&] { centre->endTransaction(); }, 48},
        {"rollback without begin", [&] { centre->rollback(); }, 49},
        {"end pause without begin", [&] { centre->endPauseCommand(); }, 55},
        {"unregistered command", [&] { centre->createCommand(999); }, 12003},
        {"ID out of 16 bits", [&] { centre->createCommand(70000); }, 12003},
    };
    for (const auto &c : cases)
        EXPECT_EQ(codeOf(c.call), c.code) << c.what;

    IKTBCommand *created = centre->createCommand(TestID);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->commandID(), TestID);
    created->AddRef();
    created->Release();

    // Read-only and design period refuse undo; the centre refuses transactions outside operating.
    TestCommand *c = command(model, "c");
    model->setReadOnly(true);
    EXPECT_EQ(codeOf([&] { c->undo(); }), 62);
    model->setReadOnly(false);
    model->setMode(mDesign);
    EXPECT_EQ(codeOf([&] { c->redo(); }), 46);
    EXPECT_EQ(codeOf([&] { centre->beginTransaction(); }), 46);
    EXPECT_FALSE(centre->canAddCommand());
    // The refused undo and redo were stopped before doUndo or doRedo ran.
    EXPECT_TRUE(g_log.empty());
}

TEST_F(CommandCenterTest, SwitchToRunningUndoesOutsideTheBrackets)
{
    CKTBModel *model = newModel(true);
    CKTBCommandGroup *group = new CKTBCommandGroup(model);
    group->AddRef();
    group->append(command(model, "r1"));
    // A command with this ID splits the group into runs: r1 and r2 get a bracket each, and the
    // switch itself runs between them with none.
    group->append(command(model, "switch", KTBCommandID::ModelToRuntime));
    group->append(command(model, "r2"));
    group->undo();
    EXPECT_EQ(g_log, std::vector<std::string>({"undo:r2+bracket+state1", "undo:switch+state1", "undo:r1+bracket+state1"}));
    g_log.clear();
    group->redo();
    EXPECT_EQ(g_log, std::vector<std::string>({"redo:r1+bracket+state2", "redo:switch+state2", "redo:r2+bracket+state2"}));

    // Without the batch option the runs go without a bracket.
    g_log.clear();
    model->setExtFlag(false);
    group->undo();
    EXPECT_EQ(g_log, std::vector<std::string>({"undo:r2+state1", "undo:switch+state1", "undo:r1+state1"}));
    // The group takes 2 bytes for its ID, 12 for three empty texts of 4 bytes each and 4 for the
    // command count; each of the three commands adds 2 + 12, which gives 60. The names TestCommand
    // writes are not part of this size.
    EXPECT_EQ(group->streamSize(), 2 + 12 + 4 + 3 * (2 + 12));
    group->Release();
}

TEST_F(CommandCenterTest, GroupSavesAndReloads)
{
    CKTBModel *model = newModel(true);
    CKTBCommandGroup *group = new CKTBCommandGroup(model);
    group->AddRef();
    TestCommand *a = command(model, "alpha"), *b = command(model, "beta");
    a->setUndoText(QStringLiteral("撤销 a"));
    a->setNote(QStringLiteral("note a"));
    b->setRedoText(QStringLiteral("Redo b"));
    // The flag is not written to the stream: the loaded copy of b must come back as not transient.
    b->setTransient(true);
    group->append(a);
    group->append(b);
    group->setNote(QStringLiteral("group note"));

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    group->saveToDevice(&buffer);
    const QByteArray bytes = buffer.data();
    buffer.seek(0);
    qint16 id = -1;
    // The ID is read first because it decides which command to create; loadFromDevice expects the
    // device to stand just behind it.
    readFromStream(&buffer, id);
    ASSERT_EQ(id, 0);
    IKTBCommand *loaded = ktbCreateRegisteredCommand(model, static_cast<uint16_t>(id));
    loaded->AddRef();
    loaded->loadFromDevice(&buffer);
    CKTBCommandGroup *copy = dynamic_cast<CKTBCommandGroup *>(loaded);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->count(), 2);
    EXPECT_EQ(copy->note(), QStringLiteral("group note"));
    const struct {
        const char *name;
        QString undo, redo, note;
    } expected[] = {{"alpha", QStringLiteral("撤销 a"), QString(), QStringLiteral("note a")},
                    {"beta", QString(), QStringLiteral("Redo b"), QString()}};
    for (int i = 0; i < 2; ++i) {
        TestCommand *c = dynamic_cast<TestCommand *>(copy->at(i));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->m_name, expected[i].name);
        EXPECT_EQ(c->commandID(), TestID);
        EXPECT_EQ(c->undoText(), expected[i].undo);
        EXPECT_EQ(c->redoText(), expected[i].redo);
        EXPECT_EQ(c->note(), expected[i].note);
        EXPECT_FALSE(c->isTransient());
    }
    loaded->Release();

    // A stream naming an unregistered command, or ending early, raises and leaves the group as it was.
    QByteArray unknown = bytes;
    // Offset of the first command's ID: 2 for the group's ID, 3 * 4 for the text lengths, 10 for
    // the note and 4 for the count, which is 28.
    const int firstCommand = 2 + 3 * 4 + QByteArray("group note").size() + 4;
    // The ID is stored low byte first, so E7 03 reads as 0x03E7, which is 999.
    unknown[firstCommand] = char(0xE7);
    unknown[firstCommand + 1] = char(0x03); // ID 999
    // The three streams fail at different depths: at the first command's ID, inside the last
    // command, and at byte 26, in the middle of the count that fills bytes 24 to 27.
    for (const QByteArray &bad : {unknown, bytes.left(bytes.size() - 3), bytes.left(firstCommand - 2)}) {
        CKTBCommandGroup *target = new CKTBCommandGroup(model);
        target->AddRef();
        target->append(command(model, "kept"));
        QBuffer in;
        // Skips the group's ID, which the caller of loadFromDevice normally consumes.
        in.setData(bad.mid(2));
        in.open(QIODevice::ReadOnly);
        EXPECT_NE(codeOf([&] { target->loadFromDevice(&in); }), 0);
        EXPECT_EQ(target->count(), 1);
        // In all three streams the note lies before the point of failure, so a load that stored it
        // at once, before the commands were read, would fail here.
        EXPECT_EQ(target->note(), QString());
        target->Release();
    }
    QBuffer in;
    in.setData(unknown.mid(2));
    in.open(QIODevice::ReadOnly);
    EXPECT_EQ(codeOf([&] { group->loadFromDevice(&in); }), 12003);
    group->Release();
}

} // namespace ktbcommandcenter_test

/*
 * Checks how the context brackets work: updates with their transactions, the clearing and
 * restoring of updates, view observer locks and postponed field checks. Hooks installed as context
 * services stand in for the recalculation and the views and record their calls in g_calls, which
 * the tests then read. Brackets nest, and the tests show that the real work happens at the
 * outermost end, while inner ends only lower the depth. Tables are locals and die before TearDown
 * releases the model, so by then no queue of the context may still need their fields.
 */
#include "ktbcommandcenter.h"
#include "ktbcontext.h"
#include "ktbviews.h"
#include "ktbexception.h"
#include "ktbfield.h"
#include "ktbfieldinterfaces.h"
#include "ktbfieldschema.h"
#include "ktbdefinitionlists.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbcontext_test {

namespace {
struct Failure {
    int code = 0;
    QString message;
};

Failure failureOf(const std::function<void()> &f)
{
    Failure result;
    try {
        f();
    } catch (const KVNException &e) {
        result.code = e.code();
        result.message = e.message();
    }
    return result;
}

// What the recalculation layers would do, recorded.
struct Calls {
    int refreshes = 0;
    bool refreshFails = false;
    bool transactionOpenAtRefresh = false;
    // -1 means that no refresh has run yet, so a later 0 proves that one ran with an empty list.
    int pendingAtRefresh = -1;
    std::vector<int64_t> rules; // record numbers of the fields standing in for rules
    std::vector<std::string> observers;
} g_calls;

// The hooks are plain functions without access to the fixture, so what they record is kept in
// globals that SetUp resets.
CKTBModel *g_model = nullptr;

// Takes its readings before it changes anything. When told to fail it throws before clearing, so
// the pending list survives as it would after a broken recalculation. Otherwise it empties the
// list and then lets the context run its deferred rules.
void refreshHook(CKTBContext *context)
{
    ++g_calls.refreshes;
    g_calls.transactionOpenAtRefresh = context->commandCenter()->inTransaction();
    g_calls.pendingAtRefresh = context->pendingProviders().count();
    if (g_calls.refreshFails)
        throw KTBException(QStringLiteral("refresh failed"), 1);
    context->pendingProviders().clear();
    context->runDeferredRules();
}
// Works only for rules that are fields in a record, as the cast result is used unchecked.
void ruleHook(IKTBProvider *rule) { g_calls.rules.push_back(dynamic_cast<CKTBField *>(rule)->ownerRecord()->recNo64()); }
void lockHook(CKTBTable *table) { g_calls.observers.push_back("lock " + table->name().toStdString()); }
void unlockHook(CKTBTable *table) { g_calls.observers.push_back("unlock " + table->name().toStdString()); }

// A free table of one primary-key field, loading period, with records keyed 1, 2, 3.
struct Table {
    CKTBTable *t = nullptr;
    explicit Table(const char *name, const QString &displayName = QString())
    {
        // The table gets no model. AddRef takes the reference that the destructor releases.
        t = new CKTBTable(nullptr);
        t->AddRef();
        t->createSchema();
        t->schema()->setName(QString::fromUtf8(name));
        CKTBFieldSchema *fs = t->schema()->fieldSchemaList()->insertField(0, fkPrimaryKey);
        fs->setFieldName(QStringLiteral("ID"));
        fs->setDataType(dtLongInt);
        if (!displayName.isEmpty())
            fs->setDisplayName(displayName);
        // The schema must be complete by now, since the records made below already store into its
        // field.
        t->setMode(CKTBTable::mdLoading);
        for (int key = 1; key <= 3; ++key) {
            CKTBRecord *r = t->newRecordChecked();
            r->storeInteger(schema(), key);
            t->insertAt(-1, r);
            // The table keeps the record after insertAt, so the reference from newRecordChecked is
            // given back here.
            r->Release();
        }
    }
    ~Table() { t->Release(); }
    CKTBFieldSchema *schema() { return t->schema()->fieldSchemaList()->findField(QStringLiteral("ID")); }
    CKTBRecord *record(int i) { return t->recordAt(i); }
    CKTBField *field(int i) { return record(i)->fieldAt(0); }
};

class ContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls = Calls();
        KTBContextServices services;
        services.refreshPendingProviders = refreshHook;
        services.refreshModifyRule = ruleHook;
        services.lockViewObservers = lockHook;
        services.unlockViewObservers = unlockHook;
        // The services are global to the process, so they are installed before the model is
        // created and reset in TearDown, where later tests would otherwise still reach these
        // hooks.
        ktbSetContextServices(services);
        model = createModel(true, nullptr);
        g_model = model;
        context = model->context();
    }
    void TearDown() override
    {
        // The model is released while the hooks are still installed, so a service call made during
        // its destruction would still reach them.
        model->Release();
        ktbSetContextServices(KTBContextServices());
    }
    CKTBModel *model = nullptr;
    CKTBContext *context = nullptr;
};
} // namespace

TEST_F(ContextTest, AnswersTheModeSwitchInterface)
{
    IKTBModelModeSwitchOptimize *optimize = nullptr;
    ASSERT_EQ(context->QueryInterface(IID_IKTBModelModeSwitchOptimize, reinterpret_cast<void **>(&optimize)), S_OK);
    optimize->setSkipFieldRefresh(true);
    optimize->setSuspendDeferredRules(true);
    EXPECT_TRUE(context->skipFieldRefresh());
    EXPECT_TRUE(context->suspendDeferredRules());
    optimize->Release();
}

TEST_F(ContextTest, NestedUpdatesRefreshOnceAtTheOutermostEnd)
{
    Table table("T");
    context->beginUpdate();
    context->beginUpdate();
    context->beginUpdate();
    context->pendingProviders().append(table.field(0));
    context->endUpdate();
    context->endUpdate();
    // Two of three levels are closed: nothing is refreshed yet, and one transaction level stays
    // open.
    EXPECT_EQ(g_calls.refreshes, 0);
    EXPECT_EQ(context->commandCenter()->transactionDepth(), 1);
    context->endUpdate();
    EXPECT_EQ(g_calls.refreshes, 1);
    // The refresh comes before the last transaction level closes, so changes made by it belong to
    // the same transaction.
    EXPECT_TRUE(g_calls.transactionOpenAtRefresh);
    EXPECT_FALSE(context->commandCenter()->inTransaction());
    EXPECT_FALSE(context->isUpdating());

    // A failed refresh leaves one level and its transaction open for the caller to cancel.
    g_calls.refreshFails = true;
    context->beginUpdate();
    context->pendingProviders().append(table.field(1));
    EXPECT_EQ(failureOf([&] { context->endUpdate(); }).code, 1);
    EXPECT_EQ(context->updateCount(), 1);
    EXPECT_TRUE(context->commandCenter()->inTransaction());
    // Switched off before the cancel, because cancelling at the outermost level calls the refresh
    // hook as well and would throw again.
    g_calls.refreshFails = false;
    context->cancelUpdate();
    EXPECT_EQ(context->pendingProviders().count(), 0);
    EXPECT_FALSE(context->commandCenter()->inTransaction());
}

TEST_F(ContextTest, CancelDropsPendingProvidersOnlyAtTheOutermostLevel)
{
    Table table("T");
    CKTBField *field = table.field(0);
    context->beginUpdate();
    context->beginUpdate();
    context->pendingProviders().append(field);
    // The inner cancel lowers the depth from 2 to 1 but keeps the pending field, which may still
    // matter to the outer update.
    context->cancelUpdate();
    EXPECT_EQ(context->pendingProviders().count(), 1);
    EXPECT_EQ(context->commandCenter()->transactionDepth(), 1);
    EXPECT_EQ(g_calls.refreshes, 0);
    context->cancelUpdate();
    // Only the rollback's own closing bracket refreshes, after the pending list was dropped.
    EXPECT_EQ(g_calls.refreshes, 1);
    EXPECT_EQ(g_calls.pendingAtRefresh, 0);
    EXPECT_EQ(context->pendingProviders().count(), 0);
    EXPECT_FALSE(context->commandCenter()->inTransaction());
}

TEST_F(ContextTest, ClearAndRestoreUpdateRunTheDeferredRulesAtTheEnd)
{
    Table table("T");
    context->beginUpdate();
    context->beginUpdate();
    // Closes both levels at once and returns how many there were. The caller has to pass that
    // number to restoreUpdate to get the same depth back.
    ASSERT_EQ(context->clearUpdate(), 2);
    EXPECT_FALSE(context->isUpdating());
    EXPECT_TRUE(context->isClearingUpdate());
    EXPECT_EQ(g_calls.refreshes, 1);
    context->deferredRules().append(table.field(0));
    context->deferredRules().append(table.field(1));
    context->runDeferredRules(); // still clearing: they wait
    EXPECT_TRUE(g_calls.rules.empty());
    context->restoreUpdate(2);
    EXPECT_EQ(context->updateCount(), 2);
    EXPECT_FALSE(context->isClearingUpdate());
    // The rules run in the order in which they were added, shown by the zero-based record numbers
    // of their fields.
    EXPECT_EQ(g_calls.rules, (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(context->deferredRules().count(), 0);
    context->endUpdate();
    context->endUpdate();

    // Suspended rules are dropped unrun.
    g_calls.rules.clear();
    context->setSuspendDeferredRules(true);
    // No update is open here, yet the clearing state still begins, and restoreUpdate(0) is needed
    // to end it.
    context->clearUpdate();
    context->deferredRules().append(table.field(2));
    context->restoreUpdate(0);
    EXPECT_TRUE(g_calls.rules.empty());
    EXPECT_EQ(context->deferredRules().count(), 0);
}

namespace {
// A global, as a Qt message handler is a plain function. It outlives a test and is emptied before
// use.
QStringList g_warnings;
void captureWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}
} // namespace

TEST_F(ContextTest, RestoreWithoutClearOnlyWarns)
{
    g_warnings.clear();
    QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
    context->restoreUpdate(2);
    // The earlier handler is put back before the checks, so that their own output does not pass
    // through the capture.
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_warnings, QStringList{QStringLiteral("assert(m_clearUpdateCount > 0) false")});
    // The 2 passed in is ignored: without a preceding clearUpdate no level and no transaction is
    // opened.
    EXPECT_EQ(context->updateCount(), 0);
    EXPECT_FALSE(context->commandCenter()->inTransaction());
}

TEST_F(ContextTest, LockObserverStacksEachTableOnceAndUnlocksInOrder)
{
    // An end without a begin is refused with code 57.
    EXPECT_EQ(failureOf([&] { context->endLockObserver(); }).code, 57);
    Table a("A"), b("B");
    context->beginLockObserver();
    context->beginLockObserver();
    context->addLockObserverTable(a.t);
    context->addLockObserverTable(a.t);
    context->addLockObserverTable(b.t);
    // A table is locked as soon as it is first added, and adding it again has no effect. A, A, B,
    // A thus gives two locks.
    context->addLockObserverTable(a.t);
    EXPECT_EQ(g_calls.observers, (std::vector<std::string>{"lock A", "lock B"}));
    context->endLockObserver();
    EXPECT_EQ(g_calls.observers.size(), 2u);
    EXPECT_TRUE(context->isLockObserving());
    context->endLockObserver();
    // Only the outer end unlocks, in the order of locking and not in reverse.
    EXPECT_EQ(g_calls.observers, (std::vector<std::string>{"lock A", "lock B", "unlock A", "unlock B"}));
    EXPECT_FALSE(context->lockObserverStack()->contains(a.t));
    EXPECT_EQ(context->lockObserverStack()->tables.count(), 0);
    EXPECT_FALSE(context->isLockObserving());
}

TEST_F(ContextTest, DeferredUniqueAndNotNullChecks)
{
    const struct {
        const char *what;
        QString displayName;
        bool makeNull;
        int code;
        QString message;
    } cases[] = {
        {"duplicate, display name", QStringLiteral("编号"), false, 6004, QStringLiteral("编号值不能重复")},
        {"duplicate, no display name", QString(), false, 6004, QStringLiteral("Table[T] field[ID] value is not unique")},
        {"null, display name", QStringLiteral("编号"), true, 7009, QStringLiteral("编号不能为空")},
        {"null, no display name", QString(), true, 7009,
         QStringLiteral("Field[ID] of No.1 record in Table[T] cannot be null")},
    };
    for (const auto &c : cases) {
        Table table("T", c.displayName);
        CKTBField *field = table.record(1)->fieldRef(0); // held: the queue's reference goes with it
        if (c.makeNull)
            table.record(1)->setNull(table.schema(), true);
        else
            table.record(1)->storeInteger(table.schema(), 1);
        // The faulty value was stored before the bracket opens. Nothing checks it until the queued
        // fields are examined at the end of the bracket.
        context->beginIgnoreFieldConstraint();
        context->addDeferredConstraintField(table.field(0));
        context->addDeferredConstraintField(field);
        context->addDeferredConstraintField(field); // once only
        ASSERT_EQ(context->deferredConstraintFields().count(), 2) << c.what;
        EXPECT_TRUE(field->deferredCheckQueued());

        // Checked from the last entry: the failure keeps it and those before it deferred.
        Failure failure = failureOf([&] { context->endIgnoreFieldConstraint(); });
        EXPECT_EQ(failure.code, c.code) << c.what;
        EXPECT_EQ(failure.message, c.message) << c.what;
        EXPECT_EQ(context->ignoreConstraintCount(), 1) << c.what;
        EXPECT_EQ(context->deferredConstraintFields().count(), 2) << c.what;
        EXPECT_TRUE(field->deferredCheckQueued());

        // Corrected, the second end succeeds and empties the list.
        if (c.makeNull)
            table.record(1)->setNull(table.schema(), false);
        // 2 is the key this record had at first, so the keys are 1, 2, 3 again and both queued
        // fields pass.
        table.record(1)->storeInteger(table.schema(), 2);
        context->endIgnoreFieldConstraint();
        EXPECT_EQ(context->deferredConstraintFields().count(), 0) << c.what;
        EXPECT_FALSE(context->isIgnoringFieldConstraint());
        // The mark must go with the queue entry. It can still be read here because the test holds
        // its own reference to the field.
        EXPECT_FALSE(field->deferredCheckQueued());
        field->Release();
    }
}

TEST_F(ContextTest, DetachedRecordsAreDroppedAndCancelKeepsTheDepth)
{
    EXPECT_EQ(failureOf([&] { context->endIgnoreFieldConstraint(); }).code, 32);

    Table table("T");
    // Created but never inserted, so there is no table in which its value could be a duplicate.
    CKTBRecord *detached = table.t->newRecordChecked();
    detached->storeInteger(table.schema(), 1); // would repeat record 0, but is in no table
    context->beginIgnoreFieldConstraint();
    context->beginIgnoreFieldConstraint();
    context->addDeferredConstraintField(detached->fieldAt(0));
    context->endIgnoreFieldConstraint();
    EXPECT_EQ(context->deferredConstraintFields().count(), 1); // inner end checks nothing
    // The outer end drops the field without an error, although its value 1 equals the key of
    // record 0.
    context->endIgnoreFieldConstraint();
    EXPECT_EQ(context->deferredConstraintFields().count(), 0);
    detached->Release();

    // Cancel drops the queue unchecked; without a bracket it leaves the depth at zero.
    table.record(1)->storeInteger(table.schema(), 1);
    context->beginIgnoreFieldConstraint();
    CKTBField *field = table.record(1)->fieldRef(0);
    context->addDeferredConstraintField(field);
    context->cancelIgnoreFieldConstraint();
    EXPECT_EQ(context->deferredConstraintFields().count(), 0);
    EXPECT_FALSE(field->deferredCheckQueued());
    field->Release();
    // One cancel too many. If it took the depth to -1, the begin below would only reach 0 and the
    // context would not be ignoring constraints.
    context->cancelIgnoreFieldConstraint();
    EXPECT_EQ(context->ignoreConstraintCount(), 0);
    context->beginIgnoreFieldConstraint();
    EXPECT_TRUE(context->isIgnoringFieldConstraint());
    context->endIgnoreFieldConstraint();
    // The bracket above is closed, so a further end is refused with code 32, as at the start of
    // the test.
    EXPECT_EQ(failureOf([&] { context->endIgnoreFieldConstraint(); }).code, 32);
}

TEST_F(ContextTest, ViewServicesLeaveTheReplaceableServicesAlone)
{
    // Called after SetUp has installed the hooks. The four entries must keep their addresses, so
    // installing the view services must not overwrite what a caller has set.
    ktbInstallViewServices();
    const KTBContextServices &services = ktbContextServices();
    EXPECT_EQ(services.lockViewObservers, &lockHook);
    EXPECT_EQ(services.unlockViewObservers, &unlockHook);
    EXPECT_EQ(services.refreshPendingProviders, &refreshHook);
    EXPECT_EQ(services.refreshModifyRule, &ruleHook);
}

} // namespace ktbcontext_test

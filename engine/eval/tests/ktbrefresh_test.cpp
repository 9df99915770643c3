/*
 * Tests how a changed value spreads through the dependency graphs to calculated fields,
 * evaluators, rules, macros and views. The tests first check the graph sort and the collecting
 * step by themselves, then drive the whole refresh through setValue() and compare the results with
 * values worked out by hand. Handlers that count their calls, or throw on demand, show how often a
 * refresh ran and whether a failed one was undone. The later tests use tables large enough for two
 * threads and compare them with one thread or with the formula. Their Meet function reads a global
 * pointer, which each test sets for just the refresh it measures.
 */
#include "ktbrecalcfixture.h"
#include "ktbcontainers.h"
#include "ktbeventcontainers.h"
#include "ktbeventlists.h"
#include "ktbexception.h"
#include "ktbexprevaluator.h"
#include "ktbrefresh.h"
#include "ktbmacrodefs.h"
#include "ktbmodifyrules.h"
#include "ktbruledefs.h"
#include "ktbtablecompanions.h"
#include "ktbschemarefgraph.h"
#include "kxpinterfaces.h"
#include "kxpbuiltinbase.h"
#include "kxpengineinterfaces.h"
#include "kxpfunctioncenterinterfaces.h"
#include "ktestsupport.h"
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrefresh_test {

namespace {
// Meet(x) answers x. The first call on each thread waits (up to ktest::kEventWaitMs) until calls of two
// threads have arrived, so two threads evaluating at the same time meet at once, and one
// thread holding the other off lets the wait run out.
struct Meeting {
    std::mutex mutex;
    std::condition_variable arrived;
    std::set<std::thread::id> threads;
    bool met = false;

    void arrive()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Only a thread's first call goes on to wait. Later calls return here at once, or a thread
        // working through thousands of fields could wait again for each.
        if (!threads.insert(std::this_thread::get_id()).second)
            return;
        arrived.notify_all();
        // The condition is tested before sleeping, so the second thread to arrive passes straight
        // through. Waiting gives up the mutex, which is what lets the other thread get in and
        // register.
        if (arrived.wait_for(lock, std::chrono::milliseconds(ktest::kEventWaitMs), [this] { return threads.size() >= 2; }))
            met = true;
    }
};
// While this is null, Meet simply returns its argument. It points at a local of the running test,
// so it has to be set back to null before that local goes away, and it is changed only while no
// refresh is running.
Meeting *g_meeting = nullptr;

class MeetFunction : public CKXPCustomFunction {
public:
    QString name() override { return QStringLiteral("Meet"); }
    uint8_t resultDataType() override { return edtInteger; }
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override
    {
        static const uint8_t wanted[] = {edtInteger};
        return doMatchParams(wanted, 1, count, params);
    }
    void doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result) override
    {
        if (g_meeting)
            g_meeting->arrive();
        result->setAsInteger(kxpParam(params, 0)->asInteger());
    }
};

// The tests call this before run(), so that the name is known when the calculated fields that use
// Meet are compiled. The reference to the function centre is given back here; the new function
// object is left to the centre.
void registerMeet(CKTBModel *model)
{
    IKXPFunctionCenter *centre = model->engineObj()->functionCenter();
    centre->Register(static_cast<IKXPFunction *>(new MeetFunction));
    centre->Release();
}

// Six records with IDs 0 to 5 and quantities 0, 10, 20, up to 50, so record 2 holds 20 and record
// 3 holds 30. X and Y start at 0.
struct Refresh : ::testing::Test {
    RecalcModel m{{{"T", {{"Qty", fkNormalData}, {"X", fkNormalData}, {"Y", fkNormalData}}}}};
    void SetUp() override
    {
        m.run();
        std::vector<std::vector<QVariant>> rows;
        for (int i = 0; i < 6; ++i)
            rows.push_back({10 * i, 0, 0});
        m.insert("T", rows);
    }
    CKTBRecord *record(int row) { return m.table("T")->recordAt(row); }
    int qty(int row) { return record(row)->fieldAsVariant(m.fs("T", "Qty")).toInt(); }
};

// Releases the value it reads and gives -1 when the evaluator has none.
int valueOf(IKTBExprEvaluator *e)
{
    IKXPData *v = e->value();
    const int out = v ? v->asInteger() : -1;
    if (v)
        v->Release();
    return out;
}

struct CountingHandler : KInterfaceObject, IKTBEvaluatorRefreshValueEvent {
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    void onRefreshValue(IKTBExprEvaluator *) override
    {
        // Counted before the throw, so a refused call counts too and the tests can tell one failed
        // refresh from two. The code 4711 lets them recognise this handler's own error.
        ++calls;
        if (fail)
            throw KTBException(QStringLiteral("handler refuses"), 4711);
    }
    int calls = 0;
    bool fail = false;
};

// A provider that only counts its refreshes.
struct TestProvider : CKTBProvider {
    void refresh() override { ++refreshes; }
    bool refsAttached() override { return false; }
    void setRefsAttached(bool) override {}
    CKTBTable *tableObject() override { return nullptr; }
    int refreshes = 0;
};
} // namespace

TEST_F(Refresh, EvaluatorCreationErrors)
{
    RecalcModel design{{{"T", {{"Qty", fkNormalData}}}}};
    struct Case {
        const char *what;
        std::function<void()> create;
        int code;
    } cases[] = {
        {"blank text", [&] { record(0)->createExprEvaluator(QStringLiteral("  ")); }, 65},
        {"table not operating", [&] { design.table("T")->createExprEvaluator(QStringLiteral("1")); }, 46},
    };
    for (const Case &c : cases)
        EXPECT_EQ(codeOf(c.create), c.code) << c.what;
    // Both refused attempts must leave no entry behind in the container.
    EXPECT_EQ(m.context()->evaluators()->ownerCount(), 0);
}

TEST_F(Refresh, ACycleIsNamedAndChangesNothing)
{
    // X and Y of the record with ID 5 read each other.
    CKTBContext *c = m.context();
    CKTBField *x = m.field("T", 5, "X");
    CKTBField *y = m.field("T", 5, "Y");
    // The two calls register the dependency in both directions, which closes a loop between the
    // two fields without any expression being involved.
    registerProviderRef(c->mainRefGraph, c->conditionRefGraph, c->branchRefGraph, nullptr, x, y, false);
    registerProviderRef(c->mainRefGraph, c->conditionRefGraph, c->branchRefGraph, nullptr, y, x, false);
    const QString message = messageOf([&] { record(5)->setValue(QStringLiteral("X"), 3); });
    EXPECT_EQ(message, QStringLiteral("Table [T] 's record with ID = 5 has circular reference in field [Y]"));
    // The refresh fails after the new X was stored, so the old value has to be put back and the
    // update level closed.
    EXPECT_EQ(record(5)->fieldAsVariant(m.fs("T", "X")).toInt(), 0);
    EXPECT_EQ(c->updateCount(), 0);
}

TEST_F(Refresh, OrderPutsEachProviderAfterWhatItDependsOn)
{
    // The changed field S; A and B depend on it, B also on A.
    auto *s = new TestProvider, *a = new TestProvider, *b = new TestProvider;
    CKTBDynamicRefGraph g;
    g.addDependency(s, b);
    // B is linked to S before A is, so an order that merely followed the insertion of edges would
    // put B too early.
    g.addDependency(s, a);
    g.addDependency(a, b);
    g.addDependency(s, a); // a duplicate edge changes nothing
    std::vector<int> start{g.findVertice(s)}, out;
    g.sortFrom(start, out);
    std::vector<IKTBProvider *> order;
    // The sort writes dependents first: b, a, s. Reading the result from the back gives the order
    // for computing, s before a before b.
    for (auto it = out.rbegin(); it != out.rend(); ++it)
        order.push_back(g.provider(*it));
    EXPECT_EQ(order, (std::vector<IKTBProvider *>{s, a, b}));
    // This edge closes the ring s, a, b, s, and the same sort that worked before must now report
    // it.
    g.addDependency(b, s);
    out.clear();
    EXPECT_EQ(messageOf([&] { g.sortFrom(start, out); }), QStringLiteral("Loop Reference"));
}

TEST_F(Refresh, AClearedGraphReleasesItsProvidersAndStartsOver)
{
    struct Watched : TestProvider {
        explicit Watched(int *count) : gone(count) {}
        // Counts its own destruction, which is how the test sees that the graph let go of the
        // providers. They are created with no AddRef here, so the graph's references decide their
        // lifetime and the raw pointers are dead after clear().
        ~Watched() override { ++*gone; }
        int *gone;
    };
    int gone = 0;
    auto *s = new Watched(&gone), *a = new Watched(&gone), *b = new Watched(&gone);
    CKTBDynamicRefGraph g;
    g.addDependency(s, a);
    g.addDependency(a, b);
    g.addDependency(b, s);
    std::vector<int> start{g.findVertice(s)}, out;
    EXPECT_EQ(messageOf([&] { g.sortFrom(start, out); }), QStringLiteral("Loop Reference"));
    g.clear();
    EXPECT_EQ(gone, 3) << "the graph held the only references";
    EXPECT_EQ(g.verticeCount(), 0);

    // A failed sort leaves no marks behind in the storage the next providers get.
    auto *x = new TestProvider, *y = new TestProvider, *z = new TestProvider;
    // Again the far end z is linked before y, and the start is looked up afresh because the
    // cleared graph numbers its vertices anew. A mark left over from the failed sort could make
    // this one report a loop or skip a provider.
    g.addDependency(x, z);
    g.addDependency(x, y);
    g.addDependency(y, z);
    start = {g.findVertice(x)};
    out.clear();
    g.sortFrom(start, out);
    std::vector<IKTBProvider *> order;
    for (auto it = out.rbegin(); it != out.rend(); ++it)
        order.push_back(g.provider(*it));
    EXPECT_EQ(order, (std::vector<IKTBProvider *>{x, y, z}));
}

TEST(RefreshThroughKeys, ChangesReachTheDetailsOfTheirMasterAlsoAfterAFailedRefresh)
{
    RecalcModel m{{{"M", {{"V", fkNormalData}}},
                   {"D",
                    {{"MRef", fkForeignKey, dtLongInt, "M"},
                     {"Qty", fkNormalData},
                     {"C1", fkCalc, dtLongInt, "M.V + Qty"},
                     {"C2", fkCalc, dtLongInt, "C1 * 2"},
                     {"C3", fkCalc, dtLongInt, "C2 + C1"}}},
                   {"T", {{"X", fkNormalData}, {"Y", fkNormalData}}}}};
    m.run();
    m.insert("M", {{10}, {20}});
    std::vector<std::vector<QVariant>> details;
    // Details alternate between the two masters and carry their own index as quantity, so each one
    // has a value that can be predicted from its row.
    for (int i = 0; i < 40; ++i)
        details.push_back({i % 2, i});
    m.insert("D", details);
    m.insert("T", {{0, 0}});
    CKTBTable *masters = m.table("M"), *d = m.table("D");
    auto valueOf = [&](CKTBRecord *r, const char *table, const char *name) {
        return r->fieldAsVariant(m.fs(table, name)).toInt();
    };
    // Gives the row of the first detail that is wrong, or -1 when all hold. With C1 = V + Qty, C2
    // is twice C1, and C3 as the sum of both is three times C1.
    auto detailsFollow = [&] {
        for (int i = 0; i < d->recordCount(); ++i) {
            CKTBRecord *r = d->recordAt(i);
            const int c1 = valueOf(masters->recordAt(i % 2), "M", "V") + i;
            if (valueOf(r, "D", "C1") != c1 || valueOf(r, "D", "C2") != 2 * c1 || valueOf(r, "D", "C3") != 3 * c1)
                return i;
        }
        return -1;
    };
    ASSERT_EQ(detailsFollow(), -1);
    // Each refresh reuses what the one before built.
    for (int round = 0; round < 3; ++round) {
        // The masters are changed in turn, so a refresh that kept the starting points of the one
        // before would update the wrong half of the details.
        masters->recordAt(0)->setValue(QStringLiteral("V"), 100 + round);
        EXPECT_EQ(detailsFollow(), -1) << round;
        masters->recordAt(1)->setValue(QStringLiteral("V"), -round);
        EXPECT_EQ(detailsFollow(), -1) << round;
    }

    CKTBContext *c = m.context();
    CKTBField *x = m.field("T", 0, "X");
    CKTBField *y = m.field("T", 0, "Y");
    // A loop in the unrelated table T makes the next refresh fail. The change of the master after
    // it must still reach all its details, although the same graph storage was in use when the
    // failure struck.
    registerProviderRef(c->mainRefGraph, c->conditionRefGraph, c->branchRefGraph, nullptr, x, y, false);
    registerProviderRef(c->mainRefGraph, c->conditionRefGraph, c->branchRefGraph, nullptr, y, x, false);
    EXPECT_FALSE(messageOf([&] { m.table("T")->recordAt(0)->setValue(QStringLiteral("X"), 3); }).isEmpty());
    masters->recordAt(0)->setValue(QStringLiteral("V"), 7);
    EXPECT_EQ(detailsFollow(), -1);
    // Detail 2 belongs to the first master: C1 = 7 + 2 = 9, C2 = 18, and C3 = 27.
    EXPECT_EQ(valueOf(d->recordAt(2), "D", "C3"), 27);
}

TEST_F(Refresh, PendingProvidersOutsideTablesAreNotCollected)
{
    CKTBRecord *detached = m.table("T")->createRecord();
    CKTBContext *c = m.context();
    auto *p = new TestProvider;
    p->AddRef();
    // This field's record was created but not inserted into its table, so there is nothing to
    // recalculate for it.
    c->pendingProviders().append(static_cast<IKTBProvider *>(detached->fieldAt(1)));
    c->pendingProviders().append(static_cast<IKTBProvider *>(p)); // kind 0: nothing to do
    CKTBProviderRefresher refresher(c);
    refresher.collect();
    EXPECT_EQ(refresher.collected().count(), 0);
    // The list is emptied before the two objects are released, so that it does not keep pointers
    // to objects that may be gone.
    c->pendingProviders().clear();
    p->Release();
    detached->Release();
}

TEST_F(Refresh, AModelWithoutComputedFieldsRefreshesNothing)
{
    // With nothing calculated in the schema, a full refresh has to leave the stored quantities
    // alone.
    refreshAllValues(m.model);
    EXPECT_EQ(qty(3), 30);
}

TEST_F(Refresh, EvaluatorFollowsAFieldChangeAtTheOutermostEnd)
{
    IKTBExprEvaluator *e = record(2)->createExprEvaluator(QStringLiteral("Qty + Qty"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(valueOf(e), 40);
    auto *handler = new CountingHandler;
    handler->AddRef();
    e->addRefreshValueEvent(handler, false);
    // Adding the same handler twice is refused with 35 and leaves one registration, or the call
    // count below would be 2.
    EXPECT_EQ(codeOf([&] { e->addRefreshValueEvent(handler, false); }), 35);

    CKTBContext *c = m.context();
    // Inside an open update level, changes are only noted. The evaluator keeps 20 + 20 = 40 until
    // the outermost level ends, and then goes directly to 6 + 6 = 12, without a refresh for the 5
    // in between.
    c->beginUpdate();
    record(2)->setValue(QStringLiteral("Qty"), 5);
    record(2)->setValue(QStringLiteral("Qty"), 6);
    EXPECT_EQ(valueOf(e), 40) << "nothing is refreshed inside the bracket";
    c->endUpdate();
    EXPECT_EQ(valueOf(e), 12);
    EXPECT_EQ(handler->calls, 1) << "one refresh, one call, though two references read the field";

    record(3)->setValue(QStringLiteral("Qty"), 1);
    EXPECT_EQ(handler->calls, 1) << "another record's field reaches nothing";

    e->removeRefreshValueEvent(handler);
    // The handler is already gone, so a second removal is refused with 36.
    EXPECT_EQ(codeOf([&] { e->removeRefreshValueEvent(handler); }), 36);
    handler->Release();

    // The last reference takes the evaluator out of its container and the graphs.
    e->Release();
    EXPECT_EQ(m.context()->evaluators()->ownerCount(), 0);
    // The field's vertex may be gone or may remain without edges; either way a change of the
    // quantity no longer reaches the released evaluator, which the next setValue() tries.
    CKTBSchemaRefVertice *v = c->mainRefGraph->findVertice(m.field("T", 2, "Qty"));
    EXPECT_TRUE(!v || v->edgeCount() == 0);
    record(2)->setValue(QStringLiteral("Qty"), 7);
    EXPECT_EQ(qty(2), 7);
}

TEST_F(Refresh, AnEvaluatorWithoutHandlersNeedsNone)
{
    IKTBExprEvaluator *e = record(1)->createExprEvaluator(QStringLiteral("Qty * 3"));
    // An evaluator that has had no handler added answers a removal with the same code 36.
    EXPECT_EQ(codeOf([&] { e->removeRefreshValueEvent(nullptr); }), 36);
    record(1)->setValue(QStringLiteral("Qty"), 2);
    EXPECT_EQ(valueOf(e), 6);
    e->Release();
}

TEST_F(Refresh, AFailedRefreshPutsEveryValueBackAndClosesTheBracket)
{
    // Values have to come back whether or not the model records its changes, so the test runs once
    // with recording and once without.
    for (bool recording : {true, false}) {
        RecalcModel model{{{"T", {{"Qty", fkNormalData}}}}, recording};
        model.run();
        model.insert("T", {{10}, {20}});
        CKTBRecord *r = model.table("T")->recordAt(1);
        IKTBExprEvaluator *e = r->createExprEvaluator(QStringLiteral("Qty + 1"));
        auto *handler = new CountingHandler;
        handler->AddRef();
        handler->fail = true;
        e->addRefreshValueEvent(handler, false);
        // The handler throws during the refresh, after the new quantity 5 was stored. Field and
        // evaluator must go back to 20 and 21, and the pending list must be empty, or the next
        // change would drag the failed one along.
        EXPECT_EQ(codeOf([&] { r->setValue(QStringLiteral("Qty"), 5); }), 4711) << recording;
        EXPECT_EQ(valueOf(e), 21) << recording;
        EXPECT_EQ(r->fieldAsVariant(model.fs("T", "Qty")).toInt(), 20) << recording;
        EXPECT_EQ(model.context()->updateCount(), 0) << recording;
        EXPECT_EQ(model.context()->pendingProviders().count(), 0) << recording;
        handler->fail = false;
        // The same change succeeds once the handler stops throwing: 5 + 1 = 6.
        r->setValue(QStringLiteral("Qty"), 5);
        EXPECT_EQ(valueOf(e), 6) << recording;
        e->Release();
        handler->Release();
    }
}

TEST_F(Refresh, MacrosThatReachEachOtherAreWalkedOnce)
{
    struct Macro : TestProvider {
        uint8_t providerKind() override { return pkCustomMacro; }
    };
    auto *a = new Macro, *b = new Macro;
    a->AddRef();
    b->AddRef();
    CKTBContext *c = m.context();
    // The macros point at each other, so a walk that did not remember where it had been would not
    // end. The test is passed as soon as collect() returns with a single entry.
    c->mainRefGraph->link(a, b, nullptr, -1, false);
    c->mainRefGraph->link(b, a, nullptr, -1, false);
    c->pendingProviders().append(static_cast<IKTBProvider *>(a));
    CKTBProviderRefresher refresher(c);
    refresher.collect();
    EXPECT_EQ(refresher.collected().count(), 1);
    c->pendingProviders().clear();
    // Both macros leave the graph before the test gives up its own references to them.
    removeObject(c->mainRefGraph, nullptr, nullptr, a);
    removeObject(c->mainRefGraph, nullptr, nullptr, b);
    a->Release();
    b->Release();
}

TEST_F(Refresh, AFailedRefreshInsideAClientBracketRunsOnceAndCancelsQuietly)
{
    CKTBRecord *r = record(2);
    IKTBExprEvaluator *e = r->createExprEvaluator(QStringLiteral("Qty + 1"));
    auto *handler = new CountingHandler;
    handler->AddRef();
    handler->fail = true;
    e->addRefreshValueEvent(handler, false);
    m.model->beginUpdate();
    r->setValue(QStringLiteral("Qty"), 5);
    // The error surfaces when the bracket ends, not at setValue(). The level stays open, and the
    // client has to close it with cancelUpdate().
    EXPECT_EQ(codeOf([&] { m.model->endUpdate(); }), 4711);
    EXPECT_EQ(handler->calls, 1);
    EXPECT_EQ(m.context()->updateCount(), 1) << "the level stays open for the cancel";
    // The rollback puts the field back without computing everything again.
    EXPECT_EQ(codeOf([&] { m.model->cancelUpdate(); }), 0);
    // Still one call: the cancel restores the stored values 20 and 21 without running the
    // evaluator's handler again, which would throw a second time.
    EXPECT_EQ(handler->calls, 1);
    EXPECT_EQ(qty(2), 20);
    EXPECT_EQ(valueOf(e), 21);
    EXPECT_EQ(m.context()->updateCount(), 0);
    // The next change refreshes as usual.
    handler->fail = false;
    r->setValue(QStringLiteral("Qty"), 7);
    EXPECT_EQ(handler->calls, 2);
    EXPECT_EQ(valueOf(e), 8);
    e->Release();
    handler->Release();
}

namespace {
using Rules = std::vector<std::pair<const char *, const char *>>;
// Table "T" (ID, Qty, X) with modify rules added before it runs.
struct RuleModel {
    // The rules are added between building the model and run(), while the schema is still being
    // designed. The two records start with Qty 10 and X 0, and Qty 20 and X 1.
    RecalcModel m{{{"T", {{"Qty", fkNormalData}, {"X", fkNormalData}}}}};
    explicit RuleModel(const Rules &rules)
    {
        CKTBModifyRuleDefs *list = m.table("T")->schema()->modifyRuleDefsObject();
        for (const auto &rule : rules) {
            CKTBRuleDef *def = list->insertRule(-1);
            def->setConstraint(QString::fromLatin1(rule.first));
            def->setConstraintErrMsg(QString::fromLatin1(rule.second));
        }
        m.run();
        m.insert("T", {{10, 0}, {20, 1}});
    }
    CKTBRecord *record(int row) { return m.table("T")->recordAt(row); }
    int qty(int row) { return record(row)->fieldAsVariant(m.fs("T", "Qty")).toInt(); }
};

// A refusal by a rule gives its bare text, while another engine error gets a prefix, so it cannot
// be mistaken for the rule's message. An empty text means the change went through.
QString ruleMessage(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KTBRuleException &e) {
        return e.message();
    } catch (const KVNException &e) {
        return QStringLiteral("other: ") + e.message();
    }
    return QString();
}
} // namespace

TEST(RefreshRules, RecordRulesLiveWithTheirRecordsAndRefuseChanges)
{
    RuleModel rules(Rules{{"Qty > X", "too small"}});
    CKTBRecord *r = rules.record(0);
    ASSERT_NE(r->modifyRules(), nullptr);
    EXPECT_EQ(r->modifyRules()->count(), 1);
    // The rule needs Qty > X. With X at 0, -1 is refused and 5 is accepted; after that X = 5 is
    // refused, because 5 > 5 does not hold.
    EXPECT_EQ(ruleMessage([&] { r->setValue(QStringLiteral("Qty"), -1); }), QStringLiteral("too small"));
    EXPECT_EQ(rules.qty(0), 10);
    EXPECT_EQ(ruleMessage([&] { r->setValue(QStringLiteral("Qty"), 5); }), QString());
    EXPECT_EQ(rules.qty(0), 5);
    EXPECT_EQ(ruleMessage([&] { r->setValue(QStringLiteral("X"), 5); }), QStringLiteral("too small"));
    // Another record's rule reads its own fields only.
    EXPECT_EQ(ruleMessage([&] { rules.record(1)->setValue(QStringLiteral("X"), 19); }), QString());
    // A record inserted while running has its rules too.
    rules.m.insert("T", {{1, 2}});
    ASSERT_NE(rules.record(2)->modifyRules(), nullptr);
    EXPECT_EQ(ruleMessage([&] { rules.record(2)->setValue(QStringLiteral("Qty"), 3); }), QString());
    EXPECT_EQ(ruleMessage([&] { rules.record(2)->setValue(QStringLiteral("X"), 4); }), QStringLiteral("too small"));
}

TEST(RefreshRules, TableRulesAreRefreshedThroughTheirTable)
{
    // The rule reads a sum over the column, so it belongs to the table and not to one record. The
    // sum starts at 30; 50 + 20 = 70 passes, while 50 + 60 = 110 is refused and the second record
    // keeps its 20.
    RuleModel rules(Rules{{"Qty[].Sum < 100", "total too large"}});
    CKTBTable *t = rules.m.table("T");
    ASSERT_NE(t->modifyRules(), nullptr);
    EXPECT_EQ(t->modifyRules()->count(), 1);
    EXPECT_EQ(ruleMessage([&] { rules.record(0)->setValue(QStringLiteral("Qty"), 50); }), QString());
    EXPECT_EQ(ruleMessage([&] { rules.record(1)->setValue(QStringLiteral("Qty"), 60); }),
              QStringLiteral("total too large"));
    EXPECT_EQ(rules.qty(1), 20);
}

namespace {
// T (ID, Qty, X, Code, Price) with row references; Code names key-value macros of Price.
struct MacroModel : ::testing::Test {
    RecalcModel m{{{"T",
                    {{"Qty", fkNormalData},
                     {"X", fkNormalData},
                     {"Code", fkNormalData, dtString},
                     {"Price", fkNormalData}}}}};
    void SetUp() override
    {
        CKTBTableSchema *schema = m.table("T")->schema();
        // Code supplies the macro names and Price their values, so the record with code ABC lets
        // an expression use ABC as a number. These settings and the row references have to be in
        // place before run().
        schema->keyValueMacroSchema()->setCodeFieldName(QStringLiteral("Code"));
        schema->keyValueMacroSchema()->setValueFieldName(QStringLiteral("Price"));
        schema->setRowRefEnable(true);
        m.run();
        // The quantities 1, 2 and 4 are distinct powers of two, so a sum shows which records went
        // into it. Just the first record has a code.
        m.insert("T", {{1, 1, QStringLiteral("ABC"), 100}, {2, 1, QVariant(), 0}, {4, 0, QVariant(), 0}});
    }
    CKTBRecord *record(int row) { return m.table("T")->recordAt(row); }
    // The caller releases the evaluator, while the counting handler stays in the list until
    // TearDown(). Its place there follows the order of creation, so calls(0) belongs to the first
    // evaluator a test makes.
    IKTBExprEvaluator *evaluator(const char *text)
    {
        IKTBExprEvaluator *e = m.table("T")->createExprEvaluator(QString::fromLatin1(text));
        auto *handler = new CountingHandler;
        handler->AddRef();
        e->addRefreshValueEvent(handler, false);
        handlers.push_back(handler);
        return e;
    }
    int calls(size_t i) const { return handlers[i]->calls; }
    void TearDown() override
    {
        for (CountingHandler *h : handlers)
            h->Release();
    }
    std::vector<CountingHandler *> handlers;
};
} // namespace

TEST_F(MacroModel, ConditionMacrosFollowValuesAndMembership)
{
    // Two records have X = 1, giving 1 + 2 = 3. The steps below then give 5 + 2 = 7, 5 + 2 + 8 =
    // 15 once the third record joins, and 2 + 8 = 10 after the first leaves.
    IKTBExprEvaluator *e = evaluator("Qty[X=1].Sum");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(valueOf(e), 3);
    record(0)->setValue(QStringLiteral("Qty"), 5);
    EXPECT_EQ(valueOf(e), 7);
    EXPECT_EQ(calls(0), 1);
    record(2)->setValue(QStringLiteral("Qty"), 8);
    EXPECT_EQ(calls(0), 0 + 1) << "a record outside the condition reaches nothing";
    // The field changed here is read by the condition and not by the sum, so the macro must depend
    // on X as well as on Qty.
    record(2)->setValue(QStringLiteral("X"), 1);
    EXPECT_EQ(valueOf(e), 15) << "a record entering the condition counts";
    record(0)->setValue(QStringLiteral("X"), 0);
    EXPECT_EQ(valueOf(e), 10) << "a record leaving it no longer does";
    e->Release();
}

TEST_F(MacroModel, RowReferenceMacrosFollowTheirRowsOnly)
{
    // Rows count from 1 in the expression, so the range covers records 0 and 1: first 1 + 2 = 3,
    // then 1 + 9 = 10. Record 2 is the third row and lies outside.
    IKTBExprEvaluator *e = evaluator("Sum(Qty1:Qty2)");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(valueOf(e), 3);
    record(1)->setValue(QStringLiteral("Qty"), 9);
    EXPECT_EQ(valueOf(e), 10);
    EXPECT_EQ(calls(0), 1);
    record(2)->setValue(QStringLiteral("Qty"), 9);
    EXPECT_EQ(calls(0), 1) << "a row outside the range reaches nothing";
    e->Release();
}

TEST_F(MacroModel, KeyValueMacrosFollowTheKeyRecordAndItsRename)
{
    IKTBExprEvaluator *e = evaluator("ABC * 2");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(valueOf(e), 200);
    record(0)->setValue(QStringLiteral("Price"), 30);
    EXPECT_EQ(valueOf(e), 60);
    EXPECT_EQ(calls(0), 1);
    CKTBKeyValueMacroDefs *defs = m.table("T")->keyValueMacroDefs();
    // Renaming the code moves the macro to the new name. The evaluator was compiled with ABC, yet
    // it must go on following the same record, as the price 40 giving 80 shows.
    record(0)->setValue(QStringLiteral("Code"), QStringLiteral("XYZ"));
    EXPECT_EQ(defs->find(QStringLiteral("ABC")), nullptr);
    ASSERT_NE(defs->find(QStringLiteral("XYZ")), nullptr);
    record(0)->setValue(QStringLiteral("Price"), 40);
    EXPECT_EQ(valueOf(e), 80) << "the macro keeps its key record under the new name";
    e->Release();
}

TEST(RefreshOrder, LevelSortIsAStableMergeSort)
{
    struct Item {
        char name;
        int level;
    };
    // Looks at the level and ignores the name, so items of one level count as equal and their
    // order shows whether the sort is stable.
    auto byLevel = [](const Item &a, const Item &b) { return a.level < b.level ? -1 : a.level > b.level ? 1 : 0; };
    auto names = [](const std::vector<Item> &items) {
        std::string out;
        for (const Item &i : items)
            out += i.name;
        return out;
    };
    struct Case {
        std::vector<Item> items;
        bool ascending;
        const char *expected;
    } cases[] = {
        {{{'a', 2}, {'b', 1}, {'c', 2}, {'d', 1}}, true, "bdac"},
        {{{'a', 2}, {'b', 1}, {'c', 2}, {'d', 1}}, false, "acbd"},
        {{}, true, ""},
        {{{'a', 1}}, true, "a"},
        {{{'a', 3}, {'b', 2}, {'c', 1}, {'d', 3}, {'e', 2}}, true, "cbead"},
        {{{'a', 1}, {'b', 1}, {'c', 1}}, true, "abc"},
    };
    for (Case &c : cases) {
        // Stable in both directions: for a2, b1, c2, d1 the falling order is acbd, with a still
        // before c. Sorting upwards and turning the result round would give cadb.
        sortByCompareEvent(c.items, byLevel, c.ascending);
        EXPECT_EQ(names(c.items), c.expected);
    }
}

namespace {
// A master M with V, and details D whose C1 reads the master's V through MRef and C2 reads C1.
std::vector<TableSpec> masterAndComputedDetails()
{
    // C2 reads C1 and has no direct link to the master, so it changes just when the refresh goes
    // on through C1.
    return {{"M", {{"V", fkNormalData}}},
            {"D",
             {{"MRef", fkForeignKey, dtLongInt, "M"},
              {"Qty", fkNormalData},
              {"C1", fkCalc, dtLongInt, "M.V + Qty"},
              {"C2", fkCalc, dtLongInt, "C1 * 2"}}}};
}
} // namespace

TEST(RefreshChains, CalculatedFieldsFollowTheirMasterThroughItsKey)
{
    RecalcModel m(masterAndComputedDetails());
    m.run();
    m.insert("M", {{10}, {20}});
    m.insert("D", {{0, 1}, {1, 2}, {0, 3}});
    refreshAllValues(m.model);
    auto c2 = [&](int row) { return m.table("D")->recordAt(row)->fieldAsVariant(m.fs("D", "C2")).toInt(); };
    // The first detail gives (10 + 1) * 2 = 22 and the second (20 + 2) * 2 = 44. With V at 100 the
    // first becomes (100 + 1) * 2 = 202 and the third (100 + 3) * 2 = 206.
    EXPECT_EQ(c2(0), 22);
    EXPECT_EQ(c2(1), 44);
    m.table("M")->recordAt(0)->setValue(QStringLiteral("V"), 100);
    EXPECT_EQ(c2(0), 202);
    EXPECT_EQ(c2(2), 206);
    EXPECT_EQ(c2(1), 44) << "a detail of another master keeps its value";
}

namespace {
struct AfterUpdateHandler : IKTBAfterUpdateFieldEvent {
    HRESULT QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    // These handlers live on the stack, so the count is a constant and Release() deletes nothing.
    // Whoever adds one has to remove it from its list before it goes out of scope.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void onEvent(IKTBField *field, int32_t) override
    {
        names << (field ? field->fieldName() : QString());
        if (onFirst) {
            // The callback is copied out and the member cleared before the call, so it runs once
            // even if it causes further notifications, and clearing the member does not destroy
            // the function while it is running.
            auto first = onFirst;
            onFirst = nullptr;
            first();
        }
    }
    QStringList names;
    std::function<void()> onFirst;
};
} // namespace

TEST(RefreshChains, ComputedFieldsReachAfterUpdateHandlersAddedWhileTheRefreshRuns)
{
    RecalcModel m(masterAndComputedDetails());
    m.run();
    m.insert("M", {{10}});
    m.insert("D", {{0, 1}, {0, 2}, {0, 3}, {0, 4}});
    refreshAllValues(m.model);
    // The model's handler hears everything; the first C2 its own handler hears adds one to the
    // database, which must hear every notification from there on, whatever field it is for.
    AfterUpdateHandler all, own, late;
    int heardBefore = -1;
    own.onFirst = [&] {
        // Marks how much the model's handler has heard at the moment the database's handler is
        // added, in the middle of the refresh.
        heardBefore = all.names.size();
        m.db->fieldEventContainer()->afterUpdateFieldList()->add(&late, QStringLiteral("late"), false);
    };
    m.model->fieldEventContainer()->afterUpdateFieldList()->add(&all, QStringLiteral("all"), false);
    m.fs("D", "C2")->fieldEventsObject()->afterUpdateFieldList()->add(&own, QStringLiteral("own"), false);
    m.table("M")->recordAt(0)->setValue(QStringLiteral("V"), 100);
    EXPECT_EQ(all.names.count(QStringLiteral("C1")), 4);
    EXPECT_EQ(all.names.count(QStringLiteral("C2")), 4);
    EXPECT_EQ(own.names, (QStringList{QStringLiteral("C2"), QStringLiteral("C2"), QStringLiteral("C2"), QStringLiteral("C2")}));
    ASSERT_GE(heardBefore, 0);
    // From that point on both lists must agree name by name, so a refresh that settled at its
    // start which handlers to call would fail here.
    EXPECT_EQ(late.names, all.names.mid(heardBefore));
    // The last detail has quantity 4: (100 + 4) * 2 = 208.
    EXPECT_EQ(m.table("D")->recordAt(3)->fieldAsVariant(m.fs("D", "C2")).toInt(), 208);
    // All three handlers are locals and have to leave their lists before the test returns.
    m.db->fieldEventContainer()->afterUpdateFieldList()->remove(&late);
    m.fs("D", "C2")->fieldEventsObject()->afterUpdateFieldList()->remove(&own);
    m.model->fieldEventContainer()->afterUpdateFieldList()->remove(&all);
}

TEST(RefreshChains, ADynamicViewFollowsTheMasterValuesItsFilterReads)
{
    // A master's change reaches no observer of the detail table: only the recalculation can
    // re-test the detail records.
    RecalcModel m{{{"M", {{"V", fkNormalData}}},
                   {"D", {{"MRef", fkForeignKey, dtLongInt, "M"}, {"Qty", fkNormalData}}}}};
    m.run();
    m.insert("M", {{10}, {20}});
    m.insert("D", {{0, 1}, {1, 2}, {0, 3}});
    IKTBView *view = m.table("D")->createView(QStringLiteral("M.V > 15"), nullptr);
    // Collects the quantities in the view's own order and releases each record it was handed.
    auto members = [&] {
        std::vector<int> qty;
        for (int32_t i = 0; i < view->recordCount(); ++i) {
            IKTBRecord *r = view->records(i);
            qty.push_back(r->asInteger(QStringLiteral("Qty")));
            r->Release();
        }
        return qty;
    };
    // Just the second master exceeds 15 at first, so its single detail with quantity 2 is in the
    // view.
    EXPECT_EQ(members(), (std::vector<int>{2}));
    m.table("M")->recordAt(0)->setValue(QStringLiteral("V"), 100);
    EXPECT_EQ(members(), (std::vector<int>{1, 2, 3})) << "the details of the raised master join";
    m.table("M")->recordAt(1)->setValue(QStringLiteral("V"), 5);
    EXPECT_EQ(members(), (std::vector<int>{1, 3})) << "the detail of the lowered master leaves";
    view->Release();
}

// The two threads compute at once (Meet returns only when both are in it), and every field gets
// the value one thread would give it.
TEST(RefreshChains, ALargeFullRefreshSplitsItsFieldsOverTwoThreads)
{
    // The two sizes sit on either side of the point where the test expects the work to be split.
    for (int count : {4800, 4801}) {
        RecalcModel m{{{"T", {{"Qty", fkNormalData}, {"C", fkCalc, dtLongInt, "Meet(Qty * 2)"}}}}};
        registerMeet(m.model);
        m.model->setOption(1, 2);
        m.run();
        std::vector<std::vector<QVariant>> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back({i});
        m.insert("T", rows);
        // One thread alone would wait out the meeting: it is held only when two threads run.
        Meeting meeting;
        // For 4800 records Meet stays a plain function, as a lone thread would only wait out the
        // time limit; that pass checks the values alone. For 4801 the meeting must take place.
        g_meeting = count > 4800 ? &meeting : nullptr;
        refreshAllValues(m.model);
        g_meeting = nullptr;
        EXPECT_EQ(meeting.met, count > 4800);
        CKTBTable *t = m.table("T");
        // Mismatches are counted and reported once, instead of once for each of several thousand
        // records.
        int wrong = 0;
        for (int i = 0; i < count; ++i)
            if (t->recordAt(i)->fieldAsVariant(m.fs("T", "C")).toInt() != 2 * i)
                ++wrong;
        EXPECT_EQ(wrong, 0) << count;
    }
}

TEST(RefreshChains, ALargeProviderRefreshOnTwoThreadsGivesTheSingleThreadValues)
{
    // 50000 details with two chained calculated fields: one master change orders just over
    // 100000 providers, enough for the worker scheme; C2 must still see the new C1, and the two
    // threads compute at once.
    constexpr int details = 50000;
    std::vector<int> expected;
    for (int bits : {0, 1}) {
        RecalcModel m{{{"M", {{"V", fkNormalData}}},
                       {"D",
                        {{"MRef", fkForeignKey, dtLongInt, "M"},
                         {"Qty", fkNormalData},
                         {"C1", fkCalc, dtLongInt, "Meet(M.V + Qty)"},
                         {"C2", fkCalc, dtLongInt, "C1 * 2"}}}}};
        registerMeet(m.model);
        m.model->setOption(1, bits);
        m.run();
        m.insert("M", {{10}});
        std::vector<std::vector<QVariant>> rows;
        for (int i = 0; i < details; ++i)
            rows.push_back({0, i % 7});
        m.insert("D", rows);
        // The first full refresh runs before the meeting is set up, so only the change of the
        // master is measured.
        refreshAllValues(m.model);
        Meeting meeting;
        g_meeting = bits ? &meeting : nullptr;
        m.table("M")->recordAt(0)->setValue(QStringLiteral("V"), 100);
        g_meeting = nullptr;
        EXPECT_EQ(meeting.met, bits == 1) << "both threads compute at once";
        CKTBTable *d = m.table("D");
        std::vector<int> values;
        values.reserve(details);
        for (int i = 0; i < details; ++i)
            values.push_back(d->recordAt(i)->fieldAsVariant(m.fs("D", "C2")).toInt());
        // Row 3 has quantity 3, which gives 206. This fixes one value by hand, so the two passes
        // cannot merely agree on the same wrong result.
        EXPECT_EQ(values[3], (100 + 3) * 2) << bits;
        // The pass with one thread comes first and supplies the values that the second pass is
        // compared with.
        if (bits == 0)
            expected = values;
        else
            EXPECT_TRUE(values == expected);
    }
}

namespace {
// One master and 34000 details in three levels (C1 = M.V + Qty, C2 = 2 * C1, C3 = C2 - Qty):
// just over 100000 ordered providers, so a change of V is refreshed on two threads.
struct LevelChain : RecalcModel {
    // Three calculated fields for each detail make 102000. Changing this number, or the number of
    // levels, moves the total against the size needed for two threads.
    static constexpr int details = 34000;
    LevelChain()
        : RecalcModel{{{"M", {{"V", fkNormalData}}},
                       {"D",
                        {{"MRef", fkForeignKey, dtLongInt, "M"},
                         {"Qty", fkNormalData},
                         {"C1", fkCalc, dtLongInt, "M.V + Qty"},
                         {"C2", fkCalc, dtLongInt, "C1 * 2"},
                         {"C3", fkCalc, dtLongInt, "C2 - Qty"}}}}}
    {
        // The option is set before run(), as in the other tests that use it, and the closing full
        // refresh gives each test a computed starting state.
        model->setOption(1, 1);
        run();
        insert("M", {{10}});
        std::vector<std::vector<QVariant>> rows;
        for (int i = 0; i < details; ++i)
            rows.push_back({0, i % 9});
        insert("D", rows);
        refreshAllValues(model);
    }
    // The details whose three levels do not hold for the given V.
    int wrongFor(int v)
    {
        int wrong = 0;
        for (int i = 0; i < details; ++i) {
            CKTBRecord *r = table("D")->recordAt(i);
            // Worked out from the row alone, without reading other fields: for V = 100 and row 10,
            // the quantity is 1, so C1 = 101, C2 = 202 and C3 = 201. A row with several wrong
            // fields counts once.
            const int qty = i % 9, c1 = v + qty, c2 = 2 * c1, c3 = c2 - qty;
            if (r->fieldAsVariant(fs("D", "C1")).toInt() != c1 || r->fieldAsVariant(fs("D", "C2")).toInt() != c2 ||
                r->fieldAsVariant(fs("D", "C3")).toInt() != c3)
                ++wrong;
        }
        return wrong;
    }
};
} // namespace

TEST(RefreshChains, SuccessiveLargeRefreshesOnTwoThreadsFollowEveryChange)
{
    // Each change orders just over 100000 providers in three levels (C1, C2, C3); the later
    // refreshes reuse what the first one built. Every detail holds C1 = V + Qty, C2 = 2 * C1 and
    // C3 = C2 - Qty for the last V.
    LevelChain m;
    // The values go down below zero and then up again, so results left over from the refresh
    // before would not match.
    for (int v : {100, -7, 3000}) {
        m.table("M")->recordAt(0)->setValue(QStringLiteral("V"), v);
        EXPECT_EQ(m.wrongFor(v), 0) << "after V = " << v;
    }
}

TEST(RefreshChains, ALargeRefreshOnTwoThreadsCountsAsAChangeOfTheTable)
{
    // The stores of both threads count for the table once they are done: what was built over
    // the records before the refresh is not taken for current after it.
    LevelChain m;
    CKTBTable *d = m.table("D");
    for (int v : {100, -7}) {
        // The count is read before each change, so both the first and the second large refresh
        // must raise it by themselves.
        const uint64_t before = d->changeCount();
        m.table("M")->recordAt(0)->setValue(QStringLiteral("V"), v);
        EXPECT_GT(d->changeCount(), before) << "after V = " << v;
        EXPECT_EQ(m.wrongFor(v), 0) << v;
    }
}

TEST(RefreshChains, AFailedLargeRefreshOnTwoThreadsPutsEveryFieldBack)
{
    // Over 100000 ordered providers computed on both threads, then the master's evaluator
    // handler fails: every detail keeps C1 = V + Qty, C2 = 2 * C1, C3 = C2 - Qty for the old V.
    LevelChain m;
    CKTBRecord *master = m.table("M")->recordAt(0);
    IKTBExprEvaluator *e = master->createExprEvaluator(QStringLiteral("V + 1"));
    auto *handler = new CountingHandler;
    handler->AddRef();
    e->addRefreshValueEvent(handler, false);
    // A first change with a working handler brings the details to V = 100. The failed change
    // afterwards must return to this state, not to the initial 10.
    master->setValue(QStringLiteral("V"), 100);
    EXPECT_EQ(m.wrongFor(100), 0);
    handler->fail = true;
    // The error comes from the evaluator on the master, and the change as a whole must be undone:
    // V, and 102000 calculated fields written by two threads.
    EXPECT_EQ(codeOf([&] { master->setValue(QStringLiteral("V"), 200); }), 4711);
    EXPECT_EQ(master->fieldAsVariant(m.fs("M", "V")).toInt(), 100);
    EXPECT_EQ(m.wrongFor(100), 0) << "the computed fields go back to the values before the change";
    handler->fail = false;
    // After the rollback the next large refresh must work normally; the evaluator then gives 300 +
    // 1 = 301.
    master->setValue(QStringLiteral("V"), 300);
    EXPECT_EQ(m.wrongFor(300), 0);
    EXPECT_EQ(valueOf(e), 301);
    e->Release();
    handler->Release();
}

TEST(RefreshChains, CompiledFieldsComputedOnTwoThreadsGetTheSingleThreadValues)
{
    // Expressions compiled whole to programs, which the worker runs itself beside the calling
    // thread: a full refresh and one master change (just over 100000 ordered providers), with
    // nulls, zero divisors and a missing master, against the same model on one thread.
    constexpr int details = 50100;
    std::vector<QStringList> expected;
    // The first pass is the reference on one thread. The second runs the same data with the other
    // setting and must match it text for text.
    for (int bits : {0, 3}) {
        RecalcModel m{{{"M", {{"V", fkNormalData}, {"W", fkNormalData, dtDouble}}},
                       {"D",
                        {{"MRef", fkForeignKey, dtLongInt, "M"},
                         {"Qty", fkNormalData},
                         {"Price", fkNormalData, dtDouble},
                         {"C1", fkCalc, dtLongInt, "M.V + Qty"},
                         {"C2", fkCalc, dtLongInt, "C1 * 2 - 1"},
                         {"Ratio", fkCalc, dtDouble, "Price / Qty - M.W"}}}}};
        m.model->setOption(1, bits);
        m.run();
        // One master with ID 0 exists, so a detail that refers to 4 has no master.
        m.insert("M", {{10, 0.5}});
        std::vector<std::vector<QVariant>> rows;
        // The special cases fall at different intervals, so they also meet in one record: row 5
        // and each 997th after it refer to the missing master, each 13th row has no quantity, each
        // 17th has no price, and each 11th quantity is 0 unless it is null, which makes Ratio
        // divide by zero.
        for (int i = 0; i < details; ++i)
            rows.push_back({i % 997 == 5 ? 4 : 0, i % 13 == 3 ? QVariant() : QVariant(i % 11),
                            i % 17 == 1 ? QVariant() : QVariant(i * 0.25)});
        m.insert("D", rows);
        // Writes three texts for each detail, so the value at index 3 * row + k belongs to the
        // k-th name. Null and illegal become words of their own, so the comparison covers the
        // state of a field as well as its value.
        auto snapshot = [&] {
            QStringList out;
            CKTBTable *d = m.table("D");
            for (int row = 0; row < details; ++row) {
                CKTBRecord *r = d->recordAt(row);
                for (const char *name : {"C1", "C2", "Ratio"}) {
                    CKTBFieldSchema *fs = m.fs("D", name);
                    // The illegal state is asked for first, so a field that is illegal is not
                    // listed as null.
                    out << (r->isInvalid(fs)     ? QStringLiteral("illegal")
                            : r->isFieldNull(fs) ? QStringLiteral("null")
                                                 : r->fieldAsVariant(fs).toString());
                }
            }
            return out;
        };
        refreshAllValues(m.model);
        std::vector<QStringList> got{snapshot()};
        m.table("M")->recordAt(0)->setValue(QStringLiteral("V"), 100);
        got.push_back(snapshot());
        // Makes sure that the data really produced illegal values; without them the comparison
        // would prove less than it should.
        EXPECT_TRUE(got[1].contains(QStringLiteral("illegal")));
        // Index 3 is the first text of row 1, whose quantity is 1: 100 + 1 = 101.
        EXPECT_EQ(got[1][3], QStringLiteral("101")) << "C1 of the second detail";
        if (bits == 0) {
            expected = got;
            continue;
        }
        // Pass 0 is the state after the full refresh, and pass 1 the state after the master's
        // change.
        for (size_t k = 0; k < got.size(); ++k) {
            int wrong = 0;
            // The counter goes up only when two texts differ, since the comparison stands first.
            // The first three differences are printed in full and the rest are just counted, which
            // keeps the output short when much goes wrong.
            for (int i = 0; i < got[k].size(); ++i)
                if (got[k][i] != expected[k][i] && ++wrong < 4)
                    ADD_FAILURE() << "pass " << k << " value " << i << ": " << got[k][i].toStdString() << " instead of "
                                  << expected[k][i].toStdString();
            EXPECT_EQ(wrong, 0);
        }
    }
}

} // namespace ktbrefresh_test

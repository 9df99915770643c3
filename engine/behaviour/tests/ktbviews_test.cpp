/*
 * Tests views over a table of prices, the record lists made from them, and the observer list that
 * passes view notifications on. The observer tests write each notification into one shared log, so
 * that both order and omissions can be compared. The view tests first build a table by taking a
 * model through design, loading and operating mode, then change records in the table or the view
 * and compare the prices the view shows. Expected failures are checked by error code. References
 * returned by the calls are released by the tests, the model last in the fixture's destructor.
 */
#include "kvnexception.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordlistinterfaces.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbviewobservers.h"
#include "ktbviews.h"
#include "ktbtestmodel.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbviews_test {

namespace {
// Returns the code of the KVNException that f throws, or 0 when it throws nothing, so a test can
// compare either outcome as a number. Other exception types pass through.
int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

// Writes what it is told into a shared log; may act on a notification.
class Observer : public KInterfaceObject, public IKTBViewObserver {
public:
    // Supplies the reference counting from KInterfaceObject, which the observer interface also
    // needs.
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    Observer(std::string name, std::vector<std::string> &log) : m_name(std::move(name)), m_log(log) {}
    // Optional actions, run after the log entry is written. A callback that throws therefore still
    // leaves its own entry before the error is reported.
    std::function<void()> onInsert;
    std::function<void()> onDelete;

    void onInsertRecord(IKTBView *, int32_t index) override
    {
        m_log.push_back(m_name + ":insert" + std::to_string(index));
        if (onInsert)
            onInsert();
    }
    void onDeleteRecord(IKTBView *, IKTBRecord *) override
    {
        m_log.push_back(m_name + ":delete");
        if (onDelete)
            onDelete();
    }
    void onMoveRecord(IKTBView *, int32_t, int32_t) override { m_log.push_back(m_name + ":move"); }
    void onFieldChanged(IKTBView *, IKTBField *) override { m_log.push_back(m_name + ":field"); }
    void onReset(IKTBView *) override { m_log.push_back(m_name + ":reset"); }
    void onError(const std::exception &) override { m_log.push_back(m_name + ":error"); }
    void beginUpdate() override { m_log.push_back(m_name + ":begin"); }
    void endUpdate() override { m_log.push_back(m_name + ":end"); }

private:
    std::string m_name;
    // Held by reference, so the log must outlive the observer; the fixture releases its observers
    // in the destructor body, before its members are destroyed.
    std::vector<std::string> &m_log;
};

// Provides an observer list built with a bracket depth of 2 and two named observers. The log is
// declared first because the observers bind to it while the members are initialised. The fixture
// keeps one reference to each object, so an observer survives its removal from a list and can be
// added again.
struct Observers : ::testing::Test {
    std::vector<std::string> log;
    CKTBViewObservers *list = new CKTBViewObservers(2);
    Observer *a = new Observer("a", log), *b = new Observer("b", log);
    Observers()
    {
        list->AddRef();
        a->AddRef();
        b->AddRef();
    }
    ~Observers() override
    {
        list->Release();
        a->Release();
        b->Release();
    }
};

// Accepts records priced strictly below the limit: with 25, prices 5 and 20 pass and 30 does not.
class Rejecter : public KInterfaceObject, public IKTBFilterRecordEvent {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    explicit Rejecter(double limit) : m_limit(limit) {}
    void onFilterRecord(IKTBRecord *record, bool &accept) override
    {
        accept = record->asFloat(QStringLiteral("Price")) < m_limit;
    }

private:
    double m_limit;
};

// Table "Bill" (ID, Price) of database "Business" in an operating model.
struct ViewTable : ::testing::Test {
    CKTBModel *model = createModel(true, nullptr);
    CKTBTable *table = nullptr;

    // The table is defined in design mode, filled while loading and used in operating mode, so the
    // order of the setMode calls matters. Records are appended in the given order, which makes
    // recordAt(i) the record of prices[i] until something is inserted or deleted.
    void build(const std::vector<double> &prices)
    {
        ktbInstallViewServices();
        model->setMode(mDesign);
        table = ktest::addTable(ktest::addDatabase(model, QStringLiteral("Business")), QStringLiteral("Bill"),
                                {{"ID", fkPrimaryKey, dtLongInt}, {"Price", fkNormalData, dtDouble}});
        model->setMode(mLoading);
        for (double p : prices)
            append(p);
        model->setMode(mOperating);
    }
    ~ViewTable() override { model->Release(); }

    // Also used by the tests after build, to see whether an open view notices a new record. The
    // price is set before the record joins the table, and the reference from newRecord is released
    // once the table has it.
    void append(double price)
    {
        IKTBRecord *r = table->newRecord();
        r->setAsFloat(QStringLiteral("Price"), price);
        static_cast<IKTBTable *>(table)->append(r);
        r->Release();
    }
    // Reads the prices in view order, which may differ from table order after a sort. Each
    // records(i) call returns a reference that has to be released.
    static std::vector<double> prices(IKTBView *view)
    {
        std::vector<double> out;
        for (int i = 0; i < view->recordCount(); ++i) {
            IKTBRecord *r = view->records(i);
            out.push_back(r->asFloat(QStringLiteral("Price")));
            r->Release();
        }
        return out;
    }
    void setPrice(int position, double price) { table->recordAt(position)->setAsFloat(QStringLiteral("Price"), price); }
    CKTBContext *context() { return table->context(); }
};
} // namespace

TEST_F(Observers, AddAndRemoveReplayTheOwnersBracketDepth)
{
    // The results are not the number of observers: add gives 2 with one entry in the list, and
    // remove below gives 1 when none is left.
    EXPECT_EQ(list->add(a), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "a:begin"}));
    // A second add of the same observer and the removal of one that was never added both raise -1.
    // With a single entry only index 0 is valid, so index 1 raises 50.
    EXPECT_EQ(codeOf([&] { list->add(a); }), -1);
    EXPECT_EQ(codeOf([&] { list->remove(b); }), -1);
    EXPECT_EQ(codeOf([&] { list->items(1); }), 50);
    log.clear();
    EXPECT_EQ(list->remove(a), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:end", "a:end"}));
    EXPECT_EQ(list->count(), 0);
}

TEST_F(Observers, DeliverySkipsRemovedObserversAndReportsFailures)
{
    // Built with depth 0, so adding and removing here writes no begin or end entries and the log
    // shows deliveries alone.
    CKTBViewObservers *plain = new CKTBViewObservers(0);
    plain->AddRef();
    Observer *c = new Observer("c", log);
    c->AddRef();
    plain->add(a);
    plain->add(b);
    plain->add(c);
    // a removes b and itself; c is still told.
    a->onInsert = [&] {
        // Both removals happen while the list is delivering to a. Before them the order is a, b,
        // c; afterwards c has slid from position 2 to 0 and must still be told exactly once, while
        // b must not be told at all.
        plain->remove(b);
        plain->remove(a);
    };
    plain->insertRecord(nullptr, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"a:insert3", "c:insert3"}));
    log.clear();
    // Only c is left at this point, and b is added behind it. The exception from c goes back to c
    // as onError and does not stop delivery, so b:delete comes last.
    c->onDelete = [] { throw KVNException(QStringLiteral("boom"), 1); };
    plain->add(b);
    plain->deleteRecord(nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"c:delete", "c:error", "b:delete"}));
    plain->remove(c);
    plain->remove(b);
    c->Release();
    plain->Release();
}

TEST_F(ViewTable, StaticViewKeepsItsSnapshotAndLosesDeletedRecords)
{
    build({5, 20, 30, 1});
    IKTBView *view = table->createStaticView(QStringLiteral("Price > 10"), nullptr);
    EXPECT_EQ(prices(view), (std::vector<double>{20, 30}));
    // 40 passes the filter, yet a static view picks up additions only on refresh.
    append(40);
    EXPECT_EQ(prices(view), (std::vector<double>{20, 30}));
    // Position 1 in the table holds 20, which is position 0 in the view. Deletion reaches the view
    // at once; refresh then runs the filter over 5, 30, 1, 40 and yields 30, 40.
    table->recordAt(1)->Delete();
    EXPECT_EQ(prices(view), (std::vector<double>{30}));
    view->refresh();
    EXPECT_EQ(prices(view), (std::vector<double>{30, 40}));
    view->Release();
}

TEST_F(ViewTable, StaticViewInsertBoundsAndSearch)
{
    build({3, 1, 3, 2});
    IKTBView *view = table->createStaticView(QString(), nullptr);
    // Searching by key needs a sort order, and without one it raises 10002.
    EXPECT_EQ(codeOf([&] { view->indexOfKey(QVariant(3.0), 0); }), 10002);
    view->sort(QStringLiteral("Price"));
    EXPECT_EQ(prices(view), (std::vector<double>{1, 2, 3, 3}));
    int32_t at = -1;
    // The last argument chooses between equal keys: the two 3s stand at indexes 2 and 3, and 0
    // finds the former while 1 finds the latter.
    EXPECT_TRUE(view->findIndex(QVariant(3.0), at, 0));
    EXPECT_EQ(at, 2);
    EXPECT_TRUE(view->findIndex(QVariant(3.0), at, 1));
    EXPECT_EQ(at, 3);
    EXPECT_FALSE(view->findIndex(QVariant(2.5), at, 0));
    // Two key values against a sort on the single field Price raise 23.
    EXPECT_EQ(codeOf([&] { view->indexOfKey(QVariant(QVariantList{1.0, 2.0}), 0); }), 23);
    IKTBRecord *r = view->newRecord();
    // Valid insert positions run from 0 to the record count. With four records, 5 raises 50 and 4
    // appends; the record then appears in the table as well, and is not sorted into place.
    EXPECT_EQ(codeOf([&] { view->insert(view->recordCount() + 1, r); }), 50);
    view->insert(view->recordCount(), r);
    EXPECT_EQ(view->recordCount(), 5);
    EXPECT_EQ(table->recordCount(), 5);
    EXPECT_EQ(view->indexOf(r), 4);
    r->Release();
    // Inserted in the middle: the table gets it before the view's record there.
    IKTBRecord *middle = view->newRecord();
    view->insert(1, middle);
    EXPECT_EQ(view->indexOf(middle), 1);
    // The view now runs 1, middle, 2, 3, 3, r, so index 2 is the record priced 2. In the table
    // middle must sit directly before that same record, hence the consecutive recNo values.
    IKTBRecord *next = view->records(2);
    EXPECT_EQ(middle->recNo() + 1, next->recNo());
    EXPECT_EQ(view->indexOf(next), 2);
    next->Release();
    middle->Release();
    // The cast selects the overload that takes a compare event. Passing null drops the sort order,
    // so the key search raises 10002 again.
    view->sort(static_cast<IKTBCompareRecordEvent *>(nullptr));
    EXPECT_EQ(codeOf([&] { view->indexOfKey(QVariant(3.0), 0); }), 10002);
    view->Release();
}

TEST_F(ViewTable, FilterRecordEventsChooseRecords)
{
    build({5, 20, 30});
    Rejecter *below25 = new Rejecter(25);
    below25->AddRef();
    IKTBView *view = table->createStaticView(QString(), below25);
    // The filter event list and setFiltered are reached through the class here, not through the
    // interface pointer.
    auto *v = dynamic_cast<CKTBView *>(view);
    EXPECT_EQ(prices(view), (std::vector<double>{5, 20}));
    IKTBFilterRecordEventList *events = v->filterRecordEvents();
    // An event can be registered once only: a second add raises 35, and removing one that is not
    // in the list raises 36.
    EXPECT_EQ(codeOf([&] { events->add(below25, QString(), 0); }), 35);
    Rejecter *other = new Rejecter(1);
    other->AddRef();
    EXPECT_EQ(codeOf([&] { events->remove(other); }), 36);
    // Switching the filter off shows every record but keeps the event registered. After it is
    // switched on again, removing the only event is what leaves all three records visible.
    v->setFiltered(false);
    EXPECT_EQ(prices(view), (std::vector<double>{5, 20, 30}));
    v->setFiltered(true);
    events->remove(below25);
    EXPECT_EQ(prices(view), (std::vector<double>{5, 20, 30}));
    events->Release();
    other->Release();
    view->Release();
    below25->Release();
}

TEST_F(ViewTable, DynamicViewFollowsValueChangesAtTheOutermostEnd)
{
    build({5, 20, 1});
    IKTBView *view = static_cast<IKTBTable *>(table)->createView(QStringLiteral("Price > 10"), nullptr);
    EXPECT_EQ(prices(view), (std::vector<double>{20}));
    // While the lock is open, the change of record 0 from 5 to 20 stays unseen by the view. It
    // arrives at the closing call, and the record takes its table position before the other 20.
    // Outside a lock, as in the next change, the view follows at once.
    context()->beginLockObserver();
    context()->addLockObserverTable(table);
    setPrice(0, 20);
    EXPECT_EQ(prices(view), (std::vector<double>{20}));
    context()->endLockObserver();
    EXPECT_EQ(prices(view), (std::vector<double>{20, 20}));
    setPrice(0, 5);
    EXPECT_EQ(prices(view), (std::vector<double>{20}));
    // Inserts reach it too.
    append(50);
    EXPECT_EQ(prices(view), (std::vector<double>{20, 50}));
    // The table holds 5, 20, 1, 50 here, so this deletes the 20 and leaves only 50 in view.
    table->recordAt(1)->Delete();
    EXPECT_EQ(prices(view), (std::vector<double>{50}));
    view->Release();
}

TEST_F(ViewTable, GuardedChangesRefuseAReadOnlyModel)
{
    build({5, 20});
    IKTBView *view = table->createStaticView(QString(), nullptr);
    model->setReadOnly(true);
    // Each refused call raises 62, including newRecord, which has not yet touched the table.
    EXPECT_EQ(codeOf([&] { view->newRecord(); }), 62);
    EXPECT_EQ(codeOf([&] { view->clear(); }), 62);
    EXPECT_EQ(codeOf([&] { view->removeAt(0); }), 62);
    model->setReadOnly(false);
    // Clearing a view deletes its records from the table too; this view shows them all, so the
    // table ends up empty.
    view->clear();
    EXPECT_EQ(table->recordCount(), 0);
    EXPECT_EQ(view->recordCount(), 0);
    view->Release();
}

TEST_F(ViewTable, ViewsOfViewsAndDesignLevel)
{
    build({5, 20, 30});
    IKTBView *outer = table->createStaticView(QStringLiteral("Price > 10"), nullptr);
    // The inner view draws on the outer one, not on the table: 5 would satisfy "Price < 25" but
    // was already excluded by the outer filter.
    IKTBView *inner = outer->createStaticView(QStringLiteral("Price < 25"), nullptr);
    EXPECT_EQ(prices(inner), (std::vector<double>{20}));
    IKTBRecord *first = outer->records(0);
    // Both views hand out the same record, so one obtained from the outer view can be located in
    // the inner one.
    EXPECT_EQ(inner->indexOf(first), 0);
    first->Release();
    EXPECT_EQ(codeOf([&] { inner->records(1); }), 50);
    inner->Release();
    outer->Release();
}

TEST_F(ViewTable, RecordListsHoldWhatAStaticViewWouldShow)
{
    build({5, 20, 30, 1});
    IKTBView *all = table->createStaticView(QString(), nullptr);
    IKTBView *sorted = table->createStaticView(QString(), nullptr);
    sorted->sort(QStringLiteral("Price"));
    Rejecter *below25 = new Rejecter(25);
    below25->AddRef();
    // In table order the source is 5, 20, 30, 1 and in sorted order 1, 5, 20, 30; a list keeps the
    // order of its source. When a filter and an event are both given, a record must pass both:
    // "Price > 2" drops 1 and the event drops 30, leaving 5, 20. No match gives an empty list
    // rather than an error.
    struct Case {
        IKTBView *source;
        QString filter;
        IKTBFilterRecordEvent *event;
        std::vector<double> expected;
    } cases[] = {
        {all, QStringLiteral("Price > 10"), nullptr, {20, 30}},
        {all, QString(), below25, {5, 20, 1}},
        {sorted, QString(), nullptr, {1, 5, 20, 30}},
        {sorted, QStringLiteral("Price > 2"), below25, {5, 20}},
        {all, QStringLiteral("Price > 100"), nullptr, {}},
    };
    for (const Case &c : cases) {
        IKTBRecordList *list = c.source->createRecordList(c.filter, c.event);
        std::vector<double> got;
        for (int i = 0; i < list->count(); ++i) {
            IKTBRecord *r = list->records(i);
            got.push_back(r->asFloat(QStringLiteral("Price")));
            r->Release();
        }
        EXPECT_EQ(got, c.expected) << c.filter.toStdString();
        list->Release();
    }
    // The list keeps its records when the table loses them.
    IKTBRecordList *kept = sorted->createRecordList(QString(), nullptr);
    table->recordAt(0)->Delete();
    EXPECT_EQ(kept->count(), 4);
    kept->Release();
    // A filter that does not compile creates nothing.
    EXPECT_NE(codeOf([&] { all->createRecordList(QStringLiteral("Price >"), nullptr); }), 0);
    below25->Release();
    sorted->Release();
    all->Release();
}

} // namespace ktbviews_test

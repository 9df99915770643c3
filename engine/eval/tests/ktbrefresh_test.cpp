#include "ktbrecalcfixture.h"
#include "ktbcontainers.h"
#include "ktbexception.h"
#include "ktbexprevaluator.h"
#include "ktbrefresh.h"
#include "ktbschemarefgraph.h"
#include "kxpinterfaces.h"

namespace {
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
    EXPECT_EQ(m.context()->evaluators()->ownerCount(), 0);
}

TEST_F(Refresh, ACycleIsNamedAndChangesNothing)
{
    // X and Y of the record with ID 5 read each other.
    CKTBContext *c = m.context();
    CKTBField *x = m.field("T", 5, "X");
    CKTBField *y = m.field("T", 5, "Y");
    registerProviderRef(c->mainRefGraph, c->conditionRefGraph, c->branchRefGraph, nullptr, x, y, false);
    registerProviderRef(c->mainRefGraph, c->conditionRefGraph, c->branchRefGraph, nullptr, y, x, false);
    const QString message = messageOf([&] { record(5)->setValue(QStringLiteral("X"), 3); });
    EXPECT_EQ(message, QStringLiteral("Table [T] 's record with ID = 5 has circular reference in field [Y]"));
    EXPECT_EQ(record(5)->fieldAsVariant(m.fs("T", "X")).toInt(), 0);
    EXPECT_EQ(c->updateCount(), 0);
}

TEST_F(Refresh, OrderPutsEachProviderAfterWhatItDependsOn)
{
    // The changed field S; A and B depend on it, B also on A.
    auto *s = new TestProvider, *a = new TestProvider, *b = new TestProvider;
    CKTBDynamicRefGraph g;
    g.addDependency(s, b);
    g.addDependency(s, a);
    g.addDependency(a, b);
    g.addDependency(s, a); // a duplicate edge changes nothing
    CKTBCustomGraph::VerticeVector start, out;
    start.append(g.findVertice(s));
    g.sortFrom(start, out);
    std::vector<IKTBProvider *> order;
    for (int i = out.count() - 1; i >= 0; --i)
        order.push_back(static_cast<CKTBDynamicRefVertice *>(out[i])->provider());
    EXPECT_EQ(order, (std::vector<IKTBProvider *>{s, a, b}));
    g.addDependency(b, s);
    out.clear();
    EXPECT_EQ(messageOf([&] { g.sortFrom(start, out); }), QStringLiteral("Loop Reference"));
}

TEST_F(Refresh, PendingProvidersOutsideTablesAreNotCollected)
{
    CKTBRecord *detached = m.table("T")->createRecord();
    CKTBContext *c = m.context();
    auto *p = new TestProvider;
    p->AddRef();
    c->pendingProviders().append(static_cast<IKTBProvider *>(detached->fieldAt(1)));
    c->pendingProviders().append(static_cast<IKTBProvider *>(p)); // kind 0: nothing to do
    CKTBProviderRefresher refresher(c);
    refresher.collect();
    EXPECT_EQ(refresher.collected().count(), 0);
    c->pendingProviders().clear();
    p->Release();
    detached->Release();
}

TEST_F(Refresh, AModelWithoutComputedFieldsRefreshesNothing)
{
    refreshAllValues(m.model);
    EXPECT_EQ(qty(3), 30);
}


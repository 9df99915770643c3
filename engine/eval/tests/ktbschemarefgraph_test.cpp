/*
 * These tests check the schema reference graph, in which an edge runs from a referred object to an
 * object that depends on it and carries the position and path of the reference. The fixture runs a
 * small model, and some tests read the main and branch graphs it filled. Others register
 * references by hand, either in an empty local graph, so that edge counts come from the test
 * alone, or in the context's own graphs, where removal in one can reach another. Lookups return
 * null when an object has no vertex, which is how the tests see that something has gone.
 */
#include "ktbrecalcfixture.h"
#include "ktbmacrodefs.h"
#include "ktbmodelparser.h"
#include "ktbschemarefgraph.h"
#include "ktbsymbolrefs.h"
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbschemarefgraph_test {

namespace {
// T(ID, Qty, Price, C = Price + Qty, K = IIF(Qty > 0, Price, 0)); L(ID, TRef -> T, F).
struct SchemaGraph : ::testing::Test {
    RecalcModel m{{{"T",
                    {{"Qty", fkNormalData},
                     {"Price", fkNormalData},
                     {"C", fkCalc, dtLongInt, "Price + Qty"},
                     {"K", fkCalc, dtLongInt, "IIF(Qty > 0, Price, 0)"}}},
                   {"L", {{"TRef", fkForeignKey, dtLongInt, "T"}, {"F", fkNormalData}}}}};
    void SetUp() override
    {
        m.run();
        std::vector<std::vector<QVariant>> rows;
        // Rows get ID i and Qty 10 * i, so the last one is ID 7 with Qty 70; the vertex text
        // "T.7.Qty" below relies on that row.
        for (int i = 0; i < 8; ++i)
            rows.push_back({i, 10 * i});
        m.insert("T", rows);
    }
    CKTBSchemaRefGraph *main() { return m.context()->mainRefGraph; }
    CKTBSchemaRefGraph *branch() { return m.context()->branchRefGraph; }
};

// Owners and referred objects that need nothing but an identity of the right kind.
struct Owner {
    // Held by one reference from constructor to destructor, so the pointer stays usable after a
    // graph drops its vertex. Don't copy an Owner: the copy would Release without an AddRef of its
    // own.
    CKTBConditionMacroDef *def;
    explicit Owner(CKTBFieldSchema *field) : def(new CKTBConditionMacroDef(field, nullptr, 0)) { def->AddRef(); }
    ~Owner() { def->Release(); }
};
} // namespace

TEST_F(SchemaGraph, EdgesCarryThePositionsOfTheirReferences)
{
    // Collects the position on each edge from the field to C. A field without a vertex gives an
    // empty list, because the loop condition tests v first.
    auto positionsTo = [this](const char *field) {
        std::vector<int> out;
        CKTBSchemaRefVertice *v = main()->findVertice(m.fs("T", field));
        for (int i = 0; v && i < v->edgeCount(); ++i)
            if (static_cast<CKTBSchemaRefVertice *>(v->edges(i))->object() == m.fs("T", "C"))
                out.push_back(v->edgeRefIndex(i));
        return out;
    };
    // Positions follow the expression, not the field declarations: in "Price + Qty" Price is 0 and
    // Qty is 1, though T declares Qty first.
    EXPECT_EQ(positionsTo("Price"), std::vector<int>{0});
    EXPECT_EQ(positionsTo("Qty"), std::vector<int>{1});
    CKTBSchemaRefVertice *qty = main()->findVertice(m.fs("T", "Qty"));
    ASSERT_NE(qty, nullptr);
    EXPECT_EQ(qty->displayText(), QStringLiteral("FieldSchema: T.Qty"));
    EXPECT_EQ(qty->verticeType(), CKTBSchemaRefVertice::vtFieldSchema);
    EXPECT_EQ(qty->tableSchema(), m.table("T")->schema());
}

// In IIF(Qty > 0, Price, 0) Qty only picks the branch, while Price can become the value of K.
// Hence Qty leads to K in the branch graph and Price in the main one.
TEST_F(SchemaGraph, ADecidingReferenceGoesToTheBranchGraphOnly)
{
    CKTBFieldSchema *k = m.fs("T", "K");
    auto dependsOn = [k](CKTBSchemaRefGraph *g, CKTBFieldSchema *fs) {
        CKTBSchemaRefVertice *v = g->findVertice(fs);
        for (int i = 0; v && i < v->edgeCount(); ++i)
            if (static_cast<CKTBSchemaRefVertice *>(v->edges(i))->object() == k)
                return true;
        return false;
    };
    ASSERT_NE(k->optimalFuncNodes(), nullptr);
    EXPECT_TRUE(dependsOn(branch(), m.fs("T", "Qty")));
    EXPECT_FALSE(dependsOn(main(), m.fs("T", "Qty")));
    EXPECT_TRUE(dependsOn(main(), m.fs("T", "Price")));
}

TEST_F(SchemaGraph, VerticesNameTheirObjects)
{
    CKTBField *f = m.field("T", 7, "Qty");
    // The test's own reference keeps the field alive past removeVertice, so the count can still be
    // read afterwards.
    f->AddRef();
    // The calculated fields' last evaluation may still hold the field.
    const int held = f->refCount();
    CKTBSchemaRefVertice *v = main()->findOrAddVertice(f);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->verticeType(), CKTBSchemaRefVertice::vtField);
    EXPECT_EQ(v->displayText(), QStringLiteral("Field: T.7.Qty"));
    EXPECT_EQ(f->refCount(), held + 1) << "a field vertex holds its field";
    Owner owner(m.fs("T", "Qty"));
    CKTBSchemaRefVertice *d = main()->findOrAddVertice(owner.def);
    EXPECT_EQ(d->verticeType(), CKTBSchemaRefVertice::vtConditionMacroDef);
    // Only the prefix is compared; "ConditionMacroDef: " is 19 characters long.
    EXPECT_EQ(d->displayText().left(19), QStringLiteral("ConditionMacroDef: "));
    EXPECT_EQ(main()->findOrAddVertice(m.fs("T", "Qty")->conditionMacroSymbol())->displayText(),
              QStringLiteral("ConditionMacroSet: Qty"));
    EXPECT_EQ(main()->findOrAddVertice(m.table("T")), nullptr) << "a table has no vertex";
    main()->removeVertice(f);
    EXPECT_EQ(f->refCount(), held);
    f->Release();
}

TEST_F(SchemaGraph, PathStepsAddPrefixEdgesOncePerOwner)
{
    // A reference TRef.Price read from L, built by hand: one step through the foreign key.
    CKTBFieldSchema *tref = m.fs("L", "TRef");
    CKTBFieldSchema *f = m.fs("L", "F");
    auto makeRef = [&] {
        auto *ref = new CKTBRefFieldInfo;
        ref->setSchema(m.table("L")->schema());
        ref->addStep(tref);
        ref->setFieldSchema(m.fs("T", "Price"));
        return std::unique_ptr<CKTBRefFieldInfo>(ref);
    };
    CKTBSchemaRefGraph g;
    auto first = makeRef();
    // A separate object with the same path, so the step has to be recognised by its content and
    // owner, not by the address of the reference.
    auto second = makeRef();
    registerFieldRef(&g, first.get(), 3, f);
    registerFieldRef(&g, second.get(), 4, f);

    CKTBSchemaRefVertice *price = g.findVertice(m.fs("T", "Price"));
    ASSERT_NE(price, nullptr);
    ASSERT_EQ(price->edgeCount(), 2) << "every reference adds its own direct edge";
    EXPECT_EQ(price->edgeRefIndex(1), 4);
    ASSERT_NE(price->edgeRefInfo(0), nullptr);
    EXPECT_EQ(price->edgeRefInfo(0)->stepCount(), 1);
    EXPECT_EQ(price->edgeRefInfo(0)->pathField(0), tref);

    CKTBSchemaRefVertice *step = g.findVertice(tref);
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->edgeCount(), 1) << "the second reference through the same step adds no edge";
    // The prefix edge keeps position 3 from the first registration; position 4 shows up only on
    // the direct edge from Price.
    EXPECT_EQ(step->edgeRefIndex(0), 3);
    // TRef is itself read straight from L, so its edge has no steps left and starts at L's schema.
    EXPECT_EQ(step->edgeRefInfo(0)->stepCount(), 0);
    EXPECT_EQ(step->edgeRefInfo(0)->schema(), m.table("L")->schema());
}

TEST_F(SchemaGraph, EdgeInformationStaysWithItsEdgeWhenOthersGo)
{
    CKTBSchemaRefGraph g;
    CKTBFieldSchema *qty = m.fs("T", "Qty");
    Owner a(qty), b(qty);
    CKTBRefFieldInfo ref;
    ref.setFieldSchema(qty);
    registerFieldRef(&g, &ref, 0, a.def);
    registerFieldRef(&g, &ref, 1, b.def);
    // Removing a's vertex moves b's edge from index 1 to index 0. Its position must still read 1;
    // information left behind in the old slot would give 0.
    g.removeVertice(a.def);
    CKTBSchemaRefVertice *v = g.findVertice(qty);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->edgeCount(), 1);
    EXPECT_EQ(static_cast<CKTBSchemaRefVertice *>(v->edges(0))->object(), b.def);
    EXPECT_EQ(v->edgeRefIndex(0), 1);
    // Clearing b's references leaves the field schema alone, so it goes as well.
    clearObjectRefs(&g, nullptr, nullptr, b.def);
    EXPECT_EQ(g.findVertice(qty), nullptr);
    EXPECT_EQ(g.findVertice(b.def), nullptr) << "a macro definition nothing refers to goes";
}

TEST_F(SchemaGraph, ADefinitionLeavingTheMainGraphLeavesTheOthers)
{
    CKTBContext *c = m.context();
    CKTBFieldSchema *qty = m.fs("T", "Qty");
    Owner d(qty);
    CKTBRefFieldInfo ref;
    ref.setFieldSchema(qty);
    registerFieldRef(c->conditionRefGraph, &ref, 0, d.def);
    // The registration above went to the condition graph, so this link is what gives the
    // definition a vertex in the main graph to remove.
    c->mainRefGraph->link(qty, d.def, nullptr, -1, false);
    // Without this check the null result after the removal would prove nothing.
    ASSERT_NE(c->conditionRefGraph->findVertice(d.def), nullptr);
    c->mainRefGraph->removeVertice(d.def);
    EXPECT_EQ(c->conditionRefGraph->findVertice(d.def), nullptr);
}

TEST(SchemaGraphModel, DroppedTablesAndTheDesignPeriodEmptyTheGraphs)
{
    RecalcModel m{{{"T", {{"Qty", fkNormalData}}}, {"U", {{"Qty", fkNormalData}}}}};
    m.run();
    CKTBContext *c = m.context();
    CKTBRefFieldInfo ref;
    // Both tables have a field named Qty, so dropping T must tell them apart by schema, not by
    // name.
    for (const char *name : {"T", "U"}) {
        ref.setFieldSchema(m.fs(name, "Qty"));
        registerFieldRef(c->mainRefGraph, &ref, 0, m.fs(name, "ID"));
    }
    CKTBTableSchema *t = m.table("T")->schema();
    removeTableSchema(c->mainRefGraph, c->conditionRefGraph, c->branchRefGraph, t);
    EXPECT_EQ(c->mainRefGraph->findVertice(m.fs("T", "Qty")), nullptr);
    EXPECT_NE(c->mainRefGraph->findVertice(m.fs("U", "Qty")), nullptr);
    // U's vertices are still in the main graph here, so the count of 0 comes from the mode change
    // and not from dropping T.
    m.model->setMode(mDesign);
    EXPECT_EQ(c->mainRefGraph->verticeCount(), 0);
}

} // namespace ktbschemarefgraph_test

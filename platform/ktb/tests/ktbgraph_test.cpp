// The graph classes as a library of their own derives from them: through this library alone.
#include "ktb/ktbgraph.h"
#include <gtest/gtest.h>

namespace ktbgraph_test {

// The derived class supplies the vertices: addVertice comes to the overridden createVertice, which
// counts its calls, and addEdge then links two keys both ways, as an edge of the first and a
// reference of the second. The test builds 1 to 2, 1 to 3 and 3 to 2, which has no circle, then
// closes one with 2 to 1.
class TreeGraph : public CKTBCustomGraph {
public:
    int created = 0;

protected:
    CKTBCustomVertice *createVertice(KTBGraphKey key) override
    {
        ++created;
        return new CKTBVertice(key);
    }
};

TEST(KtbGraph, DerivedGraphLinksVerticesBothWays)
{
    TreeGraph graph;
    CKTBCustomVertice *a = graph.addVertice(1);
    CKTBCustomVertice *b = graph.addVertice(2);
    CKTBCustomVertice *c = graph.addVertice(3);
    graph.addEdge(1, 2);
    graph.addEdge(1, 3);
    graph.addEdge(3, 2);
    EXPECT_EQ(graph.created, 3);
    EXPECT_EQ(graph.verticeCount(), 3);
    ASSERT_EQ(a->edgeCount(), 2);
    EXPECT_EQ(a->edges(0), b);
    EXPECT_EQ(a->edges(1), c);
    ASSERT_EQ(b->refVerticeCount(), 2);
    EXPECT_EQ(b->refVertices(0), a);
    EXPECT_EQ(b->refVertices(1), c);
    EXPECT_EQ(c->key(), KTBGraphKey(3));
    // -1 is the answer when there is no circular reference.
    EXPECT_EQ(graph.findCircularRefVertice(), KTBGraphKey(-1));

    graph.addEdge(2, 1);
    KVNVector<KTBGraphKey> order;
    EXPECT_THROW(graph.topoSortAll(order, tsdAlongEdges, false), KTBGraphCircularRefException);
    // The same error can be caught as the general KTBException.
    EXPECT_THROW(graph.topoSortAll(order, tsdAlongEdges, false), KTBException);
}

} // namespace ktbgraph_test

/*
 * Builds small directed graphs from lists of edges and checks sorting, loop detection, levels and
 * the removal of vertices. Most tests build a graph with chain, run one operation and compare keys
 * through keysOf. The failure tests put a marker key in the result first, to show that a sort that
 * throws leaves the caller's vector alone. The tests share no graph, so they can run in any order.
 */
#include "ktbgraph.h"
#include <gtest/gtest.h>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbgraph_test {

namespace {
std::vector<int> keysOf(const KVNVector<KTBGraphKey> &v)
{
    return std::vector<int>(v.begin(), v.end());
}

// Adds both ends of an edge before linking them, so a key shared by two edges is added more than
// once. For {1, 2}, {2, 3} vertex 2 is added twice, and the tests count on that giving a single
// vertex.
void chain(CKTBGraph &g, std::initializer_list<std::pair<int, int>> edges)
{
    for (auto e : edges) {
        g.addVertice(e.first);
        g.addVertice(e.second);
        g.addEdge(e.first, e.second);
    }
}

// The keys must exist in the graph, since findVertice gives null for an unknown key and the result
// is used unchecked.
bool allFlagsClear(CKTBGraph &g, std::initializer_list<int> keys)
{
    for (int k : keys)
        if (g.findVertice(k)->flags() != 0)
            return false;
    return true;
}

// Copies the keys while the vertices still exist, because the pointers may not be used once the
// removal is done.
struct RecordingGraph : CKTBGraph {
    std::vector<int> told;
    void doBeforeRemoveVertices(const VerticeVector &vs) override
    {
        for (auto *v : vs)
            told.push_back(v->key());
    }
};
} // namespace

TEST(Graph, TopologicalOrderBothDirections)
{
    CKTBGraph g;
    chain(g, {{1, 2}, {2, 3}});
    KVNVector<KTBGraphKey> r;
    // A vertex comes after everything it leads to, so the start vertex is last. The same vector
    // serves several sorts, which also shows that a sort replaces the old contents instead of
    // appending.
    g.topoSort(1, r, tsdAlongEdges, false);
    EXPECT_EQ(keysOf(r), (std::vector<int>{3, 2, 1}));
    g.topoSort(3, r, tsdAgainstEdges, false);
    EXPECT_EQ(keysOf(r), (std::vector<int>{1, 2, 3}));

    CKTBGraph fan;
    chain(fan, {{1, 2}, {1, 3}});
    fan.topoSort(1, r, tsdAlongEdges, false);
    // Of two edges leaving one vertex, the target of the later one comes out first. A plain
    // recursive walk in edge order would give 2, 3, 1 instead.
    EXPECT_EQ(keysOf(r), (std::vector<int>{3, 2, 1}));
}

TEST(Graph, CirclesAreReportedAndMarksCleared)
{
    CKTBGraph g;
    chain(g, {{1, 2}, {2, 3}, {3, 1}});
    KVNVector<KTBGraphKey> r;
    r.append(42);
    try {
        g.topoSort(1, r, tsdAlongEdges, false);
        // Reached only when nothing was thrown; it fails the test and returns.
        FAIL();
    } catch (const KTBGraphCircularRefException &e) {
        EXPECT_EQ(e.message(), "Loop Reference");
        EXPECT_EQ(e.code(), -1);
        // The edge that closes the loop is 3 to 1, so the walk was at 3 when it met 1 again.
        EXPECT_EQ(e.reachedKey(), 1u);
        EXPECT_EQ(e.fromKey(), 3u);
    }
    EXPECT_EQ(keysOf(r), (std::vector<int>{42}));
    // Marks left behind by the aborted sort would still be on the vertices when the next sort
    // starts.
    EXPECT_TRUE(allFlagsClear(g, {1, 2, 3}));
    // With the last argument true the loop is accepted and the closing edge ignored, giving the
    // order of the open chain.
    g.topoSort(1, r, tsdAlongEdges, true);
    EXPECT_EQ(keysOf(r), (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(allFlagsClear(g, {1, 2, 3}));
    // Any key other than -1 will do, as the test does not fix which vertex of the loop is named.
    EXPECT_NE(g.findCircularRefVertice(), KTBGraphKey(-1));

    CKTBGraph self;
    chain(self, {{5, 5}});
    try {
        self.topoSort(5, r, tsdAlongEdges, false);
        FAIL();
    } catch (const KTBGraphCircularRefException &e) {
        EXPECT_EQ(e.reachedKey(), 5u);
        EXPECT_EQ(e.fromKey(), 5u);
    }
    EXPECT_EQ(self.findCircularRefVertice(), 5u);
}

TEST(Graph, Errors)
{
    CKTBGraph g;
    chain(g, {{1, 2}});
    KVNVector<KTBGraphKey> keys, r;
    keys.append(1);
    // Key 9 is not in the graph while key 1 is, so one unknown key is enough to refuse the whole
    // call.
    keys.append(9);
    r.append(7);
    try {
        g.topoSort(keys, r, tsdAlongEdges, false);
        FAIL();
    } catch (const KTBException &e) {
        EXPECT_EQ(e.message(), "Input vertex does not exist");
    }
    EXPECT_EQ(keysOf(r), (std::vector<int>{7}));
    try {
        // The edge runs from 1 to 2; asking for the opposite direction must not find it.
        g.removeEdge(2, 1);
        FAIL();
    } catch (const KTBException &e) {
        EXPECT_EQ(e.message(), "Side does not exist");
        EXPECT_EQ(e.code(), -1);
    }
    EXPECT_EQ(g.findCircularRefVertice(), -1);
}

TEST(Graph, LevelsAndDuplicateEdges)
{
    CKTBGraph g;
    chain(g, {{1, 2}, {2, 3}});
    CKTBCustomGraph::VerticeVector start, result;
    start.append(g.findVertice(1));
    g.levelSort(start, result, tsdAlongEdges, false);
    // Levels count from 1 at the start vertices, which are part of the result too.
    EXPECT_EQ(g.findVertice(1)->level(), 1);
    EXPECT_EQ(g.findVertice(2)->level(), 2);
    EXPECT_EQ(g.findVertice(3)->level(), 3);
    EXPECT_EQ(result.count(), 3);

    // Parallel edges are kept separately, so one removal takes one of them and the link from 1 to
    // 2 survives.
    g.addEdge(1, 2);
    EXPECT_EQ(g.findVertice(1)->edgeCount(), 2);
    g.removeEdge(1, 2);
    EXPECT_TRUE(g.hasEdge(1, 2));
    EXPECT_EQ(g.findVertice(2)->refVerticeCount(), 1);
}

TEST(Graph, RemovalCascadesToIsolatedVertices)
{
    RecordingGraph g;
    chain(g, {{1, 2}, {2, 3}, {4, 3}, {5, 4}});
    // Vertex 1 had its single link to 2 and goes with it, while 3, 4 and 5 remain.
    g.removeVertice(2);
    ASSERT_FALSE(g.told.empty());
    EXPECT_EQ(g.told.front(), 2);
    EXPECT_EQ(g.findVertice(2), nullptr);
    EXPECT_EQ(g.findVertice(1), nullptr); // left without links
    EXPECT_NE(g.findVertice(3), nullptr); // still referenced by 4
    EXPECT_EQ(g.findVertice(3)->refVerticeCount(), 1);
    EXPECT_EQ(g.verticeCount(), 3);

    RecordingGraph c;
    chain(c, {{1, 2}, {2, 3}});
    c.removeVertice(2);
    // The requested vertex is reported first, then the neighbours its removal isolates, the
    // referrer 1 before the referenced 3.
    EXPECT_EQ(c.told, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(c.verticeCount(), 0);
}

TEST(Graph, ClearRefVerticesRemovesWhatIsLeftAlone)
{
    CKTBGraph g;
    chain(g, {{1, 3}, {2, 3}, {2, 4}});
    // Drops the edges into 3. That isolates 1 and 3, which are removed, while 2 stays because of
    // its edge to 4.
    g.clearRefVertices(3);
    EXPECT_EQ(g.findVertice(1), nullptr);
    EXPECT_EQ(g.findVertice(3), nullptr);
    ASSERT_NE(g.findVertice(2), nullptr);
    EXPECT_EQ(g.findVertice(2)->edgeCount(), 1);
}

// A walk with one nested call per vertex would need a million stack frames here, as would a
// recursive teardown of the chain.
TEST(Graph, MillionVertexChainDoesNotExhaustTheStack)
{
    CKTBGraph g;
    const int n = 1000000;
    CKTBCustomVertice *prev = g.addVertice(0);
    for (int i = 1; i < n; ++i) {
        CKTBCustomVertice *v = g.addVertice(i);
        g.addEdge(prev, v);
        prev = v;
    }
    KVNVector<KTBGraphKey> r;
    g.topoSort(0, r, tsdAlongEdges, false);
    ASSERT_EQ(r.count(), n);
    EXPECT_EQ(r[0], n - 1);
    EXPECT_EQ(r[n - 1], 0);
}

} // namespace ktbgraph_test

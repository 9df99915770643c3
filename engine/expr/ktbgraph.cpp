/*
 * Keeps both ends of every link in step, puts vertices in dependency order and removes vertices
 * together with neighbours that are then no longer needed. Key-based calls look the vertices up
 * and pass through virtual hooks to the vertex methods, which edit the source's edges and the
 * target's back references. Sorting and circle detection share walk(). Removing chosen vertices
 * runs cascade() to unlink and collect, and deletes afterwards. Both mark their progress in flag
 * bits on the vertices, so one such run must end before another starts on the same graph.
 */
#include "ktbgraph.h"
#include "ki18n.h"

KTBGraphCircularRefException::~KTBGraphCircularRefException() = default;

namespace {
// Takes a message key, which getKTBi18nStr turns into the text. Being noreturn, it lets callers go
// on to use pointers they have just tested.
[[noreturn]] void graphError(const char *key)
{
    throw KTBException(getKTBi18nStr(key), -1);
}
} // namespace

// ---- KTBVerticeArray

void KTBVerticeArray::grow()
{
    const size_t cap = m_items.capacity();
    if (m_items.size() < cap)
        return;
    // Small lists grow in small steps and large ones by a quarter: the requested capacities run 0,
    // 4, 8, 24, 40, 56, 72, 90.
    size_t delta = cap < 8 ? 4 : cap < 64 ? 16 : cap / 4;
    m_items.reserve(cap + delta);
}

void KTBVerticeArray::append(CKTBCustomVertice *v)
{
    grow();
    m_items.push_back(v);
}

void KTBVerticeArray::insert(int index, CKTBCustomVertice *v)
{
    grow();
    // begin() is taken after grow(), since reserving may move the storage and invalidate older
    // iterators. An index equal to the count appends.
    m_items.insert(m_items.begin() + index, v);
}

void KTBVerticeArray::removeAt(int index)
{
    m_items.erase(m_items.begin() + index);
    // Erasing alone would keep the capacity; clear() gives it back, so a vertex that has lost its
    // links holds no list storage.
    if (m_items.empty())
        clear();
}

int KTBVerticeArray::indexOf(const CKTBCustomVertice *v) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == v)
            return int(i);
    // Converts back to int as -1, which the callers test with < 0 or >= 0.
    return KTBGraphKey(-1);
}

// ---- CKTBCustomVertice

void CKTBCustomVertice::clearRefVertices()
{
    // Takes one matching edge out of the source per back reference, so a source linked twice loses
    // both edges. afterDeleteEdge is not called on this path.
    for (int i = 0; i < m_refVertices.count(); ++i) {
        CKTBCustomVertice *from = m_refVertices[i];
        if (!from)
            continue;
        const int at = from->m_edges.indexOf(this);
        if (at >= 0)
            from->m_edges.removeAt(at);
    }
    m_refVertices.clear();
}

void CKTBCustomVertice::pack()
{
    m_edges.pack();
    m_refVertices.pack();
}

void CKTBCustomVertice::afterDeleteEdge(int) {}

// Both lists must change together, or a later removal would leave a pointer to a deleted vertex.
// Nothing looks for an existing link, so adding one twice makes two parallel edges.
void CKTBCustomVertice::addEdge(CKTBCustomVertice *to)
{
    m_edges.append(to);
    to->m_refVertices.append(this);
}

// Adds the link from the given source to this vertex. It goes last among the source's edges but at
// the chosen index here, which matters because a walk against the edges follows this order.
void CKTBCustomVertice::insertRefVertice(CKTBCustomVertice *from, int index)
{
    from->m_edges.append(this);
    m_refVertices.insert(index, from);
}

void CKTBCustomVertice::deleteEdge(CKTBCustomVertice *target)
{
    const int i = m_edges.indexOf(target);
    if (i < 0)
        graphError("Side does not exist");
    deleteEdgeAt(i);
}

void CKTBCustomVertice::deleteEdgeAt(int index)
{
    CKTBCustomVertice *target = m_edges[index];
    m_edges.removeAt(index);
    // A target marked Removing is about to be deleted with its lists, so its back reference is
    // left alone.
    if (target && !(target->m_flags & Removing)) {
        const int back = target->m_refVertices.indexOf(this);
        if (back >= 0)
            target->m_refVertices.removeAt(back);
    }
    // Called once both lists are updated. The index is the position the edge had; later edges have
    // already moved down by one.
    afterDeleteEdge(index);
}

// Mirror of deleteEdgeAt, starting from the target. Of several parallel edges it takes the first
// from the source, and the hook runs on the source because that is the side that lost an edge.
void CKTBCustomVertice::deleteRefVertice(int index)
{
    CKTBCustomVertice *from = m_refVertices[index];
    m_refVertices.removeAt(index);
    if (from && !(from->m_flags & Removing)) {
        const int at = from->m_edges.indexOf(this);
        if (at >= 0) {
            from->m_edges.removeAt(at);
            from->afterDeleteEdge(at);
        }
    }
}

// ---- CKTBCustomGraph

CKTBCustomGraph::~CKTBCustomGraph()
{
    // Links are not undone first, since all vertices go and the base vertex destructor follows
    // none of them.
    qDeleteAll(m_vertices);
}

// Both vertices must have been added before; a missing one throws and is not created.
void CKTBCustomGraph::addEdge(KTBGraphKey from, KTBGraphKey to)
{
    CKTBCustomVertice *a = findVertice(from);
    CKTBCustomVertice *b = findVertice(to);
    if (!a || !b)
        graphError("Input vertex does not exist");
    doAddEdge(a, b);
}

CKTBCustomVertice *CKTBCustomGraph::addVertice(KTBGraphKey key)
{
    // A key keeps its one vertex, so every vertex stays owned exactly once.
    if (CKTBCustomVertice *existing = findVertice(key))
        return existing;
    CKTBCustomVertice *v = createVertice(key);
    doAddVertice(v);
    return v;
}

void CKTBCustomGraph::doAddVertice(CKTBCustomVertice *vertex)
{
    m_vertices.insert(vertex->key(), vertex);
}

void CKTBCustomGraph::doAddEdge(CKTBCustomVertice *from, CKTBCustomVertice *to)
{
    from->addEdge(to);
}

void CKTBCustomGraph::doRemoveEdge(CKTBCustomVertice *from, CKTBCustomVertice *to)
{
    from->deleteEdge(to);
}

void CKTBCustomGraph::doDeleteRefVertice(CKTBCustomVertice *vertex, int index)
{
    vertex->deleteRefVertice(index);
}

bool CKTBCustomGraph::doCheckNeedRemove(CKTBCustomVertice *vertex)
{
    return vertex->isIsolated();
}

void CKTBCustomGraph::doBeforeRemoveVertices(const VerticeVector &) {}

// Takes away the link alone: vertices left isolated by it stay in the graph. A missing vertex is
// reported with the same message as a missing edge.
void CKTBCustomGraph::removeEdge(KTBGraphKey from, KTBGraphKey to)
{
    CKTBCustomVertice *a = findVertice(from);
    CKTBCustomVertice *b = findVertice(to);
    if (!a || !b)
        graphError("Side does not exist");
    doRemoveEdge(a, b);
}

void CKTBCustomGraph::clearRefVertices(KTBGraphKey key)
{
    if (CKTBCustomVertice *v = findVertice(key))
        clearRefVertices(v);
}

bool CKTBCustomGraph::hasEdge(KTBGraphKey from, KTBGraphKey to) const
{
    CKTBCustomVertice *a = findVertice(from);
    CKTBCustomVertice *b = findVertice(to);
    return a && b && a->hasEdge(b);
}

bool CKTBCustomGraph::hasEdges(KTBGraphKey key) const
{
    CKTBCustomVertice *v = findVertice(key);
    return v && v->hasEdges();
}

// An unknown key counts as isolated.
bool CKTBCustomGraph::isIsolated(KTBGraphKey key) const
{
    CKTBCustomVertice *v = findVertice(key);
    return !v || v->isIsolated();
}

// Drops all links into the vertex, then removes the vertex and its former sources where they are
// no longer needed. With A -> V as the only link, both are deleted, so the caller's pointer may be
// dead afterwards. The sources are gathered first because the list is empty after the clearing.
void CKTBCustomGraph::clearRefVertices(CKTBCustomVertice *vertex)
{
    VerticeVector gathered;
    for (int i = 0; i < vertex->refVerticeCount(); ++i) {
        CKTBCustomVertice *from = vertex->refVertices(i);
        if (from && !(from->m_flags & CKTBCustomVertice::Collected)) {
            from->m_flags |= CKTBCustomVertice::Collected;
            gathered.append(from);
        }
    }
    // The mark served to gather each source once. It must be off again before removeVertices,
    // because cascade reads the same bit.
    for (CKTBCustomVertice *v : gathered)
        v->m_flags &= ~CKTBCustomVertice::Collected;
    // With a link to itself the vertex is already among its own sources and must not be listed
    // twice.
    if (gathered.indexOf(vertex) < 0)
        gathered.append(vertex);
    vertex->clearRefVertices();
    VerticeVector doomed;
    for (CKTBCustomVertice *v : gathered)
        if (doCheckNeedRemove(v))
            doomed.append(v);
    if (doomed.count() > 0)
        removeVertices(doomed);
}

// Detaches the given vertices from the rest and adds to all the neighbours that must go as well,
// round by round until no candidate turns up. The given vertices are not added; the caller does
// that. Removing stays set, since the marked vertices are deleted afterwards.
void CKTBCustomGraph::cascade(const VerticeVector &vertices, VerticeVector &all)
{
    typedef CKTBCustomVertice V;
    for (V *v : vertices)
        v->m_flags |= V::Removing;

    VerticeVector candidates;
    VerticeVector sources;
    for (V *v : vertices) {
        for (int i = 0; i < v->m_refVertices.count(); ++i) {
            V *s = v->m_refVertices[i];
            if (s && !(s->m_flags & (V::Removing | V::Collected))) {
                s->m_flags |= V::Collected;
                sources.append(s);
            }
        }
    }
    for (V *s : sources) {
        s->m_flags &= ~V::Collected;
        // Runs backwards so that removing entry i does not shift those still to be visited.
        for (int i = s->m_edges.count() - 1; i >= 0; --i) {
            V *t = s->m_edges[i];
            if (t && (t->m_flags & V::Removing)) {
                s->m_edges.removeAt(i);
                s->afterDeleteEdge(i);
            }
        }
        // A source that is also a target of a doomed vertex still holds a back reference here.
        // Removing A from A -> B -> A leaves B with one, so by default B fails this test and
        // passes the one in the target loop.
        if (doCheckNeedRemove(s)) {
            s->m_flags |= V::Collected; // marks "already a candidate"
            candidates.append(s);
        }
    }

    VerticeVector targets;
    for (V *v : vertices) {
        for (int i = 0; i < v->m_edges.count(); ++i) {
            V *t = v->m_edges[i];
            if (t && !(t->m_flags & (V::Removing | V::CollectedTarget))) {
                t->m_flags |= V::CollectedTarget;
                targets.append(t);
            }
        }
    }
    for (V *t : targets) {
        t->m_flags &= ~V::CollectedTarget;
        for (int i = t->m_refVertices.count() - 1; i >= 0; --i) {
            V *r = t->m_refVertices[i];
            // The source is marked Removing, so deleteRefVertice drops the back reference and
            // leaves the source's edge list alone.
            if (r && (r->m_flags & V::Removing))
                doDeleteRefVertice(t, i);
        }
        // The Collected mark keeps a vertex accepted in the source loop from becoming a candidate
        // twice.
        if (!(t->m_flags & V::Collected) && doCheckNeedRemove(t))
            candidates.append(t);
    }
    for (V *c : candidates)
        c->m_flags &= ~V::Collected;

    // With the default test the candidates are already isolated, so the next round finds nothing.
    // An override that condemns vertices which still have links can carry it further. Deeper finds
    // are added ahead of the candidates that led to them.
    if (candidates.count() > 0) {
        cascade(candidates, all);
        for (V *c : candidates)
            all.append(c);
    }
}

void CKTBCustomGraph::removeVertices(const VerticeVector &vertices)
{
    VerticeVector all;
    for (CKTBCustomVertice *v : vertices)
        all.append(v);
    cascade(vertices, all);
    // The hook gets the full list while every vertex in it is still alive and in the hash;
    // deletion begins after it returns.
    doBeforeRemoveVertices(all);
    for (CKTBCustomVertice *v : all) {
        const KTBGraphKey key = v->key();
        auto it = m_vertices.find(key);
        if (it != m_vertices.end()) {
            delete it.value();
            m_vertices.erase(it);
        }
    }
}

void CKTBCustomGraph::removeVertice(CKTBCustomVertice *vertex)
{
    VerticeVector one;
    one.append(vertex);
    removeVertices(one);
}

void CKTBCustomGraph::removeVertice(KTBGraphKey key)
{
    if (CKTBCustomVertice *v = findVertice(key))
        removeVertice(v);
}

// No cascade is needed as everything goes, but the hook still sees the vertices before they are
// deleted.
void CKTBCustomGraph::clear()
{
    VerticeVector all;
    for (CKTBCustomVertice *v : qAsConst(m_vertices))
        all.append(v);
    doBeforeRemoveVertices(all);
    qDeleteAll(m_vertices);
    m_vertices.clear();
}

// Depth-first walk in post-order, iterative so long chains cannot exhaust the stack.
void CKTBCustomGraph::walk(const VerticeVector &start, VerticeVector &result, KTBTopoSortDirection direction,
                           bool ignoreCycles, bool levelled)
{
    typedef CKTBCustomVertice V;
    struct Frame {
        V *v;
        int next; // neighbours already handled
        int level;
    };
    std::vector<Frame> stack;
    const bool along = direction == tsdAlongEdges;
    auto neighbourCount = [along](V *v) { return along ? v->m_edges.count() : v->m_refVertices.count(); };
    auto neighbour = [along](V *v, int n) {
        // Along the edges the last one comes first, so edges to A, B, C are visited as C, B, A.
        // Against them the back references are taken in stored order.
        return along ? v->m_edges[v->m_edges.count() - 1 - n] : v->m_refVertices[n];
    };
    try {
        for (V *s : start) {
            // A start vertex listed twice, or already reached from an earlier one, is skipped and
            // so appears once in the result.
            if (s->m_flags & V::Entered)
                continue;
            s->m_flags |= V::Entered;
            stack.push_back({s, 0, 1});
            while (!stack.empty()) {
                // This reference points into the stack, and a push may move the storage. So next
                // is advanced and the level read before the push, and the loop continues without
                // touching f again.
                Frame &f = stack.back();
                if (f.next < neighbourCount(f.v)) {
                    V *w = neighbour(f.v, f.next++);
                    if (!w)
                        continue;
                    if (!(w->m_flags & V::Entered)) {
                        w->m_flags |= V::Entered;
                        const int level = f.level + 1;
                        stack.push_back({w, 0, level});
                    } else if (!(w->m_flags & V::Finished) && !ignoreCycles) {
                        throw KTBGraphCircularRefException(getKTBi18nStr("Loop Reference"), -1, w->key(), f.v->key());
                    }
                    continue;
                }
                // All neighbours are done, so the vertex follows them in the result: for A -> B ->
                // C, starting at A along the edges, it is C, B, A.
                f.v->m_flags |= V::Finished;
                // The level is the depth at which the vertex was first reached, with 1 for a start
                // vertex; it need not be the shortest or longest path.
                if (levelled)
                    f.v->m_level = int16_t(f.level);
                result.append(f.v);
                stack.pop_back();
            }
        }
    } catch (...) {
        // Vertices on the stack are entered but not finished; those in the result are both.
        // Clearing the two groups lets the next walk start without stale marks.
        for (Frame &f : stack)
            f.v->m_flags &= ~V::Entered;
        for (V *v : result)
            v->m_flags &= ~(V::Entered | V::Finished);
        throw;
    }
    for (V *v : result)
        v->m_flags &= ~(V::Entered | V::Finished);
}

void CKTBCustomGraph::topoSort(const KVNVector<KTBGraphKey> &keys, KVNVector<KTBGraphKey> &result, KTBTopoSortDirection direction,
                               bool ignoreCycles)
{
    VerticeVector start;
    for (KTBGraphKey key : keys) {
        CKTBCustomVertice *v = findVertice(key);
        if (!v)
            graphError("Input vertex does not exist");
        start.append(v);
    }
    VerticeVector order;
    walk(start, order, direction, ignoreCycles, false);
    // Replaced only after the walk, so a circle or an unknown key throws with the caller's old
    // list intact.
    result.clear();
    result.reserve(order.count());
    for (CKTBCustomVertice *v : order)
        result.append(v->key());
}

void CKTBCustomGraph::topoSort(KTBGraphKey key, KVNVector<KTBGraphKey> &result, KTBTopoSortDirection direction, bool ignoreCycles)
{
    KVNVector<KTBGraphKey> keys;
    keys.append(key);
    topoSort(keys, result, direction, ignoreCycles);
}

void CKTBCustomGraph::topoSortAll(KVNVector<KTBGraphKey> &result, KTBTopoSortDirection direction, bool ignoreCycles)
{
    KVNVector<KTBGraphKey> keys;
    for (auto it = m_vertices.cbegin(); it != m_vertices.cend(); ++it)
        keys.append(it.key());
    topoSort(keys, result, direction, ignoreCycles);
}

void CKTBCustomGraph::levelSort(const VerticeVector &start, VerticeVector &result, KTBTopoSortDirection direction,
                                bool ignoreCycles)
{
    // The walk fills the caller's list directly, so after a circle is reported it holds the
    // vertices finished up to then.
    result.clear();
    walk(start, result, direction, ignoreCycles, true);
}

// Starts from all vertices so that unconnected parts are covered too, and uses the exception as
// its answer. The source of the closing link lies on the circle: for A -> B -> A entered at A,
// that is B.
KTBGraphKey CKTBCustomGraph::findCircularRefVertice()
{
    VerticeVector start;
    for (CKTBCustomVertice *v : qAsConst(m_vertices))
        start.append(v);
    VerticeVector order;
    try {
        walk(start, order, tsdAlongEdges, false, false);
    } catch (const KTBGraphCircularRefException &e) {
        return e.fromKey();
    }
    return KTBGraphKey(-1);
}

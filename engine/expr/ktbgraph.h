/*
 * Stores each link twice, in the source's m_edges and the target's m_refVertices, so that it can
 * be followed either way. The graph owns its vertices through a hash by key, and a subclass
 * chooses their type in createVertice. Changes to links and vertices pass through protected
 * virtual hooks, where a subclass can add bookkeeping or decide which vertices are no longer
 * needed. Removing one vertex may delete others as well, so vertex pointers should not be kept
 * across a removal.
 */
#pragma once
// Directed graphs of integer-keyed vertices: recalculation order, circle detection and removal
// that cascades to vertices left without links.
#include "kinterfaceobjectlist.h"
#include "ktbexception.h"
#include <QHash>
#include <vector>

// A vertex key: an address or a small number.
typedef quintptr KTBGraphKey;

// Carries keys instead of vertex pointers, so it can be read even after the graph has changed.
class KTBGraphCircularRefException : public KTBException {
public:
    KTBGraphCircularRefException(const QString &message, int code, KTBGraphKey reachedKey, KTBGraphKey fromKey)
        : KTBException(message, code), m_reachedKey(reachedKey), m_fromKey(fromKey)
    {
    }
    ~KTBGraphCircularRefException() override;
    // The vertex reached again while its walk was open, and the vertex whose link led to it.
    KTBGraphKey reachedKey() const { return m_reachedKey; }
    KTBGraphKey fromKey() const { return m_fromKey; }

private:
    KTBGraphKey m_reachedKey;
    KTBGraphKey m_fromKey;
};

// For a link A -> B, a full sort along the edges puts B before A, and one against them puts A
// before B, as long as there is no circle.
enum KTBTopoSortDirection { tsdAlongEdges = 0, tsdAgainstEdges = 1 };

class CKTBCustomVertice;

// Growable array with the graph's growth steps; storage is freed when it becomes empty.
class KTBVerticeArray {
public:
    int count() const { return int(m_items.size()); }
    // The index is not checked; it must lie between 0 and count() - 1.
    CKTBCustomVertice *operator[](int i) const { return m_items[size_t(i)]; }
    void append(CKTBCustomVertice *v);
    void insert(int index, CKTBCustomVertice *v);
    void removeAt(int index);
    int indexOf(const CKTBCustomVertice *v) const;
    // Swapping with an empty vector frees the storage, which vector::clear would keep.
    void clear() { std::vector<CKTBCustomVertice *>().swap(m_items); }
    void pack() { m_items.shrink_to_fit(); }
    int capacity() const { return int(m_items.capacity()); }

private:
    void grow();
    std::vector<CKTBCustomVertice *> m_items;
};

class CKTBCustomVertice {
public:
    // Entered and Finished belong to the walk and are cleared when it ends. Removing, Collected
    // and CollectedTarget serve removal; Removing stays set until the vertex is deleted.
    enum Flag : uint8_t { Finished = 1, Entered = 2, Removing = 4, Collected = 8, CollectedTarget = 16 };

    CKTBCustomVertice() = default;
    CKTBCustomVertice(const CKTBCustomVertice &) = delete;
    CKTBCustomVertice &operator=(const CKTBCustomVertice &) = delete;
    virtual ~CKTBCustomVertice() = default;
    virtual void clearRefVertices();
    virtual KTBGraphKey key() const = 0;
    virtual void pack();
    // Gets the position the edge had, so a subclass with data per edge can drop the matching
    // entry.
    virtual void afterDeleteEdge(int index);

    int edgeCount() const { return m_edges.count(); }
    CKTBCustomVertice *edges(int index) const { return m_edges[index]; }
    int refVerticeCount() const { return m_refVertices.count(); }
    CKTBCustomVertice *refVertices(int index) const { return m_refVertices[index]; }

    void addEdge(CKTBCustomVertice *to);
    void insertRefVertice(CKTBCustomVertice *from, int index);
    // Writes one side only: the matching entry in the source's m_edges is up to the caller.
    void addRefVertice(CKTBCustomVertice *from) { m_refVertices.append(from); }
    void deleteEdge(CKTBCustomVertice *target);
    void deleteEdgeAt(int index);
    void deleteRefVertice(int index);
    bool hasEdge(const CKTBCustomVertice *v) const { return m_edges.indexOf(v) >= 0; }
    bool hasEdges() const { return m_edges.count() > 0; }
    bool isIsolated() const { return m_edges.count() == 0 && m_refVertices.count() == 0; }

    uint8_t flags() const { return m_flags; }
    int16_t level() const { return m_level; }

private:
    friend class CKTBCustomGraph;
    KTBVerticeArray m_edges;
    KTBVerticeArray m_refVertices;
    uint8_t m_flags = 0;
    // Written by levelSort alone; other sorts leave the last value in place.
    int16_t m_level = 0;
};

class CKTBVertice : public CKTBCustomVertice {
public:
    explicit CKTBVertice(KTBGraphKey key) : m_key(key) {}
    KTBGraphKey key() const override { return m_key; }

private:
    KTBGraphKey m_key;
};

class CKTBCustomGraph {
public:
    typedef KVNVector<CKTBCustomVertice *> VerticeVector;

    CKTBCustomGraph() = default;
    CKTBCustomGraph(const CKTBCustomGraph &) = delete;
    CKTBCustomGraph &operator=(const CKTBCustomGraph &) = delete;
    virtual ~CKTBCustomGraph();
    virtual void addEdge(KTBGraphKey from, KTBGraphKey to);
    virtual void clearRefVertices(CKTBCustomVertice *vertex);

    // Returns the vertex already there when the key is taken, so a second call creates nothing.
    CKTBCustomVertice *addVertice(KTBGraphKey key);
    CKTBCustomVertice *findVertice(KTBGraphKey key) const { return m_vertices.value(key, nullptr); }
    // Skips the key lookup but runs the same hook, so both vertices must be non-null.
    void addEdge(CKTBCustomVertice *from, CKTBCustomVertice *to) { doAddEdge(from, to); }
    void removeEdge(KTBGraphKey from, KTBGraphKey to);
    void clearRefVertices(KTBGraphKey key);
    bool hasEdge(KTBGraphKey from, KTBGraphKey to) const;
    bool hasEdges(KTBGraphKey key) const;
    bool isIsolated(KTBGraphKey key) const;
    void removeVertice(CKTBCustomVertice *vertex);
    void removeVertice(KTBGraphKey key);
    void removeVertices(const VerticeVector &vertices);
    void clear();
    int verticeCount() const { return m_vertices.size(); }

    void topoSort(const KVNVector<KTBGraphKey> &keys, KVNVector<KTBGraphKey> &result, KTBTopoSortDirection direction,
                  bool ignoreCycles);
    void topoSort(KTBGraphKey key, KVNVector<KTBGraphKey> &result, KTBTopoSortDirection direction, bool ignoreCycles);
    void topoSortAll(KVNVector<KTBGraphKey> &result, KTBTopoSortDirection direction, bool ignoreCycles);
    void levelSort(const VerticeVector &start, VerticeVector &result, KTBTopoSortDirection direction,
                   bool ignoreCycles);
    // The key of a vertex on a circle, or KTBGraphKey(-1) when there is none.
    KTBGraphKey findCircularRefVertice();

protected:
    // Must return an object made with new that reports the given key: the graph deletes it later,
    // and doAddVertice files it under vertex->key().
    virtual CKTBCustomVertice *createVertice(KTBGraphKey key) = 0;
    virtual void doAddVertice(CKTBCustomVertice *vertex);
    virtual void doAddEdge(CKTBCustomVertice *from, CKTBCustomVertice *to);
    virtual void doRemoveEdge(CKTBCustomVertice *from, CKTBCustomVertice *to);
    virtual void doDeleteRefVertice(CKTBCustomVertice *vertex, int index);
    // Asked about vertices that have just lost links, not about the whole graph, so a newly added
    // vertex without links stays.
    virtual bool doCheckNeedRemove(CKTBCustomVertice *vertex);
    virtual void doBeforeRemoveVertices(const VerticeVector &vertices);

private:
    void walk(const VerticeVector &start, VerticeVector &result, KTBTopoSortDirection direction,
              bool ignoreCycles, bool levelled);
    void cascade(const VerticeVector &vertices, VerticeVector &all);

    // Owns the vertices. It has no fixed order, so a sort of all vertices may break ties
    // differently.
    QHash<KTBGraphKey, CKTBCustomVertice *> m_vertices;
};

class CKTBGraph : public CKTBCustomGraph {
protected:
    CKTBCustomVertice *createVertice(KTBGraphKey key) override { return new CKTBVertice(key); }
};

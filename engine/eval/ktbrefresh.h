#pragma once
// Recalculation: the providers that changed inside an update bracket are followed through the
// dependency graphs to every provider instance that depends on them, put in dependency order and
// refreshed once each; and the full refresh of every computed value when a model starts running.
#include "kinterfaceobjectlist.h"
#include "ktbgraph.h"
#include "ktbrecordlookups.h"
#include "ktbtempproviders.h"
#include <QPair>
#include <QSet>
#include <algorithm>
#include <functional>
#include <vector>

class CKTBContext;
class CKTBModel;
class CKTBTable;
class CKTBRecord;
class CKTBField;
class CKTBFieldSchema;
class CKTBTableSchema;
class CKTBRefInfo;
class CKTBParser;
class CKTBSchemaRefVertice;
class CKTBModifyRuleDef;
class CKTBDynamicView;
struct IKTBProvider;

// What a refresh computes: a provider, or a computed field of a record by its index, which needs
// no field object (record set, provider null).
struct CKTBRefreshNode {
    IKTBProvider *provider = nullptr;
    CKTBRecord *record = nullptr;
    CKTBFieldSchema *schema = nullptr;
    int32_t field = -1;
    // Its vertex in the graph being built, when known: spares the lookup of an edge's source.
    int vertex = -1;

    CKTBRefreshNode() = default;
    CKTBRefreshNode(IKTBProvider *p) : provider(p) {}
    CKTBRefreshNode(CKTBRecord *r, CKTBFieldSchema *fs, int32_t index) : record(r), schema(fs), field(index) {}
};

// The providers of one refresh and which depends on which. Vertices and edges live in flat
// arrays that a refresh after the first reuses: one change can reach thousands of providers, and
// a heap object per vertex and edge cost more than refreshing them.
class CKTBDynamicRefGraph {
public:
    CKTBDynamicRefGraph() = default;
    ~CKTBDynamicRefGraph();
    CKTBDynamicRefGraph(const CKTBDynamicRefGraph &) = delete;
    CKTBDynamicRefGraph &operator=(const CKTBDynamicRefGraph &) = delete;

    // from -> to: to depends on from; returns the vertex of to. No duplicate check. The graph
    // holds one reference on each provider, or record, it has a vertex for.
    int addDependency(const CKTBRefreshNode &from, const CKTBRefreshNode &to);
    // Marks a vertex visited by the collection; false if it was already (sorting clears the marks).
    bool markVisited(int vertex);
    // The vertex of a node, or -1.
    int findVertice(const CKTBRefreshNode &node) const;
    int verticeCount() const { return int(m_vertices.size()); }
    // The provider of a vertex; for a record's field, its field object if one was asked for.
    IKTBProvider *provider(int vertex) const { return m_vertices[size_t(vertex)].object; }
    // The record of a record's field vertex (else null) and the field's index.
    CKTBRecord *record(int vertex) const;
    int32_t fieldIndex(int vertex) const { return m_vertices[size_t(vertex)].field; }
    CKTBFieldSchema *fieldSchema(int vertex) const { return m_vertices[size_t(vertex)].schema; }
    // The provider of a vertex, making the field object of a record's field; the graph holds it.
    IKTBProvider *providerObject(int vertex);
    // Calls f(vertex) for each vertex the given one depends on.
    template <class F> void forEachDependency(int vertex, F f) const
    {
        for (int e = m_vertices[size_t(vertex)].firstRef; e >= 0; e = m_refs[size_t(e)].next)
            f(m_refs[size_t(e)].vertex);
    }
    // Post-order from the start vertices along the dependents; a cycle raises "Loop Reference".
    void sortFrom(const std::vector<int> &start, std::vector<int> &out);
    // Releases every provider; the storage stays for the next refresh unless it grew very large.
    void clear();

private:
    struct Vertex {
        // The provider, or the record of a record's field.
        const void *key;
        int32_t field;
        uint32_t slot;
        IKTBProvider *object;
        CKTBFieldSchema *schema;
        int firstEdge;
        int firstRef;
        uint8_t flags;
    };
    struct Link {
        int vertex;
        int next;
    };
    int addVertice(const CKTBRefreshNode &node);
    size_t slotOf(const void *key, int32_t field) const;
    void rehash(size_t slots);

    std::vector<Vertex> m_vertices;
    // Dependents (along the edges) and dependencies (against them), newest first.
    std::vector<Link> m_edges;
    std::vector<Link> m_refs;
    // Vertex number + 1 by key; 0 is free.
    std::vector<int> m_slots;
    int m_lastFrom = -1;
};

struct CKTBRefreshWorkspace;

// The builder and runner of one refresh.
class CKTBProviderRefresher {
public:
    explicit CKTBProviderRefresher(CKTBContext *context);
    ~CKTBProviderRefresher();
    CKTBProviderRefresher(const CKTBProviderRefresher &) = delete;
    CKTBProviderRefresher &operator=(const CKTBProviderRefresher &) = delete;

    // Builds the graph and the collected list from the context's pending providers.
    void collect();
    void refresh();

    CKTBDynamicRefGraph *graph() const;
    CKTBProviderObjectList &collected() { return *m_collected; }

private:
    using Node = CKTBRefreshNode;
    void collectField(CKTBField *field);
    // A field's own vertex, its schema's and its modify rules; object: the field's object, if any.
    void expandFieldVertices(const Node &self, CKTBRecord *record, CKTBFieldSchema *fs, CKTBField *object);
    CKTBSchemaRefVertice *schemaVertexOf(CKTBFieldSchema *schema);
    void expandField(const Node &self, CKTBRecord *record, CKTBFieldSchema *fs, CKTBSchemaRefVertice *vertex);
    void expandCustomMacro(IKTBProvider *macro, CKTBSchemaRefVertice *vertex);
    void expandConditionMacro(IKTBProvider *macro, CKTBSchemaRefVertice *vertex);
    void expandCommonEdge(const Node &source, CKTBSchemaRefVertice *target, CKTBRefInfo *ref, int32_t refIndex,
                          CKTBRecord *ownerRecord, CKTBTable *ownerTable);
    void expandMacroEdges(IKTBProvider *macro, CKTBSchemaRefVertice *vertex, CKTBRecord *ownerRecord,
                          CKTBTable *ownerTable, bool customMacros);
    // Row-reference and key-value macros.
    void expandRowRefMacro(IKTBProvider *macro, CKTBSchemaRefVertice *vertex);
    // Whether the source has not walked the vertex yet (and marks it walked).
    bool firstWalk(IKTBProvider *source, CKTBSchemaRefVertice *vertex);
    // Whether a pending provider was not visited yet, and whether a vertex just reached was not
    // (and marks them visited).
    bool firstVisit(const Node &node);
    bool firstVisit(int vertex, const Node &node);
    void addField(const Node &source, CKTBField *field);
    void addFieldOfRecord(const Node &source, CKTBRecord *record, CKTBSchemaRefVertice *target, int32_t refIndex);
    void addCustomMacroOf(const Node &source, const void *owner, CKTBSchemaRefVertice *target, int32_t refIndex);
    void addConditionMacro(const Node &source, IKTBProvider *macro);
    void addRuleOf(const Node &source, CKTBModifyRuleDef *definition, CKTBTable *table, CKTBRecord *record,
                   int32_t refIndex);
    void addTriggerOf(const Node &source, CKTBDynamicView *view, CKTBRecord *record, int32_t refIndex);

    CKTBContext *m_context;
    // The graph, the sets of what was visited and walked and the lists of the refresh, taken
    // from the thread's spares and given back empty.
    CKTBRefreshWorkspace *m_space;
    CKTBProviderObjectList *m_collected;
};


// A field's compiled expression, the use of one of its references, and whether it can compute.
CKTBParser *ktbFieldExpression(CKTBField *field);
bool ktbFieldUsesRef(CKTBField *field, int32_t index);
bool ktbFieldCanCompute(CKTBField *field);

// Before a field's value changes: the providers whose binding depends on the field (through a
// deciding reference or a path step) are detached and put on the pending list.
void ktbQueueFieldDependents(CKTBField *field);
// Before a field's value changes: the condition macros whose condition reads the field note
// whether each record concerned satisfies them now.
void ktbQueueConditionMacroChecks(CKTBField *field);
// After the change: a macro whose answer for a noted record changed goes on the pending list.
void ktbApplyConditionMacroChecks(CKTBContext *context);
// After the change: every pending provider that is not bound is bound again.
void ktbAttachPendingProviders(CKTBContext *context);

// After the key field of a key-value macro table changed from oldValue: the definition named by
// the old text takes the new one, and so does its run-time macro.
void ktbRenameKeyValueMacro(CKTBField *field, const QVariant &oldValue);
// Installs the recalculation layer's services into the macro layer (at engine start).
void ktbInstallRefreshServices();

// A stable bottom-up merge sort of list by compare (-1, 0, 1). In ascending order the right
// element of a merge goes first only when compare (left, right) is 1; descending, when -1.
template <class T, class Compare> void sortByCompareEvent(std::vector<T> &list, Compare compare, bool ascending)
{
    const size_t n = list.size();
    if (n < 2)
        return;
    std::vector<T> buffer(list);
    const int before = ascending ? 1 : -1;
    auto pass = [&](const std::vector<T> &from, std::vector<T> &to, size_t width) {
        for (size_t start = 0; start < n; start += 2 * width) {
            const size_t mid = std::min(start + width, n), end = std::min(start + 2 * width, n);
            size_t l = start, r = mid, k = start;
            while (l < mid && r < end)
                to[k++] = compare(from[l], from[r]) == before ? from[r++] : from[l++];
            while (l < mid)
                to[k++] = from[l++];
            while (r < end)
                to[k++] = from[r++];
        }
    };
    for (size_t width = 1; width < n; width *= 4) {
        pass(list, buffer, width);
        pass(buffer, list, width * 2);
    }
}

// Refreshes and consumes the context's pending providers.
void refreshPendingProviders(CKTBContext *context);
// Every computed field of the model in dependency order, in passes; every run-time macro marked.
void refreshAllValues(CKTBModel *model);

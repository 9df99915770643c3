#include "ktbrefresh.h"
#include "kconvert.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "kxpinterfaces.h"
#include "ktbcalcfieldschema.h"
#include "ktbcontainers.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbexprevaluator.h"
#include "ktbexprfields.h"
#include "ktbexprfieldschema.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbheldchanges.h"
#include "ktbindexfiles.h"
#include "ktbmacrodefs.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmacros.h"
#include "ktbmodelparser.h"
#include "ktbmodifyrules.h"
#include "ktbrecordlookups.h"
#include "ktbrowrefparams.h"
#include "ktbruledefs.h"
#include "ktbviews.h"
#include "ktbproviders.h"
#include "ktbrecord.h"
#include "ktbrecordstream.h"
#include "ktbschemarefgraph.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtablecompanions.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbtempproviders.h"
#include "kpointerset.h"
#include <QHash>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace {
constexpr const char *FieldCircularRef = "Table [%s] 's record with ID = %d has circular reference in field [%s]";
constexpr const char *ProviderCircularRef = "[%s] circular reference";

CKTBField *asField(IKTBProvider *p) { return p && p->providerKind() == pkField ? static_cast<CKTBField *>(p) : nullptr; }

CKTBProvider *asProvider(IKTBProvider *p) { return dynamic_cast<CKTBProvider *>(p); }

bool inTable(CKTBField *field)
{
    CKTBRecord *record = field ? field->ownerRecord() : nullptr;
    return record && record->ownerTable() && record->recNo64() != -1;
}

CKTBTable *ownerTableOf(IKTBProvider *p)
{
    if (CKTBField *field = asField(p))
        return field->ownerTable();
    CKTBProvider *provider = asProvider(p);
    return provider ? provider->tableObject() : nullptr;
}

// The table that keeps the records of a table schema.
CKTBTable *tableOfSchema(CKTBTableSchema *schema) { return schema ? schema->tableObject() : nullptr; }

QVariant keyOf(CKTBRecord *record)
{
    CKTBTableSchema *schema = record->tableSchema();
    CKTBFieldSchema *key = schema ? schema->primaryKeyFieldSchema() : nullptr;
    if (!key || record->isFieldNull(key))
        return QVariant();
    return record->fieldAsVariant(key);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Fields as providers of the recalculation

CKTBParser *ktbFieldExpression(CKTBField *field) { return field ? field->compiledExpression() : nullptr; }

bool ktbFieldUsesRef(CKTBField *field, int32_t index)
{
    auto *cell = static_cast<quintptr *>(field->refMask());
    if (!cell || *cell == 0)
        return true;
    CKTBParser *expression = ktbFieldExpression(field);
    const int32_t n = expression ? expression->refInfoCount() : 0;
    if (index < 0 || index >= n)
        return false;
    if (n <= 32)
        return (*cell >> index) & 1u;
    return reinterpret_cast<const uint8_t *>(*cell)[index] != 0;
}

bool ktbFieldCanCompute(CKTBField *field)
{
    CKTBParser *expression = ktbFieldExpression(field);
    return expression && expression->refInfoCount() > 0;
}

// ---------------------------------------------------------------------------------------------
// CKTBDynamicRefGraph

namespace {
size_t addressHash(const void *p)
{
    auto v = reinterpret_cast<uintptr_t>(p);
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    return size_t(v ^ (v >> 33));
}

enum : uint8_t { vxEntered = 1, vxFinished = 2, vxVisited = 4 };
// A graph that grew past this many vertices gives its storage back when cleared. Graphs of the
// size that starts the two-thread refresh keep theirs: growing it again took a tenth of the
// collection.
constexpr size_t kKeptVertices = 131072;
} // namespace

CKTBDynamicRefGraph::~CKTBDynamicRefGraph() { clear(); }

namespace {
const void *keyOf(const CKTBRefreshNode &node)
{
    return node.record ? static_cast<const void *>(node.record) : static_cast<const void *>(node.provider);
}
} // namespace

size_t CKTBDynamicRefGraph::slotOf(const void *key, int32_t field) const
{
    const size_t mask = m_slots.size() - 1;
    size_t i = (addressHash(key) + size_t(field + 1) * 0x9e3779b97f4a7c15ULL) & mask;
    for (;;) {
        const int v = m_slots[i];
        if (v == 0)
            return i;
        const Vertex &x = m_vertices[size_t(v - 1)];
        if (x.key == key && x.field == field)
            return i;
        i = (i + 1) & mask;
    }
}

int CKTBDynamicRefGraph::findVertice(const CKTBRefreshNode &node) const
{
    if (m_slots.empty())
        return -1;
    return m_slots[slotOf(keyOf(node), node.record ? node.field : -1)] - 1;
}

CKTBRecord *CKTBDynamicRefGraph::record(int vertex) const
{
    const Vertex &x = m_vertices[size_t(vertex)];
    return x.field >= 0 ? static_cast<CKTBRecord *>(const_cast<void *>(x.key)) : nullptr;
}

IKTBProvider *CKTBDynamicRefGraph::providerObject(int vertex)
{
    Vertex &x = m_vertices[size_t(vertex)];
    if (!x.object) {
        CKTBField *field = record(vertex)->fieldAt(x.field);
        static_cast<IKTBProvider *>(field)->AddRef();
        x.object = field;
    }
    return x.object;
}

void CKTBDynamicRefGraph::rehash(size_t slots)
{
    m_slots.assign(slots, 0);
    const size_t mask = slots - 1;
    for (size_t v = 0; v < m_vertices.size(); ++v) {
        const Vertex &x = m_vertices[v];
        size_t i = (addressHash(x.key) + size_t(x.field + 1) * 0x9e3779b97f4a7c15ULL) & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = int(v) + 1;
        m_vertices[v].slot = uint32_t(i);
    }
}

int CKTBDynamicRefGraph::addVertice(const CKTBRefreshNode &node)
{
    if ((m_vertices.size() + 1) * 2 > m_slots.size())
        rehash(m_slots.empty() ? 64 : m_slots.size() * 2);
    const void *key = keyOf(node);
    const int32_t field = node.record ? node.field : -1;
    const size_t i = slotOf(key, field);
    if (m_slots[i] != 0)
        return m_slots[i] - 1;
    const int v = int(m_vertices.size());
    m_vertices.push_back(Vertex{key, field, uint32_t(i), node.record ? nullptr : node.provider, node.schema, -1, -1, 0});
    m_slots[i] = v + 1;
    if (node.record)
        node.record->AddRef();
    else
        node.provider->AddRef();
    return v;
}

bool CKTBDynamicRefGraph::markVisited(int vertex)
{
    uint8_t &flags = m_vertices[size_t(vertex)].flags;
    if (flags & vxVisited)
        return false;
    flags |= vxVisited;
    return true;
}

int CKTBDynamicRefGraph::addDependency(const CKTBRefreshNode &from, const CKTBRefreshNode &to)
{
    // A provider's dependents are mostly added one after another.
    int a = from.vertex >= 0 ? from.vertex : m_lastFrom;
    if (a < 0 || m_vertices[size_t(a)].key != keyOf(from) ||
        m_vertices[size_t(a)].field != (from.record ? from.field : -1))
        a = addVertice(from);
    m_lastFrom = a;
    const int b = addVertice(to);
    m_edges.push_back(Link{b, m_vertices[size_t(a)].firstEdge});
    m_vertices[size_t(a)].firstEdge = int(m_edges.size()) - 1;
    m_refs.push_back(Link{a, m_vertices[size_t(b)].firstRef});
    m_vertices[size_t(b)].firstRef = int(m_refs.size()) - 1;
    return b;
}

// Depth first in post-order, iterative so that long chains cannot exhaust the stack. The newest
// edge of a vertex is followed first.
void CKTBDynamicRefGraph::sortFrom(const std::vector<int> &start, std::vector<int> &out)
{
    struct Frame {
        int vertex;
        int edge; // the next edge to follow
    };
    std::vector<Frame> stack;
    const size_t first = out.size();
    auto reset = [&] {
        for (const Frame &f : stack)
            m_vertices[size_t(f.vertex)].flags &= vxVisited;
        for (size_t i = first; i < out.size(); ++i)
            m_vertices[size_t(out[i])].flags &= vxVisited;
    };
    try {
        for (int s : start) {
            if (m_vertices[size_t(s)].flags & vxEntered)
                continue;
            m_vertices[size_t(s)].flags |= vxEntered;
            stack.push_back({s, m_vertices[size_t(s)].firstEdge});
            while (!stack.empty()) {
                Frame &f = stack.back();
                if (f.edge >= 0) {
                    const Link &link = m_edges[size_t(f.edge)];
                    f.edge = link.next;
                    Vertex &w = m_vertices[size_t(link.vertex)];
                    if (!(w.flags & vxEntered)) {
                        w.flags |= vxEntered;
                        stack.push_back({link.vertex, w.firstEdge});
                    } else if (!(w.flags & vxFinished)) {
                        // The exception names providers: a record's fields get their objects.
                        const int reached = link.vertex, from = f.vertex;
                        throw KTBGraphCircularRefException(getKTBi18nStr("Loop Reference"), -1,
                                                           reinterpret_cast<quintptr>(providerObject(reached)),
                                                           reinterpret_cast<quintptr>(providerObject(from)));
                    }
                    continue;
                }
                m_vertices[size_t(f.vertex)].flags |= vxFinished;
                out.push_back(f.vertex);
                stack.pop_back();
            }
        }
    } catch (...) {
        reset();
        throw;
    }
    reset();
}

void CKTBDynamicRefGraph::clear()
{
    // Out of the graph first: a release that deletes a provider must not meet a half-cleared graph.
    m_lastFrom = -1;
    std::vector<Vertex> vertices;
    vertices.swap(m_vertices);
    for (const Vertex &v : vertices)
        m_slots[v.slot] = 0;
    m_edges.clear();
    m_refs.clear();
    for (const Vertex &v : vertices) {
        // A field object goes before its record.
        if (v.object)
            v.object->Release();
        if (v.field >= 0)
            static_cast<CKTBRecord *>(const_cast<void *>(v.key))->Release();
    }
    vertices.clear();
    if (vertices.capacity() > kKeptVertices) {
        std::vector<Vertex>().swap(vertices);
        std::vector<Link>().swap(m_edges);
        std::vector<Link>().swap(m_refs);
        std::vector<int>().swap(m_slots);
    }
    if (m_vertices.empty())
        m_vertices.swap(vertices);
}

// ---------------------------------------------------------------------------------------------
// The workspace of a refresh

// What one refresh builds and throws away, kept per thread for the next one: a refresh run from
// inside another (a value set by a rule) takes a second workspace.
// One entry of a refresh's order: a provider, or a record's field; its graph vertex or -1.
struct CKTBRefreshStep {
    IKTBProvider *provider;
    CKTBRecord *record;
    CKTBFieldSchema *schema;
    int vertex;
};

struct CKTBRefreshWorkspace {
    CKTBDynamicRefGraph graph;
    // Providers, and records' fields by (record, index + 1).
    KPointerSet<std::pair<const void *, const void *>> visited;
    bool pendingRecordFields = false;
    // The (source, vertex) pairs a macro expansion has walked: vertices of macros that reach
    // each other are walked once.
    KPointerSet<std::pair<IKTBProvider *, CKTBSchemaRefVertice *>> expanded;
    KPointerSet<IKTBProvider *> seen;
    std::vector<std::pair<CKTBFieldSchema *, CKTBSchemaRefVertice *>> schemaVertices;
    std::vector<int> start;
    std::vector<int> sorted;
    std::vector<int> order;
    // Every provider and record of the order is held by the collected list or the graph until
    // the end.
    std::vector<CKTBRefreshStep> steps;
    // What the refresh's evaluations make, kept to its end (see CKTBProviderRefresher::refresh).
    CKTBProviderObjectList made{true};

    void clear()
    {
        visited.clear();
        pendingRecordFields = false;
        expanded.clear();
        seen.clear();
        schemaVertices.clear();
        start.clear();
        sorted.clear();
        order.clear();
        steps.clear();
        made.clear();
        graph.clear();
        if (order.capacity() > kKeptVertices) {
            std::vector<int>().swap(sorted);
            std::vector<int>().swap(order);
            std::vector<CKTBRefreshStep>().swap(steps);
        }
    }
};

namespace {
struct WorkspacePool {
    std::vector<CKTBRefreshWorkspace *> spares;
    ~WorkspacePool()
    {
        for (CKTBRefreshWorkspace *w : spares)
            delete w;
    }
};
thread_local WorkspacePool t_workspaces;

CKTBRefreshWorkspace *takeWorkspace()
{
    if (t_workspaces.spares.empty())
        return new CKTBRefreshWorkspace;
    CKTBRefreshWorkspace *w = t_workspaces.spares.back();
    t_workspaces.spares.pop_back();
    return w;
}

void giveBack(CKTBRefreshWorkspace *w)
{
    w->clear();
    // A few spares cover the refreshes that run inside others.
    if (t_workspaces.spares.size() < 4)
        t_workspaces.spares.push_back(w);
    else
        delete w;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// CKTBProviderRefresher: collecting

namespace {
CKTBRecord *ownerRecordOf(IKTBProvider *p)
{
    if (CKTBField *field = asField(p))
        return field->ownerRecord();
    CKTBProvider *provider = asProvider(p);
    return provider ? provider->recordObject() : nullptr;
}

KInterfaceObject *objectOf(IKTBProvider *p) { return dynamic_cast<KInterfaceObject *>(p); }

// Calculated and null-expression data fields are computed from the record and the schema
// alone: a refresh names them by record and index and makes no field object for them.
bool byRecord(CKTBFieldSchema *fs)
{
    const int kind = fs->fieldKind();
    return kind == fkCalc || kind == fkNullExprData;
}

CKTBRefreshNode nodeOf(IKTBProvider *p)
{
    if (CKTBField *field = asField(p)) {
        CKTBRecord *record = field->ownerRecord();
        CKTBFieldSchema *fs = field->schema();
        if (record && fs && byRecord(fs))
            return CKTBRefreshNode(record, fs, fs->index());
    }
    return CKTBRefreshNode(p);
}

CKTBTableSchema *schemaOfVertex(CKTBSchemaRefVertice *v) { return v->tableSchema(); }
} // namespace

CKTBProviderRefresher::CKTBProviderRefresher(CKTBContext *context)
    : m_context(context), m_space(takeWorkspace()), m_collected(new CKTBProviderObjectList(true))
{
}

CKTBProviderRefresher::~CKTBProviderRefresher()
{
    delete m_collected;
    giveBack(m_space);
}

CKTBDynamicRefGraph *CKTBProviderRefresher::graph() const { return &m_space->graph; }

void CKTBProviderRefresher::collect()
{
    CKTBProviderList &pending = m_context->pendingProviders();
    CKTBSchemaRefGraph *main = m_context->mainRefGraph;
    try {
        for (int i = 0; i < pending.count(); ++i) {
            IKTBProvider *p = pending[i];
            if (!p || !firstVisit(nodeOf(p)))
                continue;
            switch (p->providerKind()) {
            case pkField:
                collectField(static_cast<CKTBField *>(p));
                break;
            case pkCustomMacro: {
                auto *macro = dynamic_cast<CKTBCustomMacro *>(p);
                if (CKTBSchemaRefVertice *v = macro ? main->findVertice(macro->definitionObject()) : nullptr)
                    expandCustomMacro(p, v);
                if (CKTBSchemaRefVertice *v = main->findVertice(objectOf(p)))
                    expandCustomMacro(p, v);
                m_collected->append(p);
                break;
            }
            case pkRowRefMacro:
                if (CKTBSchemaRefVertice *v = main->findVertice(objectOf(p)))
                    expandRowRefMacro(p, v);
                m_collected->append(p);
                break;
            case pkConditionMacro: {
                if (!ownerTableOf(p))
                    break;
                if (CKTBSchemaRefVertice *v = main->findVertice(objectOf(p)))
                    expandConditionMacro(p, v);
                auto *macro = dynamic_cast<CKTBConditionMacro *>(p);
                if (CKTBSchemaRefVertice *v = macro ? main->findVertice(macro->definitionObject()) : nullptr)
                    expandConditionMacro(p, v);
                m_collected->append(p);
                break;
            }
            case pkExprEvaluator:
            case pkViewFilterTrigger:
            case pkModifyRule:
                m_collected->append(p);
                break;
            default:
                break;
            }
        }
    } catch (...) {
        m_space->visited.clear();
        m_space->pendingRecordFields = false;
        m_space->expanded.clear();
        throw;
    }
    m_space->visited.clear();
    m_space->pendingRecordFields = false;
    m_space->expanded.clear();
}

void CKTBProviderRefresher::collectField(CKTBField *field)
{
    if (!inTable(field))
        return;
    expandFieldVertices(nodeOf(field), field->ownerRecord(), field->schema(), field);
    m_collected->append(field);
}

bool CKTBProviderRefresher::firstVisit(const Node &node)
{
    // Reached already from another pending provider?
    const int v = m_space->graph.findVertice(node);
    if (v >= 0 && !m_space->graph.markVisited(v))
        return false;
    if (node.record) {
        m_space->pendingRecordFields = true;
        return m_space->visited.insert(std::make_pair(static_cast<const void *>(node.record),
                                                      reinterpret_cast<const void *>(intptr_t(node.field) + 1)));
    }
    return m_space->visited.insert(std::make_pair(static_cast<const void *>(node.provider), nullptr));
}

bool CKTBProviderRefresher::firstVisit(int vertex, const Node &node)
{
    if (!m_space->graph.markVisited(vertex))
        return false;
    // The pending providers are in the set; those that are records' fields are rare.
    const auto &pending = m_space->visited;
    if (pending.empty())
        return true;
    if (node.record)
        return !m_space->pendingRecordFields ||
               !pending.contains(std::make_pair(static_cast<const void *>(node.record),
                                                reinterpret_cast<const void *>(intptr_t(node.field) + 1)));
    return !pending.contains(std::make_pair(static_cast<const void *>(node.provider), nullptr));
}

// The main graph's vertex of a field schema: the fields of a refresh share a few schemas, so
// the vertices found are kept for the refresh (the ones found only: a vertex may yet be made).
CKTBSchemaRefVertice *CKTBProviderRefresher::schemaVertexOf(CKTBFieldSchema *schema)
{
    auto &known = m_space->schemaVertices;
    for (const auto &entry : known)
        if (entry.first == schema)
            return entry.second;
    CKTBSchemaRefVertice *v = m_context->mainRefGraph->findVertice(schema);
    if (v && known.size() < 16)
        known.emplace_back(schema, v);
    return v;
}

void CKTBProviderRefresher::expandFieldVertices(const Node &self, CKTBRecord *record, CKTBFieldSchema *schema,
                                                CKTBField *object)
{
    CKTBSchemaRefVertice *schemaVertex = schemaVertexOf(schema);
    if (schemaVertex && schemaVertex->hasEdges())
        expandField(self, record, schema, schemaVertex);
    // Only a field object that exists can have a vertex of its own.
    CKTBSchemaRefVertice *own = object ? m_context->mainRefGraph->findVertice(object) : nullptr;
    if (own && own->hasEdges())
        expandField(self, record, schema, own);
    // One-field modify rules stay out of the graph; the field schema lists them instead.
    CKTBTableSchema *tableSchema = schema ? schema->tableSchemaObject() : nullptr;
    CKTBModifyRuleDefs *rules = tableSchema ? tableSchema->modifyRuleDefsObject() : nullptr;
    if (!rules)
        return;
    for (int32_t position : schema->modifyRules())
        if (position >= 0 && position < rules->ruleCount())
            addRuleOf(self, rules->modifyRuleAt(position), nullptr, record, -1);
}

bool CKTBProviderRefresher::firstWalk(IKTBProvider *source, CKTBSchemaRefVertice *vertex)
{
    return m_space->expanded.insert(std::make_pair(source, vertex));
}

void CKTBProviderRefresher::expandField(const Node &source, CKTBRecord *record, CKTBFieldSchema *fs,
                                        CKTBSchemaRefVertice *vertex)
{
    CKTBTable *table = record->ownerTable();
    for (int i = 0; i < vertex->edgeCount(); ++i) {
        auto *target = static_cast<CKTBSchemaRefVertice *>(vertex->edges(i));
        switch (target->verticeType()) {
        case CKTBSchemaRefVertice::vtConditionMacroDef: {
            // Every macro of the definition over this table whose condition holds for the record.
            CKTBConditionMacroSet *set = m_context->conditionMacros()->find(table);
            if (!set)
                break;
            std::vector<IKTBProvider *> matched;
            set->forEach([&](CKTBContainedMacro *contained) {
                auto *macro = dynamic_cast<CKTBConditionMacro *>(contained);
                if (macro && macro->definition() == static_cast<const void *>(target->object()) &&
                    macro->matches(record))
                    matched.push_back(macro);
            });
            for (IKTBProvider *macro : matched)
                addConditionMacro(source, macro);
            break;
        }
        case CKTBSchemaRefVertice::vtConditionMacro: {
            auto *macro = dynamic_cast<CKTBConditionMacro *>(target->object());
            if (macro && macro->matches(record)) {
                m_space->graph.addDependency(source, macro);
                expandConditionMacro(macro, target);
            }
            break;
        }
        case CKTBSchemaRefVertice::vtConditionMacroSet: {
            CKTBConditionMacroSet *set = m_context->conditionMacros()->find(table);
            if (!set)
                break;
            std::vector<CKTBConditionMacro *> matched;
            set->forEach([&](CKTBContainedMacro *contained) {
                auto *macro = dynamic_cast<CKTBConditionMacro *>(contained);
                if (macro && macro->definitionObject() && macro->definitionObject()->field() == fs &&
                    macro->matches(record))
                    matched.push_back(macro);
            });
            for (CKTBConditionMacro *macro : matched) {
                m_space->graph.addDependency(source, macro);
                if (CKTBSchemaRefVertice *own = m_context->mainRefGraph->findVertice(macro))
                    expandConditionMacro(macro, own);
            }
            break;
        }
        case CKTBSchemaRefVertice::vtKeyValueMacro:
            if (auto *macro = dynamic_cast<IKTBProvider *>(target->object())) {
                m_space->graph.addDependency(source, macro);
                expandRowRefMacro(macro, target);
            }
            break;
        case CKTBSchemaRefVertice::vtRowRefMacro: {
            auto *macro = dynamic_cast<CKTBRowRefMacro *>(target->object());
            if (macro && macro->definitionObject() &&
                macro->definitionObject()->params()->containsRow(int32_t(record->recNo64()) + 1)) {
                m_space->graph.addDependency(source, macro);
                expandRowRefMacro(macro, target);
            }
            break;
        }
        case CKTBSchemaRefVertice::vtRowRefMacroSet: {
            CKTBMacroSet *set = m_context->rowRefMacros()->find(table);
            std::vector<CKTBRowRefMacro *> reached;
            for (int k = 0, n = set ? set->count() : 0; k < n; ++k) {
                auto *macro = dynamic_cast<CKTBRowRefMacro *>(set->items(k));
                if (macro && macro->definitionObject() && macro->definitionObject()->field() == fs &&
                    macro->definitionObject()->params()->containsRow(int32_t(record->recNo64()) + 1))
                    reached.push_back(macro);
            }
            for (CKTBRowRefMacro *macro : reached) {
                m_space->graph.addDependency(source, macro);
                if (CKTBSchemaRefVertice *own = m_context->mainRefGraph->findVertice(macro))
                    expandRowRefMacro(macro, own);
            }
            break;
        }
        default:
            expandCommonEdge(source, target, vertex->edgeRefInfo(i), vertex->edgeRefIndex(i), record, nullptr);
            break;
        }
    }
}

void CKTBProviderRefresher::expandCustomMacro(IKTBProvider *macro, CKTBSchemaRefVertice *vertex)
{
    if (!firstWalk(macro, vertex))
        return;
    CKTBRecord *ownerRecord = ownerRecordOf(macro);
    CKTBTable *ownerTable = ownerRecord ? nullptr : ownerTableOf(macro);
    expandMacroEdges(macro, vertex, ownerRecord, ownerTable, true);
}

// The edge kinds every source follows alike: fields and field schemas, custom-macro definitions,
// evaluators, modify-rule definitions and dynamic views, walked from the record or the table that
// owns the source; other kinds are left to the caller.
void CKTBProviderRefresher::expandCommonEdge(const Node &source, CKTBSchemaRefVertice *target, CKTBRefInfo *ref,
                                             int32_t refIndex, CKTBRecord *ownerRecord, CKTBTable *ownerTable)
{
    auto visitRecords = [&](CKTBTableSchema *schema, CKTBTable *targetTable,
                            const std::function<bool(CKTBRecord *)> &f) {
        if (ownerRecord)
            visitRefRecords(ownerRecord, ref, schema, targetTable, f);
        else
            visitTableRefRecords(ownerTable, ref, schema, targetTable, f);
    };
    auto visitTables = [&](CKTBTableSchema *schema, const std::function<bool(CKTBTable *)> &f) {
        if (ownerRecord)
            visitRefTables(ownerRecord, ref, schema, f);
        else
            visitTableRefTables(ownerTable, ref, schema, f);
    };
    switch (target->verticeType()) {
    case CKTBSchemaRefVertice::vtFieldSchema: {
        auto *fs = static_cast<CKTBFieldSchema *>(target->object());
        // A field of the record's own reached without a path: no walk needed.
        CKTBTableSchema *own = ownerRecord ? ownerRecord->tableSchema() : nullptr;
        if (own && ref && ref->stepCount() == 0 && own == fs->tableSchemaObject()) {
            addFieldOfRecord(source, ownerRecord, target, refIndex);
            break;
        }
        visitRecords(fs->tableSchemaObject(), nullptr, [&](CKTBRecord *r) {
            addFieldOfRecord(source, r, target, refIndex);
            return true;
        });
        break;
    }
    case CKTBSchemaRefVertice::vtField:
        addField(source, static_cast<CKTBField *>(target->object()));
        break;
    case CKTBSchemaRefVertice::vtCustomMacroDef: {
        auto *definition = static_cast<CKTBCustomMacroDef *>(target->object());
        if (definition->recordLevel() != 0)
            visitRecords(definition->ownerTableSchema(), nullptr, [&](CKTBRecord *r) {
                addCustomMacroOf(source, r, target, refIndex);
                return true;
            });
        else
            visitTables(definition->ownerTableSchema(), [&](CKTBTable *t) {
                addCustomMacroOf(source, t, target, refIndex);
                return true;
            });
        break;
    }
    case CKTBSchemaRefVertice::vtExprEvaluator:
        m_space->graph.addDependency(source, dynamic_cast<IKTBProvider *>(target->object()));
        break;
    case CKTBSchemaRefVertice::vtModifyRuleDef: {
        auto *rule = static_cast<CKTBModifyRuleDef *>(target->object());
        if (rule->scope() == mrsOther)
            visitTables(schemaOfVertex(target), [&](CKTBTable *t) {
                addRuleOf(source, rule, t, nullptr, refIndex);
                return true;
            });
        else
            visitRecords(schemaOfVertex(target), nullptr, [&](CKTBRecord *r) {
                addRuleOf(source, rule, nullptr, r, refIndex);
                return true;
            });
        break;
    }
    case CKTBSchemaRefVertice::vtDynamicView: {
        auto *view = static_cast<CKTBDynamicView *>(target->object());
        visitRecords(schemaOfVertex(target), view->tableObject(), [&](CKTBRecord *r) {
            addTriggerOf(source, view, r, refIndex);
            return true;
        });
        break;
    }
    default:
        break;
    }
}

// The edges of a custom or condition macro's vertex, walked from the record or the table that owns
// the macro; run-time custom-macro vertices are followed from custom macros only.
void CKTBProviderRefresher::expandMacroEdges(IKTBProvider *macro, CKTBSchemaRefVertice *vertex,
                                             CKTBRecord *ownerRecord, CKTBTable *ownerTable, bool customMacros)
{
    for (int i = 0; i < vertex->edgeCount(); ++i) {
        auto *target = static_cast<CKTBSchemaRefVertice *>(vertex->edges(i));
        switch (target->verticeType()) {
        case CKTBSchemaRefVertice::vtCustomMacro:
            if (customMacros)
                expandCustomMacro(macro, target);
            break;
        case CKTBSchemaRefVertice::vtCustomMacroSet:
            if (!customMacros)
                break;
            if (CKTBSchemaRefVertice *own = m_context->mainRefGraph->findVertice(objectOf(macro)))
                expandCustomMacro(macro, own);
            break;
        default:
            expandCommonEdge(macro, target, vertex->edgeRefInfo(i), vertex->edgeRefIndex(i), ownerRecord, ownerTable);
            break;
        }
    }
}

void CKTBProviderRefresher::expandConditionMacro(IKTBProvider *macro, CKTBSchemaRefVertice *vertex)
{
    if (!firstWalk(macro, vertex))
        return;
    expandMacroEdges(macro, vertex, nullptr, ownerTableOf(macro), false);
}

void CKTBProviderRefresher::expandRowRefMacro(IKTBProvider *macro, CKTBSchemaRefVertice *vertex)
{
    if (!firstWalk(macro, vertex))
        return;
    CKTBTable *ownerTable = ownerTableOf(macro);
    for (int i = 0; i < vertex->edgeCount(); ++i) {
        auto *target = static_cast<CKTBSchemaRefVertice *>(vertex->edges(i));
        switch (target->verticeType()) {
        case CKTBSchemaRefVertice::vtField:
            addField(macro, static_cast<CKTBField *>(target->object()));
            break;
        case CKTBSchemaRefVertice::vtExprEvaluator:
            m_space->graph.addDependency(macro, dynamic_cast<IKTBProvider *>(target->object()));
            break;
        case CKTBSchemaRefVertice::vtDynamicView: {
            auto *view = static_cast<CKTBDynamicView *>(target->object());
            const int32_t refIndex = vertex->edgeRefIndex(i);
            visitTableRefRecords(ownerTable, vertex->edgeRefInfo(i), schemaOfVertex(target), view->tableObject(),
                                 [&](CKTBRecord *r) {
                                     addTriggerOf(macro, view, r, refIndex);
                                     return true;
                                 });
            break;
        }
        default:
            break;
        }
    }
}

void CKTBProviderRefresher::addField(const Node &source, CKTBField *field)
{
    if (!field)
        return;
    Node node = nodeOf(field);
    node.vertex = m_space->graph.addDependency(source, node);
    if (firstVisit(node.vertex, node))
        expandFieldVertices(node, field->ownerRecord(), field->schema(), field);
}

void CKTBProviderRefresher::addFieldOfRecord(const Node &source, CKTBRecord *record, CKTBSchemaRefVertice *target,
                                             int32_t refIndex)
{
    auto *fs = static_cast<CKTBFieldSchema *>(target->object());
    if (byRecord(fs)) {
        // Their expression is the schema's and they keep no mask of the references they use.
        if (!ktbRecordFieldExpression(record, fs))
            return;
        Node node(record, fs, fs->index());
        node.vertex = m_space->graph.addDependency(source, node);
        if (firstVisit(node.vertex, node))
            expandFieldVertices(node, record, fs, record->existingFieldObject(fs->index()));
        return;
    }
    // Whether the record made the object just now, told by its count: collecting runs on one
    // thread, and asking the record first would take its lock twice.
    const int objects = record->fieldObjectCount();
    CKTBField *field = record->fieldAt(fs->index());
    if (!field)
        return;
    const bool madeHere = record->fieldObjectCount() != objects;
    if (ktbFieldExpression(field) && ktbFieldUsesRef(field, refIndex)) {
        Node node = nodeOf(field);
        node.vertex = m_space->graph.addDependency(source, node);
        if (firstVisit(node.vertex, node))
            expandFieldVertices(node, record, fs, madeHere ? nullptr : field);
        return;
    }
    if (madeHere) {
        // Nothing depends on it: the record forgets it again.
        field->AddRef();
        field->Release();
    }
}

void CKTBProviderRefresher::addCustomMacroOf(const Node &source, const void *owner, CKTBSchemaRefVertice *target,
                                             int32_t refIndex)
{
    CKTBContainedMacro *contained = m_context->customMacros()->findMacro(owner, target->object());
    auto *macro = dynamic_cast<CKTBProvider *>(contained);
    if (!macro || (refIndex != -1 && !macro->isRefUsed(refIndex)))
        return;
    IKTBProvider *p = macro;
    if (!firstVisit(m_space->graph.addDependency(source, p), p))
        return;
    expandCustomMacro(p, target);
    if (CKTBSchemaRefVertice *own = m_context->mainRefGraph->findVertice(macro))
        expandCustomMacro(p, own);
}

void CKTBProviderRefresher::addConditionMacro(const Node &source, IKTBProvider *macro)
{
    if (!firstVisit(m_space->graph.addDependency(source, macro), macro))
        return;
    if (CKTBSchemaRefVertice *own = m_context->mainRefGraph->findVertice(objectOf(macro)))
        expandConditionMacro(macro, own);
    auto *condition = dynamic_cast<CKTBConditionMacro *>(macro);
    if (CKTBSchemaRefVertice *v = condition ? m_context->mainRefGraph->findVertice(condition->definitionObject())
                                            : nullptr)
        expandConditionMacro(macro, v);
}

void CKTBProviderRefresher::addRuleOf(const Node &source, CKTBModifyRuleDef *definition, CKTBTable *table,
                                      CKTBRecord *record, int32_t refIndex)
{
    CKTBModifyRule *rule = ktbModifyRuleOf(definition, table, record);
    if (rule && (refIndex == -1 || rule->isRefUsed(refIndex)))
        m_space->graph.addDependency(source, rule);
}

void CKTBProviderRefresher::addTriggerOf(const Node &source, CKTBDynamicView *view, CKTBRecord *record,
                                         int32_t refIndex)
{
    CKTBViewFilterTriggers *triggers = view ? view->triggers() : nullptr;
    CKTBViewFilterTrigger *trigger = triggers ? triggers->find(record) : nullptr;
    if (trigger && (refIndex == -1 || trigger->isRefUsed(refIndex)))
        m_space->graph.addDependency(source, trigger);
}

// ---------------------------------------------------------------------------------------------
// Refreshing

namespace {
CKTBRefreshStep stepOf(const CKTBDynamicRefGraph &graph, int v)
{
    CKTBRecord *record = graph.record(v);
    return CKTBRefreshStep{record ? nullptr : graph.provider(v), record, graph.fieldSchema(v), v};
}

// The record and schema of a step that is a field, and its field object when it has one.
struct StepField {
    CKTBRecord *record = nullptr;
    CKTBFieldSchema *schema = nullptr;
    CKTBField *object = nullptr;

    explicit StepField(const CKTBRefreshStep &step)
    {
        if (step.record) {
            record = step.record;
            schema = step.schema;
        } else if ((object = asField(step.provider))) {
            record = object->ownerRecord();
            schema = object->schema();
        }
    }
    bool inTable() const { return record && record->ownerTable() && record->recNo64() != -1; }
    // The field object, made for a record's field; the graph holds it to the end of the refresh.
    CKTBField *objectOf(const CKTBRefreshStep &step, CKTBDynamicRefGraph &graph)
    {
        if (!object)
            object = static_cast<CKTBField *>(graph.providerObject(step.vertex));
        return object;
    }
};

// The size of the value of a slot that holds a plain number, else 0.
int rawSlotSize(CKTBFieldSchema *fs)
{
    switch (ktbslot::slotType(fs)) {
    case dtBoolean:
    case dtByte: return 1;
    case dtShortInt:
    case dtSmallInt:
    case dtWord: return 2;
    case dtLongInt: return 4;
    case dtInt64:
    case dtUInt64:
    case dtDouble:
    case dtDecimal:
    case dtDateTime: return 8;
    default: return 0;
    }
}

// What a refresh changed, so that a failure can put every value back.
class CKTBRefreshUndoLog {
public:
    struct Entry;
    // The entries' storage is the thread's spare one, given back at the end: a refresh saves
    // every value it computes, and growing the list anew for each refresh was a cost of its own.
    CKTBRefreshUndoLog() { m_entries.swap(spareEntries()); }
    ~CKTBRefreshUndoLog()
    {
        for (Entry &e : m_entries)
            release(e);
        for (std::vector<Entry> &side : m_sides)
            for (Entry &e : side)
                release(e);
        m_entries.clear();
        if (m_entries.capacity() <= kKeptEntries && spareEntries().capacity() < m_entries.capacity())
            m_entries.swap(spareEntries());
    }

    void saveField(CKTBRecord *record, CKTBFieldSchema *fs)
    {
        m_entries.emplace_back();
        capture(m_entries.back(), record, fs);
    }
    void capture(Entry &e, CKTBRecord *record, CKTBFieldSchema *fs) const
    {
        const uint8_t *s = record->peekSlot(fs);
        e.status = s ? s[0] : record->statusByte(fs);
        if (!(e.status & (KTBSlot::Null | KTBSlot::Invalid))) {
            // A number is kept as the slot's bytes, which is all putting it back writes.
            e.rawSize = uint8_t(rawSlotSize(fs));
            if (e.rawSize)
                std::memcpy(&e.raw, s + 1, e.rawSize);
            else
                e.value = record->fieldAsVariant(fs);
        }
        e.record = record;
        e.schema = fs;
        e.held = m_holdProviders;
        if (e.held)
            record->AddRef();
    }
    void saveField(CKTBField *field) { saveField(field->ownerRecord(), field->schema()); }
    // Room for count more entries: a large refresh grew the list one doubling at a time.
    // Grows geometrically still, for the many small refreshes run inside one.
    void reserve(size_t count)
    {
        const size_t needed = m_entries.size() + count;
        if (needed > m_entries.capacity())
            m_entries.reserve(std::max(needed, 2 * m_entries.capacity()));
    }

    void save(IKTBProvider *p)
    {
        if (CKTBField *field = asField(p)) {
            saveField(field);
            return;
        }
        Entry e;
        if (auto *evaluator = dynamic_cast<CKTBExprEvaluator *>(p)) {
            // The value itself: the evaluator's value object is its parser's result, computed
            // over again in place.
            e.data = evaluator->valueObject();
            if (e.data) {
                e.data->AddRef();
                e.isNull = e.data->isNull();
                if (!e.isNull && !e.data->isInvalid())
                    e.value = e.data->asVariant();
            }
        } else {
            // Macros and filter triggers are computed again once the change is rolled back.
            const uint8_t kind = p->providerKind();
            if (kind != pkModifyRule && kind != pkPlain)
                m_stale.append(p);
            return;
        }
        e.provider = p;
        e.held = m_holdProviders;
        if (e.held)
            p->AddRef();
        m_entries.push_back(std::move(e));
    }

    // The refresh that owns the log holds its providers itself until the log is done with them;
    // the entries of a refresh run inside it hold theirs.
    bool holdsProviders() const { return m_holdProviders; }
    void setHoldsProviders(bool value) { m_holdProviders = value; }

    // Newest first, so a provider refreshed twice ends with its first saved state.
    void restore(CKTBContext *context) noexcept
    {
        try {
            for (IKTBProvider *p : m_stale)
                context->staleProviders().append(p);
        } catch (...) {
        }
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
            if (it->side < 0) {
                restoreEntry(*it);
                continue;
            }
            std::vector<Entry> &side = m_sides[size_t(it->side)];
            for (auto at = side.rbegin(); at != side.rend(); ++at)
                restoreEntry(*at);
        }
    }

    // The fields a worker thread computes in place save their state into a list of the
    // worker's own (saveFieldOn); the log takes the list whole after each batch, at its place
    // among the others.
    void saveFieldOn(std::vector<Entry> *side, CKTBRecord *record, CKTBFieldSchema *fs)
    {
        if (!side) {
            saveField(record, fs);
            return;
        }
        side->emplace_back();
        capture(side->back(), record, fs);
    }
    void takeSide(std::vector<Entry> &side)
    {
        if (side.empty())
            return;
        m_entries.emplace_back();
        m_entries.back().side = int(m_sides.size());
        m_sides.push_back(std::move(side));
        side.clear();
    }

    struct Entry {
        // Else the entries stand for the side list of this number.
        int side = -1;
        // A provider, or a record's field.
        IKTBProvider *provider = nullptr;
        CKTBRecord *record = nullptr;
        CKTBFieldSchema *schema = nullptr;
        uint64_t raw = 0;
        uint8_t rawSize = 0;
        bool held = false;
        uint8_t status = 0;
        QVariant value;
        IKXPData *data = nullptr;
        bool isNull = false;
    };

private:
    static void restoreEntry(Entry &e) noexcept
    {
        try {
            if (CKTBRecord *record = e.record) {
                if (e.rawSize)
                    std::memcpy(record->slot(e.schema) + 1, &e.raw, e.rawSize);
                else
                    record->storeVariant(e.schema, e.value);
                record->setStatusByte(e.schema, e.status);
            } else if (auto *evaluator = dynamic_cast<CKTBExprEvaluator *>(e.provider)) {
                evaluator->setValue(e.data);
                if (e.data && e.isNull)
                    e.data->setIsNull(true);
                else if (e.data && e.value.isValid())
                    e.data->setAsVariant(e.value);
            }
        } catch (...) {
            // Putting a value back must not stop the others from going back.
        }
    }
    static constexpr size_t kKeptEntries = 16384;
    static std::vector<Entry> &spareEntries()
    {
        static thread_local std::vector<Entry> spare;
        return spare;
    }
    static void release(Entry &e)
    {
        if (e.data)
            e.data->Release();
        if (e.held && e.provider)
            e.provider->Release();
        if (e.held && e.record)
            e.record->Release();
    }
    bool m_holdProviders = false;
    std::vector<Entry> m_entries;
    std::vector<std::vector<Entry>> m_sides;
    CKTBProviderObjectList m_stale{true};
};

// The list a worker thread saves the state of its fields into; null on the refresh's own thread.
thread_local std::vector<CKTBRefreshUndoLog::Entry> *t_sideSaves = nullptr;

// The log of the outermost refresh of a context on this thread: refreshes started while it runs
// (a value set by a rule) write into it, so a failure puts their values back too.
thread_local CKTBRefreshUndoLog *t_activeLog = nullptr;
thread_local CKTBContext *t_activeContext = nullptr;

bool appliesUpdates(CKTBFieldSchema *fs)
{
    switch (fs->fieldKind()) {
    case fkCalc: {
        auto *calc = dynamic_cast<CKTBCalcFieldSchema *>(fs);
        return calc && calc->calcResultApplyUpdateEnabled();
    }
    case fkNullExprData: {
        auto *data = dynamic_cast<CKTBNullExprDataFieldSchema *>(fs);
        return data && data->calcResultApplyUpdateEnabled();
    }
    default:
        return false;
    }
}
// Whether a field may be computed on either of two threads while others are: a calculated or
// null-expression field whose shared expression is safe to copy, and that records no command.
bool parallelExpression(CKTBParser *expression, QHash<CKTBParser *, bool> &checked)
{
    auto at = checked.constFind(expression);
    if (at == checked.constEnd())
        at = checked.insert(expression, ktbParallelSafeExpression(expression));
    return at.value();
}

bool parallelField(CKTBField *field, QHash<CKTBParser *, bool> &checked)
{
    const int kind = field->fieldKind();
    if ((kind != fkCalc && kind != fkNullExprData) || !inTable(field) || !ktbFieldCanCompute(field))
        return false;
    if (appliesUpdates(field->schema()) && field->ownerTable()->commandEnabled())
        return false;
    CKTBParser *expression = field->compiledExpression();
    auto at = checked.constFind(expression);
    if (at == checked.constEnd())
        at = checked.insert(expression, ktbParallelSafeExpression(expression));
    return at.value();
}

// One computation of a batch: a field object, or a calculated field of a record computed in
// place as a one-thread refresh computes it (no field object is made for it).
struct CKTBParallelTask {
    CKTBField *field;
    CKTBRecord *record;
    CKTBFieldSchema *schema;
    CKTBParser *expression;
    // The log the field's state goes to before it is computed in place, if any.
    CKTBRefreshUndoLog *log = nullptr;

    void compute() const
    {
        if (field) {
            field->calculate();
            return;
        }
        if (log)
            log->saveFieldOn(t_sideSaves, record, schema);
        ktbCalculateRecordField(record, schema, expression);
    }
};

// The table a computation of a batch stores into.
CKTBTable *ktbTableOfTask(const CKTBParallelTask &task)
{
    CKTBRecord *record = task.field ? task.field->ownerRecord() : task.record;
    return record ? record->ownerTable() : nullptr;
}

// The calling thread and one worker compute the fields of a batch together; the next batch
// starts when both are done with this one. The worker evaluates through copies of the
// expressions, and both evaluate inside the hold their caller keeps on the evaluation scope.
class CKTBParallelFields {
public:
    explicit CKTBParallelFields(const CKTBParserCopies &copies) : m_copies(copies)
    {
        m_worker = std::thread([this] { workerLoop(); });
    }
    ~CKTBParallelFields()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_start.notify_one();
        m_worker.join();
        // What the evaluations made goes now that neither thread reads it any more, as the
        // caller's hold would let it go.
        m_mainMade.clear();
        m_workerMade.clear();
    }
    CKTBParallelFields(const CKTBParallelFields &) = delete;
    CKTBParallelFields &operator=(const CKTBParallelFields &) = delete;

    void run(const std::vector<CKTBParallelTask> &batch)
    {
        if (batch.empty())
            return;
        if (batch.size() < kMinBatch) {
            for (const CKTBParallelTask &task : batch)
                task.compute();
            return;
        }
        const KTBHeldChanges<> held(batch, ktbTableOfTask);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_batch = &batch;
            m_next.store(0);
            m_workerBusy = true;
            ++m_generation;
        }
        m_start.notify_one();
        std::exception_ptr failure;
        CKTBProviderObjectList *previousHold = ktbThreadProviderHold();
        ktbSetThreadProviderHold(&m_mainMade);
        try {
            computeShare(batch);
        } catch (...) {
            failure = std::current_exception();
            m_next.store(batch.size()); // the worker takes nothing more
        }
        ktbSetThreadProviderHold(previousHold);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return !m_workerBusy; });
        m_batch = nullptr;
        if (!failure)
            failure = m_failure;
        m_failure = nullptr;
        lock.unlock();
        if (failure)
            std::rethrow_exception(failure);
    }

    static constexpr size_t kMinBatch = 64;

    // What the worker saved in the last batch, for the caller's log to take.
    std::vector<CKTBRefreshUndoLog::Entry> &workerSaves() { return m_workerSaves; }

private:
    static constexpr size_t kChunk = 32;

    void computeShare(const std::vector<CKTBParallelTask> &batch)
    {
        for (;;) {
            const size_t first = m_next.fetch_add(kChunk);
            if (first >= batch.size())
                return;
            const size_t last = std::min(batch.size(), first + kChunk);
            for (size_t i = first; i < last; ++i)
                batch[i].compute();
        }
    }

    void workerLoop()
    {
        ktbUseParserCopies(&m_copies);
        t_sideSaves = &m_workerSaves;
        ktbSetThreadProviderHold(&m_workerMade);
        unsigned seen = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_start.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop)
                return;
            seen = m_generation;
            const std::vector<CKTBParallelTask> *batch = m_batch;
            lock.unlock();
            std::exception_ptr failure;
            try {
                computeShare(*batch);
            } catch (...) {
                failure = std::current_exception();
                m_next.store(batch->size());
            }
            lock.lock();
            if (failure && !m_failure)
                m_failure = failure;
            m_workerBusy = false;
            m_done.notify_one();
        }
    }

    // Each thread appends to its own list for every provider it reads and both take chunks
    // from m_next: each on a cache line of its own, or the lines bounce between the cores and
    // two threads compute no faster than one.
    static constexpr size_t kLine = 64;
    const CKTBParserCopies &m_copies;
    alignas(kLine) CKTBProviderObjectList m_mainMade{true};
    alignas(kLine) CKTBProviderObjectList m_workerMade{true};
    std::vector<CKTBRefreshUndoLog::Entry> m_workerSaves;
    alignas(kLine) std::atomic<size_t> m_next{0};
    alignas(kLine) std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_done;
    const std::vector<CKTBParallelTask> *m_batch = nullptr;
    unsigned m_generation = 0;
    bool m_workerBusy = false;
    bool m_stop = false;
    std::exception_ptr m_failure;
};

// Refreshes the lone providers and then the ordered ones, each once: on the calling thread, or
// for a large order level by level on it and one worker thread.
class CKTBRefreshProvidersHandler {
public:
    CKTBRefreshProvidersHandler(CKTBContext *context, const std::vector<CKTBRefreshStep> &steps, int loneCount,
                                CKTBDynamicRefGraph &graph, const std::vector<int> &order, CKTBRefreshUndoLog &log)
        : m_context(context), m_steps(steps), m_loneCount(loneCount), m_graph(graph), m_order(order), m_log(log)
    {
    }

    void execute()
    {
        m_log.reserve(m_steps.size());
        for (int i = 0; i < m_loneCount; ++i)
            refreshStep(m_steps[size_t(i)]);
        CKTBModel *model = m_context->model();
        if (model && model->providerRefreshThreads() && int(m_order.size()) >= kThreadedOrder) {
            executeThreaded();
            return;
        }
        for (size_t i = size_t(m_loneCount); i < m_steps.size(); ++i)
            refreshStep(m_steps[i]);
    }

    void refreshStep(const CKTBRefreshStep &step)
    {
        if (step.record)
            refreshRecordField(step);
        else
            refreshProvider(step.provider);
    }

    // A record's field in place, as its field object would compute it.
    void refreshRecordField(const CKTBRefreshStep &step)
    {
        CKTBRecord *record = step.record;
        CKTBTable *table = record->ownerTable();
        if (m_context->skipFieldRefresh() || !table || record->recNo64() == -1)
            return;
        CKTBFieldSchema *fs = step.schema;
        CKTBParser *expression = ktbRecordFieldExpression(record, fs);
        if (!expression || expression->refInfoCount() == 0)
            return;
        if (table->commandEnabled() && appliesUpdates(fs)) {
            // The update command is logged through the field object.
            refreshProvider(m_graph.providerObject(step.vertex));
            return;
        }
        m_log.saveField(record, fs);
        ktbCalculateRecordField(record, fs, expression);
    }

    void refreshProvider(IKTBProvider *p)
    {
        switch (p->providerKind()) {
        case pkField: {
            auto *field = static_cast<CKTBField *>(p);
            if (m_context->skipFieldRefresh() || !inTable(field) || !ktbFieldCanCompute(field))
                return;
            CKTBTable *table = field->ownerTable();
            std::unique_ptr<KMemoryStream> before(
                table->commandEnabled() && appliesUpdates(field->schema()) ? field->saveValueToStream() : nullptr);
            m_log.saveField(field);
            field->calculate();
            if (before)
                field->logUpdateCommand(before.release());
            return;
        }
        case pkModifyRule:
            if (m_context->isClearingUpdate()) {
                m_context->deferredRules().append(p);
                return;
            }
            break;
        case pkViewFilterTrigger:
            m_context->addLockObserverTable(ownerTableOf(p));
            break;
        default:
            break;
        }
        m_log.save(p);
        if (CKTBProvider *provider = asProvider(p))
            provider->refresh();
    }

    static constexpr int kThreadedOrder = 100000;

private:
    struct Item {
        int vertex;
        int level;
    };

    // Level by level, a level only after the one before it is done. A level's fields that are
    // safe to compute in parallel are shared by both threads; everything else of the level runs
    // on the calling thread first. Providers of one level never read each other.
    void executeThreaded()
    {
        // A level is the longest path from the start: a provider never shares its level with
        // one it depends on. The order puts every vertex after those it depends on.
        // The levels go by vertex number: a hash of 100000 of them cost more than a level of
        // fields takes to compute.
        std::vector<int> levels(size_t(m_graph.verticeCount()), 0);
        std::vector<Item> found;
        found.reserve(m_order.size());
        int deepest = 0;
        for (int v : m_order) {
            if (levels[size_t(v)] != 0)
                continue;
            int level = 1;
            m_graph.forEachDependency(v, [&](int d) { level = std::max(level, levels[size_t(d)] + 1); });
            levels[size_t(v)] = level;
            deepest = std::max(deepest, level);
            found.push_back(Item{v, level});
        }
        // Grouped by level in order of finding within each (a stable sort by level): the levels
        // are few and dense, so counting them is linear where a comparison sort of 100000
        // items cost more than the worker took off the calling thread.
        std::vector<size_t> starts(size_t(deepest) + 2, 0);
        for (const Item &item : found)
            ++starts[size_t(item.level) + 1];
        for (size_t l = 1; l < starts.size(); ++l)
            starts[l] += starts[l - 1];
        std::vector<Item> items(found.size());
        for (const Item &item : found)
            items[starts[size_t(item.level)]++] = item;

        // What may run in parallel is decided, and the worker's copies made, before it starts.
        const bool skipFields = m_context->skipFieldRefresh();
        QHash<CKTBParser *, bool> checked;
        std::vector<char> parallel(items.size(), 0);
        CKTBParserCopies copies;
        // The records' fields of a level mostly share a table and a schema: the answer for the
        // last pair seen is kept.
        CKTBTable *lastTable = nullptr;
        CKTBFieldSchema *lastSchema = nullptr;
        bool lastInPlace = false;
        for (size_t i = 0; i < items.size(); ++i) {
            const int v = items[i].vertex;
            // A record's calculated field is computed in place on either thread, as one thread
            // would compute it; making a field object for each cost the main thread more than
            // the worker took off it.
            if (CKTBRecord *record = skipFields ? nullptr : m_graph.record(v)) {
                CKTBFieldSchema *fs = m_graph.fieldSchema(v);
                CKTBTable *table = record->ownerTable();
                if (!table || table != lastTable || fs != lastSchema) {
                    CKTBParser *expression = fs && fs->fieldKind() == fkCalc ? fs->exprParser() : nullptr;
                    const bool inPlace = table && expression && expression->refInfoCount() > 0 &&
                                         !(table->commandEnabled() && appliesUpdates(fs)) &&
                                         parallelExpression(expression, checked);
                    if (inPlace)
                        copies.prepare(expression);
                    lastTable = table;
                    lastSchema = fs;
                    lastInPlace = inPlace;
                }
                if (table && lastInPlace) {
                    parallel[i] = 2;
                    continue;
                }
            }
            // The others through field objects: a record's field gets its object here.
            CKTBField *field = skipFields ? nullptr
                               : m_graph.record(v) ? static_cast<CKTBField *>(m_graph.providerObject(v))
                                                   : asField(m_graph.provider(v));
            if (field && parallelField(field, checked)) {
                parallel[i] = 1;
                copies.prepare(field->compiledExpression());
            }
        }
        CKTBParallelFields threads(copies);
        std::vector<CKTBParallelTask> batch;
        for (size_t first = 0; first < items.size();) {
            size_t end = first;
            while (end < items.size() && items[end].level == items[first].level)
                ++end;
            batch.clear();
            for (size_t i = first; i < end; ++i) {
                const int v = items[i].vertex;
                if (!parallel[i]) {
                    refreshStep(stepOf(m_graph, v));
                    continue;
                }
                if (parallel[i] == 2) {
                    CKTBRecord *record = m_graph.record(v);
                    CKTBFieldSchema *fs = m_graph.fieldSchema(v);
                    if (!record->ownerTable() || record->recNo64() == -1)
                        continue;
                    // Saved by the thread that computes it, just before.
                    batch.push_back(CKTBParallelTask{nullptr, record, fs, fs->exprParser(), &m_log});
                    continue;
                }
                IKTBProvider *p = m_graph.provider(v);
                m_log.save(p);
                batch.push_back(CKTBParallelTask{static_cast<CKTBField *>(p), nullptr, nullptr, nullptr});
            }
            // Room for the worker's saves before it starts: growing the list cost it a share.
            threads.workerSaves().reserve(batch.size());
            try {
                threads.run(batch);
            } catch (...) {
                m_log.takeSide(threads.workerSaves());
                throw;
            }
            m_log.takeSide(threads.workerSaves());
            first = end;
        }
    }

    CKTBContext *m_context;
    const std::vector<CKTBRefreshStep> &m_steps;
    int m_loneCount;
    CKTBDynamicRefGraph &m_graph;
    const std::vector<int> &m_order;
    CKTBRefreshUndoLog &m_log;
};

[[noreturn]] void raiseCircular(const KTBGraphCircularRefException &e)
{
    auto *from = reinterpret_cast<IKTBProvider *>(e.fromKey());
    QString message;
    if (CKTBField *field = asField(from)) {
        CKTBTable *table = field->ownerTable();
        CKTBRecord *record = field->ownerRecord();
        message = format(getKTBi18nStr(FieldCircularRef), table ? table->name() : QString(), QStringLiteral("%s"));
        message = message.replace(message.indexOf(QLatin1String("%d")), 2,
                                  record ? keyOf(record).toString() : QString());
        message = format(message, field->name(), QStringLiteral("%s"));
    } else {
        message = format(getKTBi18nStr(ProviderCircularRef), from ? from->name() : QString(), QStringLiteral("%s"));
    }
    throw KTBGraphCircularRefException(message, -1, e.reachedKey(), e.fromKey());
}

void notifyFieldChanges(CKTBContext *context, const std::vector<CKTBRefreshStep> &steps, CKTBDynamicRefGraph &graph)
{
    if (context->switchingMode())
        return;
    QSet<CKTBField *> assigned;
    for (const CKTBRefreshStep &step : steps) {
        // Expression fields are always steps of their objects.
        CKTBField *field = step.record ? nullptr : asField(step.provider);
        if (!field || field->fieldKind() != fkExpr || !field->ownerRecord())
            continue;
        CKTBRecord *record = field->ownerRecord();
        const uint8_t status = record->statusByte(field->schema());
        if (status & KTBSlot::WorkMark) {
            assigned.insert(field);
            record->setStatusByte(field->schema(), status & ~KTBSlot::WorkMark);
        }
    }
    // Most refreshes have no handler to tell: whether one listens is asked once per table and
    // field schema, and asked again after a handler ran (it may have added or removed others).
    struct Heard {
        CKTBTable *table;
        CKTBFieldSchema *schema;
        bool heard;
    };
    Heard known[16];
    int knownCount = 0;
    auto heard = [&](CKTBTable *table, CKTBFieldSchema *schema) {
        for (int i = 0; i < knownCount; ++i)
            if (known[i].table == table && known[i].schema == schema)
                return known[i].heard;
        const bool answer = table->afterUpdateFieldHeard(schema);
        if (knownCount < 16)
            known[knownCount++] = Heard{table, schema, answer};
        return answer;
    };
    for (const CKTBRefreshStep &step : steps) {
        StepField f(step);
        if (!f.inTable())
            continue;
        CKTBTable *table = f.record->ownerTable();
        if (!heard(table, f.schema)) {
            table->forgetSortField(f.schema);
            continue;
        }
        knownCount = 0;
        CKTBField *field = f.objectOf(step, graph);
        if (!assigned.isEmpty() && assigned.contains(field))
            table->fireAfterUpdateField(field, 1);
        table->fireAfterUpdateField(field, 0);
    }
}
// The computed fields of the refresh reach the observers of their tables; a changed data field
// told them when it changed.
void notifyTableObservers(CKTBContext *context, const std::vector<CKTBRefreshStep> &steps, CKTBDynamicRefGraph &graph)
{
    if (context->switchingMode())
        return;
    for (const CKTBRefreshStep &step : steps) {
        StepField f(step);
        if (!f.inTable() || !f.record->ownerTable()->viewObserverList())
            continue;
        const bool computes = f.object ? ktbFieldCanCompute(f.object) : [&] {
            CKTBParser *expression = ktbRecordFieldExpression(f.record, f.schema);
            return expression && expression->refInfoCount() > 0;
        }();
        if (computes)
            ktbViewsFieldChanged(f.objectOf(step, graph));
    }
}
} // namespace

void CKTBProviderRefresher::refresh()
{
    // The order: providers without dependants first, then every vertex after everything it
    // depends on. Each provider occurs once.
    CKTBRefreshWorkspace &space = *m_space;
    CKTBDynamicRefGraph &graph = space.graph;
    std::vector<CKTBRefreshStep> &steps = space.steps;
    std::vector<int> &order = space.order;
    for (IKTBProvider *p : *m_collected) {
        if (!p || !space.seen.insert(p))
            continue;
        const int v = graph.findVertice(nodeOf(p));
        if (v >= 0)
            space.start.push_back(v);
        else
            steps.push_back(CKTBRefreshStep{p, nullptr, nullptr, -1});
    }
    const int loneCount = int(steps.size());
    if (!space.start.empty()) {
        try {
            graph.sortFrom(space.start, space.sorted);
        } catch (const KTBGraphCircularRefException &e) {
            raiseCircular(e);
        }
        steps.reserve(steps.size() + space.sorted.size());
        for (auto it = space.sorted.rbegin(); it != space.sorted.rend(); ++it) {
            order.push_back(*it);
            steps.push_back(stepOf(graph, *it));
        }
    }
    m_context->refreshOrderCount = int(steps.size());

    const bool outermost = !(t_activeLog && t_activeContext == m_context);
    CKTBRefreshUndoLog ownLog;
    CKTBRefreshUndoLog &log = outermost ? ownLog : *t_activeLog;
    CKTBRefreshUndoLog *outerLog = t_activeLog;
    CKTBContext *outerContext = t_activeContext;
    t_activeLog = &log;
    t_activeContext = m_context;
    const bool outerHolds = log.holdsProviders();
    if (!outermost)
        log.setHoldsProviders(true);
    // The evaluations run inside the refresh's hold on the temporary providers: unless the thread
    // keeps a list of its own already, what they make goes to the refresh's list, so that no
    // evaluation takes the shared list's lock; the list goes when the hold would let it go.
    const bool ownThreadHold = !ktbThreadProviderHold();
    auto endThreadHold = [&] {
        if (!ownThreadHold)
            return;
        ktbSetThreadProviderHold(nullptr);
        space.made.clear();
    };
    try {
        CKTBTempProviderHold hold(m_context->tempProviders());
        if (ownThreadHold)
            ktbSetThreadProviderHold(&space.made);
        CKTBRefreshProvidersHandler handler(m_context, steps, loneCount, graph, order, log);
        handler.execute();
        m_context->runDeferredRules();
        notifyFieldChanges(m_context, steps, graph);
        for (const CKTBRefreshStep &step : steps)
            if (!step.record && step.provider->providerKind() == pkExprEvaluator)
                if (auto *evaluator = dynamic_cast<CKTBExprEvaluator *>(step.provider))
                    evaluator->fireRefreshValue();
        notifyTableObservers(m_context, steps, graph);
        endThreadHold();
    } catch (...) {
        endThreadHold();
        log.setHoldsProviders(outerHolds);
        t_activeLog = outerLog;
        t_activeContext = outerContext;
        if (outermost)
            log.restore(m_context);
        throw;
    }
    log.setHoldsProviders(outerHolds);
    t_activeLog = outerLog;
    t_activeContext = outerContext;
}

// ---------------------------------------------------------------------------------------------
// Re-binding around a field change

namespace {
bool isProviderBound(IKTBProvider *p)
{
    if (CKTBField *field = asField(p))
        return field->isBound();
    CKTBProvider *provider = asProvider(p);
    return provider && provider->refsAttached();
}

void resetProvider(IKTBProvider *p)
{
    if (CKTBField *field = asField(p))
        field->detachRefs(false);
    else if (CKTBProvider *provider = asProvider(p))
        provider->detachRefs(false);
}
} // namespace

void ktbQueueFieldDependents(CKTBField *field)
{
    CKTBTable *table = field ? field->ownerTable() : nullptr;
    CKTBContext *context = table ? table->context() : nullptr;
    CKTBSchemaRefGraph *branch = context ? context->branchRefGraph : nullptr;
    if (!branch || !field->ownerRecord())
        return;
    // Gathered first: resetting a provider takes its vertices out of the graphs.
    CKTBProviderObjectList queued(true);
    auto queue = [&](IKTBProvider *p) {
        if (p && queued.indexOf(p) < 0)
            queued.append(p);
    };
    if (CKTBSchemaRefVertice *v = branch->findVertice(field->schema())) {
        for (int i = v->edgeCount() - 1; i >= 0; --i) {
            auto *target = static_cast<CKTBSchemaRefVertice *>(v->edges(i));
            switch (target->verticeType()) {
            case CKTBSchemaRefVertice::vtFieldSchema: {
                auto *fs = static_cast<CKTBFieldSchema *>(target->object());
                visitRefRecords(field->ownerRecord(), v->edgeRefInfo(i), fs->tableSchemaObject(), nullptr,
                                [&](CKTBRecord *r) {
                                    if (fs->fieldKind() == fkNullExprData &&
                                        !(r->statusByte(fs) & (KTBSlot::DataNull | KTBSlot::Null)))
                                        return true;
                                    CKTBField *dependant = r->fieldAt(fs->index());
                                    if (ktbFieldExpression(dependant) || dependant->isBound())
                                        queue(dependant);
                                    return true;
                                });
                break;
            }
            case CKTBSchemaRefVertice::vtField:
            case CKTBSchemaRefVertice::vtExprEvaluator:
                queue(dynamic_cast<IKTBProvider *>(target->object()));
                break;
            default:
                break;
            }
        }
    }
    if (CKTBSchemaRefVertice *own = branch->findVertice(field)) {
        for (int i = own->edgeCount() - 1; i >= 0; --i) {
            auto *target = static_cast<CKTBSchemaRefVertice *>(own->edges(i));
            const int type = target->verticeType();
            if (type == CKTBSchemaRefVertice::vtField || type == CKTBSchemaRefVertice::vtExprEvaluator)
                queue(dynamic_cast<IKTBProvider *>(target->object()));
        }
    }
    for (IKTBProvider *p : queued) {
        if (isProviderBound(p))
            resetProvider(p);
        context->pendingProviders().append(p);
    }
}

void ktbQueueConditionMacroChecks(CKTBField *field)
{
    CKTBRecord *record = field ? field->ownerRecord() : nullptr;
    CKTBTable *table = record ? record->ownerTable() : nullptr;
    CKTBContext *context = table ? table->context() : nullptr;
    CKTBSchemaRefVertice *v =
        context && context->conditionRefGraph ? context->conditionRefGraph->findVertice(field->schema()) : nullptr;
    if (!v || record->recNo64() == -1)
        return;
    for (int i = 0; i < v->edgeCount(); ++i) {
        auto *target = static_cast<CKTBSchemaRefVertice *>(v->edges(i));
        if (target->verticeType() != CKTBSchemaRefVertice::vtConditionMacroDef)
            continue;
        auto *definition = static_cast<CKTBConditionMacroDef *>(target->object());
        CKTBTableSchema *schema = definition->field() ? definition->field()->tableSchemaObject() : nullptr;
        visitRefRecords(record, v->edgeRefInfo(i), schema, nullptr, [&](CKTBRecord *r) {
            CKTBConditionMacroSet *set = context->conditionMacros()->find(r->ownerTable());
            if (!set)
                return true;
            std::vector<CKTBConditionMacro *> macros;
            set->forEach([&](CKTBContainedMacro *contained) {
                auto *macro = dynamic_cast<CKTBConditionMacro *>(contained);
                if (macro && macro->definitionObject() == definition)
                    macros.push_back(macro);
            });
            for (CKTBConditionMacro *macro : macros)
                context->addConditionSnapshot(macro, r, macro->matches(r));
            return true;
        });
    }
}

void ktbApplyConditionMacroChecks(CKTBContext *context)
{
    if (!context || context->conditionSnapshots().empty())
        return;
    try {
        for (const CKTBConditionSnapshot &check : context->conditionSnapshots()) {
            auto *macro = dynamic_cast<CKTBConditionMacro *>(check.macro);
            if (!macro || !macro->tableObject() || macro->matches(check.record) == check.matched)
                continue;
            if (context->pendingProviders().indexOf(check.macro) < 0)
                context->pendingProviders().append(check.macro);
        }
    } catch (...) {
        context->clearConditionSnapshots();
        throw;
    }
    context->clearConditionSnapshots();
}

void ktbAttachPendingProviders(CKTBContext *context)
{
    CKTBProviderList &pending = context->pendingProviders();
    for (int i = 0; i < pending.count(); ++i) {
        IKTBProvider *p = pending[i];
        if (!p || isProviderBound(p) || !ownerTableOf(p))
            continue;
        if (CKTBField *field = asField(p))
            field->attachRefs();
        else if (CKTBProvider *provider = asProvider(p))
            provider->attachRefs();
    }
}

// ---------------------------------------------------------------------------------------------
// Macro code changes

namespace {
// A macro's code text changed: the providers that read it rewrite their expression texts.
void notifyMacroDependants(CKTBContext *context, CKTBMacro *macro)
{
    CKTBSchemaRefVertice *v = context->mainRefGraph ? context->mainRefGraph->findVertice(macro) : nullptr;
    if (!v)
        return;
    CKTBProviderObjectList dependants(true);
    for (int i = 0; i < v->edgeCount(); ++i) {
        auto *target = static_cast<CKTBSchemaRefVertice *>(v->edges(i));
        if (auto *p = dynamic_cast<IKTBProvider *>(target->object()))
            dependants.append(p);
    }
    for (IKTBProvider *p : dependants)
        if (CKTBProvider *provider = asProvider(p))
            provider->normalizeExpression();
}
} // namespace

void ktbRenameKeyValueMacro(CKTBField *field, const QVariant &oldValue)
{
    CKTBRecord *record = field ? field->ownerRecord() : nullptr;
    CKTBTable *table = record ? record->ownerTable() : nullptr;
    CKTBTableSchema *schema = record ? record->tableSchema() : nullptr;
    if (!table || !schema || !oldValue.isValid() || oldValue.isNull() ||
        !schema->isKeyValueMacroCodeField(field->schema()))
        return;
    CKTBKeyValueMacroDefs *defs = table->keyValueMacroDefs();
    CKTBKeyValueMacroDef *definition = defs ? defs->find(oldValue.toString().trimmed()) : nullptr;
    if (!definition || record->isFieldNull(field->schema()))
        return;
    const QString code = record->fieldAsVariant(field->schema()).toString();
    CKTBContext *context = table->context();
    CKTBContainedMacro *contained = context ? context->keyValueMacros()->findMacro(table, definition) : nullptr;
    if (auto *macro = dynamic_cast<CKTBKeyValueMacro *>(contained)) {
        macro->setKeyCode(code);
        return;
    }
    CKTBKeyValueMacroDefs *list = definition->ownerList();
    definition->setOwnerList(nullptr);
    definition->setCode(code);
    definition->setOwnerList(list);
}

void ktbInstallRefreshServices() { ktbSetMacroDependantsNotifier(notifyMacroDependants); }

void refreshPendingProviders(CKTBContext *context)
{
    CKTBProviderList &pending = context->pendingProviders();
    if (pending.count() == 0)
        return;
    CKTBProviderRefresher refresher(context);
    try {
        refresher.collect();
    } catch (...) {
        pending.clear();
        throw;
    }
    pending.clear();
    refresher.refresh();
}

// ---------------------------------------------------------------------------------------------
// Full value refresh

namespace {
void collectSchemaFields(CKTBTable *table, CKTBFieldSchema *fs, CKTBFieldObjectList &list)
{
    const int kind = fs->fieldKind();
    for (int32_t i = 0, n = table->recordCount(); i < n; ++i) {
        CKTBRecord *record = table->recordAt(i);
        switch (kind) {
        case fkCalc:
            list.append(record->fieldAt(fs->index()));
            break;
        case fkExpr: {
            CKTBField *field = record->fieldAt(fs->index());
            field->AddRef();
            if (ktbFieldCanCompute(field))
                list.append(field);
            field->Release();
            break;
        }
        case fkNullExprData:
            if (record->statusByte(fs) & (KTBSlot::DataNull | KTBSlot::Invalid))
                list.append(record->fieldAt(fs->index()));
            break;
        default:
            break;
        }
    }
}

void collectGraphFields(CKTBSchemaRefGraph *graph, CKTBFieldObjectList &list)
{
    // Every vertex after the vertices it depends on.
    const std::vector<CKTBSchemaRefVertice *> order = graph->vertices();
    for (CKTBSchemaRefVertice *v : order)
        if (v->verticeType() == CKTBSchemaRefVertice::vtField) {
            auto *field = static_cast<CKTBField *>(v->object());
            if (ktbFieldCanCompute(field))
                list.append(field);
        }
    for (CKTBSchemaRefVertice *v : order) {
        if (v->verticeType() != CKTBSchemaRefVertice::vtFieldSchema)
            continue;
        auto *fs = static_cast<CKTBFieldSchema *>(v->object());
        const int kind = fs->fieldKind();
        if (kind != fkCalc && kind != fkNullExprData && kind != fkExpr)
            continue;
        CKTBTableSchema *ts = fs->tableSchemaObject();
        if (ts && ts->tableKind() == 2) {
            // Nested tables are held by the records of the owning table.
            CKTBFieldSchema *holder = ts->ownerFieldSchemaObject();
            CKTBTable *owner = holder ? tableOfSchema(holder->tableSchemaObject()) : nullptr;
            if (!owner)
                continue;
            for (int32_t r = 0, n = owner->recordCount(); r < n; ++r)
                if (CKTBTable *nested = owner->recordAt(r)->nestedTable(holder))
                    collectSchemaFields(nested, fs, list);
        } else if (CKTBTable *table = tableOfSchema(ts)) {
            collectSchemaFields(table, fs, list);
        }
    }
}

bool isInvalid(CKTBField *field)
{
    CKTBRecord *record = field->ownerRecord();
    return !record || (record->statusByte(field->schema()) & KTBSlot::Invalid);
}

constexpr int kThreadedValues = 4800;

// Whether the fields of one schema can be computed in parallel with each other: their shared
// expression is safe to copy and reads no field of their own schema (another record's).
bool parallelRun(CKTBField *field, QHash<CKTBParser *, bool> &checked)
{
    if (!parallelField(field, checked))
        return false;
    CKTBParser *expression = field->compiledExpression();
    for (int32_t i = 0; i < expression->refInfoCount(); ++i) {
        auto *ref = static_cast<CKTBRefFieldInfo *>(expression->refVarInfos(i));
        if (ref->fieldSchema() == field->schema())
            return false;
    }
    return true;
}

// One pass over the fields. Above 4800 fields with the model's value-threading option on, the
// fields of one schema that follow one another are computed on the calling thread and one
// worker together, each such run after everything listed before it: the list puts what a
// field reads first, so the values are those of one thread.
void calculatePass(CKTBModel *model, CKTBFieldObjectList &fields)
{
    const int n = fields.count();
    if (!model->valueRefreshThreads() || n <= kThreadedValues) {
        for (CKTBField *field : fields)
            field->calculate();
        return;
    }
    QHash<CKTBParser *, bool> checked;
    CKTBParserCopies copies;
    std::vector<char> runSafe(size_t(n), 0);
    for (int i = 0; i < n;) {
        int end = i + 1;
        while (end < n && fields[end]->schema() == fields[i]->schema())
            ++end;
        const bool safe = end - i >= int(CKTBParallelFields::kMinBatch) && parallelRun(fields[i], checked);
        if (safe) {
            copies.prepare(fields[i]->compiledExpression());
            std::fill(runSafe.begin() + i, runSafe.begin() + end, char(1));
        }
        i = end;
    }
    CKTBParallelFields threads(copies);
    std::vector<CKTBField *> batch;
    std::vector<CKTBParallelTask> tasks;
    for (int i = 0; i < n;) {
        int end = i + 1;
        while (end < n && fields[end]->schema() == fields[i]->schema())
            ++end;
        if (!runSafe[size_t(i)]) {
            for (int k = i; k < end; ++k)
                fields[k]->calculate();
        } else {
            // A field listed twice is computed once: never by both threads.
            batch.assign(fields.begin() + i, fields.begin() + end);
            std::sort(batch.begin(), batch.end());
            batch.erase(std::unique(batch.begin(), batch.end()), batch.end());
            tasks.clear();
            for (CKTBField *field : batch)
                tasks.push_back(CKTBParallelTask{field, nullptr, nullptr, nullptr});
            threads.run(tasks);
        }
        i = end;
    }
}

void refreshFieldValues(CKTBModel *model)
{
    CKTBContext *context = model->context();
    CKTBFieldObjectList list(true);
    collectGraphFields(context->mainRefGraph, list);
    collectGraphFields(context->branchRefGraph, list);
    auto *work = new CKTBFieldObjectList(true);
    std::unique_ptr<CKTBFieldObjectList> owned(work);
    for (CKTBField *field : list) {
        field->ownerRecord()->setInvalid(field->schema(), true);
        work->append(field);
    }
    // Passes while they make progress: a field whose inputs were not ready is tried again.
    while (work->count() > 0) {
        calculatePass(model, *work);
        auto *rest = new CKTBFieldObjectList(true);
        for (CKTBField *field : *work)
            if (isInvalid(field))
                rest->append(field);
        if (rest->count() == 0 || rest->count() == work->count()) {
            delete rest;
            break;
        }
        owned.reset(rest);
        work = rest;
    }
}

void refreshTableMacros(CKTBContext *context, CKTBTable *table)
{
    CKTBMacroContainer *macros = context->customMacros();
    if (CKTBMacroSet *set = macros->find(table))
        set->refreshAll();
    for (int32_t i = 0, n = table->recordCount(); i < n; ++i)
        if (CKTBMacroSet *set = macros->find(table->recordAt(i)))
            set->refreshAll();
}

void refreshMacroValues(CKTBModel *model)
{
    CKTBContext *context = model->context();
    for (CKTBTable *table : model->allTables()) {
        refreshTableMacros(context, table);
        CKTBTableSchema *schema = table->schema();
        for (int32_t f = 0; schema && f < schema->fieldCount(); ++f) {
            CKTBFieldSchema *holder = schema->fieldSchemaAt(f);
            if (!holder->nestedTableSchema())
                continue;
            for (int32_t r = 0, n = table->recordCount(); r < n; ++r)
                if (CKTBTable *nested = table->recordAt(r)->nestedTable(holder))
                    refreshTableMacros(context, nested);
        }
    }
}
} // namespace

void refreshAllValues(CKTBModel *model)
{
    CKTBContext *context = model->context();
    CKTBTempProviderHold hold(context->tempProviders());
    refreshFieldValues(model);
    refreshMacroValues(model);
}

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
struct IKTBProvider;

// One provider instance of one refresh; holds one reference on it.
class CKTBDynamicRefVertice : public CKTBCustomVertice {
public:
    explicit CKTBDynamicRefVertice(IKTBProvider *provider);
    ~CKTBDynamicRefVertice() override;
    KTBGraphKey key() const override { return reinterpret_cast<quintptr>(m_provider); }
    IKTBProvider *provider() const { return m_provider; }

private:
    IKTBProvider *m_provider;
};

class CKTBDynamicRefGraph : public CKTBCustomGraph {
public:
    // from -> to: to depends on from. No duplicate check.
    void addDependency(IKTBProvider *from, IKTBProvider *to);
    CKTBDynamicRefVertice *findVertice(IKTBProvider *provider) const
    {
        return static_cast<CKTBDynamicRefVertice *>(CKTBCustomGraph::findVertice(reinterpret_cast<quintptr>(provider)));
    }
    // Post-order from the start vertices along the dependents; a cycle raises "Loop Reference".
    void sortFrom(const VerticeVector &start, VerticeVector &out) { levelSort(start, out, tsdAlongEdges, false); }

protected:
    CKTBCustomVertice *createVertice(KTBGraphKey key) override;
};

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

    CKTBDynamicRefGraph *graph() const { return m_graph; }
    CKTBProviderObjectList &collected() { return *m_collected; }

private:
    void collectField(CKTBField *field);
    void expandFieldVertices(CKTBField *field);
    void expandField(CKTBField *field, CKTBSchemaRefVertice *vertex);
    void expandCustomMacro(IKTBProvider *macro, CKTBSchemaRefVertice *vertex);
    void addField(IKTBProvider *source, CKTBField *field);
    void addFieldOfRecord(IKTBProvider *source, CKTBRecord *record, CKTBSchemaRefVertice *target, int32_t refIndex);
    void addCustomMacroOf(IKTBProvider *source, const void *owner, CKTBSchemaRefVertice *target, int32_t refIndex);

    CKTBContext *m_context;
    QSet<IKTBProvider *> m_visited;
    // The (source, vertex) pairs a macro expansion has walked: vertices of macros that reach
    // each other are walked once.
    QSet<QPair<IKTBProvider *, CKTBSchemaRefVertice *>> m_expanded;
    CKTBDynamicRefGraph *m_graph;
    CKTBProviderObjectList *m_collected;
};


// A field's compiled expression, the use of one of its references, and whether it can compute.
CKTBParser *ktbFieldExpression(CKTBField *field);
bool ktbFieldUsesRef(CKTBField *field, int32_t index);
bool ktbFieldCanCompute(CKTBField *field);

// Before a field's value changes: the providers whose binding depends on the field (through a
// deciding reference or a path step) are detached and put on the pending list.
void ktbQueueFieldDependents(CKTBField *field);
// After the change: every pending provider that is not bound is bound again.
void ktbAttachPendingProviders(CKTBContext *context);

// Refreshes and consumes the context's pending providers.
void refreshPendingProviders(CKTBContext *context);
// Every computed field of the model in dependency order, in passes; every run-time macro marked.
void refreshAllValues(CKTBModel *model);

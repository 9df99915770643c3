#pragma once
// The dependency graph of schema-level and run-time model objects: an edge X -> Y means that Y
// refers to X, so a change of X concerns Y. Each edge may carry the path by which Y reaches X and
// the position of that reference in Y's compiled expression.
#include "ktbgraph.h"
#include <QString>
#include <vector>

class KInterfaceObject;
class CKTBRefInfo;
class CKTBTableSchema;
class CKTBParser;
class CKTBOptimalFuncNodes;

inline KTBGraphKey ktbGraphKeyOf(const KInterfaceObject *object) { return reinterpret_cast<quintptr>(object); }

// The information of one edge: how the referring object reaches the referred one.
struct CKTBSchemaRefEdgeInfo {
    ~CKTBSchemaRefEdgeInfo();
    CKTBRefInfo *refInfo = nullptr; // owned
    int32_t refIndex = -1;
};

class CKTBSchemaRefVertice : public CKTBCustomVertice {
public:
    enum Type {
        vtFieldSchema = 0,
        vtField = 1,
        vtConditionMacroDef = 2,
        vtConditionMacro = 3,
        vtConditionMacroSet = 4,
        vtCustomMacroDef = 5,
        vtCustomMacro = 6,
        vtCustomMacroSet = 7,
        vtKeyValueMacro = 8,
        vtRowRefMacro = 9,
        vtRowRefMacroSet = 10,
        vtExprEvaluator = 11,
        vtModifyRuleDef = 12,
        vtDynamicView = 13,
    };

    explicit CKTBSchemaRefVertice(KInterfaceObject *object) : m_object(object) {}
    ~CKTBSchemaRefVertice() override;
    void clearRefVertices() override;
    KTBGraphKey key() const override { return ktbGraphKeyOf(m_object); }
    void afterDeleteEdge(int index) override;
    virtual int verticeType() const = 0;
    virtual CKTBTableSchema *tableSchema() const = 0;
    virtual QString displayText() const = 0;

    KInterfaceObject *object() const { return m_object; }
    // Null, or -1, when the edge carries no information.
    CKTBRefInfo *edgeRefInfo(int index) const;
    int32_t edgeRefIndex(int index) const;
    // The information of the edge about to be added (one entry per edge, at the edge's index):
    // none for a null ref; ref itself when adopted, else a copy of its start and steps.
    void pushEdgeInfo(CKTBRefInfo *ref, int32_t refIndex, bool adopt);

protected:
    KInterfaceObject *m_object;

private:
    std::vector<CKTBSchemaRefEdgeInfo *> m_edgeInfos;
};

// Told of each vertex about to leave a graph.
struct IKTBDeleteSchemaRefGraphVerticeEvent {
    virtual void onDeleteVertice(KTBGraphKey key) = 0;

protected:
    ~IKTBDeleteSchemaRefGraphVerticeEvent() = default;
};

class CKTBSchemaRefGraph : public CKTBCustomGraph {
public:
    CKTBSchemaRefGraph() = default;

    CKTBSchemaRefVertice *findVertice(const KInterfaceObject *object) const
    {
        return static_cast<CKTBSchemaRefVertice *>(CKTBCustomGraph::findVertice(ktbGraphKeyOf(object)));
    }
    // Null for an object the graph keeps no vertices for.
    CKTBSchemaRefVertice *findOrAddVertice(KInterfaceObject *object, bool *existed = nullptr);
    void removeVertice(const KInterfaceObject *object);
    // Adds from -> to with its information; nothing when either object cannot have a vertex.
    // Both vertices are made first, so an information entry never lacks its edge.
    void link(KInterfaceObject *from, KInterfaceObject *to, CKTBRefInfo *ref, int32_t refIndex, bool adopt);
    void addEdge(CKTBSchemaRefVertice *from, CKTBSchemaRefVertice *to) { doAddEdge(from, to); }
    using CKTBCustomGraph::clearRefVertices;

    IKTBDeleteSchemaRefGraphVerticeEvent *deleteHandler() const { return m_deleteHandler; }
    void setDeleteHandler(IKTBDeleteSchemaRefGraphVerticeEvent *handler) { m_deleteHandler = handler; }

    // Every vertex, in the order of the key table.
    std::vector<CKTBSchemaRefVertice *> vertices() const;

protected:
    CKTBCustomVertice *createVertice(KTBGraphKey key) override;
    bool doCheckNeedRemove(CKTBCustomVertice *vertex) override;
    void doBeforeRemoveVertices(const VerticeVector &vertices) override;

private:
    IKTBDeleteSchemaRefGraphVerticeEvent *m_deleteHandler = nullptr; // not owned
};

// The context's handler on its main graph: a condition macro definition that leaves it leaves
// the condition and branch graphs too.
class CKTBDeleteSchemaRefGraphVerticeHandler : public IKTBDeleteSchemaRefGraphVerticeEvent {
public:
    CKTBDeleteSchemaRefGraphVerticeHandler(CKTBSchemaRefGraph *main, CKTBSchemaRefGraph *condition,
                                           CKTBSchemaRefGraph *branch)
        : m_main(main), m_condition(condition), m_branch(branch)
    {
    }
    virtual ~CKTBDeleteSchemaRefGraphVerticeHandler() = default;
    void onDeleteVertice(KTBGraphKey key) override;

private:
    CKTBSchemaRefGraph *m_main;
    CKTBSchemaRefGraph *m_condition;
    CKTBSchemaRefGraph *m_branch;
};

// Operations on the three graphs of a context together, in the order main, condition, branch.
void removeObject(CKTBSchemaRefGraph *main, CKTBSchemaRefGraph *condition, CKTBSchemaRefGraph *branch,
                  const KInterfaceObject *object);
void clearObjectRefs(CKTBSchemaRefGraph *main, CKTBSchemaRefGraph *condition, CKTBSchemaRefGraph *branch,
                     const KInterfaceObject *object);
void removeTableSchema(CKTBSchemaRefGraph *main, CKTBSchemaRefGraph *condition, CKTBSchemaRefGraph *branch,
                       CKTBTableSchema *tableSchema);

// ---- registration of references ----

// Whether a change of the value of a path step can change the record the path reaches.
class CKTBFieldSchema;
bool ktbCanChangeTarget(CKTBFieldSchema *step);

void registerTableSchema(CKTBSchemaRefGraph *main, CKTBSchemaRefGraph *condition, CKTBSchemaRefGraph *branch,
                         CKTBTableSchema *tableSchema);
void registerExpression(CKTBSchemaRefGraph *main, CKTBSchemaRefGraph *condition, CKTBSchemaRefGraph *branch,
                        CKTBParser *expression, KInterfaceObject *owner, CKTBOptimalFuncNodes *optimisedRefs);
void registerFieldRef(CKTBSchemaRefGraph *graph, CKTBRefInfo *ref, int32_t refIndex, KInterfaceObject *owner);
void registerConditionMacroRef(CKTBSchemaRefGraph *main, CKTBSchemaRefGraph *condition,
                               CKTBSchemaRefGraph *branch, KInterfaceObject *owner, CKTBRefInfo *ref,
                               int32_t refIndex);
void registerCustomMacroRef(CKTBSchemaRefGraph *main, CKTBRefInfo *ref, CKTBSchemaRefGraph *condition,
                            CKTBSchemaRefGraph *branch, KInterfaceObject *owner, int32_t refIndex);
class CKTBConditionMacroDef;
void registerDefinitionRefs(CKTBSchemaRefGraph *condition, CKTBSchemaRefGraph *branch,
                            CKTBConditionMacroDef *definition, KInterfaceObject *owner);

// Run time: provider reads target (a field of a record or a run-time macro) through ref.
struct IKTBProvider;
void registerProviderRef(CKTBSchemaRefGraph *main, CKTBSchemaRefGraph *condition, CKTBSchemaRefGraph *branch,
                         CKTBRefInfo *ref, IKTBProvider *target, IKTBProvider *provider, bool inBranch);

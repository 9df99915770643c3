/*
 * Builds and maintains dependency graphs between schema objects, run-time fields, macros,
 * evaluators and rules, where an edge runs from a source to whatever depends on it. Registration
 * walks an expression's references, or a provider's target at run time, and turns them into
 * vertices and edges in up to three graphs: main, condition and branch. Each object gets its
 * vertex on first use through findOrAddVertice, and createVertice picks the vertex class from the
 * object's dynamic type. Edge information lives in a list kept in step with the vertex's edges, so
 * an entry has to be pushed right along with its edge. Removal works per object or for a whole
 * table schema and is repeated over every graph passed in.
 */
#include "ktbschemarefgraph.h"
#include "kconvert.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbmacroconditionparser.h"
#include "ktbmacrodefs.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbproviders.h"
#include "ktbrecord.h"
#include "ktbruledefs.h"
#include "ktbsymbolrefs.h"
#include "ktblazynodes.h"
#include "ktbmacros.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "ktbviews.h"

// The information object owns its reference, so a reference handed over for adoption must not be
// deleted by anyone else.
CKTBSchemaRefEdgeInfo::~CKTBSchemaRefEdgeInfo() { delete refInfo; }

// ---------------------------------------------------------------------------------------------
// CKTBSchemaRefVertice

CKTBSchemaRefVertice::~CKTBSchemaRefVertice()
{
    // Entries may be null, for edges that carry no reference; delete accepts those.
    for (CKTBSchemaRefEdgeInfo *info : m_edgeInfos)
        delete info;
}

// Cuts this vertex off from everything it refers to, working on both ends of each edge. Edges
// leading from this vertex to its dependants are left alone.
void CKTBSchemaRefVertice::clearRefVertices()
{
    // Each referred vertex loses its edge to this one together with that edge's information.
    std::vector<CKTBCustomVertice *> from;
    // The list is copied first so that the walk below does not depend on whether deleting an edge
    // at the far end changes this vertex's own list.
    for (int i = 0; i < refVerticeCount(); ++i)
        from.push_back(refVertices(i));
    for (CKTBCustomVertice *v : from) {
        if (!v)
            continue;
        for (int i = 0; i < v->edgeCount(); ++i) {
            if (v->edges(i) == this) {
                v->deleteEdgeAt(i);
                // One edge is dropped per entry in the copied list; going on after deleteEdgeAt
                // would also continue with shifted indexes.
                break;
            }
        }
    }
    // Whatever is still listed goes from the back, so no remaining index shifts during the loop.
    while (refVerticeCount() > 0)
        deleteRefVertice(refVerticeCount() - 1);
}

// Keeps m_edgeInfos parallel to the edge list: entry i describes edge i. With edges 0, 1 and 2,
// deleting edge 1 must also erase entry 1, or the information of the old edge 2 would be read for
// the wrong edge.
void CKTBSchemaRefVertice::afterDeleteEdge(int index)
{
    // While the vertex itself is being removed the entries stay where they are, and the destructor
    // frees them all at once.
    if ((flags() & Removing) || m_edgeInfos.empty())
        return;
    if (index < 0 || size_t(index) >= m_edgeInfos.size())
        return;
    delete m_edgeInfos[size_t(index)];
    m_edgeInfos.erase(m_edgeInfos.begin() + index);
}

// The result stays owned by the vertex and is valid only until its edge is deleted. Null means
// either an index out of range or an edge registered without a reference.
CKTBRefInfo *CKTBSchemaRefVertice::edgeRefInfo(int index) const
{
    if (index < 0 || size_t(index) >= m_edgeInfos.size() || !m_edgeInfos[size_t(index)])
        return nullptr;
    return m_edgeInfos[size_t(index)]->refInfo;
}

// Gives the position of the reference within the parser it was registered from, or -1 when the
// edge has no information.
int32_t CKTBSchemaRefVertice::edgeRefIndex(int index) const
{
    if (index < 0 || size_t(index) >= m_edgeInfos.size() || !m_edgeInfos[size_t(index)])
        return -1;
    return m_edgeInfos[size_t(index)]->refIndex;
}

// Appends the information for the edge that the caller adds next. With adopt the vertex takes over
// ref itself; otherwise it stores its own copy, and the caller's reference may go away
// independently.
void CKTBSchemaRefVertice::pushEdgeInfo(CKTBRefInfo *ref, int32_t refIndex, bool adopt)
{
    if (!ref) {
        // An edge without a reference still takes a slot, otherwise the entries of later edges
        // would be off by one. The refIndex passed in is dropped here, so edgeRefIndex answers -1
        // for such an edge.
        m_edgeInfos.push_back(nullptr);
        return;
    }
    auto *info = new CKTBSchemaRefEdgeInfo;
    if (adopt) {
        info->refInfo = ref;
    } else {
        info->refInfo = new CKTBRefInfo;
        info->refInfo->assign(ref);
    }
    info->refIndex = refIndex;
    m_edgeInfos.push_back(info);
}

// ---------------------------------------------------------------------------------------------
// The fourteen vertex classes

namespace {
QString tableNameOf(CKTBTableSchema *schema) { return schema ? schema->name() : QString(); }

// Goes through a dynamic cast because the vertex knows its object only as a KInterfaceObject; an
// object that is no custom provider yields null instead of a wrong pointer.
CKTBTableSchema *providerTableSchema(KInterfaceObject *object)
{
    auto *provider = dynamic_cast<CKTBCustomProvider *>(object);
    return provider ? provider->tableSchemaObject() : nullptr;
}

QString providerName(KInterfaceObject *object)
{
    auto *provider = dynamic_cast<IKTBProvider *>(object);
    return provider ? provider->name() : QString();
}
} // namespace

// The static casts in this and the following vertex classes rely on createVertice, which builds a
// class only after a dynamic cast has confirmed the object's type. Constructing one directly with
// another kind of object would break them.
class CKTBFieldSchemaVertice : public CKTBSchemaRefVertice {
public:
    using CKTBSchemaRefVertice::CKTBSchemaRefVertice;
    int verticeType() const override { return vtFieldSchema; }
    CKTBFieldSchema *fieldSchema() const { return static_cast<CKTBFieldSchema *>(m_object); }
    CKTBTableSchema *tableSchema() const override { return fieldSchema()->tableSchemaObject(); }
    QString displayText() const override
    {
        return QStringLiteral("FieldSchema: ") + tableNameOf(tableSchema()) + QLatin1Char('.') +
               fieldSchema()->fieldName();
    }
};

// Counted: holds one reference on its object.
class CKTBCountedVertice : public CKTBSchemaRefVertice {
public:
    // The reference taken here is given back in the destructor, so the object outlives its vertex
    // even when everyone else has let go. Vertex classes derived straight from
    // CKTBSchemaRefVertice take no reference of their own here, and their objects have to leave
    // the graphs before they are destroyed, since tableSchema() and displayText() reach into them.
    explicit CKTBCountedVertice(KInterfaceObject *object) : CKTBSchemaRefVertice(object)
    {
        if (object)
            object->AddRef();
    }
    ~CKTBCountedVertice() override
    {
        if (m_object)
            m_object->Release();
    }
};

class CKTBFieldVertice : public CKTBCountedVertice {
public:
    using CKTBCountedVertice::CKTBCountedVertice;
    int verticeType() const override { return vtField; }
    CKTBField *field() const { return static_cast<CKTBField *>(m_object); }
    CKTBTableSchema *tableSchema() const override
    {
        // A field may be without a schema; it then belongs to no table as far as the graph is
        // concerned.
        return field()->schema() ? field()->schema()->tableSchemaObject() : nullptr;
    }
    QString displayText() const override
    {
        CKTBRecord *record = field()->ownerRecord();
        QString text = format(QStringLiteral("Field: %s.%d.%s"), tableNameOf(tableSchema()), QStringLiteral("%s"));
        text = format(text, record ? int(record->recNo64()) : -1);
        return format(text, field()->name(), QStringLiteral("%s"));
    }
};

class CKTBConditionMacroDefVertice : public CKTBCountedVertice {
public:
    using CKTBCountedVertice::CKTBCountedVertice;
    int verticeType() const override { return vtConditionMacroDef; }
    CKTBConditionMacroDef *definition() const { return static_cast<CKTBConditionMacroDef *>(m_object); }
    CKTBTableSchema *tableSchema() const override
    {
        return definition()->field() ? definition()->field()->tableSchemaObject() : nullptr;
    }
    QString displayText() const override { return QStringLiteral("ConditionMacroDef: ") + definition()->codeText(); }
};

class CKTBConditionMacroVertice : public CKTBCountedVertice {
public:
    using CKTBCountedVertice::CKTBCountedVertice;
    int verticeType() const override { return vtConditionMacro; }
    CKTBTableSchema *tableSchema() const override { return providerTableSchema(m_object); }
    QString displayText() const override { return QStringLiteral("ConditionMacro: ") + providerName(m_object); }
};

// Its object is the symbol that stands for all condition macros over one field, not a macro, so
// the table is found through the symbol's field.
class CKTBConditionMacroSetVertice : public CKTBSchemaRefVertice {
public:
    using CKTBSchemaRefVertice::CKTBSchemaRefVertice;
    int verticeType() const override { return vtConditionMacroSet; }
    CKTBFieldSchema *fieldSchema() const { return static_cast<CKTBConditionMacroSymbol *>(m_object)->fieldSchema(); }
    CKTBTableSchema *tableSchema() const override { return fieldSchema()->tableSchemaObject(); }
    QString displayText() const override { return QStringLiteral("ConditionMacroSet: ") + fieldSchema()->fieldName(); }
};

class CKTBCustomMacroDefVertice : public CKTBSchemaRefVertice {
public:
    using CKTBSchemaRefVertice::CKTBSchemaRefVertice;
    int verticeType() const override { return vtCustomMacroDef; }
    CKTBCustomMacroDef *definition() const { return static_cast<CKTBCustomMacroDef *>(m_object); }
    CKTBTableSchema *tableSchema() const override { return definition()->ownerTableSchema(); }
    QString displayText() const override
    {
        return QStringLiteral("CustomMacroDef: ") + tableNameOf(tableSchema()) + QLatin1Char('.') +
               definition()->name();
    }
};

class CKTBCustomMacroVertice : public CKTBSchemaRefVertice {
public:
    using CKTBSchemaRefVertice::CKTBSchemaRefVertice;
    int verticeType() const override { return vtCustomMacro; }
    CKTBTableSchema *tableSchema() const override { return providerTableSchema(m_object); }
    QString displayText() const override
    {
        return QStringLiteral("CustomMacro: ") + tableNameOf(tableSchema()) + QLatin1Char('.') +
               providerName(m_object);
    }
};

// Here the object is a definition's symbol. It sits between the definition and its run-time macros
// when registerRuntimeMacro does not link the two directly.
class CKTBCustomMacroSetVertice : public CKTBSchemaRefVertice {
public:
    using CKTBSchemaRefVertice::CKTBSchemaRefVertice;
    int verticeType() const override { return vtCustomMacroSet; }
    CKTBCustomMacroDef *definition() const { return static_cast<CKTBCustomMacroDefSymbol *>(m_object)->definition(); }
    CKTBTableSchema *tableSchema() const override { return definition()->ownerTableSchema(); }
    QString displayText() const override
    {
        return QStringLiteral("CustomMacroDefSet: ") + tableNameOf(tableSchema()) + QLatin1Char('.') +
               definition()->name();
    }
};

class CKTBKeyValueMacroVertice : public CKTBSchemaRefVertice {
public:
    using CKTBSchemaRefVertice::CKTBSchemaRefVertice;
    int verticeType() const override { return vtKeyValueMacro; }
    CKTBTableSchema *tableSchema() const override { return providerTableSchema(m_object); }
    QString displayText() const override
    {
        return QStringLiteral("KeyValueMacro: %1.%2").arg(tableNameOf(tableSchema()), providerName(m_object));
    }
};

class CKTBRowRefMacroVertice : public CKTBSchemaRefVertice {
public:
    using CKTBSchemaRefVertice::CKTBSchemaRefVertice;
    int verticeType() const override { return vtRowRefMacro; }
    CKTBTableSchema *tableSchema() const override { return providerTableSchema(m_object); }
    QString displayText() const override { return QStringLiteral("RowRefMacro: ") + providerName(m_object); }
};

class CKTBRowRefMacroSetVertice : public CKTBSchemaRefVertice {
public:
    using CKTBSchemaRefVertice::CKTBSchemaRefVertice;
    int verticeType() const override { return vtRowRefMacroSet; }
    CKTBFieldSchema *fieldSchema() const { return static_cast<CKTBRowRefMacroSymbol *>(m_object)->fieldSchema(); }
    CKTBTableSchema *tableSchema() const override { return fieldSchema()->tableSchemaObject(); }
    QString displayText() const override { return QStringLiteral("RowRefMacroSet: ") + fieldSchema()->fieldName(); }
};

class CKTBExprEvaluatorVertice : public CKTBSchemaRefVertice {
public:
    using CKTBSchemaRefVertice::CKTBSchemaRefVertice;
    int verticeType() const override { return vtExprEvaluator; }
    CKTBTableSchema *tableSchema() const override { return providerTableSchema(m_object); }
    QString displayText() const override
    {
        auto *provider = dynamic_cast<CKTBProvider *>(m_object);
        CKTBRecord *record = provider ? provider->recordObject() : nullptr;
        // An evaluator without a record works on the table as a whole, and the text tells the two
        // cases apart.
        if (!record)
            return QStringLiteral("TableEvaluator: ") + tableNameOf(tableSchema());
        return QStringLiteral("RecordEvaluator: ") + tableNameOf(tableSchema()) + QLatin1Char('.') +
               QString::number(record->recNo64());
    }
};

class CKTBModifyRuleDefVertice : public CKTBSchemaRefVertice {
public:
    using CKTBSchemaRefVertice::CKTBSchemaRefVertice;
    int verticeType() const override { return vtModifyRuleDef; }
    CKTBModifyRuleDef *rule() const { return static_cast<CKTBModifyRuleDef *>(m_object); }
    CKTBTableSchema *tableSchema() const override { return rule()->tableSchema(); }
    QString displayText() const override
    {
        return QStringLiteral("ModifyRuleDef: ") + tableNameOf(tableSchema()) + QLatin1Char(':') + rule()->name();
    }
};

class CKTBDynamicViewVertice : public CKTBSchemaRefVertice {
public:
    using CKTBSchemaRefVertice::CKTBSchemaRefVertice;
    int verticeType() const override { return vtDynamicView; }
    CKTBTable *table() const { return static_cast<CKTBDynamicView *>(m_object)->tableObject(); }
    CKTBTableSchema *tableSchema() const override { return table() ? table()->schema() : nullptr; }
    QString displayText() const override { return QStringLiteral("DynamicView: ") + (table() ? table()->name() : QString()); }
};

// ---------------------------------------------------------------------------------------------
// CKTBSchemaRefGraph

CKTBCustomVertice *CKTBSchemaRefGraph::createVertice(KTBGraphKey key)
{
    // The key is the address of the object's KInterfaceObject part, as made by ktbGraphKeyOf. A
    // key made from a pointer to another base of the same object could hold a different address
    // and would not survive this cast.
    auto *object = reinterpret_cast<KInterfaceObject *>(key);
    if (!object)
        return nullptr;
    if (dynamic_cast<CKTBFieldSchema *>(object))
        return new CKTBFieldSchemaVertice(object);
    // Fields are tested before the provider check further down because a field can be a provider
    // too, and the provider switch has no case for it.
    if (dynamic_cast<CKTBField *>(object))
        return new CKTBFieldVertice(object);
    if (dynamic_cast<CKTBConditionMacroDef *>(object))
        return new CKTBConditionMacroDefVertice(object);
    if (dynamic_cast<CKTBCustomMacroDef *>(object))
        return new CKTBCustomMacroDefVertice(object);
    if (dynamic_cast<CKTBCustomMacroDefSymbol *>(object))
        return new CKTBCustomMacroSetVertice(object);
    if (dynamic_cast<CKTBModifyRuleDef *>(object))
        return new CKTBModifyRuleDefVertice(object);
    if (dynamic_cast<CKTBRowRefMacroSymbol *>(object))
        return new CKTBRowRefMacroSetVertice(object);
    if (dynamic_cast<CKTBDynamicView *>(object))
        return new CKTBDynamicViewVertice(object);
    if (dynamic_cast<CKTBConditionMacroSymbol *>(object))
        return new CKTBConditionMacroSetVertice(object);
    // Run-time macros and evaluators are told apart by their provider kind.
    if (auto *provider = dynamic_cast<CKTBCustomProvider *>(object)) {
        switch (static_cast<IKTBProvider *>(provider)->providerKind()) {
        case pkCustomMacro:
            return new CKTBCustomMacroVertice(object);
        case pkRowRefMacro:
            return new CKTBRowRefMacroVertice(object);
        case pkKeyValueMacro:
            return new CKTBKeyValueMacroVertice(object);
        case pkExprEvaluator:
            return new CKTBExprEvaluatorVertice(object);
        case pkConditionMacro:
            return new CKTBConditionMacroVertice(object);
        default:
            // A provider of any other kind gets no vertex. findOrAddVertice passes the null on,
            // and callers then leave out the edge.
            return nullptr;
        }
    }
    return nullptr;
}

// Returns the one vertex of an object, creating it when needed, or null when the object is null or
// of a type the graph does not hold. The existed flag describes the state before the call, so
// callers that must do something once per vertex have to ask here before any link creates the
// vertex.
CKTBSchemaRefVertice *CKTBSchemaRefGraph::findOrAddVertice(KInterfaceObject *object, bool *existed)
{
    CKTBSchemaRefVertice *v = findVertice(object);
    if (existed)
        *existed = v != nullptr;
    if (v || !object)
        return v;
    CKTBCustomVertice *made = createVertice(ktbGraphKeyOf(object));
    if (!made)
        return nullptr;
    doAddVertice(made);
    return static_cast<CKTBSchemaRefVertice *>(made);
}

void CKTBSchemaRefGraph::removeVertice(const KInterfaceObject *object)
{
    if (CKTBSchemaRefVertice *v = findVertice(object))
        CKTBCustomGraph::removeVertice(v);
}

// Adds the edge from source to dependant, creating missing vertices at either end. The second
// vertex is not created when the first fails, so no stray dependant is left behind.
void CKTBSchemaRefGraph::link(KInterfaceObject *from, KInterfaceObject *to, CKTBRefInfo *ref, int32_t refIndex,
                              bool adopt)
{
    CKTBSchemaRefVertice *a = findOrAddVertice(from);
    CKTBSchemaRefVertice *b = a ? findOrAddVertice(to) : nullptr;
    if (!a || !b) {
        // An adopted reference belongs to this method from the call on, so it is freed here even
        // though no edge comes about. A reference that is not adopted stays with the caller.
        if (adopt)
            delete ref;
        return;
    }
    // The entry goes in first, at the index that the new edge is about to take.
    a->pushEdgeInfo(ref, refIndex, adopt);
    doAddEdge(a, b);
}

std::vector<CKTBSchemaRefVertice *> CKTBSchemaRefGraph::vertices() const
{
    std::vector<CKTBSchemaRefVertice *> out;
    KVNVector<KTBGraphKey> keys;
    // The sort is not a const method, hence the cast. Each key is then looked up again to get its
    // vertex, and the returned list is a snapshot: its pointers go stale once vertices are
    // removed.
    const_cast<CKTBSchemaRefGraph *>(this)->topoSortAll(keys, tsdAgainstEdges, true);
    out.reserve(size_t(keys.count()));
    for (KTBGraphKey key : keys)
        out.push_back(static_cast<CKTBSchemaRefVertice *>(CKTBCustomGraph::findVertice(key)));
    return out;
}

// Decides whether a vertex has lost its purpose. One with edges still has dependants and is kept,
// whatever its type.
bool CKTBSchemaRefGraph::doCheckNeedRemove(CKTBCustomVertice *vertex)
{
    if (vertex->isIsolated())
        return true;
    if (vertex->hasEdges())
        return false;
    // It refers to something while nothing refers to it: macros go, the rest stays.
    const int type = static_cast<CKTBSchemaRefVertice *>(vertex)->verticeType();
    // The test is a range over the enumeration, so the order in which the vertex types are
    // declared matters: a type inserted between these two becomes removable as well.
    return type >= CKTBSchemaRefVertice::vtConditionMacroDef && type <= CKTBSchemaRefVertice::vtRowRefMacroSet;
}

void CKTBSchemaRefGraph::doBeforeRemoveVertices(const VerticeVector &vertices)
{
    if (!m_deleteHandler)
        return;
    // The handler has to hear of the vertices before they go, because it looks each one up by key
    // to learn its type.
    for (CKTBCustomVertice *v : vertices)
        m_deleteHandler->onDeleteVertice(v->key());
}

void CKTBDeleteSchemaRefGraphVerticeHandler::onDeleteVertice(KTBGraphKey key)
{
    // The vertex is still in the main graph's key table, so its type is known without touching
    // the object, which may already be on its way out.
    auto *v = static_cast<CKTBSchemaRefVertice *>(m_main ? m_main->CKTBCustomGraph::findVertice(key) : nullptr);
    if (!v || v->verticeType() != CKTBSchemaRefVertice::vtConditionMacroDef)
        return;
    // A condition macro definition is a dependant in the condition graph as well, so dropping it
    // from the main graph has to carry over. The object pointer only serves as a lookup key here,
    // and a graph that does not know it is left unchanged.
    if (m_condition)
        m_condition->removeVertice(v->object());
    if (m_branch)
        m_branch->removeVertice(v->object());
}

// ---------------------------------------------------------------------------------------------
// The three graphs together

void removeObject(CKTBSchemaRefGraph *main, CKTBSchemaRefGraph *condition, CKTBSchemaRefGraph *branch,
                  const KInterfaceObject *object)
{
    // Each graph is optional. If a delete handler on the main graph has already taken the vertex
    // out of the others, the later calls find nothing and do nothing.
    for (CKTBSchemaRefGraph *g : {main, condition, branch})
        if (g)
            g->removeVertice(object);
}

// Unlike removeObject, this asks each graph only to drop what the object refers to, not to remove
// the object's vertex.
void clearObjectRefs(CKTBSchemaRefGraph *main, CKTBSchemaRefGraph *condition, CKTBSchemaRefGraph *branch,
                     const KInterfaceObject *object)
{
    for (CKTBSchemaRefGraph *g : {main, condition, branch})
        if (g)
            if (CKTBSchemaRefVertice *v = g->findVertice(object))
                g->clearRefVertices(static_cast<CKTBCustomVertice *>(v));
}

void removeTableSchema(CKTBSchemaRefGraph *main, CKTBSchemaRefGraph *condition, CKTBSchemaRefGraph *branch,
                       CKTBTableSchema *tableSchema)
{
    for (CKTBSchemaRefGraph *g : {main, condition, branch}) {
        if (!g)
            continue;
        // Matches are gathered first and handed over in one call. Removing them one at a time
        // could free vertices that the snapshot from vertices() still points to. Each vertex is
        // asked for its table through its object, so this has to run while the schema's objects
        // are alive.
        CKTBCustomGraph::VerticeVector doomed;
        for (CKTBSchemaRefVertice *v : g->vertices())
            if (v->tableSchema() == tableSchema)
                doomed.append(v);
        if (doomed.count() > 0)
            g->removeVertices(doomed);
    }
}

// ---------------------------------------------------------------------------------------------
// Registration

bool ktbCanChangeTarget(CKTBFieldSchema *step)
{
    if (!step)
        return false;
    switch (step->fieldKind()) {
    case fkPrimaryKey:
        return false;
    case fkNormalData:
    case fkEnum:
    case fkNullExprData:
        return step->hasLookup();
    default:
        return true;
    }
}

namespace {
int32_t refKind(CKTBRefInfo *ref)
{
    auto *v = dynamic_cast<CKTBRefVarInfo *>(ref);
    // A reference that carries no kind of its own counts as rkVar, for which registerExpression
    // registers nothing.
    return v ? v->kind() : rkVar;
}

template <class T> T *macroDefinitionOf(CKTBRefInfo *ref)
{
    auto *macro = dynamic_cast<CKTBRefMacroInfo *>(ref);
    return macro ? dynamic_cast<T *>(macro->definition()) : nullptr;
}

// Yields the field schema that the reference itself names, as opposed to the fields along its
// path; null for macros and other references.
KInterfaceObject *directTarget(CKTBRefInfo *ref)
{
    if (auto *field = dynamic_cast<CKTBRefFieldInfo *>(ref))
        return field->fieldSchema();
    if (auto *param = dynamic_cast<CKTBRefParamInfo *>(ref))
        return param->fieldSchema();
    return nullptr;
}

KInterfaceObject *objectOf(IKTBProvider *provider) { return dynamic_cast<KInterfaceObject *>(provider); }
} // namespace

void registerTableSchema(CKTBSchemaRefGraph *main, CKTBSchemaRefGraph *condition, CKTBSchemaRefGraph *branch,
                         CKTBTableSchema *tableSchema)
{
    if (!tableSchema)
        return;
    for (int32_t i = 0, n = tableSchema->fieldCount(); i < n; ++i) {
        CKTBFieldSchema *field = tableSchema->fieldSchemaAt(i);
        // A nested table is registered through its own fields and rules, with the same three
        // graphs; the field holding it adds no expression.
        if (CKTBTableSchema *nested = field->nestedTableSchema()) {
            registerTableSchema(main, condition, branch, nested);
            continue;
        }
        // Expression fields are registered per record, through their providers.
        if (field->fieldKind() == fkExpr || !field->exprParser())
            continue;
        registerExpression(main, condition, branch, field->exprParser(), field, field->optimalFuncNodes());
    }
    if (CKTBModifyRuleDefs *rules = tableSchema->modifyRuleDefsObject()) {
        for (int32_t i = 0, n = rules->ruleCount(); i < n; ++i) {
            CKTBModifyRuleDef *rule = rules->modifyRuleAt(i);
            // Rules with field scope are left out here; the others are dependants of whatever
            // their condition reads.
            if (rule->scope() == mrsField)
                continue;
            registerExpression(main, condition, branch, rule->condition(), rule, rule->optimalFuncNodes());
        }
    }
}

// Sorts an expression's references into the graphs, with owner as the dependant. The loop index is
// stored on the edges, so an edge can be traced back to refInfos(i) of the same parser.
void registerExpression(CKTBSchemaRefGraph *main, CKTBSchemaRefGraph *condition, CKTBSchemaRefGraph *branch,
                        CKTBParser *expression, KInterfaceObject *owner, CKTBOptimalFuncNodes *optimisedRefs)
{
    if (!expression)
        return;
    for (int32_t i = 0, n = expression->refInfoCount(); i < n; ++i) {
        CKTBRefInfo *ref = expression->refInfos(i);
        switch (refKind(ref)) {
        case rkField:
            // A reference that the optimised function nodes contain goes to the branch graph
            // instead of the main one, never to both.
            registerFieldRef(optimisedRefs && optimisedRefs->containsRef(ref) ? branch : main, ref, i, owner);
            break;
        case rkConditionMacro:
            registerConditionMacroRef(main, condition, branch, owner, ref, i);
            // The macro itself is linked in the main graph above. This call adds only the steps of
            // the path leading to it, since a macro reference has no direct target field.
            registerFieldRef(branch, ref, i, owner);
            break;
        case rkTableCustomMacro:
        case rkRecordCustomMacro:
            registerCustomMacroRef(main, ref, condition, branch, owner, i);
            registerFieldRef(branch, ref, i, owner);
            break;
        default:
            break;
        }
    }
}

// Links the target field to the owner, then every path step whose change could lead elsewhere. For
// a path with steps A, B, C to target T, T gets an edge with a copy of the whole reference, and C,
// B and A are then tried in that order.
void registerFieldRef(CKTBSchemaRefGraph *graph, CKTBRefInfo *ref, int32_t refIndex, KInterfaceObject *owner)
{
    if (!graph || !ref || !owner)
        return;
    const int32_t kind = refKind(ref);
    if (kind == rkField || kind == rkParam)
        if (KInterfaceObject *target = directTarget(ref))
            graph->link(target, owner, ref, refIndex, false);
    CKTBSchemaRefVertice *ownerVertex = nullptr;
    for (int32_t d = ref->stepCount() - 1; d >= 0; --d) {
        auto *step = dynamic_cast<CKTBFieldSchema *>(ref->pathField(d));
        if (!step || !ktbCanChangeTarget(step))
            continue;
        CKTBSchemaRefVertice *stepVertex = graph->findOrAddVertice(step);
        // Looked up only when a step qualifies, so a reference without such steps adds no owner
        // vertex from this loop.
        if (!ownerVertex)
            ownerVertex = graph->findOrAddVertice(owner);
        // A step already linked to the owner is passed over, and this has to come before
        // pushEdgeInfo, or an entry without an edge would shift the list.
        if (!stepVertex || !ownerVertex || stepVertex->hasEdge(ownerVertex))
            continue;
        // The edge carries the path up to, but not including, the step, which tells on which
        // record the step is read. In the path A, B, C, step C (d = 2) gets the prefix A, B, and
        // step A (d = 0) gets an empty one. The vertex adopts the prefix.
        auto *prefix = new CKTBRefInfo;
        prefix->setSchema(step->tableSchemaObject());
        for (int32_t s = 0; s < d; ++s)
            prefix->addStep(ref->pathField(s));
        stepVertex->pushEdgeInfo(prefix, refIndex, true);
        graph->addEdge(stepVertex, ownerVertex);
    }
}

// Splits the references of a macro's condition. Fields depend on the definition, which is shared
// by its users, and go to the condition graph; parameters are tied to the owner that uses the
// macro and go to the branch graph. The stored index counts within the definition's condition, not
// within the owner's expression.
void registerDefinitionRefs(CKTBSchemaRefGraph *condition, CKTBSchemaRefGraph *branch,
                            CKTBConditionMacroDef *definition, KInterfaceObject *owner)
{
    CKTBMacroConditionParser *parsed = definition ? definition->condition() : nullptr;
    if (!parsed)
        return;
    for (int32_t i = 0, n = parsed->refInfoCount(); i < n; ++i) {
        CKTBRefInfo *ref = parsed->refInfos(i);
        switch (refKind(ref)) {
        case rkField:
            registerFieldRef(condition, ref, i, definition);
            break;
        case rkParam:
            registerFieldRef(branch, ref, i, owner);
            break;
        default:
            break;
        }
    }
}

// Makes the chain field, definition, owner in the main graph, so a change of the field reaches the
// owner through the definition. The second edge has no reference, as no expression stands behind
// it.
void registerConditionMacroRef(CKTBSchemaRefGraph *main, CKTBSchemaRefGraph *condition,
                               CKTBSchemaRefGraph *branch, KInterfaceObject *owner, CKTBRefInfo *ref,
                               int32_t refIndex)
{
    auto *definition = macroDefinitionOf<CKTBConditionMacroDef>(ref);
    if (!definition || !main)
        return;
    main->link(definition, owner, ref, refIndex, false);
    if (definition->field())
        main->link(definition->field(), definition, nullptr, -1, false);
    registerDefinitionRefs(condition, branch, definition, owner);
}

void registerCustomMacroRef(CKTBSchemaRefGraph *main, CKTBRefInfo *ref, CKTBSchemaRefGraph *condition,
                            CKTBSchemaRefGraph *branch, KInterfaceObject *owner, int32_t refIndex)
{
    auto *definition = macroDefinitionOf<CKTBCustomMacroDef>(ref);
    if (!definition || !main)
        return;
    bool existed = false;
    // Has to come before any edge is made, as this is the only point where a new definition can be
    // told from a known one.
    CKTBSchemaRefVertice *dv = main->findOrAddVertice(definition, &existed);
    CKTBSchemaRefVertice *ov = main->findOrAddVertice(owner);
    if (!dv || !ov)
        return;
    dv->pushEdgeInfo(ref, refIndex, false);
    main->addEdge(dv, ov);
    // A definition's own references enter a graph once, with its first referrer.
    if (!existed)
        registerExpression(main, condition, branch, definition->parser(), definition, definition->optimalNodes());
}

namespace {
// The records a path's steps are read on, from start: record j is the one step j is read on.
// Each step that leads to another record does so through its field's master record.
void registerRecordPath(CKTBSchemaRefGraph *main, CKTBSchemaRefGraph *branch, CKTBRefInfo *ref,
                        IKTBProvider *provider, bool inBranch)
{
    const int32_t steps = ref->stepCount();
    if (steps == 0)
        return;
    auto *owner = dynamic_cast<CKTBProvider *>(provider);
    CKTBRecord *record = nullptr;
    if (auto *field = dynamic_cast<CKTBField *>(provider)) {
        // A field starts from the record it belongs to, and a provider with a record starts from
        // that. A provider that works on a table starts from the record holding it if the table is
        // nested (kind 2), otherwise from the table's first record; an empty table leaves no start
        // and no edges.
        record = field->ownerRecord();
    } else if (owner) {
        record = owner->recordObject();
        if (!record) {
            CKTBTable *table = owner->tableObject();
            if (table && table->tableKind() == 2)
                record = table->ownerRecord();
            else if (table && table->recordCount() > 0)
                record = table->recordAt(0);
        }
    }
    CKTBSchemaRefGraph *g = inBranch ? branch : main;
    KInterfaceObject *dependant = objectOf(provider);
    // With two steps, step 0 is read on the start record R0, its field's master record is R1, and
    // step 1 is read on R1. The walk stops as soon as a step leads to no record, so later steps
    // get no edge.
    for (int32_t j = 0; j < steps && record && g; ++j) {
        auto *step = dynamic_cast<CKTBFieldSchema *>(ref->pathField(j));
        if (!step) {
            // An empty step leads from a nested table's record to the record holding it.
            CKTBTable *table = record->ownerTable();
            record = table && table->tableKind() == 2 ? table->ownerRecord() : nullptr;
            continue;
        }
        CKTBField *field = record->fieldAt(step->index());
        // These edges join run-time fields rather than field schemas, so they hold for the records
        // the path crosses at this moment.
        if (ktbCanChangeTarget(step))
            g->link(field, dependant, nullptr, -1, false);
        IKTBRecord *next = field ? field->masterRecord() : nullptr;
        record = next ? dynamic_cast<CKTBRecord *>(next) : nullptr;
        // masterRecord() hands out a reference, which is given back once the record object has
        // been taken from it.
        if (next)
            next->Release();
    }
}
} // namespace

namespace {
bool isNestedTable(CKTBTable *table) { return table && table->tableKind() == 2; }

// F -> S -> macro for a macro of a nested table (S standing for all macros over F), else
// F -> macro.
void linkThroughSymbol(CKTBSchemaRefGraph *main, CKTBFieldSchema *field, KInterfaceObject *symbol,
                       KInterfaceObject *macro, bool nested)
{
    if (!field)
        return;
    if (!nested || !symbol) {
        main->link(field, macro, nullptr, -1, false);
        return;
    }
    // Asked before the link below, which would create the symbol and hide that it is new. Three
    // macros over one nested field thus give three edges from the symbol but a single one from the
    // field.
    bool existed = false;
    main->findOrAddVertice(symbol, &existed);
    main->link(symbol, macro, nullptr, -1, false);
    if (!existed)
        main->link(field, symbol, nullptr, -1, false);
}

// Links a run-time macro to the schema objects it stems from. Provider kinds not listed have no
// such sources and add nothing.
void registerRuntimeMacro(CKTBSchemaRefGraph *main, CKTBSchemaRefGraph *condition, CKTBSchemaRefGraph *branch,
                          IKTBProvider *target, IKTBProvider *provider)
{
    switch (target->providerKind()) {
    case pkCustomMacro: {
        auto *macro = dynamic_cast<CKTBCustomMacro *>(target);
        CKTBCustomMacroDef *definition = macro ? macro->definitionObject() : nullptr;
        if (!definition)
            return;
        bool existed = false;
        // Only a macro of a table that is not nested, with a definition at record level 0, hangs
        // directly on its definition. All others go through the definition's symbol.
        if (!isNestedTable(macro->tableObject()) && definition->recordLevel() == 0) {
            main->findOrAddVertice(definition, &existed);
            main->link(definition, macro, nullptr, -1, false);
        } else {
            CKTBCustomMacroDefSymbol *symbol = definition->symbol();
            if (!symbol)
                return;
            main->findOrAddVertice(symbol, &existed);
            main->link(symbol, macro, nullptr, -1, false);
            // A known symbol already has its edge from the definition, and the definition's
            // expression was dealt with at that time.
            if (existed)
                return;
            // The flag is reused: from here on it tells whether the definition, not the symbol,
            // was known, which decides about registering its expression.
            main->findOrAddVertice(definition, &existed);
            main->link(definition, symbol, nullptr, -1, false);
        }
        if (!existed)
            registerExpression(main, condition, branch, definition->parser(), definition,
                               definition->optimalNodes());
        return;
    }
    case pkRowRefMacro: {
        auto *macro = dynamic_cast<CKTBRowRefMacro *>(target);
        CKTBFieldSchema *field = macro && macro->definitionObject() ? macro->definitionObject()->field() : nullptr;
        if (field)
            linkThroughSymbol(main, field, field->rowRefMacroSymbol(), macro, isNestedTable(macro->tableObject()));
        return;
    }
    case pkConditionMacro: {
        auto *macro = dynamic_cast<CKTBConditionMacro *>(target);
        CKTBConditionMacroDef *definition = macro ? macro->definitionObject() : nullptr;
        CKTBFieldSchema *field = definition ? definition->field() : nullptr;
        if (!field)
            return;
        linkThroughSymbol(main, field, field->conditionMacroSymbol(), macro, isNestedTable(macro->tableObject()));
        // Parameters are linked to the provider using the macro, not to the macro itself, matching
        // what registerConditionMacroRef does with its owner.
        registerDefinitionRefs(condition, branch, definition, objectOf(provider));
        return;
    }
    case pkKeyValueMacro: {
        auto *macro = dynamic_cast<CKTBKeyValueMacro *>(target);
        CKTBRecord *key = macro ? macro->keyRecord() : nullptr;
        CKTBFieldSchema *value = key ? macro->valueField() : nullptr;
        // The source is one field of the key record, so the macro depends on that record's value
        // and not on the whole column.
        if (value)
            main->link(key->fieldAt(value->index()), macro, nullptr, -1, false);
        return;
    }
    default:
        return;
    }
}
} // namespace

// Records at run time that provider has read target. The edge between them carries no reference;
// ref only supplies the path, whose steps are linked to the provider separately.
void registerProviderRef(CKTBSchemaRefGraph *main, CKTBSchemaRefGraph *condition, CKTBSchemaRefGraph *branch,
                         CKTBRefInfo *ref, IKTBProvider *target, IKTBProvider *provider, bool inBranch)
{
    Q_UNUSED(condition);
    CKTBSchemaRefGraph *g = inBranch ? branch : main;
    if (!g || !target || !provider)
        return;
    CKTBSchemaRefVertice *tv = g->findOrAddVertice(objectOf(target));
    CKTBSchemaRefVertice *pv = tv ? g->findOrAddVertice(objectOf(provider)) : nullptr;
    if (!tv || !pv)
        return;
    // A target counts as known once it has any edge in this graph, in either direction. This has
    // to be read before the new edge is added, since afterwards it would hold for every target and
    // no macro would get its sources registered.
    const bool existed = tv->edgeCount() > 0 || tv->refVerticeCount() > 0;
    tv->pushEdgeInfo(nullptr, -1, false);
    g->addEdge(tv, pv);
    if (ref)
        registerRecordPath(main, branch, ref, provider, inBranch);
    // A macro's own sources enter the main graph once, when its vertex is new.
    if (!existed && main)
        registerRuntimeMacro(main, condition, branch, target, provider);
}

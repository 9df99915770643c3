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
#include "ktbexprfieldschema.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbindexfiles.h"
#include "ktbmacrodefs.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbmodifyrules.h"
#include "ktbruledefs.h"
#include "ktbproviders.h"
#include "ktbrecord.h"
#include "ktbschemarefgraph.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbtempproviders.h"
#include <memory>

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
// CKTBDynamicRefVertice, CKTBDynamicRefGraph

CKTBDynamicRefVertice::CKTBDynamicRefVertice(IKTBProvider *provider) : m_provider(provider) { m_provider->AddRef(); }

CKTBDynamicRefVertice::~CKTBDynamicRefVertice() { m_provider->Release(); }

CKTBCustomVertice *CKTBDynamicRefGraph::createVertice(KTBGraphKey key)
{
    return new CKTBDynamicRefVertice(reinterpret_cast<IKTBProvider *>(key));
}

void CKTBDynamicRefGraph::addDependency(IKTBProvider *from, IKTBProvider *to)
{
    CKTBCustomVertice *a = addVertice(reinterpret_cast<quintptr>(from));
    CKTBCustomVertice *b = addVertice(reinterpret_cast<quintptr>(to));
    doAddEdge(a, b);
}

// ---------------------------------------------------------------------------------------------
// CKTBProviderRefresher: collecting

CKTBProviderRefresher::CKTBProviderRefresher(CKTBContext *context)
    : m_context(context), m_graph(new CKTBDynamicRefGraph()), m_collected(new CKTBProviderObjectList(true))
{
}

CKTBProviderRefresher::~CKTBProviderRefresher()
{
    delete m_collected;
    delete m_graph;
}

void CKTBProviderRefresher::collect()
{
    CKTBProviderList &pending = m_context->pendingProviders();
    try {
        for (int i = 0; i < pending.count(); ++i) {
            IKTBProvider *p = pending[i];
            if (!p || m_visited.contains(p))
                continue;
            m_visited.insert(p);
            switch (p->providerKind()) {
            case pkField:
                collectField(static_cast<CKTBField *>(p));
                break;
            case pkCustomMacro:
            case pkRowRefMacro:
            case pkConditionMacro:
                if (CKTBSchemaRefVertice *v = m_context->mainRefGraph->findVertice(dynamic_cast<KInterfaceObject *>(p)))
                    expandCustomMacro(p, v);
                m_collected->append(p);
                break;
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
        m_visited.clear();
        m_expanded.clear();
        throw;
    }
    m_visited.clear();
    m_expanded.clear();
}

void CKTBProviderRefresher::collectField(CKTBField *field)
{
    if (!inTable(field))
        return;
    expandFieldVertices(field);
    m_collected->append(field);
}

void CKTBProviderRefresher::expandFieldVertices(CKTBField *field)
{
    CKTBSchemaRefGraph *main = m_context->mainRefGraph;
    CKTBSchemaRefVertice *schemaVertex = main->findVertice(field->schema());
    if (schemaVertex && schemaVertex->hasEdges())
        expandField(field, schemaVertex);
    CKTBSchemaRefVertice *own = main->findVertice(field);
    if (own && own->hasEdges())
        expandField(field, own);
}

void CKTBProviderRefresher::expandField(CKTBField *field, CKTBSchemaRefVertice *vertex)
{
    CKTBRecord *record = field->ownerRecord();
    IKTBProvider *source = field;
    for (int i = 0; i < vertex->edgeCount(); ++i) {
        auto *target = static_cast<CKTBSchemaRefVertice *>(vertex->edges(i));
        CKTBRefInfo *ref = vertex->edgeRefInfo(i);
        const int32_t refIndex = vertex->edgeRefIndex(i);
        switch (target->verticeType()) {
        case CKTBSchemaRefVertice::vtFieldSchema: {
            auto *fs = static_cast<CKTBFieldSchema *>(target->object());
            visitRefRecords(record, ref, fs->tableSchemaObject(), nullptr, [&](CKTBRecord *r) {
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
            const bool recordLevel = definition->recordLevel() != 0;
            QSet<const void *> owners;
            visitRefRecords(record, ref, definition->ownerTableSchema(), nullptr, [&](CKTBRecord *r) {
                const void *owner = recordLevel ? static_cast<const void *>(r) : r->ownerTable();
                if (!owners.contains(owner)) {
                    owners.insert(owner);
                    addCustomMacroOf(source, owner, target, refIndex);
                }
                return true;
            });
            break;
        }
        case CKTBSchemaRefVertice::vtExprEvaluator:
            m_graph->addDependency(source, dynamic_cast<IKTBProvider *>(target->object()));
            break;
        case CKTBSchemaRefVertice::vtModifyRuleDef: {
            // The rule of that definition in every record the change reaches.
            auto *definition = static_cast<CKTBModifyRuleDef *>(target->object());
            visitRefRecords(record, ref, target->tableSchema(), nullptr, [&](CKTBRecord *r) {
                CKTBRecordModifyRuleObjectList *rules = r->modifyRules();
                for (int k = 0; rules && k < rules->count(); ++k)
                    if ((*rules)[k]->definition() == definition)
                        m_graph->addDependency(source, static_cast<IKTBProvider *>((*rules)[k]));
                return true;
            });
            break;
        }
        default:
            // Macros over conditions, row sets and keys and views are reached
            // through the objects of their own layers.
            break;
        }
    }
}

void CKTBProviderRefresher::expandCustomMacro(IKTBProvider *macro, CKTBSchemaRefVertice *vertex)
{
    const QPair<IKTBProvider *, CKTBSchemaRefVertice *> walked(macro, vertex);
    if (m_expanded.contains(walked))
        return;
    m_expanded.insert(walked);
    for (int i = 0; i < vertex->edgeCount(); ++i) {
        auto *target = static_cast<CKTBSchemaRefVertice *>(vertex->edges(i));
        switch (target->verticeType()) {
        case CKTBSchemaRefVertice::vtField:
            addField(macro, static_cast<CKTBField *>(target->object()));
            break;
        case CKTBSchemaRefVertice::vtCustomMacro:
            expandCustomMacro(macro, target);
            break;
        case CKTBSchemaRefVertice::vtExprEvaluator:
            m_graph->addDependency(macro, dynamic_cast<IKTBProvider *>(target->object()));
            break;
        case CKTBSchemaRefVertice::vtFieldSchema: {
            CKTBProvider *provider = asProvider(macro);
            CKTBRecord *owner = provider ? provider->recordObject() : nullptr;
            auto *fs = static_cast<CKTBFieldSchema *>(target->object());
            const int32_t refIndex = vertex->edgeRefIndex(i);
            visitRefRecords(owner, vertex->edgeRefInfo(i), fs->tableSchemaObject(), nullptr, [&](CKTBRecord *r) {
                addFieldOfRecord(macro, r, target, refIndex);
                return true;
            });
            break;
        }
        default:
            break;
        }
    }
}

void CKTBProviderRefresher::addField(IKTBProvider *source, CKTBField *field)
{
    if (!field)
        return;
    m_graph->addDependency(source, field);
    if (m_visited.contains(field))
        return;
    m_visited.insert(field);
    expandFieldVertices(field);
}

void CKTBProviderRefresher::addFieldOfRecord(IKTBProvider *source, CKTBRecord *record, CKTBSchemaRefVertice *target,
                                             int32_t refIndex)
{
    auto *fs = static_cast<CKTBFieldSchema *>(target->object());
    CKTBField *field = record->fieldObject(fs->index());
    const bool madeHere = !field;
    if (madeHere)
        field = record->fieldAt(fs->index());
    if (!field)
        return;
    if (ktbFieldExpression(field) && ktbFieldUsesRef(field, refIndex)) {
        m_graph->addDependency(source, field);
        if (!m_visited.contains(field)) {
            m_visited.insert(field);
            expandFieldVertices(field);
        }
        return;
    }
    if (madeHere) {
        // Nothing depends on it: the record forgets it again.
        field->AddRef();
        field->Release();
    }
}

void CKTBProviderRefresher::addCustomMacroOf(IKTBProvider *source, const void *owner, CKTBSchemaRefVertice *target,
                                             int32_t refIndex)
{
    CKTBContainedMacro *contained = m_context->customMacros()->findMacro(owner, target->object());
    auto *macro = dynamic_cast<CKTBProvider *>(contained);
    if (!macro || (refIndex != -1 && !macro->isRefUsed(refIndex)))
        return;
    IKTBProvider *p = macro;
    m_graph->addDependency(source, p);
    if (m_visited.contains(p))
        return;
    m_visited.insert(p);
    if (CKTBSchemaRefVertice *own = m_context->mainRefGraph->findVertice(macro))
        expandCustomMacro(p, own);
}

// ---------------------------------------------------------------------------------------------
// Refreshing

namespace {
// What a refresh changed, so that a failure can put every value back.
class CKTBRefreshUndoLog {
public:
    ~CKTBRefreshUndoLog()
    {
        for (Entry &e : m_entries)
            release(e);
    }

    void save(IKTBProvider *p)
    {
        Entry e;
        if (CKTBField *field = asField(p)) {
            CKTBRecord *record = field->ownerRecord();
            CKTBFieldSchema *fs = field->schema();
            e.status = record->statusByte(fs);
            if (!(e.status & (KTBSlot::Null | KTBSlot::Invalid)))
                e.value = record->fieldAsVariant(fs);
        } else if (auto *evaluator = dynamic_cast<CKTBExprEvaluator *>(p)) {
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
            return;
        }
        e.provider = p;
        p->AddRef();
        m_entries.push_back(e);
    }

    // Newest first, so a provider refreshed twice ends with its first saved state.
    void restore() noexcept
    {
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
            try {
                if (CKTBField *field = asField(it->provider)) {
                    CKTBRecord *record = field->ownerRecord();
                    if (!record)
                        continue;
                    record->storeVariant(field->schema(), it->value);
                    record->setStatusByte(field->schema(), it->status);
                } else if (auto *evaluator = dynamic_cast<CKTBExprEvaluator *>(it->provider)) {
                    evaluator->setValue(it->data);
                    if (it->data && it->isNull)
                        it->data->setIsNull(true);
                    else if (it->data && it->value.isValid())
                        it->data->setAsVariant(it->value);
                }
            } catch (...) {
                // Putting a value back must not stop the others from going back.
            }
        }
    }

private:
    struct Entry {
        IKTBProvider *provider = nullptr;
        uint8_t status = 0;
        QVariant value;
        IKXPData *data = nullptr;
        bool isNull = false;
    };
    static void release(Entry &e)
    {
        if (e.data)
            e.data->Release();
        if (e.provider)
            e.provider->Release();
    }
    std::vector<Entry> m_entries;
};

bool appliesUpdates(CKTBField *field)
{
    CKTBFieldSchema *fs = field->schema();
    switch (field->fieldKind()) {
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
// Refreshes the lone providers and then the ordered ones, each once, on the calling thread.
class CKTBRefreshProvidersHandler {
public:
    CKTBRefreshProvidersHandler(CKTBContext *context, CKTBProviderObjectList &providers, CKTBRefreshUndoLog &log)
        : m_context(context), m_providers(providers), m_log(log)
    {
    }

    void execute()
    {
        for (IKTBProvider *p : m_providers)
            refreshProvider(p);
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
                appliesUpdates(field) && table->commandEnabled() ? field->saveValueToStream() : nullptr);
            m_log.save(p);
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

private:
    CKTBContext *m_context;
    CKTBProviderObjectList &m_providers;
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

void notifyFieldChanges(CKTBContext *context, CKTBProviderObjectList &providers)
{
    if (context->switchingMode())
        return;
    QSet<CKTBField *> assigned;
    for (IKTBProvider *p : providers) {
        CKTBField *field = asField(p);
        if (!field || field->fieldKind() != fkExpr || !field->ownerRecord())
            continue;
        CKTBRecord *record = field->ownerRecord();
        const uint8_t status = record->statusByte(field->schema());
        if (status & KTBSlot::WorkMark) {
            assigned.insert(field);
            record->setStatusByte(field->schema(), status & ~KTBSlot::WorkMark);
        }
    }
    for (IKTBProvider *p : providers) {
        CKTBField *field = asField(p);
        if (!inTable(field))
            continue;
        if (assigned.contains(field))
            field->ownerTable()->fireAfterUpdateField(field, 1);
        field->ownerTable()->fireAfterUpdateField(field, 0);
    }
}
} // namespace

void CKTBProviderRefresher::refresh()
{
    // The order: providers without dependants first, then every vertex after everything it
    // depends on. Each provider occurs once.
    CKTBProviderObjectList providers(true);
    CKTBCustomGraph::VerticeVector start;
    QSet<IKTBProvider *> seen;
    for (IKTBProvider *p : *m_collected) {
        if (seen.contains(p))
            continue;
        seen.insert(p);
        if (CKTBDynamicRefVertice *v = m_graph->findVertice(p))
            start.append(v);
        else
            providers.append(p);
    }
    if (start.count() > 0) {
        CKTBCustomGraph::VerticeVector out;
        try {
            m_graph->sortFrom(start, out);
        } catch (const KTBGraphCircularRefException &e) {
            raiseCircular(e);
        }
        for (int i = out.count() - 1; i >= 0; --i)
            providers.append(static_cast<CKTBDynamicRefVertice *>(out[i])->provider());
    }
    m_context->refreshOrderCount = providers.count();

    CKTBRefreshUndoLog log;
    try {
        CKTBTempProviderHold hold(m_context->tempProviders());
        CKTBRefreshProvidersHandler handler(m_context, providers, log);
        handler.execute();
        m_context->runDeferredRules();
        notifyFieldChanges(m_context, providers);
        for (IKTBProvider *p : providers)
            if (p->providerKind() == pkExprEvaluator)
                if (auto *evaluator = dynamic_cast<CKTBExprEvaluator *>(p))
                    evaluator->fireRefreshValue();
    } catch (...) {
        log.restore();
        throw;
    }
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
        for (CKTBField *field : *work)
            field->calculate();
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

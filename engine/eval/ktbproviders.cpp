/*
 * Binds a provider whose value comes from a compiled expression to the fields and macros that the
 * expression reads with the current data, and supplies default reads for simpler providers.
 * Binding prepares the provider, walks the expression tree to find the references in use, stores
 * them as a mask in the provider's own cell, and then attaches those references. The walk
 * calculates conditions on the live parser, with variable values supplied from the record or
 * table. Unbinding consults the same mask to give macro uses back and only then frees it, so the
 * parser's reference count must not change between the two. Macros are reached through one shared
 * table of function pointers, which has to be set before a macro reference can yield anything.
 */
#include "ktbproviders.h"
#include "ki18n.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbkeyvalues.h"
#include "ktblazynodes.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbrecord.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtempproviders.h"
#include "kxpfunction.h"
#include "kxpfunctionnode.h"
#include "kxpnode.h"
#include "kxpnodes.h"
#include <QUuid>
#include <cmath>

namespace {
// Shared by all providers; while its pointers are null, acquireMacro yields null and detachRef
// does nothing.
KTBProviderMacroServices g_macroServices;

bool sameName(const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Empty for a node that is no function call or has no function object, so a comparison with "IIF"
// or "CASE" simply fails.
QString functionName(CKXPCustomNode *n)
{
    auto *call = dynamic_cast<CKXPFuncNode *>(n);
    return call && call->functionObj() ? call->functionObj()->name() : QString();
}

// Walks an expression tree, marking the references its current value reads; evaluates only the
// deciding parts of the recorded "And", "Or", "IIF" and "CASE" nodes.
class CKTBOptimalFuncHandler : public KNoRefInterfaceObject, public IKXPQueryVarValueEvent {
public:
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    CKTBOptimalFuncHandler(CKTBRecord *record, CKTBTable *table, CKTBParser *parser, CKTBOptimalFuncNodes *nodes,
                           std::vector<bool> &used)
        : m_record(record), m_table(table), m_parser(parser), m_nodes(nodes), m_used(used)
    {
    }

    // Recursive descent in which a variable node marks its reference and a recorded node prunes
    // the branches its current values rule out. Marks are only ever added, so a reference read in
    // two places stays used if either place is reached.
    void walk(CKXPCustomNode *n)
    {
        if (!n)
            return;
        switch (n->nodeType()) {
        case ntVariable: {
            const int32_t tag = n->tag();
            // The tag of a variable node is the index of its reference in the parser, the same
            // index used for refInfos and for the mask. A tag outside the list marks nothing.
            if (tag >= 0 && size_t(tag) < m_used.size())
                m_used[size_t(tag)] = true;
            return;
        }
        case ntLeftUnaryOperator:
        case ntRightUnaryOperator:
            if (auto *unary = dynamic_cast<CKXPUnaryOperatorNode *>(n))
                walk(unary->operandObj());
            return;
        case ntBinaryOperator: {
            auto *bin = static_cast<CKXPBinaryOperatorNode *>(n);
            // An operator that is not recorded gets no pruning: both operands count as read, and
            // nothing is calculated here.
            if (!m_nodes->find(n)) {
                walk(bin->leftNodeObj());
                walk(bin->rightNodeObj());
                return;
            }
            const QString op = bin->binaryOperatorObj() ? bin->binaryOperatorObj()->name() : QString();
            if (sameName(op, "And")) {
                walk(bin->leftNodeObj());
                // The left side was marked first because it is read in either case. A null or
                // invalid left side is not true, so the right side of the And then stays unmarked.
                if (isTrue(bin->leftNodeObj()))
                    walk(bin->rightNodeObj());
            } else if (sameName(op, "Or")) {
                walk(bin->leftNodeObj());
                // The mirror case: a null or invalid left side does not settle an Or, so the right
                // side is read as well.
                if (!isTrue(bin->leftNodeObj()))
                    walk(bin->rightNodeObj());
            }
            return;
        }
        case ntFunction: {
            auto *call = dynamic_cast<CKXPFuncNode *>(n);
            if (!call)
                return;
            CKTBOptimalFuncNode *entry = m_nodes->find(n);
            // Without an entry any parameter may be read, so all of them are walked.
            if (!entry) {
                for (int32_t i = 0; i < call->paramCount(); ++i)
                    walk(call->paramsObj()->itemObjs(i));
                return;
            }
            const QString name = functionName(n);
            if (sameName(name, "IIF"))
                walkIIF(call, entry);
            else if (sameName(name, "CASE"))
                walkCase(call, entry);
            return;
        }
        default:
            return;
        }
    }

    // Called back during calc for a variable node's value. The node's tag leads to the reference,
    // the reference to a field and to the record holding it; if that chain breaks, a plain node
    // becomes null instead of keeping the value of an earlier calculation.
    void onQueryVarValue(IKXPVarNode *node, void *) override
    {
        CKTBRefInfo *ref = nullptr;
        const int32_t tag = node->tag();
        if (tag >= 0 && tag < m_parser->refInfoCount())
            ref = m_parser->refInfos(tag);
        CKTBRecord *record = nullptr;
        CKTBFieldSchema *field = nullptr;
        if (ref && static_cast<CKTBRefVarInfo *>(ref)->kind() == rkField) {
            field = static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema();
            // A reference without steps to a field of the record's own table schema is read from
            // the record directly. Others follow the reference's path, starting from the record if
            // there is one, else from the table.
            const bool own = m_record && ref->stepCount() == 0 && field &&
                             field->tableSchemaObject() == m_record->tableSchema();
            record = own ? m_record
                         : m_record ? m_record->resolveRecord(ref) : (m_table ? m_table->resolveRecord(ref) : nullptr);
        }
        const uint8_t type = node->dataType();
        if (isProviderType(type) || isProviderListType(type)) {
            // A node that reads its field live takes the field itself; a plain value would not
            // fit its type.
            if (IKXPData *data = node->data()) {
                recordFieldToExprValue(data, record, field);
                data->Release();
            }
        } else if (!record || !field || record->isFieldNull(field)) {
            node->setAsVariant(QVariant());
            node->setIsNull(true);
        } else {
            node->setAsVariant(record->fieldAsVariant(field));
        }
        // data() hands out a reference, hence the Release. The flag is set whichever way the value
        // was filled in, null included.
        if (IKXPData *data = node->data()) {
            data->setIsAssigned(true);
            data->Release();
        }
    }

private:
    CKXPCustomNode *arg(CKXPFuncNode *call, int32_t i) { return call->paramsObj()->itemObjs(i); }

    // Installs this handler before each calculation, since another evaluation on the same parser
    // may have put its own event there. The context is null because onQueryVarValue ignores it.
    void evaluate(CKXPCustomNode *n)
    {
        IKXPParser *p = m_parser->engineParser();
        p->setOnQueryVarValue(static_cast<IKXPQueryVarValueEvent *>(this));
        p->setQueryVarValueContext(nullptr);
        static_cast<IKXPNode *>(n)->calc();
    }

    // Null and invalid are tested before asBoolean, so such a condition counts as false rather
    // than being converted.
    bool isTrue(CKXPCustomNode *n)
    {
        if (!n)
            return false;
        evaluate(n);
        return !n->isNull() && !n->isInvalid() && n->asBoolean();
    }

    // Parameters are condition and value pairs followed by a default. With 5 parameters the loop
    // takes i = 0 and 2 as conditions with values at 1 and 3, and leaves i = 4 as the default. The
    // first recorded condition that is true ends the walk, so later conditions and the default
    // stay unmarked.
    void walkIIF(CKXPFuncNode *call, CKTBOptimalFuncNode *entry)
    {
        const int32_t count = call->paramCount();
        int32_t i = 0;
        for (; i <= count - 3; i += 2) {
            walk(arg(call, i));
            if (entry->hasPosition(i)) {
                if (isTrue(arg(call, i))) {
                    walk(arg(call, i + 1));
                    return;
                }
            } else {
                // The condition at this position is not recorded, so it is not calculated; its
                // value counts as read and the walk goes on to the next pair. The result may then
                // hold more references than are strictly read.
                walk(arg(call, i + 1));
            }
        }
        if (i < count)
            walk(arg(call, i));
    }

    // Parameter 0 is the selector, then come pairs of compared value and result, then a default.
    // With 6 parameters the loop takes i = 1 and 3, with results at 2 and 4, and leaves 5 as the
    // default.
    void walkCase(CKXPFuncNode *call, CKTBOptimalFuncNode *entry)
    {
        const int32_t count = call->paramCount();
        if (count < 1)
            return;
        CKXPCustomNode *selector = arg(call, 0);
        // The selector is read whichever branch wins, so it is marked unconditionally. It is
        // calculated once here, and its node value is then compared with each recorded candidate
        // in turn.
        walk(selector);
        evaluate(selector);
        int32_t i = 1;
        for (; i <= count - 3; i += 2) {
            walk(arg(call, i));
            if (entry->hasPosition(i)) {
                CKXPCustomNode *compared = arg(call, i);
                evaluate(compared);
                if (equalValues(selector, compared)) {
                    walk(arg(call, i + 1));
                    return;
                }
            } else {
                walk(arg(call, i + 1));
            }
        }
        if (i < count)
            walk(arg(call, i));
    }

    // B is read in A's type.
    static bool equalValues(CKXPCustomNode *a, CKXPCustomNode *b)
    {
        // Nulls are settled before any typed read: two nulls match, a null and a value do not.
        if (a->isNull())
            return b->isNull();
        if (b->isNull())
            return false;
        // Each case joins a plain type code with the code of its provider type (30 to 38), so a
        // live field and a constant of the same kind compare alike. A non-null selector of another
        // type, such as a list, matches nothing, and the walk moves on towards the default.
        switch (a->dataType()) {
        case 10: case 30:
            return a->asInteger() == b->asInteger();
        case 11: case 14: case 31: case 34:
            // The tolerance is absolute: 0.1 + 0.2 and 0.3 differ by about 5.6e-17 and therefore
            // match.
            return std::fabs(a->asFloat() - b->asFloat()) < 1e-12; // no figure summed: a tolerance comparison
        case 12: case 32:
            return a->asString() == b->asString();
        case 13: case 33:
            return a->asBoolean() == b->asBoolean();
        case 17: case 35:
            return a->asInt64() == b->asInt64();
        case 18: case 36:
            return a->asVariant() == b->asVariant();
        case 19: case 37:
            return a->asGUID() == b->asGUID();
        case 70: case 38:
            return a->asUInt64() == b->asUInt64();
        default:
            return false;
        }
    }

    CKTBRecord *m_record;
    CKTBTable *m_table;
    CKTBParser *m_parser;
    CKTBOptimalFuncNodes *m_nodes;
    // Refers to the caller's vector, so the handler must not outlive it; its size bounds the tags
    // that can be marked.
    std::vector<bool> &m_used;
};

// Searches the subtree for a variable node whose reference is this very object, compared by
// pointer. The found flag is shared by the whole recursion and stops further descent after the
// first hit; the caller must start it as false.
void collectVarRefs(CKTBParser *parser, CKXPCustomNode *n, CKTBRefInfo *ref, bool &found)
{
    if (!n || found)
        return;
    if (n->nodeType() == ntVariable) {
        found = parser->nodeRef(n) == ref;
        return;
    }
    if (auto *call = dynamic_cast<CKXPFuncNode *>(n)) {
        for (int32_t i = 0; i < call->paramCount(); ++i)
            collectVarRefs(parser, call->paramsObj()->itemObjs(i), ref, found);
    } else if (auto *unary = dynamic_cast<CKXPUnaryOperatorNode *>(n)) {
        collectVarRefs(parser, unary->operandObj(), ref, found);
    } else if (n->nodeType() == ntBinaryOperator) {
        collectVarRefs(parser, n->leftNodeObj(), ref, found);
        collectVarRefs(parser, n->rightNodeObj(), ref, found);
    }
}
} // namespace

// Copies the table. The pointers are looked up at each acquire and release, not remembered per
// provider.
void ktbSetProviderMacroServices(const KTBProviderMacroServices &services) { g_macroServices = services; }

std::vector<bool> ktbUsedRefList(CKTBRecord *record, CKTBTable *table, CKTBParser *parser, CKTBOptimalFuncNodes *nodes)
{
    std::vector<bool> used;
    // With no recorded nodes there is nothing to prune, and the empty list tells the caller to
    // treat every reference as used.
    if (!parser || !nodes || nodes->count() == 0)
        return used;
    used.assign(size_t(parser->refInfoCount()), false);
    CKTBTable *owner = record ? record->ownerTable() : table;
    CKTBContext *context = owner ? owner->context() : nullptr;
    CKTBTempProviderHold hold(context ? context->tempProviders() : nullptr);
    IKXPParser *engineParser = parser->engineParser();
    if (!engineParser)
        return std::vector<bool>();
    // The parser's own evaluation installs its event again; restore what was there anyway.
    IKXPQueryVarValueEvent *previousEvent = engineParser->onQueryVarValue();
    void *previousContext = engineParser->queryVarValueContext();
    CKTBOptimalFuncHandler handler(record, record ? nullptr : table, parser, nodes, used);
    try {
        handler.walk(CKXPCustomNode::fromInterface(parser->rootNode()));
    } catch (...) {
        // A calculation can throw, and the handler is a local object: leaving it installed would
        // give the parser a dangling event pointer.
        engineParser->setOnQueryVarValue(previousEvent);
        engineParser->setQueryVarValueContext(previousContext);
        throw;
    }
    engineParser->setOnQueryVarValue(previousEvent);
    engineParser->setQueryVarValueContext(previousContext);
    // A list with a gap is returned as it is, while a complete one becomes the empty list. For
    // example {true, false, true} is kept, but {true, true} turns into {}, which spares the
    // provider a mask.
    for (bool entry : used)
        if (!entry)
            return used;
    return std::vector<bool>();
}

bool ktbIsDecidingRef(CKTBParser *parser, CKTBOptimalFuncNodes *nodes, CKTBRefInfo *ref)
{
    if (!nodes)
        return false;
    if (nodes->containsRef(ref))
        return true;
    // containsRef did not report the reference, so the selectors of recorded CASE calls are
    // searched too; parameter 0 is the selector, as in walkCase.
    for (int i = 0; i < nodes->count(); ++i) {
        CKXPCustomNode *n = CKXPCustomNode::fromInterface(nodes->items(i)->node());
        auto *call = dynamic_cast<CKXPFuncNode *>(n);
        if (!call || !sameName(functionName(n), "CASE") || call->paramCount() < 1)
            continue;
        bool found = false;
        collectVarRefs(parser, call->paramsObj()->itemObjs(0), ref, found);
        if (found)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// CKTBCustomProvider

HRESULT CKTBCustomProvider::_QueryInterface(REFIID iid, void **out)
{
    // The cast picks the IKTBProvider part, whose address can differ from that of the object. The
    // caller receives one reference.
    if (iid == IID_IKTBProvider) {
        *out = static_cast<IKTBProvider *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

void CKTBCustomProvider::raiseDisabled()
{
    ktbError(getKTBi18nStr(KTBMsg::OperationDisabledForType), KTBCode::OperationDisabledForType);
}

// Goes through the virtual name(), so a subclass that overrides only name() gets a matching
// caption and, by providerKey, a matching key.
QString CKTBCustomProvider::caption() { return static_cast<IKTBProvider *>(this)->name(); }

// The database is found through the table. The caller owns the added reference, in contrast to
// tableObject(), which lends its pointer; null when there is no table or no owner.
IKTBDatabase *CKTBCustomProvider::database()
{
    CKTBTable *t = tableObject();
    CKTBDatabase *db = t ? t->ownerDatabase() : nullptr;
    if (!db)
        return nullptr;
    db->AddRef();
    return static_cast<IKTBDatabase *>(db);
}

IKTBTable *CKTBCustomProvider::table()
{
    CKTBTable *t = tableObject();
    if (!t)
        return nullptr;
    t->AddRef();
    return static_cast<IKTBTable *>(t);
}

QString CKTBCustomProvider::providerKey() { return static_cast<IKTBProvider *>(this)->name(); }
// The typed reads raise by default, and a subclass overrides those its data type supports. No
// return is needed, since raiseDisabled never returns.
QString CKTBCustomProvider::asString() { raiseDisabled(); }
double CKTBCustomProvider::asFloat() { raiseDisabled(); }
int32_t CKTBCustomProvider::asInteger() { raiseDisabled(); }
int64_t CKTBCustomProvider::asInt64() { raiseDisabled(); }
uint64_t CKTBCustomProvider::asUInt64() { raiseDisabled(); }
GUID CKTBCustomProvider::asGUID() { raiseDisabled(); }
bool CKTBCustomProvider::asBoolean() { raiseDisabled(); }
QString CKTBCustomProvider::expression() { return static_cast<IKTBProvider *>(this)->asString(); }

// Chooses the typed read from the category of the data type. An illegal value raises first, and a
// null one gives an empty variant before any typed read is tried.
QVariant CKTBCustomProvider::asVariant()
{
    IKTBProvider *self = this;
    if (self->isIllegal())
        raiseDisabled();
    if (self->isNull())
        return QVariant();
    const int32_t type = self->dataType();
    switch (dataTypeCategory(KTBDataType(type))) {
    case dcInteger:
        return QVariant(int(self->asInteger()));
    case dcFloat:
    case dcDateTime:
        return QVariant(self->asFloat());
    case dcText:
        return QVariant(self->asString());
    case dcBoolean:
        return QVariant(self->asBoolean());
    case dcInt64:
        // Signed and unsigned 64-bit types share this category, so the exact type decides. Read as
        // signed, a value of 2^63 or more would come out negative.
        if (type == dtUInt64)
            return QVariant(qulonglong(self->asUInt64()));
        return QVariant(qlonglong(self->asInt64()));
    case dcBlob:
        // Does not return, so control cannot fall into the GUID case.
        raiseDisabled();
    case dcGUID: {
        const GUID g = self->asGUID();
        return QVariant(QUuid(g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                              g.Data4[5], g.Data4[6], g.Data4[7]));
    }
    default:
        return QVariant();
    }
}

// ---------------------------------------------------------------------------------------------
// CKTBProvider

CKTBTableSchema *CKTBProvider::tableSchemaObject()
{
    CKTBTable *t = tableObject();
    return t ? t->schema() : nullptr;
}

// Derived from the record; a provider that belongs to a table and has no record must override
// this, or it has no table, schema or context.
CKTBTable *CKTBProvider::tableObject()
{
    CKTBRecord *r = recordObject();
    return r ? r->ownerTable() : nullptr;
}

// prepare runs first, so that whatever a subclass sets up there is ready when attachRefs asks for
// the parser and the mask cell.
void CKTBProvider::bind()
{
    prepare();
    attachRefs();
}

void CKTBProvider::unbind(bool discardMacros)
{
    // Detaching still needs the parser and the mask, so cleanup has to come last.
    detachRefs(discardMacros);
    cleanup();
}

CKTBContext *CKTBProvider::context()
{
    CKTBTable *t = tableObject();
    return t ? t->context() : nullptr;
}

bool CKTBProvider::isRefUsed(int32_t index)
{
    quintptr *cell = refMaskCell();
    // No mask means no restriction: a provider without a cell, or with a zero in it, uses all its
    // references.
    if (!cell || *cell == 0)
        return true;
    CKTBParser *p = parser();
    const int32_t n = p ? p->refInfoCount() : 0;
    if (index < 0 || index >= n)
        return false;
    // The reference count alone tells how the cell is to be read. Up to 32 it holds bits, so 5
    // (binary 101) means references 0 and 2; above that it is a pointer to one byte per reference.
    // The limit must agree with computeUsedMask and detachRefs.
    if (n <= 32)
        return (*cell >> index) & 1u;
    return reinterpret_cast<const uint8_t *>(*cell)[index] != 0;
}

void CKTBProvider::computeUsedMask()
{
    // The cell is overwritten without freeing its content, so a byte array from an earlier binding
    // must already have been released by detachRefs.
    quintptr *cell = refMaskCell();
    if (!cell)
        return;
    *cell = 0;
    CKTBOptimalFuncNodes *nodes = optimalNodes();
    if (!nodes)
        return;
    CKTBRecord *r = recordObject();
    const std::vector<bool> used = ktbUsedRefList(r, r ? nullptr : tableObject(), parser(), nodes);
    if (used.empty())
        return;
    const size_t n = used.size();
    // A quintptr may be only 32 bits wide, so longer lists move to an array that the cell owns.
    if (n > 32) {
        auto *bytes = new uint8_t[n];
        for (size_t i = 0; i < n; ++i)
            bytes[i] = used[i] ? 1 : 0;
        *cell = reinterpret_cast<quintptr>(bytes);
    } else {
        quintptr bits = 0;
        for (size_t i = 0; i < n; ++i)
            if (used[i])
                bits |= quintptr(1) << i;
        *cell = bits;
    }
}

// An expression without references is constant: it is evaluated once and stored. In that case, as
// without a parser, the attached flag is not set here, and a later detachRefs has nothing to undo.
void CKTBProvider::attachRefs()
{
    CKTBParser *p = parser();
    if (!p) {
        setConstantValue(nullptr);
        return;
    }
    if (p->refInfoCount() == 0) {
        setConstantValue(p->evaluate(nullptr));
        return;
    }
    // Must precede the loop: the mask decides which references are attached, and detachRefs relies
    // on the same mask to release exactly those.
    computeUsedMask();
    CKTBOptimalFuncNodes *nodes = optimalNodes();
    quintptr *cell = refMaskCell();
    const bool masked = cell && *cell != 0;
    for (int32_t i = 0; i < p->refInfoCount(); ++i) {
        if (masked && !isRefUsed(i))
            continue;
        CKTBRefInfo *ref = p->refInfos(i);
        // Marks a field whose change can select another branch, and with it another set of used
        // references, as opposed to one that only changes the value.
        const bool watch = nodes && static_cast<CKTBRefVarInfo *>(ref)->kind() == rkField &&
                           ktbIsDecidingRef(p, nodes, ref);
        attachRef(ref, watch);
    }
    setRefsAttached(true);
}

void CKTBProvider::attachRef(CKTBRefInfo *ref, bool watch)
{
    const bool isField = static_cast<CKTBRefVarInfo *>(ref)->kind() == rkField;
    // A macro is acquired even if the provider tracks no dependencies, because the acquisition
    // counts a use that detachRef gives back later.
    IKTBProvider *source = isField ? nullptr : acquireMacro(ref);
    if (!tracksDependencies())
        return;
    if (isField) {
        CKTBRecord *r = recordObject();
        CKTBTable *t = r ? nullptr : tableObject();
        CKTBFieldSchema *field = static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema();
        // A field of the provider's own record needs no path.
        const bool own = r && ref->stepCount() == 0 && field && field->tableSchemaObject() == r->tableSchema();
        CKTBRecord *target = own ? r : r ? r->resolveRecord(ref) : (t ? t->resolveRecord(ref) : nullptr);
        if (target && field)
            source = static_cast<IKTBProvider *>(target->fieldAt(field->index()));
    }
    CKTBContext *ctx = context();
    if (!source || !ctx)
        return;
    // Keeps the source alive during registration; this temporary reference is dropped on the
    // normal path and on an exception alike.
    source->AddRef();
    try {
        ctx->registerProviderDependency(this, source, ref, watch);
    } catch (...) {
        source->Release();
        throw;
    }
    source->Release();
}

IKTBProvider *CKTBProvider::acquireMacro(CKTBRefInfo *ref)
{
    // These kinds must match the list in detachRef, so that each use counted here can be returned.
    // Field references yield null, as attachRef finds their source itself.
    switch (static_cast<CKTBRefVarInfo *>(ref)->kind()) {
    case rkConditionMacro:
    case rkTableCustomMacro:
    case rkRecordCustomMacro:
    case rkKeyValueMacro:
    case rkRowRefMacro:
        return g_macroServices.acquireMacro ? g_macroServices.acquireMacro(this, ref) : nullptr;
    default:
        return nullptr;
    }
}

void CKTBProvider::detachRefs(bool discardMacros)
{
    if (!refsAttached())
        return;
    if (CKTBParser *p = parser()) {
        // Releases in reverse order of attaching, and only the references in the mask; one that
        // was skipped never had a use counted. With discardMacros set no use is given back, but
        // the mask below is still freed.
        if (!discardMacros)
            for (int32_t i = p->refInfoCount() - 1; i >= 0; --i)
                if (isRefUsed(i))
                    detachRef(p->refInfos(i));
        // Freed only after the loop: with the cell at zero, isRefUsed would report every reference
        // as used.
        quintptr *cell = refMaskCell();
        if (cell && *cell != 0) {
            if (p->refInfoCount() > 32)
                delete[] reinterpret_cast<uint8_t *>(*cell);
            *cell = 0;
        }
    }
    setRefsAttached(false);
}

void CKTBProvider::detachRef(CKTBRefInfo *ref)
{
    switch (static_cast<CKTBRefVarInfo *>(ref)->kind()) {
    case rkConditionMacro:
    case rkTableCustomMacro:
    case rkRecordCustomMacro:
    case rkKeyValueMacro:
    case rkRowRefMacro:
        if (g_macroServices.releaseMacro)
            g_macroServices.releaseMacro(this, ref);
        return;
    default:
        return;
    }
}

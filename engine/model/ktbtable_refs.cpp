// What a symbol reference reaches from a table (its table and record), and the table as the
// variable source of an expression compiled for it.
#include "kinterfaceobject.h"
#include "ki18n.h"
#include "kconvert.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbfieldschema.h"
#include "ktbkeyvalues.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbpropertytable.h"
#include "ktbrecord.h"
#include "ktbrefchecks.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "ktbtempproviders.h"
#include "kxpoperatornodeinterfaces.h"

namespace {

// Yields null for a null table as well as for one with no records, so callers can pass an
// unresolved table straight in.
CKTBRecord *firstRecordOf(CKTBTable *table)
{
    return table && table->recordVector().count() > 0 ? table->recordAt(0) : nullptr;
}

// The table as the variable source of one evaluation.
class KTableVarSource : public KNoRefInterfaceObject, public IKXPQueryVarValueEvent {
public:
    // The table is borrowed, not owned; evaluateParser keeps the source on its stack, so it lives
    // no longer than that one call.
    explicit KTableVarSource(CKTBTable *table) : m_table(table) {}
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)
    void onQueryVarValue(IKXPVarNode *node, void *context) override { m_table->queryVarValue(node, context); }

private:
    CKTBTable *m_table;
};
} // namespace

CKTBTable *CKTBTable::resolveTable(CKTBRefInfo *ref)
{
    CKTBTableSchema *target = ref ? ref->schema() : nullptr;
    if (!target)
        return nullptr;
    // A reference with no steps to this table's own schema means this very table, so neither the
    // schema's table object nor a record lookup is needed.
    if (target == m_schema && ref->stepCount() == 0)
        return this;
    // Without an owner field the table stands on its own and its schema supplies it; with one, it
    // exists per record, so the owning record has to be found first.
    CKTBFieldSchema *ownerField = target->ownerFieldSchemaObject();
    if (!ownerField)
        return target->tableObject();
    // A nested table: the one held by the record the reference reaches.
    CKTBRecord *owner = resolveRecord(ref);
    return owner ? owner->nestedTable(ownerField) : nullptr;
}

// Returns null whenever the path cannot be followed, including for each table kind not listed in
// the switch.
CKTBRecord *CKTBTable::resolveRecord(CKTBRefInfo *ref)
{
    if (!ref || !m_schema)
        return nullptr;
    switch (refTableKind(m_schema, ref)) {
    case 1: return tableKind() == tkPropTable ? firstRecordOf(this) : nullptr;
    case 5: return ktbPropertyTableRecord(ref->schema() ? ref->schema()->tableObject() : nullptr);
    case 6: {
        // Step 0 is not followed here. With three steps, the walk starts at the first record of
        // the table owning field 1, takes that record's master through field 1, then that master's
        // master through field 2. With one step there is no field 1, so the result is null.
        auto *field = ref->stepCount() > 1 ? dynamic_cast<CKTBFieldSchema *>(ref->pathField(1)) : nullptr;
        CKTBTableSchema *start = field ? field->tableSchemaObject() : nullptr;
        CKTBRecord *record = firstRecordOf(start ? start->tableObject() : nullptr);
        // A step that is not a field, or a missing master record, makes record null and ends the
        // loop, so a half-followed path never returns an intermediate record.
        for (int32_t i = 1; record && i < ref->stepCount(); ++i) {
            auto *key = dynamic_cast<CKTBFieldSchema *>(ref->pathField(i));
            record = key ? record->masterRecordOf(key) : nullptr;
        }
        return record;
    }
    default: return nullptr;
    }
}

// Runs the compiled expression with this table answering its variables: the engine calls the
// source, which forwards to queryVarValue. A null result means there was no engine parser or
// value() gave none.
IKXPData *CKTBTable::evaluateParser(CKTBParser *parser)
{
    IKXPParser *engineParser = parser ? parser->engineParser() : nullptr;
    if (!engineParser)
        return nullptr;
    KTableVarSource source(this);
    CKTBTempProviderList *held = m_context ? m_context->tempProviders() : nullptr;
    // Each beginHold must be matched by one endHold, on the normal path and in the catch block
    // alike.
    if (held)
        held->beginHold();
    try {
        engineParser->setOnQueryVarValue(static_cast<IKXPQueryVarValueEvent *>(&source));
        // This pointer comes back as the second argument of queryVarValue, which casts it to
        // CKTBParser, so it must be the parser itself.
        engineParser->setQueryVarValueContext(parser);
        engineParser->evaluate(nullptr, nullptr, nullptr);
    } catch (...) {
        engineParser->setOnQueryVarValue(nullptr);
        if (held)
            held->endHold();
        throw;
    }
    // The source is a local, so the engine must drop its pointer before this function returns; the
    // catch block does the same before rethrowing.
    engineParser->setOnQueryVarValue(nullptr);
    if (held)
        held->endHold();
    return parser->value();
}

void CKTBTable::queryVarValue(IKXPVarNode *node, void *references)
{
    auto *parser = static_cast<CKTBParser *>(references);
    CKTBRefVarInfo *ref = parser && node ? parser->nodeRef(node) : nullptr;
    IKXPData *value = node ? node->data() : nullptr;
    // node->data() counts a reference for the caller.
    struct Held {
        // The destructor gives that reference back on every return below, and also if a conversion
        // throws.
        IKXPData *data;
        ~Held()
        {
            if (data)
                data->Release();
        }
    } held{value};
    // A variable the parser has no reference for, or a node without data, evaluates to null
    // instead of stopping the evaluation.
    if (!ref || !value) {
        if (node)
            node->setIsNull(true);
        return;
    }
    switch (ref->kind()) {
    case rkModel: {
        CKTBModel *model = ownerModel();
        value->setAsInterface(model ? static_cast<IUnknown *>(static_cast<IKTBModel *>(model)) : nullptr);
        return;
    }
    case rkDatabase: {
        CKTBDatabase *database = ownerDatabase();
        value->setAsInterface(database ? static_cast<IUnknown *>(static_cast<IKTBDatabase *>(database)) : nullptr);
        return;
    }
    case rkTable: value->setAsInterface(static_cast<IUnknown *>(static_cast<IKTBTable *>(this))); return;
    case rkRecord:
    case rkParam: node->setIsNull(true); return;
    // The cast relies on rkField marking a CKTBRefFieldInfo. The record may be null here when the
    // path leads nowhere.
    case rkField:
        recordFieldToExprValue(value, resolveRecord(ref), static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema());
        return;
    case rkVariable: variableToExprValue(m_context, value, ref); return;
    default: bindMacroReference(m_context, value, ref, nullptr, this); return;
    }
}

// Finding or creating the run-time macro behind a macro reference, and the services through
// which provider binding counts its uses of macros.
#include "ktbcontext.h"
#include "ktbcontainers.h"
#include "ktbkeyvalues.h"
#include "ktbmacroconditionparser.h"
#include "ktbmacrodefs.h"
#include "ktbmacros.h"
#include "ktbrecord.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <memory>

namespace {
// Find only searches the containers and leaves them as they are; Create adds a macro when the
// search fails.
enum class Mode { Find, Create };

// The table a table-level macro runs on, as the source sees the reference: its own table, another
// table named without a path, or the nested table the source record holds or reaches.
CKTBTable *ownerTable(CKTBRecord *record, CKTBTable *table, CKTBRefInfo *ref)
{
    // A record, when given, decides the source table, and the table argument is then ignored.
    CKTBTable *source = record ? record->ownerTable() : table;
    if (!source)
        return nullptr;
    // A reference without target or path names the source's own table.
    if (!ref->schema() && static_cast<CKTBRefVarInfo *>(ref)->stepCount() == 0)
        return source;
    return record ? record->resolveTable(ref) : source->resolveTable(ref);
}

CKTBRecord *ownerRecord(CKTBRecord *record, CKTBTable *table, CKTBRefInfo *ref)
{
    // Without steps the reference means the source record itself. For a table source that is null,
    // and the caller then gets no macro.
    if (static_cast<CKTBRefVarInfo *>(ref)->stepCount() == 0)
        return record;
    return record ? record->resolveRecord(ref) : (table ? table->resolveRecord(ref) : nullptr);
}

// The cast is unchecked, so ref must be a macro reference; lookup makes sure of that by its kind.
// The callers then test the definition's own type with dynamic_cast and give up on a mismatch.
KInterfaceObject *definitionOf(CKTBRefInfo *ref) { return static_cast<CKTBRefMacroInfo *>(ref)->definition(); }

CKTBMacro *asMacro(CKTBContainedMacro *contained) { return dynamic_cast<CKTBMacro *>(contained); }

// A new macro lives in the context's temporary providers until the outermost evaluation ends,
// unless an expression counts a use on it first.
void adopt(CKTBContext *context, CKTBMacro *macro)
{
    // The temporary providers take the macro before the creating reference is dropped; the other
    // way round, the Release could free it at once.
    context->tempProviders()->add(static_cast<IKTBProvider *>(macro));
    macro->Release();
}

// Enters a new macro; a failing binding takes it out again before the error passes on.
CKTBMacro *enter(CKTBContext *context, CKTBMacroContainer *container, const void *owner, CKTBMacro *macro)
{
    // Held by this function while the container works on it, so that the macro still exists when a
    // failed add has to be undone.
    macro->AddRef();
    try {
        container->add(owner, macro);
    } catch (...) {
        // Taken out before the Release, which may free the macro and would leave the container
        // with a dangling entry.
        container->removeMacro(owner, macro);
        macro->Release();
        throw;
    }
    adopt(context, macro);
    return macro;
}

CKTBMacro *customMacro(CKTBContext *context, CKTBRecord *record, CKTBTable *table, CKTBRefInfo *ref, bool &existed,
                       Mode mode, bool recordLevel)
{
    existed = false;
    auto *definition = dynamic_cast<CKTBCustomMacroDef *>(definitionOf(ref));
    if (!definition)
        return nullptr;
    // The owner is kept as an untyped pointer because the container files macros by address,
    // whether a record or a table owns them.
    const void *owner = recordLevel ? static_cast<const void *>(ownerRecord(record, table, ref))
                                    : static_cast<const void *>(ownerTable(record, table, ref));
    if (!owner)
        return nullptr;
    CKTBMacroContainer *container = context->customMacros();
    // Searching by owner and definition first lets references that mean the same macro share one
    // instance. The existed flag tells the caller which case it got.
    if (CKTBMacro *found = asMacro(container->findMacro(owner, definition))) {
        existed = true;
        return found;
    }
    if (mode == Mode::Find)
        return nullptr;
    // The casts must restore the type the owner had above, so both choices hang on the same
    // recordLevel flag: record for true, table for false.
    CKTBMacro *macro = recordLevel
                           ? static_cast<CKTBMacro *>(new CKTBRecordCustomMacro(static_cast<CKTBRecord *>(const_cast<void *>(owner)), definition))
                           : static_cast<CKTBMacro *>(new CKTBTableCustomMacro(static_cast<CKTBTable *>(const_cast<void *>(owner)), definition));
    return enter(context, container, owner, macro);
}

CKTBMacro *keyValueMacro(CKTBContext *context, CKTBRecord *record, CKTBTable *table, CKTBRefInfo *ref, bool &existed,
                         Mode mode)
{
    existed = false;
    auto *definition = dynamic_cast<CKTBKeyValueMacroDef *>(definitionOf(ref));
    CKTBTable *owner = definition ? ownerTable(record, table, ref) : nullptr;
    if (!owner)
        return nullptr;
    CKTBMacroContainer *container = context->keyValueMacros();
    if (CKTBMacro *found = asMacro(container->findMacro(owner, definition))) {
        existed = true;
        return found;
    }
    if (mode == Mode::Find)
        return nullptr;
    CKTBKeyValueMacroSchema *schema = definition->schema();
    // Finds the record whose code field holds the definition's code. Without a schema or a code
    // field the macro is still created, with a null key record.
    CKTBRecord *key = schema && schema->codeField() ? ktbFindKeyValueRecord(owner, schema->codeField(), definition->code())
                                                    : nullptr;
    return enter(context, container, owner, new CKTBKeyValueMacro(owner, key, definition));
}

CKTBMacro *rowRefMacro(CKTBContext *context, CKTBRecord *record, CKTBTable *table, CKTBRefInfo *ref, bool &existed,
                       Mode mode)
{
    existed = false;
    auto *definition = dynamic_cast<CKTBRowRefMacroDef *>(definitionOf(ref));
    CKTBTable *owner = definition ? ownerTable(record, table, ref) : nullptr;
    if (!owner)
        return nullptr;
    CKTBMacroContainer *container = context->rowRefMacros();
    if (CKTBMacro *found = asMacro(container->findMacro(owner, definition))) {
        existed = true;
        return found;
    }
    if (mode == Mode::Find)
        return nullptr;
    // The new macro is filed but not yet computed; ktbBindMacro does that afterwards.
    return enter(context, container, owner, new CKTBRowRefMacro(owner, definition));
}

CKTBMacro *conditionMacro(CKTBContext *context, CKTBRecord *record, CKTBTable *table, CKTBRefInfo *ref, bool &existed,
                          Mode mode)
{
    existed = false;
    auto *definition = dynamic_cast<CKTBConditionMacroDef *>(definitionOf(ref));
    CKTBTable *owner = definition ? ownerTable(record, table, ref) : nullptr;
    if (!owner)
        return nullptr;
    // The same list, in the same order, is used to encode the values, to turn them into text and
    // to free them, so it must not change in between.
    std::vector<CKTBRefParamInfo *> params;
    if (CKTBMacroConditionParser *condition = definition->condition())
        for (int32_t i = 0; i < condition->paramCount(); ++i)
            params.push_back(condition->params(i));
    KTBKeyValues values = nullptr;
    QString text;
    if (definition->hasParams()) {
        // The parameter values come from the source that holds the reference, not from the macro's
        // owner table.
        values = record ? encodeRecordKeyValues(record, params) : encodeRecordKeyValues(table, params);
        // This text tells macros with one definition but different parameter values apart. Two
        // records whose values give the same text share a macro, while different texts get one
        // each.
        text = keyValuesText(params, values);
    }
    // Frees the encoded values on each way out that does not hand them over: a macro was found,
    // Find mode gave up, or something raised. It refers to params, which is declared earlier and
    // therefore outlives it.
    struct Values {
        const std::vector<CKTBRefParamInfo *> &params;
        KTBKeyValues values;
        ~Values()
        {
            if (values)
                freeKeyValues(params, values);
        }
    } held{params, values};
    CKTBConditionMacroContainer *container = context->conditionMacros();
    // A definition without parameters is searched with a null text, so owner and definition alone
    // identify its macro.
    if (CKTBMacro *found = asMacro(container->findMacro(owner, definition, definition->hasParams() ? &text : nullptr))) {
        existed = true;
        return found;
    }
    if (mode == Mode::Find)
        return nullptr;
    // Without an aggregate the macro is a list of the matching records; with one it is a
    // statistic.
    CKTBConditionMacro *macro = definition->aggregate() == maNone
                                    ? static_cast<CKTBConditionMacro *>(new CKTBConditionMacro_List(owner, definition, values))
                                    : static_cast<CKTBConditionMacro *>(new CKTBConditionMacro_Stat(owner, definition, values));
    // Cleared only after construction, so a constructor that raises still leaves the values to the
    // guard.
    held.values = nullptr; // the macro owns them now
    macro->AddRef();
    try {
        container->add(macro);
        // Unlike the other kinds, a condition macro is computed as part of its creation, and a
        // failing computation takes it out of the container again.
        macro->refresh();
    } catch (...) {
        container->removeMacro(macro);
        macro->Release();
        throw;
    }
    adopt(context, macro);
    return macro;
}

CKTBMacro *lookup(CKTBContext *context, CKTBRecord *record, CKTBTable *table, CKTBRefInfo *ref, bool &existed, Mode mode)
{
    existed = false;
    if (!context || !ref)
        return nullptr;
    // Selects the search by the kind of reference; kinds that are not macros give null, which
    // callers treat as nothing to bind.
    switch (static_cast<CKTBRefVarInfo *>(ref)->kind()) {
    case rkConditionMacro: return conditionMacro(context, record, table, ref, existed, mode);
    case rkTableCustomMacro: return customMacro(context, record, table, ref, existed, mode, false);
    case rkRecordCustomMacro: return customMacro(context, record, table, ref, existed, mode, true);
    case rkKeyValueMacro: return keyValueMacro(context, record, table, ref, existed, mode);
    case rkRowRefMacro: return rowRefMacro(context, record, table, ref, existed, mode);
    default: return nullptr;
    }
}

IKTBProvider *acquireFor(CKTBProvider *owner, CKTBRefInfo *ref)
{
    CKTBRecord *record = owner->recordObject();
    // The table is passed on only when the provider has no record, so the source is one or the
    // other.
    CKTBTable *table = record ? nullptr : owner->tableObject();
    CKTBMacro *macro = ktbBindMacro(owner->context(), record, table, ref);
    if (!macro)
        return nullptr;
    // Counted only after the macro is bound and computed, so a binding that raises leaves no use
    // behind. The count keeps the macro beyond the evaluation that created it.
    macro->acquire();
    return static_cast<IKTBProvider *>(macro);
}

void releaseFor(CKTBProvider *owner, CKTBRefInfo *ref)
{
    CKTBRecord *record = owner->recordObject();
    CKTBTable *table = record ? nullptr : owner->tableObject();
    bool existed = false;
    // Find mode keeps a release from creating a macro just to let it go; if none is found, nothing
    // happens.
    if (CKTBMacro *macro = lookup(owner->context(), record, table, ref, existed, Mode::Find))
        if (macro->useCount() > 0)
            macro->release();
}
} // namespace

// This and the next three functions return null without a context and may hand out a macro that is
// not computed yet. Callers that need its value go through ktbBindMacro.
CKTBMacro *findOrCreateTableCustomMacro(CKTBContext *c, CKTBRecord *r, CKTBTable *t, CKTBRefInfo *ref, bool &existed)
{
    return c ? customMacro(c, r, t, ref, existed, Mode::Create, false) : nullptr;
}

CKTBMacro *findOrCreateRecordCustomMacro(CKTBContext *c, CKTBRecord *r, CKTBTable *t, CKTBRefInfo *ref, bool &existed)
{
    return c ? customMacro(c, r, t, ref, existed, Mode::Create, true) : nullptr;
}

CKTBMacro *findOrCreateKeyValueMacro(CKTBContext *c, CKTBRecord *r, CKTBTable *t, CKTBRefInfo *ref, bool &existed)
{
    return c ? keyValueMacro(c, r, t, ref, existed, Mode::Create) : nullptr;
}

CKTBMacro *findOrCreateRowRefMacro(CKTBContext *c, CKTBRecord *r, CKTBTable *t, CKTBRefInfo *ref, bool &existed)
{
    return c ? rowRefMacro(c, r, t, ref, existed, Mode::Create) : nullptr;
}

// A macro created here has already been refreshed, and an error from that refresh reaches the
// caller.
CKTBMacro *findOrCreateConditionMacro(CKTBContext *c, CKTBRecord *r, CKTBTable *t, CKTBRefInfo *ref, bool &existed)
{
    return c ? conditionMacro(c, r, t, ref, existed, Mode::Create) : nullptr;
}

// Returns a macro that is ready to be read, or null if the reference leads to none. The caller
// gets no reference and no counted use, so one that keeps the macro must count a use itself, as
// acquireFor does.
CKTBMacro *ktbBindMacro(CKTBContext *context, CKTBRecord *record, CKTBTable *table, CKTBRefInfo *ref)
{
    bool existed = false;
    CKTBMacro *macro = lookup(context, record, table, ref, existed, Mode::Create);
    if (!macro)
        return nullptr;
    if (!existed) {
        // New condition macros arrive computed and are not computed twice; the other kinds get
        // their first value here.
        if (!macro->isComputed())
            macro->refresh();
    } else if (!macro->isComputed() || static_cast<IKTBProvider *>(macro)->isIllegal()) {
        // A macro found in its container is reused as it stands unless it was never computed or
        // its value is marked illegal.
        macro->refresh();
    }
    return macro;
}

// Hooks acquiring and releasing in as a pair: binding a provider goes through ktbBindMacro,
// unbinding through a search that creates nothing.
void ktbInstallMacroServices()
{
    KTBProviderMacroServices services;
    services.acquireMacro = acquireFor;
    services.releaseMacro = releaseFor;
    ktbSetProviderMacroServices(services);
    // Record-level macros and rules read every reference kind through record evaluation.
    ktbSetRecordParserEvaluator([](CKTBRecord *record, CKTBParser *parser) { return record->evaluateParser(parser); });
}

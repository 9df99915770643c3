/*
 * Compiles the pending custom macros of a set of tables in repeated passes until none is left or a
 * whole pass compiles nothing. Whatever then remains has its parser dropped, and the first of the
 * rest is reported through ktbTableSchemaErrorFmt.
 */
#include "ktbmacrocycles.h"
#include "ki18n.h"
#include "kconvert.h"
#include "ktbdefinitionlists.h"
#include "ktbfieldschema.h"
#include "ktbmacrodefs.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"
#include "ktbtableschema.h"

namespace {
void collectPending(CKTBTableSchema *schema, std::vector<CKTBCustomMacroDef *> &pending)
{
    // A nested table field may hand in a null schema; it adds nothing.
    if (!schema)
        return;
    if (CKTBCustomMacroDefs *macros = schema->customMacroDefsObject())
        for (int32_t i = 0; i < macros->CKTBSchemaDefs::count(); ++i)
            if (!macros->macroAt(i)->isCompiled())
                pending.push_back(macros->macroAt(i));
}
} // namespace

void checkCustomMacroCycles(const std::vector<CKTBTable *> &tables)
{
    std::vector<CKTBCustomMacroDef *> pending;
    for (CKTBTable *table : tables) {
        CKTBTableSchema *schema = table ? table->schema() : nullptr;
        if (!schema)
            continue;
        collectPending(schema, pending);
        for (int32_t i = 0; i < schema->fieldCount(); ++i) {
            CKTBFieldSchema *field = schema->fieldSchemaAt(i);
            if (field->fieldKind() == fkNestedTable)
                collectPending(field->nestedTableSchema(), pending);
        }
    }
    bool progress = !pending.empty();
    // A macro that fails now may compile once another one has, so every success earns a further
    // pass. Each such pass shortens the list, which bounds the loop.
    while (progress && !pending.empty()) {
        progress = false;
        // Walking backwards lets erase shift only entries already tried, so none is skipped.
        for (size_t i = pending.size(); i-- > 0;) {
            pending[i]->compile();
            if (pending[i]->isCompiled()) {
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
                progress = true;
            }
        }
    }
    if (pending.empty())
        return;
    // The macros left over read each other; their parsers would keep them alive for ever.
    for (CKTBCustomMacroDef *macro : pending)
        macro->dropParser();
    // The raise comes after all parsers are dropped, because it leaves the function at once.
    CKTBCustomMacroDef *first = pending.front();
    CKTBCustomMacroDefs *list = first->macroList();
    CKTBTableSchema *schema = list ? list->tableSchemaObject() : nullptr;
    ktbTableSchemaErrorFmt(getKTBi18nStr(KTBMsg::CircularCustomMacro), first->code(),
                           static_cast<IKTBTableSchema *>(schema), KTBCode::CircularCustomMacro);
}
